/*
 * Converts field values between what callers hand in and what the engine stores, and wraps a
 * Backend as the Database the screens use. A Jet statement goes through translate(), which asks a
 * JetContext for canonical names, column lists and field types drawn from the names_ and tables_
 * caches. It keeps the translated SQL in translations_ and then runs it on the backend. Failures
 * are kept in error_ and errorKind_ and read back through lastStatus(). The schema caches are
 * rebuilt after DDL, native SQL or an added column. Units of work are savepoints numbered by
 * depth_, so begin(), commit() and rollback() must pair up.
 */
#include "core/db/database.h"
#include "core/db/recordset_impl.h"

#include "core/dateformat.h"
#include "core/db/dialect.h"
#include "core/db/sqlite_backend.h"
#include "core/fold.h"
#include "core/schema.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <climits>

namespace core::db {

// ---------------------------------------------------------------- conversion

bool toStorage(int type, const QVariant& value, QVariant* out, QString* error) {
    // A null or invalid value is stored as null for every type code, before any type check, so it
    // never produces a conversion error.
    if (!value.isValid() || value.isNull()) {
        *out = QVariant();
        return true;
    }
    using namespace schema;
    switch (type) {
    case Boolean: {
        // Text is trimmed and matched without regard to case: " TRUE ", "1" and "-1" give 1,
        // "false" and "0" give 0, and anything else, such as "yes", is refused.
        if (value.typeId() == QMetaType::QString) {
            const QString s = value.toString().trimmed();
            if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
                s == QLatin1String("-1") || s == QLatin1String("1")) {
                *out = 1;
                return true;
            }
            if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 ||
                s == QLatin1String("0")) {
                *out = 0;
                return true;
            }
            *error = QStringLiteral("「%1」は はい/いいえ の値ではありません").arg(s);
            return false;
        }
        *out = value.toBool() ? 1 : 0;
        return true;
    }
    case Byte:
    case Integer:
    case Long: {
        bool ok = false;
        // A double is rounded with qRound64, so 2.5 gives 3, and ok is forced true for it. A bool
        // becomes -1 or 0 and overrides whatever toLongLong produced.
        qlonglong v = value.typeId() == QMetaType::Double ? qRound64(value.toDouble())
                                                          : value.toLongLong(&ok);
        if (value.typeId() == QMetaType::Double) {
            ok = true;
        }
        if (value.typeId() == QMetaType::Bool) {
            v = value.toBool() ? -1 : 0;
            ok = true;
        }
        if (!ok) {
            *error = QStringLiteral("「%1」は数値ではありません").arg(value.toString());
            return false;
        }
        // The ranges are 0..255 for Byte, -32768..32767 for Integer and the int range for Long.
        // For example, 40000 is refused as an Integer but stored as a Long.
        const qlonglong lo = type == Byte ? 0 : type == Integer ? -32768 : INT_MIN;
        const qlonglong hi = type == Byte ? 255 : type == Integer ? 32767 : INT_MAX;
        if (v < lo || v > hi) {
            *error = QStringLiteral("%1 は範囲外の値です").arg(v);
            return false;
        }
        *out = v;
        return true;
    }
    case Currency:
    case Single:
    case Double: {
        bool ok = false;
        // Currency, Single and Double are all stored as a double, with no range or precision
        // check.
        double v = value.toDouble(&ok);
        if (!ok) {
            *error = QStringLiteral("「%1」は数値ではありません").arg(value.toString());
            return false;
        }
        *out = v;
        return true;
    }
    case DateTime: {
        std::optional<QDateTime> when;
        // A bare date gets midnight, and a bare time is put on dates::nullDate(). Any other value
        // is parsed as year-first text. The result is then stored as dates::storageText.
        switch (value.typeId()) {
        case QMetaType::QDateTime:
            when = value.toDateTime();
            break;
        case QMetaType::QDate:
            when = QDateTime(value.toDate(), QTime(0, 0));
            break;
        case QMetaType::QTime:
            when = QDateTime(dates::nullDate(), value.toTime());
            break;
        default:
            when = dates::parseYearFirst(value.toString());
            break;
        }
        if (!when || !when->isValid()) {
            *error = QStringLiteral("「%1」は日付として読めません").arg(value.toString());
            return false;
        }
        *out = dates::storageText(*when);
        return true;
    }
    case LongBinary:
        *out = value.toByteArray();
        return true;
    case Text:
    case Memo:
    // Text, Memo and any unknown type code are stored as a string.
    default:
        *out = value.toString();
        return true;
    }
}

