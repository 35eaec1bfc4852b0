/*
 * Builds table and index statements from the column catalogue, parses column type words, and keeps
 * per-connection knowledge of the file's schema. SchemaCache is a QObject child of the
 * connection's driver, found again by object name, and it holds declared columns, lengths indexed
 * by catalogue position, and prepared statements. Each KeptSchema looks the cache up and empties
 * it when the file name, native handle or schema version differs, taking a new generation number.
 * columns() and lengthsByCatalogue() fill entries on first request. declaredColumns() builds a
 * short-lived KeptSchema per call, so repeated calls share the driver's cache.
 */
#include "schema.h"

#include "database.h"
#include "engine.h"
#include "errors.h"
#include "filingstate.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <atomic>
#include <memory>

namespace kesp::storage {

QString columnDefinition(const QString &name, ColumnType type, int length)
{
    // This overload always uses the SQLite engine; the next one uses the connection's engine.
    return Engine::sqlite().columnDefinition(name, type, length);
}

QString columnDefinition(const QSqlDatabase &db, const QString &name, ColumnType type, int length)
{
    return Engine::of(db).columnDefinition(name, type, length);
}

bool parseTypeWord(const QString &word, ColumnType *type, int *length)
{
    // Matching ignores case and surrounding spaces, and the length is reset for every word. "Text
    // (50)" gives Text with 50, while "text(0)" sets Text but returns false.
    const QString w = word.trimmed().toLower();
    *length = 0;
    static const QRegularExpression text(QStringLiteral("^text\\s*\\((\\d+)\\)$"));
    if (const auto m = text.match(w); m.hasMatch()) {
        *type = ColumnType::Text;
        *length = m.captured(1).toInt();
        return *length > 0;
    }
    // Each of these words leaves the length at 0.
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
        // A first-release table leaves out columns added by later steps and uses each column's
        // earliest length.
        if (firstRelease && c->addedByStep != 0)
            continue;
        QString def = engine.columnDefinition(
            c->columnName(), c->type, firstRelease ? c->earliestLength : c->length);
        // The key column's definition is replaced whatever type the catalogue gives it.
        if (c->columnName() == key)
            def = key + QStringLiteral(" INTEGER NOT NULL PRIMARY KEY");
        defs << def;
    }
    const bool filingState = table == QLatin1String(kFilingStateTable);
    // These tables delete their rows along with the DEKLARACIA row they name through
    // DEKLARACIA_CODE.
    const bool belongsToDocument = table == QLatin1String("DEKLARACIA2") ||
                                   ColumnCatalogue::detailTables().contains(table) || filingState;
    // A document's second row and its list rows go with it.
    if (belongsToDocument)
        defs << QStringLiteral("FOREIGN KEY (DEKLARACIA_CODE) REFERENCES DEKLARACIA "
                               "(DEKLARACIA_CODE) ON DELETE CASCADE");

    QStringList out;
    // For table T with columns A and B this gives "CREATE TABLE T (", then each definition on its
    // own indented line joined by commas, then ")".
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
    // The trigger statements follow the table and its indexes.
    if (filingState)
        out << filingStateTriggerStatements(engine);
    return out;
}

void createSchema(const QSqlDatabase &db, bool firstRelease)
{
    // Every table of the catalogue is created in one transaction, which commits only after the
    // last statement.
    WriteTransaction tx(db);
    for (const QString &table : ColumnCatalogue::tables()) {
        // A table that the upgrade adds whole is not in the first release.
        const auto cols = ColumnCatalogue::columns(table);
        // std::all_of is true for an empty list, so a table with no catalogue columns is also
        // skipped in a first release.
        if (firstRelease && std::all_of(cols.begin(), cols.end(), [](const ColumnDef *c) {
                return c->addedByStep;
            }))
            continue;
        for (const QString &sql : createTableStatements(Engine::of(db), table, firstRelease))
            exec(db, sql);
    }
    tx.commit();
}

// What the file declares for its tables and the statements prepared over them, kept with
// the connection's driver (so it goes when the connection does; the driver ends the
// statements when it closes) and dropped once the file, the open handle or the file's
// schema version is another.
class SchemaCache : public QObject
{
public:
    using QObject::QObject;

    // The file name, native handle and schema version identify which open file the cached entries
    // belong to.
    QString file;
    const void *handle = nullptr;
    qint64 version = -1;
    // A reset takes the next value of a single counter for the whole process, so two resets never
    // share a generation.
    quint64 generation = 0;
    QHash<QString, QHash<QString, int>> tables; // upper-case table → column → length
    // Each vector is indexed by position in ColumnCatalogue::all() and holds the declared length,
    // or 0 for columns the table lacks.
    QHash<QString, std::shared_ptr<const std::vector<int>>> catalogueLengths; // by table
    QHash<QByteArray, std::shared_ptr<QSqlQuery>> statements; // key of the text → prepared
};

