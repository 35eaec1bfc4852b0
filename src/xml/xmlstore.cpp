#include "xmlstore.h"

#include "database.h"
#include "declarationdocument.h"
#include "engine.h"
#include "tablewriter.h"

#include <QSqlError>
#include <QSqlQuery>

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
// does not fill is given as null), prepared once and kept: a wide table takes long to
// prepare. The engine runs each on values from one array kept here, so that no value list
// is made per row.
class InsertStatements
{
public:
    explicit InsertStatements(const QSqlDatabase &db)
        : m_db(db)
        , m_engine(storage::Engine::of(db))
    {
    }

    // A row of DEKLARACIA or DEKLARACIA2 by column name.
    void insert(const QString &table, const QVariantMap &values)
    {
        Table &t = prepared(table);
        m_values.resize(t.columns.size());
        for (size_t i = 0; i < t.columns.size(); ++i)
            m_values[i] = forStoring(*t.columns[i], values.value(t.names.at(qsizetype(i))));
        t.one->run(m_values.data(), qsizetype(m_values.size()));
    }

    // The rows of a list, each with a new key counted on from `firstKey`, by position: the
    // table's column i takes the row's child childOf[i].
    void insertRows(const ListElement &list, const ListRows &rows, int firstKey, int code)
    {
        Table &t = prepared(list.table);
        enum : int { None = -1, Key = -2, Code = -3 };
        const size_t width = t.columns.size();
        std::vector<int> childOf(width, None);
        for (size_t i = 0; i < width; ++i) {
            const QString &name = t.names.at(qsizetype(i));
            for (size_t c = 0; c < list.children.size(); ++c)
                if (list.children[c].name() == name)
                    childOf[i] = c == 0 ? Key : int(c);
            if (name == QLatin1String("DEKLARACIA_CODE"))
                childOf[i] = Code;
        }
        const QVariant codeValue(code);
        // Row k's values from `at` on.
        const auto fill = [&](qsizetype k, size_t at) {
            const QVariant *row = rows.row(k);
            for (size_t i = 0; i < width; ++i) {
                QVariant &out = m_values[at + i];
                switch (const int c = childOf[i]) {
                case Key:
                    out = int(firstKey + k);
                    break;
                case Code:
                    out = codeValue;
                    break;
                case None:
                    out.clear();
                    break;
                default:
                    out = forStoring(*t.columns[i], row[c]);
                }
            }
        };
        qsizetype r = 0;
        // Many rows to a statement: each statement's own run costs as much as a row, and on
        // a server a trip there and back.
        if (rows.size() >= kRowsPerStatement) {
            storage::PreparedWrite &many = preparedMany(t);
            m_values.resize(width * kRowsPerStatement);
            for (; r + kRowsPerStatement <= rows.size(); r += kRowsPerStatement) {
                for (qsizetype k = 0; k < kRowsPerStatement; ++k)
                    fill(r + k, size_t(k) * width);
                many.run(m_values.data(), qsizetype(m_values.size()));
            }
        }
        m_values.resize(width);
        for (; r < rows.size(); ++r) {
            fill(r, 0);
            t.one->run(m_values.data(), qsizetype(width));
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
            // The sum is made here: on a server, the largest key plus one would not fit the
            // column's type.
            const QString sql = QStringLiteral("select coalesce(max(%1), 0) from %2")
                                    .arg(ColumnCatalogue::keyColumn(table), table);
            if (!q.prepare(sql))
                storage::throwEngineFailure(m_db, q.lastError());
            it = m_nextKeys.emplace(table, std::move(q)).first;
        }
        QSqlQuery &q = it->second;
        if (!q.exec() || !q.next())
            storage::throwEngineFailure(m_db, q.lastError());
        const qint64 key = q.value(0).toLongLong() + 1;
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
        std::unique_ptr<storage::PreparedWrite> one;
        std::unique_ptr<storage::PreparedWrite> many; // kRowsPerStatement rows, when needed
    };

    QString insertSql(const Table &t, qsizetype rows) const
    {
        const QString values =
            QLatin1Char('(') +
            QStringList(t.names.size(), QStringLiteral("?")).join(QLatin1Char(',')) +
            QLatin1Char(')');
        return QStringLiteral("insert into %1 (%2) values %3")
            .arg(t.columns.front()->tableName(),
                 t.names.join(QLatin1Char(',')),
                 QStringList(rows, values).join(QLatin1Char(',')));
    }

    // The table's insert of kRowsPerStatement rows, prepared on first use.
    storage::PreparedWrite &preparedMany(Table &t)
    {
        if (!t.many)
            t.many = m_engine.prepareWrite(m_db, insertSql(t, kRowsPerStatement));
        return *t.many;
    }

    // One insert statement per table naming every column of the catalogue, prepared on
    // first use.
    Table &prepared(const QString &table)
    {
        auto it = m_tables.find(table);
        if (it != m_tables.end())
            return it->second;
        Table t{ColumnCatalogue::columns(table), {}, {}, {}};
        for (const ColumnDef *c : t.columns)
            t.names << c->columnName();
        t.one = m_engine.prepareWrite(m_db, insertSql(t, 1));
        return m_tables.emplace(table, std::move(t)).first->second;
    }

    QSqlDatabase m_db;
    const storage::Engine &m_engine;
    std::map<QString, Table> m_tables;
    std::map<QString, QSqlQuery> m_nextKeys;
    // The values of the statement being run, kept between rows.
    std::vector<QVariant> m_values;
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
