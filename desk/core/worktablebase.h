#pragma once
// What every grid over a work table shares: its columns as the table
// defines them, the headings, the columns that may be edited (a Boolean one
// as a tick box), how a field is shown, and an edit written to the table at
// once. The kinds differ only in how they fetch rows: all at once
// (worktablemodel.h) or block by block as they scroll into view
// (pagedtablemodel.h).

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>
#include <QVector>
#include <functional>

#include "core/db/database.h"

namespace core {

class WorkTableBase : public QAbstractTableModel {
    Q_OBJECT
public:
    // Reads the table again.
    virtual bool refresh() = 0;
    void setHeaders(const QStringList& headers);
    // Only these columns can be changed, through the grid or setData().
    void setEditableColumns(const QStringList& fields);
    // How a field is shown in the grid (the stored value stays as it is).
    void setDisplayFormat(const QString& field, std::function<QString(const QVariant&)> format);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QString fieldName(int column) const;
    int columnOf(const QString& field) const;
    int fieldType(int column) const;
    qint64 rowIdAt(int row) const { return rowIds_.value(row); }
    QVariant value(int row, const QString& field) const;
    QString lastError() const { return error_; }

protected:
    // columns: the fields to show, in order (empty: every field).
    WorkTableBase(db::Database& db, const QString& table, const QStringList& columns,
                  QObject* parent);
    // The shown columns taken from the table's definition, before any row is read.
    void columnsFromDefinition();
    // The stored values of a row; null outside the rows.
    virtual const QVector<QVariant>* storedRow(int row) const = 0;
    // An edit the table took, for the rows held.
    virtual void keepStored(int row, int column, const QVariant& stored) = 0;

    db::Database& db_;
    const QString table_;
    const QStringList wanted_;
    QVector<db::Column> columns_;
    QVector<qint64> rowIds_; // one a row, in the order shown
    mutable QString error_;

private:
    QStringList headers_;
    QStringList editable_;
    QHash<QString, std::function<QString(const QVariant&)>> formats_; // by folded field name
};

} // namespace core
