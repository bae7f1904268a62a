/*
 * Takes caller-ID calls off a serial line and carries them to the office server through a local
 * SQLite spool. LineService opens the spool and then the line, and reads the line settings from
 * the server or, when the server is down, from the spool's line table. Each call the intake
 * accepts is inserted into the spool's calls table before it is acknowledged, and then spooledCall
 * is emitted. The Writer lives on its own thread and alone owns the server connection once start
 * hands it over: flush drains the calls in id order and deletes each one the log takes, while its
 * timers reconnect, retry refused writes and send the heartbeat. Each thread keeps its own handle
 * on the spool file.
 */
#include "office/linesvc.h"

#include "callerid/decoder.h"
#include "callerid/intake.h"
#include "callerid/serialline.h"
#include "callerid/sources/sources.h"
#include "core/calllog.h"
#include "core/db/database.h"
#include "core/db/pg_backend.h"
#include "core/office.h"

#include <QDir>
#include <QPointer>
#include <QSysInfo>
#include <QTimer>
#include <cstdio>
#include <sqlite3.h>

namespace office {

namespace {
// Moments are stored in the spool at whole-second resolution and parsed back with this same
// format, so both directions must agree on it.
const QString kMomentFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// Keeps no message: callers that report a failure read sqlite3_errmsg on the same handle.
bool execSql(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}
} // namespace

// The server side: the connection, the spool's queue to the log, the
// heartbeat; every wait here is the writer thread's alone.
class LineService::Writer : public QObject {
public:
    // data may be null when the server could not be reached at start; begin then goes straight to
    // the reconnect path.
    Writer(const core::Paths& paths, const QString& server, const Options& options,
           std::unique_ptr<core::db::Database> data)
        : paths_(paths)
        , server_(server)
        , options_(options)
        , data_(std::move(data)) {}
    // Runs on the writer thread, because ~LineService deletes the Writer there. The server
    // connection is closed before the spool handle, and the timers go with their QObject parent.
    ~Writer() override {
        data_.reset();
        if (spool_) {
            sqlite3_close(spool_);
        }
    }

    // Runs on the writer thread.
    void begin() {
        // This is a second handle on the spool file; LineService's own handle stays with the main
        // thread, where take inserts. The tables already exist because openSpool ran before the
        // Writer was made. If this open fails, no timers are created, so no reconnect or heartbeat
        // ever runs.
        if (sqlite3_open(options_.spoolPath.toUtf8().constData(), &spool_) != SQLITE_OK) {
            say(QStringLiteral("cannot open the spool %1: %2")
                    .arg(options_.spoolPath, QString::fromUtf8(sqlite3_errmsg(spool_))));
            return;
        }
        // Both handles write the same file (take inserts, flush updates and deletes), so one waits
        // up to 10 s for the other's lock instead of failing at once.
        sqlite3_busy_timeout(spool_, 10000);
        execSql(spool_, "PRAGMA synchronous = FULL");
        // Single-shot reconnect. On success it sends a heartbeat and drains the backlog; on
        // failure connectServer calls lost, which arms it again with a longer pause.
        retry_ = new QTimer(this);
        retry_->setSingleShot(true);
        connect(retry_, &QTimer::timeout, this, [this] {
            if (connectServer()) {
                beat();
                flush();
            }
        });
        // Re-runs flush after a write the server refused; failedWrite sets the pause.
        writeRetry_ = new QTimer(this);
        writeRetry_->setSingleShot(true);
        connect(writeRetry_, &QTimer::timeout, this, [this] { flush(); });
        // Repeats every heartbeatMs (30000 by default), so a call left in the spool is tried again
        // at least that often. Both beat and flush return at once while there is no connection.
        heartbeat_ = new QTimer(this);
        connect(heartbeat_, &QTimer::timeout, this, [this] {
            beat();
            flush();
        });
        heartbeat_->start(options_.heartbeatMs);
        if (!data_) {
            lost(QStringLiteral("not connected"));
            return;
        }
        beat();
        flush(); // calls spooled by an earlier run
    }

