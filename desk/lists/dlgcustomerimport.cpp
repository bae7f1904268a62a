/*
 * Shows a customer file before it is stored, and stores it on 取込. openFile keeps the raw bytes,
 * guesses the encoding and empties the mapping; reread then decodes the bytes with the selected
 * encoding, either as vCards or as a sheet whose column mapping is guessed, and rebuilds preview_
 * against the data file. setMapping changes one column and rebuilds only the preview, while
 * showMapping and showPreview redraw both grids from sheet_, mapping_ and preview_. Store hands
 * preview_ and the two duplicate choices to the exchange unit.
 */
#include "lists/dlgcustomerimport.h"

#include "controls/button/vxcmdbtn.h"
#include "core/startup.h"
#include "ui/accessible.h"
#include "ui/platform.h"
#include "ui/screenkit.h"
#include "ui/showmsg.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

namespace desk {
namespace {

using exchange::Choice;
using exchange::Encoding;
using exchange::Target;

// The preview shows this many rows; the counts cover them all.
constexpr int kShown = 500;

// The state column of one preview row. The checks run in order, so a row with an error reads as an
// error even if it also clashes, and a name clash is shown before a number clash; nameInFile tells
// a clash inside the file from one with a stored customer.
QString status(const exchange::Candidate& c) {
    if (!c.error.isEmpty()) {
        return QStringLiteral("エラー: ") + c.error;
    }
    if (c.nameOwner != 0) {
        return c.nameInFile ? QStringLiteral("名称重複 (ファイル内)") : QStringLiteral("名称重複");
    }
    if (c.numberOwner != 0) {
        return QStringLiteral("番号重複: ") + c.numberOwnerName;
    }
    return QStringLiteral("新規");
}

} // namespace

// Each combo item carries its enum value as int data; the rest of the dialog selects and reads
// items through findData and currentData, never by index.
DlgCustomerImport::DlgCustomerImport(QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("DlgCustomerImport"));
    setWindowTitle(QStringLiteral("顧客の取込"));
    resize(900, 640);
    auto* root = new QVBoxLayout(this);
    auto* form = new QGridLayout;
    txtFile_ = ui::named(new QLineEdit(this), QStringLiteral("txtファイル"));
    txtFile_->setReadOnly(true);
    ui::addField(form, 0, 0, QStringLiteral("ファイル"), txtFile_);
    auto* browse = ui::commandButton(QStringLiteral("cmd参照"), QStringLiteral("参照"), this);
    form->addWidget(browse, 0, 2);
    cmbEncoding_ = ui::listBox(QStringLiteral("cmb文字コード"), this, false);
    // The three encodings a file can be read in. openFile's guess and setEncoding select among
    // them by data, so a value outside these three would find index -1 and leave nothing selected.
    for (Encoding e : {Encoding::Utf8, Encoding::Utf8Bom, Encoding::Cp932}) {
        cmbEncoding_->addItem(exchange::encodingName(e), int(e));
    }
    ui::addField(form, 1, 0, QStringLiteral("文字コード"), cmbEncoding_);
    root->addLayout(form);

    gridColumns_ = new QTableWidget(0, 3, this);
    gridColumns_->setObjectName(QStringLiteral("Grid列"));
    gridColumns_->setHorizontalHeaderLabels(
        {QStringLiteral("見出し"), QStringLiteral("先頭の値"), QStringLiteral("取込先")});
    gridColumns_->horizontalHeader()->setStretchLastSection(true);
    ui::nameByLabel(gridColumns_, QStringLiteral("列の取込先"));
    root->addWidget(gridColumns_, 1);

    // Seven columns, in the order of the cells showPreview builds for each row; the grid is
    // read-only.
    gridPreview_ = new QTableWidget(0, 7, this);
    gridPreview_->setObjectName(QStringLiteral("Grid確認"));
    gridPreview_->setHorizontalHeaderLabels({QStringLiteral("行"), QStringLiteral("名称"),
                                             QStringLiteral("ふりがな"), QStringLiteral("郵便番号"),
                                             QStringLiteral("住所1"), QStringLiteral("電話番号"),
                                             QStringLiteral("状態")});
    gridPreview_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui::nameByLabel(gridPreview_, QStringLiteral("取込内容"));
    root->addWidget(gridPreview_, 2);

    lblCounts_ = new QLabel(this);
    lblCounts_->setObjectName(QStringLiteral("lbl件数"));
    root->addWidget(lblCounts_);

