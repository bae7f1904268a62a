// A desk whose data directory holds office.conf runs on the server: the
// data database is the server's, its work database a schema of its own,
// the screens' statements (in '<file>' copies included) run there, and a
// second desk sees what the first one wrote.

#include <QTest>

#include "core/db/database.h"
#include "core/db/transfer.h"
#include "core/lookups.h"
#include "core/office.h"
#include "core/schema.h"
#include "core/settings.h"
#include "core/startup.h"
#include "core/tests/pgtestdb.h"
#include "core/tests/testfiles.h"
#include "office/officetool.h"

using core::db::Database;

namespace {

void writeConf(const QString& dataDir, const QString& text) {
    QFile f(QDir(dataDir).filePath(core::office::kConfName));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}

} // namespace

class TestOfficeMode : public QObject {
    Q_OBJECT

    std::unique_ptr<PgTestDb> pg_;

private slots:
    void initTestCase() {
        REQUIRE_PG();
        pg_ = std::make_unique<PgTestDb>();
        QVERIFY(pg_->ok());
        const office::Outcome o =
            office::init(pg_->uri(), SHIPPED_DATA_DIR, office::kDefaultDeskRole);
        QVERIFY2(o.ok, qPrintable(o.error));
    }
    void cleanup() { core::shutDown(); }

    void twoDesksShareTheCustomers() {
        TestFiles first, second;
        writeConf(first.paths.dataDir, "# the office server\nserver=" + pg_->uri() + "\n");
        writeConf(second.paths.dataDir, "server=" + pg_->uri() + "\n");
        QString error;
        QVERIFY2(core::startUp(first.paths, &error), qPrintable(error));
        QCOMPARE(core::dataDb()->engineName(), QStringLiteral("PostgreSQL"));
        QVERIFY(core::office::currentMode().office);
        QVERIFY(core::office::currentMode().server.contains("127.0.0.1"));
        // The settings row came through the upgrade on the server.
        QCOMPARE(core::dataDb()->scalar("select Version from 自社情報").toString(),
                 core::schema::kVersion);

        Database& data = *core::dataDb();
        QVERIFY2(data.execute("insert into 顧客マスタ (code, 名称, ふりがな) values (7, "
                              "'ｶﾌﾞｼｷｶﾞｲｼｬ', 'かぶしきがいしゃ')"),
                 qPrintable(data.lastError()));
        QVERIFY2(data.execute("insert into 電話番号 (code, no, 名称, 電話番号) values (7, 1, "
                              "'ｶﾌﾞｼｷｶﾞｲｼｬ', '0451112222')"),
                 qPrintable(data.lastError()));
        // Folded lookups, like and ordering as on the files.
        QCOMPARE(data.scalar("select code from 顧客マスタ where 名称 = 'かぶしきがいしゃ'").toInt(),
                 7);
        QCOMPARE(data.scalar("select count(*) from 顧客マスタ where ふりがな like 'ｶﾌﾞ*'").toInt(),
                 1);
        QCOMPARE(data.scalar("select count(*) from コードマスタ where kcode = '用件1'").toInt(),
                 data.scalar("select count(*) from コードマスタ where kcode = '用件１'").toInt());
        // The desk's work schema copies from the data database by its path.
        Database& work = *core::workDb();
        QVERIFY(work.execute("delete * from w電話名称"));
        QVERIFY2(work.execute("insert into w電話名称 select sname from コードマスタ in '" +
                              first.paths.dataDb + "' where kcode = '電話名称' order by code;"),
                 qPrintable(work.lastError()));
        QCOMPARE(work.scalar("select count(*) from w電話名称").toInt(),
                 data.scalar("select count(*) from コードマスタ where kcode = '電話名称'").toInt());
        // Editable record sets: add, edit, bookmark, delete.
        {
            auto rs = data.openRecordset("select * from 顧客マスタ where code = 7",
                                         core::db::Recordset::Kind::Dynaset);
            QVERIFY(!rs.eof());
            const QByteArray mark = rs.bookmark();
            QVERIFY(rs.edit());
            QVERIFY(rs.setField("住所1", "横浜市"));
            QVERIFY2(rs.update(), qPrintable(rs.lastError()));
            QVERIFY(rs.setBookmark(mark));
            QCOMPARE(rs.field("住所1").toString(), QStringLiteral("横浜市"));
        }
        core::shutDown();

        QVERIFY2(core::startUp(second.paths, &error), qPrintable(error));
        QVariant code;
        QString name;
        core::GetTelOwner(*core::dataDb(), "0451112222", code, name);
        QCOMPARE(code.toInt(), 7);
        QCOMPARE(name, QStringLiteral("ｶﾌﾞｼｷｶﾞｲｼｬ"));
        QVERIFY(core::office::workSchemaFor(first.paths.dataDir) !=
                core::office::workSchemaFor(second.paths.dataDir));
        // A desk's scratch rows stay its own.
        QCOMPARE(core::workDb()->scalar("select count(*) from w電話名称").toInt(), 0);
    }

