#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

namespace kesp::test {

// The PostgreSQL server the test run started (tests/support/pgserver.sh, a ctest
// fixture). Its connection string stands in the file KESP_TEST_PG_FILE names.
class TestServer
{
public:
    // Whether this run has a server: false, with the reason, when the machine has no
    // server binaries. A run that should have one and has not is a failure, never a pass.
    static bool available(QString *why);
    // True when the tests' databases are to be on the server (KESP_TEST_ENGINE=postgresql).
    static bool underTest();

    TestServer() = default;
    ~TestServer();
    TestServer(const TestServer &) = delete;
    TestServer &operator=(const TestServer &) = delete;

    // The connection string of a database of this name that does not exist yet; made
    // names are dropped again with this object.
    QString newName();
    // A new database holding the delivered data, fully upgraded (copied from one built
    // once per process).
    QString delivered();
    // A new database with the first release's structure and the delivered rows, before
    // any upgrade.
    QString firstRelease();
    // A new database holding what the one named by that connection string holds; no
    // connection may be open on it.
    QString copyOf(const QString &connection);

private:
    QStringList m_made;
};

// The connection string with another database in it.
QString withDatabase(const QString &connection, const QString &database);
// Runs one statement on the server's maintenance database; false on failure.
bool onServer(const QString &sql, QString *error = nullptr);
// The first value a query there gives; invalid when it gives no row.
QVariant scalarOnServer(const QString &sql);

} // namespace kesp::test
