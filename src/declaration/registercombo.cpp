/*
 * An editable combo box whose entries come from a register list, with a vector of keys per entry
 * and a hash from key to entry. reload() rebuilds the entries and keeps the current key. showKey()
 * changes the index with m_updating raised, so it announces nothing, while index changes made by
 * the user emit keyChosen. When editing finishes, commitTyped() either picks an entry for the
 * typed text or marks the text as refused in red.
 */
#include "registercombo.h"

#include "listmodel.h"

#include <QCompleter>
#include <QLineEdit>

namespace kesp::declaration {

RegisterCombo::RegisterCombo(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(true);
    // Typed text never becomes a new entry; only the register's rows are entries.
    setInsertPolicy(QComboBox::NoInsert);
    // Long names must not widen the window; the pop-up shows them in full width.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(4);

    // The completer searches the combo's own model, so it matches the shown texts, codes included.
    auto *completer = new QCompleter(model(), this);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setFilterMode(Qt::MatchContains);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setMaxVisibleItems(15);
    setCompleter(completer);

    // m_updating silences this signal during reload() and showKey(); for index -1, value() gives a
    // null key.
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_updating)
            emit keyChosen(m_keys.value(index));
    });
    connect(lineEdit(), &QLineEdit::editingFinished, this, &RegisterCombo::commitTyped);
    // Any typed change removes the red mark until the next commit.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { setRefused(false); });
}

void RegisterCombo::setRegister(const storage::ListModel *list,
                                const QString &keyField,
                                const QString &shownField)
{
    m_list = list;
    m_keyField = keyField;
    m_shownField = shownField;
}

void RegisterCombo::reload()
{
    // The key is read before the entries are cleared, so after the rebuild the same row shows
    // again, or nothing if it is gone.
    const QVariant current = key();
    m_updating = true;
    clear();
    m_keys.clear();
    m_entryOfKey.clear();
    QStringList texts{m_noneText};
    m_keys.append(QVariant());
    const int rows = m_list ? m_list->rowCount() : 0;
    texts.reserve(rows + 1);
    m_keys.reserve(rows + 1);
    for (int i = 0; i < rows; ++i) {
        const QVariant k = m_list->value(i, m_keyField);
        // The entry number is the size before the append, so the first row is entry 1. For
        // duplicate keys, the later row wins.
        m_entryOfKey.insert(k.toLongLong(), int(m_keys.size()));
        m_keys.append(k);
        const QString shown = m_list->value(i, m_shownField).toString();
        const QString code =
            m_codeField.isEmpty() ? QString() : m_list->value(i, m_codeField).toString();
        // For example, code "12" and name "Sofia" show as "12 – Sofia".
        texts.append(code.isEmpty() ? shown : code + QStringLiteral(" – ") + shown);
    }
    addItems(texts);
    m_updating = false;
    showKey(current);
}

QVariant RegisterCombo::key() const
{
    return m_keys.value(currentIndex());
}

void RegisterCombo::showKey(const QVariant &key)
{
    // An unknown key falls back to entry 0, "nothing".
    const int entry = key.isNull() ? 0 : m_entryOfKey.value(key.toLongLong(), 0);
    m_updating = true;
    setCurrentIndex(entry);
    // Also drops text typed over the same entry.
    setEditText(itemText(entry));
    // A long name shows from its beginning.
    lineEdit()->setCursorPosition(0);
    setRefused(false);
    m_updating = false;
}

bool RegisterCombo::commitTyped()
{
    const QString typed = currentText();
    const int current = currentIndex();
    // The text still matches its entry, so there is nothing to take.
    if (typed == itemText(current)) {
        setRefused(false);
        // Passed through: the name shows from its beginning again.
        if (!hasFocus())
            lineEdit()->setCursorPosition(0);
        return true;
    }
    const int entry = typed.trimmed().isEmpty() ? 0 : entryOfTyped(typed);
    if (entry < 0) {
        setRefused(true);
        return false;
    }
    setRefused(false);
    // m_updating is false here, so the change emits keyChosen.
    if (entry != current)
        setCurrentIndex(entry); // announces the choice
    setEditText(itemText(entry));
    lineEdit()->setCursorPosition(0);
    return true;
}

int RegisterCombo::entryOfTyped(const QString &typed) const
{
    // MatchFixedString matches the whole text regardless of letter case.
    const int exact = findText(typed, Qt::MatchFixedString);
    if (exact >= 0)
        return exact;
    // What the search pop-up offers: the entries that contain the text.
    const QString wanted = typed.trimmed();
    int found = -1;
    // The search starts at 1, so the "nothing" entry never matches. A second match returns -1 at
    // once; for example, a fragment found in two names is refused.
    for (int i = 1; i < count(); ++i) {
        if (!itemText(i).contains(wanted, Qt::CaseInsensitive))
            continue;
        if (found >= 0)
            return -1;
        found = i;
    }
    return found;
}

void RegisterCombo::setRefused(bool refused)
{
    // If the mark is already in the wanted state, the palette is not rebuilt.
    if (refused == m_refused)
        return;
    m_refused = refused;
    QPalette p = lineEdit()->palette();
    if (refused)
        p.setColor(QPalette::Text, Qt::red);
    else
        p.setColor(QPalette::Text, palette().color(QPalette::Text));
    lineEdit()->setPalette(p);
    lineEdit()->setToolTip(refused ? QStringLiteral("Няма такъв елемент в списъка - изберете "
                                                    "от падащия списък.")
                                   : QString());
}

} // namespace kesp::declaration
