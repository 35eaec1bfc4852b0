/*
 * Qt Test suite that runs the declaration editor form against a test database file and checks what
 * a user's actions leave in its widgets, its two edit rows and the stored tables. Before each
 * test, init rewrites the links and texts of rules 21 and 23, opens the rules and the editor, and
 * adds test controls to pages 3 and 6 through PageBuilder; cleanup closes everything after each
 * test. Most tests seed rows with insertDeclaration, queue answers in m_dialogs, and pass
 * whenShown a lambda of clicks, typing and checks that runs while AddItem or EditItem holds the
 * window open. After the window closes, they compare the questions shown, the return value and the
 * stored columns.
 */
#include "bindings.h"
#include "characterlimitvalidator.h"
#include "characters.h"
#include "database.h"
#include "dialogs.h"
#include "fmdeklaraciaedit.h"
#include "listmodel.h"
#include "pagebuilder.h"
#include "pagetest.h"
#include "rowsource.h"
#include "tablewriter.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>

using namespace kesp;
using namespace kesp::declaration;
using namespace kesp::storage;

namespace {

// The exact wording of the form's cancel question, including its "\n\r" pairs; tests compare
// m_dialogs.texts() with it, so it must change together with the form's text.
const QString kConfirmCancel = QStringLiteral(
    "Излизането с \"Отказ\" ще доведе до загуба на последните промени\n\rв текущия "
    "Раздел/Приложение!\n\r\n\rСигурни ли сте, че желаете да излезете от прозореца?");
// Text JvLabel1 must carry once the first Timer1 tick after an automatic save shows it.
const QString kAutoSave = QStringLiteral("Автоматично записване на данните...");
// Only the start of the diagnostic dump message is compared; the rest lists values and is checked
// by one contained pair.
const QString kDumpTitle = QStringLiteral(
    "Стойности на различните параметри в едит куерито на \"Редактиране на декларация\"");
// init writes this into PRAVILA as rule 21's INFO_TEXT, so the rule list and the violation report
// can be compared with it exactly.
const QString kText21 =
    QStringLiteral("Раздел IV, т. 26 - Полето \"Брой\" е задължително при отговор \"ДА\".");
// Same for rule 23; both texts differ only in the item number, so any comparison with them must be
// exact.
const QString kText23 =
    QStringLiteral("Раздел IV, т. 27 - Полето \"Брой\" е задължително при отговор \"ДА\".");

// Background the form gives to a field or group that a violated rule marks.
const QColor kPink(255, 230, 242);
// Colour of a violated rule's line in reValidacii and of the auto-save label before it fades.
const QColor kRed(255, 0, 0);

// The two main tables and the six detail tables that insertDetailRows fills; a declaration counts
// as gone only when none of them keeps a row with its code.
const QStringList kAllTables = {
    QStringLiteral("DEKLARACIA"),
    QStringLiteral("DEKLARACIA2"),
    QStringLiteral("I_UPRAVLIAVASHTI"),
    QStringLiteral("II_KID"),
    QStringLiteral("II_PODRAZDELENIEA"),
    QStringLiteral("IV_POCHIVKI"),
    QStringLiteral("P2_4_CAS"),
    QStringLiteral("P2_11_CAS"),
};

// The ten controls of the test page's appendix panel, cleared together.
const QStringList kPanelColumns = {
    QStringLiteral("P3_OCENKA_RISK"),
    QStringLiteral("P3_PRAVILA"),
    QStringLiteral("P3_OBUCHENIE"),
    QStringLiteral("P3_RAZRESHENIA"),
    QStringLiteral("P3_RAZRESHENIA_BROI"),
    QStringLiteral("P3_KOMP_LICA"),
    QStringLiteral("P3_KOMP_LICA_BROI"),
    QStringLiteral("P3_ZONA0_20"),
    QStringLiteral("P3_KONTROL_RAB_SR_TEXT"),
    QStringLiteral("P3_DRUGI_TEXT"),
};

} // namespace

// Each private slot below is one test; m_editedKeys collects the keys the edit callback of
// listButtonsCallTheRowDialog receives and is emptied in init, so keys never carry over between
// tests.
class TestDeklaraciaEdit : public test::PageTest
{
    Q_OBJECT

    QList<int> m_editedKeys;

    // A declaration written as an earlier session would have left it.
    void
    insertDeclaration(int code, const QVariantMap &values1 = {}, const QVariantMap &values2 = {})
    {
        // The maps are copied so the key can be forced into both; a DEKLARACIA_CODE the caller
        // passes is overwritten, and DOCUMENT_TYPE 1 goes only into the first row.
        QVariantMap v1 = values1, v2 = values2;
        v1.insert(QStringLiteral("DEKLARACIA_CODE"), code);
        v1.insert(QStringLiteral("DOCUMENT_TYPE"), 1);
        v2.insert(QStringLiteral("DEKLARACIA_CODE"), code);
        // The editor reads both rows by the same code, so both are always written, even when
        // values2 is empty.
        insertRow(db(), QStringLiteral("DEKLARACIA"), v1);
        insertRow(db(), QStringLiteral("DEKLARACIA2"), v2);
    }
    // One row per detail table with only the code filled; together with insertDeclaration this
    // gives every table in kAllTables exactly one row for that code, which deleteItemAsks and
    // abandonedNewDeclarationLeavesNothing count on.
    void insertDetailRows(int code)
    {
        for (const QString &t : {QStringLiteral("I_UPRAVLIAVASHTI"),
                                 QStringLiteral("II_KID"),
                                 QStringLiteral("II_PODRAZDELENIEA"),
                                 QStringLiteral("IV_POCHIVKI"),
                                 QStringLiteral("P2_4_CAS"),
                                 QStringLiteral("P2_11_CAS")})
            insertRow(db(), t, {{QStringLiteral("DEKLARACIA_CODE"), code}});
    }

    // Reads the foreground of the block's first fragment only, so a line whose colour changed part
    // way through would report only the colour of its start.
    static QColor colourOf(const QTextBlock &block)
    {
        return block.begin().fragment().charFormat().foreground().color();
    }

