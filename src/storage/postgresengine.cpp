// The shared engine for several workstations: PostgreSQL through Qt's QPSQL driver.
// Names are left unquoted, so the server keeps them in lower case and matches them in any.
#include "database.h"
#include "engine.h"
#include "errors.h"
#include "libpq.h"

#include <QAtomicInt>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>

#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace kesp::storage {

namespace {

// Every writer of the program takes this lock first, inside its transaction, and the
// server lets it go at commit or rollback: what SQLite's write lock on the file gives,
// across workstations. The number is the program's own ("KESP" in ASCII).
constexpr qint64 kWritersLock = 0x4B455350;

const char *const kInTransaction = "kespInTransaction";
// The snapshot at the last reading of the structure's version, and that version.
const char *const kStateSnapshot = "kespStateSnapshot";
const char *const kStateSchema = "kespStateSchema";

// libpq's connection behind an open connection, or nullptr.
const void *libpqConnection(const QSqlDatabase &db)
{
    const QVariant h = db.isOpen() && db.driver() ? db.driver()->handle() : QVariant();
    // Qt names the handle's type by the struct behind libpq's typedef.
    if (!h.isValid() ||
        (qstrcmp(h.typeName(), "pg_conn*") != 0 && qstrcmp(h.typeName(), "PGconn*") != 0))
        return nullptr;
    return *static_cast<const void *const *>(h.constData());
}

int serverTransactionStatus(const QSqlDatabase &db)
{
    using Status = int (*)(const void *);
    static const auto status = reinterpret_cast<Status>(libpqFunction("PQtransactionStatus"));
    const void *connection = libpqConnection(db);
    return status && connection ? status(connection) : -1;
}

// The database and the server a connection reached, as libpq tells them (a service's
// too), else as the connection was given them.
struct ServerNames
{
    QString database, host, port, service;
};

ServerNames serverNames(const QSqlDatabase &db)
{
    using Get = const char *(*)(const void *);
    static const auto dbName = reinterpret_cast<Get>(libpqFunction("PQdb"));
    static const auto hostName = reinterpret_cast<Get>(libpqFunction("PQhost"));
    static const auto portName = reinterpret_cast<Get>(libpqFunction("PQport"));
    ServerNames out{db.databaseName(),
                    db.hostName(),
                    db.port() > 0 ? QString::number(db.port()) : QString(),
                    db.connectOptions()
                        .split(QLatin1Char(';'))
                        .filter(QStringLiteral("service="))
                        .value(0)
                        .section(QLatin1Char('='), 1)
                        .trimmed()};
    if (const void *connection = libpqConnection(db);
        connection && dbName && hostName && portName) {
        const auto text = [&](Get get) { return QString::fromUtf8(get(connection)); };
        out.database = text(dbName);
        out.host = text(hostName);
        out.port = text(portName);
    }
    return out;
}

void setInTransaction(const QSqlDatabase &db, bool on)
{
    if (QSqlDriver *d = db.driver())
        d->setProperty(kInTransaction, on);
}

class PostgresCursor : public RowCursor
{
public:
    PostgresCursor(const QSqlDatabase &db, const QString &sql, const QVariantList &params)
        : m_query(db)
    {
        m_query.setForwardOnly(true);
        if (!m_query.prepare(sql))
            throwEngineFailure(db, m_query.lastError());
        for (int i = 0; i < params.size(); ++i)
            m_query.bindValue(i, params.at(i));
        if (!m_query.exec())
            throwEngineFailure(db, m_query.lastError());
    }
    bool next() override { return m_query.next(); }
    bool isNull(int column) const override { return m_query.isNull(column); }
    int intValue(int column) const override { return m_query.value(column).toInt(); }
    QString textValue(int column) const override { return m_query.value(column).toString(); }

private:
    QSqlQuery m_query;
};

// libpq's own reading of a whole result, for the readings of many rows on a connection of
// their own: Qt's driver makes a value object of every value.
struct LibPq
{
    using Result = void *;
    Result (*execParams)(const void *,
                         const char *,
                         int,
                         const unsigned *,
                         const char *const *,
                         const int *,
                         const int *,
                         int) = nullptr;
    int (*resultStatus)(const void *) = nullptr;
    int (*ntuples)(const void *) = nullptr;
    char *(*getvalue)(const void *, int, int) = nullptr;
    int (*getlength)(const void *, int, int) = nullptr;
    int (*getisnull)(const void *, int, int) = nullptr;
    char *(*errorField)(const void *, int) = nullptr;
    char *(*errorMessage)(const void *) = nullptr;
    void (*clear)(void *) = nullptr;

