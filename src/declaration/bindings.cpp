/*
 * Ties form controls to columns of a RowSource. Each Binding loads the column's value into its
 * control, compares what the control shows with what was loaded, and writes it back on commit
 * while the row is being edited. Subclasses for line edits, memos, check boxes, radio groups and
 * lookup combos supply show and shown and add their own input rules. A BindingSet owns the
 * bindings and reloads them when their RowSource reports a changed value, a new current row,
 * opening or a state change. It routes user clicks through its action runner, so a click and its
 * reactions form one action.
 */
#include "bindings.h"

#include "characterlimitvalidator.h"
#include "characters.h"
#include "columncatalogue.h"
#include "datasetroutines.h"
#include "listmodel.h"
#include "rowsource.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>

#include <limits>

namespace kesp::declaration {

using storage::isEditing;
using storage::sameValue;

// ---------------------------------------------------------------------------------------

Binding::Binding(QWidget *control, storage::RowSource *rows, const QString &column, int fieldCode)
    : m_control(control)
    , m_rows(rows)
    , m_column(column)
    , m_fieldCode(fieldCode)
{
    // The field code is kept as a property of the widget, so code that has only the widget can
    // read it.
    control->setProperty("fieldCode", fieldCode);
}

Binding::~Binding() = default;

bool Binding::rowIsEditing() const
{
    return isEditing(m_rows);
}

void Binding::load()
{
    if (!m_control)
        return;
    // A missing or closed row source shows as empty.
    const QVariant value = m_rows && m_rows->isOpen() ? m_rows->value(m_column) : QVariant();
    // While show runs, m_loading is above zero. Handlers of the control's own change signals use
    // isLoading to tell a load from user input.
    ++m_loading;
    m_loaded = value;
    show(value);
    --m_loading;
}

bool Binding::isPending() const
{
    // Pending means the control shows something other than what the last load put there, compared
    // with sameValue.
    return !sameValue(shown(), m_loaded);
}

bool Binding::commit()
{
    // Nothing is written when the control is gone, the row is not being edited, or the control is
    // unchanged. The result tells whether a value was assigned.
    if (!m_control || !rowIsEditing() || !isPending())
        return false;
    m_rows->setValue(m_column, shown());
    return true;
}

void Binding::clearColumn()
{
    m_rows->setValue(m_column, QVariant());
}

void Binding::userAction(const std::function<void()> &action)
{
    // Without a set, the action runs directly and is not grouped with anything.
    if (m_set)
        m_set->runAction(action);
    else
        action();
}

// ---------------------------------------------------------------------------------------

QValidator::State CountValidator::validate(QString &input, int &) const
{
    // An empty count is acceptable, and LineEditBinding::shown turns it into null.
    if (input.isEmpty())
        return Acceptable;
    // The ten-digit limit keeps toLongLong from overflowing. 2147483648 has ten digits but is
    // above the int maximum, so it is refused below.
    if (input.size() > 10)
        return Invalid;
    for (const QChar ch : std::as_const(input))
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return Invalid;
    return input.toLongLong() <= std::numeric_limits<int>::max() ? Acceptable : Invalid;
}

QString CountValidator::refusedText()
{
    return QStringLiteral("В полето се въвежда брой: само цифри, до 2147483647.");
}

void CountValidator::sayRefused(QLineEdit *edit)
{
    if (!edit)
        return;
    QApplication::beep();
    // The tip appears just below the edit's left edge.
    QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())), refusedText(), edit);
}

void CountValidator::watch(QLineEdit *edit)
{
    // inputRejected is emitted when the validator refuses what was typed or pasted, and the
    // refusal is then explained.
    QObject::connect(edit, &QLineEdit::inputRejected, edit, [edit] { sayRefused(edit); });
}

// ---------------------------------------------------------------------------------------

LineEditBinding::LineEditBinding(
    QLineEdit *edit, storage::RowSource *rows, const QString &column, int fieldCode, Kind kind)
    : Binding(edit, rows, column, fieldCode)
    , m_kind(kind)
{
    switch (kind) {
    case Kind::Text:
        // A text column with a known length gets both the edit's unit limit and the character
        // validator.
        if (const storage::ColumnDef *c = storage::ColumnCatalogue::find(rows->table(), column);
            c && c->length > 0) {
            // The column's length counts characters; an emoji is two units of the edit.
            edit->setMaxLength(CharacterLimitValidator::unitsFor(c->length));
            edit->setValidator(new CharacterLimitValidator(c->length, edit));
        }
        break;
    case Kind::Integer:
        edit->setValidator(new QIntValidator(edit));
        break;
    case Kind::Count:
        edit->setValidator(new CountValidator(edit));
        CountValidator::watch(edit);
        // The filter refuses non-digit keys before the validator sees them, and selects the count
        // whenever the edit gains focus.
        edit->installEventFilter(this);
        break;
    }
}

