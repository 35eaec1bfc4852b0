#include "tablewriter.h"

#include "characters.h"
#include "columncatalogue.h"
#include "columnerror.h"
#include "database.h"
#include "engine.h"
#include "errors.h"
#include "filingstate.h"
#include "schema.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>

#include <limits>
#include <optional>

namespace kesp::storage {

namespace {
const QString kDateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

QString userColumnName(const ColumnDef *c, const QString &column)
{
    // The form's caption when the catalogue has one in quotes, else the column's name.
    const QString caption = c ? c->caption() : QString();
    return caption.isEmpty() ? column : QStringLiteral("„%1“ (%2)").arg(caption, column);
}

// A document's text in its stored form: what the file cannot carry goes (half a character
// cannot be stored as UTF-8 either), every line break is one LF, as the file reads back.
// Reference data keeps its own breaks.
QString storedText(const QString &table, const QString &text)
{
    const QString kept = withoutBrokenCharacters(text);
    const bool document = table == QLatin1String("DEKLARACIA") ||
                          table == QLatin1String("DEKLARACIA2") ||
                          ColumnCatalogue::detailTables().contains(table);
    return document ? withStoredLineBreaks(kept) : kept;
}
} // namespace

QVariant fromStored(const QString &table, const QString &column, const QVariant &stored)
{
    return fromStored(ColumnCatalogue::find(table, column), stored);
}

QVariant fromStored(const ColumnDef *c, const QVariant &stored)
{
    if (!c || stored.isNull())
        return stored;
    switch (c->type) {
    case ColumnType::Integer:
        return stored.toInt();
    case ColumnType::YesNo:
        return stored.toInt() != 0;
    case ColumnType::Double:
        return stored.toDouble();
    case ColumnType::DateTime:
        return QDateTime::fromString(stored.toString(), kDateFormat);
    case ColumnType::Text:
    case ColumnType::Memo:
        return stored.toString();
    case ColumnType::Blob:
        return stored.toByteArray();
    }
    return stored;
}

QVariant toStored(const QString &table, const QString &column, const QVariant &value)
{
    const ColumnDef *c = ColumnCatalogue::find(table, column);
    if (!c || value.isNull() || !value.isValid())
        return value.isValid() ? value : QVariant();
    switch (c->type) {
    case ColumnType::YesNo:
        return value.toBool() ? 1 : 0;
    case ColumnType::DateTime:
        if (value.canConvert<QDateTime>() && value.toDateTime().isValid())
            return value.toDateTime().toString(kDateFormat);
        return value.toString();
    case ColumnType::Integer: {
        bool ok = false;
        const qlonglong v = value.toLongLong(&ok);
        if (!ok || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            throw ColumnValueError(
                QStringLiteral("Стойността на поле %1 не е цяло число в допустимите граници.")
                    .arg(userColumnName(c, column)),
                column);
        return int(v);
    }
    case ColumnType::Double:
        return value.toDouble();
    case ColumnType::Blob:
        return value.toByteArray();
    default:
        // What cannot be stored goes, never the whole text.
        return storedText(table, value.toString());
    }
}

void checkLengths(const QSqlDatabase &db, const QString &table, const QVariantMap &values)
{
    // The file's lengths, fetched at the first text only and kept with the connection.
    std::optional<QHash<QString, int>> lengths;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const ColumnDef *c = ColumnCatalogue::find(table, it.key());
        if (!c || c->type != ColumnType::Text || it.value().isNull())
            continue;
        if (!lengths)
            lengths = declaredColumns(db, table);
        const int limit = lengths->value(it.key().toUpper());
        // Characters, as the file's own check counts them, not UTF-16 units.
        const int len = characterCount(storedText(table, it.value().toString()));
        if (limit > 0 && len > limit)
            throw ColumnValueError(QStringLiteral("Текстът в поле %1 е твърде дълъг: %2 знака при "
                                                  "допустими най-много %3. Нищо не е записано.")
                                       .arg(userColumnName(c, it.key()))
                                       .arg(len)
                                       .arg(limit),
                                   it.key());
    }
}

int nextKey(const QSqlDatabase &db, const QString &table)
{
    const QString key = ColumnCatalogue::keyColumn(table);
    if (key.isEmpty())
        throw DatabaseError(QStringLiteral("Таблица %1 няма ключ.").arg(table));
    return scalar(db, QStringLiteral("select coalesce(max(%1), 0) + 1 from %2").arg(key, table))
        .toInt();
}

int insertRow(const QSqlDatabase &db, const QString &table, QVariantMap values)
{
    checkLengths(db, table, values);
    WriteTransaction tx(db);
    const QString key = ColumnCatalogue::keyColumn(table);
    if (!key.isEmpty() && values.value(key).isNull())
        values.insert(key, nextKey(db, table));
    QStringList cols, marks;
    QVariantList params;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        cols << it.key();
        marks << QStringLiteral("?");
        params << toStored(table, it.key(), it.value());
    }
    exec(db,
         QStringLiteral("insert into %1 (%2) values (%3)")
             .arg(table, cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
         params);
    tx.commit();
    return key.isEmpty() ? 0 : values.value(key).toInt();
}

void updateRow(const QSqlDatabase &db,
               const QString &table,
               const QVariant &key,
               const QVariantMap &values)
{
    if (values.isEmpty())
        return;
    checkLengths(db, table, values);
    QStringList sets;
    QVariantList params;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        sets << it.key() + QStringLiteral(" = ?");
        params << toStored(table, it.key(), it.value());
    }
    params << key;
    WriteTransaction tx(db);
    const QSqlQuery q =
        exec(db,
             QStringLiteral("update %1 set %2 where %3 = ?")
                 .arg(table, sets.join(QStringLiteral(", ")), ColumnCatalogue::keyColumn(table)),
             params);
    if (q.numRowsAffected() < 1)
        throw RowGoneError(
            rowGoneMessage(db, table, values.value(QStringLiteral("DEKLARACIA_CODE"))));
    tx.commit();
}

