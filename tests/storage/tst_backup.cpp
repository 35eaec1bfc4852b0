#include "backup.h"
#include "database.h"
#include "errors.h"
#include "testdb.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

using namespace kesp;

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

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
            storage::WriteTransaction saving(db);
            storage::exec(db, QStringLiteral("update INTERNAL_VALUES set DATABASE_VERSION = 110"));
            storage::backupDatabase(source, copy);
            saving.commit();
        }
        db = QSqlDatabase();
        storage::closeDatabase(QStringLiteral("program"));
        // One file of its own: a rollback journal, no log beside it, nothing left over.
        const QByteArray header = bytesOf(copy).left(20);
        QCOMPARE(int(header.at(18)), 1);
        QCOMPARE(int(header.at(19)), 1);
        QStringList left = QDir(files.dir()).entryList(QDir::Files | QDir::Hidden);
        left.sort();
        QCOMPARE(left, (QStringList{QStringLiteral("KESP.ddb"), QStringLiteral("copy.ddb")}));
        QCOMPARE(QFileInfo(copy).permissions() &
                     (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOwner),
                 QFileDevice::WriteOwner);

        QCOMPARE(versionOf(source), 110);
        // The copy holds the last save, not the one that was still being written.
        QCOMPARE(versionOf(copy), 100);
        QCOMPARE(test::scalarOn(copy, QStringLiteral("select count(*) from GRADOVE")),
                 test::scalarOn(source, QStringLiteral("select count(*) from GRADOVE")));
    }

    void unusableFilesAreRefusedAndNoCopyIsLeft_data()
    {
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
    }
    void unusableFilesAreRefusedAndNoCopyIsLeft()
    {
        QFETCH(QString, fault);
        QFETCH(QString, named);
        QFETCH(QString, reason);
        test::TestFiles files;
        QString source = files.path(QStringLiteral("KESP.ddb"));
        QString copy = files.path(QStringLiteral("copy.ddb"));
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
        } else if (fault == QLatin1String("no folder")) {
            files.delivered();
            copy = files.path(QStringLiteral("nowhere/copy.ddb"));
        }
        const QStringList before = QDir(files.dir()).entryList(QDir::Files | QDir::Hidden);
        const QByteArray copyBefore = bytesOf(copy);

        try {
            storage::backupDatabase(source, copy);
            QFAIL("a copy was reported");
        } catch (const Error &e) {
            const QString file = named == QLatin1String("copy") ? copy : source;
            QVERIFY2(e.message().contains(QDir::toNativeSeparators(file)), qPrintable(e.message()));
            QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
        }
        QCOMPARE(QDir(files.dir()).entryList(QDir::Files | QDir::Hidden), before);
        QCOMPARE(bytesOf(copy), copyBefore);
    }

    void theCommandLineTakesACopyAndRefusesToOverwriteIt()
    {
        test::TestFiles files;
        const QString source = files.delivered();
        const QString copy = files.path(QStringLiteral("copy.ddb"));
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
            QCOMPARE(p.exitCode(), 1);
            QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains(copy));
        }
        QCOMPARE(bytesOf(copy), taken);
    }
};

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
