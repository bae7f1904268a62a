/*
 * Opens a desk's data and work databases on the PostgreSQL server that office.conf names, prepares
 * a new server, keeps the server's SQL functions in step with this program, and holds the mode the
 * maintenance screen shows. placeOf maps the desk's file paths to schemas: data to public, work to
 * a per-desk schema that openWork creates on first use. refreshFunctions fingerprints the shipped
 * function SQL, compares it with pg_proc, and on a difference rewrites the functions and rebuilds
 * the dependent indexes on a separate connection. openByPath decides between server and local
 * file. The mode is one function-local static, written by setCurrentMode and read by currentMode.
 */
#include "core/office.h"

#include "core/db/dialect.h"
#include "core/db/pg_backend.h"
#include "core/db/transfer.h"
#include "core/fold.h"
#include "core/pgfold.h"
#include "core/schema.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <libpq-fe.h>

namespace core::office {
namespace {

// Built on first call and shared by currentMode and setCurrentMode; it holds whatever was last
// set, or a default Mode with office false.
Mode& mode() {
    static Mode m;
    return m;
}

// For data: schema public, own path dataDb, and others maps the work file path to this desk's work
// schema. For work, the reverse: own work schema, and dataDb maps to public. Only the work place
// lists the shared tables.
db::PgBackend::Place placeOf(const QString& server, const Paths& paths, bool data) {
    db::PgBackend::Place p;
    p.conninfo = server;
    const QString work = workSchemaFor(paths.dataDir);
    p.schema = data ? QStringLiteral("public") : work;
    p.ownPath = data ? paths.dataDb : paths.workDb;
    p.others.insert(data ? paths.workDb : paths.dataDb, data ? work : QStringLiteral("public"));
    if (!data) {
        p.shared = kSharedWorkTables;
    }
    return p;
}

// The desk's scratch tables, made once per desk; unlogged, as scratch needs
// no crash safety. The catalogue comes from the local work file.
bool makeWorkSchema(db::Database& work, const QString& schemaName, const Paths& paths,
                    QString* error) {
    // All the DDL and the catalogue copy run in one transaction that is committed only at the end;
    // each early return leaves it uncommitted.
    db::Transaction tx(work);
    QStringList ddl;
    ddl << QStringLiteral("CREATE SCHEMA %1").arg(schema::quoteIdent(schemaName));
    for (const schema::Table* t : schema::tablesOf(schema::File::Work)) {
        // Shared tables live once in public for the whole office, so the desk's schema gets none.
        if (kSharedWorkTables.contains(t->name)) {
            continue;
        }
        for (QString s : schema::pgCreateStatements(*t)) {
            // "CREATE TABLE" is 12 characters, so only the head is swapped: "CREATE TABLE x (...)"
            // becomes "CREATE UNLOGGED TABLE x (...)". Index and other statements pass unchanged.
            if (s.startsWith(QLatin1String("CREATE TABLE"))) {
                s.replace(0, 12, QStringLiteral("CREATE UNLOGGED TABLE"));
            }
            ddl << s;
        }
    }
    if (!work.executeNative(ddl.join(QStringLiteral(";\n")))) {
        *error = work.lastError();
        return false;
    }
    // Catalogue rows are copied only when the local work file exists and opens. A null local skips
    // the copy without reporting openError, and the schema is still committed.
    if (QFileInfo::exists(paths.workDb)) {
        QString openError;
        auto local = db::Database::open(paths.workDb, &openError);
        qint64 rows = 0;
        if (local &&
            !db::copyTable(*local, work, QStringLiteral("テーブル更新情報"), &rows, error)) {
            return false;
        }
    }
    if (!tx.commit()) {
        *error = work.lastError();
        return false;
    }
    return true;
}

// Every function the program installs as the server's catalogue keeps it:
// its volatility, whether it is strict, and its body (prosrc: the text
// between the dollar quotes), as "name:volatility:strict:md5", sorted.
QString functionsFingerprint(const QString& sql, QStringList* names) {
    // Group 1 is the name, group 2 everything from the argument list up to AS (where volatility
    // and STRICT are looked for), group 3 the dollar-quote tag, and group 4 the body up to the
    // same tag closing. Example: "FUNCTION jpfold(t text) RETURNS text IMMUTABLE STRICT AS
    // $f$...$f$" gives "jpfold:i:true:<md5 of ...>".
    static const QRegularExpression def(
        QStringLiteral(
            R"(CREATE OR REPLACE FUNCTION\s+(\w+)\s*\((.*?)\bAS\s+\$(\w*)\$(.*?)\$\3\$)"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression stable(QStringLiteral(R"(\bSTABLE\b)"));
    static const QRegularExpression immutable(QStringLiteral(R"(\bIMMUTABLE\b)"));
    static const QRegularExpression strict(QStringLiteral(R"(\bSTRICT\b)"));
    QStringList parts;
    for (auto it = def.globalMatch(sql); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString head = m.captured(2);
        // The letters are pg_proc.provolatile's codes, and IMMUTABLE is tested first. The strict
        // part spells "true"/"false" as proisstrict::text prints them.
        const QString volatility = head.contains(immutable) ? QStringLiteral("i")
                                   : head.contains(stable)  ? QStringLiteral("s")
                                                            : QStringLiteral("v");
        parts << QStringList{m.captured(1), volatility,
                             head.contains(strict) ? QStringLiteral("true")
                                                   : QStringLiteral("false"),
                             QString::fromLatin1(QCryptographicHash::hash(m.captured(4).toUtf8(),
                                                                          QCryptographicHash::Md5)
                                                     .toHex())}
                     .join(QLatin1Char(':'));
        // Each name is kept once; the list feeds the IN filter of the server query.
        if (!names->contains(m.captured(1))) {
            *names << m.captured(1);
        }
    }
    // Sorted so that the joined text can be compared as one string with the server's ordered
    // aggregate.
    parts.sort();
    return parts.join(QLatin1Char(','));
}

} // namespace

bool refreshFunctions(db::Database& server, bool* replaced, QString* error) {
    *replaced = false;
    // The fingerprint covers both the fold functions and the row-version function, which are
    // installed together.
    const QString sql = fold::pgFunctionsSql() + schema::pgRowVersionFunctionSql();
    QStringList names;
    const QString wanted = functionsFingerprint(sql, &names);
    QStringList quoted;
    for (const QString& n : names) {
        quoted << dialect::quoteText(n);
    }
    // The same "name:volatility:strict:md5" text is built from pg_proc in the current schema.
    // prosrc is the body between the dollar quotes, so its md5 matches the hash taken above. A
    // function missing on the server makes the strings differ.
    const QVariant have = server.nativeScalar(
        QStringLiteral(
            "SELECT string_agg(f, ',' ORDER BY f COLLATE \"C\") FROM (SELECT proname || "
            "':' || provolatile::text || ':' || proisstrict::text || ':' || md5(prosrc) AS f "
            "FROM pg_proc WHERE pronamespace = current_schema()::regnamespace AND "
            "proname IN (%1)) p")
            .arg(quoted.join(QStringLiteral(", "))));
    // string_agg over no rows is also NULL, so NULL counts as a failure only when the connection
    // reports an error.
    if (have.isNull() && !server.lastError().isEmpty()) {
        *error = server.lastError();
        return false;
    }
    if (have.toString() == wanted) {
        return true;
    }
    // On a connection of its own: a connection that has read a table keeps
    // its index expressions with the old function's body inlined, and would
    // build the index again with it. The rebuild tells every connection,
    // other desks' included, to read the index afresh.
    auto fresh = server.another(error);
    if (!fresh) {
        return false;
    }
    // The functions and the reindex are committed together, so other connections see either the
    // old pair or the new one.
    db::Transaction tx(*fresh);
    if (!tx.active()) {
        *error = tx.begun().message();
        return false;
    }
    // The indexes of this schema's tables over jpfold() hold what the old
    // function gave; those of the tables this role owns are built again.
    static const char* const reindex = R"SQL(
DO $rbcti$ DECLARE i regclass; BEGIN
    FOR i IN SELECT x.indexrelid::regclass FROM pg_index x JOIN pg_class c ON c.oid = x.indrelid
             WHERE c.relnamespace = current_schema()::regnamespace
               AND pg_has_role(c.relowner, 'USAGE')
               AND pg_get_indexdef(x.indexrelid) LIKE '%jpfold(%'
    LOOP
        EXECUTE 'REINDEX INDEX ' || i::text;
    END LOOP;
END $rbcti$;
)SQL";
    // Only indexes in this schema whose definition mentions jpfold( and whose table owner the
    // current role has USAGE of are rebuilt.
    if (db::Status st = fresh->executeNative(sql + QString::fromUtf8(reindex)); !st) {
        *error = st.message();
        return false;
    }
    if (db::Status st = tx.commit(); !st) {
        *error = st.message();
        return false;
    }
    *replaced = true;
    return true;
}

QString serverOf(const QString& dataDir, QString* error) {
    // Each line is trimmed. When several start with "server=", the last one wins, and mid(7) drops
    // that prefix.
    QFile f(QDir(dataDir).filePath(kConfName));
    if (!f.exists()) {
        return {};
    }
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("%1 を読めません: %2").arg(f.fileName(), f.errorString());
        return {};
    }
    QString server;
    for (const QString& raw : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1String("server="))) {
            server = line.mid(7).trimmed();
        }
    }
    // A present file without a server line is an error, unlike a missing file, which returns empty
    // with no error.
    if (server.isEmpty()) {
        *error = QStringLiteral("%1 に server= の行がありません。").arg(f.fileName());
        return {};
    }
    char* parseError = nullptr;
    // libpq checks the syntax of both key=value strings and URIs. The parse message it returns is
    // freed with PQfreemem.
    PQconninfoOption* opts = PQconninfoParse(server.toUtf8().constData(), &parseError);
    if (!opts) {
        *error = QStringLiteral("%1 の server= を読めません: %2")
                     .arg(f.fileName(), QString::fromUtf8(parseError).trimmed());
        PQfreemem(parseError);
        return {};
    }
    bool password = false;
    // A password keyword with a non-empty value, in either form, refuses the file; the option
    // array is freed before the refusal.
    for (PQconninfoOption* o = opts; o->keyword; ++o) {
        password = password || (qstrcmp(o->keyword, "password") == 0 && o->val && *o->val);
    }
    PQconninfoFree(opts);
    if (password) {
        *error = QStringLiteral("%1 にパスワードを書かないでください。パスワードは "
                                "~/.pgpass (libpq のパスワードファイル) に置きます。")
                     .arg(f.fileName());
        return {};
    }
    return server;
}

