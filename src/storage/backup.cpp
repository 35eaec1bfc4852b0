#include "backup.h"

#include "database.h"
#include "errors.h"
#include "filewriting.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <sqlite3.h>

#include <memory>

#include <cerrno>
#include <sys/stat.h>

namespace kesp::storage {

namespace {

struct CloseDb
{
    void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, CloseDb>;

QString lastError(sqlite3 *db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
}

Db open(const QString &path, int flags, QString *error)
{
    sqlite3 *raw = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, flags, nullptr);
    Db db(raw);
    if (rc != SQLITE_OK) {
        *error = lastError(raw);
        return nullptr;
    }
    // Another copy of the program may hold the write lock for a moment.
    sqlite3_busy_timeout(raw, 10000);
    return db;
}

// The first column of the first row of a statement, or empty with *error set.
QString single(sqlite3 *db, const char *sql, QString *error)
{
    sqlite3_stmt *stmt = nullptr;
    QString value;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        *error = lastError(db);
        return value;
    }
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW)
        value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    else if (rc != SQLITE_DONE)
        *error = lastError(db);
    sqlite3_finalize(stmt);
    return value;
}

// The errno behind the engine's last failure on this connection (EIO when it has none).
int systemErrno(sqlite3 *db, int rc = SQLITE_OK)
{
    if (const int e = db ? sqlite3_system_errno(db) : 0; e != 0)
        return e;
    switch (rc & 0xff) {
    case SQLITE_FULL:
        return ENOSPC;
    case SQLITE_READONLY:
        return EROFS;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        return EACCES;
    default:
        return EIO;
    }
}

// A failed backup step that lies with the copy being written rather than the database read.
bool isFaultOfTheCopy(int rc)
{
    switch (rc & 0xff) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return true;
    default:
        return false;
    }
}

// Why the database to copy cannot be read, in words, or empty when it looks usable.
QString sourceFault(const QString &from)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(from).constData(), &st) != 0)
        return missingFileReason(from);
    // A pipe or a device would block the reading or never end.
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("това не е обикновен файл.");
    QFile f(from);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("няма достъп до файла за четене.");
    if (f.read(16) != QByteArray("SQLite format 3\0", 16))
        return QStringLiteral("файлът не е база от данни на КЕСП+.");
    return {};
}

// The engine's words for a fault of the database read, as one sentence with the engine's text
// after it.
QString sourceReason(const QString &engineText)
{
    const QString lower = engineText.toLower();
    if (lower.startsWith(QStringLiteral("файлът")))
        return engineText;
    QString reason;
    if (lower.contains(QLatin1String("malformed")) ||
        lower.contains(QLatin1String("not a database")))
        reason = QStringLiteral("файлът е повреден; възстановете го от резервно копие.");
    else if (lower.contains(QLatin1String("locked")) || lower.contains(QLatin1String("busy")))
        reason = QStringLiteral("файлът е зает от друга програма; опитайте отново след малко.");
    else if (lower.contains(QLatin1String("unable to open")))
        reason = QStringLiteral("няма достъп до файла или до папката му.");
    else
        reason = QStringLiteral("файлът не може да бъде прочетен.");
    return engineText.isEmpty() ? reason : reason + QStringLiteral("\n\r(") + engineText + ')';
}

} // namespace

void backupDatabase(const QString &from, const QString &to)
{
    const QString noCopy = QStringLiteral("Копието %1 не може да бъде записано.\n\r%2");
    const auto refuseCopy = [&](const QString &why) {
        throw DatabaseError(noCopy.arg(QDir::toNativeSeparators(to), why));
    };
    // A server's database is no file to copy: the server's own tools copy it, or the
    // program's copy into a new file.
    if (isServerName(from))
        throw Error(QStringLiteral("Базата от данни е на сървър и не се копира като файл. Копие "
                                   "от нея се прави със средствата на сървъра или с „kesp-cli "
                                   "db copy“ в нов файл; %1 не е записан.")
                        .arg(QDir::toNativeSeparators(to)));
    if (const QString fault = sourceFault(from); !fault.isEmpty())
        throw DatabaseOpenError(openFailureMessage(from, fault));

    // The database being copied, and its journal, are never the copy.
    const std::string source = localPath(from);
    protectFromOutput(source);
    struct Unprotect
    {
        std::string path;
        ~Unprotect() { unprotectFromOutput(path); }
    } unprotect{source};

    // Made under another name, readable by the owner alone from the start, and renamed once
    // checked: a broken copy never carries the name, and a copy of someone's documents is
    // theirs alone, whatever the folder it goes to.
    OutputFile out(localPath(to), OutputFile::Mode::Private, OutputFile::Replace::Never);
    if (!out.open())
        refuseCopy(outputError(out));
    const QString partial = QFile::decodeName(QByteArray::fromStdString(out.temporaryPath()));

    QString error;
    bool sourceAtFault = false;
    {
        // Opened as the program opens it, so that the last one to close the file folds its
        // write-ahead log back in and removes it; this connection itself changes nothing.
        Db src = open(from, SQLITE_OPEN_READWRITE, &error);
        if (!src) {
            sourceAtFault = true;
        } else {
            single(src.get(), "PRAGMA query_only = 1", &error);
        }
        Db dst = src ? open(partial, SQLITE_OPEN_READWRITE, &error) : nullptr;
        if (src && dst) {
            // All pages in one step: one read transaction, so one consistent state of the file.
            // A writer of the program goes on meanwhile (write-ahead log).
            sqlite3_backup *backup = sqlite3_backup_init(dst.get(), "main", src.get(), "main");
            if (!backup) {
                error = lastError(dst.get());
                out.fail(systemErrno(dst.get()));
            } else {
                int rc = SQLITE_OK;
                for (int attempt = 0; attempt < 100; ++attempt) {
                    rc = sqlite3_backup_step(backup, -1);
                    if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
                        break;
                    QThread::msleep(100);
                }
                sqlite3_backup_finish(backup);
                if (rc != SQLITE_DONE) {
                    error = lastError(dst.get());
                    if (isFaultOfTheCopy(rc))
                        out.fail(systemErrno(dst.get(), rc));
                    else
                        sourceAtFault = true;
                } else {
                    // One self-contained file, whatever journal the original keeps.
                    single(dst.get(), "PRAGMA journal_mode = DELETE", &error);
                    const QString check = error.isEmpty()
                                              ? single(dst.get(), "PRAGMA quick_check", &error)
                                              : QString();
                    const QString ours = error.isEmpty()
                                             ? single(dst.get(),
                                                      "select count(*) from sqlite_master where "
                                                      "type = 'table' and name = 'DEKLARACIA'",
                                                      &error)
                                             : QString();
                    if (!error.isEmpty()) {
                        out.fail(systemErrno(dst.get()));
                    } else if (check != QLatin1String("ok")) {
                        error = QStringLiteral("файлът е повреден.");
                        sourceAtFault = true;
                    } else if (ours != QLatin1String("1")) {
                        error = QStringLiteral("файлът не е база от данни на КЕСП+.");
                        sourceAtFault = true;
                    }
                }
            }
        } else if (src) {
            out.fail(EACCES);
        }
        if (dst && sqlite3_close(dst.release()) != SQLITE_OK)
            out.fail(EIO);
    }
    if (sourceAtFault) {
        out.discard();
        throw DatabaseOpenError(openFailureMessage(from, sourceReason(error)));
    }
    if (!out.commit())
        refuseCopy(outputError(out));
}

} // namespace kesp::storage
