#include "database.h"

#include "errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QUrl>

#include <cerrno>
#include <sys/stat.h>

namespace kesp::storage {

namespace {

QString openFailure(const QString &path, const QString &reason)
{
    return QStringLiteral("Базата от данни не може да бъде отворена.\n\rФайл: %1\n\rПричина: %2")
        .arg(QDir::toNativeSeparators(path), reason);
}

bool looksLikeSqlite(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return f.read(16) == QByteArray("SQLite format 3\0", 16);
}

// How long a statement waits for another program's lock: briefly while the program
// starts, so that it never sits unseen; longer once it runs, where a save of another
// copy is worth waiting for.
constexpr int kStartBusyTimeoutMs = 2000;
constexpr int kBusyTimeoutMs = 10000;

void runPragma(const QSqlDatabase &db, const QString &pragma)
{
    QSqlQuery q(db);
    if (!q.exec(pragma))
        throwEngineFailure(db, q.lastError());
}

// Settings that change nothing in the file.
void applyReadSettings(const QSqlDatabase &db, int busyTimeoutMs)
{
    runPragma(db, QStringLiteral("PRAGMA busy_timeout = %1").arg(busyTimeoutMs));
    runPragma(db, QStringLiteral("PRAGMA foreign_keys = ON"));
}

// The rollback journal keeps the database one file: once a write is committed it stands
// in KESP.ddb itself, so a copy of that file alone, taken after a save or after a crash,
// holds the save. Full sync makes the commit survive a power cut as well.
void applyJournalSettings(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA journal_mode = DELETE")))
        throwEngineFailure(db, q.lastError());
    if (q.next() && q.value(0).toString().compare(QLatin1String("delete"), Qt::CaseInsensitive))
        throw DatabaseBusyError(
            QStringLiteral("Базата от данни %1 е отворена от друга програма, която не позволява "
                           "промяна на начина на запис. Затворете другата програма и опитайте "
                           "отново.")
                .arg(QDir::toNativeSeparators(databaseFile(db))));
    q.finish();
    runPragma(db, QStringLiteral("PRAGMA synchronous = FULL"));
}

// Tables every release of the program's database has had; a file without them is another
// program's database and is left untouched.
bool isProgramDatabase(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("select count(*) from sqlite_master where type = 'table' and "
                               "upper(name) in ('DEKLARACIA', 'DEKLARACIA2', 'OBLASTI', "
                               "'GRADOVE', 'PRAVILA', 'INFO_BUTONI')")))
        throwEngineFailure(db, q.lastError());
    return q.next() && q.value(0).toInt() == 6;
}

// The structure version the file records; 0 when it records none.
int storedVersion(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("select DATABASE_VERSION from INTERNAL_VALUES order by "
                               "INTERNAL_VALUES_CODE limit 1")) ||
        !q.next())
        return 0;
    return q.value(0).toInt();
}

bool mentions(const QString &text, const char *words)
{
    return text.contains(QLatin1String(words), Qt::CaseInsensitive);
}

} // namespace

QString openFailureMessage(const QString &path, const QString &reason)
{
    return openFailure(path, reason);
}

QString missingFileReason(const QString &path)
{
    struct stat st
    {
    };
    // A file in a folder the user may not enter exists all the same.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 && errno != ENOENT &&
        errno != ENOTDIR)
        return QStringLiteral("няма достъп до файла или до папката му.");
    return QStringLiteral("файлът не съществува.");
}

