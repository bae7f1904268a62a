/*
 * Implements the database engine over one SQLite file. open() and create() accept only files whose
 * header shows a SQLite database with this system's application id. setUp() then registers SQL
 * functions that reproduce the old engine's date parts and '&' concatenation, and sets full-sync
 * rollback journaling. Statements are prepared once, lent to a cursor or to exec(), then reset and
 * kept in an idle cache keyed by their text, so the next identical statement reuses them; schema
 * changes finalize the cache. Failures go through setError with a kind derived from the result
 * code. Other files are attached under aliases, and savepoints are named by nesting depth.
 */
#include "core/db/sqlite_backend.h"

#include "core/db/database.h"
#include "core/db/dialect.h"
#include "core/schema.h"
#include "core/sqlfold.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <climits>
#include <cstring>
#include <sqlite3.h>

namespace core::db {
namespace {

// Marks our files, so that another program's SQLite file is refused.
constexpr int kApplicationId = 0x52424354;

QString nativePath(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// A null C string from SQLite reads as an empty text.
QString utf8(const char* s) {
    return QString::fromUtf8(s ? s : "");
}

// Masks off the extended part of the code, which setUp() turns on, so SQLITE_IOERR_READ falls to
// SQLITE_IOERR and thus to File. Busy and locked report as Changed; any other failure reports as
// Statement.
ErrorKind kindOf(int rc) {
    switch (rc & 0xff) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW:
        return ErrorKind::None;
    case SQLITE_IOERR:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FULL:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_NOMEM:
    case SQLITE_PROTOCOL:
        return ErrorKind::File;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return ErrorKind::Changed;
    default:
        return ErrorKind::Statement;
    }
}

// The old engine's date parts, read from the stored "yyyy-MM-dd HH:mm:ss"
// text: Year, Month, Day, Hour, Weekday (1 = Sunday) and DateValue (the day
// at midnight). The statistics group a year of calls by them, so they read
// digits directly instead of parsing a date. Anything else gives Null.
enum class DatePart { Year, Month, Day, Hour, Weekday, DateValue };

void datePartFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // The part arrives as the function's user data, which setUp() sets per name. A value not
    // stored as text gives Null.
    const auto part = static_cast<DatePart>(reinterpret_cast<quintptr>(sqlite3_user_data(ctx)));
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto* t = sqlite3_value_text(argv[0]);
    const int n = sqlite3_value_bytes(argv[0]);
    // Reads len decimal digits starting at offset at; returns -1 if the text ends first or a byte
    // is not a digit, so "1x" gives -1.
    auto num = [&](int at, int len) {
        int v = 0;
        for (int i = at; i < at + len; ++i) {
            if (i >= n || t[i] < '0' || t[i] > '9') {
                return -1;
            }
            v = v * 10 + (t[i] - '0');
        }
        return v;
    };
    // The offsets follow "yyyy-MM-dd HH": the year at 0, the month at 5, the day at 8 and the hour
    // at 11.
    const int y = num(0, 4), m = num(5, 2), d = num(8, 2);
    // A day alone ("yyyy-MM-dd") is midnight.
    const int h = n >= 13 ? num(11, 2) : 0;
    if (n < 10 || t[4] != '-' || t[7] != '-' || y < 0 || m < 1 || m > 12 || d < 1 || d > 31 ||
        h < 0 || h > 23) {
        sqlite3_result_null(ctx);
        return;
    }
    switch (part) {
    case DatePart::Year:
        sqlite3_result_int(ctx, y);
        break;
    case DatePart::Month:
        sqlite3_result_int(ctx, m);
        break;
    case DatePart::Day:
        sqlite3_result_int(ctx, d);
        break;
    case DatePart::Hour:
        sqlite3_result_int(ctx, h);
        break;
    case DatePart::Weekday: {
        // Days from the civil date (proleptic Gregorian); 1970-01-01 was a Thursday.
        const int yy = y - (m <= 2 ? 1 : 0);
        const int era = (yy >= 0 ? yy : yy - 399) / 400;
        const int yoe = yy - era * 400;
        const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        const long long days = static_cast<long long>(era) * 146097 + doe - 719468;
        // The double modulo keeps w in 0..6 for days before the epoch, where % gives a negative
        // remainder.
        const int w = static_cast<int>(((days + 4) % 7 + 7) % 7); // 0 = Sunday
        sqlite3_result_int(ctx, w + 1);
        break;
    }
    case DatePart::DateValue: {
        // out holds 19 bytes and no terminator. The length is passed explicitly, and
        // SQLITE_TRANSIENT makes SQLite copy the bytes before the stack buffer goes away.
        char out[20];
        std::memcpy(out, t, 10);
        std::memcpy(out + 10, " 00:00:00", 9);
        sqlite3_result_text(ctx, out, 19, SQLITE_TRANSIENT);
        break;
    }
    }
}

// The old engine's '&': Null reads as an empty text, and only an all-Null
// concatenation is Null.
void concatFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // Example: 'a', Null and 2.0 give "a2", while Null and Null give Null. Integers and text
    // contribute SQLite's text form of the value; blobs contribute their bytes.
    QByteArray out;
    bool any = false;
    for (int i = 0; i < argc; ++i) {
        switch (sqlite3_value_type(argv[i])) {
        case SQLITE_NULL:
            continue;
        case SQLITE_FLOAT:
            // 2.0 reads "2", as the old engine wrote a number.
            out += QByteArray::number(sqlite3_value_double(argv[i]), 'g', 15);
            break;
        default:
            out.append(reinterpret_cast<const char*>(sqlite3_value_text(argv[i])),
                       sqlite3_value_bytes(argv[i]));
            break;
        }
        any = true;
    }
    if (!any) {
        sqlite3_result_null(ctx);
        return;
    }
    // SQLITE_TRANSIENT, because out is freed when the function returns.
    sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

// Integers that fit in int come back as int and larger ones as qint64, so 3000000000 stays qint64.
// Null gives an invalid QVariant.
QVariant columnValue(sqlite3_stmt* stmt, int i) {
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER: {
        qint64 v = sqlite3_column_int64(stmt, i);
        if (v >= INT_MIN && v <= INT_MAX) {
            return QVariant(static_cast<int>(v));
        }
        return QVariant(v);
    }
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, i));
    case SQLITE_TEXT:
        return QVariant(
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                              sqlite3_column_bytes(stmt, i)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, i)),
                                   sqlite3_column_bytes(stmt, i)));
    default:
        return QVariant();
    }
}

} // namespace

