/*
 * Loads every row of a prepared query into memory twice, once converted for callers and once as
 * the database returned it, and then lets go of the result. Navigation moves a current index over
 * those rows. edit() and append() start a buffer, setValue() normalises values into it and records
 * which positions changed, and post() writes them inside a WriteTransaction before folding the
 * buffer back into both row lists. Moving to another row while editing or inserting posts the
 * pending row first, and the signals report state, current row, value and posting changes.
 */
#include "rowsource.h"

#include "engine.h"

#include "columncatalogue.h"
#include "database.h"
#include "errors.h"
#include "schema.h"
#include "tablewriter.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace kesp::storage {

// The key column comes from the catalogue by table name and stays fixed for the object's life.
RowSource::RowSource(const QSqlDatabase &db, const QString &table, QObject *parent)
    : QObject(parent)
    , m_db(db)
    , m_table(table)
    , m_key(ColumnCatalogue::keyColumn(table))
{
}

void RowSource::setState(State s)
{
    // Only a real change emits stateChanged, so repeated calls such as setState(Browse) stay
    // silent.
    if (m_state == s)
        return;
    m_state = s;
    emit stateChanged(s);
}

void RowSource::addField(const QString &name)
{
    // The index is taken before appending, so it equals the name's position in m_fields. A
    // duplicate name, such as two CODE columns from a join, overwrites the entry, so lookups find
    // the later column.
    m_fieldIndex.insert(name.toUpper(), int(m_fields.size()));
    m_fields << name;
}

int RowSource::fieldIndex(const QString &column) const
{
    // Most callers give the name as stored (upper case): found without a copy.
    const auto it = m_fieldIndex.constFind(column);
    if (it != m_fieldIndex.cend())
        return *it;
    // The upper-cased fallback finds mixed-case callers and gives -1 when no field matches.
    return m_fieldIndex.value(column.toUpper(), -1);
}

void RowSource::open()
{
    // Closing first drops loaded rows and any unsaved buffer. Resetting the table's column set
    // makes isWritable read it again for this open.
    close();
    m_tableColumns.reset();
    // A statement prepared before the file's tables changed is prepared again: the
    // driver would run it over rows of another width.
    const qint64 schema = Engine::of(m_db).schemaVersion(m_db);
    // A statement is reused only when one exists, the connection is open and the file's schema
    // version equals the one it was prepared under.
    const bool reused = m_statement && m_db.isOpen() && schema == m_schemaVersion;
    if (!reused)
        m_statement = std::make_unique<QSqlQuery>(m_sql.prepare(m_db));
    m_schemaVersion = schema;
    // A freshly prepared statement that fails throws at once. A reused one gets exactly one retry
    // with a new preparation.
    if (!m_sql.execPrepared(*m_statement)) {
        if (!reused)
            throwEngineFailure(m_db, m_statement->lastError());
        // The connection may have been closed and opened again under the statement.
        m_statement = std::make_unique<QSqlQuery>(m_sql.prepare(m_db));
        if (!m_sql.execPrepared(*m_statement))
            throwEngineFailure(m_db, m_statement->lastError());
    }
    QSqlQuery &query = *m_statement;
    const QSqlRecord rec = query.record();
    m_fields.clear();
    m_fieldIndex.clear();
    // Each entry is whatever the catalogue's find gives for that column, including null for a
    // column it doesn't know.
    m_columns.fill(nullptr, rec.count());
    for (int i = 0; i < rec.count(); ++i) {
        // Upper case as the program names columns, whatever case the engine keeps.
        addField(rec.fieldName(i).toUpper());
        // The catalogue is asked with the engine's own spelling of the name, while the field list
        // keeps the upper-case form.
        m_columns[i] = ColumnCatalogue::find(m_table, rec.fieldName(i));
    }
    while (query.next()) {
        // Both vectors are sized to the field count. The stored copy is what post() later hands
        // over as the expected values of the row.
        QVector<QVariant> row(m_fields.size());
        QVector<QVariant> stored(m_fields.size());
        for (int i = 0; i < rec.count(); ++i) {
            stored[i] = query.value(i);
            row[i] = fromStored(m_columns.at(i), stored.at(i));
        }
        m_rows.append(row);
        m_storedRows.append(stored);
    }
    // Keeps the statement, lets go of the file.
    query.finish();
    // The current row resets to 0 even for an empty result, where eof() is then true.
    m_current = 0;
    setState(State::Browse);
    emit opened();
    emit currentChanged(m_current);
}

