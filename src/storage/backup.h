#pragma once

#include <QString>

namespace kesp::storage {

// Writes a consistent copy of the database `from` to the new file `to` with SQLite's online
// backup, while the program may have `from` open and be saving. The copy is one
// self-contained file, checked before it gets its name; an existing `to` is refused so that
// a working database is never overwritten by mistake. Throws Error naming the file at fault.
void backupDatabase(const QString &from, const QString &to);

} // namespace kesp::storage
