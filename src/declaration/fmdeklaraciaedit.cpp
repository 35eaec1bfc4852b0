/*
 * Runs the modal editor for one declaration held in a DeclarationDocument with two row sources.
 * The constructor wires bindings, field controls, detail lists and the AutoSaver, and builds the
 * controls at once or on first use through ensureBuilt. AddItem, EditItem and DeleteItem open the
 * document, run the dialog or a confirmation, then cancel, remove or close it. Row-source signals
 * drive change counting: past AutoSaveAfter counted changes the AutoSaver falls due and calls
 * AutoSave once the current user action ends. The rules engine is connected lazily; its marks
 * recolour the field controls, and a validation report can lead to a violated field through
 * showRuleField.
 */
#include "fmdeklaraciaedit.h"

#include "autosaver.h"
#include "columncatalogue.h"
#include "columnerror.h"
#include "database.h"
#include "datasetroutines.h"
#include "declarationdocument.h"
#include "dialogs.h"
#include "editorlists.h"
#include "editorpage.h"
#include "editortexts.h"
#include "errors.h"
#include "fieldcontrols.h"
#include "fmgreshki.h"
#include "listmodel.h"
#include "rowsource.h"
#include "rulestrip.h"
#include "ruletable.h"
#include "saveindicator.h"
#include "tablewriter.h"
#include "tdmmain.h"
#include "tdmvalidacii.h"
#include "textlist.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace kesp::declaration {

using storage::RowSource;

namespace {

// Set at the end of the constructor and cleared by the destructor only if it still points to that
// instance.
TfmDeklaraciaEdit *g_fmDeklaraciaEdit = nullptr;

const QString kCode = QStringLiteral("DEKLARACIA_CODE");

} // namespace

TfmDeklaraciaEdit *fmDeklaraciaEdit()
{
    // Builds the controls on access; fmDeklaraciaEditInstance returns the pointer without
    // building.
    if (g_fmDeklaraciaEdit)
        g_fmDeklaraciaEdit->ensureBuilt();
    return g_fmDeklaraciaEdit;
}

TfmDeklaraciaEdit *fmDeklaraciaEditInstance()
{
    return g_fmDeklaraciaEdit;
}

const QSet<QString> &TfmDeklaraciaEdit::countedColumns()
{
    // Compared against upper-cased column names in UpdChangedFieldsCountOnChange.
    return AutoSaver::countedColumns();
}

// ---------------------------------------------------------------------------------------

TfmDeklaraciaEdit::UserAction::UserAction(TfmDeklaraciaEdit &editor)
    : m_editor(editor)
{
    // Begin and end bracket one user action, so the AutoSaver can hold a due save until the action
    // and its cascade are over; the destructor still runs when the action throws.
    m_editor.m_autoSaver->beginAction();
}

TfmDeklaraciaEdit::UserAction::~UserAction()
{
    m_editor.m_autoSaver->endAction();
}

TfmDeklaraciaEdit::TfmDeklaraciaEdit(QWidget *parent, Build build)
    : BuiltOnFirstUse(parent)
    , m_bindings(std::make_unique<BindingSet>())
{
    // Without dmMain the document gets a default-constructed QSqlDatabase.
    const QSqlDatabase db = storage::dmMain() ? storage::dmMain()->database() : QSqlDatabase();
    m_document = new storage::DeclarationDocument(db, this);
    // Both row sources belong to the document, which is a child of this dialog.
    m_qryDataEdit = &m_document->first();
    m_qryDataEdit2 = &m_document->second();

    setObjectName(QStringLiteral("fmDeklaraciaEdit"));
    // Edits made through bindings run inside runUserAction, so their errors are shown and they
    // count as one action for auto-saving.
    m_bindings->setActionRunner([this](const std::function<void()> &a) { runUserAction(a); });
    connect(m_bindings.get(), &BindingSet::shownNameAssigned, this, [this] {
        // The shown name of a look-up is a column of its own for the change count.
        if (m_shown && !suppressChangeCount && !m_document->isRestoring())
            CountFieldChange();
    });

    m_fields = new FieldControls(this);
    connect(m_fields, &FieldControls::controlDestroyed, this, [this](FieldControls::Control *gone) {
        // Cleared so leaveCurrentField never exits a field whose widget is gone.
        if (m_currentField == gone)
            m_currentField = nullptr;
    });
    m_lists = new EditorLists(*this);
    m_autoSaver = new AutoSaver(
        *m_document, [this] { AutoSave(); }, this);
    // With any other build value the controls wait for ensureBuilt.
    if (build == Build::Now)
        ensureBuilt();

    g_fmDeklaraciaEdit = this;
}