QString workSchemaFor(const QString& dataDir) {
    // Hashing the host name with the absolute data directory gives a name that is stable across
    // starts and distinct per PC and per directory: "work_" plus 12 lowercase hex digits, 17
    // characters.
    const QByteArray id =
        (QSysInfo::machineHostName() + QLatin1Char('\n') + QFileInfo(dataDir).absoluteFilePath())
            .toUtf8();
    return QStringLiteral("work_") +
           QString::fromLatin1(
               QCryptographicHash::hash(id, QCryptographicHash::Sha1).toHex().left(12));
}

std::unique_ptr<db::Database> openData(const QString& server, const Paths& paths, QString* error) {
    auto b = db::PgBackend::connect(placeOf(server, paths, true), error);
    if (!b) {
        return nullptr;
    }
    auto data = db::Database::onBackend(std::move(b));
    // A database without 自社情報 is taken as not prepared by init.
    if (!data->hasTable(QStringLiteral("自社情報"))) {
        *error = QStringLiteral("サーバー %1 のデータベースはこのシステムのものではありません "
                                "(ctioffice init で用意してください)。")
                     .arg(db::PgBackend::describe(server));
        return nullptr;
    }
    return data;
}

std::unique_ptr<db::Database> openWork(const QString& server, const Paths& paths, QString* error) {
    auto place = placeOf(server, paths, false);
    auto b = db::PgBackend::connect(place, error);
    if (!b) {
        return nullptr;
    }
    auto work = db::Database::onBackend(std::move(b));
    // A missing w着信表示 marks the desk's first start on this server, and the schema is made then.
    if (!work->hasTable(QStringLiteral("w着信表示"))) {
        QString why;
        if (!makeWorkSchema(*work, place.schema, paths, &why)) {
            *error = QStringLiteral("サーバー %1 に作業用スキーマ %2 を作れません: %3")
                         .arg(db::PgBackend::describe(server), place.schema, why);
            return nullptr;
        }
    }
    return work;
}

