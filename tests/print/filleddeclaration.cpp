/*
 * Writes declaration rows into the test database. insertFilledDeclaration writes a typical
 * declaration into DEKLARACIA and DEKLARACIA2, adds three managers, three activities, two
 * subdivisions and two rest-break rows, then applies the caller's overrides.
 * insertCompleteDeclaration builds on it: it sets all five P*_PRIL_E_POPULNENO flags, fills every
 * still-null column according to its catalogue type, and adds chemical agents from the CAS
 * register. insertLargeDeclaration builds on that, can push columns to their limits, and grows
 * each list to the requested size. Every place code comes from the GRADOVE row with the lowest
 * GRAD_CODE, and filledPlaceNames returns that row's names. Writes go through update, which skips
 * names the ColumnCatalogue does not list for the table, so one value map can serve both tables.
 */
#include "filleddeclaration.h"

#include "columncatalogue.h"
#include "database.h"

#include <QSqlQuery>

#include <algorithm>
#include <functional>

namespace kesp::test {

namespace {

// Codes of a town and of the municipality and province stored with it in GRADOVE; all zero if none
// is found.
struct Place
{
    int town = 0, municipality = 0, province = 0;
};

// Takes the row with the lowest GRAD_CODE; an empty GRADOVE leaves all three codes at zero.
Place sofia(const QSqlDatabase &db)
{
    QSqlQuery q = storage::exec(db,
                                QStringLiteral("select GRAD_CODE, OBSHTINA_CODE, OBLAST_CODE from "
                                               "GRADOVE order by GRAD_CODE limit 1"));
    Place p;
    if (q.next())
        p = {q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt()};
    return p;
}

// One update per column: the column name is spliced into the SQL and the value bound. Keys the
// catalogue does not list for this table are skipped, which lets a map holding both tables'
// columns go to each.
void update(const QSqlDatabase &db, const QString &table, int code, const QVariantMap &values)
{
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (!storage::ColumnCatalogue::find(table, it.key()))
            continue;
        storage::exec(
            db,
            QStringLiteral("update %1 set %2 = ? where DEKLARACIA_CODE = ?").arg(table, it.key()),
            {it.value(), code});
    }
}

} // namespace

// Names in the order town, municipality, province, each looked up by the code sofia returns.
PlaceNames filledPlaceNames(const QSqlDatabase &db)
{
    const Place p = sofia(db);
    return {
        storage::scalar(
            db, QStringLiteral("select NAIMENOVANIE from GRADOVE where GRAD_CODE = ?"), {p.town})
            .toString(),
        storage::scalar(db,
                        QStringLiteral("select NAIMENOVANIE from OBSHTINI where OBSHTINA_CODE = ?"),
                        {p.municipality})
            .toString(),
        storage::scalar(db,
                        QStringLiteral("select NAIMENOVANIE from OBLASTI where OBLAST_CODE = ?"),
                        {p.province})
            .toString()};
}

