/*
 * Makes the editor's detail lists and connects their grids and buttons to the row dialogs. The
 * constructor makes one DetailList for each entry of DeclarationDocument::detailLists and answers
 * each model reset with opened. attach joins a grid, its three buttons, a double-click watch and
 * ListKeys to command, which runs inside the editor's runUserAction, calls the list's AddItem,
 * EditItem or DeleteItem, then refreshes the list for the declaration's code and selects the row
 * concerned.
 */
#include "editorlists.h"

#include "datasetroutines.h"
#include "declarationdocument.h"
#include "dialogs.h"
#include "errors.h"
#include "fmdeklaraciaedit.h"
#include "listmodel.h"
#include "rowsource.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMouseEvent>

#include <functional>

namespace kesp::declaration {

namespace {

// The keys of a list: Insert adds a row, Delete deletes the selected one, Enter opens it
// (or adds the first), as the buttons and a double click do.
class ListKeys : public QObject
{
public:
    // run gets the key: Qt::Key_Insert, Qt::Key_Delete or Qt::Key_Return.
    ListKeys(QWidget *grid, std::function<void(int)> run)
        : QObject(grid)
        , m_run(std::move(run))
    {
        // The keys are filtered on the grid itself, while DoubleClickWatch sits on its viewport,
        // where the mouse events arrive.
        grid->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != parent() || event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto *key = static_cast<QKeyEvent *>(event);
        // Keys with Ctrl or Alt are passed on untouched.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        switch (key->key()) {
        case Qt::Key_Insert:
        case Qt::Key_Delete:
            m_run(key->key());
            return true;
        case Qt::Key_Return:
        // The keypad's Enter is mapped to Key_Return, so run gets only the three keys it expects.
        case Qt::Key_Enter:
            m_run(Qt::Key_Return);
            return true;
        default:
            // Any other key goes on to the grid, which keeps its own navigation.
            return false;
        }
    }

private:
    std::function<void(int)> m_run;
};

} // namespace

DoubleClickWatch::DoubleClickWatch(QWidget *watched)
    : QObject(watched)
{
    watched->installEventFilter(this);
}

bool DoubleClickWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        emit doubleClicked();
        // The double click is consumed, so the view's own handling of it does not run as well.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

EditorLists::EditorLists(TfmDeklaraciaEdit &editor)
    : QObject(&editor)
    , m_editor(editor)
{
    setObjectName(QStringLiteral("editorLists"));
    const QSqlDatabase db = editor.document().database();
    for (const auto &d : storage::DeclarationDocument::detailLists()) {
        // Parented to the window, where callers have always found them by name.
        auto *list = new DetailList(
            QLatin1String(d.name), QLatin1String(d.key), QLatin1String(d.sql), db, &editor);
        // Each list gets its row dialog from its name.
        list->setRowDialog(rowDialogOfList(list->name()));
        m_lists.push_back(list);
        connect(
            list->model(), &QAbstractItemModel::modelReset, this, [this, list] { opened(list); });
    }
}

DetailList *EditorLists::list(const QString &name) const
{
    for (DetailList *l : m_lists)
        if (l->name() == name)
            return l;
    return nullptr;
}

