/*
 * Carries out the ctioffice commands against a PostgreSQL server, and reports each result as an
 * Outcome: a flag, a one-line error and report lines. Each command connects through connectServer
 * to the public schema. Every command but init first checks, through isOurs, that the server holds
 * this system's tables. importData copies a single-PC data file table by table inside one
 * transaction, and only onto a server with no customers and no call history. check reports the
 * version and row counts, brings functions and indexes up to date, and compares the server's
 * jpfold with the program's own folding.
 */
#include "office/officetool.h"

#include "core/db/database.h"
#include "core/db/dialect.h"
#include "core/db/pg_backend.h"
#include "core/db/transfer.h"
#include "core/fold.h"
#include "core/office.h"
#include "core/paths.h"
#include "core/pgfold.h"
#include "core/schema.h"
#include "core/upgrade.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using core::db::Database;
using core::db::PgBackend;
using core::db::Transaction;
namespace schema = core::schema;

namespace office {
namespace {

// Newlines become spaces, so that main prints the error as the single line it promises.
Outcome fail(const QString& message) {
    Outcome o;
    o.ok = false;
    o.error = message;
    o.error.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return o;
}

// The result is null, with *error set, when the connection fails.
std::unique_ptr<Database> connectServer(const QString& uri, QString* error) {
    PgBackend::Place place;
    place.conninfo = uri;
    place.schema = QStringLiteral("public");
    place.shared = {};
    auto b = PgBackend::connect(place, error);
    return b ? Database::onBackend(std::move(b)) : nullptr;
}

// The tables the server holds: the data file's, and the office's hints.
std::vector<const schema::Table*> serverTables() {
    auto out = schema::tablesOf(schema::File::Data);
    out.push_back(schema::find(schema::File::Work, QStringLiteral("RbHint")));
    return out;
}

// Both tables are made by init; a server that lacks either one is refused.
bool isOurs(Database& server) {
    return server.hasTable(QStringLiteral("自社情報")) &&
           server.hasTable(QStringLiteral("顧客マスタ"));
}

// Gives -1 when the count comes back null. For example, the import guard reads that -1 as not
// empty and refuses.
qint64 countOf(Database& db, const QString& table) {
    const QVariant n = db.scalar(QStringLiteral("select count(*) from [%1]").arg(table));
    return n.isNull() ? -1 : n.toLongLong();
}

} // namespace

QStringList businessTables() {
    return core::db::businessTables();
}

Outcome init(const QString& uri, const QString& shippedDir, const QString& deskRole) {
    QString error;
    auto server = connectServer(uri, &error);
    if (!server) {
        return fail(error);
    }
    if (!core::office::initServer(*server, shippedDir, deskRole, &error)) {
        return fail(error);
    }
    Outcome o;
    o.report << QStringLiteral("初期化しました: %1 (デスクのロール %2)")
                    .arg(PgBackend::describe(uri), deskRole);
    return o;
}

// work is optional, so its open error is overwritten by the connection attempt that follows.
Outcome importData(const QString& uri, const QString& dataDir) {
    QString error;
    const core::Paths paths = core::Paths::forDataDir(dataDir);
    auto file = Database::open(paths.dataDb, &error);
    if (!file) {
        return fail(error);
    }
    auto work = Database::open(paths.workDb, &error); // the hints; optional
    auto server = connectServer(uri, &error);
    if (!server) {
        return fail(error);
    }
    if (!isOurs(*server)) {
        return fail(QStringLiteral("データベース %1 はこのシステムのものではありません (先に "
                                   "ctioffice init を実行してください)。")
                        .arg(PgBackend::describe(uri)));
    }
    // The guard compares with 0 exactly, so a count that cannot be read also stops the import.
    if (countOf(*server, QStringLiteral("顧客マスタ")) != 0 ||
        countOf(*server, QStringLiteral("着信履歴")) != 0) {
        return fail(QStringLiteral("サーバー %1 "
                                   "には既に顧客または着信履歴があります。取り込みは初期化したばか"
                                   "りのサーバーにだけ行います。")
                        .arg(PgBackend::describe(uri)));
    }
    // The file's schema first, as the desk would bring it up to date.
    if (work) {
        core::createNewTable(*file, *work);
    }
    Transaction tx(*server);
    if (!tx.active()) {
        return fail(tx.begun().message());
    }
    // Every fault from here on is rolled back whole by the server.
    const auto undone = [&uri](const QString& why) {
        return fail(QStringLiteral("取り込めませんでした (サーバー %1 は取り込み前のままです): %2")
                        .arg(PgBackend::describe(uri), why));
    };
    Outcome o;
    // RbHint is added only when the work file has it.
    QStringList tables = businessTables();
    if (work && work->hasTable(QStringLiteral("RbHint"))) {
        tables << QStringLiteral("RbHint");
    }
    for (const QString& t : tables) {
        // A table in neither file is skipped. When both files have it, the data file is used.
        if (!file->hasTable(t) && !(work && work->hasTable(t))) {
            continue;
        }
        Database& from = file->hasTable(t) ? *file : *work;
        // The shipped rows of init give way to the file's own.
        if (core::db::Status st = server->execute(QStringLiteral("delete * from [%1]").arg(t));
            !st) {
            return undone(QStringLiteral("%1: %2").arg(t, st.message()));
        }
        // The rows go in without their indexes, which are made once after:
        // a sorted build instead of a folded key put in its place per row.
        const schema::Table* def = schema::find(schema::File::Data, t);
        if (!def) {
            def = schema::find(schema::File::Work, t);
        }
        QStringList drops;
        for (const QString& ix : def ? schema::pgIndexNames(*def) : QStringList()) {
            drops << QStringLiteral("DROP INDEX IF EXISTS %1").arg(schema::quoteIdent(ix));
        }
        if (!drops.isEmpty()) {
            if (core::db::Status st = server->executeNative(drops.join(QStringLiteral(";\n")));
                !st) {
                return undone(QStringLiteral("%1: %2").arg(t, st.message()));
            }
        }
        qint64 rows = 0;
        if (!core::db::copyTable(from, *server, t, &rows, &error)) {
            return undone(error);
        }
        // The indexes are rebuilt only when they were dropped above, in the same transaction.
        if (def && !drops.isEmpty()) {
            if (core::db::Status st = server->executeNative(
                    schema::pgIndexStatements(*def).join(QStringLiteral(";\n")));
                !st) {
                return undone(QStringLiteral("%1: %2").arg(t, st.message()));
            }
        }
        // Puts the file's count beside the server's count for each table, for comparison.
        o.report << QStringLiteral("%1: ファイル %2 件 / サーバー %3 件")
                        .arg(t)
                        .arg(countOf(from, t))
                        .arg(countOf(*server, t));
    }
    if (core::db::Status st = tx.commit(); !st) {
        return undone(QStringLiteral("取り込みを確定できません: ") + st.message());
    }
    // Fresh figures for the planner, which would otherwise plan the first
    // statements over tables it still takes for empty. The data is in
    // either way, so a failure here is only reported.
    if (!server->executeNative(QStringLiteral("ANALYZE"))) {
        o.report << QStringLiteral("統計情報を更新できません (ANALYZE を実行してください): ") +
                        server->lastError();
    }
    return o;
}

// An existing file is refused before any connection is made, so it is never overwritten.
Outcome exportData(const QString& uri, const QString& file) {
    QString error;
    if (QFileInfo::exists(file)) {
        return fail(
            QStringLiteral("ファイル %1 は既にあります。").arg(QDir::toNativeSeparators(file)));
    }
    auto server = connectServer(uri, &error);
    if (!server) {
        return fail(error);
    }
    if (!isOurs(*server)) {
        return fail(QStringLiteral("データベース %1 はこのシステムのものではありません。")
                        .arg(PgBackend::describe(uri)));
    }
    Outcome o;
    if (!core::db::exportDataFile(*server, file, &o.report, &error)) {
        return fail(error);
    }
    return o;
}

// Failures to refresh the functions or to add indexes are only reported. Only a jpfold mismatch
// sets ok to false.
Outcome check(const QString& uri) {
    QString error;
    auto server = connectServer(uri, &error);
    if (!server) {
        return fail(error);
    }
    if (!isOurs(*server)) {
        return fail(QStringLiteral("データベース %1 はこのシステムのものではありません。")
                        .arg(PgBackend::describe(uri)));
    }
    Outcome o;
    o.report << QStringLiteral("スキーマのバージョン: %1")
                    .arg(server->scalar(QStringLiteral("select Version from 自社情報")).toString());
    for (const schema::Table* t : serverTables()) {
        o.report << QStringLiteral("%1: %2 件").arg(t->name).arg(countOf(*server, t->name));
    }
    // A server made by an earlier version gets this version's functions and
    // indexes, as a desk's start would give them if its role could.
    bool replaced = false;
    if (!core::office::refreshFunctions(*server, &replaced, &error)) {
        o.report << QStringLiteral("関数を更新できません: ") + error;
    } else if (replaced) {
        o.report << QStringLiteral("関数をこのプログラムのものに更新しました");
    }
    // A negative count means the index build failed; zero means nothing was missing.
    if (const int made = core::addIndexes(*server); made < 0) {
        o.report << QStringLiteral("索引を作れません: ") + server->lastError();
    } else if (made > 0) {
        o.report << QStringLiteral("索引を %1 個作りました").arg(made);
    }
    // Every code point of the BMP through the server's jpfold().
    QString all;
    // U+0001 serves as the separator, so it and U+0000 are left out, and so are the surrogates,
    // which are not characters on their own. The whole range goes to the server in one query.
    for (char32_t c = 2; c <= 0xFFFF; ++c) {
        if (c < 0xD800 || c > 0xDFFF) {
            all += QString::fromUcs4(&c, 1) + QChar(1);
        }
    }
    const QString got = server->scalar(QStringLiteral("select jpfold(?)"), {all}).toString();
    const bool same = got == core::fold::key(all);
    o.report << (same ? QStringLiteral("jpfold: このプログラムと一致")
                      : QStringLiteral("jpfold: このプログラムと一致しません (ctioffice init "
                                       "で作り直してください)"));
    // The error repeats the last report line, and main prints it after the report.
    if (!same) {
        o.ok = false;
        o.error = o.report.last();
    }
    return o;
}

} // namespace office
