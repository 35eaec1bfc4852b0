#pragma once

#include "namedsql.h"
#include "tablewriter.h"

#include <QObject>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <QVector>

#include <memory>
#include <optional>

namespace kesp::storage {

// The rows of one query over one table, with one current row that can be edited and
// written back. Columns of the table are writable; computed columns of the query
// (joins, aliases) are read only.
class RowSource : public QObject
{
    Q_OBJECT
public:
    enum class State { Closed, Browse, Edit, Insert };
    Q_ENUM(State)

    RowSource(const QSqlDatabase &db, const QString &table, QObject *parent = nullptr);

    QString table() const { return m_table; }
    QString keyColumn() const { return m_key; }
    void setDatabase(const QSqlDatabase &db)
    {
        m_db = db;
        m_statement.reset();
    }
    QSqlDatabase database() const { return m_db; }

    // The statement and its parameters (SetParamValue sets every occurrence of a name).
    void setSql(const QString &sql)
    {
        m_sql.setSql(sql);
        m_statement.reset();
    }
    QString sql() const { return m_sql.sql(); }
    void setParam(const QString &name, const QVariant &value) { m_sql.setParam(name, value); }

    void open();  // throws DatabaseError
    void close(); // drops pending changes
    bool isOpen() const { return m_state != State::Closed; }
    State state() const { return m_state; }

    int rowCount() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty() && m_state != State::Insert; }
    int currentIndex() const { return m_current; }
    void first();
    void next();
    bool eof() const { return m_rows.isEmpty() || m_current >= m_rows.size(); }
    void setCurrentIndex(int row);
    // Makes the row with that key value current; false when there is none.
    bool locate(const QString &column, const QVariant &value);

    QStringList fieldNames() const { return m_fields; }
    bool hasField(const QString &column) const { return fieldIndex(column) >= 0; }
    QVariant value(const QString &column) const;
    // The position of a column among fieldNames() (-1 for none) and the value there, for
    // callers that read the same columns over and over.
    int columnIndex(const QString &column) const { return fieldIndex(column); }
    int fieldCount() const { return int(m_fields.size()); }
    QVariant valueAt(int index) const;
    bool isNull(const QString &column) const { return value(column).isNull(); }
    bool isWritable(const QString &column) const;

    void append();
    void edit();
    // Stores a value into the current row (starting an edit when browsing). Announces the
    // change before and after storing it; throws ValueError for an unknown or read-only column.
    void setValue(const QString &column, const QVariant &value);
    // Writes the changed columns in one transaction, after the length checks, each only
    // while the row holds the value read there. On failure throws and the row stays in
    // edit with its values; a row deleted meanwhile by another program is a RowGoneError,
    // a column it changes changed meanwhile by another user a RowChangedError, never a
    // silent success.
    void post();
    void cancel();
    // The caller has written these columns of the current row, as they stand, in its own
    // transaction: they count as saved, so cancel() keeps them and post() leaves them be.
    void acceptStored(const QStringList &columns);
    // The caller has written these values into the current row, in its own transaction:
    // the next write of those columns counts on them being stored (their changes pending
    // in the row being edited stay pending).
    void acceptWritten(const QVariantMap &values);
    // The value of a column of the current row as the database held it when the row was
    // read or last written (as stored: what a write compares the stored value with).
    QVariant storedValue(const QString &column) const;
    // The current row as read or last written, to be put back after a write that the
    // caller's transaction undid.
    struct Baseline
    {
        int row = -1;
        QVector<QVariant> values, stored;
    };
    Baseline baseline() const;
    void restoreBaseline(const Baseline &baseline);
    bool isModified() const { return m_changed.count() > 0; }
    QStringList changedColumns() const;
    // The changed columns of the row being edited, in the order of the fields, with their
    // values as they stand (shared with the row until either changes).
    ColumnValues changedValues() const;
    // Refuses a changed text longer than the file lets its column hold, before anything is
    // written (ValueError); post() does not count the texts again unless one changes.
    void checkLengths();

    // Deletes the current row from the table.
    void remove();

    // Required columns and the labels the required-field check names them by.
    void setRequired(const QString &column, const QString &label);
    QList<QPair<QString, QString>> requiredColumns() const { return m_required; }
    // The label shown for a column (its required label, else the column's name).
    QString displayLabel(const QString &column) const;

signals:
    void
    valueAboutToChange(const QString &column, const QVariant &oldValue, const QVariant &newValue);
    void valueChanged(const QString &column, const QVariant &oldValue, const QVariant &newValue);
    void stateChanged(kesp::storage::RowSource::State state);
    void currentChanged(int row);
    void opened();
    void aboutToPost();
    void posted();

private:
    void setState(State s);
    int fieldIndex(const QString &column) const;
    void addField(const QString &name);
    // The stored document code of the current row, when the query has one.
    QVariant documentCode() const;

    QSqlDatabase m_db;
    QString m_table;
    QString m_key;
    NamedSql m_sql;
    State m_state = State::Closed;
    QStringList m_fields;
    QHash<QString, int> m_fieldIndex;
    QList<const ColumnDef *> m_columns; // the catalogue's entry of each field
    // Upper-case names the file's table has; read when first asked, once per open.
    mutable std::optional<QSet<QString>> m_tableColumns;
    // The statement prepared at the first open and used again by the next ones: a query
    // over a wide table takes longer to prepare than to run.
    std::unique_ptr<QSqlQuery> m_statement;
    qint64 m_schemaVersion = -1; // of the file when the statement was prepared
    QVector<QVector<QVariant>> m_rows;
    // The same rows as the database holds them, which a write compares with.
    QVector<QVector<QVariant>> m_storedRows;
    QVector<QVariant> m_buffer;
    // The changed values in their stored form, taken when they were set (by position).
    QVector<QVariant> m_stored;
    quint64 m_lengthsCheckedIn = 0; // see ColumnValues
    // Which fields of the row being edited changed, by position: read in the fields'
    // order without sorting or hashing, as every save reads them.
    class ChangedFields
    {
    public:
        void insert(int col)
        {
            if (col >= int(m_flags.size()))
                m_flags.resize(size_t(col) + 1);
            if (!m_flags[size_t(col)]) {
                m_flags[size_t(col)] = 1;
                ++m_count;
            }
        }
        void remove(int col)
        {
            if (col < int(m_flags.size()) && m_flags[size_t(col)]) {
                m_flags[size_t(col)] = 0;
                --m_count;
            }
        }
        void clear()
        {
            if (m_count > 0)
                m_flags.assign(m_flags.size(), 0);
            m_count = 0;
        }
        int count() const { return m_count; }
        template<typename F> void forEach(F &&f) const
        {
            for (size_t col = 0, left = size_t(m_count); left > 0; ++col)
                if (m_flags[col]) {
                    f(int(col));
                    --left;
                }
        }

    private:
        std::vector<char> m_flags;
        int m_count = 0;
    };
    ChangedFields m_changed;
    int m_current = 0;
    QList<QPair<QString, QString>> m_required;
};

} // namespace kesp::storage
