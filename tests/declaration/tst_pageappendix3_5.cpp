/*
 * Drives the appendix 3, 4 and 5 pages of the declaration editor through the base class's helpers
 * (press, fill, answer, value, enabled, ticked). It checks how ticking an appendix, answering its
 * items and ticking its measures open, close and empty controls and the values they hold. Each
 * test function does its work inside whenShownOn for one page index, then ends the editor with
 * AddItem or EditItem. It then checks the result: a positive new code, no dialog shown, or the
 * DEKLARACIA2 row read back directly with storedRow. The file-scope helpers build lists of widget
 * names that notInState compares against one expected enabled state, so a failing QCOMPARE lists
 * exactly the controls in the wrong state.
 */
#include "appendixitems.h"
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
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTest>

using namespace kesp;
using namespace kesp::declaration;
using namespace kesp::storage;

namespace {

// Indexes of the three appendix pages in the editor's page control. whenShownOn, pageArea and
// pcRazdeli()->setCurrentIndex all take these indexes, so they must follow the order of the tabs.
constexpr int kAppendix3 = 6;
constexpr int kAppendix4 = 7;
constexpr int kAppendix5 = 8;

// The measure companions of appendix 3: what opens with each measure box.
const QStringList kCompanions{QStringLiteral("edtP3_KONTROL_RAB_SR_TEXT"),
                              QStringLiteral("lblP3_RABOTNO_OBLEKLO_BROI"),
                              QStringLiteral("edtP3_RABOTNO_OBLEKLO_BROI"),
                              QStringLiteral("lblP3_RABOTNO_OBLEKLO_BR"),
                              QStringLiteral("edtP3_SPAS_SAORAJ_TEXT"),
                              QStringLiteral("mmoP3_DRUGI_TEXT")};

// Builds numbered widget names by appending 1 to count to the prefix. For example,
// groups("pnlPr3T", 8) gives pnlPr3T1 through pnlPr3T8, the item boxes of a page. A count of 0 or
// less gives an empty list.
QStringList groups(const char *prefix, int count)
{
    // The number follows the prefix with no separator, so the names must be spelled exactly as the
    // form's objects are.
    QStringList out;
    for (int i = 1; i <= count; ++i)
        out << QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i);
    return out;
}

} // namespace

// The pages "Приложение №3", "Приложение №4" and "Приложение №5" driven as a person does.
class TestPageAppendix3To5 : public test::PageTest
{
    Q_OBJECT

    RowSource *rows2() { return m_form->qryDataEdit2(); }

