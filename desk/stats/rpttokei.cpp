/*
 * Builds the printed statistics: a landscape A4 definition whose page header shows the period,
 * conditions and print date, and one detail band that holds both a summary layout and a chart
 * picture. The rows decide the pages, one row a page: row 0 is the summary and each later row one
 * chart, in the order given. The detailStep callback shows the summary boxes or the picture by row
 * index, and pageHeaderStep fills the header texts captured when the report is built.
 */
#include "stats/rpttokei.h"

#include "core/dateformat.h"

#include <algorithm>

namespace stats {

using report::box;
using report::Item;
using report::ItemKind;
using report::label;

namespace {

// Landscape A4 less the margins: the header on top, one page's detail below.
constexpr int kTop = 600, kBottom = 400, kLeft = 900, kRight = 600;
// Positions are in twips: 16838 less 900 and 600 leaves 15338 across.
constexpr int kWidth = 16838 - kLeft - kRight;
constexpr int kHeader = 1000;
// 11906 less 600, 400, 1000 and 50 leaves 9856 for one page's detail.
constexpr int kDetail = 11906 - kTop - kBottom - kHeader - 50;
constexpr int kHeading = 450;
// summaryLines gives 13 lines, so detailStep hides the last of these 14 slots.
constexpr int kSummaryLines = 14;
// Line i sits at 650 + 480 × i; the fourteenth starts at 6890 and ends at 7250, well within 9856.
constexpr int kLine = 480;

// Strict > keeps the first maximum, so ties go to the earlier weekday, then the earlier hour; an
// empty grid gives "-".
QString busiestCell(const Figures& f) {
    int d0 = -1, h0 = -1, most = 0;
    for (int d = 0; d < 7; ++d) {
        for (int h = 0; h < 24; ++h) {
            if (f.weekHour[d][h] > most) {
                most = f.weekHour[d][h];
                d0 = d;
                h0 = h;
            }
        }
    }
    return d0 < 0 ? QStringLiteral("-")
                  : QStringLiteral("%1曜 %2時台（%3件）").arg(weekdayName(d0)).arg(h0).arg(most);
}

// The list comes most calls first, so its front is the busiest; an empty list gives "-".
QString first(const QVector<Count>& counts) {
    return counts.isEmpty()
               ? QStringLiteral("-")
               : QStringLiteral("%1（%2件）").arg(counts.front().label).arg(counts.front().calls);
}

// The most common entered value: calls where nothing was entered are
// counted in the tables but name no purpose or staff, so they never lead.
QString firstEntered(const QVector<Count>& counts) {
    for (const Count& c : counts) {
        if (c.label != noEntry()) {
            return QStringLiteral("%1（%2件）").arg(c.label).arg(c.calls);
        }
    }
    return QStringLiteral("-");
}

} // namespace

// With 900 pixels across, the height is (9856 − 450) × 900 / 15338 = 551 by integer division, the
// picture area's shape.
QSize printedChartSize() {
    // Pixels of a chart drawn for the page, in the detail area's shape.
    return QSize(900, (kDetail - kHeading) * 900 / kWidth);
}

QVector<std::pair<QString, QString>> summaryLines(const Figures& f) {
    auto n = [](int v) { return QStringLiteral("%1件").arg(v); };
    QString busiestHour;
    // Each hour is summed over all seven weekdays; max_element returns the first maximum, so ties
    // go to the earlier hour, and all zeros give "-".
    std::array<int, 24> hours{};
    for (const auto& day : f.weekHour) {
        for (int h = 0; h < 24; ++h) {
            hours[h] += day[h];
        }
    }
    const auto top = std::max_element(hours.begin(), hours.end());
    busiestHour = *top == 0
                      ? QStringLiteral("-")
                      : QStringLiteral("%1時台（%2件）").arg(int(top - hours.begin())).arg(*top);
    return {
        {QStringLiteral("着信件数"), n(f.calls)},
        {QStringLiteral("済"), n(f.done)},
        {QStringLiteral("未済"), n(f.calls - f.done)},
        {kindLabel(Registered), n(f.kinds[Registered])},
        {kindLabel(Unregistered), n(f.kinds[Unregistered])},
        {kindLabel(Withheld), n(f.kinds[Withheld])},
        {kindLabel(PublicPhone), n(f.kinds[PublicPhone])},
        {QStringLiteral("最も多い曜日・時間帯"), busiestCell(f)},
        {QStringLiteral("最も多い時間帯"), busiestHour},
        {QStringLiteral("最も多い顧客"), first(f.topCallers)},
        {QStringLiteral("最も多い用件1"), firstEntered(f.purpose1)},
        {QStringLiteral("最も多い用件2"), firstEntered(f.purpose2)},
        {QStringLiteral("最も多い担当"), firstEntered(f.staff)},
    };
}

TokeiReport Rpt統計(const Figures& f, const Conditions& c, const QVector<PrintedChart>& charts,
                    const QString& nengo, const QDate& today) {
    TokeiReport r;
    report::Definition& d = r.definition;
    d.title = QStringLiteral("統計");
    d.page = {.orientation = QPageLayout::Landscape,
              .paper = QPageSize::A4,
              .top = kTop,
              .bottom = kBottom,
              .left = kLeft,
              .right = kRight};

    d.pageHeader.height = kHeader;
    d.pageHeader.items = {
        report::title(QStringLiteral("統計"), 0, 1200),
        label(QStringLiteral("lbl期間"), QStringLiteral("期間"), 1800, 0, 540),
        box(QStringLiteral("txt期間開始"), 2430, 0, 2300),
        label(QStringLiteral("lblから"), QStringLiteral("～"), 4750, 0, 270),
        box(QStringLiteral("txt期間終了"), 5100, 0, 2300),
    };
    d.pageHeader.items << report::printDateAndPages(90, {10530, 810}, {11340, 2300}, {13500, 540},
                                                    {14040, 360}, {14400, 270}, {14670, 360});
    d.pageHeader.items << QVector<Item>{
        box(QStringLiteral("txt条件"), 1800, 400, 12000, 240),
        Item{ItemKind::Line, QStringLiteral("lin見出し"), 0, 800, kWidth, 0},
    };
    // Only the conditions line is printed at size 10.
    for (Item& i : d.pageHeader.items) {
        if (i.name == QStringLiteral("txt条件")) {
            i.size = 10;
        }
    }

    d.detail.height = kDetail;
    Item heading = box(QStringLiteral("txt見出し"), 0, 0, kWidth, 400);
    heading.size = 14;
    heading.bold = true;
    d.detail.items << heading;
    // The picture takes the whole detail below the heading; on the summary page it is hidden, so
    // the summary boxes share that space.
    Item picture{ItemKind::Picture, QStringLiteral("pic図"), 0, kHeading, kWidth,
                 kDetail - kHeading};
    d.detail.items << picture;
    for (int i = 0; i < kSummaryLines; ++i) {
        Item l =
            box(QStringLiteral("txt項目%1").arg(i), 1200, kHeading + 200 + i * kLine, 4200, 360);
        Item v = box(QStringLiteral("txt値%1").arg(i), 5600, kHeading + 200 + i * kLine, 8000, 360);
        l.size = v.size = 13;
        d.detail.items << l << v;
    }

    // One row a page: the summary, then each chart.
    r.rows.fields = {QStringLiteral("見出し")};
    r.rows.values.push_back({QStringLiteral("集計結果")});
    for (const PrintedChart& chart : charts) {
        r.rows.values.push_back({chart.title});
    }

    // The period's ends and the print date as the call list prints them.
    const QString printed = core::dates::format(today, core::dates::printDatePattern(nengo));
    const QString period = core::dates::periodPattern(nengo);
    auto dateText = [period](const QDate& day) {
        return day.isValid() ? core::dates::format(day, period) : QString();
    };
    QStringList conditions;
    auto add = [&conditions](const char* caption, const QString& value) {
        if (!value.isEmpty()) {
            conditions << QString::fromUtf8(caption) + QStringLiteral("：") + value;
        }
    };
    add("顧客名", c.customer);
    // "なし" narrows nothing, so it is left out rather than printed as a condition.
    add("担当", c.staff == QStringLiteral("なし") ? QString() : c.staff);
    add("用件1", c.purpose1);
    add("用件2", c.purpose2);
    const QString conditionText = conditions.join(QStringLiteral("　"));
    // The period comes from the figures, not the conditions, so dates left empty print as the
    // first and last call's day; null dates print as empty text.
    const QString start = dateText(f.first), end = dateText(f.last);
    d.pageHeaderStep = [printed, start, end, conditionText](report::Band& header) {
        header.item(QStringLiteral("txt印刷日"))->text = printed;
        header.item(QStringLiteral("txt期間開始"))->text = start;
        header.item(QStringLiteral("txt期間終了"))->text = end;
        header.item(QStringLiteral("txt条件"))->text = conditionText;
    };
    const auto lines = summaryLines(f);
    // Lines and charts are captured by value, so the callbacks stay valid after this function's
    // arguments are gone.
    const QVector<PrintedChart> pictures = charts;
    d.detailStep = [lines, pictures](report::Band& band, const report::Row& row) {
        band.item(QStringLiteral("txt見出し"))->text =
            row.value(QStringLiteral("見出し")).toString();
        const bool summary = row.index() == 0;
        report::Item* pic = band.item(QStringLiteral("pic図"));
        pic->visible = !summary;
        // Row 1 takes chart 0 and so on; a row with no chart of its own keeps whatever picture the
        // item already holds.
        if (!summary && row.index() - 1 < pictures.size()) {
            pic->picture = pictures[row.index() - 1].picture;
        }
        for (int i = 0; i < kSummaryLines; ++i) {
            report::Item* l = band.item(QStringLiteral("txt項目%1").arg(i));
            report::Item* v = band.item(QStringLiteral("txt値%1").arg(i));
            const bool shown = summary && i < lines.size();
            l->visible = v->visible = shown;
            if (shown) {
                l->text = lines[i].first;
                v->text = lines[i].second;
            }
        }
    };
    return r;
}

} // namespace stats
