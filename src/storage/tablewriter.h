#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariantMap>

#include <vector>

namespace kesp::storage {

struct ColumnDef;

// Converts a value read from the file into the column's own kind (int, bool, double,
// QDateTime, QString, QByteArray); null stays null.
QVariant fromStored(const QString &table, const QString &column, const QVariant &stored);
// The same for a column already looked up (nullptr: the value as stored).
QVariant fromStored(const ColumnDef *column, const QVariant &stored);
// Converts a value for storing (bool → 0/1, dates → "yyyy-MM-dd HH:mm:ss").
QVariant toStored(const QString &table, const QString &column, const QVariant &value);
// The same for a column already looked up (nullptr: the value as it is).
QVariant
toStored(const QString &table, const ColumnDef *c, const QString &column, const QVariant &value);

// Columns of one row to write: the row's names, catalogue entries (nullptr for a column
// the catalogue lacks) and values, in step, and the positions among them that are
// written, in order. A row's own lists are shared, not copied.
struct ColumnValues
{
    QStringList names;
    QList<const ColumnDef *> columns;
    QVariantList values;
    std::vector<int> which;
    // The values in their stored form, in step with `values`, where the caller has them
    // already (else empty).
    QVariantList stored;
    // The schema generation (KeptSchema::generation()) whose lengths these texts passed,
    // or 0: a write in the same generation does not count them again.
    quint64 lengthsCheckedIn = 0;
    // The values the writer read, as stored, in step with `values`: a column is written
    // only while the row still holds the value read there, so that a change another user
    // saved meanwhile is never overwritten (the save time excepted: every save sets it).
    // Empty: written whatever the row holds.
    QVariantList expected;

    qsizetype size() const { return qsizetype(which.size()); }
    const QString &name(qsizetype i) const { return names.at(which[size_t(i)]); }
    const ColumnDef *column(qsizetype i) const { return columns.at(which[size_t(i)]); }
    const QVariant &value(qsizetype i) const { return values.at(which[size_t(i)]); }
};

// Refuses a text that is longer than the length the file declares for its column.
// Throws ValueError with a message for the user.
void checkLengths(const QSqlDatabase &db, const QString &table, const QVariantMap &values);
// The same for columns already looked up; returns the schema generation the texts were
// checked in (0 when none needed the file's lengths).
quint64
checkColumnLengths(const QSqlDatabase &db, const QString &table, const ColumnValues &values);

// One more than the largest key of the table (1 when empty). Call it inside a
// WriteTransaction so that no other process takes the same key.
int nextKey(const QSqlDatabase &db, const QString &table);

// Inserts one row; a missing key is assigned as nextKey. Returns the key.
// Lengths are checked first; nothing is stored on any failure.
int insertRow(const QSqlDatabase &db, const QString &table, QVariantMap values);
// Updates the given columns of the row with that key. A row that is not there any more
// (deleted by another program) is a RowGoneError, and nothing is written.
void updateRow(const QSqlDatabase &db,
               const QString &table,
               const QVariant &key,
               const QVariantMap &values);
// The same, each column written only while the row still holds the value given for it
// in `expected` (as stored; see ColumnValues::expected). A row that holds another is a
// RowChangedError, and nothing is written.
void updateRow(const QSqlDatabase &db,
               const QString &table,
               const QVariant &key,
               const QVariantMap &values,
               const QVariantMap &expected);
// The same for columns already looked up. The same columns in the same order run the
// statement prepared the time before.
void updateColumns(const QSqlDatabase &db,
                   const QString &table,
                   const QVariant &key,
                   const ColumnValues &values);
// The current record of a query over one table, typed by the catalogue.
QVariantMap currentRecord(const QString &table, const QSqlQuery &query);
// Reads one row by key, typed by the catalogue; empty when there is none.
QVariantMap readRow(const QSqlDatabase &db, const QString &table, const QVariant &key);

// The message of a write that found its row gone: the document's when the row is one of
// the document's own two, or its document (when known) is gone too.
QString rowGoneMessage(const QSqlDatabase &db, const QString &table, const QVariant &documentCode);
// The message of a write that found a column it changes changed by another user.
QString rowChangedMessage(const QSqlDatabase &db, const QString &table);

// Deletes a document: its DEKLARACIA row, its DEKLARACIA2 row, all its list rows and its
// filing state, in one transaction. A document that is not there is a RowGoneError.
void deleteDocument(const QSqlDatabase &db, int code);

} // namespace kesp::storage
