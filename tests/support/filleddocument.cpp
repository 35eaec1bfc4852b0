/*
 * Writes fixed test declarations through insertRow: a full one, with every document column filled
 * and rows in each list, and a sparse notification. The full one's values are derived from each
 * column's name, so they stay the same between runs. A few chosen overrides add awkward content.
 */
#include "filleddocument.h"

#include "columncatalogue.h"
#include "tablewriter.h"

#include <QDateTime>

namespace kesp::test {

using storage::ColumnCatalogue;
using storage::ColumnType;

namespace {

// Sums the character codes of the column name. For a name "AB" the sum is 131, which gives 131 for
// Integer, true for YesNo (131 is odd) and "т131" for text. A Text column shorter than 6 gets "Б"
// so the value fits, and other types get null.
QVariant ruleValue(const storage::ColumnDef &c)
{
    int sum = 0;
    for (const char *p = c.name; *p; ++p)
        sum += *p;
    switch (c.type) {
    case ColumnType::Integer:
        return sum;
    case ColumnType::YesNo:
        return sum % 2 == 1;
    case ColumnType::Text:
    case ColumnType::Memo:
        return c.type == ColumnType::Text && c.length < 6 ? QStringLiteral("Б")
                                                          : QStringLiteral("т%1").arg(sum);
    default:
        return {};
    }
}

// Times are in UTC, so the stored value does not depend on the machine's time zone.
QDateTime at(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

} // namespace

void insertFullDeclaration(const QSqlDatabase &db, int code)
{
    // The overrides include a name with quotes, & and angle brackets, an empty name, a negative
    // count, and text that mixes LF, CRLF and CR line ends.
    const QVariantMap special{
        {"GODINA", 2010},
        {"DOCUMENT_TYPE", 1},
        {"DEKLARACIA_DATA", at(2011, 3, 5, 14, 7, 9)},
        {"I_DATA", at(2010, 12, 31, 0, 0, 0)},
        {"I_NAIMENOVANIE_UL", QStringLiteral("ЕТ „Иванов & син“ <ООД>")},
        {"I_IMENA_FL", QStringLiteral("")},
        {"I_EIK", QStringLiteral("123456789")},
        {"II_NAETI_O", -5},
        {"IV_3_TEHN_SREDSTVA", QStringLiteral("ред 1\nред 2\r\nред 3\rкрай")},
    };
    for (const QString &table : {QStringLiteral("DEKLARACIA"), QStringLiteral("DEKLARACIA2")}) {
        QVariantMap row;
        for (const auto *c : ColumnCatalogue::columns(table))
            row.insert(c->columnName(), special.value(c->columnName(), ruleValue(*c)));
        // Inserted last, so the code replaces any rule value for DEKLARACIA_CODE.
        row.insert(QStringLiteral("DEKLARACIA_CODE"), code);
        storage::insertRow(db, table, row);
    }

    // Takes the row by value, so the code can be added without touching the caller's map.
    const auto add = [&](const QString &table, QVariantMap row) {
        row.insert(QStringLiteral("DEKLARACIA_CODE"), code);
        storage::insertRow(db, table, row);
    };
    add("I_UPRAVLIAVASHTI",
        {{"I_UPRAVLIAVASHT_CODE", 11},
         {"IMENA", "Иван Петров Иванов"},
         {"DLAJNOST", "Управител"},
         {"TELEFON", "02 987 65 43"},
         {"EMAIL", "ivan@example.bg"},
         {"TIP_DLAJNOST", 2},
         {"IS_PODAVASHT", true}});
    // The second row of a list sets only a few columns; the others are not given.
    add("I_UPRAVLIAVASHTI", {{"I_UPRAVLIAVASHT_CODE", 12}, {"IMENA", "Мария Георгиева"}});
    add("II_KID",
        {{"II_KID_CODE", 21},
         {"IS_NOMENKLATURA", true},
         {"KID_CODE", 345},
         {"KID_TEKST", "Производство на хляб"},
         {"KID_KOD", "10.71"}});
    add("II_KID", {{"II_KID_CODE", 22}});
    add("II_PODRAZDELENIEA",
        {{"II_PODRAZDELENIE_CODE", 31},
         {"NOMER", 1},
         {"NAIMENOVANIE", "Цех 1"},
         {"BROI_NAETI_LICA", 25},
         {"ADRES", "гр. Русе, ул. Борисова 5"},
         {"DEINOST_KID", "10.71"},
         {"RAKOVODITEL", "Петър Петров"},
         {"OBLAST_CODE", 18},
         {"KID_CODE", 345}});
    add("II_PODRAZDELENIEA",
        {{"II_PODRAZDELENIE_CODE", 32},
         {"NOMER", 2},
         {"NAIMENOVANIE", "Склад"},
         {"RAKOVODITEL", "Георги Илиев"},
         {"OBLAST_CODE", 22}});
    add("IV_POCHIVKI", {{"POCHIVKA_CODE", 41}, {"PROCENT", 12.5}, {"BROI_RABOTESHTI", 10}});
    add("IV_POCHIVKI", {{"POCHIVKA_CODE", 42}, {"PROCENT", 33.3}, {"BROI_RABOTESHTI", 3}});
    add("IV_POCHIVKI", {{"POCHIVKA_CODE", 43}, {"PROCENT", 15.0}, {"BROI_RABOTESHTI", 7}});
    add("P2_4_CAS",
        {{"P1_CAS_CODE", 51},
         {"IS_NOMENKLATURA", true},
         {"CAS_CODE", 1001},
         {"CAS_NOMER", "50-00-0"},
         {"CAS_HIM_AGENT", "Формалдехид"},
         {"BROI", 4}});
    // Unlike the row before, this row sets no IS_NOMENKLATURA and no CAS_CODE.
    add("P2_11_CAS",
        {{"P1_CAS_CODE", 61},
         {"CAS_NOMER", "1332-21-4"},
         {"CAS_HIM_AGENT", "Азбест"},
         {"BROI", 2}});
}

// A notification: document type 2 with only the listed columns in DEKLARACIA, and a DEKLARACIA2
// row that holds just the code.
void insertNotification(const QSqlDatabase &db, int code)
{
    storage::insertRow(db,
                       QStringLiteral("DEKLARACIA"),
                       {{"DEKLARACIA_CODE", code},
                        {"DOCUMENT_TYPE", 2},
                        {"GODINA", 2010},
                        {"DEKLARACIA_DATA", at(2011, 2, 14, 9, 5, 0)},
                        {"I_NAIMENOVANIE_UL", "„Строй Инвест“ ООД"},
                        {"I_SAMOSTO_NAEMAT_RAB", false},
                        {"I_EIK", "123456786"},
                        {"I_OBLAST_CODE", 22},
                        {"I_GRAD_CODE", 68134},
                        {"I_OBSHTINA_CODE", 46},
                        {"I_ULICA", "бул. Витоша"},
                        {"I_ULICA_NOMER", "12"},
                        {"I_POSHTENSKI_KOD", 1000},
                        {"I_TELEFON", "02 981 23 45"},
                        {"UVED_PREDSTAVLIAVASHT", "Иван Петров Иванов"},
                        {"IS_CHUJDENEC", false},
                        {"UVED_IZH_NOMER", "15/01.02.2011"}});
    storage::insertRow(db, QStringLiteral("DEKLARACIA2"), {{"DEKLARACIA_CODE", code}});
}

} // namespace kesp::test
