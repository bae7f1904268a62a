#pragma once
// The telephone numbers of the desk's customer panel, without the panel:
// the ten rows of the work table w電話番号, the phone names' pick list
// w電話名称, and the numbers stored under a customer only while the rows
// the panel showed are still as they were read. FrmCti wires these to its
// grid and boxes.

#include "core/db/dberror.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <utility>
#include <vector>

namespace core::db {
class Database;
}

namespace desk {

class CustomerNumbers {
public:
    // The rows of the grid: the panel shows this many numbers.
    static constexpr int kGridRows = 10;
    // A (phone name, number) row of the grid.
    using Rows = std::vector<std::pair<QString, QString>>;
    // The versions of a customer's stored numbers, by key().
    using Versions = QHash<QString, QVariant>;

    CustomerNumbers(core::db::Database& work, core::db::Database& data, QString dataFile);

    // A stored number's identity on the panel: its phone name folded, or
    // for a number without one the number itself.
    static QString key(const QString& label, const QString& number);

    // The empty grid.
    core::db::Status clear();
    // The names' pick list refilled from the code master, whole or not at all.
    core::db::Status readLabels();
    // The pick list's names, empty ones left out.
    QStringList labels() const;
    // The name's stored numbers in the grid, the first ten of them, the
    // rest of the grid empty; the versions of all of them in *versions.
    core::db::Status read(const QString& name, Versions* versions);
    Versions versions(const QString& name) const;
    // The grid's rows in table order, as they are stored.
    Rows gridRows() const;

    // Stores the rows under the customer, numbered from firstNo; a marker
    // of a withheld or public call and an empty number are no number of
    // the customer's. With `shown` (the versions the panel read), a row
    // another desk added, deleted or changed since is refused with
    // ErrorKind::Changed. Code 0 stores nothing. The caller holds the
    // transaction.
    core::db::Status store(qint32 code, const QString& name, const Rows& rows, int firstNo,
                           const Versions* shown = nullptr);

    // One number of a customer out of the file.
    core::db::Status deleteStored(const QString& name, const QString& number);
    // Its grid row.
    core::db::Status deleteGridRow(const QString& number);

private:
    core::db::Database& work_;
    core::db::Database& data_;
    QString dataFile_;
};

} // namespace desk
