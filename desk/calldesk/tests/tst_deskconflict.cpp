// The desk and another desk on the same data (a second connection, as a
// second PC would have): what the other desk changed after this desk showed
// it is never written over, by the customer panel, the call registration
// or the write-back on closing. The desk says so and shows the row as it
// now is; the other desk's change stays whole. On the files, and (as .pg)
// on the office server.

#include <QTest>

#include "calldesk/tests/deskfixture.h"
#include "core/messages.h"

namespace {

QString refusal(const QString& what) {
    return core::catalogueMessage("登録", "他端末変更", what)->text;
}

QStringList askedTexts() {
    QStringList out;
    for (const auto& a : ui::MessageBoxes::asked()) {
        out << a.text;
    }
    return out;
}

} // namespace

class TestDeskConflict : public QObject {
    Q_OBJECT
private slots:
    // The panel shows a customer (a call from one of its numbers); another
    // desk then changes the customer or one of its numbers; the operator
    // edits the memo and registers.
    void customerChangedElsewhere_data() {
        QTest::addColumn<QString>("otherDesk");
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("kept");
        QTest::newRow("the customer row")
            << "update 顧客マスタ set 住所1 = '大阪府' where code = 12"
            << "select 住所1 from 顧客マスタ where code = 12"
            << "大阪府";
        QTest::newRow("a shown number")
            << "update 電話番号 set 電話番号 = '0399999999' where code = 12"
            << "select 電話番号 from 電話番号 where code = 12"
            << "0399999999";
        QTest::newRow("a number added under a shown name")
            << "insert into 電話番号 (code, no, 名称, 電話名称, 電話番号) values (12, 2, "
               "'丸山商店', '自宅', '0455555555')"
            << "select 電話番号 from 電話番号 where code = 12 and 電話名称 = '自宅'"
            << "0455555555";
    }
    void customerChangedElsewhere() {
        QFETCH(QString, otherDesk);
        QFETCH(QString, check);
        QFETCH(QString, kept);
        DeskFixture f(
            [](core::db::Database& d) { addCustomer(d, 12, "丸山商店", {"0312345678"}); });
        f.open();
        f.desk->Proc着信("0312345678");
        QCOMPARE(f.text("txt顧客コード"), "12");
        auto other = f.files.data();
        QVERIFY2(other->execute(otherDesk), qPrintable(other->lastError()));

        f.type("txt顧客メモ", "この端末のメモ");
        // The operator also types a home number: it meets the other desk's.
        f.desk->numbersModel()->setData(f.desk->numbersModel()->index(1, 0), "自宅");
        f.desk->numbersModel()->setData(f.desk->numbersModel()->index(1, 1), "0466666666");
        ui::MessageBoxes::script({true});
        f.click("cmd登録");
        QCOMPARE(askedTexts(),
                 QStringList({"丸山商店 を登録します。よろしいですか", refusal("丸山商店")}));
        QCOMPARE(ui::MessageBoxes::asked().last().style, core::MsgStyle::Warning);
        // Nothing of this desk's registration, all of the other desk's.
        QCOMPARE(other->scalar(check).toString(), kept);
        QVERIFY(
            other->scalar("select 顧客メモ from 顧客マスタ where code = 12").toString().isEmpty());
        QCOMPARE(
            other->scalar("select count(*) from 電話番号 where 電話番号 = '0466666666'").toInt(),
            0);
        // The panel shows the customer as stored now.
        QCOMPARE(f.text("txt顧客コード"), "12");
        QCOMPARE(f.text("cmb顧客名"), "丸山商店");
        QVERIFY(f.text("txt顧客メモ").isEmpty());
        const QString address =
            other->scalar("select 住所1 from 顧客マスタ where code = 12").toString();
        QCOMPARE(f.text("txt住所1"), address);
        QStringList stored;
        for (auto rs = other->openRecordset("select 電話番号 from 電話番号 where code = 12");
             !rs.eof(); rs.moveNext()) {
            stored << rs.field("電話番号").toString();
        }
        for (const QString& n : stored) {
            QVERIFY2(f.numbers().contains(n), qPrintable(n));
        }

        // Registered again from what it shows now, the desk's memo goes in
        // and the other desk's change stays.
        f.type("txt顧客メモ", "この端末のメモ");
        ui::MessageBoxes::script({true});
        f.click("cmd登録");
        QCOMPARE(askedTexts(), QStringList({"丸山商店 を登録します。よろしいですか"}));
        QCOMPARE(other->scalar("select 顧客メモ from 顧客マスタ where code = 12").toString(),
                 "この端末のメモ");
        QCOMPARE(other->scalar(check).toString(), kept);
    }

