/*
 * Drives TdmValidacii, which loads rule texts from PRAVILA and field links from POLETA_PRAVILA,
 * evaluates rules against a declaration's two open rows and records in its FieldMarks which fields
 * each violated rule marks. init() opens the delivered database, replaces the links of fields 19
 * to 22 with those of rules 21 and 23 and gives those rules known texts. It then inserts an empty
 * declaration 1 and hands its DEKLARACIA and DEKLARACIA2 rows to a new engine. Tests change the
 * tables first and then call load(), which makes the engine read them; values go in through set(),
 * and makeSatisfying() builds a declaration with no rule violated.
 */
#include "database.h"
#include "opendeclaration.h"
#include "rowsource.h"
#include "ruletable.h"
#include "satisfyingdeclaration.h"
#include "tdmmain.h"
#include "tdmvalidacii.h"
#include "testdb.h"

#include <QSignalSpy>
#include <QTest>

using namespace kesp;
using namespace kesp::rules;
using namespace kesp::storage;

namespace {
// Field codes of the controls the examples use.
constexpr int rdpnlIV_2_LPS = 19;
constexpr int edtIV_2_LPS_BROI = 20;
constexpr int edtIV_2_POVECHE_OT_1_LPS = 21;
// Field 135 is the count that rule 255 marks; 287 is the Appendix 5 switch that is linked to rule
// 255 yet not marked by it.
constexpr int edtP5_ZDRAVNO_NABL = 135;
constexpr int chkPrilojenie5 = 287;

// init() writes these into PRAVILA, so expected messages do not depend on the delivered texts.
const QString kText21 =
    QStringLiteral("Раздел IV, т. 26 - Полето \"Брой\" е задължително при отговор \"ДА\".");
const QString kText23 =
    QStringLiteral("Раздел IV, т. 27 - Полето \"Брой\" е задължително при отговор \"ДА\".");
} // namespace

class TestValidacii : public QObject
{
    Q_OBJECT

    test::TestFiles m_files;
    std::unique_ptr<TdmMain> m_dm;
    std::unique_ptr<RowSource> m_row1;
    std::unique_ptr<RowSource> m_row2;
    std::unique_ptr<TdmValidacii> m_engine;

    QSqlDatabase db() const { return m_dm->database(); }
    TdmValidacii &engine() { return *m_engine; }
    FieldMarks &marks() { return m_engine->fieldMarks(); }

    // Nothing reaches the engine until load(); the order of these inserts is the order
    // rulesOfField reports.
    void link(int rule, int field)
    {
        exec(db(),
             QStringLiteral("insert into POLETA_PRAVILA (PRAVILO_CODE, POLE_CODE) values (?, ?)"),
             {rule, field});
    }
    // An update only: a code whose PRAVILA row was deleted stays without text.
    void setText(int rule, const QString &text)
    {
        exec(db(),
             QStringLiteral("update PRAVILA set INFO_TEXT = ? where PRAVILO_CODE = ?"),
             {text, rule});
    }
    void load()
    {
        engine().UpdatePravila();
        engine().UpdatePoletaPravila();
    }
    // Columns the DEKLARACIA row lacks are written to the DEKLARACIA2 row, so callers need not
    // know which table holds a column.
    void set(const QString &column, const QVariant &value)
    {
        (m_row1->hasField(column) ? *m_row1 : *m_row2).setValue(column, value);
    }

