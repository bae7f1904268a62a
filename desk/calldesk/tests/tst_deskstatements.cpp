// The desk's statements without a window: the panel's telephone numbers
// read from the file and stored back, the customer stored and deleted, the
// call record's writes, and the list of incoming calls, over temporary
// copies of the shipped files.

#include <QTest>

#include <algorithm>

#include "calldesk/callrecord.h"
#include "calldesk/customernumbers.h"
#include "calldesk/customerrecord.h"
#include "calldesk/incomingcalls.h"
#include "callerid/decoder.h"
#include "core/db/database.h"
#include "core/lookups.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/startup.h"
#include "core/tests/testfiles.h"
#include "core/upgrade.h"

using desk::CallRecord;
using desk::CustomerNumbers;
using desk::CustomerRecord;
using Outcome = CustomerRecord::Outcome;
using desk::IncomingCalls;
using Rows = CustomerNumbers::Rows;

namespace {

struct Files {
    TestFiles files;
    Files() {
        {
            auto data = files.data();
            auto work = files.work();
            core::createNewTable(*data, *work);
            QVERIFY(data->execute(
                "insert into 顧客マスタ (code, 名称, ふりがな) values (3, '阿部商店', 'あべ')"));
            for (int i = 1; i <= 12; ++i) {
                QVERIFY(
                    data->execute("insert into 電話番号 (code, no, 名称, 電話名称, 電話番号) "
                                  "values (3, ?, '阿部商店', ?, ?)",
                                  {i, QStringLiteral("名%1").arg(i),
                                   QStringLiteral("03111100%1").arg(i, 2, 10, QLatin1Char('0'))}));
            }
        }
        QString error;
        if (!core::startUp(files.paths, &error)) {
            qFatal("%s", qPrintable(error));
        }
    }
    ~Files() { core::shutDown(); }
    CustomerNumbers numbers() const {
        return {*core::workDb(), *core::dataDb(), core::paths().dataDb};
    }
    IncomingCalls calls() const { return {*core::workDb(), *core::dataDb(), core::paths().dataDb}; }
    CustomerRecord customer() const {
        return {*core::workDb(), *core::dataDb(), core::paths().dataDb};
    }
    CallRecord callRecord() const { return CallRecord(*core::dataDb()); }
    void logCallOf(const QDateTime& when, const QVariant& code, const QString& name,
                   const QString& number) const {
        QVERIFY(core::dataDb()->execute(
            "insert into 着信履歴 (日付, code, 名称, 電話番号) values (?, ?, ?, ?)",
            {when, code, name, number}));
    }
    // The name the log holds for the call of that moment ("-" when none).
    QString loggedName(const QDateTime& when) const {
        auto rs = core::dataDb()->openRecordset("select 名称 from 着信履歴 where 日付 = ?",
                                                core::db::Recordset::Kind::Snapshot, {when});
        return rs.eof() ? QStringLiteral("-") : rs.field("名称").toString();
    }
    QString customerField(qint32 code, const QString& field) const {
        return core::dataDb()
            ->scalar(QStringLiteral("select %1 from 顧客マスタ where code = ?").arg(field), {code})
            .toString();
    }
    // What the panel showed of the customer when it read it.
    CustomerRecord::Shown shownCustomer(qint32 code, const QString& name) const {
        core::CurrentCustomer c;
        c.code = code;
        core::Read顧客(*core::dataDb(), QStringLiteral("code"), c);
        return {code, c.version, numbers().versions(name)};
    }
    void logCall(const QDateTime& when, int code) const {
        QVERIFY(core::dataDb()->execute("insert into 着信履歴 (日付, code, 名称, 電話番号) values "
                                        "(?, ?, '阿部商店', '0311110001')",
                                        {when, code}));
    }
    QList<QDateTime> listed() const {
        QList<QDateTime> out;
        for (auto rs = core::workDb()->openRecordset("select 日付時間 from w着信表示"); !rs.eof();
             rs.moveNext()) {
            out << rs.field("日付時間").toDateTime();
        }
        return out;
    }
    // (phone name, number) of the customer as stored, by number.
    QList<QPair<QString, QString>> stored(const QString& name) const {
        QList<QPair<QString, QString>> out;
        for (auto rs = core::dataDb()->openRecordset(
                 "select * from 電話番号 where 名称 = ? order by 電話番号",
                 core::db::Recordset::Kind::Snapshot, {name});
             !rs.eof(); rs.moveNext()) {
            out << qMakePair(rs.field("電話名称").toString(), rs.field("電話番号").toString());
        }
        return out;
    }
};

} // namespace

