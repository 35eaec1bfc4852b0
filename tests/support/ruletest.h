#pragma once

#include "opendeclaration.h"
#include "rowsource.h"
#include "ruletable.h"
#include "tdmmain.h"
#include "tdmvalidacii.h"
#include "testdb.h"

#include <QList>
#include <QObject>
#include <QVariantMap>

#include <algorithm>
#include <memory>
#include <vector>

namespace kesp::test {

// What the rule-table tests share: a delivered file, the two rows of one declaration open
// in editing as the editor holds them, and the rules engine over them.
class RuleTest : public QObject
{
protected:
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
    void closeAll()
    {
        m_engine.reset();
        m_row2.reset();
        m_row1.reset();
        m_dm.reset();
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
};

} // namespace kesp::test
