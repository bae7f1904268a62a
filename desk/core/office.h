#pragma once
// Office mode: a data directory whose office.conf names a PostgreSQL server
// ("server=<libpq connection string or URI>") runs the desk on that server.
// The data database is the server's schema public; each desk's work database
// is a schema of its own there (work_<id of this desk>); the hints are the
// office's one table in public; the postal dictionary stays the local file.
// Without office.conf nothing changes: the desk runs on its three files.

#include <QString>
#include <memory>

#include "core/db/database.h"
#include "core/paths.h"

namespace core::office {

inline const QString kConfName = QStringLiteral("office.conf");
// Tables of the work database that the whole office shares on the server.
inline const QStringList kSharedWorkTables = {QStringLiteral("RbHint")};

// The server named by the data directory's office.conf: empty when there is
// no such file. A file that names no server, or one that carries a password
// (it belongs in libpq's password file), gives *error.
QString serverOf(const QString& dataDir, QString* error);

// The schema of this desk's work database on the server.
QString workSchemaFor(const QString& dataDir);

// The data and work databases of a desk on the server; nullptr with *error
// naming the server and the reason. The work schema is made on the desk's
// first start, its catalogue rows copied from the local work file.
std::unique_ptr<db::Database> openData(const QString& server, const Paths& paths, QString* error);
std::unique_ptr<db::Database> openWork(const QString& server, const Paths& paths, QString* error);

// Makes the functions, the tables with their indexes and the shipped rows
// (code lists, settings, adapters, prefectures, hints; from the shipped
// files in shippedDir) in an empty server database, owned by the role that
// runs it, and grants deskRole what a desk needs: the business tables and
// its own work schema, nothing else. Refuses a database that holds tables.
bool initServer(db::Database& server, const QString& shippedDir, const QString& deskRole,
                QString* error);

// Brings the SQL functions init installs (jpfold() and the others) up to
// this program's, all in one transaction, when the server's differ: a server
// made by an earlier version. The indexes over jpfold() are then built again,
// as they hold what the old one gave. *replaced tells whether they differed.
// False with *error when they differ and cannot be replaced: only their
// owner may (a desk's role may not; the owner's next start or ctioffice
// check does it).
bool refreshFunctions(db::Database& server, bool* replaced, QString* error);

// Opens a data or work database by its file path, as the finder libraries
// are handed it: on the server when an office.conf lies beside the file,
// otherwise the file itself.
std::unique_ptr<db::Database> openByPath(const QString& path, QString* error);

// The settings screen's word on the line in office mode: the line service
// serves it, and which PC it last heard from, when.
QString lineServiceNote(db::Database& data);

// What the maintenance screen shows: the mode and the server in use.
struct Mode {
    bool office = false;
    QString server; // host:port/database
};
Mode currentMode();
void setCurrentMode(const Mode& mode);

} // namespace core::office
