/*
 * Describes the notification letter and fills it from the database. build() lays out one page: the
 * annex heading and number line, the addressee in the right half, the title, the obliged person's
 * name, seat address and identifiers, the representative, the salutation, the statement and the
 * signature lines. notificationForm() builds it once and keeps it. notificationData reads one
 * declaration row with its place names and the combined name field and sets RabotenVariant;
 * notificationJob and blankNotificationJob point a PrintJob at the kept form, with that data or
 * with blank data.
 */
#include "notificationform.h"

#include "database.h"
#include "formblocks.h"
#include "formpainter.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace kesp::print {

namespace {

using namespace blocks;

// Appears once in the title and twice in the statement, so all three read alike.
const QString kLaw = QStringLiteral("Закона за здравословни и безопасни условия на труд");

// The names of the places the notification's seat lies in, under the names the form
// prints them by.
const PlaceName kPlaceNames[] = {
    {"_I_OBLAST", "OBLASTI", "OBLAST_CODE", "I_OBLAST_CODE"},
    {"_I_OBSHTINA", "OBSHTINI", "OBSHTINA_CODE", "I_OBSHTINA_CODE"},
    {"_I_GRAD", "GRADOVE", "GRAD_CODE", "I_GRAD_CODE"},
};

// The obliged person's name: the legal entity's, or else the natural person's.
const QString kName = QStringLiteral("_IME");

constexpr qreal kRightHalf = 95; // where the addressee starts
// Each of these widths is given both to a label and to the gap on the line below it, so the
// caption under a field starts where the field's value starts.
constexpr qreal kFrom = 7;       // "От"
constexpr qreal kManager = 58;   // the representative's three-line label

// clang-format off
Form build()
{
    // Five spaces open each paragraph of the justified statement, standing in for a first-line
    // indent.
    const QString indent(5, QLatin1Char(' '));
    // The two paragraphs go into a single piece, kept apart by a blank line; the {} in the first
    // is paired with the GODINA field that the statement's piece names in filledWith.
    const QString statement =
        indent + s("С настоящото Ви уведомявам, че за {} год. НЯМА ПРОМЯНА В ОБСТОЯТЕЛСТВАТА, подлежащи на деклариране, по смисъла на § 1 на допълнителната разпоредба на Наредбата за формата, съдържанието, реда и начина за подаване и съхраняване на декларацията по чл. 15, ал. 1 от ") + kLaw + s(".") +
        s("\n\n") +
        indent + s("Известна ми е административнонаказателната отговорност по реда на чл.9 на Наредбата за формата, съдържанието, реда и начина за подаване и съхраняване на декларацията по чл. 15, ал. 1 от ") + kLaw + s(".");

    FormPage page;
    page.name = QStringLiteral("Uvedomlenie");
    auto &b = page.blocks;
    b.push_back(block({
        {Gap(), T(s("Приложение № 2")).pt(10)},
        {Gap(), T(s("към чл. 4, ал.2")).pt(10).strong()},
        Line{T(s("Изх. №")).strong(), V(s("UVED_IZH_NOMER")).w(60), Gap()}.ruled().above(4),
        Line{Gap(kRightHalf), T(s("ДО\nДиректорa\nна дирекция „Инспекция по труда”")).strong()}.above(4),
        {Gap(kRightHalf), T(s("гр.")).strong(), V(s("_I_OBLAST"))},
    }, 0));
    b.push_back(block({
        {W(s("Уведомление")).strong().centre()},
        {W(s("за неподаване на годишна декларация на основание чл. 15, ал. 3")).centre()},
        {W(s("от ") + kLaw).centre()},
    }, 12));
    b.push_back(block({
        {T(s("От")).w(kFrom), V(kName)},
        {Gap(kFrom), W(s("(име/наименование на задълженото лице)")).pt(8).centre()},
    }, 8));
    b.push_back(block({
        {T(s("Седалище и адрес на управление:")), Gap(), T(s("ЕИК")), D(s("I_EIK"), 13)},
        {T(s("гр. (с)")), V(s("_I_GRAD")), T(s("общ.")), V(s("_I_OBSHTINA")), T(s("обл.")), V(s("_I_OBLAST"))},
        {T(s("ж.к.")), V(s("I_JILISHTEN_KOMPLEKS")), T(s("ул.")), V(s("I_ULICA")).grow(2), T(s("№")), V(s("I_ULICA_NOMER")).w(18)},
        {T(s("бл.")), V(s("I_BLOK_NO")), T(s("вх.")), V(s("I_BLOK_VHOD")), T(s("ет.")), V(s("I_BLOK_ETAJ")), T(s("ап.")), V(s("I_BLOK_APARTAMENT"))},
        {T(s("Пощенски код")), D(s("I_POSHTENSKI_KOD"), 4), T(s("Тел/Факс")), V(s("I_TELEFON")), T(s("Е–mail")), V(s("I_EMAIL")).grow(2).pt(10)},
    }, 4));
    b.push_back(block({
        {T(s("Управляващ и представляващ\nдружеството, организацията,\nтърговеца")).w(kManager).pt(11), V(s("UVED_PREDSTAVLIAVASHT"))},
        {Gap(kManager), W(s("(трите имена на представителя/пълномощника)")).pt(8).centre()},
    }, 5));
    b.push_back(block({Line{T(s("УВАЖАЕМИ Г-Н/Г-ЖО ДИРЕКТОР,")).strong()}.in(15)}, 12));
    b.push_back(block({{W(statement).justify().filledWith(QStringLiteral("GODINA"))}}, 5));
    b.push_back(block({
        {Gap(60), T(s("УПРАВЛЯВАЩ / ПРЕДСТАВЛЯВАЩ:")).strong(), Gap()},
        Line{Gap(), T(s("/подпис и печат/"))}.above(10),
    }, 16));

    Form f;
    f.pages.push_back(page);
    // Every source name maps to the notification's own row, so each field of the page is read from
    // that single row.
    f.sourceOf = [](const QString &) { return sources::Uvedomlenie; };
    f.pageNumbers = false;
    f.sansFooter = true;
    return f;
}
// clang-format on

bool filled(const QVariant &v)
{
    // A null value and one that is only whitespace both count as empty.
    return !v.isNull() && !v.toString().trimmed().isEmpty();
}

} // namespace

