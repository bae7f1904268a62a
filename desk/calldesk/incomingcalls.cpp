/*
 * Fills the work list w着信表示 from the 着信履歴 log in the data file, and deletes one call from both.
 * read empties the list and copies the chosen period into it, newest first, in one transaction.
 * The rowversion column is copied only when both tables have it. deleteCall removes the log row
 * first, and removes the list row only if that succeeded.
 */
#include "calldesk/incomingcalls.h"

#include "core/db/database.h"
#include "core/fold.h"
#include "core/schema.h"

#include <QDateTime>

namespace desk {
namespace {

using core::db::Status;

bool hasVersions(core::db::Database& db, const QString& table) {
    for (const core::db::FieldDef& f : db.tableDef(table).fields()) {
        // Names are compared folded, so a difference in case or width still counts as the version
        // field.
        if (core::fold::key(f.name) == core::fold::key(core::schema::kRowVersion)) {
            return true;
        }
    }
    return false;
}

} // namespace

IncomingCalls::IncomingCalls(core::db::Database& work, core::db::Database& data, QString dataFile)
    : work_(work)
    , data_(data)
    , dataFile_(std::move(dataFile)) {}

// With today the 10th, "３日以内分" gives the 8th and "１週間以内分" gives the 4th; any other text gives
// today itself.
QDate IncomingCalls::firstDay(const QString& period, const QDate& today) {
    if (period == QStringLiteral("３日以内分")) {
        return today.addDays(-2);
    }
    if (period == QStringLiteral("１週間以内分")) {
        return today.addDays(-6);
    }
    return today;
}

bool IncomingCalls::listHasVersions() const {
    return hasVersions(work_, QStringLiteral("w着信表示"));
}

Status IncomingCalls::read(const QString& period, const QDate& today) {
    core::db::Transaction tx(work_);
    // If this fails, no later step runs and nothing is committed.
    Status st = work_.execute(QStringLiteral("delete * from w着信表示"));
    const bool versions = listHasVersions() && hasVersions(data_, QStringLiteral("着信履歴"));
    // One statement copies the period, newest first, from the log.
    if (st) {
        // Quotes in the file path are doubled because the path sits inside a quoted literal. 時間
        // gets the time characters of 日付 placed on the 1899-12-30 base date.
        st = work_.execute(
            QStringLiteral(
                "insert into w着信表示 (日付, code, 日付時間, 時間, 名称, 電話番号, 用件1, 用件2, "
                "用件メモ, 担当, 済, 新規%2) select DateValue(日付), code, 日付, "
                "'1899-12-30 ' & substr(日付, 12, 8), 名称, 電話番号, 用件1, 用件2, 用件メモ, "
                "担当, "
                "済, False%2 from 着信履歴 in '%1' where 日付 > ? order by 日付 DESC;")
                .arg(QString(dataFile_).replace(QLatin1Char('\''), QLatin1String("''")),
                     versions ? QStringLiteral(", rowversion") : QString()),
            {QDateTime(firstDay(period, today), QTime(0, 0))});
    }
    if (st) {
        st = tx.commit();
    }
    return st;
}

Status IncomingCalls::deleteCall(const QVariant& code, const QDate& day, const QTime& time) {
    Status st = data_.execute(QStringLiteral("delete * from 着信履歴 where 日付 = ? and code = ?"),
                              {QDateTime(day, time), code});
    if (st) {
        // The list keeps the day at midnight and the time separately, as read stored them.
        st = work_.execute(
            QStringLiteral("delete * from w着信表示 where 日付 = ? and 時間 = ? and code = ?"),
            {QDateTime(day, QTime(0, 0)), time, code});
    }
    return st;
}

} // namespace desk
