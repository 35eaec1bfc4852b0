/*
 * Drives the main register window the way a user does, with mouse clicks and keys: creating
 * declarations and notifications through the identifier dialog, editing and cancelling, deleting,
 * adding a list row through its dialog, and the keys of the register. Each test starts the program
 * afresh with an empty RecordingDialogs. The answers to its questions are queued in
 * m_boxes.answers, and the texts it showed are read back. Every onModal handler is registered
 * before the click that opens its window, because that click blocks until the window closes.
 * Handlers are nested in the order the windows open. Results are checked through counts in
 * DEKLARACIA and the register's current row.
 */
#include "appmain.h"

#include "database.h"
#include "dialogs.h"
#include "documentregister.h"
#include "fmdeklaraciaedit.h"
#include "fmdeklaracii.h"
#include "fmeik.h"
#include "fmkidedit.h"
#include "fmuvedomlenieedit.h"
#include "registercombo.h"
#include "registerlist.h"
#include "startup.h"
#include "tdmmain.h"
#include "testdb.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>

using namespace kesp;

class TestAppFlows : public AppTest
{
    Q_OBJECT

    int documents()
    {
        // Declarations and notifications are both stored in DEKLARACIA, so this count includes
        // both kinds.
        return storage::scalar(storage::dmMain()->database(),
                               QStringLiteral("select count(*) from DEKLARACIA"))
            .toInt();
    }

    // closeWith is the object name of the editor button that ends it, "btnOK" or "btnCancel". The
    // editor's handler is set before the identifier dialog's OK, since that OK is what opens the
    // editor.
    void createThrough(const QString &eik, const char *closeWith)
    {
        onModal<app::TfmEIK>([eik, closeWith](app::TfmEIK *dlg) {
            QTest::keyClicks(dlg->edtEIK, eik);
            onModal<declaration::TfmDeklaraciaEdit>(
                [closeWith](declaration::TfmDeklaraciaEdit *editor) {
                    QTest::mouseClick(editor->findChild<QPushButton *>(QLatin1String(closeWith)),
                                      Qt::LeftButton);
                });
            QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
        });
        QTest::mouseClick(window()->btnAdd, Qt::LeftButton);
    }

    // "Създаване..." with "Уведомление" and the identifier; the editor is handled by act.
    void createNotification(const QString &eik,
                            std::function<void(notification::TfmUvedomlenieEdit *)> act)
    {
        // The notification radio button is picked before the identifier is typed, and then the
        // editor is handed to act.
        onModal<app::TfmEIK>([eik, act](app::TfmEIK *dlg) {
            QTest::mouseClick(dlg->rbUvedomlenie, Qt::LeftButton);
            QTest::keyClicks(dlg->edtEIK, eik);
            onModal<notification::TfmUvedomlenieEdit>(act);
            QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
        });
        QTest::mouseClick(window()->btnAdd, Qt::LeftButton);
    }

private slots:
    void init()
    {
        // A fresh recorder drops the answers and texts left over from the previous test.
        m_boxes = RecordingDialogs();
        startProgram();
    }
    void cleanup() { stopProgram(); }

    void theRegisterShowsTheListReadWhileTheWindowsWereMade()
    {
        // The rows were already read at start, and the grid holds as many rows as the table does.
        QVERIFY(window()->documentRegister().gridData().readAhead());
        QCOMPARE(window()->documentRegister().gridData().rowCount(), documents());
    }

    void abandonedNewDeclarationLeavesNothing()
    {
        // A cancelled new declaration writes no row, the grid stays empty, and editing is disabled
        // because nothing is selected.
        createThrough(QStringLiteral("121212120"), "btnCancel");
        QCOMPARE(documents(), 0);
        QCOMPARE(window()->documentRegister().gridData().rowCount(), 0);
        QVERIFY(!window()->btnEdit->isEnabled());
    }

