/*
 * Builds, once, the rule rows of section IV items 37 to 56: noise, vibration, regimes of work and
 * rest, and safety signs. Each row pairs a rule code with a Condition, which is a test on the
 * DeclarationView plus the columns that test reads. The local helpers turn the item box lists into
 * those tests and column lists. makeRows puts the fixed rows first and then appends one row per
 * kind of rest. The public accessor keeps the result in a function-local static, so later calls
 * return the same vector.
 */
#include "items37to56.h"
#include "ruletable.h"

namespace kesp::rules {

namespace {

using D = const DeclarationView &;
namespace items = storage::items;

// Lead names come first, then each box's column in the given order; lead {"Q"} with boxes A and B
// gives Q, A, B.
std::vector<QByteArray> columnsOf(std::initializer_list<const char *> lead,
                                  const std::vector<items::Box> &boxes)
{
    std::vector<QByteArray> columns(lead.begin(), lead.end());
    for (const items::Box &b : boxes)
        columns.push_back(b.column);
    return columns;
}

// Stops at the first ticked box; an empty list yields false.
bool anyBoxTicked(D d, const std::vector<items::Box> &boxes)
{
    for (const items::Box &b : boxes)
        if (d.ticked(b.column))
            return true;
    return false;
}

// The boxes of a measures item in screen order: "no measures", the measures, "други:".
std::vector<items::Box> measureBoxes(const items::Measures &m)
{
    // "No measures" is one of the boxes, so a "yes" with only that box ticked still satisfies
    // answerNeedsABox.
    std::vector<items::Box> boxes{m.none};
    boxes.insert(boxes.end(), m.measures.begin(), m.measures.end());
    boxes.push_back(m.other);
    return boxes;
}

// A "yes" to the question needs at least one of the boxes ticked.
Condition answerNeedsABox(const char *question, const std::vector<items::Box> &boxes)
{
    // The question is copied so the lambda owns its name; the boxes vector is captured by value
    // for the same reason.
    const QByteArray q(question);
    return Condition(
        [q, boxes](D d) {
            return implies(d.equals(q.constData(), items::Yes), anyBoxTicked(d, boxes));
        },
        columnsOf({question}, boxes));
}

// Steady or varying noise (item 39) needs what the test asks of items 41 to 43.
Condition noiseNeeds(const std::function<bool(D)> &test, std::vector<QByteArray> more)
{
    // The columns are every noise kind followed by the extra columns of the caller's test.
    std::vector<QByteArray> columns = columnsOf({}, items::noiseKinds());
    columns.insert(columns.end(), more.begin(), more.end());
    // When no noise kind is ticked, implies returns true, so the test is not consulted.
    return Condition([test](D d) { return implies(anyBoxTicked(d, items::noiseKinds()), test(d)); },
                     columns);
}

// A ticked box needs its column filled (a count of any value, zero included).
Condition tickedNeedsValue(const char *tick, const char *column)
{
    // The rule only asks whether the column is filled, so a count of 0 passes and is not
    // range-checked here.
    const QByteArray t(tick), c(column);
    return Condition(
        [t, c](D d) { return implies(d.ticked(t.constData()), d.filled(c.constData())); },
        std::vector<QByteArray>{t, c});
}

std::vector<QByteArray> levelColumns()
{
    return columnsOf({}, items::noiseLevels());
}

std::vector<RuleRow> makeRows()
{
    using namespace shape;
    // Built once here and copied into the lambda of rule 261, which also reports these boxes as
    // its columns.
    const std::vector<items::Box> noiseMeasureBoxes = measureBoxes(items::noiseMeasures());
    std::vector<items::Box> restKindBoxes;
    for (const items::RestKind &k : items::restKinds())
        restKindBoxes.push_back({k.tick});

    std::vector<RuleRow> rows = {
        // Items 37 to 44, noise.
        {36, filled(items::noiseAnswer)},
        {147, answerNeedsABox(items::noiseAnswer, items::noiseData())},
        {148, tickedNeedsText("IV_5_DRUGO", items::noiseDataOtherText)},
        {260,
         noiseNeeds(
             [](D d) {
                 // A single level column at 0 or more is enough; every level must fail atLeast for
                 // the rule to fail.
                 for (const items::Box &b : items::noiseLevels())
                     if (d.atLeast(b.column, 0))
                         return true;
                 return false;
             },
             levelColumns())},
        {261,
         noiseNeeds([noiseMeasureBoxes](D d) { return anyBoxTicked(d, noiseMeasureBoxes); },
                    columnsOf({}, noiseMeasureBoxes))},
        {263,
         tickedNeedsText(items::noiseMeasures().other.column, items::noiseMeasures().otherText)},
        {262,
         noiseNeeds([](D d) { return d.atLeast(items::noiseHealthSurveillance, 0); },
                    {items::noiseHealthSurveillance})},
        {37, answerNeedsFields(items::noiseAnswer, items::Yes, {items::noiseExceptions})},
        {38, answerNeedsFields(items::noiseExceptions, items::Yes, {items::noiseExceptionsGround})},

        // Items 45 to 49, vibration.
        {40, filled(items::vibrationAnswer)},
        {41, answerNeedsFields(items::vibrationAnswer, items::Yes, {items::vibrationWorkers})},
        {89, notAbove(items::vibrationWorkersOfThem().at(0).column, items::vibrationWorkers)},
        {90, notAbove(items::vibrationWorkersOfThem().at(1).column, items::vibrationWorkers)},
        {42, answerNeedsABox(items::vibrationAnswer, measureBoxes(items::vibrationMeasures()))},
        {43,
         tickedNeedsText(items::vibrationMeasures().other.column,
                         items::vibrationMeasures().otherText)},
        {44,
         answerNeedsFields(
             items::vibrationAnswer, items::Yes, {items::vibrationHealthSurveillance})},
        {203, notAbove(items::vibrationHealthSurveillance, items::vibrationWorkers)},
        {39, answerNeedsFields(items::vibrationAnswer, items::Yes, {items::vibrationExceptions})},
        {264,
         answerNeedsFields(
             items::vibrationExceptions, items::Yes, {items::vibrationExceptionsGround})},

        // Items 50 to 53, regimes of work and rest.
        {45, filled(items::restAnswer)},
        {46, answerNeedsABox(items::restAnswer, restKindBoxes)},
        {50, answerNeedsFields(items::restAnswer, items::Yes, {items::restPlaces})},
        {51,
         Condition(
             [](D d) {
                 // With a "yes", the rest-break list must hold at least one row.
                 return implies(d.equals(items::restAnswer, items::Yes),
                                !d.qryPochivki().isEmpty());
             },
             {items::restAnswer, "IV_POCHIVKI.POCHIVKA_CODE"})},
        {199,
         Condition(
             [](D d) {
                 // Checked whatever the answer to item 50 is. Any row whose PROCENT exceeds
                 // maxRestBreakPercent fails the rule, and an empty list passes.
                 return !d.qryPochivki().any([](const DetailRows::Row &r) {
                     return r.real("PROCENT") > items::maxRestBreakPercent;
                 });
             },
             {"IV_POCHIVKI.PROCENT"})},

        // Items 54 to 56, safety signs and signals.
        {52, filled(items::signsAnswer)},
        {53, answerNeedsFields(items::signsAnswer, items::Yes, {items::signsConform})},
        {54, answerNeedsABox(items::signsAnswer, measureBoxes(items::signMeasures()))},
        {55, tickedNeedsText(items::signMeasures().other.column, items::signMeasures().otherText)},
    };
    // Item 51: a ticked kind of rest needs its number of workers.
    for (const items::RestKind &k : items::restKinds())
        rows.push_back({k.rule, tickedNeedsValue(k.tick, k.count)});
    return rows;
}

} // namespace

// Section IV, items 37 to 56: noise, vibration, regimes of work and rest, safety signs.
const std::vector<RuleRow> &rulesOfSectionIVItems37To56()
{
    // Static local initialisation runs makeRows on the first call only and is thread-safe under
    // C++11.
    static const std::vector<RuleRow> rows = makeRows();
    return rows;
}

} // namespace kesp::rules
