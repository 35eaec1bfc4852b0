#include "registerrows.h"

#include "database.h"
#include "errors.h"
#include "listmodel.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <chrono>

// The register's readings from the database: the whole list (here or ahead on another
// thread), one document again, and the columns and names read only when asked for.

namespace kesp::app {

namespace {

// The columns read only when asked for, one document at a time.
const Field kOtherFields[] = {fIINaimenovanie,
                              fNaimenovanieUl,
                              fImenaFl,
                              fJilishtenKompleks,
                              fUlica,
                              fPoshtenskiKod,
                              fUlicaNomer,
                              fBlokNo,
                              fTelefon,
                              fUvedPredstavliavasht};

const QString kIndexName = QStringLiteral("IX_DEKLARACIA_REGISTER");

// What the grid shows and the filter reads, in the statement's order: the newest saved
// first, equal times by code. The index carries these columns in that order, so the
// reading never touches the wide rows.
const QString kNarrowSql = QStringLiteral(
    "select d.DEKLARACIA_CODE, d.DEKLARACIA_DATA, d.GODINA, d.DOCUMENT_TYPE, d.I_OBLAST_CODE, "
    "d.I_OBSHTINA_CODE, d.II_OBSHTINA_CODE, d.II_OBLAST_CODE, d.I_GRAD_CODE, "
    "case when d.I_NAIMENOVANIE_UL is null or d.I_NAIMENOVANIE_UL = '' then d.I_IMENA_FL "
    "else d.I_NAIMENOVANIE_UL end as _LICE, d.I_EIK "
    "from DEKLARACIA d "
    // The upper bound is the next day at midnight, itself excluded.
    "where (cast(? as text) is null or ? <= d.DEKLARACIA_DATA) and "
    "(cast(? as text) is null or d.DEKLARACIA_DATA < ?) ");
const QString kOrder = QStringLiteral("order by d.DEKLARACIA_DATA desc, d.DEKLARACIA_CODE");

// The statement's rows within the bounds, in its order; at most `limit` when given.
QString narrowSql(int limit)
{
    QString text = kNarrowSql + kOrder;
    if (limit >= 0)
        text += QStringLiteral(" limit %1").arg(limit);
    return text;
}

QVariantList boundsOf(const QVariant &from, const QVariant &to)
{
    // Texts, as the column holds them: a bound given as a date-time compares alike.
    const auto text = [](const QVariant &v) {
        return v.isNull() ? QVariant() : QVariant(v.toString());
    };
    return {text(from), text(from), text(to), text(to)};
}

QSqlQuery run(const QSqlDatabase &db, const QString &sql, const QVariantList &params)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw DatabaseError(q.lastError().text() + QStringLiteral("\n") + sql);
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, params.at(i));
    if (!q.exec())
        throw DatabaseError(q.lastError().text() + QStringLiteral("\n") + sql);
    return q;
}

} // namespace

void RegisterList::ensureIndex(const QSqlDatabase &db)
{
    if (storage::Engine::of(db).hasIndex(db, kIndexName))
        return;
    // Without it the reading still works, only slower: a failure is not the user's concern.
    storage::tryExec(db,
                     QStringLiteral("create index if not exists %1 on DEKLARACIA "
                                    "(DEKLARACIA_DATA desc, DEKLARACIA_CODE, GODINA, "
                                    "DOCUMENT_TYPE, I_OBLAST_CODE, I_OBSHTINA_CODE, "
                                    "II_OBSHTINA_CODE, II_OBLAST_CODE, I_GRAD_CODE, "
                                    "I_NAIMENOVANIE_UL, I_IMENA_FL, I_EIK)")
                         .arg(kIndexName));
}

RegisterList::FileState RegisterList::fileStateOf(const QSqlDatabase &db)
{
    return storage::fileState(db);
}

std::vector<RegisterList::Row> RegisterList::readRows(storage::RowCursor &cursor)
{
    // The whole list is the one reading where a value object per column would cost more
    // than the reading itself: it runs straight on the engine.
    std::vector<Row> rows;
    while (cursor.next()) {
        rows.emplace_back();
        rows.back().read(cursor);
    }
    return rows;
}

std::vector<RegisterList::Row>
RegisterList::readRows(const QSqlDatabase &db, const QVariant &from, const QVariant &to, int limit)
{
    const auto cursor = storage::Engine::of(db).select(db, narrowSql(limit), boundsOf(from, to));
    return readRows(*cursor);
}

std::unique_ptr<RegisterList::Prefetch> &RegisterList::prefetched()
{
    static std::unique_ptr<Prefetch> p;
    return p;
}

