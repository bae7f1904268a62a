/*
 * Asks for an export format and a file, then writes the rows or customers given by the caller's
 * two functions. Those functions are called only after a file is chosen, so the export reflects
 * the list as it is at writing time. Radio button i stands for Format i, and format reads the
 * checked one back.
 */
#include "lists/dlgexport.h"

#include "controls/button/vxcmdbtn.h"
#include "core/startup.h"
#include "ui/accessible.h"
#include "ui/platform.h"
#include "ui/screenkit.h"
#include "ui/showmsg.h"

#include <QButtonGroup>
#include <QDir>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

namespace desk {

DlgExport::DlgExport(const QString& what, std::function<exchange::ExportTable()> table,
                     std::function<QList<int>()> codes, QWidget* parent)
    : QDialog(parent)
    , table_(std::move(table))
    , codes_(std::move(codes))
    , what_(what) {
    setObjectName(QStringLiteral("DlgExport"));
    setWindowTitle(what + QStringLiteral("の出力"));
    auto* root = new QVBoxLayout(this);
    auto* group = new QButtonGroup(this);
    const char* captions[] = {"Excel ブック (.xlsx)", "CSV UTF-8 (.csv)", "CSV Shift_JIS (.csv)",
                              "vCard 3.0 (.vcf)"};
    // Button ids and the Index property follow the Format enum, so opt_[f] is always the button
    // for f.
    for (int i = 0; i < 4; ++i) {
        opt_[i] = new QRadioButton(QString::fromUtf8(captions[i]), this);
        opt_[i]->setObjectName(QStringLiteral("Opt形式"));
        opt_[i]->setProperty("Index", i);
        group->addButton(opt_[i], i);
        root->addWidget(opt_[i]);
    }
    // The vCard choice is hidden when no codes function is given; the workbook is the starting
    // choice.
    opt_[VCard]->setVisible(bool(codes_));
    opt_[Xlsx]->setChecked(true);
    auto* run = ui::addDialogCommands(root, this, QStringLiteral("cmd出力実行"),
                                      QStringLiteral("出力"), QStringLiteral("cmd出力閉じる"));
    connect(run, &vx::VxCmdBtn::Click, this, [this] {
        if (Export()) {
            accept();
        }
    });
}

void DlgExport::setFormat(Format f) {
    opt_[f]->setChecked(true);
}

DlgExport::Format DlgExport::format() const {
    for (int i = 0; i < 4; ++i) {
        if (opt_[i]->isChecked()) {
            return Format(i);
        }
    }
    // Reached only if no button is checked; the exclusive group and the initial workbook tick keep
    // one checked.
    return Xlsx;
}

bool DlgExport::Export() {
    const Format f = format();
    ui::DialogRecord r;
    r.title = QStringLiteral("ファイルの保存...");
    r.initialDir = QDir::homePath();
    // First the save dialog's filter and default name, built from what_ and the format; cancelling
    // it writes nothing and returns false.
    switch (f) {
    case Xlsx:
        r.filter = QStringLiteral("Excel ブック(*.xlsx)|*.xlsx|");
        r.defaultName = what_ + QStringLiteral(".xlsx");
        break;
    case CsvUtf8:
    case CsvSjis:
        r.filter = QStringLiteral("CSV ファイル(*.csv)|*.csv|");
        r.defaultName = what_ + QStringLiteral(".csv");
        break;
    case VCard:
        r.filter = QStringLiteral("vCard ファイル(*.vcf)|*.vcf|");
        r.defaultName = what_ + QStringLiteral(".vcf");
        break;
    }
    if (!ui::ShowSaveDialog(this, r)) {
        return false;
    }
    const QString path = QDir::fromNativeSeparators(r.path);
    QString error;
    bool ok = false;
    switch (f) {
    case Xlsx:
        // Each format calls table_ or codes_ exactly once.
        ok = exchange::writeXlsx(table_(), path, &error);
        break;
    case CsvUtf8:
        // The UTF-8 CSV is written with a byte order mark.
        ok = exchange::writeCsv(table_(), path, exchange::Encoding::Utf8Bom, &error);
        break;
    case CsvSjis: {
        int lost = 0;
        ok = exchange::writeCsv(table_(), path, exchange::Encoding::Cp932, &error, &lost);
        // When characters were lost, the plain completion notice is replaced by one giving their
        // count, and the function returns here.
        if (ok && lost > 0) {
            // Written, but say which characters Shift_JIS could not hold.
            ui::ShowMsg(QStringLiteral("出力"), QStringLiteral("完了"),
                        r.path +
                            QStringLiteral(" (Shift_JIS にない %1 文字は ? にしました)").arg(lost));
            return true;
        }
        break;
    }
    case VCard:
        // vCards are written from the data file for the given codes, not from the table.
        ok = exchange::writeVCards(*core::dataDb(), codes_(), path, &error);
        break;
    }
    if (!ok) {
        ui::ShowMsg(QStringLiteral("出力"), QStringLiteral("失敗"), error);
        return false;
    }
    ui::ShowMsg(QStringLiteral("出力"), QStringLiteral("完了"), r.path);
    return true;
}

} // namespace desk
