// The files the commands write, on a full disk and over the database itself, and the
// database of a later release that no command touches.
#include "database.h"
#include "enginefixtures.h"
#include "errors.h"
#include "filleddocument.h"
#include "privatemounts.h"
#include "rtfwriter.h"
#include "signingfixture.h"
#include "testdb.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <functional>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace kesp;

namespace {

// Before Qt starts a thread.
const bool g_privateMounts = test::enterPrivateMounts();

// Exit code -1 stands for a process that did not end normally, such as one killed by a signal. A
// test that expects 0, 1 or any positive code then fails on a crash.
struct Run
{
    int exitCode = -1;
    QString err;
};

// SHA-256 of the file's bytes in hex, or empty when the file cannot be opened; two missing files
// compare equal, and a missing file differs from any file that is there.
QByteArray sumOf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
}

// Sorted names, hidden and system ones included, so a before/after comparison also catches a
// temporary file left behind.
QStringList entries(const QString &dir)
{
    QStringList names =
        QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

} // namespace

class tst_Outputs : public QObject
{
    Q_OBJECT

    SigningFixture m_fx;
    test::TestFiles m_files;
    QString m_db;
    QString m_full;
    // Tells emptyTheDisk whether there is a mount to undo at m_full.
    bool m_mounted = false;
    // Where no small filesystem can be mounted, each write is made to fail instead by a file
    // size limit of 0 bytes: the kernel refuses every byte, as a full disk does.
    bool m_limitWrites = false;

