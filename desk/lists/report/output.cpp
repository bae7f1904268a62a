/*
 * Turns a laid-out Document into output. paintPage draws one page's items in twips, and
 * renderPage, writePdf and printOn each scale a painter to their device and call it page by page.
 * printDocument goes through the replaceable Printing hooks: setUp picks the default printer, then
 * the report's orientation and paper are set, the dialog optionally runs, and the report is laid
 * out again on the paper the printer ends with before drawing. A PDF is laid out on A4 unless the
 * report fixes its paper, and its file is committed only after every page is drawn.
 */
#include "lists/report/output.h"

#include "controls/common/vxcommon.h"
#include "ui/showmsg.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>

namespace report {
namespace {

// Built by reportFont, the same function the fitting measures with, so lines fitted in the layout
// take the same width when drawn.
QFont itemFont(const Placed& p) {
    // Sizes in twips: the painter works in twips.
    return reportFont(p.font, p.size, p.bold);
}

// The item's lines one under the other inside its box, each aligned as the
// item is; lines drawn narrower are scaled across from the box's left edge.
void drawLines(QPainter& painter, const Placed& p) {
    // Each line gets a slot of lineHeight at the item's size; line i starts i * h below the box's
    // top.
    const double h = lineHeight(p.font, p.size, p.bold);
    // Only the horizontal part of the item's alignment is kept, and each line starts at the top of
    // its own slot; TextDontClip lets glyphs run past the slot, while the clip set by paintPage
    // still bounds the box.
    const int flags = int(p.align & Qt::AlignHorizontal_Mask) | Qt::AlignTop | Qt::TextSingleLine |
                      Qt::TextDontClip;
    painter.save();
    // Drawing relative to the box's top-left corner makes the horizontal scale below squeeze from
    // the box's left edge rather than from the paper's origin.
    painter.translate(p.rect.left(), p.rect.top());
    if (p.squeeze < 1.0) {
        painter.scale(p.squeeze, 1.0);
    }
    // The slot is widened by the inverse of the squeeze so that, once scaled, it spans the box
    // again: a 2000-twip box at squeeze 0.8 gets 2500-twip slots, drawn 2000 twips wide.
    const double width = p.rect.width() / p.squeeze;
    for (int i = 0; i < p.lines.size(); ++i) {
        painter.drawText(QRectF(0, i * h, width, h), flags, p.lines[i]);
    }
    painter.restore();
}

QPageLayout pageLayoutOf(const Document& doc) {
    // Zero margins, because item positions already count from the paper's corner and any margin
    // would shift them.
    return QPageLayout(doc.pageSize, doc.orientation, QMarginsF(0, 0, 0, 0));
}

// Pages are drawn in order, and newPage is called before every page but the first so no blank page
// leads. The scale converts twips to device units and is undone by restore after each page.
bool drawAll(const Document& doc, QPagedPaintDevice& device, QPainter& painter, double scale,
             const std::function<void()>& newPage) {
    for (int i = 0; i < doc.pageCount(); ++i) {
        if (i > 0) {
            newPage();
        }
        painter.save();
        painter.scale(scale, scale);
        paintPage(painter, doc.page(i));
        painter.restore();
    }
    return true;
}

// A picture scaled into its box, its shape kept and its middle on the box's.
void paintPicture(QPainter& painter, const Placed& p) {
    const QSizeF source = p.picture.size();
    // An empty image or an empty box draws nothing.
    if (source.isEmpty() || p.rect.isEmpty()) {
        return;
    }
    // A 400×300 image in a 2000×1000 box scales by the smaller factor to 1333×1000, and centring
    // leaves about 333 twips free on each side.
    const QSizeF fitted = source.scaled(p.rect.size(), Qt::KeepAspectRatio);
    QRectF target(QPointF(0, 0), fitted);
    target.moveCenter(QRectF(p.rect).center());
    painter.drawImage(target, p.picture);
}

} // namespace

void paintPage(QPainter& painter, const Page& page) {
    // One pen for all frames and lines, with no brush, so rectangles stay outlines; its width is
    // in the painter's units, which are twips once the caller has scaled it.
    QPen pen(Qt::black);
    pen.setWidth(15); // about a quarter of a millimetre
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const Placed* current = nullptr; // the item whose font the painter has
    for (const Placed& p : page.items) {
        switch (p.kind) {
        case ItemKind::Rectangle:
            painter.drawRect(p.rect);
            break;
        case ItemKind::Line:
            painter.drawLine(p.rect.topLeft(),
                             p.rect.topLeft() + QPoint(p.rect.width(), p.rect.height()));
            break;
        case ItemKind::Picture:
            paintPicture(painter, p);
            break;
        default:
            // Labels, text boxes, page numbers and page counts land here; an item with empty text
            // draws nothing and leaves the painter's font as it was.
            if (!p.text.isEmpty()) {
                // Most items share a few fonts: switch only when it changes.
                if (!current || current->font != p.font || current->size != p.size ||
                    current->bold != p.bold) {
                    // current points into page.items, which stays alive for the whole loop, so the
                    // next item can compare its font with the one already set.
                    painter.setFont(itemFont(p));
                    current = &p;
                }
                // Page numbers and counts print their text rather than fitted lines, with the
                // item's full alignment and no clip.
                if (p.kind == ItemKind::PageNumber || p.kind == ItemKind::PageCount) {
                    // A page number of more digits than its box was made for
                    // still prints whole rather than losing its last digits.
                    painter.drawText(
                        p.rect, int(p.align) | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip,
                        p.text);
                } else {
                    // The lines were fitted to the box; the clip only keeps a
                    // printer's wider glyphs off the neighbouring label.
                    painter.save();
                    // Intersecting keeps any clip the caller already set instead of replacing it;
                    // the save before and the restore after drop this item's clip again so it does
                    // not narrow the next item.
                    if (painter.hasClipping()) {
                        painter.setClipRect(p.rect, Qt::IntersectClip);
                    } else {
                        painter.setClipRect(p.rect);
                    }
                    drawLines(painter, p);
                    painter.restore();
                }
            }
            break;
        }
    }
}

QImage renderPage(const Document& doc, int page, double dpi) {
    const double scale = dpi / kTwipsPerInch;
    // At least one pixel each way, so a zero-sized paper or a tiny dpi still yields a valid image.
    QImage image(std::max(1, qRound(doc.paper.width() * scale)),
                 std::max(1, qRound(doc.paper.height() * scale)), QImage::Format_RGB32);
    image.fill(Qt::white);
    // A page outside the report comes back as blank white paper of the report's size.
    if (page < 0 || page >= doc.pageCount()) {
        return image;
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(scale, scale);
    paintPage(painter, doc.page(page));
    return image;
}

bool writePdf(const Document& shown, const QString& path, QString* error) {
    // The report is laid out again on A4, and keeps its own paper only when it names one, so a
    // preview laid out on the printer's paper still saves as A4.
    const Document doc = shown.onPaper(QPageSize(QPageSize::A4));
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed write
    // leaves any existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error) {
            *error = path;
        }
        return false;
    }
    {
        QPdfWriter writer(&file);
        writer.setTitle(doc.title);
        writer.setCreator(QStringLiteral("RBCTI Pro"));
        // With the resolution at twips per inch, one device unit is one twip and pages draw at
        // scale 1.0.
        writer.setResolution(kTwipsPerInch);
        writer.setPageLayout(pageLayoutOf(doc));
        QPainter painter;
        if (!painter.begin(&writer)) {
            // Discards the temporary file, so nothing replaces path.
            file.cancelWriting();
            if (error) {
                *error = path;
            }
            return false;
        }
        drawAll(doc, writer, painter, 1.0, [&] { writer.newPage(); });
        painter.end();
    }
    if (!file.commit()) {
        if (error) {
            *error = path;
        }
        return false;
    }
    return true;
}

