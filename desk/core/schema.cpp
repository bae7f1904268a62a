/*
 * Declares the table catalogue for the desk's three database files and turns it into DDL for
 * SQLite and PostgreSQL. build() assembles every table once, and tables() keeps the result in a
 * static. Later fields, a settings sound field and a rowversion column on edited tables, are added
 * in passes after the lists. tablesOf() and find() look tables up by file and name.
 * createStatements() emits SQLite tables with JPFOLD-collated text, numbered indexes and a trigger
 * that bumps rowversion. pgCreateStatements() emits the PostgreSQL form with a rowid identity,
 * indexes over jpfold() and a trigger that calls rbcti_rowversion(), which
 * pgRowVersionFunctionSql() must create first.
 */
#include "core/schema.h"

#include <QRegularExpression>

namespace core::schema {
namespace {

// These short builders keep each field on one line in build(); only T() takes a size, the others
// pass 0.
Field T(const char* n, int size) {
    return {QString::fromUtf8(n), Text, size};
}
Field M(const char* n) {
    return {QString::fromUtf8(n), Memo, 0};
}
Field L(const char* n) {
    return {QString::fromUtf8(n), Long, 0};
}
Field I(const char* n) {
    return {QString::fromUtf8(n), Integer, 0};
}
Field B(const char* n) {
    return {QString::fromUtf8(n), Boolean, 0};
}
Field D(const char* n) {
    return {QString::fromUtf8(n), DateTime, 0};
}
// One index: its column names in key order.
QStringList idx(std::initializer_list<const char*> names) {
    QStringList l;
    for (const char* n : names) {
        l << QString::fromUtf8(n);
    }
    return l;
}

// The fields of the incoming-call list; its sort twin shares them.
std::vector<Field> incomingCallFields() {
    // Both incoming-call work tables are built from this list, so a field added here reaches both,
    // and the rowversion pass treats them alike.
    return {L("code"),         D("日付時間"), D("日付"),      D("時間"),
            T("電話番号", 20), T("名称", 50), T("用件1", 50), T("用件2", 50),
            M("用件メモ"),     T("担当", 20), B("済"),        B("新規")};
}

std::vector<Field> customerFields() {
    return {L("code"),       T("名称", 50), T("ふりがな", 50), T("郵便番号", 10), T("住所1", 100),
            T("住所2", 100), T("敬称", 20), T("Email", 100),   M("顧客メモ")};
}

// The push order is the order that tables() and tablesOf() return.
std::vector<Table> build() {
    std::vector<Table> t;
    // Data database.
    t.push_back({File::Data,
                 "顧客マスタ",
                 customerFields(),
                 {idx({"code"}), idx({"名称"}), idx({"ふりがな", "code", "名称"})}});
    t.push_back({File::Data,
                 "電話番号",
                 {L("code"), I("no"), T("名称", 50), T("電話名称", 20), T("電話番号", 20)},
                 {idx({"電話番号"}), idx({"名称"}), idx({"code"})}});
    t.push_back({File::Data,
                 "着信履歴",
                 {D("日付"), L("code"), T("名称", 50), T("電話番号", 20), T("担当", 20),
                  T("用件1", 50), T("用件2", 50), M("用件メモ"), B("済")},
                 {idx({"日付"}), idx({"名称"}), idx({"電話番号"}), idx({"code", "日付"})}});
    t.push_back({File::Data,
                 "コードマスタ",
                 {T("kcode", 10), T("code", 2), T("sname", 50), I("Cnt")},
                 {idx({"kcode", "code"})}});
    t.push_back(
        {File::Data,
         "自社情報",
         {
             T("年号", 10), B("yubinlocalEriaSw"), T("YubinLocalEria", 50), B("着信認識"),
             B("担当登録"), B("敬称登録"), B("用件1登録"), B("用件2登録"), B("電話名称登録"),
             T("履歴自動削除", 20), T("着信読込", 20), T("着信フォーム", 20), B("着信サウンド"),
             T("着信サウンドパス", 255), T("TA", 50), T("NAdapter", 50), T("パリティ", 10),
             I("データビット"), L("ボーレート"), I("ポート番号"), I("ストップビット"),
             I("受信モード"), T("Version", 10),
             // ---- 2.19: line sources beside the serial adapters ----
             // The modem's initialisation (commands separated by blanks).
             T("モデム初期化", 255),
             // The IP phone line: registrar host and port, the
             // extension's user name, registering or only listening,
             // and the local port (0: any). The password is kept in a
             // file of its own, never in the database.
             T("SIPサーバー", 100), L("SIPポート"), T("SIPユーザー", 50), B("SIP登録"),
             L("SIP待受ポート"),
             // ---- end of 2.19 ----
         },
         {}});
    t.push_back({File::Data,
                 "通信マスタ",
                 {I("No"), T("TA", 50), T("NAdapter", 50), T("パリティ", 10), I("データビット"),
                  L("ボーレート"), I("ポート番号"), I("ストップビット")},
                 {}});
    t.push_back(
        {File::Data, "都道府県", {I("都道府県コード"), T("都道府県", 10), T("かな", 20)}, {}});

    // Work database.
    t.push_back({File::Work, "w着信表示", incomingCallFields(), {}});
    t.push_back({File::Work, "w着信表示ソート", incomingCallFields(), {}});
    t.push_back({File::Work, "w電話番号", {T("電話名称", 20), T("電話番号", 20)}, {}});
    t.push_back({File::Work, "w電話名称", {T("sname", 50)}, {}});
    t.push_back({File::Work,
                 "w着信履歴",
                 {B("チェック"), L("code"), D("日付時間"), D("日付"), T("時間", 8), T("名称", 50),
                  T("用件1", 50), T("用件2", 50), M("用件メモ"), T("担当", 20), B("済")},
                 {}});
    {
        // The work copy of the customer list repeats the master's fields in the same order, with
        // the check column last.
        auto f = customerFields();
        f.push_back(B("チェック"));
        t.push_back({File::Work, "w顧客マスタ", f, {}});
    }
    t.push_back({File::Work,
                 "wタックシール印刷",
                 {L("code"), T("郵便番号", 10), T("名称", 80), T("住所1", 100), T("住所2", 100)},
                 {}});
    {
        // autoNumber turns this Long into INTEGER PRIMARY KEY AUTOINCREMENT for SQLite and into an
        // identity column for PostgreSQL.
        Field row = L("行番号");
        row.autoNumber = true;
        t.push_back({File::Work,
                     "wコードマスタ",
                     {row, T("code", 2), T("sname", 50), I("Cnt"), B("チェック")},
                     {}});
    }
    t.push_back({File::Work, "w顧客参照", {L("code"), T("名称", 50), T("住所1", 100)}, {}});
    t.push_back({File::Work,
                 "RbHint",
                 {T("FormName", 50), T("CtlName", 50), T("FormTitle", 100), M("Contents")},
                 {idx({"FormName", "CtlName"})}});
    t.push_back({File::Work,
                 "テーブル更新情報",
                 {T("テーブル名", 50), T("フィールド名", 50), I("型"), I("長さ"), B("存在")},
                 {idx({"テーブル名", "フィールド名"})}});
    t.push_back({File::Work, "更新テーブル名", {T("テーブル名", 50)}, {}});

    // Postal dictionary.
    t.push_back({File::Postal,
                 "郵便番号",
                 {T("番号", 7), T("県かな", 20), T("市町村かな", 60), T("町名かな", 100),
                  T("県漢字", 10), T("市町村漢字", 40), T("町名漢字", 100)},
                 {idx({"番号"}), idx({"県漢字", "市町村漢字"}), idx({"市町村かな"})}});
    t.push_back({File::Postal,
                 "市町村名",
                 {T("県漢字", 10), T("市町村かな", 60), T("市町村漢字", 40)},
                 {}});
    t.push_back({File::Postal, "町名", {T("町名漢字", 100), T("町名かな", 100)}, {}});

    // ---- 2.19: nuisance callers and the call log's automatic deletion.
    // Tables of this block are created by the upgrade on older data files
    // (addedTables()); the settings field is added through the catalogue.
    t.push_back({File::Data,
                 "迷惑電話",
                 {T("電話番号", 20), T("メモ", 255), D("登録日時")},
                 {idx({"電話番号"})}});
    t.push_back({File::Data,
                 "履歴自動削除記録",
                 {D("実行日時"), T("期間", 20), L("件数")},
                 {idx({"実行日時"})}});
    // The field is appended by a pass rather than listed above, so it comes last in the settings
    // table, after every listed field.
    for (Table& table : t) {
        if (table.file == File::Data && table.name == QStringLiteral("自社情報")) {
            // "警告音" (or Null): the warning sound; "無音": silence.
            table.fields.push_back(T("迷惑電話サウンド", 10));
        }
    }
    // ---- end of 2.19
    // ---- 2.20: a version on every row the desks edit, so that no desk
    // writes over a change another desk made since it showed the row. The
    // incoming-call list and the customer list keep the version of each row
    // they show.
    for (Table& table : t) {
        // A static inside the loop, built only once.
        static const QStringList edited = {
            QStringLiteral("顧客マスタ"),   QStringLiteral("電話番号"), QStringLiteral("着信履歴"),
            QStringLiteral("コードマスタ"), QStringLiteral("自社情報"), QStringLiteral("迷惑電話")};
        // Only the data-file tables get a field flagged rowVersion, which alone draws the
        // triggers. The three work tables get a plain Long of the same name, which holds a shown
        // row's version with no trigger.
        if (table.file == File::Data && edited.contains(table.name)) {
            Field v = L("rowversion");
            v.rowVersion = true;
            table.fields.push_back(v);
        } else if (table.file == File::Work && (table.name == QStringLiteral("w着信表示") ||
                                                table.name == QStringLiteral("w着信表示ソート") ||
                                                table.name == QStringLiteral("w顧客マスタ"))) {
            table.fields.push_back(L("rowversion"));
        }
    }
    // ---- 2.20: the line service of an office. Each PC running it keeps
    // one row, stamped at every beat, so the settings screen can say which
    // PC serves the line and when it was last heard from.
    t.push_back(
        {File::Data, "回線サービス", {T("ホスト名", 100), D("最終確認")}, {idx({"ホスト名"})}});
    // ---- end of 2.20
    return t;
}

} // namespace

// These names must match names pushed in build() exactly, since they are compared as strings.
const QStringList& addedTables() {
    static const QStringList names{QStringLiteral("迷惑電話"), QStringLiteral("履歴自動削除記録"),
                                   QStringLiteral("回線サービス")};
    return names;
}

// Built on first call and never changed afterwards, so the pointers from tablesOf() and find()
// stay valid for the whole run.
const std::vector<Table>& tables() {
    static const std::vector<Table> all = build();
    return all;
}

std::vector<const Table*> tablesOf(File file) {
    std::vector<const Table*> out;
    for (const Table& t : tables()) {
        if (t.file == file) {
            out.push_back(&t);
        }
    }
    return out;
}

// The name comparison is exact and case-sensitive; the result is null when no table matches.
const Table* find(File file, const QString& name) {
    for (const Table& t : tables()) {
        if (t.file == file && t.name == name) {
            return &t;
        }
    }
    return nullptr;
}

// The first flagged field, or null; a null makes both trigger builders return an empty list.
const Field* rowVersionField(const Table& table) {
    for (const Field& f : table.fields) {
        if (f.rowVersion) {
            return &f;
        }
    }
    return nullptr;
}

// The trigger fires only when an UPDATE left the version as it was: an old 4 becomes 5. A write
// that sets a new version keeps it. The trigger's own UPDATE changes the version, so its WHEN test
// fails on that row and no second bump follows.
QStringList rowVersionStatements(const Table& table) {
    if (!rowVersionField(table)) {
        return {};
    }
    // A write that sets the version itself (a copy of rows) keeps it. A row
    // of an older file reads Null, which counts as 0.
    const QString t = quoteIdent(table.name);
    const QString v = quoteIdent(kRowVersion);
    return {QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER UPDATE ON %2 FOR EACH ROW "
                           "WHEN NEW.%3 IS OLD.%3 BEGIN UPDATE %2 SET %3 = coalesce(OLD.%3, 0) "
                           "+ 1 WHERE rowid = NEW.rowid; END")
                .arg(quoteIdent(table.name + QStringLiteral("_rowversion")), t, v)};
}

