#pragma once

#include "declarationview.h"
#include "fieldmarks.h"

#include <QByteArray>

#include <array>
#include <functional>
#include <initializer_list>
#include <type_traits>
#include <vector>

namespace kesp::rules {

// A rule's condition: true when the declaration in view satisfies it, with the columns it
// reads. A column is named as the view reads it ("GODINA") or, for a detail list,
// "TABLE.COLUMN"; building the rule set checks every name against the catalogue, so a
// misspelt column fails at start-up rather than when the rule first runs.
class Condition
{
public:
    using Test = std::function<bool(const DeclarationView &)>;

    Condition() = default;
    template<typename F>
    requires std::is_invocable_r_v<bool, F, const DeclarationView &>
    Condition(F test, std::initializer_list<const char *> columns = {})
        : m_test(std::move(test))
    {
        for (const char *c : columns)
            m_columns.push_back(QByteArray(c));
    }
    Condition(Test test, std::vector<QByteArray> columns)
        : m_test(std::move(test))
        , m_columns(std::move(columns))
    {
    }

    bool operator()(const DeclarationView &d) const { return m_test(d); }
    explicit operator bool() const { return bool(m_test); }
    const std::vector<QByteArray> &columns() const { return m_columns; }

private:
    Test m_test;
    std::vector<QByteArray> m_columns;
};

// The shapes the form repeats, each written once. Columns are plain names of DEKLARACIA or
// DEKLARACIA2; a group prefix ("II_NAETI_") stands for its total (O), men (M) and women (J).
namespace shape {
// The column has a value (a text not blank).
Condition filled(const char *column);
// At least one of the columns has a value / is ticked.
Condition anyFilled(std::initializer_list<const char *> columns);
Condition anyTicked(std::initializer_list<const char *> columns);
// A ticked box needs its count of at least `least` (zero allowed by default, empty not).
Condition tickedNeedsCount(const char *tick, const char *count, qint64 least = 0);
// A ticked box needs its text (not blank).
Condition tickedNeedsText(const char *tick, const char *text);
// The column holds a value of at least k.
Condition atLeast(const char *column, qint64 k);
// The answer `answer` of a question needs every one of its fields filled.
Condition
answerNeedsFields(const char *question, qint64 answer, std::initializer_list<const char *> fields);
// A part is not above its whole (empty counts as 0).
Condition notAbove(const char *part, const char *whole);
// Parts together are not above their whole (empty counts as 0).
Condition partsNotAbove(std::initializer_list<const char *> parts, const char *whole);
Condition partsNotAbove(const std::vector<QByteArray> &parts, const char *whole);
// The listed columns add up to the total (empty counts as 0).
Condition sumsEqual(std::initializer_list<const char *> parts, const char *total);
// Men and women of a group make its total.
Condition menAndWomenMakeTheTotal(const char *groupPrefix);
} // namespace shape

// One correctness rule: its code, its condition and, only where the rule marks other
// fields than the columns its condition names, the field codes it marks. The engine marks
// through the rule-field links of the database, which hold the same fields (marksOf).
struct RuleRow
{
    int code;
    Condition satisfied;
    std::vector<int> marks = {};
};

// The field code of a column of DEKLARACIA or DEKLARACIA2, for the marks of a rule row;
// throws InternalError for a column without one.
int fieldOf(const char *column);

// The field code of the grid that shows a detail list ("II_KID"); 0 for another table.
int fieldOfList(const QString &table);

// The fields a rule marks: its row's own list where it gives one, else the fields of the
// columns its condition names, in their order and each once (a detail list's column stands
// for the list's grid; a column the editor does not show marks nothing). The rule-field
// links of the delivered database are these pairs.
std::vector<int> marksOf(const RuleRow &row);

// The rule tables, one per group of the form.
const std::vector<RuleRow> &rulesOfSectionsIAndII();
const std::vector<RuleRow> &rulesOfSectionIVItems21To36();
const std::vector<RuleRow> &rulesOfSectionIVItems37To56();
const std::vector<RuleRow> &rulesOfAppendices();

// Every rule with a condition, by code.
class RuleSet
{
public:
    static constexpr int FirstRule = 1;
    static constexpr int LastRule = RuleCount;

    static const RuleSet &instance();

    // The row of a rule that has a condition; nullptr for a retired code, a code without
    // condition, a code outside 1..334 and a code no table holds.
    const RuleRow *row(int code) const;
    // The rows of every table, ascending by code.
    std::vector<const RuleRow *> rows() const;

    // The codes switched off for good: always satisfied, never marking, never listed.
    static bool isRetired(int code);
    // The codes that are part of the catalogue but check nothing.
    static bool isWithoutCondition(int code);

    // Refuses (InternalError) a table with a row that could never run, a code written
    // twice, a condition that names no column, or a column the catalogue does not know.
    static void checkTable(const std::vector<RuleRow> &table);

private:
    RuleSet();
    std::array<const RuleRow *, LastRule + 1> m_rows{};
};

} // namespace kesp::rules
