/*
 * Builds the call-list screen and wires its commands: a main row of customer, period and staff
 * filters, a hidden search panel with more conditions, a print choice, a busy notice and a paged
 * grid over the work table w着信履歴. The constructor runs build, connectCommands, FormInit, Clear着信履歴
 * and SetComb in that order. That order matters because commands are bound to widgets by object
 * name and FormInit needs the grid and date boxes to exist. Reads, deletes and tick changes go
 * through the static list() to the work table and are followed by a model refresh. Enter moves
 * focus between fields, the month steps shift both ends of the period, and a name handed over by
 * another screen is read when this window becomes active.
 */
#include "lists/frmtyakusinlist.h"

#include "lists/calllist.h"

#include "calldesk/datebox.h"
#include "controls/button/vxcmdbtn.h"
#include "core/dateformat.h"
#include "core/handover.h"
#include "core/lookups.h"
#include "core/pagedtablemodel.h"
#include "core/settings.h"
#include "core/startup.h"
#include "kanafinder/pickcustomer.h"
#include "lists/calllistnuisance.h"
#include "lists/dlgexport.h"
#include "lists/listhandover.h"
#include "masters/hint.h"
#include "stats/frmtokei.h"
#include "ui/accessible.h"
#include "ui/fkeyrow.h"
#include "ui/screenkit.h"
#include "ui/screens.h"
#include "ui/showmsg.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

