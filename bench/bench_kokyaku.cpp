// The customer list and its outputs on the stress data set: every customer
// and one kana shown, 100 ticked customers deleted and read again, 1,000
// labels and the list of 10,000 customers to PDF (with the memory that
// costs). Runs on a copy of the stress files, since it deletes customers;
// with RBCTI_BENCH_OFFICE on that server (deleting customers there).

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>

#include "bench/benchtiming.h"
#include "bench/stressfiles.h"
#include "core/pagedtablemodel.h"
#include "core/settings.h"
#include "core/startup.h"
#include "lists/frmkokyakulist.h"
#include "lists/report/layout.h"
#include "lists/report/output.h"
#include "lists/rptkokyaku.h"
#include "lists/rpttack2601.h"
#include "ui/showmsg.h"

using bench::figure;
using bench::Run;
using bench::timed;

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // The benchmark works on scratch files under the temporary directory, because it deletes
    // customers.
    const core::Paths paths = scratchPaths(dir.path());
    std::printf("engine: %s\n", engineLabel());
    QString error;
    if (!core::startUp(paths, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    ui::MessageBoxes::script();
    desk::FrmKokyakuList list;
    list.show();
    QCoreApplication::processEvents();
    auto* grid = list.findChild<QTableView*>("Grid明細");
    auto* kana = list.findChild<QLineEdit*>("txtふりがな");
    // repaint() paints at once instead of queueing, so each timed run includes drawing the visible
    // rows.
    auto shown = [&] { grid->viewport()->repaint(); };

    std::vector<Run> all, one, deleting;
    for (int i = 0; i < 3; ++i) {
        // With the kana field empty, the read lists every customer, and each of the three runs
        // starts from the same filter.
        kana->clear();
        all.push_back(timed([&] {
            list.Read顧客一覧();
            shown();
        }));
    }
    // The row count is taken after the last run.
    figure("every customer shown", all, QString("%1 customers").arg(list.listModel()->rowCount()));
    for (int i = 0; i < 5; ++i) {
        // The filter is set outside the timed part; only the read and the paint are measured.
        kana->setText("か");
        one.push_back(timed([&] {
            list.Read顧客一覧();
            shown();
        }));
    }
    figure("one kana (か) shown", one, QString("%1 customers").arg(list.listModel()->rowCount()));
    for (int i = 0; i < 3; ++i) {
        kana->setText("か");
        list.Read顧客一覧();
        // Each round lists か again, then ticks the first 100 rows of the work table directly in
        // SQL. If that update fails, the benchmark aborts.
        if (core::db::Status st = core::workDb()->execute(
                QStringLiteral("update w顧客マスタ set チェック = True where ") +
                bench::firstRows("w顧客マスタ", 100));
            !st) {
            qFatal("bench: %s", qPrintable(st.message()));
        }
        // The ticks were set behind the model's back, so it is refreshed before the delete reads
        // them.
        list.listModel()->refresh();
        // One true answer is queued for the next scripted message box, so the delete runs without
        // waiting on a person.
        ui::MessageBoxes::script({true});
        deleting.push_back(timed([&] {
            list.Delete顧客マスタ();
            shown();
        }));
    }
    figure("delete 100 ticked customers and read again", deleting,
           QString("%1 left under か").arg(list.listModel()->rowCount()));

    // Outputs of the ticked rows.
    kana->clear();
    // The whole list is read again, unfiltered, so at least 1,000 rows are there to tick.
    list.Read顧客一覧();
    if (core::db::Status st = core::workDb()->execute(
            QStringLiteral("update w顧客マスタ set チェック = True where ") +
            bench::firstRows("w顧客マスタ", 1000));
        !st) {
        qFatal("bench: %s", qPrintable(st.message()));
    }
    std::vector<Run> labels;
    int pages = 0;
    for (int i = 0; i < 3; ++i) {
        labels.push_back(timed([&] {
            // Filling the label table is inside the timed lambda, so preparing the labels counts
            // together with laying them out and writing the PDF.
            desk::fillLabelRows(*core::workDb(), "select * from w顧客マスタ where チェック = True");
            report::Rows rows;
            report::readRows(*core::workDb(), "select * from wタックシール印刷 ", &rows, &error);
            const report::Document doc = report::layOut(desk::RptTack2601(), rows);
            // Only the last run's page count is kept for the figure.
            pages = doc.pageCount();
            report::writePdf(doc, dir.filePath("labels.pdf"), &error);
        }));
    }
    figure("1,000 labels to PDF", labels,
           QString("%1 sheets, %2 KB")
               .arg(pages)
               .arg(QFileInfo(dir.filePath("labels.pdf")).size() / 1024));

    if (core::db::Status st = core::workDb()->execute(
            QStringLiteral("update w顧客マスタ set チェック = True where ") +
            bench::firstRows("w顧客マスタ", 10000));
        !st) {
        qFatal("bench: %s", qPrintable(st.message()));
    }
    // Resident memory is measured once before the loop. grown keeps the largest rise seen after
    // any of the three runs.
    const double before = bench::residentMb();
    double grown = 0;
    std::vector<Run> listPdf;
    for (int i = 0; i < 3; ++i) {
        listPdf.push_back(timed([&] {
            report::Rows rows;
            report::readRows(*core::workDb(), "select * from w顧客マスタ where チェック = True",
                             &rows, &error);
            const report::Document doc = report::layOut(
                desk::Rpt顧客一覧(core::settings().年号, QDate::currentDate()), rows);
            pages = doc.pageCount();
            report::writePdf(doc, dir.filePath("list.pdf"), &error);
        }));
        grown = std::max(grown, bench::residentMb() - before);
    }
    figure("customer list of 10,000 to PDF", listPdf,
           QString("%1 pages, %2 KB, memory +%3 MB")
               .arg(pages)
               .arg(QFileInfo(dir.filePath("list.pdf")).size() / 1024)
               .arg(grown, 0, 'f', 1));
    // The database files are shut down before the temporary directory is removed at the end of
    // main.
    core::shutDown();
    return 0;
}
