/*
 * Tests the rule table of the five appendices with data-driven rows. Each row of declarations_data
 * holds four things: changes to the declaration's columns, detail rows keyed by table, the rule
 * codes expected to be violated and the field codes expected to be marked. init calls openEmpty
 * with kDocument before every row and cleanup closes everything after it, so each row starts over.
 * declarations hands each row to RuleTest::verifyDeclaration, with storeRow as the writer of
 * detail rows. everyRuleHasTextAndFields checks the table itself: how many rules it holds, the
 * shape of each rule's text and the fields each rule names.
 */
#include "appendixitems.h"
#include "database.h"
#include "opendeclaration.h"
#include "rowsource.h"
#include "ruletable.h"
#include "ruletest.h"
#include "schema.h"
#include "tablewriter.h"
#include "tdmmain.h"
#include "tdmvalidacii.h"
#include "testdb.h"

#include <QTest>

#include <span>

using namespace kesp;
using namespace kesp::rules;
using namespace kesp::storage;

namespace {

// Field codes of the controls the rules of Appendices 1 and 2 mark.
constexpr int edtP2_ZDRAVNO_NABL_BROI = 132;
constexpr int edtP2_A_OCENKA_ZS_BROI = 133;
constexpr int edtP2_A_REG_RABOTESHTI_BROI = 134;
constexpr int edtP1_RAB_SMP_BROI = 137;
constexpr int chkP1_SAM_MONTAJI = 143;
constexpr int edtP1_SAM_MONTAJI_BROI = 144;
constexpr int chkP1_SAVM_MONTAJI = 145;
constexpr int edtP1_SAVM_MONTAJI_BROI = 146;
constexpr int edtP1_KOORD_BZEIP_DA_BROI = 148;
constexpr int edtP1_KOORD_BZEIP_NE_BROI = 150;
constexpr int chkP1_KOORD_BZEISO_DA = 151;
constexpr int edtP1_KOORD_BZEISO_DA_BROI = 152;
constexpr int chkP1_KOORD_BZEISO_NE = 153;
constexpr int edtP1_KOORD_BZEISO_NE_BROI = 154;
constexpr int edtP1_PLAN_BZ_DA_BROI = 156;
constexpr int edtP1_PLAN_BZ_NE_BROI = 158;
constexpr int chkP1_INFO_TABELA_DA = 159;
constexpr int edtP1_INFO_TABELA_DA_BROI = 160;
constexpr int chkP1_INFO_TABELA_NE = 161;
constexpr int edtP1_INFO_TABELA_NE_BROI = 162;
constexpr int chkP2_HIM_AGENTI = 163;
constexpr int grP2_ZDRAVNO_NABL = 171;
constexpr int chkP2_KACEROGENI_MUTAGENI = 172;
constexpr int rdpnlP2_KM_OPASTNOST_EKSPL = 177;
constexpr int chkP2_AZBEST = 178;
constexpr int rdpnlP2_A_PREDPR_MERKI = 182;
constexpr int grP2_A_OCENKA_ZS = 183;
constexpr int grP2_A_REG_RABOTESHTI = 184;
constexpr int grdP2T4 = 186;
constexpr int grdP2T11 = 187;
constexpr int edtP2_KM_OPASTNOST_EKSPL_BROI = 188;
constexpr int edtP2_A_PREDPR_MERKI_TEKST = 189;
constexpr int edtP1_BROI_STROEJI = 251;
constexpr int rdpnlP1_INFO_RAB = 252;
constexpr int rdpnlP1_OBUCHENIE_RAB = 253;
constexpr int chkP2_DRUGI = 291;
constexpr int edtP2_DRUGI_TEXT = 292;
constexpr int chkP2_KM_DRUGI = 293;
constexpr int edtP2_KM_DRUGI_TEXT = 294;
constexpr int chkPrilojenie1 = 348;
constexpr int chkPrilojenie2 = 349;
constexpr int chkP1_POPULVASHT_E_STROITEL = 373;
// And of Appendices 3 to 5.
constexpr int grdIIKID = 35;
constexpr int edtIV_1_OBSHT_BROI_RM = 18;
constexpr int edtP3_KOMP_LICA_BROI = 131;
constexpr int edtP5_ZDRAVNO_NABL = 135;
constexpr int edtP5_BROJ_RAB_LPS = 136;
constexpr int rdpnlP3_RAZRESHENIA = 254;
constexpr int edtP3_RAZRESHENIA_BROI = 255;
constexpr int chkPrilojenie3 = 257;
constexpr int rdpnlP3_KOMP_LICA = 263;
constexpr int rdpnlP3_ZONI = 264;
constexpr int chkP3_ZONA0_20 = 265;
constexpr int chkP3_ZONA1_21 = 266;
constexpr int chkP3_ZONA2_22 = 267;
constexpr int chkP3_DRUGI = 268;
constexpr int mmoP3_DRUGI_TEXT = 269;
constexpr int edtP4_OSIG_SREDSTVA_BROI = 285;
constexpr int chkPrilojenie4 = 286;
constexpr int chkPrilojenie5 = 287;
constexpr int edtP5_EKIP_AVAR_SIT_BROI = 290;
constexpr int chkP5_EKIP_AVAR_SIT = 295;
constexpr int chkP3_RABOTNO_OBLEKLO = 370;
constexpr int edtP3_RABOTNO_OBLEKLO_BROI = 372;
constexpr int chkP1_POPULVASHT_E_PROEKTANT = 374;

// The document that init opens and that storeRow attaches every detail row to through
// DEKLARACIA_CODE.
constexpr int kDocument = 1;

using test::range;

} // namespace

