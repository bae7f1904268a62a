/*
 * Converts a Jet data file into a new data file of this system and reports what did not carry
 * over. convertJetFile opens the source, matches its tables to the schema by folded name, and
 * refuses if any required table is absent. It then counts rows for progress, creates the target,
 * and copies every matched table inside one transaction. On the first row of each table, the
 * callback maps file columns to schema fields and builds the insert statement; any failure or
 * cancel removes the target. readJetDataFile converts into a file beside the data database and
 * loads that through care::readDataFile.
 */
#include "exchange/jetimport.h"

#include "core/fold.h"
#include "core/paths.h"
#include "core/schema.h"
#include "exchange/newdatafile.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <optional>

namespace exchange {
namespace {

// The settings row gains a field with almost every version, and the upgrade
// adds each to any older file: a Windows desk's file lacks them as a matter
// of course, so only other tables' missing fields are worth naming.
bool namesMissingField(const QString& table) {
    // Names are compared as folded keys, so case and width differences still match the settings
    // table.
    return core::fold::key(table) != core::fold::key(QStringLiteral("自社情報"));
}

namespace schema = core::schema;

// Square brackets quote table and field names in the SQL.
QString bracket(const QString& name) {
    return QLatin1Char('[') + name + QLatin1Char(']');
}

JetOutcome refused(JetFile::Refusal why, const QString& detail) {
    JetOutcome out;
    out.result = JetOutcome::Refused;
    out.refusal = why;
    out.detail = detail;
    return out;
}

} // namespace

// convertJetFile refuses a file that lacks any of these tables.
const QStringList& requiredJetTables() {
    static const QStringList t = {QStringLiteral("顧客マスタ"), QStringLiteral("電話番号"),
                                  QStringLiteral("着信履歴"), QStringLiteral("自社情報")};
    return t;
}

// Builds one line per non-empty category, then a line for each problem value, joined by newlines.
QString JetReport::summary() const {
    QStringList lines;
    for (const auto& [table, n] : rows) {
        lines << QStringLiteral("%1 %2 件").arg(table).arg(n);
    }
    if (!missingTables.isEmpty()) {
        lines << QStringLiteral("ファイルになかった表 (空のままです): ") +
                     missingTables.join(QStringLiteral("、"));
    }
    if (!unknownTables.isEmpty()) {
        lines << QStringLiteral("読み込まなかった表: ") + unknownTables.join(QStringLiteral("、"));
    }
    if (!extraFields.isEmpty()) {
        lines << QStringLiteral("読み込まなかった項目: ") + extraFields.join(QStringLiteral("、"));
    }
    if (!missingFields.isEmpty()) {
        lines << QStringLiteral("ファイルになかった項目 (空のままです): ") +
                     missingFields.join(QStringLiteral("、"));
    }
    if (!problems.isEmpty()) {
        lines << QStringLiteral("読めない文字があった値 (\uFFFD で置き換えました):");
        for (const JetProblem& p : problems) {
            lines << QStringLiteral("  %1 %2 行目 %3: %4")
                         .arg(p.table)
                         .arg(p.row)
                         .arg(p.field, p.what);
        }
    }
    return lines.join(QLatin1Char('\n'));
}

JetOutcome convertJetFile(const QString& source, const QString& target,
                          const core::db::CopyProgress& progress) {
    JetFile::Refusal why = JetFile::None;
    QString error;
    auto jet = JetFile::open(source, &why, &error);
    if (!jet) {
        return refused(why, error);
    }

    JetOutcome out;
    JetReport& report = out.report;
    // The file's tables by folded name: the engine matched names without
    // regard to case or width, and so do we.
    QHash<QString, QString> jetTables;
    // Two file tables that fold to the same key leave only the later one.
    for (const QString& t : jet->tableNames()) {
        jetTables.insert(core::fold::key(t), t);
    }
    const auto ours = schema::tablesOf(schema::File::Data);
    QSet<QString> known;
    for (const schema::Table* t : ours) {
        known.insert(core::fold::key(t->name));
        // Tables this system added after the Windows desk's time are never in
        // its files: they start empty without being named.
        if (!jetTables.contains(core::fold::key(t->name)) &&
            !schema::addedTables().contains(t->name)) {
            report.missingTables << t->name;
        }
    }
    for (const QString& t : jet->tableNames()) {
        if (!known.contains(core::fold::key(t))) {
            report.unknownTables << t;
        }
    }
    QStringList lacking;
    // A required table is lacking only if it was listed as missing, so tables in addedTables never
    // count.
    for (const QString& t : requiredJetTables()) {
        if (report.missingTables.contains(t)) {
            lacking << t;
        }
    }
    if (!lacking.isEmpty()) {
        // The refusal keeps the report, so the caller can show what the file held.
        JetOutcome r = refused(JetFile::NotJet, QStringLiteral("次の表がありません: ") +
                                                    lacking.join(QStringLiteral("、")));
        r.report = report;
        return r;
    }

    qint64 total = 0;
    for (const schema::Table* t : ours) {
        if (auto it = jetTables.constFind(core::fold::key(t->name)); it != jetTables.constEnd()) {
            // rowCount gives -1 for an unreadable table, which is counted as 0 here.
            total += std::max(0, jet->rowCount(*it));
        }
    }

    // A leftover target from an earlier run is removed so createDataFile starts from nothing.
    QFile::remove(target);
    auto db = createDataFile(target, &error);
    if (!db) {
        out.result = JetOutcome::Failed;
        out.detail = error;
        return out;
    }
    // The transaction ends before its database closes, on every way out.
    std::optional<core::db::Transaction> tx;
    // Ends the transaction before closing the database, then deletes the target and its journal,
    // so a failed conversion leaves no file behind.
    auto fail = [&](JetOutcome::Result result, const QString& detail) {
        tx.reset();
        db.reset();
        QFile::remove(target);
        QFile::remove(target + QStringLiteral("-journal"));
        out.result = result;
        out.detail = detail;
        return out;
    };

    qint64 done = 0;
    bool cancelled = false;
    tx.emplace(*db);
    for (const schema::Table* t : ours) {
        const auto it = jetTables.constFind(core::fold::key(t->name));
        if (it == jetTables.constEnd()) {
            continue;
        }
        QVector<JetColumn> columns;
        // Column of the file for each of our fields (-1: not in the file).
        QVector<int> fileColumn;
        QStringList names, marks;
        bool mapped = false;
        int stored = 0;
        QString insert;
        QString writeError;
        const bool ok = jet->readTable(
            *it, &columns,
            [&](const QVariantList& values) {
                // columns is filled by readTable before the first callback, so the mapping is
                // built once, on the first row.
                if (!mapped) {
                    mapped = true;
                    QHash<QString, int> byKey;
                    for (int i = 0; i < columns.size(); ++i) {
                        byKey.insert(core::fold::key(columns[i].name), i);
                    }
                    QSet<int> used;
                    for (const schema::Field& f : t->fields) {
                        // -1 when the file has no column with this field's folded name.
                        const int c = byKey.value(core::fold::key(f.name), -1);
                        fileColumn << c;
                        names << bracket(f.name);
                        marks << QStringLiteral("?");
                        // The row version is this system's own, never the Jet file's.
                        if (c < 0 && namesMissingField(t->name) && !f.rowVersion) {
                            report.missingFields << t->name + QLatin1Char('.') + f.name;
                        } else {
                            used.insert(c);
                        }
                    }
                    // File columns that map to no field are reported as not read.
                    for (int i = 0; i < columns.size(); ++i) {
                        if (!used.contains(i)) {
                            report.extraFields << t->name + QLatin1Char('.') + columns[i].name;
                        }
                    }
                    insert = QStringLiteral("insert into %1 (%2) values (%3)")
                                 .arg(bracket(t->name), names.join(QLatin1Char(',')),
                                      marks.join(QLatin1Char(',')));
                }
                QVariantList params;
                params.reserve(fileColumn.size());
                for (int i = 0; i < fileColumn.size(); ++i) {
                    const int c = fileColumn[i];
                    // A field missing from the file is inserted as Null.
                    QVariant v = c >= 0 ? values.value(c) : QVariant();
                    QVariant storedValue;
                    QString unfit;
                    // A value toStorage refuses is recorded as a problem at row stored + 1 and
                    // inserted as Null instead.
                    if (!core::db::toStorage(t->fields[size_t(i)].type, v, &storedValue, &unfit)) {
                        report.problems.push_back(
                            {t->name, stored + 1, t->fields[size_t(i)].name, unfit});
                        v = QVariant();
                    }
                    params << v;
                }
                if (!db->execute(insert, params)) {
                    writeError = db->lastError();
                    return false;
                }
                ++stored;
                // Progress is reported every 256 rows, at done = 256, 512 and so on; a false
                // answer cancels the conversion.
                if (progress && (++done % 256) == 0 && !progress(done, total)) {
                    cancelled = true;
                    return false;
                }
                return true;
            },
            &report.problems, &error);
        // A cancel is checked before a write error, and both before a read failure, because each
        // of them makes readTable stop.
        if (cancelled) {
            return fail(JetOutcome::Cancelled, {});
        }
        if (!writeError.isEmpty()) {
            return fail(JetOutcome::Failed, writeError);
        }
        if (!ok) {
            // A table that cannot be read refuses the whole file as Damaged.
            JetOutcome r = fail(JetOutcome::Refused, error);
            r.refusal = JetFile::Damaged;
            return r;
        }
        // An empty table never calls back, so its missing fields are checked here against the
        // columns alone.
        if (!mapped) {
            // An empty table still tells which fields it has.
            for (const schema::Field& f : t->fields) {
                bool found = false;
                for (const JetColumn& c : columns) {
                    found = found || core::fold::key(c.name) == core::fold::key(f.name);
                }
                if (!found && namesMissingField(t->name) && !f.rowVersion) {
                    report.missingFields << t->name + QLatin1Char('.') + f.name;
                }
            }
        }
        report.rows.push_back({t->name, stored});
    }
    // All tables are committed together; a failed commit removes the target like any other
    // failure.
    if (!tx->commit()) {
        return fail(JetOutcome::Failed, db->lastError());
    }
    QString detail;
    // The converted file must also pass the integrity check before it counts as done.
    if (!db->integrityCheck(&detail)) {
        return fail(JetOutcome::Failed, detail);
    }
    db->close();
    if (progress) {
        // A final call at total / total brings the progress to its end, since the every-256 calls
        // miss the last rows.
        progress(total, total);
    }
    return out;
}

JetOutcome readJetDataFile(const QString& source, const core::db::CopyProgress& progress) {
    // The intermediate file sits beside the data database under a ".jet" suffix and is removed
    // once it has been read.
    const QString converted = core::paths().dataDb + QStringLiteral(".jet");
    JetOutcome out = convertJetFile(source, converted, progress);
    if (out.result != JetOutcome::Done) {
        return out;
    }
    out.copy = care::readDataFile(converted, {});
    QFile::remove(converted);
    // The copy's outcome decides the result: Done stays Done, a cancel becomes Cancelled, and
    // anything else becomes Failed with the copy's detail.
    switch (out.copy.result) {
    case care::CopyOutcome::Done:
        break;
    case care::CopyOutcome::Cancelled:
        out.result = JetOutcome::Cancelled;
        break;
    default:
        out.result = JetOutcome::Failed;
        out.detail = out.copy.detail;
        break;
    }
    return out;
}

} // namespace exchange
