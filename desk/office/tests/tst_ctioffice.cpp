// ctioffice's four commands against a throwaway server: each completes
// whole or refuses with one line naming the fault, leaving nothing half
// written.

#include <QTest>

#include "database.h"
#include "lookups.h"
#include "schema.h"
#include "officetool.h"
#include "pgtestdb.h"
#include "testfiles.h"

using core::db::Database;

namespace {

const QString kShipped = QStringLiteral(SHIPPED_DATA_DIR);

void addCustomers(Database& data) {
    QVERIFY(data.execute("insert into 顧客マスタ (code, 名称, ふりがな) values (1, 'オブライエン', 'おぶらいえん')"));
    QVERIFY(data.execute("insert into 顧客マスタ (code, 名称, ふりがな) values (2, 'O''Brien', 'おぶ')"));
    QVERIFY(data.execute("insert into 電話番号 (code, no, 名称, 電話番号) values (2, 1, 'O''Brien', '0312345678')"));
    QVERIFY(data.execute("insert into 着信履歴 (日付, code, 名称, 電話番号, 済) values (#2026/12/01 09:00:00#, 2, 'O''Brien', '0312345678', True)"));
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
        QVERIFY(o.report.contains(QStringLiteral("スキーマのバージョン: ") + core::schema::kVersion));
        QVERIFY(o.report.contains(QStringLiteral("顧客マスタ: 2 件")));
        QVERIFY(o.report.contains(QStringLiteral("jpfold: このプログラムと一致")));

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
        o = office::init(pg.uri(), kShipped, office::kDefaultDeskRole);
        QVERIFY(!o.ok);
        QVERIFY2(o.error.contains("既にテーブルがあります"), qPrintable(o.error));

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
        const office::Outcome o = office::check(uri);
        QVERIFY(!o.ok);
        QVERIFY2(o.error.contains("接続できません") && o.error.contains(words), qPrintable(o.error));
        QVERIFY(!o.error.contains('\n'));
    }
};

QTEST_GUILESS_MAIN(TestCtiOffice)
#include "tst_ctioffice.moc"
