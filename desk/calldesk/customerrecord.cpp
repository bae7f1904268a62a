#include "calldesk/customerrecord.h"

#include "calldesk/callrecord.h"
#include "core/db/database.h"
#include "core/lookups.h"
#include "core/settings.h"

namespace desk {

using core::db::Recordset;
using core::db::Status;
using Kind = core::db::Recordset::Kind;

CustomerRecord::CustomerRecord(core::db::Database& work, core::db::Database& data, QString dataFile)
    : work_(work)
    , data_(data)
    , dataFile_(std::move(dataFile)) {}

CustomerRecord::Result CustomerRecord::store(const QString& name, const Fields& fields,
                                             const QString& shownCode,
                                             const CustomerNumbers::Rows& numbers,
                                             const Shown& shown) {
    Result r;
    // The customer, its numbers and the attribution of its earlier calls
    // are stored together or not at all.
    core::db::Transaction tx(data_);
    // Taken before anything is read: desks registering at the same moment
    // take turns, and the second finds the first one's customer. Another
    // desk holding it past the time-out stores nothing here.
    if (!data_.lockUntilCommit(core::kCustomerCodeLock)) {
        r.outcome = Outcome::Busy;
        r.lockError = data_.lastError();
        return r;
    }
    Recordset rs = data_.openRecordset(QStringLiteral("select * from 顧客マスタ where 名称 = ?"),
                                       Kind::Dynaset, {name});
    int firstNo = 1;
    // The versions the panel showed, when it showed this customer.
    const CustomerNumbers::Versions* shownNumbers = nullptr;
    if (rs.isOpen() && !rs.eof()) {
        r.code = rs.field(QStringLiteral("code")).toInt();
        // The panel stood for another customer or for none (an existing
        // name typed over "名称未登録"): its empty fields are not this
        // customer's, whose record stays as stored. Its numbers are added
        // after the ones it has.
        if (shownCode.trimmed().toInt() != r.code) {
            r.outcome = Outcome::NumbersAttached;
            firstNo = core::nextNumberNo(data_, r.code);
        } else {
            rs.edit();
            if (shown.code == r.code) {
                shownNumbers = &shown.numbers;
                rs.expectVersion(shown.customer);
            }
        }
    } else {
        // Desks registering at the same moment get different codes.
        r.code = core::nextCustomerCode(data_);
        rs = data_.openRecordset(QStringLiteral("select * from 顧客マスタ where code = ?"),
                                 Kind::Dynaset, {r.code});
        rs.addNew();
        rs.setField(QStringLiteral("code"), r.code);
    }
    Status& st = r.status;
    if (r.outcome == Outcome::Customer) {
        rs.setField(QStringLiteral("名称"), fields.name);
        rs.setField(QStringLiteral("ふりがな"), fields.ふりがな);
        rs.setField(QStringLiteral("郵便番号"), fields.郵便番号);
        rs.setField(QStringLiteral("住所1"), fields.住所1);
        rs.setField(QStringLiteral("住所2"), fields.住所2);
        rs.setField(QStringLiteral("敬称"), fields.敬称);
        rs.setField(QStringLiteral("Email"), fields.Email);
        rs.setField(QStringLiteral("顧客メモ"), fields.顧客メモ);
        st = rs.update();
        if (st.kind() == core::db::ErrorKind::Changed) {
            r.outcome = Outcome::Refused;
        }
    }
    rs.close();
    if (st) {
        st = CustomerNumbers(work_, data_, dataFile_)
                 .store(r.code, fields.name, numbers, firstNo, shownNumbers);
        if (st.kind() == core::db::ErrorKind::Changed) {
            r.outcome = Outcome::Refused;
        }
    }
    if (st && core::settings().電話名称登録) {
        for (const auto& [label, number] : numbers) {
            if (label.isEmpty()) {
                break;
            }
            core::EntryAutoCode(data_, core::settings(), QStringLiteral("電話名称"), label);
        }
    }
    if (st) {
        st = CallRecord(data_).reEntryCalls(fields.name, r.code);
    }
    if (st) {
        st = tx.commit();
    }
    // A refused registration leaves the transaction uncommitted: nothing of
    // it is stored, and the other desk's change stays whole.
    return r;
}

bool CustomerRecord::hasCalls(const QString& name) const {
    return data_.scalar(QStringLiteral("select count(*) from 着信履歴 where 名称 = ?"), {name})
               .toInt() > 0;
}

Status CustomerRecord::remove(const QString& name) {
    core::db::Transaction tx(data_);
    Status st = data_.execute(QStringLiteral("delete * from 顧客マスタ where 名称 = ?"), {name});
    if (st) {
        st = data_.execute(QStringLiteral("delete * from 電話番号 where 名称 = ?"), {name});
    }
    if (st) {
        st = tx.commit();
    }
    return st;
}

} // namespace desk
