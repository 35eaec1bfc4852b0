/*
 * Drives the main window's print commands through real clicks and menu triggers on the delivered
 * database, which holds one filled declaration, and checks what each command shows, asks or
 * refuses. init makes a new Startup for every test. It then replaces the modal previews of
 * dmReport and fmUvedomlenieEdit with lambdas that record into m_previews and m_notices. It also
 * wraps checkDeclaration so m_checks counts calls while the real rules still run, and captures
 * showViolations into m_violations. Message boxes go to m_boxes, whose queued answers reply to
 * question boxes. contents() takes a snapshot of the document tables so a test can show that
 * printing wrote nothing.
 */
#include "appmain.h"

#include "database.h"
#include "declarationform.h"
#include "dialogs.h"
#include "documentregister.h"
#include "filleddeclaration.h"
#include "filleddocument.h"
#include "fmdeklaracii.h"
#include "fmuvedomlenieedit.h"
#include "notificationform.h"
#include "printcommands.h"
#include "startup.h"
#include "tdmmain.h"
#include "tdmreport.h"
#include "testdb.h"

#include <QAction>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace kesp;

// The print commands of the main window, driven as a person uses them.
class TestAppPrint : public QObject
{
    Q_OBJECT

    test::TestFiles m_files;
    // Held by pointer so init can build a new start-up each time and cleanup can destroy it before
    // the dialogs are unhooked.
    std::unique_ptr<app::Startup> m_startup;
    RecordingDialogs m_boxes;

    // What one recorded preview would have shown: blank when the job's main source has no rows,
    // the job's watermark flag, and the EIK of its first row.
    struct Shown
    {
        bool blank = false;
        bool watermark = false;
        QString eik;
    };
    // Filled only by the replaced dmReport hook, so a notification print must leave it empty.
    QList<Shown> m_previews;
    QList<Shown> m_notices; // the notification's previews
    // The arguments of one showViolations call: the rule messages, then the EIK, name and kind of
    // document they belong to.
    struct Violations
    {
        QString errors, eik, name, kind;
    };
    QList<Violations> m_violations;
    // Counts checkDeclaration calls, so a test can tell whether the declaration's rules ran; it
    // stays 0 for the working variant and for notifications.
    int m_checks = 0;

    app::TfmDeklaracii *window() { return app::fmDeklaracii(); }
    app::PrintCommands &commands() { return window()->printCommands(); }
    QSqlDatabase db() { return storage::dmMain()->database(); }

    void select(int code)
    {
        // The grid is reopened first so rows inserted or changed by the test are in it before
        // selecting.
        window()->documentRegister().openGridData();
        // QVERIFY inside a helper returns only from select; QTest still records the failure for
        // the test.
        QVERIFY(window()->documentRegister().selectCode(code));
    }

