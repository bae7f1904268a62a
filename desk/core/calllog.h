#pragma once
// A call taken in, written into the call log (着信履歴): the one write that
// the desk's intake and the office's line service share, and the notice that
// tells an office's desks a call was logged.

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>

namespace core::db {
class Database;
}

namespace core::calllog {

// The log row of `moment` gets the caller: added, or, when that moment
// already has a row, updated with this caller's code, name and number. The
// code written is 0 for an unregistered caller; it is returned, or an
// invalid QVariant when the write failed.
QVariant writeArrival(db::Database& data, const QDateTime& moment, const QString& number,
                      const QVariant& code, const QString& name);

enum class Outcome {
    Written,      // the call is now in the log
    AlreadyThere, // a retry: the call was logged before
    Failed,       // not written; the caller keeps it and tries again
};

// The line service's write: a call's moment and number are its identity,
// so writing the same call twice leaves one row. A moment that holds
// another caller's call moves this call to the next free second (*moment
// is updated); `beforeCommit` runs inside the unit of work once that moment
// is settled, and a false from it rolls the write back. Everything happens
// in one unit of work.
Outcome writeOnce(db::Database& data, QDateTime* moment, const QString& number,
                  const std::function<bool(const QDateTime&)>& beforeCommit = {});

// The office's desks hear of each logged call on this channel.
inline const QString kChannel = QStringLiteral("rbcti_call");
// The payload: the call's moment and number, "yyyy-MM-dd hh:mm:ss<TAB>number".
QString payload(const QDateTime& moment, const QString& number);
bool parsePayload(const QString& payload, QDateTime* moment, QString* number);

} // namespace core::calllog
