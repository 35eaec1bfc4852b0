#pragma once

#include "columncatalogue.h"
#include "filestate.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>

namespace kesp::storage {

// A forward-only reading of one statement's rows, the values taken as the engine holds
// them: for the few readings of many rows where a value object per column costs more
// than the reading.
class RowCursor
{
public:
    virtual ~RowCursor() = default;
    // The next row; false after the last. Throws DatabaseError.
    virtual bool next() = 0;
    virtual bool isNull(int column) const = 0;
    virtual int intValue(int column) const = 0;
    virtual QString textValue(int column) const = 0;
};

// The statements of one reading on a connection of its own.
class OwnReader
{
public:
    virtual ~OwnReader() = default;
    // Throws DatabaseError.
    virtual std::unique_ptr<RowCursor> select(const QString &sql, const QVariantList &params) = 0;
};

// One write statement prepared once and run for many rows with positional values.
class PreparedWrite
{
public:
    virtual ~PreparedWrite() = default;
    // Throws as throwEngineFailure does.
    void run(const QVariantList &values) { run(values.constData(), values.size()); }
    // The same with the values in an array the caller keeps: nothing made per row.
    virtual void run(const QVariant *values, qsizetype count) = 0;
};

// What went wrong, as far as the user can act on it.
enum class FailureKind { Other, Busy, DiskFull, Damaged, MissingObject, Access, RowGone };

// Everything that differs between the engines the program runs on: the dialect, the
// writers' lock, what the engine's catalogue tells, and the fast paths. One instance per
// engine; the rest of the program never asks which engine it has.
class Engine
{
public:
    virtual ~Engine() = default;

    // The engine behind a connection (SQLite for any other driver).
    static const Engine &of(const QSqlDatabase &db);
    static const Engine &sqlite();
    static const Engine &postgres();

    // The Qt driver's name.
    virtual QString driverName() const = 0;

    // --- Dialect ---
    // A column of the given type; text lengths counted in characters and enforced.
    virtual QString columnDefinition(const QString &name, ColumnType type, int length) const = 0;
    // Changes the declared type of one column, inside the caller's transaction.
    virtual void alterColumnType(const QSqlDatabase &db,
                                 const QString &table,
                                 const QString &column,
                                 ColumnType type,
                                 int length) const = 0;

    // The statements that make `statement` run after each `event` ("insert", "update" or
    // "delete") on a row of `table`, new.X and old.X naming the row's values; a trigger of
    // that name already there stays.
    virtual QStringList rowTrigger(const QString &name,
                                   const QString &table,
                                   const QString &event,
                                   const QString &statement) const = 0;

    // An expression that orders a table's rows as they were stored.
    virtual QString storedOrder() const = 0;
    // The comparison that holds where both sides are equal or both are null, spaces
    // around it: "column" + nullSafeEquals() + "?".
    virtual QString nullSafeEquals() const = 0;

    // --- Catalogue ---
    // The tables present, names in upper case.
    virtual QStringList tables(const QSqlDatabase &db) const = 0;
    virtual bool hasIndex(const QSqlDatabase &db, const QString &name) const = 0;
    // The columns of a table (upper-case names) with the text length each declares
    // (0 for none).
    virtual QHash<QString, int> declaredColumns(const QSqlDatabase &db,
                                                const QString &table) const = 0;
    // A number that changes whenever a table's structure does; -1 when it cannot be told.
    virtual qint64 schemaVersion(const QSqlDatabase &db) const = 0;

    // --- Transactions ---
    // Opens a write transaction holding the lock every writer takes first, so that keys
    // read as max + 1 inside it cannot be taken by another process meanwhile. Throws.
    virtual void beginWrite(const QSqlDatabase &db) const = 0;
    virtual bool inTransaction(const QSqlDatabase &db) const = 0;
    // Ends the transaction; a failed commit throws and leaves nothing to roll back.
    virtual void commit(const QSqlDatabase &db) const = 0;
    virtual void rollback(const QSqlDatabase &db) const = 0;
    // How long a statement waits for a lock another connection holds.
    virtual void setLockWait(const QSqlDatabase &db, int milliseconds) const = 0;
    // Runs one statement; a failure neither throws nor spoils the transaction it is in.
    virtual bool tryExec(const QSqlDatabase &db, const QString &sql, QString *error) const = 0;

    // --- State and failures ---
    virtual FileState state(const QSqlDatabase &db) const = 0;
    virtual FailureKind classify(const QSqlError &error) const = 0;
    // Where the data lives, as the user knows it: the file, or the database on its server.
    virtual QString location(const QSqlDatabase &db) const = 0;
    // The same in the words of a message. Never a password.
    struct Place
    {
        QString in; // "във файла …", "в базата от данни … на сървъра …"
        QString name; // what follows "базата от данни": the file, or "… на сървъра …"
        QString otherCopy; // an example of the other user who writes there
    };
    virtual Place describeLocation(const QSqlDatabase &db) const = 0;
    // What the user is told of a failure of that kind (the engine's own words follow
    // apart): what happened, where, and what to do there.
    virtual QString failureMessage(const QSqlDatabase &db, FailureKind kind) const = 0;

    // --- Fast paths ---
    virtual std::unique_ptr<RowCursor>
    select(const QSqlDatabase &db, const QString &sql, const QVariantList &params) const = 0;
    virtual std::unique_ptr<PreparedWrite> prepareWrite(const QSqlDatabase &db,
                                                        const QString &sql) const = 0;
    // Runs a write statement the caller prepared on the connection (QSqlQuery::prepare) and
    // keeps, with positional values; the number of rows it changed itself (not through
    // triggers). Throws as throwEngineFailure does.
    // Whether a statement prepared for a write may be kept for the next ones on the same
    // connection: only where a connection opened again can never run a statement kept
    // from before it.
    virtual bool keepsStatements() const { return true; }
    virtual int
    runPrepared(const QSqlDatabase &db, QSqlQuery &query, const QVariantList &values) const = 0;
    // A reading of the same data on a connection of its own, to be run on another
    // thread: its statements run in one transaction, so they see the data in one state.
    // The reading and its copies may keep their connection until the last copy goes,
    // each run still seeing what was written before it. Empty when the engine offers none.
    using Reading = std::function<void(const std::function<void(OwnReader &)> &)>;
    virtual Reading readerOnOwnConnection(const QSqlDatabase &db) const = 0;
};

} // namespace kesp::storage
