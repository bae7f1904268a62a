/*
 * Turns a report definition and its rows into pages measured in twips. layOut works out the paper,
 * columns, body area and rows per page into a Plan, and Document::page builds any one page from it
 * on demand. A page gets the header band, then the rows that fall on it placed across the columns
 * and down, then the footer, and last its page number and count. Text in labels and text boxes is
 * fitted to its box by shrinking the font in half-point steps down to a floor, then by drawing
 * lines narrower. onPaper lays the same plan out again for different device paper unless the
 * definition fixes the paper.
 */
#include "lists/report/layout.h"

#include "controls/common/vxcommon.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <cmath>

namespace report {
namespace {

void fontsOnce() {
    // A function-local static, so the font substitutes are installed once, before the first report
    // font is made.
    static const bool done = [] {
        vx::common::installFontSubstitutes();
        return true;
    }();
    (void)done;
}

// Room kept free at the end of a line: a printer's font may set the same
// text a little wider than the screen's measures it.
constexpr double kWidthReserve = 0.97;

// The text broken into lines no wider than width (twips) in that font:
// at the text's own line ends, at the places the script allows and, for a
// run without any, anywhere.
QStringList wrap(const QString& text, const QFont& font, double width) {
    QString t = text;
    // The pair is replaced first so that \r\n becomes one line break, not two.
    t.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    t.replace(QLatin1Char('\n'), QChar::LineSeparator);
    t.replace(QLatin1Char('\r'), QChar::LineSeparator);
    QTextLayout layout(t, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        QString part = t.mid(line.textStart(), line.textLength());
        // Trailing breaks, ASCII spaces and ideographic spaces are trimmed, so the returned lines
        // carry no trailing blanks.
        while (!part.isEmpty() && (part.back() == QChar::LineSeparator || part.back() == u' ' ||
                                   part.back() == QChar(0x3000))) {
            part.chop(1);
        }
        lines << part;
    }
    layout.endLayout();
    return lines;
}

QSize paperTwips(const QPageSize& size, QPageLayout::Orientation o) {
    // From millimetres: whole points would put A4 a few twips off.
    const QSizeF mm = size.size(QPageSize::Millimeter);
    QSize s(qRound(mm.width() * kTwipsPerInch / 25.4), qRound(mm.height() * kTwipsPerInch / 25.4));
    if (o == QPageLayout::Landscape) {
        // Landscape swaps width and height after rounding.
        s.transpose();
    }
    return s;
}

Placed place(const Item& i, int x, int y, int row) {
    Placed p;
    p.kind = i.kind;
    p.name = i.name;
    // Item positions are relative to the band, so the band's origin is added here.
    p.rect = QRect(x + i.left, y + i.top, i.width, i.height);
    p.text = i.text;
    p.font = i.font;
    p.size = i.size;
    p.bold = i.bold;
    p.align = i.align;
    p.row = row;
    // Labels and text boxes are fitted into their box and may get a smaller size and squeeze;
    // other kinds keep their text as one line, and empty text gives no lines.
    if ((i.kind == ItemKind::Label || i.kind == ItemKind::TextBox) && !i.text.isEmpty()) {
        const Fitted f = fitText(i.text, i.font, i.size, i.bold, p.rect.size());
        p.size = f.size;
        p.lines = f.lines;
        p.squeeze = f.squeeze;
    } else if (!i.text.isEmpty()) {
        p.lines = QStringList{i.text};
    }
    p.picture = i.picture;
    return p;
}

void placeBand(const Band& band, int x, int y, int row, Page& page) {
    for (const Item& i : band.items) {
        if (i.visible) {
            page.items << place(i, x, y, row);
        }
    }
}

} // namespace

QFont reportFont(const QString& family, double points, bool bold) {
    fontsOnce();
    QFont f(family);
    // Using points times 20 as the pixel size makes one pixel a twip, so the measures taken here
    // compare directly with box sizes in twips.
    f.setPixelSize(std::max(1, qRound(points * 20)));
    f.setBold(bold);
    // Outlines as designed, so the same text measures alike on every device.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

double lineHeight(const QString& family, double points, bool bold) {
    return QFontMetricsF(reportFont(family, points, bold)).height();
}

Fitted fitText(const QString& text, const QString& family, double points, bool bold, QSize box) {
    // A box 1000 twips wide gives 970 twips for text.
    const double width = std::max(1, box.width()) * kWidthReserve;
    const bool oneLine = !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'));
    // Text without line breaks that fits on one line keeps its size and is not wrapped.
    if (oneLine &&
        QFontMetricsF(reportFont(family, points, bold)).horizontalAdvance(text) <= width) {
        return {points, {text}, 1.0};
    }
    // A box made for one line keeps one line at least, whatever the font's
    // line height.
    auto linesFor = [&](double size) {
        return std::max(1, int(std::floor(box.height() / lineHeight(family, size, bold))));
    };
    const double floor = std::min(points, kFloorPoints);
    // Tries the starting size, then each half point less while at or above the floor: from 10 with
    // a floor of 8 that is 10, 9.5, 9, 8.5 and 8; a size already below kFloorPoints is tried only
    // as it is.
    for (double size = points; size > floor - 0.01; size -= 0.5) {
        const double s = std::max(size, floor);
        const QStringList lines = wrap(text, reportFont(family, s, bold), width);
        if (lines.size() <= linesFor(s)) {
            return {s, lines, 1.0};
        }
    }
    // At the floor: the lines drawn narrower until the text fits the lines
    // the box holds.
    const int room = linesFor(floor);
    const QFont font = reportFont(family, floor, bold);
    // Each try wraps as if lines were width/squeeze wide, so at 0.5 a line holds twice the text
    // and is drawn at half width.
    for (double squeeze = 0.95; squeeze > 0.04; squeeze -= 0.05) {
        const QStringList lines = wrap(text, font, width / squeeze);
        if (lines.size() <= room) {
            return {floor, lines, squeeze};
        }
    }
    // When no squeeze tried fits, the lines wrapped for 0.05 come back even if there are more than
    // the box holds.
    return {floor, wrap(text, font, width / 0.05), 0.05};
}

QVector<const Placed*> Page::named(const QString& name) const {
    // The pointers point into items and hold only while this page's items stay unchanged.
    QVector<const Placed*> out;
    for (const Placed& p : items) {
        if (p.name == name) {
            out << &p;
        }
    }
    return out;
}

struct Document::Plan {
    Definition def;
    Rows rows;
    int left = 0;
    int columns = 1;
    int columnWidth = 0;
    int bodyTop = 0;
    int bodyBottom = 0;
    int rowHeight = 1;
    int perPage = 1;
};

Document layOut(const Definition& def, const Rows& rows, const QPageSize& devicePaper) {
    Document doc;
    doc.title = def.title;
    doc.orientation = def.page.orientation;
    doc.pageSize = def.page.paper ? QPageSize(*def.page.paper) : devicePaper;
    doc.paper = paperTwips(doc.pageSize, doc.orientation);

    auto plan = std::make_shared<Document::Plan>();
    plan->def = def;
    plan->rows = rows;
    const PageSetup& ps = def.page;
    plan->left = ps.left;
    // A set printable width wins; otherwise the paper width less both margins, never below 0.
    const int width = ps.printableWidth > 0 ? ps.printableWidth
                                            : std::max(0, doc.paper.width() - ps.left - ps.right);
    plan->columns = std::max(1, def.detail.columns);
    // Integer division: 10000 twips over 3 columns gives 3333 per column.
    plan->columnWidth = width / plan->columns;
    plan->bodyTop = ps.top + def.pageHeader.height;
    plan->bodyBottom = doc.paper.height() - ps.bottom - def.pageFooter.height;
    // A band taller than the page still gets one line per page rather than none.
    plan->rowHeight = std::max(1, def.detail.height);
    // A body 12000 twips high with rows 300 high gives 40 lines; a page holds that many times the
    // column count.
    const int linesPerPage = std::max(1, (plan->bodyBottom - plan->bodyTop) / plan->rowHeight);
    plan->perPage = linesPerPage * plan->columns;
    // Rounds up: 85 rows at 40 per page give 3 pages; no rows still give 1 page.
    doc.pageCount_ = std::max(1, (rows.count() + plan->perPage - 1) / plan->perPage);
    doc.plan_ = std::move(plan);
    return doc;
}

bool Document::fixedPaper() const {
    return plan_ && plan_->def.page.paper.has_value();
}

Document Document::onPaper(const QPageSize& devicePaper) const {
    // The same document comes back when there is no plan, the paper is fixed, the device paper is
    // invalid or the size is the same.
    if (!plan_ || fixedPaper() || !devicePaper.isValid() || devicePaper.isEquivalentTo(pageSize)) {
        return *this;
    }
    return layOut(plan_->def, plan_->rows, devicePaper);
}

Page Document::page(int index) const {
    Page page;
    if (!plan_ || index < 0 || index >= pageCount_) {
        return page;
    }
    const Plan& plan = *plan_;
    const Definition& def = plan.def;
    // The header is copied, so pageHeaderStep changes only this page's header, never the
    // definition.
    Band header = def.pageHeader;
    if (def.pageHeaderStep) {
        def.pageHeaderStep(header);
    }
    placeBand(header, plan.left, def.page.top, -1, page);
    // Page 2 with 40 per page holds rows 80 to 119, cut short at the last row.
    const int first = index * plan.perPage;
    const int last = std::min(plan.rows.count(), first + plan.perPage);
    for (int r = first; r < last; ++r) {
        const int slot = r - first;
        const int x = plan.left + (slot % plan.columns) * plan.columnWidth;
        const int y = plan.bodyTop + (slot / plan.columns) * plan.rowHeight;
        Band detail = def.detail;
        for (Item& i : detail.items) {
            // Text boxes bound to a field get the row's value first, and detailStep may then
            // change them.
            if (i.kind == ItemKind::TextBox && !i.field.isEmpty()) {
                i.text = defaultText(plan.rows.value(r, i.field));
            }
        }
        if (def.detailStep) {
            def.detailStep(detail, Row(plan.rows, r));
        }
        placeBand(detail, x, y, r, page);
    }
    placeBand(def.pageFooter, plan.left, plan.bodyBottom, -1, page);
    // Numbers are filled after all bands are placed, counting pages from 1.
    for (Placed& item : page.items) {
        if (item.kind == ItemKind::PageNumber) {
            item.text = QString::number(index + 1);
        } else if (item.kind == ItemKind::PageCount) {
            item.text = QString::number(pageCount_);
        }
    }
    return page;
}

} // namespace report
