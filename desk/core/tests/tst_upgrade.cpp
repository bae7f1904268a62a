/*
 * Tests the start-up upgrade createNewTable runs on the data file, the stamp isCurrentSchema reads
 * and the index step addIndexes. Each case takes fresh test files and brings the data file into an
 * older state, whether by makeOldDataDb, by native drops and alters, or by setting Version to
 * '2.18'. It usually closes that connection, then opens data and work and runs createNewTable,
 * often a second time to show a later start changes nothing. makeOldDataDb writes a file as an
 * older version made it: three tables with fewer fields, no Version, and rows that must survive
 * with their values.
 */
#include <QTest>

#include "core/schema.h"
#include "core/tests/testfiles.h"
#include "core/upgrade.h"

using core::db::Recordset;

namespace {

// Names as stored, in table order; QStringList::contains on the result is case-sensitive, which
// some checks rely on.
QStringList fieldsOf(core::db::Database& db, const QString& table) {
    QStringList out;
    for (const auto& f : db.tableDef(table).fields()) {
        out << f.name;
    }
    return out;
}

// Replaces the shipped data database with one an older version made:
// fewer fields, no Version, and rows that must survive.
void makeOldDataDb(const QString& path) {
    // Removed first so scratchDb makes a new file at the path.
    QFile::remove(path);
    // The customer table spells the mail field EMAIL, unlike the schema's Email, to exercise the
    // case rule; O''Hara doubles a quote inside SQL, and the settings row holds values the initial
    // row does not, so a reset would show.
    auto db = scratchDb(
        path,
        {
            "CREATE TABLE 顧客マスタ (code INTEGER, 名称 VARCHAR(50) COLLATE JPFOLD, "
            "ふりがな VARCHAR(50) COLLATE JPFOLD, 郵便番号 VARCHAR(10) COLLATE JPFOLD, "
            "住所1 VARCHAR(100) COLLATE JPFOLD, 住所2 VARCHAR(100) COLLATE JPFOLD, EMAIL "
            "VARCHAR(100))",
            "CREATE TABLE 電話番号 (code INTEGER, no SMALLINT, 名称 VARCHAR(50) COLLATE JPFOLD, "
            "電話番号 VARCHAR(20) COLLATE JPFOLD)",
            "CREATE TABLE 自社情報 (年号 VARCHAR(10), 着信認識 BOOLEAN, TA VARCHAR(50), "
            "データビット VARCHAR(5), 受信モード LONGTEXT)",
            "INSERT INTO 顧客マスタ VALUES (1, '山田商店', 'やまだしょうてん', '1000001', "
            "'東京都', '1-1', 'a@b')",
            "INSERT INTO 顧客マスタ VALUES (2, 'O''Hara', 'おはら', NULL, NULL, NULL, NULL)",
            "INSERT INTO 電話番号 VALUES (1, 1, '山田商店', '0312345678')",
            "INSERT INTO 自社情報 VALUES ('和暦', 0, 'ＩＮＳメイト Ｖ－８ＤＳＵ', '8', '2')",
        });
}

} // namespace

class TestUpgrade : public QObject {
    Q_OBJECT
private slots:
    // An emptied settings table loses its stamp; createNewTable must insert exactly one initial
    // row, stamped with kVersion, and a second start must not add another.
    void freshDataBaseGetsTheSettingsRow() {
        TestFiles files;
        auto data = files.data();
        auto work = files.work();
        QVERIFY(core::isCurrentSchema(*data)); // shipped ready
        QVERIFY(data->execute("delete * from 自社情報"));
        QVERIFY(!core::isCurrentSchema(*data));
        core::createNewTable(*data, *work);
        QCOMPARE(data->scalar("select count(*) from 自社情報").toInt(), 1);
        Recordset rs = data->openRecordset("select * from 自社情報");
        for (const char* f :
             {"着信認識", "担当登録", "敬称登録", "用件1登録", "用件2登録", "電話名称登録"}) {
            QCOMPARE(rs.field(QString::fromUtf8(f)).toBool(), true);
        }
        // These are left Null in the initial row.
        for (const char* f :
             {"履歴自動削除", "着信読込", "着信フォーム", "NAdapter", "年号", "着信サウンド"}) {
            QVERIFY2(rs.field(QString::fromUtf8(f)).isNull(), f);
        }
        QCOMPARE(rs.field("TA").toString(), "アロハPC1");
        QCOMPARE(rs.field("パリティ").toString(), "偶数");
        QCOMPARE(rs.field("データビット").toInt(), 7);
        QCOMPARE(rs.field("ボーレート").toInt(), 9600);
        QCOMPARE(rs.field("ポート番号").toInt(), 1);
        QCOMPARE(rs.field("ストップビット").toInt(), 1);
        QCOMPARE(rs.field("受信モード").toInt(), 1);
        QCOMPARE(rs.field("Version").toString(), core::schema::kVersion);
        QVERIFY(core::isCurrentSchema(*data));
        // A second start adds no second row.
        core::createNewTable(*data, *work);
        QCOMPARE(data->scalar("select count(*) from 自社情報").toInt(), 1);
    }