    static const LibPq *get()
    {
        static const LibPq pq = [] {
            LibPq p;
            if (!(takeLibpqFunction(p.execParams, "PQexecParams") &&
                  takeLibpqFunction(p.resultStatus, "PQresultStatus") &&
                  takeLibpqFunction(p.ntuples, "PQntuples") &&
                  takeLibpqFunction(p.getvalue, "PQgetvalue") &&
                  takeLibpqFunction(p.getlength, "PQgetlength") &&
                  takeLibpqFunction(p.getisnull, "PQgetisnull") &&
                  takeLibpqFunction(p.errorField, "PQresultErrorField") &&
                  takeLibpqFunction(p.errorMessage, "PQresultErrorMessage") &&
                  takeLibpqFunction(p.clear, "PQclear")))
                p.execParams = nullptr;
            return p;
        }();
        return pq.execParams ? &pq : nullptr;
    }
};

// The statement with its positional marks numbered as the server takes them.
QByteArray numberedParameters(const QString &sql)
{
    QString out;
    out.reserve(sql.size() + 16);
    bool quoted = false;
    int n = 0;
    for (const QChar c : sql) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (c == QLatin1Char('?') && !quoted)
            out += QLatin1Char('$') + QString::number(++n);
        else
            out += c;
    }
    return out.toUtf8();
}

class LibPqCursor : public RowCursor
{
public:
    LibPqCursor(const LibPq &pq,
                const QSqlDatabase &db,
                const QString &sql,
                const QVariantList &params)
        : m_pq(pq)
    {
        std::vector<QByteArray> texts(size_t(params.size()));
        std::vector<const char *> values(size_t(params.size()), nullptr);
        for (int i = 0; i < params.size(); ++i) {
            const QVariant &v = params.at(i);
            if (v.isNull())
                continue;
            if (v.typeId() == QMetaType::Bool)
                texts[size_t(i)] = v.toBool() ? "1" : "0";
            else if (v.typeId() == QMetaType::QDateTime)
                texts[size_t(i)] =
                    v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
            else
                texts[size_t(i)] = v.toString().toUtf8();
            values[size_t(i)] = texts[size_t(i)].constData();
        }
        m_result = pq.execParams(libpqConnection(db),
                                 numberedParameters(sql).constData(),
                                 int(values.size()),
                                 nullptr,
                                 values.data(),
                                 nullptr,
                                 nullptr,
                                 0);
        constexpr int kTuplesOk = 2;
        if (!m_result || pq.resultStatus(m_result) != kTuplesOk) {
            const QString state =
                m_result ? QString::fromUtf8(pq.errorField(m_result, 'C')) : QString();
            const QString text = m_result ? QString::fromUtf8(pq.errorMessage(m_result)).trimmed()
                                          : QStringLiteral("no result");
            if (m_result)
                pq.clear(m_result);
            m_result = nullptr;
            throwEngineFailure(db, QSqlError(QString(), text, QSqlError::StatementError, state));
        }
        m_rows = pq.ntuples(m_result);
    }
    ~LibPqCursor() override
    {
        if (m_result)
            m_pq.clear(m_result);
    }
    bool next() override { return ++m_row < m_rows; }
    bool isNull(int column) const override { return m_pq.getisnull(m_result, m_row, column); }
    int intValue(int column) const override
    {
        return int(std::strtol(m_pq.getvalue(m_result, m_row, column), nullptr, 10));
    }
    QString textValue(int column) const override
    {
        return QString::fromUtf8(m_pq.getvalue(m_result, m_row, column),
                                 m_pq.getlength(m_result, m_row, column));
    }

private:
    const LibPq &m_pq;
    LibPq::Result m_result = nullptr;
    int m_rows = 0;
    int m_row = -1;
};

