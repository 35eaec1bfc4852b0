/*
 * Test helpers that behave alike on SQLite and PostgreSQL. everyRow dumps every committed row,
 * read through a separate connection, into one comparable text. refuseInserts installs a trigger
 * that makes chosen inserts fail.
 */
#include "enginefixtures.h"

#include "database.h"
#include "engine.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <algorithm>

namespace kesp::test {

namespace {

// Renders a value so that distinct values stay distinct. NULL is written bare, bytes as a hex
// literal, doubles with 17 significant digits, and everything else quoted, so a text 'NULL' never
// matches a null.
QString shown(const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("NULL");
    switch (v.typeId()) {
    case QMetaType::QByteArray:
        return QStringLiteral("x'%1'").arg(QString::fromLatin1(v.toByteArray().toHex()));
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', 17);
    default:
        return QLatin1Char('\'') + v.toString() + QLatin1Char('\'');
    }
}

} // namespace

QString everyRow(const QString &database)
{
    const QString name = QStringLiteral("kesp-test-every-row");
    QString out;
    {
        // As it is, whatever its release: the program's own opening would refuse a later one.
        QSqlDatabase db;
        if (storage::isServerName(database)) {
            db = storage::connectServer(database, name);
        } else {
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(database);
            // Opened read-only, so reading cannot change the file.
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            if (!db.open())
                qFatal("cannot read %s", qPrintable(database));
        }
        // Tables are sorted by name so both engines list them in the same order.
        QStringList tables = storage::Engine::of(db).tables(db);
        tables.sort();
        for (const QString &table : tables) {
            QSqlQuery q = storage::exec(db, QStringLiteral("select * from %1").arg(table));
            QStringList rows;
            while (q.next()) {
                const QSqlRecord r = q.record();
                QStringList values;
                for (int i = 0; i < r.count(); ++i)
                    values << r.fieldName(i).toUpper() + QLatin1Char('=') + shown(q.value(i));
                rows << values.join(QLatin1Char(' '));
            }
            // Rows are sorted as text, so the order in which rows are stored does not affect the
            // result.
            std::sort(rows.begin(), rows.end());
            out += table + QLatin1Char('\n') + rows.join(QLatin1Char('\n')) + QLatin1Char('\n');
        }
    }
    // Called after the block, so db is out of scope when the connection is removed.
    storage::closeDatabase(name);
    return out;
}

void refuseInserts(const QSqlDatabase &db, const QString &table, const QString &condition)
{
    if (storage::Engine::of(db).driverName() == QLatin1String("QPSQL")) {
        // PostgreSQL needs a trigger function; an empty condition becomes true, which refuses
        // every insert.
        const QString test = condition.isEmpty() ? QStringLiteral("true") : condition;
        storage::exec(db,
                      QStringLiteral("create function %1_refuse() returns trigger language "
                                     "plpgsql as $body$ begin if %2 then raise exception "
                                     "'refused'; end if; return new; end $body$")
                          .arg(table, test));
        storage::exec(db,
                      QStringLiteral("create trigger %1_refuse before insert on %1 for each row "
                                     "execute function %1_refuse()")
                          .arg(table));
        return;
    }
    // On the other engine the condition becomes an optional WHEN clause on the trigger itself.
    const QString when = condition.isEmpty() ? QString() : QStringLiteral(" when ") + condition;
    storage::exec(db,
                  QStringLiteral("create trigger %1_refuse before insert on %1%2 begin select "
                                 "raise(abort, 'refused'); end")
                      .arg(table, when));
}

} // namespace kesp::test
