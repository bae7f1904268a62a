// The shipped files against the schema definition and against what the
// rest of the system expects to find in them.

#include <QTest>

#include "core/fold.h"
#include "core/schema.h"
#include "core/tests/testfiles.h"

using core::db::Recordset;
namespace schema = core::schema;

// Checks the three shipped databases against the schema module and against the rows and values
// other code reads from them; the slots only read, through the connections dbFor shares.
class TestSchemaFiles : public QObject {
    Q_OBJECT
    TestFiles files_;

    // Opens each file on the first call into a function-local static, so every slot shares one
    // connection per file, kept open until process exit. Any File other than Data or Work, Postal
    // included, gets the postal connection.
    core::db::Database* dbFor(schema::File f) {
        static std::unique_ptr<core::db::Database> data = files_.data();
        static std::unique_ptr<core::db::Database> work = files_.work();
        static std::unique_ptr<core::db::Database> postal = files_.open(files_.paths.postalDb);
        return f == schema::File::Data   ? data.get()
               : f == schema::File::Work ? work.get()
                                         : postal.get();
    }

private slots:
    // Each schema table must exist in the file the schema assigns it, with the same field count
    // and, position by position, the same name and type code, so an extra, missing, renamed or
    // reordered field fails.
    void everyTableAndFieldIsInItsFile() {
        for (const schema::Table& t : schema::tables()) {
            core::db::TableDef def = dbFor(t.file)->tableDef(t.name);
            QVERIFY2(def.exists(), qPrintable(t.name));
            // Sizes are compared first so the index loop below stays inside def.fields().
            QCOMPARE(def.fields().size(), qsizetype(t.fields.size()));
            for (size_t i = 0; i < t.fields.size(); ++i) {
                QCOMPARE(def.fields().at(qsizetype(i)).name, t.fields[i].name);
                QCOMPARE(def.fields().at(qsizetype(i)).type, t.fields[i].type);
            }
        }
    }

    // The business tables as the screens name them, listed independently of
    // the schema definition so that a slip in either shows.
    void dataTablesCarryTheFieldsTheScreensUse_data() {
        // Each row is a table's stored name and its field names, space-separated, in stored order.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("fields");
        QTest::newRow("customers")
            << "顧客マスタ"
            << "code 名称 ふりがな 郵便番号 住所1 住所2 敬称 Email 顧客メモ rowversion";
        QTest::newRow("numbers") << "電話番号"
                                 << "code no 名称 電話名称 電話番号 rowversion";
        QTest::newRow("call log")
            << "着信履歴"
            << "日付 code 名称 電話番号 担当 用件1 用件2 用件メモ 済 rowversion";
        QTest::newRow("codes") << "コードマスタ"
                               << "kcode code sname Cnt rowversion";
        // The adjacent literals join into one string; each piece but the last ends in a space so
        // the names stay apart after the split.
        QTest::newRow("settings") << "自社情報"
                                  << "年号 yubinlocalEriaSw YubinLocalEria 着信認識 担当登録 "
                                     "敬称登録 用件1登録 用件2登録 電話名称登録 "
                                     "履歴自動削除 着信読込 着信フォーム 着信サウンド "
                                     "着信サウンドパス TA NAdapter パリティ データビット "
                                     "ボーレート ポート番号 ストップビット 受信モード Version "
                                     "モデム初期化 SIPサーバー SIPポート SIPユーザー SIP登録 "
                                     "SIP待受ポート 迷惑電話サウンド rowversion";

        QTest::newRow("adapters")
            << "通信マスタ"
            << "No TA NAdapter パリティ データビット ボーレート ポート番号 ストップビット";
        QTest::newRow("prefectures") << "都道府県"
                                     << "都道府県コード 都道府県 かな";
        QTest::newRow("nuisance callers") << "迷惑電話"
                                          << "電話番号 メモ 登録日時 rowversion";
        QTest::newRow("deletions of old calls") << "履歴自動削除記録"
                                                << "実行日時 期間 件数";
        QTest::newRow("line service heartbeat") << "回線サービス"
                                                << "ホスト名 最終確認";
    }
    // Compares the whole list of field names as stored, so order and case count as well as
    // presence.
    void dataTablesCarryTheFieldsTheScreensUse() {
        QFETCH(QString, table);
        QFETCH(QString, fields);
        QStringList have;
        for (const auto& f : dbFor(schema::File::Data)->tableDef(table).fields()) {
            have << f.name;
        }
        // split keeps empty parts by default, so a doubled space in a row string would add an
        // empty name and fail the comparison.
        QCOMPARE(have, fields.split(' '));
    }

