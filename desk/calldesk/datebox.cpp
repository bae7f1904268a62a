/*
 * Two line-edit widgets that hold a date or a time of day as an optional and commit typed text
 * when the edit loses focus or gets Return or Enter. DateBox shows its date in the pattern given
 * to setFormats and reads typed text with core::dates::parseShownDate. It marks text it cannot
 * read in red, beeps and keeps that text, and offers a popup calendar that is built on first use
 * with its own title and month arrows. TimeBox keeps whole seconds and puts its stored value back
 * over text it cannot read. Both emit their changed signal only when the stored value really
 * differs.
 */
#include "calldesk/datebox.h"

#include "core/dateformat.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace desk {

DateBox::DateBox(QWidget* parent)
    : QWidget(parent) {
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("edit"));
    drop_ = new QToolButton(this);
    drop_->setObjectName(QStringLiteral("drop"));
    drop_->setArrowType(Qt::DownArrow);
    // Clicking the button never takes focus from the edit, so opening the calendar does not commit
    // the typed text through the focus-out path.
    drop_->setFocusPolicy(Qt::NoFocus);
    // An arrow alone says nothing to a screen reader.
    drop_->setAccessibleName(QStringLiteral("カレンダー"));
    l->addWidget(edit_);
    l->addWidget(drop_);
    // Focus given to the box, for example by FrmCti's field chains, goes to the edit.
    setFocusProxy(edit_);
    // The filter sees the edit's focus-out and key events, which commit typed text.
    edit_->installEventFilter(this);
    connect(drop_, &QToolButton::clicked, this, &DateBox::showCalendar);
}

void DateBox::setFormats(const QString& display, const QString& calendarTitle) {
    display_ = display;
    titleFormat_ = calendarTitle;
    refresh();
}

void DateBox::setDate(const std::optional<QDate>& d) {
    // An invalid date is held as no date. The comparison is made before storing, so dateChanged is
    // emitted only for a real change.
    const std::optional<QDate> valid = (d && d->isValid()) ? d : std::nullopt;
    const bool changed = valid != date_;
    date_ = valid;
    refresh();
    if (changed) {
        emit dateChanged();
    }
}

QString DateBox::text() const {
    // The edit's text is compared against this string in commitTyped; no date gives an empty
    // string.
    return date_ ? core::dates::format(*date_, display_) : QString();
}

void DateBox::refresh() {
    setRefused(false);
    edit_->setText(text());
    // title_ and calendar_ exist only once showCalendar has built the popup.
    if (title_ && calendar_) {
        title_->setText(calendarTitle());
    }
}

QString DateBox::calendarTitle() const {
    // While the calendar exists, the title follows the month page it shows, taken at day 1; before
    // that it uses the held date, or today.
    const QDate shown = calendar_ ? QDate(calendar_->yearShown(), calendar_->monthShown(), 1)
                                  : date_.value_or(QDate::currentDate());
    return core::dates::format(shown, titleFormat_);
}

void DateBox::commitTyped() {
    const QString t = edit_->text().trimmed();
    if (t.isEmpty()) {
        setDate(std::nullopt);
        return;
    }
    // Text still equal to the shown value is not parsed again; only a red mark is cleared. Leaving
    // the box without typing ends here.
    if (t == text()) {
        setRefused(false);
        return;
    }
    // Read in any form the box shows, era or Gregorian, or year first.
    if (auto day = core::dates::parseShownDate(t)) {
        setDate(*day);
        refresh(); // shown again in the box's own pattern
        return;
    }
    // Not a date: said at once, and the text stays to be mended rather than
    // quietly replaced by the date the box held before.
    if (!refused_) {
        // Only the first refusal beeps: Enter and then focus-out on the same wrong text give one
        // beep.
        QApplication::beep();
    }
    setRefused(true);
    // The refocus runs from the event loop after the current focus change has finished, and only
    // while the text is still refused.
    QTimer::singleShot(0, edit_, [this] {
        if (refused_) {
            edit_->setFocus();
        }
    });
}

void DateBox::setRefused(bool on) {
    // refused_ is read by commitTyped and by the deferred refocus; refresh clears it.
    refused_ = on;
    edit_->setStyleSheet(on ? QStringLiteral("QLineEdit { background: #ffd8d8; color: #b00000; }")
                            : QString());
}

