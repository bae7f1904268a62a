// ctioffice's four commands against a throwaway server: each completes
// whole or refuses with one line naming the fault, leaving nothing half
// written.

#include <QTest>
#include <atomic>
#include <thread>

#include "core/db/database.h"
#include "core/lookups.h"
#include "core/schema.h"
#include "core/tests/pgtestdb.h"
#include "core/tests/testfiles.h"
#include "office/officetool.h"

using core::db::Database;

namespace {

const QString kShipped = QStringLiteral(SHIPPED_DATA_DIR);

void addCustomers(Database& data) {
    QVERIFY(data.execute("insert into 顧客マスタ (code, 名称, ふりがな) values (1, 'オブライエン', "
                         "'おぶらいえん')"));
    QVERIFY(data.execute(
        "insert into 顧客マスタ (code, 名称, ふりがな) values (2, 'O''Brien', 'おぶ')"));
    QVERIFY(data.execute(
        "insert into 電話番号 (code, no, 名称, 電話番号) values (2, 1, 'O''Brien', '0312345678')"));
    QVERIFY(data.execute("insert into 着信履歴 (日付, code, 名称, 電話番号, 済) values "
                         "(#2026/12/01 09:00:00#, 2, 'O''Brien', '0312345678', True)"));
}

} // namespace

