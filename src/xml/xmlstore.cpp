#include "xmlstore.h"

#include "database.h"
#include "declarationdocument.h"
#include "sqlitebind.h"
#include "tablewriter.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>

#include <sqlite3.h>

#include <limits>
#include <map>
#include <optional>

namespace kesp::xml {

using storage::ColumnCatalogue;
using storage::ColumnDef;
using storage::ColumnType;

namespace {

const QString kDeklaracia = QStringLiteral("DEKLARACIA");
const QString kDeklaracia2 = QStringLiteral("DEKLARACIA2");

// A value as the document gives it, with date-times taken as written: no time zone, so
// that no clock change can move them.
QVariant asWritten(const ColumnDef &column, const QVariant &value)
{
    if (value.isNull())
        return {};
    if (column.type == ColumnType::DateTime) {
        const QDateTime local = value.toDateTime();
        return local.isValid() ? QDateTime(local.date(), local.time(), Qt::UTC) : QVariant();
    }
    return value;
}

// The stored form: the file's values are already of the column's kind.
QVariant forStoring(const ColumnDef &column, const QVariant &value)
{
    if (value.isNull())
        return {};
    switch (column.type) {
    case ColumnType::DateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case ColumnType::YesNo:
        return value.toBool() ? 1 : 0;
    default:
        return value;
    }
}

int bindValue(sqlite3_stmt *st, int index, const ColumnDef &column, const QVariant &value)
{
    switch (value.isNull() ? ColumnType::Blob : column.type) {
    case ColumnType::DateTime:
    case ColumnType::YesNo:
        return storage::bindSqliteValue(st, index, forStoring(column, value));
    default:
        return storage::bindSqliteValue(st, index, value);
    }
}

} // namespace

// One insert statement per table naming every column of the catalogue (a column the file
// does not fill is bound as null), prepared once and kept: a wide table takes long to
// prepare. The driver owns each statement (and ends it when the connection closes); the
// values are bound on it directly, which costs far less than the driver's binding.
class InsertStatements
{
public:
    explicit InsertStatements(const QSqlDatabase &db)
        : m_db(db)
    {
    }

    // A row of DEKLARACIA or DEKLARACIA2 by column name.
    void insert(const QString &table, const QVariantMap &values)
    {
        Table &t = prepared(table);
        insert(t, handleOf(t), [&](int i) { return values.value(t.names.at(i)); });
    }

    // The rows of a list, each with a new key counted on from `firstKey`, bound by position:
    // the table's column i takes the row's child childOf[i].
    void insertRows(const ListElement &list, const ListRows &rows, int firstKey, int code)
    {
        Table &t = prepared(list.table);
        enum : int { None = -1, Key = -2, Code = -3 };
        std::vector<int> childOf(t.columns.size(), None);
        for (size_t i = 0; i < t.columns.size(); ++i) {
            const QString &name = t.names.at(qsizetype(i));
            for (size_t c = 0; c < list.children.size(); ++c)
                if (list.children[c].name() == name)
                    childOf[i] = c == 0 ? Key : int(c);
            if (name == QLatin1String("DEKLARACIA_CODE"))
                childOf[i] = Code;
        }
        const QVariant null, codeValue(code);
        QVariant keyValue;
        const QVariant *row = nullptr;
        const auto valueOf = [&](int i) -> const QVariant & {
            switch (const int c = childOf[size_t(i)]) {
            case Key:
                return keyValue;
            case Code:
                return codeValue;
            case None:
                return null;
            default:
                return row[c];
            }
        };
        sqlite3_stmt *st = handleOf(t);
        qsizetype r = 0;
        // Many rows to a statement: each statement's own run costs as much as a row.
        if (st && rows.size() >= kRowsPerStatement) {
            sqlite3_stmt *many = handleOf(preparedMany(t));
            for (; many && r + kRowsPerStatement <= rows.size(); r += kRowsPerStatement) {
                sqlite3_reset(many);
                int index = 1;
                for (qsizetype k = r; k < r + kRowsPerStatement; ++k) {
                    row = rows.row(k);
                    keyValue = int(firstKey + k);
                    for (int i = 0; i < int(t.columns.size()); ++i)
                        if (bindValue(many, index++, *t.columns[size_t(i)], valueOf(i)) !=
                            SQLITE_OK)
                            fail(many);
                }
                if (sqlite3_step(many) != SQLITE_DONE)
                    fail(many);
                sqlite3_reset(many);
            }
        }
        for (; r < rows.size(); ++r) {
            row = rows.row(r);
            keyValue = int(firstKey + r);
            insert(t, st, valueOf);
        }
    }