    auto* choices = new QHBoxLayout;
    auto* lblNumbers = new QLabel(QStringLiteral("番号が登録済みの行"), this);
    cmbNumbers_ = ui::listBox(QStringLiteral("cmb番号重複"), this, false);
    // Rows whose number is already stored can be skipped, added as new customers, or have their
    // numbers merged into the existing customer.
    cmbNumbers_->addItem(QStringLiteral("取り込まない"), int(Choice::Skip));
    cmbNumbers_->addItem(QStringLiteral("新しい顧客として追加"), int(Choice::Add));
    cmbNumbers_->addItem(QStringLiteral("番号を既存の顧客に統合"), int(Choice::Merge));
    ui::nameByLabel(cmbNumbers_, lblNumbers);
    auto* lblNames = new QLabel(QStringLiteral("名称が登録済みの行"), this);
    cmbNames_ = ui::listBox(QStringLiteral("cmb名称重複"), this, false);
    // The desk finds customers by name: a name is never stored twice.
    cmbNames_->addItem(QStringLiteral("取り込まない"), int(Choice::Skip));
    cmbNames_->addItem(QStringLiteral("番号を既存の顧客に統合"), int(Choice::Merge));
    ui::nameByLabel(cmbNames_, lblNames);
    choices->addWidget(lblNumbers);
    choices->addWidget(cmbNumbers_);
    choices->addWidget(lblNames);
    choices->addWidget(cmbNames_);
    choices->addStretch();
    root->addLayout(choices);

    // store is the dialog's run button, connected below to Store.
    auto* store = ui::addDialogCommands(root, this, QStringLiteral("cmd取込実行"),
                                        QStringLiteral("取込"), QStringLiteral("cmd取込閉じる"));

    // Picking another file replaces everything: openFile reads it anew and drops the old mapping.
    connect(browse, &vx::VxCmdBtn::Click, this, [this] {
        ui::DialogRecord r;
        r.title = QStringLiteral("ファイルの読込...");
        r.filter = QStringLiteral("CSV ファイル(*.csv)|*.csv|vCard ファイル(*.vcf)|*.vcf|");
        r.initialDir = QDir::homePath();
        if (ui::ShowOpenDialog(this, r)) {
            openFile(QDir::fromNativeSeparators(r.path));
        }
    });
    // filling_ is set while openFile selects its guessed encoding, so that selection does not
    // reread before the mapping is cleared; openFile then rereads once itself. A change by the
    // user or by setEncoding rereads at once.
    connect(cmbEncoding_, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_) {
            reread();
        }
    });
    // The dialog closes only when Store reports that it stored; a declined question or a failure
    // leaves it open.
    connect(store, &vx::VxCmdBtn::Click, this, [this] {
        if (Store()) {
            accept();
        }
    });
}

// Returns false for a file that cannot be opened or that the sheet reader marks as binary, with a
// message either way. In the binary case path_, bytes_ and the preview have already been replaced.
bool DlgCustomerImport::openFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ui::ShowMsg(QStringLiteral("取込"), QStringLiteral("読込不可"),
                    path + QStringLiteral(": ") + f.errorString());
        return false;
    }
    path_ = path;
    bytes_ = f.readAll();
    // The format is chosen by the extension alone, in any letter case: .VCF is a vCard file too,
    // and every other file is read as a sheet.
    vcard_ = QFileInfo(path).suffix().compare(QLatin1String("vcf"), Qt::CaseInsensitive) == 0;
    txtFile_->setText(QDir::toNativeSeparators(path));
    filling_ = true;
    cmbEncoding_->setCurrentIndex(cmbEncoding_->findData(int(exchange::guessEncoding(bytes_))));
    filling_ = false;
    // Emptying the mapping makes reread take the guessed mapping for the new file, since the sizes
    // then differ.
    mapping_.clear();
    reread();
    // sheet_ was filled by reread; for a vCard file it is the default Sheet.
    if (sheet_.binary) {
        ui::ShowMsg(QStringLiteral("取込"), QStringLiteral("読込不可"), path);
        return false;
    }
    return true;
}

// Selecting a different encoding emits currentIndexChanged and so rereads; selecting the one
// already chosen does nothing.
void DlgCustomerImport::setEncoding(Encoding e) {
    cmbEncoding_->setCurrentIndex(cmbEncoding_->findData(int(e)));
}

// Columns out of range are ignored. The sheet is not read again, only the preview is rebuilt;
// showMapping then recreates every column's combo.
void DlgCustomerImport::setMapping(int column, Target t) {
    if (column >= 0 && column < mapping_.size()) {
        mapping_[column] = t;
        preview_ = exchange::previewSheet(sheet_, mapping_, *core::dataDb());
        showMapping();
        showPreview();
    }
}

// These are read only by Store: changing them alters neither the preview nor the counts.
void DlgCustomerImport::setChoices(Choice numbers, Choice names) {
    cmbNumbers_->setCurrentIndex(cmbNumbers_->findData(int(numbers)));
    cmbNames_->setCurrentIndex(cmbNames_->findData(int(names)));
}

