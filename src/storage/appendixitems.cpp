/*
 * Holds the fixed rows behind the accessors of appendixitems.h. Each accessor returns a span or
 * reference over an array with static storage, so the views it hands out stay valid for the life
 * of the program and are never rebuilt. The Appendix 2 groups and parts, and the appendix 3 to 5
 * accessors, point into arrays of the unnamed namespace, so those arrays must be declared before
 * the functions that refer to them. The rules and the editor pages find each entry by the rule
 * numbers and control names in its row.
 */
#include "appendixitems.h"

#include <array>

namespace kesp::storage {

std::span<const TickWithCount> appendix1Counts()
{
    // Each std::array size here must equal its row count: a shorter initializer list leaves
    // trailing rows zeroed, with null column names, and the span would hand those rows out too.
    // Boxes come in pairs per item, each with its own rule, numbered 104 to 113 in row order.
    static constexpr std::array<TickWithCount, 10> rows{{
        {2, "P1_SAM_MONTAJI", "P1_SAM_MONTAJI_BROI", "pnlPr1T2BroiSamost", 104},
        {2, "P1_SAVM_MONTAJI", "P1_SAVM_MONTAJI_BROI", "pnlPr1T2BroiSavmestno", 105},
        {3, "P1_KOORD_BZEIP_DA", "P1_KOORD_BZEIP_DA_BROI", "pnlPr1T3BroiDa", 106},
        {3, "P1_KOORD_BZEIP_NE", "P1_KOORD_BZEIP_NE_BROI", "pnlPr1T3BroiNe", 107},
        {4, "P1_KOORD_BZEISO_DA", "P1_KOORD_BZEISO_DA_BROI", "pnlPr1T4BroiDa", 108},
        {4, "P1_KOORD_BZEISO_NE", "P1_KOORD_BZEISO_NE_BROI", "pnlPr1T4BroiNe", 109},
        {5, "P1_PLAN_BZ_DA", "P1_PLAN_BZ_DA_BROI", "pnlPr1T5BroiDa", 110},
        {5, "P1_PLAN_BZ_NE", "P1_PLAN_BZ_NE_BROI", "pnlPr1T5BroiNe", 111},
        {6, "P1_INFO_TABELA_DA", "P1_INFO_TABELA_DA_BROI", "pnlPr1T6BroiDa", 112},
        {6, "P1_INFO_TABELA_NE", "P1_INFO_TABELA_NE_BROI", "pnlPr1T6BroiNe", 113},
    }};
    return rows;
}

std::span<const Appendix1Item> appendix1Items()
{
    using F = Appendix1Filer;
    // One row per item, 1 to 9 in order, each naming whom the item opens for.
    static constexpr std::array<Appendix1Item, 9> rows{{
        {1, "pnlPr1T1", F::BuilderOrDesigner},
        {2, "pnlPr1T2", F::Builder},
        {3, "pnlPr1T3", F::Designer},
        {4, "pnlPr1T4", F::JointWorks},
        {5, "pnlPr1T5", F::BuilderOrDesigner},
        {6, "pnlPr1T6", F::Builder},
        {7, "pnlPr1T7", F::Builder},
        {8, "pnlPr1T8", F::Builder},
        {9, "pnlPr1T9", F::InformedOrTrained},
    }};
    return rows;
}

namespace {

// The "не са предприети мерки" box comes first and has no text, matching the noMeasures name the
// group carries.
constexpr std::array<Measure, 9> kPart1Measures{{
    {"P2_NE_SA_PREDPR_MERKI", nullptr},
    {"P2_OGR_BROI_RAB", "P2_OGR_BROI_RAB_TEXT"},
    {"P2_NAMAL_PRODALJ", "P2_NAMAL_PRODALJ_TEXT"},
    {"P2_OGR_HIM_AG", "P2_OGR_HIM_AG_TEXT"},
    {"P2_SAHR_TRANSP", "P2_SAHR_TRANSP_TEXT"},
    {"P2_IZP_BEZOP_RPOC", "P2_IZP_BEZOP_RPOC_TEXT"},
    {"P2_MERKI_KOL_ZASHT", "P2_MERKI_KOL_ZASHT_TEXT"},
    {"P2_LPS", "P2_LPS_TEXT"},
    {"P2_DRUGI", "P2_DRUGI_TEXT"},
}};

constexpr std::array<Measure, 7> kPart2Measures{{
    {"P2_KM_NIAMA_PREDPR_MERKI", nullptr},
    {"P2_KM_MERKI_NAM_RISK", "P2_KM_MERKI_NAM_RISK_TEXT"},
    {"P2_KM_ZATV_SISTEMA", "P2_KM_ZATV_SISTEMA_TEXT"},
    {"P2_KM_NAM_EKSPOZICIA", "P2_KM_NAM_EKSPOZICIA_TEXT"},
    {"P2_KM_KOL_SR_ZASHTITA", "P2_KM_KOL_SR_ZASHTITA_TEXT"},
    {"P2_KM_LPS", "P2_KM_LPS_TEXT"},
    {"P2_KM_DRUGI", "P2_KM_DRUGI_TEXT"},
}};

// Item numbers skip those this table lacks, and rules jump from 114 to 119, so neither the item
// nor the rule can be derived from a row's position.
constexpr std::array<PartAnswer, 6> kChemicalAnswers{{
    {2, "P2_OCENKA_RISK", "JvDBRadioPanel2", 114},
    {3, "P2_KARTOTEKA_ILB", "JvDBRadioPanel3", 119},
    {6, "P2_PERIOD_IZMERV", "rdpnlP2_PERIOD_IZMERV", 120},
    {7, "P2_OSIG_OBUCHENIE", "rdpnlP2_OSIG_OBUCHENIE", 121},
    {8, "P2_PLAN_PREDOTV_AVARII", "rdpnlP2_PLAN_PREDOTV_AVARII", 122},
    {9, "P2_ZDRAVNO_NABL", "grP2_ZDRAVNO_NABL", 123},
}};
// The answer column repeats that of item 9 in kChemicalAnswers, the only answer of this part that
// needs a further field.
constexpr std::array<YesNeedsField, 1> kChemicalYes{{
    {"P2_ZDRAVNO_NABL", "P2_ZDRAVNO_NABL_BROI", 137},
}};

constexpr std::array<PartAnswer, 5> kCarcinogenAnswers{{
    {10, "P2_KM_OCENKA_RISK_EKSP", "rdpnlP2_KM_OCENKA_RISK_EKSP", 124},
    {12, "P2_KM_GRAN_STOINOSTI", "rdpnlP2_KM_GRAN_STOINOSTI", 125},
    {14, "P2_KM_OSIG_OBUCH", "rdpnlP2_KM_OSIG_OBUCH", 126},
    {15, "P2_KM_OSIG_ETIKIRANE", "rdpnlP2_KM_OSIG_ETIKIRANE", 127},
    {16, "P2_KM_OPASTNOST_EKSPL", "rdpnlP2_KM_OPASTNOST_EKSPL", 128},
}};
constexpr std::array<YesNeedsField, 1> kCarcinogenYes{{
    {"P2_KM_OPASTNOST_EKSPL", "P2_KM_OPASTNOST_EKSPL_BROI", 139},
}};

constexpr std::array<PartAnswer, 7> kAsbestosAnswers{{
    {17, "P2_A_RAZRESH_DEMONTAJ", "rdpnlP2_A_RAZRESH_DEMONTAJ", 129},
    {18, "P2_A_RISK_EKSPOZICIA", "rdpnlP2_A_RISK_EKSPOZICIA", 130},
    {19, "P2_A_OVED_IT_RIKOZ", "rdpnlP2_A_OVED_IT_RIKOZ", 131},
    {20, "P2_A_PREDPR_MERKI", "rdpnlP2_A_PREDPR_MERKI", 132},
    {21, "P2_A_OCENKA_ZS", "grP2_A_OCENKA_ZS", 133},
    {22, "P2_A_REG_RABOTESHTI", "grP2_A_REG_RABOTESHTI", 134},
    {23, "P2_A_OBUCHENIE", "rdpnlP2_A_OBUCHENIE", 135},
}};
// Of the asbestos answers, items 20 to 22 need a further field: item 20 needs a text, the other
// two a count.
constexpr std::array<YesNeedsField, 3> kAsbestosYes{{
    {"P2_A_PREDPR_MERKI", "P2_A_PREDPR_MERKI_TEKST", 140},
    {"P2_A_OCENKA_ZS", "P2_A_OCENKA_ZS_BROI", 141},
    {"P2_A_REG_RABOTESHTI", "P2_A_REG_RABOTESHTI_BROI", 142},
}};

} // namespace

const MeasureGroup &appendix2Part1Measures()
{
    // Built on the first call and kept. The measures span points at kPart1Measures, so the group
    // stays valid as long as that array does. Item 5, with rule 256 for "Други:".
    static const MeasureGroup group{5, "P2_NE_SA_PREDPR_MERKI", kPart1Measures, 256};
    return group;
}

const MeasureGroup &appendix2Part2Measures()
{
    static const MeasureGroup group{13, "P2_KM_NIAMA_PREDPR_MERKI", kPart2Measures, 257};
    return group;
}

std::span<const Appendix2Part> appendix2Parts()
{
    // Parts 1 to 3 in order. Only asbestos has no agents' list, so a reader must check list for
    // nullptr before using it.
    static const std::array<Appendix2Part, 3> parts{{
        {1, "P2_HIM_AGENTI", "P2_4_CAS", kChemicalAnswers, kChemicalYes},
        {2, "P2_KACEROGENI_MUTAGENI", "P2_11_CAS", kCarcinogenAnswers, kCarcinogenYes},
        {3, "P2_AZBEST", nullptr, kAsbestosAnswers, kAsbestosYes},
    }};
    return parts;
}

namespace {

constexpr std::array<AppendixAnswer, 7> kAppendix3Answers{{
    {1, "pnlPr3T1", "P3_OCENKA_RISK", "rdpnlP3_OCENKA_RISK", 218},
    {2, "pnlPr3T2", "P3_PRAVILA", "rdpnlP3_PRAVILA", 219},
    {3, "pnlPr3T3", "P3_OBUCHENIE", "rdpnlP3_OBUCHENIE", 220},
    {4, "pnlPr3T4", "P3_RAZRESHENIA", "rdpnlP3_RAZRESHENIA", 221},
    {5, "pnlPr3T5", "P3_KOMP_LICA", "rdpnlP3_KOMP_LICA", 295},
    {6, "pnlPr3T6", "P3_ZONI", "rdpnlP3_ZONI", 296},
    {7, "pnlPr3T7", "P3_KATEG_OBORUDVANE", "rdpnlP3_KATEG_OBORUDVANE", 297},
}};

// Appendix 4's rows begin at item 3, so its items are not indices into this array.
constexpr std::array<AppendixAnswer, 10> kAppendix4Answers{{
    {3, "pnlPr4T3", "P4_PO_PROEKT", "rdpnlP4_PO_PROEKT", 240},
    {4, "pnlPr4T4", "P4_PREDP_MERKI", "rdpnlP4_PREDP_MERKI", 241},
    {5, "pnlPr4T5", "P4_RAKOVODITELI", "rdpnlP4_RAKOVODITELI", 242},
    {6, "pnlPr4T6", "P4_AVARIEN_EKIP", "rdpnlP4_AVARIEN_EKIP", 243},
    {7, "pnlPr4T7", "P4_SPAS_SAORAJENIA", "rdpnlP4_SPAS_SAORAJENIA", 244},
    {8, "pnlPr4T8", "P4_PREDUPR_SISTEMI", "rdpnlP4_PREDUPR_SISTEMI", 245},
    {9, "pnlPr4T9", "P4_INSTRUKTAJ", "rdpnlP4_INSTRUKTAJ", 246},
    {10, "pnlPr4T10", "P4_NARIADNA_SISTEMA", "rdpnlP4_NARIADNA_SISTEMA", 247},
    {11, "pnlPr4T11", "P4_NEOBH_OBORUDVANE", "rdpnlP4_NEOBH_OBORUDVANE", 248},
    {12, "pnlPr4T12", "P4_KATEGORIZACIA", "rdpnlP4_KATEGORIZACIA", 249},
}};

constexpr std::array<AppendixAnswer, 2> kAppendix5Answers{{
    {1, "pnlPr5T1", "P5_OCENKA_RISK", "rdpnlP5_OCENKA_RISK", 251},
    {2, "pnlPr5T2", "P5_RS_VZRIVOOPASNA", "pnlP5_RS_VZRIVOOPASNA", 252},
}};

// Each zone has two rules: 234 to 236 for a positive count while the box is ticked, and 222 to 224
// for a count not above section IV, item 21.
constexpr std::array<Zone, 3> kZones{{
    {"P3_ZONA0_20", "P2_ZONA0_20_BROI", 234, 222},
    {"P3_ZONA1_21", "P2_ZONA1_21_BROI", 235, 223},
    {"P3_ZONA2_22", "P2_ZONA2_22_BROI", 236, 224},
}};

constexpr std::array<CompanionMeasure, 7> kAppendix3Measures{{
    {"P3_REZERVNO_ZAHR", nullptr},
    {"P3_AVARIEN_IZKL", nullptr},
    {"P3_KONTROL_RAB_SR", "P3_KONTROL_RAB_SR_TEXT"},
    {"P3_MARKIROVKA", nullptr},
    {"P3_RABOTNO_OBLEKLO", "P3_RABOTNO_OBLEKLO_BROI"},
    {"P3_SPAS_SAORAJ", "P3_SPAS_SAORAJ_TEXT"},
    {"P3_DRUGI", "P3_DRUGI_TEXT"},
}};

// Fifteen plain boxes with no companion fields, in screen order.
constexpr std::array<const char *, 15> kAppendix5Measures{{
    "P5_BEZOP_DOSTAP",
    "P5_MARKIRANE",
    "P5_NABL_DVIJENIETO",
    "P5_UKREPVANE",
    "P5_VENTILACIA",
    "P5_KONTROL_TRANSP",
    "P5_UTV_OPER_PLANOVE",
    "P5_POJ_BEZOPASTNOST",
    "P5_AVARIEN_PLAN",
    "P5_EKIP_AVAR_SIT",
    "P5_AVAR_OBUCHENIE",
    "P5_SAMOSPASITELI",
    "P5_PROVERKA_RAB_MESTA",
    "P5_GPS_SISTEMA",
    "P5_AKUM_LAMPI",
}};

// Extraction of crude oil and natural gas.
constexpr std::array<const char *, 2> kDrilling{{"06.10", "06.20"}};
// Mining of coal, metal ores and other minerals.
constexpr std::array<const char *, 11> kMining{{
    "05.10",
    "05.20",
    "07.10",
    "07.21",
    "07.29",
    "08.11",
    "08.12",
    "08.91",
    "08.92",
    "08.93",
    "08.99",
}};

} // namespace

std::span<const AppendixAnswer> appendix3Answers()
{
    // The array converts to a span over its static storage; nothing is copied.
    return kAppendix3Answers;
}

std::span<const AppendixAnswer> appendix4Answers()
{
    return kAppendix4Answers;
}

std::span<const AppendixAnswer> appendix5Answers()
{
    return kAppendix5Answers;
}

std::span<const Zone> appendix3Zones()
{
    return kZones;
}

std::span<const CompanionMeasure> appendix3Measures()
{
    return kAppendix3Measures;
}

std::span<const char *const> appendix5Measures()
{
    return kAppendix5Measures;
}

std::span<const ActivityAppendix> activityAppendices()
{
    // Rule 306 ties the drilling codes to the P4 switch, and rule 305 ties the mining codes to the
    // P5 switch. The codes are texts, so a stored code must match them character for character.
    static constexpr std::array<ActivityAppendix, 2> rows{{
        {306, "P4_PRIL_E_POPULNENO", kDrilling},
        {305, "P5_PRIL_E_POPULNENO", kMining},
    }};
    return rows;
}

} // namespace kesp::storage
