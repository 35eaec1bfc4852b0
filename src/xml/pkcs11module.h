#pragma once

#include "signingkey.h"

#include <memory>
#include <string>
#include <vector>

// CK_FUNCTION_LIST of p11-kit's pkcs11.h.
struct _CK_FUNCTION_LIST;

namespace kesp::xml {

// What the token says of its user PIN, read before any login.
enum class PinState {
    Ok,
    CountLow, // a wrong PIN has been given since the last right one
    FinalTry, // one more wrong PIN locks the token
    Locked,   // the token refuses every try
};
PinState pinStateOf(unsigned long tokenFlags);
// What the user is told of a PIN state other than Ok (UTF-8); empty for Ok.
std::string pinStateText(PinState state, const std::string &tokenLabel);

// Whether a certificate's private key is on its token.
enum class KeyState {
    Present, // a key object with the certificate's id is visible
    Hidden,  // the token may hide it until the login: known only after it
    Absent,  // the token hides nothing, and no key has this id
};

// A certificate found on a token, and where its key should be.
struct TokenCertificate
{
    std::string moduleFile;
    unsigned long slotId = 0;
    std::string tokenLabel; // UTF-8, as every text here
    std::string tokenSerial;
    std::string id; // CKA_ID, shared by the certificate and its key
    std::string der;
    // The certificate read from der once: each reading costs as much as a token call.
    std::shared_ptr<X509> x509;
    KeyState keyState = KeyState::Hidden;
    // As the token said when it was listed.
    PinState pinState = PinState::Ok;
    // The reader has its own PIN pad: the PIN is not typed here.
    bool pinPad = false;
};

// The CKA_ID as the command line shows and takes it: lower-case hex.
std::string hexId(const std::string &id);

// A PKCS#11 return value as it is shown after our own words.
std::string pkcs11ErrorText(unsigned long rv);

// One PKCS#11 module, loaded and initialised through p11-kit, which lets several
// users of the same module in one process share it safely; or, for a process that
// is its only user, straight from its file.
class Pkcs11Module
{
public:
    enum class Loading {
        Shared, // through p11-kit
        Alone,  // this process has no other user of the module
    };

    ~Pkcs11Module();
    Pkcs11Module(const Pkcs11Module &) = delete;
    Pkcs11Module &operator=(const Pkcs11Module &) = delete;

    // The modules registered with p11-kit; one that fails to start is left out.
    static std::vector<std::unique_ptr<Pkcs11Module>> loadRegistered();
    // A module file the user chose; throws SigningError when it is none.
    static std::unique_ptr<Pkcs11Module> loadFile(const std::string &path,
                                                  Loading loading = Loading::Shared);

    std::string fileName() const { return m_fileName; }

    // Every X.509 certificate on every token present, or only on the token with
    // this label. A token that cannot be read is skipped.
    std::vector<TokenCertificate> certificates(const std::string *tokenLabel = nullptr) const;

    // The token's PIN state now.
    PinState pinState(unsigned long slotId) const;

    // Logs in once and finds, among the candidates (certificates of one token),
    // the one whose private key is there; the key signs on the token for as long
    // as the returned object lives. The token's other certificates (as
    // certificates() gave them) may complete the chain. Before any login, an empty
    // PIN (unless the reader has a PIN pad), a locked PIN and an unconfirmed final
    // try are refused. Throws SigningError (EmptyPin, FinalTry, WrongPin,
    // PinLocked, NoKey, Ambiguous, Failed).
    std::unique_ptr<SigningKey> openKey(const std::vector<TokenCertificate> &candidates,
                                        const std::string &pin,
                                        const std::vector<TokenCertificate> &tokenCertificates,
                                        bool finalTryConfirmed = false) const;

private:
    struct Owner;
    Pkcs11Module(std::shared_ptr<Owner> owner, _CK_FUNCTION_LIST *functions, std::string fileName);

    std::shared_ptr<Owner> m_owner;
    _CK_FUNCTION_LIST *m_functions;
    std::string m_fileName;
};

} // namespace kesp::xml
