// Draws the reference registers, a help text and the new-version notice into PNG files,
// as the screen shows them. Run under a display: xvfb-run -a kesp_screens_registers /tmp
#include "application.h"
#include "fmcas.h"
#include "fmgradove.h"
#include "fminfobutontext.h"
#include "fmkid.h"
#include "fmnewversion.h"
#include "fmrdirekcii.h"
#include "startup.h"
#include "testdb.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace kesp;

namespace {

// Shows a modal window, lets `setUp` act on it, saves the screen and closes it.
void shoot(QDialog *w, const QString &file, std::function<void()> setUp, std::function<void()> open)
{
    // The grab runs from a zero timer so that it fires inside the modal event loop that exec() or
    // open() starts; called directly, it would run before the window is on the screen. Tying the
    // timer to w drops it if the window is destroyed first.
    QTimer::singleShot(0, w, [w, file, setUp] {
        // The first wait lets the window lay out and paint before setUp changes it, and the second
        // lets filtering or sorting redraw before the screen is saved.
        QTest::qWait(200);
        if (setUp)
            setUp();
        QTest::qWait(300);
        QGuiApplication::primaryScreen()->grabWindow(0).save(file);
        // done(0) ends the modal loop, so exec() or open() returns and main goes on to the next
        // window.
        w->done(0);
    });
    // open is given for windows that are shown through their own method, not through a plain
    // exec().
    if (open)
        open();
    else
        w->exec();
}

} // namespace

int main(int argc, char **argv)
{
    app::Application application(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath());
    test::TestFiles files;
    app::Startup startup;
    if (!startup.run(files.delivered()))
        return 1;

    registers::TfmKid *kid = registers::fmKid();
    shoot(kid,
          out.filePath(QStringLiteral("kesp-kid.png")),
          [kid] {
              kid->edtKod->setText(QStringLiteral("01"));
              kid->btnFilterClick();
          },
          {});
    registers::TfmCAS *cas = registers::fmCAS();
    shoot(cas,
          out.filePath(QStringLiteral("kesp-cas.png")),
          [cas] {
              // The same column title is clicked twice in a row, so the picture shows column 1
              // after its second click.
              cas->grdDataTitleBtnClick(1);
              cas->grdDataTitleBtnClick(1);
          },
          {});
    registers::TfmGradove *gradove = registers::fmGradove();
    shoot(gradove,
          out.filePath(QStringLiteral("kesp-gradove.png")),
          [gradove] {
              gradove->cbOblast->setCurrentIndex(
                  gradove->cbOblast->findText(QStringLiteral("Благоевград")));
              gradove->btnFilterClick();
          },
          {});
    // With neither setUp nor open, the window is pictured just as exec() first shows it.
    shoot(registers::fmRDirekcii(), out.filePath(QStringLiteral("kesp-rdirekcii.png")), {}, {});
    // The printed list in its preview, after filtering.
    shoot(gradove,
          out.filePath(QStringLiteral("kesp-gradove-print.png")),
          [gradove, out] {
              gradove->cbOblast->setCurrentIndex(
                  gradove->cbOblast->findText(QStringLiteral("Видин")));
              gradove->edtIme->setText(QStringLiteral("ово"));
              gradove->btnFilterClick();
              // The preview is looked for as the active modal widget while btnPrintClick runs, so
              // its grab is queued before that call. Closing the preview lets btnPrintClick return
              // and setUp finish, and then the outer grab is taken.
              QTimer::singleShot(0, gradove, [out] {
                  QTest::qWait(500);
                  QGuiApplication::primaryScreen()->grabWindow(0).save(
                      out.filePath(QStringLiteral("kesp-gradove-preview.png")));
                  if (QWidget *preview = QApplication::activeModalWidget())
                      preview->close();
              });
              // gradove is shown a second time here, now filtered to Видин and names containing
              // "ово", so the printed list is the filtered one.
              gradove->btnPrintClick();
          },
          {});

    registers::TfmInfoButonText *info = registers::fmInfoButonText();
    // OpenInfoButon(35) is passed as open, so that call shows the window in place of exec().
    shoot(info, out.filePath(QStringLiteral("kesp-info35.png")), {}, [info] {
        info->OpenInfoButon(35);
    });
    app::TfmNewVersion *notice = app::fmNewVersion();
    shoot(notice, out.filePath(QStringLiteral("kesp-newversion.png")), {}, [notice] {
        notice->ShowSpecial(
            QStringLiteral("Налична е нова версия на софтуера КЕСП+ (2.12.0.1100)."));
    });
    return 0;
}
