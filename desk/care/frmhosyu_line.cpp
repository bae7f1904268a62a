// The ナンバーディスプレイ tab: reception mode, terminal adapter, caller-ID
// adapter and the serial settings, with each adapter's defaults.

#include "care/frmhosyu.h"

#include "core/office.h"
#include "core/startup.h"

#include "callerid/serialline.h"
#include "callerid/sources/modem.h"
#include "callerid/sources/sippassword.h"
#include "controls/button/vxcmdbtn.h"
#include "core/db/database.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/startup.h"
#include "ui/accessible.h"
#include "ui/screenkit.h"
#include "ui/showmsg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QValidator>

#include <algorithm>
#include <limits>

using core::db::Recordset;

namespace care {
namespace {

// The adapter whose communication row SetNDspDefaultset reads when called with no switch or 10,
// and which clearLineBoxes puts in the adapter box; lineBoxLeft compares the typed adapter against
// it.
const QString kDefaultAdapter = QStringLiteral("アロハPC1");

// Digits up to the largest value the field holds: a number the field would
// refuse is never typed, so registering never drops it unseen.
class FieldRange : public QValidator {
public:
    // top is inclusive: with kInteger (32767), "32767" is Acceptable and "32768" Invalid, so the
    // combo box refuses the keystroke that would go past it.
    FieldRange(qint64 top, QObject* parent)
        : QValidator(parent)
        , top_(top) {}
    // An empty box is Intermediate so the text can be erased while editing; signs, spaces and any
    // other non-digit make the input Invalid.
    State validate(QString& input, int&) const override {
        if (input.isEmpty()) {
            return Intermediate;
        }
        const bool digits = std::all_of(input.cbegin(), input.cend(),
                                        [](QChar c) { return c >= u'0' && c <= u'9'; });
        bool ok = false;
        // Only up to 10 characters are parsed, the length of 2147483647; longer input leaves ok
        // false and is Invalid.
        const qint64 n = input.size() <= 10 ? input.toLongLong(&ok) : 0;
        return digits && ok && n <= top_ ? Acceptable : Invalid;
    }

private:
    qint64 top_;
};

// The serial and adapter boxes, as the desk's lists: typed into or picked,
// read and written through their text. top: the largest number a numeric
// box's field holds; 0 for a text box.
QComboBox* lineBox(QWidget* parent, const char* name, const QStringList& items, qint64 top) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromUtf8(name));
    // Editable with NoInsert: typed text stays in the edit line and is never added to the list,
    // and the edit text starts empty until readLineBoxes or clearLineBoxes fills it.
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->addItems(items);
    c->setEditText(QString());
    // top 0 leaves the box without a validator, which the text boxes need, e.g. パリティ holds words
    // such as 偶数.
    if (top > 0) {
        c->setValidator(new FieldRange(top, c));
    }
    return c;
}

constexpr qint64 kInteger = std::numeric_limits<qint16>::max(); // ポート番号 and the bits
constexpr qint64 kLong = std::numeric_limits<qint32>::max();    // ボーレート

// A Null field shows as an empty box.
QString text(const QVariant& v) {
    return v.isNull() ? QString() : v.toString();
}

} // namespace

