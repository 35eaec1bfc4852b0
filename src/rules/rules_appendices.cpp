#include "appendixitems.h"
#include "ruletable.h"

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

// A ticked part box needs at least one of a group of boxes ticked.
Condition tickedNeedsOneOf(const char *box, std::span<const storage::Measure> measures)
{
    Names names{QByteArray(box)};
    for (const storage::Measure &m : measures)
        names.emplace_back(m.tick);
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
    // A ticked box of items 2 to 6 needs its "брой обекти".
    for (const storage::TickWithCount &c : storage::appendix1Counts())
        rows.push_back({c.rule, tickedNeedsCount(c.tick, c.count)});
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

} // namespace

// Appendices 1 to 5.
const std::vector<RuleRow> &rulesOfAppendices()
{
    static const std::vector<RuleRow> rows = [] {
        std::vector<RuleRow> all = appendix1Rules();
        const std::vector<RuleRow> two = appendix2Rules();
        all.insert(all.end(), two.begin(), two.end());
        // Appendix 5, item 5. Linked to the appendix switch as well, but marks only the count.
        all.push_back({255,
                       shape::tickedNeedsCount("P5_PRIL_E_POPULNENO", "P5_ZDRAVNO_NABL"),
                       {fieldOf("P5_ZDRAVNO_NABL")}});
        return all;
    }();
    return rows;
}

} // namespace kesp::rules