    // Drains the spool one row at a time, oldest id first, until it is empty or a write fails. A
    // failed call stays first, so the calls after it never reach the log ahead of it. flushing_
    // stops a nested call while a drain is running. A spooledCall that arrives before begin finds
    // no spool handle and returns; begin's own flush then takes the call.
    void flush() {
        if (flushing_ || !data_ || !spool_) {
            return;
        }
        flushing_ = true;
        for (;;) {
            sqlite3_stmt* st = nullptr;
            qint64 id = -1;
            QDateTime moment;
            QString number;
            // If the prepare fails or no row is left, id stays -1 and the loop below ends the
            // drain.
            if (sqlite3_prepare_v2(spool_,
                                   "SELECT id, moment, number FROM calls ORDER BY id LIMIT 1", -1,
                                   &st, nullptr) == SQLITE_OK &&
                sqlite3_step(st) == SQLITE_ROW) {
                id = sqlite3_column_int64(st, 0);
                moment = QDateTime::fromString(
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))),
                    kMomentFormat);
                number =
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)));
            }
            sqlite3_finalize(st);
            if (id < 0 || !data_) {
                break;
            }
            // writeOnce gets a pointer to moment and hands its callback the moment it writes at.
            // The unchanged copy lets the callback see that the call was moved, and lets the log
            // line after the write show where it went.
            const QDateTime asSpooled = moment;
            const auto outcome =
                core::calllog::writeOnce(*data_, &moment, number, [&](const QDateTime& at) {
                    if (at != asSpooled) {
                        // The spool follows the moved call first, so a retry
                        // finds it where the server will have it.
                        sqlite3_stmt* u = nullptr;
                        const QByteArray t = at.toString(kMomentFormat).toUtf8();
                        // If the spool cannot follow the move, the callback returns false before
                        // the notify is sent.
                        sqlite3_prepare_v2(spool_, "UPDATE calls SET moment = ? WHERE id = ?", -1,
                                           &u, nullptr);
                        sqlite3_bind_text(u, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
                        sqlite3_bind_int64(u, 2, id);
                        const bool ok = sqlite3_step(u) == SQLITE_DONE;
                        sqlite3_finalize(u);
                        if (!ok) {
                            return false;
                        }
                    }
                    // Sent by the server when the write commits, never before.
                    return data_->notify(core::calllog::kChannel,
                                         core::calllog::payload(at, number));
                });
            // A lost or closed connection, or a failed integrity check, drops the connection and
            // backs off. Any other refusal retries this same call on writeRetry_. Either way the
            // row stays in the spool and the drain stops.
            if (outcome == core::calllog::Outcome::Failed) {
                const QString why = data_->lastError();
                if (data_->errorKind() == core::db::ErrorKind::ConnectionLost || !data_->isOpen() ||
                    !data_->integrityCheck()) {
                    lost(why);
                } else {
                    failedWrite(moment, number, why);
                }
                break;
            }
            // A success resets the refused-write count, so the next call's first refusal waits
            // firstPauseMs again.
            writeTries_ = 0;
            sqlite3_stmt* d = nullptr;
            // The row is deleted only after writeOnce has not failed, so a crash between the write
            // and this delete leaves the call to be tried again on the next run.
            sqlite3_prepare_v2(spool_, "DELETE FROM calls WHERE id = ?", -1, &d, nullptr);
            sqlite3_bind_int64(d, 1, id);
            sqlite3_step(d);
            sqlite3_finalize(d);
            // Any other outcome that is not Failed leaves the spool without a log line.
            if (outcome == core::calllog::Outcome::Written) {
                say(QStringLiteral("logged %1 %2").arg(moment.toString(kMomentFormat), number));
            }
        }
        flushing_ = false;
    }

