// The desk's customer panel.

#include "calldesk/frmcti.h"
#include "calldesk/frmcti_p.h"

#include "calldesk/customernumbers.h"
#include "calldesk/customerrecord.h"

#include "calldesk/datebox.h"
#include "callerid/decoder.h"
#include "core/db/database.h"
#include "core/fold.h"
#include "core/lookups.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/startup.h"
#include "core/worktablemodel.h"
#include "kanafinder/pickcustomer.h"
#include "postalfinder/clszipora.h"
#include "ui/showmsg.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>

using core::db::Recordset;
using Kind = core::db::Recordset::Kind;

namespace desk {
namespace {

CustomerRecord customerRecord() {
    return CustomerRecord(workDb(), dataDb(), core::paths().dataDb);
}

} // namespace

void FrmCti::nameFocusIn() {
    nameWasUnregistered_ = cmb顧客名_->currentText() == kUnregistered;
    nameShownByCall_.clear();
}

void FrmCti::nameLookup() {
    const QString name = cmb顧客名_->currentText();
    if (name == kUnregistered || nameWasUnregistered_) {
        return;
    }
    // The caller a call showed while the field had the focus, left as it
    // was: the panel shows that customer already, and looking it up again
    // would clear the call's fields (its time, its number) under the
    // operator's hands.
    if (!nameShownByCall_.isEmpty() && name == nameShownByCall_) {
        return;
    }
    if (name.isEmpty()) {
        Clear顧客情報画面();
        return;
    }
    core::CurrentCustomer& c = core::currentCustomer();
    c.名称 = name;
    core::Read顧客(dataDb(), QStringLiteral("名称"));
    if (c.code != 0) {
        txt顧客コード_->setText(QString::number(c.code));
        shown_ = {c.code, c.version, {}};
        showCustomerFields(c);
    } else {
        txt顧客コード_->setText(QString::number(nextCustomerCode()));
        shown_ = {};
    }
    Read電話番号();
    Clear用件();
}

void FrmCti::postalFill() {
    const QString code = txt郵便番号_->text();
    if (!code.isEmpty() && txt住所1_->text().isEmpty()) {
        txt住所1_->setText(core::GetAddress(core::paths().postalDb, code));
    }
}

void FrmCti::FindPostalCode() {
    const QString dictionary = core::paths().postalDb;
    if (!QFileInfo::exists(dictionary)) {
        ui::ShowMsg(QStringLiteral("その他"), QStringLiteral("ファイルなし"),
                    QStringLiteral("郵便番号辞書"));
        return;
    }
    ClsZipora finder;
    finder.setPcData(core::paths().dataDb);
    finder.setPcYubin(dictionary);
    const bool shown = finder.FormShow();
    // The finder had no owner: take the keyboard back for the desk's keys.
    activateWindow();
    if (!shown) {
        // A file that cannot be opened: no dialog, and the user is told which.
        ui::ShowMsg(QStringLiteral("その他"), QStringLiteral("メッセージ"), finder.lastError());
        txt郵便番号_->setFocus();
        return;
    }
    finder.SetRetVal();
    // The focus moves first: leaving the field F3 was pressed in runs its
    // checks (an empty name box clears the panel), and that must not undo
    // the result.
    if (finder.pc郵便番号().isEmpty()) {
        txt郵便番号_->setFocus();
        return;
    }
    txt住所1_->setFocus();
    txt郵便番号_->setText(finder.pc郵便番号());
    txt住所1_->setText(finder.pc住所());
}

qint32 FrmCti::nextCustomerCode() const {
    return core::nextCustomerCode(dataDb());
}

// ------------------------------------------------------------------ customer panel

void FrmCti::SeekTelNo(const QString& tel, std::optional<QDate> day, std::optional<QTime> time) {
    if (tel.isEmpty()) {
        return;
    }
    QVariant code = 0;
    {
        Recordset rs = dataDb().openRecordset(
            QStringLiteral("select * from 電話番号 where 電話番号 = ?"), Kind::Snapshot, {tel});
        if (rs.isOpen() && !rs.eof()) {
            code = rs.field(QStringLiteral("code"));
        }
    }
    core::CurrentCustomer& c = core::currentCustomer();
    c.code = code.toInt();
    core::Read顧客(dataDb(), QStringLiteral("code"));
    if (c.code != 0) {
        showCustomer(c);
        lbl顧客名_->setText(c.名称);
        if (cmb顧客名_->hasFocus()) {
            nameShownByCall_ = c.名称;
        }
        Read電話番号();
    } else {
        cmb顧客名_->setEditText(kUnregistered);
        // The previous caller's name does not stay over this call.
        lbl顧客名_->clear();
        // The field may hold the focus already: it now reads "名称未登録" as
        // if it had just received it, so typing the caller's name over it
        // looks nothing up and keeps the caller's number in the grid.
        if (cmb顧客名_->hasFocus()) {
            nameWasUnregistered_ = true;
        }
        // A withheld or public call has no number a customer could keep.
        const int row = std::max(0, grid電話番号_->currentIndex().row());
        if (!callerid::isMarker(tel) && row < numbersModel_->rowCount()) {
            numbersModel_->setData(numbersModel_->index(row, 0), QString());
            numbersModel_->setData(numbersModel_->index(row, 1), tel);
        }
    }
    if (day) {
        dt日付_->setDate(*day);
    }
    if (time) {
        dt時間_->setTime(*time);
    }
    showTel(tel);
    cmb担当_->setEditText(QString());
    cmb用件1_->setEditText(QString());
    cmb用件2_->setEditText(QString());
    txt用件メモ_->clear();
}

void FrmCti::Clear顧客情報画面() {
    for (QLineEdit* e : {txtEmail_, txtふりがな_, txt住所1_, txt住所2_, txt顧客メモ_,
                         txt顧客コード_, txt郵便番号_}) {
        e->clear();
    }
    cmb敬称_->setEditText(QString());
    cmb顧客名_->setEditText(QString());
    Clear電話番号();
    ReadTelName();
    shown_ = {};
    nameWasUnregistered_ = false;
    nameShownByCall_.clear();
}

void FrmCti::FindCustomer() {
    const std::optional<QString> code = kanafinder::pickCustomer(this);
    if (code && !code->isEmpty()) {
        Clear顧客情報画面();
        core::CurrentCustomer& c = core::currentCustomer();
        c.code = code->toInt();
        core::Read顧客(dataDb(), QStringLiteral("code"));
        // Not found leaves the record as it was: show nothing rather than
        // the previous customer under a wrong code.
        if (c.code != 0) {
            showCustomer(c);
            Read電話番号();
        }
    }
    cmb顧客名_->setFocus();
}

void FrmCti::showCustomer(const core::CurrentCustomer& c) {
    txt顧客コード_->setText(QString::number(c.code));
    shown_ = {c.code, c.version, {}};
    cmb顧客名_->setEditText(c.名称);
    showCustomerFields(c);
}

void FrmCti::showCustomerFields(const core::CurrentCustomer& c) {
    txtふりがな_->setText(c.ふりがな);
    txt住所1_->setText(c.住所1);
    txt住所2_->setText(c.住所2);
    txt郵便番号_->setText(c.郵便番号);
    cmb敬称_->setEditText(c.敬称);
    txtEmail_->setText(c.Email);
    txt顧客メモ_->setText(c.顧客メモ);
}

FrmCti::Seen FrmCti::seen() const {
    Seen s;
    s.calls = callsTaken_;
    s.name = cmb顧客名_->currentText();
    s.code = txt顧客コード_->text();
    s.ふりがな = txtふりがな_->text();
    s.郵便番号 = txt郵便番号_->text();
    s.住所1 = txt住所1_->text();
    s.住所2 = txt住所2_->text();
    s.敬称 = cmb敬称_->currentText();
    s.Email = txtEmail_->text();
    s.顧客メモ = txt顧客メモ_->text();
    // In table order, as the numbers are saved.
    for (Recordset rs = workDb().openRecordset(QStringLiteral("select * from w電話番号"));
         !rs.eof(); rs.moveNext()) {
        s.numbers.emplace_back(text(rs.field(QStringLiteral("電話名称"))),
                               text(rs.field(QStringLiteral("電話番号"))));
    }
    const int row = std::max(0, grid電話番号_->currentIndex().row());
    if (row < numbersModel_->rowCount()) {
        s.gridNumber = text(numbersModel_->value(row, QStringLiteral("電話番号")));
    }
    s.moment = callMoment();
    s.rows = shown_;
    return s;
}

QString FrmCti::numberKey(const QString& label, const QString& number) {
    return CustomerNumbers::key(label, number);
}

void FrmCti::showStoredCustomer(qint32 code) {
    Clear顧客情報画面();
    core::CurrentCustomer& c = core::currentCustomer();
    c.code = code;
    core::Read顧客(dataDb(), QStringLiteral("code"));
    if (c.code != 0) {
        showCustomer(c);
        Read電話番号();
    }
    cmb顧客名_->setFocus();
}

void FrmCti::RegisterCustomer() {
    const QString name = cmb顧客名_->currentText();
    if (name.isEmpty()) {
        return;
    }
    if (name == kUnregistered) {
        ui::ShowMsg(QStringLiteral("登録"), QStringLiteral("その他"),
                    QStringLiteral("名称未登録は登録できません"));
        cmb顧客名_->setFocus();
        return;
    }
    const int calls = callsTaken_;
    const Stored stored = storeCustomer(name);
    if (stored == Stored::Failed) {
        return; // the panel stays as typed, for another try
    }
    // The refused customer as stored now, shown again once the name list
    // (which empties the name box) is refilled.
    const qint32 refused = stored == Stored::Refused ? txt顧客コード_->text().toInt() : 0;
    SetComb(QStringLiteral("顧客"));
    if (callsTaken_ != calls) {
        // The screen belongs to the call that came meanwhile.
        showLatestCaller();
        return;
    }
    if (stored == Stored::Refused) {
        showStoredCustomer(refused);
        return;
    }
    Clear顧客情報画面();
    Clear用件();
    if (stored == Stored::NumbersAttached) {
        // The number went to a customer the panel did not show: show it,
        // with the number among its own.
        core::CurrentCustomer& c = core::currentCustomer();
        c.code = 0;
        c.名称 = name;
        core::Read顧客(dataDb(), QStringLiteral("名称"));
        if (c.code != 0) {
            showCustomer(c);
            Read電話番号();
        }
        cmb顧客名_->setFocus();
    }
}

void FrmCti::Entry顧客マスタ(const QString& name) {
    storeCustomer(name);
}

FrmCti::Stored FrmCti::storeCustomer(const QString& name) {
    if (name.isEmpty()) {
        return Stored::Nothing;
    }
    // Taken before asking: a call may fill the panel while the box is open.
    const Seen s = seen();
    if (!ui::ShowMsg(QStringLiteral("登録"), QStringLiteral("確認"), name)) {
        return Stored::Nothing;
    }
    const CustomerRecord::Result r = customerRecord().store(
        name, {s.name, s.ふりがな, s.郵便番号, s.住所1, s.住所2, s.敬称, s.Email, s.顧客メモ},
        s.code, s.numbers, s.rows);
    if (r.outcome == CustomerRecord::Outcome::Busy) {
        ui::ShowMsg(QStringLiteral("データ保守"), QStringLiteral("登録失敗"),
                    name + QStringLiteral(": ") + r.lockError);
        return Stored::Failed;
    }
    const qint32 code = r.code;
    const core::db::Status& st = r.status;
    // The code is shown for the customer stored, unless another call has
    // taken the screen meanwhile.
    if (st && !callCameSince(s)) {
        txt顧客コード_->setText(QString::number(code));
    }
    Stored stored = r.outcome == CustomerRecord::Outcome::Refused ? Stored::Refused
                    : r.outcome == CustomerRecord::Outcome::NumbersAttached
                        ? Stored::NumbersAttached
                        : Stored::Customer;
    if (stored == Stored::Refused) {
        ui::ShowMsg(QStringLiteral("登録"), QStringLiteral("他端末変更"), s.name);
        if (callCameSince(s)) {
            showLatestCaller();
        } else {
            showStoredCustomer(code);
        }
        return stored;
    }
    if (ui::reportFailure(st)) {
        stored = Stored::Nothing; // rolled back whole: the panel keeps what was typed
    }
    Read着信データ();
    if (callCameSince(s)) {
        showLatestCaller();
    } else {
        // The panel now shows what was stored, at its new versions.
        if (stored == Stored::Customer) {
            core::CurrentCustomer c;
            c.code = code;
            core::Read顧客(dataDb(), QStringLiteral("code"), c);
            shown_ = {code, c.version, numberVersions(s.name)};
        }
        cmb顧客名_->setFocus();
    }
    return stored;
}

void FrmCti::Delete顧客() {
    if (noCustomerCode()) {
        return;
    }
    const QString name = cmb顧客名_->currentText();
    const int calls = callsTaken_;
    if (!ui::ShowMsg(QStringLiteral("削除"), QStringLiteral("伝票確認2"), name)) {
        return;
    }
    CustomerRecord record = customerRecord();
    if (record.hasCalls(name)) {
        ui::ShowMsg(QStringLiteral("削除"), QStringLiteral("削除不可"), QStringLiteral("着信履歴"));
        return;
    }
    if (ui::reportFailure(record.remove(name))) {
        return; // rolled back: the customer and its numbers stay together
    }
    SetComb(QStringLiteral("顧客"));
    if (callsTaken_ != calls) {
        showLatestCaller();
        return;
    }
    Clear顧客情報画面();
    cmb顧客名_->setFocus();
}

void FrmCti::ClearScreen() {
    Clear顧客情報画面();
    Clear用件();
    Read着信データ();
    cmb顧客名_->setFocus();
}

} // namespace desk
