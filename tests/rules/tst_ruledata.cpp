// The rule data of the delivered file against the rule tables: every rule that checks
// something has its text, and its links are exactly the fields it marks. Covers every rule
// the tables hold, so each rule added later is held to the same.
#include "database.h"
#include "ruletable.h"
#include "tdmmain.h"
#include "testdb.h"
#include "upgradedata.h"

#include <QSqlQuery>
#include <QTest>

#include <map>
#include <set>

using namespace kesp;
using namespace kesp::rules;

namespace {

using Fields = std::set<int>;

QString listed(const Fields &fields)
{
    QStringList out;
    for (int f : fields)
        out.append(QString::number(f));
    return out.join(QLatin1Char(','));
}

Fields without(const Fields &a, const Fields &b)
{
    Fields out;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()));
    return out;
}

} // namespace

class TestRuleData : public QObject
{
    Q_OBJECT

    test::TestFiles m_files;
    std::unique_ptr<storage::TdmMain> m_dm;

    // Links that the upgrade writes for a rule although the rule does not mark that field.
    // The upgrade's pairs are fixed; the engine follows the rule's own marks for these.
    static const std::map<int, Fields> &linkedButNotMarked()
    {
        // Rule 255 (appendix 5, item 5) marks only the count, but the upgrade also links
        // it to the appendix switch, so entering the switch lists it.
        static const std::map<int, Fields> pairs = {{255, {287}}};
        return pairs;
    }

    std::map<int, Fields> links() const
    {
        std::map<int, Fields> out;
        QSqlQuery q = storage::exec(m_dm->database(),
                                    QStringLiteral("select PRAVILO_CODE, POLE_CODE from "
                                                   "POLETA_PRAVILA"));
        while (q.next())
            out[q.value(0).toInt()].insert(q.value(1).toInt());
        return out;
    }

private slots:
    void initTestCase() { m_dm = std::make_unique<storage::TdmMain>(m_files.delivered()); }

    void everyRuleThatChecksHasItsText()
    {
        QStringList missing;
        for (const RuleRow *row : RuleSet::instance().rows()) {
            const QString text =
                storage::scalar(m_dm->database(),
                                QStringLiteral("select INFO_TEXT from PRAVILA where "
                                               "PRAVILO_CODE = ?"),
                                {row->code})
                    .toString();
            if (text.trimmed().isEmpty())
                missing.append(QString::number(row->code));
        }
        QVERIFY2(missing.isEmpty(),
                 qPrintable(QStringLiteral("rules without a text: ") + missing.join(u' ')));
    }

    void everyRuleIsLinkedToTheFieldsItMarks()
    {
        const std::map<int, Fields> linked = links();
        QStringList wrong;
        for (const RuleRow *row : RuleSet::instance().rows()) {
            const std::vector<int> m = marksOf(*row);
            const Fields marks(m.begin(), m.end());
            const auto found = linked.find(row->code);
            const Fields has = found == linked.end() ? Fields() : found->second;
            const auto extra = linkedButNotMarked().find(row->code);
            const Fields allowed = extra == linkedButNotMarked().end() ? Fields() : extra->second;
            const Fields missing = without(marks, has);
            const Fields surplus = without(without(has, marks), allowed);
            if (!missing.empty() || !surplus.empty())
                wrong.append(QStringLiteral("rule %1 marks %2, linked to %3")
                                 .arg(row->code)
                                 .arg(listed(marks), listed(has)));
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(u'\n' + wrong.join(u'\n')));
    }

    // The pairs allowed beyond the marks are pairs the upgrade fixes, and present.
    void extraLinksComeFromTheUpgrade()
    {
        const std::map<int, Fields> linked = links();
        const auto &fixed = storage::ruleFieldLinksOfStep124();
        for (const auto &[rule, fields] : linkedButNotMarked())
            for (int field : fields) {
                QVERIFY(fixed.contains(qMakePair(rule, field)));
                QVERIFY(linked.at(rule).count(field) == 1);
                const std::vector<int> m = marksOf(*RuleSet::instance().row(rule));
                QVERIFY(std::find(m.begin(), m.end(), field) == m.end());
            }
    }

    // No pair is stored twice: a field would list its rule twice.
    void noLinkIsStoredTwice()
    {
        QCOMPARE(storage::scalar(m_dm->database(),
                                 QStringLiteral("select count(*) from (select 1 from "
                                                "POLETA_PRAVILA group by PRAVILO_CODE, "
                                                "POLE_CODE having count(*) > 1) as twice"))
                     .toInt(),
                 0);
    }
};

QTEST_GUILESS_MAIN(TestRuleData)
#include "tst_ruledata.moc"
