#include "filestate.h"

#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

namespace kesp::storage {

namespace {

qint64 pragmaNumber(sqlite3 *handle, const char *pragma)
{
    qint64 out = -1;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(handle, pragma, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        out = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return out;
}

sqlite3 *handleOf(const QSqlDatabase &db)
{
    const QVariant h = db.isOpen() && db.driver() ? db.driver()->handle() : QVariant();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(h.constData());
}

} // namespace

FileState fileState(const QSqlDatabase &db)
{
    FileState s;
    sqlite3 *handle = handleOf(db);
    if (!handle)
        return s;
    // Straight through the engine: asked once per reading, it should cost next to nothing.
    s.dataVersion = pragmaNumber(handle, "PRAGMA data_version");
    s.schemaVersion = pragmaNumber(handle, "PRAGMA schema_version");
    s.changes = sqlite3_total_changes(handle);
    return s;
}

bool inTransaction(const QSqlDatabase &db)
{
    sqlite3 *handle = handleOf(db);
    return handle && sqlite3_get_autocommit(handle) == 0;
}

} // namespace kesp::storage