    // A declaration that satisfies every rule the tables hold; extend it with each rule added.
    void makeSatisfying()
    {
        // Sections III and IV, with the rest-break share, and Appendix 5 as the shared
        // satisfying declaration fills them.
        const QVariantMap shared = test::satisfyingValues();
        // Only section III, IV and Appendix 5 values are taken from the shared set; the lines
        // after override the items the examples test: answer 1 with counts 4 and 2 satisfies rules
        // 21 and 23, and P5_ZDRAVNO_NABL of 0 satisfies rule 255.
        for (auto it = shared.cbegin(); it != shared.cend(); ++it)
            if (it.key().startsWith(QLatin1String("III_")) ||
                it.key().startsWith(QLatin1String("IV_")) ||
                it.key().startsWith(QLatin1String("P5_")))
                set(it.key(), it.value());
        set(QStringLiteral("IV_2_LPS"), 1);
        set(QStringLiteral("IV_2_LPS_BROI"), 4);
        set(QStringLiteral("IV_2_POVECHE_OT_1_LPS"), 2);
        set(QStringLiteral("IV_2_OBUCHENIE"), 1);
        set(QStringLiteral("P5_PRIL_E_POPULNENO"), true);
        set(QStringLiteral("P5_ZDRAVNO_NABL"), 0);
        // Sections I and II: a company with its addresses, people, one activity, one manager.
        const std::pair<const char *, QVariant> sectionsIAndII[] = {
            {"GODINA", 2010},
            {"I_SAMOSTO_NAEMAT_RAB", true},
            {"I_NAIMENOVANIE_UL", "Stroy Invest"},
            {"I_EIK", "175012341"},
            {"I_OBLAST_CODE", 22},
            {"I_OBSHTINA_CODE", 2246},
            {"I_GRAD_CODE", 68134},
            {"I_POSHTENSKI_KOD", 1000},
            {"I_ULICA", "Vitosha"},
            {"I_ULICA_NOMER", "15"},
            {"I_LK_IMENA", "P. Koleva"},
            {"I_LK_DLAJNOST", "Assistant"},
            {"I_LK_TEL_FAKS", "029810000"},
            {"II_NAIMENOVANIE", "Stroy Invest"},
            {"II_OBLAST_CODE", 22},
            {"II_OBSHTINA_CODE", 2246},
            {"II_GRAD_CODE", 68134},
            {"II_POSHTENSKI_KOD", 1000},
            {"II_ULICA", "Vitosha"},
            {"II_RAKOVODITEL_IMENA", "I. Ivanov"},
            {"II_RAKOVODITEL_DLAJNOST", "Manager"},
            {"II_RAKOVODITEL_TELEFON", "029810001"},
            {"II_PERSONAL_BROI", 1},
            {"II_NAETI_LICA", 0},
        };
        for (const auto &[column, value] : sectionsIAndII)
            set(QLatin1String(column), value);
        // Rows in the list tables under declaration code 1; without the II_KID row rule 13 is
        // violated, as passesReadTheListsAfresh shows.
        exec(db(),
             QStringLiteral("insert into I_UPRAVLIAVASHTI (I_UPRAVLIAVASHT_CODE, DEKLARACIA_CODE, "
                            "TIP_DLAJNOST, IS_PODAVASHT) values (1, 1, 3, 1)"));
        exec(db(),
             QStringLiteral(
                 "insert into II_KID (II_KID_CODE, DEKLARACIA_CODE, KID_CODE) values (1, 1, 1)"));
        exec(db(),
             QStringLiteral("insert into IV_POCHIVKI (POCHIVKA_CODE, DEKLARACIA_CODE, PROCENT, "
                            "BROI_RABOTESHTI) values (1, 1, 10, 8)"));
    }

private slots:
    void init()
    {
        // Each test reopens the database here, and cleanup() drops it again.
        m_dm = std::make_unique<TdmMain>(m_files.delivered());
        // The links of rules 21 and 23 alone on the fields of items 25 to 28, whatever else
        // the delivered file links to them.
        exec(db(),
             QStringLiteral("delete from POLETA_PRAVILA where POLE_CODE in (19, 20, 21, 22)"));
        // Rule 21 covers the group and the first count, rule 23 the group and the second count, so
        // the group carries two rules.
        link(21, rdpnlIV_2_LPS);
        link(21, edtIV_2_LPS_BROI);
        link(23, rdpnlIV_2_LPS);
        link(23, edtIV_2_POVECHE_OT_1_LPS);
        setText(21, kText21);
        setText(23, kText23);

        // Declaration code 1 matches the DEKLARACIA_CODE of the list rows makeSatisfying inserts.
        test::insertEmptyDeclaration(db(), 1);
        m_row1 = test::openDeclarationRow(db(), QStringLiteral("DEKLARACIA"), 1);
        m_row2 = test::openDeclarationRow(db(), QStringLiteral("DEKLARACIA2"), 1);

        m_engine = std::make_unique<TdmValidacii>(db());
        // The engine evaluates these open rows, edits not yet saved included, as
        // rowsAreReadAsTheEditorHoldsThem shows.
        engine().setDeclaration(m_row1.get(), m_row2.get());
    }
    void cleanup()
    {
        // Released in reverse order of creation, so the engine goes before the rows it was given
        // and the rows before the database holder.
        m_engine.reset();
        m_row2.reset();
        m_row1.reset();
        m_dm.reset();
    }

