/*
 * Joins the objects made at start-up. Two adapters present the declaration and notification
 * editors through the register's DocumentEditor interface, forwarding each call to the editor they
 * hold. connectStartupObjects gives the editors hooks that look up the help window and fmEIK()
 * each time they run, then hands the register its adapters. Each adapter lives in a function-local
 * static, so it outlasts the call that made it.
 */
#include "editoradapters.h"

#include "comparecommands.h"
#include "detailrowdialog.h"
#include "documentregister.h"
#include "fmdeklaraciaedit.h"
#include "fmdeklaracii.h"
#include "fmeik.h"
#include "fminfobutontext.h"
#include "fmuvedomlenieedit.h"
#include "rowsource.h"

#include <memory>

namespace kesp::app {

void DeclarationEditorAdapter::setPlaces(int iOblast, int iiOblast, int iObshtina, int iiObshtina)
{
    m_editor.viIOblast = iOblast;
    m_editor.viIIOblast = iiOblast;
    m_editor.viIObshtina = iObshtina;
    m_editor.viIIObshtina = iiObshtina;
}

int DeclarationEditorAdapter::AddItem()
{
    // Starts at -1, so when the editor leaves the code as it is, the register gets -1.
    int code = -1;
    m_editor.AddItem(code);
    return code;
}

bool DeclarationEditorAdapter::EditItem(int code)
{
    return m_editor.EditItem(code);
}

void DeclarationEditorAdapter::DeleteItem(int code)
{
    m_editor.DeleteItem(code);
}

// Section II has no places here, so its two values are dropped.
void NotificationEditorAdapter::setPlaces(int iOblast, int, int iObshtina, int)
{
    m_editor.viIOblast = iOblast;
    m_editor.viIObshtina = iObshtina;
}

int NotificationEditorAdapter::AddItem()
{
    int code = -1;
    m_editor.AddItem(code);
    return code;
}

bool NotificationEditorAdapter::EditItem(int code)
{
    return m_editor.EditItem(code);
}

void NotificationEditorAdapter::DeleteItem(int code)
{
    m_editor.DeleteItem(code);
}

namespace {

void connectNotificationEditor()
{
    notification::TfmUvedomlenieEdit *editor = notification::fmUvedomlenieEditInstance();
    if (!editor)
        return;
    // The help window is looked up on each call, so the hook does nothing while that window is
    // absent and works once it exists.
    editor->infoHook = [](int code) {
        if (registers::TfmInfoButonText *info = registers::fmInfoButonText())
            info->OpenInfoButon(code);
    };
    editor->importHook = [](storage::RowSource &row) {
        if (fmEIK())
            fmEIK()->ImportUvedomlenie(row);
    };
    if (TfmDeklaracii *main = fmDeklaracii()) {
        // A second call replaces the adapter and points the register at the new one in the same
        // step.
        static std::unique_ptr<NotificationEditorAdapter> adapter;
        adapter = std::make_unique<NotificationEditorAdapter>(*editor);
        main->documentRegister().notifications = adapter.get();
    }
}

} // namespace

void connectStartupObjects()
{
    using namespace declaration;
    const auto openInfo = [](int code) {
        if (registers::TfmInfoButonText *info = registers::fmInfoButonText())
            info->OpenInfoButon(code);
    };
    DetailRowDialog::setInfoHook(openInfo);
    // Runs before the declaration editor is checked, so the notifications are wired even when
    // there is no declaration editor.
    connectNotificationEditor();

    TfmDeklaraciaEdit *editor = fmDeklaraciaEditInstance();
    if (!editor)
        return;
    editor->infoHook = openInfo;
    // Gives false when fmEIK() has no object.
    editor->importHook = [](int newCode) {
        return fmEIK() ? fmEIK()->ImportDeklaracia(newCode) : false;
    };
    editor->compareHook = [editor](storage::DeclarationDocument &document) {
        compareOpenDeclaration(document, editor);
    };

    if (TfmDeklaracii *main = fmDeklaracii()) {
        // Lives as long as the process, like the objects it joins.
        static std::unique_ptr<DeclarationEditorAdapter> adapter;
        adapter = std::make_unique<DeclarationEditorAdapter>(*editor);
        main->setDeclarationEditor(adapter.get(),
                                   [] { return fmEIK() ? fmEIK()->SelectDocument() : 0; });
    }
}

} // namespace kesp::app
