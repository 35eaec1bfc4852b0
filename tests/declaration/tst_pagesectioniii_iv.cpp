// Pages "Раздел ІІІ" and "Раздел ІV" (parts I to IV) driven as a person uses them.
#include "bindings.h"
#include "columncatalogue.h"
#include "database.h"
#include "dialogs.h"
#include "fmdeklaraciaedit.h"
#include "items13to36.h"
#include "pagecaptions.h"
#include "pagetest.h"
#include "rowsource.h"
#include "satisfyingdeclaration.h"
#include "tablewriter.h"
#include "tdmvalidacii.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace kesp;
using namespace kesp::declaration;
using namespace kesp::storage;
namespace items = kesp::storage::items;

namespace {

// Index of the "Раздел ІІІ" page among the form's pages, passed to showPage, pageContent and
// pageArea; it counts from 0, as the page loop in infoButtonsOfClosedItemsStayUsable does.
constexpr int kPageIII = 2;
constexpr int kPageIV = 3;

} // namespace

// Drives the declaration edit form through its two middle pages as a person would, with clicks,
// typing and radio answers. It then checks what the row source holds before saving and what is
// stored after OK.
class TestPageSectionsIIIAndIV : public test::PageTest
{
    Q_OBJECT

    RowSource *rows() { return m_form->qryDataEdit(); }

private slots:
    // Runs once before the first test slot; init and cleanup then wrap every slot, including each
    // data row of a data-driven slot.
    void initTestCase() { useFusion(); }
    // Runs before each test slot, so every slot starts from freshly opened state and no test sees
    // another's edits.
    void init() { openAll(true); }
    void cleanup() { closeAll(); }

    // Every field of items 21 to 36 has its control on page IV with the catalogue's code.
    void everyFieldHasItsControl()
    {
        // Maps column name to binding, keeping only bindings on this form's declaration row
        // source, so a same-named column of another source cannot stand in. A column bound twice
        // keeps the last binding inserted.
        QHash<QString, Binding *> bound;
        for (Binding *b : form().bindings().all())
            if (b->rows() == rows())
                bound.insert(b->column(), b);
        // Walks every catalogue column of DEKLARACIA and keeps those with prefix "III_" or "IV_1_"
        // to "IV_4_". For example "III_14_1" must sit on page III and "IV_2_GLAVA_BROI" on page
        // IV, while later parts are skipped.
        for (const ColumnDef *c : ColumnCatalogue::columns(QStringLiteral("DEKLARACIA"))) {
            const QString column = c->columnName();
            const bool sectionIII = column.startsWith(QLatin1String("III_"));
            const bool partsIToIV = column.startsWith(QLatin1String("IV_1_")) ||
                                    column.startsWith(QLatin1String("IV_2_")) ||
                                    column.startsWith(QLatin1String("IV_3_")) ||
                                    column.startsWith(QLatin1String("IV_4_"));
            // The count of electric current is carried in the file but shown nowhere.
            if (!(sectionIII || partsIToIV) || column == QLatin1String("IV_1_ELTOK_BROI"))
                continue;
            // value() gives a null pointer for a column with no binding, so the check fails and
            // names the column.
            Binding *b = bound.value(column);
            QVERIFY2(b, qPrintable(column));
            // The binding's field code must match the catalogue's exactly, since marks and rules
            // are keyed by these codes.
            QCOMPARE(b->fieldCode(), c->fieldCode);
            // isAncestorOf holds for controls nested at any depth inside the page, so group boxes
            // in between do not matter.
            QVERIFY2(
                form().pageContent(sectionIII ? kPageIII : kPageIV)->isAncestorOf(b->control()),
                qPrintable(column));
        }
        // One spot check reads the code from the control's own "fieldCode" property rather than
        // through its binding.
        QCOMPARE(w(QStringLiteral("edtIV_1_ION_LACHENIA"))->property("fieldCode").toInt(), 213);
        // The manual-handling total is computed, so it is read-only and left out of the tab chain.
        auto *total = w<QLineEdit>(QStringLiteral("edtIV_3_BROI_RRT"));
        QVERIFY(total->isReadOnly());
        QVERIFY(!(total->focusPolicy() & Qt::TabFocus));
        // The typed totals of item 22 are plain integers, not computed.
        QVERIFY(!w<QLineEdit>(QStringLiteral("edtIV_1_RABOTA_OTKRITO_O"))->isReadOnly());
        // Each shows the catalogue's caption of its column; the count of item 26 is "Брой"
        // under the item's title, which is its column's caption.
        KESP_VERIFY_CAPTIONS(form(), kPageIII);
        // The item 26 count is excluded here because, as said above, its caption is "Брой" rather
        // than its column's caption.
        KESP_VERIFY_CAPTIONS(form(), kPageIV, {QStringLiteral("edtIV_2_LPS_BROI")});
    }

