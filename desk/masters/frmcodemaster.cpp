/*
 * Shows one kind of the code master in a 99-row grid and saves it back through a CodeTable. The
 * grid's model reads the work table, and table() hands out a CodeTable over the databases open
 * now. A read fills the work rows for the chosen kind and refreshes the model. A save has three
 * outcomes: it stores the kind and empties the grid, it leaves the grid as typed after a failure,
 * or it rereads the kind when another desk changed a row. Deleting ticked rows clears their names
 * and then saves with no further questions.
 */
#include "masters/frmcodemaster.h"

#include "controls/button/vxcmdbtn.h"
#include "core/db/database.h"
#include "core/lookups.h"
#include "core/startup.h"
#include "masters/codegrid.h"
#include "masters/codetable.h"
#include "masters/hint.h"
#include "ui/accessible.h"
#include "ui/fkeyrow.h"
#include "ui/screenkit.h"
#include "ui/screens.h"
#include "ui/showmsg.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QShortcut>
#include <QVBoxLayout>

namespace masters {
namespace {

// Dereferenced without a check: the screen needs both databases open for as long as it exists.
core::db::Database& dataDb() {
    return *core::dataDb();
}
core::db::Database& workDb() {
    return *core::workDb();
}

// The screen's buttons are a little larger than most.
constexpr QSize kButtonSize{72, 30};

// The object name is what build() later finds the button by, for ui::onClick and the function key
// row, so the names used there must match.
vx::VxCmdBtn* button(const QString& name, const QString& caption, QWidget* parent) {
    return ui::commandButton(name, caption, parent, kButtonSize);
}

} // namespace

// Index 0 is the kind read at opening and chosen again by クリア.
QStringList FrmCodeMaster::kinds() {
    return {QStringLiteral("担当"), QStringLiteral("用件１"), QStringLiteral("用件２"),
            QStringLiteral("電話名称"), QStringLiteral("敬称")};
}

FrmCodeMaster::FrmCodeMaster(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("FrmCodeMaster"));
    setWindowTitle(QStringLiteral("コード表"));
    build();
    FormInit();
    // One work transaction covers emptying the rows and reading the first kind.
    core::db::Transaction tx(workDb());
    Clearコード明細();
    // setCurrentIndex does not emit activated, so the first kind is read by the explicit call
    // below and not by the connection made in build().
    cmb区分_->setCurrentIndex(0);
    Readコードマスタ();
    // Both steps report their own failure and undo their own rows; what
    // is left is committed whole.
    ui::reportFailure(tx.commit());
}

FrmCodeMaster::~FrmCodeMaster() = default;