void TfmDeklaraciaEdit::buildControls()
{
    buildWindow();
    connectRows();
    connectRules();
    connect(qApp, &QApplication::focusChanged, this, &TfmDeklaraciaEdit::focusChanged);
    for (int i = 0; i < PageCount; ++i)
        m_focusControls[i] = texts::kPages[i].focusControl;
    // Page objects are kept in m_pageList, which later receives loaded() and editStarted() in this
    // order.
    for (PageMaker make : editorPages())
        m_pageList.push_back(make(*this));
}

TfmDeklaraciaEdit::~TfmDeklaraciaEdit()
{
    qApp->removeEventFilter(this);
    disconnect(qApp, nullptr, this, nullptr);
    if (g_fmDeklaraciaEdit == this)
        g_fmDeklaraciaEdit = nullptr;
    m_currentField = nullptr;
    // The controls outlive this object's members while QWidget deletes them: nothing of
    // theirs may call back.
    if (m_pages)
        disconnect(m_pages, nullptr, this, nullptr);
    // The destroyed handlers set up in FieldControls::add use m_fields as their context; the
    // second call removes them, so controlDestroyed cannot fire into this dialog during teardown.
    m_fields->disconnectAll(this);
    m_fields->disconnectAll(m_fields);
    // Bindings go before the controls they watch.
    m_bindings.reset();
}

void TfmDeklaraciaEdit::connectRows()
{
    for (RowSource *rows : {m_qryDataEdit, m_qryDataEdit2}) {
        connect(rows, &RowSource::valueAboutToChange, this, [this](const QString &column) {
            // Ignored before the window is shown, while a save suppresses counting, and during a
            // restore; otherwise the AutoSaver is told first, then the change is counted.
            if (!m_shown || suppressChangeCount || m_document->isRestoring())
                return;
            m_autoSaver->changing();
            UpdChangedFieldsCountOnChange(column);
        });
        connect(rows,
                &RowSource::valueChanged,
                this,
                [this](const QString &column, const QVariant &oldValue, const QVariant &newValue) {
                    if (m_document->isRestoring())
                        return;
                    // Reactions are registered under upper-cased column names, so any casing of
                    // the column finds them.
                    const auto it = m_columnReactions.constFind(column.toUpper());
                    if (it == m_columnReactions.constEnd())
                        return;
                    // Copied: a reaction may register others.
                    const auto reactions = *it;
                    for (const auto &reaction : reactions)
                        reaction(oldValue, newValue);
                });
        connect(rows, &RowSource::opened, this, [this, rows] {
            // Load steps for that row source run after it opens; pages are told only when the
            // first row source has opened.
            const auto steps = m_loadSteps.value(rows);
            for (const auto &step : steps)
                step();
            if (rows == m_qryDataEdit)
                for (EditorPage *page : m_pageList)
                    page->loaded();
        });
    }
    connect(m_qryDataEdit, &RowSource::stateChanged, this, [this](RowSource::State s) {
        // Entering Edit on the first row source starts editStep, except while the document
        // restores.
        if (s == RowSource::State::Edit && !m_document->isRestoring())
            editStep();
    });
    connect(
        m_document, &storage::DeclarationDocument::rowsAboutToOpen, this, [this](RowSource *rows) {
            // Place look-ups read the register's codes before the row is read.
            const auto steps = m_beforeOpen.value(rows);
            for (const auto &step : steps)
                step();
        });
}

