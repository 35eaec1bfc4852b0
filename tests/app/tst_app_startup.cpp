/*
 * Covers the start-up sequence and the program's error boxes. Startup runs named creation steps in
 * order and reports each object to onCreated; the tests set that order against the boxes recorded
 * through setDialogs. They check that upgrading an older file speaks before any window, that a
 * failing step, a missing database or an unusable file each give one error box, make nothing and
 * leave the file as it was, and that a destroyed Startup takes its windows and data module with
 * it. The early font reading, afterFirstPaint's single run and exceptions escaping an event
 * handler or a button's slot are covered too.
 */
#include "appmain.h"

#include "afterfirstpaint.h"
#include "dialogs.h"
#include "earlyreading.h"
#include "errors.h"
#include "fmdeklaraciaedit.h"
#include "fmdeklaracii.h"
#include "fmkid.h"
#include "fmsplash.h"
#include "fmuvedomlenieedit.h"
#include "startup.h"
#include "tdmmain.h"
#include "testdb.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>

#include <stdexcept>

using namespace kesp;

namespace {

// Counts the top-level widgets that are shown; taken at each box to prove no window was up yet.
int visibleWindows()
{
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        n += w->isVisible() ? 1 : 0;
    return n;
}

// Throws from its event handler, as a failing command would.
class Thrower : public QObject
{
public:
    // "kesp" makes it throw the program's Error; any other value makes it throw
    // std::runtime_error.
    QString kind;
    bool event(QEvent *e) override
    {
        // Every other event takes the normal path, so only a User event throws.
        if (e->type() != QEvent::User)
            return QObject::event(e);
        if (kind == QLatin1String("kesp"))
            throw Error(QStringLiteral("Грешка на командата."));
        throw std::runtime_error("Грешка на библиотеката.");
    }
};

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    // Each test's recorder lives on its stack, so unhooking keeps later boxes from reaching a
    // destroyed one.
    void cleanup() { setDialogs(nullptr); }

    // The fonts are read ahead while the application is made; when no application comes
    // (its making failed), the reading is told to stop and the wait for it ends, also when
    // begun again.
    void theEarlyReadingEndsWithoutAnApplication()
    {
        int argc = 0;
        for (int round = 0; round < 2; ++round) {
            // start hands back a reference to the very argc it was given, in both rounds.
            QCOMPARE(&app::EarlyReading::start(argc), &argc);
            app::EarlyReading::finish();
        }
        // Finishing twice, or with nothing begun, is harmless.
        app::EarlyReading::finish();
        // Font families can still be listed once the reading has been stopped.
        QVERIFY(!QFontDatabase::families().isEmpty());
    }