    // After the upgrade of an old file, each schema field of the three existing tables is present,
    // rows keep their values, the settings row is stamped rather than reset, and the tables added
    // later are created whole.
    void olderDataBaseIsUpgradedAndKeepsItsRows() {
        TestFiles files;
        makeOldDataDb(files.paths.dataDb);
        auto data = files.data();
        auto work = files.work();
        core::createNewTable(*data, *work);

        // Every catalogued field of the tables that exist is there now.
        for (const char* t : {"顧客マスタ", "電話番号", "自社情報"}) {
            const QString table = QString::fromUtf8(t);
            const QStringList have = fieldsOf(*data, table);
            // A field counts as present under any case, the same rule that decides what the
            // upgrade adds.
            for (const auto& f : core::schema::find(core::schema::File::Data, table)->fields) {
                bool found = false;
                for (const QString& h : have) {
                    // || keeps found true once any name has matched.
                    found = found || h.compare(f.name, Qt::CaseInsensitive) == 0;
                }
                QVERIFY2(found, qPrintable(table + "." + f.name));
            }
        }
        // A field already there under another case is left as it was.
        QVERIFY(fieldsOf(*data, "顧客マスタ").contains("EMAIL"));
        // contains is case-sensitive, so this shows no second column named Email was added.
        QVERIFY(!fieldsOf(*data, "顧客マスタ").contains("Email"));
        // Existing rows are all there, with their values.
        QCOMPARE(data->scalar("select count(*) from 顧客マスタ").toInt(), 2);
        QCOMPARE(data->scalar("select 住所1 from 顧客マスタ where code = 1").toString(), "東京都");
        // Querying email in lower case still reads the EMAIL column.
        QCOMPARE(data->scalar("select email from 顧客マスタ where code = 1").toString(), "a@b");
        QCOMPARE(data->scalar("select 電話番号 from 電話番号 where 名称 = '山田商店'").toString(),
                 "0312345678");
        // The settings row is kept, stamped, and not reset to initial values.
        QCOMPARE(data->scalar("select count(*) from 自社情報").toInt(), 1);
        // The old TA survives instead of the initial row's value.
        QCOMPARE(data->scalar("select TA from 自社情報").toString(), "ＩＮＳメイト Ｖ－８ＤＳＵ");
        QCOMPARE(data->scalar("select Version from 自社情報").toString(), core::schema::kVersion);
        // A catalogue table the file lacks is not created.
        QVERIFY(!data->hasTable("着信履歴"));
        // The tables that came later are, whole, and the settings row has
        // the field that came with them.
        for (const QString& t : core::schema::addedTables()) {
            // Unlike a missing catalogue table, each table in addedTables is created, with all its
            // schema fields.
            QVERIFY2(data->hasTable(t), qPrintable(t));
            QCOMPARE(fieldsOf(*data, t).size(),
                     int(core::schema::find(core::schema::File::Data, t)->fields.size()));
        }
        QVERIFY(fieldsOf(*data, "自社情報").contains("迷惑電話サウンド"));
        // New text fields take the empty text.
        QVERIFY(data->execute("update 顧客マスタ set 敬称 = '' where code = 2"));
        QCOMPARE(data->scalar("select count(*) from 顧客マスタ where 敬称 = ''").toInt(), 1);
        // The upgraded file counts as current and passes the engine's integrity check.
        QVERIFY(core::isCurrentSchema(*data));
        QString detail;
        QVERIFY2(data->integrityCheck(&detail), qPrintable(detail));
    }

    // A file stamped with kVersion is not compared with the catalogue, so its customer table stays
    // without 顧客メモ.
    void stampedDataBaseIsNotCompared() {
        TestFiles files;
        makeOldDataDb(files.paths.dataDb);
        {
            auto data = files.data();
            // The scope closes this connection before files.data() opens the file again for the
            // upgrade.
            QVERIFY(data->executeNative("ALTER TABLE 自社情報 ADD COLUMN Version VARCHAR(10)"));
            QVERIFY(data->execute("update 自社情報 set Version = ?", {core::schema::kVersion}));
        }
        auto data = files.data();
        auto work = files.work();
        core::createNewTable(*data, *work);
        QVERIFY(!fieldsOf(*data, "顧客マスタ").contains("顧客メモ"));
    }

