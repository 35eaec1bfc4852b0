/*
 * Starts the program once on a delivered test database and drives its main window. Dialog boxes go
 * to a recorder instead of the screen. initTestCase starts the program, init clears the recorded
 * boxes and shows the window again, and cleanupTestCase ends the program and then removes the
 * recorder. The tests check that the first paint loads no image plug-in, that the group box and
 * menu overflow pictures match Fusion's, and the window's caption, fixed size, layout, menus and
 * buttons. The rest cover remote support, the about box and closing. A modal window is answered by
 * a zero-delay timer queued before the action that opens it, so the timer runs inside that
 * window's event loop.
 */
#include "appmain.h"

#include "dialogs.h"
#include "fmdeklaracii.h"
#include "fmsplash.h"
#include "startup.h"
#include "testdb.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>

#include <memory>

using namespace kesp;
using app::TfmDeklaracii;

// One program start serves every test slot, so each slot must leave the window usable for the
// next; init shows the window again when a test has hidden it.
class TestMainWindow : public QObject
{
    Q_OBJECT

    test::TestFiles m_files;
    // Reset in cleanupTestCase before setDialogs(nullptr), so the program ends while the recorder
    // is still installed.
    std::unique_ptr<app::Startup> m_startup;
    // Installed with setDialogs; tests compare its shown list and texts, and its answers list
    // supplies the buttons it returns, as remoteSupport sets it.
    RecordingDialogs m_boxes;

    // Looked up on each call through app::fmDeklaracii() rather than kept in a member.
    TfmDeklaracii *window() const { return app::fmDeklaracii(); }

private slots:
    void initTestCase()
    {
        const QString path = m_files.delivered();
        // Installed before Startup is made, so any box raised while the program starts is recorded
        // rather than shown.
        setDialogs(&m_boxes);
        m_startup = std::make_unique<app::Startup>();
        // The test case stops here if the program does not start on the delivered database.
        QVERIFY(m_startup->run(path));
        QVERIFY(window());
        window()->show();
        // Waiting for exposure gives the layout and grab tests real sizes and painted pixels.
        QVERIFY(QTest::qWaitForWindowExposed(window()));
    }
    void init()
    {
        // Clears both what was shown and any answers still queued, so a box from one test never
        // counts in the next test's comparison.
        m_boxes.clear();
        m_boxes.answers.clear();
        // closingEndsWithoutAQuestion leaves the window hidden; the window is shown again before
        // the next row or test.
        if (!window()->isVisible()) {
            window()->show();
            QVERIFY(QTest::qWaitForWindowExposed(window()));
        }
    }
    void cleanupTestCase()
    {
        m_startup.reset();
        setDialogs(nullptr);
    }

    // Painting the main window, its filter's frame and menu bar included, starts no image
    // plug-in: each costs the start a library or two to load. First, before any test
    // reads a picture.
    void firstPaintStartsNoImagePlugIn()
    {
        // Paints at once instead of waiting for the event loop, so any plug-in the paint needs is
        // already mapped when the maps are read.
        window()->repaint();
        // Linux only: /proc/self/maps lists every file mapped into this process, shared libraries
        // included.
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray loaded = maps.readAll();
        // Proves the listing really names loaded Qt libraries, so the missing imageformats folder
        // below means something.
        QVERIFY(loaded.contains("libQt6Widgets"));
        // On failure the whole map is printed to show which plug-in was loaded.
        QVERIFY2(!loaded.contains("/imageformats/"), loaded.constData());
    }

