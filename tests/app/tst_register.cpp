/*
 * Tests the document register window against a database built fresh for each test. Each test
 * inserts DEKLARACIA rows through addDocument, shows the window, then works the filter boxes, date
 * boxes, header and buttons as a user would, and checks the listed rows through shownNames. Two
 * FakeEditor members stand in for the declaration and notification editors, and the tests compare
 * the call lines they record. init builds the data module before the window and installs the
 * recording dialogs. cleanup destroys the window, then the data module, and removes the dialogs
 * again, so no test sees another's state.
 */
#include "appmain.h"

#include "database.h"
#include "datebox.h"
#include "dialogs.h"
#include "documenteditor.h"
#include "documentregister.h"
#include "errors.h"
#include "fmdeklaracii.h"
#include "registerstates.h"
#include "tdmmain.h"
#include "testdb.h"

#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>

using namespace kesp;
using app::DocumentRegister;

namespace {

// Stands in for an editor: records what the register asks of it.
class FakeEditor : public app::DocumentEditor
{
public:
    // Each overridden method appends one line here, so a test can compare the whole sequence the
    // register produced, e.g. "places -1 -1 -1 -1" followed by "add".
    QStringList calls;
    // AddItem returns this. It stays -1 unless a test sets it; createAndItsCancellation sets 3 to
    // report a created document whose row the register must then find and select.
    int addResult = -1;
    // EditItem returns this value; no test here changes it from false.
    bool editResult = false;
    // When set, DeleteItem records the call and then throws a kesp::Error like a database refusing
    // the delete, so the register's error path and its message can be checked.
    bool deleteThrows = false;
    // Called inside AddItem before it returns, so a test can insert the new row while the editor
    // is still "open". The register's reread afterwards then finds it.
    std::function<void()> onAdd;

    // Records the four place codes in call order; the tests expect -1 wherever the register has no
    // place to pass.
    void setPlaces(int a, int b, int c, int d) override
    {
        calls << QStringLiteral("places %1 %2 %3 %4").arg(a).arg(b).arg(c).arg(d);
    }
    int AddItem() override
    {
        calls << QStringLiteral("add");
        // An unset std::function would throw bad_function_call if called, hence the check.
        if (onAdd)
            onAdd();
        return addResult;
    }
    bool EditItem(int code) override
    {
        calls << QStringLiteral("edit %1").arg(code);
        return editResult;
    }
    void DeleteItem(int code) override
    {
        calls << QStringLiteral("delete %1").arg(code);
        // The call is recorded before throwing, so the attempt shows in calls even when the delete
        // fails.
        if (deleteThrows)
            throw kesp::Error(QStringLiteral("FOREIGN KEY constraint failed"));
    }
};

// Types text as key presses; QTest::keyClicks knows only ASCII.
void typeText(QWidget *w, const QString &text)
{
    // Each character goes out as its own press and release, with Key_unknown and the character as
    // the event text. Line edits insert from the text, so Cyrillic letters and apostrophes arrive
    // as typed.
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &release);
    }
}

} // namespace

// One QObject whose private slots QtTest runs as test functions, with init before and cleanup
// after each one, and *_data slots supplying rows.
class TestRegister : public QObject
{
    Q_OBJECT

    test::TestFiles m_files;
    // Held by unique_ptr so init can build a new data module for every test and cleanup can
    // destroy it after the window.
    std::unique_ptr<storage::TdmMain> m_dm;
    // Rebuilt in init for every test; cleanup resets it before the data module it reads from.
    std::unique_ptr<app::TfmDeklaracii> m_window;
    // Collects the message boxes the window shows; tests read texts() and shown instead of real
    // dialogs opening.
    RecordingDialogs m_boxes;
    // Receives the register's calls for declarations; the register gets its address in init.
    FakeEditor m_editor;
    // Receives the register's calls for notifications; init assigns it to reg().notifications.
    FakeEditor m_notifications;
    // The value returned by the document-kind selector passed in init. createAndItsCancellation
    // uses 0 for a cancelled dialog, 1 for the declaration editor and 2 for the notification
    // editor.
    int m_selectAnswer = 1;

    DocumentRegister &reg() { return m_window->documentRegister(); }
    QSqlDatabase db() { return m_dm->database(); }

    // Inserts one row with the given code, type, year, name, identifier and saved time. The saved
    // time is written as text like "2010-03-01 10:00:00". oblast and grad default to a null
    // QVariant, so those columns stay null unless given.
    void addDocument(int code,
                     int type,
                     int year,
                     const QString &name,
                     const QString &eik,
                     const QString &saved,
                     QVariant oblast = {},
                     QVariant grad = {})
    {
        storage::exec(
            db(),
            QStringLiteral("insert into DEKLARACIA (DEKLARACIA_CODE, DOCUMENT_TYPE, GODINA, "
                           "I_NAIMENOVANIE_UL, I_EIK, DEKLARACIA_DATA, I_OBLAST_CODE, I_GRAD_CODE) "
                           "values (?, ?, ?, ?, ?, ?, ?, ?)"),
            {code, type, year, name, eik, saved, oblast, grad});
    }

