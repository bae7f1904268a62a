#pragma once
// The stress data set of the benchmarks, made on first use in the build's
// stress/ folder and shared by every benchmark program.

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/db/database.h"
#include "core/office.h"
#include "core/paths.h"
#include "core/upgrade.h"
#include "tools/mkstress/stressdata.h"

namespace {

using core::db::Database;

const stress::Size kSize;
const QDate kLastDay(2026, 12, 10);

core::Paths stressPaths() {
    static const core::Paths p = [] {
        const QString dir = QStringLiteral(STRESS_DIR);
        core::Paths paths = core::Paths::forDataDir(dir);
        if (!QFileInfo::exists(dir + "/ready")) {
            QDir().mkpath(dir);
            for (const QString& n : {core::kDataDbName, core::kWorkDbName}) {
                QFile::remove(dir + "/" + n);
                QFile::copy(QStringLiteral(SHIPPED_DATA_DIR "/") + n, dir + "/" + n);
            }
            QString error;
            auto db = Database::open(paths.dataDb, &error);
            if (!db || !stress::fill(*db, kSize, kLastDay, &error)) {
                qFatal("stress data: %s", qPrintable(error));
            }
            // A plain-comparison twin of the customer names, for the folding figure.
            for (const char* sql :
                 {"CREATE TABLE plain_names (名称 VARCHAR(50) COLLATE BINARY)",
                  "INSERT INTO plain_names SELECT 名称 FROM 顧客マスタ ORDER BY rowid",
                  "CREATE INDEX plain_names_ix ON plain_names (名称)"}) {
                if (core::db::Status st = db->executeNative(sql); !st) {
                    qFatal("stress data: %s", qPrintable(st.message()));
                }
            }
            auto work = Database::open(paths.workDb, &error);
            core::createNewTable(*db, *work);
            QFile ready(dir + "/ready");
            ready.open(QIODevice::WriteOnly);
        }
        return paths;
    }();
    return p;
}

// The screens' benchmarks on the office server: with RBCTI_BENCH_OFFICE set
// to the URI of a database that holds the stress data (bench_office leaves
// it in rbcti_bench), a data directory in dir whose office.conf joins the
// desk to it, beside copies of the shipped files (the postal dictionary
// stays local); without it, an empty Paths and the files as before.
inline QString benchServer() {
    return qEnvironmentVariable("RBCTI_BENCH_OFFICE");
}
inline core::Paths officePaths(const QString& dir) {
    core::Paths paths = core::Paths::forDataDir(dir);
    for (const QString& n : {core::kDataDbName, core::kWorkDbName, core::kPostalDbName}) {
        QFile::copy(QStringLiteral(SHIPPED_DATA_DIR "/") + n, paths.dataDir + n);
    }
    QFile conf(paths.dataDir + core::office::kConfName);
    conf.open(QIODevice::WriteOnly);
    conf.write(("server=" + benchServer() + "\n").toUtf8());
    return paths;
}
inline const char* engineLabel() {
    return benchServer().isEmpty() ? "SQLite" : "PostgreSQL";
}
// A data directory in dir for a benchmark that changes its data: copies of
// the stress files, or, with RBCTI_BENCH_OFFICE set, one joined to that
// server (whose data the benchmark then changes).
inline core::Paths scratchPaths(const QString& dir) {
    if (!benchServer().isEmpty()) {
        return officePaths(dir);
    }
    const core::Paths stress = stressPaths();
    const core::Paths paths = core::Paths::forDataDir(dir);
    for (const QString& n : {core::kDataDbName, core::kWorkDbName}) {
        QFile::copy(stress.dataDir + n, paths.dataDir + n);
    }
    return paths;
}

} // namespace
