#pragma once

#include <QSqlDatabase>

namespace kesp::test {

// A declaration with every column of both rows set and rows in all six lists, keys given:
// managers 11 and 12, activities 21 and 22, subdivisions 31 and 32, rest breaks 41 to 43,
// agents of item 4 51 and of item 11 61. A column's value follows from its name and kind
// (integers: the sum of the name's character codes; yes/no: whether that sum is odd;
// texts: "т" and the sum), apart from a few columns that carry the cases worth seeing:
// markup characters, an empty text, line breaks of every kind, a negative number, dates.
void insertFullDeclaration(const QSqlDatabase &db, int code);

// A notification that passes its checks: the few columns its editor fills, nothing in
// DEKLARACIA2, no lists.
void insertNotification(const QSqlDatabase &db, int code);

} // namespace kesp::test
