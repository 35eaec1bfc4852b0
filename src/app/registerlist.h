#pragma once

#include "engine.h"
#include "filestate.h"
#include "listmodel.h"

#include <QCollatorSortKey>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <QVector>

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kesp::storage {
class RowCursor;
}

namespace kesp::app {

// The list of the document register. It answers for every column of the register's
// statement (the documents with their province and settlement names, newest first),
// but holds in memory only what the grid shows and the filter reads, one narrow row per
// document, read through an index that carries exactly those columns; the rest of a
// row is read when asked for. The filter and the sort work on the rows held, and a
// document that this program changed is read again on its own.
class RegisterList : public storage::GridModel
{
    Q_OBJECT
public:
    using FilterCondition = storage::FilterCondition;

    explicit RegisterList(const QSqlDatabase &db, QObject *parent = nullptr);
    ~RegisterList() override;

    void setDatabase(const QSqlDatabase &db);

    // The bounds of the last-saved time: "yyyy-MM-dd HH:mm:ss" texts or null for none;
    // the lower bound is included, the upper excluded. Used by the next reading.
    void setDateBounds(const QVariant &from, const QVariant &to);

    // Reads every document within the bounds; the sort returns to the statement's
    // order and the filter stays. Throws DatabaseError.
    void open();
    void close();
    bool isOpen() const { return m_open; }

    // True while a new reading would give the rows held: open, with the bounds of the
    // last reading, and nothing written to the file since, from here or elsewhere.
    bool isCurrent() const;
    // After this program changed one document (saved, created or deleted it): when the
    // list was current before the change and no other program wrote meanwhile, that
    // document alone is read again and takes the place the statement's order gives it;
    // otherwise the whole list is read. Either way the sort returns to the statement's
    // order, as at a reading.
    void documentChanged(int code, bool wasCurrent);

