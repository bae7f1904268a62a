/*
 * Checks the catalogue behind ui::ShowMsg, which turns a category, a kind and a text into one
 * message box, with MessageBoxes scripted. Each box shown is recorded in MessageBoxes::asked() and
 * answered from the list last given to MessageBoxes::script. Data-driven slots pair every known
 * category and kind with the expected message, title and style, and check that unknown pairs show
 * nothing. Further slots check the buttons, preselected answer and icon of confirmations and
 * notices, and that a notice uses up no scripted answer.
 */
#include <QTest>

#include "ui/showmsg.h"

using core::MsgStyle;
using ui::MessageBoxes;

class TestShowMsg : public QObject {
    Q_OBJECT
private slots:
    // QTest calls init before each test function and cleanup after it, so every test starts with
    // scripting set up again and ends with it undone.
    void init() { MessageBoxes::script(); }
    void cleanup() { MessageBoxes::unscript(); }

    void catalogue_data() {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("style");
        // The styles are stored as ints because the data column is typed int; catalogue compares
        // them the same way.
        const int no = int(MsgStyle::ConfirmDefaultNo), yes = int(MsgStyle::ConfirmDefaultYes);
        const int notice = int(MsgStyle::Notice), warning = int(MsgStyle::Warning);
        QTest::newRow("削除 伝票確認2") << "削除"
                                        << "伝票確認2"
                                        << "指定された電話番号"
                                        << "指定された電話番号 を削除します。よろしいですか"
                                        << "削除の確認" << no;
        QTest::newRow("削除 その他確認") << "削除"
                                         << "その他確認"
                                         << "指定された着信履歴"
                                         << "指定された着信履歴 を削除します。よろしいですか"
                                         << "削除の確認" << no;
        // Here the expected message does not contain the given text "何か": this kind always asks
        // about all the data.
        QTest::newRow("削除 確認 ignores text") << "削除"
                                                << "確認"
                                                << "何か"
                                                << "すべてのデータを削除します。よろしいですか"
                                                << "削除の確認" << no;
        QTest::newRow("削除 伝票完了2") << "削除"
                                        << "伝票完了2"
                                        << "指定されたデータ"
                                        << "指定されたデータ を削除しました。"
                                        << "削除の完了" << notice;
        // Unlike 伝票完了2 above, this kind puts "データ " in front of the text, so "すべてのデータ" appears
        // after that prefix.
        QTest::newRow("削除 完了") << "削除"
                                   << "完了"
                                   << "すべてのデータ"
                                   << "データ すべてのデータ を削除しました。"
                                   << "削除の完了" << notice;
        QTest::newRow("削除 削除不可")
            << "削除"
            << "削除不可"
            << "山田商店"
            << "山田商店 にデータがあるため削除できません。メンテナンス機能で削除してください。"
            << "削除不可" << notice;
        QTest::newRow("登録 確認") << "登録"
                                   << "確認"
                                   << "山田商店"
                                   << "山田商店 を登録します。よろしいですか"
                                   << "登録の確認" << yes;
        // The expected message keeps two spaces between "データ" and the text; the comparison is
        // exact, so a single space would fail this row.
        QTest::newRow("登録 完了 two blanks") << "登録"
                                              << "完了"
                                              << "設定"
                                              << "データ  設定 を登録しました。"
                                              << "登録完了" << notice;
        QTest::newRow("登録 標準完了") << "登録"
                                       << "標準完了"
                                       << "設定"
                                       << "設定 を登録しました。"
                                       << "登録メッセージ" << notice;
        QTest::newRow("登録 その他") << "登録"
                                     << "その他"
                                     << "任意の文"
                                     << "任意の文"
                                     << "登録完了" << notice;
        QTest::newRow("入力 必須入力なし") << "入力"
                                           << "必須入力なし"
                                           << "顧客名が"
                                           << "顧客名が指定されていません。確認してください"
                                           << "入力注意" << warning;
        // An empty text still gives a full message, since this kind's message does not use the
        // text.
        QTest::newRow("入力 区分なし") << "入力"
                                       << "区分なし"
                                       << ""
                                       << "区分が指定されていません。区分を指定してください"
                                       << "入力注意" << warning;
        QTest::newRow("行指定 指定なし") << "行指定"
                                         << "指定なし"
                                         << "x"
                                         << "行が指定されていません。行指定してください。"
                                         << "入力注意" << warning;
        QTest::newRow("その他 メッセージ") << "その他"
                                           << "メッセージ"
                                           << "お知らせ"
                                           << "お知らせ"
                                           << "キーチェック" << notice;
        QTest::newRow("その他 ファイルなし") << "その他"
                                             << "ファイルなし"
                                             << "郵便番号辞書"
                                             << "郵便番号辞書がありません。確認してください。"
                                             << "キーチェック" << notice;
        QTest::newRow("その他 読込み完了") << "その他"
                                           << "読込み完了"
                                           << "データを"
                                           << "データを読込みしました。"
                                           << "読込完了" << notice;
        QTest::newRow("その他 コピー完了") << "その他"
                                           << "コピー完了"
                                           << "ファイルを"
                                           << "ファイルをコピーしました。"
                                           << "コピー完了" << notice;
        // The floppy boxes: the text is a count of disks or a disk's number.
        const int okCancel = int(MsgStyle::OkCancel);
        // The three floppy titles are shared by many rows, so they are held once here and copied
        // into the table.
        const QString save = "フロッピーディスクへの保存", read = "フロッピーディスクの読込",
                      check = "フロッピーディスクのチェック";
        // A local table keeps each floppy row on one line; the loop below turns every entry into a
        // test row.
        const struct {
            const char* kind;
            const char* text;
            const char* message;
            QString title;
            int style;
        } floppy[] = {
            {"準備", "3", "3 枚のフロッピーディスクを準備してださい。", save, okCancel},
            {"保存セット", "2/ 3", "2/ 3枚目のフロッピーディスクをセットしてください。", save,
             okCancel},
            {"分割不可", "", "分割ファイルを作れません。", save, warning},
            {"保存完了", "", "保存が終了しました。", save, notice},
            {"読込準備", "",
             "顧客管理RBCtiをバックアップしたフロッピーディスクの「1」をセットしてださい。", read,
             okCancel},
            {"読込セット", "1/ 2", "1/ 2枚目のフロッピーディスクをセットしてください。", read,
             okCancel},
            {"読込完了", "", "読込が終了しました。", read, notice},
            {"ディスクなし", "", "フロッピーディスクがセットされていません。確認してください。",
             check, okCancel},
            {"書込不可", "", "フロッピーディスクが書き込み可能ではありません。確認してください。",
             check, okCancel},
            {"書込失敗", "", "フロッピーディスクに書き込めませんでした。確認してください。", check,
             okCancel},
            {"ディスク違い", "", "フロッピーディスクが違います。確認してください。", check,
             okCancel},
            {"枚数確認", "2", "フロッピーディスクは 2 枚です。よろしいですか。", check, okCancel},
            {"枚目違い", "2", "これは 2 枚目のフロッピーディスクではありません。確認してください。",
             check, okCancel},
        };
        for (const auto& f : floppy) {
            // Each row is named after its kind, for example "フロッピー 準備", and its category is always
            // "フロッピー".
            QTest::newRow(qPrintable(QStringLiteral("フロッピー ") + f.kind))
                << "フロッピー" << f.kind << f.text << f.message << f.title << f.style;
        }
    }
    void catalogue() {
        QFETCH(QString, category);
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(QString, title);
        QFETCH(int, style);
        // Only the two confirmation styles and OkCancel ask a question; every other style is a
        // notice.
        const bool asks = style == int(MsgStyle::ConfirmDefaultNo) ||
                          style == int(MsgStyle::ConfirmDefaultYes) ||
                          style == int(MsgStyle::OkCancel);
        // A Yes (or an OK) counts only for a question.
        MessageBoxes::script({true});
        // With one Yes scripted, the result equals asks: for example, 削除 完了 is a Notice, so it
        // returns false even though a Yes is waiting.
        QCOMPARE(ui::ShowMsg(category, kind, text), asks);
        // Each call shows exactly one box, so the first recorded box is the one this call
        // produced.
        QCOMPARE(MessageBoxes::asked().size(), 1);
        const auto box = MessageBoxes::asked().first();
        QCOMPARE(box.text, message);
        QCOMPARE(box.title, title);
        QCOMPARE(int(box.style), style);
        // With a No scripted, every row must return false, whether or not it asks.
        MessageBoxes::script({false});
        QCOMPARE(ui::ShowMsg(category, kind, text), false);
    }