void insertFilledDeclaration(const QSqlDatabase &db, int code, const QVariantMap &overrides)
{
    // Bare key rows come first in both tables because update only changes rows that already exist.
    const Place p = sofia(db);
    storage::exec(
        db, QStringLiteral("insert into DEKLARACIA (DEKLARACIA_CODE) values (?)"), {code});
    storage::exec(
        db, QStringLiteral("insert into DEKLARACIA2 (DEKLARACIA_CODE) values (?)"), {code});
    const QVariantMap values = {
        {"DOCUMENT_TYPE", 1},
        {"GODINA", 2010},
        {"DEKLARACIA_DATA", "2011-03-14 10:20:30"},
        {"I_NAIMENOVANIE_UL", "Примерно Строително Дружество ЕООД"},
        {"I_SAMOSTO_NAEMAT_RAB", 1},
        {"I_ZAEMANI_RABOTNICI", 0},
        {"I_EIK", "123456789"},
        {"I_OBLAST_CODE", p.province},
        {"I_OBSHTINA_CODE", p.municipality},
        {"I_GRAD_CODE", p.town},
        {"I_JILISHTEN_KOMPLEKS", "Младост 1"},
        {"I_ULICA", "Примерна улица"},
        {"I_ULICA_NOMER", "12А"},
        {"I_BLOK_NO", "14"},
        {"I_BLOK_VHOD", "Б"},
        {"I_BLOK_ETAJ", "3"},
        {"I_BLOK_APARTAMENT", "27"},
        {"I_POSHTENSKI_KOD", 1000},
        {"I_TELEFON", "02 111 2222"},
        {"I_EMAIL", "office@example.bg"},
        {"I_LK_IMENA", "Мария Петрова Иванова"},
        {"I_LK_DLAJNOST", "специалист по безопасност"},
        {"I_LK_TEL_FAKS", "02 111 2233"},
        {"I_LK_EMAIL", "safety@example.bg"},
        {"II_NAIMENOVANIE", "Обект Централен склад"},
        {"II_OBLAST_CODE", p.province},
        {"II_OBSHTINA_CODE", p.municipality},
        {"II_GRAD_CODE", p.town},
        {"II_JILISHTEN_KOMPLEKS", "Индустриална зона"},
        {"II_ULICA", "Складова 5"},
        {"II_BLOK_NO", "2"},
        {"II_POSHTENSKI_KOD", 1784},
        {"II_TELEFON", "02 333 4444"},
        {"II_EMAIL", "sklad@example.bg"},
        {"II_RAKOVODITEL_IMENA", "Георги Иванов Стоянов"},
        {"II_RAKOVODITEL_DLAJNOST", "управител на склада"},
        {"II_RAKOVODITEL_TELEFON", "0888 123 456"},
        {"II_RAKOVODITEL_EMAIL", "g.stoyanov@example.bg"},
        {"II_IS_PODRAZDELENIA", 1},
        {"II_PERSONAL_BROI", 3},
        {"II_NAETI_LICA", 120},
        {"II_NAETI_O", 100},
        {"II_NAETI_M", 60},
        {"II_NAETI_J", 40},
        {"II_NAETI_SROCHNO_O", 10},
        {"II_NAETI_SROCHNO_M", 6},
        {"II_NAETI_SROCHNO_J", 4},
        {"II_NAETI_DR_LICE_O", 20},
        {"II_NAETI_DR_LICE_M", 15},
        {"II_NAETI_DR_LICE_J", 5},
        {"II_MESTA_ZA_TRUDUOST", 4},
        {"II_ZAETI_TRUDOUST", 2},
        {"II_MESTA_S_TU", 1},
        {"II_TRUDOUST_BREMENNI", 0},
        {"II_NORMALEN_RAB_DEN", 7},
        {"II_DOP_OTPUSK", 9},
        {"II_BEZPLATNA_HRANA", 11},
        {"III_13", 1},
        {"III_14_1", 1},
        {"III_14_2", 0},
        {"III_14_3", 0},
        {"III_15", 1},
        {"III_16", 1},
        {"III_17_1", 0},
        {"III_17_2", 1},
        {"III_17_3", 1},
        {"III_18", 1},
        {"III_19", 1},
        {"III_20", 0},
        {"P1_PRIL_E_POPULNENO", 1},
        {"P2_PRIL_E_POPULNENO", 0},
        {"P3_PRIL_E_POPULNENO", 1},
        {"P4_PRIL_E_POPULNENO", 0},
        {"P5_PRIL_E_POPULNENO", 0},
    };
    update(db, QStringLiteral("DEKLARACIA"), code, values);
    update(db, QStringLiteral("DEKLARACIA2"), code, values);

    const auto manager =
        [&](int key, const char *name, const char *position, int kind, bool filer) {
            storage::exec(
                db,
                QStringLiteral("insert into I_UPRAVLIAVASHTI (I_UPRAVLIAVASHT_CODE, "
                               "DEKLARACIA_CODE, IMENA, DLAJNOST, TELEFON, EMAIL, "
                               "TIP_DLAJNOST, IS_PODAVASHT) values (?, ?, ?, ?, ?, ?, ?, ?)"),
                {key,
                 code,
                 QString::fromUtf8(name),
                 QString::fromUtf8(position),
                 QStringLiteral("02 555 000%1").arg(key % 10),
                 QStringLiteral("m%1@example.bg").arg(key),
                 kind,
                 filer ? 1 : 0});
        };
    // Child keys are code * 10 + 1..3, so declaration 3 uses 31 to 33; two declarations' keys stay
    // apart while each list has fewer than ten rows.
    const int base = code * 10;
    manager(base + 1, "Анна Атанасова Антонова", "управител", 3, true);
    manager(base + 2, "Борис Борисов Бонев", "прокурист", 2, false);
    manager(base + 3, "Цветан Цанков Цонев", "съуправител", 1, true);

    const auto kid = [&](int key, const char *text, const char *kod) {
        storage::exec(db,
                      QStringLiteral("insert into II_KID (II_KID_CODE, DEKLARACIA_CODE, KID_TEKST, "
                                     "KID_KOD) values (?, ?, ?, ?)"),
                      {key, code, QString::fromUtf8(text), QString::fromUtf8(kod)});
    };
    kid(base + 1, "Строителство на жилищни и нежилищни сгради", "41.20");
    kid(base + 2, "Складиране и съхраняване на товари", "52.10");
    kid(base + 3, "Търговия на едро с дървен материал и строителни материали", "46.73");

    const auto subdivision = [&](int key, const char *name, int count, const char *address) {
        storage::exec(db,
                      QStringLiteral("insert into II_PODRAZDELENIEA (II_PODRAZDELENIE_CODE, "
                                     "DEKLARACIA_CODE, NAIMENOVANIE, BROI_NAETI_LICA, ADRES, "
                                     "DEINOST_KID, RAKOVODITEL) values (?, ?, ?, ?, ?, ?, ?)"),
                      {key,
                       code,
                       QString::fromUtf8(name),
                       count,
                       QString::fromUtf8(address),
                       QStringLiteral("41.20"),
                       QStringLiteral("Иван Иванов, 0888 000 111, ivan@example.bg")});
    };
    subdivision(base + 1, "Клон Пловдив", 25, "гр. Пловдив, обл. Пловдив, ул. Марица № 3");
    subdivision(base + 2, "Клон Варна", 12, "гр. Варна, обл. Варна, бул. Приморски № 40");

    // Rest-break i gets 7.5 * i percent and 10 * i workers: 7.5 and 10, then 15.0 and 20.
    for (int i = 1; i <= 2; ++i)
        storage::exec(db,
                      QStringLiteral("insert into IV_POCHIVKI (POCHIVKA_CODE, DEKLARACIA_CODE, "
                                     "PROCENT, BROI_RABOTESHTI) values (?, ?, ?, ?)"),
                      {base + i, code, 7.5 * i, 10 * i});

    // Overrides are applied last, so they replace the defaults above; keys neither table lists are
    // skipped.
    update(db, QStringLiteral("DEKLARACIA"), code, overrides);
    update(db, QStringLiteral("DEKLARACIA2"), code, overrides);
}