void DlgCustomerImport::reread() {
    const auto e = Encoding(cmbEncoding_->currentData().toInt());
    // A vCard file has no columns: the mapping grid is emptied and the cards are decoded with the
    // selected encoding.
    if (vcard_) {
        sheet_ = {};
        mapping_.clear();
        preview_ = exchange::previewVCards(exchange::decode(bytes_, e), *core::dataDb());
    } else {
        sheet_ = exchange::readSheet(bytes_, &e);
        const auto guessed = exchange::guessMapping(sheet_);
        // A mapping made by the user survives an encoding change as long as the column count stays
        // the same; for example, with eight columns before and after switching UTF-8 to CP932, a
        // column set by hand keeps its target. A different count, as after openFile's clear, takes
        // the guess.
        if (mapping_.size() != guessed.size()) {
            mapping_ = guessed;
        }
        preview_ = exchange::previewSheet(sheet_, mapping_, *core::dataDb());
    }
    showMapping();
    showPreview();
}

// One grid row per mapped column: its heading, the value in the first data row, and a combo of
// every target set to mapping_. value() gives an empty string where a heading or cell is missing.
void DlgCustomerImport::showMapping() {
    gridColumns_->setRowCount(int(mapping_.size()));
    for (int c = 0; c < mapping_.size(); ++c) {
        gridColumns_->setItem(c, 0, new QTableWidgetItem(sheet_.headings.value(c)));
        gridColumns_->setItem(
            c, 1,
            new QTableWidgetItem(sheet_.rows.isEmpty() ? QString() : sheet_.rows[0].value(c)));
        auto* combo = new QComboBox;
        combo->setObjectName(QStringLiteral("cmb取込先"));
        combo->setAccessibleName(QStringLiteral("取込先 %1 列目").arg(c + 1));
        for (Target t : exchange::allTargets()) {
            combo->addItem(exchange::targetCaption(t), int(t));
        }
        combo->setCurrentIndex(combo->findData(int(mapping_[c])));
        // The change is queued because setMapping calls showMapping, which replaces this cell
        // widget and so deletes the combo whose signal is being handled. The target is read now,
        // while the combo exists, and applied after the handler returns.
        connect(combo, &QComboBox::currentIndexChanged, this, [this, c, combo] {
            QMetaObject::invokeMethod(
                this, [this, c, t = Target(combo->currentData().toInt())] { setMapping(c, t); },
                Qt::QueuedConnection);
        });
        gridColumns_->setCellWidget(c, 2, combo);
    }
}

// Draws at most kShown rows, but the counts cover all of preview_.rows. New is what remains after
// errors and both kinds of duplicate: 120 rows with 3 errors, 10 number and 5 name duplicates show
// 新規 102.
void DlgCustomerImport::showPreview() {
    const int n = std::min<int>(int(preview_.rows.size()), kShown);
    gridPreview_->setRowCount(n);
    for (int r = 0; r < n; ++r) {
        const auto& c = preview_.rows[r];
        QStringList numbers;
        // Each number is a pair; when its first part is not empty it is put before the second with
        // a space, and the numbers are joined with 、.
        for (const auto& num : c.customer.numbers) {
            numbers << (num.first.isEmpty() ? num.second
                                            : num.first + QLatin1Char(' ') + num.second);
        }
        const QStringList cells{QString::number(c.line),
                                c.customer.name,
                                c.customer.reading,
                                c.customer.postal,
                                c.customer.address1,
                                numbers.join(QStringLiteral("、")),
                                status(c)};
        for (int i = 0; i < cells.size(); ++i) {
            gridPreview_->setItem(r, i, new QTableWidgetItem(cells[i]));
        }
    }
    lblCounts_->setText(QStringLiteral("%1 行: 新規 %2、番号重複 %3、名称重複 %4、エラー %5")
                            .arg(preview_.rows.size())
                            .arg(preview_.rows.size() - preview_.bad() -
                                 preview_.numberDuplicates() - preview_.nameDuplicates())
                            .arg(preview_.numberDuplicates())
                            .arg(preview_.nameDuplicates())
                            .arg(preview_.bad()));
}

// An empty preview is refused with the file name before any question. The counts label is what the
// user confirms, so they agree to exactly what showPreview counted. Returns true only when
// storePreview succeeded; its error or its summary is shown.
bool DlgCustomerImport::Store() {
    if (preview_.rows.isEmpty()) {
        ui::ShowMsg(QStringLiteral("取込"), QStringLiteral("読込不可"), txtFile_->text());
        return false;
    }
    if (!ui::ShowMsg(QStringLiteral("取込"), QStringLiteral("確認"), lblCounts_->text())) {
        return false;
    }
    // The wait cursor covers only the store itself and is restored before any message appears.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const exchange::StoreResult r =
        exchange::storePreview(preview_, Choice(cmbNumbers_->currentData().toInt()),
                               Choice(cmbNames_->currentData().toInt()), *core::dataDb());
    QApplication::restoreOverrideCursor();
    if (!r.ok) {
        ui::ShowMsg(QStringLiteral("取込"), QStringLiteral("失敗"), r.error);
        return false;
    }
    ui::ShowMsg(QStringLiteral("取込"), QStringLiteral("完了"), r.summary());
    return true;
}

} // namespace desk
