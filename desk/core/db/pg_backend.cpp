/*
 * Carries the desk's database work to a PostgreSQL server through libpq. PgBackend owns one
 * blocking connection: statements arrive with '?' marks, are renumbered to $n, prepared once per
 * connection and run with their values sent as text; results come back whole and are read row by
 * row through PgCursor. Inside a transaction each statement is wrapped in the savepoint jet_stmt,
 * so one failure does not abort the rest. PgSyntax gives the server's spelling of folded text,
 * like, yes/no tests, '&' and dates. PgListener keeps a second, non-blocking connection that
 * LISTENs on one channel and reconnects by itself.
 */
#include "core/db/pg_backend.h"

#include "core/db/database.h"
#include "core/db/dialect.h"
#include "core/schema.h"

#include <QFileInfo>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>
#include <climits>
#include <libpq-fe.h>

namespace core::db {
namespace {

// Type identities of the server's built-in types (pg_type.h).
enum Oid_ : Oid {
    kBool = 16,
    kBytea = 17,
    // kInt8 has no case in typeCodeOf, so such columns report type code 0, though PgCursor::value
    // still reads their values as numbers.
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kText = 25,
    kFloat4 = 700,
    kFloat8 = 701,
    kVarchar = 1043,
    kTimestamp = 1114,
    kNumeric = 1700,
};

// Maps a server type to the schema's type code: varchar is Text and unbounded text is Memo; every
// other type, int8 included, gives 0, which tables() turns into Text.
int typeCodeOf(Oid oid) {
    switch (oid) {
    case kBool:
        return schema::Boolean;
    case kInt2:
        return schema::Integer;
    case kInt4:
        return schema::Long;
    case kFloat4:
        return schema::Single;
    case kFloat8:
        return schema::Double;
    case kNumeric:
        return schema::Currency;
    case kTimestamp:
        return schema::DateTime;
    case kVarchar:
        return schema::Text;
    case kText:
        return schema::Memo;
    case kBytea:
        return schema::LongBinary;
    default:
        return 0;
    }
}

// Sorts a SQLSTATE into the kinds the screens act on: class 08 and 57P (connection failures,
// server shutdown) are a lost connection; serialization failure, deadlock and lock not available
// mean another desk got there first; resource, system and internal errors count as File; anything
// else, and a missing state, is a fault of the statement.
ErrorKind kindOfState(const char* state) {
    // A null state reads as empty, so it falls through every test and ends as Statement.
    const QByteArray s(state ? state : "");
    if (s.startsWith("08") || s.startsWith("57P")) {
        return ErrorKind::ConnectionLost;
    }
    if (s == "40001" || s == "40P01" || s == "55P03") {
        return ErrorKind::Changed;
    }
    if (s.startsWith("53") || s.startsWith("58") || s.startsWith("XX")) {
        return ErrorKind::File;
    }
    return ErrorKind::Statement;
}

// libpq's messages run over several lines; a message here is one line.
QString trimmedMessage(const char* m) {
    return QString::fromUtf8(m ? m : "").simplified();
}

} // namespace

// Frees its result when it goes out of scope, so every early return in run() and its callers lets
// go of the PGresult; query() takes the result out by setting res to null first.
struct PgBackend::Result {
    PGresult* res = nullptr;
    ~Result() { PQclear(res); }
};

// A whole result held by the client: the server sends every row at once.
class PgCursor final : public Cursor {
public:
    // cols_ maps each visible column to its index in the result. Fields rowid, name, age with
    // namesRowId false give cols_ = {1, 2}, so columnName(0) is "name".
    PgCursor(PGresult* res, bool namesRowId)
        : res_(res) {
        const int n = PQnfields(res_);
        // The hidden row identity that "select *" brings stays hidden.
        for (int i = 0; i < n; ++i) {
            if (!namesRowId && qstrcmp(PQfname(res_, i), "rowid") == 0) {
                continue;
            }
            cols_ << i;
        }
        // Every row is already in memory, so the count is known before the first step.
        rows_ = PQntuples(res_);
    }
    ~PgCursor() override { PQclear(res_); }
    int columnCount() const override { return int(cols_.size()); }
    QString columnName(int i) const override { return QString::fromUtf8(PQfname(res_, cols_[i])); }
    int columnType(int i) const override { return typeCodeOf(PQftype(res_, cols_[i])); }
    // row_ starts at -1, before the first row; each call moves on one row, and the call that runs
    // past the end leaves row_ at rows_ and returns false.
    bool step() override {
        if (row_ + 1 >= rows_) {
            row_ = rows_;
            return false;
        }
        ++row_;
        return true;
    }
    // Before the first step or after the last, the value is Null, the same as a stored Null.
    QVariant value(int i) const override {
        const int c = cols_[i];
        if (row_ < 0 || row_ >= rows_ || PQgetisnull(res_, row_, c)) {
            return QVariant();
        }
        const char* v = PQgetvalue(res_, row_, c);
        const int len = PQgetlength(res_, row_, c);
        switch (PQftype(res_, c)) {
        case kBool:
            // The server writes booleans in text form as 't' or 'f'; they become 1 and 0.
            return QVariant(v[0] == 't' ? 1 : 0);
        case kInt2:
        case kInt4:
            return QVariant(QByteArray::fromRawData(v, len).toInt());
        case kInt8: {
            const qlonglong x = QByteArray::fromRawData(v, len).toLongLong();
            // Narrowed to int when it fits: 42 comes back as an int, 5000000000 as a qlonglong.
            return x >= INT_MIN && x <= INT_MAX ? QVariant(int(x)) : QVariant(x);
        }
        case kFloat4:
        case kFloat8:
        case kNumeric:
            // numeric, read as Currency, comes back as a double, as do both float types.
            return QVariant(QByteArray::fromRawData(v, len).toDouble());
        case kBytea: {
            size_t n = 0;
            // bytea comes as escaped text (hex or escape form); libpq turns it back into bytes,
            // and the buffer it allocates is freed at once after the copy.
            unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(v), &n);
            QByteArray out(reinterpret_cast<const char*>(raw), qsizetype(n));
            PQfreemem(raw);
            return QVariant(out);
        }
        default:
            // varchar, text, timestamp and any other type come back as the server's text, UTF-8 as
            // set in connectionParams.
            return QVariant(QString::fromUtf8(v, len));
        }
    }
    void rewind() override { row_ = -1; }
    // The whole result was fetched before the cursor exists; a failed statement never becomes a
    // cursor, because query() returns null instead.
    bool failed() const override { return false; }

private:
    PGresult* res_;
    QVector<int> cols_;
    int rows_ = 0;
    int row_ = -1;
};

