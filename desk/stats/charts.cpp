/*
 * Builds Qt Charts charts and plain tables from a Figures value, one of each per ChartId.
 * makeChart picks the builder: overTimeChart stacks done and not-done bars per period,
 * weekHourChart draws the weekday × hour grid as square scatter markers in shade steps, and
 * countChart draws horizontal bars of counts (the caller kinds through kindCounts, the other lists
 * through countsOf). Headings and names come from the kChartTexts table through chartText, and
 * tableOf lays out the same figures as headers and rows with totals or shares. chartPicture puts a
 * chart in a scene, lays it out, fires plotAreaChanged so the grid can size its cells, then
 * renders it to an image.
 */
#include "stats/charts.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QCursor>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QHorizontalBarSeries>
#include <QImage>
#include <QLegend>
#include <QLegendMarker>
#include <QPainter>
#include <QScatterSeries>
#include <QStackedBarSeries>
#include <QToolTip>
#include <QValueAxis>

namespace stats {
namespace {

const QColor kDone(0x5b, 0x7d, 0xa8);
const QColor kNotDone(0xe8, 0x8a, 0x2e);
const QColor kBar(0x4f, 0x86, 0x4f);

// Gives "-" when the whole is zero or less, so no division by zero happens. For example, 1 of 3
// gives "33.3%" and 1 of 3000 gives "<0.1%" instead of "0.0%".
QString percent(int part, int whole) {
    if (whole <= 0) {
        return QStringLiteral("-");
    }
    const double p = 100.0 * part / whole;
    // A share too small for one decimal still shows that it is there.
    return p > 0 && p < 0.05 ? QStringLiteral("<0.1%")
                             : QString::number(p, 'f', 1) + QLatin1Char('%');
}

// Builds one Count per caller kind, in kind order (0 to KindCount-1), labelled by kindLabel.
QVector<Count> kindCounts(const Figures& f) {
    QVector<Count> out;
    for (int k = 0; k < KindCount; ++k) {
        out.push_back({kindLabel(k), f.kinds[k]});
    }
    return out;
}

// Returns a pointer into f, so it is only valid while f lives. Other ids give null; makeChart and
// tableOf handle OverTime and WeekHour in their own cases and take Kinds from kindCounts.
const QVector<Count>* countsOf(ChartId id, const Figures& f) {
    switch (id) {
    case ChartId::TopCallers:
        return &f.topCallers;
    case ChartId::Purpose1:
        return &f.purpose1;
    case ChartId::Purpose2:
        return &f.purpose2;
    case ChartId::Staff:
        return &f.staff;
    default:
        return nullptr;
    }
}

// The first column's heading in tableOf for the count charts; any other id, including Kinds, gets
// "区分".
QString countHeading(ChartId id) {
    switch (id) {
    case ChartId::TopCallers:
        return QStringLiteral("顧客名");
    case ChartId::Purpose1:
        return QStringLiteral("用件1");
    case ChartId::Purpose2:
        return QStringLiteral("用件2");
    case ChartId::Staff:
        return QStringLiteral("担当");
    default:
        return QStringLiteral("区分");
    }
}

// The tip shows at the mouse position, not at the hovered item.
void showTip(const QString& text) {
    QToolTip::showText(QCursor::pos(), text);
}

// The look every chart shares. With animation off, bars are drawn at their final size at once,
// which matters when chartPicture renders right after building.
QChart* newChart(const QString& title) {
    auto* chart = new QChart;
    chart->setTitle(title);
    QFont tf = chart->titleFont();
    tf.setPointSize(12);
    tf.setBold(true);
    chart->setTitleFont(tf);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(4, 4, 4, 4));
    return chart;
}

// Bars of counts, the largest on top; each bar says its value.
QChart* countChart(const QString& title, const QString& series, const QVector<Count>& counts,
                   int total) {
    // total is the base for the share shown in each bar's tooltip.
    QChart* chart = newChart(title);
    auto* set = new QBarSet(series);
    set->setColor(kBar);
    set->setLabelColor(Qt::black);
    QStringList categories;
    // A horizontal bar series puts its first category at the bottom, so appending in reverse puts
    // the first count (the largest, for lists sorted most calls first) on top. The set and the
    // categories get the same order, so a hover index names its own category.
    for (auto it = counts.crbegin(); it != counts.crend(); ++it) {
        *set << it->calls;
        categories << it->label;
    }
    auto* bars = new QHorizontalBarSeries;
    bars->append(set);
    bars->setLabelsVisible(true);
    bars->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    bars->setBarWidth(0.7);
    chart->addSeries(bars);
    auto* y = new QBarCategoryAxis;
    y->append(categories);
    y->setTruncateLabels(false);
    chart->addAxis(y, Qt::AlignLeft);
    bars->attachAxis(y);
    auto* x = new QValueAxis;
    // For example, a largest count of 20 gives a range of 0–25 before rounding, and 2 gives the
    // floor of 5; applyNiceNumbers may then widen the ends.
    int most = 0;
    for (const Count& c : counts) {
        most = std::max(most, c.calls);
    }
    // Room beyond the longest bar for its value.
    // At least five, so that every tick is a whole number.
    x->setRange(0, std::max(5, int(most * 1.15) + 1));
    x->setLabelFormat(QStringLiteral("%d"));
    x->applyNiceNumbers();
    chart->addAxis(x, Qt::AlignBottom);
    bars->attachAxis(x);
    chart->legend()->hide();
    // The handler keeps its own copy of the labels, so it still works after the Figures are gone.
    // With chart as context the connection ends when the chart is deleted. Leaving a bar, or an
    // index out of range, hides the tip.
    QObject::connect(bars, &QAbstractBarSeries::hovered, chart,
                     [categories, total](bool on, int index, QBarSet* barset) {
                         if (!on || index < 0 || index >= categories.size()) {
                             QToolTip::hideText();
                             return;
                         }
                         const int v = int(barset->at(index));
                         showTip(hoverText(categories[index], barset->label(), v) +
                                 QStringLiteral("（") + percent(v, total) + QStringLiteral("）"));
                     });
    return chart;
}

// Each period is one stacked bar: done below, not done above, so its height is the period's calls.
QChart* overTimeChart(const Figures& f, const QString& title) {
    QChart* chart = newChart(title);
    auto* done = new QBarSet(QStringLiteral("済"));
    auto* notDone = new QBarSet(QStringLiteral("未済"));
    done->setColor(kDone);
    notDone->setColor(kNotDone);
    QStringList categories;
    int most = 0;
    for (const Bar& b : f.overTime) {
        *done << b.done;
        *notDone << b.notDone();
        categories << b.label;
        // most is the tallest stacked bar, which is what the value axis must reach.
        most = std::max(most, b.calls);
    }
    auto* bars = new QStackedBarSeries;
    bars->append(done);
    bars->append(notDone);
    bars->setBarWidth(0.8);
    chart->addSeries(bars);
    auto* x = new QBarCategoryAxis;
    x->append(categories);
    x->setTruncateLabels(false);
    // More than 16 periods turn the labels upright, and more than 40 shrink them to 7 points, so
    // every label stays whole.
    x->setLabelsAngle(categories.size() > 16 ? -90 : 0);
    QFont small = x->labelsFont();
    small.setPointSize(categories.size() > 40 ? 7 : 8);
    x->setLabelsFont(small);
    chart->addAxis(x, Qt::AlignBottom);
    bars->attachAxis(x);
    auto* y = new QValueAxis;
    // At least 5, so every tick of a %d axis is a whole number even with few calls.
    y->setRange(0, std::max(5, most));
    y->setLabelFormat(QStringLiteral("%d"));
    y->applyNiceNumbers();
    chart->addAxis(y, Qt::AlignLeft);
    bars->attachAxis(y);
    chart->legend()->setAlignment(Qt::AlignTop);
    // A copy, so the tooltip's "／計" total per period outlives f.
    const QVector<Bar> periods = f.overTime;
    QObject::connect(bars, &QAbstractBarSeries::hovered, chart,
                     [periods](bool on, int index, QBarSet* barset) {
                         if (!on || index < 0 || index >= periods.size()) {
                             QToolTip::hideText();
                             return;
                         }
                         const Bar& b = periods[index];
                         showTip(hoverText(b.label, barset->label(), int(barset->at(index))) +
                                 QStringLiteral("／計 %1").arg(b.calls));
                     });
    return chart;
}

// Weekday × hour: a square per cell, its shade one of a few steps of the
// busiest cell's count. Each step is a series of square markers sized to
// the plot area.
QChart* weekHourChart(const Figures& f, const QString& title) {
    QChart* chart = newChart(title);
    int most = 0;
    for (const auto& day : f.weekHour) {
        for (int n : day) {
            most = std::max(most, n);
        }
    }
    constexpr int kShades = 6;
    // The largest count a step holds (the shade of each cell below keeps to it).
    auto topOf = [most](int s) { return s == 0 ? 0 : (most * s + kShades - 2) / (kShades - 1); };
    QVector<QScatterSeries*> shades;
    for (int s = 0; s < kShades; ++s) {
        auto* series = new QScatterSeries;
        series->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
        // Steps 1 to 5 get light values 207 down to 55, a red that darkens with each step. Step 0
        // (no calls) is a separate grey.
        const int light = 245 - s * 38;
        series->setColor(s == 0 ? QColor(240, 240, 240) : QColor(255, light, light * 3 / 4));
        series->setBorderColor(Qt::white);
        series->setName(s == 0 ? QStringLiteral("0") : QStringLiteral("～%1").arg(topOf(s)));
        shades << series;
    }
    for (int d = 0; d < 7; ++d) {
        for (int h = 0; h < 24; ++h) {
            const int n = f.weekHour[d][h];
            const int shade =
                n == 0 || most == 0 ? 0 : 1 + std::min(kShades - 2, (n - 1) * (kShades - 1) / most);
            // x is the hour and y is 6 − d. Weekday 0, which weekdayName gives as "日", sits at y
            // 6, the top row.
            shades[shade]->append(h, 6 - d); // Sunday on top
        }
    }
    auto* x = new QCategoryAxis;
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    for (int h = 0; h < 24; ++h) {
        x->append(QString::number(h), h);
    }
    // Half a step beyond 0 and 23, so each cell is centred on its hour label.
    x->setRange(-0.5, 23.5);
    x->setGridLineVisible(false);
    // In a narrow window the axis would cut the hours "10" to "23" to
    // "..."; each still fits its cell whole.
    x->setTruncateLabels(false);
    auto* y = new QCategoryAxis;
    y->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // Labels are added in the same 6 − d order as the cells, so each row reads its own weekday.
    for (int d = 6; d >= 0; --d) {
        y->append(weekdayName(d), 6 - d);
    }
    y->setRange(-0.5, 6.5);
    y->setGridLineVisible(false);
    y->setTruncateLabels(false);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    // A copy for the tooltips; hovering maps the point back to its cell by rounding.
    const auto cells = f.weekHour;
    for (QScatterSeries* s : shades) {
        chart->addSeries(s);
        s->attachAxis(x);
        s->attachAxis(y);
        QObject::connect(s, &QScatterSeries::hovered, chart, [cells](const QPointF& p, bool on) {
            const int h = qRound(p.x());
            const int d = 6 - qRound(p.y());
            if (!on || h < 0 || h > 23 || d < 0 || d > 6) {
                QToolTip::hideText();
                return;
            }
            showTip(hoverText(weekdayName(d) + QStringLiteral("曜 %1時台").arg(h),
                              QStringLiteral("着信"), cells[d][h]));
        });
    }
    // With few calls several steps end at the same count and no cell can
    // fall in the later ones: the legend names each count once.
    for (int s = 1; s < kShades; ++s) {
        // For example, with most 3 the steps end at 1, 2, 2, 3 and 3, so the markers of steps 3
        // and 5 are hidden.
        if (topOf(s) <= topOf(s - 1)) {
            for (QLegendMarker* marker : chart->legend()->markers(shades[s])) {
                marker->setVisible(false);
            }
        }
    }
    chart->legend()->setAlignment(Qt::AlignRight);
    // Each square takes the smaller of a cell's width and height, less 2 for a white gap, and
    // never less than 4. A 480 × 210 plot area gives min(20, 30) − 2 = 18.
    auto fit = [chart, shades] {
        const QRectF area = chart->plotArea();
        const qreal size = std::max<qreal>(4, std::min(area.width() / 24, area.height() / 7) - 2);
        for (QScatterSeries* s : shades) {
            s->setMarkerSize(size);
        }
    };
    // Rerun on every layout change. chartPicture emits this signal once itself before drawing.
    QObject::connect(chart, &QChart::plotAreaChanged, chart, fit);
    return chart;
}

} // namespace

