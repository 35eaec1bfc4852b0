// Opening a fully filled declaration: as a document with no window (both rows, the six
// lists, every rule without marking), and through the editor window (build at the first
// open, load, mark, show up to the first paint).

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
#include <QEvent>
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

// Closes the editor once its first paint is done, as soon as the user sees it.
class CloseWhenPainted : public QObject
{
public:
    explicit CloseWhenPainted(declaration::TfmDeklaraciaEdit &editor)
        : m_editor(editor)
    {
        editor.installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_closing) {
            m_closing = true;
            QTimer::singleShot(0, &m_editor, [this] {
                m_editor.reject();
                m_closing = false;
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    declaration::TfmDeklaraciaEdit &m_editor;
    bool m_closing = false;
};

// The first declaration opened in a session: EditItem, as the register calls it, on an
// editor whose controls are made at that first use (load both rows and the lists, mark
// every rule, show the window up to its first paint).
void BM_OpenEditor(benchmark::State &state)
{
    using declaration::TfmDeklaraciaEdit;
    for (auto _ : state) {
        auto editor =
            std::make_unique<TfmDeklaraciaEdit>(nullptr, TfmDeklaraciaEdit::Build::OnFirstUse);
        CloseWhenPainted closer(*editor);
        benchmark::DoNotOptimize(editor->EditItem(kDocument));
        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenEditor)->Unit(benchmark::kMillisecond);

// The same declaration opened again in the editor already built.
void BM_ReopenEditor(benchmark::State &state)
{
    declaration::TfmDeklaraciaEdit editor;
    CloseWhenPainted closer(editor);
    for (auto _ : state)
        benchmark::DoNotOptimize(editor.EditItem(kDocument));
}
BENCHMARK(BM_ReopenEditor)->Unit(benchmark::kMillisecond);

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
