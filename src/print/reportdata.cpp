/*
 * Gathers one declaration's data for printing into named sources of rows and a table of string
 * variables, which FormData's three lookups then serve. load reads the two declaration rows and
 * six detail lists through the declaration document and upper-cases every column name. The first
 * row gets its date reformatted and its place names added by one query per place. Managers marked
 * as filers are split: the first one's names become a variable and the rest form their own source.
 * Appendix flags come from the second row, and the inspectorate texts and the working-copy flag
 * become variables.
 */
#include "reportdata.h"

#include "database.h"
#include "declarationdocument.h"
#include "declarationform.h"
#include "rowsource.h"

#include <QDateTime>

namespace kesp::print {

void addPlaceNames(const QSqlDatabase &db, ReportData::Row &row, std::span<const PlaceName> names)
{
    // Each entry costs one scalar query. The table and key names are spliced into the statement
    // text from the entry, and the key value is bound as a parameter.
    for (const PlaceName &p : names) {
        const QVariant key = row.value(QLatin1String(p.column));
        // A missing column reads as an invalid QVariant, which is null. So a row naming no place
        // gets a null alias without any query being run.
        row.insert(QLatin1String(p.alias),
                   key.isNull()
                       ? QVariant()
                       : storage::scalar(db,
                                         QStringLiteral("select NAIMENOVANIE from %1 where %2 = ?")
                                             .arg(QLatin1String(p.table), QLatin1String(p.key)),
                                         {key}));
    }
}

namespace {

// The date of the declaration as the form prints it: "dd.mm.yyyy г.".
QVariant formDate(const QVariant &stored)
{
    // A null date is returned as is.
    if (stored.isNull())
        return stored;
    // A stored date-time is used directly. Any other value is parsed first as "yyyy-MM-dd
    // HH:mm:ss", then as ISO, and text that neither format accepts is returned unchanged.
    QDateTime t =
        stored.typeId() == QMetaType::QDateTime
            ? stored.toDateTime()
            : QDateTime::fromString(stored.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!t.isValid())
        t = QDateTime::fromString(stored.toString(), Qt::ISODate);
    if (!t.isValid())
        return stored;
    // Day and month come out with two digits each and the year with four, followed by the suffix
    // the form prints.
    return t.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" г.");
}

// The names of the places a declaration's addresses lie in, under the names the form
// prints them by.
const PlaceName kPlaceNames[] = {
    {"_I_OBLAST_IME", "OBLASTI", "OBLAST_CODE", "I_OBLAST_CODE"},
    {"_II_OBLAST_IME", "OBLASTI", "OBLAST_CODE", "II_OBLAST_CODE"},
    {"_I_GRAD_IME", "GRADOVE", "GRAD_CODE", "I_GRAD_CODE"},
    {"_II_GRAD_IME", "GRADOVE", "GRAD_CODE", "II_GRAD_CODE"},
    {"_I_OBSHTINA", "OBSHTINI", "OBSHTINA_CODE", "I_OBSHTINA_CODE"},
    {"_II_OBSHTINA", "OBSHTINI", "OBSHTINA_CODE", "II_OBSHTINA_CODE"},
};

ReportData::Row rowOf(const storage::RowSource &rows)
{
    ReportData::Row row;
    // An empty source gives an empty row; load reads that as a missing second row.
    if (rows.isEmpty())
        return row;
    // Keys are upper-cased so that value() matches them whatever case a form uses for the column.
    for (const QString &field : rows.fieldNames())
        row.insert(field.toUpper(), rows.value(field));
    return row;
}

QList<ReportData::Row> rowsOf(const QList<QVariantMap> &list)
{
    QList<ReportData::Row> out;
    for (const QVariantMap &m : list) {
        ReportData::Row row;
        for (auto it = m.begin(); it != m.end(); ++it)
            row.insert(it.key().toUpper(), it.value());
        out.append(row);
    }
    return out;
}

} // namespace

ReportData
ReportData::load(const QSqlDatabase &db, int code, const InspectorateTexts &texts, bool watermark)
{
    storage::DeclarationDocument document(db);
    // Delegates to the document-based load once the declaration with this code is opened.
    document.open(code);
    return load(document, texts, watermark);
}

