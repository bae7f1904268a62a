// Database layer and start-up figures on the stress data set (100,000
// customers, 300,000 numbers, 1,000,000 calls). The data set is made on
// first use in the build's stress/ folder.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include "bench/stressfiles.h"
#include "core/db/database.h"
#include "core/lookups.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/upgrade.h"
#include "tools/mkstress/stressdata.h"

using core::db::Database;
using core::db::Recordset;

namespace {

// Opens the stress data file once, on first use, and hands the same Database to every benchmark
// that calls this; a failed open ends the program.
Database& stressDb() {
    static std::unique_ptr<Database> db = [] {
        QString error;
        auto d = Database::open(stressPaths().dataDb, &error);
        if (!d) {
            qFatal("%s", qPrintable(error));
        }
        return d;
    }();
    return *db;
}

void label(benchmark::State& state) {
    // The number count is customers times numbersPerCustomer, e.g. 100,000 customers with 3 each
    // gives 300,000.
    state.SetLabel(QString("%1 customers, %2 numbers, %3 calls")
                       .arg(kSize.customers)
                       .arg(kSize.customers * kSize.numbersPerCustomer)
                       .arg(kSize.calls)
                       .toStdString());
}

QString numberOf(int code, int slot) {
    // "0", then the slot, then code × 7 + 10000000 padded to 8 digits: code 1, slot 2 gives
    // "0210000007".
    return QString("0%1%2").arg(slot).arg(code * 7 + 10000000, 8, 10, QLatin1Char('0'));
}

void BM_GetTelOwner(benchmark::State& state) {
    Database& db = stressDb();
    // A fixed seed, so every run looks up the same sequence of customers.
    QRandomGenerator rng(1);
    for (auto _ : state) {
        QVariant code;
        QString name;
        // bounded gives 0 to customers − 1, so codes run from 1 to customers.
        core::GetTelOwner(db, numberOf(1 + int(rng.bounded(quint32(kSize.customers))), 2), code,
                          name);
        benchmark::DoNotOptimize(name);
    }
    label(state);
}
BENCHMARK(BM_GetTelOwner)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_ReadCustomerByName(benchmark::State& state) {
    Database& db = stressDb();
    QStringList names;
    // The names are gathered before timing, so only Read顧客 is measured.
    for (Recordset rs = db.openRecordset("select TOP 2000 名称 from 顧客マスタ order by ふりがな");
         !rs.eof(); rs.moveNext()) {
        names << rs.field("名称").toString();
    }
    int i = 0;
    core::CurrentCustomer c;
    for (auto _ : state) {
        // The names are cycled through in order, wrapping with the modulo.
        c.名称 = names[i++ % names.size()];
        core::Read顧客(db, "名称", c);
        benchmark::DoNotOptimize(c.code);
    }
    label(state);
}
BENCHMARK(BM_ReadCustomerByName)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_DeskListQuery7Days(benchmark::State& state) {
    Database& db = stressDb();
    // Six days before kLastDay at midnight, so with the strict comparison below the list covers
    // kLastDay and the six days before it.
    const QString start = kLastDay.addDays(-6).toString("yyyy/MM/dd") + " 00:00:00 ";
    const QString sql = "select * from 着信履歴  where 日付 > #" + start + "# order by 日付 DESC;";
    qint64 rows = 0;
    for (auto _ : state) {
        // Reset each pass, so the counter shows one pass's row count.
        rows = 0;
        for (Recordset rs = db.openRecordset(sql); !rs.eof(); rs.moveNext()) {
            // Nine fields of every row are read, so fetching values is timed and not just stepping
            // through rows.
            for (const char* f :
                 {"日付", "code", "名称", "電話番号", "担当", "用件1", "用件2", "用件メモ", "済"}) {
                benchmark::DoNotOptimize(rs.field(QString::fromUtf8(f)));
            }
            ++rows;
        }
    }
    state.counters["rows"] = double(rows);
    label(state);
}
BENCHMARK(BM_DeskListQuery7Days)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Equality on a folded column against the same lookup on a plain one.
void BM_EqualityLookup(benchmark::State& state) {
    Database& db = stressDb();
    // Arg 0 queries plain_names, Arg 1 queries 顧客マスタ; both are probed with the same names taken
    // from plain_names.
    const bool folded = state.range(0) == 1;
    const QString sql = folded ? "select count(*) from 顧客マスタ where 名称 = ?"
                               : "select count(*) from plain_names where 名称 = ?";
    QRandomGenerator rng(3);
    QStringList names;
    for (Recordset rs = db.openRecordset("select TOP 1000 名称 from plain_names"); !rs.eof();
         rs.moveNext()) {
        names << rs.field("名称").toString();
    }
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(db.scalar(sql, {names[i++ % names.size()]}));
    }
    state.SetLabel(folded ? "folded (JPFOLD index)" : "plain (BINARY index)");
}
BENCHMARK(BM_EqualityLookup)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Each iteration opens both databases afresh, runs createNewTable and loadSettings, and closes
// them as they go out of scope, so the whole sequence is in the time.
void BM_StartUpSteps(benchmark::State& state) {
    const core::Paths p = stressPaths();
    for (auto _ : state) {
        QString error;
        auto work = Database::open(p.workDb, &error);
        auto data = Database::open(p.dataDb, &error);
        core::createNewTable(*data, *work);
        core::Settings s;
        core::loadSettings(*data, s, p.defaultSoundPath());
        benchmark::DoNotOptimize(s.TA);
    }
    label(state);
}
BENCHMARK(BM_StartUpSteps)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_LikeOnReadings(benchmark::State& state) {
    Database& db = stressDb();
    for (auto _ : state) {
        // A prefix match written with the "*" wildcard on the ふりがな column.
        benchmark::DoNotOptimize(
            db.scalar("select count(*) from 顧客マスタ where ふりがな like 'ヤマ*'"));
    }
    label(state);
}
BENCHMARK(BM_LikeOnReadings)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Called before any benchmark runs, so the stress data set, made on first use, is made outside
    // the timed code.
    stressPaths();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
