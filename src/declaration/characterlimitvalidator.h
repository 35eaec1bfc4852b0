#pragma once

#include <QValidator>

namespace kesp {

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