    // For each field of each data-file table, the work file's テーブル更新情報 must have a row with the
    // same type and size and with 存在 false.
    void catalogueCoversEveryDataField() {
        auto* work = dbFor(schema::File::Work);
        int rows = 0;
        for (const schema::Table* t : schema::tablesOf(schema::File::Data)) {
            for (const core::db::FieldDef& f :
                 dbFor(schema::File::Data)->tableDef(t->name).fields()) {
                Recordset rs = work->openRecordset(
                    "select * from テーブル更新情報 where テーブル名 = ? and フィールド名 = ?",
                    Recordset::Kind::Snapshot, {t->name, f.name});
                QVERIFY2(!rs.eof(), qPrintable(t->name + "." + f.name));
                QCOMPARE(rs.field("型").toInt(), f.type);
                QCOMPARE(rs.field("長さ").toInt(), f.size);
                QCOMPARE(rs.field("存在").toBool(), false);
                ++rows;
            }
        }
        // rows counts the fields matched, so an equal total means the catalogue holds no row
        // beyond them, such as a duplicate.
        QCOMPARE(work->scalar("select count(*) from テーブル更新情報").toInt(), rows);
        // Version, in the settings table, must be catalogued exactly once.
        QCOMPARE(work->scalar("select count(*) from テーブル更新情報 where テーブル名 = '自社情報' "
                              "and フィールド名 = 'Version'")
                     .toInt(),
                 1);
    }

    // Checks what the files ship with: one settings row carrying kVersion, an empty RbHint in the
    // work file, the adapter rows and their serial values, 47 prefectures and 99 entries per code
    // kind.
    void shippedRows() {
        auto* data = dbFor(schema::File::Data);
        Recordset settingsRow = data->openRecordset("select * from 自社情報");
        QVERIFY(!settingsRow.eof());
        QCOMPARE(settingsRow.field("NAdapter").toString(), "アロハPC1");
        QCOMPARE(settingsRow.field("TA").toString(), "アロハPC1");
        QCOMPARE(settingsRow.field("Version").toString(), core::schema::kVersion);
        QCOMPARE(data->scalar("select count(*) from 自社情報").toInt(), 1);
        QCOMPARE(dbFor(schema::File::Work)->scalar("select count(*) from RbHint").toInt(), 0);

        Recordset nd = data->openRecordset(
            "select * from 通信マスタ where NAdapter= 'ナンバーディスプレイアダプタ３０'");
        QVERIFY(!nd.eof());
        Recordset aloha = data->openRecordset("select * from 通信マスタ where TA = 'アロハPC1'");
        QVERIFY(!aloha.eof());
        // The adapter row with the settings row's TA runs at 9600 baud, even parity, 7 data bits,
        // 1 stop bit, on port 1.
        QCOMPARE(aloha.field("ボーレート").toInt(), 9600);
        QCOMPARE(aloha.field("パリティ").toString(), "偶数");
        QCOMPARE(aloha.field("データビット").toInt(), 7);
        QCOMPARE(aloha.field("ストップビット").toInt(), 1);
        QCOMPARE(aloha.field("ポート番号").toInt(), 1);
        // The modem runs at 115200,N,8,1.
        Recordset modem = data->openRecordset(
            "select * from 通信マスタ where NAdapter = 'モデム(ナンバー・ディスプレイ)'");
        QVERIFY(!modem.eof());
        QCOMPARE(modem.field("No").toInt(), 5);
        QCOMPARE(modem.field("ボーレート").toInt(), 115200);
        QCOMPARE(modem.field("パリティ").toString(), "なし");
        QCOMPARE(modem.field("データビット").toInt(), 8);
        QCOMPARE(modem.field("ストップビット").toInt(), 1);
        // Each of the two TA names is in exactly one adapter row; the literals are UTF-8 bytes,
        // hence fromUtf8.
        for (const char* model : {"ＩＮＳメイト Ｖ－８ＤＳＵ", "ＩＮＳメイト Ｖ－３０ＤＳＵ"}) {
            QCOMPARE(data->scalar("select count(*) from 通信マスタ where TA = ?",
                                  {QString::fromUtf8(model)})
                         .toInt(),
                     1);
        }

        // Code order fixes the positions read below: first, index 12 (the thirteenth code) and
        // last.
        Recordset prefs = data->openRecordset("SELECT * FROM 都道府県 order by 都道府県コード");
        QStringList names;
        for (; !prefs.eof(); prefs.moveNext()) {
            names << prefs.field("都道府県").toString();
            QVERIFY(!prefs.field("かな").toString().isEmpty());
        }
        QCOMPARE(names.size(), 47);
        QCOMPARE(names.first(), "北海道");
        QCOMPARE(names.at(12), "東京都");
        QCOMPARE(names.last(), "沖縄県");
        // The pattern ends in *, the wildcard this query layer's like uses, and the reading prefix
        // must find the first prefecture.
        QCOMPARE(data->scalar("select 都道府県 from 都道府県 where かな like 'ほっかいどう*'")
                     .toString(),
                 "北海道");

        // Every code kind has 99 slots, the purpose kinds stored full-width.
        for (const char* kind : {"担当", "用件1", "用件2", "電話名称", "敬称"}) {
            QCOMPARE(data->scalar("select count(*) from コードマスタ where kcode = ?",
                                  {QString::fromUtf8(kind)})
                         .toInt(),
                     99);
        }
        // The loop queried the purpose kinds with a half-width digit; the full-width spelling
        // counts the same 99, so a kind is found whichever width the query uses.
        QCOMPARE(data->scalar("select count(*) from コードマスタ where kcode = '用件１'").toInt(),
                 99);
    }

