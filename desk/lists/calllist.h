#pragma once
// The call list's statements and their rules, without the screen: the
// work table w着信履歴 filled from the data file's call log by a filter,
// its ticks, the deletion of the ticked calls, and the pick lists the
// screen offers. FrmTyakusinList only wires these to its controls.

#include "core/db/dberror.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace core::db {
class Database;
}

namespace desk {

// The calls to list; an empty condition takes every call.
struct CallFilter {
    QString name;
    std::optional<QDate> from; // from the day's start
    std::optional<QDate> to;   // to the day's end
    QString staff;             // "なし" is no condition
    QString 用件1;
    QString 用件2;
    // Matched anywhere in the note; the text keeps the dialect's wildcards.
    QString memo;
    // A call nobody has marked yet has no flag at all: it is not done.
    enum class Done { Any, Checked, Unchecked } done = Done::Any;
};

class CallList {
public:
    CallList(core::db::Database& work, core::db::Database& data, QString dataFile);

    core::db::Status clear();
    // Empties the list and copies the filter's calls into it, newest first;
    // undone whole on a failure, so the list stays as it was.
    core::db::Status read(const CallFilter& filter);
    core::db::Status tickAll(bool on);
    bool anyTicked() const;
    // All ticked calls, or none of them.
    core::db::Status deleteTicked();
    // The moments of the listed calls, in the list's order.
    QList<QDateTime> listedMoments() const;

    // The non-null names of one kind of the code master, in its order.
    QStringList codeNames(const QString& kind) const;
    // The customers' names, in reading order.
    QStringList customerNames() const;

private:
    core::db::Database& work_;
    core::db::Database& data_;
    QString dataFile_;
};

} // namespace desk
