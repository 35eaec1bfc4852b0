#pragma once

#include "application.h"
#include "dialogs.h"
#include "fmdeklaracii.h"
#include "startup.h"
#include "testdb.h"

#include <QApplication>
#include <QDir>
#include <QObject>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

// Runs an action on the next modal window of the given kind once it is up, as a person
// would; gives up after the given number of looks, one each 10 ms.
template<typename Window> void onModal(std::function<void(Window *)> act, int looks = 300)
{
    auto *poll = new QTimer;
    auto left = std::make_shared<int>(looks);
    QObject::connect(poll, &QTimer::timeout, [poll, act, left] {
        if (auto *w = qobject_cast<Window *>(QApplication::activeModalWidget());
            w && w->isVisible()) {
            poll->stop();
            poll->deleteLater();
            act(w);
        } else if (--*left == 0) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start(10);
}

// Runs a test class inside the program's own application object, so its error
// handling, style and translations are those of the program.
#define KESP_APP_TEST_MAIN(TestObject)                                                             \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        kesp::app::Application app(argc, argv);                                                    \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }

// Puts the offscreen platform on two screens side by side, the small laptop's (1366×768)
// and the common desktop's (1920×1080), the first the primary; before the application is made.
inline bool useTwoScreens(QTemporaryFile &config)
{
    if (!config.open())
        return false;
    config.write(R"({"screens": [
        {"name": "laptop", "x": 0, "y": 0, "width": 1366, "height": 768,
         "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "desktop", "x": 1366, "y": 0, "width": 1920, "height": 1080,
         "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    config.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
    return true;
}

// Runs a test class as KESP_APP_TEST_MAIN does, on the two screens of useTwoScreens.
#define KESP_APP_TEST_MAIN_ON_TWO_SCREENS(TestObject)                                              \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        QTemporaryFile config(QDir::tempPath() + QStringLiteral("/kesp-screens-XXXXXX.json"));     \
        if (!useTwoScreens(config))                                                                \
            return 1;                                                                              \
        kesp::app::Application app(argc, argv);                                                    \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }

// The program started on a delivered file, its main window up and its questions answered
// by the recorder: where the tests of whole commands begin.
class AppTest : public QObject
{
protected:
    kesp::test::TestFiles m_files;
    std::unique_ptr<kesp::app::Startup> m_startup;
    kesp::RecordingDialogs m_boxes;

    kesp::app::TfmDeklaracii *window() { return kesp::app::fmDeklaracii(); }
    void startProgram()
    {
        kesp::setDialogs(&m_boxes);
        m_startup = std::make_unique<kesp::app::Startup>();
        QVERIFY(m_startup->run(m_files.delivered()));
        window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(window()));
    }
    void stopProgram()
    {
        m_startup.reset();
        kesp::setDialogs(nullptr);
    }
};
