// The desk's statements without a window: the panel's telephone numbers
// read from the file and stored back, and the list of incoming calls, over
// temporary copies of the shipped files.

#include <QTest>

#include <algorithm>

#include "calldesk/customernumbers.h"
#include "calldesk/incomingcalls.h"
#include "callerid/decoder.h"
#include "core/db/database.h"
#include "core/paths.h"
#include "core/startup.h"
#include "core/tests/testfiles.h"
#include "core/upgrade.h"

using desk::CustomerNumbers;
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
