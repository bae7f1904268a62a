#pragma once
// Shows one table of a database in a grid with all its rows held: the
// screens' lists are views over their work tables. An edit is written to
// the table at once.

#include <QVector>

#include "core/worktablebase.h"

namespace core {

class WorkTableModel : public WorkTableBase {
    Q_OBJECT
public:
    // columns: the fields to show, in order (empty: every field);
    // orderBy: a Jet order-by list, empty for insertion order.
    enum class Load { Now, Later };
    WorkTableModel(db::Database& db, const QString& table, const QStringList& columns = {},
                   const QString& orderBy = {}, QObject* parent = nullptr, Load load = Load::Now);

    // Reads the table again.
    bool refresh() override;

    // Appends a row with the given fields set; false when the table refused it.
    bool appendRow(const QVariantMap& values = {});
    bool removeRowAt(int row);

protected:
    const QVector<QVariant>* storedRow(int row) const override;
    void keepStored(int row, int column, const QVariant& stored) override;

private:
    QString orderBy_;
    QVector<QVector<QVariant>> rows_;
};

} // namespace core