std::shared_ptr<RegisterList::Hold> &RegisterList::currentHold()
{
    // Kept apart from the reading: the list takes that over when it opens.
    static std::shared_ptr<Hold> hold;
    return hold;
}

void RegisterList::releasePrefetch()
{
    if (const std::shared_ptr<Hold> hold = currentHold())
        hold->release();
    currentHold().reset();
}

void RegisterList::prefetch(const QSqlDatabase &db,
                            std::function<void()> beforeReading,
                            Start start)
{
    dropPrefetch();
    const storage::Engine::Reading read = storage::Engine::of(db).readerOnOwnConnection(db);
    if (!read)
        return;
    // The index may have to be made, which writes: before the state is taken.
    ensureIndex(db);
    auto p = std::make_unique<Prefetch>();
    p->connection = db.connectionName();
    p->read = read;
    p->state = fileStateOf(db);
    if (!p->state.isKnown())
        return;
    if (start == Start::Held) {
        p->hold = std::make_shared<Hold>();
        currentHold() = p->hold;
    }
    p->rows = std::async(std::launch::async, [read, beforeReading, hold = p->hold] {
        if (hold)
            hold->wait();
        if (beforeReading)
            beforeReading();
        Reading reading;
        reading.rows = readOwn(read, QVariant(), QVariant());
        reading.index();
        // The keys the first click on the name's title needs, while the second core
        // is free anyway.
        const QCollator collator = storage::ListModel::newCollator();
        auto names = std::make_unique<SortIndex>();
        names->field = fLice;
        const int count = int(reading.rows.size());
        names->distinctOfSlot.resize(count, -1);
        for (int slot = 0; slot < count; ++slot) {
            const Row &r = reading.rows[size_t(slot)];
            if (!r.isNull(kLiceNull))
                names->distinctOfSlot[slot] = names->distinct(r.lice, &collator);
        }
        names->nextSlot = count;
        names->rank();
        reading.names = std::move(names);
        return reading;
    });
    prefetched() = std::move(p);
}

std::vector<RegisterList::Row> RegisterList::readOwn(const storage::Engine::Reading &read,
                                                     const QVariant &from,
                                                     const QVariant &to,
                                                     QList<int> *years)
{
    std::vector<Row> rows;
    // In one transaction, so that the years are those of the data the rows come from.
    read([&](storage::OwnReader &reader) {
        rows = readRows(*reader.select(narrowSql(-1), boundsOf(from, to)));
        if (!years)
            return;
        const auto cursor = reader.select(
            QStringLiteral("select distinct GODINA from DEKLARACIA where GODINA is not null"), {});
        while (cursor->next())
            years->append(cursor->intValue(0));
    });
    return rows;
}

void RegisterList::dropPrefetch()
{
    // The future's end waits for the thread, released first.
    prefetched().reset();
    currentHold().reset();
}

std::unique_ptr<RegisterList::Prefetch> RegisterList::takePrefetch(const FileState &now)
{
    std::unique_ptr<Prefetch> &p = prefetched();
    if (!p || p->connection != m_db.connectionName())
        return nullptr;
    std::unique_ptr<Prefetch> mine = std::move(p);
    // Only a reading without bounds over an unchanged file gives the same rows.
    if (!m_from.isNull() || !m_to.isNull() || !(mine->state == now))
        return nullptr;
    // Its connection serves the later readings.
    if (!m_reader)
        m_reader = mine->read;
    return mine;
}