// ---------------------------------------------------------------- syntax

QString PgSyntax::foldedText(const QString& expr) const {
    // The "C" collation compares the folded text byte by byte, so ordering and equality do not
    // depend on the server's locale.
    return QStringLiteral("(jpfold(%1) COLLATE \"C\")").arg(expr);
}

QString PgSyntax::like(const QString& text, const QString& pattern) const {
    // Both sides are cast to text so that jet_like gets text even when a field is a number or a
    // date.
    return QStringLiteral("jet_like((%1)::text, (%2)::text)").arg(text, pattern);
}

QString PgSyntax::booleanTest(const QString& expr) const {
    // A Null yes/no value becomes false here, so a condition on it holds only for a stored true.
    return QStringLiteral("coalesce(%1, false)").arg(expr);
}

QString PgSyntax::concat(const QStringList& operands) const {
    QStringList texts;
    for (const QString& o : operands) {
        texts << QStringLiteral("(%1)::text").arg(o);
    }
    // Each operand is cast to text so that the ARRAY holds one element type; for a & b it gives
    // jet_concat(VARIADIC ARRAY[(a)::text, (b)::text]).
    return QStringLiteral("jet_concat(VARIADIC ARRAY[%1])").arg(texts.join(QStringLiteral(", ")));
}

QString PgSyntax::toDateTime(const QString& expr) const {
    // timestamp(0) keeps whole seconds only and carries no time zone, as the timestamp columns are
    // read.
    return QStringLiteral("CAST(%1 AS timestamp(0) without time zone)").arg(expr);
}

QString PgSyntax::dateLiteral(const QString& storedText) const {
    // The stored text is quoted with inner quotes doubled and read by the server as a timestamp
    // literal.
    return QStringLiteral("TIMESTAMP ") + dialect::quoteText(storedText);
}

// ---------------------------------------------------------------- backend

QString PgBackend::describe(const QString& conninfo) {
    // Makes a short name of the server for messages from a connection string; one libpq cannot
    // parse is shown as it is.
    char* err = nullptr;
    PQconninfoOption* opts = PQconninfoParse(conninfo.toUtf8().constData(), &err);
    if (!opts) {
        PQfreemem(err);
        return conninfo;
    }
    QString host, port, db;
    for (PQconninfoOption* o = opts; o->keyword; ++o) {
        if (!o->val) {
            continue;
        }
        // host wins; hostaddr is taken only while no host has been seen.
        if (qstrcmp(o->keyword, "host") == 0 ||
            (host.isEmpty() && qstrcmp(o->keyword, "hostaddr") == 0)) {
            host = QString::fromUtf8(o->val);
        } else if (qstrcmp(o->keyword, "port") == 0) {
            port = QString::fromUtf8(o->val);
        } else if (qstrcmp(o->keyword, "dbname") == 0) {
            db = QString::fromUtf8(o->val);
        }
    }
    PQconninfoFree(opts);
    // "host=db1 port=5433 dbname=office" gives "db1:5433/office"; with no host and no port it is
    // just "localhost".
    QString out = host.isEmpty() ? QStringLiteral("localhost") : host;
    if (!port.isEmpty()) {
        out += QLatin1Char(':') + port;
    }
    if (!db.isEmpty()) {
        out += QLatin1Char('/') + db;
    }
    return out;
}

void PgBackend::connectionParams(const QString& conninfo, Params* out) {
    // Every wait has its end: a server that does not answer is given up on,
    // a statement that runs away is stopped, and a connection whose other
    // end has gone quiet is found dead within half a minute. Defaults first,
    // so that the office's own settings override them; the encoding last,
    // as the desk speaks UTF-8 whatever they say.
    const std::pair<const char*, QByteArray> pairs[] = {
        {"connect_timeout", "5"},      {"application_name", "rbcti"},
        {"keepalives", "1"},           {"keepalives_idle", "10"},
        {"keepalives_interval", "5"},  {"keepalives_count", "3"},
        {"tcp_user_timeout", "20000"}, {"options", "-c statement_timeout=30000"},
        {"dbname", conninfo.toUtf8()}, {"client_encoding", "UTF8"},
    };
    // Clearing first lets a Params be filled again.
    out->store.clear();
    out->keys.clear();
    out->values.clear();
    // store is filled completely before any pointer into it is taken, so no pointer is taken while
    // the list is still growing.
    for (const auto& [key, value] : pairs) {
        out->store << value;
    }
    int i = 0;
    // keys and values stay parallel: the pair at index i is one setting, and the pointers remain
    // valid only as long as out->store lives unchanged.
    for (const auto& [key, value] : pairs) {
        out->keys.push_back(key);
        out->values.push_back(out->store[i++].constData());
    }
    // libpq reads both arrays up to a null key, so the pair of nulls ends them.
    out->keys.push_back(nullptr);
    out->values.push_back(nullptr);
}

