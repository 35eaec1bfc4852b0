// Signing keys on PKCS#11 tokens. OpenSSL 3.0 reaches a key that never leaves its
// token through the RSA and EC key methods (Debian 12 carries no PKCS#11 provider),
// so this file uses that interface on purpose.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "pkcs11module.h"

#include "opensslptr.h"
#include "signingerror.h"

#include <openssl/ec.h>
#include <openssl/ecdsa.h>
#include <openssl/rsa.h>

#include <p11-kit/pkcs11.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kesp::xml {

namespace {

using Functions = CK_FUNCTION_LIST;

// A fixed-size PKCS#11 text without the blanks around it.
std::string padded(const unsigned char *text, size_t size)
{
    // Trailing and leading spaces, NULs and ASCII whitespace are stripped. For example, a 32-byte
    // label holding "Card" and then 28 spaces gives "Card", and an all-blank field gives an empty
    // text.
    std::string s(reinterpret_cast<const char *>(text), size);
    const auto blank = [](char c) { return c == ' ' || c == '\0' || (c >= '\t' && c <= '\r'); };
    while (!s.empty() && blank(s.back()))
        s.pop_back();
    std::size_t from = 0;
    while (from < s.size() && blank(s[from]))
        ++from;
    return s.substr(from);
}

// Always throws a Failed SigningError naming the call and the code as pkcs11ErrorText renders it,
// e.g. "C_OpenSession: PKCS#11 0x00000005" for rv 5.
[[noreturn]] void fail(const std::string &what, CK_RV rv)
{
    throw SigningError(SigningError::Kind::Failed, what + ": " + pkcs11ErrorText(rv));
}

// An open session, closed when it goes.
class Session
{
public:
    // Opens a serial session without CKF_RW_SESSION, so it is read-only, and throws on failure; a
    // Session that exists therefore always holds an open handle.
    Session(Functions *f, CK_SLOT_ID slot)
        : m_f(f)
    {
        const CK_RV rv = f->C_OpenSession(slot, CKF_SERIAL_SESSION, nullptr, nullptr, &m_handle);
        if (rv != CKR_OK)
            fail("C_OpenSession", rv);
    }
    // The close result is ignored; copying is deleted so that each handle is closed exactly once.
    ~Session() { m_f->C_CloseSession(m_handle); }
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;
    CK_SESSION_HANDLE handle() const { return m_handle; }

    // Searches by class, and also by CKA_ID when an id is given, in which case the template's
    // second entry is passed with count 2. A failed C_FindObjectsInit gives an empty list. Results
    // come in batches of 32 until the module returns none, and C_FindObjectsFinal ends the search
    // so the session can run another.
    std::vector<CK_OBJECT_HANDLE> find(CK_OBJECT_CLASS cls, const std::string *id = nullptr) const
    {
        CK_ATTRIBUTE tmpl[2] = {{CKA_CLASS, &cls, sizeof cls}, {CKA_ID, nullptr, 0}};
        CK_ULONG count = 1;
        if (id) {
            tmpl[1].pValue = const_cast<char *>(id->data());
            tmpl[1].ulValueLen = CK_ULONG(id->size());
            count = 2;
        }
        std::vector<CK_OBJECT_HANDLE> out;
        if (m_f->C_FindObjectsInit(m_handle, tmpl, count) != CKR_OK)
            return out;
        CK_OBJECT_HANDLE batch[32];
        CK_ULONG got = 0;
        while (m_f->C_FindObjects(m_handle, batch, 32, &got) == CKR_OK && got > 0)
            out.insert(out.end(), batch, batch + got);
        m_f->C_FindObjectsFinal(m_handle);
        return out;
    }

