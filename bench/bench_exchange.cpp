// Moving data in and out: the Jet fixture imported, a 50,000-row CSV sheet
// previewed and stored, and 100,000 customers written as a workbook.

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include "exchange/customerimport.h"
#include "exchange/exporter.h"
#include "exchange/jetimport.h"
#include "exchange/newdatafile.h"
#include "exchange/textcodec.h"

namespace {

// Builds the CSV input as CP932 bytes: one header row, then one row per customer, each ending in
// CRLF. Row i gets a postal code of 1000000+i and a phone suffix of 10000000+i, so no two rows
// match. For example, row 5 gives 1000005, 03-10000005 and 090-10000005.
QByteArray sheetOf(int rows) {
    QString csv = QStringLiteral("氏名,フリガナ,郵便番号,住所,電話,携帯\r\n");
    for (int i = 0; i < rows; ++i) {
        csv += QStringLiteral("顧客%1,コキャク%1,%2,東京都千代田区%1,03-%3,090-%3\r\n")
                   .arg(i)
                   .arg(1000000 + i)
                   .arg(10000000 + i);
    }
    return exchange::toCp932(csv);
}

// If the data file cannot be created, the process aborts with the error text, so callers never get
// a null database. In each caller, dir is declared before db, so the directory outlives the
// database file inside it.
std::unique_ptr<core::db::Database> emptyData(const QTemporaryDir& dir) {
    QString error;
    auto db = exchange::createDataFile(dir.filePath(QStringLiteral("data.mdb")), &error);
    if (!db) {
        qFatal("%s", qPrintable(error));
    }
    return db;
}

void BM_JetFixture(benchmark::State& state) {
    QTemporaryDir dir;
    for (auto _ : state) {
        // The conversion runs with an empty option set. Any outcome other than Done marks the
        // benchmark as failed, but the loop keeps running.
        const auto out = exchange::convertJetFile(QStringLiteral(JET_FIXTURE),
                                                  dir.filePath(QStringLiteral("out.mdb")), {});
        if (out.result != exchange::JetOutcome::Done) {
            state.SkipWithError("not converted");
        }
    }
    // The label is fixed text; the counts in it are not measured here.
    state.SetLabel("751 rows, 7 tables, into a new data file");
}
BENCHMARK(BM_JetFixture)->Unit(benchmark::kMillisecond);

void BM_CsvPreview50k(benchmark::State& state) {
    // The bytes are built once, outside the loop, so encoding is not timed; only reading, mapping
    // and previewing are.
    const QByteArray bytes = sheetOf(50000);
    QTemporaryDir dir;
    auto db = emptyData(dir);
    for (auto _ : state) {
        const auto sheet = exchange::readSheet(bytes);
        // Nothing is ever stored, so the database stays empty and every iteration checks for
        // duplicates against the same empty data.
        const auto p = exchange::previewSheet(sheet, exchange::guessMapping(sheet), *db);
        benchmark::DoNotOptimize(p.rows.size());
    }
    state.SetLabel("Shift_JIS, decode + parse + map + duplicates");
}
BENCHMARK(BM_CsvPreview50k)->Unit(benchmark::kMillisecond);

void BM_CsvStore50k(benchmark::State& state) {
    const QByteArray bytes = sheetOf(50000);
    for (auto _ : state) {
        // Each iteration gets a new empty database while timing is paused. Without it, a second
        // run would find the first run's customers and store fewer than 50,000.
        state.PauseTiming();
        QTemporaryDir dir;
        auto db = emptyData(dir);
        const auto sheet = exchange::readSheet(bytes);
        const auto p = exchange::previewSheet(sheet, exchange::guessMapping(sheet), *db);
        state.ResumeTiming();
        const auto r =
            exchange::storePreview(p, exchange::Choice::Skip, exchange::Choice::Skip, *db);
        // The database starts empty and every row is unique, so all 50,000 rows should be added
        // under Skip.
        if (r.added != 50000) {
            state.SkipWithError("not stored");
        }
    }
    state.SetLabel("50,000 customers, 100,000 numbers, one transaction");
}
BENCHMARK(BM_CsvStore50k)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Xlsx100k(benchmark::State& state) {
    QTemporaryDir dir;
    auto db = emptyData(dir);
    {
        const QByteArray bytes = sheetOf(100000);
        const auto sheet = exchange::readSheet(bytes);
        const auto p = exchange::previewSheet(sheet, exchange::guessMapping(sheet), *db);
        // The data is seeded once, before the loop, so only reading the table and writing the
        // workbook are timed. The 100,000-row sheet is freed when this block ends.
        exchange::storePreview(p, exchange::Choice::Add, exchange::Choice::Skip, *db);
    }
    double readMs = 0;
    for (auto _ : state) {
        QString error;
        QElapsedTimer t;
        t.start();
        const auto table = exchange::customerTable(*db);
        // Reading is timed on its own so it can be reported apart from the total time, which also
        // covers writing.
        readMs += double(t.nsecsElapsed()) / 1e6;
        if (!exchange::writeXlsx(table, dir.filePath(QStringLiteral("out.xlsx")), &error)) {
            state.SkipWithError(qPrintable(error));
        }
    }
    // This is the average read time per iteration; for example, 2 iterations totalling 800 ms give
    // 400.
    state.counters["read_ms"] = readMs / double(state.iterations());
    state.SetLabel("100,000 customers with two numbers each, read and written");
}
BENCHMARK(BM_Xlsx100k)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
