/*
 * Exposes the calendar widget to Qt's accessibility layer as a table whose first children are day
 * cells and whose remaining children are the widget's own. A factory registered by
 * installAccessibility builds a VxCalendarAccessible for a VxCalendar object. That interface
 * creates DayCell objects lazily, registers them with QAccessible and keeps their ids in cells_,
 * so each grid position reuses one cell until the table interface is destroyed. Cells store only a
 * row and column and ask the calendar for their day on every query, so they follow month changes
 * without being rebuilt. notifyAccessibleDate is meant to run after the date changes so clients
 * learn the new value and title.
 */
#include "controls/calendar/vxcalaccessible.h"

#include "controls/calendar/vxcalendar.h"

#include "controls/common/vxcontrol.h"

#include <QAccessible>

namespace vxcal {
namespace {

QAccessibleInterface* factory(const QString& className, QObject* object) {
    // Only an exact class-name match on a widget is handled; returning null leaves the object to
    // other factories.
    if (className == QLatin1String("vxcal::VxCalendar") && object && object->isWidgetType()) {
        return new VxCalendarAccessible(static_cast<VxCalendar*>(object));
    }
    return nullptr;
}

// One day cell of the grid, known by its place; the day it holds follows
// the month shown.
class DayCell : public QAccessibleInterface,
                public QAccessibleTableCellInterface,
                public QAccessibleActionInterface {
public:
    DayCell(VxCalendar* calendar, int row, int column)
        : calendar_(calendar)
        , row_(row)
        , column_(column) {}

    // Only the table-cell and action interfaces are offered; every other type yields null.
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TableCellInterface) {
            return static_cast<QAccessibleTableCellInterface*>(this);
        }
        if (t == QAccessible::ActionInterface) {
            return static_cast<QAccessibleActionInterface*>(this);
        }
        return nullptr;
    }

