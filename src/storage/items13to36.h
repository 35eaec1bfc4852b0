#pragma once

#include <vector>

// The repeated shapes of Section III and of Section IV, parts I to IV (items 13 to 36), as
// tables that the editor's page, the correctness rules and the printed form all read. The
// captions are the screen's; the rule texts quote them. Field codes come from the column
// catalogue by column name.
namespace kesp::storage::items {

// A tick box alone.
struct Tick
{
    const char *column;
    const char *caption;
};

// A tick box with one count of workers (items 23, 24 and 26): ticked needs its count,
// zero allowed.
struct TickWithCount
{
    const char *tick;
    const char *count;
    const char *caption;
    int rule; // the rule that demands the count
    // The count's edit where it is not "edt" + count.
    const char *countControl = nullptr;
};

// A tick box with a total, men and women of work places (item 22): ticked needs a total of
// at least 1. The three counts are the prefix followed by O, M and J.
struct TickWithGroup
{
    const char *tick;
    const char *prefix;
    const char *caption;
    int rule;
};

// A count on a line of its own.
struct CountLine
{
    const char *column;
    const char *caption;
};

// Section III: one item with its lead caption (empty where the box's caption is the item's)
// and its boxes.
struct TickItem
{
    const char *lead;
    std::vector<Tick> boxes;
    int infoCode = 0;
};

const std::vector<TickItem> &sectionIII();

// Item 21: all work places, of them mobile and home work.
const std::vector<CountLine> &workPlaces();
// Item 22: work places with special conditions.
const std::vector<TickWithGroup> &specialConditions();
// Item 23: organisation of work.
const std::vector<TickWithCount> &workOrganisation();
// Item 24: hazards with the number of exposed workers, in screen order.
const std::vector<TickWithCount> &hazards();
// Item 24: hazards recorded without a count.
const std::vector<Tick> &hazardsWithoutCount();
// Item 24, last line: "други" and its text.
inline constexpr Tick otherHazard{"IV_1_DRUGI", "други"};
inline constexpr const char *otherHazardText = "IV_1_DRUGI_TEXT";
// Item 26: kinds of personal protective equipment with the workers given them.
const std::vector<TickWithCount> &protectiveEquipment();

// Item 31: the measures against manual handling of loads.
inline constexpr Tick noMeasures{"IV_3_NE_SA_PREDPRIETI_MERKI",
                                 "КЪМ МОМЕНТА НА ДЕКЛАРИРАНЕ НЕ СА ПРЕДПРИЕТИ МЕРКИ"};
inline constexpr Tick organisationalMeasures{"IV_3_PREDPRIETI_MERKI_ORG", "ОРГАНИЗАЦИОННИ МЕРКИ"};
inline constexpr Tick technicalMeasures{"IV_3_PREDPRIETI_MERKI_TECH",
                                        "ТЕХНИЧЕСКИ СРЕДСТВА/ОБОРУДВАНЕ"};
inline constexpr const char *technicalMeasuresText = "IV_3_TEHN_SREDSTVA";
// The four organisational measures; the last is "други" with its text.
const std::vector<Tick> &organisationalKinds();
inline constexpr const char *otherMeasureText = "IV_3_DRUGI_TEXT";

// The answer codes of the option groups of items 25, 28, 29 and 33.
inline constexpr int Yes = 1;
inline constexpr int No = 2;
inline constexpr int Neither = 3;

} // namespace kesp::storage::items
