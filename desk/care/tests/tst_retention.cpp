// 履歴自動削除: which calls each setting deletes, that a day's second run
// deletes nothing more, that a failed record leaves the log whole, and what
// the Info tab then says.

#include <QTest>

#include "care/retention.h"
#include "core/tests/testfiles.h"
#include "core/upgrade.h"

using care::RetentionOutcome;

namespace {

// A fixed clock, so each age in kCalls becomes a fixed timestamp: for example, 8 days is
// 2024-05-12 09:30. The same time appears as 2024/05/20 09:30:00 in the expected Info text.
const QDateTime kNow(QDate(2024, 5, 20), QTime(9, 30));

// Calls by age in days; the flag says whether the call is marked 済.
struct Aged {
    // Stored in 名称 and used to identify the row in remaining() and in the expected deletion lists.
    const char* name;
    // Subtracted from kNow to give the call's 日付; 0 means the call came at kNow itself.
    int days;
    // A QVariant so that each row can bind true, false, or an invalid value. The invalid value is
    // used for the row named as never marked.
    QVariant done;
};
// According to eachSetting_data, the 6-day and today rows survive every setting, and so do the two
// rows whose 済 is not true. Only marked calls older than the limit are deleted: for a month, that
// means 40 and 100 days but not 8.
const QList<Aged> kCalls = {
    {"6 days", 6, true},
    {"8 days", 8, true},
    {"40 days", 40, true},
    {"100 days", 100, true},
    {"8 days, not done", 8, false},
    {"100 days, never marked", 100, {}},
    {"today", 0, true},
};

// Returns the names of all rows left in 着信履歴, sorted so that the comparison does not depend on row
// order.
QStringList remaining(core::db::Database& data) {
    QStringList out;
    for (auto rs = data.openRecordset("select 名称 from 着信履歴"); !rs.eof(); rs.moveNext()) {
        out << rs.field("名称").toString();
    }
    out.sort();
    return out;
}

} // namespace