    // Turns the shipped file into one of version 2.18: the added tables and the settings field
    // that came with them are dropped, and a call log row is added. The upgrade must bring both
    // back, the new tables must take rows and join the log, and a later start keeps those rows.
    void aFileOfTheLastVersionGetsTheNuisanceTable() {
        TestFiles files;
        {
            auto data = files.data();
            for (const QString& t : core::schema::addedTables()) {
                // quoteIdent quotes the table name for the native statement.
                QVERIFY(data->executeNative("DROP TABLE " + core::schema::quoteIdent(t)));
            }
            QVERIFY(data->executeNative("ALTER TABLE 自社情報 DROP COLUMN 迷惑電話サウンド"));
            QVERIFY(data->execute("update 自社情報 set Version = '2.18'"));
            // The log row's number is the one flagged below, so the join has a match; # delimits
            // the date literal in this query layer.
            QVERIFY(data->execute("insert into 着信履歴 (日付, code, 名称, 電話番号) values "
                                  "(#2024/05/01 10:00:00#, 0, '名称未登録', '999999')"));
        }
        auto data = files.data();
        auto work = files.work();
        QVERIFY(!data->hasTable("迷惑電話"));
        core::createNewTable(*data, *work);
        QVERIFY(core::isCurrentSchema(*data));
        QVERIFY(data->execute("insert into 迷惑電話 (電話番号, メモ, 登録日時) values "
                              "('999999', '無言', #2024/05/02 09:00:00#)"));
        QVERIFY(data->execute("insert into 履歴自動削除記録 (実行日時, 期間, 件数) values "
                              "(#2024/05/02 00:00:01#, '1週間より前は削除', 3)"));
        QVERIFY(data->execute("update 自社情報 set 迷惑電話サウンド = '無音'"));
        // The flags join the log's calls; the log is as it was.
        QCOMPARE(data->scalar("select 迷惑電話.メモ from 着信履歴 inner join 迷惑電話 on "
                              "着信履歴.電話番号 = 迷惑電話.電話番号")
                     .toString(),
                 "無言");
        // The next start keeps the flags.
        core::createNewTable(*data, *work);
        // A second createNewTable neither clears nor duplicates the flag row.
        QCOMPARE(data->scalar("select count(*) from 迷惑電話").toInt(), 1);
        QString detail;
        QVERIFY2(data->integrityCheck(&detail), qPrintable(detail));
    }

    // A file of the previous version gains the line-source settings and
    // keeps its settings row.
    void previousVersionGainsTheLineSourceFields() {
        // Dropping the six line-source fields and setting Version to 2.18 makes the file not
        // current; the upgrade must re-add them, keep the single settings row with its TA and
        // stamp it.
        TestFiles files;
        {
            auto data = files.data();
            for (const char* f : {"モデム初期化", "SIPサーバー", "SIPポート", "SIPユーザー",
                                  "SIP登録", "SIP待受ポート"}) {
                QVERIFY2(data->executeNative(QStringLiteral("ALTER TABLE 自社情報 DROP COLUMN ") +
                                             QString::fromUtf8(f)),
                         f);
            }
            QVERIFY(data->execute(
                "update 自社情報 set Version = '2.18', TA = 'ＩＮＳメイト Ｖ－８ＤＳＵ'"));
            QVERIFY(!core::isCurrentSchema(*data));
        }
        auto data = files.data();
        auto work = files.work();
        core::createNewTable(*data, *work);
        const QStringList have = fieldsOf(*data, "自社情報");
        for (const char* f : {"モデム初期化", "SIPサーバー", "SIPポート", "SIPユーザー", "SIP登録",
                              "SIP待受ポート"}) {
            QVERIFY2(have.contains(QString::fromUtf8(f)), f);
        }
        QCOMPARE(data->scalar("select count(*) from 自社情報").toInt(), 1);
        QCOMPARE(data->scalar("select TA from 自社情報").toString(), "ＩＮＳメイト Ｖ－８ＤＳＵ");
        QCOMPARE(data->scalar("select Version from 自社情報").toString(), core::schema::kVersion);
        // Writing to two re-added columns shows they take values.
        QVERIFY(data->execute("update 自社情報 set SIPポート = 5060, モデム初期化 = 'ATZ'"));
        QCOMPARE(data->scalar("select SIPポート from 自社情報").toInt(), 5060);
    }

