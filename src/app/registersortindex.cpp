/*
 * Gives each distinct text of one field a collation key once, then turns the keys into dense
 * whole-number ranks, so that rows compare by two integers. distinct() collects the keys; once
 * rank() has built the order, distinct() also slots each new key into that order. key() reads
 * ranks that only rank() fills, so rank() must run after the last new text.
 */
#include "registersortindex.h"

#include "listmodel.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace kesp::app {

using storage::ListModel;

int RegisterList::SortIndex::distinct(const QString &text, const QCollator *collator)
{
    const auto it = distinctOf.constFind(text);
    if (it != distinctOf.cend())
        return *it;
    const int n = int(keys.size());
    keys.push_back(collator ? collator->sortKey(text) : ListModel::sortKey(text));
    distinctOf.insert(text, n);
    // A later text goes into the order by a binary search; the first build sorts once.
    if (built) {
        // lower_bound finds the first distinct number whose key is not less than the new one, so
        // the sorted order holds without a full sort; the ranks are stale until rank() runs again.
        const auto at = std::lower_bound(sorted.begin(), sorted.end(), n, [&](int a, int b) {
            return keys[size_t(a)].compare(keys[size_t(b)]) < 0;
        });
        sorted.insert(at, n);
        ranksValid = false;
    }
    return n;
}

void RegisterList::SortIndex::rank()
{
    if (ranksValid)
        return;
    if (!built) {
        sorted.resize(int(keys.size()));
        std::iota(sorted.begin(), sorted.end(), 0);
        std::sort(sorted.begin(), sorted.end(), [&](int a, int b) {
            return keys[size_t(a)].compare(keys[size_t(b)]) < 0;
        });
        built = true;
    }
    rankOfDistinct.resize(int(keys.size()));
    int r = 0;
    for (int i = 0; i < sorted.size(); ++i) {
        // Ranks are dense, and equal keys share one: sorted keys a, a, b give ranks 0, 0, 1.
        if (i > 0 && keys[size_t(sorted[i])].compare(keys[size_t(sorted[i - 1])]) != 0)
            ++r;
        rankOfDistinct[sorted[i]] = r;
    }
    ranksValid = true;
}

qint64 RegisterList::SortIndex::key(int slot) const
{
    const int d = distinctOfSlot.value(slot, -1);
    // A slot without a number, including one past the end of distinctOfSlot, gets qint64's minimum
    // and sorts before rank 0.
    return d < 0 ? std::numeric_limits<qint64>::min() : rankOfDistinct.at(d);
}

} // namespace kesp::app
