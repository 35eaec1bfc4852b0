/*
 * Supplies rule evaluation with the declaration's column values and its detail lists.
 * DeclarationView reads columns from two row sources, and ColumnSlots caches each column's row and
 * position by name. Detail lists are read either through a one-off DetailRows or through
 * DetailQueries, which keeps a compiled statement per SQL text for one connection. While a
 * DetailQueries::Pass is alive, results are also cached by SQL and parameter values; the cache is
 * checked against the file state once per pass, and the reads share one transaction that the
 * outermost Pass ends. DetailRows holds values converted through the column catalogue and answers
 * lookups by upper-case name.
 */
#include "declarationview.h"

#include "columncatalogue.h"
#include "declarationdocument.h"
#include "fieldmarks.h"
#include "namedsql.h"
#include "rowsource.h"
#include "tablewriter.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cstring>

namespace kesp::rules {

DetailRows::DetailRows(const QString &table,
                       const QSqlDatabase &db,
                       const QString &sql,
                       const QList<QPair<QString, QVariant>> &params)
{
    // The statement is compiled for this read only; the executed query is then converted by table
    // and column name through the constructor that reads the result's record.
    storage::NamedSql statement(sql);
    for (const auto &[name, value] : params)
        statement.setParam(name, value);
    QSqlQuery q = statement.exec(db);
    *this = DetailRows(table, q);
}

DetailRows::DetailRows(QSqlQuery &executed,
                       const QHash<QString, int> &columns,
                       const std::vector<const storage::ColumnDef *> &defs)
    : m_columns(columns)
{
    // defs must line up with the query's columns by position: value i is converted with defs[i].
    const int count = int(defs.size());
    while (executed.next()) {
        QVariantList row;
        row.reserve(count);
        for (int i = 0; i < count; ++i)
            row.append(storage::fromStored(defs[i], executed.value(i)));
        m_values.append(row);
    }
}

DetailRows::DetailRows(const QString &table, QSqlQuery &executed)
{
    const QSqlRecord rec = executed.record();
    QStringList names;
    for (int i = 0; i < rec.count(); ++i) {
        // Names are upper-cased so that Row::columnValue finds them whatever case a rule uses.
        names.append(rec.fieldName(i).toUpper());
        m_columns.insert(rec.fieldName(i).toUpper(), i);
    }
    while (executed.next()) {
        QVariantList row;
        row.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i)
            row.append(storage::fromStored(table, names.at(i), executed.value(i)));
        m_values.append(row);
    }
}

// One compiled statement per SQL text: its named-parameter SQL, its prepared query and, once
// described, the column positions and catalogue entries reused for every later result.
struct DetailQueries::Statement
{
    storage::NamedSql sql;
    QSqlQuery query;
    // The result's columns, looked up at the first run.
    bool described = false;
    QHash<QString, int> columns;
    std::vector<const storage::ColumnDef *> defs;
};

DetailQueries::DetailQueries() = default;
DetailQueries::~DetailQueries() = default;

void DetailQueries::clear()
{
    // Statements, cached lists and the connection name are dropped together, so the next rows()
    // call binds to whichever connection it is given.
    m_statements.clear();
    m_read.clear();
    m_readCount = 0;
    m_readState = {};
    m_connection.clear();
}

DetailQueries::Pass::Pass(DetailQueries &queries)
    : m_queries(queries)
{
    // Passes nest by count; only the end of the outermost one does the cleanup in the destructor.
    ++m_queries.m_passes;
}

DetailQueries::Pass::~Pass()
{
    if (--m_queries.m_passes > 0)
        return;
    // The next pass compares the file state again.
    m_queries.m_stateChecked = false;
    // Lists read inside the caller's transaction are dropped at the end of the pass, because that
    // transaction may still be rolled back.
    if (!m_queries.m_keepAfterPass) {
        m_queries.m_read.clear();
        m_queries.m_readCount = 0;
        m_queries.m_readState = {};
    }
    if (m_queries.m_passTransaction) {
        // Nothing was written: ending the transaction only releases the read lock.
        if (!m_queries.m_passDb.commit())
            m_queries.m_passDb.rollback();
    }
    m_queries.m_passTransaction = false;
    m_queries.m_passDb = QSqlDatabase();
}

