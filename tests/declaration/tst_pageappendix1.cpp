/*
 * Drives page 4 of the declaration editor the way a user would, through box presses, radio answers
 * and typed counts. After each step it checks which numbered item panels are enabled and what the
 * edited row holds. Each test puts its page checks in a lambda given to whenShownOn with the page
 * index. It then closes the form through AddItem or EditItem and, where it matters, reads the
 * stored DEKLARACIA2 row back with scalar. Item numbers come from the order of the panel names in
 * kItems.
 */
#include "database.h"
#include "dialogs.h"
#include "fmdeklaraciaedit.h"
#include "pagecaptions.h"
#include "pagetest.h"
#include "rowsource.h"
#include "tablewriter.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QTest>

using namespace kesp;
using namespace kesp::declaration;
using namespace kesp::storage;

namespace {

// Index of the page under test, passed both to KESP_VERIFY_CAPTIONS and to every whenShownOn call.
constexpr int kPage = 4;
// Panels of items 1 to 9 in order: position i holds item i + 1, which openItems relies on when it
// turns enabled panels into numbers.
const QStringList kItems = {"pnlPr1T1",
                            "pnlPr1T2",
                            "pnlPr1T3",
                            "pnlPr1T4",
                            "pnlPr1T5",
                            "pnlPr1T6",
                            "pnlPr1T7",
                            "pnlPr1T8",
                            "pnlPr1T9"};

} // namespace

// The page "Приложение №1" driven as a person does: clicks on its boxes and answers.
class TestPageAppendix1 : public test::PageTest
{
    Q_OBJECT

    // The items open, by number.
    QList<int> openItems()
    {
        // Collects the numbers of the enabled item panels in ascending order, so comparing with a
        // literal list checks both which items are open and that no others are; with only pnlPr1T1
        // and pnlPr1T3 enabled the result is {1, 3}.
        QList<int> out;
        for (int i = 0; i < kItems.size(); ++i)
            if (w(kItems[i])->isEnabled())
                out << i + 1;
        return out;
    }

private slots:
    void initTestCase() { useFusion(); }
    // Runs before each slot, paired with cleanup after it, so each test opens and closes its own
    // fixtures.
    void init() { openAll(); }
    void cleanup() { closeAll(); }

    // Each control of the page shows the catalogue's caption of its column. The box that
    // switches the appendix on is named by the appendix, a caption the column has none of;
    // the builder's caption is quoted by the catalogue only in parts.
    void captionsAreTheCatalogues()
    {
        // The list names the controls left out of the caption comparison, for the reasons given
        // above.
        KESP_VERIFY_CAPTIONS(
            *m_form,
            kPage,
            {QStringLiteral("chkPrilojenie1"), QStringLiteral("chkP1_POPULVASHT_E_STROITEL")});
    }

