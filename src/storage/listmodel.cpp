/*
 * Loads a query's whole result into memory once, then filters and sorts locally by keeping m_view,
 * a list of indexes into m_rows, so neither a filter nor a sort runs the query again. Shown row
 * numbers always go through m_view. Text compares with one shared Bulgarian collator that ignores
 * case, and values compare by the type of their left operand.
 */
#include "listmodel.h"

#include "errors.h"

#include <QCollator>
#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace kesp::storage {

namespace {

const QCollator &bulgarianCollator()
{
    static const QCollator c = ListModel::newCollator();
    return c;
}

int compareValues(const QVariant &a, const QVariant &b)
{
    // Empty values come first, as a database orders nulls.
    if (a.isNull() || b.isNull())
        return int(!a.isNull()) - int(!b.isNull());
    switch (a.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::Bool: {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case QMetaType::QDateTime: {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    default:
        return ListModel::compareText(a.toString(), b.toString());
    }
}

} // namespace

int ListModel::compareText(const QString &a, const QString &b)
{
    return bulgarianCollator().compare(a, b);
}

QCollatorSortKey ListModel::sortKey(const QString &text)
{
    return bulgarianCollator().sortKey(text);
}

QCollator ListModel::newCollator()
{
    QCollator col{QLocale(QLocale::Bulgarian, QLocale::Bulgaria)};
    col.setCaseSensitivity(Qt::CaseInsensitive);
    col.setNumericMode(false);
    return col;
}

ListModel::ListModel(const QSqlDatabase &db, QObject *parent)
    : GridModel(parent)
    , m_db(db)
{
}

void ListModel::open()
{
    QSqlQuery q = m_sql.exec(m_db);
    const QSqlRecord rec = q.record();
    QStringList fields;
    QHash<QString, int> index;
    // Field names are kept upper-cased, both as the index keys and in the field list.
    for (int i = 0; i < rec.count(); ++i) {
        index.insert(rec.fieldName(i).toUpper(), i);
        fields << rec.fieldName(i).toUpper();
    }
    QVector<QVector<QVariant>> rows;
    // All rows are read before the reset begins, so attached views keep the old rows until the new
    // ones are swapped in at once.
    while (q.next()) {
        QVector<QVariant> row(rec.count());
        for (int i = 0; i < rec.count(); ++i)
            row[i] = q.value(i);
        rows.append(std::move(row));
    }
    beginResetModel();
    m_fields = fields;
    m_fieldIndex = index;
    m_rows = std::move(rows);
    m_open = true;
    rebuildView();
    endResetModel();
}

void ListModel::close()
{
    // The fields, filter and sort stay, so a later open() shows the new rows under the same filter
    // and order.
    beginResetModel();
    m_rows.clear();
    m_view.clear();
    m_open = false;
    endResetModel();
}

void ListModel::setFilter(const QList<FilterCondition> &conditions)
{
    beginResetModel();
    m_filter = conditions;
    rebuildView();
    endResetModel();
}

void ListModel::sortByField(const QString &field, Qt::SortOrder order)
{
    beginResetModel();
    m_sortField = field;
    m_sortOrder = order;
    rebuildView();
    endResetModel();
}

void ListModel::sort(int column, Qt::SortOrder order)
{
    // For an out-of-range column the sort field is set empty. When that field has no index,
    // rebuildView leaves the rows in query order.
    if (column < 0 || column >= m_columns.size())
        sortByField(QString(), Qt::AscendingOrder);
    else
        sortByField(m_columns.at(column).field, order);
}

bool FilterCondition::accepts(const QVariant &v) const
{
    // A null value fails every condition, even Equals against a null.
    if (v.isNull())
        return false;
    switch (op) {
    case Op::Equals:
        // Strings match case-insensitively. Other types use compareValues, so an Int 2 equals a
        // Double 2.0.
        return v.typeId() == QMetaType::QString
                   ? v.toString().compare(value.toString(), Qt::CaseInsensitive) == 0
                   : compareValues(v, value) == 0;
    case Op::Contains:
        return v.toString().contains(value.toString(), Qt::CaseInsensitive);
    case Op::StartsWith:
        return v.toString().startsWith(value.toString(), Qt::CaseInsensitive);
    }
    return false;
}

bool ListModel::accepts(const QVector<QVariant> &row) const
{
    // Every condition has to hold, and an empty filter accepts all rows. A condition on a field
    // the query did not return rejects every row.
    for (const FilterCondition &c : m_filter) {
        const int col = fieldIndex(c.column);
        if (col < 0 || !c.accepts(row.at(col)))
            return false;
    }
    return true;
}

void ListModel::rebuildView()
{
    m_view.clear();
    for (int i = 0; i < m_rows.size(); ++i)
        if (accepts(m_rows.at(i)))
            m_view.append(i);
    const int col = fieldIndex(m_sortField);
    if (col < 0)
        return;
    const bool desc = m_sortOrder == Qt::DescendingOrder;
    // The stable sort keeps query order among equal keys. Descending flips only the test, so equal
    // rows stay in query order and nulls move to the end.
    std::stable_sort(m_view.begin(), m_view.end(), [&](int a, int b) {
        const int c = compareValues(m_rows.at(a).at(col), m_rows.at(b).at(col));
        return desc ? c > 0 : c < 0;
    });
}

int ListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_view.size());
}

QVariant ListModel::value(int row, const QString &field) const
{
    const int col = fieldIndex(field);
    if (row < 0 || row >= m_view.size() || col < 0)
        return {};
    // row is a shown row, mapped through m_view to the loaded row.
    return m_rows.at(m_view.at(row)).at(col);
}

int ListModel::rowOfValue(const QString &field, const QVariant &value) const
{
    const int col = fieldIndex(field);
    if (col < 0)
        return -1;
    // Returns the shown row of the first match, or −1 when the filter hides it. The comparison
    // follows the stored value's type.
    for (int i = 0; i < m_view.size(); ++i)
        if (compareValues(m_rows.at(m_view.at(i)).at(col), value) == 0)
            return i;
    return -1;
}

} // namespace kesp::storage
