// The statistics screen offscreen over a few calls: every chart drawn with
// its table, a hovered bar tells its value, the keys and names of every
// screen, opening from the menu and from the call list, and the printed
// pages (a summary, then a chart a page) read back from the PDF.

#include <QAbstractBarSeries>
#include <QApplication>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QLegend>
#include <QLegendMarker>
#include <QProcess>
#include <QRegularExpression>
#include <QScatterSeries>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolTip>

#include "calldesk/datebox.h"
#include "controls/button/vxcmdbtn.h"
#include "core/lookups.h"
#include "core/settings.h"
#include "core/startup.h"
#include "core/tests/testfiles.h"
#include "core/upgrade.h"
#include "lists/frmtyakusinlist.h"
#include "lists/report/output.h"
#include "lists/report/preview.h"
#include "stats/charts.h"
#include "stats/frmtokei.h"
#include "ui/fkeyrow.h"
#include "ui/frmmainmenu.h"
#include "ui/screens.h"
#include "ui/showmsg.h"

using stats::ChartId;
using stats::FrmTokei;

namespace {

// Same as the figures test's helper, down to the minute.
QDateTime at(int y, int m, int d, int h, int n = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, n));
}

// Builds a fresh set of files with the chosen era, names staff code 01 山田 and inserts six calls,
// then starts the core and opens a FrmTokei. The destructor undoes these steps in reverse order.
struct Fixture {
    TestFiles files;
    std::unique_ptr<FrmTokei> screen;

    explicit Fixture(const QString& nengo = "西暦") {
        {
            auto data = files.data();
            auto work = files.work();
            core::createNewTable(*data, *work);
            QVERIFY(data->execute("update 自社情報 set 年号 = ?", {nengo}));
            QVERIFY(data->execute(
                "update コードマスタ set sname = '山田' where kcode = '担当' and code = '01'"));
            const QList<QVariantList> calls = {
                {at(2019, 4, 29, 10), 1, "A社", "0312345678", "山田", "見積", true},
                {at(2019, 4, 30, 23), 1, "A社", "0312345678", "山田", "苦情", false},
                {at(2019, 5, 1, 0), 2, "B商店", "0667778888", QVariant(), "見積", QVariant()},
                {at(2019, 5, 1, 9), 0, "名称未登録", "999999", "山田", QVariant(), false},
                {at(2019, 5, 2, 9), 0, "名称未登録", "888888", "山田", "見積", true},
                {at(2019, 5, 3, 14), 0, "名称未登録", "0398765432", "山田", "見積", false},
            };
            for (const QVariantList& c : calls) {
                if (!data->execute("insert into 着信履歴 (日付, code, 名称, 電話番号, 担当, 用件1, "
                                   "済) values (?, ?, ?, ?, ?, ?, ?)",
                                   c)) {
                    // qFatal stops the whole run, because a missing call would throw off every
                    // count the tests expect.
                    qFatal("%s", qPrintable(data->lastError()));
                }
            }
        }
        QString error;
        if (!core::startUp(files.paths, &error)) {
            qFatal("%s", qPrintable(error));
        }
        ui::MessageBoxes::script();
        // Fixing today at 2019-05-10 makes the F5 default period and the printed date predictable.
        FrmTokei::today() = [] { return QDate(2019, 5, 10); };
        core::screenHistory().clear();
        screen = std::make_unique<FrmTokei>();
    }
    // The screen goes first. Then any report::Preview windows that printing left at top level are
    // deleted, the screen registry is emptied, and the message boxes, today and the core are
    // restored.
    ~Fixture() {
        screen.reset();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<report::Preview*>(w)) {
                delete w;
            }
        }
        ui::screens().clear();
        ui::MessageBoxes::unscript();
        FrmTokei::today() = [] { return QDate::currentDate(); };
        core::shutDown();
    }
    // Finds a control by object name and aborts the run if it is missing, rather than let a test
    // dereference null.
    template <typename T> T* child(const QString& name) const {
        T* w = screen->findChild<T*>(name);
        if (!w) {
            qFatal("no control %s", qPrintable(name));
        }
        return w;
    }
    void click(const char* name) const { child<vx::VxCmdBtn>(QString::fromUtf8(name))->DoClick(); }
    // Both dates are set before 読込 is clicked, so one read covers the whole period.
    void readPeriod(QDate from, QDate to) const {
        child<desk::DateBox>("dt開始")->setDate(from);
        child<desk::DateBox>("dt終了")->setDate(to);
        click("cmd読込");
    }
};

