/*
 * Builds the maintenance screen from five tabs, a function key row and a row of command buttons,
 * then wires the buttons to the screen's operations and fills it from the settings row. The
 * constructor's order matters. The tabs must first create the boxes and buttons that
 * connectCommands and fillFixedLists reach, and the fixed lists must exist before the settings row
 * is read into them. loadSettings follows the read so the shared settings come from the data
 * database as it now stands. back and toMainMenu move through the shared screen history.
 */
#include "care/frmhosyu.h"

#include "callerid/decoder.h"

#include "controls/button/vxcmdbtn.h"
#include "core/lookups.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/startup.h"
#include "masters/hint.h"
#include "ui/accessible.h"
#include "ui/fkeyrow.h"
#include "ui/screenkit.h"
#include "ui/screens.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace care {

FrmHosyu::FrmHosyu(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("FrmHosyu"));
    setWindowTitle(QStringLiteral("保守"));
    auto* root = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("SSTab1"));
    tabs_->addTab(buildSettingsTab(), QStringLiteral("設定"));
    tabs_->addTab(buildDataCareTab(), QStringLiteral("データ保守"));
    tabs_->addTab(buildLineTab(), QStringLiteral("ナンバーディスプレイ"));
    tabs_->addTab(buildDeletionTab(), QStringLiteral("データ一括削除"));
    tabs_->addTab(buildInfoTab(), QStringLiteral("Info"));
    root->addWidget(tabs_, 1);

    // Each key carries the object name of a command button added below.
    root->addWidget(new ui::FunctionKeyRow(
        {{Qt::Key_F1, QStringLiteral("戻る"), QStringLiteral("cmd戻る")},
         {Qt::Key_F2, QStringLiteral("メイン"), QStringLiteral("cmdメニュー")},
         {Qt::Key_F5, QStringLiteral("登録"), QStringLiteral("cmd登録")},
         {Qt::Key_F9, QStringLiteral("クリア"), QStringLiteral("cmdクリア")},
         {Qt::Key_Escape, QStringLiteral("閉じる"), QStringLiteral("cmd閉じる")}},
        this));
    auto* buttons = new QHBoxLayout;
    ui::addCommands(buttons,
                    {{"cmd戻る", "戻る"},
                     {"cmdメニュー", "メイン"},
                     {"cmdクリア", "クリア"},
                     {"cmd登録", "登録"},
                     {"cmd閉じる", "閉じる"}},
                    this, ui::kWideCommandSize);
    root->addLayout(buttons);
    ui::nameWindow(this);
    // Runs only after every tab and the command row exist, since handlers are found by object
    // name; a button built later would get none.
    connectCommands();

    // Opening, in the order of the procedure.
    fillFixedLists();
    if (!Read自社情報()) {
        // No settings row (a new file, or after everything was deleted): the
        // initial values, as クリア shows them, so that 登録 does not store
        // every switch off and stop the desk from taking calls.
        Clear保守画面();
        SetNDspDefaultset();
    }
    // Runs in both cases, after the screen is filled, so the in-memory settings come from the data
    // database as it now stands.
    core::loadSettings(*core::dataDb(), core::settings(), core::paths().defaultSoundPath());
    // fillFixedLists leaves the adapter's edit text empty, so a row that names no adapter still
    // shows it empty here and gets the default adapter.
    if (cmbNAdapter_->currentText().isEmpty()) {
        SetNDspDefaultset(); // a row without an adapter
    }
    resize(640, 520);
}

FrmHosyu::~FrmHosyu() = default;