    // Every object the session sees, each with its class and CKA_ID, asked in one call per
    // object: a module (SoftHSM2) looks at its files for every search and every call, so
    // one search over all objects costs less than one for each class.
    struct Object
    {
        CK_OBJECT_HANDLE handle;
        CK_OBJECT_CLASS cls;
        std::string id;
    };
    // An empty template matches every object. The class and id of each object are then asked in a
    // single C_GetAttributeValue call, with a 256-byte buffer for the id.
    std::vector<Object> objects() const
    {
        std::vector<Object> out;
        if (m_f->C_FindObjectsInit(m_handle, nullptr, 0) != CKR_OK)
            return out;
        CK_OBJECT_HANDLE batch[32];
        CK_ULONG got = 0;
        while (m_f->C_FindObjects(m_handle, batch, 32, &got) == CKR_OK && got > 0)
            for (CK_ULONG i = 0; i < got; ++i)
                out.push_back({batch[i], CK_OBJECT_CLASS(-1), {}});
        m_f->C_FindObjectsFinal(m_handle);
        for (Object &o : out) {
            char id[256];
            CK_ATTRIBUTE a[2] = {{CKA_CLASS, &o.cls, sizeof o.cls}, {CKA_ID, id, sizeof id}};
            // On CKR_OK both values fit. If the class itself is unavailable, or the error is
            // something other than a too-small buffer, a hidden id or a missing id attribute, the
            // object is marked unknown. Otherwise the class was read and the id is fetched alone
            // through attribute(), which gives an empty text for a hidden or missing id.
            const CK_RV rv = m_f->C_GetAttributeValue(m_handle, o.handle, a, 2);
            // An id longer than the room, or hidden, is asked alone.
            if (rv == CKR_OK)
                o.id.assign(id, std::size_t(a[1].ulValueLen));
            else if (a[0].ulValueLen == CK_UNAVAILABLE_INFORMATION ||
                     (rv != CKR_BUFFER_TOO_SMALL && rv != CKR_ATTRIBUTE_SENSITIVE &&
                      rv != CKR_ATTRIBUTE_TYPE_INVALID))
                o.cls = CK_OBJECT_CLASS(-1);
            else
                o.id = attribute(o.handle, CKA_ID);
        }
        return out;
    }

    // One attribute's bytes; empty when the object has none or hides it. Asked
    // once into room enough for a certificate, as each call costs a module (SoftHSM2)
    // a look at its files; asked for the size only when that is not enough.
    std::string attribute(CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type) const
    {
        // Room for 8192 bytes covers most values in one call. On CKR_BUFFER_TOO_SMALL the length
        // is asked with a null buffer; for example, a 9000-byte value is resized to 9000 and read
        // again.
        std::string value(8192, '\0');
        CK_ATTRIBUTE a{type, value.data(), CK_ULONG(value.size())};
        CK_RV rv = m_f->C_GetAttributeValue(m_handle, object, &a, 1);
        if (rv == CKR_BUFFER_TOO_SMALL) {
            a = {type, nullptr, 0};
            if (m_f->C_GetAttributeValue(m_handle, object, &a, 1) != CKR_OK ||
                a.ulValueLen == CK_UNAVAILABLE_INFORMATION)
                return {};
            value.resize(std::size_t(a.ulValueLen));
            a.pValue = value.data();
            rv = m_f->C_GetAttributeValue(m_handle, object, &a, 1);
        }
        // Any failure, and any value the module marks unavailable, gives an empty text, so a
        // caller cannot tell a missing attribute from an empty one.
        if (rv != CKR_OK || a.ulValueLen == CK_UNAVAILABLE_INFORMATION)
            return {};
        // Trims to the length the module wrote; for example, a 1200-byte certificate leaves 1200
        // of the 8192 bytes.
        value.resize(std::size_t(a.ulValueLen));
        return value;
    }

private:
    // The module's function table; TokenKey and Pkcs11Module hand it in and it is not freed here.
    Functions *m_f;
    CK_SESSION_HANDLE m_handle = 0;
};

bool tokenInfo(Functions *f, CK_SLOT_ID slot, CK_TOKEN_INFO &info)
{
    return f->C_GetTokenInfo(slot, &info) == CKR_OK;
}

// Moves ownership from the X509Ptr into a shared_ptr that frees with X509_free; null when der does
// not parse as a certificate.
std::shared_ptr<X509> sharedX509(const std::string &der)
{
    X509Ptr x = x509FromDer(der);
    return x ? std::shared_ptr<X509>(x.release(), X509_free) : nullptr;
}

// The certificate of a listing, or read from its bytes when the listing kept none.
X509Ptr x509Of(const TokenCertificate &c)
{
    // Takes a reference on the listing's shared certificate, so the returned owner frees only its
    // own reference. When there is no shared certificate, or the up-ref fails, a fresh object is
    // parsed from der.
    if (c.x509 && X509_up_ref(c.x509.get()))
        return X509Ptr(c.x509.get());
    return x509FromDer(c.der);
}

std::string lockedText(const std::string &tokenLabel)
{
    return pinStateText(PinState::Locked, tokenLabel);
}

// The PKCS#1 DigestInfo prefixes of the digests a signature may use here.
std::string digestInfoPrefix(int nid)
{
    // The lengths are given explicitly because the bytes contain NULs, which would end a C string
    // early. Any other digest gives an empty prefix, and rsaSign treats that as a refusal.
    switch (nid) {
    case NID_sha256:
        return {"\x30\x31\x30\x0d\x06\x09\x60\x86\x48\x01\x65\x03\x04\x02\x01\x05\x00\x04\x20", 19};
    case NID_sha384:
        return {"\x30\x41\x30\x0d\x06\x09\x60\x86\x48\x01\x65\x03\x04\x02\x02\x05\x00\x04\x30", 19};
    case NID_sha512:
        return {"\x30\x51\x30\x0d\x06\x09\x60\x86\x48\x01\x65\x03\x04\x02\x03\x05\x00\x04\x40", 19};
    default:
        return {};
    }
}

// A private key on a token, logged in for as long as it lives.
class TokenKey : public SigningKey
{
public:
    // The owner is held so the module stays loaded and initialised while the key lives. The
    // Session member opens its session here and may throw.
    TokenKey(std::shared_ptr<void> owner, Functions *f, CK_SLOT_ID slot)
        : m_owner(std::move(owner))
        , m_session(f, slot)
        , m_f(f)
    {
    }
    // The PIN copy is overwritten first. m_pkey's RSA or EC key carries a pointer back to this
    // object as ex data, so it is released before anything else goes. Logout happens only for a
    // login this object made.
    ~TokenKey() override
    {
        std::fill(m_pin.begin(), m_pin.end(), '\0');
        m_pkey.reset();
        if (m_loggedIn)
            m_f->C_Logout(m_session.handle());
    }