    // Runs the command line and waits up to two minutes; a hang ends the whole test run through
    // qFatal rather than leaving the disk full for the next row.
    Run cli(const QStringList &args)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::SeparateChannels);
        // The child ignores SIGXFSZ, so a write past the limit fails with an error the command
        // must report, rather than killing the process.
        if (m_limitWrites)
            p.setChildProcessModifier([] {
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit none{0, 0};
                ::setrlimit(RLIMIT_FSIZE, &none);
            });
        p.start(QStringLiteral(KESP_CLI), args);
        if (!p.waitForFinished(120000))
            qFatal("kesp-cli did not finish");
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardError())};
    }

    // A small filesystem with the earlier files in it, then filled to the last byte.
    // A file named in `large` is 200 KiB instead, such as a declaration with long lists.
    void
    fillTheDisk(const QStringList &earlier, const QString &database = {}, const QString &large = {})
    {
        m_full = m_files.path(QStringLiteral("full"));
        QVERIFY(QDir().mkpath(m_full));
        // Half a MiB plus the database's size in KiB, so a copied database fits: a 2 MiB database
        // gives 512 + 2048 = 2560 KiB.
        const qint64 kib = 512 + QFileInfo(database).size() / 1024;
        m_mounted = g_privateMounts && test::mountSmallDisk(m_full, kib);
        for (const QString &name : earlier) {
            QFile f(QDir(m_full).filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("earlier ") + name.toUtf8() +
                    QByteArray(name == large ? 200 * 1024 : 3000, '.'));
        }
        if (!database.isEmpty())
            QVERIFY(QFile::copy(database, QDir(m_full).filePath(QFileInfo(database).fileName())));
        if (m_mounted) {
            QFile filler(QDir(m_full).filePath(QStringLiteral("filler")));
            QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            const QByteArray block(4096, 'f');
            // Whole 4096-byte blocks first, until one does not fit completely, then single bytes
            // until none fits, so not one free byte is left.
            while (filler.write(block) == block.size()) {
            }
            QByteArray byte(1, 'f');
            while (filler.write(byte) == 1) {
            }
        }
        // Only when no disk could be mounted: the earlier files then sit in an ordinary folder,
        // and cli() limits the child's file size instead.
        m_limitWrites = !m_mounted;
    }

    // Called before a test's checks, since a failed QVERIFY returns at once; the limit is dropped
    // first so later commands write normally.
    void emptyTheDisk()
    {
        m_limitWrites = false;
        if (m_mounted)
            test::unmountSmallDisk(m_full);
        m_mounted = false;
        QDir(m_full).removeRecursively();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_fx.setUp(), qPrintable(m_fx.error()));
        m_db = m_files.delivered(QStringLiteral("docs.ddb"));
        {
            // The handle lives in its own block, so it is gone before the connection named "fill"
            // is closed.
            QSqlDatabase db = storage::openDatabase(m_db, QStringLiteral("fill"));
            // Document 12 is the one the commands below export, print and check.
            test::insertNotification(db, 12);
        }
        storage::closeDatabase(QStringLiteral("fill"));
        QFile pin(m_files.path(QStringLiteral("pin.txt")));
        QVERIFY(pin.open(QIODevice::WriteOnly));
        // The PIN file that the signing rows hand to the command with --pin-file.
        pin.write("1234\n");
        if (!g_privateMounts)
            qInfo("No mount namespace here: writes fail through a file size limit instead.");
    }

    // `output` is the file already on the disk that must keep its bytes; `named` is the file the
    // command is asked to write, which its message must name.
    void aFullDiskFailsEveryOutputAndKeepsTheEarlierFile_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("named");
        QTest::newRow("PDF") << "pdf"
                             << "U.pdf"
                             << "U.pdf";
        QTest::newRow("XML") << "xml"
                             << "U.XML"
                             << "U.XML";
        QTest::newRow("signed .p7m") << "p7m"
                                     << "U.XML.p7m"
                                     << "U.XML.p7m";
        // Large enough to be written out before the key is asked for.
        QTest::newRow("signed .p7m of a large file") << "p7m large"
                                                     << "U.XML.p7m"
                                                     << "U.XML.p7m";
        QTest::newRow("violations RTF") << "rtf"
                                        << "Greshki-121212120.rtf"
                                        << "Greshki-121212120.rtf";
        // A copy never replaces a file: the earlier one is another copy beside it.
        QTest::newRow("backup") << "backup"
                                << "earlier.ddb"
                                << "copy.ddb";
    }
    void aFullDiskFailsEveryOutputAndKeepsTheEarlierFile()
    {
        QFETCH(QString, what);
        QFETCH(QString, output);
        QFETCH(QString, named);
        // The backup row needs a database file to copy; on a server the command refuses it for
        // another reason, tested on its own.
        if (what == QLatin1String("backup") && storage::isServerName(m_db))
            QSKIP("A database on a server is not copied as a file (see "
                  "aServerDatabaseIsNotCopiedAsAFile).");
        // The file to sign is already there; its envelope is the output.
        QStringList earlier{output};
        // For the two signing rows U.XML is the input; it is put on the disk before it is filled,
        // beside the earlier envelope.
        const bool signing = what.startsWith(QLatin1String("p7m"));
        if (signing)
            earlier << QStringLiteral("U.XML");
        fillTheDisk(
            earlier, {}, what == QLatin1String("p7m large") ? QStringLiteral("U.XML") : QString());
        const QString target = QDir(m_full).filePath(named);
        const QString kept = QDir(m_full).filePath(output);
        // The state before the command: the earlier file's sum, the folder's entries and the
        // database's bytes and rows, all compared after it.
        const QByteArray keptSum = sumOf(kept);
        const QStringList before = entries(m_full);
        const QByteArray dbSum = sumOf(m_db);
        const QString dbRows = test::everyRow(m_db);

        int exitCode = 0;
        QString message;
        // The report is written in this process, so the file size limit and the SIGXFSZ handler
        // are set here and put back after, instead of in a child.
        if (what == QLatin1String("rtf")) {
            // The violations report's writer, in this process.
            RtfWriter w;
            w.addParagraph(QStringLiteral("Списък на правилата за коректност"));
            // A paragraph of 20000 Cyrillic letters gives the report many bytes to write.
            w.addParagraph(QString(20000, QChar(0x0416)));
            rlimit saved{};
            ::getrlimit(RLIMIT_FSIZE, &saved);
            const auto previous = std::signal(SIGXFSZ, SIG_IGN);
            // Only the soft limit goes to 0; the hard limit stays, so the saved limit can be set
            // again below without privileges.
            const rlimit none{0, saved.rlim_max};
            if (m_limitWrites)
                ::setrlimit(RLIMIT_FSIZE, &none);
            try {
                w.save(target);
            } catch (const Error &e) {
                exitCode = 1;
                // The same shape as a command's error output: the file's path on the first line,
                // then the error's own words.
                message = QDir::toNativeSeparators(target) + QLatin1Char('\n') + e.message();
            }
            ::setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, previous);
        } else {
            QStringList args;
            if (what == QLatin1String("pdf"))
                args = {"pdf", m_db, "12", target};
            else if (what == QLatin1String("xml"))
                args = {"xml", "export", m_db, "12", target};
            else if (signing)
                args = {"sign",
                        QDir(m_full).filePath(QStringLiteral("U.XML")),
                        "--p12",
                        m_fx.signerP12(),
                        "--pin-file",
                        m_files.path(QStringLiteral("pin.txt"))};
            else
                args = {"db", "backup", m_db, target};
            const Run r = cli(args);
            exitCode = r.exitCode;
            message = r.err;
        }
        const QStringList after = entries(m_full);
        const QByteArray keptAfter = sumOf(kept);
        // On a mounted full disk the message must speak of free space; under the file size limit,
        // of a file too large.
        const QString reason =
            m_mounted ? QStringLiteral("свободно място") : QStringLiteral("твърде голям");
        emptyTheDisk();

        // Greater than 0, so a crash (-1 from cli()) does not pass as a refusal.
        QVERIFY2(exitCode > 0, qPrintable(message));
        // The message names the file and says why, in the user's language.
        QVERIFY2(message.contains(named), qPrintable(message));
        QVERIFY2(message.contains(reason), qPrintable(message));
        // Nothing is half-written: the earlier file keeps its bytes, no file appears or goes in
        // the folder, and the database is untouched.
        QCOMPARE(keptAfter, keptSum);
        QCOMPARE(after, before);
        QCOMPARE(sumOf(m_db), dbSum);
        QCOMPARE(test::everyRow(m_db), dbRows);
    }

    void aServerDatabaseIsNotCopiedAsAFile()
    {
        if (!storage::isServerName(m_db))
            QSKIP("The database is a file here: its copies are tested above.");
        const QString target = m_files.path(QStringLiteral("server-copy.ddb"));
        const QStringList before = entries(m_files.dir());
        // A backup of a server database is refused with 1 and the exact message, and no file
        // appears beside the others.
        const Run r = cli({"db", "backup", m_db, target});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.err,
                 QStringLiteral("Базата от данни е на сървър и не се копира като файл. Копие от "
                                "нея се прави със средствата на сървъра или с „kesp-cli db "
                                "copy“ в нов файл; %1 не е записан.\n")
                     .arg(target));
        QCOMPARE(entries(m_files.dir()), before);
    }

    void anImportOnAFullDiskSaysSoInTheUsersWords()
    {
        if (storage::isServerName(m_db))
            QSKIP("The database is on the server, not on a disk of this machine.");
        // The database itself is copied onto the small disk before it is filled, so the import's
        // own writes to it are the ones that fail.
        fillTheDisk({}, m_db);
        const QString db = QDir(m_full).filePath(QFileInfo(m_db).fileName());
        const QByteArray sum = sumOf(db);
        const Run r =
            cli({"xml", "import", db, QStringLiteral(KESP_XML_GOLDEN "/notification.xml")});
        const QByteArray sumAfter = sumOf(db);
        // Kept before emptyTheDisk resets it, since the free-space wording is only checked when a
        // disk was mounted.
        const bool mounted = m_mounted;
        emptyTheDisk();
        QCOMPARE(r.exitCode, 1);
        // What happened, the file and what to do come first; the engine's words at most after.
        const QString first = r.err.section(QLatin1Char('\n'), 0, 0);
        QVERIFY2(first.contains(db), qPrintable(r.err));
        if (mounted)
            QVERIFY2(first.contains(QStringLiteral("Няма достатъчно свободно място на диска")),
                     qPrintable(r.err));
        // The engine's English wording must not reach the first line.
        QVERIFY2(!first.contains(QStringLiteral("disk")), qPrintable(r.err));
        // The failed import leaves the database's bytes as they were.
        QCOMPARE(sumAfter, sum);
    }

    void commandsDoneWriteNothingToStandardError_data()
    {
        QTest::addColumn<QStringList>("command");
        // DB and OUT are placeholders, replaced by the database and by an output path in each row.
        QTest::newRow("pdf") << QStringList{"pdf", "DB", "12", "OUT.pdf"};
        QTest::newRow("blank pdf") << QStringList{"pdf", "--blank", "declaration", "OUT.pdf"};
        QTest::newRow("backup") << QStringList{"db", "backup", "DB", "OUT.ddb"};
        QTest::newRow("upgrade") << QStringList{"db", "upgrade", "DB"};
    }
    void commandsDoneWriteNothingToStandardError()
    {
        QFETCH(QStringList, command);
        if (command.contains(QStringLiteral("backup")) && storage::isServerName(m_db))
            QSKIP("A database on a server is not copied as a file.");
        const QString out = m_files.path(QStringLiteral("quiet"));
        // Outputs of another row or an earlier run go first; a backup does not replace a file, so
        // an old copy would make it fail.
        QFile::remove(out + QStringLiteral(".pdf"));
        QFile::remove(out + QStringLiteral(".ddb"));
        command.replaceInStrings(QStringLiteral("DB"), m_db);
        command.replaceInStrings(QStringLiteral("OUT"), out);
        // A session as a command may find it: no runtime folder, no display.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("DISPLAY"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(KESP_CLI), command);
        QVERIFY(p.waitForFinished(120000));
        const QByteArray err = p.readAllStandardError();
        // Success means exit 0 and not a byte on standard error, not even a warning about the
        // missing session.
        QCOMPARE(p.exitCode(), 0);
        QVERIFY2(err.isEmpty(), err.constData());
    }

    void theDatabaseInUseIsNeverAnOutput_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QString>("output");
        // The output is the database's path plus this suffix; "link" and "journal link" mean a
        // symbolic link to the database or to its journal instead.
        QTest::newRow("pdf over the database") << QStringList{"pdf", "DB", "12", "OUT"} << "";
        QTest::newRow("pdf over its journal")
            << QStringList{"pdf", "DB", "12", "OUT"} << "-journal";
        QTest::newRow("xml over the database")
            << QStringList{"xml", "export", "DB", "12", "OUT"} << "";
        QTest::newRow("xml through a link to it")
            << QStringList{"xml", "export", "DB", "12", "OUT"} << "link";
        QTest::newRow("backup over its journal")
            << QStringList{"db", "backup", "DB", "OUT"} << "-journal";
        QTest::newRow("backup through a link to its journal")
            << QStringList{"db", "backup", "DB", "OUT"} << "journal link";
    }
    void theDatabaseInUseIsNeverAnOutput()
    {
        QFETCH(QStringList, command);
        QFETCH(QString, output);
        if (storage::isServerName(m_db))
            QSKIP("A database on a server has no file here that an output could replace.");
        // A fresh copy per row, so a row that did harm cannot affect the next.
        const QString db = m_files.path(QStringLiteral("inuse.ddb"));
        QFile::remove(db);
        QVERIFY(QFile::copy(m_db, db));
        QString out = db + output;
        const QString link = m_files.path(QStringLiteral("link"));
        // A link left by an earlier row goes first, since QFile::link does not replace an existing
        // file.
        QFile::remove(link);
        if (output == QLatin1String("link")) {
            QVERIFY(QFile::link(db, link));
            out = link;
        } else if (output == QLatin1String("journal link")) {
            QVERIFY(QFile::link(db + QStringLiteral("-journal"), link));
            out = link;
        }
        command.replaceInStrings(QStringLiteral("DB"), db);
        command.replaceInStrings(QStringLiteral("OUT"), out);
        const QByteArray sum = sumOf(db);
        const QStringList before = entries(m_files.dir());

        const Run r = cli(command);
        // Each of these outputs is refused with 1 and a message about the database in use; the
        // database keeps its bytes and no entry appears or goes.
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("файлът на базата от данни, с която се работи")),
                 qPrintable(r.err));
        QCOMPARE(sumOf(db), sum);
        QCOMPARE(entries(m_files.dir()), before);
    }

    void aDatabaseOfALaterReleaseIsRefusedByEveryCommand_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::newRow("upgrade") << QStringList{"db", "upgrade", "DB"};
        QTest::newRow("check") << QStringList{"check", "DB", "12"};
        QTest::newRow("xml export") << QStringList{"xml", "export", "DB", "12", "OUT.xml"};
        QTest::newRow("xml import")
            << QStringList{"xml", "import", "DB", KESP_XML_GOLDEN "/notification.xml"};
        QTest::newRow("pdf") << QStringList{"pdf", "DB", "12", "OUT.pdf"};
    }
    void aDatabaseOfALaterReleaseIsRefusedByEveryCommand()
    {
        QFETCH(QStringList, command);
        const QString db = m_files.copy(m_db, QStringLiteral("later.ddb"));
        // A table and a version number from no known release make this copy look as if a later
        // release had written it.
        test::execOn(db, QStringLiteral("create table LATER_THINGS (ID integer)"));
        test::execOn(db, QStringLiteral("update INTERNAL_VALUES set DATABASE_VERSION = 999"));
        const QString out = m_files.path(QStringLiteral("later-out"));
        command.replaceInStrings(QStringLiteral("DB"), db);
        command.replaceInStrings(QStringLiteral("OUT"), out);
        const QByteArray sum = sumOf(db);
        const QString rows = test::everyRow(db);
        const QStringList before = entries(m_files.dir());

        const Run r = cli(command);
        // Any failing code will do here; what counts is that the command stops before doing
        // anything.
        QCOMPARE(r.exitCode == 0, false);
        // One message: the file and both versions.
        QVERIFY2(r.err.contains(db) && r.err.contains(QStringLiteral("999")) &&
                     r.err.contains(QStringLiteral("135")),
                 qPrintable(r.err));
        // Exactly one message: the later version appears once, not repeated by several layers.
        QCOMPARE(r.err.count(QStringLiteral("999")), 1);
        QCOMPARE(sumOf(db), sum);
        QCOMPARE(test::everyRow(db), rows);
        QCOMPARE(entries(m_files.dir()), before);
    }

    void aFailedUpgradeStepEndsTheCommandWithOne()
    {
        // The first added column of step 131 is there already: the step fails.
        const QString db = m_files.copy(m_db, QStringLiteral("half.ddb"));
        // Upgrading from 130 runs step 131, which fails on the column that is already there.
        test::execOn(db, QStringLiteral("update INTERNAL_VALUES set DATABASE_VERSION = 130"));
        const Run r = cli({"db", "upgrade", db});
        QCOMPARE(r.exitCode, 1);
        // The failed step leaves the version at 130, so the next run tries the step again.
        QCOMPARE(test::scalarOn(db, QStringLiteral("select DATABASE_VERSION from INTERNAL_VALUES"))
                     .toInt(),
                 130);
        // A whole upgrade still ends with 0.
        test::execOn(db, QStringLiteral("update INTERNAL_VALUES set DATABASE_VERSION = 133"));
        // From 133 the remaining steps run and the database ends at version 135.
        QCOMPARE(cli({"db", "upgrade", db}).exitCode, 0);
        QCOMPARE(test::scalarOn(db, QStringLiteral("select DATABASE_VERSION from INTERNAL_VALUES"))
                     .toInt(),
                 135);
    }
};

QTEST_GUILESS_MAIN(tst_Outputs)
#include "tst_outputs.moc"
