#include "database.h"

#include "engine.h"
#include "errors.h"
#include "serverpassword.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QUrl>
#include <QUrlQuery>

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
    const QStringList present = Engine::of(db).tables(db);
    for (const char *table :
         {"DEKLARACIA", "DEKLARACIA2", "OBLASTI", "GRADOVE", "PRAVILA", "INFO_BUTONI"})
        if (!present.contains(QLatin1String(table)))
            return false;
    return true;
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

namespace {

// A connection string as a message may show it: any password in it left out.
QString withoutPassword(const QString &name)
{
    if (name.startsWith(QLatin1String("service="), Qt::CaseInsensitive)) {
        // Values as libpq takes them: bare, or in quotes with backslash escapes.
        static const QRegularExpression password(
            QStringLiteral(R"(\s*\bpassword\s*=\s*('(?:[^'\\]|\\.)*'|\S*))"),
            QRegularExpression::CaseInsensitiveOption);
        return QString(name).remove(password);
    }
    QUrl url(name);
    QUrlQuery query(url);
    if (url.password().isEmpty() && !query.hasQueryItem(QStringLiteral("password")))
        return name;
    url.setPassword(QString());
    query.removeAllQueryItems(QStringLiteral("password"));
    if (query.isEmpty())
        url.setQuery(QString());
    else
        url.setQuery(query);
    return url.toString();
}

QString serverFailure(const QString &name, const QString &reason)
{
    return QStringLiteral("Базата от данни не може да бъде отворена.\n\rСървър: %1\n\rПричина: %2")
        .arg(withoutPassword(name), reason);
}

// A connection string as the driver takes it: host, port, user and database apart, every
// other setting of libpq as an option. A password given in it stays in this connection's
// memory only.
void configureServer(QSqlDatabase &db, const QString &name, const QString &otherDatabase = {})
{
    QStringList options;
    if (name.startsWith(QLatin1String("service="), Qt::CaseInsensitive)) {
        options << name.trimmed();
    } else {
        const QUrl url(name);
        db.setHostName(url.host());
        if (url.port() > 0)
            db.setPort(url.port());
        db.setUserName(url.userName());
        if (!url.password().isEmpty())
            db.setPassword(url.password());
        db.setDatabaseName(url.path().mid(1));
        for (const auto &[key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
            if (key == QLatin1String("host"))
                db.setHostName(value);
            else if (key == QLatin1String("port"))
                db.setPort(value.toInt());
            else if (key == QLatin1String("user"))
                db.setUserName(value);
            else if (key == QLatin1String("dbname"))
                db.setDatabaseName(value);
            else if (key == QLatin1String("password"))
                db.setPassword(value);
            else
                options << key + QLatin1Char('=') + value;
        }
    }
    if (db.password().isEmpty())
        db.setPassword(sessionPassword(name));
    if (!otherDatabase.isEmpty())
        db.setDatabaseName(otherDatabase);
    if (!options.join(QLatin1Char(' ')).contains(QLatin1String("connect_timeout")))
        options << QStringLiteral("connect_timeout=10");
    db.setConnectOptions(options.join(QLatin1Char(';')));
}

} // namespace

QSqlDatabase
connectServer(const QString &name, const QString &connectionName, const QString &otherDatabase)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(Engine::postgres().driverName(), connectionName);
    if (!db.isValid()) {
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw DatabaseOpenError(serverFailure(
            name, QStringLiteral("няма драйвер за PostgreSQL (пакет libqt6sql6-psql).")));
    }
    configureServer(db, name, otherDatabase);
    if (!db.open()) {
        const QString reason = db.lastError().databaseText().trimmed();
        const PasswordProblem problem = passwordProblem(db);
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        if (problem == PasswordProblem::Missing)
            throw PasswordNeededError(
                serverFailure(name, QStringLiteral("сървърът иска парола, а такава не е дадена.")),
                false);
        if (problem == PasswordProblem::Refused)
            throw PasswordNeededError(
                serverFailure(name, QStringLiteral("сървърът не прие паролата.")), true);
        throw DatabaseOpenError(serverFailure(name, reason));
    }
    // Notes of the server are not the user's concern.
    tryExec(db, QStringLiteral("SET client_min_messages = warning"));
    return db;
}

