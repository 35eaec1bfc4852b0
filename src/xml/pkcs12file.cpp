#include "pkcs12file.h"

#include "fileio.h"
#include "opensslptr.h"
#include "signingerror.h"

#include <openssl/pkcs12.h>
#include <openssl/provider.h>

#include <vector>

namespace kesp::xml {

namespace {

using Pkcs12Ptr = OsslPtr<PKCS12, PKCS12_free>;

class FileKey : public SigningKey
{
public:
    X509 *certificate() const override { return cert.get(); }
    EVP_PKEY *privateKey() const override { return key.get(); }
    std::vector<X509 *> otherCertificates() const override
    {
        std::vector<X509 *> out;
        for (const auto &c : others)
            out.push_back(c.get());
        return out;
    }

    X509Ptr cert;
    EvpPkeyPtr key;
    std::vector<X509Ptr> others;
};

// Files exported by older systems are protected with RC2 and 3DES, which OpenSSL 3
// keeps in its legacy provider.
void loadLegacyProvider()
{
    static const bool loaded = [] {
        OSSL_PROVIDER_load(nullptr, "default");
        return OSSL_PROVIDER_load(nullptr, "legacy") != nullptr;
    }();
    (void)loaded;
}

} // namespace

std::unique_ptr<SigningKey> openPkcs12(const std::string &path, const std::string &password)
{
    std::string bytes;
    std::string why;
    if (!readWholeFile(path, bytes, why))
        throw SigningError(SigningError::Kind::Unreadable,
                           "Файлът „" + path + "“ не може да бъде прочетен.");
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    Pkcs12Ptr p12(d2i_PKCS12(nullptr, &p, long(bytes.size())));
    if (!p12)
        throw SigningError(SigningError::Kind::Unreadable,
                           "Файлът „" + path + "“ не е PKCS#12 файл.");
    loadLegacyProvider();

    // An empty password may be stored either as nothing or as an empty string.
    const char *pass = password.c_str();
    const bool macOk =
        !PKCS12_mac_present(p12.get()) || PKCS12_verify_mac(p12.get(), pass, int(password.size()));
    if (!macOk) {
        if (password.empty() && PKCS12_verify_mac(p12.get(), nullptr, 0)) {
            pass = nullptr;
        } else {
            takeOpenSslErrors();
            throw SigningError(SigningError::Kind::WrongPin, "Грешна парола.");
        }
    }

    auto key = std::make_unique<FileKey>();
    EVP_PKEY *pkey = nullptr;
    X509 *cert = nullptr;
    STACK_OF(X509) *ca = nullptr;
    if (!PKCS12_parse(p12.get(), pass, &pkey, &cert, &ca)) {
        throw SigningError(SigningError::Kind::Failed,
                           "PKCS#12 файлът не може да бъде отворен: " + takeOpenSslErrors());
    }
    key->key.reset(pkey);
    key->cert.reset(cert);
    while (ca && sk_X509_num(ca) > 0)
        key->others.emplace_back(sk_X509_shift(ca));
    sk_X509_free(ca);
    if (!key->key || !key->cert)
        throw SigningError(SigningError::Kind::NoKey,
                           "PKCS#12 файлът не съдържа ключ и сертификат.");
    return key;
}

} // namespace kesp::xml