    // Walks a new declaration from the appendix switch through the builder and designer boxes,
    // checking the open items at each step, then stores it with AddItem and reads three columns
    // back.
    void builderAndDesignerOpenTheirItems()
    {
        // Starts at 0 so the check after the lambda shows that AddItem set it.
        int code = 0;
        whenShownOn(kPage, [this] {
            // A new declaration: only the appendix box.
            QVERIFY(w(QStringLiteral("chkPrilojenie1"))->isEnabled());
            QVERIFY(!w(QStringLiteral("pnlPr1Title"))->isEnabled());
            QCOMPARE(openItems(), QList<int>{});

            // Pressing the appendix box ticks P1_PRIL_E_POPULNENO and enables the title panel, but
            // no numbered item opens until a role box is pressed.
            press(QStringLiteral("chkPrilojenie1"));
            QVERIFY(ticked("P1_PRIL_E_POPULNENO"));
            QVERIFY(w(QStringLiteral("pnlPr1Title"))->isEnabled());
            QCOMPARE(openItems(), QList<int>{});

            // A builder: items 1, 2, 5, 6, 7, 8; item 4 only with joint works.
            press(QStringLiteral("chkP1_POPULVASHT_E_STROITEL"));
            // Lists with several elements are wrapped in parentheses because their commas would
            // otherwise split the QCOMPARE macro's arguments.
            QCOMPARE(openItems(), (QList<int>{1, 2, 5, 6, 7, 8}));
            QVERIFY(!w(QStringLiteral("pnlPr1T2BroiSavmestno"))->isEnabled());
            press(QStringLiteral("chkP1_SAVM_MONTAJI"));
            QCOMPARE(openItems(), (QList<int>{1, 2, 4, 5, 6, 7, 8}));
            QVERIFY(w(QStringLiteral("pnlPr1T2BroiSavmestno"))->isEnabled());
            QVERIFY(!w(QStringLiteral("pnlPr1T4BroiDa"))->isEnabled());
            press(QStringLiteral("chkP1_KOORD_BZEISO_DA"));
            QVERIFY(w(QStringLiteral("pnlPr1T4BroiDa"))->isEnabled());
            fill(QStringLiteral("edtP1_KOORD_BZEISO_DA_BROI"), QStringLiteral("2"));
            // This count is filled now so the end of the lambda can show it is kept when the
            // builder box is unticked.
            fill(QStringLiteral("edtP1_BROI_STROEJI"), QStringLiteral("4"));

            // Both boxes of item 5 open both counts.
            press(QStringLiteral("chkP1_PLAN_BZ_DA"));
            // The yes and no boxes of item 5 are separate boxes, not a radio pair, so both can be
            // ticked at once and each enables its own count.
            press(QStringLiteral("chkP1_PLAN_BZ_NE"));
            QVERIFY(w(QStringLiteral("pnlPr1T5BroiDa"))->isEnabled());
            QVERIFY(w(QStringLiteral("pnlPr1T5BroiNe"))->isEnabled());
            fill(QStringLiteral("edtP1_PLAN_BZ_DA_BROI"), QStringLiteral("3"));
            fill(QStringLiteral("edtP1_PLAN_BZ_NE_BROI"), QStringLiteral("1"));

            // Item 9 follows a "Да" in item 7 or 8.
            choose(QStringLiteral("rdpnlP1_INFO_RAB"), QStringLiteral("Да"));
            QVERIFY(w(QStringLiteral("pnlPr1T9"))->isEnabled());
            fill(QStringLiteral("edtP1_RAB_SMP_BROI"), QStringLiteral("12"));
            choose(QStringLiteral("rdpnlP1_OBUCHENIE_RAB"), QStringLiteral("Не"));
            QVERIFY(w(QStringLiteral("pnlPr1T9"))->isEnabled());
            // With both radio groups now at "Не", item 9 closes and its count column becomes null;
            // the answer and count are then set again so that unticking the builder below has
            // something to empty.
            choose(QStringLiteral("rdpnlP1_INFO_RAB"), QStringLiteral("Не"));
            QVERIFY(!w(QStringLiteral("pnlPr1T9"))->isEnabled());
            QVERIFY(value("P1_RAB_SMP_BROI").isNull());
            choose(QStringLiteral("rdpnlP1_INFO_RAB"), QStringLiteral("Да"));
            fill(QStringLiteral("edtP1_RAB_SMP_BROI"), QStringLiteral("12"));

            // A designer as well: item 3 opens.
            press(QStringLiteral("chkP1_POPULVASHT_E_PROEKTANT"));
            // Adding the designer box to the builder opens all nine items, item 3 among them.
            QCOMPARE(openItems(), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
            press(QStringLiteral("chkP1_KOORD_BZEIP_DA"));
            fill(QStringLiteral("edtP1_KOORD_BZEIP_DA_BROI"), QStringLiteral("1"));
            shoot(QStringLiteral("appendix1-builder-and-designer.png"));

            // No longer a builder: 2, 4, 6, 7, 8 and 9 close and are emptied; 1, 3, 5 stay.
            press(QStringLiteral("chkP1_POPULVASHT_E_STROITEL"));
            // Items 1, 3 and 5 stay open because the designer box also opens them; the closed
            // items' ticks read false and their answers read null, while the values checked after
            // the loops are kept.
            QCOMPARE(openItems(), (QList<int>{1, 3, 5}));
            for (const char *column : {"P1_SAVM_MONTAJI", "P1_KOORD_BZEISO_DA"})
                QVERIFY2(!ticked(column), column);
            for (const char *column : {"P1_KOORD_BZEISO_DA_BROI", "P1_INFO_RAB", "P1_RAB_SMP_BROI"})
                QVERIFY2(value(column).isNull(), column);
            QCOMPARE(value("P1_BROI_STROEJI").toInt(), 4);
            QCOMPARE(value("P1_KOORD_BZEIP_DA_BROI").toInt(), 1);
            QCOMPARE(value("P1_PLAN_BZ_NE_BROI").toInt(), 1);
            QVERIFY(w(QStringLiteral("pnlPr1T5BroiNe"))->isEnabled());
        });
        // AddItem sets code; the select joins three columns with '/' so that one comparison checks
        // the designer tick, the item-3 count and the item-5 yes count together, giving 1/1/3
        // here.
        m_form->AddItem(code);
        QVERIFY(code > 0);
        QCOMPARE(scalar(db(),
                        QStringLiteral("select P1_POPULVASHT_E_PROEKTANT || '/' || "
                                       "P1_KOORD_BZEIP_DA_BROI || '/' || P1_PLAN_BZ_DA_BROI "
                                       "from DEKLARACIA2 where DEKLARACIA_CODE = ?"),
                        {code})
                     .toString(),
                 QStringLiteral("1/1/3"));
    }

    // A designer alone opens items 1, 3 and 5. Unticking the appendix then clears the designer box
    // and closes every item, and the declaration is still stored with a positive code.
    void designerAloneOpensItems1_3_5()
    {
        int code = 0;
        whenShownOn(kPage, [this] {
            press(QStringLiteral("chkPrilojenie1"));
            press(QStringLiteral("chkP1_POPULVASHT_E_PROEKTANT"));
            QCOMPARE(openItems(), (QList<int>{1, 3, 5}));
            // Unticking the appendix empties the two boxes and closes every item.
            press(QStringLiteral("chkPrilojenie1"));
            QVERIFY(!w(QStringLiteral("pnlPr1Title"))->isEnabled());
            QVERIFY(!ticked("P1_POPULVASHT_E_PROEKTANT"));
            QCOMPARE(openItems(), QList<int>{});
        });
        m_form->AddItem(code);
        QVERIFY(code > 0);
    }

    // Opening a stored declaration shows the items of its answers, values kept.
    void openingShowsTheStoredAnswers()
    {
        // Seeds a header row and a DEKLARACIA2 row under code 7 before the page is shown, so that
        // EditItem(7) opens them; P1_OBUCHENIE_RAB is stored as the number 1, not a boolean.
        insertRow(db(),
                  QStringLiteral("DEKLARACIA"),
                  {{"DEKLARACIA_CODE", 7}, {"DOCUMENT_TYPE", 1}, {"GODINA", 2010}});
        insertRow(db(),
                  QStringLiteral("DEKLARACIA2"),
                  {{"DEKLARACIA_CODE", 7},
                   {"P1_PRIL_E_POPULNENO", true},
                   {"P1_POPULVASHT_E_STROITEL", true},
                   {"P1_BROI_STROEJI", 2},
                   {"P1_SAM_MONTAJI", true},
                   {"P1_SAM_MONTAJI_BROI", 2},
                   {"P1_INFO_TABELA_NE", true},
                   {"P1_INFO_TABELA_NE_BROI", 2},
                   {"P1_OBUCHENIE_RAB", 1},
                   {"P1_RAB_SMP_BROI", 5}});
        whenShownOn(kPage, [this] {
            // The stored builder tick opens items 1, 2 and 5 to 8, and item 9 is open with only
            // P1_OBUCHENIE_RAB answered; item 3 stays shut without a designer tick.
            QCOMPARE(openItems(), (QList<int>{1, 2, 5, 6, 7, 8, 9}));
            // Inside item 2 only the count panel of the ticked P1_SAM_MONTAJI opens; in item 6
            // only the no-count opens, matching P1_INFO_TABELA_NE.
            QVERIFY(w(QStringLiteral("pnlPr1T2BroiSamost"))->isEnabled());
            QVERIFY(!w(QStringLiteral("pnlPr1T2BroiSavmestno"))->isEnabled());
            QVERIFY(!w(QStringLiteral("pnlPr1T6BroiDa"))->isEnabled());
            QVERIFY(w(QStringLiteral("pnlPr1T6BroiNe"))->isEnabled());
            QCOMPARE(w<QLineEdit>(QStringLiteral("edtP1_RAB_SMP_BROI"))->text(),
                     QStringLiteral("5"));
            shoot(QStringLiteral("appendix1-opened.png"));
        });
        // EditItem must return true, and reading the count back afterwards shows that the value
        // shown on the page, 5, is the one kept.
        QVERIFY(m_form->EditItem(7));
        QCOMPARE(scalar(db(),
                        QStringLiteral("select P1_RAB_SMP_BROI from DEKLARACIA2 where "
                                       "DEKLARACIA_CODE = 7"))
                     .toInt(),
                 5);
    }
};

// QTEST_MAIN creates the application and runs each private slot in declaration order; the moc
// include supplies the Q_OBJECT code for a class defined in a .cpp file.
QTEST_MAIN(TestPageAppendix1)
#include "tst_pageappendix1.moc"