void FrmCodeMaster::build() {
    auto* root = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    auto* kindLabel = new QLabel(QStringLiteral("区分"), this);
    cmb区分_ = ui::listBox(QStringLiteral("cmb区分"), this, false);
    cmb区分_->setMinimumWidth(160);
    // Filtered by eventFilter so that the box is only chosen from, never typed into.
    cmb区分_->installEventFilter(this);
    ui::nameByLabel(cmb区分_, kindLabel);
    top->addWidget(kindLabel);
    top->addWidget(cmb区分_);
    top->addWidget(button(QStringLiteral("cmd読込"), QStringLiteral("読込"), this));
    top->addStretch(1);
    top->addWidget(button(QStringLiteral("cmdHint"), QStringLiteral("?"), this));
    root->addLayout(top);

    grid_ = ui::named(new CodeGrid(this), QStringLiteral("Gridコードマスタ"));
    ui::nameByLabel(grid_, QStringLiteral("コード表"));
    root->addWidget(grid_, 1);

    lblMsg_ =
        new ui::BusyNotice(QStringLiteral("lblMsg"), QStringLiteral("読み込み中です････"), this);
    lblMsg_->setAutoFillBackground(true);
    root->addWidget(lblMsg_);

    auto* commands = new QHBoxLayout;
    for (auto [n, c] : {std::pair{"cmd戻る", "戻る"},
                        {"cmdメニュー", "メイン"},
                        {"cmd登録", "登録"},
                        {"cmd削除", "行削除"},
                        {"cmdクリア", "クリア"},
                        {"cmd閉じる", "閉じる"}}) {
        commands->addWidget(button(QString::fromUtf8(n), QString::fromUtf8(c), this));
    }
    root->addLayout(commands);
    // Each key presses the button of the given name; Esc names none and is handled by the shortcut
    // below.
    root->addWidget(new ui::FunctionKeyRow(
        {{Qt::Key_F1, QStringLiteral("戻る"), QStringLiteral("cmd戻る")},
         {Qt::Key_F2, QStringLiteral("メイン"), QStringLiteral("cmdメニュー")},
         {Qt::Key_F5, QStringLiteral("登録"), QStringLiteral("cmd登録")},
         {Qt::Key_F6, QStringLiteral("行削除"), QStringLiteral("cmd削除")},
         {Qt::Key_F9, QStringLiteral("クリア"), QStringLiteral("cmdクリア")},
         {Qt::Key_Escape, QStringLiteral("閉じる"), {}}},
        this));
    // Esc closes the screen alone; 閉じる also closes the hint window.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // WindowShortcut fires wherever the focus is in this window, the grid included.
    esc->setContext(Qt::WindowShortcut);
    connect(esc, &QShortcut::activated, this, &QWidget::close);

    auto on = [this](const char* name, std::function<void()> f) {
        ui::onClick(this, QString::fromUtf8(name), std::move(f));
    };
    on("cmd戻る", [this] { back(); });
    on("cmdメニュー", [this] { toMenu(); });
    on("cmd読込", [this] { readCommand(); });
    // true asks for the checks, confirmation and notices of the command; the delete path calls it
    // with false.
    on("cmd登録", [this] { Entryコードマスタ(true); });
    on("cmd削除", [this] { Deleteコードマスタ(); });
    on("cmdクリア", [this] { clearCommand(); });
    on("cmd閉じる", [this] { closeCommand(); });
    on("cmdHint", [this] { OpenHint(this, QStringLiteral("cmdHint")); });
    // Choosing a kind loads it at once.
    connect(cmb区分_, &QComboBox::activated, this, [this] { readCommand(); });

    ui::nameWindow(this);
    resize(600, 640);
}

