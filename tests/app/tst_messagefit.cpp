// The program's long messages, shown as real boxes on a 1366×768 and a 1920×1080 screen:
// every label lies inside its box and every box on its screen.
#include "appmain.h"

#include "certificatedialog.h"
#include "database.h"
#include "documentregister.h"
#include "filingyear.h"
#include "filleddocument.h"
#include "fmdeklaraciaedit.h"
#include "fmdeklaracii.h"
#include "fmeik.h"
#include "pkcs11module.h"
#include "printcommands.h"
#include "qtdialogs.h"
#include "remotesupport.h"
#include "satisfyingdeclaration.h"
#include "tdmmain.h"
#include "tdmreport.h"
#include "xmlcommands.h"

#include <QAction>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryFile>

using namespace kesp;

namespace {

// Shows every box on each screen, measures it and answers from a script.
class FitChecker : public app::QtDialogs
{
public:
    // Answers handed out in order by message; once the list is empty, the default rule below
    // applies.
    QList<Button> answers;
    // Paths handed out in order to the three file dialogs; an empty queue returns an empty string.
    QStringList paths;
    QStringList texts;
    // Each problem found while measuring, one line each; cleanup fails the test when any are left.
    QStringList misfits;

    Button message(Icon icon,
                   const QString &text,
                   int buttons,
                   Button defaultButton,
                   const QString &title) override
    {
        // Recorded before measuring, so the count stays right even when a box cannot be shown.
        texts << text;
        for (QScreen *screen : QGuiApplication::screens())
            measure(screen, icon, text, buttons, defaultButton, title);
        if (!answers.isEmpty())
            return answers.takeFirst();
        // Without a script the answer is the box's default if one is set, else Yes when offered,
        // else Ok. Yes|No with no default answers Yes.
        return defaultButton != NoButton ? defaultButton : (buttons & Yes ? Yes : Ok);
    }
    QString openFileName(const QString &, const QString &, const QString &) override
    {
        return paths.isEmpty() ? QString() : paths.takeFirst();
    }
    QString saveFileName(const QString &, const QString &, const QString &) override
    {
        return paths.isEmpty() ? QString() : paths.takeFirst();
    }
    QString existingDirectory(const QString &, const QString &) override
    {
        return paths.isEmpty() ? QString() : paths.takeFirst();
    }

private:
    void measure(QScreen *screen,
                 Icon icon,
                 const QString &text,
                 int buttons,
                 Button defaultButton,
                 const QString &title)
    {
        // Placed as a box with its window on that screen would be.
        QCursor::setPos(screen->geometry().center());
        // prepare, from QtDialogs, fills this box from the arguments message received.
        QMessageBox box;
        box.setScreen(screen);
        prepare(box, icon, text, buttons, defaultButton, title);
        box.show();
        // A box that never appears can't be measured; it is recorded as a misfit and the remaining
        // checks are skipped.
        if (!QTest::qWaitForWindowExposed(&box)) {
            misfits << QStringLiteral("not shown: ") + text.left(40);
            return;
        }
        if (box.screen() != screen)
            misfits << QStringLiteral("shown on another screen: ") + text.left(40);
        // QMessageBox gives its text label this object name.
        auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        const QString where = QStringLiteral("%1×%2 \"%3…\": ")
                                  .arg(screen->size().width())
                                  .arg(screen->size().height())
                                  .arg(text.left(50));
        // The label's geometry is relative to the box, so it is checked against box.rect(), whose
        // origin is 0,0.
        const QRect inBox = label->geometry();
        if (!box.rect().contains(inBox))
            misfits << where + QStringLiteral("label %1,%2 %3×%4 outside the box %5×%6")
                                   .arg(inBox.x())
                                   .arg(inBox.y())
                                   .arg(inBox.width())
                                   .arg(inBox.height())
                                   .arg(box.width())
                                   .arg(box.height());
        // Every line whole at the label's width, or wrapped within it.
        const int needed =
            label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
        if (needed > label->height())
            misfits << where + QStringLiteral("needs %1 px of height, has %2")
                                   .arg(needed)
                                   .arg(label->height());
        // Only a label that doesn't wrap can run short of width.
        if (!label->wordWrap() && label->sizeHint().width() > label->width())
            misfits << where + QStringLiteral("needs %1 px of width, has %2")
                                   .arg(label->sizeHint().width())
                                   .arg(label->width());
        // Width is capped by QtDialogs::widestBox for that screen, and height by the screen's
        // available area, which leaves out space the desktop reserves.
        if (box.width() > app::QtDialogs::widestBox(screen) ||
            box.height() > screen->availableGeometry().height())
            misfits << where + QStringLiteral("box %1×%2 larger than the screen allows")
                                   .arg(box.width())
                                   .arg(box.height());
        // Hidden before the next screen is measured.
        box.hide();
    }
};

QSqlDatabase db()
{
    // Valid only after Startup has run.
    return storage::dmMain()->database();
}

} // namespace

