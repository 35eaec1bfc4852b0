/*
 * Holds helper routines over RowSource and ListModel used by the editing code. They trim trailing
 * spaces, check required fields before a save, reopen or refresh data, and test for emptiness.
 * Other routines pass parameters and compare values with NULL taken into account. ShowFieldValues
 * lists a row's fields in message boxes.
 */
#include "datasetroutines.h"

#include "columncatalogue.h"
#include "dialogs.h"
#include "errors.h"
#include "listmodel.h"
#include "rowsource.h"

#include <QDateTime>

namespace kesp::storage {

void TrimStringFields(RowSource &rows)
{
    for (const QString &field : rows.fieldNames()) {
        const ColumnDef *c = ColumnCatalogue::find(rows.table(), field);
        if (!c || c->type != ColumnType::Text || !rows.isWritable(field))
            continue;
        const QVariant v = rows.value(field);
        if (v.isNull())
            continue;
        const QString text = v.toString();
        qsizetype end = text.size();
        // Only trailing spaces are cut. For example, "abc  " becomes "abc" and "   " becomes NULL,
        // while tabs and leading spaces stay.
        while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
            --end;
        if (end == 0)
            rows.setValue(field, QVariant());
        else if (end != text.size())
            rows.setValue(field, text.left(end));
    }
}

QString FirstMissingRequiredField(const RowSource &rows)
{
    const auto required = rows.requiredColumns();
    // Fields are the outer loop, so the first missing field in field order is reported. The match
    // ignores case and returns the spelling from requiredColumns.
    for (const QString &field : rows.fieldNames())
        for (const auto &[column, label] : required)
            if (column.compare(field, Qt::CaseInsensitive) == 0 && isEmptyValue(rows.value(field)))
                return column;
    return {};
}

void CheckRequiredFields(RowSource &rows)
{
    // Trimming comes first so that a field of spaces alone counts as missing.
    TrimStringFields(rows);
    const QString missing = FirstMissingRequiredField(rows);
    if (!missing.isEmpty())
        throw ValueError(
            QStringLiteral("Полето '%1' трябва да има стойност!").arg(rows.displayLabel(missing)));
}

void RefreshQuery(RowSource &rows)
{
    rows.close();
    rows.open();
}

void RefreshQuery(ListModel &list)
{
    list.refresh();
}

bool isEditing(const RowSource *rows)
{
    return rows &&
           (rows->state() == RowSource::State::Edit || rows->state() == RowSource::State::Insert);
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    // Two NULLs are equal, while NULL and an empty string differ.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a == b;
}

bool isEmptyValue(const QVariant &v)
{
    // Only NULL and the empty string count as empty. A 0 or a false does not.
    return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

bool IsDataSetEmpty(const RowSource &rows)
{
    return rows.isEmpty();
}

bool IsDataSetEmpty(const ListModel &list)
{
    return list.isEmpty();
}

void SetParamValue(RowSource &rows, const QString &name, const QVariant &value)
{
    rows.setParam(name, value);
}

void SetParamValue(ListModel &list, const QString &name, const QVariant &value)
{
    list.setParam(name, value);
}

void ShowFieldValues(const RowSource &rows, const QString &title)
{
    QString lines;
    int count = 0;
    auto show = [&] {
        dialogs().message(
            Dialogs::Icon::Information, title + QStringLiteral(" :\n\r\n\r") + lines, Dialogs::Ok);
        lines.clear();
        count = 0;
    };
    for (const QString &field : rows.fieldNames()) {
        const QVariant v = rows.value(field);
        QString text;
        if (v.isNull())
            text = QStringLiteral("Null");
        else if (v.typeId() == QMetaType::QDateTime)
            text = v.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        else if (v.typeId() == QMetaType::Bool)
            text = v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        else
            text = v.toString();
        lines += field + QStringLiteral(" = ") + text + QStringLiteral("\n\r");
        // Fields are shown in boxes of at most 40. For example, 95 fields give boxes of 40, 40 and
        // 15.
        if (++count == 40)
            show();
    }
    show();
}

} // namespace kesp::storage
