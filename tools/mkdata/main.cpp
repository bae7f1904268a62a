// Makes the three shipped database files from the schema definition and the
// source tables under data/:
//
//   mkdata <source data dir> <output dir>
//
// Each file is written under a temporary name and renamed when complete, so
// an interrupted build never leaves a half-made file behind.

#include "core/db/database.h"
#include "core/schema.h"
#include "core/upgrade.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <cstdio>
#include <zlib.h>

using core::db::Database;
using core::db::Transaction;
namespace schema = core::schema;

namespace {

// Every failure in the tool ends here. std::exit runs no destructors of local objects, so open
// transactions and databases are not closed first.
[[noreturn]] void die(const QString& message) {
    std::fprintf(stderr, "mkdata: %s\n", message.toUtf8().constData());
    std::exit(1);
}

// The whole of a file, unpacked when its name ends in .gz.
QByteArray readFile(const QString& path) {
    if (!path.endsWith(QStringLiteral(".gz"))) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            die(QStringLiteral("cannot read %1").arg(path));
        }
        return f.readAll();
    }
    // The gzip stream is read in 64 KiB chunks until gzread returns 0 at the end or a negative
    // value on error. The error is remembered so that the handle is closed before dying.
    gzFile gz = gzopen(QFile::encodeName(path).constData(), "rb");
    if (!gz) {
        die(QStringLiteral("cannot read %1").arg(path));
    }
    QByteArray all;
    char buf[1 << 16];
    int n;
    while ((n = gzread(gz, buf, sizeof buf)) > 0) {
        all.append(buf, n);
    }
    const bool broken = n < 0;
    gzclose(gz);
    if (broken) {
        die(QStringLiteral("%1 is damaged").arg(path));
    }
    return all;
}

// Rows of a tab-separated file; lines starting with '#' are comments.
QList<QStringList> readTsv(const QString& path) {
    QList<QStringList> rows;
    // The text is decoded as UTF-8 whatever the locale, after readFile has unpacked a compressed
    // source.
    QTextStream in(readFile(path));
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        // Blank lines are dropped too. split keeps empty parts between tabs, so column positions
        // stay fixed within a row.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        rows << line.split(QLatin1Char('\t'));
    }
    return rows;
}

// Empty text becomes SQL Null, as for the optional sname column of codes.tsv.
QVariant orNull(const QString& s) {
    return s.isEmpty() ? QVariant() : QVariant(s);
}

// A null QString would be stored as Null.
QString emptyNotNull(const QString& s) {
    return s.isNull() ? QStringLiteral("") : s;
}

// Starts from nothing: a leftover temporary file is removed, then every table the schema assigns
// to this file is created in one transaction. A failing statement is printed with the database
// error.
std::unique_ptr<Database> makeFile(const QString& path, schema::File file) {
    QFile::remove(path);
    QString error;
    auto db = Database::create(path, &error);
    if (!db) {
        die(error);
    }
    Transaction tx(*db);
    for (const schema::Table* t : schema::tablesOf(file)) {
        for (const QString& sql : schema::createStatements(*t)) {
            if (!db->executeNative(sql)) {
                die(sql + QStringLiteral(": ") + db->lastError());
            }
        }
    }
    if (core::db::Status st = tx.commit(); !st) {
        die(st.message());
    }
    return db;
}

// Builds one parameterised insert and runs it for each row inside one transaction. For example,
// fields {No, TA} on table t give "insert into [t] ([No],[TA]) values (?,?)". The brackets let
// names that are not plain identifiers be used as columns. Each row must list its values in the
// order of fields.
void insertRows(Database& db, const QString& table, const QStringList& fields,
                const QList<QVariantList>& rows) {
    QStringList cols, marks;
    for (const QString& f : fields) {
        cols << QLatin1Char('[') + f + QLatin1Char(']');
        marks << QStringLiteral("?");
    }
    const QString sql = QStringLiteral("insert into [%1] (%2) values (%3)")
                            .arg(table, cols.join(","), marks.join(","));
    Transaction tx(db);
    for (const QVariantList& row : rows) {
        if (!db.execute(sql, row)) {
            die(table + QStringLiteral(": ") + db.lastError());
        }
    }
    if (!tx.commit()) {
        die(db.lastError());
    }
}

// Checks integrity and compacts with VACUUM before closing. Only then is the finished file moved
// to the final name, which is deleted first because QFile::rename does not overwrite an existing
// file.
void finish(std::unique_ptr<Database> db, const QString& tmp, const QString& final) {
    QString detail;
    if (!db->integrityCheck(&detail)) {
        die(QStringLiteral("%1: %2").arg(tmp, detail));
    }
    if (core::db::Status st = db->executeNative(QStringLiteral("VACUUM")); !st) {
        die(QStringLiteral("%1: %2").arg(tmp, st.message()));
    }
    db->close();
    QFile::remove(final);
    if (!QFile::rename(tmp, final)) {
        die(QStringLiteral("cannot rename %1").arg(tmp));
    }
}

