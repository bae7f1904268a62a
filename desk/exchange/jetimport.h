#pragma once
// A Jet data file of the Windows desk turned into a data file of this
// system: every business table with its rows, values as they were stored.
// The new file then takes the place of the data file through the same
// checks, and the same keeping of the previous file, as any data file read.

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include "care/datafilecopy.h"
#include "core/dbcopy.h"
#include "exchange/jetfile.h"

namespace exchange {

struct JetReport {
    QVector<QPair<QString, int>> rows; // rows stored, per table in schema order
    QStringList unknownTables;         // in the file, not ours: left out
    QStringList extraFields;           // "表.項目" in the file, not ours: left out
    QStringList missingTables;         // ours, not in the file: left empty
    QStringList missingFields;         // "表.項目" ours, not in the file: left Null
    QVector<JetProblem> problems;      // values the file could not give

    // What the user reads after the import: counts and everything left out.
    QString summary() const;
};

struct JetOutcome {
    enum Result { Done, Refused, Failed, Cancelled };
    Result result = Done;
    JetFile::Refusal refusal = JetFile::None;
    QString detail;
    JetReport report;
    care::CopyOutcome copy; // how the replacement of the data file went
};

// The tables without which a file is no data file of the desk.
const QStringList& requiredJetTables();

// Writes a new data file at target from the Jet file at source. A file
// lacking a required table, a damaged one or one of another format is
// refused and target is not left behind. Progress counts rows.
JetOutcome convertJetFile(const QString& source, const QString& target,
                          const core::db::CopyProgress& progress);

// Converts the Jet file and reads the result in as the data file of this
// run; the previous data file stays beside it as RbCtiData2K.mdb.bak.
JetOutcome readJetDataFile(const QString& source, const core::db::CopyProgress& progress);

} // namespace exchange