// Return and Enter move the focus to the grid and are consumed. Printable text, Delete and
// Backspace are swallowed, while arrow keys pass on, so Down still changes the kind and loads it
// through activated.
bool FrmCodeMaster::eventFilter(QObject* o, QEvent* e) {
    if (o == cmb区分_ && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            grid_->setFocus();
            return true;
        }
        // The kind is chosen, never typed: a typed letter must not pick
        // another kind by its first character.
        if (k->key() == Qt::Key_Delete || k->key() == Qt::Key_Backspace ||
            (!k->text().isEmpty() && k->text().at(0).isPrint())) {
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

// ------------------------------------------------------------------ operations

void FrmCodeMaster::FormInit() {
    // The model is made once, because FormInit runs again from クリア; the kind list is rebuilt each
    // time.
    if (!model_) {
        model_ = new CodeGridModel(workDb(), this);
        grid_->setModel(model_);
    }
    cmb区分_->clear();
    cmb区分_->addItems(kinds());
}

CodeTable& FrmCodeMaster::table() {
    // A data file read in on the maintenance screen replaces the data
    // database while this screen stays open: a table kept over the closed
    // one would read and write through a handle that is gone.
    if (!table_ || !table_->isOver(workDb(), dataDb())) {
        // The replaced table's record of the rows last read goes with it.
        table_ = std::make_unique<CodeTable>(workDb(), dataDb());
    }
    return *table_;
}

// Empty when the box has no current item; Read and Entry treat that as no kind.
QString FrmCodeMaster::kind() const {
    return cmb区分_->currentText();
}

void FrmCodeMaster::Clearコード明細() {
    // The grid is refreshed even when clearing failed, so it shows the work rows as they are.
    ui::reportFailure(table().clear());
    model_->refresh();
}

void FrmCodeMaster::Readコードマスタ() {
    const QString k = kind();
    if (k.isEmpty()) {
        Clearコード明細();
        cmb区分_->setFocus();
        return;
    }
    int stored = 0;
    ui::reportFailure(table().read(k, &stored));
    model_->refresh();
    // The cursor goes to the first name only when the kind has stored rows; a kind with none
    // leaves the focus where it was.
    if (stored > 0) {
        grid_->setCurrentIndex(model_->index(0, ColName));
        grid_->setFocus();
    }
}

bool FrmCodeMaster::Entryコードマスタ(bool ask) {
    // A cell still being typed is written to the work rows first, so F5 while typing saves what
    // was typed.
    grid_->commitPendingEdit();
    const QString k = kind();
    if (ask) {
        if (k.isEmpty()) {
            ui::ShowMsg(QStringLiteral("入力"), QStringLiteral("区分なし"));
            cmb区分_->setFocus();
            return false;
        }
        // Nothing named: this returns quietly, with no question or notice.
        if (!table().anyNamed()) {
            return false;
        }
        if (!ui::ShowMsg(QStringLiteral("登録"), QStringLiteral("確認"), k)) {
            return false;
        }
    }
    // Without ask the kind is still required, but nothing is shown.
    if (k.isEmpty()) {
        return false;
    }
    const CodeTable::Saved saved = table().save(k);
    if (saved.changed) {
        // Nothing was stored; the grid shows the kind as the other desk left it.
        ui::ShowMsg(QStringLiteral("登録"), QStringLiteral("他端末変更"), k);
        Readコードマスタ();
        return false;
    }
    if (!saved.ok) {
        // The grid stays as typed, so nothing is lost and the save can be
        // tried again.
        ui::ShowMsg(QStringLiteral("その他"), QStringLiteral("メッセージ"),
                    k + QStringLiteral(" を登録できませんでした。") + saved.error);
        return false;
    }
    if (ask) {
        ui::ShowMsg(QStringLiteral("登録"), QStringLiteral("標準完了"), k);
    }
    // After a save the grid is emptied, so editing again needs a new read.
    Clearコード明細();
    cmb区分_->setFocus();
    return true;
}

void FrmCodeMaster::Deleteコードマスタ() {
    grid_->commitPendingEdit();
    // The ticks are taken before the cursor moves to row 0. There it keeps its column, or takes
    // the name column when no cell is current.
    const bool ticked = table().anyTicked();
    if (model_->rowCount() > 0) {
        grid_->setCurrentIndex(model_->index(
            0, grid_->currentIndex().isValid() ? grid_->currentIndex().column() : ColName));
    }
    if (!ticked) {
        cmb区分_->setFocus();
        return;
    }
    if (!ui::ShowMsg(QStringLiteral("削除"), QStringLiteral("その他確認"),
                     QStringLiteral("指定されたデータ"))) {
        return;
    }
    // Stops when clearing the ticked names failed; the failure has already been shown.
    if (ui::reportFailure(table().clearTicked())) {
        return;
    }
    // Saved without the 登録 questions. Success empties the grid through Entryコードマスタ, and a refusal
    // rereads the kind.
    Entryコードマスタ(false);
    model_->refresh();
}

// ------------------------------------------------------------------ commands

void FrmCodeMaster::back() {
    // Without a history entry to go back to, the screen stays open.
    if (!core::screenHistory().pop(objectName())) {
        return;
    }
    // With fewer than two windows open, the desk is shown before this screen closes.
    if (ui::screens().openWindows().size() < 2) {
        ui::screens().show(QStringLiteral("FrmCti"));
    }
    close();
}

void FrmCodeMaster::toMenu() {
    // Pushed before the menu shows, so that 戻る from the menu can come back here.
    core::screenHistory().push(objectName());
    ui::Screens::showMainMenu();
    close();
}

void FrmCodeMaster::readCommand() {
    lblMsg_->show();
    // Paints the notice before the read blocks, and holds back keys and clicks until the read is
    // done.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    Readコードマスタ();
    lblMsg_->hide();
}

void FrmCodeMaster::clearCommand() {
    FormInit();
    Clearコード明細();
    // setCurrentIndex does not emit activated, so the first kind is chosen without being read.
    cmb区分_->setCurrentIndex(0);
    cmb区分_->setFocus();
}

void FrmCodeMaster::closeCommand() {
    // hintWindow() is null when no hint window is open.
    if (QWidget* hint = hintWindow()) {
        hint->close();
    }
    close();
}

} // namespace masters
