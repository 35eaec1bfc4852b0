/*
 * Checks how the program picks and prepares its database among three places: a file beside the
 * program, the package's delivered file, and the user's own copy in the data folder. Each test
 * builds a Layout under a temporary folder and sets permissions to mimic a build or an installed
 * package. chooseDatabase only reports the path and the file to copy from, while prepareDatabase
 * also makes the copy. main doubles as a helper process that runs prepareDatabase on given
 * folders, so one test can kill it mid-copy.
 */
#include "database.h"
#include "databaselocation.h"
#include "errors.h"
#include "killpoint.h"
#include "testdb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <functional>

using namespace kesp;
using storage::DatabasePlaces;

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // If opening fails, QVERIFY marks the test failed and leaves the helper without writing.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Read-only folders keep their execute bits so they can still be entered and listed. The writable
// sets add write for the owner only.
const auto kReadOnlyFile = QFileDevice::ReadOwner | QFileDevice::ReadUser | QFileDevice::ReadGroup |
                           QFileDevice::ReadOther;
const auto kReadOnlyDir = kReadOnlyFile | QFileDevice::ExeOwner | QFileDevice::ExeUser |
                          QFileDevice::ExeGroup | QFileDevice::ExeOther;
const auto kWritableDir = kReadOnlyDir | QFileDevice::WriteOwner | QFileDevice::WriteUser;
const auto kWritableFile = kReadOnlyFile | QFileDevice::WriteOwner | QFileDevice::WriteUser;

// A program folder, a package's delivered folder and a user's home under one temporary
// folder, as a build or an installed copy lays them out.
struct Layout
{
    // Owns the temporary folder. Members are destroyed after the destructor body, so write bits
    // are restored before the folder is removed.
    test::TestFiles files;
    DatabasePlaces places;

    // Only the program folder and home are made. The user data folder is left absent so tests can
    // check it is created only when a copy is made, and the delivered folder comes only from
    // installDelivered.
    Layout()
    {
        places.programDir = files.path(QStringLiteral("usr/bin"));
        places.deliveredDir = files.path(QStringLiteral("usr/share/kesp"));
        places.userDataDir = files.path(QStringLiteral("home/.local/share/KESP"));
        QDir().mkpath(places.programDir);
        QDir().mkpath(files.path(QStringLiteral("home")));
    }
    ~Layout()
    {
        // Give the folders back their write bits so that they can be removed.
        for (const QString &dir : {places.programDir, places.deliveredDir})
            if (QFileInfo::exists(dir))
                QFile::setPermissions(dir, kWritableDir);
        for (const QString &file : {beside(), delivered()})
            if (QFileInfo::exists(file))
                QFile::setPermissions(file, kWritableFile);
    }

    QString beside() const { return QDir(places.programDir).filePath(QStringLiteral("KESP.ddb")); }
    QString delivered() const
    {
        return QDir(places.deliveredDir).filePath(QStringLiteral("KESP.ddb"));
    }
    QString own() const { return QDir(places.userDataDir).filePath(QStringLiteral("KESP.ddb")); }

    // The delivered file as a package installs it: read-only, in a read-only folder.
    void installDelivered()
    {
        QDir().mkpath(places.deliveredDir);
        QFile::copy(files.delivered(QStringLiteral("source.ddb")), delivered());
        QFile::setPermissions(delivered(), kReadOnlyFile);
        QFile::setPermissions(places.deliveredDir, kReadOnlyDir);
    }
    // Blocks new files in the program folder, while a file already there keeps its own
    // permissions.
    void lockProgramFolder() { QFile::setPermissions(places.programDir, kReadOnlyDir); }
};

} // namespace

