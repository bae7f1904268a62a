#pragma once
// The PostgreSQL engine beneath the Database API, for an office whose desks
// share one server. Each table carries a hidden row identity "rowid"; text
// compares, orders and matches through the SQL function jpfold(), which
// folds as the desk does, and every listed index is an index on it.

#include "backend.h"

#include <QHash>
#include <memory>

struct pg_conn;

namespace core::db {

class PgSyntax final : public Syntax {
public:
    QString foldedText(const QString& expr) const override;
    QString like(const QString& text, const QString& pattern) const override;
    QString booleanTest(const QString& expr) const override;
    QString trueLiteral(bool) const override { return QStringLiteral("true"); }
    QString falseLiteral(bool) const override { return QStringLiteral("false"); }
    QString concat(const QStringList& operands) const override;
    QString dateLiteral(const QString& storedText) const override;
    QString rowId() const override { return QStringLiteral("rowid"); }
    QString toDateTime(const QString& expr) const override;
    QString nullsOrder(bool descending) const override {
        return descending ? QStringLiteral("NULLS LAST") : QStringLiteral("NULLS FIRST");
    }
};

class PgBackend final : public Backend {
public:
    struct Place {
        QString conninfo; // libpq connection string or URI
        QString schema;   // the schema whose tables this database is
        QString ownPath;  // the file path this database stands for in "in '<path>'"
        // Other databases reached by "in '<path>'": file path -> schema.
        QHash<QString, QString> others;
        // Tables of schema public that this database counts as its own.
        QStringList shared;
    };
    // Connects; nullptr with *error naming the server and the reason.
    static std::unique_ptr<PgBackend> connect(const Place& place, QString* error);
    ~PgBackend() override;

    const Syntax& syntax() const override { return syntax_; }
    std::unique_ptr<Cursor> query(const QString& sql, const QVariantList& params,
                                  bool namesRowId = true) override;
    Status exec(const QString& sql, const QVariantList& params, qint64* changes) override;
    Status insert(const QString& sql, const QVariantList& params, qint64* rowId) override;
    Status execNative(const QString& sql) override;
    QVector<TableSchema> tables(const QString& schema) override;
    QString attach(const QString& path, QString* error) override;
    Status addColumn(const QString& table, const QString& name, int type, int size) override;
    Status savepoint(int depth) override;
    Status release(int depth) override;
    void rollbackTo(int depth) override;
    bool integrityCheck(QString* detail) override;
    QString location() const override;
    QString engineName() const override { return QStringLiteral("PostgreSQL"); }
    void close() override;
    bool isOpen() const override { return conn_ != nullptr; }

    // The server as a user knows it: host, port and database.
    static QString describe(const QString& conninfo);
    // '?' marks outside quotes as $1, $2, ...
    static QString numberedParams(const QString& sql);

private:
    PgBackend() = default;
    struct Result;
    std::unique_ptr<Result> run(const QString& sql, const QVariantList& params, bool* ok);
    bool simple(const QString& sql);
    QString sharedArray() const;

    PgSyntax syntax_;
    pg_conn* conn_ = nullptr;
    Place place_;
    int depth_ = 0;
    QHash<QString, QString> numbered_;
};

} // namespace core::db
