/*
 * Creates a data file and runs every create statement of each data table of the schema inside one
 * transaction; returns the open database, or null with error set.
 */
#include "exchange/newdatafile.h"

#include "core/schema.h"

namespace exchange {

std::unique_ptr<core::db::Database> createDataFile(const QString& path, QString* error) {
    auto db = core::db::Database::create(path, error);
    if (!db) {
        return nullptr;
    }
    // A failing statement returns before commit is called, so a partial schema is never committed
    // by this function.
    core::db::Transaction tx(*db);
    for (const core::schema::Table* t : core::schema::tablesOf(core::schema::File::Data)) {
        for (const QString& sql : core::schema::createStatements(*t)) {
            if (!db->executeNative(sql)) {
                *error = db->lastError();
                return nullptr;
            }
        }
    }
    if (!tx.commit()) {
        *error = db->lastError();
        return nullptr;
    }
    return db;
}

} // namespace exchange
