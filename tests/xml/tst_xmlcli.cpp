// kesp-cli xml export / import: exit codes, texts on stderr, the new key on stdout.
#include "database.h"
#include "filleddocument.h"
#include "opendeclaration.h"
#include "runprogram.h"
#include "satisfyingdeclaration.h"
#include "testdb.h"

#include <QFile>
#include <QTest>

using namespace kesp;
using test::cli;

namespace {

using Run = test::ProgramRun;

// Returns an empty array when the file cannot be opened. A missing export therefore compares as
// empty here rather than stopping the run.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// First line expected on stderr when an import is refused. importRefusesAForeignFile expects the
// element-level reason on the following line.
const QString kFormatError =
    QStringLiteral("Подадения файл не отговаря на изисквнията заелектронен формат!");

} // namespace

// Each test runs the command-line program through test::cli and checks the exit code, the text on
// stderr and the text on stdout. The exit codes seen are 0 on success, 1 when the command is
// refused or fails, and 2 on bad arguments.
class tst_XmlCli : public QObject
{
    Q_OBJECT

    test::TestFiles m_files;
    // Path of the database copy the commands work on. init replaces it before every test, so the
    // documents one test adds cannot shift the keys another test expects.
    QString m_db;

    // The test documents are for 2010, not the year this command runs in: the command shows
    // the question the user would be asked, and answers it Yes.
    static QString yearQuestion(const char *what)
    {
        // The grammatical endings follow the phrase. The declaration phrase takes "тя" and "а";
        // any other phrase takes "то" and "о". Both choices compare the raw UTF-8 bytes with
        // qstrcmp.
        return QStringLiteral("Моля да потвърдите, че желаете да създадете XML файл за текущо "
                              "%1 - %2 е за 2010-та година и не може да бъде подаван%3 към ИА "
                              "\"Главна инспекция по труда\"!\n")
            .arg(QString::fromUtf8(what),
                 QString::fromUtf8(qstrcmp(what, "маркираната в таблицата декларация") == 0 ? "тя"
                                                                                            : "то"),
                 QString::fromUtf8(qstrcmp(what, "маркираната в таблицата декларация") == 0 ? "а"
                                                                                            : "о"));
    }

private slots:
    void init() { m_db = m_files.delivered(QStringLiteral("cli.ddb")); }

    void exportWritesTheFile()
    {
        // fillOn puts notification 12 into the copy before the command runs against it.
        test::fillOn(m_db, [](const QSqlDatabase &db) { test::insertNotification(db, 12); });
        const QString file = m_files.path(QStringLiteral("U.XML"));
        const Run r = cli({"xml", "export", m_db, "12", file});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.err, yearQuestion("маркираното в таблицата уведомление"));
        // Compares the exported bytes with the golden notification file in full, so any change in
        // spacing or byte order mark fails here.
        QCOMPARE(readAll(file), readAll(QStringLiteral(KESP_XML_GOLDEN "/notification.xml")));
    }

    void exportWritesADeclarationMeetingEveryRule()
    {
        test::fillOn(m_db, [](const QSqlDatabase &db) { test::writeSatisfyingDeclaration(db, 5); });
        const QString file = m_files.path(QStringLiteral("D.XML"));
        const Run r = cli({"xml", "export", m_db, "5", file});
        QCOMPARE(r.err, yearQuestion("маркираната в таблицата декларация"));
        QCOMPARE(r.exitCode, 0);
        QVERIFY(readAll(file).contains("<DEKLARACIA_CODE>5</DEKLARACIA_CODE>"));
    }

    void exportRefusesADeclarationBreakingRules()
    {
        test::fillOn(m_db, [](const QSqlDatabase &db) { test::insertFullDeclaration(db, 7); });
        const QString file = m_files.path(QStringLiteral("refused.XML"));
        const Run r = cli({"xml", "export", m_db, "7", file});
        // The year question is printed before the rules are checked. So a refused declaration
        // still has the question on stderr, followed by the refusal and at least one "\n - " line
        // per broken rule, and no file is written.
        QCOMPARE(r.exitCode, 1);
        const QString question = yearQuestion("маркираната в таблицата декларация");
        QVERIFY(r.err.startsWith(question));
        QVERIFY(r.err.mid(question.size())
                    .startsWith(QStringLiteral("Не може да бъде генериран XML файл")));
        QVERIFY(r.err.contains(QStringLiteral("\n - ")));
        QVERIFY(!QFile::exists(file));
    }

    void exportOfAMissingDocument()
    {
        // Key 99 is not in the delivered database. Only a nonzero exit and some text on stderr are
        // required, not the wording.
        const Run r = cli({"xml", "export", m_db, "99", m_files.path(QStringLiteral("x.xml"))});
        QCOMPARE(r.exitCode, 1);
        QVERIFY(!r.err.isEmpty());
    }

    void importPrintsTheNewKey()
    {
        test::fillOn(m_db, [](const QSqlDatabase &db) { test::insertEmptyDeclaration(db, 4); });
        const QString golden = QStringLiteral(KESP_XML_GOLDEN "/declaration_full.xml");
        // Import adds a new document instead of replacing one. With declaration 4 present, the
        // first import prints 5 and a second import of the same file prints 6, each followed by a
        // newline on stdout.
        Run r = cli({"xml", "import", m_db, golden});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("5\n"));
        r = cli({"xml", "import", m_db, golden});
        QCOMPARE(r.out, QStringLiteral("6\n"));
    }

    void importRefusesAForeignFile()
    {
        const QString file = m_files.path(QStringLiteral("foreign.xml"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<html><body/></html>");
        f.close();
        // An HTML root is well-formed XML, so the refusal comes from the root-name check. Its line
        // number is reported, and nothing is printed on stdout.
        const Run r = cli({"xml", "import", m_db, file});
        QCOMPARE(r.exitCode, 1);
        // The format's message first, then what is wrong, with its line.
        QCOMPARE(r.err.trimmed(),
                 kFormatError + QStringLiteral("\nРед 1: основният елемент е html, а трябва да "
                                               "е ROOT."));
        QCOMPARE(r.out, QString());
    }

    void usage_data()
    {
        QTest::addColumn<QStringList>("args");
        // Each row is wrong in a different way: no subcommand, an unknown subcommand, a code that
        // is not a number, and an import with no file path. Every row must exit with code 2 and a
        // message starting with "Употреба:".
        QTest::newRow("nothing") << QStringList{"xml"};
        QTest::newRow("unknown") << QStringList{"xml", "sign", "a", "b"};
        QTest::newRow("code not a number") << QStringList{"xml", "export", "a", "x", "b"};
        QTest::newRow("import without file") << QStringList{"xml", "import", "a"};
    }
    void usage()
    {
        QFETCH(QStringList, args);
        const Run r = cli(args);
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.err.startsWith(QStringLiteral("Употреба:")));
    }
};

QTEST_GUILESS_MAIN(tst_XmlCli)
#include "tst_xmlcli.moc"