// IS NOT DISTINCT FROM treats two Nulls as equal, as SQLite's IS does. The trigger assigns NEW
// before the row is written, so no second UPDATE is needed.
QString pgRowVersionFunctionSql() {
    return QStringLiteral(
        "CREATE OR REPLACE FUNCTION rbcti_rowversion() RETURNS trigger LANGUAGE plpgsql AS $f$\n"
        "BEGIN\n"
        "  IF NEW.rowversion IS NOT DISTINCT FROM OLD.rowversion THEN\n"
        "    NEW.rowversion := coalesce(OLD.rowversion, 0) + 1;\n"
        "  END IF;\n"
        "  RETURN NEW;\n"
        "END $f$;\n");
}

// The trigger has the same name as the SQLite trigger, and CREATE OR REPLACE lets the statement
// run again over an existing one.
QStringList pgRowVersionStatements(const Table& table) {
    if (!rowVersionField(table)) {
        return {};
    }
    return {
        QStringLiteral("CREATE OR REPLACE TRIGGER %1 BEFORE UPDATE ON %2 FOR EACH ROW "
                       "EXECUTE FUNCTION rbcti_rowversion()")
            .arg(quoteIdent(table.name + QStringLiteral("_rowversion")), quoteIdent(table.name))};
}

QString columnDecl(int type, int size, bool autoNumber) {
    // Declared names are chosen so that SQLite's affinity keeps each value as
    // written (no "MEMO" that would turn a memo of digits into a number) and
    // so that typeOfDecl() can give the type code back.
    switch (type) {
    case Boolean:
        return QStringLiteral("BOOLEAN");
    case Byte:
        return QStringLiteral("BYTE");
    case Integer:
        return QStringLiteral("SMALLINT");
    case Long:
        // autoNumber counts only for Long; every other type ignores it.
        return autoNumber ? QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")
                          : QStringLiteral("INTEGER");
    case Currency:
        return QStringLiteral("CURRENCY");
    case Single:
        return QStringLiteral("FLOAT");
    case Double:
        return QStringLiteral("DOUBLE");
    case DateTime:
        return QStringLiteral("DATETIME");
    case LongBinary:
        return QStringLiteral("LONGBINARY");
    case Memo:
        return QStringLiteral("LONGTEXT COLLATE JPFOLD");
    case Text:
    default:
        // A size of 0 or less gives 255. For example, T("名称", 50) gives VARCHAR(50) COLLATE
        // JPFOLD.
        return QStringLiteral("VARCHAR(%1) COLLATE JPFOLD").arg(size > 0 ? size : 255);
    }
}

