/*
 * Writes the data database to numbered removable disks and reads it back. FDDBuckUp archives a
 * snapshot through CreateLzhFile, cuts the archive into pieces when it exceeds one disk, writes
 * the control file and then loops over the disks. RestoreRB reads the count from the control file,
 * joins the pieces into one archive and hands it to DefrostRB, which extracts into a scratch
 * folder and only then replaces the data file. root_ holds the drive folder from the last
 * driveReady or control-file search, and each disk step repeats until it succeeds or the user
 * declines the catalogue box.
 */
#include "care/backup/floppybackup.h"

#include "care/backup/backupset.h"
#include "care/backup/floppydrive.h"
#include "care/datafilecopy.h"
#include "care/lzh/lzharchive.h"
#include "core/dbcopy.h"
#include "core/lookups.h"
#include "core/office.h"
#include "core/paths.h"
#include "core/startup.h"
#include "ui/platform.h"
#include "ui/showmsg.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

namespace care {
namespace {

// The boxes' category in the message catalogue.
const QString kFloppy = QStringLiteral("フロッピー");
const QString kDataKept = QStringLiteral("現在のデータはそのまま残っています。");
const QString kCrLf = QStringLiteral("\r\n");

QString programTitle() {
    return QCoreApplication::applicationName();
}

// diskOf(2, 3) gives "2/ 3", the disk number text used in the boxes and the progress line.
QString diskOf(int k, int n) {
    return QStringLiteral("%1/ %2").arg(k).arg(n);
}

// A copy that replaces the target whole and reads back the same.
bool copyChecked(const QString& from, const QString& to) {
    // The old target goes first because QFile::copy does not overwrite an existing file.
    QFile::remove(to);
    if (!QFile::copy(from, to)) {
        return false;
    }
    QFile a(from);
    QFile b(to);
    // Sizes must match before the contents are compared in 1 MiB blocks, read in step from both
    // files.
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.size() != b.size()) {
        return false;
    }
    while (!a.atEnd()) {
        if (a.read(1 << 20) != b.read(1 << 20)) {
            return false;
        }
    }
    return true;
}

QString bytes(qint64 n) {
    // The C locale keeps the byte counts in the report independent of the system locale.
    return QLocale::c().toString(n);
}

// Why a checked extracted file did not become the data file.
QString notTaken(const CopyOutcome& o) {
    // Refused gets its own message, with the detail in parentheses when there is one; every other
    // outcome shows the detail alone, or a general message when the detail is empty.
    switch (o.result) {
    case CopyOutcome::Refused:
        return QStringLiteral("書庫の中身はこのシステムのデータファイルではありません") +
               (o.detail.isEmpty() ? QString()
                                   : QStringLiteral(" (") + o.detail + QLatin1Char(')'));
    default:
        return o.detail.isEmpty() ? QStringLiteral("データファイルを置き換えられません") : o.detail;
    }
}

} // namespace

CopyOutcome restoreDataFile(const QString& extracted) {
    // The extracted file lies in a scratch folder that goes; the server's
    // data replaced are kept in the data directory instead.
    return readDataFile(extracted, {}, core::paths().dataDir);
}

// The drive checks default to GoodDrive and WriteTest; locate_ is stored, not called, so root_
// stays empty until the first check.
FloppyBackup::FloppyBackup(QString workDir, std::function<QString()> locate,
                           std::function<void(const QString&)> progress)
    : goodDrive(GoodDrive)
    , writeTest(WriteTest)
    , workDir_(std::move(workDir))
    , locate_(std::move(locate))
    , progress_(std::move(progress)) {}

// The lambda captures the folder, so every check returns the same root.
FloppyBackup::FloppyBackup(QString workDir, QString floppyRoot,
                           std::function<void(const QString&)> progress)
    : FloppyBackup(
          std::move(workDir), [root = std::move(floppyRoot)] { return root; },
          std::move(progress)) {}

bool FloppyBackup::driveReady() {
    // root_ is replaced even when the check fails, so later steps use the folder found last.
    root_ = locate_ ? locate_() : QString();
    return goodDrive(root_);
}

void FloppyBackup::showProgress(const QString& text) {
    if (progress_) {
        progress_(text);
    }
    // Events are processed so the text is painted before the blocking copy or read that follows.
    QCoreApplication::processEvents();
}