bool DateBox::eventFilter(QObject* o, QEvent* e) {
    // Focus-out is not consumed; it goes on to the edit after the commit.
    if (o == edit_ && e->type() == QEvent::FocusOut) {
        commitTyped();
    }
    if (o == edit_ && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Alt+Down opens the calendar and is consumed, so the edit never sees it.
        if (k->key() == Qt::Key_Down && (k->modifiers() & Qt::AltModifier)) {
            showCalendar();
            return true;
        }
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // Enter commits but is not consumed.
            commitTyped();
        }
    }
    return QWidget::eventFilter(o, e);
}

void DateBox::showCalendar() {
    // The popup is built once as a child of the box and reused on every later opening.
    if (!popup_) {
        popup_ = new QWidget(this, Qt::Popup);
        popup_->setObjectName(QStringLiteral("calendarPopup"));
        auto* v = new QVBoxLayout(popup_);
        v->setContentsMargins(2, 2, 2, 2);
        auto* head = new QHBoxLayout;
        auto* prev = new QToolButton(popup_);
        prev->setArrowType(Qt::LeftArrow);
        auto* next = new QToolButton(popup_);
        next->setArrowType(Qt::RightArrow);
        title_ = new QLabel(popup_);
        title_->setObjectName(QStringLiteral("calendarTitle"));
        title_->setAlignment(Qt::AlignCenter);
        head->addWidget(prev);
        head->addWidget(title_, 1);
        head->addWidget(next);
        v->addLayout(head);
        calendar_ = new QCalendarWidget(popup_);
        // The built-in navigation bar is hidden; prev, next and title_ take its place, so the
        // month title follows titleFormat_.
        calendar_->setNavigationBarVisible(false);
        calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        v->addWidget(calendar_);
        connect(prev, &QToolButton::clicked, calendar_, &QCalendarWidget::showPreviousMonth);
        connect(next, &QToolButton::clicked, calendar_, &QCalendarWidget::showNextMonth);
        connect(calendar_, &QCalendarWidget::currentPageChanged, this,
                [this] { title_->setText(calendarTitle()); });
        // A clicked day is stored, the popup closes and focus returns to the edit, where the later
        // focus-out finds the text equal to text() and parses nothing.
        connect(calendar_, &QCalendarWidget::clicked, this, [this](QDate d) {
            setDate(d);
            popup_->hide();
            edit_->setFocus();
        });
    }
    // The calendar opens on the held date, or on today when there is none.
    const QDate d = date_.value_or(QDate::currentDate());
    calendar_->setSelectedDate(d);
    calendar_->setCurrentPage(d.year(), d.month());
    title_->setText(calendarTitle());
    popup_->adjustSize();
    // The popup is placed just below the box, in global coordinates.
    popup_->move(mapToGlobal(QPoint(0, height())));
    popup_->show();
}

TimeBox::TimeBox(QWidget* parent)
    : QWidget(parent) {
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("edit"));
    edit_->setPlaceholderText(QStringLiteral("hh:mm:ss"));
    l->addWidget(edit_);
    setFocusProxy(edit_);
    edit_->installEventFilter(this);
}

void TimeBox::setTime(const std::optional<QTime>& t) {
    // Milliseconds are dropped: 10:15:30.250 is held as 10:15:30, so a time that differs only in
    // milliseconds counts as unchanged.
    const std::optional<QTime> valid =
        (t && t->isValid()) ? std::optional<QTime>(QTime(t->hour(), t->minute(), t->second()))
                            : std::nullopt;
    const bool changed = valid != time_;
    time_ = valid;
    edit_->setText(text());
    if (changed) {
        emit timeChanged();
    }
}

QString TimeBox::text() const {
    return time_ ? time_->toString(QStringLiteral("HH:mm:ss")) : QString();
}

void TimeBox::commitTyped() {
    const QString t = edit_->text().trimmed();
    if (t.isEmpty()) {
        setTime(std::nullopt);
        return;
    }
    // Only text whose date part comes out as core::dates::nullDate(), that is a time alone, is
    // taken as a time.
    if (auto when = core::dates::parseYearFirst(t);
        when && when->date() == core::dates::nullDate()) {
        setTime(when->time());
    } else {
        // Unreadable text is replaced by the held time, without the beep or red mark DateBox
        // gives.
        edit_->setText(text());
    }
}

bool TimeBox::eventFilter(QObject* o, QEvent* e) {
    // The same triggers as DateBox, Return, Enter and focus-out, and none of these events is
    // consumed.
    if (o == edit_ &&
        (e->type() == QEvent::FocusOut ||
         (e->type() == QEvent::KeyPress && (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Return ||
                                            static_cast<QKeyEvent*>(e)->key() == Qt::Key_Enter)))) {
        commitTyped();
    }
    return QWidget::eventFilter(o, e);
}

} // namespace desk
