// The データ保守 tab: copies of the data file to another folder and back.
// The floppy rows beside them are in frmhosyu_floppy.cpp.

#include "care/frmhosyu.h"

#include "care/datafilecopy.h"
#include "controls/button/vxcmdbtn.h"
#include "core/office.h"
#include "core/paths.h"
#include "exchange/jetimport.h"
#include "ui/platform.h"
#include "ui/screenkit.h"
#include "ui/showmsg.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QProgressDialog>

namespace care {
namespace {

// The catalogue section most notices here use; the completion and file-not-found notices use その他
// instead.
const QString kCare = QStringLiteral("データ保守");
// A filter in the description|pattern| form; filterIndex 1 picks its only entry.
const QString kFilter = QStringLiteral("MDB ファイル(*.mdb)|*.mdb|");

// A progress window that shows itself only when a copy takes a while.
class CopyProgressWindow {
public:
    // The dialog starts with a 0–100 range at 0. The 400 ms minimum duration keeps it hidden for
    // quick copies, and with autoClose and autoReset off it stays open at its value on reaching
    // the maximum until the object goes out of scope. WindowModal blocks only the owner screen.
    explicit CopyProgressWindow(QWidget* owner,
                                const QString& label = QStringLiteral("コピー中です･････"),
                                const QString& title = QStringLiteral("コピー"))
        : dialog_(label, QStringLiteral("キャンセル"), 0, 100, owner) {
        dialog_.setObjectName(QStringLiteral("dlgCopyProgress"));
        dialog_.setWindowTitle(title);
        dialog_.setWindowModality(Qt::WindowModal);
        dialog_.setMinimumDuration(400);
        dialog_.setAutoClose(false);
        dialog_.setAutoReset(false);
        dialog_.setValue(0);
    }
    // The callback holds this, so it must not be called after the window is gone; every caller
    // here keeps both inside one brace block.
    core::db::CopyProgress callback() {
        return [this](qint64 done, qint64 total) {
            // A total below 1 is raised to 1 so the range never collapses to 0..0, and done is
            // capped at total: done 5000 of total 4096 shows 4096 of 4096, and total 0 shows 0 of
            // 1.
            dialog_.setMaximum(static_cast<int>(std::max<qint64>(total, 1)));
            dialog_.setValue(static_cast<int>(std::min(done, total)));
            // Lets the Cancel click be delivered while the copy runs; the false return after a
            // cancel is what stops the copy.
            QCoreApplication::processEvents();
            return !dialog_.wasCanceled();
        };
    }

private:
    QProgressDialog dialog_;
};

// The file dialog of a copy to or from a data file. Copies usually go to a
// removable disk or a folder of the user's own.
ui::DialogRecord dataFileDialog(const QString& title, const QString& defaultName) {
    ui::DialogRecord r;
    r.title = title;
    r.filter = kFilter;
    r.filterIndex = 1;
    r.defaultName = defaultName;
    r.initialDir = QDir::homePath();
    return r;
}

// Why a file was not read, in the words of the catalogue.
QString refusalKind(core::db::FileKind kind) {
    using core::db::FileKind;
    // Data is reported as 使用中 because readDataFile refuses a data file only when it is one of the
    // files in use. Missing, Unreadable, Damaged and any other value fall through to 破損.
    switch (kind) {
    case FileKind::Jet:
        return QStringLiteral("旧形式");
    case FileKind::Empty:
        return QStringLiteral("空ファイル");
    case FileKind::NotDatabase:
        return QStringLiteral("形式違い");
    case FileKind::Foreign:
        return QStringLiteral("他システム");
    case FileKind::Work:
        return QStringLiteral("作業用");
    case FileKind::Postal:
        return QStringLiteral("郵便番号辞書");
    case FileKind::NoData:
        return QStringLiteral("データなし");
    case FileKind::Data:
        return QStringLiteral("使用中");
    case FileKind::Missing:
    case FileKind::Unreadable:
    case FileKind::Damaged:
        break;
    }
    return QStringLiteral("破損");
}

} // namespace

QWidget* FrmHosyu::buildDataCareTab() {
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("Tabデータ保守"));
    auto* g = new QGridLayout(tab);
    // Adds an 実行 button under the given name with its caption beside it; inUse sets whether it is
    // enabled, and every row here passes true.
    auto row = [&](int r, const char* button, const char* caption, bool inUse) {
        ui::addTextedCommand(g, r, 1, QString::fromUtf8(button), QStringLiteral("実行"),
                             QString::fromUtf8(caption), 1, ui::kWideCommandSize)
            ->setEnabled(inUse);
    };
    auto heading = [&](int r, const char* name, const char* caption) {
        auto* l = new QLabel(QString::fromUtf8(caption), tab);
        l->setObjectName(QString::fromUtf8(name));
        g->addWidget(l, r, 0);
    };
    heading(0, "Label4", "保存");
    row(0, "cmdFD書込", "フロッピーディスクにデータをコピーする", true);
    row(1, "cmdHD書込", "ハードディスク、リムーバブルディスクにコピーする", true);
    heading(2, "Label12", "読込む");
    row(2, "cmdFD読込", "フロッピーディスクからデータを読み込む", true);
    row(3, "cmdHD読込", "ハードディスク、リムーバブルディスクから読み込む", true);
    auto* notice =
        new QLabel(QStringLiteral("データの保存と読込みをします。読込みを行うと現在使用中の"
                                  "データは上書きされます。注意して使用してください。"),
                   tab);
    notice->setObjectName(QStringLiteral("Label5"));
    notice->setWordWrap(true);
    g->addWidget(notice, 4, 0, 1, 3);
    // Kept hidden and found by its name; the floppy test expects it hidden after a successful
    // backup.
    auto* fddMsg = new QLabel(tab);
    fddMsg->setObjectName(QStringLiteral("FddMsg"));
    fddMsg->hide();
    g->addWidget(fddMsg, 5, 0, 1, 3);
    auto* hint = ui::commandButton(QStringLiteral("cmdHint2"), QStringLiteral("?"), tab,
                                   ui::kWideCommandSize);
    g->addWidget(hint, 6, 2, Qt::AlignRight);
    // Row 7 and column 2 take the spare space, so the rows stay together at the top left.
    g->setRowStretch(7, 1);
    g->setColumnStretch(2, 1);
    return tab;
}

