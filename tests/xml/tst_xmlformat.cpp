// The file's element order, names, presence and value forms, and the day-first date reader.
#include "xmldocument.h"
#include "xmlformat.h"

#include <QRegularExpression>
#include <QTest>

using namespace kesp;
using namespace kesp::xml;
using storage::ColumnType;

namespace {

// The column elements as the format publishes them: one line per item of the form,
// groups of one kind separated by ";". Kept verbatim so that a change of the order
// table or of the catalogue's kinds shows up here.
const char *const kPublishedOrder = R"(
GODINA (integer); DIREKCIA_IT, VHODIASHT_NOMER, PRILOJENIA_NOMER, PRIEL_DEKLARACIATA (text); DEKLARACIA_DATA (date-time)
I_NAIMENOVANIE_UL, I_IMENA_FL (text); I_SAMOSTO_NAEMAT_RAB, I_ZAEMANI_RABOTNICI (boolean); I_EIK (text); I_OBLAST_CODE, I_GRAD_CODE, I_OBSHTINA_CODE (integer); I_OBSHTINA, I_JILISHTEN_KOMPLEKS, I_ULICA, I_ULICA_NOMER, I_BLOK_NO, I_BLOK_VHOD, I_BLOK_ETAJ, I_BLOK_APARTAMENT (text); I_POSHTENSKI_KOD (integer); I_TELEFON, I_EMAIL, I_LK_IMENA, I_LK_DLAJNOST, I_LK_TEL_FAKS, I_LK_EMAIL (text); I_DATA (date-time)
II_NAIMENOVANIE (text); II_OBLAST_CODE, II_OBSHTINA_CODE, II_GRAD_CODE (integer); II_OBSHTINA, II_JILISHTEN_KOMPLEKS, II_ULICA, II_BLOK_NO, II_BLOK_VHOD, II_BLOK_ETAJ, II_BLOK_APARTAMENT (text); II_POSHTENSKI_KOD (integer); II_TELEFON, II_EMAIL, II_RAKOVODITEL_IMENA, II_RAKOVODITEL_DLAJNOST, II_RAKOVODITEL_TELEFON, II_RAKOVODITEL_EMAIL (text); II_IS_PODRAZDELENIA, II_PERSONAL_BROI, II_NAETI_LICA, II_NAETI_O, II_NAETI_M, II_NAETI_J, II_NAETI_SROCHNO_O, II_NAETI_SROCHNO_M, II_NAETI_SROCHNO_J, II_NAETI_TNR_O, II_NAETI_TNR_M, II_NAETI_TNR_J, II_NAETI_NAD55_O, II_NAETI_NAD55_M, II_NAETI_NAD55_J, II_NAETI_POD25_O, II_NAETI_POD25_M, II_NAETI_POD25_J, II_NAETI_ES_O, II_NAETI_ES_M, II_NAETI_ES_J, II_NAETI_EIP_O, II_NAETI_EIP_M, II_NAETI_EIP_J, II_NAETI_DR_DARJ_O, II_NAETI_DR_DARJ_M, II_NAETI_DR_DARJ_J, II_NAETI_DR_LICE_O, II_NAETI_DR_LICE_M, II_NAETI_DR_LICE_J, II_MESTA_ZA_TRUDUOST, II_ZAETI_TRUDOUST, II_MESTA_S_TU, II_TRUDOUST_BREMENNI, II_NORMALEN_RAB_DEN, II_DOP_OTPUSK, II_BEZPLATNA_HRANA (integer)
III_13, III_14_1, III_14_2, III_14_3, III_15, III_16, III_17_1, III_17_2, III_17_3, III_18, III_19, III_20 (boolean)
IV_1_OBSHT_BROI_RM, IV_1_PODVIJNI_RM, IV_1_NADOMNI_RM (integer); IV_1_RABOTA_OTKRITO (boolean); IV_1_RABOTA_OTKRITO_O, IV_1_RABOTA_OTKRITO_M, IV_1_RABOTA_OTKRITO_J (integer); IV_1_RABOTA_PODZEM (boolean); IV_1_RABOTA_PODZEM_O, IV_1_RABOTA_PODZEM_M, IV_1_RABOTA_PODZEM_J (integer); IV_1_RABOTA_VAZDUHA (boolean); IV_1_RABOTA_VAZDUHA_O, IV_1_RABOTA_VAZDUHA_M, IV_1_RABOTA_VAZDUHA_J (integer); IV_1_RABOTA_VODA (boolean); IV_1_RABOTA_VODA_O, IV_1_RABOTA_VODA_M, IV_1_RABOTA_VODA_J (integer); IV_1_RABOTA_SMENI (boolean); IV_1_RABOTA_SMENI_BROI (integer); IV_1_NOSHTEN_TRUD (boolean); IV_1_NOSHTEN_TRUD_BROI (integer); IV_1_DEJURSTVA (boolean); IV_1_DEJURSTVA_BROI (integer); IV_1_RAZPOLOJENIE (boolean); IV_1_RAZPOLOJENIE_BROI (integer); IV_1_PRAH (boolean); IV_1_PRAH_BROI (integer); IV_1_HIM_AGENTI (boolean); IV_1_HIM_AGENTI_BROI (integer); IV_1_NANOMATERIALI (boolean); IV_1_NANOMATERIALI_BROI (integer); IV_1_KANCEROGENI (boolean); IV_1_KANCEROGENI_BROI (integer); IV_1_AZBEST (boolean); IV_1_AZBEST_BROI (integer); IV_1_BIOL_AGENTI (boolean); IV_1_BIOL_AGENTI_BROI (integer); IV_1_SHUM (boolean); IV_1_SHUM_BROI (integer); IV_1_VIBRACII (boolean); IV_1_VIBRACII_BROI (integer); IV_1_ION_LACHENIA (boolean); IV_1_ION_LACHENIA_BROI (integer); IV_1_ELMAG (boolean); IV_1_ELMAG_BROI (integer); IV_1_LAZERI (boolean); IV_1_LAZERI_BROI (integer); IV_1_DR_LACHENIA (boolean); IV_1_DR_LACHENIA_BROI (integer); IV_1_FIZ_NAT (boolean); IV_1_FIZ_NAT_BROI (integer); IV_1_TEJESTI (boolean); IV_1_TEJESTI_BROI (integer); IV_1_OSVETENOST (boolean); IV_1_OSVETENOST_BROI (integer); IV_1_MIKROKLIMAT (boolean); IV_1_MIKROKLIMAT_BROI (integer); IV_1_VZRIV (boolean); IV_1_VZRIV_BROI (integer); IV_1_POJAR (boolean); IV_1_POJAR_BROI (integer); IV_1_MASHINI (boolean); IV_1_ELTOK_BROI (integer); IV_1_EL_UREDBI, IV_1_ELTOK, IV_1_TR_SREDSTVA (boolean); IV_1_DRUGI_TEXT (text); IV_1_S_NALIAGANE, IV_1_DRUGI, IV_1_POV_SAORAJENIA, IV_1_V_LINII, IV_1_SKELETA, IV_1_PLATFORMI (boolean)
IV_2_LPS, IV_2_LPS_BROI (integer); IV_2_GLAVA (boolean); IV_2_GLAVA_BROI (integer); IV_2_KRAKA (boolean); IV_2_KRAKA_BROI (integer); IV_2_OCHI (boolean); IV_2_OCHI_BROI (integer); IV_2_USHI (boolean); IV_2_USHI_BROI (integer); IV_2_TIALO (boolean); IV_2_TIALO_BROI (integer); IV_2_KLIM_VAZDEISTVIA (boolean); IV_2_KLIM_VAZDEISTVIA_BROI (integer); IV_2_SVETLOOTR_OBL (boolean); IV_2_SVETLOOTR_OBL_BROI (integer); IV_2_KOLANI (boolean); IV_2_KOLANI_BROI (integer); IV_2_VAJETA (boolean); IV_2_VAJETA_BROI (integer); IV_2_KOJA (boolean); IV_2_KOJA_BROI (integer); IV_2_EL_TOK (boolean); IV_2_EL_TOK_BROI, IV_2_POVECHE_OT_1_LPS, IV_2_OBUCHENIE (integer)
IV_3_OCENEN_RISK, IV_3_BROI_RRT, IV_3_BROI_RRT_M, IV_3_BROI_RRT_J (integer); IV_3_NE_SA_PREDPRIETI_MERKI, IV_3_PREDPRIETI_MERKI_ORG, IV_3_PREDPRIETI_MERKI_TECH, IV_3_KONSULTACII, IV_3_OBUCHENIE, IV_3_INFO, IV_3_DRUGI (boolean); IV_3_DRUGI_TEXT (text); IV_3_TEHN_SREDSTVA (long text); IV_3_MED_OCENKA_BROI (integer)
IV_4_VIDEO_DISPLEI, IV_4_OBSHT_BROI, IV_4_NAD_POLOVINATA_RV, IV_4_PREGLED_OCHI, IV_4_PREGLED_OCHI_OPLAKVANE, IV_4_OSIGURENI_SREDSTVA_KOR (integer)
IV_5_SHUM (integer); IV_5_DNEVNO_NIVO, IV_5_SEDMICHNO_NIVO, IV_5_DRUGO (boolean); IV_5_DRUGO_TEXT (text); IV_5_POSTOIANEN_SHUM, IV_5_PROMENLIV_SHUM, IV_5_SHUM_I_OTTOTOKS_MAT, IV_5_SHUM_I_VIBRACII (boolean); IV_5_BROU_NAD_80, IV_5_BROU_NAD_85, IV_5_BROU_NAD_87 (integer); IV_5_RAZPOLOJENIE_RM, IV_5_PODH_OBORUDVANE, IV_5_METOD_S_PO_NISAK_SHUM, IV_5_TEHN_SREDSTVA, IV_5_PODDRAJKA_OBOR, IV_5_ORGANIZ_RAB, IV_5_LPS, IV_5_DRUGI (boolean); IV_5_DRUGI_TEKST (text); IV_5_NE_SA_REDPR_MERKI (boolean); IV_5_OSIGURENO_ZDR_NABL, IV_5_IZKL_CHLEN10 (integer); IV_5_IZKL_CHLEN10_OSNOVANIE (long text)
DOCUMENT_TYPE (integer); UVED_PREDSTAVLIAVASHT (text); IS_CHUJDENEC (boolean); UVED_IZH_NOMER (text)
IV_6_VIBRACII, IV_6_OBSHT_BROI, IV_6_BROI_RAKA_RAMO, IV_6_BROI_CIALO_TIALO (integer); IV_6_METODI_RABOTA, IV_6_OBORUDVANE, IV_6_DOP_OBORUDVANE, IV_6_PODD_OBORUDVANE, IV_6_OGRAN_PRODALJ, IV_6_MIKROKL_USL, IV_6_LPS, IV_6_DRUGI (boolean); IV_6_DRUGI_TEKST (text); IV_6_NE_SA_PREDPR_MERKI (boolean); IV_6_OSIGURENO_ZDR_NABL, IV_6_IZKL_CHLEN9 (integer); IV_6_IZKL_CHLEN9_TEKST (long text)
IV_7_POCHIVKA (integer); IV_7_AKTIVNA, IV_7_PASIVNA, IV_7_POLUPASIVNA (boolean); IV_7_AKTIVNA_NUM, IV_7_PASIVNA_NUM, IV_7_POLUPASIVNA_NUM, IV_7_MESTA_POCHIVKA (integer)
IV_8_SIGNALI, IV_8_IZPOLZVANE_ZNACI (integer); IV_8_VAZPRIEMANE, IV_8_SVETESHTI_ZNACI, IV_8_ZNACI_PO_NORM_IZ, IV_8_DUBLIRANE_ZVUK, IV_8_NEDOP_POGR_VAZPRIEMANE, IV_8_AVARIINO_ZAHRANVANE, IV_8_DRUGI (boolean); IV_8_DRUGI_TEKST (long text); IV_8_NE_SA_PREDPR_MERKI (boolean)
P1_POPALVASHT, P1_BROI_STROEJI (integer); P1_SAM_MONTAJI (boolean); P1_SAM_MONTAJI_BROI (integer); P1_SAVM_MONTAJI (boolean); P1_SAVM_MONTAJI_BROI (integer); P1_KOORD_BZEIP_DA (boolean); P1_KOORD_BZEIP_DA_BROI (integer); P1_KOORD_BZEIP_NE (boolean); P1_KOORD_BZEIP_NE_BROI (integer); P1_KOORD_BZEISO_DA (boolean); P1_KOORD_BZEISO_DA_BROI (integer); P1_KOORD_BZEISO_NE (boolean); P1_KOORD_BZEISO_NE_BROI (integer); P1_PLAN_BZ_DA (boolean); P1_PLAN_BZ_DA_BROI (integer); P1_PLAN_BZ_NE (boolean); P1_PLAN_BZ_NE_BROI (integer); P1_INFO_TABELA_DA (boolean); P1_INFO_TABELA_DA_BROI (integer); P1_INFO_TABELA_NE (boolean); P1_INFO_TABELA_NE_BROI, P1_INFO_RAB, P1_OBUCHENIE_RAB, P1_RAB_SMP_BROI (integer)
P2_HIM_AGENTI, P2_KACEROGENI_MUTAGENI, P2_AZBEST (boolean); P2_OCENKA_RISK, P2_KARTOTEKA_ILB (integer); P2_OGR_BROI_RAB (boolean); P2_OGR_BROI_RAB_TEXT (text); P2_NAMAL_PRODALJ (boolean); P2_NAMAL_PRODALJ_TEXT (text); P2_OGR_HIM_AG (boolean); P2_OGR_HIM_AG_TEXT (long text); P2_SAHR_TRANSP (boolean); P2_SAHR_TRANSP_TEXT (text); P2_IZP_BEZOP_RPOC (boolean); P2_IZP_BEZOP_RPOC_TEXT (long text); P2_MERKI_KOL_ZASHT (boolean); P2_MERKI_KOL_ZASHT_TEXT (text); P2_LPS (boolean); P2_LPS_TEXT (text); P2_DRUGI (boolean); P2_DRUGI_TEXT (text); P2_NE_SA_PREDPR_MERKI (boolean); P2_PERIOD_IZMERV, P2_OSIG_OBUCHENIE, P2_PLAN_PREDOTV_AVARII, P2_ZDRAVNO_NABL, P2_ZDRAVNO_NABL_BROI, P2_KM_OCENKA_RISK_EKSP, P2_KM_GRAN_STOINOSTI (integer); P2_KM_MERKI_NAM_RISK (boolean); P2_KM_MERKI_NAM_RISK_TEXT (long text); P2_KM_ZATV_SISTEMA (boolean); P2_KM_ZATV_SISTEMA_TEXT (text); P2_KM_NAM_EKSPOZICIA (boolean); P2_KM_NAM_EKSPOZICIA_TEXT (text); P2_KM_KOL_SR_ZASHTITA (boolean); P2_KM_KOL_SR_ZASHTITA_TEXT (text); P2_KM_LPS (boolean); P2_KM_LPS_TEXT (text); P2_KM_DRUGI (boolean); P2_KM_DRUGI_TEXT (text); P2_KM_NIAMA_PREDPR_MERKI (boolean); P2_KM_OSIG_OBUCH, P2_KM_OSIG_ETIKIRANE, P2_KM_OPASTNOST_EKSPL, P2_KM_OPASTNOST_EKSPL_BROI, P2_A_RAZRESH_DEMONTAJ, P2_A_RISK_EKSPOZICIA, P2_A_OVED_IT_RIKOZ, P2_A_PREDPR_MERKI (integer); P2_A_PREDPR_MERKI_TEKST (long text); P2_A_OCENKA_ZS, P2_A_OCENKA_ZS_BROI, P2_A_REG_RABOTESHTI, P2_A_REG_RABOTESHTI_BROI, P2_A_OBUCHENIE (integer)
P3_OCENKA_RISK, P3_PRAVILA, P3_OBUCHENIE, P3_RAZRESHENIA, P3_RAZRESHENIA_BROI, P3_KOMP_LICA, P3_KOMP_LICA_BROI, P3_ZONI (integer); P3_ZONA0_20 (boolean); P2_ZONA0_20_BROI (integer); P3_ZONA1_21 (boolean); P2_ZONA1_21_BROI (integer); P3_ZONA2_22 (boolean); P2_ZONA2_22_BROI, P3_KATEG_OBORUDVANE (integer); P3_REZERVNO_ZAHR, P3_AVARIEN_IZKL, P3_KONTROL_RAB_SR (boolean); P3_KONTROL_RAB_SR_TEXT (text); P3_MARKIROVKA, P3_RABOTNO_OBLEKLO (boolean); P3_RABOTNO_OBLEKLO_BROI (integer); P3_SPAS_SAORAJ (boolean); P3_SPAS_SAORAJ_TEXT (text); P3_DRUGI (boolean); P3_DRUGI_TEXT (long text); P3_NE_SA_PREDPR_MERKI (boolean)
P4_DOBIV_MIN_SUR, P4_GEOLOGO_PROUCHV, P4_PODG_ZA_PRODAJBA, P4_DOBIV_SUSHA, P4_DOBIV_MORE (boolean); P4_PO_PROEKT, P4_PREDP_MERKI, P4_RAKOVODITELI, P4_AVARIEN_EKIP, P4_SPAS_SAORAJENIA, P4_PREDUPR_SISTEMI, P4_INSTRUKTAJ, P4_NARIADNA_SISTEMA, P4_NEOBH_OBORUDVANE, P4_KATEGORIZACIA, P4_OSIG_SREDSTVA_BROI (integer)
P5_OCENKA_RISK, P5_RS_VZRIVOOPASNA, P5_BROJ_RAB_LPS (integer); P5_BEZOP_DOSTAP, P5_MARKIRANE, P5_NABL_DVIJENIETO, P5_UKREPVANE, P5_VENTILACIA, P5_KONTROL_TRANSP, P5_UTV_OPER_PLANOVE, P5_POJ_BEZOPASTNOST, P5_AVARIEN_PLAN, P5_EKIP_AVAR_SIT (boolean); P5_EKIP_AVAR_SIT_BROI (integer); P5_AVAR_OBUCHENIE, P5_SAMOSPASITELI, P5_PROVERKA_RAB_MESTA, P5_GPS_SISTEMA, P5_AKUM_LAMPI (boolean); P5_ZDRAVNO_NABL (integer)
P1_PRIL_E_POPULNENO, P2_PRIL_E_POPULNENO, P3_PRIL_E_POPULNENO, P4_PRIL_E_POPULNENO, P5_PRIL_E_POPULNENO, P1_POPULVASHT_E_STROITEL, P1_POPULVASHT_E_PROEKTANT (boolean)
)";

} // namespace

