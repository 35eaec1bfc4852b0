// Speed of the rules engine over a declaration with every column set.

#include "columncatalogue.h"
#include "database.h"
#include "dataloader.h"
#include "declarationview.h"
#include "dialogs.h"
#include "rowsource.h"
#include "tablewriter.h"
#include "tdmmain.h"
#include "tdmvalidacii.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>

#include "samplevalue.h"
#include "satisfyingdeclaration.h"

#include <benchmark/benchmark.h>

using namespace kesp;
using kesp::bench::sampleValue;
using namespace kesp::storage;

namespace {

// The delivered file with one declaration, both rows open in editing, every column set,
// one row in each detail list.
class Fixture
{
public:
    // The order of the steps matters. The rule links are inserted before the engines load them,
    // and both rows are open before an engine is handed them. The complete declaration is written
    // before its rows are opened.
    Fixture()
    {
        setDialogs(&m_quiet);
        const QString file = QDir(m_dir.path()).filePath(QStringLiteral("KESP.ddb"));
        buildDeliveredDatabase(file, QStringLiteral(KESP_DATA_DIR));
        m_dm = std::make_unique<TdmMain>(file);
        const QSqlDatabase db = m_dm->database();

        // Rules before 119 have no links in the delivered file yet.
        for (const auto &[rule, field] : {std::pair{21, 19}, {21, 20}, {23, 19}, {23, 21}})
            exec(db,
                 QStringLiteral(
                     "insert into POLETA_PRAVILA (PRAVILO_CODE, POLE_CODE) values (?, ?)"),
                 {rule, field});

        m_row1 = openRow(db, QStringLiteral("DEKLARACIA"));
        m_row2 = openRow(db, QStringLiteral("DEKLARACIA2"));
        // DEKLARACIA2 is skipped because openRow has already given it its row. Every other detail
        // table gets one row tied to declaration 1.
        for (const QString &table : ColumnCatalogue::detailTables())
            if (table != QLatin1String("DEKLARACIA2"))
                insertRow(db, table, {{QStringLiteral("DEKLARACIA_CODE"), 1}});

        // The rules and their field links are loaded before setDeclaration. The engine keeps the
        // raw row pointers, so the rows must outlive it.
        engine = std::make_unique<rules::TdmValidacii>(db);
        engine->UpdatePravila();
        engine->UpdatePoletaPravila();
        engine->setDeclaration(m_row1.get(), m_row2.get());

        // A complete declaration that every rule accepts, open as the editor holds it.
        test::writeSatisfyingDeclaration(db, kComplete);
        complete1 = openStored(db, QStringLiteral("DEKLARACIA"), kComplete);
        complete2 = openStored(db, QStringLiteral("DEKLARACIA2"), kComplete);
        completeEngine = std::make_unique<rules::TdmValidacii>(db);
        completeEngine->UpdatePravila();
        completeEngine->UpdatePoletaPravila();
        completeEngine->setDeclaration(complete1.get(), complete2.get());
    }

    static constexpr int kComplete = 2;
    QSqlDatabase database() const { return m_dm->database(); }
    // Without these resets, members would be destroyed in reverse declaration order: the database
    // and the temporary directory would go before the rows and engines that use them. The resets
    // instead release engines first, then rows, then the main module.
    ~Fixture()
    {
        completeEngine.reset();
        complete2.reset();
        complete1.reset();
        engine.reset();
        m_row2.reset();
        m_row1.reset();
        m_dm.reset();
        setDialogs(nullptr);
    }

    std::unique_ptr<rules::TdmValidacii> engine;
    std::unique_ptr<rules::TdmValidacii> completeEngine;
    std::unique_ptr<RowSource> complete1;
    std::unique_ptr<RowSource> complete2;

private:
    // Opens a row that already exists and puts it into editing without changing any value.
    static std::unique_ptr<RowSource>
    openStored(const QSqlDatabase &db, const QString &table, int code)
    {
        auto row = std::make_unique<RowSource>(db, table);
        row->setSql(QStringLiteral("select * from %1 where DEKLARACIA_CODE = :PK_CODE").arg(table));
        row->setParam(QStringLiteral("PK_CODE"), code);
        row->open();
        row->edit();
        return row;
    }

