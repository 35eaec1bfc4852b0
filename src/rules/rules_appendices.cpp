#include "appendixitems.h"
#include "ruletable.h"

#include <QStringList>

#include <algorithm>
#include <tuple>

namespace kesp::rules {

namespace {

using D = const DeclarationView &;
using Names = std::vector<QByteArray>;

constexpr char kAppendix1[] = "P1_PRIL_E_POPULNENO";
constexpr char kBuilder[] = "P1_POPULVASHT_E_STROITEL";
constexpr char kDesigner[] = "P1_POPULVASHT_E_PROEKTANT";
constexpr char kSites[] = "P1_BROI_STROEJI";
constexpr char kAlone[] = "P1_SAM_MONTAJI";
constexpr char kJoint[] = "P1_SAVM_MONTAJI";
constexpr char kAppendix2[] = "P2_PRIL_E_POPULNENO";

// A ticked box needs its text (a blank text is not filled).
Condition tickedNeedsText(const char *tick, const char *text)
{
    const QByteArray t(tick), x(text);
    return Condition(
        [t, x](D d) { return implies(d.ticked(t.constData()), d.filled(x.constData())); },
        Names{t, x});
}

// A ticked box needs a column filled.
Condition tickedNeedsFilled(const char *tick, const char *column)
{
    return tickedNeedsText(tick, column);
}

// The counts of a yes/no pair together are not above the whole (empty counts as 0).
Condition pairNotAbove(const char *yes, const char *no, const char *whole)
{
    const QByteArray y(yes), n(no), w(whole);
    return Condition(
        [y, n, w](D d) {
            return d.num(y.constData()) + d.num(n.constData()) <= d.num(w.constData());
        },
        Names{y, n, w});
}

// A ticked switch needs at least one of the boxes ticked.
Condition tickedNeedsOneOfBoxes(const char *box, std::span<const char *const> boxes)
{
    Names names{QByteArray(box)};
    for (const char *b : boxes)
        names.emplace_back(b);
    return Condition(
        [names](D d) {
            if (!d.ticked(names.front().constData()))
                return true;
            return std::any_of(names.begin() + 1, names.end(), [&d](const QByteArray &c) {
                return d.ticked(c.constData());
            });
        },
        names);
}

// A ticked part box needs at least one of its measures ticked.
Condition tickedNeedsOneOf(const char *box, std::span<const storage::Measure> measures)
{
    std::vector<const char *> boxes;
    for (const storage::Measure &m : measures)
        boxes.push_back(m.tick);
    return tickedNeedsOneOfBoxes(box, boxes);
}

// A ticked part box needs at least one row in its list of agents. Rows left under a part
// that is not ticked are not read: such a part's list counts as empty.
Condition tickedNeedsAgents(const char *box, bool carcinogens)
{
    const QByteArray b(box);
    const QByteArray list = carcinogens ? "P2_11_CAS.CAS_NOMER" : "P2_4_CAS.CAS_NOMER";
    return Condition(
        [b, carcinogens](D d) {
            if (!d.ticked(b.constData()))
                return true;
            return !(carcinogens ? d.qryMuta() : d.qryHimAg()).isEmpty();
        },
        Names{b, list});
}

std::vector<RuleRow> appendix1Rules()
{
    using namespace shape;
    std::vector<RuleRow> rows = {
        {291,
         Condition(
             [](D d) {
                 return implies(d.ticked(kAppendix1), d.ticked(kBuilder) || d.ticked(kDesigner));
             },
             {kAppendix1, kBuilder, kDesigner})},
        {210,
         Condition([](D d) { return implies(d.ticked(kAppendix1), d.atLeast(kSites, 1)); },
                   {kAppendix1, kSites})},
        {214,
         Condition(
             [](D d) { return implies(d.ticked(kBuilder), d.ticked(kAlone) || d.ticked(kJoint)); },
             {kBuilder, kAlone, kJoint})},
        // Works done alone and jointly: a builder alone counts every site once; a builder who
        // also designs may have sites that were only designed.
        {301,
         Condition(
             [](D d) {
                 return implies(d.ticked(kBuilder) && !d.ticked(kDesigner),
                                d.sum({"P1_SAM_MONTAJI_BROI", "P1_SAVM_MONTAJI_BROI"}) ==
                                    d.num(kSites));
             },
             {"P1_SAM_MONTAJI_BROI", "P1_SAVM_MONTAJI_BROI", kSites, kBuilder, kDesigner})},
        {333,
         Condition(
             [](D d) {
                 return implies(d.ticked(kBuilder) && d.ticked(kDesigner),
                                d.num(kSites) >=
                                    d.sum({"P1_SAM_MONTAJI_BROI", "P1_SAVM_MONTAJI_BROI"}));
             },
             {"P1_SAM_MONTAJI_BROI", "P1_SAVM_MONTAJI_BROI", kSites, kBuilder, kDesigner})},
        {204,
         Condition(
             [](D d) {
                 return implies(d.ticked(kBuilder) && d.ticked(kJoint),
                                d.anyTicked({"P1_KOORD_BZEISO_DA", "P1_KOORD_BZEISO_NE"}));
             },
             {kBuilder, kJoint, "P1_KOORD_BZEISO_DA", "P1_KOORD_BZEISO_NE"})},
        {216,
         Condition(
             [](D d) {
                 return implies(d.ticked(kBuilder),
                                d.anyTicked({"P1_INFO_TABELA_DA", "P1_INFO_TABELA_NE"}));
             },
             {kBuilder, "P1_INFO_TABELA_DA", "P1_INFO_TABELA_NE"})},
        {302, pairNotAbove("P1_KOORD_BZEIP_DA_BROI", "P1_KOORD_BZEIP_NE_BROI", kSites)},
        {207,
         pairNotAbove(
             "P1_KOORD_BZEISO_DA_BROI", "P1_KOORD_BZEISO_NE_BROI", "P1_SAVM_MONTAJI_BROI")},
        {208, pairNotAbove("P1_PLAN_BZ_DA_BROI", "P1_PLAN_BZ_NE_BROI", kSites)},
        {209, pairNotAbove("P1_INFO_TABELA_DA_BROI", "P1_INFO_TABELA_NE_BROI", kSites)},
        {211, tickedNeedsFilled(kBuilder, "P1_INFO_RAB")},
        {212, tickedNeedsFilled(kBuilder, "P1_OBUCHENIE_RAB")},
        {213, answerNeedsFields("P1_INFO_RAB", 1, {"P1_RAB_SMP_BROI"})},
        {304, answerNeedsFields("P1_OBUCHENIE_RAB", 1, {"P1_RAB_SMP_BROI"})},
    };
    // A ticked box of items 2 to 6 needs its "брой обекти" filled, as the other rules of this
    // shape: any filled count satisfies it, the range is checked where the count is entered.
    for (const storage::TickWithCount &c : storage::appendix1Counts())
        rows.push_back({c.rule, tickedNeedsFilled(c.tick, c.count)});
    return rows;
}

std::vector<RuleRow> appendix2Rules()
{
    std::vector<RuleRow> rows = {
        {292,
         Condition(
             [](D d) {
                 return implies(
                     d.ticked(kAppendix2),
                     d.anyTicked({"P2_HIM_AGENTI", "P2_KACEROGENI_MUTAGENI", "P2_AZBEST"}));
             },
             {kAppendix2, "P2_HIM_AGENTI", "P2_KACEROGENI_MUTAGENI", "P2_AZBEST"})},
        {136, tickedNeedsAgents("P2_HIM_AGENTI", false)},
        {138, tickedNeedsAgents("P2_KACEROGENI_MUTAGENI", true)},
    };
    for (const storage::Appendix2Part &part : storage::appendix2Parts()) {
        for (const storage::PartAnswer &a : part.answers)
            rows.push_back({a.rule, tickedNeedsFilled(part.box, a.column)});
        for (const storage::YesNeedsField &y : part.yesNeeds)
            rows.push_back({y.rule, shape::answerNeedsFields(y.answer, 1, {y.field})});
    }
    // Item 5 and item 13: some answer among the measures, and "Други:" explained.
    for (const auto &[rule, box, group] :
         {std::tuple{293, "P2_HIM_AGENTI", &storage::appendix2Part1Measures()},
          std::tuple{294, "P2_KACEROGENI_MUTAGENI", &storage::appendix2Part2Measures()}}) {
        rows.push_back({rule, tickedNeedsOneOf(box, group->measures)});
        const storage::Measure &other = group->measures.back();
        rows.push_back({group->otherRule, tickedNeedsText(other.tick, other.text)});
    }
    return rows;
}

// An activity of section II that calls for an appendix needs the appendix ticked. The
// stored code is compared as it stands: " 06.10" or "06.100" is another code.
Condition activitiesNeedAppendix(const storage::ActivityAppendix &a)
{
    const QByteArray appendix(a.appendix);
    QStringList codes;
    for (const char *c : a.activities)
        codes << QLatin1String(c);
    return Condition(
        [appendix, codes](D d) {
            if (d.ticked(appendix.constData()))
                return true;
            return !d.qryII_KID().any([&codes](const DetailRows::Row &row) {
                const QVariant kod = row.value("KID_KOD");
                return !kod.isNull() && codes.contains(kod.toString());
            });
        },
        Names{appendix, "II_KID.KID_KOD"});
}

std::vector<RuleRow> appendix3Rules()
{
    using namespace shape;
    constexpr char kAppendix3[] = "P3_PRIL_E_POPULNENO";
    std::vector<RuleRow> rows = {
        {217, answerNeedsFields("P3_RAZRESHENIA", 1, {"P3_RAZRESHENIA_BROI"})},
        {232,
         Condition(
             [](D d) {
                 return implies(d.equals("P3_KOMP_LICA", 1), d.atLeast("P3_KOMP_LICA_BROI", 1));
             },
             {"P3_KOMP_LICA", "P3_KOMP_LICA_BROI"})},
        {233,
         Condition(
             [](D d) {
                 return implies(d.equals("P3_ZONI", 1),
                                d.anyTicked({"P3_ZONA0_20", "P3_ZONA1_21", "P3_ZONA2_22"}));
             },
             {"P3_ZONI", "P3_ZONA0_20", "P3_ZONA1_21", "P3_ZONA2_22"})},
        {237, tickedNeedsText("P3_DRUGI", "P3_DRUGI_TEXT")},
        {299, tickedNeedsCount("P3_RABOTNO_OBLEKLO", "P3_RABOTNO_OBLEKLO_BROI", 1)},
    };
    for (const storage::AppendixAnswer &a : storage::appendix3Answers())
        rows.push_back({a.rule, tickedNeedsFilled(kAppendix3, a.column)});
    // The zones: a ticked zone needs a positive count, and no count is above the work
    // places of the enterprise, ticked or not.
    for (const storage::Zone &z : storage::appendix3Zones()) {
        rows.push_back({z.countRule, tickedNeedsCount(z.box, z.count, 1)});
        rows.push_back({z.notAboveRule, notAbove(z.count, "IV_1_OBSHT_BROI_RM")});
    }
    // Item 8: "не са предприети мерки" or some measure.
    std::vector<const char *> measures{storage::appendix3NoMeasures};
    for (const storage::CompanionMeasure &m : storage::appendix3Measures())
        measures.push_back(m.tick);
    rows.push_back({298, tickedNeedsOneOfBoxes(kAppendix3, measures)});
    return rows;
}

std::vector<RuleRow> appendix4And5Rules()
{
    using namespace shape;
    constexpr char kAppendix4[] = "P4_PRIL_E_POPULNENO";
    constexpr char kAppendix5[] = "P5_PRIL_E_POPULNENO";
    std::vector<RuleRow> rows = {
        {250, tickedNeedsCount(kAppendix4, "P4_OSIG_SREDSTVA_BROI")},
        {253, tickedNeedsCount(kAppendix5, "P5_BROJ_RAB_LPS")},
        // Linked to the appendix switch as well, but marks only the count.
        {255, tickedNeedsCount(kAppendix5, "P5_ZDRAVNO_NABL"), {fieldOf("P5_ZDRAVNO_NABL")}},
        {258, tickedNeedsCount("P5_EKIP_AVAR_SIT", "P5_EKIP_AVAR_SIT_BROI")},
        {259, tickedNeedsOneOfBoxes(kAppendix5, storage::appendix5Measures())},
    };
    for (const storage::AppendixAnswer &a : storage::appendix4Answers())
        rows.push_back({a.rule, tickedNeedsFilled(kAppendix4, a.column)});
    for (const storage::AppendixAnswer &a : storage::appendix5Answers())
        rows.push_back({a.rule, tickedNeedsFilled(kAppendix5, a.column)});
    for (const storage::ActivityAppendix &a : storage::activityAppendices())
        rows.push_back({a.rule, activitiesNeedAppendix(a)});
    return rows;
}

} // namespace

// Appendices 1 to 5.
const std::vector<RuleRow> &rulesOfAppendices()
{
    static const std::vector<RuleRow> rows = [] {
        std::vector<RuleRow> all = appendix1Rules();
        for (auto more : {appendix2Rules, appendix3Rules, appendix4And5Rules}) {
            const std::vector<RuleRow> rows = more();
            all.insert(all.end(), rows.begin(), rows.end());
        }
        return all;
    }();
    return rows;
}

} // namespace kesp::rules
