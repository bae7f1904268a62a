// The control gallery: the command button in its styles and states, for
// people who reuse the control.

#include "controls/button/vxcmdbtn.h"
#include "controls/button/vxdefaults.h"
#include "controls/calendar/vxcalendar.h"
#include "controls/calendar/vxcalproppage.h"
#include "controls/common/vxcommon.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

// Draws a 24-pixel transparent square holding a black-outlined, filled circle, used as the picture
// on picture buttons.
QPixmap samplePicture(QColor c) {
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(c);
    p.setPen(Qt::black);
    p.drawEllipse(2, 2, 20, 20);
    return pm;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The substitutes are installed before the application font is set.
    vx::common::installFontSubstitutes();
    QApplication::setFont(QFont(QStringLiteral("IPAPGothic"), 10));
    QWidget window;
    window.setWindowTitle(QStringLiteral("コントロール ギャラリー"));
    auto* layout = new QVBoxLayout(&window);
    auto* status = new QLabel(QStringLiteral("ボタンを押してください"));

    auto* buttons = new QGroupBox(QStringLiteral("VxCmdBtn"));
    auto* grid = new QGridLayout(buttons);
    // Each call builds one button with the given caption and applies its setup lambda to it. It
    // also wires Click to the status line, which shows the caption and the button's value. The
    // button is returned so that a caller can attach further handlers.
    auto add = [&](int row, int col, const QString& caption, auto setup) {
        auto* b = new vx::VxCmdBtn(caption);
        b->setMinimumSize(130, 56);
        setup(b);
        // The handler captures the button pointer, so value() is read at click time; after a
        // toggle this shows the new state.
        QObject::connect(b, &vx::VxCmdBtn::Click, status, [status, caption, b] {
            status->setText(QStringLiteral("Click: %1 (Value=%2)").arg(caption).arg(b->value()));
        });
        grid->addWidget(b, row, col);
        return b;
    };
    add(0, 0, QStringLiteral("標準"), [](vx::VxCmdBtn*) {});
    add(0, 1, QStringLiteral("四角の枠"), [](vx::VxCmdBtn* b) { b->setBorderStyle(2); });
    add(0, 2, QStringLiteral("枠なし"), [](vx::VxCmdBtn* b) { b->setBorderStyle(0); });
    add(0, 3, QStringLiteral("ベベル 5"), [](vx::VxCmdBtn* b) { b->setBevelWidth(5); });
    add(1, 0, QStringLiteral("トグル"), [](vx::VxCmdBtn* b) { b->setToggle(true); });
    add(1, 1, QStringLiteral("くぼみ文字"), [](vx::VxCmdBtn* b) {
        b->setChiselText(1);
        b->setChiselColor(Qt::white);
    });
    add(1, 2, QStringLiteral("浮き出し"), [](vx::VxCmdBtn* b) {
        b->setChiselText(2);
        b->setChiselColor(Qt::white);
    });
    add(1, 3, QStringLiteral("使用不可"), [](vx::VxCmdBtn* b) { b->setEnabled(false); });
    add(2, 0, QStringLiteral("上に文字"),
        [](vx::VxCmdBtn* b) { b->setPicture(samplePicture(Qt::red)); });
    add(2, 1, QStringLiteral("右に文字"), [](vx::VxCmdBtn* b) {
        b->setPicture(samplePicture(Qt::blue));
        b->setCaptionPosition(3);
    });
    add(2, 2, QStringLiteral("絵 (使用不可)"), [](vx::VxCmdBtn* b) {
        b->setPicture(samplePicture(Qt::darkGreen));
        b->setCaptionPosition(1);
        b->setEnabled(false);
    });
    add(2, 3, QStringLiteral("二行の~見出し"), [](vx::VxCmdBtn* b) { b->setMultiLine(1); });
    add(3, 0, QStringLiteral("ボタンバー"), [](vx::VxCmdBtn* b) { b->setStyle(1); });
    add(3, 1, QStringLiteral("ヒント付き"),
        [](vx::VxCmdBtn* b) { b->setToolTipText(QStringLiteral("ヒントの文です")); });
    add(3, 2, QStringLiteral("色付き"), [](vx::VxCmdBtn* b) {
        b->setBackColor(QColor(255, 230, 180));
        b->setForeColor(QColor(120, 40, 0));
    });
    // This button has two Click handlers: the status update from add, and the dialog below. Both
    // run on each click.
    auto* defaults = add(3, 3, QStringLiteral("既定値…"), [](vx::VxCmdBtn*) {});
    QObject::connect(defaults, &vx::VxCmdBtn::Click, &window, [&window] {
        // The dialog lives on the stack and exec blocks until it is closed.
        vx::VxDefaultsDialog dialog(vx::VxDefaults::iniFile(), &window);
        dialog.exec();
    });
    layout->addWidget(buttons);

    auto* calendars = new QGroupBox(QStringLiteral("VxCalendar"));
    auto* row = new QHBoxLayout(calendars);
    auto* plain = new vxcal::VxCalendar;
    plain->setFixedSize(134, 154);
    // The second calendar shows the 3-D look, a scroll bar, another first day and marks on days 1
    // and 15, so it can be set beside the default one.
    auto* threeD = new vxcal::VxCalendar;
    threeD->setThreeD(true);
    threeD->setFirstDay(2);
    threeD->setScrollBar(1);
    threeD->setFixedSize(200, 200);
    threeD->setMarkColor(1, QColor(255, 220, 220));
    threeD->setMarkType(1, 1);
    threeD->setMarkType(15, 1);
    row->addWidget(plain);
    row->addWidget(threeD);
    for (vxcal::VxCalendar* c : {plain, threeD}) {
        QObject::connect(c, &vxcal::VxCalendar::Change, status, [status, c] {
            // The list holds the month at 0, the day at 1 and the year at 2. Month and day are
            // padded to two digits, so a month of 3 shows as 03.
            const QVariantList mdy = c->DateTimeToMDY(c->date().toDouble());
            status->setText(QStringLiteral("Change: %1/%2/%3")
                                .arg(mdy[2].toInt())
                                .arg(mdy[0].toInt(), 2, 10, QLatin1Char('0'))
                                .arg(mdy[1].toInt(), 2, 10, QLatin1Char('0')));
        });
    }
    auto* page = new vx::VxCmdBtn(QStringLiteral("プロパティ…"));
    QObject::connect(page, &vx::VxCmdBtn::Click, &window, [threeD, &window] {
        // The property page edits threeD directly, by reference.
        vxcal::VxCalPropPage dialog(*threeD, vxcal::VxCalendar::iniFile(), &window);
        dialog.exec();
    });
    row->addWidget(page);
    layout->addWidget(calendars);
    layout->addWidget(status);
    window.show();
    return app.exec();
}