namespace desk {
namespace {

using ui::named;

// The lists of the screen are wide enough for a customer's name.
QComboBox* combo(const QString& name, bool typed, QWidget* parent) {
    auto* c = ui::listBox(name, parent, typed);
    c->setMinimumWidth(160);
    return c;
}

} // namespace

// A function-local static, so every caller shares one function object; a test that assigns to the
// returned reference changes the date used by the default period and by the printed report until
// it assigns again.
std::function<QDate()>& FrmTyakusinList::today() {
    static std::function<QDate()> f = [] { return QDate::currentDate(); };
    return f;
}

FrmTyakusinList::FrmTyakusinList(QWidget* parent)
    : QWidget(parent) {
    // The object name is what menuWithHandOver pushes onto the screen history and backFromList
    // pops, so both steps depend on it staying the same.
    setObjectName(QStringLiteral("FrmTyakusinList"));
    setWindowTitle(QStringLiteral("着信一覧"));
    // Order matters: commands are bound by object name, so build must run before connectCommands,
    // and FormInit creates the model that Clear着信履歴 refreshes.
    build();
    connectCommands();
    ui::nameWindow(this);
    FormInit();
    Clear着信履歴();
    // Only the main staff list is filled here, with なし as its first entry; the other pick lists
    // are filled by SetComb着信一覧, which Clear検索条件 calls.
    SetComb(QStringLiteral("すべて"));
}

FrmTyakusinList::~FrmTyakusinList() = default;

void FrmTyakusinList::build() {
    auto* root = new QVBoxLayout(this);

    // Main view: customer, period with month steps, staff, and the commands.
    auto* top = new QGridLayout;
    cmb顧客名_ = combo(QStringLiteral("cmb顧客名"), true, this);
    // Sizing from a minimum of 20 characters keeps the name box from growing or shrinking with the
    // names loaded into it.
    cmb顧客名_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cmb顧客名_->setMinimumContentsLength(20);
    dt開始_ = named(new DateBox(this), QStringLiteral("dt開始"));
    dt終了_ = named(new DateBox(this), QStringLiteral("dt終了"));
    cmb担当_ = combo(QStringLiteral("cmb担当"), true, this);
    ui::addField(top, 0, 0, QStringLiteral("顧客名"), cmb顧客名_, 3);
    // The month steps stand either side of the period.
    QHBoxLayout* period = ui::addPeriod(top, 1, 0, QStringLiteral("期 間"), dt開始_, dt終了_, 3);
    auto* bef = ui::commandButton(QStringLiteral("cmdMonBef"), QStringLiteral("◀"), this);
    bef->setToolTipText(QStringLiteral("前月"));
    auto* next = ui::commandButton(QStringLiteral("cmdMonNext"), QStringLiteral("▶"), this);
    next->setToolTipText(QStringLiteral("翌月"));
    bef->setFixedSize(36, 28);
    next->setFixedSize(36, 28);
    // The back step goes in front of the start date and the forward step after the end date,
    // inside the row that ui::addPeriod returned.
    period->insertWidget(0, bef);
    period->addWidget(next);
    ui::addField(top, 2, 0, QStringLiteral("担  当"), cmb担当_);
    top->addWidget(ui::hintButton(this), 0, 5);
    // Column 4 takes the spare width, which pushes the hint button in column 5 to the right edge.
    top->setColumnStretch(4, 1);
    root->addLayout(top);

    auto* commands = new QHBoxLayout;
    // The entries with a key are paired with that function key, while 読込, 検索条件, 出力 and 統計 have
    // none; connectCommands binds each button through the name given here.
    ui::FunctionKeyRow* keys = ui::addKeyedCommands(commands,
                                                    {{"cmd戻る", "戻る", Qt::Key_F1},
                                                     {"cmdメニュー", "メイン", Qt::Key_F2},
                                                     {"cmd顧客参照", "顧客", Qt::Key_F3},
                                                     {"cmd読込", "読込"},
                                                     {"cmd集計条件", "検索条件"},
                                                     {"cmd削除", "削除", Qt::Key_F6},
                                                     {"cmd印刷", "印刷", Qt::Key_F7},
                                                     {"cmd出力", "出力"},
                                                     {"cmdクリア", "クリア", Qt::Key_F9},
                                                     {"cmd全選択", "全選択", Qt::Key_F11},
                                                     {"cmd全解除", "全解除", Qt::Key_F12},
                                                     {"cmd統計", "統計"},
                                                     {"cmd閉じる", "閉じる", Qt::Key_Escape}},
                                                    this);
    commands->addStretch();
    root->addLayout(commands);

    auto* printChoice = new ui::PrintChoice(this);
    // Choosing calls SetPrnData with true to print and false to preview; cmd印刷 only shows this
    // panel.
    connect(printChoice, &ui::PrintChoice::chosen, this, [this](bool print) { SetPrnData(print); });
    selEnt_ = printChoice;
    root->addWidget(selEnt_);

    // The search panel.
    cn検索条件_ = named(new QFrame(this), QStringLiteral("Cn検索条件"));
    cn検索条件_->setFrameShape(QFrame::StyledPanel);
    auto* sg = new QGridLayout(cn検索条件_);
    auto* sTitle = new QLabel(QStringLiteral("検索条件設定"), cn検索条件_);
    sg->addWidget(sTitle, 0, 0, 1, 4);
    cmb顧客名検索_ = combo(QStringLiteral("cmb顧客名検索"), true, cn検索条件_);
    dt開始検索_ = named(new DateBox(cn検索条件_), QStringLiteral("dt開始検索"));
    dt終了検索_ = named(new DateBox(cn検索条件_), QStringLiteral("dt終了検索"));
    cmb担当検索_ = combo(QStringLiteral("cmb担当検索"), false, cn検索条件_);
    cmb用件1検索_ = combo(QStringLiteral("cmb用件1検索"), true, cn検索条件_);
    cmb用件2検索_ = combo(QStringLiteral("cmb用件2検索"), true, cn検索条件_);
    txt用件メモ検索_ = named(new QLineEdit(cn検索条件_), QStringLiteral("txt用件メモ検索"));
    cmbチェック検索_ = combo(QStringLiteral("cmbチェック検索"), false, cn検索条件_);
    ui::addField(sg, 1, 0, QStringLiteral("顧 客 名"), cmb顧客名検索_, 3);
    ui::addPeriod(sg, 2, 0, QStringLiteral("期　　 間"), dt開始検索_, dt終了検索_, 3)->addStretch();
    ui::addField(sg, 3, 0, QStringLiteral("担  当"), cmb担当検索_);
    ui::addField(sg, 3, 2, QStringLiteral("チェック"), cmbチェック検索_);
    ui::addField(sg, 4, 0, QStringLiteral("用 件 １"), cmb用件1検索_);
    ui::addField(sg, 4, 2, QStringLiteral("用 件 2"), cmb用件2検索_);
    ui::addField(sg, 5, 0, QStringLiteral("用件メモ"), txt用件メモ検索_, 3);
    auto* sb = new QHBoxLayout;
    ui::addCommands(
        sb, {{"cmd読込検索", "読込"}, {"cmdクリア検索", "クリア"}, {"cmd閉じる検索", "閉じる"}},
        cn検索条件_);
    sb->addStretch();
    sg->addLayout(sb, 6, 0, 1, 4);
    // The panel starts hidden; 検索条件 shows it and its own 閉じる hides it again.
    cn検索条件_->hide();
    root->addWidget(cn検索条件_);

    lblMsg_ =
        new ui::BusyNotice(QStringLiteral("lblMsg"), QStringLiteral("読み込み中です･････"), this);
    root->addWidget(lblMsg_);

    grid明細_ =
        ui::workGrid(QStringLiteral("Grid明細"), QStringLiteral("着信一覧"), this, {.paged = true});
    // Stretch factor 1 gives the grid all the height the other rows leave over.
    root->addWidget(grid明細_, 1);

    root->addWidget(keys);

    // Both the combo and its line edit get the filter, since keys typed in an editable combo
    // arrive at the line edit; eventFilter maps the edit back to its combo.
    for (QWidget* w : std::initializer_list<QWidget*>{cmb顧客名_, cmb担当_}) {
        w->installEventFilter(this);
        if (auto* c = qobject_cast<QComboBox*>(w); c && c->lineEdit()) {
            c->lineEdit()->installEventFilter(this);
        }
    }
    resize(1180, 720);
}

void FrmTyakusinList::connectCommands() {
    // Buttons are bound by object name, so each name here must match one set in build.
    auto on = [this](const char* name, std::function<void()> f) {
        ui::onClick(this, QString::fromUtf8(name), std::move(f));
    };
    on("cmd戻る", [this] { Back(); });
    on("cmdメニュー", [this] { MenuWithHandOver(); });
    on("cmd顧客参照", [this] { FindCustomer(); });
    on("cmdHint", [this] { masters::OpenHint(this, QStringLiteral("cmdHint")); });
    on("cmd読込", [this] { Read着信履歴(); });
    on("cmd削除", [this] { Delete着信履歴(); });
    on("cmd印刷", [this] { selEnt_->show(); });
    on("cmdクリア", [this] {
        Clear着信履歴();
        cmb顧客名_->setFocus();
    });
    on("cmd全選択", [this] { OnOff着信一覧(true); });
    on("cmd全解除", [this] { OnOff着信一覧(false); });
    on("cmd閉じる", [this] { close(); });
    // The statistics of the main view's conditions.
    on("cmd統計", [this] {
        stats::Conditions c;
        // The texts go across as typed, so a customer or staff name missing from the lists is
        // passed on too, and the search panel's conditions are not used.
        c.customer = cmb顧客名_->currentText();
        c.from = dt開始_->date();
        c.to = dt終了_->date();
        c.staff = cmb担当_->currentText();
        stats::OpenTokei(this, c);
    });
    on("cmd出力", [this] { ExportCalls(); });
    on("cmd集計条件", [this] {
        // Each opening clears the panel's conditions and refills every pick list, main ones
        // included, so earlier search conditions do not carry over between openings.
        cn検索条件_->show();
        Clear検索条件();
        cmb顧客名検索_->setFocus();
    });
    on("cmd読込検索", [this] { Read着信履歴条件付(); });
    on("cmdクリア検索", [this] { Clear検索条件(); });
    on("cmd閉じる検索", [this] {
        cn検索条件_->hide();
        cmb顧客名_->setFocus();
    });
    on("cmdMonBef", [this] { StepMonth(-1); });
    on("cmdMonNext", [this] { StepMonth(1); });
    // A double-click hands over the current row just as メイン does.
    connect(grid明細_, &QTableView::doubleClicked, this, [this] { MenuWithHandOver(); });
}

void FrmTyakusinList::FormInit() {
    cmbチェック検索_->clear();
    cmbチェック検索_->addItems({kCheckedCalls, kUncheckedCalls});
    // Index -1 leaves the check condition blank, which Read着信履歴条件付 takes as no condition on ticks.
    cmbチェック検索_->setCurrentIndex(-1);

    // The model reads these eleven columns of w着信履歴 in this order; the headers, display formats
    // and widths below all follow the same order.
    model_ = new core::PagedTableModel(
        *core::workDb(), QStringLiteral("w着信履歴"),
        {QStringLiteral("チェック"), QStringLiteral("code"), QStringLiteral("日付時間"),
         QStringLiteral("日付"), QStringLiteral("時間"), QStringLiteral("名称"),
         QStringLiteral("用件1"), QStringLiteral("用件2"), QStringLiteral("用件メモ"),
         QStringLiteral("担当"), QStringLiteral("済")},
        this);
    model_->setHeaders({QStringLiteral("チェック"), QStringLiteral("code"),
                        QStringLiteral("日付時間"), QStringLiteral("日付"), QStringLiteral("時間"),
                        QStringLiteral("名      称"), QStringLiteral("用件1"),
                        QStringLiteral("用件2"), QStringLiteral("用件メモ"), QStringLiteral("担当"),
                        QStringLiteral("済")});
    // Only the tick column can be edited in the grid.
    model_->setEditableColumns({QStringLiteral("チェック")});
    grid明細_->setModel(model_);
    addCallListNuisance(grid明細_, model_); // flagged callers' rows in red, and the row menu

    // The setting picks western years or era names; era formats are longer, so the date boxes get
    // 170 instead of 110.
    const bool western = core::dates::westernYears(core::settings().年号);
    const QString display =
        western ? QStringLiteral("yy/mm/dd") : QStringLiteral("ggg ee年mm月dd日");
    const QString title =
        western ? QStringLiteral("yyyy 年 mm月") : QStringLiteral("ggg ee年 mm月");
    for (DateBox* box : {dt開始_, dt終了_, dt開始検索_, dt終了検索_}) {
        box->setFormats(display, title);
        box->setMinimumWidth(western ? 110 : 170);
    }
    const QString day = western ? QStringLiteral("yyyy/mm/dd") : QStringLiteral("g ee/mm/dd");
    // 日付 shows the day alone in the chosen year style, while 日付時間 always shows the western date
    // and time to the second.
    model_->setDisplayFormat(QStringLiteral("日付"), [day](const QVariant& v) {
        return core::dates::format(v.toDateTime(), day);
    });
    model_->setDisplayFormat(QStringLiteral("日付時間"), [](const QVariant& v) {
        return core::dates::format(v.toDateTime(), QStringLiteral("yyyy/mm/dd hh:nn:ss"));
    });
    // One width per model column, index for index; a column added to the model needs a width here
    // and a larger loop bound.
    const int widths[] = {60, 60, 150, 90, 70, 200, 120, 120, 260, 90, 40};
    for (int i = 0; i < 11; ++i) {
        grid明細_->setColumnWidth(i, widths[i]);
    }
}

void FrmTyakusinList::Clear着信履歴() {
    // The work table is emptied before the refresh so the grid shows no rows; clearing both dates
    // makes the next Read着信履歴 fall back to its default month.
    ui::reportFailure(list().clear());
    model_->refresh();
    cmb顧客名_->setEditText(QString());
    cmb担当_->setEditText(QString());
    dt開始_->clear();
    dt終了_->clear();
}

void FrmTyakusinList::Clear検索条件() {
    dt開始検索_->clear();
    dt終了検索_->clear();
    SetComb着信一覧(QStringLiteral("すべて"));
    txt用件メモ検索_->clear();
    cmbチェック検索_->setCurrentIndex(-1);
}

namespace {

// Refills a pick list from a query's non-null values, in query order. A
// list of the main view keeps what was typed in it; the search panel's
// lists come back empty.
void fill(QComboBox* box, const QStringList& items, bool keepText) {
    // The text is saved before clear, which empties an editable combo's text.
    const QString typed = box->currentText();
    box->clear();
    box->addItems(items);
    // No item stays selected after a refill, so a non-editable list shows blank until a choice is
    // made.
    box->setCurrentIndex(-1);
    if (box->isEditable()) {
        box->setEditText(keepText ? typed : QString());
    }
}

} // namespace

void FrmTyakusinList::SetComb(const QString& kind) {
    // Any other kind does nothing; this refill puts なし first in the main staff list, which
    // SetComb着信一覧 refills without it.
    if (kind == QStringLiteral("すべて") || kind == QStringLiteral("担当")) {
        fill(cmb担当_,
             QStringList{QStringLiteral("なし")} + list().codeNames(QStringLiteral("担当")), true);
    }
}

void FrmTyakusinList::SetComb着信一覧(const QString& kind) {
    // Example: kind 用件1 refills only the 用件1 search list, while すべて refills all six lists; main
    // lists keep their typed text and search lists come back empty.
    const bool all = kind == QStringLiteral("すべて");
    if (all || kind == QStringLiteral("担当")) {
        const QStringList staff = list().codeNames(QStringLiteral("担当"));
        fill(cmb担当_, staff, true);
        fill(cmb担当検索_, staff, false);
    }
    if (all || kind == QStringLiteral("用件1")) {
        fill(cmb用件1検索_, list().codeNames(QStringLiteral("用件1")), false);
    }
    if (all || kind == QStringLiteral("用件2")) {
        fill(cmb用件2検索_, list().codeNames(QStringLiteral("用件2")), false);
    }
    if (all || kind == QStringLiteral("顧客")) {
        const QStringList names = list().customerNames();
        fill(cmb顧客名_, names, true);
        fill(cmb顧客名検索_, names, false);
    }
}

int FrmTyakusinList::currentRow() const {
    // -1 stands for no current row; MenuWithHandOver and OnOff着信一覧 test for it.
    return grid明細_->currentIndex().isValid() ? grid明細_->currentIndex().row() : -1;
}

void FrmTyakusinList::setCurrentRow(int row) {
    grid明細_->setCurrentIndex(model_->index(row, 0));
}

void FrmTyakusinList::OnOff着信一覧(bool flag) {
    ui::reportFailure(list().tickAll(flag));
    // The current row is remembered across the refresh and clamped to the new count: row 7 with 5
    // rows left becomes row 4, and with no rows left min gives -1, an invalid index.
    const int row = currentRow();
    model_->refresh();
    if (row >= 0) {
        setCurrentRow(std::min(row, model_->rowCount() - 1));
    }
    grid明細_->setFocus();
}

void FrmTyakusinList::StepMonth(int months) {
    // Both ends must be set; with either one empty nothing moves and nothing is read.
    if (dt開始_->isEmpty() || dt終了_->isEmpty()) {
        return;
    }
    // addMonths keeps the day and clamps it to the end of the target month.
    dt開始_->setDate(dt開始_->date()->addMonths(months));
    dt終了_->setDate(dt終了_->date()->addMonths(months));
    // The main read follows, so stepping always reloads with the main view's conditions, not the
    // search panel's.
    Read着信履歴();
}

void FrmTyakusinList::MenuWithHandOver() {
    const int row = currentRow();
    // row is captured by reference, which holds because menuWithHandOver calls field only before
    // it returns; with no current row every field is null and code 0 is handed over.
    menuWithHandOver(this, [&](const QString& field) {
        return row >= 0 ? model_->value(row, field) : QVariant();
    });
}

void FrmTyakusinList::FindCustomer() {
    const std::optional<QString> code = kanafinder::pickCustomer(this);
    // A cancelled or empty pick leaves the name box as it was; focus goes back to it either way.
    if (code && !code->isEmpty()) {
        core::CurrentCustomer& c = core::currentCustomer();
        // A code that does not read as a number becomes 0.
        c.code = code->toInt();
        core::Read顧客(*core::dataDb(), QStringLiteral("code"));
        // A code that is no longer on file leaves the record's old name
        // behind: put in no name rather than another customer's.
        if (c.code != 0) {
            cmb顧客名_->setEditText(c.名称);
        }
    }
    cmb顧客名_->setFocus();
}

void FrmTyakusinList::Back() {
    backFromList(this);
}

void FrmTyakusinList::changeEvent(QEvent* e) {
    // ActivationChange arrives both when activation is gained and when it is lost; isActiveWindow
    // keeps only the gain, and the base class still sees every change.
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) {
        Activate();
    }
    QWidget::changeEvent(e);
}