    // The postal file must hold over 115000 codes, give the expected names for code 1000001, find
    // city readings from a hiragana pattern and ship 市町村名 with no rows.
    void postalDictionary() {
        auto* postal = dbFor(schema::File::Postal);
        QVERIFY(postal->scalar("select count(*) from 郵便番号").toInt() > 115000);
        Recordset rs = postal->openRecordset("select * from 郵便番号 where  番号 = '1000001'");
        QCOMPARE(rs.field("県漢字").toString(), "東京都");
        QCOMPARE(rs.field("市町村漢字").toString(), "千代田区");
        QCOMPARE(rs.field("町名漢字").toString(), "千代田");
        // The prefecture reading is stored in half-width katakana.
        QCOMPARE(rs.field("県かな").toString(), "ﾄｳｷｮｳﾄ");
        // Readings are found whatever kana the user types, under either name.
        QVERIFY(postal->scalar("select count(*) from 郵便番号 where 市町村カナ like 'ちよだ*'")
                    .toInt() > 0);
        QCOMPARE(postal->scalar("select count(*) from 市町村名").toInt(), 0);
    }

    void postalTownsHaveReadings() {
        auto* postal = dbFor(schema::File::Postal);
        // Read through 町名かな here and counted through 町名カナ below, so both spellings must reach the
        // readings.
        QCOMPARE(postal->scalar("select 町名かな from 郵便番号 where 番号 = '2310001'").toString(),
                 "ｼﾝｺｳ");
        QVERIFY(postal->scalar("select count(*) from 郵便番号 where 町名カナ <> ''").toInt() >
                115000);
        // The city-wide code keeps an empty town, not Null, so that the
        // finder's city list, which skips Null towns, still lists the city.
        const QVariant cityWide =
            postal->scalar("select 町名漢字 from 郵便番号 where 番号 = '2310000'");
        QVERIFY(!cityWide.isNull());
        QCOMPARE(cityWide.toString(), "");
        // No Null town anywhere in the table, not only for the city-wide code.
        QCOMPARE(postal->scalar("select count(*) from 郵便番号 where 町名漢字 is null").toInt(), 0);
        QVERIFY(postal->scalar("select count(*) from 郵便番号 where 町名漢字 is not null").toInt() >
                115000);
        // A large business's own code is left out.
        QCOMPARE(postal->scalar("select count(*) from 郵便番号 where 番号 = '0018501'").toInt(), 0);
    }

    // On failure the detail integrityCheck filled in becomes the message.
    void filesPassIntegrityChecks() {
        for (auto f : {schema::File::Data, schema::File::Work, schema::File::Postal}) {
            QString detail;
            QVERIFY2(dbFor(f)->integrityCheck(&detail), qPrintable(detail));
        }
    }
};

QTEST_GUILESS_MAIN(TestSchemaFiles)
#include "tst_schemafiles.moc"
