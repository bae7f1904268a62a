// The call record of the desk and its write-back to the log.

#include "calldesk/frmcti.h"
#include "calldesk/frmcti_p.h"

#include "calldesk/callrecord.h"
#include "calldesk/incomingcalls.h"

#include "calldesk/datebox.h"
#include "callerid/decoder.h"
#include "core/db/database.h"
#include "core/fold.h"
#include "core/lookups.h"
#include "core/paths.h"
#include "core/schema.h"
#include "core/settings.h"
#include "core/worktablemodel.h"
#include "ui/showmsg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QStringListModel>
#include <algorithm>
#include <vector>

using core::db::Recordset;
using Kind = core::db::Recordset::Kind;

namespace desk {
namespace {

// Null for a log without versions (a data file of the single desk).
QVariant rowVersion(const Recordset& rs) {
    return rs.hasField(core::schema::kRowVersion) ? rs.field(core::schema::kRowVersion)
                                                  : QVariant();
}

} // namespace

void FrmCti::learnCode(QComboBox* combo, const QString& kind) {
    const QString t = combo->currentText();
    if (t.isEmpty()) {
        return;
    }
    // EntryAutoCode checks the kind's own switch.
    if (core::EntryAutoCode(dataDb(), core::settings(), kind, t)) {
        SetComb(kind);
        combo->setEditText(t);
    }
}

// ------------------------------------------------------------------ call records

std::optional<QDateTime> FrmCti::callMoment() const {
    if (!dt日付_->date() || !dt時間_->time()) {
        return std::nullopt;
    }
    return QDateTime(*dt日付_->date(), *dt時間_->time());
}

void FrmCti::Clear用件() {
    lbl顧客名_->clear();
    const QTime now = QTime::currentTime();
    dt時間_->setTime(QTime(now.hour(), now.minute(), now.second()));
    dt日付_->setDate(QDate::currentDate());
    txtTEL_->clear();
    cmb担当_->setEditText(QString());
    cmb用件1_->setEditText(QString());
    cmb用件2_->setEditText(QString());
    txt用件メモ_->clear();
    shownCall_ = QDateTime();
    shownCallVersion_ = QVariant();
    // The done box keeps its state.
}

QVariant FrmCti::logVersion(const QDateTime& moment) const {
    Recordset rs = dataDb().openRecordset(QStringLiteral("select * from 着信履歴 where 日付 = ?"),
                                          Kind::Snapshot, {moment});
    return rs.isOpen() && !rs.eof() ? rowVersion(rs) : QVariant();
}

bool FrmCti::listHasVersions() const {
    return IncomingCalls(workDb(), dataDb(), core::paths().dataDb).listHasVersions();
}

void FrmCti::showCallFields(const Recordset& rs, const QDateTime& moment) {
    cmb用件1_->setEditText(text(rs.field(QStringLiteral("用件1"))));
    cmb用件2_->setEditText(text(rs.field(QStringLiteral("用件2"))));
    txt用件メモ_->setText(text(rs.field(QStringLiteral("用件メモ"))));
    cmb担当_->setEditText(text(rs.field(QStringLiteral("担当"))));
    if (const QVariant done = rs.field(QStringLiteral("済")); !done.isNull()) {
        chk用件済_->setChecked(done.toBool());
    }
    shownCall_ = moment;
    shownCallVersion_ = rowVersion(rs);
}

void FrmCti::showStoredCall(const QDateTime& moment) {
    Recordset rs = dataDb().openRecordset(QStringLiteral("select * from 着信履歴 where 日付 = ?"),
                                          Kind::Snapshot, {moment});
    if (!rs.isOpen() || rs.eof()) {
        // Deleted by another desk: the call fields are emptied.
        Clear用件();
        return;
    }
    lbl顧客名_->setText(text(rs.field(QStringLiteral("名称"))));
    showTel(text(rs.field(QStringLiteral("電話番号"))));
    showCallFields(rs, moment);
    // The list's row of the call shows it as stored too.
    QVariantList values;
    for (const char* f : {"code", "名称", "電話番号", "担当", "用件1", "用件2", "用件メモ", "済"}) {
        values << rs.field(QString::fromUtf8(f));
    }
    values << moment;
    core::db::Status st = workDb().execute(
        QStringLiteral("update w着信表示 set code = ?, 名称 = ?, 電話番号 = ?, 担当 = ?, "
                       "用件1 = ?, 用件2 = ?, 用件メモ = ?, 済 = ?, 新規 = False "
                       "where 日付時間 = ?"),
        values);
    if (st && listHasVersions()) {
        st = workDb().execute(
            QStringLiteral("update w着信表示 set rowversion = ? where 日付時間 = ?"),
            {shownCallVersion_, moment});
    }
    ui::reportFailure(st);
    refreshList();
}

QVariant FrmCti::Entry着信データ(const QString& tel) {
    const auto t = callMoment();
    if (!t) {
        return {};
    }
    // The log row is written as the office's line service writes it.
    const QString name = cmb顧客名_->currentText();
    return CallRecord(dataDb()).logArrival(*t, tel, txt顧客コード_->text().toInt(), name);
}

void FrmCti::showTel(const QString& number) {
    txtTEL_->setText(callerid::shownNumber(number));
}

QString FrmCti::storedTel() const {
    return callerid::storedNumber(txtTEL_->text());
}

bool FrmCti::noCustomerCode() const {
    const QString code = txt顧客コード_->text().trimmed();
    return code.isEmpty() || code.toInt() == 0;
}

void FrmCti::Entry着信履歴toWork(bool check) {
    const QString name = cmb顧客名_->currentText();
    if (name.isEmpty()) {
        ui::ShowMsg(QStringLiteral("登録"), QStringLiteral("その他"),
                    QStringLiteral("顧客名が不明です。顧客を指定してください。"));
        return;
    }
    if (name == kUnregistered) {
        ui::ShowMsg(QStringLiteral("登録"), QStringLiteral("その他"),
                    QStringLiteral("名称未登録は登録できません。相手の名称を登録してください。"));
        return;
    }
    if (check && cmb用件1_->currentText().isEmpty() && cmb用件2_->currentText().isEmpty() &&
        txt用件メモ_->text().isEmpty()) {
        ui::ShowMsg(QStringLiteral("その他"), QStringLiteral("メッセージ"),
                    QStringLiteral("用件、もしくはメモが記入されていないと登録できません。"));
        return;
    }
    const auto t = callMoment();
    // The 0 shown for an unregistered caller is no customer to register a
    // call for: written, the row would carry code 0 under another name.
    if (noCustomerCode() || !t) {
        showPanel(cn着信Msg_, false);
        return;
    }
    const qint32 code = txt顧客コード_->text().toInt();
    auto fill = [&](Recordset& rs) {
        rs.setField(QStringLiteral("code"), code);
        rs.setField(QStringLiteral("名称"), name);
        rs.setField(QStringLiteral("電話番号"), storedTel());
        rs.setField(QStringLiteral("担当"), cmb担当_->currentText());
        rs.setField(QStringLiteral("用件1"), cmb用件1_->currentText());
        rs.setField(QStringLiteral("用件2"), cmb用件2_->currentText());
        rs.setField(QStringLiteral("用件メモ"), txt用件メモ_->text());
        rs.setField(QStringLiteral("済"), chk用件済_->isChecked());
    };
    bool logged = false;
    {
        Recordset rs = dataDb().openRecordset(
            QStringLiteral("select * from 着信履歴 where 日付 = ?"), Kind::Dynaset, {*t});
        if (rs.isOpen()) {
            if (rs.eof()) {
                rs.addNew();
            } else {
                rs.edit();
                // The call as the desk showed it: a change another desk made
                // since is not written over.
                if (shownCall_ == *t) {
                    rs.expectVersion(shownCallVersion_);
                }
            }
            fill(rs);
            rs.setField(QStringLiteral("日付"), *t);
            const core::db::Status written = rs.update();
            logged = written.ok();
            if (written.kind() == core::db::ErrorKind::Changed) {
                ui::ShowMsg(QStringLiteral("登録"), QStringLiteral("他端末変更"),
                            QStringLiteral("着信履歴"));
                showStoredCall(*t);
                return;
            }
        }
    }
    const QVariant version = logged ? logVersion(*t) : QVariant();
    if (logged) {
        shownCall_ = *t;
        shownCallVersion_ = version;
    }
    {
        Recordset rs = workDb().openRecordset(
            QStringLiteral("select * from w着信表示 where 日付時間 = ?"), Kind::Dynaset, {*t});
        if (rs.isOpen()) {
            rs.eof() ? rs.addNew() : rs.edit();
            fill(rs);
            rs.setField(QStringLiteral("日付"), t->date());
            rs.setField(QStringLiteral("時間"), t->time());
            rs.setField(QStringLiteral("日付時間"), *t);
            rs.setField(QStringLiteral("新規"), true);
            if (logged && rs.hasField(core::schema::kRowVersion)) {
                rs.setField(core::schema::kRowVersion, version);
            }
            if (rs.update()) {
                justArrived().remove(*t); // registered: its row may now be deleted
            }
        }
    }
    refreshList();
    Entry顧客マスタ(name);
    // An unregistered row left at the same moment goes; the row written
    // above carries a customer's code, so it is never the one deleted, and
    // when its write failed the unregistered row is all the log has.
    if (logged) {
        ui::reportFailure(dataDb().execute(
            QStringLiteral("delete * from 着信履歴 where 日付 = ? and code = 0"), {*t}));
    }
}

void FrmCti::Entry着信履歴toMaster() {
    if (!core::workDb() || !core::dataDb()) {
        return;
    }
    Recordset rows =
        workDb().openRecordset(QStringLiteral("select * from w着信表示 where 新規 = True"));
    if (!rows.isOpen() || rows.eof()) {
        showPanel(cnMsg_, false);
        return;
    }
    cnMsg_->findChild<QLabel*>(QStringLiteral("LMsg"))
        ->setText(QStringLiteral("着信履歴を更新中です。お待ち下さい･･･"));
    showPanel(cnMsg_, true);
    const bool versions = listHasVersions();
    QList<QDateTime> refused;
    QHash<QDateTime, QVariant> written;
    core::db::Transaction tx(dataDb());
    core::db::Status st;
    for (; st && !rows.eof(); rows.moveNext()) {
        const QDateTime t(rows.field(QStringLiteral("日付")).toDateTime().date(),
                          rows.field(QStringLiteral("時間")).toDateTime().time());
        Recordset rs = dataDb().openRecordset(
            QStringLiteral("select * from 着信履歴 where 日付 = ?"), Kind::Dynaset, {t});
        // Only calls still in the log are brought up to date: a call missing
        // there was deleted (in the call history list, say) and stays so.
        if (!rs.isOpen() || rs.eof()) {
            continue;
        }
        rs.edit();
        // The row as the list holds it: a call another desk changed since
        // (registered it, say) keeps that desk's change.
        if (versions) {
            rs.expectVersion(rows.field(core::schema::kRowVersion));
        }
        for (const char* f : {"名称", "電話番号", "担当", "用件1", "用件2", "用件メモ", "済"}) {
            rs.setField(QString::fromUtf8(f), rows.field(QString::fromUtf8(f)));
        }
        // A row without a code never empties the code the log holds.
        if (const QVariant code = rows.field(QStringLiteral("code")); !code.isNull()) {
            rs.setField(QStringLiteral("code"), code);
        }
        rs.setField(QStringLiteral("日付"), t);
        if (st) {
            st = rs.update();
            if (st) {
                if (versions) {
                    // The row stays marked new: it holds the version it wrote.
                    written.insert(t, rs.field(core::schema::kRowVersion));
                }
            } else if (st.kind() == core::db::ErrorKind::Changed) {
                // Another desk's change is kept; the other calls are still written.
                refused << t;
                st = {};
            }
        }
    }
    rows.close();
    if (st) {
        st = tx.commit();
    }
    for (auto it = written.constBegin(); st && it != written.constEnd(); ++it) {
        st = workDb().execute(
            QStringLiteral("update w着信表示 set rowversion = ? where 日付時間 = ?"),
            {it.value(), it.key()});
    }
    showPanel(cnMsg_, false);
    if (!st) {
        // Undone whole: the list keeps its rows marked new, written back next time.
        ui::reportFailure(st);
        return;
    }
    if (!refused.isEmpty()) {
        QStringList moments;
        for (const QDateTime& t : std::as_const(refused)) {
            moments << t.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
            showStoredCall(t); // the list keeps the call as stored
        }
        Clear用件();
        ui::ShowMsg(QStringLiteral("登録"), QStringLiteral("他端末変更"),
                    QStringLiteral("着信履歴 (%1)").arg(moments.join(QStringLiteral("、"))));
    }
}

void FrmCti::Read着信履歴() {
    const auto t = callMoment();
    if (txt顧客コード_->text().isEmpty() || !t) {
        return;
    }
    cn着信Msg_->findChild<QLabel*>(QStringLiteral("着信Msg"))
        ->setText(QStringLiteral("着信履歴を読込中です･･･"));
    showPanel(cn着信Msg_, true);
    Recordset rs =
        dataDb().openRecordset(QStringLiteral("select * from 着信履歴 where 名称 = ? and 日付 = ?"),
                               Kind::Snapshot, {cmb顧客名_->currentText(), *t});
    if (rs.isOpen() && !rs.eof()) {
        auto copy = [&](const char* f, auto apply) {
            const QString v = text(rs.field(QString::fromUtf8(f)));
            if (!v.isEmpty()) {
                apply(v);
            }
        };
        copy("担当", [&](const QString& v) { cmb担当_->setEditText(v); });
        copy("用件1", [&](const QString& v) { cmb用件1_->setEditText(v); });
        copy("用件2", [&](const QString& v) { cmb用件2_->setEditText(v); });
        copy("用件メモ", [&](const QString& v) { txt用件メモ_->setText(v); });
        shownCall_ = *t;
        shownCallVersion_ = rowVersion(rs);
    }
    showPanel(cn着信Msg_, false);
}

void FrmCti::Read用件(int dir) {
    const QString name = cmb顧客名_->currentText();
    const auto t = callMoment();
    if (name.isEmpty() || !t) {
        return;
    }
    const QString sql =
        dir == 1
            ? QStringLiteral(
                  "select TOP 1 * from 着信履歴 where 名称 = ? and 日付 > ? order by 日付;")
            : QStringLiteral(
                  "select TOP 1 * from 着信履歴 where 名称 = ? and 日付 < ? order by 日付 DESC;");
    Recordset rs = dataDb().openRecordset(sql, Kind::Snapshot, {name, *t});
    if (!rs.isOpen() || rs.eof()) {
        return;
    }
    const QDateTime when = rs.field(QStringLiteral("日付")).toDateTime();
    dt日付_->setDate(when.date());
    dt時間_->setTime(when.time());
    lbl顧客名_->setText(name);
    showCallFields(rs, when);
}

void FrmCti::Delete用件() {
    // The customer and the call are taken before asking: a call may fill
    // the screen with its own while the box is open.
    const Seen s = seen();
    if (s.code.isEmpty() || !s.moment) {
        return;
    }
    if (!ui::ShowMsg(QStringLiteral("削除"), QStringLiteral("伝票確認2"),
                     QStringLiteral("着信履歴"))) {
        return;
    }
    if (ui::reportFailure(CallRecord(dataDb()).deleteCall(s.name, *s.moment))) {
        return; // the call stays in the log and on the screen
    }
    const bool moved = callCameSince(s);
    if (!moved) {
        Clear用件();
    }
    Read着信データ();
    if (moved || callCameSince(s)) {
        showLatestCaller();
        return;
    }
    cmb顧客名_->setFocus();
}

void FrmCti::ReEntry着信名称() {
    if (noCustomerCode()) {
        return;
    }
    // The customer's earlier calls change together or not at all.
    ui::reportFailure(
        CallRecord(dataDb()).reEntry(cmb顧客名_->currentText(), txt顧客コード_->text().toInt()));
}

// The customers' names in the order of their folded readings (code
// points, Null first), then of their codes: the order the database gives.
QStringList FrmCti::namesByReading() {
    struct Entry {
        bool hasReading;
        std::u32string reading;
        bool hasCode;
        qint64 code;
        QString name;
    };
    std::vector<Entry> entries;
    for (Recordset rs =
             dataDb().openRecordset(QStringLiteral("select 名称, ふりがな, code from 顧客マスタ;"));
         !rs.eof(); rs.moveNext()) {
        const QString v = text(rs.storedValue(0));
        if (v.isEmpty()) {
            continue;
        }
        const QVariant reading = rs.storedValue(1);
        const QVariant code = rs.storedValue(2);
        entries.push_back(
            {!reading.isNull(),
             reading.isNull() ? std::u32string() : core::fold::foldText(reading.toString()),
             !code.isNull(), code.toLongLong(), v});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.hasReading != b.hasReading) {
            return !a.hasReading;
        }
        if (a.reading != b.reading) {
            return a.reading < b.reading;
        }
        if (a.hasCode != b.hasCode) {
            return !a.hasCode;
        }
        return a.code < b.code;
    });
    QStringList names;
    names.reserve(qsizetype(entries.size()));
    for (Entry& e : entries) {
        names << std::move(e.name);
    }
    return names;
}

