/*
 * Makes whole copies of data files and sorts files and open databases by what they hold.
 * saveSnapshot and copyDatabaseFile both end in runBackup, which copies page by page with the
 * SQLite online backup into a hidden part file beside the target. It then syncs that file, checks
 * it with Database::checkFile and only then renames it over the target. An open database without a
 * SQLite handle is written out through exportDataFile instead. kindByHeader reads the first bytes
 * of a file, while kindByTables looks at the table names of an open database. detachFile and
 * attachAgain work as a pair around work on a file that an open database has attached: the first
 * returns the aliases it dropped, the second attaches the file again under them.
 */
#include "core/dbcopy.h"

#include "core/db/database.h"
#include "core/db/sqlite_backend.h"
#include "core/db/transfer.h"
#include "core/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace core::db {
namespace {

// Pages per backup step: about a hundredth of the file, so the progress bar
// moves and events run, and never so few that the steps cost anything.
constexpr int kFirstStep = 256;
// The step size after each step is the page count divided by kStepsPerCopy, never below
// kFirstStep: a 50000-page file moves 500 pages a step, while a 10000-page file stays at 256.
constexpr int kStepsPerCopy = 100;

// SQLite can hand back a null message, for example when no handle was made; that becomes an empty
// QString instead of a read through a null pointer.
QString utf8(const char* s) {
    return QString::fromUtf8(s ? s : "");
}

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Data reaches the disk before the name is switched, and the switch itself
// before we report success.
bool syncFile(const QString& path) {
    // Returns false when the file cannot be opened or fsync fails; runBackup then treats the copy
    // as not written.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0) {
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}
void syncDir(const QString& dir) {
    // Errors are ignored here: by the time this runs the rename has succeeded, so the copy is
    // already in place and runBackup still reports success.
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// QFile::remove returns false for a file that is not there, and that result is ignored, so this is
// used whether or not either file exists.
void removeWithJournal(const QString& path) {
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

// Gives a hidden name in the target's own folder, for example /d/.x.mdb.part-1234-00ab12cd for
// target /d/x.mdb and pid 1234. Keeping it in that folder keeps the final rename within one
// folder, and the pid plus a random 8-digit hex number keep two copies running at once from
// sharing a part file.
QString partName(const QString& target) {
    const QFileInfo t(target);
    return t.absolutePath() + QStringLiteral("/.") + t.fileName() +
           QStringLiteral(".part-%1-%2")
               .arg(QCoreApplication::applicationPid())
               .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

// On any failure or cancel the part file is removed, target is left as it was and *error is set;
// the cancel message replaces any other. error must not be null here, and the public callers
// supply a dummy string when theirs is.
bool runBackup(sqlite3* source, const QString& target, const CopyProgress& progress,
               QString* error) {
    // Both checks run before anything is created: the folder must exist, and a target that is a
    // folder could not be replaced by the rename.
    const QString targetDir = QFileInfo(target).absolutePath();
    if (!QFileInfo(targetDir).isDir()) {
        *error = QStringLiteral("フォルダ %1 がありません。").arg(native(targetDir));
        return false;
    }
    if (QFileInfo(target).isDir()) {
        *error = QStringLiteral("%1 はフォルダです。").arg(native(target));
        return false;
    }
    const QString part = partName(target);
    sqlite3* dest = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(part).constData(), &dest,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        *error = QStringLiteral("%1 に書き込めません: %2")
                     .arg(native(targetDir), utf8(dest ? sqlite3_errmsg(dest) : nullptr));
        sqlite3_close_v2(dest);
        removeWithJournal(part);
        return false;
    }
    // The part file is nobody's database until it is complete: no journal,
    // one sync at the end.
    sqlite3_exec(dest, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;", nullptr, nullptr,
                 nullptr);
    // Reading the source through a memory map spares a system call a page.
    sqlite3_int64 mmapBefore = 0;
    {
        sqlite3_stmt* st = nullptr;
        // The source's current mmap_size is read so it can be set back after the copy; if it
        // cannot be read, 0 is restored.
        if (sqlite3_prepare_v2(source, "PRAGMA main.mmap_size", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW) {
            mmapBefore = sqlite3_column_int64(st, 0);
        }
        sqlite3_finalize(st);
        sqlite3_exec(source, "PRAGMA main.mmap_size = 1099511627776", nullptr, nullptr, nullptr);
    }
    bool ok = false;
    bool cancelled = false;
    // When init returns null the reason is held by dest's handle, which is why that branch reads
    // sqlite3_errmsg(dest).
    sqlite3_backup* b = sqlite3_backup_init(dest, "main", source, "main");
    if (b) {
        int rc = SQLITE_OK;
        int busyTries = 0;
        int pagesPerStep = kFirstStep;
        for (;;) {
            // The step size is set after each step because backup_pagecount is only brought up to
            // date by a step.
            rc = sqlite3_backup_step(b, pagesPerStep);
            pagesPerStep = std::max(kFirstStep, sqlite3_backup_pagecount(b) / kStepsPerCopy);
            if (rc == SQLITE_DONE) {
                break;
            }
            // BUSY or LOCKED is retried up to 200 times with 25 ms sleeps, about 5 seconds in a
            // row; busyTries goes back to 0 after any step that returns OK. After the last try rc
            // is still BUSY or LOCKED, so the copy fails.
            if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
                // Another program holds the source for a moment.
                if (++busyTries > 200) {
                    break;
                }
                sqlite3_sleep(25);
                continue;
            }
            if (rc != SQLITE_OK) {
                break;
            }
            busyTries = 0;
            // progress gets pages done and total pages, and returning false cancels. It is only
            // called after OK steps, so the final full-count call is made separately below once rc
            // is DONE.
            if (progress) {
                const int total = sqlite3_backup_pagecount(b);
                if (!progress(total - sqlite3_backup_remaining(b), total)) {
                    cancelled = true;
                    break;
                }
            }
        }
        if (progress && rc == SQLITE_DONE) {
            const int total = sqlite3_backup_pagecount(b);
            progress(total, total);
        }
        // backup_finish frees b on every outcome; ok is taken from the last step's code alone.
        sqlite3_backup_finish(b);
        ok = rc == SQLITE_DONE;
        if (!ok && !cancelled) {
            *error = QStringLiteral("%1 にコピーできません: %2")
                         .arg(native(target), utf8(sqlite3_errstr(rc)));
        }
    } else {
        *error = QStringLiteral("%1 にコピーできません: %2")
                     .arg(native(target), utf8(sqlite3_errmsg(dest)));
    }
    if (cancelled) {
        *error = QStringLiteral("コピーを取り消しました。");
    }
    {
        // The old mmap_size is set back on every path, so the source connection does not keep the
        // larger map after the copy.
        const QByteArray restore =
            QStringLiteral("PRAGMA main.mmap_size = %1").arg(mmapBefore).toUtf8();
        sqlite3_exec(source, restore.constData(), nullptr, nullptr, nullptr);
    }
    // sqlite3_close fails while statements are still open on dest; close_v2 then leaves the handle
    // to be freed when they end, and the copy counts as failed.
    if (sqlite3_close(dest) != SQLITE_OK) {
        ok = false;
        sqlite3_close_v2(dest);
    }
    // The file is synced only once the copy has succeeded, since synchronous was OFF while it was
    // being written.
    if (ok && !syncFile(part)) {
        ok = false;
        *error = QStringLiteral("%1 に書き込めません。").arg(native(target));
    }
    if (ok) {
        // The copy must open as what it was: a database of this system.
        QString why;
        // checkFile runs on the part file, so a copy that would not open never takes the target's
        // name.
        if (!Database::checkFile(part, &why)) {
            ok = false;
            *error = QStringLiteral("コピーが正しく書けていません。");
        }
    }
    // On POSIX std::rename replaces an existing target in one step, so readers see either the old
    // file or the new one, never a mix of both.
    if (ok && std::rename(QFile::encodeName(part).constData(),
                          QFile::encodeName(target).constData()) != 0) {
        ok = false;
        *error = QStringLiteral("%1 に書き込めません。").arg(native(target));
    }
    if (!ok) {
        removeWithJournal(part);
        return false;
    }
    syncDir(targetDir);
    return true;
}

} // namespace

// error is optional: when it is null a local string takes the messages. The sameFile check keeps a
// copy from being renamed over its own open source.
bool saveSnapshot(Database& source, const QString& target, const CopyProgress& progress,
                  QString* error) {
    QString dummy;
    error = error ? error : &dummy;
    if (!source.isOpen()) {
        *error = QStringLiteral("データベースが閉じています。");
        return false;
    }
    if (sameFile(source.path(), target)) {
        *error = QStringLiteral("%1 はコピー元のファイルそのものです。").arg(native(target));
        return false;
    }
    // progress is not passed on to the export, so a server copy reports no progress.
    sqlite3* handle = sqliteHandle(source);
    if (!handle) {
        // Not a file: the office server's data, written out as a data file
        // that any desk can read.
        return exportDataFile(source, target, nullptr, error);
    }
    return runBackup(handle, target, progress, error);
}

// The source is opened read-only with a 2-second busy timeout, so a writer holding it briefly is
// waited out inside SQLite before runBackup's own BUSY retries start.
bool copyDatabaseFile(const QString& sourcePath, const QString& target,
                      const CopyProgress& progress, QString* error) {
    QString dummy;
    error = error ? error : &dummy;
    if (sameFile(sourcePath, target)) {
        *error = QStringLiteral("%1 はコピー元のファイルそのものです。").arg(native(target));
        return false;
    }
    sqlite3* src = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(sourcePath).constData(), &src, SQLITE_OPEN_READONLY,
                        nullptr) != SQLITE_OK) {
        *error = QStringLiteral("%1 を開けません: %2")
                     .arg(native(sourcePath), utf8(src ? sqlite3_errmsg(src) : nullptr));
        sqlite3_close_v2(src);
        return false;
    }
    sqlite3_busy_timeout(src, 2000);
    const bool ok = runBackup(src, target, progress, error);
    sqlite3_close_v2(src);
    return ok;
}

