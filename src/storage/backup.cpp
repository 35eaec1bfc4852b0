#include "backup.h"

#include "database.h"
#include "errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <sqlite3.h>

#include <memory>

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

} // namespace

void backupDatabase(const QString &from, const QString &to)
{
    const QFileInfo source(from);
    if (!source.exists())
        throw DatabaseOpenError(openFailureMessage(from, QStringLiteral("файлът не съществува.")));
    if (QFileInfo::exists(to))
        throw DatabaseError(QStringLiteral("Файлът %1 вече съществува и няма да бъде презаписан.")
                                .arg(QDir::toNativeSeparators(to)));
    {
        QFile f(from);
        if (!f.open(QIODevice::ReadOnly))
            throw DatabaseOpenError(
                openFailureMessage(from, QStringLiteral("файлът не може да бъде прочетен.")));
        if (f.read(16) != QByteArray("SQLite format 3\0", 16))
            throw DatabaseOpenError(
                openFailureMessage(from, QStringLiteral("файлът не е база от данни на КЕСП+.")));
    }

    // Made under another name and renamed once checked: a broken copy never carries the name.
    const QFileInfo target(to);
    const QString partial = QDir(target.absolutePath())
                                .filePath(QStringLiteral(".%1-%2.part")
                                              .arg(target.fileName())
                                              .arg(QCoreApplication::applicationPid()));
    const auto removePartial = [&] {
        for (const char *suffix : {"", "-journal", "-wal", "-shm"})
            QFile::remove(partial + QLatin1String(suffix));
    };
    QString error;
    QString failedFile = to;
    bool ok = false;
    {
        // Opened as the program opens it, so that the last one to close the file folds its
        // write-ahead log back in and removes it; this connection itself changes nothing.
        Db src = open(from, SQLITE_OPEN_READWRITE, &error);
        if (!src)
            failedFile = from;
        else
            single(src.get(), "PRAGMA query_only = 1", &error);
        Db dst = src ? open(partial, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &error) : nullptr;
        if (src && dst) {
            // All pages in one step: one read transaction, so one consistent state of the file.
            // A writer of the program goes on meanwhile (write-ahead log).
            sqlite3_backup *backup = sqlite3_backup_init(dst.get(), "main", src.get(), "main");
            if (!backup) {
                error = lastError(dst.get());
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
                    failedFile = from;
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
                    if (error.isEmpty() && check != QLatin1String("ok")) {
                        error = QStringLiteral("файлът е повреден.");
                        failedFile = from;
                    } else if (error.isEmpty() && ours != QLatin1String("1")) {
                        error = QStringLiteral("файлът не е база от данни на КЕСП+.");
                        failedFile = from;
                    }
                    ok = error.isEmpty();
                }
            }
        }
    }
    if (!ok) {
        removePartial();
        if (failedFile == from)
            throw DatabaseOpenError(openFailureMessage(from, error));
        throw DatabaseError(QStringLiteral("Копието %1 не може да бъде записано: %2")
                                .arg(QDir::toNativeSeparators(to), error));
    }
    // A copy of someone's documents is theirs alone, whatever the folder it goes to.
    QFile::setPermissions(partial, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // rename() never replaces a file that appeared meanwhile.
    if (!QFile::rename(partial, to)) {
        removePartial();
        throw DatabaseError(QStringLiteral("Копието %1 не може да бъде записано.")
                                .arg(QDir::toNativeSeparators(to)));
    }
}

} // namespace kesp::storage
