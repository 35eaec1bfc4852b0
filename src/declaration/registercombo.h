#pragma once

#include <QComboBox>
#include <QHash>
#include <QVariant>
#include <QVector>

namespace kesp::storage {
class ListModel;
}

namespace kesp::declaration {

// A drop-down list over one field of a reference register. The first entry stands for
// "nothing chosen". Typing narrows a pop-up to the entries that contain the typed text,
// ignoring letter case (Cyrillic too). Leaving the list takes the entry the typed text
// names, or the one entry that contains it; a text that names no single entry is refused:
// it stays, in red, and the choice stays as it was.
class RegisterCombo : public QComboBox
{
    Q_OBJECT
public:
    explicit RegisterCombo(QWidget *parent = nullptr);

    void setNoneText(const QString &text) { m_noneText = text; }
    QString noneText() const { return m_noneText; }

    // The register and which of its fields are the key and the shown text.
    void
    setRegister(const storage::ListModel *list, const QString &keyField, const QString &shownField);
    // A field shown before each entry's text (a code), so that entries of the same text
    // can be told apart; none by default.
    void setCodeField(const QString &field) { m_codeField = field; }
    // Rebuilds the entries from the register (after it was opened or closed).
    void reload();

    // The chosen row's key; null when nothing is chosen.
    QVariant key() const;
    // Shows the row of a key (nothing chosen for null or an unknown key); announces nothing.
    void showKey(const QVariant &key);

    // Takes the typed text: an entry of exactly that text (any letter case), else the only
    // entry that contains it, is chosen; blank text chooses nothing. False when the text
    // names no single entry: it is refused and left in the list for the user to correct.
    bool commitTyped();
    // True while the list shows a refused text.
    bool isRefused() const { return m_refused; }

signals:
    // The user chose another entry (by list, keys, pop-up or typed text).
    void keyChosen(const QVariant &key);

private:
    const storage::ListModel *m_list = nullptr;
    QString m_keyField;
    QString m_shownField;
    QString m_codeField;
    QString m_noneText;
    QVector<QVariant> m_keys; // per entry; entry 0 is "nothing"
    QHash<qlonglong, int> m_entryOfKey;
    bool m_updating = false;
    bool m_refused = false;

    int entryOfTyped(const QString &typed) const;
    void setRefused(bool refused);
};

} // namespace kesp::declaration
