#pragma once

#include "items13to36.h" // the answer codes Yes, No, Neither

#include <vector>

// Section IV, parts V to VIII (items 37 to 56) as tables that the editor's page, the
// correctness rules and the printed form all read: noise, vibration, regimes of work and
// rest, safety signs. Each part opens with a three-way question. Captions and field codes
// come from the column catalogue by column name.
namespace kesp::storage::items {

// A tick box of these parts.
struct Box
{
    const char *column;
};

// The measures of one item: "no measures taken yet", the measures themselves, and
// "други:" with its text, in screen order.
struct Measures
{
    Box none;
    std::vector<Box> measures;
    Box other;
    const char *otherText;
};

// A kind of rest break (item 51): its box, the number of workers, the panel around the
// number, and the rule that asks for the number.
struct RestKind
{
    const char *tick;
    const char *count;
    const char *panel;
    int rule;
};

// Part V, noise (first row).
inline constexpr const char *noiseAnswer = "IV_5_SHUM";
// Item 38: the data the assessment used; the last is "друго" with its text.
const std::vector<Box> &noiseData();
inline constexpr const char *noiseDataOtherText = "IV_5_DRUGO_TEXT";
// Item 39: steady and varying noise.
const std::vector<Box> &noiseKinds();
// Item 40: noise together with ototoxic substances or vibration.
const std::vector<Box> &noiseTogetherWith();
// Item 41: workers exposed at 80, 85 and 87 dB(A).
const std::vector<Box> &noiseLevels();
// Item 42.
const Measures &noiseMeasures();
inline constexpr const char *noiseHealthSurveillance = "IV_5_OSIGURENO_ZDR_NABL";
inline constexpr const char *noiseExceptions = "IV_5_IZKL_CHLEN10";
inline constexpr const char *noiseExceptionsGround = "IV_5_IZKL_CHLEN10_OSNOVANIE";

// Part VI, vibration (second row).
inline constexpr const char *vibrationAnswer = "IV_6_VIBRACII";
inline constexpr const char *vibrationWorkers = "IV_6_OBSHT_BROI";
// Item 46, of them: hand-arm and whole-body.
const std::vector<Box> &vibrationWorkersOfThem();
// Item 47.
const Measures &vibrationMeasures();
inline constexpr const char *vibrationHealthSurveillance = "IV_6_OSIGURENO_ZDR_NABL";
inline constexpr const char *vibrationExceptions = "IV_6_IZKL_CHLEN9";
inline constexpr const char *vibrationExceptionsGround = "IV_6_IZKL_CHLEN9_TEKST";

// Part VII, regimes of work and rest (second row).
inline constexpr const char *restAnswer = "IV_7_POCHIVKA";
// Item 51, in screen order.
const std::vector<RestKind> &restKinds();
// Item 52: 1 "ДА", 2 "НЕ", 3 "Не за всички".
inline constexpr const char *restPlaces = "IV_7_MESTA_POCHIVKA";
// Item 53: the rest-break list and the share of the working time a row may not exceed.
inline constexpr const char *restBreaksList = "qryPochivki";
inline constexpr const char *restBreaksTable = "IV_POCHIVKI";
inline constexpr int restBreakGridField = 66;
inline constexpr double maxRestBreakPercent = 50.0;

// Part VIII, safety signs and signals (second row).
inline constexpr const char *signsAnswer = "IV_8_SIGNALI";
inline constexpr const char *signsConform = "IV_8_IZPOLZVANE_ZNACI";
// Item 56.
const Measures &signMeasures();

} // namespace kesp::storage::items