    void savedNewDeclarationAppearsSelected()
    {
        createThrough(QStringLiteral("121212120"), "btnOK");
        QCOMPARE(documents(), 1);
        app::DocumentRegister &reg = window()->documentRegister();
        QCOMPARE(reg.gridData().rowCount(), 1);
        QCOMPARE(reg.currentValue(QStringLiteral("I_EIK")).toString(), QStringLiteral("121212120"));
        // With the test data, the new declaration's year comes out as 2010.
        QCOMPARE(reg.currentValue(QStringLiteral("GODINA")).toInt(), 2010);
        QVERIFY(window()->btnEdit->isEnabled());

        // The next one for the same employer offers the carry-over.
        m_boxes.answers = {Dialogs::Yes};
        // A second declaration for the same identifier asks the carry-over question, which is
        // answered Yes from the queue. Its text is checked by a fragment.
        createThrough(QStringLiteral("121212120"), "btnOK");
        QCOMPARE(documents(), 2);
        QVERIFY(m_boxes.texts()
                    .join(QLatin1Char('\n'))
                    .contains(QStringLiteral("Желаете ли данните от нея")));
    }

    // The row dialogs are made at start but build their controls only when first shown;
    // a list row is added through the one the list asks for.
    void aListRowIsAddedThroughItsDialogBuiltWhenFirstShown()
    {
        // The KID row dialog already exists as a child of the main window but has not built its
        // controls yet.
        auto *kidDialog = window()->findChild<declaration::TfmKidEdit *>();
        QVERIFY(kidDialog);
        QVERIFY(!kidDialog->isBuilt());
        bool builtWhenShown = false;
        onModal<app::TfmEIK>([&](app::TfmEIK *dlg) {
            QTest::keyClicks(dlg->edtEIK, QStringLiteral("121212120"));
            onModal<declaration::TfmDeklaraciaEdit>([&](declaration::TfmDeklaraciaEdit *editor) {
                // Tab index 1 is where the list with btnAddKID is shown.
                editor->pcRazdeli()->setCurrentIndex(1);
                auto *add = editor->findChild<QPushButton *>(QStringLiteral("btnAddKID"));
                QVERIFY(add && add->isEnabled());
                onModal<declaration::TfmKidEdit>([&](declaration::TfmKidEdit *kid) {
                    // The check is made inside the handler, because the controls exist only once
                    // the dialog is shown.
                    builtWhenShown = kid->isBuilt() && kid->lcbKod() && kid->lcbKod()->isVisible();
                    kid->lcbKod()->setFocus();
                    // The code is typed into the combo's line edit, and Tab leaves the field
                    // before OK, as a user would.
                    QTest::keyClicks(kid->lcbKod()->lineEdit(), QStringLiteral("01.11"));
                    QTest::keyClick(kid->lcbKod()->lineEdit(), Qt::Key_Tab);
                    QTest::mouseClick(kid->btnOK(), Qt::LeftButton);
                });
                // The row dialog's handler is already set before this click, because the click
                // blocks until that dialog closes. Then the editor's OK saves the declaration
                // together with its KID row.
                QTest::mouseClick(add, Qt::LeftButton);
                QTest::mouseClick(editor->findChild<QPushButton *>(QStringLiteral("btnOK")),
                                  Qt::LeftButton);
            });
            QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
        });
        QTest::mouseClick(window()->btnAdd, Qt::LeftButton);
        QVERIFY(builtWhenShown);
        QCOMPARE(documents(), 1);
        QCOMPARE(storage::scalar(storage::dmMain()->database(),
                                 QStringLiteral("select KID_KOD from II_KID"))
                     .toString(),
                 QStringLiteral("01.11"));
    }

    void deletingAskedAndDeclined()
    {
        createThrough(QStringLiteral("121212120"), "btnOK");
        m_boxes.clear();
        // The first delete is answered No: exactly one question appears and the row stays. The
        // second is answered Yes, and the row is removed from both DEKLARACIA and DEKLARACIA2.
        m_boxes.answers = {Dialogs::No};
        QTest::mouseClick(window()->btnDelete, Qt::LeftButton);
        QCOMPARE(m_boxes.shown.size(), 1);
        QVERIFY(m_boxes.shown.first().text.startsWith(
            QStringLiteral("Сигурни ли сте, че желаете да изтриете декларацията")));
        QCOMPARE(documents(), 1);
        m_boxes.answers = {Dialogs::Yes};
        QTest::mouseClick(window()->btnDelete, Qt::LeftButton);
        QCOMPARE(documents(), 0);
        QCOMPARE(storage::scalar(storage::dmMain()->database(),
                                 QStringLiteral("select count(*) from DEKLARACIA2"))
                     .toInt(),
                 0);
    }

