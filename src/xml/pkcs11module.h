#pragma once

#include "signingkey.h"

#include <memory>
#include <string>
#include <vector>

// CK_FUNCTION_LIST of p11-kit's pkcs11.h.
struct _CK_FUNCTION_LIST;

namespace kesp::xml {

// A certificate found on a token, and where its key should be.
struct TokenCertificate
{
    std::string moduleFile;
    unsigned long slotId = 0;
    std::string tokenLabel; // UTF-8, as every text here
    std::string tokenSerial;
    std::string id; // CKA_ID, shared by the certificate and its key
    std::string label;
    std::string der;
    // A key with the same id is visible, or hidden until login as private
    // objects are on most smart cards.
    bool keyExpected = false;
    // The reader has its own PIN pad: the PIN is not typed here.
    bool pinPad = false;
};

// One PKCS#11 module, loaded and initialised through p11-kit, which lets several
// users of the same module in one process share it safely.
class Pkcs11Module
{
public:
    ~Pkcs11Module();
    Pkcs11Module(const Pkcs11Module &) = delete;
    Pkcs11Module &operator=(const Pkcs11Module &) = delete;

    // The modules registered with p11-kit; one that fails to start is left out.
    static std::vector<std::unique_ptr<Pkcs11Module>> loadRegistered();
    // A module file the user chose; throws SigningError when it is none.
    static std::unique_ptr<Pkcs11Module> loadFile(const std::string &path);

    std::string fileName() const { return m_fileName; }

    // Every X.509 certificate on every token present. A token that cannot be read
    // is skipped.
    std::vector<TokenCertificate> certificates() const;

    // Logs in and finds the certificate's private key; the key signs on the token
    // for as long as the returned object lives. The token's other certificates
    // (as certificates() gave them) may complete the chain. Throws SigningError
    // (WrongPin, PinLocked, NoKey, Failed).
    std::unique_ptr<SigningKey>
    openKey(const TokenCertificate &cert,
            const std::string &pin,
            const std::vector<TokenCertificate> &tokenCertificates) const;

private:
    struct Owner;
    Pkcs11Module(std::shared_ptr<Owner> owner, _CK_FUNCTION_LIST *functions, std::string fileName);

    std::shared_ptr<Owner> m_owner;
    _CK_FUNCTION_LIST *m_functions;
    std::string m_fileName;
};

} // namespace kesp::xml
