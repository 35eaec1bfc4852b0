/*
 * Turns a PKCS#12 file into a SigningKey that owns its key and certificates. The bytes are parsed
 * as DER, the MAC is checked with the password (or, for an empty one, with no password at all),
 * and every authenticated safe is unpacked into a Contents, bag by bag and through nested safes. A
 * missing key is then blamed on a wrong password or on damage, using the MAC when there is one and
 * decryption failures otherwise. Last, every key is tried against every certificate: the
 * best-ranked matching pair signs, and all other certificates go along for building the chain.
 */
#include "pkcs12file.h"

#include "certificateinfo.h"
#include "fileio.h"
#include "opensslptr.h"
#include "signingerror.h"

#include <openssl/pkcs12.h>
#include <openssl/provider.h>

#include <vector>

namespace kesp::xml {

namespace {

using Pkcs12Ptr = OsslPtr<PKCS12, PKCS12_free>;

// Owns everything it hands out: the raw pointers from its three methods stay valid only while this
// object lives.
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
    // Initialised once per process. The default provider is loaded by hand first, because loading
    // any provider explicitly stops OpenSSL from loading the default one by itself.
    static const bool loaded = [] {
        OSSL_PROVIDER_load(nullptr, "default");
        return OSSL_PROVIDER_load(nullptr, "legacy") != nullptr;
    }();
    (void)loaded;
}

} // namespace