    // A server set up by the previous version gets the line service's
    // heartbeat table, in the server's own spelling, at a desk's start.
    void aServerOfTheLastVersionGetsTheHeartbeatTable() {
        TestFiles desk;
        writeConf(desk.paths.dataDir, "server=" + pg_->uri() + "\n");
        QVERIFY(pg_->run("DROP TABLE IF EXISTS \"回線サービス\"; "
                         "UPDATE \"自社情報\" SET \"Version\" = '2.19'"));
        QString error;
        QVERIFY2(core::startUp(desk.paths, &error), qPrintable(error));
        Database& data = *core::dataDb();
        QVERIFY(data.hasTable("回線サービス"));
        QCOMPARE(data.scalar("select Version from 自社情報").toString(), core::schema::kVersion);
        QVERIFY2(data.execute("insert into 回線サービス (ホスト名, 最終確認) values ('受付PC', "
                              "#2026/12/13 08:00:00#)"),
                 qPrintable(data.lastError()));
        QCOMPARE(
            data.scalar("select ホスト名 from 回線サービス where ホスト名 = '受付ＰＣ'").toString(),
            QString("受付PC")); // folded as every text on the server
    }

    // Reading a data file into the server replaces its business data whole,
    // or, when a row cannot be taken, leaves the server as it was.
    void readingAFileIntoTheServer() {
        TestFiles desk, chosen;
        writeConf(desk.paths.dataDir, "server=" + pg_->uri() + "\n");
        QString error;
        QVERIFY2(core::startUp(desk.paths, &error), qPrintable(error));
        Database& server = *core::dataDb();
        QVERIFY(server.execute("delete * from 顧客マスタ"));
        QVERIFY(server.execute("insert into 顧客マスタ (code, 名称) values (1, '元の顧客')"));
        {
            auto file = chosen.data();
            QVERIFY(file->execute("insert into 顧客マスタ (code, 名称) values (2, '新しい顧客')"));
            QVERIFY(file->execute("insert into 顧客マスタ (code, 名称) values (3, 'もう一人')"));
        }
        auto file = chosen.data();
        QStringList report;
        QVERIFY2(core::db::replaceBusinessData(server, *file, &report, &error), qPrintable(error));
        QCOMPARE(server.scalar("select count(*) from 顧客マスタ").toInt(), 2);
        QVERIFY(report.contains(QStringLiteral("顧客マスタ: 2 件")));

        // A call whose moment the server cannot read: nothing is replaced.
        QVERIFY(file->executeNative("INSERT INTO 着信履歴 (日付, code) VALUES ('not a date', 1)"));
        QVERIFY(file->execute("delete * from 顧客マスタ where code = 3"));
        QVERIFY(!core::db::replaceBusinessData(server, *file, &report, &error));
        QVERIFY2(error.contains("着信履歴"), qPrintable(error));
        QCOMPARE(server.scalar("select count(*) from 顧客マスタ").toInt(), 2);
        QCOMPARE(server.transactionDepth(), 0);

        // The server's data written out is a data file any desk opens.
        QTemporaryDir out;
        QVERIFY2(core::db::exportDataFile(server, out.filePath("x.mdb"), nullptr, &error),
                 qPrintable(error));
        auto back = Database::open(out.filePath("x.mdb"), &error);
        QVERIFY2(back, qPrintable(error));
        QCOMPARE(back->scalar("select count(*) from 顧客マスタ").toInt(), 2);
    }

