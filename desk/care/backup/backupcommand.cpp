/*
 * Runs ctibackup's save, verify and restore on a backup set: a control file Ctictl naming a disk
 * count, plus either ctidata.lzh or numbered pieces of it. runBackupCommand reads the arguments,
 * resolves the data paths and calls one of save, checkSet or restore; they report progress on out
 * and throw Failure, which it prints on err as status 1. save writes a snapshot of the database,
 * archives and verifies it, cuts pieces when it needs more than one disk, and only then replaces
 * the old set. checkSet joins and unpacks an archive into a scratch folder, and checkDataFile
 * proves the unpacked file is a sound data file; restore uses both under an exclusive lock on the
 * data folder.
 */
#include "care/backup/backupcommand.h"

#include "care/backup/backupset.h"
#include "care/backup/floppybackup.h"
#include "care/datafilecopy.h"
#include "care/lzh/lzharchive.h"
#include "core/datadirlock.h"
#include "core/db/database.h"
#include "core/dbcopy.h"
#include "core/office.h"
#include "core/paths.h"
#include "core/startup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace care {
namespace {

QString native(const QString& p) {
    return QDir::toNativeSeparators(p);
}

// Thrown by every helper here and caught only in runBackupCommand, which prints message.
struct Failure {
    QString message;
};

// What a checked set gives: the data file extracted from it.
struct CheckedSet {
    // Owns the scratch folder that dataFile lies in; the folder is deleted with it, so dataFile is
    // usable only while the CheckedSet lives.
    std::unique_ptr<QTemporaryDir> scratch;
    QString dataFile;
};

// The archived file opens as a data file of the desk and passes the
// integrity check.
void checkDataFile(const QString& file, const QString& archive, QTextStream& out) {
    // detail is filled by the header check and again by the integrity check.
    QString detail;
    // The header is read before the file is opened as a database.
    if (const auto kind = core::db::kindByHeader(file, &detail); kind != core::db::FileKind::Data) {
        throw Failure{QStringLiteral("%1: the archived file is no data file of the desk")
                          .arg(native(archive))};
    }
    QString error;
    auto db = core::db::Database::open(file, &error);
    // A file that opens but whose tables are not those of a data file is refused with the same
    // message, plus the opening error when there was one.
    if (!db || core::db::kindByTables(*db) != core::db::FileKind::Data) {
        throw Failure{QStringLiteral("%1: the archived file is no data file of the desk%2")
                          .arg(native(archive),
                               error.isEmpty() ? QString() : QStringLiteral(" (") + error + ')')};
    }
    if (!db->integrityCheck(&detail)) {
        // Only the first line of the integrity report goes into the message.
        throw Failure{QStringLiteral("%1: the archived data file is damaged (%2)")
                          .arg(native(archive), detail.section('\n', 0, 0))};
    }
    out << "data file: "
        << db->scalar(QStringLiteral("select count(*) from 顧客マスタ")).toLongLong()
        << " customers, "
        << db->scalar(QStringLiteral("select count(*) from 電話番号")).toLongLong() << " numbers, "
        << db->scalar(QStringLiteral("select count(*) from 着信履歴")).toLongLong()
        << " calls, integrity check passed" << Qt::endl;
}

// Checks the set in dir without changing it: control file, archive or
// pieces with their sizes, archive CRCs, and (checkDatabase) the extracted
// database; a restore leaves that to the read-back, which checks the same.
CheckedSet checkSet(const QString& dir, QTextStream& out, bool checkDatabase = true) {
    const QString control = findFile(dir, kControlFile);
    if (control.isEmpty()) {
        throw Failure{QStringLiteral("%1: no control file Ctictl").arg(native(dir))};
    }
    // Empty when the control file has no count after "CtiFddNum = ".
    const auto count = readControlFile(control);
    if (!count) {
        throw Failure{
            QStringLiteral("%1: no disk count after \"CtiFddNum = \"").arg(native(control))};
    }
    const int n = *count;
    out << "Ctictl: " << n << (n == 1 ? " disk" : " disks") << Qt::endl;

    CheckedSet set;
    set.scratch = std::make_unique<QTemporaryDir>();
    if (!set.scratch->isValid()) {
        throw Failure{
            QStringLiteral("%1: cannot make a scratch folder").arg(native(QDir::tempPath()))};
    }
    QString archive;
    // A one-disk set is read in place; several pieces are first joined into ctidata.lzh in the
    // scratch folder.
    if (n == 1) {
        archive = findFile(dir, kArchiveFile);
        if (archive.isEmpty()) {
            throw Failure{QStringLiteral("%1: ctidata.lzh is missing").arg(native(dir))};
        }
        out << "ctidata.lzh: " << QFileInfo(archive).size() << " bytes" << Qt::endl;
    } else {
        archive = set.scratch->filePath(kArchiveFile);
        QFile joined(archive);
        if (!joined.open(QIODevice::WriteOnly)) {
            throw Failure{QStringLiteral("%1: %2").arg(native(archive), joined.errorString())};
        }
        for (int k = 1; k <= n; ++k) {
            const QString piece = findFile(dir, pieceName(k));
            if (piece.isEmpty()) {
                throw Failure{
                    QStringLiteral("%1: piece %2 is missing").arg(native(dir), pieceName(k))};
            }
            const qint64 size = QFileInfo(piece).size();
            // Every piece but the last holds exactly kPieceSize bytes and the last from 1 to
            // kPieceSize; with n = 3, pieces 1 and 2 are full and piece 3 may be shorter.
            const bool right = k < n ? size == kPieceSize : size >= 1 && size <= kPieceSize;
            if (!right) {
                throw Failure{
                    QStringLiteral("%1: %2 bytes, a piece %3 of %4 holds %5")
                        .arg(native(piece))
                        .arg(size)
                        .arg(k)
                        .arg(n)
                        .arg(k < n ? QStringLiteral("1440000") : QStringLiteral("1 to 1440000"))};
            }
            QFile in(piece);
            // A short write counts as unreadable, since the bytes written must equal the piece's
            // size.
            if (!in.open(QIODevice::ReadOnly) || joined.write(in.readAll()) != size) {
                throw Failure{QStringLiteral("%1: cannot be read").arg(native(piece))};
            }
            out << pieceName(k) << ": " << size << " bytes" << Qt::endl;
        }
    }
    // Faults name the set's files, not the scratch copy joined from them.
    const QString shown =
        n == 1 ? native(archive)
               : QStringLiteral("%1 (%2…%3 joined)")
                     .arg(native(QDir(dir).filePath(kArchiveFile)), pieceName(1), pieceName(n));
    // Archive errors name the scratch path of a joined archive; it is replaced by the set's own
    // files.
    const auto fault = [&](const lzh::Result& r) {
        return Failure{QString(r.error).replace(native(archive), shown)};
    };
    QList<lzh::Member> members;
    if (lzh::Result r = lzh::list(archive, &members); !r) {
        throw fault(r);
    }
    const QString extractTo = set.scratch->filePath(QStringLiteral("data"));
    QDir().mkpath(extractTo);
    // Only the data file is unpacked; the member list is printed only once listing and unpacking
    // both succeeded.
    if (lzh::Result r = lzh::extract(archive, extractTo, {kArchivedDataName}); !r) {
        throw fault(r);
    }
    for (const lzh::Member& m : members) {
        out << "archive: " << m.name << ", " << m.size << " bytes, " << m.method << ", CRC "
            << QStringLiteral("%1").arg(m.crc, 4, 16, QLatin1Char('0')) << " correct" << Qt::endl;
    }
    set.dataFile = QDir(extractTo).filePath(kArchivedDataName);
    // Restore asks for no database check here and runs it itself only on the path that needs it.
    if (!checkDatabase) {
        return set;
    }
    checkDataFile(set.dataFile, archive, out);
    return set;
}

// Writes a new backup set of the data file into dir, which must already exist.
void save(const core::Paths& paths, const QString& dir, QTextStream& out) {
    if (!QFileInfo(dir).isDir()) {
        throw Failure{QStringLiteral("%1: no such folder").arg(native(dir))};
    }
    QString error;
    // In office mode the set holds the server's data, exported as a data file.
    auto db = core::office::openByPath(paths.dataDb, &error);
    if (!db) {
        throw Failure{error};
    }
    // The new set is made and checked beside the old one, which it then
    // replaces: a save that fails leaves the previous set as it was.
    QTemporaryDir staging(QDir(dir).filePath(QStringLiteral(".ctibackup-XXXXXX")));
    // The staging folder lies inside dir and is removed with whatever is still in it when save
    // returns or throws.
    if (!staging.isValid()) {
        throw Failure{QStringLiteral("%1: cannot write there").arg(native(dir))};
    }
    const QString snapshot = staging.filePath(kArchivedDataName);
    if (!core::db::saveSnapshot(*db, snapshot, {}, &error)) {
        throw Failure{QStringLiteral("%1: %2").arg(native(paths.dataDb), error)};
    }
    // The database is closed once the snapshot is written; the rest works only on the snapshot
    // file.
    db.reset();
    const QString archive = staging.filePath(kArchiveFile);
    if (lzh::Result r = lzh::create(archive, {{snapshot, kArchivedDataName}}); !r) {
        throw Failure{r.error};
    }
    // The snapshot is dropped so staging keeps only files of the set, and the archive is checked
    // before it is used.
    QFile::remove(snapshot);
    if (lzh::Result r = lzh::verify(archive); !r) {
        throw Failure{r.error};
    }
    const qint64 size = QFileInfo(archive).size();
    // The archive's size decides how many disks it fills, and so whether it is cut into pieces.
    const int n = diskCount(size);
    QStringList setFiles{kControlFile};
    if (n == 1) {
        setFiles << kArchiveFile;
    } else {
        const auto pieces = cutPieces(archive, staging.path());
        if (!pieces) {
            throw Failure{QStringLiteral("%1: cannot write the pieces").arg(native(dir))};
        }
        QFile::remove(archive);
        setFiles << *pieces;
    }
    // The control file records the disk count n that checkSet later reads back.
    QFile control(staging.filePath(kControlFile));
    if (!control.open(QIODevice::WriteOnly) || control.write(controlText(n)) < 0 ||
        !control.flush()) {
        throw Failure{
            QStringLiteral("%1: %2").arg(native(control.fileName()), control.errorString())};
    }
    control.close();
    // The old set is erased only after the new one is complete in staging.
    if (!eraseBackupSet(dir)) {
        throw Failure{
            QStringLiteral("%1: the previous backup set cannot be removed").arg(native(dir))};
    }
    // Each file of the new set moves from staging into dir under its own name.
    for (const QString& f : setFiles) {
        if (!QFile::rename(staging.filePath(f), QDir(dir).filePath(f))) {
            throw Failure{
                QStringLiteral("%1: cannot be written").arg(native(QDir(dir).filePath(f)))};
        }
    }
    out << native(dir) << ": backup of " << native(paths.dataDb) << " saved, archive " << size
        << " bytes on " << n << (n == 1 ? " disk" : " disks") << Qt::endl;
}

// Replaces the current data with the set in dir, keeping the current data when the set or the copy
// fails.
void restore(const core::Paths& paths, const QString& dir, QTextStream& out) {
    QString error;
    // The exclusive lock is held until restore returns, so the data folder is not in use while its
    // file changes.
    const auto lock =
        core::DataDirLock::tryLock(paths.dataDir, core::DataDirLock::Mode::Exclusive, &error);
    if (!lock) {
        throw Failure{QStringLiteral("%1: not restored, %2").arg(native(paths.dataDb), error)};
    }
    CheckedSet set;
    try {
        // The set is checked without opening its database; a bad set ends here with the current
        // data kept.
        set = checkSet(dir, out, false);
    } catch (const Failure& f) {
        throw Failure{QStringLiteral("%1: not restored, the current data were kept (%2)")
                          .arg(native(paths.dataDb), f.message)};
    }
    QString confError;
    // A config error also counts as office mode, so no local file is touched when the server
    // setting cannot be read.
    const bool office =
        !core::office::serverOf(paths.dataDir, &confError).isEmpty() || !confError.isEmpty();
    if (!core::startUp(paths, &error)) {
        if (office) {
            // The office's data live on the server: a server that cannot be
            // reached is no damaged file to set aside, and no local file is
            // touched.
            throw Failure{QStringLiteral("%1: not restored, %2").arg(native(paths.dataDir), error)};
        }
        // A current file that does not open is what a restore is for: it is
        // kept aside and the restored file takes its place. The set is
        // checked first, so a bad set leaves the file where it was.
        try {
            checkDataFile(set.dataFile, QDir(dir).filePath(kArchiveFile), out);
        } catch (const Failure& f) {
            throw Failure{
                QStringLiteral("%1: not restored, the current file was left in place (%2)")
                    .arg(native(paths.dataDb), f.message)};
        }
        // Any earlier .bak is removed so the rename below can take its name.
        const QString aside = paths.dataDb + QStringLiteral(".bak");
        QFile::remove(aside);
        // startUp may fail because there is no file at all; then nothing is set aside or put back.
        const bool hadFile = QFileInfo::exists(paths.dataDb);
        if (hadFile && !QFile::rename(paths.dataDb, aside)) {
            throw Failure{QStringLiteral("%1: cannot be set aside").arg(native(paths.dataDb))};
        }
        // startUp runs again to prove the restored file opens; if copy or start fails, the copy is
        // removed and the set-aside file is put back.
        if (!core::db::copyDatabaseFile(set.dataFile, paths.dataDb, {}, &error) ||
            !core::startUp(paths, &error)) {
            QFile::remove(paths.dataDb);
            if (hadFile) {
                QFile::rename(aside, paths.dataDb);
            }
            throw Failure{QStringLiteral("%1: not restored, %2").arg(native(paths.dataDb), error)};
        }
        // The successful startUp is ended before returning.
        core::shutDown();
        out << native(paths.dataDb) << ": restored from " << native(dir)
            << (hadFile ? QStringLiteral("; the file that did not open is kept as ") + native(aside)
                        : QString())
            << Qt::endl;
        return;
    }
    // Read while the database is still open; the office message shows this location instead of the
    // local path.
    const QString location = core::dataDb()->location();
    const CopyOutcome outcome = restoreDataFile(set.dataFile);
    core::shutDown();
    switch (outcome.result) {
    case CopyOutcome::Done:
        out << (office ? location : native(paths.dataDb)) << ": restored from " << native(dir)
            << (!outcome.kept.isEmpty() && QFileInfo::exists(outcome.kept)
                    ? (office ? QStringLiteral("; the replaced data are kept as ")
                              : QStringLiteral("; the replaced file is kept as ")) +
                          native(outcome.kept)
                    : QString())
            << Qt::endl;
        return;
    // The copy failed and the previous data were not put back; the message names where they now
    // lie.
    case CopyOutcome::NotPutBack:
        throw Failure{QStringLiteral("%1: not restored, %2; the previous file is %3")
                          .arg(native(paths.dataDb), outcome.detail, native(backupPath()))};
    // Any other outcome left the current data in place.
    default:
        throw Failure{QStringLiteral("%1: not restored, the current data were kept (%2)")
                          .arg(native(paths.dataDb), outcome.detail)};
    }
}

} // namespace

