#pragma once

#include <QSqlDatabase>
#include <QString>

namespace kesp::test {

// Realistic documents for tests and benchmarks: every column of DEKLARACIA and
// DEKLARACIA2 holds a value of its kind that fits its length, places, activities and
// chemical agents come from the file's own registers, and each document has rows in
// each of the six lists. The same random start gives the same documents.
struct DocumentGenerator
{
    int rowsPerList = 2;
    quint32 randomStart = 2010;

    // Adds count documents to an upgraded database, in one transaction; codes follow
    // the largest present. Returns the first new code.
    int generate(const QSqlDatabase &db, int count) const;
};

// The delivered file with count generated documents, at path (which must not exist).
void makeDatabaseWithDocuments(const QString &path, int count, quint32 randomStart = 2010);

} // namespace kesp::test