    // Adds controls to pages 3 and 6 so scrolling, memo focus and the appendix cascade can be
    // tested; it must run after openEditor, since it builds into the form's existing pages.
    void buildTestPages()
    {
        TfmDeklaraciaEdit &f = form();
        // Pages 0 and 3 are the form's own: every control of theirs used below is there.
        // The controls added here for the frame's sake carry names of their own, so that
        // they never stand in for the real controls of later pages.
        {
            // Items 25 to 27 are the real page's; a memo and a filler are added after them.
            PageBuilder b(f, 3);
            // A group after the real items 25 to 27, holding a memo bound to IV_3_TEHN_SREDSTVA
            // under field code 33; wheelScrollsThePage focuses this memo to show that a focused
            // memo keeps the wheel to itself.
            b.beginItem(QStringLiteral("grpFake"), QStringLiteral("Проба"));
            b.memo(QStringLiteral("memFakeNotes"),
                   QStringLiteral("IV_3_TEHN_SREDSTVA"),
                   33,
                   QStringLiteral("Технически средства"),
                   4);
            b.end();
            // Enough height for the page to scroll.
            auto *filler = new QWidget;
            // wheelScrollsThePage finds this widget by name and sends the wheel event to it.
            filler->setObjectName(QStringLiteral("filler"));
            // 2000 pixels makes the page taller than its scroll area, so the vertical bar's
            // maximum exceeds the 300 that wheelScrollsThePage requires and leaves room to scroll
            // both ways from 200.
            filler->setMinimumHeight(2000);
            b.add(filler);
        }
        {
            // Page 6 is the tab captioned "Приложение №3"; its switch and panel stand in for an
            // appendix that clears its fields when switched off.
            PageBuilder b(f, 6);
            // The switch writes P3_PRIL_E_POPULNENO in the second row; the click handler attached
            // below enables or clears the panel from it.
            QCheckBox *sw = b.check(QStringLiteral("chkFakeSwitch"),
                                    QStringLiteral("P3_PRIL_E_POPULNENO"),
                                    257,
                                    QStringLiteral("Попълва се приложение №3"));
            // The panel's ten controls are bound, in order, to kPanelColumns[0] to [9], so a test
            // can seed or check a column by its index.
            QWidget *panel = b.beginPanel(QStringLiteral("pnlFakePanel"));
            b.yesNo(QStringLiteral("rgFake_1"), kPanelColumns[0], 256);
            b.yesNo(QStringLiteral("rgFake_2"), kPanelColumns[1], 258);
            b.yesNo(QStringLiteral("rgFake_3"), kPanelColumns[2], 259);
            // Each yes/no answer and its count sit on one row: items 4 and 5 each pair a radio
            // group with a "Брой" edit.
            b.beginRow();
            b.yesNo(QStringLiteral("rgFake_4"), kPanelColumns[3], 254);
            b.count(QStringLiteral("edtFake_4"), kPanelColumns[4], 255, QStringLiteral("Брой"));
            b.endRow();
            b.beginRow();
            b.yesNo(QStringLiteral("rgFake_5"), kPanelColumns[5], 263);
            b.count(QStringLiteral("edtFake_5"), kPanelColumns[6], 131, QStringLiteral("Брой"));
            b.endRow();
            b.check(
                QStringLiteral("chkFakeZone"), kPanelColumns[7], 265, QStringLiteral("Зона 0/20"));
            b.edit(
                QStringLiteral("edtFake_Kontrol"), kPanelColumns[8], 0, QStringLiteral("Контрол"));
            b.memo(QStringLiteral("memFakeOther"), kPanelColumns[9], 269, QStringLiteral("Други"));
            b.end();
            // Fetches the binding that check() created for the switch, so the click handler can be
            // hung on it.
            auto *binding = static_cast<CheckBinding *>(f.bindings().byControl(sw));
            // EnableGroup takes the new checked state and the second row; switching off clears the
            // ten columns and counts each (11 changes with the switch), while switching on clears
            // nothing (1 change).
            binding->onClick([this, panel](bool checked) {
                form().EnableGroup(panel, checked, form().qryDataEdit2());
            });
            // Runs after the second row loads: the panel is enabled only when the stored switch is
            // non-null and true, so a declaration without the column opens with a disabled panel
            // whose values stay as stored.
            f.onRowsLoaded(f.qryDataEdit2(), [this, panel] {
                const QVariant v =
                    form().qryDataEdit2()->value(QStringLiteral("P3_PRIL_E_POPULNENO"));
                form().EnableGroup(panel, !v.isNull() && v.toBool(), form().qryDataEdit2());
            });
        }
    }

    // The insert selects its values only when the pair is absent, so a link that already exists is
    // never duplicated; the four bound values are rule, field, rule, field, matching the four
    // placeholders in order.
    void linkRule(int rule, int field)
    {
        exec(db(),
             QStringLiteral("insert into POLETA_PRAVILA (PRAVILO_CODE, POLE_CODE) select ?, ? "
                            "where not exists (select 1 from POLETA_PRAVILA where PRAVILO_CODE "
                            "= ? and POLE_CODE = ?)"),
             {rule, field, rule, field});
    }

private slots:
    // Qt Test calls this once, before the first test function.
    void initTestCase() { useFusion(); }

    // Qt Test calls this before every test function, so each test starts with a freshly opened
    // file and a freshly built editor.
    void init()
    {
        // The delete removes every rule link on fields 19 to 22 before the new ones are added, so
        // only rules 21 and 23 can mark these fields.
        openFile();
        // The links and texts of rules 21 and 23 as the examples below use them, alone on
        // the fields of items 25 to 28.
        exec(db(),
             QStringLiteral("delete from POLETA_PRAVILA where POLE_CODE in (19, 20, 21, 22)"));
        // Field 19 (the rdpnlIV_2_LPS group) gets both rules, field 20 only rule 21 and field 21
        // only rule 23; filling one count then clears one rule while the group stays marked by the
        // other.
        linkRule(21, 19);
        linkRule(21, 20);
        linkRule(23, 19);
        linkRule(23, 21);
        // The info texts are replaced so the rule list and the violation report can be compared
        // with kText21 and kText23.
        exec(db(),
             QStringLiteral("update PRAVILA set INFO_TEXT = ? where PRAVILO_CODE = 21"),
             {kText21});
        exec(db(),
             QStringLiteral("update PRAVILA set INFO_TEXT = ? where PRAVILO_CODE = 23"),
             {kText23});
        // Comes after the writes above, so whatever it reads sees the new links and texts.
        openRules();
        openEditor();
        // Must follow openEditor, since it adds controls to the form's pages and hangs handlers on
        // its rows.
        buildTestPages();
        m_editedKeys.clear();
    }

    // Qt Test calls this after every test function, even after a failed check.
    void cleanup() { closeAll(); }

    // Checks the fixed parts of the window: title, a size that cannot change (minimum equals
    // maximum), the nine tabs with their scroll areas, the rule list and its colour, the four
    // buttons and the catalogue-driven properties.
    void frame()
    {
        TfmDeklaraciaEdit &f = form();
        QCOMPARE(f.windowTitle(), QStringLiteral("Декларация по чл. 15 от ЗКЕСП"));
        QCOMPARE(f.size(), QSize(920, 698));
        QCOMPARE(f.minimumSize(), f.maximumSize());
        QCOMPARE(fmDeklaraciaEdit(), &f);

        const QStringList captions = {QStringLiteral("Раздел І"),
                                      QStringLiteral("Раздел ІІ"),
                                      QStringLiteral("Раздел ІІІ"),
                                      QStringLiteral("Раздел ІV"),
                                      QStringLiteral("Приложение №1"),
                                      QStringLiteral("Приложение №2"),
                                      QStringLiteral("Приложение №3"),
                                      QStringLiteral("Приложение №4"),
                                      QStringLiteral("Приложение №5")};
        const QStringList areas = {
            "sbI", "sbII", "sbIII", "sbIV", "sbP1", "sbP2", "sbP3", "sbP4", "sbP5"};
        auto *pages = w<QTabWidget>("pcRazdeli");
        QVERIFY(pages);
        QCOMPARE(pages->count(), 9);
        // Each tab must own the scroll area pageArea returns for its index; later tests scroll
        // pageArea(3) and expect it to be the area of tab 3.
        for (int i = 0; i < 9; ++i) {
            QCOMPARE(pages->tabText(i), captions[i]);
            QCOMPARE(f.pageArea(i)->objectName(), areas[i]);
            QVERIFY(pages->widget(i)->isAncestorOf(f.pageArea(i)));
        }

        // The line breaks belong to the label's text, so the comparison needs them exactly.
        QVERIFY(f.findChild<QLabel *>(QStringLiteral("lblValidacii"))->text() ==
                QStringLiteral("Правила за\nкоректност\n(към текущо\nизбраното поле):"));
        QVERIFY(f.reValidacii()->isReadOnly());
        QVERIFY(f.reValidacii()->isEnabled());
        QCOMPARE(f.reValidacii()->palette().color(QPalette::Base), QColor(255, 255, 210));

        QCOMPARE(f.btnValidate()->text(), QStringLiteral("&Проверка за коректност..."));
        QCOMPARE(f.btnValidate()->toolTip(),
                 QStringLiteral("Проверка на попълнените в декларацията данни - по правилата за "
                                "коректност."));
        QCOMPARE(f.btnSave()->text(), QStringLiteral("&Запис"));
        QCOMPARE(f.btnSave()->toolTip(),
                 QStringLiteral("Записване на данните в декларацията без затваряне на текущия "
                                "прозорец."));
        // Save is the default button, so Return in an edit triggers a save;
        // enterSavesEscapeCancels depends on this.
        QVERIFY(f.btnSave()->isDefault());
        QCOMPARE(f.btnOK()->text(), QStringLiteral("OK"));
        QCOMPARE(f.btnOK()->toolTip(),
                 QStringLiteral("Записване на данните в декларацията и затваряне на текущия "
                                "прозорец."));
        QCOMPARE(f.btnCancel()->text(), QStringLiteral("Отказ"));
        QCOMPARE(f.btnCancel()->toolTip(),
                 QStringLiteral("Затваряне на текущия прозорец без записване на последните "
                                "промени по декларацията."));
        // The save indicator and its label stay hidden until an automatic save starts Timer1.
        QVERIFY(f.imgSaveStat()->isHidden());
        QVERIFY(f.JvLabel1()->isHidden());
        QCOMPARE(f.Timer3()->interval(), 100);

        // Every bound control carries its field code; the catalogue limits text lengths.
        QCOMPARE(w<QLineEdit>("edtI_EIK")->property("fieldCode").toInt(), 3);
        // The length counts characters: room for two units each, the validator keeps 13.
        QCOMPARE(w<QLineEdit>("edtI_EIK")->maxLength(), 26);
        auto *limit =
            qobject_cast<const CharacterLimitValidator *>(w<QLineEdit>("edtI_EIK")->validator());
        QVERIFY(limit);
        QCOMPARE(limit->limit(), 13);
        // Field codes sit on groups and grids as well as on edits; code 19 on the group is what
        // ties rules 21 and 23 to it.
        QCOMPARE(w<QGroupBox>("rdpnlIV_2_LPS")->property("fieldCode").toInt(), 19);
        QCOMPARE(w<QTableView>("grdUpravliavashti")->property("fieldCode").toInt(), 166);
    }