class TestLocation : public QObject
{
    Q_OBJECT
private slots:
    void aWritableFileBesideTheProgramWins()
    {
        Layout l;
        l.installDelivered();
        QFile::copy(l.files.delivered(QStringLiteral("mine.ddb")), l.beside());
        QFile::setPermissions(l.beside(), kWritableFile);

        // A writable file beside the program is used in place even with a delivered file
        // installed, so there is nothing to copy from.
        const storage::DatabaseChoice choice = storage::chooseDatabase(l.places);
        QCOMPARE(choice.path, l.beside());
        QVERIFY(choice.copyFrom.isEmpty());
        QCOMPARE(storage::prepareDatabase(l.places), l.beside());
        // Nothing is made in the user's folder.
        QVERIFY(!QFileInfo::exists(l.places.userDataDir));
    }

    // fromBeside tells whether the copy must come from the file beside the program rather than the
    // delivered one. A file there that cannot be used in place still serves as the source.
    void withoutAWritableFileBesideTheUserGetsACopyOfTheDeliveredFile_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<bool>("fromBeside");
        QTest::newRow("installed: nothing beside the program") << "installed" << false;
        QTest::newRow("read-only file beside the program") << "read-only file" << true;
        QTest::newRow("writable file in a read-only program folder") << "read-only folder" << true;
    }
    void withoutAWritableFileBesideTheUserGetsACopyOfTheDeliveredFile()
    {
        QFETCH(QString, layout);
        QFETCH(bool, fromBeside);
        Layout l;
        l.installDelivered();
        if (layout != QLatin1String("installed")) {
            QFile::copy(l.files.delivered(QStringLiteral("beside.ddb")), l.beside());
            QFile::setPermissions(l.beside(),
                                  layout == QLatin1String("read-only file") ? kReadOnlyFile
                                                                            : kWritableFile);
        }
        // The program folder is locked in every row, so even a writable file there is not used in
        // place.
        l.lockProgramFolder();
        const QString source = fromBeside ? l.beside() : l.delivered();
        // The source bytes are read before preparing, to compare with the copy and to show the
        // source is unchanged afterwards.
        const QByteArray delivered = bytesOf(source);

        const storage::DatabaseChoice choice = storage::chooseDatabase(l.places);
        QCOMPARE(choice.path, l.own());
        QCOMPARE(choice.copyFrom, source);
        // Choosing alone makes nothing.
        QVERIFY(!QFileInfo::exists(l.places.userDataDir));

        QCOMPARE(storage::prepareDatabase(l.places), l.own());
        QCOMPARE(bytesOf(l.own()), delivered);
        // The user's folder and file are the user's alone, and writable.
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                            QFileDevice::WriteOther | QFileDevice::ExeOther;
        const QFileDevice::Permissions folder = QFileInfo(l.places.userDataDir).permissions();
        QVERIFY(!(folder & others));
        QVERIFY(folder & QFileDevice::WriteOwner);
        QVERIFY(!(QFileInfo(l.own()).permissions() & others));
        QVERIFY(QFileInfo(l.own()).permissions() & QFileDevice::WriteOwner);
        // Hidden files are listed too, so any temporary or journal file left by the copy would
        // show up here.
        QCOMPARE(QDir(l.places.userDataDir).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("KESP.ddb")});
        // The delivered file is read, never opened for writing: no journal beside it.
        QCOMPARE(bytesOf(source), delivered);
        QVERIFY(!QFileInfo::exists(source + QStringLiteral("-wal")));
        QVERIFY(!QFileInfo::exists(source + QStringLiteral("-shm")));

        // The copy is a database the program opens and writes.
        {
            // The inner scope releases the QSqlDatabase handle before closeDatabase is called on
            // its connection name.
            QSqlDatabase db = storage::openDatabase(l.own(), QStringLiteral("own"));
            storage::exec(db, QStringLiteral("update INTERNAL_VALUES set DATABASE_VERSION = 7"));
        }
        storage::closeDatabase(QStringLiteral("own"));
    }

    void aSecondStartKeepsTheUsersFile()
    {
        Layout l;
        l.installDelivered();
        l.lockProgramFolder();
        QCOMPARE(storage::prepareDatabase(l.places), l.own());
        // The user's copy is marked with version 7 so the next start can show it was kept.
        test::execOn(l.own(), QStringLiteral("update INTERNAL_VALUES set DATABASE_VERSION = 7"));
        const QByteArray worked = bytesOf(l.own());

        // A newer package brings another delivered file; the user's own stays as it is.
        QFile::setPermissions(l.places.deliveredDir, kWritableDir);
        QFile::setPermissions(l.delivered(), kWritableFile);
        test::execOn(l.delivered(),
                     QStringLiteral("update INTERNAL_VALUES set DATABASE_VERSION = 500"));

        const storage::DatabaseChoice choice = storage::chooseDatabase(l.places);
        QCOMPARE(choice.path, l.own());
        QVERIFY(choice.copyFrom.isEmpty());
        QCOMPARE(storage::prepareDatabase(l.places), l.own());
        QCOMPARE(bytesOf(l.own()), worked);
        QCOMPARE(test::scalarOn(l.own(),
                                QStringLiteral("select DATABASE_VERSION from "
                                               "INTERNAL_VALUES"))
                     .toInt(),
                 7);
    }

    void aMissingOrDamagedDeliveredFileIsNamedAndNothingIsCreated_data()
    {
        // fault chooses how the files are broken, named chooses which path the message must name,
        // and reason holds the expected reason text.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("named");
        QTest::addColumn<QString>("reason");
        const QString missing = QStringLiteral("файлът не съществува.");
        const QString notOurs = QStringLiteral("файлът не е база от данни на КЕСП+.");
        const QString damaged = QStringLiteral("файлът е повреден.");
        QTest::newRow("installed copy without its delivered file") << "missing"
                                                                   << "delivered" << missing;
        QTest::newRow("build without the file beside the program") << "no package"
                                                                   << "beside" << missing;
        QTest::newRow("text instead of a database") << "text"
                                                    << "delivered" << notOurs;
        QTest::newRow("another program's database") << "foreign"
                                                    << "delivered" << notOurs;
        QTest::newRow("damaged pages") << "damaged"
                                       << "delivered" << damaged;
        QTest::newRow("damaged read-only file beside the program") << "damaged beside"
                                                                   << "beside" << damaged;
    }
    void aMissingOrDamagedDeliveredFileIsNamedAndNothingIsCreated()
    {
        QFETCH(QString, fault);
        QFETCH(QString, named);
        QFETCH(QString, reason);
        Layout l;
        // In every case except "no package", the delivered folder exists and both folders end up
        // locked. With "no package" nothing is made, and the message names the file beside the
        // program.
        if (fault != QLatin1String("no package")) {
            QDir().mkpath(l.places.deliveredDir);
            const QString broken =
                fault == QLatin1String("damaged beside") ? l.beside() : l.delivered();
            if (fault == QLatin1String("text")) {
                writeBytes(broken, "Това не е база от данни.\n");
            } else if (fault == QLatin1String("foreign")) {
                {
                    // A valid SQLite file holding an unrelated table. journal_mode DELETE keeps no
                    // write-ahead log beside it.
                    QSqlDatabase db = storage::createDatabase(broken, QStringLiteral("foreign"));
                    storage::exec(db, QStringLiteral("create table NOTES (ID integer)"));
                    storage::exec(db, QStringLiteral("PRAGMA journal_mode = DELETE"));
                }
                storage::closeDatabase(QStringLiteral("foreign"));
            } else if (fault.startsWith(QLatin1String("damaged"))) {
                QByteArray bytes = bytesOf(l.files.delivered(QStringLiteral("broken.ddb")));
                // The file must exceed 64 KiB so that the 32 KiB overwritten from one third in lie
                // well past the header page. For example, in a 96 KiB file, bytes 32 KiB to 64 KiB
                // are overwritten.
                QVERIFY(bytes.size() > 64 * 1024);
                // Garbage over pages in the middle: the header still says SQLite.
                for (qsizetype i = bytes.size() / 3; i < bytes.size() / 3 + 32 * 1024; ++i)
                    bytes[i] = static_cast<char>(0xA5 ^ (i & 0xFF));
                writeBytes(broken, bytes);
            }
            // A missing file has no permissions to set.
            if (QFileInfo::exists(broken))
                QFile::setPermissions(broken, kReadOnlyFile);
            QFile::setPermissions(l.places.deliveredDir, kReadOnlyDir);
            l.lockProgramFolder();
        }
        const QString expected = named == QLatin1String("beside") ? l.beside() : l.delivered();
        // The listings are taken before the attempts and compared after them to show that no file
        // was added.
        const QStringList programFolder = QDir(l.places.programDir).entryList(QDir::Files);
        const QStringList deliveredFolder = QDir(l.places.deliveredDir).entryList(QDir::Files);

        // Both calls must fail the same way. chooseDatabase's result is discarded, since only its
        // throwing matters.
        for (const auto &attempt :
             {std::function<void()>([&] { storage::chooseDatabase(l.places); }),
              std::function<void()>([&] { storage::prepareDatabase(l.places); })}) {
            try {
                attempt();
                QFAIL("a database was chosen");
            } catch (const DatabaseOpenError &e) {
                // The one box of a file that cannot be used, naming it and the reason.
                QCOMPARE(e.message(), storage::openFailureMessage(expected, reason));
            }
        }
        // Nothing was created: no user folder, no journal or copy beside either file.
        QVERIFY(!QFileInfo::exists(l.files.path(QStringLiteral("home/.local"))));
        QCOMPARE(QDir(l.places.programDir).entryList(QDir::Files), programFolder);
        QCOMPARE(QDir(l.places.deliveredDir).entryList(QDir::Files), deliveredFolder);
    }

    void aCopyThatCannotBeMadeIsNamed()
    {
        Layout l;
        l.installDelivered();
        l.lockProgramFolder();
        // The user's data folder cannot exist: a plain file stands in its way.
        writeBytes(l.files.path(QStringLiteral("home/.local")), "file");
        try {
            storage::prepareDatabase(l.places);
            QFAIL("a copy was reported");
        } catch (const DatabaseOpenError &e) {
            // The message must name both the copy's path and its source, with native separators.
            QVERIFY2(e.message().contains(QDir::toNativeSeparators(l.own())),
                     qPrintable(e.message()));
            QVERIFY2(e.message().contains(QDir::toNativeSeparators(l.delivered())),
                     qPrintable(e.message()));
        }
        // The blocking file is left in place.
        QVERIFY(QFileInfo(l.files.path(QStringLiteral("home/.local"))).isFile());
    }

    void aFirstStartKilledWhileCopyingLeavesNothingOnceTheNextRuns()
    {
        Layout l;
        l.installDelivered();
        // Write bits are given back only so the delivered file can be grown, which makes the copy
        // long enough to be caught midway. The folder is then locked again.
        QFile::setPermissions(l.places.deliveredDir, kWritableDir);
        QFile::setPermissions(l.delivered(), kWritableFile);
        test::growDatabase(l.delivered(), 48);
        l.lockProgramFolder();
        // The user folder is made in advance, and it is also the folder passed to
        // killWhileWriting.
        QVERIFY(QDir().mkpath(l.places.userDataDir));
        // This test program itself makes the copy in a process of its own, to be killed.
        const QStringList args{QStringLiteral("--prepare"),
                               l.places.programDir,
                               l.places.userDataDir,
                               l.places.deliveredDir};
        bool cut = false;
        // Up to five tries. When a kill misses, the finished copy is removed so the next try is
        // again a first start.
        for (int attempt = 0; attempt < 5 && !cut; ++attempt) {
            QProcess p;
            cut = test::killWhileWriting(
                p, QCoreApplication::applicationFilePath(), args, l.places.userDataDir);
            if (!cut)
                QFile::remove(l.own());
        }
        QVERIFY2(cut, "the copy was never caught half written");
        // The half-written copy never stands under the final name.
        QVERIFY(!QFileInfo::exists(l.own()));

        // The next start makes the whole copy and clears the part away.
        QCOMPARE(storage::prepareDatabase(l.places), l.own());
        // Only KESP.ddb remains, so the partial file from the killed process has been cleared
        // away.
        QCOMPARE(QDir(l.places.userDataDir).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("KESP.ddb")});
        QCOMPARE(bytesOf(l.own()), bytesOf(l.delivered()));
    }

    void aReadOnlyFileBesideTheProgramIsNamedWithTheOneUsed_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");
        QTest::newRow("read-only file") << "file"
                                        << "файлът е само за четене";
        QTest::newRow("read-only folder") << "folder"
                                          << "в папката му не може да се записва";
    }
    void aReadOnlyFileBesideTheProgramIsNamedWithTheOneUsed()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        Layout l;
        // No delivered file is installed here, so the user's copy can only come from the file
        // beside the program.
        QDir().mkpath(l.places.programDir);
        QVERIFY(QFile::copy(l.files.delivered(QStringLiteral("source.ddb")), l.beside()));
        if (fault == QLatin1String("file"))
            QFile::setPermissions(l.beside(), kReadOnlyFile);
        else
            l.lockProgramFolder();
        const QByteArray beside = bytesOf(l.beside());
        // First start (the copy is made from it) and a later one: named each time.
        for (int start = 0; start < 2; ++start) {
            QString notice;
            QCOMPARE(storage::prepareDatabase(l.places, &notice), l.own());
            QVERIFY2(notice.contains(QDir::toNativeSeparators(l.beside())), qPrintable(notice));
            QVERIFY2(notice.contains(QDir::toNativeSeparators(l.own())), qPrintable(notice));
            QVERIFY2(notice.contains(reason), qPrintable(notice));
        }
        // The file beside the program was only read.
        QCOMPARE(bytesOf(l.beside()), beside);
        // A writable file beside the program is used in place, with nothing to say.
        QFile::setPermissions(l.places.programDir, kWritableDir);
        QFile::setPermissions(l.beside(), kWritableFile);
        QString notice;
        QCOMPARE(storage::prepareDatabase(l.places, &notice), l.beside());
        // Using the file in place leaves the notice empty.
        QCOMPARE(notice, QString());
    }

    void theUsersFolderFollowsXdgDataHome()
    {
        test::TestFiles files;
        // XDG_DATA_HOME is changed only around ofThisProgram and then put back, so later tests see
        // the old value.
        const QByteArray before = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", files.dir().toLocal8Bit());
        const DatabasePlaces places = DatabasePlaces::ofThisProgram();
        qputenv("XDG_DATA_HOME", before);
        QCOMPARE(places.userDataDir, QDir(files.dir()).filePath(QStringLiteral("KESP")));
        QCOMPARE(places.programDir, QCoreApplication::applicationDirPath());
        // The delivered folder is share/kesp beside the program folder's parent, as an installed
        // package lays it out.
        QCOMPARE(places.deliveredDir,
                 QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                 QStringLiteral("/../share/kesp")));
    }
};

// A custom main: "--prepare" with exactly three folders runs prepareDatabase and exits with 0
// without running any test. Otherwise the TestLocation slots run under QTest.
int main(int argc, char **argv)
{
    // "--prepare PROGRAM_DIR USER_DIR DELIVERED_DIR": a first start's copy, in a process of
    // its own for the test that kills it.
    if (argc == 5 && QByteArray(argv[1]) == "--prepare") {
        QCoreApplication app(argc, argv);
        DatabasePlaces places;
        places.programDir = QString::fromLocal8Bit(argv[2]);
        places.userDataDir = QString::fromLocal8Bit(argv[3]);
        places.deliveredDir = QString::fromLocal8Bit(argv[4]);
        storage::prepareDatabase(places);
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestLocation test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_location.moc"
