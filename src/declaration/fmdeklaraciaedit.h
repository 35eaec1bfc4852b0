#pragma once

#include "builtonfirstuse.h"

#include "bindings.h"
#include "declarationdocument.h"
#include "detaillist.h"
#include "fieldcontrols.h"
#include "markcolours.h"
// Complete here: the hashes below are keyed by row source, and every file must hash alike.
#include "rowsource.h"

#include <QDialog>
#include <QHash>
#include <QPalette>
#include <QPointer>
#include <QSet>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;
class QTableView;
class QTabWidget;
class QTextEdit;
class QTimer;
class QToolButton;
class QWheelEvent;

namespace kesp {
class Error;
} // namespace kesp

namespace kesp::storage {
class ListModel;
} // namespace kesp::storage

namespace kesp::rules {
class TdmValidacii;
}

namespace kesp::declaration {

// The modal window in which one declaration is created or changed: it shows a
// DeclarationDocument (two rows edited together, six lists) on nine pages. It saves on request and
// by itself after every 51 changes, marks the fields of violated rules, lists the rules of
// the focused field and runs the full check.
//
// The window knows its pages only through EditorPage (editorpage.h) and the page table;
// pages build their controls with PageBuilder (pagebuilder.h) and hook their reactions in
// through the calls below.
class AutoSaver;
class EditorLists;
class EditorPage;
class RuleStrip;
class SaveIndicator;

class TfmDeklaraciaEdit : public BuiltOnFirstUse<QDialog>
{
    Q_OBJECT
public:
    static constexpr int PageCount = 9;
    // Changes counted since the last save before the automatic save.
    static constexpr int AutoSaveAfter = 50;

    explicit TfmDeklaraciaEdit(QWidget *parent = nullptr, Build build = Build::Now);
    ~TfmDeklaraciaEdit() override;

    // --- Operations for the register -------------------------------------------------

    // Creates a declaration and edits it. On return the code is the new declaration's,
    // or -1 when the user abandoned it (nothing of it is left then).
    void AddItem(int &code);
    // Edits a declaration; true when the window was closed with OK.
    bool EditItem(int code);
    // Asks, then deletes the declaration with both rows and all its list rows.
    void DeleteItem(int code);
    // Loads both rows without showing the window (rules, printing, export).
    void OpenDeklaracia(int code);
    void CloseDeklaracia();
    void CloseDataSets();

    // Set by the register before AddItem/EditItem: region and municipality codes of
    // sections I and II (-1 for a new declaration).
    int viIOblast = -1;
    int viIIOblast = -1;
    int viIObshtina = -1;
    int viIIObshtina = -1;

    bool savedOnce = false;
    bool suppressChangeCount = false;
    int changedFieldsCount = 0;
    int viTimer = 0;

    // --- Hooks the application sets ------------------------------------------------

    // The carry-over of an earlier declaration into the new one; true when it copied.
    std::function<bool(int newCode)> importHook;
    // Shows the violated rules (Greshki, EIK, Lice, Vid); by default the violations report.
    std::function<void(const QString &, const QString &, const QString &, const QString &)>
        violationsHook;
    // Shows the help text of an info button.
    std::function<void(int infoCode)> infoHook;
    // Compares the open declaration with the same person's previous one.
    std::function<void(storage::DeclarationDocument &document)> compareHook;

    // --- The document, its row sources and lists ------------------------------------------

    storage::DeclarationDocument &document() const { return *m_document; }
    storage::RowSource *qryDataEdit() const { return m_qryDataEdit; }
    storage::RowSource *qryDataEdit2() const { return m_qryDataEdit2; }
    // qryUpravliavashti, qryKID, qryPodrazdelenia, qryPochivki, qryHimAg, qryMuta.
    DetailList *list(const QString &name) const;
    QList<DetailList *> lists() const;
    void setRowDialog(const QString &listName, RowDialogCalls dialog);
    // Any window with AddItem(declaration code) → key, EditItem(key), DeleteItem(key).
    template<typename Dialog> void setRowDialog(const QString &listName, Dialog *dialog)
    {
        setRowDialog(listName,
                     RowDialogCalls{[dialog](int code) { return int(dialog->AddItem(code)); },
                                    [dialog](int key) { return bool(dialog->EditItem(key)); },
                                    [dialog](int key) { return bool(dialog->DeleteItem(key)); }});
    }
    // Shows a list in a page's grid with its three buttons; the group is what the list
    // item's EnableGroup switches. The grid carries the field code and is marked.
    DetailList *attachList(const QString &name,
                           QTableView *grid,
                           QPushButton *add,
                           QPushButton *edit,
                           QPushButton *remove,
                           QWidget *group,
                           int fieldCode);