// Tests of the xml namespace's format tables and value writers, run as one Qt Test object; QtTest
// calls each _data slot before the test slot of the same name and runs that test once per row.
class tst_XmlFormat : public QObject
{
    Q_OBJECT

private slots:
    // Rebuilds the expected element list from kPublishedOrder and checks columnElements() against
    // it position by position: name, column type and owning table. Any reordering, renaming or
    // change of kind fails at the first index that differs.
    void columnOrderIsThePublishedOne()
    {
        // Maps each kind word in parentheses to a storage column type: "long text" is a Memo
        // column and "boolean" a YesNo one. A kind word missing from this map fails the QVERIFY2
        // below rather than quietly falling back to a default.
        static const QHash<QString, ColumnType> kinds{{"integer", ColumnType::Integer},
                                                      {"text", ColumnType::Text},
                                                      {"long text", ColumnType::Memo},
                                                      {"boolean", ColumnType::YesNo},
                                                      {"date-time", ColumnType::DateTime}};
        // Matches one group such as "I_OBLAST_CODE, I_GRAD_CODE (integer)". Capture 1 is the
        // comma-separated list of names and capture 2 is the kind, which may hold only lowercase
        // letters, spaces and hyphens, so "date-time" and "long text" both match.
        static const QRegularExpression group(QStringLiteral("^(.*) \\(([a-z -]+)\\)$"));
        // The flattened (name, kind) pairs in published order, compared index by index with the
        // code's table below.
        QList<QPair<QString, ColumnType>> published;
        // The raw string starts and ends with a line break, so the split yields empty pieces at
        // both ends. The check on the next line skips them.
        for (const QString &line : QString::fromUtf8(kPublishedOrder).split(QLatin1Char('\n'))) {
            if (line.trimmed().isEmpty())
                continue;
            // Groups are split on "; " including the space, so the published text must keep that
            // exact separator. A group with no trailing kind fails the match, and the failure
            // message shows that group.
            for (const QString &g : line.split(QStringLiteral("; "))) {
                const auto m = group.match(g.trimmed());
                QVERIFY2(m.hasMatch(), qPrintable(g));
                QVERIFY2(kinds.contains(m.captured(2)), qPrintable(m.captured(2)));
                // Every name in a group takes the group's kind; for example, the IV_4 line adds
                // six Integer entries.
                for (const QString &name : m.captured(1).split(QStringLiteral(", ")))
                    published.append({name.trimmed(), kinds.value(m.captured(2))});
            }
        }
        // Pins the size of the published table itself, so a line lost or doubled in
        // kPublishedOrder is caught before the code's table is compared with it.
        QCOMPARE(published.size(), 434);

        const auto &elements = columnElements();
        // The sizes are compared first; without this, elements[i] below could index past the end
        // when the code has fewer elements than the published list.
        QCOMPARE(int(elements.size()), int(published.size()));
        for (int i = 0; i < published.size(); ++i) {
            QCOMPARE(elements[i].name(), published[i].first);
            // Both types are compared as ints so that QCOMPARE can print a mismatch without a
            // formatter for ColumnType.
            QCOMPARE(int(elements[i].column->type), int(published[i].second));
            // 247 elements from the first table, then 187 from the second.
            QCOMPARE(elements[i].column->tableName(),
                     i < 247 ? QStringLiteral("DEKLARACIA") : QStringLiteral("DEKLARACIA2"));
        }
    }