// The QButtonGroup makes the three reception-mode buttons exclusive; the boxes go into members
// that readLineBoxes, entryLineBoxes, clearLineBoxes and SetNDspDefaultset read and write through
// their text.
QWidget* FrmHosyu::buildLineTab() {
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("Tabナンバーディスプレイ"));
    auto* g = new QGridLayout(tab);
    auto* modes = new QButtonGroup(tab);
    // The three options stand in one row.
    int col = 0;
    for (auto [name, caption] : {std::pair{"Opt受信モード1", "受信モード　１"},
                                 {"Opt受信モード2", "受信モード　２"},
                                 {"Opt受信モード3", "受信モード　３"}}) {
        auto* o = new QRadioButton(QString::fromUtf8(caption), tab);
        o->setObjectName(QString::fromUtf8(name));
        modes->addButton(o);
        g->addWidget(o, 0, col++);
    }
    // The loop keeps no pointers, so each button is found again by the object name it was given.
    opt受信モード1_ = tab->findChild<QRadioButton*>(QStringLiteral("Opt受信モード1"));
    opt受信モード2_ = tab->findChild<QRadioButton*>(QStringLiteral("Opt受信モード2"));
    opt受信モード3_ = tab->findChild<QRadioButton*>(QStringLiteral("Opt受信モード3"));

    cmbTA_ = lineBox(tab, "cmbTA", {}, 0);
    cmbNAdapter_ = lineBox(tab, "cmbNAdapter", {}, 0);
    cmbポート番号_ = lineBox(tab, "cmbポート番号", {"1", "2", "3", "4"}, kInteger);
    cmbボーレート_ = lineBox(
        tab, "cmbボーレート",
        {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200", "230400"}, kLong);
    cmbパリティ_ = lineBox(tab, "cmbパリティ", {"なし", "偶数", "奇数"}, 0);
    cmbデータビット_ = lineBox(tab, "cmbデータビット", {"7", "8"}, kInteger);
    cmbストップビット_ = lineBox(tab, "cmbストップビット", {"1", "2"}, kInteger);
    lblPortDevice_ = new QLabel(tab);
    lblPortDevice_->setObjectName(QStringLiteral("lblPortDevice"));

    int r = 1;
    auto labelled = [&](QWidget* box, const char* caption) {
        ui::addField(g, r++, 0, QString::fromUtf8(caption), box, 2);
    };
    labelled(cmbTA_, "ターミナルアダプタ");
    labelled(cmbNAdapter_, "ナンバーディスプレイアダプタ");
    labelled(cmbポート番号_, "ポート番号");
    // labelled has already advanced r, so r - 1 is the ポート番号 row and the device label sits to its
    // right.
    g->addWidget(lblPortDevice_, r - 1, 3);
    labelled(cmbボーレート_, "ボーレート");
    labelled(cmbパリティ_, "パリティ");
    labelled(cmbデータビット_, "データビット");
    labelled(cmbストップビット_, "ストップビット");
    // The modem's initialisation and the IP phone line, beside the adapters.
    auto field = [&](const char* name, const char* caption, bool port) {
        auto* e = new QLineEdit(tab);
        e->setObjectName(QString::fromUtf8(name));
        if (port) {
            // The SIP ports accept 0 to 65535; entryLineBoxes stores their text as an integer.
            e->setValidator(new QIntValidator(0, 65535, e));
        }
        labelled(e, caption);
        return e;
    };
    txtモデム初期化_ = field("txtモデム初期化", "モデム初期化コマンド", false);
    txtモデム初期化_->setPlaceholderText(callerid::kDefaultModemInit);
    txtSIPサーバー_ = field("txtSIPサーバー", "SIPサーバー", false);
    txtSIPポート_ = field("txtSIPポート", "SIPポート", true);
    txtSIPユーザー_ = field("txtSIPユーザー", "内線ユーザー名", false);
    txtSIPパスワード_ = field("txtSIPパスワード", "内線パスワード", false);
    // Typed in to be kept; what is kept is never shown back.
    txtSIPパスワード_->setEchoMode(QLineEdit::Password);
    chkSIP登録_ = new QCheckBox(QStringLiteral("SIPサーバーに登録する"), tab);
    chkSIP登録_->setObjectName(QStringLiteral("chkSIP登録"));
    g->addWidget(chkSIP登録_, r++, 1, 1, 2);
    txtSIP待受ポート_ = field("txtSIP待受ポート", "待受ポート", true);
    lbl回線サービス_ = new QLabel(tab);
    lbl回線サービス_->setObjectName(QStringLiteral("lbl回線サービス"));
    lbl回線サービス_->setWordWrap(true);
    g->addWidget(lbl回線サービス_, r++, 0, 1, 4);
    // The line-service note is read once, when the tab is built, and only in office mode with a
    // data database open; otherwise the label is hidden.
    if (core::office::currentMode().office && core::dataDb()) {
        lbl回線サービス_->setText(core::office::lineServiceNote(*core::dataDb()));
    } else {
        lbl回線サービス_->hide();
    }
    auto* hint = ui::commandButton(QStringLiteral("cmdHint3"), QStringLiteral("?"), tab,
                                   ui::kWideCommandSize);
    g->addWidget(hint, r++, 3, Qt::AlignRight);
    g->setRowStretch(r, 1);
    g->setColumnStretch(3, 1);

    // The filter sends these boxes' FocusOut through eventFilter to lineBoxLeft, which loads the
    // adapter defaults.
    for (QComboBox* c : {cmbTA_, cmbNAdapter_}) {
        c->installEventFilter(this);
    }
    // Every change of the port text, typed or set by readLineBoxes, clearLineBoxes or
    // SetNDspDefaultset, refreshes the device label.
    connect(cmbポート番号_, &QComboBox::currentTextChanged, this, [this] { showPortDevice(); });
    return tab;
}

// The serial device the port number stands for on this machine, so the
// operator sees what the desk will open.
void FrmHosyu::showPortDevice() {
    // Non-numeric text or a port of 0 or below clears the label instead of naming a device.
    bool ok = false;
    const int port = cmbポート番号_->currentText().toInt(&ok);
    lblPortDevice_->setText(ok && port > 0
                                ? QStringLiteral("デバイス: ") +
                                      callerid::deviceForPort(port, core::paths().dataDir)
                                : QString());
}

// Fills the tab from the 自社情報 row Read自社情報 has open; Null serial fields show the same defaults
// clearLineBoxes sets, and the modem and SIP columns are read only when the row has them, so a row
// without them leaves those boxes empty.
void FrmHosyu::readLineBoxes(const Recordset& rs) {
    auto f = [&rs](const char* name) { return rs.field(QString::fromUtf8(name)); };
    const QVariant mode = f("受信モード");
    // A Null mode is 1; any number other than 2 or 3, or text that is not a number (toInt gives
    // 0), also selects mode 1.
    const int m = mode.isNull() ? 1 : mode.toString().trimmed().toInt();
    (m == 3 ? opt受信モード3_ : m == 2 ? opt受信モード2_ : opt受信モード1_)->setChecked(true);
    cmbTA_->setEditText(text(f("TA")));
    auto show = [&](QComboBox* box, const char* field, const char* whenNull) {
        const QVariant v = f(field);
        box->setEditText(v.isNull() ? QString::fromUtf8(whenNull) : v.toString());
    };
    show(cmbNAdapter_, "NAdapter", "アロハPC1");
    show(cmbポート番号_, "ポート番号", "1");
    show(cmbボーレート_, "ボーレート", "9600");
    show(cmbパリティ_, "パリティ", "偶数");
    show(cmbデータビット_, "データビット", "7");
    show(cmbストップビット_, "ストップビット", "1");
    auto optional = [&](const char* field) {
        return rs.hasField(QString::fromUtf8(field)) ? text(f(field)) : QString();
    };
    txtモデム初期化_->setText(optional("モデム初期化"));
    txtSIPサーバー_->setText(optional("SIPサーバー"));
    txtSIPポート_->setText(optional("SIPポート"));
    txtSIPユーザー_->setText(optional("SIPユーザー"));
    txtSIP待受ポート_->setText(optional("SIP待受ポート"));
    const QString registering = optional("SIP登録");
    // Registration is on when the column is missing or Null, otherwise it follows the stored flag.
    chkSIP登録_->setChecked(registering.isEmpty() || f("SIP登録").toBool());
    showPasswordKept();
}

// The password box shows only whether one is kept.
void FrmHosyu::showPasswordKept() {
    // Clearing drops any password typed earlier, so the next 登録 does not write it again.
    txtSIPパスワード_->clear();
    txtSIPパスワード_->setPlaceholderText(
        callerid::hasSipPassword(core::paths().dataDir) ? QStringLiteral("(保存済み)") : QString());
}

// Writes the tab into the row Entry自社情報 has in addNew or edit; storing the row is left to the
// caller, but the SIP password file is written here, before the row is updated.
void FrmHosyu::entryLineBoxes(Recordset& rs) {
    // Checked mode 3 wins, then 2; anything else stores 1.
    rs.setField(QStringLiteral("受信モード"), opt受信モード3_->isChecked()   ? 3
                                              : opt受信モード2_->isChecked() ? 2
                                                                             : 1);
    // An emptied box keeps what is stored.
    for (auto [box, field] : {std::pair{cmbTA_, "TA"},
                              {cmbNAdapter_, "NAdapter"},
                              {cmbポート番号_, "ポート番号"},
                              {cmbボーレート_, "ボーレート"},
                              {cmbパリティ_, "パリティ"},
                              {cmbデータビット_, "データビット"},
                              {cmbストップビット_, "ストップビット"}}) {
        // The value goes in as the box's text and the field converts it; on a new row an empty box
        // leaves the column's default.
        if (!box->currentText().isEmpty()) {
            rs.setField(QString::fromUtf8(field), box->currentText());
        }
    }
    // Whitespace-only entries are stored as Null, others trimmed.
    auto textOrNull = [](QLineEdit* e) {
        return e->text().trimmed().isEmpty() ? QVariant() : QVariant(e->text().trimmed());
    };
    rs.setField(QStringLiteral("モデム初期化"), textOrNull(txtモデム初期化_));
    rs.setField(QStringLiteral("SIPサーバー"), textOrNull(txtSIPサーバー_));
    rs.setField(QStringLiteral("SIPユーザー"), textOrNull(txtSIPユーザー_));
    rs.setField(QStringLiteral("SIP登録"), chkSIP登録_->isChecked());
    for (auto [box, field] :
         {std::pair{txtSIPポート_, "SIPポート"}, {txtSIP待受ポート_, "SIP待受ポート"}}) {
        // An empty port is stored as Null, otherwise as the integer toInt reads from the text.
        rs.setField(QString::fromUtf8(field),
                    box->text().isEmpty() ? QVariant() : QVariant(box->text().toInt()));
    }
    // The password goes to its own file, only when one was typed.
    if (!txtSIPパスワード_->text().isEmpty()) {
        QString error;
        // A failed write shows its error as a notice; the row is still stored by the caller, and
        // the placeholder below reflects whether a password file exists.
        if (!callerid::writeSipPassword(core::paths().dataDir, txtSIPパスワード_->text(), &error)) {
            ui::showNotice(QString(), error);
        }
    }
    showPasswordKept();
}

// Puts back the same defaults readLineBoxes shows for Null fields, with SIP port 5060 and
// registration on; the TA box is not touched.
void FrmHosyu::clearLineBoxes() {
    opt受信モード1_->setChecked(true);
    cmbNAdapter_->setEditText(kDefaultAdapter);
    cmbポート番号_->setEditText(QStringLiteral("1"));
    cmbボーレート_->setEditText(QStringLiteral("9600"));
    cmbパリティ_->setEditText(QStringLiteral("偶数"));
    cmbデータビット_->setEditText(QStringLiteral("7"));
    cmbストップビット_->setEditText(QStringLiteral("1"));
    txtモデム初期化_->clear();
    txtSIPサーバー_->clear();
    txtSIPポート_->setText(QStringLiteral("5060"));
    txtSIPユーザー_->clear();
    chkSIP登録_->setChecked(true);
    txtSIP待受ポート_->clear();
    showPasswordKept();
}

// With no switch or 10, reads the communication row of kDefaultAdapter and copies it into both the
// boxes and core::settings; with any other value it reads the row of the adapter typed in the box
// and fills the boxes only. No matching row changes nothing.
void FrmHosyu::SetNDspDefaultset(std::optional<int> sw) {
    const bool toMemory = !sw || *sw == 10;
    const QString adapter = toMemory ? kDefaultAdapter : cmbNAdapter_->currentText();
    Recordset rs =
        core::dataDb()->openRecordset(QStringLiteral("select * from 通信マスタ where NAdapter= ?"),
                                      Recordset::Kind::Snapshot, {adapter});
    if (!rs.isOpen() || rs.eof()) {
        return;
    }
    auto f = [&rs](const char* name) { return text(rs.field(QString::fromUtf8(name))); };
    cmbTA_->setEditText(f("TA"));
    cmbNAdapter_->setEditText(f("NAdapter"));
    cmbストップビット_->setEditText(f("ストップビット"));
    cmbデータビット_->setEditText(f("データビット"));
    cmbパリティ_->setEditText(f("パリティ"));
    cmbポート番号_->setEditText(f("ポート番号"));
    cmbボーレート_->setEditText(f("ボーレート"));
    if (toMemory) {
        core::Settings& s = core::settings();
        s.TA = f("TA");
        s.NAdapter = f("NAdapter");
        s.パリティ = f("パリティ");
        // Numeric settings take toInt of the stored text, so a non-numeric or empty field becomes
        // 0.
        s.データビット = static_cast<qint16>(f("データビット").toInt());
        s.ポート番号 = static_cast<qint16>(f("ポート番号").toInt());
        s.ストップビット = static_cast<qint16>(f("ストップビット").toInt());
        s.ボーレート = f("ボーレート").toInt();
    }
}

// Leaving the adapter boxes loads the chosen adapter's serial defaults.
void FrmHosyu::lineBoxLeft(QObject* box) {
    // eventFilter calls this on the FocusOut of every filtered widget, settings-tab ones included;
    // only the two adapter boxes act. E.g. leaving the adapter box holding アロハPC1 passes 10 and so
    // also updates core::settings.
    if (box == cmbNAdapter_) {
        SetNDspDefaultset(cmbNAdapter_->currentText() == kDefaultAdapter ? 10 : 0);
    } else if (box == cmbTA_) {
        const QString ta = cmbTA_->currentText();
        // Only these two terminal adapters trigger a lookup, and it is keyed by the adapter box's
        // text, not by the TA.
        if (ta == QStringLiteral("ＩＮＳメイト Ｖ－８ＤＳＵ") ||
            ta == QStringLiteral("ＩＮＳメイト Ｖ－３０ＤＳＵ")) {
            SetNDspDefaultset(0);
        }
    }
}

} // namespace care
