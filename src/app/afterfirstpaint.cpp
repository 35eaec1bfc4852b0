/*
 * Runs a callback once, right after a window's first paint or after a time limit, whichever comes
 * first. A watcher parented to the window filters its events: a paint queues fire(), and the timer
 * calls it directly. The first fire() runs the callback and schedules the watcher's deletion,
 * which also drops the pending timer.
 */
#include "afterfirstpaint.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace kesp::app {

namespace {

class FirstPaintWatch : public QObject
{
public:
    FirstPaintWatch(QWidget *window, std::function<void()> then, int latest)
        : QObject(window)
        , m_then(std::move(then))
    {
        window->installEventFilter(this);
        QTimer::singleShot(latest, this, [this] { fire(); });
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The children paint in the same pass, before the queued call comes.
        if (event->type() == QEvent::Paint)
            QMetaObject::invokeMethod(
                this, [this] { fire(); }, Qt::QueuedConnection);
        return QObject::eventFilter(watched, event);
    }

private:
    void fire()
    {
        // Several paints and the timer can all reach here; only the first call still finds m_then
        // set.
        if (!m_then)
            return;
        const std::function<void()> then = std::exchange(m_then, {});
        deleteLater();
        then();
    }

    std::function<void()> m_then;
};

} // namespace

void afterFirstPaint(QWidget *window, std::function<void()> then, int latest)
{
    new FirstPaintWatch(window, std::move(then), latest);
}

} // namespace kesp::app