void RowSource::close()
{
    // m_statement is left alone here, so the next open() can reuse it.
    m_rows.clear();
    m_storedRows.clear();
    m_buffer.clear();
    m_changed.clear();
    m_lengthsCheckedIn = 0;
    m_current = 0;
    setState(State::Closed);
}

void RowSource::first()
{
    setCurrentIndex(0);
}

void RowSource::next()
{
    // post() may throw, and the current row then stays where it was.
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    // The index can reach rowCount(), the eof position, but no further. With 3 rows, next() from 2
    // gives 3, and a further call neither moves nor emits.
    if (m_current < m_rows.size()) {
        ++m_current;
        emit currentChanged(m_current);
    }
}

void RowSource::setCurrentIndex(int row)
{
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    // The upper bound is rowCount(), so the eof position is allowed. With 5 rows, 9 becomes 5 and
    // -2 becomes 0.
    m_current = qBound(0, row, int(m_rows.size()));
    emit currentChanged(m_current);
}

bool RowSource::locate(const QString &column, const QVariant &value)
{
    const int col = fieldIndex(column);
    if (col < 0)
        return false;
    for (int i = 0; i < m_rows.size(); ++i) {
        // The comparison uses the converted values with QVariant equality, and the first match
        // wins.
        if (m_rows.at(i).at(col) == value) {
            setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

QVariant RowSource::value(const QString &column) const
{
    return valueAt(fieldIndex(column));
}

QVariant RowSource::valueAt(int col) const
{
    if (col < 0 || col >= m_fields.size())
        return {};
    // While editing or inserting, reads come from the buffer; an append() buffer holds only nulls
    // until values are set.
    if (m_state == State::Edit || m_state == State::Insert)
        return m_buffer.value(col);
    if (m_current >= m_rows.size())
        return {};
    return m_rows.at(m_current).at(col);
}

bool RowSource::isWritable(const QString &column) const
{
    // The declared columns are read once per open and kept in a mutable optional so a const call
    // can fill them.
    if (!m_tableColumns) {
        const QHash<QString, int> declared = declaredColumns(m_db, m_table);
        m_tableColumns = QSet<QString>(declared.keyBegin(), declared.keyEnd());
    }
    // A column must be both declared by the table and known to the catalogue, so join results and
    // aliases are refused.
    return m_tableColumns->contains(column.toUpper()) && ColumnCatalogue::find(m_table, column);
}

void RowSource::append()
{
    if (m_state == State::Closed)
        throw DatabaseError(QStringLiteral("Заявката не е отворена."));
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    // The new row is not placed yet; post() inserts it at the current index.
    m_buffer = QVector<QVariant>(m_fields.size());
    m_changed.clear();
    m_lengthsCheckedIn = 0;
    setState(State::Insert);
}

void RowSource::edit()
{
    // A second edit() leaves the pending buffer untouched instead of reloading it from the row.
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    if (m_state == State::Closed || eof())
        throw DatabaseError(QStringLiteral("Няма текущ запис за редактиране."));
    m_buffer = m_rows.at(m_current);
    m_changed.clear();
    m_lengthsCheckedIn = 0;
    setState(State::Edit);
}

void RowSource::setValue(const QString &column, const QVariant &value)
{
    const int col = fieldIndex(column);
    // Both checks run before any edit starts, so a refused column leaves the state unchanged.
    if (col < 0 || !isWritable(column))
        throw ValueError(QStringLiteral("Полето %1 не може да бъде променяно.").arg(column));
    if (m_state == State::Browse)
        edit();
    if (m_state != State::Edit && m_state != State::Insert)
        throw DatabaseError(QStringLiteral("Заявката не е отворена."));
    // Normalise to the column's kind so that readers see one type whatever was typed.
    const ColumnDef *c = m_columns.at(col);
    // A round trip through the stored form gives every caller the same type. A null or invalid
    // value becomes an invalid QVariant.
    const QVariant stored = value.isValid() && !value.isNull()
                                ? fromStored(c, toStored(m_table, c, column, value))
                                : QVariant();
    const QVariant old = m_buffer.at(col);
    // Handlers of valueAboutToChange still read the old value through value(), while valueChanged
    // comes after the buffer holds the new one.
    emit valueAboutToChange(column, old, stored);
    m_buffer[col] = stored;
    m_changed.insert(col);
    // The form it is written in, taken now rather than at every save.
    if (m_stored.size() != m_fields.size())
        m_stored.resize(m_fields.size());
    m_stored[col] = stored.isNull() ? QVariant() : toStored(m_table, c, column, stored);
    // A changed text voids an earlier checkLengths(), so the lengths are counted again at post().
    if (c && c->type == ColumnType::Text)
        m_lengthsCheckedIn = 0;
    emit valueChanged(column, old, stored);
}

QStringList RowSource::changedColumns() const
{
    QStringList out;
    m_changed.forEach([&](int col) { out << m_fields.at(col); });
    // The names come back sorted alphabetically, unlike changedValues(), which keeps field order.
    out.sort();
    return out;
}

void RowSource::checkLengths()
{
    // The result travels to updateColumns() through lengthsCheckedIn.
    m_lengthsCheckedIn = checkColumnLengths(m_db, m_table, changedValues());
}

ColumnValues RowSource::changedValues() const
{
    ColumnValues out;
    out.names = m_fields;
    out.columns = m_columns;
    out.values = m_buffer;
    // The positions are pushed in ascending field order.
    out.which.reserve(size_t(m_changed.count()));
    m_changed.forEach([&](int col) { out.which.push_back(col); });
    return out;
}

void RowSource::post()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    emit aboutToPost();

    // Every in-memory change waits until after commit(), so a throw leaves the buffer, the changed
    // set and the Edit or Insert state as they were.
    WriteTransaction tx(m_db);
    const int keyCol = fieldIndex(m_key);
    if (m_state == State::Insert) {
        QVariantMap values;
        m_changed.forEach([&](int col) { values.insert(m_fields.at(col), m_buffer.at(col)); });
        // The key is added whenever the buffer holds one, under the catalogue's name for it.
        if (keyCol >= 0 && !m_buffer.at(keyCol).isNull())
            values.insert(m_key, m_buffer.at(keyCol));
        // The key that insertRow returns goes into the buffer, so the row kept in memory carries
        // it.
        const int key = insertRow(m_db, m_table, values);
        if (keyCol >= 0)
            m_buffer[keyCol] = key;
    } else if (m_changed.count() > 0) {
        try {
            ColumnValues values = changedValues();
            values.stored = m_stored;
            values.lengthsCheckedIn = m_lengthsCheckedIn;
            // The row as stored when read or last written is what the write compares against.
            values.expected = m_storedRows.at(m_current);
            updateColumns(m_db, m_table, m_rows.at(m_current).at(keyCol), values);
        } catch (const RowGoneError &) {
            // A list row may have gone with its whole document: say which.
            throw RowGoneError(rowGoneMessage(m_db, m_table, documentCode()));
        }
    }
    tx.commit();

    if (m_state == State::Insert) {
        // The new row goes in at the current position, ahead of the previously current row. With
        // rows 0..2 and current 1, the new row takes 1, the old one moves to 2, and current points
        // at the new row.
        m_current = qBound(0, m_current, int(m_rows.size()));
        m_rows.insert(m_current, m_buffer);
        // What was inserted, as stored (columns left out are null).
        QVector<QVariant> stored(m_fields.size());
        // The stored form is computed for every non-null column, including the key that insertRow
        // assigned.
        for (int col = 0; col < m_fields.size(); ++col)
            if (!m_buffer.at(col).isNull())
                stored[col] =
                    toStored(m_table, m_columns.at(col), m_fields.at(col), m_buffer.at(col));
        m_storedRows.insert(m_current, stored);
    } else {
        m_rows[m_current] = m_buffer;
        QVector<QVariant> &stored = m_storedRows[m_current];
        // Only changed positions are updated, taken from the forms captured in setValue().
        m_changed.forEach([&](int col) { stored[col] = m_stored.value(col); });
    }
    m_changed.clear();
    m_lengthsCheckedIn = 0;
    m_buffer.clear();
    setState(State::Browse);
    emit posted();
}

void RowSource::cancel()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    m_changed.clear();
    m_lengthsCheckedIn = 0;
    m_buffer.clear();
    setState(State::Browse);
    // Emitting currentChanged makes views reread the row from m_rows, which drops the buffer's
    // values; a cancelled insert never entered the list.
    emit currentChanged(m_current);
}

void RowSource::acceptStored(const QStringList &columns)
{
    // Only an Edit over an existing row qualifies; Insert and Browse are ignored.
    if (m_state != State::Edit || m_current >= m_rows.size())
        return;
    for (const QString &column : columns) {
        const int col = fieldIndex(column);
        if (col < 0)
            continue;
        // Because the value now sits in both row lists and leaves the changed set, cancel() keeps
        // it and post() skips it.
        m_rows[m_current][col] = m_buffer.at(col);
        m_storedRows[m_current][col] =
            m_buffer.at(col).isNull()
                ? QVariant()
                : toStored(m_table, m_columns.at(col), m_fields.at(col), m_buffer.at(col));
        m_changed.remove(col);
    }
}

void RowSource::acceptWritten(const QVariantMap &values)
{
    // This works in any state and leaves the buffer and the changed set alone.
    if (m_current >= m_rows.size())
        return;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const int col = fieldIndex(it.key());
        if (col < 0)
            continue;
        const ColumnDef *c = m_columns.at(col);
        const bool null = it.value().isNull() || !it.value().isValid();
        const QVariant stored = null ? QVariant() : toStored(m_table, c, it.key(), it.value());
        // A written value is normalised with the same stored-then-converted round trip that
        // setValue() uses.
        m_rows[m_current][col] = null ? QVariant() : fromStored(c, stored);
        m_storedRows[m_current][col] = stored;
    }
}