// Reuses the DateTime conversion, so a bound parameter is the same UTF-8 text a date-time field
// holds and compares against it.
bool dateParameter(const QVariant& value, QByteArray* out, QString* error) {
    QVariant stored;
    if (!toStorage(schema::DateTime, value, &stored, error)) {
        return false;
    }
    *out = stored.toString().toUtf8();
    return true;
}

QVariant fromStorage(int type, const QVariant& stored) {
    // Reverses toStorage. For Boolean, any nonzero value is true. The integer types come back
    // through toInt.
    if (!stored.isValid() || stored.isNull()) {
        return QVariant();
    }
    using namespace schema;
    switch (type) {
    case Boolean:
        return QVariant(stored.toLongLong() != 0);
    case Byte:
    case Integer:
    case Long:
        return QVariant(stored.toInt());
    case Currency:
    case Single:
    case Double:
        return QVariant(stored.toDouble());
    case DateTime: {
        auto when = dates::fromStorageText(stored.toString());
        // Stored date text that cannot be read back is returned unchanged rather than as null.
        return when ? QVariant(*when) : stored;
    }
    case Text:
    case Memo:
        return QVariant(stored.toString());
    default:
        return stored;
    }
}

// ---------------------------------------------------------------- context

class JetContext : public dialect::Context {
public:
    explicit JetContext(Database& db)
        : db_(db) {}
    QString canonicalName(const QString& name) const override {
        // An unknown folded name gives an empty QString, because QHash::value returns a default
        // value.
        return db_.names_.value(fold::key(name));
    }
    QString attach(const QString& path, QString* error) override {
        return db_.attachFile(path, error);
    }
    QStringList columnsOf(const QString& schema, const QString& table) const override {
        QStringList out;
        if (const auto* t =
                db_.tableInfo(schema == QLatin1String("main") ? QString() : schema, table)) {
            for (const Column& c : t->columns) {
                out << c.name;
            }
        }
        return out;
    }
    int fieldType(const QString& field,
                  const QList<std::pair<QString, QString>>& tables) const override {
        const QString key = fold::key(field);
        auto typeIn = [&](const Database::TableInfo& t) {
            for (const Column& c : t.columns) {
                if (c.key == key) {
                    return c.type;
                }
            }
            return -1;
        };
        if (!tables.isEmpty()) {
            for (const auto& [schema, table] : tables) {
                const auto* t =
                    db_.tableInfo(schema == QLatin1String("main") ? QString() : schema, table);
                if (t) {
                    if (const int type = typeIn(*t); type != -1) {
                        return type;
                    }
                }
            }
            return -1;
        }
        // A criteria text without its table: the field's type wherever it is.
        int found = -1;
        for (const Database::TableInfo& t : std::as_const(db_.tables_)) {
            const int type = typeIn(t);
            if (type == -1) {
                continue;
            }
            // A field found with the same type in every table gives that type. For example, Text
            // in one table and Long in another gives -1, as does a field found nowhere.
            if (found != -1 && type != found) {
                return -1;
            }
            found = type;
        }
        return found;
    }
    const Syntax& syntax() const override { return db_.backend_->syntax(); }

private:
    Database& db_;
};

// ---------------------------------------------------------------- database

Database::Database(std::unique_ptr<Backend> backend)
    : backend_(std::move(backend)) {
    // path_ is taken once here and is not refreshed by reconnect().
    path_ = backend_->location();
    // Only the main schema is loaded here; an attached alias is loaded when attachFile() first
    // reaches it.
    loadSchema(QString());
}

Database::~Database() {
    close();
}

bool Database::checkFile(const QString& path, QString* error) {
    QString dummy;
    // dummy lets the backend always write to a non-null error pointer.
    return SqliteBackend::checkFile(path, error ? error : &dummy);
}

std::unique_ptr<Database> Database::another(QString* error) const {
    QString dummy;
    if (!isOpen()) {
        (error ? *error : dummy) = QStringLiteral("データベースが開かれていません");
        return nullptr;
    }
    auto b = backend_->another(error ? error : &dummy);
    return b ? onBackend(std::move(b)) : nullptr;
}

std::unique_ptr<Database> Database::open(const QString& path, QString* error) {
    QString dummy;
    auto b = SqliteBackend::open(path, error ? error : &dummy);
    return b ? onBackend(std::move(b)) : nullptr;
}

std::unique_ptr<Database> Database::create(const QString& path, QString* error) {
    QString dummy;
    auto b = SqliteBackend::create(path, error ? error : &dummy);
    return b ? onBackend(std::move(b)) : nullptr;
}