private:
    // Flushes at once so that each line appears as it happens, even when stderr is redirected. It
    // touches no LineService state.
    static void say(const QString& text) {
        std::fprintf(stderr, "ctiline: %s\n", text.toLocal8Bit().constData());
        std::fflush(stderr);
    }

    // Gives -1 when the count query fails; the result is only used in messages.
    int spooled() const {
        sqlite3_stmt* st = nullptr;
        int n = -1;
        if (sqlite3_prepare_v2(spool_, "SELECT count(*) FROM calls", -1, &st, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW) {
            n = sqlite3_column_int(st, 0);
        }
        sqlite3_finalize(st);
        return n;
    }

    // Replaces data_ with a fresh connection. pause_ goes back to 0, so the next loss starts again
    // at firstPauseMs.
    bool connectServer() {
        QString error;
        data_ = core::office::openData(server_, paths_, &error);
        if (!data_) {
            lost(error);
            return false;
        }
        pause_ = 0;
        say(QStringLiteral("connected to %1").arg(core::db::PgBackend::describe(server_)));
        return true;
    }

    // The pause doubles up to lastPauseMs. With the defaults it runs 1000, 2000, 4000, 8000,
    // 16000, and then 30000 (32000 capped). A running retry is left alone, so repeated losses
    // while waiting do not push the reconnect later.
    void lost(const QString& why) {
        data_.reset();
        pause_ = pause_ == 0 ? options_.firstPauseMs : std::min(pause_ * 2, options_.lastPauseMs);
        say(QStringLiteral("server unreachable (%1); %2 call(s) spooled; next try in %3 ms")
                .arg(why)
                .arg(spooled())
                .arg(pause_));
        if (!retry_->isActive()) {
            retry_->start(pause_);
        }
    }

    // A write the server refused while the connection stands (a lock, a
    // full disk, a trigger): the call stays first in the spool and is tried
    // again after a pause that doubles up to the longest, without waiting
    // for the next call or heartbeat. Past a few tries it is said louder, and
    // the tries go on: the spool never gives a call up.
    void failedWrite(const QDateTime& moment, const QString& number, const QString& why) {
        // The pause is firstPauseMs doubled once per earlier try, capped. With the defaults, try 1
        // waits 1000, try 3 waits 4000, and try 6 and on wait 30000. The loop stops doubling at
        // the cap, so a long run of tries cannot overflow. Tries 1 to 4 are reported, try 5 gets
        // the louder message, and later tries retry silently.
        ++writeTries_;
        int pause = options_.firstPauseMs;
        for (int i = 1; i < writeTries_ && pause < options_.lastPauseMs; ++i) {
            pause *= 2;
        }
        pause = std::min(pause, options_.lastPauseMs);
        const QString call = moment.toString(kMomentFormat) + QLatin1Char(' ') + number;
        if (writeTries_ == kWriteTriesBeforeWarning) {
            say(QStringLiteral("still cannot log the call %1 after %2 tries: %3; %4 call(s) wait "
                               "in the spool; trying again every %5 ms")
                    .arg(call)
                    .arg(writeTries_)
                    .arg(why)
                    .arg(spooled())
                    .arg(pause));
        } else if (writeTries_ < kWriteTriesBeforeWarning) {
            say(QStringLiteral("cannot log the call %1: %2; next try in %3 ms")
                    .arg(call, why)
                    .arg(pause));
        }
        writeRetry_->start(pause);
    }

    // Upserts one row per host in two steps: update the row, and insert it when no row was
    // updated. The stamp is cut to whole seconds. Only a lost connection starts the reconnect; any
    // other failure is reported, and the heartbeat keeps ticking.
    void beat() {
        if (!data_) {
            return;
        }
        const QDateTime now = QDateTime::currentDateTime();
        const QDateTime stamp(now.date(),
                              QTime(now.time().hour(), now.time().minute(), now.time().second()));
        bool ok =
            data_
                ->execute(QStringLiteral("update 回線サービス set 最終確認 = ? where ホスト名 = ?"),
                          {stamp, options_.host})
                .ok();
        if (ok && data_->rowsAffected() == 0) {
            ok = data_
                     ->execute(QStringLiteral(
                                   "insert into 回線サービス (ホスト名, 最終確認) values (?, ?)"),
                               {options_.host, stamp})
                     .ok();
        }
        if (!ok) {
            if (data_->errorKind() == core::db::ErrorKind::ConnectionLost) {
                lost(data_->lastError());
            } else {
                say(QStringLiteral("cannot write the heartbeat: %1").arg(data_->lastError()));
            }
        }
    }

    core::Paths paths_;
    QString server_;
    Options options_;
    std::unique_ptr<core::db::Database> data_;
    sqlite3* spool_ = nullptr;
    QTimer* retry_ = nullptr;
    QTimer* heartbeat_ = nullptr;
    // The current reconnect pause; 0 while connected.
    int pause_ = 0;
    bool flushing_ = false;
    static constexpr int kWriteTriesBeforeWarning = 5;
    QTimer* writeRetry_ = nullptr;
    int writeTries_ = 0; // refused writes of the first spooled call in a row
};

