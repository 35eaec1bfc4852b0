// The single-file engine: SQLite through Qt's driver, with the engine's own C interface
// where the driver's value objects would cost more than the work.
#include "database.h"
#include "engine.h"
#include "errors.h"
#include "sqlitebind.h"

#include <QDir>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>
#include <QStringEncoder>
#include <QUrl>
#include <QVarLengthArray>

#include <sqlite3.h>

#include <cstring>

namespace kesp::storage {

namespace {

// The driver hands its handle over as a QVariant. Its type name is checked before the cast, so a
// closed connection or another driver's handle gives nullptr instead of a wrong pointer.
sqlite3 *handleOf(const QSqlDatabase &db)
{
    const QVariant h = db.isOpen() && db.driver() ? db.driver()->handle() : QVariant();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(h.constData());
}

qint64 pragmaNumber(sqlite3 *handle, const char *pragma)
{
    qint64 out = -1;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(handle, pragma, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        out = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return out;
}

// The extended result code becomes the native code; classify() masks it back to the primary code.
QSqlError errorOf(sqlite3 *handle)
{
    return QSqlError(QString(),
                     QString::fromUtf8(sqlite3_errmsg(handle)),
                     QSqlError::StatementError,
                     QString::number(sqlite3_extended_errcode(handle)));
}

// A statement of its own on a handle; the handle may be the driver's or one opened here.
class SqliteCursor : public RowCursor
{
public:
    // Prepares the statement and binds its parameters here, numbered from 1 as SQLite counts them.
    // The first failure throws with the handle's message.
    SqliteCursor(sqlite3 *handle, const QString &sql, const QVariantList &params)
        : m_handle(handle)
    {
        const QByteArray text = sql.toUtf8();
        // The byte length is passed, so the text needs no terminator.
        if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &m_st, nullptr) !=
            SQLITE_OK)
            throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(handle)));
        for (int i = 0; i < params.size(); ++i)
            if (bindSqliteValue(m_st, i + 1, params.at(i)) != SQLITE_OK)
                throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(handle)));
    }
    ~SqliteCursor() override { sqlite3_finalize(m_st); }

    bool next() override
    {
        // SQLITE_DONE ends the rows with false. Any other code, a busy file included, throws.
        const int rc = sqlite3_step(m_st);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(m_handle)));
        return false;
    }
    bool isNull(int column) const override
    {
        return sqlite3_column_type(m_st, column) == SQLITE_NULL;
    }
    int intValue(int column) const override { return sqlite3_column_int(m_st, column); }
    QString textValue(int column) const override
    {
        // The file holds UTF-8: taken as it is, without the engine's own conversion.
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_st, column));
        // sqlite3_column_text is called before sqlite3_column_bytes, so the count is of the UTF-8
        // text just read. A NULL column comes back empty; isNull() tells the two apart.
        return QString::fromUtf8(p, sqlite3_column_bytes(m_st, column));
    }

private:
    sqlite3 *m_handle;
    sqlite3_stmt *m_st = nullptr;
};

// Returns the statement under a driver query, or nullptr when there is none or it is not SQLite's.
sqlite3_stmt *statementOf(const QSqlQuery &query)
{
    const QVariant handle = query.result() ? query.result()->handle() : QVariant();
    return handle.isValid() && qstrcmp(handle.typeName(), "sqlite3_stmt*") == 0
               ? *static_cast<sqlite3_stmt *const *>(handle.constData())
               : nullptr;
}

