#pragma once
// The desk's list of incoming calls without the desk: the work table
// w着信表示 filled from the call log for the period the settings name, and
// one call deleted from both. FrmCti wires these to its list and boxes.

#include "core/db/dberror.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <QVariant>

namespace core::db {
class Database;
}

namespace desk {

class IncomingCalls {
public:
    IncomingCalls(core::db::Database& work, core::db::Database& data, QString dataFile);

    // The first day a period of the settings (着信読込) lists: today for
    // "当日分" and any other value.
    static QDate firstDay(const QString& period, const QDate& today);
    // Whether the list carries the calls' versions.
    bool listHasVersions() const;
    // The period's calls, newest first, with each call's version where both
    // tables keep one; undone whole on a failure, so the list keeps its
    // rows, those not yet logged included.
    core::db::Status read(const QString& period, const QDate& today);
    // The call out of the log, then its row out of the list; a failing
    // step ends the deletion.
    core::db::Status deleteCall(const QVariant& code, const QDate& day, const QTime& time);

private:
    core::db::Database& work_;
    core::db::Database& data_;
    QString dataFile_;
};

} // namespace desk