namespace {

void dropConnection(QSqlDatabase &db, const QString &connectionName)
{
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName);
}

QSqlDatabase openServerDatabase(const QString &name, const QString &connectionName)
{
    QSqlDatabase db = connectServer(name, connectionName);
    try {
        Engine::of(db).setLockWait(db, kStartBusyTimeoutMs);
        if (!isProgramDatabase(db))
            throw DatabaseOpenError(QStringLiteral("базата от данни не е на КЕСП+."));
        if (const int version = storedVersion(db); version > kStructureVersion)
            throw DatabaseOpenError(
                QStringLiteral("базата от данни е от по-нова версия на КЕСП+ (версия на "
                               "структурата %1, а тази програма познава до %2).\n\r"
                               "Използвайте по-новата версия на програмата.")
                    .arg(version)
                    .arg(kStructureVersion));
        Engine::of(db).setLockWait(db, kBusyTimeoutMs);
    } catch (const Error &e) {
        dropConnection(db, connectionName);
        throw DatabaseOpenError(serverFailure(name, e.message()));
    }
    return db;
}

} // namespace

bool isServerName(const QString &name)
{
    return name.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           name.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive) ||
           name.startsWith(QLatin1String("service="), Qt::CaseInsensitive);
}

QSqlDatabase createServerDatabase(const QString &name, const QString &connectionName)
{
    QSqlDatabase db;
    try {
        db = connectServer(name, connectionName);
    } catch (const DatabaseOpenError &e) {
        // A database the server does not have yet is made, on the same server with the
        // same user, through the server's own maintenance database.
        if (!e.message().contains(QLatin1String("does not exist")))
            throw;
        QString target;
        {
            QSqlDatabase probe = QSqlDatabase::addDatabase(Engine::postgres().driverName(),
                                                           connectionName + QStringLiteral("-m"));
            configureServer(probe, name);
            target = probe.databaseName();
            probe = QSqlDatabase();
            QSqlDatabase::removeDatabase(connectionName + QStringLiteral("-m"));
        }
        if (target.isEmpty())
            throw;
        {
            QSqlDatabase maintenance = connectServer(
                name, connectionName + QStringLiteral("-m"), QStringLiteral("postgres"));
            QSqlQuery q(maintenance);
            const bool made =
                q.exec(QStringLiteral("CREATE DATABASE \"%1\" TEMPLATE template0 "
                                      "ENCODING 'UTF8'")
                           .arg(QString(target).replace(QLatin1Char('"'), QStringLiteral("\"\""))));
            const QString reason = q.lastError().databaseText().trimmed();
            q = QSqlQuery();
            dropConnection(maintenance, connectionName + QStringLiteral("-m"));
            if (!made)
                throw DatabaseOpenError(serverFailure(name, reason));
        }
        db = connectServer(name, connectionName);
    }
    if (!Engine::of(db).tables(db).isEmpty()) {
        const QString place = Engine::of(db).describeLocation(db).name;
        dropConnection(db, connectionName);
        throw DatabaseOpenError(
            QStringLiteral("Базата от данни %1 вече съдържа таблици и няма да бъде презаписана.")
                .arg(place));
    }
    Engine::of(db).setLockWait(db, kBusyTimeoutMs);
    return db;
}

QSqlDatabase openDatabase(const QString &path, const QString &connectionName)
{
    if (isServerName(path))
        return openServerDatabase(path, connectionName);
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
    Engine::of(db).setLockWait(db, starting ? kStartBusyTimeoutMs : kBusyTimeoutMs);
}

QSqlDatabase createDatabase(const QString &path, const QString &connectionName)
{
    if (isServerName(path))
        return createServerDatabase(path, connectionName);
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
    return Engine::of(db).location(db);
}

