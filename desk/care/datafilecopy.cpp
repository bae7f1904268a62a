#include "care/datafilecopy.h"

#include "core/db/transfer.h"
#include "core/office.h"

#include "core/db/database.h"
#include "core/paths.h"
#include "core/startup.h"
#include "core/upgrade.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace care {
namespace {

using core::db::FileKind;

bool renameOver(const QString& from, const QString& to) {
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Puts the kept file back under the data database's name and opens it.
CopyOutcome putBack(const QString& why) {
    const core::Paths& p = core::paths();
    QFile::remove(p.dataDb + QStringLiteral("-journal"));
    QString error;
    std::unique_ptr<core::db::Database> previous;
    if (renameOver(backupPath(), p.dataDb)) {
        previous = core::db::Database::open(p.dataDb, &error);
    } else {
        error = QStringLiteral("%1 を戻せません").arg(QDir::toNativeSeparators(backupPath()));
    }
    if (!previous) {
        return {CopyOutcome::NotPutBack, FileKind::Data, why + QLatin1Char('\n') + error};
    }
    core::installDataDb(std::move(previous));
    return {CopyOutcome::PutBack, FileKind::Data, why};
}

CopyOutcome replaceDataFile(const QString& incoming);
CopyOutcome readIntoServer(const QString& incoming, const QString& keepDir);

} // namespace

QString backupPath() {
    return core::paths().dataDb + QStringLiteral(".bak");
}

bool isFileInUse(const QString& path) {
    const core::Paths& p = core::paths();
    const QFileInfo f(path);
    // The data database answers to three spellings in its own folder.
    if (core::db::sameFile(f.absolutePath(), p.dataDir) &&
        core::db::sameFile(p.dataFile(f.fileName()), p.dataDb)) {
        return true;
    }
    for (const QString& inUse : {p.dataDb, p.workDb, p.postalDb}) {
        if (core::db::sameFile(path, inUse)) {
            return true;
        }
    }
    return false;
}

CopyOutcome saveDataFile(const QString& target, const core::db::CopyProgress& progress) {
    if (isFileInUse(target)) {
        return {CopyOutcome::Refused, FileKind::Data, {}};
    }
    QString error;
    bool cancelled = false;
    const auto tracked = [&](qint64 done, qint64 total) {
        const bool go = !progress || progress(done, total);
        cancelled = !go;
        return go;
    };
    if (!core::db::saveSnapshot(*core::dataDb(), target, tracked, &error)) {
        return {cancelled ? CopyOutcome::Cancelled : CopyOutcome::Failed, FileKind::Data, error};
    }
    return {};
}

QString serverKeepPath(const QString& dir) {
    // Named by the moment, so an earlier one is never replaced; a second
    // read within the same second gets a number.
    const QString stem =
        QStringLiteral("RbCtiData2K-server-%1")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    QString path = QDir(dir).filePath(stem + QStringLiteral(".mdb"));
    for (int n = 2; QFileInfo::exists(path); ++n) {
        path = QDir(dir).filePath(QStringLiteral("%1-%2.mdb").arg(stem).arg(n));
    }
    return path;
}

CopyOutcome readDataFile(const QString& source, const core::db::CopyProgress& progress,
                         const QString& keepDir) {
    const core::Paths& p = core::paths();
    if (isFileInUse(source)) {
        return {CopyOutcome::Refused, FileKind::Data, {}};
    }
    QString detail;
    const FileKind header = core::db::kindByHeader(source, &detail);
    if (header != FileKind::Data) {
        return {CopyOutcome::Refused, header, detail};
    }

    // A private copy first, checked where it will be used: the chosen file
    // is only read, and a copy cut short replaces nothing.
    const QString incoming = p.dataDb + QStringLiteral(".new");
    QFile::remove(incoming);
    bool cancelled = false;
    const auto tracked = [&](qint64 done, qint64 total) {
        const bool go = !progress || progress(done, total);
        cancelled = !go;
        return go;
    };
    QString error;
    if (!core::db::copyDatabaseFile(source, incoming, tracked, &error)) {
        QFile::remove(incoming);
        if (cancelled) {
            return {CopyOutcome::Cancelled, FileKind::Data, error};
        }
        return {CopyOutcome::Failed, FileKind::Data, error};
    }
    {
        auto copy = core::db::Database::open(incoming, &error);
        FileKind kind = copy ? core::db::kindByTables(*copy) : FileKind::Damaged;
        if (copy && kind == FileKind::Data && !copy->integrityCheck(&detail)) {
            kind = FileKind::Damaged;
            error = detail.section(QLatin1Char('\n'), 0, 0);
        }
        if (kind != FileKind::Data) {
            copy.reset();
            QFile::remove(incoming);
            return {CopyOutcome::Refused, kind, error};
        }
    }

    if (core::office::currentMode().office) {
        return readIntoServer(incoming,
                              keepDir.isEmpty() ? QFileInfo(source).absolutePath() : keepDir);
    }

    // From here on no event runs until a data database is in place again.
    const QStringList aliases = core::db::detachFile(*core::workDb(), p.dataDb);
    const CopyOutcome outcome = replaceDataFile(incoming);
    core::db::attachAgain(*core::workDb(), p.dataDb, aliases);
    return outcome;
}

namespace {

// On the office server the file's business data replaces the server's in
// one transaction; the server's data as it was is kept beside the chosen
// file first, as a data file any desk can read.
CopyOutcome readIntoServer(const QString& incoming, const QString& keepDir) {
    QString error;
    auto copy = core::db::Database::open(incoming, &error);
    if (!copy) {
        QFile::remove(incoming);
        return {CopyOutcome::Failed, FileKind::Data, error};
    }
    // An older file gains the fields it lacks before its rows are taken.
    core::createNewTable(*copy, *core::workDb());
    CopyOutcome outcome;
    if (!core::isCurrentSchema(*copy)) {
        outcome = {CopyOutcome::Failed, FileKind::Data,
                   copy->lastError().isEmpty()
                       ? QStringLiteral("データファイルを新しい形式にできません")
                       : copy->lastError()};
    } else if (const QString keep = serverKeepPath(keepDir);
               !core::db::exportDataFile(*core::dataDb(), keep, nullptr, &error)) {
        // Nothing replaced without the server's data kept first.
        outcome = {CopyOutcome::Failed, FileKind::Data, error};
    } else if (!core::db::replaceBusinessData(*core::dataDb(), *copy, nullptr, &error)) {
        outcome = {CopyOutcome::Failed, FileKind::Data, error};
        outcome.kept = keep;
    } else {
        outcome.kept = keep;
    }
    copy.reset();
    QFile::remove(incoming);
    return outcome;
}

CopyOutcome replaceDataFile(const QString& incoming) {
    const core::Paths& p = core::paths();
    QString error;
    std::unique_ptr<core::db::Database> current = core::releaseDataDb();
    current.reset();
    QFile::remove(backupPath());
    if (!renameOver(p.dataDb, backupPath())) {
        QFile::remove(incoming);
        auto again = core::db::Database::open(p.dataDb, &error);
        const bool reopened = again != nullptr;
        core::installDataDb(std::move(again));
        return {reopened ? CopyOutcome::Failed : CopyOutcome::NotPutBack, FileKind::Data,
                QStringLiteral("%1 を退避できません").arg(QDir::toNativeSeparators(p.dataDb))};
    }
    if (!renameOver(incoming, p.dataDb)) {
        QFile::remove(incoming);
        return putBack(QStringLiteral("%1 に置けません").arg(QDir::toNativeSeparators(p.dataDb)));
    }
    auto data = core::db::Database::open(p.dataDb, &error);
    if (!data) {
        QFile::remove(p.dataDb);
        return putBack(error);
    }
    // An older file gains the fields it lacks, and the settings row its stamp.
    core::createNewTable(*data, *core::workDb());
    if (!core::isCurrentSchema(*data)) {
        const QString why = data->lastError().isEmpty()
                                ? QStringLiteral("データファイルを新しい形式にできません")
                                : data->lastError();
        data.reset();
        QFile::remove(p.dataDb);
        return putBack(why);
    }
    // The replaced file stays beside it: a file read in by mistake costs no data.
    core::installDataDb(std::move(data));
    CopyOutcome done;
    done.kept = backupPath();
    return done;
}

} // namespace
} // namespace care
