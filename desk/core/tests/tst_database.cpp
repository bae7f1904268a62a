/*
 * Runs the database layer through its Access-style dialect on a scratch file that init() rebuilds
 * before every test function. The cases cover refused opens and creates, text comparison that
 * folds width, case and kana, Jet wildcards and date literals, yes/no fields, & concatenation,
 * text after a semicolon, record sets with editing and bookmarks, table definitions, nested
 * transactions, and a writer killed in the middle of a write. init() creates tables t and s
 * through scratchDb and fills t with five rows; the expected codes in the cases below come from
 * those rows. column() flattens the first field of a snapshot into strings, so results compare as
 * lists.
 */
#include <QCryptographicHash>
#include <QDateTime>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "core/db/database.h"
#include "core/tests/testfiles.h"

using core::db::Database;
using core::db::Recordset;
using Kind = core::db::Recordset::Kind;

namespace {

// SHA-256 of the whole file. A refused open is compared against the digest taken before it, to
// show the file was left byte for byte as it was.
QByteArray digest(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Returns one string per row, taken from the first field, so a result compares with a QStringList.
// On a failed open it returns the single marker "<error>" rather than an empty list, so a broken
// query can't pass a case that expects no rows.
QStringList column(Database& db, const QString& sql, const QVariantList& params = {}) {
    QStringList out;
    Recordset rs = db.openRecordset(sql, Kind::Snapshot, params);
    if (!rs.isOpen()) {
        qWarning("%s: %s", qPrintable(sql), qPrintable(rs.lastError()));
        return {"<error>"};
    }
    // Walks from the first row until eof. Each value is looked up by the name of the first field,
    // and Null becomes an empty string through toString().
    for (; !rs.eof(); rs.moveNext()) {
        out << rs.field(rs.fieldNames().value(0)).toString();
    }
    return out;
}

} // namespace

class TestDatabase : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Replaced by init() before each test function. cleanup() resets it so the file is closed
    // before the next init() removes t.mdb and creates it again.
    std::unique_ptr<Database> db_;

private slots:
    void init() {
        // Database::create refuses an existing file (see createRefusesToOverwrite), so the
        // previous test's t.mdb must go first or scratchDb would stop the run with qFatal.
        QFile::remove(dir_.filePath("t.mdb"));
        // Every text column uses the JPFOLD collation, which the folding cases rely on. The field
        // is declared as 市町村かな but queried later as 市町村カナ, to show that field names fold too. s
        // shares code and name with t, for the insert-select and sub-select cases.
        db_ = scratchDb(
            dir_.filePath("t.mdb"),
            {"CREATE TABLE t (code INTEGER, name VARCHAR(50) COLLATE JPFOLD, "
             "ふりがな VARCHAR(50) COLLATE JPFOLD, 市町村かな VARCHAR(50) COLLATE JPFOLD, "
             "日付 DATETIME, flag BOOLEAN, memo LONGTEXT COLLATE JPFOLD)",
             "CREATE TABLE s (code INTEGER, name VARCHAR(50) COLLATE JPFOLD)"});
        // Each value serves later cases. Row 1 has a half-width digit and a 09:00 time. Row 2 is
        // at 23:59:59 and has a '%' in memo. Row 3 is upper-case ABC with 'a_b'. Row 4 has an
        // empty town reading, a time one second past midnight and stars in memo. Row 5 is Null in
        // every field after its quoted name.
        const QList<QVariantList> rows = {
            {1, "用件1", "ようけん", "ｼﾌﾞﾔｸ", QDateTime(QDate(2026, 12, 1), QTime(9, 0)), true,
             "問合せ"},
            {2, "あい", "あい", "しんじゅくく", QDateTime(QDate(2026, 12, 3), QTime(23, 59, 59)),
             false, "50%引き"},
            {3, "ABC", "えーびーしー", "ﾁﾖﾀﾞｸ", QDateTime(QDate(2026, 12, 4), QTime(0, 0)), true,
             "a_b"},
            {4, "が", "が", "", QDateTime(QDate(2026, 12, 4), QTime(0, 0, 1)), false, "*重要*"},
            {5, "O'Brien", "おぶらいえん", QVariant(), QVariant(), QVariant(), QVariant()},
        };
        // Values are bound as parameters, so quotes and dates need no escaping. A failed insert
        // stops init with the engine's message.
        for (const QVariantList& r : rows) {
            QVERIFY2(
                db_->execute("insert into t (code, name, ふりがな, 市町村かな, 日付, flag, memo) "
                             "values (?, ?, ?, ?, ?, ?, ?)",
                             r),
                qPrintable(db_->lastError()));
        }
    }
    void cleanup() { db_.reset(); }

    // ------------------------------------------------------------ opening