namespace {

// A message's text with where the data lives put in: %1 the other copy of the program,
// %2 where the document or row is no longer found.
QString placed(const QSqlDatabase &db, const QString &text)
{
    const Engine::Place place = Engine::of(db).describeLocation(db);
    return text.arg(place.otherCopy, place.in);
}

// Another user's save came between this one's reading and its save; `changed` names
// what was changed, `reopen` what to open again.
QString changedMessage(const QSqlDatabase &db, const QString &changed, const QString &reopen)
{
    return placed(db,
                  QStringLiteral("Промените не са записани: %1 е променен от друг потребител на "
                                 "тази база от данни (%2), след като го отворихте: поле, което "
                                 "сте променили, вече има друга стойност %3.\n\r"
                                 "Въведените данни остават в прозореца. За да не се загуби нито "
                                 "тяхната, нито другата промяна, отбележете си своите данни, "
                                 "затворете прозореца с „Отказ“, отворете %4 отново и ги "
                                 "въведете в него.")
                      .arg(changed, QStringLiteral("%1"), QStringLiteral("%2"), reopen));
}

} // namespace

QString documentGoneMessage(const QSqlDatabase &db)
{
    return placed(db,
                  QStringLiteral("Промените не са записани: документът е изтрит от друг "
                                 "потребител на тази база от данни (%1).\n\r"
                                 "Въведените данни остават в прозореца; документът вече не "
                                 "съществува %2."));
}

QString rowGoneMessage(const QSqlDatabase &db)
{
    return placed(db,
                  QStringLiteral("Промените не са записани: редът е изтрит от друг потребител "
                                 "на тази база от данни (%1).\n\r"
                                 "Редът вече не съществува %2."));
}

QString documentChangedMessage(const QSqlDatabase &db)
{
    return changedMessage(db, QStringLiteral("документът"), QStringLiteral("документа"));
}

QString rowChangedMessage(const QSqlDatabase &db)
{
    return changedMessage(db, QStringLiteral("редът"), QStringLiteral("реда"));
}

QString engineFailureMessage(const QSqlDatabase &db, const QSqlError &error)
{
    const Engine &engine = Engine::of(db);
    const QString raw = error.databaseText().trimmed();
    QString message = engine.failureMessage(db, engine.classify(error));
    if (!raw.isEmpty())
        message += QStringLiteral("\n\r(") + raw + QLatin1Char(')');
    return message;
}

void throwEngineFailure(const QSqlDatabase &db, const QSqlError &error)
{
    switch (Engine::of(db).classify(error)) {
    case FailureKind::RowGone:
        // The only relation of the database ties a document's rows to it: a list row or
        // second row refused by it belongs to a document that is gone.
        throw RowGoneError(documentGoneMessage(db));
    case FailureKind::Busy:
        throw DatabaseBusyError(engineFailureMessage(db, error));
    default:
        throw DatabaseError(engineFailureMessage(db, error));
    }
}

QSqlQuery exec(const QSqlDatabase &db, const QString &sql, const QVariantList &params)
{
    QSqlQuery q(db);
    // Without values the statement runs as it is: some engines prepare no definitions.
    if (params.isEmpty()) {
        if (!q.exec(sql))
            throwEngineFailure(db, q.lastError());
        return q;
    }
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
    return Engine::of(db).tryExec(db, sql, error);
}

QVariant scalar(const QSqlDatabase &db, const QString &sql, const QVariantList &params)
{
    QSqlQuery q = exec(db, sql, params);
    return q.next() ? q.value(0) : QVariant();
}

WriteTransaction::WriteTransaction(const QSqlDatabase &db)
    : m_db(db)
{
    const Engine &engine = Engine::of(m_db);
    // Already inside a transaction of this connection: join it.
    if (engine.inTransaction(m_db))
        return;
    engine.beginWrite(m_db);
    m_owns = true;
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
    Engine::of(m_db).commit(m_db);
    m_done = true;
}

void WriteTransaction::rollback()
{
    if (!m_owns || m_done)
        return;
    Engine::of(m_db).rollback(m_db);
    m_done = true;
}

Savepoint::Savepoint(const QSqlDatabase &db)
    : m_db(db)
    , m_active(Engine::of(db).inTransaction(db))
{
    // Outside a transaction each statement stands on its own already.
    if (m_active)
        exec(m_db, QStringLiteral("SAVEPOINT kesp_part"));
}

Savepoint::~Savepoint()
{
    if (!m_active)
        return;
    QSqlQuery q(m_db);
    if (!m_done)
        q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT kesp_part"));
    q.exec(QStringLiteral("RELEASE SAVEPOINT kesp_part"));
}

void Savepoint::keep()
{
    m_done = true;
}

} // namespace kesp::storage
