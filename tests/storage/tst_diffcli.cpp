// kesp-cli diff: the differences as lines, and the exit code that says whether a
// notification will do.
#include "comparisonpairs.h"
#include "database.h"
#include "filleddocument.h"
#include "runprogram.h"
#include "tablewriter.h"
#include "testdb.h"

#include <QTest>

using namespace kesp;
using test::cli;

// Each test function runs kesp-cli diff on its own fresh copy of the delivered file and checks the
// command's stdout, stderr and exit code.
class TestDiffCli : public QObject
{
    Q_OBJECT

    test::TestFiles m_files;
    // Path of this test function's copy of the file. init replaces it before every test function,
    // so rows written by one test never reach the next.
    QString m_db;

private slots:
    void init() { m_db = m_files.delivered(QStringLiteral("diff.ddb")); }

    // Adds one data row per entry of the shared comparison-pair list. The row's "pair" value is an
    // index into that list.
    void pairs_data() { test::addComparisonPairRows(); }
    void pairs()
    {
        QFETCH(int, pair);
        const test::ComparisonPair &p = test::comparisonPairs().at(pair);
        // Stores the pair as documents 3 and 7, the two codes passed to diff below.
        test::fillOn(m_db, [&](const QSqlDatabase &db) { test::writeComparisonPair(db, p, 3, 7); });
        const test::ProgramRun r = cli({"diff", m_db, "3", "7"});
        // A diff that runs through reports nothing on stderr, whatever differences it finds.
        QCOMPARE(r.err, QString());
        // SkipEmptyParts drops the empty piece after the final newline, so an output of "a\nb\n"
        // compares as two lines.
        QCOMPARE(r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), p.expected);
        // Any expected line means exit code 1. A pair with no differences exits 0.
        QCOMPARE(r.exitCode, p.expected.isEmpty() ? 0 : 1);
    }

    // Each row lists the arguments after the file path, then the expected exit code, stdout and
    // stderr. Exit code 2 means no comparison was made.
    void cannotCompare_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("missing code") << QStringList{"3", "8"} << 2 << QString()
                                      << "Декларация с код 8 не съществува в базата от данни.\n";
        QTest::newRow("another identifier")
            << QStringList{"3", "5"} << 2 << QString()
            << "Декларациите са на различни задължени лица (ЕИК / ЕГН 123456789 и 987654321); "
               "за сравняване въпреки това добавете --force.\n";
        // With --force, the differing identifier becomes an ordinary difference: one tab-separated
        // line on stdout and exit code 1.
        QTest::newRow("another identifier, forced")
            << QStringList{"3", "5", "--force"} << 1
            << "Раздел І\t2. Седалище и адрес на управление\tЕИК / ЕГН\t123456789\t987654321\n"
            << QString();
        QTest::newRow("a notification")
            << QStringList{"3", "6"} << 2 << QString()
            << "Документът с код 6 е уведомление; сравняват се само декларации.\n";
        // An empty err with exit code 2 tells the test to expect the usage text rather than a
        // message of its own.
        QTest::newRow("a code that is no number")
            << QStringList{"3", "x"} << 2 << QString() << QString();
    }
    void cannotCompare()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        // Every row uses the same documents: full declaration 3, copy 5 with only I_EIK changed,
        // and notification 6. Code 8 is never written.
        test::fillOn(m_db, [](const QSqlDatabase &db) {
            test::insertFullDeclaration(db, 3);
            test::copyDocument(db, 3, 5);
            storage::updateRow(db, "DEKLARACIA", 5, {{"I_EIK", "987654321"}});
            test::insertNotification(db, 6);
        });
        const test::ProgramRun r = cli(QStringList{"diff", m_db} + args);
        QCOMPARE(r.exitCode, exitCode);
        QCOMPARE(r.out, out);
        // The usage text is matched only by the command name it contains, not in full.
        if (err.isEmpty() && exitCode == 2) // the usage text
            QVERIFY(r.err.contains("kesp-cli diff"));
        else
            QCOMPARE(r.err, err);
    }
};

QTEST_GUILESS_MAIN(TestDiffCli)
#include "tst_diffcli.moc"