QSqlDatabase openDatabase(const QString &path, const QString &connectionName)
{
    const QFileInfo fi(path);
    if (!fi.exists())
        throw DatabaseOpenError(openFailure(path, missingFileReason(path)));
    if (!fi.isFile() || !fi.isReadable())
        throw DatabaseOpenError(
            openFailure(path, QStringLiteral("файлът не може да бъде прочетен.")));
    if (!looksLikeSqlite(path))
        throw DatabaseOpenError(
            openFailure(path, QStringLiteral("файлът не е база от данни на КЕСП+.")));
    // The owner's write bit is checked as well, since a privileged user passes the access test.
    if (!fi.isWritable() || !(fi.permissions() & QFileDevice::WriteOwner))
        throw DatabaseOpenError(openFailure(
            path, QStringLiteral("файлът е само за четене; промените не могат да се запишат.")));
    if (!QFileInfo(fi.absolutePath()).isWritable())
        throw DatabaseOpenError(
            openFailure(path, QStringLiteral("в папката на файла не може да се записва.")));

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    // mode=rw: open an existing file only, never create one.
    QUrl url = QUrl::fromLocalFile(fi.absoluteFilePath());
    url.setQuery(QStringLiteral("mode=rw"));
    db.setDatabaseName(url.toString(QUrl::FullyEncoded));
    db.setConnectOptions(
        QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(kStartBusyTimeoutMs));
    if (!db.open()) {
        const QString reason = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw DatabaseOpenError(openFailure(path, reason));
    }
    try {
        applyReadSettings(db, kStartBusyTimeoutMs);
        // Nothing is written before the file is known to be ours.
        if (!isProgramDatabase(db))
            throw DatabaseOpenError(QStringLiteral("файлът не е база от данни на КЕСП+."));
        // A later release's file may hold what this program would spoil: not one byte of it
        // is written.
        if (const int version = storedVersion(db); version > kStructureVersion)
            throw DatabaseOpenError(
                QStringLiteral("файлът е от по-нова версия на КЕСП+ (версия на структурата %1, "
                               "а тази програма познава до %2).\n\rИзползвайте по-новата "
                               "версия на програмата.")
                    .arg(version)
                    .arg(kStructureVersion));
        applyJournalSettings(db);
        runPragma(db, QStringLiteral("PRAGMA busy_timeout = %1").arg(kBusyTimeoutMs));
    } catch (const Error &e) {
        const QString file = QDir::toNativeSeparators(databaseFile(db));
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        // The box names the file on a line of its own already.
        QString reason = e.message();
        reason.replace(QLatin1Char(' ') + file + QLatin1Char(' '), QStringLiteral(" "));
        throw DatabaseOpenError(openFailure(path, reason));
    }
    return db;
}

void setStartBusyTimeout(const QSqlDatabase &db, bool starting)
{
    runPragma(db,
              QStringLiteral("PRAGMA busy_timeout = %1")
                  .arg(starting ? kStartBusyTimeoutMs : kBusyTimeoutMs));
}