DetailRows DetailQueries::rows(const QString &table,
                               const QSqlDatabase &db,
                               const QString &sql,
                               const QList<QPair<QString, QVariant>> &params)
{
    // A different connection name, or a closed connection, drops every statement and cached list,
    // since prepared queries belong to one connection.
    if (db.connectionName() != m_connection || !db.isOpen()) {
        clear();
        m_connection = db.connectionName();
    }
    QVariantList key;
    // Outside any Pass nothing is looked up or stored: key stays empty and every call executes the
    // statement.
    if (m_passes > 0) {
        if (!m_stateChecked) {
            // Lists read before a write are read again; lists of many documents (an
            // export of them all, say) are not hoarded.
            constexpr int kKeptLists = 64;
            const storage::FileState now = storage::fileState(db);
            // The cache is dropped when the file state is unknown, differs from the recorded one,
            // or more than 64 lists are held. For example, 65 lists kept from an earlier pass make
            // the next pass start empty.
            if (!now.isKnown() || now != m_readState || m_readCount > kKeptLists) {
                m_read.clear();
                m_readCount = 0;
            }
            m_readState = now;
            m_stateChecked = true;
            // What the caller's transaction shows may yet be rolled back: this pass only.
            m_keepAfterPass = !storage::inTransaction(db);
        }
        QVariantList values;
        values.reserve(params.size());
        for (const auto &[name, value] : params)
            values.append(value);
        // A hit needs the same SQL text and the same parameter values in the same order; parameter
        // names are not compared.
        for (const Read &r : std::as_const(m_read[sql]))
            if (r.params == values)
                return r.rows;
        key = std::move(values);
        // A connection already inside a transaction is left as it is (on some engines a
        // second BEGIN succeeds, and the pass's commit would end the caller's transaction).
        if (!m_passTransaction && !m_passDb.isValid()) {
            // Only the first read of a pass tries to open the transaction. A valid m_passDb marks
            // that attempt even when transaction() failed or the connection was already in one.
            m_passDb = db;
            m_passTransaction = !storage::inTransaction(db) && m_passDb.transaction();
        }
    }
    std::shared_ptr<Statement> &s = m_statements[sql];
    // Compiled on first use, and again when the connection was opened anew.
    if (!s || s->query.driver() != db.driver()) {
        // A fresh Statement starts undescribed, so its columns are looked up again after its first
        // run.
        auto made = std::make_shared<Statement>();
        made->sql.setSql(sql);
        made->query = made->sql.prepare(db);
        s = made;
    }
    for (const auto &[name, value] : params)
        s->sql.setParam(name, value);
    try {
        s->sql.run(s->query, db);
    } catch (...) {
        // A statement that fails is compiled again at its next use.
        m_statements.remove(sql);
        throw;
    }
    // Columns are described once per statement from the first result's record; catalogue entries
    // are found by table and the field name as the driver reports it.
    if (!s->described) {
        const QSqlRecord rec = s->query.record();
        for (int i = 0; i < rec.count(); ++i) {
            s->columns.insert(rec.fieldName(i).toUpper(), i);
            s->defs.push_back(storage::ColumnCatalogue::find(table, rec.fieldName(i)));
        }
        s->described = true;
    }
    DetailRows out(s->query, s->columns, s->defs);
    // Reset at once: a statement left open would hold the file's read lock.
    s->query.finish();
    if (m_passes > 0) {
        // The result is stored under the parameter values collected above and counted toward the
        // 64-list limit.
        m_read[sql].append({key, out});
        ++m_readCount;
    }
    return out;
}