// Fills the defaults that Options documents: the spool in the data directory and this machine's
// host name.
LineService::LineService(const core::Paths& paths, const QString& server, const Options& options,
                         QObject* parent)
    : QObject(parent)
    , paths_(paths)
    , server_(server)
    , options_(options) {
    if (options_.spoolPath.isEmpty()) {
        options_.spoolPath = QDir(paths_.dataDir).filePath(QStringLiteral("ctiline-spool.db"));
    }
    if (options_.host.isEmpty()) {
        options_.host = QSysInfo::machineHostName();
    }
}

// The blocking invoke deletes the Writer on its own thread and waits for it to finish. The server
// connection and the writer's spool handle therefore close on the thread that used them, before
// that thread is stopped.
LineService::~LineService() {
    if (writer_) {
        QMetaObject::invokeMethod(
            writer_, [w = writer_] { delete w; }, Qt::BlockingQueuedConnection);
        writerThread_.quit();
        writerThread_.wait();
    }
    if (spool_) {
        sqlite3_close(spool_);
    }
}

void LineService::say(const QString& text) const {
    std::fprintf(stderr, "ctiline: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

// Creates the calls queue, whose AUTOINCREMENT id gives flush its order, and a key/value line
// table for the settings of the last run. Either table is kept if it already exists, so calls
// spooled by an earlier run survive.
bool LineService::openSpool(QString* error) {
    if (sqlite3_open(options_.spoolPath.toUtf8().constData(), &spool_) != SQLITE_OK) {
        *error = QStringLiteral("cannot open the spool %1: %2")
                     .arg(options_.spoolPath, QString::fromUtf8(sqlite3_errmsg(spool_)));
        return false;
    }
    sqlite3_busy_timeout(spool_, 10000);
    // A call is on disk before the next is read: a killed service or a power
    // cut loses none that the adapter saw acknowledged.
    if (!execSql(spool_, "PRAGMA synchronous = FULL") ||
        !execSql(spool_, "CREATE TABLE IF NOT EXISTS calls (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                         "moment TEXT NOT NULL, number TEXT NOT NULL)") ||
        !execSql(spool_, "CREATE TABLE IF NOT EXISTS line (key TEXT PRIMARY KEY, value TEXT)")) {
        *error = QStringLiteral("cannot set up the spool %1: %2")
                     .arg(options_.spoolPath, QString::fromUtf8(sqlite3_errmsg(spool_)));
        return false;
    }
    return true;
}

// ------------------------------------------------------------------ the line

void LineService::saveLineValues() {
    // Writes the line settings that loadLineValues needs when the server is unreachable at a later
    // start. Each key is overwritten, all in one transaction, and booleans are stored as "1" or
    // "0".
    const std::pair<const char*, QString> rows[] = {
        {"ta", values_.ta},
        {"nadapter", values_.nAdapter},
        {"parity", values_.parity},
        {"databits", QString::number(values_.dataBits)},
        {"baud", QString::number(values_.baud)},
        {"port", QString::number(values_.port)},
        {"stopbits", QString::number(values_.stopBits)},
        {"recognise", settings_.着信認識 ? QStringLiteral("1") : QStringLiteral("0")},
        {"mode", QString::number(settings_.受信モード)},
    };
    execSql(spool_, "BEGIN");
    for (const auto& [key, value] : rows) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(spool_, "INSERT OR REPLACE INTO line (key, value) VALUES (?, ?)", -1,
                           &st, nullptr);
        const QByteArray v = value.toUtf8();
        sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 2, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_finalize(st);
    }
    execSql(spool_, "COMMIT");
}

// False when no nadapter key was ever saved, meaning there was no earlier run with a server.
// Missing numeric keys read as 0. Only NAdapter, TA, recognition and mode are set in settings_;
// the rest keep their defaults.
bool LineService::loadLineValues() {
    QHash<QString, QString> kv;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(spool_, "SELECT key, value FROM line", -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            kv.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))),
                      QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))));
        }
    }
    sqlite3_finalize(st);
    if (!kv.contains(QStringLiteral("nadapter"))) {
        return false;
    }
    values_.ta = kv.value(QStringLiteral("ta"));
    values_.nAdapter = kv.value(QStringLiteral("nadapter"));
    values_.parity = kv.value(QStringLiteral("parity"));
    values_.dataBits = kv.value(QStringLiteral("databits")).toInt();
    values_.baud = kv.value(QStringLiteral("baud")).toInt();
    values_.port = kv.value(QStringLiteral("port")).toInt();
    values_.stopBits = kv.value(QStringLiteral("stopbits")).toInt();
    settings_.NAdapter = values_.nAdapter;
    settings_.TA = values_.ta;
    settings_.着信認識 = kv.value(QStringLiteral("recognise")) == QLatin1String("1");
    settings_.受信モード = qint16(kv.value(QStringLiteral("mode")).toInt());
    return true;
}

