/*
 * Runs the start-up upgrade of a database file, then checks what it did to the file and which
 * message boxes it showed. Each test takes a file from test::TestFiles and usually sets it back to
 * an older DATABASE_VERSION with rollBackTo. It then calls upgrade, which opens and closes a
 * TdmMain once under a RecordingDialogs hook and returns the box texts. Results are read straight
 * from the file through the test helpers after TdmMain has closed it. The expected box sequences
 * use the four texts below: notice then success, notice then failure, or notice, error and
 * failure.
 */
#include "columncatalogue.h"
#include "database.h"
#include "dialogs.h"
#include "engine.h"
#include "schema.h"
#include "tdmmain.h"
#include "testdb.h"
#include "upgradedata.h"

#include <QFile>
#include <QSqlQuery>
#include <QTest>

using namespace kesp;
using kesp::storage::ColumnType;
using kesp::test::execOn;
using kesp::test::scalarOn;

namespace {

// The texts the upgrade can show; tests compare whole sequences of them, so any change to one of
// these strings affects every upgrade test.
const QString kNotice = QStringLiteral(
    "За да функционира коректно програмният продукт КЕСП+, е необходимо обновяване на базата от "
    "данни!\n\r\n\rНатиснете \"ОК\", за да се стартира автоматичното обновяване!");
const QString kFailure =
    QStringLiteral("Автоматичното обновяване на базата от данни приключи НЕУСПЕШНО!");
const QString kError = QStringLiteral("Неуспешно обновяване на базата данни!");
const QString kSuccess =
    QStringLiteral("Автоматичното обновяване на базата от данни приключи успешно!");

// Upgrades a file once and returns the texts of the boxes shown, in order.
QStringList upgrade(const QString &file)
{
    // Boxes go to the recorder only while TdmMain exists; the inner scope closes the file before
    // the hook is cleared and the texts are returned.
    RecordingDialogs boxes;
    setDialogs(&boxes);
    {
        storage::TdmMain dm(file);
    }
    setDialogs(nullptr);
    return boxes.texts();
}

// Takes a fully upgraded file back to what an older release left behind.
void rollBackTo(const QString &file, const QVariant &version)
{
    // A null version undoes every step and writes DATABASE_VERSION as null; otherwise each step
    // numbered above v is undone. For v = 130: four DEKLARACIA columns are dropped, buttons 55 and
    // 36–56 are removed and SASTOIANIE is dropped, while the links stay because 130 is not below
    // 124.
    const int v = version.isNull() ? 0 : version.toInt();
    if (v < 131)
        for (const char *c :
             {"DOCUMENT_TYPE", "UVED_PREDSTAVLIAVASHT", "IS_CHUJDENEC", "UVED_IZH_NOMER"})
            execOn(file,
                   QStringLiteral("alter table DEKLARACIA drop column %1").arg(QLatin1String(c)));
    if (v < 132)
        execOn(file, QStringLiteral("delete from INFO_BUTONI where INFO_BUTON_CODE = 55"));
    if (v < 134)
        execOn(file,
               QStringLiteral(
                   "delete from INFO_BUTONI where INFO_BUTON_CODE in (36,39,40,41,43,44,56)"));
    if (v < 135) {
        // The table's triggers are dropped first, so the rolled-back file holds none of them, as
        // version134GetsTheFilingStateTable checks.
        test::dropTriggersOn(file, QStringLiteral("SASTOIANIE"));
        execOn(file, QStringLiteral("drop table SASTOIANIE"));
    }
    // The links of the rules below 119 come with the delivered file; step 124 adds the rest.
    if (v < 124)
        execOn(file, QStringLiteral("delete from POLETA_PRAVILA where PRAVILO_CODE >= 119"));
    // Sets the version that the next start reads to decide which steps to run.
    execOn(file,
           version.isNull()
               ? QStringLiteral("update INTERNAL_VALUES set DATABASE_VERSION = null")
               : QStringLiteral("update INTERNAL_VALUES set DATABASE_VERSION = %1").arg(v));
}

QByteArray resource(const QString &name)
{
    // Reads the expected button text from the Qt resources; if the resource cannot be opened, the
    // result is an empty array.
    QFile f(QStringLiteral(":/infotexts/%1.rtf").arg(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int declaredLengthOn(const QString &file, const QString &table, const QString &column)
{
    // Opens and closes a connection named "len" on each call.
    QSqlDatabase db = storage::openDatabase(file, QStringLiteral("len"));
    const int n = storage::declaredLength(db, table, column);
    // The handle is released before closeDatabase so that no copy of the connection is left in
    // use.
    db = QSqlDatabase();
    storage::closeDatabase(QStringLiteral("len"));
    return n;
}

QStringList tablesOn(const QString &file)
{
    QStringList tables;
    test::fillOn(file,
                 [&](const QSqlDatabase &db) { tables = storage::Engine::of(db).tables(db); });
    return tables;
}

// The filing state's change marks, in document order.
QString changedMarks(const QString &file)
{
    QStringList marks;
    // For documents 1 and 2, with only document 1 changed, this gives "1,0".
    test::fillOn(file, [&](const QSqlDatabase &db) {
        QSqlQuery q = storage::exec(
            db, QStringLiteral("select PROMENEN from SASTOIANIE order by DEKLARACIA_CODE"));
        while (q.next())
            marks << q.value(0).toString();
    });
    return marks.join(QLatin1Char(','));
}

} // namespace

class TestUpgrade : public QObject
{
    Q_OBJECT
private slots:
    void upToDateFileShowsNothing()
    {
        test::TestFiles files;
        const QString f = files.delivered();
        // The every-start insert puts back a missing title and is silent when it exists.
        execOn(f, QStringLiteral("delete from INFO_BUTONI where INFO_BUTON_CODE = 42"));
        // No box appears at all, even though the missing title is put back.
        QCOMPARE(upgrade(f), QStringList());
        QCOMPARE(
            scalarOn(f,
                     QStringLiteral("select INFO_TEXT from INFO_BUTONI where INFO_BUTON_CODE = 42"))
                .toString(),
            QStringLiteral("Раздел IV, част ІV, т. 35"));
        // A second start is silent too, and the version stays at 135.
        QCOMPARE(upgrade(f), QStringList());
        QCOMPARE(
            scalarOn(f, QStringLiteral("select DATABASE_VERSION from INTERNAL_VALUES")).toInt(),
            135);
    }

    void version130RunsOnlyTheLaterSteps()
    {
        test::TestFiles files;
        const QString f = files.delivered();
        // The file now looks like version 130, so only the steps above 130 should run.
        rollBackTo(f, 130);
        // Marks that the earlier steps would overwrite.
        execOn(f,
               QStringLiteral(
                   "update PRAVILA set INFO_TEXT = 'непроменен' where PRAVILO_CODE in (117, 265)"));
        // Document 1 exists before step 131, so the new DOCUMENT_TYPE column must be filled for
        // rows already present.
        execOn(f,
               QStringLiteral("insert into DEKLARACIA (DEKLARACIA_CODE, GODINA) values (1, 2010)"));

        QCOMPARE(upgrade(f), QStringList({kNotice, kSuccess}));
        QCOMPARE(
            scalarOn(f, QStringLiteral("select DATABASE_VERSION from INTERNAL_VALUES")).toInt(),
            135);
        // Both marks survive, which shows the earlier steps did not run again.
        QCOMPARE(
            scalarOn(f,
                     QStringLiteral("select count(*) from PRAVILA where INFO_TEXT = 'непроменен'"))
                .toInt(),
            2);
        // The existing document receives type 1 from the added column.
        QCOMPARE(
            scalarOn(
                f, QStringLiteral("select DOCUMENT_TYPE from DEKLARACIA where DEKLARACIA_CODE = 1"))
                .toInt(),
            1);
        // Button 55 and the title of 40, removed by rollBackTo, are restored by the steps above
        // 130.
        QCOMPARE(scalarOn(f,
                          QStringLiteral(
                              "select INFO_TEXT_BLOB from INFO_BUTONI where INFO_BUTON_CODE = 55"))
                     .toByteArray(),
                 resource(QStringLiteral("ib55")));
        QCOMPARE(
            scalarOn(f,
                     QStringLiteral("select INFO_TEXT from INFO_BUTONI where INFO_BUTON_CODE = 40"))
                .toString(),
            QStringLiteral("Раздел  ІV, част ІІ"));
    }

    void everyStepRunsFromAnOldOrEmptyVersion_data()
    {
        QTest::addColumn<QVariant>("version");
        QTest::newRow("version 1") << QVariant(1);
        QTest::newRow("empty version") << QVariant();
    }
    void everyStepRunsFromAnOldOrEmptyVersion()
    {
        QFETCH(QVariant, version);
        test::TestFiles files;
        const QString f = files.delivered();
        // Links below rule 119 come with the delivered file, and their count must be the same
        // after the upgrade.
        const QString deliveredLinks =
            QStringLiteral("select count(*) from POLETA_PRAVILA where PRAVILO_CODE < 119");
        const int delivered = scalarOn(f, deliveredLinks).toInt();
        QVERIFY(delivered > 0);
        rollBackTo(f, version);
        // Blanks the stored texts so that only the upgrade can fill them again.
        execOn(f,
               QStringLiteral("update INFO_BUTONI set INFO_TEXT_BLOB = null where INFO_BUTON_CODE "
                              "in (7, 11, 13, 19, 42)"));
        execOn(f,
               QStringLiteral(
                   "update PRAVILA set INFO_TEXT = null where PRAVILO_CODE in (117, 265, 290)"));

        QCOMPARE(upgrade(f), QStringList({kNotice, kSuccess}));
        QCOMPARE(
            scalarOn(f, QStringLiteral("select DATABASE_VERSION from INTERNAL_VALUES")).toInt(),
            135);
        // Thirteen buttons: the five blanked here and the eight that rollBackTo removed, each
        // equal to its resource file.
        for (int code : {7, 11, 13, 19, 42, 36, 39, 40, 41, 43, 44, 55, 56})
            QCOMPARE(
                scalarOn(f,
                         QStringLiteral(
                             "select INFO_TEXT_BLOB from INFO_BUTONI where INFO_BUTON_CODE = %1")
                             .arg(code))
                    .toByteArray(),
                resource(QStringLiteral("ib%1").arg(code)));
        // Rule 265 must carry the first text in step 122's list.
        QCOMPARE(
            scalarOn(f, QStringLiteral("select INFO_TEXT from PRAVILA where PRAVILO_CODE = 265"))
                .toString(),
            storage::ruleTextsOfStep122().first().InfoText);
        QVERIFY(
            scalarOn(f, QStringLiteral("select INFO_TEXT from PRAVILA where PRAVILO_CODE = 117"))
                .toString()
                .startsWith(QStringLiteral("Раздел І, т. 1 - Стойността на полето \"Година\"")));
        // The upgrade adds 504 links for rules numbered 119 and above.
        QCOMPARE(
            scalarOn(
                f, QStringLiteral("select count(*) from POLETA_PRAVILA where PRAVILO_CODE >= 119"))
                .toInt(),
            504);
        QCOMPARE(scalarOn(f, deliveredLinks).toInt(), delivered);
        QCOMPARE(
            scalarOn(
                f,
                QStringLiteral(
                    "select GRAD from REGIONALNI_DIREKCII where REGIONALNA_DIREKCIA_CODE = 22"))
                .toString(),
            QStringLiteral("София- Град"));
    }

    void firstReleaseFileGetsTheWholeStructure()
    {
        test::TestFiles files;
        const QString f = files.firstRelease();
        // A first-release file still limits RAKOVODITEL to 50 characters.
        QCOMPARE(
            declaredLengthOn(f, QStringLiteral("II_PODRAZDELENIEA"), QStringLiteral("RAKOVODITEL")),
            50);
        // A document with one subdivision row shows whether rebuilding the column keeps both data
        // and link.
        execOn(f, QStringLiteral("insert into DEKLARACIA (DEKLARACIA_CODE) values (7)"));
        execOn(f,
               QStringLiteral("insert into II_PODRAZDELENIEA (II_PODRAZDELENIE_CODE, "
                              "DEKLARACIA_CODE, RAKOVODITEL) values (1, 7, 'Иван Петров')"));

        QCOMPARE(upgrade(f), QStringList({kNotice, kSuccess}));
        QCOMPARE(
            scalarOn(f, QStringLiteral("select DATABASE_VERSION from INTERNAL_VALUES")).toInt(),
            135);
        // The upgrade widens the limit from 50 to 255.
        QCOMPARE(
            declaredLengthOn(f, QStringLiteral("II_PODRAZDELENIEA"), QStringLiteral("RAKOVODITEL")),
            255);
        // The rebuilt table kept its row and its tie to the document.
        QCOMPARE(
            scalarOn(f, QStringLiteral("select RAKOVODITEL from II_PODRAZDELENIEA")).toString(),
            QStringLiteral("Иван Петров"));
        // Deleting the document must still remove its subdivision, so the rebuilt table keeps its
        // tie to DEKLARACIA.
        execOn(f, QStringLiteral("delete from DEKLARACIA where DEKLARACIA_CODE = 7"));
        QCOMPARE(scalarOn(f, QStringLiteral("select count(*) from II_PODRAZDELENIEA")).toInt(), 0);
        // count(IS_PODAVASHT) is 0, so the sum is 1; the query names the column that step 1 adds,
        // and no row holds a value in it.
        QCOMPARE(scalarOn(f, QStringLiteral("select count(IS_PODAVASHT) + 1 from I_UPRAVLIAVASHTI"))
                     .toInt(),
                 1);
        // No document is left after the deletion, so this read of DOCUMENT_TYPE gives null.
        QCOMPARE(scalarOn(f, QStringLiteral("select DOCUMENT_TYPE from DEKLARACIA")).isNull(),
                 true);
    }

    void version134GetsTheFilingStateTable()
    {
        test::TestFiles files;
        const QString f = files.delivered();
        rollBackTo(f, 134);
        execOn(f,
               QStringLiteral("insert into DEKLARACIA (DEKLARACIA_CODE, GODINA, DOCUMENT_TYPE) "
                              "values (1, 2010, 1), (2, 2010, 1)"));
        // Before the upgrade, neither the table nor any of its triggers exist.
        QVERIFY(!tablesOn(f).contains(QStringLiteral("SASTOIANIE")));
        QVERIFY(test::triggersOn(f, QStringLiteral("SASTOIANIE")).isEmpty());

        QCOMPARE(upgrade(f), QStringList({kNotice, kSuccess}));
        QCOMPARE(
            scalarOn(f, QStringLiteral("select DATABASE_VERSION from INTERNAL_VALUES")).toInt(),
            135);
        // Every document starts with no state; a recorded one is marked by the next write of
        // its rows, from any connection, and goes with its document.
        QCOMPARE(scalarOn(f, QStringLiteral("select count(*) from SASTOIANIE")).toInt(), 0);
        // Both documents now have a state marked as unchanged.
        execOn(f,
               QStringLiteral("insert into SASTOIANIE (DEKLARACIA_CODE, PROMENEN) values (1, 0), "
                              "(2, 0)"));
        // Plain SQL on a separate connection marks document 1 as changed and leaves 2 alone.
        execOn(f, QStringLiteral("update DEKLARACIA set GODINA = 2011 where DEKLARACIA_CODE = 1"));
        QCOMPARE(changedMarks(f), QStringLiteral("1,0"));
        // Deleting document 2 also removes its state row, leaving one.
        execOn(f, QStringLiteral("delete from DEKLARACIA where DEKLARACIA_CODE = 2"));
        QCOMPARE(scalarOn(f, QStringLiteral("select count(*) from SASTOIANIE")).toInt(), 1);

        // A file that lost its version runs the step again and keeps what it holds.
        execOn(f, QStringLiteral("update INTERNAL_VALUES set DATABASE_VERSION = 134"));
        // Running the step again keeps the surviving state row and leaves 24 triggers on the
        // table.
        QCOMPARE(upgrade(f), QStringList({kNotice, kSuccess}));
        QCOMPARE(scalarOn(f, QStringLiteral("select count(*) from SASTOIANIE")).toInt(), 1);
        QCOMPARE(test::triggersOn(f, QStringLiteral("SASTOIANIE")).size(), 24);
    }

    void anExistingNewColumnKeepsStep131Failing()
    {
        test::TestFiles files;
        const QString f = files.delivered();
        rollBackTo(f, 130);
        // UVED_IZH_NOMER is one of the columns step 131 adds, so here the step meets a column that
        // already exists.
        test::fillOn(f, [](const QSqlDatabase &db) {
            storage::exec(db,
                          QStringLiteral("alter table DEKLARACIA add %1")
                              .arg(storage::columnDefinition(
                                  db, QStringLiteral("UVED_IZH_NOMER"), ColumnType::Text, 20)));
        });

        // Two starts in a row show that the failure repeats: notice, error and failure each time,
        // with the version still 130.
        for (int start = 0; start < 2; ++start) {
            QCOMPARE(upgrade(f), QStringList({kNotice, kError, kFailure}));
            QCOMPARE(
                scalarOn(f, QStringLiteral("select DATABASE_VERSION from INTERNAL_VALUES")).toInt(),
                130);
            // The columns added before the failing one went back with the step.
            QVERIFY(!test::hasColumnOn(
                f, QStringLiteral("DEKLARACIA"), QStringLiteral("DOCUMENT_TYPE")));
        }
    }

    void fullLinkTableGetsOnlyTheDeletion()
    {
        test::TestFiles files;
        const QString f = files.delivered();
        // Version 123 makes step 124, the link step, run.
        rollBackTo(f, 123);
        execOn(f, QStringLiteral("delete from POLETA_PRAVILA"));
        execOn(f,
               QStringLiteral("insert into POLETA_PRAVILA (PRAVILO_CODE, POLE_CODE) values (56, "
                              "17), (56, 78), (59, 16), (59, 17), (1, 1)"));
        // Rule 2 gets 733 links, which brings the table to 5 + 733 = 738 rows.
        execOn(f,
               QStringLiteral(
                   "insert into POLETA_PRAVILA (PRAVILO_CODE, POLE_CODE) "
                   "with recursive n(i) as (select 1 union all select i + 1 from n where i < 733) "
                   "select 2, i from n"));
        QCOMPARE(scalarOn(f, QStringLiteral("select count(*) from POLETA_PRAVILA")).toInt(), 738);

        // The upgrade removes only the four links of rules 56 and 59 and adds none: 738 − 4 = 734.
        QCOMPARE(upgrade(f), QStringList({kNotice, kSuccess}));
        QCOMPARE(scalarOn(f, QStringLiteral("select count(*) from POLETA_PRAVILA")).toInt(), 734);
        QCOMPARE(scalarOn(f,
                          QStringLiteral(
                              "select count(*) from POLETA_PRAVILA where PRAVILO_CODE in (56, 59)"))
                     .toInt(),
                 0);
    }

    void aStepThatFailsShowsNoSuccessAndLeavesNothingHalfDone()
    {
        test::TestFiles files;
        const QString f = files.delivered();
        // From version 1 every step runs, so step 120 is reached.
        rollBackTo(f, 1);
        execOn(
            f,
            QStringLiteral(
                "update INFO_BUTONI set INFO_TEXT_BLOB = null where INFO_BUTON_CODE in (7, 19)"));
        // Step 120 loads 7 and 19 before it reaches the missing row 13.
        execOn(f, QStringLiteral("delete from INFO_BUTONI where INFO_BUTON_CODE = 13"));

        // A failing step shows only the notice and the failure, and the version stays at 1.
        QCOMPARE(upgrade(f), QStringList({kNotice, kFailure}));
        QCOMPARE(
            scalarOn(f, QStringLiteral("select DATABASE_VERSION from INTERNAL_VALUES")).toInt(), 1);
        // Buttons 7 and 19 are still empty: what step 120 loaded before failing was undone along
        // with it.
        QCOMPARE(scalarOn(f,
                          QStringLiteral("select count(INFO_TEXT_BLOB) from INFO_BUTONI where "
                                         "INFO_BUTON_CODE in (7, 19)"))
                     .toInt(),
                 0);
        // The next start tries again, and fails the same way.
        QCOMPARE(upgrade(f), QStringList({kNotice, kFailure}));
    }

    void failedVersionTableLeavesTheOldLimit()
    {
        test::TestFiles files;
        const QString f = files.firstRelease();
        // An index of that name makes the version table impossible to create.
        execOn(f, QStringLiteral("create index INTERNAL_VALUES on OBLASTI (NAIMENOVANIE)"));

        // After the failure, RAKOVODITEL is still limited to 50, yet step 1's column is in place.
        QCOMPARE(upgrade(f), QStringList({kNotice, kFailure}));
        QCOMPARE(
            declaredLengthOn(f, QStringLiteral("II_PODRAZDELENIEA"), QStringLiteral("RAKOVODITEL")),
            50);
        // Step 1 was independent and did its work.
        QVERIFY(test::hasColumnOn(
            f, QStringLiteral("I_UPRAVLIAVASHTI"), QStringLiteral("IS_PODAVASHT")));
    }
};

QTEST_GUILESS_MAIN(TestUpgrade)
#include "tst_upgrade.moc"