std::unique_ptr<Database> Database::onBackend(std::unique_ptr<Backend> backend) {
    if (!backend || !backend->isOpen()) {
        return nullptr;
    }
    // new is used because the constructor is private, which std::make_unique cannot reach.
    return std::unique_ptr<Database>(new Database(std::move(backend)));
}

Backend* backendOf(Database& db) {
    return db.backend_.get();
}

QString Database::engineName() const {
    return backend_ ? backend_->engineName() : QString();
}

QString Database::location() const {
    return backend_ ? backend_->location() : QString();
}

void Database::close() {
    // Open record sets are detached and forgotten before the backend closes.
    for (Recordset::Impl* r : std::as_const(recordsets_)) {
        r->detach();
    }
    recordsets_.clear();
    if (backend_ && backend_->isOpen()) {
        // Each rollback() undoes one savepoint and lowers depth_, so this loop unwinds every
        // nested level before the connection closes.
        while (depth_ > 0) {
            rollback();
        }
        backend_->close();
    }
}

void Database::setError(const QString& message, ErrorKind kind) {
    error_ = message;
    errorKind_ = kind;
}

void Database::takeBackendError() {
    setError(backend_->lastError(), backend_->lastErrorKind());
}

void Database::loadSchema(const QString& schema) {
    // Each column and table is keyed by its folded name. The first spelling seen for a key is
    // kept, and main loads first, so its spelling wins over an attached file's. A table is stored
    // under schema + '\n' + folded name, with an empty schema for main.
    for (TableSchema& t : backend_->tables(schema)) {
        TableInfo info;
        info.schema = schema;
        info.name = t.name;
        for (Column& c : t.columns) {
            c.key = fold::key(c.name);
            if (!names_.contains(c.key)) {
                names_.insert(c.key, c.name);
            }
            info.columns << c;
        }
        const QString key = fold::key(t.name);
        if (!names_.contains(key)) {
            names_.insert(key, t.name);
        }
        tables_.insert(schema + QLatin1Char('\n') + key, info);
    }
}

void Database::schemaChanged() {
    // Cached translations are dropped too, because their SQL was built from the old names and
    // columns.
    translations_.clear();
    names_.clear();
    tables_.clear();
    loadSchema(QString());
    for (const QString& alias : std::as_const(attached_)) {
        loadSchema(alias);
    }
}

const Database::TableInfo* Database::tableInfo(const QString& schema, const QString& table) const {
    auto it = tables_.constFind(schema + QLatin1Char('\n') + fold::key(table));
    return it == tables_.constEnd() ? nullptr : &*it;
}

QString Database::attachFile(const QString& path, QString* error) {
    const QString alias = backend_->attach(path, error);
    // An empty alias, "main", or an alias already known is passed back without loading the schema
    // again.
    if (alias.isEmpty() || alias == QLatin1String("main") || attached_.contains(alias)) {
        return alias;
    }
    attached_.insert(alias);
    loadSchema(alias);
    // Cached translations are dropped because names can now resolve into the newly attached
    // schema.
    translations_.clear();
    return alias;
}

bool Database::translate(const QString& jet, Translated* out) {
    // The cache is keyed on the exact Jet text, so a hit skips translation entirely.
    if (auto it = translations_.constFind(jet); it != translations_.constEnd()) {
        *out = *it;
        return true;
    }
    JetContext ctx(*this);
    dialect::Translation tr = dialect::translate(jet, ctx);
    if (!tr.ok) {
        setError(tr.error);
        return false;
    }
    out->sql = tr.sql;
    out->baseTable = tr.baseTable;
    out->baseSchema = tr.baseSchema;
    out->keysetSql = tr.keysetSql;
    out->namesRowId = tr.namesRowId;
    // Past 512 entries the whole cache is emptied at once rather than trimmed entry by entry.
    if (translations_.size() > 512) {
        translations_.clear();
    }
    translations_.insert(jet, *out);
    return true;
}

std::unique_ptr<Cursor> Database::query(const QString& jet, const QVariantList& params,
                                        Translated* info) {
    if (!isOpen()) {
        setError(QStringLiteral("データベースが閉じています"));
        return nullptr;
    }
    Translated local;
    // When info is given, the caller receives the translation's base table and keyset SQL as well
    // as the cursor.
    Translated* tr = info ? info : &local;
    if (!translate(jet, tr)) {
        return nullptr;
    }
    auto cursor = backend_->query(tr->sql, params, tr->namesRowId);
    if (!cursor) {
        takeBackendError();
    }
    return cursor;
}

