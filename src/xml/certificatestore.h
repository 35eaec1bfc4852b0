#pragma once

#include "certificateinfo.h"
#include "pkcs11module.h"
#include "signingkey.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kesp::xml {

// A certificate of the personal store, with a key beside it. Texts and paths are UTF-8.
struct StoreEntry
{
    enum class Source { Token, Pkcs12 };
    Source source = Source::Token;
    // Where the key lives, as the user knows it: the token's label or the file's name.
    std::string container;
    std::string der;
    CertificateInfo info;
    TokenCertificate token; // for a token
    std::string pkcs12Path; // for a PKCS#12 file
    bool pinPad() const { return source == Source::Token && token.pinPad; }
    // A PKCS#12 file may have an empty password; a token's PIN is never empty.
    bool emptyPinAllowed() const { return source == Source::Pkcs12 || pinPad(); }
};

// The user's personal certificate store: every certificate with a private key on
// every PKCS#11 token (the modules p11-kit knows, and module files the user added)
// and the PKCS#12 files the user imported. The added modules and imported files are
// remembered in the user's configuration folder, not in the document database.
class CertificateStore
{
public:
    // settingsFile: where the added modules and imported files are kept (none
    // when empty: nothing is remembered);
    // registeredModules: whether p11-kit's registered modules are searched too.
    explicit CertificateStore(std::string settingsFile = defaultSettingsFile(),
                              bool registeredModules = true);
    ~CertificateStore();

    // $XDG_CONFIG_HOME/KESP/signing.ini
    static std::string defaultSettingsFile();

    std::vector<std::string> modulePaths() const;
    // Loads the module to be sure it is one, then remembers it. Throws SigningError.
    void addModule(const std::string &path);
    void removeModule(const std::string &path);
    // A module searched until this store goes, not remembered.
    void addTransientModule(const std::string &path) { m_transientModules.push_back(path); }

    std::vector<std::string> pkcs12Files() const;
    // Opens the file with its password to read its certificate, then remembers
    // both; the password is not kept. Gives the key it opened, so that signing
    // right after need not ask the password again. Throws SigningError.
    std::unique_ptr<SigningKey> importPkcs12(const std::string &path, const std::string &password);
    void removePkcs12(const std::string &path);

    // Only the token with this label is read (for the command line).
    void onlyToken(const std::string &label) { m_onlyToken = label; }
    // Module files are loaded straight, without p11-kit, when nothing else in the
    // process uses them (the command line with its own module files).
    void loadModulesAlone() { m_modulesAlone = true; }

    // Reads every token and file again. The entries come in a stable order: by
    // holder, then subject, then serial number.
    void refresh();
    const std::vector<StoreEntry> &entries() const { return m_entries; }
    // Every certificate read from the tokens, the issuers' and keyless ones too.
    const std::vector<TokenCertificate> &tokenCertificates() const { return m_tokenCertificates; }
    // Modules that could not be loaded, one line each.
    const std::vector<std::string> &problems() const { return m_problems; }

    // The key of an entry, unlocked with its PIN or password. Throws SigningError:
    // Unusable for a certificate that may not sign now, EmptyPin, FinalTry (one try
    // left and not confirmed), WrongPin, PinLocked, NoKey.
    std::unique_ptr<SigningKey>
    unlock(const StoreEntry &entry, const std::string &pin, bool finalTryConfirmed = false) const;
    // The one among usable entries of one token whose key is there, found with one
    // login. Throws as unlock, and Ambiguous when several have their key.
    std::unique_ptr<SigningKey> unlockAmong(const std::vector<StoreEntry> &entries,
                                            const std::string &pin,
                                            bool finalTryConfirmed = false) const;
    // The token's PIN state now; Ok for a file.
    PinState pinState(const StoreEntry &entry) const;

private:
    void addEntry(StoreEntry entry);

    std::string m_settingsFile;
    bool m_registeredModules;
    std::vector<std::string> m_transientModules;
    std::optional<std::string> m_onlyToken;
    bool m_modulesAlone = false;
    std::vector<std::unique_ptr<Pkcs11Module>> m_modules;
    std::vector<StoreEntry> m_entries;
    std::vector<TokenCertificate> m_tokenCertificates; // all of them, the issuers' too
    std::vector<std::string> m_problems;
};

} // namespace kesp::xml
