/*
 * Builds the calendar's property dialog and moves values back and forth between its widgets and a
 * VxCalendar. The constructor lays out one tab of combo boxes, line edits, month/day/year spin-box
 * rows, check boxes and a DatePosition radio grid, then load() copies the calendar's current
 * properties into them. apply() writes the page back onto the calendar, save() applies and then
 * writes the design-time defaults file, and reset() deletes that section and restores most fields
 * to the widget's starting values. Dates cross between the spin boxes and the calendar as day
 * serials converted with the date type currently chosen in the combo, so that combo must be set
 * before any date row is filled or read.
 */
#include "controls/calendar/vxcalproppage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>

namespace vxcal {

VxCalPropPage::VxCalPropPage(VxCalendar& calendar, const QString& iniPath, QWidget* parent)
    : QDialog(parent)
    , cal_(calendar)
    , ini_(iniPath) {
    setWindowTitle(QStringLiteral("VxCalendar プロパティ"));
    auto* tabs = new QTabWidget(this);
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    // Creates a combo, names it after its property and adds a form row, so rows appear in the
    // order of the calls below.
    auto combo = [&](const char* name, const QStringList& items) {
        auto* c = new QComboBox;
        c->setObjectName(QString::fromLatin1(name));
        c->addItems(items);
        form->addRow(QString::fromLatin1(name), c);
        return c;
    };
    // The item index equals the DateType value 0 or 1, and load() and apply() use it directly as
    // that value.
    type_ = combo("DateType", {"0 - VBasic", "1 - Native"});
    // The index is FirstDay minus one; for example, FirstDay 2 is index 1.
    firstDay_ = combo("FirstDay", {"1 - 日曜日", "2 - 月曜日", "3 - 火曜日", "4 - 水曜日",
                                   "5 - 木曜日", "6 - 金曜日", "7 - 土曜日"});
    scrollBar_ = combo("ScrollBar", {"0 - なし", "1 - 水平", "2 - 垂直"});
    QStringList pointers;
    // Items 0..15 are followed by "99" at index 16. load() maps MousePointer 99 to index 16 and
    // apply() maps 16 back to 99; every other value is its own index.
    for (int i = 0; i <= 15; ++i) {
        pointers << QString::number(i);
    }
    pointers << "99";
    pointer_ = combo("MousePointer", pointers);
    border_ = combo("BorderStyle", {"0 - なし", "1 - 固定（実線）"});
    auto edit = [&](const char* name) {
        auto* e = new QLineEdit;
        e->setObjectName(QString::fromLatin1(name));
        form->addRow(QString::fromLatin1(name), e);
        return e;
    };
    dayTitles_ = edit("DayTitles");
    monthNames_ = edit("MonthNames");
    toolTip_ = edit("ToolTip");
    auto dateRow = [&](const char* name, QSpinBox** boxes) {
        auto* row = new QHBoxLayout;
        // Month 1-12, day 1-31, year 100-9999. QSpinBox clamps setValue to these ranges, so a year
        // outside them is shown clamped. Day 31 is allowed for every month, and no check is made
        // here before the numbers go to serialOf.
        const int ranges[3][2] = {{1, 12}, {1, 31}, {100, 9999}};
        for (int i = 0; i < 3; ++i) {
            boxes[i] = new QSpinBox;
            boxes[i]->setRange(ranges[i][0], ranges[i][1]);
            // Names such as "Date_0", "Date_1" and "Date_2" for month, day and year.
            boxes[i]->setObjectName(QStringLiteral("%1_%2").arg(QString::fromLatin1(name)).arg(i));
            row->addWidget(boxes[i]);
        }
        form->addRow(QString::fromLatin1(name), row);
    };
    dateRow("Date", date_);
    dateRow("MinDate", min_);
    dateRow("MaxDate", max_);
    auto check = [&](const char* name) {
        auto* c = new QCheckBox(QString::fromLatin1(name));
        c->setObjectName(QString::fromLatin1(name));
        form->addRow(c);
        return c;
    };
    dayFrame_ = check("DayFrame");
    threeD_ = check("ThreeD");
    getArrows_ = check("GetArrows");
    focusFrame_ = check("FocusFrame");
    enabled_ = check("Enabled");
    position_ = new QButtonGroup(this);
    auto* grid = new QGridLayout;
    // Ids 0..8 are placed row by row, so id = row * 3 + column; for example, id 5 lands in row 1,
    // column 2.
    for (int i = 0; i < 9; ++i) {
        auto* b = new QRadioButton;
        position_->addButton(b, i);
        grid->addWidget(b, i / 3, i % 3);
    }
    auto* none = new QRadioButton(QStringLiteral("No Display"));
    position_->addButton(none, 9);
    // Id 9 takes the whole fourth row across all three columns.
    grid->addWidget(none, 3, 0, 1, 3);
    form->addRow(QStringLiteral("DatePosition"), grid);
    // Choosing a date type sets the bounds of that type.
    connect(type_, &QComboBox::currentIndexChanged, this, [this](int t) {
        setDateBoxes(min_, t == 0 ? serialOf(0, 1, 1, 1753) : serialOf(1, 1, 1, 1900));
        setDateBoxes(max_, t == 0 ? serialOf(0, 12, 31, 2078) : kMaxSerial[1]);
    });
    tabs->addTab(page, QStringLiteral("全般"));
    auto* buttons = new QHBoxLayout;
    for (auto [name, caption] : {std::pair{"cmdSave", "保存"},
                                 {"cmdReset", "リセット"},
                                 {"cmdAbout", "製品情報"},
                                 {"cmdOk", "OK"}}) {
        auto* b = new QPushButton(QString::fromUtf8(caption));
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
    }
    connect(findChild<QPushButton*>("cmdSave"), &QPushButton::clicked, this, &VxCalPropPage::save);
    connect(findChild<QPushButton*>("cmdReset"), &QPushButton::clicked, this,
            &VxCalPropPage::reset);
    connect(findChild<QPushButton*>("cmdAbout"), &QPushButton::clicked, &cal_,
            &VxCalendar::AboutBox);
    connect(findChild<QPushButton*>("cmdOk"), &QPushButton::clicked, this, [this] {
        apply();
        accept();
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addLayout(buttons);
    load();
}

// Converts the serial to month, day and year with the currently chosen date type, then fills the
// three boxes in that order.
void VxCalPropPage::setDateBoxes(QSpinBox* const* mdy, int serial) {
    const Mdy d = mdyOf(type_->currentIndex(), serial);
    mdy[0]->setValue(d.month);
    mdy[1]->setValue(d.day);
    mdy[2]->setValue(d.year);
}

// The reverse of setDateBoxes, which also uses the current type index, so boxes filled under one
// type and read under another give a different serial.
int VxCalPropPage::dateOf(QSpinBox* const* mdy) const {
    return serialOf(type_->currentIndex(), mdy[0]->value(), mdy[1]->value(), mdy[2]->value());
}

void VxCalPropPage::load() {
    // Keeps the date-type handler from writing the type's bounds into the MinDate and MaxDate
    // boxes while the calendar's own values are being loaded.
    const QSignalBlocker block(type_);
    // Set before the date rows, because setDateBoxes below converts serials with this index.
    type_->setCurrentIndex(cal_.dateType().toInt());
    firstDay_->setCurrentIndex(cal_.firstDay().toInt() - 1);
    scrollBar_->setCurrentIndex(cal_.scrollBar().toInt());
    const int mp = cal_.mousePointer().toInt();
    // MousePointer 99 shows as index 16; for example, 7 shows as index 7.
    pointer_->setCurrentIndex(mp == 99 ? 16 : mp);
    border_->setCurrentIndex(cal_.borderStyle().toInt());
    dayTitles_->setText(cal_.dayTitles());
    monthNames_->setText(cal_.monthNames());
    toolTip_->setText(cal_.toolTipText());
    setDateBoxes(date_, cal_.date().toInt());
    setDateBoxes(min_, cal_.minDate().toInt());
    setDateBoxes(max_, cal_.maxDate().toInt());
    dayFrame_->setChecked(cal_.dayFrame().toBool());
    threeD_->setChecked(cal_.threeD().toBool());
    getArrows_->setChecked(cal_.getArrows().toBool());
    focusFrame_->setChecked(cal_.focusFrame().toBool());
    enabled_->setChecked(cal_.isEnabled());
    position_->button(cal_.datePosition().toInt())->setChecked(true);
}

void VxCalPropPage::apply() {
    // The type goes first so that every serial written after it is read with the new date type.
    cal_.setDateType(type_->currentIndex());
    // MinDate is first lowered to the type's smallest serial, then MaxDate and the page's MinDate
    // are written, and Date comes last. Each value is therefore set against bounds taken from this
    // page rather than from the calendar's earlier settings. The bool results are ignored, so a
    // refused value leaves that property unchanged while the rest are still applied.
    cal_.setMinDate(kMinSerial[type_->currentIndex()]);
    cal_.setMaxDate(dateOf(max_));
    cal_.setMinDate(dateOf(min_));
    cal_.setDate(dateOf(date_));
    cal_.setFirstDay(firstDay_->currentIndex() + 1);
    cal_.setScrollBar(scrollBar_->currentIndex());
    // Index 16 becomes 99; every other index is passed on as the pointer number itself.
    cal_.setMousePointer(pointer_->currentIndex() == 16 ? 99 : pointer_->currentIndex());
    cal_.setBorderStyle(border_->currentIndex());
    cal_.setDayTitles(dayTitles_->text());
    cal_.setMonthNames(monthNames_->text());
    cal_.setToolTipText(toolTip_->text());
    cal_.setDayFrame(dayFrame_->isChecked());
    cal_.setThreeD(threeD_->isChecked());
    cal_.setGetArrows(getArrows_->isChecked());
    cal_.setFocusFrame(focusFrame_->isChecked());
    cal_.setEnabled(enabled_->isChecked());
    cal_.setDatePosition(position_->checkedId());
}

void VxCalPropPage::save() {
    // Applies first so that the defaults file receives what the page shows.
    apply();
    cal_.saveDesignDefaults(ini_);
}

void VxCalPropPage::reset() {
    // False means the file could not be written, and the page then keeps what it shows.
    if (!VxCalendar::resetDesignDefaults(ini_)) {
        return; // the page keeps what it shows
    }
    // A temporary calendar, given whatever the file still holds, supplies the day titles and month
    // names.
    VxCalendar factory;
    factory.applyDesignDefaults(ini_);
    dayTitles_->setText(factory.dayTitles());
    monthNames_->setText(factory.monthNames());
    // The other fields are set to the calendar's starting values: DatePosition 4, DateType 0,
    // FirstDay 1, ScrollBar 0, BorderStyle 1, DayFrame and FocusFrame on, ThreeD and GetArrows
    // off. The date rows, pointer, tooltip and Enabled keep what the page shows.
    position_->button(4)->setChecked(true);
    // If the index was 1, this emits currentIndexChanged and refills the MinDate and MaxDate boxes
    // with type-0 bounds; if it was already 0, nothing is emitted and those boxes stay as they
    // are.
    type_->setCurrentIndex(0);
    firstDay_->setCurrentIndex(0);
    scrollBar_->setCurrentIndex(0);
    border_->setCurrentIndex(1);
    dayFrame_->setChecked(true);
    threeD_->setChecked(false);
    getArrows_->setChecked(false);
    focusFrame_->setChecked(true);
}

} // namespace vxcal
