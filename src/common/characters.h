#pragma once

#include <QString>

namespace kesp {

// Text lengths of the database count characters (Unicode code points), not the UTF-16
// units of a QString: an emoji is one character and two units.
int characterCount(const QString &text);

// The text without halves of characters (unpaired surrogates), which cannot be stored as
// UTF-8 and stand for nothing the user typed.
QString withoutBrokenCharacters(const QString &text);

} // namespace kesp
