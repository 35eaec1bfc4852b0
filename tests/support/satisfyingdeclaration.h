#pragma once

#include <QSqlDatabase>
#include <QVariantMap>

namespace kesp::test {

// A declaration of a building company (that also drills and works underground, so that
// every appendix is filled in) that every rule accepts, for the rule, export,
// printing and benchmark code. Change a copy to make the case at hand.

// Column values of DEKLARACIA and DEKLARACIA2 (the document code aside).
QVariantMap satisfyingValues();

// The detail rows by table name, each a QVariantList of column maps without the document
// code: one manager who also represents and files, one activity, no subdivision, one share
// of rest breaks, one chemical agent and one carcinogen.
QVariantMap satisfyingDetails();

// Writes the declaration under that code: both rows with satisfyingValues() overridden by
// changes, and the lists of satisfyingDetails() with the tables in details replaced.
void writeSatisfyingDeclaration(const QSqlDatabase &db,
                                int code,
                                const QVariantMap &changes = {},
                                const QVariantMap &details = {});

} // namespace kesp::test
