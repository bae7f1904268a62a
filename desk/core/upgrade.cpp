#include "core/upgrade.h"

#include "core/db/database.h"
#include "core/fold.h"
#include "core/office.h"
#include "core/schema.h"

namespace core {

bool isCurrentSchema(db::Database& data) {
    const db::TableDef def = data.tableDef(QStringLiteral("自社情報"));
    bool hasVersion = false;
    for (const db::FieldDef& f : def.fields()) {
        if (fold::key(f.name) == fold::key(u"Version")) {
            hasVersion = true;
        }
    }
    if (!hasVersion) {
        return false;
    }
    db::Recordset rs = data.openRecordset(QStringLiteral("select * from 自社情報"));
    return rs.isOpen() && !rs.eof() &&
           rs.field(QStringLiteral("Version")).toString() == schema::kVersion;
}

namespace {

// False when a field could not be worked out or made: the file is then
// left unstamped, so the next start tries again.
bool addMissingFields(db::Database& data, db::Database& work) {
    if (!work.execute(QStringLiteral("delete * from 更新テーブル名")) ||
        !work.execute(QStringLiteral("insert into 更新テーブル名 (テーブル名) select distinct "
                                     "テーブル名 from テーブル更新情報 "))) {
        return false;
    }

    QStringList tables;
    for (db::Recordset rs = work.openRecordset(QStringLiteral("select * from 更新テーブル名"));
         !rs.eof(); rs.moveNext()) {
        tables << rs.field(QStringLiteral("テーブル名")).toString();
    }

    // All fields of one start-up are added together or not at all, so that a
    // killed process leaves the file as it was.
    db::Transaction tx(data);
    for (const QString& table : tables) {
        if (!work.execute(QStringLiteral("update テーブル更新情報 set 存在 = False"))) {
            return false;
        }
        db::TableDef def = data.tableDef(table);
        if (!def.exists()) {
            continue; // the upgrade never creates a table
        }
        for (const db::FieldDef& f : def.fields()) {
            db::Recordset row = work.openRecordset(
                QStringLiteral(
                    "select * from テーブル更新情報 where テーブル名 = ? and フィールド名 = ?"),
                db::Recordset::Kind::Dynaset, {table, f.name});
            if (row.isOpen() && !row.eof()) {
                if (!row.edit() || !row.setField(QStringLiteral("存在"), true) || !row.update()) {
                    return false;
                }
            }
        }
        db::Recordset missing = work.openRecordset(
            QStringLiteral("select * from テーブル更新情報 where テーブル名 = ? and 存在 = False"),
            db::Recordset::Kind::Snapshot, {table});
        for (; missing.isOpen() && !missing.eof(); missing.moveNext()) {
            const int type = missing.field(QStringLiteral("型")).toInt();
            db::FieldDef field =
                def.createField(missing.field(QStringLiteral("フィールド名")).toString(), type,
                                missing.field(QStringLiteral("長さ")).toInt());
            if (type == schema::Text) {
                field.allowZeroLength = true;
            }
            // A field the engine refuses is skipped; a failing file or
            // server undoes them all.
            if (db::Status st = def.append(field); !st && st.lostUnitOfWork()) {
                return false;
            }
        }
    }
    return tx.commit().ok();
}

// Tables that came with later versions are made whole from the schema when
// the file lacks them; the catalogue only ever adds fields.
bool createAddedTables(db::Database& data) {
    db::Transaction tx(data);
    // An office's server takes its own spelling of the tables.
    const bool server = data.engineName() == QLatin1String("PostgreSQL");
    for (const QString& name : schema::addedTables()) {
        const schema::Table* table = schema::find(schema::File::Data, name);
        if (!table || data.hasTable(name)) {
            continue;
        }
        const QStringList statements =
            server ? schema::pgCreateStatements(*table) : schema::createStatements(*table);
        for (const QString& statement : statements) {
            if (!data.executeNative(statement)) {
                return false; // rolled back: the next start tries again
            }
        }
    }
    return tx.commit().ok();
}

// ---- 2.19: the line sources' rows of the adapter table ----
// A data file of an earlier version keeps its adapter table; the modem and
// the IP phone line get their rows there, with the serial defaults the
// shipped table has (the tests hold the two alike), so that picking them on
// the settings screen brings the right line settings.
bool addLineSourceAdapters(db::Database& data) {
    struct Row {
        int no;
        const char* model;
        int baud;
    };
    for (const Row& r :
         {Row{5, "モデム(ナンバー・ディスプレイ)", 115200}, Row{6, "IP電話(SIP内線)", 9600}}) {
        const QString model = QString::fromUtf8(r.model);
        if (data.scalar(QStringLiteral("select count(*) from 通信マスタ where NAdapter = ?"),
                        {model})
                    .toInt() == 0 &&
            !data.execute(QStringLiteral("insert into 通信マスタ (No, TA, NAdapter, パリティ, "
                                         "データビット, ボーレート, ポート番号, ストップビット) "
                                         "values (?, ?, ?, 'なし', 8, ?, 1, 1)"),
                          {r.no, model, model, r.baud})) {
            return false;
        }
    }
    return true;
}
// ---- end of 2.19 ----

// ---- 2.20: row versions ----
// The tables the desks edit get their version column and the trigger that
// counts it up; rows of the older file read as version 0. The incoming-call
// list of the work database gets the column that carries each call's
// version. A table that cannot be changed (a server whose tables belong to
// another role) is left as it is: its rows are written without the check.
bool addRowVersions(db::Database& data) {
    bool all = true;
    for (const schema::Table* t : schema::tablesOf(schema::File::Data)) {
        if (schema::rowVersionField(*t) && data.hasTable(t->name)) {
            all = data.addRowVersion(t->name) && all;
        }
    }
    return all;
}

void addListVersions(db::Database& work) {
    for (const schema::Table* t : schema::tablesOf(schema::File::Work)) {
        bool wanted = false;
        for (const schema::Field& f : t->fields) {
            wanted = wanted || f.name == schema::kRowVersion;
        }
        db::TableDef def = work.tableDef(t->name);
        if (!wanted || !def.exists()) {
            continue;
        }
        bool has = false;
        for (const db::FieldDef& f : def.fields()) {
            has = has || fold::key(f.name) == fold::key(schema::kRowVersion);
        }
        if (!has) {
            // A list without the column still works; its rows are then written
            // back without the version check, as on an older file.
            (void)def.append(def.createField(schema::kRowVersion, schema::Long, 0));
        }
    }
}
// ---- end of 2.20 ----

} // namespace

// Indexes the schema gained after a file or server was made. Looked for at
// every start (a glance at the catalogue), as a login that may not make them
// (a desk's role on the server) leaves them to the next start of one that
// may, the owner's or ctioffice check's. Lookups work without them, only
// slower, so a failure here is not the file's.
int addIndexes(db::Database& data) {
    int made = 0;
    for (const schema::Table* t : schema::tablesOf(schema::File::Data)) {
        int n = 0;
        if (!t->indexes.empty() && data.hasTable(t->name)) {
            if (!data.addMissingIndexes(t->name, &n)) {
                return -1;
            }
        }
        made += n;
    }
    return made;
}

void setInitialSettings(db::Recordset& rs) {
    for (const char* name :
         {"着信認識", "担当登録", "敬称登録", "用件1登録", "用件2登録", "電話名称登録"}) {
        rs.setField(QString::fromUtf8(name), true);
    }
    rs.setField(QStringLiteral("履歴自動削除"), QVariant());
    rs.setField(QStringLiteral("着信読込"), QVariant());
    rs.setField(QStringLiteral("着信フォーム"), QVariant());
    rs.setField(QStringLiteral("TA"), QStringLiteral("アロハPC1"));
    rs.setField(QStringLiteral("パリティ"), QStringLiteral("偶数"));
    rs.setField(QStringLiteral("データビット"), 7);
    rs.setField(QStringLiteral("ボーレート"), 9600);
    rs.setField(QStringLiteral("ポート番号"), 1);
    rs.setField(QStringLiteral("ストップビット"), 1);
    rs.setField(QStringLiteral("受信モード"), 1);
}

void createNewTable(db::Database& data, db::Database& work) {
    bool whole = true;
    bool versionsAdded = true;
    if (!isCurrentSchema(data)) {
        whole = addMissingFields(data, work);
        if (whole && data.hasTable(QStringLiteral("通信マスタ"))) {
            whole = addLineSourceAdapters(data);
        }
        versionsAdded = addRowVersions(data);
    }
    whole = createAddedTables(data) && whole;
    if (data.engineName() == QLatin1String("PostgreSQL")) {
        // Not the desk's to mend when its role may not: the server's
        // functions then stay as they were, and ctioffice check says so.
        bool replaced = false;
        QString why;
        (void)office::refreshFunctions(data, &replaced, &why);
    }
    (void)addIndexes(data);
    addListVersions(work);
    if (!whole) {
        return; // unstamped: callers see an old schema, the next start tries again
    }

    db::Recordset rs =
        data.openRecordset(QStringLiteral("select * from 自社情報"), db::Recordset::Kind::Dynaset);
    if (!rs.isOpen()) {
        return;
    }
    if (rs.eof()) {
        if (!rs.addNew()) {
            return;
        }
        setInitialSettings(rs);
    } else {
        if (rs.field(QStringLiteral("Version")).toString() == schema::kVersion) {
            return; // already stamped: spare the file a write at every start
        }
        // Tables this login may not change (a server's, owned by the role
        // that set it up) stay unstamped, so that a start by the owner
        // adds the versions still.
        if (!versionsAdded) {
            return;
        }
        if (!rs.edit()) {
            return;
        }
    }
    rs.setField(QStringLiteral("Version"), schema::kVersion);
    // A stamp not written leaves the schema reading as old, which every
    // caller checks with isCurrentSchema().
    (void)rs.update();
}

} // namespace core
