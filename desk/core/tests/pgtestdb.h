#pragma once
// A fresh database on the test run's PostgreSQL server (RBCTI_TEST_PG, set by
// tools/pgtest/pgtest.sh), dropped again when the test is done. Tests that
// need the server skip with a message when the variable is not set.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QString>
#include <QTest>
#include <QUrl>
#include <libpq-fe.h>
#include <memory>
#include <vector>

#include "core/db/database.h"
#include "core/db/pg_backend.h"
#include "core/pgfold.h"
#include "core/schema.h"

#define REQUIRE_PG()                                                                               \
    do {                                                                                           \
        if (qEnvironmentVariableIsEmpty("RBCTI_TEST_PG"))                                          \
            QSKIP("RBCTI_TEST_PG is not set: no PostgreSQL server for this run "                   \
                  "(start one with tools/pgtest/pgtest.sh)");                                      \
    } while (0)

class PgTestDb {
public:
    PgTestDb() {
        base_ = qEnvironmentVariable("RBCTI_TEST_PG");
        if (base_.isEmpty()) {
            return;
        }
        name_ = QStringLiteral("rbcti_t%1_%2")
                    .arg(QCoreApplication::applicationPid())
                    .arg(QRandomGenerator::global()->bounded(1u << 30));
        ok_ = admin(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' "
                                   "LC_COLLATE 'C.UTF-8' LC_CTYPE 'C.UTF-8'")
                        .arg(name_));
        QUrl u(base_);
        u.setPath(QLatin1Char('/') + name_);
        uri_ = u.toString();
    }
    ~PgTestDb() {
        if (ok_) {
            admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name_));
        }
    }
    bool ok() const { return ok_; }
    const QString& uri() const { return uri_; }
    // Runs SQL on the test database through a connection of its own.
    bool run(const QString& sql, QString* error = nullptr) const { return exec(uri_, sql, error); }
    bool installFunctions() const { return run(core::fold::pgFunctionsSql()); }

private:
    bool admin(const QString& sql) const { return exec(base_, sql, nullptr); }
    static bool exec(const QString& uri, const QString& sql, QString* error) {
        PGconn* c = PQconnectdb(uri.toUtf8().constData());
        bool ok = PQstatus(c) == CONNECTION_OK;
        if (ok) {
            PGresult* r = PQexec(c, sql.toUtf8().constData());
            ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
            if (!ok) {
                if (error) {
                    *error = QString::fromUtf8(PQresultErrorMessage(r));
                } else {
                    qWarning("%s", PQresultErrorMessage(r));
                }
            }
            PQclear(r);
        } else if (error) {
            *error = QString::fromUtf8(PQerrorMessage(c));
        }
        PQfinish(c);
        return ok;
    }
    QString base_, name_, uri_;
    bool ok_ = false;
};

// A fresh database holding the given tables, empty, on the engine a test
// row names: "pg" the test server (the row skips without one), any other a
// new file at filePath. QSKIP and QVERIFY only leave this function, so the
// caller goes on only when db is set and QTest::currentTestFailed() is false.
inline void freshTables(const QString& engine, const PgTestDb* pg, const QString& filePath,
                        const std::vector<const core::schema::Table*>& tables,
                        std::unique_ptr<core::db::Database>& db) {
    db.reset();
    QString error;
    QStringList ddl;
    if (engine == QLatin1String("pg")) {
        if (!pg || !pg->ok()) {
            QSKIP("RBCTI_TEST_PG is not set: no PostgreSQL server for this run");
        }
        core::db::PgBackend::Place place;
        place.conninfo = pg->uri();
        place.schema = QStringLiteral("public");
        auto b = core::db::PgBackend::connect(place, &error);
        QVERIFY2(b, qPrintable(error));
        db = core::db::Database::onBackend(std::move(b));
        for (const core::schema::Table* t : tables) {
            ddl << QStringLiteral("DROP TABLE IF EXISTS ") + core::schema::quoteIdent(t->name);
        }
        for (const core::schema::Table* t : tables) {
            ddl << core::schema::pgCreateStatements(*t);
        }
    } else {
        QFile::remove(filePath);
        db = core::db::Database::create(filePath, &error);
        QVERIFY2(db, qPrintable(error));
        for (const core::schema::Table* t : tables) {
            ddl << core::schema::createStatements(*t);
        }
    }
    QVERIFY2(db->executeNative(ddl.join(QStringLiteral(";\n"))), qPrintable(db->lastError()));
}

// The files of a directory with their sizes and times: what a desk on the
// server must leave as it was.
inline QStringList fileListing(const QString& dir) {
    QStringList out;
    for (const QFileInfo& i : QDir(dir).entryInfoList(QDir::Files)) {
        out << i.fileName() + QLatin1Char(' ') + QString::number(i.size()) + QLatin1Char(' ') +
                   i.lastModified().toString(Qt::ISODateWithMs);
    }
    return out;
}