void insertCompleteDeclaration(const QSqlDatabase &db, int code)
{
    // All five flags set to 1 are passed as overrides to the filled declaration.
    QVariantMap flags;
    for (int n = 1; n <= 5; ++n)
        flags.insert(QStringLiteral("P%1_PRIL_E_POPULNENO").arg(n), 1);
    insertFilledDeclaration(db, code, flags);

    const QString sentence = QStringLiteral(
        "Мярката е въведена със заповед на управителя и се проверява всяко тримесечие "
        "от длъжностното лице по безопасност и здраве при работа. ");
    using storage::ColumnType;
    int n = 0;
    for (const QString &table : {QStringLiteral("DEKLARACIA"), QStringLiteral("DEKLARACIA2")}) {
        for (const storage::ColumnDef *c : storage::ColumnCatalogue::columns(table)) {
            const QString column = c->columnName();
            // Keys and register references stay as the filled declaration has them; a legal
            // entity has no personal name.
            if (column.endsWith(QLatin1String("_CODE")) || column == QLatin1String("I_IMENA_FL"))
                continue;
            const QVariant now = storage::scalar(
                db,
                QStringLiteral("select %1 from %2 where DEKLARACIA_CODE = ?").arg(column, table),
                {code});
            // Only null columns are filled, so the filled declaration's values stay, and n counts
            // only the columns reached past this point.
            if (!now.isNull())
                continue;
            QVariant value;
            switch (c->type) {
            case ColumnType::Integer:
                // An answer "Да", else a count.
                value = QString::fromUtf8(c->formText).startsWith(QStringLiteral("1 = \"Да\""))
                            ? 1
                            : 3 + (n * 7) % 40;
                break;
            case ColumnType::YesNo:
                value = 1;
                break;
            case ColumnType::Text:
                // Cut to the column length but at most 80 characters, then trimmed so no trailing
                // blank is stored; a length of 0 stores an empty string.
                value = sentence.left(std::min(c->length, 80)).trimmed();
                break;
            case ColumnType::Memo:
                value = sentence.repeated(2).trimmed();
                break;
            case ColumnType::Double:
                value = 12.5;
                break;
            case ColumnType::DateTime:
            case ColumnType::Blob:
                // DateTime and Blob columns get no value; the invalid QVariant skips the update
                // but still advances n.
                break;
            }
            ++n;
            if (value.isValid())
                update(db, table, code, {{column, value}});
        }
    }

    // Agents from the register, each with its number of exposed workers.
    const auto agent = [&](const QString &table, int key, const char *cas, int workers) {
        // Looks the agent up by its number in CAS and copies code, number and name into the row
        // with IS_NOMENKLATURA 1.
        QSqlQuery q = storage::exec(
            db,
            QStringLiteral("select CAS_CODE, NOMER, HIM_AGENT from CAS where NOMER = ?"),
            {QString::fromLatin1(cas)});
        // qFatal stops the whole test run, not only the current test, when a number is missing
        // from the register.
        if (!q.next())
            qFatal("CAS number %s is not in the register", cas);
        storage::exec(db,
                      QStringLiteral("insert into %1 (P1_CAS_CODE, DEKLARACIA_CODE, "
                                     "IS_NOMENKLATURA, CAS_CODE, CAS_NOMER, CAS_HIM_AGENT, BROI) "
                                     "values (?, ?, 1, ?, ?, ?, ?)")
                          .arg(table),
                      {key, code, q.value(0), q.value(1), q.value(2), workers});
    };
    // Keys repeat the code * 10 + n scheme per table, so both agent tables use base + 1 onwards.
    const int base = code * 10;
    const QString chemicals = QStringLiteral("P2_4_CAS");
    agent(chemicals, base + 1, "67-64-1", 14);
    agent(chemicals, base + 2, "108-88-3", 9);
    agent(chemicals, base + 3, "1330-20-7", 9);
    agent(chemicals, base + 4, "64-17-5", 22);
    agent(chemicals, base + 5, "7664-93-9", 3);
    const QString carcinogens = QStringLiteral("P2_11_CAS");
    agent(carcinogens, base + 1, "71-43-2", 4);
    agent(carcinogens, base + 2, "50-00-0", 6);
    agent(carcinogens, base + 3, "75-01-4", 2);
}