bool printOn(const Document& doc, QPrinter& printer, QString* error) {
    // Full-page mode puts the painter's origin at the paper's corner rather than at the printable
    // area's, which matches twips counted from the paper's top-left.
    printer.setFullPage(true);
    printer.setPageLayout(pageLayoutOf(doc));
    printer.setDocName(doc.title);
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (error) {
            *error = printer.printerName();
        }
        return false;
    }
    // Device pixels per twip: at 1200 dpi, 1200 / 1440 ≈ 0.833.
    const double scale = double(printer.resolution()) / kTwipsPerInch;
    drawAll(doc, printer, painter, scale, [&] { printer.newPage(); });
    // Success needs both a clean end() and a printer state other than Error, since a failure the
    // printer notes during the job shows up in its state.
    const bool ok = painter.end() && printer.printerState() != QPrinter::Error;
    if (!ok && error) {
        *error = printer.printerName();
    }
    return ok;
}

std::function<bool(QPrinter&, QString*)>& Printing::setUp() {
    // A function-local static: callers get a reference to it, so a test can assign another
    // function and every later print job uses that one.
    static std::function<bool(QPrinter&, QString*)> f = [](QPrinter& printer, QString* error) {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        // Without a default printer the error is left empty, and printDocument answers with its
        // no-printer message.
        if (info.isNull()) {
            *error = QString();
            return false;
        }
        printer.setPrinterName(info.printerName());
        // The printer's own paper, not the one a new print job starts with.
        if (const QPageSize paper = info.defaultPageSize(); paper.isValid()) {
            printer.setPageSize(paper);
        }
        return true;
    };
    return f;
}

