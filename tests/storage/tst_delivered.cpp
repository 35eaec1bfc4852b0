/*
 * Checks the delivered database file and the command-line tool at KESP_CLI. It covers register row
 * counts, the version number and integrity, links between registers, and the exit codes and output
 * of the db build and db upgrade commands. It also reruns the upgrade steps after the version
 * record is dropped. Each test makes its own TestFiles and queries the file by path through
 * scalarOn, without a TdmMain.
 */
#include "database.h"
#include "testdb.h"

#include <QFile>
#include <QProcess>
#include <QTest>

using namespace kesp;
using kesp::test::scalarOn;

class TestDelivered : public QObject
{
    Q_OBJECT
private slots:
    void registersAreComplete_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("rows");
        // Exact row counts of each register in the delivered file.
        QTest::newRow("provinces") << "OBLASTI" << 28;
        QTest::newRow("municipalities") << "OBSHTINI" << 265;
        QTest::newRow("settlements") << "GRADOVE" << 5256;
        QTest::newRow("activities") << "KID" << 996;
        QTest::newRow("chemical agents") << "CAS" << 4196;
        QTest::newRow("directorates") << "REGIONALNI_DIREKCII" << 28;
        QTest::newRow("rules") << "PRAVILA" << 334;
    }
    void registersAreComplete()
    {
        QFETCH(QString, table);
        QFETCH(int, rows);
        test::TestFiles files;
        QCOMPARE(scalarOn(files.delivered(), QStringLiteral("select count(*) from %1").arg(table))
                     .toInt(),
                 rows);
    }

    void fileIsUpgradedAndSound()
    {
        test::TestFiles files;
        const QString f = files.delivered();
        // The delivered file must already carry version 135.
        QCOMPARE(
            scalarOn(f, QStringLiteral("select DATABASE_VERSION from INTERNAL_VALUES")).toInt(),
            135);
        QCOMPARE(scalarOn(f, QStringLiteral("PRAGMA integrity_check")).toString(),
                 QStringLiteral("ok"));
        // foreign_key_check returns no row when all links hold, so the scalar is invalid.
        QCOMPARE(scalarOn(f, QStringLiteral("PRAGMA foreign_key_check")).isValid(), false);
        // Every municipality and settlement sits in a province and municipality that exist.
        QCOMPARE(
            scalarOn(f,
                     QStringLiteral("select count(*) from OBSHTINI m left join OBLASTI o on "
                                    "o.OBLAST_CODE = m.OBLAST_CODE where o.OBLAST_CODE is null"))
                .toInt(),
            0);
        // A settlement must match a municipality on both the municipality code and the province
        // code.
        QCOMPARE(scalarOn(f,
                          QStringLiteral("select count(*) from GRADOVE g left join OBSHTINI m on "
                                         "m.OBSHTINA_CODE = g.OBSHTINA_CODE and m.OBLAST_CODE = "
                                         "g.OBLAST_CODE where m.OBSHTINA_CODE is null"))
                     .toInt(),
                 0);
        // The classifier's codes as it writes them.
        QCOMPARE(scalarOn(f, QStringLiteral("select NAIMENOVANIE from KID where KOD = '01.11'"))
                     .toString()
                     .isEmpty(),
                 false);
        // All four levels of one code path, from section A down to 01.11, are stored as written.
        QCOMPARE(scalarOn(f,
                          QStringLiteral(
                              "select count(*) from KID where KOD in ('A', '01', '01.1', '01.11')"))
                     .toInt(),
                 4);
        QCOMPARE(
            scalarOn(f, QStringLiteral("select NAIMENOVANIE from GRADOVE where GRAD_CODE = 68134"))
                .toString(),
            QStringLiteral("София"));
    }

    void cliBuildsUpgradesAndRefuses()
    {
        test::TestFiles files;
        const QString cli = QStringLiteral(KESP_CLI);
        const QString out = files.path(QStringLiteral("built.ddb"));

        QProcess p;
        // The first build gets 120 s; the later commands get 60 s.
        p.start(cli, {QStringLiteral("db"), QStringLiteral("build"), out});
        QVERIFY(p.waitForFinished(120000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(
            scalarOn(out, QStringLiteral("select DATABASE_VERSION from INTERNAL_VALUES")).toInt(),
            135);

        // A second build never overwrites.
        const qint64 size = QFile(out).size();
        // Building onto an existing file must exit with 1 and leave its size unchanged.
        p.start(cli, {QStringLiteral("db"), QStringLiteral("build"), out});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 1);
        QCOMPARE(QFile(out).size(), size);

        // An up-to-date file: nothing to say.
        p.start(cli, {QStringLiteral("db"), QStringLiteral("upgrade"), out});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(p.readAllStandardOutput(), QByteArray());

        // An old file: the notice and the closing box, one line each.
        test::execOn(out, QStringLiteral("update INTERNAL_VALUES set DATABASE_VERSION = 132"));
        p.start(cli, {QStringLiteral("db"), QStringLiteral("upgrade"), out});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        const QStringList lines = QString::fromUtf8(p.readAllStandardOutput())
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.at(0).startsWith(QStringLiteral("За да функционира коректно")));
        QCOMPARE(lines.at(1),
                 QStringLiteral("Автоматичното обновяване на базата от данни приключи успешно!"));

        const QString missing = files.path(QStringLiteral("missing.ddb"));
        // A missing file gives exit code 1 and an error naming the file as absent; the command
        // must not create it.
        p.start(cli, {QStringLiteral("db"), QStringLiteral("upgrade"), missing});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 1);
        QVERIFY(
            QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("не съществува")));
        QVERIFY(!QFile::exists(missing));
    }

    // A delivered file that lost its version record runs every step again; the links the
    // upgrade writes must not end up twice (field 82 would list rules 314 to 320 twice).
    void upgradeAfterALostVersionKeepsEachLinkOnce()
    {
        test::TestFiles files;
        const QString f = files.delivered();
        const QString links = QStringLiteral("select count(*) from POLETA_PRAVILA");
        const int before = scalarOn(f, links).toInt();
        QVERIFY(before < 738); // the count alone cannot keep the step from running
        // Without INTERNAL_VALUES the file has no recorded version, so the upgrade starts over
        // from its first step.
        test::execOn(f, QStringLiteral("drop table INTERNAL_VALUES"));

        QProcess p;
        p.start(QStringLiteral(KESP_CLI), {QStringLiteral("db"), QStringLiteral("upgrade"), f});
        QVERIFY(p.waitForFinished(60000));
        // The steps ran again from the start, the links' step among them; the columns step
        // after it finds its columns there and stops the sequence, as it must, and so the
        // command says the upgrade failed.
        QCOMPARE(p.exitCode(), 1);
        QVERIFY(QString::fromUtf8(p.readAllStandardOutput())
                    .startsWith(QStringLiteral("За да функционира коректно")));
        // The version record is written again and reaches at least 124 before the sequence stops.
        QVERIFY(
            scalarOn(f, QStringLiteral("select DATABASE_VERSION from INTERNAL_VALUES")).toInt() >=
            124);
        // No rule and field pair may appear twice after the rerun.
        QCOMPARE(scalarOn(f,
                          QStringLiteral("select count(*) from (select 1 from POLETA_PRAVILA "
                                         "group by PRAVILO_CODE, POLE_CODE having count(*) > 1)"))
                     .toInt(),
                 0);
        QCOMPARE(scalarOn(f, links).toInt(), before);
        // Field 82's links in insertion order, each rule once; rules 314 to 320 would repeat if
        // the step had added them again.
        QCOMPARE(scalarOn(f,
                          QStringLiteral("select group_concat(PRAVILO_CODE, ' ') from (select "
                                         "PRAVILO_CODE from POLETA_PRAVILA where POLE_CODE = 82 "
                                         "order by rowid)"))
                     .toString(),
                 QStringLiteral("60 314 315 316 317 318 319 320 325 326 327 328 331"));
    }
};

QTEST_GUILESS_MAIN(TestDelivered)
#include "tst_delivered.moc"
