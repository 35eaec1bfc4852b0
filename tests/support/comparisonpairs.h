#pragma once

#include <QSqlDatabase>
#include <QStringList>

#include <functional>
#include <vector>

namespace kesp::test {

// Pairs of declarations of one employer, an earlier and a later one, for the comparison
// and its command: each pair starts as two identical complete declarations and then gets
// one kind of change, with the differences a person should read, one line each as
// "page<TAB>item<TAB>caption<TAB>before<TAB>after".
struct ComparisonPair
{
    const char *name;
    std::function<void(const QSqlDatabase &db, int before, int after)> change;
    QStringList expected;
};

const std::vector<ComparisonPair> &comparisonPairs();
// One row per pair in a data-driven test: the column "pair", the index of the pair.
void addComparisonPairRows();

// Writes the pair: two copies of the complete declaration under the two codes, then the
// pair's change.
void writeComparisonPair(const QSqlDatabase &db, const ComparisonPair &pair, int before, int after);

// An exact copy of a stored document under a new code, lists included (new list keys).
void copyDocument(const QSqlDatabase &db, int from, int to);

} // namespace kesp::test