    // Reads the _LICE value of every loaded row in grid order. listShowsEveryDocumentNewestFirst
    // shows it holds the person's names when the company name is empty.
    QStringList shownNames()
    {
        QStringList out;
        for (int r = 0; r < reg().gridData().rowCount(); ++r)
            out << reg().gridData().value(r, QStringLiteral("_LICE")).toString();
        return out;
    }

    // Waiting for the window to be exposed lets focus, geometry and scroll-bar checks run on a
    // laid-out window.
    void show()
    {
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

private slots:
    // Dialogs are installed first so messages raised while the window is built are recorded too.
    void init()
    {
        setDialogs(&m_boxes);
        m_boxes.clear();
        // A new data module from m_files.delivered() each time, so rows inserted by one test never
        // reach the next.
        m_dm = std::make_unique<storage::TdmMain>(m_files.delivered());
        m_window = std::make_unique<app::TfmDeklaracii>();
        // The editors are plain members, so assigning fresh objects clears calls and the flags a
        // previous test set.
        m_editor = FakeEditor();
        m_notifications = FakeEditor();
        // The lambda reads m_selectAnswer at each call, so a test can change the answer between
        // clicks.
        m_window->setDeclarationEditor(&m_editor, [this] { return m_selectAnswer; });
        reg().notifications = &m_notifications;
    }
    void cleanup()
    {
        // The window goes first because it reads through the data module; the dialogs are removed
        // last.
        m_window.reset();
        m_dm.reset();
        setDialogs(nullptr);
    }

    // With no rows, the commands that act on a row stay disabled while Add stays available, and
    // focus starts on the document-type box.
    void emptyDatabaseDisablesTheRowCommands()
    {
        show();
        QCOMPARE(reg().gridData().rowCount(), 0);
        for (QPushButton *b :
             {m_window->btnEdit, m_window->btnDelete, m_window->btnPrint, m_window->btnGeneraetXML})
            QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
        QVERIFY(!m_window->miRabotenVariant->isEnabled());
        QVERIFY(m_window->btnAdd->isEnabled());
        QCOMPARE(QApplication::focusWidget(), reg().cbDocumentType);

        // A double click in the empty data area starts a new document.
        QTest::mouseDClick(reg().grid()->viewport(), Qt::LeftButton, {}, QPoint(100, 40));
        // With no row selected, the declaration editor gets -1 for all four places before AddItem.
        QCOMPARE(m_editor.calls,
                 QStringList({QStringLiteral("places -1 -1 -1 -1"), QStringLiteral("add")}));
    }

    // Rows saved on 1 March, 1 May and 1 April 2010 list as May, April, March. The order follows
    // DEKLARACIA_DATA descending, not the code.
    void listShowsEveryDocumentNewestFirst()
    {
        addDocument(1,
                    1,
                    2010,
                    QStringLiteral("Алфа ООД"),
                    QStringLiteral("123456789"),
                    QStringLiteral("2010-03-01 10:00:00"),
                    22,
                    68134);
        addDocument(2,
                    2,
                    2010,
                    QStringLiteral("Бета АД"),
                    QStringLiteral("987654321"),
                    QStringLiteral("2010-05-01 09:00:00"));
        // Inserted by hand because addDocument has no I_IMENA_FL column; an empty company name
        // makes the listed name come from that column.
        storage::exec(
            db(),
            QStringLiteral("insert into DEKLARACIA (DEKLARACIA_CODE, DOCUMENT_TYPE, GODINA, "
                           "I_NAIMENOVANIE_UL, I_IMENA_FL, DEKLARACIA_DATA) values (3, 1, 2009, "
                           "'', 'Иван Петров', '2010-04-01 08:00:00')"));
        show();
        QCOMPARE(shownNames(),
                 QStringList({QStringLiteral("Бета АД"),
                              QStringLiteral("Иван Петров"),
                              QStringLiteral("Алфа ООД")}));
        const QAbstractItemModel *m = reg().grid()->model();
        // Column 6 is the edited-time column whose text editedTimeText checks.
        QCOMPARE(m->headerData(6, Qt::Horizontal).toString(), QStringLiteral("Последна редакция"));
        // Row 0 is code 2 with type 2 and row 2 is code 1 with type 1: the type column shows a
        // word for each, not the number.
        QCOMPARE(m->index(0, 1).data().toString(), QStringLiteral("Уведомление"));
        QCOMPARE(m->index(2, 1).data().toString(), QStringLiteral("Декларация"));
        // Only row 2 has province and settlement codes. Columns 4 and 5 show names from the
        // database for them rather than the numbers.
        QCOMPARE(m->index(2, 4).data().toString(), QStringLiteral("София-град"));
        QCOMPARE(m->index(2, 5).data().toString(), QStringLiteral("София"));
        // The stored "2010-03-01 10:00:00" shows as "01.03.2010 г." with the time dropped.
        QCOMPARE(m->index(2, 6).data().toString(), QStringLiteral("01.03.2010 г."));
        QVERIFY(m_window->btnEdit->isEnabled());

        // The working-copy caption follows the selected row's kind.
        QCOMPARE(m_window->miRabotenVariant->text(),
                 QStringLiteral("Отпечатване на работен вариант на избраното уведомление..."));
        // Row 1 is the hand-inserted type 1 row, so the caption switches to the declaration
        // wording.
        reg().grid()->selectRow(1);
        QCOMPARE(m_window->miRabotenVariant->text(),
                 QStringLiteral("Отпечатване на работен вариант на избраната декларация..."));
    }

    // Only exact "yyyy-MM-dd HH:mm:ss" text naming a real moment gives a date. Impossible days,
    // hours and months, other separators, fractions, letters, non-ASCII digits and one-digit
    // fields give empty text.
    void editedTimeText_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("saved time") << QVariant("2010-03-01 09:05:07") << "01.03.2010 г.";
        QTest::newRow("leap day") << QVariant("2012-02-29 23:59:59") << "29.02.2012 г.";
        // 2011 is not a leap year, so 29 February does not exist.
        QTest::newRow("no such day") << QVariant("2011-02-29 10:00:00") << "";
        QTest::newRow("hour 24") << QVariant("2010-03-01 24:00:00") << "";
        QTest::newRow("second 60") << QVariant("2010-03-01 10:00:60") << "";
        QTest::newRow("month 13") << QVariant("2010-13-01 10:00:00") << "";
        QTest::newRow("null") << QVariant() << "";
        QTest::newRow("empty") << QVariant("") << "";
        QTest::newRow("date only") << QVariant("2010-03-01") << "";
        QTest::newRow("ISO T") << QVariant("2010-03-01T09:05:07") << "";
        QTest::newRow("fraction") << QVariant("2010-03-01 09:05:07.5") << "";
        QTest::newRow("letter") << QVariant("2010-03-0a 09:05:07") << "";
        QTest::newRow("Arabic-Indic digits")
            << QVariant(QStringLiteral("٢٠١٠-03-01 09:05:07")) << "";
        QTest::newRow("one-digit day") << QVariant("2010-03-1 09:05:07") << "";
    }

