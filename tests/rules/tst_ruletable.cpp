// Building the rule tables: every column a rule names must be one the catalogue knows.
#include "declarationview.h"
#include "fieldmarks.h"
#include "ruletable.h"

#include <QTest>

using namespace kesp;
using namespace kesp::rules;

namespace {

using D = const DeclarationView &;

// Holds for any declaration, so a Condition made from it is checked only on the columns it names.
bool always(D)
{
    return true;
}

} // namespace

// Lets QTest data columns carry a whole table of rows.
Q_DECLARE_METATYPE(std::vector<kesp::rules::RuleRow>)

class TestRuleTable : public QObject
{
    Q_OBJECT

private slots:
    // The tables the program carries pass their own check.
    void deliveredTablesBuild()
    {
        // Reaching instance() means the delivered tables were built; 116 and 255 are two codes
        // that must have a row.
        QVERIFY(RuleSet::instance().row(116) != nullptr);
        QVERIFY(RuleSet::instance().row(255) != nullptr);
        const auto &sections = rulesOfSectionsIAndII();
        QVERIFY(std::all_of(sections.begin(), sections.end(), [](const RuleRow &r) {
            return !r.satisfied.columns().empty();
        }));
    }

    // Each row pairs a hand-made table with the exact message checkTable must throw; an empty
    // message means the table is accepted.
    void tables_data()
    {
        QTest::addColumn<std::vector<RuleRow>>("table");
        QTest::addColumn<QString>("error"); // empty: accepted

        using namespace shape;
        // Plain names are the declaration's columns; a list table's column is written
        // TABLE.COLUMN, as II_KID.KID_CODE.
        QTest::newRow("columns of both rows and of a list")
            << std::vector<RuleRow>{{116, filled("GODINA")},
                                    {21, answerNeedsFields("IV_2_LPS", 1, {"IV_2_LPS_BROI"})},
                                    {13, Condition(always, {"II_KID.KID_CODE"})}}
            << QString();
        QTest::newRow("a misspelt column")
            << std::vector<RuleRow>{{116, filled("GODNA")}}
            << QStringLiteral("Rule 116 names the unknown column GODNA.");
        // The shape derives its column names from the prefix, so the misspelt prefix surfaces in a
        // derived name, II_NAET_O.
        QTest::newRow("a misspelt column inside a shape")
            << std::vector<RuleRow>{{60, menAndWomenMakeTheTotal("II_NAET_")}}
            << QStringLiteral("Rule 60 names the unknown column II_NAET_O.");
        QTest::newRow("a misspelt list column")
            << std::vector<RuleRow>{{13, Condition(always, {"II_KID.KID_COD"})}}
            << QStringLiteral("Rule 13 names the unknown column II_KID.KID_COD.");
        // Without its table prefix the list column is looked up among the declaration's columns,
        // where it does not exist.
        QTest::newRow("a list's column read as the declaration's")
            << std::vector<RuleRow>{{13, Condition(always, {"KID_TEKST"})}}
            << QStringLiteral("Rule 13 names the unknown column KID_TEKST.");
        QTest::newRow("a condition naming nothing") << std::vector<RuleRow>{{13, Condition(always)}}
                                                    << QStringLiteral("Rule 13 names no column.");
        // A doubled code gets the same message as a retired one.
        QTest::newRow("a code written twice")
            << std::vector<RuleRow>{{116, filled("GODINA")}, {116, filled("GODINA")}}
            << QStringLiteral("Rule 116 cannot be in the tables.");
        QTest::newRow("a retired code") << std::vector<RuleRow>{{71, filled("GODINA")}}
                                        << QStringLiteral("Rule 71 cannot be in the tables.");
    }
    void tables()
    {
        QFETCH(std::vector<RuleRow>, table);
        QFETCH(QString, error);
        // Stays empty when checkTable returns, so an accepted table compares equal to the empty
        // expected error; any other exception type escapes and fails the test.
        QString thrown;
        try {
            RuleSet::checkTable(table);
        } catch (const InternalError &e) {
            thrown = e.message();
        }
        QCOMPARE(thrown, error);
    }
};

QTEST_GUILESS_MAIN(TestRuleTable)
#include "tst_ruletable.moc"
