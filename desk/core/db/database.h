#pragma once
// The database layer every screen uses: open a database, execute
// statements in the Jet dialect, walk and edit record sets, read and extend
// table definitions. An engine's backend runs beneath (SQLite files, or a
// PostgreSQL server in office mode); values travel as '?' parameters.
//
// Failures never throw. Calls that write return a Status (dberror.h): its
// kind and its message in words a user can be shown. Calls that hand back
// rows or values leave the same in lastStatus() when they fail.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>

#include "core/db/backend.h"

namespace core::db {

class Database;

struct Translated {
    QString sql;
    QString baseTable;
    QString baseSchema;
    QString keysetSql;
    bool namesRowId = false;
};

// A cursor over the rows of a statement or a table, in the statement's
// order, positioned on the first row when opened.
class Recordset {
public:
    enum class Kind {
        Snapshot, // read-only, streamed
        Dynaset,  // editable; the statement must read one table
    };

    Recordset();
    ~Recordset();
    Recordset(Recordset&&) noexcept;
    Recordset& operator=(Recordset&&) noexcept;

    bool isOpen() const;
    bool bof() const;
    bool eof() const;
    void moveFirst();
    void moveNext();
    void moveLast();
    void movePrevious();
    // A position token of the current row (editable record sets), and a
    // move back to it; false when the token is unknown or its row is gone.
    QByteArray bookmark() const;
    bool setBookmark(const QByteArray& bookmark);

    // Null comes back as a null QVariant. Names are matched folded.
    QVariant field(const QString& name) const;
    bool hasField(const QString& name) const;
    // The stored form of a column of the current row, unconverted: for
    // readers that copy many rows and convert only what they show.
    QVariant storedValue(int column) const;
    QStringList fieldNames() const;
    // Field names with their type codes (0 for a computed column).
    QVector<Column> columns() const;

    // A refused addNew or edit makes the update() that follows refuse too,
    // so update() tells whether the row was written.
    bool addNew();
    // Starts changing the current row. On a table with a version column
    // (schema::kRowVersion) update() then writes only when the row still has
    // the version it had here, or the one given to expectVersion(): a row
    // another connection changed meanwhile is refused with ErrorKind::Changed
    // and a message saying another desk changed it.
    bool edit();
    // The version of the row as a screen showed it earlier (Null counts as
    // 0); call after edit().
    void expectVersion(const QVariant& shown);
    bool setField(const QString& name, const QVariant& value);
    Status update();
    void cancelUpdate();
    // Deletes the current row of an editable record set.
    Status remove();

    // Moves to the first row meeting a Jet criteria text such as
    // "チェック = True "; noMatch() tells when none did (position unchanged).
    bool findFirst(const QString& criteria);
    bool noMatch() const;

