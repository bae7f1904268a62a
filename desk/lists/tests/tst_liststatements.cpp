// The two list screens' statements without a window: what the customer list
// and the call list copy into their work tables, tick, export and delete,
// over temporary copies of the shipped files.

#include <QTest>

#include <algorithm>

#include "core/db/database.h"
#include "core/paths.h"
#include "core/startup.h"
#include "core/tests/testfiles.h"
#include "core/upgrade.h"
#include "lists/calllist.h"
#include "lists/customerlist.h"

using desk::CallFilter;
using desk::CallList;
using desk::CustomerList;

namespace {

// Missing time parts default to midnight.
QDateTime at(int y, int m, int d, int h = 0, int n = 0, int s = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, n, s));
}

// createNewTable sets up both files before prepare seeds the data file. The handles end with the
// block, before core::startUp opens the files.
struct Files {
    TestFiles files;
    explicit Files(const std::function<void(core::db::Database&)>& prepare) {
        {
            auto data = files.data();
            auto work = files.work();
            core::createNewTable(*data, *work);
            prepare(*data);
        }
        // A failed start ends the whole run, not just one test.
        QString error;
        if (!core::startUp(files.paths, &error)) {
            qFatal("%s", qPrintable(error));
        }
    }
    ~Files() { core::shutDown(); }
    core::db::Database& work() const { return *core::workDb(); }
    core::db::Database& data() const { return *core::dataDb(); }
    // Each call builds a fresh list over the running core's databases. Between calls, the only
    // state kept is in the work tables.
    CustomerList customers() const { return {work(), data(), core::paths().dataDb}; }
    CallList calls() const { return {work(), data(), core::paths().dataDb}; }
    // A list over a data file that is not there: every copy from it fails.
    CallList callsFromNowhere() const {
        // This path under the data directory is never created.
        return {work(), data(), files.paths.dataDir + "nowhere.mdb"};
    }
    CustomerList customersFromNowhere() const {
        return {work(), data(), files.paths.dataDir + "nowhere.mdb"};
    }
    // The codes come in the order the recordset returns them, with no order by. The tests compare
    // that order exactly.
    QList<int> listed(const QString& table) const {
        QList<int> out;
        // The table name is joined into the SQL text, so callers pass only fixed work-table names.
        for (auto rs = work().openRecordset("select code from " + table); !rs.eof();
             rs.moveNext()) {
            out << rs.field("code").toInt();
        }
        return out;
    }
    // The calls listed, by code: two calls of one moment come in either order.
    QList<int> listedCalls() const {
        // Calls 2 and 3 share a moment and may come in either order, so they are compared sorted.
        QList<int> out = listed("w着信履歴");
        std::sort(out.begin(), out.end());
        return out;
    }
    // The code is bound as a parameter, and the table name is joined in.
    void tick(const QString& table, int code) const {
        QVERIFY(work().execute("update " + table + " set チェック = True where code = ?", {code}));
    }
};

// Four customers, with customer 4 nameless. Each has one number, 031111000 followed by its code;
// customer 3, for example, gets 0311110003.
void someCustomers(core::db::Database& d) {
    const QList<std::tuple<int, QVariant, QString>> rows = {{1, "川上", "かわかみ"},
                                                            {2, "加藤", "かとう"},
                                                            {3, "佐藤", "さとう"},
                                                            {4, QVariant(), "さいとう"}};
    // A failed insert fails the test from inside the prepare callback, while the Files constructor
    // goes on.
    for (const auto& [code, name, reading] : rows) {
        QVERIFY(d.execute("insert into 顧客マスタ (code, 名称, ふりがな) values (?, ?, ?)",
                          {code, name, reading}));
        QVERIFY(d.execute("insert into 電話番号 (code, 電話番号) values (?, ?)",
                          {code, QStringLiteral("031111000%1").arg(code)}));
    }
}

