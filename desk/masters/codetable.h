#pragma once
// The code master's statements and their rules, without the screen: one
// kind of the code master copied into the 99 rows of the work table
// wコードマスタ, and saved back writing only what was changed there, and
// only while the stored rows are still as they were read. FrmCodeMaster
// wires these to its grid, questions and notices.

#include "core/db/dberror.h"

#include <QHash>
#include <QString>
#include <QVariant>

namespace core::db {
class Database;
}

namespace masters {

class CodeTable {
public:
    // Codes "01" to this.
    static constexpr int kRows = 99;

    CodeTable(core::db::Database& work, core::db::Database& data);

    // The 99 empty rows, unticked.
    core::db::Status clear();
    // The kind's stored names and sort numbers on the rows of their codes;
    // a code outside the 99 rows has no row and stays as stored. The count
    // of the kind's stored rows in *stored.
    core::db::Status read(const QString& kind, int* stored = nullptr);
    // Whether any row has a name: a save of none stores nothing.
    bool anyNamed() const;
    bool anyTicked() const;
    // The ticked rows lose their names (saved then like any change).
    core::db::Status clearTicked();

    struct Saved {
        bool ok = false;
        // Another desk added, deleted or changed a row this save would
        // write since it was read: nothing was stored.
        bool changed = false;
        QString error; // why nothing was stored, otherwise
    };
    // The kind replaced whole or not at all: only rows changed since the
    // read are written, so another desk's change of a row left as read
    // stays.
    Saved save(const QString& kind);

    // Whether the table works on these databases: the data-care screens
    // put another data file in place while a screen may keep its table.
    bool isOver(const core::db::Database& work, const core::db::Database& data) const {
        return &work_ == &work && &data_ == &data;
    }

private:
    // The kind's rows as they were read, by code.
    struct ShownRow {
        QVariant sname, cnt, version;
    };
    core::db::Database& work_;
    core::db::Database& data_;
    QString shownKind_;
    QHash<QString, ShownRow> shownRows_;
};

} // namespace masters