// Decides from at most the first 100 bytes, so even a large file costs one small read; detail is
// only set for Unreadable after a failed open and for Foreign.
FileKind kindByHeader(const QString& path, QString* detail) {
    QString dummy;
    detail = detail ? detail : &dummy;
    const QFileInfo info(path);
    if (!info.exists()) {
        return FileKind::Missing;
    }
    if (!info.isFile()) {
        return FileKind::NotDatabase;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *detail = f.errorString();
        return FileKind::Unreadable;
    }
    const QByteArray head = f.read(100);
    if (head.isEmpty()) {
        // An empty read of a readable file means zero bytes, which is Empty; an empty read with an
        // error is Unreadable.
        return f.error() == QFileDevice::NoError ? FileKind::Empty : FileKind::Unreadable;
    }
    // Both engines write their name at byte 4 of the file, 15 bytes long.
    if (head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB") {
        return FileKind::Jet;
    }
    // The SQLite header string ends with a zero byte, hence the explicit length of 16; a file
    // shorter than the 100-byte SQLite header is NotDatabase.
    if (!head.startsWith(QByteArray("SQLite format 3\0", 16)) || head.size() < 100) {
        return FileKind::NotDatabase;
    }
    // A database file: ours when the layer would open it.
    if (!Database::checkFile(path, detail)) {
        return FileKind::Foreign;
    }
    return FileKind::Data;
}