    // With a PIN pad and no PIN, C_Login gets a null PIN, so the reader asks for it itself. A
    // session that is already logged in counts as success but leaves m_loggedIn false, so the
    // destructor never logs out a login this key did not make.
    void login(const std::string &pin, bool pinPad, const std::string &tokenLabel)
    {
        CK_RV rv =
            pinPad && pin.empty()
                ? m_f->C_Login(m_session.handle(), CKU_USER, nullptr, 0)
                : m_f->C_Login(m_session.handle(),
                               CKU_USER,
                               reinterpret_cast<CK_UTF8CHAR *>(const_cast<char *>(pin.data())),
                               CK_ULONG(pin.size()));
        if (rv == CKR_USER_ALREADY_LOGGED_IN)
            rv = CKR_OK;
        else if (rv == CKR_OK)
            m_loggedIn = true;
        // Incorrect, invalid and out-of-range PINs all become WrongPin, and a locked PIN becomes
        // PinLocked; any other code goes through fail, which throws.
        switch (rv) {
        case CKR_OK:
            m_pin = pin;
            return;
        case CKR_PIN_INCORRECT:
        case CKR_PIN_INVALID:
        case CKR_PIN_LEN_RANGE:
            throw SigningError(SigningError::Kind::WrongPin, "Грешен ПИН код.");
        case CKR_PIN_LOCKED:
            throw SigningError(SigningError::Kind::PinLocked, lockedText(tokenLabel));
        default:
            fail("C_Login", rv);
        }
    }

    // The candidates whose private key is there, after login, each with its key.
    std::vector<std::pair<std::size_t, CK_OBJECT_HANDLE>>
    withKey(const std::vector<TokenCertificate> &candidates) const
    {
        // Private keys are searched by each candidate's CKA_ID. Only the first match for an id is
        // kept, and the index i points back into candidates.
        std::vector<std::pair<std::size_t, CK_OBJECT_HANDLE>> out;
        for (std::size_t i = 0; i < candidates.size(); ++i)
            if (const auto keys = m_session.find(CKO_PRIVATE_KEY, &candidates[i].id); !keys.empty())
                out.emplace_back(i, keys.front());
        return out;
    }