// Works as the inverse of columnDecl(): "varchar(50) collate jpfold" becomes upper case and gives
// Text, 50. The autonumber declaration starts with INTEGER, so it reads back as Long, with the
// autonumber not recovered. Any unknown declaration reads as Text with size 0.
TypeAndSize typeOfDecl(const QString& decl) {
    const QString d = decl.trimmed().toUpper();
    static const QRegularExpression sized(QStringLiteral(R"(^VARCHAR\s*\(\s*(\d+)\s*\))"));
    if (auto m = sized.match(d); m.hasMatch()) {
        return {Text, m.captured(1).toInt()};
    }
    if (d.startsWith(QLatin1String("BOOLEAN")))
        return {Boolean, 0};
    if (d.startsWith(QLatin1String("BYTE")))
        return {Byte, 0};
    if (d.startsWith(QLatin1String("SMALLINT")))
        return {Integer, 0};
    if (d.startsWith(QLatin1String("INTEGER")))
        return {Long, 0};
    if (d.startsWith(QLatin1String("CURRENCY")))
        return {Currency, 0};
    if (d.startsWith(QLatin1String("FLOAT")))
        return {Single, 0};
    if (d.startsWith(QLatin1String("DOUBLE")))
        return {Double, 0};
    if (d.startsWith(QLatin1String("DATETIME")))
        return {DateTime, 0};
    if (d.startsWith(QLatin1String("LONGBINARY")))
        return {LongBinary, 0};
    if (d.startsWith(QLatin1String("LONGTEXT")))
        return {Memo, 0};
    return {Text, 0};
}