    // Another desk holds the turn to take a new code for longer than the
    // wait allows: this desk's registration stores nothing, says so, and
    // keeps what was typed; once the turn is free it goes through.
    void registrationWithoutItsTurnStoresNothing() {
        DeskFixture f(
            [](core::db::Database& d) { addCustomer(d, 12, "丸山商店", {"0312345678"}); });
        f.open();
        auto other = f.files.data();
        auto hold = std::make_unique<core::db::Transaction>(*other);
        QVERIFY(other->lockUntilCommit(core::kCustomerCodeLock));
        f.type("cmb顧客名", "新規 商会");
        f.type("txt住所1", "横浜市");
        ui::MessageBoxes::script({true});
        f.click("cmd登録");
        const QStringList asked = askedTexts();
        QCOMPARE(asked.size(), 2);
        QVERIFY2(asked.last().startsWith("新規 商会: ") &&
                     asked.last().endsWith("登録できませんでした。"),
                 qPrintable(asked.last()));
        QCOMPARE(f.text("cmb顧客名"), "新規 商会");
        QCOMPARE(f.text("txt住所1"), "横浜市");
        QVERIFY(hold->commit());
        hold.reset();
        QCOMPARE(other->scalar("select count(*) from 顧客マスタ where 名称 = '新規 商会'").toInt(),
                 0);
        ui::MessageBoxes::script({true});
        f.click("cmd登録");
        QCOMPARE(other->scalar("select code from 顧客マスタ where 名称 = '新規 商会'").toInt(), 13);
    }

    // Registering the same customer twice from one desk is no conflict: the
    // desk's own write leaves the panel at the new versions.
    void ownWritesAreNoConflict() {
        DeskFixture f(
            [](core::db::Database& d) { addCustomer(d, 12, "丸山商店", {"0312345678"}); });
        f.open();
        f.desk->Proc着信("0312345678");
        f.type("cmb用件1", "見積");
        ui::MessageBoxes::script({true, true});
        f.click("cmd着信登録"); // stores the call and the customer, the panel stays
        f.type("txt顧客メモ", "二度目");
        f.type("cmb用件2", "再見積");
        f.click("cmd着信登録");
        QCOMPARE(askedTexts(), QStringList({"丸山商店 を登録します。よろしいですか",
                                            "丸山商店 を登録します。よろしいですか"}));
        QCOMPARE(f.data().scalar("select 顧客メモ from 顧客マスタ where code = 12").toString(),
                 "二度目");
        QCOMPARE(f.data().scalar("select 用件2 from 着信履歴 where code = 12").toString(),
                 "再見積");
    }

    // The call fields show a call; another desk registers it meanwhile; this
    // desk's registration of it is refused and the fields show the other's.
    void callRegisteredElsewhere() {
        DeskFixture f(
            [](core::db::Database& d) { addCustomer(d, 12, "丸山商店", {"0312345678"}); });
        f.open();
        f.desk->Proc着信("0312345678");
        const QDateTime moment = f.listValue(0, "日付時間").toDateTime();
        auto other = f.files.data();
        QVERIFY(other->execute("update 着信履歴 set 用件1 = '見積', 担当 = '佐藤' where 日付 = ?",
                               {moment}));
        f.type("txt用件メモ", "折り返し");
        ui::MessageBoxes::script({true});
        f.click("cmd着信登録");
        QCOMPARE(askedTexts(), QStringList({refusal("着信履歴")}));
        QCOMPARE(other->scalar("select 用件1 from 着信履歴 where 日付 = ?", {moment}).toString(),
                 "見積");
        QVERIFY(other->scalar("select 用件メモ from 着信履歴 where 日付 = ?", {moment}).isNull());
        QCOMPARE(f.text("cmb用件1"), "見積");
        QCOMPARE(f.text("cmb担当"), "佐藤");
        QVERIFY(f.text("txt用件メモ").isEmpty());
        QCOMPARE(f.listValue(0, "用件1").toString(), "見積");
        // Registered from what it shows now, it goes through.
        f.type("txt用件メモ", "折り返し");
        ui::MessageBoxes::script({true});
        f.click("cmd着信登録");
        QCOMPARE(other->scalar("select 用件メモ from 着信履歴 where 日付 = ?", {moment}).toString(),
                 "折り返し");
        QCOMPARE(other->scalar("select 用件1 from 着信履歴 where 日付 = ?", {moment}).toString(),
                 "見積");
    }