    void countedColumns()
    {
        // The columns whose changes feed changedFieldsCount and the automatic save.
        const QSet<QString> &c = TfmDeklaraciaEdit::countedColumns();
        // Both rows' columns but the code, the document type, the foreigner flag and the
        // two notification columns.
        QCOMPARE(c.size(), 430);
        for (const char *excluded : {"DEKLARACIA_CODE",
                                     "DOCUMENT_TYPE",
                                     "IS_CHUJDENEC",
                                     "UVED_PREDSTAVLIAVASHT",
                                     "UVED_IZH_NOMER"})
            QVERIFY(!c.contains(QLatin1String(excluded)));
        QVERIFY(c.contains(QStringLiteral("GODINA")));
        QVERIFY(c.contains(QStringLiteral("P5_PRIL_E_POPULNENO")));
    }

    // The new code is one above the largest existing code, or 1 on an empty table: with codes 3
    // and 7 the next is 8, and the gap at 4 is not reused.
    void newDeclarationSavedThenCancelled_data()
    {
        QTest::addColumn<QList<int>>("existing");
        QTest::addColumn<int>("expected");
        QTest::newRow("empty table") << QList<int>{} << 1;
        QTest::newRow("after others") << QList<int>{3, 7} << 8;
    }
    void newDeclarationSavedThenCancelled()
    {
        QFETCH(QList<int>, existing);
        QFETCH(int, expected);
        for (int c : existing)
            insertDeclaration(c);

        // The lambda runs while AddItem keeps the window open; AddItem returns only after the
        // lambda closes it.
        whenShown([&] {
            QCOMPARE(form().qryDataEdit()->value(QStringLiteral("DEKLARACIA_CODE")).toInt(),
                     expected);
            QCOMPARE(w<QLineEdit>("edtGodina")->text(), QStringLiteral("2010"));
            // Typing a name and clicking Save writes the row and keeps the window, so the later
            // Cancel finds no change and asks nothing.
            fill(w("edtIImeUL"), QStringLiteral("\"Нова\" ООД"));
            QTest::mouseClick(form().btnSave(), Qt::LeftButton);
            QVERIFY(form().isVisible());
            // Nothing changed since "Запис": Отказ closes without a question.
            QTest::mouseClick(form().btnCancel(), Qt::LeftButton);
            QVERIFY(!form().isVisible());
        });
        int code = 0;
        // AddItem writes the new code into its argument, or -1 when the declaration is abandoned
        // (see abandonedNewDeclarationLeavesNothing).
        form().AddItem(code);

        QCOMPARE(code, expected);
        QVERIFY(m_dialogs.shown.isEmpty());
        QCOMPARE(count(QStringLiteral("DEKLARACIA"), expected), 1);
        QCOMPARE(count(QStringLiteral("DEKLARACIA2"), expected), 1);
        QCOMPARE(stored(QStringLiteral("DEKLARACIA"), QStringLiteral("I_NAIMENOVANIE_UL"), expected)
                     .toString(),
                 QStringLiteral("\"Нова\" ООД"));
        QCOMPARE(stored(QStringLiteral("DEKLARACIA"), QStringLiteral("GODINA"), expected).toInt(),
                 2010);
        // Saving fills DEKLARACIA_DATA, so a non-null value shows the save really ran.
        QVERIFY(!stored(QStringLiteral("DEKLARACIA"), QStringLiteral("DEKLARACIA_DATA"), expected)
                     .isNull());
        // A new declaration's second row starts with the appendix 3 switch at 0, not null.
        QCOMPARE(
            stored(QStringLiteral("DEKLARACIA2"), QStringLiteral("P3_PRIL_E_POPULNENO"), expected)
                .toInt(),
            0);
        // Both edit rows are closed once the window is gone.
        QVERIFY(!form().qryDataEdit()->isOpen());
        QVERIFY(!form().qryDataEdit2()->isOpen());
    }

    // A new declaration left through Cancel with Yes removes every row of its code, including
    // detail rows that list dialogs wrote straight to the file; insertDetailRows(2) stands for
    // those rows here.
    void abandonedNewDeclarationLeavesNothing()
    {
        insertDeclaration(1);
        int code = 0;
        whenShown([&] {
            QCOMPARE(form().qryDataEdit()->value(QStringLiteral("DEKLARACIA_CODE")).toInt(), 2);
            // Rows the list dialogs wrote at once, and a typed value.
            insertDetailRows(2);
            fill(w("edtIImeUL"), QStringLiteral("Временно"));
            m_dialogs.answers = {Dialogs::Yes};
            // Escape in an edit acts as Cancel: the changed name makes it ask, and the queued Yes
            // closes the window.
            QTest::keyClick(w("edtIImenaFL"), Qt::Key_Escape);
            QVERIFY(!form().isVisible());
        });
        form().AddItem(code);

        // -1 reports the abandoned declaration, while the earlier declaration 1 keeps its row.
        QCOMPARE(code, -1);
        QCOMPARE(m_dialogs.texts(), QStringList{kConfirmCancel});
        for (const QString &t : kAllTables)
            QCOMPARE(count(t, 2), 0);
        QCOMPARE(count(QStringLiteral("DEKLARACIA"), 1), 1);
    }

    void cancelAsksOnlyAfterChanges_data()
    {
        QTest::addColumn<bool>("change");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<bool>("openAfterFirst");
        // Columns: whether to type first, the answers queued, the leading questions expected, and
        // whether the first Cancel leaves the window open.
        QTest::newRow("no change: no question") << false << QList<int>{} << QStringList{} << false;
        QTest::newRow("change, No keeps the window")
            << true << QList<int>{Dialogs::No} << QStringList{kConfirmCancel} << true;
        QTest::newRow("change, Yes closes")
            << true << QList<int>{Dialogs::Yes} << QStringList{kConfirmCancel} << false;
    }
    void cancelAsksOnlyAfterChanges()
    {
        QFETCH(bool, change);
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, asked);
        QFETCH(bool, openAfterFirst);
        insertDeclaration(4, {{QStringLiteral("I_NAIMENOVANIE_UL"), QStringLiteral("Старо")}});

        bool stayed = false;
        // With change set, the edit still has focus when Cancel is clicked, so the typed text is
        // counted without the field having been left.
        whenShown([&] {
            if (change) {
                // Typed but not yet left: closing still takes it as a change.
                focusOn(w("edtIImeUL"));
                // Moves the cursor to the end without selecting, so the typed text is appended:
                // "Старо" becomes "Старо ново".
                w<QLineEdit>("edtIImeUL")->end(false);
                type(w("edtIImeUL"), QStringLiteral(" ново"));
            }
            for (int a : answers)
                m_dialogs.answers.append(Dialogs::Button(a));
            QTest::mouseClick(form().btnCancel(), Qt::LeftButton);
            stayed = form().isVisible();
            // After No, the window and the typed text remain; a second Cancel with Yes then closes
            // it, so the lambda always ends with the window shut.
            if (stayed) {
                QCOMPARE(w<QLineEdit>("edtIImeUL")->text(), QStringLiteral("Старо ново"));
                m_dialogs.answers = {Dialogs::Yes};
                QTest::mouseClick(form().btnCancel(), Qt::LeftButton);
                QVERIFY(!form().isVisible());
            }
        });
        // EditItem returns false when the window closes through Cancel or Escape, and true when it
        // closes through OK.
        QVERIFY(!form().EditItem(4));