// Embedded quotes are doubled: a"b becomes "a""b".
QString quoteIdent(const QString& name) {
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QStringList createStatements(const Table& table) {
    QStringList cols;
    for (const Field& f : table.fields) {
        cols << quoteIdent(f.name) + QLatin1Char(' ') + columnDecl(f.type, f.size, f.autoNumber);
    }
    QStringList out;
    // Every index is named after its table with a running number, so the names are unique within a
    // file.
    out << QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteIdent(table.name), cols.join(", "));
    int n = 0;
    for (const QStringList& index : table.indexes) {
        QStringList q;
        for (const QString& c : index) {
            q << quoteIdent(c);
        }
        out << QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                   .arg(quoteIdent(table.name + QStringLiteral("_ix%1").arg(++n)),
                        quoteIdent(table.name), q.join(", "));
    }
    out << rowVersionStatements(table);
    return out;
}

// Byte and Integer both map to smallint, so the two types cannot be told apart on this side.
// timestamp(0) keeps whole seconds only.
QString pgColumnDecl(int type, int size, bool autoNumber) {
    switch (type) {
    case Boolean:
        return QStringLiteral("boolean");
    case Byte:
    case Integer:
        return QStringLiteral("smallint");
    case Long:
        return autoNumber ? QStringLiteral("integer GENERATED BY DEFAULT AS IDENTITY")
                          : QStringLiteral("integer");
    case Currency:
        return QStringLiteral("numeric(19,4)");
    case Single:
        return QStringLiteral("real");
    case Double:
        return QStringLiteral("double precision");
    case DateTime:
        return QStringLiteral("timestamp(0) without time zone");
    case LongBinary:
        return QStringLiteral("bytea");
    case Memo:
        return QStringLiteral("text");
    case Text:
    default:
        return QStringLiteral("varchar(%1)").arg(size > 0 ? size : 255);
    }
}

