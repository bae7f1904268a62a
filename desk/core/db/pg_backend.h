#pragma once
// The PostgreSQL engine beneath the Database API, for an office whose desks
// share one server. Each table carries a hidden row identity "rowid"; text
// compares, orders and matches through the SQL function jpfold(), which
// folds as the desk does, and every listed index is an index on it.

#include "core/db/backend.h"

#include <QHash>
#include <QList>
#include <memory>
#include <vector>

struct pg_conn;
struct pg_result;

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
    QString exactCollation() const override { return QStringLiteral("COLLATE \"C\""); }
    QString toDateTime(const QString& expr) const override;
    QString nullsOrder(bool descending) const override {
        return descending ? QStringLiteral("NULLS LAST") : QStringLiteral("NULLS FIRST");
    }
    bool foldsEveryRowToOrder() const override { return true; }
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
    bool appendRows(const QString& table, const QStringList& columns,
                    const std::function<bool(QVariantList*)>& next, qint64* rows) override;
    QVector<TableSchema> tables(const QString& schema) override;
    QString attach(const QString& path, QString* error) override;
    Status addColumn(const QString& table, const QString& name, int type, int size) override;
    bool lockUntilCommit(qint64 key) override;
    bool addRowVersionTrigger(const QString& table) override;
    bool addMissingIndexes(const QString& table, int* made) override;
    Status savepoint(int depth) override;
    Status release(int depth) override;
    void rollbackTo(int depth) override;
    bool tryUnitLock(const QString& name, bool* granted) override;
    bool integrityCheck(QString* detail) override;
    QString location() const override;
    QString engineName() const override { return QStringLiteral("PostgreSQL"); }
    std::unique_ptr<Backend> another(QString* error) const override {
        return connect(place_, error);
    }
    void close() override;
    bool isOpen() const override { return conn_ != nullptr; }
    bool notify(const QString& channel, const QString& payload) override;
    bool reconnect() override;
    std::unique_ptr<Listener> makeListener() const override;

    // The connection's parameters: the office's own string over the
    // defaults that bound every wait (connect and statement time-outs, TCP
    // keep-alives), the encoding last. Keys and values end with nullptr.
    struct Params {
        QList<QByteArray> store;
        std::vector<const char*> keys, values;
    };
    static void connectionParams(const QString& conninfo, Params* out);
    // The set-up every new connection gets: its schema first, then public.
    static QString setUpSql(const QString& schema);

    // The server as a user knows it: host, port and database.
    static QString describe(const QString& conninfo);
    // '?' marks outside quotes as $1, $2, ...
    static QString numberedParams(const QString& sql);

private:
    PgBackend() = default;
    struct Result;
    std::unique_ptr<Result> run(const QString& sql, const QVariantList& params, bool* ok);
    bool simple(const QString& sql);
    // Runs a statement ($n marks) through its prepared form, preparing it
    // first; the result of the failed step, or nullptr with lastError() set.
    pg_result* execute(const QString& numbered, const std::vector<const char*>& values,
                       bool guarded);
    // A value as the server reads it in text; false with lastError() set.
    bool textOf(const QVariant& v, QByteArray* out, bool* isNull);
    QString sharedArray() const;

    PgSyntax syntax_;
    pg_conn* conn_ = nullptr;
    Place place_;
    int depth_ = 0;
    QHash<QString, QString> numbered_;
    QHash<QString, QByteArray> prepared_; // numbered text -> statement name
    int preparedCount_ = 0;
};

} // namespace core::db