    // The names among these whose enabled state is not `on`.
    QStringList notInState(const QStringList &names, bool on)
    {
        // Collects the mismatches instead of failing on the first one. Comparing the result with
        // an empty QStringList then makes a failure print every offending name at once.
        QStringList out;
        for (const QString &n : names)
            if (enabled(n) != on)
                out << n;
        return out;
    }
    // A null value and an empty string both count as empty. The checks then hold whichever of the
    // two the form leaves behind when it clears a column.
    bool empty(const char *column)
    {
        // Reads the value the open form currently holds, not the stored one.
        const QVariant v = value(column);
        return v.isNull() || v.toString().isEmpty();
    }
    // Reads the whole DEKLARACIA2 row for a declaration straight from the database, bypassing the
    // form. The result maps each field name to its value. With no row it returns an empty map, so
    // two reads of a missing row compare equal.
    QVariantMap storedRow(int code)
    {
        QSqlQuery q = exec(
            db(), QStringLiteral("select * from DEKLARACIA2 where DEKLARACIA_CODE = ?"), {code});
        QVariantMap out;
        // Only the first matching row is copied; the query is expected to find at most one per
        // declaration code.
        if (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                out.insert(q.record().fieldName(i), q.value(i));
        return out;
    }

private slots:
    // QtTest calls initTestCase once before all tests, and init and cleanup around every test
    // function. Each function therefore starts with the editor opened afresh and leaves it closed.
    void initTestCase() { useFusion(); }
    void init() { openAll(); }
    void cleanup() { closeAll(); }

    // Each control of the pages shows the catalogue's caption of its column. The box that
    // switches an appendix on is named by the appendix, a caption the column has none of.
    void captionsAreTheCatalogues_data()
    {
        // Each row pairs a page index with the name of the box that switches that appendix on.
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("appendixBox");
        QTest::newRow("Приложение №3") << kAppendix3 << QStringLiteral("chkPrilojenie3");
        QTest::newRow("Приложение №4") << kAppendix4 << QStringLiteral("chkPrilojenie4");
        QTest::newRow("Приложение №5") << kAppendix5 << QStringLiteral("chkPrilojenie5");
    }
    void captionsAreTheCatalogues()
    {
        QFETCH(int, page);
        QFETCH(QString, appendixBox);
        // The appendix box is passed with the page because its text names the appendix and matches
        // no column caption.
        KESP_VERIFY_CAPTIONS(*m_form, page, {appendixBox});
    }

    // An item's title is the one the catalogue quotes for it, as the form prints it.
    void itemTitlesAreTheForms_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("title");
        // The titles are compared character for character, including the curly quotes, the
        // trailing colon of item 8 and the blank before the comma in item 11. Any change to the
        // form's wording must be made here too.
        QTest::newRow("App. 3, item 2") << "pnlPr3T2"
                                        << "2. Разработени са и се подържат в актуално състояние "
                                           "в предприятието „Правила за предпазване от експлозия”, "
                                           "които съответстват на най-големия потенциален риск";
        QTest::newRow("App. 3, item 8")
            << "pnlPr3T8"
            << "8. Разработени са мерки за намаляване на опасността от възникване на експлозивна "
               "атмосфера и мерки за овладяване на възникнала експлозивна атмосфера или за "
               "намаляване на нейното разпространение в рамките на конкретното работно място "
               "и/или работно оборудване:";
        QTest::newRow("App. 4, item 11")
            << "pnlPr4T11"
            << "11. Налице е необходимото оборудване за контролиране състоянието на сондажните "
               "отвори (кладенците) , за да се предотврати откритото фонтаниране.";
        QTest::newRow("App. 5, item 2")
            << "pnlPr5T2"
            << "2. Работната среда в минното предприятие е категоризирана като взривоопасна";
    }
    void itemTitlesAreTheForms()
    {
        QFETCH(QString, item);
        QFETCH(QString, title);
        // The item is looked up by object name. QVERIFY2 prints that name when no group box has
        // it.
        auto *box = m_form->findChild<QGroupBox *>(item);
        QVERIFY2(box, qPrintable(item));
        // The title is the first label of the item's box, wrapping over its lines.
        auto *label = box->findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(label);
        QCOMPARE(label->text(), title);
    }

    // Items 4 and 5: the count opens with "Да"; "Не" closes and empties it.
    void appendix3CountsFollowTheirAnswers_data()
    {
        // group is the answer's radio panel, countGroup the panel around the count, count its edit
        // box and column the value the count is written to.
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("countGroup");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QByteArray>("column");
        QTest::newRow("item 4, permits")
            << QStringLiteral("rdpnlP3_RAZRESHENIA") << QStringLiteral("pnlPr3T4Broi")
            << QStringLiteral("edtP3_RAZRESHENIA_BROI") << QByteArray("P3_RAZRESHENIA_BROI");
        QTest::newRow("item 5, competent persons")
            << QStringLiteral("rdpnlP3_KOMP_LICA") << QStringLiteral("pnlPr3T5Broi")
            << QStringLiteral("edtP3_KOMP_LICA_BROI") << QByteArray("P3_KOMP_LICA_BROI");
    }
    void appendix3CountsFollowTheirAnswers()
    {
        QFETCH(QString, group);
        QFETCH(QString, countGroup);
        QFETCH(QString, count);
        QFETCH(QByteArray, column);
        // Filled in by AddItem once the page checks are done.
        int code = 0;
        whenShownOn(kAppendix3, [&] {
            // Before the appendix is ticked, the item's answer panel is shut.
            QVERIFY(!enabled(group));
            press(QStringLiteral("chkPrilojenie3"));
            // Pressing the appendix box sets the P3_PRIL_E_POPULNENO column, and only then do the
            // item answers open.
            QVERIFY(ticked("P3_PRIL_E_POPULNENO"));
            QVERIFY(enabled(group));
            // An empty answer keeps the count shut.
            QVERIFY(!enabled(countGroup));
            QVERIFY(!enabled(count));

            // Trace: "Да" opens the count and 7 reaches the column. "Не" shuts the count and nulls
            // the column. "Да" again reopens the count but does not bring the 7 back.
            answer(group, QStringLiteral("Да"));
            QVERIFY(enabled(count));
            fill(count, QStringLiteral("7"));
            QCOMPARE(value(column.constData()).toInt(), 7);
            answer(group, QStringLiteral("Не"));
            QVERIFY(!enabled(count));
            QVERIFY(value(column.constData()).isNull());
            answer(group, QStringLiteral("Да"));
            QVERIFY(enabled(count));
            QVERIFY(value(column.constData()).isNull());
        });
        // No question may be asked while adding, so a dialog shown during the checks would also
        // fail the test.
        m_form->AddItem(code);
        QVERIFY(code > 0);
        QVERIFY(m_dialogs.shown.isEmpty());
    }

