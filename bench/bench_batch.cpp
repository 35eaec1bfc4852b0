// An office's spring: the XML files of 1,000 valid declarations written as one batch run,
// against the same 1,000 written one at a time as the single export does it (check, then
// the file). Each document has its own employer and rows in its lists.

#include "batchruns.h"
#include "database.h"
#include "dataloader.h"
#include "dialogs.h"
#include "documentbatch.h"
#include "exportcheck.h"
#include "tablewriter.h"
#include "tdmie.h"
#include "tdmmain.h"
#include "tdmvalidacii.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace kesp;

namespace {

constexpr int kDocuments = 1000;

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString outFolder(const QString &name)
{
    const QString path = QDir(folder().path()).filePath(name);
    QDir().mkpath(path);
    return path;
}

QList<int> codes()
{
    QList<int> out;
    for (int i = 1; i <= kDocuments; ++i)
        out << i;
    return out;
}

// The delivered database with 1,000 declarations that every rule accepts; each has a
// manager, an activity, a share of rest breaks, an agent and a carcinogen, and two more
// activities.
storage::TdmMain &database()
{
    static std::unique_ptr<storage::TdmMain> dm = [] {
        RecordingDialogs quiet;
        setDialogs(&quiet);
        const QString file = QDir(folder().path()).filePath(QStringLiteral("KESP.ddb"));
        storage::buildDeliveredDatabase(file, QStringLiteral(KESP_DATA_DIR));
        auto main = std::make_unique<storage::TdmMain>(file);
        setDialogs(nullptr);
        const QSqlDatabase db = main->database();
        test::writeDocumentBatch(db, kDocuments, 0);
        storage::WriteTransaction tx(db);
        for (int code = 1; code <= kDocuments; ++code)
            for (int i = 0; i < 2; ++i)
                storage::insertRow(db,
                                   QStringLiteral("II_KID"),
                                   {{"DEKLARACIA_CODE", code},
                                    {"KID_CODE", 512},
                                    {"KID_TEKST", "Търговия на едро с хранителни продукти"},
                                    {"KID_KOD", "46.39"}});
        tx.commit();
        return main;
    }();
    return *dm;
}

void BM_BatchExport(benchmark::State &state)
{
    const QSqlDatabase db = database().database();
    const xml::ExportOptions options{outFolder(QStringLiteral("batch")), xml::TakenName::Overwrite};
    for (auto _ : state) {
        const QList<xml::BatchResult> results = xml::exportMany(db, codes(), options);
        if (xml::summarize(results).done != kDocuments)
            state.SkipWithError("a document was refused");
    }
}
BENCHMARK(BM_BatchExport)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(5);

// What the single export does for each document: read its head again, every rule, the file.
void BM_SingleExports(benchmark::State &state)
{
    RecordingDialogs quiet;
    setDialogs(&quiet);
    const QSqlDatabase db = database().database();
    rules::TdmValidacii engine(db);
    engine.UpdatePravila();
    engine.UpdatePoletaPravila();
    xml::TdmIE ie(db);
    const QDir out(outFolder(QStringLiteral("single")));
    for (auto _ : state) {
        for (int code : codes()) {
            const xml::DocumentHead head = xml::readDocumentHead(db, code);
            if (!xml::checkDeclaration(db, code, engine).isEmpty() ||
                !ie.ExportXML(code, out.filePath(xml::proposedFileName(1, head.eik))))
                state.SkipWithError("a document was refused");
        }
    }
    setDialogs(nullptr);
}
BENCHMARK(BM_SingleExports)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(5);

} // namespace

BENCHMARK_MAIN();
