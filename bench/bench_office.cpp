// The stress data set on both engines side by side: the files (SQLite) and a
// local PostgreSQL server (RBCTI_BENCH_PG or RBCTI_TEST_PG, a URI of a
// maintenance database on which this program may create databases). The
// server's copy is made once by ctioffice's init and import, which are
// timed; then each figure is taken on both engines in one run.
//
//   tools/pgtest/pgtest.sh run build/bench/bench_office
//
// The database stays behind as rbcti_bench, so that the screens' benchmarks
// can be run on it too: RBCTI_BENCH_OFFICE=<its URI> build/bench/bench_desk
// (and bench_lists, which deletes calls there).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "bench/benchserver.h"
#include "bench/stressfiles.h"
#include "core/db/database.h"
#include "core/db/pg_backend.h"
#include "core/lookups.h"
#include "core/office.h"
#include "office/officetool.h"

using core::db::Database;
using core::db::Recordset;

namespace {

// The stress data on the server, imported once per run into a fresh database.
QString stressServer() {
    static const QString uri = [] {
        const QString db = bench::freshDatabase(QStringLiteral("rbcti_bench"));
        if (db.isEmpty()) {
            return QString();
        }
        QElapsedTimer t;
        t.start();
        office::Outcome o = office::init(db, SHIPPED_DATA_DIR, office::kDefaultDeskRole);
        if (!o.ok) {
            qFatal("init: %s", qPrintable(o.error));
        }
        const qint64 initMs = t.restart();
        o = office::importData(db, stressPaths().dataDir);
        if (!o.ok) {
            qFatal("import: %s", qPrintable(o.error));
        }
        const qint64 importMs = t.restart();
        QTemporaryDir dir;
        o = office::exportData(db, dir.filePath("export.mdb"));
        if (!o.ok) {
            qFatal("export: %s", qPrintable(o.error));
        }
        const qint64 exportMs = t.elapsed();
        std::printf("ctioffice init %lld ms, import %lld ms, export %lld ms "
                    "(%d customers, %d numbers, %d calls)\n",
                    initMs, importMs, exportMs, kSize.customers,
                    kSize.customers * kSize.numbersPerCustomer, kSize.calls);
        return db;
    }();
    return uri;
}

// Engine 0: the files; engine 1: the server.
Database* stressDb(int engine) {
    static std::unique_ptr<Database> files, server;
    if (engine == 0) {
        if (!files) {
            QString error;
            files = Database::open(stressPaths().dataDb, &error);
        }
        return files.get();
    }
    if (!server) {
        const QString uri = stressServer();
        if (uri.isEmpty()) {
            return nullptr;
        }
        core::db::PgBackend::Place place;
        place.conninfo = uri;
        place.schema = "public";
        QString error;
        server = Database::onBackend(core::db::PgBackend::connect(place, &error));
    }
    return server.get();
}

QString numberOf(int code, int slot) {
    return QString("0%1%2").arg(slot).arg(code * 7 + 10000000, 8, 10, QLatin1Char('0'));
}

void label(benchmark::State& state) {
    state.SetLabel(QString("%1, %2 customers, %3 calls")
                       .arg(state.range(0) ? "PostgreSQL" : "SQLite")
                       .arg(kSize.customers)
                       .arg(kSize.calls)
                       .toStdString());
}

Database* dbOrSkip(benchmark::State& state) {
    Database* db = stressDb(int(state.range(0)));
    if (!db) {
        state.SkipWithError("no server: set RBCTI_BENCH_PG or RBCTI_TEST_PG");
    }
    return db;
}

void BM_GetTelOwner(benchmark::State& state) {
    Database* db = dbOrSkip(state);
    if (!db) {
        return;
    }
    QRandomGenerator rng(1);
    for (auto _ : state) {
        QVariant code;
        QString name;
        core::GetTelOwner(*db, numberOf(1 + int(rng.bounded(quint32(kSize.customers))), 2), code,
                          name);
        benchmark::DoNotOptimize(name);
    }
    label(state);
}
BENCHMARK(BM_GetTelOwner)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// The kana finder's あ: customers whose reading starts with あ, in order.
void BM_KanaA(benchmark::State& state) {
    Database* db = dbOrSkip(state);
    if (!db) {
        return;
    }
    for (auto _ : state) {
        int n = 0;
        for (Recordset rs = db->openRecordset("select code,名称,住所1 from 顧客マスタ where "
                                              "ふりがな like 'あ*' order by ふりがな, code;");
             !rs.eof(); rs.moveNext()) {
            ++n;
        }
        benchmark::DoNotOptimize(n);
    }
    label(state);
}
BENCHMARK(BM_KanaA)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

// The customer list: every customer in reading order.
void BM_CustomerList(benchmark::State& state) {
    Database* db = dbOrSkip(state);
    if (!db) {
        return;
    }
    for (auto _ : state) {
        int n = 0;
        for (Recordset rs = db->openRecordset("select * from 顧客マスタ order by ふりがな, code");
             !rs.eof(); rs.moveNext()) {
            benchmark::DoNotOptimize(rs.storedValue(1));
            ++n;
        }
        benchmark::DoNotOptimize(n);
    }
    label(state);
}
BENCHMARK(BM_CustomerList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