rules::TdmValidacii *TfmDeklaraciaEdit::engine()
{
    // Called on each use, so a replaced dmValidacii is picked up before it is returned.
    connectRules();
    return m_engine;
}

void TfmDeklaraciaEdit::connectRules()
{
    rules::TdmValidacii *e = rules::dmValidacii();
    // The same engine only gets the document again; a new one loses the old markedChanged
    // connection and gets a fresh one.
    if (e == m_engine.data()) {
        if (e)
            e->setDocument(m_document);
        return;
    }
    disconnect(m_marksConnection);
    m_engine = e;
    // With no engine, m_engine is left null and no colours change.
    if (!e)
        return;
    e->setDocument(m_document);
    m_marksConnection = connect(
        &e->fieldMarks(), &rules::FieldMarks::markedChanged, m_fields, &FieldControls::recolour);
    // Field code 0, the default of an entry, is never shown as marked.
    m_fields->recolourAll(
        [e](int fieldCode) { return fieldCode > 0 && e->fieldMarks().isMarked(fieldCode); });
}

// --- Row sources and lists ----------------------------------------------------------------

DetailList *TfmDeklaraciaEdit::list(const QString &name) const
{
    return m_lists->list(name);
}

QList<DetailList *> TfmDeklaraciaEdit::lists() const
{
    return QList<DetailList *>(m_lists->all().begin(), m_lists->all().end());
}

void TfmDeklaraciaEdit::setRowDialog(const QString &listName, RowDialogCalls dialog)
{
    if (DetailList *l = list(listName))
        l->setRowDialog(std::move(dialog));
}

DetailList *TfmDeklaraciaEdit::attachList(const QString &name,
                                          QTableView *grid,
                                          QPushButton *add,
                                          QPushButton *edit,
                                          QPushButton *remove,
                                          QWidget *group,
                                          int fieldCode)
{
    return m_lists->attach(name, grid, add, edit, remove, group, fieldCode);
}

RowSource *TfmDeklaraciaEdit::rowsOfColumn(const QString &column) const
{
    return m_document->rowsOfColumn(column);
}

QVariant TfmDeklaraciaEdit::fieldValue(const QString &column) const
{
    return m_document->value(column);
}

bool TfmDeklaraciaEdit::rowsEditing() const
{
    return m_document->isEditing();
}

void TfmDeklaraciaEdit::editStep()
{
    RowSource *rows = m_qryDataEdit;
    // A null DOCUMENT_TYPE gets 1 when editing starts.
    if (rows->value(QStringLiteral("DOCUMENT_TYPE")).isNull())
        rows->setValue(QStringLiteral("DOCUMENT_TYPE"), 1);
    m_lists->refreshAll();
    for (DetailList *l : m_lists->all())
        if (l->group())
            EnableGroup(l->group(), true, rows);
    for (EditorPage *page : m_pageList)
        page->editStarted();
}

void TfmDeklaraciaEdit::refreshList(const QString &name)
{
    m_lists->refresh(name);
}

void TfmDeklaraciaEdit::updateListButtons(const QString &name)
{
    if (DetailList *l = list(name))
        l->updateButtons();
}

void TfmDeklaraciaEdit::CloseDataSets()
{
    // Only models registered in m_dataSets under these names are closed; missing ones are skipped.
    for (const char *name : {"qryGradove", "qryObshtina", "qryOblasti"})
        if (storage::ListModel *m = m_dataSets.value(QLatin1String(name)))
            m->close();
    m_lists->closeAll();
}

void TfmDeklaraciaEdit::CloseDeklaracia()
{
    CloseDataSets();
    m_document->close();
}

void TfmDeklaraciaEdit::OpenDeklaracia(int code)
{
    ensureBuilt();
    connectRules();
    m_document->open(code);
}

// --- Creating, editing, deleting ------------------------------------------------------------

