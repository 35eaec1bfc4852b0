// kesp-cli on many documents: check, xml export into a folder and sign several files with
// one PIN; a "code<TAB>result" line each, the count last, exit 0 / 1 / 2.
#include "documentbatch.h"
#include "runprogram.h"
#include "signingfixture.h"
#include "testdb.h"

#include <QDir>
#include <QTest>

using namespace kesp;
using test::cli;
using Run = test::ProgramRun;

namespace {

// Splits the output into lines and drops empty ones, so a trailing newline leaves no empty last
// item and last() is the summary line.
QStringList lines(const QString &out)
{
    return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The result lines by code.
QMap<int, QString> resultsOf(const Run &r)
{
    // Keys each result text by its document code. Only lines with a tab after at least one
    // character count, so the summary line is skipped. For example, "3\tready" gives 3 → "ready".
    // A repeated code keeps its later line, and a non-numeric prefix maps to 0.
    QMap<int, QString> out;
    for (const QString &line : lines(r.out)) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab > 0)
            out.insert(line.left(tab).toInt(), line.mid(tab + 1));
    }
    return out;
}

} // namespace

// Runs kesp-cli as a separate program against a fresh database for each test. The database holds
// 30 documents, and the ones listed in m_breaking break a rule.
class tst_BatchCli : public QObject
{
    Q_OBJECT

    test::TestFiles m_files;
    // Path of this test's database file, renewed in init.
    QString m_db;
    // Codes of the rule-breaking documents, as returned by writeDocumentBatch. The result lines
    // are checked against this list.
    QList<int> m_breaking;

private slots:
    void init()
    {
        // Deletes the previous test's file so no state carries over between tests.
        QFile::remove(m_files.path(QStringLiteral("cli.ddb")));
        m_db = m_files.delivered(QStringLiteral("cli.ddb"));
        test::fillOn(m_db, [&](const QSqlDatabase &db) {
            // Writes 25 valid and 5 rule-breaking documents and keeps the breaking codes.
            m_breaking = test::writeDocumentBatch(db, 25, 5);
        });
    }

    void checkAll()
    {
        // Exit 1 means the run finished but refused at least one document.
        const Run r = cli({"check", m_db, "--all"});
        QCOMPARE(r.exitCode, 1);
        const QMap<int, QString> results = resultsOf(r);
        // There is one line per document, and a line starts with the violated-rules prefix exactly
        // when its code is in m_breaking.
        QCOMPARE(results.size(), 30);
        for (auto it = results.cbegin(); it != results.cend(); ++it)
            QCOMPARE(it.value().startsWith(QStringLiteral("нарушени правила: ")),
                     m_breaking.contains(it.key()));
        // The count comes last: 25 done and 5 refused.
        QCOMPARE(lines(r.out).last(), QStringLiteral("Готови: 25, отказани: 5."));
    }

    void exportAll()
    {
        const QString dir = m_files.path(QStringLiteral("xml"));
        // Starts from an empty folder so the file count below covers only this run.
        QDir(dir).removeRecursively();
        QVERIFY(QDir().mkpath(dir));
        const Run r = cli({"xml", "export", m_db, "--all", dir});
        QCOMPARE(r.exitCode, 1);
        // Only the 25 valid documents produce files. Hidden files are counted too, so a leftover
        // temporary file would also fail the check.
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 25);
        const QMap<int, QString> results = resultsOf(r);
        int reasons = 0;
        // Each refused document's reason names the Година rule. The counter shows that all 5
        // breaking codes were visited.
        for (int code : m_breaking) {
            QVERIFY2(results.value(code).contains(QStringLiteral("Година")),
                     qPrintable(results.value(code)));
            ++reasons;
        }
        QCOMPARE(reasons, 5);
        // Document 1's file is D plus the EIK of the first generated employer, in the given
        // folder.
        QCOMPARE(results.value(1),
                 QStringLiteral("готово: %1/D%2.XML").arg(dir, test::validEik(0)));
        QCOMPARE(lines(r.out).last(), QStringLiteral("Готови: 25, отказани: 5."));