// With a server, the line values are built from the settings row and then saved to the spool.
// Without one, they come from loadLineValues, and the port and settings text are set on the line
// directly.
bool LineService::openLine(QString* error) {
    if (callerid::isOwnSource(settings_.NAdapter)) {
        *error = QStringLiteral("%1 is not a serial adapter; the line service serves the serial "
                                "caller-ID adapters")
                     .arg(settings_.NAdapter);
        return false;
    }
    line_ = std::make_unique<callerid::SerialLine>();
    line_->setDataDir(paths_.dataDir);
    if (data_) {
        // As the desk: the settings row, else the adapter table's row.
        values_ = {};
        values_.ta = settings_.TA;
        values_.nAdapter = settings_.NAdapter;
        // A one-letter parity is only lower-cased; any longer text goes through parityLetter.
        values_.parity = settings_.パリティ.size() == 1
                             ? settings_.パリティ.toLower()
                             : callerid::parityLetter(settings_.パリティ);
        values_.dataBits = settings_.データビット;
        values_.baud = settings_.ボーレート;
        values_.port = settings_.ポート番号;
        values_.stopBits = settings_.ストップビット;
        callerid::SetCommInfo(*data_, values_, *line_);
        saveLineValues();
    } else {
        line_->setCommPort(values_.port);
        line_->setSettings(values_.settingsText());
    }
    if (!callerid::openLine(*line_, values_)) {
        *error = QStringLiteral("cannot open the line (port %1, %2): %3")
                     .arg(values_.port)
                     .arg(line_->device(), line_->lastError());
        return false;
    }
    decoder_ = std::make_unique<callerid::Decoder>();
    events_ = std::make_unique<callerid::LineEvents>(*line_, settings_, *decoder_);
    events_->showNotice = [this](const QString& text) { say(text); };
    connect(events_.get(), &callerid::LineSource::problemChanged, this, [this](const QString& p) {
        if (!p.isEmpty()) {
            say(p);
        }
    });
    // Spooled before the adapter is acknowledged: a crash in between leaves
    // the call unacknowledged (the adapter's to send again), never lost.
    events_->keep = [this](const QString& number) {
        return !callerid::Intake::acceptable(number) || take(number);
    };
    events_->start();
    say(QStringLiteral("listening on %1 (%2, mode %3)")
            .arg(line_->device(), settings_.NAdapter)
            .arg(settings_.受信モード));
    return true;
}