ReportData ReportData::load(const storage::DeclarationDocument &document,
                            const InspectorateTexts &texts,
                            bool watermark)
{
    using Kind = storage::DeclarationDocument::DetailKind;
    const QSqlDatabase db = document.database();
    ReportData d;
    // With no declaration, neither IAGID source is inserted. rowCount then gives 0 for both, and
    // row2 below is empty, so every PrintPril variable becomes "0".
    if (document.exists()) {
        Row first = rowOf(document.first());
        first.insert(QStringLiteral("DEKLARACIA_DATA"),
                     formDate(first.value(QStringLiteral("DEKLARACIA_DATA"))));
        addPlaceNames(db, first, kPlaceNames);
        d.sources.insert(sources::IAGID1, {first});
        // A declaration without its second row prints those areas blank.
        const Row second = rowOf(document.second());
        // An empty second row becomes an empty list, so rowCount of IAGID2 is 0 rather than 1.
        d.sources.insert(sources::IAGID2, second.isEmpty() ? QList<Row>() : QList<Row>{second});
    }
    // The lists in the database's order, which is the order of their keys.
    const QList<Row> managers = rowsOf(document.detailRows(Kind::Upravliavashti));
    d.sources.insert(sources::UprPredst, managers);
    d.sources.insert(sources::KID, rowsOf(document.detailRows(Kind::Kid)));
    d.sources.insert(sources::Podrazdelenia, rowsOf(document.detailRows(Kind::Podrazdelenia)));
    d.sources.insert(sources::Pochivki, rowsOf(document.detailRows(Kind::Pochivki)));
    d.sources.insert(sources::P2_4_CAS, rowsOf(document.detailRows(Kind::HimAg)));
    d.sources.insert(sources::P2_11_CAS, rowsOf(document.detailRows(Kind::Muta)));

    // The first filer signs under the signature line; the other filers get a line each.
    QList<Row> filers;
    // A filer is a manager whose IS_PODAVASHT is non-null and non-zero, and filers keep the
    // managers' order. For example, with managers A (0), B (1) and C (1), B's IMENA becomes
    // Podavasht and C alone goes to Podavashti.
    for (const Row &m : managers) {
        const QVariant filer = m.value(QStringLiteral("IS_PODAVASHT"));
        if (!filer.isNull() && filer.toInt() != 0)
            filers.append(m);
    }
    // With no filer, Podavasht is never set, so variable() returns an empty string for it.
    if (!filers.isEmpty())
        d.variables.insert(QStringLiteral("Podavasht"),
                           filers.takeFirst().value(QStringLiteral("IMENA")).toString());
    d.sources.insert(sources::Podavashti, filers);

    // value(0) on an empty list gives an empty row, so every flag below then reads as null.
    const Row row2 = d.sources.value(sources::IAGID2).value(0);
    // Appendix n prints when P<n>_PRIL_E_POPULNENO is non-null and non-zero. The variables hold
    // the strings "1" and "0", not numbers.
    for (int n = 1; n <= 5; ++n) {
        const QVariant flag = row2.value(QStringLiteral("P%1_PRIL_E_POPULNENO").arg(n));
        d.variables.insert(QStringLiteral("PrintPril%1").arg(n),
                           !flag.isNull() && flag.toInt() != 0 ? QStringLiteral("1")
                                                               : QStringLiteral("0"));
    }
    d.variables.insert(QStringLiteral("RabotenVariant"),
                       watermark ? QStringLiteral("1") : QStringLiteral("0"));
    d.variables.insert(QStringLiteral("DIT"), texts.DIT);
    d.variables.insert(QStringLiteral("DekVhodNO"), texts.DekVhodNO);
    d.variables.insert(QStringLiteral("PrilNO"), texts.PrilNO);
    d.variables.insert(QStringLiteral("DlujnostnoLice"), texts.DlujnostnoLice);
    return d;
}

int ReportData::rowCount(const QString &source) const
{
    // An unknown source counts as zero rows.
    return int(sources.value(source).size());
}

QVariant ReportData::value(const QString &source, int row, const QString &column) const
{
    // An unknown source, or a row outside 0 to size-1, gives an invalid QVariant. The column is
    // upper-cased to match how the rows were keyed in rowOf and rowsOf.
    const auto it = sources.constFind(source);
    if (it == sources.constEnd() || row < 0 || row >= it->size())
        return {};
    return it->at(row).value(column.toUpper());
}

QString ReportData::variable(const QString &name) const
{
    // An unknown name gives an empty string.
    return variables.value(name);
}

} // namespace kesp::print