// On a reading's own connection, which nothing else uses: libpq's reading when the
// connection is idle, Qt's otherwise.
std::unique_ptr<RowCursor>
ownReading(const QSqlDatabase &db, const QString &sql, const QVariantList &params)
{
    constexpr int kIdle = 0, kInTransaction = 2;
    const LibPq *pq = LibPq::get();
    const int status = serverTransactionStatus(db);
    if (pq && libpqConnection(db) && (status == kIdle || status == kInTransaction))
        return std::make_unique<LibPqCursor>(*pq, db, sql, params);
    return std::make_unique<PostgresCursor>(db, sql, params);
}

class PostgresWrite : public PreparedWrite
{
public:
    PostgresWrite(const QSqlDatabase &db, const QString &sql)
        : m_db(db)
        , m_query(db)
    {
        if (!m_query.prepare(sql))
            throwEngineFailure(m_db, m_query.lastError());
    }
    void run(const QVariant *values, qsizetype count) override
    {
        for (qsizetype i = 0; i < count; ++i)
            m_query.bindValue(int(i), values[i]);
        if (!m_query.exec())
            throwEngineFailure(m_db, m_query.lastError());
    }

private:
    QSqlDatabase m_db;
    QSqlQuery m_query;
};

QVariant one(const QSqlDatabase &db, const QString &sql, const QVariantList &params = {})
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        return {};
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, params.at(i));
    if (!q.exec() || !q.next())
        return {};
    return q.value(0);
}

// The connection of readings on another thread, opened at the first and kept until the
// last copy of its reading goes: a QSqlDatabase serves only the thread that opened it,
// so every reading runs on this one thread, one at a time, the caller waiting for it.
// Each reading is a transaction of its own, so it sees what others wrote before it.
class ReaderThread
{
public:
    explicit ReaderThread(const QString &from)
        : m_from(from)
    {
        static QAtomicInt counter;
        m_name = QStringLiteral("%1-reader-%2").arg(from).arg(counter.fetchAndAddRelaxed(1));
        m_thread = std::thread([this] { loop(); });
    }
    ~ReaderThread()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    ReaderThread(const ReaderThread &) = delete;
    ReaderThread &operator=(const ReaderThread &) = delete;