        // Again with the names taken: skipped this time, and what is there stays.
        const Run again = cli({"xml", "export", m_db, "1", "2", dir, "--existing", "skip"});
        QCOMPARE(again.exitCode, 1);
        QVERIFY(resultsOf(again).value(2).startsWith(QStringLiteral("пропуснат: ")));
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 25);
    }

    // Which documents a run takes, and the exit code it ends with.
    void selection_data()
    {
        // args uses DB and OUT placeholders, filled in per run. results is the expected number of
        // tab-separated result lines.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("results");
        QTest::newRow("valid codes") << QStringList{"check", "DB", "1", "2", "3"} << 0 << 3;
        // Exit 1 with two lines: one code is valid and one breaks a rule.
        QTest::newRow("one breaking") << QStringList{"check", "DB", "3", "27"} << 1 << 2;
        QTest::newRow("a year") << QStringList{"check", "DB", "--year", "1990"} << 1 << 5;
        // A year with no documents gives no lines and still exits 0.
        QTest::newRow("a year with none") << QStringList{"check", "DB", "--year", "2001"} << 0 << 0;
        QTest::newRow("export of codes")
            << QStringList{"xml", "export", "DB", "4", "5", "OUT"} << 0 << 2;
        // Exit 2 with no lines: the run cannot start without an existing target folder.
        QTest::newRow("no such folder")
            << QStringList{"xml", "export", "DB", "--all", "OUT/none"} << 2 << 0;
        QTest::newRow("no selection") << QStringList{"check", "DB", "--year"} << 2 << 0;
        // An unknown code still gets its own result line and makes the exit code 1.
        QTest::newRow("missing document") << QStringList{"check", "DB", "1", "99"} << 1 << 2;
    }
    void selection()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(int, results);
        const QString out = m_files.path(QStringLiteral("sel"));
        QDir(out).removeRecursively();
        QVERIFY(QDir().mkpath(out));
        // replaceInStrings replaces substrings, so "OUT/none" becomes a subfolder path of out that
        // does not exist.
        args.replaceInStrings(QStringLiteral("DB"), m_db);
        args.replaceInStrings(QStringLiteral("OUT"), out);
        const Run r = cli(args);
        QCOMPARE(r.exitCode, exitCode);
        QCOMPARE(resultsOf(r).size(), results);
        // When the run could not start, the reason must appear on stderr.
        if (exitCode == 2)
            QVERIFY(!r.err.isEmpty());
    }

    void theSingleDocumentFormsStayAsTheyWere()
    {
        // A single code keeps the old format: one "rule<TAB>text" line per violated rule and no
        // count line.
        Run r = cli({"check", m_db, "27"});
        QCOMPARE(r.exitCode, 1);
        // One violated rule a line, "rule<TAB>text", no count.
        QVERIFY(lines(r.out).first().contains(QLatin1Char('\t')));
        QVERIFY(!r.out.contains(QStringLiteral("Готови")));
        const QString file = m_files.path(QStringLiteral("one.XML"));
        // Exporting a single code to a file path writes that file and prints nothing.
        r = cli({"xml", "export", m_db, "3", file});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QString());
        QVERIFY(QFile::exists(file));
    }

    void signSeveralFilesWithOnePin()
    {
        // Each run gets its own temporary CA and SoftHSM2 token.
        SigningFixture fx;
        QVERIFY2(fx.setUp(), qPrintable(fx.error()));
        const QString dir = m_files.path(QStringLiteral("tosign"));
        QDir(dir).removeRecursively();
        QVERIFY(QDir().mkpath(dir));
        QStringList files;
        for (int i = 0; i < 4; ++i) {
            files << QDir(dir).filePath(QStringLiteral("D%1.XML").arg(i));
            // Four small files with different content, so each envelope can be matched to its own
            // file.
            writeFile(files.last(), QByteArray("<ROOT>") + QByteArray::number(i) + "</ROOT>");
        }
        const QString pin = fx.path(QStringLiteral("pin.txt"));
        // The PIN is read from a file. The trailing newline is part of what the file holds.
        writeFile(pin, "1234\n");
        const QStringList token{
            "--token", SigningFixture::kTokenLabel, "--module", fx.softhsmModule(), "--pin-file"};

        // One invocation signs all four files with one PIN. Each line reads "file<TAB>result:
        // file.p7m".
        Run r = cli(QStringList{"sign"} + files + token + QStringList{pin});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(lines(r.out).last(), QStringLiteral("Готови: 4, отказани: 0."));
        for (const QString &f : files) {
            QVERIFY(r.out.contains(f + QStringLiteral("\tготово: ") + f + QStringLiteral(".p7m")));
            QByteArray log;
            // openssl verifies the DER CMS envelope against the test root. -binary keeps the bytes
            // unchanged, and the extracted content in .back must equal the original.
            QCOMPARE(fx.run(QStringLiteral("openssl"),
                            {"cms",
                             "-verify",
                             "-binary",
                             "-inform",
                             "DER",
                             "-in",
                             f + QStringLiteral(".p7m"),
                             "-CAfile",
                             fx.rootPem(),
                             "-out",
                             f + QStringLiteral(".back")},
                            &log),
                     0);
            QCOMPARE(readAll(f + QStringLiteral(".back")), readAll(f));
        }

        // A wrong PIN: nothing signed, each file says so, the run could not start.
        for (const QString &f : files)
            QFile::remove(f + QStringLiteral(".p7m"));
        writeFile(pin, "9999\n");
        r = cli(QStringList{"sign"} + files + token + QStringList{pin});
        QCOMPARE(r.exitCode, 2);
        // Exit 2, with four per-file lines saying not signed plus the count line.
        QCOMPARE(lines(r.out).size(), 5);
        QVERIFY(lines(r.out).first().contains(QStringLiteral("\tне е подписан: ")));
        for (const QString &f : files)
            QVERIFY(!QFile::exists(f + QStringLiteral(".p7m")));
    }
};

QTEST_GUILESS_MAIN(tst_BatchCli)
#include "tst_batchcli.moc"
