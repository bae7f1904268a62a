#pragma once
// Pagination of a report: every item placed on its page in twips from the
// paper's top-left corner, texts final (page numbers and the page count
// included). Computed once, then drawn on any device by the painter.

#include <QFont>
#include <QPageSize>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

#include "lists/report/report.h"

namespace report {

struct Placed {
    ItemKind kind = ItemKind::Label;
    QString name;
    QRect rect; // twips; a line runs from rect.topLeft() to rect.topLeft() + (width, height)
    QString text;
    QString font;
    double size = 12; // points: the item's size, or less where its text had to shrink
    bool bold = false;
    Qt::Alignment align = Qt::AlignLeft;
    int row = -1; // the source row of a detail item
    // The text as it prints inside rect, one entry a line (see fitText).
    QStringList lines;
    // Below 1 when even the smallest size needed the lines drawn narrower.
    double squeeze = 1.0;
    QImage picture;
};

// The smallest size a text shrinks to before its lines are drawn narrower.
constexpr double kFloorPoints = 6.0;

// The font of a report text with its size in twips (20 a point), as the
// painter and the fitting both measure it.
QFont reportFont(const QString& family, double points, bool bold);

// How a text prints in a box of the given size in twips: whole, never cut.
// At its own size on one line when it fits; else broken into as many lines
// as the box is high enough for and, where that is not enough, smaller by
// half points down to kFloorPoints; at the floor its lines are drawn
// narrower (squeeze) until they fit. Line ends in the text are kept.
struct Fitted {
    double size = 12;
    QStringList lines;
    double squeeze = 1.0;
};
Fitted fitText(const QString& text, const QString& family, double points, bool bold, QSize box);
// The height of one line at that size, in twips.
double lineHeight(const QString& family, double points, bool bold);

struct Page {
    QVector<Placed> items;
    // Items of one name on this page, in placing order.
    QVector<const Placed*> named(const QString& name) const;
};

// The finished report. Bands have fixed heights, so the page count is known
// at once; each page is placed when it is asked for, so a report of
// thousands of pages opens as fast as one of a single page.
class Document {
public:
    QString title;
    QSize paper; // twips, oriented
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QPageSize pageSize;

    int pageCount() const { return pageCount_; }
    // The page's items, numbered from 0; an empty page outside the report.
    Page page(int index) const;

    // Whether the report names its paper (labels print on their A4 sheets)
    // rather than taking the device's.
    bool fixedPaper() const;
    // The same report laid out again on that paper; unchanged when its
    // paper is fixed or is that paper already.
    Document onPaper(const QPageSize& devicePaper) const;

private:
    friend Document layOut(const Definition&, const Rows&, const QPageSize&);
    struct Plan;
    std::shared_ptr<const Plan> plan_;
    int pageCount_ = 0;
};

constexpr int kTwipsPerInch = 1440;

// Lays the rows out on the definition's paper, or on devicePaper when the
// definition leaves the paper to the device. A report without rows still
// has one page, with its header and footer.
Document layOut(const Definition& def, const Rows& rows,
                const QPageSize& devicePaper = QPageSize(QPageSize::A4));

} // namespace report