DetailList *EditorLists::attach(const QString &name,
                                QTableView *grid,
                                QPushButton *add,
                                QPushButton *edit,
                                QPushButton *remove,
                                QWidget *group,
                                int fieldCode)
{
    DetailList *l = list(name);
    if (!l)
        return nullptr;
    l->attach(grid, add, edit, remove, group, fieldCode);
    if (grid) {
        // The grid takes part in the rules as a field control, framed as a box.
        m_editor.registerFieldControl(grid, fieldCode, MarkKind::Box);
        // The whole grid, not only its rows: the view's own double-click signal never
        // fires on an empty list or below the last row.
        auto *doubleClicks = new DoubleClickWatch(grid->viewport());
        connect(doubleClicks, &DoubleClickWatch::doubleClicked, this, [this, l] {
            command(l, Command::DoubleClick);
        });
        new ListKeys(grid, [this, l](int key) {
            command(l,
                    key == Qt::Key_Insert   ? Command::Add
                    : key == Qt::Key_Delete ? Command::Delete
                                            : Command::DoubleClick);
        });
    }
    // A null button is skipped, so a list may be attached with only some of its buttons.
    if (add)
        connect(add, &QPushButton::clicked, this, [this, l] { command(l, Command::Add); });
    if (edit)
        connect(edit, &QPushButton::clicked, this, [this, l] { command(l, Command::Edit); });
    if (remove)
        connect(remove, &QPushButton::clicked, this, [this, l] { command(l, Command::Delete); });
    return l;
}

void EditorLists::refresh(const QString &name)
{
    DetailList *l = list(name);
    if (!l)
        return;
    // The selected key is read before the query is re-run, and selectKey restores it afterwards.
    const QVariant key = l->currentKey();
    // DEKLARACIA_CODE is set to the open declaration's code, so the list shows that declaration's
    // rows.
    storage::SetParamValue(
        *l->model(), QStringLiteral("DEKLARACIA_CODE"), m_editor.document().code());
    storage::RefreshQuery(*l->model());
    l->selectKey(key);
}

void EditorLists::refreshAll()
{
    for (DetailList *l : m_lists)
        refresh(l->name());
}

void EditorLists::closeAll()
{
    // Only these six lists are closed; a name with no list is skipped.
    for (const char *name :
         {"qryUpravliavashti", "qryKID", "qryPodrazdelenia", "qryHimAg", "qryMuta", "qryPochivki"})
        if (DetailList *l = list(QLatin1String(name)))
            l->model()->close();
}

void EditorLists::opened(DetailList *list)
{
    // Rules are rechecked only when both the list and the document are open; a rule error is shown
    // in a message, not thrown out of the reset handler.
    if (list->model()->isOpen() && m_editor.document().isOpen()) {
        try {
            m_editor.RecheckFieldRules(list->fieldCode(), true);
        } catch (const Error &e) {
            dialogs().error(e.message());
        }
    }
    list->updateButtons();
    // A null key leaves the newly read list with no row selected.
    list->selectKey(QVariant());
}

void EditorLists::command(DetailList *list, Command command)
{
    m_editor.runUserAction([this, list, command] {
        const storage::DeclarationDocument &document = m_editor.document();
        // Nothing happens while the document's first row source is closed.
        if (!document.first().isOpen())
            return;
        const RowDialogCalls &dialog = list->rowDialog();
        const int code = document.code().toInt();
        Command action = command;
        if (action == Command::DoubleClick)
            action = list->model()->isEmpty() ? Command::Add : Command::Edit;
        QVariant key;
        switch (action) {
        case Command::Add:
            // An Add button that exists but is switched off also blocks Insert and double clicks,
            // so the keys follow the button.
            if (!dialog.AddItem || (list->addButton() && !list->addButton()->isEnabled()))
                return;
            key = dialog.AddItem(code);
            break;
        case Command::Edit:
            key = list->currentKey();
            // With no current row or no edit call, nothing runs and the list is not refreshed.
            if (key.isNull() || !dialog.EditItem)
                return;
            dialog.EditItem(key.toInt());
            break;
        case Command::Delete:
            key = list->currentKey();
            if (key.isNull() || !dialog.DeleteItem)
                return;
            dialog.DeleteItem(key.toInt());
            // After a delete no key is selected.
            key = QVariant();
            break;
        case Command::DoubleClick:
            return;
        }
        // refresh restores the row selected before; selectKey then moves to the added or edited
        // row.
        refresh(list->name());
        list->selectKey(key);
        // A row more or less can change the rules of the field in focus.
        m_editor.refreshRuleStrip();
    });
}

} // namespace kesp::declaration
