#include "database.h"
#include "opendeclaration.h"
#include "rowsource.h"
#include "ruletable.h"
#include "ruletest.h"
#include "tablewriter.h"
#include "tdmmain.h"
#include "tdmvalidacii.h"
#include "testdb.h"

#include <QTest>

using namespace kesp;
using namespace kesp::rules;
using namespace kesp::storage;

namespace {

// Field codes of the controls the rules of the two sections mark.
constexpr int edtIImeUL = 1;
constexpr int edtIImenaFL = 2;
constexpr int edtI_EIK = 3;
constexpr int cbIOblast = 4;
constexpr int lcb_I_OBSHTINA = 5;
constexpr int cbIGrad = 6;
constexpr int cbIIOblast = 7;
constexpr int lcb_II_OBSHTINA = 8;
constexpr int edtIINaimenovanie = 9;
constexpr int cbIIGrad = 10;
constexpr int edtISedalishtePK = 11;
constexpr int edtIIPK = 12;
constexpr int edtIILKdlajnost = 13;
constexpr int edtIILKTelefon = 14;
constexpr int edtIILKIme = 15;
constexpr int grII_PERSONAL_BROI = 16;
constexpr int edtIIObshtoNaeti = 17;
// Each value is compared with the fields the engine marks, so it must equal the code the editor
// uses for that control; numbers between the declared ones are left out.
constexpr int grdIIKID = 35;
constexpr int grdIIPoddelenia = 78;
constexpr int edtII_MESTA_ZA_TRUDUOST = 79;
constexpr int edtII_ZAETI_TRUDOUST = 80;
constexpr int edtII_MESTA_S_TU = 81;
constexpr int edtII_NAETI_M = 82;
constexpr int edtII_NAETI_J = 83;
constexpr int edtII_NAETI_SROCHNO_J = 86;
constexpr int edtII_NAETI_TNR_O = 87;
constexpr int edtII_NAETI_TNR_M = 88;
constexpr int edtII_NAETI_TNR_J = 89;
constexpr int edtII_NAETI_POD25_O = 93;
constexpr int edtII_NAETI_POD25_M = 94;
constexpr int edtII_NAETI_ES_J = 98;
constexpr int edtII_NAETI_DR_DARJ_M = 100;
constexpr int edtII_NAETI_DR_LICE_O = 105;
constexpr int edtII_NAETI_DR_LICE_M = 106;
constexpr int edtII_NAETI_DR_LICE_J = 107;
constexpr int edtII_NAETI_O = 108;
constexpr int edtII_TRUDOUST_BREMENNI = 109;
constexpr int ChkISamostoiatelnoNaemane = 138;
constexpr int chkIZaemaniRab = 139;
constexpr int edtILKIme = 140;
constexpr int edtILKDlajnost = 141;
constexpr int edtILKTelefon = 142;
constexpr int edtGodina = 165;
constexpr int grdUpravliavashti = 166;
constexpr int edtIJK = 190;
constexpr int edtIStreet = 191;
constexpr int edtIIJK = 192;
constexpr int edtIIUlica = 193;
constexpr int edtIUlicaNo = 194;
constexpr int edtIBlok = 195;

// Identifiers that pass their checks.
const QString kEik9 = QStringLiteral("175012341");
// kEgn is tried as a native natural person's number and kLnch as a foreigner's; the rows of
// declarations_data show each passing only for the matching kind of person.
const QString kEgn = QStringLiteral("7512151236");
const QString kLnch = QStringLiteral("1002003008");

// Compared character for character, both with the catalogue text of rule 117 and with the violated
// entry in yearFieldListsItsRules. The tests show the bounds are inclusive: 2009 and 2020 pass,
// 2008 and 2021 fail.
const QString kText117 = QStringLiteral(
    "Раздел І, т. 1 - Стойността на полето \"Година\" трябва да бъде между не по-малка от 2009 "
    "и не по-голяма от 2020.");

// Names of detail tables; a key of the second map of a data row names the table that its list of
// rows goes into.
const QString kManagers = QStringLiteral("I_UPRAVLIAVASHTI");
const QString kActivities = QStringLiteral("II_KID");
const QString kSubdivisions = QStringLiteral("II_PODRAZDELENIEA");

// Both documents are opened by init, so a detail row can belong to kOtherDocument. The starting
// declaration must already list kBuilding as an activity, since adding only a subdivision in it
// breaks nothing, while kRetail is not listed.
constexpr int kDocument = 1;
constexpr int kOtherDocument = 2;
constexpr int kBuilding = 501;
constexpr int kRetail = 702;

using test::sorted;

// A row of the managers table with a fixed name and post; tip is the kind of post and files sets
// IS_PODAVASHT. A null tip leaves the kind empty.
QVariantMap manager(const QVariant &tip, bool files)
{
    return {{"IMENA", "Иван Петров Иванов"},
            {"DLAJNOST", "Управител"},
            {"TIP_DLAJNOST", tip},
            {"IS_PODAVASHT", files}};
}

// A row of the activities table; document defaults to kDocument, and kOtherDocument files the
// activity under the second declaration, where it must not count for the first.
QVariantMap activity(int kid, int document = kDocument)
{
    return {{"DEKLARACIA_CODE", document},
            {"KID_CODE", kid},
            {"KID_KOD", "41.20"},
            {"KID_TEKST", "Строителство на жилищни и нежилищни сгради"}};
}

// A subdivision with three employees in activity kid; a null kid leaves it without activity, which
// breaks rule 334.
QVariantMap subdivision(const QVariant &kid)
{
    return {{"NAIMENOVANIE", "Склад Враждебна"}, {"BROI_NAETI_LICA", 3}, {"KID_CODE", kid}};
}

// Every count of item 10 and its grand total.
QStringList itemTenColumns()
{
    // Starts with the grand total, then each of the nine groups adds its O, M and J columns, 28
    // names in all, for example II_NAETI_O, II_NAETI_M, II_NAETI_J, II_NAETI_SROCHNO_O. The rows
    // below show that O must equal M plus J.
    QStringList columns{QStringLiteral("II_NAETI_LICA")};
    for (const char *group : {"II_NAETI_",
                              "II_NAETI_SROCHNO_",
                              "II_NAETI_TNR_",
                              "II_NAETI_NAD55_",
                              "II_NAETI_POD25_",
                              "II_NAETI_ES_",
                              "II_NAETI_DR_DARJ_",
                              "II_NAETI_EIP_",
                              "II_NAETI_DR_LICE_"})
        for (const char *part : {"O", "M", "J"})
            columns << QLatin1String(group) + QLatin1String(part);
    return columns;
}

} // namespace

