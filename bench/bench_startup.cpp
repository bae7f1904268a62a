// From starting the program to the main menu on screen, with the stress
// data set: each run is a fresh process, timed from its launch.
//
//   bench_startup [runs]

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QWindow>
#include <algorithm>
#include <cstdio>

#include "bench/stressfiles.h"
#include "ui/deskapp.h"
#include "ui/frmmainmenu.h"

// One executable in two roles: given --child it is the timed process, which reads its launch
// moment from DESK_BENCH_LAUNCH, starts the desk on the stress data and prints the milliseconds
// elapsed once the menu is on screen; otherwise it is the parent that launches those children.
int main(int argc, char** argv) {
    if (argc > 1 && QByteArray(argv[1]) == "--child") {
        const qint64 launched = qgetenv("DESK_BENCH_LAUNCH").toLongLong();
        QApplication app(argc, argv);
        ui::installJapaneseFonts();
        std::unique_ptr<ui::FrmMainMenu> menu;
        if (ui::startDesk(stressPaths(), &menu) != 0) {
            return 1;
        }
        // startDesk can return before the menu has a native window or is exposed, so this polls in
        // 5 ms slices; the handle is tested first because windowHandle() may still be null.
        while (!(menu->windowHandle() && menu->windowHandle()->isExposed())) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        std::printf("%lld\n",
                    static_cast<long long>(QDateTime::currentMSecsSinceEpoch() - launched));
        return 0;
    }
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 15;
    // Building the stress files here keeps their first-use creation out of every child's figure.
    stressPaths(); // make the data set before timing anything
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The stamp is taken just before start, so each figure includes process creation and Qt
        // start-up as well as startDesk.
        env.insert("DESK_BENCH_LAUNCH", QByteArray::number(QDateTime::currentMSecsSinceEpoch()));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {"--child"});
        child.waitForFinished(30000);
        // A child's output that is empty or not a number reads as 0 ms.
        times.push_back(child.readAllStandardOutput().trimmed().toDouble());
    }
    std::sort(times.begin(), times.end());
    // After the sort, the median is at index size/2: with the default 15 runs that is index 7, the
    // eighth fastest.
    std::printf("start to menu on screen (%d customers, %d calls): median %.0f ms, worst %.0f ms "
                "over %d runs\n",
                kSize.customers, kSize.calls, times[times.size() / 2], times.back(), runs);
    return 0;
}
