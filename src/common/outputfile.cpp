/*
 * Writes a file whole or not at all on POSIX: open() creates a hidden temporary beside the
 * resolved target, write() and writeAt() fill it, and commit() sets its mode, syncs it and renames
 * it over the target, or beside it without replacing anything for Replace::Never. The first
 * failure is kept as an errno and every later call gives up; an OutputFile not committed removes
 * its temporary when destroyed. A mutex guards the process-wide state: the temporaries open now,
 * which the cleanup of stale ones from crashed runs spares, and the database paths no output may
 * overwrite.
 */
#include "outputfile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kesp {

namespace {

// Temporary names are "." + name + kMarker + pid + "-" + counter + kPartSuffix; partialOwner()
// parses this form back.
const char kMarker[] = ".kesp-";
const char kPartSuffix[] = ".part";
// Journal files that may sit beside a file; cleanup, protection and discard treat them as part of
// it.
const char *const kJournalSuffixes[] = {"-journal", "-wal", "-shm"};

std::mutex g_mutex;
// The temporary files this process is writing now: never stale.
std::set<std::string> g_open;
// Filled by protectFromOutput(), one entry per call, so duplicates are kept.
std::vector<std::string> g_protected;
// Incremented under g_mutex so each temporary name of this process differs.
unsigned g_counter = 0;

// "a.xml" gives ".", "/a.xml" gives "/", "/d/a.xml" gives "/d".
std::string folderOf(const std::string &path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string &path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string joined(const std::string &folder, const std::string &name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// Relative paths are made absolute against the working folder; if that cannot be read the path is
// left as is.
std::string absolute(const std::string &path)
{
    if (path.empty() || path.front() == '/')
        return path;
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd))
        return path;
    return joined(cwd, path);
}

std::string realPath(const std::string &path)
{
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

// The path with every link resolved, also for a file that does not exist yet (its folder is
// resolved) and for a link that points at a file not yet there.
std::string resolvePath(const std::string &path)
{
    std::string p = absolute(path);
    // At most 40 links are followed, so a loop of links ends.
    for (int hop = 0; hop < 40; ++hop) {
        // realpath() only succeeds for a path that exists; the steps below handle what it refuses.
        if (std::string real = realPath(p); !real.empty())
            return real;
        struct stat st
        {
        };
        if (::lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            char buffer[PATH_MAX];
            const ssize_t n = ::readlink(p.c_str(), buffer, sizeof buffer - 1);
            if (n <= 0)
                return p;
            const std::string link(buffer, std::size_t(n));
            // A relative link target is taken relative to the link's own folder.
            p = link.front() == '/' ? link : joined(folderOf(p), link);
            continue;
        }
        // Not there and not a link: the folder is resolved and the last name kept, so a new file
        // in a linked folder maps into the real folder.
        const std::string folder = realPath(folderOf(p));
        return folder.empty() ? p : joined(folder, nameOf(p));
    }
    return p;
}

bool sameFile(const std::string &a, const std::string &b)
{
    struct stat sa
    {
    };
    struct stat sb
    {
    };
    // When both exist they are compared by device and inode, which also sees through hard links;
    // otherwise only the resolved paths are compared.
    if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return resolvePath(a) == resolvePath(b);
}

bool endsWith(const std::string &s, const std::string &end)
{
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The process id in a temporary file's name, or -1 when the name is not one of ours.
long partialOwner(const std::string &name)
{
    // Example: ".r.xml.kesp-4321-7.part-wal" loses "-wal" and ".part", leaving the tail "4321-7"
    // and owner 4321.
    std::string base = name;
    for (const char *journal : kJournalSuffixes)
        if (endsWith(base, journal)) {
            base.resize(base.size() - std::strlen(journal));
            break;
        }
    if (base.size() < 2 || base.front() != '.' || !endsWith(base, kPartSuffix))
        return -1;
    base.resize(base.size() - std::strlen(kPartSuffix));
    const auto marker = base.rfind(kMarker);
    if (marker == std::string::npos || marker == 0)
        return -1;
    const std::string tail = base.substr(marker + std::strlen(kMarker));
    const auto dash = tail.find('-');
    // The tail needs a dash with something on both sides, and only digits and dashes; a name
    // failing any test gives -1.
    if (dash == std::string::npos || dash == 0 || dash + 1 == tail.size())
        return -1;
    if (!std::all_of(
            tail.begin(), tail.end(), [](char c) { return c == '-' || (c >= '0' && c <= '9'); }))
        return -1;
    return std::strtol(tail.substr(0, dash).c_str(), nullptr, 10);
}

bool processGone(long pid)
{
    // This process counts as alive, so its own temporaries are judged by g_open instead.
    if (pid == long(::getpid()))
        return false;
    // Signal 0 only probes; EPERM means the process exists under another user, so only ESRCH
    // counts as gone.
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

mode_t defaultMode()
{
    // umask can only be read by setting it, so it is set and put back at once; umask 022 gives
    // 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool writeAll(int fd, const char *data, std::size_t size)
{
    // write() may take fewer bytes than asked; the loop resumes after each partial write and
    // retries calls broken by a signal.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

// A rename that never replaces what is there.
int renameNoReplace(const char *from, const char *to)
{
#ifdef RENAME_NOREPLACE
    // Fails instead of replacing; where the flag is unsupported the link-then-unlink path below
    // does the same, since link() refuses an existing target.
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
#endif
    // The temporary's own name is removed only once the new one exists.
    if (::link(from, to) != 0)
        return -1;
    ::unlink(from);
    return 0;
}

} // namespace

bool isPartialName(const std::string &fileName)
{
    // Only names carrying a positive process id count as temporaries.
    return partialOwner(fileName) > 0;
}

void removeStalePartials(const std::string &folder)
{
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    std::vector<std::string> stale;
    const long self = long(::getpid());
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        const long owner = partialOwner(name);
        if (owner <= 0)
            continue;
        const std::string path = joined(folder, name);
        struct stat st
        {
        };
        // Only regular files owned by this user are touched; links and other users' files are left
        // alone.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        bool ours = false;
        if (owner == self) {
            std::lock_guard lock(g_mutex);
            // A journal belongs to the temporary file it was made for.
            ours = std::any_of(g_open.begin(), g_open.end(), [&](const std::string &open) {
                // Prefix match, so an open temporary also covers its own journals.
                return path.compare(0, open.size(), open) == 0;
            });
        }
        // Our own temporaries not open now were left by an earlier OutputFile of this process;
        // another process's go only once it is gone.
        if ((owner == self && !ours) || processGone(owner))
            stale.push_back(path);
    }
    ::closedir(dir);
    // Removed after the scan so the folder is not changed while readdir() walks it.
    for (const std::string &path : stale)
        ::unlink(path.c_str());
}

void protectFromOutput(const std::string &databasePath)
{
    std::lock_guard lock(g_mutex);
    g_protected.push_back(databasePath);
}

void unprotectFromOutput(const std::string &databasePath)
{
    std::lock_guard lock(g_mutex);
    const auto it = std::find(g_protected.begin(), g_protected.end(), databasePath);
    // Removes one occurrence, so a path protected twice needs two calls.
    if (it != g_protected.end())
        g_protected.erase(it);
}

bool isProtectedFromOutput(const std::string &path)
{
    std::vector<std::string> bases;
    {
        std::lock_guard lock(g_mutex);
        // Copied so the file-system checks below run without holding the lock.
        bases = g_protected;
    }
    for (const std::string &base : bases) {
        // The engine keeps its journals beside the file its links lead to.
        for (const std::string &file : {base, resolvePath(base)}) {
            if (sameFile(path, file))
                return true;
            for (const char *journal : kJournalSuffixes)
                if (sameFile(path, file + journal))
                    return true;
        }
    }
    return false;
}

std::string describeFileError(int errorNumber)
{
    // 0 means no error and gives empty text; common errnos get advice, the program's two own codes
    // name their cause, and any other keeps the system's message.
    switch (errorNumber) {
    case 0:
        return {};
    case ENOSPC:
        return "На диска няма достатъчно свободно място. Освободете място или изберете друга "
               "папка и опитайте отново.";
    case EDQUOT:
        return "Квотата ви на диска е изчерпана. Освободете място или изберете друга папка и "
               "опитайте отново.";
    case EACCES:
    case EPERM:
        return "Няма достъп за запис в папката или до файла. Изберете друга папка.";
    case EROFS:
        return "Папката е на носител само за четене. Изберете друга папка.";
    case ENOENT:
        return "Папката не съществува. Изберете съществуваща папка.";
    case ENOTDIR:
        return "Част от пътя до файла не е папка. Изберете друга папка.";
    case EISDIR:
    case kErrNotRegularFile:
        return "С това име вече има папка или специален файл, а не обикновен файл. Изберете "
               "друго име.";
    case EEXIST:
        return "Файл с това име вече съществува и няма да бъде презаписан. Изберете друго име.";
    case kErrDatabaseInUse:
        return "Това е файлът на базата от данни, с която се работи (или неин журнал), и не "
               "може да бъде презаписан. Изберете друго име.";
    case EIO:
        return "Входно-изходна грешка при запис на диска. Проверете носителя и опитайте отново.";
    case ENAMETOOLONG:
        return "Името на файла е твърде дълго. Изберете по-кратко име.";
    case EFBIG:
        return "Файлът е твърде голям за този диск. Изберете друга папка.";
    case EMFILE:
    case ENFILE:
        return "Отворени са твърде много файлове. Затворете други програми и опитайте отново.";
    default:
        return std::string("Файлът не може да бъде записан (") + std::strerror(errorNumber) + ").";
    }
}

OutputFile::OutputFile(std::string target, Mode mode, Replace replace)
    : m_target(std::move(target))
    , m_mode(mode)
    , m_replace(replace)
{
}

OutputFile::~OutputFile()
{
    if (!m_committed)
        discard();
}

// Only the first failure is kept, since it is the cause; a zero errno becomes EIO so a failure is
// never read as no error.
void OutputFile::fail(int errorNumber)
{
    if (m_errno == 0)
        m_errno = errorNumber ? errorNumber : EIO;
}

std::string OutputFile::error() const
{
    return describeFileError(m_errno);
}

bool OutputFile::open()
{
    // Working on the resolved path means a link's target is replaced rather than the link, and the
    // temporary sits in the target's own folder for the rename.
    m_resolved = resolvePath(m_target);
    struct stat st
    {
    };
    const bool exists = ::stat(m_resolved.c_str(), &st) == 0;
    // A folder or special file under the name is refused before anything is created.
    if (exists && !S_ISREG(st.st_mode)) {
        fail(S_ISDIR(st.st_mode) ? EISDIR : kErrNotRegularFile);
        return false;
    }
    if (isProtectedFromOutput(m_resolved)) {
        fail(kErrDatabaseInUse);
        return false;
    }
    // Checked here for a clear message; for Replace::Never commit() still refuses at rename time
    // if a file appears meanwhile.
    if (exists && m_replace == Replace::Never) {
        fail(EEXIST);
        return false;
    }
    const std::string folder = folderOf(m_resolved);
    // Leftovers in this folder are cleared before the new temporary is made.
    removeStalePartials(folder);
    // Room for the marker within the longest name a folder takes.
    const std::string name = nameOf(m_resolved).substr(0, 200);
    const std::string pid = std::to_string(::getpid());
    // Up to 100 fresh numbers are tried; O_EXCL makes a name already taken fail with EEXIST, which
    // just moves on to the next.
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        unsigned n;
        {
            std::lock_guard lock(g_mutex);
            n = ++g_counter;
        }
        const std::string candidate =
            joined(folder, "." + name + kMarker + pid + "-" + std::to_string(n) + kPartSuffix);
        // Mode 0600 keeps the partial file private until commit() sets the final mode.
        m_fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (m_fd >= 0) {
            m_temporary = candidate;
            std::lock_guard lock(g_mutex);
            g_open.insert(m_temporary);
        } else if (errno != EEXIST) {
            fail(errno);
            return false;
        }
    }
    if (m_fd < 0) {
        fail(EEXIST);
        return false;
    }
    return true;
}

bool OutputFile::write(const void *data, std::size_t size)
{
    // Once any step failed every write refuses, so a caller may check only commit().
    if (m_errno)
        return false;
    // No descriptor: open() was not called or failed, or the file was already committed or
    // discarded.
    if (m_fd < 0) {
        fail(EBADF);
        return false;
    }
    if (!writeAll(m_fd, static_cast<const char *>(data), size)) {
        fail(errno);
        return false;
    }
    return true;
}

bool OutputFile::writeAt(const void *data, std::size_t size, std::size_t offset)
{
    if (m_errno)
        return false;
    if (m_fd < 0) {
        fail(EBADF);
        return false;
    }
    const char *p = static_cast<const char *>(data);
    while (size > 0) {
        // pwrite leaves the file position alone, so writeAt() can patch earlier bytes between
        // sequential write() calls.
        const ssize_t n = ::pwrite(m_fd, p, size, off_t(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
            return false;
        }
        p += n;
        offset += std::size_t(n);
        size -= std::size_t(n);
    }
    return true;
}

void OutputFile::startFlush()
{
#ifdef SYNC_FILE_RANGE_WRITE
    // Only a hint: commit() syncs the file whatever this did.
    if (m_fd >= 0 && !m_errno)
        ::sync_file_range(m_fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

bool OutputFile::commit(FolderSync folderSync)
{
    // Committing a file that was never opened is recorded as a failure.
    if (m_fd < 0)
        fail(EBADF);
    if (m_errno) {
        discard();
        return false;
    }
    mode_t mode = 0600;
    struct stat st
    {
    };
    // KeepOrDefault keeps the permission bits of the file being replaced, or the umask default for
    // a new one; any other mode leaves 0600.
    if (m_mode == Mode::KeepOrDefault)
        mode = ::stat(m_resolved.c_str(), &st) == 0 ? (st.st_mode & 07777) : defaultMode();
    // The data is synced before the rename, so the target name never points at content not yet on
    // the disk.
    bool ok = ::fchmod(m_fd, mode) == 0 && ::fsync(m_fd) == 0;
    if (!ok)
        fail(errno);
    const int fd = m_fd;
    // Cleared before close() so discard() cannot close the descriptor a second time.
    m_fd = -1;
    // A close failure is recorded only if nothing failed before it.
    if (::close(fd) != 0 && ok) {
        ok = false;
        fail(errno);
    }
    if (ok) {
        const int rc = m_replace == Replace::Never
                           ? renameNoReplace(m_temporary.c_str(), m_resolved.c_str())
                           : ::rename(m_temporary.c_str(), m_resolved.c_str());
        if (rc != 0) {
            ok = false;
            fail(errno);
        }
    }
    if (!ok) {
        // Any failure removes the temporary; the target keeps its old content.
        discard();
        return false;
    }
    m_committed = true;
    {
        std::lock_guard lock(g_mutex);
        // Renamed to the target, the temporary no longer exists, so it leaves the open set.
        g_open.erase(m_temporary);
    }
    // The new name itself survives a power cut only once the folder is on the disk.
    if (folderSync == FolderSync::Now)
        syncFolder(folderOf(m_resolved));
    return true;
}

void syncFolder(const std::string &folder)
{
    // Failures are ignored: the file is already renamed by then.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void OutputFile::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_temporary.empty())
        return;
    ::unlink(m_temporary.c_str());
    // Journals that may have been made beside the temporary are removed with it.
    for (const char *journal : kJournalSuffixes)
        ::unlink((m_temporary + journal).c_str());
    std::lock_guard lock(g_mutex);
    g_open.erase(m_temporary);
}

} // namespace kesp
