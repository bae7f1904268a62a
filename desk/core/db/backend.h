#pragma once
// One database engine beneath the Database API. The dialect turns the
// screens' Jet statements into the engine's SQL by asking the engine what
// differs (its Syntax); the engine runs that SQL and hands rows back in the
// stored form. Nothing above this header names an engine's own interface.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

#include "core/db/dberror.h"
#include "core/db/listener.h"

namespace core::db {

class Listener;

struct Column {
    QString name;
    QString key; // folded name
    int type = 10;
    int size = 0;
};

struct TableSchema {
    QString schema; // empty for the backend's own tables
    QString name;
    QVector<Column> columns;
};

// How an engine spells what the Jet dialect means; the dialect asks, the
// engine answers, as a Qt SQL driver answers for its engine.
class Syntax {
public:
    virtual ~Syntax() = default;
    // Text compared, ordered or matched as the desk folds it. Empty when the
    // engine's columns fold by themselves (a collation) and the text stays.
    virtual QString foldedText(const QString& expr) const = 0;
    // "text LIKE pattern" with the old engine's wildcards, folded.
    virtual QString like(const QString& text, const QString& pattern) const = 0;
    // A yes/no value tested in a condition: never Null, True whatever non-zero.
    virtual QString booleanTest(const QString& expr) const = 0;
    virtual QString trueLiteral(bool inCondition) const = 0;
    virtual QString falseLiteral(bool inCondition) const = 0;
    // '&' over the operands: Null reads as empty, all Null gives Null.
    virtual QString concat(const QStringList& operands) const = 0;
    // A date-time constant from its stored text.
    virtual QString dateLiteral(const QString& storedText) const = 0;
    // A value computed in a statement and stored into a date-time field
    // (an engine that keeps the stored text needs nothing).
    virtual QString toDateTime(const QString& expr) const = 0;
    // Where Null goes in an ordering: before every value, ascending, as
    // on the old engine (empty when the engine does so by itself).
    virtual QString nullsOrder(bool descending) const = 0;
    // The collation under which texts group and compare exactly as stored,
    // as "collate binary" in a statement asks: counting by the stored
    // spelling is far cheaper than by the fold, and is then merged folded.
    virtual QString exactCollation() const = 0;
    // The hidden row identity of every table.
    virtual QString rowId() const = 0;
    // Whether an ordering on folded text costs a fold of every row even
    // where an index holds that order (the server computes the sort key of
    // each row all the same; the files' collation index does not).
    virtual bool foldsEveryRowToOrder() const { return false; }
};

// The rows of one statement, stepped in order.
class Cursor {
public:
    virtual ~Cursor() = default;
    virtual int columnCount() const = 0;
    virtual QString columnName(int i) const = 0;
    // The field type code of a column, 0 for a computed one.
    virtual int columnType(int i) const = 0;
    // Moves onto the next row; false at the end or on failure (failed()).
    virtual bool step() = 0;
    // The current row's value in its stored form; a null QVariant for Null.
    virtual QVariant value(int i) const = 0;
    // Back before the first row.
    virtual void rewind() = 0;
    virtual bool failed() const = 0;
};

class Backend {
public:
    virtual ~Backend() = default;

    // How this engine spells what differs.
    virtual const Syntax& syntax() const = 0;

    // Rows of a statement, or nullptr with lastError() set. The hidden row
    // identity is among the columns only when the statement names it.
    virtual std::unique_ptr<Cursor> query(const QString& sql, const QVariantList& params,
                                          bool namesRowId = true) = 0;
    // Runs a statement; *changes gets the rows it touched.
    virtual Status exec(const QString& sql, const QVariantList& params, qint64* changes) = 0;
    // Runs an insert of one row and gives its row identity.
    virtual Status insert(const QString& sql, const QVariantList& params, qint64* rowId) = 0;
    // The engine's own SQL, possibly several statements: table definitions.
    virtual Status execNative(const QString& sql) = 0;
    // Appends rows to a table (names quoted): next() fills each row's
    // values, in the stored form, until it returns false; *rows gets the
    // count. By default batched multi-row inserts; an engine may have a
    // faster way (the server's COPY).
    virtual bool appendRows(const QString& table, const QStringList& columns,
                            const std::function<bool(QVariantList*)>& next, qint64* rows);

    // Tables of the backend's own schema (empty) or of an attached one.
    virtual QVector<TableSchema> tables(const QString& schema) = 0;
    // The schema under which the database at path is reached; empty with
    // *error set when it cannot be.
    virtual QString attach(const QString& path, QString* error) = 0;
    virtual Status addColumn(const QString& table, const QString& name, int type, int size) = 0;

    // Holds the lock of that key until the transaction ends; another
    // connection asking for it waits (with a time-out) until then.
    virtual bool lockUntilCommit(qint64 key) = 0;
    // Makes the version column of a table count up at every update.
    virtual bool addRowVersionTrigger(const QString& table) = 0;
    // Makes those of the schema's indexes of a data table that it lacks (an
    // older file's or server's); *made gets how many.
    virtual bool addMissingIndexes(const QString& table, int* made) = 0;

    virtual Status savepoint(int depth) = 0;
    virtual Status release(int depth) = 0;
    virtual void rollbackTo(int depth) = 0;
    // Takes, until the outermost unit of work ends, the lock of that name
    // that lets one desk at a time do a chore shared by all desks; *granted
    // is false when another connection holds it. False when it cannot ask.
    virtual bool tryUnitLock(const QString& name, bool* granted) = 0;

    virtual bool integrityCheck(QString* detail) = 0;
    // Where the data lives, for messages and the maintenance screen.
    virtual QString location() const = 0;
    virtual QString engineName() const = 0;

    // A second connection to the same data, for work that runs beside
    // this one; nullptr with *error when it cannot be made.
    virtual std::unique_ptr<Backend> another(QString* error) const = 0;

    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // An office's server: tells every listener on channel, in the order of
    // the commits (sent when the surrounding unit of work commits).
    virtual bool notify(const QString& channel, const QString& payload) {
        (void)channel;
        (void)payload;
        setError(ErrorKind::Statement, QStringLiteral("この接続では通知を送れません"));
        return false;
    }
    // Connects again after the server went away; a unit of work still open
    // is given up. Engines without a connection are always there.
    virtual bool reconnect() { return isOpen(); }
    // A connection of its own for waiting on notifications; nullptr where
    // the engine has none.
    virtual std::unique_ptr<Listener> makeListener() const { return nullptr; }

    const QString& lastError() const { return error_; }
    ErrorKind lastErrorKind() const { return kind_; }
    void setError(ErrorKind kind, const QString& message) {
        kind_ = kind;
        error_ = message;
    }
    // The last failure as a value; success when ok.
    Status status(bool ok) const { return ok ? Status() : Status(kind_, error_); }

private:
    QString error_;
    ErrorKind kind_ = ErrorKind::None;
};

} // namespace core::db