bool FloppyBackup::CreateLzhFile(const QString& workDir, const QString& dataFileName,
                                 const QString& archiveName) {
    const QString archive = QDir(workDir).filePath(archiveName);
    if (QFileInfo::exists(archive)) {
        QFile::remove(archive);
        core::WaitTime(300);
    }
    // The archive is made from a snapshot: the desk may be writing calls
    // into the data file meanwhile.
    QTemporaryDir scratch(QDir(workDir).filePath(QStringLiteral("backup-XXXXXX")));
    // The snapshot lies in a scratch folder inside workDir that QTemporaryDir deletes when this
    // method returns, so only the archive remains.
    const QString snapshot = scratch.filePath(dataFileName);
    QString error;
    lzh::Result made;
    // A scratch folder that could not be made, no open data database, or a failed snapshot all
    // take the failure branch, carrying the snapshot's own error when it set one.
    if (!scratch.isValid() || !core::dataDb() ||
        !core::db::saveSnapshot(*core::dataDb(), snapshot, {}, &error)) {
        made = lzh::Result::failure(
            error.isEmpty() ? QStringLiteral("データファイルを複製できません") : error);
    } else {
        made = lzh::create(archive, {{snapshot, dataFileName}});
    }
    if (!made) {
        // A failed archive is removed so no partial archive is left behind.
        QFile::remove(archive);
        ui::showNotice(programTitle(),
                       QStringLiteral("[書庫ファイル　作成エラー]") + kCrLf + made.error,
                       core::MsgStyle::Warning);
        return false;
    }
    QList<lzh::Member> members;
    // The member list feeds only the success report; if listing fails, the list stays empty and
    // the report shows just the archive path.
    lzh::list(archive, &members);
    QString report = QDir::toNativeSeparators(archive);
    for (const lzh::Member& m : members) {
        report += kCrLf + QStringLiteral("%1  %2 → %3 バイト  %4")
                              .arg(m.name, bytes(m.size), bytes(m.packedSize), m.method);
    }
    ui::showNotice(programTitle(), QStringLiteral("[書庫ファイル ＯＫ]") + kCrLf + report);
    return true;
}

bool FloppyBackup::askDisk(const QString& kind, int k, int n) {
    return ui::ShowMsg(kFloppy, kind, diskOf(k, n));
}

bool FloppyBackup::writeDisk(int k, int n, const QString& control, const QString& payload) {
    // Only the set's own files go: on a stick or a share the root holds
    // the user's files too.
    eraseBackupSet(root_);
    showProgress(diskOf(k, n) + QStringLiteral(" 枚目のフロッピーディスクに保存中です･･･"));
    bool ok = true;
    // The control file goes on disk 1 only; RestoreRB looks for it before asking for any piece.
    if (k == 1) {
        ok = copyChecked(control, QDir(root_).filePath(kControlFile));
    }
    // The payload keeps its own name: the whole archive for a single disk, cti_dNNN for a piece.
    // The copy is skipped when the control copy failed.
    ok = ok && copyChecked(payload, QDir(root_).filePath(QFileInfo(payload).fileName()));
    showProgress(QString());
    return ok;
}

void FloppyBackup::FDDBuckUp() {
    const QDir work(workDir_);
    const QString archive = work.filePath(kArchiveFile);
    const QString control = work.filePath(kControlFile);
    if (!CreateLzhFile(workDir_, kArchivedDataName, kArchiveFile)) {
        return;
    }
    const qint64 size = ui::GetFileLen(archive);
    // A negative length ends the run without a box.
    if (size < 0) {
        return;
    }
    const int n = diskCount(size);
    QStringList pieces{archive};
    // A single-disk set writes the archive itself. Larger sets replace the list with the full
    // paths of the cut pieces in order, so pieces[k - 1] is disk k.
    if (n > 1) {
        const auto cut = cutPieces(archive, workDir_);
        if (!cut) {
            ui::ShowMsg(kFloppy, QStringLiteral("分割不可"));
            return;
        }
        pieces.clear();
        for (const QString& p : *cut) {
            pieces << work.filePath(p);
        }
    }
    {
        // The block closes the control file before the disk loop copies it.
        QFile c(control);
        if (!c.open(QIODevice::WriteOnly | QIODevice::Truncate) || c.write(controlText(n)) < 0) {
            return;
        }
    }
    if (!ui::ShowMsg(kFloppy, QStringLiteral("準備"), QString::number(n))) {
        return;
    }
    // k advances only after a disk is written. Each failure box the user accepts retries the same
    // disk, and declining any box ends the run with the set's files left in workDir_.
    for (int k = 1; k <= n;) {
        if (!askDisk(QStringLiteral("保存セット"), k, n)) {
            return;
        }
        if (!driveReady()) {
            if (!ui::ShowMsg(kFloppy, QStringLiteral("ディスクなし"))) {
                return;
            }
            continue;
        }
        if (!writeTest(root_)) {
            if (!ui::ShowMsg(kFloppy, QStringLiteral("書込不可"))) {
                return;
            }
            continue;
        }
        if (!writeDisk(k, n, control, pieces[k - 1])) {
            if (!ui::ShowMsg(kFloppy, QStringLiteral("書込失敗"))) {
                return;
            }
            continue;
        }
        ++k;
    }
    // A completed run leaves nothing of the set in the data directory.
    eraseBackupSet(workDir_);
    ui::ShowMsg(kFloppy, QStringLiteral("保存完了"));
}