    // Everything the document's tables hold, to show that printing changed nothing.
    QString contents()
    {
        QString out;
        // Every value is followed by '|', table after table in this order, so any changed, added
        // or removed value changes the string between two equal reads.
        for (const char *table :
             {"DEKLARACIA", "DEKLARACIA2", "I_UPRAVLIAVASHTI", "II_KID", "II_PODRAZDELENIEA"}) {
            QSqlQuery q = storage::exec(db(), QStringLiteral("select * from %1").arg(table));
            while (q.next())
                for (int i = 0; i < q.record().count(); ++i)
                    out += q.value(i).toString() + u'|';
        }
        return out;
    }

private slots:
    void init()
    {
        // Resetting drops the boxes and queued answers left by the previous test before the
        // dialogs point at it.
        m_boxes = RecordingDialogs();
        setDialogs(&m_boxes);
        m_previews.clear();
        m_notices.clear();
        m_violations.clear();
        m_checks = 0;
        m_startup = std::make_unique<app::Startup>();
        // Start-up has to succeed on the delivered database before any window exists.
        QVERIFY(m_startup->run(m_files.delivered()));
        window()->show();
        // Waiting until the window is exposed lets the simulated clicks reach it.
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        // Code 1 is the filled declaration the tests select; select reopens the register, so
        // inserting it after start-up is enough.
        test::insertFilledDeclaration(db(), 1);

        // The preview is modal: record what it would show instead.
        print::dmReport()->show = [this](const print::PrintJob &job) {
            // A job with no IAGID1 rows counts as blank; the first row's I_EIK tells which
            // declaration was printed.
            m_previews.append({job.data->rowCount(print::sources::IAGID1) == 0,
                               job.watermark,
                               job.data->value(print::sources::IAGID1, 0, "I_EIK").toString()});
        };
        notification::fmUvedomlenieEdit()->showReport = [this](const print::PrintJob &job) {
            // A notification job has to carry the notification form, or the comparison fails
            // inside the hook.
            QCOMPARE(job.form, &print::notificationForm());
            m_notices.append({job.data->rowCount(print::sources::Uvedomlenie) == 0,
                              job.watermark,
                              job.data->value(print::sources::Uvedomlenie, 0, "I_EIK").toString()});
        };
        // The real check is copied before it is replaced, so the wrapper still applies the
        // declaration rules that refuse the empty section IV.
        auto realCheck = commands().checkDeclaration;
        commands().checkDeclaration = [this, realCheck](int code, QString &errors) {
            ++m_checks;
            return realCheck(code, errors);
        };
        // Records the violations window's arguments instead of opening it.
        commands().showViolations = [this](const QString &errors,
                                           const QString &eik,
                                           const QString &name,
                                           const QString &kind) {
            m_violations.append({errors, eik, name, kind});
        };
    }
    void cleanup()
    {
        // The start-up goes first, while m_boxes is still the dialog target for anything shown as
        // its objects are destroyed.
        m_startup.reset();
        setDialogs(nullptr);
    }

    void printRefusedWhileRulesAreBroken()
    {
        // Section IV is empty: the rules refuse the print.
        select(1);
        QVERIFY(window()->btnPrint->isEnabled());
        const QString before = contents();
        QTest::mouseClick(window()->btnPrint, Qt::LeftButton);
        // One rule check ran and then only the warning came; the violations name the EIK and
        // company of the row made by insertFilledDeclaration.
        QCOMPARE(m_checks, 1);
        QCOMPARE(m_boxes.texts(),
                 QStringList{"Декларацията не може да бъде отпечатана, тъй като някои от "
                             "въведените в нея данни не отговарят на правилата за коректност!"});
        QCOMPARE(m_boxes.shown.first().icon, Dialogs::Icon::Warning);
        QCOMPARE(m_violations.size(), 1);
        // Each error line starts with " - ".
        QVERIFY(m_violations.first().errors.startsWith(QStringLiteral(" - ")));
        QCOMPARE(m_violations.first().eik, QStringLiteral("123456789"));
        QCOMPARE(m_violations.first().name, QStringLiteral("Примерно Строително Дружество ЕООД"));
        QCOMPARE(m_violations.first().kind, QStringLiteral("попълнената декларация"));
        QVERIFY(m_previews.isEmpty());
        QCOMPARE(contents(), before);
    }

    void printShownWhenTheCheckPasses()
    {
        // A check that always passes lets the filled but incomplete declaration 1 reach the
        // preview.
        commands().checkDeclaration = [this](int, QString &) {
            ++m_checks;
            return true;
        };
        select(1);
        QTest::mouseClick(window()->btnPrint, Qt::LeftButton);
        QCOMPARE(m_checks, 1);
        QVERIFY(m_boxes.shown.isEmpty());
        QCOMPARE(m_previews.size(), 1);
        // A print after a passed check has no watermark, unlike the working variant.
        QCOMPARE(m_previews.first().watermark, false);
        QCOMPARE(m_previews.first().eik, QStringLiteral("123456789"));
    }