    // One more than the table's largest key, by a statement kept like the inserts; the
    // `count` keys from there must stay within 32 bits.
    int nextKey(const QString &table, qint64 count = 1)
    {
        auto it = m_nextKeys.find(table);
        if (it == m_nextKeys.end()) {
            QSqlQuery q(m_db);
            q.setForwardOnly(true);
            const QString sql = QStringLiteral("select coalesce(max(%1), 0) + 1 from %2")
                                    .arg(ColumnCatalogue::keyColumn(table), table);
            if (!q.prepare(sql))
                storage::throwEngineFailure(m_db, q.lastError());
            it = m_nextKeys.emplace(table, std::move(q)).first;
        }
        QSqlQuery &q = it->second;
        if (!q.exec() || !q.next())
            storage::throwEngineFailure(m_db, q.lastError());
        const qint64 key = q.value(0).toLongLong();
        q.finish();
        if (key + count - 1 > std::numeric_limits<int>::max())
            throw FormatError(FormatError::Unreadable,
                              QStringLiteral("Новите ключове на таблица %1 биха надхвърлили "
                                             "2147483647; документът не е записан.")
                                  .arg(table));
        return int(key);
    }

private:
    static constexpr qsizetype kRowsPerStatement = 32;

    struct Table
    {
        std::vector<const ColumnDef *> columns;
        QStringList names;
        QSqlQuery query;
        std::optional<QSqlQuery> many; // kRowsPerStatement rows at once, made when needed
    };

    // The table's insert of kRowsPerStatement rows, prepared on first use.
    QSqlQuery &preparedMany(Table &t)
    {
        if (!t.many) {
            const QString values =
                QLatin1Char('(') +
                QStringList(t.names.size(), QStringLiteral("?")).join(QLatin1Char(',')) +
                QLatin1Char(')');
            t.many.emplace(m_db);
            if (!t.many->prepare(
                    QStringLiteral("insert into %1 (%2) values %3")
                        .arg(t.columns.front()->tableName(),
                             t.names.join(QLatin1Char(',')),
                             QStringList(kRowsPerStatement, values).join(QLatin1Char(',')))))
                storage::throwEngineFailure(m_db, t.many->lastError());
        }
        return *t.many;
    }

    // One insert statement per table naming every column of the catalogue, prepared on
    // first use.
    Table &prepared(const QString &table)
    {
        auto it = m_tables.find(table);
        if (it != m_tables.end())
            return it->second;
        Table t{ColumnCatalogue::columns(table), {}, QSqlQuery(m_db), {}};
        for (const ColumnDef *c : t.columns)
            t.names << c->columnName();
        const QString sql =
            QStringLiteral("insert into %1 (%2) values (%3)")
                .arg(table,
                     t.names.join(QLatin1Char(',')),
                     QStringList(t.names.size(), QStringLiteral("?")).join(QLatin1Char(',')));
        if (!t.query.prepare(sql))
            storage::throwEngineFailure(m_db, t.query.lastError());
        return m_tables.emplace(table, std::move(t)).first->second;
    }

    // The engine's own statement under the driver's, or null when it is not SQLite's or
    // the statement was ended.
    static sqlite3_stmt *handleOf(const Table &t) { return handleOf(t.query); }
    static sqlite3_stmt *handleOf(const QSqlQuery &query)
    {
        const QVariant handle = query.result() ? query.result()->handle() : QVariant();
        return handle.isValid() && qstrcmp(handle.typeName(), "sqlite3_stmt*") == 0
                   ? *static_cast<sqlite3_stmt *const *>(handle.constData())
                   : nullptr;
    }

