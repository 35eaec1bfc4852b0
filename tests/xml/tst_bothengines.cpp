// A document copied from its file to a server gives the same XML file, byte for byte, and
// the same check there as in the file.
#include "filleddocument.h"
#include "runprogram.h"
#include "satisfyingdeclaration.h"
#include "testdb.h"

#include <QFile>
#include <QTest>

using namespace kesp;
using test::cli;

namespace {

// Gives an empty array when the file cannot be opened; the callers only read a file after checking
// that it exists, so an empty result there means an empty export.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class tst_BothEngines : public QObject
{
    Q_OBJECT

    test::TestFiles m_files;
    test::TestServer m_server;
    QString m_file;
    QString m_onServer;

private slots:
    void initTestCase()
    {
        QString why;
        // With no test server the whole case is skipped, with the reason the fixture gives, rather
        // than failing.
        if (!test::TestServer::available(&why))
            QSKIP(qPrintable(why));
        m_file = m_files.delivered(QStringLiteral("documents.ddb"));
        // The three codes written here (5, 7 and 12) are the ones the data rows below ask for, so
        // these rows and those inserts must change together.
        test::fillOn(m_file, [](const QSqlDatabase &db) {
            test::writeSatisfyingDeclaration(db, 5);
            test::insertFullDeclaration(db, 7);
            test::insertNotification(db, 12);
        });
        m_onServer = m_server.delivered();
        // The server copy is made once, by the command line's own copy, and every row compares
        // against it; if the copy fails, the rest is meaningless.
        const test::ProgramRun copied = cli({"db", "copy", m_file, m_onServer});
        QVERIFY2(copied.exitCode == 0, qPrintable(copied.err));
    }

    void theSameFileAndTheSameCheck_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("exported");
        QTest::newRow("declaration meeting every rule") << 5 << true;
        QTest::newRow("declaration breaking rules") << 7 << false;
        QTest::newRow("notification") << 12 << true;
    }
    void theSameFileAndTheSameCheck()
    {
        QFETCH(int, code);
        QFETCH(bool, exported);
        const QString number = QString::number(code);
        const QString fromFile = m_files.path(QStringLiteral("file-%1.xml").arg(code));
        const QString fromServer = m_files.path(QStringLiteral("server-%1.xml").arg(code));

        const test::ProgramRun a = cli({"xml", "export", m_file, number, fromFile});
        const test::ProgramRun b = cli({"xml", "export", m_onServer, number, fromServer});
        // An export that breaks rules ends with 1 and writes no file; the server must end with the
        // same code and the same standard error.
        QCOMPARE(a.exitCode, exported ? 0 : 1);
        QCOMPARE(b.exitCode, a.exitCode);
        QCOMPARE(b.err, a.err);
        QCOMPARE(QFile::exists(fromFile), exported);
        QCOMPARE(QFile::exists(fromServer), exported);
        if (exported) {
            const QByteArray bytes = readAll(fromFile);
            // The export must carry the document's code, so that two exports of the wrong document
            // cannot pass as equal.
            QVERIFY(bytes.contains(("<DEKLARACIA_CODE>" + number + "</DEKLARACIA_CODE>").toUtf8()));
            QCOMPARE(readAll(fromServer), bytes);
        }

        const test::ProgramRun checkA = cli({"check", m_file, number});
        const test::ProgramRun checkB = cli({"check", m_onServer, number});
        // The check ends with 0 exactly when the export succeeds, so the two commands agree on one
        // document.
        QCOMPARE(checkA.exitCode, exported ? 0 : 1);
        // A declaration breaking rules lists them, one a line.
        QCOMPARE(checkA.out.isEmpty(), exported);
        QCOMPARE(checkB.exitCode, checkA.exitCode);
        QCOMPARE(checkB.out, checkA.out);
        QCOMPARE(checkB.err, checkA.err);
    }
};

QTEST_GUILESS_MAIN(tst_BothEngines)
#include "tst_bothengines.moc"