// Runs after every connect and reconnect, because a new session starts with the server's defaults.
// The ISO date style gives dates as year-month-day text, and standard strings keep backslashes in
// quoted literals as plain characters, so only doubled quotes need escaping.
QString PgBackend::setUpSql(const QString& schemaName) {
    // Rows another desk holds are waited for as long as the files wait for
    // a lock (5 s), then reported as changed by another.
    return QStringLiteral("SET search_path = %1, public; SET DateStyle = ISO, YMD; "
                          "SET standard_conforming_strings = on; SET lock_timeout = '5s'")
        .arg(schema::quoteIdent(schemaName));
}

// Connects and blocks until the server answers or connect_timeout ends; on failure the message
// names the server and returns null.
std::unique_ptr<PgBackend> PgBackend::connect(const Place& place, QString* error) {
    const QString server = describe(place.conninfo);
    Params params;
    connectionParams(place.conninfo, &params);
    // The final 1 makes libpq expand the dbname value, which carries the whole connection string,
    // into its settings.
    pg_conn* conn = PQconnectdbParams(params.keys.data(), params.values.data(), 1);
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
        *error = QStringLiteral("サーバー %1 に接続できません: %2")
                     .arg(server, conn ? trimmedMessage(PQerrorMessage(conn))
                                       : QStringLiteral("メモリが足りません"));
        PQfinish(conn);
        return nullptr;
    }
    std::unique_ptr<PgBackend> b(new PgBackend);
    b->conn_ = conn;
    b->place_ = place;
    // Server notices would otherwise be printed by libpq; here they are dropped.
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    // On failure b goes out of scope and its destructor closes the connection.
    if (!b->simple(setUpSql(place.schema))) {
        *error = QStringLiteral("サーバー %1 に接続できません: %2").arg(server, b->lastError());
        return nullptr;
    }
    return b;
}

// Sent through run(), so inside a transaction it gets the same savepoint, and the server delivers
// it only when the transaction commits.
bool PgBackend::notify(const QString& channel, const QString& payload) {
    bool ok = false;
    run(QStringLiteral("SELECT pg_notify(?, ?)"), {channel, payload}, &ok);
    return ok;
}

// Reuses the connection's own settings and blocks while it does so; a backend that was never
// connected cannot reset.
bool PgBackend::reconnect() {
    if (!conn_) {
        setError(ErrorKind::ConnectionLost, QStringLiteral("サーバーに接続していません"));
        return false;
    }
    // Whatever was open, prepared statements included, died with the old
    // connection.
    depth_ = 0;
    prepared_.clear();
    // The old session, with its open transaction, is gone from here on, which is why depth_ and
    // the prepared names were cleared first.
    PQreset(conn_);
    if (PQstatus(conn_) != CONNECTION_OK) {
        setError(ErrorKind::ConnectionLost, trimmedMessage(PQerrorMessage(conn_)));
        return false;
    }
    // Set again, and the session settings sent again, as after the first connect.
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
    return simple(setUpSql(place_.schema));
}

namespace {

// Connects without blocking (libpq's polling connect, driven by socket
// notifiers and bounded by a timer of its own, as libpq does not time such
// a connect out), then listens; every loss starts the same again after a
// pause that grows up to its bound.
class PgListener final : public Listener {
public:
    // retry_ starts a fresh connect after the pause; deadline_ gives up on an attempt that has not
    // finished in time. Both are single-shot, so only what calls start() on them sets them going
    // again.
    explicit PgListener(QString conninfo)
        : conninfo_(std::move(conninfo)) {
        retry_.setSingleShot(true);
        QObject::connect(&retry_, &QTimer::timeout, this, [this] { connectStart(); });
        deadline_.setSingleShot(true);
        QObject::connect(&deadline_, &QTimer::timeout, this, [this] {
            fail(QStringLiteral("サーバー %1 が応答しません").arg(PgBackend::describe(conninfo_)));
        });
    }
    // drop() closes any connection still open when the listener is destroyed.
    ~PgListener() override { drop(); }

    // Also used to start again on another channel: connectStart drops whatever connection there
    // was.
    void start(const QString& channel) override {
        channel_ = channel;
        connectStart();
    }
    bool isListening() const override { return listening_; }

private:
    // Notifiers go before the connection whose socket they watch is finished; retry_ is left
    // running, so a pending retry still fires.
    void drop() {
        read_.reset();
        write_.reset();
        deadline_.stop();
        if (conn_) {
            PQfinish(conn_);
            conn_ = nullptr;
        }
        listening_ = false;
    }

    // Each attempt, first or retry, begins from nothing.
    void connectStart() {
        drop();
        PgBackend::Params params;
        PgBackend::connectionParams(conninfo_, &params);
        conn_ = PQconnectStartParams(params.keys.data(), params.values.data(), 1);
        // Only a connection that failed outright is bad here; otherwise libpq has started and
        // waits to be polled.
        if (!conn_ || PQstatus(conn_) == CONNECTION_BAD) {
            fail(conn_ ? trimmedMessage(PQerrorMessage(conn_))
                       : QStringLiteral("メモリが足りません"));
            return;
        }
        // The same five seconds as connect_timeout, which libpq does not apply to a polled
        // connect.
        deadline_.start(5000);
        // libpq's non-blocking connect begins by waiting until the socket can be written.
        watch(PGRES_POLLING_WRITING);
    }