void FrmHosyu::fillFixedLists() {
    cmb年号_->clear();
    cmb年号_->addItems({QStringLiteral("西暦"), QStringLiteral("和暦")});
    cmb年号_->setCurrentIndex(0);
    cmb履歴自動削除_->clear();
    cmb履歴自動削除_->addItems(
        {QStringLiteral("自動削除しない"), QStringLiteral("1週間より前は削除"),
         QStringLiteral("１ヶ月より前は削除"), QStringLiteral("３ヶ月より前は削除")});
    // -1 leaves no entry chosen until the settings row is read into the box.
    cmb履歴自動削除_->setCurrentIndex(-1);
    cmb着信読込_->clear();
    cmb着信読込_->addItems({QStringLiteral("本日分のみ"), QStringLiteral("３日以内分"),
                            QStringLiteral("１週間以内分")});
    cmb着信読込_->setCurrentIndex(-1);
    cmb着信フォーム_->clear();
    cmb着信フォーム_->addItems({QStringLiteral("簡易画面"), QStringLiteral("通常画面")});
    cmb着信フォーム_->setCurrentIndex(-1);
    cmbNAdapter_->clear();
    cmbNAdapter_->addItems(
        {QStringLiteral("アロハPC1"), QStringLiteral("ＩＮＳメイト Ｖ－８ＤＳＵ"),
         QStringLiteral("ＩＮＳメイト Ｖ－３０ＤＳＵ"),
         QStringLiteral("ナンバーディスプレイアダプタ３０"), callerid::models::kModem,
         callerid::models::kSip, QStringLiteral("その他")});
    // An empty edit text is what the constructor checks to detect a row without an adapter.
    cmbNAdapter_->setEditText(QString());
}

void FrmHosyu::connectCommands() {
    auto on = [this](const char* name, std::function<void()> f) {
        ui::onClick(this, QString::fromUtf8(name), std::move(f));
    };
    on("cmd戻る", [this] { back(); });
    on("cmdメニュー", [this] { toMainMenu(); });
    on("cmdクリア", [this] {
        Clear保守画面();
        cmb年号_->setFocus();
    });
    on("cmd登録", [this] {
        Entry自社情報();
        // Reloads right after storing, so the in-memory settings match what was just written.
        core::loadSettings(*core::dataDb(), core::settings(), core::paths().defaultSoundPath());
    });
    on("cmd閉じる", [this] { close(); });
    on("cmdWaveFilePath", [this] { GetWaveFile(); });
    on("cmdFD書込", [this] { FDDBuckUp(); });
    on("cmdFD読込", [this] { RestoreFromFloppy(); });
    on("cmdHD書込", [this] { SaveDataFileToHdd(); });
    on("cmdHD読込", [this] { ReadDataFileFromHdd(); });
    on("cmd一括削除5", [this] { DeleteAllData(); });
    on("cmd一括削除2", [this] { DeleteAllKokyaku(true); });
    on("cmd一括削除3", [this] { DeleteCodeTables(); });
    on("cmd一括削除4", [this] { DeleteAll着信履歴(); });
    on("cmd一括削除1", [this] { DelSiteiKokyaku(txt顧客コード_->text()); });
    on("cmd顧客参照", [this] { PickKokyaku(); });
    for (const char* hint : {"cmdHint1", "cmdHint2", "cmdHint3", "cmdHint4"}) {
        // hint points to a string literal with static storage, so the lambda may keep the pointer
        // after the loop ends.
        on(hint, [this, hint] { masters::OpenHint(this, QString::fromUtf8(hint)); });
    }
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int i) {
        // Info is refreshed each time its tab is chosen, matched by the tab's text, so that text
        // must stay the same as the one given in the constructor.
        if (tabs_->tabText(i) == QStringLiteral("Info")) {
            RefreshInfo();
        }
    });
}

void FrmHosyu::back() {
    // pop returns false when the history was empty, and this screen then stays open.
    if (!core::screenHistory().pop(objectName())) {
        return; // the history was empty: the call desk has been shown instead
    }
    // With this the only open window, the call desk is shown before closing, so a window stays
    // open.
    if (ui::screens().openWindows().size() < 2) {
        ui::screens().show(QStringLiteral("FrmCti"));
    }
    close();
}

void FrmHosyu::toMainMenu() {
    core::screenHistory().push(objectName());
    ui::Screens::showMainMenu();
}

} // namespace care