// Pixels in colour (bars, cells), as against the greys of axes and text.
int colouredPixels(const QImage& image) {
    int n = 0;
    // Samples every second pixel in each direction. A grey has equal channels and sums to 0, while
    // pure blue (0, 0, 255) sums 0 + 255 = 255, well over 60.
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - c.green()) + std::abs(c.green() - c.blue()) > 60) {
                ++n;
            }
        }
    }
    return n;
}

QString pdfText(const QString& path) {
    QProcess text;
    // -layout keeps the page text in columns, and "-" writes it to standard output, with a form
    // feed between pages.
    text.start("pdftotext", {"-layout", path, "-"});
    if (!text.waitForFinished(30000)) {
        // A timeout gives empty text, so the page-count check that follows fails.
        return {};
    }
    return QString::fromUtf8(text.readAllStandardOutput());
}

} // namespace

class TestFrmTokei : public QObject {
    Q_OBJECT

private slots:
    void everyChartShowsWithItsTable() {
        Fixture fx;
        fx.screen->resize(1100, 700);
        fx.screen->show();
        // All six calls fall from 04/29 to 05/03: 2 done (04/29, 05/02) and 4 not done, as the
        // label reads.
        fx.readPeriod(QDate(2019, 4, 29), QDate(2019, 5, 3));
        QCOMPARE(fx.screen->figures().calls, 6);
        QCOMPARE(fx.child<QLabel>("lbl集計")->text(), "着信 6件（済 2件／未済 4件）");
        auto* tabs = fx.child<QTabWidget>("Tab統計");
        QCOMPARE(tabs->count(), int(std::size(stats::kCharts)));
        for (ChartId id : stats::kCharts) {
            const QString name = stats::chartName(id);
            tabs->setCurrentWidget(fx.child<QWidget>("Page" + name));
            auto* view = fx.child<QChartView>("Chart" + name);
            QVERIFY2(!view->chart()->series().isEmpty(), qPrintable(name));
            QCOMPARE(view->chart()->title(), stats::chartTitle(id, fx.screen->figures()));
            // More than 20 sampled coloured pixels means bars or cells were actually painted, not
            // only axes and text.
            QVERIFY2(colouredPixels(view->grab().toImage()) > 20, qPrintable(name));
            auto* grid = fx.child<QTableWidget>("Grid" + name);
            QVERIFY2(grid->rowCount() > 0, qPrintable(name));
            QVERIFY(!view->accessibleName().isEmpty());
        }
        // The figures beside the calls per day: 05/01 had two, neither done.
        auto* days = fx.child<QTableWidget>("Grid件数推移");
        // Rows run from 04/29, so row 2 is 05/01. Column 1 holds its calls and column 3 those not
        // done, both 2.
        QCOMPARE(days->item(2, 0)->text(), "05/01");
        QCOMPARE(days->item(2, 1)->text(), "2");
        QCOMPARE(days->item(2, 3)->text(), "2");
        auto* kinds = fx.child<QTableWidget>("Grid発信者区分");
        // Row 2 of the kinds table follows the kinds order registered/unregistered/withheld.
        QCOMPARE(kinds->item(2, 0)->text(), "非通知");
        QCOMPARE(kinds->item(2, 1)->text(), "1");
    }