void FrmTyakusinList::Activate() {
    core::HandOver& h = core::handOver();
    // Nothing to do unless another screen left a name; the name is cleared after the read so the
    // next activation does not read it again.
    if (h.HandOverName.isEmpty()) {
        return;
    }
    cmb顧客名_->setEditText(h.HandOverName);
    Read着信履歴();
    h.HandOverName.clear();
}

bool FrmTyakusinList::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        QWidget* w = qobject_cast<QWidget*>(o);
        // Keys typed in an editable combo come from its line edit, so w is set to the combo for
        // the comparisons below.
        if (auto* le = qobject_cast<QLineEdit*>(o);
            le && qobject_cast<QComboBox*>(le->parentWidget())) {
            w = le->parentWidget();
        }
        const int key = static_cast<QKeyEvent*>(e)->key();
        // Return, Enter and the right arrow move on from the name box to the start date, and from
        // the staff box back to the name box; returning true stops the combo from also acting on
        // the key.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Right) {
            if (w == cmb顧客名_) {
                dt開始_->setFocus(Qt::TabFocusReason);
                return true;
            }
            if (w == cmb担当_) {
                cmb顧客名_->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
    }
    return QWidget::eventFilter(o, e);
}

void FrmTyakusinList::showBusy(bool on) {
    lblMsg_->setVisible(on);
    if (on) {
        lblMsg_->raise();
        // Pending events are processed once so the notice paints before the blocking read; user
        // input stays queued, so no command starts meanwhile.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

// 出力: the calls of the current search, in the list's order.
void FrmTyakusinList::ExportCalls() {
    // The dialog gets a function rather than a table: it builds the calls from the data database
    // for the moments listed in the work table when it is called.
    auto* dlg = new DlgExport(
        QStringLiteral("着信履歴"),
        [] {
            const QList<QDateTime> moments = list().listedMoments();
            return exchange::callTable(*core::dataDb(), moments);
        },
        {}, this);
    // The dialog frees itself when closed, so nothing here keeps or deletes it.
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->open();
}

} // namespace desk