QVariant DetailRows::Row::columnValue(const QString &column) const
{
    // The lookup ignores letter case through the upper-case map; a missing column is a fault in a
    // rule and throws.
    const int col = m_rows->m_columns.value(column.toUpper(), -1);
    if (col < 0)
        throw InternalError(QStringLiteral("The detail rows have no column %1.").arg(column));
    return m_rows->m_values.at(m_index).at(col);
}

DeclarationView::DeclarationView(const storage::RowSource *deklaracia,
                                 const storage::RowSource *deklaracia2,
                                 const QSqlDatabase &db,
                                 DetailQueries *prepared,
                                 ColumnSlots *columnSlots)
    : m_deklaracia(deklaracia)
    , m_deklaracia2(deklaracia2)
    , m_db(db)
    , m_prepared(prepared)
    , m_slots(columnSlots)
{
}

ColumnSlots::Slot ColumnSlots::find(const char *text,
                                    const storage::RowSource *deklaracia,
                                    const storage::RowSource *deklaracia2)
{
    const storage::RowSource *rows[2] = {deklaracia, deklaracia2};
    // Other rows, or rows opened with other columns, place the columns anew.
    for (int r = 0; r < 2; ++r) {
        const int count = rows[r] ? rows[r]->fieldCount() : -1;
        if (rows[r] != m_rows[r] || count != m_fieldCounts[r]) {
            m_slots.clear();
            std::fill(m_byAddress.begin(), m_byAddress.end(), Named());
            m_rows[0] = rows[0];
            m_rows[1] = rows[1];
            m_fieldCounts[0] = rows[0] ? rows[0]->fieldCount() : -1;
            m_fieldCounts[1] = rows[1] ? rows[1]->fieldCount() : -1;
            break;
        }
    }
    // The table is probed by pointer value modulo the prime. A match needs the same address and
    // equal text, because a different string may now occupy an address seen before.
    Named &named = m_byAddress[reinterpret_cast<quintptr>(text) % kAddressSlots];
    if (named.address == text && std::strcmp(named.name, text) == 0)
        return named.slot;
    const std::string_view column(text);
    // Found by name under a new address: this address's entry is overwritten with it.
    if (const auto it = m_slots.find(column); it != m_slots.end()) {
        named = {text, it->first.c_str(), it->second};
        return it->second;
    }
    const QString name = QString::fromLatin1(column.data(), qsizetype(column.size()));
    Slot slot;
    // The index is looked up only when the column's row is known and its source is present;
    // otherwise index stays -1 and is cached that way until the sources change.
    slot.row = storage::DeclarationDocument::rowOfColumn(name);
    if (slot.row >= 0 && rows[slot.row])
        slot.index = rows[slot.row]->columnIndex(name);
    // The address entry keeps the map key's own text, which stays valid because unordered_map
    // elements keep their addresses when the map rehashes.
    const auto placed = m_slots.emplace(std::string(column), slot).first;
    named = {text, placed->first.c_str(), slot};
    return slot;
}

QVariant DeclarationView::latin1Value(const char *column) const
{
    // Without a slot cache, every lookup goes by name.
    if (!m_slots)
        return columnValue(QString::fromLatin1(column));
    const ColumnSlots::Slot slot = m_slots->find(column, m_deklaracia, m_deklaracia2);
    if (slot.row < 0)
        return columnValue(QString::fromLatin1(column)); // names the unknown column
    const storage::RowSource *row = slot.row == 0 ? m_deklaracia : m_deklaracia2;
    // An absent or closed row source yields null, just as columnValue does.
    if (!row || !row->isOpen())
        return {};
    return row->valueAt(slot.index);
}

QVariant DeclarationView::columnValue(const QString &column) const
{
    const storage::RowSource *row = nullptr;
    switch (storage::DeclarationDocument::rowOfColumn(column)) {
    case 0:
        row = m_deklaracia;
        break;
    case 1:
        row = m_deklaracia2;
        break;
    default:
        throw InternalError(QStringLiteral("The declaration has no column %1.").arg(column));
    }
    if (!row || !row->isOpen())
        return {};
    return row->value(column);
}

