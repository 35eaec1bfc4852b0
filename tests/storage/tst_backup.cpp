/*
 * Checks storage::backupDatabase and the command line's "db backup" on copies of the delivered
 * database. A copy taken while another connection holds an uncommitted write must show the last
 * committed save, be a single rollback-journal file and not be readable by group or others.
 * Unusable sources and destinations must raise an Error naming the offending path and leave the
 * folder and any existing copy as they were. A backup process killed mid-write must leave no file
 * under the copy's name, only owner-only partial files that the next backup into the folder
 * removes; mkfifo and stat tie these tests to POSIX.
 */
#include "backup.h"
#include "database.h"
#include "errors.h"
#include "killpoint.h"
#include "testdb.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <sys/stat.h>

using namespace kesp;

namespace {

// Missing or unreadable files give an empty array, so "no copy" and "empty copy" compare alike.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// DATABASE_VERSION serves as a marker of which save a file holds.
int versionOf(const QString &file)
{
    return test::scalarOn(file, QStringLiteral("select DATABASE_VERSION from INTERNAL_VALUES"))
        .toInt();
}

} // namespace

class TestBackup : public QObject
{
    Q_OBJECT
private slots:
    void aCopyTakenWhileTheProgramWritesHoldsTheLastSave()
    {
        test::TestFiles files;
        const QString source = files.delivered();
        const QString copy = files.path(QStringLiteral("copy.ddb"));

        // The program has the file open: one save done, the next one under way.
        QSqlDatabase db = storage::openDatabase(source, QStringLiteral("program"));
        storage::exec(db, QStringLiteral("update INTERNAL_VALUES set DATABASE_VERSION = 100"));
        {
            // The update to 110 stays uncommitted while the backup runs, so the copy must show
            // 100, the last committed value.
            storage::WriteTransaction saving(db);
            storage::exec(db, QStringLiteral("update INTERNAL_VALUES set DATABASE_VERSION = 110"));
            storage::backupDatabase(source, copy);
            saving.commit();
        }
        // The last handle is dropped before the named connection is closed.
        db = QSqlDatabase();
        storage::closeDatabase(QStringLiteral("program"));
        // One file of its own: a rollback journal, no log beside it, nothing left over.
        const QByteArray header = bytesOf(copy).left(20);
        // Bytes 18 and 19 of an SQLite header are the write and read format versions; 1 means
        // rollback journal, 2 would mean WAL.
        QCOMPARE(int(header.at(18)), 1);
        QCOMPARE(int(header.at(19)), 1);
        // Hidden entries are listed too, so a dot-named leftover would fail the comparison.
        QStringList left = QDir(files.dir()).entryList(QDir::Files | QDir::Hidden);
        left.sort();
        QCOMPARE(left, (QStringList{QStringLiteral("KESP.ddb"), QStringLiteral("copy.ddb")}));
        // Of the three permissions checked only owner write may be set: the copy is readable
        // neither by the group nor by others.
        QCOMPARE(QFileInfo(copy).permissions() &
                     (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOwner),
                 QFileDevice::WriteOwner);

        QCOMPARE(versionOf(source), 110);
        // The copy holds the last save, not the one that was still being written.
        QCOMPARE(versionOf(copy), 100);
        // Equal GRADOVE counts show the copy carries the tables' data, not just the version row.
        QCOMPARE(test::scalarOn(copy, QStringLiteral("select count(*) from GRADOVE")),
                 test::scalarOn(source, QStringLiteral("select count(*) from GRADOVE")));
    }

