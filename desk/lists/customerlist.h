#pragma once
// The customer list's statements and their rules, without the screen: the
// work table w顧客マスタ filled from the data file, its ticks, and the
// deletion of the ticked customers. The screen FrmKokyakuList only wires
// these to its controls, questions and notices.

#include "core/db/dberror.h"

#include <QList>
#include <QString>

namespace core::db {
class Database;
}

namespace desk {

class CustomerList {
public:
    // work holds w顧客マスタ; data is the data file, named by dataFile in
    // the statements that copy from it.
    CustomerList(core::db::Database& work, core::db::Database& data, QString dataFile);

    core::db::Status clear();
    // The customers whose reading begins with `reading` (all for an empty
    // one), in reading and name order. Undone whole on a failure: the list
    // stays as it was.
    core::db::Status read(const QString& reading);
    core::db::Status tickAll(bool on);
    bool anyTicked() const;

    struct Deletion {
        core::db::Status status; // a failure: none of them went
        // A ticked customer another desk changed since the list was read:
        // nothing went, and this is its name as it now stands.
        bool refused = false;
        QString changedName;
    };
    // Every ticked customer with its numbers, and every customer of exactly
    // its stored name, or none of them. Logged calls stay.
    Deletion deleteTicked();

    // What 出力 writes: the ticked customers, else every customer listed.
    QList<int> exportCodes() const;
    // The ticked rows in the list's order: what the outputs print.
    static QString tickedRows();

private:
    core::db::Database& work_;
    core::db::Database& data_;
    QString dataFile_;
};

} // namespace desk
