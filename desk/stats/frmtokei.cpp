/*
 * The statistics window: condition boxes on top, then one tab per chart holding a chart view and
 * its table, with command buttons and function keys wired to the same handlers. Read統計 takes the
 * boxes' conditions and passes them to compute; only on success does it replace figures_ and
 * shown_, and showFigures then rebuilds every chart and table from figures_. Printing builds its
 * document from figures_ and shown_, so the printout always matches what is on screen, not what
 * the boxes hold now. OpenTokei hands conditions over through one static slot, which Activate
 * reads and empties.
 */
#include "stats/frmtokei.h"

#include "calldesk/datebox.h"
#include "controls/button/vxcmdbtn.h"
#include "core/dateformat.h"
#include "core/lookups.h"
#include "core/settings.h"
#include "core/startup.h"
#include "lists/report/output.h"
#include "lists/report/preview.h"
#include "masters/hint.h"
#include "stats/charts.h"
#include "stats/rpttokei.h"
#include "ui/accessible.h"
#include "ui/fkeyrow.h"
#include "ui/screenkit.h"
#include "ui/screens.h"
#include "ui/showmsg.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace stats {
namespace {

using ui::named;

QComboBox* combo(const QString& name, QWidget* parent) {
    auto* c = ui::listBox(name, parent);
    c->setMinimumWidth(140);
    return c;
}

// Runs a snapshot query on the data database and collects one field as text in row order, skipping
// null values; a recordset that does not open gives an empty list.
QStringList values(const QString& sql, const QVariantList& params, const QString& field) {
    QStringList out;
    for (core::db::Recordset rs =
             core::dataDb()->openRecordset(sql, core::db::Recordset::Kind::Snapshot, params);
         rs.isOpen() && !rs.eof(); rs.moveNext()) {
        const QVariant v = rs.field(field);
        if (!v.isNull()) {
            out << v.toString();
        }
    }
    return out;
}

// Short names of the code master rows of one kind, ordered by cnt and then code.
QStringList codeList(const QString& kind) {
    return values(QStringLiteral("select * from コードマスタ where kcode = ? order by cnt,code;"),
                  {kind}, QStringLiteral("sname"));
}

// Refilling an editable box would otherwise change its edit text; with no item current and the
// typed text put back, the operator's entry survives a refill.
void fill(QComboBox* box, const QStringList& items) {
    const QString typed = box->currentText();
    box->clear();
    box->addItems(items);
    box->setCurrentIndex(-1);
    box->setEditText(typed);
}

// One slot shared by every caller: OpenTokei fills it and Activate empties it, so handed-over
// conditions are read at most once.
std::optional<Conditions>& pending() {
    static std::optional<Conditions> c;
    return c;
}

} // namespace

// A replaceable clock: it returns the current date unless a test assigns another function.
std::function<QDate()>& FrmTokei::today() {
    static std::function<QDate()> f = [] { return QDate::currentDate(); };
    return f;
}

// The conditions are stored before the screen is opened or brought forward, so whichever comes
// first, activation or the direct call below, finds them; the other then finds the slot empty.
void OpenTokei(QWidget* opener, const Conditions& conditions) {
    pending() = conditions;
    if (auto* screen =
            dynamic_cast<FrmTokei*>(ui::screens().open(QStringLiteral("FrmTokei"), opener))) {
        // Without a window manager the screen may never become active.
        screen->Activate();
    }
}

// build must come first, since connectCommands finds the buttons by object name; showFigures draws
// the empty figures so every tab has a chart and table before the first read.
FrmTokei::FrmTokei(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("FrmTokei"));
    setWindowTitle(QStringLiteral("統計"));
    build();
    connectCommands();
    ui::nameWindow(this);
    SetComb();
    showFigures();
}

FrmTokei::~FrmTokei() = default;