// A prepared statement stepped as the cursor moves: the rows stream, so a
// long list costs no memory until it is read.
class SqliteCursor final : public Cursor {
public:
    // The cursor owns its statement until its destructor hands it back to the backend, which must
    // still exist at that point.
    SqliteCursor(SqliteBackend* backend, sqlite3_stmt* stmt)
        : backend_(backend)
        , stmt_(stmt) {}
    ~SqliteCursor() override { backend_->recycle(stmt_); }
    int columnCount() const override { return sqlite3_column_count(stmt_); }
    QString columnName(int i) const override { return utf8(sqlite3_column_name(stmt_, i)); }
    // SQLite declares a type only for a column read straight from a table. An expression has no
    // declaration and gives type 0, which callers treat as untyped.
    int columnType(int i) const override {
        const char* decl = sqlite3_column_decltype(stmt_, i);
        return decl ? schema::typeOfDecl(utf8(decl)).type : 0;
    }
    // Reaching the end of the rows is not a failure. Any other code records the engine's error on
    // the backend and marks the cursor as failed, and that mark stays set.
    bool step() override {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) {
            return true;
        }
        if (rc != SQLITE_DONE) {
            failed_ = true;
            backend_->takeError(rc);
        }
        return false;
    }
    QVariant value(int i) const override { return columnValue(stmt_, i); }
    // sqlite3_reset keeps the bindings, so a rewound cursor runs the same statement with the same
    // parameters from its first row.
    void rewind() override { sqlite3_reset(stmt_); }
    bool failed() const override { return failed_; }

private:
    SqliteBackend* backend_;
    sqlite3_stmt* stmt_;
    bool failed_ = false;
};

SqliteBackend::~SqliteBackend() {
    close();
}

