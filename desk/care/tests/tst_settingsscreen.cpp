/*
 * Tests for the 保守 screen, run through CareFixture. A fixture can take a lambda that edits the
 * database before the screen opens, so each test begins from a chosen 自社情報 row, or from none. The
 * tests fill controls by name with type, click, send focus events or press keys, then read the
 * saved row back with stored and the in-memory values with core::settings(). Message boxes and
 * file dialogs follow a script: ui::MessageBoxes::script queues the answers, one per box, and
 * askedTexts or asked return the texts that were shown, in order.
 */
#include "care/tests/carefixture.h"

#include <QApplication>
#include <QFocusEvent>

#include "core/messages.h"
#include "core/schema.h"
#include "ui/frmmainmenu.h"
#include "ui/screens.h"

namespace {
// Sends the focus-out straight to the widget, so the box's leave handling runs without a visible
// window or a real change of focus. The tab reason is the one a user gets by tabbing out.
void leave(QWidget* w) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(w, &out);
}
} // namespace

class TestSettingsScreen : public QObject {
    Q_OBJECT
private slots:
    // With the 自社情報 row deleted, the screen shows the built-in defaults. 登録 then asks once,
    // reports once, and creates exactly one row holding those defaults.
    void noSettingsRowShowsTheDefaultAdapterAndRegisteringCreatesTheRow() {
        CareFixture f([](core::db::Database& d) { QVERIFY(d.execute("delete * from 自社情報")); });
        f.open();
        QCOMPARE(f.text("cmbNAdapter"), "アロハPC1");
        QCOMPARE(f.text("cmbTA"), "アロハPC1");
        // Each pair is two const char* literals. The expected value goes through fromUtf8 so that
        // the UTF-8 text compares equal to the QString the box shows.
        for (auto [box, value] : {std::pair{"cmbポート番号", "1"},
                                  {"cmbボーレート", "9600"},
                                  {"cmbパリティ", "偶数"},
                                  {"cmbデータビット", "7"},
                                  {"cmbストップビット", "1"}}) {
            QCOMPARE(f.text(box), QString::fromUtf8(value));
        }
        QCOMPARE(f.text("cmb年号"), "西暦");
        QVERIFY(f.checked("Opt受信モード1"));
        QVERIFY(f.checked("Chk着信サウンド"));

        // One queued yes answers the confirmation. After the click, askedTexts holds the question
        // and then the success message, whose double space is part of the expected text.
        ui::MessageBoxes::script({true});
        f.click("cmd登録");
        QCOMPARE(f.askedTexts(), (QStringList{"設定 を登録します。よろしいですか",
                                              "データ  設定 を登録しました。"}));
        QCOMPARE(f.count("自社情報"), 1);
        QCOMPARE(f.stored("NAdapter").toString(), "アロハPC1");
        QCOMPARE(f.stored("ボーレート").toInt(), 9600);
        QCOMPARE(f.stored("受信モード").toInt(), 1);
        // The row keeps the default sound's name. The settings reloaded after 登録 turn that name
        // into the path of the shipped file, and the next line checks this.
        QCOMPARE(f.stored("着信サウンドパス").toString(), core::kDefaultSoundName);
        // The reloaded settings play the shipped sound, not a file of that name.
        QCOMPARE(core::settings().着信サウンドパス, f.files.paths.defaultSoundPath());
    }

    // When the confirmation is answered no, only the question appears and the row keeps its port
    // of 1, so nothing was written.
    void answeringNoWritesNothing() {
        CareFixture f;
        f.open();
        f.type("cmbポート番号", "4");
        ui::MessageBoxes::script({false});
        f.click("cmd登録");
        QCOMPARE(f.askedTexts().size(), 1);
        QCOMPARE(f.stored("ポート番号").toInt(), 1);
    }