    void unknownPairsShowNothing_data() {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("kind");
        QTest::newRow("unknown category") << "更新"
                                          << "確認";
        QTest::newRow("unknown kind") << "削除"
                                      << "確認2";
        QTest::newRow("kind of another category") << "登録"
                                                  << "削除不可";
        // This kind ends in a full-width digit, so it differs from the known 伝票確認2; kinds must
        // match exactly.
        QTest::newRow("width matters here") << "削除"
                                            << "伝票確認２";
        QTest::newRow("empty") << ""
                               << "";
    }
    void unknownPairsShowNothing() {
        QFETCH(QString, category);
        QFETCH(QString, kind);
        MessageBoxes::script({true});
        // Yes is scripted, so a false here comes from the pair being unknown and not from the
        // answer given.
        QCOMPARE(ui::ShowMsg(category, kind, "x"), false);
        QVERIFY(MessageBoxes::asked().isEmpty());
    }

    // What each confirmation offers: Yes and No, the question icon, and the
    // preselected answer that Enter gives (No before every deletion).
    void confirmationsOffer_data() {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("preselected");
        // The captions carry "&" before their mnemonic letters, and the test compares them
        // exactly, with the "&" included.
        const QString yes = "はい(&Y)", no = "いいえ(&N)";
        QTest::newRow("削除 伝票確認2") << "削除"
                                        << "伝票確認2" << no;
        QTest::newRow("削除 その他確認") << "削除"
                                         << "その他確認" << no;
        QTest::newRow("削除 確認") << "削除"
                                   << "確認" << no;
        QTest::newRow("登録 確認") << "登録"
                                   << "確認" << yes;
    }
    void confirmationsOffer() {
        QFETCH(QString, category);
        QFETCH(QString, kind);
        QFETCH(QString, preselected);
        // The script answers Yes and then No; the third call finds no answer left and counts as
        // No. That gives true, false, false.
        MessageBoxes::script({true, false});
        QVERIFY(ui::ShowMsg(category, kind, "A"));
        QVERIFY(!ui::ShowMsg(category, kind, "A"));
        QVERIFY(!ui::ShowMsg(category, kind, "A")); // no answer left: No
        const auto asked = MessageBoxes::asked();
        QCOMPARE(asked.size(), 3);
        for (const auto& box : asked) {
            QStringList buttons = box.buttons;
            // The buttons are sorted first, so the check only requires that both Yes and No are
            // offered, in any order.
            buttons.sort();
            QCOMPARE(buttons, QStringList({"いいえ(&N)", "はい(&Y)"}));
            QCOMPARE(box.defaultButton, preselected);
            QCOMPARE(box.icon, QMessageBox::Question);
        }
    }

