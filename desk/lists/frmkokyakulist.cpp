/*
 * Builds the customer list screen and carries out its commands on the work table w顧客マスタ. The grid
 * shows that table through a PagedTableModel in which only the tick column is editable; each
 * command goes through a fresh CustomerList, then refreshes the model and sets the current row
 * again. Import and export run in window-modal dialogs that delete themselves when closed, and an
 * accepted import reads the list again.
 */
#include "lists/frmkokyakulist.h"

#include "controls/button/vxcmdbtn.h"
#include "core/handover.h"
#include "core/lookups.h"
#include "core/pagedtablemodel.h"
#include "core/paths.h"
#include "core/startup.h"
#include "kanafinder/pickcustomer.h"
#include "lists/customerlist.h"
#include "lists/dlgcustomerimport.h"
#include "lists/dlgexport.h"
#include "lists/listhandover.h"
#include "masters/hint.h"
#include "ui/accessible.h"
#include "ui/fkeyrow.h"
#include "ui/platform.h"
#include "ui/screenkit.h"
#include "ui/screens.h"
#include "ui/showmsg.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace desk {
namespace {

using ui::named;

// The work table's columns in grid order; kHeadings gives their captions and the constructor's
// widths their sizes index by index, so all three keep the same ten entries in the same order.
const QStringList kFields{"チェック", "code",  "名称", "ふりがな", "郵便番号",
                          "住所1",    "住所2", "敬称", "Email",    "顧客メモ"};
const QStringList kHeadings{"チェック",  "code",      "名　　　　称", "ふりがな", "郵便番号",
                            "住　所　1", "住　所　2", "敬称",         "Email",    "顧客メモ"};

} // namespace

FrmKokyakuList::FrmKokyakuList(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("FrmKokyakuList"));
    setWindowTitle(QStringLiteral("顧客一覧"));
    build();
    connectCommands();
    ui::nameWindow(this);
    // The model is made after build, which creates grid明細_, and the screen starts from a cleared
    // list.
    model_ =
        new core::PagedTableModel(*core::workDb(), QStringLiteral("w顧客マスタ"), kFields, this);
    model_->setHeaders(kHeadings);
    model_->setEditableColumns({QStringLiteral("チェック")});
    grid明細_->setModel(model_);
    const int widths[] = {60, 60, 200, 160, 80, 220, 200, 50, 160, 240};
    for (int i = 0; i < int(std::size(widths)); ++i) {
        grid明細_->setColumnWidth(i, widths[i]);
    }
    Clear顧客一覧();
}

FrmKokyakuList::~FrmKokyakuList() = default;

void FrmKokyakuList::build() {
    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("ふりがな"), this);
    txtふりがな_ = named(new QLineEdit(this), QStringLiteral("txtふりがな"));
    // A reading is cut at 50 characters as it is typed.
    txtふりがな_->setMaxLength(50);
    ui::nameByLabel(txtふりがな_, label);
    top->addWidget(label);
    top->addWidget(txtふりがな_);
    top->addStretch();
    top->addWidget(ui::hintButton(this));
    root->addLayout(top);

    auto* commands = new QHBoxLayout;
    // Function keys trigger only the commands given one here; 顧客, 読込, 取込 and 出力 are reached by
    // their buttons alone.
    ui::FunctionKeyRow* keys = ui::addKeyedCommands(commands,
                                                    {{"cmd戻る", "戻る", Qt::Key_F1},
                                                     {"cmdメニュー", "メイン", Qt::Key_F2},
                                                     {"cmd顧客参照", "顧客"},
                                                     {"cmd読込", "読込"},
                                                     {"cmd削除", "削除", Qt::Key_F6},
                                                     {"cmd印刷", "印刷", Qt::Key_F7},
                                                     {"cmd取込", "取込"},
                                                     {"cmd出力", "出力"},
                                                     {"cmdクリア", "クリア", Qt::Key_F9},
                                                     {"cmd全選択", "全選択", Qt::Key_F11},
                                                     {"cmd全解除", "全解除", Qt::Key_F12},
                                                     {"cmd閉じる", "閉じる", Qt::Key_Escape}},
                                                    this);
    commands->addStretch();
    root->addLayout(commands);

    // The print panel: what to print, its options, and the start.
    frm印刷選択_ = named(new QFrame(this), QStringLiteral("frm印刷選択"));
    frm印刷選択_->setFrameShape(QFrame::Box);
    auto* pg = new QGridLayout(frm印刷選択_);
    auto* title = new QLabel(QStringLiteral("印刷選択"), frm印刷選択_);
    pg->addWidget(title, 0, 0, 1, 4);
    auto* group = new QButtonGroup(frm印刷選択_);
    const char* choices[] = {"タックシールプレビュー", "顧客リストプレビュー", "タックシール",
                             "顧客リスト"};
    for (int i = 0; i < 4; ++i) {
        opt印刷_[i] = named(new QRadioButton(QString::fromUtf8(choices[i]), frm印刷選択_),
                            QStringLiteral("Opt印刷"));
        opt印刷_[i]->setProperty("Index", i);
        group->addButton(opt印刷_[i], i);
        // Two choices per row: the label and list previews on the first, label and list printing
        // on the second. The print code tests these indexes, and none is checked at first.
        pg->addWidget(opt印刷_[i], 1 + i / 2, i % 2);
    }
    auto* pb = new QHBoxLayout;
    ui::addCommands(
        pb, {{"cmdオプション", "オプション"}, {"cmd印刷開始", "印刷"}, {"cmd選択閉じる", "閉じる"}},
        frm印刷選択_);
    pb->addStretch();
    pg->addLayout(pb, 3, 0, 1, 4);
    // Hidden until cmd印刷 toggles it.
    frm印刷選択_->hide();
    root->addWidget(frm印刷選択_);

    grid明細_ =
        ui::workGrid(QStringLiteral("Grid明細"), QStringLiteral("顧客一覧"), this, {.paged = true});
    root->addWidget(grid明細_, 1);

    root->addWidget(keys);
    resize(1180, 720);
}

