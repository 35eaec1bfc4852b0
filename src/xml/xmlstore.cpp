#include "xmlstore.h"

#include "database.h"
#include "declarationdocument.h"
#include "engine.h"
#include "tablewriter.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>

#include <limits>
#include <map>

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

} // namespace

// One insert statement per table naming every column of the catalogue (a column the file
// does not fill is bound as null), prepared once and kept: a wide table takes long to
// prepare. The engine's fast path binds and runs it.
class InsertStatements
{
public:
    explicit InsertStatements(const QSqlDatabase &db)
        : m_db(db)
    {
    }

    // The row's values, with the keys given apart so that a file's row is not copied.
    using Keys = std::initializer_list<std::pair<QLatin1String, int>>;
    void insert(const QString &table, const QVariantMap &values, Keys keys = {})
    {
        const auto valueOf = [&](const QString &name) {
            for (const auto &[column, key] : keys)
                if (name == column)
                    return QVariant(key);
            return values.value(name);
        };
        auto it = m_tables.find(table);
        if (it == m_tables.end()) {
            Table t{ColumnCatalogue::columns(table), {}, nullptr};
            for (const ColumnDef *c : t.columns)
                t.names << c->columnName();
            const QString sql =
                QStringLiteral("insert into %1 (%2) values (%3)")
                    .arg(table,
                         t.names.join(QLatin1Char(',')),
                         QStringList(t.names.size(), QStringLiteral("?")).join(QLatin1Char(',')));
            t.statement = storage::Engine::of(m_db).prepareWrite(m_db, sql);
            it = m_tables.emplace(table, std::move(t)).first;
        }
        Table &t = it->second;
        m_values.resize(qsizetype(t.columns.size()));
        for (int i = 0; i < int(t.columns.size()); ++i)
            m_values[i] = forStoring(*t.columns[i], valueOf(t.names.at(i)));
        t.statement->run(m_values);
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
    struct Table
    {
        std::vector<const ColumnDef *> columns;
        QStringList names;
        std::unique_ptr<storage::PreparedWrite> statement;
    };
    QSqlDatabase m_db;
    QVariantList m_values;
    std::map<QString, Table> m_tables;
    std::map<QString, QSqlQuery> m_nextKeys;
};

void InsertStatementsDeleter::operator()(InsertStatements *p) const
{
    delete p;
}

namespace {
} // namespace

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
        for (const QVariantMap &stored : document.detailRows(kinds[l])) {
            QVariantMap row;
            for (const ListChild &child : listElements()[l].children)
                if (const QVariant v = asWritten(*child.column, stored.value(child.name()));
                    !v.isNull())
                    row.insert(child.name(), v);
            doc.lists[l] << row;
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
        if (document.lists[l].isEmpty())
            continue;
        const QByteArray key = list.children.front().name().toLatin1();
        // The largest key plus one for every row: read once, counted on, since the write
        // lock is ours until the commit.
        qint64 next = inserter.nextKey(list.table, document.lists[l].size());
        for (const QVariantMap &row : document.lists[l])
            inserter.insert(
                list.table,
                row,
                {{QLatin1String(key), int(next++)}, {QLatin1String("DEKLARACIA_CODE"), code}});
    }
    tx.commit();
    return code;
}

} // namespace kesp::xml