void makeData(const QString& src, const QString& out) {
    const QString tmp = out + QStringLiteral("/RbCtiData2K.mdb.tmp");
    auto db = makeFile(tmp, schema::File::Data);

    QList<QVariantList> adapters;
    for (const QStringList& r : readTsv(src + QStringLiteral("/adapters.tsv"))) {
        // Adapter rows are checked for width because r[i] is indexed directly. The other tables
        // use value(), which gives an empty string for a missing field.
        if (r.size() < 8) {
            die(QStringLiteral("adapters.tsv: a row needs 8 fields"));
        }
        adapters << QVariantList{r[0].toInt(), r[1],         r[2],         r[3],
                                 r[4].toInt(), r[5].toInt(), r[6].toInt(), r[7].toInt()};
    }
    insertRows(*db, QStringLiteral("通信マスタ"),
               {"No", "TA", "NAdapter", "パリティ", "データビット", "ボーレート", "ポート番号",
                "ストップビット"},
               adapters);

    QList<QVariantList> prefs;
    for (const QStringList& r : readTsv(src + QStringLiteral("/postal/prefectures.tsv"))) {
        prefs << QVariantList{r.value(0).toInt(), r.value(1), r.value(2)};
    }
    // A short or overlong prefecture list stops the build.
    if (prefs.size() != 47) {
        die(QStringLiteral("prefectures.tsv: expected 47 prefectures"));
    }
    insertRows(*db, QStringLiteral("都道府県"), {"都道府県コード", "都道府県", "かな"}, prefs);

    QList<QVariantList> codes;
    for (const QStringList& r : readTsv(src + QStringLiteral("/codes.tsv"))) {
        codes << QVariantList{r.value(0), r.value(1), orNull(r.value(2))};
    }
    insertRows(*db, QStringLiteral("コードマスタ"), {"kcode", "code", "sname"}, codes);

    // A ready settings row: the initial values of a new row, and the default
    // caller-ID adapter, so that a fresh installation takes calls at once.
    {
        core::db::Recordset row =
            db->openRecordset(QStringLiteral("自社情報"), core::db::Recordset::Kind::Dynaset);
        row.addNew();
        core::setInitialSettings(row);
        // setInitialSettings ran first, so the three fields set here override its values; the
        // Version field gets the schema's own version.
        row.setField(QStringLiteral("NAdapter"), QStringLiteral("アロハPC1"));
        row.setField(QStringLiteral("着信サウンド"), true);
        row.setField(QStringLiteral("Version"), schema::kVersion);
        if (!row.update()) {
            die(row.lastError());
        }
    }
    finish(std::move(db), tmp, out + QStringLiteral("/RbCtiData2K.mdb"));
}

void makeWork(const QString& out) {
    const QString tmp = out + QStringLiteral("/RbctiWork2K.mdb.tmp");
    auto db = makeFile(tmp, schema::File::Work);
    // The upgrade catalogue: every field of every data-database table.
    QList<QVariantList> catalogue;
    // Built from the schema definition itself, so the catalogue lists exactly the fields that
    // makeData's file was created with.
    for (const schema::Table* t : schema::tablesOf(schema::File::Data)) {
        for (const schema::Field& f : t->fields) {
            catalogue << QVariantList{t->name, f.name, f.type, f.size, false};
        }
    }
    insertRows(*db, QStringLiteral("テーブル更新情報"),
               {"テーブル名", "フィールド名", "型", "長さ", "存在"}, catalogue);
    finish(std::move(db), tmp, out + QStringLiteral("/RbctiWork2K.mdb"));
}

void makePostal(const QString& src, const QString& out) {
    const QString tmp = out + QStringLiteral("/yubin2000.mdb.tmp");
    auto db = makeFile(tmp, schema::File::Postal);
    // cities.tsv is keyed by its first field; a later row with the same key replaces an earlier
    // one.
    QHash<QString, QStringList> cities;
    for (const QStringList& r : readTsv(src + QStringLiteral("/postal/cities.tsv"))) {
        cities.insert(r.value(0), r);
    }
    QList<QVariantList> rows;
    for (const QStringList& r : readTsv(src + QStringLiteral("/postal/towns.tsv.gz"))) {
        const QStringList c = cities.value(r.value(1));
        // A town must name a known city with at least five fields and carry a seven-character
        // code. An unknown city gives an empty list and so fails the first test.
        if (c.size() < 5 || r.value(0).size() != 7) {
            die(QStringLiteral("towns.tsv.gz: bad row %1").arg(r.join(' ')));
        }
        // A city-wide code keeps an empty town, not Null: the city list
        // skips Null towns, and the city must still be listed.
        rows << QVariantList{
            r[0], c[2], c[4], emptyNotNull(r.value(3)), c[1], c[3], emptyNotNull(r.value(2))};
    }
    // Values go by position: town fields 0, 3 and 2 and city fields 2, 4, 1 and 3 fill the seven
    // columns in the order listed.
    insertRows(*db, QStringLiteral("郵便番号"),
               {"番号", "県かな", "市町村かな", "町名かな", "県漢字", "市町村漢字", "町名漢字"},
               rows);
    finish(std::move(db), tmp, out + QStringLiteral("/yubin2000.mdb"));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Qt's argument list includes the program name, so two operands make three entries.
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: mkdata <source data dir> <output dir>\n");
        return 2;
    }
    const QString src = args[1], out = args[2];
    // The output directory is created, with its parents, if missing. The three files are then
    // built in turn, and a failure in one exits before the later ones start.
    QDir().mkpath(out);
    makeData(src, out);
    makeWork(out);
    makePostal(src, out);
    return 0;
}
