#include "application.h"
#include "databaseconnection.h"
#include "databaselocation.h"
#include "dialogs.h"
#include "errors.h"
#include "startup.h"

int main(int argc, char **argv)
{
    kesp::app::Application app(argc, argv);
    QString database;
    QString notice;
    try {
        // A server the user chose serves from then on; the file otherwise.
        database = kesp::storage::rememberedConnection();
        if (database.isEmpty())
            database = kesp::storage::prepareDatabase(
                kesp::storage::DatabasePlaces::ofThisProgram(), &notice);
    } catch (const kesp::Error &e) {
        kesp::dialogs().error(e.message());
        return 1;
    }
    if (!notice.isEmpty())
        kesp::dialogs().warning(notice);
    kesp::app::Startup startup;
    if (!startup.run(database))
        return 1;
    return startup.exec();
}
