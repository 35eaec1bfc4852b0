// The rules of Section IV, items 21 to 36, over a declaration that satisfies every rule
// with one change at a time.
#include "columncatalogue.h"
#include "database.h"
#include "items13to36.h"
#include "opendeclaration.h"
#include "rowsource.h"
#include "ruletable.h"
#include "ruletest.h"
#include "tdmmain.h"
#include "tdmvalidacii.h"
#include "testdb.h"

#include <QTest>

using namespace kesp;
using namespace kesp::rules;
using namespace kesp::storage;

namespace {

// Field codes of the controls these rules mark.
constexpr int edtIV_1_OBSHT_BROI_RM = 18;
constexpr int rdpnlIV_2_LPS = 19;
constexpr int edtIV_2_LPS_BROI = 20;
constexpr int edtIV_2_POVECHE_OT_1_LPS = 21;
constexpr int grIV_2_OBUCHENIE = 22;
constexpr int rdpnlIV_3_OCENEN_RISK = 23;
constexpr int edtIV_3_BROI_RRT = 24;
constexpr int chkIV_3_NE_SA_PREDPRIETI_MERKI = 25;
constexpr int chkIV_3_PREDPRIETI_MERKI_ORG = 26;
constexpr int chkIV_3_PREDPRIETI_MERKI_TECH = 27;
constexpr int chkIV_3_KONSULTACII = 28;
constexpr int chkIV_3_OBUCHENIE = 29;
constexpr int chkIV_3_INFO = 30;
constexpr int chkIV_3_DRUGI = 31;
constexpr int edtIV_3_DRUGI_TEXT = 32;
constexpr int edtIV_3_TEHN_SREDSTVA = 33;
constexpr int edtIV_3_MED_OCENKA_BROI = 34;
constexpr int rdpnlIV_4_VIDEO_DISPLEI = 36;
constexpr int edtIV_4_OBSHT_BROI = 37;
constexpr int edtIV_4_PREGLED_OCHI = 38;
constexpr int edtIV_4_OSIGURENI_SREDSTVA_KOR = 39;
constexpr int edtIV_1_RABOTA_OTKRITO_O = 113;
constexpr int edtIV_1_RABOTA_PODZEM_O = 116;
constexpr int edtIV_1_RABOTA_VAZDUHA_O = 119;
constexpr int edtIV_1_RABOTA_VODA_O = 122;
constexpr int edtIV_1_NADOMNI_RM = 125;
constexpr int edtIV_4_NAD_POLOVINATA_RV = 126;
constexpr int edtIV_4_PREGLED_OCHI_OPLAKVANE = 127;
constexpr int edtIV_1_PODVIJNI_RM = 200;
constexpr int edtIV_1_PRAH_BROI = 205;
constexpr int edtIV_1_ION_LACHENIA = 213;
constexpr int edtIV_2_GLAVA_BROI = 223;
constexpr int chkIV_2_GLAVA = 234;
constexpr int edtIV_3_BROI_RRT_M = 245;
constexpr int edtIV_3_BROI_RRT_J = 246;
constexpr int chkIV_1_RABOTA_OTKRITO = 322;
constexpr int chkIV_1_PRAH = 330;
constexpr int chkIV_1_ION_LACHENIA = 338;
constexpr int chkIV_1_DRUGI = 375;
constexpr int edtIV_1_DRUGI_TEXT = 376;

// The one declaration that every row opens and changes.
constexpr int kDocument = 1;

using Changes = QVariantMap;

// Every box and count of item 26 empty.
Changes noEquipment()
{
    // Every tick is false and every count is a null QVariant. Rows that empty a work-place count
    // merge this in so that no item-26 count is left to be weighed against it.
    Changes c;
    for (const items::TickWithCount &t : items::protectiveEquipment()) {
        c.insert(QLatin1String(t.tick), false);
        c.insert(QLatin1String(t.count), QVariant());
    }
    return c;
}

Changes noHandlingMeasures()
{
    // Clears the three measure boxes, the technical text and the other-measure text. The loop then
    // clears each organisational kind, so no handling measure stays ticked.
    Changes c{{items::noMeasures.column, false},
              {items::organisationalMeasures.column, false},
              {items::technicalMeasures.column, false},
              {items::technicalMeasuresText, QVariant()},
              {items::otherMeasureText, QVariant()}};
    // Every organisational kind is unticked as well, so rule 27 sees no measure of any kind.
    for (const items::Tick &t : items::organisationalKinds())
        c.insert(QLatin1String(t.column), false);
    return c;
}

Changes merged(Changes a, const Changes &b)
{
    // QMap::insert of a whole map overwrites keys that are already in a, so b wins on any column
    // the two share. a is a by-value parameter and b is a const reference, so neither caller map
    // changes.
    a.insert(b);
    return a;
}

} // namespace

