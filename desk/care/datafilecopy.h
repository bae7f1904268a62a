#pragma once
// Copies of the data file to another folder and back, without the dialogs.
// A copy out is a consistent snapshot of the open data database. A copy in
// is checked before anything is replaced; the current file is set aside as
// RbCtiData2K.mdb.bak, comes back on any failure (the copy not in place, not
// opening, not brought up to the current schema) and stays there after a
// success, so a file read in by mistake costs no data.
//
// On the office server a copy out is the server's business data exported
// as a data file any desk can read. A copy in first exports the server's
// data as it is into a data file kept beside the chosen file, then replaces
// the server's business data by the file's in one transaction.

#include <QString>

#include "core/dbcopy.h"

namespace care {

struct CopyOutcome {
    enum Result {
        Done,
        Refused,    // the file was not taken: kind says what it is
        Failed,     // nothing was replaced; the data database is as it was
        PutBack,    // replaced, failed, and the previous file is back in use
        NotPutBack, // replaced, failed, and the previous file could not be reopened
        Cancelled,
    };
    Result result = Done;
    core::db::FileKind kind = core::db::FileKind::Data;
    QString detail;
    QString kept; // Done: where the data replaced are kept
};

// One of the three database files of this run, in any spelling of its name.
bool isFileInUse(const QString& path);

CopyOutcome saveDataFile(const QString& target, const core::db::CopyProgress& progress);
// keepDir: where the server's data are kept before a copy in replaces
// them; empty for the chosen file's folder.
CopyOutcome readDataFile(const QString& source, const core::db::CopyProgress& progress,
                         const QString& keepDir = {});

// Where the server's data are exported before a copy in replaces them.
QString serverKeepPath(const QString& dir);

// Where the previous data file is kept when a copy is read in.
QString backupPath();

} // namespace care
