/*
 * Tests DeclarationView, the read view that rules evaluate over the two edited rows of a
 * declaration and its detail tables. Each test starts a fresh TdmMain on the delivered files,
 * stores empty declaration 1 and holds its DEKLARACIA and DEKLARACIA2 rows open as RowSources. The
 * view reads each column from whichever row has it, including values set but not posted. Tests
 * cover the value predicates, sums, closed rows and unknown columns. They also cover detail lists
 * read for document 1, statements and column places kept between views, passes that reuse lists
 * until the file changes, and database errors reaching the caller.
 */
#include "database.h"
#include "declarationview.h"
#include "errors.h"
#include "fieldmarks.h"
#include "opendeclaration.h"
#include "rowsource.h"
#include "tdmmain.h"
#include "testdb.h"

#include <QTest>

using namespace kesp;
using namespace kesp::rules;
using namespace kesp::storage;

class TestRulesView : public QObject
{
    Q_OBJECT

    test::TestFiles m_files;
    // Owns the database connection that the rows and every view read through.
    std::unique_ptr<TdmMain> m_dm;
    std::unique_ptr<RowSource> m_row1;
    std::unique_ptr<RowSource> m_row2;

    QSqlDatabase db() const { return m_dm->database(); }
    // A new view over the current rows on each call, so it sees any value set just before.
    DeclarationView view() const { return DeclarationView(m_row1.get(), m_row2.get(), db()); }

    // Both rows of document 1, stored and then held in editing, as the editor holds them.
    void openDocument()
    {
        test::insertEmptyDeclaration(db(), 1);
        m_row1 = test::openDeclarationRow(db(), QStringLiteral("DEKLARACIA"), 1);
        m_row2 = test::openDeclarationRow(db(), QStringLiteral("DEKLARACIA2"), 1);
    }

    // Any column that the first row lacks, unknown names included, goes to the second row.
    RowSource &rowOf(const QString &column) { return m_row1->hasField(column) ? *m_row1 : *m_row2; }

private slots:
    void init()
    {
        m_dm = std::make_unique<TdmMain>(m_files.delivered());
        openDocument();
    }
    // The rows are released before the TdmMain that owns their connection, so no row outlives the
    // database it reads.
    void cleanup()
    {
        m_row2.reset();
        m_row1.reset();
        m_dm.reset();
    }

    // Per column and value, the expected result of each predicate and of num. For counts and
    // answers alike, null is unfilled and below 0, while 0 is filled and at least 0 but not 1. num
    // reads null as 0.
    void terms_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("filled");
        QTest::addColumn<bool>("equalsOne");
        QTest::addColumn<bool>("atLeastZero");
        QTest::addColumn<bool>("atLeastOne");
        QTest::addColumn<qint64>("number");

