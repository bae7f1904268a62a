#include "lists/customerlist.h"

#include "core/db/database.h"
#include "core/db/jetsql.h"
#include "core/lookups.h"
#include "core/schema.h"

namespace desk {

using core::db::Status;

CustomerList::CustomerList(core::db::Database& work, core::db::Database& data, QString dataFile)
    : work_(work)
    , data_(data)
    , dataFile_(std::move(dataFile)) {}

Status CustomerList::clear() {
    return work_.execute(QStringLiteral("delete * from w顧客マスタ"));
}

Status CustomerList::read(const QString& reading) {
    core::db::Transaction tx(work_);
    Status st = work_.execute(QStringLiteral("delete * from w顧客マスタ"));
    QString sql = QStringLiteral("insert into w顧客マスタ select * from 顧客マスタ  in ") +
                  core::jetsql::quoteText(dataFile_);
    QVariantList params;
    // The typed text keeps the layer's wildcards; the '*' makes it a prefix.
    if (!reading.isEmpty()) {
        sql += QStringLiteral(" where ふりがな like ?");
        params << reading + QLatin1Char('*');
    }
    if (st) {
        st = work_.execute(sql + QStringLiteral(" order by ふりがな,名称;"), params);
    }
    if (st) {
        st = tx.commit();
    }
    return st;
}

Status CustomerList::tickAll(bool on) {
    return work_.execute(QStringLiteral("update w顧客マスタ set チェック = ") +
                         (on ? QStringLiteral("True") : QStringLiteral("False")));
}

bool CustomerList::anyTicked() const {
    return work_.scalar(QStringLiteral("select count(*) from w顧客マスタ where チェック = True"))
               .toInt() > 0;
}

CustomerList::Deletion CustomerList::deleteTicked() {
    Deletion out;
    // By code, so a nameless one goes too, and with it every customer of
    // exactly its stored name (never one that differs only in width or
    // case).
    core::db::Transaction tx(data_);
    Status st = tx.begun();
    QList<qint32> tickedCodes;
    for (core::db::Recordset rs = work_.openRecordset(tickedRows()); rs.isOpen() && !rs.eof();
         rs.moveNext()) {
        const QVariant code = rs.field(QStringLiteral("code"));
        if (code.isNull()) {
            continue;
        }
        tickedCodes << code.toInt();
        // A customer another desk changed since the list was read is not
        // deleted with the change unseen: nothing is, and the list shows
        // it as it now is.
        if (rs.hasField(core::schema::kRowVersion)) {
            core::db::Recordset now =
                data_.openRecordset(QStringLiteral("select * from 顧客マスタ where code = ?"),
                                    core::db::Recordset::Kind::Snapshot, {code});
            if (now.isOpen() && !now.eof() && now.hasField(core::schema::kRowVersion) &&
                now.field(core::schema::kRowVersion).toLongLong() !=
                    rs.field(core::schema::kRowVersion).toLongLong()) {
                out.changedName = now.field(QStringLiteral("名称")).toString();
                out.refused = true;
                break;
            }
        }
    }
    if (out.refused) {
        tickedCodes.clear(); // none of them goes
    }
    for (qint32 code : core::sameNamedCustomers(data_, tickedCodes)) {
        if (st) {
            st = data_.execute(QStringLiteral("delete * from 顧客マスタ where code = ?"), {code});
        }
        if (st) {
            st = data_.execute(QStringLiteral("delete * from 電話番号 where code = ?"), {code});
        }
    }
    if (st) {
        st = tx.commit();
    }
    out.status = st;
    return out;
}

QList<int> CustomerList::exportCodes() const {
    QList<int> out;
    for (const char* where : {" where チェック = True", ""}) {
        auto rs = work_.openRecordset(QStringLiteral("select code from w顧客マスタ") +
                                      QString::fromUtf8(where));
        for (; !rs.eof(); rs.moveNext()) {
            out << rs.field(QStringLiteral("code")).toInt();
        }
        if (!out.isEmpty()) {
            break;
        }
    }
    return out;
}

QString CustomerList::tickedRows() {
    return QStringLiteral("select * from w顧客マスタ where チェック = True");
}

} // namespace desk