    // Signs with `key`, the private key withKey() found for the certificate.
    void attach(const TokenCertificate &cert, CK_OBJECT_HANDLE key)
    {
        // x509Of shares the listing's certificate where it can, instead of parsing it again.
        m_cert = x509Of(cert);
        if (!m_cert)
            throw SigningError(SigningError::Kind::Failed,
                               "Сертификатът на токена не може да бъде прочетен.");
        m_key = key;
        // CKA_ALWAYS_AUTHENTICATE holds a single boolean byte; an empty result, when the key lacks
        // the attribute or the call fails, counts as false.
        const std::string always = m_session.attribute(m_key, CKA_ALWAYS_AUTHENTICATE);
        m_alwaysAuthenticate = !always.empty() && always[0] != 0;
        // Built last: makePkey reads m_cert, and the key methods it installs later use m_key and
        // m_alwaysAuthenticate.
        m_pkey = makePkey();
    }

    X509 *certificate() const override { return m_cert.get(); }
    EVP_PKEY *privateKey() const override { return m_pkey.get(); }
    // Raw pointers into m_others, valid only while this key lives.
    std::vector<X509 *> otherCertificates() const override
    {
        std::vector<X509 *> out;
        for (const auto &c : m_others)
            out.push_back(c.get());
        return out;
    }
    void addOther(X509Ptr cert) { m_others.push_back(std::move(cert)); }

    // Signs on the token; the output is the mechanism's raw result.
    bool sign(CK_MECHANISM_TYPE mechanism, const std::string &input, std::string &signature) const
    {
        // No mechanism parameter is passed; the two callers use CKM_RSA_PKCS and CKM_ECDSA.
        CK_MECHANISM mech{mechanism, nullptr, 0};
        if (m_f->C_SignInit(m_session.handle(), &mech, m_key) != CKR_OK)
            return false;
        // Keys of qualified signatures may ask for the PIN before every signature.
        if (m_alwaysAuthenticate &&
            m_f->C_Login(m_session.handle(),
                         CKU_CONTEXT_SPECIFIC,
                         reinterpret_cast<CK_UTF8CHAR *>(const_cast<char *>(m_pin.data())),
                         CK_ULONG(m_pin.size())) != CKR_OK)
            return false;
        // C_Sign takes a non-const pointer, hence the const_cast; the input is only read.
        auto *in = reinterpret_cast<CK_BYTE *>(const_cast<char *>(input.data()));
        // Room for any RSA or EC signature of the keys in use, so that the token signs in
        // one call; asked for the size only when a module wants more.
        signature.resize(1024);
        CK_ULONG len = CK_ULONG(signature.size());
        CK_RV rv = m_f->C_Sign(m_session.handle(),
                               in,
                               CK_ULONG(input.size()),
                               reinterpret_cast<CK_BYTE *>(signature.data()),
                               &len);
        // After this failure, len holds the size the module needs, and the call is made again with
        // that much room.
        if (rv == CKR_BUFFER_TOO_SMALL) {
            signature.resize(std::size_t(len));
            rv = m_f->C_Sign(m_session.handle(),
                             in,
                             CK_ULONG(input.size()),
                             reinterpret_cast<CK_BYTE *>(signature.data()),
                             &len);
        }
        if (rv != CKR_OK)
            return false;
        // Trims to the bytes written, e.g. 256 for a 2048-bit RSA key.
        signature.resize(std::size_t(len));
        return true;
    }

private:
    // An ex-data slot made once per process; it carries the TokenKey pointer from OpenSSL's
    // callback back to the C++ object.
    static int rsaIndex()
    {
        static const int index = RSA_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
        return index;
    }
    static int ecIndex()
    {
        static const int index = EC_KEY_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
        return index;
    }