    // "Търсене": the new filter over the rows held, in the statement's order; the list is
    // read again only when it is no longer current (the bounds changed, say).
    void search(const QList<FilterCondition> &conditions);
    // The filter applies at once to the rows held; all conditions must hold.
    void setFilter(const QList<FilterCondition> &conditions);
    const QList<FilterCondition> &filter() const { return m_filter; }
    // Sorts the shown rows by one field; an empty field returns to the statement's order.
    void sortByField(const QString &field, Qt::SortOrder order);
    QString sortField() const { return m_sortField; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    int rowCount(const QModelIndex &parent = {}) const override;

    // A field of a shown row, as the statement gives it; null for an unknown field.
    QVariant value(int row, const QString &field) const override;
    // The shown row of a document, or -1.
    int rowOfCode(int code);
    // The statement's columns, in its order.
    static QStringList fieldNames();

    // A column that is not the statement's but is known by document code (the filing
    // state): a whole number, shown, filtered on and sorted like the others. all() runs
    // before a filter or a sort reads it for every row, so that it can fetch them at once.
    void setComputedField(const QString &field,
                          std::function<QVariant(int code)> value,
                          std::function<void()> all = {});

    // The years of every document in the file (not only those within the bounds), as
    // of the last reading, when that reading told them; none while the list is still
    // arriving, and after a document within bounds was read again on its own.
    const std::optional<QList<int>> &documentYears() const { return m_years; }
    // False while the rest of a list opened with its first page is still read.
    bool isComplete() const { return !m_rest; }

signals:
    // The rest of a list opened with its first page only has come in (or the list was
    // read again meanwhile).
    void listCompleted();

public:
    // The index the narrow reading goes through; made when the file lacks it.
    static void ensureIndex(const QSqlDatabase &db);

    // Starts reading the whole list, without date bounds, on a connection of its own in
    // another thread, so that the first opening of a list over this connection takes it
    // over instead of reading, provided the file has not changed meanwhile. The program
    // calls it once at start, while it makes its windows.
    // beforeReading, when given, runs on that thread before it reads. Held, the thread
    // waits for releasePrefetch(), or for the first opening that needs more than the first
    // page: the program holds it until its window is painted, which needs the processor.
    enum class Start { Now, Held };
    static void prefetch(const QSqlDatabase &db,
                         std::function<void()> beforeReading = {},
                         Start start = Start::Now);
    // Lets a reading held back start.
    static void releasePrefetch();
    // Waits for a reading started ahead and drops it.
    static void dropPrefetch();
    // True when the last reading was the one started ahead.
    bool readAhead() const { return m_readAhead; }

private:
    struct Row;
    struct SortIndex;
    using FileState = storage::FileState;

    struct Reading;
    struct Hold;
    struct Prefetch;
    static std::unique_ptr<Prefetch> &prefetched();
    // The hold of the reading ahead not yet released.
    static std::shared_ptr<Hold> &currentHold();
    static FileState fileStateOf(const QSqlDatabase &db);
    FileState fileState() const { return fileStateOf(m_db); }
    static std::vector<Row> readRows(storage::RowCursor &cursor);
    static std::vector<Row>
    readRows(const QSqlDatabase &db, const QVariant &from, const QVariant &to, int limit = -1);
    // The same on a connection of its own, for another thread.
    // With years given, it also reads the years of every document.
    static std::vector<Row> readOwn(const storage::Engine::Reading &read,
                                    const QVariant &from,
                                    const QVariant &to,
                                    QList<int> *years = nullptr);
    // The years of the documents held, when they are every document of the data.
    void takeYearsOfRows();
    // The reading ahead, when its rows are those a reading now would give.
    std::unique_ptr<Prefetch> takePrefetch(const FileState &now);
    // Its rows, or none when it failed.
    static std::optional<Reading> rowsOf(Prefetch &ahead);
    // Takes in the rest of a list opened with its first page only.
    void completeList();
    // What a screen shows, and more, while the rest is read.
    static constexpr int kFirstPage = 100;
    void adoptRows(std::vector<Row> rows);
    // Takes the reading's rows; what they replace goes to the leftovers.
    void adopt(Reading &reading);
    struct Leftovers;
    Leftovers &leftovers();
    void freeLeftovers();
    void readAll();
    bool readOne(int code, Row *row) const;
    QVariant fieldValue(int slot, int field) const;
    QVariant placeName(bool settlement, const QVariant &code, int slot) const;
    void loadPlaceNamesNear(int slot) const;
    void loadAllPlaceNames() const;
    QVariant otherColumn(int slot, int field) const;
    int fieldIndex(const QString &name) const;
    // A filter condition with its field found and its value converted once.
    struct Condition
    {
        const FilterCondition *condition;
        int field;
        QString text;
        double number;
    };
    bool accepts(int slot, const QVector<Condition> &conditions) const;
    void rebuildView();
    // The field's ranks; with count >= 0, only that many more rows are keyed.
    SortIndex &sortIndex(int field, int count = -1);
    void prepareNameSort();
    void updateSortIndexes(int slot);

    // The readings on another thread, on a connection kept while the database stays.
    const storage::Engine::Reading &reader();

    QSqlDatabase m_db;
    storage::Engine::Reading m_reader;
    bool m_indexChecked = false;
    bool m_open = false;
    bool m_readAhead = false;
    QVariant m_from, m_to;         // the bounds for the next reading
    QVariant m_readFrom, m_readTo; // those of the rows held
    FileState m_readState;
    std::vector<Row> m_rows; // by slot; a deleted document leaves a dead slot
    QVector<int> m_order;    // live slots in the statement's order
    QHash<int, int> m_slotOfCode;
    QVector<int> m_view; // shown slots
    QList<FilterCondition> m_filter;
    QString m_sortField;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    std::vector<std::unique_ptr<SortIndex>> m_sortIndexes;
    QTimer m_prepare;
    // The whole list still being read, when only its first page is held; operations
    // over all rows wait for it.
    std::unique_ptr<Prefetch> m_rest;
    QTimer m_restPoll;
    // Looked up when first needed, and kept while nothing is written to the database.
    mutable QHash<int, QVariant> m_oblastNames, m_gradNames;
    mutable bool m_allPlaceNames = false;
    FileState m_namesState;
    // The shown row whose value is asked for, or -1.
    mutable int m_askedRow = -1;
    std::optional<QList<int>> m_years;
    std::unique_ptr<Leftovers> m_leftovers;
    std::vector<std::future<void>> m_freeing;
    mutable int m_otherSlot = -1;
    mutable QVector<QVariant> m_otherValues;
    QString m_computedName;
    std::function<QVariant(int)> m_computed;
    std::function<void()> m_computedAll;
};

} // namespace kesp::app
