/*
 * Keeps the passwords typed for servers in one process-wide map, keyed by connection string and
 * guarded by a mutex, and works out why a server connection failed by making it again through
 * libpq directly. The libpq entry points are looked up once, at the first check; when any of them
 * is missing, the check answers None. passwordProblem rebuilds libpq's keyword and value lists
 * from the connection's settings, connects once, reads the status and frees the connection again.
 */
#include "serverpassword.h"

#include "libpq.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <vector>

namespace kesp::storage {

namespace {

// Function-local statics are built on first use, so the map and its mutex exist before any caller
// reaches them.
QMutex &passwordsMutex()
{
    static QMutex m;
    return m;
}

QHash<QString, QString> &passwords()
{
    static QHash<QString, QString> p;
    return p;
}

// The few libpq calls the check needs, from the library Qt's driver loaded: the program
// does not link it.
struct Probe
{
    void *(*connect)(const char *const *, const char *const *, int) = nullptr;
    int (*status)(const void *) = nullptr;
    int (*needsPassword)(const void *) = nullptr;
    int (*usedPassword)(const void *) = nullptr;
    char *(*errorMessage)(const void *) = nullptr;
    void (*finish)(void *) = nullptr;

    static const Probe *get()
    {
        // The lambda runs once. If any lookup fails, connect is cleared, so get() returns nullptr
        // from then on and a partial set of functions is never used.
        static const Probe probe = [] {
            Probe p;
            if (!(takeLibpqFunction(p.connect, "PQconnectdbParams") &&
                  takeLibpqFunction(p.status, "PQstatus") &&
                  takeLibpqFunction(p.needsPassword, "PQconnectionNeedsPassword") &&
                  takeLibpqFunction(p.usedPassword, "PQconnectionUsedPassword") &&
                  takeLibpqFunction(p.errorMessage, "PQerrorMessage") &&
                  takeLibpqFunction(p.finish, "PQfinish")))
                p.connect = nullptr;
            return p;
        }();
        return probe.connect ? &probe : nullptr;
    }
};

} // namespace

void setSessionPassword(const QString &connection, const QString &password)
{
    const QMutexLocker lock(&passwordsMutex());
    // An empty password removes the entry instead of storing an empty string, so sessionPassword
    // then returns an empty QString, as it does for a connection that was never set.
    if (password.isEmpty())
        passwords().remove(connection);
    else
        passwords().insert(connection, password);
}

QString sessionPassword(const QString &connection)
{
    const QMutexLocker lock(&passwordsMutex());
    return passwords().value(connection);
}

PasswordProblem passwordProblem(const QSqlDatabase &db)
{
    const Probe *pq = Probe::get();
    if (!pq)
        return PasswordProblem::None;
    std::vector<QByteArray> keys, values;
    const auto add = [&](const char *key, const QString &value) {
        // Empty settings are left out instead of being passed as empty values, so libpq uses its
        // own defaults for them.
        if (value.isEmpty())
            return;
        keys.emplace_back(key);
        values.push_back(value.toUtf8());
    };
    add("host", db.hostName());
    // A port of 0 or less counts as unset and is left out.
    add("port", db.port() > 0 ? QString::number(db.port()) : QString());
    add("user", db.userName());
    add("password", db.password());
    add("dbname", db.databaseName());
    // connectOptions has the form "key=value;key=value". An entry with no '=' or nothing before it
    // (eq <= 0) is dropped. For example, "sslmode=require; connect_timeout=5" adds sslmode and
    // connect_timeout, with keys and values trimmed.
    for (const QString &option : db.connectOptions().split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = option.indexOf(QLatin1Char('='));
        if (eq > 0) {
            keys.push_back(option.left(eq).trimmed().toUtf8());
            values.push_back(option.mid(eq + 1).trimmed().toUtf8());
        }
    }
    // The pointers are taken only after both vectors are complete, and each list ends in nullptr
    // as PQconnectdbParams requires. The QByteArrays keep the texts alive through the call.
    std::vector<const char *> k, v;
    for (size_t i = 0; i < keys.size(); ++i) {
        k.push_back(keys[i].constData());
        v.push_back(values[i].constData());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);
    // The last argument, 0, stops dbname from being read as a connection string of its own.
    void *conn = pq->connect(k.data(), v.data(), 0);
    if (!conn)
        return PasswordProblem::None;
    constexpr int kConnectionOk = 0;
    PasswordProblem problem = PasswordProblem::None;
    // Missing is tested before Refused. Any other failure, or a refusal whose message does not
    // mention authentication, leaves the answer at None.
    if (pq->status(conn) != kConnectionOk) {
        if (pq->needsPassword(conn)) {
            problem = PasswordProblem::Missing;
        } else if (pq->usedPassword(conn)) {
            // The server asked for the password and ended the connection at its check
            // (a database missing behind a good password is another matter).
            const QString why = QString::fromUtf8(pq->errorMessage(conn));
            if (why.contains(QLatin1String("authentication"), Qt::CaseInsensitive))
                problem = PasswordProblem::Refused;
        }
    }
    // Frees the connection object whether or not it opened.
    pq->finish(conn);
    return problem;
}

} // namespace kesp::storage
