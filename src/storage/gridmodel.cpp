/*
 * Implements the shared parts of the read-only grid lists: the column set, how a cell's text and
 * alignment come from a column, and the titles. Row data comes from the subclass through value(),
 * so data() never reads storage itself.
 */
#include "gridmodel.h"

namespace kesp::storage {

void GridModel::setColumns(const QList<Column> &columns)
{
    // A reset rather than column inserts, so views drop their old headers and widths and ask again
    // for the count and every title.
    beginResetModel();
    m_columns = columns;
    endResetModel();
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    // Guards against indexes from before a reset or a filter, which can point past the rows now
    // shown.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= m_columns.size())
        return {};
    const Column &c = m_columns.at(index.column());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(c.alignment);
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    // A column's formatter also receives null values, so it has to handle them itself; without a
    // formatter a null shows as empty text.
    const QVariant v = value(index.row(), c.field);
    if (c.format)
        return c.format(v);
    return v.isNull() ? QString() : v.toString();
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_columns.size())
        return m_columns.at(section).title;
    // The row header is only the grid's indicator column: no row numbers.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return QString();
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace kesp::storage
