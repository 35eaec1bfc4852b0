#include "database.h"
#include "dialogs.h"
#include "fmdeklaraciaedit.h"
#include "fmgreshki.h"
#include "pagecaptions.h"
#include "pagetest.h"
#include "rowsource.h"
#include "tablewriter.h"
#include "tdmvalidacii.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

using namespace kesp;
using namespace kesp::declaration;
using namespace kesp::storage;

namespace {

// Page index given to whenShownOn, to pageArea and to the caption check.
constexpr int kPage = 5;
// The groups of parts I, II and III.
QStringList partGroups(int part)
{
    // Item ranges are indexed by part number; the tests pass only 1 to 3, so slot 0 is not read by
    // them.
    const int first[] = {0, 2, 10, 17};
    const int last[] = {0, 9, 16, 23};
    // For example, partGroups(2) gives pnlPr2Ch2Title followed by pnlPr2Ch2T10 to pnlPr2Ch2T16,
    // eight names in all.
    QStringList out{QStringLiteral("pnlPr2Ch%1Title").arg(part)};
    for (int i = first[part]; i <= last[part]; ++i)
        out << QStringLiteral("pnlPr2Ch%1T%2").arg(part).arg(i);
    return out;
}

} // namespace

// The page "Приложение №2" driven as a person does: clicks on its boxes and answers.
class TestPageAppendix2 : public test::PageTest
{
    Q_OBJECT

    bool partOpen(int part)
    {
        // partOpen and partClosed are not each other's negation: with some groups enabled and some
        // not, both return false, so the tests check each state explicitly.
        for (const QString &g : partGroups(part))
            if (!w(g)->isEnabled())
                return false;
        return true;
    }
    bool partClosed(int part)
    {
        for (const QString &g : partGroups(part))
            if (w(g)->isEnabled())
                return false;
        return true;
    }
    int agents(const char *table, int code)
    {
        // Counts rows in the database rather than in the grid, so a deletion is seen as soon as it
        // is stored. The table name is spliced into the text because a placeholder binds only
        // values, while the code is bound.
        return scalar(db(),
                      QStringLiteral("select count(*) from %1 where DEKLARACIA_CODE = ?")
                          .arg(QLatin1String(table)),
                      {code})
            .toInt();
    }
    void insertAgent(const char *table, int code, const QString &nomer, const QString &name)
    {
        // Each seeded agent is a catalogue entry with a count of 3; only the table, declaration,
        // number and name differ between calls.
        insertRow(db(),
                  QLatin1String(table),
                  {{"DEKLARACIA_CODE", code},
                   {"IS_NOMENKLATURA", true},
                   {"CAS_NOMER", nomer},
                   {"CAS_HIM_AGENT", name},
                   {"BROI", 3}});
    }

private slots:
    void initTestCase() { useFusion(); }
    void init() { openAll(); }
    void cleanup() { closeAll(); }

    // Each control of the page shows the catalogue's caption of its column. The box that
    // switches the appendix on is named by the appendix, a caption the column has none of.
    void captionsAreTheCatalogues()
    {
        KESP_VERIFY_CAPTIONS(*m_form, kPage, {QStringLiteral("chkPrilojenie2")});
    }

