// The postal finder's dialog over copies of the shipped dictionary and data
// file: opening it (both files, the prefecture list, the local area), code
// searches, the city list and grid of 東京都, and a city-kana search.

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "core/db/database.h"
#include "core/paths.h"
#include "postalfinder/fmzipora.h"

namespace {

// Copies of the shipped data file and postal dictionary in a temporary folder. The copies are made
// readable and writable by the owner so that localArea can update them, whatever permissions the
// shipped files carry; the folder goes away with the object.
struct Files {
    QTemporaryDir dir;
    QString data, yubin;
    Files() {
        data = dir.filePath(core::kDataDbName);
        yubin = dir.filePath(core::kPostalDbName);
        QFile::copy(QStringLiteral(SHIPPED_DATA_DIR "/") + core::kDataDbName, data);
        QFile::copy(QStringLiteral(SHIPPED_DATA_DIR "/") + core::kPostalDbName, yubin);
        QFile::setPermissions(data, QFile::ReadOwner | QFile::WriteOwner);
        QFile::setPermissions(yubin, QFile::ReadOwner | QFile::WriteOwner);
    }
    // A null area turns YubinLocalEriaSw off and stores null; any other value turns it on and
    // stores that value. The update has no where clause, so it applies to every row of 自社情報; a
    // failing update ends the program.
    void localArea(const QVariant& area) {
        QString error;
        auto db = core::db::Database::open(data, &error);
        if (core::db::Status st =
                db->execute("update 自社情報 set YubinLocalEriaSw = ?, YubinLocalEria = ?",
                            {!area.isNull(), area});
            !st) {
            qFatal("bench data: %s", qPrintable(st.message()));
        }
    }
};

// One set of copies shared by every benchmark in the run, made on the first call.
Files& files() {
    static Files f;
    return f;
}

// Each call builds a new dialog and opens it on the shared copies; the program ends if opening
// fails, so a benchmark never runs on a half-open dialog.
std::unique_ptr<zipora::FmZipora> openDialog() {
    auto d = std::make_unique<zipora::FmZipora>();
    QString error;
    if (!d->open(files().data, files().yubin, &error)) {
        qFatal("%s", qPrintable(error));
    }
    return d;
}

// grid() is reached through const_cast because the dialog arrives by const reference; the row
// count of the last run is reported beside the timing.
void rowsCounter(benchmark::State& state, const zipora::FmZipora& d) {
    state.counters["grid rows"] = double(const_cast<zipora::FmZipora&>(d).grid().rows().size());
}

// An empty area string means no local area. The area is written before timing and cleared
// afterwards so that later benchmarks open without one; each assignment to d destroys the previous
// dialog inside the timed loop.
void BM_Open(benchmark::State& state, const char* area) {
    files().localArea(*area ? QVariant(QString::fromUtf8(area)) : QVariant());
    std::unique_ptr<zipora::FmZipora> d;
    for (auto _ : state) {
        d = openDialog();
    }
    rowsCounter(state, *d);
    files().localArea(QVariant());
}

// The code is typed once; every iteration repeats the same search on the same dialog.
void BM_SeekCode(benchmark::State& state, const char* code) {
    auto d = openDialog();
    d->findChild<QLineEdit*>("TXT郵便番号")->setText(QString::fromUtf8(code));
    for (auto _ : state) {
        d->Seek郵便番号();
    }
    rowsCounter(state, *d);
}

// 東京都 is put in the prefecture box's edit text once, and every iteration rereads the city list and
// grid for it.
void BM_Tokyo(benchmark::State& state) {
    auto d = openDialog();
    d->findChild<QComboBox*>("cmb都道府県")->setEditText("東京都");
    for (auto _ : state) {
        d->read市町村();
    }
    rowsCounter(state, *d);
    state.counters["cities"] = d->findChild<QComboBox*>("cmb市町村")->count();
}

void BM_CityKana(benchmark::State& state, const char* kana) {
    auto d = openDialog();
    d->findChild<QLineEdit*>("TXT市町村かな")->setText(QString::fromUtf8(kana));
    for (auto _ : state) {
        d->search();
    }
    rowsCounter(state, *d);
}

} // namespace

int main(int argc, char** argv) {
    // The offscreen platform lets the dialogs be built without a display; it has to be set before
    // QApplication is made.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The benchmarks take string arguments, so they are registered at run time, before Initialize
    // applies any command-line filter.
    auto ms = [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond); };
    ms(benchmark::RegisterBenchmark("open, no local area", BM_Open, ""));
    ms(benchmark::RegisterBenchmark("open, local area 東京都千代田区", BM_Open, "東京都千代田区"));
    ms(benchmark::RegisterBenchmark("code 2310001", BM_SeekCode, "2310001"));
    ms(benchmark::RegisterBenchmark("code prefix 231", BM_SeekCode, "231"));
    ms(benchmark::RegisterBenchmark("city list and grid of 東京都", BM_Tokyo));
    ms(benchmark::RegisterBenchmark("city kana contains ﾁﾖﾀﾞ", BM_CityKana, "ﾁﾖﾀﾞ"));
    ms(benchmark::RegisterBenchmark("city kana contains ﾖｺﾊﾏ", BM_CityKana, "ﾖｺﾊﾏ"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