    // The column's text, against Qt's general parser of the stored form.
    void editedTimeText()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, shown);
        // editedText is static, so it is checked without the window.
        QCOMPARE(DocumentRegister::editedText(stored), shown);
        // The same text parsed by QDateTime::fromString with the exact format must give the same
        // answer. For every row, editedText must accept exactly what that parser accepts.
        const QDateTime t =
            QDateTime::fromString(stored.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QCOMPARE(t.isValid() ? t.toString(QStringLiteral("dd.MM.yyyy г.")) : QString(), shown);
    }

    // Type index 0 lists every kind, 1 declarations and 2 notifications. Year index 0 lists every
    // year, 1 the year 2009 and 2 the year 2010, as the rows below bear out.
    void filterCriteria_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("yearIndex");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("eik");
        QTest::addColumn<QStringList>("expected");
        // Type 1, year 2010 and identifier "1234" leave only row 1. Row 2 is 2009, row 3 is type
        // 2, and row 4's identifier does not start with 1234.
        QTest::newRow("example: type 1, 2010, 1234") << 1 << 2 << ""
                                                     << "1234" << QStringList{"София Инвест"};
        // Lowercase "софия" matches both "София Инвест" and "софия транс", so the name match
        // ignores Cyrillic case.
        QTest::newRow("name ignores case") << 0 << 0 << "софия"
                                           << "" << QStringList{"София Инвест", "софия транс"};
        // An apostrophe in the typed name must reach the query as a character and still find the
        // row containing it.
        QTest::newRow("apostrophe") << 0 << 0 << "o'Нийл"
                                    << "" << QStringList{"Бар o'Нийл"};
        // No name contains "%", so an empty result shows the typed "%" is matched literally rather
        // than as a wildcard.
        QTest::newRow("percent typed") << 0 << 0 << "%"
                                       << "" << QStringList{};
        // "56" occurs inside 123456789 but starts only 561234000, so the identifier is matched as
        // a prefix.
        QTest::newRow("identifier is a prefix") << 0 << 0 << ""
                                                << "56" << QStringList{"Бар o'Нийл"};
        QTest::newRow("notifications only") << 2 << 0 << ""
                                            << "" << QStringList{"Друго ЕООД"};
        QTest::newRow("2009") << 0 << 1 << ""
                              << "" << QStringList{"софия транс"};
    }
    // Four rows: two 2010 declarations, one 2009 declaration and one 2010 notification, with
    // identifiers sharing prefixes as the data rows need.
    void filterCriteria()
    {
        QFETCH(int, type);
        QFETCH(int, yearIndex);
        QFETCH(QString, name);
        QFETCH(QString, eik);
        QFETCH(QStringList, expected);
        addDocument(1,
                    1,
                    2010,
                    QStringLiteral("София Инвест"),
                    QStringLiteral("123456789"),
                    QStringLiteral("2010-01-04 10:00:00"));
        addDocument(2,
                    1,
                    2009,
                    QStringLiteral("софия транс"),
                    QStringLiteral("123499999"),
                    QStringLiteral("2010-01-03 10:00:00"));
        addDocument(3,
                    2,
                    2010,
                    QStringLiteral("Друго ЕООД"),
                    QStringLiteral("123400000"),
                    QStringLiteral("2010-01-02 10:00:00"));
        addDocument(4,
                    1,
                    2010,
                    QStringLiteral("Бар o'Нийл"),
                    QStringLiteral("561234000"),
                    QStringLiteral("2010-01-01 10:00:00"));
        show();
        reg().cbDocumentType->setCurrentIndex(type);
        reg().cbGodina->setCurrentIndex(yearIndex);
        typeText(reg().edtIme, name);
        typeText(reg().edtEIK, eik);
        // Changing the boxes alone does not refilter; the click applies them.
        QTest::mouseClick(reg().btnMyApplyFilter, Qt::LeftButton);
        QCOMPARE(shownNames(), expected);
        // Edit needs a row, so it follows whether the filter left any.
        QCOMPARE(m_window->btnEdit->isEnabled(), !expected.isEmpty());
    }

    // From and to set to the same day take both 00:00:00 and 23:59:59 of 15 June. The neighbouring
    // 23:59:59 before and 00:00:00 after are left out, and the two matches list newest first.
    void oneDayBoundsShowExactlyThatDay()
    {
        addDocument(1,
                    1,
                    2010,
                    QStringLiteral("Преди"),
                    QStringLiteral("1"),
                    QStringLiteral("2010-06-14 23:59:59"));
        addDocument(2,
                    1,
                    2010,
                    QStringLiteral("Сутрин"),
                    QStringLiteral("2"),
                    QStringLiteral("2010-06-15 00:00:00"));
        addDocument(3,
                    1,
                    2010,
                    QStringLiteral("Вечер"),
                    QStringLiteral("3"),
                    QStringLiteral("2010-06-15 23:59:59"));
        addDocument(4,
                    1,
                    2010,
                    QStringLiteral("След"),
                    QStringLiteral("4"),
                    QStringLiteral("2010-06-16 00:00:00"));
        show();
        reg().edtDataOt->setDate(QDate(2010, 6, 15));
        reg().edtDataDo->setDate(QDate(2010, 6, 15));
        QTest::mouseClick(reg().btnMyApplyFilter, Qt::LeftButton);
        QCOMPARE(shownNames(), QStringList({QStringLiteral("Вечер"), QStringLiteral("Сутрин")}));
    }

    // Dates typed as a person types them, dots included, also over a date already there.
    void typedDateRangeListsThoseDays_data()
    {
        QTest::addColumn<bool>("overExisting");
        QTest::newRow("into empty boxes") << false;
        QTest::newRow("over dates already there") << true;
    }
    void typedDateRangeListsThoseDays()
    {
        QFETCH(bool, overExisting);
        // Four saved times around 11 and 12 December 2026; each row is named by its date part, so
        // the expected names read as dates.
        const QStringList days{QStringLiteral("2026-12-10 23:59:59"),
                               QStringLiteral("2026-12-11 00:00:00"),
                               QStringLiteral("2026-12-12 18:30:00"),
                               QStringLiteral("2026-12-13 00:00:00")};
        for (int i = 0; i < days.size(); ++i)
            addDocument(i + 1, 1, 2010, days.at(i).left(10), QString::number(i + 1), days.at(i));
        show();
        // Earlier dates already in the boxes must be replaced, not appended to, by the typing that
        // follows.
        if (overExisting) {
            reg().edtDataOt->setDate(QDate(2001, 1, 1));
            reg().edtDataDo->setDate(QDate(2001, 1, 2));
        }
        auto typeDate = [](app::DateBox *box, const char *text) {
            QLineEdit *edit = box->lineEdit();
            edit->setFocus(Qt::MouseFocusReason);
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier); // over what is there
            QTest::keyClicks(edit, QLatin1String(text));
        };
        // With the dots or without them: the box puts them in.
        typeDate(reg().edtDataOt, "11.12.2026");
        typeDate(reg().edtDataDo, "12122026");
        // "12122026" typed without dots shows as "12.12.2026".
        QCOMPARE(reg().edtDataOt->lineEdit()->text(), QStringLiteral("11.12.2026"));
        QCOMPARE(reg().edtDataDo->lineEdit()->text(), QStringLiteral("12.12.2026"));
        QCOMPARE(reg().edtDataOt->date(), QDate(2026, 12, 11));
        QCOMPARE(reg().edtDataDo->date(), QDate(2026, 12, 12));
        // Enter in the box searches, as the window's default button.
        QTest::keyClick(reg().edtDataDo->lineEdit(), Qt::Key_Return);
        // From the 11th to the 12th: the 10th at 23:59:59 and the 13th at midnight drop out, and
        // the rest list newest first.
        QCOMPARE(shownNames(),
                 QStringList({QStringLiteral("2026-12-12"), QStringLiteral("2026-12-11")}));
        // A screenshot is saved only when KESP_SHOTS names a directory, and only for the first
        // data row.
        if (const QByteArray dir = qgetenv("KESP_SHOTS"); !dir.isEmpty() && !overExisting) {
            QTest::qWait(200);
            QVERIFY(
                m_window->grab().save(QDir(QString::fromLocal8Bit(dir))
                                          .filePath(QStringLiteral("register-typed-dates.png"))));
        }
    }

    // A valid from-date filters first, so the test can show that a bad to-date leaves that result
    // in place.
    void aPartDateIsRefusedNotIgnored()
    {
        addDocument(1,
                    1,
                    2010,
                    QStringLiteral("Алфа"),
                    QStringLiteral("1"),
                    QStringLiteral("2026-12-12 10:00:00"));
        addDocument(2,
                    1,
                    2010,
                    QStringLiteral("Бета"),
                    QStringLiteral("2"),
                    QStringLiteral("2026-10-12 10:00:00"));
        show();
        // Only the lower bound is set; Бета, saved in October, drops out.
        reg().edtDataOt->setDate(QDate(2026, 12, 1));
        QTest::mouseClick(reg().btnMyApplyFilter, Qt::LeftButton);
        QCOMPARE(shownNames(), QStringList({QStringLiteral("Алфа")}));
        // Letters cannot go in at all; a date typed in part is named, and the list stays.
        QLineEdit *edit = reg().edtDataDo->lineEdit();
        QTest::keyClicks(edit, QStringLiteral("ab31.13"));
        // The letters are dropped on input, leaving the partial "31.13".
        QCOMPARE(edit->text(), QStringLiteral("31.13"));
        QTest::keyClick(edit, Qt::Key_Return);
        // Exactly one message: the partial date is reported rather than searched with or silently
        // skipped.
        QCOMPARE(m_boxes.texts().size(), 1);
        QVERIFY2(m_boxes.texts().at(0).contains(QStringLiteral("\"31.13\" не е дата")),
                 qPrintable(m_boxes.texts().at(0)));
        // The list keeps the rows of the last good filter.
        QCOMPARE(shownNames(), QStringList({QStringLiteral("Алфа")}));
    }

    // Tabbing from the document-type box reaches the grid through each empty date box once, in
    // from-then-to order, and Shift+Tab comes back the same way.
    void tabGoesThroughEmptyDatesToTheGrid()
    {
        addDocument(1,
                    1,
                    2010,
                    QStringLiteral("Алфа"),
                    QStringLiteral("1"),
                    QStringLiteral("2026-12-12 10:00:00"));
        show();
        QCOMPARE(QApplication::focusWidget(), reg().cbDocumentType);
        QList<QWidget *> path;
        // At most 12 presses, so a broken tab chain fails the comparisons instead of looping
        // forever.
        for (int i = 0; i < 12 && QApplication::focusWidget() != reg().grid(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            path << QApplication::focusWidget();
        }
        QCOMPARE(path.count(reg().edtDataOt->lineEdit()), 1);
        QCOMPARE(path.count(reg().edtDataDo->lineEdit()), 1);
        QVERIFY(path.indexOf(reg().edtDataOt->lineEdit()) <
                path.indexOf(reg().edtDataDo->lineEdit()));
        QCOMPARE(QApplication::focusWidget(), reg().grid());
        // And back again.
        QList<QWidget *> back;
        for (int i = 0; i < 12 && QApplication::focusWidget() != reg().cbDocumentType; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            back << QApplication::focusWidget();
        }
        QCOMPARE(back.count(reg().edtDataDo->lineEdit()), 1);
        QCOMPARE(back.count(reg().edtDataOt->lineEdit()), 1);
        QCOMPARE(QApplication::focusWidget(), reg().cbDocumentType);
        // Passing through the date boxes must not fill in any date.
        QVERIFY(reg().edtDataOt->isEmpty() && reg().edtDataDo->isEmpty());
    }

    void theCalendarOpensAtTodayInBulgarian()
    {
        show();
        const QByteArray shots = qgetenv("KESP_SHOTS");
        // The machine's language is that of the test run (C); the program's is Bulgarian.
        QCOMPARE(QLocale().language(), QLocale::Bulgarian);
        QTest::mouseClick(reg().edtDataOt->calendarButton(), Qt::LeftButton);
        QCalendarWidget *calendar = reg().edtDataOt->calendar();
        QVERIFY(calendar->isVisible());
        // With the box empty, the calendar opens on the current year and month.
        const QDate today = QDate::currentDate();
        QCOMPARE(calendar->yearShown(), today.year());
        QCOMPARE(calendar->monthShown(), today.month());
        if (!shots.isEmpty()) {
            QTest::qWait(200);
            QVERIFY(calendar->window()->grab().save(
                QDir(QString::fromLocal8Bit(shots))
                    .filePath(QStringLiteral("register-calendar.png"))));
        }
        QCOMPARE(calendar->locale().language(), QLocale::Bulgarian);
        QCOMPARE(calendar->firstDayOfWeek(), Qt::Monday);
        // The month button is found by the object name Qt gives it inside QCalendarWidget.
        auto *month = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
        QVERIFY(month);
        const QLocale bg(QLocale::Bulgarian, QLocale::Bulgaria);
        // Either the standalone or the ordinary Bulgarian month name is accepted, since the
        // calendar may use either form.
        QVERIFY2(month->text() == bg.standaloneMonthName(today.month()) ||
                     month->text() == bg.monthName(today.month()),
                 qPrintable(month->text()));
        // A day chosen in it goes into the box.
        emit calendar->clicked(QDate(2026, 12, 12));
        QVERIFY(!calendar->isVisible());
        QCOMPARE(reg().edtDataOt->lineEdit()->text(), QStringLiteral("12.12.2026"));
        // With a date in the box, the calendar opens at that date.
        QTest::mouseClick(reg().edtDataOt->calendarButton(), Qt::LeftButton);
        QCOMPARE(calendar->selectedDate(), QDate(2026, 12, 12));
        // The popup is hidden so it does not outlive the test's window.
        calendar->window()->hide();
    }

    // With 40 rows, every column header must stay at least its size hint when its sort arrow
    // shows, while the grid still needs no horizontal scroll bar.
    void everyTitleReadsWholeWithItsSortArrow()
    {
        // More than a screenful: the grid has its vertical scroll bar.
        for (int code = 1; code <= 40; ++code)
            addDocument(code,
                        code == 1 ? 2 : 1,
                        2010,
                        QStringLiteral("Алфа %1").arg(code),
                        QString::number(code),
                        QStringLiteral("2026-12-12 10:00:00"));
        show();
        // QTRY_VERIFY retries, because the scroll bar appears only after the layout settles.
        QTRY_VERIFY(reg().grid()->verticalScrollBar()->isVisible());
        QCOMPARE(reg().grid()->horizontalScrollBar()->maximum(), 0);
        QHeaderView *header = reg().grid()->horizontalHeader();
        // Every state reads whole in its column.
        const QFontMetrics fm = reg().grid()->fontMetrics();
        // Every text RegisterStates can show must fit column 7 with 6 pixels to spare.
        for (const QString &state : app::RegisterStates::texts())
            QVERIFY2(fm.horizontalAdvance(state) + 6 <= header->sectionSize(7), qPrintable(state));
        // Each of the eight sections is clicked near its left edge to sort by it; its width must
        // then cover its hint, arrow included.
        for (int section = 0; section < 8; ++section) {
            QTest::mouseClick(
                header->viewport(),
                Qt::LeftButton,
                {},
                QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
            QVERIFY(header->isSortIndicatorShown());
            QVERIFY2(header->sectionSize(section) >= header->sectionSizeHint(section),
                     qPrintable(QStringLiteral("%1: %2 < %3")
                                    .arg(section)
                                    .arg(header->sectionSize(section))
                                    .arg(header->sectionSizeHint(section))));
            // Section 2 is the name column; the screenshot is taken only when KESP_SHOTS is set.
            if (const QByteArray dir = qgetenv("KESP_SHOTS"); !dir.isEmpty() && section == 2)
                QVERIFY(reg().grid()->grab().save(
                    QDir(QString::fromLocal8Bit(dir))
                        .filePath(QStringLiteral("register-sorted-by-name.png"))));
            // What the sorted column needs more comes from columns with room to spare:
            // the grid still fits the window as the form's widths did.
            QCOMPARE(reg().grid()->horizontalScrollBar()->maximum(), 0);
        }
        // Re-reading returns to the statement's order and the widths without the arrow.
        reg().openGridData();
        QVERIFY(!header->isSortIndicatorShown());
        // The reading runs on another thread, the window taking its events meanwhile: the
        // grid's geometry settles once they are through.
        QTRY_COMPARE(reg().grid()->horizontalScrollBar()->maximum(), 0);
        // The first six sections together must not exceed 672 pixels, the sum written out below.
        int total = 0;
        for (int section = 0; section < 6; ++section)
            total += header->sectionSize(section);
        QVERIFY2(total <= 53 + 76 + 217 + 87 + 118 + 121, qPrintable(QString::number(total)));
    }

    // Clear empties the boxes without rereading. The next reread keeps the applied name filter but
    // drops the date bounds, and applying the now-empty boxes lists everything.
    void clearingKeepsTheOldFilterButDropsTheDates()
    {
        addDocument(1,
                    1,
                    2010,
                    QStringLiteral("Алфа"),
                    QStringLiteral("111"),
                    QStringLiteral("2010-06-15 10:00:00"));
        addDocument(2,
                    1,
                    2010,
                    QStringLiteral("Бета"),
                    QStringLiteral("222"),
                    QStringLiteral("2010-06-20 10:00:00"));
        addDocument(3,
                    1,
                    2010,
                    QStringLiteral("Алфа 2"),
                    QStringLiteral("333"),
                    QStringLiteral("2010-07-20 10:00:00"));
        show();
        // "алфа" with an upper bound of 30 June leaves only Алфа: Алфа 2 is saved in July, and
        // Бета does not match.
        typeText(reg().edtIme, QStringLiteral("алфа"));
        reg().edtDataDo->setDate(QDate(2010, 6, 30));
        QTest::mouseClick(reg().btnMyApplyFilter, Qt::LeftButton);
        QCOMPARE(shownNames(), QStringList({QStringLiteral("Алфа")}));

        QTest::mouseClick(reg().btnMyClear, Qt::LeftButton);
        QVERIFY(reg().edtIme->text().isEmpty());
        // Cleared, the to-date box holds DocumentRegister::emptyDate().
        QCOMPARE(reg().edtDataDo->date(), DocumentRegister::emptyDate());
        // Not re-read: the same rows.
        QCOMPARE(shownNames(), QStringList({QStringLiteral("Алфа")}));
        // The next opening (after an edit, say) has no date bound but the old name filter.
        reg().openGridData();
        // The reread still applies the name but no date, so Алфа 2 from July returns, newest
        // first.
        QCOMPARE(shownNames(), QStringList({QStringLiteral("Алфа 2"), QStringLiteral("Алфа")}));
        // The click applies the now-empty boxes, so all three rows show.
        QTest::mouseClick(reg().btnMyApplyFilter, Qt::LeftButton);
        QCOMPARE(shownNames().size(), 3);
    }

    // The settlement list holds only the chosen province's places and is reloaded, losing its
    // choice, when the province changes.
    void anotherProvinceClearsTheSettlement()
    {
        show();
        QComboBox *oblast = reg().lcbOblast;
        QComboBox *grad = reg().lcbGrad;
        // Index 0 of the province box is empty, and the settlement box stays empty until a
        // province is chosen.
        QCOMPARE(oblast->itemText(0), QString());
        QCOMPARE(oblast->itemText(1), QStringLiteral("Благоевград"));
        QCOMPARE(grad->count(), 0);

        oblast->setCurrentIndex(oblast->findData(2)); // Бургас
        QVERIFY(grad->findText(QStringLiteral("Бургас")) > 0);
        QCOMPARE(grad->findText(QStringLiteral("Ямбол")), -1);
        grad->setCurrentIndex(grad->findText(QStringLiteral("Бургас")));
        oblast->setCurrentIndex(oblast->findData(28)); // Ямбол
        // The settlement chosen under the first province is deselected when the province changes.
        QCOMPARE(grad->currentIndex(), -1);
        QVERIFY(grad->findText(QStringLiteral("Ямбол")) > 0);
        QCOMPARE(grad->findText(QStringLiteral("Бургас")), -1);
        const int places =
            int(storage::scalar(
                    db(), QStringLiteral("select count(*) from GRADOVE where OBLAST_CODE = 28"))
                    .toInt());
        // One item more than the province's settlements, with the named settlements found after
        // index 0.
        QCOMPARE(grad->count(), places + 1);
    }

    // Rows saved on 1, 2 and 3 January list newest first. Clicks on one title go ascending,
    // descending, ascending, and a reread restores the saved-time order.
    void titleClicksSortAscendingDescendingAscending()
    {
        addDocument(1,
                    1,
                    2010,
                    QStringLiteral("Бета"),
                    QStringLiteral("1"),
                    QStringLiteral("2010-01-01 10:00:00"));
        addDocument(2,
                    1,
                    2010,
                    QStringLiteral("алфа"),
                    QStringLiteral("2"),
                    QStringLiteral("2010-01-02 10:00:00"));
        addDocument(3,
                    1,
                    2010,
                    QStringLiteral("Гама"),
                    QStringLiteral("3"),
                    QStringLiteral("2010-01-03 10:00:00"));
        show();
        const QStringList byDate{
            QStringLiteral("Гама"), QStringLiteral("алфа"), QStringLiteral("Бета")};
        // Lowercase "алфа" sorts before "Бета", so the sort ignores case.
        const QStringList asc{
            QStringLiteral("алфа"), QStringLiteral("Бета"), QStringLiteral("Гама")};
        const QStringList desc{
            QStringLiteral("Гама"), QStringLiteral("Бета"), QStringLiteral("алфа")};
        QCOMPARE(shownNames(), byDate);
        QHeaderView *header = reg().grid()->horizontalHeader();
        const int nameColumn = 2;
        auto click = [&](int section) {
            QTest::mouseClick(
                header->viewport(),
                Qt::LeftButton,
                {},
                QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
        };
        click(nameColumn);
        QCOMPARE(shownNames(), asc);
        click(nameColumn);
        QCOMPARE(shownNames(), desc);
        click(nameColumn);
        QCOMPARE(shownNames(), asc);
        click(3); // another column: ascending by identifier
        // Identifiers "1", "2", "3" belong to Бета, алфа and Гама.
        QCOMPARE(
            shownNames(),
            QStringList({QStringLiteral("Бета"), QStringLiteral("алфа"), QStringLiteral("Гама")}));
        reg().openGridData();
        QCOMPARE(shownNames(), byDate);
    }

    // Each outcome of Add is checked with the second row, code 1, selected first: cancelled
    // choice, abandoned document, created document and notification.
    void createAndItsCancellation()
    {
        addDocument(1,
                    1,
                    2010,
                    QStringLiteral("Първа"),
                    QStringLiteral("1"),
                    QStringLiteral("2010-01-01 10:00:00"));
        addDocument(2,
                    1,
                    2010,
                    QStringLiteral("Втора"),
                    QStringLiteral("2"),
                    QStringLiteral("2010-01-02 10:00:00"));
        show();
        // Rows list newest first, so row 1 is code 1.
        reg().grid()->selectRow(1);

        // The dialog cancelled: nothing at all.
        m_selectAnswer = 0;
        QTest::mouseClick(m_window->btnAdd, Qt::LeftButton);
        // Not even the places are sent when the choice is cancelled.
        QVERIFY(m_editor.calls.isEmpty());

        // The new document abandoned: back on the row selected before.
        m_selectAnswer = 1;
        // addResult is still -1, which the register takes as nothing created, so it returns to the
        // earlier row.
        QTest::mouseClick(m_window->btnAdd, Qt::LeftButton);
        QCOMPARE(reg().currentValue(QStringLiteral("DEKLARACIA_CODE")).toInt(), 1);

        // A new document: the list is read again and the new row selected.
        m_editor.addResult = 3;
        // The new row's saved time is in 2009, so it sorts last; selecting it shows the register
        // looks the row up by code, not by position.
        m_editor.onAdd = [this] {
            addDocument(3,
                        1,
                        2010,
                        QStringLiteral("Нова"),
                        QStringLiteral("3"),
                        QStringLiteral("2009-01-01 10:00:00"));
        };
        QTest::mouseClick(m_window->btnAdd, Qt::LeftButton);
        QCOMPARE(reg().gridData().rowCount(), 3);
        QCOMPARE(reg().currentValue(QStringLiteral("DEKLARACIA_CODE")).toInt(), 3);

        // "Уведомление" in the dialog: the notification editor, with no places remembered.
        m_selectAnswer = 2;
        m_editor.calls.clear();
        QTest::mouseClick(m_window->btnAdd, Qt::LeftButton);
        QCOMPARE(m_notifications.calls,
                 QStringList({QStringLiteral("places -1 -1 -1 -1"), QStringLiteral("add")}));
        // The notification editor returns -1, so the selection stays on code 3.
        QVERIFY(m_editor.calls.isEmpty());
        QCOMPARE(reg().currentValue(QStringLiteral("DEKLARACIA_CODE")).toInt(), 3);
    }

    // Only a declaration of 2009 warns before opening; a 2010 declaration and a 2009 notification
    // open straight away.
    void openingAnOlderDeclarationWarnsFirst_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("year");
        QTest::addColumn<bool>("warned");
        QTest::newRow("declaration of 2009") << 1 << 2009 << true;
        QTest::newRow("declaration of 2010") << 1 << 2010 << false;
        QTest::newRow("notification of 2009") << 2 << 2009 << false;
    }
    void openingAnOlderDeclarationWarnsFirst()
    {
        QFETCH(int, type);
        QFETCH(int, year);
        QFETCH(bool, warned);
        addDocument(7,
                    type,
                    year,
                    QStringLiteral("Стара"),
                    QStringLiteral("1"),
                    QStringLiteral("2010-01-01 10:00:00"),
                    2);
        // Every row gets these two place columns, so the place lines show which values each editor
        // receives: the declaration editor all four, the notification editor only section I's.
        storage::exec(
            db(),
            QStringLiteral("update DEKLARACIA set II_OBLAST_CODE = 3, I_OBSHTINA_CODE = 204"));
        show();
        // The only row is selected on opening, so Edit acts on code 7.
        QTest::mouseClick(m_window->btnEdit, Qt::LeftButton);
        QCOMPARE(m_boxes.shown.size(), warned ? 1 : 0);
        if (warned)
            QVERIFY(m_boxes.shown.first().text.startsWith(
                QStringLiteral("Отваряте за преглед и редактиране декларация за 2009-та "
                               "година!\n\r\n\rМоля да имате предвид")));
        if (type == 1) {
            QCOMPARE(m_editor.calls,
                     QStringList({QStringLiteral("places 2 3 204 0"), QStringLiteral("edit 7")}));
            QCOMPARE(m_notifications.calls, QStringList());
        } else {
            // The notification editor, with the places of section I only.
            QCOMPARE(m_notifications.calls,
                     QStringList({QStringLiteral("places 2 -1 204 -1"), QStringLiteral("edit 7")}));
            QCOMPARE(m_editor.calls, QStringList());
        }
    }

    // A delete rereads and selects the first row; a delete the database refuses shows a message
    // and keeps the first row; a notification goes to its own editor.
    void deletingRereadsAndSelectsTheFirstRow()
    {
        addDocument(1,
                    1,
                    2010,
                    QStringLiteral("Първа"),
                    QStringLiteral("1"),
                    QStringLiteral("2010-01-01 10:00:00"));
        addDocument(2,
                    1,
                    2010,
                    QStringLiteral("Втора"),
                    QStringLiteral("2"),
                    QStringLiteral("2010-01-02 10:00:00"));
        show();
        // Row 1 is code 1, the older row.
        reg().grid()->selectRow(1);
        QTest::mouseClick(m_window->btnDelete, Qt::LeftButton);
        QCOMPARE(m_editor.calls, QStringList({QStringLiteral("delete 1")}));
        // After the reread only code 2 remains, and it is selected.
        QCOMPARE(reg().currentValue(QStringLiteral("DEKLARACIA_CODE")).toInt(), 2);

        m_editor.deleteThrows = true;
        reg().grid()->selectRow(1);
        QTest::mouseClick(m_window->btnDelete, Qt::LeftButton);
        // The editor's exception is replaced by this message about linked elements.
        QCOMPARE(m_boxes.texts(),
                 QStringList({QStringLiteral("Невъзможно изтриване на декларацията поради наличие "
                                             "на свързани с нея елементи!")}));
        QCOMPARE(reg().currentRow(), 0);

        // A notification goes to its own editor.
        m_editor.calls.clear();
        // Every row becomes a notification, so the next delete should reach only the notification
        // editor.
        storage::exec(db(), QStringLiteral("update DEKLARACIA set DOCUMENT_TYPE = 2"));
        reg().openGridData();
        reg().grid()->selectRow(0);
        QTest::mouseClick(m_window->btnDelete, Qt::LeftButton);
        QCOMPARE(m_notifications.calls, QStringList({QStringLiteral("delete 2")}));
        QVERIFY(m_editor.calls.isEmpty());
    }
};

KESP_APP_TEST_MAIN(TestRegister)
#include "tst_register.moc"