Q_DECLARE_METATYPE(Rows)
Q_DECLARE_METATYPE(CustomerRecord::Outcome)

class TestDeskStatements : public QObject {
    Q_OBJECT
private slots:
    // Ten rows always; the versions of every stored number, also beyond them.
    void readFillsTheGrid() {
        Files f;
        CustomerNumbers::Versions versions;
        QVERIFY(f.numbers().read("阿部商店", &versions));
        QCOMPARE(versions.size(), 12);
        QVERIFY(versions.contains(CustomerNumbers::key("名12", "0311110012")));
        Rows grid = f.numbers().gridRows();
        QCOMPARE(int(grid.size()), CustomerNumbers::kGridRows);
        QCOMPARE(grid.front().second.left(6), "031111");

        QVERIFY(f.numbers().read("どなたでもない", &versions));
        QVERIFY(versions.isEmpty());
        grid = f.numbers().gridRows();
        QCOMPARE(int(grid.size()), CustomerNumbers::kGridRows);
        QVERIFY(std::all_of(grid.begin(), grid.end(),
                            [](const auto& r) { return r.second.isEmpty(); }));
        QVERIFY(f.numbers().clear());
        QCOMPARE(int(f.numbers().gridRows().size()), CustomerNumbers::kGridRows);
    }

    // A phone name is a row's identity; a row without one is its number.
    // Markers, empty numbers and code 0 store nothing.
    void store_data() {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<int>("added"); // rows more than before
        QTest::newRow("a new phone name") << Rows{{"FAX", "0322220000"}} << 1;
        QTest::newRow("a known phone name, its number changed") << Rows{{"名1", "0399990000"}} << 0;
        QTest::newRow("the name folded is the same")
            << Rows{{"ＦＡＸ", "0322220000"}, {"fax", "0322220001"}} << 1;
        QTest::newRow("no phone name: matched by number")
            << Rows{{"", "0355550000"}, {"", "0355550000"}} << 1;
        QTest::newRow("markers and empty numbers")
            << Rows{{"", callerid::kWithheld}, {"携帯", callerid::kPublicPhone}, {"自宅", ""}} << 0;
    }
    void store() {
        QFETCH(Rows, rows);
        QFETCH(int, added);
        Files f;
        const int before = f.stored("阿部商店").size();
        QVERIFY(f.numbers().store(3, "阿部商店", rows, 1));
        QCOMPARE(f.stored("阿部商店").size(), before + added);
        QVERIFY(f.numbers().store(0, "阿部商店", {{"別", "0366660000"}}, 1));
        QCOMPARE(f.stored("阿部商店").size(), before + added);
    }

    // Against the versions the panel read: a row another desk added or
    // deleted since is refused as changed, and nothing is written over.
    void storeAgainstWhatWasShown() {
        Files f;
        CustomerNumbers::Versions shown;
        QVERIFY(f.numbers().read("阿部商店", &shown));
        auto other = f.files.data();
        QVERIFY(other->execute("insert into 電話番号 (code, no, 名称, 電話名称, 電話番号) values "
                               "(3, 13, '阿部商店', 'FAX', '0322220000')"));
        core::db::Status st = f.numbers().store(3, "阿部商店", {{"FAX", "0322229999"}}, 1, &shown);
        QCOMPARE(st.kind(), core::db::ErrorKind::Changed);
        QVERIFY(f.stored("阿部商店").contains(qMakePair(QString("FAX"), QString("0322220000"))));

        QVERIFY(other->execute("delete * from 電話番号 where 電話名称 = '名2'"));
        st = f.numbers().store(3, "阿部商店", {{"名2", "0377770000"}}, 1, &shown);
        QCOMPARE(st.kind(), core::db::ErrorKind::Changed);
        QCOMPARE(f.stored("阿部商店").size(), 12);

        // A row as read is stored over.
        QVERIFY(f.numbers().store(3, "阿部商店", {{"名3", "0377770003"}}, 1, &shown));
        QVERIFY(f.stored("阿部商店").contains(qMakePair(QString("名3"), QString("0377770003"))));
    }

