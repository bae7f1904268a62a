#pragma once
// Shows a work table of any length in a grid without holding its rows: the
// rows are read in blocks as they scroll into view, and only a bounded
// number of blocks is kept. Rows appear in stored order. Only the columns
// made editable (the tick boxes of the lists) can be changed; a change is
// written to the table at once.

#include <QHash>
#include <QList>
#include <QVector>

#include "core/worktablebase.h"

namespace core {

class PagedTableModel : public WorkTableBase {
    Q_OBJECT
public:
    static constexpr int kBlockRows = 256;
    static constexpr int kBlocksKept = 64;

    // columns: the fields to show, in order (empty: every field).
    PagedTableModel(db::Database& db, const QString& table, const QStringList& columns = {},
                    QObject* parent = nullptr);

    // Takes the table's rows as they are now; blocks are read again on demand.
    bool refresh() override;
    // Blocks held now: what the grid costs in memory.
    int blocksHeld() const { return static_cast<int>(blocks_.size()); }

protected:
    const QVector<QVariant>* storedRow(int row) const override;
    void keepStored(int row, int column, const QVariant& stored) override;

private:
    using Block = QVector<QVector<QVariant>>; // stored values, kBlockRows rows at most
    QString selectList() const;

    mutable QHash<int, Block> blocks_;
    mutable QList<int> recent_; // block numbers, most recently used last
};

} // namespace core