// For example, "月曜 9時台", "着信" and 12 give "月曜 9時台 着信: 12件".
QString hoverText(const QString& category, const QString& series, int value) {
    return QStringLiteral("%1 %2: %3件").arg(category, series).arg(value);
}

namespace {

// Each chart's name (its view and table carry it) and its heading; the
// heading over time names its step, the top callers' their number.
struct ChartText {
    ChartId id;
    const char* name;
    const char* title;
};
// OverTime has no fixed heading because chartTitle names its step before it looks at this table.
// The TopCallers heading's %1 takes kTopCallers.
constexpr ChartText kChartTexts[] = {
    {ChartId::OverTime, "件数推移", nullptr},
    {ChartId::WeekHour, "曜日時間帯", "曜日・時間帯別着信件数"},
    {ChartId::TopCallers, "顧客上位", "着信の多い顧客（上位%1）"},
    {ChartId::Purpose1, "用件1", "用件1別着信件数"},
    {ChartId::Purpose2, "用件2", "用件2別着信件数"},
    {ChartId::Staff, "担当", "担当別着信件数"},
    {ChartId::Kinds, "発信者区分", "発信者区分別着信件数"},
};

// A linear search over the seven entries; null for an id the table does not hold.
const ChartText* chartText(ChartId id) {
    for (const ChartText& t : kChartTexts) {
        if (t.id == id) {
            return &t;
        }
    }
    return nullptr;
}

} // namespace

