/*
 * Starts the program through Startup with recording message boxes and forces each window's
 * controls to be built. It then clicks every button that carries an infoCode property. A
 * zero-delay timer, run inside the modal loop the click starts, checks that the info window is the
 * active modal widget, reads its text and presses OK so the click returns.
 */
#include "appmain.h"

#include "detailrowdialog.h"
#include "dialogs.h"
#include "fmdeklaraciaedit.h"
#include "fmdeklaracii.h"
#include "fminfobutontext.h"
#include "fmuvedomlenieedit.h"
#include "startup.h"
#include "testdb.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QSet>
#include <QTextEdit>
#include <QTimer>

#include <memory>

using namespace kesp;
using registers::TfmInfoButonText;

// Every info button of every window the program makes, pressed as a user would: each
// opens the info window with a text.
class TestInfoButtons : public QObject
{
    Q_OBJECT

    test::TestFiles m_files;
    std::unique_ptr<app::Startup> m_startup;
    RecordingDialogs m_boxes;

    // Scans every live widget; a button counts when its dynamic infoCode property is set, whatever
    // its value.
    static QList<QAbstractButton *> infoButtons()
    {
        QList<QAbstractButton *> out;
        for (QWidget *w : QApplication::allWidgets())
            if (auto *b = qobject_cast<QAbstractButton *>(w);
                b && b->property("infoCode").isValid())
                out << b;
        return out;
    }

    static QString windowOf(QAbstractButton *b)
    {
        // Used only in failure messages, to name the window and button that failed.
        return b->window()->objectName() + QLatin1Char('/') + b->objectName();
    }

private slots:
    void initTestCase()
    {
        // Installed before Startup, so boxes raised while starting go to the recorder.
        setDialogs(&m_boxes);
        m_startup = std::make_unique<app::Startup>();
        QVERIFY(m_startup->run(m_files.delivered()));
        QVERIFY(registers::fmInfoButonText());
        // Windows build their controls when first needed: built here as a session that
        // opened each of them would have them.
        QVERIFY(declaration::fmDeklaraciaEdit());
        QVERIFY(notification::fmUvedomlenieEdit());
        for (auto *d : app::fmDeklaracii()->findChildren<declaration::DetailRowDialog *>())
            d->ensureBuilt();
    }
    void cleanupTestCase()
    {
        // The windows go before the recorder is uninstalled, so boxes raised while closing are
        // still recorded.
        m_startup.reset();
        setDialogs(nullptr);
    }

    void everyButtonOpensItsText()
    {
        const QList<QAbstractButton *> buttons = infoButtons();
        QSet<int> codes;
        for (QAbstractButton *b : buttons)
            codes << b->property("infoCode").toInt();
        // The pages, dialogs and the notification editor built so far carry at least these.
        for (int code : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 37, 38, 39, 55})
            QVERIFY2(codes.contains(code), qPrintable(QString::number(code)));

        TfmInfoButonText *info = registers::fmInfoButonText();
        for (QAbstractButton *b : buttons) {
            const int code = b->property("infoCode").toInt();
            QString shown;
            bool opened = false;
            // When click() runs no event loop, the timer has not fired by the time of the checks
            // and opened stays false.
            QTimer::singleShot(0, info, [&] {
                opened = QApplication::activeModalWidget() == info && info->isVisible();
                shown = info->edtText()->toPlainText();
                QTest::mouseClick(info->btnOK(), Qt::LeftButton);
            });
            // Cleared per button, so shown holds only the boxes this click raised.
            m_boxes.clear();
            b->click();
            QVERIFY2(opened, qPrintable(windowOf(b)));
            // Requiring more than 40 characters after trimming rules out an empty or near-empty
            // window.
            QVERIFY2(
                shown.trimmed().size() > 40,
                qPrintable(QStringLiteral("%1 (%2): %3").arg(windowOf(b)).arg(code).arg(shown)));
            QVERIFY2(m_boxes.shown.isEmpty(), qPrintable(windowOf(b)));
            QVERIFY(!info->isVisible());
        }
    }
};

KESP_APP_TEST_MAIN(TestInfoButtons)
#include "tst_infobuttons.moc"
