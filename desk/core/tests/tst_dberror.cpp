// The kinds of failure the database layer hands back, each from the fault
// that causes it on its engine: a refused statement, a full disk, a file or
// rows held by another, a server that goes away. Callers decide by the kind
// whether a unit of work is lost, so each must come out as what it is.
// Rows named "pg:" skip without RBCTI_TEST_PG.

#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

#include "core/db/database.h"
#include "core/db/dberror.h"
#include "core/db/pg_backend.h"
#include "core/schema.h"
#include "core/tests/pgtestdb.h"

using core::db::Database;
using core::db::ErrorKind;
using core::db::Status;
using core::db::Transaction;
namespace schema = core::schema;

namespace {

const schema::Table kT{
    schema::File::Data, "t", {{"code", schema::Long}, {"name", schema::Text, 50}}, {}};

QString describe(const Status& st) {
    return QStringLiteral("%1: %2").arg(QLatin1String(core::db::kindName(st.kind())), st.message());
}

} // namespace

class TestDbError : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    std::unique_ptr<PgTestDb> pg_;

    // A fresh database of the engine with the table t and one row; nullptr
    // when the row is skipped or failed.
    std::unique_ptr<Database> open(const QString& engine) {
        std::unique_ptr<Database> db;
        openInto(engine, db);
        return QTest::currentTestFailed() ? nullptr : std::move(db);
    }
    void openInto(const QString& engine, std::unique_ptr<Database>& db) {
        freshTables(engine, pg_.get(), dir_.filePath("t.mdb"), {&kT}, db);
        if (!db || QTest::currentTestFailed()) {
            db.reset();
            return;
        }
        const Status row = db->execute("insert into t (code, name) values (1, 'あ')");
        QVERIFY2(row, qPrintable(describe(row)));
    }