    // Enter on a row of the list opens it, as a double click does; F5 reads the list again.
    void keysOfTheRegister()
    {
        createThrough(QStringLiteral("121212120"), "btnOK");
        app::DocumentRegister &reg = window()->documentRegister();
        QTableView *grid = reg.grid();
        grid->setFocus(Qt::OtherFocusReason);
        bool opened = false;
        // The handler hides the editor to end its modal loop, so the Return key press returns.
        onModal<declaration::TfmDeklaraciaEdit>([&opened](declaration::TfmDeklaraciaEdit *e) {
            opened = true;
            e->hide();
        });
        QTest::keyClick(grid, Qt::Key_Return);
        QVERIFY(opened);

        // Another copy of the program adds a document: F5 shows it.
        {
            // A second named connection to the same SQLite file stands for another copy of the
            // program. The register does not see its insert until F5. The connection is removed
            // only after the block, once `other` has gone out of scope, since Qt warns when a
            // connection is removed while still in use.
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                           QStringLiteral("another copy"));
            other.setDatabaseName(storage::databaseFile(storage::dmMain()->database()));
            QVERIFY(other.open());
            storage::exec(other,
                          QStringLiteral("insert into DEKLARACIA (DEKLARACIA_CODE, DOCUMENT_TYPE, "
                                         "GODINA, I_EIK) values (99, 1, 2010, '131313131')"));
            other.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("another copy"));
        // Right after the outside insert, the grid still shows only the one row.
        QCOMPARE(reg.gridData().rowCount(), 1);
        grid->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(grid, Qt::Key_F5);
        QCOMPARE(reg.gridData().rowCount(), 2);
    }

    void notificationThroughTheRegister()
    {
        // Seeds a 2009 declaration with code 1, an address and region codes, and a signer row with
        // IS_PODAVASHT 1, for the carry-over to copy from.
        const QSqlDatabase db = storage::dmMain()->database();
        // The employer's declaration of the year before, with its seat and its signer.
        storage::exec(
            db,
            QStringLiteral("insert into DEKLARACIA (DEKLARACIA_CODE, DOCUMENT_TYPE, GODINA, "
                           "DEKLARACIA_DATA, I_EIK, I_NAIMENOVANIE_UL, I_OBLAST_CODE, "
                           "I_OBSHTINA_CODE, I_GRAD_CODE, I_POSHTENSKI_KOD, I_ULICA, "
                           "I_ULICA_NOMER, I_TELEFON) values (1, 1, 2009, '2009-12-01 10:00:00', "
                           "'121212121', 'Плод ООД', 3, 302, 182, 9154, 'Приморска', '5', "
                           "'052 1')"));
        storage::exec(db,
                      QStringLiteral("insert into I_UPRAVLIAVASHTI (I_UPRAVLIAVASHT_CODE, "
                                     "DEKLARACIA_CODE, IMENA, IS_PODAVASHT) values (1, 1, "
                                     "'Петър Петров', 1)"));
        QString street, place, representative;
        QStringList redLines;
        // Yes accepts the carry-over, so the editor opens with the 2009 data already filled in.
        m_boxes.answers = {Dialogs::Yes};
        createNotification(QStringLiteral("121212121"), [&](notification::TfmUvedomlenieEdit *e) {
            street = e->control<QLineEdit>(QStringLiteral("edtIStreet"))->text();
            place = e->control<QComboBox>(QStringLiteral("cbIGrad"))->currentText();
            representative =
                e->control<QLineEdit>(QStringLiteral("edtUvedPredstavliavasht"))->text();
            auto *no = e->control<QLineEdit>(QStringLiteral("edtIzhNomer"));
            QTest::keyClicks(no, QStringLiteral("7/2010"));
            QTest::mouseClick(e->btnOK(), Qt::LeftButton);
        });
        QCOMPARE(m_boxes.texts(),
                 QStringList{QStringLiteral(
                     "В системата има въведена декларация / уведомление за задължено лице с "
                     "този ЕИК / ЕГН. Желаете ли данните от нея да бъдат автоматично заредени "
                     "в новия документ?")});
        // The street, the place shown for I_GRAD_CODE 182 and the representative all come from the
        // seeded 2009 rows.
        QCOMPARE(street, QStringLiteral("Приморска"));
        QCOMPARE(place, QStringLiteral("Аксаково"));
        QCOMPARE(representative, QStringLiteral("Петър Петров"));

        app::DocumentRegister &reg = window()->documentRegister();
        QCOMPARE(documents(), 2);
        // The new notification is the selected row, and column 1 shows its kind. It gets code 2
        // because 1 is taken, and year 2010 rather than 2009.
        const int row = reg.currentRow();
        QCOMPARE(reg.gridData().data(reg.gridData().index(row, 1)).toString(),
                 QStringLiteral("Уведомление"));
        const int code = reg.currentValue(QStringLiteral("DEKLARACIA_CODE")).toInt();
        QCOMPARE(code, 2);
        QCOMPARE(reg.currentValue(QStringLiteral("GODINA")).toInt(), 2010);
        QCOMPARE(reg.currentValue(QStringLiteral("I_GRAD_CODE")).toInt(), 182);
        QCOMPARE(storage::scalar(db,
                                 QStringLiteral("select UVED_IZH_NOMER from DEKLARACIA where "
                                                "DEKLARACIA_CODE = 2"))
                     .toString(),
                 QStringLiteral("7/2010"));

        // Opened from the register, changed, left with "Отказ".
        m_boxes.clear();
        // The cancel question is answered Yes, so the typed "99" is dropped and I_TELEFON keeps
        // "052 1".
        m_boxes.answers = {Dialogs::Yes};
        onModal<notification::TfmUvedomlenieEdit>([](notification::TfmUvedomlenieEdit *e) {
            auto *phone = e->control<QLineEdit>(QStringLiteral("edtITelefon"));
            phone->setFocus();
            QTest::keyClicks(phone, QStringLiteral("99"));
            QTest::mouseClick(e->btnCancel(), Qt::LeftButton);
        });
        QTest::mouseClick(window()->btnEdit, Qt::LeftButton);
        QCOMPARE(m_boxes.texts(),
                 QStringList{QStringLiteral(
                     "Излизането с \"Отказ\" ще доведе до загуба на последните промени!\n\r\n\r"
                     "Сигурни ли сте, че желаете да излезете от прозореца?")});
        QCOMPARE(storage::scalar(db,
                                 QStringLiteral("select I_TELEFON from DEKLARACIA where "
                                                "DEKLARACIA_CODE = 2"))
                     .toString(),
                 QStringLiteral("052 1"));

        // A new one abandoned at once: the question, then nothing is left.
        m_boxes.clear();
        // An untouched new notification asks a different question when cancelled. Nothing is
        // saved, and the selection stays on code 2.
        m_boxes.answers = {Dialogs::Yes};
        createNotification(QStringLiteral("7501020018"), [](notification::TfmUvedomlenieEdit *e) {
            QTest::mouseClick(e->btnCancel(), Qt::LeftButton);
        });
        QCOMPARE(m_boxes.texts(),
                 QStringList{QStringLiteral(" Сигурни ли сте, че искате да излезете без да "
                                            "запишете\n\rвъведените данни?")});
        QCOMPARE(documents(), 2);
        QCOMPARE(reg.currentValue(QStringLiteral("DEKLARACIA_CODE")).toInt(), 2);

        // Deleted from the register after the question.
        m_boxes.clear();
        m_boxes.answers = {Dialogs::Yes};
        // The delete question names the firm and its identifier. Afterwards only the 2009
        // declaration, of DOCUMENT_TYPE 1, is left.
        QTest::mouseClick(window()->btnDelete, Qt::LeftButton);
        QCOMPARE(m_boxes.texts(),
                 QStringList{QStringLiteral("Сигурни ли сте, че желаете да изтриете "
                                            "уведомлението на \"Плод ООД\" с ЕИК 121212121?")});
        QCOMPARE(documents(), 1);
        QCOMPARE(
            storage::scalar(db, QStringLiteral("select DOCUMENT_TYPE from DEKLARACIA")).toInt(), 1);
    }
};

KESP_APP_TEST_MAIN(TestAppFlows)
#include "tst_app_flows.moc"