    void theRuleTablesAreConsistent()
    {
        // Built on first use; a retired, unconditioned or doubled code in a table throws.
        QVERIFY_THROWS_NO_EXCEPTION(RuleSet::instance());
        // 254 is one of the retired codes and has no row.
        QVERIFY(RuleSet::instance().row(21));
        QVERIFY(!RuleSet::instance().row(254));
    }

    void accessorFindsTheEngine()
    {
        // dmValidacii() follows the engine's lifetime: the live engine while it exists, null once
        // it is destroyed.
        QCOMPARE(dmValidacii(), m_engine.get());
        m_engine.reset();
        QCOMPARE(dmValidacii(), nullptr);
    }

    void catalogueTextsLoad()
    {
        // Code 5 loses its row, and so its text; code 23 keeps its text but reads as inactive.
        exec(db(), QStringLiteral("delete from PRAVILA where PRAVILO_CODE = 5"));
        exec(db(), QStringLiteral("update PRAVILA set ACTIVE = 0 where PRAVILO_CODE = 23"));
        // Rows outside the codes are skipped.
        exec(db(),
             QStringLiteral("insert into PRAVILA (PRAVILO_CODE, INFO_TEXT, ACTIVE) values (0, "
                            "'нула', 1), (335, 'извън', 1)"));
        load();

        QCOMPARE(engine().pravilo(21).InfoText, kText21);
        QVERIFY(engine().pravilo(21).Active);
        QVERIFY(!engine().pravilo(23).Active);
        QCOMPARE(engine().pravilo(5).InfoText, QString());
        // Codes 0 and 335 come back empty although their rows were inserted with texts.
        QCOMPARE(engine().pravilo(0).InfoText, QString());
        QCOMPARE(engine().pravilo(335).InfoText, QString());
        // The column ACTIVE decides nothing.
        QVERIFY(TdmValidacii::PrviloActive(23));
    }

    void linksLoadInStoredOrder()
    {
        // Links are inserted as 300, 255, 22 and must come back in that order, not sorted.
        link(300, 22);
        link(255, 22);
        link(22, 22);
        exec(db(), QStringLiteral("delete from POLETA where POLE_CODE = 22"));
        // Links with codes outside the ranges are skipped.
        link(21, 0);
        link(21, 377);
        // Rule codes 0 and 335 are dropped, so field 20 keeps only rule 21.
        link(0, edtIV_2_LPS_BROI);
        link(335, edtIV_2_LPS_BROI);
        load();

        QCOMPARE(engine().rulesOfField(22), (QList<int>{300, 255, 22}));
        QCOMPARE(engine().rulesOfField(rdpnlIV_2_LPS), (QList<int>{21, 23}));
        QCOMPARE(engine().rulesOfField(edtIV_2_LPS_BROI), QList<int>{21});
        QCOMPARE(engine().fieldsMarkedBy(21), (QList<int>{rdpnlIV_2_LPS, edtIV_2_LPS_BROI}));
        QCOMPARE(engine().fieldName(edtIV_2_LPS_BROI),
                 scalar(db(), QStringLiteral("select POLE_IME from POLETA where POLE_CODE = 20"))
                     .toString());
        QVERIFY(!engine().fieldName(edtIV_2_LPS_BROI).isEmpty());
        // A link without a POLETA row still comes, with an empty name.
        QCOMPARE(engine().fieldName(22), QString());
        // Field codes 0 and 377 were linked to rule 21 but are dropped on load.
        QVERIFY(engine().rulesOfField(0).isEmpty());
        QVERIFY(engine().rulesOfField(377).isEmpty());
    }

