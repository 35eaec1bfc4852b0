/*
 * Keeps the register's rows in memory and serves them to the grid as a filtered, sorted view. A
 * reading fills m_rows (one slot per document), m_order (slots in the statement's order) and
 * m_slotOfCode, and rebuildView derives m_view from m_order through the filter and sort. open()
 * takes a list read ahead, or shows only a first page while the rest arrives on another thread for
 * completeList to merge, or reads on its own connection on a worker thread. The filtering, sorting
 * and edit methods call completeList first. Replaced containers go to Leftovers and are freed on a
 * background thread when large, and SortIndex objects keep each field's text ranks between
 * readings.
 */
#include "registerrows.h"

#include "database.h"
#include "errors.h"
#include "listmodel.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <future>
#include <limits>
#include <numeric>
#include <string>

namespace kesp::app {

using storage::FilterCondition;
using storage::ListModel;

// What a reading replaced: freed on another thread when large.
struct RegisterList::Leftovers
{
    std::vector<Row> rows;
    QVector<int> order;
    QHash<int, int> slotOfCode;
    std::vector<std::unique_ptr<SortIndex>> sortIndexes;

    // Rows plus sort keys, compared with the threshold in freeLeftovers.
    size_t size() const
    {
        size_t n = rows.size();
        for (const auto &s : sortIndexes)
            n += s->keys.size();
        return n;
    }
};

RegisterList::RegisterList(const QSqlDatabase &db, QObject *parent)
    : storage::GridModel(parent)
    , m_db(db)
{
    // prepareNameSort runs once per start and restarts the timer itself while name keys remain to
    // be made.
    m_prepare.setSingleShot(true);
    connect(&m_prepare, &QTimer::timeout, this, &RegisterList::prepareNameSort);
    // Every 2 ms the background rest of the list is checked without blocking; completeList runs
    // once its future is ready.
    m_restPoll.setInterval(2);
    connect(&m_restPoll, &QTimer::timeout, this, [this] {
        if (m_rest && m_rest->rows.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            completeList();
    });
}

RegisterList::~RegisterList() = default;

void RegisterList::setDatabase(const QSqlDatabase &db)
{
    // Drops what belongs to the previous database: the pending rest, the own reader, the index
    // check and the cached place names. The rows shown stay until the next open().
    m_restPoll.stop();
    m_rest.reset();
    m_db = db;
    m_reader = nullptr;
    m_indexChecked = false;
    m_oblastNames.clear();
    m_gradNames.clear();
    m_allPlaceNames = false;
    m_namesState = FileState();
}

void RegisterList::setDateBounds(const QVariant &from, const QVariant &to)
{
    m_from = from;
    m_to = to;
}

QStringList RegisterList::fieldNames()
{
    QStringList out;
    for (const char *name : kFieldNames)
        out << QLatin1String(name);
    return out;
}

const storage::Engine::Reading &RegisterList::reader()
{
    // The reader is made once per database and kept; setDatabase clears it.
    if (!m_reader)
        m_reader = storage::Engine::of(m_db).readerOnOwnConnection(m_db);
    return m_reader;
}

bool RegisterList::isCurrent() const
{
    // True only when the list is open, was read for the same date bounds, and the file state
    // recorded then is known and equal to the present one.
    return m_open && m_from == m_readFrom && m_to == m_readTo && m_readState.isKnown() &&
           fileState() == m_readState;
}

void RegisterList::readAll()
{
    adoptRows(readRows(m_db, m_from, m_to));
}

void RegisterList::adoptRows(std::vector<Row> rows)
{
    Reading reading;
    reading.rows = std::move(rows);
    adopt(reading);
}

void RegisterList::adopt(Reading &reading)
{
    // The order and the code index are built when the reading lacks them.
    if (reading.order.size() != int(reading.rows.size()))
        reading.index();
    // The replaced containers are parked in leftovers() rather than freed here, so freeLeftovers
    // can choose the thread.
    Leftovers &old = leftovers();
    old.rows = std::exchange(m_rows, std::move(reading.rows));
    old.order = std::exchange(m_order, std::move(reading.order));
    old.slotOfCode = std::exchange(m_slotOfCode, std::move(reading.slotOfCode));
}

RegisterList::Leftovers &RegisterList::leftovers()
{
    if (!m_leftovers)
        m_leftovers = std::make_unique<Leftovers>();
    return *m_leftovers;
}

void RegisterList::freeLeftovers()
{
    // Below this many rows and keys they are freed here: a thread would cost more.
    constexpr size_t kFreeAsideFrom = 5000;
    // Taking ownership empties m_leftovers, so the next adopt starts a fresh set.
    std::unique_ptr<Leftovers> old = std::move(m_leftovers);
    if (!old || old->size() < kFreeAsideFrom)
        return;
    // The window takes its events meanwhile, and never waits for an earlier freeing.
    std::erase_if(m_freeing, [](const std::future<void> &f) {
        return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    m_freeing.push_back(
        std::async(std::launch::async, [old = std::move(old)]() mutable { old.reset(); }));
}

void RegisterList::takeYearsOfRows()
{
    // Collects the distinct years of live rows in ascending order; dead slots and null years add
    // nothing.
    const int godina = intSlot(fGodina);
    QList<int> years;
    for (const Row &r : m_rows)
        if (r.live && !r.isNull(godina))
            years.append(r.ints[godina]);
    std::sort(years.begin(), years.end());
    years.erase(std::unique(years.begin(), years.end()), years.end());
    m_years = std::move(years);
}

void RegisterList::completeList()
{
    if (!m_rest)
        return;
    m_restPoll.stop();
    const std::unique_ptr<Prefetch> rest = std::move(m_rest);
    // An empty result from rowsOf sends the list to a full reading below.
    std::optional<Reading> all = rowsOf(*rest);
    // The page is where the whole list begins, read by the same statement from the same
    // file; should another program have written in between, the list is read again.
    const auto same = [](const Row &a, const Row &b) {
        return a.code == b.code && a.nulls == b.nulls && a.data == b.data && a.lice == b.lice &&
               a.eik == b.eik && std::equal(std::begin(a.ints), std::end(a.ints), b.ints);
    };
    // Beyond another writer's change, a filter or a sort would place the new rows elsewhere than
    // after the page, which beginInsertRows assumes. Those cases, and an order not matching the
    // rows, reopen instead.
    if (!all || all->rows.size() < m_rows.size() ||
        !std::equal(m_rows.begin(), m_rows.end(), all->rows.begin(), same) ||
        m_order.size() != int(m_rows.size()) || !m_filter.isEmpty() || !m_sortField.isEmpty()) {
        open();
        emit listCompleted();
        return;
    }
    // Example: with a page of 200 rows and a full list of 5000, rows 200..4999 are announced as
    // inserted.
    const int page = int(m_rows.size());
    if (int(all->rows.size()) > page) {
        // The rows come after those shown, so the current row and the scroll stay.
        beginInsertRows(QModelIndex(), page, int(all->rows.size()) - 1);
        adopt(*all);
        freeLeftovers();
        // The page's sort keys are dropped, and the full reading's name keys replace them when it
        // brought any.
        m_sortIndexes.clear();
        if (all->names)
            m_sortIndexes.push_back(std::move(all->names));
        rebuildView();
        endInsertRows();
    }
    // Years are taken here even when no rows were added, since open() leaves them unset while the
    // rest is pending.
    takeYearsOfRows();
    emit listCompleted();
}

void RegisterList::open()
{
    if (!m_indexChecked) {
        // Runs once per database; setDatabase resets the flag.
        ensureIndex(m_db);
        m_indexChecked = true;
    }
    // A list still coming belongs to the reading this one replaces.
    m_restPoll.stop();
    m_rest.reset();
    FileState state = fileState();
    // A reading made ahead for this file state, when takePrefetch has one.
    std::unique_ptr<Prefetch> ahead = takePrefetch(state);
    m_readAhead = ahead != nullptr;
    std::optional<Reading> read;
    // Only a prefetch still running, with no filter set, lets the first page show alone; a filter
    // needs every row to choose from.
    if (ahead && m_filter.isEmpty() &&
        ahead->rows.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        // The screen needs only the first rows; the rest follow when read, so the
        // window shows as soon with many documents as with few.
        read.emplace();
        read->rows = readRows(m_db, QVariant(), QVariant(), kFirstPage);
        // A page shorter than kFirstPage is already the whole list, so no rest is awaited and the
        // prefetch is dropped.
        if (int(read->rows.size()) == kFirstPage)
            m_rest = std::move(ahead);
    } else if (ahead) {
        // A finished prefetch, or any prefetch under a filter, is taken whole.
        read = rowsOf(*ahead);
    } else if (!storage::inTransaction(m_db)) {
        // A reading runs on the other thread, the window alive meanwhile (a failure there
        // is read again here, and reported as any reading's). Its rows are made and freed
        // off this thread, so this thread's heap never holds a long list to tidy up.
        // Within dates, the years of every document come with it.
        if (const storage::Engine::Reading &own = reader()) {
            Prefetch other;
            // The reader and bounds are captured by value, so the worker thread touches nothing of
            // this object.
            other.rows = std::async(std::launch::async, [own, from = m_from, to = m_to] {
                Reading reading;
                // Years are gathered only under date bounds; without bounds every row is present
                // and takeYearsOfRows finds them.
                if (!from.isNull() || !to.isNull())
                    reading.years.emplace();
                reading.rows = readOwn(own, from, to, reading.years ? &*reading.years : nullptr);
                reading.index();
                return reading;
            });
            read = rowsOf(other);
        }
    }
    ahead.reset();
    beginResetModel();
    try {
        // With no reading made, as inside a transaction or without an own reader, readAll reads on
        // this thread through m_db.
        if (read)
            adopt(*read);
        else
            readAll();
    } catch (...) {
        // A failed reading leaves an empty, closed list and ends the reset before the exception
        // goes on to the caller.
        m_rest.reset();
        m_leftovers.reset();
        m_years.reset();
        m_rows.clear();
        m_order.clear();
        m_slotOfCode.clear();
        m_view.clear();
        m_open = false;
        endResetModel();
        throw;
    }
    // These bounds and this state are what isCurrent() and documentChanged() compare against
    // later.
    m_readFrom = m_from;
    m_readTo = m_to;
    m_readState = state;
    m_open = true;
    // With no bounds and the whole list present, the years come from the rows. Under bounds only a
    // reading that gathered them supplies years; otherwise they are left unknown.
    if (m_from.isNull() && m_to.isNull() && !m_rest)
        takeYearsOfRows();
    else if (read && read->years)
        m_years = std::move(read->years);
    else
        m_years.reset();
    // The texts' keys outlive the reading, unless most of them are gone with their rows.
    // The whole list read ahead brings the names' keys (the first page, none).
    const bool namesRead = read && read->names && !m_rest;
    for (auto &s : m_sortIndexes) {
        // Example: a list that drops from 10,000 rows to 3,000 leaves an index of 10,000 keys,
        // above 2×3,000+1,000, so it is discarded. A name index is also replaced when the reading
        // brought fresh name keys.
        if (s->keys.size() > 2 * m_rows.size() + 1000 || (namesRead && s->field == fLice))
            leftovers().sortIndexes.push_back(std::move(s));
        else
            s->forgetRows();
    }
    // Indexes moved to the leftovers left null entries behind.
    std::erase(m_sortIndexes, nullptr);
    if (namesRead)
        m_sortIndexes.push_back(std::move(read->names));
    // Place names are cached per file state; an unknown or different state drops them.
    if (!state.isKnown() || !(state == m_namesState)) {
        m_oblastNames.clear();
        m_gradNames.clear();
        m_allPlaceNames = false;
        m_namesState = state;
    }
    m_otherSlot = -1;
    // Every reading returns to the statement's order; the filter stays.
    m_sortField.clear();
    m_sortOrder = Qt::AscendingOrder;
    rebuildView();
    endResetModel();
    freeLeftovers();
    if (m_rest)
        m_restPoll.start();
    // Not before the list is on the screen.
    m_prepare.start(250);
}

void RegisterList::close()
{
    // Both timers and the pending rest stop before clearing, so no callback reaches the emptied
    // containers.
    m_prepare.stop();
    m_restPoll.stop();
    m_rest.reset();
    beginResetModel();
    m_rows.clear();
    m_order.clear();
    m_slotOfCode.clear();
    m_view.clear();
    m_sortIndexes.clear();
    m_years.reset();
    m_otherSlot = -1;
    m_open = false;
    endResetModel();
}

void RegisterList::documentChanged(int code, bool wasCurrent)
{
    // The rest is merged first, so the slots and indexes patched below cover the whole list.
    completeList();
    // A change outside the current row, other date bounds or a changed data version reads
    // everything again. Otherwise only this document is patched.
    if (!wasCurrent || m_from != m_readFrom || m_to != m_readTo ||
        fileState().dataVersion != m_readState.dataVersion) {
        open();
        return;
    }
    Row fresh;
    // readOne reports whether the document still exists; a deleted one leaves a dead slot.
    const bool present = readOne(code, &fresh);
    beginResetModel();
    int slot = m_slotOfCode.value(code, -1);
    if (slot >= 0)
        m_order.removeOne(slot);
    if (present) {
        // A new document gets a slot at the end of m_rows, so existing slot numbers stay valid.
        if (slot < 0) {
            slot = int(m_rows.size());
            m_rows.emplace_back();
            m_slotOfCode.insert(code, slot);
        }
        m_rows[size_t(slot)] = std::move(fresh);
        // Newest first, a null time last, equal times by code: the statement's order.
        const auto before = [&](int a, int b) {
            const Row &x = m_rows[size_t(a)];
            const Row &y = m_rows[size_t(b)];
            const bool xn = x.isNull(kDataNull), yn = y.isNull(kDataNull);
            // Example: a row with a time goes before one with a null time, and two rows with equal
            // times go by code, the lower first.
            if (xn != yn)
                return yn;
            if (!xn) {
                if (const int c = x.data.compare(y.data); c != 0)
                    return c > 0;
            }
            return x.code < y.code;
        };
        // lower_bound keeps m_order sorted by the statement's rule, so the row lands where a fresh
        // reading would put it.
        m_order.insert(std::lower_bound(m_order.begin(), m_order.end(), slot, before), slot);
    } else if (slot >= 0) {
        // The slot stays, marked dead, so other slot numbers and the sort indexes' positions stay
        // valid.
        m_rows[size_t(slot)] = Row();
        m_rows[size_t(slot)].live = false;
        m_slotOfCode.remove(code);
    }
    // Only the changed slot's keys are redone in each sort index.
    if (slot >= 0)
        updateSortIndexes(slot);
    if (m_readFrom.isNull() && m_readTo.isNull())
        takeYearsOfRows();
    else
        m_years.reset();
    m_otherSlot = -1;
    m_readState = fileState();
    // As after open(), a patch returns to the statement's order and keeps the filter.
    m_sortField.clear();
    m_sortOrder = Qt::AscendingOrder;
    rebuildView();
    endResetModel();
}

void RegisterList::search(const QList<FilterCondition> &conditions)
{
    completeList();
    m_filter = conditions;
    // With the list still current, only the view is rebuilt and the sort returns to the
    // statement's order. Otherwise open() reads again and applies the new filter.
    if (!isCurrent()) {
        open();
        return;
    }
    beginResetModel();
    m_sortField.clear();
    m_sortOrder = Qt::AscendingOrder;
    rebuildView();
    endResetModel();
}

void RegisterList::setFilter(const QList<FilterCondition> &conditions)
{
    completeList();
    // Unlike search, this keeps the current sort and does not test whether the list is current.
    beginResetModel();
    m_filter = conditions;
    rebuildView();
    endResetModel();
}

QVariant RegisterList::fieldValue(int slot, int field) const
{
    const Row &r = m_rows[size_t(slot)];
    switch (field) {
    case fCode:
        return qlonglong(r.code);
    case fData:
        return r.isNull(kDataNull) ? QVariant() : QVariant(r.data);
    case fLice:
        return r.isNull(kLiceNull) ? QVariant() : QVariant(r.lice);
    case fEik:
        return r.isNull(kEikNull) ? QVariant() : QVariant(r.eik);
    case fOblast:
        // Place names are looked up from the row's numeric fIOblast and fIGrad values through
        // placeName.
        return placeName(false, fieldValue(slot, fIOblast), slot);
    case fGrad:
        return placeName(true, fieldValue(slot, fIGrad), slot);
    case fComputed:
        // The computed column is asked per code, and only for live rows.
        return m_computed && r.live ? m_computed(r.code) : QVariant();
    default:
        break;
    }
    // Other integer fields are read from the row's ints; a field with no int slot falls to
    // otherColumn.
    if (const int i = intSlot(field); i >= 0)
        return r.isNull(i) ? QVariant() : QVariant(qlonglong(r.ints[i]));
    return otherColumn(slot, field);
}

bool RegisterList::accepts(int slot, const QVector<Condition> &conditions) const
{
    const Row &r = m_rows[size_t(slot)];
    for (const Condition &cc : conditions) {
        const FilterCondition &c = *cc.condition;
        const int field = cc.field;
        // A condition on an unknown column rejects every row.
        if (field < 0)
            return false;
        // The texts and numbers held are compared without building a value.
        const QString *text = nullptr;
        if (field == fLice && !r.isNull(kLiceNull))
            text = &r.lice;
        else if (field == fEik && !r.isNull(kEikNull))
            text = &r.eik;
        else if (field == fData && !r.isNull(kDataNull))
            text = &r.data;
        const int i = intSlot(field);
        // The fast path takes non-null text fields, and Equals on a non-null integer. Contains and
        // StartsWith reach it only with text, because an integer enters only for Equals.
        if (text || (i >= 0 && !r.isNull(i) && c.op == FilterCondition::Op::Equals)) {
            switch (c.op) {
            case FilterCondition::Op::Equals:
                // Text compares case-insensitively; an integer is compared as a double with the
                // condition's number, so 5 matches 5.0.
                if (text ? text->compare(cc.text, Qt::CaseInsensitive) != 0
                         : double(r.ints[i]) != cc.number)
                    return false;
                break;
            case FilterCondition::Op::Contains:
                if (!text->contains(cc.text, Qt::CaseInsensitive))
                    return false;
                break;
            case FilterCondition::Op::StartsWith:
                if (!text->startsWith(cc.text, Qt::CaseInsensitive))
                    return false;
                break;
            }
            continue;
        }
        // Anything else as the general list does it.
        if (!c.accepts(fieldValue(slot, field)))
            return false;
    }
    return true;
}

RegisterList::SortIndex &RegisterList::sortIndex(int field, int count)
{
    SortIndex *s = nullptr;
    for (auto &each : m_sortIndexes)
        if (each->field == field)
            s = each.get();
    if (!s) {
        // Place names are loaded in full before any place key is made.
        if (field == fOblast || field == fGrad)
            loadAllPlaceNames();
        m_sortIndexes.push_back(std::make_unique<SortIndex>());
        s = m_sortIndexes.back().get();
        s->field = field;
    }
    const int end = int(m_rows.size());
    // Grows with new rows; added slots start at -1, the null mark.
    s->distinctOfSlot.resize(end, -1);
    // A negative count fills every remaining slot; otherwise at most count more, continuing from
    // nextSlot so the work can spread over calls.
    const int stop = count < 0 ? end : std::min(end, s->nextSlot + count);
    for (; s->nextSlot < stop; ++s->nextSlot) {
        const int slot = s->nextSlot;
        const QVariant v = m_rows[size_t(slot)].live ? fieldValue(slot, field) : QVariant();
        s->distinctOfSlot[slot] = v.isNull() ? -1 : s->distinct(v.toString());
    }
    // Ranks are built only once every slot has its distinct text.
    if (s->nextSlot >= end)
        s->rank();
    return *s;
}

void RegisterList::prepareNameSort()
{
    // A few milliseconds at a time while the user looks at the list, so that the first
    // click on the name's title finds its keys made.
    if (!m_open)
        return;
    completeList();
    const SortIndex &s = sortIndex(fLice, 2000);
    // Restarting at 0 ms yields to the event loop between batches of 2000 rows until every slot is
    // keyed.
    if (s.nextSlot < int(m_rows.size()))
        m_prepare.start(0);
}

void RegisterList::updateSortIndexes(int slot)
{
    for (auto &s : m_sortIndexes) {
        // Resizing first covers a slot just appended by documentChanged.
        s->distinctOfSlot.resize(int(m_rows.size()), -1);
        const QVariant v = m_rows[size_t(slot)].live ? fieldValue(slot, s->field) : QVariant();
        s->distinctOfSlot[slot] = v.isNull() ? -1 : s->distinct(v.toString());
    }
}

int RegisterList::fieldIndex(const QString &name) const
{
    // The computed column's name, compared case-insensitively, is taken before any stored field of
    // the same name, but only while a computed value function is set.
    if (m_computed && name.compare(m_computedName, Qt::CaseInsensitive) == 0)
        return fComputed;
    return fieldOf(name);
}

void RegisterList::setComputedField(const QString &field,
                                    std::function<QVariant(int code)> value,
                                    std::function<void()> all)
{
    m_computedName = field;
    m_computed = std::move(value);
    m_computedAll = std::move(all);
}

void RegisterList::rebuildView()
{
    if (m_computedAll) {
        bool used = fieldIndex(m_sortField) == fComputed;
        for (const FilterCondition &c : m_filter)
            used = used || fieldIndex(c.column) == fComputed;
        // m_computedAll is called once, before the per-row values are asked, and only when the
        // sort or a filter uses the computed column.
        if (used)
            m_computedAll();
    }
    m_view.clear();
    if (m_filter.isEmpty()) {
        m_view = m_order;
    } else {
        QVector<Condition> conditions;
        for (const FilterCondition &c : m_filter)
            conditions.append({&c, fieldIndex(c.column), c.value.toString(), c.value.toDouble()});
        m_view.reserve(m_order.size());
        for (const int slot : m_order)
            if (accepts(slot, conditions))
                m_view.append(slot);
    }
    const int field = fieldIndex(m_sortField);
    // An empty or unknown sort field leaves the view in the filtered statement's order.
    if (field < 0)
        return;
    // One number per row to compare: the value itself, or its rank in Bulgarian order.
    QVector<qint64> key(int(m_rows.size()));
    if (field == fComputed) {
        for (const int slot : m_view) {
            const QVariant v = fieldValue(slot, field);
            // Nulls get the lowest key, so they come first ascending and last descending; the
            // integer branch does the same.
            key[slot] = v.isNull() ? std::numeric_limits<qint64>::min() : v.toLongLong();
        }
    } else if (const int i = intSlot(field); i >= 0 || field == fCode) {
        for (const int slot : m_view) {
            const Row &r = m_rows[size_t(slot)];
            key[slot] = field == fCode ? r.code
                        : r.isNull(i)  ? std::numeric_limits<qint64>::min()
                                       : r.ints[i];
        }
    } else {
        // Text fields use their SortIndex key, so each comparison stays one integer per row.
        SortIndex &s = sortIndex(field);
        for (const int slot : m_view)
            key[slot] = s.key(slot);
    }
    const bool desc = m_sortOrder == Qt::DescendingOrder;
    // stable_sort keeps the statement's order among equal keys.
    std::stable_sort(m_view.begin(), m_view.end(), [&](int a, int b) {
        return desc ? key[a] > key[b] : key[a] < key[b];
    });
}

void RegisterList::sortByField(const QString &field, Qt::SortOrder order)
{
    completeList();
    beginResetModel();
    m_sortField = field;
    m_sortOrder = order;
    rebuildView();
    endResetModel();
}

int RegisterList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_view.size());
}

QVariant RegisterList::value(int row, const QString &field) const
{
    const int f = fieldIndex(field);
    if (row < 0 || row >= m_view.size() || f < 0)
        return {};
    // Exposes the view row to the lookups inside fieldValue, and is back at -1 once the value is
    // made.
    m_askedRow = row;
    const QVariant v = fieldValue(m_view.at(row), f);
    m_askedRow = -1;
    return v;
}

int RegisterList::rowOfCode(int code)
{
    completeList();
    const int slot = m_slotOfCode.value(code, -1);
    // -1 when the code is unknown or filtered out of the view.
    return slot < 0 ? -1 : int(m_view.indexOf(slot));
}

} // namespace kesp::app