    // OpenSSL passes the digest m together with its type. The DigestInfo prefix is prepended, and
    // the token adds the PKCS#1 padding through CKM_RSA_PKCS. For SHA-256, 19 prefix bytes plus a
    // 32-byte digest make 51 bytes of input. A result longer than RSA_size is refused, because
    // sigret is only that large.
    static int rsaSign(int type,
                       const unsigned char *m,
                       unsigned int mLength,
                       unsigned char *sigret,
                       unsigned int *siglen,
                       const RSA *rsa)
    {
        const auto *self = static_cast<const TokenKey *>(RSA_get_ex_data(rsa, rsaIndex()));
        const std::string prefix = digestInfoPrefix(type);
        if (!self || prefix.empty())
            return 0;
        std::string signature;
        const std::string input = prefix + std::string(reinterpret_cast<const char *>(m), mLength);
        if (!self->sign(CKM_RSA_PKCS, input, signature) ||
            signature.size() > std::size_t(RSA_size(rsa)))
            return 0;
        std::memcpy(sigret, signature.data(), signature.size());
        *siglen = unsigned(signature.size());
        return 1;
    }

    // The kinv and r hints are ignored. The token signs dgst with CKM_ECDSA and returns r and s as
    // two equal halves: 64 bytes for P-256 give a 32-byte r and a 32-byte s. An empty or
    // odd-length result is refused.
    static ECDSA_SIG *
    ecSignSig(const unsigned char *dgst, int dlen, const BIGNUM *, const BIGNUM *, EC_KEY *ec)
    {
        const auto *self = static_cast<const TokenKey *>(EC_KEY_get_ex_data(ec, ecIndex()));
        std::string raw;
        if (!self ||
            !self->sign(CKM_ECDSA,
                        std::string(reinterpret_cast<const char *>(dgst), std::size_t(dlen)),
                        raw) ||
            raw.empty() || raw.size() % 2)
            return nullptr;
        // The token gives r and s side by side.
        const int half = int(raw.size() / 2);
        const auto *bytes = reinterpret_cast<const unsigned char *>(raw.data());
        ECDSA_SIG *sig = ECDSA_SIG_new();
        BIGNUM *r = BN_bin2bn(bytes, half, nullptr);
        BIGNUM *s = BN_bin2bn(bytes + half, half, nullptr);
        // On success ECDSA_SIG_set0 takes ownership of r and s; on any failure each is freed here,
        // and the free functions accept null.
        if (!sig || !r || !s || !ECDSA_SIG_set0(sig, r, s)) {
            BN_free(r);
            BN_free(s);
            ECDSA_SIG_free(sig);
            return nullptr;
        }
        return sig;
    }

    // Writes the DER form of the signature that ecSignSig makes into sig; the type argument and
    // the hints go unused.
    static int ecSign(int,
                      const unsigned char *dgst,
                      int dlen,
                      unsigned char *sig,
                      unsigned int *siglen,
                      const BIGNUM *kinv,
                      const BIGNUM *r,
                      EC_KEY *ec)
    {
        ECDSA_SIG *s = ecSignSig(dgst, dlen, kinv, r, ec);
        if (!s)
            return 0;
        unsigned char *out = sig;
        *siglen = unsigned(i2d_ECDSA_SIG(s, &out));
        ECDSA_SIG_free(s);
        return 1;
    }

    // Copies OpenSSL's default PKCS#1 method so that public-key operations keep their defaults and
    // only signing is replaced. It is made once and kept for the whole process.
    static RSA_METHOD *rsaMethod()
    {
        static RSA_METHOD *method = [] {
            RSA_METHOD *m = RSA_meth_dup(RSA_PKCS1_OpenSSL());
            RSA_meth_set1_name(m, "kesp token key");
            RSA_meth_set_sign(m, rsaSign);
            return m;
        }();
        return method;
    }

    // Built from EC_KEY_OpenSSL so that verification keeps the default; only signing is replaced,
    // and the sign-setup slot stays null.
    static EC_KEY_METHOD *ecMethod()
    {
        static EC_KEY_METHOD *method = [] {
            EC_KEY_METHOD *m = EC_KEY_METHOD_new(EC_KEY_OpenSSL());
            EC_KEY_METHOD_set_sign(m, ecSign, nullptr, ecSignSig);
            return m;
        }();
        return method;
    }

