/*
 * Converts values between the program's kinds and their stored form, checks texts against the
 * lengths the file declares, and writes, reads and deletes rows. Writes go through toStored and
 * storedValue, driven by the catalogue's ColumnDef type; a column the catalogue lacks passes
 * through unchanged. updateColumns checks lengths through a KeptSchema unless the caller's
 * ColumnValues already passed them in the same schema generation. It reuses a prepared statement
 * keyed by the table and its columns' catalogue entries, and with expected values it adds one
 * condition per column so that a row changed by another user is refused. Inserts, updates and
 * deletes each run in a WriteTransaction committed only after every statement has run.
 */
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

#include <cstring>
#include <limits>
#include <optional>

namespace kesp::storage {

namespace {
// The one text form of date-times in both directions: storedValue writes it and fromStored parses
// it, so a change here must still match the dates already in the file.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// Used for the messages of ColumnValueError; a null ColumnDef or an empty caption gives the bare
// column name.
QString userColumnName(const ColumnDef *c, const QString &column)
{
    // The form's caption when the catalogue has one in quotes, else the column's name.
    const QString caption = c ? c->caption() : QString();
    return caption.isEmpty() ? column : QStringLiteral("„%1“ (%2)").arg(caption, column);
}

// The two document tables and every detail table of the catalogue; only their texts get their line
// breaks made single LFs, both on storing and in length counts.
bool isDocumentTable(const QString &table)
{
    return table == QLatin1String("DEKLARACIA") || table == QLatin1String("DEKLARACIA2") ||
           ColumnCatalogue::detailTables().contains(table);
}

// A text in its stored form: what the file cannot carry goes (half a character cannot be
// stored as UTF-8 either), and in a document every line break is one LF, as the file
// reads back. Reference data keeps its own breaks.
QString storedText(bool document, const QString &text)
{
    const QString kept = withoutBrokenCharacters(text);
    return document ? withStoredLineBreaks(kept) : kept;
}

QVariant
storedValue(bool document, const ColumnDef *c, const QString &column, const QVariant &value)
{
    // No catalogue entry or a null value: the value unchanged; an invalid QVariant: an empty
    // QVariant.
    if (!c || value.isNull() || !value.isValid())
        return value.isValid() ? value : QVariant();
    switch (c->type) {
    case ColumnType::YesNo:
        // Any value that converts to true is stored as 1, everything else as 0; e.g. the int 5
        // gives 1.
        return value.toBool() ? 1 : 0;
    case ColumnType::DateTime:
        // A value that reads as a valid date-time becomes exactly 19 characters in kDateFormat;
        // any other value is stored as its text, unchecked.
        if (value.canConvert<QDateTime>() && value.toDateTime().isValid())
            return value.toDateTime().toString(kDateFormat);
        return value.toString();
    case ColumnType::Integer: {
        bool ok = false;
        const qlonglong v = value.toLongLong(&ok);
        // Out of int range or not a number is refused with the column named for the user, never
        // cut: e.g. 3000000000 exceeds 2147483647 and throws, and so does "12a".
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
        return storedText(document, value.toString());
    }
}
} // namespace

// An unknown column gives a null entry, so its value comes back exactly as stored.
QVariant fromStored(const QString &table, const QString &column, const QVariant &stored)
{
    return fromStored(ColumnCatalogue::find(table, column), stored);
}

QVariant fromStored(const ColumnDef *c, const QVariant &stored)
{
    // Null stays null whatever the type, so an empty column reads as a null QVariant, not 0 or
    // false.
    if (!c || stored.isNull())
        return stored;
    switch (c->type) {
    case ColumnType::Integer:
        return stored.toInt();
    case ColumnType::YesNo:
        // Any nonzero integer reads as true, the reverse of the 0/1 that storedValue writes.
        return stored.toInt() != 0;
    case ColumnType::Double:
        return stored.toDouble();
    case ColumnType::DateTime:
        // Text not in kDateFormat gives an invalid QDateTime rather than an error.
        return QDateTime::fromString(stored.toString(), kDateFormat);
    case ColumnType::Text:
    case ColumnType::Memo:
        return stored.toString();
    case ColumnType::Blob:
        return stored.toByteArray();
    }
    // A type the switch does not list returns the value as stored.
    return stored;
}

QVariant toStored(const QString &table, const QString &column, const QVariant &value)
{
    return toStored(table, ColumnCatalogue::find(table, column), column, value);
}

QVariant
toStored(const QString &table, const ColumnDef *c, const QString &column, const QVariant &value)
{
    // Whether the table is a document table decides line breaks, so the same text is stored with
    // LFs only in document tables.
    return storedValue(isDocumentTable(table), c, column, value);
}

namespace {

// Refuses the value of one column when it is a text longer than the file declares;
// `lengths` are taken from `kept` (made at the first text) when first needed.
void checkLength(const QSqlDatabase &db,
                 std::optional<KeptSchema> &kept,
                 const std::vector<int> *&lengths,
                 const QString &table,
                 const ColumnDef *c,
                 const QString &column,
                 const QVariant &value)
{
    // Only Text columns have a declared length to check; Memo and the other types pass.
    if (!c || c->type != ColumnType::Text)
        return;
    const bool isString = value.typeId() == QMetaType::QString;
    // The stored form never has more characters than the text has UTF-16 units: only a
    // text longer than the limit in those is counted. (A null value has none.)
    const qsizetype units = isString ? static_cast<const QString *>(value.constData())->size()
                                     : value.toString().size();
    // An empty or null value needs no schema, so no KeptSchema is built for it.
    if (units == 0)
        return;
    // The lengths are fetched once per row: the caller keeps the pointer between columns, and the
    // KeptSchema is built only for the first text that needs it.
    if (!lengths) {
        if (!kept)
            kept.emplace(db);
        lengths = &kept->lengthsByCatalogue(table);
    }
    // The lengths vector is indexed like the catalogue's array, so a column's index is its entry's
    // distance from the array's start; this holds only while `c` points into
    // ColumnCatalogue::all().
    static const ColumnDef *const catalogue = ColumnCatalogue::all().data();
    const int limit = (*lengths)[size_t(c - catalogue)];
    // A limit of 0 or less is not checked, and a text with no more UTF-16 units than the limit
    // cannot have more characters; only longer ones are counted exactly, e.g. limit 20: 25 units
    // are counted, 18 pass.
    if (limit <= 0 || units <= limit || value.isNull())
        return;
    const QString text = value.toString();
    // Characters, as the file's own check counts them, not UTF-16 units.
    const int len = characterCount(storedText(isDocumentTable(table), text));
    if (len > limit)
        throw ColumnValueError(QStringLiteral("Текстът в поле %1 е твърде дълъг: %2 знака при "
                                              "допустими най-много %3. Нищо не е записано.")
                                   .arg(userColumnName(c, column))
                                   .arg(len)
                                   .arg(limit),
                               column);
}

void checkLengths(const QSqlDatabase &db,
                  std::optional<KeptSchema> &kept,
                  const QString &table,
                  const ColumnValues &values)
{
    // One lengths pointer for all the row's columns, so the schema is asked at most once per row.
    const std::vector<int> *lengths = nullptr;
    for (qsizetype i = 0; i < values.size(); ++i)
        checkLength(db, kept, lengths, table, values.column(i), values.name(i), values.value(i));
}

// Writes every entry of the map in the map's key order: `which` is just 0, 1, 2, …, while `stored`
// and `expected` stay empty.
ColumnValues lookedUp(const QString &table, const QVariantMap &values)
{
    ColumnValues out;
    out.names.reserve(values.size());
    out.columns.reserve(values.size());
    out.values.reserve(values.size());
    out.which.reserve(size_t(values.size()));
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        out.which.push_back(int(out.names.size()));
        out.names << it.key();
        out.columns << ColumnCatalogue::find(table, it.key());
        out.values << it.value();
    }
    return out;
}

} // namespace

// The KeptSchema made here lives only for this call, so nothing of it is kept for a later write.
void checkLengths(const QSqlDatabase &db, const QString &table, const QVariantMap &values)
{
    std::optional<KeptSchema> kept;
    const std::vector<int> *lengths = nullptr;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        checkLength(
            db, kept, lengths, table, ColumnCatalogue::find(table, it.key()), it.key(), it.value());
}

// A generation is returned only when a KeptSchema was made, that is when some text needed the
// lengths; 0 tells updateColumns to check again.
quint64 checkColumnLengths(const QSqlDatabase &db, const QString &table, const ColumnValues &values)
{
    std::optional<KeptSchema> kept;
    checkLengths(db, kept, table, values);
    return kept ? kept->generation() : 0;
}

// A table without a key column in the catalogue throws; an empty table gives coalesce(null, 0) + 1
// = 1, and one whose largest key is 7 gives 8.
int nextKey(const QSqlDatabase &db, const QString &table)
{
    const QString key = ColumnCatalogue::keyColumn(table);
    if (key.isEmpty())
        throw DatabaseError(QStringLiteral("Таблица %1 няма ключ.").arg(table));
    return scalar(db, QStringLiteral("select coalesce(max(%1), 0) + 1 from %2").arg(key, table))
        .toInt();
}

// Lengths are checked before the transaction is begun, so a text that is too long throws before
// any statement runs.
int insertRow(const QSqlDatabase &db, const QString &table, QVariantMap values)
{
    checkLengths(db, table, values);
    WriteTransaction tx(db);
    const QString key = ColumnCatalogue::keyColumn(table);
    // A missing or null key is assigned inside the transaction; a key the caller gives, even 0, is
    // kept.
    if (!key.isEmpty() && values.value(key).isNull())
        values.insert(key, nextKey(db, table));
    QStringList cols, marks;
    QVariantList params;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        cols << it.key();
        marks << QStringLiteral("?");
        // Each value goes through toStored, which looks its column up in the catalogue again.
        params << toStored(table, it.key(), it.value());
    }
    exec(db,
         QStringLiteral("insert into %1 (%2) values (%3)")
             .arg(table, cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
         params);
    tx.commit();
    // The key is read back from the map, so the caller gets the assigned key or its own; a table
    // without a key returns 0.
    return key.isEmpty() ? 0 : values.value(key).toInt();
}

void updateRow(const QSqlDatabase &db,
               const QString &table,
               const QVariant &key,
               const QVariantMap &values)
{
    // Unguarded: `expected` stays empty, so every column is written whatever the row holds.
    updateColumns(db, table, key, lookedUp(table, values));
}

void updateRow(const QSqlDatabase &db,
               const QString &table,
               const QVariant &key,
               const QVariantMap &values,
               const QVariantMap &expected)
{
    ColumnValues looked = lookedUp(table, values);
    looked.expected.reserve(looked.names.size());
    // Each written column gets its expected value by name; a name absent from `expected` gets an
    // empty QVariant.
    for (const QString &name : std::as_const(looked.names))
        looked.expected << expected.value(name);
    updateColumns(db, table, key, looked);
}

void updateColumns(const QSqlDatabase &db,
                   const QString &table,
                   const QVariant &key,
                   const ColumnValues &values)
{
    // An empty write is not an error: no statement runs and a missing row goes unnoticed.
    if (values.size() == 0)
        return;
    // Made at once because it also holds the prepared statements, and its generation decides
    // whether earlier length checks still hold.
    std::optional<KeptSchema> kept(db);
    // Lengths are skipped only when the caller checked them in this very generation; 0 or an older
    // generation means checking again, e.g. after the schema changed.
    if (values.lengthsCheckedIn == 0 || values.lengthsCheckedIn != kept->generation())
        checkLengths(db, kept, table, values);
    const bool guarded = !values.expected.isEmpty();
    QVariantList params;
    // One parameter per column, one for the key, and for a guarded write one more per compared
    // column.
    params.reserve(values.size() * (guarded ? 2 : 1) + 1);
    const bool document = isDocumentTable(table);
    // The statement of the same columns is the one prepared before; it is found by their
    // catalogue entries, and its text written only the first time.
    const QByteArray name = table.toLatin1();
    // The cache key is the table's Latin-1 name, a zero byte, 'g' or 'u' for guarded or not, then
    // the raw pointer of each column's entry in order; e.g. a 10-character name and 3 columns with
    // 8-byte pointers give 10 + 2 + 24 bytes.
    QByteArray entries(name.size() + 2 + values.size() * qsizetype(sizeof(ColumnDef *)),
                       Qt::Uninitialized);
    // The + 1 copies the QByteArray's terminating zero, which keeps the name apart from the marker
    // byte.
    std::memcpy(entries.data(), name.constData(), size_t(name.size()) + 1);
    entries[name.size() + 1] = guarded ? 'g' : 'u';
    char *entry = entries.data() + name.size() + 2;
    // An uncatalogued column has a null pointer that cannot tell two columns apart, so such a
    // write is found by its statement text instead of `entries`.
    bool catalogued = true;
    for (qsizetype i = 0; i < values.size(); ++i) {
        const ColumnDef *c = values.column(i);
        catalogued = catalogued && c;
        std::memcpy(entry, &c, sizeof(c));
        entry += sizeof(c);
        // Values the caller already has in stored form are taken at the same `which` position; the
        // others are converted here.
        params << (values.stored.isEmpty()
                       ? storedValue(document, c, values.name(i), values.value(i))
                       : values.stored.at(values.which[size_t(i)]));
    }
    params << key;
    // Every save sets the time of saving: two users saving one document never differ on it.
    static const ColumnDef *const saveTime =
        ColumnCatalogue::find(QStringLiteral("DEKLARACIA"), QStringLiteral("DEKLARACIA_DATA"));
    // The save time is left out of the guard, matched by catalogue entry or, for an uncatalogued
    // column, by name in any case; every other written column is compared.
    const auto isGuarded = [&](qsizetype i) {
        const ColumnDef *c = values.column(i);
        return c ? c != saveTime
                 : values.name(i).compare(u"DEKLARACIA_DATA", Qt::CaseInsensitive) != 0;
    };
    // The expected values follow the key, in the same column order as the `and` conditions
    // appended to the statement text.
    if (guarded)
        for (qsizetype i = 0; i < values.size(); ++i)
            if (isGuarded(i))
                params << values.expected.at(values.which[size_t(i)]);
    const Engine &engine = Engine::of(db);
    // Built only when the statement is not cached yet; `size` is an estimate to reserve once, not
    // a limit.
    const auto text = [&] {
        const QString keyColumn = ColumnCatalogue::keyColumn(table);
        const QString equals = engine.nullSafeEquals();
        qsizetype size = table.size() + keyColumn.size() + 24;
        for (qsizetype i = 0; i < values.size(); ++i)
            size += (values.name(i).size() + 6) * (guarded ? 2 : 1) + (guarded ? equals.size() : 0);
        QString sql;
        sql.reserve(size);
        sql.append(u"update ").append(table).append(u" set ");
        for (qsizetype i = 0; i < values.size(); ++i)
            sql.append(values.name(i)).append(u" = ?, ");
        // Drops the ", " after the last assignment.
        sql.chop(2);
        sql.append(u" where ").append(keyColumn).append(u" = ?");
        // The engine's null-safe equality lets a column read as null still match a null in the
        // row.
        if (guarded)
            for (qsizetype i = 0; i < values.size(); ++i)
                if (isGuarded(i))
                    sql.append(u" and ").append(values.name(i)).append(equals).append(u'?');
        return sql;
    };
    // With every column catalogued the statement is kept under `entries`; otherwise it is looked
    // up by its text.
    QSqlQuery &statement = catalogued ? kept->statement(entries, text) : kept->statement(text());
    WriteTransaction tx(db);
    // No row affected means either that the key is gone or, for a guarded write, that a compared
    // column differs; the key lookup below tells which.
    if (engine.runPrepared(db, statement, params) < 1) {
        // The row is there, with another value where this writer read one.
        if (guarded && scalar(db,
                              QStringLiteral("select 1 from %1 where %2 = ?")
                                  .arg(table, ColumnCatalogue::keyColumn(table)),
                              {key})
                           .isValid())
            throw RowChangedError(rowChangedMessage(db, table));
        // The document code, when it is among the written columns, lets rowGoneMessage tell a lost
        // document from a lost list row.
        QVariant code;
        for (qsizetype i = 0; i < values.size(); ++i)
            if (values.name(i) == QLatin1String("DEKLARACIA_CODE"))
                code = values.value(i);
        throw RowGoneError(rowGoneMessage(db, table, code));
    }
    tx.commit();
}

// Only the two document tables get the document's message; every other table gets the general one.
QString rowChangedMessage(const QSqlDatabase &db, const QString &table)
{
    return table == QLatin1String("DEKLARACIA") || table == QLatin1String("DEKLARACIA2")
               ? documentChangedMessage(db)
               : rowChangedMessage(db);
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
    // A missing row yields an empty map, not an error.
    return q.next() ? currentRecord(table, q) : QVariantMap();
}

// Detail rows go first and the DEKLARACIA row last, all in one transaction, so the last delete's
// count alone decides whether the document was there.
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
    // Only the main row's count is checked: a document without any list rows is still found.
    if (exec(db, QStringLiteral("delete from DEKLARACIA where DEKLARACIA_CODE = ?"), {code})
            .numRowsAffected() < 1)
        throw RowGoneError(documentGoneMessage(db));
    tx.commit();
}

} // namespace kesp::storage