    // What waits for the main window's first paint runs once, after the window and its
    // children are painted; or by its latest time when the window is never painted.
    void workAfterTheFirstPaintRunsOnceAfterIt()
    {
        QWidget window;
        window.resize(300, 200);
        auto *child = new QPushButton(QStringLiteral("Търсене"), &window);
        int childPaints = 0;
        QList<int> childPaintsAtRun;
        // Counts paint events reaching the child without consuming them, since it returns false.
        struct Counter : QObject
        {
            int *paints;
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::Paint)
                    ++*paints;
                return false;
            }
        } counter;
        counter.paints = &childPaints;
        child->installEventFilter(&counter);
        app::afterFirstPaint(
            &window, [&] { childPaintsAtRun << childPaints; }, 60000);
        QTest::qWait(20);
        // Nothing runs before the window is shown.
        QVERIFY(childPaintsAtRun.isEmpty());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(childPaintsAtRun.size(), 1);
        // At the run, the child had already been painted at least once.
        QVERIFY(childPaintsAtRun.first() > 0);
        // A later repaint must not run the work again.
        window.repaint();
        QTest::qWait(20);
        QCOMPARE(childPaintsAtRun.size(), 1);

        QWidget hidden;
        int runs = 0;
        app::afterFirstPaint(
            &hidden, [&] { ++runs; }, 30);
        QTRY_COMPARE(runs, 1);
        QTest::qWait(50);
        QCOMPARE(runs, 1);
    }

    void objectsAreCreatedInOrderAfterTheUpgradeBoxes()
    {
        test::TestFiles files;
        // A file of the first release: its upgrade shows boxes.
        const QString path = files.firstRelease(QStringLiteral("KESP.ddb"));
        // Setting the name to "tst" shows that Startup replaces it with the program's title before
        // the main window is made.
        QCoreApplication::setApplicationName(QStringLiteral("tst"));

        RecordingDialogs boxes;
        setDialogs(&boxes);
        QStringList events;
        QList<int> windowsAtBox;
        // Each box adds "box" to the event list and notes how many windows were visible at that
        // moment.
        boxes.onShown = [&](const RecordingDialogs::Shown &) {
            events << QStringLiteral("box");
            windowsAtBox << visibleWindows();
        };

        QPointer<QWidget> temporary;
        bool splashIgnoredInput = false;
        QString titleWhenMainWindowMade;
        {
            app::Startup startup;
            // onCreated receives each step's name and object as soon as it is made.
            startup.onCreated = [&](const QString &name, QObject *object) {
                events << name;
                if (name == app::Startup::temporarySplashName()) {
                    temporary = qobject_cast<QWidget *>(object);
                    // Painted and up; Esc and clicks do nothing to it.
                    QTest::keyClick(temporary, Qt::Key_Escape);
                    QTest::mouseClick(temporary, Qt::LeftButton, {}, temporary->rect().center());
                    splashIgnoredInput = temporary->isVisible();
                }
                if (name == QLatin1String("TfmDeklaracii"))
                    titleWhenMainWindowMade = QCoreApplication::applicationName();
            };
            QVERIFY(startup.run(path));

            // All the upgrade's boxes come first, then each created object in exactly this order.
            const qsizetype boxCount = events.count(QStringLiteral("box"));
            QVERIFY(boxCount > 0);
            QCOMPARE(events.first(boxCount), QStringList(boxCount, QStringLiteral("box")));
            QCOMPARE(events.mid(boxCount),
                     (QStringList{QStringLiteral("TdmMain"),
                                  QStringLiteral("TfmSplash (temporary)"),
                                  QStringLiteral("TdmValidacii"),
                                  QStringLiteral("TfmDeklaracii"),
                                  QStringLiteral("TfmPodrazdelenia"),
                                  QStringLiteral("TfmCAS11Edit"),
                                  QStringLiteral("TfmPochivkiEdit"),
                                  QStringLiteral("TfmSplash"),
                                  QStringLiteral("TfmUpravlavashtEdit"),
                                  QStringLiteral("TfmKidEdit"),
                                  QStringLiteral("TfmCAS4Edit"),
                                  QStringLiteral("TfmGradove"),
                                  QStringLiteral("TfmCAS"),
                                  QStringLiteral("TfmRDirekcii"),
                                  QStringLiteral("TfmKid"),
                                  QStringLiteral("TdmReport"),
                                  QStringLiteral("TdmIE"),
                                  QStringLiteral("TfmDeklaraciaEdit"),
                                  QStringLiteral("TfmGreshki"),
                                  QStringLiteral("TfmInfoButonText"),
                                  QStringLiteral("TfmUvedomlenieEdit"),
                                  QStringLiteral("TfmEIK"),
                                  QStringLiteral("TfmNewVersion")}));
            // The upgrade spoke before any window was up.
            QCOMPARE(windowsAtBox, QList<int>(boxCount, 0));
            QVERIFY(splashIgnoredInput);
            // By the time TfmDeklaracii is made, the application name is already the program's
            // title.
            QCOMPARE(titleWhenMainWindowMade, QStringLiteral("КЕСП+"));
            // The start-up splash is gone; the lasting one is the About window.
            QVERIFY(temporary.isNull());
            QVERIFY(app::fmDeklaracii());
            QVERIFY(app::fmSplash());
            QVERIFY(!app::fmSplash()->isVisible());
            QCOMPARE(storage::dmMain()->path(), path);
            // The declaration editor is made in its place but builds its pages when first
            // needed; asked for, it comes with all of them.
            declaration::TfmDeklaraciaEdit *editor = declaration::fmDeklaraciaEditInstance();
            QVERIFY(editor);
            QVERIFY(!editor->isBuilt());
            QVERIFY(!editor->findChild<QTabWidget *>());
            QCOMPARE(declaration::fmDeklaraciaEdit(), editor);
            QVERIFY(editor->isBuilt());
            QCOMPARE(editor->pcRazdeli()->count(), declaration::TfmDeklaraciaEdit::PageCount);
            notification::TfmUvedomlenieEdit *notice = notification::fmUvedomlenieEditInstance();
            QVERIFY(notice);
            QVERIFY(!notice->isBuilt());
            QVERIFY(!notice->findChild<QLineEdit *>());
            QCOMPARE(notification::fmUvedomlenieEdit(), notice);
            QVERIFY(notice->findChild<QLineEdit *>());
            // So do the four reference registers.
            const auto registersMade =
                app::fmDeklaracii()->findChildren<registers::RegisterWindow *>();
            // There are four of them, none built and with no grid, until fmKid is asked for and
            // builds its own.
            QCOMPARE(registersMade.size(), 4);
            for (const registers::RegisterWindow *w : registersMade)
                QVERIFY2(!w->isBuilt() && !w->grdData, qPrintable(w->objectName()));
            QVERIFY(registers::fmKid()->isBuilt());
            QVERIFY(registers::fmKid()->grdData);
        }
        // Everything goes with the start-up that made it.
        QVERIFY(!app::fmDeklaracii());
        QVERIFY(!app::fmSplash());
        QVERIFY(!storage::dmMain());
    }

    void aFailingCreationShowsOneBoxAfterTheSplashIsGone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("program error") << "kesp"
                                       << "Грешка при създаване.";
        QTest::newRow("library error") << "std"
                                       << "Грешка на библиотеката.";
    }
    void aFailingCreationShowsOneBoxAfterTheSplashIsGone()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        test::TestFiles files;
        const QString path = files.delivered();

        RecordingDialogs boxes;
        setDialogs(&boxes);
        QPointer<QObject> temporary;
        bool splashGoneAtBox = false;
        boxes.onShown = [&](const RecordingDialogs::Shown &) {
            splashGoneAtBox = temporary.isNull();
        };

        app::Startup startup;
        startup.onCreated = [&](const QString &name, QObject *object) {
            if (name == app::Startup::temporarySplashName())
                temporary = object;
        };
        // The failing step goes in at index 1, the second place, and throws either the program's
        // Error or a library exception carrying the same message.
        startup.steps.insert(1, {QStringLiteral("Failing"), [&]() -> QObject * {
                                     if (kind == QLatin1String("kesp"))
                                         throw Error(message);
                                     throw std::runtime_error(message.toStdString());
                                 }});
        // run returns false, and one error box shows the thrown text unchanged for both kinds; it
        // appears only after the temporary splash is destroyed.
        QVERIFY(!startup.run(path));
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown.first().icon, Dialogs::Icon::Error);
        QCOMPARE(boxes.shown.first().text, message);
        QVERIFY(splashGoneAtBox);
        QVERIFY(temporary.isNull());
    }

    void aMissingDatabaseShowsOneBoxAndCreatesNothing()
    {
        test::TestFiles files;
        // files.path only names a file in the folder, so there is no database at that path.
        const QString path = files.path(QStringLiteral("KESP.ddb"));
        RecordingDialogs boxes;
        setDialogs(&boxes);
        QStringList created;

        app::Startup startup;
        startup.onCreated = [&](const QString &name, QObject *) { created << name; };
        QVERIFY(!startup.run(path));

        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown.first().icon, Dialogs::Icon::Error);
        QVERIFY2(boxes.shown.first().text.contains(QDir::toNativeSeparators(path)),
                 qPrintable(boxes.shown.first().text));
        // No step ran, and the folder stays empty, so start-up made no file in its place.
        QVERIFY(created.isEmpty());
        QVERIFY(!app::fmDeklaracii());
        QCOMPARE(QDir(files.dir()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList());
    }

    void aFileThatCannotServeShowsOneBoxAndStaysAsItWas_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("words");
        // words are the phrases the box must contain; 999 is the version written into the file
        // below.
        QTest::newRow("later release") << "later" << QStringList{"999", "135", "по-нова версия"};
        QTest::newRow("damaged pages") << "damaged" << QStringList{"повреден", "резервно копие"};
    }
    void aFileThatCannotServeShowsOneBoxAndStaysAsItWas()
    {
        QFETCH(QString, fault);
        QFETCH(QStringList, words);
        test::TestFiles files;
        const QString path = files.delivered(QStringLiteral("KESP.ddb"));
        // "later" adds a table and marks the file as version 999; otherwise each byte from offset
        // 4096 up to 40 * 4096 or the file's end, whichever comes first, is XORed with 0xA5.
        if (fault == QLatin1String("later")) {
            test::execOn(path, QStringLiteral("create table LATER_THINGS (ID integer)"));
            test::execOn(path, QStringLiteral("update INTERNAL_VALUES set DATABASE_VERSION = 999"));
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QByteArray bytes = f.readAll();
            for (qsizetype i = 4096; i < qMin<qsizetype>(bytes.size(), 40 * 4096); ++i)
                bytes[i] = char(bytes.at(i) ^ 0xA5);
            f.seek(0);
            f.write(bytes);
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The bytes and the folder listing, hidden files included, are kept to show that a failed
        // start leaves both unchanged.
        const QByteArray before = file.readAll();
        file.close();
        const QStringList folder = QDir(files.dir()).entryList(QDir::Files | QDir::Hidden);

        RecordingDialogs boxes;
        setDialogs(&boxes);
        app::Startup startup;
        QVERIFY(!startup.run(path));

        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown.first().icon, Dialogs::Icon::Error);
        const QString text = boxes.shown.first().text;
        QVERIFY2(text.contains(QDir::toNativeSeparators(path)), qPrintable(text));
        // The file is named once, on its own line.
        QCOMPARE(text.count(QDir::toNativeSeparators(path)), 1);
        for (const QString &w : words)
            QVERIFY2(text.contains(w), qPrintable(text));
        QVERIFY(!app::fmDeklaracii());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        QCOMPARE(QDir(files.dir()).entryList(QDir::Files | QDir::Hidden), folder);
    }

    void anErrorEscapingACommandShowsOneBoxAndTheProgramGoesOn_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("program error") << "kesp"
                                       << "Грешка на командата.";
        QTest::newRow("library error") << "std"
                                       << "Грешка на библиотеката.";
    }
    void anErrorEscapingACommandShowsOneBoxAndTheProgramGoesOn()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        RecordingDialogs boxes;
        setDialogs(&boxes);

        Thrower thrower;
        thrower.kind = kind;
        QEvent event(QEvent::User);
        // sendEvent delivers straight to Thrower; although event() throws, the call returns and
        // one error box shows the message for either kind.
        QCoreApplication::sendEvent(&thrower, &event);
        QCOMPARE(boxes.texts(), QStringList{message});
        QCOMPARE(boxes.shown.first().icon, Dialogs::Icon::Error);

        // A button whose command fails, pressed twice: a box each time, nothing more.
        QPushButton button(QStringLiteral("Команда"));
        // The slot throws on every click, so each press gives its own box.
        connect(&button, &QPushButton::clicked, &button, [&] {
            if (kind == QLatin1String("kesp"))
                throw Error(message);
            throw std::runtime_error(message.toStdString());
        });
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QTest::mouseClick(&button, Qt::LeftButton);
        QTest::mouseClick(&button, Qt::LeftButton);
        // Three boxes in all: one from the event and one for each click; the button is still shown
        // afterwards.
        QCOMPARE(boxes.texts(), QStringList(3, message));
        QVERIFY(button.isVisible());
    }
};

KESP_APP_TEST_MAIN(TestStartup)
#include "tst_app_startup.moc"