    void deleteOneNumber() {
        Files f;
        CustomerNumbers::Versions versions;
        QVERIFY(f.numbers().read("阿部商店", &versions));
        QVERIFY(f.numbers().deleteStored("阿部商店", "0311110001"));
        QVERIFY(f.numbers().deleteGridRow("0311110001"));
        QCOMPARE(f.stored("阿部商店").size(), 11);
        QCOMPARE(int(f.numbers().gridRows().size()), CustomerNumbers::kGridRows - 1);
    }

    // The pick list follows the code master in code order, read afresh.
    void labels() {
        Files f;
        QVERIFY(f.numbers().readLabels());
        QCOMPARE(f.numbers().labels(), (QStringList{"自宅", "会社", "携帯", "FAX"}));
        QVERIFY(core::dataDb()->execute(
            "update コードマスタ set sname = '' where kcode = '電話名称' and code = '02'"));
        QVERIFY(core::dataDb()->execute(
            "update コードマスタ set sname = '別荘' where kcode = '電話名称' and code = '07'"));
        QCOMPARE(f.numbers().labels().size(), 4);
        QVERIFY(f.numbers().readLabels());
        QCOMPARE(f.numbers().labels(), (QStringList{"自宅", "携帯", "FAX", "別荘"}));
    }

    // The panel stored under its name: a new name is a new customer; the
    // customer the panel showed gets the panel's fields; a stored name the
    // panel did not show (another customer's code, none, or "名称未登録"'s 0)
    // keeps its record and only gets the numbers, after the ones it has.
    // The earlier unregistered calls from its numbers go under it.
    void storeCustomer_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shownCode");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("reading"); // stored afterwards
        QTest::addColumn<int>("numbers");     // stored under the name afterwards
        QTest::addColumn<int>("no");          // of the number added
        QTest::newRow("a new name") << "井上工務店"
                                    << "" << Outcome::Customer << 4 << "いのうえ" << 1 << 1;
        QTest::newRow("the customer shown")
            << "阿部商店"
            << " 3 " << Outcome::Customer << 3 << "いのうえ" << 13 << 1;
        QTest::newRow("a stored name over another customer's panel")
            << "阿部商店"
            << "7" << Outcome::NumbersAttached << 3 << "あべ" << 13 << 13;
        QTest::newRow("a stored name typed over the unregistered caller")
            << "阿部商店"
            << "0" << Outcome::NumbersAttached << 3 << "あべ" << 13 << 13;
    }
    void storeCustomer() {
        QFETCH(QString, name);
        QFETCH(QString, shownCode);
        QFETCH(Outcome, outcome);
        QFETCH(int, code);
        QFETCH(QString, reading);
        QFETCH(int, numbers);
        QFETCH(int, no);
        Files f;
        const QDateTime earlier(QDate(2026, 2, 1), QTime(10, 0));
        const QDateTime otherCaller(QDate(2026, 2, 1), QTime(11, 0));
        f.logCallOf(earlier, 0, "名称未登録", "0322220000");
        f.logCallOf(otherCaller, 0, "名称未登録", "0388880000");
        const CustomerRecord::Fields fields{name, "いのうえ", "100-0001", "千代田区",
                                            "",   "様",       "",         "メモ"};
        const CustomerRecord::Result r = f.customer().store(
            name, fields, shownCode, {{"FAX", "0322220000"}, {"", ""}}, CustomerRecord::Shown{});
        QVERIFY2(r.status, qPrintable(r.status.message()));
        QCOMPARE(r.outcome, outcome);
        QCOMPARE(r.code, code);
        QCOMPARE(f.customerField(code, "名称"), name);
        QCOMPARE(f.customerField(code, "ふりがな"), reading);
        QCOMPARE(f.stored(name).size(), numbers);
        QCOMPARE(
            core::dataDb()->scalar("select no from 電話番号 where 電話番号 = '0322220000'").toInt(),
            no);
        QCOMPARE(f.loggedName(earlier), name);
        QCOMPARE(
            core::dataDb()->scalar("select code from 着信履歴 where 日付 = ?", {earlier}).toInt(),
            code);
        QCOMPARE(f.loggedName(otherCaller), "名称未登録");
    }

    // A change another desk made since the panel read the customer refuses
    // the whole registration: the record, the numbers and the calls stay
    // as they are.
    void storeCustomerRefused_data() {
        QTest::addColumn<QString>("otherDesk");
        QTest::newRow("the customer changed")
            << "update 顧客マスタ set 住所1 = '大阪市' where code = 3";
        QTest::newRow("a number added")
            << "insert into 電話番号 (code, no, 名称, 電話名称, 電話番号) values "
               "(3, 13, '阿部商店', 'FAX', '0322221111')";
        QTest::newRow("a number deleted") << "delete * from 電話番号 where 電話名称 = '名2'";
    }
    void storeCustomerRefused() {
        QFETCH(QString, otherDesk);
        Files f;
        const CustomerRecord::Shown shown = f.shownCustomer(3, "阿部商店");
        QVERIFY(f.files.data()->execute(otherDesk));
        const auto numbersBefore = f.stored("阿部商店");
        const QDateTime earlier(QDate(2026, 2, 1), QTime(10, 0));
        f.logCallOf(earlier, 0, "名称未登録", "0322220000");
        const CustomerRecord::Result r =
            f.customer().store("阿部商店", {"阿部商店", "あべしょうてん"}, "3",
                               {{"FAX", "0322220000"}, {"名2", "0311119999"}}, shown);
        QCOMPARE(r.outcome, Outcome::Refused);
        QCOMPARE(r.status.kind(), core::db::ErrorKind::Changed);
        QCOMPARE(r.code, 3);
        QCOMPARE(f.customerField(3, "ふりがな"), "あべ");
        QCOMPARE(f.stored("阿部商店"), numbersBefore);
        QCOMPARE(f.loggedName(earlier), "名称未登録");

        // Read again, the same registration goes through.
        const CustomerRecord::Result again =
            f.customer().store("阿部商店", {"阿部商店", "あべしょうてん"}, "3",
                               {{"FAX", "0322220000"}}, f.shownCustomer(3, "阿部商店"));
        QVERIFY2(again.status, qPrintable(again.status.message()));
        QCOMPARE(again.outcome, Outcome::Customer);
        QCOMPARE(f.customerField(3, "ふりがな"), "あべしょうてん");
        QCOMPARE(f.loggedName(earlier), "阿部商店");
    }

    // With the settings' switch on, the phone names up to the first row
    // without one are learnt into the code master.
    void storeCustomerLearnsPhoneNames() {
        Files f;
        core::settings().電話名称登録 = true;
        const CustomerRecord::Result r = f.customer().store(
            "井上工務店", {"井上工務店"}, "",
            {{"別荘", "0455550000"}, {"", "0455550001"}, {"倉庫", "0455550002"}}, {});
        core::settings().電話名称登録 = false;
        QVERIFY2(r.status, qPrintable(r.status.message()));
        auto learnt = [](const char* label) {
            return core::dataDb()
                ->scalar("select count(*) from コードマスタ where kcode = '電話名称' and sname = ?",
                         {QString::fromUtf8(label)})
                .toInt();
        };
        QCOMPARE(learnt("別荘"), 1);
        QCOMPARE(learnt("倉庫"), 0);
        QCOMPARE(f.stored("井上工務店").size(), 3);
    }

    // A customer the log names is not deleted; otherwise it goes with its
    // numbers, and only it.
    void deleteCustomer() {
        Files f;
        QVERIFY(core::dataDb()->execute("insert into 電話番号 (code, no, 名称, 電話番号) values "
                                        "(5, 1, '井上工務店', '0455550000')"));
        QVERIFY(!f.customer().hasCalls("阿部商店"));
        QVERIFY(f.customer().remove("阿部商店"));
        QCOMPARE(f.customerField(3, "名称"), QString());
        QVERIFY(f.stored("阿部商店").isEmpty());
        QCOMPARE(f.stored("井上工務店").size(), 1);

        f.logCallOf(QDateTime(QDate(2026, 2, 1), QTime(10, 0)), 5, "井上工務店", "0455550000");
        QVERIFY(f.customer().hasCalls("井上工務店"));
    }

    // The unregistered calls from the customer's stored numbers go under
    // it; a marker stored in earlier days, another's call and an unknown
    // number do not; an empty name or code 0 moves nothing.
    void reEntryCalls_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("names"); // of the four calls afterwards
        const QString u = "名称未登録";
        QTest::newRow("the customer") << "阿部商店" << 3 << QStringList{"阿部商店", u, "別の店", u};
        QTest::newRow("code 0") << "阿部商店" << 0 << QStringList{u, u, "別の店", u};
        QTest::newRow("no name") << "" << 3 << QStringList{u, u, "別の店", u};
    }
    void reEntryCalls() {
        QFETCH(QString, name);
        QFETCH(int, code);
        QFETCH(QStringList, names);
        Files f;
        QVERIFY(core::dataDb()->execute(
            "insert into 電話番号 (code, no, 名称, 電話番号) values (3, 13, '阿部商店', ?)",
            {QString(callerid::kWithheld)}));
        const QDate day(2026, 2, 1);
        const QList<QDateTime> moments{QDateTime(day, QTime(9, 0)), QDateTime(day, QTime(9, 1)),
                                       QDateTime(day, QTime(9, 2)), QDateTime(day, QTime(9, 3))};
        f.logCallOf(moments[0], 0, "名称未登録", "0311110001");
        f.logCallOf(moments[1], 0, "名称未登録", callerid::kWithheld);
        f.logCallOf(moments[2], 5, "別の店", "0311110002");
        f.logCallOf(moments[3], 0, "名称未登録", "0399999999");
        QVERIFY(f.callRecord().reEntry(name, code));
        QStringList after;
        for (const QDateTime& m : moments) {
            after << f.loggedName(m);
        }
        QCOMPARE(after, names);
        QCOMPARE(core::dataDb()
                     ->scalar("select code from 着信履歴 where 日付 = ?", {moments[0]})
                     .toInt(),
                 names[0] == QStringLiteral("阿部商店") ? 3 : 0);
    }

    // An arrival logged under the caller's code; a call deleted only under
    // its customer's name and its moment.
    void logAndDeleteACall() {
        Files f;
        const QDateTime t(QDate(2026, 2, 1), QTime(9, 0));
        const QDateTime t2(QDate(2026, 2, 1), QTime(9, 5));
        QCOMPARE(f.callRecord().logArrival(t, "0311110001", 3, "阿部商店").toInt(), 3);
        QCOMPARE(f.loggedName(t), "阿部商店");
        f.logCallOf(t2, 3, "阿部商店", "0311110001");
        QVERIFY(f.callRecord().deleteCall("井上工務店", t));
        QCOMPARE(f.loggedName(t), "阿部商店");
        QVERIFY(f.callRecord().deleteCall("阿部商店", t));
        QCOMPARE(f.loggedName(t), "-");
        QCOMPARE(f.loggedName(t2), "阿部商店");
    }

    void firstDayOfThePeriod_data() {
        QTest::addColumn<QString>("period");
        QTest::addColumn<int>("daysBack");
        QTest::newRow("three days") << "３日以内分" << 2;
        QTest::newRow("a week") << "１週間以内分" << 6;
        QTest::newRow("today") << "当日分" << 0;
        QTest::newRow("anything else is today") << "" << 0;
    }
    void firstDayOfThePeriod() {
        QFETCH(QString, period);
        QFETCH(int, daysBack);
        const QDate today(2026, 3, 1);
        QCOMPARE(IncomingCalls::firstDay(period, today), today.addDays(-daysBack));
    }

    // The period from its first midnight on, newest first; a call deleted
    // goes from the log and from the list, another of the same moment stays.
    void readAndDeleteACall() {
        Files f;
        const QDate today = QDate::currentDate();
        const QDateTime first(today.addDays(-2), QTime(0, 0, 1));
        f.logCall(QDateTime(today.addDays(-3), QTime(23, 59, 59)), 3);
        f.logCall(first, 3);
        f.logCall(QDateTime(today, QTime(9, 0)), 3);
        f.logCall(QDateTime(today, QTime(9, 0)), 4);
        QVERIFY(f.calls().read("３日以内分", today));
        QCOMPARE(f.listed().size(), 3);
        QCOMPARE(f.listed().last(), first);

        QVERIFY(f.calls().deleteCall(3, today, QTime(9, 0)));
        QCOMPARE(f.listed(), (QList<QDateTime>{QDateTime(today, QTime(9, 0)), first}));
        QCOMPARE(core::dataDb()->scalar("select count(*) from 着信履歴").toInt(), 3);
        QVERIFY(f.calls().read("当日分", today));
        QCOMPARE(f.listed(), (QList<QDateTime>{QDateTime(today, QTime(9, 0))}));
    }
};

QTEST_GUILESS_MAIN(TestDeskStatements)
#include "tst_deskstatements.moc"
