/*
 * Holds the constant tables for items 13 to 36, each built once on its first call and returned by
 * reference. Every caller therefore shares one vector that lives until the program ends, and the
 * construction of these function-local statics is thread-safe under C++11. The field names pick
 * columns from the catalogue and the captions are the screen's text. The numbers are the rule or
 * info code that each struct declares.
 */
#include "items13to36.h"

namespace kesp::storage::items {

// clang-format off
const std::vector<TickItem> &sectionIII()
{
    // Each row is a lead caption, its boxes and an optional infoCode, which is 0 when left out.
    // Items 14 and 17 have a lead over three boxes, while the rest have an empty lead and one box
    // that carries the item's number in its caption.
    static const std::vector<TickItem> rows = {
        {"", {{"III_13", "13.  Определено длъжностно лице или специализирана служба за организиране изпълнението на дейностите, свързани със защитата и профилактиката на професионалните рискове"}}},
        {"14. Учреден:", {{"III_14_1", "Kомитет по условия на труд"},
                          {"III_14_2", "Група по условия на труд"},
                          {"III_14_3", "Комитет и група/и по условия на труд"}}, 11},
        {"", {{"III_15", "15. Осигурено обслужване от служба по трудова медицина, регистрирана в Министерството на здравеопазването"}}, 12},
        {"", {{"III_16", "16. Документирана оценка на рисковете за безопасността и здравето на работещите"}}},
        {"17. Утвърдени мерки за отстраняването, намаляването или контролирането на риска:",
         {{"III_17_1", "Международно призната система за управление на БЗР"},
          {"III_17_2", "Програма за управление на професионалните рискове"},
          {"III_17_3", "Други мерки"}}},
        {"", {{"III_18", "18. Организация за действия по ликвидиране на опасността при аварии в предприятието, оказване на първа помощ, противопожарна охрана и условия за евакуация на работещите"}}},
        {"", {{"III_19", "19. Провеждане на обучение и инструктаж по безопасност и здраве при работа "}}},
        {"", {{"III_20", "20. Провеждане на задължителни предварителни и периодични медицински прегледи"}}},
    };
    return rows;
}

const std::vector<CountLine> &workPlaces()
{
    // Three counts, each on its own line; the second and third are the parts of the first.
    static const std::vector<CountLine> rows = {
        {"IV_1_OBSHT_BROI_RM", "21. Общ брой работни места:"},
        {"IV_1_PODVIJNI_RM",   "в т.ч. подвижни работни места:"},
        {"IV_1_NADOMNI_RM",    "в.т.ч. надомна работа:"},
    };
    return rows;
}

const std::vector<TickWithGroup> &specialConditions()
{
    // Each row is the tick, a prefix and the rule for the total. The three counts come from
    // appending O, M and J to the prefix, so the first row's counts are IV_1_RABOTA_OTKRITO_O,
    // IV_1_RABOTA_OTKRITO_M and IV_1_RABOTA_OTKRITO_J.
    static const std::vector<TickWithGroup> rows = {
        {"IV_1_RABOTA_OTKRITO", "IV_1_RABOTA_OTKRITO_", "работа на открито",       265},
        {"IV_1_RABOTA_PODZEM",  "IV_1_RABOTA_PODZEM_",  "работа под земята",       266},
        {"IV_1_RABOTA_VAZDUHA", "IV_1_RABOTA_VAZDUHA_", "работа във въздуха",      267},
        {"IV_1_RABOTA_VODA",    "IV_1_RABOTA_VODA_",    "работа на и под водата.", 268},
    };
    return rows;
}

const std::vector<TickWithCount> &workOrganisation()
{
    // Each row is the tick, the count column, the caption and the rule that demands the count once
    // the box is ticked.
    static const std::vector<TickWithCount> rows = {
        {"IV_1_RABOTA_SMENI", "IV_1_RABOTA_SMENI_BROI", "работа на смени", 269},
        {"IV_1_NOSHTEN_TRUD", "IV_1_NOSHTEN_TRUD_BROI", "нощен труд",      270},
        {"IV_1_DEJURSTVA",    "IV_1_DEJURSTVA_BROI",    "дежурства",       271},
        {"IV_1_RAZPOLOJENIE", "IV_1_RAZPOLOJENIE_BROI", "разположение",    272},
    };
    return rows;
}

const std::vector<TickWithCount> &hazards()
{
    // This table is kept in screen order. Only the ionising-radiation row names its count's edit
    // explicitly, because the default would be "edt" plus its count column,
    // IV_1_ION_LACHENIA_BROI, which is not that control's name.
    static const std::vector<TickWithCount> rows = {
        {"IV_1_PRAH",          "IV_1_PRAH_BROI",          "прах",                            273},
        {"IV_1_HIM_AGENTI",    "IV_1_HIM_AGENTI_BROI",    "химични агенти",                  274},
        {"IV_1_NANOMATERIALI", "IV_1_NANOMATERIALI_BROI", "работа с наноматериали",          275},
        {"IV_1_KANCEROGENI",   "IV_1_KANCEROGENI_BROI",   "канцерогени и мутагени",          276},
        {"IV_1_AZBEST",        "IV_1_AZBEST_BROI",        "азбест",                          277},
        {"IV_1_BIOL_AGENTI",   "IV_1_BIOL_AGENTI_BROI",   "биологични агенти",               278},
        {"IV_1_SHUM",          "IV_1_SHUM_BROI",          "шум",                             279},
        {"IV_1_VIBRACII",      "IV_1_VIBRACII_BROI",      "вибрации",                        280},
        {"IV_1_ION_LACHENIA",  "IV_1_ION_LACHENIA_BROI",  "източници на йонизиращи лъчения", 281, "edtIV_1_ION_LACHENIA"},
        {"IV_1_ELMAG",         "IV_1_ELMAG_BROI",         "електромагнитни лъчения",         282},
        {"IV_1_LAZERI",        "IV_1_LAZERI_BROI",        "лазерни оптични лъчения",         283},
        {"IV_1_DR_LACHENIA",   "IV_1_DR_LACHENIA_BROI",   "други вредни лъчения",            284},
        {"IV_1_FIZ_NAT",       "IV_1_FIZ_NAT_BROI",       "физическо натоварване",           285},
        {"IV_1_TEJESTI",       "IV_1_TEJESTI_BROI",       "ръчна работа с тежести",          286},
        {"IV_1_OSVETENOST",    "IV_1_OSVETENOST_BROI",    "осветеност",                      287},
        {"IV_1_MIKROKLIMAT",   "IV_1_MIKROKLIMAT_BROI",   "неблагоприятен микроклимат",      288},
        {"IV_1_VZRIV",         "IV_1_VZRIV_BROI",         "взривоопасна среда",              289},
        {"IV_1_POJAR",         "IV_1_POJAR_BROI",         "пожароопасна среда",              290},
    };
    return rows;
}

const std::vector<Tick> &hazardsWithoutCount()
{
    // These nine hazards are ticked without a number of workers, so no rule asks for a count.
    static const std::vector<Tick> rows = {
        {"IV_1_ELTOK",          "електрически ток"},
        {"IV_1_MASHINI",        "машини и съоръжения"},
        {"IV_1_EL_UREDBI",      "електрически уредби над 1000 V, обслужвани от предприятието"},
        {"IV_1_TR_SREDSTVA",    "транспортни средства "},
        {"IV_1_S_NALIAGANE",    "съдове под налягане"},
        {"IV_1_POV_SAORAJENIA", "повдигателни съоръжения"},
        {"IV_1_V_LINII",        "въжени линии"},
        {"IV_1_SKELETA",        "строителни скелета"},
        {"IV_1_PLATFORMI",      "подвижни платформи"},
    };
    return rows;
}

const std::vector<TickWithCount> &protectiveEquipment()
{
    // These rows follow the same shape as the hazards, with the rule codes running in sequence
    // from 173 to 183.
    static const std::vector<TickWithCount> rows = {
        {"IV_2_GLAVA",            "IV_2_GLAVA_BROI",            "защита на главата",                               173},
        {"IV_2_KRAKA",            "IV_2_KRAKA_BROI",            "защита на долните крайници",                      174},
        {"IV_2_OCHI",             "IV_2_OCHI_BROI",             "защита на очите или лицето",                      175},
        {"IV_2_USHI",             "IV_2_USHI_BROI",             "защита на слуха",                                 176},
        {"IV_2_TIALO",            "IV_2_TIALO_BROI",            "защита на тялото и горните крайници",             177},
        {"IV_2_KLIM_VAZDEISTVIA", "IV_2_KLIM_VAZDEISTVIA_BROI", "защита от неблагоприятни климатични въздействия", 178},
        {"IV_2_SVETLOOTR_OBL",    "IV_2_SVETLOOTR_OBL_BROI",    "светлоотразителни облекла",                       179},
        {"IV_2_KOLANI",           "IV_2_KOLANI_BROI",           "защитни колани (сбруи)",                          180},
        {"IV_2_VAJETA",           "IV_2_VAJETA_BROI",           "защитни въжета",                                  181},
        {"IV_2_KOJA",             "IV_2_KOJA_BROI",             "защита на кожата",                                182},
        {"IV_2_EL_TOK",           "IV_2_EL_TOK_BROI",           "защита от електрически ток",                      183},
    };
    return rows;
}

const std::vector<Tick> &organisationalKinds()
{
    // The last row, "други", has its free text in otherMeasureText rather than in a field of this
    // table.
    static const std::vector<Tick> rows = {
        {"IV_3_KONSULTACII", "консултации с работещите и/или техните представители"},
        {"IV_3_OBUCHENIE",   "обучение"},
        {"IV_3_INFO",        "предоставяне на информация  "},
        {"IV_3_DRUGI",       "други"},
    };
    return rows;
}
// clang-format on

} // namespace kesp::storage::items