class TestMessageFit : public QObject
{
    Q_OBJECT

    test::TestFiles m_files;
    std::unique_ptr<app::Startup> m_startup;
    FitChecker m_boxes;

    app::TfmDeklaracii *window() { return app::fmDeklaracii(); }
    app::DocumentRegister &reg() { return window()->documentRegister(); }

    void select(int code)
    {
        // Reloads the grid so rows written after startup can be found.
        reg().openGridData();
        QVERIFY(reg().selectCode(code));
    }

private slots:
    void initTestCase()
    {
        // Every box is measured on each screen, so the test needs exactly two.
        QCOMPARE(QGuiApplication::screens().size(), 2);
        // Set before startup, so that declaration 3, for 2009, belongs to a year other than the
        // one being filed.
        setFilingYear(2010);
        setDialogs(&m_boxes);
        m_startup = std::make_unique<app::Startup>();
        QVERIFY(m_startup->run(m_files.delivered()));
        window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        // Violation reports and print previews become no-ops so they open no windows; only boxes
        // going through FitChecker are measured.
        app::xmlCommands().showViolations =
            [](const QString &, const QString &, const QString &, const QString &) {};
        print::dmReport()->show = [](const print::PrintJob &) {};
        // Document 1 is a declaration, 2 a notification, and 3 a declaration for 2009.
        test::writeSatisfyingDeclaration(db(), 1, {{QStringLiteral("DOCUMENT_TYPE"), 1}});
        test::insertNotification(db(), 2);
        test::writeSatisfyingDeclaration(
            db(), 3, {{QStringLiteral("DOCUMENT_TYPE"), 1}, {QStringLiteral("GODINA"), 2009}});
    }
    void cleanupTestCase()
    {
        // Torn down in the reverse order of initTestCase.
        app::xmlCommands().showViolations = nullptr;
        m_startup.reset();
        setDialogs(nullptr);
        setFilingYear(0);
    }
    void init()
    {
        // Queues are cleared per test, so leftover answers or paths can't reach the next one.
        m_boxes.texts.clear();
        m_boxes.misfits.clear();
        m_boxes.answers.clear();
        m_boxes.paths.clear();
    }
    // Runs after every test, so any misfit fails the test that raised it, with all misfits listed.
    void cleanup() { QVERIFY2(m_boxes.misfits.isEmpty(), qPrintable(m_boxes.misfits.join('\n'))); }

    void xmlExportOfADeclaration()
    {
        select(1);
        // The file name the save dialog returns.
        m_boxes.paths << m_files.path(QStringLiteral("D.xml"));
        window()->btnGeneraetXML->click();
        // The information before saving and the filing instructions after it.
        QCOMPARE(m_boxes.texts.size(), 2);
        QVERIFY(m_boxes.texts.last().startsWith(QStringLiteral("XML файлът беше създаден")));
    }

    void xmlExportOfANotification()
    {
        select(2);
        m_boxes.paths << m_files.path(QStringLiteral("U.xml"));
        window()->btnGeneraetXML->click();
        QCOMPARE(m_boxes.texts.size(), 2);
    }