void FrmTokei::build() {
    auto* root = new QVBoxLayout(this);

    // The conditions, as on the call list.
    auto* top = new QGridLayout;
    cmb顧客名_ = combo(QStringLiteral("cmb顧客名"), this);
    cmb顧客名_->setMinimumContentsLength(20);
    dt開始_ = named(new desk::DateBox(this), QStringLiteral("dt開始"));
    dt終了_ = named(new desk::DateBox(this), QStringLiteral("dt終了"));
    cmb担当_ = combo(QStringLiteral("cmb担当"), this);
    cmb用件1_ = combo(QStringLiteral("cmb用件1"), this);
    cmb用件2_ = combo(QStringLiteral("cmb用件2"), this);
    ui::addField(top, 0, 0, QStringLiteral("顧客名"), cmb顧客名_, 3);
    ui::addPeriod(top, 1, 0, QStringLiteral("期 間"), dt開始_, dt終了_, 3)->addStretch();
    ui::addField(top, 2, 0, QStringLiteral("担  当"), cmb担当_);
    ui::addField(top, 2, 2, QStringLiteral("用 件 １"), cmb用件1_);
    ui::addField(top, 2, 4, QStringLiteral("用 件 2"), cmb用件2_);
    auto* hint = ui::hintButton(this);
    top->addWidget(hint, 0, 7);
    top->setColumnStretch(6, 1);
    root->addLayout(top);

    // The date boxes follow the 年号 setting: a short western pattern, or the era pattern, which
    // needs the wider box.
    const bool western = core::dates::westernYears(core::settings().年号);
    for (desk::DateBox* box : {dt開始_, dt終了_}) {
        box->setFormats(western ? QStringLiteral("yy/mm/dd") : QStringLiteral("ggg ee年mm月dd日"),
                        western ? QStringLiteral("yyyy 年 mm月") : QStringLiteral("ggg ee年 mm月"));
        box->setMinimumWidth(western ? 110 : 170);
    }

    auto* commands = new QHBoxLayout;
    ui::addCommands(commands,
                    {{"cmd戻る", "戻る"},
                     {"cmdメニュー", "メイン"},
                     {"cmd読込", "読込"},
                     {"cmd印刷", "印刷"},
                     {"cmdクリア", "クリア"},
                     {"cmd閉じる", "閉じる"}},
                    this);
    lbl集計_ = named(new QLabel(this), QStringLiteral("lbl集計"));
    commands->addSpacing(16);
    commands->addWidget(lbl集計_);
    commands->addStretch();
    root->addLayout(commands);

    // Hidden until 印刷 is pressed; its chosen signal carries print or preview to SetPrnData.
    selEnt_ = new ui::PrintChoice(this);
    root->addWidget(selEnt_);

    lblMsg_ = new ui::BusyNotice(QStringLiteral("lblMsg"), QStringLiteral("集計中です･････"), this);
    root->addWidget(lblMsg_);

    // Each page, view and grid is named from chartName; showFigures finds the views and grids by
    // these names, so the two must stay in step.
    tab統計_ = named(new QTabWidget(this), QStringLiteral("Tab統計"));
    for (ChartId id : kCharts) {
        const QString name = chartName(id);
        auto* split = named(new QSplitter(Qt::Horizontal, tab統計_), QStringLiteral("Page") + name);
        auto* view = named(new QChartView(split), QStringLiteral("Chart") + name);
        view->setRenderHint(QPainter::Antialiasing);
        view->setMinimumSize(420, 300);
        view->setMouseTracking(true);
        auto* grid = named(new QTableWidget(split), QStringLiteral("Grid") + name);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->verticalHeader()->hide();
        grid->verticalHeader()->setDefaultSectionSize(20);
        split->addWidget(view);
        split->addWidget(grid);
        split->setStretchFactor(0, 3);
        split->setStretchFactor(1, 1);
        tab統計_->addTab(split, name);
    }
    root->addWidget(tab統計_, 1);

    root->addWidget(
        new ui::FunctionKeyRow({{Qt::Key_F1, QStringLiteral("戻る"), "cmd戻る"},
                                {Qt::Key_F2, QStringLiteral("メイン"), "cmdメニュー"},
                                {Qt::Key_F5, QStringLiteral("読込"), "cmd読込"},
                                {Qt::Key_F7, QStringLiteral("印刷"), "cmd印刷"},
                                {Qt::Key_F9, QStringLiteral("クリア"), "cmdクリア"},
                                {Qt::Key_Escape, QStringLiteral("閉じる"), "cmd閉じる"}},
                               this));
    resize(1180, 760);
}