    // Waits on the socket as libpq asks; the socket may change between
    // attempts at the server's several addresses.
    void watch(PostgresPollingStatusType want) {
        // Only one notifier exists at a time, for the direction libpq now waits on.
        read_.reset();
        write_.reset();
        const int fd = PQsocket(conn_);
        if (fd < 0) {
            fail(trimmedMessage(PQerrorMessage(conn_)));
            return;
        }
        const auto type =
            want == PGRES_POLLING_READING ? QSocketNotifier::Read : QSocketNotifier::Write;
        // slot refers to the member itself, so assigning replaces the notifier that read_ or
        // write_ holds.
        auto& slot = want == PGRES_POLLING_READING ? read_ : write_;
        slot = std::make_unique<QSocketNotifier>(fd, type);
        QObject::connect(slot.get(), &QSocketNotifier::activated, this, [this] { poll(); });
    }

    // Each readiness of the socket moves the connect on one step; libpq says which direction to
    // wait on next, or that it has finished or failed.
    void poll() {
        switch (PQconnectPoll(conn_)) {
        case PGRES_POLLING_READING:
            watch(PGRES_POLLING_READING);
            return;
        case PGRES_POLLING_WRITING:
            watch(PGRES_POLLING_WRITING);
            return;
        case PGRES_POLLING_OK:
            connected();
            return;
        default:
            fail(trimmedMessage(PQerrorMessage(conn_)));
            return;
        }
    }

    // Turns a finished connect into a listening one: the deadline stops, the connect notifiers go,
    // and from here on one read notifier drives readable().
    void connected() {
        deadline_.stop();
        write_.reset();
        read_.reset();
        PQsetNoticeProcessor(
            conn_, [](void*, const char*) {}, nullptr);
        // The server has just answered: this one round trip is short, and
        // the statement time-out bounds it.
        const QByteArray sql = "LISTEN " + schema::quoteIdent(channel_).toUtf8();
        // Blocking, unlike the connect before it; the channel name is quoted as an identifier.
        PGresult* r = PQexec(conn_, sql.constData());
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        if (!ok) {
            fail(trimmedMessage(PQerrorMessage(conn_)));
            return;
        }
        // Created after the LISTEN has run, so the notifier watches the socket of the connection
        // as it now stands.
        read_ = std::make_unique<QSocketNotifier>(PQsocket(conn_), QSocketNotifier::Read);
        QObject::connect(read_.get(), &QSocketNotifier::activated, this, [this] { readable(); });
        listening_ = true;
        // A connection that listens resets the backoff, so the next loss waits the first pause
        // again.
        pause_ = 0;
        emit listening();
        // Notifications read together with the LISTEN's answer are already in libpq's buffer and
        // would raise no socket event.
        readable(); // anything that came with the answer
    }

    // Guarded because the read notifier can still fire after a fail() in the same turn of the
    // event loop.
    void readable() {
        if (!conn_) {
            return;
        }
        // Reading the socket is what shows that the server has gone; a closed socket fails the
        // connection here.
        if (!PQconsumeInput(conn_) || PQstatus(conn_) == CONNECTION_BAD) {
            fail(trimmedMessage(PQerrorMessage(conn_)));
            return;
        }
        // A connection ended by the server says so before it closes.
        while (PGresult* r = PQgetResult(conn_)) {
            // Only a fatal result ends the listening; any other result is freed and skipped.
            const bool fatal = PQresultStatus(r) == PGRES_FATAL_ERROR;
            const QString why = trimmedMessage(PQresultErrorMessage(r));
            PQclear(r);
            if (fatal) {
                fail(why);
                return;
            }
        }
        // A receiver of notified() may destroy the listener or call start() again; self turns null
        // in the first case, conn_ in the second.
        QPointer<PgListener> self(this);
        while (PGnotify* n = PQnotifies(conn_)) {
            const QString payload = QString::fromUtf8(n->extra);
            PQfreemem(n);
            emit notified(payload);
            if (!self || !conn_) {
                return; // the receiver went away, or restarted us
            }
        }
    }

    // Every failure leads here: the connection goes and a retry is set before lost() is sent, so a
    // receiver that calls start() cancels nothing.
    void fail(const QString& why) {
        drop();
        // With the defaults the pauses run 1000, 2000, 4000, 8000, 16000, then 30000 ms, as 32000
        // is capped to the last pause.
        pause_ = pause_ == 0 ? firstPauseMs_ : std::min(pause_ * 2, lastPauseMs_);
        retry_.start(pause_);
        // An empty reason becomes a message naming the server.
        emit lost(why.isEmpty() ? QStringLiteral("サーバー %1 との接続が切れました")
                                      .arg(PgBackend::describe(conninfo_))
                                : why);
    }

    QString conninfo_;
    QString channel_;
    // Null whenever the listener is not connecting or listening; drop() is the only place it is
    // finished.
    pg_conn* conn_ = nullptr;
    std::unique_ptr<QSocketNotifier> read_, write_;
    QTimer retry_, deadline_;
    // 0 means no loss since the last listen; fail() starts from firstPauseMs_.
    int pause_ = 0;
    bool listening_ = false;
};

} // namespace

// A connection of its own from the same connection string, separate from the backend's, so waiting
// never blocks statements.
std::unique_ptr<Listener> PgBackend::makeListener() const {
    return std::make_unique<PgListener>(place_.conninfo);
}

// close() also runs when connect() gives up after the connection was made.
PgBackend::~PgBackend() {
    close();
}

void PgBackend::close() {
    // The names belonged to that connection's session and mean nothing on the next one.
    prepared_.clear();
    if (conn_) {
        PQfinish(conn_);
        conn_ = nullptr;
    }
}

// For example "db1:5433/office (shop)", the server followed by the schema.
QString PgBackend::location() const {
    return QStringLiteral("%1 (%2)").arg(describe(place_.conninfo), place_.schema);
}