QStringList pgCreateStatements(const Table& table) {
    QStringList cols;
    // PostgreSQL has no implicit rowid, so each table gets one. The paged model's rowid queries
    // use it, and GENERATED ALWAYS refuses values that inserts supply.
    cols << QStringLiteral("rowid bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY");
    for (const Field& f : table.fields) {
        cols << quoteIdent(f.name) + QLatin1Char(' ') + pgColumnDecl(f.type, f.size, f.autoNumber);
    }
    QStringList out;
    out << QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteIdent(table.name), cols.join(", "));
    out << pgIndexStatements(table);
    return out;
}

QStringList pgIndexNames(const Table& table) {
    QStringList out;
    // The names follow the same table_ixN pattern as the SQLite indexes; they are quoted only
    // where they are used.
    for (qsizetype n = 1; n <= qsizetype(table.indexes.size()); ++n) {
        out << table.name + QStringLiteral("_ix%1").arg(n);
    }
    return out;
}

QStringList pgIndexStatements(const Table& table) {
    const QStringList names = pgIndexNames(table);
    QStringList out;
    int n = 0;
    for (const QStringList& index : table.indexes) {
        QStringList q;
        for (const QString& c : index) {
            // A column name that is not among the fields counts as Text. If a name repeats, its
            // last field decides.
            int type = Text;
            for (const Field& f : table.fields) {
                if (f.name == c) {
                    type = f.type;
                }
            }
            // Text is looked up folded: the index holds what jpfold() gives.
            // Null first, as orderings put it.
            q << (type == Text || type == Memo
                      ? QStringLiteral("(jpfold(%1) COLLATE \"C\") NULLS FIRST").arg(quoteIdent(c))
                      : quoteIdent(c) + QStringLiteral(" NULLS FIRST"));
        }
        out << QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                   .arg(quoteIdent(names[n++]), quoteIdent(table.name), q.join(", "));
    }
    // The trigger comes after the indexes and needs rbcti_rowversion() to exist already.
    out << pgRowVersionStatements(table);
    return out;
}

} // namespace core::schema
