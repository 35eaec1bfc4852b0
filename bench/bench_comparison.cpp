// Comparing two complete declarations of one employer (every column set, rows in every
// list): two unlike documents, where nearly everything differs, and a document against its
// exact copy, the common case of a notification. Timed with and without opening the two.

#include "comparisonpairs.h"
#include "declarationdocument.h"
#include "dialogs.h"
#include "documentcomparison.h"
#include "documentgenerator.h"
#include "tdmmain.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace kesp;
using storage::DeclarationDocument;

namespace {

constexpr int kFirst = 1;
constexpr int kSecond = 2;
constexpr int kCopy = 3;

struct Fixture
{
    RecordingDialogs quiet;
    QTemporaryDir dir;
    std::unique_ptr<storage::TdmMain> dm;

    Fixture()
    {
        setDialogs(&quiet);
        const QString file = QDir(dir.path()).filePath(QStringLiteral("KESP.ddb"));
        // Two generated documents with five rows in each list, and a copy of the first.
        test::DocumentGenerator generator;
        generator.rowsPerList = 5;
        test::makeDatabaseWithDocuments(file, 0);
        dm = std::make_unique<storage::TdmMain>(file);
        generator.generate(dm->database(), 2);
        test::copyDocument(dm->database(), kFirst, kCopy);
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void compareOpen(benchmark::State &state, int before, int after)
{
    DeclarationDocument a(fixture().dm->database());
    DeclarationDocument b(fixture().dm->database());
    a.open(before);
    b.open(after);
    qsizetype found = 0;
    for (auto _ : state) {
        const storage::DocumentComparison c = storage::compareDocuments(a, b);
        found = c.differences.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["differences"] = double(found);
}

void BM_CompareUnlike(benchmark::State &state)
{
    compareOpen(state, kFirst, kSecond);
}
BENCHMARK(BM_CompareUnlike)->Unit(benchmark::kMillisecond);

void BM_CompareWithCopy(benchmark::State &state)
{
    compareOpen(state, kFirst, kCopy);
}
BENCHMARK(BM_CompareWithCopy)->Unit(benchmark::kMillisecond);

// What the window and kesp-cli diff do: open both, then compare.
void BM_OpenAndCompareUnlike(benchmark::State &state)
{
    for (auto _ : state) {
        DeclarationDocument a(fixture().dm->database());
        DeclarationDocument b(fixture().dm->database());
        a.open(kFirst);
        b.open(kSecond);
        benchmark::DoNotOptimize(storage::compareDocuments(a, b).differences.size());
    }
}
BENCHMARK(BM_OpenAndCompareUnlike)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    fixture();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
