/*
 * Picks the engine instance for a connection by its Qt driver name.
 */
#include "engine.h"

namespace kesp::storage {

const Engine &Engine::of(const QSqlDatabase &db)
{
    if (db.driverName() == Engine::postgres().driverName())
        return postgres();
    return sqlite();
}

} // namespace kesp::storage
