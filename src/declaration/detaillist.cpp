/*
 * Ties one SQL-backed list model to the table view and add/edit/delete buttons a page hands over
 * through attach. currentKey and selectKey read and move the grid's current row by the key column.
 * When no grid is attached, currentKey falls back to the first row and selectKey does nothing.
 * fitColumns lays out the columns on attach, on every model reset and on every width change of the
 * grid's viewport, which the object watches through its event filter. Widgets are held through
 * QPointer, so a destroyed page leaves them null.
 */
#include "detaillist.h"

#include "listmodel.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QResizeEvent>
#include <QTableView>

#include <algorithm>

namespace kesp::declaration {

namespace {
// The narrowest a list's name column gets, and the widest any other column starts.
constexpr int kUsableNameWidth = 180;
// The cap on the other columns is a third of the viewport, but never below this.
constexpr int kNarrowestCap = 80;
} // namespace

// Example: viewport 900, so cap and usable are both 300. Other columns of 120 and 400 become 120
// and 300, so others is 420. A 500-wide name column is first limited to max(300, 450) = 450, then
// set to max(300, 900 - 420, 450) = 480. Grids without a "nameColumn" property are only fitted to
// their contents.
void fitColumns(QTableView *grid)
{
    grid->resizeColumnsToContents();
    const QVariant nameColumn = grid->property("nameColumn");
    if (!nameColumn.isValid())
        return;
    QHeaderView *header = grid->horizontalHeader();
    const int name = nameColumn.toInt();
    // An index outside the header leaves the contents-based widths as they are.
    if (name < 0 || name >= header->count())
        return;
    const int view = grid->viewport()->width();
    const int cap = qMax(kNarrowestCap, view / 3);
    int others = 0;
    for (int i = 0; i < header->count(); ++i) {
        if (i == name || header->isSectionHidden(i))
            continue;
        const int width = qMin(header->sectionSize(i), cap);
        header->resizeSection(i, width);
        others += width;
    }
    const int usable = qMax(kUsableNameWidth, view / 3);
    const int content = qMin(header->sectionSize(name), qMax(usable, view / 2));
    header->resizeSection(name, std::max({usable, view - others, content}));
}

// The name serves as the object name of both this list and its model.
DetailList::DetailList(const QString &name,
                       const QString &keyColumn,
                       const QString &sql,
                       const QSqlDatabase &db,
                       QObject *parent)
    : QObject(parent)
    , m_keyColumn(keyColumn)
    , m_model(new storage::ListModel(db, this))
{
    setObjectName(name);
    m_model->setObjectName(name);
    m_model->setSql(sql);
}

DetailList::~DetailList() = default;

void DetailList::attach(QTableView *grid,
                        QPushButton *add,
                        QPushButton *edit,
                        QPushButton *remove,
                        QWidget *group,
                        int fieldCode)
{
    m_grid = grid;
    m_add = add;
    m_edit = edit;
    m_delete = remove;
    m_group = group;
    m_fieldCode = fieldCode;
    // With a null grid, only the buttons and group are kept, and updateButtons still runs.
    if (grid) {
        grid->setModel(m_model);
        // Rows change only through the buttons and the dialogs.
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->verticalHeader()->setVisible(false);
        grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
        grid->horizontalHeader()->setStretchLastSection(true);
        // Kept on the grid itself so that code holding only the view can read the field code.
        grid->setProperty("fieldCode", fieldCode);
        // Columns as wide as their titles and texts; the last takes the rest.
        fitColumns(grid);
        // A reset brings new texts and thus new widths. Giving the grid as context drops the
        // connection when the grid is destroyed.
        connect(m_model, &QAbstractItemModel::modelReset, grid, [grid] { fitColumns(grid); });
        // The viewport is watched, since its width is what fitColumns divides up.
        grid->viewport()->installEventFilter(this);
    }
    updateButtons();
}

QVariant DetailList::currentKey() const
{
    if (m_model->isEmpty())
        return {};
    // Without a grid or current index, the first row's key is used.
    int row = 0;
    if (m_grid && m_grid->currentIndex().isValid())
        row = m_grid->currentIndex().row();
    const QVariant key = m_model->value(row, m_keyColumn);
    // A non-null key is returned as an int.
    return key.isNull() ? QVariant() : QVariant(key.toInt());
}

void DetailList::selectKey(const QVariant &key)
{
    if (!m_grid || m_model->isEmpty())
        return;
    // A null key, or one no longer in the list, selects the first row.
    int row = key.isNull() ? -1 : m_model->rowOfValue(m_keyColumn, key);
    if (row < 0)
        row = 0;
    m_grid->setCurrentIndex(m_model->index(row, 0));
}

bool DetailList::eventFilter(QObject *watched, QEvent *event)
{
    // The columns follow the grid's width as the window is laid out.
    if (m_grid && watched == m_grid->viewport() && event->type() == QEvent::Resize) {
        const auto *resize = static_cast<QResizeEvent *>(event);
        // Resizes that change only the height skip the refit.
        if (resize->size().width() != resize->oldSize().width())
            fitColumns(m_grid);
    }
    return QObject::eventFilter(watched, event);
}

void DetailList::updateButtons()
{
    // A closed model counts as having no rows. The add button is never switched here.
    const bool hasRows = m_model->isOpen() && !m_model->isEmpty();
    if (m_edit)
        m_edit->setEnabled(hasRows);
    if (m_delete)
        m_delete->setEnabled(hasRows);
}

} // namespace kesp::declaration
