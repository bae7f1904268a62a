/*
 * A preview window holds one Document and shows its current page as a pixmap rendered on demand,
 * at screen dpi times the zoom. The navigation buttons, the zoom box and fit to width each change
 * page_, zoom_ or fitWidth_ and then call render. render redraws the page image and the page
 * counter and sets which navigation buttons are enabled. While fitting width, the zoom is worked
 * out again from the page area's width on each render, including on each viewport resize seen by
 * the event filter. Printing and PDF saving hand the same document to printDocument and writePdf.
 */
#include "lists/report/preview.h"

#include "controls/button/vxcmdbtn.h"
#include "lists/report/output.h"
#include "ui/accessible.h"
#include "ui/fkeyrow.h"
#include "ui/platform.h"
#include "ui/showmsg.h"

#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace report {
namespace {

// Screen pixels per inch at 100 %.
double screenDpi() {
    const QScreen* s = QGuiApplication::primaryScreen();
    // Without a primary screen, 96 dpi is assumed.
    return s ? s->logicalDotsPerInch() : 96.0;
}

// The fixed zooms offered in the box; the entry added after them, with data 0, stands for fit to
// width.
constexpr double kZooms[] = {0.25, 0.5, 0.75, 1.0, 1.5, 2.0};

} // namespace

Preview::Preview(Document doc, QWidget* parent)
    : QWidget(parent)
    , doc_(std::move(doc)) {
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(doc_.title.isEmpty() ? QStringLiteral("プレビュー")
                                        : doc_.title + QStringLiteral(" - プレビュー"));
    // The window deletes itself when closed, so the caller of open neither keeps nor deletes it.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* root = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    // Each button is created, named and wired in one step, and render later finds the navigation
    // buttons by those names; the bar shows the buttons in the order they are made.
    auto button = [&](const char* name, const char* caption, std::function<void()> f) {
        auto* b = new vx::VxCmdBtn(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromUtf8(name));
        connect(b, &vx::VxCmdBtn::Click, this, std::move(f));
        bar->addWidget(b);
        return b;
    };
    button("cmd先頭", "|◀", [this] { showPage(0); });
    // A page out of range from these buttons is clamped by showPage.
    button("cmd前", "◀", [this] { showPage(page_ - 1); });
    pageText_ = new QLabel(this);
    pageText_->setObjectName(QStringLiteral("lblPage"));
    pageText_->setMinimumWidth(90);
    pageText_->setAlignment(Qt::AlignCenter);
    bar->addWidget(pageText_);
    button("cmd次", "▶", [this] { showPage(page_ + 1); });
    button("cmd最後", "▶|", [this] { showPage(doc_.pageCount() - 1); });
    zoomBox_ = new QComboBox(this);
    zoomBox_->setObjectName(QStringLiteral("cmbZoom"));
    for (double z : kZooms) {
        // Each entry's data is its zoom factor; 0.75 shows as 75 %.
        zoomBox_->addItem(QString::number(qRound(z * 100)) + QStringLiteral(" %"), z);
    }
    zoomBox_->addItem(QStringLiteral("幅に合わせる"), 0.0);
    auto* zoomLabel = new QLabel(QStringLiteral("倍率"), this);
    bar->addWidget(zoomLabel);
    bar->addWidget(zoomBox_);
    ui::nameByLabel(zoomBox_, zoomLabel);
    // activated fires only on the user's choice, not on setCurrentIndex, so setZoom and fitWidth
    // selecting an entry do not loop back here.
    connect(zoomBox_, &QComboBox::activated, this, [this](int i) {
        const double z = zoomBox_->itemData(i).toDouble();
        if (z > 0) {
            setZoom(z);
        } else {
            fitWidth();
        }
    });
    button("cmd幅", "幅に合わせる", [this] { fitWidth(); });
    button("cmd印刷", "印刷", [this] { printPages(); });
    button("cmdPDF", "PDF保存", [this] { savePdf(); });
    button("cmd閉じる", "閉じる", [this] { close(); });
    bar->addStretch();
    root->addLayout(bar);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("PageArea"));
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_->setBackgroundRole(QPalette::Dark);
    pageImage_ = new QLabel;
    pageImage_->setObjectName(QStringLiteral("PageImage"));
    scroll_->setWidget(pageImage_);
    // The filter on the viewport lets eventFilter fit the page again when the area is resized.
    scroll_->viewport()->installEventFilter(this);
    root->addWidget(scroll_, 1);
    root->addWidget(
        new ui::FunctionKeyRow({{Qt::Key_PageUp, QStringLiteral("前頁"), "cmd前"},
                                {Qt::Key_PageDown, QStringLiteral("次頁"), "cmd次"},
                                {Qt::Key_F7, QStringLiteral("印刷"), "cmd印刷"},
                                {Qt::Key_Escape, QStringLiteral("閉じる"), "cmd閉じる"}},
                               this));
    ui::nameWindow(this);
    resize(1100, 800);
    // The window starts in fit-to-width with the box on that entry. This first render measures the
    // viewport before it is laid out, and the resize event renders again once its real size is
    // known.
    zoomBox_->setCurrentIndex(zoomBox_->count() - 1);
    fitWidth_ = true;
    render();
}