    // Checks the zone counts of item 6 and the measures of item 8, with their companions, on a new
    // declaration with appendix 3 ticked.
    void appendix3ZonesAndMeasures()
    {
        int code = 0;
        whenShownOn(kAppendix3, [&] {
            press(QStringLiteral("chkPrilojenie3"));

            // A zone count opens with its box; the answer of item 6 has no say.
            QVERIFY(enabled(QStringLiteral("chkP3_ZONA1_21")));
            // The zone count on appendix 3 writes to a P2_ column and stays shut until its own
            // zone box is ticked.
            QVERIFY(!enabled(QStringLiteral("edtP2_ZONA1_21_BROI")));
            press(QStringLiteral("chkP3_ZONA1_21"));
            fill(QStringLiteral("edtP2_ZONA1_21_BROI"), QStringLiteral("4"));
            QCOMPARE(value("P2_ZONA1_21_BROI").toInt(), 4);
            // Scrolls item 6 fully into view with no margin before the screenshot, so the grab
            // shows the zones.
            m_form->pageArea(kAppendix3)->ensureWidgetVisible(w(QStringLiteral("pnlPr3T6")), 0, 0);
            shoot(QStringLiteral("appendix3-zones.png"));
            // Answering "Не" to item 6 leaves both the zone box and its count as they were. The
            // count still holds 4 afterwards.
            answer(QStringLiteral("rdpnlP3_ZONI"), QStringLiteral("Не"));
            QVERIFY(enabled(QStringLiteral("chkP3_ZONA1_21")));
            QVERIFY(enabled(QStringLiteral("edtP2_ZONA1_21_BROI")));
            QCOMPARE(value("P2_ZONA1_21_BROI").toInt(), 4);
            // Unticking the zone box is what shuts the count and nulls its column.
            press(QStringLiteral("chkP3_ZONA1_21"));
            QVERIFY(!enabled(QStringLiteral("edtP2_ZONA1_21_BROI")));
            QVERIFY(value("P2_ZONA1_21_BROI").isNull());

            // Each companion opens with its measure.
            QCOMPARE(notInState(kCompanions, false), QStringList());
            press(QStringLiteral("chkP3_KONTROL_RAB_SR"));
            fill(QStringLiteral("edtP3_KONTROL_RAB_SR_TEXT"), QStringLiteral("Газоанализатори"));
            press(QStringLiteral("chkP3_RABOTNO_OBLEKLO"));
            // This measure opens three companions at once: its count edit box and the two labels
            // around it.
            QCOMPARE(notInState({QStringLiteral("lblP3_RABOTNO_OBLEKLO_BROI"),
                                 QStringLiteral("edtP3_RABOTNO_OBLEKLO_BROI"),
                                 QStringLiteral("lblP3_RABOTNO_OBLEKLO_BR")},
                                true),
                     QStringList());
            fill(QStringLiteral("edtP3_RABOTNO_OBLEKLO_BROI"), QStringLiteral("5"));
            press(QStringLiteral("chkP3_SPAS_SAORAJ"));
            fill(QStringLiteral("edtP3_SPAS_SAORAJ_TEXT"), QStringLiteral("Аварийни изходи"));
            press(QStringLiteral("chkP3_DRUGI"));
            fill(QStringLiteral("mmoP3_DRUGI_TEXT"), QStringLiteral("Забрана за огън"));
            // This measure has no companion in kCompanions. Ticking it must leave the texts of the
            // other measures untouched, which the next two checks confirm.
            press(QStringLiteral("chkP3_MARKIROVKA"));
            QCOMPARE(value("P3_SPAS_SAORAJ_TEXT").toString(), QStringLiteral("Аварийни изходи"));
            QCOMPARE(value("P3_DRUGI_TEXT").toString(), QStringLiteral("Забрана за огън"));
            // Scrolls item 8 into view so the screenshot shows the ticked measures and their
            // texts.
            m_form->pageArea(kAppendix3)->ensureWidgetVisible(w(QStringLiteral("pnlPr3T8")), 0, 0);
            shoot(QStringLiteral("appendix3-measures.png"));

            // A measure unticked loses its text.
            press(QStringLiteral("chkP3_SPAS_SAORAJ"));
            // Unticking the measure empties its text, not just its enabled state.
            QVERIFY(empty("P3_SPAS_SAORAJ_TEXT"));
            QVERIFY(!enabled(QStringLiteral("edtP3_SPAS_SAORAJ_TEXT")));

            // "Не са предприети мерки": the seven measures false, every companion empty.
            press(QStringLiteral("chkP3_NE_SA_PREDPR_MERKI"));
            // Each measure's tick column must be false and its box, named "chk" plus the column,
            // shut. A measure whose companion pointer is null has no text to check.
            for (const CompanionMeasure &m : appendix3Measures()) {
                QVERIFY2(!ticked(m.tick), m.tick);
                QVERIFY2(!enabled(QStringLiteral("chk") + QLatin1String(m.tick)), m.tick);
                if (m.companion)
                    QVERIFY2(empty(m.companion), m.companion);
            }
            // Clearing the measures through the "no measures" box also leaves every companion
            // shut.
            QCOMPARE(notInState(kCompanions, false), QStringList());
            // Unticked again: the boxes open, their companions wait for them.
            press(QStringLiteral("chkP3_NE_SA_PREDPR_MERKI"));
            // Unticking "no measures" reopens every measure box. Their companions stay shut
            // because the measures themselves are still unticked.
            for (const CompanionMeasure &m : appendix3Measures())
                QVERIFY2(enabled(QStringLiteral("chk") + QLatin1String(m.tick)), m.tick);
            QCOMPARE(notInState(kCompanions, false), QStringList());
        });
        m_form->AddItem(code);
        QVERIFY(code > 0);
        // The three flags must add up to 0 in the stored row. "No measures" was unticked again,
        // and the other two were cleared when it was ticked.
        QCOMPARE(scalar(db(),
                        QStringLiteral("select P3_NE_SA_PREDPR_MERKI + P3_KONTROL_RAB_SR + "
                                       "P3_DRUGI from DEKLARACIA2 where DEKLARACIA_CODE = ?"),
                        {code})
                     .toInt(),
                 0);
    }