    // A field lists at most 80 rules; the 81st still marks, as marking is the rule's own.
    void fieldListsAtMostEightyRules()
    {
        constexpr int field = 300;
        exec(db(), QStringLiteral("delete from POLETA_PRAVILA where POLE_CODE = %1").arg(field));
        QList<int> stored;
        // Rules from 119 upward fill the 80 places, 119 to 198; rule 21 is then linked last, as
        // the 81st.
        for (int rule = 119; stored.size() < 80; ++rule) {
            if (rule == 21 || rule == 23)
                continue;
            link(rule, field);
            stored.append(rule);
        }
        link(21, field);
        load();

        QCOMPARE(engine().rulesOfField(field), stored);
        set(QStringLiteral("IV_2_LPS"), 1);
        // Entering (false) lists the field's rules without marking; rule 21 is in neither list
        // because it fell outside the first 80.
        const auto list = engine().RecheckFieldRules(field, false);
        QVERIFY(list.has_value());
        for (const auto &e : list->violated + list->satisfied)
            QVERIFY(e.rule != 21);
        // The link still counts for marking: rule 21's own field list includes the field, and
        // validating it marks the field.
        QVERIFY(engine().fieldsMarkedBy(21).contains(field));
        QVERIFY(!engine().ValidateRule(21, true));
        QVERIFY(marks().isMarkedBy(field, 21));
    }

    // The option group of item 25 is marked by rules 21 and 23 until both are satisfied.
    void protectiveEquipmentExample()
    {
        load();
        // The spy records each (field, marked) change; a field already marked by one rule emits
        // nothing when a second rule marks it.
        QSignalSpy changed(&marks(), &FieldMarks::markedChanged);
        set(QStringLiteral("IV_2_LPS"), 1);

        QVERIFY(!engine().ValidateRule(21, true));
        QVERIFY(!engine().ValidateRule(23, true));
        QVERIFY(marks().isMarked(rdpnlIV_2_LPS));
        QVERIFY(marks().isMarked(edtIV_2_LPS_BROI));
        QVERIFY(marks().isMarked(edtIV_2_POVECHE_OT_1_LPS));
        QCOMPARE(marks().markingRules(rdpnlIV_2_LPS), (QList<int>{21, 23}));

        // Leaving the count re-evaluates rule 21 only: the group stays marked by rule 23.
        set(QStringLiteral("IV_2_LPS_BROI"), 3);
        // Leaving (true) returns no list and re-evaluates only the rules linked to the field;
        // field 20 is linked to rule 21 alone.
        QVERIFY(!engine().RecheckFieldRules(edtIV_2_LPS_BROI, true).has_value());
        QVERIFY(!marks().isMarked(edtIV_2_LPS_BROI));
        QVERIFY(marks().isMarked(rdpnlIV_2_LPS));
        QCOMPARE(marks().markingRules(rdpnlIV_2_LPS), QList<int>{23});

        set(QStringLiteral("IV_2_POVECHE_OT_1_LPS"), 0);
        // A count of 0 is enough for rule 23; only an empty count violates it.
        engine().RecheckFieldRules(edtIV_2_POVECHE_OT_1_LPS, true);
        QVERIFY(marks().markedFields().isEmpty());

        // Each field turns on once, in the order the two rules marked them, and off when its last
        // marking rule is satisfied: the group only after rule 23 clears.
        QList<QVariantList> expected = {
            {rdpnlIV_2_LPS, true},
            {edtIV_2_LPS_BROI, true},
            {edtIV_2_POVECHE_OT_1_LPS, true},
            {edtIV_2_LPS_BROI, false},
            {rdpnlIV_2_LPS, false},
            {edtIV_2_POVECHE_OT_1_LPS, false},
        };
        QCOMPARE(QList<QVariantList>(changed.begin(), changed.end()), expected);
    }

    void answerNoNeedsNoCounts()
    {
        load();
        set(QStringLiteral("IV_2_LPS"), 2);
        // Answer 2 and an empty answer both need no count, so neither rule fails and nothing is
        // marked.
        QVERIFY(engine().ValidateRule(21, true));
        QVERIFY(engine().ValidateRule(23, true));
        set(QStringLiteral("IV_2_LPS"), QVariant());
        QVERIFY(engine().ValidateRule(21, true));
        QVERIFY(engine().ValidateRule(23, true));
        QVERIFY(marks().markedFields().isEmpty());
    }