// An empty string when the id has no entry.
QString chartName(ChartId id) {
    const ChartText* t = chartText(id);
    return t ? QString::fromUtf8(t->name) : QString();
}

QString chartTitle(ChartId id, const Figures& f) {
    if (id == ChartId::OverTime) {
        return f.step == Step::Day    ? QStringLiteral("日別着信件数")
               : f.step == Step::Week ? QStringLiteral("週別着信件数")
                                      : QStringLiteral("月別着信件数");
    }
    const ChartText* t = chartText(id);
    if (!t) {
        return {};
    }
    const QString title = QString::fromUtf8(t->title);
    return id == ChartId::TopCallers ? title.arg(kTopCallers) : title;
}

// The same figures as the chart, as text: headers first, then one QStringList per row, in the
// header order.
Table tableOf(ChartId id, const Figures& f) {
    Table t;
    switch (id) {
    case ChartId::OverTime:
        t.headers = {QStringLiteral("期間"), QStringLiteral("件数"), QStringLiteral("済"),
                     QStringLiteral("未済")};
        for (const Bar& b : f.overTime) {
            t.rows.push_back({b.label, QString::number(b.calls), QString::number(b.done),
                              QString::number(b.notDone())});
        }
        // The total row is taken from f.calls and f.done rather than summed from the bars.
        t.rows.push_back({QStringLiteral("計"), QString::number(f.calls), QString::number(f.done),
                          QString::number(f.calls - f.done)});
        break;
    // Twenty-four hour rows, each with a column per weekday and the hour's total. A last row holds
    // each day's total and the grand total.
    case ChartId::WeekHour: {
        t.headers << QStringLiteral("時");
        for (int d = 0; d < 7; ++d) {
            t.headers << weekdayName(d);
        }
        t.headers << QStringLiteral("計");
        std::array<int, 7> perDay{};
        for (int h = 0; h < 24; ++h) {
            QStringList row{QString::number(h)};
            int sum = 0;
            for (int d = 0; d < 7; ++d) {
                row << QString::number(f.weekHour[d][h]);
                sum += f.weekHour[d][h];
                perDay[d] += f.weekHour[d][h];
            }
            row << QString::number(sum);
            t.rows.push_back(row);
        }
        QStringList last{QStringLiteral("計")};
        int all = 0;
        for (int n : perDay) {
            last << QString::number(n);
            all += n;
        }
        last << QString::number(all);
        t.rows.push_back(last);
        break;
    }
    case ChartId::Kinds:
    default: {
        // Shares are of all calls (f.calls). TopCallers gets a rank column first, counting from 1
        // in list order.
        const QVector<Count> counts = id == ChartId::Kinds ? kindCounts(f) : *countsOf(id, f);
        t.headers = {countHeading(id), QStringLiteral("件数"), QStringLiteral("割合")};
        if (id == ChartId::TopCallers) {
            t.headers.prepend(QStringLiteral("順位"));
        }
        int rank = 0;
        for (const Count& c : counts) {
            QStringList row{c.label, QString::number(c.calls), percent(c.calls, f.calls)};
            if (id == ChartId::TopCallers) {
                row.prepend(QString::number(++rank));
            }
            t.rows.push_back(row);
        }
        break;
    }
    }
    return t;
}

