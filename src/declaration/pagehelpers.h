#pragma once

#include "datasetroutines.h"
#include "detaillist.h"
#include "pagebuilder.h"
#include "rowsource.h"

#include <QHeaderView>
#include <QString>
#include <QTableView>
#include <QVariant>

// Small helpers the pages of the declaration editor share.
namespace kesp::declaration::pages {

// One box of an address line: the control's name, its column, caption and width; a
// whole number (the postal code) when `integer` is set.
struct AddressBox
{
    const char *name;
    const char *column;
    const char *caption;
    int width;
    bool integer = false;
};

// The lines of an address below its place look-ups: each inner list is one line.
inline void addressLines(PageBuilder &b,
                         std::initializer_list<std::initializer_list<AddressBox>> lines)
{
    for (const auto &line : lines) {
        b.beginRow();
        for (const AddressBox &box : line) {
            const QString name = QLatin1String(box.name);
            const QString column = QLatin1String(box.column);
            const QString caption = QString::fromUtf8(box.caption);
            if (box.integer)
                b.integer(name, column, caption, box.width);
            else
                b.edit(name, column, caption, box.width);
        }
        b.endRow();
    }
}

using storage::isEditing;
using storage::isEmptyValue;

// A count as the rules read it: empty is 0.
inline qint64 countOf(const storage::RowSource *rows, const QString &column)
{
    const QVariant v = rows->value(column);
    return v.isNull() ? 0 : v.toLongLong();
}

// A list's grid: its name column takes the width the other columns leave, and Tab moves
// on to the next control instead of from cell to cell.
inline void tidyGrid(QTableView *grid, int column)
{
    grid->setTabKeyNavigation(false);
    QHeaderView *header = grid->horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(column, QHeaderView::Stretch);
}

} // namespace kesp::declaration::pages
