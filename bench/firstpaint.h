// What the start-up programs share: a clock from the start of main, and the end of the
// process right after a window's first paint, its children's included.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <functional>
#include <unistd.h>

namespace kesp::bench {

// With KESP_STARTUP_TRACE set, prints the wall and processor time since the start of
// main; the processor's shows the work itself on a busy machine.
class StartupClock
{
public:
    static StartupClock &instance()
    {
        static StartupClock clock;
        return clock;
    }
    void trace(const char *what) const
    {
        if (!m_on)
            return;
        timespec cpu{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
        std::fprintf(stderr,
                     "%8.1f ms wall %8.1f ms cpu  %s\n",
                     m_clock.nsecsElapsed() / 1e6,
                     cpu.tv_sec * 1e3 + cpu.tv_nsec / 1e6,
                     what);
    }

private:
    StartupClock()
        : m_on(qEnvironmentVariableIsSet("KESP_STARTUP_TRACE"))
    {
        m_clock.start();
    }
    QElapsedTimer m_clock;
    bool m_on;
};

inline void trace(const char *what)
{
    StartupClock::instance().trace(what);
}

// Starts the clock; false, with the usage said, when the file is not given.
inline bool startedWithFile(int argc, char **argv)
{
    trace("main");
    if (argc >= 2)
        return true;
    std::fprintf(stderr, "usage: %s KESP.ddb\n", argv[0]);
    return false;
}

// Ends the process once the watched window's first paint is done: the paint event of
// the window comes first, its children's follow in the same pass, and the timer fires
// after that pass. Given instead, instead() runs at the first paint and the process
// goes on.
class FirstPaint : public QObject
{
public:
    std::function<void()> instead;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            if (instead) {
                instead();
                return QObject::eventFilter(watched, event);
            }
            trace("first paint of the main window");
            QTimer::singleShot(0, [] {
                trace("painted");
                std::fflush(stderr);
                _exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_seen = false;
};

} // namespace kesp::bench
