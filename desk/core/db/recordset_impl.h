#pragma once
// Internals shared by the database and its record sets.

#include "core/db/database.h"

namespace core::db {

struct Recordset::Impl {
    Database* db = nullptr;
    Recordset::Kind kind = Recordset::Kind::Snapshot;
    QString error;
    QVariantList params;
    Translated tr;

    // Columns of the rows handed out, with folded names for lookups.
    QVector<Column> columns;
    QHash<QString, int> byKey;
    mutable QHash<QString, int> byName; // names as callers spell them

    // Snapshot: the engine's cursor, stepped as the record set moves.
    std::unique_ptr<Cursor> cursor;
    bool hasRow = false;
    qint64 rowNumber = 0; // rows stepped since the last rewind

    // Dynaset: the row identities in statement order, and the current row.
    QVector<qint64> keys;
    qsizetype pos = 0;
    QVector<QVariant> row; // converted values of the current row
    bool rowLoaded = false;
    QString table;    // canonical table name
    QString tableRef; // schema-qualified, quoted

    enum class Mode { None, Edit, Add } mode = Mode::None;
    // The version column of the table (-1: none), and the version an edit
    // expects the row still to have when it is written.
    int versionColumn = -1;
    QVariant expectedVersion;
    QHash<int, QVariant> buffer;
    bool noMatch = false;
    bool atBof = false;

    ~Impl();
    void detach();
    bool openSnapshot(const QString& jet);
    bool openDynaset(const QString& jet);
    void stepSnapshot();
    void rewind();
    void loadRow();
    int indexOf(const QString& name) const;
    bool fail(const QString& message);
    bool failFromBackend();
    static Status refuse(Impl* d, const QString& message);
};

} // namespace core::db
