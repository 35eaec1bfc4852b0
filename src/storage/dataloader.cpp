/*
 * Fills a database from CSV files named after the catalogue tables, such as DEKLARACIA.csv, found
 * in one folder. It also builds the delivered database: create it, make the schema, load the data,
 * all in one transaction. The result is then handed to TdmMain. If the build fails, the new file
 * is removed.
 */
#include "dataloader.h"

#include "columncatalogue.h"
#include "csv.h"
#include "database.h"
#include "errors.h"
#include "schema.h"
#include "tablewriter.h"
#include "tdmmain.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

namespace kesp::storage {

int loadDeliveredData(const QSqlDatabase &db, const QString &dataDir)
{
    const QDir dir(dataDir);
    int loaded = 0;
    WriteTransaction tx(db);
    for (const QString &table : ColumnCatalogue::tables()) {
        QFile f(dir.filePath(table + QStringLiteral(".csv")));
        // A table without a CSV file is skipped and stays empty.
        if (!f.exists())
            continue;
        if (!f.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("%1: %2").arg(f.fileName(), f.errorString()));
        const QList<QStringList> rows = parseCsv(QString::fromUtf8(f.readAll()));
        if (rows.isEmpty())
            continue;
        // Every header name must be a catalogue column of the table. This is checked before any
        // row is inserted.
        const QStringList header = rows.first();
        for (const QString &col : header)
            if (!ColumnCatalogue::find(table, col))
                throw Error(QStringLiteral("%1: непозната колона %2").arg(f.fileName(), col));
        QStringList marks;
        for (int i = 0; i < header.size(); ++i)
            marks << QStringLiteral("?");
        QSqlQuery q(db);
        q.prepare(QStringLiteral("insert into %1 (%2) values (%3)")
                      .arg(table, header.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
        for (qsizetype r = 1; r < rows.size(); ++r) {
            const QStringList &row = rows.at(r);
            // A blank line parses as a single empty field and is skipped.
            if (row.size() == 1 && row.first().isEmpty())
                continue;
            if (row.size() != header.size())
                throw Error(QStringLiteral("%1, ред %2: %3 полета вместо %4")
                                .arg(f.fileName())
                                .arg(r + 1)
                                .arg(row.size())
                                .arg(header.size()));
            for (int i = 0; i < header.size(); ++i) {
                const ColumnDef *c = ColumnCatalogue::find(table, header.at(i));
                const QString &v = row.at(i);
                // An empty field becomes NULL, for blob columns as well. A non-empty blob field
                // names a file relative to dataDir, whose bytes are stored.
                if (v.isEmpty()) {
                    q.bindValue(i, QVariant());
                } else if (c->type == ColumnType::Blob) {
                    QFile blob(dir.filePath(v));
                    if (!blob.open(QIODevice::ReadOnly))
                        throw Error(
                            QStringLiteral("%1: %2").arg(blob.fileName(), blob.errorString()));
                    q.bindValue(i, blob.readAll());
                } else {
                    // toStored turns the CSV text into the column's stored form.
                    q.bindValue(i, toStored(table, c->columnName(), v));
                }
            }
            if (!q.exec())
                throw DatabaseError(QStringLiteral("%1, ред %2: %3")
                                        .arg(f.fileName())
                                        .arg(r + 1)
                                        .arg(q.lastError().text()));
            ++loaded;
        }
    }
    tx.commit();
    return loaded;
}

void buildDeliveredDatabase(const QString &outPath, const QString &dataDir)
{
    const QString connection = QStringLiteral("kesp-build");
    const bool server = isServerName(outPath);
    {
        QSqlDatabase db = createDatabase(outPath, connection);
        try {
            // One transaction: a build that fails leaves no half-made tables on a server.
            WriteTransaction tx(db);
            createSchema(db, /*firstRelease=*/true);
            loadDeliveredData(db, dataDir);
            tx.commit();
        } catch (...) {
            // The handle is closed and released before closeDatabase so that the connection can be
            // removed and the file deleted. A server database is left in place.
            db.close();
            db = QSqlDatabase();
            closeDatabase(connection);
            if (!server)
                QFile::remove(outPath);
            throw;
        }
    }
    closeDatabase(connection);
    // This runs only after the build connection is closed. The object is made on the same path and
    // discarded at once.
    TdmMain upgraded(outPath);
}

} // namespace kesp::storage