// Tests run in the order Data, Postal, Work, so a database holding the four core tables counts as
// Data even if it also has postal or work tables.
FileKind kindByTables(const Database& db) {
    const auto hasAll = [&db](schema::File file) {
        for (const schema::Table* t : schema::tablesOf(file)) {
            if (!db.hasTable(t->name)) {
                return false;
            }
        }
        return true;
    };
    // The tables every data file of every version has; the upgrade adds
    // fields but never a table.
    static const QStringList kDataCore = {QStringLiteral("顧客マスタ"), QStringLiteral("電話番号"),
                                          QStringLiteral("着信履歴"), QStringLiteral("自社情報")};
    bool data = true;
    for (const QString& t : kDataCore) {
        data = data && db.hasTable(t);
    }
    if (data) {
        return FileKind::Data;
    }
    // One well-known table name is enough, or else every table schema lists for that file kind.
    if (db.hasTable(QStringLiteral("郵便番号")) || hasAll(schema::File::Postal)) {
        return FileKind::Postal;
    }
    if (db.hasTable(QStringLiteral("テーブル更新情報")) ||
        db.hasTable(QStringLiteral("w着信表示")) || hasAll(schema::File::Work)) {
        return FileKind::Work;
    }
    return FileKind::NoData;
}

// Detaches each alias under which path is attached to db and returns them, so attachAgain can
// restore them; a closed database or one without a SQLite handle gives an empty list.
QStringList detachFile(Database& db, const QString& path) {
    QStringList aliases;
    if (!db.isOpen() || !sqliteHandle(db)) {
        return aliases; // a server keeps no file attached
    }
    // Only drops the statements kept for reuse; a failure leaves them held,
    // and the detach below then reports nothing worse than before.
    (void)db.executeNative(QStringLiteral("SELECT 1"));
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(sqliteHandle(db), "PRAGMA database_list", -1, &st, nullptr) ==
        SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            const QString alias = utf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
            const QString file = utf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)));
            // main and temp cannot be detached, and in-memory databases have an empty file name,
            // so only attached files that sameFile matches to path are taken.
            if (alias != QLatin1String("main") && alias != QLatin1String("temp") &&
                !file.isEmpty() && sameFile(file, path)) {
                aliases << alias;
            }
        }
    }
    sqlite3_finalize(st);
    for (const QString& alias : aliases) {
        const QByteArray sql = QStringLiteral("DETACH DATABASE %1").arg(alias).toUtf8();
        sqlite3_exec(sqliteHandle(db), sql.constData(), nullptr, nullptr, nullptr);
    }
    return aliases;
}

