// Draws the register with its rows and the editor on the whole screen, the long messages of
// the XML export, of the carry-over, of signing and of a refused save, and the save dialog between
// them, as the screen shows them. Run under a display with a window manager, for example: xvfb-run
// -a -s "-screen 0 1366x768x24" sh -c 'openbox & kesp_screens_messages /tmp'
#include "application.h"
#include "database.h"
#include "dialogs.h"
#include "documentregister.h"
#include "filingyear.h"
#include "filleddocument.h"
#include "fmdeklaracii.h"
#include "fmeik.h"
#include "satisfyingdeclaration.h"
#include "startup.h"
#include "tdmmain.h"
#include "testdb.h"
#include "xmlcommands.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

using namespace kesp;

namespace {

void grab(const QString &file)
{
    QTest::qWait(400);
    QGuiApplication::primaryScreen()->grabWindow(0).save(file);
}

// Pictures the next modal window under the given name, then closes it with act.
void onNextModal(const QString &file, std::function<void(QWidget *)> act)
{
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, file, act] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || !w->isVisible() || qobject_cast<app::TfmDeklaracii *>(w))
            return;
        poll->stop();
        poll->deleteLater();
        grab(file);
        act(w);
    });
    poll->start(50);
}

void accept(QWidget *w)
{
    if (auto *box = qobject_cast<QMessageBox *>(w))
        box->defaultButton() ? box->defaultButton()->click() : box->accept();
    else if (auto *dialog = qobject_cast<QDialog *>(w))
        dialog->accept();
}

} // namespace

int main(int argc, char **argv)
{
    app::Application application(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    test::TestFiles files;
    app::Startup startup;
    if (!startup.run(files.delivered()))
        return 1;
    const QSqlDatabase db = storage::dmMain()->database();
    // This year's filing, as on the day the pictures are taken (the test files fix 2010).
    setFilingYear(QDate::currentDate().year());
    const int year = filingYear();
    test::writeSatisfyingDeclaration(
        db, 1, {{QStringLiteral("DOCUMENT_TYPE"), 1}, {QStringLiteral("GODINA"), year}});
    // The register as an accountant meets it: several firms, this year's declarations and
    // last year's, and a notification.
    const QList<std::pair<QString, QString>> firms{
        {QStringLiteral("Плод ООД"), QStringLiteral("121212121")},
        {QStringLiteral("„Строй Инвест“ ООД"), QStringLiteral("123456786")},
        {QStringLiteral("ЕТ „Иванов & син“"), QStringLiteral("123456789")}};
    int code = 1;
    for (const auto &[name, eik] : firms)
        for (int y : {year - 1, year})
            test::writeSatisfyingDeclaration(
                db,
                ++code,
                {{QStringLiteral("DOCUMENT_TYPE"), 1},
                 {QStringLiteral("GODINA"), y},
                 {QStringLiteral("I_NAIMENOVANIE_UL"), name},
                 {QStringLiteral("I_EIK"), eik},
                 {QStringLiteral("DEKLARACIA_DATA"),
                  QDateTime(QDate(year, code, 12), QTime(9 + code, 15))}});
    test::insertNotification(db, ++code);
    app::TfmDeklaracii *w = app::fmDeklaracii();
    w->show();
    w->documentRegister().openGridData();
    w->documentRegister().selectCode(1);
    grab(QDir(out).filePath(QStringLiteral("i29-register.png")));

    // The editor on the selected declaration, as the screen has it.
    onNextModal(QDir(out).filePath(QStringLiteral("i29-editor.png")), [](QWidget *editor) {
        if (auto *dialog = qobject_cast<QDialog *>(editor))
            dialog->reject();
    });
    w->btnEdit->click();
    w->documentRegister().selectCode(1);
    QTest::qWait(300);

    const QString target = files.path(QStringLiteral("D.xml"));
    onNextModal(QDir(out).filePath(QStringLiteral("i29-xml-information.png")), [&](QWidget *m) {
        onNextModal(QDir(out).filePath(QStringLiteral("i29-file-dialog.png")), [&](QWidget *d) {
            onNextModal(QDir(out).filePath(QStringLiteral("i29-filing-instructions.png")), accept);
            auto *dialog = qobject_cast<QFileDialog *>(d);
            if (dialog) {
                dialog->selectFile(target);
                static_cast<QDialog *>(dialog)->accept();
            }
        });
        accept(m);
    });
    w->btnGeneraetXML->click();

    // The carry-over question for the same identifier.
    app::fmEIK()->edtEIK->setText(
        storage::scalar(db, QStringLiteral("select I_EIK from DEKLARACIA")).toString());
    onNextModal(QDir(out).filePath(QStringLiteral("i29-carry-over.png")), [](QWidget *m) {
        if (auto *box = qobject_cast<QMessageBox *>(m))
            box->button(QMessageBox::No)->click();
    });
    app::fmEIK()->ImportDeklaracia(1);

    // The box after a file was signed, over the main window.
    w->activateWindow();
    onNextModal(QDir(out).filePath(QStringLiteral("i32-success.png")), accept);
    dialogs().information(app::TfmDeklaracii::signedText());

    // The refusal of a save over another user's change.
    onNextModal(QDir(out).filePath(QStringLiteral("i36-document-changed.png")), accept);
    dialogs().message(Dialogs::Icon::Error, storage::documentChangedMessage(db), Dialogs::Ok);
    return 0;
}
