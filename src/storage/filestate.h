#pragma once

#include <QSqlDatabase>

namespace kesp::storage {

// What a reading of the file is compared by: the file's data version (it moves when
// another connection commits), this connection's count of changed rows and the version of
// the file's tables. Two equal states mean nothing was written in between, from here or
// elsewhere.
struct FileState
{
    qint64 dataVersion = -1;
    qint64 changes = -1;
    qint64 schemaVersion = -1;
    bool isKnown() const { return dataVersion >= 0 && changes >= 0 && schemaVersion >= 0; }
    bool operator==(const FileState &) const = default;
};

// The state of the file behind a connection now; unknown when it cannot be told.
FileState fileState(const QSqlDatabase &db);
// True while the connection is inside a transaction: what it reads may still be rolled
// back, which the state above does not tell.
bool inTransaction(const QSqlDatabase &db);

} // namespace kesp::storage