// Runs a statement prepared by the driver with the values bound on it directly, which
// costs far less than the driver's binding; the rows it changed.
int runWrite(const QSqlDatabase &db, QSqlQuery &query, const QVariant *values, qsizetype count)
{
    sqlite3_stmt *st = statementOf(query);
    if (!st && query.result() && query.result()->handle().isValid()) {
        // Ended when the connection closed under it: prepared again on the open one.
        if (!query.prepare(query.lastQuery()))
            throwEngineFailure(db, query.lastError());
        st = statementOf(query);
    }
    if (!st) {
        // Not the engine's own statement: the driver's way.
        for (qsizetype i = 0; i < count; ++i)
            query.bindValue(int(i), values[i]);
        if (!query.exec())
            throwEngineFailure(db, query.lastError());
        return query.numRowsAffected();
    }
    // The error is taken first, and the statement is reset before the throw, so the next run
    // starts from the top.
    const auto fail = [&] {
        const QSqlError error = errorOf(sqlite3_db_handle(st));
        sqlite3_reset(st);
        throwEngineFailure(db, error);
    };
    // Binding fails on a statement that has been stepped but not reset, so it is reset before any
    // value is bound.
    sqlite3_reset(st);
    // The texts in the file's encoding, side by side in one buffer, each bound where it is
    // until the run ends: no copy by the engine, and no conversion at the run.
    QStringEncoder utf8(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    // Every text goes into one buffer, so the buffer is sized in full before binding and never
    // grows: growing it would move texts already bound with SQLITE_STATIC. Each text gets its
    // worst-case UTF-8 size plus one byte for its terminator.
    qsizetype room = 0;
    for (qsizetype i = 0; i < count; ++i)
        if (values[i].typeId() == QMetaType::QString)
            room +=
                utf8.requiredSpace(static_cast<const QString *>(values[i].constData())->size()) + 1;
    // Up to 4096 bytes of text stay on the stack.
    QVarLengthArray<char, 4096> texts(room);
    char *out = texts.data();
    for (int i = 0; i < int(count); ++i) {
        const QVariant &v = values[i];
        int rc;
        // Null is checked first, so a null QString binds NULL and not an empty text.
        if (v.isNull()) {
            rc = sqlite3_bind_null(st, i + 1);
        } else if (v.typeId() == QMetaType::QString) {
            char *const text = out;
            out = utf8.appendToBuffer(out, *static_cast<const QString *>(v.constData()));
            *out++ = '\0';
            // Told it ends in a zero (when none is inside), the engine takes it as it is
            // even where it wants a terminated text (the columns' length checks).
            const int bytes = int(out - text - 1);
            // For example, "abc" gives bytes = 3 with no zero inside, so -1 is passed and the
            // engine reads up to the terminator. A text with a zero inside is passed with its full
            // byte count instead.
            rc = sqlite3_bind_text(
                st, i + 1, text, std::memchr(text, 0, size_t(bytes)) ? bytes : -1, SQLITE_STATIC);
        } else if (v.typeId() == QMetaType::Int) {
            // Int and QByteArray skip the shared binder's copy. The blob is bound SQLITE_STATIC on
            // the caller's bytes, which stay in place until the bindings are cleared below.
            rc = sqlite3_bind_int(st, i + 1, *static_cast<const int *>(v.constData()));
        } else if (v.typeId() == QMetaType::QByteArray) {
            const auto *bytes = static_cast<const QByteArray *>(v.constData());
            rc =
                sqlite3_bind_blob(st, i + 1, bytes->constData(), int(bytes->size()), SQLITE_STATIC);
        } else {
            // Every other type (bool, 64-bit integers, floating point and the rest) goes through
            // the shared binder, which makes a copy.
            rc = bindSqliteValue(st, i + 1, v);
        }
        if (rc != SQLITE_OK)
            fail();
    }
    // A write yields no rows, so anything but SQLITE_DONE, a row included, counts as a failure.
    if (sqlite3_step(st) != SQLITE_DONE)
        fail();
    // Read before the reset: the rows changed by the statement that just finished on this
    // connection.
    const int changed = sqlite3_changes(sqlite3_db_handle(st));
    // Holds no lock, and nothing of the values, between runs.
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return changed;
}

// The driver owns the statement (and ends it when the connection closes).
class SqliteWrite : public PreparedWrite
{
public:
    // The statement is prepared once through the driver, and runWrite then binds directly on it
    // for each run.
    SqliteWrite(const QSqlDatabase &db, const QString &sql)
        : m_db(db)
        , m_query(db)
    {
        if (!m_query.prepare(sql))
            throwEngineFailure(m_db, m_query.lastError());
    }

    // The count of changed rows is not passed on here.
    void run(const QVariant *values, qsizetype count) override
    {
        runWrite(m_db, m_query, values, count);
    }

private:
    QSqlDatabase m_db;
    QSqlQuery m_query;
};

// Case-insensitive substring test on an error text.
bool mentions(const QString &text, const char *words)
{
    return text.contains(QLatin1String(words), Qt::CaseInsensitive);
}

class SqliteEngine final : public Engine
{
public:
    QString driverName() const override { return QStringLiteral("QSQLITE"); }

    // A Text column carries a CHECK, so the engine itself refuses a longer value. For example,
    // ("NAME", Text, 40) gives "NAME TEXT(40) CHECK (length(NAME) <= 40)". Integer and YesNo share
    // INTEGER, Memo and DateTime are plain TEXT, and a type not listed gives the bare name.
    QString columnDefinition(const QString &name, ColumnType type, int length) const override
    {
        switch (type) {
        case ColumnType::Integer:
        case ColumnType::YesNo:
            return name + QStringLiteral(" INTEGER");
        case ColumnType::Text:
            return QStringLiteral("%1 TEXT(%2) CHECK (length(%1) <= %2)").arg(name).arg(length);
        case ColumnType::Memo:
        case ColumnType::DateTime:
            return name + QStringLiteral(" TEXT");
        case ColumnType::Double:
            return name + QStringLiteral(" REAL");
        case ColumnType::Blob:
            return name + QStringLiteral(" BLOB");
        }
        return name;
    }

    // The engine cannot change a column: the table is made again with the new
    // definition and its rows copied over.
    void alterColumnType(const QSqlDatabase &db,
                         const QString &table,
                         const QString &column,
                         ColumnType type,
                         int length) const override
    {
        // The table's stored CREATE statement, found by name regardless of case. No such table
        // gives an empty text, and that throws.
        const QString createSql = scalar(db,
                                         QStringLiteral("select sql from sqlite_master where "
                                                        "type = 'table' and name = ? collate "
                                                        "nocase"),
                                         {table})
                                      .toString();
        if (createSql.isEmpty())
            throw DatabaseError(QStringLiteral("Няма таблица %1").arg(table));

        // The column's current definition, up to the next top-level comma.
        const QRegularExpression re(
            QStringLiteral(
                "(\\(|,)(\\s*)(%1\\s+[^,()]*(?:\\([^()]*(?:\\([^()]*\\)[^()]*)*\\)[^,()]*)*)")
                .arg(QRegularExpression::escape(column)),
            QRegularExpression::CaseInsensitiveOption);
        const auto m = re.match(createSql);
        if (!m.hasMatch())
            throw DatabaseError(QStringLiteral("Няма колона %1 в таблица %2").arg(column, table));
        QString newSql = createSql;
        // Only group 3 is replaced, so the "(" or "," and the spacing before the column stay as
        // they were.
        newSql.replace(
            m.capturedStart(3), m.capturedLength(3), columnDefinition(column, type, length));

        // The rewritten statement creates a table named with _REBUILD, in place of the old name
        // (quoted or not) at the start. Only one definition changes, so the column order stays the
        // same and INSERT … SELECT * lines up.
        const QString tmp = table + QStringLiteral("_REBUILD");
        newSql.replace(
            QRegularExpression(
                QStringLiteral("^CREATE TABLE\\s+\"?%1\"?").arg(QRegularExpression::escape(table)),
                QRegularExpression::CaseInsensitiveOption),
            QStringLiteral("CREATE TABLE ") + tmp);

        // Its indexes and triggers go with the old table and are made again on the new one.
        QStringList indexSql;
        {
            QSqlQuery q = exec(db,
                               QStringLiteral("select sql from sqlite_master where type in "
                                              "('index', 'trigger') and tbl_name = ? collate "
                                              "nocase and sql is not null"),
                               {table});
            while (q.next())
                indexSql << q.value(0).toString();
        }
        // Dropping a table that others refer to would delete their rows with it.
        for (const QString &other : ColumnCatalogue::tables()) {
            QSqlQuery fk(db);
            if (fk.exec(QStringLiteral("PRAGMA foreign_key_list(%1)").arg(other)))
                while (fk.next())
                    if (fk.value(2).toString().compare(table, Qt::CaseInsensitive) == 0)
                        throw DatabaseError(
                            QStringLiteral("Таблица %1 не може да бъде преустроена.").arg(table));
        }
        // Create, copy, drop and rename must run in this order. The old table has to be gone
        // before the new one can take its name. Its indexes and triggers, dropped with it, can be
        // made again only once the name is back.
        WriteTransaction tx(db);
        exec(db, newSql);
        exec(db, QStringLiteral("INSERT INTO %1 SELECT * FROM %2").arg(tmp, table));
        exec(db, QStringLiteral("DROP TABLE %1").arg(table));
        exec(db, QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(tmp, table));
        for (const QString &sql : indexSql)
            exec(db, sql);
        tx.commit();
    }

    QStringList rowTrigger(const QString &name,
                           const QString &table,
                           const QString &event,
                           const QString &statement) const override
    {
        // IF NOT EXISTS lets the statement run again on a file that already has the trigger. The
        // statement runs after the event on each row.
        return {QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER %2 ON %3 BEGIN %4; END")
                    .arg(name, event, table, statement)};
    }

    // rowid is SQLite's built-in row number, used as the stored order.
    QString storedOrder() const override { return QStringLiteral("rowid"); }

    // SQLite's IS is true when both sides are NULL, where = is not. The spaces let it stand
    // between two operands.
    QString nullSafeEquals() const override { return QStringLiteral(" is "); }

    QStringList tables(const QSqlDatabase &db) const override
    {
        QStringList out;
        // Names are upper-cased, as declaredColumns() upper-cases column names.
        QSqlQuery q = exec(db,
                           QStringLiteral("select upper(name) from sqlite_master where type = "
                                          "'table'"));
        while (q.next())
            out << q.value(0).toString();
        return out;
    }

    bool hasIndex(const QSqlDatabase &db, const QString &name) const override
    {
        QSqlQuery q(db);
        // Any failure in preparing, binding or running answers false. The comma makes addBindValue
        // run before exec.
        return q.prepare(QStringLiteral("select 1 from sqlite_master where type = 'index' and "
                                        "name = ? collate nocase")) &&
               (q.addBindValue(name), q.exec()) && q.next();
    }

    QHash<QString, int> declaredColumns(const QSqlDatabase &db, const QString &table) const override
    {
        static const QRegularExpression re(QStringLiteral("^TEXT\\s*\\((\\d+)\\)$"),
                                           QRegularExpression::CaseInsensitiveOption);
        QHash<QString, int> out;
        QSqlQuery q = exec(db, QStringLiteral("PRAGMA table_info(%1)").arg(table));
        while (q.next()) {
            const auto m = re.match(q.value(2).toString().trimmed());
            out.insert(q.value(1).toString().toUpper(), m.hasMatch() ? m.captured(1).toInt() : 0);
        }
        return out;
    }

    qint64 schemaVersion(const QSqlDatabase &db) const override
    {
        sqlite3 *handle = handleOf(db);
        // -1 when the connection is not open on an SQLite handle.
        return handle ? pragmaNumber(handle, "PRAGMA schema_version") : -1;
    }

    void beginWrite(const QSqlDatabase &db) const override
    {
        // IMMEDIATE: the file's write lock at once, not at the first write.
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
            throwEngineFailure(db, q.lastError());
    }

    bool inTransaction(const QSqlDatabase &db) const override
    {
        sqlite3 *handle = handleOf(db);
        // Autocommit off means a transaction is open on the handle. A closed connection counts as
        // not in one.
        return handle && sqlite3_get_autocommit(handle) == 0;
    }

    void commit(const QSqlDatabase &db) const override
    {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("COMMIT")))
            throwEngineFailure(db, q.lastError());
    }

    void rollback(const QSqlDatabase &db) const override
    {
        // The result is not checked, so a rollback with nothing open does not throw.
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
    }

    void setLockWait(const QSqlDatabase &db, int milliseconds) const override
    {
        // busy_timeout is how long the engine retries a locked file before failing as busy.
        exec(db, QStringLiteral("PRAGMA busy_timeout = %1").arg(milliseconds));
    }

    bool tryExec(const QSqlDatabase &db, const QString &sql, QString *error) const override
    {
        QSqlQuery q(db);
        if (q.exec(sql))
            return true;
        if (error)
            *error = q.lastError().text();
        return false;
    }

    FileState state(const QSqlDatabase &db) const override
    {
        // A closed connection gives the FileState as default-constructed.
        FileState s;
        sqlite3 *handle = handleOf(db);
        if (!handle)
            return s;
        // Straight through the engine: asked once per reading, it should cost next to
        // nothing.
        s.dataVersion = pragmaNumber(handle, "PRAGMA data_version");
        s.schemaVersion = pragmaNumber(handle, "PRAGMA schema_version");
        s.changes = sqlite3_total_changes(handle);
        return s;
    }

    FailureKind classify(const QSqlError &error) const override
    {
        const QString raw = error.databaseText();
        // The checks run in order and the first match wins, so a foreign key failure is RowGone
        // before its code is looked at.
        if (mentions(raw, "FOREIGN KEY constraint failed"))
            return FailureKind::RowGone;
        bool ok = false;
        // The native code may be an extended code, and & 0xff keeps its primary part; for example,
        // 261 & 0xff = 5. The texts also catch errors that carry no number.
        const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
        if ((ok && (code == 5 || code == 6)) || mentions(raw, "locked"))
            return FailureKind::Busy;
        if ((ok && code == 13) || mentions(raw, "disk is full"))
            return FailureKind::DiskFull;
        if ((ok && (code == 11 || code == 26)) || mentions(raw, "malformed") ||
            mentions(raw, "not a database"))
            return FailureKind::Damaged;
        if (mentions(raw, "no such table") || mentions(raw, "no such column") ||
            mentions(raw, "has no column"))
            return FailureKind::MissingObject;
        if ((ok && (code == 3 || code == 8 || code == 10 || code == 14)) ||
            mentions(raw, "readonly") || mentions(raw, "I/O error") ||
            mentions(raw, "unable to open"))
            return FailureKind::Access;
        return FailureKind::Other;
    }

    QString location(const QSqlDatabase &db) const override
    {
        const QString name = db.databaseName();
        // A "file:" URI is turned into a local path; any other name is used as it is.
        if (name.startsWith(QLatin1String("file:")))
            return QUrl(name).toLocalFile();
        return name;
    }

    Place describeLocation(const QSqlDatabase &db) const override
    {
        const QString file = QDir::toNativeSeparators(location(db));
        return {QStringLiteral("във файла ") + file,
                file,
                QStringLiteral("например от друго копие на КЕСП+, отворено със същия файл")};
    }

    QString failureMessage(const QSqlDatabase &db, FailureKind kind) const override
    {
        const QString file = QDir::toNativeSeparators(location(db));
        switch (kind) {
        case FailureKind::Busy:
            return QStringLiteral("Базата от данни %1 е заета от друга програма (например друго "
                                  "копие на КЕСП+, което записва в момента). Затворете другата "
                                  "програма или изчакайте малко и опитайте отново.")
                .arg(file);
        case FailureKind::DiskFull:
            return QStringLiteral("Няма достатъчно свободно място на диска за базата от данни "
                                  "%1. Освободете място на диска и опитайте отново.")
                .arg(file);
        case FailureKind::Damaged:
            return QStringLiteral("Файлът на базата от данни %1 е повреден. Затворете програмата "
                                  "и възстановете файла от резервно копие.")
                .arg(file);
        case FailureKind::MissingObject:
            return QStringLiteral("В базата от данни %1 липсва таблица или колона, която "
                                  "програмата използва. Възстановете файла от резервно копие.")
                .arg(file);
        case FailureKind::Access:
            return QStringLiteral("Файлът на базата от данни %1 не може да бъде прочетен или "
                                  "записан. Проверете дали файлът и папката му са достъпни за "
                                  "запис и дали дискът е на място, и опитайте отново.")
                .arg(file);
        case FailureKind::RowGone:
        case FailureKind::Other:
            break;
        }
        return QStringLiteral("Грешка при работа с базата от данни %1.").arg(file);
    }

    std::unique_ptr<RowCursor>
    select(const QSqlDatabase &db, const QString &sql, const QVariantList &params) const override
    {
        // The cursor runs its own statement on the driver's handle, so it needs the connection
        // open and must not outlive it.
        sqlite3 *handle = handleOf(db);
        if (!handle)
            throw DatabaseError(QStringLiteral("Връзката с базата от данни е затворена."));
        return std::make_unique<SqliteCursor>(handle, sql, params);
    }

    std::unique_ptr<PreparedWrite> prepareWrite(const QSqlDatabase &db,
                                                const QString &sql) const override
    {
        return std::make_unique<SqliteWrite>(db, sql);
    }

    int
    runPrepared(const QSqlDatabase &db, QSqlQuery &query, const QVariantList &values) const override
    {
        // The same direct path for a query the caller prepared and keeps; the values are read in
        // place for the run.
        return runWrite(db, query, values.constData(), values.size());
    }

    Reading readerOnOwnConnection(const QSqlDatabase &db) const override
    {
        sqlite3 *handle = handleOf(db);
        // A separate read connection needs the file's path. An in-memory or temporary database has
        // none, and then an empty Reading is returned.
        const char *file = handle ? sqlite3_db_filename(handle, "main") : nullptr;
        if (!file || !*file)
            return {};
        // Each call opens the file again read-only, so its reads never use the caller's
        // connection. The path is copied into the lambda so it outlives the handle it was read
        // from.
        return [path = std::string(file)](const std::function<void(OwnReader &)> &use) {
            sqlite3 *own = nullptr;
            const int rc = sqlite3_open_v2(
                path.c_str(), &own, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
            // Closes the handle on every way out, a failed open included, since SQLite may hand
            // back a handle even then.
            const std::unique_ptr<sqlite3, int (*)(sqlite3 *)> closer(own, sqlite3_close);
            if (rc != SQLITE_OK)
                throw DatabaseError(QString::fromUtf8(sqlite3_errstr(rc)));
            // A locked file is retried for up to 5000 ms before a read fails.
            sqlite3_busy_timeout(own, 5000);
            // One read transaction around use(), so every select inside it sees the same state of
            // the file.
            if (sqlite3_exec(own, "begin", nullptr, nullptr, nullptr) != SQLITE_OK)
                throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(own)));
            struct Reader : OwnReader
            {
                sqlite3 *handle;
                explicit Reader(sqlite3 *h)
                    : handle(h)
                {
                }
                std::unique_ptr<RowCursor> select(const QString &sql,
                                                  const QVariantList &params) override
                {
                    return std::make_unique<SqliteCursor>(handle, sql, params);
                }
            } reader(own);
            use(reader);
            // Reached only when use() returns. If use() throws, the commit is skipped and closer
            // closes the handle.
            sqlite3_exec(own, "commit", nullptr, nullptr, nullptr);
        };
    }
};

} // namespace

