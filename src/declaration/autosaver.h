#pragma once

#include "declarationdocument.h"

#include <QObject>
#include <QSet>

#include <functional>

namespace kesp::declaration {

// The bookkeeping of the automatic save. A user action and the cascade it sets off are
// one unit: the rows as they stood before the action are kept when its first counted
// value changes, and a save that falls due inside (the 51st change) runs when the
// outermost action ends, writing the rows as they were before it.
class AutoSaver : public QObject
{
    Q_OBJECT
public:
    using Snapshot = storage::DeclarationDocument::Snapshot;

    // save runs when a save falls due and the action is over.
    AutoSaver(storage::DeclarationDocument &document, std::function<void()> save, QObject *parent);

    // The columns whose assignments count towards the automatic save.
    static const QSet<QString> &countedColumns();

    // A counted value is about to change: the rows before this action are kept.
    void changing();
    // The change limit is reached: save when the action and its cascade are over.
    void fallDue();

    void beginAction();
    void endAction();
    // The window opens: nothing pending.
    void reset();

    // The rows before the action that made the save fall due; empty when the save
    // should write the rows as they stand.
    const Snapshot &pending() const { return m_pending; }
    void clearPending() { m_pending = {}; }

private:
    void takeSnapshot();

    storage::DeclarationDocument &m_document;
    std::function<void()> m_save;
    int m_actionDepth = 0;
    bool m_actionQueued = false;
    bool m_snapshotTaken = false;
    bool m_due = false;
    Snapshot m_snapshot;
    Snapshot m_pending;
};

} // namespace kesp::declaration