// Numbers the '?' marks in order, leaving those inside quotes: "select ? where a = '?' and b = ?"
// gives "select $1 where a = '?' and b = $2". A doubled quote inside text closes and opens again,
// so it stays text.
QString PgBackend::numberedParams(const QString& sql) {
    QString out;
    out.reserve(sql.size() + 16);
    int n = 0;
    QChar quote;
    for (QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote) {
                quote = QChar();
            }
            out += c;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            out += c;
        } else if (c == QLatin1Char('?')) {
            // $1, $2 and so on follow the order of the values in the list.
            out += QLatin1Char('$') + QString::number(++n);
        } else {
            out += c;
        }
    }
    return out;
}

// Turns a value into the text the server reads by the statement's type, with Null as its own flag;
// only a date that dateParameter rejects fails, and that sets the error.
bool PgBackend::textOf(const QVariant& v, QByteArray* out, bool* isNull) {
    *isNull = !v.isValid() || v.isNull();
    out->clear();
    if (*isNull) {
        return true;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        *out = v.toBool() ? "1" : "0";
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        *out = QByteArray::number(v.toDouble(), 'g', 17);
        break;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime: {
        QString err;
        if (!dateParameter(v, out, &err)) {
            setError(ErrorKind::Statement, err);
            return false;
        }
        break;
    }
    case QMetaType::QByteArray:
        *out = "\\x" + v.toByteArray().toHex();
        break;
    default:
        *out = v.toString().toUtf8();
        break;
    }
    return true;
}

// Adds rows through COPY, pulling each row from next until it returns false; the values in a row
// follow columns in order. On failure *rows is 0.
bool PgBackend::appendRows(const QString& table, const QStringList& columns,
                           const std::function<bool(QVariantList*)>& next, qint64* rows) {
    *rows = 0;
    if (!conn_) {
        setError(ErrorKind::ConnectionLost, QStringLiteral("サーバーに接続していません"));
        return false;
    }
    // As every statement here: a failure inside a transaction fails alone.
    const bool guard = depth_ > 0;
    // The savepoint keeps a failed copy from aborting the caller's whole transaction, as for other
    // statements.
    if (guard && !simple(QStringLiteral("SAVEPOINT jet_stmt"))) {
        return false;
    }
    // A lost connection counts before any SQLSTATE; without a result the connection's own message
    // is used.
    auto failed = [&](PGresult* r) {
        setError(PQstatus(conn_) == CONNECTION_BAD
                     ? ErrorKind::ConnectionLost
                     : kindOfState(r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr),
                 trimmedMessage(r ? PQresultErrorMessage(r) : PQerrorMessage(conn_)));
    };
    // One COPY in text form: no statement to read per batch, no values to
    // bind one by one.
    const QString sql = QStringLiteral("COPY %1 (%2) FROM STDIN").arg(table, columns.join(", "));
    // Table and column names go into the statement as given, with no quoting added here.
    PGresult* r = PQexec(conn_, sql.toUtf8().constData());
    bool ok = PQresultStatus(r) == PGRES_COPY_IN;
    if (!ok) {
        failed(r);
    }
    PQclear(r);
    if (ok) {
        QByteArray buf, value;
        QVariantList row;
        bool isNull = false;
        QString abandon;
        // Stops at the first value that cannot be written; that row is still ended and counted,
        // and the copy is abandoned below.
        while (ok && next(&row)) {
            for (int i = 0; i < row.size() && ok; ++i) {
                if (i > 0) {
                    buf += '\t';
                }
                // The reason is kept in abandon, so that later errors from ending the copy do not
                // replace it.
                ok = textOf(row[i], &value, &isNull);
                if (!ok) {
                    abandon = lastError();
                } else if (isNull) {
                    // \N is COPY's text mark for Null, which is why a backslash in a value is
                    // doubled below.
                    buf += "\\N";
                } else {
                    // Backslash, newline, carriage return and tab have meaning in COPY's text
                    // form, so each is written escaped: a value a<TAB>b becomes a\tb.
                    for (char c : value) {
                        switch (c) {
                        case '\\':
                            buf += "\\\\";
                            break;
                        case '\n':
                            buf += "\\n";
                            break;
                        case '\r':
                            buf += "\\r";
                            break;
                        case '\t':
                            buf += "\\t";
                            break;
                        default:
                            buf += c;
                        }
                    }
                }
            }
            buf += '\n';
            ++*rows;
            // Sent in pieces of about 1 MiB (1 << 20 bytes), so memory holds no more than one
            // piece however many rows there are.
            if (ok && buf.size() >= (1 << 20)) {
                ok = PQputCopyData(conn_, buf.constData(), int(buf.size())) == 1;
                buf.clear();
            }
        }
        if (ok && !buf.isEmpty()) {
            ok = PQputCopyData(conn_, buf.constData(), int(buf.size())) == 1;
        }
        // Ended either way, so that the connection leaves the copy state.
        const QByteArray reason = abandon.toUtf8();
        // Ending with an error message makes the server fail the COPY, so no row of an abandoned
        // copy is stored.
        if (PQputCopyEnd(conn_, ok ? nullptr
                                   : (reason.isEmpty() ? "abandoned" : reason.constData())) != 1) {
            ok = false;
        }
        // Every result is read, so the connection is ready for the next statement.
        while ((r = PQgetResult(conn_)) != nullptr) {
            if (PQresultStatus(r) != PGRES_COMMAND_OK) {
                if (abandon.isEmpty()) {
                    failed(r);
                }
                ok = false;
            }
            PQclear(r);
        }
        // The value that could not be written is the reason reported, rather than the server's
        // answer to the abandoned copy.
        if (!abandon.isEmpty()) {
            setError(ErrorKind::Statement, abandon);
        } else if (!ok && PQstatus(conn_) == CONNECTION_BAD) {
            // Cut mid-copy: the server sent no result to say so.
            setError(ErrorKind::ConnectionLost, trimmedMessage(PQerrorMessage(conn_)));
        }
    }
    if (!ok) {
        *rows = 0;
    }
    // The error is saved because ending the savepoint runs statements of its own; the copy's
    // failure is put back afterwards.
    if (guard) {
        const QString error = lastError();
        const ErrorKind kind = lastErrorKind();
        simple(ok ? QStringLiteral("RELEASE jet_stmt")
                  : QStringLiteral("ROLLBACK TO jet_stmt; RELEASE jet_stmt"));
        if (!ok) {
            setError(kind, error);
        }
    }
    return ok;
}

