#pragma once

#include "columncatalogue.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace kesp::storage {

// SQL column definition (in the file's dialect) for a column of the given type and
// length; text lengths are declared in the file and enforced there.
QString columnDefinition(const QString &name, ColumnType type, int length);
// The same in the dialect of the connection's engine.
QString columnDefinition(const QSqlDatabase &db, const QString &name, ColumnType type, int length);

// Translates the type words the upgrade uses ("yesno", "long integer", "text(255)", …).
// Returns false for a word it does not know.
bool parseTypeWord(const QString &word, ColumnType *type, int *length);

// The statements that create one table: as the current release has it, or as the
// first release had it (without the columns the upgrade adds, with the old lengths).
QStringList createTableStatements(const QString &table, bool firstRelease);
class Engine;
QStringList createTableStatements(const Engine &engine, const QString &table, bool firstRelease);

// Creates every table of the catalogue (the first release lacks the tables the upgrade adds).
void createSchema(const QSqlDatabase &db, bool firstRelease);

// Changes the declared type of one column by rebuilding its table, inside the caller's
// transaction. Throws DatabaseError.
void alterColumnType(const QSqlDatabase &db,
                     const QString &table,
                     const QString &column,
                     const QString &typeWord);

// The columns the file's table has (upper-case names) with the text length each declares
// (0 for none). Read from the file once per connection and schema version, not per call.
QHash<QString, int> declaredColumns(const QSqlDatabase &db, const QString &table);

class SchemaCache;

// What is kept with a connection while its file, open handle and schema version stay the
// same: the columns each table declares and the write statements prepared on it. Taking
// it asks the file's schema version once; keep it for one piece of work, no longer.
class KeptSchema
{
public:
    explicit KeptSchema(const QSqlDatabase &db);

    // As declaredColumns().
    const QHash<QString, int> &columns(const QString &table);
    // The text length the file declares for each column of the table, by the column's
    // position in ColumnCatalogue::all() (0 for none, and for other tables' columns): for
    // checks that run over many values.
    const std::vector<int> &lengthsByCatalogue(const QString &table);
    // The statement of that text prepared on the connection, for a write that runs with
    // the same text again and again: a wide table's statement costs more to prepare than
    // to run. Throws DatabaseError when it cannot be prepared.
    QSqlQuery &statement(const QString &sql);
    // The same found by a key that stands for the text, which is written only when the
    // statement is not kept yet.
    QSqlQuery &statement(const QByteArray &key, const std::function<QString()> &sql);
    // Tells one state of what is kept from another, also across connections: it changes
    // whenever the schema is read again.
    quint64 generation() const;

private:
    QSqlDatabase m_db;
    SchemaCache *m_cache;
    // Statements of an engine that keeps none across writes, ended with this object.
    std::vector<std::unique_ptr<QSqlQuery>> m_own;
};
// The text length the file declares for a column, or 0 when it declares none.
int declaredLength(const QSqlDatabase &db, const QString &table, const QString &column);

} // namespace kesp::storage