    // A group box's frame looks as Fusion draws it, though its picture is read as PNG only.
    void groupBoxFrameIsTheStyles_data()
    {
        // Three rows: a title padded with spaces, no title, and a checkable box with a title.
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("checkable");
        QTest::newRow("titled") << QStringLiteral(" Филтър ") << false;
        QTest::newRow("untitled") << QString() << false;
        QTest::newRow("checkable") << QStringLiteral("Избор") << true;
    }
    void groupBoxFrameIsTheStyles()
    {
        QFETCH(QString, title);
        QFETCH(bool, checkable);
        // Declared before the box, so the box is destroyed first and never holds a deleted style.
        const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        QGroupBox box(title);
        box.setCheckable(checkable);
        box.resize(240, 90);
        // Grabbed with the application's own style, then again after the box is switched to
        // Fusion; the two images must match pixel for pixel.
        const QImage ours = box.grab().toImage();
        box.setStyle(fusion.get());
        const QImage theirs = box.grab().toImage();
        // Not an empty picture on both sides: the frame's edge differs from its inside.
        QVERIFY(ours.pixel(0, 60) != ours.pixel(120, 60) ||
                ours.pixel(1, 60) != ours.pixel(120, 60));
        QCOMPARE(ours, theirs);
    }

    void captionFixedSizeAndCaptionButtons()
    {
        // The central widget's 850 by 532 is checked instead of the frame's size, which depends on
        // the window manager.
        TfmDeklaracii *w = window();
        QCOMPARE(w->windowTitle(), QStringLiteral("КЕСП+"));
        QCOMPARE(w->centralWidget()->size(), QSize(850, 532));
        // A minimum equal to the maximum is what makes the size fixed.
        QCOMPARE(w->minimumSize(), w->maximumSize());
        const Qt::WindowFlags flags = w->windowFlags();
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        // A fixed-size window is expected to offer minimize and close but no maximize.
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QCOMPARE(TfmDeklaracii::GetAppVersion(), QStringLiteral("2.11.0.1040"));
    }

    void registerAreaSitsBetweenMenuAndButtons()
    {
        TfmDeklaracii *w = window();
        // Each rectangle is mapped into window coordinates so it can be compared with the menu
        // bar's geometry, which is in the same coordinates.
        const QRect filter(w->filterGroup()->mapTo(w, QPoint()), w->filterGroup()->size());
        const QRect grid(w->grid()->mapTo(w, QPoint()), w->grid()->size());
        const QRect add(w->btnAdd->mapTo(w, QPoint()), w->btnAdd->size());
        // The filter may start on the menu bar's last row, since QRect::bottom() is the last pixel
        // inside, but never above it.
        QVERIFY(filter.top() >= w->menuBar()->geometry().bottom());
        QCOMPARE(filter.height(), TfmDeklaracii::kFilterHeight);
        QVERIFY(filter.bottom() < grid.top());
        QVERIFY(grid.bottom() < add.top());
        // At least 830 of the 850 pixels wide.
        QVERIFY(grid.width() >= 830);

        // The register stands in the placeholders' places.
        QCOMPARE(w->filterGroup()->objectName(), QStringLiteral("grpFilter"));
        QCOMPARE(w->grid()->objectName(), QStringLiteral("grdData"));
        // The grid sits inside the register area rather than straight in the central widget.
        QCOMPARE(w->grid()->parentWidget(), w->registerArea());
        // Checked again after the register's parts are placed: they leave the central size as it
        // was.
        QCOMPARE(w->centralWidget()->size(), QSize(850, 532));
    }