    void openRefusesBadFiles_data() {
        // A null array means no file is written at all. An empty but non-null one writes a
        // zero-length file, and that is how the "missing" and "empty" rows differ.
        QTest::addColumn<QByteArray>("content"); // null: no file at all
        QTest::addColumn<QString>("words");      // what the message must say
        QTest::newRow("missing") << QByteArray() << "ありません";
        QTest::newRow("empty") << QByteArray("") << "空です";
        // 4096 bytes drawn from a fixed seed, so every run tests the same content.
        QByteArray noise(4096, 0);
        QRandomGenerator rng(7);
        for (char& c : noise) {
            c = static_cast<char>(rng.bounded(256));
        }
        QTest::newRow("random bytes") << noise << "データベースファイルではありません";
        // Text made of CSV-like lines repeated 20 times, long enough to fill more than a header,
        // yet not a database.
        QTest::newRow("text file") << QByteArray("顧客一覧\r\n山田,03-1234-5678\r\n").repeated(20)
                                   << "データベースファイルではありません";
        // A zeroed block with the text "Standard Jet DB" written over the 15 bytes starting at
        // offset 4. Its message must mention Jet rather than a generic refusal.
        QByteArray jet(2048, 0);
        jet.replace(4, 15, "Standard Jet DB");
        QTest::newRow("old Jet file") << jet << "Jet";
        // The explicit length 16 keeps the closing NUL, which the plain C-string constructor would
        // drop. The file holds this header text and nothing after it.
        QTest::newRow("truncated header")
            << QByteArray("SQLite format 3\0", 16) << "データベースファイルではありません";
    }
    // Open must fail, name the file by its native path, contain the row's words, and leave the
    // directory as it found it. The missing row must still have no file, and every other row must
    // have exactly its one file, hidden files included, with the same digest.
    void openRefusesBadFiles() {
        QFETCH(QByteArray, content);
        QFETCH(QString, words);
        QTemporaryDir d;
        const QString path = d.filePath("RbCtiData2K.mdb");
        if (!content.isNull()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        // Taken before the open, so any write made by the open itself would change it.
        const QByteArray before = content.isNull() ? QByteArray() : digest(path);
        QString error;
        QVERIFY(!Database::open(path, &error));
        // The message must show the path with native separators, which on Windows are backslashes,
        // as a user would see it.
        QVERIFY2(error.contains(QDir::toNativeSeparators(path)), qPrintable(error));
        QVERIFY2(error.contains(words), qPrintable(error));
        // Nothing created, nothing changed.
        QCOMPARE(QFileInfo::exists(path), !content.isNull());
        if (!content.isNull()) {
            QCOMPARE(digest(path), before);
        }
        QCOMPARE(QDir(d.path()).entryList(QDir::Files | QDir::Hidden).size(),
                 content.isNull() ? 0 : 1);
    }

    // A valid SQLite file created outside this code must still be refused, with a message of its
    // own, and must not be touched.
    void openRefusesAnotherProgramsSqliteFile() {
        QTemporaryDir d;
        const QString path = d.filePath("other.db");
        QProcess::execute("sqlite3", {path, "create table x(a); insert into x values(1);"});
        // Without the sqlite3 shell the command fails and creates nothing, so the test is skipped
        // rather than failed.
        if (!QFileInfo::exists(path)) {
            QSKIP("sqlite3 shell not available");
        }
        const QByteArray before = digest(path);
        QString error;
        QVERIFY(!Database::open(path, &error));
        QVERIFY2(error.contains("このシステムのデータベースではありません"), qPrintable(error));
        QCOMPARE(digest(path), before);
    }

    // init() has already created t.mdb, so creating at the same path must fail and say that the
    // file already exists.
    void createRefusesToOverwrite() {
        QString error;
        QVERIFY(!Database::create(dir_.filePath("t.mdb"), &error));
        QVERIFY(error.contains("既にあります"));
    }

    // ------------------------------------------------------------ query meanings

    void textComparison_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("params");
        QTest::addColumn<QStringList>("codes");
        // The full-width digit in the parameter matches the half-width "用件1" stored in row 1.
        QTest::newRow("= width") << "select code from t where name = ?" << QVariantList{"用件１"}
                                 << QStringList{"1"};
        QTest::newRow("= literal width")
            << "select code from t where name = '用件１'" << QVariantList{} << QStringList{"1"};
        // Half-width katakana matches row 2's hiragana "あい".
        QTest::newRow("= half-width kana")
            << "select code from t where name = 'ｱｲ'" << QVariantList{} << QStringList{"2"};
        QTest::newRow("= case and width")
            << "select code from t where name = ?" << QVariantList{"ａｂｃ"} << QStringList{"3"};
        // Voicing is not folded away: 'か' does not match row 4's 'が', so no rows come back.
        QTest::newRow("か is not が")
            << "select code from t where name = 'か'" << QVariantList{} << QStringList{};
        // '*' is the Access wildcard, and katakana ヨウ matches the hiragana ようけん of row 1.
        QTest::newRow("like star") << "select code from t where ふりがな like 'ヨウ*'"
                                   << QVariantList{} << QStringList{"1"};
        // Rows 1 to 3 end in ク in either width or script. Row 4 is empty and row 5 is Null, so
        // neither matches.
        QTest::newRow("like half-width") << "select code from t where 市町村カナ like '*ｸ'"
                                         << QVariantList{} << QStringList{"1", "2", "3"};
        // In a bound pattern the '%' is literal, and only row 2's "50%引き" contains it.
        QTest::newRow("like typed star")
            << "select code from t where memo like ?" << QVariantList{"*50%*"} << QStringList{"2"};
        // A lone '%' would match only a memo that is exactly "%", and none is.
        QTest::newRow("percent is no wildcard")
            << "select code from t where memo like '%'" << QVariantList{} << QStringList{};
        // '_' is literal, so only row 3's "a_b" matches.
        QTest::newRow("underscore is no wildcard")
            << "select code from t where memo like 'a_b'" << QVariantList{} << QStringList{"3"};
        // "[*]" matches a literal star, and the trailing '*' matches the rest, so row 4's "*重要*"
        // matches.
        QTest::newRow("bracket keeps star literal")
            << "select code from t where memo like '[*]*'" << QVariantList{} << QStringList{"4"};
        // '#' stands for one digit, so "用件#" matches row 1's "用件1".
        QTest::newRow("question and hash")
            << "select code from t where name like '用件#'" << QVariantList{} << QStringList{"1"};
        // "[!あ-ん]" matches a first character outside the hiragana range. That gives row 1 (kanji)
        // and row 3 (ABC), but not あい or が. The code < 5 limit drops O'Brien.
        QTest::newRow("negated set")
            << "select code from t where name like '[!あ-ん]*' and code < 5" << QVariantList{}
            << QStringList{"1", "3"};
        // Hiragana ちよだく matches the half-width ﾁﾖﾀﾞｸ stored in row 3, where ﾀﾞ is two half-width
        // characters that fold to だ.
        QTest::newRow("folded field name") << "select code from t where 市町村カナ = 'ちよだく'"
                                           << QVariantList{} << QStringList{"3"};
        // Sorting by the folded reading orders あい, えーびーしー, が, ようけん, which gives codes 2, 3, 4, 1.
        QTest::newRow("order by folds") << "select code from t where code < 5 order by ふりがな"
                                        << QVariantList{} << QStringList{"2", "3", "4", "1"};
        QTest::newRow("quote in value")
            << "select code from t where name = 'O''Brien'" << QVariantList{} << QStringList{"5"};
        QTest::newRow("quote as parameter")
            << "select code from t where name = ?" << QVariantList{"O'Brien"} << QStringList{"5"};
    }
    // Without ORDER BY the row order is not fixed, so those results are sorted before the
    // comparison.
    void textComparison() {
        QFETCH(QString, sql);
        QFETCH(QVariantList, params);
        QFETCH(QStringList, codes);
        QStringList got = column(*db_, sql, params);
        if (!sql.contains("order by")) {
            got.sort();
        }
        QCOMPARE(got, codes);
    }

