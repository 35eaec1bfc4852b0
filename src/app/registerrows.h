#pragma once

// What the register's model and its readings share: the statement's columns and the
// narrow row held per document.

#include "engine.h"
#include "registerlist.h"
#include "registersortindex.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVector>

#include <condition_variable>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <vector>

namespace kesp::app::registerrows {

// The statement's columns, in its order.
enum Field {
    fCode,
    fData,
    fIINaimenovanie,
    fNaimenovanieUl,
    fImenaFl,
    fEik,
    fIOblast,
    fIObshtina,
    fIIObshtina,
    fIIOblast,
    fIGrad,
    fGodina,
    fType,
    fJilishtenKompleks,
    fUlica,
    fPoshtenskiKod,
    fUlicaNomer,
    fBlokNo,
    fTelefon,
    fUvedPredstavliavasht,
    fLice,
    fOblast,
    fGrad,
    fFieldCount
};

inline const char *const kFieldNames[fFieldCount] = {"DEKLARACIA_CODE",
                                                     "DEKLARACIA_DATA",
                                                     "II_NAIMENOVANIE",
                                                     "I_NAIMENOVANIE_UL",
                                                     "I_IMENA_FL",
                                                     "I_EIK",
                                                     "I_OBLAST_CODE",
                                                     "I_OBSHTINA_CODE",
                                                     "II_OBSHTINA_CODE",
                                                     "II_OBLAST_CODE",
                                                     "I_GRAD_CODE",
                                                     "GODINA",
                                                     "DOCUMENT_TYPE",
                                                     "I_JILISHTEN_KOMPLEKS",
                                                     "I_ULICA",
                                                     "I_POSHTENSKI_KOD",
                                                     "I_ULICA_NOMER",
                                                     "I_BLOK_NO",
                                                     "I_TELEFON",
                                                     "UVED_PREDSTAVLIAVASHT",
                                                     "_LICE",
                                                     "_OBLAST",
                                                     "_GRAD"};

// The whole-number columns held in memory, in the order of Row::ints.
inline const Field kIntFields[] = {
    fGodina, fType, fIOblast, fIObshtina, fIIObshtina, fIIOblast, fIGrad};
constexpr int kIntCount = int(std::size(kIntFields));
// Null bits of the texts held, after those of the numbers.
constexpr int kDataNull = kIntCount, kLiceNull = kIntCount + 1, kEikNull = kIntCount + 2;

inline int intSlot(int field)
{
    for (int i = 0; i < kIntCount; ++i)
        if (kIntFields[i] == field)
            return i;
    return -1;
}

inline int fieldOf(const QString &name)
{
    for (int i = 0; i < fFieldCount; ++i)
        if (name.compare(QLatin1String(kFieldNames[i]), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The one column known by document code, after the statement's.
constexpr int fComputed = fFieldCount;

} // namespace kesp::app::registerrows

namespace kesp::app {

using namespace registerrows;

struct RegisterList::Row
{
    int code = 0;
    bool live = true;
    quint16 nulls = 0; // a bit per field held: set when the value is null
    qint32 ints[kIntCount] = {};
    QString data, lice, eik;

    bool isNull(int bit) const { return nulls & (1u << bit); }
    // Straight from the engine, without a value object per column.
    void read(const storage::RowCursor &c)
    {
        code = c.intValue(0);
        live = true;
        nulls = 0;
        const auto text = [&](int col, int bit, QString &out) {
            if (c.isNull(col)) {
                out = QString();
                nulls |= quint16(1u << bit);
                return;
            }
            out = c.textValue(col);
        };
        text(1, kDataNull, data);
        for (int i = 0; i < kIntCount; ++i) {
            if (c.isNull(2 + i)) {
                ints[i] = 0;
                nulls |= quint16(1u << i);
            } else {
                ints[i] = c.intValue(2 + i);
            }
        }
        text(2 + kIntCount, kLiceNull, lice);
        text(3 + kIntCount, kEikNull, eik);
    }
};

// The list read ahead, with the names' sort keys made on the same thread.
struct RegisterList::Reading
{
    std::vector<Row> rows;
    // The statement's order and where each code is, made with the rows.
    QVector<int> order;
    QHash<int, int> slotOfCode;
    std::unique_ptr<SortIndex> names;
    std::optional<QList<int>> years;

    void index()
    {
        order.resize(int(rows.size()));
        std::iota(order.begin(), order.end(), 0);
        slotOfCode.clear();
        slotOfCode.reserve(int(rows.size()));
        for (int i = 0; i < int(rows.size()); ++i)
            slotOfCode.insert(rows[size_t(i)].code, i);
    }
};

// Keeps a reading ahead from starting until released.
struct RegisterList::Hold
{
    std::mutex mutex;
    std::condition_variable released;
    bool open = false;

    void release()
    {
        {
            const std::lock_guard lock(mutex);
            open = true;
        }
        released.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(mutex);
        released.wait(lock, [this] { return open; });
    }
};

struct RegisterList::Prefetch
{
    QString connection;
    // Its connection, which the list that takes the reading over keeps.
    storage::Engine::Reading read;
    FileState state;
    std::shared_ptr<Hold> hold;
    std::future<Reading> rows;

    // The future's end waits for the thread, which must not wait in turn.
    ~Prefetch() { release(); }
    void release()
    {
        if (hold)
            hold->release();
    }
};

} // namespace kesp::app