std::function<bool(QPrinter&, QWidget*)>& Printing::chooseInDialog() {
    static std::function<bool(QPrinter&, QWidget*)> f = [](QPrinter& printer, QWidget* parent) {
        QPrintDialog dialog(&printer, parent);
        // True only when the user confirms; the dialog writes the chosen printer and paper into
        // printer.
        return dialog.exec() == QDialog::Accepted;
    };
    return f;
}

QPageSize paperOf(const QPrinter& printer) {
    const QPageSize paper = printer.pageLayout().pageSize();
    return paper.isValid() ? paper : QPageSize(QPageSize::A4);
}

QPageSize defaultPrinterPaper() {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    const QPageSize paper = info.isNull() ? QPageSize() : info.defaultPageSize();
    return paper.isValid() ? paper : QPageSize(QPageSize::A4);
}

bool printDocument(const Document& shown, QWidget* parent, bool withDialog) {
    QPrinter printer(QPrinter::HighResolution);
    QString error;
    // When setUp fails the job ends before any layout, and only the fixed no-printer message is
    // shown.
    if (!Printing::setUp()(printer, &error)) {
        ui::ShowMsg(QStringLiteral("印刷"), QStringLiteral("プリンタなし"));
        return false;
    }
    // The printer keeps its own paper unless the report names one; the
    // dialog then shows that paper and the report's orientation.
    QPageLayout layout = printer.pageLayout();
    // Orientation always follows the report. The paper is the report's own when it is fixed and
    // otherwise the printer's, so the dialog opens on those.
    layout.setOrientation(shown.orientation);
    layout.setPageSize(shown.fixedPaper() ? shown.pageSize : paperOf(printer));
    printer.setPageLayout(layout);
    if (withDialog && !Printing::chooseInDialog()(printer, parent)) {
        return false;
    }
    // The report is laid out again after the dialog because the user may have picked other paper;
    // a report with fixed paper comes back unchanged.
    const Document doc = shown.onPaper(paperOf(printer));
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const bool printed = printOn(doc, printer, &error);
    // The cursor is restored before any message box appears.
    QGuiApplication::restoreOverrideCursor();
    if (!printed) {
        ui::ShowMsg(QStringLiteral("印刷"), QStringLiteral("印刷失敗"),
                    error.isEmpty() ? QStringLiteral("プリンタ") : error);
        return false;
    }
    return true;
}

} // namespace report