// Checks run in this order: the path exists, is a regular file, can be read, is not empty, is not
// a Jet or ACE file, has the SQLite header, and carries this system's application id. Each failure
// leaves a message for the user that shows the path with native separators.
bool SqliteBackend::checkFile(const QString& path, QString* error) {
    const QString shown = nativePath(path);
    QFileInfo info(path);
    if (!info.exists()) {
        *error = QStringLiteral("データベースファイル %1 がありません。").arg(shown);
        return false;
    }
    if (!info.isFile()) {
        *error = QStringLiteral("%1 はファイルではありません。").arg(shown);
        return false;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("データベースファイル %1 を読めません (%2)。")
                     .arg(shown, f.errorString());
        return false;
    }
    // The SQLite file header is 100 bytes long, so a shorter file fails the header test below.
    const QByteArray head = f.read(100);
    if (head.isEmpty()) {
        *error = QStringLiteral("データベースファイル %1 は空です。データベースではありません。")
                     .arg(shown);
        return false;
    }
    // Jet and ACE files carry their format name from offset 4. They are caught separately so the
    // user is told to bring a migrated file instead.
    if (head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB") {
        *error = QStringLiteral("データベースファイル %1 は旧 Windows 版の形式 (Jet) のままです。"
                                "この形式は読めません。移行したファイルを置いてください。")
                     .arg(shown);
        return false;
    }
    // The first 16 bytes of a SQLite file are its magic text followed by a NUL, and the comparison
    // includes the NUL.
    if (!head.startsWith(QByteArray("SQLite format 3\0", 16)) || head.size() < 100) {
        *error = QStringLiteral("%1 はデータベースファイルではありません。").arg(shown);
        return false;
    }
    const auto* h = reinterpret_cast<const unsigned char*>(head.constData());
    // SQLite keeps the application id big-endian in header bytes 68 to 71; create() is what writes
    // it.
    const int appId = (h[68] << 24) | (h[69] << 16) | (h[70] << 8) | h[71];
    if (appId != kApplicationId) {
        *error = QStringLiteral("%1 はこのシステムのデータベースではありません。").arg(shown);
        return false;
    }
    return true;
}

std::unique_ptr<SqliteBackend> SqliteBackend::open(const QString& path, QString* error) {
    if (!checkFile(path, error)) {
        return nullptr;
    }
    std::unique_ptr<SqliteBackend> b(new SqliteBackend);
    // The absolute path is kept so that attach() recognises the backend's own file.
    b->path_ = QFileInfo(path).absoluteFilePath();
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &b->db_, SQLITE_OPEN_READWRITE, nullptr);
    // SQLite can hand back a handle even when opening fails; its message is then more specific
    // than the bare code's text. The backend's destructor closes that handle.
    if (rc != SQLITE_OK) {
        *error = QStringLiteral("データベースファイル %1 を開けません: %2")
                     .arg(nativePath(path),
                          b->db_ ? utf8(sqlite3_errmsg(b->db_)) : utf8(sqlite3_errstr(rc)));
        return nullptr;
    }
    if (!b->setUp(error)) {
        return nullptr;
    }
    return b;
}

std::unique_ptr<SqliteBackend> SqliteBackend::create(const QString& path, QString* error) {
    // create() never overwrites anything; an existing path is refused before SQLite is involved.
    if (QFileInfo::exists(path)) {
        *error = QStringLiteral("ファイル %1 は既にあります。").arg(nativePath(path));
        return nullptr;
    }
    std::unique_ptr<SqliteBackend> b(new SqliteBackend);
    b->path_ = QFileInfo(path).absoluteFilePath();
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &b->db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        *error = QStringLiteral("データベースファイル %1 を作れません: %2")
                     .arg(nativePath(path), utf8(sqlite3_errstr(rc)));
        return nullptr;
    }
    char* msg = nullptr;
    // The id is stamped before anything else so that checkFile() accepts the file on later opens;
    // user_version is set to 1 at the same time.
    const QByteArray init = QStringLiteral("PRAGMA application_id = %1; PRAGMA user_version = 1;")
                                .arg(kApplicationId)
                                .toUtf8();
    // The message that sqlite3_exec allocated is copied and then freed. The handle is closed when
    // b is destroyed on return.
    if (sqlite3_exec(b->db_, init.constData(), nullptr, nullptr, &msg) != SQLITE_OK) {
        *error = utf8(msg);
        sqlite3_free(msg);
        return nullptr;
    }
    if (!b->setUp(error)) {
        return nullptr;
    }
    return b;
}

