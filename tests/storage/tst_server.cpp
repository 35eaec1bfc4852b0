// The database on a PostgreSQL server: made and upgraded by the program's own steps, and
// the engine-specific behaviours the rest of the program relies on, checked on both
// engines where they are shared.
#include "columncatalogue.h"
#include "database.h"
#include "databasecopy.h"
#include "dataloader.h"
#include "dialogs.h"
#include "documentgenerator.h"
#include "errors.h"
#include "runprogram.h"
#include "schema.h"
#include "tdmmain.h"
#include "testdb.h"
#include "testserver.h"

#include <QProcess>
#include <QSqlQuery>
#include <QTest>

using namespace kesp;

namespace {

// The file as text, as sqlite3 writes it: every table, row and index.
QByteArray dumpOf(const QString &file)
{
    // Runs the sqlite3 command-line tool with a two-minute limit. On a timeout or a non-zero exit
    // it returns the error output after a prefix instead of the dump.
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {file, QStringLiteral(".dump")});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return QByteArray("sqlite3 failed: ") + p.readAllStandardError();
    return p.readAllStandardOutput();
}

// Row count of one table on the database named by db, read through scalarOn.
int countOn(const QString &db, const QString &table)
{
    return test::scalarOn(db, QStringLiteral("select count(*) from %1").arg(table)).toInt();
}

// Skips the test, saying why, when the machine has no server.
#define REQUIRE_SERVER()                                                                           \
    do {                                                                                           \
        QString why;                                                                               \
        if (!test::TestServer::available(&why))                                                    \
            QSKIP(qPrintable(why));                                                                \
    } while (false)

} // namespace

class TestServerDatabase : public QObject
{
    Q_OBJECT
private:
    // A delivered database on the engine the row names.
    QString delivered(const QString &engine)
    {
        // Server rows get a delivered database on the test server; file rows get a delivered file
        // copy.
        return engine == QLatin1String("server") ? m_server.delivered() : m_files.delivered();
    }
    // Data rows shared by the cases that must behave the same on both engines.
    void engines()
    {
        QTest::addColumn<QString>("engine");
        QTest::newRow("file") << "file";
        QTest::newRow("server") << "server";
    }
    // Skips only server rows when no server is reachable; file rows run unconditionally.
    void requireEngine(const QString &engine)
    {
        if (engine == QLatin1String("server")) {
            QString why;
            if (!test::TestServer::available(&why))
                QSKIP(qPrintable(why));
        }
    }

    test::TestFiles m_files;
    test::TestServer m_server;

private slots:
    // Clears any dialog recorder a previous test left set, so boxes are not recorded into an
    // object that no longer exists.
    void init() { setDialogs(nullptr); }