    // Unticking an appendix empties every answer of its page at once, asks nothing, and
    // ticking it again brings nothing back.
    void appendix3SwitchedOffEmptiesEverything()
    {
        // Stores declaration 5 with appendix 3 ticked and an answer, count, zone, measure or text
        // for every item. Switching the appendix off then has something to empty in each part of
        // the page.
        insertDeclaration(5,
                          {{"P3_PRIL_E_POPULNENO", true},
                           {"P3_OCENKA_RISK", 1},
                           {"P3_PRAVILA", 2},
                           {"P3_OBUCHENIE", 1},
                           {"P3_RAZRESHENIA", 1},
                           {"P3_RAZRESHENIA_BROI", 6},
                           {"P3_KOMP_LICA", 1},
                           {"P3_KOMP_LICA_BROI", 2},
                           {"P3_ZONI", 1},
                           {"P3_ZONA0_20", true},
                           {"P2_ZONA0_20_BROI", 1},
                           {"P3_ZONA2_22", true},
                           {"P2_ZONA2_22_BROI", 3},
                           {"P3_KATEG_OBORUDVANE", 1},
                           {"P3_KONTROL_RAB_SR", true},
                           {"P3_KONTROL_RAB_SR_TEXT", "Газоанализатори"},
                           {"P3_RABOTNO_OBLEKLO", true},
                           {"P3_RABOTNO_OBLEKLO_BROI", 5},
                           {"P3_DRUGI", true},
                           {"P3_DRUGI_TEXT", "Забрана за огън"},
                           {"P3_AVARIEN_IZKL", true}});
        // Value columns that must be empty after the appendix is unticked. They are still empty
        // after it is ticked again.
        const char *columns[] = {"P3_OCENKA_RISK",
                                 "P3_PRAVILA",
                                 "P3_OBUCHENIE",
                                 "P3_RAZRESHENIA",
                                 "P3_RAZRESHENIA_BROI",
                                 "P3_KOMP_LICA",
                                 "P3_KOMP_LICA_BROI",
                                 "P3_ZONI",
                                 "P2_ZONA0_20_BROI",
                                 "P2_ZONA2_22_BROI",
                                 "P3_KATEG_OBORUDVANE",
                                 "P3_KONTROL_RAB_SR_TEXT",
                                 "P3_RABOTNO_OBLEKLO_BROI",
                                 "P3_DRUGI_TEXT"};
        // Tick columns that must read false after the appendix is unticked.
        const char *boxes[] = {"P3_ZONA0_20",
                               "P3_ZONA2_22",
                               "P3_KONTROL_RAB_SR",
                               "P3_RABOTNO_OBLEKLO",
                               "P3_DRUGI",
                               "P3_AVARIEN_IZKL"};
        whenShownOn(kAppendix3, [&] {
            // Grabs the page while it still shows every stored answer.
            shoot(QStringLiteral("appendix3-filled.png"));
            press(QStringLiteral("chkPrilojenie3"));
            // Emptying the whole page asks no confirmation.
            QVERIFY(m_dialogs.shown.isEmpty());
            QVERIFY(!ticked("P3_PRIL_E_POPULNENO"));
            for (const char *c : columns)
                QVERIFY2(empty(c), c);
            for (const char *c : boxes)
                QVERIFY2(!ticked(c), c);
            // All eight item panels of appendix 3 close with the box.
            QCOMPARE(notInState(groups("pnlPr3T", 8), false), QStringList());

            // Ticking again reopens the eight panels, but every column stays empty.
            press(QStringLiteral("chkPrilojenie3"));
            QVERIFY(ticked("P3_PRIL_E_POPULNENO"));
            for (const char *c : columns)
                QVERIFY2(empty(c), c);
            QCOMPARE(notInState(groups("pnlPr3T", 8), true), QStringList());
            // The companions, the two count panels and all three zone counts stay shut, because
            // the answers and boxes they depend on were all cleared.
            QCOMPARE(notInState(kCompanions + QStringList{QStringLiteral("pnlPr3T4Broi"),
                                                          QStringLiteral("pnlPr3T5Broi"),
                                                          QStringLiteral("edtP2_ZONA0_20_BROI"),
                                                          QStringLiteral("edtP2_ZONA1_21_BROI"),
                                                          QStringLiteral("edtP2_ZONA2_22_BROI")},
                                false),
                     QStringList());
        });
        // EditItem returns true when the edits are saved. The stored row then shows the appendix
        // ticked, its last state, with every listed column null.
        QVERIFY(m_form->EditItem(5));
        const QVariantMap stored = storedRow(5);
        QVERIFY(stored.value(QStringLiteral("P3_PRIL_E_POPULNENO")).toBool());
        for (const char *c : columns)
            QVERIFY2(stored.value(QLatin1String(c)).isNull(), c);
    }