    // The row source that holds a column of the declaration (nullptr for an unknown one).
    storage::RowSource *rowsOfColumn(const QString &column) const;
    QVariant fieldValue(const QString &column) const;
    bool rowsEditing() const;

    // --- Commands ----------------------------------------------------------------------

    void btnValidateClick();
    // Leads the user to a rule's field: shows the page of the rule's first marked control
    // that can take the focus (else its first one), scrolls to it and focuses it. False
    // when no control of the rule is on the pages.
    bool showRuleField(int PraviloCode);
    void btnSaveClick();
    void btnOKClick();
    void btnCancelClick() { reject(); }
    void SaveDeklaracia();
    int GetNewDeklaraciaCode();
    bool ConfirmCancel();

    void UpdChangedFieldsCountOnChange(const QString &column);
    void CountFieldChange();
    void AutoSave();
    void StartSaveIndicator(int interval1, int interval2);
    void Timer1Timer();
    void Timer2Timer();
    void Timer3Timer();

    // --- Rules -------------------------------------------------------------------------

    void RecheckFieldRules(int PoleCode, bool Svetvai);
    void RecheckControlRules(QWidget *control);
    static bool PrviloActive(int PraviloCode);
    void ValidationOnEnter(QWidget *control);
    void ValidationOnExit(QWidget *control);
    // The field code a control carries (0 = none).
    static int fieldCodeOf(const QWidget *control);

    // --- The page interface --------------------------------------------------------------

    QTabWidget *pcRazdeli() const { return m_pages; }
    QScrollArea *pageArea(int page) const;
    // The widget inside the page's scroll area, where the page puts its controls.
    QWidget *pageContent(int page) const;
    BindingSet &bindings() { return *m_bindings; }
    template<typename T = QWidget> T *control(const QString &name) const
    {
        return findChild<T *>(name);
    }
    // The binding of a control by its name, of the kind asked for (nullptr otherwise):
    // binding<RadioBinding>("cbIIPoddelenia")->onChange(...).
    template<typename B = Binding> B *binding(const QString &controlName) const
    {
        return dynamic_cast<B *>(m_bindings->byName(controlName));
    }

    // The memo's rules ask whether it holds text: when typing makes it start or stop
    // holding some, the column takes it and the marks and the rule list follow at once.
    void followTyping(MemoBinding *binding);
    // A control with a field code that shows no column (grids, list buttons, panels).
    void registerFieldControl(QWidget *control, int fieldCode, MarkKind kind = MarkKind::Other);
    // Adds a binding and registers its control for marking and the rule list.
    template<typename B> B *addBinding(std::unique_ptr<B> binding)
    {
        B *raw = m_bindings->add(std::move(binding));
        registerFieldControl(raw->control(), raw->fieldCode(), raw->markKind());
        return raw;
    }

    // The control focused when the page is shown (defaults to the form's choice).
    void setPageFocusControl(int page, const QString &controlName);
    // Runs just before the row source is opened (place look-ups read the register's codes).
    void onBeforeRowsOpened(storage::RowSource *rows, std::function<void()> step);
    // The load step: runs each time the row source has been opened, shown or not.
    void onRowsLoaded(storage::RowSource *rows, std::function<void()> step);
    // Runs whenever the column's value is assigned, by the user or by code.
    void onColumnChanged(
        const QString &column,
        std::function<void(const QVariant &oldValue, const QVariant &newValue)> reaction);
    // Runs when the control is left, after its own ValidationOnExit.
    void onControlExit(const QString &controlName, std::function<void()> reaction);
    // A look-up list that CloseDataSets closes (qryGradove, qryObshtina, qryOblasti).
    void registerDataSet(const QString &name, storage::ListModel *list);
    // An info button showing the help text with that code, for the layout of parent: what
    // is returned is its place there (the button itself stays usable when parent is off).
    QWidget *makeInfoButton(int infoCode, QWidget *parent);
    void ShowInfoButtonText(QObject *sender);

