// The statistics' figures over a small call log with known answers: day,
// hour and month boundaries, the change of era, withheld and public
// numbers in both stored forms, and calls without staff or purposes.

#include <QTest>

#include "core/db/database.h"
#include "core/tests/testfiles.h"
#include "stats/figures.h"
#include "stats/rpttokei.h"

using stats::Conditions;
using stats::Figures;

// Registers Conditions with Qt's meta-type system, which QTest::addColumn<Conditions> and QFETCH
// need in order to carry it through the data table of figures.
Q_DECLARE_METATYPE(stats::Conditions)

namespace {

// Minutes and seconds default to zero, so at(2019, 5, 1, 0) is the first second of 1 May, the
// moment the era changed.
QDateTime at(int y, int m, int d, int h, int n = 0, int s = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, n, s));
}

// One row of the call log as inserted into 着信履歴. The QVariant fields let a row hold SQL null as
// well as an empty string, and kLog uses both forms for calls with nothing entered.
struct Call {
    QDateTime when;
    int code;
    QString name;
    QString number;
    QVariant staff;
    QVariant purpose1;
    QVariant purpose2;
    // 済 may be true, false or null. The 05/01 00:00:00 call leaves it null, and the days row
    // expects 05/01:3/1, so a null counts as not done.
    QVariant done;
};

// 2019-04-30 was the last day of Heisei, a Tuesday; 2019-05-01 the first of Reiwa.
const QList<Call> kLog = {
    {at(2019, 4, 29, 10, 15), 1, "A社", "0312345678", "山田", "見積", "至急", true},
    {at(2019, 4, 30, 23, 59, 59), 1, "A社", "0312345678", "山田", "見積", QVariant(), false},
    {at(2019, 5, 1, 0, 0, 0), 2, "B商店", "0667778888", "鈴木", "苦情", QVariant(), QVariant()},
    {at(2019, 5, 1, 0, 0, 1), 0, "名称未登録", "999999", QVariant(), QVariant(), QVariant(), false},
    {at(2019, 5, 1, 10, 30), 0, "名称未登録", "888888", "", "", QVariant(), true},
    {at(2019, 5, 2, 9, 0), 0, "名称未登録", "非通知", "鈴木", "見積", QVariant(), true},
    {at(2019, 5, 2, 9, 59, 59), 0, "名称未登録", "0398765432", "山田", "苦情", QVariant(), false},
    {at(2019, 5, 31, 23, 59, 59), 2, "B商店", "0667778888", "鈴木", "見積", QVariant(), true},
    {at(2019, 6, 1, 0, 0, 0), 1, "A社", "公衆電話", "山田", "見積", QVariant(), false},
    {at(2019, 4, 28, 23, 59, 59), 1, "A社", "0312345678", "山田", QVariant(), QVariant(), true},
};

// Keeps the vector's order, so a comparison checks the ranking as well as the counts.
QString counts(const QVector<stats::Count>& v) {
    QStringList out;
    for (const stats::Count& c : v) {
        out << QStringLiteral("%1=%2").arg(c.label).arg(c.calls);
    }
    return out.join(' ');
}

// The bars with calls, as "label:calls/done".
QString bars(const Figures& f) {
    QStringList out;
    for (const stats::Bar& b : f.overTime) {
        // Bars with no calls are dropped from the string, so an expected value lists only the
        // populated bars, while barCount checks how many bars exist in all.
        if (b.calls > 0) {
            out << QStringLiteral("%1:%2/%3").arg(b.label).arg(b.calls).arg(b.done);
        }
    }
    return out.join(' ');
}

QString cells(const Figures& f) {
    QStringList out;
    // Walks weekday index 0 to 6 and hours 0 to 23, listing only the non-zero cells. The expected
    // strings put 日 first, which ties that order to weekdayName's numbering.
    for (int d = 0; d < 7; ++d) {
        for (int h = 0; h < 24; ++h) {
            if (f.weekHour[d][h]) {
                out << QStringLiteral("%1%2=%3")
                           .arg(stats::weekdayName(d))
                           .arg(h)
                           .arg(f.weekHour[d][h]);
            }
        }
    }
    return out.join(' ');
}