    void buildMakesTheDatabaseWithTheDeliveredRows()
    {
        REQUIRE_SERVER();
        // The server has no database of this name yet: the build makes it.
        const QString name = m_server.newName();
        RecordingDialogs building;
        setDialogs(&building);
        // Builds from the data directory given at compile time.
        storage::buildDeliveredDatabase(name, QStringLiteral(KESP_DATA_DIR));
        QCOMPARE(building.shown.size(), 2); // the notice and the success box of the upgrade
        QVERIFY(building.shown.last().text.contains(QStringLiteral("приключи успешно")));

        const QString file = m_files.delivered();
        // Every catalogued table must hold as many rows on the server as in a delivered file.
        for (const QString &table : storage::ColumnCatalogue::tables()) {
            const QString count = QStringLiteral("select count(*) from %1").arg(table);
            QCOMPARE(test::scalarOn(name, count).toInt(), test::scalarOn(file, count).toInt());
        }

        // Opened again: nothing left to upgrade, not one box.
        RecordingDialogs opening;
        setDialogs(&opening);
        {
            storage::TdmMain dm(name);
            // The stored version equals the program's structure version, so there is nothing to
            // upgrade.
            QCOMPARE(dm.databaseVersion().toInt(), storage::kStructureVersion);
            QVERIFY(!dm.upgradeFailed());
        }
        QVERIFY(opening.shown.isEmpty());

        // A database that holds tables is never built over.
        try {
            // A second build over the same name must throw DatabaseOpenError rather than
            // overwrite.
            storage::buildDeliveredDatabase(name, QStringLiteral(KESP_DATA_DIR));
            QFAIL("a second build over the same database was not refused");
        } catch (const DatabaseOpenError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("няма да бъде презаписана")),
                     qPrintable(e.message()));
        }
    }

    void commandLineBuildsAndUpgradesTheServerDatabase()
    {
        REQUIRE_SERVER();
        const QString name = m_server.newName();
        const test::ProgramRun built =
            test::cli({QStringLiteral("db"), QStringLiteral("build"), name});
        // The error output is printed if the build fails.
        QVERIFY2(built.exitCode == 0, qPrintable(built.err));
        QVERIFY(built.out.contains(QStringLiteral("приключи успешно")));
        const test::ProgramRun upgraded =
            test::cli({QStringLiteral("db"), QStringLiteral("upgrade"), name});
        QCOMPARE(upgraded.exitCode, 0);
        // The upgrade finds nothing to do and prints nothing.
        QCOMPARE(upgraded.out, QString());
        QCOMPARE(
            test::scalarOn(name, QStringLiteral("select DATABASE_VERSION from INTERNAL_VALUES"))
                .toInt(),
            storage::kStructureVersion);
    }

    void aServerThatCannotBeReachedIsNamedWithTheReason()
    {
        REQUIRE_SERVER();
        // The server's own connection details, with a database name the server has no database
        // for.
        const QString missing = test::withDatabase(m_server.newName(), QStringLiteral("няма_я"));
        RecordingDialogs boxes;
        setDialogs(&boxes);
        try {
            storage::TdmMain dm(missing);
            QFAIL("a database that does not exist was opened");
        } catch (const DatabaseOpenError &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("Базата от данни не може да бъде "
                                                           "отворена.\n\rСървър: ")),
                     qPrintable(e.message()));
            QVERIFY(e.message().contains(QStringLiteral("Причина: ")));
        }
        // Opening never makes a database.
        QVERIFY(!test::scalarOnServer(
                     QStringLiteral("select 1 from pg_database where datname = 'няма_я'"))
                     .isValid());
        // A refused open shows no dialog; the error goes to the caller only.
        QVERIFY(boxes.shown.isEmpty());
    }

    void textLengthsAreCountedInCharacters_data() { engines(); }
    void textLengthsAreCountedInCharacters()
    {
        QFETCH(QString, engine);
        requireEngine(engine);
        const QString db = delivered(engine);
        const storage::ColumnDef *column =
            storage::ColumnCatalogue::find(QStringLiteral("PRAVILA"), QStringLiteral("INFO_TEXT"));
        // fillOn runs the callback on a connection to the database. The length the engine declares
        // must equal the one in the column catalogue.
        test::fillOn(db, [&](const QSqlDatabase &c) {
            const int length =
                storage::declaredLength(c, QStringLiteral("PRAVILA"), QStringLiteral("INFO_TEXT"));
            QCOMPARE(length, column->length);
            // Cyrillic letters take two bytes each: the limit is in letters all the same.
            const QString fits(length, QChar(0x0416));
            // A text of exactly the declared length is stored and read back unchanged.
            storage::exec(c,
                          QStringLiteral("update PRAVILA set INFO_TEXT = ? where PRAVILO_CODE = 1"),
                          {fits});
            QCOMPARE(storage::scalar(
                         c, QStringLiteral("select INFO_TEXT from PRAVILA where PRAVILO_CODE = 1"))
                         .toString(),
                     fits);
            // One letter more is refused by the engine itself, not by a check in the program.
            QVERIFY_THROWS_EXCEPTION(
                DatabaseError,
                storage::exec(
                    c,
                    QStringLiteral("update PRAVILA set INFO_TEXT = ? where PRAVILO_CODE = 1"),
                    {fits + QChar(0x0416)}));
        });
    }

    void aFailedProbeInsideAWriteSpoilsNothing_data() { engines(); }
    void aFailedProbeInsideAWriteSpoilsNothing()
    {
        QFETCH(QString, engine);
        requireEngine(engine);
        const QString db = delivered(engine);
        test::fillOn(db, [&](const QSqlDatabase &c) {
            storage::WriteTransaction tx(c);
            // tryExec returns false instead of throwing. The update after it, in the same
            // transaction, must still commit; on PostgreSQL a failed statement otherwise aborts
            // the whole transaction.
            QVERIFY(!storage::tryExec(c, QStringLiteral("select NO_SUCH_COLUMN from PRAVILA")));
            storage::exec(c,
                          QStringLiteral("update PRAVILA set ACTIVE = 0 where PRAVILO_CODE = 2"));
            tx.commit();
        });
        QCOMPARE(
            test::scalarOn(db, QStringLiteral("select ACTIVE from PRAVILA where PRAVILO_CODE = 2"))
                .toInt(),
            0);
    }

    void aSecondWriterWaitsAndIsToldWhy_data() { engines(); }
    void aSecondWriterWaitsAndIsToldWhy()
    {
        QFETCH(QString, engine);
        requireEngine(engine);
        const QString db = delivered(engine);
        // Two modules on the same database, each with its own connection.
        storage::TdmMain first(db);
        storage::TdmMain second(db);
        storage::setStartBusyTimeout(second.database(), true);
        // The first connection holds the write lock, so beginning a write on the second must throw
        // DatabaseBusyError.
        storage::WriteTransaction holding(first.database());
        try {
            storage::WriteTransaction waiting(second.database());
            QFAIL("two writers held the write lock at once");
        } catch (const DatabaseBusyError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("е заета от друга програма")),
                     qPrintable(e.message()));
        }
        // Once the commit releases the lock, the second connection gets it and owns() confirms the
        // transaction is its own.
        holding.commit();
        storage::WriteTransaction after(second.database());
        QVERIFY(after.owns());
    }

    void aCopyToTheServerAndBackIsTheSameFile()
    {
        REQUIRE_SERVER();
        const QString source = m_files.path(QStringLiteral("source.ddb"));
        // A file holding 12 documents, the count the copy must report.
        test::makeDatabaseWithDocuments(source, 12);
        const QString server = m_server.delivered();
        const QString back = m_files.delivered(QStringLiteral("back.ddb"));

        const test::ProgramRun there =
            test::cli({QStringLiteral("db"), QStringLiteral("copy"), source, server});
        QVERIFY2(there.exitCode == 0, qPrintable(there.err));
        QCOMPARE(there.out.trimmed(), QStringLiteral("Копирани документи: 12"));
        const test::ProgramRun again =
            test::cli({QStringLiteral("db"), QStringLiteral("copy"), server, back});
        QVERIFY2(again.exitCode == 0, qPrintable(again.err));

        // Dumping both files as text compares every table, row and index. The P2_11_CAS check
        // shows the dump really holds document rows and is not empty on both sides.
        const QByteArray a = dumpOf(source);
        const QByteArray b = dumpOf(back);
        QVERIFY(a.contains("INSERT INTO P2_11_CAS"));
        QVERIFY2(a == b, "the copy back differs from the file it came from");
    }

    void aTargetWithDocumentsIsRefusedUnlessAppended()
    {
        REQUIRE_SERVER();
        const QString source = m_files.path(QStringLiteral("appended.ddb"));
        test::makeDatabaseWithDocuments(source, 3);
        const QString server = m_server.delivered();
        // The two main document tables plus every detail table, whose counts must stay unchanged
        // on a refused copy and double on an append.
        const QStringList documentTables =
            QStringList{QStringLiteral("DEKLARACIA"), QStringLiteral("DEKLARACIA2")} +
            storage::ColumnCatalogue::detailTables();
        QVERIFY(
            test::cli({QStringLiteral("db"), QStringLiteral("copy"), source, server}).exitCode ==
            0);
        // Counts after the first copy, which the refused copy must leave as they are.
        QHash<QString, int> before;
        for (const QString &t : documentTables)
            before.insert(t, countOn(server, t));

        const test::ProgramRun refused =
            test::cli({QStringLiteral("db"), QStringLiteral("copy"), source, server});
        // The server now holds 3 documents, so a plain copy exits with 1 and names the count.
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.err.contains(QStringLiteral("вече съдържа документи (3)")),
                 qPrintable(refused.err));
        for (const QString &t : documentTables)
            QCOMPARE(countOn(server, t), before.value(t));

        const test::ProgramRun appended = test::cli({QStringLiteral("db"),
                                                     QStringLiteral("copy"),
                                                     source,
                                                     server,
                                                     QStringLiteral("--append")});
        // The error output is printed if the append fails.
        QVERIFY2(appended.exitCode == 0, qPrintable(appended.err));
        for (const QString &t : documentTables)
            QCOMPARE(countOn(server, t), 2 * before.value(t));
        // New keys, and every list row belongs to a document of its own copy.
        QCOMPARE(
            test::scalarOn(server, QStringLiteral("select max(DEKLARACIA_CODE) from DEKLARACIA"))
                .toInt(),
            6);
        // The highest key is 6, so the appended documents sit above key 3. Each detail table must
        // hold exactly as many rows above key 3 as the first copy gave it, so no detail row points
        // at a document of the other copy.
        for (const QString &t : storage::ColumnCatalogue::detailTables())
            QCOMPARE(test::scalarOn(
                         server,
                         QStringLiteral("select count(*) from %1 where DEKLARACIA_CODE > 3").arg(t))
                         .toInt(),
                     before.value(t));
    }
};

QTEST_GUILESS_MAIN(TestServerDatabase)
#include "tst_server.moc"
