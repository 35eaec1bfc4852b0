// Speed of the XML file of a complete declaration: every column of both rows set and rows
// in all six lists, written from and read into the database, and the bytes alone.

#include "benchserver.h"
#include "database.h"
#include "dataloader.h"
#include "dialogs.h"
#include "filleddocument.h"
#include "tablewriter.h"
#include "tdmie.h"
#include "tdmmain.h"
#include "xmldocument.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace kesp;

namespace {

// The declaration code used for the complete declaration and by every export.
constexpr int kCode = 7;

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString inFolder(const QString &name)
{
    return QDir(folder().path()).filePath(name);
}

// The delivered database with one complete declaration, its lists as long as a large
// employer's: 4 managers, 12 activities, 25 subdivisions, 8 rest breaks, 40 + 40 agents.
storage::TdmMain &database()
{
    // Built on first use and kept until exit, so every benchmark shares one database and the setup
    // is never timed.
    static std::unique_ptr<storage::TdmMain> dm = [] {
        RecordingDialogs quiet;
        setDialogs(&quiet);
        // Either the file in the temporary folder or a fresh database of that name on the server.
        const QString file = bench::serverOrFile(inFolder(QStringLiteral("KESP.ddb")),
                                                 QStringLiteral("kesp_bench_xml"));
        storage::buildDeliveredDatabase(file, QStringLiteral(KESP_DATA_DIR));
        auto main = std::make_unique<storage::TdmMain>(file);
        setDialogs(nullptr);
        const QSqlDatabase db = main->database();
        // All inserts go in one write transaction, committed only once everything is in place.
        storage::WriteTransaction tx(db);
        test::insertFullDeclaration(db, kCode);
        // Copies the template row `count` times, setting DEKLARACIA_CODE to kCode on each copy
        // before inserting it.
        const auto add = [&](const QString &table, int count, const QVariantMap &row) {
            for (int i = 0; i < count; ++i) {
                QVariantMap r = row;
                r.insert(QStringLiteral("DEKLARACIA_CODE"), kCode);
                storage::insertRow(db, table, r);
            }
        };
        add(QStringLiteral("I_UPRAVLIAVASHTI"),
            2,
            {{"IMENA", "Петър Иванов Петров"}, {"DLAJNOST", "Прокурист"}, {"TIP_DLAJNOST", 3}});
        add(QStringLiteral("II_KID"),
            10,
            {{"KID_CODE", 512},
             {"KID_TEKST", "Търговия на едро с хранителни продукти"},
             {"KID_KOD", "46.39"}});
        add(QStringLiteral("II_PODRAZDELENIEA"),
            23,
            {{"NOMER", 3},
             {"NAIMENOVANIE", "Магазин"},
             {"BROI_NAETI_LICA", 12},
             {"ADRES", "гр. Пловдив, бул. Марица 120"},
             {"DEINOST_KID", "47.11"},
             {"RAKOVODITEL", "Стоян Колев"},
             {"OBLAST_CODE", 16},
             {"KID_CODE", 530}});
        add(QStringLiteral("IV_POCHIVKI"), 5, {{"PROCENT", 7.5}, {"BROI_RABOTESHTI", 14}});
        add(QStringLiteral("P2_4_CAS"),
            39,
            {{"CAS_CODE", 2002},
             {"CAS_NOMER", "7647-01-0"},
             {"CAS_HIM_AGENT", "Солна киселина"},
             {"BROI", 6}});
        add(QStringLiteral("P2_11_CAS"),
            39,
            {{"CAS_CODE", 2003},
             {"CAS_NOMER", "71-43-2"},
             {"CAS_HIM_AGENT", "Бензен"},
             {"BROI", 2}});
        tx.commit();
        return main;
    }();
    return *dm;
}

// The declaration's file, written once.
const QString &exportedFile()
{
    // Exported once on first use. The import and byte benchmarks all read this same file.
    static const QString file = [] {
        const QString path = inFolder(QStringLiteral("import.xml"));
        xml::TdmIE(database().database()).ExportXML(kCode, path);
        return path;
    }();
    return file;
}

QByteArray exportedBytes()
{
    QFile f(exportedFile());
    // Gives an empty array if the file cannot be opened.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void BM_ExportXML(benchmark::State &state)
{
    xml::TdmIE ie(database().database());
    // Each iteration exports to the same path, replacing the previous file. The size is read once
    // after the loop.
    const QString file = inFolder(QStringLiteral("D123456789.XML"));
    for (auto _ : state)
        benchmark::DoNotOptimize(ie.ExportXML(kCode, file));
    state.counters["bytes"] = double(QFile(file).size());
}
BENCHMARK(BM_ExportXML)->Unit(benchmark::kMillisecond);

void BM_ImportXML(benchmark::State &state)
{
    xml::TdmIE ie(database().database());
    const QString file = exportedFile();
    // The out-parameter is reused across iterations; its value is not checked.
    int code = -1;
    for (auto _ : state)
        benchmark::DoNotOptimize(ie.ImportXML(file, true, code));
}
BENCHMARK(BM_ImportXML)->Unit(benchmark::kMillisecond);

void BM_WriteBytes(benchmark::State &state)
{
    // The document is parsed once, before timing, so only writing is measured.
    const xml::XmlDocument doc = xml::readXml(exportedBytes());
    for (auto _ : state)
        benchmark::DoNotOptimize(xml::writeXml(doc));
}
BENCHMARK(BM_WriteBytes)->Unit(benchmark::kMillisecond);

void BM_ReadBytes(benchmark::State &state)
{
    const QByteArray bytes = exportedBytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(xml::readXml(bytes));
}
BENCHMARK(BM_ReadBytes)->Unit(benchmark::kMillisecond);

// The largest files the import reads, each written once: 16 MiB of empty unknown elements
// (read to the end, nothing stored) and 200,000 rest-break rows (read and stored).
const QString &largeFile(int kind)
{
    // Both files are written on the first call, whichever kind is asked for.
    static const QString files[2] = {
        [] {
            const QString path = inFolder(QStringLiteral("elements.xml"));
            const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ROOT><DEKLARACIA>";
            const QByteArray tail = "</DEKLARACIA></ROOT>";
            // The space left for filler is the size limit minus the head and the tail. It is
            // filled with room / 4 copies of the 4-byte empty element, so the file never goes over
            // the limit. Integer division can leave it up to 3 bytes short.
            const qsizetype room = xml::kMaxXmlFileSize - head.size() - tail.size();
            QFile f(path);
            if (f.open(QIODevice::WriteOnly))
                f.write(head + QByteArray("<X/>").repeated(room / 4) + tail);
            return path;
        }(),
        [] {
            const QString path = inFolder(QStringLiteral("rows.xml"));
            QByteArray bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ROOT><DEKLARACIA>"
                               "<DOCUMENT_TYPE>1</DOCUMENT_TYPE>";
            const QByteArray row = "<IV_POCHIVKI><PROCENT>5</PROCENT>"
                                   "<BROI_RABOTESHTI>7</BROI_RABOTESHTI></IV_POCHIVKI>";
            // 200,000 copies of the same rest-break row follow the document type.
            bytes += row.repeated(200000) + "</DEKLARACIA></ROOT>";
            QFile f(path);
            if (f.open(QIODevice::WriteOnly))
                f.write(bytes);
            return path;
        }(),
    };
    return files[kind];
}

void BM_ImportLargeFile(benchmark::State &state, int kind)
{
    xml::TdmIE ie(database().database());
    const QString file = largeFile(kind);
    int code = -1;
    for (auto _ : state)
        benchmark::DoNotOptimize(ie.ImportXML(file, true, code));
    // The file size in MiB: the byte count divided by 1,048,576.
    state.counters["MiB"] = double(QFile(file).size()) / (1 << 20);
}
// A fixed three iterations, since each import of a file this large takes long.
BENCHMARK_CAPTURE(BM_ImportLargeFile, unknown_elements_16MiB, 0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_ImportLargeFile, rest_break_rows_200000, 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

BENCHMARK_MAIN();