QVariant RowSource::storedValue(const QString &column) const
{
    const int col = fieldIndex(column);
    if (col < 0 || m_current >= m_storedRows.size())
        return {};
    return m_storedRows.at(m_current).at(col);
}

RowSource::Baseline RowSource::baseline() const
{
    // At eof this returns a Baseline whose row is -1, which restoreBaseline() ignores.
    if (m_current >= m_rows.size())
        return {};
    return {m_current, m_rows.at(m_current), m_storedRows.at(m_current)};
}

void RowSource::restoreBaseline(const Baseline &baseline)
{
    // An out-of-range row or an insert in progress leaves the rows untouched.
    if (baseline.row < 0 || baseline.row >= m_rows.size() || m_state == State::Insert)
        return;
    m_rows[baseline.row] = baseline.values;
    m_storedRows[baseline.row] = baseline.stored;
}

void RowSource::remove()
{
    // During an insert, remove() only discards the buffer. During an edit, it discards the changes
    // and then deletes the row.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_state == State::Edit)
        cancel();
    if (eof())
        return;
    const QVariant key = m_rows.at(m_current).at(fieldIndex(m_key));
    WriteTransaction tx(m_db);
    // When no row is affected this throws before commit, and the row stays in memory.
    if (exec(m_db, QStringLiteral("delete from %1 where %2 = ?").arg(m_table, m_key), {key})
            .numRowsAffected() < 1)
        throw RowGoneError(rowGoneMessage(m_db, m_table, documentCode()));
    tx.commit();
    m_rows.removeAt(m_current);
    m_storedRows.removeAt(m_current);
    // The index stays put and is clamped to the last row. Deleting index 2 of 3 rows gives 1, and
    // deleting the only row gives 0, which is eof.
    m_current = qBound(0, m_current, qMax(0, int(m_rows.size()) - 1));
    emit currentChanged(m_current);
}

QVariant RowSource::documentCode() const
{
    // This is the converted value, and it is only present when the query returns a DEKLARACIA_CODE
    // column.
    const int col = fieldIndex(QStringLiteral("DEKLARACIA_CODE"));
    if (col < 0 || m_current >= m_rows.size())
        return {};
    return m_rows.at(m_current).at(col);
}

void RowSource::setRequired(const QString &column, const QString &label)
{
    // An exactly matching column gets its label replaced, otherwise the pair is appended, which
    // keeps the insertion order.
    for (auto &r : m_required)
        if (r.first == column) {
            r.second = label;
            return;
        }
    m_required.append({column, label});
}

QString RowSource::displayLabel(const QString &column) const
{
    // Matching here ignores case, unlike the exact match in setRequired().
    for (const auto &r : m_required)
        if (r.first.compare(column, Qt::CaseInsensitive) == 0)
            return r.second;
    return column;
}

} // namespace kesp::storage
