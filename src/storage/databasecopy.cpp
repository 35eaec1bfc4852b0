/*
 * Copies rows from one program database into another inside a single WriteTransaction on the
 * target. For each catalogue table, it selects the columns both databases declare, streams the
 * source rows, and inserts them through the target engine's prepared write. In append mode only
 * document tables are copied, and their keys are renumbered. Each DEKLARACIA row gets a fresh
 * DEKLARACIA_CODE, and the old-to-new mapping in newDocument is applied to the rows of the detail
 * tables. This relies on the catalogue listing DEKLARACIA before its detail tables.
 */
#include "databasecopy.h"

#include "columncatalogue.h"
#include "database.h"
#include "engine.h"
#include "errors.h"
#include "schema.h"

#include <QHash>
#include <QSqlQuery>

namespace kesp::storage {

namespace {

// The catalogue's columns of a table that both databases have, in catalogue order.
QStringList sharedColumns(const QSqlDatabase &from, const QSqlDatabase &to, const QString &table)
{
    // declaredColumns keys its names in upper case, hence the toUpper lookups. Keeping catalogue
    // order makes the select list and the insert list match position by position.
    const QHash<QString, int> a = declaredColumns(from, table);
    const QHash<QString, int> b = declaredColumns(to, table);
    QStringList out;
    for (const QString &column : ColumnCatalogue::columnNames(table))
        if (a.contains(column.toUpper()) && b.contains(column.toUpper()))
            out << column;
    return out;
}

bool isDocumentTable(const QString &table)
{
    return table == QLatin1String("DEKLARACIA") || table == QLatin1String("DEKLARACIA2") ||
           ColumnCatalogue::detailTables().contains(table);
}

} // namespace

CopySummary copyDatabase(const QSqlDatabase &from, const QSqlDatabase &to, bool append)
{
    CopySummary summary;
    WriteTransaction tx(to);
    // The count is read inside the transaction, so the refusal and the later deletes see the same
    // state.
    const int held = scalar(to, QStringLiteral("select count(*) from DEKLARACIA")).toInt();
    if (held > 0 && !append)
        throw Error(QStringLiteral("Базата от данни %1 вече съдържа документи (%2) и не е "
                                   "променена.\n\rЗа да добавите документите към тях, "
                                   "използвайте --append.")
                        .arg(Engine::of(to).describeLocation(to).name)
                        .arg(held));

    QStringList tables;
    for (const QString &table : ColumnCatalogue::tables())
        if (!append || isDocumentTable(table))
            tables << table;

    if (!append) {
        // A document's rows before the document; the rest in any order.
        for (auto it = tables.crbegin(); it != tables.crend(); ++it)
            exec(to, QStringLiteral("delete from %1").arg(*it));
    }

    // New keys, as an import gives them: one more than the largest, per table.
    QHash<int, int> newDocument;
    const Engine &target = Engine::of(to);
    for (const QString &table : tables) {
        const QStringList columns = sharedColumns(from, to, table);
        if (columns.isEmpty())
            continue;
        const QString key = ColumnCatalogue::keyColumn(table);
        // keyAt is -1 when the table has no key column or the key is not shared by both databases.
        const int keyAt = key.isEmpty() ? -1 : int(columns.indexOf(key));
        const int documentAt = int(columns.indexOf(QStringLiteral("DEKLARACIA_CODE")));
        int nextKey = 0;
        // Tables keyed by anything other than DEKLARACIA_CODE continue from the target's largest
        // key. If the target's maximum is 41, copied rows get 42, 43 and so on. An empty table
        // starts at 1 through coalesce.
        if (append && keyAt >= 0 && key != QLatin1String("DEKLARACIA_CODE"))
            nextKey =
                scalar(to,
                       QStringLiteral("select coalesce(max(%1), 0) + 1 from %2").arg(key, table))
                    .toInt();
        // DEKLARACIA, which the test above skips, numbers its documents from max(DEKLARACIA_CODE)
        // + 1.
        if (append && table == QLatin1String("DEKLARACIA"))
            nextKey = scalar(to,
                             QStringLiteral("select coalesce(max(DEKLARACIA_CODE), 0) + 1 from "
                                            "DEKLARACIA"))
                          .toInt();

        QSqlQuery read(from);
        read.setForwardOnly(true);
        // Ordering by key assigns new keys in the source's key order.
        const QString order = key.isEmpty() ? QString() : QStringLiteral(" order by ") + key;
        if (!read.exec(QStringLiteral("select %1 from %2%3")
                           .arg(columns.join(QLatin1Char(',')), table, order)))
            throwEngineFailure(from, read.lastError());
        const auto write = target.prepareWrite(
            to,
            QStringLiteral("insert into %1 (%2) values (%3)")
                .arg(table,
                     columns.join(QLatin1Char(',')),
                     QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(','))));
        QVariantList values(columns.size());
        while (read.next()) {
            for (int i = 0; i < columns.size(); ++i)
                values[i] = read.value(i);
            if (append) {
                if (table == QLatin1String("DEKLARACIA")) {
                    // For example, source document 7 becomes, say, 120, and every later detail row
                    // carrying 7 is given 120. QHash::value yields 0 for a code that is not in the
                    // mapping.
                    newDocument.insert(values[documentAt].toInt(), nextKey);
                    values[documentAt] = nextKey++;
                } else {
                    values[documentAt] = newDocument.value(values[documentAt].toInt());
                    // A table whose key is DEKLARACIA_CODE itself keeps the remapped document code
                    // rather than getting a fresh number.
                    if (keyAt >= 0 && keyAt != documentAt)
                        values[keyAt] = nextKey++;
                }
            }
            write->run(values);
            ++summary.rows;
            if (table == QLatin1String("DEKLARACIA"))
                ++summary.documents;
        }
    }
    // If anything throws before this commit, the transaction's destructor rolls back, so the
    // target stays unchanged.
    tx.commit();
    return summary;
}

} // namespace kesp::storage
