/*
 * Opens the data and work databases for the run and keeps them in two function-local statics that
 * dataDb() and workDb() return. Without a server it opens both local files, work first. With a
 * server it opens data first, then work. The handles are stored only after the schema step and the
 * settings load, so a failed start leaves both null.
 */
#include "core/startup.h"

#include "core/db/pg_backend.h"
#include "core/office.h"
#include "core/settings.h"
#include "core/upgrade.h"

#include <memory>

namespace core {
namespace {

std::unique_ptr<db::Database>& dataHandle() {
    static std::unique_ptr<db::Database> h;
    return h;
}
std::unique_ptr<db::Database>& workHandle() {
    static std::unique_ptr<db::Database> h;
    return h;
}

} // namespace

bool startUp(const Paths& p, QString* error) {
    // Closing any earlier handles first makes a repeated start-up begin empty. An early return
    // then leaves both handles null.
    shutDown();
    setPaths(p);
    QString confError;
    const QString server = office::serverOf(p.dataDir, &confError);
    // A configuration error stops start-up before any database is opened.
    if (!confError.isEmpty()) {
        *error = confError;
        return false;
    }
    std::unique_ptr<db::Database> work, data;
    if (server.isEmpty()) {
        work = db::Database::open(p.workDb, error);
        if (!work) {
            return false;
        }
        data = db::Database::open(p.dataDb, error);
        if (!data) {
            return false;
        }
        office::setCurrentMode({});
    } else {
        // The data database first: a server that is not ours gets no work
        // schema made in it.
        data = office::openData(server, p, error);
        if (!data) {
            return false;
        }
        work = office::openWork(server, p, error);
        if (!work) {
            return false;
        }
        office::setCurrentMode({true, db::PgBackend::describe(server)});
    }
    // The schema step runs on both open databases before settings are read, so loadSettings sees
    // the columns it creates.
    createNewTable(*data, *work);
    loadSettings(*data, settings(), p.defaultSoundPath());
    workHandle() = std::move(work);
    dataHandle() = std::move(data);
    return true;
}

void shutDown() {
    dataHandle().reset();
    workHandle().reset();
}

db::Database* dataDb() {
    return dataHandle().get();
}
db::Database* workDb() {
    return workHandle().get();
}

std::unique_ptr<db::Database> releaseDataDb() {
    // The handle is moved out, leaving dataDb() null until installDataDb puts one back.
    return std::move(dataHandle());
}
void installDataDb(std::unique_ptr<db::Database> data) {
    dataHandle() = std::move(data);
}

} // namespace core