    // Appends a row and gives each writable column a sample value. It then forces DEKLARACIA_CODE
    // to 1, whatever sample value that column got, posts the row, and puts it back into editing as
    // the editor holds it.
    static std::unique_ptr<RowSource> openRow(const QSqlDatabase &db, const QString &table)
    {
        auto row = std::make_unique<RowSource>(db, table);
        row->setSql(QStringLiteral("select * from %1 where DEKLARACIA_CODE = :PK_CODE").arg(table));
        row->setParam(QStringLiteral("PK_CODE"), 1);
        row->open();
        row->append();
        for (const ColumnDef *c : ColumnCatalogue::columns(table))
            if (row->isWritable(c->columnName()))
                row->setValue(c->columnName(), sampleValue(*c));
        row->setValue(QStringLiteral("DEKLARACIA_CODE"), 1);
        row->post();
        row->edit();
        return row;
    }

    RecordingDialogs m_quiet;
    QTemporaryDir m_dir;
    std::unique_ptr<TdmMain> m_dm;
    std::unique_ptr<RowSource> m_row1;
    std::unique_ptr<RowSource> m_row2;
};

// Set in main just before the benchmarks run and cleared after they finish; the benchmarks read
// the fixture only through it.
Fixture *g_fixture = nullptr;

void BM_CheckValidationsWithoutMarking(benchmark::State &state)
{
    QString greshki;
    for (auto _ : state) {
        // The error text is reused across iterations. Both it and the result go through
        // DoNotOptimize so the call is not dropped.
        benchmark::DoNotOptimize(g_fixture->engine->CheckValidations(false, greshki));
        benchmark::DoNotOptimize(greshki);
    }
}
BENCHMARK(BM_CheckValidationsWithoutMarking);

void BM_CheckValidationsWithMarking(benchmark::State &state)
{
    QString greshki;
    for (auto _ : state) {
        // The same check as above with marking on, so the difference between the two is the
        // marking cost.
        benchmark::DoNotOptimize(g_fixture->engine->CheckValidations(true, greshki));
        benchmark::DoNotOptimize(greshki);
    }
}
BENCHMARK(BM_CheckValidationsWithMarking);

// The editor's check button, the print and the export check: every rule without marking
// on a complete declaration (all of them satisfied, every detail list read).
void BM_AllRulesOnACompleteDeclaration(benchmark::State &state)
{
    QString greshki;
    // One untimed check first. If any rule fails, the benchmark is skipped and reports the
    // violations, so a time is only recorded for a declaration that every rule accepts.
    if (!g_fixture->completeEngine->CheckValidations(false, greshki)) {
        state.SkipWithError(qPrintable(QStringLiteral("violated: ") + greshki));
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(g_fixture->completeEngine->CheckValidations(false, greshki));
        benchmark::DoNotOptimize(greshki);
    }
}
BENCHMARK(BM_AllRulesOnACompleteDeclaration);

// The detail lists the rules read, once each: compiled for every read, and kept compiled.
void readDetails(const rules::DeclarationView &view)
{
    // Each list is read once and only its size is kept, so the time is the reading of the lists.
    benchmark::DoNotOptimize(view.qryII_KID().size());
    benchmark::DoNotOptimize(view.qryPochivki().size());
    benchmark::DoNotOptimize(view.qryUpravliavashti().size());
    benchmark::DoNotOptimize(view.qryHimAg().size());
    benchmark::DoNotOptimize(view.qryMuta().size());
    benchmark::DoNotOptimize(view.qryPodrazdelenia().size());
    benchmark::DoNotOptimize(view.qryKid2(1).size());
}

void BM_DetailListsCompiledEachRead(benchmark::State &state)
{
    // A view without prepared queries.
    const rules::DeclarationView view(
        g_fixture->complete1.get(), g_fixture->complete2.get(), g_fixture->database());
    for (auto _ : state)
        readDetails(view);
}
BENCHMARK(BM_DetailListsCompiledEachRead);

void BM_DetailListsPrepared(benchmark::State &state)
{
    // The prepared set lives across all iterations, so the queries compiled on the first read are
    // kept for every later one.
    rules::DetailQueries prepared;
    const rules::DeclarationView view(
        g_fixture->complete1.get(), g_fixture->complete2.get(), g_fixture->database(), &prepared);
    for (auto _ : state)
        readDetails(view);
}
BENCHMARK(BM_DetailListsPrepared);

// Entering a field: its rules without marking, and the list the editor shows.
void BM_FieldRuleList(benchmark::State &state)
{
    // Field 19 is one of the fields linked to rules at the start of the fixture.
    for (auto _ : state)
        benchmark::DoNotOptimize(g_fixture->engine->RecheckFieldRules(19, false));
}
BENCHMARK(BM_FieldRuleList);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Unknown arguments are reported and make the program exit with 1 before the fixture builds
    // its database.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The fixture lives on main's stack. It is built once for all benchmarks and destroyed only
    // after Shutdown and after g_fixture is cleared.
    Fixture fixture;
    g_fixture = &fixture;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_fixture = nullptr;
    return 0;
}
