#pragma once

#include <span>

namespace kesp::storage {

// The repeated shapes of Appendices 1 and 2, as tables the editor pages, the rules and the
// printed lines all read. Columns are those of DEKLARACIA2.

// Appendix 1: a tick box with its own "брой обекти" count. The yes/no boxes of a question
// are independent: both may be ticked, each with its count.
struct TickWithCount
{
    int item;               // item of the appendix (2 to 6)
    const char *tick;       // the box's column
    const char *count;      // its count's column
    const char *countGroup; // the panel holding the count, enabled while the box is ticked
    int rule;               // the rule demanding the count while the box is ticked
};
std::span<const TickWithCount> appendix1Counts();

// Who an item of Appendix 1 is for; the builder/designer answers open and close them.
enum class Appendix1Filer {
    BuilderOrDesigner, // items 1 and 5
    Builder,           // items 2, 6, 7 and 8
    Designer,          // item 3
    JointWorks,        // item 4: builders working jointly with others
    InformedOrTrained, // item 9: a "Да" in item 7 or item 8
};
struct Appendix1Item
{
    int item;
    const char *group; // the panel of the item
    Appendix1Filer opensFor;
};
std::span<const Appendix1Item> appendix1Items();

// Appendix 2: a measure box with its explanation memo.
struct Measure
{
    const char *tick;
    const char *text; // the explanation; nullptr for "не са предприети мерки"
};
// One group of measures: the box "не са предприети мерки" first, then the measures in
// screen order.
struct MeasureGroup
{
    int item; // 5 or 13
    const char *noMeasures;
    std::span<const Measure> measures;
    int otherRule; // "Други:" needs its explanation
};
const MeasureGroup &appendix2Part1Measures();
const MeasureGroup &appendix2Part2Measures();

// A part of Appendix 2: its box, the answers it demands (each with its rule and the control
// the rule marks), and the answer "Да" that needs a further field.
struct PartAnswer
{
    int item;
    const char *column;
    const char *control; // objectName of the answer's control
    int rule;            // the part's box ticked needs this answer
};
struct YesNeedsField
{
    const char *answer; // 1 "Да" needs …
    const char *field;  // … this field filled
    int rule;
};
struct Appendix2Part
{
    int part; // 1 to 3
    const char *box;
    const char *list; // the agents' list table, nullptr for asbestos
    std::span<const PartAnswer> answers;
    std::span<const YesNeedsField> yesNeeds;
};
std::span<const Appendix2Part> appendix2Parts();

// Appendices 3 to 5. An answer that a ticked appendix demands: the item's group, its
// option group and the rule that demands it.
struct AppendixAnswer
{
    int item;
    const char *group;   // the panel of the item
    const char *column;  // the answer's column
    const char *control; // objectName of its option group
    int rule;
};
std::span<const AppendixAnswer> appendix3Answers();
std::span<const AppendixAnswer> appendix4Answers();
std::span<const AppendixAnswer> appendix5Answers();

// Appendix 3, item 6: a zone box with its count of work places. The count must be positive
// while the box is ticked, and never above the work places of section IV, item 21.
struct Zone
{
    const char *box;
    const char *count; // its column begins with P2_, though it belongs to appendix 3
    int countRule;
    int notAboveRule;
};
std::span<const Zone> appendix3Zones();

// Appendix 3, item 8: the measures in screen order after "не са предприети мерки", each
// with the text or count that opens with it (nullptr for none).
struct CompanionMeasure
{
    const char *tick;
    const char *companion;
};
constexpr char appendix3NoMeasures[] = "P3_NE_SA_PREDPR_MERKI";
std::span<const CompanionMeasure> appendix3Measures();

// Appendix 5, item 4: the boxes of measures in screen order.
std::span<const char *const> appendix5Measures();

// An appendix that the activities of section II call for: a declaration with one of these
// codes (KID_KOD, compared exactly) must tick the appendix.
struct ActivityAppendix
{
    int rule;
    const char *appendix; // the appendix's switch
    std::span<const char *const> activities;
};
std::span<const ActivityAppendix> activityAppendices();

} // namespace kesp::storage
