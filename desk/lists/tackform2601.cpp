/*
 * A window of numbered tiles, two to a row, lets the user pick the label on a sheet where printing
 * starts. The constructor places each tile from twip tables converted to pixels and routes the
 * tiles' mouse and key events through this form's eventFilter. Choosing a tile both highlights it
 * and writes its index to tackStartPosition(), while highlight on its own only repaints. showEvent
 * and open both put the highlight back on tile 0 without touching the stored position. open keeps
 * at most one picker reachable through a static guarded pointer and builds a new one once the old
 * one has been deleted.
 */
#include "lists/tackform2601.h"

#include "controls/button/vxcmdbtn.h"
#include "lists/rpttack2601.h"
#include "ui/accessible.h"
#include "ui/fkeyrow.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>

namespace desk {
namespace {

// Twips to the screen's pixels at the old 15 twips a pixel.
constexpr int px(int twips) {
    // Integer division truncates the result: px(330) is 22 and px(465) is 31.
    return twips / 15;
}
// Tile i sits in column i % 2 and row i / 2, so these tables give positions for indexes 0 to 11;
// tile 5, for example, is at 1725, 1920 twips.
constexpr int kColumnLeft[] = {330, 1725};
constexpr int kRowTop[] = {345, 870, 1395, 1920, 2445, 2970};

} // namespace

TackForm2601::TackForm2601(QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("TackForm2601"));
    setWindowTitle(QStringLiteral("タックシール印字位置指定"));
    auto* prompt = new QLabel(QStringLiteral("印刷開始位置をクリックしてください"), this);
    prompt->setObjectName(QStringLiteral("lblPrompt"));
    prompt->setGeometry(px(330), px(60), px(2600), px(240));
    // Each tile stores its index in the "Index" property, and tile() and eventFilter find tiles by
    // that property together with the shared object name "tacks", not by where they sit.
    for (int i = 0; i < kLabelsPerSheet; ++i) {
        auto* t = new QLabel(QString::number(i + 1), this);
        t->setObjectName(QStringLiteral("tacks"));
        t->setProperty("Index", i);
        t->setAlignment(Qt::AlignCenter);
        t->setFrameShape(QFrame::Box);
        t->setAutoFillBackground(true);
        // For tile 3 this traces to column 1 and row 1, giving px(1725)=115 and px(870)=58, with a
        // size of 80 × 31 pixels.
        t->setGeometry(px(kColumnLeft[i % 2]), px(kRowTop[i / 2]), px(1200), px(465));
        // Without this filter, clicks and keys on a tile would never reach choose.
        t->installEventFilter(this);
        t->setCursor(Qt::PointingHandCursor);
        // Strong focus lets a tile take the keyboard, so Space or Return can choose it in
        // eventFilter.
        t->setFocusPolicy(Qt::StrongFocus);
        ui::nameByLabel(t, QStringLiteral("印刷開始位置 %1").arg(i + 1));
    }
    auto* close = new vx::VxCmdBtn(QStringLiteral("閉じる"), this);
    close->setObjectName(QStringLiteral("cmd閉じる"));
    close->setGeometry(px(1725), px(3550), px(1200), px(420));
    connect(close, &vx::VxCmdBtn::Click, this, &QWidget::close);
    auto* keys =
        new ui::FunctionKeyRow({{Qt::Key_Escape, QStringLiteral("閉じる"), "cmd閉じる"}}, this);
    keys->setGeometry(0, px(4050), px(3300), 28);
    // The 30 extra pixels below px(4050) make room for the 28-pixel key row.
    setFixedSize(px(3300), px(4050) + 30);
    ui::nameWindow(this);
    highlight(0);
}

// Searches the children named "tacks" linearly and returns nullptr when no tile carries that
// index.
QLabel* TackForm2601::tile(int index) const {
    for (QLabel* t : findChildren<QLabel*>(QStringLiteral("tacks"))) {
        if (t->property("Index").toInt() == index) {
            return t;
        }
    }
    return nullptr;
}

// Repaints only: every tile turns white except the chosen one, and tackStartPosition is left as it
// is.
void TackForm2601::highlight(int tileIndex) {
    highlighted_ = tileIndex;
    for (int i = 0; i < kLabelsPerSheet; ++i) {
        QPalette p = tile(i)->palette();
        p.setColor(QPalette::Window, i == tileIndex ? kTileHighlight : QColor(Qt::white));
        tile(i)->setPalette(p);
    }
}

// Only this path stores a start position, so a highlight alone never changes where printing
// starts.
void TackForm2601::choose(int tileIndex) {
    highlight(tileIndex);
    tackStartPosition() = tileIndex;
}

void TackForm2601::showEvent(QShowEvent* e) {
    // Each opening starts at tile 0, whatever the start position is.
    highlight(0);
    QWidget::showEvent(e);
}

bool TackForm2601::eventFilter(QObject* o, QEvent* e) {
    const QVariant index = o->property("Index");
    // An object is treated as a tile only when it has an Index property and the tile name; every
    // other object goes to the base filter.
    if (index.isValid() && o->objectName() == QStringLiteral("tacks")) {
        // A left button counts on release, not on press.
        const bool pressed = e->type() == QEvent::MouseButtonRelease &&
                             static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton;
        const bool keyed =
            e->type() == QEvent::KeyPress && (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Space ||
                                              static_cast<QKeyEvent*>(e)->key() == Qt::Key_Return);
        if (pressed || keyed) {
            choose(index.toInt());
            // Returning true consumes the event, so the tile does not also process it.
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

TackForm2601* TackForm2601::open() {
    // QPointer becomes null once the close has deleted the window, so the next open builds a fresh
    // picker.
    static QPointer<TackForm2601> picker;
    if (!picker) {
        picker = new TackForm2601;
        picker->setAttribute(Qt::WA_DeleteOnClose);
    }
    // This resets an existing picker as well, so every opening shows tile 0 whatever start
    // position is stored.
    picker->highlight(0);
    picker->show();
    picker->raise();
    picker->activateWindow();
    return picker;
}

} // namespace desk
