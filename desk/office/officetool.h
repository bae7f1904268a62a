#pragma once
// What ctioffice does, without its command line: set up an office's
// server, move a single-PC data file onto it and back, and check it. Each
// step either completes or leaves the server as it was; failures come back
// as one line naming the fault.

#include <QString>
#include <QStringList>

namespace office {

struct Outcome {
    bool ok = true;
    QString error;      // one line, when !ok
    QStringList report; // lines to print on success
};

inline const QString kDefaultDeskRole = QStringLiteral("rbcti_desk");

// Makes the functions, the tables with their indexes and the shipped rows
// (from the shipped data and work files in shippedDir) in an empty
// database, owned by the role that runs it, and grants deskRole what a desk
// needs. Refuses a database that already holds tables.
Outcome init(const QString& uri, const QString& shippedDir, const QString& deskRole);

// Moves the business data of dataDir's data file (and the hints of its work
// file) into a freshly initialised server, all or nothing.
Outcome importData(const QString& uri, const QString& dataDir);

// Writes the server's business data into a new single-PC data file.
Outcome exportData(const QString& uri, const QString& file);

// The schema version, each table's rows, and whether the server folds text
// as this program does.
Outcome check(const QString& uri);

// The business tables a data file and the server hold, in copying order.
QStringList businessTables();

} // namespace office