    void noticesOfferOk_data() {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("icon");
        QTest::newRow("notice") << "削除"
                                << "完了" << int(QMessageBox::Information);
        QTest::newRow("warning") << "入力"
                                 << "必須入力なし" << int(QMessageBox::Warning);
        QTest::newRow("row warning") << "行指定"
                                     << "指定なし" << int(QMessageBox::Warning);
    }
    void noticesOfferOk() {
        QFETCH(QString, category);
        QFETCH(QString, kind);
        QFETCH(int, icon);
        MessageBoxes::script({true});
        // A notice returns false even with Yes scripted.
        QVERIFY(!ui::ShowMsg(category, kind, "A"));
        const auto box = MessageBoxes::asked().first();
        // A notice offers only OK, and OK is also its default button.
        QCOMPARE(box.buttons, QStringList{"OK"});
        QCOMPARE(box.defaultButton, "OK");
        QCOMPARE(int(box.icon), icon);
        // A notice takes no answer: the Yes is left for the next question.
        QVERIFY(ui::ShowMsg("登録", "確認", "A"));
    }

    // No answers are scripted here beyond the ones init set up, so the return values are ignored
    // and only the two recorded boxes are compared.
    void bothDeleteConfirmationsAreTheSameBox() {
        ui::ShowMsg("削除", "伝票確認2", "A");
        ui::ShowMsg("削除", "その他確認", "A");
        const auto asked = MessageBoxes::asked();
        // The same text "A" goes to both kinds, so equal messages show that both kinds build the
        // same box.
        QCOMPARE(asked[0].text, asked[1].text);
        QCOMPARE(asked[0].title, asked[1].title);
        QCOMPARE(int(asked[0].style), int(asked[1].style));
    }
};

// QTEST_MAIN supplies main, which creates the application object and runs every private slot of
// TestShowMsg.
QTEST_MAIN(TestShowMsg)
#include "tst_showmsg.moc"