int TfmDeklaraciaEdit::GetNewDeklaraciaCode()
{
    return m_document->newCode();
}

void TfmDeklaraciaEdit::AddItem(int &code)
{
    ensureBuilt();
    connectRules();
    // code ends as -1 when creation fails or the new declaration is discarded.
    code = -1;
    const QSqlDatabase db = m_document->database();
    try {
        // Lists stay disabled until editStep enables their groups with the row that now has a
        // code.
        code = m_document->create();
        // The lists need the declaration's code, which a new row does not have yet.
        for (DetailList *l : m_lists->all())
            if (l->group())
                l->group()->setEnabled(false);
        // The lists are refreshed only when the hook returns true.
        if (importHook && importHook(code))
            m_lists->refreshAll();
        m_document->open(code);
        m_document->edit();
    } catch (...) {
        // On any failure the created row is removed, removal errors are swallowed, and the first
        // exception is rethrown.
        m_document->close();
        // Nothing half made stays behind.
        if (code > 0) {
            try {
                storage::DeclarationDocument::remove(db, code);
            } catch (const Error &) {
            }
        }
        code = -1;
        throw;
    }

    const int newCode = code;
    savedOnce = false;
    const int result = exec();
    try {
        // Once saved, by the Save button or an auto-save, the declaration is kept even if the
        // dialog is cancelled: Save then Cancel leaves it stored and code set to its value.
        if (result != Accepted && !savedOnce) {
            m_document->cancel();
            storage::DeclarationDocument::remove(db, newCode);
            code = -1;
        }
    } catch (...) {
        m_document->close();
        throw;
    }
    m_document->close();
}

bool TfmDeklaraciaEdit::EditItem(int code)
{
    ensureBuilt();
    connectRules();
    m_document->openForEditing(code);
    try {
        // Marks every rule before the dialog shows, so violated fields are coloured from the
        // start.
        markAllRules();
    } catch (...) {
        m_document->close();
        throw;
    }

    const bool ok = exec() == Accepted;
    // Returns true only for Accepted; any other result cancels the edits.
    if (!ok)
        m_document->cancel();
    m_document->close();
    return ok;
}

void TfmDeklaraciaEdit::DeleteItem(int code)
{
    ensureBuilt();
    // Closes the document on every exit, the early returns and exceptions included.
    struct Closer
    {
        storage::DeclarationDocument *document;
        ~Closer() { document->close(); }
    } closer{m_document};
    m_document->open(code);
    // A code with no stored declaration asks nothing and deletes nothing.
    if (!m_document->exists())
        return;
    const QString name = m_document->ownerName(true);
    const QString eik = m_document->value(QStringLiteral("I_EIK")).toString();
    if (!dialogs().confirm(texts::deleteQuestion(name, eik)))
        return;
    // Both rows and every list row, in one transaction.
    storage::DeclarationDocument::remove(m_document->database(), code);
}

void TfmDeklaraciaEdit::markAllRules()
{
    rules::TdmValidacii *e = engine();
    if (!e)
        return;
    // Rules are numbered 1 to RuleCount inclusive.
    for (int n = 1; n <= rules::TdmValidacii::RuleCount; ++n)
        e->ValidateRule(n, true);
}

// --- Saving ---------------------------------------------------------------------------------

void TfmDeklaraciaEdit::SaveDeklaracia()
{
    m_document->save();
    savedOnce = true;
}

void TfmDeklaraciaEdit::saveSnapshot()
{
    // The declaration as it stood before the action that made the 51st change: a whole
    // action, cascade included, is either saved or pending, and the 51st value itself
    // goes with the next save.
    if (m_document->code().isNull()) {
        SaveDeklaracia();
        return;
    }
    m_document->saveSnapshot(m_autoSaver->pending());
    savedOnce = true;
}