class TestRulesSectionsIAndII : public test::RuleTest
{
    Q_OBJECT

public:
    // Hands the rules of the two sections to the base fixture.
    TestRulesSectionsIAndII()
        : RuleTest(rulesOfSectionsIAndII())
    {
    }

private slots:
    // A fresh pair of empty declarations per test, so rows stored for one data row never reach the
    // next.
    void init() { openEmpty({kDocument, kOtherDocument}); }
    void cleanup() { closeAll(); }

    void declarations_data()
    {
        // The rows below fill four columns: changes to the main row, detail tables with their
        // rows, codes of the rules expected to be violated, and the fields expected to be marked.
        addDeclarationColumns();

        const QVariant null;
        const QList<int> none;
        // Every rule about who the obliged person is and which identifier fits marks these same
        // three fields.
        const QList<int> names{edtIImeUL, edtIImenaFL, edtI_EIK};
        // An empty map leaves that side as the starting declaration has it.
        const QVariantMap same;
        // A natural person without a company name. The rows after it show that a native passes
        // with kEik9 or kEgn, a foreigner only with kLnch, and a native with kLnch breaks 115.
        auto naturalPerson = [&](const QVariant &id, bool foreigner) {
            return QVariantMap{{"I_NAIMENOVANIE_UL", null},
                               {"I_IMENA_FL", "Иван Петров Иванов"},
                               {"IS_CHUJDENEC", foreigner},
                               {"I_EIK", id}};
        };

        // The starting declaration must satisfy every rule on its own; every other row is a change
        // from it.
        QTest::newRow("all satisfied") << same << same << none << none;

        // Who the obliged person is and the identifier that fits.
        QTest::newRow("both names") << QVariantMap{{"I_IMENA_FL", "Иван Петров Иванов"}} << same
                                    << QList<int>{1, 115} << names;
        // A name of blanks only counts as no name and gives the same rules 1 and 115 as a second
        // name filled in.
        QTest::newRow("no name") << QVariantMap{{"I_NAIMENOVANIE_UL", "   "}} << same
                                 << QList<int>{1, 115} << names;
        QTest::newRow("natural person, company number")
            << naturalPerson(kEik9, false) << same << none << none;
        QTest::newRow("foreigner, company number")
            << naturalPerson(kEik9, true) << same << QList<int>{115} << names;
        QTest::newRow("natural person, personal number")
            << naturalPerson(kEgn, false) << same << none << none;
        QTest::newRow("natural person, foreigner's number")
            << naturalPerson(kLnch, false) << same << QList<int>{115} << names;
        QTest::newRow("foreigner, foreigner's number")
            << naturalPerson(kLnch, true) << same << none << none;
        QTest::newRow("legal entity, personal number")
            << QVariantMap{{"I_EIK", kEgn}} << same << QList<int>{115} << names;
        // Differs from kEik9 only in its last digit, which is enough to fail the check.
        QTest::newRow("company number with a wrong check digit")
            << QVariantMap{{"I_EIK", "175012342"}} << same << QList<int>{115} << names;
        // Blanks are not trimmed before the check: even kEik9, which passes alone, is rejected
        // with blanks around it.
        QTest::newRow("company number with blanks around")
            << QVariantMap{{"I_EIK", " " + kEik9 + " "}} << same << QList<int>{115} << names;
        QTest::newRow("company number with a leading blank")
            << QVariantMap{{"I_EIK", " 123123123"}} << same << QList<int>{115} << names;
        QTest::newRow("company number with a trailing blank")
            << QVariantMap{{"I_EIK", kEik9 + " "}} << same << QList<int>{115} << names;
        // An empty identifier breaks rule 3 as well as 115.
        QTest::newRow("no identifier")
            << QVariantMap{{"I_EIK", null}} << same << QList<int>{3, 115} << names;
        // Neither own hiring nor an agency flag breaks rule 99; a true agency flag alone is enough
        // even when own hiring is false.
        QTest::newRow("hires nobody in either way")
            << QVariantMap{{"I_SAMOSTO_NAEMAT_RAB", false}, {"I_ZAEMANI_RABOTNICI", null}} << same
            << QList<int>{99} << QList<int>{ChkISamostoiatelnoNaemane, chkIZaemaniRab};
        QTest::newRow("uses agency workers only")
            << QVariantMap{{"I_SAMOSTO_NAEMAT_RAB", false}, {"I_ZAEMANI_RABOTNICI", true}} << same
            << none << none;

        // The year.
        for (int year : {2009, 2010, 2020})
            QTest::addRow("year %d", year) << QVariantMap{{"GODINA", year}} << same << none << none;
        // Just outside the bounds named in kText117; an empty year breaks 116 as well as 117, both
        // marking only the year.
        for (int year : {2008, 2021})
            QTest::addRow("year %d", year) << QVariantMap{{"GODINA", year}} << same
                                           << QList<int>{117} << QList<int>{edtGodina};
        QTest::newRow("no year") << QVariantMap{{"GODINA", null}} << same << QList<int>{116, 117}
                                 << QList<int>{edtGodina};

        // Fields that must be filled, one at a time.
        const struct
        {
            const char *column;
            int rule;
            int field;
        } required[] = {
            {"I_OBLAST_CODE", 4, cbIOblast},
            {"I_OBSHTINA_CODE", 5, lcb_I_OBSHTINA},
            {"I_GRAD_CODE", 6, cbIGrad},
            {"I_POSHTENSKI_KOD", 11, edtISedalishtePK},
            {"I_LK_IMENA", 100, edtILKIme},
            {"I_LK_DLAJNOST", 101, edtILKDlajnost},
            {"I_LK_TEL_FAKS", 102, edtILKTelefon},
            {"II_NAIMENOVANIE", 9, edtIINaimenovanie},
            {"II_OBLAST_CODE", 7, cbIIOblast},
            {"II_OBSHTINA_CODE", 8, lcb_II_OBSHTINA},
            {"II_GRAD_CODE", 10, cbIIGrad},
            {"II_POSHTENSKI_KOD", 12, edtIIPK},
            {"II_RAKOVODITEL_IMENA", 16, edtIILKIme},
            {"II_RAKOVODITEL_DLAJNOST", 14, edtIILKdlajnost},
            {"II_RAKOVODITEL_TELEFON", 15, edtIILKTelefon},
            {"II_PERSONAL_BROI", 17, grII_PERSONAL_BROI},
        };
        // Each entry is emptied alone in its own row, showing that every rule fires by itself and
        // marks only its one field.
        for (const auto &r : required)
            QTest::addRow("no %s", r.column) << QVariantMap{{r.column, null}} << same
                                             << QList<int>{r.rule} << QList<int>{r.field};
        // Blanks count as empty for the name of the head too.
        QTest::newRow("blank name of the head") << QVariantMap{{"II_RAKOVODITEL_IMENA", "  "}}
                                                << same << QList<int>{16} << QList<int>{edtIILKIme};

        // One of two address parts.
        QTest::newRow("seat without estate and street")
            << QVariantMap{{"I_ULICA", null}} << same << QList<int>{144}
            << QList<int>{edtIJK, edtIStreet};
        // Either part satisfies rule 144, so an estate alone is enough once the street is empty.
        QTest::newRow("seat in an estate")
            << QVariantMap{{"I_ULICA", null}, {"I_JILISHTEN_KOMPLEKS", "Младост 1"}} << same << none
            << none;
        // A single blank number counts as empty, breaking 146 when no block is given; a block
        // alone satisfies it.
        QTest::newRow("seat without number and block")
            << QVariantMap{{"I_ULICA_NOMER", " "}} << same << QList<int>{146}
            << QList<int>{edtIUlicaNo, edtIBlok};
        QTest::newRow("seat in a block")
            << QVariantMap{{"I_ULICA_NOMER", null}, {"I_BLOK_NO", "12А"}} << same << none << none;
        QTest::newRow("enterprise without estate and street")
            << QVariantMap{{"II_ULICA", null}} << same << QList<int>{145}
            << QList<int>{edtIIJK, edtIIUlica};

        // Managers and representatives.
        QTest::newRow("no managers") << same << QVariantMap{{kManagers, QVariantList{}}}
                                     << QList<int>{118, 197} << QList<int>{grdUpravliavashti};
        // Two rows of kind 1, one of them filing, break 118 but not 197; a kind 1 row with a kind
        // 2 row that files breaks neither.
        QTest::newRow("two managers, no representative")
            << same << QVariantMap{{kManagers, QVariantList{manager(1, true), manager(1, false)}}}
            << QList<int>{118} << QList<int>{grdUpravliavashti};
        QTest::newRow("a manager and a representative")
            << same << QVariantMap{{kManagers, QVariantList{manager(1, false), manager(2, true)}}}
            << none << none;
        // A row without kind does not count as the kind 1 row of the case above, so 118 still
        // fires.
        QTest::newRow("a representative and a row without kind")
            << same
            << QVariantMap{{kManagers, QVariantList{manager(null, true), manager(2, false)}}}
            << QList<int>{118} << QList<int>{grdUpravliavashti};
        // A single kind 3 row that does not file breaks 197 but not 118.
        QTest::newRow("nobody files")
            << same << QVariantMap{{kManagers, QVariantList{manager(3, false)}}} << QList<int>{197}
            << QList<int>{grdUpravliavashti};

        // Activities and subdivisions.
        const QList<int> bothGrids{grdIIKID, grdIIPoddelenia};
        // An empty activities list breaks rule 13 alone, as no subdivision refers to a missing
        // activity.
        QTest::newRow("no activities") << same << QVariantMap{{kActivities, QVariantList{}}}
                                       << QList<int>{13} << QList<int>{grdIIKID};
        QTest::newRow("subdivision in a listed activity")
            << same << QVariantMap{{kSubdivisions, QVariantList{subdivision(kBuilding)}}} << none
            << none;
        // One subdivision in an unlisted activity is enough for 334, which marks both grids.
        QTest::newRow("subdivision in an activity not listed")
            << same
            << QVariantMap{{kSubdivisions,
                            QVariantList{subdivision(kBuilding), subdivision(kRetail)}}}
            << QList<int>{334} << bothGrids;
        QTest::newRow("subdivision without activity")
            << same << QVariantMap{{kSubdivisions, QVariantList{subdivision(null)}}}
            << QList<int>{334} << bothGrids;
        // kRetail is listed, but under kOtherDocument, so a subdivision in it still breaks 334:
        // activities count only for their own declaration.
        QTest::newRow("activity listed by another declaration only")
            << same
            << QVariantMap{{kActivities,
                            QVariantList{activity(kBuilding), activity(kRetail, kOtherDocument)}},
                           {kSubdivisions, QVariantList{subdivision(kRetail)}}}
            << QList<int>{334} << bothGrids;
        QTest::newRow("subdivision but no activities")
            << same
            << QVariantMap{{kActivities, QVariantList{}},
                           {kSubdivisions, QVariantList{subdivision(kBuilding)}}}
            << QList<int>{13, 334} << bothGrids;

        // Item 10.
        QVariantMap allEmpty;
        // Every column of item 10 set to null breaks only rule 18, which marks the grand total
        // field.
        for (const QString &c : itemTenColumns())
            allEmpty.insert(c, null);
        QTest::newRow("all of item 10 empty")
            << allEmpty << same << QList<int>{18} << QList<int>{edtIIObshtoNaeti};
        QTest::newRow("item 10.2 of 2 women and 3 men is 5")
            << QVariantMap{{"II_NAETI_DR_LICE_J", 2},
                           {"II_NAETI_DR_LICE_M", 3},
                           {"II_NAETI_DR_LICE_O", 5}}
            << same << none << none;
        // The rows of item 10 imply a starting 10.1 of 10 (6 men, 4 women) and a grand total of
        // 15. Lowering the 10.2 total to 4 would also upset the grand total check, so it is set to
        // 14, that is 10 plus 4, leaving only 68.
        QTest::newRow("item 10.2 of 2 women and 3 men is not 4")
            << QVariantMap{{"II_NAETI_DR_LICE_J", 2},
                           {"II_NAETI_DR_LICE_M", 3},
                           {"II_NAETI_DR_LICE_O", 4},
                           {"II_NAETI_LICA", 14}}
            << same << QList<int>{68}
            << QList<int>{edtII_NAETI_DR_LICE_O, edtII_NAETI_DR_LICE_M, edtII_NAETI_DR_LICE_J};
        // 16 is one above the 10 of item 10.1 plus the 5 of 10.2, so only rule 69 fires.
        QTest::newRow("grand total is not 10.1 plus 10.2")
            << QVariantMap{{"II_NAETI_LICA", 16}} << same << QList<int>{69}
            << QList<int>{edtIIObshtoNaeti, edtII_NAETI_O, edtII_NAETI_DR_LICE_O};
        // 7 men plus the 4 women of 10.1 is 11, not the total 10, which breaks rule 60.
        QTest::newRow("item 10.1 men and women do not add up")
            << QVariantMap{{"II_NAETI_M", 7}} << same << QList<int>{60}
            << QList<int>{edtII_NAETI_O, edtII_NAETI_M, edtII_NAETI_J};
        QTest::newRow("subgroup equal to the whole")
            << QVariantMap{{"II_NAETI_EIP_O", 10}, {"II_NAETI_EIP_M", 6}, {"II_NAETI_EIP_J", 4}}
            << same << none << none;
        // 5 women in the subgroup exceed the 4 of the whole, breaking 311, while its total of 5
        // stays within 10.
        QTest::newRow("more women in a subgroup than in the whole")
            << QVariantMap{{"II_NAETI_ES_O", 5}, {"II_NAETI_ES_J", 5}} << same << QList<int>{311}
            << QList<int>{edtII_NAETI_J, edtII_NAETI_ES_J};
        // 7 men in the subgroup exceed the 6 of the whole, breaking 320.
        QTest::newRow("more men in a subgroup than in the whole")
            << QVariantMap{{"II_NAETI_DR_DARJ_O", 7}, {"II_NAETI_DR_DARJ_M", 7}} << same
            << QList<int>{320} << QList<int>{edtII_NAETI_M, edtII_NAETI_DR_DARJ_M};
        // A total of 11 exceeds the whole of 10 and is not 6 plus 4, so both 62 and 226 fire.
        QTest::newRow("subgroup total above the whole and not adding up")
            << QVariantMap{{"II_NAETI_TNR_O", 11}, {"II_NAETI_TNR_M", 6}, {"II_NAETI_TNR_J", 4}}
            << same << QList<int>{62, 226}
            << QList<int>{edtII_NAETI_O, edtII_NAETI_TNR_O, edtII_NAETI_TNR_M, edtII_NAETI_TNR_J};
        // With 10.1 and its urgent subgroup emptied, the grand total of 5 matches 10.2 alone. Only
        // 228 and 317 fire, on the subgroup under 25 that still holds 1 and 1.
        QTest::newRow("subgroup filled, whole empty")
            << QVariantMap{{"II_NAETI_O", null},
                           {"II_NAETI_M", null},
                           {"II_NAETI_J", null},
                           {"II_NAETI_SROCHNO_O", null},
                           {"II_NAETI_SROCHNO_M", null},
                           {"II_NAETI_SROCHNO_J", null},
                           {"II_NAETI_LICA", 5},
                           {"II_NAETI_POD25_O", 1},
                           {"II_NAETI_POD25_M", 1}}
            << same << QList<int>{228, 317}
            << QList<int>{edtII_NAETI_M, edtII_NAETI_POD25_O, edtII_NAETI_POD25_M, edtII_NAETI_O};

        // Item 11.
        const QVariantMap placesFilled{{"II_MESTA_ZA_TRUDUOST", 5},
                                       {"II_ZAETI_TRUDOUST", 5},
                                       {"II_MESTA_S_TU", 3},
                                       {"II_TRUDOUST_BREMENNI", 2}};
        // 5 places with 5, 3 and 2 taken pass; each row below raises a single column to 6 against
        // those 5.
        QTest::newRow("places within those set aside") << placesFilled << same << none << none;
        const struct
        {
            const char *column;
            int rule;
            int field;
        } places[] = {
            {"II_ZAETI_TRUDOUST", 57, edtII_ZAETI_TRUDOUST},
            {"II_MESTA_S_TU", 58, edtII_MESTA_S_TU},
            {"II_TRUDOUST_BREMENNI", 70, edtII_TRUDOUST_BREMENNI},
        };
        // A column set to 1 with nothing else changed breaks its rule as well, so the starting
        // declaration sets aside no places.
        for (const auto &p : places) {
            QVariantMap values = placesFilled;
            values.insert(p.column, 6);
            QTest::addRow("%s above the places set aside", p.column)
                << values << same << QList<int>{p.rule}
                << QList<int>{edtII_MESTA_ZA_TRUDUOST, p.field};
            QTest::addRow("%s without places set aside", p.column)
                << QVariantMap{{p.column, 1}} << same << QList<int>{p.rule}
                << QList<int>{edtII_MESTA_ZA_TRUDUOST, p.field};
        }
    }
    void declarations()
    {
        // Fills in the declaration code of each detail row that lacks one, so rows from activity()
        // keep their own document and all others go to kDocument.
        verifyDeclaration([this](const QString &table, QVariantMap detail) {
            if (!detail.contains(QStringLiteral("DEKLARACIA_CODE")))
                detail.insert(QStringLiteral("DEKLARACIA_CODE"), kDocument);
            insertRow(db(), table, detail);
        });
    }

