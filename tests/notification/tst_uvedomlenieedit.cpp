/*
 * Drives the notification editor TfmUvedomlenieEdit as a user would and checks what lands in the
 * database and which questions were asked. Each test hands onModal a callback that types, tabs and
 * clicks in the open window. It then calls AddItem, EditItem or DeleteItem, which open the window,
 * and afterwards reads the DEKLARACIA rows and the boxes recorded by RecordingDialogs. init gives
 * each test a fresh data module over the delivered test files, a fresh editor and a fresh
 * recorder. cleanup destroys the editor before the data module and then removes the recorder. The
 * helpers fill, choose and lineIsRed stand for typing into a box, picking from a list and reading
 * one line of the check list.
 */
#include "database.h"
#include "dialogs.h"
#include "fmuvedomlenieedit.h"
#include "modal.h"
#include "rowsource.h"
#include "tablewriter.h"
#include "tdmmain.h"
#include "testdb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleFactory>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

using namespace kesp;
using notification::TfmUvedomlenieEdit;
using test::onModal;

namespace {

// The exact question for cancelling a new notification that has input, including the leading blank
// and the "\n\r" breaks, because texts() is compared whole.
const QString kNewCancel =
    QStringLiteral(" Сигурни ли сте, че искате да излезете без да запишете\n\rвъведените данни?");
// The question asked when a stored notification with changes is closed by Cancel.
const QString kEditCancel =
    QStringLiteral("Излизането с \"Отказ\" ще доведе до загуба на последните промени!\n\r\n\r"
                   "Сигурни ли сте, че желаете да излезете от прозореца?");

// Types text as key presses; QTest::keyClicks knows only ASCII.
void typeText(QWidget *w, const QString &text)
{
    // Each character goes out as a press and release with Qt::Key_unknown, carrying the character
    // as event text, so QLineEdit inserts it from the text and Cyrillic letters arrive intact.
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &release);
    }
}

// Goes into a box, types, and leaves it as a person does, by the Tab key.
void fill(TfmUvedomlenieEdit *editor, const char *name, const QString &text)
{
    // QVERIFY inside this void helper returns only from the helper, so after a failure the calling
    // test records it but carries on.
    auto *edit = editor->control<QLineEdit>(QLatin1String(name));
    QVERIFY(edit);
    edit->setFocus(Qt::OtherFocusReason);
    // Selecting all first makes the typed text replace what the box held; for an empty text,
    // Delete clears that selection.
    edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else
        typeText(edit, text);
    // Leaving by Tab matters: leavingAControlRunsTheChecks shows the editor re-runs its checks on
    // leaving a box, not while typing.
    QTest::keyClick(edit, Qt::Key_Tab);
}

// Chooses an entry of a look-up list by its shown name.
void choose(TfmUvedomlenieEdit *editor, const char *name, const QString &entry)
{
    auto *combo = editor->control<QComboBox>(QLatin1String(name));
    QVERIFY(combo);
    // findText needs the exact shown text; on -1 the failure message names the missing entry.
    const int i = combo->findText(entry);
    QVERIFY2(i >= 0, qPrintable(entry));
    combo->setFocus(Qt::OtherFocusReason);
    // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice, so
    // it is emitted by hand to reach the editor's handler.
    combo->setCurrentIndex(i);
    emit combo->activated(i);
}

bool lineIsRed(TfmUvedomlenieEdit *editor, int check)
{
    // Check numbers start at 1 and text blocks at 0, so check 2 is block 1. Only the first
    // fragment's foreground is read, so a line counts as red when it begins red.
    const QTextBlock b = editor->edtValidacii()->document()->findBlockByNumber(check - 1);
    return b.begin().fragment().charFormat().foreground().color() == QColor(255, 0, 0);
}

} // namespace

class TestUvedomlenieEdit : public QObject
{
    Q_OBJECT

    test::TestFiles m_files;
    // Declared before m_editor, but cleanup resets both explicitly, editor first, so the window is
    // gone before its data module.
    std::unique_ptr<storage::TdmMain> m_dm;
    std::unique_ptr<TfmUvedomlenieEdit> m_editor;
    // Records each box shown and answers from its queued answers list; init replaces it so no
    // answers or records leak between tests.
    RecordingDialogs m_boxes;

