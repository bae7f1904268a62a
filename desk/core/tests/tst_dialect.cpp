// The Jet dialect on its own: statements in, each engine's SQL out, over a
// fake context that knows a few tables, with no database beneath.

#include <QTest>

#include "core/db/dialect.h"
#include "core/db/pg_backend.h"
#include "core/db/sqlite_backend.h"
#include "core/fold.h"
#include "core/schema.h"

using namespace core;

namespace {

// One known table: an empty schema stands for the main database, and each field pairs a name with
// a schema type constant.
struct FakeTable {
    QString schema;
    QString name;
    QList<std::pair<QString, int>> fields;
};

// Answers the translator's questions about names, attached files and field types from a fixed list
// of tables, comparing names by their fold::key so that CODE finds code.
class FakeContext : public dialect::Context {
public:
    // Only a reference to the syntax is kept, so the syntax must outlive the context. 通信マスタ is
    // listed first and spells its field No, which the field-spelling row relies on.
    explicit FakeContext(const db::Syntax& syntax)
        : syntax_(syntax) {
        using namespace schema;
        tables_ = {
            {"", "通信マスタ", {{"No", Integer}, {"TA", Text}}},
            {"", "電話番号", {{"code", Long}, {"no", Integer}, {"電話番号", Text}}},
            {"",
             "顧客マスタ",
             {{"code", Long}, {"名称", Text}, {"ふりがな", Text}, {"Email", Text}}},
            {"",
             "着信履歴",
             {{"日付", DateTime},
              {"code", Long},
              {"名称", Text},
              {"用件メモ", Memo},
              {"済", Boolean}}},
            {"", "w電話名称", {{"sname", Text}}},
            {"ext1", "コードマスタ", {{"kcode", Text}, {"code", Text}, {"sname", Text}}},
        };
    }
    // Tables are searched in order, each table name before its fields, and the first key match
    // wins. An empty string means unknown. NO therefore resolves to No from 通信マスタ, not to no from
    // 電話番号.
    QString canonicalName(const QString& name) const override {
        const QString key = fold::key(name);
        for (const FakeTable& t : tables_) {
            if (fold::key(t.name) == key) {
                return t.name;
            }
            for (const auto& f : t.fields) {
                if (fold::key(f.first) == key) {
                    return f.first;
                }
            }
        }
        return {};
    }
    // Only two paths are known, mapping to ext1 and main. Any other path sets error and returns
    // empty text, and the refusals test expects that text to surface.
    QString attach(const QString& path, QString* error) override {
        if (path == QLatin1String("/d/data.mdb")) {
            return QStringLiteral("ext1");
        }
        if (path == QLatin1String("/d/work.mdb")) {
            return QStringLiteral("main");
        }
        *error = QStringLiteral("no such file");
        return {};
    }
    // Asking for main also finds tables stored with an empty schema.
    QStringList columnsOf(const QString& schema, const QString& table) const override {
        QStringList out;
        for (const FakeTable& t : tables_) {
            if ((t.schema == schema || (schema == "main" && t.schema.isEmpty())) &&
                fold::key(t.name) == fold::key(table)) {
                for (const auto& f : t.fields) {
                    out << f.first;
                }
            }
        }
        return out;
    }
    // Looks only in the named tables, or in all tables when none are named, comparing table names
    // without schema. A field found nowhere gives -1, and so does a field found with differing
    // types. With no tables named, code is Long in 電話番号 but Text in コードマスタ, so it gives -1.
    int fieldType(const QString& field,
                  const QList<std::pair<QString, QString>>& tables) const override {
        const QString key = fold::key(field);
        int found = -1;
        for (const FakeTable& t : tables_) {
            bool named = tables.isEmpty();
            for (const auto& [s, n] : tables) {
                named = named || (fold::key(n) == fold::key(t.name));
            }
            for (const auto& f : t.fields) {
                if (named && fold::key(f.first) == key) {
                    if (found != -1 && found != f.second) {
                        return -1;
                    }
                    found = f.second;
                }
            }
        }
        return found;
    }
    const db::Syntax& syntax() const override { return syntax_; }

private:
    const db::Syntax& syntax_;
    QList<FakeTable> tables_;
};

// Shared by every test; FakeContext holds references to these.
const db::SqliteSyntax kSqlite;
const db::PgSyntax kPg;

} // namespace