namespace {

// A text of exactly `length` characters: words, or for an e-mail column one long address.
QString textOf(const QString &column, int length, int n)
{
    // The e-mail pattern carries n, so rows built for different n differ.
    const QString pattern = column.contains(QLatin1String("EMAIL"))
                                ? QStringLiteral("m.valcheva.%1@stroimontaj-pd.bg.").arg(n)
                                : QStringLiteral("Текст %1 на поле с най-дългата допустима "
                                                 "дължина ")
                                      .arg(n);
    QString text;
    // The pattern repeats until the text reaches the length, then is cut: with length 5, only the
    // first five characters remain.
    while (text.size() < length)
        text += pattern;
    return text.left(length);
}

// The values of a row at its limits: texts at their full length, counts at the largest.
QVariantMap atLimits(const QString &table, int n)
{
    // Keys, GODINA, DOCUMENT_TYPE and I_IMENA_FL are left out. Text columns with a positive length
    // get text of that full length, integer columns without choices get 2147483647, and every
    // other column is left out.
    QVariantMap row;
    for (const storage::ColumnDef *c : storage::ColumnCatalogue::columns(table)) {
        const QString column = c->columnName();
        if (column.endsWith(QLatin1String("_CODE")) || column == QLatin1String("GODINA") ||
            column == QLatin1String("DOCUMENT_TYPE") || column == QLatin1String("I_IMENA_FL"))
            continue;
        if (c->type == storage::ColumnType::Text && c->length > 0)
            row.insert(column, textOf(column, c->length, n));
        else if (c->type == storage::ColumnType::Integer && c->choices().isEmpty())
            row.insert(column, 2147483647);
    }
    return row;
}

void insertRow(const QSqlDatabase &db, const QString &table, const QVariantMap &row)
{
    QStringList marks;
    // One "?" per value; keys() and values() of a QVariantMap come in the same key order, so
    // columns and bound values line up.
    for (qsizetype i = 0; i < row.size(); ++i)
        marks.append(QStringLiteral("?"));
    storage::exec(db,
                  QStringLiteral("insert into %1 (%2) values (%3)")
                      .arg(table, row.keys().join(u','), marks.join(u',')),
                  row.values());
}

} // namespace

