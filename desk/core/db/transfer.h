#pragma once
// Rows moved whole between two databases of any engines: the import of a
// data file into the office server, its export back into a file, and the
// first filling of a desk's work schema.

#include <QString>
#include <QStringList>

namespace core::db {

class Database;

// Appends every row of table in `from` to the same table in `to`, field by
// field name (fields only one side has are left out). *rows gets the count.
// Runs inside whatever transaction the caller holds on `to`.
bool copyTable(Database& from, Database& to, const QString& table, qint64* rows, QString* error);

// The business tables of the data database, in copying order.
QStringList businessTables();

// Writes the business data of `from` into a new single-PC data file at
// target: made beside it and moved over it only when whole. *report gets
// one line per table with its rows.
bool exportDataFile(Database& from, const QString& target, QStringList* report, QString* error);

// Replaces the business data of `to` by that of `from` in one transaction:
// all or nothing.
bool replaceBusinessData(Database& to, Database& from, QStringList* report, QString* error);

} // namespace core::db