class TestRulesSectionIVItems21To36 : public test::RuleTest
{
    Q_OBJECT

public:
    TestRulesSectionIVItems21To36()
        : RuleTest(rulesOfSectionIVItems21To36())
    {
    }

private slots:
    // Each row starts from the declaration that satisfies every rule, so a row lists only what it
    // changes.
    void init() { openSatisfying(kDocument); }
    void cleanup() { closeAll(); }

    void declarations_data()
    {
        // Changes is a QVariantMap keyed by column name. A null QVariant empties the column.
        QTest::addColumn<Changes>("changes"); // to the satisfying declaration
        QTest::addColumn<QList<int>>("violated");
        QTest::addColumn<QList<int>>("marked");

        const QVariant null;
        const QList<int> none;

        // With no change, no rule may fire. Otherwise every row below would fail for a reason of
        // its own.
        QTest::newRow("all satisfied") << Changes{} << none << none;

        // Item 21.
        QTest::newRow("no work places")
            << Changes{{"IV_1_OBSHT_BROI_RM", 0}} << QList<int>{19, 79, 149, 150}
            << QList<int>{edtIV_1_OBSHT_BROI_RM,
                          edtIV_2_LPS_BROI,
                          edtIV_1_PODVIJNI_RM,
                          edtIV_1_NADOMNI_RM,
                          edtIV_1_RABOTA_OTKRITO_O,
                          edtIV_1_RABOTA_PODZEM_O,
                          edtIV_1_RABOTA_VAZDUHA_O,
                          edtIV_1_RABOTA_VODA_O};
        // An empty total breaks only 19 once every count bounded by it is emptied too and
        // protective equipment is answered 2.
        QTest::newRow("work places empty, nothing else counted")
            << merged(noEquipment(),
                      Changes{{"IV_1_OBSHT_BROI_RM", null},
                              {"IV_1_PODVIJNI_RM", null},
                              {"IV_1_RABOTA_OTKRITO", false},
                              {"IV_1_RABOTA_OTKRITO_O", null},
                              {"IV_1_RABOTA_OTKRITO_M", null},
                              {"IV_1_RABOTA_OTKRITO_J", null},
                              {"IV_2_LPS", 2},
                              {"IV_2_LPS_BROI", null}})
            << QList<int>{19} << QList<int>{edtIV_1_OBSHT_BROI_RM};
        // With the 12 work places named by the row "against 12" below, 13 home work places exceed
        // the total both alone (78) and together with the mobile ones (149). 5 breaks only 149 and
        // 4 passes, so the mobile places stand at 8, and 8 + 4 = 12.
        QTest::newRow("home work above all work places")
            << Changes{{"IV_1_NADOMNI_RM", 13}} << QList<int>{78, 149}
            << QList<int>{edtIV_1_OBSHT_BROI_RM, edtIV_1_NADOMNI_RM, edtIV_1_PODVIJNI_RM};
        QTest::newRow("mobile and home work together above all work places")
            << Changes{{"IV_1_NADOMNI_RM", 5}} << QList<int>{149}
            << QList<int>{edtIV_1_OBSHT_BROI_RM, edtIV_1_NADOMNI_RM, edtIV_1_PODVIJNI_RM};
        QTest::newRow("mobile and home work equal to all work places")
            << Changes{{"IV_1_NADOMNI_RM", 4}} << none << none;
        // 13 places with protective equipment exceed the 12 work places, which breaks 79.
        QTest::newRow("protective equipment at more places than there are")
            << Changes{{"IV_2_LPS_BROI", 13}} << QList<int>{79}
            << QList<int>{edtIV_1_OBSHT_BROI_RM, edtIV_2_LPS_BROI};

        // Item 22: work places need at least 1, and all of them fit into item 21.
        QTest::newRow("outdoor work ticked with 0 work places")
            << Changes{{"IV_1_RABOTA_OTKRITO_O", 0}, {"IV_1_RABOTA_OTKRITO_M", 0}}
            << QList<int>{265} << QList<int>{chkIV_1_RABOTA_OTKRITO, edtIV_1_RABOTA_OTKRITO_O};
        // Dust counts workers, and 0 is accepted there. A ticked outdoor-work box with a total of
        // 0 breaks 265.
        QTest::newRow("dust ticked with 0 workers")
            << Changes{{"IV_1_PRAH_BROI", 0}} << none << none;
        // An empty total breaks the same rule 265 as a zero does.
        QTest::newRow("outdoor work ticked, total empty")
            << Changes{{"IV_1_RABOTA_OTKRITO_O", null}} << QList<int>{265}
            << QList<int>{chkIV_1_RABOTA_OTKRITO, edtIV_1_RABOTA_OTKRITO_O};
        // The total of item 22 need not equal men plus women: 5 passes here. The manual-handling
        // total of 5 against 2 and 2 breaks 195 below.
        QTest::newRow("a total of item 22 apart from men and women")
            << Changes{{"IV_1_RABOTA_OTKRITO_O", 5}} << none << none;
        // Four conditions ticked with 3 each add up to 12, which fits the base declaration's work
        // places. The next row lowers those to 10 and rule 150 fires.
        const Changes fourTimesThree{{"IV_1_RABOTA_OTKRITO", true},
                                     {"IV_1_RABOTA_OTKRITO_O", 3},
                                     {"IV_1_RABOTA_PODZEM", true},
                                     {"IV_1_RABOTA_PODZEM_O", 3},
                                     {"IV_1_RABOTA_VAZDUHA", true},
                                     {"IV_1_RABOTA_VAZDUHA_O", 3},
                                     {"IV_1_RABOTA_VODA", true},
                                     {"IV_1_RABOTA_VODA_O", 3}};
        QTest::newRow("3+3+3+3 special work places against 10")
            << merged(fourTimesThree, {{"IV_1_OBSHT_BROI_RM", 10}}) << QList<int>{150}
            << QList<int>{edtIV_1_OBSHT_BROI_RM,
                          edtIV_1_RABOTA_OTKRITO_O,
                          edtIV_1_RABOTA_PODZEM_O,
                          edtIV_1_RABOTA_VAZDUHA_O,
                          edtIV_1_RABOTA_VODA_O};
        QTest::newRow("3+3+3+3 special work places against 12") << fourTimesThree << none << none;
        // Unticking the water box does not drop its total of 5 from the sum that rule 150 checks
        // against the work places.
        QTest::newRow("an unticked condition's total still counts against all work places")
            << Changes{{"IV_1_RABOTA_VODA", false}, {"IV_1_RABOTA_VODA_O", 5}} << QList<int>{150}
            << QList<int>{edtIV_1_OBSHT_BROI_RM,
                          edtIV_1_RABOTA_OTKRITO_O,
                          edtIV_1_RABOTA_PODZEM_O,
                          edtIV_1_RABOTA_VAZDUHA_O,
                          edtIV_1_RABOTA_VODA_O};

        // Items 23, 24 and 26: a ticked box needs its count; the count of an unticked box
        // is never asked for, whatever it holds.
        const auto catalogueField = [](const char *column) {
            // Looks up the field code of a DEKLARACIA column through ColumnCatalogue, so the
            // expected marks follow the catalogue rather than the constants above.
            return ColumnCatalogue::find(QStringLiteral("DEKLARACIA"), QLatin1String(column))
                ->fieldCode;
        };
        // Each tick-with-count entry of items 23, 24 and 26 gives two rows. Ticked with an empty
        // count, it breaks its rule and marks both fields; unticked with 7, it passes.
        for (const auto *table :
             {&items::workOrganisation(), &items::hazards(), &items::protectiveEquipment()}) {
            for (const items::TickWithCount &t : *table) {
                QTest::addRow("%s ticked, count empty", t.tick)
                    << Changes{{t.tick, true}, {t.count, null}} << QList<int>{t.rule}
                    << QList<int>{catalogueField(t.tick), catalogueField(t.count)};
                QTest::addRow("%s unticked, count 7", t.tick)
                    << Changes{{t.tick, false}, {t.count, 7}} << none << none;
            }
        }
        for (const items::TickWithGroup &g : items::specialConditions()) {
            // The total column of a special condition is its prefix followed by 'O', the letter
            // that ends totals such as IV_1_RABOTA_OTKRITO_O.
            const QByteArray total = QByteArray(g.prefix) + 'O';
            QTest::addRow("%s ticked, total empty", g.tick)
                << Changes{{g.tick, true}, {total, null}} << QList<int>{g.rule}
                << QList<int>{catalogueField(g.tick), catalogueField(total.constData())};
            // An unticked condition with a total of 1 passes its own rule. The sum rule 150 is
            // covered by the rows above.
            QTest::addRow("%s unticked, total 1", g.tick)
                << Changes{{g.tick, false}, {total, 1}} << none << none;
        }
        // The count of ionising radiation has an edit of its own name, same field code.
        QTest::newRow("ionising radiation ticked without count")
            << Changes{{"IV_1_ION_LACHENIA", true}} << QList<int>{281}
            << QList<int>{chkIV_1_ION_LACHENIA, edtIV_1_ION_LACHENIA};
        // Only the count is emptied, so dust and head protection are ticked in the base
        // declaration.
        QTest::newRow("dust ticked without count")
            << Changes{{"IV_1_PRAH_BROI", null}} << QList<int>{273}
            << QList<int>{chkIV_1_PRAH, edtIV_1_PRAH_BROI};
        QTest::newRow("head protection ticked with a blank count")
            << Changes{{"IV_2_GLAVA_BROI", null}} << QList<int>{173}
            << QList<int>{chkIV_2_GLAVA, edtIV_2_GLAVA_BROI};
        // Three blanks are no text for rule 330. The next rows show that a real text passes, and
        // that a text without its box is not checked.
        QTest::newRow("other hazard ticked without text")
            << Changes{{"IV_1_DRUGI", true}, {"IV_1_DRUGI_TEXT", "   "}} << QList<int>{330}
            << QList<int>{chkIV_1_DRUGI, edtIV_1_DRUGI_TEXT};
        QTest::newRow("other hazard ticked with text")
            << Changes{{"IV_1_DRUGI", true}, {"IV_1_DRUGI_TEXT", "работа в близост до пътя"}}
            << none << none;
        QTest::newRow("other hazard text without the box")
            << Changes{{"IV_1_DRUGI", false}, {"IV_1_DRUGI_TEXT", "работа в близост до пътя"}}
            << none << none;

        // Items 25 to 28.
        QTest::newRow("protective equipment not needed, all counts empty")
            << merged(noEquipment(),
                      Changes{{"IV_2_LPS", 2},
                              {"IV_2_LPS_BROI", null},
                              {"IV_2_POVECHE_OT_1_LPS", null},
                              {"IV_2_OBUCHENIE", null}})
            << none << none;
        // An empty answer and 0 both break 20, so 0 is not among the accepted answers of the
        // group.
        QTest::newRow("protective equipment unanswered")
            << Changes{{"IV_2_LPS", null}} << QList<int>{20} << QList<int>{rdpnlIV_2_LPS};
        QTest::newRow("protective equipment answered 0")
            << Changes{{"IV_2_LPS", 0}} << QList<int>{20} << QList<int>{rdpnlIV_2_LPS};
        // A "yes" needs two counts, and each has its own rule, 21 and 23. The group is marked
        // together with both edits.
        QTest::newRow("protective equipment needed, both counts empty")
            << Changes{{"IV_2_LPS_BROI", null}, {"IV_2_POVECHE_OT_1_LPS", null}}
            << QList<int>{21, 23}
            << QList<int>{rdpnlIV_2_LPS, edtIV_2_LPS_BROI, edtIV_2_POVECHE_OT_1_LPS};
        // A 0 fills the second count.
        QTest::newRow("protective equipment needed, no one has more than one: 0")
            << Changes{{"IV_2_POVECHE_OT_1_LPS", 0}} << none << none;
        QTest::newRow("protective equipment needed, training unanswered")
            << Changes{{"IV_2_OBUCHENIE", null}} << QList<int>{24}
            << QList<int>{rdpnlIV_2_LPS, grIV_2_OBUCHENIE};

        // Items 29 to 32.
        QTest::newRow("manual handling unanswered")
            << Changes{{"IV_3_OCENEN_RISK", null}} << QList<int>{25}
            << QList<int>{rdpnlIV_3_OCENEN_RISK};
        // With the risk assessed, ticking none of the three measure boxes breaks 27. The "no
        // measures" box alone passes, and answer 2 to the risk question drops the demand.
        QTest::newRow("risk assessed, no measure ticked")
            << noHandlingMeasures() << QList<int>{27}
            << QList<int>{rdpnlIV_3_OCENEN_RISK,
                          chkIV_3_NE_SA_PREDPRIETI_MERKI,
                          chkIV_3_PREDPRIETI_MERKI_ORG,
                          chkIV_3_PREDPRIETI_MERKI_TECH};
        QTest::newRow("risk assessed, no measures taken")
            << merged(noHandlingMeasures(), {{items::noMeasures.column, true}}) << none << none;
        QTest::newRow("risk not assessed, no measure ticked")
            << merged(noHandlingMeasures(), {{"IV_3_OCENEN_RISK", 2}}) << none << none;
        // Emptying all three worker counts breaks 26, which marks the total and the risk group but
        // neither the men nor the women.
        QTest::newRow("risk assessed, workers empty")
            << Changes{{"IV_3_BROI_RRT", null},
                       {"IV_3_BROI_RRT_M", null},
                       {"IV_3_BROI_RRT_J", null}}
            << QList<int>{26} << QList<int>{edtIV_3_BROI_RRT, rdpnlIV_3_OCENEN_RISK};
        // Here the total must equal men plus women, so 5 against 2 and 2 breaks 195.
        QTest::newRow("total 5 of men 2 and women 2")
            << Changes{{"IV_3_BROI_RRT", 5}, {"IV_3_BROI_RRT_M", 2}, {"IV_3_BROI_RRT_J", 2}}
            << QList<int>{195}
            << QList<int>{edtIV_3_BROI_RRT, edtIV_3_BROI_RRT_M, edtIV_3_BROI_RRT_J};
        // Answer 3 to the risk question drops every demand of the items after it, even with all of
        // them emptied.
        QTest::newRow("no manual handling, all of items 30 to 32 empty")
            << merged(noHandlingMeasures(),
                      Changes{{"IV_3_OCENEN_RISK", 3},
                              {"IV_3_BROI_RRT", null},
                              {"IV_3_BROI_RRT_M", null},
                              {"IV_3_BROI_RRT_J", null},
                              {"IV_3_MED_OCENKA_BROI", null}})
            << none << none;
        // Clearing these two kinds breaks 31, so the base declaration ticks no other
        // organisational kind. All kind boxes are marked with the organisational box.
        QTest::newRow("organisational measures of no kind")
            << Changes{{"IV_3_OBUCHENIE", false}, {"IV_3_INFO", false}} << QList<int>{31}
            << QList<int>{chkIV_3_PREDPRIETI_MERKI_ORG,
                          chkIV_3_KONSULTACII,
                          chkIV_3_OBUCHENIE,
                          chkIV_3_INFO,
                          chkIV_3_DRUGI};
        // One blank is no text for rule 28.
        QTest::newRow("other organisational measure without text")
            << Changes{{"IV_3_DRUGI", true}, {"IV_3_DRUGI_TEXT", " "}} << QList<int>{28}
            << QList<int>{chkIV_3_DRUGI, edtIV_3_DRUGI_TEXT};
        QTest::newRow("technical means without description")
            << Changes{{"IV_3_TEHN_SREDSTVA", null}} << QList<int>{29}
            << QList<int>{chkIV_3_PREDPRIETI_MERKI_TECH, edtIV_3_TEHN_SREDSTVA};
        QTest::newRow("risk assessed, medical assessment empty")
            << Changes{{"IV_3_MED_OCENKA_BROI", null}} << QList<int>{30}
            << QList<int>{rdpnlIV_3_OCENEN_RISK, edtIV_3_MED_OCENKA_BROI};

        // Items 33 to 36.
        QTest::newRow("display screens unanswered")
            << Changes{{"IV_4_VIDEO_DISPLEI", null}} << QList<int>{32}
            << QList<int>{rdpnlIV_4_VIDEO_DISPLEI};
        const Changes noScreenCounts{{"IV_4_OBSHT_BROI", null},
                                     {"IV_4_NAD_POLOVINATA_RV", null},
                                     {"IV_4_PREGLED_OCHI", null},
                                     {"IV_4_PREGLED_OCHI_OPLAKVANE", null},
                                     {"IV_4_OSIGURENI_SREDSTVA_KOR", null}};
        // Emptying all five counts breaks 33, 34 and 35. The over-half and complaint counts are
        // emptied too, but no rule marks them.
        QTest::newRow("risk of screens assessed, counts empty")
            << noScreenCounts << QList<int>{33, 34, 35}
            << QList<int>{rdpnlIV_4_VIDEO_DISPLEI,
                          edtIV_4_OBSHT_BROI,
                          edtIV_4_PREGLED_OCHI,
                          edtIV_4_OSIGURENI_SREDSTVA_KOR};
        QTest::newRow("no work places with screens, counts empty")
            << merged(noScreenCounts, {{"IV_4_VIDEO_DISPLEI", 3}}) << none << none;
        // Zeros fill every screen count.
        QTest::newRow("screens assessed, all counts 0")
            << Changes{{"IV_4_OBSHT_BROI", 0},
                       {"IV_4_NAD_POLOVINATA_RV", 0},
                       {"IV_4_PREGLED_OCHI", 0},
                       {"IV_4_OSIGURENI_SREDSTVA_KOR", 0}}
            << none << none;
        // For rule 33, -1 does not count as filled. The over-half count is set to -1 as well, so
        // it stays not above the screen workers and rule 85 holds.
        QTest::newRow("screens assessed, screen workers -1")
            << Changes{{"IV_4_OBSHT_BROI", -1}, {"IV_4_NAD_POLOVINATA_RV", -1}} << QList<int>{33}
            << QList<int>{rdpnlIV_4_VIDEO_DISPLEI, edtIV_4_OBSHT_BROI};
        // Answer 3 drops rule 33, whatever the counts hold.
        QTest::newRow("no work places with screens, screen workers -1")
            << Changes{{"IV_4_VIDEO_DISPLEI", 3},
                       {"IV_4_OBSHT_BROI", -1},
                       {"IV_4_NAD_POLOVINATA_RV", -1}}
            << none << none;
        // 4 over-half workers exceed the screen workers of the base declaration, which breaks 85.
        QTest::newRow("more than half the time above all screen workers")
            << Changes{{"IV_4_NAD_POLOVINATA_RV", 4}} << QList<int>{85}
            << QList<int>{edtIV_4_NAD_POLOVINATA_RV, edtIV_4_OBSHT_BROI};
        QTest::newRow("eye tests on complaint above all eye tests")
            << Changes{{"IV_4_PREGLED_OCHI_OPLAKVANE", 4}} << QList<int>{86}
            << QList<int>{edtIV_4_PREGLED_OCHI_OPLAKVANE, edtIV_4_PREGLED_OCHI};
    }
    void declarations()
    {
        // Takes the current row. setAll applies its changes to the open declaration before
        // verifyViolated compares the violations and marks.
        QFETCH(Changes, changes);
        QFETCH(QList<int>, violated);
        QFETCH(QList<int>, marked);

        setAll(changes);
        verifyViolated(violated, marked);
    }