    // Each row gives a list index, the expected element name, its table and the children in order.
    // Each child carries "!" when it is always written and "?" when it is written only if set.
    void listElements_data()
    {
        QTest::addColumn<int>("list");
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("children");
        QTest::newRow("managers")
            << int(Upravliavashti) << "I_UPRAVLIAVASHTI"
            << "I_UPRAVLIAVASHTI"
            << "I_UPRAVLIAVASHT_CODE! DEKLARACIA_CODE! IMENA? DLAJNOST? TELEFON? EMAIL? "
               "TIP_DLAJNOST? IS_PODAVASHT!";
        QTest::newRow("activities")
            << int(Kid) << "II_KID"
            << "II_KID"
            << "II_KID_CODE! DEKLARACIA_CODE! KID_CODE! KID_TEKST! KID_KOD!";
        // In this row the element name and the table name are spelled differently, and both
        // spellings are pinned, so neither can be changed to match the other without failing.
        QTest::newRow("subdivisions, with the element's own spelling")
            << int(Podrazdelenia) << "II_PORDRAZDELENIA"
            << "II_PODRAZDELENIEA"
            << "II_PODRAZDELENIE_CODE! DEKLARACIA_CODE! NOMER? NAIMENOVANIE? BROI_NAETI_LICA? "
               "ADRES? DEINOST_KID? RAKOVODITEL? KID_CODE? OBLAST_CODE!";
        QTest::newRow("rest breaks") << int(Pochivki) << "IV_POCHIVKI"
                                     << "IV_POCHIVKI"
                                     << "POCHIVKA_CODE! DEKLARACIA_CODE! PROCENT! BROI_RABOTESHTI!";
        // The two agent lists share the same child layout and key name; they differ only in
        // element and table.
        QTest::newRow("agents, item 4")
            << int(Cas4) << "P2_4_CAS"
            << "P2_4_CAS"
            << "P1_CAS_CODE! DEKLARACIA_CODE! CAS_CODE? CAS_NOMER? CAS_HIM_AGENT? BROI?";
        QTest::newRow("agents, item 11")
            << int(Cas11) << "P2_11_CAS"
            << "P2_11_CAS"
            << "P1_CAS_CODE! DEKLARACIA_CODE! CAS_CODE? CAS_NOMER? CAS_HIM_AGENT? BROI?";
    }
    // Rebuilds the suffixed child string from the ListElement at the row's index and compares it
    // whole, so the order, the names and the presence of every child are checked at once.
    void listElements()
    {
        QFETCH(int, list);
        QFETCH(QString, element);
        QFETCH(QString, table);
        QFETCH(QString, children);
        // The index comes from the list enum values, cast to int in the data rows.
        const ListElement &l = xml::listElements()[list];
        QCOMPARE(l.element, element);
        QCOMPARE(l.table, table);
        QStringList got;
        for (const ListChild &c : l.children)
            got << c.name() + (c.presence == Presence::Always ? "!" : "?");
        QCOMPARE(got.join(QLatin1Char(' ')), children);
    }

