/*
 * Checks ListModel against one database filled once with seven declarations: filtering by field
 * conditions, sorting one column in Bulgarian order and back to query order, finding a row by
 * value, and case-blind text comparison. Each test builds its own model on m_dm's database, sets
 * its SQL and opens it before filtering or sorting.
 */
#include "database.h"
#include "listmodel.h"
#include "tdmmain.h"
#include "testdb.h"

#include <QTest>

using namespace kesp;
using namespace kesp::storage;
using Op = FilterCondition::Op;

class TestListModel : public QObject
{
    Q_OBJECT

    test::TestFiles m_files;
    // Created in initTestCase and reset in cleanupTestCase, so every test shares the same filled
    // database.
    std::unique_ptr<TdmMain> m_dm;

    // Returns the field's text for each row in the model's current order, so the list reflects any
    // filter or sort in force.
    QStringList shown(const ListModel &m, const QString &field)
    {
        QStringList out;
        for (int r = 0; r < m.rowCount(); ++r)
            out << m.value(r, field).toString();
        return out;
    }

private slots:
    void initTestCase()
    {
        m_dm = std::make_unique<TdmMain>(m_files.delivered());
        // The names hold a quote, a percent sign, an underscore and two spellings of "абв", which
        // the filter rows rely on.
        const char *names[] = {"София",
                               "Стъкларски завод „Бяло поле“",
                               "о'Брайън и синове",
                               "100% Био ООД",
                               "АБВ_Строй",
                               "абв строй",
                               "Ямбол-Инвест"};
        int code = 0;
        // Codes run 1 to 7. I_EIK is "12345" followed by the code, so only code 7 gives "123457".
        // GODINA is 2010 for odd codes and 2009 for even ones.
        for (const char *n : names)
            exec(m_dm->database(),
                 QStringLiteral("insert into DEKLARACIA (DEKLARACIA_CODE, I_NAIMENOVANIE_UL, "
                                "I_EIK, GODINA) values (?, ?, ?, ?)"),
                 {++code,
                  QString::fromUtf8(n),
                  QStringLiteral("12345%1").arg(code),
                  2009 + code % 2});
    }
    void cleanupTestCase() { m_dm.reset(); }

    void filters_data()
    {
        QTest::addColumn<QList<FilterCondition>>("filter");
        QTest::addColumn<QStringList>("names");
        using C = QList<FilterCondition>;
        QTest::newRow("no filter") << C{}
                                   << QStringList{"София",
                                                  "Стъкларски завод „Бяло поле“",
                                                  "о'Брайън и синове",
                                                  "100% Био ООД",
                                                  "АБВ_Строй",
                                                  "абв строй",
                                                  "Ямбол-Инвест"};
        // Lower-case "софия" matches "София", so Contains ignores case in Cyrillic too.
        QTest::newRow("Cyrillic ignores case")
            << C{{"I_NAIMENOVANIE_UL", Op::Contains, "софия"}} << QStringList{"София"};
        QTest::newRow("quote is a character")
            << C{{"I_NAIMENOVANIE_UL", Op::Contains, "о'бра"}} << QStringList{"о'Брайън и синове"};
        QTest::newRow("percent is a character")
            << C{{"I_NAIMENOVANIE_UL", Op::Contains, "%"}} << QStringList{"100% Био ООД"};
        // "абв_" matches only "АБВ_Строй". If the underscore acted as a LIKE wildcard, it would
        // also match "абв строй".
        QTest::newRow("underscore is a character")
            << C{{"I_NAIMENOVANIE_UL", Op::Contains, "абв_"}} << QStringList{"АБВ_Строй"};
        QTest::newRow("prefix") << C{{"I_EIK", Op::StartsWith, "123457"}}
                                << QStringList{"Ямбол-Инвест"};
        // Codes 1, 3, 5 and 7 have GODINA 2010, and each of their names contains "С" or "с".
        QTest::newRow("all together")
            << C{{"GODINA", Op::Equals, 2010}, {"I_NAIMENOVANIE_UL", Op::Contains, "С"}}
            << QStringList{"София", "о'Брайън и синове", "АБВ_Строй", "Ямбол-Инвест"};
        // No row has 2030, so the list is empty and isEmpty is true.
        QTest::newRow("nothing") << C{{"GODINA", Op::Equals, 2030}} << QStringList{};
    }
    void filters()
    {
        QFETCH(QList<FilterCondition>, filter);
        QFETCH(QStringList, names);
        ListModel m(m_dm->database());
        m.setSql(QStringLiteral("select * from DEKLARACIA order by DEKLARACIA_CODE"));
        m.open();
        m.setFilter(filter);
        QCOMPARE(shown(m, QStringLiteral("I_NAIMENOVANIE_UL")), names);
        QCOMPARE(m.isEmpty(), names.isEmpty());
    }

    void sortsByOneColumnInBulgarianOrder()
    {
        ListModel m(m_dm->database());
        m.setSql(QStringLiteral(
            "select * from OBLASTI where OBLAST_CODE in (1, 2, 28, 22, 9) order by OBLAST_CODE"));
        // With one column given, column 0 in sort() is NAIMENOVANIE.
        m.setColumns({{QStringLiteral("NAIMENOVANIE"), QStringLiteral("Област")}});
        m.open();
        // The query order (by OBLAST_CODE) is kept to check that sort(-1) returns to it.
        const QStringList queryOrder = shown(m, QStringLiteral("NAIMENOVANIE"));
        m.sort(0, Qt::AscendingOrder);
        QStringList asc = shown(m, QStringLiteral("NAIMENOVANIE"));
        QCOMPARE(asc.first(), QStringLiteral("Благоевград"));
        QCOMPARE(asc.last(), QStringLiteral("Ямбол"));
        m.sort(0, Qt::DescendingOrder);
        std::reverse(asc.begin(), asc.end());
        QCOMPARE(shown(m, QStringLiteral("NAIMENOVANIE")), asc);
        // A column of -1 drops the sort and goes back to the order of the SQL.
        m.sort(-1, Qt::AscendingOrder);
        QCOMPARE(shown(m, QStringLiteral("NAIMENOVANIE")), queryOrder);
        // In query order the codes are 1, 2, 9, 22, 28, so code 28 sits at row 4.
        QCOMPARE(m.rowOfValue(QStringLiteral("OBLAST_CODE"), 28), 4);
    }

    void caseDoesNotSplitTheOrder()
    {
        // The same letters in different case compare as 0, so case never splits the order. The
        // next two lines show that letters decide the order whatever their case.
        QCOMPARE(ListModel::compareText(QStringLiteral("абв"), QStringLiteral("АБВ")), 0);
        QVERIFY(ListModel::compareText(QStringLiteral("абв"), QStringLiteral("Бургас")) < 0);
        QVERIFY(ListModel::compareText(QStringLiteral("Ямбол"), QStringLiteral("бургас")) > 0);
    }
};

QTEST_GUILESS_MAIN(TestListModel)
#include "tst_listmodel.moc"
