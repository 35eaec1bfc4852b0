#pragma once

#include "certificateinfo.h"
#include "pkcs11module.h"
#include "signingkey.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace kesp::xml {

// A certificate of the personal store, with a key beside it.
struct StoreEntry
{
    enum class Source { Token, Pkcs12 };
    Source source = Source::Token;
    // Where the key lives, as the user knows it: the token's label or the file's name.
    QString container;
    QByteArray der;
    CertificateInfo info;
    TokenCertificate token; // for a token
    QString pkcs12Path;     // for a PKCS#12 file
    bool pinPad() const { return source == Source::Token && token.pinPad; }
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
    explicit CertificateStore(QString settingsFile = defaultSettingsFile(),
                              bool registeredModules = true);
    ~CertificateStore();

    // $XDG_CONFIG_HOME/KESP/signing.ini
    static QString defaultSettingsFile();

    QStringList modulePaths() const;
    // Loads the module to be sure it is one, then remembers it. Throws SigningError.
    void addModule(const QString &path);
    void removeModule(const QString &path);
    // A module searched until this store goes, not remembered.
    void addTransientModule(const QString &path) { m_transientModules << path; }

    QStringList pkcs12Files() const;
    // Opens the file with its password to read its certificate, then remembers
    // both; the password is not kept. Throws SigningError.
    void importPkcs12(const QString &path, const QByteArray &password);
    void removePkcs12(const QString &path);

    // Reads every token and file again.
    void refresh();
    const QList<StoreEntry> &entries() const { return m_entries; }
    // Modules that could not be loaded, one line each.
    const QStringList &problems() const { return m_problems; }

    // The key of an entry, unlocked with its PIN or password. Throws SigningError:
    // Unusable for a certificate that may not sign now, WrongPin, PinLocked, NoKey.
    std::unique_ptr<SigningKey> unlock(const StoreEntry &entry, const QByteArray &pin) const;

private:
    void addEntry(StoreEntry entry);

    QString m_settingsFile;
    bool m_registeredModules;
    QStringList m_transientModules;
    std::vector<std::unique_ptr<Pkcs11Module>> m_modules;
    QList<StoreEntry> m_entries;
    QList<TokenCertificate> m_tokenCertificates; // all of them, the issuers' too
    QStringList m_problems;
};

} // namespace kesp::xml
