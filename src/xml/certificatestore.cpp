/*
 * Keeps the user's PKCS#11 module files and imported PKCS#12 files in an INI settings file, and
 * from them, plus p11-kit's registered modules, builds the list of certificates that have a key.
 * Every change to the settings runs under a folder lock as read, change, save, so that concurrent
 * program copies keep each other's edits; plain listings read without the lock. refresh loads the
 * modules, collects their certificates and the imported files' remembered certificates, drops CAs
 * and duplicates, and sorts the result. unlock, unlockAmong and pinState go through the modules
 * that refresh loaded, so refresh must run first on the same store.
 */
#include "certificatestore.h"

#include "base64.h"
#include "inifile.h"
#include "opensslptr.h"
#include "pkcs12file.h"
#include "signingerror.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <tuple>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kesp::xml {

namespace {

// The file keeps the layout QSettings gave it: the module list at the top level,
// the imported files as an array (1\path, 1\certificate, ..., size).
const std::string kTop;
// The module list key, under the top-level section named by kTop.
const std::string kModules = "modules";
// The section holding the imported files as a numbered array.
const std::string kPkcs12 = "pkcs12";

// The certificate's DER is remembered beside the path so that listing a file needs no password.
struct ImportedFile
{
    std::string path;
    std::string der;
};

std::vector<ImportedFile> readImported(const IniFile &ini)
{
    std::vector<ImportedFile> out;
    // A missing or non-numeric size reads as 0 through atoi, and then no entries are read. Keys
    // look like 2\path. A missing or undecodable certificate gives empty der, which addEntry later
    // drops because it cannot be parsed.
    const int n = std::atoi(ini.text(kPkcs12, "size").value_or("0").c_str());
    for (int i = 1; i <= n; ++i) {
        const std::string index = std::to_string(i) + "\\";
        out.push_back({ini.text(kPkcs12, index + "path").value_or(std::string()),
                       fromBase64(ini.text(kPkcs12, index + "certificate").value_or(""))
                           .value_or(std::string())});
    }
    return out;
}

void writeImported(IniFile &ini, const std::vector<ImportedFile> &files)
{
    // The whole section is rewritten from 1, so removing the second of three entries renumbers the
    // third as 2, and size is written to match.
    ini.removeSection(kPkcs12);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string index = std::to_string(i + 1) + "\\";
        ini.setText(kPkcs12, index + "path", files[i].path);
        ini.setBytes(kPkcs12, index + "certificate", toBase64(files[i].der));
    }
    ini.setText(kPkcs12, "size", std::to_string(files.size()));
}

IniFile readSettings(const std::string &file)
{
    IniFile ini;
    // The result of load is ignored here: for listing, an unreadable file reads as empty.
    if (!file.empty())
        ini.load(file);
    return ini;
}

// The settings about to be changed: a file that is there but cannot be read is not
// replaced by one holding only the change.
IniFile settingsToChange(const std::string &file)
{
    IniFile ini;
    if (!file.empty() && !ini.load(file))
        throw SigningError(SigningError::Kind::Failed,
                           "Настройките в „" + file + "“ не могат да бъдат прочетени.");
    return ini;
}

void save(const IniFile &ini, const std::string &file)
{
    if (file.empty())
        throw SigningError(SigningError::Kind::Failed, "Това хранилище не помни модули и файлове.");
    std::string why;
    if (!ini.save(file, why))
        throw SigningError(SigningError::Kind::Failed,
                           "Настройките в „" + file + "“ не могат да бъдат записани.");
}

// Held while the settings are read, changed and written back, so that two copies of
// the program changing them at once do not lose each other's change. The lock is on
// the folder (made when missing), which leaves no lock file behind.
class SettingsLock
{
public:
    explicit SettingsLock(const std::string &file)
    {
        // With no settings file nothing is locked, and m_fd stays -1.
        if (file.empty())
            return;
        const std::filesystem::path folder = std::filesystem::path(file).parent_path();
        std::error_code ec;
        if (!folder.empty())
            std::filesystem::create_directories(folder, ec);
        // A file name with no folder locks the current directory. If open fails, the caller
        // proceeds without a lock; flock blocks until another holder closes its descriptor.
        m_fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_EX);
    }
    ~SettingsLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // releases the lock
    }
    SettingsLock(const SettingsLock &) = delete;
    SettingsLock &operator=(const SettingsLock &) = delete;

private:
    int m_fd = -1;
};

// On error the path is kept as given. lexically_normal removes . and .. without touching the disk,
// so symlinks stay as written.
std::string absolutePath(const std::string &path)
{
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

// canonical resolves symlinks and needs the file to exist; a missing file gives an empty string.
std::string canonicalPath(const std::string &path)
{
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::canonical(path, ec);
    return ec ? std::string() : p.string();
}

} // namespace

CertificateStore::CertificateStore(std::string settingsFile, bool registeredModules)
    : m_settingsFile(std::move(settingsFile))
    , m_registeredModules(registeredModules)
{
}

CertificateStore::~CertificateStore() = default;