    // A key object holding the certificate's public half whose private
    // operations go to the token.
    EvpPkeyPtr makePkey()
    {
        // X509_get0_pubkey gives a pointer the certificate owns, so it is not freed here.
        EVP_PKEY *pub = X509_get0_pubkey(m_cert.get());
        EvpPkeyPtr pkey(EVP_PKEY_new());
        if (pub && EVP_PKEY_get_base_id(pub) == EVP_PKEY_RSA) {
            // Copies: the certificate's own key object must keep its methods.
            RSA *rsa = RSAPublicKey_dup(EVP_PKEY_get0_RSA(pub));
            // The chain stops at the first step that fails. On success EVP_PKEY_assign_RSA takes
            // rsa; otherwise rsa is freed below. The ex data stores this object, so the key must
            // not be used after the TokenKey is gone.
            if (rsa && RSA_set_method(rsa, rsaMethod()) && RSA_set_ex_data(rsa, rsaIndex(), this) &&
                EVP_PKEY_assign_RSA(pkey.get(), rsa))
                return pkey;
            RSA_free(rsa);
        } else if (pub && EVP_PKEY_get_base_id(pub) == EVP_PKEY_EC) {
            EC_KEY *ec = EC_KEY_dup(EVP_PKEY_get0_EC_KEY(pub));
            if (ec && EC_KEY_set_method(ec, ecMethod()) &&
                EC_KEY_set_ex_data(ec, ecIndex(), this) && EVP_PKEY_assign_EC_KEY(pkey.get(), ec))
                return pkey;
            EC_KEY_free(ec);
        }
        // Reached for any other key type, and also when any step above fails.
        throw SigningError(SigningError::Kind::Failed,
                           "Видът на ключа не се поддържа (само RSA и EC).");
    }

    // Declared before m_session, so the module outlives the session that m_session closes in its
    // destructor.
    std::shared_ptr<void> m_owner;
    Session m_session;
    Functions *m_f;
    // True only for a login this object made itself; see login().
    bool m_loggedIn = false;
    // Kept for the per-signature login of CKA_ALWAYS_AUTHENTICATE keys, and wiped in the
    // destructor.
    std::string m_pin;
    CK_OBJECT_HANDLE m_key = 0;
    bool m_alwaysAuthenticate = false;
    X509Ptr m_cert;
    std::vector<X509Ptr> m_others;
    EvpPkeyPtr m_pkey;
};

} // namespace

// Eight zero-padded hex digits: rv 0x5 gives "PKCS#11 0x00000005", an 18-character text that fits
// the 32 bytes.
std::string pkcs11ErrorText(unsigned long rv)
{
    char text[32];
    std::snprintf(text, sizeof text, "PKCS#11 0x%08lx", rv);
    return text;
}

// Flags are checked from most to least severe, so Locked wins over FinalTry when both bits are
// set.
PinState pinStateOf(unsigned long flags)
{
    if (flags & CKF_USER_PIN_LOCKED)
        return PinState::Locked;
    if (flags & CKF_USER_PIN_FINAL_TRY)
        return PinState::FinalTry;
    if (flags & CKF_USER_PIN_COUNT_LOW)
        return PinState::CountLow;
    return PinState::Ok;
}

// Ok gives an empty text, so a caller can test the result for anything to show.
std::string pinStateText(PinState state, const std::string &tokenLabel)
{
    switch (state) {
    case PinState::Ok:
        break;
    case PinState::CountLow:
        return "На „" + tokenLabel +
               "“ вече е въведен грешен ПИН код: остават малко опити, преди картата да се "
               "блокира.";
    case PinState::FinalTry:
        return "Остава последен опит за ПИН кода на „" + tokenLabel +
               "“: още един грешен ПИН код ще блокира картата.";
    case PinState::Locked:
        return "ПИН кодът на „" + tokenLabel +
               "“ е блокиран. Отблокирането става с PUK кода или при доставчика на "
               "удостоверителни услуги.";
    }
    return {};
}

