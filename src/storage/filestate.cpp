/*
 * Forwards state and transaction questions about a connection to the engine behind it.
 */
#include "filestate.h"

#include "engine.h"

namespace kesp::storage {

FileState fileState(const QSqlDatabase &db)
{
    return Engine::of(db).state(db);
}

bool inTransaction(const QSqlDatabase &db)
{
    return db.isOpen() && Engine::of(db).inTransaction(db);
}

} // namespace kesp::storage