QString kinds(const Figures& f) {
    QStringList out;
    // Joined with '/' in the order of f.kinds, which the kinds column reads as
    // registered/unregistered/withheld/public.
    for (int n : f.kinds) {
        out << QString::number(n);
    }
    return out.join('/');
}

} // namespace

// The data-driven tests share one database that initTestCase fills once with kLog. Tests that need
// a log of their own open their own TestFiles, so the shared rows are left untouched.
class TestFigures : public QObject {
    Q_OBJECT

    TestFiles files_;
    // Members are destroyed in reverse order of declaration, so this database handle goes before
    // files_.
    std::unique_ptr<core::db::Database> data_;

private slots:
    void initTestCase() {
        data_ = files_.data();
        // Inserts each kLog call with bound parameters, so null QVariants reach the table as SQL
        // null. On failure the database's last error is reported.
        for (const Call& c : kLog) {
            QVERIFY2(data_->execute("insert into 着信履歴 (日付, code, 名称, 電話番号, 担当, "
                                    "用件1, 用件2, 済) values (?, ?, ?, ?, ?, ?, ?, ?)",
                                    {c.when, c.code, c.name, c.number, c.staff, c.purpose1,
                                     c.purpose2, c.done}),
                     qPrintable(data_->lastError()));
        }
    }