    // The menu bar's overflow button shows the style's own picture, though it is read
    // only when first drawn.
    void menuOverflowPictureIsTheStyles()
    {
        const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        // Both the horizontal and the vertical overflow pictures are compared.
        for (const auto which : {QStyle::SP_ToolBarHorizontalExtensionButton,
                                 QStyle::SP_ToolBarVerticalExtensionButton}) {
            const QIcon ours = QApplication::style()->standardIcon(which);
            const QIcon theirs = fusion->standardIcon(which);
            QVERIFY(!ours.isNull());
            QCOMPARE(ours.availableSizes(), theirs.availableSizes());
            // At 16 by 16 both styles must choose the same size before their pixels are compared.
            QCOMPARE(ours.actualSize(QSize(16, 16)), theirs.actualSize(QSize(16, 16)));
            // Normal and Disabled are compared separately, because the disabled picture is derived
            // from the normal one.
            for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled})
                QCOMPARE(ours.pixmap(QSize(16, 16), mode).toImage(),
                         theirs.pixmap(QSize(16, 16), mode).toImage());
            // A copy made before the first drawing draws the same.
            const QIcon copy = QApplication::style()->standardIcon(which);
            // A copy taken from a fresh standardIcon before that icon has been drawn must still
            // draw Fusion's picture.
            const QIcon copied(copy);
            QCOMPARE(copied.pixmap(QSize(16, 16)).toImage(),
                     theirs.pixmap(QSize(16, 16)).toImage());
        }
    }

    void menuCaptionsInOrder()
    {
        // Top-level menus appear in brackets and separators as "-", so both the order and the
        // nesting are compared at once.
        const QStringList expected = {
            QStringLiteral("[Програма]"),
            QStringLiteral("Връзка с база от данни..."),
            QStringLiteral("-"),
            QStringLiteral("Изход"),
            QStringLiteral("[Номенклатури]"),
            QStringLiteral("Регистър на иконимическите дейности (КИД 2008)..."),
            QStringLiteral("Регистър на химичните агенти (CAS)..."),
            QStringLiteral("Регистър на населените места (ЕКАТТЕ)..."),
            QStringLiteral("[Инструменти]"),
            QStringLiteral("Подписване с УЕП..."),
            QStringLiteral("-"),
            QStringLiteral("Отпечатване на непопълнена бланка за Декларация..."),
            QStringLiteral("Отпечатване на непопълнена бланка за Уведомление..."),
            QStringLiteral("Отпечатване на работен вариант на избраната декларация..."),
            QStringLiteral("Сравняване с предходна..."),
            QStringLiteral("Проверка..."),
            QStringLiteral("Данни за подаване..."),
            QStringLiteral("-"),
            QStringLiteral("Импортиране на декларация от XML..."),
            QStringLiteral("[Помощ]"),
            QStringLiteral("Регионални дирекции на ИА \"Главна инспекция по труда\"..."),
            QStringLiteral("-"),
            QStringLiteral("Отдалечен достъп до този компютър..."),
            QStringLiteral("-"),
            QStringLiteral("За програмата..."),
        };
        QStringList actual;
        for (QAction *top : window()->menuBar()->actions()) {
            actual << QStringLiteral("[") + top->text() + QStringLiteral("]");
            for (QAction *item : top->menu()->actions()) {
                actual << (item->isSeparator() ? QStringLiteral("-") : item->text());
                // Every item that is not a separator must carry an icon; a failure names the item.
                if (!item->isSeparator())
                    QVERIFY2(!item->icon().isNull(), qPrintable(item->text()));
            }
        }
        QCOMPARE(actual, expected);
        // Other tests reach these two items through members, so their object names are checked
        // too.
        QCOMPARE(window()->miPrintBlankaUvedomlenie->objectName(),
                 QStringLiteral("miPrintBlankaUvedomlenie"));
        QCOMPARE(window()->miRabotenVariant->objectName(), QStringLiteral("miRabotenVariant"));
    }

    void menuItemsEnabledOnlyWhereTheyWork_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("exit") << "miIzhod" << true;
        QTest::newRow("database connection") << "miVrazka" << true;
        QTest::newRow("remote support") << "miOtdalechenDostap" << true;
        QTest::newRow("about") << "miZaProgramata" << true;
        QTest::newRow("signing") << "miPodpisvane" << true;
        QTest::newRow("import from XML") << "miImportXML" << true;
        QTest::newRow("blank declaration") << "miPrintBlankaDeklaracia" << true;
        QTest::newRow("blank notification") << "miPrintBlankaUvedomlenie" << true;
        // The four register windows are always available, so each row expects the item enabled.
        for (const char *reg : {"miKid", "miCAS", "miGradove", "miRDirekcii"})
            QTest::newRow(reg) << reg << true;
        // The working variant waits for a document in the register.
        QTest::newRow("working variant") << "miRabotenVariant" << false;
    }
    void registerMenuItemsOpenTheirWindows_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("КИД") << "miKid"
                             << "fmKid";
        QTest::newRow("CAS") << "miCAS"
                             << "fmCAS";
        QTest::newRow("ЕКАТТЕ") << "miGradove"
                                << "fmGradove";
        QTest::newRow("directorates") << "miRDirekcii"
                                      << "fmRDirekcii";
    }
    void registerMenuItemsOpenTheirWindows()
    {
        QFETCH(QString, item);
        QFETCH(QString, dialog);
        QString shown;
        // Queued before trigger() so it runs inside the dialog's modal loop. It records the
        // dialog's object name and closes it with Escape; if no dialog is modal, shown stays empty
        // and the comparison fails.
        QTimer::singleShot(0, window(), [&] {
            if (auto *w = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                shown = w->objectName();
                QTest::keyClick(w, Qt::Key_Escape);
            }
        });
        window()->findChild<QAction *>(item)->trigger();
        QCOMPARE(shown, dialog);
        // Escape must have closed the dialog completely, leaving nothing modal.
        QVERIFY(!QApplication::activeModalWidget());
    }

    void menuItemsEnabledOnlyWhereTheyWork()
    {
        QFETCH(QString, name);
        QFETCH(bool, enabled);
        // Found by object name anywhere under the window, menus included.
        auto *action = window()->findChild<QAction *>(name);
        QVERIFY(action);
        QCOMPARE(action->isEnabled(), enabled);
    }

    void commandButtons_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("btnAdd") << "btnAdd" << QStringLiteral("&Създаване...")
                                << QStringLiteral("Създаване на нова декларация или уведомление")
                                << true; // creating works on an empty register
        QTest::newRow("btnEdit")
            << "btnEdit" << QStringLiteral("&Редактиране...")
            << QStringLiteral(
                   "Редактиране на текущо маркираната в таблицата декларация или уведомление")
            << false;
        QTest::newRow("btnDelete")
            << "btnDelete" << QStringLiteral("&Изтриване...")
            << QStringLiteral(
                   "Изтриване на текущо маркираната в таблицата декларация или уведомление")
            << false;
        QTest::newRow("btnPrint")
            << "btnPrint" << QStringLiteral("&Печат...")
            << QStringLiteral(
                   "Отпечатване на текущо маркираната в таблицата декларация или уведомление")
            << false;
        QTest::newRow("btnGeneraetXML")
            << "btnGeneraetXML" << QStringLiteral("Създай &XML файл...")
            << QStringLiteral("Създаване на XML файл за текущо маркираната в таблицата декларация "
                              "или уведомление")
            << false;
        QTest::newRow("btnClose") << "btnClose" << QStringLiteral("Из&ход")
                                  << QStringLiteral("Затваряне на софтуера КЕСП+.") << true;
    }
    void commandButtons()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, hint);
        QFETCH(bool, enabled);
        auto *button = window()->findChild<QPushButton *>(name);
        QVERIFY(button);
        QCOMPARE(button->text(), caption);
        QCOMPARE(button->toolTip(), hint);
        QCOMPARE(button->isEnabled(), enabled);
    }

    void commandButtonsLeftToRight()
    {
        TfmDeklaracii *w = window();
        const QList<QPushButton *> order = {
            w->btnAdd, w->btnEdit, w->btnDelete, w->btnPrint, w->btnGeneraetXML, w->btnClose};
        // Compares each neighbouring pair, starting at the second button; a failure names the
        // later button.
        for (qsizetype i = 1; i < order.size(); ++i)
            QVERIFY2(order[i - 1]->geometry().right() < order[i]->geometry().left(),
                     qPrintable(order[i]->objectName()));
    }

    void remoteSupport_data()
    {
        QTest::addColumn<Dialogs::Button>("answer");
        QTest::addColumn<bool>("filePresent");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("errorShown");
        // No gives the question only; Yes without the file adds the error box; Yes with the file
        // opens the program and shows no error.
        QTest::newRow("No") << Dialogs::No << true << false << false;
        QTest::newRow("Yes, file missing") << Dialogs::Yes << false << false << true;
        QTest::newRow("Yes, file present") << Dialogs::Yes << true << true << false;
    }
    void remoteSupport()
    {
        QFETCH(Dialogs::Button, answer);
        QFETCH(bool, filePresent);
        QFETCH(bool, opened);
        QFETCH(bool, errorShown);

        // A fresh folder per row, so a file made in one row never shows up in another.
        test::TestFiles folder;
        const QString program = folder.path(QStringLiteral("KAVELTOR_Remote_Support.exe"));
        if (filePresent) {
            QFile f(program);
            // Opening for writing creates an empty file, which is enough for the presence check.
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QStringList openedPaths;
        app::RemoteSupport &remote = window()->remoteSupport();
        // The folder and the open hook are replaced, so nothing is launched; the opened paths are
        // only collected.
        remote.folder = folder.dir();
        remote.open = [&](const QString &path) { openedPaths << path; };
        // One answer, used by the question box.
        m_boxes.answers = {answer};

        window()->miOtdalechenDostap->trigger();

        // The "\n\r\n\r" separators are part of the expected text and must match character for
        // character.
        const QString question = QStringLiteral(
            "Ще бъде стартиран външен софтуер, който ще позволи на специалист от КАВЕЛТОР да "
            "получи достъп до Вашия компютър, за да Ви помогне за диагностициране и отстраняване "
            "на възникнал проблем.\n\r\n\rЖелаете ли да продължите?");
        const QString missing = QStringLiteral(
            "Файлът за стартиране на външния софтуер не беше открит.\n\r\n\rМоля, свържете се с "
            "Вашия системен администратор или с фирма КАВЕЛТОР за помощ!");
        QStringList expected{question};
        if (errorShown)
            expected << missing;
        QCOMPARE(m_boxes.texts(), expected);
        QCOMPARE(m_boxes.shown.first().icon, Dialogs::Icon::Question);
        QCOMPARE(m_boxes.shown.first().buttons, Dialogs::Yes | Dialogs::No);
        if (errorShown) {
            QCOMPARE(m_boxes.shown.last().icon, Dialogs::Icon::Error);
            // The Ok button is compared as an int, the type the recorded buttons field is compared
            // with here.
            QCOMPARE(m_boxes.shown.last().buttons, int(Dialogs::Ok));
        }
        // The program's full path must be opened exactly once, and only when Yes was answered and
        // the file exists.
        QCOMPARE(openedPaths, opened ? QStringList{program} : QStringList());
    }

    void aboutFromTheMenu()
    {
        bool shownAsAbout = false;
        // Runs inside the splash's modal loop. The result counts as the about box only if the
        // active modal widget is the splash with isAbout set.
        QTimer::singleShot(0, this, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            shownAsAbout = modal == app::fmSplash() && app::fmSplash()->isAbout;
            if (modal)
                QTest::keyClick(modal, Qt::Key_Escape);
            // If Escape did not close the splash, done(0) ends its loop so trigger() can return.
            if (app::fmSplash()->isVisible())
                app::fmSplash()->done(0);
        });
        window()->miZaProgramata->trigger();
        QVERIFY(shownAsAbout);
        QVERIFY(!app::fmSplash()->isVisible());
        // The about box is the splash itself, not a recorded dialog box.
        QVERIFY(m_boxes.shown.isEmpty());
    }

    void closingEndsWithoutAQuestion_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("menu item") << "menu";
        QTest::newRow("button") << "button";
        QTest::newRow("close box") << "window";
    }
    void closingEndsWithoutAQuestion()
    {
        QFETCH(QString, how);
        TfmDeklaracii *w = window();
        // Checks that quitting on the last closed window is still turned on; each way of closing
        // must then hide the window without asking.
        QVERIFY(QApplication::quitOnLastWindowClosed());
        if (how == QLatin1String("menu"))
            w->miIzhod->trigger();
        else if (how == QLatin1String("button"))
            QTest::mouseClick(w->btnClose, Qt::LeftButton);
        else
            QVERIFY(w->close());
        QVERIFY(!w->isVisible());
        // No question is recorded for any of the three ways of closing.
        QVERIFY(m_boxes.shown.isEmpty());
    }
};

KESP_APP_TEST_MAIN(TestMainWindow)
#include "tst_app_window.moc"