    // IsExcludeField matches exact names: the lowercase form is not excluded, which makes the
    // check case-sensitive, and an ordinary column such as GODINA is not on the list.
    void skipList()
    {
        QVERIFY(IsExcludeField("DEKLARACIA_CODE"));
        QVERIFY(IsExcludeField("REGION_CODE"));
        QVERIFY(IsExcludeField("REGION_DEKLARACIA_CODE"));
        QVERIFY(!IsExcludeField("deklaracia_code"));
        QVERIFY(!IsExcludeField("GODINA"));
    }

    // The expected texts show formatReal taking the value through single precision, then printing
    // at most 15 significant digits with a comma as the decimal separator, no trailing zeros and
    // never an exponent. For example, 33.3 becomes the float 33.29999923706054..., which rounds to
    // 33.2999992370605.
    void realForm_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("a half") << 12.5 << "12,5";
        QTest::newRow("single precision shows") << 33.3 << "33,2999992370605";
        QTest::newRow("whole") << 15.0 << "15";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("hundred") << 100.0 << "100";
        QTest::newRow("negative") << -2.25 << "-2,25";
        QTest::newRow("below one") << 0.1 << "0,100000001490116";
        QTest::newRow("small, still plain") << 0.00015 << "0,000150000007124618";
        QTest::newRow("tiny, no exponent") << 9.99999997475243e-7 << "0,000000999999997475243";
        // Gives the same text as the row above because 0.000001 and 9.99999997475243e-7 round to
        // the same float.
        QTest::newRow("smallest share") << 0.000001 << "0,000000999999997475243";
        // As a float, 1e20 is 100000002004087734272; fifteen significant digits give
        // 100000002004088 followed by six zeros written out.
        QTest::newRow("huge, no exponent") << 1e20 << "100000002004088000000";
    }
    void realForm()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(formatReal(value), text);
    }

    // Date-times are written day first with dots and a zero-padded 24-hour time. Integers keep
    // their sign with no digit grouping, even at the int maximum. Booleans are written as
    // lowercase words.
    void otherForms()
    {
        QCOMPARE(formatDateTime(QDateTime(QDate(2011, 3, 5), QTime(14, 7, 9), Qt::UTC)),
                 QStringLiteral("05.03.2011 14:07:09"));
        QCOMPARE(formatInteger(-1), QStringLiteral("-1"));
        QCOMPARE(formatInteger(2147483647), QStringLiteral("2147483647"));
        QCOMPARE(formatBoolean(false), QStringLiteral("false"));
        QCOMPARE(formatBoolean(true), QStringLiteral("true"));
    }

    // Every text the reader refuses maps to the single fallback value named zero, so all rejected
    // rows expect that value; accepted rows expect UTC date-times.
    void dayFirstDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        // Shorthand for a UTC date-time whose time parts default to midnight.
        const auto at = [](int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
            return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
        };
        const QDateTime zero = at(1899, 12, 30);
        QTest::newRow("date and time") << "05.03.2011 14:07:09" << at(2011, 3, 5, 14, 7, 9);
        QTest::newRow("date only") << "05.03.2011" << at(2011, 3, 5);
        // A two-digit year is not widened to a century: "11" is read as the year 11.
        QTest::newRow("two-digit year kept as written") << "05.03.11 10:00:00" << at(11, 3, 5, 10);
        QTest::newRow("two-digit year, no time") << "05.03.11" << at(11, 3, 5);
        // The time part may use dots as well as colons between its fields.
        QTest::newRow("other time separator") << "05.03.2011 14.07.09" << at(2011, 3, 5, 14, 7, 9);
        // Day and month must have two digits each; a one-digit form is refused rather than read.
        QTest::newRow("one-digit day and month") << "5.3.2011" << zero;
        QTest::newRow("year first") << "2011-03-05" << zero;
        // The date must exist in the calendar and the hour must be below 24, so well-formed digits
        // alone are not enough; the month is checked the same way two rows down.
        QTest::newRow("no such day") << "31.02.2011" << zero;
        QTest::newRow("hour 24") << "05.03.2011 24:00:00" << zero;
        QTest::newRow("month 13") << "05.13.2011" << zero;
        QTest::newRow("letters") << "aa.bb.cccc" << zero;
        QTest::newRow("empty") << "" << zero;
        // A lone digit after the date is dropped and the date alone is kept. In the next row, by
        // contrast, an hour and minute with no seconds make the whole text refused.
        QTest::newRow("a lone digit after the date") << "05.03.2011 1" << at(2011, 3, 5);
        QTest::newRow("time without seconds") << "05.03.2011 14:07" << zero;
    }
    // Compares the reader's result with the row's expected value; QCOMPARE on QDateTime compares
    // the instants they denote.
    void dayFirstDates()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        QCOMPARE(StrToDateTimeBG(text), expected);
    }
};

// Generates a main that creates a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(tst_XmlFormat)
#include "tst_xmlformat.moc"
