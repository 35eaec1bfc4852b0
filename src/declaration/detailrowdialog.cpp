/*
 * Base dialog that adds, edits or deletes one row of a detail table, found by its key through the
 * :PK_CODE parameter of a select built from the table's columns. Subclasses make controls in
 * buildControls and tie them to columns with the bind functions. Each binding keeps a show
 * callback that pushes a row value into its control, plus a signal handler that stores the
 * control's edits back through store. AddItem and EditItem run the same sequence: ensureBuilt,
 * openRow (length limits, beforeOpen, open), append or edit, showAll, afterOpen and exec.
 * Accepting goes through done and acceptRow, which check and post the row, and finishCall always
 * closes the row and clears the controls. m_showing stops displayed values from being stored
 * again, and m_storingFrom keeps a change from being redrawn into the control that typed it.
 */
#include "detailrowdialog.h"

#include "bindings.h"

#include "characterlimitvalidator.h"
#include "columncatalogue.h"
#include "datasetroutines.h"
#include "dialogs.h"
#include "errors.h"
#include "infotext.h"
#include "listmodel.h"
#include "registercombo.h"
#include "rowsource.h"
#include "schema.h"
#include "tdmmain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>

#include <limits>

namespace kesp::declaration {

namespace {

const QString kNote = QStringLiteral("* Със звезда са маркирани задължителните полета");
const QString kOK = QStringLiteral("OK");
const QString kCancel = QStringLiteral("Отказ");
const QString kAdd = QStringLiteral("Добавяне");
const QString kEdit = QStringLiteral("Редактиране");
const QString kDeleteQuestion =
    QStringLiteral("Моля, потвърдете изтриването на избрания в таблицата елемент!");
const QString kRowGone = QStringLiteral(
    "Избраният елемент вече не съществува в базата данни - възможно е да е бил изтрит.");
const QString kNoSuchEntry =
    QStringLiteral("В списъка няма елемент \"%1\". Изберете елемент от падащия списък.");
const QString kInfoHint = QStringLiteral("Помощна информация");

// When set, this replaces openInfoText for every dialog in the process.
DetailRowDialog::InfoHook g_infoHook;

// Example: required A and B, with table columns K, A, C and key K, give "select A, B, K, C from T
// where K = :PK_CODE". The case-insensitive check keeps a required column from appearing twice.
QString selectStatement(const QString &table, const QList<QPair<QString, QString>> &required)
{
    // The required columns lead, so that the required-field check meets them in the
    // order the user is told about; the rest follow in the table's order.
    QStringList columns;
    for (const auto &r : required)
        columns << r.first;
    for (const QString &c : storage::ColumnCatalogue::columnNames(table))
        if (!columns.contains(c, Qt::CaseInsensitive))
            columns << c;
    return QStringLiteral("select %1 from %2 where %3 = :PK_CODE")
        .arg(columns.join(QStringLiteral(", ")), table, storage::ColumnCatalogue::keyColumn(table));
}

} // namespace

void DetailRowDialog::setInfoHook(InfoHook hook)
{
    g_infoHook = std::move(hook);
}

// Only Error exceptions are turned into a message; any other exception passes to the caller.
void DetailRowDialog::openInfo(int code)
{
    try {
        if (g_infoHook)
            g_infoHook(code);
        else
            openInfoText(code);
    } catch (const Error &e) {
        dialogs().error(e.message());
    }
}

QString DetailRowDialog::deleteQuestion()
{
    return kDeleteQuestion;
}

// m_row starts without a database, and openRow gives it the main one on each use. m_body is filled
// by the subclass through body().
DetailRowDialog::DetailRowDialog(const QString &table,
                                 const QList<QPair<QString, QString>> &required,
                                 QWidget *parent)
    : BuiltOnFirstUse(parent)
    , m_table(table)
    , m_row(std::make_unique<storage::RowSource>(QSqlDatabase(), table))
    , m_body(new QGridLayout)
    , m_lblNote(new QLabel(kNote, this))
    , m_btnOK(new QPushButton(kOK, this))
    , m_btnCancel(new QPushButton(kCancel, this))
{
    // Only the close box: no minimising, no resizing.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    m_row->setSql(selectStatement(table, required));
    for (const auto &[column, label] : required)
        m_row->setRequired(column, label);
    // The old value carried by the signal is ignored.
    connect(m_row.get(),
            &storage::RowSource::valueChanged,
            this,
            [this](const QString &column, const QVariant &, const QVariant &value) {
                onValueChanged(column, value);
            });

    m_lblNote->setObjectName(QStringLiteral("lblNote"));
    m_btnOK->setObjectName(QStringLiteral("btnOK"));
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Enter goes to OK, which leads through accept to done and acceptRow.
    m_btnOK->setDefault(true);
    connect(m_btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *bar = new QHBoxLayout;
    bar->addWidget(m_lblNote);
    bar->addStretch(1);
    bar->addWidget(m_btnOK);
    bar->addWidget(m_btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(m_body);
    layout->addSpacing(6);
    layout->addLayout(bar);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

DetailRowDialog::~DetailRowDialog() = default;

QString DetailRowDialog::addCaption() const
{
    return kAdd;
}

QString DetailRowDialog::editCaption() const
{
    return kEdit;
}

QSqlDatabase DetailRowDialog::database() const
{
    if (storage::TdmMain *dm = storage::dmMain())
        return dm->database();
    // Throws when there is no main data module, so every call that opens a row can fail here.
    throw DatabaseError(QStringLiteral("Няма връзка с базата данни."));
}

// The source string joins connection name and database name. A list already open on the same
// source is left alone and returns false; any other case reopens it on the current database and
// returns true.
bool DetailRowDialog::ensureOpen(storage::ListModel &list)
{
    const QSqlDatabase db = database();
    const QString source = db.connectionName() + QLatin1Char('|') + db.databaseName();
    if (list.isOpen() && list.property("source").toString() == source)
        return false;
    list.setDatabase(db);
    list.open();
    list.setProperty("source", source);
    return true;
}

// Returns null both for a null key and for a key the list does not hold.
QVariant DetailRowDialog::lookup(const storage::ListModel &list,
                                 const QString &keyField,
                                 const QVariant &key,
                                 const QString &field)
{
    if (key.isNull())
        return {};
    const int row = list.rowOfValue(keyField, key);
    return row < 0 ? QVariant() : list.value(row, field);
}

bool DetailRowDialog::isNewRow() const
{
    return m_row->state() == storage::RowSource::State::Insert;
}

void DetailRowDialog::bindShow(QWidget *control,
                               const QString &column,
                               std::function<void(const QVariant &)> show)
{
    m_bindings.append({control, column, std::move(show)});
}

// Skipped while values are being shown and whenever the row is neither being edited nor inserted.
// The previous source is restored even on an exception, since a subclass's columnChanged can store
// again from inside this call.
void DetailRowDialog::store(QWidget *from, const QString &column, const QVariant &value)
{
    if (m_showing)
        return;
    const auto state = m_row->state();
    if (state != storage::RowSource::State::Edit && state != storage::RowSource::State::Insert)
        return;
    QWidget *const previous = m_storingFrom;
    m_storingFrom = from;
    try {
        m_row->setValue(column, value);
    } catch (...) {
        m_storingFrom = previous;
        throw;
    }
    m_storingFrom = previous;
}

void DetailRowDialog::bindText(QLineEdit *edit, const QString &column)
{
    m_lengthLimited.append({edit, column});
    // Limited to the column's length in characters when the row is opened.
    edit->setValidator(new CharacterLimitValidator(std::numeric_limits<short>::max(), edit));
    bindShow(edit, column, [edit](const QVariant &v) {
        const QString text = v.isNull() ? QString() : v.toString();
        // Setting only a different text keeps the cursor where the user left it while typing.
        if (edit->text() != text)
            edit->setText(text);
    });
    connect(edit, &QLineEdit::textEdited, this, [this, edit, column](const QString &text) {
        // An emptied edit stores null, not an empty string.
        store(edit, column, text.isEmpty() ? QVariant() : QVariant(text));
    });
}

void DetailRowDialog::bindCount(QLineEdit *edit, const QString &column)
{
    // maxLength 10 bounds the digits a count can take.
    edit->setValidator(new CountValidator(edit));
    CountValidator::watch(edit);
    edit->setMaxLength(10);
    bindShow(edit, column, [edit](const QVariant &v) {
        const QString text = v.isNull() ? QString() : QString::number(v.toLongLong());
        if (edit->text() != text)
            edit->setText(text);
    });
    connect(edit, &QLineEdit::textEdited, this, [this, edit, column](const QString &text) {
        store(edit, column, text.isEmpty() ? QVariant() : QVariant(text.toInt()));
    });
}

void DetailRowDialog::bindCheck(QCheckBox *box, const QString &column)
{
    // A null value shows unchecked, since it converts to false.
    bindShow(box, column, [box](const QVariant &v) { box->setChecked(v.toBool()); });
    connect(
        box, &QCheckBox::toggled, this, [this, box, column](bool on) { store(box, column, on); });
}

void DetailRowDialog::bindChoice(QButtonGroup *group, const QString &column)
{
    // The first button stands for the group in focusColumn. The stored value is a button id of the
    // group.
    bindShow(group->buttons().value(0), column, [group](const QVariant &v) {
        QAbstractButton *b = v.isNull() ? nullptr : group->button(v.toInt());
        if (b) {
            b->setChecked(true);
            return;
        }
        // No answer: an exclusive group cannot uncheck its last button by itself.
        group->setExclusive(false);
        for (QAbstractButton *each : group->buttons())
            each->setChecked(false);
        group->setExclusive(true);
    });
    connect(group, &QButtonGroup::idToggled, this, [this, group, column](int id, bool on) {
        // Only the button turned on stores, so switching buttons stores once.
        if (on)
            store(group->button(id), column, id);
    });
}

void DetailRowDialog::bindLookup(RegisterCombo *combo, const QString &column)
{
    bindShow(combo, column, [combo](const QVariant &v) { combo->showKey(v); });
    connect(combo, &RegisterCombo::keyChosen, this, [this, combo, column](const QVariant &key) {
        // The list shows the stored choice again whatever becomes of the value.
        store(nullptr, column, key);
        if (!m_showing)
            combo->showKey(m_row->value(column));
    });
}

void DetailRowDialog::showAll()
{
    m_showing = true;
    // A closed row shows null in every control, which is how finishCall clears the dialog.
    for (const Binding &b : std::as_const(m_bindings))
        b.show(m_row->isOpen() ? m_row->value(b.column) : QVariant());
    m_showing = false;
}

void DetailRowDialog::onValueChanged(const QString &column, const QVariant &value)
{
    // The previous flag is restored rather than cleared, since this can run while showAll is
    // already drawing.
    const bool wasShowing = m_showing;
    m_showing = true;
    for (const Binding &b : std::as_const(m_bindings))
        if (b.control != m_storingFrom && b.column.compare(column, Qt::CaseInsensitive) == 0)
            b.show(value);
    m_showing = wasShowing;
    // Runs after the flag is restored, so whatever a subclass stores from here does reach the row.
    columnChanged(column.toUpper(), value);
}

QLabel *DetailRowDialog::addLabel(const QString &text, QWidget *buddy)
{
    auto *label = new QLabel(text, this);
    label->setBuddy(buddy);
    // The label takes the buddy's name with its first three characters replaced: edtBroi gives
    // lblBroi, and lcbCasNomer gives lblCasNomer.
    if (buddy && !buddy->objectName().isEmpty())
        label->setObjectName(QStringLiteral("lbl") + buddy->objectName().mid(3));
    return label;
}

QToolButton *DetailRowDialog::addInfoButton(int code)
{
    auto *button = new QToolButton(this);
    button->setObjectName(QStringLiteral("btnInfo"));
    button->setProperty("infoCode", code);
    button->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    button->setIconSize(QSize(16, 16));
    button->setAutoRaise(true);
    button->setToolTip(kInfoHint);
    // Not a tab stop: the keyboard path through the fields stays as it is.
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QToolButton::clicked, this, [code] { openInfo(code); });
    return button;
}

void DetailRowDialog::openRow(int key)
{
    const QSqlDatabase db = database();
    m_row->setDatabase(db);
    // The file's declared lengths, which an old file may have narrower.
    for (const auto &[edit, column] : std::as_const(m_lengthLimited)) {
        // The length comes from the database file, else from the catalogue, else the largest
        // short. Example: length 100 gives maxLength 200 and a limit of 100 characters; 20000
        // gives a maxLength capped at 32767.
        int length = storage::declaredLength(db, m_table, column);
        if (length <= 0)
            if (const storage::ColumnDef *c = storage::ColumnCatalogue::find(m_table, column))
                length = c->length;
        if (length <= 0)
            length = std::numeric_limits<short>::max();
        edit->setMaxLength(qMin(CharacterLimitValidator::unitsFor(length),
                                int(std::numeric_limits<short>::max())));
        // This finds the validator that bindText parented to the edit.
        if (auto *limit = edit->findChild<CharacterLimitValidator *>())
            limit->setLimit(length);
    }
    // beforeOpen runs once the database is known and before the row opens, so subclasses can open
    // their lookup lists first.
    beforeOpen();
    storage::SetParamValue(*m_row, QStringLiteral("PK_CODE"), key);
    m_row->open();
}

void DetailRowDialog::finishCall()
{
    // The row is closed before showAll, so every control is emptied for the next call, and
    // afterCall runs last.
    m_row->close();
    showAll();
    afterCall();
}

int DetailRowDialog::AddItem(int viDeklaraciaCode)
{
    ensureBuilt();
    setWindowTitle(addCaption());
    m_declarationCode = viDeklaraciaCode;
    // Stays -1 when the dialog is cancelled. On accept, the key is read after save has posted the
    // row.
    int newCode = -1;
    try {
        openRow(-1);
        m_row->append();
        newRow(viDeklaraciaCode);
        showAll();
        afterOpen();
        if (exec() == QDialog::Accepted)
            newCode = m_row->value(m_row->keyColumn()).toInt();
    } catch (...) {
        finishCall();
        throw;
    }
    finishCall();
    return newCode;
}

bool DetailRowDialog::EditItem(int AItemCode)
{
    ensureBuilt();
    setWindowTitle(editCaption());
    bool saved = false;
    try {
        openRow(AItemCode);
        // A row deleted meanwhile raises kRowGone, which reaches the catch below and then the
        // caller.
        if (storage::IsDataSetEmpty(*m_row))
            throw DatabaseError(kRowGone);
        // The edited row's own declaration code is kept, as AddItem keeps the one it was given.
        m_declarationCode = m_row->value(QStringLiteral("DEKLARACIA_CODE")).toInt();
        m_row->edit();
        showAll();
        afterOpen();
        saved = exec() == QDialog::Accepted;
    } catch (...) {
        finishCall();
        throw;
    }
    finishCall();
    return saved;
}

bool DetailRowDialog::DeleteItem(int AItemCode)
{
    ensureBuilt();
    // Cancelling returns false without touching the database. A row already gone also gives false.
    if (dialogs().message(
            Dialogs::Icon::Question, kDeleteQuestion, Dialogs::Ok | Dialogs::Cancel, Dialogs::Ok) !=
        Dialogs::Ok)
        return false;
    bool deleted = false;
    try {
        m_row->setDatabase(database());
        storage::SetParamValue(*m_row, QStringLiteral("PK_CODE"), AItemCode);
        m_row->open();
        if (!storage::IsDataSetEmpty(*m_row)) {
            m_row->remove();
            deleted = true;
        }
    } catch (...) {
        m_row->close();
        throw;
    }
    m_row->close();
    return deleted;
}

void DetailRowDialog::done(int result)
{
    // A failed check keeps the dialog open; cancelling passes straight through.
    if (result == QDialog::Accepted && !acceptRow())
        return;
    QDialog::done(result);
}

bool DetailRowDialog::acceptRow()
{
    // The control being edited hands over its value first.
    m_btnOK->setFocus();
    // Each register combo's typed text must match an entry. The first that does not is reported,
    // then focused with its text selected.
    for (RegisterCombo *combo : findChildren<RegisterCombo *>()) {
        if (!combo->commitTyped()) {
            dialogs().error(kNoSuchEntry.arg(combo->currentText().trimmed()));
            combo->setFocus();
            combo->lineEdit()->selectAll();
            return false;
        }
    }
    try {
        // Checks run in this order and the first Error stops them: typed values, required fields,
        // the subclass's own checks, then the post. The message is shown and the dialog stays
        // open.
        checkTypedValues();
        try {
            storage::CheckRequiredFields(*m_row);
        } catch (const Error &) {
            // The user goes on where the value is missing, not on OK.
            focusColumn(storage::FirstMissingRequiredField(*m_row));
            throw;
        }
        ownChecks();
        save();
    } catch (const Error &e) {
        dialogs().error(e.message());
        return false;
    } catch (const std::exception &e) {
        dialogs().error(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

void DetailRowDialog::focusColumn(const QString &column)
{
    // Focus goes to the first enabled control bound to the column; when none is found, focus stays
    // on OK.
    for (const Binding &b : std::as_const(m_bindings))
        if (b.control && b.column.compare(column, Qt::CaseInsensitive) == 0 &&
            b.control->isEnabled()) {
            b.control->setFocus();
            return;
        }
}

void DetailRowDialog::save()
{
    if (isNewRow()) {
        // The key is taken as max + 1 inside the write transaction of the post.
        m_row->setValue(m_row->keyColumn(), QVariant());
        m_row->setValue(QStringLiteral("DEKLARACIA_CODE"), m_declarationCode);
    }
    m_row->post();
}

void DetailRowDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centred on the window it was opened from (the editor, not the register that owns the
    // dialog), every time, and never past that window's screen. The modal window under it
    // is asked first: the active one may still be this dialog, closed a moment ago.
    QWidget *owner = nullptr;
    // The first visible window that is not this dialog wins, modal before active, then the
    // parent's window.
    for (QWidget *w : {QApplication::activeModalWidget(), QApplication::activeWindow()})
        if (!owner && w && w != this && w->isVisible())
            owner = w;
    if (!owner && parentWidget() && parentWidget()->window()->isVisible())
        owner = parentWidget()->window();
    if (QScreen *s = owner ? owner->screen() : screen()) {
        const QRect screenArea = s->availableGeometry();
        const QRect around = owner ? owner->frameGeometry() : screenArea;
        QRect r(QPoint(), frameGeometry().size());
        r.moveCenter(around.center());
        // Example: a 600-wide dialog centred at x 1800 on a screen spanning 0 to 1919 would start
        // at 1500; the bound moves it to 1320, so its right edge meets the screen's.
        r.moveLeft(qBound(screenArea.left(), r.left(), screenArea.right() - r.width() + 1));
        r.moveTop(qBound(screenArea.top(), r.top(), screenArea.bottom() - r.height() + 1));
        move(r.topLeft());
    }
    // Each showing starts at the subclass's chosen control.
    if (QWidget *w = startControl())
        w->setFocus();
}

} // namespace kesp::declaration
