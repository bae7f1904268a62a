/*
 * Drives the call desk window through a DeskFixture. Each slot sets up the data file in a lambda,
 * opens the desk, and then works it by typing, clicking, pressing keys or calling methods such as
 * Proc着信 directly. It then checks the widgets, the list model over the work table w着信表示, and the
 * log 着信履歴 and masters in the data file. Message boxes take their answers from
 * ui::MessageBoxes::script, queued before the click, and their texts are read back from asked().
 * The finder dialogs are played through static dialogScript hooks, and FrmCti::clock() and the
 * decoder's clock are replaced with lambdas so that call moments are fixed.
 */
#include "calldesk/tests/deskfixture.h"
#include "callerid/framing.h"
#include "kanafinder/clsgojuren.h"
#include "postalfinder/clszipora.h"
#include "ui/fkeyrow.h"

#include <QTimer>

using core::db::Recordset;

namespace {
// Builds a moment on the date the test runs, so calls stay inside or outside the list periods,
// which count from midnight, whatever the day; today(0, 0, 1) is one second past today's midnight.
QDateTime today(int h, int m = 0, int s = 0) {
    return QDateTime(QDate::currentDate(), QTime(h, m, s));
}
// The same moment d days back. For example, daysAgo(2, 0) is the midnight that opens the first day
// of the three-day period, and daysAgo(7, 12) lies before the week's first day.
QDateTime daysAgo(int d, int h, int m = 0, int s = 0) {
    return QDateTime(QDate::currentDate().addDays(-d), QTime(h, m, s));
}
} // namespace

// Each slot builds its own DeskFixture. The statics of FrmCti and of the finders, such as clock(),
// activatedFlag(), decoder() and dialogScript(), belong to the classes rather than the fixture, so
// a value set in one slot is still there in the next.
class TestFrmCti : public QObject {
    Q_OBJECT
private slots:
    // ------------------------------------------------------------ list

    void listPeriods_data() {
        // The period text is the value written into 自社情報.着信読込. The expected names are in list
        // order, newest first.
        QTest::addColumn<QString>("period");
        QTest::addColumn<QStringList>("listed");
        // Only calls strictly after today's midnight are listed. The call logged at exactly
        // 00:00:00 lies on the boundary and is left out.
        QTest::newRow("today") << "本日分のみ" << QStringList{"today 00:00:01"};
        // An empty setting is not one of the known periods and gives the same list as today's.
        QTest::newRow("empty is today") << "" << QStringList{"today 00:00:01"};
        // The first day is two days back. 2 days ago at 10:00 and today's midnight both lie after
        // that day's midnight and are listed; the call at that midnight itself is not.
        QTest::newRow("3 days") << "３日以内分"
                                << QStringList{"today 00:00:01", "today 00:00:00", "2 days ago"};
        // The first day is six days back. 6 days ago at 23:00 is listed; 7 days ago is not, and
        // neither is a call at exactly the sixth day's midnight (none is logged here).
        QTest::newRow("a week") << "１週間以内分"
                                << QStringList{"today 00:00:01", "today 00:00:00", "2 days ago",
                                               "2 days ago, midnight", "6 days ago"};
    }
    void listPeriods() {
        QFETCH(QString, period);
        QFETCH(QStringList, listed);
        // The setup lambda runs against the data database before the desk opens. Its arguments to
        // logCall are the moment, the code, the name and the number.
        DeskFixture f([&](core::db::Database& d) {
            QVERIFY(d.execute("update 自社情報 set 着信読込 = ?", {period}));
            logCall(d, today(0), 0, "today 00:00:00", "0311110000"); // exactly midnight: not listed
            logCall(d, today(0, 0, 1), 0, "today 00:00:01", "0311110001");
            logCall(d, daysAgo(2, 10), 0, "2 days ago", "0311110002");
            logCall(d, daysAgo(2, 0), 0, "2 days ago, midnight", "0311110003");
            logCall(d, daysAgo(6, 23), 0, "6 days ago", "0311110006");
            logCall(d, daysAgo(7, 12), 0, "7 days ago", "0311110007");
        });
        // Opening reads the log for the period into the list model.
        f.open();
        QStringList got;
        // Rows read from the log carry 新規 false. Only a call taken in during this run is marked 新規
        // true, as knownCaller checks.
        for (int i = 0; i < f.desk->listModel()->rowCount(); ++i) {
            got << f.listValue(i, "名称").toString();
            QCOMPARE(f.listValue(i, "新規").toBool(), false);
        }
        QCOMPARE(got, listed); // newest first
    }

    // With 年号 set to 和暦, the list and the date box both format dates in the era style.
    void listDatesFollowTheEraSetting() {
        DeskFixture f([](core::db::Database& d) {
            QVERIFY(d.execute("update 自社情報 set 年号 = '和暦'"));
            logCall(d, today(9), 0, "x", "0311112222");
        });
        f.open();
        const QModelIndex date =
            f.desk->listModel()->index(0, f.desk->listModel()->columnOf("日付"));
        const QString shown = date.data().toString();
        // The expectation is built with the same formatter and format string as the list, so the
        // comparison holds on any day the test runs.
        const QString expected = core::dates::format(QDate::currentDate(), "g ee/mm/dd");
        QCOMPARE(shown, expected);
        // The date box, too, shows a year marked with the era character.
        QVERIFY(f.child<desk::DateBox>("dt日付")->text().contains("年"));
    }

    // Opening again after Activate and close keeps the rows already in the list, even though the
    // log was emptied in between. aCallJustArrivedCarriesTheCodeItWasLoggedWith clears
    // FrmCti::activatedFlag() to get a fresh read instead.
    void reopeningKeepsTheList() {
        DeskFixture f(
            [](core::db::Database& d) { logCall(d, today(9), 0, "朝の電話", "0311112222"); });
        f.open();
        f.desk->Activate();
        f.desk->close();
        // Goes through the fixture's own connection to the data file, not through the desk.
        QVERIFY(f.data().execute("delete * from 着信履歴")); // the log changes meanwhile
        f.open();
        QCOMPARE(f.desk->listModel()->rowCount(), 1);
        QCOMPARE(f.listValue(0, "名称").toString(), "朝の電話");
    }

    // Deleting a list row asks first. A "no" leaves the log row, and a "yes" removes it from both
    // the log and the list.
    void lineDelete() {
        DeskFixture f(
            [](core::db::Database& d) { logCall(d, today(9, 30), 5, "削除対象", "0311112222"); });
        f.open();
        f.desk->setCurrentListRow(0);
        // The queued answers are used by the next message boxes in order, one answer per box.
        ui::MessageBoxes::script({false});
        f.click("cmd着信行削除");
        QCOMPARE(f.data().scalar("select count(*) from 着信履歴").toInt(), 1);
        ui::MessageBoxes::script({true});
        f.click("cmd着信行削除");
        QCOMPARE(ui::MessageBoxes::asked().last().text,
                 "指定された着信履歴 を削除します。よろしいですか");
        QCOMPARE(f.data().scalar("select count(*) from 着信履歴").toInt(), 0);
        QCOMPARE(f.desk->listModel()->rowCount(), 0);
        // An empty list: nothing happens.
        f.click("cmd着信行削除");
        f.click("cmd着信詳細");
    }