QString rowGoneMessage(const QSqlDatabase &db, const QString &table, const QVariant &documentCode)
{
    if (table == QLatin1String("DEKLARACIA") || table == QLatin1String("DEKLARACIA2"))
        return documentGoneMessage(db);
    // A list row whose whole document went is told as the document's loss.
    if (!documentCode.isNull() &&
        !scalar(db,
                QStringLiteral("select 1 from DEKLARACIA where DEKLARACIA_CODE = ?"),
                {documentCode})
             .isValid())
        return documentGoneMessage(db);
    return rowGoneMessage(db);
}

QVariantMap currentRecord(const QString &table, const QSqlQuery &query)
{
    QVariantMap out;
    const QSqlRecord rec = query.record();
    for (int i = 0; i < rec.count(); ++i) {
        // Upper case as the program names columns, whatever case the engine keeps.
        const QString name = rec.fieldName(i).toUpper();
        out.insert(name, fromStored(ColumnCatalogue::find(table, name), query.value(i)));
    }
    return out;
}

QVariantMap readRow(const QSqlDatabase &db, const QString &table, const QVariant &key)
{
    QSqlQuery q = exec(db,
                       QStringLiteral("select * from %1 where %2 = ?")
                           .arg(table, ColumnCatalogue::keyColumn(table)),
                       {key});
    return q.next() ? currentRecord(table, q) : QVariantMap();
}

void deleteDocument(const QSqlDatabase &db, int code)
{
    WriteTransaction tx(db);
    // Explicit deletes as well as the cascade: a file built without the relations still
    // loses no orphans.
    for (const QString &t : ColumnCatalogue::detailTables())
        exec(db, QStringLiteral("delete from %1 where DEKLARACIA_CODE = ?").arg(t), {code});
    exec(db, QStringLiteral("delete from DEKLARACIA2 where DEKLARACIA_CODE = ?"), {code});
    // Its filing state too (absent only from a file whose upgrade has not run).
    if (Engine::of(db).tables(db).contains(QLatin1String(kFilingStateTable)))
        exec(db,
             QStringLiteral("delete from %1 where DEKLARACIA_CODE = ?")
                 .arg(QLatin1String(kFilingStateTable)),
             {code});
    if (exec(db, QStringLiteral("delete from DEKLARACIA where DEKLARACIA_CODE = ?"), {code})
            .numRowsAffected() < 1)
        throw RowGoneError(documentGoneMessage(db));
    tx.commit();
}

} // namespace kesp::storage
