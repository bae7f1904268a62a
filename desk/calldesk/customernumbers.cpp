#include "calldesk/customernumbers.h"

#include "callerid/decoder.h"
#include "core/db/database.h"
#include "core/fold.h"
#include "core/schema.h"

namespace desk {
namespace {

using core::db::Recordset;
using core::db::Status;
using Kind = core::db::Recordset::Kind;

QString text(const QVariant& v) {
    return v.isNull() ? QString() : v.toString();
}

QVariant rowVersion(const Recordset& rs) {
    return rs.hasField(core::schema::kRowVersion) ? rs.field(core::schema::kRowVersion)
                                                  : QVariant();
}

Status changedElsewhere() {
    return Status(core::db::ErrorKind::Changed, QStringLiteral("他の端末が変更しました"));
}

} // namespace

CustomerNumbers::CustomerNumbers(core::db::Database& work, core::db::Database& data,
                                 QString dataFile)
    : work_(work)
    , data_(data)
    , dataFile_(std::move(dataFile)) {}

QString CustomerNumbers::key(const QString& label, const QString& number) {
    return label.isEmpty() ? QLatin1Char('\n') + number : core::fold::key(label);
}

Status CustomerNumbers::clear() {
    core::db::Transaction tx(work_);
    Status st = work_.execute(QStringLiteral("delete * from w電話番号"));
    for (int i = 0; st && i < kGridRows; ++i) {
        st = work_.execute(QStringLiteral("insert into w電話番号 (電話名称) values (null)"));
    }
    if (st) {
        st = tx.commit();
    }
    return st;
}

Status CustomerNumbers::readLabels() {
    core::db::Transaction tx(work_);
    Status st = work_.execute(QStringLiteral("delete * from w電話名称"));
    if (st) {
        st = work_.execute(
            QStringLiteral(
                "insert into w電話名称 select sname from コードマスタ in '%1' where kcode = "
                "'電話名称' order by code;")
                .arg(QString(dataFile_).replace(QLatin1Char('\''), QLatin1String("''"))));
    }
    if (st) {
        st = tx.commit();
    }
    return st;
}

QStringList CustomerNumbers::labels() const {
    QStringList out;
    for (Recordset rs = work_.openRecordset(QStringLiteral("select * from w電話名称")); !rs.eof();
         rs.moveNext()) {
        const QString name = text(rs.field(QStringLiteral("sname")));
        if (!name.isEmpty()) {
            out << name;
        }
    }
    return out;
}

Status CustomerNumbers::read(const QString& name, Versions* versions) {
    core::db::Transaction tx(work_);
    Status st = work_.execute(QStringLiteral("delete * from w電話番号"));
    int rows = 0;
    // Every stored number's version is kept, also beyond the ten shown: a
    // grid row of the same phone name stands for it when stored.
    versions->clear();
    for (Recordset rs = data_.openRecordset(QStringLiteral("select * from 電話番号 where 名称 = ?"),
                                            Kind::Snapshot, {name});
         st && !rs.eof(); rs.moveNext()) {
        const QVariant label = rs.field(QStringLiteral("電話名称"));
        const QVariant number = rs.field(QStringLiteral("電話番号"));
        versions->insert(key(text(label), text(number)), rowVersion(rs));
        if (rows < kGridRows) {
            st = work_.execute(
                QStringLiteral("insert into w電話番号 (電話名称, 電話番号) values (?, ?)"),
                {label, number});
            ++rows;
        }
    }
    for (; st && rows < kGridRows; ++rows) {
        st = work_.execute(QStringLiteral("insert into w電話番号 (電話名称) values (null)"));
    }
    if (st) {
        st = tx.commit();
    }
    return st;
}

CustomerNumbers::Versions CustomerNumbers::versions(const QString& name) const {
    Versions out;
    for (Recordset rs = data_.openRecordset(QStringLiteral("select * from 電話番号 where 名称 = ?"),
                                            Kind::Snapshot, {name});
         !rs.eof(); rs.moveNext()) {
        out.insert(key(text(rs.field(QStringLiteral("電話名称"))),
                       text(rs.field(QStringLiteral("電話番号")))),
                   rowVersion(rs));
    }
    return out;
}

CustomerNumbers::Rows CustomerNumbers::gridRows() const {
    Rows rows;
    for (Recordset row = work_.openRecordset(QStringLiteral("select * from w電話番号")); !row.eof();
         row.moveNext()) {
        rows.emplace_back(text(row.field(QStringLiteral("電話名称"))),
                          text(row.field(QStringLiteral("電話番号"))));
    }
    return rows;
}

Status CustomerNumbers::store(qint32 code, const QString& name, const Rows& rows, int firstNo,
                              const Versions* shown) {
    if (code == 0) {
        return {};
    }
    // Rows this save writes count as shown at the version it leaves them
    // at: two grid rows of one phone name end as one row, as before.
    Versions expected;
    if (shown) {
        expected = *shown;
    }
    int counter = firstNo;
    for (const auto& [label, number] : rows) {
        // A withheld or public call's marker is no number of the customer's:
        // stored, every such call would be taken for this customer.
        if (number.isEmpty() || callerid::isMarker(number)) {
            continue;
        }
        // A row without a phone name is matched by its number, so that it is
        // not added again at every registration.
        Recordset rs =
            label.isEmpty()
                ? data_.openRecordset(
                      QStringLiteral("select * from 電話番号 where code = ? and 名称 = ? "
                                     "and (電話名称 is null or 電話名称 = '') and 電話番号 = ?"),
                      Kind::Dynaset, {code, name, number})
                : data_.openRecordset(
                      QStringLiteral(
                          "select * from 電話番号 where code = ? and 名称 = ? and 電話名称 = ?"),
                      Kind::Dynaset, {code, name, label});
        const QString k = key(label, number);
        const bool wasShown = shown && expected.contains(k);
        const bool existed = rs.isOpen() && !rs.eof();
        if (existed) {
            rs.edit();
            if (shown) {
                // A stored row of this name the panel did not show was
                // added by another desk since: it is not written over.
                if (!wasShown) {
                    return changedElsewhere();
                }
                rs.expectVersion(expected.value(k));
            }
        } else {
            // A row the panel showed that is gone now was deleted or
            // renamed by another desk: it does not come back.
            if (wasShown) {
                return changedElsewhere();
            }
            rs = data_.openRecordset(QStringLiteral("電話番号"), Kind::Dynaset);
            rs.addNew();
        }
        rs.setField(QStringLiteral("code"), code);
        rs.setField(QStringLiteral("no"), counter);
        rs.setField(QStringLiteral("名称"), name);
        rs.setField(QStringLiteral("電話名称"), label);
        rs.setField(QStringLiteral("電話番号"), number);
        if (Status st = rs.update(); !st) {
            return st;
        }
        if (shown) {
            expected.insert(k, existed ? rs.field(core::schema::kRowVersion) : QVariant(0));
        }
        ++counter;
    }
    return {};
}

Status CustomerNumbers::deleteStored(const QString& name, const QString& number) {
    return data_.execute(QStringLiteral("delete * from 電話番号 where 名称 = ? and 電話番号 = ?"),
                         {name, number});
}

Status CustomerNumbers::deleteGridRow(const QString& number) {
    return work_.execute(QStringLiteral("delete * from w電話番号 where 電話番号 = ?"), {number});
}

} // namespace desk