std::optional<RegisterList::Reading> RegisterList::rowsOf(Prefetch &ahead)
{
    // Waited for with the window alive: it repaints, under a busy cursor, while the
    // rest is read on the other thread (the user's input waits with the result).
    ahead.release();
    if (ahead.rows.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        const bool gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
        if (gui)
            QGuiApplication::setOverrideCursor(Qt::BusyCursor);
        while (ahead.rows.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (gui)
            QGuiApplication::restoreOverrideCursor();
    }
    try {
        return ahead.rows.get();
    } catch (const std::exception &) {
        // Read again here, where a failure is reported as any reading's.
        return std::nullopt;
    }
}

bool RegisterList::readOne(int code, Row *row) const
{
    QVariantList params = boundsOf(m_from, m_to);
    params << code;
    const auto cursor = storage::Engine::of(m_db).select(
        m_db, kNarrowSql + QStringLiteral("and d.DEKLARACIA_CODE = ?"), params);
    if (!cursor->next())
        return false;
    row->read(*cursor);
    return true;
}

QVariant RegisterList::placeName(bool settlement, const QVariant &code, int slot) const
{
    if (code.isNull())
        return {};
    auto &cache = settlement ? m_gradNames : m_oblastNames;
    const int key = code.toInt();
    auto it = cache.constFind(key);
    if (it != cache.cend())
        return *it;
    if (m_allPlaceNames)
        return {};
    loadPlaceNamesNear(slot);
    it = cache.constFind(key);
    return it != cache.cend() ? *it : QVariant();
}

void RegisterList::loadPlaceNamesNear(int slot) const
{
    // A screen of rows asks for dozens of names at its first paint: those of the rows
    // shown from the one asked for on (or those read after it) come in one statement.
    constexpr int kRowsAtOnce = 200;
    QVector<int> nearby;
    const int row = m_askedRow;
    if (row >= 0 && row < m_view.size() && m_view.at(row) == slot) {
        for (int r = row; r < m_view.size() && nearby.size() < kRowsAtOnce; ++r)
            nearby.append(m_view.at(r));
    } else {
        for (int s = slot; s < int(m_rows.size()) && nearby.size() < kRowsAtOnce; ++s)
            nearby.append(s);
    }
    QSet<int> codes[2];
    const int place[2] = {intSlot(fIOblast), intSlot(fIGrad)};
    for (const int s : std::as_const(nearby)) {
        const Row &r = m_rows[size_t(s)];
        if (!r.live)
            continue;
        for (int kind = 0; kind < 2; ++kind) {
            const auto &cache = kind ? m_gradNames : m_oblastNames;
            if (!r.isNull(place[kind]) && !cache.contains(r.ints[place[kind]]))
                codes[kind].insert(r.ints[place[kind]]);
        }
    }
    // Whole numbers of the rows held, written into the statement as they are.
    const auto list = [](const QSet<int> &set) {
        QStringList out;
        for (const int c : set)
            out << QString::number(c);
        return out.join(QLatin1Char(','));
    };
    QStringList parts;
    if (!codes[0].isEmpty())
        parts << QStringLiteral("select 0, OBLAST_CODE, NAIMENOVANIE from OBLASTI where "
                                "OBLAST_CODE in (%1)")
                     .arg(list(codes[0]));
    if (!codes[1].isEmpty())
        parts << QStringLiteral("select 1, GRAD_CODE, NAIMENOVANIE from GRADOVE where "
                                "GRAD_CODE in (%1)")
                     .arg(list(codes[1]));
    if (parts.isEmpty())
        return;
    QSqlQuery q = run(m_db, parts.join(QStringLiteral(" union all ")), {});
    while (q.next())
        (q.value(0).toInt() ? m_gradNames : m_oblastNames).insert(q.value(1).toInt(), q.value(2));
    // A code without a name is asked for no more.
    for (int kind = 0; kind < 2; ++kind) {
        auto &cache = kind ? m_gradNames : m_oblastNames;
        for (const int c : std::as_const(codes[kind]))
            if (!cache.contains(c))
                cache.insert(c, QVariant());
    }
}

void RegisterList::loadAllPlaceNames() const
{
    if (m_allPlaceNames)
        return;
    for (const bool settlement : {false, true}) {
        auto &cache = settlement ? m_gradNames : m_oblastNames;
        QSqlQuery q = run(m_db,
                          settlement ? QStringLiteral("select GRAD_CODE, NAIMENOVANIE from GRADOVE")
                                     : QStringLiteral("select OBLAST_CODE, NAIMENOVANIE from "
                                                      "OBLASTI"),
                          {});
        while (q.next())
            cache.insert(q.value(0).toInt(), q.value(1));
    }
    m_allPlaceNames = true;
}

QVariant RegisterList::otherColumn(int slot, int field) const
{
    const auto *at = std::find(std::begin(kOtherFields), std::end(kOtherFields), field);
    if (at == std::end(kOtherFields) || !m_rows[size_t(slot)].live)
        return {};
    if (m_otherSlot != slot) {
        QStringList names;
        for (const Field f : kOtherFields)
            names << QLatin1String(kFieldNames[f]);
        QSqlQuery q = run(m_db,
                          QStringLiteral("select %1 from DEKLARACIA where DEKLARACIA_CODE = ?")
                              .arg(names.join(QStringLiteral(", "))),
                          {m_rows[size_t(slot)].code});
        m_otherValues = QVector<QVariant>(int(std::size(kOtherFields)));
        if (q.next())
            for (int i = 0; i < m_otherValues.size(); ++i)
                m_otherValues[i] = q.value(i);
        m_otherSlot = slot;
    }
    return m_otherValues.at(int(at - std::begin(kOtherFields)));
}

} // namespace kesp::app
