// Start-up to the main window's first paint, as a whole process: the program's own
// start-up over the database file given as the argument, ended right after the first
// paint of the main window. Timed from outside against startup_bare.
// With KESP_STARTUP_SHOT=DIR, saves the window as DIR/register.png (and, sorted by the
// name's title, DIR/register-by-name.png) instead of ending at the first paint.
// With KESP_STARTUP_TRACE set, prints when each object was made and when the window
// was first painted, in milliseconds of wall and processor time.

#include "application.h"
#include "documentregister.h"
#include "firstpaint.h"
#include "fmdeklaracii.h"
#include "startup.h"

#include <QDir>
#include <QHeaderView>
#include <QTableView>

#include <cstdio>

namespace {

using kesp::bench::trace;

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

} // namespace

int main(int argc, char **argv)
{
    if (!kesp::bench::startedWithFile(argc, argv))
        return 2;
    kesp::app::Application app(argc, argv);
    trace("application");
    kesp::app::Startup startup;
    startup.onCreated = [](const QString &name, QObject *) { trace(qPrintable(name)); };
    QObject::connect(&app, &QGuiApplication::applicationStateChanged, [] { trace("shown"); });
    if (!startup.run(QString::fromLocal8Bit(argv[1])))
        return 1;
    kesp::bench::FirstPaint watcher;
    if (qEnvironmentVariableIsSet("KESP_STARTUP_SHOT"))
        watcher.instead = [] { QTimer::singleShot(500, [] { shoot(); }); };
    kesp::app::fmDeklaracii()->installEventFilter(&watcher);
    return startup.exec();
}