bool SqliteBackend::setUp(QString* error) {
    // Extended codes give more specific messages; kindOf() masks them back to the primary code.
    sqlite3_extended_result_codes(db_, 1);
    // Waits up to 5000 ms for another connection's lock before reporting busy.
    sqlite3_busy_timeout(db_, 5000);
    fold::installSql(db_);
    // An argument count of -1 lets jet_concat take any number of operands, since concat() passes
    // them all in one call.
    sqlite3_create_function(db_, "jet_concat", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                            concatFunction, nullptr, nullptr);
    for (auto [name, part] : {std::pair{"Year", DatePart::Year},
                              {"Month", DatePart::Month},
                              {"Day", DatePart::Day},
                              {"Hour", DatePart::Hour},
                              {"Weekday", DatePart::Weekday},
                              {"DateValue", DatePart::DateValue}}) {
        // Each date part is registered under its own name with one argument. Marking the functions
        // deterministic lets SQLite use them in indexes and in constant expressions.
        sqlite3_create_function(db_, name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                reinterpret_cast<void*>(static_cast<quintptr>(part)),
                                datePartFunction, nullptr, nullptr);
    }
    // A rollback journal with full syncs: a write that returned is on disk,
    // a write cut short by a killed process is rolled back at the next open,
    // and the file stays one file that backups can copy whole.
    char* msg = nullptr;
    int rc = sqlite3_exec(db_, "PRAGMA journal_mode = DELETE; PRAGMA synchronous = FULL;", nullptr,
                          nullptr, &msg);
    if (rc == SQLITE_OK) {
        // The message from a successful exec is freed and reset, so the failure branch below sees
        // only the schema read's own message.
        sqlite3_free(msg);
        msg = nullptr;
        // Reading the schema is where a damaged file shows itself.
        rc = sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, &msg);
    }
    if (rc != SQLITE_OK) {
        *error = QStringLiteral("データベースファイル %1 は壊れているか読めません: %2")
                     .arg(nativePath(path_), utf8(msg ? msg : sqlite3_errmsg(db_)));
        sqlite3_free(msg);
        // On failure the handle is closed here, so a returned error leaves no file open.
        sqlite3_close_v2(db_);
        db_ = nullptr;
        return false;
    }
    return true;
}

// Finalizes every cached statement. This is needed before the handle closes and after statements
// that change the schema.
void SqliteBackend::flushIdle() {
    for (sqlite3_stmt* s : std::as_const(idle_)) {
        sqlite3_finalize(s);
    }
    idle_.clear();
}