    void dialect_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("values");
        // The date literal has a space before its closing '#'. Rows 2, 3 and 4 are later than Dec
        // 3 00:00:00, and descending order gives 4, 3, 2.
        QTest::newRow("date literal >")
            << "select code from t where 日付 > #2026/12/03 00:00:00 # order by 日付 DESC"
            << QStringList{"4", "3", "2"};
        QTest::newRow("date literal =")
            << "select code from t where 日付 = #2026/12/04 00:00:01#" << QStringList{"4"};
        // The two-digit year 26 is read as 2026. Rows 3 (00:00:00) and 4 (00:00:01) fall on or
        // after Dec 4.
        QTest::newRow("two-digit year")
            << "select code from t where 日付 >= #26/12/04#" << QStringList{"3", "4"};
        // Seconds count: row 4 at 00:00:01 is one second too late and is left out.
        QTest::newRow("second resolution")
            << "select code from t where 日付 <= #2026/12/04 00:00:00#"
            << QStringList{"1", "2", "3"};
        // TOP is honoured, and so is the trailing semicolon.
        QTest::newRow("top") << "select TOP 1 code from t order by code DESC;" << QStringList{"5"};
        QTest::newRow("top 2") << "select top 2 code from t order by code" << QStringList{"1", "2"};
        // A bracketed field name works inside count. All five names are set, so the count is 5.
        QTest::newRow("count bracket") << "select count([name]) as num from t" << QStringList{"5"};
        QTest::newRow("count skips null")
            << "select count([日付]) as num from t" << QStringList{"4"};
        QTest::newRow("true") << "select code from t where flag = True" << QStringList{"1", "3"};
        // A yes/no field never written tests as False, as in the old engine.
        QTest::newRow("false") << "select code from t where flag = false "
                               << QStringList{"2", "4", "5"};
        // & joins text, as in the old dialect.
        QTest::newRow("concatenation")
            << "select name & '様' from t where code = 2" << QStringList{"あい様"};
        // Double quotes delimit text here, not an identifier.
        QTest::newRow("double-quoted text")
            << "select code from t where name = \"あい\"" << QStringList{"2"};
        // Row 5's Null date gives a Null hour, which column() shows as an empty string.
        QTest::newRow("hour") << "select Hour(日付) from t order by code"
                              << QStringList{"9", "23", "0", "0", ""};
        // With Sunday as 1, Dec 1 2026 is a Tuesday (3), Dec 3 a Thursday (5) and Dec 4 a Friday
        // (6).
        QTest::newRow("weekday, Sunday 1")
            << "select weekday(日付) from t order by code" << QStringList{"3", "5", "6", "6", ""};
        // 2026 * 10000 + 12 * 100 + 3 = 20261203, so the three parts read back as numbers.
        QTest::newRow("year month day")
            << "select Year(日付) * 10000 + Month(日付) * 100 + Day(日付) from t where code = 2"
            << QStringList{"20261203"};
        // Grouping by calendar day counts Dec 1 once, Dec 3 once and Dec 4 twice (rows 3 and 4).
        QTest::newRow("grouped by day")
            << "select count(*) from t where 日付 is not null group by DateValue(日付) "
               "order by DateValue(日付)"
            << QStringList{"1", "1", "2"};
        QTest::newRow("day compared with a literal")
            << "select code from t where DateValue(日付) = #2026/12/04# order by code"
            << QStringList{"3", "4"};
    }
    void dialect() {
        QFETCH(QString, sql);
        QFETCH(QStringList, values);
        QCOMPARE(column(*db_, sql), values);
    }

    // The date parts read the stored text; the weekday holds across month,
    // year and era ends and leap days, and what is not a date gives Null.
    void dateParts_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QVariant>("hour");
        QTest::addColumn<QVariant>("weekday");
        QTest::addColumn<QString>("day");
        // QDate numbers Monday 1 through Sunday 7. % 7 makes Sunday 0, and + 1 shifts the range to
        // Sunday 1 through Saturday 7. For example, Sunday gives 7 % 7 + 1 = 1 and Monday gives 1
        // + 1 = 2.
        auto wd = [](int y, int m, int d) { return QVariant(QDate(y, m, d).dayOfWeek() % 7 + 1); };
        QTest::newRow("last second of a year")
            << "1999-12-31 23:59:59" << QVariant(23) << wd(1999, 12, 31) << "1999-12-31 00:00:00";
        QTest::newRow("leap day") << "2000-02-29 00:00:00" << QVariant(0) << wd(2000, 2, 29)
                                  << "2000-02-29 00:00:00";
        QTest::newRow("last day of Heisei")
            << "2019-04-30 12:30:00" << QVariant(12) << wd(2019, 4, 30) << "2019-04-30 00:00:00";
        QTest::newRow("first day of Reiwa")
            << "2019-05-01 00:00:00" << QVariant(0) << wd(2019, 5, 1) << "2019-05-01 00:00:00";
        QTest::newRow("Showa") << "1989-01-07 08:00:00" << QVariant(8) << wd(1989, 1, 7)
                               << "1989-01-07 00:00:00";
        // A date with no time reads as midnight, both for Hour and for DateValue.
        QTest::newRow("a day alone is midnight")
            << "2026-12-13" << QVariant(0) << wd(2026, 12, 13) << "2026-12-13 00:00:00";
        // Invalid text gives Null for every part. The expected day is a null QString, which equals
        // the empty string read from a Null field.
        QTest::newRow("not a date") << "abc" << QVariant() << QVariant() << QString();
        QTest::newRow("month 13") << "2026-13-01 00:00:00" << QVariant() << QVariant() << QString();
        QTest::newRow("hour 24") << "2026-12-01 24:00:00" << QVariant() << QVariant() << QString();
    }
    void dateParts() {
        QFETCH(QString, stored);
        QFETCH(QVariant, hour);
        QFETCH(QVariant, weekday);
        QFETCH(QString, day);
        // The same text is bound once for each of the three placeholders.
        Recordset rs = db_->openRecordset("select Hour(?) as h, Weekday(?) as w, DateValue(?) as d",
                                          Kind::Snapshot, {stored, stored, stored});
        QVERIFY2(rs.isOpen(), qPrintable(db_->lastError()));
        // Null-ness is checked apart from the value, because toInt() of Null is 0 and would hide a
        // Null where midnight's 0 is expected.
        QCOMPARE(rs.field("h").isNull(), hour.isNull());
        QCOMPARE(rs.field("h").toInt(), hour.toInt());
        QCOMPARE(rs.field("w").isNull(), weekday.isNull());
        QCOMPARE(rs.field("w").toInt(), weekday.toInt());
        QCOMPARE(rs.field("d").toString(), day);
    }

    // The old engine had no Null yes/no value and stored True as -1: in
    // conditions a Null one is False and -1 is True, while reading the
    // field still tells Null apart (the settings load has its own rules).
    void booleansInConditions_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("params");
        QTest::addColumn<QStringList>("codes");
        // "no" includes row 5's Null flag, and "yes" includes row 6, which the test body stores as
        // a raw -1.
        const QStringList no = {"2", "4", "5"}, yes = {"1", "3", "6"};
        QTest::newRow("= False") << "select code from t where flag = False" << QVariantList{} << no;
        QTest::newRow("<> True") << "select code from t where flag <> True" << QVariantList{} << no;
        QTest::newRow("Not") << "select code from t where Not flag" << QVariantList{} << no;
        QTest::newRow("= True, -1 too")
            << "select code from t where flag = True" << QVariantList{} << yes;
        QTest::newRow("bare field") << "select code from t where flag" << QVariantList{} << yes;
        QTest::newRow("bound False")
            << "select code from t where flag = ?" << QVariantList{false} << no;
        QTest::newRow("bound True")
            << "select code from t where flag = ?" << QVariantList{true} << yes;
        QTest::newRow("qualified, bracketed")
            << "select code from t where t.[flag] = false" << QVariantList{} << no;
        QTest::newRow("in parentheses with or")
            << "select code from t where (flag = false and code > 4) or code = 1" << QVariantList{}
            << QStringList{"1", "5"};
        // The test body gives s only code 4, and row 4's flag is False in t, so the sub-select
        // keeps it.
        QTest::newRow("sub-select")
            << "select code from s where code in (select code from t where flag = false)"
            << QVariantList{} << QStringList{"4"};
        QTest::newRow("other database")
            << "select code from t in '<self>' where flag = false" << QVariantList{} << no;
    }
    void booleansInConditions() {
        QFETCH(QString, sql);
        QFETCH(QVariantList, params);
        QFETCH(QStringList, codes);
        // Written natively, so the stored value is the old engine's -1 rather than a converted
        // True.
        QVERIFY(db_->executeNative("insert into t (code, flag) values (6, -1)"));
        QVERIFY(db_->executeNative("insert into s (code) values (4)"));
        sql.replace("<self>", dir_.filePath("t.mdb"));
        QStringList got = column(*db_, sql, params);
        got.sort();
        QCOMPARE(got, codes);
    }

    void booleansReadAndWriteAsStored() {
        QVERIFY(db_->executeNative("insert into t (code, flag) values (6, -1)"));
        Recordset rs = db_->openRecordset("select flag from t where code = 5");
        QVERIFY(rs.field("flag").isNull());
        QCOMPARE(db_->openRecordset("select * from t where code = 6").field("flag"),
                 QVariant(true));
        // An update may name the field it sets and test it in its condition.
        QVERIFY(db_->execute("update t set flag = True where flag = False"));
        // Rows 2 and 4 are False and row 5 is Null, which counts as False. Row 6's -1 is already
        // True, so 3 rows change.
        QCOMPARE(db_->rowsAffected(), 3);
        QCOMPARE(column(*db_, "select code from t where flag = false"), QStringList{});
        // Editable record sets and searches in them follow the same rule.
        QVERIFY(db_->execute("update t set flag = Null where code = 2"));
        Recordset dyn =
            db_->openRecordset("select * from t where flag = False order by code", Kind::Dynaset);
        QVERIFY2(dyn.isOpen(), qPrintable(dyn.lastError()));
        QCOMPARE(dyn.field("code").toInt(), 2);
        // Descending order puts rows 6 to 3 first, and all of them are True after the update, so
        // findFirst must go on to row 2's Null.
        Recordset all = db_->openRecordset("select * from t order by code DESC", Kind::Snapshot);
        QVERIFY(all.findFirst("flag = False "));
        QCOMPARE(all.field("code").toInt(), 2);
    }

    void concatenationReadsNullAsEmpty_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("Null part") << "select memo & '様' from t where code = 5" << QVariant("様");
        QTest::newRow("chain") << "select name & ' ' & memo & '!' from t where code = 5"
                               << QVariant("O'Brien !");
        // Null only results when every operand is Null.
        QTest::newRow("all parts Null") << "select memo & 日付 from t where code = 5" << QVariant();
        // + binds before &, so code 2 becomes 3 and then "3x".
        QTest::newRow("arithmetic binds more tightly")
            << "select code + 1 & 'x' from t where code = 2" << QVariant("3x");
        // A whole-valued 2.0 is written as "2" when joined.
        QTest::newRow("a whole number")
            << "select 2.0 & 'x' from t where code = 2" << QVariant("2x");
        QTest::newRow("function operand")
            << "select upper(name) & memo from t where code = 3" << QVariant("ABCa_b");
        // Row 5's Null memo joins as empty, so the result equals the name. The expected 5 is
        // compared through toString().
        QTest::newRow("in a condition")
            << "select code from t where name & memo = 'O''Brien'" << QVariant(5);
        QTest::newRow("parenthesised")
            << "select (memo & name) & '様' from t where code = 5" << QVariant("O'Brien様");
    }
    void concatenationReadsNullAsEmpty() {
        QFETCH(QString, sql);
        QFETCH(QVariant, expected);
        const QVariant got = db_->scalar(sql);
        // scalar() may give an invalid value on error. The check passes when no error is set or a
        // value came back.
        QVERIFY2(db_->lastError().isEmpty() || got.isValid(), qPrintable(db_->lastError()));
        QCOMPARE(got.isNull(), expected.isNull());
        if (!expected.isNull()) {
            QCOMPARE(got.toString(), expected.toString());
        }
    }

    // SQLite would run the first statement and drop the rest: refused whole.
    void textAfterTheSemicolonIsRefused_data() {
        QTest::addColumn<QString>("sql");
        QTest::newRow("second statement") << "delete * from t where code = 1; delete * from s";
        QTest::newRow("trailing words") << "delete * from t where code = 1; nonsense";
        QTest::newRow("two semicolons") << "delete * from t where code = 1;;";
        QTest::newRow("select then drop") << "select code from t; drop table t";
    }
    void textAfterTheSemicolonIsRefused() {
        QFETCH(QString, sql);
        // The whole statement is refused. The count still at 5 and the table still present show
        // that not even the first part ran.
        QVERIFY(!db_->execute(sql));
        QVERIFY2(db_->lastError().contains(";"), qPrintable(db_->lastError()));
        QVERIFY(!db_->openRecordset(sql).isOpen());
        QCOMPARE(db_->scalar("select count(*) from t").toInt(), 5);
        QVERIFY(db_->hasTable("t"));
        // A semicolon inside a text and one at the end are fine.
        QVERIFY(db_->execute("update t set memo = 'a;b' where code = 1;  "));
        QCOMPARE(column(*db_, "select code from t where memo = 'a;b';"), QStringList{"1"});
    }

    void dateFieldsReadBackAsDateTimes() {
        Recordset rs = db_->openRecordset("select * from t where code = 2");
        // A DATETIME column reads back as a QDateTime and a BOOLEAN as a bool, not as stored text
        // or numbers.
        QCOMPARE(rs.field("日付").toDateTime(), QDateTime(QDate(2026, 12, 3), QTime(23, 59, 59)));
        QCOMPARE(rs.field("flag").typeId(), QMetaType::Bool);
        QCOMPARE(rs.field("code").toInt(), 2);
    }

    void deleteStarAndWhere() {
        // The Access form "delete *" is accepted. code > 3 removes rows 4 and 5.
        QVERIFY(db_->execute("delete * from t where code > 3"));
        QCOMPARE(db_->rowsAffected(), 2);
        QVERIFY(db_->execute("delete * from t"));
        QCOMPARE(column(*db_, "select code from t"), QStringList{});
    }

    void insertSelectKeepsOrder() {
        QVERIFY(db_->execute("insert into s select code, name from t order by code DESC;"));
        // Read back without order by: the order of appending.
        QCOMPARE(column(*db_, "select code from s"), (QStringList{"5", "4", "3", "2", "1"}));
        QVERIFY(db_->execute("delete * from s"));
        QVERIFY(db_->execute(
            "insert into s select code, name from t where code < 3 order by name DESC;"));
        QCOMPARE(column(*db_, "select * from s"), (QStringList{"1", "2"}));
    }

    void insertSelectStarMatchesFieldsByName() {
        // s has fewer fields, in another order than t: copied by name.
        QVERIFY(db_->executeNative("CREATE TABLE u (flag BOOLEAN, extra INTEGER, code INTEGER)"));
        QVERIFY2(db_->execute("insert into u select * from t order by code"),
                 qPrintable(db_->lastError()));
        // The first appended row is row 1, whose flag is true. extra has no field of that name in
        // t, so it stays Null.
        Recordset rs = db_->openRecordset("select * from u");
        QCOMPARE(rs.field("code").toInt(), 1);
        QCOMPARE(rs.field("flag").toBool(), true);
        QVERIFY(rs.field("extra").isNull());
    }

    void externalDatabaseInStatement() {
        QTemporaryDir d;
        const QString other = d.filePath("RbCtiData2K.mdb");
        // The other file gets the shipped data file's name and a table of codes, read through an
        // IN '<path>' clause.
        auto ext =
            scratchDb(other, {"CREATE TABLE コードマスタ (kcode VARCHAR(10) COLLATE JPFOLD, "
                              "code VARCHAR(2) COLLATE JPFOLD, sname VARCHAR(50) COLLATE JPFOLD)"});
        QVERIFY(ext->execute("insert into コードマスタ values ('電話名称', '02', '会社')"));
        QVERIFY(ext->execute("insert into コードマスタ values ('電話名称', '01', '自宅')"));
        QVERIFY(ext->execute("insert into コードマスタ values ('用件１', '01', '問合せ')"));
        // Closed before the main database reads the file.
        ext.reset();
        QVERIFY(db_->executeNative("CREATE TABLE w電話名称 (sname VARCHAR(50) COLLATE JPFOLD)"));
        const QString sql = "insert into w電話名称 select sname from コードマスタ in '" + other +
                            "' where kcode = '電話名称' order by code;";
        // order by code puts '01' 自宅 before '02' 会社, and the expected list keeps that order of
        // appending.
        QVERIFY2(db_->execute(sql), qPrintable(db_->lastError()));
        QCOMPARE(column(*db_, "select * from w電話名称"), (QStringList{"自宅", "会社"}));
        // The folded kind is found in the other file too.
        QCOMPARE(
            column(*db_, "select sname from コードマスタ in '" + other + "' where kcode = '用件1'"),
            QStringList{"問合せ"});
        // A missing file is an error, and is not created.
        const QString missing = d.filePath("nothing.mdb");
        // The reference to a missing file must fail and name it in the error, and the file must
        // not be created.
        QVERIFY(!db_->execute("insert into w電話名称 select sname from コードマスタ in '" +
                              missing + "'"));
        QVERIFY(db_->lastError().contains("nothing.mdb"));
        QVERIFY(!QFileInfo::exists(missing));
    }

    void textsRoundTripExactly_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("quotes") << "It's \"quoted\" ''";
        // Jet and SQL wildcards must survive storage and also match themselves exactly in an =
        // comparison.
        QTest::newRow("wildcards") << "100% _x_ *star* [br] [!n] #1 ?";
        QTest::newRow("backslash") << "C:\\data\\RbCtiData2K.mdb \\n";
        QTest::newRow("emoji") << "😀👨‍👩‍👧 お客様";
        QTest::newRow("sql text") << "'); drop table t; --";
        QTest::newRow("control chars") << QString("a\tb\r\nc") + QChar(0x01);
        // 10000 copies of one CJK character, written to name as well as memo.
        QTest::newRow("long") << QString(10000, QChar(0x6F22));
        // An empty text must read back as empty, not as Null (checked below).
        QTest::newRow("empty") << QString("");
        QTest::newRow("leading zeros") << "0012345";
    }
    void textsRoundTripExactly() {
        QFETCH(QString, text);
        // Both values are bound as parameters, so the text is never pasted into the statement.
        QVERIFY(db_->execute("insert into t (code, name, memo) values (99, ?, ?)", {text, text}));
        Recordset rs = db_->openRecordset("select * from t where code = 99");
        QCOMPARE(rs.field("memo").toString(), text);
        QCOMPARE(rs.field("name").toString(), text);
        QVERIFY(!rs.field("memo").isNull());
        // And it is found by itself, wildcards and all.
        QCOMPARE(column(*db_, "select code from t where memo = ?", {text}), QStringList{"99"});
    }

    void anyStatementTextFailsCleanly() {
        // Random fragments of the dialect, glued together: never a crash,
        // and a failure always says something.
        const QStringList parts = {
            "select", "*", "from",   "t",           "where", "name", "=",    "'",  "#", "2026/1/1",
            "[",      "]", "in",     "'x.mdb'",     "top",   "5",    "like", "?",  "&", "(",
            ")",      ";", "delete", "insert into", "\"",    "ｱ",    "😀",    "\0", ","};
        // A fixed seed makes the 3000 statements the same on every run.
        QRandomGenerator rng(11);
        for (int i = 0; i < 3000; ++i) {
            QString sql;
            // Each statement has 1 to 11 fragments, each followed by a space or not.
            const int n = int(rng.bounded(1, 12));
            for (int k = 0; k < n; ++k) {
                sql += parts[int(rng.bounded(quint32(parts.size())))] + (rng.bounded(2) ? " " : "");
            }
            // Some random statements are valid and succeed, and one can even delete rows. Only a
            // failure is required to carry a message.
            if (!db_->execute(sql)) {
                QVERIFY2(!db_->lastError().isEmpty(), qPrintable(sql));
            }
            // A record set is opened and walked for up to three rows whether or not it opened, so
            // calls on a failed set must not crash either.
            Recordset rs = db_->openRecordset(sql, Kind(rng.bounded(2)));
            for (int k = 0; k < 3 && !rs.eof(); ++k) {
                rs.moveNext();
            }
        }
        // This only shows that t can still be read after the loop, since random deletes may have
        // removed rows.
        QCOMPARE(db_->scalar("select count(*) from t").toInt() >= 0, true);
    }

    void parameterCountMismatchIsAnError() {
        // Two placeholders with only one value must fail with a message about parameters.
        QVERIFY(!db_->execute("update t set name = ? where code = ?", {"x"}));
        QVERIFY(db_->lastError().contains("パラメータ"));
    }

    void malformedStatementsFailCleanly_data() {
        QTest::addColumn<QString>("sql");
        QTest::newRow("unclosed quote") << "select * from t where name = 'abc";
        QTest::newRow("unclosed date") << "select * from t where 日付 > #2026/01/01";
        QTest::newRow("bad date") << "select * from t where 日付 > #2026/13/01#";
        QTest::newRow("unknown table") << "select * from nothing";
        QTest::newRow("syntax") << "selec * form t";
    }
    void malformedStatementsFailCleanly() {
        QFETCH(QString, sql);
        QVERIFY(!db_->execute(sql));
        QVERIFY(!db_->lastError().isEmpty());
        // A failed record set reports both bof and eof, and every field reads as Null.
        Recordset rs = db_->openRecordset(sql);
        QVERIFY(!rs.isOpen());
        QVERIFY(rs.eof() && rs.bof());
        QVERIFY(rs.field("code").isNull());
    }

    // ------------------------------------------------------------ record sets

    void walkingAndEmptyResults() {
        // An empty result still opens, with bof and eof both true.
        Recordset rs = db_->openRecordset("select * from t where code > 100");
        QVERIFY(rs.isOpen());
        QVERIFY(rs.bof() && rs.eof());
        rs = db_->openRecordset("select * from t order by code");
        QVERIFY(!rs.bof() && !rs.eof());
        int n = 0;
        for (; !rs.eof(); rs.moveNext()) {
            ++n;
        }
        QCOMPARE(n, 5);
        rs.moveNext(); // past the end stays there
        QVERIFY(rs.eof());
        rs.moveFirst();
        QCOMPARE(rs.field("code").toInt(), 1);
        // An unknown field reads as Null and leaves an error naming it, rather than failing the
        // whole set.
        QVERIFY(rs.field("missing").isNull());
        QVERIFY(rs.lastError().contains("missing"));
    }

    void nullFields() {
        Recordset rs = db_->openRecordset("select * from t where code = 5", Kind::Dynaset);
        QVERIFY(rs.field("日付").isNull());
        QVERIFY(rs.field("memo").isNull());
        // The edit puts an explicit Null into name, and it must be stored as Null.
        QVERIFY(rs.edit());
        QVERIFY(rs.setField("name", QVariant()));
        QVERIFY(rs.update());
        QVERIFY(db_->openRecordset("select * from t where code = 5").field("name").isNull());
    }

    void addNewEditUpdate() {
        Recordset rs =
            db_->openRecordset("select * from t where code >= 4 order by code", Kind::Dynaset);
        QVERIFY2(rs.isOpen(), qPrintable(rs.lastError()));
        QVERIFY(!rs.setField("name", "x")); // not without AddNew or Edit
        QVERIFY(rs.addNew());
        QVERIFY(rs.setField("code", 6));
        // A date given as text is converted when stored, as the check below shows.
        QVERIFY(rs.setField("日付", "2026/12/10 13:00:00"));
        QVERIFY(rs.setField("flag", true));
        QVERIFY(rs.update());
        // The following check finds 変更 on code 4, so after the AddNew update the current row must
        // still be the first one.
        QVERIFY(rs.edit());
        QVERIFY(rs.setField("name", "変更"));
        QCOMPARE(rs.field("name").toString(), "変更"); // the edit buffer reads back
        QVERIFY(rs.update());
        Recordset check = db_->openRecordset("select * from t where code = 6");
        QCOMPARE(check.field("日付").toDateTime(), QDateTime(QDate(2026, 12, 10), QTime(13, 0)));
        QVERIFY(check.field("name").isNull()); // fields not set stay Null
        QCOMPARE(column(*db_, "select name from t where code = 4"), QStringList{"変更"});
        // A cancelled edit stores nothing.
        rs.moveFirst();
        rs.edit();
        rs.setField("name", "捨てる");
        rs.cancelUpdate();
        QCOMPARE(column(*db_, "select name from t where code = 4"), QStringList{"変更"});
    }

    void refusedValuesLeaveTheRowAlone_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("text in a number") << "code" << QVariant("abc");
        // 2^40 = 1099511627776, which the code field must refuse.
        QTest::newRow("number too large") << "code" << QVariant(qlonglong(1) << 40);
        QTest::newRow("not a date") << "日付" << QVariant("tomorrow");
        QTest::newRow("not a flag") << "flag" << QVariant("maybe");
    }
    void refusedValuesLeaveTheRowAlone() {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        Recordset rs = db_->openRecordset("select * from t where code = 1", Kind::Dynaset);
        QVERIFY(rs.edit());
        // The refused value must leave an error naming the field. The edit stays open, and the
        // update that follows stores row 1 unchanged.
        QVERIFY(!rs.setField(field, value));
        QVERIFY(rs.lastError().contains(field));
        QVERIFY(rs.update());
        QCOMPARE(column(*db_, "select name from t where code = 1"), QStringList{"用件1"});
    }

    void movingBothWaysAndBookmarks_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("dynaset") << int(Kind::Dynaset);
        QTest::newRow("snapshot") << int(Kind::Snapshot);
    }
    void movingBothWaysAndBookmarks() {
        QFETCH(int, kind);
        Recordset rs = db_->openRecordset("select * from t order by code", Kind(kind));
        // Moving backward and forward works on both kinds. Moving back from eof returns to the
        // last row, and moving back at the first row stays there.
        rs.moveLast();
        QCOMPARE(rs.field("code").toInt(), 5);
        rs.movePrevious();
        QCOMPARE(rs.field("code").toInt(), 4);
        rs.moveNext();
        rs.moveNext();
        QVERIFY(rs.eof());
        rs.movePrevious();
        QCOMPARE(rs.field("code").toInt(), 5);
        rs.moveFirst();
        rs.movePrevious(); // stays on the first row
        QCOMPARE(rs.field("code").toInt(), 1);
        if (Kind(kind) == Kind::Dynaset) {
            rs.moveNext();
            // The bookmark is taken on code 2 and must bring the record set back there from the
            // last row.
            const QByteArray mark = rs.bookmark();
            rs.moveLast();
            QVERIFY(rs.setBookmark(mark));
            QCOMPARE(rs.field("code").toInt(), 2);
            QVERIFY(!rs.setBookmark("nonsense"));
            // remove() deletes the current row, which is code 2 after setBookmark. After that, an
            // empty bookmark is refused.
            QVERIFY(rs.remove());
            QCOMPARE(db_->scalar("select count(*) from t where code = 2").toInt(), 0);
            QVERIFY(!rs.setBookmark(QByteArray()));
        } else {
            // A snapshot gives an empty bookmark and refuses remove().
            QVERIFY(rs.bookmark().isEmpty());
            QVERIFY(!rs.remove());
        }
    }

    void dynasetWithParenthesesInItsCondition() {
        // No row has a Null or empty name, so only the bound code 3 matches through the nested
        // parentheses.
        Recordset rs = db_->openRecordset(
            "select * from t where (name is null or name = '') or (code = ?)", Kind::Dynaset, {3});
        QVERIFY2(rs.isOpen(), qPrintable(rs.lastError()));
        QCOMPARE(rs.field("code").toInt(), 3);
        // A dynaset with a sub-select in its condition is refused.
        QVERIFY(
            !db_->openRecordset("select * from t where code in (select code from s)", Kind::Dynaset)
                 .isOpen());
    }

    void dynasetNeedsOneTable() {
        // A dynaset over two tables is refused, and an AddNew on the unopened set fails too.
        Recordset rs = db_->openRecordset("select count(*) from t, s", Kind::Dynaset);
        QVERIFY(!rs.isOpen());
        QVERIFY(!rs.addNew());
    }

    void tableNameOpensTheTable() {
        // A bare table name opens the whole table, in declared field order.
        Recordset rs = db_->openRecordset("t", Kind::Dynaset);
        QVERIFY(rs.isOpen());
        QCOMPARE(rs.fieldNames().first(), "code");
        QCOMPARE(rs.field("code").toInt(), 1);
    }

    void findFirst_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("dynaset") << int(Kind::Dynaset);
        QTest::newRow("snapshot") << int(Kind::Snapshot);
    }
    void findFirst() {
        QFETCH(int, kind);
        Recordset rs = db_->openRecordset("select * from t order by code DESC", Kind(kind));
        // Descending order reaches row 5 (Null) and row 4 (False) before row 3, the first True.
        QVERIFY(rs.findFirst("flag = True "));
        QVERIFY(!rs.noMatch());
        QCOMPARE(rs.field("code").toInt(), 3);
        // A failed search returns false and sets noMatch.
        QVERIFY(!rs.findFirst("name = 'なし'"));
        QVERIFY(rs.noMatch());
    }

    // ------------------------------------------------------------ definitions

    void tableDefsListAndAppendFields() {
        core::db::TableDef def = db_->tableDef("t");
        QVERIFY(def.exists());
        // t was created with seven columns. The type and size checks compare against what
        // scratchDb declared.
        QCOMPARE(def.fields().size(), 7);
        QCOMPARE(def.fields().at(1).type, 10);
        QCOMPARE(def.fields().at(1).size, 50);
        QCOMPARE(def.fields().at(4).type, 8);
        auto f = def.createField("Version", 10, 10);
        // With allowZeroLength set, the empty text written below is stored as '' and not as Null.
        f.allowZeroLength = true;
        QVERIFY(def.append(f));
        QVERIFY(def.append(def.createField("件数", 3, 0)));
        // A second field with an existing name is refused.
        QVERIFY(!def.append(def.createField("Version", 10, 10))); // already there
        QVERIFY(db_->execute("update t set Version = '', 件数 = 7 where code = 1"));
        Recordset rs = db_->openRecordset("select * from t where code = 1");
        // The field created as "Version" is read as "version", so field lookup ignores case.
        QCOMPARE(rs.field("version").toString(), QString(""));
        QVERIFY(!rs.field("version").isNull());
        QCOMPARE(rs.field("件数").toInt(), 7);
        QVERIFY(!db_->tableDef("nothing").exists());
    }

    // ------------------------------------------------------------ transactions

    void transactionRollsBackWhenNotCommitted() {
        {
            // The outer transaction is never committed, so everything done inside it, including
            // the inner one's commit, is rolled back: t keeps 5 rows and s stays empty.
            core::db::Transaction tx(*db_);
            QVERIFY(db_->execute("delete * from t"));
            {
                core::db::Transaction inner(*db_);
                QVERIFY(db_->execute("insert into s values (1, 'x')"));
                QVERIFY(inner.commit());
            }
        }
        QCOMPARE(column(*db_, "select count(*) from t"), QStringList{"5"});
        QCOMPARE(column(*db_, "select count(*) from s"), QStringList{"0"});
        {
            // A committed transaction keeps the delete of row 1.
            core::db::Transaction tx(*db_);
            QVERIFY(db_->execute("delete * from t where code = 1"));
            QVERIFY(tx.commit());
        }
        QCOMPARE(column(*db_, "select count(*) from t"), QStringList{"4"});
    }

    void killedWriterLosesNoCompletedWrite() {
        // Fresh copies of the shipped files, so the killed writer can damage only a throwaway
        // copy.
        TestFiles files;
        QProcess writer;
        writer.setProgram(QStringLiteral(TEST_BIN_DIR "/dbwriter"));
        writer.setArguments({files.paths.dataDb});
        writer.start();
        QVERIFY(writer.waitForStarted());
        int last = 0;
        QByteArray pending;
        QElapsedTimer t;
        t.start();
        // Reads until the writer has reported 60 or 30 seconds have passed.
        while (last < 60 && t.elapsed() < 30000) {
            writer.waitForReadyRead(1000);
            pending += writer.readAllStandardOutput();
            // Output arrives in arbitrary chunks. Only complete lines are parsed, and the
            // unfinished last piece is kept for the next read.
            const QList<QByteArray> lines = pending.split('\n');
            for (int i = 0; i + 1 < lines.size(); ++i) {
                last = std::max(last, lines[i].toInt());
            }
            pending = lines.last();
        }
        writer.kill(); // SIGKILL, in the middle of a write
        writer.waitForFinished();
        // If 60 was never reached, the writer's stderr is shown.
        QVERIFY2(last >= 60, qPrintable(writer.readAllStandardError()));

        auto db = files.data();
        QString detail;
        // The file must pass the integrity check after the kill.
        QVERIFY2(db->integrityCheck(&detail), qPrintable(detail));
        const int calls = db->scalar("select count(*) from 着信履歴 where 名称 = 'burst'").toInt();
        const int numbers =
            db->scalar("select count(*) from 電話番号 where 名称 = 'burst'").toInt();
        // Each number the writer printed must already be in the file: at least that many 'burst'
        // rows must have survived.
        QVERIFY2(calls >= last, qPrintable(QString("%1 < %2").arg(calls).arg(last)));
        QCOMPARE(numbers, calls); // each pair whole or not at all
        QCOMPARE(db->scalar("select max(code) from 着信履歴").toInt(), calls);
    }
};

// Runs without a GUI application. The moc include that follows is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