// Each private slot is a Qt test function, and declarations runs once for each row of
// declarations_data. init and cleanup run around every row, so no row sees the changes of another.
class TestRulesAppendices : public test::RuleTest
{
    Q_OBJECT

public:
    // The rules of the five appendices.
    TestRulesAppendices()
        : RuleTest(rulesOfAppendices())
    {
    }

private:
    // Writes a detail row as a database written elsewhere may hold it: past the lengths
    // of the schema (an activity code longer than the register's five characters, say),
    // its column declared wider as such a database would have it.
    void storeRow(const QString &table, QVariantMap values)
    {
        // Every detail row is tied to document kDocument here, so callers pass only the row's own
        // columns. values is a by-value parameter, so the caller's map does not change.
        values.insert(QStringLiteral("DEKLARACIA_CODE"), kDocument);
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            // A declared length of zero or less leaves the column as it is. Otherwise, a value
            // whose string form is longer than the declared length widens the column to text(255)
            // before the insert. An example is "06.100" from the activity rows, which has six
            // characters.
            const int length = declaredLength(db(), table, it.key());
            if (length > 0 && it.value().toString().size() > length)
                alterColumnType(db(), table, it.key(), QStringLiteral("text(255)"));
        }
        // The insert comes only after every column of the row has been checked and widened.
        insertRow(db(), table, values);
    }