    // Runs `use` there and waits for it; what it throws is thrown here.
    void run(const std::function<void(OwnReader &)> &use)
    {
        // Readings from several threads take turns.
        const std::lock_guard turn(m_turn);
        std::packaged_task<void()> task([this, &use] { read(use); });
        std::future<void> done = task.get_future();
        {
            const std::lock_guard lock(m_mutex);
            m_task = std::move(task);
        }
        m_wake.notify_all();
        done.get();
    }

private:
    void loop()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || m_task.valid(); });
            if (m_task.valid()) {
                std::packaged_task<void()> task = std::move(m_task);
                lock.unlock();
                task();
                lock.lock();
                continue;
            }
            break;
        }
        lock.unlock();
        forget();
    }

    void forget()
    {
        if (!m_db.isValid())
            return;
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }

    void read(const std::function<void(OwnReader &)> &use)
    {
        if (!m_db.isOpen()) {
            forget();
            // The copy is made from the name, which may be done from any thread.
            m_db = QSqlDatabase::cloneDatabase(m_from, m_name);
            if (!m_db.open()) {
                const QString reason = m_db.lastError().text();
                forget();
                throw DatabaseError(reason);
            }
        }
        struct Reader : OwnReader
        {
            QSqlDatabase db;
            std::unique_ptr<RowCursor> select(const QString &sql,
                                              const QVariantList &params) override
            {
                return ownReading(db, sql, params);
            }
        } reader;
        reader.db = m_db;
        try {
            // One snapshot for every statement of the reading.
            QSqlQuery begin(m_db);
            if (!begin.exec(
                    QStringLiteral("begin transaction isolation level repeatable read, read only")))
                throwEngineFailure(m_db, begin.lastError());
            use(reader);
            QSqlQuery end(m_db);
            if (!end.exec(QStringLiteral("commit")))
                throwEngineFailure(m_db, end.lastError());
        } catch (...) {
            // A connection in doubt is opened anew by the next reading.
            reader.db = QSqlDatabase();
            forget();
            throw;
        }
    }

    QString m_from;
    QString m_name;
    QSqlDatabase m_db;
    std::mutex m_turn;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::packaged_task<void()> m_task;
    bool m_stop = false;
    std::thread m_thread;
};

class PostgresEngine final : public Engine
{
public:
    QString driverName() const override { return QStringLiteral("QPSQL"); }

    QString columnDefinition(const QString &name, ColumnType type, int length) const override
    {
        switch (type) {
        case ColumnType::Integer:
            return name + QStringLiteral(" INTEGER");
        case ColumnType::YesNo:
            // 0 and 1 as in the file, so that every statement reads and writes them alike.
            return QStringLiteral("%1 INTEGER CHECK (%1 in (0, 1))").arg(name);
        case ColumnType::Text:
            // The server counts the length in characters and refuses a longer text.
            return QStringLiteral("%1 VARCHAR(%2)").arg(name).arg(length);
        case ColumnType::Memo:
        case ColumnType::DateTime:
            // Date-times keep the file's text form, so both engines order and compare them
            // alike and a copy carries them unchanged.
            return name + QStringLiteral(" TEXT");
        case ColumnType::Double:
            return name + QStringLiteral(" DOUBLE PRECISION");
        case ColumnType::Blob:
            return name + QStringLiteral(" BYTEA");
        }
        return name;
    }

    void alterColumnType(const QSqlDatabase &db,
                         const QString &table,
                         const QString &column,
                         ColumnType type,
                         int length) const override
    {
        QString def = columnDefinition(column, type, length);
        def.remove(0, column.size() + 1);
        // A check that comes with the type is not part of "alter column … type".
        def = def.section(QLatin1Char(' '), 0, 0);
        exec(db, QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3").arg(table, column, def));
    }

    // The row's place in the table: the order of storing for rows never changed since, as
    // the link tables' are (they are only added and deleted).
    QStringList rowTrigger(const QString &name,
                           const QString &table,
                           const QString &event,
                           const QString &statement) const override
    {
        // The server runs a trigger's statements as a function of their own.
        const QString function = name + QStringLiteral("_F");
        return {QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql "
                               "AS $body$ BEGIN %2; RETURN NULL; END $body$")
                    .arg(function, statement),
                QStringLiteral("CREATE OR REPLACE TRIGGER %1 AFTER %2 ON %3 FOR EACH ROW "
                               "EXECUTE FUNCTION %4()")
                    .arg(name, event, table, function)};
    }

    QString storedOrder() const override { return QStringLiteral("ctid"); }

    QString nullSafeEquals() const override { return QStringLiteral(" is not distinct from "); }

    QStringList tables(const QSqlDatabase &db) const override
    {
        QStringList out;
        QSqlQuery q = exec(db,
                           QStringLiteral("select upper(tablename) from pg_tables where "
                                          "schemaname = current_schema()"));
        while (q.next())
            out << q.value(0).toString();
        return out;
    }