    // Every label of every chart reads whole, also with the window at its
    // narrowest: the axes cut a label they think too wide to "...".
    void noLabelCutShort() {
        Fixture fx;
        // The narrowest size the layout allows leaves the least room for axis labels.
        fx.screen->resize(fx.screen->minimumSizeHint());
        fx.screen->show();
        fx.readPeriod(QDate(2019, 4, 29), QDate(2019, 5, 3));
        auto* tabs = fx.child<QTabWidget>("Tab統計");
        for (ChartId id : stats::kCharts) {
            const QString name = stats::chartName(id);
            tabs->setCurrentWidget(fx.child<QWidget>("Page" + name));
            auto* view = fx.child<QChartView>("Chart" + name);
            // Grabbing paints the view, which lays out the axes so their text items exist.
            view->grab();
            QStringList labels;
            for (QGraphicsItem* item : view->scene()->items()) {
                if (auto* text = dynamic_cast<QGraphicsTextItem*>(item);
                    text && text->isVisible()) {
                    labels << text->toPlainText();
                }
            }
            QVERIFY2(!labels.isEmpty(), qPrintable(name));
            for (const QString& l : labels) {
                // Checks both the three-dot form and the single ellipsis character U+2026.
                QVERIFY2(!l.contains("...") && !l.contains(QChar(0x2026)),
                         qPrintable(name + ": " + l));
            }
            if (id == ChartId::WeekHour) {
                // The last hour must be labelled whole on the weekday × hour chart as well.
                QVERIFY(labels.contains("23"));
            }
        }
    }

    void hoveringABarShowsItsValue_data() {
        QTest::addColumn<QString>("chart");
        QTest::addColumn<int>("set");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("tip");
        // Set 0 holds done and set 1 not done. Index 2 is the third day, 05/01.
        QTest::newRow("not done of 05/01") << "件数推移" << 1 << 2 << "05/01 未済: 2件／計 2";
        QTest::newRow("done of 04/29") << "件数推移" << 0 << 0 << "04/29 済: 1件／計 1";
        // The largest is drawn on top, last in the series.
        QTest::newRow("staff") << "担当" << 0 << 1 << "山田 着信: 5件（83.3%）";
    }
    void hoveringABarShowsItsValue() {
        QFETCH(QString, chart);
        QFETCH(int, set);
        QFETCH(int, index);
        Fixture fx;
        fx.screen->show();
        fx.readPeriod(QDate(2019, 4, 29), QDate(2019, 5, 3));
        auto* view = fx.child<QChartView>("Chart" + chart);
        auto* bars = qobject_cast<QAbstractBarSeries*>(view->chart()->series().front());
        QVERIFY(bars);
        // Emitting hovered stands in for the mouse. The false emission that follows hides the tip
        // again.
        emit bars->hovered(true, index, bars->barSets().at(set));
        QTEST(QToolTip::text(), "tip");
        emit bars->hovered(false, index, bars->barSets().at(set));
    }

    // A cell of the weekday × hour grid: Monday 10 o'clock had one call.
    void hoveringACellShowsItsValue() {
        Fixture fx;
        fx.screen->show();
        fx.readPeriod(QDate(2019, 4, 29), QDate(2019, 5, 3));
        auto* view = fx.child<QChartView>("Chart曜日時間帯");
        auto* cells = qobject_cast<QScatterSeries*>(view->chart()->series().back());
        QVERIFY(cells);
        // x is the hour and y is 6 minus the weekday index. Monday (index 1) at 10 is (10, 5), and
        // the 04/29 10:00 call gives 1. Sunday (index 0) at 3 is (3, 6), with none.
        emit cells->hovered(QPointF(10, 6 - 1), true);
        QCOMPARE(QToolTip::text(), "月曜 10時台 着信: 1件");
        emit cells->hovered(QPointF(3, 6 - 0), true);
        QCOMPARE(QToolTip::text(), "日曜 3時台 着信: 0件");
    }

