#pragma once
// The office's line service: on the PC with the caller-ID adapter it takes
// each call in as the desk's intake does, writes it into the server's call
// log and tells every desk. A call acknowledged on the line is kept in a
// local spool file until the server holds it, so a network fault delays
// calls but never loses one.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QThread>
#include <memory>

#include "callerid/lineconfig.h"
#include "core/paths.h"
#include "core/settings.h"

struct sqlite3;

namespace core::db {
class Database;
}
namespace callerid {
class Decoder;
class LineEvents;
class SerialLine;
} // namespace callerid

namespace office {

class LineService : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString spoolPath; // empty: ctiline-spool.db in the data directory
        QString host;      // empty: this machine's host name
        int heartbeatMs = 30000;
        int firstPauseMs = 1000; // reconnecting: the first pause, doubled
        int lastPauseMs = 30000; // up to this
    };
    LineService(const core::Paths& paths, const QString& server, const Options& options,
                QObject* parent = nullptr);
    ~LineService() override;

    // Opens the spool and, with the server's settings (or those it last
    // had, when the server cannot be reached), the line. False with *error
    // when there is neither a line nor a way to learn its settings.
    bool start(QString* error);

    // A decoded call: true once it is in the spool (or is a repeat of the
    // call just spooled), and only then is it acknowledged on the line.
    bool take(const QString& number);

signals:
    // A call was put into the spool: the writer takes it to the server.
    void spooledCall();

private:
    bool openSpool(QString* error);
    bool openLine(QString* error);
    void saveLineValues();
    bool loadLineValues();
    void say(const QString& text) const;

    core::Paths paths_;
    QString server_;
    Options options_;
    sqlite3* spool_ = nullptr;
    std::unique_ptr<core::db::Database> data_;
    core::Settings settings_;
    callerid::LineValues values_;
    std::unique_ptr<callerid::SerialLine> line_;
    std::unique_ptr<callerid::Decoder> decoder_;
    std::unique_ptr<callerid::LineEvents> events_;
    QDateTime lastMoment_;
    QString lastNumber_;
    // The server side runs on a thread of its own, so that a server that
    // hangs never keeps a report waiting on the line for its acknowledgement.
    QThread writerThread_;
    class Writer;
    Writer* writer_ = nullptr;
};

} // namespace office
