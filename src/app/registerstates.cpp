/*
 * Supplies the register's computed state column. The list asks stateOf() for each code, which
 * answers from a cache of stages or queues one read of the rows visible in the grid. readAll()
 * fills the cache for every document when the list needs every value. setReader() clears the cache
 * through forget(), so the states are read again.
 */
#include "registerstates.h"

#include "errors.h"
#include "filingstate.h"
#include "registerlist.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

namespace kesp::app {

QStringList RegisterStates::texts()
{
    using storage::FilingStage;
    QStringList out;
    for (FilingStage stage : {FilingStage::Working,
                              FilingStage::Checked,
                              FilingStage::Xml,
                              FilingStage::Signed,
                              FilingStage::Filed})
        out << storage::filingStageText(stage);
    return out;
}

QString RegisterStates::text(int stage)
{
    return storage::filingStageText(storage::FilingStage(stage));
}

RegisterStates::Reader RegisterStates::filingStateReader(const QSqlDatabase &db)
{
    return [db](const QList<int> &codes) {
        QHash<int, int> out;
        try {
            const QHash<int, storage::FilingState> states =
                codes.isEmpty() ? storage::filingStates(db) : storage::filingStates(db, codes);
            for (auto it = states.cbegin(); it != states.cend(); ++it)
                out.insert(it.key(), int(it.value().stage));
        } catch (const Error &) {
            // A file that cannot tell: every document shows as "Работен".
        }
        return out;
    };
}

RegisterStates::RegisterStates(RegisterList &list, QObject *parent)
    : QObject(parent)
    , m_list(list)
{
    // The first callback answers one code; the second fills every state at once.
    m_list.setComputedField(
        field(), [this](int code) { return stateOf(code); }, [this] { readAll(); });
}

void RegisterStates::setReader(Reader reader)
{
    m_reader = std::move(reader);
    forget();
}

void RegisterStates::setGrid(QTableView *grid, int column)
{
    m_grid = grid;
    m_column = column;
    // Rows scrolled into sight are read as they come.
    connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { arrangeRead(); });
}

QVariant RegisterStates::stateOf(int code)
{
    if (!m_reader)
        return {};
    const auto it = m_states.constFind(code);
    if (it != m_states.cend())
        return *it;
    // After readAll(), a code missing from the answer is "Работен", and no further read is queued.
    if (m_all)
        return int(storage::FilingStage::Working);
    arrangeRead();
    return {};
}

void RegisterStates::forget()
{
    m_states.clear();
    m_all = false;
    if (m_grid)
        m_grid->viewport()->update();
}

void RegisterStates::arrangeRead()
{
    // After the paint that asked: the first paint of the list does no more than before.
    if (m_arranged || m_all || !m_reader)
        return;
    // The flag merges the requests of a whole paint into one queued read, which the zero-delay
    // timer runs after the current event.
    m_arranged = true;
    QTimer::singleShot(0, this, [this] {
        m_arranged = false;
        readShown();
    });
}

void RegisterStates::readShown()
{
    if (!m_reader || !m_grid || m_all)
        return;
    const int first = qMax(0, m_grid->rowAt(0));
    int last = m_grid->rowAt(m_grid->viewport()->height() - 1);
    if (last < 0) // fewer rows than the screen holds
        last = qMin(m_list.rowCount() - 1, first + 100);
    QList<int> codes;
    for (int row = first; row <= last; ++row) {
        const int code = m_list.value(row, QStringLiteral("DEKLARACIA_CODE")).toInt();
        if (!m_states.contains(code))
            codes << code;
    }
    if (codes.isEmpty())
        return;
    const QHash<int, int> read = m_reader(codes);
    // Codes left out of the answer are cached as Working, so they are not asked for again.
    for (int code : codes)
        m_states.insert(code, read.value(code, int(storage::FilingStage::Working)));
    // Repaints only the state cells of the rows just read.
    if (m_column >= 0)
        emit m_list.dataChanged(m_list.index(first, m_column), m_list.index(last, m_column));
}

void RegisterStates::readAll()
{
    if (!m_reader || m_all)
        return;
    // The whole answer replaces the cache; codes that are absent are answered through m_all.
    m_states = m_reader({});
    m_all = true;
}

} // namespace kesp::app