// The order matters. The spool comes first, because loadLineValues reads it. Then come the server
// or the saved settings, then the line, and only then is the connection moved into the Writer,
// which leaves data_ null here. begin is queued to run on the writer thread once that thread has
// started.
bool LineService::start(QString* error) {
    if (!openSpool(error)) {
        return false;
    }
    QString why;
    data_ = core::office::openData(server_, paths_, &why);
    if (data_) {
        core::loadSettings(*data_, settings_, paths_.defaultSoundPath());
    } else if (!loadLineValues()) {
        *error = QStringLiteral("the server cannot be reached (%1) and no line settings were kept "
                                "from an earlier run")
                     .arg(why);
        return false;
    } else {
        say(QStringLiteral("using the line settings of the last run (%1)").arg(why));
    }
    if (!openLine(error)) {
        return false;
    }
    // From here on the connection is the writer's alone.
    writer_ = new Writer(paths_, server_, options_, std::move(data_));
    writer_->moveToThread(&writerThread_);
    // writer_ is the context object, so each emit is queued and flush runs on the writer thread.
    // Calls taken before this connect exists are picked up by begin's flush.
    connect(this, &LineService::spooledCall, writer_, [w = writer_] { w->flush(); });
    writerThread_.start();
    QMetaObject::invokeMethod(writer_, [w = writer_] { w->begin(); });
    return true;
}

// ------------------------------------------------------------------ calls

bool LineService::take(const QString& number) {
    // The moment is cut to whole seconds. For example, with lastMoment_ at 10:00:05, the same
    // number at 10:00:05 is a repeat and gives true without a new row, while another number at
    // 10:00:05 gets 10:00:06. A moment earlier than lastMoment_, as after a clock step back, also
    // moves to lastMoment_ plus one second, even for the same number.
    const QDateTime now = QDateTime::currentDateTime();
    QDateTime moment(now.date(),
                     QTime(now.time().hour(), now.time().minute(), now.time().second()));
    // As on the desk: the same caller again within its second stays one
    // call; another caller in a second already taken gets the next one.
    if (lastMoment_.isValid() && moment <= lastMoment_) {
        if (number == lastNumber_ && moment == lastMoment_) {
            return true;
        }
        moment = lastMoment_.addSecs(1);
    }
    sqlite3_stmt* st = nullptr;
    const QByteArray m = moment.toString(kMomentFormat).toUtf8();
    const QByteArray n = number.toUtf8();
    bool ok = sqlite3_prepare_v2(spool_, "INSERT INTO calls (moment, number) VALUES (?, ?)", -1,
                                 &st, nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_bind_text(st, 1, m.constData(), int(m.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, n.constData(), int(n.size()), SQLITE_TRANSIENT);
        ok = sqlite3_step(st) == SQLITE_DONE;
    }
    sqlite3_finalize(st);
    if (!ok) {
        // Not acknowledged: the adapter is left to send it again.
        say(QStringLiteral("cannot spool the call %1 %2: %3; not acknowledged")
                .arg(QString::fromUtf8(m), number, QString::fromUtf8(sqlite3_errmsg(spool_))));
        return false;
    }
    // Updated only after the insert succeeds, so a number whose insert failed is not treated as a
    // repeat when the adapter sends it again.
    lastMoment_ = moment;
    lastNumber_ = number;
    emit spooledCall();
    return true;
}

} // namespace office
