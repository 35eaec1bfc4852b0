#pragma once

#include "database.h"
#include "opendeclaration.h"
#include "rowsource.h"
#include "ruletable.h"
#include "satisfyingdeclaration.h"
#include "tdmmain.h"
#include "tdmvalidacii.h"
#include "testdb.h"

#include <QList>
#include <QObject>
#include <QTest>
#include <QVariantMap>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace kesp::test {

inline QList<int> sorted(QList<int> list)
{
    std::sort(list.begin(), list.end());
    return list;
}

// The whole numbers from first to last, both included.
inline QList<int> range(int first, int last)
{
    QList<int> out;
    for (int i = first; i <= last; ++i)
        out << i;
    return out;
}

// What the rule-table tests share: a delivered file, the two rows of one declaration open
// in editing as the editor holds them, and the rules engine over them with the group of
// rules a test program covers.
class RuleTest : public QObject
{
protected:
    explicit RuleTest(const std::vector<rules::RuleRow> &ownRules)
        : m_ownRules(ownRules)
    {
    }

    TestFiles m_files;
    std::unique_ptr<storage::TdmMain> m_dm;
    std::unique_ptr<storage::RowSource> m_row1;
    std::unique_ptr<storage::RowSource> m_row2;
    std::unique_ptr<rules::TdmValidacii> m_engine;

    QSqlDatabase db() const { return m_dm->database(); }
    void openFile() { m_dm = std::make_unique<storage::TdmMain>(m_files.delivered()); }
    // Opens the stored declaration's rows and sets the engine on them.
    void openDeclaration(int code)
    {
        m_row1 = openDeclarationRow(db(), QStringLiteral("DEKLARACIA"), code);
        m_row2 = openDeclarationRow(db(), QStringLiteral("DEKLARACIA2"), code);
        m_engine = std::make_unique<rules::TdmValidacii>(db());
        m_engine->setDeclaration(m_row1.get(), m_row2.get());
        m_engine->UpdatePravila();
        m_engine->UpdatePoletaPravila();
    }
    // Rows for the declarations, the first of them opened: empty ones, which the tests fill,
    // or a declaration that satisfies every rule.
    void openEmpty(const QList<int> &codes)
    {
        openFile();
        for (int code : codes) {
            storage::exec(db(),
                          QStringLiteral("insert into DEKLARACIA (DEKLARACIA_CODE) values (?)"),
                          {code});
            storage::exec(db(),
                          QStringLiteral("insert into DEKLARACIA2 (DEKLARACIA_CODE) values (?)"),
                          {code});
        }
        openDeclaration(codes.first());
    }
    void openSatisfying(int code)
    {
        openFile();
        writeSatisfyingDeclaration(db(), code);
        openDeclaration(code);
    }
    void closeAll()
    {
        m_engine.reset();
        m_row2.reset();
        m_row1.reset();
        m_dm.reset();
    }

    // A table of declarations: each the one that satisfies every rule with the values and
    // detail lists of its row in place of its own, and the rules it then violates and the
    // fields they mark.
    static void addDeclarationColumns()
    {
        QTest::addColumn<QVariantMap>("values");
        QTest::addColumn<QVariantMap>("details");
        QTest::addColumn<QList<int>>("violated");
        QTest::addColumn<QList<int>>("marked");
    }
    // Fills in the declaration of the current row, store writing each detail row, and
    // checks what its rules say of it.
    void verifyDeclaration(const std::function<void(const QString &, const QVariantMap &)> &store)
    {
        QFETCH(QVariantMap, values);
        QFETCH(QVariantMap, details);
        QFETCH(QList<int>, violated);
        QFETCH(QList<int>, marked);

        QVariantMap row = satisfyingValues();
        row.insert(values);
        setAll(row);
        QVariantMap lists = satisfyingDetails();
        lists.insert(details);
        for (auto it = lists.cbegin(); it != lists.cend(); ++it)
            for (const QVariant &v : it.value().toList())
                store(it.key(), v.toMap());
        verifyViolated(violated, marked);
    }

    // A value into the row that holds its column.
    void set(const QString &column, const QVariant &value)
    {
        (m_row1->hasField(column) ? *m_row1 : *m_row2).setValue(column, value);
    }
    void setAll(const QVariantMap &values)
    {
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            set(it.key(), it.value());
    }

    // The codes of a rule group, in order.
    static QList<int> codesOf(const std::vector<rules::RuleRow> &rows)
    {
        QList<int> codes;
        for (const rules::RuleRow &r : rows)
            codes << r.code;
        std::sort(codes.begin(), codes.end());
        return codes;
    }
    // Those of the codes whose rule is violated now, marking their fields when asked.
    QList<int> violated(const QList<int> &codes, bool mark)
    {
        QList<int> found;
        for (int code : codes)
            if (!m_engine->ValidateRule(code, mark))
                found << code;
        return found;
    }
    QList<int> ownCodes() const { return codesOf(m_ownRules); }
    QList<int> violatedOwnRules(bool mark) { return violated(ownCodes(), mark); }

    // The own rules violated now are these, and their marks on exactly these fields: each
    // mark names the rule that set it, and evaluating without marking agrees.
    void verifyViolated(const QList<int> &violatedRules, const QList<int> &markedFields)
    {
        QCOMPARE(violatedOwnRules(true), sorted(violatedRules));
        QCOMPARE(sorted(m_engine->fieldMarks().markedFields()), sorted(markedFields));
        QCOMPARE(violatedOwnRules(false), sorted(violatedRules));
        for (int code : violatedRules)
            for (int field : m_engine->fieldsMarkedBy(code))
                QVERIFY2(m_engine->fieldMarks().isMarkedBy(field, code),
                         qPrintable(QStringLiteral("rule %1, field %2").arg(code).arg(field)));
    }
    // A rule marks at least one field, and each of them lists the rule back under a name.
    void verifyFieldsOf(int code)
    {
        const QString where = QStringLiteral("rule %1").arg(code);
        const QList<int> fields = m_engine->fieldsMarkedBy(code);
        QVERIFY2(!fields.isEmpty(), qPrintable(where));
        for (int field : fields) {
            QVERIFY2(m_engine->rulesOfField(field).contains(code), qPrintable(where));
            QVERIFY2(!m_engine->fieldName(field).isEmpty(),
                     qPrintable(where + QStringLiteral(", field %1").arg(field)));
        }
    }

private:
    const std::vector<rules::RuleRow> &m_ownRules;
};

} // namespace kesp::test