    void partsOpenWithTheirBoxes()
    {
        int code = 0;
        whenShownOn(kPage, [this] {
            // Before the appendix is ticked the part 1 box is disabled and all parts are closed;
            // ticking the appendix enables the box but opens no part.
            QVERIFY(!w(QStringLiteral("chkP2_HIM_AGENTI"))->isEnabled());
            for (int part : {1, 2, 3})
                QVERIFY(partClosed(part));
            press(QStringLiteral("chkPrilojenie2"));
            QVERIFY(ticked("P2_PRIL_E_POPULNENO"));
            for (int part : {1, 2, 3})
                QVERIFY(partClosed(part));

            press(QStringLiteral("chkP2_HIM_AGENTI"));
            QVERIFY(partOpen(1));
            QVERIFY(partClosed(2));
            // Measure memos wait for their boxes.
            auto *memo = w(QStringLiteral("edtP2_LPS_TEXT"));
            QVERIFY(!memo->isEnabled());
            press(QStringLiteral("chkP2_LPS"));
            QVERIFY(memo->isEnabled());
            press(QStringLiteral("chkP2_LPS"));
            QVERIFY(!memo->isEnabled());

            // Item 13: "не са предприети мерки" unticks every measure and empties its text.
            press(QStringLiteral("chkP2_KACEROGENI_MUTAGENI"));
            QVERIFY(partOpen(2));
            press(QStringLiteral("chkP2_KM_LPS"));
            auto *kmMemo = w<QPlainTextEdit>(QStringLiteral("edtP2_KM_LPS_TEXT"));
            // The memo is focused and typed into key by key, then Tab moves the focus away, so the
            // text goes through the user's path before the edited row is read.
            kmMemo->setFocus(Qt::MouseFocusReason);
            for (const QChar ch : QStringLiteral("Маски"))
                QTest::sendKeyEvent(
                    QTest::Click, kmMemo, Qt::Key_unknown, QString(ch), Qt::NoModifier);
            QTest::keyClick(kmMemo, Qt::Key_Tab);
            QCOMPARE(value("P2_KM_LPS_TEXT").toString(), QStringLiteral("Маски"));
            // Ticking the no-measures box unticks P2_KM_LPS, leaves its text null or empty, and
            // disables both the measure box and its memo.
            press(QStringLiteral("chkP2_KM_NIAMA_PREDPR_MERKI"));
            QVERIFY(!ticked("P2_KM_LPS"));
            QVERIFY(value("P2_KM_LPS_TEXT").isNull() ||
                    value("P2_KM_LPS_TEXT").toString().isEmpty());
            QVERIFY(!w(QStringLiteral("chkP2_KM_LPS"))->isEnabled());
            QVERIFY(!kmMemo->isEnabled());
            // Scrolls item 13 into view with no margin before the image is taken.
            m_form->pageArea(kPage)->ensureWidgetVisible(w(QStringLiteral("pnlPr2Ch2T13")), 0, 0);
            shoot(QStringLiteral("appendix2-item13-no-measures.png"));
            // Unticking no-measures enables the measure box again, but its memo stays disabled
            // because the measure is no longer ticked.
            press(QStringLiteral("chkP2_KM_NIAMA_PREDPR_MERKI"));
            QVERIFY(w(QStringLiteral("chkP2_KM_LPS"))->isEnabled());
            QVERIFY(!kmMemo->isEnabled());

            // The item-20 memo takes text whatever the answer.
            press(QStringLiteral("chkP2_AZBEST"));
            QVERIFY(partOpen(3));
            auto *item20 = w<QPlainTextEdit>(QStringLiteral("edtP2_A_PREDPR_MERKI_TEKST"));
            QVERIFY(item20->isEnabled());
            // Unlike the item-13 memos tied to their boxes, the item-20 memo stays enabled after
            // the answer "Не".
            choose(QStringLiteral("rdpnlP2_A_PREDPR_MERKI"), QStringLiteral("Не"));
            QVERIFY(item20->isEnabled());
        });
        m_form->AddItem(code);
        QVERIFY(code > 0);
    }

