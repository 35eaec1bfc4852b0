// Speed of printing: a complete declaration (every appendix marked, its lists filled)
// read from the database, laid out and written as a PDF file with its fonts embedded.

#include "dataloader.h"
#include "dialogs.h"
#include "filleddeclaration.h"
#include "printoutput.h"
#include "tdmmain.h"
#include "tdmreport.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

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
        QVariantMap all;
        for (int n = 1; n <= 5; ++n)
            all.insert(QStringLiteral("P%1_PRIL_E_POPULNENO").arg(n), 1);
        test::insertFilledDeclaration(main->database(), 1, all);
        return main;
    }();
    return *dm;
}

void BM_PdfOfCompleteDeclaration(benchmark::State &state)
{
    print::TdmReport report(database().database());
    const QString path = QDir(folder().path()).filePath(QStringLiteral("declaration.pdf"));
    for (auto _ : state)
        print::writePdf(path, report.declarationJob(1, {}, false));
}
BENCHMARK(BM_PdfOfCompleteDeclaration)->Unit(benchmark::kMillisecond);

void BM_PdfOfBlankDeclaration(benchmark::State &state)
{
    const QString path = QDir(folder().path()).filePath(QStringLiteral("blank.pdf"));
    for (auto _ : state)
        print::writePdf(path, print::TdmReport::blankJob());
}
BENCHMARK(BM_PdfOfBlankDeclaration)->Unit(benchmark::kMillisecond);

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