    void questionsAboutAnotherYear()
    {
        select(3);
        // The XML export and the print each expect one question, answered No. Opening the document
        // adds the third box, and the onModal handler cancels the editor it opens.
        m_boxes.answers = {Dialogs::No, Dialogs::No};
        window()->btnGeneraetXML->click();
        window()->btnPrint->click();
        onModal<declaration::TfmDeklaraciaEdit>([](declaration::TfmDeklaraciaEdit *editor) {
            QTest::mouseClick(editor->findChild<QPushButton *>(QStringLiteral("btnCancel")),
                              Qt::LeftButton);
        });
        reg().openDocument();
        QCOMPARE(m_boxes.texts.size(), 3);
        QVERIFY(m_boxes.texts.last().startsWith(QStringLiteral("Отваряте за преглед")));
    }

    void workingVariantNotice()
    {
        select(1);
        window()->miRabotenVariant->trigger();
        QCOMPARE(m_boxes.texts.size(), 1);
    }

    void carryOverQuestion()
    {
        // Typing the identifier of declaration 1 means an earlier document exists, so the
        // carry-over question is asked.
        app::fmEIK()->edtEIK->setText(
            storage::scalar(
                db(), QStringLiteral("select I_EIK from DEKLARACIA where DEKLARACIA_CODE = 1"))
                .toString());
        m_boxes.answers = {Dialogs::No};
        // The answer No means nothing is carried, so the import returns false.
        QVERIFY(!app::fmEIK()->ImportDeklaracia(1));
        QCOMPARE(m_boxes.texts.size(), 1);
        QVERIFY(m_boxes.texts.first().contains(QStringLiteral("автоматично заредени")));
    }

    void remoteSupportQuestionAndMissingProgram()
    {
        // A folder that doesn't exist in the test files, so after the Yes to the confirmation the
        // missing-program message follows.
        window()->remoteSupport().folder = m_files.path(QStringLiteral("нищо"));
        m_boxes.answers = {Dialogs::Yes};
        window()->remoteSupport().run();
        QCOMPARE(m_boxes.texts,
                 (QStringList{app::RemoteSupport::confirmationText(),
                              app::RemoteSupport::missingText()}));
    }

    void documentDeletedByAnotherCopy()
    {
        // Shown directly, since only the fit of the text is under test.
        dialogs().message(Dialogs::Icon::Error, storage::documentGoneMessage(db()), Dialogs::Ok);
        QCOMPARE(m_boxes.texts.size(), 1);
    }

    // Another user saved the fields this editor changed: the longer of the two messages.
    void documentChangedByAnotherUser()
    {
        dialogs().message(Dialogs::Icon::Error, storage::documentChangedMessage(db()), Dialogs::Ok);
        dialogs().message(Dialogs::Icon::Error, storage::rowChangedMessage(db()), Dialogs::Ok);
        QCOMPARE(m_boxes.texts.size(), 2);
    }

    // What signing says, with a token label as long as cards carry.
    void signingTexts_data()
    {
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("buttons");
        // 46 characters long.
        const std::string token = "Qualified Electronic Signature Card 0123456789";
        // Icons and buttons are stored as int in the data table and cast back in signingTexts.
        QTest::newRow("signed") << int(Dialogs::Icon::Information)
                                << app::TfmDeklaracii::signedText() << int(Dialogs::Ok);
        QTest::newRow("not signed")
            << int(Dialogs::Icon::Error) << app::TfmDeklaracii::notSignedText() << int(Dialogs::Ok);
        QTest::newRow("final try")
            << int(Dialogs::Icon::Warning) << app::CertificateDialog::finalTryQuestion(token)
            << int(Dialogs::Yes | Dialogs::No);
        QTest::newRow("locked") << int(Dialogs::Icon::Warning)
                                << QString::fromStdString(
                                       xml::pinStateText(xml::PinState::Locked, token))
                                << int(Dialogs::Ok);
    }
    void signingTexts()
    {
        QFETCH(int, icon);
        QFETCH(QString, text);
        QFETCH(int, buttons);
        dialogs().message(Dialogs::Icon(icon), text, buttons);
        // init cleared the texts, so exactly this one must be recorded.
        QCOMPARE(m_boxes.texts, QStringList{text});
    }
};

KESP_APP_TEST_MAIN_ON_TWO_SCREENS(TestMessageFit)
#include "tst_messagefit.moc"
