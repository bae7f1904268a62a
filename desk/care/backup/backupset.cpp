/*
 * Names, counts, cuts and removes the files of a backup set: an archive, a control file whose text
 * holds the disk count, and numbered pieces when the archive spans several disks. cutPieces splits
 * the archive by diskCount. readControlFile parses back what controlText writes. findFile,
 * isBackupSetFile and eraseBackupSet match names without regard to case, so names that differ only
 * in case still count as the set's files.
 */
#include "care/backup/backupset.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

namespace care {

// Three digits, zero-padded: piece 7 is cti_d007 and piece 12 is cti_d012.
QString pieceName(int k) {
    return QStringLiteral("cti_d%1").arg(k, 3, 10, QLatin1Char('0'));
}

int diskCount(qint64 archiveSize) {
    // An empty archive or one up to kPieceSize needs one disk; larger sizes round up, so 2 *
    // kPieceSize + 1 bytes need 3 disks.
    return archiveSize <= kPieceSize ? 1 : int((archiveSize + kPieceSize - 1) / kPieceSize);
}

QByteArray controlText(int disks) {
    return QByteArrayLiteral("CtiFddNum = ") + QByteArray::number(disks);
}

std::optional<int> readControlFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // Only the first 100 bytes are read, and the first 12 characters (the length of the prefix
    // controlText writes) are dropped unchecked. Blanks and tabs anywhere in the rest are removed,
    // so "CtiFddNum = 3" gives 3, while a count below 1 or a non-number gives nothing.
    QByteArray text = f.read(100);
    if (text.size() <= 12) {
        return std::nullopt;
    }
    text = text.mid(12);
    text.replace(' ', QByteArray());
    text.replace('\t', QByteArray());
    text = text.trimmed(); // a line end written by hand
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < 1) {
        return std::nullopt;
    }
    return n;
}

bool isBackupSetFile(const QString& fileName) {
    static const QRegularExpression piece(QStringLiteral("^cti_d[0-9]{3}$"),
                                          QRegularExpression::CaseInsensitiveOption);
    return fileName.compare(kControlFile, Qt::CaseInsensitive) == 0 ||
           fileName.compare(kArchiveFile, Qt::CaseInsensitive) == 0 ||
           piece.match(fileName).hasMatch();
}

QString findFile(const QString& dir, const QString& name) {
    if (dir.isEmpty()) {
        return {}; // no drive: never the current folder
    }
    // The folder is listed and compared case-insensitively, and the name is returned as it is
    // stored there; a folder that cannot be listed yields empty.
    for (const QString& f : QDir(dir).entryList(QDir::Files | QDir::Hidden)) {
        if (f.compare(name, Qt::CaseInsensitive) == 0) {
            return QDir(dir).filePath(f);
        }
    }
    return {};
}

std::optional<QStringList> cutPieces(const QString& archive, const QString& dir) {
    QFile in(archive);
    if (!in.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const int n = diskCount(in.size());
    QStringList names;
    for (int k = 1; k <= n; ++k) {
        // One piece in memory at a time.
        const QByteArray piece = in.read(kPieceSize);
        // QSaveFile writes each piece to a temporary file and renames it only on commit, so a
        // failed write leaves no half piece under the name; pieces committed before a failure
        // stay.
        QSaveFile out(QDir(dir).filePath(pieceName(k)));
        // An empty read means the archive ended before the expected count of pieces.
        if (piece.isEmpty() || !out.open(QIODevice::WriteOnly) ||
            out.write(piece) != piece.size() || !out.commit()) {
            return std::nullopt;
        }
        names << pieceName(k);
    }
    return names;
}

bool eraseBackupSet(const QString& dir) {
    if (dir.isEmpty()) {
        return false; // no drive: never the current folder
    }
    bool all = true;
    for (const QString& f : QDir(dir).entryList(QDir::Files | QDir::Hidden)) {
        if (isBackupSetFile(f)) {
            // The remove runs before &&, so one failed removal does not stop later ones; the
            // result is false if any failed.
            all = QFile::remove(QDir(dir).filePath(f)) && all;
        }
    }
    return all;
}

} // namespace care