QLineEdit *LineEditBinding::edit() const
{
    return static_cast<QLineEdit *>(control());
}

bool LineEditBinding::isPending() const
{
    // The text itself is compared, not a converted value. Typing "007" over a stored 7 therefore
    // counts as pending.
    return edit() && edit()->text() != m_loadedText;
}

QVariant LineEditBinding::shown() const
{
    const QString text = edit()->text();
    if (text.isEmpty())
        return {};
    // The count goes to the row as a 64-bit integer, and CountValidator has already kept it within
    // int range.
    if (m_kind == Kind::Count)
        return text.toLongLong();
    // An integer edit hands its text on; the row refuses what is not a 32-bit number.
    return text;
}

void LineEditBinding::show(const QVariant &value)
{
    edit()->setText(value.isNull() ? QString() : value.toString());
    // The caret goes to the start, so a long text shows its beginning.
    edit()->setCursorPosition(0);
    // A stored text longer than the edit allows is shown cut, but stays as stored until
    // the user changes it.
    m_loadedText = edit()->text();
}

bool LineEditBinding::WordEditOnKeyPress(QObject *, QEvent *event)
{
    // Returns true, meaning refuse, only for a key press that types at least one non-digit
    // character. Editing keys, shortcuts and keys without text pass.
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    switch (key->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return false;
    default:
        break;
    }
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false; // shortcuts (copy, select all) are not typed characters
    const QString text = key->text();
    if (text.isEmpty())
        return false; // navigation keys
    for (const QChar ch : text)
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return true;
    return false;
}

