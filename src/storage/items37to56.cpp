#include "items37to56.h"

namespace kesp::storage::items {

// clang-format off
const std::vector<Box> &noiseData()
{
    static const std::vector<Box> rows = {
        {"IV_5_DNEVNO_NIVO",    "дневно ниво на експозиция на шум"},
        {"IV_5_SEDMICHNO_NIVO", "средноседмично ниво на експозиция на шум"},
        {"IV_5_DRUGO",          "друго"},
    };
    return rows;
}

const std::vector<Box> &noiseKinds()
{
    static const std::vector<Box> rows = {
        {"IV_5_POSTOIANEN_SHUM", "постоянен шум"},
        {"IV_5_PROMENLIV_SHUM",  "променлив шум"},
    };
    return rows;
}

const std::vector<Box> &noiseTogetherWith()
{
    static const std::vector<Box> rows = {
        {"IV_5_SHUM_I_OTTOTOKS_MAT", "ототоксични материали с професионален произход"},
        {"IV_5_SHUM_I_VIBRACII",     "вибрации"},
    };
    return rows;
}

const std::vector<Box> &noiseLevels()
{
    static const std::vector<Box> rows = {
        {"IV_5_BROU_NAD_80", ">= 80 dB(А) "},
        {"IV_5_BROU_NAD_85", ">= 85 dB(А) "},
        {"IV_5_BROU_NAD_87", ">= 87 dB(А) "},
    };
    return rows;
}

const Measures &noiseMeasures()
{
    static const Measures m = {
        {"IV_5_NE_SA_REDPR_MERKI", "Към момента на деклариране не са предприети мерки"},
        {
            {"IV_5_RAZPOLOJENIE_RM",       "проектиране и разположение на работните места "},
            {"IV_5_PODH_OBORUDVANE",       "избор на подходящо оборудване"},
            {"IV_5_METOD_S_PO_NISAK_SHUM", "нов метод на работа с по-ниска експозиция на шум"},
            {"IV_5_TEHN_SREDSTVA",         "технически средства за ограничаване на шума"},
            {"IV_5_PODDRAJKA_OBOR",        "програми за поддържане на работното оборудване"},
            {"IV_5_ORGANIZ_RAB",           "организация на работата"},
            {"IV_5_LPS",                   "ЛПС"},
        },
        {"IV_5_DRUGI", "други:"},
        "IV_5_DRUGI_TEKST",
    };
    return m;
}

const std::vector<Box> &vibrationWorkersOfThem()
{
    static const std::vector<Box> rows = {
        {"IV_6_BROI_RAKA_RAMO",   "в т.ч.: предавани на системата ръка-рамо: "},
        {"IV_6_BROI_CIALO_TIALO", "предавани на цялото тяло: "},
    };
    return rows;
}

const Measures &vibrationMeasures()
{
    static const Measures m = {
        {"IV_6_NE_SA_PREDPR_MERKI", "Към момента на деклариране не са предприети мерки"},
        {
            {"IV_6_METODI_RABOTA",   "методи на работа с по-ниска експозиция на вибрации"},
            {"IV_6_OBORUDVANE",      "работно оборудване, генериращо възможно най-малко вибрации"},
            {"IV_6_DOP_OBORUDVANE",  "допълнително оборудване, намаляващо риска от увреждания (седалки/ръкохватки)"},
            {"IV_6_PODD_OBORUDVANE", "програми за поддържане на работното оборудване"},
            {"IV_6_OGRAN_PRODALJ",   "ограничаване на продължителността и интензивността на експозицията"},
            {"IV_6_MIKROKL_USL",     "осигуряване на подходящи микроклиматични условия"},
            {"IV_6_LPS",             "ЛПС, вкл. работно облекло, което предпазва експонираните работещи от студ и влага"},
        },
        {"IV_6_DRUGI", "други:"},
        "IV_6_DRUGI_TEKST",
    };
    return m;
}

const std::vector<RestKind> &restKinds()
{
    static const std::vector<RestKind> rows = {
        {"IV_7_AKTIVNA",     "IV_7_AKTIVNA_NUM",     "pnl51Aktivni",     "активни ",    47},
        {"IV_7_POLUPASIVNA", "IV_7_POLUPASIVNA_NUM", "pnl51Polupasivni", "полупасивни", 49},
        {"IV_7_PASIVNA",     "IV_7_PASIVNA_NUM",     "pnl51Pasivni",     "пасивни",     48},
    };
    return rows;
}

const Measures &signMeasures()
{
    static const Measures m = {
        {"IV_8_NE_SA_PREDPR_MERKI", "Към момента на деклариране не са предприети мерки"},
        {
            {"IV_8_VAZPRIEMANE",            "правилно възприемане от работещите при използване от тях на лични предпазни  средства;"},
            {"IV_8_SVETESHTI_ZNACI",        "използване на светещи знаци и/или звукови сигнали при необходимост за сигнализиране на опасност, известяване на лицата за специфични действия и евакуация"},
            {"IV_8_ZNACI_PO_NORM_IZ",       "едновременно използване на знаци и/или сигнали за безопасност и/или здраве при работа  в съответствие с нормативните изисквания"},
            {"IV_8_DUBLIRANE_ZVUK",         "дублиране на знаците и/или сигналите за безопасност и здраве със светлинни/звукови ако в предприятието има работещи с увредено зрение или слух"},
            {"IV_8_NEDOP_POGR_VAZPRIEMANE", "недопускане ефективността на знаците/сигналите да се нарушава от наличието на друг  знак, сигнал или подобен източник, който би нарушил правилното възприемане"},
            {"IV_8_AVARIINO_ZAHRANVANE",    "осигурен авариен източник на захранване за използваните знаци за БЗР"},
        },
        {"IV_8_DRUGI", "други:"},
        "IV_8_DRUGI_TEKST",
    };
    return m;
}
// clang-format on

} // namespace kesp::storage::items
