#include "fmdeklaraciaedit.h"

#include "columncatalogue.h"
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
#include "saveindicator.h"
#include "tablewriter.h"
#include "tdmmain.h"
#include "tdmvalidacii.h"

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

TfmDeklaraciaEdit *g_fmDeklaraciaEdit = nullptr;

constexpr int kClientWidth = 920;
constexpr int kClientHeight = 698;
const QString kCode = QStringLiteral("DEKLARACIA_CODE");

// Narrower tab padding, so that the nine captions fit the window's width.
class CompactTabs : public QProxyStyle
{
public:
    // A copy of the program's own style underneath, so the tabs look like the rest.
    CompactTabs()
        : QProxyStyle(QStyleFactory::create(QApplication::style()->name()))
    {
    }
    int pixelMetric(PixelMetric metric,
                    const QStyleOption *option,
                    const QWidget *widget) const override
    {
        if (metric == PM_TabBarTabHSpace)
            return QProxyStyle::pixelMetric(metric, option, widget) / 2;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// Controls a wheel message is left to: they scroll their own content.
bool scrollsItself(const QWidget *w)
{
    for (; w; w = w->parentWidget()) {
        if (qobject_cast<const QAbstractItemView *>(w) || qobject_cast<const QTextEdit *>(w) ||
            qobject_cast<const QPlainTextEdit *>(w))
            return true;
        if (w->isWindow())
            break;
    }
    return false;
}

// Widgets EnableGroup walks into: plain containers, not the insides of a control.
QWidget *groupInside(QWidget *w)
{
    if (auto *area = qobject_cast<QScrollArea *>(w))
        return area->widget();
    if (qobject_cast<QAbstractScrollArea *>(w) || qobject_cast<QAbstractButton *>(w) ||
        w->inherits("QComboBox") || w->inherits("QLineEdit") || w->inherits("QAbstractSpinBox"))
        return nullptr;
    return w;
}

} // namespace

TfmDeklaraciaEdit *fmDeklaraciaEdit()
{
    return g_fmDeklaraciaEdit;
}

const QSet<QString> &TfmDeklaraciaEdit::countedColumns()
{
    static const QSet<QString> columns = [] {
        const QSet<QString> excluded{kCode,
                                     QStringLiteral("DOCUMENT_TYPE"),
                                     QStringLiteral("IS_CHUJDENEC"),
                                     QStringLiteral("UVED_PREDSTAVLIAVASHT"),
                                     QStringLiteral("UVED_IZH_NOMER")};
        QSet<QString> out;
        for (const char *table : {"DEKLARACIA", "DEKLARACIA2"})
            for (const QString &c : storage::ColumnCatalogue::columnNames(QLatin1String(table)))
                if (!excluded.contains(c.toUpper()))
                    out.insert(c.toUpper());
        return out;
    }();
    return columns;
}

// ---------------------------------------------------------------------------------------

TfmDeklaraciaEdit::UserAction::UserAction(TfmDeklaraciaEdit &editor)
    : m_editor(editor)
{
    m_editor.beginAction();
}

TfmDeklaraciaEdit::UserAction::~UserAction()
{
    m_editor.endAction();
}

TfmDeklaraciaEdit::TfmDeklaraciaEdit(QWidget *parent)
    : QDialog(parent)
    , m_bindings(std::make_unique<BindingSet>())
{
    const QSqlDatabase db = storage::dmMain() ? storage::dmMain()->database() : QSqlDatabase();
    m_document = new storage::DeclarationDocument(db, this);
    m_qryDataEdit = &m_document->first();
    m_qryDataEdit2 = &m_document->second();

    setObjectName(QStringLiteral("fmDeklaraciaEdit"));
    m_bindings->setActionRunner([this](const std::function<void()> &a) { runUserAction(a); });
    connect(m_bindings.get(), &BindingSet::shownNameAssigned, this, [this] {
        // The shown name of a look-up is a column of its own for the change count.
        if (m_shown && !suppressChangeCount && !m_document->isRestoring())
            CountFieldChange();
    });

    m_fields = new FieldControls(this);
    connect(m_fields, &FieldControls::controlDestroyed, this, [this](FieldControls::Control *gone) {
        if (m_currentField == gone)
            m_currentField = nullptr;
    });
    m_lists = new EditorLists(*this);
    buildWindow();
    connectRows();
    connectRules();
    connect(qApp, &QApplication::focusChanged, this, &TfmDeklaraciaEdit::focusChanged);
    for (int i = 0; i < PageCount; ++i)
        m_focusControls[i] = texts::kPages[i].focusControl;
    for (PageMaker make : editorPages())
        m_pageList.push_back(make(*this));

    g_fmDeklaraciaEdit = this;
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
    disconnect(m_pages, nullptr, this, nullptr);
    m_fields->disconnectAll(this);
    m_fields->disconnectAll(m_fields);
    // Bindings go before the controls they watch.
    m_bindings.reset();
}

void TfmDeklaraciaEdit::buildWindow()
{
    setWindowTitle(texts::kCaption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(kClientWidth, kClientHeight);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pcRazdeli"));
    auto *tabStyle = new CompactTabs;
    tabStyle->setParent(m_pages);
    m_pages->tabBar()->setStyle(tabStyle);
    for (int i = 0; i < PageCount; ++i) {
        const texts::PageText &p = texts::kPages[i];
        auto *tab = new QWidget;
        tab->setObjectName(p.page);
        auto *tabLayout = new QVBoxLayout(tab);
        tabLayout->setContentsMargins(0, 0, 0, 0);
        auto *area = new QScrollArea(tab);
        area->setObjectName(p.scrollArea);
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *content = new QWidget;
        content->setObjectName(p.scrollArea + QStringLiteral("Content"));
        auto *contentLayout = new QVBoxLayout(content);
        contentLayout->setContentsMargins(8, 8, 8, 8);
        contentLayout->setSpacing(6);
        contentLayout->addStretch(1);
        area->setWidget(content);
        tabLayout->addWidget(area);
        m_pages->addTab(tab, p.caption);
        m_areas[i] = area;
    }
    connect(m_pages, &QTabWidget::currentChanged, this, &TfmDeklaraciaEdit::showPage);
    layout->addWidget(m_pages, 1);

    // The information strip: the rules of the focused field.
    m_strip = new RuleStrip(this);
    m_reValidacii = m_strip->text();
    layout->addWidget(m_strip);

    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(8);
    auto makeButton = [this](const char *name, const QString &text, const QString &hint) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(hint);
        b->setMinimumWidth(90);
        return b;
    };
    m_btnValidate = makeButton("btnValidate", texts::kValidate, texts::kValidateHint);
    m_btnSave = makeButton("btnSave", texts::kSave, texts::kSaveHint);
    m_btnOK = makeButton("btnOK", texts::kOK, texts::kOKHint);
    m_btnCancel = makeButton("btnCancel", texts::kCancel, texts::kCancelHint);
    m_btnValidate->setAutoDefault(false);
    m_btnOK->setAutoDefault(false);
    m_btnCancel->setAutoDefault(false);
    // Enter anywhere presses "Запис".
    m_btnSave->setAutoDefault(true);
    m_btnSave->setDefault(true);

    m_saveIndicator = new SaveIndicator(this, viTimer);

    bottom->addWidget(m_btnValidate);
    bottom->addSpacing(12);
    bottom->addWidget(m_saveIndicator->picture());
    bottom->addWidget(m_saveIndicator->label());
    bottom->addStretch(1);
    bottom->addWidget(m_btnSave);
    bottom->addWidget(m_btnOK);
    bottom->addWidget(m_btnCancel);
    layout->addLayout(bottom);

    connect(m_btnValidate, &QPushButton::clicked, this, &TfmDeklaraciaEdit::btnValidateClick);
    connect(m_btnSave, &QPushButton::clicked, this, &TfmDeklaraciaEdit::btnSaveClick);
    connect(m_btnOK, &QPushButton::clicked, this, &TfmDeklaraciaEdit::btnOKClick);
    connect(m_btnCancel, &QPushButton::clicked, this, &TfmDeklaraciaEdit::btnCancelClick);
    m_btnCancel->installEventFilter(this);

    connect(Timer1(), &QTimer::timeout, this, &TfmDeklaraciaEdit::Timer1Timer);
    connect(Timer2(), &QTimer::timeout, this, &TfmDeklaraciaEdit::Timer2Timer);
    connect(Timer3(), &QTimer::timeout, this, &TfmDeklaraciaEdit::Timer3Timer);
}

void TfmDeklaraciaEdit::connectRows()
{
    for (RowSource *rows : {m_qryDataEdit, m_qryDataEdit2}) {
        connect(rows, &RowSource::valueAboutToChange, this, [this](const QString &column) {
            if (!m_shown || suppressChangeCount || m_document->isRestoring())
                return;
            if (!m_snapshotTaken)
                takeSnapshot();
            UpdChangedFieldsCountOnChange(column);
        });
        connect(rows,
                &RowSource::valueChanged,
                this,
                [this](const QString &column, const QVariant &oldValue, const QVariant &newValue) {
                    if (m_document->isRestoring())
                        return;
                    const auto it = m_columnReactions.constFind(column.toUpper());
                    if (it == m_columnReactions.constEnd())
                        return;
                    // Copied: a reaction may register others.
                    const auto reactions = *it;
                    for (const auto &reaction : reactions)
                        reaction(oldValue, newValue);
                });
        connect(rows, &RowSource::opened, this, [this, rows] {
            const auto steps = m_loadSteps.value(rows);
            for (const auto &step : steps)
                step();
            if (rows == m_qryDataEdit)
                for (EditorPage *page : m_pageList)
                    page->loaded();
        });
    }
    connect(m_qryDataEdit, &RowSource::stateChanged, this, [this](RowSource::State s) {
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
    connectRules();
    return m_engine;
}

void TfmDeklaraciaEdit::connectRules()
{
    rules::TdmValidacii *e = rules::dmValidacii();
    if (e == m_engine.data()) {
        if (e)
            e->setDocument(m_document);
        return;
    }
    disconnect(m_marksConnection);
    m_engine = e;
    if (!e)
        return;
    e->setDocument(m_document);
    m_marksConnection = connect(
        &e->fieldMarks(), &rules::FieldMarks::markedChanged, m_fields, &FieldControls::recolour);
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
    connectRules();
    code = -1;
    const QSqlDatabase db = m_document->database();
    try {
        code = m_document->create();
        // The lists need the declaration's code, which a new row does not have yet.
        for (DetailList *l : m_lists->all())
            if (l->group())
                l->group()->setEnabled(false);
        if (importHook && importHook(code))
            m_lists->refreshAll();
        m_document->open(code);
        m_document->edit();
    } catch (...) {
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
    connectRules();
    m_document->openForEditing(code);
    try {
        markAllRules();
    } catch (...) {
        m_document->close();
        throw;
    }

    const bool ok = exec() == Accepted;
    if (!ok)
        m_document->cancel();
    m_document->close();
    return ok;
}

void TfmDeklaraciaEdit::DeleteItem(int code)
{
    struct Closer
    {
        storage::DeclarationDocument *document;
        ~Closer() { document->close(); }
    } closer{m_document};
    m_document->open(code);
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
    m_document->saveSnapshot(m_autoSnapshot);
    savedOnce = true;
}

void TfmDeklaraciaEdit::AutoSave()
{
    if (!rowsEditing())
        return;
    suppressChangeCount = true;
    bool saved = false;
    try {
        if (m_autoSnapshot.isEmpty())
            SaveDeklaracia();
        else
            saveSnapshot();
        saved = true;
    } catch (const Error &e) {
        showError(e.message());
    }
    m_autoSnapshot = {};
    suppressChangeCount = false;
    if (saved)
        StartSaveIndicator(500, 4000);
}

void TfmDeklaraciaEdit::UpdChangedFieldsCountOnChange(const QString &column)
{
    if (suppressChangeCount || !countedColumns().contains(column.toUpper()))
        return;
    CountFieldChange();
}

void TfmDeklaraciaEdit::CountFieldChange()
{
    ++changedFieldsCount;
    if (changedFieldsCount > AutoSaveAfter && rowsEditing()) {
        changedFieldsCount = 0;
        if (!m_snapshotTaken)
            takeSnapshot();
        // Saved when the action and its cascade are over.
        m_autoSaveDue = true;
        m_autoSnapshot = m_snapshot;
    }
}

void TfmDeklaraciaEdit::takeSnapshot()
{
    m_snapshot = m_document->snapshot();
    m_snapshotTaken = true;
    if (m_actionDepth == 0 && !m_actionQueued) {
        // A change made outside any user action (code run from a plain signal): the action
        // ends when control returns to the event loop.
        m_actionQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_actionQueued = false;
                if (m_actionDepth == 0) {
                    ++m_actionDepth;
                    endAction();
                }
            },
            Qt::QueuedConnection);
    }
}

void TfmDeklaraciaEdit::beginAction()
{
    ++m_actionDepth;
}

void TfmDeklaraciaEdit::endAction()
{
    if (--m_actionDepth > 0)
        return;
    m_actionDepth = 0;
    m_snapshotTaken = false;
    if (m_autoSaveDue) {
        m_autoSaveDue = false;
        AutoSave();
    }
}

void TfmDeklaraciaEdit::runUserAction(const std::function<void()> &action)
{
    UserAction scope(*this);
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
    changedFieldsCount = 0;
    suppressChangeCount = true;
    try {
        // The value being typed goes with the save.
        m_bindings->commitAll();
        SaveDeklaracia();
    } catch (const Error &e) {
        suppressChangeCount = false;
        showError(e.message());
        return;
    }
    suppressChangeCount = false;
}

void TfmDeklaraciaEdit::btnOKClick()
{
    leaveCurrentField();
    suppressChangeCount = true;
    try {
        m_bindings->commitAll();
        if (storage::isEditing(m_qryDataEdit)) {
            storage::CheckRequiredFields(*m_qryDataEdit);
            // Saved before the window closes: a failure keeps the window and the input.
            SaveDeklaracia();
        }
    } catch (const Error &e) {
        suppressChangeCount = false;
        showError(e.message());
        return;
    }
    suppressChangeCount = false;
    closeWindow(Accepted);
}

bool TfmDeklaraciaEdit::ConfirmCancel()
{
    if (!m_document->isModified())
        return true;
    return dialogs().confirm(texts::kConfirmCancel);
}

void TfmDeklaraciaEdit::reject()
{
    if (!isVisible()) {
        QDialog::reject();
        return;
    }
    leaveCurrentField();
    runUserAction([this] { m_bindings->commitAll(); });
    if (storage::isEditing(m_qryDataEdit) && !ConfirmCancel())
        return;
    closeWindow(Rejected);
}

void TfmDeklaraciaEdit::closeWindow(int result)
{
    try {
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
    if (isActiveWindow())
        m_btnOK->setFocus(Qt::OtherFocusReason);
    if (FieldControl *fc = m_currentField) {
        m_currentField = nullptr;
        runUserAction([this, fc] { exitField(fc); });
    }
}

void TfmDeklaraciaEdit::btnValidateClick()
{
    runUserAction([this] {
        m_bindings->commitAll();
        rules::TdmValidacii *e = engine();
        QString Greshki;
        if (!e || e->CheckValidations(false, Greshki)) {
            dialogs().information(texts::kNoViolations);
            return;
        }
        const QString name = m_document->ownerName();
        const QString eik = fieldValue(QStringLiteral("I_EIK")).toString();
        if (violationsHook) {
            violationsHook(Greshki, eik, name, texts::kVid);
        } else if (TfmGreshki *shared = fmGreshki()) {
            shared->ShowWithErrors(Greshki, eik, name, texts::kVid);
        } else {
            TfmGreshki own(this);
            own.ShowWithErrors(Greshki, eik, name, texts::kVid);
        }
    });
}

// --- Showing the window and its pages -----------------------------------------------------------

void TfmDeklaraciaEdit::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        showingWindow();
}

void TfmDeklaraciaEdit::showingWindow()
{
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    m_shown = false;
    m_currentField = nullptr;
    try {
        if (rules::TdmValidacii *e = engine()) {
            QString discarded;
            e->CheckValidations(true, discarded);
        }
    } catch (const Error &e) {
        showError(e.message());
    }
    changedFieldsCount = 0;
    suppressChangeCount = false;
    m_autoSaveDue = false;
    m_snapshotTaken = false;
    m_strip->clear();
    m_shown = true;
    qApp->installEventFilter(this);

    if (m_pages->currentIndex() != 0)
        m_pages->setCurrentIndex(0); // runs the page's show step
    else
        showPage(0);
    for (EditorPage *page : m_pageList) {
        if (QWidget *w = page->windowFocus()) {
            w->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
    m_btnOK->setVisible(true);
    m_btnCancel->setVisible(true);
    m_btnSave->setVisible(true);
}

void TfmDeklaraciaEdit::showPage(int index)
{
    if (index < 0 || index >= PageCount)
        return;
    m_areas[index]->verticalScrollBar()->setValue(0);
    if (!isVisible())
        return;
    QWidget *w = control(m_focusControls[index]);
    if (w && w->isEnabled() && m_areas[index]->isAncestorOf(w))
        w->setFocus(Qt::OtherFocusReason);
}

QScrollArea *TfmDeklaraciaEdit::pageArea(int page) const
{
    return page >= 0 && page < PageCount ? m_areas[page] : nullptr;
}

QWidget *TfmDeklaraciaEdit::pageContent(int page) const
{
    QScrollArea *area = pageArea(page);
    return area ? area->widget() : nullptr;
}

void TfmDeklaraciaEdit::setPageFocusControl(int page, const QString &controlName)
{
    if (page >= 0 && page < PageCount)
        m_focusControls[page] = controlName;
}

void TfmDeklaraciaEdit::onBeforeRowsOpened(RowSource *rows, std::function<void()> step)
{
    m_beforeOpen[rows].push_back(std::move(step));
}

void TfmDeklaraciaEdit::onRowsLoaded(RowSource *rows, std::function<void()> step)
{
    m_loadSteps[rows].push_back(std::move(step));
}

void TfmDeklaraciaEdit::onColumnChanged(
    const QString &column, std::function<void(const QVariant &, const QVariant &)> reaction)
{
    m_columnReactions[column.toUpper()].push_back(std::move(reaction));
}

void TfmDeklaraciaEdit::onControlExit(const QString &controlName, std::function<void()> reaction)
{
    m_exitReactions[controlName].push_back(std::move(reaction));
}

void TfmDeklaraciaEdit::registerDataSet(const QString &name, storage::ListModel *list)
{
    m_dataSets.insert(name, list);
}

QToolButton *TfmDeklaraciaEdit::makeInfoButton(int infoCode, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("btnInfo%1").arg(infoCode));
    button->setProperty("infoCode", infoCode);
    button->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    button->setAutoRaise(true);
    // Help buttons stay out of the tab order and of the rule list.
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QToolButton::clicked, this, [this, button] {
        runUserAction([this, button] { ShowInfoButtonText(button); });
    });
    return button;
}

void TfmDeklaraciaEdit::ShowInfoButtonText(QObject *sender)
{
    auto *button = qobject_cast<QAbstractButton *>(sender);
    if (!button)
        throw Error(texts::kSibt);
    if (infoHook)
        infoHook(button->property("infoCode").toInt());
}

// --- Groups -------------------------------------------------------------------------------------

void TfmDeklaraciaEdit::EnableGroup(QWidget *control, bool state, RowSource *rows)
{
    if (!control)
        return;
    const bool clearing = !state && storage::isEditing(rows);
    std::function<void(QWidget *)> walk = [&](QWidget *parent) {
        const QObjectList children = parent->children();
        for (QObject *o : children) {
            auto *w = qobject_cast<QWidget *>(o);
            if (!w || w->isWindow())
                continue;
            w->setEnabled(state);
            if (clearing)
                ClearControlField(w);
            if (QWidget *inside = groupInside(w))
                walk(inside);
        }
    };
    if (QWidget *inside = groupInside(control))
        walk(inside);
    control->setEnabled(state);
    if (clearing)
        ClearControlField(control);
    if (state) {
        // A list switched on offers "Редактиране..." and "Изтриване..." only with rows.
        for (DetailList *l : m_lists->all())
            if (l->group() && (l->group() == control || control->isAncestorOf(l->group())))
                l->updateButtons();
    }
}

void TfmDeklaraciaEdit::ClearControlField(QWidget *control)
{
    if (Binding *b = m_bindings->byControl(control); b && storage::isEditing(b->rows()))
        b->clearColumn();
    RecheckControlRules(control);
}

// --- Rules --------------------------------------------------------------------------------------

bool TfmDeklaraciaEdit::PrviloActive(int PraviloCode)
{
    return rules::TdmValidacii::PrviloActive(PraviloCode);
}

int TfmDeklaraciaEdit::fieldCodeOf(const QWidget *control)
{
    return control ? control->property("fieldCode").toInt() : 0;
}

void TfmDeklaraciaEdit::RecheckFieldRules(int PoleCode, bool Svetvai)
{
    if (!Svetvai)
        m_strip->clear();
    rules::TdmValidacii *e = engine();
    if (!e)
        return;
    const auto list = e->RecheckFieldRules(PoleCode, Svetvai);
    if (Svetvai || !list)
        return;
    m_strip->show(*list);
}

void TfmDeklaraciaEdit::RecheckControlRules(QWidget *control)
{
    const int code = fieldCodeOf(control);
    if (code != 0)
        RecheckFieldRules(code, true);
}

void TfmDeklaraciaEdit::ValidationOnEnter(QWidget *control)
{
    RecheckFieldRules(fieldCodeOf(control), false);
}

void TfmDeklaraciaEdit::ValidationOnExit(QWidget *control)
{
    RecheckControlRules(control);
}

void TfmDeklaraciaEdit::registerFieldControl(QWidget *control, int fieldCode, MarkKind kind)
{
    if (!control)
        return;
    const auto [entry, isNew] = m_fields->add(control, fieldCode, kind);
    if (isNew && m_engine && fieldCode > 0 && fieldCode <= rules::FieldCount &&
        m_engine->fieldMarks().isMarked(fieldCode))
        m_fields->colour(*entry, true);
}

TfmDeklaraciaEdit::FieldControl *TfmDeklaraciaEdit::fieldControlOf(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (FieldControl *fc = m_fields->of(w)) {
            if (w == widget)
                return fc;
            const Binding *b = m_bindings->byControl(w);
            return b && b->ownsChildFocus() ? fc : nullptr;
        }
        if (w->isWindow())
            break;
    }
    return nullptr;
}

void TfmDeklaraciaEdit::focusChanged(QWidget *, QWidget *now)
{
    // Focus moving to a message box or another window is no field change.
    if (!m_shown || m_inFocusChange || !now || !isAncestorOf(now))
        return;
    FieldControl *fc = fieldControlOf(now);
    if (fc == m_currentField)
        return;
    m_inFocusChange = true;
    FieldControl *old = m_currentField;
    m_currentField = fc;
    runUserAction([this, old, fc] {
        if (old)
            exitField(old);
        if (fc)
            enterField(fc);
    });
    m_inFocusChange = false;
}

void TfmDeklaraciaEdit::enterField(FieldControl *fc)
{
    if (fc->widget)
        ValidationOnEnter(fc->widget);
}

void TfmDeklaraciaEdit::exitField(FieldControl *fc)
{
    QWidget *w = fc->widget;
    if (!w)
        return;
    if (Binding *b = m_bindings->byControl(w))
        b->commit();
    ValidationOnExit(w);
    const auto it = m_exitReactions.constFind(w->objectName());
    if (it == m_exitReactions.constEnd())
        return;
    const auto reactions = *it;
    for (const auto &reaction : reactions)
        reaction();
}

// --- Keys and wheel -----------------------------------------------------------------------------

bool TfmDeklaraciaEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_btnCancel && event->type() == QEvent::KeyPress) {
        const auto mods = static_cast<QKeyEvent *>(event)->modifiers();
        const auto all = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
        if ((mods & all) == all) {
            storage::ShowFieldValues(*m_qryDataEdit, texts::kDumpTitle);
            return true;
        }
    }
    if (event->type() == QEvent::Wheel) {
        auto *w = qobject_cast<QWidget *>(watched);
        if (w && (w == this || isAncestorOf(w)) &&
            wheel(watched, static_cast<QWheelEvent *>(event)))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool TfmDeklaraciaEdit::wheel(QObject *, QWheelEvent *event)
{
    if (!m_shown || !isActiveWindow() || scrollsItself(QApplication::focusWidget()))
        return false;
    QScrollArea *area = pageArea(m_pages->currentIndex());
    if (!area)
        return false;
    // Half the wheel delta, truncated toward zero: one notch of 120 moves 60 units.
    const int delta = event->angleDelta().y();
    QScrollBar *bar = area->verticalScrollBar();
    bar->setValue(bar->value() - delta / 2);
    return true;
}

} // namespace kesp::declaration