    bool hasIndex(const QSqlDatabase &db, const QString &name) const override
    {
        return one(db,
                   QStringLiteral("select 1 from pg_indexes where schemaname = current_schema() "
                                  "and upper(indexname) = upper(?)"),
                   {name})
            .isValid();
    }

    QHash<QString, int> declaredColumns(const QSqlDatabase &db, const QString &table) const override
    {
        QHash<QString, int> out;
        QSqlQuery q = exec(db,
                           QStringLiteral("select upper(column_name), "
                                          "coalesce(character_maximum_length, 0) from "
                                          "information_schema.columns where table_schema = "
                                          "current_schema() and upper(table_name) = upper(?)"),
                           {table});
        while (q.next())
            out.insert(q.value(0).toString(), q.value(1).toInt());
        return out;
    }

    qint64 schemaVersion(const QSqlDatabase &db) const override
    {
        // The columns of the program's schema with their types: any change of a table's
        // structure moves it.
        const QVariant v =
            one(db,
                QStringLiteral("select count(*) * 1000003 + coalesce(sum(a.atttypmod + "
                               "a.atttypid::int8 + a.attnum), 0) from pg_attribute a join "
                               "pg_class c on c.oid = a.attrelid where c.relnamespace = "
                               "current_schema()::regnamespace and c.relkind = 'r' and "
                               "a.attnum > 0 and not a.attisdropped"));
        return v.isValid() ? v.toLongLong() : -1;
    }

