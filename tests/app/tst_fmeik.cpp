/*
 * Tests the dialog that starts a new document, and the carry-over of data from an earlier document
 * with the same identifier. kindAndIdentifier drives the modal dialog through a zero-delay timer
 * that types and clicks once the dialog is exposed, then checks the code SelectDocument returns.
 * carryOverAsksFirst seeds a test database with an earlier and a new declaration and swaps in
 * recording message boxes through ScriptedDialogs. It then runs ImportUvedomlenie and
 * ImportDeklaracia in turn with the same scripted answer, checking which question each asked and
 * what each copied.
 */
#include "appmain.h"

#include "dialogs.h"
#include "fmeik.h"
#include "rowsource.h"
#include "tablewriter.h"
#include "tdmmain.h"
#include "testdb.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

using kesp::Dialogs;
using kesp::app::TfmEIK;
using namespace kesp::storage;

namespace {
// The question ImportDeklaracia is expected to ask, compared word for word with the text the
// recorder captured.
const QString kQuestionDeclaration = QStringLiteral(
    "В системата има въведена декларация / уведомление зазадължено лице с този ЕИК / ЕГН. "
    "Желаете ли данните от нея да бъдат автоматично заредени в новия документ?");
// The question ImportUvedomlenie is expected to ask; each import is checked against its own
// constant.
const QString kQuestionNotification = QStringLiteral(
    "В системата има въведена декларация / уведомление за задължено лице с този ЕИК / ЕГН. "
    "Желаете ли данните от нея да бъдат автоматично заредени в новия документ?");
// Identifier of the earlier declaration seeded in carryOverAsksFirst; typing it is what gives an
// import something to offer.
const QString kEik = QStringLiteral("123456789");

// Scripted message boxes for one test, the program's own ones back afterwards.
struct ScriptedDialogs
{
    kesp::RecordingDialogs boxes;
    // Captured when the member is initialised, before the constructor body installs boxes, so it
    // holds whatever was active before this test.
    kesp::Dialogs *previous = &kesp::dialogs();
    ScriptedDialogs() { kesp::setDialogs(&boxes); }
    // Restoring in the destructor puts the previous boxes back even when a failed QVERIFY returns
    // from the test early.
    ~ScriptedDialogs() { kesp::setDialogs(previous); }
};
} // namespace

class TestNewDocumentDialog : public QObject
{
    Q_OBJECT

    // Acts on the dialog once it is up, as a person would.
    void whenShown(TfmEIK &dlg, std::function<void()> act)
    {
        // A zero-delay timer fires only once an event loop turns, which here is the modal loop
        // SelectDocument starts, so act runs while the dialog is open. dlg is captured by
        // reference and must outlive the timer. A failing QVERIFY here only leaves the lambda, but
        // the failure is still recorded.
        QTimer::singleShot(0, &dlg, [&dlg, act] {
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            act();
        });
    }

private slots:
    void kindAndIdentifier_data()
    {
        QTest::addColumn<bool>("notification");
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        // Expected results: 1 for a declaration, 2 for a notification, 0 when the dialog is
        // dismissed without OK.
        QTest::newRow("declaration, OK") << false << "ok" << 1;
        QTest::newRow("notification, OK") << true << "ok" << 2;
        QTest::newRow("Enter presses OK") << false << "enter" << 1;
        QTest::newRow("Отказ") << true << "cancel" << 0;
        QTest::newRow("Esc") << false << "esc" << 0;
    }
    void kindAndIdentifier()
    {
        QFETCH(bool, notification);
        QFETCH(QString, how);
        QFETCH(int, result);
        TfmEIK dlg;
        // Stale text and a notification choice set before showing prove that SelectDocument resets
        // both.
        dlg.edtEIK->setText(QStringLiteral("остатък"));
        dlg.rbUvedomlenie->setChecked(true);
        whenShown(dlg, [&] {
            // Every showing starts empty, on "Декларация".
            QVERIFY(dlg.edtEIK->text().isEmpty());
            QVERIFY(dlg.rbDeklaracia->isChecked());
            QTest::keyClicks(dlg.edtEIK, QStringLiteral("123456789"));
            if (notification)
                QTest::mouseClick(dlg.rbUvedomlenie, Qt::LeftButton);
            if (how == QLatin1String("ok"))
                QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
            else if (how == QLatin1String("enter"))
                QTest::keyClick(dlg.edtEIK, Qt::Key_Return);
            else if (how == QLatin1String("cancel"))
                QTest::mouseClick(dlg.btnCancel, Qt::LeftButton);
            else
                QTest::keyClick(&dlg, Qt::Key_Escape);
        });
        // Blocks until act closes the dialog. The check that follows holds for every row, so even
        // on Cancel or Esc the typed identifier must survive.
        QCOMPARE(dlg.SelectDocument(), result);
        // The identifier stays for the carry-over to read.
        QCOMPARE(dlg.edtEIK->text(), QStringLiteral("123456789"));
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Нова декларация или уведомление"));
    }

