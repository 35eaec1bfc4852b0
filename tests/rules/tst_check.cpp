// "kesp-cli check": every rule over a stored declaration, run as a program with no window.
#include "database.h"
#include "runprogram.h"
#include "satisfyingdeclaration.h"
#include "tdmmain.h"
#include "testdb.h"

#include <QTest>

using namespace kesp;

namespace {

// Document code written by the declaration helper and passed to the program; both sides must use
// the same value.
constexpr int kDocument = 7;

using Run = test::ProgramRun;

// Runs the built command-line program with "check" as its first argument and the given arguments
// after it.
Run runCheck(const QStringList &args)
{
    return test::runProgram(QStringLiteral(KESP_CLI), QStringList{QStringLiteral("check")} + args);
}

} // namespace

class TestCheck : public QObject
{
    Q_OBJECT

    test::TestFiles m_files;

    // The texts the delivered file gives the rules, one output line each.
    QString expectedLines(const QString &file, const QList<int> &rules)
    {
        // One "rule<TAB>text" line per rule, in the order given, with each text read from the same
        // file; no rules gives the empty output the program prints when all rules pass.
        QString out;
        for (int rule : rules)
            out +=
                QStringLiteral("%1\t%2\n")
                    .arg(rule)
                    .arg(test::scalarOn(
                             file,
                             QStringLiteral("select INFO_TEXT from PRAVILA where PRAVILO_CODE = %1")
                                 .arg(rule))
                             .toString());
        return out;
    }

private slots:
    void violatedRules_data()
    {
        QTest::addColumn<QVariantMap>("changes");
        QTest::addColumn<QVariantMap>("details");
        QTest::addColumn<QList<int>>("violated"); // in rule order

        // A default QVariant, written as a null field value.
        const QVariant null;
        QTest::newRow("every rule satisfied") << QVariantMap{} << QVariantMap{} << QList<int>{};
        // A leading blank breaks rule 115, while the next row's same digits without it break
        // nothing, so only the blank is at fault.
        QTest::newRow("identifier with a leading blank")
            << QVariantMap{{"I_EIK", " 123123123"}} << QVariantMap{} << QList<int>{115};
        QTest::newRow("identifier as stored without blanks")
            << QVariantMap{{"I_EIK", "123123123"}} << QVariantMap{} << QList<int>{};
        QTest::newRow("no year") << QVariantMap{{"GODINA", null}} << QVariantMap{}
                                 << QList<int>{116, 117};
        // Details map a detail table to its rows; an empty list leaves the declaration with no
        // rows there.
        QTest::newRow("no managers")
            << QVariantMap{} << QVariantMap{{"I_UPRAVLIAVASHTI", QVariantList{}}}
            << QList<int>{118, 197};
        QTest::newRow("protective equipment without its counts")
            << QVariantMap{{"IV_2_LPS", 1},
                           {"IV_2_LPS_BROI", null},
                           {"IV_2_POVECHE_OT_1_LPS", null}}
            << QVariantMap{} << QList<int>{21, 23};
        QTest::newRow("zone ticked with no work place")
            << QVariantMap{{"P2_ZONA1_21_BROI", 0}} << QVariantMap{} << QList<int>{235};
        QTest::newRow("mining enterprise without appendix 5")
            << QVariantMap{{"P5_PRIL_E_POPULNENO", false}}
            << QVariantMap{{"II_KID",
                            QVariantList{QVariantMap{{"KID_KOD", "08.11"},
                                                     {"KID_TEKST", "Добив на строителни камъни"}}}}}
            << QList<int>{305};
        QTest::newRow("appendix 4 without its answers")
            << QVariantMap{{"P4_PO_PROEKT", null}, {"P4_OSIG_SREDSTVA_BROI", null}} << QVariantMap{}
            << QList<int>{240, 250};
        QTest::newRow("rest regimes without their list")
            << QVariantMap{} << QVariantMap{{"IV_POCHIVKI", QVariantList{}}} << QList<int>{51};
        // One rest row with a share of 50.5 is enough to break rule 199.
        QTest::newRow("a rest-break share above half")
            << QVariantMap{}
            << QVariantMap{{"IV_POCHIVKI",
                            QVariantList{QVariantMap{{"PROCENT", 50.5}, {"BROI_RABOTESHTI", 2}}}}}
            << QList<int>{199};
    }
    void violatedRules()
    {
        QFETCH(QVariantMap, changes);
        QFETCH(QVariantMap, details);
        QFETCH(QList<int>, violated);

        const QString file = m_files.delivered(QStringLiteral("check.ddb"));
        {
            // The writer's connection lives only in this block, so it is gone before the program
            // opens the file.
            storage::TdmMain dm(file);
            test::writeSatisfyingDeclaration(dm.database(), kDocument, changes, details);
        }
        // The checks below compare stderr, stdout and the exit code.
        const Run r = runCheck({file, QString::number(kDocument)});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.out, expectedLines(file, violated));
        // Exit code 0 when nothing is violated, 1 when any rule is; the error cases below expect
        // 2.
        QCOMPARE(r.exitCode, violated.isEmpty() ? 0 : 1);
    }

    void missingDocument()
    {
        const QString file = m_files.delivered(QStringLiteral("empty.ddb"));
        // Document 12 does not exist in the empty file: exit code 2, nothing on stdout, the
        // message on stderr.
        const Run r = runCheck({file, QStringLiteral("12")});
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(r.out, QString());
        QCOMPARE(r.err.trimmed(),
                 QStringLiteral("Документ с код 12 не съществува в базата от данни."));
    }

    void badDatabase_data()
    {
        QTest::addColumn<QByteArray>("contents"); // empty: no file at all
        QTest::newRow("no file") << QByteArray();
        QTest::newRow("not a database") << QByteArray("Това не е база от данни.\n");
    }
    void badDatabase()
    {
        QFETCH(QByteArray, contents);
        const QString file = m_files.path(QStringLiteral("bad.ddb"));
        // Removed first, so the "no file" row has no file from an earlier run, and the other row
        // writes its bytes into a fresh file.
        QFile::remove(file);
        if (!contents.isEmpty()) {
            // The QFile closes when the block ends, so the bytes are on disk before the program
            // reads the file.
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(contents);
        }
        const Run r = runCheck({file, QStringLiteral("1")});
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(r.out, QString());
        // The message names the file, in Bulgarian.
        QVERIFY2(r.err.contains(file) && r.err.contains(QStringLiteral("файлът")),
                 qPrintable(r.err));
    }
};

// Only a core application is built; the program under test runs as a separate process.
QTEST_GUILESS_MAIN(TestCheck)
#include "tst_check.moc"
