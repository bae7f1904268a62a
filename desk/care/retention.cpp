#include "care/retention.h"

#include "core/db/database.h"
#include "core/fold.h"

#include <QLocale>

namespace care {

std::optional<QDateTime> retentionCutoff(const QString& setting, const QDate& today) {
    // The settings screen stores these texts; an old file may hold them in
    // the other width, which reads the same.
    const QString k = core::fold::key(setting.trimmed());
    QDate first;
    if (k == core::fold::key(u"1週間より前は削除")) {
        first = today.addDays(-7);
    } else if (k == core::fold::key(u"１ヶ月より前は削除")) {
        first = today.addMonths(-1);
    } else if (k == core::fold::key(u"３ヶ月より前は削除")) {
        first = today.addMonths(-3);
    } else {
        return std::nullopt; // "自動削除しない", empty, or unknown: nothing goes
    }
    return QDateTime(first, QTime(0, 0));
}

RetentionOutcome runRetention(core::db::Database& data, const QString& setting,
                              const QDateTime& now, RetentionRun* run) {
    const auto cutoff = retentionCutoff(setting, now.date());
    if (!cutoff) {
        return RetentionOutcome::Off;
    }
    core::db::Transaction tx(data);
    if (!tx.active()) {
        return RetentionOutcome::Failed;
    }
    // Taken before the record is read, so a desk that waits its turn sees
    // the record of the desk before it.
    bool mine = false;
    if (!data.tryUnitLock(QStringLiteral("履歴自動削除"), &mine)) {
        return RetentionOutcome::Failed;
    }
    if (!mine) {
        return RetentionOutcome::Busy;
    }
    const QDateTime dayStart(now.date(), QTime(0, 0));
    const QVariant done = data.scalar(
        QStringLiteral(
            "select count(*) from 履歴自動削除記録 where 実行日時 >= ? and 実行日時 < ?"),
        {dayStart, dayStart.addDays(1)});
    if (done.isNull()) {
        return RetentionOutcome::Failed; // no record table: better nothing than every day
    }
    if (done.toLongLong() > 0) {
        return RetentionOutcome::AlreadyDone;
    }
    if (!data.execute(QStringLiteral("delete * from 着信履歴 where 日付 < ? and 済 = True"),
                      {*cutoff})) {
        return RetentionOutcome::Failed;
    }
    const qint64 deleted = data.rowsAffected();
    if (!data.execute(
            QStringLiteral("insert into 履歴自動削除記録 (実行日時, 期間, 件数) values (?, ?, ?)"),
            {now, setting, deleted}) ||
        !tx.commit()) {
        return RetentionOutcome::Failed;
    }
    if (run) {
        *run = {now, setting, deleted};
    }
    return RetentionOutcome::Done;
}

std::optional<RetentionRun> lastRetention(core::db::Database& data) {
    core::db::Recordset rs = data.openRecordset(
        QStringLiteral("select TOP 1 * from 履歴自動削除記録 order by 実行日時 DESC"));
    if (!rs.isOpen() || rs.eof()) {
        return std::nullopt;
    }
    const QVariant period = rs.field(QStringLiteral("期間"));
    return RetentionRun{rs.field(QStringLiteral("実行日時")).toDateTime(),
                        period.isNull() ? QString() : period.toString(),
                        rs.field(QStringLiteral("件数")).toLongLong()};
}

QString retentionInfoText(core::db::Database* data) {
    const auto last = data ? lastRetention(*data) : std::nullopt;
    if (!last) {
        return QStringLiteral("着信履歴の自動削除: まだ行われていません");
    }
    return QStringLiteral("着信履歴の自動削除: %1 に %2 件削除 (%3)")
        .arg(last->at.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")),
             QLocale(QLocale::Japanese).toString(last->deleted), last->period);
}

std::function<QDateTime()>& RetentionSchedule::clock() {
    static std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    return now;
}

RetentionSchedule::RetentionSchedule(std::function<core::db::Database*()> data,
                                     std::function<QString()> setting, QObject* parent)
    : QObject(parent)
    , data_(std::move(data))
    , setting_(std::move(setting)) {
    timer_.setSingleShot(true);
    // Coarse timers may fire a little early; the run itself checks the day.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { start(); });
}

qint64 RetentionSchedule::untilNextRun() const {
    const QDateTime now = clock()();
    const QDateTime next(now.date().addDays(1), QTime(0, 0, 1));
    return std::max<qint64>(1000, now.msecsTo(next));
}

void RetentionSchedule::start() {
    runNow();
    timer_.start(static_cast<int>(std::min<qint64>(untilNextRun(), 24LL * 3600 * 1000 + 1000)));
}

void RetentionSchedule::runNow() {
    if (core::db::Database* db = data_ ? data_() : nullptr) {
        // Nothing was deleted; the next start or midnight tries again, and
        // the Info tab still names the last run that did.
        if (runRetention(*db, setting_ ? setting_() : QString(), clock()()) ==
            RetentionOutcome::Failed) {
            qWarning("履歴自動削除: %s", qPrintable(db->lastError()));
        }
    }
}

} // namespace care