// Parses ctibackup's arguments, resolves the paths and runs one command; returns 0 on success, 1
// when a command throws Failure, 2 for wrong arguments.
int runBackupCommand(const QStringList& args, const QString& programDir, const QString& homeDir,
                     QTextStream& out, QTextStream& err) {
    QStringList rest = args;
    QString dataDir;
    // --data may stand anywhere; it and its folder are removed before the command is read.
    if (const int at = int(rest.indexOf(QStringLiteral("--data"))); at >= 0) {
        if (at + 1 >= rest.size()) {
            err << "ctibackup: --data needs a folder" << Qt::endl;
            return 2;
        }
        dataDir = rest[at + 1];
        rest.remove(at, 2);
    }
    // Without a folder, save and verify use the config file's backup= line:
    // the nightly timer runs them so.
    if (rest.size() == 1 && QStringList{"save", "verify"}.contains(rest[0])) {
        // The config file is read from the home folder; its backup= folder becomes the command's
        // folder.
        const core::InstallConfig config = core::InstallConfig::read(homeDir);
        if (config.backup.isEmpty()) {
            err << "ctibackup: no backup folder given, and "
                << (config.file.isEmpty()
                        ? QStringLiteral("no config file names one (backup=FOLDER)")
                        : native(config.file) + QStringLiteral(" has no line backup=FOLDER"))
                << Qt::endl;
            return 2;
        }
        rest << config.backup;
    }
    // After this, rest is exactly a command and a folder.
    if (rest.size() != 2 || !QStringList{"save", "verify", "restore"}.contains(rest[0])) {
        err << "usage: ctibackup save|verify|restore DIR [--data DATADIR] "
               "(save and verify without DIR use the config file's backup= folder)"
            << Qt::endl;
        return 2;
    }
    // --data names the data folder directly; otherwise it is resolved from the program and home
    // folders.
    const core::Paths paths = dataDir.isEmpty()
                                  ? core::Paths::resolve(programDir, homeDir)
                                  : core::Paths::forDataDir(QDir(dataDir).absolutePath());
    const QString dir = QDir(rest[1]).absolutePath();
    try {
        if (rest[0] == QStringLiteral("save")) {
            save(paths, dir, out);
        } else if (rest[0] == QStringLiteral("verify")) {
            // Verify runs the full check, database included, and changes nothing in dir.
            checkSet(dir, out);
            out << native(dir) << ": the backup set is complete and readable" << Qt::endl;
        } else {
            restore(paths, dir, out);
        }
    } catch (const Failure& f) {
        err << "ctibackup: " << f.message << Qt::endl;
        return 1;
    }
    return 0;
}

} // namespace care
