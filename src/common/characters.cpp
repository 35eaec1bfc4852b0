/*
 * Checks and cleans text the way XML 1.0 and the database see it: in code points rather than
 * UTF-16 units, and by which characters XML can carry. Each scan pairs a high surrogate with a low
 * one that follows it and treats any other surrogate as a lone unit, which XML cannot carry.
 */
#include "characters.h"

namespace kesp {

int characterCount(const QString &text)
{
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // "a" plus one emoji is three units but two characters.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

bool carriedByXml(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

qint64 firstCharacterNotCarried(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        // The unit's own value is returned, so an unpaired half reports a value from 0xD800 to
        // 0xDFFF.
        if (!carriedByXml(ch.unicode()))
            return ch.unicode();
    }
    return -1;
}

QString withoutBrokenCharacters(const QString &text)
{
    // Most texts have nothing to drop: handed back as they are.
    if (firstCharacterNotCarried(text) < 0)
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += ch;
            out += text.at(++i);
        } else if (carriedByXml(ch.unicode())) {
            out += ch;
        }
    }
    return out;
}

QString withStoredLineBreaks(const QString &text)
{
    if (!text.contains(QLatin1Char('\r')))
        return text;
    QString out = text;
    // CR LF first, so "a\r\nb\rc" gives "a\nb\nc"; doing the lone-CR step first would turn each CR
    // LF into two LFs.
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

} // namespace kesp