// Runs text as it stands, with no parameters and no savepoint; statements joined with ';' run in
// turn and the last one's result decides.
bool PgBackend::simple(const QString& sql) {
    if (!conn_) {
        setError(ErrorKind::ConnectionLost, QStringLiteral("サーバーに接続していません"));
        return false;
    }
    PGresult* r = PQexec(conn_, sql.toUtf8().constData());
    const ExecStatusType st = PQresultStatus(r);
    bool ok = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
    if (!ok) {
        setError(PQstatus(conn_) == CONNECTION_BAD
                     ? ErrorKind::ConnectionLost
                     : kindOfState(PQresultErrorField(r, PG_DIAG_SQLSTATE)),
                 trimmedMessage(PQresultErrorMessage(r)));
    } else if (qstrcmp(PQcmdStatus(r), "ROLLBACK") == 0 && sql == QLatin1String("COMMIT")) {
        // The server answers the COMMIT of a transaction that had already
        // failed with a ROLLBACK: nothing of it was stored.
        ok = false;
        // Only the exact text "COMMIT" is checked, the way release() sends it.
        setError(ErrorKind::Statement,
                 QStringLiteral("処理の途中で失敗していたため、何も書き込まれませんでした"));
    }
    PQclear(r);
    return ok;
}

// Runs one statement with values and returns its result; *ok says whether it succeeded, and on
// failure res may be null or hold the error result.
std::unique_ptr<PgBackend::Result> PgBackend::run(const QString& sql, const QVariantList& params,
                                                  bool* ok) {
    *ok = false;
    auto out = std::make_unique<Result>();
    if (!conn_) {
        setError(ErrorKind::ConnectionLost, QStringLiteral("サーバーに接続していません"));
        return out;
    }
    // numbered_ keeps the renumbered text by the original, so the same statement is scanned once.
    auto it = numbered_.constFind(sql);
    if (it == numbered_.constEnd()) {
        // Past 512 entries the whole cache is emptied rather than trimmed.
        if (numbered_.size() > 512) {
            numbered_.clear();
        }
        it = numbered_.insert(sql, numberedParams(sql));
    }
    // Values always travel beside the statement, as text the server reads
    // by the type the statement gives them.
    QList<QByteArray> texts;
    std::vector<const char*> values;
    for (const QVariant& v : params) {
        QByteArray t;
        bool isNull = false;
        // A value that cannot be written ends the call before anything reaches the server.
        if (!textOf(v, &t, &isNull)) {
            return out;
        }
        texts << t;
        // The pointers point into texts, which is not changed after this loop; a null pointer is
        // how libpq sends Null.
        values.push_back(isNull ? nullptr : texts.last().constData());
    }
    // A failed statement inside a transaction would abort the rest of it;
    // as on the files, it fails alone.
    const bool guard = depth_ > 0;
    // jet_stmt is one name, and one statement runs at a time on this connection.
    if (guard && !simple(QStringLiteral("SAVEPOINT jet_stmt"))) {
        return out;
    }
    // A null result (a failed DEALLOCATE or ROLLBACK inside execute) leaves *ok false, and the
    // error is the one simple() recorded.
    out->res = execute(*it, values, guard);
    const ExecStatusType st = PQresultStatus(out->res);
    *ok = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
    if (!*ok && out->res) {
        setError(PQstatus(conn_) == CONNECTION_BAD
                     ? ErrorKind::ConnectionLost
                     : kindOfState(PQresultErrorField(out->res, PG_DIAG_SQLSTATE)),
                 trimmedMessage(PQresultErrorMessage(out->res)));
    }
    if (guard) {
        const QString error = lastError();
        const ErrorKind kind = lastErrorKind();
        // Rolling back to the savepoint undoes only this statement; the transaction stays usable.
        simple(*ok ? QStringLiteral("RELEASE jet_stmt")
                   : QStringLiteral("ROLLBACK TO jet_stmt; RELEASE jet_stmt"));
        if (!*ok) {
            setError(kind, error); // the statement's own failure is what counts
        }
    }
    return out;
}

