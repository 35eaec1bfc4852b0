#pragma once

#include <QAbstractTableModel>
#include <QList>

#include <functional>

namespace kesp::storage {

// What every read-only grid list shares: its columns (field, title, alignment, display
// form) and how a cell and a title are shown. A list says how many rows it holds and
// gives a row's value of a field.
class GridModel : public QAbstractTableModel
{
public:
    struct Column
    {
        QString field;
        QString title;
        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
        // Turns a value into its displayed text; empty means the value as text.
        std::function<QString(const QVariant &)> format = {};
    };

    using QAbstractTableModel::QAbstractTableModel;

    void setColumns(const QList<Column> &columns);
    const QList<Column> &columns() const { return m_columns; }

    // The value of a field in a shown row; null for a row or field that is not there.
    virtual QVariant value(int row, const QString &field) const = 0;

    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

protected:
    QList<Column> m_columns;
};

} // namespace kesp::storage