    // answer is the reply queued for the question box; checks is 1 only when the user confirms. A
    // null GODINA is shown as 0, so a missing year is also treated as a year other than 2010.
    void yearOtherThan2010IsConfirmed_data()
    {
        QTest::addColumn<QVariant>("year");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("shownYear");
        QTest::addColumn<int>("checks");
        QTest::newRow("2009 declined") << QVariant(2009) << int(Dialogs::No) << "2009" << 0;
        QTest::newRow("2009 confirmed") << QVariant(2009) << int(Dialogs::Yes) << "2009" << 1;
        QTest::newRow("no year") << QVariant() << int(Dialogs::No) << "0" << 0;
    }
    void yearOtherThan2010IsConfirmed()
    {
        QFETCH(QVariant, year);
        QFETCH(int, answer);
        QFETCH(QString, shownYear);
        QFETCH(int, checks);
        select(1);
        // Changed after the register read it: the command reads the document again.
        storage::exec(db(), QStringLiteral("update DEKLARACIA set GODINA = ?"), {year});
        // One Yes or No answer is queued for the single question box.
        m_boxes.answers = {Dialogs::Button(answer)};
        QTest::mouseClick(window()->btnPrint, Qt::LeftButton);
        QCOMPARE(m_boxes.shown.first().icon, Dialogs::Icon::Question);
        QCOMPARE(m_boxes.shown.first().text,
                 QStringLiteral("Моля да потвърдите, че желаете да отпечатате текущо маркираната в "
                                "таблицата декларация - тя е за %1-та година и не може да бъде "
                                "подавана към ИА \"Главна инспекция по труда\"!")
                     .arg(shownYear));
        QCOMPARE(m_checks, checks);
        // Even after a confirmation the real rules still refuse declaration 1, so no preview
        // appears.
        QVERIFY(m_previews.isEmpty());
    }

    void workingVariantWithoutCheck()
    {
        select(1);
        QVERIFY(window()->miRabotenVariant->isEnabled());
        const QString before = contents();
        window()->miRabotenVariant->trigger();
        // The working variant runs no rule check and gives only one information box before the
        // preview; its text uses \r\n line breaks.
        QCOMPARE(m_checks, 0);
        QCOMPARE(m_boxes.shown.size(), 1);
        QCOMPARE(m_boxes.shown.first().icon, Dialogs::Icon::Information);
        QCOMPARE(
            m_boxes.shown.first().text,
            QStringLiteral("Ще бъде отпечатан работен вариант на текущо маркираната в\r\nтаблицата "
                           "декларация - с частично попълнени данни и без\r\nнаправена проверка за "
                           "коректност на информацията.\r\n\r\nВ този вариант тя НЕ може да бъде "
                           "подадена в Дирекция\r\n\"Инспекция по труда\"!\r\n\r\nЗа да отпечатате "
                           "декларацията във вид за подаване в Дирекция\r\n\"Инспекция по труда\", "
                           "моля използвайте бутона \"Печат...\",\r\nкойто се намира в основния "
                           "екран на системата най-долу под таблицата."));
        QCOMPARE(m_previews.size(), 1);
        // The watermark is what marks the working variant's preview.
        QCOMPARE(m_previews.first().watermark, true);
        QCOMPARE(m_previews.first().eik, QStringLiteral("123456789"));
        // The working variant also leaves every table as it was.
        QCOMPARE(contents(), before);
    }

    void blankDeclaration()
    {
        // The blank form needs no selected row; its preview has no IAGID1 rows and no watermark.
        QVERIFY(window()->miPrintBlankaDeklaracia->isEnabled());
        window()->miPrintBlankaDeklaracia->trigger();
        QVERIFY(m_boxes.shown.isEmpty());
        QCOMPARE(m_previews.size(), 1);
        QVERIFY(m_previews.first().blank);
        QCOMPARE(m_previews.first().watermark, false);
    }

    void notificationRefusedWhileItsChecksFail()
    {
        // A notification with no name, identifier or address fails its checks.
        storage::exec(db(),
                      QStringLiteral("insert into DEKLARACIA (DEKLARACIA_CODE, DOCUMENT_TYPE, "
                                     "GODINA, I_EIK) values (2, 2, 2010, '123456789')"));
        // DOCUMENT_TYPE 2 makes row 2 a notification, so the print button uses the notification's
        // own checks and wording.
        select(2);
        QTest::mouseClick(window()->btnPrint, Qt::LeftButton);
        QCOMPARE(m_checks, 0); // not the declaration's rules
        QCOMPARE(m_boxes.texts(),
                 QStringList{"Уведомлението не може да бъде отпечатано, тъй като някои от "
                             "въведените в него данни не отговарят на правилата за коректност!"});
        QCOMPARE(m_violations.size(), 1);
        QVERIFY(!m_violations.first().errors.isEmpty());
        QCOMPARE(m_violations.first().eik, QStringLiteral("123456789"));
        // The violations window is labelled as a notification, with the EIK from the inserted row.
        QCOMPARE(m_violations.first().kind, QStringLiteral("попълненото уведомление"));
        QVERIFY(m_previews.isEmpty());
    }