    // The weekday × hour legend over few calls: every cell holds 0 or 1, so
    // the steps that would all read "～1" are named once.
    void heatLegendNamesEachCountOnce() {
        Fixture fx;
        fx.screen->show();
        fx.readPeriod(QDate(2019, 4, 29), QDate(2019, 5, 3));
        auto* view = fx.child<QChartView>("Chart曜日時間帯");
        QStringList shown;
        for (QLegendMarker* marker : view->chart()->legend()->markers()) {
            if (marker->isVisible()) {
                shown << marker->label();
            }
        }
        // Only visible markers are read, so the repeated "～1" steps must be hidden, not merely
        // relabelled.
        QCOMPARE(shown, QStringList({"0", "～1"}));
    }

    void keysNamesAndHint() {
        Fixture fx;
        auto* row = fx.screen->findChild<ui::FunctionKeyRow*>();
        QVERIFY(row);
        // The keys and their names as the row shows them, two spaces between keys.
        QCOMPARE(row->text(), "F1 戻る  F2 メイン  F5 読込  F7 印刷  F9 クリア  ESC 閉じる");
        for (const char* name :
             {"cmb顧客名", "dt開始", "dt終了", "cmb担当", "cmb用件1", "cmb用件2"}) {
            QVERIFY2(!fx.child<QWidget>(QString::fromUtf8(name))->accessibleName().isEmpty(), name);
        }
        QVERIFY(fx.screen->findChild<vx::VxCmdBtn*>("cmdHint"));
        fx.screen->show();
        QVERIFY(QTest::qWaitForWindowActive(fx.screen.get()));
        // The keys act wherever the focus is.
        QTest::keyClick(fx.child<QComboBox>("cmb用件1"), Qt::Key_F7);
        QVERIFY(fx.child<QWidget>("SelEnt")->isVisible());
        // F5 reads the default period: a month back and a day, up to today.
        QTest::keyClick(fx.child<QComboBox>("cmb担当"), Qt::Key_F5);
        // With today at 2019-05-10, the default start is 2019-04-11, and all six calls fall inside
        // it.
        QCOMPARE(fx.child<desk::DateBox>("dt開始")->date(), QDate(2019, 4, 11));
        QCOMPARE(fx.screen->figures().calls, 6);
        // Clearing empties the figures and the start date both.
        fx.click("cmdクリア");
        QCOMPARE(fx.screen->figures().calls, 0);
        QVERIFY(fx.child<desk::DateBox>("dt開始")->isEmpty());
    }

    // From the menu with no conditions; from the call list with its own.
    void openedFromTheMenuAndTheCallList() {
        Fixture fx;
        // The fixture's own screen is dropped so that the menu opens a FrmTokei through the
        // registered factory.
        fx.screen.reset();
        ui::screens().registerScreen("FrmTokei", [] { return new FrmTokei; });
        ui::screens().registerScreen("FrmTyakusinList", [] { return new desk::FrmTyakusinList; });
        ui::FrmMainMenu menu;
        auto* open = menu.findChild<vx::VxCmdBtn*>("cmd統計");
        QVERIFY(open && open->isEnabled());
        open->DoClick();
        auto* screen = qobject_cast<QWidget*>(ui::screens().loaded("FrmTokei"));
        QVERIFY(screen && screen->isVisible());
        screen->close();
        // Lets the close take effect before the call list opens the screen again.
        QCoreApplication::processEvents();

        auto* list = ui::screens().open("FrmTyakusinList", &menu);
        list->findChild<QComboBox*>("cmb顧客名")->setEditText("A社");
        list->findChild<desk::DateBox*>("dt開始")->setDate(QDate(2019, 4, 1));
        list->findChild<desk::DateBox*>("dt終了")->setDate(QDate(2019, 4, 30));
        // The call list's customer and dates carry over, and of the A社 calls only 04/29 and 04/30
        // fall in April, hence 2.
        list->findChild<vx::VxCmdBtn*>("cmd統計")->DoClick();
        auto* tokei = dynamic_cast<FrmTokei*>(ui::screens().loaded("FrmTokei"));
        QVERIFY(tokei && tokei->isVisible());
        QCOMPARE(tokei->conditions().customer, "A社");
        QCOMPARE(tokei->conditions().from, QDate(2019, 4, 1));
        QCOMPARE(tokei->figures().calls, 2);
    }