        const QVariant null;
        QTest::newRow("empty count")
            << "IV_2_LPS_BROI" << null << false << false << false << false << qint64(0);
        QTest::newRow("count 0") << "IV_2_LPS_BROI" << QVariant(0) << true << false << true << false
                                 << qint64(0);
        QTest::newRow("count 7") << "IV_2_LPS_BROI" << QVariant(7) << true << false << true << true
                                 << qint64(7);
        // An answer of 2 is still at least 1 and gives num 2; only equals tells 1 from 2.
        QTest::newRow("answer yes")
            << "IV_2_LPS" << QVariant(1) << true << true << true << true << qint64(1);
        QTest::newRow("answer no")
            << "IV_2_LPS" << QVariant(2) << true << false << true << true << qint64(2);
        QTest::newRow("no answer")
            << "IV_2_LPS" << null << false << false << false << false << qint64(0);
        // A column of the second row follows the same rules as one of the first.
        QTest::newRow("count of the second row")
            << "P5_ZDRAVNO_NABL" << QVariant(0) << true << false << true << false << qint64(0);
    }
    void terms()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);

        // Set and not posted: the rules see what the editor shows.
        rowOf(column).setValue(column, value);
        const DeclarationView d = view();
        // The view takes column names as Latin-1 bytes.
        const QByteArray name = column.toLatin1();
        QTEST(d.filled(name), "filled");
        QTEST(d.equals(name, 1), "equalsOne");
        QTEST(d.atLeast(name, 0), "atLeastZero");
        QTEST(d.atLeast(name, 1), "atLeastOne");
        QTEST(d.num(name), "number");
    }

    void textFilledWhenNotBlank_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("filled");
        QTest::newRow("name") << QVariant(QStringLiteral("Мебели ООД")) << true;
        QTest::newRow("blanks around") << QVariant(QStringLiteral("  Мебели  ")) << true;
        // Blanks alone count as unfilled, while text with blanks around it is filled.
        QTest::newRow("blanks only") << QVariant(QStringLiteral("   ")) << false;
        QTest::newRow("empty") << QVariant(QString()) << false;
        QTest::newRow("null") << QVariant() << false;
    }
    void textFilledWhenNotBlank()
    {
        QFETCH(QVariant, value);
        m_row1->setValue(QStringLiteral("I_NAIMENOVANIE_UL"), value);
        QTEST(view().filled("I_NAIMENOVANIE_UL"), "filled");
    }

    void tickedOnlyWhenTrue_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("ticked");
        QTest::newRow("true") << QVariant(true) << true;
        QTest::newRow("false") << QVariant(false) << false;
        QTest::newRow("null") << QVariant() << false;
    }
    void tickedOnlyWhenTrue()
    {
        QFETCH(QVariant, value);
        m_row1->setValue(QStringLiteral("IV_2_GLAVA"), value);
        // IV_2_KRAKA is not ticked in the empty declaration, so anyTicked follows only the value
        // set in the second row.
        m_row2->setValue(QStringLiteral("P5_PRIL_E_POPULNENO"), value);
        const DeclarationView d = view();
        QTEST(d.ticked("IV_2_GLAVA"), "ticked");
        QTEST(d.anyTicked({"IV_2_KRAKA", "P5_PRIL_E_POPULNENO"}), "ticked");
    }

    void sumsCountEmptyAsZero()
    {
        m_row1->setValue(QStringLiteral("II_NAETI_J"), 4);
        m_row1->setValue(QStringLiteral("II_NAETI_M"), QVariant());
        m_row2->setValue(QStringLiteral("P5_ZDRAVNO_NABL"), 3);
        // 4 plus an empty count plus 3 is 7: the empty count adds nothing, and the sum spans both
        // rows.
        QCOMPARE(view().sum({"II_NAETI_J", "II_NAETI_M", "P5_ZDRAVNO_NABL"}), qint64(7));
    }

    void closedRowsReadAsEmpty()
    {
        m_row1->setValue(QStringLiteral("IV_2_LPS"), 1);
        // After closing, the second row reads as null while the first still reads its unposted
        // value.
        m_row2->close();
        const DeclarationView d = view();
        QVERIFY(d.equals("IV_2_LPS", 1));
        QVERIFY(d.isNull("P5_ZDRAVNO_NABL"));
        // A view with no rows at all reads every column as null.
        QVERIFY(DeclarationView(nullptr, nullptr, db()).isNull("IV_2_LPS"));
    }

    void unknownColumnIsAFaultOfTheRule()
    {
        // An unknown column raises InternalError instead of reading as null.
        QVERIFY_THROWS_EXCEPTION(InternalError, view().filled("IV_2_NO_SUCH_COLUMN"));
    }

    void detailListsAreReadFreshForTheDocument()
    {
        // Declaration 2 exists so that the II_KID row filed under it can be left out of document
        // 1's list.
        exec(db(), QStringLiteral("insert into DEKLARACIA (DEKLARACIA_CODE) values (2)"));
        exec(db(),
             QStringLiteral("insert into II_KID (II_KID_CODE, DEKLARACIA_CODE, KID_CODE, KID_KOD, "
                            "IS_NOMENKLATURA) "
                            "values (1, 1, 610, '06.10', 1), (2, 2, 520, '05.20', 0)"));
        const DeclarationView d = view();
        const DetailRows kid = d.qryII_KID();
        QCOMPARE(kid.size(), 1);
        QCOMPARE(kid.at(0).text("KID_KOD"), QStringLiteral("06.10"));
        QVERIFY(kid.at(0).ticked("IS_NOMENKLATURA"));
        QVERIFY(kid.any([](const auto &r) { return r.equals("KID_CODE", 610); }));

        // Nothing is kept: a row stored meanwhile is seen by the next reading.
        exec(db(),
             QStringLiteral("insert into II_KID (II_KID_CODE, DEKLARACIA_CODE, KID_CODE, KID_KOD) "
                            "values (3, 1, 520, '05.20')"));
        QCOMPARE(d.qryII_KID().size(), 2);
        // qryKid2 filters document 1's activities by KID_CODE: one row has 520 and none has 999.
        QCOMPARE(d.qryKid2(520).size(), 1);
        QCOMPARE(d.qryKid2(999).size(), 0);
        // An empty activity code is looked up as 0 and finds nothing.
        QCOMPARE(d.qryKid2(QVariant()).size(), 0);
    }

    void eachDetailQueryReadsItsTable()
    {
        // One insert per detail table, all under document 1. The queries below read them in order,
        // qryHimAg reading P2_4_CAS and qryMuta reading P2_11_CAS with its two rows.
        exec(db(),
             QStringLiteral("insert into I_UPRAVLIAVASHTI (I_UPRAVLIAVASHT_CODE, DEKLARACIA_CODE, "
                            "TIP_DLAJNOST, IS_PODAVASHT) values (1, 1, 3, 1)"));
        exec(db(),
             QStringLiteral("insert into II_PODRAZDELENIEA (II_PODRAZDELENIE_CODE, "
                            "DEKLARACIA_CODE, KID_CODE, NAIMENOVANIE) values (1, 1, 610, 'Цех')"));
        exec(db(),
             QStringLiteral(
                 "insert into IV_POCHIVKI (POCHIVKA_CODE, DEKLARACIA_CODE) values (1, 1)"));
        exec(db(),
             QStringLiteral("insert into P2_4_CAS (P1_CAS_CODE, DEKLARACIA_CODE) values (1, 1)"));
        exec(db(),
             QStringLiteral(
                 "insert into P2_11_CAS (P1_CAS_CODE, DEKLARACIA_CODE) values (1, 1), (2, 1)"));
        const DeclarationView d = view();
        QVERIFY(d.qryUpravliavashti().all(
            [](const auto &r) { return r.equals("TIP_DLAJNOST", 3) && r.ticked("IS_PODAVASHT"); }));
        QCOMPARE(d.qryPodrazdelenia().at(0).text("NAIMENOVANIE"), QStringLiteral("Цех"));
        QCOMPARE(d.qryPochivki().size(), 1);
        QCOMPARE(d.qryHimAg().size(), 1);
        QCOMPARE(d.qryMuta().size(), 2);
    }

    // The engine keeps its detail statements compiled and the columns placed between
    // evaluations; what they read is still the declaration as it is now.
    void keptStatementsAndPlacesStillReadTheCurrentValues()
    {
        // Shared by every view the lambda builds, so later views reuse what earlier ones compiled
        // and placed.
        DetailQueries prepared;
        ColumnSlots places;
        auto kept = [&] {
            return DeclarationView(m_row1.get(), m_row2.get(), db(), &prepared, &places);
        };

        m_row1->setValue(QStringLiteral("IV_2_LPS"), 1);
        QVERIFY(kept().equals("IV_2_LPS", 1));
        m_row1->setValue(QStringLiteral("IV_2_LPS"), 2);
        QVERIFY(kept().equals("IV_2_LPS", 2));
        m_row2->setValue(QStringLiteral("P5_ZDRAVNO_NABL"), 4);
        QCOMPARE(kept().num("P5_ZDRAVNO_NABL"), 4);
        // An unknown column still raises with kept places.
        QVERIFY_THROWS_EXCEPTION(InternalError, kept().filled("IV_2_NO_SUCH_COLUMN"));

        QCOMPARE(kept().qryII_KID().size(), 0);
        exec(db(),
             QStringLiteral("insert into II_KID (II_KID_CODE, DEKLARACIA_CODE, KID_CODE, KID_KOD) "
                            "values (1, 1, 520, '05.20')"));
        QCOMPARE(kept().qryII_KID().size(), 1);
        QCOMPARE(kept().qryII_KID().at(0).text("KID_KOD"), QStringLiteral("05.20"));
        QCOMPARE(kept().qryKid2(520).size(), 1);
        QCOMPARE(kept().qryKid2(521).size(), 0);

        // A failing statement reports its error, and is compiled again once it can run.
        QCOMPARE(kept().qryPochivki().size(), 0);
        // With the table renamed away, the kept statement fails with DatabaseError; after the
        // rename back, the next call runs again and reads the new row.
        exec(db(), QStringLiteral("alter table IV_POCHIVKI rename to IV_POCHIVKI_OLD"));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, kept().qryPochivki());
        exec(db(), QStringLiteral("alter table IV_POCHIVKI_OLD rename to IV_POCHIVKI"));
        exec(db(),
             QStringLiteral(
                 "insert into IV_POCHIVKI (POCHIVKA_CODE, DEKLARACIA_CODE) values (1, 1)"));
        QCOMPARE(kept().qryPochivki().size(), 1);

        // A closed row reads as empty, as it does without kept places.
        m_row2->close();
        QVERIFY(kept().isNull("P5_ZDRAVNO_NABL"));
        QVERIFY(kept().equals("IV_2_LPS", 2));
    }

    // A pass hands its lists on to the next while the file is unchanged; a write here, by
    // another connection or to the tables shows at the next pass.
    void aPassAfterAWriteReadsTheListsAgain()
    {
        // Each call of restBreaks is one pass over a new view. The counts show when the list is
        // read again: 0 and 0 with the file unchanged, 1 after a write here, 2 after a write
        // through another connection, 0 after the table swap.
        DetailQueries prepared;
        const auto restBreaks = [&] {
            // Scopes one pass over prepared; inside it the second reading must give the same count
            // as the first.
            const DetailQueries::Pass pass(prepared);
            const DeclarationView d(m_row1.get(), m_row2.get(), db(), &prepared);
            const int count = d.qryPochivki().size();
            // The same list later in the pass.
            [&] { QCOMPARE(d.qryPochivki().size(), count); }();
            return count;
        };
        const auto insert = [](const QSqlDatabase &on, int code) {
            exec(on,
                 QStringLiteral(
                     "insert into IV_POCHIVKI (POCHIVKA_CODE, DEKLARACIA_CODE) values (?, 1)"),
                 {code});
        };
        QCOMPARE(restBreaks(), 0);
        QCOMPARE(restBreaks(), 0);
        insert(db(), 1);
        QCOMPARE(restBreaks(), 1);
        // Written through a separate connection to the same file, not through db().
        test::execOn(databaseFile(db()),
                     QStringLiteral("insert into IV_POCHIVKI (POCHIVKA_CODE, DEKLARACIA_CODE) "
                                    "values (2, 1)"));
        QCOMPARE(restBreaks(), 2);
        // Its table swapped for an empty one: no row written, only the tables changed.
        exec(db(),
             QStringLiteral(
                 "create table IV_POCHIVKI_EMPTY as select * from IV_POCHIVKI where 1 = 0"));
        exec(db(), QStringLiteral("alter table IV_POCHIVKI rename to IV_POCHIVKI_FULL"));
        exec(db(), QStringLiteral("alter table IV_POCHIVKI_EMPTY rename to IV_POCHIVKI"));
        // The swapped-in table is empty, so a list handed on from the previous pass would still
        // count 2.
        QCOMPARE(restBreaks(), 0);
    }

    void databaseFailureReachesTheCaller()
    {
        // With its table dropped, the detail query raises DatabaseError to the caller.
        exec(db(), QStringLiteral("drop table IV_POCHIVKI"));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, view().qryPochivki());
    }
};

QTEST_GUILESS_MAIN(TestRulesView)
#include "tst_rulesview.moc"