    // A count left over under an answer that is not "Да" goes when the appendix is ticked.
    void tickingKeepsUnansweredCountsShut_data()
    {
        // The answer column holds 1 for "Да" and 2 for "Не"; a null QVariant stands for no answer
        // at all.
        QTest::addColumn<QVariant>("answer");
        QTest::newRow("no answer") << QVariant();
        QTest::newRow("answer Не") << QVariant(2);
        QTest::newRow("answer Да") << QVariant(1);
    }
    void tickingKeepsUnansweredCountsShut()
    {
        QFETCH(QVariant, answer);
        // Declaration 6 is stored with appendix 3 off but with a count of 4 left under the permits
        // answer.
        insertDeclaration(6,
                          {{"P3_PRIL_E_POPULNENO", false},
                           {"P3_RAZRESHENIA", answer},
                           {"P3_RAZRESHENIA_BROI", 4}});
        // Only the answer 1 keeps the count. With 2 or null it is cleared.
        const bool yes = answer.toInt() == 1;
        whenShownOn(kAppendix3, [&] {
            // While the appendix is off, the count is shut whatever the answer is.
            QVERIFY(!enabled(QStringLiteral("edtP3_RAZRESHENIA_BROI")));
            press(QStringLiteral("chkPrilojenie3"));
            // Trace: with answer 1 the count opens and its 4 survives. With 2 or null it stays
            // shut and the column becomes null.
            QCOMPARE(enabled(QStringLiteral("edtP3_RAZRESHENIA_BROI")), yes);
            QCOMPARE(value("P3_RAZRESHENIA_BROI").isNull(), !yes);
        });
        QVERIFY(m_form->EditItem(6));
        // The saved row shows the same outcome as the open form.
        QCOMPARE(storedRow(6).value(QStringLiteral("P3_RAZRESHENIA_BROI")).isNull(), !yes);
    }

