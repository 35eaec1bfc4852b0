// A file written whole or not at all: the temporary file, its permissions, what a failure
// leaves, leftovers of killed runs, and the database that is never an output.
#include "filewriting.h"
#include "outputfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kesp;

namespace {

// Empty when the file cannot be read, so comparisons against missing files fail instead of
// stopping the test.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Permission bits, including setuid, setgid and sticky (07777), or 0 when stat fails, a value no
// checked mode equals.
mode_t modeOf(const QString &path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Includes hidden and system entries so that dot-prefixed part files are seen. Sorting makes
// whole-list comparisons independent of directory order.
QStringList entries(const QString &dir)
{
    QStringList names =
        QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// A process id that is surely not running: one just reaped.
long deadPid()
{
    // The child exits at once and the parent reaps it, so the returned id names no living process.
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return long(pid);
}

} // namespace

// One temporary directory serves every test function, and init empties it before each one.
class TestOutputFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    // Removes each entry as a file or, failing that, as a folder tree, so no test sees another's
    // outputs or leftovers.
    void init()
    {
        for (const QString &name : entries(m_dir.path()))
            QVERIFY(QFile::remove(path(name)) || QDir(path(name)).removeRecursively());
    }

    // The target already exists with mode 0644. Writing 100000 bytes through OutputFile must leave
    // it untouched until commit, with the data held in a 0600 part file in the same folder.
    void theTargetAppearsOnlyWhenWholeAndThePartIsPrivate()
    {
        const QString target = path(QStringLiteral("report.pdf"));
        writeBytes(target, "earlier");
        QVERIFY(QFile::setPermissions(target,
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ReadGroup | QFileDevice::ReadOther));
        OutputFile out(localPath(target));
        QVERIFY(out.open());
        QVERIFY(out.write(std::string(100000, 'x')));
        // Mid-write: the earlier file is whole, the part is the owner's alone and named so.
        QCOMPARE(bytesOf(target), QByteArray("earlier"));
        const QString part = QString::fromStdString(out.temporaryPath());
        QCOMPARE(QFileInfo(part).absolutePath(), m_dir.path());
        QVERIFY(isPartialName(QFileInfo(part).fileName().toStdString()));
        QCOMPARE(modeOf(part), mode_t(0600));
        QVERIFY(out.commit());
        QCOMPARE(bytesOf(target), QByteArray(100000, 'x'));
        // A replaced file keeps its permissions.
        QCOMPARE(modeOf(target), mode_t(0644));
        // After commit only the target remains; the part file is gone.
        QCOMPARE(entries(m_dir.path()), QStringList{QStringLiteral("report.pdf")});
    }

    void aPrivateFileIsTheOwnersAloneAndANewOneFollowsTheUmask()
    {
        // With umask 022 a new ordinary file becomes 0666 & ~022 = 0644. The private one is 0600
        // whatever the mask.
        const mode_t mask = ::umask(022);
        QCOMPARE(writeWholeFile(path(QStringLiteral("a.xml")), "a"), QString());
        QCOMPARE(writeWholeFile(path(QStringLiteral("b.ddb")), "b", OutputFile::Mode::Private),
                 QString());
        ::umask(mask);
        QCOMPARE(modeOf(path(QStringLiteral("a.xml"))), mode_t(0644));
        QCOMPARE(modeOf(path(QStringLiteral("b.ddb"))), mode_t(0600));
    }

    void aFailureLeavesTheEarlierFileAndNoPart()
    {
        const QString target = path(QStringLiteral("D.XML"));
        writeBytes(target, "earlier");
        {
            OutputFile out(localPath(target));
            QVERIFY(out.open());
            QVERIFY(out.write(std::string("half")));
            // As a writer by name (the database engine) reports a full disk.
            out.fail(ENOSPC);
            QVERIFY(!out.write(std::string("more")));
            QVERIFY(!out.commit());
            QVERIFY(QString::fromStdString(out.error()).contains(QStringLiteral("свободно място")));
        }
        QCOMPARE(bytesOf(target), QByteArray("earlier"));
        QCOMPARE(entries(m_dir.path()), QStringList{QStringLiteral("D.XML")});

        // Dropped without a commit: the same.
        {
            OutputFile out(localPath(target));
            QVERIFY(out.open());
            QVERIFY(out.write(std::string("abandoned")));
        }
        QCOMPARE(bytesOf(target), QByteArray("earlier"));
        QCOMPARE(entries(m_dir.path()), QStringList{QStringLiteral("D.XML")});
    }

    void targetsThatAreNoPlainFileOrTakenAreRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("replace"); // 0 allowed, 1 never
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder") << "folder" << 0 << "не обикновен файл";
        QTest::newRow("pipe") << "fifo" << 0 << "не обикновен файл";
        QTest::newRow("missing folder") << "nofolder" << 0 << "Папката не съществува";
        QTest::newRow("existing file, never replaced") << "file" << 1 << "вече съществува";
    }
    void targetsThatAreNoPlainFileOrTakenAreRefused()
    {
        QFETCH(QString, kind);
        QFETCH(int, replace);
        QFETCH(QString, reason);
        QString target = path(QStringLiteral("out"));
        if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(target));
        else if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
        else if (kind == QLatin1String("file"))
            writeBytes(target, "earlier");
        else
            target = path(QStringLiteral("missing/out"));
        const QStringList before = entries(m_dir.path());
        // Private mode with Replace::Never makes an existing plain file a refusal.
        // Replace::Allowed isolates the folder, pipe and missing-folder cases.
        OutputFile out(localPath(target),
                       OutputFile::Mode::Private,
                       replace ? OutputFile::Replace::Never : OutputFile::Replace::Allowed);
        // The && chain stops at the first refused step, and the reason is then taken from error().
        const bool written = out.open() && out.write(std::string("new")) && out.commit();
        QVERIFY(!written);
        QVERIFY2(QString::fromStdString(out.error()).contains(reason), out.error().c_str());
        // A refusal creates nothing, not even a part file.
        QCOMPARE(entries(m_dir.path()), before);
    }

    void theDatabaseInUseAndItsJournalAreNeverAnOutput_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("refused");
        QTest::newRow("the file") << "KESP.ddb" << true;
        QTest::newRow("its journal") << "KESP.ddb-journal" << true;
        QTest::newRow("its log") << "KESP.ddb-wal" << true;
        QTest::newRow("a link to it") << "link.ddb" << true;
        QTest::newRow("a hard link to it") << "hard.ddb" << true;
        QTest::newRow("a link to where its journal goes") << "journal-link" << true;
        QTest::newRow("through another path") << "sub/../KESP.ddb" << true;
        QTest::newRow("another file") << "copy.ddb" << false;
    }
    void theDatabaseInUseAndItsJournalAreNeverAnOutput()
    {
        QFETCH(QString, output);
        QFETCH(bool, refused);
        const QString database = path(QStringLiteral("KESP.ddb"));
        writeBytes(database, "the documents");
        QVERIFY(QDir().mkpath(path(QStringLiteral("sub"))));
        // Symbolic and hard links, a path through "sub/..", and a link pointing to where the
        // journal would be all reach the protected database. Only copy.ddb is a different file.
        QVERIFY(QFile::link(database, path(QStringLiteral("link.ddb"))));
        QCOMPARE(::link(QFile::encodeName(database).constData(),
                        QFile::encodeName(path(QStringLiteral("hard.ddb"))).constData()),
                 0);
        QVERIFY(QFile::link(database + QStringLiteral("-journal"),
                            path(QStringLiteral("journal-link"))));
        protectFromOutput(localPath(database));
        const QString why = writeWholeFile(path(output), "over it");
        // Unprotected before the checks so that a failing comparison cannot leave the database
        // registered for the next data row.
        unprotectFromOutput(localPath(database));
        QCOMPARE(bytesOf(database), QByteArray("the documents"));
        QCOMPARE(!why.isEmpty(), refused);
        if (refused) {
            QVERIFY2(why.contains(QStringLiteral("базата от данни")), qPrintable(why));
            // A refused write through journal-link must not have created the journal file it
            // points to.
            QVERIFY(!QFileInfo::exists(database + QStringLiteral("-journal")));
        }
    }

    void partsOfKilledRunsGoAtTheNextWrite_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("removed");
        const QString dead = QString::number(deadPid());
        // Leftover parts are named ".<target>.kesp-<pid>-<n>.part", optionally followed by
        // "-journal". Only those whose pid is a plain number naming no living process are removed.
        QTest::newRow("a dead run's part") << ".D.XML.kesp-" + dead + "-1.part" << true;
        QTest::newRow("its journal") << ".b.ddb.kesp-" + dead + "-3.part-journal" << true;
        // Process 1 lives: its part may be written right now.
        QTest::newRow("a running process's part") << ".D.XML.kesp-1-1.part" << false;
        QTest::newRow("the user's own hidden file") << ".D.XML.part" << false;
        QTest::newRow("a name only like ours") << ".x.kesp-12a-1.part" << false;
    }
    // The leftover is removed as a side effect of writing an unrelated file in the same folder,
    // and that write must still succeed.
    void partsOfKilledRunsGoAtTheNextWrite()
    {
        QFETCH(QString, name);
        QFETCH(bool, removed);
        writeBytes(path(name), "left over");
        QCOMPARE(writeWholeFile(path(QStringLiteral("other.pdf")), "new"), QString());
        QCOMPARE(!QFileInfo::exists(path(name)), removed);
        QCOMPARE(bytesOf(path(QStringLiteral("other.pdf"))), QByteArray("new"));
    }

    void everyReasonIsBulgarian_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("words");
        QTest::newRow("disk full") << int(ENOSPC) << "свободно място";
        QTest::newRow("no permission") << int(EACCES) << "Няма достъп";
        QTest::newRow("read-only medium") << int(EROFS) << "само за четене";
        QTest::newRow("device failure") << int(EIO) << "Входно-изходна грешка";
    }
    // describeFileError turns an errno into a Bulgarian reason. Each row checks a characteristic
    // phrase, not the whole message.
    void everyReasonIsBulgarian()
    {
        QFETCH(int, error);
        QFETCH(QString, words);
        QVERIFY(QString::fromStdString(describeFileError(error)).contains(words));
    }
};

QTEST_GUILESS_MAIN(TestOutputFile)
#include "tst_outputfile.moc"