bool initServer(db::Database& server, const QString& shippedDir, const QString& deskRole,
                QString* error) {
    const QString where = server.location();
    // Any table at all refuses the database. The message names the first space-separated word of
    // the location.
    if (!server.tableNames().isEmpty()) {
        *error = QStringLiteral("データベース %1 には既にテーブルがあります。init "
                                "は空のデータベースにだけ行います。")
                     .arg(where.section(QLatin1Char(' '), 0, 0));
        return false;
    }
    auto shippedData = db::Database::open(QDir(shippedDir).filePath(kDataDbName), error);
    if (!shippedData) {
        return false;
    }
    auto shippedWork = db::Database::open(QDir(shippedDir).filePath(kWorkDbName), error);
    if (!shippedWork) {
        return false;
    }
    // The server holds the data file's tables and the office's hints.
    auto tables = schema::tablesOf(schema::File::Data);
    for (const QString& shared : kSharedWorkTables) {
        tables.push_back(schema::find(schema::File::Work, shared));
    }
    db::Transaction tx(server);
    if (!tx.active()) {
        *error = server.lastError();
        return false;
    }
    QStringList ddl;
    // The functions come first because the table statements that follow can build indexes over
    // jpfold().
    ddl << fold::pgFunctionsSql() << schema::pgRowVersionFunctionSql();
    for (const schema::Table* t : tables) {
        ddl << schema::pgCreateStatements(*t).join(QStringLiteral(";\n")) + QLatin1Char(';');
    }
    if (!server.executeNative(ddl.join(QLatin1Char('\n')))) {
        *error = QStringLiteral("テーブルを作れません: ") + server.lastError();
        return false;
    }
    // A new server starts with the reference rows, never with the shipped
    // file's customers, numbers or calls.
    static const QStringList own = {QStringLiteral("顧客マスタ"), QStringLiteral("電話番号"),
                                    QStringLiteral("着信履歴")};
    // Every other table gets its rows from the shipped file its catalogue entry belongs to.
    for (const schema::Table* t : tables) {
        if (own.contains(t->name)) {
            continue;
        }
        db::Database& from = t->file == schema::File::Data ? *shippedData : *shippedWork;
        qint64 rows = 0;
        if (!db::copyTable(from, server, t->name, &rows, error)) {
            return false;
        }
    }
    // The role name is quoted as a text literal for the pg_roles lookup and as an identifier in
    // the grants. CREATE on the database lets a desk make its own work schema, and revoking
    // PUBLIC's rights on public leaves the granted role as the route in.
    const QString role = schema::quoteIdent(deskRole);
    const QString grants =
        QStringLiteral(
            "DO $r$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = %1) THEN "
            "CREATE ROLE %2 NOLOGIN; END IF; END $r$;\n"
            "REVOKE ALL ON SCHEMA public FROM PUBLIC;\n"
            "GRANT USAGE ON SCHEMA public TO %2;\n"
            "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %2;\n"
            "GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA public TO %2;\n"
            "GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA public TO %2;\n"
            "GRANT CONNECT, CREATE ON DATABASE %3 TO %2;\n")
            .arg(dialect::quoteText(deskRole), role,
                 schema::quoteIdent(
                     server.scalar(QStringLiteral("select current_database()")).toString()));
    if (!server.executeNative(grants)) {
        *error = QStringLiteral("権限を設定できません: ") + server.lastError();
        return false;
    }
    if (!tx.commit()) {
        *error = server.lastError();
        return false;
    }
    return true;
}

