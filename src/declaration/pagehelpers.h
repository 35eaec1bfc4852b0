#pragma once

#include "datasetroutines.h"
#include "detaillist.h"
#include "dialogs.h"
#include "fmdeklaraciaedit.h"
#include "pagebuilder.h"
#include "rowsource.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QTableView>
#include <QVariant>

#include <functional>
#include <limits>

// Small helpers the pages of the declaration editor share.
namespace kesp::declaration::pages {

// The width of a count's box and the indent of a sub-item, alike on every page.
inline constexpr int kCountWidth = 80;
inline constexpr int kIndent = 24;
// The caption column of the tables of section IV, alike on both its pages.
inline constexpr int kSectionIVCaptionWidth = 400;

inline QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

inline QString latin(const char *name)
{
    return QString::fromLatin1(name);
}

// The names a page gives the edit box and the tick box of a column.
inline QString edt(const QString &column)
{
    return QStringLiteral("edt") + column;
}
inline QString edt(const char *column)
{
    return edt(latin(column));
}
inline QString chk(const QString &column)
{
    return QStringLiteral("chk") + column;
}
inline QString chk(const char *column)
{
    return chk(latin(column));
}

// A caption in the caption column of a table's line: it wraps within the column's width.
inline QLabel *rowCaption(PageBuilder &b, const QString &caption, int width, int indent = 0)
{
    QLabel *label = b.note(caption);
    label->setWordWrap(true);
    label->setFixedWidth(width);
    if (indent > 0)
        label->setIndent(indent);
    return label;
}

// A count on a line of its own, its caption the column's in the caption column. The line
// stays open for what follows the count.
inline QLineEdit *countLine(PageBuilder &b, const QString &column, int captionWidth, int indent = 0)
{
    b.beginRow();
    QLabel *caption = rowCaption(b, PageBuilder::captionOf(column), captionWidth, indent);
    QLineEdit *count = b.count(edt(column), column, QString(), kCountWidth);
    caption->setBuddy(count);
    return count;
}

// One box of an address line: the control's name, its column and width; a whole number
// (the postal code) when `integer` is set. The caption is the column's.
struct AddressBox
{
    const char *name;
    const char *column;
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
            if (box.integer)
                b.integer(name, column, box.width);
            else
                b.edit(name, column, box.width);
        }
        b.endRow();
    }
}

using storage::isEditing;
using storage::isEmptyValue;

// Stores a value into the row being edited where it differs from what the row holds (an
// equal value would run the column's reactions again); true when it was stored.
inline bool storeChanged(storage::RowSource *rows, const QString &column, const QVariant &value)
{
    if (!isEditing(rows) || storage::sameValue(rows->value(column), value))
        return false;
    rows->setValue(column, value);
    return true;
}

// A count as the rules read it: empty is 0.
inline qint64 countOf(const storage::RowSource *rows, const QString &column)
{
    const QVariant v = rows->value(column);
    return v.isNull() ? 0 : v.toLongLong();
}

// A column of yes/no as stored: empty is false.
inline bool tickedIn(const storage::RowSource *rows, const char *column)
{
    const QVariant v = rows->value(QLatin1String(column));
    return !v.isNull() && v.toBool();
}

// The box that marks an appendix as filled in, clicked by the user: the appendix's items
// follow it at once (switching off empties them while editing, without a question), the
// state is stored, and the rules of the box are checked again.
inline void onAppendixSwitch(TfmDeklaraciaEdit &editor,
                             const QString &box,
                             const char *column,
                             std::function<void(bool)> enableAppendix)
{
    auto *binding = editor.binding<CheckBinding>(box);
    if (!binding)
        return;
    const QString name = QLatin1String(column);
    binding->onClick([&editor, name, enableAppendix](bool checked) {
        enableAppendix(checked);
        storage::RowSource *rows = editor.qryDataEdit2();
        if (storage::isEditing(rows))
            rows->setValue(name, checked);
        editor.RecheckFieldRules(PageBuilder::codeOf(name), true);
    });
}

// A list's grid: its name column takes the width the other columns leave (never less than
// a usable width, and the user may widen it), and Tab moves on to the next control instead
// of from cell to cell.
inline void tidyGrid(QTableView *grid, int column)
{
    grid->setTabKeyNavigation(false);
    QHeaderView *header = grid->horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    grid->setProperty("nameColumn", column);
    fitColumns(grid);
}

// The largest count a column holds, and what the user hears when a computed total would
// go past it.
inline constexpr qint64 kMaxCount = std::numeric_limits<int>::max();
inline const QString kTooMany =
    QStringLiteral("Общият брой не може да надхвърля 2147483647. Въведената стойност не е приета.");

// Puts a count back to what it was because its total would not fit, and says so; while it
// is put back, `reverting` keeps the count's own reaction from computing the total again.
inline void revertCount(storage::RowSource *rows,
                        const QString &column,
                        const QVariant &oldValue,
                        bool &reverting)
{
    reverting = true;
    try {
        rows->setValue(column, oldValue);
    } catch (...) {
        reverting = false;
        throw;
    }
    reverting = false;
    dialogs().error(kTooMany);
}

} // namespace kesp::declaration::pages
