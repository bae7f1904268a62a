#pragma once
// What every screen is built of, so that a screen file holds only what is its
// own: named command buttons and their rows, labelled fields, the grid over a
// work table, the busy notice and the print panel. The function-key caption
// row is ui::FunctionKeyRow, the names for assistive technology ui/accessible.h.

#include <QLabel>
#include <QSize>
#include <QString>

#include <functional>
#include <initializer_list>
#include <utility>

class QBoxLayout;
class QComboBox;
class QDialog;
class QGridLayout;
class QHBoxLayout;
class QTableView;
class QWidget;

namespace vx {
class VxCmdBtn;
}

namespace ui {

class FunctionKeyRow;

// The control gets its control name (tests and the key row find it by it).
template <typename W> W* named(W* widget, const QString& name) {
    widget->setObjectName(name);
    return widget;
}

// The command buttons of a screen's rows share one least size; the finders' and
// the maintenance screen's buttons are wider.
inline constexpr QSize kCommandSize{64, 28};
inline constexpr QSize kWideCommandSize{72, 28};

// A command button named `name` showing `caption`.
vx::VxCmdBtn* commandButton(const QString& name, const QString& caption, QWidget* parent,
                            QSize least = kCommandSize);

// A row of command buttons, {control name, caption} each, in the order given.
void addCommands(QBoxLayout* row,
                 std::initializer_list<std::pair<const char*, const char*>> commands,
                 QWidget* parent, QSize least = kCommandSize);

// A command of a screen's row and the function key that presses it
// (Qt::Key_unknown: none); the key's caption is the button's.
struct KeyedCommand {
    const char* name;
    const char* caption;
    Qt::Key key = Qt::Key_unknown;
};

// A row of command buttons in the order given, and the screen's caption row
// naming the keyed ones in that order, for the screen to place along its
// bottom: each command and its key are written once.
FunctionKeyRow* addKeyedCommands(QBoxLayout* row, std::initializer_list<KeyedCommand> commands,
                                 QWidget* screen, QSize least = kCommandSize);

// A dialog's last rows: its command (F10) and 閉じる (Esc, rejects the
// dialog), then their key captions. Returns the command's button.
vx::VxCmdBtn* addDialogCommands(QBoxLayout* root, QDialog* dialog, const QString& runName,
                                const QString& runCaption, const QString& closeName);

// Runs `command` when the screen's command button `name` is clicked.
void onClick(QWidget* screen, const QString& name, std::function<void()> command);

// The hint button "?" beside a screen's conditions.
vx::VxCmdBtn* hintButton(QWidget* parent);

// A drop-down list; `typed`: the operator may also type a text the list does
// not offer (it is not added to the list).
QComboBox* listBox(const QString& name, QWidget* parent, bool typed = true);

// A form row's field: the label at (row, column), the control to its right
// across `span` columns, announced by the label's text. Returns the label.
QLabel* addField(QGridLayout* form, int row, int column, const QString& caption, QWidget* control,
                 int span = 1);

// A command announced by the text beside it (a 実行 before what it does): the
// button at (row, column), the text to its right across `span` columns.
vx::VxCmdBtn* addTextedCommand(QGridLayout* form, int row, int column, const QString& name,
                               const QString& caption, const QString& text, int span = 1,
                               QSize least = kCommandSize);

// A period: the label at (row, column), then `from` ～ `to` on one line
// across `span` columns; `from` is announced by the label, `to` as its end.
// Returns the line, for what the screen puts beside the dates.
QHBoxLayout* addPeriod(QGridLayout* form, int row, int column, const QString& caption,
                       QWidget* from, QWidget* to, int span = 1);

struct GridLook {
    // Rows all of one height: a grid over a paged table never measures its
    // rows (there may be a million).
    bool paged = false;
    // A pick list: read only, no row headings, the last column stretched.
    bool pickList = false;
    int rowHeight = 22;
};

// The grid over a work table: whole rows picked one at a time, announced by
// `spokenName` (the caption it stands under).
QTableView* workGrid(const QString& name, const QString& spokenName, QWidget* parent,
                     const GridLook& look = {});

// "検索中です･･･" and its kind: hidden until a long read starts, shown at once
// (before the read holds the event loop) and hidden when it ends.
class BusyNotice : public QLabel {
    Q_OBJECT
public:
    // Placed by the screen's layout, or left out of it and shown over a
    // widget (showOver).
    BusyNotice(const QString& name, const QString& text, QWidget* parent,
               QFrame::Shape frame = QFrame::Box);

    // Shown and painted now, in its place in the layout.
    void showNow();
    // Shown and painted now, centred over `over`.
    void showOver(const QWidget* over);

    // Shows the notice for as long as it lives.
    class Shown {
    public:
        explicit Shown(BusyNotice* notice, const QWidget* over = nullptr);
        ~Shown();
        Shown(const Shown&) = delete;
        Shown& operator=(const Shown&) = delete;

    private:
        BusyNotice* notice_;
    };
};

// The print panel: ﾌﾟﾚﾋﾞｭｰ, 印刷 and ｷｬﾝｾﾙ. Hidden until the screen shows it;
// each of the three hides it again.
class PrintChoice : public QFrame {
    Q_OBJECT
public:
    explicit PrintChoice(QWidget* parent);

signals:
    // ﾌﾟﾚﾋﾞｭｰ (print false) or 印刷 (print true); ｷｬﾝｾﾙ chooses nothing.
    void chosen(bool print);
};

} // namespace ui
