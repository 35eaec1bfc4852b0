/*
 * Holds the constant tables for items 37 to 56 (noise, vibration, rest regimes and safety signs).
 * Each table is built once on its first call and returned by reference, so the editor, the rules
 * and the print share one instance. Measures tables are aggregates in their declared order: the
 * "no measures" box, the measure boxes, the "други" box and that box's text column.
 */
#include "items37to56.h"

namespace kesp::storage::items {

// clang-format off
const std::vector<Box> &noiseData()
{
    // The last box, IV_5_DRUGO, has its text in noiseDataOtherText.
    static const std::vector<Box> rows = {
        {"IV_5_DNEVNO_NIVO"},
        {"IV_5_SEDMICHNO_NIVO"},
        {"IV_5_DRUGO"},
    };
    return rows;
}

const std::vector<Box> &noiseKinds()
{
    static const std::vector<Box> rows = {
        {"IV_5_POSTOIANEN_SHUM"},
        {"IV_5_PROMENLIV_SHUM"},
    };
    return rows;
}

const std::vector<Box> &noiseTogetherWith()
{
    static const std::vector<Box> rows = {
        {"IV_5_SHUM_I_OTTOTOKS_MAT"},
        {"IV_5_SHUM_I_VIBRACII"},
    };
    return rows;
}

const std::vector<Box> &noiseLevels()
{
    static const std::vector<Box> rows = {
        {"IV_5_BROU_NAD_80"},
        {"IV_5_BROU_NAD_85"},
        {"IV_5_BROU_NAD_87"},
    };
    return rows;
}

const Measures &noiseMeasures()
{
    // This initializer follows the Measures field order: none, then the seven measures, then
    // other, then the other text column.
    static const Measures m = {
        {"IV_5_NE_SA_REDPR_MERKI"},
        {
            {"IV_5_RAZPOLOJENIE_RM"},
            {"IV_5_PODH_OBORUDVANE"},
            {"IV_5_METOD_S_PO_NISAK_SHUM"},
            {"IV_5_TEHN_SREDSTVA"},
            {"IV_5_PODDRAJKA_OBOR"},
            {"IV_5_ORGANIZ_RAB"},
            {"IV_5_LPS"},
        },
        {"IV_5_DRUGI"},
        "IV_5_DRUGI_TEKST",
    };
    return m;
}

const std::vector<Box> &vibrationWorkersOfThem()
{
    static const std::vector<Box> rows = {
        {"IV_6_BROI_RAKA_RAMO"},
        {"IV_6_BROI_CIALO_TIALO"},
    };
    return rows;
}

const Measures &vibrationMeasures()
{
    static const Measures m = {
        {"IV_6_NE_SA_PREDPR_MERKI"},
        {
            {"IV_6_METODI_RABOTA"},
            {"IV_6_OBORUDVANE"},
            {"IV_6_DOP_OBORUDVANE"},
            {"IV_6_PODD_OBORUDVANE"},
            {"IV_6_OGRAN_PRODALJ"},
            {"IV_6_MIKROKL_USL"},
            {"IV_6_LPS"},
        },
        {"IV_6_DRUGI"},
        "IV_6_DRUGI_TEKST",
    };
    return m;
}

const std::vector<RestKind> &restKinds()
{
    // These rows follow screen order, not rule order, so the rule codes run 47, 49, 48. Each row
    // gives the tick, the worker count, the panel around the count and the rule.
    static const std::vector<RestKind> rows = {
        {"IV_7_AKTIVNA",     "IV_7_AKTIVNA_NUM",     "pnl51Aktivni",     47},
        {"IV_7_POLUPASIVNA", "IV_7_POLUPASIVNA_NUM", "pnl51Polupasivni", 49},
        {"IV_7_PASIVNA",     "IV_7_PASIVNA_NUM",     "pnl51Pasivni",     48},
    };
    return rows;
}

const Measures &signMeasures()
{
    static const Measures m = {
        {"IV_8_NE_SA_PREDPR_MERKI"},
        {
            {"IV_8_VAZPRIEMANE"},
            {"IV_8_SVETESHTI_ZNACI"},
            {"IV_8_ZNACI_PO_NORM_IZ"},
            {"IV_8_DUBLIRANE_ZVUK"},
            {"IV_8_NEDOP_POGR_VAZPRIEMANE"},
            {"IV_8_AVARIINO_ZAHRANVANE"},
        },
        {"IV_8_DRUGI"},
        "IV_8_DRUGI_TEKST",
    };
    return m;
}
// clang-format on

} // namespace kesp::storage::items
