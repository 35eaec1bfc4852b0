// Speed of the document register at 1,000, 10,000 and 100,000 realistic documents:
// reading the list, "Търсене" with a name, sorting by name and the list after a save,
// each with the window's repaint that shows the result. "Търсене" while the list read
// ahead is still arriving and within dates also tell the longest stretch the window took
// no events. The reading of the whole statement as first built stands beside them for
// comparison.

#include "afterfirstpaint.h"
#include "application.h"
#include "benchserver.h"
#include "database.h"
#include "datebox.h"
#include "dialogs.h"
#include "documenteditor.h"
#include "documentgenerator.h"
#include "documentregister.h"
#include "fmdeklaracii.h"
#include "listmodel.h"
#include "tdmmain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace kesp;

namespace {

// The delivered file with n generated documents, made once per size (kept in
// $KESP_BENCH_DIR when it is set).
QString documentsFile(int n)
{
    static QTemporaryDir tmp;
    const QString dir = qEnvironmentVariable("KESP_BENCH_DIR", tmp.path());
    const QString path = QDir(dir).filePath(QStringLiteral("KESP-%1.ddb").arg(n));
    if (!QFileInfo::exists(path)) {
        QElapsedTimer t;
        t.start();
        test::makeDatabaseWithDocuments(path, n);
        std::fprintf(stderr,
                     "generated %d documents in %.1f s (%.1f MiB)\n",
                     n,
                     t.elapsed() / 1000.0,
                     QFileInfo(path).size() / 1048576.0);
    }
    return path;
}

// One file open at a time, as the program has. Closed before the application ends:
// Qt's list of connections is gone by the time function statics go.
struct OpenDatabase
{
    int openFor = -1;
    std::unique_ptr<storage::TdmMain> dm;
};

OpenDatabase &openDatabase()
{
    static OpenDatabase open;
    return open;
}

storage::TdmMain &database(int n)
{
    static RecordingDialogs quiet;
    setDialogs(&quiet);
    OpenDatabase &open = openDatabase();
    if (open.openFor != n) {
        open.dm.reset();
        open.dm = std::make_unique<storage::TdmMain>(
            bench::copiedToServer(documentsFile(n), QStringLiteral("kesp_bench_%1").arg(n)));
        open.openFor = n;
    }
    return *open.dm;
}

// Saves the first row's document as the editor does: a new time, so it moves.
class SavingEditor : public app::DocumentEditor
{
public:
    benchmark::State *state = nullptr;
    int saves = 0;

    void setPlaces(int, int, int, int) override {}
    int AddItem() override { return -1; }
    bool EditItem(int code) override
    {
        state->PauseTiming();
        storage::exec(storage::dmMain()->database(),
                      QStringLiteral("update DEKLARACIA set DEKLARACIA_DATA = ?, "
                                     "I_NAIMENOVANIE_UL = ? where DEKLARACIA_CODE = ?"),
                      {QDateTime(QDate(2012, 1, 1), QTime(0, 0))
                           .addSecs(++saves)
                           .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                       QStringLiteral("Записана %1 ООД").arg(saves),
                       code});
        state->ResumeTiming();
        return true;
    }
    void DeleteItem(int) override {}
};

// The main window over n documents, shown, as after start-up.
struct Window
{
    std::unique_ptr<app::TfmDeklaracii> window;
    SavingEditor editor;

    explicit Window(int n)
    {
        database(n);
        window = std::make_unique<app::TfmDeklaracii>();
        window->setDeclarationEditor(&editor, [] { return 1; });
        window->show();
        QCoreApplication::processEvents();
    }
    app::DocumentRegister &reg() { return window->documentRegister(); }
};

// What the user waits for after an action: the window painted with its result.
void paint(Window &w)
{
    w.window->repaint();
}

// The longest stretch in which the window took no events, in milliseconds, from its
// making to longest(): a timer that should tick every millisecond. On a busy machine
// the stretch also holds the time other processes had the processor; longestWork()
// tells the most processor time this thread spent between two ticks, the work itself.
class EventGaps
{
public:
    EventGaps()
    {
        m_clock.start();
        m_lastCpu = threadCpu();
        m_tick.setInterval(1);
        QObject::connect(&m_tick, &QTimer::timeout, [this] { note(); });
        m_tick.start();
    }
    double longest()
    {
        note();
        return m_longest / 1e6;
    }
    double longestWork()
    {
        note();
        return m_longestCpu / 1e6;
    }

private:
    static qint64 threadCpu()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    }
    void note()
    {
        const qint64 now = m_clock.nsecsElapsed();
        const qint64 cpu = threadCpu();
        m_longest = std::max(m_longest, now - m_last);
        m_longestCpu = std::max(m_longestCpu, cpu - m_lastCpu);
        m_last = now;
        m_lastCpu = cpu;
    }
    QElapsedTimer m_clock;
    QTimer m_tick;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    qint64 m_lastCpu = 0;
    qint64 m_longestCpu = 0;
};