void FloppyBackup::RestoreRB() {
    const QDir work(workDir_);
    const QString archive = work.filePath(kArchiveFile);
    if (!ui::ShowMsg(kFloppy, QStringLiteral("読込準備"))) {
        return;
    }
    // Waits until the drive answers at all, before the control file is looked for.
    while (!driveReady()) {
        if (!ui::ShowMsg(kFloppy, QStringLiteral("ディスクなし"))) {
            return;
        }
    }
    std::optional<int> count;
    for (;;) {
        // A disk swapped at the prompt may come up under another folder.
        root_ = locate_ ? locate_() : QString();
        const QString control = findFile(root_, kControlFile);
        if (!control.isEmpty()) {
            // A missing or unparsable control file leaves count empty, and the user is asked for
            // another disk.
            count = readControlFile(control);
        }
        if (count) {
            break;
        }
        if (!ui::ShowMsg(kFloppy, QStringLiteral("ディスク違い"))) {
            return;
        }
    }
    const int n = *count;
    if (!ui::ShowMsg(kFloppy, QStringLiteral("枚数確認"), QString::number(n))) {
        return;
    }
    // All pieces are appended to one archive file in workDir_, which is truncated at the start.
    QFile joined(archive);
    if (!joined.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return;
    }
    for (int k = 1; k <= n;) {
        if (!askDisk(QStringLiteral("読込セット"), k, n)) {
            return;
        }
        if (!driveReady()) {
            if (!ui::ShowMsg(kFloppy, QStringLiteral("ディスクなし"))) {
                return;
            }
            continue;
        }
        // A single-disk set is read as the archive itself, matching how FDDBuckUp writes it.
        const QString piece = findFile(root_, n == 1 ? kArchiveFile : pieceName(k));
        if (piece.isEmpty()) {
            if (!ui::ShowMsg(kFloppy, QStringLiteral("枚目違い"), QString::number(k))) {
                return;
            }
            continue;
        }
        showProgress(diskOf(k, n) + QStringLiteral(" 枚目のフロッピーディスクを読込中です･･･"));
        QFile in(piece);
        bool ok = in.open(QIODevice::ReadOnly);
        while (ok && !in.atEnd()) {
            // Copied in kPieceSize chunks, so at most one chunk is held in memory.
            const QByteArray chunk = in.read(kPieceSize);
            ok = joined.write(chunk) == chunk.size();
        }
        showProgress(QString());
        if (!ok) {
            if (!ui::ShowMsg(kFloppy, QStringLiteral("枚目違い"), QString::number(k))) {
                return;
            }
            // The piece is read again from its start.
            joined.resize(qint64(k - 1) * kPieceSize);
            // The truncation above relies on every earlier piece being exactly kPieceSize long, as
            // cutPieces writes them. The seek puts the write position at the new end, so for k = 3
            // the piece is appended again at 2 * kPieceSize.
            joined.seek(joined.size());
            continue;
        }
        ++k;
    }
    joined.close();
    // DefrostRB reports its own outcome in a notice; the joined archive is removed afterwards
    // either way.
    DefrostRB(workDir_, kArchivedDataName, kArchiveFile);
    QFile::remove(archive);
    ui::ShowMsg(kFloppy, QStringLiteral("読込完了"));
}

void FloppyBackup::DefrostRB(const QString& workDir, const QString& dataFileName,
                             const QString& archiveName) {
    const QString archive = QDir(workDir).filePath(archiveName);
    if (!QFileInfo::exists(archive)) {
        return;
    }
    // Extracted beside the data file, checked, and only then put in its
    // place; any failure leaves the current data file in use.
    QTemporaryDir scratch(QDir(workDir).filePath(QStringLiteral("restore-XXXXXX")));
    // Only the member named dataFileName is extracted.
    lzh::Result r = scratch.isValid()
                        ? lzh::extract(archive, scratch.path(), {dataFileName})
                        : lzh::Result::failure(QStringLiteral("作業フォルダを作れません"));
    bool kept = true;
    CopyOutcome outcome;
    if (r) {
        outcome = restoreDataFile(scratch.filePath(dataFileName));
        if (outcome.result != CopyOutcome::Done) {
            r = lzh::Result::failure(notTaken(outcome));
            // kept turns false only for NotPutBack, the one outcome after which the notice does
            // not say the current data remain.
            kept = outcome.result != CopyOutcome::NotPutBack;
        }
    }
    if (!r) {
        ui::showNotice(programTitle(),
                       QStringLiteral("[書庫解凍　エラー]") + kCrLf + r.error +
                           (kept ? kCrLf + kDataKept : QString()),
                       core::MsgStyle::Warning);
        return;
    }
    // On the server the set's data went there, not into a file.
    QString report = QStringLiteral("[書庫解凍 ＯＫ]") + kCrLf +
                     (core::office::currentMode().office
                          ? core::dataDb()->location()
                          : QDir::toNativeSeparators(QDir(workDir).filePath(dataFileName)));
    // The replaced file's path is added to the report when restoreDataFile set one and the file
    // still exists.
    if (!outcome.kept.isEmpty() && QFileInfo::exists(outcome.kept)) {
        report += kCrLf + QStringLiteral("以前のデータは %1 に残してあります。")
                              .arg(QDir::toNativeSeparators(outcome.kept));
    }
    ui::showNotice(programTitle(), report);
}

} // namespace care