// Two lowercase hex digits per byte, high nibble first: the bytes 0x0a 0x3f give "0a3f", and an
// empty id gives an empty text.
std::string hexId(const std::string &id)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : id) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Lists the certificates of the initialised tokens in slots that hold a token, or only those of
// the token labelled tokenLabel. For each token, one session and one object listing yield both the
// key ids and the certificates. A certificate is Present when a public or private key shares its
// CKA_ID, Hidden when there is no such key but the token needs a login, and Absent otherwise.
std::vector<TokenCertificate> Pkcs11Module::certificates(const std::string *tokenLabel) const
{
    std::vector<TokenCertificate> out;
    Functions *f = m_functions;
    // Asked once with room to spare: some modules (SoftHSM2) read every token's
    // files again for each slot list.
    std::vector<CK_SLOT_ID> slotIds(64);
    CK_ULONG count = CK_ULONG(slotIds.size());
    // CK_TRUE lists only slots with a token present. When there are more than 64, count holds the
    // number needed and the list is read again.
    CK_RV rv = f->C_GetSlotList(CK_TRUE, slotIds.data(), &count);
    if (rv == CKR_BUFFER_TOO_SMALL) {
        slotIds.resize(count);
        rv = f->C_GetSlotList(CK_TRUE, slotIds.data(), &count);
    }
    if (rv != CKR_OK)
        return out;
    // Trims to the slots the module actually returned.
    slotIds.resize(count);

    for (CK_SLOT_ID slot : slotIds) {
        CK_TOKEN_INFO token{};
        // A token that is not initialised, or whose information cannot be read, is skipped.
        if (!tokenInfo(f, slot, token) || !(token.flags & CKF_TOKEN_INITIALIZED))
            continue;
        const std::string label = padded(token.label, sizeof token.label);
        // Only the token asked for is opened: each costs a session and a search.
        if (tokenLabel && label != *tokenLabel)
            continue;
        // A session that fails to open throws; the exception is caught below, so only that token
        // is skipped and the others are still listed.
        try {
            Session session(f, slot);
            const std::vector<Session::Object> objects = session.objects();
            std::vector<std::string> keyIds;
            for (const Session::Object &o : objects)
                if (o.cls == CKO_PRIVATE_KEY || o.cls == CKO_PUBLIC_KEY)
                    keyIds.push_back(o.id);
            // A token with no key and no login holds nothing of the user's.
            if (keyIds.empty() && !(token.flags & CKF_LOGIN_REQUIRED))
                continue;
            // Marks where this token's certificates start, for the early stop below.
            const std::size_t before = out.size();
            for (const Session::Object &o : objects) {
                if (o.cls != CKO_CERTIFICATE)
                    continue;
                TokenCertificate c;
                c.der = session.attribute(o.handle, CKA_VALUE);
                c.x509 = sharedX509(c.der);
                // Certificates whose value is hidden, empty or not parseable are skipped.
                if (!c.x509)
                    continue;
                c.moduleFile = m_fileName;
                c.slotId = slot;
                c.tokenLabel = label;
                c.tokenSerial = padded(token.serialNumber, sizeof token.serialNumber);
                c.id = o.id;
                // A token that asks for a login may hide private keys until then,
                // even beside the public halves of others.
                if (std::find(keyIds.begin(), keyIds.end(), c.id) != keyIds.end())
                    c.keyState = KeyState::Present;
                else
                    c.keyState =
                        (token.flags & CKF_LOGIN_REQUIRED) ? KeyState::Hidden : KeyState::Absent;
                c.pinState = pinStateOf(token.flags);
                // The token flags say whether the token has a protected authentication path;
                // openKey then allows an empty PIN for it.
                c.pinPad = token.flags & CKF_PROTECTED_AUTHENTICATION_PATH;
                out.push_back(std::move(c));
            }
            // The token asked for is found once it holds a certificate whose key may be
            // there: the other slots' tokens need not be asked who they are.
            if (tokenLabel && std::any_of(out.begin() + std::ptrdiff_t(before),
                                          out.end(),
                                          [](const TokenCertificate &c) {
                                              return c.keyState != KeyState::Absent;
                                          }))
                break;
        } catch (const SigningError &) {
            // A token that will not open a session is not offered.
        }
    }
    return out;
}

