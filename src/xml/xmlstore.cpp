#include "xmlstore.h"

#include "database.h"
#include "declarationdocument.h"
#include "tablewriter.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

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

QVariant forStoring(const ColumnDef &column, const QVariant &value)
{
    if (value.isNull())
        return {};
    if (column.type == ColumnType::DateTime)
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return storage::toStored(column.tableName(), column.columnName(), value);
}

// Inserts rows, preparing each statement once: a document has many rows of one shape.
class Inserter
{
public:
    explicit Inserter(const QSqlDatabase &db)
        : m_db(db)
    {
    }

    void insert(const QString &table, const QVariantMap &values)
    {
        QStringList names;
        QVariantList params;
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            names << it.key();
            params << forStoring(*ColumnCatalogue::find(table, it.key()), it.value());
        }
        const QString sql = QStringLiteral("insert into %1 (%2) values (%3)")
                                .arg(table,
                                     names.join(QLatin1Char(',')),
                                     QStringList(names.size(), QStringLiteral("?"))
                                         .join(QLatin1Char(',')));
        auto it = m_prepared.find(sql);
        if (it == m_prepared.end()) {
            QSqlQuery q(m_db);
            if (!q.prepare(sql))
                throw DatabaseError(q.lastError().text() + QStringLiteral("\n") + sql);
            it = m_prepared.insert(sql, q);
        }
        for (int i = 0; i < params.size(); ++i)
            it->bindValue(i, params.at(i));
        if (!it->exec())
            throw DatabaseError(it->lastError().text() + QStringLiteral("\n") + sql);
    }

private:
    QSqlDatabase m_db;
    QHash<QString, QSqlQuery> m_prepared;
};

} // namespace

XmlDocument loadDocument(const QSqlDatabase &db, int code)
{
    storage::DeclarationDocument document(db);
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

int storeNewDocument(const QSqlDatabase &db, const XmlDocument &document)
{
    storage::WriteTransaction tx(db);
    const int code = storage::nextKey(db, kDeklaracia);
    QVariantMap first{{QStringLiteral("DEKLARACIA_CODE"), code}};
    QVariantMap second{{QStringLiteral("DEKLARACIA_CODE"), code}};
    for (const ColumnElement &e : columnElements()) {
        const QVariant v = document.values.value(e.name());
        if (!v.isNull())
            (e.column->tableName() == kDeklaracia ? first : second).insert(e.name(), v);
    }
    if (first.value(QStringLiteral("DOCUMENT_TYPE")).isNull())
        first.insert(QStringLiteral("DOCUMENT_TYPE"), 1);
    Inserter inserter(db);
    inserter.insert(kDeklaracia, first);
    inserter.insert(kDeklaracia2, second);

    // The lists in the order the first release stored them; the order only decides
    // which table's keys are taken first.
    for (const int l : {Upravliavashti, Kid, Podrazdelenia, Pochivki, Cas11, Cas4}) {
        const ListElement &list = listElements()[l];
        if (document.lists[l].isEmpty())
            continue;
        const QString key = list.children.front().name();
        // The largest key plus one for every row: read once, counted on, since the write
        // lock is ours until the commit.
        int next = storage::nextKey(db, list.table);
        for (QVariantMap row : document.lists[l]) {
            row.insert(key, next++);
            row.insert(QStringLiteral("DEKLARACIA_CODE"), code);
            inserter.insert(list.table, row);
        }
    }
    tx.commit();
    return code;
}

} // namespace kesp::xml
