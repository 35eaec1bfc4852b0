#pragma once

#include <QVariant>

struct sqlite3_stmt;

namespace kesp::storage {

// Binds one value as the engine's driver would: numbers as numbers, bytes as a blob,
// anything else as text; null for a null value. Returns SQLite's result code.
int bindSqliteValue(sqlite3_stmt *st, int index, const QVariant &value);

} // namespace kesp::storage