    // Fills appendix 4 completely on a new declaration, then checks that unticking the appendix
    // empties it without a question and that ticking it again brings nothing back.
    void appendix4SwitchedOffEmptiesEverything()
    {
        int code = 0;
        whenShownOn(kAppendix4, [&] {
            // The page has thirteen item panels, all shut while the appendix is off.
            QCOMPARE(notInState(groups("pnlPr4T", 13), false), QStringList());
            press(QStringLiteral("chkPrilojenie4"));
            QCOMPARE(notInState(groups("pnlPr4T", 13), true), QStringList());
            press(QStringLiteral("chkP4_DOBIV_MIN_SUR"));
            press(QStringLiteral("chkP4_DOBIV_MORE"));
            // Each entry of appendix4Answers names a radio panel and its column. "Да" must store 1
            // in every such column.
            for (const AppendixAnswer &a : appendix4Answers())
                answer(QLatin1String(a.control), QStringLiteral("Да"));
            fill(QStringLiteral("edtP4_OSIG_SREDSTVA_BROI"), QStringLiteral("12"));
            for (const AppendixAnswer &a : appendix4Answers())
                QVERIFY2(value(a.column).toInt() == 1, a.column);
            // Scrolls back to the top so the screenshot starts at the appendix box.
            m_form->pageArea(kAppendix4)->verticalScrollBar()->setValue(0);
            shoot(QStringLiteral("appendix4-filled.png"));

            // Unticking clears both boxes, every answer and the count, and shuts all thirteen
            // panels.
            press(QStringLiteral("chkPrilojenie4"));
            QVERIFY(m_dialogs.shown.isEmpty());
            QVERIFY(!ticked("P4_PRIL_E_POPULNENO"));
            QVERIFY(!ticked("P4_DOBIV_MIN_SUR"));
            QVERIFY(!ticked("P4_DOBIV_MORE"));
            for (const AppendixAnswer &a : appendix4Answers())
                QVERIFY2(value(a.column).isNull(), a.column);
            QVERIFY(value("P4_OSIG_SREDSTVA_BROI").isNull());
            QCOMPARE(notInState(groups("pnlPr4T", 13), false), QStringList());
            // Ticking again reopens the page with every answer still null.
            press(QStringLiteral("chkPrilojenie4"));
            for (const AppendixAnswer &a : appendix4Answers())
                QVERIFY2(value(a.column).isNull(), a.column);
        });
        m_form->AddItem(code);
        QVERIFY(code > 0);
    }

