/*
 * Opens the comparison window and makes new documents from it. createFromDocument runs the
 * declaration or notification editor's AddItem while the edit form's importHook is swapped for one
 * that carries the source document into the new one. HookFor puts the old hook back when the scope
 * ends. compareSelectedDocument connects createFromDocument to the window's createHook.
 * compareOpenDeclaration passes the open document and sets no hook.
 */
#include "comparecommands.h"

#include "carryover.h"
#include "declarationdocument.h"
#include "documenteditor.h"
#include "documentregister.h"
#include "fmdeklaraciaedit.h"
#include "fmsravniavane.h"
#include "fmuvedomlenieedit.h"
#include "tdmmain.h"

namespace kesp::app {

namespace {

// Gives an empty QSqlDatabase when there is no dmMain.
QSqlDatabase database()
{
    return storage::dmMain() ? storage::dmMain()->database() : QSqlDatabase();
}

// Swaps a hook for one call and puts the old one back whatever happens.
template<typename Hook> class HookFor
{
public:
    // Keeps a reference to the hook, so the hook must outlive this object. The destructor restores
    // the saved hook even when the wrapped call throws.
    HookFor(Hook &hook, Hook replacement)
        : m_hook(hook)
        , m_saved(std::exchange(hook, std::move(replacement)))
    {
    }
    ~HookFor() { m_hook = std::move(m_saved); }

private:
    Hook &m_hook;
    Hook m_saved;
};

} // namespace

// Kind 1 picks the declaration editor, and any other value picks the notification editor. The
// result is -1 when the editor or its form is missing, or when AddItem gives -1.
int createFromDocument(DocumentRegister &documents, int kind, int source)
{
    DocumentEditor *editor = kind == 1 ? documents.declarations : documents.notifications;
    if (!editor)
        return -1;
    const QSqlDatabase db = database();
    int code = -1;
    editor->setPlaces(-1, -1, -1, -1);
    // The user chose the source by comparing: carried over without the usual question.
    if (kind == 1) {
        declaration::TfmDeklaraciaEdit *form = declaration::fmDeklaraciaEditInstance();
        if (!form)
            return -1;
        // db and source are captured by value, so the hook does not depend on this function's
        // locals. The declaration hook reports success with true.
        HookFor carry(form->importHook, std::function<bool(int)>([db, source](int newCode) {
                          storage::carryIntoDeclaration(db, newCode, source);
                          return true;
                      }));
        code = editor->AddItem();
    } else {
        notification::TfmUvedomlenieEdit *form = notification::fmUvedomlenieEditInstance();
        if (!form)
            return -1;
        HookFor carry(
            form->importHook,
            std::function<void(storage::RowSource &)>([db, source](storage::RowSource &row) {
                storage::carryIntoNotification(db, row, source);
            }));
        code = editor->AddItem();
    }
    // After a document is made, the register is reloaded and the new code is selected.
    if (code != -1) {
        documents.openGridData();
        documents.selectCode(code);
    }
    return code;
}

void compareSelectedDocument(DocumentRegister &documents, QWidget *parent)
{
    // With no row selected, the value is null and nothing opens.
    const QVariant code = documents.currentValue(QStringLiteral("DEKLARACIA_CODE"));
    if (code.isNull())
        return;
    TfmSravniavane window(database(), parent);
    window.createHook = [&documents](int kind, int source) {
        return createFromDocument(documents, kind, source);
    };
    // The window is shown only when openFor succeeds.
    if (window.openFor(code.toInt()))
        window.exec();
}

void compareOpenDeclaration(const storage::DeclarationDocument &document, QWidget *parent)
{
    TfmSravniavane window(document.database(), parent);
    if (window.openFor(document.code().toInt(), &document))
        window.exec();
}

} // namespace kesp::app