void SqliteBackend::close() {
    // Cached statements are finalized first. Cursors still alive finalize their own statements
    // when destroyed, because recycle() finalizes once db_ is null, and sqlite3_close_v2 waits for
    // them.
    flushIdle();
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

QString SqliteSyntax::like(const QString& text, const QString& pattern) const {
    return text + QStringLiteral(" LIKE ") + pattern; // like() of sqlfold
}

QString SqliteSyntax::booleanTest(const QString& expr) const {
    // Null reads as false, and so does 0; any other value is true.
    return QStringLiteral("(ifnull(%1, 0) <> 0)").arg(expr);
}

QString SqliteSyntax::concat(const QStringList& operands) const {
    // Every operand goes through one jet_concat call, so Nulls are skipped as the old engine's '&'
    // skipped them.
    return QStringLiteral("jet_concat(%1)").arg(operands.join(QStringLiteral(", ")));
}

QString SqliteSyntax::dateLiteral(const QString& storedText) const {
    // Dates are stored as text, so a date literal is just the stored text quoted.
    return dialect::quoteText(storedText);
}

void SqliteBackend::takeError(int rc) {
    // With the handle closed there is no engine message, so a fixed message of kind Statement is
    // used.
    const QString m =
        db_ ? utf8(sqlite3_errmsg(db_)) : QStringLiteral("データベースが閉じています");
    setError(db_ ? kindOf(rc) : ErrorKind::Statement, m);
}

sqlite3_stmt* SqliteBackend::prepare(const QString& sql) {
    if (!db_) {
        setError(ErrorKind::Statement, QStringLiteral("データベースが閉じています"));
        return nullptr;
    }
    // A cached statement for the same text is taken out of idle_, so two cursors never share one
    // statement; the PERSISTENT flag tells SQLite it will be kept a long time.
    if (auto it = idle_.find(sql); it != idle_.end()) {
        sqlite3_stmt* st = *it;
        idle_.erase(it);
        return st;
    }
    sqlite3_stmt* st = nullptr;
    const QByteArray bytes = sql.toUtf8();
    const int rc = sqlite3_prepare_v3(db_, bytes.constData(), int(bytes.size()),
                                      SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    if (rc != SQLITE_OK) {
        takeError(rc);
        // Finalizing a null statement does nothing, so this line is harmless when prepare produced
        // none.
        sqlite3_finalize(st);
        return nullptr;
    }
    return st;
}

void SqliteBackend::recycle(sqlite3_stmt* stmt) {
    if (!stmt) {
        return;
    }
    // Once more than 128 statements are idle, or the handle is closed, the statement is finalized
    // instead of kept.
    if (!db_ || idle_.size() > 128) {
        sqlite3_finalize(stmt);
        return;
    }
    // Resetting the statement and clearing its bindings means the next user starts with no row and
    // no leftover values. The cache key is the text that SQLite stored, which is what prepare()
    // looks up.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    idle_.insert(utf8(sqlite3_sql(stmt)), stmt);
}

bool SqliteBackend::bind(sqlite3_stmt* stmt, const QVariantList& params) {
    const int expected = sqlite3_bind_parameter_count(stmt);
    // The parameter count must match exactly: two '?' marks with three values are refused before
    // anything is bound. SQLite numbers its parameters from 1, hence i + 1 below.
    if (expected != params.size()) {
        setError(ErrorKind::Statement,
                 QStringLiteral("パラメータの数が合いません (%1 個必要、%2 個指定)")
                     .arg(expected)
                     .arg(params.size()));
        return false;
    }
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params[i];
        int rc = SQLITE_OK;
        // An invalid or null QVariant binds SQL Null whatever its type.
        if (!v.isValid() || v.isNull()) {
            rc = sqlite3_bind_null(stmt, i + 1);
        } else {
            switch (v.typeId()) {
            case QMetaType::Bool:
                // Booleans are stored as the integers 0 and 1, which booleanTest() reads back.
                rc = sqlite3_bind_int(stmt, i + 1, v.toBool() ? 1 : 0);
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Long:
                rc = sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(stmt, i + 1, v.toDouble());
                break;
            case QMetaType::QDateTime:
            case QMetaType::QDate:
            case QMetaType::QTime: {
                QByteArray b;
                QString err;
                // Date and time values are bound as the text that dateParameter() writes.
                if (!dateParameter(v, &b, &err)) {
                    setError(ErrorKind::Statement, err);
                    return false;
                }
                rc = sqlite3_bind_text(stmt, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                rc = sqlite3_bind_blob(stmt, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                // Anything else binds as its string form, in UTF-8.
                const QByteArray b = v.toString().toUtf8();
                rc = sqlite3_bind_text(stmt, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                break;
            }
            }
        }
        if (rc != SQLITE_OK) {
            takeError(rc);
            return false;
        }
    }
    return true;
}

std::unique_ptr<Cursor> SqliteBackend::query(const QString& sql, const QVariantList& params, bool) {
    sqlite3_stmt* st = prepare(sql);
    if (!st) {
        return nullptr;
    }
    if (!bind(st, params)) {
        // A statement that fails to bind goes back to the cache rather than being lost.
        recycle(st);
        return nullptr;
    }
    return std::make_unique<SqliteCursor>(this, st);
}

Status SqliteBackend::exec(const QString& sql, const QVariantList& params, qint64* changes) {
    *changes = 0;
    sqlite3_stmt* st = prepare(sql);
    if (!st) {
        return status(false);
    }
    if (!bind(st, params)) {
        recycle(st);
        return status(false);
    }
    int rc;
    // Any rows the statement returns are stepped over and dropped, so it always runs to
    // completion.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    // Success means reaching SQLITE_DONE. sqlite3_changes then gives the rows changed by this
    // statement, which update() uses to detect a version conflict.
    const bool ok = rc == SQLITE_DONE;
    if (ok) {
        *changes = sqlite3_changes(db_);
    } else {
        takeError(rc);
    }
    recycle(st);
    return status(ok);
}

Status SqliteBackend::insert(const QString& sql, const QVariantList& params, qint64* rowId) {
    qint64 changes = 0;
    // The new row's identity is the last rowid inserted on this connection, read right after the
    // insert.
    if (Status st = exec(sql, params, &changes); !st) {
        return st;
    }
    *rowId = sqlite3_last_insert_rowid(db_);
    return {};
}

// sqlite3_exec runs each statement in the text in turn and stops at the first failure. Its own
// message is preferred over the handle's.
bool SqliteBackend::run(const char* sql) {
    char* msg = nullptr;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &msg);
    if (rc != SQLITE_OK) {
        setError(kindOf(rc), utf8(msg ? msg : sqlite3_errmsg(db_)));
        sqlite3_free(msg);
        return false;
    }
    return true;
}

Status SqliteBackend::execNative(const QString& sql) {
    if (!db_) {
        setError(ErrorKind::Statement, QStringLiteral("データベースが閉じています"));
        return status(false);
    }
    flushIdle(); // the statement may change what they were prepared against
    return status(run(sql.toUtf8().constData()));
}

QVector<TableSchema> SqliteBackend::tables(const QString& schema) {
    QVector<TableSchema> out;
    // An empty schema means the main file. A schema that cannot be read yields no tables rather
    // than an error.
    const QString prefix = schema.isEmpty() ? QStringLiteral("main") : schema;
    QStringList names;
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'table'")
                               .arg(prefix)
                               .toUtf8();
    if (sqlite3_prepare_v2(db_, sql.constData(), -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            QString name = utf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            // Tables whose names start with sqlite_ belong to SQLite itself.
            if (!name.startsWith(QLatin1String("sqlite_"))) {
                names << name;
            }
        }
    }
    sqlite3_finalize(st);
    if (schema.isEmpty()) {
        // For the main file, the first table in sqlite_master order is remembered for
        // lockUntilCommit(); a file with no tables leaves the name empty.
        lockTable_ = names.value(0);
    }
    for (const QString& t : names) {
        TableSchema info;
        info.schema = schema;
        info.name = t;
        const QByteArray ti =
            QStringLiteral("PRAGMA %1.table_info(%2)").arg(prefix, schema::quoteIdent(t)).toUtf8();
        if (sqlite3_prepare_v2(db_, ti.constData(), -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW) {
                Column c;
                // In table_info, column 1 holds the name and column 2 the declared type.
                c.name = utf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
                auto ts = schema::typeOfDecl(
                    utf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2))));
                c.type = ts.type;
                c.size = ts.size;
                info.columns << c;
            }
        }
        sqlite3_finalize(st);
        out << info;
    }
    return out;
}