    void figures_data() {
        QTest::addColumn<Conditions>("conditions");
        QTest::addColumn<QString>("nengo");
        QTest::addColumn<int>("barCount");
        QTest::addColumn<QString>("overTime");
        QTest::addColumn<QString>("weekHour");
        QTest::addColumn<QString>("kinds"); // registered/unregistered/withheld/public
        QTest::addColumn<QString>("top");
        QTest::addColumn<QString>("staff");
        QTest::addColumn<QString>("purpose1");
        QTest::addColumn<QString>("purpose2");

        // Only the dates are set, and every other condition keeps its default.
        auto period = [](QDate from, QDate to) {
            Conditions c;
            c.from = from;
            c.to = to;
            return c;
        };
        // The first second of a day is hour 0 of that day, the last one hour
        // 23 of the day before; the call of 04/28 23:59:59 is left out.
        QTest::newRow("days across the change of era")
            << period(QDate(2019, 4, 29), QDate(2019, 5, 2)) << "西暦" << 4
            << "04/29:1/1 04/30:1/0 05/01:3/1 05/02:2/1"
            << "月10=1 火23=1 水0=2 水10=1 木9=2"
            << "3/1/2/1"
            << "A社=2 B商店=1"
            << "山田=3 未入力=2 鈴木=2"
            << "見積=3 未入力=2 苦情=2"
            << "未入力=6 至急=1";
        // Four months: weeks from Monday 04/01; 05/31 and 06/01 share a week.
        QTest::newRow("weeks over month ends")
            << period(QDate(2019, 4, 1), QDate(2019, 7, 31)) << "西暦" << 18
            << "04/22～:1/1 04/29～:7/3 05/27～:2/1"
            << "日23=1 月10=1 火23=1 水0=2 水10=1 木9=2 金23=1 土0=1"
            << "5/1/2/2"
            << "A社=4 B商店=2"
            << "山田=5 鈴木=3 未入力=2"
            << "見積=5 未入力=3 苦情=2"
            << "未入力=9 至急=1";
        // Two years in months, named in the era of each month's first day.
        // A registered customer's call from a public telephone counts as public.
        QTest::newRow("months in era years")
            << period(QDate(2019, 1, 1), QDate(2020, 12, 31)) << "和暦" << 24
            << "H31/04:3/2 R01/05:6/3 R01/06:1/0"
            << "日23=1 月10=1 火23=1 水0=2 水10=1 木9=2 金23=1 土0=1"
            << "5/1/2/2"
            << "A社=4 B商店=2"
            << "山田=5 鈴木=3 未入力=2"
            << "見積=5 未入力=3 苦情=2"
            << "未入力=9 至急=1";
        // No dates: the first call's day to the last one's, every day a bar.
        QTest::newRow("whole log") << Conditions{} << "西暦" << 35
                                   << "04/28:1/1 04/29:1/1 04/30:1/0 05/01:3/1 05/02:2/1 "
                                      "05/31:1/1 06/01:1/0"
                                   << "日23=1 月10=1 火23=1 水0=2 水10=1 木9=2 金23=1 土0=1"
                                   << "5/1/2/2"
                                   << "A社=4 B商店=2"
                                   << "山田=5 鈴木=3 未入力=2"
                                   << "見積=5 未入力=3 苦情=2"
                                   << "未入力=9 至急=1";
        // Narrowed to 山田 over 04/29–05/02, three calls remain: 04/29 10:15, 04/30 23:59:59 and
        // 05/02 9:59:59. That gives kinds 2/1/0/0, with two A社 calls registered and one
        // unregistered number.
        Conditions staff = period(QDate(2019, 4, 29), QDate(2019, 5, 2));
        staff.staff = "山田";
        QTest::newRow("one member of staff")
            << staff << "西暦" << 4 << "04/29:1/1 04/30:1/0 05/02:1/0"
            << "月10=1 火23=1 木9=1"
            << "2/1/0/0"
            << "A社=2"
            << "山田=3"
            << "見積=2 苦情=1"
            << "未入力=2 至急=1";
        // Same period with staff set to "なし". Every expected value equals the unfiltered days row,
        // so this value adds no staff condition.
        Conditions none = staff;
        none.staff = "なし";
        QTest::newRow("staff なし narrows nothing")
            << none << "西暦" << 4 << "04/29:1/1 04/30:1/0 05/01:3/1 05/02:2/1"
            << "月10=1 火23=1 水0=2 水10=1 木9=2"
            << "3/1/2/1"
            << "A社=2 B商店=1"
            << "山田=3 未入力=2 鈴木=2"
            << "見積=3 未入力=2 苦情=2"
            << "未入力=6 至急=1";
        // No dates, so the whole log is read. The full-width "ａ社" matches all four A社 calls, and
        // the 06/01 call from 公衆電話 moves one of them from registered to public: 3/0/0/1.
        Conditions customer;
        customer.customer = "ａ社"; // compared as the call list does: width folded
        QTest::newRow("one customer, whole log")
            << customer << "西暦" << 35 << "04/28:1/1 04/29:1/1 04/30:1/0 06/01:1/0"
            << "日23=1 月10=1 火23=1 土0=1"
            << "3/0/0/1"
            << "A社=4"
            << "山田=4"
            << "見積=3 未入力=1"
            << "未入力=3 至急=1";
        // Both purposes must match, and only the 04/29 call has 見積 with 至急. With no dates, the
        // range runs from that call's day to the same day, hence one bar.
        Conditions purpose;
        purpose.purpose1 = "見積";
        purpose.purpose2 = "至急";
        QTest::newRow("both purposes") << purpose << "西暦" << 1 << "04/29:1/1"
                                       << "月10=1"
                                       << "1/0/0/0"
                                       << "A社=1"
                                       << "山田=1"
                                       << "見積=1"
                                       << "至急=1";
        // A period with no calls still yields one empty bar a day (three for 01/01–01/03), while
        // every other figure is empty and the kinds are all zero.
        QTest::newRow("nothing found")
            << period(QDate(2020, 1, 1), QDate(2020, 1, 3)) << "西暦" << 3 << ""
            << ""
            << "0/0/0/0"
            << ""
            << ""
            << ""
            << "";
    }
    void figures() {
        QFETCH(Conditions, conditions);
        QFETCH(QString, nengo);
        Figures f;
        QString error;
        // The era setting passed in decides how the labels are written; on failure compute fills
        // error, which is shown.
        QVERIFY2(stats::compute(*data_, conditions, nengo, &f, &error), qPrintable(error));
        // QTEST compares the value with the named column of the current data row.
        QTEST(int(f.overTime.size()), "barCount");
        QTEST(bars(f), "overTime");
        QTEST(cells(f), "weekHour");
        QTEST(kinds(f), "kinds");
        QTEST(counts(f.topCallers), "top");
        QTEST(counts(f.staff), "staff");
        QTEST(counts(f.purpose1), "purpose1");
        QTEST(counts(f.purpose2), "purpose2");
        // Every way of counting adds up to the same calls.
        int sum = 0;
        for (const stats::Bar& b : f.overTime) {
            sum += b.calls;
        }
        QCOMPARE(sum, f.calls);
        QCOMPARE(f.kinds[0] + f.kinds[1] + f.kinds[2] + f.kinds[3], f.calls);
    }