class TestCtiOffice : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { REQUIRE_PG(); }

    // A new server: init, import a desk's file, check, export it back.
    void initImportCheckExport() {
        PgTestDb pg;
        QVERIFY(pg.ok());
        office::Outcome o = office::init(pg.uri(), kShipped, office::kDefaultDeskRole);
        QVERIFY2(o.ok, qPrintable(o.error));

        TestFiles files;
        {
            auto data = files.data();
            addCustomers(*data);
        }
        o = office::importData(pg.uri(), files.paths.dataDir);
        QVERIFY2(o.ok, qPrintable(o.error));
        QVERIFY(o.report.contains(QStringLiteral("顧客マスタ: ファイル 2 件 / サーバー 2 件")));
        QVERIFY(o.report.contains(QStringLiteral("着信履歴: ファイル 1 件 / サーバー 1 件")));

        o = office::check(pg.uri());
        QVERIFY2(o.ok, qPrintable(o.error));
        QVERIFY(
            o.report.contains(QStringLiteral("スキーマのバージョン: ") + core::schema::kVersion));
        QVERIFY(o.report.contains(QStringLiteral("顧客マスタ: 2 件")));
        QVERIFY(o.report.contains(QStringLiteral("jpfold: このプログラムと一致")));
        // What init installed reads as this version's: nothing to replace.
        QVERIFY2(!o.report.join('\n').contains(QStringLiteral("関数を")),
                 qPrintable(o.report.join('\n')));

        QTemporaryDir out;
        const QString file = out.filePath("backup.mdb");
        o = office::exportData(pg.uri(), file);
        QVERIFY2(o.ok, qPrintable(o.error));
        QString error;
        auto back = Database::open(file, &error);
        QVERIFY2(back, qPrintable(error));
        QCOMPARE(back->scalar("select count(*) from 顧客マスタ").toInt(), 2);
        QVariant code;
        QString name;
        core::GetTelOwner(*back, "0312345678", code, name);
        QCOMPARE(name, QStringLiteral("O'Brien"));
        QCOMPARE(back->scalar("select 済 from 着信履歴").toBool(), true);
        QCOMPARE(back->scalar("select 日付 from 着信履歴").toDateTime(),
                 QDateTime(QDate(2026, 12, 1), QTime(9, 0)));
        // The way back to one PC refuses to overwrite a file.
        o = office::exportData(pg.uri(), file);
        QVERIFY(!o.ok);
        QVERIFY2(o.error.contains("既にあります"), qPrintable(o.error));
    }

    // Each refusal is one line naming the fault; nothing is half written.
    void refusals() {
        PgTestDb pg;
        QVERIFY(pg.ok());
        TestFiles files;
        // Import into a server that was never set up.
        office::Outcome o = office::importData(pg.uri(), files.paths.dataDir);
        QVERIFY(!o.ok);
        QVERIFY2(o.error.contains("ctioffice init"), qPrintable(o.error));

        QVERIFY(office::init(pg.uri(), kShipped, office::kDefaultDeskRole).ok);
        const office::Outcome fresh = office::check(pg.uri());
        o = office::init(pg.uri(), kShipped, office::kDefaultDeskRole);
        QVERIFY(!o.ok);
        QVERIFY2(o.error.contains("既にテーブルがあります"), qPrintable(o.error));
        QVERIFY(!o.error.contains('\n'));
        QCOMPARE(office::check(pg.uri()).report, fresh.report); // the second init wrote nothing

        {
            auto data = files.data();
            addCustomers(*data);
        }
        QVERIFY(office::importData(pg.uri(), files.paths.dataDir).ok);
        o = office::importData(pg.uri(), files.paths.dataDir);
        QVERIFY(!o.ok);
        QVERIFY2(o.error.contains("既に顧客"), qPrintable(o.error));
        QVERIFY(!o.error.contains('\n'));
        o = office::check(pg.uri());
        QVERIFY(o.report.contains(QStringLiteral("顧客マスタ: 2 件")));
    }

    // An export that cannot be written names the file the user gave and
    // why, never the part file it is written through; nothing is left.
    void exportWhereNoFileCanBe_data() {
        QTest::addColumn<QString>("file"); // under a fresh folder
        QTest::addColumn<QString>("why");
        QTest::newRow("folder not there") << "nowhere/backup.mdb"
                                          << "nowhere がありません";
        QTest::newRow("two folders not there") << "a/b/backup.mdb"
                                               << "a/b がありません";
        QTest::newRow("a file where the folder should be") << "plain.txt/backup.mdb"
                                                           << "plain.txt がありません";
    }
    void exportWhereNoFileCanBe() {
        QFETCH(QString, file);
        QFETCH(QString, why);
        PgTestDb pg;
        QVERIFY(pg.ok());
        QVERIFY(office::init(pg.uri(), kShipped, office::kDefaultDeskRole).ok);
        QTemporaryDir out;
        QFile plain(out.filePath("plain.txt"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        const office::Outcome o = office::exportData(pg.uri(), out.filePath(file));
        QVERIFY(!o.ok);
        QVERIFY2(o.error.contains(out.filePath(file) + " を書けません"), qPrintable(o.error));
        QVERIFY2(o.error.contains(why), qPrintable(o.error));
        QVERIFY2(!o.error.contains(".part"), qPrintable(o.error));
        QCOMPARE(QDir(out.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList{"plain.txt"});
    }

    void aDatabaseOfAnotherProgram() {
        PgTestDb pg;
        QVERIFY(pg.ok());
        QVERIFY(pg.run("CREATE TABLE invoices (id int)"));
        office::Outcome o = office::init(pg.uri(), kShipped, office::kDefaultDeskRole);
        QVERIFY(!o.ok);
        QVERIFY2(o.error.contains("既にテーブル"), qPrintable(o.error));
        o = office::check(pg.uri());
        QVERIFY(!o.ok);
        QVERIFY2(o.error.contains("このシステムのものではありません"), qPrintable(o.error));
        TestFiles files;
        o = office::importData(pg.uri(), files.paths.dataDir);
        QVERIFY(!o.ok);
        QVERIFY2(o.error.contains("このシステムのものではありません"), qPrintable(o.error));
        QTemporaryDir out;
        o = office::exportData(pg.uri(), out.filePath("x.mdb"));
        QVERIFY(!o.ok);
        QVERIFY(!QFileInfo::exists(out.filePath("x.mdb")));
        // The other program's database as it was: its one table, nothing added.
        QString error;
        QVERIFY2(
            pg.run(
                "DO $$ BEGIN IF (SELECT count(*) FROM pg_tables WHERE schemaname = 'public') <> 1 "
                "THEN RAISE EXCEPTION 'tables were added'; END IF; END $$",
                &error),
            qPrintable(error));
    }

    void unreachableServerAndWrongCredentials_data() {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QString>("words");
        QTest::newRow("nothing listens")
            << "postgresql://postgres@127.0.0.1:55429/postgres?connect_timeout=3"
            << "127.0.0.1:55429";
        QUrl u(qEnvironmentVariable("RBCTI_TEST_PG"));
        u.setUserName("nobody_here");
        QTest::newRow("unknown role") << u.toString() << "nobody_here";
    }
    void unreachableServerAndWrongCredentials() {
        QFETCH(QString, uri);
        QFETCH(QString, words);
        TestFiles files;
        QTemporaryDir out;
        // Every command: one line naming the server and the reason, and
        // nothing written (no export file, the data file as it was).
        const QList<std::pair<const char*, office::Outcome>> outcomes = {
            {"init", office::init(uri, kShipped, office::kDefaultDeskRole)},
            {"import", office::importData(uri, files.paths.dataDir)},
            {"export", office::exportData(uri, out.filePath("x.mdb"))},
            {"check", office::check(uri)},
        };
        for (const auto& [command, o] : outcomes) {
            QVERIFY2(!o.ok, command);
            QVERIFY2(o.error.contains("接続できません") && o.error.contains(words),
                     qPrintable(QString::fromUtf8(command) + ": " + o.error));
            QVERIFY2(!o.error.contains('\n'), command);
        }
        QVERIFY(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    // The importing connection is cut while its rows travel: the import
    // says so in one line and the server holds nothing of it, its shipped
    // rows included.
    void connectionCutDuringImport() {
        PgTestDb pg;
        QVERIFY(pg.ok());
        QVERIFY(office::init(pg.uri(), kShipped, office::kDefaultDeskRole).ok);
        const office::Outcome before = office::check(pg.uri());
        QVERIFY2(before.ok, qPrintable(before.error));
        TestFiles files;
        {
            // Enough calls that the import is still sending rows when cut.
            auto data = files.data();
            addCustomers(*data);
            core::db::Transaction tx(*data);
            for (int i = 0; i < 20000; ++i) {
                QVERIFY(data->execute("insert into 着信履歴 (日付, code, 名称, 電話番号) values "
                                      "(?, 2, 'O''Brien', '0312345678')",
                                      {QDateTime(QDate(2026, 1, 1), QTime(0, 0)).addSecs(i * 60)}));
            }
            QVERIFY(tx.commit());
        }
        // A second connection ends the importing session at its first rows sent.
        std::atomic<bool> stop{false};
        std::atomic<int> cut{0};
        const QByteArray dbName = QUrl(pg.uri()).path().mid(1).toUtf8();
        std::thread cutter([&] {
            PGconn* c = PQconnectdb(qEnvironmentVariable("RBCTI_TEST_PG").toUtf8().constData());
            const QByteArray sql =
                "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" +
                dbName +
                "' AND application_name = 'rbcti' AND (query ILIKE 'INSERT INTO%' OR query ILIKE "
                "'COPY %') AND pid <> "
                "pg_backend_pid()";
            // Gives up after 60 s: the import would then finish and the test fail.
            for (int i = 0; i < 60000 && !stop && cut == 0 && PQstatus(c) == CONNECTION_OK; ++i) {
                PGresult* r = PQexec(c, sql.constData());
                cut = PQresultStatus(r) == PGRES_TUPLES_OK ? PQntuples(r) : 0;
                PQclear(r);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            PQfinish(c);
        });
        const office::Outcome o = office::importData(pg.uri(), files.paths.dataDir);
        stop = true;
        cutter.join();
        QVERIFY2(cut > 0, "the import ended before it could be cut");
        QVERIFY(!o.ok);
        QVERIFY2(o.error.contains("取り込み前のまま"), qPrintable(o.error));
        QVERIFY(!o.error.contains('\n'));
        const office::Outcome after = office::check(pg.uri());
        QVERIFY2(after.ok, qPrintable(after.error));
        QCOMPARE(after.report, before.report);
    }
};

QTEST_GUILESS_MAIN(TestCtiOffice)
#include "tst_ctioffice.moc"
