#include "xmlstore.h"

#include "database.h"
#include "declarationdocument.h"
#include "tablewriter.h"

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