void sizes(benchmark::internal::Benchmark *b)
{
    b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
}

void BM_OpenRegister(benchmark::State &state)
{
    Window w(int(state.range(0)));
    for (auto _ : state) {
        w.reg().openGridData();
        paint(w);
        benchmark::DoNotOptimize(w.reg().gridData().rowCount());
    }
}
BENCHMARK(BM_OpenRegister)->Apply(sizes);

void BM_SearchByName(benchmark::State &state)
{
    Window w(int(state.range(0)));
    const QString names[] = {QStringLiteral("хлебо"), QStringLiteral("инвест")};
    int i = 0;
    for (auto _ : state) {
        w.reg().edtIme->setText(names[i++ % 2]);
        w.reg().btnMyApplyFilterClick();
        paint(w);
        benchmark::DoNotOptimize(w.reg().gridData().rowCount());
    }
}
BENCHMARK(BM_SearchByName)->Apply(sizes);

// "Търсене" clicked 50 ms after the window appears, the list read ahead still arriving
// (held, as at start-up, until the window's first paint): the time to the result on the
// screen, and the window's longest stretch without events.
void BM_SearchWhileTheListArrives(benchmark::State &state)
{
    const int n = int(state.range(0));
    Window w(n);
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.window.reset();
        app::RegisterList::prefetch(database(n).database(), {}, app::RegisterList::Start::Held);
        w.window = std::make_unique<app::TfmDeklaracii>();
        w.window->setDeclarationEditor(&w.editor, [] { return 1; });
        app::afterFirstPaint(w.window.get(), &app::RegisterList::releasePrefetch, 1000);
        w.window->show();
        QElapsedTimer shown;
        shown.start();
        while (shown.elapsed() < 50)
            QCoreApplication::processEvents();
        EventGaps gaps;
        state.ResumeTiming();
        w.reg().btnMyApplyFilterClick();
        paint(w);
        state.PauseTiming();
        longest = std::max(longest, gaps.longest());
        if (w.reg().gridData().rowCount() != n)
            state.SkipWithError("the search did not see every document");
        state.ResumeTiming();
    }
    state.counters["longest_block_ms"] = longest;
}
BENCHMARK(BM_SearchWhileTheListArrives)->Apply(sizes)->Iterations(3);

// The least, middle and most of one figure per action, as counters named name_min etc.
void spread(benchmark::State &state, const char *name, std::vector<double> values)
{
    if (values.empty())
        return;
    std::sort(values.begin(), values.end());
    const std::string n(name);
    state.counters[n + "_min"] = values.front();
    state.counters[n + "_median"] = values[values.size() / 2];
    state.counters[n + "_max"] = values.back();
}

// "Търсене" within dates (a new reading each time), with the window's longest stretch
// without events in each search and its repaint, and the most work in one stretch.
// The lower bound takes turns through a table, so that readings of most documents and
// of few or none replace each other (the documents were saved from 2009 to March 2011).
void BM_SearchWithinDates(benchmark::State &state)
{
    Window w(int(state.range(0)));
    const QDate from[] = {
        QDate(2011, 1, 1), QDate(2012, 1, 1), QDate(2009, 4, 1), QDate(2010, 1, 1)};
    std::vector<double> blocks, work;
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.reg().edtDataOt->setDate(from[i++ % std::size(from)]);
        EventGaps gaps;
        state.ResumeTiming();
        w.reg().btnMyApplyFilterClick();
        paint(w);
        state.PauseTiming();
        blocks.push_back(gaps.longest());
        work.push_back(gaps.longestWork());
        state.ResumeTiming();
    }
    state.counters["longest_block_ms"] = *std::max_element(blocks.begin(), blocks.end());
    spread(state, "block_ms", blocks);
    spread(state, "work_ms", work);
}
BENCHMARK(BM_SearchWithinDates)->Apply(sizes);

// A sort right after a reading, before the keys were made while the list was idle: it
// makes them all at once. Later sorts only compare ranks.
void BM_FirstSortByName(benchmark::State &state)
{
    Window w(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        w.reg().openGridData();
        state.ResumeTiming();
        w.reg().gridData().sortByField(QStringLiteral("_LICE"), Qt::AscendingOrder);
        paint(w);
    }
}

