// The call desk: building the screen, its commands and keys, field chains,
// activation and closing.

#include "calldesk/frmcti.h"
#include "calldesk/frmcti_p.h"
#include "core/db/listener.h"

#include "calldesk/datebox.h"
#include "callerid/decoder.h"
#include "callerid/intake.h"
#include "callerid/lineconfig.h"
#include "callerid/serialline.h"
#include "controls/button/vxcmdbtn.h"
#include "core/handover.h"
#include "core/settings.h"
#include "core/startup.h"
#include "core/worktablemodel.h"
#include "masters/hint.h"
#include "ui/accessible.h"
#include "ui/fkeyrow.h"
#include "ui/screenkit.h"
#include "ui/screens.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace desk {
namespace {

using ui::named;

// Plain caption labels; nameByLabels later uses them to name the field beside each one.
QLabel* label(const QString& t, QWidget* parent) {
    return new QLabel(t, parent);
}

} // namespace

// A function-local static shared by every FrmCti. Activate sets it, and the next constructor reads
// and resets it to choose between reading the call data and only refreshing the list.
bool& FrmCti::activatedFlag() {
    static bool flag = false;
    return flag;
}

// One set of call moments for the whole process, shared by all FrmCti instances and created on
// first use.
QSet<QDateTime>& FrmCti::justArrived() {
    static QSet<QDateTime> moments;
    return moments;
}

FrmCti::FrmCti(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("FrmCti"));
    setWindowTitle(QStringLiteral("顧客管理"));
    ui::nameWindow(this);
    build();
    // Opening, in the order of the procedure.
    FormInit();
    openLine();
    SetComb(QStringLiteral("すべて"));
    Clear顧客情報画面();
    Clear用件();
    // When no activation happened since the last construction the call data is read; otherwise the
    // flag is reset and only the list is refreshed.
    if (!activatedFlag()) {
        Read着信データ(); // redisplays the list itself
    } else {
        activatedFlag() = false;
        refreshList();
    }
    connectCommands();
    SetUpPopUp();
}

FrmCti::~FrmCti() = default;

// ------------------------------------------------------------------ building

