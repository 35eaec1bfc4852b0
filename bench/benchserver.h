#pragma once

// With KESP_BENCH_SERVER set to a PostgreSQL server's connection string, a benchmark runs
// on a database of that server instead of its file, so that one build measures both
// engines in the same session.

#include "database.h"
#include "databasecopy.h"
#include "dataloader.h"
#include "dialogs.h"
#include "errors.h"
#include "tdmmain.h"

#include <QSqlQuery>
#include <QUrl>

namespace kesp::bench {

inline QString benchServer()
{
    return qEnvironmentVariable("KESP_BENCH_SERVER");
}

// The database to use in place of `file`: the file itself, or a new, empty database of
// that name on the server (one left from an earlier run is dropped first).
inline QString serverOrFile(const QString &file, const QString &name)
{
    const QString server = benchServer();
    if (server.isEmpty())
        return file;
    const QString maintenance = QStringLiteral("kesp-bench-maintenance");
    {
        QSqlDatabase db = storage::connectServer(server, maintenance);
        QSqlQuery(db).exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
    }
    storage::closeDatabase(maintenance);
    QUrl url(server);
    url.setPath(QLatin1Char('/') + name);
    return url.toString();
}

// The file's documents, registers and texts in a database of the server, copied by the
// program's own copy; the file itself without a server.
inline QString copiedToServer(const QString &file, const QString &name)
{
    if (!benchServer().isEmpty()) {
        // A copy an earlier run left of the same documents serves again: a copy of 100,000
        // takes minutes.
        QUrl url(benchServer());
        url.setPath(QLatin1Char('/') + name);
        const QString left = url.toString();
        const QString sql = QStringLiteral("select count(*), max(DEKLARACIA_CODE) from DEKLARACIA");
        const auto documents = [&](const QString &db, bool server) {
            const QString connection = QStringLiteral("kesp-bench-probe");
            QString out;
            {
                QSqlDatabase c;
                if (server) {
                    try {
                        c = storage::connectServer(db, connection);
                    } catch (const Error &) {
                        return out;
                    }
                } else {
                    c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
                    c.setDatabaseName(db);
                    c.open();
                }
                QSqlQuery q(c);
                if (q.exec(sql) && q.next())
                    out = q.value(0).toString() + QLatin1Char('/') + q.value(1).toString();
            }
            storage::closeDatabase(connection);
            return out;
        };
        const QString there = documents(left, true);
        if (!there.isEmpty() && there == documents(file, false))
            return left;
    }
    const QString target = serverOrFile(file, name);
    if (target == file)
        return file;
    RecordingDialogs quiet;
    setDialogs(&quiet);
    storage::buildDeliveredDatabase(target, QStringLiteral(KESP_DATA_DIR));
    {
        storage::TdmMain from(file);
        storage::TdmMain to(target);
        storage::copyDatabase(from.database(), to.database(), false);
    }
    setDialogs(nullptr);
    return target;
}

} // namespace kesp::bench
