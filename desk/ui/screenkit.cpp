#include "ui/screenkit.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLayout>
#include <QTableView>

#include "controls/button/vxcmdbtn.h"
#include "ui/accessible.h"

namespace ui {

vx::VxCmdBtn* commandButton(const QString& name, const QString& caption, QWidget* parent,
                            QSize least) {
    auto* b = named(new vx::VxCmdBtn(caption, parent), name);
    b->setMinimumSize(least);
    return b;
}

QLabel* addField(QGridLayout* form, int row, int column, const QString& caption, QWidget* control,
                 int span) {
    auto* label = new QLabel(caption, form->parentWidget());
    form->addWidget(label, row, column);
    form->addWidget(control, row, column + 1, 1, span);
    nameByLabel(control, label);
    return label;
}

QTableView* workGrid(const QString& name, const QString& spokenName, QWidget* parent,
                     const GridLook& look) {
    auto* grid = named(new QTableView(parent), name);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->setDefaultSectionSize(look.rowHeight);
    if (look.paged) {
        grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    }
    if (look.pickList) {
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->verticalHeader()->hide();
        grid->horizontalHeader()->setStretchLastSection(true);
    }
    nameByLabel(grid, spokenName);
    return grid;
}

BusyNotice::BusyNotice(const QString& name, const QString& text, QWidget* parent,
                       QFrame::Shape frame)
    : QLabel(text, parent) {
    setObjectName(name);
    setAlignment(Qt::AlignCenter);
    setFrameShape(frame);
    hide();
}

namespace {

// The layout places its widgets now: the read that follows holds the event
// loop, which would otherwise do it only after the read.
void layOutNow(QWidget* w) {
    if (w && w->layout()) {
        w->layout()->activate();
    }
}

} // namespace

void BusyNotice::showNow() {
    show();
    raise();
    layOutNow(parentWidget());
    repaint();
}

void BusyNotice::showOver(const QWidget* over) {
    layOutNow(parentWidget());
    adjustSize();
    move(over->geometry().center() - rect().center());
    show();
    raise();
    repaint();
}

BusyNotice::Shown::Shown(BusyNotice* notice, const QWidget* over)
    : notice_(notice) {
    if (over) {
        notice_->showOver(over);
    } else {
        notice_->showNow();
    }
}

BusyNotice::Shown::~Shown() {
    notice_->hide();
}

} // namespace ui