QString SqliteBackend::attach(const QString& path, QString* error) {
    const QString abs = QFileInfo(path).absoluteFilePath();
    // The backend's own file is the "main" schema and is never attached.
    if (abs == path_) {
        return QStringLiteral("main");
    }
    // Attaching the same file again returns its existing alias.
    if (auto it = attached_.constFind(abs); it != attached_.constEnd()) {
        return *it;
    }
    // ATTACH would create a missing file: check it as open() does.
    if (!checkFile(abs, error)) {
        return {};
    }
    // Aliases are ext1, ext2 and so on, numbered per backend.
    const QString alias = QStringLiteral("ext%1").arg(++attachCount_);
    sqlite3_stmt* st = nullptr;
    // The path is bound as a parameter, so quotes in it need no escaping; the alias cannot be
    // bound and is formatted into the text.
    const QByteArray sql = QStringLiteral("ATTACH DATABASE ? AS %1").arg(alias).toUtf8();
    int rc = sqlite3_prepare_v2(db_, sql.constData(), -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        const QByteArray p = abs.toUtf8();
        sqlite3_bind_text(st, 1, p.constData(), int(p.size()), SQLITE_TRANSIENT);
        rc = sqlite3_step(st);
    }
    sqlite3_finalize(st);
    // A failed prepare also lands here, since rc is then not SQLITE_DONE.
    if (rc != SQLITE_DONE) {
        *error = QStringLiteral("データベースファイル %1 を参照できません: %2")
                     .arg(nativePath(abs), utf8(sqlite3_errmsg(db_)));
        return {};
    }
    attached_.insert(abs, alias);
    return alias;
}

Status SqliteBackend::addColumn(const QString& table, const QString& name, int type, int size) {
    // SQLite always stores a zero-length text; allowing one needs no option.
    const QString sql = QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                            .arg(schema::quoteIdent(table), schema::quoteIdent(name),
                                 schema::columnDecl(type, size));
    // Cached statements are dropped before the table changes, as in execNative().
    flushIdle();
    return status(run(sql.toUtf8().constData()));
}

