#pragma once

#include "datasetroutines.h"
#include "detaillist.h"
#include "fmdeklaraciaedit.h"
#include "pagebuilder.h"
#include "rowsource.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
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

// A check box whose caption is too long for one line gets it as a wrapping label beside
// it; the label takes the box's marking colour and a click on it toggles the box.
class WrappedCaption : public QObject
{
public:
    static void wrap(QCheckBox *box)
    {
        QWidget *parent = box->parentWidget();
        if (!parent || !parent->layout())
            return;
        for (QHBoxLayout *line : parent->layout()->findChildren<QHBoxLayout *>()) {
            const int at = line->indexOf(box);
            if (at < 0)
                continue;
            auto *label = new QLabel(box->text(), parent);
            label->setWordWrap(true);
            label->setObjectName(box->objectName() + QStringLiteral("Caption"));
            box->setText(QString());
            line->insertWidget(at + 1, label, 1);
            // The caption takes the width the line's closing stretch would have taken.
            if (QLayoutItem *last = line->itemAt(line->count() - 1); last && last->spacerItem())
                line->setStretch(line->count() - 1, 0);
            auto *follower = new WrappedCaption(box, label);
            box->installEventFilter(follower);
            label->installEventFilter(follower);
            return;
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_box &&
            (event->type() == QEvent::PaletteChange || event->type() == QEvent::EnabledChange)) {
            QPalette p = m_label->palette();
            p.setColor(QPalette::WindowText, m_box->palette().color(QPalette::WindowText));
            m_label->setPalette(p);
            m_label->setEnabled(m_box->isEnabled());
        } else if (watched == m_label && event->type() == QEvent::MouseButtonRelease &&
                   m_box->isEnabled()) {
            m_box->click();
            return true;
        }
        return false;
    }

private:
    WrappedCaption(QCheckBox *box, QLabel *label)
        : QObject(box)
        , m_box(box)
        , m_label(label)
    {
    }
    QCheckBox *m_box;
    QLabel *m_label;
};

} // namespace kesp::declaration::pages