    // Only twenty callers are ranked, the most calls first.
    void topTwentyOfMany() {
        // Customer c gets c calls, 325 rows in all. Minute c and second i keep every moment
        // distinct, and the two-digit padding makes "顧客06" the name of customer 6.
        TestFiles files;
        auto data = files.data();
        for (int c = 1; c <= 25; ++c) {
            for (int i = 0; i < c; ++i) {
                QVERIFY(data->execute("insert into 着信履歴 (日付, code, 名称, 電話番号) values "
                                      "(?, ?, ?, '0311112222')",
                                      {at(2026, 12, 1, 9, c, i), c,
                                       QStringLiteral("顧客%1").arg(c, 2, 10, QChar('0'))}));
            }
        }
        Figures f;
        // Empty Conditions read the whole log.
        QVERIFY(stats::compute(*data, {}, "西暦", &f));
        QCOMPARE(f.topCallers.size(), stats::kTopCallers);
        QCOMPARE(f.topCallers.front().label, QString("顧客25"));
        QCOMPARE(f.topCallers.front().calls, 25);
        // Ranking 25 callers by calls and keeping twenty leaves customers 25 down to 6, so the
        // last one is 顧客06.
        QCOMPARE(f.topCallers.back().label, QString("顧客06"));
    }

    // A moment stored as a day alone counts at its midnight; one that is
    // no moment at all counts on no day, but still as a call of its kind.
    void dayStoredAloneAndNoMoment() {
        TestFiles files;
        auto data = files.data();
        // One moment is stored as a bare day and one with a time. On engines other than the
        // server, an impossible month 13 is added as a third.
        QStringList whens = {"2026-12-01", "2026-12-01 09:30:00"};
        // The server's date-time column refuses what is no moment.
        if (!onServerEngine()) {
            whens << "2026-13-01 09:00:00";
        }
        for (const QString& when : whens) {
            // The value is written into the SQL text rather than bound, so the engine stores the
            // string exactly as given.
            QVERIFY(data->executeNative(
                QStringLiteral("insert into 着信履歴 (日付, code, 名称, 電話番号, 済) values "
                               "('%1', 0, '名称未登録', '0311112222', TRUE)")
                    .arg(when)));
        }
        Figures f;
        QVERIFY(stats::compute(*data, {}, "西暦", &f));
        // 2026-12-01 was a Tuesday. The bare day counts at hour 0 and the full moment at hour 9.
        QCOMPARE(cells(f), "火0=1 火9=1");
        QCOMPARE(bars(f), "12/01:2/2");
        QCOMPARE(f.calls, 2);
        // The kinds count every stored row, three or two depending on the engine, while f.calls
        // and the bars keep only the two real moments.
        QCOMPARE(kinds(f), QString("0/%1/0/0").arg(whens.size()));
    }

    // Texts that the desk compares as equal count as one, under the
    // spelling used most.
    void foldedSpellingsCountAsOne() {
        TestFiles files;
        auto data = files.data();
        // The first three purposes differ only in width or case and fold together, leaving abd
        // apart. Among them ａｂｃ is written twice and ABC once, so ａｂｃ names the group. All four
        // staff spellings fold to one, and ヤマダ, used twice, names it.
        const QList<QVariantList> calls = {
            {"ABC", "ヤマダ"}, {"ａｂｃ", "ﾔﾏﾀﾞ"}, {"ａｂｃ", "やまだ"}, {"abd", "ヤマダ"}};
        int i = 0;
        for (const QVariantList& c : calls) {
            // i++ gives each call its own minute.
            QVERIFY(data->execute("insert into 着信履歴 (日付, code, 名称, 電話番号, 用件1, 担当) "
                                  "values (?, 0, '名称未登録', '0311112222', ?, ?)",
                                  {at(2026, 12, 1, 9, i++), c[0], c[1]}));
        }
        Figures f;
        QVERIFY(stats::compute(*data, {}, "西暦", &f));
        QCOMPARE(counts(f.purpose1), "ａｂｃ=3 abd=1");
        QCOMPARE(counts(f.staff), "ヤマダ=4");
    }

