/*
 * Manages the databases tests use on the PostgreSQL server that the ctest fixture started. The
 * server's connection string is read anew from the file KESP_TEST_PG_FILE names. Each database
 * gets a name unique to the process and call, and a TestServer records the names it makes so its
 * destructor drops them. Maintenance statements go through onServer and scalarOnServer, each on a
 * short-lived connection. The delivered database is built once per process as a template and
 * cloned with CREATE DATABASE ... TEMPLATE for each request.
 */
#include "testserver.h"

#include "database.h"
#include "dataloader.h"
#include "dialogs.h"
#include "schema.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>

#include <cstdio>
#include <cstdlib>

namespace kesp::test {

namespace {

// Empty when the variable is unset or the file is unreadable; the content is trimmed so a trailing
// newline does not end up in the connection string.
QString connectionString()
{
    const QString file = qEnvironmentVariable("KESP_TEST_PG_FILE");
    if (file.isEmpty())
        return {};
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).trimmed();
}

// The process id keeps parallel test processes apart and the counter keeps calls within one
// process apart. The counter's first value is 0, so kind "t" in process 4321 gives kesp_t_4321_0,
// then kesp_t_4321_1.
QString uniqueName(const char *kind)
{
    static QAtomicInt counter;
    return QStringLiteral("kesp_%1_%2_%3")
        .arg(QLatin1String(kind))
        .arg(QCoreApplication::applicationPid())
        .arg(counter.fetchAndAddRelaxed(1));
}

QString quoted(const QString &name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

} // namespace

bool TestServer::available(QString *why)
{
    const QString c = connectionString();
    // The file holds the word absent when the fixture found no server binaries. An empty value
    // means the fixture did not run, and that ends the process instead of skipping.
    if (c == QLatin1String("absent")) {
        *why = QStringLiteral("PostgreSQL server binaries not found on this machine (Debian "
                              "package postgresql): the test against the server is skipped.");
        return false;
    }
    if (c.isEmpty())
        qFatal("No PostgreSQL test server: KESP_TEST_PG_FILE (set by ctest's pgserver fixture) "
               "names no connection. Run the test through ctest.");
    return true;
}

bool TestServer::underTest()
{
    return qEnvironmentVariable("KESP_TEST_ENGINE") == QLatin1String("postgresql");
}

QString withDatabase(const QString &connection, const QString &database)
{
    // Only the URL path changes, becoming a slash followed by the database name; user, host, port
    // and query options stay as they were.
    QUrl url(connection);
    url.setPath(QLatin1Char('/') + database);
    return url.toString();
}

bool onServer(const QString &sql, QString *error)
{
    const QString name = QStringLiteral("kesp-test-maintenance");
    bool ok = false;
    {
        QSqlDatabase db = storage::connectServer(connectionString(), name);
        QSqlQuery q(db);
        ok = q.exec(sql);
        if (!ok && error)
            *error = q.lastError().text();
    }
    storage::closeDatabase(name);
    return ok;
}

QVariant scalarOnServer(const QString &sql)
{
    const QString name = QStringLiteral("kesp-test-maintenance");
    QVariant out;
    {
        QSqlDatabase db = storage::connectServer(connectionString(), name);
        QSqlQuery q(db);
        // out stays an invalid QVariant when the query fails or returns no row.
        if (q.exec(sql) && q.next())
            out = q.value(0);
    }
    storage::closeDatabase(name);
    return out;
}

TestServer::~TestServer()
{
    // FORCE ends connections still open on a database so it can be dropped. Failures are ignored,
    // and IF EXISTS covers names that were never created.
    for (const QString &name : m_made)
        onServer(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quoted(name)));
}

namespace {

// A run of the tests on the server where there is none: said once, then the process ends
// and ctest reports it skipped.
void requireServer()
{
    QString why;
    if (TestServer::available(&why))
        return;
    std::printf("SKIP: %s\n", qPrintable(why));
    std::fflush(stdout);
    std::exit(0);
}

} // namespace

QString TestServer::newName()
{
    requireServer();
    const QString name = uniqueName("t");
    // The name is recorded before anything creates it, so the destructor drops it whether or not
    // the test creates it.
    m_made << name;
    return withDatabase(connectionString(), name);
}

QString TestServer::copyOf(const QString &connection)
{
    requireServer();
    // The database name is the connection string's URL path without its leading slash.
    const QString from = QUrl(connection).path().mid(1);
    const QString name = uniqueName("t");
    QString error;
    // PostgreSQL refuses a template that has other connections open, hence the rule that none be
    // open on the database copied.
    if (!onServer(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(quoted(name), quoted(from)),
                  &error))
        qFatal("cannot copy %s on the server: %s", qPrintable(from), qPrintable(error));
    m_made << name;
    return withDatabase(connectionString(), name);
}

QString TestServer::delivered()
{
    requireServer();
    // Built once per process, by the program's own steps, then copied by the server.
    static const QString tpl = [] {
        const QString name = uniqueName("tpl");
        RecordingDialogs quiet;
        Dialogs *before = &dialogs();
        setDialogs(&quiet);
        storage::buildDeliveredDatabase(withDatabase(connectionString(), name),
                                        QStringLiteral(KESP_DATA_DIR));
        setDialogs(before == &quiet ? nullptr : before);
        return name;
    }();
    const QString name = uniqueName("t");
    QString error;
    if (!onServer(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(quoted(name), quoted(tpl)),
                  &error))
        qFatal("cannot copy the delivered database on the server: %s", qPrintable(error));
    m_made << name;
    return withDatabase(connectionString(), name);
}

} // namespace kesp::test

namespace kesp::test {

QString TestServer::firstRelease()
{
    // Unlike delivered(), this database is built afresh on each call rather than cloned. The
    // schema and the data load run in one write transaction, committed only when both have
    // finished.
    const QString name = newName();
    const QString c = QStringLiteral("kesp-test-first-server");
    {
        QSqlDatabase db = storage::createDatabase(name, c);
        storage::WriteTransaction tx(db);
        storage::createSchema(db, true);
        storage::loadDeliveredData(db, QStringLiteral(KESP_DATA_DIR));
        tx.commit();
    }
    storage::closeDatabase(c);
    return name;
}

} // namespace kesp::test