    // Every rule of the table is known to the user by a text and to the editor by its fields.
    void everyRuleHasTextAndFields()
    {
        const QList<int> codes = ownCodes();
        // The table must hold exactly 61 rules.
        QCOMPARE(codes.size(), 61);
        for (int code : codes) {
            const QString where = QStringLiteral("rule %1").arg(code);
            // For each code, TdmValidacii::hasCondition must accept it, and its text must start
            // with the section prefix, fit in 255 characters and end with a full stop.
            QVERIFY2(TdmValidacii::hasCondition(code), qPrintable(where));
            const QString text = m_engine->pravilo(code).InfoText;
            // Section IV in Latin letters, as the texts that the program fixes write it.
            QVERIFY2(text.startsWith(QStringLiteral("Раздел IV, т. ")),
                     qPrintable(where + QStringLiteral(": ") + text));
            QVERIFY2(text.size() <= 255 && text.endsWith(QLatin1Char('.')), qPrintable(where));
            verifyFieldsOf(code);
            // Stops at the first failing rule so its messages are not repeated for every later
            // one.
            if (QTest::currentTestFailed())
                return;
        }
    }

    // The texts of items 23 and 24 name the box by its caption on the page.
    void countRuleTextsQuoteTheCaption()
    {
        // Pairs each table with its item number, 23 for work organisation and 24 for hazards.
        // Every rule text is rebuilt from that number and the entry's UTF-8 caption, and compared
        // whole.
        for (const auto &[table, item] :
             {std::pair{&items::workOrganisation(), 23}, std::pair{&items::hazards(), 24}}) {
            for (const items::TickWithCount &t : *table)
                QCOMPARE(m_engine->pravilo(t.rule).InfoText,
                         QStringLiteral("Раздел IV, т. %1 - Полето \"Брой работещи\" е "
                                        "задължително при маркирано поле \"%2\".")
                             .arg(item)
                             .arg(QString::fromUtf8(t.caption)));
        }
        // Rule 268 of item 22 is checked on its own, with its caption quoted in full.
        QCOMPARE(m_engine->pravilo(268).InfoText,
                 QStringLiteral("Раздел IV, т. 22 - Полето \"Брой общо\" е задължително при "
                                "маркирано поле \"работа на и под водата\"."));
    }

