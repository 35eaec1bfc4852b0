#pragma once

#include <QString>

namespace kesp {

// Text lengths of the database count characters (Unicode code points), not the UTF-16
// units of a QString: an emoji is one character and two units.
int characterCount(const QString &text);

// Whether XML 1.0 can carry the character: tab, the line breaks and every other character
// but the remaining controls, halves of characters, U+FFFE and U+FFFF.
bool carriedByXml(char32_t c);

// The first character of the text that XML 1.0 cannot carry (an unpaired half counts as
// itself), or -1 when every one can be carried.
qint64 firstCharacterNotCarried(const QString &text);

// The text without the characters the program can neither store as UTF-8 nor write to
// its file: halves of characters (unpaired surrogates), the controls other than tab and
// the line breaks, U+FFFE and U+FFFF. They stand for nothing the user typed.
QString withoutBrokenCharacters(const QString &text);

// A text as a document stores it: every line break (CR LF, a lone CR or LF) as one LF,
// which is also how an XML parser reads any line break back from the file.
QString withStoredLineBreaks(const QString &text);

} // namespace kesp