void TfmDeklaraciaEdit::AutoSave()
{
    // Only while the rows are being edited.
    if (!rowsEditing())
        return;
    // Writes made by the save itself are not counted as user changes.
    suppressChangeCount = true;
    bool saved = false;
    try {
        if (m_autoSaver->pending().isEmpty())
            SaveDeklaracia();
        else
            saveSnapshot();
        saved = true;
    } catch (const Error &e) {
        showSaveError(e);
    }
    // Pending data is cleared whether or not the save succeeded; the indicator starts only on
    // success, with intervals 500 and 4000.
    m_autoSaver->clearPending();
    suppressChangeCount = false;
    if (saved)
        StartSaveIndicator(500, 4000);
}

void TfmDeklaraciaEdit::UpdChangedFieldsCountOnChange(const QString &column)
{
    // Only columns in countedColumns, compared upper-cased, are counted.
    if (suppressChangeCount || !countedColumns().contains(column.toUpper()))
        return;
    CountFieldChange();
}

void TfmDeklaraciaEdit::CountFieldChange()
{
    ++changedFieldsCount;
    // The change that takes the count one past AutoSaveAfter resets it to 0; while the rows are
    // not editing, the count keeps rising and the next counted change triggers.
    if (changedFieldsCount > AutoSaveAfter && rowsEditing()) {
        changedFieldsCount = 0;
        // Saved when the action and its cascade are over.
        m_autoSaver->fallDue();
    }
}

void TfmDeklaraciaEdit::runUserAction(const std::function<void()> &action)
{
    UserAction scope(*this);
    // Error and std::exception are shown; any other exception propagates after the action's
    // bracket ends.
    try {
        action();
    } catch (const Error &e) {
        showError(e.message());
    } catch (const std::exception &e) {
        showError(QString::fromUtf8(e.what()));
    }
}

void TfmDeklaraciaEdit::showError(const QString &message)
{
    dialogs().error(message);
}

void TfmDeklaraciaEdit::showSaveError(const Error &error)
{
    const auto *value = dynamic_cast<const storage::ColumnValueError *>(&error);
    QWidget *control = nullptr;
    QString table;
    // Takes the first binding on the column, matched case-insensitively, that has a control.
    if (value && !value->column().isEmpty())
        for (Binding *b : m_bindings->all())
            if (b->column().compare(value->column(), Qt::CaseInsensitive) == 0 && b->control()) {
                control = b->control();
                table = b->rows()->table();
                break;
            }
    int page = -1;
    // Finds the page whose scroll area contains the control; with no control the loop does not run
    // and the plain message is shown.
    for (int i = 0; control && i < PageCount; ++i)
        if (m_areas[i]->isAncestorOf(control))
            page = i;
    if (page < 0) {
        showError(error.message());
        return;
    }
    // The column's name means nothing to the user: say where the field is on screen.
    QString where;
    // value is not null here: a page is found only when a control was, which needs value.
    if (const storage::ColumnDef *c = storage::ColumnCatalogue::find(table, value->column())) {
        QString caption = c->caption();
        const QString form = QString::fromUtf8(c->formText);
        // With no caption, the text between the first pair of double quotes in formText is used.
        if (caption.isEmpty() && form.startsWith(QLatin1String("free text of \"")))
            caption = form.section(QLatin1Char('"'), 1, 1);
        if (!caption.isEmpty())
            where += QStringLiteral("„%1“").arg(caption);
        if (!c->itemTitle().isEmpty())
            where += (where.isEmpty() ? QString() : QStringLiteral(" ")) +
                     QStringLiteral("в т. „%1“").arg(c->itemTitle());
    }
    const QString message =
        error.message() +
        QStringLiteral("\n\r\n\rПолето %1на страница „%2“ е избрано, за да го "
                       "поправите.")
            .arg(where.isEmpty() ? QString() : where + QLatin1Char(' '), m_pages->tabText(page));
    showError(message);
    m_pages->setCurrentIndex(page);
    // A disabled control is only scrolled into view, with 8-pixel margins, not focused.
    if (control->isEnabled())
        control->setFocus(Qt::OtherFocusReason);
    m_areas[page]->ensureWidgetVisible(control, 8, 8);
}