// Calls 2 and 3 share one moment; 3 and 5 have never been marked done;
// 5 has no name.
void someCalls(core::db::Database& d) {
    // 担当 01 and 02 get names and sort numbers: 鈴木, with cnt 1, sorts before 山田, with cnt 2.
    QVERIFY(d.execute(
        "update コードマスタ set sname = '山田', cnt = 2 where kcode = '担当' and code = '01'"));
    QVERIFY(d.execute(
        "update コードマスタ set sname = '鈴木', cnt = 1 where kcode = '担当' and code = '02'"));
    // The last field is the done flag: true, false, or Null for never marked.
    const QList<std::tuple<int, QDateTime, QVariant, QVariant, QString, QVariant>> rows = {
        {1, at(2001, 3, 31, 23, 59, 59), "A社", "山田", "50%引き", true},
        {2, at(2001, 3, 20, 12), "B社", "鈴木", "[至急]", false},
        {3, at(2001, 3, 20, 12), "A社", "鈴木", "お礼", QVariant()},
        {4, at(2001, 3, 1), "A社", QVariant(), "500円", false},
        {5, at(2001, 2, 28, 23, 59, 59), QVariant(), "山田", "AB*C", QVariant()},
    };
    for (const auto& [code, when, name, staff, memo, done] : rows) {
        QVERIFY(d.execute("insert into 着信履歴 (日付, code, 名称, 電話番号, 担当, 用件メモ, 済) "
                          "values (?, ?, ?, '0312345678', ?, ?, ?)",
                          {when, code, name, staff, memo, done}));
    }
}

} // namespace

// This lets CallFilter be a column of the callFilter data table.
Q_DECLARE_METATYPE(CallFilter)

class TestListStatements : public QObject {
    Q_OBJECT
private slots:
    // A failed read is undone whole: the list keeps what it showed.
    void aFailedReadKeepsTheList() {
        // Both lists are seeded so that both reads have something to undo.
        Files f([](core::db::Database& d) {
            someCustomers(d);
            someCalls(d);
        });
        // "さ" takes the readings さいとう and さとう, so the list holds customers 4 and 3 in that order.
        QVERIFY(f.customers().read("さ"));
        QVERIFY(f.calls().read({}));
        const QList<int> customers = f.listed("w顧客マスタ");
        const QList<int> calls = f.listed("w着信履歴");
        QCOMPARE(customers, (QList<int>{4, 3}));
        QCOMPARE(calls.size(), 5);

        // A source file that does not exist makes each read fail.
        QVERIFY(!f.customersFromNowhere().read(""));
        QVERIFY(!f.callsFromNowhere().read({}));
        // The work tables still hold what the successful reads put there.
        QCOMPARE(f.listed("w顧客マスタ"), customers);
        QCOMPARE(f.listed("w着信履歴"), calls);
    }

    // 出力 takes the ticked customers, else every one listed.
    void exportCodes() {
        Files f(someCustomers);
        // Before any read the work table is empty, so there is nothing to export.
        QCOMPARE(f.customers().exportCodes(), QList<int>{});
        QVERIFY(f.customers().read(""));
        // Reading order: かとう (2), かわかみ (1), さいとう (4), さとう (3).
        QCOMPARE(f.customers().exportCodes(), (QList<int>{2, 1, 4, 3}));
        QVERIFY(!f.customers().anyTicked());
        // Customer 4 is ticked before customer 1, yet the result follows the list's order.
        f.tick("w顧客マスタ", 4);
        f.tick("w顧客マスタ", 1);
        QVERIFY(f.customers().anyTicked());
        QCOMPARE(f.customers().exportCodes(), (QList<int>{1, 4}));
        // Unticking everything falls back to all four listed customers.
        QVERIFY(f.customers().tickAll(false));
        QCOMPARE(f.customers().exportCodes().size(), 4);
    }

    // A nameless ticked customer goes by its code, with its numbers; the
    // others and every call stay.
    void deletesTheTickedCustomersWithTheirNumbers() {
        Files f([](core::db::Database& d) {
            someCustomers(d);
            someCalls(d);
        });
        // Customer 4 is nameless, so its deletion has to go by code.
        QVERIFY(f.customers().read("さ"));
        f.tick("w顧客マスタ", 4);
        // status reports whether the statements succeeded, and refused that the deletion was
        // turned down.
        const CustomerList::Deletion done = f.customers().deleteTicked();
        QVERIFY(done.status);
        QVERIFY(!done.refused);
        // Both the customer and its number are gone.
        QCOMPARE(f.data().scalar("select count(*) from 顧客マスタ where code = 4").toInt(), 0);
        QCOMPARE(f.data().scalar("select count(*) from 電話番号 where code = 4").toInt(), 0);
        QCOMPARE(f.data().scalar("select count(*) from 顧客マスタ").toInt(), 3);
        // The other three customers keep their numbers, and all five calls stay.
        QCOMPARE(f.data().scalar("select count(*) from 電話番号").toInt(), 3);
        QCOMPARE(f.data().scalar("select count(*) from 着信履歴").toInt(), 5);
    }

