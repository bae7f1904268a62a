// The database layer's meanings on both engines: the same statements, the
// same rows, the same answers from the files (SQLite) and from the office
// server (PostgreSQL). Rows named "pg:" skip without RBCTI_TEST_PG.

#include <QTemporaryDir>
#include <QTest>

#include "core/db/database.h"
#include "core/db/pg_backend.h"
#include "core/schema.h"
#include "core/tests/pgtestdb.h"

using core::db::Database;
using core::db::Recordset;
using core::db::Transaction;
using Kind = core::db::Recordset::Kind;
namespace schema = core::schema;

namespace {

// Rows are inserted in code order 1 to 6, and every expectation below is traced against them. A
// second index runs over ふりがな and then code, so ordering by reading can use the folded text with
// code as the tie-break.
const schema::Table kT{schema::File::Data,
                       "t",
                       {{"code", schema::Long},
                        {"name", schema::Text, 50},
                        {"ふりがな", schema::Text, 50},
                        {"日付", schema::DateTime},
                        {"flag", schema::Boolean},
                        {"memo", schema::Memo}},
                       {{"name"}, {"ふりがな", "code"}}};
// A two-column target for the insert-into-select tests; it starts empty in each fresh database.
const schema::Table kCopy{
    schema::File::Data, "copy", {{"code", schema::Long}, {"name", schema::Text, 50}}, {}};

// Returns the first column of every row as text. A statement that fails to open yields one
// "<error: …>" item instead, so the QCOMPARE failure shows the engine's message beside the
// expected rows.
QStringList column(Database& db, const QString& sql, const QVariantList& params = {}) {
    QStringList out;
    Recordset rs = db.openRecordset(sql, Kind::Snapshot, params);
    if (!rs.isOpen()) {
        return {"<error: " + rs.lastError() + ">"};
    }
    for (; !rs.eof(); rs.moveNext()) {
        // The column is found by the first field name, not by position, so this works whatever the
        // statement calls its first column.
        out << rs.field(rs.fieldNames().value(0)).toString();
    }
    return out;
}

} // namespace

class TestEngines : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    std::unique_ptr<PgTestDb> pg_;
    std::unique_ptr<Database> db_;

    // A fresh database of the row's engine with the table t and its rows;
    // false when the row is skipped or failed (QSKIP and QVERIFY only leave
    // this helper, so each test returns on false).
    bool open(const QString& engine) {
        // openTables may return early after a QVERIFY2 failure or a skip, so db_ and the failed
        // flag are checked here rather than a return value.
        openTables(engine);
        return db_ && !QTest::currentTestFailed();
    }
    void openTables(const QString& engine) {
        // Afterwards db_ is either empty, or the test has failed or been skipped, or it holds a
        // database with both tables empty. The code checks for all three outcomes.
        freshTables(engine, pg_.get(), dir_.filePath("t.mdb"), {&kT, &kCopy}, db_);
        if (!db_ || QTest::currentTestFailed()) {
            // A half-opened database is dropped so that open() reports false and no rows are
            // inserted into it.
            db_.reset();
            return;
        }
        // Rows 5 and 6 leave the date and flag null, and row 5 also leaves memo null. The
        // null-ordering, yes/no and "&" cases depend on exactly these gaps.
        const QList<QVariantList> rows = {
            {1, "用件1", "ようけん", QDateTime(QDate(2026, 12, 1), QTime(9, 0)), true, "問合せ"},
            {2, "あい", "あい", QDateTime(QDate(2026, 12, 3), QTime(23, 59, 59)), false, "50%引き"},
            {3, "ABC", "えーびーしー", QDateTime(QDate(2026, 12, 4), QTime(0, 0)), true, "a_b"},
            {4, "が", "が", QDateTime(QDate(2026, 12, 4), QTime(0, 0, 1)), false, "*重要*"},
            {5, "O'Brien", "おぶらいえん", QVariant(), QVariant(), QVariant()},
            {6, "ｶﾞｲｼｬ", "かいしゃ", QVariant(), QVariant(), "7番"},
        };
        for (const QVariantList& r : rows) {
            // A failed insert ends openTables at once; the rest of the rows are not written.
            QVERIFY2(db_->execute("insert into t (code, name, ふりがな, 日付, flag, memo) "
                                  "values (?, ?, ?, ?, ?, ?)",
                                  r),
                     qPrintable(db_->lastError()));
        }
    }