void FrmTokei::connectCommands() {
    auto on = [this](const char* name, std::function<void()> f) {
        ui::onClick(this, QString::fromUtf8(name), std::move(f));
    };
    on("cmd戻る", [this] { Back(); });
    on("cmdメニュー", [this] { Menu(); });
    on("cmd読込", [this] { Read統計(); });
    on("cmd印刷", [this] { selEnt_->show(); });
    on("cmdクリア", [this] {
        Clear統計();
        cmb顧客名_->setFocus();
    });
    on("cmd閉じる", [this] { close(); });
    on("cmdHint", [this] { masters::OpenHint(this, QStringLiteral("cmdHint")); });
    connect(selEnt_, &ui::PrintChoice::chosen, this, [this](bool print) { SetPrnData(print); });
}

// 担当 starts with "なし", the entry that narrows nothing, as on the call list.
void FrmTokei::SetComb() {
    fill(cmb顧客名_, values(QStringLiteral("select 名称 from 顧客マスタ order by ふりがな,code;"),
                            {}, QStringLiteral("名称")));
    fill(cmb担当_, QStringList{QStringLiteral("なし")} + codeList(QStringLiteral("担当")));
    fill(cmb用件1_, codeList(QStringLiteral("用件1")));
    fill(cmb用件2_, codeList(QStringLiteral("用件2")));
}

Conditions FrmTokei::conditions() const {
    Conditions c;
    c.customer = cmb顧客名_->currentText();
    c.from = dt開始_->date();
    c.to = dt終了_->date();
    c.staff = cmb担当_->currentText();
    c.purpose1 = cmb用件1_->currentText();
    c.purpose2 = cmb用件2_->currentText();
    return c;
}

void FrmTokei::setConditions(const Conditions& c) {
    cmb顧客名_->setEditText(c.customer);
    dt開始_->setDate(c.from);
    dt終了_->setDate(c.to);
    cmb担当_->setEditText(c.staff);
    cmb用件1_->setEditText(c.purpose1);
    cmb用件2_->setEditText(c.purpose2);
}

// figures_ and shown_ are emptied together, so the label reads zero and a printout has neither
// figures nor conditions.
void FrmTokei::Clear統計() {
    setConditions({});
    figures_ = {};
    shown_ = {};
    showFigures();
}

void FrmTokei::Read統計() {
    // The call list's default period: a month back and a day, up to today.
    if (dt開始_->isEmpty() && dt終了_->isEmpty()) {
        const QDate t = today()();
        dt終了_->setDate(t);
        dt開始_->setDate(t.addMonths(-1).addDays(1));
    }
    bool ok = false;
    QString error;
    {
        // The busy notice stays up for this scope, through both the query and the redraw.
        ui::BusyNotice::Shown busy(lblMsg_);
        Figures f;
        const Conditions c = conditions();
        ok = compute(*core::dataDb(), c, core::settings().年号, &f, &error);
        // On failure figures_ and shown_ are left as they were, and showFigures redraws them.
        if (ok) {
            figures_ = std::move(f);
            shown_ = c;
        }
        showFigures();
    }
    if (!ok) {
        // The charts keep the figures read before; the operator learns why
        // the new ones did not come.
        ui::showNotice(QStringLiteral("統計"), QStringLiteral("集計できませんでした: ") + error,
                       core::MsgStyle::Warning);
    }
}

