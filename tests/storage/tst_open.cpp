#include "database.h"
#include "dialogs.h"
#include "errors.h"
#include "tdmmain.h"
#include "testdb.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTest>

#include <sys/wait.h>
#include <unistd.h>

using namespace kesp;

class TestOpen : public QObject
{
    Q_OBJECT
private slots:
    // Each row pairs a kind of file, built in the test body, with a text the refusal must contain.
    // The two foreign rows share one reason, so switching the journal to WAL must not change the
    // verdict.
    void unusableFilesAreRefusedAndNothingIsCreated_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << "missing"
                                 << "не съществува";
        QTest::newRow("not a database") << "text"
                                        << "не е база от данни";
        QTest::newRow("empty file") << "empty"
                                    << "не е база от данни";
        QTest::newRow("read-only") << "readonly"
                                   << "само за четене";
        // Another program's SQLite file: refused before anything is written to it.
        QTest::newRow("another program's database") << "foreign"
                                                    << "не е база от данни на КЕСП+";
        QTest::newRow("another program's database, WAL") << "foreign wal"
                                                         << "не е база от данни на КЕСП+";
    }
    void unusableFilesAreRefusedAndNothingIsCreated()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        test::TestFiles files;
        // On the missing row nothing is ever written here, so this path stays absent when the
        // constructor tries it.
        QString path = files.path(QStringLiteral("KESP.ddb"));
        if (kind == QLatin1String("text")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("Това не е база от данни, а обикновен текст.\n");
        } else if (kind == QLatin1String("empty")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (kind.startsWith(QLatin1String("foreign"))) {
            {
                // A separate named connection, closed inside its own block before removeDatabase.
                // Qt warns when a connection is removed while a QSqlDatabase still refers to it,
                // and this also means the test holds no handle when TdmMain opens the file.
                QSqlDatabase other =
                    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
                other.setDatabaseName(path);
                QVERIFY(other.open());
                QSqlQuery q(other);
                // With WAL on, SQLite works through a -wal side file, so the final check for that
                // file matters most on this row.
                if (kind.endsWith(QLatin1String("wal")))
                    QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode = WAL")));
                QVERIFY(q.exec(QStringLiteral("create table NOTES (TEXT_ varchar(20))")));
                QVERIFY(q.exec(QStringLiteral("insert into NOTES values ('бележка')")));
                // A table of ours among its own does not make it ours.
                QVERIFY(q.exec(QStringLiteral("create table DEKLARACIA (DEKLARACIA_CODE int)")));
                other.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
        } else if (kind == QLatin1String("readonly")) {
            // The read-only row switches to a real delivered database, so its permissions are the
            // only thing wrong with it.
            path = files.delivered();
            QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadUser);
        }
        // The bytes before the attempt, or empty when there is no file; the comparison afterwards
        // shows the refusal wrote nothing.
        const QByteArray before = QFile::exists(path) ? [&] {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }() : QByteArray();

        RecordingDialogs boxes;
        setDialogs(&boxes);
        try {
            // Construction alone must throw; reaching QFAIL means the file was accepted.
            storage::TdmMain dm(path);
            QFAIL("the file was accepted");
        } catch (const DatabaseOpenError &e) {
            QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
            // The path must appear in native separators, as the user would type it.
            QVERIFY(e.message().contains(QDir::toNativeSeparators(path)));
        }
        setDialogs(nullptr);
        // The upgrade never ran: no box, and the file is exactly as it was (or still absent).
        QVERIFY(boxes.shown.isEmpty());
        if (kind == QLatin1String("missing")) {
            QVERIFY(!QFile::exists(path));
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), before);
        }
        QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
        // Gives the owner write permission back, which the read-only row took away; on the missing
        // row there is no file for the call to act on.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }

    void aFileBehindAFolderTheUserMayNotEnterIsOutOfReachNotMissing()
    {
        test::TestFiles files;
        const QString folder = files.path(QStringLiteral("private"));
        QVERIFY(QDir().mkpath(folder));
        // The delivered copy is placed in the folder while the folder can still be entered.
        const QString path = files.delivered(QStringLiteral("private/KESP.ddb"));
        // Nobody may enter the folder but the administrator.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions()));
        // The administrator passes every access test, so there a child takes the identity of
        // "nobody".
        int link[2];
        // The pipe carries the child's error message back to the parent.
        QCOMPARE(::pipe(link), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(link[0]);
            // Exit code 3 means the identity could not be changed and 4 means the message was not
            // fully written; the parent accepts only 0.
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(3);
            QByteArray message;
            try {
                // If the open succeeds, no message is set, the child sends an empty text and the
                // checks in the parent fail.
                storage::openDatabase(path, QStringLiteral("out-of-reach"));
            } catch (const Error &e) {
                message = e.message().toUtf8();
            }
            const bool sent =
                ::write(link[1], message.constData(), size_t(message.size())) == message.size();
            ::_exit(sent ? 0 : 4);
        }
        ::close(link[1]);
        QByteArray message;
        char buffer[4096];
        ssize_t n;
        // read returns 0 only once every write end is closed. That is why the parent closed its
        // own write end before this loop; otherwise the loop would never end.
        while ((n = ::read(link[0], buffer, sizeof buffer)) > 0)
            message.append(buffer, n);
        ::close(link[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        // The folder's permissions are restored before any check, so a failing check cannot leave
        // a folder that cannot be entered.
        QFile::setPermissions(
            folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        const QString text = QString::fromUtf8(message);
        QVERIFY2(text.contains(QDir::toNativeSeparators(path)), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("няма достъп")), qPrintable(text));
        // A file that exists but cannot be reached must not be reported as missing.
        QVERIFY2(!text.contains(QStringLiteral("не съществува")), qPrintable(text));
    }

    void aDeliveredFileOpensWithItsSettings()
    {
        test::TestFiles files;
        const QString path = files.delivered();
        // The connection is named "t" and closed by name at the end.
        QSqlDatabase db = storage::openDatabase(path, QStringLiteral("t"));
        QCOMPARE(storage::scalar(db, QStringLiteral("PRAGMA foreign_keys")).toInt(), 1);
        // A rollback journal: the file alone holds every committed save.
        QCOMPARE(storage::scalar(db, QStringLiteral("PRAGMA journal_mode")).toString(),
                 QStringLiteral("delete"));
        // Value 2 is FULL synchronous mode.
        QCOMPARE(storage::scalar(db, QStringLiteral("PRAGMA synchronous")).toInt(), 2);
        // busy_timeout is in milliseconds, so this asks for a wait of at least one second.
        QVERIFY(storage::scalar(db, QStringLiteral("PRAGMA busy_timeout")).toInt() >= 1000);
        // The local handle is released before closeDatabase, so nothing still refers to the named
        // connection when it is removed.
        db = QSqlDatabase();
        storage::closeDatabase(QStringLiteral("t"));
    }
};

QTEST_GUILESS_MAIN(TestOpen)
#include "tst_open.moc"
