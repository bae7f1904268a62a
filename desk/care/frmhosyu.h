#pragma once
// FrmHosyu, the maintenance screen: the settings record, the caller-ID
// adapter and its line, copies of the data file, bulk deletion and what the
// program knows about its installation. One file per tab area.
//
// The operations keep the names the office's procedures use; they are
// public so that the tests reach them.

#include <QVariant>
#include <QWidget>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;

namespace core::db {
class Recordset;
}

namespace care {

class FrmHosyu : public QWidget {
public:
    explicit FrmHosyu(QWidget* parent = nullptr);
    ~FrmHosyu() override;

    // ---- settings (設定 and ナンバーディスプレイ)
    // False when there is no settings row: the controls are left as they are.
    bool Read自社情報();
    void Entry自社情報();
    void Clear保守画面();
    // Serial defaults of an adapter from 通信マスタ: 10 or none takes アロハPC1's
    // row and also replaces the line settings in memory; 0 takes the row of
    // the adapter shown, on the screen only.
    void SetNDspDefaultset(std::optional<int> sw = std::nullopt);
    void GetWaveFile();

    // ---- data care
    // The floppy backup and restore of the data file (drive A: drives.conf).
    void FDDBuckUp();
    void RestoreFromFloppy();
    void SaveDataFileToHdd();
    void ReadDataFileFromHdd();
    // A Jet data file of the Windows desk: converted, then read in.
    void ReadJetDataFile(const QString& chosen);

    // ---- bulk deletion
    void DeleteAllData();
    void DeleteAllKokyaku(bool withMessages);
    void DelAllCodeMaster();
    void DeleteAll着信履歴();
    void DeleteCodeTables(); // コード表を削除する
    void DelSiteiKokyaku(const QString& code);
    // The customer picker (顧客): the kana finder, then both boxes.
    void PickKokyaku();
    // A typed code: the name box follows it.
    void SetKokyaku(const QString& code);

    // ---- Info
    void RefreshInfo();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // The settings row's version as the screen last read or stored it: a
    // save expects it, so that no other desk's change is written over.
    bool settingsShown_ = false;
    QVariant settingsVersion_;
    QWidget* buildSettingsTab();
    QWidget* buildDataCareTab();
    QWidget* buildLineTab();
    QWidget* buildDeletionTab();
    QWidget* buildInfoTab();
    void connectCommands();
    void back();
    void toMainMenu();
    bool settingsKey(QObject* o, int key);
    void fillFixedLists();
    // The ナンバーディスプレイ boxes' share of reading, writing and clearing.
    void readLineBoxes(const core::db::Recordset& rs);
    void entryLineBoxes(core::db::Recordset& rs);
    void clearLineBoxes();
    void showPasswordKept();
    void showPortDevice();
    void lineBoxLeft(QObject* box);

    QTabWidget* tabs_ = nullptr;
    // 設定
    QComboBox* cmb年号_ = nullptr;
    QCheckBox* chkYubinEria_ = nullptr;
    QLineEdit* txtYubinEriaName_ = nullptr;
    QCheckBox* chk着信認識_ = nullptr;
    QCheckBox* chk敬称_ = nullptr;
    QCheckBox* chk担当_ = nullptr;
    QCheckBox* chk用件1_ = nullptr;
    QCheckBox* chk用件2_ = nullptr;
    QCheckBox* chk電話名称_ = nullptr;
    QComboBox* cmb履歴自動削除_ = nullptr;
    QComboBox* cmb着信読込_ = nullptr;
    QComboBox* cmb着信フォーム_ = nullptr;
    QCheckBox* chk着信サウンド_ = nullptr;
    QLineEdit* txtWaveFileName_ = nullptr;
    QCheckBox* chk迷惑電話無音_ = nullptr; // a flagged caller's call plays nothing
    // ナンバーディスプレイ
    QRadioButton* opt受信モード1_ = nullptr;
    QRadioButton* opt受信モード2_ = nullptr;
    QRadioButton* opt受信モード3_ = nullptr;
    QComboBox* cmbTA_ = nullptr;
    QComboBox* cmbNAdapter_ = nullptr;
    QComboBox* cmbポート番号_ = nullptr;
    QComboBox* cmbボーレート_ = nullptr;
    QComboBox* cmbパリティ_ = nullptr;
    QComboBox* cmbデータビット_ = nullptr;
    QComboBox* cmbストップビット_ = nullptr;
    // Office mode: which PC serves the line, as the line service last said.
    QLabel* lbl回線サービス_ = nullptr;
    QLabel* lblPortDevice_ = nullptr;
    // the modem and the IP phone line
    QLineEdit* txtモデム初期化_ = nullptr;
    QLineEdit* txtSIPサーバー_ = nullptr;
    QLineEdit* txtSIPポート_ = nullptr;
    QLineEdit* txtSIPユーザー_ = nullptr;
    QLineEdit* txtSIPパスワード_ = nullptr;
    QCheckBox* chkSIP登録_ = nullptr;
    QLineEdit* txtSIP待受ポート_ = nullptr;
    // データ一括削除
    QLineEdit* txt顧客コード_ = nullptr;
    QLineEdit* txt顧客_ = nullptr;
    // Info
    QLabel* lblInfo_ = nullptr;
};

} // namespace care