void FrmTokei::showFigures() {
    // With 10 calls of which 7 are done, this reads 着信 10件（済 7件／未済 3件）.
    lbl集計_->setText(QStringLiteral("着信 %1件（済 %2件／未済 %3件）")
                          .arg(figures_.calls)
                          .arg(figures_.done)
                          .arg(figures_.calls - figures_.done));
    for (ChartId id : kCharts) {
        const QString name = chartName(id);
        auto* view = findChild<QChartView*>(QStringLiteral("Chart") + name);
        // The view releases its previous chart without deleting it, so the old one is deleted once
        // the new one is in place.
        QChart* old = view->chart();
        view->setChart(makeChart(id, figures_));
        delete old;
        ui::nameByLabel(view, chartTitle(id, figures_));
        auto* grid = findChild<QTableWidget*>(QStringLiteral("Grid") + name);
        const Table t = tableOf(id, figures_);
        grid->clear();
        grid->setColumnCount(int(t.headers.size()));
        grid->setHorizontalHeaderLabels(t.headers);
        grid->setRowCount(int(t.rows.size()));
        for (int r = 0; r < t.rows.size(); ++r) {
            for (int col = 0; col < t.rows[r].size(); ++col) {
                auto* item = new QTableWidgetItem(t.rows[r][col]);
                // Counts line up on the right; names read from the left.
                const bool number = !t.rows[r][col].isEmpty() &&
                                    (t.rows[r][col][0].isDigit() || t.rows[r][col] == "-");
                item->setTextAlignment(number && col > 0 ? (Qt::AlignRight | Qt::AlignVCenter)
                                                         : (Qt::AlignLeft | Qt::AlignVCenter));
                grid->setItem(r, col, item);
            }
        }
        grid->resizeColumnsToContents();
        // The whole table in view beside its chart, up to a third of the screen.
        int width = grid->frameWidth() * 2 + grid->verticalScrollBar()->sizeHint().width() + 4;
        for (int col = 0; col < grid->columnCount(); ++col) {
            width += grid->columnWidth(col);
        }
        grid->setMinimumWidth(std::min(width, 420));
        ui::nameByLabel(grid, chartTitle(id, figures_) + QStringLiteral(" 集計表"));
    }
}

// Built from shown_ rather than the boxes, so the printed conditions are those of the printed
// figures; charts are drawn afresh at printedChartSize.
report::Document FrmTokei::document() const {
    QVector<PrintedChart> charts;
    for (ChartId id : kCharts) {
        charts.push_back(
            {chartTitle(id, figures_), chartPicture(id, figures_, printedChartSize())});
    }
    const TokeiReport r = Rpt統計(figures_, shown_, charts, core::settings().年号, today()());
    return report::layOut(r.definition, r.rows);
}

void FrmTokei::SetPrnData(bool print) {
    // The wait cursor covers only building the document, not the print dialog or the preview.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    report::Document doc = document();
    QGuiApplication::restoreOverrideCursor();
    if (print) {
        report::printDocument(doc, this, false);
    } else {
        report::Preview::open(std::move(doc));
    }
}

void FrmTokei::Back() {
    // When the screen history has nothing to pop for this screen, it stays open.
    if (!core::screenHistory().pop(objectName())) {
        return;
    }
    close();
}

// This screen is pushed first, so Back from the menu side can come back here.
void FrmTokei::Menu() {
    core::screenHistory().push(objectName());
    ui::Screens::showMainMenu();
}

// Each time the window becomes active, pending conditions are read; with none pending Activate
// returns at once.
void FrmTokei::changeEvent(QEvent* e) {
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) {
        Activate();
    }
    QWidget::changeEvent(e);
}

void FrmTokei::Activate() {
    if (!pending()) {
        return;
    }
    const Conditions c = *pending();
    // Emptied before reading, so an activation arriving during the read finds nothing and does not
    // start a second read.
    pending().reset();
    setConditions(c);
    Read統計();
}

} // namespace stats
