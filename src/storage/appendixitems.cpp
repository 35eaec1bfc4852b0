#include "appendixitems.h"

#include <array>

namespace kesp::storage {

std::span<const TickWithCount> appendix1Counts()
{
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

constexpr std::array<PartAnswer, 6> kChemicalAnswers{{
    {2, "P2_OCENKA_RISK", "JvDBRadioPanel2", 114},
    {3, "P2_KARTOTEKA_ILB", "JvDBRadioPanel3", 119},
    {6, "P2_PERIOD_IZMERV", "rdpnlP2_PERIOD_IZMERV", 120},
    {7, "P2_OSIG_OBUCHENIE", "rdpnlP2_OSIG_OBUCHENIE", 121},
    {8, "P2_PLAN_PREDOTV_AVARII", "rdpnlP2_PLAN_PREDOTV_AVARII", 122},
    {9, "P2_ZDRAVNO_NABL", "grP2_ZDRAVNO_NABL", 123},
}};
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
constexpr std::array<YesNeedsField, 3> kAsbestosYes{{
    {"P2_A_PREDPR_MERKI", "P2_A_PREDPR_MERKI_TEKST", 140},
    {"P2_A_OCENKA_ZS", "P2_A_OCENKA_ZS_BROI", 141},
    {"P2_A_REG_RABOTESHTI", "P2_A_REG_RABOTESHTI_BROI", 142},
}};

} // namespace

const MeasureGroup &appendix2Part1Measures()
{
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
    static const std::array<Appendix2Part, 3> parts{{
        {1, "P2_HIM_AGENTI", "P2_4_CAS", kChemicalAnswers, kChemicalYes},
        {2, "P2_KACEROGENI_MUTAGENI", "P2_11_CAS", kCarcinogenAnswers, kCarcinogenYes},
        {3, "P2_AZBEST", nullptr, kAsbestosAnswers, kAsbestosYes},
    }};
    return parts;
}

} // namespace kesp::storage