// Prepares the numbered statement once under a name jetN and runs it with values. A preparation
// that fails returns its result as the statement's failure; null means a statement needed for
// cleanup failed.
PGresult* PgBackend::execute(const QString& numbered, const std::vector<const char*>& values,
                             bool guarded) {
    // Each statement is planned once per connection and kept: the folded
    // comparisons cost the planner more than many a lookup costs the
    // server. The server plans afresh by itself where the values matter (a
    // like prefix) and when a table changes.
    for (int attempt = 0;; ++attempt) {
        QByteArray name = prepared_.value(numbered);
        if (name.isEmpty()) {
            // At 256 kept statements all are let go on the server and forgotten here, so the names
            // keep growing with preparedCount_ and are never reused.
            if (prepared_.size() >= 256) {
                if (!simple(QStringLiteral("DEALLOCATE ALL"))) {
                    return nullptr;
                }
                prepared_.clear();
            }
            name = "jet" + QByteArray::number(++preparedCount_);
            // No parameter types are given, so the server takes each from how the statement uses
            // it.
            PGresult* r = PQprepare(conn_, name.constData(), numbered.toUtf8().constData(),
                                    int(values.size()), nullptr);
            if (PQresultStatus(r) != PGRES_COMMAND_OK) {
                return r; // read as the statement's failure
            }
            PQclear(r);
            prepared_.insert(numbered, name);
        }
        PGresult* r = PQexecPrepared(conn_, name.constData(), int(values.size()), values.data(),
                                     nullptr, nullptr, 0);
        // A table made again with other columns: "cached plan must not
        // change result type". Planned once more from its text.
        const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
        // Only the first failure with SQLSTATE 0A000 on a live connection is retried; any other
        // result, or a second try, is returned as it is.
        if (attempt > 0 || !state || qstrcmp(state, "0A000") != 0 ||
            PQstatus(conn_) != CONNECTION_OK) {
            return r;
        }
        PQclear(r);
        prepared_.remove(numbered);
        // Inside a transaction the failed run has aborted the savepoint, so it is rolled back
        // before DEALLOCATE can run; the savepoint remains for run() to release.
        if ((guarded && !simple(QStringLiteral("ROLLBACK TO jet_stmt"))) ||
            !simple(QStringLiteral("DEALLOCATE %1").arg(QString::fromLatin1(name)))) {
            return nullptr;
        }
    }
}

// Null when the statement failed; lastError() holds why.
std::unique_ptr<Cursor> PgBackend::query(const QString& sql, const QVariantList& params,
                                         bool namesRowId) {
    bool ok = false;
    auto r = run(sql, params, &ok);
    if (!ok) {
        return nullptr;
    }
    // Taken out of the Result, whose destructor would otherwise free it; the cursor frees it
    // instead.
    PGresult* res = r->res;
    r->res = nullptr;
    return std::make_unique<PgCursor>(res, namesRowId);
}

Status PgBackend::exec(const QString& sql, const QVariantList& params, qint64* changes) {
    *changes = 0;
    bool ok = false;
    // The count is the one the server reports for the command; for a command that reports none,
    // the empty text reads as 0.
    auto r = run(sql, params, &ok);
    if (ok) {
        *changes = QByteArray(PQcmdTuples(r->res)).toLongLong();
    }
    return status(ok);
}

Status PgBackend::insert(const QString& sql, const QVariantList& params, qint64* rowId) {
    bool ok = false;
    // The statement must be one that RETURNING can follow; *rowId is left unchanged when no row
    // comes back.
    auto r = run(sql + QStringLiteral(" RETURNING rowid"), params, &ok);
    if (ok && PQntuples(r->res) > 0) {
        *rowId = QByteArray(PQgetvalue(r->res, 0, 0)).toLongLong();
    }
    return status(ok);
}

Status PgBackend::execNative(const QString& sql) {
    return status(simple(sql));
}

// Reads the tables of a schema and their fields in order, leaving out rowid; with no schema name,
// the place's own schema and, from public, the tables it shares.
QVector<TableSchema> PgBackend::tables(const QString& schemaName) {
    QVector<TableSchema> out;
    const QString nsp = schemaName.isEmpty() ? place_.schema : schemaName;
    bool ok = false;
    // The second value is a text array: the shared names for the place's own schema, an empty
    // array otherwise.
    auto r =
        run(QStringLiteral(
                "SELECT c.relname, a.attname, a.atttypid::int, a.atttypmod "
                "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                "JOIN pg_attribute a ON a.attrelid = c.oid "
                "WHERE (n.nspname = ? OR (n.nspname = 'public' AND c.relname = ANY (?::text[]))) "
                "AND c.relkind IN ('r', 'p') AND a.attnum > 0 "
                "AND NOT a.attisdropped AND a.attname <> 'rowid' "
                "ORDER BY c.relname, a.attnum"),
            {nsp, schemaName.isEmpty() ? sharedArray() : QStringLiteral("{}")}, &ok);
    if (!ok) {
        return out;
    }
    for (int i = 0; i < PQntuples(r->res); ++i) {
        const QString table = QString::fromUtf8(PQgetvalue(r->res, i, 0));
        // Rows come ordered by table, so a new table starts whenever the name changes.
        if (out.isEmpty() || out.last().name != table) {
            out.append({schemaName, table, {}});
        }
        Column c;
        c.name = QString::fromUtf8(PQgetvalue(r->res, i, 1));
        c.type = typeCodeOf(Oid(QByteArray(PQgetvalue(r->res, i, 2)).toUInt()));
        if (c.type == 0) {
            c.type = schema::Text;
        }
        const int mod = QByteArray(PQgetvalue(r->res, i, 3)).toInt();
        // A varchar's atttypmod is its length plus 4: varchar(50) has 54 and gives size 50; other
        // types have size 0.
        c.size = c.type == schema::Text && mod > 4 ? mod - 4 : 0;
        out.last().columns << c;
    }
    return out;
}

// Writes the shared table names as an array literal: shared a and b give {"a","b"}, none gives {}.
QString PgBackend::sharedArray() const {
    QStringList quoted;
    for (QString t : place_.shared) {
        t.replace(QLatin1Char('"'), QLatin1String("\\\""));
        quoted << QLatin1Char('"') + t + QLatin1Char('"');
    }
    return QLatin1Char('{') + quoted.join(QLatin1Char(',')) + QLatin1Char('}');
}