    // Unticking a part with agents listed deletes them at once, without a question, and
    // stores the switch in the same step.
    void switchingAPartOffDeletesItsAgents()
    {
        // Declaration 8 has part 1 answered, with a risk answer and a measure with text, and part
        // 2 ticked with no measures; two agents go under P2_4_CAS and one under P2_11_CAS.
        insertDeclaration(8,
                          {{"P2_PRIL_E_POPULNENO", true},
                           {"P2_HIM_AGENTI", true},
                           {"P2_OCENKA_RISK", 1},
                           {"P2_LPS", true},
                           {"P2_LPS_TEXT", "Ръкавици"},
                           {"P2_KACEROGENI_MUTAGENI", true},
                           {"P2_KM_NIAMA_PREDPR_MERKI", true}});
        insertAgent("P2_4_CAS", 8, QStringLiteral("108-88-3"), QStringLiteral("toluene"));
        insertAgent("P2_4_CAS", 8, QStringLiteral("67-64-1"), QStringLiteral("acetone"));
        insertAgent("P2_11_CAS", 8, QStringLiteral("71-43-2"), QStringLiteral("benzene"));
        whenShownOn(kPage, [this] {
            QCOMPARE(w<QTableView>(QStringLiteral("grdP2T4"))->model()->rowCount(), 2);
            shoot(QStringLiteral("appendix2-filled.png"));
            // Unticking part 1 shows no dialog and deletes only the P2_4_CAS rows. It writes 0 to
            // P2_HIM_AGENTI in the database while the editor is still open, empties the grid and
            // clears part 1's answers.
            press(QStringLiteral("chkP2_HIM_AGENTI"));
            QVERIFY(m_dialogs.shown.isEmpty());
            QCOMPARE(agents("P2_4_CAS", 8), 0);
            QCOMPARE(agents("P2_11_CAS", 8), 1);
            QCOMPARE(scalar(db(),
                            QStringLiteral(
                                "select P2_HIM_AGENTI from DEKLARACIA2 where DEKLARACIA_CODE = 8"))
                         .toInt(),
                     0);
            QCOMPARE(w<QTableView>(QStringLiteral("grdP2T4"))->model()->rowCount(), 0);
            QVERIFY(partClosed(1));
            QVERIFY(value("P2_OCENKA_RISK").isNull());
            QVERIFY(!ticked("P2_LPS"));

            // The whole appendix off: both lists go, the part boxes are emptied.
            press(QStringLiteral("chkPrilojenie2"));
            QCOMPARE(agents("P2_11_CAS", 8), 0);
            QVERIFY(!ticked("P2_KACEROGENI_MUTAGENI"));
            QVERIFY(!w(QStringLiteral("chkP2_KACEROGENI_MUTAGENI"))->isEnabled());
            for (int part : {1, 2, 3})
                QVERIFY(partClosed(part));
        });
        QVERIFY(m_form->EditItem(8));
        QCOMPARE(agents("P2_4_CAS", 8) + agents("P2_11_CAS", 8), 0);
    }

    // A stored declaration with agents under a part that is off keeps them when opened.
    void openingDeletesNothing()
    {
        // Declaration 9 has part 1 on with agents in both tables while part 2 is off; declaration
        // 10 has the appendix off yet one P2_4_CAS row.
        insertDeclaration(9,
                          {{"P2_PRIL_E_POPULNENO", true},
                           {"P2_HIM_AGENTI", true},
                           {"P2_KACEROGENI_MUTAGENI", false}});
        insertAgent("P2_4_CAS", 9, QStringLiteral("108-88-3"), QStringLiteral("toluene"));
        insertAgent("P2_11_CAS", 9, QStringLiteral("71-43-2"), QStringLiteral("benzene"));
        insertDeclaration(10, {{"P2_PRIL_E_POPULNENO", false}});
        insertAgent("P2_4_CAS", 10, QStringLiteral("108-88-3"), QStringLiteral("toluene"));
        whenShownOn(kPage, [this] {
            QVERIFY(partOpen(1));
            QVERIFY(partClosed(2));
        });
        // Both rows of declaration 9 are still stored after opening and closing it, so a row under
        // a part that is off is left alone.
        QVERIFY(m_form->EditItem(9));
        QCOMPARE(agents("P2_4_CAS", 9), 1);
        QCOMPARE(agents("P2_11_CAS", 9), 1);
        // With the appendix off, the part 1 box is disabled, and the row of declaration 10
        // survives opening and closing.
        whenShownOn(kPage,
                    [this] { QVERIFY(!w(QStringLiteral("chkP2_HIM_AGENTI"))->isEnabled()); });
        QVERIFY(m_form->EditItem(10));
        QCOMPARE(agents("P2_4_CAS", 10), 1);
    }

