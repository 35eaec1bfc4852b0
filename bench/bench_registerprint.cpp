// Speed of printing a reference register: every settlement of the delivered register
// (some five thousand rows, over a hundred sheets) laid out in the ruled table and
// written as a PDF file, and the same laid out only.

#include "dataloader.h"
#include "dialogs.h"
#include "formpainter.h"
#include "listreport.h"
#include "printcanvas.h"
#include "printoutput.h"
#include "tdmmain.h"

#include <QDir>
#include <QGuiApplication>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace kesp;

namespace {

// A function-local static, so the directory is made on the first call and deleted with its
// contents at program exit. The delivered database and the written PDF both live in it, so a run
// leaves no files behind.
QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// The settlements as the register's window lists them: district, municipality, name.
const print::ListData &settlements()
{
    // The lambda runs once, on the first call. Each benchmark calls settlements() before its timed
    // loop, so building and querying the database is never measured.
    static const print::ListData data = [] {
        // Dialogs go to a recorder while the database is built and opened, so no prompt can block
        // the run. They are reset to none once the main module exists.
        RecordingDialogs quiet;
        setDialogs(&quiet);
        const QString file = QDir(folder().path()).filePath(QStringLiteral("KESP.ddb"));
        storage::buildDeliveredDatabase(file, QStringLiteral(KESP_DATA_DIR));
        storage::TdmMain dm(file);
        setDialogs(nullptr);
        QSqlQuery q(dm.database());
        // The left joins keep a settlement whose district or municipality code has no match. Those
        // two cells then come back null and are stored as empty strings. Rows are sorted by
        // district, then municipality, then name.
        q.exec(QStringLiteral("select o.NAIMENOVANIE, ob.NAIMENOVANIE, g.NAIMENOVANIE "
                              "from GRADOVE g "
                              "left join OBLASTI o on o.OBLAST_CODE = g.OBLAST_CODE "
                              "left join OBSHTINI ob on ob.OBSHTINA_CODE = g.OBSHTINA_CODE "
                              "order by o.NAIMENOVANIE, ob.NAIMENOVANIE, g.NAIMENOVANIE"));
        // The rows are copied into plain string lists, so the data outlives `dm` and the query,
        // which both end with this lambda.
        QList<QStringList> rows;
        while (q.next())
            rows << QStringList{
                q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
        // These three field names are the ones the form's columns refer to.
        return print::ListData(
            {QStringLiteral("OBLAST"), QStringLiteral("OBSHTINA"), QStringLiteral("NAIMENOVANIE")},
            rows,
            {});
    }();
    return data;
}

const print::Form &settlementsForm()
{
    static const print::Form form = [] {
        print::ListReportDef def;
        def.name = QStringLiteral("rptNasMesta");
        def.title = QStringLiteral("Регистър на населените места (ЕКАТТЕ)");
        def.filterLabels = {QStringLiteral("Област:"), QStringLiteral("Град / Село:")};
        def.filterVariables = {QStringLiteral("Oblast"), QStringLiteral("Grad")};
        // The three widths add up to 100.
        def.columns = {{QStringLiteral("Област"), QStringLiteral("OBLAST"), 33},
                       {QStringLiteral("Община"), QStringLiteral("OBSHTINA"), 33},
                       {QStringLiteral("Град / Село"), QStringLiteral("NAIMENOVANIE"), 34}};
        return print::listReportForm(def);
    }();
    return form;
}

void BM_PdfOfEverySettlement(benchmark::State &state)
{
    const print::ListData &data = settlements();
    const QString path = QDir(folder().path()).filePath(QStringLiteral("settlements.pdf"));
    int sheets = 0;
    // Each iteration writes the whole register to the same path, replacing the previous file.
    for (auto _ : state) {
        print::PrintJob job;
        job.form = &settlementsForm();
        job.data = &data;
        print::writePdf(path, job);
    }
    // The sheet count comes from one extra layout after the timed loop, so counting it adds
    // nothing to the measured time.
    print::RecordingCanvas canvas;
    sheets = print::FormPainter(settlementsForm(), data).paint(canvas);
    state.counters["rows"] = data.rowCount(print::listRowsSource());
    state.counters["sheets"] = sheets;
}
BENCHMARK(BM_PdfOfEverySettlement)->Unit(benchmark::kMillisecond);

void BM_LayoutOfEverySettlement(benchmark::State &state)
{
    const print::ListData &data = settlements();
    for (auto _ : state) {
        // A new canvas in each iteration, so recorded drawing does not pile up from one pass to
        // the next.
        print::RecordingCanvas canvas;
        benchmark::DoNotOptimize(print::FormPainter(settlementsForm(), data).paint(canvas));
    }
}
BENCHMARK(BM_LayoutOfEverySettlement)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform is chosen only when the caller has not set one, so the benchmark can
    // start without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The GUI application object has to exist before any benchmark paints or writes a PDF.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