    // Every rule of the table is known to the user by a text and to the editor by its fields.
    void everyRuleHasTextAndFields()
    {
        const QList<int> codes = ownCodes();
        // An empty list would let the loop below pass without checking anything.
        QVERIFY(!codes.isEmpty());
        for (int code : codes) {
            const QString where = QStringLiteral("rule %1").arg(code);
            QVERIFY2(TdmValidacii::hasCondition(code), qPrintable(where));
            const QString text = m_engine->pravilo(code).InfoText;
            // Section numbers in Cyrillic, as every text of the catalogue writes them.
            QVERIFY2(text.startsWith(QStringLiteral("Раздел І, т. ")) ||
                         text.startsWith(QStringLiteral("Раздел ІІ, т. ")),
                     qPrintable(where + QStringLiteral(": ") + text));
            // The test caps each text at 255 characters and forbids single quotes in it.
            QVERIFY2(text.size() <= 255 && !text.contains(QLatin1Char('\'')), qPrintable(where));
            verifyFieldsOf(code);
            // Stops after the first rule that fails, leaving later codes unchecked.
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(m_engine->pravilo(117).InfoText, kText117);
    }

    // Entering the year lists its two rules, the violated one first.
    void yearFieldListsItsRules()
    {
        set(QStringLiteral("GODINA"), 2021);
        const auto list = m_engine->RecheckFieldRules(edtGodina, false);
        QVERIFY(list.has_value());
        QCOMPARE(list->violated, (QList<FieldRuleList::Entry>{{117, kText117}}));
        QCOMPARE(list->satisfied.size(), 1);
        QCOMPARE(list->satisfied.first().rule, 116);
        // Rechecking returns the lists without marking any field.
        QVERIFY(m_engine->fieldMarks().markedFields().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestRulesSectionsIAndII)
#include "tst_rules_sections_i_ii.moc"
