#pragma once
// 履歴自動削除: once a day the call log loses its calls older than the
// chosen period. Calls not yet marked 済 stay, whatever their age. Every run
// that deletes is recorded in the data database, which also tells a later
// start on the same day (of this desk or another on the same file) that the
// day's run is done.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

namespace core::db {
class Database;
}

namespace care {

// The first moment that is kept for a setting on a day: calls before it go.
// None for "自動削除しない", an empty or an unknown setting.
std::optional<QDateTime> retentionCutoff(const QString& setting, const QDate& today);

struct RetentionRun {
    QDateTime at;   // when it ran
    QString period; // the setting it ran with
    qint64 deleted = 0;
};

enum class RetentionOutcome {
    Off,         // the setting deletes nothing
    AlreadyDone, // this day's run is recorded
    Done,        // deleted (possibly nothing) and recorded
    Busy,        // another desk of the office is running it right now
    Failed,      // nothing deleted: the log or the record could not be written
};

// Deletes in one unit of work, together with its record; the day's second
// run finds the record and deletes nothing. In an office one desk at a time
// runs it: the others find it taken and leave it to that desk.
RetentionOutcome runRetention(core::db::Database& data, const QString& setting,
                              const QDateTime& now, RetentionRun* run = nullptr);

// The latest recorded run, if any.
std::optional<RetentionRun> lastRetention(core::db::Database& data);
// The Info tab's line for it.
QString retentionInfoText(core::db::Database* data);

// Runs the deletion at start and again each midnight while the program runs.
class RetentionSchedule : public QObject {
public:
    // data: the data database of the run; setting: read at each run, so that
    // a changed setting acts from the next run.
    RetentionSchedule(std::function<core::db::Database*()> data, std::function<QString()> setting,
                      QObject* parent = nullptr);
    // The moment the schedule goes by; tests set their own.
    static std::function<QDateTime()>& clock();

    // Runs now and arms the timer for the next midnight.
    void start();
    // Milliseconds from now to just after the next midnight.
    qint64 untilNextRun() const;
    const QTimer& timer() const { return timer_; }

private:
    void runNow();
    std::function<core::db::Database*()> data_;
    std::function<QString()> setting_;
    QTimer timer_;
};

} // namespace care
