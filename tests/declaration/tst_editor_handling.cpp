// How the declaration editor and its row dialogs behave in a person's hands: double clicks
// on the lists, widths of the list columns, type-ahead in the look-ups, the look of disabled
// marked controls, the rule strip after a question, and text lengths in characters.

#include "characters.h"
#include "database.h"
#include "dialogs.h"
#include "fmdeklaraciaedit.h"
#include "fmkidedit.h"
#include "fmpodrazdelenia.h"
#include "fmupravlavashtedit.h"
#include "markcolours.h"
#include "pagetest.h"
#include "rowdialogdriver.h"
#include "rowsource.h"
#include "tablewriter.h"
#include "tdmvalidacii.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolTip>

#include <memory>

using namespace kesp;
using namespace kesp::declaration;
using namespace kesp::storage;

namespace {

const QColor kPink(255, 230, 242);
const QString kEmoji = QStringLiteral("\U0001F600");

QString emoji(int n)
{
    return kEmoji.repeated(n);
}

// Where screenshots go when a person wants to look at them.
QString shotsFolder()
{
    return qEnvironmentVariable("KESP_SHOTS");
}

} // namespace

class TestEditorHandling : public test::RowDialogPageTest
{
    Q_OBJECT

    void insertManager(int code, const QString &name)
    {
        insertRow(db(),
                  QStringLiteral("I_UPRAVLIAVASHTI"),
                  {{QStringLiteral("DEKLARACIA_CODE"), code},
                   {QStringLiteral("IMENA"), name},
                   {QStringLiteral("DLAJNOST"), QStringLiteral("Управител")},
                   {QStringLiteral("TELEFON"), QStringLiteral("056 123 456")},
                   {QStringLiteral("TIP_DLAJNOST"), 3},
                   {QStringLiteral("IS_PODAVASHT"), 1}});
    }
    QString strip() { return form().reValidacii()->toPlainText(); }
    // The rules the strip shows as broken, told by their colour.
    QStringList brokenRules()
    {
        const QColor broken(ViolatedRuleText.red, ViolatedRuleText.green, ViolatedRuleText.blue);
        QStringList out;
        const QTextDocument *doc = form().reValidacii()->document();
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
            if (block.begin() != block.end() &&
                block.begin().fragment().charFormat().foreground().color() == broken)
                out << block.text();
        return out;
    }
    // A declaration with item 8 answered "ДА" and one subdivision.
    void insertWithSubdivision(int code)
    {
        insertDeclaration(code, {{QStringLiteral("II_IS_PODRAZDELENIA"), 1}});
        insertRow(db(),
                  QStringLiteral("II_PODRAZDELENIEA"),
                  {{QStringLiteral("DEKLARACIA_CODE"), code},
                   {QStringLiteral("NAIMENOVANIE"), QStringLiteral("Клон Варна")},
                   {QStringLiteral("OBLAST_CODE"), 3}});
    }

private slots:
    void initTestCase()
    {
        // Fusion honours palettes, which the marking relies on.
        useFusion();
    }

    void init() { openWithDialogs(); }
    void cleanup() { closeWithDialogs(); }

    // A double click anywhere on a list's grid: on an empty list it adds a row, on a list
    // with rows it edits the current one, also below the last row.
    void doubleClickOnTheList_data()
    {
        QTest::addColumn<int>("managers");
        QTest::addColumn<bool>("belowRows");
        QTest::addColumn<QString>("caption");
        QTest::newRow("empty list") << 0 << true << QStringLiteral("Добавяне");
        QTest::newRow("on a row") << 1 << false << QStringLiteral("Редактиране");
        QTest::newRow("below the last row") << 1 << true << QStringLiteral("Редактиране");
    }
    void doubleClickOnTheList()
    {
        QFETCH(int, managers);
        QFETCH(bool, belowRows);
        QFETCH(QString, caption);
        insertDeclaration(10);
        for (int i = 0; i < managers; ++i)
            insertManager(10, QStringLiteral("Иван Петров %1").arg(i + 1));
        QString seen;
        whenShown(m_form.get(), [&] {
            auto *grid = w<QTableView>(QStringLiteral("grdUpravliavashti"));
            QCOMPARE(grid->model()->rowCount(), managers);
            QPoint at(grid->viewport()->width() / 2, grid->viewport()->height() - 4);
            if (!belowRows)
                at = grid->visualRect(grid->model()->index(0, 0)).center();
            else if (managers > 0)
                QVERIFY(!grid->indexAt(at).isValid());
            whenShown(m_managers.get(), [&] { seen = m_managers->windowTitle(); });
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseClick(form().btnCancel(), Qt::LeftButton);
        });
        form().EditItem(10);
        QCOMPARE(seen, caption);
    }

