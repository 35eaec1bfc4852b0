/*
 * Builds and hands out the databases tests work on. TestFiles builds the delivered and
 * first-release databases once per process into a shared cache folder, then copies them into its
 * own temporary folder for each request. When the run targets the server, it leaves all of that to
 * its TestServer member, which returns connection strings instead of paths. The free functions
 * open a short-lived named connection on a file or connection string, run a callback, statement or
 * query, and close it again, so a test can inspect or alter a database without holding a
 * connection open.
 */
#include "testdb.h"

#include "database.h"
#include "dataloader.h"
#include "dialogs.h"
#include "engine.h"
#include "filingyear.h"
#include "schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

namespace kesp::test {

namespace {

// The fixtures are documents of 2010: a test files for that year unless it sets another.
const bool kFixturesYear = (setFilingYear(2010), true);

// Returns the path of key in one temporary folder that every caller shares for the whole process,
// and calls make only when that file is not there yet. A make that leaves no file is simply run
// again on the next request.
QString cached(const QString &key, const std::function<void(const QString &)> &make)
{
    static QTemporaryDir cacheDir;
    const QString file = QDir(cacheDir.path()).filePath(key);
    if (!QFile::exists(file))
        make(file);
    return file;
}

void copyFile(const QString &from, const QString &to)
{
    // QFile::copy does not overwrite, so an earlier copy of that name is removed first.
    QFile::remove(to);
    if (!QFile::copy(from, to))
        qFatal("cannot copy %s", qPrintable(from));
    // The copy is made readable and writable for its owner, so it can be written to whatever
    // permissions the cached source carried over.
    QFile::setPermissions(
        to, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}

} // namespace

TestFiles::TestFiles()
{
    // Every path this object hands out lies in m_dir, so a folder that could not be made ends the
    // run at once.
    if (!m_dir.isValid())
        qFatal("no temporary folder");
}

QString TestFiles::path(const QString &name) const
{
    return QDir(m_dir.path()).filePath(name);
}

QString TestFiles::delivered(const QString &name)
{
    // On the server the name is not used: each call makes a fresh database and returns its
    // connection string.
    if (TestServer::underTest())
        return m_server.delivered();
    // The build runs once per process; later calls, including those from other TestFiles objects,
    // only copy the cached file.
    const QString src = cached(QStringLiteral("delivered.ddb"), [](const QString &file) {
        RecordingDialogs quiet;
        Dialogs *before = &dialogs();
        setDialogs(&quiet);
        storage::buildDeliveredDatabase(file, QStringLiteral(KESP_DATA_DIR));
        // The earlier dialogs are put back; if they were the local object itself, none is set, so
        // nothing points at it once the lambda returns.
        setDialogs(before == &quiet ? nullptr : before);
    });
    copyFile(src, path(name));
    return path(name);
}

QString TestFiles::firstRelease(const QString &name)
{
    if (TestServer::underTest())
        return m_server.firstRelease();
    const QString src = cached(QStringLiteral("first.ddb"), [](const QString &file) {
        const QString c = QStringLiteral("kesp-test-first");
        {
            // The inner braces end this handle before closeDatabase(c) drops the connection by
            // name.
            QSqlDatabase db = storage::createDatabase(file, c);
            storage::createSchema(db, true);
            storage::loadDeliveredData(db, QStringLiteral(KESP_DATA_DIR));
            // Folds SQLite's write-ahead log into the main file and empties the log, so copying
            // the single .ddb file carries every row loaded above.
            storage::tryExec(db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        }
        storage::closeDatabase(c);
    });
    copyFile(src, path(name));
    return path(name);
}

QString TestFiles::copy(const QString &database, const QString &name)
{
    // On the server the name is not used, and database must be a connection string.
    if (TestServer::underTest())
        return m_server.copyOf(database);
    copyFile(database, path(name));
    return path(name);
}

void fillOn(const QString &file, const std::function<void(const QSqlDatabase &)> &fill)
{
    // Each call opens the connection under this fixed name and drops it after fill returns, so
    // fill must not keep the handle it is given.
    const QString c = QStringLiteral("kesp-test-fill");
    {
        QSqlDatabase db = storage::openDatabase(file, c);
        fill(db);
    }
    storage::closeDatabase(c);
}

void execOn(const QString &file, const QString &sql)
{
    fillOn(file, [&](const QSqlDatabase &db) { storage::exec(db, sql); });
}

QVariant scalarOn(const QString &file, const QString &sql)
{
    const QString c = QStringLiteral("kesp-test-scalar");
    QVariant v;
    {
        QSqlDatabase db = storage::openDatabase(file, c);
        v = storage::scalar(db, sql);
    }
    storage::closeDatabase(c);
    return v;
}

namespace {

// Each trigger's name with the table it is on, from the engine's catalogue.
QList<QPair<QString, QString>> triggerTables(const QSqlDatabase &db, const QString &prefix)
{
    // The engine is told apart by its driver name. PostgreSQL keeps triggers in pg_trigger, where
    // internal triggers and other schemas are left out; SQLite keeps them in sqlite_master. Both
    // queries upper-case the names and match them with LIKE against the upper-cased prefix plus
    // '%', so prefix "kt" becomes "KT%", and a '_' or '%' inside the prefix acts as a wildcard.
    const bool server =
        storage::Engine::of(db).driverName() == storage::Engine::postgres().driverName();
    QSqlQuery q = storage::exec(
        db,
        server ? QStringLiteral("select upper(t.tgname), upper(c.relname) from pg_trigger t join "
                                "pg_class c on c.oid = t.tgrelid where not t.tgisinternal and "
                                "c.relnamespace = current_schema()::regnamespace and "
                                "upper(t.tgname) like ? order by 1")
               : QStringLiteral("select upper(name), upper(tbl_name) from sqlite_master where "
                                "type = 'trigger' and upper(name) like ? order by 1"),
        {prefix.toUpper() + QLatin1Char('%')});
    QList<QPair<QString, QString>> out;
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString()});
    return out;
}

} // namespace

QStringList triggersOn(const QString &file, const QString &prefix)
{
    QStringList out;
    fillOn(file, [&](const QSqlDatabase &db) {
        for (const auto &[name, table] : triggerTables(db, prefix))
            out << name;
    });
    return out;
}

void dropTriggersOn(const QString &file, const QString &prefix)
{
    fillOn(file, [&](const QSqlDatabase &db) {
        const bool server =
            storage::Engine::of(db).driverName() == storage::Engine::postgres().driverName();
        for (const auto &[name, table] : triggerTables(db, prefix)) {
            // SQLite drops a trigger by its name alone; PostgreSQL needs the table as well.
            if (!server) {
                storage::exec(db, QStringLiteral("drop trigger %1").arg(name));
                continue;
            }
            // The server runs a trigger through a function of its own, which goes with it.
            storage::exec(db, QStringLiteral("drop trigger %1 on %2").arg(name, table));
            storage::exec(db, QStringLiteral("drop function if exists %1_F()").arg(name));
        }
    });
}

bool hasColumnOn(const QString &file, const QString &table, const QString &column)
{
    bool has = false;
    fillOn(file, [&](const QSqlDatabase &db) {
        // The column name is upper-cased before it is looked up among the table's declared
        // columns.
        has = storage::declaredColumns(db, table).contains(column.toUpper());
    });
    return has;
}

void keepForLooking(const QString &path)
{
    const QString shots = qEnvironmentVariable("KESP_SHOTS");
    // Without KESP_SHOTS nothing is kept. With it, the copy takes the file's own name and replaces
    // an earlier copy of that name; a failed copy goes unreported.
    if (shots.isEmpty())
        return;
    const QString copy = QDir(shots).filePath(QFileInfo(path).fileName());
    QFile::remove(copy);
    QFile::copy(path, copy);
}

} // namespace kesp::test
