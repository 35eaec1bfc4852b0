/*
 * Builds the declaration the rule tests start from and writes it to a database. satisfyingValues
 * gives the column values of both declaration rows, and satisfyingDetails gives the rows of six
 * detail tables keyed by table name. writeSatisfyingDeclaration merges a caller's changes and
 * details over these defaults, splits the values between DEKLARACIA and DEKLARACIA2 by the column
 * catalogue, and inserts the two rows and every detail row under one code. The value functions
 * build fresh maps on each call, so callers may alter what they get.
 */
#include "satisfyingdeclaration.h"

#include "columncatalogue.h"
#include "database.h"
#include "tablewriter.h"

namespace kesp::test {

// Keys are column names alone, without their table; yes/no columns take bools, while answer groups
// and counts take integers. The column catalogue decides later where each value goes, so a key
// listed by neither DEKLARACIA nor DEKLARACIA2 is dropped by writeSatisfyingDeclaration without a
// word.
QVariantMap satisfyingValues()
{
    // The counts agree with one another. Of the hired persons, II_NAETI_O 10 is M 6 plus J 4, the
    // fixed-term 2 is 1 plus 1, and the 5 of another person are 3 plus 2. In section IV, the 8
    // working outdoors are 8 men and 0 women within 12 work places, and the noise counts shrink
    // from 8 above 80 to 5 above 85 and 2 above 87. Changing one count alone leaves its partners
    // as they are.
    return {
        {"GODINA", 2010},
        {"I_SAMOSTO_NAEMAT_RAB", true},
        {"I_NAIMENOVANIE_UL", "Строй Инвест ООД"},
        {"I_EIK", "175012341"},
        {"I_OBLAST_CODE", 22},
        {"I_OBSHTINA_CODE", 2246},
        {"I_GRAD_CODE", 68134},
        {"I_POSHTENSKI_KOD", 1000},
        {"I_ULICA", "Витоша"},
        {"I_ULICA_NOMER", "15"},
        {"I_LK_IMENA", "Петя Георгиева Колева"},
        {"I_LK_DLAJNOST", "Технически сътрудник"},
        {"I_LK_TEL_FAKS", "02 981 00 00"},
        {"II_NAIMENOVANIE", "Строй Инвест ООД"},
        {"II_OBLAST_CODE", 22},
        {"II_OBSHTINA_CODE", 2246},
        {"II_GRAD_CODE", 68134},
        {"II_POSHTENSKI_KOD", 1000},
        {"II_ULICA", "Витоша"},
        {"II_RAKOVODITEL_IMENA", "Иван Петров Иванов"},
        {"II_RAKOVODITEL_DLAJNOST", "Управител"},
        {"II_RAKOVODITEL_TELEFON", "02 981 00 01"},
        {"II_PERSONAL_BROI", 2},
        {"II_NAETI_LICA", 15},
        {"II_NAETI_O", 10},
        {"II_NAETI_M", 6},
        {"II_NAETI_J", 4},
        {"II_NAETI_SROCHNO_O", 2},
        {"II_NAETI_SROCHNO_M", 1},
        {"II_NAETI_SROCHNO_J", 1},
        {"II_NAETI_DR_LICE_O", 5},
        {"II_NAETI_DR_LICE_M", 3},
        {"II_NAETI_DR_LICE_J", 2},

        // Section III: a group for working conditions, as for 5 to 50 workers.
        {"III_13", true},
        {"III_14_2", true},
        {"III_15", true},
        {"III_16", true},
        {"III_17_2", true},
        {"III_18", true},
        {"III_19", true},
        {"III_20", true},

        // Section IV, part I: building sites, mostly outdoors.
        {"IV_1_OBSHT_BROI_RM", 12},
        {"IV_1_PODVIJNI_RM", 8},
        {"IV_1_NADOMNI_RM", 0},
        {"IV_1_RABOTA_OTKRITO", true},
        {"IV_1_RABOTA_OTKRITO_O", 8},
        {"IV_1_RABOTA_OTKRITO_M", 8},
        {"IV_1_RABOTA_OTKRITO_J", 0},
        {"IV_1_PRAH", true},
        {"IV_1_PRAH_BROI", 8},
        {"IV_1_SHUM", true},
        {"IV_1_SHUM_BROI", 8},
        {"IV_1_VIBRACII", true},
        {"IV_1_VIBRACII_BROI", 6},
        {"IV_1_TEJESTI", true},
        {"IV_1_TEJESTI_BROI", 8},
        {"IV_1_MIKROKLIMAT", true},
        {"IV_1_MIKROKLIMAT_BROI", 0},
        {"IV_1_MASHINI", true},
        {"IV_1_SKELETA", true},

        // Part II: protective equipment.
        {"IV_2_LPS", 1},
        {"IV_2_LPS_BROI", 10},
        {"IV_2_GLAVA", true},
        {"IV_2_GLAVA_BROI", 10},
        {"IV_2_KRAKA", true},
        {"IV_2_KRAKA_BROI", 10},
        {"IV_2_USHI", true},
        {"IV_2_USHI_BROI", 6},
        {"IV_2_POVECHE_OT_1_LPS", 10},
        {"IV_2_OBUCHENIE", 1},

        // Part III: manual handling of loads.
        {"IV_3_OCENEN_RISK", 1},
        {"IV_3_BROI_RRT", 8},
        {"IV_3_BROI_RRT_M", 8},
        {"IV_3_BROI_RRT_J", 0},
        {"IV_3_PREDPRIETI_MERKI_ORG", true},
        {"IV_3_OBUCHENIE", true},
        {"IV_3_INFO", true},
        {"IV_3_PREDPRIETI_MERKI_TECH", true},
        {"IV_3_TEHN_SREDSTVA", "Ръчни колички и електрическа лебедка за материали"},
        {"IV_3_MED_OCENKA_BROI", 8},

        // Part IV: display screens in the office.
        {"IV_4_VIDEO_DISPLEI", 1},
        {"IV_4_OBSHT_BROI", 3},
        {"IV_4_NAD_POLOVINATA_RV", 2},
        {"IV_4_PREGLED_OCHI", 3},
        {"IV_4_PREGLED_OCHI_OPLAKVANE", 0},
        {"IV_4_OSIGURENI_SREDSTVA_KOR", 1},

        // Part V: steady noise on site, measured daily levels.
        {"IV_5_SHUM", 1},
        {"IV_5_DNEVNO_NIVO", true},
        {"IV_5_POSTOIANEN_SHUM", true},
        {"IV_5_BROU_NAD_80", 8},
        {"IV_5_BROU_NAD_85", 5},
        {"IV_5_BROU_NAD_87", 2},
        {"IV_5_TEHN_SREDSTVA", true},
        {"IV_5_LPS", true},
        {"IV_5_OSIGURENO_ZDR_NABL", 8},
        {"IV_5_IZKL_CHLEN10", 2},
        // Part VI: hand-arm vibration of the power tools.
        {"IV_6_VIBRACII", 1},
        {"IV_6_OBSHT_BROI", 4},
        {"IV_6_BROI_RAKA_RAMO", 4},
        {"IV_6_BROI_CIALO_TIALO", 0},
        {"IV_6_OGRAN_PRODALJ", true},
        {"IV_6_LPS", true},
        {"IV_6_OSIGURENO_ZDR_NABL", 4},
        {"IV_6_IZKL_CHLEN9", 2},
        // Part VII: active breaks with one share of the working time (a list row).
        {"IV_7_POCHIVKA", 1},
        {"IV_7_AKTIVNA", true},
        {"IV_7_AKTIVNA_NUM", 8},
        {"IV_7_MESTA_POCHIVKA", 1},
        // Part VIII: signs in use and conforming.
        {"IV_8_SIGNALI", 1},
        {"IV_8_IZPOLZVANE_ZNACI", 1},
        {"IV_8_VAZPRIEMANE", true},
        {"IV_8_AVARIINO_ZAHRANVANE", true},

        // Appendix 1: a builder who also designs; three sites, one of them only designed.
        {"P1_PRIL_E_POPULNENO", true},
        {"P1_POPULVASHT_E_STROITEL", true},
        {"P1_POPULVASHT_E_PROEKTANT", true},
        {"P1_BROI_STROEJI", 3},
        {"P1_SAM_MONTAJI", true},
        {"P1_SAM_MONTAJI_BROI", 1},
        {"P1_SAVM_MONTAJI", true},
        {"P1_SAVM_MONTAJI_BROI", 1},
        {"P1_KOORD_BZEIP_DA", true},
        {"P1_KOORD_BZEIP_DA_BROI", 1},
        {"P1_KOORD_BZEISO_DA", true},
        {"P1_KOORD_BZEISO_DA_BROI", 1},
        {"P1_PLAN_BZ_DA", true},
        {"P1_PLAN_BZ_DA_BROI", 2},
        {"P1_PLAN_BZ_NE", true},
        {"P1_PLAN_BZ_NE_BROI", 1},
        {"P1_INFO_TABELA_DA", true},
        {"P1_INFO_TABELA_DA_BROI", 2},
        {"P1_INFO_RAB", 1},
        {"P1_OBUCHENIE_RAB", 1},
        {"P1_RAB_SMP_BROI", 8},
        // Appendix 2, all three parts.
        {"P2_PRIL_E_POPULNENO", true},
        {"P2_HIM_AGENTI", true},
        {"P2_OCENKA_RISK", 1},
        {"P2_KARTOTEKA_ILB", 1},
        {"P2_LPS", true},
        {"P2_LPS_TEXT", "Ръкавици и защитни очила"},
        {"P2_PERIOD_IZMERV", 1},
        {"P2_OSIG_OBUCHENIE", 1},
        {"P2_PLAN_PREDOTV_AVARII", 2},
        {"P2_ZDRAVNO_NABL", 1},
        {"P2_ZDRAVNO_NABL_BROI", 4},
        {"P2_KACEROGENI_MUTAGENI", true},
        {"P2_KM_OCENKA_RISK_EKSP", 1},
        {"P2_KM_GRAN_STOINOSTI", 1},
        {"P2_KM_NIAMA_PREDPR_MERKI", true},
        {"P2_KM_OSIG_OBUCH", 1},
        {"P2_KM_OSIG_ETIKIRANE", 1},
        {"P2_KM_OPASTNOST_EKSPL", 1},
        {"P2_KM_OPASTNOST_EKSPL_BROI", 2},
        {"P2_AZBEST", true},
        {"P2_A_RAZRESH_DEMONTAJ", 2},
        {"P2_A_RISK_EKSPOZICIA", 1},
        {"P2_A_OVED_IT_RIKOZ", 1},
        {"P2_A_PREDPR_MERKI", 1},
        {"P2_A_PREDPR_MERKI_TEKST", "Спиране на работа и овлажняване"},
        {"P2_A_OCENKA_ZS", 1},
        {"P2_A_OCENKA_ZS_BROI", 3},
        {"P2_A_REG_RABOTESHTI", 1},
        {"P2_A_REG_RABOTESHTI_BROI", 3},
        {"P2_A_OBUCHENIE", 1},
        // Appendix 3: a gas store on the sites, zones 1 and 2 within the 12 work places.
        {"P3_PRIL_E_POPULNENO", true},
        {"P3_OCENKA_RISK", 1},
        {"P3_PRAVILA", 1},
        {"P3_OBUCHENIE", 1},
        {"P3_RAZRESHENIA", 1},
        {"P3_RAZRESHENIA_BROI", 6},
        {"P3_KOMP_LICA", 1},
        {"P3_KOMP_LICA_BROI", 2},
        {"P3_ZONI", 1},
        {"P3_ZONA1_21", true},
        {"P2_ZONA1_21_BROI", 2},
        {"P3_ZONA2_22", true},
        {"P2_ZONA2_22_BROI", 3},
        {"P3_KATEG_OBORUDVANE", 1},
        {"P3_KONTROL_RAB_SR", true},
        {"P3_KONTROL_RAB_SR_TEXT", "Преносими газоанализатори"},
        {"P3_MARKIROVKA", true},
        {"P3_RABOTNO_OBLEKLO", true},
        {"P3_RABOTNO_OBLEKLO_BROI", 5},
        {"P3_DRUGI", true},
        {"P3_DRUGI_TEXT", "Забрана за открит огън в склада"},
        // Appendix 4: exploratory drilling on land.
        {"P4_PRIL_E_POPULNENO", true},
        {"P4_GEOLOGO_PROUCHV", true},
        {"P4_DOBIV_SUSHA", true},
        {"P4_PO_PROEKT", 1},
        {"P4_PREDP_MERKI", 1},
        {"P4_RAKOVODITELI", 1},
        {"P4_AVARIEN_EKIP", 1},
        {"P4_SPAS_SAORAJENIA", 1},
        {"P4_PREDUPR_SISTEMI", 1},
        {"P4_INSTRUKTAJ", 1},
        {"P4_NARIADNA_SISTEMA", 1},
        {"P4_NEOBH_OBORUDVANE", 1},
        {"P4_KATEGORIZACIA", 2},
        {"P4_OSIG_SREDSTVA_BROI", 4},
        // Appendix 5: a small underground works.
        {"P5_PRIL_E_POPULNENO", true},
        {"P5_OCENKA_RISK", 1},
        {"P5_RS_VZRIVOOPASNA", 2},
        {"P5_BROJ_RAB_LPS", 8},
        {"P5_UKREPVANE", true},
        {"P5_VENTILACIA", true},
        {"P5_EKIP_AVAR_SIT", true},
        {"P5_EKIP_AVAR_SIT_BROI", 3},
        {"P5_ZDRAVNO_NABL", 8},
    };
}

// Each key is a detail table, and its value is a QVariantList of row maps, one row written for
// each. The empty II_PODRAZDELENIEA list writes nothing but still names the table. No row carries
// DEKLARACIA_CODE; writeSatisfyingDeclaration fills it in.
QVariantMap satisfyingDetails()
{
    // The manager repeats the name and post given as II_RAKOVODITEL_IMENA and
    // II_RAKOVODITEL_DLAJNOST, so the list and the head of section II name the same person.
    const QVariantMap manager{{"IMENA", "Иван Петров Иванов"},
                              {"DLAJNOST", "Управител"},
                              {"TIP_DLAJNOST", 3},
                              {"IS_PODAVASHT", true}};
    // Building activity 41.20 of the delivered register.
    const QVariantMap activity{{"KID_CODE", 501},
                               {"KID_KOD", "41.20"},
                               {"KID_TEKST", "Строителство на жилищни и нежилищни сгради"}};
    // Agents of the delivered register: one chemical agent, one carcinogen.
    const QVariantMap chemical{{"IS_NOMENKLATURA", true},
                               {"CAS_CODE", 923},
                               {"CAS_NOMER", "108-88-3"},
                               {"CAS_HIM_AGENT", "toluene"},
                               {"BROI", 4}};
    // Each agent carries the register's code together with its number and name. Their BROI values
    // match the declaration's counts: the chemical's 4 matches P2_ZDRAVNO_NABL_BROI, and the
    // carcinogen's 2 matches P2_KM_OPASTNOST_EKSPL_BROI.
    const QVariantMap carcinogen{{"IS_NOMENKLATURA", true},
                                 {"CAS_CODE", 922},
                                 {"CAS_NOMER", "71-43-2"},
                                 {"CAS_HIM_AGENT", "benzene"},
                                 {"BROI", 2}};
    // Item 53: active breaks of a tenth of the working time.
    const QVariantMap restBreak{{"PROCENT", 10.0}, {"BROI_RABOTESHTI", 8}};
    // The rest break's BROI_RABOTESHTI 8 matches IV_7_AKTIVNA_NUM 8. The keys go unchanged to
    // insertRow as table names.
    return {{"I_UPRAVLIAVASHTI", QVariantList{manager}},
            {"IV_POCHIVKI", QVariantList{restBreak}},
            {"P2_4_CAS", QVariantList{chemical}},
            {"P2_11_CAS", QVariantList{carcinogen}},
            {"II_KID", QVariantList{activity}},
            {"II_PODRAZDELENIEA", QVariantList{}}};
}

void writeSatisfyingDeclaration(const QSqlDatabase &db,
                                int code,
                                const QVariantMap &changes,
                                const QVariantMap &details)
{
    // QVariantMap::insert of a map overwrites the keys both maps share, so changes can replace
    // single defaults or add columns. It cannot drop a default, only give it another value, a null
    // QVariant included.
    QVariantMap values = satisfyingValues();
    values.insert(changes);
    // rows[i] gathers the columns of tables[i], so the two arrays must stay in the same order.
    QVariantMap rows[2];
    const char *tables[2] = {"DEKLARACIA", "DEKLARACIA2"};
    // A column goes to every table whose catalogue lists it: one listed in both tables is written
    // to both rows, and one listed in neither is not written at all.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        for (int i = 0; i < 2; ++i)
            if (storage::ColumnCatalogue::find(QLatin1String(tables[i]), it.key()))
                rows[i].insert(it.key(), it.value());
    // The two declaration rows and all detail rows are written under one WriteTransaction,
    // committed only after the last of them.
    storage::WriteTransaction tx(db);
    for (int i = 0; i < 2; ++i) {
        // Set after the split, so the code argument wins over any DEKLARACIA_CODE that changes
        // carries, and both rows share it.
        rows[i].insert(QStringLiteral("DEKLARACIA_CODE"), code);
        storage::insertRow(db, QLatin1String(tables[i]), rows[i]);
    }
    // Overridden per table, not per row: a details entry replaces that table's whole default list.
    // For example, {"II_KID", QVariantList{}} writes no activity row, and a list of two writes
    // two.
    QVariantMap lists = satisfyingDetails();
    lists.insert(details);
    for (auto it = lists.cbegin(); it != lists.cend(); ++it) {
        for (const QVariant &v : it.value().toList()) {
            QVariantMap detail = v.toMap();
            // A detail row's own DEKLARACIA_CODE is kept, so a test can attach it to another
            // declaration; every other row gets code.
            if (!detail.contains(QStringLiteral("DEKLARACIA_CODE")))
                detail.insert(QStringLiteral("DEKLARACIA_CODE"), code);
            storage::insertRow(db, it.key(), detail);
        }
    }
    tx.commit();
}

} // namespace kesp::test
