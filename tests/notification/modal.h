#pragma once

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace kesp::test {

// Runs an action on the next modal window of the given kind once it is up, as a person
// would; gives up after a few seconds. A window the action left open (a failed check
// inside it) is closed, so that the test ends instead of waiting.
template<typename Window> void onModal(std::function<void(Window *)> act)
{
    auto *poll = new QTimer;
    auto deadline = std::make_shared<int>(300);
    QObject::connect(poll, &QTimer::timeout, [poll, act, deadline] {
        if (auto *w = qobject_cast<Window *>(QApplication::activeModalWidget());
            w && w->isVisible()) {
            poll->stop();
            poll->deleteLater();
            // Offscreen windows are not activated by themselves; focus needs it.
            w->activateWindow();
            if (!QTest::qWaitForWindowActive(w))
                QTest::qFail("the window did not become active", __FILE__, __LINE__);
            act(w);
            if (w->isVisible())
                w->done(0);
        } else if (--*deadline == 0) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start(10);
}

} // namespace kesp::test
