// Cost of one user-level save of a declaration (both rows, as "Запис" writes them) under
// the ways the file can keep its journal: the write-ahead log the program used first, the
// same with a checkpoint after each save, and the rollback journal it uses now. The
// database is one file after a save only with the latter two.

#include "database.h"
#include "dataloader.h"
#include "dialogs.h"
#include "rowsource.h"
#include "tdmmain.h"

#include <QCoreApplication>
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

void BM_SaveDeclaration(benchmark::State &state)
{
    const auto journal = Journal(state.range(0));
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench-XXXXXX"));
    const QString file = QDir(dir.path()).filePath(QStringLiteral("KESP.ddb"));
    QFile::copy(delivered(), file);
    RecordingDialogs quiet;
    setDialogs(&quiet);
    {
        TdmMain dm(file);
        QSqlDatabase db = dm.database();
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
    setDialogs(nullptr);
}
BENCHMARK(BM_SaveDeclaration)
    ->ArgName("journal")
    ->Arg(Wal)
    ->Arg(WalWithCheckpoint)
    ->Arg(Rollback)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