void FrmHosyu::SaveDataFileToHdd() {
    ui::DialogRecord r =
        dataFileDialog(QStringLiteral("ファイルの保存..."), QStringLiteral("RbctiData2K.mdb"));
    r.confirmOverwrite = false; // asked below, also when the dialog is scripted
    if (!ui::ShowSaveDialog(this, r)) {
        return;
    }
    const QString target = QDir::fromNativeSeparators(r.path);
    // Checked before the overwrite question, so a file in use is never offered for overwriting;
    // saveDataFile refuses it again in any case.
    if (isFileInUse(target)) {
        ui::ShowMsg(kCare, QStringLiteral("使用中"), r.path);
        return;
    }
    if (QFileInfo::exists(target) && !ui::ShowMsg(kCare, QStringLiteral("上書き確認"), r.path)) {
        return;
    }
    CopyOutcome out;
    {
        CopyProgressWindow progress(this);
        out = saveDataFile(target, progress.callback());
    }
    switch (out.result) {
    case CopyOutcome::Done:
        ui::ShowMsg(QStringLiteral("その他"), QStringLiteral("コピー完了"),
                    r.path + QStringLiteral(" に"));
        break;
    case CopyOutcome::Cancelled:
        break;
    // saveDataFile refuses only a target that is a file in use.
    case CopyOutcome::Refused:
        ui::ShowMsg(kCare, QStringLiteral("使用中"), r.path);
        break;
    default:
        ui::ShowMsg(kCare, QStringLiteral("コピー失敗"), out.detail);
        break;
    }
}