    // Fills appendix 5 on a new declaration and checks the team count that follows its box, then
    // switches the appendix off and on again.
    void appendix5TeamAndSwitch()
    {
        int code = 0;
        whenShownOn(kAppendix5, [&] {
            // Appendix 5 has five item panels.
            QCOMPARE(notInState(groups("pnlPr5T", 5), false), QStringList());
            press(QStringLiteral("chkPrilojenie5"));
            QCOMPARE(notInState(groups("pnlPr5T", 5), true), QStringList());
            // The team count is shut until its box is ticked.
            QVERIFY(!enabled(QStringLiteral("edtP5_EKIP_AVAR_SIT_BROI")));
            answer(QStringLiteral("rdpnlP5_OCENKA_RISK"), QStringLiteral("Да"));
            answer(QStringLiteral("pnlP5_RS_VZRIVOOPASNA"), QStringLiteral("Не"));
            fill(QStringLiteral("edtP5_BROJ_RAB_LPS"), QStringLiteral("20"));
            // Presses every box listed by appendix5Measures. The team box is among them, since the
            // count is enabled once the loop ends.
            for (const char *column : appendix5Measures())
                press(QStringLiteral("chk") + QLatin1String(column));
            QVERIFY(enabled(QStringLiteral("edtP5_EKIP_AVAR_SIT_BROI")));
            fill(QStringLiteral("edtP5_EKIP_AVAR_SIT_BROI"), QStringLiteral("4"));
            fill(QStringLiteral("edtP5_ZDRAVNO_NABL"), QStringLiteral("18"));
            QCOMPARE(value("P5_EKIP_AVAR_SIT_BROI").toInt(), 4);
            // Brings item 5 into view with the default margins before the team screenshot.
            m_form->pageArea(kAppendix5)->ensureWidgetVisible(w(QStringLiteral("pnlPr5T5")));
            shoot(QStringLiteral("appendix5-team.png"));
            m_form->pageArea(kAppendix5)->verticalScrollBar()->setValue(0);
            shoot(QStringLiteral("appendix5-filled.png"));

            // Only the team's count goes with the team's box.
            press(QStringLiteral("chkP5_EKIP_AVAR_SIT"));
            QVERIFY(value("P5_EKIP_AVAR_SIT_BROI").isNull());
            QVERIFY(!enabled(QStringLiteral("edtP5_EKIP_AVAR_SIT_BROI")));
            QCOMPARE(value("P5_ZDRAVNO_NABL").toInt(), 18);
            QVERIFY(ticked("P5_AVAR_OBUCHENIE"));
            // The team box is ticked again with a new count of 3, so switching the appendix off
            // has that count to clear as well.
            press(QStringLiteral("chkP5_EKIP_AVAR_SIT"));
            fill(QStringLiteral("edtP5_EKIP_AVAR_SIT_BROI"), QStringLiteral("3"));

            // Unticking the appendix clears every measure, every answer and both counts without a
            // question.
            press(QStringLiteral("chkPrilojenie5"));
            QVERIFY(m_dialogs.shown.isEmpty());
            for (const char *column : appendix5Measures())
                QVERIFY2(!ticked(column), column);
            for (const char *column : {"P5_OCENKA_RISK",
                                       "P5_RS_VZRIVOOPASNA",
                                       "P5_BROJ_RAB_LPS",
                                       "P5_EKIP_AVAR_SIT_BROI",
                                       "P5_ZDRAVNO_NABL"})
                QVERIFY2(value(column).isNull(), column);
            QCOMPARE(notInState(groups("pnlPr5T", 5), false), QStringList());
            // After ticking again, the team count stays shut because its box was cleared with the
            // appendix.
            press(QStringLiteral("chkPrilojenie5"));
            QVERIFY(!enabled(QStringLiteral("edtP5_EKIP_AVAR_SIT_BROI")));
        });
        m_form->AddItem(code);
        QVERIFY(code > 0);
    }