    // An adapter table without the line sources' rows gets them, as the
    // shipped table has them; the other rows stay as they were.
    void previousVersionGainsTheLineSourceAdapters() {
        // Deletes the adapter rows from No 5 on and changes No 4's rate; the upgrade must restore
        // the deleted rows as shipped and leave the changed one alone.
        TestFiles files;
        auto shipped = files.data();
        // Renders each row as its eight fields joined by |, in No order, so whole tables compare
        // as lists.
        auto rows = [](core::db::Database& d) {
            QStringList out;
            for (Recordset rs = d.openRecordset("select * from 通信マスタ order by No"); !rs.eof();
                 rs.moveNext()) {
                QStringList row;
                for (const char* f : {"No", "TA", "NAdapter", "パリティ", "データビット",
                                      "ボーレート", "ポート番号", "ストップビット"}) {
                    row << rs.field(QString::fromUtf8(f)).toString();
                }
                out << row.join('|');
            }
            return out;
        };
        const QStringList expected = rows(*shipped);
        // At least six rows, so some fall under No >= 5 and index 3 exists.
        QVERIFY(expected.size() >= 6);
        QVERIFY(shipped->execute("delete * from 通信マスタ where No >= 5"));
        QVERIFY(shipped->execute("update 通信マスタ set ボーレート = 4800 where No = 4"));
        QVERIFY(shipped->execute("update 自社情報 set Version = '2.18'"));
        // Closes the shipped connection before the data file is reopened.
        shipped.reset();
        auto data = files.data();
        auto work = files.work();
        core::createNewTable(*data, *work);
        QStringList want = expected;
        // Index 3 is taken as the No 4 row: its 9600 becomes 4800 in the expected list, so the
        // upgrade must not overwrite it.
        want[3].replace("|9600|", "|4800|");
        QCOMPARE(rows(*data), want);
        // Stamped: a second start adds nothing.
        core::createNewTable(*data, *work);
        // Nothing is duplicated on the second start.
        QCOMPARE(rows(*data), want);
    }

    // With Version removed from the work file's catalogue, the upgrade adds the other fields but
    // not Version, so the file stays unstamped and the upgrade runs again at each start without
    // adding a second settings row.
    void withoutVersionInTheCatalogueTheUpgradeRunsEveryStart() {
        TestFiles files;
        makeOldDataDb(files.paths.dataDb);
        auto data = files.data();
        auto work = files.work();
        QVERIFY(work->execute("delete * from テーブル更新情報 where フィールド名 = 'Version'"));
        core::createNewTable(*data, *work);
        QVERIFY(!core::isCurrentSchema(*data));
        QVERIFY(fieldsOf(*data, "顧客マスタ").contains("顧客メモ"));
        core::createNewTable(*data, *work);
        QVERIFY(!core::isCurrentSchema(*data));
        QCOMPARE(data->scalar("select count(*) from 自社情報").toInt(), 1);
    }

    // A file of this version made before an index joined the schema (the
    // call log's by customer and day, read for every caller card) gains it
    // at the next start, though its stamp says it is current; the start
    // after makes nothing more. An old file gains the indexes its tables lack.
    void missingIndexesAreMadeAtStart() {
        TestFiles files;
        {
            auto data = files.data();
            // Dropping an index leaves the stamp, so the file still counts as current.
            QVERIFY(data->executeNative("DROP INDEX \"着信履歴_ix4\""));
            QVERIFY(core::isCurrentSchema(*data));
        }
        auto data = files.data();
        auto work = files.work();
        core::createNewTable(*data, *work);
        // Counts the index entries in SQLite's sqlite_master that meet the given condition.
        auto indexes = [](core::db::Database& db, const QString& where) {
            return db
                .nativeScalar("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND " +
                              where)
                .toInt();
        };
        QCOMPARE(indexes(*data, "name = '着信履歴_ix4'"), 1);
        // 0 from addIndexes after the start means no index is left to make.
        QCOMPARE(core::addIndexes(*data), 0);

        TestFiles old;
        makeOldDataDb(old.paths.dataDb);
        auto oldData = old.data();
        auto oldWork = old.work();
        core::createNewTable(*oldData, *oldWork);
        // The old customer table, made without indexes, has three after the upgrade.
        QCOMPARE(indexes(*oldData, "tbl_name = '顧客マスタ'"), 3);
        QCOMPARE(core::addIndexes(*oldData), 0);
    }
};

QTEST_GUILESS_MAIN(TestUpgrade)
#include "tst_upgrade.moc"