QVariant DeclarationView::code() const
{
    return latin1Value("DEKLARACIA_CODE");
}

DetailRows DeclarationView::read(const QString &table,
                                 const QString &sql,
                                 const QList<QPair<QString, QVariant>> &params) const
{
    // With shared statements the result may come from the pass cache; otherwise a statement is
    // compiled and run for this read alone.
    if (m_prepared)
        return m_prepared->rows(table, m_db, sql, params);
    return DetailRows(table, m_db, sql, params);
}

DetailRows
DeclarationView::byCode(const QString &table, const QString &sql, const QString &param) const
{
    return read(table, sql, {{param, code()}});
}

DetailRows DeclarationView::qryII_KID() const
{
    // byCode binds the document code under whatever name it is given; this statement's placeholder
    // is DECLARACIA_CODE.
    return byCode(QStringLiteral("II_KID"),
                  QStringLiteral("select * from II_KID where DEKLARACIA_CODE = :DECLARACIA_CODE"),
                  QStringLiteral("DECLARACIA_CODE"));
}

DetailRows DeclarationView::qryPochivki() const
{
    return byCode(
        QStringLiteral("IV_POCHIVKI"),
        QStringLiteral("select * from IV_POCHIVKI where DEKLARACIA_CODE = :DEKLARACIA_CODE"),
        QStringLiteral("DEKLARACIA_CODE"));
}

DetailRows DeclarationView::qryUpravliavashti() const
{
    return byCode(QStringLiteral("I_UPRAVLIAVASHTI"),
                  QStringLiteral("select I_UPRAVLIAVASHT_CODE, TIP_DLAJNOST, IS_PODAVASHT from "
                                 "I_UPRAVLIAVASHTI where DEKLARACIA_CODE = :DEKLARACIA_CODE"),
                  QStringLiteral("DEKLARACIA_CODE"));
}

DetailRows DeclarationView::qryHimAg() const
{
    return byCode(QStringLiteral("P2_4_CAS"),
                  QStringLiteral("select P1_CAS_CODE, CAS_NOMER from P2_4_CAS "
                                 "where DEKLARACIA_CODE = :DEKLARACIA_CODE"),
                  QStringLiteral("DEKLARACIA_CODE"));
}

DetailRows DeclarationView::qryMuta() const
{
    return byCode(QStringLiteral("P2_11_CAS"),
                  QStringLiteral("select P1_CAS_CODE, CAS_NOMER from P2_11_CAS "
                                 "where DEKLARACIA_CODE = :DEKLARACIA_CODE"),
                  QStringLiteral("DEKLARACIA_CODE"));
}

DetailRows DeclarationView::qryPodrazdelenia() const
{
    // The code is bound under DEC_CODE, the placeholder this statement uses.
    return byCode(QStringLiteral("II_PODRAZDELENIEA"),
                  QStringLiteral("select II_PODRAZDELENIE_CODE, NAIMENOVANIE, BROI_NAETI_LICA, "
                                 "ADRES, DEINOST_KID, KID_CODE, RAKOVODITEL from II_PODRAZDELENIEA "
                                 "where DEKLARACIA_CODE = :DEC_CODE"),
                  QStringLiteral("DEC_CODE"));
}

DetailRows DeclarationView::qryKid2(const QVariant &kid) const
{
    // A null kid is bound as 0, so the statement compares KID_CODE with 0 rather than with null.
    return read(QStringLiteral("II_KID"),
                QStringLiteral("select II_KID_CODE, KID_TEKST, KID_KOD, KID_CODE from II_KID "
                               "where DEKLARACIA_CODE = :DEC_CODE and KID_CODE = :KID"),
                {{QStringLiteral("DEC_CODE"), code()},
                 {QStringLiteral("KID"), kid.isNull() ? QVariant(0) : kid}});
}

} // namespace kesp::rules
