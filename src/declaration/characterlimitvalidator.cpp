#include "characterlimitvalidator.h"

#include "characters.h"

namespace kesp {

CharacterLimitValidator::CharacterLimitValidator(int limit, QObject *parent)
    : QValidator(parent)
    , m_limit(limit)
{
}

QValidator::State CharacterLimitValidator::validate(QString &input, int &pos) const
{
    QString text = withoutBrokenCharacters(input);
    if (text.size() != input.size())
        pos = int(qMin<qsizetype>(pos, text.size()));
    int excess = characterCount(text) - m_limit;
    // Drop whole characters just before the cursor: the end of what was typed or pasted.
    while (excess > 0 && pos > 0) {
        const int width =
            pos >= 2 && text.at(pos - 1).isLowSurrogate() && text.at(pos - 2).isHighSurrogate() ? 2
                                                                                                : 1;
        text.remove(pos - width, width);
        pos -= width;
        --excess;
    }
    // A text set as a whole and too long keeps its beginning.
    while (excess > 0 && !text.isEmpty()) {
        const int width = text.size() >= 2 && text.back().isLowSurrogate() &&
                                  text.at(text.size() - 2).isHighSurrogate()
                              ? 2
                              : 1;
        text.chop(width);
        --excess;
    }
    input = text;
    pos = int(qMin<qsizetype>(pos, input.size()));
    return Acceptable;
}

} // namespace kesp