Status Database::execute(const QString& jet, const QVariantList& params) {
    // Reset first, so rowsAffected() reads 0 after any failure.
    changes_ = 0;
    if (!isOpen()) {
        setError(QStringLiteral("データベースが閉じています"));
        return lastStatus();
    }
    Translated tr;
    if (!translate(jet, &tr)) {
        return lastStatus();
    }
    qint64 changes = 0;
    if (Status st = backend_->exec(tr.sql, params, &changes); !st) {
        takeBackendError();
        return st;
    }
    changes_ = int(changes);
    // For example, "CREATE TABLE x" gives the head "CREATE T". A CREATE, ALTER or DROP then
    // reloads the schema caches.
    const QString head = tr.sql.left(8).trimmed().toUpper();
    if (head.startsWith(QLatin1String("CREATE")) || head.startsWith(QLatin1String("ALTER")) ||
        head.startsWith(QLatin1String("DROP"))) {
        schemaChanged();
    }
    return {};
}

Status Database::executeNative(const QString& sql) {
    if (!isOpen()) {
        setError(QStringLiteral("データベースが閉じています"));
        return lastStatus();
    }
    if (Status st = backend_->execNative(sql); !st) {
        takeBackendError();
        return st;
    }
    // The native SQL is not inspected, so the schema is reloaded after every successful run.
    schemaChanged();
    return {};
}

QVariant Database::scalar(const QString& jet, const QVariantList& params) {
    auto c = query(jet, params, nullptr);
    if (!c) {
        return QVariant();
    }
    QVariant v;
    if (c->step() && c->columnCount() > 0) {
        const int type = c->columnType(0);
        // Type code 0 marks a computed column, whose value is returned as the engine gives it; any
        // other type code is converted from its stored form.
        v = type ? fromStorage(type, c->value(0)) : c->value(0);
    } else if (c->failed()) {
        takeBackendError();
    }
    return v;
}

QVariant Database::nativeScalar(const QString& sql, const QVariantList& params) {
    if (!isOpen()) {
        setError(QStringLiteral("データベースが閉じています"));
        return QVariant();
    }
    auto c = backend_->query(sql, params, false);
    if (!c) {
        takeBackendError();
        return QVariant();
    }
    QVariant v;
    if (c->step() && c->columnCount() > 0) {
        v = c->value(0);
    } else if (c->failed()) {
        takeBackendError();
    }
    return v;
}

bool Database::foldsEveryRowToOrder() const {
    return backend_ && backend_->syntax().foldsEveryRowToOrder();
}

QStringList Database::tableNames() const {
    QStringList out;
    // Only tables of the main schema are listed, sorted.
    for (const TableInfo& t : tables_) {
        if (t.schema.isEmpty()) {
            out << t.name;
        }
    }
    out.sort();
    return out;
}

bool Database::hasTable(const QString& table) const {
    return tableInfo(QString(), table) != nullptr;
}

TableDef Database::tableDef(const QString& table) {
    TableDef def;
    // The definition keeps a pointer to this database, so it can be used only while the database
    // lives.
    def.db_ = this;
    def.name_ = table;
    if (const TableInfo* t = tableInfo(QString(), table)) {
        def.exists_ = true;
        // The stored spelling of the table name replaces the caller's spelling.
        def.name_ = t->name;
        for (const Column& c : t->columns) {
            def.fields_.push_back(
                {c.name, c.type, c.size, c.type == schema::Text || c.type == schema::Memo});
        }
    } else {
        def.error_ = QStringLiteral("テーブル %1 がありません").arg(table);
    }
    return def;
}

Status Database::integrityCheck(QString* detail) {
    if (!isOpen()) {
        setError(QStringLiteral("データベースが閉じています"));
        return lastStatus();
    }
    QString report;
    if (!backend_->integrityCheck(&report)) {
        if (detail) {
            *detail = report;
        }
        // The first line of the report becomes the message. An empty report gives the fixed text
        // instead.
        const QString first = report.section(QLatin1Char('\n'), 0, 0);
        return Status(ErrorKind::File,
                      first.isEmpty() ? QStringLiteral("データベースが壊れています") : first);
    }
    if (detail) {
        *detail = report;
    }
    return {};
}

bool Database::lockUntilCommit(const QString& name) {
    if (!isOpen() || depth_ == 0) {
        setError(QStringLiteral("%1 のロックはトランザクションの中でだけ取れます").arg(name));
        return false;
    }
    // A key every desk computes alike from the name.
    const QByteArray h = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1);
    qint64 key = 0;
    // Takes the first 8 bytes of the name's SHA-1 digest, most significant byte first, into a
    // 64-bit key, so equal names give equal keys.
    for (int i = 0; i < 8; ++i) {
        key = (key << 8) | quint8(h[i]);
    }
    if (!backend_->lockUntilCommit(key)) {
        takeBackendError();
        return false;
    }
    return true;
}