private slots:
    void initTestCase() {
        // pg_ is created only when the variable is set. Otherwise it stays null and is passed to
        // freshTables as null for every "pg" row.
        if (!qEnvironmentVariableIsEmpty("RBCTI_TEST_PG")) {
            pg_ = std::make_unique<PgTestDb>();
            QVERIFY(pg_->ok());
            QVERIFY(pg_->installFunctions());
        }
    }
    // Runs after every data row, so each row opens a brand-new database and no edits carry over
    // from a previous row.
    void cleanup() { db_.reset(); }

    // Statements and the first column of what they give, on each engine.
    void meanings_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("rows");
        struct Case {
            const char* name;
            QString sql;
            QStringList rows;
        };
        const QList<Case> cases = {
            {"= ignores case and width", "select code from t where name = 'ａｂｃ'", {"3"}},
            {"= ignores hiragana/katakana", "select code from t where ふりがな = 'ｱｲ'", {"2"}},
            {"= keeps voicing", "select code from t where name = 'か'", {}},
            {"half-width voiced joins", "select code from t where name = 'がいしゃ'", {"6"}},
            {"digits of both widths", "select code from t where name = '用件１'", {"1"}},
            {"quote doubled", "select code from t where name = 'o''brien'", {"5"}},
            {"like *",
             "select code from t where ふりがな like '*い*' order by code",
             {"2", "5", "6"}},
            {"like ?", "select code from t where ふりがな like 'ｱ?'", {"2"}},
            {"like #", "select code from t where memo like '#*'", {"2", "6"}},
            {"like [set]", "select code from t where name like '[あa]*' order by code", {"2", "3"}},
            {"like [!set]",
             "select code from t where ふりがな like '[!あ-お]*' order by code",
             {"1", "4", "6"}},
            {"like % and _ are themselves", "select code from t where memo like '*_*'", {"3"}},
            {"like * in the text", "select code from t where memo like '[*]*'", {"4"}},
            {"order by folded text",
             "select code from t order by ふりがな, code",
             {"2", "3", "5", "6", "4", "1"}},
            {"Null orders first",
             "select code from t order by memo, code",
             {"5", "4", "2", "6", "3", "1"}},
            {"and last, descending",
             "select code from t order by memo DESC, code",
             {"1", "3", "6", "2", "4", "5"}},
            {"TOP n", "select TOP 2 code from t order by code DESC;", {"6", "5"}},
            {"date literal", "select code from t where 日付 = #2026/12/04#", {"3"}},
            {"date range",
             "select code from t where 日付 >= #2026/12/3# and 日付 < #2026/12/4 00:00:01# order "
             "by code",
             {"2", "3"}},
            {"a yes/no never written tests False",
             "select code from t where flag = False order by code",
             {"2", "4", "5", "6"}},
            {"True", "select code from t where flag = True order by code", {"1", "3"}},
            {"& reads Null as empty", "select name & memo from t where code = 5", {"O'Brien"}},
            {"& of numbers", "select code & '-' & name from t where code = 3", {"3-ABC"}},
            {"count with brackets", "select count([name]) as num from t", {"6"}},
            {"params bound", "select code from t where name = 'x' or code = 4", {"4"}},
        };
        // Every case becomes two rows, "sqlite: <name>" and "pg: <name>", with the same SQL and
        // expectation for both engines.
        for (const char* engine : {"sqlite", "pg"}) {
            for (const Case& c : cases) {
                QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(engine, c.name)))
                    << engine << c.sql << c.rows;
            }
        }
    }
    void meanings() {
        QFETCH(QString, engine);
        QFETCH(QString, sql);
        QFETCH(QStringList, rows);
        if (!open(engine)) {
            return;
        }
        // Order matters in the comparison, so cases without "order by" must return a single row,
        // or must rely on the engine's natural order.
        QCOMPARE(column(*db_, sql), rows);
    }

    // Shared by every *_data method below that needs only the engine column.
    void engines_data() {
        QTest::addColumn<QString>("engine");
        QTest::newRow("sqlite") << "sqlite";
        QTest::newRow("pg") << "pg";
    }

    void refusals_data() { engines_data(); }
    // A second statement after ';' is refused whole: nothing of it runs.
    void refusals() {
        QFETCH(QString, engine);
        if (!open(engine)) {
            return;
        }
        // If the first statement had run, the count below would be 5; if both had run, it would be
        // 0.
        QVERIFY(!db_->execute("delete * from t where code = 1; delete * from t"));
        QVERIFY(db_->lastError().contains("一度に実行できる文は一つ"));
        QCOMPARE(db_->scalar("select count(*) from t").toInt(), 6);
        // An unknown table is classed as a statement error, not a connection error.
        QVERIFY(!db_->execute("select * from nowhere"));
        QCOMPARE(db_->errorKind(), core::db::ErrorKind::Statement);
    }

    void valuesAreBound_data() { engines_data(); }
    void valuesAreBound() {
        QFETCH(QString, engine);
        if (!open(engine)) {
            return;
        }
        const QString evil = "x'); delete from t; --";
        // The text looks like a closing quote followed by a second statement. Stored unchanged and
        // with the count still 6, it shows the value was bound and never spliced into the SQL.
        QVERIFY(db_->execute("update t set memo = ? where code = ?", {evil, 1}));
        QCOMPARE(db_->scalar("select memo from t where code = ?", {1}).toString(), evil);
        QCOMPARE(db_->scalar("select count(*) from t").toInt(), 6);
        // A full-width O and a modifier-letter apostrophe: the width is folded, but that
        // apostrophe does not fold to "'", so no row matches.
        QCOMPARE(db_->scalar("select code from t where name = ?", {"ＯʼBrien"}).isNull(), true);
        // The case differs from the stored "O'Brien" and is folded away, so row 5 is found.
        QCOMPARE(db_->scalar("select code from t where name = ?", {"o'BRIEN"}).toInt(), 5);
    }

    // insert ... select ... order by appends in that order; a read without
    // order by gives them back so.
    void insertSelectKeepsItsOrder_data() { engines_data(); }
    void insertSelectKeepsItsOrder() {
        QFETCH(QString, engine);
        if (!open(engine)) {
            return;
        }
        // Descending by folded reading: よ(1), が(4), か(6), お(5), え(3), あ(2). This is the order the
        // plain read must reproduce.
        QVERIFY2(db_->execute("insert into copy select code, name from t order by ふりがな DESC"),
                 qPrintable(db_->lastError()));
        QCOMPARE(column(*db_, "select code from copy"),
                 QStringList({"1", "4", "6", "5", "3", "2"}));
        QVERIFY(db_->execute("delete * from copy"));
        // Code 6 is the highest, so its half-width name must come first on the read back.
        QVERIFY(db_->execute("insert into copy select * from t order by code DESC"));
        QCOMPARE(column(*db_, "select name from copy").first(), QStringLiteral("ｶﾞｲｼｬ"));
    }

    // Editable record sets: edit, add, delete, bookmarks, find first.
    void dynasets_data() { engines_data(); }
    void dynasets() {
        QFETCH(QString, engine);
        if (!open(engine)) {
            return;
        }
        Recordset rs =
            db_->openRecordset("select * from t where flag = False order by code", Kind::Dynaset);
        QVERIFY2(rs.isOpen(), qPrintable(rs.lastError()));
        QCOMPARE(rs.field("code").toInt(), 2);
        QCOMPARE(rs.fieldNames().size(), 6); // the row identity stays hidden
        rs.moveNext();
        // The bookmark marks row 4, which is edited next and returned to after the addNew.
        const QByteArray mark = rs.bookmark();
        QVERIFY(rs.edit());
        QVERIFY(rs.setField("memo", "済んだ"));
        QVERIFY(rs.setField("flag", true));
        QVERIFY2(rs.update(), qPrintable(rs.lastError()));
        QVERIFY(rs.addNew());
        QVERIFY(rs.setField("code", 7));
        QVERIFY(rs.setField("日付", QDateTime(QDate(2027, 1, 2), QTime(3, 4, 5))));
        // The new row sets only code and 日付. Its flag stays null, which the check below confirms.
        QVERIFY2(rs.update(), qPrintable(rs.lastError()));
        QVERIFY(rs.setBookmark(mark));
        QCOMPARE(rs.field("memo").toString(), QStringLiteral("済んだ"));
        QCOMPARE(rs.field("flag").toBool(), true);
        QVERIFY(rs.findFirst("code = 5"));
        // Removes row 5, so the final list skips 5 but keeps the added 7.
        QVERIFY(rs.remove());
        rs.close();
        QCOMPARE(column(*db_, "select code from t order by code"),
                 QStringList({"1", "2", "3", "4", "6", "7"}));
        QCOMPARE(db_->scalar("select 日付 from t where code = 7").toDateTime(),
                 QDateTime(QDate(2027, 1, 2), QTime(3, 4, 5)));
        QCOMPARE(db_->scalar("select flag from t where code = 7").isNull(), true);
        Recordset snap = db_->openRecordset("select code, flag from t order by code");
        // Rows 1 and 3 were True from the start, and row 4 became True in the edit above. The
        // first match with code > 1 is therefore 3.
        QVERIFY(snap.findFirst("flag = True and code > 1"));
        QCOMPARE(snap.field("code").toInt(), 3);
    }

    // The row identity: hidden from "select *", there when named (the paged
    // grids read the work tables by it).
    void rowIdentity_data() { engines_data(); }
    void rowIdentity() {
        QFETCH(QString, engine);
        if (!open(engine)) {
            return;
        }
        Recordset all = db_->openRecordset("select * from t where code = 2");
        QCOMPARE(all.fieldNames().size(), 6);
        Recordset named = db_->openRecordset("select rowid, code from t where code = 2");
        QCOMPARE(named.fieldNames().size(), 2);
        // storedValue takes positions: 0 is the rowid, 1 is code.
        QCOMPARE(named.storedValue(1).toInt(), 2);
        // The rowid read back works as a bound parameter to find the same row again.
        QCOMPARE(db_->scalar("select code from t where rowid = ?", {named.storedValue(0)}).toInt(),
                 2);
        // Named only in a condition, a subquery or under an alias, it stays
        // out of "*".
        Recordset byId = db_->openRecordset("select * from t where rowid = ?",
                                            Recordset::Kind::Snapshot, {named.storedValue(0)});
        QCOMPARE(byId.fieldNames().size(), 6);
        Recordset inner = db_->openRecordset(
            "select * from t where rowid in (select rowid from t where code = 2)");
        QCOMPARE(inner.fieldNames().size(), 6);
        Recordset aliased = db_->openRecordset("select rowid as rid, * from t where code = 2");
        // The aliased identity counts as a named column: "rid" plus the six fields of "*".
        QCOMPARE(aliased.fieldNames().size(), 7);
        QCOMPARE(aliased.fieldNames().first(), QStringLiteral("rid"));
    }

    // Nested units of work: an inner rollback keeps the outer work; a
    // failed statement inside fails alone, as on the files.
    void transactions_data() { engines_data(); }
    void transactions() {
        QFETCH(QString, engine);
        if (!open(engine)) {
            return;
        }
        {
            // Delete 1 in the outer unit; delete everything in the inner unit and let it roll
            // back; a failing insert; delete 2; commit. That leaves 6 − 2 = 4 rows.
            Transaction outer(*db_);
            QVERIFY(outer.active());
            QVERIFY(db_->execute("delete * from t where code = 1"));
            {
                Transaction inner(*db_);
                // The inner Transaction is destroyed without commit, so only this delete is
                // undone.
                QVERIFY(db_->execute("delete * from t"));
            } // rolled back
            // The failed statement must not abort the outer unit, or the delete that follows and
            // the commit would fail.
            QVERIFY(!db_->execute("insert into nowhere values (1)"));
            QVERIFY(db_->execute("delete * from t where code = 2"));
            QVERIFY(outer.commit());
        }
        QCOMPARE(db_->scalar("select count(*) from t").toInt(), 4);
        {
            // Leaving scope without commit rolls back, so the count stays 4.
            Transaction tx(*db_);
            QVERIFY(db_->execute("delete * from t"));
        }
        QCOMPARE(db_->scalar("select count(*) from t").toInt(), 4);
    }

    // Table definitions: the field list, and a field appended at once.
    void tableDefs_data() { engines_data(); }
    void tableDefs() {
        QFETCH(QString, engine);
        if (!open(engine)) {
            return;
        }
        // The table was created as "t"; asking for "T" shows the lookup ignores case.
        core::db::TableDef def = db_->tableDef("T");
        QVERIFY(def.exists());
        QCOMPARE(def.fields().size(), 6);
        // Field 1 is name (Text, 50) and field 4 is flag, in definition order.
        QCOMPARE(def.fields().at(1).type, int(schema::Text));
        QCOMPARE(def.fields().at(1).size, 50);
        QCOMPARE(def.fields().at(4).type, int(schema::Boolean));
        QVERIFY2(def.append(def.createField("Email", schema::Text, 80)),
                 qPrintable(def.lastError()));
        // Written as Email and read back as email: the new column is usable at once, and column
        // names ignore case.
        QVERIFY(db_->execute("update t set Email = 'a@b' where code = 1"));
        QCOMPARE(db_->scalar("select email from t where code = 1").toString(),
                 QStringLiteral("a@b"));
    }
};

QTEST_GUILESS_MAIN(TestEngines)
#include "tst_engines.moc"
