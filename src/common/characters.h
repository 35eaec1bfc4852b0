#pragma once

#include <QString>
#include <QValidator>

namespace kesp {

// Text lengths of the database count characters (Unicode code points), not the UTF-16
// units of a QString: an emoji is one character and two units.
int characterCount(const QString &text);

// The text without halves of characters (unpaired surrogates), which cannot be stored as
// UTF-8 and stand for nothing the user typed.
QString withoutBrokenCharacters(const QString &text);

// Keeps a line edit's text within a number of characters, as maxLength would if it
// counted characters: what goes beyond the limit is dropped from the text just inserted,
// whole characters only. The edit's own maxLength must leave room for two units a
// character (unitsFor).
class CharacterLimitValidator : public QValidator
{
    Q_OBJECT
public:
    CharacterLimitValidator(int limit, QObject *parent = nullptr);
    int limit() const { return m_limit; }
    void setLimit(int limit) { m_limit = limit; }
    // A maxLength that never cuts before the character limit does.
    static int unitsFor(int characters) { return characters * 2; }

    State validate(QString &input, int &pos) const override;

private:
    int m_limit;
};

} // namespace kesp