private slots:
    void initTestCase() {
        if (!qEnvironmentVariableIsEmpty("RBCTI_TEST_PG")) {
            pg_ = std::make_unique<PgTestDb>();
            QVERIFY(pg_->ok());
            QVERIFY(pg_->installFunctions());
        }
    }

    // What the engine refuses is the statement's fault; the unit of work
    // around it stays usable and commits the rest.
    void statementKind_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("jet");
        for (const char* engine : {"sqlite", "pg"}) {
            QTest::addRow("%s: no such table", engine)
                << engine << "insert into nowhere (code) values (1)";
            QTest::addRow("%s: no such field", engine) << engine << "update t set nofield = 1";
            QTest::addRow("%s: text after ;", engine) << engine << "delete * from t; drop table t";
            QTest::addRow("%s: no such function", engine)
                << engine << "update t set code = nofunc(1)";
        }
    }
    void statementKind() {
        QFETCH(QString, engine);
        QFETCH(QString, jet);
        auto db = open(engine);
        if (!db) {
            return;
        }
        Transaction tx(*db);
        QVERIFY(tx.active());
        QVERIFY(db->execute("insert into t (code, name) values (2, 'い')"));
        const Status st = db->execute(jet);
        QVERIFY(!st);
        QCOMPARE(st.kind(), ErrorKind::Statement);
        QVERIFY(!st.message().isEmpty());
        QVERIFY(!st.lostUnitOfWork());
        QCOMPARE(db->errorKind(), ErrorKind::Statement);
        const Status done = tx.commit();
        QVERIFY2(done, qPrintable(describe(done)));
        QCOMPARE(db->scalar("select count(*) from t").toInt(), 2);
    }

    // A disk that fills up is the file's fault, and the write is not made.
    void fullDiskIsFileKind() {
        auto db = open("sqlite");
        QVERIFY(db);
        // The file may not grow past its present pages: the disk is full.
        QVERIFY(db->executeNative("PRAGMA max_page_count = 1"));
        const QString big(3000, QLatin1Char('x'));
        Status st;
        for (int i = 0; i < 20 && st; ++i) {
            st = db->execute("insert into t (code, name) values (?, ?)", {100 + i, big.left(50)});
            if (st) {
                st = db->executeNative(QStringLiteral("CREATE TABLE filler%1 (x)").arg(i));
            }
        }
        QVERIFY(!st);
        QCOMPARE(st.kind(), ErrorKind::File);
        QVERIFY(st.lostUnitOfWork());
        QCOMPARE(db->scalar("select count(*) from t where code >= 100").toInt() < 20, true);
    }

    // Rows held by another desk past the wait: changed by another.
    void heldByAnotherIsChanged_data() {
        QTest::addColumn<QString>("engine");
        QTest::newRow("sqlite") << "sqlite";
        QTest::newRow("pg") << "pg";
    }
    void heldByAnotherIsChanged() {
        QFETCH(QString, engine);
        auto db = open(engine);
        if (!db) {
            return;
        }
        QString error;
        if (engine == QLatin1String("pg")) {
            // Another desk locks the row and keeps its transaction open.
            PGconn* other = PQconnectdb(pg_->uri().toUtf8().constData());
            QCOMPARE(PQstatus(other), CONNECTION_OK);
            PQclear(PQexec(other, "BEGIN; SELECT * FROM t FOR UPDATE"));
            const Status st = db->execute("update t set name = 'う' where code = 1");
            PQclear(PQexec(other, "ROLLBACK"));
            PQfinish(other);
            QVERIFY(!st);
            QCOMPARE(st.kind(), ErrorKind::Changed);
        } else {
            sqlite3* other = nullptr;
            QCOMPARE(sqlite3_open_v2(QFile::encodeName(dir_.filePath("t.mdb")).constData(), &other,
                                     SQLITE_OPEN_READWRITE, nullptr),
                     SQLITE_OK);
            QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
            const Status st = db->execute("update t set name = 'う' where code = 1");
            sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close_v2(other);
            QVERIFY(!st);
            QCOMPARE(st.kind(), ErrorKind::Changed);
        }
        QCOMPARE(db->scalar("select name from t where code = 1").toString(), QStringLiteral("あ"));
    }

    // The server ends the desk's session (an administrator, a restart):
    // the statement in hand, the commit of the unit of work, and every call
    // after them report the connection lost, and nothing of the unit stays.
    void serverGoneIsConnectionLost_data() {
        QTest::addColumn<bool>("inTransaction");
        QTest::newRow("single statement") << false;
        QTest::newRow("unit of work") << true;
    }
    void serverGoneIsConnectionLost() {
        QFETCH(bool, inTransaction);
        auto db = open("pg");
        if (!db) {
            return;
        }
        const int pid = db->scalar("select pg_backend_pid()").toInt();
        QVERIFY(pid > 0);
        std::unique_ptr<Transaction> tx;
        if (inTransaction) {
            tx = std::make_unique<Transaction>(*db);
            QVERIFY(db->execute("insert into t (code, name) values (2, 'い')"));
        }
        QString error;
        QVERIFY2(pg_->run(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid), &error),
                 qPrintable(error));
        Status st = db->execute("insert into t (code, name) values (3, 'う')");
        QVERIFY(!st);
        QCOMPARE(st.kind(), ErrorKind::ConnectionLost);
        QVERIFY(st.lostUnitOfWork());
        if (tx) {
            st = tx->commit();
            QVERIFY(!st);
            QCOMPARE(st.kind(), ErrorKind::ConnectionLost);
        }
        st = db->execute("delete * from t");
        QCOMPARE(st.kind(), ErrorKind::ConnectionLost);
        // Seen from another connection: only the row written before.
        PgTestDb* pg = pg_.get();
        core::db::PgBackend::Place place;
        place.conninfo = pg->uri();
        place.schema = QStringLiteral("public");
        auto again = Database::onBackend(core::db::PgBackend::connect(place, &error));
        QVERIFY2(again, qPrintable(error));
        QCOMPARE(again->scalar("select count(*) from t").toInt(), 1);
        // Connected again, a statement planned on the old connection runs
        // on the new one.
        QVERIFY2(db->reconnect(), qPrintable(db->lastError()));
        const int newPid = db->scalar("select pg_backend_pid()").toInt();
        QVERIFY2(newPid > 0 && newPid != pid, qPrintable(db->lastError()));
    }

    // A commit without a begun unit of work, and a closed database.
    void misuseIsStatementKind() {
        auto db = open("sqlite");
        QVERIFY(db);
        QCOMPARE(db->commit().kind(), ErrorKind::Statement);
        db->close();
        QCOMPARE(db->execute("delete * from t").kind(), ErrorKind::Statement);
        QCOMPARE(db->begin().kind(), ErrorKind::Statement);
    }

    // A unit of work the server already gave up (a statement outside the
    // layer's own guard failed) is refused at its commit, never reported as
    // stored.
    void aFailedTransactionIsNotCommitted() {
        auto db = open("pg");
        QVERIFY(db);
        QVERIFY(db->begin());
        QVERIFY(db->execute("insert into t (code, name) values (2, 'い')"));
        QVERIFY(!db->executeNative("SELECT 1 / 0"));
        const Status st = db->commit();
        QVERIFY(!st);
        QCOMPARE(db->scalar("select count(*) from t").toInt(), 1);
    }
};

QTEST_GUILESS_MAIN(TestDbError)
#include "tst_dberror.moc"
