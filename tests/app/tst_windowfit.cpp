// The program's larger windows on a 1366×768 screen: each opens inside the screen's free
// area, and a row dialog opens centred on the window it was opened from.
#include "appmain.h"

#include "fmdeklaraciaedit.h"
#include "fmpreview.h"
#include "fmupravlavashtedit.h"
#include "satisfyingdeclaration.h"
#include "tdmmain.h"
#include "tdmreport.h"

#include <QScreen>
#include <QTableView>

using namespace kesp;

class TestWindowFit : public AppTest
{
    Q_OBJECT

    static QRect freeArea(const QWidget *w) { return w->screen()->availableGeometry(); }

private slots:
    void initTestCase()
    {
        startProgram();
        // The program on the laptop's screen.
        window()->move(40, 30);
        QTRY_COMPARE(window()->screen()->geometry().size(), QSize(1366, 768));
    }
    void cleanupTestCase() { stopProgram(); }

    // The preview of a whole A4 page would want more height than the screen has.
    void printPreviewFitsTheScreen()
    {
        print::TfmPreview preview(print::TdmReport::blankJob(), window());
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        QVERIFY2(freeArea(window()).contains(preview.frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3×%4")
                                .arg(preview.frameGeometry().x())
                                .arg(preview.frameGeometry().y())
                                .arg(preview.frameGeometry().width())
                                .arg(preview.frameGeometry().height())));
        QVERIFY(preview.pageCount() > 0);
        preview.reject();
    }

    // Opened twice from the editor, moved in between: centred on it both times.
    void rowDialogOpensCentredOnTheEditor()
    {
        test::writeSatisfyingDeclaration(storage::dmMain()->database(), 1);
        declaration::TfmDeklaraciaEdit *editor = declaration::fmDeklaraciaEdit();
        QVERIFY(editor);
        QList<QPoint> offsets;
        QList<bool> inside;
        onModal<declaration::TfmDeklaraciaEdit>([&](declaration::TfmDeklaraciaEdit *e) {
            e->resize(900, 600);
            for (const QPoint at : {QPoint(20, 30), QPoint(420, 140)}) {
                e->move(at);
                QApplication::processEvents();
                onModal<declaration::TfmUpravlavashtEdit>([&](declaration::TfmUpravlavashtEdit *d) {
                    offsets << d->frameGeometry().center() - e->frameGeometry().center();
                    inside << freeArea(e).contains(d->frameGeometry());
                    d->reject();
                });
                auto *grid = e->findChild<QTableView *>(QStringLiteral("grdUpravliavashti"));
                QVERIFY(grid);
                grid->setFocus();
                QTest::keyClick(grid, Qt::Key_Insert);
            }
            e->hide();
        });
        editor->EditItem(1);
        QCOMPARE(offsets.size(), 2);
        for (const QPoint &off : offsets)
            QVERIFY2(qAbs(off.x()) <= 1 && qAbs(off.y()) <= 1,
                     qPrintable(QStringLiteral("%1,%2").arg(off.x()).arg(off.y())));
        QCOMPARE(inside, (QList<bool>{true, true}));
    }
};

KESP_APP_TEST_MAIN_ON_TWO_SCREENS(TestWindowFit)
#include "tst_windowfit.moc"
