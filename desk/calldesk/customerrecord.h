#pragma once
// The desk's customer record without the panel: a customer stored with its
// numbers and its earlier calls in one transaction, against the versions the
// panel read, and a customer deleted with its numbers. FrmCti asks its
// questions and shows the outcome.

#include "calldesk/customernumbers.h"
#include "core/db/dberror.h"

#include <QString>
#include <QVariant>

namespace core::db {
class Database;
}

namespace desk {

class CustomerRecord {
public:
    // The panel's own fields, as typed.
    struct Fields {
        QString name, ふりがな, 郵便番号, 住所1, 住所2, 敬称, Email, 顧客メモ;
    };
    // The versions of the rows the panel shows, as they were read: storing
    // expects them, so that it never writes over a change another desk made
    // since.
    struct Shown {
        qint32 code = 0; // the customer shown (0: none)
        QVariant customer;
        CustomerNumbers::Versions numbers; // by CustomerNumbers::key()
    };
    // Customer: the panel stored. NumbersAttached: the name is a stored
    // customer the panel did not show; only the numbers were added to it.
    // Refused: another desk changed a row since the panel showed it;
    // nothing was stored. Busy: the registration could not take its turn
    // (lockError says why); nothing was stored.
    enum class Outcome { Customer, NumbersAttached, Refused, Busy };
    struct Result {
        Outcome outcome = Outcome::Customer;
        qint32 code = 0; // the customer's code, stored or refused
        core::db::Status status;
        QString lockError;
    };

    CustomerRecord(core::db::Database& work, core::db::Database& data, QString dataFile);

    // Stores the customer of that name: the fields (shownCode: the code the
    // panel showed), the numbers' rows, the phone names learnt where the
    // settings say so, and its earlier unregistered calls put under it; all
    // of it or nothing.
    Result store(const QString& name, const Fields& fields, const QString& shownCode,
                 const CustomerNumbers::Rows& numbers, const Shown& shown);

    // Whether the call log names the customer: such a customer is not deleted.
    bool hasCalls(const QString& name) const;
    // The customer and its numbers out of the file, together or not at all.
    core::db::Status remove(const QString& name);

private:
    core::db::Database& work_;
    core::db::Database& data_;
    QString dataFile_;
};

} // namespace desk