private slots:
    // Each row starts from openEmpty with kDocument and ends with closeAll.
    void init() { openEmpty({kDocument}); }
    void cleanup() { closeAll(); }

    void declarations_data()
    {
        // The four columns come from addDeclarationColumns: declaration changes, detail rows by
        // table, violated rules and marked fields.
        addDeclarationColumns();

        // A default QVariant stands for an empty field. same is an empty map that leaves the
        // declaration or its detail rows unchanged, and none expects no violation and no mark.
        const QVariant null;
        const QList<int> none;
        const QVariantMap same;
        const QList<int> filer{chkP1_POPULVASHT_E_STROITEL, chkP1_POPULVASHT_E_PROEKTANT};
        // worksAndSites adds the two works counts and the count of sites to the two filer boxes.
        // Several rows below reuse it, and filer, as the fields they expect marked.
        const QList<int> worksAndSites =
            QList<int>{edtP1_SAM_MONTAJI_BROI, edtP1_SAVM_MONTAJI_BROI, edtP1_BROI_STROEJI} + filer;
        // Turns appendix 1 off together with both filer boxes. Rows built on this map show which
        // rules hold whether or not the switch is on.
        const QVariantMap appendix1Off{{"P1_PRIL_E_POPULNENO", false},
                                       {"P1_POPULVASHT_E_STROITEL", false},
                                       {"P1_POPULVASHT_E_PROEKTANT", false}};

        // With no change, no rule may fire. Otherwise every row that expects none would fail for a
        // reason of its own.
        QTest::newRow("all satisfied") << same << same << none << none;

        // Appendix 1: who fills it in, and the sites.
        QTest::newRow("appendix 1 off, counts kept") << appendix1Off << same << none << none;
        // The sums of counts hold whether the appendix is marked or not.
        QVariantMap plansAboveSites = appendix1Off;
        // With appendix 1 off, 5 safety plans still break rule 208. The rule marks both plan
        // counts and the count of sites that bounds them.
        plansAboveSites.insert(QStringLiteral("P1_PLAN_BZ_DA_BROI"), 5);
        QTest::newRow("appendix 1 off, plans above the sites")
            << plansAboveSites << same << QList<int>{208}
            << QList<int>{edtP1_PLAN_BZ_DA_BROI, edtP1_PLAN_BZ_NE_BROI, edtP1_BROI_STROEJI};
        // With neither filer box ticked, rule 291 marks both boxes and the appendix switch.
        QTest::newRow("neither builder nor designer")
            << QVariantMap{{"P1_POPULVASHT_E_STROITEL", false},
                           {"P1_POPULVASHT_E_PROEKTANT", false}}
            << same << QList<int>{291} << (filer + QList<int>{chkPrilojenie1});
        // An empty count of sites breaks rules 208, 209, 302 and 333, which the rows below tie to
        // counts bounded by the sites, and rule 210 as well. Every count measured against the
        // sites is marked, together with the switch.
        QTest::newRow("no sites") << QVariantMap{{"P1_BROI_STROEJI", null}} << same
                                  << QList<int>{208, 209, 210, 302, 333}
                                  << (worksAndSites + QList<int>{chkPrilojenie1,
                                                                 edtP1_KOORD_BZEIP_DA_BROI,
                                                                 edtP1_KOORD_BZEIP_NE_BROI,
                                                                 edtP1_PLAN_BZ_DA_BROI,
                                                                 edtP1_PLAN_BZ_NE_BROI,
                                                                 edtP1_INFO_TABELA_DA_BROI,
                                                                 edtP1_INFO_TABELA_NE_BROI});
        // With the designer box off, rule 301 holds only once the works counts reach the sites.
        // The next row differs from this one only by setting P1_SAVM_MONTAJI_BROI to 2, and that
        // is enough to pass.
        QTest::newRow("builder alone, works short of the sites")
            << QVariantMap{{"P1_POPULVASHT_E_PROEKTANT", false}} << same << QList<int>{301}
            << worksAndSites;
        QTest::newRow("builder alone, works make the sites")
            << QVariantMap{{"P1_POPULVASHT_E_PROEKTANT", false}, {"P1_SAVM_MONTAJI_BROI", 2}}
            << same << none << none;
        // With both filer boxes ticked, the works may not exceed the sites. Raising
        // P1_SAM_MONTAJI_BROI to 3 breaks rule 333.
        QTest::newRow("builder and designer, works above the sites")
            << QVariantMap{{"P1_SAM_MONTAJI_BROI", 3}} << same << QList<int>{333} << worksAndSites;
        // When neither way of working is ticked, rule 214 marks both boxes and the builder box.
        QTest::newRow("builder, no way of working")
            << QVariantMap{{"P1_SAM_MONTAJI", false}, {"P1_SAVM_MONTAJI", false}} << same
            << QList<int>{214}
            << QList<int>{chkP1_SAM_MONTAJI, chkP1_SAVM_MONTAJI, chkP1_POPULVASHT_E_STROITEL};
        // Unticking the "yes" answer alone breaks 204, so the base declaration has no "no" answer
        // ticked for the site coordinators.
        QTest::newRow("joint works, no coordinator answer")
            << QVariantMap{{"P1_KOORD_BZEISO_DA", false}} << same << QList<int>{204}
            << QList<int>{chkP1_SAVM_MONTAJI,
                          chkP1_KOORD_BZEISO_DA,
                          chkP1_KOORD_BZEISO_NE,
                          chkP1_POPULVASHT_E_STROITEL};
        QTest::newRow("no information board answer")
            << QVariantMap{{"P1_INFO_TABELA_DA", false}} << same << QList<int>{216}
            << QList<int>{chkP1_INFO_TABELA_DA, chkP1_INFO_TABELA_NE, chkP1_POPULVASHT_E_STROITEL};
        // Emptying both option groups at once gives two separate violations, 211 and 212, each
        // with its group marked.
        QTest::newRow("builder, items 7 and 8 unanswered")
            << QVariantMap{{"P1_INFO_RAB", null}, {"P1_OBUCHENIE_RAB", null}} << same
            << QList<int>{211, 212}
            << QList<int>{rdpnlP1_INFO_RAB, rdpnlP1_OBUCHENIE_RAB, chkP1_POPULVASHT_E_STROITEL};
        // Answer 2 of P1_OBUCHENIE_RAB with the count emptied breaks 213. The next row answers 2
        // to both groups, and then the count is no longer asked for.
        QTest::newRow("informed, not trained, no count")
            << QVariantMap{{"P1_OBUCHENIE_RAB", 2}, {"P1_RAB_SMP_BROI", null}} << same
            << QList<int>{213} << QList<int>{rdpnlP1_INFO_RAB, edtP1_RAB_SMP_BROI};
        QTest::newRow("neither informed nor trained, no count")
            << QVariantMap{{"P1_INFO_RAB", 2}, {"P1_OBUCHENIE_RAB", 2}, {"P1_RAB_SMP_BROI", null}}
            << same << none << none;

        // A ticked box needs its "брой обекти"; zero is a count, and so is any filled one.
        for (const TickWithCount &c : appendix1Counts()) {
            // Each entry pairs a tick column with its count column and the rule that asks for the
            // count. The expected marks are the fields of both.
            QList<int> violated{c.rule};
            QList<int> marked{fieldOf(c.tick), fieldOf(c.count)};
            // The joint works are the whole of the item-4 counts.
            if (c.rule == 105) {
                // Rule 105's count is the joint works, and it bounds the item-4 coordinator
                // counts. Emptying it therefore breaks 207 as well, and marks the two coordinator
                // counts.
                violated << 207;
                marked << edtP1_KOORD_BZEISO_DA_BROI << edtP1_KOORD_BZEISO_NE_BROI;
            }
            QTest::addRow("%s ticked without its count", c.tick)
                << QVariantMap{{c.tick, true}, {c.count, null}} << same << violated << marked;
            // A zero count fills the field, so rule c.rule holds. Only rule 105's entry still
            // breaks 207 through the item-4 sum, marking the joint works and both coordinator
            // counts.
            QTest::addRow("%s ticked with count 0", c.tick)
                << QVariantMap{{c.tick, true}, {c.count, 0}} << same
                << (c.rule == 105 ? QList<int>{207} : none)
                << (c.rule == 105 ? QList<int>{edtP1_SAVM_MONTAJI_BROI,
                                               edtP1_KOORD_BZEISO_DA_BROI,
                                               edtP1_KOORD_BZEISO_NE_BROI}
                                  : none);
            // Filled is enough: the editor bounds the count, the rule only asks for one.
            QTest::addRow("%s ticked with count -1", c.tick)
                << QVariantMap{{c.tick, true}, {c.count, -1}} << same
                << (c.rule == 105 ? QList<int>{207} : none)
                << (c.rule == 105 ? QList<int>{edtP1_SAVM_MONTAJI_BROI,
                                               edtP1_KOORD_BZEISO_DA_BROI,
                                               edtP1_KOORD_BZEISO_NE_BROI}
                                  : none);
        }

        // The counts of a question together are not above their whole.
        QTest::newRow("design coordinators above the sites")
            << QVariantMap{{"P1_KOORD_BZEIP_NE", true}, {"P1_KOORD_BZEIP_NE_BROI", 3}} << same
            << QList<int>{302}
            << QList<int>{edtP1_KOORD_BZEIP_DA_BROI, edtP1_KOORD_BZEIP_NE_BROI, edtP1_BROI_STROEJI};
        // A count of 1 on the "no" side already breaks 207 against the joint works of the base
        // declaration.
        QTest::newRow("site coordinators above the joint works")
            << QVariantMap{{"P1_KOORD_BZEISO_NE", true}, {"P1_KOORD_BZEISO_NE_BROI", 1}} << same
            << QList<int>{207}
            << QList<int>{
                   edtP1_SAVM_MONTAJI_BROI, edtP1_KOORD_BZEISO_DA_BROI, edtP1_KOORD_BZEISO_NE_BROI};
        // Only the "yes" plan count is raised, to 3, and rule 208 fires as it did with appendix 1
        // off.
        QTest::newRow("safety plans above the sites")
            << QVariantMap{{"P1_PLAN_BZ_DA_BROI", 3}} << same << QList<int>{208}
            << QList<int>{edtP1_PLAN_BZ_DA_BROI, edtP1_PLAN_BZ_NE_BROI, edtP1_BROI_STROEJI};
        // Ticking the "no" answer with 2 boards lifts the sum of both board counts above the
        // sites, which breaks 209.
        QTest::newRow("information boards above the sites")
            << QVariantMap{{"P1_INFO_TABELA_NE", true}, {"P1_INFO_TABELA_NE_BROI", 2}} << same
            << QList<int>{209}
            << QList<int>{edtP1_INFO_TABELA_DA_BROI, edtP1_INFO_TABELA_NE_BROI, edtP1_BROI_STROEJI};

        // Appendix 2: the switch and its parts.
        QTest::newRow("appendix 2 without a part")
            << QVariantMap{{"P2_HIM_AGENTI", false},
                           {"P2_KACEROGENI_MUTAGENI", false},
                           {"P2_AZBEST", false}}
            << same << QList<int>{292}
            << QList<int>{
                   chkPrilojenie2, chkP2_HIM_AGENTI, chkP2_KACEROGENI_MUTAGENI, chkP2_AZBEST};
        // Each answer of each appendix 2 part is emptied in turn. Its rule marks the part's box
        // and the answer's field, and the row name carries the part column and the item number.
        for (const Appendix2Part &part : appendix2Parts())
            for (const PartAnswer &a : part.answers) {
                QList<int> violated{a.rule};
                QList<int> marked{fieldOf(part.box), fieldOf(a.column)};
                QTest::addRow("%s ticked, item %d unanswered", part.box, a.item)
                    << QVariantMap{{a.column, null}} << same << violated << marked;
            }
        // Unticking asbestos drops every rule of its items, so emptying all seven of them gives no
        // violation.
        QTest::newRow("asbestos off, its items empty")
            << QVariantMap{{"P2_AZBEST", false},
                           {"P2_A_RAZRESH_DEMONTAJ", null},
                           {"P2_A_RISK_EKSPOZICIA", null},
                           {"P2_A_OVED_IT_RIKOZ", null},
                           {"P2_A_PREDPR_MERKI", null},
                           {"P2_A_OCENKA_ZS", null},
                           {"P2_A_REG_RABOTESHTI", null},
                           {"P2_A_OBUCHENIE", null}}
            << same << none << none;

        // The lists of agents.
        QTest::newRow("chemical agents, none listed")
            << same << QVariantMap{{"P2_4_CAS", QVariantList{}}} << QList<int>{136}
            << QList<int>{chkP2_HIM_AGENTI, grdP2T4};
        // An empty QVariantList for table P2_11_CAS leaves no agent row. Rule 138 then marks the
        // part's box and its grid, as rule 136 does for P2_4_CAS.
        QTest::newRow("carcinogens, none listed")
            << same << QVariantMap{{"P2_11_CAS", QVariantList{}}} << QList<int>{138}
            << QList<int>{chkP2_KACEROGENI_MUTAGENI, grdP2T11};
        // A stored declaration may keep agents under a part that is off: they are not read.
        QTest::newRow("chemical agents off, an agent left")
            << QVariantMap{{"P2_HIM_AGENTI", false}} << same << none << none;

        // The measures of items 5 and 13.
        QTest::newRow("item 5, no measure")
            << QVariantMap{{"P2_LPS", false}} << same << QList<int>{293}
            << (QList<int>{chkP2_HIM_AGENTI, chkP2_DRUGI} + range(350, 357));
        // The "measures not taken" box counts as an answer to item 5, so no other measure has to
        // be ticked.
        QTest::newRow("item 5, measures not taken")
            << QVariantMap{{"P2_LPS", false}, {"P2_NE_SA_PREDPR_MERKI", true}} << same << none
            << none;
        // Same pattern as item 5 above, for item 13: P2_KM_NIAMA_PREDPR_MERKI turned off breaks
        // 294.
        QTest::newRow("item 13, no measure")
            << QVariantMap{{"P2_KM_NIAMA_PREDPR_MERKI", false}} << same << QList<int>{294}
            << (QList<int>{chkP2_KACEROGENI_MUTAGENI, chkP2_KM_DRUGI} + range(358, 363));
        // A text of blanks counts as no text, so "  " breaks rule 256 just as an empty text would.
        QTest::newRow("item 5, other measures unexplained")
            << QVariantMap{{"P2_DRUGI", true}, {"P2_DRUGI_TEXT", "  "}} << same << QList<int>{256}
            << QList<int>{chkP2_DRUGI, edtP2_DRUGI_TEXT};
        // Ticking the box alone breaks 257, so the base declaration leaves P2_KM_DRUGI_TEXT empty.
        // The next row fills it and passes.
        QTest::newRow("item 13, other measures unexplained")
            << QVariantMap{{"P2_KM_DRUGI", true}} << same << QList<int>{257}
            << QList<int>{chkP2_KM_DRUGI, edtP2_KM_DRUGI_TEXT};
        QTest::newRow("item 13, other measures explained")
            << QVariantMap{{"P2_KM_DRUGI", true}, {"P2_KM_DRUGI_TEXT", "Вентилация"}} << same
            << none << none;

        // A "Да" that needs its count or text.
        QTest::newRow("health surveillance without the count")
            << QVariantMap{{"P2_ZDRAVNO_NABL_BROI", null}} << same << QList<int>{137}
            << QList<int>{edtP2_ZDRAVNO_NABL_BROI, grP2_ZDRAVNO_NABL};
        // Answer 2 of the surveillance group drops the need for its count.
        QTest::newRow("no health surveillance, no count")
            << QVariantMap{{"P2_ZDRAVNO_NABL", 2}, {"P2_ZDRAVNO_NABL_BROI", null}} << same << none
            << none;
        QTest::newRow("list of exposed workers without the count")
            << QVariantMap{{"P2_KM_OPASTNOST_EKSPL_BROI", null}} << same << QList<int>{139}
            << QList<int>{edtP2_KM_OPASTNOST_EKSPL_BROI, rdpnlP2_KM_OPASTNOST_EKSPL};
        // A single blank is no text for rule 140 either.
        QTest::newRow("asbestos measures not named")
            << QVariantMap{{"P2_A_PREDPR_MERKI_TEKST", " "}} << same << QList<int>{140}
            << QList<int>{edtP2_A_PREDPR_MERKI_TEKST, rdpnlP2_A_PREDPR_MERKI};
        QTest::newRow("asbestos health assessment without the count")
            << QVariantMap{{"P2_A_OCENKA_ZS_BROI", null}} << same << QList<int>{141}
            << QList<int>{edtP2_A_OCENKA_ZS_BROI, grP2_A_OCENKA_ZS};
        QTest::newRow("asbestos register without the count")
            << QVariantMap{{"P2_A_REG_RABOTESHTI_BROI", null}} << same << QList<int>{142}
            << QList<int>{edtP2_A_REG_RABOTESHTI_BROI, grP2_A_REG_RABOTESHTI};

        // Appendix 3: the switch demands items 1 to 7 answered.
        QTest::newRow("appendix 3 off, its items empty")
            << QVariantMap{{"P3_PRIL_E_POPULNENO", false},
                           {"P3_OCENKA_RISK", null},
                           {"P3_PRAVILA", null},
                           {"P3_OBUCHENIE", null},
                           {"P3_RAZRESHENIA", null},
                           {"P3_RAZRESHENIA_BROI", null},
                           {"P3_KOMP_LICA", null},
                           {"P3_KOMP_LICA_BROI", null},
                           {"P3_ZONI", null},
                           {"P3_ZONA1_21", false},
                           {"P2_ZONA1_21_BROI", null},
                           {"P3_ZONA2_22", false},
                           {"P2_ZONA2_22_BROI", null},
                           {"P3_KATEG_OBORUDVANE", null},
                           {"P3_KONTROL_RAB_SR", false},
                           {"P3_MARKIROVKA", false},
                           {"P3_RABOTNO_OBLEKLO", false},
                           {"P3_DRUGI", false}}
            << same << none << none;
        // Ties each appendix's answers to its switch column and to the box field that its rules
        // mark. appendix goes only into the row name, while box goes straight into the marks.
        const struct
        {
            std::span<const AppendixAnswer> answers;
            const char *appendix;
            int box;
        } answered[] = {{appendix3Answers(), "P3_PRIL_E_POPULNENO", chkPrilojenie3},
                        {appendix4Answers(), "P4_PRIL_E_POPULNENO", chkPrilojenie4},
                        {appendix5Answers(), "P5_PRIL_E_POPULNENO", chkPrilojenie5}};
        // Each answer of appendices 3 to 5, emptied on its own, breaks its rule and marks the
        // appendix box and the answer's field.
        for (const auto &appendix : answered)
            for (const AppendixAnswer &a : appendix.answers)
                QTest::addRow("%s ticked, item %d unanswered", appendix.appendix, a.item)
                    << QVariantMap{{a.column, null}} << same << QList<int>{a.rule}
                    << QList<int>{appendix.box, fieldOf(a.column)};
        // An empty permit count breaks 217. The next row answers 2 to the permit question, and
        // then the count is no longer asked for.
        QTest::newRow("permits without their count")
            << QVariantMap{{"P3_RAZRESHENIA_BROI", null}} << same << QList<int>{217}
            << QList<int>{rdpnlP3_RAZRESHENIA, edtP3_RAZRESHENIA_BROI};
        QTest::newRow("no permit system, no count")
            << QVariantMap{{"P3_RAZRESHENIA", 2}, {"P3_RAZRESHENIA_BROI", null}} << same << none
            << none;
        // Unlike the counts of appendix 1, a zero here does not satisfy the rule: 0 competent
        // persons breaks 232.
        QTest::newRow("no competent person named")
            << QVariantMap{{"P3_KOMP_LICA_BROI", 0}} << same << QList<int>{232}
            << QList<int>{rdpnlP3_KOMP_LICA, edtP3_KOMP_LICA_BROI};
        // Unticking zones 1/21 and 2/22 breaks 233 and marks all three zone boxes, so zone 0/20 is
        // unticked in the base declaration.
        QTest::newRow("places classified, no zone ticked")
            << QVariantMap{{"P3_ZONA1_21", false}, {"P3_ZONA2_22", false}} << same
            << QList<int>{233}
            << QList<int>{rdpnlP3_ZONI, chkP3_ZONA0_20, chkP3_ZONA1_21, chkP3_ZONA2_22};
        // Answer 2 to P3_ZONI removes the need for any zone box.
        QTest::newRow("places not classified, no zone ticked")
            << QVariantMap{{"P3_ZONI", 2}, {"P3_ZONA1_21", false}, {"P3_ZONA2_22", false}} << same
            << none << none;
        // Each zone gives four rows. A count of 0 and an empty count break countRule. An unticked
        // box with 13 still breaks notAboveRule against the work places of item 21. A count of 12
        // passes, so the bound is inclusive and the base declaration holds 12 work places.
        for (const Zone &z : appendix3Zones()) {
            const QList<int> zoneFields{fieldOf(z.box), fieldOf(z.count)};
            QTest::addRow("%s ticked with count 0", z.box)
                << QVariantMap{{z.box, true}, {z.count, 0}} << same << QList<int>{z.countRule}
                << zoneFields;
            QTest::addRow("%s ticked without count", z.box)
                << QVariantMap{{z.box, true}, {z.count, null}} << same << QList<int>{z.countRule}
                << zoneFields;
            // The work places of item 21 bound every zone count, ticked or not.
            QTest::addRow("%s unticked, count above the work places", z.box)
                << QVariantMap{{z.box, false}, {z.count, 13}} << same << QList<int>{z.notAboveRule}
                << QList<int>{edtIV_1_OBSHT_BROI_RM, fieldOf(z.count)};
            QTest::addRow("%s ticked, count as the work places", z.box)
                << QVariantMap{{z.box, true}, {z.count, 12}} << same << none << none;
        }
        // These are the four measure boxes of item 8, all unticked. The insert below adds the "not
        // taken" box to the same map, which makes the next row pass.
        QVariantMap noMeasure{{"P3_KONTROL_RAB_SR", false},
                              {"P3_MARKIROVKA", false},
                              {"P3_RABOTNO_OBLEKLO", false},
                              {"P3_DRUGI", false}};
        QTest::newRow("item 8, no measure")
            << noMeasure << same << QList<int>{298}
            << (QList<int>{chkPrilojenie3, chkP3_DRUGI} + range(365, 371));
        noMeasure.insert(QStringLiteral("P3_NE_SA_PREDPR_MERKI"), true);
        QTest::newRow("item 8, measures not taken") << noMeasure << same << none << none;
        QTest::newRow("item 8, other measures unexplained")
            << QVariantMap{{"P3_DRUGI_TEXT", " "}} << same << QList<int>{237}
            << QList<int>{chkP3_DRUGI, mmoP3_DRUGI_TEXT};
        // A clothing count of 0 does not satisfy rule 299 for a ticked clothing box.
        QTest::newRow("item 8, clothing for nobody")
            << QVariantMap{{"P3_RABOTNO_OBLEKLO_BROI", 0}} << same << QList<int>{299}
            << QList<int>{chkP3_RABOTNO_OBLEKLO, edtP3_RABOTNO_OBLEKLO_BROI};

        // Appendix 4.
        QTest::newRow("appendix 4 off, its items empty")
            << QVariantMap{{"P4_PRIL_E_POPULNENO", false},
                           {"P4_PO_PROEKT", null},
                           {"P4_KATEGORIZACIA", null},
                           {"P4_OSIG_SREDSTVA_BROI", null}}
            << same << none << none;
        // With appendix 4 on, an empty count of breathing sets breaks 250, while 0 passes in the
        // next row.
        QTest::newRow("appendix 4 without its count of breathing sets")
            << QVariantMap{{"P4_OSIG_SREDSTVA_BROI", null}} << same << QList<int>{250}
            << QList<int>{chkPrilojenie4, edtP4_OSIG_SREDSTVA_BROI};
        QTest::newRow("appendix 4 with no breathing sets")
            << QVariantMap{{"P4_OSIG_SREDSTVA_BROI", 0}} << same << none << none;

        // Appendix 5.
        QTest::newRow("appendix 5 off, its items empty")
            << QVariantMap{{"P5_PRIL_E_POPULNENO", false},
                           {"P5_OCENKA_RISK", null},
                           {"P5_RS_VZRIVOOPASNA", null},
                           {"P5_BROJ_RAB_LPS", null},
                           {"P5_UKREPVANE", false},
                           {"P5_VENTILACIA", false},
                           {"P5_ZDRAVNO_NABL", null}}
            << same << none << none;
        // Rule 253 marks the appendix switch together with the count.
        QTest::newRow("appendix 5 without its count of protected workers")
            << QVariantMap{{"P5_BROJ_RAB_LPS", null}} << same << QList<int>{253}
            << QList<int>{chkPrilojenie5, edtP5_BROJ_RAB_LPS};
        // Linked to the switch too, but only the count is marked.
        QTest::newRow("appendix 5 without item 5")
            << QVariantMap{{"P5_ZDRAVNO_NABL", null}} << same << QList<int>{255}
            << QList<int>{edtP5_ZDRAVNO_NABL};
        // With all three measures off, rule 259 marks the switch and the fields test::range gives
        // for 295 and 309.
        QTest::newRow("appendix 5, no measure")
            << QVariantMap{{"P5_UKREPVANE", false},
                           {"P5_VENTILACIA", false},
                           {"P5_EKIP_AVAR_SIT", false}}
            << same << QList<int>{259} << (QList<int>{chkPrilojenie5} + range(295, 309));
        // An empty emergency-team count breaks 258, while 0 passes in the next row.
        QTest::newRow("emergency team without its count")
            << QVariantMap{{"P5_EKIP_AVAR_SIT_BROI", null}} << same << QList<int>{258}
            << QList<int>{chkP5_EKIP_AVAR_SIT, edtP5_EKIP_AVAR_SIT_BROI};
        QTest::newRow("emergency team of nobody")
            << QVariantMap{{"P5_EKIP_AVAR_SIT_BROI", 0}} << same << none << none;

        // The activities of section II that call for appendix 4 or 5, compared exactly.
        auto activities = [](std::initializer_list<const char *> codes) {
            QVariantList rows;
            for (const char *c : codes)
                rows << QVariantMap{{"KID_KOD", c}, {"KID_TEKST", "Добив"}};
            return QVariantMap{{"II_KID", rows}};
        };
        const QVariantMap noDrilling{{"P4_PRIL_E_POPULNENO", false}};
        const QVariantMap noMining{{"P5_PRIL_E_POPULNENO", false}};
        // For the activity rows, the expected marks are the appendix switch and the activity grid.
        const QList<int> drillingMarks{chkPrilojenie4, grdIIKID};
        const QList<int> miningMarks{chkPrilojenie5, grdIIKID};
        // Activity 06.10 with appendix 4 off breaks 306. With appendix 4 on, nothing fails.
        QTest::newRow("crude oil, appendix 4 off")
            << noDrilling << activities({"06.10"}) << QList<int>{306} << drillingMarks;
        QTest::newRow("crude oil, appendix 4 on") << same << activities({"06.10"}) << none << none;
        // A matching code in the second row still counts: 41.20 calls for nothing, and 06.20
        // breaks 306.
        QTest::newRow("natural gas after building, appendix 4 off")
            << noDrilling << activities({"41.20", "06.20"}) << QList<int>{306} << drillingMarks;
        // Codes are compared as stored, with no trimming or padding. A leading blank, an extra
        // digit, a missing zero or a trailing blank each make no match, so no rule fires.
        QTest::newRow("crude oil with a leading blank, appendix 4 off")
            << noDrilling << activities({" 06.10"}) << none << none;
        QTest::newRow("crude oil with a digit added, appendix 4 off")
            << noDrilling << activities({"06.100"}) << none << none;
        QTest::newRow("crude oil without its leading zero, appendix 4 off")
            << noDrilling << activities({" 6.10"}) << none << none;
        QTest::newRow("crude oil with a trailing blank, appendix 4 off")
            << noDrilling << activities({"06.1 "}) << none << none;
        // Detail rows are left as in the base declaration, and with both appendices off nothing
        // fails, so the base holds none of these activities.
        QTest::newRow("building only, appendices 4 and 5 off")
            << QVariantMap{{"P4_PRIL_E_POPULNENO", false}, {"P5_PRIL_E_POPULNENO", false}} << same
            << none << none;
        // Each of these eleven codes, alone and with appendix 5 off, breaks 305.
        for (const char *code : {"05.10",
                                 "05.20",
                                 "07.10",
                                 "07.21",
                                 "07.29",
                                 "08.11",
                                 "08.12",
                                 "08.91",
                                 "08.92",
                                 "08.93",
                                 "08.99"})
            QTest::addRow("mining %s, appendix 5 off", code)
                << noMining << activities({code}) << QList<int>{305} << miningMarks;
        QTest::newRow("mining 08.11, appendix 5 on")
            << same << activities({"08.11"}) << none << none;
        // A prefix of a listed code is no match, so 08.1 passes.
        QTest::newRow("mining 08.1, appendix 5 off")
            << noMining << activities({"08.1"}) << none << none;
        // 06.10 calls for appendix 4 only, so turning appendix 5 off breaks nothing.
        QTest::newRow("crude oil, appendix 5 off")
            << noMining << activities({"06.10"}) << none << none;
    }

    void declarations()
    {
        // storeRow is the writer verifyDeclaration gets for detail rows, so column widening
        // applies to every row.
        verifyDeclaration(
            [this](const QString &table, const QVariantMap &row) { storeRow(table, row); });
    }

    // Every rule is known to the user by a text naming its appendix and to the editor by
    // its fields.
    void everyRuleHasTextAndFields()
    {
        const QList<int> codes = ownCodes();
        // The table must hold exactly 93 rules, so adding a rule to it or dropping one from it
        // means changing this number too.
        QCOMPARE(codes.size(), 93);
        for (int code : codes) {
            const QString where = QStringLiteral("rule %1").arg(code);
            const QString text = m_engine->pravilo(code).InfoText;
            // Each text must begin by naming its appendix, fit in 255 characters and hold no
            // apostrophe. A failure message carries the rule code and its text.
            QVERIFY2(text.startsWith(QStringLiteral("Приложение №")),
                     qPrintable(where + QStringLiteral(": ") + text));
            QVERIFY2(text.size() <= 255 && !text.contains(QLatin1Char('\'')), qPrintable(where));
            verifyFieldsOf(code);
            // Stops at the first failing rule, so one fault does not repeat its messages for every
            // later rule.
            if (QTest::currentTestFailed())
                return;
        }
    }
};

// Runs the tests with a QCoreApplication and no GUI. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestRulesAppendices)
#include "tst_rules_appendices.moc"