void FrmHosyu::ReadDataFileFromHdd() {
    ui::DialogRecord r =
        dataFileDialog(QStringLiteral("ファイルの読込..."), QStringLiteral("RbCtiData2K.mdb"));
    if (!ui::ShowOpenDialog(this, r)) {
        return;
    }
    const QString source = QDir::fromNativeSeparators(r.path);
    if (isFileInUse(source)) {
        ui::ShowMsg(kCare, QStringLiteral("使用中"), r.path);
        return;
    }
    // Checked before the header is read, so a missing file gets ファイルなし rather than a refusal.
    if (!QFileInfo::exists(source)) {
        ui::ShowMsg(QStringLiteral("その他"), QStringLiteral("ファイルなし"), r.path);
        return;
    }
    // readDataFile accepts only a header of a data file and would refuse this one, so a Jet file
    // is converted instead.
    if (core::db::kindByHeader(source) == core::db::FileKind::Jet) {
        ReadJetDataFile(r.path);
        return;
    }
    // On the server the file replaces every desk's data: asked first.
    const bool office = core::office::currentMode().office;
    if (office && !ui::ShowMsg(kCare, QStringLiteral("サーバー置換確認"), r.path)) {
        return;
    }
    CopyOutcome out;
    {
        CopyProgressWindow progress(this);
        out = readDataFile(source, progress.callback());
    }
    const QString dataPath = QDir::toNativeSeparators(core::paths().dataDb);
    switch (out.result) {
    case CopyOutcome::Done:
        // On the server the notice gives where the server's previous data were exported; on a
        // desk, the data file's path.
        if (office) {
            ui::ShowMsg(kCare, QStringLiteral("サーバー読込完了"),
                        QDir::toNativeSeparators(out.kept));
        } else {
            ui::ShowMsg(QStringLiteral("その他"), QStringLiteral("読込み完了"),
                        dataPath + QStringLiteral(" に"));
        }
        break;
    case CopyOutcome::Cancelled:
        break;
    case CopyOutcome::Refused: {
        QString text = r.path;
        // Only a damaged file adds its reason in parentheses after the chosen path, taken from
        // readDataFile's detail (the first line of the integrity report, or the open error).
        if (out.kind == core::db::FileKind::Damaged && !out.detail.isEmpty()) {
            text += QStringLiteral(" (") + out.detail + QLatin1Char(')');
        }
        ui::ShowMsg(kCare, refusalKind(out.kind), text);
        break;
    }
    case CopyOutcome::Failed:
        // The chosen file was fine; the copy itself failed (a full disk, say).
        ui::ShowMsg(kCare, QStringLiteral("読込中止"), r.path + QStringLiteral(": ") + out.detail);
        break;
    // 読込失敗 and 復元失敗 differ in whether the previous data file is back in use.
    case CopyOutcome::PutBack:
        ui::ShowMsg(kCare, QStringLiteral("読込失敗"), r.path + QStringLiteral(": ") + out.detail);
        break;
    case CopyOutcome::NotPutBack:
        ui::ShowMsg(kCare, QStringLiteral("復元失敗"), r.path + QStringLiteral(": ") + out.detail);
        break;
    }
}

void FrmHosyu::ReadJetDataFile(const QString& chosen) {
    exchange::JetOutcome out;
    {
        // The same window with its own label and title; the conversion reports progress through
        // the same callback.
        CopyProgressWindow progress(this, QStringLiteral("Jet 形式のデータを変換中です･････"),
                                    QStringLiteral("変換"));
        out = exchange::readJetDataFile(QDir::fromNativeSeparators(chosen), progress.callback());
    }
    switch (out.result) {
    case exchange::JetOutcome::Done:
        ui::ShowMsg(kCare, QStringLiteral("変換完了"), out.report.summary());
        break;
    case exchange::JetOutcome::Cancelled:
        break;
    case exchange::JetOutcome::Refused:
    case exchange::JetOutcome::Failed:
        // A refusal or failure is told by what became of the converted data's copy in. PutBack,
        // NotPutBack or Failed get the same notice as a plain read; any other result means the
        // conversion itself failed (変換不可).
        if (out.copy.result == CopyOutcome::PutBack) {
            ui::ShowMsg(kCare, QStringLiteral("読込失敗"),
                        chosen + QStringLiteral(": ") + out.detail);
        } else if (out.copy.result == CopyOutcome::NotPutBack) {
            ui::ShowMsg(kCare, QStringLiteral("復元失敗"),
                        chosen + QStringLiteral(": ") + out.detail);
        } else if (out.copy.result == CopyOutcome::Failed) {
            ui::ShowMsg(kCare, QStringLiteral("読込中止"),
                        chosen + QStringLiteral(": ") + out.detail);
        } else {
            ui::ShowMsg(kCare, QStringLiteral("変換不可"),
                        chosen + QStringLiteral(": ") + out.detail);
        }
        break;
    }
}

} // namespace care