void FrmKokyakuList::connectCommands() {
    // Commands are joined by the object names given in build, so a name changed there must change
    // here too.
    auto on = [this](const char* name, std::function<void()> f) {
        ui::onClick(this, QString::fromUtf8(name), std::move(f));
    };
    on("cmd戻る", [this] { Back(); });
    on("cmdメニュー", [this] { MenuWithHandOver(); });
    on("cmd顧客参照", [this] { FindCustomer(); });
    on("cmd読込", [this] { Read顧客一覧(); });
    on("cmd削除", [this] { Delete顧客マスタ(); });
    on("cmd印刷", [this] { TogglePrintPanel(); });
    on("cmdクリア", [this] {
        Clear顧客一覧();
        txtふりがな_->setFocus();
    });
    on("cmd全選択", [this] { OnOff顧客一覧(true); });
    on("cmd全解除", [this] { OnOff顧客一覧(false); });
    on("cmd閉じる", [this] { close(); });
    on("cmd取込", [this] { ImportCustomers(); });
    on("cmd出力", [this] { ExportCustomers(); });
    on("cmdオプション", [this] { PrintOptions(); });
    on("cmd印刷開始", [this] { StartPrinting(); });
    on("cmd選択閉じる", [this] { frm印刷選択_->hide(); });
    on("cmdHint", [this] { masters::OpenHint(this, QStringLiteral("cmdHint")); });
    // Enter in the reading box reads at once.
    connect(txtふりがな_, &QLineEdit::returnPressed, this, [this] { Read顧客一覧(); });
}

// -1 when the grid has no current index.
int FrmKokyakuList::currentRow() const {
    return grid明細_->currentIndex().isValid() ? grid明細_->currentIndex().row() : -1;
}

void FrmKokyakuList::setCurrentRow(int row) {
    grid明細_->setCurrentIndex(model_->index(row, 0));
}

// A new CustomerList for each command, always over the databases and data file path current at the
// call.
CustomerList FrmKokyakuList::list() {
    return CustomerList(*core::workDb(), *core::dataDb(), core::paths().dataDb);
}

// The reading box is emptied as well, so a later 読込 without typing lists every customer.
void FrmKokyakuList::Clear顧客一覧() {
    ui::reportFailure(list().clear());
    model_->refresh();
    txtふりがな_->clear();
}

// A failure is reported, and the model is refreshed in any case; the first row becomes current
// when there is one.
void FrmKokyakuList::Read顧客一覧() {
    ui::reportFailure(list().read(txtふりがな_->text())); // undone whole: the list stays as it was
    model_->refresh();
    if (model_->rowCount() > 0) {
        setCurrentRow(0);
    }
    grid明細_->setFocus();
}