// --- Automatic-save indicator ----------------------------------------------------------------

QLabel *TfmDeklaraciaEdit::imgSaveStat() const
{
    return m_saveIndicator->picture();
}

QLabel *TfmDeklaraciaEdit::JvLabel1() const
{
    return m_saveIndicator->label();
}

QTimer *TfmDeklaraciaEdit::Timer1() const
{
    return m_saveIndicator->timer1();
}

QTimer *TfmDeklaraciaEdit::Timer2() const
{
    return m_saveIndicator->timer2();
}

QTimer *TfmDeklaraciaEdit::Timer3() const
{
    return m_saveIndicator->timer3();
}

void TfmDeklaraciaEdit::StartSaveIndicator(int interval1, int interval2)
{
    m_saveIndicator->start(interval1, interval2);
}

void TfmDeklaraciaEdit::Timer1Timer()
{
    m_saveIndicator->blink();
}

void TfmDeklaraciaEdit::Timer2Timer()
{
    m_saveIndicator->finish();
}

void TfmDeklaraciaEdit::Timer3Timer()
{
    m_saveIndicator->fadeStep();
}

// --- Commands ---------------------------------------------------------------------------------

void TfmDeklaraciaEdit::btnSaveClick()
{
    // The counter restarts at every manual save, and counting is resumed on both paths.
    changedFieldsCount = 0;
    suppressChangeCount = true;
    try {
        // The value being typed goes with the save.
        m_bindings->commitAll();
        SaveDeklaracia();
    } catch (const Error &e) {
        suppressChangeCount = false;
        showSaveError(e);
        return;
    }
    suppressChangeCount = false;
}

void TfmDeklaraciaEdit::btnOKClick()
{
    // Runs the current field's exit handler before the values are committed.
    leaveCurrentField();
    suppressChangeCount = true;
    try {
        m_bindings->commitAll();
        // Required fields are checked and the rows saved only when editing; on error the window
        // stays open with its input.
        if (storage::isEditing(m_qryDataEdit)) {
            storage::CheckRequiredFields(*m_qryDataEdit);
            // Saved before the window closes: a failure keeps the window and the input.
            SaveDeklaracia();
        }
    } catch (const Error &e) {
        suppressChangeCount = false;
        showSaveError(e);
        return;
    }
    suppressChangeCount = false;
    closeWindow(Accepted);
}

bool TfmDeklaraciaEdit::ConfirmCancel()
{
    // An unmodified document closes without a question.
    if (!m_document->isModified())
        return true;
    return dialogs().confirm(texts::kConfirmCancel);
}

void TfmDeklaraciaEdit::reject()
{
    // A hidden dialog just rejects, with no commit or question.
    if (!isVisible()) {
        QDialog::reject();
        return;
    }
    leaveCurrentField();
    // Commit errors are shown but do not stop the cancel question.
    runUserAction([this] { m_bindings->commitAll(); });
    if (storage::isEditing(m_qryDataEdit) && !ConfirmCancel())
        return;
    closeWindow(Rejected);
}

void TfmDeklaraciaEdit::closeWindow(int result)
{
    try {
        // An error while closing data sets is shown, and the window still closes.
        CloseDataSets();
    } catch (const Error &e) {
        showError(e.message());
    }
    m_shown = false;
    m_currentField = nullptr;
    m_saveIndicator->stop();
    qApp->removeEventFilter(this);
    QDialog::done(result);
}

void TfmDeklaraciaEdit::leaveCurrentField()
{
    // Focus moves to OK only when this is the active window.
    if (isActiveWindow())
        m_btnOK->setFocus(Qt::OtherFocusReason);
    if (FieldControl *fc = m_currentField) {
        // Cleared before exitField runs, so a focus change during the exit cannot run it a second
        // time.
        m_currentField = nullptr;
        runUserAction([this, fc] { exitField(fc); });
    }
}

