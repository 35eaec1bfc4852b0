#pragma once

// Plain C++ and POSIX only: signing in a batch uses this without loading Qt.

#include <cstddef>
#include <string>

namespace kesp {

// A file the program writes appears whole or not at all. The bytes go to a temporary
// file in the target's folder, named ".NAME.kesp-PID-N.part" and readable by the owner
// alone from its creation; every write is checked, the file is flushed to the disk and
// then renamed over the target. A failure removes the temporary file and leaves the
// earlier target as it was. Temporary files left by a killed run are removed by the next
// run that writes into the same folder.
class OutputFile
{
public:
    enum class Mode {
        // A replaced file keeps its permissions; a new one gets those the umask allows.
        KeepOrDefault,
        // Someone's documents: readable by the owner alone.
        Private,
    };
    enum class Replace {
        Allowed,
        // A target that appeared meanwhile is not replaced (commit fails with EEXIST).
        Never,
    };

    explicit OutputFile(std::string target,
                        Mode mode = Mode::KeepOrDefault,
                        Replace replace = Replace::Allowed);
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // Checks the target and creates the temporary file; false with error() set.
    bool open();
    // The temporary file, for a writer that opens it by name (the database engine).
    const std::string &temporaryPath() const { return m_temporary; }
    // The file that will be replaced: the target with its links resolved.
    const std::string &targetPath() const { return m_resolved; }

    bool write(const void *data, std::size_t size);
    bool write(const std::string &bytes) { return write(bytes.data(), bytes.size()); }
    // Writes at a place in the file, for bytes known before those that come ahead of them.
    bool writeAt(const void *data, std::size_t size, std::size_t offset);
    // Starts putting what was written on the disk without waiting for it, so that
    // commit() waits less; the caller may do other work in between.
    void startFlush();
    // A writer that writes by name reports its own failure here (errno value).
    void fail(int errorNumber);

    enum class FolderSync {
        Now,
        // The caller syncs the folder itself once for many files (syncFolder).
        Later,
    };
    // Flushes to the disk and renames; false with error() set, the temporary file gone.
    // The file is whole under its name either way; the folder's sync only makes the new
    // name itself survive a power cut.
    bool commit(FolderSync folderSync = FolderSync::Now);
    // Removes the temporary file (and the journal files a database engine put beside it).
    void discard();

    bool failed() const { return m_errno != 0; }
    int errorNumber() const { return m_errno; }
    // One sentence in Bulgarian: what went wrong and what to do.
    std::string error() const;

private:
    std::string m_target;
    std::string m_resolved;
    std::string m_temporary;
    Mode m_mode;
    Replace m_replace;
    int m_fd = -1;
    int m_errno = 0;
    bool m_committed = false;
};

// Error numbers of our own beside errno's.
constexpr int kErrNotRegularFile = 100001;
constexpr int kErrDatabaseInUse = 100002;

// The reason a file operation failed, as one Bulgarian sentence.
std::string describeFileError(int errorNumber);

// The database in use, with its journal files, is never an output. Registered by the one
// that opens it, for as long as it is open.
void protectFromOutput(const std::string &databasePath);
void unprotectFromOutput(const std::string &databasePath);
// True when path names a protected file: the same file, or the same path once links are
// resolved.
bool isProtectedFromOutput(const std::string &path);

// Puts a folder's entries (names renamed into it) on the disk.
void syncFolder(const std::string &folder);

// Removes the temporary files of runs that no longer exist from that folder.
void removeStalePartials(const std::string &folder);

// Whether a name is one of our temporary files (or a journal of one).
bool isPartialName(const std::string &fileName);

} // namespace kesp