    void rulesWithoutEffect_data()
    {
        // Two groups of codes: active rules with no condition, and retired rules, for which
        // PrviloActive reports false.
        QTest::addColumn<int>("rule");
        QTest::addColumn<bool>("active");
        for (int code : {2, 22, 56, 59, 206, 215, 300})
            QTest::addRow("without condition %d", code) << code << true;
        for (int code : {71,  77,  80,  84,  87,  88,  91,  97,  98,  103, 143, 151, 172, 184,
                         194, 196, 198, 200, 202, 205, 238, 239, 254, 303, 321, 329, 331, 332})
            QTest::addRow("retired %d", code) << code << false;
    }
    void rulesWithoutEffect()
    {
        QFETCH(int, rule);
        QFETCH(bool, active);

        // The rule under test shares both fields with rules 21 and 23.
        link(rule, rdpnlIV_2_LPS);
        link(rule, edtIV_2_LPS_BROI);
        setText(rule, QStringLiteral("Правило %1").arg(rule));
        load();
        // One field marked, its neighbour normal.
        set(QStringLiteral("IV_2_LPS"), 1);
        set(QStringLiteral("IV_2_LPS_BROI"), 2);
        // With the first count 2, rule 23 marks the group and the second count; the first count,
        // linked here only to 21 and the tested rule, stays unmarked.
        engine().ValidateRule(23, true);
        const QList<int> before = marks().markedFields();
        QSignalSpy changed(&marks(), &FieldMarks::markedChanged);

        // Neither mode lets the rule mark or unmark anything, so the spy stays silent.
        for (const bool svetvai : {true, false})
            QVERIFY(engine().ValidateRule(rule, svetvai));
        engine().RecheckFieldRules(rdpnlIV_2_LPS, true);
        QCOMPARE(marks().markedFields(), before);
        QCOMPARE(marks().markingRules(rdpnlIV_2_LPS), QList<int>{23});
        QCOMPARE(changed.size(), 0);

        QCOMPARE(TdmValidacii::PrviloActive(rule), active);
        QVERIFY(!TdmValidacii::hasCondition(rule));
        // Entering the field lists the rule among the satisfied ones unless it is retired.
        const auto list = engine().RecheckFieldRules(edtIV_2_LPS_BROI, false);
        QVERIFY(list.has_value());
        QVERIFY(list->violated.isEmpty());
        // An unconditioned active rule is listed as satisfied with its text; a retired one is left
        // out.
        QCOMPARE(list->satisfied.contains(
                     FieldRuleList::Entry{rule, QStringLiteral("Правило %1").arg(rule)}),
                 active);
    }

    void activeRulesAreTheOthers_data()
    {
        QTest::addColumn<int>("rule");
        // Codes next to the retired ones, plus the range ends 1 and 334: each is active and has a
        // condition.
        for (int code :
             {1,   70,  78,  79,  85,  86,  89,  90,  99,  102, 104, 142, 144, 150, 173, 183,
              195, 197, 199, 203, 204, 237, 240, 253, 255, 302, 304, 320, 330, 333, 334})
            QTest::addRow("%d", code) << code;
    }
    void activeRulesAreTheOthers()
    {
        QFETCH(int, rule);
        QVERIFY(TdmValidacii::PrviloActive(rule));
        QVERIFY(TdmValidacii::hasCondition(rule));
    }