// Returns a new chart with no parent; whoever takes it must own it, as chartPicture's scene does.
QChart* makeChart(ChartId id, const Figures& f) {
    const QString title = chartTitle(id, f);
    switch (id) {
    case ChartId::OverTime:
        return overTimeChart(f, title);
    case ChartId::WeekHour:
        return weekHourChart(f, title);
    case ChartId::Kinds:
        return countChart(title, QStringLiteral("着信"), kindCounts(f), f.calls);
    default:
        return countChart(title, QStringLiteral("着信"), *countsOf(id, f), f.calls);
    }
}

// The chart is laid out at size but the image is size × scale pixels; 600 × 400 at scale 2 gives
// 1200 × 800. render maps the size-sized scene area onto the whole image, so text and lines grow
// with the scale.
QImage chartPicture(ChartId id, const Figures& f, const QSize& size, double scale) {
    QGraphicsScene scene;
    QChart* chart = makeChart(id, f);
    scene.addItem(chart); // the scene owns it from here
    chart->resize(size);
    // Laying out now computes the plot area before the signal below reports it.
    if (chart->layout()) {
        chart->layout()->activate();
    }
    // The weekday × hour cells take their size from the laid-out plot area.
    emit chart->plotAreaChanged(chart->plotArea());
    QImage image((QSizeF(size) * scale).toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    scene.render(&painter, QRectF(QPointF(0, 0), QSizeF(image.size())),
                 QRectF(QPointF(0, 0), QSizeF(size)));
    // The painter is ended before returning. The scene is destroyed when the function returns, and
    // it takes the chart with it.
    painter.end();
    return image;
}

} // namespace stats
