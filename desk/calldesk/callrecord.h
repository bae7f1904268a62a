#pragma once
// The writes of the desk's call record without the desk: an arrival logged,
// a customer's earlier unregistered calls put under its name, and one call
// deleted from the log. FrmCti wires these to its fields and boxes.

#include "core/db/dberror.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace core::db {
class Database;
}

namespace desk {

class CallRecord {
public:
    explicit CallRecord(core::db::Database& data);

    // The arrival written as the office's line service writes it; the code
    // written, or an invalid QVariant when the write failed.
    QVariant logArrival(const QDateTime& moment, const QString& number, qint32 code,
                        const QString& name);
    // The calls logged as "名称未登録" from the customer's stored numbers
    // put under the customer. Nothing for an empty name or code 0. The
    // caller holds the transaction.
    core::db::Status reEntryCalls(const QString& name, qint32 code);
    // The same in a transaction of its own: all of them or none.
    core::db::Status reEntry(const QString& name, qint32 code);
    // The customer's call of that moment out of the log.
    core::db::Status deleteCall(const QString& name, const QDateTime& moment);

private:
    core::db::Database& data_;
};

} // namespace desk
