#pragma once

#include "testserver.h"

#include <QString>
#include <QTemporaryDir>

#include <functional>

class QSqlDatabase;

namespace kesp::test {

// Database files for tests, made in a temporary folder from the project's data. With
// KESP_TEST_ENGINE=postgresql the databases are on the test server instead: delivered()
// and firstRelease() then give connection strings, which every place that takes a
// database file takes as well.
class TestFiles
{
public:
    TestFiles();
    QString dir() const { return m_dir.path(); }
    QString path(const QString &name) const;

    // The delivered file, fully upgraded. Built once per process and copied.
    QString delivered(const QString &name = QStringLiteral("KESP.ddb"));
    // The first release's structure with the delivered rows, before any upgrade.
    QString firstRelease(const QString &name = QStringLiteral("first.ddb"));
    // A copy of one of these databases, as a file of that name or a new database on the
    // server; no connection may be open on the one copied.
    QString copy(const QString &database, const QString &name);

private:
    QTemporaryDir m_dir;
    TestServer m_server;
};

// Hands a short-lived connection of its own on a file to `fill`, and closes it after.
void fillOn(const QString &file, const std::function<void(const QSqlDatabase &)> &fill);
// Runs a statement on a file through a short-lived connection of its own.
void execOn(const QString &file, const QString &sql);
QVariant scalarOn(const QString &file, const QString &sql);

// The row triggers of a database whose names begin with `prefix` (upper case), and their
// removal, with what the engine keeps for each: what an older release's database lacks.
QStringList triggersOn(const QString &file, const QString &prefix);
void dropTriggersOn(const QString &file, const QString &prefix);
// Whether a table of the database has the column.
bool hasColumnOn(const QString &file, const QString &table, const QString &column);

// For a person to look at: with KESP_SHOTS=folder set, a copy of the file is kept there.
void keepForLooking(const QString &path);

} // namespace kesp::test