    // calendar_ is a QPointer, so the cell reports itself invalid once the calendar is destroyed
    // instead of pointing at freed memory.
    bool isValid() const override { return calendar_; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return calendar_ ? calendar_->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(calendar_);
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        // Empty cells, where day() is 0, have no name; the others are named by their day number.
        return t == QAccessible::Name && day() ? QString::number(day()) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!calendar_) {
            return {};
        }
        const QRect g = calendar_->gridRect();
        const int w = calendar_->cellWidth(), h = calendar_->cellHeight();
        // Day rows start two cell heights below the grid's top, and the result is mapped to global
        // coordinates. For example, row 0, column 3 with 40×30 cells lies at grid left + 120, grid
        // top + 60.
        const QRect local(g.left() + column_ * w, g.top() + (row_ + 2) * h, w, h);
        return QRect(calendar_->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!calendar_) {
            s.invalid = true;
            return s;
        }
        s.disabled = !calendar_->isEnabled();
        s.selectable = day() != 0;
        s.selected = isSelected();
        // Focus is reported only on the selected cell, and only while the calendar itself holds
        // keyboard focus.
        s.focused = s.selected && calendar_->hasFocus();
        s.invisible = !calendar_->isVisible();
        return s;
    }

    bool isSelected() const override {
        // The cell counts as selected when its day equals the calendar's Day property; a zero day
        // never matches.
        return calendar_ && day() && day() == calendar_->property("Day").toInt();
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return column_; }
    int rowIndex() const override { return row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

    QStringList actionNames() const override {
        // Press is offered only for cells holding a day while the calendar is enabled; a null
        // calendar gives day() 0 and so no actions.
        return day() && calendar_->isEnabled() ? QStringList{pressAction()} : QStringList();
    }
    void doAction(const QString& action) override {
        // Unknown action names and empty cells are ignored.
        if (action == pressAction() && day()) {
            calendar_->selectDay(day());
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Zero means the calendar is gone or the cell holds no day; the text, state, selection and
    // action checks all rely on this.
    int day() const { return calendar_ ? calendar_->dayInCell(row_, column_) : 0; }

    QPointer<VxCalendar> calendar_;
    int row_, column_;
};

} // namespace

void installAccessibility() {
    vx::common::installAccessibleFactory(factory);
}

void notifyAccessibleDate(VxCalendar* calendar) {
    if (QAccessible::isActive()) {
        // The name is sent as changed along with the value, because the name can fall back to the
        // title, which follows the shown month. Nothing is sent while no accessibility client is
        // active.
        QAccessibleValueChangeEvent e(calendar, calendar->property("Date"));
        QAccessible::updateAccessibility(&e);
        QAccessibleEvent names(calendar, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&names);
    }
}

VxCalendarAccessible::VxCalendarAccessible(VxCalendar* calendar)
    : QAccessibleWidget(calendar, QAccessible::Table) {}

VxCalendarAccessible::~VxCalendarAccessible() {
    // Cells were handed to QAccessible on registration; deleting them by id releases every cell
    // this table created.
    for (const QAccessible::Id id : std::as_const(cells_)) {
        QAccessible::deleteAccessibleInterface(id);
    }
}

VxCalendar* VxCalendarAccessible::calendar() const {
    return static_cast<VxCalendar*>(widget());
}

void* VxCalendarAccessible::interface_cast(QAccessible::InterfaceType t) {
    if (t == QAccessible::ValueInterface) {
        return static_cast<QAccessibleValueInterface*>(this);
    }
    if (t == QAccessible::TableInterface) {
        return static_cast<QAccessibleTableInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(t);
}

QString VxCalendarAccessible::text(QAccessible::Text t) const {
    VxCalendar* c = calendar();
    switch (t) {
    case QAccessible::Name:
        // A screen's label wins; otherwise the month on show, as the title row says.
        return c->accessibleName().isEmpty() ? c->titleText() : c->accessibleName();
    case QAccessible::Description:
        return c->accessibleDescription().isEmpty() ? c->toolTipText() : c->accessibleDescription();
    case QAccessible::Value:
        // The value is assembled from the Year, Month and Day properties in a fixed pattern, not
        // from the Date property.
        return QStringLiteral("%1年%2月%3日")
            .arg(c->property("Year").toInt())
            .arg(c->property("Month").toInt())
            .arg(c->property("Day").toInt());
    default:
        return QAccessibleWidget::text(t);
    }
}

int VxCalendarAccessible::childCount() const {
    // Day cells come first and the widget's own children follow, so their indexes are shifted by
    // Weeks * Weekdays.
    return Weeks * Weekdays + QAccessibleWidget::childCount();
}

QAccessibleInterface* VxCalendarAccessible::child(int index) const {
    if (index < 0) {
        return nullptr;
    }
    if (index < Weeks * Weekdays) {
        // Row-major layout: with Weekdays of 7, index 10 gives row 1, column 3.
        return cellAt(index / Weekdays, index % Weekdays);
    }
    return QAccessibleWidget::child(index - Weeks * Weekdays);
}

int VxCalendarAccessible::indexOfChild(const QAccessibleInterface* child) const {
    if (!child) {
        return -1;
    }
    // A day cell is recognised by its role and parent, and its index is rebuilt from row and
    // column, the inverse of child().
    if (child->role() == QAccessible::Cell && child->parent() == this) {
        const auto* cell = static_cast<const DayCell*>(child);
        return cell->rowIndex() * Weekdays + cell->columnIndex();
    }
    const int i = QAccessibleWidget::indexOfChild(child);
    // Widget children are shifted past the day cells to match child().
    return i < 0 ? -1 : i + Weeks * Weekdays;
}

QAccessibleInterface* VxCalendarAccessible::childAt(int x, int y) const {
    // The scan runs in child order, so a day cell wins over a widget child at the same point; x
    // and y are global, like rect().
    for (int i = 0; i < childCount(); ++i) {
        QAccessibleInterface* c = child(i);
        if (c && c->rect().contains(x, y)) {
            return c;
        }
    }
    return nullptr;
}

QAccessibleInterface* VxCalendarAccessible::focusChild() const {
    const QList<QAccessibleInterface*> selected = selectedCells();
    // Only the cell of the selected day can hold focus, and only while the calendar has focus.
    return calendar()->hasFocus() && !selected.isEmpty() ? selected.first() : nullptr;
}

QVariant VxCalendarAccessible::currentValue() const {
    return calendar()->property("Date");
}
void VxCalendarAccessible::setCurrentValue(const QVariant& value) {
    calendar()->setDate(value);
}
QVariant VxCalendarAccessible::maximumValue() const {
    return calendar()->property("MaxDate");
}
QVariant VxCalendarAccessible::minimumValue() const {
    return calendar()->property("MinDate");
}
QVariant VxCalendarAccessible::minimumStepSize() const {
    return 1;
}

QAccessibleInterface* VxCalendarAccessible::cellAt(int row, int column) const {
    // Out-of-range positions give null, so child() needs no extra check.
    if (row < 0 || row >= Weeks || column < 0 || column >= Weekdays) {
        return nullptr;
    }
    const int key = row * Weekdays + column;
    auto it = cells_.constFind(key);
    if (it == cells_.constEnd()) {
        // The first request for a position creates and registers its cell. Later requests reuse
        // the stored id, which keeps one interface per position.
        it = cells_.insert(
            key, QAccessible::registerAccessibleInterface(new DayCell(calendar(), row, column)));
    }
    return QAccessible::accessibleInterface(*it);
}

int VxCalendarAccessible::selectedCellCount() const {
    return selectedCells().size();
}

QList<QAccessibleInterface*> VxCalendarAccessible::selectedCells() const {
    for (int r = 0; r < Weeks; ++r) {
        for (int c = 0; c < Weekdays; ++c) {
            // The first cell whose day equals Day is returned, so at most one cell is ever
            // reported as selected.
            if (calendar()->dayInCell(r, c) == calendar()->property("Day").toInt()) {
                return {cellAt(r, c)};
            }
        }
    }
    return {};
}

QString VxCalendarAccessible::columnDescription(int column) const {
    // Column headers are described by the calendar's weekday title for that column.
    return calendar()->weekdayTitle(column);
}

} // namespace vxcal