void TfmDeklaraciaEdit::btnValidateClick()
{
    runUserAction([this] {
        m_bindings->commitAll();
        rules::TdmValidacii *e = engine();
        // The same pass as CheckValidations, keeping each violated rule's code with its
        // text, so that the report's lines can lead to their fields.
        const QList<rules::FieldRuleList::Entry> violated =
            e ? e->violatedRules() : QList<rules::FieldRuleList::Entry>();
        if (violated.isEmpty()) {
            dialogs().information(texts::kNoViolations);
            return;
        }
        QString Greshki;
        QList<TfmGreshki::Violation> lines;
        for (const rules::FieldRuleList::Entry &v : violated) {
            FormatString(v.text, Greshki);
            lines.append({v.rule, v.text});
        }
        const QString name = m_document->ownerName();
        const QString eik = fieldValue(QStringLiteral("I_EIK")).toString();
        int chosen = 0;
        // With the hook, the report gets only the formatted text and chosen stays 0, so no field
        // is shown.
        if (violationsHook) {
            violationsHook(Greshki, eik, name, texts::kVid);
        } else if (TfmGreshki *shared = fmGreshki()) {
            chosen = shared->ShowLeadingToRules(lines, eik, name, texts::kVid);
        } else {
            TfmGreshki own(this);
            chosen = own.ShowLeadingToRules(lines, eik, name, texts::kVid);
        }
        if (chosen > 0)
            showRuleField(chosen);
    });
}

bool TfmDeklaraciaEdit::showRuleField(int PraviloCode)
{
    rules::TdmValidacii *e = engine();
    if (!e)
        return false;
    // The controls on the pages, in the order the rule names its fields.
    QList<int> fields = e->fieldsMarkedBy(PraviloCode);
    // Orders fields first as the rule's marks list them, then the rest as found; fieldsMarkedBy
    // [7, 3, 9] and marks [3, 5, 7] give [3, 7, 9].
    if (const rules::RuleRow *row = rules::RuleSet::instance().row(PraviloCode)) {
        QList<int> ordered;
        for (int field : rules::marksOf(*row))
            if (fields.contains(field))
                ordered.append(field);
        for (int field : std::as_const(fields))
            if (!ordered.contains(field))
                ordered.append(field);
        fields = ordered;
    }
    QList<QPair<int, QWidget *>> onPages;
    // Candidates follow field order, then each field's widgets in registration order, keeping only
    // those inside a page's area.
    for (int field : std::as_const(fields))
        for (QWidget *w : m_fields->widgetsOf(field))
            for (int page = 0; page < PageCount; ++page)
                if (m_areas[page]->isAncestorOf(w))
                    onPages.append({page, w});
    // Returns false with no engine or when no control of the rule is on a page.
    if (onPages.isEmpty())
        return false;

    // A panel of choices takes the focus through its first choice.
    auto focusTaker = [](QWidget *w) -> QWidget * {
        // The widget itself if it takes Tab focus, else its first enabled, not hidden child that
        // does, in findChildren order.
        if (w->focusPolicy() & Qt::TabFocus)
            return w;
        const QList<QWidget *> inside = w->findChildren<QWidget *>();
        for (QWidget *c : inside)
            if ((c->focusPolicy() & Qt::TabFocus) && c->isEnabled() && !c->isHidden())
                return c;
        return nullptr;
    };
    // If no candidate has an enabled focus taker, the first one is shown without moving the focus.
    auto target = onPages.first();
    QWidget *focus = nullptr;
    for (const auto &candidate : std::as_const(onPages)) {
        QWidget *f = focusTaker(candidate.second);
        if (f && f->isEnabled() && candidate.second->isEnabled()) {
            target = candidate;
            focus = f;
            break;
        }
    }
    m_pages->setCurrentIndex(target.first);
    m_areas[target.first]->ensureWidgetVisible(target.second);
    if (focus)
        focus->setFocus(Qt::OtherFocusReason);
    return true;
}

} // namespace kesp::declaration
