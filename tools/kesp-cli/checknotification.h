#pragma once

#include <QSqlDatabase>
#include <QStringList>
#include <QTextStream>

#include <optional>

namespace kesp::cli {

// The check of one document when it is a notification: its eight fixed checks over the row
// as stored, each failed text on a line of its own. Nothing when the document is not a
// notification (declarations go through the rule catalogue instead). Otherwise the exit
// code: 0 when every check passes, 1 when one fails. Throws DatabaseError for a missing
// document.
std::optional<int> checkNotification(const QSqlDatabase &db, int code, QTextStream &out);

} // namespace kesp::cli
