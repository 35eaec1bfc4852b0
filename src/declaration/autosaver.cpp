/*
 * Tracks how user actions nest so that an automatic save waits until the outermost one ends. The
 * first counted change in an action takes a snapshot of the rows. fallDue copies that snapshot to
 * pending and marks the save due. endAction at depth zero forgets the snapshot and calls the save
 * callback. A change outside any action queues its own closing endAction for when control returns
 * to the event loop.
 */
#include "autosaver.h"

#include "columncatalogue.h"

namespace kesp::declaration {

AutoSaver::AutoSaver(storage::DeclarationDocument &document,
                     std::function<void()> save,
                     QObject *parent)
    : QObject(parent)
    , m_document(document)
    , m_save(std::move(save))
{
    setObjectName(QStringLiteral("autoSaver"));
}

const QSet<QString> &AutoSaver::countedColumns()
{
    static const QSet<QString> columns = [] {
        // These five columns never count. Names are compared in upper case, so the catalogue's
        // spelling does not matter.
        const QSet<QString> excluded{QStringLiteral("DEKLARACIA_CODE"),
                                     QStringLiteral("DOCUMENT_TYPE"),
                                     QStringLiteral("IS_CHUJDENEC"),
                                     QStringLiteral("UVED_PREDSTAVLIAVASHT"),
                                     QStringLiteral("UVED_IZH_NOMER")};
        QSet<QString> out;
        for (const char *table : {"DEKLARACIA", "DEKLARACIA2"})
            for (const QString &c : storage::ColumnCatalogue::columnNames(QLatin1String(table)))
                if (!excluded.contains(c.toUpper()))
                    out.insert(c.toUpper());
        return out;
    }();
    return columns;
}

void AutoSaver::changing()
{
    if (!m_snapshotTaken)
        takeSnapshot();
}

void AutoSaver::fallDue()
{
    if (!m_snapshotTaken)
        takeSnapshot();
    m_due = true;
    // pending receives the rows from before this action, so the save writes the state from before
    // the change that made it due.
    m_pending = m_snapshot;
}

void AutoSaver::takeSnapshot()
{
    m_snapshot = m_document.snapshot();
    m_snapshotTaken = true;
    // m_actionQueued keeps many changes outside an action to a single queued close.
    if (m_actionDepth == 0 && !m_actionQueued) {
        // A change made outside any user action (code run from a plain signal): the action
        // ends when control returns to the event loop.
        m_actionQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_actionQueued = false;
                // If an action began meanwhile, its own endAction closes the unit. Otherwise the
                // depth is raised to one so that endAction brings it back to zero.
                if (m_actionDepth == 0) {
                    ++m_actionDepth;
                    endAction();
                }
            },
            Qt::QueuedConnection);
    }
}

void AutoSaver::beginAction()
{
    ++m_actionDepth;
}

void AutoSaver::endAction()
{
    if (--m_actionDepth > 0)
        return;
    // An unmatched endAction would leave a negative depth; setting it to zero prevents that.
    m_actionDepth = 0;
    m_snapshotTaken = false;
    if (m_due) {
        m_due = false;
        m_save();
    }
}

void AutoSaver::reset()
{
    m_due = false;
    m_snapshotTaken = false;
}

} // namespace kesp::declaration