    // Switches a group on or off; turning it off while the row source is being edited
    // empties every column it shows and re-checks their rules.
    void EnableGroup(QWidget *control, bool state, storage::RowSource *rows);
    void ClearControlField(QWidget *control);
    // Re-reads a list (its parameter from the declaration) and re-checks its rules.
    void refreshList(const QString &name);
    void updateListButtons(const QString &name);

    // A user's action and its cascade: an automatic save that falls due inside runs when
    // the outermost one ends. Page reactions wired to Qt signals by hand can use it.
    class UserAction
    {
    public:
        explicit UserAction(TfmDeklaraciaEdit &editor);
        ~UserAction();
        UserAction(const UserAction &) = delete;
        UserAction &operator=(const UserAction &) = delete;

    private:
        TfmDeklaraciaEdit &m_editor;
    };
    // Runs an action inside a UserAction and shows any failure as an error box.
    void runUserAction(const std::function<void()> &action);

    // The widgets of the frame, for the pages and the tests.
    QTextEdit *reValidacii() const { return m_reValidacii; }
    QPushButton *btnValidate() const { return m_btnValidate; }
    QPushButton *btnSave() const { return m_btnSave; }
    QPushButton *btnOK() const { return m_btnOK; }
    QPushButton *btnCancel() const { return m_btnCancel; }
    QLabel *imgSaveStat() const;
    QLabel *JvLabel1() const;
    QTimer *Timer1() const;
    QTimer *Timer2() const;
    QTimer *Timer3() const;

    // The columns whose assignments are counted towards the automatic save.
    static const QSet<QString> &countedColumns();

public slots:
    void reject() override;

protected:
    // The nine pages; every operation below builds them first, so the program's start
    // does not pay for pages the user may not open.
    void buildControls() override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using FieldControl = FieldControls::Control;

    void buildWindow();
    void connectRows();
    void connectRules();
    rules::TdmValidacii *engine();

    void editStep();
    void showPage(int index);
    void showingWindow();
    void markAllRules(); // EditItem step 2
    void closeWindow(int result);
    void leaveCurrentField();

    FieldControl *fieldControlOf(const QWidget *widget);
    void focusChanged(QWidget *old, QWidget *now);
    void enterField(FieldControl *fc);
    void exitField(FieldControl *fc);
    bool wheel(QObject *watched, QWheelEvent *event);

    void saveSnapshot();
    void showError(const QString &message);

public:
    // The rule list of the field in focus, evaluated again.
    void refreshRuleStrip();

private:
    // A failed save: the message, where the field it names is, and the focus on it.
    void showSaveError(const Error &error);

    storage::DeclarationDocument *m_document;
    storage::RowSource *m_qryDataEdit;
    storage::RowSource *m_qryDataEdit2;
    EditorLists *m_lists = nullptr;
    FieldControls *m_fields = nullptr;
    std::vector<EditorPage *> m_pageList; // owned as QObjects by this window
    QHash<QString, QPointer<storage::ListModel>> m_dataSets;
    std::unique_ptr<BindingSet> m_bindings;

    QTabWidget *m_pages = nullptr;
    QScrollArea *m_areas[PageCount] = {};
    QString m_focusControls[PageCount];
    RuleStrip *m_strip = nullptr;
    QTextEdit *m_reValidacii = nullptr;
    QPushButton *m_btnValidate = nullptr;
    QPushButton *m_btnSave = nullptr;
    QPushButton *m_btnOK = nullptr;
    QPushButton *m_btnCancel = nullptr;
    SaveIndicator *m_saveIndicator = nullptr;

    FieldControl *m_currentField = nullptr;
    bool m_inFocusChange = false;

    QHash<storage::RowSource *, std::vector<std::function<void()>>> m_beforeOpen;
    QHash<storage::RowSource *, std::vector<std::function<void()>>> m_loadSteps;
    QHash<QString, std::vector<std::function<void(const QVariant &, const QVariant &)>>>
        m_columnReactions;
    QHash<QString, std::vector<std::function<void()>>> m_exitReactions;

    QPointer<rules::TdmValidacii> m_engine;
    QMetaObject::Connection m_marksConnection;

    bool m_shown = false; // counting and field handling run while the window is up
    AutoSaver *m_autoSaver = nullptr;
};

// The process-wide window (created once at start-up), built for use.
TfmDeklaraciaEdit *fmDeklaraciaEdit();
// The same window as it is, built or not: for joining it to other objects.
TfmDeklaraciaEdit *fmDeklaraciaEditInstance();

} // namespace kesp::declaration
