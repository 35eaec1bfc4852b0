#include "xmlstore.h"

#include "database.h"
#include "tablewriter.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace kesp::xml {

using storage::ColumnCatalogue;
using storage::ColumnDef;
using storage::ColumnType;

namespace {

const QString kDeklaracia = QStringLiteral("DEKLARACIA");
const QString kDeklaracia2 = QStringLiteral("DEKLARACIA2");

// A stored value in the column's own kind. Date-times are taken as written, with no
// time zone, so that no clock change can move them.
QVariant typed(const ColumnDef &column, const QVariant &stored)
{
    if (stored.isNull())
        return {};
    if (column.type == ColumnType::DateTime) {
        const QString t = stored.toString();
        const QDate date = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
        const QTime time = QTime::fromString(t.mid(11, 8), QStringLiteral("HH:mm:ss"));
        if (!date.isValid())
            return {};
        return QDateTime(date, time.isValid() ? time : QTime(0, 0), Qt::UTC);
    }
    return storage::fromStored(column.tableName(), column.columnName(), stored);
}

QVariant forStoring(const ColumnDef &column, const QVariant &value)
{
    if (value.isNull())
        return {};
    if (column.type == ColumnType::DateTime)
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return storage::toStored(column.tableName(), column.columnName(), value);
}

// Every row of a table that belongs to the document, in key order.
QList<QVariantMap> readRows(const QSqlDatabase &db,
                            const QString &table,
                            const std::vector<const ColumnDef *> &columns,
                            const QString &where,
                            int code)
{
    QStringList names;
    for (const ColumnDef *c : columns)
        names << c->columnName();
    QSqlQuery q = storage::exec(
        db,
        QStringLiteral("select %1 from %2 where %3 = ? order by %4")
            .arg(names.join(QLatin1Char(',')), table, where, ColumnCatalogue::keyColumn(table)),
        {code});
    QList<QVariantMap> rows;
    while (q.next()) {
        QVariantMap row;
        for (int i = 0; i < int(columns.size()); ++i)
            if (QVariant v = typed(*columns[i], q.value(i)); !v.isNull())
                row.insert(names.at(i), v);
        rows << row;
    }
    return rows;
}

void insert(const QSqlDatabase &db, const QString &table, const QVariantMap &values)
{
    QStringList names, marks;
    QVariantList params;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const ColumnDef *c = ColumnCatalogue::find(table, it.key());
        names << it.key();
        marks << QStringLiteral("?");
        params << forStoring(*c, it.value());
    }
    storage::exec(db,
                  QStringLiteral("insert into %1 (%2) values (%3)")
                      .arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                  params);
}

} // namespace

XmlDocument loadDocument(const QSqlDatabase &db, int code)
{
    XmlDocument doc;
    doc.code = code;
    for (const QString &table : {kDeklaracia, kDeklaracia2}) {
        std::vector<const ColumnDef *> columns;
        for (const ColumnElement &e : columnElements())
            if (e.column->tableName() == table)
                columns.push_back(e.column);
        const auto rows = readRows(db, table, columns, QStringLiteral("DEKLARACIA_CODE"), code);
        if (rows.isEmpty() && table == kDeklaracia)
            throw DatabaseError(QStringLiteral("Няма документ с код %1.").arg(code));
        if (!rows.isEmpty())
            doc.values.insert(rows.front());
    }
    for (int l = 0; l < ListCount; ++l) {
        const ListElement &list = listElements()[l];
        std::vector<const ColumnDef *> columns;
        for (const ListChild &child : list.children)
            columns.push_back(child.column);
        doc.lists[l] = readRows(db, list.table, columns, QStringLiteral("DEKLARACIA_CODE"), code);
    }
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
    insert(db, kDeklaracia, first);
    insert(db, kDeklaracia2, second);

    // The lists in the order the first release stored them; the order only decides
    // which table's keys are taken first.
    for (const int l : {Upravliavashti, Kid, Podrazdelenia, Pochivki, Cas11, Cas4}) {
        const ListElement &list = listElements()[l];
        const QString key = list.children.front().name();
        for (QVariantMap row : document.lists[l]) {
            row.insert(key, storage::nextKey(db, list.table));
            row.insert(QStringLiteral("DEKLARACIA_CODE"), code);
            insert(db, list.table, row);
        }
    }
    tx.commit();
    return code;
}

} // namespace kesp::xml
