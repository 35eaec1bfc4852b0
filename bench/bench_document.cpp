// Opening a fully filled declaration: as a document with no window (both rows, the six
// lists, every rule without marking), and through the editor window (load, mark, show).

#include "columncatalogue.h"
#include "database.h"
#include "dataloader.h"
#include "declarationdocument.h"
#include "dialogs.h"
#include "fmdeklaraciaedit.h"
#include "satisfyingdeclaration.h"
#include "tablewriter.h"
#include "tdmmain.h"
#include "tdmvalidacii.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include "samplevalue.h"

#include <benchmark/benchmark.h>

using namespace kesp;
using kesp::bench::sampleValue;
using storage::ColumnCatalogue;
using storage::ColumnDef;
using storage::ColumnType;
using storage::DeclarationDocument;

namespace {

constexpr int kDocument = 1;
constexpr int kRowsPerList = 5;

// Every column of both rows set (the satisfying declaration's values where it has them),
// five rows in each list.
struct Fixture
{
    RecordingDialogs quiet;
    QTemporaryDir dir;
    std::unique_ptr<storage::TdmMain> dm;
    std::unique_ptr<rules::TdmValidacii> engine;

    Fixture()
    {
        setDialogs(&quiet);
        const QString file = QDir(dir.path()).filePath(QStringLiteral("KESP.ddb"));
        storage::buildDeliveredDatabase(file, QStringLiteral(KESP_DATA_DIR));
        dm = std::make_unique<storage::TdmMain>(file);
        const QSqlDatabase db = dm->database();

        QVariantMap values;
        for (const char *table : {"DEKLARACIA", "DEKLARACIA2"})
            for (const ColumnDef *c : ColumnCatalogue::columns(QLatin1String(table)))
                if (c->columnName() != QLatin1String("DEKLARACIA_CODE"))
                    values.insert(c->columnName(), sampleValue(*c));
        values.insert(test::satisfyingValues());
        QVariantMap details;
        for (const auto &l : DeclarationDocument::detailLists()) {
            const QString table = QLatin1String(l.table);
            QVariantList rows;
            for (int i = 0; i < kRowsPerList; ++i) {
                QVariantMap row;
                for (const ColumnDef *c : ColumnCatalogue::columns(table))
                    if (c->columnName() != QLatin1String(l.key) &&
                        c->columnName() != QLatin1String("DEKLARACIA_CODE"))
                        row.insert(c->columnName(), sampleValue(*c));
                rows.append(row);
            }
            details.insert(table, rows);
        }
        test::writeSatisfyingDeclaration(db, kDocument, values, details);

        engine = std::make_unique<rules::TdmValidacii>(db);
        engine->UpdatePravila();
        engine->UpdatePoletaPravila();
    }
    ~Fixture() { setDialogs(nullptr); }
};

Fixture *g_fixture = nullptr;

void BM_OpenDocument(benchmark::State &state)
{
    const QSqlDatabase db = g_fixture->dm->database();
    rules::TdmValidacii &engine = *g_fixture->engine;
    for (auto _ : state) {
        DeclarationDocument document(db);
        document.open(kDocument);
        for (const auto &l : DeclarationDocument::detailLists())
            benchmark::DoNotOptimize(document.detailRows(l.kind));
        engine.setDocument(&document);
        benchmark::DoNotOptimize(engine.violatedRules());
        engine.setDocument(nullptr);
    }
}
BENCHMARK(BM_OpenDocument)->Unit(benchmark::kMillisecond);

// EditItem as the register calls it: load both rows and the lists, mark every rule,
// show the window; it is closed as soon as it is up.
void BM_OpenEditor(benchmark::State &state)
{
    declaration::TfmDeklaraciaEdit editor;
    for (auto _ : state) {
        QTimer::singleShot(0, &editor, [&editor] { editor.reject(); });
        benchmark::DoNotOptimize(editor.EditItem(kDocument));
    }
}
BENCHMARK(BM_OpenEditor)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Fixture fixture;
    g_fixture = &fixture;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_fixture = nullptr;
    return 0;
}