class TestRetention : public QObject {
    Q_OBJECT
private slots:
    void eachSetting_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QStringList>("deleted");
        QTest::addColumn<int>("outcome");
        QTest::newRow("自動削除しない")
            << "自動削除しない" << QStringList{} << int(RetentionOutcome::Off);
        // An empty setting counts the same as 自動削除しない: the outcome is Off and nothing is deleted.
        QTest::newRow("empty") << "" << QStringList{} << int(RetentionOutcome::Off);
        QTest::newRow("a week") << "1週間より前は削除"
                                << QStringList{"8 days", "40 days", "100 days"}
                                << int(RetentionOutcome::Done);
        QTest::newRow("a month") << "１ヶ月より前は削除" << QStringList{"40 days", "100 days"}
                                 << int(RetentionOutcome::Done);
        QTest::newRow("three months")
            << "３ヶ月より前は削除" << QStringList{"100 days"} << int(RetentionOutcome::Done);
        // The full-width digit gives the same deletions as the half-width form of the week
        // setting.
        QTest::newRow("a week, other width")
            << "１週間より前は削除" << QStringList{"8 days", "40 days", "100 days"}
            << int(RetentionOutcome::Done);
    }
    void eachSetting() {
        QFETCH(QString, setting);
        QFETCH(QStringList, deleted);
        QFETCH(int, outcome);
        TestFiles files;
        auto data = files.data();
        auto work = files.work();
        core::createNewTable(*data, *work);
        QStringList all;
        for (const Aged& c : kCalls) {
            QVERIFY(data->execute(
                "insert into 着信履歴 (日付, code, 名称, 電話番号, 済) values (?, 0, ?, "
                "'0311112222', ?)",
                {kNow.addDays(-c.days), QString::fromUtf8(c.name), c.done}));
            all << QString::fromUtf8(c.name);
        }
        care::RetentionRun run;
        // The outcome enum is compared as an int so that the data table can hold it. Passing run
        // also returns the number of rows deleted.
        QCOMPARE(int(care::runRetention(*data, setting, kNow, &run)), outcome);
        QStringList kept = all;
        for (const QString& d : deleted) {
            kept.removeAll(d);
        }
        kept.sort();
        QCOMPARE(remaining(*data), kept);
        // When the outcome is Off, no record is written, so lastRetention is empty and the Info
        // text says no deletion has happened yet.
        if (outcome == int(RetentionOutcome::Off)) {
            QVERIFY(!care::lastRetention(*data));
            QCOMPARE(care::retentionInfoText(data.get()),
                     "着信履歴の自動削除: まだ行われていません");
            return;
        }
        QCOMPARE(run.deleted, deleted.size());
        const auto last = care::lastRetention(*data);
        QVERIFY(last);
        QCOMPARE(last->at, kNow);
        QCOMPARE(last->deleted, deleted.size());
        // The Info line shows the run's time as yyyy/MM/dd HH:mm:ss, then the count, then the
        // setting text in parentheses.
        QCOMPARE(care::retentionInfoText(data.get()),
                 QString("着信履歴の自動削除: 2024/05/20 09:30:00 に %1 件削除 (%2)")
                     .arg(deleted.size())
                     .arg(setting));

        // The same day again, later, with a call that has aged past the
        // limit meanwhile: nothing more goes.
        QVERIFY(data->execute("insert into 着信履歴 (日付, code, 名称, 電話番号, 済) values (?, 0, "
                              "'late', '0311112222', True)",
                              {kNow.addDays(-400)}));
        // Twelve hours later is still the same date, so the run returns AlreadyDone and the
        // 400-day-old 'late' row is kept. nullptr is accepted when the count is not wanted.
        QCOMPARE(int(care::runRetention(*data, setting, kNow.addSecs(12 * 3600), nullptr)),
                 int(RetentionOutcome::AlreadyDone));
        QStringList withLate = kept + QStringList{"late"};
        withLate.sort();
        QCOMPARE(remaining(*data), withLate);
        // The next day it runs again.
        QCOMPARE(int(care::runRetention(*data, setting, kNow.addDays(1), nullptr)),
                 int(RetentionOutcome::Done));
        // On the next date the run is Done again and removes 'late'.
        QCOMPARE(remaining(*data).contains("late"), false);
    }

    // The trigger aborts every insert into the record table, so the run ends as Failed and the old
    // call is still there. This shows the deletion does not stay without its record. runRetention
    // is called here without the run argument.
    void aRecordThatCannotBeWrittenDeletesNothing() {
        TestFiles files;
        auto data = files.data();
        auto work = files.work();
        core::createNewTable(*data, *work);
        QVERIFY(
            data->execute("insert into 着信履歴 (日付, code, 名称, 済) values (?, 0, 'old', True)",
                          {kNow.addDays(-100)}));
        // executeNative passes the SQL through unchanged; RAISE(ABORT, ...) inside the trigger is
        // SQLite's way of making the insert fail.
        QVERIFY(data->executeNative("CREATE TRIGGER refuse BEFORE INSERT ON 履歴自動削除記録 "
                                    "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
        QCOMPARE(int(care::runRetention(*data, "1週間より前は削除", kNow)),
                 int(RetentionOutcome::Failed));
        QCOMPARE(remaining(*data), QStringList{"old"});
    }

    // In an office two desks start together: while one runs the deletion,
    // the other leaves it alone, and after it the day counts as done.
    void oneDeskAtATimeOnTheServer() {
        REQUIRE_PG();
        TestFiles files;
        // Moves the test files to the server when they are not already there, so that the two
        // connections share one database.
        if (!files.server) {
            files.onServer();
        }
        // Two connections to the same data stand for two desks.
        auto first = files.data();
        auto second = files.data();
        QCOMPARE(second->engineName(), "PostgreSQL");
        QVERIFY(
            first->execute("insert into 着信履歴 (日付, code, 名称, 済) values (?, 0, 'old', True)",
                           {kNow.addDays(-100)}));
        {
            // The lock is taken inside a transaction. While the first desk holds it, the second
            // desk's run returns Busy, deletes nothing and writes no record.
            core::db::Transaction running(*first);
            bool granted = false;
            QVERIFY(first->tryUnitLock("履歴自動削除", &granted));
            QVERIFY(granted);
            QCOMPARE(int(care::runRetention(*second, "1週間より前は削除", kNow)),
                     int(RetentionOutcome::Busy));
            QCOMPARE(remaining(*second), QStringList{"old"});
            QVERIFY(!care::lastRetention(*second));
        } // the first desk's unit of work ends without a run: the lock goes with it
        // When the block ends, the first desk's Transaction is destroyed and its lock is released,
        // so the second desk's run is Done. Its deletion is visible from the first connection, and
        // the first desk's run a minute later is AlreadyDone.
        QCOMPARE(int(care::runRetention(*second, "1週間より前は削除", kNow)),
                 int(RetentionOutcome::Done));
        QCOMPARE(remaining(*first), QStringList{});
        QCOMPARE(int(care::runRetention(*first, "1週間より前は削除", kNow.addSecs(60))),
                 int(RetentionOutcome::AlreadyDone));
        // Outside a unit of work there is nothing to hold it to.
        bool granted = true;
        // With no transaction open, tryUnitLock fails and sets granted to false.
        QVERIFY(!first->tryUnitLock("履歴自動削除", &granted));
        QVERIFY(!granted);
    }

    // The static clock() hook is replaced so that the schedule reads the test's time. start runs
    // the deletion at once and then arms a single-shot timer. At 23:59:58 midnight is 2000 ms
    // away, and the extra 1000 ms puts the next run at 00:00:01, which gives 3000.
    void theScheduleRunsAtStartAndAfterMidnight() {
        TestFiles files;
        auto data = files.data();
        auto work = files.work();
        core::createNewTable(*data, *work);
        QDateTime now(QDate(2024, 5, 20), QTime(23, 59, 58));
        care::RetentionSchedule::clock() = [&now] { return now; };
        QString setting = "1週間より前は削除";
        // Both providers are read each time the schedule runs, so the setting changed below is the
        // one used on the next day.
        care::RetentionSchedule schedule([&] { return data.get(); }, [&] { return setting; });
        schedule.start();
        QCOMPARE(care::lastRetention(*data)->at, now);
        QVERIFY(schedule.timer().isActive());
        QVERIFY(schedule.timer().isSingleShot());
        QCOMPARE(schedule.untilNextRun(), 3000); // just after midnight
        // At midnight the new day's run happens, with the setting of then.
        now = QDateTime(QDate(2024, 5, 21), QTime(0, 0, 1));
        setting = "３ヶ月より前は削除";
        // Calling start again at the new date runs that day's deletion with the current setting,
        // which gives two records, one for each day.
        schedule.start();
        QCOMPARE(care::lastRetention(*data)->at, now);
        QCOMPARE(care::lastRetention(*data)->period, setting);
        QCOMPARE(data->scalar("select count(*) from 履歴自動削除記録").toInt(), 2);
        // Puts the real clock back so that other tests in the process are not affected by the
        // fixed time.
        care::RetentionSchedule::clock() = [] { return QDateTime::currentDateTime(); };
    }
};

QTEST_MAIN(TestRetention)
#include "tst_retention.moc"