Preview* Preview::open(Document doc) {
    auto* p = new Preview(std::move(doc));
    p->show();
    p->raise();
    p->activateWindow();
    return p;
}

void Preview::showPage(int page) {
    // The page is clamped into the report, so with no pages it is 0. Rendering is skipped when
    // that page is already shown, unless no image has been drawn yet.
    page = std::clamp(page, 0, std::max(0, doc_.pageCount() - 1));
    if (page == page_ && !pageImage_->pixmap().isNull()) {
        return;
    }
    page_ = page;
    render();
    // A new page starts scrolled to its top.
    scroll_->verticalScrollBar()->setValue(0);
}

void Preview::setZoom(double zoom) {
    fitWidth_ = false;
    // The zoom is clamped to 10–400 %. The box selects a matching entry when there is one and
    // otherwise keeps its current entry.
    zoom_ = std::clamp(zoom, 0.1, 4.0);
    for (int i = 0; i < zoomBox_->count(); ++i) {
        if (qFuzzyCompare(zoomBox_->itemData(i).toDouble(), zoom_)) {
            zoomBox_->setCurrentIndex(i);
        }
    }
    render();
}

void Preview::fitWidth() {
    fitWidth_ = true;
    zoomBox_->setCurrentIndex(zoomBox_->count() - 1);
    render();
}

bool Preview::eventFilter(QObject* o, QEvent* e) {
    // Fitting the width follows the page area, which knows its size only
    // once the window is laid out.
    if (o == scroll_->viewport() && e->type() == QEvent::Resize && fitWidth_) {
        render();
    }
    return QWidget::eventFilter(o, e);
}

void Preview::render() {
    if (fitWidth_ && doc_.paper.width() > 0) {
        // room is the viewport width less 24 pixels, and at least 100; the zoom is room divided by
        // the paper's width in pixels at 100 %. A 1000-pixel viewport and an 11906-twip paper at
        // 96 dpi give 976 / 793.7 ≈ 1.23.
        const int room = std::max(100, scroll_->viewport()->width() - 24);
        zoom_ = room / (doc_.paper.width() * screenDpi() / kTwipsPerInch);
    }
    // Only the page shown is drawn, so a report of hundreds of pages opens at once.
    pageImage_->setPixmap(QPixmap::fromImage(renderPage(doc_, page_, screenDpi() * zoom_)));
    pageImage_->adjustSize();
    // The counter counts pages from 1, so page_ 2 of 12 reads 3 / 12.
    pageText_->setText(QStringLiteral("%1 / %2").arg(page_ + 1).arg(doc_.pageCount()));
    // First and previous are enabled only past page 0, next and last only before the final page.
    for (const char* n : {"cmd先頭", "cmd前"}) {
        findChild<vx::VxCmdBtn*>(QString::fromUtf8(n))->setEnabled(page_ > 0);
    }
    for (const char* n : {"cmd次", "cmd最後"}) {
        findChild<vx::VxCmdBtn*>(QString::fromUtf8(n))->setEnabled(page_ + 1 < doc_.pageCount());
    }
}

bool Preview::printPages() {
    // Always goes through the dialog; printDocument shows its own messages when printing fails.
    return printDocument(doc_, this, true);
}

bool Preview::savePdf() {
    ui::DialogRecord record;
    record.filter = QStringLiteral("PDF ファイル(*.pdf)|*.pdf|");
    record.title = QStringLiteral("PDF保存");
    record.defaultName =
        (doc_.title.isEmpty() ? QStringLiteral("report") : doc_.title) + QStringLiteral(".pdf");
    record.initialDir = QDir::homePath();
    // A cancelled dialog or an empty path writes nothing.
    if (!ui::ShowSaveDialog(this, record) || record.path.isEmpty()) {
        return false;
    }
    QString path = record.path;
    // The extension is added when the chosen name lacks it in any letter case.
    if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) {
        path += QStringLiteral(".pdf");
    }
    QString error;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const bool written = writePdf(doc_, path, &error);
    QGuiApplication::restoreOverrideCursor();
    if (!written) {
        // error holds the path, as writePdf reports it.
        ui::ShowMsg(QStringLiteral("印刷"), QStringLiteral("保存失敗"), error);
        return false;
    }
    return true;
}

} // namespace report
