#pragma once
// Rpt統計: the statistics printed, a summary page and then one chart a page,
// each under the period, the conditions and the print date.

#include <QDate>
#include <QImage>
#include <QString>
#include <QVector>

#include "lists/report/report.h"
#include "stats/figures.h"

namespace stats {

struct PrintedChart {
    QString title;
    QImage picture;
};

// The summary's lines: a heading and its figure.
QVector<std::pair<QString, QString>> summaryLines(const Figures& f);

// The report's definition and the rows it runs over (one row a page).
struct TokeiReport {
    report::Definition definition;
    report::Rows rows;
};
TokeiReport Rpt統計(const Figures& f, const Conditions& c, const QVector<PrintedChart>& charts,
                    const QString& nengo, const QDate& today);

// The size a chart is drawn at for a page: the detail area's shape.
QSize printedChartSize();

} // namespace stats
