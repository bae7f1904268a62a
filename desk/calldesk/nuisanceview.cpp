/*
 * Shows nuisance flags on the desk's screens. A replaceable note prompt and the flagging actions
 * sit on the shared NuisanceFlags store, and a table row menu runs them. A right click makes the
 * row under the pointer current, asks nuisanceMenuEntries what the number may offer, runs the
 * chosen entry through runNuisanceEntry, then calls changed and repaints so that
 * NuisanceRowDelegate colours the rows again. NuisanceBand lies over the top of its window and
 * raises the layout's top margin by its own height while it shows, fitting again on each resize of
 * the window.
 */
#include "calldesk/nuisanceview.h"

#include "callerid/decoder.h"
#include "callerid/nuisance.h"
#include "core/db/database.h"
#include "core/startup.h"

#include <QEvent>
#include <QInputDialog>
#include <QLayout>
#include <QMenu>
#include <QTableView>

namespace desk {

// The function is a static local returned by reference, so assigning to it replaces the prompt for
// every later caller. The default opens a modal input dialog filled with the number's current
// note, so changing a flag starts from the stored note. Cancel gives nullopt; accept gives the
// text as typed, and runNuisanceEntry trims it.
std::function<std::optional<QString>(QWidget*, const QString&)>& askNuisanceNote() {
    static std::function<std::optional<QString>(QWidget*, const QString&)> ask =
        [](QWidget* parent, const QString& number) -> std::optional<QString> {
        QInputDialog dialog(parent);
        dialog.setObjectName(QStringLiteral("Frm迷惑電話"));
        dialog.setWindowTitle(QStringLiteral("迷惑電話"));
        // A marker is named as the lists show it (非通知, 公衆電話).
        const QString shown = callerid::shownNumber(callerid::nuisanceKey(number));
        dialog.setLabelText(shown + QStringLiteral(" を迷惑電話として登録します。メモ:"));
        dialog.setTextValue(callerid::NuisanceFlags::shared().noteFor(number).value_or(QString()));
        dialog.setOkButtonText(QStringLiteral("登録"));
        dialog.setCancelButtonText(QStringLiteral("キャンセル"));
        if (dialog.exec() != QDialog::Accepted) {
            return std::nullopt;
        }
        return dialog.textValue();
    };
    return ask;
}

NuisanceRowDelegate::NuisanceRowDelegate(std::function<bool(int row)> flaggedRow, QObject* parent)
    : QStyledItemDelegate(parent)
    , flaggedRow_(std::move(flaggedRow)) {}

void NuisanceRowDelegate::initStyleOption(QStyleOptionViewItem* option,
                                          const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    // If flaggedRow_ is empty, no row turns red. The highlight is darker(150), which divides the
    // red's value by 1.5 (0xc0 becomes 0x80), so a selected flagged row still differs from an
    // unselected one.
    if (index.isValid() && flaggedRow_ && flaggedRow_(index.row())) {
        option->backgroundBrush = kNuisanceRed;
        option->palette.setColor(QPalette::Text, Qt::white);
        option->palette.setColor(QPalette::HighlightedText, Qt::white);
        option->palette.setColor(QPalette::Highlight, kNuisanceRed.darker(150));
    }
}

QStringList nuisanceMenuEntries(const QString& number) {
    // A number whose nuisanceKey is empty gets no entries, so the menu never opens for it. A
    // flagged number gets the edit and unflag entries, and any other number gets only the flag
    // entry.
    if (callerid::nuisanceKey(number).isEmpty()) {
        return {};
    }
    if (callerid::NuisanceFlags::shared().flagged(number)) {
        return {kEditFlagEntry, kUnflagEntry};
    }
    return {kFlagEntry};
}

void runNuisanceEntry(QWidget* parent, const QString& number, const QString& entry) {
    // Without a data database, no entry does anything.
    core::db::Database* data = core::dataDb();
    if (!data) {
        return;
    }
    callerid::NuisanceFlags& flags = callerid::NuisanceFlags::shared();
    // Entries are matched by their text, so an entry that equals none of the three constants does
    // nothing.
    if (entry == kUnflagEntry) {
        flags.unflag(*data, number);
    } else if (entry == kFlagEntry || entry == kEditFlagEntry) {
        // Cancelling leaves the flag as it was. A note that is empty after trimming still sets the
        // flag.
        if (const auto note = askNuisanceNote()(parent, number)) {
            flags.flag(*data, number, note->trimmed());
        }
    }
}

void addNuisanceMenu(QTableView* grid, std::function<QString(int row)> numberOf,
                     std::function<void()> changed) {
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(grid, &QWidget::customContextMenuRequested, grid,
                     [grid, numberOf, changed](const QPoint& at) {
                         const QModelIndex index = grid->indexAt(at);
                         if (!index.isValid()) {
                             return;
                         }
                         // The row becomes current before the menu opens, so the operator sees
                         // which row the entry acts on.
                         grid->setCurrentIndex(index);
                         const QString number = numberOf(index.row());
                         const QStringList entries = nuisanceMenuEntries(number);
                         if (entries.isEmpty()) {
                             return;
                         }
                         QMenu menu(grid);
                         for (const QString& e : entries) {
                             menu.addAction(e);
                         }
                         QAction* chosen = menu.exec(grid->viewport()->mapToGlobal(at));
                         if (!chosen) {
                             return;
                         }
                         // Nothing reports back from runNuisanceEntry, so changed and the repaint
                         // run after any chosen entry, even when the note dialog was cancelled.
                         runNuisanceEntry(grid, number, chosen->text());
                         if (changed) {
                             changed();
                         }
                         grid->viewport()->update();
                     });
}

NuisanceBand::NuisanceBand(QWidget* window)
    : QLabel(window) {
    setObjectName(QStringLiteral("lbl迷惑電話"));
    setAlignment(Qt::AlignCenter);
    setStyleSheet(QStringLiteral("QLabel { background: #c00000; color: white; font-weight: bold; "
                                 "padding: 6px; }"));
    QFont f = font();
    f.setPointSize(f.pointSize() + 6);
    setFont(f);
    setAccessibleName(QStringLiteral("迷惑電話"));
    hide();
    // Filtering the window's events lets fit follow each resize, so the band stays as wide as the
    // window.
    window->installEventFilter(this);
}

void NuisanceBand::showNote(const std::optional<QString>& note) {
    // When note is empty, the previous text stays set but the band is hidden.
    if (note) {
        setText(callerid::nuisanceBandText(*note));
        setAccessibleDescription(*note);
    }
    setVisible(note.has_value());
    fit();
}

bool NuisanceBand::eventFilter(QObject* o, QEvent* e) {
    if (o == parentWidget() && e->type() == QEvent::Resize) {
        fit();
    }
    return QLabel::eventFilter(o, e);
}

void NuisanceBand::fit() {
    QWidget* w = parentWidget();
    QLayout* layout = w ? w->layout() : nullptr;
    if (!layout) {
        return;
    }
    QMargins m = layout->contentsMargins();
    // The first fit records the layout's own top margin, and later fits add the band's height to
    // that figure rather than to a margin already raised. For example, with a margin of 9 and a
    // band 30 high, the top is 39 while the band shows and 9 again once it is hidden.
    if (topMargin_ < 0) {
        topMargin_ = m.top();
    }
    const int h = sizeHint().height();
    setGeometry(0, 0, w->width(), h);
    // The band is raised above the layout's widgets, which now start below it.
    raise();
    m.setTop(!isHidden() ? topMargin_ + h : topMargin_);
    layout->setContentsMargins(m);
}

} // namespace desk