void FrmCti::SetComb(const QString& kind) {
    const bool all = kind == QStringLiteral("すべて");
    auto fillCodes = [&](QComboBox* combo, const QString& k) {
        QStringList items;
        for (Recordset rs = dataDb().openRecordset(
                 QStringLiteral("select * from コードマスタ where kcode = ? order by cnt,code;"),
                 Kind::Snapshot, {k});
             !rs.eof(); rs.moveNext()) {
            const QString v = text(rs.field(QStringLiteral("sname")));
            if (!v.isEmpty()) {
                items << v;
            }
        }
        combo->clear();
        combo->addItems(items);
        combo->setEditText(QString());
    };
    for (const QString& k : {QStringLiteral("担当"), QStringLiteral("用件1"),
                             QStringLiteral("用件2"), QStringLiteral("敬称")}) {
        if (all || kind == k) {
            QComboBox* combo = k == QStringLiteral("担当")    ? cmb担当_
                               : k == QStringLiteral("用件1") ? cmb用件1_
                               : k == QStringLiteral("用件2") ? cmb用件2_
                                                              : cmb敬称_;
            fillCodes(combo, k);
        }
    }
    if (all || kind == QStringLiteral("顧客")) {
        // In the order of the readings (folded, as the database orders
        // text; Null first), then of the codes. A server folds every reading
        // anew for that order at each opening, which cost it more than the
        // rest of the opening (its index keeps the order but not the folded
        // readings): there the names are sorted here, on the readings folded
        // as the database folds them. The files' index gives the order as is.
        QStringList names;
        if (!dataDb().foldsEveryRowToOrder()) {
            for (Recordset rs = dataDb().openRecordset(
                     QStringLiteral("select 名称 from 顧客マスタ order by ふりがな,code;"));
                 !rs.eof(); rs.moveNext()) {
                const QString v = text(rs.storedValue(0));
                if (!v.isEmpty()) {
                    names << v;
                }
            }
        } else {
            names = namesByReading();
        }
        // A model takes a hundred thousand names at once; items one by one do not.
        auto* model = qobject_cast<QStringListModel*>(cmb顧客名_->model());
        if (!model) {
            model = new QStringListModel(cmb顧客名_);
            cmb顧客名_->setModel(model);
        }
        model->setStringList(names);
        cmb顧客名_->setCurrentIndex(-1);
        cmb顧客名_->setEditText(QString());
    }
}

} // namespace desk