    // The subdivisions' name column keeps a usable width beside a long head and address,
    // and the user can widen it by dragging its edge.
    void subdivisionNameColumnStaysUsable()
    {
        insertDeclaration(11, {{QStringLiteral("II_IS_PODRAZDELENIA"), 1}});
        insertRow(db(),
                  QStringLiteral("II_PODRAZDELENIEA"),
                  {{QStringLiteral("DEKLARACIA_CODE"), 11},
                   {QStringLiteral("NAIMENOVANIE"), QStringLiteral("Клон Варна - Западна зона")},
                   {QStringLiteral("BROI_NAETI_LICA"), 48},
                   {QStringLiteral("OBLAST_CODE"), 3},
                   {QStringLiteral("ADRES"),
                    QStringLiteral("гр. Варна, ж.к. Владислав Варненчик, бул. Сливница 185")},
                   {QStringLiteral("DEINOST_KID"), QStringLiteral("41.20")},
                   {QStringLiteral("RAKOVODITEL"),
                    QStringLiteral("Константин Христов Константинов-Стефанов, 0888 123 456, "
                                   "k.konstantinov@chernomorets-stroi.bg")}});
        whenShown(m_form.get(), [&] {
            showPage(1);
            auto *grid = w<QTableView>(QStringLiteral("grdIIPoddelenia"));
            form().pageArea(1)->ensureWidgetVisible(grid);
            QApplication::processEvents();
            QHeaderView *header = grid->horizontalHeader();
            const int before = header->sectionSize(0);
            QVERIFY2(before >= 180, qPrintable(QString::number(before)));
            QCOMPARE(header->sectionResizeMode(0), QHeaderView::Interactive);

            if (!shotsFolder().isEmpty()) {
                QDir().mkpath(shotsFolder());
                QVERIFY(
                    grid->parentWidget()->grab().save(shotsFolder() + "/subdivisions-grid.png"));
                QVERIFY(form().grab().save(shotsFolder() + "/section-ii.png"));
            }

            // Dragging the edge between the first two titles widens the name column.
            const int edge = header->sectionViewportPosition(0) + before - 1;
            const int y = header->height() / 2;
            QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
            QTest::mouseMove(header->viewport(), QPoint(edge + 60, y));
            QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(edge + 60, y));
            QVERIFY2(
                header->sectionSize(0) > before,
                qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(header->sectionSize(0))));
            QTest::mouseClick(form().btnCancel(), Qt::LeftButton);
        });
        form().EditItem(11);
    }

    // A control the rules marked shows the disabled look while it is off, and its mark
    // again when it is on.
    void disabledMarkedControlLooksDisabled()
    {
        insertDeclaration(12);
        whenShown(m_form.get(), [&] {
            showPage(1);
            auto *edit = w<QLineEdit>(QStringLiteral("edtIINaimenovanie"));
            QVERIFY(edit->text().isEmpty());
            QCOMPARE(edit->palette().color(QPalette::Base), kPink);
            const auto middle = [edit] {
                return edit->grab().toImage().pixelColor(edit->width() / 2, edit->height() / 2);
            };
            QCOMPARE(middle(), kPink);

            edit->setEnabled(false);
            const QColor disabled =
                QApplication::palette(edit).color(QPalette::Disabled, QPalette::Base);
            QVERIFY(disabled != kPink);
            QCOMPARE(middle(), disabled);

            edit->setEnabled(true);
            QCOMPARE(middle(), kPink);
            QTest::mouseClick(form().btnCancel(), Qt::LeftButton);
        });
        form().EditItem(12);
    }

    // After item 8's "НЕ" question the rule strip lists the rules of the control that has
    // the focus, not those of the subdivision list that was switched off under it.
    void ruleStripFollowsTheFocusAfterTheQuestion()
    {
        insertWithSubdivision(13);
        whenShown(m_form.get(), [&] {
            showPage(1);
            auto *grid = w<QTableView>(QStringLiteral("grdIIPoddelenia"));
            auto *size = w(QStringLiteral("grII_PERSONAL_BROI_1"));
            // What the strip shows in each of the two places.
            focusOn(size);
            const QString sizeRules = strip();
            focusOn(grid);
            const QString listRules = strip();
            QVERIFY(sizeRules != listRules);

            m_dialogs.answers = {Dialogs::Yes};
            press(QStringLiteral("cbIIPoddelenia_2"));
            QCOMPARE(m_dialogs.shown.size(), 1);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(!grid->isEnabled());
            QWidget *focus = QApplication::focusWidget();
            QVERIFY(focus);
            QVERIFY2(focus->objectName().startsWith(QLatin1String("grII_PERSONAL_BROI")),
                     qPrintable(focus->objectName()));
            QCOMPARE(strip(), sizeRules);
            m_dialogs.answers = {Dialogs::Yes};
            QTest::mouseClick(form().btnCancel(), Qt::LeftButton);
        });
        form().EditItem(13);
    }

    // The rule list of the list in focus follows a row added (Insert and the row dialog)
    // and the row deleted (Delete), without leaving the list.
    void ruleListFollowsRowsAddedAndDeleted()
    {
        insertDeclaration(14);
        whenShown(m_form.get(), [&] {
            showPage(0);
            auto *grid = w<QTableView>(QStringLiteral("grdUpravliavashti"));
            focusOn(grid);
            const QStringList empty = brokenRules();
            QVERIFY(!empty.isEmpty());

            whenShown(m_managers.get(), [&] {
                using namespace kesp::test;
                typeInto(*m_managers, "edtImena", QStringLiteral("Мария Петрова Иванова"));
                typeInto(*m_managers, "edtDlajnost", QStringLiteral("Управител"));
                typeInto(*m_managers, "edtTelefon", QStringLiteral("032 123 456"));
                clickBox(m_managers->findChild<QRadioButton *>("rbUpravliavashtIPredstavliavasht"));
                clickBox(m_managers->findChild<QCheckBox *>("chkIsPodavasht"));
                clickOK(*m_managers);
            });
            QTest::keyClick(grid, Qt::Key_Insert);
            QCOMPARE(grid->model()->rowCount(), 1);
            const QStringList withManager = brokenRules();
            QVERIFY2(withManager != empty, qPrintable(withManager.join(QLatin1Char('|'))));
            QVERIFY(withManager.size() < empty.size());

            grid->selectRow(0);
            m_dialogs.answers = {Dialogs::Ok};
            QTest::keyClick(grid, Qt::Key_Delete);
            QCOMPARE(grid->model()->rowCount(), 0);
            QCOMPARE(brokenRules(), empty);
            m_dialogs.answers = {Dialogs::Yes};
            QTest::mouseClick(form().btnCancel(), Qt::LeftButton);
        });
        form().EditItem(14);
    }

    // A memo whose box asks for a text: the first character typed clears the rule and the
    // mark, emptying it brings both back, all before the memo is left.
    void ruleListFollowsTypingIntoAMemo()
    {
        insertDeclaration(15,
                          {{QStringLiteral("IV_3_OCENEN_RISK"), 1},
                           {QStringLiteral("IV_3_PREDPRIETI_MERKI_TECH"), true}});
        whenShown(m_form.get(), [&] {
            showPage(3);
            auto *memo = w<QPlainTextEdit>(QStringLiteral("edtIV_3_TEHN_SREDSTVA"));
            QVERIFY(memo->isEnabled());
            const int code = memo->property("fieldCode").toInt();
            focusOn(memo);
            const QStringList empty = brokenRules();
            QVERIFY(!empty.isEmpty());
            QVERIFY(m_engine->fieldMarks().isMarked(code));

            type(memo, QStringLiteral("в"));
            QCOMPARE(QApplication::focusWidget(), memo);
            QVERIFY2(brokenRules().size() < empty.size(), qPrintable(strip()));
            QVERIFY(!m_engine->fieldMarks().isMarked(code));
            // Typing on keeps the caret at the end of what was typed.
            type(memo, QStringLiteral("ентилация"));
            QCOMPARE(memo->toPlainText(), QStringLiteral("вентилация"));

            memo->selectAll();
            QTest::keyClick(memo, Qt::Key_Backspace);
            QCOMPARE(brokenRules(), empty);
            QVERIFY(m_engine->fieldMarks().isMarked(code));
            type(memo, QStringLiteral("аспирация"));
            QTest::mouseClick(form().btnOK(), Qt::LeftButton);
        });
        form().EditItem(15);
        QCOMPARE(stored(QStringLiteral("IV_3_TEHN_SREDSTVA"), 15).toString(),
                 QStringLiteral("аспирация"));
    }

    // "ДА" in item 8, by the keyboard: the subdivision list opens at once and Tab goes on
    // into it, not past it.
    void tabAfterYesInItem8GoesIntoTheList()
    {
        insertDeclaration(16, {{QStringLiteral("II_IS_PODRAZDELENIA"), 2}});
        whenShown(m_form.get(), [&] {
            showPage(1);
            auto *grid = w<QTableView>(QStringLiteral("grdIIPoddelenia"));
            auto *no = w<QRadioButton>(QStringLiteral("cbIIPoddelenia_2"));
            auto *yes = w<QRadioButton>(QStringLiteral("cbIIPoddelenia_1"));
            QVERIFY(!grid->isEnabled());
            focusOn(no);
            QTest::keyClick(no, Qt::Key_Left);
            QVERIFY(yes->isChecked());
            QCOMPARE(QApplication::focusWidget(), yes);
            QVERIFY(grid->isEnabled());
            QTest::keyClick(yes, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), grid);
            QCOMPARE(value(QStringLiteral("II_IS_PODRAZDELENIA")).toInt(), 1);
            QTest::mouseClick(form().btnOK(), Qt::LeftButton);
        });
        form().EditItem(16);
        QCOMPARE(stored(QStringLiteral("II_IS_PODRAZDELENIA"), 16).toInt(), 1);
    }

    // Delete on a list deletes its selected row, as the list's button does.
    void deleteKeyOnAList()
    {
        insertWithSubdivision(23);
        whenShown(m_form.get(), [&] {
            showPage(1);
            auto *grid = w<QTableView>(QStringLiteral("grdIIPoddelenia"));
            focusOn(grid);
            grid->selectRow(0);
            m_dialogs.answers = {Dialogs::Cancel};
            QTest::keyClick(grid, Qt::Key_Delete);
            QCOMPARE(m_dialogs.shown.size(), 1);
            QCOMPARE(count(QStringLiteral("II_PODRAZDELENIEA"), 23), 1);
            m_dialogs.answers = {Dialogs::Ok};
            QTest::keyClick(grid, Qt::Key_Delete);
            QCOMPARE(count(QStringLiteral("II_PODRAZDELENIEA"), 23), 0);
            form().hide();
        });
        form().EditItem(23);
    }

    // A text column of 50 takes 50 characters through the editor, emoji too; a paste at the
    // limit drops whole characters and the stored text is valid.
    void textLengthsCountCharacters_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("kept");
        const QString a49(49, QLatin1Char('a'));
        QTest::newRow("50 emoji") << QString() << emoji(50) << emoji(50);
        QTest::newRow("51 emoji") << QString() << emoji(51) << emoji(50);
        QTest::newRow("two emoji after 49") << a49 << emoji(2) << a49 + kEmoji;
        QTest::newRow("an emoji after 50") << a49 + "b" << kEmoji << a49 + "b";
    }
    void textLengthsCountCharacters()
    {
        QFETCH(QString, before);
        QFETCH(QString, pasted);
        QFETCH(QString, kept);
        insertDeclaration(14);
        whenShown(m_form.get(), [&] {
            auto *edit = w<QLineEdit>(QStringLiteral("edtITelefon"));
            focusOn(edit);
            test::typeText(edit, before);
            QApplication::clipboard()->setText(pasted);
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
            QCOMPARE(edit->text(), kept);
            QTest::mouseClick(form().btnOK(), Qt::LeftButton);
        });
        QVERIFY(form().EditItem(14));
        const QString stored = this->stored(QStringLiteral("I_TELEFON"), 14).toString();
        QCOMPARE(stored, kept);
        QCOMPARE(withoutBrokenCharacters(stored), stored);
        QVERIFY(characterCount(stored) <= 50);
    }

    // Typing part of a name into a row dialog's look-up and leaving it with Tab chooses the
    // one entry that contains it; a text that names no single entry stays, marked, chooses
    // nothing and stops "OK" with a message.
    void typeAheadInARowDialog_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("region");
        QTest::addColumn<QString>("shown");
        QTest::newRow("one match") << "Вар" << QVariant(3) << "Варна";
        QTest::newRow("any letter case") << "вАРН" << QVariant(3) << "Варна";
        QTest::newRow("no match") << "Хххх" << QVariant() << "Хххх";
        QTest::newRow("more than one") << "а" << QVariant() << "а";
    }
    void typeAheadInARowDialog()
    {
        QFETCH(QString, typed);
        QFETCH(QVariant, region);
        QFETCH(QString, shown);
        insertDeclaration(15);
        TfmPodrazdelenia &d = *m_subdivisions;
        RegisterCombo *list = test::combo(d, "lcbOblast");
        bool refused = false;
        QVariant stored;
        QStringList messages;
        test::whileShown(d, [&] {
            d.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&d));
            list->setFocus(Qt::TabFocusReason);
            QVERIFY(list->hasFocus());
            test::typeInto(list->lineEdit(), typed);
            // Keys go to the search pop-up while it is open, as the window system sends them.
            QWidget *keys = QApplication::activePopupWidget();
            QTest::keyClick(keys ? keys : QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(!list->hasFocus());
            QCOMPARE(list->currentText(), shown);
            refused = list->isRefused();
            stored = d.qryDataEdit().value(QStringLiteral("OBLAST_CODE"));
            m_dialogs.clear();
            test::clickOK(d);
            messages = m_dialogs.texts();
        });
        d.AddItem(15);
        QCOMPARE(refused, region.isNull());
        QCOMPARE(stored.isNull(), region.isNull());
        if (!region.isNull())
            QCOMPARE(stored.toInt(), region.toInt());
        // "OK" on a refused text names it before any other check.
        if (region.isNull()) {
            QVERIFY(!messages.isEmpty());
            QVERIFY2(messages.first().contains(typed), qPrintable(messages.first()));
        }
    }

    // A long activity name shows from its beginning in the dialog, also after the user
    // has passed through the list.
    void longActivityNameShowsFromItsBeginning()
    {
        insertDeclaration(16);
        const QVariant kid = scalar(db(),
                                    QStringLiteral("select KID_CODE from KID where length(KOD) = 5 "
                                                   "order by length(NAIMENOVANIE) desc limit 1"));
        QVERIFY(!kid.isNull());
        insertRow(db(),
                  QStringLiteral("II_KID"),
                  {{QStringLiteral("II_KID_CODE"), 1},
                   {QStringLiteral("DEKLARACIA_CODE"), 16},
                   {QStringLiteral("KID_CODE"), kid}});
        TfmKidEdit &d = *m_activities;
        RegisterCombo *name = test::combo(d, "lcbNaimenovanie");
        int atOpening = -1;
        int afterPassing = -1;
        bool longer = false;
        test::whileShown(d, [&] {
            d.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&d));
            longer = name->lineEdit()->fontMetrics().horizontalAdvance(name->currentText()) >
                     name->lineEdit()->width();
            atOpening = name->lineEdit()->cursorPosition();
            name->setFocus(Qt::TabFocusReason);
            QTest::keyClick(name, Qt::Key_Tab);
            afterPassing = name->lineEdit()->cursorPosition();
        });
        d.EditItem(1);
        QVERIFY(longer);
        QCOMPARE(atOpening, 0);
        QCOMPARE(afterPassing, 0);
    }

    // 5,000 characters pasted into every text field of every page: each keeps what its
    // column holds, counted in characters, and the declaration saves.
    void pastingMoreThanAColumnHoldsIntoEveryField()
    {
        insertDeclaration(18);
        QString text;
        while (characterCount(text) < 5000)
            text += characterCount(text) % 97 == 0 ? kEmoji : QStringLiteral("ж");
        QApplication::clipboard()->setText(text);
        struct Field
        {
            QString name, table, column;
            int limit;
        };
        QList<Field> fields;
        whenShown(m_form.get(), [&] {
            for (int page = 0; page < form().pcRazdeli()->count(); ++page) {
                showPage(page);
                for (declaration::Binding *b : form().bindings().all()) {
                    QWidget *c = b->control();
                    auto *edit = qobject_cast<QLineEdit *>(c);
                    auto *memo = qobject_cast<QPlainTextEdit *>(c);
                    auto *line = dynamic_cast<declaration::LineEditBinding *>(b);
                    if (!c ||
                        (!memo && !(edit && line &&
                                    line->kind() == declaration::LineEditBinding::Kind::Text &&
                                    !edit->isReadOnly())))
                        continue;
                    if (form().pcRazdeli()->widget(page)->isAncestorOf(c) == false)
                        continue;
                    const storage::ColumnDef *def =
                        storage::ColumnCatalogue::find(b->rows()->table(), b->column());
                    QVERIFY(def);
                    fields.append({c->objectName(), b->rows()->table(), b->column(), def->length});
                    if (c->isEnabled()) {
                        focusOn(c);
                        QTest::keyClick(c, Qt::Key_V, Qt::ControlModifier);
                    } else if (memo) {
                        memo->insertPlainText(text); // a disabled item: as a paste would
                    } else {
                        edit->insert(text);
                    }
                }
            }
            QTest::mouseClick(form().btnOK(), Qt::LeftButton);
            QVERIFY2(!form().isVisible(), qPrintable(m_dialogs.texts().join('\n')));
        });
        QVERIFY(form().EditItem(18));
        QVERIFY(fields.size() > 20);
        QVERIFY2(m_dialogs.texts().isEmpty(), qPrintable(m_dialogs.texts().join('\n')));
        for (const Field &f : std::as_const(fields)) {
            const QString kept = stored(f.table, f.column, 18).toString();
            // A column without a length (a memo) holds all of it.
            const int limit = f.limit > 0 ? f.limit : characterCount(text);
            QVERIFY2(!kept.isEmpty() && characterCount(kept) == limit,
                     qPrintable(QStringLiteral("%1: %2 of %3")
                                    .arg(f.name)
                                    .arg(characterCount(kept))
                                    .arg(limit)));
            QCOMPARE(withoutBrokenCharacters(kept), kept);
        }
    }

    // A click into a count showing "0" selects it: typing 30 gives 30. Ctrl+Tab and
    // Ctrl+Shift+Tab turn the pages from the buttons too, and Ctrl+S saves.
    void countsAndKeysOfTheEditor()
    {
        insertDeclaration(21,
                          {{QStringLiteral("II_NAETI_O"), 0},
                           {QStringLiteral("II_NAETI_M"), 0},
                           {QStringLiteral("II_NAETI_J"), 0}});
        QString column;
        whenShown(m_form.get(), [&] {
            // The first count a person can type into that shows "0".
            QLineEdit *count = nullptr;
            for (int page = 0; page < form().pcRazdeli()->count() && !count; ++page) {
                showPage(page);
                for (declaration::Binding *b : form().bindings().all()) {
                    auto *line = dynamic_cast<declaration::LineEditBinding *>(b);
                    if (line && line->kind() == declaration::LineEditBinding::Kind::Count &&
                        form().pageArea(page)->isAncestorOf(line->edit()) &&
                        line->edit()->isEnabled() && !line->edit()->isReadOnly() &&
                        line->edit()->text() == QLatin1String("0")) {
                        count = line->edit();
                        column = b->column();
                        break;
                    }
                }
            }
            QVERIFY(count);
            form().pageArea(form().pcRazdeli()->currentIndex())->ensureWidgetVisible(count);
            QTest::mouseClick(count, Qt::LeftButton, {}, QPoint(4, count->height() / 2));
            QApplication::processEvents();
            QTest::keyClicks(count, QStringLiteral("30"));
            QCOMPARE(count->text(), QStringLiteral("30"));

            const int page = form().pcRazdeli()->currentIndex();
            const int pages = form().pcRazdeli()->count();
            form().btnCancel()->setFocus(Qt::TabFocusReason);
            QTest::keyClick(form().btnCancel(), Qt::Key_Tab, Qt::ControlModifier);
            QCOMPARE(form().pcRazdeli()->currentIndex(), (page + 1) % pages);
            QTest::keyClick(QApplication::focusWidget(),
                            Qt::Key_Backtab,
                            Qt::ControlModifier | Qt::ShiftModifier);
            QCOMPARE(form().pcRazdeli()->currentIndex(), page);

            QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
            QTRY_COMPARE(stored(column, 21).toInt(), 30);
            form().hide();
        });
        form().EditItem(21);
    }

    // A count refuses what is not a count, and says so in a tip under it; what it takes
    // goes in without a word.
    void refusedInputInACountSaysSo_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("paste");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("told");
        QTest::newRow("letters pasted") << "12a3" << true << "7" << true;
        QTest::newRow("a letter typed") << "a" << false << "7" << true;
        QTest::newRow("beyond the largest count") << "2147483648" << true << "7" << true;
        QTest::newRow("digits pasted") << "45" << true << "745" << false;
        QTest::newRow("digits typed") << "45" << false << "745" << false;
    }
    void refusedInputInACountSaysSo()
    {
        QFETCH(QString, input);
        QFETCH(bool, paste);
        QFETCH(QString, after);
        QFETCH(bool, told);
        insertDeclaration(22, {{QStringLiteral("II_NAETI_M"), 7}});
        whenShown(m_form.get(), [&] {
            showPage(1);
            auto *count = w<QLineEdit>(QStringLiteral("edtII_NAETI_M"));
            focusOn(count);
            QApplication::processEvents();
            QTest::keyClick(count, Qt::Key_End);
            QToolTip::hideText();
            QTRY_VERIFY(!QToolTip::isVisible());
            if (paste) {
                QApplication::clipboard()->setText(input);
                QTest::keyClick(count, Qt::Key_V, Qt::ControlModifier);
            } else {
                QTest::keyClicks(count, input);
            }
            QCOMPARE(count->text(), after);
            QCOMPARE(QToolTip::isVisible(), told);
            if (told)
                QCOMPARE(QToolTip::text(), CountValidator::refusedText());
            QToolTip::hideText();
            form().hide();
        });
        form().EditItem(22);
    }

    // A text that the file holds longer than its column allows, shortened but still too
    // long: the save names the field by its caption, item and page and puts the focus on it.
    void saveFailureNamesTheFieldAndFocusesIt()
    {
        insertDeclaration(
            20, {{QStringLiteral("IV_6_VIBRACII"), 1}, {QStringLiteral("IV_6_DRUGI"), true}});
        // Written past the file's own check, as a file from elsewhere may hold it.
        storage::exec(db(), QStringLiteral("pragma ignore_check_constraints = on"));
        storage::exec(db(),
                      QStringLiteral("update DEKLARACIA2 set IV_6_DRUGI_TEKST = ? where "
                                     "DEKLARACIA_CODE = 20"),
                      {QString(120, QChar(u'д'))});
        storage::exec(db(), QStringLiteral("pragma ignore_check_constraints = off"));
        whenShown(m_form.get(), [&] {
            QWidget *field = nullptr;
            for (declaration::Binding *b : form().bindings().all())
                if (b->column() == QLatin1String("IV_6_DRUGI_TEKST"))
                    field = b->control();
            QVERIFY(field);
            int page = -1;
            for (int i = 0; i < form().pcRazdeli()->count(); ++i)
                if (form().pageArea(i)->isAncestorOf(field))
                    page = i;
            showPage(page);
            focusOn(field);
            QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClick(field, Qt::Key_Backspace);
            showPage(0); // the user has moved on
            QTest::mouseClick(form().findChild<QPushButton *>(QStringLiteral("btnSave")),
                              Qt::LeftButton);
            QCOMPARE(m_dialogs.texts().size(), 1);
            const QString message = m_dialogs.texts().first();
            QVERIFY2(
                message.contains(QStringLiteral("„други:“ в т. „47. Предприети мерки")) &&
                    message.contains(
                        QStringLiteral("на страница „%1“").arg(form().pcRazdeli()->tabText(page))),
                qPrintable(message));
            QCOMPARE(form().pcRazdeli()->currentIndex(), page);
            QCOMPARE(QApplication::focusWidget(), field);
            form().hide();
        });
        form().EditItem(20);
    }

    // Tab from "Отказ" through each page, scrolled to its end first: every control that
    // takes the focus on the page is in sight when it has it, and no scroll area takes it.
    void keyboardWalkKeepsTheFocusInSight()
    {
        insertDeclaration(19);
        whenShown(m_form.get(), [&] {
            for (int page = 0; page < form().pcRazdeli()->count(); ++page) {
                showPage(page);
                QScrollArea *area = form().pageArea(page);
                QVERIFY(area);
                area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
                form().btnCancel()->setFocus(Qt::TabFocusReason);
                int onPage = 0;
                for (int step = 0; step < 800; ++step) {
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                    QWidget *focus = QApplication::focusWidget();
                    QVERIFY(focus);
                    QVERIFY2(!qobject_cast<QScrollArea *>(focus), qPrintable(focus->objectName()));
                    if (focus == form().btnCancel())
                        break;
                    if (!area->widget()->isAncestorOf(focus))
                        continue;
                    ++onPage;
                    const QRect shown(focus->mapTo(area->viewport(), QPoint(0, 0)), focus->size());
                    QVERIFY2(area->viewport()->rect().intersects(shown) && shown.top() >= 0 &&
                                 shown.top() < area->viewport()->height(),
                             qPrintable(QStringLiteral("page %1, %2 at y %3, view %4 high")
                                            .arg(page)
                                            .arg(focus->objectName())
                                            .arg(shown.top())
                                            .arg(area->viewport()->height())));
                }
                QVERIFY2(onPage > 0, qPrintable(QString::number(page)));
            }
        });
        form().EditItem(19);
    }

    // A paste at a row dialog's limit keeps whole characters only, and the row stores them.
    void rowDialogPasteAtTheLimit()
    {
        insertDeclaration(17);
        TfmUpravlavashtEdit &d = *m_managers;
        QLineEdit *post = test::edit(d, "edtDlajnost");
        const QString a49(49, QLatin1Char('a'));
        QString shown;
        test::whileShown(d, [&] {
            d.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&d));
            test::typeInto(d, "edtImena", QStringLiteral("Иван Петров"));
            test::typeInto(d, "edtTelefon", QStringLiteral("02 123 456"));
            test::clickBox(
                d.findChild<QAbstractButton *>(QStringLiteral("rbUpravliavashtIPredstavliavasht")));
            post->setFocus(Qt::TabFocusReason);
            test::typeInto(post, a49);
            QApplication::clipboard()->setText(emoji(2));
            QTest::keyClick(post, Qt::Key_V, Qt::ControlModifier);
            shown = post->text();
            test::clickOK(d);
        });
        QVERIFY(d.AddItem(17) > 0);
        QCOMPARE(shown, a49 + kEmoji);
        const QString stored =
            scalar(
                db(),
                QStringLiteral("select DLAJNOST from I_UPRAVLIAVASHTI where DEKLARACIA_CODE = 17"))
                .toString();
        QCOMPARE(stored, a49 + kEmoji);
    }
};

QTEST_MAIN(TestEditorHandling)
#include "tst_editor_handling.moc"
