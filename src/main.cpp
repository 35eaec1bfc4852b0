#include "application.h"
#include "databaseconnection.h"
#include "databaselocation.h"
#include "dialogs.h"
#include "errors.h"
#include "fmparola.h"
#include "startup.h"

int main(int argc, char **argv)
{
    kesp::app::Application app(argc, argv);
    QString database;
    QString notice;
    QString passwordNotice;
    try {
        // A server the user chose serves from then on; the file otherwise.
        database = kesp::storage::rememberedConnection();
        if (!database.isEmpty() && !kesp::app::obtainServerPassword(database)) {
            // Without its password this session works on the file; the server stays the
            // choice for the next start.
            passwordNotice = QStringLiteral(
                "Без парола връзката със сървъра не е възможна. Програмата работи с файла на "
                "този компютър; изборът на сървъра остава за следващото стартиране.");
            database.clear();
        }
        if (database.isEmpty())
            database = kesp::storage::prepareDatabase(
                kesp::storage::DatabasePlaces::ofThisProgram(), &notice);
    } catch (const kesp::Error &e) {
        kesp::dialogs().error(e.message());
        return 1;
    }
    for (const QString &text : {passwordNotice, notice})
        if (!text.isEmpty())
            kesp::dialogs().warning(text);
    kesp::app::Startup startup;
    if (!startup.run(database))
        return 1;
    return startup.exec();
}