    // Two calls taken in; another desk registers the first; closing writes
    // back the second and leaves the first as the other desk stored it,
    // saying so; the list, reopened in the same run, shows it so.
    void writeBackOnClosingKeepsAnotherDesksChange() {
        DeskFixture f([](core::db::Database& d) {
            addCustomer(d, 12, "丸山商店", {"0312345678"});
            addCustomer(d, 13, "森田工務店", {"0322223333"});
        });
        f.open();
        int second = 0;
        desk::FrmCti::clock() = [&] {
            return QDateTime(QDate::currentDate(), QTime(10, 0, second));
        };
        f.desk->Proc着信("0312345678");
        second = 5;
        f.desk->Proc着信("0322223333");
        const QDateTime first(QDate::currentDate(), QTime(10, 0, 0));
        const QDateTime later(QDate::currentDate(), QTime(10, 0, 5));
        auto other = f.files.data();
        QVERIFY(other->execute("update 着信履歴 set 用件1 = '見積', 用件メモ = '他端末で登録' "
                               "where 日付 = ?",
                               {first}));
        const qint64 firstVersion =
            other->scalar("select rowversion from 着信履歴 where 日付 = ?", {first}).toLongLong();
        const qint64 laterVersion =
            other->scalar("select rowversion from 着信履歴 where 日付 = ?", {later}).toLongLong();
        ui::MessageBoxes::script();
        f.desk->close();
        QCOMPARE(askedTexts(), QStringList({refusal("着信履歴 (" +
                                                    first.toString("yyyy/MM/dd HH:mm:ss") + ")")}));
        QCOMPARE(other->scalar("select 用件メモ from 着信履歴 where 日付 = ?", {first}).toString(),
                 "他端末で登録");
        QCOMPARE(other->scalar("select 用件1 from 着信履歴 where 日付 = ?", {first}).toString(),
                 "見積");
        QCOMPARE(
            other->scalar("select rowversion from 着信履歴 where 日付 = ?", {first}).toLongLong(),
            firstVersion);
        // The other call was written back.
        QCOMPARE(
            other->scalar("select rowversion from 着信履歴 where 日付 = ?", {later}).toLongLong(),
            laterVersion + 1);
        QCOMPARE(other->scalar("select 名称 from 着信履歴 where 日付 = ?", {later}).toString(),
                 "森田工務店");
        // Reopened in the same run, the list shows the call as stored.
        ui::MessageBoxes::script();
        desk::FrmCti::activatedFlag() = true; // a later load keeps its list
        f.open();
        int row = -1;
        for (int i = 0; i < f.desk->listModel()->rowCount(); ++i) {
            if (f.listValue(i, "日付時間").toDateTime() == first) {
                row = i;
            }
        }
        QVERIFY(row >= 0);
        QCOMPARE(f.listValue(row, "用件1").toString(), "見積");
        // Closing again writes nothing over it and says nothing more.
        f.desk->close();
        QVERIFY(askedTexts().isEmpty());
        QCOMPARE(other->scalar("select 用件1 from 着信履歴 where 日付 = ?", {first}).toString(),
                 "見積");
    }
};

QTEST_MAIN(TestDeskConflict)
#include "tst_deskconflict.moc"
