/*
 * Copies the business tables of the data file from one database to another, either into a new file
 * (exportDataFile) or over the rows already in a database (replaceBusinessData). Both walk
 * businessTables and hand each table to copyTable, which matches source columns to the target's
 * fields by name, ignoring case, and feeds the rows to Backend::appendRows as batched multi-row
 * inserts. The export builds a ".part" file under one transaction, creating indexes only after the
 * rows, then renames it over the target. The replace empties and refills each table inside one
 * transaction on the destination.
 */
#include "core/db/transfer.h"

#include "core/db/database.h"
#include "core/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace core::db {
namespace {

// Rows per insert statement: few round trips to a server, and far below
// the engines' limits on bound values.
constexpr int kBatchRows = 200;

} // namespace

// Source columns the target lacks are dropped, and target fields the source lacks are left out of
// the insert. A table with no column in common copies nothing and still succeeds with *rows at 0.
bool copyTable(Database& from, Database& to, const QString& table, qint64* rows, QString* error) {
    *rows = 0;
    const TableDef target = to.tableDef(table);
    if (!target.exists()) {
        *error = QStringLiteral("テーブル %1 がコピー先にありません").arg(table);
        return false;
    }
    Recordset rs = from.openRecordset(QStringLiteral("select * from [%1]").arg(table));
    if (!rs.isOpen()) {
        *error = rs.lastError();
        return false;
    }
    const QVector<Column> sourceCols = rs.columns();
    // picked holds source column indexes in source order and names the matching quoted target
    // names, so the i-th value of a row goes to the i-th name. For example, source (ID, Name,
    // Extra) against target fields id and name gives picked [0, 1].
    QList<int> picked;
    QStringList names;
    for (int i = 0; i < sourceCols.size(); ++i) {
        for (const FieldDef& f : target.fields()) {
            if (f.name.compare(sourceCols[i].name, Qt::CaseInsensitive) == 0) {
                picked << i;
                names << schema::quoteIdent(f.name);
                break;
            }
        }
    }
    if (picked.isEmpty()) {
        return true;
    }
    Backend* b = backendOf(to);
    bool first = true;
    // The recordset opens on its first row, so the first call reads it in place and each later
    // call moves on first. False at eof ends appendRows.
    auto next = [&](QVariantList* row) {
        if (!first) {
            rs.moveNext();
        }
        first = false;
        if (rs.eof()) {
            return false;
        }
        row->clear();
        for (int i : picked) {
            // Stored forms travel as they are: both engines read the other's
            // yes/no (0/1), date-time text and numbers.
            *row << rs.storedValue(i);
        }
        return true;
    };
    if (!b->appendRows(schema::quoteIdent(target.name()), names, next, rows)) {
        *error = QStringLiteral("%1: %2").arg(table, b->lastError());
        return false;
    }
    // A read that failed part way must not pass for a whole copy.
    if (!rs.lastError().isEmpty()) {
        *error = QStringLiteral("%1: %2").arg(table, rs.lastError());
        return false;
    }
    return true;
}

// Each flush sends one INSERT with one "(?, ...)" group per buffered row; 3 columns and 200 rows
// make 200 groups and 600 bound values. *rows grows by the changes the engine reports for each
// batch.
bool Backend::appendRows(const QString& table, const QStringList& columns,
                         const std::function<bool(QVariantList*)>& next, qint64* rows) {
    *rows = 0;
    const QString marks = QLatin1Char('(') +
                          QStringList(columns.size(), QStringLiteral("?")).join(", ") +
                          QLatin1Char(')');
    const QString head =
        QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table, columns.join(", "));
    QVariantList values, row;
    int inBatch = 0;
    auto flush = [&]() {
        if (inBatch == 0) {
            return true;
        }
        qint64 changes = 0;
        if (!exec(head + QStringList(inBatch, marks).join(", "), values, &changes)) {
            // A failed batch stops at once; batches already sent stay written unless the caller's
            // transaction undoes them.
            return false;
        }
        *rows += changes;
        values.clear();
        inBatch = 0;
        return true;
    };
    while (next(&row)) {
        values << row;
        // Batches are sent at exactly kBatchRows and the rest after the loop, so 450 rows go as
        // 200, 200 and 50.
        if (++inBatch == kBatchRows && !flush()) {
            return false;
        }
    }
    return flush();
}