    void beginWrite(const QSqlDatabase &db) const override
    {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("BEGIN")))
            throwEngineFailure(db, q.lastError());
        setInTransaction(db, true);
        if (!q.exec(QStringLiteral("select pg_advisory_xact_lock(%1)").arg(kWritersLock))) {
            const QSqlError error = q.lastError();
            rollback(db);
            throwEngineFailure(db, error);
        }
    }

    bool inTransaction(const QSqlDatabase &db) const override
    {
        // In a transaction, or in one that failed and waits for its rollback.
        const int status = serverTransactionStatus(db);
        if (status >= 0)
            return status == 2 || status == 3;
        return db.driver() && db.driver()->property(kInTransaction).toBool();
    }

    void commit(const QSqlDatabase &db) const override
    {
        QSqlQuery q(db);
        const bool ok = q.exec(QStringLiteral("COMMIT"));
        // A failed commit ends the transaction all the same.
        setInTransaction(db, false);
        if (!ok)
            throwEngineFailure(db, q.lastError());
    }

    void rollback(const QSqlDatabase &db) const override
    {
        QSqlQuery q(db);
        q.exec(QStringLiteral("ROLLBACK"));
        setInTransaction(db, false);
    }

    void setLockWait(const QSqlDatabase &db, int milliseconds) const override
    {
        // The writers' lock is a lock like any other: waited for no longer than this.
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SET lock_timeout = %1").arg(milliseconds)))
            throwEngineFailure(db, q.lastError());
    }

    bool tryExec(const QSqlDatabase &db, const QString &sql, QString *error) const override
    {
        // A failed statement spoils the whole transaction on this engine: inside one, it
        // runs under a savepoint of its own.
        const bool inside = inTransaction(db);
        QSqlQuery q(db);
        if (inside)
            q.exec(QStringLiteral("SAVEPOINT kesp_try"));
        if (q.exec(sql)) {
            if (inside)
                q.exec(QStringLiteral("RELEASE SAVEPOINT kesp_try"));
            return true;
        }
        if (error)
            *error = q.lastError().text();
        if (inside)
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK TO SAVEPOINT kesp_try"));
        return false;
    }

    FileState state(const QSqlDatabase &db) const override
    {
        // The server's snapshot: the next transaction number and those still running. It
        // stays the same only while no one on the server has written, which is what the
        // comparison needs (another database of the server writing merely reads again).
        // Rows this connection wrote in a transaction still open do not move the snapshot:
        // they are counted as SQLite counts a connection's changes.
        FileState s;
        QSqlDriver *driver = db.driver();
        const bool open = inTransaction(db);
        QSqlQuery q(db);
        q.setForwardOnly(true);
        const QString sql =
            open ? QStringLiteral("select pg_current_snapshot()::text, (select "
                                  "coalesce(sum(n_tup_ins + n_tup_upd + n_tup_del), 0) from "
                                  "pg_stat_xact_user_tables)")
                 : QStringLiteral("select pg_current_snapshot()::text, 0");
        if (!q.exec(sql) || !q.next())
            return s;
        const QVariant snapshot = q.value(0);
        s.dataVersion = qint64(qHash(snapshot.toString(), 0x4b45)) & 0x7fffffffffffffff;
        s.changes = q.value(1).toLongLong();
        // A structure changes only in a transaction that ends, and its end moves the
        // snapshot: outside a transaction of this connection's own, an unchanged snapshot
        // keeps the structure last read (reading it costs more than the snapshot).
        const bool outside = driver && !open;
        if (outside && driver->property(kStateSnapshot) == snapshot) {
            s.schemaVersion = driver->property(kStateSchema).toLongLong();
            return s;
        }
        s.schemaVersion = schemaVersion(db);
        if (outside && s.schemaVersion != -1) {
            driver->setProperty(kStateSnapshot, snapshot);
            driver->setProperty(kStateSchema, s.schemaVersion);
        }
        return s;
    }

    FailureKind classify(const QSqlError &error) const override
    {
        const QString state = error.nativeErrorCode();
        if (state == QLatin1String("23503"))
            return FailureKind::RowGone;
        if (state == QLatin1String("55P03") || state == QLatin1String("40001") ||
            state == QLatin1String("40P01") || state == QLatin1String("57014"))
            return FailureKind::Busy;
        if (state == QLatin1String("53100"))
            return FailureKind::DiskFull;
        if (state.startsWith(QLatin1String("XX")))
            return FailureKind::Damaged;
        if (state == QLatin1String("42P01") || state == QLatin1String("42703"))
            return FailureKind::MissingObject;
        if (state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("28")) ||
            state.startsWith(QLatin1String("57P")) || state == QLatin1String("42501") ||
            state == QLatin1String("25006"))
            return FailureKind::Access;
        return FailureKind::Other;
    }

    QString location(const QSqlDatabase &db) const override
    {
        // As a connection string without a password; a service is named as such.
        const QString service = db.connectOptions()
                                    .split(QLatin1Char(';'))
                                    .filter(QStringLiteral("service="))
                                    .value(0)
                                    .trimmed();
        if (!service.isEmpty() && db.databaseName().isEmpty())
            return service;
        // A socket's folder is named as libpq takes it, after the database.
        const bool socket = db.hostName().startsWith(QLatin1Char('/'));
        QString out = QStringLiteral("postgresql://");
        if (!socket)
            out += db.hostName();
        if (db.port() > 0)
            out += QLatin1Char(':') + QString::number(db.port());
        out += QLatin1Char('/') + db.databaseName();
        QStringList query;
        if (socket)
            query << QStringLiteral("host=") + db.hostName();
        if (!db.userName().isEmpty())
            query << QStringLiteral("user=") + db.userName();
        if (!query.isEmpty())
            out += QLatin1Char('?') + query.join(QLatin1Char('&'));
        return out;
    }

    Place describeLocation(const QSqlDatabase &db) const override
    {
        const ServerNames names = serverNames(db);
        QString server;
        if (names.host.isEmpty() || names.host.startsWith(QLatin1Char('/')))
            // A local socket: the server of this computer, told by its folder and port.
            server = QStringLiteral("на сървъра на този компютър");
        else
            server = QStringLiteral("на сървъра ") + names.host;
        QStringList where;
        if (names.host.startsWith(QLatin1Char('/')))
            where << names.host;
        if (!names.port.isEmpty())
            where << QStringLiteral("порт ") + names.port;
        if (!where.isEmpty())
            server += QStringLiteral(" (") + where.join(QStringLiteral(", ")) + QLatin1Char(')');
        const QString database = !names.database.isEmpty() ? names.database
                                 : !names.service.isEmpty()
                                     ? QStringLiteral("на услугата „%1“").arg(names.service)
                                     : QString();
        const QString name = database.isEmpty() ? server : database + QLatin1Char(' ') + server;
        return {QStringLiteral("в базата от данни ") + name,
                name,
                QStringLiteral("например от друго копие на КЕСП+, свързано със същата база от "
                               "данни")};
    }

    QString failureMessage(const QSqlDatabase &db, FailureKind kind) const override
    {
        const QString name = describeLocation(db).name;
        switch (kind) {
        case FailureKind::Busy:
            return QStringLiteral("Базата от данни %1 е заета от друга програма (например друго "
                                  "копие на КЕСП+, което записва в момента). Изчакайте малко и "
                                  "опитайте отново.")
                .arg(name);
        case FailureKind::DiskFull:
            return QStringLiteral("Няма достатъчно свободно място на диска на сървъра за базата "
                                  "от данни %1. Обърнете се към администратора на сървъра и "
                                  "опитайте отново, когато бъде освободено място.")
                .arg(name);
        case FailureKind::Damaged:
            return QStringLiteral("Сървърът съобщава за повреда в базата от данни %1. Затворете "
                                  "програмата и се обърнете към администратора на сървъра, за да "
                                  "възстанови базата от данни от резервно копие.")
                .arg(name);
        case FailureKind::MissingObject:
            return QStringLiteral("В базата от данни %1 липсва таблица или колона, която "
                                  "програмата използва. Обърнете се към администратора на "
                                  "сървъра, за да възстанови базата от данни от резервно копие.")
                .arg(name);
        case FailureKind::Access:
            return QStringLiteral("Базата от данни %1 не може да бъде прочетена или променена: "
                                  "връзката със сървъра е прекъсната или потребителят няма права "
                                  "за това. Проверете връзката със сървъра и опитайте отново.")
                .arg(name);
        case FailureKind::RowGone:
        case FailureKind::Other:
            break;
        }
        return QStringLiteral("Грешка при работа с базата от данни %1.").arg(name);
    }

    std::unique_ptr<RowCursor>
    select(const QSqlDatabase &db, const QString &sql, const QVariantList &params) const override
    {
        return std::make_unique<PostgresCursor>(db, sql, params);
    }

    std::unique_ptr<PreparedWrite> prepareWrite(const QSqlDatabase &db,
                                                const QString &sql) const override
    {
        return std::make_unique<PostgresWrite>(db, sql);
    }

    // The driver keeps a statement's server-side name after its connection was closed
    // and opened again; running or ending it there would fail inside the save's
    // transaction. A save prepares its statements anew (one round trip each).
    bool keepsStatements() const override { return false; }

    int
    runPrepared(const QSqlDatabase &db, QSqlQuery &query, const QVariantList &values) const override
    {
        for (int i = 0; i < values.size(); ++i)
            query.bindValue(i, values.at(i));
        if (!query.exec())
            throwEngineFailure(db, query.lastError());
        return query.numRowsAffected();
    }

    Reading readerOnOwnConnection(const QSqlDatabase &db) const override
    {
        if (!db.isOpen())
            return {};
        // Every copy of the reading shares one thread and its connection: opening a
        // connection to the server costs more than a reading of thousands of rows.
        auto thread = std::make_shared<ReaderThread>(db.connectionName());
        return [thread](const std::function<void(OwnReader &)> &use) { thread->run(use); };
    }
};

} // namespace

const Engine &Engine::postgres()
{
    static const PostgresEngine engine;
    return engine;
}

} // namespace kesp::storage
