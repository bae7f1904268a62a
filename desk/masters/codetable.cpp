/*
 * Shows one kind of the code master in a fixed set of numbered work rows and writes the operator's
 * changes back. clear refills wコードマスタ with kRows empty rows coded 01, 02, and so on. read copies
 * the kind's stored names and counts onto those rows and remembers, per code, what it showed
 * together with the row version. save walks the work rows inside one data transaction that holds a
 * lock on コードマスタ. It skips rows left as read, inserts new codes, and updates changed ones. Another
 * desk's addition, deletion or versioned change makes it stop with nothing committed. The checks
 * in save apply only when the same kind was read first.
 */
#include "masters/codetable.h"

#include "core/db/database.h"
#include "core/fold.h"
#include "core/schema.h"

namespace masters {
namespace {

using core::db::Recordset;
using core::db::Status;

// Null and empty text both come out empty, which lets save treat a stored Null and an emptied cell
// as the same name.
QString text(const QVariant& v) {
    return v.isNull() ? QString() : v.toString();
}

} // namespace

CodeTable::CodeTable(core::db::Database& work, core::db::Database& data)
    : work_(work)
    , data_(data) {}

Status CodeTable::clear() {
    core::db::Transaction tx(work_);
    Status st = work_.execute(QStringLiteral("delete * from wコードマスタ"));
    // Codes are the row number padded to two digits: i = 0 gives "01" and i = 9 gives "10". The
    // loop stops at the first failed insert.
    for (int i = 0; st && i < kRows; ++i) {
        st = work_.execute(
            QStringLiteral("insert into wコードマスタ (code, チェック) values (?, False)"),
            {QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'))});
    }
    // The commit is reached only if the delete and every insert succeeded.
    if (st) {
        st = tx.commit();
    }
    return st;
}

Status CodeTable::read(const QString& kind, int* stored) {
    // The reset and the load are one unit of work: each commit waits for the disk.
    core::db::Transaction tx(work_);
    // clear opens its own transaction while this one is open on the same work database.
    Status st = clear();
    int count = 0;
    // The kind and the shown rows are reset before anything is read, so even a failed read leaves
    // the kind recorded with no stored rows.
    shownKind_ = kind;
    shownRows_.clear();
    // The rows are read in cnt order. A stored code with no matching work row updates nothing, and
    // that goes unnoticed.
    for (Recordset rs = data_.openRecordset(
             QStringLiteral("SELECT * FROM コードマスタ WHERE kcode = ? order by cnt"),
             Recordset::Kind::Snapshot, {kind});
         st && !rs.eof(); rs.moveNext()) {
        ++count;
        // Each shown row records its name, count and version so that save can tell an untouched
        // row from an edited one. The version stays Null when the data table has no row-version
        // field.
        shownRows_.insert(text(rs.field(QStringLiteral("code"))),
                          {rs.field(QStringLiteral("sname")), rs.field(QStringLiteral("Cnt")),
                           rs.hasField(core::schema::kRowVersion)
                               ? rs.field(core::schema::kRowVersion)
                               : QVariant()});
        st = work_.execute(
            QStringLiteral("update wコードマスタ set sname = ?, Cnt = ? where code = ?"),
            {rs.field(QStringLiteral("sname")), rs.field(QStringLiteral("Cnt")),
             text(rs.field(QStringLiteral("code")))});
    }
    if (st) {
        st = tx.commit();
    }
    // The count of rows read is reported even when the read failed partway.
    if (stored != nullptr) {
        *stored = count;
    }
    return st;
}

bool CodeTable::anyNamed() const {
    // A Null name fails the comparison, so only rows with actual text count as named.
    return work_.scalar(QStringLiteral("select count(*) from wコードマスタ where sname <> ''"))
               .toInt() > 0;
}

bool CodeTable::anyTicked() const {
    return work_.scalar(QStringLiteral("select count(*) from wコードマスタ where チェック = True"))
               .toInt() > 0;
}

Status CodeTable::clearTicked() {
    // Only names are cleared; the tick and the count stay as they were.
    return work_.execute(
        QStringLiteral("update wコードマスタ set sname = NULL  where チェック = True"));
}

// There are three outcomes. error is set on a database failure, changed is set when another desk
// got there first, and ok is set only after a successful commit.
CodeTable::Saved CodeTable::save(const QString& kind) {
    Saved out;
    // Both helpers return before commit, so every row written in this save is left uncommitted.
    auto failed = [&](const QString& why) {
        out.error = why;
        return out;
    };
    auto refused = [&] {
        out.changed = true;
        return out;
    };
    // A failing row leaves the stored rows as they were.
    core::db::Transaction tx(data_);
    // When no transaction could be opened, nothing is written at all.
    if (!tx.active()) {
        return failed(data_.lastError());
    }
    // Two desks saving a kind at once add a code's row once.
    if (!data_.lockUntilCommit(QStringLiteral("コードマスタ"))) {
        return failed(data_.lastError());
    }
    Recordset rows =
        work_.openRecordset(QStringLiteral("SELECT * FROM wコードマスタ order by 行番号;"));
    if (!rows.isOpen()) {
        return failed(rows.lastError());
    }
    // Version checks are used only if コードマスタ has the row-version field; field names are compared
    // by their fold keys.
    bool versions = false;
    for (const core::db::FieldDef& f : data_.tableDef(QStringLiteral("コードマスタ")).fields()) {
        versions =
            versions || core::fold::key(f.name) == core::fold::key(core::schema::kRowVersion);
    }
    // For a kind other than the one last read there is nothing to compare against. Each coded row
    // is then inserted or overwritten as it stands, empty rows included.
    const bool shownKind = shownKind_ == kind;
    for (; !rows.eof(); rows.moveNext()) {
        const QString code = text(rows.field(QStringLiteral("code")));
        // Rows without a code are skipped.
        if (code.isEmpty()) {
            continue;
        }
        const QVariant sname = rows.field(QStringLiteral("sname"));
        const QVariant cnt = rows.field(QStringLiteral("Cnt"));
        const auto shown = shownRows_.constFind(code);
        // wasStored means the code was in the data file when the grid was read.
        const bool wasStored = shown != shownRows_.constEnd();
        // A row the operator left as read is not written: another desk's
        // change of it (a name learnt at the desk) stays.
        if (shownKind && wasStored && text(shown->sname) == text(sname) && shown->cnt == cnt) {
            continue;
        }
        // now counts the code's rows in the data file at this moment, inside the lock.
        const int now =
            data_
                .scalar(QStringLiteral(
                            "select count(*) from コードマスタ WHERE kcode = ? and code = ?"),
                        {kind, code})
                .toInt();
        // The grid showed an empty row, another desk has stored that code since, and the operator
        // typed nothing into it. The stored row is left alone rather than refused.
        if (shownKind && !wasStored && now > 0 && text(sname).isEmpty() && cnt.isNull()) {
            continue; // an empty row the grid showed is stored by another desk now
        }
        // The code was stored at read time but is gone now, or the other way round. In that case
        // the whole save is abandoned.
        if (shownKind && (now > 0) != wasStored) {
            return refused(); // added or deleted by another desk since
        }
        // A code that is not stored is inserted with whatever name and count the row holds.
        if (now == 0) {
            if (!data_.execute(QStringLiteral("insert into コードマスタ (kcode, code, sname, Cnt) "
                                              "values (?, ?, ?, ?)"),
                               {kind, code, sname, cnt})) {
                return failed(data_.lastError());
            }
            continue;
        }
        // Only the grid's own codes are written; any other code of the kind
        // stays as stored. A row changed since it was read is refused.
        QString sql = QStringLiteral(
            "update コードマスタ set sname = ?, Cnt = ? WHERE kcode = ? and code = ?");
        QVariantList params{sname, cnt, kind, code};
        // When the stored row has a different version than the one read, the update matches no row
        // and the save is refused.
        if (shownKind && versions) {
            // A row read without a version only matches while it still has none.
            if (shown->version.isNull()) {
                sql += QStringLiteral(" and rowversion is null");
            } else {
                sql += QStringLiteral(" and rowversion = ?");
                params << shown->version;
            }
        }
        if (!data_.execute(sql, params)) {
            return failed(data_.lastError());
        }
        if (data_.rowsAffected() == 0) {
            return refused();
        }
    }
    // ok is set only after the commit; a failed commit reports the data file's error.
    if (!tx.commit()) {
        return failed(data_.lastError());
    }
    out.ok = true;
    return out;
}

} // namespace masters