    void unusableFilesAreRefusedAndNoCopyIsLeft_data()
    {
        // fault picks the setup, named says whether the message must cite the source or the copy
        // path, and reason is a fragment the message must contain.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("named");
        QTest::addColumn<QString>("reason");
        QTest::newRow("copy exists already") << "existing copy"
                                             << "copy"
                                             << "вече съществува";
        QTest::newRow("no such database") << "missing"
                                          << "source"
                                          << "не съществува";
        QTest::newRow("text, not a database") << "text"
                                              << "source"
                                              << "не е база от данни";
        QTest::newRow("another program's database") << "foreign"
                                                    << "source"
                                                    << "не е база от данни";
        QTest::newRow("copy in a folder that does not exist") << "no folder"
                                                              << "copy"
                                                              << "не може да бъде записано";
        // Neither end may be a pipe: reading or writing it would never end.
        QTest::newRow("copy onto a pipe") << "copy pipe"
                                          << "copy"
                                          << "не обикновен файл";
        QTest::newRow("database is a pipe") << "source pipe"
                                            << "source"
                                            << "не е обикновен файл";
        QTest::newRow("truncated database") << "truncated"
                                            << "source"
                                            << "повреден";
    }
    void unusableFilesAreRefusedAndNoCopyIsLeft()
    {
        QFETCH(QString, fault);
        QFETCH(QString, named);
        QFETCH(QString, reason);
        test::TestFiles files;
        QString source = files.path(QStringLiteral("KESP.ddb"));
        QString copy = files.path(QStringLiteral("copy.ddb"));
        // "missing" has no branch: its source path is simply never created.
        if (fault == QLatin1String("existing copy")) {
            files.delivered();
            QFile f(copy);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("an earlier copy");
        } else if (fault == QLatin1String("text")) {
            QFile f(source);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("Това не е база от данни.\n");
        } else if (fault == QLatin1String("foreign")) {
            {
                QSqlDatabase db = storage::createDatabase(source, QStringLiteral("foreign"));
                storage::exec(db, QStringLiteral("create table NOTES (ID integer)"));
            }
            storage::closeDatabase(QStringLiteral("foreign"));
        } else if (fault == QLatin1String("copy pipe")) {
            files.delivered();
            // mkfifo returns 0 on success; the FIFO takes the copy's name so the backup finds
            // something there that is not a regular file.
            QCOMPARE(::mkfifo(QFile::encodeName(copy).constData(), 0600), 0);
        } else if (fault == QLatin1String("source pipe")) {
            QCOMPARE(::mkfifo(QFile::encodeName(source).constData(), 0600), 0);
        } else if (fault == QLatin1String("truncated")) {
            const QByteArray whole = bytesOf(files.delivered());
            QFile f(source);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(whole.left(whole.size() / 2));
        } else if (fault == QLatin1String("no folder")) {
            files.delivered();
            copy = files.path(QStringLiteral("nowhere/copy.ddb"));
        }
        const QStringList before = QDir(files.dir()).entryList(QDir::Files | QDir::Hidden);
        // A FIFO's bytes are not read, as opening it for reading with no writer would block.
        const QByteArray copyBefore =
            fault == QLatin1String("copy pipe") ? QByteArray() : bytesOf(copy);

        try {
            storage::backupDatabase(source, copy);
            QFAIL("a copy was reported");
        } catch (const Error &e) {
            const QString file = named == QLatin1String("copy") ? copy : source;
            // The message shows the path with native separators.
            QVERIFY2(e.message().contains(QDir::toNativeSeparators(file)), qPrintable(e.message()));
            QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
        }
        // An unchanged listing shows no partial or temporary file was left; the existing copy's
        // bytes must also be untouched.
        QCOMPARE(QDir(files.dir()).entryList(QDir::Files | QDir::Hidden), before);
        if (fault != QLatin1String("copy pipe"))
            QCOMPARE(bytesOf(copy), copyBefore);
    }

    void aKilledBackupLeavesNothingOnceTheNextOneRuns()
    {
        test::TestFiles files;
        const QString source = files.delivered();
        // Enlarges the source with 48 BALLAST rows, counted again in the final copy.
        test::growDatabase(source, 48);
        const QString folder = files.path(QStringLiteral("copies"));
        QVERIFY(QDir().mkpath(folder));
        const QString copy = QDir(folder).filePath(QStringLiteral("copy.ddb"));
        const QStringList args{QStringLiteral("db"), QStringLiteral("backup"), source, copy};
        bool cut = false;
        // Up to five tries: a run that finished before the kill leaves a whole copy, which is
        // removed before trying again.
        for (int attempt = 0; attempt < 5 && !cut; ++attempt) {
            QProcess p;
            cut = test::killWhileWriting(p, QStringLiteral(KESP_CLI), args, folder);
            if (!cut)
                QFile::remove(copy);
        }
        QVERIFY2(cut, "the copy was never caught half written");
        // A killed run must leave nothing under the copy's own name.
        QVERIFY(!QFileInfo::exists(copy));
        // What the killed run left is the owner's alone.
        for (const QString &name : test::partialFiles(folder)) {
            struct stat st
            {
            };
            QCOMPARE(::stat(QFile::encodeName(QDir(folder).filePath(name)).constData(), &st), 0);
            QCOMPARE(st.st_mode & 077, 0u);
        }

        // The next backup into that folder clears it away.
        const QString next = QDir(folder).filePath(QStringLiteral("next.ddb"));
        QProcess p;
        p.start(QStringLiteral(KESP_CLI),
                {QStringLiteral("db"), QStringLiteral("backup"), source, next});
        // Two minutes for a full backup of the enlarged file.
        QVERIFY(p.waitForFinished(120000));
        QCOMPARE(p.exitCode(), 0);
        // The folder holds the new copy alone: the partial files of the killed run are gone, and
        // 48 BALLAST rows show the copy is whole.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("next.ddb")});
        QCOMPARE(test::scalarOn(next, QStringLiteral("select count(*) from BALLAST")).toInt(), 48);
    }

    void theCommandLineTakesACopyAndRefusesToOverwriteIt()
    {
        test::TestFiles files;
        const QString source = files.delivered();
        const QString copy = files.path(QStringLiteral("copy.ddb"));
        // Both runs write to the same destination path.
        const auto run = [&](QProcess &p) {
            p.start(QStringLiteral(KESP_CLI),
                    {QStringLiteral("db"), QStringLiteral("backup"), source, copy});
            QVERIFY(p.waitForFinished(60000));
        };
        {
            QProcess p;
            run(p);
            QCOMPARE(p.exitCode(), 0);
            QCOMPARE(versionOf(copy), versionOf(source));
        }
        const QByteArray taken = bytesOf(copy);
        {
            QProcess p;
            run(p);
            // The second run exits 1, names the existing copy on standard error, and leaves its
            // bytes as the first run wrote them.
            QCOMPARE(p.exitCode(), 1);
            QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains(copy));
        }
        QCOMPARE(bytesOf(copy), taken);
    }
};

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
