/*
 * Builds and runs the call list's SQL. read fills the work table from the data file's 着信履歴 through
 * the where-clause built from a CallFilter, and the tick, delete and pick-list methods then work
 * on that table or on the data database. Rows are matched back to the log by name and 日付時間,
 * because read blanks 日付 on repeated moments.
 */
#include "lists/calllist.h"

#include "core/db/database.h"

namespace desk {
namespace {

using core::db::Status;

// Conditions joined in the order they are added: the first brings "where".
struct Conditions {
    // Holds the text appended after the from clause; params keeps one value per '?' in the same
    // order, so each condition is added together with its values.
    QString sql;
    QVariantList params;
    void add(const QString& condition, const QVariantList& values = {}) {
        sql += (sql.isEmpty() ? QStringLiteral(" where ") : QStringLiteral(" and ")) + condition;
        params += values;
    }
    // An empty value adds nothing, so an unset field filters nothing.
    void addIfGiven(const QString& condition, const QString& value) {
        if (!value.isEmpty()) {
            add(condition, {value});
        }
    }
};

Conditions conditions(const CallFilter& f) {
    Conditions c;
    c.addIfGiven(QStringLiteral("名称 = ?"), f.name);
    if (f.from) {
        // The range is inclusive, from the first day's 00:00:00 to the last day's 23:59:59.
        c.add(QStringLiteral("日付 >= ?"), {QDateTime(*f.from, QTime(0, 0, 0))});
    }
    if (f.to) {
        c.add(QStringLiteral("日付 <= ?"), {QDateTime(*f.to, QTime(23, 59, 59))});
    }
    // Both "なし" and an empty staff leave 担当 unfiltered.
    if (f.staff != QStringLiteral("なし")) {
        c.addIfGiven(QStringLiteral("担当 = ?"), f.staff);
    }
    c.addIfGiven(QStringLiteral("用件1 = ?"), f.用件1);
    c.addIfGiven(QStringLiteral("用件2 = ?"), f.用件2);
    if (!f.memo.isEmpty()) {
        // '*' is the LIKE wildcard of this dialect, so "abc" becomes "*abc*" and matches anywhere
        // in the note.
        c.add(QStringLiteral("用件メモ LIKE ?"),
              {QStringLiteral("*") + f.memo + QStringLiteral("*")});
    }
    if (f.done != CallFilter::Done::Any) {
        // Unchecked also takes rows whose 済 is null.
        c.add(f.done == CallFilter::Done::Checked ? QStringLiteral("済 = true")
                                                  : QStringLiteral("(済 = false or 済 is null)"));
    }
    return c;
}

// Doubles single quotes so the path fits inside '...': a'b becomes a''b.
QString quotedPath(const QString& path) {
    return QString(path).replace(QLatin1Char('\''), QLatin1String("''"));
}

// An unopened recordset yields an empty list.
QStringList nonNull(core::db::Recordset rs, const QString& field) {
    QStringList out;
    for (; rs.isOpen() && !rs.eof(); rs.moveNext()) {
        const QVariant v = rs.field(field);
        if (!v.isNull()) {
            out << v.toString();
        }
    }
    return out;
}

} // namespace

CallList::CallList(core::db::Database& work, core::db::Database& data, QString dataFile)
    : work_(work)
    , data_(data)
    , dataFile_(std::move(dataFile)) {}

Status CallList::clear() {
    return work_.execute(QStringLiteral("delete * from w着信履歴"));
}

Status CallList::read(const CallFilter& filter) {
    const Conditions c = conditions(filter);
    core::db::Transaction tx(work_);
    Status st = work_.execute(QStringLiteral("delete * from w着信履歴"));
    // One statement copies the calls, newest first; the day is kept as a
    // date alone (its midnight) and the time as its text.
    if (st) {
        // %1 is the quoted data file and %2 the where-clause, whose placeholders match c.params.
        st = work_.execute(
            QStringLiteral("insert into w着信履歴 (チェック, code, 日付時間, 日付, 時間, 名称, "
                           "用件1, 用件2, 用件メモ, 担当, 済) select False, code, 日付, "
                           "DateValue(日付), substr(日付, 12, 8), 名称, 用件1, "
                           "用件2, 用件メモ, 担当, 済 from 着信履歴 in '%1'%2 order by 日付 DESC;")
                .arg(quotedPath(dataFile_), c.sql),
            c.params);
    }
    // A call at the same moment as the one listed just before it shows no
    // date. Rows of one copy have consecutive row numbers.
    if (st) {
        // 日付時間 keeps the full moment on every row, so blanked rows can still be deleted and looked
        // up.
        st = work_.execute(QStringLiteral(
            "update w着信履歴 set 日付 = Null where 日付時間 = (select p.日付時間 from "
            "w着信履歴 as p where p.rowid = w着信履歴.rowid - 1)"));
    }
    // The work transaction is committed only when the delete, the copy and the update all succeed.
    if (st) {
        st = tx.commit();
    }
    return st;
}

Status CallList::tickAll(bool on) {
    return work_.execute(QStringLiteral("update w着信履歴 set チェック = ") +
                         (on ? QStringLiteral("True") : QStringLiteral("False")));
}

bool CallList::anyTicked() const {
    return work_.scalar(QStringLiteral("select count(*) from w着信履歴 where チェック = True"))
               .toInt() > 0;
}

Status CallList::deleteTicked() {
    core::db::Transaction tx(data_);
    // If the transaction did not begin, st is false, the loop never runs and nothing is committed.
    Status st = tx.begun();
    for (core::db::Recordset rs = work_.openRecordset(
             QStringLiteral("select 名称, 日付時間 from w着信履歴 where チェック = True"));
         st && rs.isOpen() && !rs.eof(); rs.moveNext()) {
        const QVariant name = rs.field(QStringLiteral("名称"));
        const QVariant when = rs.field(QStringLiteral("日付時間"));
        // A row without a moment cannot be matched in the log and is skipped.
        if (when.isNull()) {
            continue;
        }
        // A null name matches log rows whose name is null or empty, and every log row with that
        // name and moment goes. The first failure ends the loop and skips the commit.
        st = name.isNull()
                 ? data_.execute(QStringLiteral("delete * from 着信履歴 where (名称 is Null or "
                                                "名称 = '') and 日付 = ?"),
                                 {when})
                 : data_.execute(
                       QStringLiteral("delete * from 着信履歴 where 名称 = ? and 日付 = ?"),
                       {name, when});
    }
    if (st) {
        st = tx.commit();
    }
    return st;
}

QList<QDateTime> CallList::listedMoments() const {
    QList<QDateTime> moments;
    for (auto rs = work_.openRecordset(QStringLiteral("select 日付時間 from w着信履歴")); !rs.eof();
         rs.moveNext()) {
        // A null 日付時間 becomes an invalid QDateTime.
        moments << rs.field(QStringLiteral("日付時間")).toDateTime();
    }
    return moments;
}

QStringList CallList::codeNames(const QString& kind) const {
    // Reads a snapshot in cnt then code order; entries whose sname is null are dropped.
    return nonNull(
        data_.openRecordset(
            QStringLiteral("select * from コードマスタ where kcode = ? order by cnt,code;"),
            core::db::Recordset::Kind::Snapshot, {kind}),
        QStringLiteral("sname"));
}

QStringList CallList::customerNames() const {
    return nonNull(
        data_.openRecordset(QStringLiteral("select 名称 from 顧客マスタ order by ふりがな,code;")),
        QStringLiteral("名称"));
}

} // namespace desk