    // Each number is taken in fresh. The desk logs the code it resolved at once, 0 for callers
    // with no stored number, withheld callers included.
    void aCallJustArrivedCarriesTheCodeItWasLoggedWith_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("code");
        QTest::newRow("unregistered caller") << "0399990000" << 0;
        QTest::newRow("customer's number") << "0312345678" << 12;
        QTest::newRow("withheld") << "999999" << 0;
    }
    void aCallJustArrivedCarriesTheCodeItWasLoggedWith() {
        QFETCH(QString, number);
        QFETCH(int, code);
        // addCustomer takes the code, the name, the stored numbers and, in other slots, a reading.
        DeskFixture f([](core::db::Database& d) { addCustomer(d, 12, "常連", {"0312345678"}); });
        f.open();
        f.desk->Proc着信(number);
        // isNull is checked first because toInt() of a Null would also give 0, which would let a
        // Null pass in the two rows that expect code 0.
        QCOMPARE(f.listValue(0, "code").isNull(), false);
        QCOMPARE(f.listValue(0, "code").toInt(), code);
        // Closing writes the row back: the log keeps the code, never Null.
        f.desk->close();
        QCOMPARE(f.data().scalar("select count(*) from 着信履歴 where code is null").toInt(), 0);
        QCOMPARE(f.data().scalar("select code from 着信履歴").toInt(), code);
        // In the next run the call can be deleted from the list.
        desk::FrmCti::activatedFlag() = false;
        f.open();
        // The deletion works only because the row read back from the log has a usable code.
        f.desk->setCurrentListRow(0);
        ui::MessageBoxes::script({true});
        f.click("cmd着信行削除");
        QCOMPARE(f.data().scalar("select count(*) from 着信履歴").toInt(), 0);
    }

    // ------------------------------------------------------------ intake

    void knownCaller() {
        // The caller's second stored number rings. The whole record and both numbers are expected
        // on the panel.
        DeskFixture f([](core::db::Database& d) {
            addCustomer(d, 12, "山田商店", {"0312345678", "0398765432"}, "やまだしょうてん");
        });
        f.open();
        f.desk->Proc着信("0398765432");
        QCOMPARE(f.text("cmb顧客名"), "山田商店");
        QCOMPARE(f.text("txt顧客コード"), "12");
        QCOMPARE(f.text("txtふりがな"), "やまだしょうてん");
        QCOMPARE(f.text("lbl顧客名"), "山田商店");
        QCOMPARE(f.text("txtTEL"), "0398765432");
        // The grid holds the stored numbers in stored order, and the rows after them stay empty.
        QCOMPARE(f.numbers().mid(0, 3), (QStringList{"0312345678", "0398765432", ""}));
        QCOMPARE(f.listValue(0, "名称").toString(), "山田商店");
        // A call taken in this run is marked 新規 in the list, so that the write-back on closing can
        // find it.
        QCOMPARE(f.listValue(0, "新規").toBool(), true);
        // The log row is written at intake, with the code resolved from the number.
        Recordset log = f.data().openRecordset("select * from 着信履歴");
        QCOMPARE(log.field("code").toInt(), 12);
        QCOMPARE(log.field("名称").toString(), "山田商店");
        QCOMPARE(log.field("電話番号").toString(), "0398765432");
        // fixture.sounds records each sound played. One call gives one sound while 着信サウンド is on.
        QCOMPARE(f.sounds.size(), 1);
    }

    // The full path of an unregistered caller: taken in, refused by both register buttons while
    // the name is 名称未登録, then registered under a typed name. The earlier calls from that number
    // are then moved under the new customer.
    void unregisteredCallerRegisteredAndAttributed() {
        DeskFixture f([](core::db::Database& d) {
            addCustomer(d, 7, "既存", {"0300000007"});
            // Two earlier calls from the same number, and one from another.
            logCall(d, daysAgo(30, 10), 0, "名称未登録", "0311112222");
            logCall(d, daysAgo(20, 10), 0, "名称未登録", "0311112222");
            logCall(d, daysAgo(10, 10), 0, "名称未登録", "0322223333");
        });
        f.open();
        // The panel gets 名称未登録 and an empty code. The number goes into the first grid row without
        // a phone name.
        f.desk->Proc着信("0311112222");
        QCOMPARE(f.text("cmb顧客名"), "名称未登録");
        QCOMPARE(f.text("txt顧客コード"), "");
        QCOMPARE(f.numbers().first(), "0311112222");
        QCOMPARE(f.desk->numbersModel()->value(0, "電話名称").toString(), "");
        // Only today's call is later than yesterday's midnight. It must be logged with code 0.
        QCOMPARE(
            f.data().scalar("select code from 着信履歴 where 日付 > ?", {daysAgo(1, 0)}).toInt(),
            0);

        // The call-data "登録" is refused while the caller is unregistered.
        f.click("cmd着信登録");
        // Each register button has its own refusal text, so both are checked.
        QCOMPARE(ui::MessageBoxes::asked().last().text,
                 "名称未登録は登録できません。相手の名称を登録してください。");
        f.click("cmd登録");
        QCOMPARE(ui::MessageBoxes::asked().last().text, "名称未登録は登録できません");

        // The operator types the name and details and registers.
        f.type("cmb顧客名", "新規 商会");
        f.type("txtふりがな", "しんき");
        // The one "yes" answers the confirmation of the customer registration.
        ui::MessageBoxes::script({true});
        f.click("cmd登録");
        // first() is the box of this click, since no earlier box was answered with a question in
        // this slot.
        QCOMPARE(ui::MessageBoxes::asked().first().text, "新規 商会 を登録します。よろしいですか");
        Recordset c = f.data().openRecordset("select * from 顧客マスタ where 名称 = '新規 商会'");
        // Code 7 is the highest stored, so the new customer gets 7 + 1 = 8.
        QCOMPARE(c.field("code").toInt(), 8); // highest + 1
        QCOMPARE(c.field("ふりがな").toString(), "しんき");
        // The caller's number is stored under the new code.
        QCOMPARE(f.data().scalar("select code from 電話番号 where 電話番号 = '0311112222'").toInt(),
                 8);
        // Every call of that number is now the customer's; the other number's is not.
        QCOMPARE(
            f.data()
                .scalar("select count(*) from 着信履歴 where 電話番号 = '0311112222' and code = 8 "
                        "and 名称 = '新規 商会'")
                .toInt(),
            3);
        QCOMPARE(
            f.data().scalar("select 名称 from 着信履歴 where 電話番号 = '0322223333'").toString(),
            "名称未登録");
        // The screen is cleared and the list rebuilt from the log.
        QCOMPARE(f.text("cmb顧客名"), "");
        // After registration the list is read again from the log, so the row's 新規 flag is false.
        QCOMPARE(f.listValue(0, "名称").toString(), "新規 商会");
        QCOMPARE(f.listValue(0, "新規").toBool(), false);

        // Opened again from the list and registered as a known caller.
        f.desk->setCurrentListRow(0);
        // The detail view reopens the call with the code that registration gave it.
        f.click("cmd着信詳細");
        QCOMPARE(f.text("txt顧客コード"), "8");
        f.type("cmb用件1", "問合せ");
        ui::MessageBoxes::script({true});
        f.click("cmd着信登録");
        // Registering the call writes 用件1 into today's log row.
        QCOMPARE(f.data()
                     .scalar("select 用件1 from 着信履歴 where 日付 > ?", {daysAgo(1, 0)})
                     .toString(),
                 "問合せ");
    }

    // The display column shows markers by name, while the stored value stays the received digits.
    void withheldAndPublicCalls_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("shown");
        QTest::newRow("withheld") << "999999"
                                  << "非通知";
        QTest::newRow("public") << "888888"
                                << "公衆電話";
        // Six digits that are no marker are shown as they are, like any other number.
        QTest::newRow("short unregistered number") << "012345"
                                                   << "012345";
    }
    void withheldAndPublicCalls() {
        QFETCH(QString, number);
        QFETCH(QString, shown);
        DeskFixture f;
        f.open();
        f.desk->Proc着信(number);
        QCOMPARE(f.listShown(0, "電話番号"), shown);
        QCOMPARE(f.listValue(0, "電話番号").toString(), number); // kept as received
        QCOMPARE(f.listValue(0, "名称").toString(), "名称未登録");
        QCOMPARE(f.data().scalar("select 電話番号 from 着信履歴").toString(), number);
        // The ringing phone is not interrupted by the check of typed numbers,
        // and the desk's own numbers stay where it put them; a marker is no
        // number and is put nowhere.
        const QString placed = number == shown ? number : QString();
        // The short wait lets queued events run, so a check of typed numbers that fired late would
        // have shown its box by now.
        QTest::qWait(20);
        QCOMPARE(f.numbers().first(), placed);
        f.desk->setCurrentListRow(0);
        f.click("cmd着信詳細");
        // cmdTelMov copies the call's number into the next grid row. A marker gives nothing to
        // copy, so the rows stay empty.
        f.click("cmdTelMov");
        QTest::qWait(20);
        // value(0) gives an empty entry on an empty list, so the failure text can be built in
        // either case.
        QVERIFY2(ui::MessageBoxes::asked().isEmpty(),
                 qPrintable(ui::MessageBoxes::asked().value(0).text));
        QCOMPARE(f.numbers().mid(0, 3), (QStringList{placed, placed, ""}));
    }

    // The same caller twice within a second is one call. Another caller in
    // that second (taken in while the first was still being taken in) keeps
    // its own call in the next free second, instead of overwriting the
    // first one's log row.
    void twoCallsInOneSecond_data() {
        // listed holds list names newest first; logged holds log names in moment order.
        QTest::addColumn<QString>("second");
        QTest::addColumn<QStringList>("listed"); // newest first
        QTest::addColumn<QStringList>("logged"); // by moment
        // The same number twice within one second gives a single call.
        QTest::newRow("same caller") << "0333334444" << QStringList{"二度"} << QStringList{"二度"};
        // The second caller is logged one second later, so it is listed first but logged second.
        QTest::newRow("another caller") << "0311112222" << QStringList{"名称未登録", "二度"}
                                        << QStringList{"二度", "名称未登録"};
    }
    void twoCallsInOneSecond() {
        QFETCH(QString, second);
        QFETCH(QStringList, listed);
        QFETCH(QStringList, logged);
        DeskFixture f([](core::db::Database& d) { addCustomer(d, 3, "二度", {"0333334444"}); });
        f.open();
        const QDateTime moment = today(14, 0, 5);
        // Both intakes see the same fixed moment, so the second falls into the first one's second.
        desk::FrmCti::clock() = [moment] { return moment; };
        f.desk->Proc着信("0333334444");
        f.desk->Proc着信(second);
        QStringList rows;
        for (int i = 0; i < f.desk->listModel()->rowCount(); ++i) {
            rows << f.listValue(i, "名称").toString();
        }
        QCOMPARE(rows, listed);
        QCOMPARE(f.text("cmb顧客名"), f.listValue(0, "名称").toString()); // the later call shown
        QStringList log;
        for (auto rs = f.data().openRecordset("select * from 着信履歴 order by 日付"); !rs.eof();
             rs.moveNext()) {
            log << rs.field("名称").toString();
        }
        QCOMPARE(log, logged);
        // The first call keeps the fixed moment. The last lies logged.size() - 1 seconds later: +0
        // for the same caller, +1 for the other.
        QCOMPARE(f.data().scalar("select min(日付) from 着信履歴").toDateTime(), moment);
        QCOMPARE(f.data().scalar("select max(日付) from 着信履歴").toDateTime(),
                 moment.addSecs(logged.size() - 1));
    }

    // With 着信サウンド False, a call is taken in without any sound played.
    void soundFollowsTheSetting() {
        DeskFixture f([](core::db::Database& d) {
            QVERIFY(d.execute("update 自社情報 set 着信サウンド = False"));
        });
        f.open();
        f.desk->Proc着信("0311112222");
        QVERIFY(f.sounds.isEmpty());
    }

    // ------------------------------------------------------------ panel

    void nameLookup() {
        // The name holds a quote, brackets, an asterisk and a percent sign. The lookup must find
        // it as plain text.
        DeskFixture f(
            [](core::db::Database& d) { addCustomer(d, 4, "O'Brien [*%]", {"0344445555"}); });
        f.open();
        f.type("txt住所2", "残る");
        f.type("cmb顧客名", "O'Brien [*%]");
        f.desk->findChild<QComboBox*>("cmb顧客名")->setFocus();
        // Focus and key events reach widgets only in the active window, hence the show and the
        // wait.
        QApplication::setActiveWindow(f.desk.get());
        // Leaving the field by the chain.
        f.desk->show();
        QVERIFY(QTest::qWaitForWindowActive(f.desk.get()));
        f.desk->findChild<QComboBox*>("cmb顧客名")->setFocus();
        // Return leaves the name field along the chain to 敬称. Leaving is what runs the lookup that
        // fills the code, the address and the numbers.
        QTest::keyClick(f.desk->findChild<QComboBox*>("cmb顧客名"), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), f.desk->findChild<QComboBox*>("cmb敬称"));
        QCOMPARE(f.text("txt顧客コード"), "4");
        QCOMPARE(f.text("txt住所1"), "東京都");
        QCOMPARE(f.numbers().first(), "0344445555");

        // A new name shows the tentative next code; other fields stay.
        f.type("txt住所1", "入力中");
        f.desk->findChild<QComboBox*>("cmb顧客名")->setFocus();
        f.type("cmb顧客名", "まだない名前");
        QTest::keyClick(f.desk->findChild<QComboBox*>("cmb顧客名"), Qt::Key_Right);
        QCOMPARE(f.text("txt顧客コード"), "5");
        QCOMPARE(f.text("txt住所1"), "入力中");

        // Too long: beep, cut, and the focus comes back; nothing is looked up.
        f.desk->findChild<QComboBox*>("cmb顧客名")->setFocus();
        // Thirty of one character are typed. Return must cut the name to 25 and keep the code of
        // the previous lookup.
        f.type("cmb顧客名", QString(30, QChar(0x540D)));
        QTest::keyClick(f.desk->findChild<QComboBox*>("cmb顧客名"), Qt::Key_Return);
        QCOMPARE(f.text("cmb顧客名"), QString(25, QChar(0x540D)));
        QCOMPARE(f.text("txt顧客コード"), "5");
        // The focus comes back to the name field later, through the event loop, so the comparison
        // is retried.
        QTRY_COMPARE(QApplication::focusWidget(), f.desk->findChild<QComboBox*>("cmb顧客名"));
    }

    // The name list stands in the order of the readings as the database
    // orders text (folded; Null and then empty first), then of the codes;
    // a customer without a name is not listed.
    void theNameListFollowsTheReadings() {
        // The master is emptied first so that only these rows decide the order.
        DeskFixture f([](core::db::Database& d) {
            QVERIFY(d.execute("delete * from 顧客マスタ"));
            addCustomer(d, 5, "ヤマダ", {}, "やまだ");
            addCustomer(d, 3, "ｶﾄｳ", {}, "ｶﾄｳ");
            addCustomer(d, 2, "カトウ二", {}, "かとう");
            addCustomer(d, 4, "ガッコウ", {}, "がっこう");
            addCustomer(d, 7, "abc", {}, "ABC");
            addCustomer(d, 6, "Abd", {}, "abd");
            // A Null reading, an empty reading and an empty name are inserted directly, since
            // addCustomer is not used for them.
            QVERIFY(d.execute(
                "insert into 顧客マスタ (code, 名称, ふりがな) values (9, 'ノーリード', Null)"));
            QVERIFY(
                d.execute("insert into 顧客マスタ (code, 名称, ふりがな) values (8, 'カラ', '')"));
            QVERIFY(
                d.execute("insert into 顧客マスタ (code, 名称, ふりがな) values (1, '', 'あ')"));
        });
        f.open();
        auto* names = f.desk->findChild<QComboBox*>("cmb顧客名");
        QStringList shown;
        for (int i = 0; i < names->count(); ++i) {
            shown << names->itemText(i);
        }
        // Expected order: Null reading, then empty, then ABC/abd compared as folded, then かとう
        // (code 2) and ｶﾄｳ (code 3), which fold equal and so are ordered by code, then the rest.
        // The empty name is left out.
        const QStringList expected = {"ノーリード", "カラ", "abc",      "Abd",
                                      "カトウ二",   "ｶﾄｳ",  "ガッコウ", "ヤマダ"};
        QCOMPARE(shown, expected);
        QStringList ordered;
        // The same order is read from the database itself, skipping empty names. The combo
        // therefore follows the engine's comparison of text.
        for (auto rs =
                 f.data().openRecordset("select 名称 from 顧客マスタ order by ふりがな, code");
             !rs.eof(); rs.moveNext()) {
            if (!rs.field("名称").toString().isEmpty()) {
                ordered << rs.field("名称").toString();
            }
        }
        QCOMPARE(shown, ordered);
    }

    // When the name field already has the focus as an unregistered call arrives, a name typed
    // there and confirmed with Return does not look anything up. The code stays empty and the
    // caller's number stays in the grid and in TEL.
    void typingOverAnUnregisteredCallerLooksNothingUp() {
        DeskFixture f;
        f.open();
        f.desk->show();
        QApplication::setActiveWindow(f.desk.get());
        QVERIFY(QTest::qWaitForWindowActive(f.desk.get()));
        auto* name = f.child<QComboBox>("cmb顧客名");
        name->setFocus(); // the operator is already in the name field
        f.desk->Proc着信("0377778888");
        name->setEditText("さくら商店");
        QTest::keyClick(name, Qt::Key_Return);
        QCOMPARE(f.text("txt顧客コード"), "");
        QCOMPARE(f.numbers().first(), "0377778888");
        QCOMPARE(f.text("txtTEL"), "0377778888");
    }

    // The desk opens with the focus in the name field; a known caller rings
    // and the operator goes on to the purpose. The call stays in the call
    // fields, and registering writes that call.
    void aCallerShownInTheFocusedNameFieldKeepsTheCall() {
        DeskFixture f(
            [](core::db::Database& d) { addCustomer(d, 12, "山田商店", {"0312345678"}); });
        f.open();
        QVERIFY(f.showActive());
        auto* name = f.child<QComboBox>("cmb顧客名");
        name->setFocus();
        QTRY_VERIFY(name->hasFocus());
        // A fixed moment lets the test find the call's log row by its exact time.
        const QDateTime moment = today(0, 0, 3);
        desk::FrmCti::clock() = [moment] { return moment; };
        f.desk->Proc着信("0312345678");
        f.child<QComboBox>("cmb用件1")->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(!name->hasFocus());
        QCOMPARE(f.text("txtTEL"), "0312345678");
        // time() is optional; value_or gives an invalid time when it is empty, and an invalid time
        // cannot equal the moment.
        QCOMPARE(f.child<desk::TimeBox>("dt時間")->time().value_or(QTime()), moment.time());
        f.type("cmb用件1", "見積");
        ui::MessageBoxes::script({true});
        f.click("cmd着信登録");
        // Registering updates the one row logged at intake; no second row is added.
        QCOMPARE(f.data().scalar("select count(*) from 着信履歴").toInt(), 1);
        QCOMPARE(f.data().scalar("select 用件1 from 着信履歴 where 日付 = ?", {moment}).toString(),
                 "見積");
        // A name the operator types is still looked up on leaving.
        name->setFocus();
        QTRY_VERIFY(name->hasFocus());
        f.type("cmb顧客名", "山田商店");
        f.type("txt住所1", "");
        f.child<QComboBox>("cmb敬称")->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(f.text("txt住所1"), QString("東京都"));
    }

    // Entry顧客マスタ is called directly. An existing name with its code updates that record.
    void registerExistingNameUpdatesIt() {
        DeskFixture f([](core::db::Database& d) { addCustomer(d, 9, "更新先", {"0399990001"}); });
        f.open();
        f.type("cmb顧客名", "更新先");
        f.type("txt顧客コード", "9");
        f.type("txt住所1", "");
        f.type("txtEmail", "a@b.jp");
        ui::MessageBoxes::script({true});
        f.desk->Entry顧客マスタ("更新先");
        Recordset c = f.data().openRecordset("select * from 顧客マスタ where 名称 = '更新先'");
        QCOMPARE(c.field("code").toInt(), 9);
        // An empty field is written too, replacing the stored address.
        QCOMPARE(c.field("住所1").toString(), ""); // empty fields included
        QCOMPARE(c.field("Email").toString(), "a@b.jp");
        QCOMPARE(f.data().scalar("select count(*) from 顧客マスタ").toInt(), 1);
    }

    // A "no" to the confirmation stores no customer, yet the panel is still cleared.
    void answeringNoStoresNothingButStillClears() {
        DeskFixture f;
        f.open();
        f.type("cmb顧客名", "断る人");
        f.type("txtふりがな", "ことわる");
        ui::MessageBoxes::script({false});
        f.click("cmd登録");
        QCOMPARE(f.data().scalar("select count(*) from 顧客マスタ").toInt(), 0);
        QCOMPARE(f.text("txtふりがな"), "");
    }

    // With no customers stored, the next code counts from zero and gives 1.
    void firstCustomerGetsCodeOne() {
        DeskFixture f;
        f.open();
        f.type("cmb顧客名", "最初");
        ui::MessageBoxes::script({true});
        f.click("cmd登録");
        QCOMPARE(f.data().scalar("select code from 顧客マスタ").toInt(), 1);
    }

    // A customer with calls in the log is refused with a message. One without calls is deleted
    // together with all its numbers, and the panel is cleared.
    void deletingCustomers() {
        DeskFixture f([](core::db::Database& d) {
            addCustomer(d, 1, "電話あり", {"0300000001"});
            addCustomer(d, 2, "電話なし", {"0300000002", "0300000003"});
            // The call is forty days old. It still blocks deletion, whatever the list period.
            logCall(d, daysAgo(40, 9), 1, "電話あり", "0300000001");
        });
        f.open();
        f.type("cmb顧客名", "電話あり");
        f.type("txt顧客コード", "1");
        ui::MessageBoxes::script({true});
        f.click("cmd削除");
        QCOMPARE(ui::MessageBoxes::asked().last().text,
                 "着信履歴 にデータがあるため削除できません。メンテナンス機能で削除してください。");
        QCOMPARE(f.data().scalar("select count(*) from 顧客マスタ where code = 1").toInt(), 1);

        f.type("cmb顧客名", "電話なし");
        f.type("txt顧客コード", "2");
        ui::MessageBoxes::script({true});
        f.click("cmd削除");
        QCOMPARE(f.data().scalar("select count(*) from 顧客マスタ where code = 2").toInt(), 0);
        QCOMPARE(f.data().scalar("select count(*) from 電話番号 where 名称 = '電話なし'").toInt(),
                 0);
        QCOMPARE(f.text("cmb顧客名"), "");
    }

    // The postal code fills 住所1 from the dictionary only while 住所1 is empty. A typed address is
    // never written over.
    void postalFillOnlyIntoAnEmptyAddress() {
        DeskFixture f;
        f.open();
        f.type("txt郵便番号", "1000001");
        QCOMPARE(f.text("txt住所1"), "東京都千代田区千代田");
        f.type("txt郵便番号", "");
        f.type("txt住所1", "自分で書いた");
        f.type("txt郵便番号", "1000001");
        QCOMPARE(f.text("txt住所1"), "自分で書いた");
    }

    // F3 opens the postal finder; the finder's dialog is played by script.
    void postalFinderFillsThePanel_data() {
        // startFocus is where the focus stands when F3 is pressed; focus is where it must end.
        QTest::addColumn<QString>("startFocus");
        QTest::addColumn<QString>("code"); // "" = closed without a choice
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("focus");
        // Leaving the empty name box clears the panel: that must happen
        // before the result is filled in, not after.
        QTest::newRow("chosen, from the empty name box") << "cmb顧客名"
                                                         << "2310001"
                                                         << "神奈川県横浜市中区新港"
                                                         << "txt住所1";
        QTest::newRow("chosen over an address") << "txtふりがな"
                                                << "2310001"
                                                << "神奈川県横浜市中区新港"
                                                << "txt住所1";
        // When the finder is closed without a choice, the code stays empty, the earlier address
        // stays, and the focus goes to the postal code.
        QTest::newRow("closed") << "txtふりがな"
                                << ""
                                << "前からの住所"
                                << "txt郵便番号";
    }
    void postalFinderFillsThePanel() {
        QFETCH(QString, startFocus);
        QFETCH(QString, code);
        QFETCH(QString, address);
        QFETCH(QString, focus);
        DeskFixture f;
        f.open();
        f.desk->show();
        QApplication::setActiveWindow(f.desk.get());
        QVERIFY(QTest::qWaitForWindowActive(f.desk.get()));
        // The address is typed only when the start is not the name box, because leaving the empty
        // name box clears the panel.
        f.desk->findChild<QWidget*>(startFocus)->setFocus();
        if (startFocus != "cmb顧客名") {
            f.type("txt住所1", "前からの住所");
        }
        bool shown = false;
        // The hook runs in place of the user while the dialog is open. Returning at once counts as
        // closing it.
        ClsZipora::dialogScript() = [&](QDialog& d) {
            shown = true;
            if (code.isEmpty()) {
                return; // closed as 閉じる by the seam
            }
            auto* box = d.findChild<QLineEdit*>("TXT郵便番号");
            QTest::keyClicks(box, code);
            QTest::keyClick(box, Qt::Key_Return);
            auto* grid = d.findChild<QTableView*>("Grid");
            // Clicks the middle of the first result row so that it becomes the choice.
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                              grid->visualRect(grid->model()->index(0, 0)).center());
            QTest::mouseClick(d.findChild<QWidget*>("cmd選択"), Qt::LeftButton);
        };
        QVERIFY(f.child<vx::VxCmdBtn>("cmd郵便")->isEnabled());
        // F3 is pressed on the desk window itself, not on a field.
        QTest::keyClick(f.desk.get(), Qt::Key_F3);
        // The hook is static; setting it back to nullptr keeps later slots from using this script.
        ClsZipora::dialogScript() = nullptr;
        QVERIFY(shown);
        QCOMPARE(f.text("txt郵便番号"), code);
        QCOMPARE(f.text("txt住所1"), address);
        // A choice puts the focus on 住所1, after the address that was filled in.
        QCOMPARE(QApplication::focusWidget(), f.desk->findChild<QLineEdit*>(focus));
        QVERIFY(ui::MessageBoxes::asked().isEmpty());
    }

    void postalFinderRefuses_data() {
        // true writes a junk file where the dictionary was; false leaves no file at all.
        QTest::addColumn<bool>("damaged"); // else missing
        QTest::addColumn<QString>("message");
        QTest::newRow("dictionary missing")
            << false << "郵便番号辞書がありません。確認してください。";
        QTest::newRow("dictionary damaged") << true << "yubin2000.mdb";
    }
    void postalFinderRefuses() {
        QFETCH(bool, damaged);
        QFETCH(QString, message);
        DeskFixture f;
        f.open();
        // The dictionary is removed after opening, so the check happens when the button is
        // clicked.
        QVERIFY(QFile::remove(f.files.paths.postalDb));
        if (damaged) {
            QFile junk(f.files.paths.postalDb);
            QVERIFY(junk.open(QIODevice::WriteOnly));
            // 4096 bytes of one letter, which cannot be read as a dictionary; the message names
            // the file.
            junk.write(QByteArray(4096, 'x'));
        }
        bool shown = false;
        // The hook records whether the dialog opened. On either refusal it must not open.
        ClsZipora::dialogScript() = [&](QDialog&) { shown = true; };
        f.click("cmd郵便");
        ClsZipora::dialogScript() = nullptr;
        QVERIFY(!shown);
        QCOMPARE(ui::MessageBoxes::asked().size(), 1);
        QVERIFY2(ui::MessageBoxes::asked().first().text.contains(message),
                 qPrintable(ui::MessageBoxes::asked().first().text));
        // One box is shown, and the postal code stays empty.
        QCOMPARE(f.text("txt郵便番号"), "");
    }

    // Return in an empty honorific box takes the list's first entry and moves on to ふりがな.
    void honorificEnterTakesTheFirstEntry() {
        DeskFixture f;
        f.open();
        f.desk->show();
        QApplication::setActiveWindow(f.desk.get());
        QVERIFY(QTest::qWaitForWindowActive(f.desk.get()));
        auto* honorific = f.child<QComboBox>("cmb敬称");
        honorific->setFocus();
        QTest::keyClick(honorific, Qt::Key_Return);
        QCOMPARE(honorific->currentText(), "様");
        QCOMPARE(QApplication::focusWidget(), f.desk->findChild<QLineEdit*>("txtふりがな"));
    }

    // F4 opens the kana finder; a picked customer replaces what the panel
    // showed, closing without a choice leaves the panel alone.
    void kanaFinder_data() {
        QTest::addColumn<bool>("pick");
        QTest::newRow("あ, then 選択") << true;
        QTest::newRow("あ, then 閉じる") << false;
    }
    void kanaFinder() {
        QFETCH(bool, pick);
        DeskFixture f([](core::db::Database& d) {
            addCustomer(d, 3, "阿部商店", {"0311112222", "0311113333"}, "あべしょうてん");
            addCustomer(d, 5, "伊藤", {"0322223333"}, "いとう");
            // Extra fields for customer 3, so a pick can be seen to replace every panel field.
            QVERIFY(d.execute(
                "update 顧客マスタ set 郵便番号 = '1000001', 住所2 = '1-2-3', 敬称 = '御中', "
                "Email = 'abe@example.jp', 顧客メモ = '常連' where code = 3"));
        });
        f.open();
        f.desk->show();
        QApplication::setActiveWindow(f.desk.get());
        QVERIFY(QTest::qWaitForWindowActive(f.desk.get()));
        // Moving the focus away from the typed name runs the lookup, which fills code 5 before the
        // finder opens.
        f.type("cmb顧客名", "伊藤");
        f.desk->findChild<QLineEdit*>("txtふりがな")->setFocus();
        QCOMPARE(f.text("txt顧客コード"), "5");

        QStringList listed;
        ClsGojuren::dialogScript() = [&](QDialog& d) {
            // Clicks the あ key among the cmd50 buttons, then collects column 1 of the result grid.
            for (auto* b : d.findChildren<vx::VxCmdBtn*>("cmd50")) {
                if (b->caption() == "あ") {
                    b->DoClick();
                }
            }
            QAbstractItemModel* m = d.findChild<QTableView*>("Grid参照")->model();
            for (int r = 0; r < m->rowCount(); ++r) {
                listed << m->index(r, 1).data().toString();
            }
            // Ends the dialog through its own buttons, as a user would.
            d.findChild<vx::VxCmdBtn*>(pick ? "cmd選択" : "cmd閉じる")->DoClick();
        };
        // F4 is pressed in the ふりがな field, which opens the kana finder from there.
        QTest::keyClick(f.child<QLineEdit>("txtふりがな"), Qt::Key_F4);
        ClsGojuren::dialogScript() = nullptr;

        // Only the customer whose reading starts with あ is listed.
        QCOMPARE(listed, QStringList{"阿部商店"});
        // In both cases the focus returns to the name field.
        QCOMPARE(QApplication::focusWidget(), f.child<QComboBox>("cmb顧客名"));
        if (!pick) {
            QCOMPARE(f.text("cmb顧客名"), "伊藤");
            QCOMPARE(f.text("txt顧客コード"), "5");
            return;
        }
        QCOMPARE(f.text("cmb顧客名"), "阿部商店");
        QCOMPARE(f.text("txt顧客コード"), "3");
        QCOMPARE(f.text("txtふりがな"), "あべしょうてん");
        QCOMPARE(f.text("txt郵便番号"), "1000001");
        QCOMPARE(f.text("txt住所1"), "東京都");
        QCOMPARE(f.text("txt住所2"), "1-2-3");
        QCOMPARE(f.text("cmb敬称"), "御中");
        QCOMPARE(f.text("txtEmail"), "abe@example.jp");
        QCOMPARE(f.text("txt顧客メモ"), "常連");
        QCOMPARE(f.numbers().mid(0, 3), (QStringList{"0311112222", "0311113333", ""}));
    }

    // A customer deleted elsewhere while the finder was open: the panel is
    // left empty, not filled with the customer shown before under code 0.
    void kanaFinderPickOfAVanishedCustomer() {
        // The customer is deleted while the finder is open and then picked anyway.
        DeskFixture f([](core::db::Database& d) {
            addCustomer(d, 3, "阿部商店", {"0311112222"}, "あべしょうてん");
            addCustomer(d, 5, "伊藤", {"0322223333"}, "いとう");
        });
        f.open();
        f.desk->show();
        QApplication::setActiveWindow(f.desk.get());
        QVERIFY(QTest::qWaitForWindowActive(f.desk.get()));
        f.type("cmb顧客名", "伊藤");
        f.desk->findChild<QLineEdit*>("txtふりがな")->setFocus();
        QCOMPARE(f.text("txt顧客コード"), "5");

        ClsGojuren::dialogScript() = [&](QDialog& d) {
            for (auto* b : d.findChildren<vx::VxCmdBtn*>("cmd50")) {
                if (b->caption() == "あ") {
                    b->DoClick();
                }
            }
            // Deletes through the fixture's second connection, as another desk would, while the
            // dialog is still showing its old rows.
            QVERIFY(f.files.data()->execute("delete * from 顧客マスタ where code = 3"));
            d.findChild<vx::VxCmdBtn*>("cmd選択")->DoClick();
        };
        f.click("cmd顧客参照");
        ClsGojuren::dialogScript() = nullptr;

        // The panel must end empty rather than keep 伊藤 or take a code of 0.
        QCOMPARE(f.text("cmb顧客名"), QString());
        QCOMPARE(f.text("txt顧客コード"), QString());
        QCOMPARE(f.text("txtふりがな"), QString());
        QCOMPARE(f.numbers().value(0), QString());
    }

    void kanaFinderWithoutTheDataFile() {
        DeskFixture f;
        f.open();
        // cutOff moves the data file aside and returns a text that the desk's message must
        // contain.
        const QString named = f.files.cutOff(f.files.paths.dataDb);
        bool shown = false;
        ClsGojuren::dialogScript() = [&](QDialog&) { shown = true; };
        f.click("cmd顧客参照");
        ClsGojuren::dialogScript() = nullptr;
        QVERIFY(!shown);
        const auto asked = ui::MessageBoxes::asked();
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked[0].text.contains(named), qPrintable(asked[0].text));
        // The data file is still missing afterwards: opening the finder did not create it.
        QVERIFY(!QFileInfo::exists(f.files.paths.dataDb));
    }

    // ------------------------------------------------------------ numbers

    void numberChecks_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("message");
        // A hyphen is refused and the row is left empty.
        QTest::newRow("hyphens") << "03-1234-5678"
                                 << ""
                                 << "電話番号には - を使用しないで下さい";
        // Six digits count as a number without its area code and are refused.
        QTest::newRow("six digits") << "123456"
                                    << ""
                                    << "電話番号には市外局番を必ず付けて下さい";
        // Seven digits are kept without a message.
        QTest::newRow("seven") << "1234567"
                               << "1234567"
                               << "";
    }
    void numberChecks() {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(QString, message);
        DeskFixture f;
        f.open();
        // typeNumber writes into grid row 2, which starts empty on a fresh desk.
        f.typeNumber(2, typed);
        QCOMPARE(f.numbers().at(2), kept);
        QCOMPARE(ui::MessageBoxes::asked().isEmpty() ? QString()
                                                     : ui::MessageBoxes::asked().first().text,
                 message);
    }

    // Three rounds of storing and reading back. The row without a phone name is matched by its
    // number and the 携帯 row by its name, so there are still 2 rows after three rounds.
    void numbersWithoutPhoneNameAreNotDuplicated() {
        DeskFixture f;
        f.open();
        f.type("cmb顧客名", "名無し番号");
        auto* m = f.desk->numbersModel();
        // Column 1 holds the number and column 0 the phone name; row 0 has no phone name.
        m->setData(m->index(0, 1), "0355556666");
        m->setData(m->index(1, 0), "携帯");
        m->setData(m->index(1, 1), "09011112222");
        for (int i = 0; i < 3; ++i) {
            ui::MessageBoxes::script({true});
            f.desk->Entry顧客マスタ("名無し番号");
            f.type("cmb顧客名", "名無し番号");
            // Reading back puts the stored rows into the grid before the next round stores them
            // again.
            f.desk->Read電話番号();
        }
        QCOMPARE(f.data().scalar("select count(*) from 電話番号 where 名称 = '名無し番号'").toInt(),
                 2);
        // "携帯" was learnt as a phone name.
        QCOMPARE(
            f.data()
                .scalar(
                    "select count(*) from コードマスタ where kcode = '電話名称' and sname = '携帯'")
                .toInt(),
            1);
    }

    // Twelve stored numbers fill only ten grid rows. Storing from the grid keeps the two that were
    // not shown.
    void twelveNumbersShowTenAndKeepTheRest() {
        QStringList twelve;
        for (int i = 0; i < 12; ++i) {
            // Two-digit suffixes 00 to 11 give twelve distinct numbers, in the order they are
            // stored.
            twelve << QString("03000000%1").arg(i, 2, 10, QChar('0'));
        }
        DeskFixture f([&](core::db::Database& d) {
            QVERIFY(d.execute("insert into 顧客マスタ (code, 名称) values (1, '多い')"));
            for (int i = 0; i < 12; ++i) {
                QVERIFY(d.execute(
                    "insert into 電話番号 (code, no, 名称, 電話名称, 電話番号) values (1, ?, "
                    "'多い', ?, ?)",
                    {i + 1, QString("名%1").arg(i), twelve[i]}));
            }
        });
        f.open();
        f.type("cmb顧客名", "多い");
        f.type("txt顧客コード", "1");
        f.desk->Read電話番号();
        QCOMPARE(f.numbers(), twelve.mid(0, 10));
        ui::MessageBoxes::script({true});
        // After the store all twelve numbers are still stored.
        f.desk->Entry顧客マスタ("多い");
        QCOMPARE(f.data().scalar("select count(*) from 電話番号 where 名称 = '多い'").toInt(), 12);
    }

    // Deleting the current grid row removes that number from the store; the grid shrinks from ten
    // rows to nine.
    void deleteANumber() {
        DeskFixture f([](core::db::Database& d) {
            addCustomer(d, 1, "番号削除", {"0300000001", "0300000002"});
        });
        f.open();
        f.type("cmb顧客名", "番号削除");
        f.type("txt顧客コード", "1");
        f.desk->Read電話番号();
        // The current index points at row 1, which holds the second stored number.
        f.child<QTableView>("Grid電話番号")->setCurrentIndex(f.desk->numbersModel()->index(1, 1));
        ui::MessageBoxes::script({true});
        f.click("cmd電話番号行削除");
        QCOMPARE(f.data().scalar("select count(*) from 電話番号").toInt(), 1);
        QCOMPARE(f.numbers().size(), 9);
    }

    // A call from an unregistered number opened from the list shows code 0 and the number.
    void detailOfAnUnregisteredCallAndTelMov() {
        DeskFixture f(
            [](core::db::Database& d) { logCall(d, today(8, 15), 0, "名称未登録", "0366667777"); });
        f.open();
        f.desk->setCurrentListRow(0);
        f.click("cmd着信詳細");
        QCOMPARE(f.text("cmb顧客名"), "名称未登録");
        QCOMPARE(f.text("txt顧客コード"), "0");
        QCOMPARE(f.text("txt住所1"), "");
        QCOMPARE(f.text("txtTEL"), "0366667777");
        QCOMPARE(f.numbers().first(), "0366667777");
        // Each click copies TEL into the next empty grid row, so two clicks fill rows 1 and 2
        // after row 0.
        f.click("cmdTelMov");
        f.click("cmdTelMov");
        QCOMPARE(f.numbers().mid(0, 3), (QStringList{"0366667777", "0366667777", "0366667777"}));
        // It can be deleted with the call-data "削除".
        ui::MessageBoxes::script({true});
        // The call-data delete removes the opened call from the log.
        f.click("cmd履歴削除");
        QCOMPARE(f.data().scalar("select count(*) from 着信履歴").toInt(), 0);
    }

    // ------------------------------------------------------------ call records

    void callRegistrationChecks_data() {
        // Each row gives the panel state and the one message expected, or none. No row logs
        // anything.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("purpose");
        QTest::addColumn<QString>("message");
        QTest::newRow("no name") << ""
                                 << ""
                                 << "x"
                                 << "顧客名が不明です。顧客を指定してください。";
        QTest::newRow("unregistered")
            << "名称未登録"
            << ""
            << "x"
            << "名称未登録は登録できません。相手の名称を登録してください。";
        QTest::newRow("no purpose") << "客"
                                    << "1"
                                    << ""
                                    << "用件、もしくはメモが記入されていないと登録できません。";
        // A name without a code is refused without any message.
        QTest::newRow("no code: silently nothing") << "客"
                                                   << ""
                                                   << "x"
                                                   << "";
    }
    void callRegistrationChecks() {
        QFETCH(QString, name);
        QFETCH(QString, code);
        QFETCH(QString, purpose);
        QFETCH(QString, message);
        DeskFixture f;
        f.open();
        f.type("cmb顧客名", name);
        f.type("txt顧客コード", code);
        f.type("txt用件メモ", purpose);
        f.click("cmd着信登録");
        QCOMPARE(ui::MessageBoxes::asked().isEmpty() ? QString()
                                                     : ui::MessageBoxes::asked().first().text,
                 message);
        QCOMPARE(f.data().scalar("select count(*) from 着信履歴").toInt(), 0);
    }

    // The call's number field shows a marker by its name, as the list does,
    // whether the call is opened from the list or taken in; registering the
    // call keeps the marker in the log.
    void markersShownByNameAndLoggedAsMarkers_data() {
        // live chooses between a call taken in now and one opened from the list. Each of the three
        // numbers gets both rows.
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("live"); // taken in, not opened from the list
        for (const bool live : {false, true}) {
            // newRow takes a C string, so the prefix is a QByteArray to which the row name is
            // appended.
            const QByteArray how = live ? "taken in, " : "opened, ";
            QTest::newRow(how + "withheld") << "999999"
                                            << "非通知" << live;
            QTest::newRow(how + "public telephone") << "888888"
                                                    << "公衆電話" << live;
            QTest::newRow(how + "a number") << "0366667777"
                                            << "0366667777" << live;
        }
    }
    void markersShownByNameAndLoggedAsMarkers() {
        QFETCH(QString, number);
        QFETCH(QString, shown);
        QFETCH(bool, live);
        const QDateTime moment = today(8, 15);
        // When opened from the list, the log row already exists under customer 7. When taken in,
        // the intake writes it at the fixed moment.
        DeskFixture f([&](core::db::Database& d) {
            addCustomer(d, 7, "名乗った客", {"0355550000"});
            if (!live) {
                logCall(d, moment, 7, "名乗った客", number);
            }
        });
        f.open();
        if (live) {
            desk::FrmCti::clock() = [moment] { return moment; };
            f.desk->Proc着信(number);
            f.type("cmb顧客名", "名乗った客"); // the caller said who they are
            f.type("txt顧客コード", "7");
        } else {
            f.desk->setCurrentListRow(0);
            f.click("cmd着信詳細");
        }
        QCOMPARE(f.text("txtTEL"), shown);
        QCOMPARE(f.listShown(0, "電話番号"), shown);
        f.type("cmb用件1", "問合せ");
        // Two "no" answers, for the questions the register button may ask before writing the call.
        ui::MessageBoxes::script({false, false});
        f.click("cmd着信登録");
        // The log keeps the received digits, not the marker's shown name.
        QCOMPARE(
            f.data().scalar("select 電話番号 from 着信履歴 where 日付 = ?", {moment}).toString(),
            number);
        QCOMPARE(f.data().scalar("select count(*) from 着信履歴").toInt(), 1);
    }

    // Registering a call twice with "no" to the customer question updates one log row. A memo with
    // quote, percent, asterisk and brackets is stored as typed.
    void registeringTwiceUpdatesOneRowAndNoStillWritesTheCall() {
        DeskFixture f([](core::db::Database& d) { addCustomer(d, 1, "常連", {"0300000001"}); });
        f.open();
        f.desk->Proc着信("0300000001");
        f.type("cmb用件1", "注文");
        f.type("txt用件メモ", "It's 100% *urgent* [now]");
        f.child<QCheckBox>("Chk用件済")->setChecked(true);
        ui::MessageBoxes::script({false}); // no to the customer question
        f.click("cmd着信登録");
        ui::MessageBoxes::script({false});
        f.click("cmd着信登録");
        QCOMPARE(f.data().scalar("select count(*) from 着信履歴").toInt(), 1);
        Recordset log = f.data().openRecordset("select * from 着信履歴");
        QCOMPARE(log.field("用件1").toString(), "注文");
        QCOMPARE(log.field("用件メモ").toString(), "It's 100% *urgent* [now]");
        QCOMPARE(log.field("済").toBool(), true);
        QCOMPARE(f.listValue(0, "用件1").toString(), "注文");
        // The list row stays marked 新規 after registering.
        QCOMPARE(f.listValue(0, "新規").toBool(), true);
    }

    // With the date and time set to the 11:00 call, previous and next step through that day's
    // calls by time. At the last call, next changes nothing.
    void previousAndNext() {
        DeskFixture f([](core::db::Database& d) {
            addCustomer(d, 1, "順番", {"0300000001"});
            logCall(d, daysAgo(3, 10), 1, "順番", "0300000001", "十時");
            logCall(d, daysAgo(3, 11), 1, "順番", "0300000001", "十一時");
            logCall(d, daysAgo(3, 12), 1, "順番", "0300000001", "十二時");
        });
        f.open();
        f.type("cmb顧客名", "順番");
        // The date and time boxes name the call from which stepping starts.
        f.child<desk::DateBox>("dt日付")->setDate(QDate::currentDate().addDays(-3));
        f.child<desk::TimeBox>("dt時間")->setTime(QTime(11, 0));
        f.click("cmdMonBef");
        QCOMPARE(f.text("cmb用件1"), "十時");
        f.click("cmdMonNext");
        QCOMPARE(f.text("cmb用件1"), "十一時");
        f.click("cmdMonNext");
        QCOMPARE(f.text("cmb用件1"), "十二時");
        f.click("cmdMonNext"); // the last: nothing changes
        QCOMPARE(f.text("cmb用件1"), "十二時");
        QCOMPARE(*f.child<desk::TimeBox>("dt時間")->time(), QTime(12, 0));
    }

    // The done box keeps its check across a clear and across a call taken in.
    void doneBoxKeepsItsState() {
        DeskFixture f;
        f.open();
        f.child<QCheckBox>("Chk用件済")->setChecked(true);
        f.click("cmd着信クリア");
        QVERIFY(f.child<QCheckBox>("Chk用件済")->isChecked());
        f.desk->Proc着信("0311112222");
        QVERIFY(f.child<QCheckBox>("Chk用件済")->isChecked());
    }

    // Rows edited in w着信表示 and marked 新規 are written into the log on closing. They update the
    // existing rows and add none: 2 updated, 3 in all.
    void writeBackOnClosing() {
        DeskFixture f([](core::db::Database& d) {
            logCall(d, today(9), 1, "A", "0300000001");
            logCall(d, today(10), 2, "B", "0300000002");
            logCall(d, today(11), 3, "C", "0300000003");
        });
        f.open();
        // Two rows edited at the desk, not yet in the log.
        QVERIFY(f.work().execute(
            "update w着信表示 set 用件1 = '後で', 新規 = True where code in (1, 3)"));
        f.desk->close();
        QCOMPARE(f.data().scalar("select count(*) from 着信履歴 where 用件1 = '後で'").toInt(), 2);
        QCOMPARE(f.data().scalar("select count(*) from 着信履歴").toInt(), 3);
    }

    // Work rows with a Null code still write their purpose back, but the log keeps its own codes,
    // 0 and 2, and gets no Null.
    void writeBackNeverEmptiesALoggedCode() {
        DeskFixture f([](core::db::Database& d) {
            logCall(d, today(9), 0, "名称未登録", "0300000001");
            logCall(d, today(10), 2, "B", "0300000002");
            addCustomer(d, 2, "B", {"0300000002"});
        });
        f.open();
        // Rows without a code (as the intake used to leave them).
        QVERIFY(f.work().execute("update w着信表示 set 用件1 = '後で', 新規 = True, code = Null"));
        f.desk->close();
        QCOMPARE(f.data().scalar("select count(*) from 着信履歴 where 用件1 = '後で'").toInt(), 2);
        QCOMPARE(f.data().scalar("select count(*) from 着信履歴 where code is null").toInt(), 0);
        QCOMPARE(f.data().scalar("select code from 着信履歴 where 名称 = '名称未登録'").toInt(), 0);
        QCOMPARE(f.data().scalar("select code from 着信履歴 where 名称 = 'B'").toInt(), 2);
    }

    // A call deleted from the log while the desk is open (in the call
    // history list) stays deleted when the desk closes.
    void writeBackNeverBringsADeletedCallBack_data() {
        QTest::addColumn<bool>("registered");
        QTest::newRow("just arrived") << false;
        QTest::newRow("registered at the desk") << true;
    }
    // A call taken in, and perhaps registered, is deleted from the log while the desk is open.
    // Closing must not write it back.
    void writeBackNeverBringsADeletedCallBack() {
        QFETCH(bool, registered);
        DeskFixture f([](core::db::Database& d) {
            addCustomer(d, 2, "B", {"0300000002"});
            logCall(d, today(0, 0, 5), 2, "B", "0300000002");
        });
        f.open();
        f.desk->Proc着信("0300000002");
        if (registered) {
            f.type("cmb用件1", "後で");
            ui::MessageBoxes::script({false});
            f.click("cmd着信登録");
        }
        QCOMPARE(f.listValue(0, "新規").toBool(), true);
        // Removes every log row later than the pre-logged call, which leaves that call alone.
        QVERIFY(f.data().execute("delete * from 着信履歴 where 日付 > ?", {today(0, 0, 5)}));
        f.desk->close();
        QCOMPARE(f.data().scalar("select count(*) from 着信履歴").toInt(), 1);
    }

    // Activate takes over the call named in handOver(): it shows the customer and the call's
    // fields, then clears all three handover values.
    void handOverFromTheHistoryList() {
        DeskFixture f([](core::db::Database& d) {
            addCustomer(d, 6, "引継ぎ", {"0300000006"});
            logCall(d, daysAgo(50, 15, 30, 10), 6, "引継ぎ", "0300000006", "見積依頼");
        });
        f.open();
        f.type("txt用件メモ", "そのまま");
        // The handover is found by name and exact call time, down to the seconds.
        core::handOver().HandOverName = "引継ぎ";
        core::handOver().HandOverCallTime = daysAgo(50, 15, 30, 10);
        f.desk->Activate();
        QCOMPARE(f.text("txt顧客コード"), "6");
        QCOMPARE(f.text("cmb用件1"), "見積依頼");
        QCOMPARE(*f.child<desk::TimeBox>("dt時間")->time(), QTime(15, 30, 10));
        QVERIFY(core::handOver().HandOverName.isEmpty());
        QVERIFY(!core::handOver().HandOverCallTime.isValid());
        QCOMPARE(core::handOver().HandOverCode, 0);
    }

    // Leaving a purpose with a new text adds it to the code master under kcode 用件1 and to the
    // combo's list, and keeps it as the current text.
    void purposesAreLearnt() {
        DeskFixture f;
        f.open();
        f.desk->show();
        QApplication::setActiveWindow(f.desk.get());
        QVERIFY(QTest::qWaitForWindowActive(f.desk.get()));
        auto* p1 = f.child<QComboBox>("cmb用件1");
        p1->setFocus();
        p1->setEditText("返品受付");
        QTest::keyClick(p1, Qt::Key_Return); // leaves for 用件2
        QCOMPARE(f.data()
                     .scalar("select count(*) from コードマスタ where kcode = '用件1' and sname = "
                             "'返品受付'")
                     .toInt(),
                 1);
        QVERIFY(p1->findText("返品受付") >= 0);
        QCOMPARE(p1->currentText(), "返品受付");
    }

    // typed is the length entered and kept the length left after leaving the field.
    void purposeAndStaffLengthLimits_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("typed");
        QTest::addColumn<int>("kept");
        // 60 characters are cut to 50.
        QTest::newRow("purpose 1: 100") << "cmb用件1" << 60 << 50;
        QTest::newRow("purpose 2: 100") << "cmb用件2" << 50 << 50;
        // 21 characters are cut to 20.
        QTest::newRow("staff: 40") << "cmb担当" << 21 << 20;
    }
    void purposeAndStaffLengthLimits() {
        QFETCH(QString, field);
        QFETCH(int, typed);
        QFETCH(int, kept);
        DeskFixture f;
        f.open();
        f.desk->show();
        QApplication::setActiveWindow(f.desk.get());
        QVERIFY(QTest::qWaitForWindowActive(f.desk.get()));
        auto* box = f.child<QComboBox>(field.toUtf8().constData());
        box->setFocus();
        // One character repeated typed times; the like pattern at 1523 looks for the same
        // character.
        box->setEditText(QString(typed, QChar(0x7528)));
        // Moving the focus to another field is the "leave" that cuts the text and learns it.
        f.child<QLineEdit>("txtふりがな")->setFocus(); // leave the field
        QCOMPARE(box->currentText().size(), kept);
        // Too long: nothing was learnt into the code list.
        if (typed > kept) {
            // A cut entry is not learnt into the code master.
            QCOMPARE(f.data()
                         .scalar("select count(*) from コードマスタ where sname like '用用用*'")
                         .toInt(),
                     0);
            // After a cut the focus returns to the box later, so the comparison is retried.
            QTRY_COMPARE(QApplication::focusWidget(), box);
        }
    }

    // ------------------------------------------------------------ codes of unregistered callers

    // An unregistered call opened from the list, a new name typed over
    // "名称未登録" and the call registered: the call's log row survives
    // whatever the answer.
    void aTypedOverUnregisteredCallIsNeverDeleted_data() {
        // Every answer to the register questions leaves the opened call's log row in place with a
        // code. No number is stored under code 0.
        QTest::addColumn<bool>("answer");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void aTypedOverUnregisteredCallIsNeverDeleted() {
        QFETCH(bool, answer);
        const QDateTime call = today(8, 15);
        DeskFixture f(
            [&](core::db::Database& d) { logCall(d, call, 0, "名称未登録", "0366667777"); });
        f.open();
        f.desk->setCurrentListRow(0);
        f.click("cmd着信詳細");
        QCOMPARE(f.text("txt顧客コード"), "0");
        f.type("cmb顧客名", "新しい客");
        f.type("cmb用件1", "問合せ");
        // The same answer is given to both possible questions.
        ui::MessageBoxes::script({answer, answer});
        f.click("cmd着信登録");
        QCOMPARE(f.data().scalar("select count(*) from 着信履歴 where 日付 = ?", {call}).toInt(),
                 1);
        QCOMPARE(f.data().scalar("select count(*) from 着信履歴 where code is null").toInt(), 0);
        // Nothing was stored under code 0 meanwhile.
        QCOMPARE(f.data().scalar("select count(*) from 電話番号 where code = 0").toInt(), 0);
    }

    // An existing customer's name typed over "名称未登録" and F5: the
    // caller's number and calls take that customer's stored code.
    void anExistingNameTypedOverAnUnregisteredCaller_data() {
        // The call is opened from the list in one row and taken in live in the other; both must
        // end under code 7.
        QTest::addColumn<bool>("fromTheList");
        QTest::newRow("call opened from the list") << true;
        QTest::newRow("call just arrived") << false;
    }
    void anExistingNameTypedOverAnUnregisteredCaller() {
        QFETCH(bool, fromTheList);
        DeskFixture f([&](core::db::Database& d) {
            addCustomer(d, 7, "既存の客", {"0300000007"});
            if (fromTheList) {
                logCall(d, today(8, 15), 0, "名称未登録", "0366667777");
            }
        });
        f.open();
        if (fromTheList) {
            f.desk->setCurrentListRow(0);
            f.click("cmd着信詳細");
        } else {
            f.desk->Proc着信("0366667777");
        }
        // The caller's number is in the grid before the name is typed over.
        QVERIFY(f.numbers().contains("0366667777"));
        f.type("cmb顧客名", "既存の客");
        ui::MessageBoxes::script({true});
        f.click("cmd登録");
        // The number is stored under the existing customer's code, not under 0.
        QCOMPARE(f.data().scalar("select code from 電話番号 where 電話番号 = '0366667777'").toInt(),
                 7);
        QCOMPARE(f.data().scalar("select count(*) from 電話番号 where code = 0").toInt(), 0);
        Recordset log = f.data().openRecordset("select * from 着信履歴");
        QCOMPARE(log.field("code").toInt(), 7);
        QCOMPARE(log.field("名称").toString(), "既存の客");
        // The customer's next call is recognised.
        f.desk->Proc着信("0366667777");
        QCOMPARE(f.text("cmb顧客名"), "既存の客");
    }

    // A marker stored as a number in earlier days does not draw the
    // withheld and public calls of others to the customer.
    void reattributionPassesOverMarkers() {
        // The customer's stored numbers include both marker values.
        DeskFixture f([](core::db::Database& d) {
            addCustomer(d, 5, "古い登録", {"0355550000", "999999", "888888"});
            logCall(d, daysAgo(3, 9), 0, "名称未登録", "999999");
            logCall(d, daysAgo(3, 10), 0, "名称未登録", "888888");
            logCall(d, daysAgo(3, 11), 0, "名称未登録", "0355550000");
        });
        f.open();
        f.type("cmb顧客名", "古い登録");
        f.type("txt顧客コード", "5");
        // Reattribution moves only the call from the real number. The two marker calls stay
        // unregistered with code 0.
        f.desk->ReEntry着信名称();
        QCOMPARE(f.data().scalar("select code from 着信履歴 where 電話番号 = '0355550000'").toInt(),
                 5);
        QCOMPARE(f.data()
                     .scalar("select count(*) from 着信履歴 where 名称 = '名称未登録' and code = "
                             "0 and 電話番号 in ('999999', '888888')")
                     .toInt(),
                 2);
    }

    // The other questions of the desk: a call taken in while the box is
    // open leaves the operation acting on what was asked about, and the
    // screen showing the new caller.
    void aCallWhileADeletionIsAsked_data() {
        // Both deletions ask first. A call arrives while the box is open.
        QTest::addColumn<QString>("command");
        QTest::newRow("call-data 削除") << "cmd履歴削除";
        QTest::newRow("customer 削除") << "cmd削除";
    }
    void aCallWhileADeletionIsAsked() {
        QFETCH(QString, command);
        const QDateTime call = today(0, 0, 7);
        DeskFixture f([&](core::db::Database& d) {
            addCustomer(d, 3, "消す客", {"0333330000"});
            addCustomer(d, 4, "鳴る客", {"0344440000"});
            if (command == "cmd履歴削除") {
                logCall(d, call, 3, "消す客", "0333330000");
            }
        });
        f.open();
        f.type("cmb顧客名", "消す客");
        f.type("txt顧客コード", "3");
        f.child<desk::DateBox>("dt日付")->setDate(call.date());
        f.child<desk::TimeBox>("dt時間")->setTime(call.time());
        // The new call is taken in at 00:00:09, two seconds after the call being deleted.
        desk::FrmCti::clock() = [] { return today(0, 0, 9); };
        ui::MessageBoxes::script({true});
        // whileNextOpen runs the intake while the next message box is still open, before its
        // answer is returned.
        ui::MessageBoxes::whileNextOpen([&] { f.desk->Proc着信("0344440000"); });
        f.click(command.toUtf8().constData());
        // The deletion acts on customer 3 as asked, while the new caller's call, record and number
        // are all kept.
        QCOMPARE(f.data().scalar("select count(*) from 着信履歴 where code = 3").toInt(), 0);
        QCOMPARE(f.data().scalar("select count(*) from 着信履歴 where code = 4").toInt(), 1);
        QCOMPARE(f.data().scalar("select count(*) from 顧客マスタ where code = 4").toInt(), 1);
        QCOMPARE(f.data().scalar("select count(*) from 電話番号 where code = 4").toInt(), 1);
        // A customer deletion removes record 3; a call deletion keeps it.
        const int left = command == "cmd削除" ? 0 : 1;
        QCOMPARE(f.data().scalar("select count(*) from 顧客マスタ where code = 3").toInt(), left);
        // The screen shows the caller who rang during the question.
        QCOMPARE(f.text("cmb顧客名"), "鳴る客");
        QCOMPARE(f.text("txt顧客コード"), "4");
        QCOMPARE(f.text("txtTEL"), "0344440000");
        QCOMPARE(f.child<desk::TimeBox>("dt時間")->time().value_or(QTime()), QTime(0, 0, 9));
    }

    // ------------------------------------------------------------ detail view

    void detailFindsTheCustomerAsTheDatabaseComparesNames_data() {
        // stored is the name in the master and listed the name in the log. They differ only in
        // case or in character width.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("listed");
        QTest::newRow("case") << "ABC商事"
                              << "abc商事";
        QTest::newRow("width") << "ＡＢＣ商事"
                               << "ABC商事";
    }
    void detailFindsTheCustomerAsTheDatabaseComparesNames() {
        QFETCH(QString, stored);
        QFETCH(QString, listed);
        DeskFixture f([&](core::db::Database& d) {
            // The detail view finds the customer by comparing the two names as the database does.
            addCustomer(d, 3, stored, {"0333334444"});
            logCall(d, today(9), 3, listed, "0333334444");
        });
        f.open();
        f.desk->setCurrentListRow(0);
        f.click("cmd着信詳細");
        QCOMPARE(f.text("txt顧客コード"), "3");
        QCOMPARE(f.text("txt住所1"), "東京都");
        QCOMPARE(f.numbers().first(), "0333334444");
    }

    // A call taken in during the detail view's pause replaces the opened call on the panel. The
    // grid keeps only the new caller's number.
    void aCallDuringTheDetailPauseKeepsItsCallerNumbers() {
        DeskFixture f(
            [](core::db::Database& d) { logCall(d, today(8, 15), 0, "名称未登録", "0366667777"); });
        f.open();
        f.desk->setCurrentListRow(0);
        // Another unregistered caller rings while the detail view pauses.
        QTimer::singleShot(0, f.desk.get(), [&] { f.desk->Proc着信("0399990000"); });
        f.click("cmd着信詳細");
        // Lets any late events run before the checks.
        QTest::qWait(20);
        QCOMPARE(f.text("txtTEL"), "0399990000");
        QCOMPARE(f.numbers().mid(0, 2), (QStringList{"0399990000", ""}));
        QVERIFY(ui::MessageBoxes::asked().isEmpty());
    }

    // ------------------------------------------------------------ the date box

    void dateBoxReadsEveryFormItShows_data() {
        // display is the box's format, typed the text entered, and expected the date read, or an
        // invalid date when the text is refused.
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("expected"); // invalid: refused
        const QString era = "ggg ee年mm月dd日", western = "yy/mm/dd";
        const QDate day(2026, 12, 11);
        QTest::newRow("era, as shown") << era << "令和 08年12月11日" << day;
        QTest::newRow("era, no blank") << era << "令和08年12月11日" << day;
        // 元年 stands for year one of the era.
        QTest::newRow("era, first year") << era << "令和元年5月1日" << QDate(2019, 5, 1);
        QTest::newRow("era initial") << era << "R08/12/11" << day;
        QTest::newRow("era initial as the list shows it") << era << "R 08/12/11" << day;
        QTest::newRow("Heisei") << era << "平成19年04月03日" << QDate(2007, 4, 3);
        // A Gregorian date is accepted in an era box too.
        QTest::newRow("Gregorian in an era box") << era << "2026/12/11" << day;
        QTest::newRow("western, as shown") << western << "26/12/11" << day;
        QTest::newRow("western, four digits") << western << "2026/12/11" << day;
        QTest::newRow("western, in kanji") << western << "2026年12月11日" << day;
        QTest::newRow("full-width digits") << western << "２０２６／１２／１１" << day;
        // A day that does not exist is refused.
        QTest::newRow("no such day") << western << "2026/02/30" << QDate();
        QTest::newRow("no such era") << era << "X08/12/11" << QDate();
        QTest::newRow("words") << era << "あした" << QDate();
        // A date followed by a time is refused.
        QTest::newRow("a time") << western << "26/12/11 10:00" << QDate();
    }
    void dateBoxReadsEveryFormItShows() {
        QFETCH(QString, display);
        QFETCH(QString, typed);
        QFETCH(QDate, expected);
        desk::DateBox box;
        // The first argument is the display format used in these rows; the second is the box's
        // other format.
        box.setFormats(display, "yyyy年 mm月");
        // A refused text must leave this date in place.
        const QDate before(2026, 1, 5);
        box.setDate(before);
        auto* edit = box.findChild<QLineEdit*>("edit");
        edit->setText(typed);
        QTest::keyClick(edit, Qt::Key_Return);
        if (expected.isValid()) {
            QCOMPARE(*box.date(), expected);
            QVERIFY(!box.refused());
            // An accepted text is shown again in the box's own format.
            QCOMPARE(edit->text(), box.text());
        } else {
            // Refused where it can be seen: the text stays, marked.
            QCOMPARE(*box.date(), before);
            QVERIFY(box.refused());
            QCOMPARE(edit->text(), typed);
            // A refusal marks the field with a style sheet and keeps the typed text.
            QVERIFY(!edit->styleSheet().isEmpty());
            // Mended, the mark goes.
            edit->setText(box.text());
            QTest::keyClick(edit, Qt::Key_Return);
            QVERIFY(!box.refused());
        }
    }

    // ------------------------------------------------------------ keys and chains

    void functionKeysAreShownAndPressTheirButtons() {
        // The key row at the foot of the desk shows each key's label. Pressing a key works like
        // clicking its button.
        DeskFixture f(
            [](core::db::Database& d) { logCall(d, today(9), 0, "名称未登録", "0300000001"); });
        f.open();
        QVERIFY(f.showActive());
        auto* row = f.desk->findChild<ui::FunctionKeyRow*>();
        QVERIFY(row);
        QVERIFY(row->isVisible());
        // F3 and F4 are checked only by their key names plus a space.
        for (const char* key : {"F3 ", "F4 ", "F5 登録", "F6 削除", "F9 クリア", "ESC 閉じる"}) {
            QVERIFY2(row->text().contains(key), qPrintable(row->text()));
        }
        // F5 from the memo of the call area registers the customer shown.
        f.type("cmb顧客名", "キーの客");
        auto* memo = f.child<QLineEdit>("txt用件メモ");
        memo->setFocus();
        ui::MessageBoxes::script({false});
        // F5 pressed from the call memo asks to register the customer that the panel shows.
        QTest::keyClick(memo, Qt::Key_F5);
        QCOMPARE(ui::MessageBoxes::asked().value(0).text, "キーの客 を登録します。よろしいですか");
        // F9 clears, Esc closes with the write-back.
        f.type("cmb顧客名", "消える");
        // F9 clears the panel.
        QTest::keyClick(memo, Qt::Key_F9);
        QCOMPARE(f.text("cmb顧客名"), "");
        // Marks the work row for the write-back that Esc's closing should do.
        QVERIFY(f.work().execute("update w着信表示 set 用件1 = '閉じる前', 新規 = True"));
        // Esc in the open 担当 list closes the list only.
        auto* staff = f.child<QComboBox>("cmb担当");
        if (staff->count() == 0) {
            staff->addItem("山田"); // an empty list does not drop down
        }
        staff->setFocus();
        staff->showPopup();
        QTRY_VERIFY(staff->view()->window()->isVisible());
        // The first Esc reaches the open popup and closes only the popup.
        QTest::keyClick(staff->view(), Qt::Key_Escape);
        QTRY_VERIFY(!staff->view()->window()->isVisible());
        QVERIFY(f.desk->isVisible());
        // The second Esc closes the desk, and the closing writes the marked row into the log.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!f.desk->isVisible());
        QCOMPARE(f.data().scalar("select 用件1 from 着信履歴").toString(), "閉じる前");
    }

    void fieldChains_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("to");
        // Keys are stored as int and turned back into Qt::Key when they are sent.
        const int enter = Qt::Key_Return, right = Qt::Key_Right, left = Qt::Key_Left;
        QTest::newRow("name, Enter") << "cmb顧客名" << enter << "cmb敬称";
        QTest::newRow("name, Right") << "cmb顧客名" << right << "cmb敬称";
        QTest::newRow("honorific, Enter") << "cmb敬称" << enter << "txtふりがな";
        QTest::newRow("honorific, Left") << "cmb敬称" << left << "cmb顧客名";
        QTest::newRow("done, Enter") << "Chk用件済" << enter << "cmb担当";
        QTest::newRow("done, Left") << "Chk用件済" << left << "dt時間";
        QTest::newRow("staff, Right") << "cmb担当" << right << "cmb用件1";
        QTest::newRow("staff, Left") << "cmb担当" << left << "Chk用件済";
        QTest::newRow("purpose 1, Enter") << "cmb用件1" << enter << "cmb用件2";
        QTest::newRow("purpose 1, Left") << "cmb用件1" << left << "dt時間";
        QTest::newRow("purpose 2, Enter") << "cmb用件2" << enter << "txt用件メモ";
        QTest::newRow("purpose 2, Left") << "cmb用件2" << left << "cmb用件1";
        QTest::newRow("memo, Right") << "txt用件メモ" << right << "cmb顧客名";
        QTest::newRow("memo, Left") << "txt用件メモ" << left << "cmb用件2";
        // Enter in the memo keeps the focus in the memo.
        QTest::newRow("memo, Enter stays") << "txt用件メモ" << enter << "txt用件メモ";
    }
    void fieldChains() {
        QFETCH(QString, from);
        QFETCH(int, key);
        QFETCH(QString, to);
        DeskFixture f;
        f.open();
        QVERIFY(f.showActive());
        auto* start = f.desk->findChild<QWidget*>(from);
        start->setFocus();
        QTest::keyClick(start, Qt::Key(key));
        QWidget* target = f.desk->findChild<QWidget*>(to);
        QWidget* now = QApplication::focusWidget();
        // The target itself, its focus proxy or a direct child all count, since composite fields
        // pass the focus to an inner editor.
        QVERIFY2(now == target || now == target->focusProxy() ||
                     (now && now->parentWidget() == target),
                 qPrintable(now ? now->objectName() : QString("nothing")));
    }

    // ------------------------------------------------------------ intake failures

    void aFailedListRebuildKeepsTheOldList() {
        // The list refuses the new call's row, while an edit that has not been written back is
        // already in the list.
        DeskFixture f([](core::db::Database& d) {
            logCall(d, today(9), 1, "A", "0300000001");
            logCall(d, today(10), 2, "B", "0300000002");
        });
        f.open();
        // An edit not yet written back, then a call whose row the list refuses.
        QVERIFY(
            f.work().execute("update w着信表示 set 用件1 = '未保存', 新規 = True where code = 1"));
        // refuseWrites makes an insert into w着信表示 fail when the row has that number.
        QVERIFY(refuseWrites(f.work(), "w着信表示", "INSERT", "NEW.電話番号 = '0399999999'"));
        f.desk->Proc着信("0399999999");
        // The failed rebuild leaves the list and the work table as they were, with the edit still
        // there.
        QCOMPARE(f.desk->listModel()->rowCount(), 2);
        QCOMPARE(f.work().scalar("select count(*) from w着信表示").toInt(), 2);
        QCOMPARE(f.work().scalar("select 用件1 from w着信表示 where code = 1").toString(),
                 "未保存");
        // The call is still logged, and the edit still reaches the log.
        QCOMPARE(
            f.data().scalar("select count(*) from 着信履歴 where 電話番号 = '0399999999'").toInt(),
            1);
        f.desk->close();
        // Closing still writes the edit into the log.
        QCOMPARE(f.data().scalar("select 用件1 from 着信履歴 where code = 1").toString(), "未保存");
    }

    // ------------------------------------------------------------ the decoder

    void theRepeatFilterOutlivesTheDesk() {
        SKIP_ON_OFFICE_DESK();
        DeskFixture f([](core::db::Database& d) {
            QVERIFY(d.execute("update 自社情報 set NAdapter = 'ナンバーディスプレイアダプタ３０'"));
        });
        // The repeat filter reads this counter as its clock, in milliseconds.
        qint64 now = 0; // the repeat filter's clock, in milliseconds
        desk::FrmCti::decoder().now = [&] { return now; };
        int second = 0;
        // The desk's clock gives each call its own second, so the log rows do not meet.
        desk::FrmCti::clock() = [&] { return today(11, 0, second); };
        // frameReport builds a report in the framing of the chosen adapter model, carrying the
        // number.
        const QByteArray report =
            callerid::frameReport(callerid::models::kNd30, callerid::Caller::Number, "0312345678");
        auto calls = [&] {
            return f.data()
                .scalar("select count(*) from 着信履歴 where 電話番号 = '0312345678'")
                .toInt();
        };
        f.open();
        f.pty.send(report);
        // The report is read from the pseudo-terminal asynchronously, so the count is retried for
        // up to three seconds.
        QTRY_COMPARE_WITH_TIMEOUT(calls(), 1, 3000);
        f.desk->close();
        // The desk object is destroyed. The filter lives on in the static decoder().
        f.desk.reset(); // unloaded, as closing does in the program
        // The desk opened again a second later: the same report is a repeat.
        f.open();
        // An empty line status means the line opened again without trouble.
        QVERIFY2(f.desk->lineStatus().isEmpty(), qPrintable(f.desk->lineStatus()));
        // 1000 ms after the first report, the same report counts as a repeat and is dropped.
        now += 1000;
        second = 1;
        f.pty.send(report);
        // A fixed wait, since nothing should change in that time.
        QTest::qWait(700); // read, decoded and dropped
        QCOMPARE(calls(), 1);
        // Two seconds after the first, it is a new call.
        now += 1000;
        second = 2;
        f.pty.send(report);
        QTRY_COMPARE_WITH_TIMEOUT(calls(), 2, 3000);
        // Puts back a fresh decoder and the real clock for later slots.
        desk::FrmCti::decoder() = callerid::Decoder{};
        desk::FrmCti::clock() = [] { return QDateTime::currentDateTime(); };
    }

    void lineThatCannotOpenIsShown() {
        SKIP_ON_OFFICE_DESK();
        DeskFixture f;
        QFile conf(f.files.paths.dataDir + "ports.conf");
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write("1=/dev/ttyNOTHING7\n");
        conf.close();
        f.open();
        // The line status says that calls cannot be received and names the device.
        QVERIFY(f.desk->lineStatus().contains("着信を受けられません"));
        QVERIFY(f.desk->lineStatus().contains("/dev/ttyNOTHING7"));
    }
};

// QTEST_MAIN creates a full QApplication, which the slots need because they show windows and wait
// for them to become active.
QTEST_MAIN(TestFrmCti)
#include "tst_frmcti.moc"