    // Rule 255 marks through the second bit set, and only the count, not the linked switch.
    void secondBitSetAndOwnMarks()
    {
        load();
        // Rule 255 is linked to the switch, yet its marking list holds only the count.
        QCOMPARE(engine().rulesOfField(chkPrilojenie5).contains(255), true);
        QCOMPARE(engine().fieldsMarkedBy(255), QList<int>{edtP5_ZDRAVNO_NABL});

        set(QStringLiteral("P5_PRIL_E_POPULNENO"), true);
        QVERIFY(!engine().ValidateRule(255, true));
        // Codes from 255 up live in the second bit set at code minus 255: 255 is bit 0, the only
        // one set, and the first set stays empty.
        QVERIFY(marks().prPravilaNad255(edtP5_ZDRAVNO_NABL).test(0));
        QCOMPARE(marks().prPravilaNad255(edtP5_ZDRAVNO_NABL).count(), size_t(1));
        QVERIFY(marks().prPravila(edtP5_ZDRAVNO_NABL).none());
        QVERIFY(!marks().isMarked(chkPrilojenie5));

        // Rule 254 is linked to fields in the delivered file but is retired.
        const QList<int> fields254 = engine().fieldsMarkedBy(254);
        QVERIFY(!fields254.isEmpty());
        // A retired rule reads as satisfied and sets no bit on any of its linked fields.
        QVERIFY(engine().ValidateRule(254, true));
        for (int f : fields254)
            QVERIFY(!marks().prPravila(f).test(254));

        set(QStringLiteral("P5_ZDRAVNO_NABL"), 0);
        // A count of 0 satisfies rule 255 and clears the count's mark.
        QVERIFY(engine().ValidateRule(255, true));
        QVERIFY(!marks().isMarked(edtP5_ZDRAVNO_NABL));
    }

    void evaluationWithoutMarkingLeavesTheMarks()
    {
        load();
        set(QStringLiteral("IV_2_LPS"), 1);
        // The marks set here are the ones the non-marking passes below must leave, even though the
        // data then satisfy rule 21.
        engine().ValidateRule(21, true);
        QVERIFY(marks().isMarked(edtIV_2_LPS_BROI));
        QSignalSpy changed(&marks(), &FieldMarks::markedChanged);

        makeSatisfying();
        QVERIFY(engine().ValidateRule(21, false));
        QString greshki;
        QVERIFY(engine().CheckValidations(false, greshki));
        const auto list = engine().RecheckFieldRules(edtIV_2_LPS_BROI, false);
        // The entering list already reports rule 21 as satisfied while its marks stay on.
        QCOMPARE(list->satisfied, (QList<FieldRuleList::Entry>{{21, kText21}}));
        QVERIFY(marks().isMarkedBy(edtIV_2_LPS_BROI, 21));
        QVERIFY(marks().isMarkedBy(rdpnlIV_2_LPS, 21));
        QCOMPARE(changed.size(), 0);

        // With marking, the same data clear them.
        QVERIFY(engine().CheckValidations(true, greshki));
        QVERIFY(marks().markedFields().isEmpty());
    }

    void violationTexts_data()
    {
        // unset names columns cleared from a satisfying declaration; greshki is the exact text
        // CheckValidations must leave.
        QTest::addColumn<QStringList>("unset");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("greshki");
        QTest::newRow("none violated") << QStringList() << true << QString();
        QTest::newRow("one violated") << QStringList{"IV_2_LPS_BROI"} << false << " - " + kText21;
        // Texts come in ascending rule code whatever order the columns were cleared in, each
        // prefixed " - " and joined by "\n\r\n\r".
        QTest::newRow("two violated, ascending codes")
            << QStringList{"IV_2_POVECHE_OT_1_LPS", "IV_2_LPS_BROI"} << false
            << " - " + kText21 + "\n\r\n\r - " + kText23;
    }
    void violationTexts()
    {
        QFETCH(QStringList, unset);
        load();
        makeSatisfying();
        for (const QString &c : unset)
            set(c, QVariant());

        // The earlier content must be replaced, not appended to: with nothing violated greshki
        // ends empty.
        QString greshki = QStringLiteral("left over from an earlier check");
        QTEST(engine().CheckValidations(false, greshki), "result");
        QTEST(greshki, "greshki");
    }

    void missingTextStillCounts()
    {
        exec(db(), QStringLiteral("delete from PRAVILA where PRAVILO_CODE = 23"));
        load();
        makeSatisfying();
        set(QStringLiteral("IV_2_POVECHE_OT_1_LPS"), QVariant());
        QString greshki;
        QVERIFY(!engine().CheckValidations(false, greshki));
        // Rule 23 still fails the check; with no text its entry is the bare prefix.
        QCOMPARE(greshki, QStringLiteral(" - "));
    }