const Form &notificationForm()
{
    // Built on the first call only; the jobs keep a pointer to it, and static storage lets it
    // outlive them.
    static const Form form = build();
    return form;
}

ReportData notificationData(const QSqlDatabase &db, int code, bool watermark)
{
    ReportData d;
    // The code is bound to the query's placeholder rather than written into the SQL text.
    QSqlQuery q = storage::exec(
        db, QStringLiteral("select * from DEKLARACIA where DEKLARACIA_CODE = ?"), {code});
    QList<ReportData::Row> rows;
    // Only the first matching row is read; with none, the source is still inserted, with no rows.
    if (q.next()) {
        ReportData::Row row;
        const QSqlRecord record = q.record();
        for (int i = 0; i < record.count(); ++i)
            row.insert(record.fieldName(i).toUpper(), q.value(i));
        addPlaceNames(db, row, kPlaceNames);
        const QVariant entity = row.value(QStringLiteral("I_NAIMENOVANIE_UL"));
        // Falls back to the natural person's names when the legal entity's name is null or blank.
        row.insert(kName, filled(entity) ? entity : row.value(QStringLiteral("I_IMENA_FL")));
        rows.append(row);
    }
    d.sources.insert(sources::Uvedomlenie, rows);
    // Stored as the text "1" or "0".
    d.variables.insert(QStringLiteral("RabotenVariant"),
                       watermark ? QStringLiteral("1") : QStringLiteral("0"));
    return d;
}

PrintJob notificationJob(const ReportData &data, bool watermark)
{
    PrintJob job;
    job.form = &notificationForm();
    job.data = &data;
    job.watermark = watermark;
    // Row 0 is the only row; a missing or empty EIK leaves the title without the trailing space
    // and number.
    const QString eik = data.value(sources::Uvedomlenie, 0, QStringLiteral("I_EIK")).toString();
    job.title = printTitle(QStringLiteral("Уведомление") +
                               (eik.isEmpty() ? QString() : QStringLiteral(" ") + eik),
                           watermark);
    return job;
}

PrintJob blankNotificationJob()
{
    // Static because the job holds only a pointer to its data.
    static const BlankData blank({});
    PrintJob job;
    job.form = &notificationForm();
    job.data = &blank;
    job.title = QStringLiteral("Уведомление - бланка");
    return job;
}

} // namespace kesp::print