bool LineEditBinding::eventFilter(QObject *watched, QEvent *event)
{
    // A refused key is consumed, the user hears a beep and sees the reason.
    if (watched == control() && WordEditOnKeyPress(watched, event)) {
        CountValidator::sayRefused(edit());
        return true;
    }
    // A count entered by click or Tab is selected whole, so typing replaces it (a caret
    // before a right-aligned "0" would make 30 into 300). After the click has placed the
    // caret, hence queued.
    if (watched == control() && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, edit(), [e = QPointer<QLineEdit>(edit())] {
            if (e && e->hasFocus())
                e->selectAll();
        });
    return Binding::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------

MemoBinding::MemoBinding(QPlainTextEdit *memo,
                         storage::RowSource *rows,
                         const QString &column,
                         int fieldCode)
    : Binding(memo, rows, column, fieldCode)
{
    // Only a column with a known length gets the limit. Without one, m_limit stays as declared and
    // nothing is trimmed.
    if (const storage::ColumnDef *c = storage::ColumnCatalogue::find(rows->table(), column);
        c && c->length > 0) {
        m_limit = c->length;
        // contentsChange gives where the change happened and how much was added. The removed count
        // is not needed.
        connect(memo->document(),
                &QTextDocument::contentsChange,
                this,
                [this](int position, int, int added) { keepWithinLimit(position, added); });
    }
}

void MemoBinding::keepWithinLimit(int position, int added)
{
    // A stored text is shown as it is; only the user's input is held to the limit.
    if (m_trimming || isLoading() || added <= 0 || !memo())
        return;
    const QString text = memo()->toPlainText();
    // characterCount counts a surrogate pair as one character, matching the column's length, so
    // excess is in characters, not UTF-16 units.
    int excess = characterCount(text) - m_limit;
    if (excess <= 0)
        return;
    // Whole characters from the end of what was just put in, never a half of a pair.
    int end = qMin(position + added, int(text.size()));
    // Example: limit 5, "abc" stored, "defg" pasted at 3. Then position is 3, added is 4, the
    // count is 7 and excess is 2. end is 7, start steps back to 5, and "fg" is removed.
    int start = end;
    while (excess > 0 && start > position) {
        // A low surrogate preceded by a high one inside the added range is removed as one step, so
        // no half pair is left.
        const bool pair = start - position >= 2 && text.at(start - 1).isLowSurrogate() &&
                          text.at(start - 2).isHighSurrogate();
        start -= pair ? 2 : 1;
        --excess;
    }
    // The loop never goes before position. If the added range is too short to cover the excess,
    // the stored text stays over the limit rather than losing characters.
    if (start == end)
        return;
    // m_trimming keeps the removal's own contentsChange from starting another trim.
    m_trimming = true;
    QTextCursor cursor(memo()->document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    m_trimming = false;
    // The caret moves to the end of the input that was kept.
    QTextCursor caret = memo()->textCursor();
    caret.setPosition(start);
    memo()->setTextCursor(caret);
}

QPlainTextEdit *MemoBinding::memo() const
{
    return static_cast<QPlainTextEdit *>(control());
}

bool MemoBinding::isPending() const
{
    return memo() && memo()->toPlainText() != m_loadedText;
}

QVariant MemoBinding::shown() const
{
    const QString text = memo()->toPlainText();
    return text.isEmpty() ? QVariant() : QVariant(text);
}

void MemoBinding::show(const QVariant &value)
{
    const QString text = value.isNull() ? QString() : value.toString();
    // The column took what the user is typing: the caret and the undo steps stay.
    if (!(memo()->hasFocus() && memo()->toPlainText() == text))
        memo()->setPlainText(text);
    // The text is read back from the widget, so isPending compares against exactly what the widget
    // holds.
    m_loadedText = memo()->toPlainText();
}

// ---------------------------------------------------------------------------------------

CheckBinding::CheckBinding(
    QCheckBox *check, storage::RowSource *rows, const QString &column, int fieldCode, MarkKind kind)
    : Binding(check, rows, column, fieldCode)
    , m_kind(kind)
{
    connect(check, &QCheckBox::clicked, this, &CheckBinding::clicked);
}

QCheckBox *CheckBinding::check() const
{
    return static_cast<QCheckBox *>(control());
}

void CheckBinding::onClick(std::function<void(bool)> reaction)
{
    m_clickReactions.push_back(std::move(reaction));
}

void CheckBinding::clearColumn()
{
    // A check column is cleared to false, not to null.
    rows()->setValue(column(), false);
}

QVariant CheckBinding::shown() const
{
    return check()->isChecked();
}

void CheckBinding::show(const QVariant &value)
{
    // A null column shows as unchecked.
    check()->setChecked(!value.isNull() && value.toBool());
}

void CheckBinding::clicked(bool checked)
{
    // Reactions run first and may change or store the state, so the check and the edit state are
    // read again after them.
    userAction([this, checked] {
        for (const auto &reaction : m_clickReactions)
            reaction(checked);
        if (!check() || !rowIsEditing())
            return;
        const bool state = check()->isChecked();
        // A reaction may have stored the state itself; one assignment is enough.
        if (!sameValue(rows()->value(column()), state))
            rows()->setValue(column(), state);
    });
}

// ---------------------------------------------------------------------------------------

RadioBinding::RadioBinding(QGroupBox *group,
                           storage::RowSource *rows,
                           const QString &column,
                           int fieldCode,
                           const QList<Choice> &choices,
                           int columns)
    : Binding(group, rows, column, fieldCode)
    , m_buttons(new QButtonGroup(this))
{
    auto *layout = new QGridLayout(group);
    // A group without a title gets a smaller top margin.
    layout->setContentsMargins(6, group->title().isEmpty() ? 4 : 6, 6, 4);
    layout->setHorizontalSpacing(16);
    layout->setVerticalSpacing(2);
    // Ceiling division with at least one column. For 7 choices in 3 columns, perColumn is 3.
    // Buttons fill each column downwards, so index 4 lands in row 1, column 1.
    const int perColumn = (int(choices.size()) + qMax(1, columns) - 1) / qMax(1, columns);
    for (int i = 0; i < choices.size(); ++i) {
        auto *button = new QRadioButton(choices.at(i).caption, group);
        button->setObjectName(group->objectName() + QLatin1Char('_') +
                              QString::number(choices.at(i).value));
        // A button's id is its choice's value, so checkedId gives the value to store directly.
        m_buttons->addButton(button, choices.at(i).value);
        layout->addWidget(button, i % qMax(1, perColumn), i / qMax(1, perColumn));
    }
    // A stretching empty column after the last one keeps the buttons packed to the left.
    layout->setColumnStretch(qMax(1, columns), 1);
    connect(m_buttons, &QButtonGroup::idClicked, this, [this](int id) {
        userAction([this, id] {
            // Change reactions run before click reactions, so click handlers see listeners already
            // told of the new value.
            notifyIfChanged();
            for (const auto &reaction : m_clickReactions)
                reaction(id);
        });
    });
}

QGroupBox *RadioBinding::group() const
{
    return static_cast<QGroupBox *>(control());
}

QAbstractButton *RadioBinding::button(int value) const
{
    return m_buttons->button(value);
}

bool RadioBinding::isPending() const
{
    return Binding::isPending();
}

void RadioBinding::onChange(std::function<void(const QVariant &)> reaction)
{
    m_changeReactions.push_back(std::move(reaction));
}

void RadioBinding::onClick(std::function<void(int)> reaction)
{
    m_clickReactions.push_back(std::move(reaction));
}

QVariant RadioBinding::shown() const
{
    const int id = m_buttons->checkedId();
    return id == -1 ? QVariant() : QVariant(id);
}

void RadioBinding::setChecked(const QVariant &value)
{
    QAbstractButton *b = value.isNull() ? nullptr : m_buttons->button(value.toInt());
    if (b) {
        b->setChecked(true);
        return;
    }
    // An exclusive group cannot uncheck its last button by itself.
    m_buttons->setExclusive(false);
    // An exclusive group cannot clear its last checked button, so exclusivity is turned off while
    // all buttons are cleared and then restored.
    for (QAbstractButton *button : m_buttons->buttons())
        button->setChecked(false);
    m_buttons->setExclusive(true);
}

void RadioBinding::show(const QVariant &value)
{
    setChecked(value);
    // Loading also fires change reactions when the shown value differs from the last one reported.
    notifyIfChanged();
}

void RadioBinding::setShownValue(const QVariant &value)
{
    setChecked(value);
    notifyIfChanged();
}

void RadioBinding::notifyIfChanged()
{
    const QVariant now = shown();
    // m_lastShown filters repeats: loading the same value again notifies nobody.
    if (sameValue(now, m_lastShown))
        return;
    m_lastShown = now;
    for (const auto &reaction : m_changeReactions)
        reaction(now);
}

// ---------------------------------------------------------------------------------------

LookupBinding::LookupBinding(QComboBox *combo,
                             storage::RowSource *rows,
                             const QString &column,
                             int fieldCode,
                             storage::ListModel *list,
                             const QString &keyField,
                             const QString &nameField,
                             bool clearOnDelete)
    : Binding(combo, rows, column, fieldCode)
    , m_list(list)
    , m_keyField(keyField)
    , m_nameField(nameField)
    , m_clearOnDelete(clearOnDelete)
{
    int nameColumn = -1;
    // If several columns match the name field, the last one wins.
    for (int i = 0; i < list->columns().size(); ++i)
        if (list->columns().at(i).field.compare(nameField, Qt::CaseInsensitive) == 0)
            nameColumn = i;
    // A list without a column for the name field gets one appended, so the combo has text to
    // display.
    if (nameColumn < 0) {
        auto columns = list->columns();
        columns.append({nameField, QString()});
        list->setColumns(columns);
        nameColumn = int(columns.size()) - 1;
    }
    combo->setModel(list);
    combo->setModelColumn(nameColumn);
    // Nothing is selected until the first load.
    combo->setCurrentIndex(-1);
    combo->installEventFilter(this);
    // activated is emitted only for the user's choice, not for setCurrentIndex in show, so loading
    // never writes back.
    connect(combo, &QComboBox::activated, this, [this] { userAction([this] { chosen(); }); });
    // A re-read list (another region's places) shows the stored key again, or nothing.
    connect(list, &QAbstractItemModel::modelReset, this, [this] { load(); });
}

QComboBox *LookupBinding::combo() const
{
    return static_cast<QComboBox *>(control());
}

QVariant LookupBinding::shown() const
{
    const int row = combo()->currentIndex();
    if (row < 0)
        return {};
    const QVariant key = m_list->value(row, m_keyField);
    // The stored key is converted to int; a null key stays null.
    return key.isNull() ? QVariant() : QVariant(key.toInt());
}

void LookupBinding::show(const QVariant &value)
{
    // A null value selects nothing.
    const int row = value.isNull() ? -1 : m_list->rowOfValue(m_keyField, value);
    combo()->setCurrentIndex(row);
}

void LookupBinding::chosen()
{
    if (!combo())
        return;
    // When the row is not being edited, the user's choice is undone by showing the stored value
    // again.
    if (!rowIsEditing()) {
        load();
        return;
    }
    const QVariant value = shown();
    // Choosing the stored entry again assigns nothing and emits nothing.
    if (sameValue(value, rows()->value(column())))
        return;
    rows()->setValue(column(), value);
    // shownNameAssigned is emitted only after a real assignment.
    if (set())
        emit set()->shownNameAssigned(this);
}

bool LookupBinding::eventFilter(QObject *watched, QEvent *event)
{
    // Delete is always consumed. It clears the choice only when clearOnDelete was given.
    if (watched == control() && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        if (m_clearOnDelete) {
            userAction([this] {
                combo()->setCurrentIndex(-1);
                chosen();
            });
        }
        return true;
    }
    return Binding::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------

BindingSet::BindingSet(QObject *parent)
    : QObject(parent)
{
}

BindingSet::~BindingSet() = default;

void BindingSet::adopt(std::unique_ptr<Binding> binding)
{
    // The set is attached before the first load, so actions started during that load already go
    // through runAction.
    binding->m_set = this;
    m_byControl.insert(binding->control(), binding.get());
    // Several bindings usually share a row source; watch connects each source only once.
    watch(binding->rows());
    binding->load();
    m_bindings.push_back(std::move(binding));
}

void BindingSet::watch(storage::RowSource *rows)
{
    if (!rows || m_watched.contains(rows))
        return;
    m_watched.append(rows);
    using storage::RowSource;
    // Only bindings on the changed column reload; the column name is matched without regard to
    // case.
    connect(rows, &RowSource::valueChanged, this, [this, rows](const QString &column) {
        for (Binding *b : byColumn(rows, column))
            b->load();
    });
    connect(rows, &RowSource::opened, this, [this, rows] { reloadAll(rows); });
    connect(rows, &RowSource::currentChanged, this, [this, rows] { reloadAll(rows); });
    connect(rows, &RowSource::stateChanged, this, [this, rows](RowSource::State s) {
        // A closed source or a newly inserted row changes every column at once, so every binding
        // on that source reloads.
        if (s == RowSource::State::Closed || s == RowSource::State::Insert)
            reloadAll(rows);
    });
}

Binding *BindingSet::byControl(const QWidget *control) const
{
    return m_byControl.value(control, nullptr);
}

Binding *BindingSet::byName(const QString &controlName) const
{
    for (const auto &b : m_bindings)
        if (b->control() && b->control()->objectName() == controlName)
            return b.get();
    return nullptr;
}

Binding *BindingSet::owning(const QWidget *widget) const
{
    // Walks up from the widget to its window. The widget itself always counts, but an ancestor's
    // binding counts only when it ownsChildFocus.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        // The nearest bound ancestor decides the answer; no binding further up is tried.
        if (Binding *b = byControl(w))
            return (w == widget || b->ownsChildFocus()) ? b : nullptr;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

QList<Binding *> BindingSet::byColumn(const storage::RowSource *rows, const QString &column) const
{
    QList<Binding *> out;
    for (const auto &b : m_bindings)
        if (b->rows() == rows && b->column().compare(column, Qt::CaseInsensitive) == 0)
            out.append(b.get());
    return out;
}

QList<Binding *> BindingSet::all() const
{
    QList<Binding *> out;
    out.reserve(qsizetype(m_bindings.size()));
    for (const auto &b : m_bindings)
        out.append(b.get());
    return out;
}

void BindingSet::commitAll()
{
    // Only pending bindings commit, and each one checks again that its row is being edited.
    for (const auto &b : m_bindings)
        if (b->isPending())
            b->commit();
}

void BindingSet::reloadAll(const storage::RowSource *rows)
{
    for (const auto &b : m_bindings)
        if (b->rows() == rows)
            b->load();
}

void BindingSet::runAction(const std::function<void()> &action)
{
    // Without a runner, the action runs directly.
    if (m_runner)
        m_runner(action);
    else
        action();
}

} // namespace kesp::declaration
