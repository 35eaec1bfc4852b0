// Cost of one user-level save of a declaration (both rows, as "Запис" writes them): under
// the ways the file can keep its journal (the write-ahead log the program used first, the
// same with a checkpoint after each save, and the rollback journal it uses now; the
// database is one file after a save only with the latter two), and by the number of
// columns changed.

#include "benchserver.h"
#include "columncatalogue.h"
#include "database.h"
#include "dataloader.h"
#include "declarationdocument.h"
#include "dialogs.h"
#include "rowsource.h"
#include "tdmmain.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace kesp;
using namespace kesp::storage;

namespace {

enum Journal { Wal, WalWithCheckpoint, Rollback };

// The delivered database, built once; each run works on a fresh copy on disk.
QString delivered()
{
    static QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench-XXXXXX"));
    static const QString file = [] {
        RecordingDialogs quiet;
        setDialogs(&quiet);
        const QString f = QDir(dir.path()).filePath(QStringLiteral("delivered.ddb"));
        buildDeliveredDatabase(f, QStringLiteral(KESP_DATA_DIR));
        setDialogs(nullptr);
        return f;
    }();
    return file;
}

// A fresh copy of the delivered database on disk, open as the program opens it.
struct OpenCopy
{
    QTemporaryDir dir{QDir::currentPath() + QStringLiteral("/bench-XXXXXX")};
    RecordingDialogs quiet;
    std::unique_ptr<TdmMain> dm;

    OpenCopy()
    {
        const QString file = QDir(dir.path()).filePath(QStringLiteral("KESP.ddb"));
        QFile::copy(delivered(), file);
        setDialogs(&quiet);
        static int count = 0;
        const QString server =
            bench::serverOrFile(file, QStringLiteral("kesp_bench_save_%1").arg(++count));
        if (server != file)
            buildDeliveredDatabase(server, QStringLiteral(KESP_DATA_DIR));
        dm = std::make_unique<TdmMain>(server);
    }
    ~OpenCopy()
    {
        dm.reset();
        setDialogs(nullptr);
    }
};

void BM_SaveDeclaration(benchmark::State &state)
{
    const auto journal = Journal(state.range(0));
    if (journal != Rollback && !bench::benchServer().isEmpty()) {
        state.SkipWithError("the server has no journal modes of the file");
        return;
    }
    OpenCopy copy;
    {
        QSqlDatabase db = copy.dm->database();
        if (journal != Rollback) {
            exec(db, QStringLiteral("PRAGMA journal_mode = WAL"));
            exec(db, QStringLiteral("PRAGMA synchronous = NORMAL"));
        }
        exec(db, QStringLiteral("insert into DEKLARACIA (DEKLARACIA_CODE) values (1)"));
        exec(db, QStringLiteral("insert into DEKLARACIA2 (DEKLARACIA_CODE) values (1)"));
        RowSource first(db, QStringLiteral("DEKLARACIA"));
        RowSource second(db, QStringLiteral("DEKLARACIA2"));
        for (RowSource *r : {&first, &second}) {
            r->setSql(QStringLiteral("select * from %1 where DEKLARACIA_CODE = :PK_CODE")
                          .arg(r->table()));
            r->setParam(QStringLiteral("PK_CODE"), 1);
            r->open();
        }
        int n = 0;
        for (auto _ : state) {
            ++n;
            first.setValue(QStringLiteral("I_TELEFON"), QStringLiteral("052 600 %1").arg(n));
            first.setValue(QStringLiteral("I_NAIMENOVANIE_UL"), QStringLiteral("Фирма %1").arg(n));
            second.setValue(QStringLiteral("IV_6_OBSHT_BROI"), n);
            WriteTransaction tx(db);
            first.post();
            second.post();
            tx.commit();
            if (journal == WalWithCheckpoint)
                exec(db, QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
        }
    }
}
BENCHMARK(BM_SaveDeclaration)
    ->ArgName("journal")
    ->Arg(Wal)
    ->Arg(WalWithCheckpoint)
    ->Arg(Rollback)
    ->Unit(benchmark::kMillisecond);

// The first n columns of both rows a save can change, the texts first (they are the ones
// checked against their declared lengths).
QList<const ColumnDef *> changeableColumns(int n)
{
    QList<const ColumnDef *> texts, others;
    for (const char *table : {"DEKLARACIA", "DEKLARACIA2"})
        for (const ColumnDef *c : ColumnCatalogue::columns(QLatin1String(table))) {
            const QString name = c->columnName();
            if (name == QLatin1String("DEKLARACIA_CODE") ||
                name == QLatin1String("DEKLARACIA_DATA") || c->type == ColumnType::Blob)
                continue;
            (c->type == ColumnType::Text ? texts : others).append(c);
        }
    return (texts + others).mid(0, n);
}

// A value of the column's kind that differs from the one of the run before.
QVariant changedValue(const ColumnDef &c, int run)
{
    switch (c.type) {
    case ColumnType::Integer:
        return run;
    case ColumnType::YesNo:
        return run % 2 == 0;
    case ColumnType::Double:
        return run + 0.5;
    case ColumnType::DateTime:
        return QDateTime(QDate(2010, 1, 1), QTime(10, 0)).addDays(run % 300);
    default:
        return c.length > 0 && c.length < 5 ? QString(QChar(0x0410 + run % 2))
                                            : QStringLiteral("Б%1").arg(run % 1000);
    }
}

// "Запис" of a declaration with n changed columns (an automatic save writes about
// fifty): both rows through the document, as the editor saves them.
void BM_SaveChangedColumns(benchmark::State &state)
{
    const QList<const ColumnDef *> columns = changeableColumns(int(state.range(0)));
    OpenCopy copy;
    DeclarationDocument document(copy.dm->database());
    document.create();
    document.edit();
    int run = 0;
    for (auto _ : state) {
        // The typing is not part of the save.
        state.PauseTiming();
        ++run;
        for (const ColumnDef *c : columns)
            document.setValue(c->columnName(), changedValue(*c, run));
        state.ResumeTiming();
        document.save();
    }
    state.counters["columns"] = double(columns.size());
}
BENCHMARK(BM_SaveChangedColumns)->Arg(2)->Arg(51)->Arg(150)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