    // From the editor's check, activating a violated rule's line in the report takes the
    // user to the rule's control: its page, scrolled to it, with the focus.
    void aViolationLeadsToItsField_data()
    {
        // The same test runs twice, once activating the report line by Enter and once by double
        // click.
        QTest::addColumn<bool>("byKeyboard");
        QTest::newRow("Enter") << true;
        QTest::newRow("double click") << false;
    }
    void aViolationLeadsToItsField()
    {
        QFETCH(bool, byKeyboard);
        // The rule tables are updated before the declaration is seeded and rule 137's text is read
        // from PRAVILA.
        rules::TdmValidacii engine(db());
        engine.UpdatePravila();
        engine.UpdatePoletaPravila();
        // Health surveillance answered "yes" without its count: rule 137 is violated.
        insertDeclaration(
            11, {{"P2_PRIL_E_POPULNENO", true}, {"P2_HIM_AGENTI", true}, {"P2_ZDRAVNO_NABL", 1}});
        // The line searched for in the report is " - " followed by the rule's INFO_TEXT; mid(3)
        // further down strips that prefix again.
        const QString line =
            QStringLiteral(" - ") +
            scalar(db(), QStringLiteral("select INFO_TEXT from PRAVILA where PRAVILO_CODE = 137"))
                .toString();

        bool reportSeen = false;
        // Runs while the report is modal. It finds the block whose whole text equals the line,
        // failing with the report's text if there is none, then activates it.
        auto activateInReport = [&] {
            auto *report = qobject_cast<TfmGreshki *>(QApplication::activeModalWidget());
            QVERIFY(report);
            reportSeen = true;
            QTextEdit *edt = report->edt1();
            QTextBlock block = edt->document()->begin();
            while (block.isValid() && block.text() != line)
                block = block.next();
            QVERIFY2(block.isValid(), qPrintable(edt->toPlainText()));
            if (byKeyboard) {
                QTextCursor at(block);
                edt->setTextCursor(at);
                edt->setFocus();
                QTest::keyClick(edt, Qt::Key_Return);
            } else {
                // By mouse, the cursor is scrolled into view before and after it moves, then the
                // viewport, which receives the mouse events, is double-clicked 8 pixels right of
                // the cursor rectangle's centre so the point lies on the line's text.
                edt->ensureCursorVisible();
                QTextCursor at(block);
                edt->setTextCursor(at);
                edt->ensureCursorVisible();
                const QRect r = edt->cursorRect(at);
                QTest::mouseDClick(edt->viewport(), Qt::LeftButton, {}, r.center() + QPoint(8, 0));
            }
            // If activating did not close the report, reject closes it so the modal loop ends and
            // the test goes on.
            if (report->isVisible())
                report->reject();
        };

        whenShownOn(kPage, [&] {
            // The first tab is made current so that reaching the field must switch the page back.
            m_form->pcRazdeli()->setCurrentIndex(0);
            QApplication::processEvents();
            // The click below blocks inside the report's modal loop, so this zero-delay timer,
            // queued first, runs inside that loop, waits until the report is the active modal
            // widget and acts on it.
            QTimer::singleShot(0, this, [&] {
                QTRY_VERIFY(qobject_cast<TfmGreshki *>(QApplication::activeModalWidget()));
                activateInReport();
            });
            QTest::mouseClick(m_form->btnValidate(), Qt::LeftButton);
            // Set only if the timer's lambda reached the report.
            QVERIFY(reportSeen);

            QCOMPARE(m_form->pcRazdeli()->tabText(m_form->pcRazdeli()->currentIndex()),
                     QStringLiteral("Приложение №2"));
            QWidget *group = w(QStringLiteral("grP2_ZDRAVNO_NABL"));
            // The editor is active again once the report has gone.
            m_form->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
            QWidget *focus = QApplication::focusWidget();
            QVERIFY(focus);
            QVERIFY2(focus == group || group->isAncestorOf(focus), qPrintable(focus->objectName()));
            // Scrolled into view: the control lies inside the page's visible part.
            QScrollArea *area = m_form->pageArea(kPage);
            // The group's rectangle, mapped into the viewport, must overlap the visible area, and
            // the scroll bar must have left 0, so the page was really scrolled.
            const QRect shown(group->mapTo(area->viewport(), QPoint(0, 0)), group->size());
            QVERIFY(area->viewport()->rect().intersects(shown));
            QVERIFY(area->verticalScrollBar()->value() > 0);
            // The rule list of the field shows the rule, violated.
            QVERIFY(m_form->reValidacii()->toPlainText().contains(line.mid(3)));
            shoot(QStringLiteral("appendix2-led-to-item9.png"));
        });
        QVERIFY(m_form->EditItem(11));
    }
};

// QTEST_MAIN creates the application and runs the private slots in order; the moc include supplies
// the Q_OBJECT code.
QTEST_MAIN(TestPageAppendix2)
#include "tst_pageappendix2.moc"
