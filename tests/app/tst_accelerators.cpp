#include "appmain.h"

#include "detailrowdialog.h"
#include "dialogs.h"
#include "documentregister.h"
#include "fmdeklaraciaedit.h"
#include "fmdeklaracii.h"
#include "fmuvedomlenieedit.h"
#include "registerwindow.h"
#include "startup.h"
#include "testdb.h"

#include <QFileDialog>
#include <QHash>
#include <QKeySequence>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>

#include <memory>

using namespace kesp;

// The command buttons of every window the program makes, as a keyboard user meets them:
// each takes Alt and a letter of its caption, and within a window one letter means one
// command. "OK" and "Отказ" are Enter and Esc.
class TestAccelerators : public QObject
{
    Q_OBJECT

    test::TestFiles m_files;
    std::unique_ptr<app::Startup> m_startup;
    RecordingDialogs m_boxes;

    static QString plain(const QAbstractButton *b) { return QString(b->text()).remove(u'&'); }

private slots:
    void initTestCase()
    {
        setDialogs(&m_boxes);
        m_startup = std::make_unique<app::Startup>();
        QVERIFY(m_startup->run(m_files.delivered()));
        // Windows build their controls when first needed: built here as a session that
        // opened each of them would have them.
        QVERIFY(declaration::fmDeklaraciaEdit());
        declaration::fmDeklaraciaEdit()->ensureBuilt();
        QVERIFY(notification::fmUvedomlenieEdit());
        notification::fmUvedomlenieEdit()->ensureBuilt();
        for (auto *d : app::fmDeklaracii()->findChildren<declaration::DetailRowDialog *>())
            d->ensureBuilt();
        for (auto *r : app::fmDeklaracii()->findChildren<registers::RegisterWindow *>())
            r->ensureBuilt();
    }
    void cleanupTestCase()
    {
        m_startup.reset();
        setDialogs(nullptr);
    }

    void everyCommandHasItsOwnLetter()
    {
        // Per window: the letter, and the command it stands for.
        QHash<QWidget *, QHash<QString, QString>> taken;
        int commands = 0;
        for (QWidget *w : QApplication::allWidgets()) {
            auto *b = qobject_cast<QPushButton *>(w);
            if (!b)
                continue;
            const QString caption = plain(b);
            QWidget *window = b->window();
            // Qt's own boxes and file dialogs bring their own keys.
            if (caption.isEmpty() || caption == QLatin1String("OK") ||
                caption == QStringLiteral("Отказ") || qobject_cast<QMessageBox *>(window) ||
                qobject_cast<QFileDialog *>(window))
                continue;
            ++commands;
            const QString where = window->objectName() + QLatin1Char('/') + b->objectName();
            const QKeySequence key = QKeySequence::mnemonic(b->text());
            QVERIFY2(!key.isEmpty(), qPrintable(where + QStringLiteral(": ") + caption));
            const QString letter = key.toString();
            const QString before = taken[window].value(letter);
            // The same command of two lists on one page may share it: Alt moves between them.
            QVERIFY2(before.isEmpty() || before == caption,
                     qPrintable(QStringLiteral("%1: %2 is both \"%3\" and \"%4\"")
                                    .arg(where, letter, before, caption)));
            taken[window].insert(letter, caption);
        }
        // The register, the editors, the reference registers and the lists' dialogs.
        QVERIFY2(commands >= 20, qPrintable(QString::number(commands)));
    }

    // Alt and the letter press the button, Cyrillic letters included.
    void altAndTheLetterPressesTheButton()
    {
        app::TfmDeklaracii *w = app::fmDeklaracii();
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QPushButton *clear = w->documentRegister().btnMyClear;
        QCOMPARE(clear->text(), QStringLiteral("Из&чистване"));
        QSignalSpy clicked(clear, &QPushButton::clicked);
        QTest::sendKeyEvent(
            QTest::Click, w, Qt::Key(QChar(u'Ч').unicode()), QStringLiteral("ч"), Qt::AltModifier);
        // Clicked as a press seen on the screen: a moment later.
        QTRY_COMPARE(clicked.count(), 1);
        w->hide();
    }
};

KESP_APP_TEST_MAIN(TestAccelerators)
#include "tst_accelerators.moc"
