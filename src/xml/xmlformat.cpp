/*
 * Builds, once per process and on first use, the tables that map database columns to XML elements
 * and turns values to and from their text in the file. columnElements() gives the order of the
 * DEKLARACIA and DEKLARACIA2 column elements, and listElements() gives the six lists with their
 * children. Both look every name up in the column catalogue and throw Error at their first call if
 * a name is unknown or a column has no place. The format helpers write integers, booleans,
 * date-times and reals as the file holds them, and StrToDateTimeBG reads a date-time back.
 */
#include "xmlformat.h"

#include "errors.h"

#include <cmath>

namespace kesp::xml {

using storage::ColumnCatalogue;
using storage::ColumnType;

namespace {

// The order of the column elements differs from the tables' definition order: the file
// keeps the order in which the first release wrote them, with the later columns after.
// Kinds and completeness are checked against the catalogue when the table is built.
// clang-format off
const char *const kDeklaraciaOrder[] = {
    "GODINA", "DIREKCIA_IT", "VHODIASHT_NOMER", "PRILOJENIA_NOMER", "PRIEL_DEKLARACIATA",
    "DEKLARACIA_DATA",
    "I_NAIMENOVANIE_UL", "I_IMENA_FL", "I_SAMOSTO_NAEMAT_RAB", "I_ZAEMANI_RABOTNICI", "I_EIK",
    "I_OBLAST_CODE", "I_GRAD_CODE", "I_OBSHTINA_CODE", "I_OBSHTINA", "I_JILISHTEN_KOMPLEKS",
    "I_ULICA", "I_ULICA_NOMER", "I_BLOK_NO", "I_BLOK_VHOD", "I_BLOK_ETAJ", "I_BLOK_APARTAMENT",
    "I_POSHTENSKI_KOD", "I_TELEFON", "I_EMAIL", "I_LK_IMENA", "I_LK_DLAJNOST", "I_LK_TEL_FAKS",
    "I_LK_EMAIL", "I_DATA",
    "II_NAIMENOVANIE", "II_OBLAST_CODE", "II_OBSHTINA_CODE", "II_GRAD_CODE", "II_OBSHTINA",
    "II_JILISHTEN_KOMPLEKS", "II_ULICA", "II_BLOK_NO", "II_BLOK_VHOD", "II_BLOK_ETAJ",
    "II_BLOK_APARTAMENT", "II_POSHTENSKI_KOD", "II_TELEFON", "II_EMAIL", "II_RAKOVODITEL_IMENA",
    "II_RAKOVODITEL_DLAJNOST", "II_RAKOVODITEL_TELEFON", "II_RAKOVODITEL_EMAIL",
    "II_IS_PODRAZDELENIA", "II_PERSONAL_BROI", "II_NAETI_LICA", "II_NAETI_O", "II_NAETI_M",
    "II_NAETI_J", "II_NAETI_SROCHNO_O", "II_NAETI_SROCHNO_M", "II_NAETI_SROCHNO_J",
    "II_NAETI_TNR_O", "II_NAETI_TNR_M", "II_NAETI_TNR_J", "II_NAETI_NAD55_O", "II_NAETI_NAD55_M",
    "II_NAETI_NAD55_J", "II_NAETI_POD25_O", "II_NAETI_POD25_M", "II_NAETI_POD25_J",
    "II_NAETI_ES_O", "II_NAETI_ES_M", "II_NAETI_ES_J", "II_NAETI_EIP_O", "II_NAETI_EIP_M",
    "II_NAETI_EIP_J", "II_NAETI_DR_DARJ_O", "II_NAETI_DR_DARJ_M", "II_NAETI_DR_DARJ_J",
    "II_NAETI_DR_LICE_O", "II_NAETI_DR_LICE_M", "II_NAETI_DR_LICE_J", "II_MESTA_ZA_TRUDUOST",
    "II_ZAETI_TRUDOUST", "II_MESTA_S_TU", "II_TRUDOUST_BREMENNI", "II_NORMALEN_RAB_DEN",
    "II_DOP_OTPUSK", "II_BEZPLATNA_HRANA",
    "III_13", "III_14_1", "III_14_2", "III_14_3", "III_15", "III_16", "III_17_1", "III_17_2",
    "III_17_3", "III_18", "III_19", "III_20",
    "IV_1_OBSHT_BROI_RM", "IV_1_PODVIJNI_RM", "IV_1_NADOMNI_RM", "IV_1_RABOTA_OTKRITO",
    "IV_1_RABOTA_OTKRITO_O", "IV_1_RABOTA_OTKRITO_M", "IV_1_RABOTA_OTKRITO_J",
    "IV_1_RABOTA_PODZEM", "IV_1_RABOTA_PODZEM_O", "IV_1_RABOTA_PODZEM_M", "IV_1_RABOTA_PODZEM_J",
    "IV_1_RABOTA_VAZDUHA", "IV_1_RABOTA_VAZDUHA_O", "IV_1_RABOTA_VAZDUHA_M",
    "IV_1_RABOTA_VAZDUHA_J", "IV_1_RABOTA_VODA", "IV_1_RABOTA_VODA_O", "IV_1_RABOTA_VODA_M",
    "IV_1_RABOTA_VODA_J", "IV_1_RABOTA_SMENI", "IV_1_RABOTA_SMENI_BROI", "IV_1_NOSHTEN_TRUD",
    "IV_1_NOSHTEN_TRUD_BROI", "IV_1_DEJURSTVA", "IV_1_DEJURSTVA_BROI", "IV_1_RAZPOLOJENIE",
    "IV_1_RAZPOLOJENIE_BROI", "IV_1_PRAH", "IV_1_PRAH_BROI", "IV_1_HIM_AGENTI",
    "IV_1_HIM_AGENTI_BROI", "IV_1_NANOMATERIALI", "IV_1_NANOMATERIALI_BROI", "IV_1_KANCEROGENI",
    "IV_1_KANCEROGENI_BROI", "IV_1_AZBEST", "IV_1_AZBEST_BROI", "IV_1_BIOL_AGENTI",
    "IV_1_BIOL_AGENTI_BROI", "IV_1_SHUM", "IV_1_SHUM_BROI", "IV_1_VIBRACII", "IV_1_VIBRACII_BROI",
    "IV_1_ION_LACHENIA", "IV_1_ION_LACHENIA_BROI", "IV_1_ELMAG", "IV_1_ELMAG_BROI", "IV_1_LAZERI",
    "IV_1_LAZERI_BROI", "IV_1_DR_LACHENIA", "IV_1_DR_LACHENIA_BROI", "IV_1_FIZ_NAT",
    "IV_1_FIZ_NAT_BROI", "IV_1_TEJESTI", "IV_1_TEJESTI_BROI", "IV_1_OSVETENOST",
    "IV_1_OSVETENOST_BROI", "IV_1_MIKROKLIMAT", "IV_1_MIKROKLIMAT_BROI", "IV_1_VZRIV",
    "IV_1_VZRIV_BROI", "IV_1_POJAR", "IV_1_POJAR_BROI", "IV_1_MASHINI", "IV_1_ELTOK_BROI",
    "IV_1_EL_UREDBI", "IV_1_ELTOK", "IV_1_TR_SREDSTVA", "IV_1_DRUGI_TEXT", "IV_1_S_NALIAGANE",
    "IV_1_DRUGI", "IV_1_POV_SAORAJENIA", "IV_1_V_LINII", "IV_1_SKELETA", "IV_1_PLATFORMI",
    "IV_2_LPS", "IV_2_LPS_BROI", "IV_2_GLAVA", "IV_2_GLAVA_BROI", "IV_2_KRAKA", "IV_2_KRAKA_BROI",
    "IV_2_OCHI", "IV_2_OCHI_BROI", "IV_2_USHI", "IV_2_USHI_BROI", "IV_2_TIALO", "IV_2_TIALO_BROI",
    "IV_2_KLIM_VAZDEISTVIA", "IV_2_KLIM_VAZDEISTVIA_BROI", "IV_2_SVETLOOTR_OBL",
    "IV_2_SVETLOOTR_OBL_BROI", "IV_2_KOLANI", "IV_2_KOLANI_BROI", "IV_2_VAJETA",
    "IV_2_VAJETA_BROI", "IV_2_KOJA", "IV_2_KOJA_BROI", "IV_2_EL_TOK", "IV_2_EL_TOK_BROI",
    "IV_2_POVECHE_OT_1_LPS", "IV_2_OBUCHENIE",
    "IV_3_OCENEN_RISK", "IV_3_BROI_RRT", "IV_3_BROI_RRT_M", "IV_3_BROI_RRT_J",
    "IV_3_NE_SA_PREDPRIETI_MERKI", "IV_3_PREDPRIETI_MERKI_ORG", "IV_3_PREDPRIETI_MERKI_TECH",
    "IV_3_KONSULTACII", "IV_3_OBUCHENIE", "IV_3_INFO", "IV_3_DRUGI", "IV_3_DRUGI_TEXT",
    "IV_3_TEHN_SREDSTVA", "IV_3_MED_OCENKA_BROI",
    "IV_4_VIDEO_DISPLEI", "IV_4_OBSHT_BROI", "IV_4_NAD_POLOVINATA_RV", "IV_4_PREGLED_OCHI",
    "IV_4_PREGLED_OCHI_OPLAKVANE", "IV_4_OSIGURENI_SREDSTVA_KOR",
    "IV_5_SHUM", "IV_5_DNEVNO_NIVO", "IV_5_SEDMICHNO_NIVO", "IV_5_DRUGO", "IV_5_DRUGO_TEXT",
    "IV_5_POSTOIANEN_SHUM", "IV_5_PROMENLIV_SHUM", "IV_5_SHUM_I_OTTOTOKS_MAT",
    "IV_5_SHUM_I_VIBRACII", "IV_5_BROU_NAD_80", "IV_5_BROU_NAD_85", "IV_5_BROU_NAD_87",
    "IV_5_RAZPOLOJENIE_RM", "IV_5_PODH_OBORUDVANE", "IV_5_METOD_S_PO_NISAK_SHUM",
    "IV_5_TEHN_SREDSTVA", "IV_5_PODDRAJKA_OBOR", "IV_5_ORGANIZ_RAB", "IV_5_LPS", "IV_5_DRUGI",
    "IV_5_DRUGI_TEKST", "IV_5_NE_SA_REDPR_MERKI", "IV_5_OSIGURENO_ZDR_NABL", "IV_5_IZKL_CHLEN10",
    "IV_5_IZKL_CHLEN10_OSNOVANIE",
    "DOCUMENT_TYPE", "UVED_PREDSTAVLIAVASHT", "IS_CHUJDENEC", "UVED_IZH_NOMER",
};

// DEKLARACIA2 keeps its definition order except that the appendices' "filled in" marks
// and the builder's role come last.
const char *const kDeklaracia2Last[] = {
    "P1_PRIL_E_POPULNENO", "P2_PRIL_E_POPULNENO", "P3_PRIL_E_POPULNENO", "P4_PRIL_E_POPULNENO",
    "P5_PRIL_E_POPULNENO", "P1_POPULVASHT_E_STROITEL", "P1_POPULVASHT_E_PROEKTANT",
};

// A list as written in the source table, turned into a ListElement by listElements(): the element
// that wraps each row, the table its rows go to, and its child elements.
struct ListSpec
{
    const char *element;
    const char *table;
    // The order of the children is the order of a row's values in ListRows, so moving one moves
    // its column in every row read or written.
    std::initializer_list<std::pair<const char *, Presence>> children;
};

// Short names that keep the children tables below readable: A for Presence::Always, S for
// Presence::IfSet.
constexpr Presence A = Presence::Always;
constexpr Presence S = Presence::IfSet;

// The index of each entry is the list's index in XmlDocument::lists and in listElements(), so
// entries keep this order.
const ListSpec kLists[ListCount] = {
    {"I_UPRAVLIAVASHTI", "I_UPRAVLIAVASHTI",
     {{"I_UPRAVLIAVASHT_CODE", A}, {"DEKLARACIA_CODE", A}, {"IMENA", S}, {"DLAJNOST", S},
      {"TELEFON", S}, {"EMAIL", S}, {"TIP_DLAJNOST", S}, {"IS_PODAVASHT", A}}},
    {"II_KID", "II_KID",
     {{"II_KID_CODE", A}, {"DEKLARACIA_CODE", A}, {"KID_CODE", A}, {"KID_TEKST", A},
      {"KID_KOD", A}}},
    {"II_PORDRAZDELENIA", "II_PODRAZDELENIEA",
     {{"II_PODRAZDELENIE_CODE", A}, {"DEKLARACIA_CODE", A}, {"NOMER", S}, {"NAIMENOVANIE", S},
      {"BROI_NAETI_LICA", S}, {"ADRES", S}, {"DEINOST_KID", S}, {"RAKOVODITEL", S},
      {"KID_CODE", S}, {"OBLAST_CODE", A}}},
    {"IV_POCHIVKI", "IV_POCHIVKI",
     {{"POCHIVKA_CODE", A}, {"DEKLARACIA_CODE", A}, {"PROCENT", A}, {"BROI_RABOTESHTI", A}}},
    {"P2_4_CAS", "P2_4_CAS",
     {{"P1_CAS_CODE", A}, {"DEKLARACIA_CODE", A}, {"CAS_CODE", S}, {"CAS_NOMER", S},
      {"CAS_HIM_AGENT", S}, {"BROI", S}}},
    {"P2_11_CAS", "P2_11_CAS",
     {{"P1_CAS_CODE", A}, {"DEKLARACIA_CODE", A}, {"CAS_CODE", S}, {"CAS_NOMER", S},
      {"CAS_HIM_AGENT", S}, {"BROI", S}}},
};
// clang-format on

const storage::ColumnDef *mustFind(const QString &table, const QString &column)
{
    // Any name missing from the catalogue throws here, which makes the first call of
    // columnElements() or listElements() fail instead of writing a file without that column.
    const storage::ColumnDef *c = ColumnCatalogue::find(table, column);
    if (!c)
        throw Error(QStringLiteral("XML format names an unknown column %1.%2").arg(table, column));
    return c;
}

} // namespace

const std::vector<ColumnElement> &columnElements()
{
    // Built once under the language's guarded static initialisation. If the lambda throws, nothing
    // is kept and the next call builds the table again and throws again.
    static const std::vector<ColumnElement> elements = [] {
        std::vector<ColumnElement> out;
        const QString d1 = QStringLiteral("DEKLARACIA");
        const QString d2 = QStringLiteral("DEKLARACIA2");
        // DEKLARACIA follows the fixed order of kDeklaraciaOrder rather than the catalogue's
        // order.
        for (const char *name : kDeklaraciaOrder)
            out.push_back({mustFind(d1, QLatin1String(name)), QLatin1String(name)});
        QStringList last;
        for (const char *name : kDeklaracia2Last)
            last << QLatin1String(name);
        // DEKLARACIA2 follows the catalogue's order, leaving out the names IsExcludeField()
        // refuses and the names of kDeklaracia2Last, which are added after it in that array's
        // order.
        for (const auto *c : ColumnCatalogue::columns(d2))
            if (!IsExcludeField(c->columnName()) && !last.contains(c->columnName()))
                out.push_back({c, c->columnName()});
        for (const QString &name : last)
            out.push_back({mustFind(d2, name), name});
        // Every column of both tables once, the key aside: a column added to the catalogue
        // without a place in the file is a fault found at the first export.
        const size_t expected =
            ColumnCatalogue::columns(d1).size() + ColumnCatalogue::columns(d2).size() - 2;
        // One column per table is counted out as its key. For example, with 300 columns in
        // DEKLARACIA and 100 in DEKLARACIA2, 398 elements are expected and any other count throws.
        if (out.size() != expected)
            throw Error(QStringLiteral("XML column order covers %1 of %2 columns")
                            .arg(out.size())
                            .arg(expected));
        return out;
    }();
    return elements;
}

const std::array<ListElement, ListCount> &listElements()
{
    // Same lazy, once-only build as columnElements(). Each child is looked up in its own list's
    // table, not in DEKLARACIA.
    static const std::array<ListElement, ListCount> lists = [] {
        std::array<ListElement, ListCount> out;
        for (int i = 0; i < ListCount; ++i) {
            out[i].element = QLatin1String(kLists[i].element);
            out[i].table = QLatin1String(kLists[i].table);
            for (const auto &[name, presence] : kLists[i].children)
                out[i].children.push_back(
                    {mustFind(out[i].table, QLatin1String(name)), presence, QLatin1String(name)});
        }
        return out;
    }();
    return lists;
}

// Exact, case-sensitive comparison against three names. columnElements() uses it to keep these
// columns out of the DEKLARACIA2 elements.
bool IsExcludeField(const QString &csField)
{
    return csField == QLatin1String("DEKLARACIA_CODE") || csField == QLatin1String("REGION_CODE") ||
           csField == QLatin1String("REGION_DEKLARACIA_CODE");
}

QString formatInteger(int value)
{
    return QString::number(value);
}

QString formatBoolean(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString formatDateTime(const QDateTime &value)
{
    // Day and month of two digits, four-digit year, 24-hour time after one space: the layout
    // StrToDateTimeBG reads with a four-digit year.
    return value.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

QString formatReal(double value)
{
    // The value is first narrowed to float, so the text shows single precision. Zero, infinity and
    // NaN all give "0".
    const double single = double(float(value));
    if (single == 0 || !std::isfinite(single))
        return QStringLiteral("0");
    // 15 significant digits, taken apart and laid out again in plain decimals whatever the
    // magnitude: a file holds no exponent, which earlier readers would not take.
    const QString e = QString::number(std::fabs(single), 'e', 14);
    // QString::number in 'e' mode gives one digit, a point, 14 digits and an exponent such as
    // "e+03", which toInt reads with its sign.
    const qsizetype ePos = e.indexOf(QLatin1Char('e'));
    QString digits = e.left(ePos).remove(QLatin1Char('.'));
    const int exponent = e.mid(ePos + 1).toInt();
    // Trailing zeros go, keeping at least one digit. For example, 1234.5 gives digits "12345" with
    // exponent 3.
    while (digits.size() > 1 && digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    QString text;
    if (exponent >= 0) {
        // For exponent 3, four digits lie before the comma: "12345" becomes "1234,5". For 1e6, the
        // digit "1" is padded to "1000000".
        const int whole = exponent + 1;
        if (digits.size() <= whole)
            text = digits + QString(whole - digits.size(), QLatin1Char('0'));
        else
            text = digits.left(whole) + QLatin1Char(',') + digits.mid(whole);
    } else {
        // For 0.5, the exponent is -1, so no zeros follow "0," and the text is "0,5". The decimal
        // separator is always a comma.
        text = QStringLiteral("0,") + QString(-exponent - 1, QLatin1Char('0')) + digits;
    }
    return single < 0 ? QLatin1Char('-') + text : text;
}

QString formatValue(const storage::ColumnDef &column, const QVariant &value)
{
    // The column's catalogue type chooses the text, whatever type the QVariant holds. Blob, and
    // any type not listed, ends in the Error below.
    switch (column.type) {
    case ColumnType::Integer:
        return formatInteger(value.toInt());
    case ColumnType::YesNo:
        return formatBoolean(value.toBool());
    case ColumnType::DateTime:
        return formatDateTime(value.toDateTime());
    case ColumnType::Double:
        return formatReal(value.toDouble());
    case ColumnType::Text:
    case ColumnType::Memo:
        return value.toString();
    case ColumnType::Blob:
        break;
    }
    throw Error(QStringLiteral("<!!!> ERR! Unknown field type on field: ") + column.columnName());
}

QString elementLabel(const storage::ColumnDef &column, const QString &element)
{
    // The caption comes from the catalogue. For example, element GODINA with caption "Year:" gives
    // GODINA („Year“), and an empty caption leaves the element name alone.
    QString caption = column.caption();
    // A caption that leads into its box ends in a colon, which a message does not need.
    while (caption.endsWith(QLatin1Char(':')))
        caption.chop(1);
    return caption.isEmpty() ? element : QStringLiteral("%1 („%2“)").arg(element, caption);
}

QString characterName(qint64 c)
{
    // Upper-case hex, padded to at least four digits but never cut: 0x1F gives "U+001F" and
    // 0x1F600 gives "U+1F600".
    return QStringLiteral("U+") +
           QString::number(c, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

QDateTime zeroDateTime()
{
    // The fixed value StrToDateTimeBG returns for any text it cannot read, so callers get no
    // separate error.
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
}

QDateTime StrToDateTimeBG(const QString &S)
{
    // Positions below count from 1, as the format is described.
    const auto part = [&](int from, int count, int *out) {
        // A piece that runs past the end of the text fails instead of reading short.
        if (from < 1 || from + count - 1 > S.size())
            return false;
        bool ok = false;
        const QString piece = S.mid(from - 1, count);
        // Only digits: "+1" or " 1" would read as numbers too.
        for (QChar ch : piece)
            if (!ch.isDigit() || ch.unicode() > '9')
                return false;
        *out = piece.toInt(&ok);
        return ok;
    };
    const int length = int(S.size());
    // i is the 1-based position of the first space, or the length when there is none. A date with
    // a four-digit year ends at 10 and one with a two-digit year ends at 8.
    int i = int(S.indexOf(QLatin1Char(' '))) + 1;
    if (i == 0)
        i = length;
    // Without a space, a length of 10 or 8 steps up to 11 or 9. With a space, the space is already
    // at 11 or 9. Any other value reads as no date.
    if (i == 8 || i == 10)
        ++i;
    int day = 0, month = 0, year = 0;
    if (!part(1, 2, &day) || !part(4, 2, &month))
        return zeroDateTime();
    if (i == 11) {
        if (!part(7, 4, &year))
            return zeroDateTime();
    } else if (i == 9) {
        if (!part(7, 2, &year))
            return zeroDateTime();
    } else {
        return zeroDateTime();
    }
    // i now points past the date. Separators before the first ASCII digit are skipped, so the
    // time's hour starts at i.
    while (i < length && !(S.at(i - 1).isDigit() && S.at(i - 1).unicode() <= '9'))
        ++i;
    int hour = 0, minute = 0, second = 0;
    // Time is optional: with nothing after the date, the time stays at midnight. When the text
    // goes on, the hour, minute and second sit at i, i+3 and i+6.
    if (length > i) {
        if (!part(i, 2, &hour) || !part(i + 3, 2, &minute) || !part(i + 6, 2, &second))
            return zeroDateTime();
    }
    // Plain range checks before QDate. QDate then refuses a day its month does not have.
    if (hour > 23 || minute > 59 || second > 59 || day > 31 || month > 12)
        return zeroDateTime();
    const QDate date(year, month, day);
    if (!date.isValid() || year == 0)
        return zeroDateTime();
    return QDateTime(date, QTime(hour, minute, second), Qt::UTC);
}

} // namespace kesp::xml