    QSqlDatabase db() const { return m_dm->database(); }
    // The table name is spliced into the SQL with arg, so only fixed table names are passed here.
    int rows(const QString &table = QStringLiteral("DEKLARACIA"))
    {
        return storage::scalar(db(), QStringLiteral("select count(*) from %1").arg(table)).toInt();
    }
    // Reads one column of the DEKLARACIA row with the given code; a missing column or row gives a
    // null or invalid QVariant, which the tests read as false or empty.
    QVariant stored(int code, const char *column)
    {
        return storage::readRow(db(), QStringLiteral("DEKLARACIA"), code)
            .value(QLatin1String(column));
    }
    // A stored notification for the edit and delete tests: DOCUMENT_TYPE 2, year 2010, a personal
    // name, an EIK, phone "02 111" and the place codes 3, 302 and 182.
    void storeNotification(int code)
    {
        storage::insertRow(db(),
                           QStringLiteral("DEKLARACIA"),
                           {{QStringLiteral("DEKLARACIA_CODE"), code},
                            {QStringLiteral("DOCUMENT_TYPE"), 2},
                            {QStringLiteral("GODINA"), 2010},
                            {QStringLiteral("I_IMENA_FL"), QStringLiteral("Иван Иванов")},
                            {QStringLiteral("I_EIK"), QStringLiteral("7501020018")},
                            {QStringLiteral("I_TELEFON"), QStringLiteral("02 111")},
                            {QStringLiteral("I_OBLAST_CODE"), 3},
                            {QStringLiteral("I_OBSHTINA_CODE"), 302},
                            {QStringLiteral("I_GRAD_CODE"), 182}});
    }

private slots:
    // A fixed style keeps palette colours, such as the Base colour checked later, the same on
    // every platform.
    void initTestCase() { QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion"))); }
    void init()
    {
        m_boxes = RecordingDialogs();
        setDialogs(&m_boxes);
        m_dm = std::make_unique<storage::TdmMain>(m_files.delivered());
        m_editor = std::make_unique<TfmUvedomlenieEdit>();
    }
    void cleanup()
    {
        m_editor.reset();
        m_dm.reset();
        setDialogs(nullptr);
    }

    // A new notification saved by OK: focus starts in edtIzhNomer, the year shows 2010 read-only,
    // no question is asked, the first code is 1 and no DEKLARACIA2 row is written.
    void newNotificationSavedWithOK()
    {
        QString focused;
        QString year;
        bool yearReadOnly = false;
        onModal<TfmUvedomlenieEdit>([&](TfmUvedomlenieEdit *e) {
            focused =
                QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
            year = e->control<QLineEdit>(QStringLiteral("edtGodina"))->text();
            yearReadOnly = e->control<QLineEdit>(QStringLiteral("edtGodina"))->isReadOnly();
            fill(e, "edtIzhNomer", QStringLiteral("15/12.01.2010"));
            fill(e, "edtIImeUL", QStringLiteral("Плод ООД"));
            QTest::mouseClick(e->btnOK(), Qt::LeftButton);
        });
        int code = 0;
        // AddItem returns once the window has closed; code receives the new row's code, or -1
        // after a cancel.
        m_editor->AddItem(code);
        QCOMPARE(focused, QStringLiteral("edtIzhNomer"));
        QCOMPARE(year, QStringLiteral("2010"));
        QVERIFY(yearReadOnly);
        QCOMPARE(code, 1);
        QCOMPARE(m_boxes.shown.size(), 0);
        QCOMPARE(stored(1, "DOCUMENT_TYPE").toInt(), 2);
        QCOMPARE(stored(1, "GODINA").toInt(), 2010);
        QCOMPARE(stored(1, "IS_CHUJDENEC").toBool(), false);
        QCOMPARE(stored(1, "UVED_IZH_NOMER").toString(), QStringLiteral("15/12.01.2010"));
        QCOMPARE(stored(1, "I_NAIMENOVANIE_UL").toString(), QStringLiteral("Плод ООД"));
        QVERIFY(stored(1, "DEKLARACIA_DATA").toDateTime().isValid());
        QCOMPARE(rows(QStringLiteral("DEKLARACIA2")), 0);
    }

    void cancellingANewNotificationAsksFirst()
    {
        bool stillOpen = false;
        // Answers are used in order: No to the first Cancel keeps the window, Yes to the second
        // closes it, so the same question is recorded twice.
        m_boxes.answers = {Dialogs::No, Dialogs::Yes};
        onModal<TfmUvedomlenieEdit>([&](TfmUvedomlenieEdit *e) {
            fill(e, "edtITelefon", QStringLiteral("02 123"));
            QTest::mouseClick(e->btnCancel(), Qt::LeftButton);
            // Read between the two clicks, while the first No should have left the window shown.
            stillOpen = e->isVisible();
            QTest::mouseClick(e->btnCancel(), Qt::LeftButton);
        });
        int code = 0;
        m_editor->AddItem(code);
        QVERIFY(stillOpen);
        QCOMPARE(m_boxes.texts(), QStringList({kNewCancel, kNewCancel}));
        QCOMPARE(code, -1);
        QCOMPARE(rows(), 0);
    }

    // "Запис" by the button, by Ctrl+S and by Alt+З from the field being typed into.
    void savedThenCancelledKeepsTheRow_data()
    {
        // key 0 stands for clicking the button; the other rows send a key with a modifier to the
        // phone box.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifier");
        QTest::newRow("button") << 0 << 0;
        QTest::newRow("Ctrl+S") << int(Qt::Key_S) << int(Qt::ControlModifier);
        // The Cyrillic letter's Unicode value is used as the key code, the way Qt reports keys
        // outside Latin-1.
        QTest::newRow("Alt+З") << int(QChar(u'З').unicode()) << int(Qt::AltModifier);
    }
    void savedThenCancelledKeepsTheRow()
    {
        QFETCH(int, key);
        QFETCH(int, modifier);
        onModal<TfmUvedomlenieEdit>([&](TfmUvedomlenieEdit *e) {
            if (key == 0) {
                fill(e, "edtITelefon", QStringLiteral("02 123"));
                QTest::mouseClick(e->btnSave(), Qt::LeftButton);
            } else {
                auto *phone = e->control<QLineEdit>(QStringLiteral("edtITelefon"));
                phone->setFocus(Qt::OtherFocusReason);
                typeText(phone, QStringLiteral("02 123"));
                // The event text is "s" for Ctrl+S and the lower-case letter otherwise, so Alt+З
                // carries "з".
                QTest::sendKeyEvent(QTest::Click,
                                    phone,
                                    Qt::Key(key),
                                    key == Qt::Key_S ? QStringLiteral("s")
                                                     : QString(QChar(key).toLower()),
                                    Qt::KeyboardModifiers(modifier));
            }
            // A button's Alt+letter clicks it as a press seen on the screen: a moment later.
            QTRY_VERIFY(e->ZapisanoFlag);
            // Unlike OK, Запис keeps the window open.
            QVERIFY(e->isVisible());
            // Cancel after a save keeps the saved row and returns its code 1; with no change
            // since, no question is asked.
            QTest::mouseClick(e->btnCancel(), Qt::LeftButton);
        });
        int code = 0;
        m_editor->AddItem(code);
        QCOMPARE(code, 1);
        QCOMPARE(rows(), 1);
        QCOMPARE(stored(1, "I_TELEFON").toString(), QStringLiteral("02 123"));
        // Nothing changed after the save: no question.
        QCOMPARE(m_boxes.shown.size(), 0);
    }

    void cancelledEditAsksAndKeepsTheRow()
    {
        storeNotification(4);
        m_boxes.answers = {Dialogs::Yes};
        onModal<TfmUvedomlenieEdit>([&](TfmUvedomlenieEdit *e) {
            fill(e, "edtITelefon", QStringLiteral("099"));
            QTest::mouseClick(e->btnCancel(), Qt::LeftButton);
        });
        // EditItem returns false when the window is closed by Cancel, even after answering Yes,
        // and the row keeps its old phone.
        QVERIFY(!m_editor->EditItem(4));
        QCOMPARE(m_boxes.texts(), QStringList{kEditCancel});
        QCOMPARE(stored(4, "I_TELEFON").toString(), QStringLiteral("02 111"));

        // Unchanged: it closes without a question; OK saves and says so.
        m_boxes.clear();
        onModal<TfmUvedomlenieEdit>(
            [&](TfmUvedomlenieEdit *e) { QTest::mouseClick(e->btnCancel(), Qt::LeftButton); });
        QVERIFY(!m_editor->EditItem(4));
        QCOMPARE(m_boxes.shown.size(), 0);
        onModal<TfmUvedomlenieEdit>([&](TfmUvedomlenieEdit *e) {
            fill(e, "edtITelefon", QStringLiteral("099"));
            QTest::mouseClick(e->btnOK(), Qt::LeftButton);
        });
        // OK on an edit returns true, writes the new phone and keeps DOCUMENT_TYPE 2.
        QVERIFY(m_editor->EditItem(4));
        QCOMPARE(stored(4, "I_TELEFON").toString(), QStringLiteral("099"));
        QCOMPARE(stored(4, "DOCUMENT_TYPE").toInt(), 2);
    }

    void failedSaveKeepsTheWindowAndTheInput()
    {
        // An SQLite trigger that aborts every insert into DEKLARACIA with its own message, so the
        // first OK fails with that text.
        storage::exec(db(),
                      QStringLiteral("create trigger refuse before insert on DEKLARACIA begin "
                                     "select raise(abort, 'диск пълен'); end"));
        bool openAfterFailure = false;
        QString kept;
        onModal<TfmUvedomlenieEdit>([&](TfmUvedomlenieEdit *e) {
            fill(e, "edtITelefon", QStringLiteral("02 123"));
            QTest::mouseClick(e->btnOK(), Qt::LeftButton);
            openAfterFailure = e->isVisible();
            kept = e->control<QLineEdit>(QStringLiteral("edtITelefon"))->text();
            // Dropped inside the callback so that the second OK, in the same window and with the
            // same input, succeeds.
            storage::exec(db(), QStringLiteral("drop trigger refuse"));
            QTest::mouseClick(e->btnOK(), Qt::LeftButton);
        });
        int code = 0;
        m_editor->AddItem(code);
        QVERIFY(openAfterFailure);
        QCOMPARE(kept, QStringLiteral("02 123"));
        // Exactly one box, the error with the trigger's message; the successful save that follows
        // shows none.
        QCOMPARE(m_boxes.shown.size(), 1);
        QCOMPARE(m_boxes.shown.first().icon, Dialogs::Icon::Error);
        QVERIFY(m_boxes.shown.first().text.contains(QStringLiteral("диск пълен")));
        // The failed insert used no code, so the retry still gets code 1.
        QCOMPARE(code, 1);
        QCOMPARE(stored(1, "I_TELEFON").toString(), QStringLiteral("02 123"));
    }

    // The company name and the personal name exclude each other: filling the personal name
    // disables the company name, while filling the company name disables the personal name and the
    // foreigner box.
    void oneNameOrTheOther()
    {
        onModal<TfmUvedomlenieEdit>([&](TfmUvedomlenieEdit *e) {
            auto *ul = e->control<QLineEdit>(QStringLiteral("edtIImeUL"));
            auto *fl = e->control<QLineEdit>(QStringLiteral("edtIImenaFL"));
            auto *chk = e->control<QCheckBox>(QStringLiteral("chkIS_CHUJDENEC"));
            QVERIFY(ul->isEnabled() && fl->isEnabled() && chk->isEnabled());
            fill(e, "edtIImenaFL", QStringLiteral("Иван"));
            QVERIFY(!ul->isEnabled());
            QVERIFY(fl->isEnabled() && chk->isEnabled());
            QVERIFY(!lineIsRed(e, 2));
            // The personal name is cleared first so the company name box is enabled again before
            // it is typed into.
            fill(e, "edtIImenaFL", QString());
            fill(e, "edtIImeUL", QStringLiteral(" "));
            QVERIFY(!fl->isEnabled());
            QVERIFY(!chk->isEnabled());
            // A blank is text for the boxes, not a name for the check.
            QVERIFY(lineIsRed(e, 2));
            QTest::mouseClick(e->btnOK(), Qt::LeftButton);
        });
        int code = 0;
        m_editor->AddItem(code);
        // The single blank is stored as typed, and the personal name stays null.
        QCOMPARE(stored(code, "I_NAIMENOVANIE_UL").toString(), QStringLiteral(" "));
        QVERIFY(stored(code, "I_IMENA_FL").isNull());
    }

    void leavingAControlRunsTheChecks()
    {
        onModal<TfmUvedomlenieEdit>([&](TfmUvedomlenieEdit *e) {
            auto *phone = e->control<QLineEdit>(QStringLiteral("edtITelefon"));
            // With the phone empty, check 7 starts red and the phone box starts pink.
            QVERIFY(lineIsRed(e, 7));
            QCOMPARE(phone->palette().color(QPalette::Base), QColor(255, 230, 242));
            phone->setFocus(Qt::OtherFocusReason);
            typeText(phone, QStringLiteral("02 5"));
            QVERIFY(lineIsRed(e, 7)); // typing alone changes nothing
            QTest::keyClick(phone, Qt::Key_Tab);
            QVERIFY(!lineIsRed(e, 7));
            QVERIFY(phone->palette().color(QPalette::Base) != QColor(255, 230, 242));
            // The foreigner box is no input for the checks: ticking it re-runs nothing.
            fill(e, "edtI_EIK", QStringLiteral("1000000001"));
            QVERIFY(lineIsRed(e, 1));
            QTest::mouseClick(e->control<QCheckBox>(QStringLiteral("chkIS_CHUJDENEC")),
                              Qt::LeftButton);
            QVERIFY(lineIsRed(e, 1));
            fill(e, "edtIzhNomer", QStringLiteral("1"));
            QVERIFY(!lineIsRed(e, 1));
            QTest::mouseClick(e->btnOK(), Qt::LeftButton);
        });
        int code = 0;
        m_editor->AddItem(code);
        // The ticked foreigner box is stored as true.
        QCOMPARE(stored(code, "IS_CHUJDENEC").toBool(), true);
    }

    void regionMunicipalityPlace()
    {
        storeNotification(2);
        // Set to 3 and 302, the same codes as the stored row's I_OBLAST_CODE and I_OBSHTINA_CODE,
        // before the window opens.
        m_editor->viIOblast = 3;
        m_editor->viIObshtina = 302;
        QString shownPlace;
        QVariant municipalityAfter, placeAfter;
        int municipalities = 0;
        onModal<TfmUvedomlenieEdit>([&](TfmUvedomlenieEdit *e) {
            shownPlace = e->control<QComboBox>(QStringLiteral("cbIGrad"))->currentText();
            municipalities = e->control<QComboBox>(QStringLiteral("lcb_I_OBSHTINA"))->count();
            QVERIFY(!lineIsRed(e, 4));
            // Picking another entry in cbIOblast clears the municipality and place codes in the
            // edited row, reloads lcb_I_OBSHTINA for that entry and empties cbIGrad.
            choose(e, "cbIOblast", QStringLiteral("Пловдив"));
            municipalityAfter = e->qryDataEdit()->value(QStringLiteral("I_OBSHTINA_CODE"));
            placeAfter = e->qryDataEdit()->value(QStringLiteral("I_GRAD_CODE"));
            QVERIFY(e->control<QComboBox>(QStringLiteral("lcb_I_OBSHTINA"))
                        ->findText(QStringLiteral("Асеновград")) >= 0);
            QCOMPARE(e->control<QComboBox>(QStringLiteral("cbIGrad"))->count(), 0);
            // The box follows when the list is left.
            QVERIFY(!lineIsRed(e, 4));
            // Check 4 turns red only once the list is left by Tab, not when the entry is picked.
            QTest::keyClick(e->control<QComboBox>(QStringLiteral("cbIOblast")), Qt::Key_Tab);
            QVERIFY(lineIsRed(e, 4));
            choose(e, "lcb_I_OBSHTINA", QStringLiteral("Асеновград"));
            choose(e, "cbIGrad", QStringLiteral("Асеновград"));
            QTest::keyClick(e->control<QComboBox>(QStringLiteral("cbIGrad")), Qt::Key_Tab);
            QVERIFY(!lineIsRed(e, 4));
            QTest::mouseClick(e->btnOK(), Qt::LeftButton);
        });
        QVERIFY(m_editor->EditItem(2));
        QCOMPARE(shownPlace, QStringLiteral("Аксаково"));
        QVERIFY(municipalities > 5);
        QVERIFY(municipalityAfter.isNull());
        QVERIFY(placeAfter.isNull());
        // The codes behind the picked entries are what gets stored: 16, 1601 and 702.
        QCOMPARE(stored(2, "I_OBLAST_CODE").toInt(), 16);
        QCOMPARE(stored(2, "I_OBSHTINA_CODE").toInt(), 1601);
        QCOMPARE(stored(2, "I_GRAD_CODE").toInt(), 702);
    }

    void carryOverFillsTheNewRow()
    {
        // importHook fills the new row before the window shows, so the boxes show its values and
        // checks 1 and 4 already pass.
        m_editor->importHook = [](storage::RowSource &row) {
            row.setValue(QStringLiteral("I_EIK"), QStringLiteral("121212121"));
            row.setValue(QStringLiteral("I_OBLAST_CODE"), 3);
            row.setValue(QStringLiteral("I_OBSHTINA_CODE"), 302);
            row.setValue(QStringLiteral("I_GRAD_CODE"), 182);
        };
        QString eik, place;
        onModal<TfmUvedomlenieEdit>([&](TfmUvedomlenieEdit *e) {
            eik = e->control<QLineEdit>(QStringLiteral("edtI_EIK"))->text();
            place = e->control<QComboBox>(QStringLiteral("cbIGrad"))->currentText();
            QVERIFY(!lineIsRed(e, 1));
            QVERIFY(!lineIsRed(e, 4));
            QTest::mouseClick(e->btnOK(), Qt::LeftButton);
        });
        int code = 0;
        m_editor->AddItem(code);
        QCOMPARE(eik, QStringLiteral("121212121"));
        QCOMPARE(place, QStringLiteral("Аксаково"));
        QCOMPARE(stored(code, "I_GRAD_CODE").toInt(), 182);
    }

    void deletingAsks()
    {
        storeNotification(3);
        m_boxes.answers = {Dialogs::No};
        // The question names the stored row's personal name and EIK; the No answer keeps the row,
        // and the Yes that follows deletes it.
        m_editor->DeleteItem(3);
        QCOMPARE(m_boxes.texts(),
                 QStringList{QStringLiteral("Сигурни ли сте, че желаете да изтриете уведомлението "
                                            "на \"Иван Иванов\" с ЕИК 7501020018?")});
        QCOMPARE(rows(), 1);
        m_boxes.answers = {Dialogs::Yes};
        m_editor->DeleteItem(3);
        QCOMPARE(rows(), 0);
    }

    void infoButtonOpensItsText()
    {
        int opened = 0;
        // infoHook receives the number of the info button pressed: 55 for btnInfo55.
        m_editor->infoHook = [&](int code) { opened = code; };
        onModal<TfmUvedomlenieEdit>([&](TfmUvedomlenieEdit *e) {
            QTest::mouseClick(e->control<QAbstractButton>(QStringLiteral("btnInfo55")),
                              Qt::LeftButton);
            QTest::mouseClick(e->btnCancel(), Qt::LeftButton);
        });
        // A Yes is queued for a possible question on Cancel; code -1 confirms the window closed
        // without saving.
        m_boxes.answers = {Dialogs::Yes};
        int code = 0;
        m_editor->AddItem(code);
        QCOMPARE(opened, 55);
        QCOMPARE(code, -1);
    }
};

// QTEST_MAIN creates the QApplication and runs each private slot as a test, with initTestCase once
// and init and cleanup around every test.
QTEST_MAIN(TestUvedomlenieEdit)
#include "tst_uvedomlenieedit.moc"
