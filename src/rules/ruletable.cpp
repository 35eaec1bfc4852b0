/*
 * Builds the reusable condition shapes, maps columns to field codes and assembles the rule set.
 * Each shape copies its column names into QByteArrays and returns a Condition that pairs a test on
 * the DeclarationView with the list of columns it reads. checkTable checks that list against the
 * catalogue, and marksOf turns it into the fields a rule marks. The RuleSet constructor joins the
 * four tables, validates all of them with checkTable, and only then indexes each row by code.
 * instance() builds the set once, on first use.
 */
#include "ruletable.h"

#include "columncatalogue.h"
#include "declarationdocument.h"
#include "fieldmarks.h"

#include <QHash>

#include <algorithm>

namespace kesp::rules {

namespace shape {

namespace {

using Names = std::vector<QByteArray>;

// Keeps the columns in the order they were given; shapes pass this list on, so it decides the
// order in which marksOf returns fields.
Names names(std::initializer_list<const char *> columns)
{
    return Names(columns.begin(), columns.end());
}

// Puts b after a, so the question, or the parts, come before the columns that follow them in a
// rule's column list.
Names joined(Names a, const Names &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

Condition filled(const char *column)
{
    // The name is copied so the lambda owns it and does not depend on how long the caller's
    // pointer stays valid.
    const QByteArray c(column);
    return Condition([c](const DeclarationView &d) { return d.filled(c.constData()); }, Names{c});
}

Condition anyFilled(std::initializer_list<const char *> columns)
{
    const Names list = names(columns);
    // With an empty list std::any_of returns false, so such a condition is never satisfied.
    return Condition(
        [list](const DeclarationView &d) {
            return std::any_of(list.begin(), list.end(), [&d](const QByteArray &c) {
                return d.filled(c.constData());
            });
        },
        list);
}

Condition anyTicked(std::initializer_list<const char *> columns)
{
    const Names list = names(columns);
    // With an empty list std::any_of returns false, so such a condition is never satisfied.
    return Condition(
        [list](const DeclarationView &d) {
            return std::any_of(list.begin(), list.end(), [&d](const QByteArray &c) {
                return d.ticked(c.constData());
            });
        },
        list);
}

Condition tickedNeedsCount(const char *tick, const char *count, qint64 least)
{
    const QByteArray t(tick), n(count);
    return Condition(
        [t, n, least](const DeclarationView &d) {
            // The tick and the count are both listed, so a rule without its own marks marks both
            // fields.
            return implies(d.ticked(t.constData()), d.atLeast(n.constData(), least));
        },
        Names{t, n});
}

Condition tickedNeedsText(const char *tick, const char *text)
{
    const QByteArray t(tick), x(text);
    return Condition(
        [t, x](const DeclarationView &d) {
            return implies(d.ticked(t.constData()), d.filled(x.constData()));
        },
        Names{t, x});
}

Condition atLeast(const char *column, qint64 k)
{
    const QByteArray c(column);
    return Condition([c, k](const DeclarationView &d) { return d.atLeast(c.constData(), k); },
                     Names{c});
}

Condition
answerNeedsFields(const char *question, qint64 answer, std::initializer_list<const char *> fields)
{
    const QByteArray q(question);
    const Names list = names(fields);
    // std::all_of over an empty field list is true; the question column is listed first, ahead of
    // the fields.
    return Condition(
        [q, answer, list](const DeclarationView &d) {
            return implies(d.equals(q.constData(), answer),
                           std::all_of(list.begin(), list.end(), [&d](const QByteArray &c) {
                               return d.filled(c.constData());
                           }));
        },
        joined(Names{q}, list));
}

Condition notAbove(const char *part, const char *whole)
{
    const QByteArray p(part), w(whole);
    // For example, a part of 5 and a whole of 3 give 5 <= 3, which is false and so violates the
    // rule.
    return Condition(
        [p, w](const DeclarationView &d) { return d.num(p.constData()) <= d.num(w.constData()); },
        Names{p, w});
}

Condition partsNotAbove(std::initializer_list<const char *> parts, const char *whole)
{
    // Copies the names into a vector and uses the vector overload, so both forms test the same
    // way.
    return partsNotAbove(names(parts), whole);
}

Condition partsNotAbove(const std::vector<QByteArray> &parts, const char *whole)
{
    const Names list = parts;
    const QByteArray w(whole);
    return Condition(
        [list, w](const DeclarationView &d) {
            // The sum is kept in qint64. For example, parts 2 and 3 against a whole of 4 give 5 >
            // 4, which fails. An empty parts list sums to 0.
            qint64 sum = 0;
            for (const QByteArray &c : list)
                sum += d.num(c.constData());
            return sum <= d.num(w.constData());
        },
        joined(list, Names{w}));
}

Condition sumsEqual(std::initializer_list<const char *> parts, const char *total)
{
    const Names list = names(parts);
    const QByteArray t(total);
    return Condition(
        [list, t](const DeclarationView &d) {
            // For example, with II_NAETI_O = 40 and II_NAETI_DR_LICE_O = 2 the rule holds only
            // when II_NAETI_LICA is 42.
            qint64 sum = 0;
            for (const QByteArray &c : list)
                sum += d.num(c.constData());
            return sum == d.num(t.constData());
        },
        joined(list, Names{t}));
}

Condition menAndWomenMakeTheTotal(const char *groupPrefix)
{
    // For example, the prefix "II_NAETI_" gives II_NAETI_O, II_NAETI_M and II_NAETI_J; J 12 plus M
    // 30 must equal O 42.
    const QByteArray o = QByteArray(groupPrefix) + 'O';
    const QByteArray m = QByteArray(groupPrefix) + 'M';
    const QByteArray j = QByteArray(groupPrefix) + 'J';
    // Women plus men equal the group's total; all three empty is 0 + 0 = 0.
    return Condition(
        [o, m, j](const DeclarationView &d) {
            return d.num(j.constData()) + d.num(m.constData()) == d.num(o.constData());
        },
        Names{o, m, j});
}

} // namespace shape

namespace {

// A column a condition names: a column of either row, or "TABLE.COLUMN" of a list.
bool knownColumn(const QByteArray &name)
{
    const QString text = QString::fromLatin1(name);
    // Splits at the first dot. A list column is looked up in the catalogue by table and column,
    // and a plain name by its row in the document.
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        return storage::ColumnCatalogue::find(text.left(dot), text.mid(dot + 1)) != nullptr;
    return storage::DeclarationDocument::rowOfColumn(text) >= 0;
}

} // namespace

int fieldOf(const char *column)
{
    const QString name = QString::fromLatin1(column);
    // DEKLARACIA is searched first, and the first positive field code found is returned.
    for (const char *table : {"DEKLARACIA", "DEKLARACIA2"}) {
        const storage::ColumnDef *c =
            storage::ColumnCatalogue::find(QString::fromLatin1(table), name);
        if (c && c->fieldCode > 0)
            return c->fieldCode;
    }
    throw InternalError(QStringLiteral("The column %1 has no field code.").arg(name));
}

int fieldOfList(const QString &table)
{
    // The grids of the six lists carry these field codes on the pages.
    static const QHash<QString, int> grids = {
        {QStringLiteral("I_UPRAVLIAVASHTI"), 166},
        {QStringLiteral("II_KID"), 35},
        {QStringLiteral("II_PODRAZDELENIEA"), 78},
        {QStringLiteral("IV_POCHIVKI"), 66},
        {QStringLiteral("P2_4_CAS"), 186},
        {QStringLiteral("P2_11_CAS"), 187},
    };
    // A table missing from the map gives 0, and marksOf skips 0.
    return grids.value(table, 0);
}

std::vector<int> marksOf(const RuleRow &row)
{
    // A row's own marks take the place of the derived fields entirely.
    if (!row.marks.empty())
        return row.marks;
    std::vector<int> fields;
    for (const QByteArray &c : row.satisfied.columns()) {
        const QString name = QString::fromLatin1(c);
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        int field = 0;
        if (dot >= 0) {
            field = fieldOfList(name.left(dot));
        } else {
            // Both tables are searched without stopping, so if each has a positive code the one
            // from DEKLARACIA2 is kept.
            for (const char *table : {"DEKLARACIA", "DEKLARACIA2"})
                if (const storage::ColumnDef *def =
                        storage::ColumnCatalogue::find(QString::fromLatin1(table), name);
                    def && def->fieldCode > 0)
                    field = def->fieldCode;
        }
        // A field of 0 (no code, or a list without a grid) is skipped, and a repeated field keeps
        // its first position.
        if (field > 0 && std::find(fields.begin(), fields.end(), field) == fields.end())
            fields.push_back(field);
    }
    return fields;
}

bool RuleSet::isRetired(int code)
{
    static constexpr std::pair<int, int> ranges[] = {
        {71, 77},
        {80, 84},
        {87, 88},
        {91, 98},
        {103, 103},
        {143, 143},
        {151, 172},
        {184, 194},
        {196, 196},
        {198, 198},
        {200, 202},
        {205, 205},
        {238, 239},
        {254, 254},
        {303, 303},
        {321, 329},
        {331, 332},
    };
    // The ranges are inclusive; for example, 160 lies in 151..172 and so is retired.
    return std::any_of(std::begin(ranges), std::end(ranges), [code](const auto &r) {
        return code >= r.first && code <= r.second;
    });
}

bool RuleSet::isWithoutCondition(int code)
{
    static constexpr int codes[] = {2, 22, 56, 59, 97, 206, 215, 300};
    return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
}

void RuleSet::checkTable(const std::vector<RuleRow> &table)
{
    // Indexed by code; slot 0 is unused.
    std::array<bool, LastRule + 1> seen{};
    for (const RuleRow &r : table) {
        // A row that could never run, or a code written twice, is a slip in a table.
        if (r.code < FirstRule || r.code > LastRule || !r.satisfied || isRetired(r.code) ||
            isWithoutCondition(r.code) || seen[r.code])
            throw InternalError(QStringLiteral("Rule %1 cannot be in the tables.").arg(r.code));
        // The range test comes earlier in the same condition, and || stops at the first true part,
        // so seen is never indexed out of bounds.
        seen[r.code] = true;
        if (r.satisfied.columns().empty())
            throw InternalError(QStringLiteral("Rule %1 names no column.").arg(r.code));
        for (const QByteArray &c : r.satisfied.columns())
            if (!knownColumn(c))
                throw InternalError(QStringLiteral("Rule %1 names the unknown column %2.")
                                        .arg(r.code)
                                        .arg(QString::fromLatin1(c)));
    }
}

RuleSet::RuleSet()
{
    std::vector<RuleRow> all;
    for (const auto *table : {&rulesOfSectionsIAndII(),
                              &rulesOfSectionIVItems21To36(),
                              &rulesOfSectionIVItems37To56(),
                              &rulesOfAppendices()})
        all.insert(all.end(), table->begin(), table->end());
    // The combined list is checked, so a code repeated across two tables is refused as well,
    // before any row is indexed.
    checkTable(all);
    // The pointers refer into the vectors the table functions return, not into the local copy all,
    // which is destroyed when the constructor ends.
    for (const auto *table : {&rulesOfSectionsIAndII(),
                              &rulesOfSectionIVItems21To36(),
                              &rulesOfSectionIVItems37To56(),
                              &rulesOfAppendices()})
        for (const RuleRow &r : *table)
            m_rows[r.code] = &r;
}

const RuleSet &RuleSet::instance()
{
    // Built on the first call; an InternalError from checkTable leaves that first call by
    // exception.
    static const RuleSet set;
    return set;
}

std::vector<const RuleRow *> RuleSet::rows() const
{
    std::vector<const RuleRow *> out;
    // Walking the array by index gives ascending codes; codes that no table holds stay null and
    // are skipped.
    for (const RuleRow *r : m_rows)
        if (r)
            out.push_back(r);
    return out;
}

const RuleRow *RuleSet::row(int code) const
{
    // The range is checked first because m_rows has only LastRule + 1 slots.
    if (code < FirstRule || code > LastRule)
        return nullptr;
    return m_rows[code];
}

} // namespace kesp::rules
