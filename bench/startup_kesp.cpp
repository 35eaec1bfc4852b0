// Start-up to the main window's first paint, as a whole process: the program's own
// start-up over the database file given as the argument, ended right after the first
// paint of the main window. Timed from outside against startup_bare.
// With KESP_STARTUP_SHOT=DIR, saves the window as DIR/register.png (and, sorted by the
// name's title, DIR/register-by-name.png) instead of ending at the first paint.
// With KESP_STARTUP_TRACE set, prints when each object was made and when the window
// was first painted, in milliseconds of wall and processor time.

#include "application.h"
#include "documentregister.h"
#include "fmdeklaracii.h"
#include "startup.h"

#include <QDir>
#include <QHeaderView>
#include <QTableView>

#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

QElapsedTimer g_clock;
bool g_trace = false;

// Wall and processor time since the start; the processor's shows the work itself on a
// busy machine.
void trace(const char *what)
{
    if (!g_trace)
        return;
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    std::fprintf(stderr,
                 "%8.1f ms wall %8.1f ms cpu  %s\n",
                 g_clock.nsecsElapsed() / 1e6,
                 cpu.tv_sec * 1e3 + cpu.tv_nsec / 1e6,
                 what);
}

void shoot()
{
    const QDir dir(qEnvironmentVariable("KESP_STARTUP_SHOT"));
    auto *window = kesp::app::fmDeklaracii();
    window->grab().save(dir.filePath(QStringLiteral("register.png")));
    // What a click on the name's title sends.
    emit window->documentRegister().grid()->horizontalHeader()->sectionClicked(2);
    QTimer::singleShot(300, [window, dir] {
        window->grab().save(dir.filePath(QStringLiteral("register-by-name.png")));
        _exit(0);
    });
}

// Ends the process once the window's first paint, its children's included, is done.
class FirstPaint : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            if (qEnvironmentVariableIsSet("KESP_STARTUP_SHOT")) {
                QTimer::singleShot(500, [] { shoot(); });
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

} // namespace

int main(int argc, char **argv)
{
    g_clock.start();
    g_trace = qEnvironmentVariableIsSet("KESP_STARTUP_TRACE");
    trace("main");
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s KESP.ddb\n", argv[0]);
        return 2;
    }
    kesp::app::Application app(argc, argv);
    trace("application");
    kesp::app::Startup startup;
    startup.onCreated = [](const QString &name, QObject *) { trace(qPrintable(name)); };
    QObject::connect(&app, &QGuiApplication::applicationStateChanged, [] { trace("shown"); });
    if (!startup.run(QString::fromLocal8Bit(argv[1])))
        return 1;
    FirstPaint watcher;
    kesp::app::fmDeklaracii()->installEventFilter(&watcher);
    return startup.exec();
}