        QCOMPARE(stayed, openAfterFirst);
        // Compares only the first questions; in the No case a second question follows and is not
        // part of the expected list.
        QCOMPARE(m_dialogs.texts().mid(0, asked.size()), asked);
        if (asked.isEmpty())
            QVERIFY(m_dialogs.shown.isEmpty());
        // Cancelled changes never reach the file.
        QCOMPARE(
            stored(QStringLiteral("DEKLARACIA"), QStringLiteral("I_NAIMENOVANIE_UL"), 4).toString(),
            QStringLiteral("Старо"));
    }

    // Return in an edit saves through the default Save button and keeps the window; Escape then
    // closes without a question, since nothing changed after the save.
    void enterSavesEscapeCancels()
    {
        insertDeclaration(5);
        whenShown([&] {
            focusOn(w("edtIImeUL"));
            type(w("edtIImeUL"), QStringLiteral("ЕТ Бор"));
            QTest::keyClick(w("edtIImeUL"), Qt::Key_Return);
            QVERIFY(form().isVisible());
            QCOMPARE(stored(QStringLiteral("DEKLARACIA"), QStringLiteral("I_NAIMENOVANIE_UL"), 5)
                         .toString(),
                     QStringLiteral("ЕТ Бор"));
            QTest::keyClick(w("edtIImeUL"), Qt::Key_Escape);
            QVERIFY(!form().isVisible());
        });
        QVERIFY(!form().EditItem(5));
        QVERIFY(m_dialogs.shown.isEmpty());
        QCOMPARE(
            stored(QStringLiteral("DEKLARACIA"), QStringLiteral("I_NAIMENOVANIE_UL"), 5).toString(),
            QStringLiteral("ЕТ Бор"));
    }

    // A value longer than the column allows is put straight into the row, past the edit's
    // validator, so the save fails; OK then shows one error and keeps the window, the row and the
    // typed input.
    void okWithFailingSaveKeepsWindowAndInput()
    {
        insertDeclaration(6);
        const QString tooLong = QStringLiteral("12345678901234567");
        bool stayedOpen = false;
        whenShown([&] {
            fill(w("edtIImeUL"), QStringLiteral("Запазено"));
            // Written past the edit, as a cascade could: longer than the column allows.
            form().qryDataEdit()->setValue(QStringLiteral("I_EIK"), tooLong);
            QTest::mouseClick(form().btnOK(), Qt::LeftButton);
            stayedOpen = form().isVisible();
            QCOMPARE(form().qryDataEdit()->value(QStringLiteral("I_EIK")).toString(), tooLong);
            QCOMPARE(w<QLineEdit>("edtIImeUL")->text(), QStringLiteral("Запазено"));
            QVERIFY(form().qryDataEdit()->isModified());

            // After a valid number replaces the bad value, OK saves and closes; the stored row
            // holds both the number and the earlier name.
            fill(w("edtI_EIK"), QStringLiteral("831234567"));
            QTest::mouseClick(form().btnOK(), Qt::LeftButton);
            QVERIFY(!form().isVisible());
        });
        QVERIFY(form().EditItem(6));

        QVERIFY(stayedOpen);
        QCOMPARE(m_dialogs.shown.size(), 1);
        QCOMPARE(m_dialogs.shown.first().icon, Dialogs::Icon::Error);
        QVERIFY(m_dialogs.shown.first().text.contains(QStringLiteral("твърде дълъг")));
        QCOMPARE(stored(QStringLiteral("DEKLARACIA"), QStringLiteral("I_EIK"), 6).toString(),
                 QStringLiteral("831234567"));
        QCOMPARE(
            stored(QStringLiteral("DEKLARACIA"), QStringLiteral("I_NAIMENOVANIE_UL"), 6).toString(),
            QStringLiteral("Запазено"));
    }

    // A trigger makes the second row's update abort; the first row's value is still unchanged
    // afterwards, so both rows' writes stand or fall together.
    void failedSaveWritesNeitherRow()
    {
        insertDeclaration(7, {{QStringLiteral("I_NAIMENOVANIE_UL"), QStringLiteral("Старо")}});
        // The second row's write fails after the first row's went through.
        exec(db(),
             QStringLiteral("create trigger refuse2 before update on DEKLARACIA2 begin "
                            "select raise(abort, 'refused'); end"));
        whenShown([&] {
            TfmDeklaraciaEdit &f = form();
            fill(w("edtIImeUL"), QStringLiteral("Ново"));
            // The switch lives on page 6, which is made current before the click; clicking it
            // modifies the second row, which the trigger then refuses.
            f.pcRazdeli()->setCurrentIndex(6);
            QTest::mouseClick(w("chkFakeSwitch"), Qt::LeftButton);
            QTest::mouseClick(f.btnSave(), Qt::LeftButton);
            QVERIFY(f.isVisible());
            QCOMPARE(stored(QStringLiteral("DEKLARACIA"), QStringLiteral("I_NAIMENOVANIE_UL"), 7)
                         .toString(),
                     QStringLiteral("Старо"));
            // Both rows still hold the input, ready for the next save.
            QVERIFY(f.rowsEditing());
            QCOMPARE(f.qryDataEdit()->value(QStringLiteral("I_NAIMENOVANIE_UL")).toString(),
                     QStringLiteral("Ново"));
            QVERIFY(f.qryDataEdit()->isModified());
            QVERIFY(f.qryDataEdit2()->isModified());

            // With the trigger gone, the next Save writes both rows; Cancel then finds no change
            // and asks nothing, so only the first error was shown.
            exec(db(), QStringLiteral("drop trigger refuse2"));
            QTest::mouseClick(f.btnSave(), Qt::LeftButton);
            QTest::mouseClick(f.btnCancel(), Qt::LeftButton);
        });
        QVERIFY(!form().EditItem(7));
        QCOMPARE(m_dialogs.shown.size(), 1);
        QCOMPARE(m_dialogs.shown.first().icon, Dialogs::Icon::Error);
        QCOMPARE(
            stored(QStringLiteral("DEKLARACIA"), QStringLiteral("I_NAIMENOVANIE_UL"), 7).toString(),
            QStringLiteral("Ново"));
        QCOMPARE(
            stored(QStringLiteral("DEKLARACIA2"), QStringLiteral("P3_PRIL_E_POPULNENO"), 7).toInt(),
            1);
    }

    // Two copies of the program on one file: the other deletes the declaration this one
    // edits. Saving says so, keeps the window and the input, and nothing counts as saved.
    void saveAfterAnotherCopyDeletedTheDocument()
    {
        // A second connection to the same file under its own name, standing for another copy of
        // the program.
        insertDeclaration(8, {{QStringLiteral("I_NAIMENOVANIE_UL"), QStringLiteral("Старо")}});
        const QString otherCopy = QStringLiteral("other-copy");
        QSqlDatabase other = openDatabase(m_dm->path(), otherCopy);
        bool stayedOpen = false;
        QString kept;
        whenShown([&] {
            fill(w("edtIImeUL"), QStringLiteral("Ново"));
            // The declaration is deleted through the other connection while this window edits it.
            deleteDocument(other, 8);
            QTest::mouseClick(form().btnSave(), Qt::LeftButton);
            stayedOpen = form().isVisible();
            kept = w<QLineEdit>("edtIImeUL")->text();
            // The row stays modified after the refused save, so a later save could still try to
            // write it.
            QVERIFY(form().qryDataEdit()->isModified());
            m_dialogs.answers = {Dialogs::Yes};
            QTest::mouseClick(form().btnCancel(), Qt::LeftButton);
        });
        QVERIFY(!form().EditItem(8));
        QVERIFY(stayedOpen);
        QCOMPARE(kept, QStringLiteral("Ново"));
        QVERIFY(!m_dialogs.shown.isEmpty());
        QCOMPARE(m_dialogs.shown.first().icon, Dialogs::Icon::Error);
        QVERIFY2(m_dialogs.shown.first().text.contains(QStringLiteral("документът е изтрит")),
                 qPrintable(m_dialogs.shown.first().text));
        // Nothing was written back: the declaration stays deleted.
        QCOMPARE(count(QStringLiteral("DEKLARACIA"), 8), 0);
        QCOMPARE(count(QStringLiteral("DEKLARACIA2"), 8), 0);
        // The handle is dropped first, so no copy of it remains when the named connection is
        // closed.
        other = QSqlDatabase();
        closeDatabase(otherCopy);
    }

    // Every counted change adds one to changedFieldsCount; the 51st triggers an automatic save of
    // the state before the action that made it. The save resets the count to 0, and the 51st value
    // stays pending in the row.
    void fiftyFirstChangeSavesAndStaysPending()
    {
        insertDeclaration(8);
        whenShown([&] {
            TfmDeklaraciaEdit &f = form();
            auto *check = w<QCheckBox>("ChkISamostoiatelnoNaemane");
            // 49 clicks, an odd number, leave the box checked, so the saved column is 1.
            for (int i = 0; i < 49; ++i)
                QTest::mouseClick(check, Qt::LeftButton);
            QCOMPARE(f.changedFieldsCount, 49);
            // A field without a cascade: the employer's name would also name the enterprise.
            fill(w("edtILKIme"), QStringLiteral("Петдесет"));
            QCOMPARE(f.changedFieldsCount, 50);
            // Fifty changes are not yet enough: no save has run, Timer1 is idle and the name is
            // not stored.
            QVERIFY(!f.Timer1()->isActive());
            QVERIFY(stored(QStringLiteral("DEKLARACIA"), QStringLiteral("I_LK_IMENA"), 8).isNull());

            // The 51st change: the save writes the fifty earlier changes and leaves I_EIK unsaved
            // in the edit row.
            fill(w("edtI_EIK"), QStringLiteral("51"));
            // Saved: the fifty changes before the action that made the 51st.
            QCOMPARE(f.changedFieldsCount, 0);
            QCOMPARE(stored(QStringLiteral("DEKLARACIA"), QStringLiteral("I_SAMOSTO_NAEMAT_RAB"), 8)
                         .toInt(),
                     1);
            QCOMPARE(
                stored(QStringLiteral("DEKLARACIA"), QStringLiteral("I_LK_IMENA"), 8).toString(),
                QStringLiteral("Петдесет"));
            QVERIFY(!stored(QStringLiteral("DEKLARACIA"), QStringLiteral("DEKLARACIA_DATA"), 8)
                         .isNull());
            // The 51st value is pending in the row, for the next save.
            QVERIFY(stored(QStringLiteral("DEKLARACIA"), QStringLiteral("I_EIK"), 8).isNull());
            QCOMPARE(f.qryDataEdit()->value(QStringLiteral("I_EIK")).toString(),
                     QStringLiteral("51"));
            QVERIFY(f.qryDataEdit()->isModified());
            QVERIFY(f.rowsEditing());

            // The indicator: Timer1 every 500 ms, Timer2 after 4 s, Timer3 every 100 ms.
            QVERIFY(f.Timer1()->isActive());
            QCOMPARE(f.Timer1()->interval(), 500);
            QCOMPARE(f.Timer2()->interval(), 4000);
            QVERIFY(f.imgSaveStat()->isHidden());
            // The first tick shows the red label and the image and starts Timer2 and Timer3; later
            // ticks toggle the image, hiding it on the second and showing it on the third.
            f.Timer1Timer();
            QVERIFY(!f.JvLabel1()->isHidden());
            QCOMPARE(f.JvLabel1()->text(), kAutoSave);
            QCOMPARE(f.JvLabel1()->palette().color(QPalette::WindowText), kRed);
            QVERIFY(!f.imgSaveStat()->isHidden());
            QVERIFY(f.Timer2()->isActive());
            QVERIFY(f.Timer3()->isActive());
            f.Timer1Timer();
            QVERIFY(f.imgSaveStat()->isHidden()); // it blinks
            f.Timer1Timer();
            QVERIFY(!f.imgSaveStat()->isHidden());
            // Red for 1.1 s, then fading to black and gone at 3 s.
            for (int i = 0; i < 11; ++i)
                f.Timer3Timer();
            QCOMPARE(f.JvLabel1()->palette().color(QPalette::WindowText), kRed);
            f.Timer3Timer();
            QCOMPARE(f.JvLabel1()->palette().color(QPalette::WindowText), QColor(234, 0, 0));
            for (int i = 12; i < 29; ++i)
                f.Timer3Timer();
            QVERIFY(!f.JvLabel1()->isHidden());
            f.Timer3Timer();
            QCOMPARE(f.viTimer, 30);
            QCOMPARE(f.JvLabel1()->palette().color(QPalette::WindowText), QColor(0, 0, 0));
            QVERIFY(f.JvLabel1()->isHidden());
            QVERIFY(!f.Timer3()->isActive());
            // Timer2's tick ends the indicator: the image is hidden and both Timer1 and Timer2
            // stop.
            f.Timer2Timer();
            QVERIFY(f.imgSaveStat()->isHidden());
            QVERIFY(!f.Timer1()->isActive());
            QVERIFY(!f.Timer2()->isActive());

            // The pending value makes Отказ ask; it is lost, the automatic save stays.
            m_dialogs.answers = {Dialogs::Yes};
            QTest::mouseClick(f.btnCancel(), Qt::LeftButton);
        });
        QVERIFY(!form().EditItem(8));
        QCOMPARE(m_dialogs.texts(), QStringList{kConfirmCancel});
        QVERIFY(stored(QStringLiteral("DEKLARACIA"), QStringLiteral("I_EIK"), 8).isNull());
        QCOMPARE(stored(QStringLiteral("DEKLARACIA"), QStringLiteral("I_LK_IMENA"), 8).toString(),
                 QStringLiteral("Петдесет"));
    }

    // The declaration opens with the switch on and all ten panel columns set; switching off adds
    // 11 changes, disables the panel and leaves each column null or false. Switching back on adds
    // only 1.
    void cascadeCountsEachClearedField()
    {
        QVariantMap p3{{QStringLiteral("P3_PRIL_E_POPULNENO"), true},
                       {kPanelColumns[0], 1},
                       {kPanelColumns[1], 2},
                       {kPanelColumns[2], 1},
                       {kPanelColumns[3], 1},
                       {kPanelColumns[4], 5},
                       {kPanelColumns[5], 1},
                       {kPanelColumns[6], 3},
                       {kPanelColumns[7], true},
                       {kPanelColumns[8], QStringLiteral("ежемесечно")},
                       {kPanelColumns[9], QStringLiteral("друго")}};
        insertDeclaration(9, {}, p3);
        whenShown([&] {
            TfmDeklaraciaEdit &f = form();
            f.pcRazdeli()->setCurrentIndex(6);
            QVERIFY(w("pnlFakePanel")->isEnabled());
            QCOMPARE(w<QLineEdit>("edtFake_4")->text(), QStringLiteral("5"));
            const int before = f.changedFieldsCount;
            QTest::mouseClick(w("chkFakeSwitch"), Qt::LeftButton);
            // Ten cleared columns and the switch itself.
            QCOMPARE(f.changedFieldsCount, before + 11);
            QVERIFY(!w("pnlFakePanel")->isEnabled());
            QVERIFY(!w("edtFake_4")->isEnabled());
            QVERIFY(!w<QRadioButton>("rgFake_1_1")->isChecked());
            for (const QString &c : kPanelColumns) {
                const QVariant v = f.qryDataEdit2()->value(c);
                QVERIFY2(v.isNull() || v == QVariant(false), qPrintable(c));
            }
            QVERIFY(w<QLineEdit>("edtFake_4")->text().isEmpty());
            QVERIFY(w<QPlainTextEdit>("memFakeOther")->toPlainText().isEmpty());

            // Switching on clears nothing.
            QTest::mouseClick(w("chkFakeSwitch"), Qt::LeftButton);
            QCOMPARE(f.changedFieldsCount, before + 12);
            QVERIFY(w("edtFake_4")->isEnabled());
            m_dialogs.answers = {Dialogs::Yes};
            QTest::mouseClick(f.btnCancel(), Qt::LeftButton);
        });
        // The queued Yes answers Cancel's question, so nothing of the cascade is written and the
        // stored column 4 keeps 5.
        form().EditItem(9);
        // Opening derives the enabled states but never clears: the file is untouched.
        QCOMPARE(stored(QStringLiteral("DEKLARACIA2"), kPanelColumns[4], 9).toInt(), 5);
    }

    // With the count set to 45, the switch's own change makes 46 and the ten cleared columns reach
    // 56, so the 51st change falls inside the cascade. The automatic save must write the row as it
    // stood before the click.
    void autoSaveNeverSavesHalfACascade()
    {
        insertDeclaration(26,
                          {},
                          {{QStringLiteral("P3_PRIL_E_POPULNENO"), true},
                           {kPanelColumns[0], 1},
                           {kPanelColumns[4], 5},
                           {kPanelColumns[9], QStringLiteral("друго")}});
        whenShown([&] {
            TfmDeklaraciaEdit &f = form();
            fill(w("edtIImeUL"), QStringLiteral("Преди"));
            f.pcRazdeli()->setCurrentIndex(6);
            // The 51st change falls inside the cascade of the switch.
            f.changedFieldsCount = 45;
            QTest::mouseClick(w("chkFakeSwitch"), Qt::LeftButton);
            QVERIFY(f.Timer1()->isActive());
            // Saved as it stood before the click: the earlier edit, none of the cascade.
            QCOMPARE(stored(QStringLiteral("DEKLARACIA"), QStringLiteral("I_NAIMENOVANIE_UL"), 26)
                         .toString(),
                     QStringLiteral("Преди"));
            QCOMPARE(
                stored(QStringLiteral("DEKLARACIA2"), QStringLiteral("P3_PRIL_E_POPULNENO"), 26)
                    .toInt(),
                1);
            QCOMPARE(stored(QStringLiteral("DEKLARACIA2"), kPanelColumns[4], 26).toInt(), 5);
            QCOMPARE(stored(QStringLiteral("DEKLARACIA2"), kPanelColumns[9], 26).toString(),
                     QStringLiteral("друго"));
            // In memory the cascade has already cleared the column, while the file still has 5.
            QVERIFY(f.qryDataEdit2()->value(kPanelColumns[4]).isNull());
            // "Запис" then takes the whole cascade.
            QTest::mouseClick(f.btnSave(), Qt::LeftButton);
            QTest::mouseClick(f.btnCancel(), Qt::LeftButton);
        });
        form().EditItem(26);
        QCOMPARE(stored(QStringLiteral("DEKLARACIA2"), QStringLiteral("P3_PRIL_E_POPULNENO"), 26)
                     .toInt(),
                 0);
        QVERIFY(stored(QStringLiteral("DEKLARACIA2"), kPanelColumns[4], 26).isNull());
        QVERIFY(m_dialogs.shown.isEmpty());
    }

    // Opens the row directly, without the modal window: the switch is not stored, so the panel is
    // disabled, while column 4 keeps 7 in both the edit and the row, and the row is not modified.
    void openingDisablesWithoutClearing()
    {
        insertDeclaration(10, {}, {{kPanelColumns[4], 7}});
        form().OpenDeklaracia(10);
        QVERIFY(!w("pnlFakePanel")->isEnabled());
        QCOMPARE(w<QLineEdit>("edtFake_4")->text(), QStringLiteral("7"));
        QCOMPARE(form().qryDataEdit2()->value(kPanelColumns[4]).toInt(), 7);
        QVERIFY(!form().qryDataEdit2()->isModified());
        form().CloseDeklaracia();
        QVERIFY(!form().qryDataEdit()->isOpen());
    }

    // Declaration 11 is opened first, so EditItem(12) must read code 12 rather than reuse the row
    // already open.
    void editItemReadsTheRequestedCode()
    {
        insertDeclaration(11, {{QStringLiteral("I_NAIMENOVANIE_UL"), QStringLiteral("Първа")}});
        insertDeclaration(12, {{QStringLiteral("I_NAIMENOVANIE_UL"), QStringLiteral("Втора")}});
        form().OpenDeklaracia(11);
        QCOMPARE(w<QLineEdit>("edtIImeUL")->text(), QStringLiteral("Първа"));
        QString shown;
        whenShown([&] {
            shown = w<QLineEdit>("edtIImeUL")->text();
            QCOMPARE(form().qryDataEdit2()->value(QStringLiteral("DEKLARACIA_CODE")).toInt(), 12);
            QTest::mouseClick(form().btnCancel(), Qt::LeftButton);
        });
        form().EditItem(12);
        QCOMPARE(shown, QStringLiteral("Втора"));
    }

    void deleteItemAsks_data()
    {
        QTest::addColumn<QString>("fl");
        QTest::addColumn<QString>("ul");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("deleted");
        // The question names the person in I_IMENA_FL, or the entity in I_NAIMENOVANIE_UL when the
        // person's name is only blanks; an empty ul stores null.
        const QString q = QStringLiteral(
            "Сигурни ли сте, че желаете да изтриете декларацията на \"%1\" с ЕИК 831234567?");
        QTest::newRow("No deletes nothing")
            << QStringLiteral("Иван Петров") << QStringLiteral("Бор ООД") << int(Dialogs::No)
            << q.arg(QStringLiteral("Иван Петров")) << false;
        QTest::newRow("Yes removes every row")
            << QStringLiteral("Иван Петров") << QString() << int(Dialogs::Yes)
            << q.arg(QStringLiteral("Иван Петров")) << true;
        QTest::newRow("blank person: the entity's name")
            << QStringLiteral("   ") << QStringLiteral("Бор ООД") << int(Dialogs::Yes)
            << q.arg(QStringLiteral("Бор ООД")) << true;
    }
    void deleteItemAsks()
    {
        QFETCH(QString, fl);
        QFETCH(QString, ul);
        QFETCH(int, answer);
        QFETCH(QString, question);
        QFETCH(bool, deleted);
        insertDeclaration(13,
                          {{QStringLiteral("I_IMENA_FL"), fl},
                           {QStringLiteral("I_NAIMENOVANIE_UL"), ul.isEmpty() ? QVariant() : ul},
                           {QStringLiteral("I_EIK"), QStringLiteral("831234567")}});
        insertDetailRows(13);
        insertDeclaration(14);
        insertDetailRows(14);

        // The answer is queued before DeleteItem, since the question is asked inside it.
        m_dialogs.answers = {Dialogs::Button(answer)};
        form().DeleteItem(13);

        QCOMPARE(m_dialogs.texts(), QStringList{question});
        // The question offers exactly Yes and No.
        QCOMPARE(m_dialogs.shown.first().buttons, int(Dialogs::Yes | Dialogs::No));
        // Declaration 13 loses its row in all eight tables or keeps all eight; declaration 14 is
        // never touched.
        for (const QString &t : kAllTables) {
            QCOMPARE(count(t, 13), deleted ? 0 : 1);
            QCOMPARE(count(t, 14), 1);
        }
        QVERIFY(!form().qryDataEdit()->isOpen());
    }

    // IV_2_LPS = 1 selects the first radio button; with both counts empty, rule 21 marks its count
    // and rule 23 marks the other, and both mark the group, which fills its background pink.
    void markedFieldTurnsNormalWhenSatisfied()
    {
        insertDeclaration(15, {{QStringLiteral("IV_2_LPS"), 1}});
        whenShown([&] {
            TfmDeklaraciaEdit &f = form();
            f.pcRazdeli()->setCurrentIndex(3);
            auto *group = w<QGroupBox>("rdpnlIV_2_LPS");
            auto *broi = w<QLineEdit>("edtIV_2_LPS_BROI");
            auto *poveche = w<QLineEdit>("edtIV_2_POVECHE_OT_1_LPS");
            // The normal base colour is taken from an unmarked edit, so the check does not depend
            // on the style's palette.
            const QColor normalBase = w<QLineEdit>("edtIVhod")->palette().color(QPalette::Base);
            QVERIFY(w<QRadioButton>("rdpnlIV_2_LPS_1")->isChecked());
            QCOMPARE(broi->palette().color(QPalette::Base), kPink);
            QCOMPARE(poveche->palette().color(QPalette::Base), kPink);
            QCOMPARE(group->palette().color(QPalette::Window), kPink);
            QVERIFY(group->autoFillBackground());

            // Rule 21 is satisfied; rule 23 still marks the group.
            fill(broi, QStringLiteral("4"));
            QCOMPARE(broi->palette().color(QPalette::Base), normalBase);
            QCOMPARE(group->palette().color(QPalette::Window), kPink);
            fill(poveche, QStringLiteral("2"));
            QCOMPARE(poveche->palette().color(QPalette::Base), normalBase);
            QVERIFY(group->palette().color(QPalette::Window) != kPink);
            QVERIFY(!group->autoFillBackground());

            // Answering "НЕ" leaves both counts free again.
            QTest::mouseClick(w("rdpnlIV_2_LPS_2"), Qt::LeftButton);
            erase(broi);
            QCOMPARE(f.qryDataEdit()->value(QStringLiteral("IV_2_LPS")).toInt(), 2);
            QTest::mouseClick(f.btnOK(), Qt::LeftButton);
        });
        QVERIFY(form().EditItem(15));
        QCOMPARE(stored(QStringLiteral("DEKLARACIA"), QStringLiteral("IV_2_LPS"), 15).toInt(), 2);
        QVERIFY(stored(QStringLiteral("DEKLARACIA"), QStringLiteral("IV_2_LPS_BROI"), 15).isNull());
    }

    // Focusing a coded field lists its rules in reValidacii: one red line, rule 21, for the empty
    // count. Focusing the group lists both rules, the violated rule 23 first in red, then the
    // satisfied rule 21 in the window text colour.
    void enteringFieldListsItsRules()
    {
        insertDeclaration(16, {{QStringLiteral("IV_2_LPS"), 1}});
        whenShown([&] {
            TfmDeklaraciaEdit &f = form();
            f.pcRazdeli()->setCurrentIndex(3);
            auto *group = w<QGroupBox>("rdpnlIV_2_LPS");
            focusOn(w("edtIV_2_LPS_BROI"));
            QTextDocument *doc = f.reValidacii()->document();
            QCOMPARE(doc->blockCount(), 1);
            QCOMPARE(doc->firstBlock().text(), kText21);
            QCOMPARE(colourOf(doc->firstBlock()), kRed);
            // Entering a field does not change its marks.
            QCOMPARE(group->palette().color(QPalette::Window), kPink);

            type(w("edtIV_2_LPS_BROI"), QStringLiteral("3"));
            focusOn(w<QRadioButton>("rdpnlIV_2_LPS_1"));
            // The group's rules: the violated one first, in red, then the satisfied one.
            QCOMPARE(doc->blockCount(), 2);
            QCOMPARE(doc->firstBlock().text(), kText23);
            QCOMPARE(colourOf(doc->firstBlock()), kRed);
            QCOMPARE(doc->lastBlock().text(), kText21);
            QCOMPARE(colourOf(doc->lastBlock()), f.palette().color(QPalette::WindowText));

            // A field without a code empties the list; an info button leaves it alone.
            f.pcRazdeli()->setCurrentIndex(0);
            focusOn(w("edtIVhod"));
            QVERIFY(f.reValidacii()->toPlainText().isEmpty());
            QCOMPARE(w<QToolButton>("btnInfo3")->focusPolicy(), Qt::NoFocus);
            QTest::mouseClick(f.btnCancel(), Qt::LeftButton);
        });
        form().EditItem(16);
    }

    void countEditTakesDigitsOnly_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // Non-digits are dropped as typed: "1a-2.3,4 " gives "1234".
        QTest::newRow("letters, signs, separators")
            << QStringLiteral("1a-2.3,4 ") << QStringLiteral("1234");
        QTest::newRow("largest count")
            << QStringLiteral("2147483647") << QStringLiteral("2147483647");
        // The last digit is refused because 2147483648 is above the 32-bit signed maximum, leaving
        // "214748364".
        QTest::newRow("beyond 32 bits")
            << QStringLiteral("2147483648") << QStringLiteral("214748364");
    }
    void countEditTakesDigitsOnly()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        insertDeclaration(17);
        whenShown([&] {
            form().pcRazdeli()->setCurrentIndex(3);
            auto *edit = w<QLineEdit>("edtIV_2_LPS_BROI");
            fill(edit, typed);
            QCOMPARE(edit->text(), shown);
            // Compared as 64-bit values, so a wrapped 32-bit value would not pass.
            QCOMPARE(form().qryDataEdit()->value(QStringLiteral("IV_2_LPS_BROI")).toLongLong(),
                     shown.toLongLong());
            QTest::mouseClick(form().btnOK(), Qt::LeftButton);
        });
        QVERIFY(form().EditItem(17));
        QCOMPARE(
            stored(QStringLiteral("DEKLARACIA"), QStringLiteral("IV_2_LPS_BROI"), 17).toLongLong(),
            shown.toLongLong());
    }

    // Typing into the lookup picks by name prefix: "б" chooses the first "Б…" entry and "бу" then
    // chooses "Бургас". Each choice sets both the key and the shown name, hence 4 counted changes.
    void lookupChoosesByTyping()
    {
        insertDeclaration(18);
        whenShown([&] {
            TfmDeklaraciaEdit &f = form();
            auto *combo = w<QComboBox>("cbIOblast");
            QCOMPARE(combo->currentIndex(), -1);
            focusOn(combo);
            const int before = f.changedFieldsCount;
            // Typed lower-case Cyrillic letters find "Бургас" (after "Благоевград").
            type(combo, QStringLiteral("бу"));
            QCOMPARE(combo->currentText(), QStringLiteral("Бургас"));
            QCOMPARE(f.qryDataEdit()->value(QStringLiteral("I_OBLAST_CODE")).toInt(), 2);
            // Two choices ("Б…", then "Бу…"), each the key and the shown name.
            QCOMPARE(f.changedFieldsCount, before + 4);
            QTest::mouseClick(f.btnSave(), Qt::LeftButton);
            // After Save, Delete clears the choice to no entry and a null key; Cancel with Yes
            // drops that, so the stored code stays 2.
            QTest::keyClick(combo, Qt::Key_Delete);
            QCOMPARE(combo->currentIndex(), -1);
            QVERIFY(f.qryDataEdit()->value(QStringLiteral("I_OBLAST_CODE")).isNull());
            m_dialogs.answers = {Dialogs::Yes};
            QTest::mouseClick(f.btnCancel(), Qt::LeftButton);
        });
        QVERIFY(!form().EditItem(18));
        QCOMPARE(stored(QStringLiteral("DEKLARACIA"), QStringLiteral("I_OBLAST_CODE"), 18).toInt(),
                 2);
    }

    void listButtonsCallTheRowDialog()
    {
        insertDeclaration(19);
        // Replaces the row dialog of qryUpravliavashti with three callbacks: add writes a row with
        // a fixed name, edit records the key it gets, and delete removes the row by key. Each
        // reports success.
        form().setRowDialog(
            QStringLiteral("qryUpravliavashti"),
            RowDialogCalls{[this](int code) {
                               return insertRow(
                                   db(),
                                   QStringLiteral("I_UPRAVLIAVASHTI"),
                                   {{QStringLiteral("DEKLARACIA_CODE"), code},
                                    {QStringLiteral("IMENA"), QStringLiteral("Мария")}});
                           },
                           [this](int key) {
                               m_editedKeys.append(key);
                               return true;
                           },
                           [this](int key) {
                               exec(db(),
                                    QStringLiteral("delete from I_UPRAVLIAVASHTI where "
                                                   "I_UPRAVLIAVASHT_CODE = ?"),
                                    {key});
                               return true;
                           }});
        int added = 0;
        whenShown([&] {
            auto *grid = w<QTableView>("grdUpravliavashti");
            auto *edit = w<QPushButton>("btnEditUpravliavasht");
            auto *del = w<QPushButton>("btnDeleteUpravliavasht");
            QVERIFY(w("btnAddUpravliavasht")->isEnabled());
            // Edit and Delete stay disabled while the list is empty and are enabled once it has a
            // row.
            QVERIFY(!edit->isEnabled());
            QVERIFY(!del->isEnabled());
            QTest::mouseClick(w("btnAddUpravliavasht"), Qt::LeftButton);
            QCOMPARE(grid->model()->rowCount(), 1);
            QCOMPARE(grid->model()->index(0, 0).data().toString(), QStringLiteral("Мария"));
            QVERIFY(edit->isEnabled());
            QVERIFY(del->isEnabled());
            // The added row's key is read back as the largest code in the table, since the add
            // callback's result is not kept.
            added = scalar(db(),
                           QStringLiteral("select max(I_UPRAVLIAVASHT_CODE) from I_UPRAVLIAVASHTI"))
                        .toInt();
            // A double click on a list with rows edits the current row.
            const QRect cell = grid->visualRect(grid->model()->index(0, 0));
            // The single click makes the row current before the double click edits it; the Edit
            // button then edits it again, so the same key is recorded twice.
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseClick(edit, Qt::LeftButton);
            QTest::mouseClick(del, Qt::LeftButton);
            // Deleting the only row empties the grid and disables Edit again.
            QCOMPARE(grid->model()->rowCount(), 0);
            QVERIFY(!edit->isEnabled());
            QTest::mouseClick(form().btnCancel(), Qt::LeftButton);
        });
        form().EditItem(19);
        QCOMPARE(m_editedKeys, (QList<int>{added, added}));
        QCOMPARE(count(QStringLiteral("I_UPRAVLIAVASHTI"), 19), 0);
    }

    void checkCommand_data()
    {
        QTest::addColumn<QString>("ul");
        QTest::addColumn<QString>("fl");
        QTest::addColumn<QString>("lice");
        // The person passed to the report is the entity's name, or the person's name when the
        // entity's name is only blanks.
        QTest::newRow("legal entity first")
            << QStringLiteral("Бор ООД") << QStringLiteral("Иван") << QStringLiteral("Бор ООД");
        QTest::newRow("blank entity: the person")
            << QStringLiteral("  ") << QStringLiteral("Иван") << QStringLiteral("Иван");
    }
    void checkCommand()
    {
        QFETCH(QString, ul);
        QFETCH(QString, fl);
        QFETCH(QString, lice);
        insertDeclaration(20,
                          {{QStringLiteral("I_NAIMENOVANIE_UL"), ul},
                           {QStringLiteral("I_IMENA_FL"), fl},
                           {QStringLiteral("I_EIK"), QStringLiteral("831234567")},
                           {QStringLiteral("IV_2_LPS"), 1}});
        QStringList call;
        // The hook receives the report's four arguments, which the test keeps for checking.
        form().violationsHook = [&](const QString &greshki,
                                    const QString &eik,
                                    const QString &person,
                                    const QString &vid) {
            call = {greshki, eik, person, vid};
        };
        whenShown([&] {
            QTest::mouseClick(form().btnValidate(), Qt::LeftButton);
            QTest::mouseClick(form().btnCancel(), Qt::LeftButton);
        });
        form().EditItem(20);
        QCOMPARE(call.size(), 4);
        // With IV_2_LPS = 1 and both counts empty, rules 21 and 23 are both violated; each is
        // listed after " - ".
        QVERIFY(call[0].contains(QStringLiteral(" - ") + kText21));
        QVERIFY(call[0].contains(QStringLiteral(" - ") + kText23));
        QCOMPARE(call[1], QStringLiteral("831234567"));
        QCOMPARE(call[2], lice);
        QCOMPARE(call[3], QStringLiteral("попълнената декларация"));
    }

    void diagnosticDumpOnCancel()
    {
        insertDeclaration(21, {{QStringLiteral("I_EIK"), QStringLiteral("831234567")}});
        whenShown([&] {
            // Ctrl+Shift+Alt+D on the Cancel button shows the dump of the edit row and keeps the
            // window; the plain click that follows closes it without a question, since nothing
            // changed.
            QTest::keyClick(form().btnCancel(),
                            Qt::Key_D,
                            Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
            QVERIFY(form().isVisible());
            QTest::mouseClick(form().btnCancel(), Qt::LeftButton);
        });
        form().EditItem(21);
        QVERIFY(!m_dialogs.shown.isEmpty());
        const QString first = m_dialogs.shown.first().text;
        QVERIFY(first.startsWith(kDumpTitle));
        QVERIFY(first.contains(QStringLiteral("DEKLARACIA_CODE = 21")));
    }

    void wheelScrollsThePage_data()
    {
        QTest::addColumn<QString>("focused");
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("moved");
        // A wheel delta of 120 moves the page by -60, half the delta with the sign reversed; -25
        // gives 12.5, cut toward zero to 12.
        QTest::newRow("up one notch") << QStringLiteral("edtIV_2_LPS_BROI") << 120 << -60;
        QTest::newRow("down one notch") << QStringLiteral("edtIV_2_LPS_BROI") << -120 << 60;
        QTest::newRow("truncated toward zero") << QStringLiteral("edtIV_2_LPS_BROI") << -25 << 12;
        // With the memo focused, the page does not move even though the wheel is over the filler.
        QTest::newRow("memo scrolls itself") << QStringLiteral("memFakeNotes") << -120 << 0;
    }
    void wheelScrollsThePage()
    {
        QFETCH(QString, focused);
        QFETCH(int, delta);
        QFETCH(int, moved);
        insertDeclaration(22);
        whenShown([&] {
            TfmDeklaraciaEdit &f = form();
            f.pcRazdeli()->setCurrentIndex(3);
            QWidget *target = f.findChild<QWidget *>(focused);
            focusOn(target);
            QScrollBar *bar = f.pageArea(3)->verticalScrollBar();
            QVERIFY(bar->maximum() > 300);
            // Starting at 200 leaves room to scroll in both directions.
            bar->setValue(200);
            QWidget *under = w("filler");
            const QPointF pos = under->rect().center();
            // The event goes to the filler under the cursor, not to the focused widget; whether
            // the page scrolls depends on which widget holds focus.
            QWheelEvent wheel(pos,
                              under->mapToGlobal(pos),
                              QPoint(),
                              QPoint(0, delta),
                              Qt::NoButton,
                              Qt::NoModifier,
                              Qt::NoScrollPhase,
                              false);
            QApplication::sendEvent(under, &wheel);
            QCOMPARE(bar->value(), 200 + moved);
            QTest::mouseClick(f.btnCancel(), Qt::LeftButton);
        });
        form().EditItem(22);
    }

    // The window opens on page 0 with edtIImeUL focused; switching back to a page resets its
    // scroll bar to 0, and each page focuses its own control on showing.
    void showingAPageScrollsToTopAndFocuses()
    {
        insertDeclaration(23);
        whenShown([&] {
            TfmDeklaraciaEdit &f = form();
            // The window opens on page 0 with its first enabled name edit focused.
            QCOMPARE(f.pcRazdeli()->currentIndex(), 0);
            QCOMPARE(QApplication::focusWidget(), w("edtIImeUL"));
            f.pcRazdeli()->setCurrentIndex(3);
            f.pageArea(3)->verticalScrollBar()->setValue(400);
            f.pcRazdeli()->setCurrentIndex(6);
            f.pcRazdeli()->setCurrentIndex(3);
            QCOMPARE(f.pageArea(3)->verticalScrollBar()->value(), 0);
            // After this, showing page 3 focuses the count edit; page 6 focuses the form's own
            // chkPrilojenie3.
            f.setPageFocusControl(3, QStringLiteral("edtIV_2_LPS_BROI"));
            // Page 6 focuses its appendix box.
            f.pcRazdeli()->setCurrentIndex(6);
            QCOMPARE(QApplication::focusWidget(), w("chkPrilojenie3"));
            f.pcRazdeli()->setCurrentIndex(3);
            QCOMPARE(QApplication::focusWidget(), w("edtIV_2_LPS_BROI"));
            QTest::mouseClick(f.btnCancel(), Qt::LeftButton);
        });
        form().EditItem(23);
    }

    // Runs without the window: the info button passes its number to infoHook, and
    // ShowInfoButtonText given an object that is not a button throws kesp::Error.
    void infoButtons()
    {
        QList<int> opened;
        form().infoHook = [&](int code) { opened.append(code); };
        QTest::mouseClick(w("btnInfo37"), Qt::LeftButton);
        QCOMPARE(opened, QList<int>{37});
        QObject notAButton;
        QVERIFY_THROWS_EXCEPTION(kesp::Error, form().ShowInfoButtonText(&notAButton));
        // The second call checks the message; QVERIFY_THROWS_EXCEPTION above already fails the
        // test if nothing is thrown.
        try {
            form().ShowInfoButtonText(&notAButton);
        } catch (const kesp::Error &e) {
            QCOMPARE(e.message(),
                     QStringLiteral(
                         "Възникна вътрешна грешка! Неправилно извикване на функцията SIBT!"));
        }
    }
};

// QTEST_MAIN creates the application and runs every private slot in turn; the .moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestDeklaraciaEdit)
#include "tst_deklaraciaedit.moc"
