#pragma once
// The charts of the statistics screen and their tables of figures, made
// from the figures alone: the screen shows them, the printed report draws
// the same charts as pictures.

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

#include "stats/figures.h"

class QChart;

namespace stats {

enum class ChartId { OverTime, WeekHour, TopCallers, Purpose1, Purpose2, Staff, Kinds };
inline constexpr ChartId kCharts[] = {ChartId::OverTime, ChartId::WeekHour, ChartId::TopCallers,
                                      ChartId::Purpose1, ChartId::Purpose2, ChartId::Staff,
                                      ChartId::Kinds};

// The chart's heading, and the name its view and table carry ("Chart" and
// "Grid" before it).
QString chartTitle(ChartId id, const Figures& f);
QString chartName(ChartId id);

struct Table {
    QStringList headers;
    QVector<QStringList> rows;
};
Table tableOf(ChartId id, const Figures& f);

// A new chart of the figures. Hovering a bar (or a cell of the weekday ×
// hour grid) shows its value as a tooltip.
QChart* makeChart(ChartId id, const Figures& f);

// What hovering shows: the bar's category, its series and its value.
QString hoverText(const QString& category, const QString& series, int value);

// The chart laid out at the given size and drawn at scale times as many
// pixels, for printing.
QImage chartPicture(ChartId id, const Figures& f, const QSize& size, double scale = 2);

} // namespace stats
