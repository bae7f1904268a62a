#pragma once
// Temporary copies of the shipped data files, so a test can change them freely.
// With RBCTI_TEST_ENGINE=pg the same test runs on the office server: a fresh
// database on RBCTI_TEST_PG, set up as ctioffice init does, and an
// office.conf in the data directory, so the desk's start-up, the screens and
// data() and work() all reach the server. Without a server such a run ends
// with exit code 77, which CTest reports as skipped.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>

#include "core/db/database.h"
#include "core/office.h"
#include "core/paths.h"
#include "core/tests/pgtestdb.h"

inline bool onServerEngine() {
    return qEnvironmentVariable("RBCTI_TEST_ENGINE") == QLatin1String("pg");
}

struct TestFiles {
    QTemporaryDir dir;
    core::Paths paths;
    std::unique_ptr<PgTestDb> server;

    TestFiles() {
        paths = core::Paths::forDataDir(dir.path());
        for (const QString& name : {core::kDataDbName, core::kWorkDbName, core::kPostalDbName}) {
            const QString from = QStringLiteral(SHIPPED_DATA_DIR) + QLatin1Char('/') + name;
            if (!QFile::copy(from, paths.dataDir + name)) {
                qFatal("cannot copy %s", qPrintable(from));
            }
            QFile(paths.dataDir + name).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        }
        if (onServerEngine()) {
            onServer();
        }
    }
    void onServer() {
        if (qEnvironmentVariableIsEmpty("RBCTI_TEST_PG")) {
            std::fputs("SKIP: RBCTI_TEST_ENGINE=pg without RBCTI_TEST_PG: no PostgreSQL server "
                       "for this run (tools/pgtest/pgtest.sh)\n",
                       stdout);
            std::exit(77);
        }
        server = std::make_unique<PgTestDb>();
        QString error;
        core::db::PgBackend::Place place;
        place.conninfo = server->uri();
        place.schema = QStringLiteral("public");
        auto db = core::db::Database::onBackend(core::db::PgBackend::connect(place, &error));
        if (!db || !core::office::initServer(*db, QStringLiteral(SHIPPED_DATA_DIR),
                                             QStringLiteral("rbcti_desk"), &error)) {
            qFatal("test server: %s", qPrintable(error));
        }
        QFile conf(paths.dataDir + core::office::kConfName);
        if (!conf.open(QIODevice::WriteOnly)) {
            qFatal("cannot write office.conf");
        }
        conf.write(("server=" + server->uri() + "\n").toUtf8());
    }
    // Takes a database away as a desk would lose it: the file removed and,
    // on the server, office.conf pointing at a server that refuses every
    // connection. Returns what the failure must name: the file's path, or
    // the server.
    QString cutOff(const QString& file) {
        QFile::remove(file);
        if (!server) {
            return file;
        }
        QFile conf(paths.dataDir + core::office::kConfName);
        if (!conf.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            qFatal("cannot write office.conf");
        }
        conf.write("server=postgresql://127.0.0.1:1/gone\n");
        return QStringLiteral("127.0.0.1:1");
    }
    std::unique_ptr<core::db::Database> open(const QString& path) const {
        QString error;
        auto db = core::office::openByPath(path, &error);
        if (!db) {
            qFatal("%s", qPrintable(error));
        }
        return db;
    }
    std::unique_ptr<core::db::Database> data() const { return open(paths.dataDb); }
    std::unique_ptr<core::db::Database> work() const { return open(paths.workDb); }
};

// Makes writes fail, on either engine, as a full disk or a refusing server
// would: a trigger that refuses `event` (INSERT, UPDATE or DELETE) on
// table, where the optional condition over NEW holds.
inline core::db::Status refuseWrites(core::db::Database& db, const QString& table,
                                     const QString& event, const QString& when = {}) {
    if (db.engineName() == QLatin1String("PostgreSQL")) {
        return db.executeNative(
            QStringLiteral(
                "CREATE OR REPLACE FUNCTION refuse_write() RETURNS trigger LANGUAGE plpgsql "
                "AS $f$ BEGIN RAISE EXCEPTION 'refused'; END $f$; "
                "CREATE TRIGGER refuse BEFORE %1 ON %2 FOR EACH ROW %3 "
                "EXECUTE FUNCTION refuse_write()")
                .arg(event, table,
                     when.isEmpty() ? QString() : QStringLiteral("WHEN (%1)").arg(when)));
    }
    return db.executeNative(
        QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON %2 %3 BEGIN SELECT "
                       "RAISE(ABORT, 'refused'); END")
            .arg(event, table, when.isEmpty() ? QString() : QStringLiteral("WHEN %1").arg(when)));
}

// This connection refuses every write (true) or takes them again (false).
inline core::db::Status readOnly(core::db::Database& db, bool on) {
    if (db.engineName() == QLatin1String("PostgreSQL")) {
        return db.executeNative(
            QStringLiteral("SET default_transaction_read_only = %1").arg(on ? "on" : "off"));
    }
    return db.executeNative(QStringLiteral("PRAGMA query_only = %1").arg(on ? 1 : 0));
}

// A fresh database file with one table made from SQLite DDL.
inline std::unique_ptr<core::db::Database> scratchDb(const QString& path, const QStringList& ddl) {
    QString error;
    auto db = core::db::Database::create(path, &error);
    if (!db) {
        qFatal("%s", qPrintable(error));
    }
    for (const QString& s : ddl) {
        if (!db->executeNative(s)) {
            qFatal("%s: %s", qPrintable(s), qPrintable(db->lastError()));
        }
    }
    return db;
}