bool Database::addRowVersion(const QString& table) {
    TableDef def = tableDef(table);
    if (!def.exists()) {
        setError(def.lastError());
        return false;
    }
    bool has = false;
    for (const FieldDef& f : def.fields()) {
        // The names are compared folded, so the version column is found whatever its case.
        has = has || fold::key(f.name) == fold::key(schema::kRowVersion);
    }
    // The column is added only when it is missing, but the trigger call is made every time.
    if (!has && !def.append(def.createField(schema::kRowVersion, schema::Long, 0))) {
        // append() leaves only a message, so the kind is taken from the backend's last error.
        setError(def.lastError(), backend_->lastErrorKind());
        return false;
    }
    if (!backend_->addRowVersionTrigger(def.name())) {
        takeBackendError();
        return false;
    }
    schemaChanged();
    return true;
}

bool Database::addMissingIndexes(const QString& table, int* made) {
    int n = 0;
    const bool ok = backend_ && backend_->addMissingIndexes(table, &n);
    // *made receives the count even when the call fails.
    if (made) {
        *made = n;
    }
    if (!ok) {
        takeBackendError();
    }
    return ok;
}

Status Database::begin() {
    if (!isOpen()) {
        setError(QStringLiteral("データベースが閉じています"));
        return lastStatus();
    }
    // The first begin() makes savepoint 1. depth_ is raised only after the savepoint succeeds.
    if (Status st = backend_->savepoint(depth_ + 1); !st) {
        takeBackendError();
        return st;
    }
    ++depth_;
    return {};
}

Status Database::commit() {
    if (!isOpen()) {
        setError(QStringLiteral("データベースが閉じています"));
        return lastStatus();
    }
    if (depth_ == 0) {
        // This refusal does not set error_, so lastError() is left unchanged.
        return Status(ErrorKind::Statement, QStringLiteral("トランザクションが始まっていません"));
    }
    // Releases the innermost savepoint. On failure, rollback() undoes that same level and lowers
    // depth_.
    if (Status st = backend_->release(depth_); !st) {
        takeBackendError();
        rollback();
        return st;
    }
    --depth_;
    return {};
}

void Database::rollback() {
    if (!isOpen() || depth_ == 0) {
        return;
    }
    // The result of rollbackTo is not checked; depth_ is lowered regardless.
    backend_->rollbackTo(depth_);
    --depth_;
}

bool Database::tryUnitLock(const QString& name, bool* granted) {
    *granted = false;
    if (!isOpen() || depth_ == 0) {
        setError(QStringLiteral("ロックは処理単位の中でしか取れません"));
        return false;
    }
    if (!backend_->tryUnitLock(name, granted)) {
        takeBackendError();
        return false;
    }
    return true;
}

bool Database::notify(const QString& channel, const QString& payload) {
    if (!isOpen()) {
        // Reports ConnectionLost rather than the default Statement kind.
        setError(QStringLiteral("データベースが開いていません"), ErrorKind::ConnectionLost);
        return false;
    }
    if (!backend_->notify(channel, payload)) {
        takeBackendError();
        return false;
    }
    return true;
}

std::unique_ptr<Listener> Database::listener() const {
    return backend_ ? backend_->makeListener() : nullptr;
}

bool Database::reconnect() {
    if (!backend_) {
        return false;
    }
    // A unit of work still open went with the old connection.
    depth_ = 0;
    if (!backend_->reconnect()) {
        takeBackendError();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- table def

FieldDef TableDef::createField(const QString& name, int type, int size) const {
    // New fields never allow zero-length text, whatever their type.
    return {name, type, size, false};
}

Status TableDef::append(const FieldDef& field) {
    // Only a definition obtained from tableDef() for an existing table can be extended.
    if (!db_ || !exists_ || !db_->isOpen()) {
        error_ = QStringLiteral("テーブル %1 がありません").arg(name_);
        return Status(ErrorKind::Statement, error_);
    }
    if (Status st = db_->backend_->addColumn(name_, field.name, field.type, field.size); !st) {
        error_ = st.message();
        return st;
    }
    // The caches are reloaded so the database sees the new column. This definition's own list is
    // extended to match.
    db_->schemaChanged();
    fields_.push_back(field);
    return {};
}

} // namespace core::db