    void notificationYearIsConfirmedInItsOwnWords()
    {
        storage::exec(db(),
                      QStringLiteral("insert into DEKLARACIA (DEKLARACIA_CODE, DOCUMENT_TYPE, "
                                     "GODINA) values (2, 2, 2011)"));
        // For year 2011 the confirmation uses the notification's wording; answering No stops
        // before any check, so no violations are recorded.
        select(2);
        m_boxes.answers = {Dialogs::No};
        QTest::mouseClick(window()->btnPrint, Qt::LeftButton);
        QCOMPARE(m_boxes.texts(),
                 QStringList{"Моля да потвърдите, че желаете да отпечатате текущо маркираното в "
                             "таблицата уведомление - то е за 2011-та година и не може да бъде "
                             "подавано към ИА \"Главна инспекция по труда\"!"});
        QVERIFY(m_violations.isEmpty());
    }

    void notificationPrintsThroughItsOwnForm_data()
    {
        QTest::addColumn<bool>("correct");
        QTest::addColumn<bool>("working");
        QTest::addColumn<bool>("printed");
        // printed is false only for a print of an incorrect notification: the working copy prints
        // whether or not the checks pass.
        QTest::newRow("print") << true << false << true;
        QTest::newRow("working copy") << true << true << true;
        QTest::newRow("working copy of an incorrect one") << false << true << true;
        QTest::newRow("print of an incorrect one") << false << false << false;
    }
    void notificationPrintsThroughItsOwnForm()
    {
        QFETCH(bool, correct);
        QFETCH(bool, working);
        QFETCH(bool, printed);
        // insertNotification makes a notification that passes its checks; clearing I_TELEFON makes
        // it fail them.
        test::insertNotification(db(), 2);
        if (!correct)
            storage::exec(db(),
                          QStringLiteral("update DEKLARACIA set I_TELEFON = null where "
                                         "DEKLARACIA_CODE = 2"));
        // The EIK is read back from the row, so the comparison holds whatever insertNotification
        // stores.
        const QString eik = storage::scalar(db(),
                                            QStringLiteral("select I_EIK from DEKLARACIA where "
                                                           "DEKLARACIA_CODE = 2"))
                                .toString();
        select(2);
        const QString before = contents();
        if (working)
            window()->miRabotenVariant->trigger();
        else
            QTest::mouseClick(window()->btnPrint, Qt::LeftButton);
        QCOMPARE(m_checks, 0);
        QVERIFY(m_previews.isEmpty()); // not the declaration's form
        // Notifications go to m_notices through fmUvedomlenieEdit's hook, never to the
        // declaration's rule check.
        QCOMPARE(m_notices.size(), printed ? 1 : 0);
        // The working copy comes without a message, the print after the checks passed.
        QCOMPARE(m_boxes.shown.isEmpty(), printed);
        if (printed) {
            QCOMPARE(m_notices.first().blank, false);
            QCOMPARE(m_notices.first().watermark, working);
            QCOMPARE(m_notices.first().eik, eik);
        }
        QCOMPARE(contents(), before);
    }

    void blankNotification()
    {
        // The blank notification goes through the notification's form only, with no rows, no
        // watermark and no box.
        QVERIFY(window()->miPrintBlankaUvedomlenie->isEnabled());
        window()->miPrintBlankaUvedomlenie->trigger();
        QVERIFY(m_boxes.shown.isEmpty());
        QVERIFY(m_previews.isEmpty());
        QCOMPARE(m_notices.size(), 1);
        QVERIFY(m_notices.first().blank);
        QCOMPARE(m_notices.first().watermark, false);
    }

    void workingVariantNeedsADocument()
    {
        // With DEKLARACIA empty and the grid reopened, nothing is selected, so both commands that
        // need a document are disabled.
        storage::exec(db(), QStringLiteral("delete from DEKLARACIA"));
        window()->documentRegister().openGridData();
        QVERIFY(!window()->miRabotenVariant->isEnabled());
        QVERIFY(!window()->btnPrint->isEnabled());
    }
};

KESP_APP_TEST_MAIN(TestAppPrint)
#include "tst_app_print.moc"
