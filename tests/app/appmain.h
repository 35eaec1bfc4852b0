#pragma once

#include "application.h"
#include "dialogs.h"
#include "fmdeklaracii.h"
#include "startup.h"
#include "testdb.h"

#include <QApplication>
#include <QObject>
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
