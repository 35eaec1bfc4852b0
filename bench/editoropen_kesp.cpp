// The first declaration opened in a session, as a whole process: the program's own
// start-up over the database file given as the argument; once the main window is painted
// and its list has come in whole, the first declaration of the list is opened as
// "Редактиране..." opens it, and the process ends right after the editor's first paint.
// Prints the time from the command to that paint, in milliseconds of wall time and of the
// window thread's processor time (which shows the work itself on a busy machine).
// With KESP_EDITOR_SHOT=DIR, saves each page of the editor there instead.

#include "application.h"
#include "database.h"
#include "documentregister.h"
#include "filingyear.h"
#include "fmdeklaraciaedit.h"
#include "fmdeklaracii.h"
#include "startup.h"
#include "tdmmain.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

QElapsedTimer g_clock;
double g_cpuAtCommand = 0;

// The window's own thread: a reading thread of the register does not count.
double cpuMs()
{
    timespec cpu{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    return cpu.tv_sec * 1e3 + cpu.tv_nsec / 1e6;
}

// Ends the process once the watched window's first paint is done.
class FirstPaint : public QObject
{
public:
    explicit FirstPaint(std::function<void()> then)
        : m_then(std::move(then))
    {
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, m_then);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_then;
    bool m_seen = false;
};

// Saves the editor's first page and each other page as it is first shown, as
// DIR/editor-N.png.
void shoot()
{
    const QDir dir(qEnvironmentVariable("KESP_EDITOR_SHOT"));
    auto *editor = kesp::declaration::fmDeklaraciaEditInstance();
    auto *tabs = editor->findChild<QTabWidget *>(QStringLiteral("pcRazdeli"));
    for (int page = 0; page < tabs->count(); ++page) {
        tabs->setCurrentIndex(page);
        QCoreApplication::processEvents();
        editor->grab().save(dir.filePath(QStringLiteral("editor-%1.png").arg(page)));
    }
    _exit(0);
}

void openFirstDeclaration()
{
    kesp::app::DocumentRegister &reg = kesp::app::fmDeklaracii()->documentRegister();
    kesp::app::RegisterList &list = reg.gridData();
    static const int documents =
        kesp::storage::scalar(kesp::storage::dmMain()->database(),
                              QStringLiteral("select count(*) from DEKLARACIA"))
            .toInt();
    if (list.rowCount() < documents) {
        QTimer::singleShot(10, openFirstDeclaration);
        return;
    }
    int row = 0;
    while (row < list.rowCount() && list.value(row, QStringLiteral("DOCUMENT_TYPE")).toInt() != 1)
        ++row;
    if (row == list.rowCount()) {
        std::fprintf(stderr, "no declaration in the list\n");
        _exit(1);
    }
    // A declaration of an earlier year first shows a notice that waits for OK; the
    // user of this measure opens one of the year being filed.
    kesp::setFilingYear(list.value(row, QStringLiteral("GODINA")).toInt());
    reg.grid()->selectRow(row);
    static FirstPaint editorPainted([] {
        if (qEnvironmentVariableIsSet("KESP_EDITOR_SHOT")) {
            shoot();
            return;
        }
        std::printf("first open: %8.1f ms wall %8.1f ms cpu\n",
                    g_clock.nsecsElapsed() / 1e6,
                    cpuMs() - g_cpuAtCommand);
        std::fflush(stdout);
        _exit(0);
    });
    kesp::declaration::fmDeklaraciaEditInstance()->installEventFilter(&editorPainted);
    g_cpuAtCommand = cpuMs();
    g_clock.start();
    reg.openDocument();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s KESP.ddb\n", argv[0]);
        return 2;
    }
    kesp::app::Application app(argc, argv);
    kesp::app::Startup startup;
    if (!startup.run(QString::fromLocal8Bit(argv[1])))
        return 1;
    FirstPaint mainPainted([] { QTimer::singleShot(0, openFirstDeclaration); });
    kesp::app::fmDeklaracii()->installEventFilter(&mainPainted);
    return startup.exec();
}
