#pragma once
// The SQLite engine beneath the Database API: the desk's three files. Text
// columns fold through the JPFOLD collation and like() of sqlfold; the old
// engine's '&' is the function jet_concat.

#include "core/db/backend.h"

#include <QHash>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace core::db {

class Database;

// The files' spelling: the collation folds, like() is the desk's own.
class SqliteSyntax final : public Syntax {
public:
    QString foldedText(const QString& expr) const override { return expr; }
    QString like(const QString& text, const QString& pattern) const override;
    QString booleanTest(const QString& expr) const override;
    QString trueLiteral(bool) const override { return QStringLiteral("1"); }
    QString falseLiteral(bool) const override { return QStringLiteral("0"); }
    QString concat(const QStringList& operands) const override;
    QString dateLiteral(const QString& storedText) const override;
    QString rowId() const override { return QStringLiteral("rowid"); }
    QString exactCollation() const override { return QStringLiteral("COLLATE BINARY"); }
    QString toDateTime(const QString& expr) const override { return expr; }
    QString nullsOrder(bool) const override { return {}; }
};

class SqliteBackend final : public Backend {
public:
    // Opens an existing file of this system, or makes a new one; nullptr
    // with *error naming the file when it cannot.
    static std::unique_ptr<SqliteBackend> open(const QString& path, QString* error);
    static std::unique_ptr<SqliteBackend> create(const QString& path, QString* error);
    // Whether a file is a database of this system, without opening it.
    static bool checkFile(const QString& path, QString* error);
    ~SqliteBackend() override;

    const Syntax& syntax() const override { return syntax_; }

    std::unique_ptr<Cursor> query(const QString& sql, const QVariantList& params,
                                  bool namesRowId = true) override;
    Status exec(const QString& sql, const QVariantList& params, qint64* changes) override;
    Status insert(const QString& sql, const QVariantList& params, qint64* rowId) override;
    Status execNative(const QString& sql) override;
    QVector<TableSchema> tables(const QString& schema) override;
    QString attach(const QString& path, QString* error) override;
    Status addColumn(const QString& table, const QString& name, int type, int size) override;
    bool lockUntilCommit(qint64 key) override;
    bool addRowVersionTrigger(const QString& table) override;
    bool addMissingIndexes(const QString& table, int* made) override;
    Status savepoint(int depth) override;
    Status release(int depth) override;
    void rollbackTo(int depth) override;
    // The data directory's lock already keeps every other desk off the files.
    bool tryUnitLock(const QString&, bool* granted) override {
        *granted = true;
        return true;
    }
    bool integrityCheck(QString* detail) override;
    QString location() const override { return path_; }
    QString engineName() const override { return QStringLiteral("SQLite"); }
    std::unique_ptr<Backend> another(QString* error) const override { return open(path_, error); }
    void close() override;
    bool isOpen() const override { return db_ != nullptr; }

private:
    friend class SqliteCursor;
    friend sqlite3* sqliteHandle(Database& db);
    SqliteBackend() = default;
    bool setUp(QString* error);
    sqlite3_stmt* prepare(const QString& sql);
    void recycle(sqlite3_stmt* stmt);
    void flushIdle();
    bool bind(sqlite3_stmt* stmt, const QVariantList& params);
    void takeError(int rc);
    bool run(const char* sql);

    SqliteSyntax syntax_;
    sqlite3* db_ = nullptr;
    // A table of the file whose no-op write takes the file's write lock.
    QString lockTable_;
    QString path_;
    int attachCount_ = 0;
    QHash<QString, QString> attached_;        // absolute path -> alias
    QMultiHash<QString, sqlite3_stmt*> idle_; // prepared statements ready for reuse
};

// The SQLite connection beneath a database on the files, or nullptr: for
// the file copy and backup code (dbcopy) and this engine's own tests only.
// Everything else goes through the Database API, which works on both engines.
sqlite3* sqliteHandle(Database& db);

} // namespace core::db
