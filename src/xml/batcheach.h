#pragma once

// What the batch runs share: one line of a message, and the walk over a run's items with
// progress and stop. Used by the batch runs' own files only.

#include "batchruns.h"
#include "errors.h"

namespace kesp::xml::batch {

inline QString oneLine(QString text)
{
    text.remove(QLatin1Char('\r'));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.simplified();
}

// Walks the items of a run: progress before each, the stop between them. Items after a
// stop get a Stopped result; the first of them says that the run stopped there.
template<typename Item, typename Skeleton, typename Work>
QList<BatchResult> runEach(const QList<Item> &items,
                           const BatchControl &control,
                           const Skeleton &skeleton,
                           const Work &work)
{
    QList<BatchResult> out;
    out.reserve(items.size());
    const int count = int(items.size());
    for (int i = 0; i < count; ++i) {
        BatchResult r = skeleton(items.at(i));
        if (control.cancel && control.cancel->load()) {
            r.outcome = BatchResult::Outcome::Stopped;
            r.stoppedHere =
                out.isEmpty() || out.constLast().outcome != BatchResult::Outcome::Stopped;
            r.reason = r.stoppedHere ? QStringLiteral("спряно тук: изпълнението беше прекъснато")
                                     : QStringLiteral("не е обработен: изпълнението беше "
                                                      "прекъснато");
            out << r;
            continue;
        }
        if (control.progress)
            control.progress(i + 1, count, r.employer);
        work(items.at(i), r);
        out << r;
    }
    return out;
}

inline void refuseForDocument(BatchResult &r, const Error &e)
{
    r.outcome = BatchResult::Outcome::DocumentError;
    r.reason = oneLine(e.message());
}

} // namespace kesp::xml::batch
