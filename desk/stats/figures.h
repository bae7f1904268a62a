#pragma once
// The figures of the statistics screen: how many calls came in per day (or
// week or month), per weekday and hour, from which customers, for which
// purposes, taken by whom, and from what kind of number. Each is counted by
// the database engine with grouping, so a year of calls never passes
// through memory one by one.

#include <QDate>
#include <QString>
#include <QVector>
#include <array>
#include <optional>

namespace core::db {
class Database;
}

namespace stats {

// The call list's conditions; an empty one does not narrow.
struct Conditions {
    QString customer;
    std::optional<QDate> from;
    std::optional<QDate> to;
    QString staff; // "なし" narrows nothing, as on the call list
    QString purpose1;
    QString purpose2;
};

enum class Step { Day, Week, Month };

// One bar of the calls over time: the calls of the days from start to end.
struct Bar {
    QDate start;
    QDate end;
    QString label;
    int calls = 0;
    int done = 0;
    int notDone() const { return calls - done; }
};

struct Count {
    QString label;
    int calls = 0;
};

// The kinds of caller, in the order they are shown.
enum Kind { Registered, Unregistered, Withheld, PublicPhone, KindCount };
QString kindLabel(int kind);

// The label of a call whose staff or purpose was never entered.
QString noEntry();

inline constexpr int kTopCallers = 20;

struct Figures {
    // The period counted: the conditions' dates, or the first and the last
    // call's day where a date was left empty; null when there is no call.
    QDate first;
    QDate last;
    Step step = Step::Day;
    int calls = 0;
    int done = 0;
    QVector<Bar> overTime; // every step of the period, empty ones included
    // Calls by weekday (0 = Sunday, as the old engine counted) and hour.
    std::array<std::array<int, 24>, 7> weekHour{};
    QVector<Count> topCallers; // registered customers, most calls first
    QVector<Count> purpose1;   // most calls first, "未入力" among them
    QVector<Count> purpose2;
    QVector<Count> staff;
    std::array<int, KindCount> kinds{};
};

// The step of the calls-over-time chart for a period of that many days:
// days up to three months, weeks up to a year and a bit, months beyond.
Step stepFor(int days);

// Counts the calls of the call log 着信履歴 of data that meet the
// conditions; dates print in the style of the 年号 setting. False with
// *error when a query fails.
bool compute(core::db::Database& data, const Conditions& conditions, const QString& nengo,
             Figures* out, QString* error = nullptr);

// The weekday names, Sunday first.
QString weekdayName(int weekday);

} // namespace stats
