#pragma once

#include "filestate.h"
#include "valueterms.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kesp::storage {
class RowSource;
struct ColumnDef;
} // namespace kesp::storage

namespace kesp::rules {

// The rows one detail query returned, typed by the column catalogue. Read once per
// evaluation; nothing is kept between evaluations.
class DetailRows
{
public:
    class Row : public ValueTerms
    {
    public:
        Row(const DetailRows *rows, int index)
            : m_rows(rows)
            , m_index(index)
        {
        }
        QVariant columnValue(const QString &column) const override;

    private:
        const DetailRows *m_rows;
        int m_index;
    };

    DetailRows() = default;
    DetailRows(const QString &table,
               const QSqlDatabase &db,
               const QString &sql,
               const QList<QPair<QString, QVariant>> &params);
    // The rows of a query that has just been executed, typed by the table's columns.
    DetailRows(const QString &table, QSqlQuery &executed);
    // The same with the query's columns already looked up: their positions by upper-case
    // name, and each one's catalogue entry.
    DetailRows(QSqlQuery &executed,
               const QHash<QString, int> &columns,
               const std::vector<const storage::ColumnDef *> &defs);

    int size() const { return int(m_values.size()); }
    bool isEmpty() const { return m_values.isEmpty(); }
    Row at(int index) const { return Row(this, index); }

    template<typename Pred> bool any(Pred pred) const
    {
        for (int i = 0; i < size(); ++i)
            if (pred(at(i)))
                return true;
        return false;
    }
    template<typename Pred> bool all(Pred pred) const
    {
        for (int i = 0; i < size(); ++i)
            if (!pred(at(i)))
                return false;
        return true;
    }

private:
    QHash<QString, int> m_columns; // upper-case name → position
    QList<QVariantList> m_values;
};

// The engine's detail statements, each compiled once for a connection and executed
// afresh, with its parameters, every time a rule reads its rows.
class DetailQueries
{
public:
    DetailQueries();
    ~DetailQueries();
    DetailQueries(const DetailQueries &) = delete;
    DetailQueries &operator=(const DetailQueries &) = delete;

    DetailRows rows(const QString &table,
                    const QSqlDatabase &db,
                    const QString &sql,
                    const QList<QPair<QString, QVariant>> &params);
    // Drops every compiled statement (the connection is going away).
    void clear();

    // While a pass over the rules is open, a list read once is handed to the later rules
    // of the same pass, and to later passes while nothing was written to the file since
    // (from here or elsewhere); a pass after a write reads every list afresh.
    class Pass
    {
    public:
        explicit Pass(DetailQueries &queries);
        ~Pass();
        Pass(const Pass &) = delete;
        Pass &operator=(const Pass &) = delete;

    private:
        DetailQueries &m_queries;
    };

private:
    struct Statement;
    int m_passes = 0;
    struct Read
    {
        QVariantList params;
        DetailRows rows;
    };
    QHash<QString, QList<Read>> m_read; // by SQL text
    // The file as it was when those lists were read; compared once a pass.
    storage::FileState m_readState;
    bool m_stateChecked = false;
    bool m_keepAfterPass = false; // false for lists read inside the caller's transaction
    int m_readCount = 0;          // kept lists, all texts together
    // The read transaction a pass opened, so that its reads lock the file once.
    QSqlDatabase m_passDb;
    bool m_passTransaction = false;
    QString m_connection;
    QHash<QString, std::shared_ptr<Statement>> m_statements; // by SQL text
};

// Where each column the rules name sits in the two open rows, found by name once and
// then reused while the same rows with the same columns are in view.
class ColumnSlots
{
public:
    struct Slot
    {
        int row = -1; // 0: DEKLARACIA, 1: DEKLARACIA2, -1: neither has it
        int index = -1;
    };
    Slot find(const char *column,
              const storage::RowSource *deklaracia,
              const storage::RowSource *deklaracia2);

private:
    struct Hash
    {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, Slot, Hash, std::equal_to<>> m_slots;
    // The rules name their columns by the same few texts over and over: found by the
    // text's address first, in a table placed by the address alone, the name compared to
    // be sure.
    struct Named
    {
        const char *address = nullptr;
        const char *name = nullptr; // the key's own text in m_slots
        Slot slot;
    };
    static constexpr size_t kAddressSlots = 4093; // a prime: near addresses never collide
    std::vector<Named> m_byAddress = std::vector<Named>(kAddressSlots);
    const storage::RowSource *m_rows[2] = {};
    int m_fieldCounts[2] = {-1, -1};
};

// What a rule sees of the declaration: the two open rows as the editor holds them
// (unsaved edits included) and the detail lists, read afresh from the database by
// the document code each time a rule asks for them.
class DeclarationView : public ValueTerms
{
public:
    // The detail lists run through the compiled statements when given, else through
    // statements compiled for each read.
    DeclarationView(const storage::RowSource *deklaracia,
                    const storage::RowSource *deklaracia2,
                    const QSqlDatabase &db,
                    DetailQueries *prepared = nullptr,
                    ColumnSlots *columnSlots = nullptr);

    // A column of DEKLARACIA or DEKLARACIA2; null while its row is not open. A name
    // that neither table has is a fault in a rule and throws InternalError.
    QVariant columnValue(const QString &column) const override;
    QVariant latin1Value(const char *column) const override;

    // DEKLARACIA_CODE of the loaded first row.
    QVariant code() const;

    // The engine's detail queries, each run for the loaded document's code. Throw
    // DatabaseError when the database fails. The lists of managers and of agents carry
    // only the columns the rules read.
    DetailRows qryII_KID() const;
    DetailRows qryPochivki() const;
    DetailRows qryUpravliavashti() const;
    DetailRows qryHimAg() const;
    DetailRows qryMuta() const;
    DetailRows qryPodrazdelenia() const;
    // The activities of the document with that register code (empty code taken as 0).
    DetailRows qryKid2(const QVariant &kid) const;

private:
    DetailRows byCode(const QString &table, const QString &sql, const QString &param) const;
    DetailRows read(const QString &table,
                    const QString &sql,
                    const QList<QPair<QString, QVariant>> &params) const;

    const storage::RowSource *m_deklaracia;
    const storage::RowSource *m_deklaracia2;
    QSqlDatabase m_db;
    DetailQueries *m_prepared;
    ColumnSlots *m_slots;
};

} // namespace kesp::rules
