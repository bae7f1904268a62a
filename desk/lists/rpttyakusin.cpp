/*
 * Builds the 着信履歴 report on a landscape page: a header with title, period, customer and staff
 * boxes, print date and page numbers, and a two-line detail band for each row with a rule under
 * it. The header values come from the CallPrintParams passed in, which callPrintParams() keeps for
 * the whole run. The header step copies them into each page's header, and the detail step formats
 * each row's date and 済 mark. Patterns for the print date, the period and the row dates all depend
 * on nengo.
 */
#include "lists/rpttyakusin.h"

#include "core/dateformat.h"

namespace desk {

using report::box;
using report::Item;
using report::ItemKind;
using report::label;

CallPrintParams& callPrintParams() {
    // One instance for the run, created on the first call; callers fill it through the returned
    // reference.
    static CallPrintParams p;
    return p;
}

namespace {

// An empty text gives an empty box even when a date is set; otherwise a date is shown in the given
// pattern, and a text without a date is shown as it is.
QString periodText(const std::optional<QDate>& date, const QString& text, const QString& pattern) {
    if (text.isEmpty()) {
        return {};
    }
    return date ? core::dates::format(*date, pattern) : text;
}

} // namespace

report::Definition Rpt着信履歴(const CallPrintParams& params, const QString& nengo,
                               const QDate& today) {
    // westernYears chooses the day pattern used in the detail rows below.
    const bool western = core::dates::westernYears(nengo);
    report::Definition d;
    d.title = QStringLiteral("着信履歴");
    d.page = {
        .orientation = QPageLayout::Landscape, .top = 600, .bottom = 0, .left = 900, .right = 400};

    d.pageHeader.height = 1185;
    d.pageHeader.items = {
        report::title("着信履歴", 0, 1365), label("lbl期間", "期間", 1800, 0, 540),
        box("txt期間開始", 2430, 0, 1890),  label("lblから", "～", 4320, 0, 270),
        box("txt期間終了", 4680, 0, 1890),
    };
    d.pageHeader.items << report::printDateAndPages(90, {11070, 810}, {11880, 2070}, {14040, 540},
                                                    {14580, 360}, {14940, 270}, {15210, 360});
    d.pageHeader.items << QVector<Item>{
        label("lbl顧客名", "顧客名", 1800, 320, 900, 240),
        box("txt顧客名", 2700, 315, 4605, 240),
        label("lbl担当", "担当", 7395, 315, 720),
        box("txt担当", 8100, 315, 1710),
        Item{ItemKind::Rectangle, QStringLiteral("shp見出し"), 0, 660, 15600, 375},
        label("lbl日付", "日付", 180, 720, 540),
        label("lbl時間", "時間", 1260, 720, 540),
        label("lbl名称", "名　　称  /　用件メモ", 2340, 720, 2520),
        label("lbl済", "済", 5580, 720, 360),
        label("lbl用件1", "用件１", 5940, 720, 1440),
        label("lbl用件2", "用件２", 10260, 720, 1440),
        label("lbl担当見出し", "担当", 14640, 720, 720),
    };

    d.detail.height = 615;
    d.detail.items = {
        report::field("日付", 30, 0, 1260),
        report::field("時間", 1395, 0, 1080),
        report::field("名称", 2415, 0, 3060),
        report::field("済", 5520, 0, 360),
        report::field("用件1", 5895, 0, 3960),
        report::field("用件2", 10065, 0, 4500),
        report::field("担当", 14565, 15, 900),
        report::field("用件メモ", 2475, 300, 12960),
        Item{ItemKind::Line, QStringLiteral("lin罫線"), 45, 585, 15660 - 45, 0},
    };

    // The print date and the period pattern are worked out once and shared by every page.
    const QString printed = core::dates::format(today, core::dates::printDatePattern(nengo));
    const QString period = core::dates::periodPattern(nengo);
    // params is captured by value, so later changes to callPrintParams() do not reach a report
    // already defined.
    d.pageHeaderStep = [params, printed, period](report::Band& header) {
        header.item("txt印刷日")->text = printed;
        header.item("txt期間開始")->text = periodText(params.startDate, params.periodStart, period);
        header.item("txt期間終了")->text = periodText(params.endDate, params.periodEnd, period);
        header.item("txt顧客名")->text = params.customer;
        header.item("txt担当")->text = params.staff;
    };
    // Western years use yy/mm/dd; otherwise the gee/mm/dd pattern is used.
    const QString dayPattern = western ? QStringLiteral("yy/mm/dd") : QStringLiteral("gee/mm/dd");
    d.detailStep = [dayPattern](report::Band& band, const report::Row& row) {
        const QVariant day = row.value(QStringLiteral("日付"));
        // A row whose moment repeats the one before it has no date.
        band.item("日付")->text =
            day.isNull() ? QString() : core::dates::format(day.toDateTime(), dayPattern);
        // 済 is shown only when the row's value converts to true; any other value leaves the box
        // blank.
        band.item("済")->text =
            row.value(QStringLiteral("済")).toBool() ? QStringLiteral("済") : QString();
    };
    return d;
}

} // namespace desk
