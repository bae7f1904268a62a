/*
 * Factories for the widgets screens are built from: named command buttons and rows of them,
 * labelled form fields, periods, work grids, a busy notice and a print panel. Every button is made
 * through commandButton so that it carries an object name. FunctionKeyRow shortcuts and onClick
 * later find the button by that name. The form helpers place the label and control in a
 * QGridLayout and name the control for assistive technology from the label text.
 */
#include "ui/screenkit.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QLayout>
#include <QTableView>

#include "controls/button/vxcmdbtn.h"
#include "ui/accessible.h"
#include "ui/fkeyrow.h"

namespace ui {

vx::VxCmdBtn* commandButton(const QString& name, const QString& caption, QWidget* parent,
                            QSize least) {
    auto* b = named(new vx::VxCmdBtn(caption, parent), name);
    b->setMinimumSize(least);
    return b;
}

void addCommands(QBoxLayout* row,
                 std::initializer_list<std::pair<const char*, const char*>> commands,
                 QWidget* parent, QSize least) {
    for (const auto& [name, caption] : commands) {
        row->addWidget(
            commandButton(QString::fromUtf8(name), QString::fromUtf8(caption), parent, least));
    }
}

FunctionKeyRow* addKeyedCommands(QBoxLayout* row, std::initializer_list<KeyedCommand> commands,
                                 QWidget* screen, QSize least) {
    QList<FunctionKey> keys;
    for (const KeyedCommand& c : commands) {
        const QString name = QString::fromUtf8(c.name);
        const QString caption = QString::fromUtf8(c.caption);
        row->addWidget(commandButton(name, caption, screen, least));
        // An unkeyed command gets a button but no caption in the returned row. The row is parented
        // to the screen but placed in no layout.
        if (c.key != Qt::Key_unknown) {
            keys.append({c.key, caption, name});
        }
    }
    return new FunctionKeyRow(keys, screen);
}

vx::VxCmdBtn* addDialogCommands(QBoxLayout* root, QDialog* dialog, const QString& runName,
                                const QString& runCaption, const QString& closeName) {
    auto* row = new QHBoxLayout;
    auto* run = commandButton(runName, runCaption, dialog);
    auto* close = commandButton(closeName, QStringLiteral("閉じる"), dialog);
    row->addWidget(run);
    row->addWidget(close);
    row->addStretch();
    root->addLayout(row);
    // F10 presses the run button and Esc the close button, both by object name, so these names
    // must match the buttons just made.
    root->addWidget(new FunctionKeyRow(
        {{Qt::Key_F10, runCaption, runName}, {Qt::Key_Escape, QStringLiteral("閉じる"), closeName}},
        dialog));
    QObject::connect(close, &vx::VxCmdBtn::Click, dialog, &QDialog::reject);
    return run;
}

void onClick(QWidget* screen, const QString& name, std::function<void()> command) {
    // The button is found by object name among the screen's descendants, so it must already exist
    // when this is called; the first match is used.
    QObject::connect(screen->findChild<vx::VxCmdBtn*>(name), &vx::VxCmdBtn::Click, screen,
                     std::move(command));
}

vx::VxCmdBtn* hintButton(QWidget* parent) {
    auto* b = commandButton(QStringLiteral("cmdHint"), QStringLiteral("?"), parent);
    b->setFixedSize(36, 28);
    b->setToolTipText(QStringLiteral("ヒント"));
    return b;
}

QComboBox* listBox(const QString& name, QWidget* parent, bool typed) {
    auto* box = named(new QComboBox(parent), name);
    box->setEditable(typed);
    if (typed) {
        // NoInsert keeps typed text out of the list; it shows only in the edit field.
        box->setInsertPolicy(QComboBox::NoInsert);
    }
    return box;
}

QLabel* addField(QGridLayout* form, int row, int column, const QString& caption, QWidget* control,
                 int span) {
    // The control's parent, not the form's: the form may not be laid on its
    // widget yet.
    auto* label = new QLabel(caption, control->parentWidget());
    form->addWidget(label, row, column);
    // The label takes `column` and the control starts at column+1, so a field uses span+1 grid
    // columns.
    form->addWidget(control, row, column + 1, 1, span);
    nameByLabel(control, label);
    return label;
}

vx::VxCmdBtn* addTextedCommand(QGridLayout* form, int row, int column, const QString& name,
                               const QString& caption, const QString& text, int span, QSize least) {
    auto* b = commandButton(name, caption, form->parentWidget(), least);
    auto* label = new QLabel(text, form->parentWidget());
    // The button is announced by the text beside it rather than by its caption.
    b->setAccessibleName(label->text());
    form->addWidget(b, row, column);
    form->addWidget(label, row, column + 1, 1, span);
    return b;
}

QHBoxLayout* addPeriod(QGridLayout* form, int row, int column, const QString& caption,
                       QWidget* from, QWidget* to, int span) {
    auto* label = new QLabel(caption, from->parentWidget());
    form->addWidget(label, row, column);
    auto* line = new QHBoxLayout;
    line->addWidget(from);
    line->addWidget(new QLabel(QStringLiteral("～"), from->parentWidget()));
    line->addWidget(to);
    form->addLayout(line, row, column + 1, 1, span);
    nameByLabel(from, label);
    // The end box is named from the caption plus " 終了": a label "期間：" gives "期間 終了".
    nameByLabel(to, spokenLabel(caption) + QStringLiteral(" 終了"));
    return line;
}

QTableView* workGrid(const QString& name, const QString& spokenName, QWidget* parent,
                     const GridLook& look) {
    auto* grid = named(new QTableView(parent), name);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->setDefaultSectionSize(look.rowHeight);
    if (look.paged) {
        // Fixed sizing stops the header from measuring rows, so every row uses rowHeight.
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
        // activate() applies the pending geometry now instead of on a later pass of the event
        // loop.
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
    // Centres the notice on `over`'s geometry, which is in the coordinates of `over`'s parent, so
    // this lines up when the notice shares that parent.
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
    // Destruction hides the notice, so a scope left early by a return or an exception still hides
    // it.
    notice_->hide();
}

PrintChoice::PrintChoice(QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("SelEnt"));
    setFrameShape(QFrame::Box);
    auto* line = new QHBoxLayout(this);
    int index = 0;
    for (const char* caption : {"ﾌﾟﾚﾋﾞｭｰ", "印刷", "ｷｬﾝｾﾙ"}) {
        auto* b = commandButton(QStringLiteral("cmd印刷サブ"), QString::fromUtf8(caption), this);
        // All three buttons share one object name; the Index property (0, 1, 2) tells them apart.
        b->setProperty("Index", index);
        line->addWidget(b);
        connect(b, &vx::VxCmdBtn::Click, this, [this, index] {
            hide();
            // Index 0 (ﾌﾟﾚﾋﾞｭｰ) emits chosen(false), 1 (印刷) emits chosen(true), and 2 (ｷｬﾝｾﾙ) only
            // hides the panel.
            if (index < 2) {
                emit chosen(index == 1);
            }
        });
        ++index;
    }
    line->addStretch();
    hide();
}

} // namespace ui