    void close();
    QString lastError() const;

private:
    friend class Database;
    struct Impl;
    explicit Recordset(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

struct FieldDef {
    QString name;
    int type = 10;
    int size = 0;
    bool allowZeroLength = false;
};

// A table's definition: its field list, and new fields appended to it.
class TableDef {
public:
    bool exists() const { return exists_; }
    const QString& name() const { return name_; }
    QVector<FieldDef> fields() const { return fields_; }
    FieldDef createField(const QString& name, int type, int size) const;
    // Adds the field to the table in the file at once.
    Status append(const FieldDef& field);
    QString lastError() const { return error_; }

private:
    friend class Database;
    Database* db_ = nullptr;
    QString name_;
    bool exists_ = false;
    QVector<FieldDef> fields_;
    QString error_;
};

class Database {
public:
    // Opens an existing database file of this system. A missing, empty or
    // foreign file is refused with a message naming the file; nothing is
    // created or changed.
    static std::unique_ptr<Database> open(const QString& path, QString* error);
    // Makes a new, empty database file; refuses to overwrite one.
    static std::unique_ptr<Database> create(const QString& path, QString* error);
    // Checks a file the way open() does, without opening it.
    static bool checkFile(const QString& path, QString* error);
    // A database on an engine's backend already opened.
    static std::unique_ptr<Database> onBackend(std::unique_ptr<Backend> backend);
    // A connection of its own to the same data (the same file, or the same
    // server and schema), for readings that run beside this one; it sees
    // what is committed. nullptr with *error when it cannot be made.
    std::unique_ptr<Database> another(QString* error) const;

    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const QString& path() const { return path_; }
    bool isOpen() const { return backend_ && backend_->isOpen(); }
    void close();
    // "SQLite" or "PostgreSQL", and where the data is: a file or a server.
    QString engineName() const;
    // Whether ordering a whole table on folded text costs the engine a fold
    // of every row (then a long list is better sorted by the caller).
    bool foldsEveryRowToOrder() const;
    QString location() const;

    Status execute(const QString& jet, const QVariantList& params = {});
    // Runs the engine's own SQL untranslated: table definitions of the build
    // tools and the tests.
    Status executeNative(const QString& sql);
    int rowsAffected() const { return changes_; }
    // A table name opens the whole table; anything else is a statement.
    Recordset openRecordset(const QString& sqlOrTable,
                            Recordset::Kind kind = Recordset::Kind::Snapshot,
                            const QVariantList& params = {});
    // First column of the first row, or a null QVariant.
    QVariant scalar(const QString& jet, const QVariantList& params = {});
    // The same for the engine's own SQL, untranslated: readings of the
    // engine's catalogue. The value as the engine gives it.
    QVariant nativeScalar(const QString& sql, const QVariantList& params = {});

    TableDef tableDef(const QString& table);
    QStringList tableNames() const;
    bool hasTable(const QString& table) const;

    // A damaged database fails with the kind File; *detail gets the
    // engine's report either way.
    Status integrityCheck(QString* detail = nullptr);
    const QString& lastError() const { return error_; }
    ErrorKind errorKind() const { return errorKind_; }
    // The last failure as a value.
    Status lastStatus() const { return Status(errorKind_, error_); }

    // Holds a lock of that name until the outermost transaction ends, so
    // that desks taking the next free code take turns; another connection
    // asking waits, with a time-out. Fails outside a transaction.
    [[nodiscard]] bool lockUntilCommit(const QString& name);
    // Gives a table of an older file its version column and the trigger
    // that counts it up (each only where missing).
    [[nodiscard]] bool addRowVersion(const QString& table);
    // Gives a data table of an older file the indexes the schema has since
    // gained; *made (when given) gets how many were made.
    [[nodiscard]] bool addMissingIndexes(const QString& table, int* made = nullptr);

    // Begins, commits and rolls back nested units of work (savepoints).
    Status begin();
    // A commit that fails rolls its unit of work back.
    Status commit();
    void rollback();
    int transactionDepth() const { return depth_; }
    // Inside a unit of work: takes until its outermost end the lock of that
    // name, so that one desk at a time does a chore all desks share (on the
    // files every other desk is kept off already, so it is always granted).
    // *granted is false when another desk holds it; false when it cannot ask.
    [[nodiscard]] bool tryUnitLock(const QString& name, bool* granted);

    // An office's server (see Backend): notifications, a connection of its
    // own that waits for them, and connecting again after a loss.
    [[nodiscard]] bool notify(const QString& channel, const QString& payload);
    std::unique_ptr<Listener> listener() const;
    [[nodiscard]] bool reconnect();

private:
    friend class Recordset;
    friend class TableDef;
    struct TableInfo {
        QString schema; // empty for main
        QString name;
        QVector<Column> columns;
    };
    explicit Database(std::unique_ptr<Backend> backend);
    void loadSchema(const QString& schema);
    void schemaChanged();
    const TableInfo* tableInfo(const QString& schema, const QString& table) const;
    QString attachFile(const QString& path, QString* error);
    bool translate(const QString& jet, Translated* out);
    // Translates, then runs a query on the backend.
    std::unique_ptr<Cursor> query(const QString& jet, const QVariantList& params, Translated* info);
    void setError(const QString& message, ErrorKind kind = ErrorKind::Statement);
    void takeBackendError();

    std::unique_ptr<Backend> backend_;
    QString path_;
    QString error_;
    ErrorKind errorKind_ = ErrorKind::None;
    int changes_ = 0;
    int depth_ = 0;
    QSet<QString> attached_;           // schema aliases reached so far
    QHash<QString, QString> names_;    // folded name -> canonical
    QHash<QString, TableInfo> tables_; // schema + '\n' + folded table
    QHash<QString, Translated> translations_;
    QSet<Recordset::Impl*> recordsets_;
    friend class JetContext;
    friend Backend* backendOf(Database& db);
};

// The engine beneath a database: for the copy, backup and test code of that
// engine only.
Backend* backendOf(Database& db);

// Commits on commit(), rolls back when left without it.
class Transaction {
public:
    explicit Transaction(Database& db)
        : db_(db)
        , begun_(db.begin())
        , active_(begun_.ok()) {}
    ~Transaction() {
        if (active_) {
            db_.rollback();
        }
    }
    Status commit() {
        if (!active_) {
            return begun_.ok() ? Status(ErrorKind::Statement,
                                        QStringLiteral("トランザクションは終わっています"))
                               : begun_;
        }
        active_ = false;
        return db_.commit();
    }
    bool active() const { return active_; }
    // Why the unit of work could not begin.
    const Status& begun() const { return begun_; }

private:
    Database& db_;
    Status begun_;
    bool active_;
};

// Converts a value for a field of the given type code into what is stored,
// or reports why it cannot be.
bool toStorage(int type, const QVariant& value, QVariant* out, QString* error);
QVariant fromStorage(int type, const QVariant& stored);
// A date, time or date-time bound to a statement: the text a date-time field
// stores, so that both engines compare it with what they hold.
bool dateParameter(const QVariant& value, QByteArray* out, QString* error);

} // namespace core::db
