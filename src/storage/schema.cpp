#include "schema.h"

#include "database.h"
#include "engine.h"
#include "errors.h"
#include "filingstate.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlQuery>

#include <algorithm>

namespace kesp::storage {

QString columnDefinition(const QString &name, ColumnType type, int length)
{
    return Engine::sqlite().columnDefinition(name, type, length);
}

QString columnDefinition(const QSqlDatabase &db, const QString &name, ColumnType type, int length)
{
    return Engine::of(db).columnDefinition(name, type, length);
}

bool parseTypeWord(const QString &word, ColumnType *type, int *length)
{
    const QString w = word.trimmed().toLower();
    *length = 0;
    static const QRegularExpression text(QStringLiteral("^text\\s*\\((\\d+)\\)$"));
    if (const auto m = text.match(w); m.hasMatch()) {
        *type = ColumnType::Text;
        *length = m.captured(1).toInt();
        return *length > 0;
    }
    if (w == QLatin1String("yesno") || w == QLatin1String("yes/no") || w == QLatin1String("bit"))
        *type = ColumnType::YesNo;
    else if (w == QLatin1String("long integer") || w == QLatin1String("long") ||
             w == QLatin1String("integer"))
        *type = ColumnType::Integer;
    else if (w == QLatin1String("memo"))
        *type = ColumnType::Memo;
    else if (w == QLatin1String("double"))
        *type = ColumnType::Double;
    else if (w == QLatin1String("datetime") || w == QLatin1String("date/time"))
        *type = ColumnType::DateTime;
    else
        return false;
    return true;
}

QStringList createTableStatements(const QString &table, bool firstRelease)
{
    return createTableStatements(Engine::sqlite(), table, firstRelease);
}

QStringList createTableStatements(const Engine &engine, const QString &table, bool firstRelease)
{
    const auto cols = ColumnCatalogue::columns(table);
    const QString key = ColumnCatalogue::keyColumn(table);
    QStringList defs;
    for (const auto *c : cols) {
        if (firstRelease && c->addedByStep != 0)
            continue;
        QString def = engine.columnDefinition(
            c->columnName(), c->type, firstRelease ? c->earliestLength : c->length);
        if (c->columnName() == key)
            def = key + QStringLiteral(" INTEGER NOT NULL PRIMARY KEY");
        defs << def;
    }
    const bool filingState = table == QLatin1String(kFilingStateTable);
    const bool belongsToDocument = table == QLatin1String("DEKLARACIA2") ||
                                   ColumnCatalogue::detailTables().contains(table) || filingState;
    // A document's second row and its list rows go with it.
    if (belongsToDocument)
        defs << QStringLiteral("FOREIGN KEY (DEKLARACIA_CODE) REFERENCES DEKLARACIA "
                               "(DEKLARACIA_CODE) ON DELETE CASCADE");

    QStringList out;
    out << QStringLiteral("CREATE TABLE %1 (\n  %2\n)")
               .arg(table, defs.join(QStringLiteral(",\n  ")));
    if (ColumnCatalogue::detailTables().contains(table))
        out << QStringLiteral("CREATE INDEX IX_%1_DOC ON %1 (DEKLARACIA_CODE)").arg(table);
    if (table == QLatin1String("OBSHTINI"))
        out << QStringLiteral("CREATE INDEX IX_OBSHTINI_OBLAST ON OBSHTINI (OBLAST_CODE)");
    if (table == QLatin1String("GRADOVE"))
        out << QStringLiteral(
            "CREATE INDEX IX_GRADOVE_PLACE ON GRADOVE (OBLAST_CODE, OBSHTINA_CODE)");
    if (table == QLatin1String("POLETA_PRAVILA"))
        out << QStringLiteral("CREATE INDEX IX_POLETA_PRAVILA_POLE ON POLETA_PRAVILA (POLE_CODE)");
    if (filingState)
        out << filingStateTriggerStatements(engine);
    return out;
}

void createSchema(const QSqlDatabase &db, bool firstRelease)
{
    WriteTransaction tx(db);
    for (const QString &table : ColumnCatalogue::tables()) {
        // A table that the upgrade adds whole is not in the first release.
        const auto cols = ColumnCatalogue::columns(table);
        if (firstRelease && std::all_of(cols.begin(), cols.end(), [](const ColumnDef *c) {
                return c->addedByStep;
            }))
            continue;
        for (const QString &sql : createTableStatements(Engine::of(db), table, firstRelease))
            exec(db, sql);
    }
    tx.commit();
}

namespace {

// What the file declares for its tables, kept with the connection's driver (so it goes
// when the connection does) and read again once the file, the open handle or the file's
// schema version is another.
class DeclaredColumns : public QObject
{
public:
    using QObject::QObject;

    QString file;
    const void *handle = nullptr;
    qint64 version = -1;
    QHash<QString, QHash<QString, int>> tables; // upper-case table → column → length
};

const void *nativeHandle(const QSqlDriver *driver)
{
    const QVariant h = driver->handle();
    return h.isValid() && h.constData() ? *static_cast<const void *const *>(h.constData())
                                        : nullptr;
}

} // namespace

QHash<QString, int> declaredColumns(const QSqlDatabase &db, const QString &table)
{
    const Engine &engine = Engine::of(db);
    const qint64 version = engine.schemaVersion(db);
    QSqlDriver *driver = db.driver();
    auto *cache = driver->findChild<DeclaredColumns *>(QString(), Qt::FindDirectChildrenOnly);
    if (!cache)
        cache = new DeclaredColumns(driver);
    const void *handle = nativeHandle(driver);
    if (cache->version != version || cache->handle != handle || cache->file != db.databaseName()) {
        cache->tables.clear();
        cache->version = version;
        cache->handle = handle;
        cache->file = db.databaseName();
    }
    const QString key = table.toUpper();
    auto it = cache->tables.constFind(key);
    if (it == cache->tables.cend())
        it = cache->tables.insert(key, engine.declaredColumns(db, table));
    return *it;
}

int declaredLength(const QSqlDatabase &db, const QString &table, const QString &column)
{
    return declaredColumns(db, table).value(column.toUpper());
}

void alterColumnType(const QSqlDatabase &db,
                     const QString &table,
                     const QString &column,
                     const QString &typeWord)
{
    ColumnType type;
    int length;
    if (!parseTypeWord(typeWord, &type, &length))
        throw DatabaseError(QStringLiteral("Непознат тип на колона: %1").arg(typeWord));
    Engine::of(db).alterColumnType(db, table, column, type, length);
}

} // namespace kesp::storage