    // Every bar has a label of its own, or the chart's axis drops the
    // repeat and names the bars after it wrongly: 2023-01-01 was a Sunday,
    // 2024-01-01 a Monday.
    void weekLabelsDifferAcrossYears_data() {
        QTest::addColumn<QString>("nengo");
        QTest::addColumn<QString>("firstBar");
        QTest::addColumn<QString>("yearOn");
        QTest::newRow("western") << "西暦"
                                 << "23/01/01～"
                                 << "24/01/01～";
        QTest::newRow("era") << "和暦"
                             << "R05/01/01～"
                             << "R06/01/01～";
    }
    // 2023-01-01 to 2024-01-20 is 385 days, which is more than the 366 that stepsByLength still
    // counts in weeks, so the bars are weeks.
    void weekLabelsDifferAcrossYears() {
        QFETCH(QString, nengo);
        Conditions c;
        c.from = QDate(2023, 1, 1);
        c.to = QDate(2024, 1, 20);
        Figures f;
        QVERIFY(stats::compute(*data_, c, nengo, &f));
        QCOMPARE(f.step, stats::Step::Week);
        QStringList labels;
        for (const stats::Bar& b : f.overTime) {
            QVERIFY2(!labels.contains(b.label), qPrintable(b.label));
            labels << b.label;
        }
        QTEST(labels.front(), "firstBar");
        // Bar 0 is the lone Sunday 2023-01-01 and bar 1 is Monday 2023-01-02. 52 weeks later, bar
        // 53 is Monday 2024-01-01, whose month and day repeat bar 0's, so only the year tells the
        // two labels apart.
        QTEST(labels.at(1 + 52), "yearOn");
    }

    // The rows pin the boundaries: up to 92 days reads in days, 93 switches to weeks, a 366-day
    // leap year stays in weeks, and 731 days reads in months.
    void stepsByLength_data() {
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("step");
        QTest::newRow("a day") << 1 << int(stats::Step::Day);
        QTest::newRow("three months") << 92 << int(stats::Step::Day);
        QTest::newRow("a day more") << 93 << int(stats::Step::Week);
        QTest::newRow("a leap year") << 366 << int(stats::Step::Week);
        QTest::newRow("two years") << 731 << int(stats::Step::Month);
    }
    void stepsByLength() {
        QFETCH(int, days);
        QTEST(int(stats::stepFor(days)), "step");
    }

    // The summary's "most common" lines name what was entered most: calls
    // with nothing entered stay counted in the tables but never lead.
    void summaryNamesTheMostCommonEntered_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("labels"); // most calls first, as counted
        QTest::addColumn<QString>("shown");
        // The label compute gives to calls with nothing entered; the cases put it at the front or
        // in second place.
        const QString none = stats::noEntry();
        // Each summary line gets the same four cases. Its UTF-8 bytes prefix the row names, which
        // keeps the rows of the three lines distinct.
        for (const QString line : {"最も多い用件1", "最も多い用件2", "最も多い担当"}) {
            const QByteArray name = line.toUtf8();
            QTest::newRow(name + ", nothing entered leads")
                << line << QStringList{none, "見積", "修理"} << "見積（3件）";
            QTest::newRow(name + ", entered leads")
                << line << QStringList{"見積", none} << "見積（5件）";
            QTest::newRow(name + ", only nothing entered") << line << QStringList{none} << "-";
            QTest::newRow(name + ", no calls") << line << QStringList{} << "-";
        }
    }
    void summaryNamesTheMostCommonEntered() {
        QFETCH(QString, line);
        QFETCH(QStringList, labels);
        QFETCH(QString, shown);
        QVector<stats::Count> counts;
        for (int i = 0; i < labels.size(); ++i) {
            // Counts fall 5, 3, 1 down the list. When nothing entered leads with 5, the next
            // label's 3 is shown as 見積（3件）; when 見積 leads, it shows 5.
            counts.push_back({labels[i], 5 - 2 * i});
        }
        Figures f;
        (line == "最も多い担当"    ? f.staff
         : line == "最も多い用件1" ? f.purpose1
                                   : f.purpose2) = counts;
        // If summaryLines has no line with this heading, the value stays "(missing)" and the
        // comparison fails.
        QString got = "(missing)";
        for (const auto& [label, value] : stats::summaryLines(f)) {
            if (label == line) {
                got = value;
            }
        }
        QCOMPARE(got, shown);
    }
};

// Starts the tests with a QCoreApplication, with no widgets shown.
QTEST_GUILESS_MAIN(TestFigures)
#include "tst_figures.moc"
