#pragma once

#include <QSqlDatabase>

namespace kesp::storage {

struct CopySummary
{
    int documents = 0; // documents written to the target
    qint64 rows = 0;   // rows written in all
};

// Copies one database of the program into another, file or server alike, in one
// transaction on the target. Without `append`: every table — documents with their lists,
// the registers, the rule and help texts — replaces the target's, keys kept, so that a
// copy there and back gives the same data; a target that already holds documents is
// refused. With `append`: the documents only, added with new keys as an import gives them.
// Throws Error; the target is then unchanged.
CopySummary copyDatabase(const QSqlDatabase &from, const QSqlDatabase &to, bool append);

} // namespace kesp::storage