QSqlDatabase createDatabase(const QString &path, const QString &connectionName)
{
    if (QFileInfo::exists(path))
        throw DatabaseOpenError(
            QStringLiteral("Файлът %1 вече съществува и няма да бъде презаписан.").arg(path));
    {
        QFile f(path);
        if (!f.open(QIODevice::NewOnly | QIODevice::WriteOnly))
            throw DatabaseOpenError(QStringLiteral("Файлът %1 не може да бъде създаден: %2")
                                        .arg(path, f.errorString()));
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(path);
    if (!db.open())
        throw DatabaseOpenError(db.lastError().text());
    applyReadSettings(db, kBusyTimeoutMs);
    applyJournalSettings(db);
    return db;
}

void closeDatabase(const QString &connectionName)
{
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

QString databaseFile(const QSqlDatabase &db)
{
    const QString name = db.databaseName();
    if (name.startsWith(QLatin1String("file:")))
        return QUrl(name).toLocalFile();
    return name;
}

QString documentGoneMessage(const QSqlDatabase &db)
{
    return QStringLiteral(
               "Промените не са записани: документът е изтрит от друг потребител на тази база "
               "от данни (например от друго копие на КЕСП+, отворено със същия файл).\n\r"
               "Въведените данни остават в прозореца; документът вече не съществува във файла "
               "%1.")
        .arg(QDir::toNativeSeparators(databaseFile(db)));
}

QString rowGoneMessage(const QSqlDatabase &db)
{
    return QStringLiteral(
               "Промените не са записани: редът е изтрит от друг потребител на тази база от "
               "данни (например от друго копие на КЕСП+, отворено със същия файл).\n\r"
               "Редът вече не съществува във файла %1.")
        .arg(QDir::toNativeSeparators(databaseFile(db)));
}

QString engineFailureMessage(const QSqlDatabase &db, const QSqlError &error)
{
    const QString file = QDir::toNativeSeparators(databaseFile(db));
    const QString raw = error.databaseText().trimmed();
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    QString message;
    if ((ok && (code == 5 || code == 6)) || mentions(raw, "locked"))
        message = QStringLiteral("Базата от данни %1 е заета от друга програма (например друго "
                                 "копие на КЕСП+, което записва в момента). Затворете другата "
                                 "програма или изчакайте малко и опитайте отново.")
                      .arg(file);
    else if ((ok && code == 13) || mentions(raw, "disk is full"))
        message = QStringLiteral("Няма достатъчно свободно място на диска за базата от данни %1. "
                                 "Освободете място на диска и опитайте отново.")
                      .arg(file);
    else if ((ok && (code == 11 || code == 26)) || mentions(raw, "malformed") ||
             mentions(raw, "not a database"))
        message = QStringLiteral("Файлът на базата от данни %1 е повреден. Затворете програмата и "
                                 "възстановете файла от резервно копие.")
                      .arg(file);
    else if (mentions(raw, "no such table") || mentions(raw, "no such column") ||
             mentions(raw, "has no column"))
        message = QStringLiteral("В базата от данни %1 липсва таблица или колона, която "
                                 "програмата използва. Възстановете файла от резервно копие.")
                      .arg(file);
    else if ((ok && (code == 3 || code == 8 || code == 10 || code == 14)) ||
             mentions(raw, "readonly") || mentions(raw, "I/O error") ||
             mentions(raw, "unable to open"))
        message = QStringLiteral("Файлът на базата от данни %1 не може да бъде прочетен или "
                                 "записан. Проверете дали файлът и папката му са достъпни за "
                                 "запис и дали дискът е на място, и опитайте отново.")
                      .arg(file);
    else
        message = QStringLiteral("Грешка при работа с базата от данни %1.").arg(file);
    if (!raw.isEmpty())
        message += QStringLiteral("\n\r(") + raw + QLatin1Char(')');
    return message;
}

void throwEngineFailure(const QSqlDatabase &db, const QSqlError &error)
{
    const QString raw = error.databaseText();
    // The only relation of the file ties a document's rows to it: a list row or second row
    // refused by it belongs to a document that is gone.
    if (mentions(raw, "FOREIGN KEY constraint failed"))
        throw RowGoneError(documentGoneMessage(db));
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    if ((ok && (code == 5 || code == 6)) || mentions(raw, "locked"))
        throw DatabaseBusyError(engineFailureMessage(db, error));
    throw DatabaseError(engineFailureMessage(db, error));
}

QSqlQuery exec(const QSqlDatabase &db, const QString &sql, const QVariantList &params)
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        throwEngineFailure(db, q.lastError());
    for (const auto &p : params)
        q.addBindValue(p);
    if (!q.exec())
        throwEngineFailure(db, q.lastError());
    return q;
}

bool tryExec(const QSqlDatabase &db, const QString &sql, QString *error)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    if (error)
        *error = q.lastError().text();
    return false;
}

QVariant scalar(const QSqlDatabase &db, const QString &sql, const QVariantList &params)
{
    QSqlQuery q = exec(db, sql, params);
    return q.next() ? q.value(0) : QVariant();
}

WriteTransaction::WriteTransaction(const QSqlDatabase &db)
    : m_db(db)
{
    QSqlQuery q(m_db);
    if (q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        m_owns = true;
        return;
    }
    // Already inside a transaction of this connection: join it.
    if (q.lastError().text().contains(QLatin1String("within a transaction")))
        return;
    throwEngineFailure(m_db, q.lastError());
}

WriteTransaction::~WriteTransaction()
{
    if (m_owns && !m_done)
        rollback();
}

void WriteTransaction::commit()
{
    if (!m_owns || m_done)
        return;
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("COMMIT")))
        throwEngineFailure(m_db, q.lastError());
    m_done = true;
}

void WriteTransaction::rollback()
{
    if (!m_owns || m_done)
        return;
    QSqlQuery q(m_db);
    q.exec(QStringLiteral("ROLLBACK"));
    m_done = true;
}

} // namespace kesp::storage
