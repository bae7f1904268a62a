// The maintenance screen on the stress data set (100,000 customers,
// 300,000 numbers, 1,000,000 calls): opening it, and saving a copy of the
// data file into another folder while it is open.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include "bench/stressfiles.h"
#include "care/datafilecopy.h"
#include "care/frmhosyu.h"
#include "core/dbcopy.h"
#include "core/startup.h"
#include "ui/showmsg.h"

namespace {

// Starts up on the stress paths once per process: the function-local static runs its initialiser
// on the first call only, so both benchmarks and all their runs share one start-up, and a failed
// start-up ends the program.
void startOnStressData() {
    static const bool started = [] {
        QString error;
        if (!core::startUp(stressPaths(), &error)) {
            qFatal("%s", qPrintable(error));
        }
        ui::MessageBoxes::script();
        return true;
    }();
    (void)started;
}

void BM_OpenFrmHosyu(benchmark::State& state) {
    startOnStressData();
    for (auto _ : state) {
        // A fresh screen each iteration, destroyed when the iteration ends, so both construction
        // and teardown are in the time.
        auto screen = std::make_unique<care::FrmHosyu>();
        screen->show();
        QCoreApplication::processEvents(); // laid out and painted
        benchmark::DoNotOptimize(screen.get());
    }
    state.SetLabel("open, read the settings, show");
}
// Wall-clock time, since painting and event handling are part of the work.
BENCHMARK(BM_OpenFrmHosyu)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_SaveCopyOfStressData(benchmark::State& state) {
    startOnStressData();
    const QString dir = QStringLiteral(STRESS_DIR "-copy");
    QDir().mkpath(dir);
    // The copy goes to a sibling folder named after STRESS_DIR with "-copy" appended.
    const QString target = dir + QStringLiteral("/RbctiData2K.mdb");
    // Measured once before the loop; bytes processed is iterations times this size, e.g. 3 copies
    // of a 200 MB file report 600 MB.
    const qint64 bytes = QFileInfo(stressPaths().dataDb).size();
    for (auto _ : state) {
        QString error;
        if (!core::db::saveSnapshot(*core::dataDb(), target, {}, &error)) {
            state.SkipWithError(error.toStdString().c_str());
            // Stops at the first failed copy rather than retrying it.
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.SetLabel(QStringLiteral("%1 MB data file, synced to disk")
                       .arg(bytes / 1e6, 0, 'f', 1)
                       .toStdString());
    QFile::remove(target);
}
BENCHMARK(BM_SaveCopyOfStressData)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Shut down only after the benchmarks, which use the data opened by startUp.
    core::shutDown();
    return 0;
}
