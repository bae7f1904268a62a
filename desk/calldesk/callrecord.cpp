/*
 * Writes to and corrects the 着信履歴 call log through the database. logArrival hands the row to the
 * shared log writer. reEntry gives a newly registered customer the unregistered calls that came
 * from that customer's numbers, inside one transaction. deleteCall removes the logged call
 * matching a given name and time.
 */
#include "calldesk/callrecord.h"

#include "callerid/decoder.h"
#include "core/calllog.h"
#include "core/db/database.h"

#include <QStringList>

namespace desk {

using core::db::Recordset;
using core::db::Status;

CallRecord::CallRecord(core::db::Database& data)
    : data_(data) {}

QVariant CallRecord::logArrival(const QDateTime& moment, const QString& number, qint32 code,
                                const QString& name) {
    return core::calllog::writeArrival(data_, moment, number, code, name);
}

Status CallRecord::reEntryCalls(const QString& name, qint32 code) {
    // An empty name or a zero code changes nothing and returns a default Status.
    if (name.isEmpty() || code == 0) {
        return {};
    }
    QStringList numbers;
    // All the numbers are collected first, and only then updated.
    for (Recordset rs = data_.openRecordset(QStringLiteral("select * from 電話番号 where 名称 = ?"),
                                            Recordset::Kind::Snapshot, {name});
         !rs.eof(); rs.moveNext()) {
        const QVariant v = rs.field(QStringLiteral("電話番号"));
        const QString n = v.isNull() ? QString() : v.toString();
        // A marker stored in earlier days names no caller: the withheld and
        // public calls of others stay unregistered.
        if (!n.isEmpty() && !callerid::isMarker(n)) {
            numbers << n;
        }
    }
    for (const QString& n : std::as_const(numbers)) {
        if (Status st = data_.execute(
                QStringLiteral("update 着信履歴 set 名称 = ?, code = ? where 電話番号 = ? "
                               "and 名称 = '名称未登録'"),
                {name, code, n});
            !st) {
            // The first failing update stops the loop and returns its status, so reEntry never
            // commits.
            return st;
        }
    }
    return {};
}

Status CallRecord::reEntry(const QString& name, qint32 code) {
    core::db::Transaction tx(data_);
    Status st = reEntryCalls(name, code);
    // The commit happens only when every update succeeded.
    if (st) {
        st = tx.commit();
    }
    return st;
}

Status CallRecord::deleteCall(const QString& name, const QDateTime& moment) {
    return data_.execute(QStringLiteral("delete * from 着信履歴 where 名称 = ? and 日付 = ?"),
                         {name, moment});
}

} // namespace desk