namespace {

// Enough for the writes a session repeats; a session that writes ever other sets of
// columns starts over instead of growing.
constexpr int kKeptStatements = 32;

const void *nativeHandle(const QSqlDriver *driver)
{
    // The driver's handle is a QVariant holding a pointer, which is read out as an untyped
    // address; an invalid handle gives null.
    const QVariant h = driver->handle();
    return h.isValid() && h.constData() ? *static_cast<const void *const *>(h.constData())
                                        : nullptr;
}

} // namespace

KeptSchema::KeptSchema(const QSqlDatabase &db)
    : m_db(db)
{
    const qint64 version = Engine::of(db).schemaVersion(db);
    QSqlDriver *driver = db.driver();
    static const QString name = QStringLiteral("kespSchemaCache");
    m_cache =
        static_cast<SchemaCache *>(driver->findChild<QObject *>(name, Qt::FindDirectChildrenOnly));
    if (!m_cache) {
        m_cache = new SchemaCache(driver);
        m_cache->setObjectName(name);
    }
    const void *handle = nativeHandle(driver);
    // Reopening the connection gives another native handle, so any one of the three differing
    // empties the cache.
    if (m_cache->version != version || m_cache->handle != handle ||
        m_cache->file != db.databaseName()) {
        m_cache->tables.clear();
        m_cache->catalogueLengths.clear();
        m_cache->statements.clear();
        m_cache->version = version;
        m_cache->handle = handle;
        m_cache->file = db.databaseName();
        static std::atomic<quint64> generations{0};
        m_cache->generation = ++generations;
    }
}

quint64 KeptSchema::generation() const
{
    return m_cache->generation;
}

const QHash<QString, int> &KeptSchema::columns(const QString &table)
{
    // The name is looked up first as given, then upper-cased, and a new entry is stored under the
    // upper-case key. For example, "deklaracia" misses and then finds or adds "DEKLARACIA".
    auto it = m_cache->tables.constFind(table);
    if (it == m_cache->tables.cend()) {
        const QString key = table.toUpper();
        it = m_cache->tables.constFind(key);
        if (it == m_cache->tables.cend())
            it = m_cache->tables.insert(key, Engine::of(m_db).declaredColumns(m_db, table));
    }
    return *it;
}

const std::vector<int> &KeptSchema::lengthsByCatalogue(const QString &table)
{
    auto it = m_cache->catalogueLengths.constFind(table);
    if (it == m_cache->catalogueLengths.cend()) {
        const QHash<QString, int> &declared = columns(table);
        const std::vector<ColumnDef> &all = ColumnCatalogue::all();
        // Slots are addressed by a pointer's distance from all().data(), so the catalogue's
        // columns() must point into all(). A name the file doesn't declare gives 0.
        auto lengths = std::make_shared<std::vector<int>>(all.size(), 0);
        for (const ColumnDef *c : ColumnCatalogue::columns(table.toUpper()))
            (*lengths)[size_t(c - all.data())] = declared.value(c->columnName());
        it = m_cache->catalogueLengths.insert(table, lengths);
    }
    // The reference points into the cache's shared vector and is valid only until a later
    // KeptSchema empties the cache.
    return **it;
}

QSqlQuery &KeptSchema::statement(const QString &sql)
{
    // The "text:" prefix keeps entries keyed by their SQL apart from keys that callers build
    // themselves.
    return statement(QByteArrayLiteral("text:") + sql.toUtf8(), [&] { return sql; });
}

QSqlQuery &KeptSchema::statement(const QByteArray &key, const std::function<QString()> &sql)
{
    // When the engine keeps no statements, each call prepares a new query held in m_own, which
    // lives as long as this KeptSchema.
    if (!Engine::of(m_db).keepsStatements()) {
        auto &query = m_own.emplace_back(std::make_unique<QSqlQuery>(m_db));
        if (!query->prepare(sql()))
            throwEngineFailure(m_db, query->lastError());
        return *query;
    }
    auto it = m_cache->statements.constFind(key);
    if (it != m_cache->statements.cend())
        return **it;
    auto query = std::make_shared<QSqlQuery>(m_db);
    if (!query->prepare(sql()))
        throwEngineFailure(m_db, query->lastError());
    // At 32 kept statements all are dropped before the new one is added, so the count never
    // exceeds 32.
    if (m_cache->statements.size() >= kKeptStatements)
        m_cache->statements.clear();
    m_cache->statements.insert(key, query);
    return *query;
}

QHash<QString, int> declaredColumns(const QSqlDatabase &db, const QString &table)
{
    // The hash is copied out, while the cache itself stays on the driver for the next call.
    return KeptSchema(db).columns(table);
}

int declaredLength(const QSqlDatabase &db, const QString &table, const QString &column)
{
    // The column is upper-cased, and 0 comes back for an unknown table or column.
    return declaredColumns(db, table).value(column.toUpper());
}

void alterColumnType(const QSqlDatabase &db,
                     const QString &table,
                     const QString &column,
                     const QString &typeWord)
{
    ColumnType type;
    int length;
    // An unknown type word throws before the engine is asked to change anything.
    if (!parseTypeWord(typeWord, &type, &length))
        throw DatabaseError(QStringLiteral("Непознат тип на колона: %1").arg(typeWord));
    Engine::of(db).alterColumnType(db, table, column, type, length);
}

} // namespace kesp::storage
