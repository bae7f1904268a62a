/*
 * Holds every row of one table in memory as stored values, for a grid that shows them through the
 * base class. refresh() rebuilds the rows under a model reset from a select of the rowid plus the
 * wanted columns. appendRow() inserts through a dynaset and then reads the whole table again,
 * while removeRowAt() deletes by rowid and drops only that row. storedRow() and keepStored() give
 * the base class access to rows_ for display and edits. rowIds_ and rows_ stay parallel, index for
 * index.
 */
#include "core/worktablemodel.h"

#include "core/fold.h"

namespace core {

WorkTableModel::WorkTableModel(db::Database& db, const QString& table, const QStringList& columns,
                               const QString& orderBy, QObject* parent, Load load)
    : WorkTableBase(db, table, columns, parent)
    , orderBy_(orderBy) {
    // With Load::Now the select also sets the columns; with Load::Later the grid still needs
    // columns and headings, so they come from the table's definition and rows_ stays empty.
    if (load == Load::Now) {
        refresh();
        return;
    }
    // Columns only: rows come with refresh().
    columnsFromDefinition();
}

bool WorkTableModel::refresh() {
    QString list = QStringLiteral("*");
    if (!wanted_.isEmpty()) {
        QStringList q;
        for (const QString& c : wanted_) {
            q << QLatin1Char('[') + c + QLatin1Char(']');
        }
        list = q.join(QStringLiteral(", "));
    }
    // The rowid comes first as column 0, so it never clashes with a shown field; for wanted {a, b}
    // and table t this gives "select rowid as __rid, [a], [b] from [t]".
    QString sql = QStringLiteral("select rowid as __rid, %1 from [%2]").arg(list, table_);
    if (!orderBy_.isEmpty()) {
        sql += QStringLiteral(" order by ") + orderBy_;
    }
    // Both row lists are emptied inside the reset, so a failed select leaves an empty grid that
    // still has the columns from before, with error_ set.
    beginResetModel();
    rowIds_.clear();
    rows_.clear();
    db::Recordset rs = db_.openRecordset(sql);
    bool ok = rs.isOpen();
    if (ok) {
        // mid(1) drops the __rid column, so index i in columns_ matches stored value i + 1 in the
        // recordset.
        columns_ = rs.columns().mid(1);
        // Computed columns carry no type: take it from the table.
        const db::TableDef def = db_.tableDef(table_);
        for (db::Column& c : columns_) {
            for (const db::FieldDef& f : def.fields()) {
                // Every field of the definition is compared through fold::key; a column with no
                // match keeps the type the recordset gave it.
                if (fold::key(f.name) == c.key) {
                    c.type = f.type;
                }
            }
        }
        // Rows are kept as stored and converted when shown: a list of ten
        // thousand calls loads without converting thirty thousand dates.
        const int n = static_cast<int>(columns_.size());
        for (; !rs.eof(); rs.moveNext()) {
            rowIds_ << rs.storedValue(0).toLongLong();
            QVector<QVariant> row(n);
            for (int i = 0; i < n; ++i) {
                row[i] = rs.storedValue(i + 1);
            }
            rows_ << std::move(row);
        }
    } else {
        error_ = rs.lastError();
    }
    endResetModel();
    return ok;
}

const QVector<QVariant>* WorkTableModel::storedRow(int row) const {
    return row < 0 || row >= rows_.size() ? nullptr : &rows_[row];
}

void WorkTableModel::keepStored(int row, int column, const QVariant& stored) {
    // Updates the held copy, so the grid shows the edit without reading the table again.
    rows_[row][column] = stored;
}

bool WorkTableModel::appendRow(const QVariantMap& values) {
    db::Recordset rs = db_.openRecordset(table_, db::Recordset::Kind::Dynaset);
    if (!rs.isOpen() || !rs.addNew()) {
        error_ = rs.lastError();
        return false;
    }
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        if (!rs.setField(it.key(), it.value())) {
            error_ = rs.lastError();
            return false;
        }
    }
    if (!rs.update()) {
        error_ = rs.lastError();
        return false;
    }
    // Reading again puts the new row at its order-by place with its rowid; the result is false if
    // that read fails, even though the row was stored.
    return refresh();
}

bool WorkTableModel::removeRowAt(int row) {
    if (row < 0 || row >= rowIds_.size()) {
        return false;
    }
    if (!db_.execute(QStringLiteral("delete from [%1] where rowid = ?").arg(table_),
                     {rowIds_[row]})) {
        error_ = db_.lastError();
        return false;
    }
    // Rows leave the grid only after the delete succeeded, and both lists lose the same index so
    // they stay parallel.
    beginRemoveRows({}, row, row);
    rowIds_.remove(row);
    rows_.remove(row);
    endRemoveRows();
    return true;
}

} // namespace core
