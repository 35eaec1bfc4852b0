#include "certificatestore.h"

#include "opensslptr.h"
#include "pkcs12file.h"
#include "signingerror.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace kesp::xml {

namespace {

const QString kModules = QStringLiteral("modules");
const QString kPkcs12 = QStringLiteral("pkcs12");
const QString kPath = QStringLiteral("path");
const QString kCertificate = QStringLiteral("certificate");

struct ImportedFile
{
    QString path;
    QByteArray der;
};

QList<ImportedFile> readImported(QSettings &s)
{
    QList<ImportedFile> out;
    const int n = s.beginReadArray(kPkcs12);
    for (int i = 0; i < n; ++i) {
        s.setArrayIndex(i);
        out.append({s.value(kPath).toString(),
                    QByteArray::fromBase64(s.value(kCertificate).toByteArray())});
    }
    s.endArray();
    return out;
}

void writeImported(QSettings &s, const QList<ImportedFile> &files)
{
    s.remove(kPkcs12);
    s.beginWriteArray(kPkcs12, int(files.size()));
    for (int i = 0; i < files.size(); ++i) {
        s.setArrayIndex(i);
        s.setValue(kPath, files.at(i).path);
        s.setValue(kCertificate, files.at(i).der.toBase64());
    }
    s.endArray();
}

void sync(QSettings &s)
{
    if (s.fileName().isEmpty())
        throw SigningError(SigningError::Kind::Failed,
                           QStringLiteral("Това хранилище не помни модули и файлове."));
    s.sync();
    if (s.status() != QSettings::NoError)
        throw SigningError(
            SigningError::Kind::Failed,
            QStringLiteral("Настройките в „%1“ не могат да бъдат записани.").arg(s.fileName()));
}

} // namespace

CertificateStore::CertificateStore(QString settingsFile, bool registeredModules)
    : m_settingsFile(std::move(settingsFile))
    , m_registeredModules(registeredModules)
{
}

CertificateStore::~CertificateStore() = default;

QString CertificateStore::defaultSettingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/KESP/signing.ini");
}

QStringList CertificateStore::modulePaths() const
{
    if (m_settingsFile.isEmpty())
        return {};
    QSettings s(m_settingsFile, QSettings::IniFormat);
    return s.value(kModules).toStringList();
}

void CertificateStore::addModule(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    Pkcs11Module::loadFile(absolute); // throws when it is no module
    QSettings s(m_settingsFile, QSettings::IniFormat);
    QStringList paths = s.value(kModules).toStringList();
    if (!paths.contains(absolute))
        paths << absolute;
    s.setValue(kModules, paths);
    sync(s);
}

void CertificateStore::removeModule(const QString &path)
{
    QSettings s(m_settingsFile, QSettings::IniFormat);
    QStringList paths = s.value(kModules).toStringList();
    paths.removeAll(path);
    s.setValue(kModules, paths);
    sync(s);
}

QStringList CertificateStore::pkcs12Files() const
{
    if (m_settingsFile.isEmpty())
        return {};
    QSettings s(m_settingsFile, QSettings::IniFormat);
    QStringList out;
    for (const ImportedFile &f : readImported(s))
        out << f.path;
    return out;
}

void CertificateStore::importPkcs12(const QString &path, const QByteArray &password)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const auto key = openPkcs12(absolute, password);
    QSettings s(m_settingsFile, QSettings::IniFormat);
    QList<ImportedFile> files = readImported(s);
    files.removeIf([&](const ImportedFile &f) { return f.path == absolute; });
    files.append({absolute, x509ToDer(key->certificate())});
    writeImported(s, files);
    sync(s);
}

void CertificateStore::removePkcs12(const QString &path)
{
    QSettings s(m_settingsFile, QSettings::IniFormat);
    QList<ImportedFile> files = readImported(s);
    files.removeIf([&](const ImportedFile &f) { return f.path == path; });
    writeImported(s, files);
    sync(s);
}

void CertificateStore::addEntry(StoreEntry entry)
{
    X509Ptr cert = x509FromDer(entry.der);
    // Issuers' certificates on a token have no key of the user's.
    if (!cert || X509_check_ca(cert.get()) != 0)
        return;
    // The same token may be reached through p11-kit and through its module file.
    for (const StoreEntry &e : std::as_const(m_entries))
        if (e.source == entry.source && e.der == entry.der && e.container == entry.container &&
            e.token.tokenSerial == entry.token.tokenSerial && e.pkcs12Path == entry.pkcs12Path)
            return;
    entry.info = CertificateInfo::of(cert.get());
    m_entries << entry;
}

void CertificateStore::refresh()
{
    m_entries.clear();
    m_tokenCertificates.clear();
    m_problems.clear();
    m_modules.clear();

    if (m_registeredModules)
        m_modules = Pkcs11Module::loadRegistered();
    QStringList loaded;
    for (const auto &module : m_modules)
        loaded << QFileInfo(module->fileName()).canonicalFilePath();
    for (const QString &path : modulePaths() + m_transientModules) {
        // A module p11-kit already gave is not loaded twice.
        const QString canonical = QFileInfo(path).canonicalFilePath();
        if (!canonical.isEmpty() && loaded.contains(canonical))
            continue;
        loaded << canonical;
        try {
            m_modules.push_back(Pkcs11Module::loadFile(path));
        } catch (const SigningError &e) {
            m_problems << e.message();
        }
    }
    for (const auto &module : m_modules) {
        const QList<TokenCertificate> certificates = module->certificates();
        m_tokenCertificates += certificates;
        for (const TokenCertificate &c : certificates) {
            if (!c.keyExpected)
                continue;
            StoreEntry e;
            e.source = StoreEntry::Source::Token;
            e.container = c.tokenLabel;
            e.der = c.der;
            e.token = c;
            addEntry(e);
        }
    }

    if (m_settingsFile.isEmpty())
        return;
    QSettings s(m_settingsFile, QSettings::IniFormat);
    for (const ImportedFile &f : readImported(s)) {
        StoreEntry e;
        e.source = StoreEntry::Source::Pkcs12;
        e.container = QFileInfo(f.path).fileName();
        e.der = f.der;
        e.pkcs12Path = f.path;
        addEntry(e);
    }
}

std::unique_ptr<SigningKey> CertificateStore::unlock(const StoreEntry &entry,
                                                     const QByteArray &pin) const
{
    if (!entry.info.usable())
        throw SigningError(SigningError::Kind::Unusable, entry.info.refusal());
    if (entry.source == StoreEntry::Source::Pkcs12) {
        auto key = openPkcs12(entry.pkcs12Path, pin);
        if (x509ToDer(key->certificate()) != entry.der)
            throw SigningError(
                SigningError::Kind::NoKey,
                QStringLiteral("Файлът „%1“ вече съдържа друг сертификат.").arg(entry.pkcs12Path));
        return key;
    }
    for (const auto &module : m_modules)
        if (module->fileName() == entry.token.moduleFile)
            return module->openKey(entry.token, pin, m_tokenCertificates);
    throw SigningError(SigningError::Kind::Failed,
                       QStringLiteral("Токенът „%1“ вече не е достъпен.").arg(entry.container));
}

} // namespace kesp::xml