// The same once the list was idle for a moment after its reading.
void BM_SortByNameAfterIdle(benchmark::State &state)
{
    Window w(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        w.reg().openGridData();
        QElapsedTimer idle;
        idle.start();
        while (idle.elapsed() < 3000)
            QCoreApplication::processEvents();
        state.ResumeTiming();
        w.reg().gridData().sortByField(QStringLiteral("_LICE"), Qt::AscendingOrder);
        paint(w);
    }
}
BENCHMARK(BM_SortByNameAfterIdle)->Apply(sizes)->Iterations(3);
BENCHMARK(BM_FirstSortByName)->Apply(sizes);

// The first sort after a start-up, as soon as the list read ahead has come in whole
// (its reading thread makes the names' keys too).
void BM_FirstSortByNameAfterStart(benchmark::State &state)
{
    const int n = int(state.range(0));
    Window w(n);
    for (auto _ : state) {
        state.PauseTiming();
        w.window.reset();
        app::RegisterList::prefetch(database(n).database(), {}, app::RegisterList::Start::Held);
        w.window = std::make_unique<app::TfmDeklaracii>();
        w.window->setDeclarationEditor(&w.editor, [] { return 1; });
        app::afterFirstPaint(w.window.get(), &app::RegisterList::releasePrefetch, 1000);
        w.window->show();
        while (w.reg().gridData().rowCount() < n)
            QCoreApplication::processEvents();
        state.ResumeTiming();
        w.reg().gridData().sortByField(QStringLiteral("_LICE"), Qt::AscendingOrder);
        paint(w);
    }
}
BENCHMARK(BM_FirstSortByNameAfterStart)->Apply(sizes)->Iterations(3);

void BM_SortByName(benchmark::State &state)
{
    Window w(int(state.range(0)));
    w.reg().gridData().sortByField(QStringLiteral("_LICE"), Qt::AscendingOrder);
    Qt::SortOrder order = Qt::DescendingOrder;
    for (auto _ : state) {
        w.reg().gridData().sortByField(QStringLiteral("_LICE"), order);
        paint(w);
        order = order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    }
}
BENCHMARK(BM_SortByName)->Apply(sizes);

// "Редактиране..." of a declaration and its save, the editor's own writing not counted.
void BM_RefreshAfterSave(benchmark::State &state)
{
    Window w(int(state.range(0)));
    w.editor.state = &state;
    int row = 0;
    while (w.reg().gridData().value(row, QStringLiteral("DOCUMENT_TYPE")).toInt() != 1)
        ++row;
    const int code = w.reg().gridData().value(row, QStringLiteral("DEKLARACIA_CODE")).toInt();
    for (auto _ : state) {
        w.reg().grid()->selectRow(w.reg().gridData().rowOfCode(code));
        w.reg().openDocument();
        paint(w);
    }
    if (w.editor.saves < int(state.iterations()))
        state.SkipWithError("the document was not saved");
}
BENCHMARK(BM_RefreshAfterSave)->Apply(sizes);

// For comparison: every column of the statement read in full for each document.
void BM_FullStatement(benchmark::State &state)
{
    const QSqlDatabase db = database(int(state.range(0))).database();
    for (auto _ : state) {
        storage::ListModel full(db);
        full.setSql(QStringLiteral(
            "select d.DEKLARACIA_CODE, d.DEKLARACIA_DATA, d.II_NAIMENOVANIE, "
            "d.I_NAIMENOVANIE_UL, d.I_IMENA_FL, d.I_EIK, d.I_OBLAST_CODE, d.I_OBSHTINA_CODE, "
            "d.II_OBSHTINA_CODE, d.II_OBLAST_CODE, d.I_GRAD_CODE, d.GODINA, d.DOCUMENT_TYPE, "
            "d.I_JILISHTEN_KOMPLEKS, d.I_ULICA, d.I_POSHTENSKI_KOD, d.I_ULICA_NOMER, "
            "d.I_BLOK_NO, d.I_TELEFON, d.UVED_PREDSTAVLIAVASHT, "
            "case when d.I_NAIMENOVANIE_UL is null or d.I_NAIMENOVANIE_UL = '' then "
            "d.I_IMENA_FL else d.I_NAIMENOVANIE_UL end as _LICE, o.NAIMENOVANIE as _OBLAST, "
            "g.NAIMENOVANIE as _GRAD from DEKLARACIA d "
            "left outer join OBLASTI o on (o.OBLAST_CODE = d.I_OBLAST_CODE) "
            "left outer join GRADOVE g on (g.GRAD_CODE = d.I_GRAD_CODE) "
            "order by d.DEKLARACIA_DATA desc"));
        full.open();
        benchmark::DoNotOptimize(full.rowCount());
    }
}
BENCHMARK(BM_FullStatement)->Apply(sizes);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    app::Application application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    app::RegisterList::dropPrefetch();
    openDatabase().dm.reset();
    return 0;
}
