#pragma once

#include "registerlist.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QHash>
#include <QString>
#include <QVector>

#include <vector>

namespace kesp::app {

// Ranks of one field's values in Bulgarian order, from a collation key per distinct
// text: sorting is then a comparison of two numbers.
struct RegisterList::SortIndex
{
    int field = -1;
    QHash<QString, int> distinctOf;     // text → distinct number
    std::vector<QCollatorSortKey> keys; // by distinct number
    QVector<int> sorted;                // distinct numbers in key order
    QVector<int> rankOfDistinct;        // equal keys, equal ranks
    QVector<int> distinctOfSlot;        // -1 for a null value
    int nextSlot = 0;                   // slots before it have their number
    bool built = false;                 // sorted holds every distinct number
    bool ranksValid = false;

    // The distinct number of a text, taken into the order when it is new; keyed by the
    // collator given (one of this thread's own) or else by the list's shared one.
    int distinct(const QString &text, const QCollator *collator = nullptr);
    // Ranks every distinct number, sorting once on the first call.
    void rank();
    // Forgets which row holds which text, keeping the texts' keys and order for the next
    // reading: only a text not seen before needs a key then.
    void forgetRows()
    {
        distinctOfSlot.clear();
        nextSlot = 0;
    }
    // The number a row's slot sorts by; a null value sorts first.
    qint64 key(int slot) const;
};

} // namespace kesp::app
