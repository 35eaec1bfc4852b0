#pragma once

#include <QSqlDatabase>
#include <QString>

namespace kesp::test {

// What a test asks of a database alike on either engine.

// Every table's rows, read through a connection of its own (so only what was committed),
// each row's columns by name, a table's rows sorted: two readings are equal exactly when no
// row was added, changed or removed anywhere.
QString everyRow(const QString &database);

// Makes each insert into `table` for which `condition` holds (on the new row's columns,
// written new.COLUMN; empty for every insert) fail with the error "refused", as a database
// that refuses a write does.
void refuseInserts(const QSqlDatabase &db, const QString &table, const QString &condition = {});

} // namespace kesp::test
