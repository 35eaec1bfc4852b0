#include "earlyreading.h"

#include "listmodel.h"

#include <QFontDatabase>
#include <QString>

#include <condition_variable>
#include <dlfcn.h>
#include <mutex>
#include <thread>

namespace kesp::app {

namespace {

struct Reading
{
    std::mutex mutex;
    std::condition_variable changed;
    enum class Next { Wait, GoOn, Stop } next = Next::Wait;
    std::thread thread;
};

// Never destroyed: a thread still joinable when the process ends would abort it.
Reading &reading()
{
    static auto *r = new Reading;
    return *r;
}

void readFontconfig()
{
    // Qt's font list starts fontconfig first; started here, before the application
    // object, its configuration is read while that object is made. Where Qt does not
    // use fontconfig the function is not there and nothing is read.
    using Init = int (*)();
    if (const auto init = reinterpret_cast<Init>(dlsym(RTLD_DEFAULT, "FcInit")))
        init();
}

void readForTheApplication()
{
    QFontDatabase::families();
    // ICU keeps collation data once read, so the lists' own collator opens at once.
    storage::ListModel::newCollator().compare(QStringLiteral("а"), QStringLiteral("б"));
}

void run()
{
    readFontconfig();
    Reading &r = reading();
    std::unique_lock lock(r.mutex);
    r.changed.wait(lock, [&r] { return r.next != Reading::Next::Wait; });
    if (r.next == Reading::Next::Stop)
        return;
    lock.unlock();
    readForTheApplication();
}

void tell(Reading::Next next)
{
    Reading &r = reading();
    {
        const std::lock_guard lock(r.mutex);
        r.next = next;
    }
    r.changed.notify_all();
}

} // namespace

int &EarlyReading::start(int &argc)
{
    Reading &r = reading();
    if (!r.thread.joinable()) {
        r.next = Reading::Next::Wait;
        r.thread = std::thread(run);
    }
    return argc;
}

void EarlyReading::applicationReady()
{
    tell(Reading::Next::GoOn);
}

void EarlyReading::finish()
{
    Reading &r = reading();
    if (!r.thread.joinable())
        return;
    // Without an application object there is nothing more to read.
    {
        const std::lock_guard lock(r.mutex);
        if (r.next == Reading::Next::Wait)
            r.next = Reading::Next::Stop;
    }
    r.changed.notify_all();
    r.thread.join();
}

} // namespace kesp::app