// The current row is taken before the refresh and kept, limited to the last row: row 12 of a list
// now 10 rows long becomes row 9.
void FrmKokyakuList::OnOff顧客一覧(bool flag) {
    ui::reportFailure(list().tickAll(flag));
    const int row = currentRow();
    model_->refresh();
    if (row >= 0 && model_->rowCount() > 0) {
        setCurrentRow(std::min(row, model_->rowCount() - 1));
    }
    grid明細_->setFocus();
}

// Nothing happens on an empty list. Without a tick the focus goes to the reading box and nothing
// is asked; the first row becomes current either way. After a yes the list is read again with the
// reading typed, whether the deletion went, failed or was refused.
void FrmKokyakuList::Delete顧客マスタ() {
    if (model_->rowCount() == 0) {
        return;
    }
    const bool ticked = list().anyTicked();
    setCurrentRow(0);
    if (!ticked) {
        txtふりがな_->setFocus();
        return;
    }
    if (!ui::ShowMsg(QStringLiteral("削除"), QStringLiteral("その他確認"),
                     QStringLiteral("指定された顧客"))) {
        return;
    }
    const CustomerList::Deletion done = list().deleteTicked();
    ui::reportFailure(done.status); // none of them went
    if (done.refused) {
        ui::ShowMsg(QStringLiteral("削除"), QStringLiteral("他端末変更"), done.changedName);
    }
    Read顧客一覧();
}

// A cancelled or empty pick does nothing. The customer is read from the data file by code, and the
// first grid row with exactly that name becomes current and is scrolled to.
void FrmKokyakuList::FindCustomer() {
    const std::optional<QString> code = kanafinder::pickCustomer(this);
    if (!code || code->isEmpty()) {
        return;
    }
    // Read into a record of its own: a code that is not found must not leave
    // an earlier customer's name to be looked for.
    core::CurrentCustomer c;
    // A code that is not a number becomes 0.
    c.code = code->toInt();
    core::Read顧客(*core::dataDb(), QStringLiteral("code"), c);
    if (model_->rowCount() == 0) {
        return;
    }
    const QString name = c.名称;
    // An empty name ends the loop at once, so a customer that was not found, like an unmatched
    // name, leaves the first row current.
    for (int r = 0; !name.isEmpty() && r < model_->rowCount(); ++r) {
        if (model_->value(r, QStringLiteral("名称")).toString() == name) {
            setCurrentRow(r);
            grid明細_->scrollTo(model_->index(r, 0));
            return;
        }
    }
    setCurrentRow(0);
}

// The row is taken now; each field asked for is read from it, or is a null QVariant when no row is
// current.
void FrmKokyakuList::MenuWithHandOver() {
    const int row = currentRow();
    menuWithHandOver(this, [&](const QString& field) {
        return row >= 0 ? model_->value(row, field) : QVariant();
    });
}

void FrmKokyakuList::Back() {
    backFromList(this);
}

// 取込: a CSV sheet or vCard file previewed, then stored; the list reads
// the customers afresh afterwards.
void FrmKokyakuList::ImportCustomers() {
    ui::DialogRecord r;
    r.title = QStringLiteral("ファイルの読込...");
    r.filter = QStringLiteral("CSV ファイル(*.csv)|*.csv|vCard ファイル(*.vcf)|*.vcf|");
    r.initialDir = QDir::homePath();
    if (!ui::ShowOpenDialog(this, r)) {
        return;
    }
    // The dialog reads the file itself and has shown any message already, so a file it cannot take
    // only ends here.
    auto* dlg = new DlgCustomerImport(this);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    if (!dlg->openFile(QDir::fromNativeSeparators(r.path))) {
        dlg->deleteLater();
        return;
    }
    // Only an accepted dialog, which means Store stored, reads the list again.
    connect(dlg, &QDialog::accepted, this, [this] { Read顧客一覧(); });
    dlg->open();
}

// 出力: the ticked customers, or every customer of the list (of the data
// file when the list is empty).
void FrmKokyakuList::ExportCustomers() {
    // Both the table and the vCards take their codes from exportCodes when the export writes;
    // passing codes also makes the vCard choice visible.
    auto codes = [] { return list().exportCodes(); };
    auto* dlg = new DlgExport(
        QStringLiteral("顧客一覧"),
        [codes] { return exchange::customerTable(*core::dataDb(), codes()); }, codes, this);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->open();
}

} // namespace desk
