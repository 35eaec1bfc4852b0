#pragma once

#include "detaillist.h"

#include <QObject>

#include <vector>

namespace kesp::declaration {

class TfmDeklaraciaEdit;

// The declaration's six lists as the editor shows them: their models, the grids and
// buttons the pages attach them to, their row dialogs and the commands of the buttons.
class EditorLists : public QObject
{
    Q_OBJECT
public:
    explicit EditorLists(TfmDeklaraciaEdit &editor);

    DetailList *list(const QString &name) const;
    const std::vector<DetailList *> &all() const { return m_lists; }

    // Shows a list in a grid with its three buttons (see TfmDeklaraciaEdit::attachList).
    DetailList *attach(const QString &name,
                       QTableView *grid,
                       QPushButton *add,
                       QPushButton *edit,
                       QPushButton *remove,
                       QWidget *group,
                       int fieldCode);

    // Re-reads a list for the open declaration, keeping the selected row.
    void refresh(const QString &name);
    void refreshAll();
    void closeAll();

private:
    // Button commands: add, edit, delete, and a double click (add on an empty list).
    enum class Command { Add, Edit, Delete, DoubleClick };
    void opened(DetailList *list);
    void command(DetailList *list, Command command);

    TfmDeklaraciaEdit &m_editor;
    std::vector<DetailList *> m_lists;
};

} // namespace kesp::declaration