// XDG_CONFIG_HOME counts only when it is absolute; otherwise HOME/.config is used. With neither
// set, the path begins at the root.
std::string CertificateStore::defaultSettingsFile()
{
    std::string folder;
    if (const char *config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        folder = config;
    else if (const char *home = std::getenv("HOME"))
        folder = std::string(home) + "/.config";
    return folder + "/KESP/signing.ini";
}

// Returns the list as stored, read without the lock.
std::vector<std::string> CertificateStore::modulePaths() const
{
    if (m_settingsFile.empty())
        return {};
    return readSettings(m_settingsFile).list(kTop, kModules);
}

void CertificateStore::addModule(const std::string &path)
{
    const std::string absolute = absolutePath(path);
    // Loading first means a file that is not a module is never written to the settings. The loaded
    // module object is discarded at once.
    Pkcs11Module::loadFile(absolute); // throws when it is no module
    const SettingsLock lock(m_settingsFile);
    IniFile ini = settingsToChange(m_settingsFile);
    std::vector<std::string> paths = ini.list(kTop, kModules);
    // Duplicates are compared by the absolute, normalized path, so two spellings of one file count
    // once.
    if (std::find(paths.begin(), paths.end(), absolute) == paths.end())
        paths.push_back(absolute);
    ini.setList(kTop, kModules, paths);
    save(ini, m_settingsFile);
}

// The path is matched exactly as given, not made absolute, so callers pass the stored string from
// modulePaths. An unknown path still leads to a save.
void CertificateStore::removeModule(const std::string &path)
{
    const SettingsLock lock(m_settingsFile);
    IniFile ini = settingsToChange(m_settingsFile);
    std::vector<std::string> paths = ini.list(kTop, kModules);
    paths.erase(std::remove(paths.begin(), paths.end(), path), paths.end());
    ini.setList(kTop, kModules, paths);
    save(ini, m_settingsFile);
}

std::vector<std::string> CertificateStore::pkcs12Files() const
{
    std::vector<std::string> out;
    if (m_settingsFile.empty())
        return out;
    for (const ImportedFile &f : readImported(readSettings(m_settingsFile)))
        out.push_back(f.path);
    return out;
}

std::unique_ptr<SigningKey> CertificateStore::importPkcs12(const std::string &path,
                                                           const std::string &password)
{
    const std::string absolute = absolutePath(path);
    // The file is opened before the lock is taken, so a wrong password throws before the settings
    // are read. An earlier entry with the same absolute path is replaced and moves to the end.
    auto key = openPkcs12(absolute, password);
    const SettingsLock lock(m_settingsFile);
    IniFile ini = settingsToChange(m_settingsFile);
    std::vector<ImportedFile> files = readImported(ini);
    std::erase_if(files, [&](const ImportedFile &f) { return f.path == absolute; });
    files.push_back({absolute, x509ToDer(key->certificate())});
    writeImported(ini, files);
    save(ini, m_settingsFile);
    return key;
}

// As with removeModule, the path must match the stored string exactly.
void CertificateStore::removePkcs12(const std::string &path)
{
    const SettingsLock lock(m_settingsFile);
    IniFile ini = settingsToChange(m_settingsFile);
    std::vector<ImportedFile> files = readImported(ini);
    std::erase_if(files, [&](const ImportedFile &f) { return f.path == path; });
    writeImported(ini, files);
    save(ini, m_settingsFile);
}

void CertificateStore::addEntry(StoreEntry entry)
{
    // A token's listing has read the certificate already.
    X509Ptr read;
    // Token entries arrive with the certificate already parsed; file entries are parsed here from
    // der, and an unparsable one is dropped.
    X509 *cert = entry.token.x509.get();
    if (!cert) {
        read = x509FromDer(entry.der);
        cert = read.get();
    }
    // Issuers' certificates on a token have no key of the user's.
    if (!cert || X509_check_ca(cert) != 0)
        return;
    // The same token may be reached through p11-kit and through its module file.
    for (const StoreEntry &e : m_entries)
        if (e.source == entry.source && e.der == entry.der && e.container == entry.container &&
            e.token.tokenSerial == entry.token.tokenSerial && e.pkcs12Path == entry.pkcs12Path)
            return;
    // Info is computed with the current time, and only for entries that are kept.
    entry.info = CertificateInfo::of(cert);
    m_entries.push_back(std::move(entry));
}

void CertificateStore::refresh()
{
    // Clearing m_modules destroys the previously loaded module objects before loading again.
    m_entries.clear();
    m_tokenCertificates.clear();
    m_problems.clear();
    m_modules.clear();

    if (m_registeredModules)
        m_modules = Pkcs11Module::loadRegistered();
    // Holds the canonical paths already loaded, p11-kit's modules first, so a settings or
    // transient entry for the same file is skipped.
    std::vector<std::string> loaded;
    for (const auto &module : m_modules)
        loaded.push_back(canonicalPath(module->fileName()));
    std::vector<std::string> paths = modulePaths();
    paths.insert(paths.end(), m_transientModules.begin(), m_transientModules.end());
    for (const std::string &path : paths) {
        // A module p11-kit already gave is not loaded twice.
        const std::string canonical = canonicalPath(path);
        if (!canonical.empty() &&
            std::find(loaded.begin(), loaded.end(), canonical) != loaded.end())
            continue;
        // A path that does not resolve gives an empty canonical path, which never matches, so it
        // is still attempted.
        loaded.push_back(canonical);
        try {
            m_modules.push_back(Pkcs11Module::loadFile(
                path,
                m_modulesAlone ? Pkcs11Module::Loading::Alone : Pkcs11Module::Loading::Shared));
        } catch (const SigningError &e) {
            // A module that fails to load becomes one problem line, and the remaining paths are
            // still tried.
            m_problems.push_back(e.message());
        }
    }
    for (const auto &module : m_modules) {
        const std::vector<TokenCertificate> certificates =
            module->certificates(m_onlyToken ? &*m_onlyToken : nullptr);
        // Keyless and issuer certificates are kept here even though they get no entry; openKey
        // receives them all.
        m_tokenCertificates.insert(
            m_tokenCertificates.end(), certificates.begin(), certificates.end());
        for (const TokenCertificate &c : certificates) {
            // A certificate is the user's to sign with only when its key is there.
            if (c.keyState == KeyState::Absent)
                continue;
            StoreEntry e;
            e.source = StoreEntry::Source::Token;
            e.container = c.tokenLabel;
            e.der = c.der;
            e.token = c;
            addEntry(std::move(e));
        }
        // The one token asked for is found: other modules' tokens are not read.
        if (m_onlyToken &&
            std::any_of(certificates.begin(), certificates.end(), [](const TokenCertificate &c) {
                return c.keyState != KeyState::Absent;
            }))
            break;
    }

    // Imported files are skipped when one token was asked for; their container is the file's name.
    if (!m_settingsFile.empty() && !m_onlyToken) {
        for (const ImportedFile &f : readImported(readSettings(m_settingsFile))) {
            StoreEntry e;
            e.source = StoreEntry::Source::Pkcs12;
            e.container = std::filesystem::path(f.path).filename().string();
            e.der = f.der;
            e.pkcs12Path = f.path;
            addEntry(std::move(e));
        }
    }
    // Modules and tokens answer in no fixed order; the user's list keeps one.
    std::stable_sort(
        m_entries.begin(), m_entries.end(), [](const StoreEntry &a, const StoreEntry &b) {
            // Token entries have an empty pkcs12Path, so they order by label; file entries order
            // by file name, then path. DER is the last tie-breaker.
            return std::tie(a.container, a.pkcs12Path, a.info.subject, a.info.serial, a.der) <
                   std::tie(b.container, b.pkcs12Path, b.info.subject, b.info.serial, b.der);
        });
}

std::unique_ptr<SigningKey> CertificateStore::unlock(const StoreEntry &entry,
                                                     const std::string &pin,
                                                     bool finalTryConfirmed) const
{
    if (entry.source == StoreEntry::Source::Pkcs12) {
        // Usability is checked before the file is opened. The PIN serves as the file's password,
        // and the file must still hold the remembered certificate's exact DER.
        if (!entry.info.usable())
            throw SigningError(SigningError::Kind::Unusable, entry.info.refusal());
        auto key = openPkcs12(entry.pkcs12Path, pin);
        if (x509ToDer(key->certificate()) != entry.der)
            throw SigningError(SigningError::Kind::NoKey,
                               "Файлът „" + entry.pkcs12Path + "“ вече съдържа друг сертификат.");
        return key;
    }
    return unlockAmong({entry}, pin, finalTryConfirmed);
}

std::unique_ptr<SigningKey> CertificateStore::unlockAmong(const std::vector<StoreEntry> &entries,
                                                          const std::string &pin,
                                                          bool finalTryConfirmed) const
{
    // Any single unusable entry refuses the whole call.
    std::vector<TokenCertificate> candidates;
    for (const StoreEntry &e : entries) {
        if (!e.info.usable())
            throw SigningError(SigningError::Kind::Unusable, e.info.refusal());
        candidates.push_back(e.token);
    }
    // An empty list throws here, before entries.front() is used below.
    if (candidates.empty())
        throw SigningError(SigningError::Kind::NoKey, "Няма сертификат, годен за подписване.");
    // The module is chosen by the first candidate's module file, matched against the file names
    // loaded by the last refresh. If none matches, the token's module is no longer loaded.
    for (const auto &module : m_modules)
        if (module->fileName() == candidates.front().moduleFile)
            return module->openKey(candidates, pin, m_tokenCertificates, finalTryConfirmed);
    throw SigningError(SigningError::Kind::Failed,
                       "Токенът „" + entries.front().container + "“ вече не е достъпен.");
}

PinState CertificateStore::pinState(const StoreEntry &entry) const
{
    // A token whose module is not loaded now also reports Ok, as a PKCS#12 file does.
    if (entry.source == StoreEntry::Source::Token)
        for (const auto &module : m_modules)
            if (module->fileName() == entry.token.moduleFile)
                return module->pinState(entry.token.slotId);
    return PinState::Ok;
}

} // namespace kesp::xml