    // A server that cannot be reached, a wrong user, a password in the file:
    // a message naming the server and the reason, and no local file touched.
    void startUpRefusals_data() {
        QTest::addColumn<QString>("conf");
        QTest::addColumn<QString>("words");
        QTest::newRow("nothing listens")
            << "server=postgresql://postgres@127.0.0.1:55429/x?connect_timeout=3"
            << "127.0.0.1:55429";
        QUrl u(qEnvironmentVariable("RBCTI_TEST_PG"));
        u.setUserName("nobody_here");
        QTest::newRow("wrong credentials") << "server=" + u.toString() << "nobody_here";
        QTest::newRow("a password in the file") << "server=host=127.0.0.1 password=secret"
                                                << "パスワード";
        QTest::newRow("no server line") << "# nothing"
                                        << "server=";
        QTest::newRow("a database of another program")
            << "server=" + qEnvironmentVariable("RBCTI_TEST_PG")
            << "このシステムのものではありません";
    }
    void startUpRefusals() {
        QFETCH(QString, conf);
        QFETCH(QString, words);
        TestFiles files;
        writeConf(files.paths.dataDir, conf);
        const QStringList before = fileListing(files.paths.dataDir);
        QString error;
        QVERIFY(!core::startUp(files.paths, &error));
        QVERIFY2(error.contains(words), qPrintable(error));
        QCOMPARE(fileListing(files.paths.dataDir), before);
        QVERIFY(!core::dataDb());
    }

    // A server set up by an earlier version: its functions have other
    // bodies (its jpfold() folds less, and its indexes hold what that one
    // gave) and it lacks an index the schema has since gained. A desk's start
    // and ctioffice check each bring it up to this version.
    void anEarlierServerIsBroughtUpToDate_data() {
        QTest::addColumn<bool>("byCheck");
        QTest::newRow("a desk's start") << false;
        QTest::newRow("ctioffice check") << true;
    }
    void anEarlierServerIsBroughtUpToDate() {
        QFETCH(bool, byCheck);
        PgTestDb pg;
        QVERIFY(pg.ok());
        QVERIFY(office::init(pg.uri(), SHIPPED_DATA_DIR, office::kDefaultDeskRole).ok);
        QString error;
        QVERIFY2(pg.run("INSERT INTO 顧客マスタ (code, 名称, ふりがな) VALUES "
                        "(1, 'ｶﾌﾞｼｷｶﾞｲｼｬ', 'かぶしき'), (2, 'ﾔﾏﾀﾞ', 'やまだ');\n"
                        "CREATE OR REPLACE FUNCTION jpfold(text) RETURNS text LANGUAGE sql "
                        "IMMUTABLE AS $f$ SELECT lower($1) $f$;\n"
                        "REINDEX TABLE 顧客マスタ;\n"
                        "DROP INDEX \"着信履歴_ix4\"",
                        &error),
                 qPrintable(error));
        if (byCheck) {
            const office::Outcome o = office::check(pg.uri());
            QVERIFY2(o.ok, qPrintable(o.error));
            QVERIFY(o.report.contains(QStringLiteral("関数をこのプログラムのものに更新しました")));
            QVERIFY(o.report.contains(QStringLiteral("索引を 1 個作りました")));
        } else {
            TestFiles files;
            writeConf(files.paths.dataDir, "server=" + pg.uri() + "\n");
            QVERIFY2(core::startUp(files.paths, &error), qPrintable(error));
            core::shutDown();
            const office::Outcome o = office::check(pg.uri());
            QVERIFY2(o.ok, qPrintable(o.error));
            QVERIFY(!o.report.contains(QStringLiteral("関数をこのプログラムのものに更新しました")));
            QVERIFY(!o.report.contains(QStringLiteral("索引を")));
        }
        // The name written in hiragana finds the half-width one through the
        // rebuilt index (the old index held the names folded the old way).
        QVERIFY2(pg.run("SET enable_seqscan = off;\n"
                        "DO $$ BEGIN IF (SELECT count(*) FROM 顧客マスタ WHERE jpfold(名称) "
                        "COLLATE \"C\" = jpfold('かぶしきがいしゃ')) <> 1 THEN RAISE EXCEPTION "
                        "'the index was not rebuilt'; END IF; END $$;\n"
                        "DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_indexes WHERE indexname = "
                        "'着信履歴_ix4') THEN RAISE EXCEPTION 'no index'; END IF; END $$",
                        &error),
                 qPrintable(error));
        const office::Outcome again = office::check(pg.uri());
        QVERIFY(again.report.contains(QStringLiteral("jpfold: このプログラムと一致")));
    }
};

QTEST_MAIN(TestOfficeMode)
#include "tst_officemode.moc"
