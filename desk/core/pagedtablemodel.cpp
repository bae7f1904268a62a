/*
 * Backs a grid with a work table that is read lazily. refresh() loads only the ordered rowids.
 * storedRow() reads the block of kBlockRows rows that holds a requested row the first time that
 * row is asked for. At most kBlocksKept blocks are held, and the least recently used one is
 * dropped first. keepStored() patches a value into a block already held, so the cached row matches
 * a write.
 */
#include "core/pagedtablemodel.h"

namespace core {

PagedTableModel::PagedTableModel(db::Database& db, const QString& table, const QStringList& columns,
                                 QObject* parent)
    : WorkTableBase(db, table, columns, parent) {
    columnsFromDefinition();
}

QString PagedTableModel::selectList() const {
    QStringList q;
    for (const db::Column& c : columns_) {
        q << QLatin1Char('[') + c.name + QLatin1Char(']');
    }
    return q.join(QStringLiteral(", "));
}

bool PagedTableModel::refresh() {
    // The cache and the id list are emptied between the two reset calls, so no view reads a row of
    // the old layout.
    beginResetModel();
    blocks_.clear();
    recent_.clear();
    rowIds_.clear();
    // Only the row identities are read now; the rows come block by block.
    db::Recordset rs =
        db_.openRecordset(QStringLiteral("select rowid from [%1] order by rowid").arg(table_));
    const bool ok = rs.isOpen();
    if (ok) {
        for (; !rs.eof(); rs.moveNext()) {
            rowIds_ << rs.storedValue(0).toLongLong();
        }
    } else {
        error_ = rs.lastError();
    }
    endResetModel();
    return ok;
}

const QVector<QVariant>* PagedTableModel::storedRow(int row) const {
    if (row < 0 || row >= rowIds_.size()) {
        return nullptr;
    }
    // For example, row 600 falls in block 2 (600 / 256), whose rows run from 512 to 767.
    const int number = row / kBlockRows;
    auto it = blocks_.find(number);
    if (it == blocks_.end()) {
        const int first = number * kBlockRows;
        // The block is clipped at the table's end: a table of 700 rows gives block 2 the rows 512
        // to 699.
        const int last = std::min<int>(static_cast<int>(rowIds_.size()), first + kBlockRows) - 1;
        Block block;
        block.reserve(last - first + 1);
        const int n = static_cast<int>(columns_.size());
        // rowIds_ is sorted, so the id range from first to last covers exactly this block's rows,
        // apart from rows changed since refresh().
        db::Recordset rs = db_.openRecordset(
            QStringLiteral(
                "select rowid, %1 from [%2] where rowid >= ? and rowid <= ? order by rowid")
                .arg(selectList(), table_),
            db::Recordset::Kind::Snapshot, {rowIds_[first], rowIds_[last]});
        int r = first;
        for (; rs.isOpen() && !rs.eof() && r <= last; rs.moveNext()) {
            // A row deleted behind the model's back shows empty, not shifted.
            const qint64 id = rs.storedValue(0).toLongLong();
            // Each refreshed id below the current one gets a blank row, so every later row keeps
            // its position.
            while (r <= last && rowIds_[r] < id) {
                block << QVector<QVariant>(n);
                ++r;
            }
            // An id that was not in rowIds_ at refresh time matches nothing here and is skipped.
            if (r <= last && rowIds_[r] == id) {
                QVector<QVariant> values(n);
                for (int i = 0; i < n; ++i) {
                    values[i] = rs.storedValue(i + 1);
                }
                block << std::move(values);
                ++r;
            }
        }
        if (!rs.isOpen()) {
            error_ = rs.lastError();
        }
        // Trailing gaps and a failed query are padded too, so the block always holds last - first
        // + 1 rows.
        while (block.size() < last - first + 1) {
            block << QVector<QVariant>(n);
        }
        // The least recently used block is evicted before the insert, so the count never exceeds
        // kBlocksKept.
        if (blocks_.size() >= kBlocksKept && !recent_.isEmpty()) {
            blocks_.remove(recent_.takeFirst());
        }
        it = blocks_.insert(number, std::move(block));
        recent_ << number;
    } else if (recent_.last() != number) {
        recent_.removeOne(number);
        recent_ << number;
    }
    // The offset inside the block: row 600 is entry 88 of block 2.
    return &(*it)[row - number * kBlockRows];
}

void PagedTableModel::keepStored(int row, int column, const QVariant& stored) {
    // Only a block already held is patched; a block not held yet reads the new value from the
    // table when it is loaded.
    auto it = blocks_.find(row / kBlockRows);
    if (it != blocks_.end()) {
        (*it)[row % kBlockRows][column] = stored;
    }
}

} // namespace core