// Finds the schema that stands for a database file on this server: the place's own file is main,
// others come from the place's map; a file not on the server sets *error and returns empty.
QString PgBackend::attach(const QString& path, QString* error) {
    const QString abs = QFileInfo(path).absoluteFilePath();
    if (abs == QFileInfo(place_.ownPath).absoluteFilePath()) {
        return QStringLiteral("main");
    }
    for (auto it = place_.others.constBegin(); it != place_.others.constEnd(); ++it) {
        if (QFileInfo(it.key()).absoluteFilePath() == abs) {
            return it.value();
        }
    }
    *error = QStringLiteral("データベース %1 はサーバー %2 にはありません")
                 .arg(path, describe(place_.conninfo));
    return {};
}

Status PgBackend::addColumn(const QString& table, const QString& name, int type, int size) {
    return status(simple(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                             .arg(schema::quoteIdent(table), schema::quoteIdent(name),
                                  schema::pgColumnDecl(type, size))));
}

// Waits for an advisory lock on key that the server keeps until the transaction ends.
bool PgBackend::lockUntilCommit(qint64 key) {
    // Another desk holding the lock is waited for, but not for ever.
    if (!simple(QStringLiteral("SET LOCAL lock_timeout = '10s'"))) {
        return false;
    }
    bool ok = false;
    run(QStringLiteral("SELECT pg_advisory_xact_lock(?::bigint)"), {key}, &ok);
    return ok;
}

// The function is included in the same run as the table's statements, so the statements that use
// it come after it.
bool PgBackend::addRowVersionTrigger(const QString& table) {
    const schema::Table* t = schema::find(schema::File::Data, table);
    if (!t) {
        setError(ErrorKind::Statement, QStringLiteral("テーブル %1 がありません").arg(table));
        return false;
    }
    QStringList ddl{schema::pgRowVersionFunctionSql()};
    ddl << schema::pgRowVersionStatements(*t);
    return simple(ddl.join(QStringLiteral(";\n")));
}

// Makes any index the schema gives the table that the server lacks; *made counts them. Nothing
// missing is success with 0.
bool PgBackend::addMissingIndexes(const QString& table, int* made) {
    *made = 0;
    const schema::Table* t = schema::find(schema::File::Data, table);
    if (!t) {
        setError(ErrorKind::Statement, QStringLiteral("テーブル %1 がありません").arg(table));
        return false;
    }
    // Asked first: only the table's owner may make an index, even one that
    // is there already, and a desk's role is not the owner.
    bool ok = false;
    auto have = run(QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = "
                                   "current_schema() AND tablename = ?"),
                    {table}, &ok);
    if (!ok) {
        return false;
    }
    QStringList present;
    for (int i = 0; i < PQntuples(have->res); ++i) {
        present << QString::fromUtf8(PQgetvalue(have->res, i, 0));
    }
    // names and statements are taken to be parallel, the name at i belonging to the statement at
    // i.
    const QStringList names = schema::pgIndexNames(*t);
    const QStringList statements = schema::pgIndexStatements(*t);
    QStringList missing;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (!present.contains(names[i])) {
            missing << statements[i];
        }
    }
    // Nothing missing returns true; a failed creation returns false with *made still 0.
    if (missing.isEmpty() || !simple(missing.join(QStringLiteral(";\n")))) {
        return missing.isEmpty();
    }
    *made = int(missing.size());
    return true;
}

// Depth 1 opens the transaction; each deeper level is the savepoint sp<depth>. depth_ changes only
// on success, and run() reads it to decide on its own savepoint.
Status PgBackend::savepoint(int depth) {
    if (!simple(depth == 1 ? QStringLiteral("BEGIN")
                           : QStringLiteral("SAVEPOINT sp%1").arg(depth))) {
        return status(false);
    }
    depth_ = depth;
    return {};
}

Status PgBackend::release(int depth) {
    // At depth 1 a COMMIT the server turned into a ROLLBACK fails here, through simple().
    const bool ok =
        simple(depth == 1 ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE sp%1").arg(depth));
    if (ok) {
        depth_ = depth - 1;
    }
    return status(ok);
}

void PgBackend::rollbackTo(int depth) {
    // A rollback that fails leaves nothing half written: the server drops
    // the transaction with the connection.
    if (depth == 1) {
        (void)simple(QStringLiteral("ROLLBACK"));
    } else {
        (void)simple(QStringLiteral("ROLLBACK TO sp%1; RELEASE sp%1").arg(depth));
    }
    // The depth drops whether or not the rollback succeeded.
    depth_ = depth - 1;
}

// Tries once, without waiting, for a lock named by text; *granted says whether it was taken, and
// the return value whether the question could be asked at all.
bool PgBackend::tryUnitLock(const QString& name, bool* granted) {
    *granted = false;
    if (depth_ == 0) {
        setError(ErrorKind::Statement, QStringLiteral("ロックは処理単位の中でしか取れません"));
        return false;
    }
    // A transaction's advisory lock: the server lets it go at commit or
    // rollback, and when a desk's connection drops, so none is ever left held.
    bool ok = false;
    // hashtextextended with seed 0 turns the name into the bigint the advisory lock needs, so the
    // same name always gives the same key.
    auto r = run(QStringLiteral("SELECT pg_try_advisory_xact_lock(hashtextextended(?::text, 0))"),
                 {name}, &ok);
    if (!ok) {
        return false;
    }
    *granted = PQntuples(r->res) == 1 && PQgetvalue(r->res, 0, 0)[0] == 't';
    return true;
}

// On this server the check is a round trip: it shows the connection works, and *detail is "ok" or
// the error.
bool PgBackend::integrityCheck(QString* detail) {
    const bool ok = simple(QStringLiteral("SELECT 1"));
    if (detail) {
        *detail = ok ? QStringLiteral("ok") : lastError();
    }
    return ok;
}

} // namespace core::db
