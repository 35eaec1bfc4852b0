#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

namespace kesp::storage {

// The structure version of this release: the last upgrade step.
constexpr int kStructureVersion = 135;

// True when the name is a connection string of a database server (postgresql://…,
// postgres://… or service=NAME for libpq's service file) rather than a file's path.
bool isServerName(const QString &name);

// Opens an existing database of this program, a file or on a server (by its connection
// string), and never creates one. Throws
// DatabaseOpenError whose text names the file and the reason; a file that is not this
// program's database, or one of a later release, is refused before anything is written to it.
QSqlDatabase openDatabase(const QString &path, const QString &connectionName);
// While the program starts, a lock held by another program is waited for only briefly.
void setStartBusyTimeout(const QSqlDatabase &db, bool starting);
// Creates a new, empty database for the builder; refuses an existing file. On a server
// (createServerDatabase) the database is made when the server has none of the name, and
// refused when it holds tables.
QSqlDatabase createDatabase(const QString &path, const QString &connectionName);
QSqlDatabase createServerDatabase(const QString &name, const QString &connectionName);
// A connection to a server database as it is, checked for nothing (`otherDatabase`, when
// given, in place of the one the string names). Throws DatabaseOpenError.
QSqlDatabase connectServer(const QString &name,
                           const QString &connectionName,
                           const QString &otherDatabase = {});
void closeDatabase(const QString &connectionName);
// The text of the one box that refuses a database file: the file and the reason.
QString openFailureMessage(const QString &path, const QString &reason);
// Why a file that cannot be seen is not there: missing, or behind a folder the user may
// not enter.
QString missingFileReason(const QString &path);

// The file behind a connection, as the user knows it.
QString databaseFile(const QSqlDatabase &db);

// One message for a failure of the engine on this file, in words a user can act on: what
// happened, the file, what to do. The engine's own words follow on a second line; the
// statement never does.
QString engineFailureMessage(const QSqlDatabase &db, const QSqlError &error);
// Throws the matching error: DatabaseBusyError for a held lock, RowGoneError when a list
// row's document is gone, else DatabaseError; each with engineFailureMessage.
[[noreturn]] void throwEngineFailure(const QSqlDatabase &db, const QSqlError &error);

// The messages of a write that found its row deleted meanwhile.
QString documentGoneMessage(const QSqlDatabase &db);
QString rowGoneMessage(const QSqlDatabase &db);
// The messages of a write that found a column it changes changed meanwhile by another
// user, after the writer read it.
QString documentChangedMessage(const QSqlDatabase &db);
QString rowChangedMessage(const QSqlDatabase &db);

// Runs one statement with positional parameters; throws DatabaseError on failure.
QSqlQuery exec(const QSqlDatabase &db, const QString &sql, const QVariantList &params = {});
// Runs one statement; false on failure, with the reason in *error when given.
bool tryExec(const QSqlDatabase &db, const QString &sql, QString *error = nullptr);
// First column of the first row, or an invalid QVariant when there is no row.
QVariant scalar(const QSqlDatabase &db, const QString &sql, const QVariantList &params = {});

// A short write transaction that takes the writers' lock at once, so that keys read as
// max + 1 inside it cannot be taken by another process or workstation meanwhile.
// Rolled back unless committed.
class WriteTransaction
{
public:
    explicit WriteTransaction(const QSqlDatabase &db);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction &) = delete;
    WriteTransaction &operator=(const WriteTransaction &) = delete;

    // Commits; a failure throws and leaves the transaction to be rolled back.
    void commit();
    void rollback();
    // True when this object opened the transaction (a nested one joins the outer).
    bool owns() const { return m_owns; }

private:
    QSqlDatabase m_db;
    bool m_owns = false;
    bool m_done = false;
};

// A part of a transaction that may fail without spoiling the rest: undone unless kept.
// (A failed statement ends the whole transaction on some engines.)
class Savepoint
{
public:
    explicit Savepoint(const QSqlDatabase &db);
    ~Savepoint();
    Savepoint(const Savepoint &) = delete;
    Savepoint &operator=(const Savepoint &) = delete;
    void keep();

private:
    QSqlDatabase m_db;
    bool m_active;
    bool m_done = false;
};

} // namespace kesp::storage