// Table names of the schema's data file, in the schema's order.
QStringList businessTables() {
    QStringList out;
    for (const schema::Table* t : schema::tablesOf(schema::File::Data)) {
        out << t->name;
    }
    return out;
}

bool exportDataFile(Database& from, const QString& target, QStringList* report, QString* error) {
    // The new file is built under this name and only takes the target's name once it is complete.
    const QString part = target + QStringLiteral(".part");
    // Faults are told by the file the user named; the part file is ours.
    const QString shown = QDir::toNativeSeparators(target);
    const QFileInfo folder(QFileInfo(target).absolutePath());
    if (!folder.isDir()) {
        *error = QStringLiteral("ファイル %1 を書けません: フォルダ %2 がありません。")
                     .arg(shown, QDir::toNativeSeparators(folder.filePath()));
        return false;
    }
    if (!folder.isWritable()) {
        *error = QStringLiteral("ファイル %1 を書けません: フォルダ %2 に書き込めません。")
                     .arg(shown, QDir::toNativeSeparators(folder.filePath()));
        return false;
    }
    // A part file left by an earlier run is cleared before the create.
    QFile::remove(part);
    {
        QString why;
        auto out = Database::create(part, &why);
        if (!out) {
            *error = why.replace(QDir::toNativeSeparators(part), shown);
            return false;
        }
        // Tables first, their indexes after the rows: one sorted build each
        // instead of a folded key put in its place per row.
        QStringList ddl, indexes;
        for (const schema::Table* t : schema::tablesOf(schema::File::Data)) {
            QStringList statements = schema::createStatements(*t);
            // The first statement of each table is taken as its table definition, and the rest as
            // its indexes.
            ddl << statements.takeFirst();
            indexes << statements;
        }
        // One consistent view of the source: a transaction on the files; on
        // a server the transaction must ask for it, which the files refuse
        // harmlessly.
        Transaction sourceTx(from);
        (void)from.executeNative(
            QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"));
        Transaction tx(*out);
        bool ok = out->executeNative(ddl.join(QStringLiteral(";\n"))).ok();
        if (!ok) {
            *error = out->lastError();
        }
        for (const QString& t : businessTables()) {
            qint64 rows = 0;
            // Once a step fails, the remaining tables are skipped. Tables the source lacks are
            // skipped without a report line.
            if (!ok || !from.hasTable(t)) {
                continue;
            }
            ok = copyTable(from, *out, t, &rows, error);
            if (report) {
                *report << QStringLiteral("%1: %2 件").arg(t).arg(rows);
            }
        }
        if (ok && !indexes.isEmpty() && !out->executeNative(indexes.join(QStringLiteral(";\n")))) {
            *error = out->lastError();
            ok = false;
        }
        if (ok && !tx.commit()) {
            *error = out->lastError();
            ok = false;
        }
        if (!ok) {
            // The output database is closed before its file is removed.
            out.reset();
            QFile::remove(part);
            return false;
        }
    }
    // QFile::rename does not overwrite an existing file, so the old target is removed first.
    QFile::remove(target);
    if (!QFile::rename(part, target)) {
        QFile::remove(part);
        *error = QStringLiteral("ファイル %1 を書けません。").arg(QDir::toNativeSeparators(target));
        return false;
    }
    return true;
}

bool replaceBusinessData(Database& to, Database& from, QStringList* report, QString* error) {
    Transaction tx(to);
    if (!tx.active()) {
        *error = to.lastError();
        return false;
    }
    // Only tables present in both databases are touched, each emptied and then refilled in turn.
    for (const QString& t : businessTables()) {
        if (!from.hasTable(t) || !to.hasTable(t)) {
            continue;
        }
        if (!to.execute(QStringLiteral("delete * from [%1]").arg(t))) {
            *error = QStringLiteral("%1: %2").arg(t, to.lastError());
            return false; // rolled back as tx goes
        }
        qint64 rows = 0;
        if (!copyTable(from, to, t, &rows, error)) {
            return false;
        }
        if (report) {
            *report << QStringLiteral("%1: %2 件").arg(t).arg(rows);
        }
    }
    if (!tx.commit()) {
        *error = to.lastError();
        return false;
    }
    return true;
}

} // namespace core::db
