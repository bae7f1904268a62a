#include "stats/figures.h"

#include "callerid/decoder.h"

#include "core/dateformat.h"
#include "core/db/database.h"
#include "core/fold.h"

#include <QHash>
#include <algorithm>
#include <future>

namespace stats {
namespace {

using core::db::Database;
using core::db::Recordset;

// The call list's conditions as a where clause with its values.
struct Where {
    QString sql;
    QVariantList params;
    void add(const QString& condition, const QVariant& value = {}) {
        sql += (sql.isEmpty() ? QStringLiteral(" where ") : QStringLiteral(" and ")) + condition;
        if (value.isValid()) {
            params << value;
        }
    }
};

Where whereOf(const Conditions& c) {
    Where w;
    if (!c.customer.isEmpty()) {
        w.add(QStringLiteral("名称 = ?"), c.customer);
    }
    if (c.from) {
        w.add(QStringLiteral("日付 >= ?"), QDateTime(*c.from, QTime(0, 0, 0)));
    }
    if (c.to) {
        w.add(QStringLiteral("日付 <= ?"), QDateTime(*c.to, QTime(23, 59, 59)));
    }
    if (!c.staff.isEmpty() && c.staff != QStringLiteral("なし")) {
        w.add(QStringLiteral("担当 = ?"), c.staff);
    }
    if (!c.purpose1.isEmpty()) {
        w.add(QStringLiteral("用件1 = ?"), c.purpose1);
    }
    if (!c.purpose2.isEmpty()) {
        w.add(QStringLiteral("用件2 = ?"), c.purpose2);
    }
    return w;
}

QString orNoEntry(const QVariant& v) {
    const QString s = v.isNull() ? QString() : v.toString();
    return s.isEmpty() ? noEntry() : s;
}

// Counts by label, labels that fold alike counted as one under the
// spelling with the most calls.
class Tally {
public:
    void add(const QString& label, int calls) {
        Entry& e = byKey_[core::fold::key(label)];
        e.calls += calls;
        int& spelling = e.spellings[label];
        spelling += calls;
        if (e.label.isEmpty() || spelling > e.spellings.value(e.label)) {
            e.label = label;
        }
    }
    // Most calls first; equal counts in the order of their labels.
    QVector<Count> sorted() const {
        QVector<Count> out;
        out.reserve(byKey_.size());
        for (const Entry& e : byKey_) {
            out.push_back({e.label, e.calls});
        }
        std::sort(out.begin(), out.end(), [](const Count& a, const Count& b) {
            return a.calls != b.calls ? a.calls > b.calls : a.label < b.label;
        });
        return out;
    }

private:
    struct Entry {
        QString label;
        int calls = 0;
        QHash<QString, int> spellings;
    };
    QHash<QString, Entry> byKey_;
};

QDate mondayOf(const QDate& d) {
    return d.addDays(1 - d.dayOfWeek());
}

bool failed(Database& db, const Recordset& rs, QString* error) {
    if (rs.isOpen()) {
        return false;
    }
    if (error) {
        *error = db.lastError();
    }
    return true;
}

// Calls per day and hour: the calls over time and the weekday × hour grid
// both fold these few thousand groups.
struct DayHour {
    QDate day;
    int hour;
    int calls;
    int done;
};

// The day and hour of a stored moment's leading "yyyy-MM-dd hh"; a day
// stored alone is its midnight. False for anything else.
bool dayHourOf(const QString& text, QDate* day, int* hour) {
    auto num = [&text](int at, int len) {
        int v = 0;
        for (int i = at; i < at + len; ++i) {
            if (i >= text.size() || text[i].unicode() < '0' || text[i].unicode() > '9') {
                return -1;
            }
            v = v * 10 + (text[i].unicode() - '0');
        }
        return v;
    };
    if (text.size() < 10 || text[4] != QLatin1Char('-') || text[7] != QLatin1Char('-')) {
        return false;
    }
    *day = QDate(num(0, 4), num(5, 2), num(8, 2));
    *hour = text.size() >= 13 ? num(11, 2) : 0;
    return day->isValid() && *hour >= 0 && *hour <= 23;
}

// Grouped by the stored text's first thirteen characters, the day and the
// hour in one short key: a year of calls is sorted once on it, with no
// function of the engine's own called per call.
bool readDayHours(Database& data, const Where& w, QVector<DayHour>* out, QString* error) {
    Recordset rs = data.openRecordset(
        QStringLiteral("select substr(日付, 1, 13) as 時台, count(*) as 件数, "
                       "sum(case when 済 then 1 else 0 end) as 済件数 from 着信履歴") +
            w.sql + QStringLiteral(" group by substr(日付, 1, 13)"),
        Recordset::Kind::Snapshot, w.params);
    if (failed(data, rs, error)) {
        return false;
    }
    for (; !rs.eof(); rs.moveNext()) {
        const QVariant key = rs.field(QStringLiteral("時台"));
        QDate day;
        int hour = 0;
        // A call without a moment belongs to no day.
        if (key.isNull() || !dayHourOf(key.toString(), &day, &hour)) {
            continue;
        }
        out->push_back({day, hour, rs.field(QStringLiteral("件数")).toInt(),
                        rs.field(QStringLiteral("済件数")).toInt()});
    }
    return true;
}

// The registered customers who called most, by customer code: whole
// numbers group far faster than folded names. The name is any one the
// calls were logged under, picked as stored: picking by the fold would
// compare folded names on every call.
bool readTopCallers(Database& data, const Where& w, QVector<Count>* out, QString* error) {
    Recordset rs = data.openRecordset(
        QStringLiteral("select top %1 code, max(名称 collate binary) as 名称, count(*) as 件数 "
                       "from 着信履歴")
                .arg(kTopCallers) +
            w.sql + (w.sql.isEmpty() ? QStringLiteral(" where ") : QStringLiteral(" and ")) +
            QStringLiteral("code <> 0 group by code order by count(*) DESC, code"),
        Recordset::Kind::Snapshot, w.params);
    if (failed(data, rs, error)) {
        return false;
    }
    for (; !rs.eof(); rs.moveNext()) {
        out->push_back({orNoEntry(rs.field(QStringLiteral("名称"))),
                        rs.field(QStringLiteral("件数")).toInt()});
    }
    return true;
}

struct Breakdown {
    Tally purpose1, purpose2, staff;
    std::array<int, KindCount> kinds{};
};

// Purposes, staff and kinds of caller from one grouping: their
// combinations are few, the calls many. The engine groups the texts as
// stored, which is several times faster than by their folded form; the
// few groups are then merged the way the desk compares texts, so "用件１"
// and "用件1" still count as one. A withheld or public call is one whose
// number is the marker itself, as the desk tells them apart everywhere.
bool readBreakdown(Database& data, const Where& w, Breakdown* out, QString* error) {
    Recordset rs = data.openRecordset(
        QStringLiteral("select 用件1 collate binary as 用件1, 用件2 collate binary as 用件2, "
                       "担当 collate binary as 担当, case when 電話番号 collate binary in "
                       "('999999', '非通知') then %1 when 電話番号 collate binary in ('888888', "
                       "'公衆電話') then %2 when code <> 0 then %3 else %4 end as 区分, "
                       "count(*) as 件数 from 着信履歴")
                .arg(Withheld)
                .arg(PublicPhone)
                .arg(Registered)
                .arg(Unregistered) +
            w.sql + QStringLiteral(" group by 1, 2, 3, 4"),
        Recordset::Kind::Snapshot, w.params);
    if (failed(data, rs, error)) {
        return false;
    }
    for (; !rs.eof(); rs.moveNext()) {
        const int n = rs.field(QStringLiteral("件数")).toInt();
        out->purpose1.add(orNoEntry(rs.field(QStringLiteral("用件1"))), n);
        out->purpose2.add(orNoEntry(rs.field(QStringLiteral("用件2"))), n);
        out->staff.add(orNoEntry(rs.field(QStringLiteral("担当"))), n);
        const int kind = rs.field(QStringLiteral("区分")).toInt();
        if (kind >= 0 && kind < KindCount) {
            out->kinds[kind] += n;
        }
    }
    return true;
}

// Runs a reading on a connection of its own to the same data, beside the
// caller's thread; the caller waits for it. Each grouping costs a sort of
// every call of the period, and a second processor halves the wait.
template <typename F> std::future<bool> beside(const Database& data, F read, QString* error) {
    // Connecting is a reading of its own (the schema): it runs beside too.
    return std::async(std::launch::async, [&data, read, error] {
        QString openError;
        auto own = data.another(&openError);
        if (!own) {
            *error = openError;
            return false;
        }
        return read(*own);
    });
}

} // namespace

QString kindLabel(int kind) {
    switch (kind) {
    case Registered:
        return QStringLiteral("登録済");
    case Unregistered:
        return QStringLiteral("名称未登録");
    case Withheld:
        return callerid::kWithheldText;
    case PublicPhone:
        return callerid::kPublicPhoneText;
    default:
        return {};
    }
}

QString noEntry() {
    return QStringLiteral("未入力");
}

QString weekdayName(int weekday) {
    static const char* const names[] = {"日", "月", "火", "水", "木", "金", "土"};
    return weekday >= 0 && weekday < 7 ? QString::fromUtf8(names[weekday]) : QString();
}

Step stepFor(int days) {
    if (days <= 92) {
        return Step::Day;
    }
    return days <= 400 ? Step::Week : Step::Month;
}

bool compute(Database& data, const Conditions& conditions, const QString& nengo, Figures* out,
             QString* error) {
    Figures f;
    const Where w = whereOf(conditions);

    // The three groupings run side by side, each on its own connection,
    // unless the caller is inside a unit of work the others would not see.
    QVector<DayHour> dayHours;
    QVector<Count> top;
    Breakdown breakdown;
    QString topError, breakdownError;
    bool ok = true;
    if (data.transactionDepth() == 0) {
        auto topRead = beside(
            data,
            [&w, &top, &topError](Database& db) { return readTopCallers(db, w, &top, &topError); },
            &topError);
        auto breakdownRead = beside(
            data,
            [&w, &breakdown, &breakdownError](Database& db) {
                return readBreakdown(db, w, &breakdown, &breakdownError);
            },
            &breakdownError);
        ok = readDayHours(data, w, &dayHours, error);
        const bool topOk = topRead.get();
        const bool breakdownOk = breakdownRead.get();
        if (ok && !(topOk && breakdownOk)) {
            if (error) {
                *error = topOk ? breakdownError : topError;
            }
            ok = false;
        }
    } else {
        ok = readDayHours(data, w, &dayHours, error) && readTopCallers(data, w, &top, error) &&
             readBreakdown(data, w, &breakdown, error);
    }
    if (!ok) {
        return false;
    }
    f.topCallers = std::move(top);
    f.purpose1 = breakdown.purpose1.sorted();
    f.purpose2 = breakdown.purpose2.sorted();
    f.staff = breakdown.staff.sorted();
    f.kinds = breakdown.kinds;

    QDate firstCall, lastCall;
    for (const DayHour& d : dayHours) {
        if (!firstCall.isValid() || d.day < firstCall) {
            firstCall = d.day;
        }
        if (!lastCall.isValid() || d.day > lastCall) {
            lastCall = d.day;
        }
    }
    f.first = conditions.from ? *conditions.from : firstCall;
    f.last = conditions.to ? *conditions.to : lastCall;
    if (f.first.isValid() && !f.last.isValid()) {
        f.last = f.first; // from a day on, with no call since
    } else if (!f.first.isValid() && f.last.isValid()) {
        f.first = f.last;
    }

    if (f.first.isValid() && f.first <= f.last) {
        f.step = stepFor(int(f.first.daysTo(f.last)) + 1);
        const bool western = core::dates::westernYears(nengo);
        const QString month = western ? QStringLiteral("yyyy/mm") : QStringLiteral("gee/mm");
        // Weeks of a period that crosses a new year carry the year: a chart's
        // categories must differ, and a week from a Sunday and one from a
        // Monday a year later would both read "01/01～".
        const QString week = f.first.year() == f.last.year() ? QStringLiteral("mm/dd～")
                             : western                       ? QStringLiteral("yy/mm/dd～")
                                                             : QStringLiteral("gee/mm/dd～");
        QDate start = f.first;
        while (start <= f.last) {
            Bar b;
            b.start = start;
            switch (f.step) {
            case Step::Day:
                b.end = start;
                b.label = core::dates::format(start, QStringLiteral("mm/dd"));
                break;
            case Step::Week:
                b.end = mondayOf(start).addDays(6);
                b.label = core::dates::format(start, week);
                break;
            case Step::Month:
                b.end = QDate(start.year(), start.month(), start.daysInMonth());
                b.label = core::dates::format(start, month);
                break;
            }
            b.end = std::min(b.end, f.last);
            f.overTime.push_back(b);
            start = b.end.addDays(1);
        }
    }
    auto barOf = [&](const QDate& day) -> int {
        if (f.overTime.isEmpty() || day < f.first || day > f.last) {
            return -1;
        }
        switch (f.step) {
        case Step::Day:
            return int(f.first.daysTo(day));
        case Step::Week:
            return int(mondayOf(f.first).daysTo(day) / 7);
        case Step::Month:
            return (day.year() - f.first.year()) * 12 + day.month() - f.first.month();
        }
        return -1;
    };
    for (const DayHour& d : dayHours) {
        f.calls += d.calls;
        f.done += d.done;
        f.weekHour[d.day.dayOfWeek() % 7][d.hour] += d.calls;
        const int bar = barOf(d.day);
        if (bar >= 0 && bar < f.overTime.size()) {
            f.overTime[bar].calls += d.calls;
            f.overTime[bar].done += d.done;
        }
    }

    *out = std::move(f);
    return true;
}

} // namespace stats