class TestDialect : public QObject {
    Q_OBJECT

private slots:
    // Each statement as the screens write it, and what each engine runs.
    void statements_data() {
        QTest::addColumn<QString>("jet");
        QTest::addColumn<QString>("sqlite");
        QTest::addColumn<QString>("pg");

        // On PG only, text equality is wrapped in jpfold with the C collation. A select without
        // its own order gains ORDER BY rowid on both engines.
        QTest::newRow("lookup by text folds on the server")
            << "select * from 顧客マスタ where 名称 = ?"
            << R"(select * from "顧客マスタ" where "名称" = ? ORDER BY rowid)"
            << R"(select * from "顧客マスタ" where (jpfold("名称") COLLATE "C") = (jpfold(?) COLLATE "C") ORDER BY rowid)";
        QTest::newRow("numbers compare as they are")
            << "select * from 顧客マスタ where code = 5"
            << R"(select * from "顧客マスタ" where "code" = 5 ORDER BY rowid)"
            << R"(select * from "顧客マスタ" where "code" = 5 ORDER BY rowid)";
        // TOP n becomes a trailing LIMIT n. PG adds NULLS LAST to a descending order and NULLS
        // FIRST to an ascending one.
        QTest::newRow("TOP n, folded names, order by a number")
            << "select TOP 1 CODE from 顧客マスタ order by code DESC;"
            << R"(select "code" from "顧客マスタ" order by "code" DESC LIMIT 1)"
            << R"(select "code" from "顧客マスタ" order by "code" DESC NULLS LAST LIMIT 1)";
        QTest::newRow("text orders folded")
            << "select 名称 from 顧客マスタ order by ふりがな, code"
            << R"(select "名称" from "顧客マスタ" order by "ふりがな" , "code")"
            << R"(select "名称" from "顧客マスタ" order by (jpfold("ふりがな") COLLATE "C") NULLS FIRST , "code" NULLS FIRST)";
        // A #…# literal becomes quoted text on SQLite and a TIMESTAMP literal on PG. A compared
        // Boolean is first made non-Null, counting Null as false.
        QTest::newRow("date literal, Boolean never Null")
            << "select * from 着信履歴 where 日付 = #2026/12/01 09:00:00# and 済 = false"
            << R"(select * from "着信履歴" where "日付" = '2026-12-01 09:00:00' and (ifnull("済", 0) <> 0) = 0 ORDER BY rowid)"
            << R"(select * from "着信履歴" where "日付" = TIMESTAMP '2026-12-01 09:00:00' and coalesce("済", false) = false ORDER BY rowid)";
        // #26/12/01# is read as 2026 with midnight added, delete * loses its star, and a delete
        // gets no rowid order.
        QTest::newRow("two-digit year read year first")
            << "delete * from 着信履歴 where 日付 < #26/12/01#"
            << R"(delete from "着信履歴" where "日付" < '2026-12-01 00:00:00')"
            << R"(delete from "着信履歴" where "日付" < TIMESTAMP '2026-12-01 00:00:00')";
        // Outside a condition True is a plain value, with no Null guard.
        QTest::newRow("set True outside a condition")
            << "update 着信履歴 set 済 = True where code = ?"
            << R"(update "着信履歴" set "済" = 1 where "code" = ?)"
            << R"(update "着信履歴" set "済" = true where "code" = ?)";
        // & becomes jet_concat. SQLite keeps LIKE with the * wildcard, while PG calls jet_like
        // with every operand cast to text.
        QTest::newRow("like with the old wildcards, & reads Null as empty")
            << "select * from 着信履歴 where 用件メモ like '*' & ? & '*'"
            << R"(select * from "着信履歴" where "用件メモ" LIKE jet_concat('*' , ? , '*') ORDER BY rowid)"
            << R"(select * from "着信履歴" where jet_like(("用件メモ" )::text, ( jet_concat(VARIADIC ARRAY[('*' )::text, ( ? )::text, ( '*')::text]))::text) ORDER BY rowid)";
        QTest::newRow("not like")
            << "select code from 顧客マスタ where 名称 not like 'ｱ*'"
            << R"(select "code" from "顧客マスタ" where NOT ("名称" LIKE 'ｱ*') ORDER BY rowid)"
            << R"(select "code" from "顧客マスタ" where NOT (jet_like(("名称" )::text, ( 'ｱ*')::text)) ORDER BY rowid)";
        // The in '…' clause goes through attach, so コードマスタ is read as ext1. The insert gains an
        // explicit column list taken from w電話名称.
        QTest::newRow("another database's table by its path")
            << "insert into w電話名称 select sname from コードマスタ in '/d/data.mdb' where kcode "
               "= '電話名称' order by code;"
            << R"(insert into "w電話名称" ("sname") select "sname" from ext1."コードマスタ" where "kcode" = '電話名称' order by "code")"
            << R"(insert into "w電話名称" ("sname") select "sname" from ext1."コードマスタ" where (jpfold("kcode") COLLATE "C") = (jpfold('電話名称') COLLATE "C") order by (jpfold("code") COLLATE "C") NULLS FIRST)";
        // NO must take the spelling of 電話番号's own field, not the No that canonicalName finds
        // first.
        QTest::newRow("a field in its own table's spelling")
            << "insert into 電話番号 (code, NO, 電話番号) values (?, ?, ?)"
            << R"(insert into "電話番号" ( "code" , "no" , "電話番号" ) values ( ? , ? , ? ))"
            << R"(insert into "電話番号" ( "code" , "no" , "電話番号" ) values ( ? , ? , ? ))";
        // The target 日付 is a DateTime field, so PG casts the joined text to timestamp(0), while
        // SQLite stores the text as it is.
        QTest::newRow("a computed date-time stored as one")
            << "insert into 着信履歴 (code, 日付) select code, '2026/12/01' & ' 00:00:00' from "
               "顧客マスタ"
            << R"(insert into "着信履歴" ( "code" , "日付" ) select "code" , jet_concat('2026/12/01' , ' 00:00:00') from "顧客マスタ" ORDER BY rowid)"
            << R"(insert into "着信履歴" ( "code" , "日付" ) select "code" , CAST(jet_concat(VARIADIC ARRAY[('2026/12/01' )::text, ( ' 00:00:00')::text]) AS timestamp(0) without time zone) from "顧客マスタ" ORDER BY rowid)";
        QTest::newRow("count with a bracketed name")
            << "select count([名称]) as num from 顧客マスタ"
            << R"(select count ( "名称" ) as num from "顧客マスタ")"
            << R"(select count ( "名称" ) as num from "顧客マスタ")";
        // 用件1 is unknown to the context and stays unquoted. collate binary maps to BINARY on
        // SQLite and "C" on PG.
        QTest::newRow("grouped as stored")
            << "select 用件1 collate binary as 用件1, count(*) as n from 着信履歴 group by 1"
            << R"(select 用件1 COLLATE BINARY as 用件1 , count ( * ) as n from "着信履歴" group by 1)"
            << R"(select 用件1 COLLATE "C" as 用件1 , count ( * ) as n from "着信履歴" group by 1)";
        // Criteria with no statement around them translate as a bare expression, without the
        // trailing blank.
        QTest::newRow("a bare criteria text") << "済 = True "
                                              << R"((ifnull("済", 0) <> 0) = 1)"
                                              << R"(coalesce("済", false) = true)";
    }
    // Each row is translated once per syntax, each time with a fresh context. The SQL must match
    // exactly, spaces included; the expected text shows tokens rejoined with single spaces.
    void statements() {
        QFETCH(QString, jet);
        QFETCH(QString, sqlite);
        QFETCH(QString, pg);
        for (const auto& [syntax, expected] :
             {std::pair<const db::Syntax*, QString>{&kSqlite, sqlite}, {&kPg, pg}}) {
            FakeContext ctx(*syntax);
            const dialect::Translation tr = dialect::translate(jet, ctx);
            QVERIFY2(tr.ok, qPrintable(tr.error));
            QCOMPARE(tr.sql, expected);
        }
    }