// Reads the flags afresh, since they change after each failed login; if the token information
// cannot be read, Ok is assumed.
PinState Pkcs11Module::pinState(unsigned long slotId) const
{
    CK_TOKEN_INFO token{};
    if (!tokenInfo(m_functions, slotId, token))
        return PinState::Ok;
    return pinStateOf(token.flags);
}

// All candidates are taken to sit on the first candidate's token, and only its slot is opened. The
// PIN checks run before any login, because the card counts every failed login.
std::unique_ptr<SigningKey>
Pkcs11Module::openKey(const std::vector<TokenCertificate> &candidates,
                      const std::string &pin,
                      const std::vector<TokenCertificate> &tokenCertificates,
                      bool finalTryConfirmed) const
{
    if (candidates.empty())
        throw SigningError(SigningError::Kind::NoKey, "Няма избран сертификат.");
    const TokenCertificate &first = candidates.front();
    // A card counts every login that fails, an empty PIN among them.
    if (pin.empty() && !first.pinPad)
        throw SigningError(SigningError::Kind::EmptyPin, "Не е въведен ПИН код.");
    // A locked PIN stops here without a login. A final try needs the caller's confirmation, given
    // by calling again with finalTryConfirmed.
    switch (pinState(first.slotId)) {
    case PinState::Locked:
        throw SigningError(SigningError::Kind::PinLocked, lockedText(first.tokenLabel));
    case PinState::FinalTry:
        if (!finalTryConfirmed)
            throw SigningError(SigningError::Kind::FinalTry,
                               pinStateText(PinState::FinalTry, first.tokenLabel));
        break;
    default:
        break;
    }

    // The TokenKey shares m_owner, so the module stays loaded and initialised for as long as the
    // returned key lives.
    auto key = std::make_unique<TokenKey>(m_owner, m_functions, first.slotId);
    try {
        key->login(pin, first.pinPad, first.tokenLabel);
    } catch (const SigningError &e) {
        // Only a wrong PIN is reworded, using the PIN state read after the failure: a failure that
        // leaves one attempt gives the last-attempt warning.
        if (e.kind() != SigningError::Kind::WrongPin)
            throw;
        switch (pinState(first.slotId)) {
        case PinState::Locked:
            throw SigningError(SigningError::Kind::PinLocked,
                               "Грешен ПИН код. " + lockedText(first.tokenLabel));
        case PinState::FinalTry:
            throw SigningError(SigningError::Kind::WrongPin,
                               "Грешен ПИН код. Остава последен опит: още един грешен ПИН "
                               "код ще блокира картата.");
        case PinState::CountLow:
            throw SigningError(SigningError::Kind::WrongPin,
                               "Грешен ПИН код. Опитите, които остават, намаляват.");
        case PinState::Ok:
            // A state of Ok rethrows the original WrongPin error unchanged.
            throw;
        }
    }
    // Searched after login, because a token that needs a login may hide private keys until then.
    const auto keyed = key->withKey(candidates);
    if (keyed.empty())
        throw SigningError(SigningError::Kind::NoKey,
                           candidates.size() == 1
                               ? "Няма частен ключ към избрания сертификат."
                               : "На токена „" + first.tokenLabel +
                                     "“ няма частен ключ към нито един от сертификатите.");
    // More than one certificate with a key is refused rather than chosen at random.
    if (keyed.size() > 1)
        throw SigningError(SigningError::Kind::Ambiguous,
                           "На токена „" + first.tokenLabel +
                               "“ има повече от един сертификат с частен ключ.");
    const TokenCertificate &cert = candidates[keyed.front().first];
    key->attach(cert, keyed.front().second);
    // The other certificates from the same module and slot, compared by DER bytes against the
    // signing one, become the key's otherCertificates; any that do not parse are left out.
    for (const TokenCertificate &other : tokenCertificates)
        if (other.moduleFile == cert.moduleFile && other.slotId == cert.slotId &&
            other.der != cert.der)
            if (X509Ptr x = x509Of(other))
                key->addOther(std::move(x));
    return key;
}

} // namespace kesp::xml
