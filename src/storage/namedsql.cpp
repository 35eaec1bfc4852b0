/*
 * Turns a statement with named parameters into one with positional "?" marks, remembering the name
 * behind each mark, and binds values by those names. setSql must come first: it fills the
 * positional text and the list of occurrences that setParam, prepare and execPrepared read.
 * prepare makes a forward-only query that execPrepared binds and runs, possibly again; exec and
 * run wrap these and throw through throwEngineFailure.
 */
#include "namedsql.h"

#include "database.h"
#include "errors.h"

#include <QSqlError>

namespace kesp::storage {

void NamedSql::setSql(const QString &sql)
{
    m_sql = sql;
    m_positional.clear();
    m_occurrences.clear();
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar ch = sql.at(i);
        // Inside quotes nothing is a parameter; a doubled quote closes and reopens them, so
        // "'it''s'" stays quoted throughout.
        if (!quote.isNull()) {
            if (ch == quote)
                quote = QChar();
            m_positional += ch;
            continue;
        }
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            quote = ch;
            m_positional += ch;
            continue;
        }
        // A colon before a digit, as in "10:30", stays text.
        const bool startsName = ch == QLatin1Char(':') && i + 1 < sql.size() &&
                                (sql.at(i + 1).isLetter() || sql.at(i + 1) == QLatin1Char('_'));
        if (!startsName) {
            m_positional += ch;
            continue;
        }
        qsizetype j = i + 1;
        while (j < sql.size() && (sql.at(j).isLetterOrNumber() || sql.at(j) == QLatin1Char('_')))
            ++j;
        m_occurrences << sql.mid(i + 1, j - i - 1);
        m_positional += QLatin1Char('?');
        // For ":ID," at i = 0, j becomes 3 and i becomes 2, so the loop's ++i resumes at the
        // comma.
        i = j - 1;
    }
}

QStringList NamedSql::parameterNames() const
{
    QStringList out;
    for (const QString &n : m_occurrences)
        if (!out.contains(n))
            out << n;
    return out;
}

void NamedSql::setParam(const QString &name, const QVariant &value)
{
    if (m_occurrences.contains(name))
        m_values.insert(name, value);
}

QSqlQuery NamedSql::prepare(const QSqlDatabase &db) const
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(m_positional))
        throwEngineFailure(db, q.lastError());
    return q;
}

bool NamedSql::execPrepared(QSqlQuery &query) const
{
    // A name never given a value binds a default QVariant.
    for (int i = 0; i < m_occurrences.size(); ++i)
        query.bindValue(i, m_values.value(m_occurrences.at(i)));
    return query.exec();
}

QSqlQuery NamedSql::exec(const QSqlDatabase &db) const
{
    QSqlQuery q = prepare(db);
    if (!execPrepared(q))
        throwEngineFailure(db, q.lastError());
    return q;
}

void NamedSql::run(QSqlQuery &query, const QSqlDatabase &db) const
{
    if (!execPrepared(query))
        throwEngineFailure(db, query.lastError());
}

} // namespace kesp::storage