namespace {

using SafeBagStack = STACK_OF(PKCS12_SAFEBAG);
void freeBags(SafeBagStack *bags)
{
    sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
}
void freeSafes(STACK_OF(PKCS7) * safes)
{
    sk_PKCS7_pop_free(safes, PKCS7_free);
}
using BagsPtr = OsslPtr<SafeBagStack, freeBags>;
using SafesPtr = OsslPtr<STACK_OF(PKCS7), freeSafes>;
using P8Ptr = OsslPtr<PKCS8_PRIV_KEY_INFO, PKCS8_PRIV_KEY_INFO_free>;

// What the file holds once opened with the password.
struct Contents
{
    std::vector<EvpPkeyPtr> keys;
    std::vector<X509Ptr> certs;
    bool keyDecryptFailed = false; // a shrouded key the password did not open
    bool safeDecryptFailed = false;
};

// Failures are recorded in out rather than thrown, so the caller can weigh them against the MAC.
// Nested safeContents bags recurse with the same password.
void readBags(const SafeBagStack *bags, const char *pass, int passLength, Contents &out)
{
    for (int i = 0; i < sk_PKCS12_SAFEBAG_num(bags); ++i) {
        const PKCS12_SAFEBAG *bag = sk_PKCS12_SAFEBAG_value(bags, i);
        switch (PKCS12_SAFEBAG_get_nid(bag)) {
        case NID_keyBag:
            if (EVP_PKEY *k = EVP_PKCS82PKEY(PKCS12_SAFEBAG_get0_p8inf(bag)))
                out.keys.emplace_back(k);
            break;
        // A key the password does not open is only noted; unencrypted keyBags above need no
        // password.
        case NID_pkcs8ShroudedKeyBag: {
            P8Ptr p8(PKCS12_decrypt_skey(bag, pass, passLength));
            EVP_PKEY *k = p8 ? EVP_PKCS82PKEY(p8.get()) : nullptr;
            if (k)
                out.keys.emplace_back(k);
            else
                out.keyDecryptFailed = true;
            break;
        }
        case NID_certBag:
            if (PKCS12_SAFEBAG_get_bag_nid(bag) == NID_x509Certificate)
                if (X509 *c = PKCS12_SAFEBAG_get1_cert(bag))
                    out.certs.emplace_back(c);
            break;
        case NID_safeContentsBag:
            readBags(PKCS12_SAFEBAG_get0_safes(bag), pass, passLength, out);
            break;
        default:
            break;
        }
    }
}

// A safe that is neither plain data nor password-encrypted leaves bags null and counts as a
// decryption failure. The loop goes on, so keys in the other safes are still read.
Contents readContents(PKCS12 *p12, const char *pass, int passLength)
{
    Contents out;
    SafesPtr safes(PKCS12_unpack_authsafes(p12));
    if (!safes) {
        out.safeDecryptFailed = true;
        return out;
    }
    for (int i = 0; i < sk_PKCS7_num(safes.get()); ++i) {
        PKCS7 *safe = sk_PKCS7_value(safes.get(), i);
        BagsPtr bags;
        const int nid = OBJ_obj2nid(safe->type);
        if (nid == NID_pkcs7_data)
            bags.reset(PKCS12_unpack_p7data(safe));
        else if (nid == NID_pkcs7_encrypted)
            bags.reset(PKCS12_unpack_p7encdata(safe, pass, passLength));
        if (!bags) {
            out.safeDecryptFailed = true;
            continue;
        }
        readBags(bags.get(), pass, passLength, out);
    }
    return out;
}

std::string withDetail(const std::string &text)
{
    // Also empties OpenSSL's error queue, so no stale errors reach later calls.
    const std::string detail = takeOpenSslErrors();
    return detail.empty() ? text : text + "\n" + detail;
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
    if (!p12) {
        takeOpenSslErrors();
        throw SigningError(SigningError::Kind::Unreadable,
                           "Файлът „" + path + "“ не е PKCS#12 файл или е повреден.");
    }
    loadLegacyProvider();

    // An empty password may be stored either as nothing or as an empty string.
    const char *pass = password.c_str();
    int passLength = int(password.size());
    // A file without a MAC passes here; only the decryption below can then reject its password.
    bool macOk = !PKCS12_mac_present(p12.get()) || PKCS12_verify_mac(p12.get(), pass, passLength);
    // Example: for password "", the MAC is tried with "" and then with no password. If the second
    // try matches, the safes are read with no password too.
    if (!macOk && password.empty() && PKCS12_verify_mac(p12.get(), nullptr, 0)) {
        pass = nullptr;
        macOk = true;
    }
    Contents contents = readContents(p12.get(), pass, passLength);
    // Reached only when a MAC exists and matched neither form of the empty password. The
    // no-password read is kept only if it yields a key.
    if (password.empty() && !macOk && contents.keys.empty()) {
        Contents unset = readContents(p12.get(), nullptr, 0);
        if (!unset.keys.empty())
            contents = std::move(unset);
    }
    // The MAC fails for a wrong password and for damaged bytes alike; a key that
    // the password still opens tells the two apart.
    const bool mac = PKCS12_mac_present(p12.get());
    const bool decryptFailed = contents.keyDecryptFailed || contents.safeDecryptFailed;
    const std::string damaged = "Файлът „" + path + "“ е повреден.";
    if (contents.keys.empty()) {
        // Example: with no MAC and a shrouded key that fails, this is WrongPin. With a MAC that
        // matches but a safe that fails, it falls through to damaged.
        if (mac ? !macOk : decryptFailed) {
            takeOpenSslErrors();
            throw SigningError(SigningError::Kind::WrongPin, "Грешна парола.");
        }
        if (decryptFailed)
            throw SigningError(SigningError::Kind::Unreadable, withDetail(damaged));
    } else if (!macOk || contents.safeDecryptFailed) {
        throw SigningError(SigningError::Kind::Unreadable, withDetail(damaged));
    }
    takeOpenSslErrors();

    // Pairs of key and certificate; the signing pair is the one whose certificate
    // may sign, wherever it stands in the file.
    auto key = std::make_unique<FileKey>();
    std::size_t bestKey = 0, bestCert = 0;
    int bestRank = -1;
    for (std::size_t k = 0; k < contents.keys.size(); ++k)
        for (std::size_t c = 0; c < contents.certs.size(); ++c) {
            if (X509_check_private_key(contents.certs[c].get(), contents.keys[k].get()) != 1)
                continue;
            const CertificateInfo info = CertificateInfo::of(contents.certs[c].get());
            // Ranks pairs by certificate: 3 usable for signing, 2 not usable but not marked
            // NotForSigning, 1 NotForSigning. The strict > keeps the first pair found at the top
            // rank.
            const int rank = info.usable()                                                 ? 3
                             : info.usability != CertificateInfo::Usability::NotForSigning ? 2
                                                                                           : 1;
            if (rank > bestRank) {
                bestRank = rank;
                bestKey = k;
                bestCert = c;
            }
        }
    takeOpenSslErrors();
    if (bestRank < 0)
        throw SigningError(SigningError::Kind::NoKey,
                           "PKCS#12 файлът не съдържа ключ и сертификат към него.");
    // Keys that match no chosen certificate are dropped here. Every certificate except the
    // signer's goes to others, unmatched ones included.
    key->key = std::move(contents.keys[bestKey]);
    key->cert = std::move(contents.certs[bestCert]);
    for (std::size_t c = 0; c < contents.certs.size(); ++c)
        if (c != bestCert)
            key->others.push_back(std::move(contents.certs[c]));
    return key;
}

} // namespace kesp::xml