bool SqliteBackend::lockUntilCommit(qint64) {
    // A file has one writer at a time: a write that changes nothing takes
    // the file's write lock for the rest of the transaction, and another
    // connection waits for it (the busy time-out) as for any write. It must
    // be the transaction's first statement: a connection that has read
    // first cannot wait for the lock without the risk of a deadlock, and is
    // refused at once instead.
    if (!db_) {
        return false;
    }
    // The table is known from the schema read outside the transaction.
    const QString table = lockTable_;
    if (table.isEmpty()) {
        return true; // a file without tables has nothing to take turns over
    }
    // WHERE 0 matches no row, so nothing is deleted, but the statement still takes the file's
    // write lock.
    return run(QStringLiteral("DELETE FROM main.%1 WHERE 0")
                   .arg(schema::quoteIdent(table))
                   .toUtf8()
                   .constData());
}

bool SqliteBackend::addRowVersionTrigger(const QString& table) {
    // The table's definition comes from the data file's schema description, not from the file
    // itself. Its statements run in order, and the first failure stops them, with the error left
    // by run().
    const schema::Table* t = schema::find(schema::File::Data, table);
    if (!t) {
        setError(ErrorKind::Statement, QStringLiteral("テーブル %1 がありません").arg(table));
        return false;
    }
    for (const QString& sql : schema::rowVersionStatements(*t)) {
        if (!run(sql.toUtf8().constData())) {
            return false;
        }
    }
    return true;
}

bool SqliteBackend::addMissingIndexes(const QString& table, int* made) {
    *made = 0;
    const schema::Table* t = schema::find(schema::File::Data, table);
    if (!t) {
        setError(ErrorKind::Statement, QStringLiteral("テーブル %1 がありません").arg(table));
        return false;
    }
    // Both engines name a table's indexes alike.
    const QStringList names = schema::pgIndexNames(*t);
    qsizetype n = 0;
    for (const QString& sql : schema::createStatements(*t)) {
        // The nth CREATE INDEX statement is paired with the nth index name; statements other than
        // CREATE INDEX are skipped.
        if (!sql.startsWith(QLatin1String("CREATE INDEX ")) || n >= names.size()) {
            continue;
        }
        const QString& name = names[n++];
        std::unique_ptr<Cursor> have =
            query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?"),
                  {name}, false);
        if (!have) {
            return false;
        }
        // An index that already exists is left as it is and not counted in made.
        if (have->step()) {
            continue;
        }
        // A lookup that failed, rather than one that found nothing, stops the work.
        if (have->failed() || !run(sql.toUtf8().constData())) {
            return false;
        }
        ++*made;
    }
    return true;
}

Status SqliteBackend::savepoint(int depth) {
    // Savepoints are named by nesting depth, so depth 2 is sp2 and each level can be released or
    // rolled back on its own.
    return status(db_ && run(QStringLiteral("SAVEPOINT sp%1").arg(depth).toUtf8().constData()));
}

Status SqliteBackend::release(int depth) {
    return status(db_ && run(QStringLiteral("RELEASE sp%1").arg(depth).toUtf8().constData()));
}

void SqliteBackend::rollbackTo(int depth) {
    if (!db_) {
        return;
    }
    // ROLLBACK TO keeps the savepoint open; the RELEASE after it removes it, which closes that
    // level and frees its name for reuse.
    const QByteArray sql = QStringLiteral("ROLLBACK TO sp%1; RELEASE sp%1").arg(depth).toUtf8();
    // A rollback that fails leaves SQLite rolling the whole transaction back
    // itself; nothing is left half written to report.
    sqlite3_exec(db_, sql.constData(), nullptr, nullptr, nullptr);
}

bool SqliteBackend::integrityCheck(QString* detail) {
    sqlite3_stmt* st = nullptr;
    // A closed backend, or a check that cannot be prepared, returns false and leaves detail
    // untouched.
    if (!db_ || sqlite3_prepare_v2(db_, "PRAGMA integrity_check", -1, &st, nullptr) != SQLITE_OK) {
        return false;
    }
    QStringList lines;
    while (sqlite3_step(st) == SQLITE_ROW) {
        lines << utf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    }
    sqlite3_finalize(st);
    if (detail) {
        *detail = lines.join('\n');
    }
    // The file passes only when the check returns exactly one line reading "ok"; detail receives
    // every line either way.
    return lines == QStringList{QStringLiteral("ok")};
}

sqlite3* sqliteHandle(Database& db) {
    // nullptr when the database's backend is not SQLite or its handle is closed.
    auto* b = dynamic_cast<SqliteBackend*>(backendOf(db));
    return b ? b->db_ : nullptr;
}

} // namespace core::db