void insertLargeDeclaration(const QSqlDatabase &db, int code, const ListSizes &sizes)
{
    insertCompleteDeclaration(db, code);
    if (sizes.atLimits) {
        for (const QString &table : {QStringLiteral("DEKLARACIA"), QStringLiteral("DEKLARACIA2")})
            update(db, table, code, atLimits(table, 0));
    }
    // Keys of their own, clear of the other declarations' keys.
    const int base = 100000 + code * 1000;
    const auto grow = [&](const QString &table,
                          const QString &key,
                          int have,
                          int want,
                          const std::function<QVariantMap(int)> &row) {
        // Adds rows have + 1 through want; a size at or below the existing count adds nothing and
        // removes nothing.
        for (int n = have + 1; n <= want; ++n) {
            QVariantMap values = sizes.atLimits ? atLimits(table, n) : QVariantMap();
            const QVariantMap own = row(n);
            for (auto it = own.begin(); it != own.end(); ++it)
                values.insert(it.key(), it.value());
            // The key and DEKLARACIA_CODE go in last, so neither the limit values nor the row's
            // own values can replace them.
            values.insert(key, base + n);
            values.insert(QStringLiteral("DEKLARACIA_CODE"), code);
            insertRow(db, table, values);
        }
    };
    grow(QStringLiteral("I_UPRAVLIAVASHTI"),
         QStringLiteral("I_UPRAVLIAVASHT_CODE"),
         3,
         sizes.managers,
         [](int n) {
             return QVariantMap{{"IMENA", QStringLiteral("Управител Номер %1").arg(n)},
                                {"DLAJNOST", QStringLiteral("управител")},
                                {"TIP_DLAJNOST", 1 + n % 3},
                                {"IS_PODAVASHT", 0}};
         });
    grow(QStringLiteral("II_KID"), QStringLiteral("II_KID_CODE"), 3, sizes.activities, [](int n) {
        return QVariantMap{{"KID_TEKST", QStringLiteral("Икономическа дейност номер %1").arg(n)},
                           {"KID_KOD", QStringLiteral("%1.%2").arg(10 + n % 80).arg(n % 10)}};
    });
    grow(QStringLiteral("II_PODRAZDELENIEA"),
         QStringLiteral("II_PODRAZDELENIE_CODE"),
         2,
         sizes.subdivisions,
         [&](int n) {
             // At the limits, NAIMENOVANIE keeps the full-length text from atLimits; otherwise
             // each branch is named by its number.
             QVariantMap row{{"BROI_NAETI_LICA", sizes.atLimits ? 2147483647 : 10 + n}};
             if (!sizes.atLimits)
                 row.insert(QStringLiteral("NAIMENOVANIE"), QStringLiteral("Клон %1").arg(n));
             return row;
         });
    grow(QStringLiteral("IV_POCHIVKI"),
         QStringLiteral("POCHIVKA_CODE"),
         2,
         sizes.restBreaks,
         [&](int n) {
             // At the limits the percent is 100.0 / 3, a value with many fractional digits, and
             // the count is 2147483647.
             return QVariantMap{{"PROCENT", sizes.atLimits ? 100.0 / 3 : 5.0 + n % 40},
                                {"BROI_RABOTESHTI", sizes.atLimits ? 2147483647 : n}};
         });
    // The first sizes.agents register rows by CAS_CODE; fewer rows come back if the register is
    // shorter.
    QSqlQuery cas = storage::exec(
        db,
        QStringLiteral("select CAS_CODE, NOMER, HIM_AGENT from CAS order by CAS_CODE limit ?"),
        {sizes.agents});
    QList<QVariantMap> agents;
    while (cas.next())
        agents.append({{"IS_NOMENKLATURA", 1},
                       {"CAS_CODE", cas.value(0)},
                       {"CAS_NOMER", cas.value(1)},
                       {"CAS_HIM_AGENT", cas.value(2)}});
    // Growth starts after the five and three agents that insertCompleteDeclaration added to these
    // tables.
    for (const QString &table : {QStringLiteral("P2_4_CAS"), QStringLiteral("P2_11_CAS")})
        grow(table,
             QStringLiteral("P1_CAS_CODE"),
             table == QLatin1String("P2_4_CAS") ? 5 : 3,
             sizes.agents,
             [&](int n) {
                 // Agents are reused in turn once the list is exhausted; the max with 1 avoids a
                 // modulo by zero when no register row was read, and value() then gives an empty
                 // map, so the row holds only BROI and the keys.
                 QVariantMap row = agents.value((n - 1) % std::max<qsizetype>(1, agents.size()));
                 row.insert(QStringLiteral("BROI"), sizes.atLimits ? 2147483647 : n);
                 return row;
             });
}

} // namespace kesp::test
