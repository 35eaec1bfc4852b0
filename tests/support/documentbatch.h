#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace kesp::test {

// A batch such as an accountant's office files: `valid` declarations that every rule
// accepts and then `breaking` ones that break a rule each (the year is out of range), every
// one for an employer of its own (a valid identifier, a name with its number). Codes
// 1, 2, …; returns the codes of the breaking ones.
QList<int> writeDocumentBatch(const QSqlDatabase &db, int valid, int breaking);

// The n-th (from 0) valid company identifier in a fixed sequence.
QString validEik(int n);

} // namespace kesp::test