    // The carry-over asks only when the person has an earlier document, and copies only
    // on "Да"; otherwise the new declaration keeps just the identifier typed.
    void carryOverAsksFirst_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("carried");
        QTest::newRow("Да") << kEik << int(Dialogs::Yes) << true << true;
        QTest::newRow("Не") << kEik << int(Dialogs::No) << true << false;
        // 999999999 matches no seeded row, so no question is asked and the scripted Yes is never
        // used.
        QTest::newRow("no earlier document") << "999999999" << int(Dialogs::Yes) << false << false;
    }
    void carryOverAsksFirst()
    {
        QFETCH(QString, typed);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, carried);
        kesp::test::TestFiles files;
        TdmMain dm(files.delivered());
        ScriptedDialogs scripted;
        kesp::RecordingDialogs &boxes = scripted.boxes;
        // The test data carries the button as an int; it is cast back to the enum the recorder
        // hands out.
        boxes.answers = {Dialogs::Button(answer)};
        const QSqlDatabase db = dm.database();
        // Declaration 1 is the earlier document: identifier kEik, year 2009 and a name to carry.
        // Declaration 2, for 2010, has no identifier and is the new one to fill. Each gets a
        // DEKLARACIA2 row keyed by the same code.
        insertRow(db,
                  QStringLiteral("DEKLARACIA"),
                  {{QStringLiteral("DEKLARACIA_CODE"), 1},
                   {QStringLiteral("DOCUMENT_TYPE"), 1},
                   {QStringLiteral("GODINA"), 2009},
                   {QStringLiteral("I_EIK"), kEik},
                   {QStringLiteral("I_NAIMENOVANIE_UL"), QStringLiteral("Стара ООД")}});
        insertRow(db, QStringLiteral("DEKLARACIA2"), {{QStringLiteral("DEKLARACIA_CODE"), 1}});
        insertRow(db,
                  QStringLiteral("DEKLARACIA"),
                  {{QStringLiteral("DEKLARACIA_CODE"), 2},
                   {QStringLiteral("DOCUMENT_TYPE"), 1},
                   {QStringLiteral("GODINA"), 2010}});
        insertRow(db, QStringLiteral("DEKLARACIA2"), {{QStringLiteral("DEKLARACIA_CODE"), 2}});

        TfmEIK dlg;
        dlg.edtEIK->setText(typed);
        // A notification asks its own question and, on "Не", takes only the identifier.
        RowSource notification(db, QStringLiteral("DEKLARACIA"));
        // Code -1 selects no row, giving an empty source whose appended row stands for a fresh
        // notification.
        notification.setSql(QStringLiteral("select * from DEKLARACIA where DEKLARACIA_CODE = -1"));
        notification.open();
        notification.append();
        dlg.ImportUvedomlenie(notification);
        QCOMPARE(boxes.texts(), asked ? QStringList{kQuestionNotification} : QStringList());
        QCOMPARE(notification.value(QStringLiteral("I_EIK")).toString(), typed);
        QCOMPARE(notification.value(QStringLiteral("I_NAIMENOVANIE_UL")).toString(),
                 carried ? QStringLiteral("Стара ООД") : QString());
        // The declaration, once the notification has had its turn.
        boxes = kesp::RecordingDialogs();
        boxes.answers = {Dialogs::Button(answer)};
        // Returns whether data was carried. The result is then read back from stored row 2, so the
        // identifier must be written there even when nothing else is.
        QCOMPARE(dlg.ImportDeklaracia(2), carried);
        QCOMPARE(boxes.texts(), asked ? QStringList{kQuestionDeclaration} : QStringList());
        const QVariantMap row = readRow(db, QStringLiteral("DEKLARACIA"), 2);
        QCOMPARE(row.value(QStringLiteral("I_EIK")).toString(), typed);
        QCOMPARE(row.value(QStringLiteral("I_NAIMENOVANIE_UL")).toString(),
                 carried ? QStringLiteral("Стара ООД") : QString());
    }
};

KESP_APP_TEST_MAIN(TestNewDocumentDialog)
#include "tst_fmeik.moc"