const Engine &Engine::sqlite()
{
    // One engine object for the program, built on the first call.
    static const SqliteEngine engine;
    return engine;
}

int bindSqliteValue(sqlite3_stmt *st, int index, const QVariant &value)
{
    if (value.isNull())
        return sqlite3_bind_null(st, index);
    switch (value.typeId()) {
    // bool and int fit sqlite3_bind_int. UInt goes to 64-bit because its values above INT_MAX
    // would not fit in an int.
    case QMetaType::Bool:
    case QMetaType::Int:
        return sqlite3_bind_int(st, index, value.toInt());
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return sqlite3_bind_int64(st, index, value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(st, index, value.toDouble());
    case QMetaType::QByteArray: {
        const auto *bytes = static_cast<const QByteArray *>(value.constData());
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the value need not outlive the call.
        return sqlite3_bind_blob(
            st, index, bytes->constData(), int(bytes->size()), SQLITE_TRANSIENT);
    }
    case QMetaType::QString: {
        // Read in place: a copy would only be thrown away.
        const auto *text = static_cast<const QString *>(value.constData());
        // Bound as UTF-16 from the QString's own storage, with the length in bytes: the count of
        // QChars times two.
        return sqlite3_bind_text16(
            st, index, text->utf16(), int(text->size() * sizeof(QChar)), SQLITE_TRANSIENT);
    }
    default: {
        // Any other type is bound as the text of its toString().
        const QString text = value.toString();
        return sqlite3_bind_text16(
            st, index, text.utf16(), int(text.size() * sizeof(QChar)), SQLITE_TRANSIENT);
    }
    }
}

// A file's value of that column, bound in its stored form.

} // namespace kesp::storage