    // Each row types one control over a seeded row, registers, and checks one field. The rules
    // tested are: emptied free-text boxes store Null; emptied list boxes keep the seeded value; an
    // emptied sound box stores the default name; typed values are stored as typed.
    void registeringStoresEachControl_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("expected"); // invalid: Null
        QTest::newRow("area name emptied is Null") << "txtYubinEriaName"
                                                   << ""
                                                   << "YubinLocalEria" << QVariant();
        QTest::newRow("area name typed") << "txtYubinEriaName"
                                         << "大阪府"
                                         << "YubinLocalEria" << QVariant("大阪府");
        QTest::newRow("sound emptied is the default name")
            << "txtWaveFileName"
            << ""
            << "着信サウンドパス" << QVariant("The Microsoft Sound.wav");
        QTest::newRow("call reading emptied is Null") << "cmb着信読込"
                                                      << ""
                                                      << "着信読込" << QVariant();
        QTest::newRow("era emptied keeps the stored era") << "cmb年号"
                                                          << ""
                                                          << "年号" << QVariant("和暦");
        QTest::newRow("era picked") << "cmb年号"
                                    << "西暦"
                                    << "年号" << QVariant("西暦");
        QTest::newRow("port emptied keeps the stored port") << "cmbポート番号"
                                                            << ""
                                                            << "ポート番号" << QVariant(3);
        QTest::newRow("port typed") << "cmbポート番号"
                                    << "2"
                                    << "ポート番号" << QVariant(2);
        QTest::newRow("speed emptied keeps it") << "cmbボーレート"
                                                << ""
                                                << "ボーレート" << QVariant(19200);
        QTest::newRow("speed picked") << "cmbボーレート"
                                      << "230400"
                                      << "ボーレート" << QVariant(230400);
        QTest::newRow("parity emptied keeps it") << "cmbパリティ"
                                                 << ""
                                                 << "パリティ" << QVariant("奇数");
        QTest::newRow("terminal adapter emptied keeps it")
            << "cmbTA"
            << ""
            << "TA" << QVariant("ＩＮＳメイト Ｖ－８ＤＳＵ");
        QTest::newRow("adapter emptied keeps it")
            << "cmbNAdapter"
            << ""
            << "NAdapter" << QVariant("ＩＮＳメイト Ｖ－８ＤＳＵ");
        QTest::newRow("stop bits emptied keeps them") << "cmbストップビット"
                                                      << ""
                                                      << "ストップビット" << QVariant(2);
        QTest::newRow("modem initialisation typed") << "txtモデム初期化"
                                                    << "ATZ AT#CID=1"
                                                    << "モデム初期化" << QVariant("ATZ AT#CID=1");
        QTest::newRow("modem initialisation emptied is Null") << "txtモデム初期化"
                                                              << ""
                                                              << "モデム初期化" << QVariant();
        QTest::newRow("SIP server typed") << "txtSIPサーバー"
                                          << "192.168.1.1"
                                          << "SIPサーバー" << QVariant("192.168.1.1");
        QTest::newRow("SIP port typed") << "txtSIPポート"
                                        << "5070"
                                        << "SIPポート" << QVariant(5070);
        QTest::newRow("extension typed") << "txtSIPユーザー"
                                         << "3"
                                         << "SIPユーザー" << QVariant("3");
        QTest::newRow("listening port emptied is Null") << "txtSIP待受ポート"
                                                        << ""
                                                        << "SIP待受ポート" << QVariant();
    }
    // The seed gives every field a non-default value, such as port 3, speed 19200 and parity 奇数.
    // This lets a "keeps the stored value" row tell the kept value apart from a default.
    void registeringStoresEachControl() {
        QFETCH(QString, control);
        QFETCH(QString, typed);
        QFETCH(QString, field);
        QFETCH(QVariant, expected);
        CareFixture f([](core::db::Database& d) {
            QVERIFY(d.execute(
                "update 自社情報 set YubinLocalEria = '東京都', 年号 = '和暦', 着信読込 = "
                "'３日以内分', ポート番号 = 3, ボーレート = 19200, パリティ = '奇数', "
                "ストップビット = 2, TA = 'ＩＮＳメイト Ｖ－８ＤＳＵ', NAdapter = 'ＩＮＳメイト "
                "Ｖ－８ＤＳＵ', 着信サウンドパス = '/tmp/a.wav'"));
        });
        f.open();
        // The fixture takes control and field names as const char*, so the QString from the data
        // table goes through UTF-8 on each call.
        f.type(control.toUtf8().constData(), typed);
        ui::MessageBoxes::script({true});
        f.click("cmd登録");
        const QVariant got = f.stored(field.toUtf8().constData());
        // An invalid expected value means Null. Every other comparison is done as strings, because
        // the fields mix integer columns (port, speed) with text.
        if (!expected.isValid()) {
            QVERIFY2(got.isNull(), qPrintable(got.toString()));
        } else {
            QCOMPARE(got.toString(), expected.toString());
        }
    }

    // Typing into a serial box stops at its field's range, so what the box
    // shows is what registering stores.
    void serialBoxesTakeOnlyWhatTheirFieldHolds_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("shown");
        QTest::newRow("port over 16 bits") << "cmbポート番号"
                                           << "40000"
                                           << "ポート番号"
                                           << "4000";
        QTest::newRow("port at the top") << "cmbポート番号"
                                         << "32767"
                                         << "ポート番号"
                                         << "32767";
        QTest::newRow("data bits") << "cmbデータビット"
                                   << "99999"
                                   << "データビット"
                                   << "9999";
        QTest::newRow("stop bits, letters dropped") << "cmbストップビット"
                                                    << "2x"
                                                    << "ストップビット"
                                                    << "2";
        QTest::newRow("speed over 32 bits") << "cmbボーレート"
                                            << "2147483648"
                                            << "ボーレート"
                                            << "214748364";
        QTest::newRow("speed at the top") << "cmbボーレート"
                                          << "2147483647"
                                          << "ボーレート"
                                          << "2147483647";
    }
    // Each key is sent separately, and a keystroke that would take the value past the field's
    // range is refused. For example, "40000" stops at "4000" because 40000 is above 32767, while
    // "32767" is accepted. "2147483648" stops at "214748364" because the last digit would exceed
    // 2147483647. Letters are refused outright, so "2x" becomes "2".
    void serialBoxesTakeOnlyWhatTheirFieldHolds() {
        QFETCH(QString, control);
        QFETCH(QString, keys);
        QFETCH(QString, field);
        QFETCH(QString, shown);
        CareFixture f;
        f.open();
        auto* box = f.child<QComboBox>(control.toUtf8().constData());
        // The box is cleared first so that the keys replace the default it shows, rather than
        // being added to it.
        box->lineEdit()->clear();
        QTest::keyClicks(box->lineEdit(), keys);
        QCOMPARE(box->currentText(), shown);
        ui::MessageBoxes::script({true});
        f.click("cmd登録");
        // The final message must be the success text. This shows that the value left in the box
        // passes the save, and then the row is checked to hold exactly what was shown.
        QCOMPARE(f.askedTexts().last(), "データ  設定 を登録しました。");
        QCOMPARE(f.stored(field.toUtf8().constData()).toString(), shown);
    }

    // A stored text the lists do not offer is shown as it is and kept on
    // 登録 unless the user picks another.
    void aStoredTextTheListsLackIsKept_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("picked"); // empty: left alone
        QTest::newRow("era kept") << "cmb年号"
                                  << "年号"
                                  << "平成"
                                  << "";
        QTest::newRow("era changed") << "cmb年号"
                                     << "年号"
                                     << "平成"
                                     << "西暦";
        QTest::newRow("call reading kept") << "cmb着信読込"
                                           << "着信読込"
                                           << "3日以内分"
                                           << "";
        QTest::newRow("call reading changed") << "cmb着信読込"
                                              << "着信読込"
                                              << "3日以内分"
                                              << "１週間以内分";
        QTest::newRow("auto deletion kept") << "cmb履歴自動削除"
                                            << "履歴自動削除"
                                            << "1ヶ月より前は削除"
                                            << "";
        QTest::newRow("waiting screen kept") << "cmb着信フォーム"
                                             << "着信フォーム"
                                             << "全画面"
                                             << "";
    }
    // The seeded texts, such as 平成 or the half-width "3日以内分", are not among the boxes' list
    // entries. The field name is put into the SQL with arg, and the value is bound as a parameter.
    void aStoredTextTheListsLackIsKept() {
        QFETCH(QString, control);
        QFETCH(QString, field);
        QFETCH(QString, stored);
        QFETCH(QString, picked);
        CareFixture f([&](core::db::Database& d) {
            QVERIFY(d.execute(QString("update 自社情報 set %1 = ?").arg(field), {stored}));
        });
        f.open();
        // The box shows the stored text unchanged, even though its list does not offer it.
        QCOMPARE(f.text(control.toUtf8().constData()), stored);
        if (!picked.isEmpty()) {
            f.type(control.toUtf8().constData(), picked);
        }
        ui::MessageBoxes::script({true});
        f.click("cmd登録");
        // If nothing was picked, the stored text is saved back as it was. Otherwise the picked
        // entry replaces it.
        QCOMPARE(f.stored(field.toUtf8().constData()).toString(),
                 picked.isEmpty() ? stored : picked);
        // Reopened after another choice, the list no longer offers the old text.
        if (!picked.isEmpty()) {
            f.open();
            QCOMPARE(f.child<QComboBox>(control.toUtf8().constData())->findText(stored), -1);
        }
    }

    // Without a settings row (after すべてのデータを削除し初期状態に戻す) the
    // screen shows what クリア shows, and 登録 stores the switches on.
    void noSettingsRowShowsTheClearedScreen() {
        CareFixture f;
        f.open();
        ui::MessageBoxes::script({true});
        f.click("cmd一括削除5");
        QCOMPARE(f.count("自社情報"), 0);
        f.open();
        // Each box name is passed as the failure message, so a failing loop step shows which
        // checkbox was off.
        for (const char* box : {"chk着信認識", "Chk敬称", "Chk担当", "Chk用件1", "Chk用件2",
                                "Chk電話名称", "Chk着信サウンド"}) {
            QVERIFY2(f.checked(box), box);
        }
        QVERIFY(f.checked("Opt受信モード1"));
        QCOMPARE(f.text("cmb年号"), "西暦");
        QCOMPARE(f.text("cmb履歴自動削除"), "自動削除しない");
        QCOMPARE(f.text("cmb着信読込"), "本日分のみ");
        QCOMPARE(f.text("cmb着信フォーム"), "簡易画面");
        QCOMPARE(f.text("txtWaveFileName"), core::kDefaultSoundName);
        QCOMPARE(f.text("cmbNAdapter"), "アロハPC1");
        QCOMPARE(f.text("cmbTA"), "アロハPC1");
        ui::MessageBoxes::script({true});
        f.click("cmd登録");
        QCOMPARE(f.count("自社情報"), 1);
        // A row created from the cleared screen stores every one of these switches as true. The
        // settings reloaded after 登録 also see 着信認識 as on.
        for (const char* field : {"着信認識", "敬称登録", "担当登録", "用件1登録", "用件2登録",
                                  "電話名称登録", "着信サウンド"}) {
            QVERIFY2(f.stored(field).toBool(), field);
        }
        QCOMPARE(f.stored("受信モード").toInt(), 1);
        QCOMPARE(f.stored("着信読込").toString(), "本日分のみ");
        QVERIFY(core::settings().着信認識);
    }

    // A checked 迷惑電話無音 box saves kNuisanceSilent, both to the row and to the reloaded settings.
    // クリア unchecks the box, and the next 登録 saves kNuisanceWarning in its place.
    void theNuisanceSoundChoice() {
        CareFixture f;
        f.open();
        QVERIFY(!f.child<QCheckBox>("Chk迷惑電話無音")->isChecked());
        f.child<QCheckBox>("Chk迷惑電話無音")->setChecked(true);
        ui::MessageBoxes::script({true});
        f.click("cmd登録");
        QCOMPARE(f.stored("迷惑電話サウンド").toString(), core::kNuisanceSilent);
        QCOMPARE(core::settings().迷惑電話サウンド, core::kNuisanceSilent);
        f.click("cmdクリア");
        QVERIFY(!f.child<QCheckBox>("Chk迷惑電話無音")->isChecked());
        ui::MessageBoxes::script({true});
        f.click("cmd登録");
        QCOMPARE(f.stored("迷惑電話サウンド").toString(), core::kNuisanceWarning);
    }

    // Another desk of the office stores the settings while this screen
    // shows them: this screen's save is refused, says so, and shows theirs.
    void settingsStoredByAnotherDeskAreKept() {
        // A second connection stands for the other desk and changes 着信読込 after this screen has
        // loaded. The save is then refused with the catalogue's 登録/他端末変更/設定 message, which makes
        // two boxes in all: the question and the refusal. The other desk's value stays, this
        // screen's checkbox is not saved, and the screen reloads to show the row as it now is.
        CareFixture f;
        f.open();
        auto other = f.files.data();
        QVERIFY(other->execute("update 自社情報 set 着信読込 = '３日以内分'"));
        f.child<QCheckBox>("Chk迷惑電話無音")->setChecked(true);
        ui::MessageBoxes::script({true});
        f.click("cmd登録");
        QCOMPARE(ui::MessageBoxes::asked().size(), 2);
        QCOMPARE(ui::MessageBoxes::asked().last().text,
                 core::catalogueMessage("登録", "他端末変更", "設定")->text);
        QCOMPARE(f.stored("着信読込").toString(), "３日以内分");
        QVERIFY(f.stored("迷惑電話サウンド").toString() != core::kNuisanceSilent);
        QCOMPARE(f.child<QComboBox>("cmb着信読込")->currentText(), "３日以内分");
        QVERIFY(!f.child<QCheckBox>("Chk迷惑電話無音")->isChecked());
        // Saved again from what it shows now, it is stored.
        f.child<QCheckBox>("Chk迷惑電話無音")->setChecked(true);
        ui::MessageBoxes::script({true});
        f.click("cmd登録");
        QCOMPARE(f.stored("迷惑電話サウンド").toString(), core::kNuisanceSilent);
        QCOMPARE(f.stored("着信読込").toString(), "３日以内分");
    }

    // A deletion record is written straight into 履歴自動削除記録. Tab index 4 is Info, the fifth caption
    // in theScreenIsComplete. The label is expected to show the count with a thousands separator:
    // 1234 appears as 1,234.
    void theInfoTabShowsTheLastDeletionOfOldCalls() {
        CareFixture f([](core::db::Database& d) {
            QVERIFY(d.execute("insert into 履歴自動削除記録 (実行日時, 期間, 件数) values "
                              "(#2026/01/05 00:00:01#, '１ヶ月より前は削除', 1234)"));
        });
        f.open();
        f.child<QTabWidget>("SSTab1")->setCurrentIndex(4);
        QVERIFY2(
            f.child<QLabel>("lblInfo")->text().contains(
                "着信履歴の自動削除: 2026/01/05 00:00:01 に 1,234 件削除 (１ヶ月より前は削除)"),
            qPrintable(f.child<QLabel>("lblInfo")->text()));
    }

    // Stored values 0, 7 and Null all select option 1, and 登録 writes 1 back for them. Only 2 and 3
    // keep their own option and are written back unchanged.
    void receptionMode_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("written");
        QTest::newRow("0") << QVariant(0) << "Opt受信モード1" << 1;
        QTest::newRow("7") << QVariant(7) << "Opt受信モード1" << 1;
        QTest::newRow("Null") << QVariant() << "Opt受信モード1" << 1;
        QTest::newRow("2") << QVariant(2) << "Opt受信モード2" << 2;
        QTest::newRow("3") << QVariant(3) << "Opt受信モード3" << 3;
    }
    void receptionMode() {
        QFETCH(QVariant, stored);
        QFETCH(QString, shown);
        QFETCH(int, written);
        CareFixture f([&](core::db::Database& d) {
            QVERIFY(d.execute("update 自社情報 set 受信モード = ?", {stored}));
        });
        f.open();
        QVERIFY(f.checked(shown.toUtf8().constData()));
        ui::MessageBoxes::script({true});
        f.click("cmd登録");
        QCOMPARE(f.stored("受信モード").toInt(), written);
    }

    // The fields are set to Null, and each control shows its own default. The sound switch shows
    // on, but 着信認識 shows off. NAdapter shows アロハPC1 while TA stays empty. Parity shows 偶数 and the
    // sound box shows the default file name.
    void nullFieldsShowTheirDefaults() {
        CareFixture f([](core::db::Database& d) {
            QVERIFY(d.execute(
                "update 自社情報 set 着信サウンド = Null, 着信認識 = Null, NAdapter = Null, "
                "TA = Null, パリティ = Null, 着信サウンドパス = Null"));
        });
        f.open();
        QVERIFY(f.checked("Chk着信サウンド")); // Null shows on for the sound only
        QVERIFY(!f.checked("chk着信認識"));
        QCOMPARE(f.text("cmbNAdapter"), "アロハPC1");
        QCOMPARE(f.text("cmbTA"), "");
        QCOMPARE(f.text("cmbパリティ"), "偶数");
        QCOMPARE(f.text("txtWaveFileName"), "The Microsoft Sound.wav");
    }

    // クリア puts the screen back to its defaults but leaves the TA box on the seeded V-30 text. It
    // shows no message box, and the row still holds 受信モード 3, so it changes the screen only.
    void clearResetsTheScreenButLeavesTheTerminalAdapter() {
        CareFixture f([](core::db::Database& d) {
            QVERIFY(d.execute(
                "update 自社情報 set 着信サウンド = False, 着信認識 = False, TA = "
                "'ＩＮＳメイト Ｖ－３０ＤＳＵ', NAdapter = 'ＩＮＳメイト Ｖ－３０ＤＳＵ', "
                "受信モード = 3, 年号 = '和暦', YubinLocalEria = '東京都'"));
        });
        f.open();
        f.click("cmdクリア");
        QVERIFY(f.checked("Chk着信サウンド"));
        QVERIFY(f.checked("chk着信認識"));
        QVERIFY(f.checked("Opt受信モード1"));
        QCOMPARE(f.text("cmbTA"), "ＩＮＳメイト Ｖ－３０ＤＳＵ");
        QCOMPARE(f.text("cmbNAdapter"), "アロハPC1");
        QCOMPARE(f.text("cmb年号"), "西暦");
        QCOMPARE(f.text("txtYubinEriaName"), "");
        QCOMPARE(f.text("cmb履歴自動削除"), "自動削除しない");
        QCOMPARE(f.text("txtWaveFileName"), "The Microsoft Sound.wav");
        QVERIFY(ui::MessageBoxes::asked().isEmpty());
        QCOMPARE(f.stored("受信モード").toInt(), 3); // nothing written
    }

    void leavingTheAdapterBoxLoadsItsDefaults() {
        CareFixture f([](core::db::Database& d) {
            QVERIFY(d.execute(
                "update 自社情報 set TA = 'ＩＮＳメイト Ｖ－８ＤＳＵ', NAdapter = 'ＩＮＳメイト "
                "Ｖ－８ＤＳＵ', パリティ = 'なし', データビット = 8"));
        });
        f.open();
        // Before anything is typed, the in-memory settings match the seeded row, with parity なし.
        QCOMPARE(core::settings().パリティ, "なし");

        // Another adapter: the screen only.
        f.type("cmbNAdapter", "モデム(ナンバー・ディスプレイ)");
        leave(f.child<QComboBox>("cmbNAdapter"));
        QCOMPARE(f.text("cmbボーレート"), "115200");
        QCOMPARE(f.text("cmbパリティ"), "なし");
        QCOMPARE(f.text("cmbデータビット"), "8");
        QCOMPARE(f.text("cmbストップビット"), "1");
        f.type("cmbNAdapter", "ナンバーディスプレイアダプタ３０");
        leave(f.child<QComboBox>("cmbNAdapter"));
        QCOMPARE(f.text("cmbTA"), "なし");
        QCOMPARE(f.text("cmbパリティ"), "偶数");
        QCOMPARE(f.text("cmbデータビット"), "7");
        QCOMPARE(core::settings().NAdapter, "ＩＮＳメイト Ｖ－８ＤＳＵ");
        QCOMPARE(core::settings().パリティ, "なし");

        // An adapter without a row changes nothing.
        f.type("cmbNAdapter", "その他");
        leave(f.child<QComboBox>("cmbNAdapter"));
        QCOMPARE(f.text("cmbTA"), "なし");

        // The default adapter: the line settings in memory too, before 登録.
        f.type("cmbNAdapter", "アロハPC1");
        leave(f.child<QComboBox>("cmbNAdapter"));
        QCOMPARE(f.text("cmbTA"), "アロハPC1");
        QCOMPARE(core::settings().NAdapter, "アロハPC1");
        QCOMPARE(core::settings().TA, "アロハPC1");
        QCOMPARE(core::settings().パリティ, "偶数");
        QCOMPARE(core::settings().データビット, qint16(7));
        QCOMPARE(f.stored("NAdapter").toString(), "ＩＮＳメイト Ｖ－８ＤＳＵ");
    }

    // The IP phone line's settings: stored in the row, the password in its
    // own file that only the user may read, and never shown back.
    void theIpPhoneLine() {
        // The adapter list must offer the modem and the SIP entry and must end with その他. Before
        // any save the password box masks its input and has no placeholder.
        CareFixture f;
        f.open();
        QStringList offered;
        auto* adapters = f.child<QComboBox>("cmbNAdapter");
        for (int i = 0; i < adapters->count(); ++i) {
            offered << adapters->itemText(i);
        }
        QVERIFY(offered.contains("モデム(ナンバー・ディスプレイ)"));
        QVERIFY(offered.contains("IP電話(SIP内線)"));
        QCOMPARE(offered.last(), "その他");
        QCOMPARE(f.child<QLineEdit>("txtSIPパスワード")->echoMode(), QLineEdit::Password);
        QCOMPARE(f.child<QLineEdit>("txtSIPパスワード")->accessibleName(), "内線パスワード");
        QCOMPARE(f.child<QLineEdit>("txtSIPパスワード")->placeholderText(), QString());

        f.type("cmbNAdapter", "IP電話(SIP内線)");
        leave(adapters);
        f.type("txtSIPサーバー", "192.168.1.1");
        f.type("txtSIPユーザー", "3");
        f.type("txtSIPパスワード", "himitsu");
        // SIP registration is switched off here so that a false value can be seen to reach both
        // the row and the reopened screen.
        f.child<QCheckBox>("chkSIP登録")->setChecked(false);
        f.type("txtSIP待受ポート", "5062");
        ui::MessageBoxes::script({true});
        f.click("cmd登録");
        QCOMPARE(f.stored("NAdapter").toString(), "IP電話(SIP内線)");
        QCOMPARE(f.stored("SIPサーバー").toString(), "192.168.1.1");
        QCOMPARE(f.stored("SIPユーザー").toString(), "3");
        QCOMPARE(f.stored("SIP登録").toBool(), false);
        QCOMPARE(f.stored("SIP待受ポート").toInt(), 5062);
        QCOMPARE(core::settings().SIP待受ポート, 5062);
        // In a file of the user's own.
        QFile kept(f.files.paths.dataDir + "sip-password");
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("himitsu"));
        QCOMPARE(kept.permissions() &
                     (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
        // Not shown back: the box only says that one is kept.
        QCOMPARE(f.text("txtSIPパスワード"), QString());
        QCOMPARE(f.child<QLineEdit>("txtSIPパスワード")->placeholderText(), "(保存済み)");

        // Registering again without typing one keeps it.
        ui::MessageBoxes::script({true});
        // This second 登録, with the box still empty, must leave the file's content as it was.
        f.click("cmd登録");
        // The handle was already read to the end, so it is rewound before the file is read again.
        kept.seek(0);
        QCOMPARE(kept.readAll(), QByteArray("himitsu"));
        // Reopened: the fields come back, the password does not.
        f.screen.reset();
        f.open();
        QCOMPARE(f.text("txtSIPサーバー"), "192.168.1.1");
        QVERIFY(!f.checked("chkSIP登録"));
        QCOMPARE(f.text("txtSIPパスワード"), QString());
    }

    void leavingTheTerminalAdapterBox_data() {
        QTest::addColumn<QString>("ta");
        QTest::addColumn<QString>("parity");
        // For both INS entries, leaving the TA box is expected to set parity to なし and to leave
        // the box showing the V-30 text, which is the seeded NAdapter. With なし nothing is loaded,
        // so parity stays at the seeded 奇数.
        QTest::newRow("INS V-30 loads the adapter's row") << "ＩＮＳメイト Ｖ－３０ＤＳＵ"
                                                          << "なし";
        QTest::newRow("INS V-8 loads the adapter's row") << "ＩＮＳメイト Ｖ－８ＤＳＵ"
                                                         << "なし";
        QTest::newRow("any other does nothing") << "なし"
                                                << "奇数";
    }
    void leavingTheTerminalAdapterBox() {
        QFETCH(QString, ta);
        QFETCH(QString, parity);
        CareFixture f([](core::db::Database& d) {
            QVERIFY(d.execute(
                "update 自社情報 set NAdapter = 'ＩＮＳメイト Ｖ－３０ＤＳＵ', パリティ = '奇数'"));
        });
        f.open();
        f.type("cmbTA", ta);
        leave(f.child<QComboBox>("cmbTA"));
        QCOMPARE(f.text("cmbパリティ"), parity);
        QCOMPARE(f.text("cmbTA"), ta == "なし" ? ta : "ＩＮＳメイト Ｖ－３０ＤＳＵ");
    }

    // With updates of 自社情報 refused, the second message must report 登録できませんでした instead of success,
    // and the port must stay 1.
    void aRowThatCannotBeStoredIsNotReportedAsRegistered() {
        CareFixture f(
            [](core::db::Database& d) { QVERIFY(refuseWrites(d, "自社情報", "UPDATE")); });
        f.open();
        f.type("cmbポート番号", "2");
        ui::MessageBoxes::script({true});
        f.click("cmd登録");
        const QStringList asked = f.askedTexts();
        QCOMPARE(asked.size(), 2);
        QVERIFY2(asked[1].contains("登録できませんでした"), qPrintable(asked[1]));
        QCOMPARE(f.stored("ポート番号").toInt(), 1);
    }

    // Each row gives a starting control, a key, and the control expected to have focus afterwards.
    // Down on 年号 moves nothing, and Right on 着信フォーム wraps round to 年号.
    void keyChains_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("to");
        QTest::newRow("era, Enter") << "cmb年号" << int(Qt::Key_Return) << "chkYubinEria";
        QTest::newRow("era, Right") << "cmb年号" << int(Qt::Key_Right) << "chkYubinEria";
        QTest::newRow("era, Down is dropped") << "cmb年号" << int(Qt::Key_Down) << "cmb年号";
        QTest::newRow("area, Down") << "chkYubinEria" << int(Qt::Key_Down) << "txtYubinEriaName";
        QTest::newRow("area, Up") << "chkYubinEria" << int(Qt::Key_Up) << "cmb年号";
        QTest::newRow("honorifics, Up") << "Chk敬称" << int(Qt::Key_Up) << "txtYubinEriaName";
        QTest::newRow("purpose 2, Enter") << "Chk用件2" << int(Qt::Key_Return) << "chk着信認識";
        QTest::newRow("recognition, Down")
            << "chk着信認識" << int(Qt::Key_Down) << "cmb履歴自動削除";
        QTest::newRow("auto delete, Left")
            << "cmb履歴自動削除" << int(Qt::Key_Left) << "chk着信認識";
        QTest::newRow("waiting screen, Right")
            << "cmb着信フォーム" << int(Qt::Key_Right) << "cmb年号";
        QTest::newRow("waiting screen, Left")
            << "cmb着信フォーム" << int(Qt::Key_Left) << "cmb履歴自動削除";
    }
    void keyChains() {
        QFETCH(QString, from);
        QFETCH(int, key);
        QFETCH(QString, to);
        CareFixture f;
        f.open();
        // The window has to be shown and active before setFocus works, and QTRY_VERIFY waits until
        // the focus has actually moved.
        f.screen->show();
        QVERIFY(QTest::qWaitForWindowActive(f.screen.get()));
        auto* start = f.child<QWidget>(from.toUtf8().constData());
        start->setFocus();
        QTRY_VERIFY(start->hasFocus());
        QTest::keyClick(start, Qt::Key(key));
        QCOMPARE(QApplication::focusWidget()->objectName(), to);
    }

    // Typing a letter and pressing Down on 年号 leave it showing 西暦, as it did when the screen
    // opened.
    void theEraIsNotTyped() {
        CareFixture f;
        f.open();
        auto* era = f.child<QComboBox>("cmb年号");
        QTest::keyClicks(era, "w");
        QTest::keyClick(era, Qt::Key_Down);
        QCOMPARE(era->currentText(), "西暦");
    }

    void soundFileDialog() {
        CareFixture f;
        f.open();
        // The first scripted dialog returns a path. The second returns an empty string, as on
        // cancel, which must leave the earlier path in the box.
        ui::FileDialogs::script({"/home/office/ring.wav", ""});
        f.click("cmdWaveFilePath");
        QCOMPARE(f.text("txtWaveFileName"), "/home/office/ring.wav");
        const auto asked = ui::FileDialogs::asked();
        QCOMPARE(asked[0].title, "着信サウンドファイルを指定する");
        QCOMPARE(asked[0].directory, f.files.paths.dataDir);
        // The expected filter text, with the pattern appearing twice, is exactly what the dialog
        // is expected to receive.
        QCOMPARE(asked[0].selectedFilter, "WAV ファイル(*.wav) (*.wav)");
        f.click("cmdWaveFilePath"); // cancelled
        QCOMPARE(f.text("txtWaveFileName"), "/home/office/ring.wav");
    }

    void thePortShowsItsDevice() {
        CareFixture f;
        // ports.conf is written before the screen opens and maps port 2 to a device with one
        // "number=device" line. Emptying the port box clears the label.
        QFile conf(f.files.paths.dataDir + "ports.conf");
        conf.open(QIODevice::WriteOnly);
        conf.write("2=/dev/ttyAMA7\n");
        conf.close();
        f.open();
        f.type("cmbポート番号", "2");
        QCOMPARE(f.child<QLabel>("lblPortDevice")->text(), "デバイス: /dev/ttyAMA7");
        f.type("cmbポート番号", "");
        QCOMPARE(f.child<QLabel>("lblPortDevice")->text(), "");
    }

    // The seed adds one customer with two numbers and one call, so the Info text must show counts
    // of 1, 2 and 1. No deletion has run yet, so the retention line says so.
    void infoNamesTheFilesAndCounts() {
        CareFixture f([](core::db::Database& d) {
            addCustomer(d, 1, "山田商店", {"0311112222", "0311113333"});
            logCall(d, QDateTime(QDate(2026, 1, 5), QTime(9, 0)), 1, "山田商店", "0311112222");
        });
        f.open();
        f.child<QTabWidget>("SSTab1")->setCurrentIndex(4);
        const QString info = f.child<QLabel>("lblInfo")->text();
        QCOMPARE(f.child<QLabel>("lblVersion")->text(), " Ver " + core::schema::kVersion);
        QVERIFY2(info.contains("着信履歴の自動削除: まだ行われていません"), qPrintable(info));
        // On the server: the mode and the server in place of the data file.
        if (f.files.server) {
            const QString server = core::db::PgBackend::describe(f.files.server->uri());
            QVERIFY2(info.contains("動作モード: オフィスサーバー (PostgreSQL)") &&
                         info.contains("データ: サーバー " + server),
                     qPrintable(info));
        } else {
            QVERIFY(info.contains(f.files.paths.dataDb));
        }
        QVERIFY(info.contains(f.files.paths.postalDb));
        QVERIFY2(info.contains("顧客: 1 件") && info.contains("電話番号: 2 件") &&
                     info.contains("着信履歴: 1 件"),
                 qPrintable(info));
        QVERIFY(info.contains("/dev/tty"));
    }

    void theMenuOpensItAndBackReturnsToTheMenu() {
        CareFixture f;
        // The screen's factory is registered and history tracking is connected before the menu is
        // built, so that the menu button can load the screen and history records the menu.
        ui::screens().registerScreen("FrmHosyu", [] { return new care::FrmHosyu; });
        ui::screens().connectHistory();
        ui::FrmMainMenu menu;
        menu.show();
        auto* button = menu.findChild<vx::VxCmdBtn*>("cmd保守");
        QVERIFY(button->isEnabled());
        button->DoClick();
        QPointer<QWidget> screen = ui::screens().loaded("FrmHosyu");
        QVERIFY(screen && screen->isVisible());
        QCOMPARE(core::screenHistory().entry(0), "FrmMainMenu");
        screen->findChild<vx::VxCmdBtn*>("cmd戻る")->DoClick();
        // The QPointer becomes null once the screen has been deleted, and QTRY_VERIFY waits for
        // that to happen. Afterwards history entry 0 is empty again.
        QTRY_VERIFY(!screen); // closed and unloaded
        QCOMPARE(core::screenHistory().entry(0), "");
        // Clearing the registry means later tests do not start with this screen already
        // registered.
        ui::screens().clear();
    }

    // Checks the tab captions in order, the window title, the accessible names and the
    // function-key row. It then presses F5 on the speed box, after changing the port, to show that
    // 登録 runs without focus being on its button.
    void theScreenIsComplete() {
        CareFixture f;
        f.open();
        auto* tabs = f.child<QTabWidget>("SSTab1");
        QStringList captions;
        for (int i = 0; i < tabs->count(); ++i) {
            captions << tabs->tabText(i);
        }
        QCOMPARE(captions, (QStringList{"設定", "データ保守", "ナンバーディスプレイ",
                                        "データ一括削除", "Info"}));
        QCOMPARE(f.screen->windowTitle(), "保守");
        QCOMPARE(f.screen->accessibleName(), "保守");
        QCOMPARE(f.child<QComboBox>("cmbポート番号")->accessibleName(), "ポート番号");
        QCOMPARE(f.child<QComboBox>("cmb年号")->accessibleName(), "年号");
        QCOMPARE(f.child<ui::FunctionKeyRow>("FunctionKeyRow")->text(),
                 "F1 戻る  F2 メイン  F5 登録  F9 クリア  ESC 閉じる");
        // F5 presses 登録 wherever the focus is.
        f.screen->show();
        QVERIFY(QTest::qWaitForWindowActive(f.screen.get()));
        f.type("cmbポート番号", "3");
        ui::MessageBoxes::script({true});
        QTest::keyClick(f.child<QComboBox>("cmbボーレート"), Qt::Key_F5);
        QCOMPARE(f.stored("ポート番号").toInt(), 3);
    }
};

QTEST_MAIN(TestSettingsScreen)
#include "tst_settingsscreen.moc"