    void pdfHoldsItsPages_data() {
        QTest::addColumn<QString>("nengo");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("printed");
        // 04/29 still belongs to Heisei and 05/03 to Reiwa, so the era row shows H31 and R01 on
        // the same page.
        QTest::newRow("western") << "西暦"
                                 << "2019年04月29日"
                                 << "2019年05月03日"
                                 << "2019年05月10日";
        // As the call list prints them: the period with the era's initial,
        // the print date with its name.
        QTest::newRow("era") << "和暦"
                             << "H31年04月29日"
                             << "R01年05月03日"
                             << "令和01年05月10日";
    }
    void pdfHoldsItsPages() {
        QFETCH(QString, nengo);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, printed);
        Fixture fx(nengo);
        // Narrowing to 山田 leaves five calls, which the summary must show as 5件, and every page
        // prints the condition 担当：山田.
        fx.child<QComboBox>("cmb担当")->setEditText("山田");
        fx.readPeriod(QDate(2019, 4, 29), QDate(2019, 5, 3));
        const report::Document doc = fx.screen->document();
        // One summary page plus one page for each chart.
        QCOMPARE(doc.pageCount(), 1 + int(std::size(stats::kCharts)));
        QTemporaryDir dir;
        const QString out = dir.filePath("統計.pdf");
        QString error;
        QVERIFY2(report::writePdf(doc, out, &error), qPrintable(error));
        // pdftotext separates pages with form feeds; skipping empty parts drops the one after the
        // last page.
        const QStringList pages = pdfText(out).split('\f', Qt::SkipEmptyParts);
        QCOMPARE(pages.size(), doc.pageCount());
        QVERIFY2(pages[0].contains("集計結果"), qPrintable(pages[0]));
        QVERIFY(pages[0].contains("着信件数"));
        QVERIFY(pages[0].contains("5件"));
        for (int i = 0; i < pages.size(); ++i) {
            const QString& p = pages[i];
            // The two dates may be up to eight characters apart, enough for a separator and
            // spaces.
            QVERIFY2(p.contains(QRegularExpression(from + ".{0,8}" + to)), qPrintable(p));
            QVERIFY(p.contains(printed));
            QVERIFY(p.contains("担当：山田"));
            QVERIFY2(p.contains(QRegularExpression(
                         QString("Page\\s*%1\\s*/\\s*%2").arg(i + 1).arg(pages.size()))),
                     qPrintable(p));
            if (i > 0) {
                // Page i > 0 carries chart i - 1, in kCharts order.
                const QString title =
                    stats::chartTitle(stats::kCharts[i - 1], fx.screen->figures());
                QVERIFY2(p.contains(title), qPrintable(p));
            }
        }
        // In the PDF itself a chart page carries its drawing, the summary none.
        QProcess render;
        // Renders pages 1 and 2 at 30 dpi to p-1.png and p-2.png. The summary must have no
        // coloured pixels and the first chart more than 100.
        render.start("pdftoppm",
                     {"-r", "30", "-f", "1", "-l", "2", "-png", out, dir.filePath("p")});
        QVERIFY(render.waitForFinished(30000));
        QCOMPARE(colouredPixels(QImage(dir.filePath("p-1.png"))), 0);
        QVERIFY(colouredPixels(QImage(dir.filePath("p-2.png"))) > 100);
    }
};

// A full QApplication, because the tests show widgets and read tooltips.
QTEST_MAIN(TestFrmTokei)
#include "tst_frmtokei.moc"