void FrmCti::build() {
    // The panel goes in row 0, column 0; side buttons in row 0, column 1; call data in row 1,
    // column 0; the call list in row 1, column 1; the line status in row 2; the function keys in
    // row 3.
    auto* root = new QGridLayout(this);

    // Customer panel.
    auto* panel = named(new QFrame(this), QStringLiteral("Cn顧客"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto* pg = new QGridLayout(panel);
    cmb顧客名_ = ui::listBox(QStringLiteral("cmb顧客名"), panel);
    cmb顧客名_->setMinimumWidth(220);
    // Sized by its text, not by measuring every customer name in its list.
    cmb顧客名_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cmb顧客名_->setMinimumContentsLength(20);
    cmb敬称_ = ui::listBox(QStringLiteral("cmb敬称"), panel);
    txtふりがな_ = named(new QLineEdit(panel), QStringLiteral("txtふりがな"));
    txt郵便番号_ = named(new QLineEdit(panel), QStringLiteral("txt郵便番号"));
    txt住所1_ = named(new QLineEdit(panel), QStringLiteral("txt住所1"));
    txt住所2_ = named(new QLineEdit(panel), QStringLiteral("txt住所2"));
    txtEmail_ = named(new QLineEdit(panel), QStringLiteral("txtEmail"));
    txt顧客メモ_ = named(new QLineEdit(panel), QStringLiteral("txt顧客メモ"));
    txt顧客コード_ = named(new QLineEdit(panel), QStringLiteral("txt顧客コード"));
    // The code is never typed; Activate fills it from the hand-over, and the panel's steps fill
    // it.
    txt顧客コード_->setReadOnly(true);
    txt顧客コード_->setMaximumWidth(90);
    // r ends on the row of the panel's buttons, and the numbers' frame spans rows 0 to r in column
    // 3.
    int r = 0;
    pg->addWidget(label(QStringLiteral("顧客名"), panel), r, 0);
    pg->addWidget(cmb顧客名_, r, 1);
    pg->addWidget(txt顧客コード_, r, 2);
    pg->addWidget(label(QStringLiteral("敬称"), panel), ++r, 0);
    pg->addWidget(cmb敬称_, r, 1);
    pg->addWidget(label(QStringLiteral("ふりがな"), panel), ++r, 0);
    pg->addWidget(txtふりがな_, r, 1, 1, 2);
    pg->addWidget(label(QStringLiteral("郵便番号"), panel), ++r, 0);
    pg->addWidget(txt郵便番号_, r, 1);
    pg->addWidget(ui::commandButton(QStringLiteral("cmd郵便"), QStringLiteral("〒"), panel), r, 2);
    pg->addWidget(label(QStringLiteral("住 所 １"), panel), ++r, 0);
    pg->addWidget(txt住所1_, r, 1, 1, 2);
    pg->addWidget(label(QStringLiteral("住 所 ２"), panel), ++r, 0);
    pg->addWidget(txt住所2_, r, 1, 1, 2);
    pg->addWidget(label(QStringLiteral("E-Mail"), panel), ++r, 0);
    pg->addWidget(txtEmail_, r, 1, 1, 2);
    pg->addWidget(label(QStringLiteral("メ  モ"), panel), ++r, 0);
    pg->addWidget(txt顧客メモ_, r, 1, 1, 2);
    auto* panelButtons = new QHBoxLayout;
    ui::addCommands(panelButtons,
                    {{"cmd登録", "登録"},
                     {"cmd削除", "削除"},
                     {"cmdクリア", "クリア"},
                     {"cmd顧客参照", "顧客"},
                     {"cmdHint", "?"}},
                    panel);
    pg->addLayout(panelButtons, ++r, 0, 1, 3);

    // Telephone numbers, inside the panel.
    auto* numbers = named(new QFrame(panel), QStringLiteral("Cn電話番号"));
    auto* ng = new QVBoxLayout(numbers);
    ng->setContentsMargins(0, 0, 0, 0);
    grid電話番号_ = named(new QTableView(numbers), QStringLiteral("Grid電話番号"));
    grid電話番号_->verticalHeader()->setDefaultSectionSize(20);
    grid電話番号_->setMinimumWidth(250);
    grid電話番号_->horizontalHeader()->setStretchLastSection(true);
    ng->addWidget(grid電話番号_);
    auto* nb = new QHBoxLayout;
    ui::addCommands(nb, {{"cmdTelMov", "↓着信番号"}, {"cmd電話番号行削除", "行削除"}}, numbers);
    ng->addLayout(nb);
    pg->addWidget(numbers, 0, 3, r + 1, 1);
    root->addWidget(panel, 0, 0);

    // Screen buttons.
    auto* side = new QVBoxLayout;
    ui::addCommands(side,
                    {{"cmdMain", "メイン"},
                     {"cmd顧客", "顧客"},
                     {"cmdコード表", "コード表"},
                     {"cmd着信一覧", "着信一覧"},
                     {"cmd閉じる", "閉じる"}},
                    this);
    side->addStretch();
    auto* sideBox = new QHBoxLayout;
    sideBox->addStretch();
    sideBox->addLayout(side);
    root->addLayout(sideBox, 0, 1);

    // Call data.
    auto* call = named(new QFrame(this), QStringLiteral("Cn着信データ"));
    call->setFrameShape(QFrame::StyledPanel);
    auto* cg = new QGridLayout(call);
    cg->addWidget(label(QStringLiteral("着信データ登録"), call), 0, 0, 1, 4);
    lbl顧客名_ = named(new QLabel(call), QStringLiteral("lbl顧客名"));
    frame日付_ = named(new QFrame(call), QStringLiteral("ImFrame3D3"));
    auto* fl = new QHBoxLayout(frame日付_);
    fl->setContentsMargins(0, 0, 0, 0);
    dt日付_ = named(new DateBox(frame日付_), QStringLiteral("dt日付"));
    fl->addWidget(dt日付_);
    dt時間_ = named(new TimeBox(call), QStringLiteral("dt時間"));
    txtTEL_ = named(new QLineEdit(call), QStringLiteral("txtTEL"));
    cmb用件1_ = ui::listBox(QStringLiteral("cmb用件1"), call);
    cmb用件2_ = ui::listBox(QStringLiteral("cmb用件2"), call);
    cmb担当_ = ui::listBox(QStringLiteral("cmb担当"), call);
    txt用件メモ_ = named(new QLineEdit(call), QStringLiteral("txt用件メモ"));
    chk用件済_ = named(new QCheckBox(QStringLiteral("済"), call), QStringLiteral("Chk用件済"));
    cg->addWidget(label(QStringLiteral("顧客名"), call), 1, 0);
    cg->addWidget(lbl顧客名_, 1, 1, 1, 3);
    cg->addWidget(label(QStringLiteral("日  付"), call), 2, 0);
    cg->addWidget(frame日付_, 2, 1);
    cg->addWidget(label(QStringLiteral("時  間"), call), 2, 2);
    cg->addWidget(dt時間_, 2, 3);
    cg->addWidget(label(QStringLiteral("電話番号"), call), 3, 0);
    cg->addWidget(txtTEL_, 3, 1);
    cg->addWidget(chk用件済_, 3, 2);
    cg->addWidget(label(QStringLiteral("担当"), call), 4, 0);
    cg->addWidget(cmb担当_, 4, 1);
    cg->addWidget(label(QStringLiteral("用件１"), call), 5, 0);
    cg->addWidget(cmb用件1_, 5, 1);
    cg->addWidget(label(QStringLiteral("用件2"), call), 5, 2);
    cg->addWidget(cmb用件2_, 5, 3);
    cg->addWidget(label(QStringLiteral("用件メモ"), call), 6, 0);
    cg->addWidget(txt用件メモ_, 6, 1, 1, 3);
    auto* callButtons = new QHBoxLayout;
    ui::addCommands(callButtons,
                    {{"cmd着信登録", "登録"},
                     {"cmd履歴削除", "削除"},
                     {"cmd着信クリア", "クリア"},
                     {"cmdMonBef", "◀"},
                     {"cmdMonNext", "▶"},
                     {"cmdHintQ1", "?"}},
                    call);
    cg->addLayout(callButtons, 7, 0, 1, 4);
    root->addWidget(call, 1, 0);

    // Incoming-call list.
    auto* list = new QVBoxLayout;
    // The grid has no label beside it; a screen reader entering it should
    // still say which list it is in.
    grid着信表示_ = ui::workGrid(QStringLiteral("Grid着信表示"), QStringLiteral("着信表示"), this,
                                 {.rowHeight = 20});
    grid着信表示_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid着信表示_->horizontalHeader()->setStretchLastSection(true);
    list->addWidget(grid着信表示_);
    auto* lb = new QHBoxLayout;
    ui::addCommands(lb, {{"cmd着信行削除", "着信行削除"}, {"cmd着信詳細", "着信詳細"}}, this);
    list->addLayout(lb);
    root->addLayout(list, 1, 1);

    // Every field announced by the label beside it.
    ui::nameByLabels(pg);
    ui::nameByLabels(cg);
    ui::nameByLabel(txt顧客コード_, QStringLiteral("顧客コード"));
    // Nor has the numbers' grid.
    ui::nameByLabel(grid電話番号_, QStringLiteral("電話番号"));

    // The left column and the right column share extra width 3 to 4.
    root->setColumnStretch(0, 3);
    root->setColumnStretch(1, 4);
    lineStatus_ = named(new QLabel(this), QStringLiteral("lblLineStatus"));
    lineStatus_->setStyleSheet(QStringLiteral("QLabel { color: #b00000; font-weight: bold; }"));
    lineStatus_->setWordWrap(true);
    lineStatus_->hide();
    root->addWidget(lineStatus_, 2, 0, 1, 2);

    // Message panels over the screen, shown while a longer step runs.
    auto panelWith = [this](const QString& name, const QString& labelName) {
        auto* f = named(new QFrame(this), name);
        f->setFrameShape(QFrame::Box);
        f->setAutoFillBackground(true);
        auto* l = new QVBoxLayout(f);
        l->addWidget(named(new QLabel(f), labelName));
        f->hide();
        return f;
    };
    cn着信Msg_ = panelWith(QStringLiteral("Cn着信Msg"), QStringLiteral("着信Msg"));
    cnMsg_ = panelWith(QStringLiteral("CnMsg"), QStringLiteral("LMsg"));

    // Screens not built yet are not offered.
    for (auto [n, form] : {std::pair{"cmdMain", "FrmHosyu"},
                           {"cmd顧客", "FrmKokyakuList"},
                           {"cmdコード表", "FrmCodeMaster"},
                           {"cmd着信一覧", "FrmTyakusinList"}}) {
        // Each button is enabled by ui::screens().available for its form name, the same name its
        // handler in connectCommands opens.
        findChild<vx::VxCmdBtn*>(QString::fromUtf8(n))
            ->setEnabled(ui::screens().available(QString::fromUtf8(form)));
    }

    // The function keys act wherever the focus is, and are named along the bottom.
    root->addWidget(new ui::FunctionKeyRow(
                        {{Qt::Key_F3, QStringLiteral("郵便番号"), QStringLiteral("cmd郵便")},
                         {Qt::Key_F4, QStringLiteral("顧客検索"), QStringLiteral("cmd顧客参照")},
                         {Qt::Key_F5, QStringLiteral("登録"), QStringLiteral("cmd登録")},
                         {Qt::Key_F6, QStringLiteral("削除"), QStringLiteral("cmd削除")},
                         {Qt::Key_F9, QStringLiteral("クリア"), QStringLiteral("cmdクリア")},
                         {Qt::Key_Escape, QStringLiteral("閉じる"), QStringLiteral("cmd閉じる")}},
                        this),
                    3, 0, 1, 2);

    setUpNumbersGrid();
    buildChains();
    // Runs on every change of the postal code text, including text set by code.
    connect(txt郵便番号_, &QLineEdit::textChanged, this, [this] { postalFill(); });
    resize(1180, 680);
}

void FrmCti::connectCommands() {
    // Handlers are found by object name, so each name here must match one given to addCommands in
    // build.
    auto on = [this](const char* name, std::function<void()> f) {
        ui::onClick(this, QString::fromUtf8(name), std::move(f));
    };
    on("cmdMain", [this] { openScreen(QStringLiteral("FrmHosyu")); });
    on("cmd顧客", [this] { openScreen(QStringLiteral("FrmKokyakuList")); });
    on("cmdコード表", [this] { openScreen(QStringLiteral("FrmCodeMaster")); });
    // This screen is pushed on the history and a non-empty customer name is handed over; an empty
    // name leaves HandOverName as it was.
    on("cmd着信一覧", [this] {
        core::screenHistory().push(objectName());
        if (!cmb顧客名_->currentText().isEmpty()) {
            core::handOver().HandOverName = cmb顧客名_->currentText();
        }
        ui::screens().show(QStringLiteral("FrmTyakusinList"));
    });
    on("cmd閉じる", [this] { close(); });
    on("cmd郵便", [this] { FindPostalCode(); });
    on("cmd着信行削除", [this] { LineDelete着信表示(); });
    on("cmd着信詳細", [this] { Dsp着信詳細(); });
    on("cmdクリア", [this] { ClearScreen(); });
    on("cmd登録", [this] { RegisterCustomer(); });
    on("cmd削除", [this] { Delete顧客(); });
    on("cmd顧客参照", [this] { FindCustomer(); });
    on("cmdTelMov", [this] { TelMov(); });
    on("cmd電話番号行削除", [this] { DeleteLine電話番号(); });
    on("cmd着信登録", [this] { Entry着信履歴toWork(true); });
    on("cmd履歴削除", [this] { Delete用件(); });
    on("cmd着信クリア", [this] { Clear用件(); });
    // The month arrows step Read用件 by one month back or forward.
    on("cmdMonBef", [this] { Read用件(-1); });
    on("cmdMonNext", [this] { Read用件(1); });
    connect(grid着信表示_, &QTableView::doubleClicked, this, [this] { Dsp着信詳細(); });
    on("cmdHint", [this] { masters::OpenHint(this, QStringLiteral("cmdHint")); });
    on("cmdHintQ1", [this] { masters::OpenHint(this, QStringLiteral("cmdHintQ1")); });
}

void FrmCti::openScreen(const QString& form) {
    ui::screens().open(form, this);
}

// ------------------------------------------------------------------ activation

void FrmCti::changeEvent(QEvent* e) {
    // Every time the window becomes active, including on return from another screen, the hand-over
    // is taken.
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) {
        Activate();
    }
    QWidget::changeEvent(e);
}

void FrmCti::Activate() {
    // The flag marks the activation for the next constructor.
    activatedFlag() = true;
    core::HandOver& h = core::handOver();
    // A hand-over code of 0 means no code was handed over.
    if (h.HandOverCode != 0) {
        txt顧客コード_->setText(QString::number(h.HandOverCode));
    }
    if (!h.HandOverName.isEmpty()) {
        cmb顧客名_->setEditText(h.HandOverName);
        // Pending events run before the name's focus-in and leave steps see the new text.
        QCoreApplication::processEvents();
        nameFocusIn();
        leaveField(cmb顧客名_); // leaving the name field on the way to the honorific
        cmb敬称_->setFocus();
    }
    // The call time is used only together with a handed-over name.
    if (h.HandOverCallTime.isValid() && !h.HandOverName.isEmpty()) {
        dt日付_->setDate(h.HandOverCallTime.date());
        dt時間_->setTime(h.HandOverCallTime.time());
        Read着信履歴();
    }
    // The hand-over is cleared after use, so a later activation does not apply it again.
    h.HandOverName.clear();
    h.HandOverCallTime = QDateTime();
    h.HandOverCode = 0;
}

void FrmCti::closeEvent(QCloseEvent* e) {
    // closing_ lets Entry着信履歴toMaster run once per window even when close is asked for again. The
    // close is always accepted.
    if (!closing_) {
        closing_ = true;
        Entry着信履歴toMaster();
    }
    e->accept();
}

// ------------------------------------------------------------------ fields

void FrmCti::buildChains() {
    // Each step is the field, where Right or Enter goes, where Left goes, and whether Enter moves
    // on. The name has no step back, and 用件1 goes back to the time, skipping 済 and 担当.
    chains_ = {
        {cmb顧客名_, cmb敬称_, nullptr, true},
        {cmb敬称_, txtふりがな_, cmb顧客名_, true},
        {chk用件済_, cmb担当_, dt時間_, true},
        {cmb担当_, cmb用件1_, chk用件済_, true},
        {cmb用件1_, cmb用件2_, dt時間_, true},
        {cmb用件2_, txt用件メモ_, cmb用件1_, true},
        // Enter in the memo stays there; only Right goes round to the name.
        {txt用件メモ_, cmb顧客名_, cmb用件2_, false},
    };
    // Each entry gives the field, its length limit and a code kind. An empty kind runs the name
    // lookup; any other kind adds the combo's text to that code list.
    leaveChecks_ = {
        {cmb顧客名_, 50, QString()},
        {cmb敬称_, 40, QStringLiteral("敬称")},
        {cmb担当_, 40, QStringLiteral("担当")},
        {cmb用件1_, 100, QStringLiteral("用件1")},
        {cmb用件2_, 100, QStringLiteral("用件2")},
    };
    // An editable combo's keys and focus go to its line edit, so the filter is also put on that
    // edit.
    for (const ChainStep& step : chains_) {
        step.field->installEventFilter(this);
        if (auto* c = qobject_cast<QComboBox*>(step.field); c && c->lineEdit()) {
            c->lineEdit()->installEventFilter(this);
        }
    }
}

void FrmCti::leaveField(QWidget* field) {
    for (const LeaveCheck& check : leaveChecks_) {
        if (check.field != field) {
            continue;
        }
        // Text over the limit stops here, so neither the lookup nor the learning runs.
        if (!lengthCheck(field, check.limit)) {
            return;
        }
        if (check.kind.isEmpty()) {
            nameLookup();
        } else {
            // In leaveChecks_ as built, only combo boxes carry a kind.
            learnCode(static_cast<QComboBox*>(field), check.kind);
        }
        return;
    }
}

bool FrmCti::eventFilter(QObject* o, QEvent* e) {
    QWidget* w = qobject_cast<QWidget*>(o);
    // A combo's line edit speaks for its combo.
    if (auto* le = qobject_cast<QLineEdit*>(o);
        le && qobject_cast<QComboBox*>(le->parentWidget())) {
        w = le->parentWidget();
    }
    // Only the combo's own focus-in counts, not its line edit's, so nameFocusIn runs once for each
    // entry into the field.
    if (e->type() == QEvent::FocusIn && w == cmb顧客名_ && o == cmb顧客名_) {
        nameFocusIn();
    }
    // Only the field's own focus-out counts, so a combo and its line edit leave the field once.
    if (e->type() == QEvent::FocusOut && o == w) {
        const auto reason = static_cast<QFocusEvent*>(e)->reason();
        // A combo's drop-down opening or a switch of windows does not count as leaving the field.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
            leaveField(w);
        }
    }
    if (e->type() != QEvent::KeyPress) {
        return QWidget::eventFilter(o, e);
    }
    auto* k = static_cast<QKeyEvent*>(e);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    const bool right = k->key() == Qt::Key_Right, left = k->key() == Qt::Key_Left;
    const auto step = std::find_if(chains_.begin(), chains_.end(),
                                   [w](const ChainStep& s) { return s.field == w; });
    if (step == chains_.end()) {
        return QWidget::eventFilter(o, e);
    }
    // Enter on an empty honorific takes the first item of its list before moving on.
    if (w == cmb敬称_ && enter && cmb敬称_->currentText().isEmpty() && cmb敬称_->count() > 0) {
        cmb敬称_->setEditText(cmb敬称_->itemText(0));
    }
    // Enter moves on only where enterMovesOn is set; in the memo it stays, and only Right goes to
    // the name.
    if (step->next && (right || (enter && step->enterMovesOn))) {
        step->next->setFocus(Qt::TabFocusReason);
        return true;
    }
    if (step->back && left) {
        step->back->setFocus(Qt::BacktabFocusReason);
        return true;
    }
    return QWidget::eventFilter(o, e);
}

bool FrmCti::lengthCheck(QWidget* control, int limit) {
    auto* combo = qobject_cast<QComboBox*>(control);
    auto* edit = qobject_cast<QLineEdit*>(control);
    const QString t = combo ? combo->currentText() : edit ? edit->text() : QString();
    const core::TextLenResult r = core::CheckTextLen(t, limit);
    if (r.ok) {
        return true;
    }
    // Over-long text: a beep, the text cut back to what CheckTextLen returns, and focus put back
    // after the current focus change ends.
    QApplication::beep();
    if (combo) {
        combo->setEditText(r.text);
    } else if (edit) {
        edit->setText(r.text);
    }
    QTimer::singleShot(0, control, [control] { control->setFocus(); });
    return false;
}

void FrmCti::showPanel(QFrame* panel, bool on) {
    if (on) {
        panel->adjustSize();
        // The panel is centred on the screen and raised above the other fields.
        panel->move((width() - panel->width()) / 2, (height() - panel->height()) / 2);
        panel->raise();
        panel->show();
        // Painted at once and events processed, so the panel is visible before the longer step
        // holds the event loop.
        panel->repaint();
        QCoreApplication::processEvents();
    } else {
        panel->hide();
    }
}

} // namespace desk
