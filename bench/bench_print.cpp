// Speed of printing: a complete declaration (every column filled, rows in every list, all
// five appendices marked) and a notification, read from the database, laid out and written
// as a PDF file with its fonts embedded.

#include "database.h"
#include "dataloader.h"
#include "dialogs.h"
#include "filleddeclaration.h"
#include "notificationform.h"
#include "printoutput.h"
#include "tdmmain.h"
#include "tdmreport.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace kesp;

namespace {

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

storage::TdmMain &database()
{
    static std::unique_ptr<storage::TdmMain> dm = [] {
        RecordingDialogs quiet;
        setDialogs(&quiet);
        const QString file = QDir(folder().path()).filePath(QStringLiteral("KESP.ddb"));
        storage::buildDeliveredDatabase(file, QStringLiteral(KESP_DATA_DIR));
        auto main = std::make_unique<storage::TdmMain>(file);
        setDialogs(nullptr);
        test::insertCompleteDeclaration(main->database(), 1);
        // A notification with its seat in the same place as the declaration's.
        storage::exec(main->database(),
                      QStringLiteral("insert into DEKLARACIA (DEKLARACIA_CODE, DOCUMENT_TYPE, "
                                     "GODINA, UVED_IZH_NOMER, I_NAIMENOVANIE_UL, I_EIK, "
                                     "I_OBLAST_CODE, I_OBSHTINA_CODE, I_GRAD_CODE, I_ULICA, "
                                     "I_ULICA_NOMER, I_POSHTENSKI_KOD, I_TELEFON, "
                                     "UVED_PREDSTAVLIAVASHT) select 2, 2, 2010, '15/01.02.2011', "
                                     "'Строй Инвест ООД', '123456786', I_OBLAST_CODE, "
                                     "I_OBSHTINA_CODE, I_GRAD_CODE, 'Витоша', '12', 1000, "
                                     "'02 981 23 45', 'Иван Петров Иванов' from DEKLARACIA where "
                                     "DEKLARACIA_CODE = 1"));
        return main;
    }();
    return *dm;
}

// The fastest of the repetitions, beside their mean and median.
double fastest(const std::vector<double> &times)
{
    return times.empty() ? 0 : *std::min_element(times.begin(), times.end());
}

void BM_PdfOfCompleteDeclaration(benchmark::State &state)
{
    print::TdmReport report(database().database());
    const QString path = QDir(folder().path()).filePath(QStringLiteral("declaration.pdf"));
    for (auto _ : state)
        print::writePdf(path, report.declarationJob(1, {}, false));
}
BENCHMARK(BM_PdfOfCompleteDeclaration)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", fastest);

// The complete declaration with one memo of words (item 56's other measures), from 128 KiB
// to 2 MiB (about 170 sheets at 1 MiB): the time should grow with the text's length and
// no faster, which the fit to N tells.
void BM_PdfOfMemo(benchmark::State &state)
{
    const int kib = int(state.range(0));
    static const bool written = [] {
        test::insertCompleteDeclaration(database().database(), 3);
        return true;
    }();
    (void)written;
    QString memo;
    for (int n = 0; memo.size() < kib * 1024; ++n)
        memo += QStringLiteral("мярка%1 ").arg(n);
    storage::exec(database().database(),
                  QStringLiteral("update DEKLARACIA2 set IV_8_DRUGI_TEKST = ? where "
                                 "DEKLARACIA_CODE = 3"),
                  {memo.left(kib * 1024)});
    print::TdmReport report(database().database());
    const QString path = QDir(folder().path()).filePath(QStringLiteral("memo.pdf"));
    for (auto _ : state)
        print::writePdf(path, report.declarationJob(3, {}, false));
    state.SetComplexityN(state.range(0));
    state.counters["KiB"] = kib;
}
BENCHMARK(BM_PdfOfMemo)
    ->Unit(benchmark::kMillisecond)
    ->RangeMultiplier(2)
    ->Range(128, 2048)
    ->Iterations(3)
    ->Complexity(benchmark::oN);

void BM_PdfOfBlankDeclaration(benchmark::State &state)
{
    const QString path = QDir(folder().path()).filePath(QStringLiteral("blank.pdf"));
    for (auto _ : state)
        print::writePdf(path, print::TdmReport::blankJob());
}
BENCHMARK(BM_PdfOfBlankDeclaration)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", fastest);

void BM_PdfOfNotification(benchmark::State &state)
{
    const QString path = QDir(folder().path()).filePath(QStringLiteral("notification.pdf"));
    for (auto _ : state) {
        const print::ReportData data = print::notificationData(database().database(), 2, false);
        print::writePdf(path, print::notificationJob(data, false));
    }
}
BENCHMARK(BM_PdfOfNotification)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
