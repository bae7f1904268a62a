#pragma once
// How nuisance flags show on the screens: list rows of flagged callers in
// red, the row menu that flags and unflags a number with a note, and the
// red band across a window.

#include <QDateTime>
#include <QLabel>
#include <QSet>
#include <QStyledItemDelegate>
#include <functional>
#include <optional>

class QTableView;

namespace desk {

// The note the operator gives a flag, or none when cancelled; tests answer
// instead of a dialog.
std::function<std::optional<QString>(QWidget* parent, const QString& number)>& askNuisanceNote();

// Paints the rows that flaggedRow names in red, with white text.
class NuisanceRowDelegate : public QStyledItemDelegate {
public:
    NuisanceRowDelegate(std::function<bool(int row)> flaggedRow, QObject* parent);
    bool flaggedRow(int row) const { return flaggedRow_(row); }
    // What a cell is painted with (public for the tests).
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    std::function<bool(int row)> flaggedRow_;
};

inline const QColor kNuisanceRed = QColor(0xc0, 0x00, 0x00);

// Gives a grid a row menu with 迷惑電話に登録 / 迷惑電話の登録を解除 for the
// number of the row under the pointer. numberOf gives that number (empty:
// no entry); changed runs after a flag was set or removed.
void addNuisanceMenu(QTableView* grid, std::function<QString(int row)> numberOf,
                     std::function<void()> changed);
// The menu's entries for a number, as the menu would offer them; run
// triggers the chosen one (tests call it without a pointer).
QStringList nuisanceMenuEntries(const QString& number);
void runNuisanceEntry(QWidget* parent, const QString& number, const QString& entry);

inline const QString kFlagEntry = QStringLiteral("迷惑電話に登録...");
inline const QString kEditFlagEntry = QStringLiteral("迷惑電話のメモを変更...");
inline const QString kUnflagEntry = QStringLiteral("迷惑電話の登録を解除");

// The red band across the top of a window, 迷惑電話 and the note; the
// window's layout makes room for it while it shows.
class NuisanceBand : public QLabel {
public:
    explicit NuisanceBand(QWidget* window);
    void showNote(const std::optional<QString>& note);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void fit();
    int topMargin_ = -1;
};

} // namespace desk