    // The option group of item 25 lists its rules, the violated ones first, and stays marked
    // until both counts that a "yes" needs are filled.
    void protectiveEquipmentGroupStaysMarkedUntilBothCounts()
    {
        // Emptying both counts of a "yes" leaves rules 21 and 23 violated.
        setAll({{"IV_2_LPS_BROI", QVariant()}, {"IV_2_POVECHE_OT_1_LPS", QVariant()}});
        // With false, RecheckFieldRules reports the group's rules without placing any mark. Here
        // it lists violated 21 then 23, and satisfied 20 then 24.
        const auto list = m_engine->RecheckFieldRules(rdpnlIV_2_LPS, false);
        QVERIFY(list.has_value());
        QCOMPARE(list->violated.size(), 2);
        QCOMPARE(list->violated.at(0).rule, 21);
        QCOMPARE(list->violated.at(1).rule, 23);
        QCOMPARE(list->satisfied.size(), 2);
        QCOMPARE(list->satisfied.at(0).rule, 20);
        QCOMPARE(list->satisfied.at(1).rule, 24);
        // The non-marking recheck leaves no field marked.
        QVERIFY(m_engine->fieldMarks().markedFields().isEmpty());

        // Rechecking with true marks the group. Filling the first count clears that edit's mark,
        // but the group stays marked while rule 23 still fails.
        m_engine->RecheckFieldRules(rdpnlIV_2_LPS, true);
        QVERIFY(m_engine->fieldMarks().isMarked(rdpnlIV_2_LPS));
        set(QStringLiteral("IV_2_LPS_BROI"), 4);
        m_engine->RecheckFieldRules(edtIV_2_LPS_BROI, true);
        QVERIFY(!m_engine->fieldMarks().isMarked(edtIV_2_LPS_BROI));
        QVERIFY(m_engine->fieldMarks().isMarked(rdpnlIV_2_LPS));
        set(QStringLiteral("IV_2_POVECHE_OT_1_LPS"), 0);
        // Filling the second count with 0 satisfies both rules, and no field is left marked.
        m_engine->RecheckFieldRules(edtIV_2_POVECHE_OT_1_LPS, true);
        QVERIFY(m_engine->fieldMarks().markedFields().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestRulesSectionIVItems21To36)
#include "tst_rules_section_iv_21_36.moc"
