// The statistics on the stress data set: a year of calls (about half a
// million) counted, and every chart and table shown; the whole log the same
// way; the printed pages to PDF. The data files are only read.

#include <QApplication>
#include <QChartView>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cstdio>

#include "bench/benchtiming.h"
#include "bench/stressfiles.h"
#include "calldesk/datebox.h"
#include "core/settings.h"
#include "core/startup.h"
#include "lists/report/output.h"
#include "stats/charts.h"
#include "stats/figures.h"
#include "stats/frmtokei.h"
#include "ui/showmsg.h"

using bench::figure;
using bench::Run;
using bench::timed;

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const core::Paths stress = stressPaths();
    QString error;
    if (!core::startUp(stress, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    ui::MessageBoxes::script();
    stats::FrmTokei::today() = [] { return kLastDay; };
    stats::FrmTokei screen;
    screen.resize(1180, 760);
    screen.show();
    QCoreApplication::processEvents();
    auto* tabs = screen.findChild<QTabWidget*>("Tab統計");
    // Every tab brought up and its chart drawn, as a user paging through them.
    auto showAll = [&] {
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            tabs->currentWidget()->findChild<QChartView*>()->grab();
        }
        tabs->setCurrentIndex(0);
    };

    stats::Conditions year;
    year.from = kLastDay.addYears(-1).addDays(1);
    year.to = kLastDay;
    std::vector<Run> counted;
    stats::Figures f;
    for (int i = 0; i < 5; ++i) {
        counted.push_back(timed([&] { stats::compute(*core::dataDb(), year, "西暦", &f); }));
    }
    figure("a year: figures counted", counted, QString("%1 calls").arg(f.calls));

    auto* from = screen.findChild<desk::DateBox*>("dt開始");
    auto* to = screen.findChild<desk::DateBox*>("dt終了");
    std::vector<Run> shown;
    for (int i = 0; i < 5; ++i) {
        from->setDate(year.from);
        to->setDate(year.to);
        shown.push_back(timed([&] {
            screen.Read統計();
            showAll();
        }));
    }
    figure("a year: counted, every chart and table shown", shown,
           QString("%1 calls, %2 bars")
               .arg(screen.figures().calls)
               .arg(screen.figures().overTime.size()));

    std::vector<Run> whole;
    for (int i = 0; i < 3; ++i) {
        screen.Clear統計();
        // Dates that hold the whole log: no call falls outside them.
        from->setDate(QDate(1990, 1, 1));
        to->setDate(kLastDay);
        whole.push_back(timed([&] {
            screen.Read統計();
            showAll();
        }));
    }
    figure("whole log: counted, every chart and table shown", whole,
           QString("%1 calls").arg(screen.figures().calls));

    std::vector<Run> noDates;
    for (int i = 0; i < 3; ++i) {
        noDates.push_back(timed([&] { stats::compute(*core::dataDb(), {}, "西暦", &f); }));
    }
    figure("whole log, no dates: figures counted", noDates, QString("%1 calls").arg(f.calls));

    from->setDate(year.from);
    to->setDate(year.to);
    screen.Read統計();
    QTemporaryDir dir;
    std::vector<Run> pdf;
    int pages = 0;
    for (int i = 0; i < 3; ++i) {
        pdf.push_back(timed([&] {
            const report::Document doc = screen.document();
            pages = doc.pageCount();
            report::writePdf(doc, dir.filePath("tokei.pdf"), &error);
        }));
    }
    figure("a year: printed pages to PDF", pdf, QString("%1 pages").arg(pages));
    // With a folder named, the PDF and a picture of each tab are left there to look at.
    if (argc > 1) {
        const QString out = QString::fromLocal8Bit(argv[1]);
        report::writePdf(screen.document(), out + "/tokei.pdf", &error);
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            screen.grab().save(QString("%1/tab%2.png").arg(out).arg(i));
        }
    }
    core::shutDown();
    return 0;
}