    // Each row lists the info codes expected in the order findChildren returns the page's tool
    // buttons.
    void infoButtonsOpenTheirTexts_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QList<int>>("codes");
        QTest::newRow("Раздел ІІІ") << kPageIII << QList<int>{11, 12};
        QTest::newRow("Раздел ІV")
            << kPageIV << QList<int>{13, 14, 15, 40, 41, 36, 16, 17, 18, 42, 19};
    }
    // Clicks every tool button on the page and records the code each one hands to the form's info
    // hook.
    void infoButtonsOpenTheirTexts()
    {
        QFETCH(int, page);
        QFETCH(QList<int>, codes);
        QList<int> opened;
        // The hook replaces the form's opening of the text, so a click only appends its code and
        // no window appears.
        form().infoHook = [&](int code) { opened << code; };
        const auto buttons = form().pageContent(page)->findChildren<QToolButton *>();
        for (QToolButton *b : buttons)
            QTest::mouseClick(b, Qt::LeftButton);
        // Part V onwards may add its own buttons after these.
        QCOMPARE(opened.mid(0, codes.size()), codes);
    }

    // The help of an item is readable before the item is switched on: on every page of a
    // new declaration each info button is usable, sits where its item's layout put it, and
    // opens its text; item 30's stays so while its item is closed and after it opens.
    void infoButtonsOfClosedItemsStayUsable()
    {
        // The lambda passed to whenShown runs once the form that EditItem opens below is on
        // screen. It ends with a click on Cancel, which closes the form so EditItem can return.
        insertDeclaration(23);
        whenShown([&] {
            QList<int> opened;
            form().infoHook = [&](int code) { opened << code; };
            int closed = 0;
            // Every page of the tab control is visited, not only III and IV, because the rule
            // covers every info button.
            for (int page = 0; page < form().pcRazdeli()->count(); ++page) {
                showPage(page);
                QWidget *content = form().pageContent(page);
                for (QToolButton *b : content->findChildren<QToolButton *>()) {
                    // Tool buttons without a positive "infoCode" property read as 0 and are
                    // skipped; they are not info buttons.
                    const int code = b->property("infoCode").toInt();
                    if (code <= 0)
                        continue;
                    const QString name = b->objectName();
                    // Each info button has a placeholder widget named after it plus "Slot" that
                    // takes its place in the layout. The button covers that slot without being its
                    // child: a disabled parent disables its children, so only this arrangement
                    // lets the button stay enabled while its slot is closed.
                    auto *slot = content->findChild<QWidget *>(name + QStringLiteral("Slot"));
                    QVERIFY2(slot, qPrintable(name));
                    // A disabled slot means its item is closed; these are counted to prove the
                    // loop really met closed items.
                    closed += slot->isEnabled() ? 0 : 1;
                    QVERIFY2(b->isEnabled(), qPrintable(name));
                    QVERIFY2(b->isVisible(), qPrintable(name));
                    // geometry() is in the button's parent's coordinates, so comparing it with the
                    // slot's rectangle in page-content coordinates holds when the button's parent
                    // is the page content.
                    QCOMPARE(b->geometry(), QRect(slot->mapTo(content, QPoint()), slot->size()));
                    // Cleared before each click so exactly one code, the button's own, must come
                    // from it.
                    opened.clear();
                    QTest::mouseClick(b, Qt::LeftButton);
                    QCOMPARE(opened, QList<int>{code});
                }
            }
            // Items 30 to 32 and 34 to 36 are closed in a new declaration, and more.
            QVERIFY2(closed >= 2, qPrintable(QString::number(closed)));

            // Item 30 is checked once more by name, both while closed and after it opens.
            showPage(kPageIV);
            auto *item = w<QGroupBox>(QStringLiteral("grpIV30"));
            auto *info = w<QToolButton>(QStringLiteral("btnInfo16"));
            QVERIFY(!item->isEnabled());
            QVERIFY(info->isEnabled());
            // Over the item's title row, where a person looks for it.
            const QRect itemArea(item->mapTo(form().pageContent(kPageIV), QPoint()), item->size());
            // The button must lie wholly inside the closed item's rectangle, over its title row.
            QVERIFY(itemArea.contains(info->geometry()));
            // Scrolls the item into view so the picture taken next shows it.
            form().pageArea(kPageIV)->ensureWidgetVisible(item);
            shoot(QStringLiteral("i29-closed-item-help.png"));
            // Answering "ДА" to item 29 opens item 30; the button must keep its state and place
            // through that change.
            answer(QStringLiteral("rdpnlIV_3_OCENEN_RISK"), items::Yes);
            QVERIFY(item->isEnabled());
            QVERIFY(info->isEnabled());
            QVERIFY(QRect(item->mapTo(form().pageContent(kPageIV), QPoint()), item->size())
                        .contains(info->geometry()));
            // Cancel closes the form without storing anything.
            QTest::mouseClick(form().btnCancel(), Qt::LeftButton);
        });
        form().EditItem(23);
    }

    // A box's wrapping caption acts as the box's own text would: it shows the box's
    // marking colour, greys with the box, and a click on it clicks the box.
    void wrappedCaptionFollowsItsBox()
    {
        // The box carries no text of its own; its caption is a separate label tied to it as buddy.
        auto *box = w<QCheckBox>(QStringLiteral("chkIII_13"));
        auto *caption = w<QLabel>(QStringLiteral("lblIII_13"));
        QVERIFY(box->text().isEmpty());
        QCOMPARE(caption->buddy(), box);
        // Marking the box red must carry over to the caption, so a marked field shows its colour
        // on the words a person reads.
        QPalette marked = box->palette();
        marked.setColor(QPalette::WindowText, QColor(255, 0, 0));
        box->setPalette(marked);
        QCOMPARE(caption->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        // Disabling the box greys the caption too, and a click on the greyed caption must leave
        // the box unticked.
        box->setEnabled(false);
        QVERIFY(!caption->isEnabled());
        QTest::mouseClick(caption, Qt::LeftButton);
        QVERIFY(!box->isChecked());
        box->setEnabled(true);
        QVERIFY(caption->isEnabled());
        // Once the box is enabled again, one click on the caption must emit exactly one clicked
        // signal from the box.
        QSignalSpy clicked(box, &QCheckBox::clicked);
        QTest::mouseClick(caption, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
    }

    // Item 14: one body at most; opening shows only the ticked one open.
    void item14OneBodyAtMost()
    {
        // Two declarations: 10 with no body ticked and 11 with body 3 ticked, to check both
        // editing and reopening.
        insertDeclaration(10);
        insertDeclaration(11, {{QStringLiteral("III_14_3"), true}});
        const QStringList bodies{QStringLiteral("chkIII_14_1"),
                                 QStringLiteral("chkIII_14_2"),
                                 QStringLiteral("chkIII_14_3")};
        whenShown([&] {
            showPage(kPageIII);
            // Ticking body 2 closes bodies 1 and 3; unticking it reopens all three; ticking body 1
            // then closes 2 and 3.
            click(bodies[1]);
            QVERIFY(!enabled(bodies[0]) && enabled(bodies[1]) && !enabled(bodies[2]));
            click(bodies[1]);
            QVERIFY(enabled(bodies[0]) && enabled(bodies[1]) && enabled(bodies[2]));
            click(bodies[0]);
            QVERIFY(enabled(bodies[0]) && !enabled(bodies[1]) && !enabled(bodies[2]));
            // OK stores the edit, after which EditItem returns true and the stored flags read 1
            // for body 1 and 0 for body 2.
            QTest::mouseClick(form().btnOK(), Qt::LeftButton);
        });
        QVERIFY(form().EditItem(10));
        QCOMPARE(stored(QStringLiteral("III_14_1"), 10).toInt(), 1);
        QCOMPARE(stored(QStringLiteral("III_14_2"), 10).toInt(), 0);

        // A fresh form replaces the used one; the unique_ptr destroys the old form, so the next
        // opening starts clean.
        m_form = std::make_unique<TfmDeklaraciaEdit>();
        whenShown([&] {
            // Opening declaration 11 shows only its ticked body 3 open and the other two closed.
            QVERIFY(!enabled(bodies[0]) && !enabled(bodies[1]) && enabled(bodies[2]));
            QTest::mouseClick(form().btnCancel(), Qt::LeftButton);
        });
        form().EditItem(11);
    }

    // Unticking a box empties and closes what it opens; ticking again opens it empty.
    void untickingEmptiesItsCounts_data()
    {
        // Each row gives a box's column, the columns it opens and their controls; control names
        // are "edt" plus the column.
        QTest::addColumn<QString>("tick");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QStringList>("controls");
        QTest::newRow("dust") << "IV_1_PRAH" << QStringList{"IV_1_PRAH_BROI"}
                              << QStringList{"edtIV_1_PRAH_BROI"};
        QTest::newRow("outdoor work") << "IV_1_RABOTA_OTKRITO"
                                      << QStringList{"IV_1_RABOTA_OTKRITO_O",
                                                     "IV_1_RABOTA_OTKRITO_M",
                                                     "IV_1_RABOTA_OTKRITO_J"}
                                      << QStringList{"edtIV_1_RABOTA_OTKRITO_O",
                                                     "edtIV_1_RABOTA_OTKRITO_M",
                                                     "edtIV_1_RABOTA_OTKRITO_J"};
        QTest::newRow("head protection")
            << "IV_2_GLAVA" << QStringList{"IV_2_GLAVA_BROI"} << QStringList{"edtIV_2_GLAVA_BROI"};
    }
    void untickingEmptiesItsCounts()
    {
        QFETCH(QString, tick);
        QFETCH(QStringList, columns);
        QFETCH(QStringList, controls);
        // The controls are checked as enabled first, so the written declaration must already have
        // each of these boxes ticked.
        test::writeSatisfyingDeclaration(db(), 20);
        whenShown([&] {
            showPage(kPageIV);
            for (const QString &c : controls)
                QVERIFY(enabled(c));
            // The box's name is "chk" plus its column, so "IV_1_PRAH" gives "chkIV_1_PRAH"; this
            // click unticks it.
            click(QStringLiteral("chk") + tick);
            // The counts are emptied in the row source at once, not only when the form is saved.
            for (const QString &c : columns)
                QVERIFY2(rows()->value(c).isNull(), qPrintable(c));
            for (const QString &c : controls) {
                QVERIFY(!enabled(c));
                QVERIFY(w<QLineEdit>(c)->text().isEmpty());
            }
            // Ticking again reopens the controls still empty; the earlier counts are not brought
            // back.
            click(QStringLiteral("chk") + tick);
            for (const QString &c : controls) {
                QVERIFY(enabled(c));
                QVERIFY(w<QLineEdit>(c)->text().isEmpty());
            }
            QTest::mouseClick(form().btnOK(), Qt::LeftButton);
        });
        // After OK the stored counts are null as well.
        QVERIFY(form().EditItem(20));
        for (const QString &c : columns)
            QVERIFY(stored(c, 20).isNull());
    }

    // Shift work ticked without its count is marked; unticking it empties the count and
    // takes the mark away at once.
    void untickingShiftWorkRechecksItsRule()
    {
        // In the written declaration shift work is unticked, so the first click ticks it and opens
        // its count.
        test::writeSatisfyingDeclaration(db(), 21);
        whenShown([&] {
            showPage(kPageIV);
            click(QStringLiteral("chkIV_1_RABOTA_SMENI"));
            QVERIFY(enabled(QStringLiteral("edtIV_1_RABOTA_SMENI_BROI")));
            // Right after ticking, the empty count's field is marked by its rule, before anything
            // is typed.
            QVERIFY(m_engine->fieldMarks().isMarkedBy(201, 269));
            // Typing a count of 4 removes the mark straight away, without leaving the field.
            fill(QStringLiteral("edtIV_1_RABOTA_SMENI_BROI"), QStringLiteral("4"));
            QVERIFY(!m_engine->fieldMarks().isMarked(201));
            // Unticking empties the count and must not leave a mark behind on either field code
            // checked below.
            click(QStringLiteral("chkIV_1_RABOTA_SMENI"));
            QVERIFY(rows()->value(QStringLiteral("IV_1_RABOTA_SMENI_BROI")).isNull());
            QVERIFY(!m_engine->fieldMarks().isMarked(201));
            QVERIFY(!m_engine->fieldMarks().isMarked(326));
            QTest::mouseClick(form().btnCancel(), Qt::LeftButton);
        });
        form().EditItem(21);
    }

    // "Не се извършва РРТ" empties items 30 to 32 and closes them; "ДА" opens them empty.
    void noManualHandlingEmptiesItems30To32()
    {
        // Item 31 gets another measure with a text, so the clearing below has a filled text to
        // empty.
        test::writeSatisfyingDeclaration(
            db(), 22, {{"IV_3_DRUGI", true}, {"IV_3_DRUGI_TEXT", "ротация"}});
        const QStringList groups{
            QStringLiteral("grpIV30"), QStringLiteral("grpIV31"), QStringLiteral("grpIV32")};
        whenShown([&] {
            showPage(kPageIV);
            for (const QString &g : groups)
                QVERIFY(enabled(g));
            // Answering "Не се извършва РРТ" closes items 30 to 32 and empties their values in the
            // row source at once.
            answer(QStringLiteral("rdpnlIV_3_OCENEN_RISK"), items::Neither);
            for (const QString &g : groups)
                QVERIFY(!enabled(g));
            for (const char *c : {"IV_3_BROI_RRT",
                                  "IV_3_BROI_RRT_M",
                                  "IV_3_BROI_RRT_J",
                                  "IV_3_MED_OCENKA_BROI",
                                  "IV_3_DRUGI_TEXT",
                                  "IV_3_TEHN_SREDSTVA"})
                QVERIFY2(rows()->value(QLatin1String(c)).isNull(), c);
            // Boxes are cleared to false; a null value also reads false through toBool, so either
            // state passes.
            for (const char *c : {"IV_3_NE_SA_PREDPRIETI_MERKI",
                                  "IV_3_PREDPRIETI_MERKI_ORG",
                                  "IV_3_PREDPRIETI_MERKI_TECH",
                                  "IV_3_KONSULTACII",
                                  "IV_3_OBUCHENIE",
                                  "IV_3_INFO",
                                  "IV_3_DRUGI"})
                QVERIFY2(!rows()->value(QLatin1String(c)).toBool(), c);
            QVERIFY(w<QLineEdit>(QStringLiteral("edtIV_3_BROI_RRT_M"))->text().isEmpty());

            // "ДА" reopens the groups with the counts still empty; the old values are not
            // restored.
            answer(QStringLiteral("rdpnlIV_3_OCENEN_RISK"), items::Yes);
            for (const QString &g : groups)
                QVERIFY(enabled(g));
            QVERIFY(w<QLineEdit>(QStringLiteral("edtIV_3_BROI_RRT"))->text().isEmpty());
            QVERIFY(w<QLineEdit>(QStringLiteral("edtIV_3_MED_OCENKA_BROI"))->text().isEmpty());
            // Inside item 31 the boxes open as their own states say.
            QVERIFY(enabled(QStringLiteral("chkIV_3_PREDPRIETI_MERKI_ORG")));
            // Training stays closed because, as noMeasuresClearsTheOthers shows, it opens only
            // once a measure such as the organisational one is ticked.
            QVERIFY(!enabled(QStringLiteral("chkIV_3_OBUCHENIE")));
            QVERIFY(!enabled(QStringLiteral("edtIV_3_TEHN_SREDSTVA")));
            QTest::mouseClick(form().btnOK(), Qt::LeftButton);
        });
        // After OK the "ДА" answer is stored and the emptied total stays null.
        QVERIFY(form().EditItem(22));
        QCOMPARE(stored(QStringLiteral("IV_3_OCENEN_RISK"), 22).toInt(), items::Yes);
        QVERIFY(stored(QStringLiteral("IV_3_BROI_RRT"), 22).isNull());
    }

    // A new declaration has no answer to item 29: items 30 to 32 are closed.
    void newDeclarationHasItems30To32Closed()
    {
        // Declaration 23 is inserted with no answers, as a new one would be.
        insertDeclaration(23);
        whenShown([&] {
            // Items 34 to 36 are closed too, since item 33's answer is also missing; the dust
            // count is closed while its box is unticked.
            for (const char *g : {"grpIV30", "grpIV31", "grpIV32", "grpIV34", "grpIV35", "grpIV36"})
                QVERIFY2(!enabled(QLatin1String(g)), g);
            QVERIFY(!enabled(QStringLiteral("edtIV_1_PRAH_BROI")));
            QTest::mouseClick(form().btnCancel(), Qt::LeftButton);
        });
        form().EditItem(23);
    }

    // Men 5 and women 2 make 7; the total cannot be typed into.
    void manualHandlingTotal()
    {
        // The answer "No" still leaves items 30 to 32 open, so the counts can be typed.
        insertDeclaration(24, {{QStringLiteral("IV_3_OCENEN_RISK"), items::No}});
        whenShown([&] {
            showPage(kPageIV);
            // The total follows each typed count: men 5 plus women 2 gives 7, both on screen and
            // in the row source.
            fill(QStringLiteral("edtIV_3_BROI_RRT_M"), QStringLiteral("5"));
            fill(QStringLiteral("edtIV_3_BROI_RRT_J"), QStringLiteral("2"));
            auto *total = w<QLineEdit>(QStringLiteral("edtIV_3_BROI_RRT"));
            QCOMPARE(total->text(), QStringLiteral("7"));
            QCOMPARE(rows()->value(QStringLiteral("IV_3_BROI_RRT")).toInt(), 7);
            total->setFocus();
            // A typed 9 changes nothing, because the total is read-only.
            QTest::keyClick(total, Qt::Key_9);
            QCOMPARE(total->text(), QStringLiteral("7"));
            // Tab from the women's count does not stop on the total.
            QVERIFY(!(total->focusPolicy() & Qt::TabFocus));
            // The computed total is stored as 7 after OK, not just shown.
            QTest::mouseClick(form().btnOK(), Qt::LeftButton);
        });
        QVERIFY(form().EditItem(24));
        QCOMPARE(stored(QStringLiteral("IV_3_BROI_RRT"), 24).toInt(), 7);
    }

    // Men and women that would not fit one count together are refused with a message.
    void manualHandlingTotalBeyondACount()
    {
        // 2147483647 is the largest 32-bit int, so men alone still fit in one count.
        insertDeclaration(25, {{QStringLiteral("IV_3_OCENEN_RISK"), items::Yes}});
        whenShown([&] {
            showPage(kPageIV);
            fill(QStringLiteral("edtIV_3_BROI_RRT_M"), QStringLiteral("2147483647"));
            QVERIFY(m_dialogs.shown.isEmpty());
            // Women 1 would make 2147483648, one past that limit: exactly one message appears and
            // it names the limit.
            fill(QStringLiteral("edtIV_3_BROI_RRT_J"), QStringLiteral("1"));
            QCOMPARE(m_dialogs.shown.size(), 1);
            QVERIFY(m_dialogs.shown.first().text.contains(QStringLiteral("2147483647")));
            // The refused count stays null, and the total keeps the men's 2147483647 alone.
            QVERIFY(rows()->value(QStringLiteral("IV_3_BROI_RRT_J")).isNull());
            QCOMPARE(rows()->value(QStringLiteral("IV_3_BROI_RRT")).toLongLong(), 2147483647LL);
            QTest::mouseClick(form().btnCancel(), Qt::LeftButton);
        });
        form().EditItem(25);
    }

    // "не са предприети мерки" clears the other measures and their texts.
    void noMeasuresClearsTheOthers()
    {
        // The "other" measure and its text start filled, so their clearing can be seen.
        test::writeSatisfyingDeclaration(
            db(), 26, {{"IV_3_DRUGI", true}, {"IV_3_DRUGI_TEXT", "ротация"}});
        whenShown([&] {
            showPage(kPageIV);
            QVERIFY(enabled(QStringLiteral("edtIV_3_DRUGI_TEXT")));
            // Ticking "не са предприети мерки" unticks and closes the six other measures and
            // empties both texts.
            click(QStringLiteral("chkIV_3_NE_SA_PREDPRIETI_MERKI"));
            for (const char *c : {"IV_3_PREDPRIETI_MERKI_ORG",
                                  "IV_3_PREDPRIETI_MERKI_TECH",
                                  "IV_3_KONSULTACII",
                                  "IV_3_OBUCHENIE",
                                  "IV_3_INFO",
                                  "IV_3_DRUGI"}) {
                QVERIFY2(!rows()->value(QLatin1String(c)).toBool(), c);
                QVERIFY2(!enabled(QStringLiteral("chk") + QLatin1String(c)), c);
            }
            QVERIFY(rows()->value(QStringLiteral("IV_3_TEHN_SREDSTVA")).isNull());
            QVERIFY(rows()->value(QStringLiteral("IV_3_DRUGI_TEXT")).isNull());
            QVERIFY(w<QPlainTextEdit>(QStringLiteral("edtIV_3_TEHN_SREDSTVA"))
                        ->toPlainText()
                        .isEmpty());
            QVERIFY(!enabled(QStringLiteral("edtIV_3_TEHN_SREDSTVA")));
            QVERIFY(!enabled(QStringLiteral("edtIV_3_DRUGI_TEXT")));

            // Unticking reopens only the organisational and technical measures. The information
            // box stays closed until one of those is ticked, and the "other" text stays closed
            // because its box was cleared.
            click(QStringLiteral("chkIV_3_NE_SA_PREDPRIETI_MERKI"));
            QVERIFY(enabled(QStringLiteral("chkIV_3_PREDPRIETI_MERKI_ORG")));
            QVERIFY(enabled(QStringLiteral("chkIV_3_PREDPRIETI_MERKI_TECH")));
            QVERIFY(!enabled(QStringLiteral("chkIV_3_INFO")));
            click(QStringLiteral("chkIV_3_PREDPRIETI_MERKI_ORG"));
            QVERIFY(enabled(QStringLiteral("chkIV_3_INFO")));
            QVERIFY(!enabled(QStringLiteral("edtIV_3_DRUGI_TEXT")));
            QTest::mouseClick(form().btnCancel(), Qt::LeftButton);
        });
        form().EditItem(26);
    }

    // "Няма такива раб. места" empties items 34 to 36 and is stored at once.
    void noScreenWorkEmptiesItems34To36()
    {
        // Answering "Няма такива раб. места" to item 33 stores the answer in the row source at
        // once.
        test::writeSatisfyingDeclaration(db(), 27);
        whenShown([&] {
            showPage(kPageIV);
            answer(QStringLiteral("rdpnlIV_4_VIDEO_DISPLEI"), items::Neither);
            QCOMPARE(rows()->value(QStringLiteral("IV_4_VIDEO_DISPLEI")).toInt(), items::Neither);
            // All five values of items 34 to 36 become null and their controls close.
            for (const char *c : {"IV_4_OBSHT_BROI",
                                  "IV_4_NAD_POLOVINATA_RV",
                                  "IV_4_PREGLED_OCHI",
                                  "IV_4_PREGLED_OCHI_OPLAKVANE",
                                  "IV_4_OSIGURENI_SREDSTVA_KOR"}) {
                QVERIFY2(rows()->value(QLatin1String(c)).isNull(), c);
                QVERIFY2(!enabled(QStringLiteral("edt") + QLatin1String(c)), c);
            }
            // Nothing is left marked: the counts are no longer asked for.
            QVERIFY(!m_engine->fieldMarks().isMarked(36));
            QVERIFY(!m_engine->fieldMarks().isMarked(37));
            QTest::mouseClick(form().btnOK(), Qt::LeftButton);
        });
        // After OK the answer is stored and item 35's value stays null.
        QVERIFY(form().EditItem(27));
        QCOMPARE(stored(QStringLiteral("IV_4_VIDEO_DISPLEI"), 27).toInt(), items::Neither);
        QVERIFY(stored(QStringLiteral("IV_4_PREGLED_OCHI"), 27).isNull());
    }

    // Both pages filled in: nothing is wider than the page; section III needs no scrolling.
    // With KESP_SHOTS set, the pages are saved there as pictures.
    void filledPagesFit_data()
    {
        // Each row names a page and the picture file it is saved to when pictures are wanted.
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("file");
        QTest::newRow("Раздел ІІІ") << kPageIII << QStringLiteral("section-iii.png");
        QTest::newRow("Раздел ІV") << kPageIV << QStringLiteral("section-iv-parts-i-iv.png");
    }
    void filledPagesFit()
    {
        QFETCH(int, page);
        QFETCH(QString, file);
        // An extra long "other" text and a filled radiation count make the page as wide and tall
        // as a real filled declaration.
        test::writeSatisfyingDeclaration(db(),
                                         30,
                                         {{"IV_1_DRUGI", true},
                                          {"IV_1_DRUGI_TEXT", "работа в близост до движещи се МПС"},
                                          {"IV_1_ION_LACHENIA", true},
                                          {"IV_1_ION_LACHENIA_BROI", 2}});
        whenShown([&] {
            showPage(page);
            QScrollArea *area = form().pageArea(page);
            QWidget *content = form().pageContent(page);
            // The content's minimum width must fit the viewport, so no horizontal scrolling is
            // ever needed.
            QVERIFY(content->minimumSizeHint().width() <= area->viewport()->width());
            // Only section III must also fit vertically; section IV may scroll.
            if (page == kPageIII)
                QVERIFY(!area->verticalScrollBar()->isVisible());
            // An unset or empty KESP_SHOTS skips the pictures; otherwise the folder is created if
            // missing.
            const QString folder = qEnvironmentVariable("KESP_SHOTS");
            if (!folder.isEmpty()) {
                QDir().mkpath(folder);
                // The whole page, not just what the window shows of it.
                const QSize full(area->viewport()->width(),
                                 content->heightForWidth(area->viewport()->width()) > 0
                                     ? content->heightForWidth(area->viewport()->width())
                                     : content->sizeHint().height());
                // With widget resizing on, the scroll area would size the content back to its
                // viewport. It is turned off so the content can take its full height
                // (heightForWidth, or sizeHint when that gives -1) and is turned back on after the
                // grab.
                area->setWidgetResizable(false);
                content->resize(full);
                // The content is saved under the row's file name and the whole window under the
                // same name with "window-" in front.
                QVERIFY(content->grab().save(QDir(folder).filePath(file)));
                QVERIFY(
                    form().grab().save(QDir(folder).filePath(QStringLiteral("window-") + file)));
                area->setWidgetResizable(true);
            }
            QTest::mouseClick(form().btnCancel(), Qt::LeftButton);
        });
        // Opens declaration 30; the callback above runs once the form is shown.
        form().EditItem(30);
    }
};

// Creates the application object and runs every private slot in turn, each data row as a separate
// run.
QTEST_MAIN(TestPageSectionsIIIAndIV)
#include "tst_pagesectioniii_iv.moc"