    // A stored declaration opens with exactly what its answers call for enabled, and
    // opening it changes nothing, even where the stored values disagree with each other.
    void openingEnablesAsStored()
    {
        // Stores values that contradict each other: a count under a "Не" answer, a zone count
        // without its box, measure values next to "no measures", a count for an appendix that is
        // off, and a team count with its box false. Opening must show these values and not correct
        // them.
        insertDeclaration(9,
                          {{"P3_PRIL_E_POPULNENO", true},
                           {"P3_RAZRESHENIA", 1},
                           {"P3_RAZRESHENIA_BROI", 6},
                           {"P3_KOMP_LICA", 2},
                           {"P3_KOMP_LICA_BROI", 3},
                           {"P3_ZONA1_21", true},
                           {"P2_ZONA1_21_BROI", 2},
                           {"P2_ZONA2_22_BROI", 4},
                           {"P3_NE_SA_PREDPR_MERKI", true},
                           {"P3_SPAS_SAORAJ", true},
                           {"P3_SPAS_SAORAJ_TEXT", "Аварийни изходи"},
                           {"P3_RABOTNO_OBLEKLO_BROI", 5},
                           {"P4_PRIL_E_POPULNENO", false},
                           {"P4_PO_PROEKT", 1},
                           {"P4_OSIG_SREDSTVA_BROI", 3},
                           {"P5_PRIL_E_POPULNENO", true},
                           {"P5_EKIP_AVAR_SIT", false},
                           {"P5_EKIP_AVAR_SIT_BROI", 7}});
        // Snapshot of the stored row, compared with the row after saving to prove that opening and
        // saving changed nothing.
        const QVariantMap before = storedRow(9);
        whenShownOn(kAppendix3, [&] {
            QCOMPARE(notInState(groups("pnlPr3T", 8), true), QStringList());
            // Open: the permits count (answer 1), the zone 1 count (box stored ticked) and the
            // rescue text (box stored ticked, though "no measures" is also stored).
            QCOMPARE(notInState({QStringLiteral("edtP3_RAZRESHENIA_BROI"),
                                 QStringLiteral("edtP2_ZONA1_21_BROI"),
                                 QStringLiteral("edtP3_SPAS_SAORAJ_TEXT")},
                                true),
                     QStringList());
            // Shut: the competent-persons count (answer 2), zone counts whose boxes are not stored
            // ticked, and companions of measures not stored ticked.
            QCOMPARE(notInState({QStringLiteral("edtP3_KOMP_LICA_BROI"),
                                 QStringLiteral("edtP2_ZONA0_20_BROI"),
                                 QStringLiteral("edtP2_ZONA2_22_BROI"),
                                 QStringLiteral("edtP3_RABOTNO_OBLEKLO_BROI"),
                                 QStringLiteral("edtP3_KONTROL_RAB_SR_TEXT"),
                                 QStringLiteral("mmoP3_DRUGI_TEXT")},
                                false),
                     QStringList());
            // "Не са предприети мерки" stored: the seven boxes are shut.
            for (const CompanionMeasure &m : appendix3Measures())
                QVERIFY2(!enabled(QStringLiteral("chk") + QLatin1String(m.tick)), m.tick);
            // The "no measures" box itself stays open so it can be unticked.
            QVERIFY(enabled(QStringLiteral("chkP3_NE_SA_PREDPR_MERKI")));
            // The page takes its box's focus.
            QCOMPARE(QApplication::focusWidget(), w(QStringLiteral("chkPrilojenie3")));

            // Appendix 4 is stored off, so its panels are shut despite the stored answer and
            // count. Its switch box stays enabled.
            m_form->pcRazdeli()->setCurrentIndex(kAppendix4);
            QCOMPARE(notInState(groups("pnlPr4T", 13), false), QStringList());
            QVERIFY(enabled(QStringLiteral("chkPrilojenie4")));
            // Appendix 5 is stored on, so its panels open, but the team count stays shut because
            // its box is stored false.
            m_form->pcRazdeli()->setCurrentIndex(kAppendix5);
            QCOMPARE(notInState(groups("pnlPr5T", 5), true), QStringList());
            QVERIFY(!enabled(QStringLiteral("edtP5_EKIP_AVAR_SIT_BROI")));
            // Showing the stored values left the row unmodified, so nothing would be written back.
            QCOMPARE(rows2()->isModified(), false);
        });
        // Saving the unmodified row leaves DEKLARACIA2 exactly as it was before the editor opened.
        QVERIFY(m_form->EditItem(9));
        QCOMPARE(storedRow(9), before);
    }
};

// QTEST_MAIN builds the application object, runs every private slot of the class and returns the
// result as the exit code.
QTEST_MAIN(TestPageAppendix3To5)
#include "tst_pageappendix3_5.moc"