    // Statements refused whole, on every engine, before anything runs.
    void refusals_data() {
        QTest::addColumn<QString>("jet");
        QTest::addColumn<QString>("words");
        QTest::newRow("a second statement after ;")
            << "delete * from 顧客マスタ; drop table 着信履歴"
            << "一度に実行できる文は一つ";
        QTest::newRow("open quote") << "select * from 顧客マスタ where 名称 = 'x"
                                    << "引用符";
        QTest::newRow("unreadable date") << "select * from 着信履歴 where 日付 = #2026/13/45#"
                                         << "読み取れません";
        // This error text comes from FakeContext::attach.
        QTest::newRow("unknown file") << "select * from コードマスタ in '/nowhere.mdb'"
                                      << "no such file";
    }
    // Every row must fail on both syntaxes, and each error must contain the row's words.
    void refusals() {
        QFETCH(QString, jet);
        QFETCH(QString, words);
        for (const db::Syntax* syntax :
             {static_cast<const db::Syntax*>(&kSqlite), static_cast<const db::Syntax*>(&kPg)}) {
            FakeContext ctx(*syntax);
            const dialect::Translation tr = dialect::translate(jet, ctx);
            QVERIFY(!tr.ok);
            QVERIFY2(tr.error.contains(words), qPrintable(tr.error));
        }
    }

    // An editable record set reads one table through its row identities.
    void keysetOfASimpleSelect() {
        // The keyset query keeps the select's where and order but fetches only rowid from the
        // single base table. code is Long, so PG adds NULLS FIRST without folding.
        FakeContext ctx(kPg);
        const dialect::Translation tr =
            dialect::translate("select * from 顧客マスタ where code > ? order by code", ctx);
        QVERIFY(tr.ok);
        QCOMPARE(tr.baseTable, QStringLiteral("顧客マスタ"));
        QCOMPARE(
            tr.keysetSql,
            QStringLiteral(
                R"(select rowid from "顧客マスタ" where "code" > ? order by "code" NULLS FIRST)"));
    }

    // '?' inside quotes is text, not a parameter.
    void serverParametersAreNumbered() {
        // Placeholders are numbered from left to right, and a ? inside single- or double-quoted
        // text is left alone.
        QCOMPARE(db::PgBackend::numberedParams(R"(select '?', "a?" from t where x = ? and y = ?)"),
                 QStringLiteral(R"(select '?', "a?" from t where x = $1 and y = $2)"));
    }
};

QTEST_GUILESS_MAIN(TestDialect)
#include "tst_dialect.moc"