// The results of the ATTACH statements are not checked; a closed database, an empty list or a
// database without a SQLite handle does nothing.
void attachAgain(Database& db, const QString& path, const QStringList& aliases) {
    if (!db.isOpen() || aliases.isEmpty() || !sqliteHandle(db)) {
        return;
    }
    // The path is bound as a parameter, so the file name needs no quoting inside the SQL.
    const QByteArray file = QFileInfo(path).absoluteFilePath().toUtf8();
    for (const QString& alias : aliases) {
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = QStringLiteral("ATTACH DATABASE ? AS %1").arg(alias).toUtf8();
        if (sqlite3_prepare_v2(sqliteHandle(db), sql.constData(), -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, file.constData(), static_cast<int>(file.size()),
                              SQLITE_TRANSIENT);
            sqlite3_step(st);
        }
        sqlite3_finalize(st);
    }
    // Reads the attached tables afresh; on failure the next statement does.
    (void)db.executeNative(QStringLiteral("SELECT 1"));
}

// Canonical paths resolve links but are empty for a file that does not exist yet, such as a target
// not yet written; then the cleaned absolute paths are compared, so /a/./b and /a/b still match.
bool sameFile(const QString& a, const QString& b) {
    const QFileInfo fa(a);
    const QFileInfo fb(b);
    const QString ca = fa.canonicalFilePath();
    const QString cb = fb.canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty()) {
        return ca == cb;
    }
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

} // namespace core::db