    // Each pass reads the lists as stored when it runs, and leaves the connection's
    // transactions as it found them.
    void passesReadTheListsAfresh()
    {
        load();
        makeSatisfying();
        const auto violated = [this] {
            QList<int> rules;
            // violatedRules() evaluates at the time of the call, so it sees the delete at once.
            for (const auto &e : engine().violatedRules())
                rules.append(e.rule);
            return rules;
        };
        QString greshki;
        QVERIFY2(engine().CheckValidations(false, greshki), qPrintable(greshki));

        exec(db(), QStringLiteral("delete from II_KID"));
        QCOMPARE(violated(), QList<int>{13});
        QVERIFY(!engine().CheckValidations(false, greshki));
        // No transaction is left open after a pass.
        QVERIFY(db().transaction());
        QVERIFY(db().rollback());

        // Inside the caller's transaction the pass sees its rows, and the caller's
        // rollback still takes them away.
        QVERIFY(db().transaction());
        exec(db(),
             QStringLiteral("insert into II_KID (II_KID_CODE, DEKLARACIA_CODE, KID_CODE) "
                            "values (2, 1, 1)"));
        QVERIFY2(engine().CheckValidations(false, greshki), qPrintable(greshki));
        QVERIFY(db().rollback());
        QCOMPARE(violated(), QList<int>{13});
    }

    void fieldListShowsViolatedFirst()
    {
        // Rule 300 has no condition and 254 is retired; only 300 shows, among the satisfied.
        link(300, rdpnlIV_2_LPS);
        link(254, rdpnlIV_2_LPS);
        setText(300, QStringLiteral("Без условие"));
        load();
        set(QStringLiteral("IV_2_LPS"), 1);
        set(QStringLiteral("IV_2_LPS_BROI"), 5);

        // With the first count 5 and the second empty, rule 21 holds and 23 fails; the violated
        // list comes first and entering marks nothing.
        const auto list = engine().RecheckFieldRules(rdpnlIV_2_LPS, false);
        QVERIFY(list.has_value());
        QCOMPARE(list->violated, (QList<FieldRuleList::Entry>{{23, kText23}}));
        QCOMPARE(
            list->satisfied,
            (QList<FieldRuleList::Entry>{{21, kText21}, {300, QStringLiteral("Без условие")}}));
        QVERIFY(marks().markedFields().isEmpty());
    }

    void fieldWithoutLinks_data()
    {
        QTest::addColumn<int>("field");
        // Field 7 has its links deleted below; 0 is the code of a control that has none.
        QTest::newRow("no links") << 7;
        QTest::newRow("control without a code") << 0;
    }
    void fieldWithoutLinks()
    {
        QFETCH(int, field);
        exec(db(), QStringLiteral("delete from POLETA_PRAVILA where POLE_CODE = 7"));
        load();
        set(QStringLiteral("IV_2_LPS"), 1);
        engine().ValidateRule(21, true);
        const QList<int> before = marks().markedFields();

        const auto entering = engine().RecheckFieldRules(field, false);
        QVERIFY(entering.has_value());
        QVERIFY(entering->isEmpty());
        // Leaving such a field returns no list and leaves the marks set by rule 21 as they were.
        QVERIFY(!engine().RecheckFieldRules(field, true).has_value());
        QCOMPARE(marks().markedFields(), before);
    }

    void outOfRangeCodesAreSatisfied()
    {
        load();
        set(QStringLiteral("IV_2_LPS"), 1);
        // 0, -5 and 335 lie outside the rule codes: each reads as satisfied and marks nothing,
        // even with data that violate rule 21.
        for (int code : {0, -5, 335})
            QVERIFY(engine().ValidateRule(code, true));
        QVERIFY(marks().markedFields().isEmpty());
    }

    void rowsAreReadAsTheEditorHoldsThem()
    {
        load();
        set(QStringLiteral("IV_2_LPS"), 1);
        QVERIFY(!engine().ValidateRule(21, false));
        // Dropped edits are gone for the rules too.
        m_row1->cancel();
        // cancel() drops the unsaved answer, so rule 21 has nothing left to fail on.
        QVERIFY(engine().ValidateRule(21, false));
        // Without rows nothing is answered "yes".
        engine().setDeclaration(nullptr, nullptr);
        QVERIFY(engine().ValidateRule(21, false));
    }
};

QTEST_GUILESS_MAIN(TestValidacii)
#include "tst_validacii.moc"