    void callFilter_data() {
        QTest::addColumn<CallFilter>("filter");
        QTest::addColumn<QList<int>>("codes");
        // An empty filter lists all five calls.
        QTest::newRow("everything") << CallFilter{} << QList<int>{1, 2, 3, 4, 5};
        CallFilter f;
        // The period's last day includes call 1 at its final second.
        f.from = QDate(2001, 3, 1);
        f.to = QDate(2001, 3, 31);
        // Call 5, the day before the period, stays out.
        QTest::newRow("a period takes its first and last second") << f << QList<int>{1, 2, 3, 4};
        f = {};
        // With only an end day, call 5 at that day's final second is included.
        f.to = QDate(2001, 2, 28);
        QTest::newRow("up to a day") << f << QList<int>{5};
        f = {};
        // なし adds no staff condition.
        f.staff = "なし";
        QTest::newRow("staff なし is no condition") << f << QList<int>{1, 2, 3, 4, 5};
        f.staff = "鈴木";
        f.name = "A社";
        QTest::newRow("name and staff") << f << QList<int>{3};
        f = {};
        // The memo filter treats % literally, so only 50%引き matches.
        f.memo = "%";
        QTest::newRow("a percent sign is a percent sign") << f << QList<int>{1};
        // * matches anything, so every memo matches.
        f.memo = "*";
        QTest::newRow("the dialect's wildcard") << f << QList<int>{1, 2, 3, 4, 5};
        // A bracketed class matches one character, so only call 2 contains 急.
        f.memo = "[急]";
        QTest::newRow("brackets are a class") << f << QList<int>{2};
        f = {};
        // Checked takes only the call marked done.
        f.done = CallFilter::Done::Checked;
        QTest::newRow("done") << f << QList<int>{1};
        // Calls never marked, with a Null flag, count as not done along with the false ones.
        f.done = CallFilter::Done::Unchecked;
        QTest::newRow("not done, never marked included") << f << QList<int>{2, 3, 4, 5};
    }
    void callFilter() {
        QFETCH(CallFilter, filter);
        QFETCH(QList<int>, codes);
        Files f(someCalls);
        QVERIFY(f.calls().read(filter));
        // Each row seeds only calls; the list reads them through the filter.
        QCOMPARE(f.listedCalls(), codes);
    }

    // Newest first; the second call of one moment shows no date, both keep
    // their moment.
    void newestFirstARepeatedMomentWithoutDate() {
        Files f(someCalls);
        QVERIFY(f.calls().read({}));
        // Calls 2 and 3 share a moment, and both keep it in the listed moments.
        const QList<QDateTime> moments = f.calls().listedMoments();
        QCOMPARE(moments, (QList<QDateTime>{at(2001, 3, 31, 23, 59, 59), at(2001, 3, 20, 12),
                                            at(2001, 3, 20, 12), at(2001, 3, 1),
                                            at(2001, 2, 28, 23, 59, 59)}));
        // Exactly one work row shows no date: the second of the shared moment.
        QCOMPARE(f.work().scalar("select count(*) from w着信履歴 where 日付 is null").toInt(), 1);
    }

    // The ticked calls go, a nameless one by its moment alone; a call of
    // another name at the same moment stays.
    void deletesTheTickedCalls() {
        Files f(someCalls);
        QVERIFY(f.calls().read({}));
        QVERIFY(!f.calls().anyTicked());
        // Call 5 is nameless, and call 3 shares its moment with call 2 under another name.
        f.tick("w着信履歴", 5);
        f.tick("w着信履歴", 3);
        // Call 2 survives because its name differs from call 3's.
        QVERIFY(f.calls().deleteTicked());
        QVERIFY(f.calls().read({}));
        // The list is read again from the data file, so deleted calls are really gone.
        QCOMPARE(f.listedCalls(), (QList<int>{1, 2, 4}));
        // Ticking all and deleting empties the stored call history.
        QVERIFY(f.calls().tickAll(true));
        QVERIFY(f.calls().deleteTicked());
        QCOMPARE(f.data().scalar("select count(*) from 着信履歴").toInt(), 0);
    }

    void pickLists() {
        Files f([](core::db::Database& d) {
            someCustomers(d);
            someCalls(d);
        });
        // 担当 names come in sort-number order: 鈴木 (cnt 1), then 山田 (cnt 2).
        QCOMPARE(f.calls().codeNames("担当"), (QStringList{"鈴木", "山田"}));
        // In reading order, the nameless customer left out.
        QCOMPARE(f.calls().customerNames(), (QStringList{"加藤", "川上", "佐藤"}));
    }
};

QTEST_GUILESS_MAIN(TestListStatements)
#include "tst_liststatements.moc"