std::unique_ptr<db::Database> openByPath(const QString& path, QString* error) {
    const QFileInfo file(path);
    // The trailing slash keeps the directory form Paths::forDataDir and serverOf receive.
    const QString dir = file.absolutePath() + QLatin1Char('/');
    QString confError;
    const QString server = serverOf(dir, &confError);
    if (!confError.isEmpty()) {
        *error = confError;
        return nullptr;
    }
    if (!server.isEmpty()) {
        const Paths p = Paths::forDataDir(dir);
        // The work file name must match exactly, while the data file name matches in any case. Any
        // other name, or no server, opens the local file.
        if (file.fileName() == kWorkDbName) {
            return openWork(server, p, error);
        }
        if (file.fileName().compare(kDataDbName, Qt::CaseInsensitive) == 0) {
            return openData(server, p, error);
        }
    }
    return db::Database::open(path, error);
}

QString lineServiceNote(db::Database& data) {
    // Newest 最終確認 first; only the first row is read.
    db::Recordset rs = data.openRecordset(
        QStringLiteral("select ホスト名, 最終確認 from 回線サービス order by 最終確認 DESC"));
    QString text = QStringLiteral("事務所モードでは、着信は回線サービス (ctiline) が受けます。");
    if (!rs.isOpen() || rs.eof()) {
        return text + QStringLiteral("回線サービスからの応答はまだありません。");
    }
    return text + QStringLiteral("最後の応答: %1 (%2)")
                      .arg(rs.field(QStringLiteral("ホスト名")).toString(),
                           rs.field(QStringLiteral("最終確認"))
                               .toDateTime()
                               .toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")));
}

Mode currentMode() {
    return mode();
}

void setCurrentMode(const Mode& m) {
    mode() = m;
}

} // namespace core::office
