#include "items13to36.h"
#include "ruletable.h"

namespace kesp::rules {

namespace {

using D = const DeclarationView &;
namespace items = storage::items;

// The rows of item 22: a ticked condition needs at least one work place.
void specialConditionRules(std::vector<RuleRow> &rows)
{
    for (const items::TickWithGroup &g : items::specialConditions()) {
        const QByteArray total = QByteArray(g.prefix) + 'O';
        rows.push_back({g.rule, shape::tickedNeedsCount(g.tick, total.constData(), 1)});
    }
}

// The rows of items 23, 24 and 26: a ticked box needs its number of workers, zero allowed.
void workerCountRules(std::vector<RuleRow> &rows, const std::vector<items::TickWithCount> &table)
{
    for (const items::TickWithCount &t : table)
        rows.push_back({t.rule, shape::tickedNeedsCount(t.tick, t.count)});
}

// All work places with special conditions together are not more than all work places.
Condition specialConditionsWithinWorkPlaces()
{
    std::vector<QByteArray> totals;
    for (const items::TickWithGroup &g : items::specialConditions())
        totals.push_back(QByteArray(g.prefix) + 'O');
    return shape::partsNotAbove(totals, "IV_1_OBSHT_BROI_RM");
}

// A "yes" to item 29 needs a measure, or the statement that none has been taken.
bool assessedHandlingHasMeasures(D d)
{
    return implies(d.equals("IV_3_OCENEN_RISK", items::Yes),
                   d.anyTicked({items::noMeasures.column,
                                items::organisationalMeasures.column,
                                items::technicalMeasures.column}));
}

// Organisational measures name at least one of their kinds.
bool organisationalMeasuresNamed(D d)
{
    if (!d.ticked(items::organisationalMeasures.column))
        return true;
    for (const items::Tick &t : items::organisationalKinds())
        if (d.ticked(t.column))
            return true;
    return false;
}

std::vector<QByteArray> organisationalColumns()
{
    std::vector<QByteArray> columns{items::organisationalMeasures.column};
    for (const items::Tick &t : items::organisationalKinds())
        columns.push_back(t.column);
    return columns;
}

std::vector<RuleRow> makeRows()
{
    using namespace shape;
    std::vector<RuleRow> rows = {
        // Item 21: work places.
        {19, atLeast("IV_1_OBSHT_BROI_RM", 1)},
        {78, notAbove("IV_1_NADOMNI_RM", "IV_1_OBSHT_BROI_RM")},
        {149, partsNotAbove({"IV_1_NADOMNI_RM", "IV_1_PODVIJNI_RM"}, "IV_1_OBSHT_BROI_RM")},
        {79, notAbove("IV_2_LPS_BROI", "IV_1_OBSHT_BROI_RM")},

        // Item 22: the special conditions within all work places.
        {150, specialConditionsWithinWorkPlaces()},

        // Item 24, "други": its text.
        {330, tickedNeedsText(items::otherHazard.column, items::otherHazardText)},

        // Items 25 to 28, protective equipment: the answer, and a "yes" needs its counts.
        {20, atLeast("IV_2_LPS", 1)},
        {21, answerNeedsFields("IV_2_LPS", items::Yes, {"IV_2_LPS_BROI"})},
        {23, answerNeedsFields("IV_2_LPS", items::Yes, {"IV_2_POVECHE_OT_1_LPS"})},
        {24, answerNeedsFields("IV_2_LPS", items::Yes, {"IV_2_OBUCHENIE"})},

        // Items 29 to 32, manual handling of loads.
        {25, filled("IV_3_OCENEN_RISK")},
        {26, answerNeedsFields("IV_3_OCENEN_RISK", items::Yes, {"IV_3_BROI_RRT"})},
        {195, sumsEqual({"IV_3_BROI_RRT_M", "IV_3_BROI_RRT_J"}, "IV_3_BROI_RRT")},
        {27,
         Condition(assessedHandlingHasMeasures,
                   {"IV_3_OCENEN_RISK",
                    items::noMeasures.column,
                    items::organisationalMeasures.column,
                    items::technicalMeasures.column})},
        {31, Condition(organisationalMeasuresNamed, organisationalColumns())},
        {28, tickedNeedsText("IV_3_DRUGI", items::otherMeasureText)},
        {29, tickedNeedsText(items::technicalMeasures.column, items::technicalMeasuresText)},
        {30, answerNeedsFields("IV_3_OCENEN_RISK", items::Yes, {"IV_3_MED_OCENKA_BROI"})},

        // Items 33 to 36, display screens.
        {32, filled("IV_4_VIDEO_DISPLEI")},
        // Screens assessed: the number of screen workers is at least 0 (a negative one fails).
        {33,
         Condition(
             [](D d) {
                 return implies(d.equals("IV_4_VIDEO_DISPLEI", items::Yes),
                                d.atLeast("IV_4_OBSHT_BROI", 0));
             },
             {"IV_4_VIDEO_DISPLEI", "IV_4_OBSHT_BROI"})},
        {34, answerNeedsFields("IV_4_VIDEO_DISPLEI", items::Yes, {"IV_4_PREGLED_OCHI"})},
        {35, answerNeedsFields("IV_4_VIDEO_DISPLEI", items::Yes, {"IV_4_OSIGURENI_SREDSTVA_KOR"})},
        {85, notAbove("IV_4_NAD_POLOVINATA_RV", "IV_4_OBSHT_BROI")},
        {86, notAbove("IV_4_PREGLED_OCHI_OPLAKVANE", "IV_4_PREGLED_OCHI")},
    };
    specialConditionRules(rows);
    workerCountRules(rows, items::workOrganisation());
    workerCountRules(rows, items::hazards());
    workerCountRules(rows, items::protectiveEquipment());
    return rows;
}

} // namespace

// Section IV, items 21 to 36: work places, hazards, protective equipment, manual
// handling of loads, display screens.
const std::vector<RuleRow> &rulesOfSectionIVItems21To36()
{
    static const std::vector<RuleRow> rows = makeRows();
    return rows;
}

} // namespace kesp::rules
