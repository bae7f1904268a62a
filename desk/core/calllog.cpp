#include "core/calllog.h"

#include "core/db/database.h"
#include "core/lookups.h"

using core::db::Recordset;

namespace core::calllog {

namespace {
const QString kMomentFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
}

QVariant writeArrival(db::Database& data, const QDateTime& moment, const QString& number,
                      const QVariant& code, const QString& name) {
    Recordset rs = data.openRecordset(QStringLiteral("select * from 着信履歴 where 日付 = ?"),
                                      Recordset::Kind::Dynaset, {moment});
    if (!rs.isOpen()) {
        return {};
    }
    if (!rs.eof()) {
        rs.edit();
    } else {
        rs.addNew();
    }
    const qint32 written = name == kUnregisteredName || code.isNull() ? 0 : code.toInt();
    rs.setField(QStringLiteral("code"), written);
    rs.setField(QStringLiteral("名称"), name);
    rs.setField(QStringLiteral("日付"), moment);
    rs.setField(QStringLiteral("電話番号"), number);
    return rs.update() ? QVariant(written) : QVariant();
}

Outcome writeOnce(db::Database& data, QDateTime* moment, const QString& number,
                  const std::function<bool(const QDateTime&)>& beforeCommit) {
    db::Transaction tx(data);
    if (!tx.active()) {
        return Outcome::Failed;
    }
    // The seconds after the call's own are where an earlier attempt may have
    // put it when its second was taken.
    // The log keeps whole seconds, as the announcement does.
    const QTime t = moment->time();
    *moment = QDateTime(moment->date(), QTime(t.hour(), t.minute(), t.second()));
    QDateTime at = *moment;
    for (int tries = 0; tries < 60; ++tries, at = at.addSecs(1)) {
        Recordset rs =
            data.openRecordset(QStringLiteral("select 電話番号 from 着信履歴 where 日付 = ?"),
                               Recordset::Kind::Snapshot, {at});
        if (!rs.isOpen()) {
            return Outcome::Failed;
        }
        if (rs.eof()) {
            break; // a free second
        }
        bool same = false;
        for (; !rs.eof(); rs.moveNext()) {
            same = same || rs.field(QStringLiteral("電話番号")).toString() == number;
        }
        if (same) {
            *moment = at;
            return tx.commit() ? Outcome::AlreadyThere : Outcome::Failed;
        }
    }
    QVariant code;
    QString name;
    GetTelOwner(data, number, code, name);
    if (!writeArrival(data, at, number, code, name).isValid()) {
        return Outcome::Failed;
    }
    if (beforeCommit && !beforeCommit(at)) {
        return Outcome::Failed;
    }
    if (!tx.commit()) {
        return Outcome::Failed;
    }
    *moment = at;
    return Outcome::Written;
}

QString payload(const QDateTime& moment, const QString& number) {
    return moment.toString(kMomentFormat) + QLatin1Char('\t') + number;
}

bool parsePayload(const QString& text, QDateTime* moment, QString* number) {
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    if (tab < 0) {
        return false;
    }
    const QDateTime m = QDateTime::fromString(text.left(tab), kMomentFormat);
    const QString n = text.mid(tab + 1);
    if (!m.isValid() || n.isEmpty()) {
        return false;
    }
    *moment = m;
    *number = n;
    return true;
}

} // namespace core::calllog