    // One row, column i's value given by valueOf(i); bound on the engine's statement `st`
    // when there is one, else by the driver.
    template<typename ValueOf> void insert(Table &t, sqlite3_stmt *st, const ValueOf &valueOf)
    {
        if (!st) {
            for (int i = 0; i < int(t.columns.size()); ++i)
                t.query.bindValue(i, forStoring(*t.columns[size_t(i)], valueOf(i)));
            if (!t.query.exec())
                storage::throwEngineFailure(m_db, t.query.lastError());
            return;
        }
        sqlite3_reset(st);
        for (int i = 0; i < int(t.columns.size()); ++i)
            if (bindValue(st, i + 1, *t.columns[size_t(i)], valueOf(i)) != SQLITE_OK)
                fail(st);
        if (sqlite3_step(st) != SQLITE_DONE)
            fail(st);
        sqlite3_reset(st);
    }

    // In the user's words, with the engine's own text after them.
    [[noreturn]] void fail(sqlite3_stmt *st)
    {
        sqlite3 *handle = sqlite3_db_handle(st);
        const QSqlError error(QString(),
                              QString::fromUtf8(sqlite3_errmsg(handle)),
                              QSqlError::StatementError,
                              QString::number(sqlite3_extended_errcode(handle)));
        sqlite3_reset(st);
        storage::throwEngineFailure(m_db, error);
    }

    QSqlDatabase m_db;
    std::map<QString, Table> m_tables;
    std::map<QString, QSqlQuery> m_nextKeys;
};

void InsertStatementsDeleter::operator()(InsertStatements *p) const
{
    delete p;
}

XmlDocument loadDocument(const QSqlDatabase &db, int code)
{
    storage::DeclarationDocument document(db);
    return loadDocument(document, code);
}

XmlDocument loadDocument(storage::DeclarationDocument &document, int code)
{
    document.open(code);
    if (!document.exists())
        throw DatabaseError(QStringLiteral("Няма документ с код %1.").arg(code));
    XmlDocument doc;
    doc.code = code;
    for (const ColumnElement &e : columnElements())
        if (const QVariant v = asWritten(*e.column, document.value(e.name())); !v.isNull())
            doc.values.insert(e.name(), v);

    using Kind = storage::DeclarationDocument::DetailKind;
    static const Kind kinds[ListCount] = {Kind::Upravliavashti,
                                          Kind::Kid,
                                          Kind::Podrazdelenia,
                                          Kind::Pochivki,
                                          Kind::HimAg,
                                          Kind::Muta};
    for (int l = 0; l < ListCount; ++l) {
        const std::vector<ListChild> &children = listElements()[l].children;
        ListRows &rows = doc.lists[size_t(l)];
        for (const QVariantMap &stored : document.detailRows(kinds[l])) {
            QVariant *row = rows.appendRow();
            for (size_t i = 0; i < children.size(); ++i)
                row[i] = asWritten(*children[i].column, stored.value(children[i].name()));
        }
    }
    document.close();
    return doc;
}

int storeNewDocument(const QSqlDatabase &db,
                     const XmlDocument &document,
                     InsertStatementsPtr &statements)
{
    if (!statements)
        statements.reset(new InsertStatements(db));
    InsertStatements &inserter = *statements;
    storage::WriteTransaction tx(db);
    const int code = inserter.nextKey(kDeklaracia);
    QVariantMap first{{QStringLiteral("DEKLARACIA_CODE"), code}};
    QVariantMap second{{QStringLiteral("DEKLARACIA_CODE"), code}};
    for (const ColumnElement &e : columnElements()) {
        const QVariant v = document.values.value(e.name());
        if (!v.isNull())
            (e.column->tableName() == kDeklaracia ? first : second).insert(e.name(), v);
    }
    if (first.value(QStringLiteral("DOCUMENT_TYPE")).isNull())
        first.insert(QStringLiteral("DOCUMENT_TYPE"), 1);
    inserter.insert(kDeklaracia, first);
    inserter.insert(kDeklaracia2, second);

    // The lists in the order the first release stored them; the order only decides
    // which table's keys are taken first.
    for (const int l : {Upravliavashti, Kid, Podrazdelenia, Pochivki, Cas11, Cas4}) {
        const ListElement &list = listElements()[l];
        if (document.lists[size_t(l)].isEmpty())
            continue;
        // The largest key plus one for every row: read once, counted on, since the write
        // lock is ours until the commit.
        const int next = inserter.nextKey(list.table, document.lists[size_t(l)].size());
        inserter.insertRows(list, document.lists[size_t(l)], next, code);
    }
    tx.commit();
    return code;
}

} // namespace kesp::xml
