#include "core/messages.h"

namespace core {
namespace {

struct Row {
    const char16_t* category;
    const char16_t* kind;
    const char16_t* before; // fixed text before the caller's
    bool withText;          // whether the caller's text is shown
    const char16_t* after;  // fixed text after it
    const char16_t* title;
    MsgStyle style;
};

constexpr Row kRows[] = {
    // An office's desk that lost the server: said in red under its panels
    // while it connects again by itself.
    {u"回線", u"サーバー切断", u"サーバーとの接続が切れました。自動的に再接続します: ", true, u"",
     u"サーバー接続", MsgStyle::Warning},
    {u"削除", u"伝票確認2", u"", true, u" を削除します。よろしいですか", u"削除の確認",
     MsgStyle::ConfirmDefaultNo},
    {u"削除", u"その他確認", u"", true, u" を削除します。よろしいですか", u"削除の確認",
     MsgStyle::ConfirmDefaultNo},
    {u"削除", u"確認", u"すべてのデータを削除します。よろしいですか", false, u"", u"削除の確認",
     MsgStyle::ConfirmDefaultNo},
    {u"削除", u"伝票完了2", u"", true, u" を削除しました。", u"削除の完了", MsgStyle::Notice},
    {u"削除", u"完了", u"データ ", true, u" を削除しました。", u"削除の完了", MsgStyle::Notice},
    {u"削除", u"他端末変更", u"", true,
     u" は他の端末で変更されています。削除しませんでした。最新の内容を表示します。",
     u"削除できません", MsgStyle::Warning},
    {u"削除", u"削除不可", u"", true,
     u" にデータがあるため削除できません。メンテナンス機能で削除してください。", u"削除不可",
     MsgStyle::Notice},
    {u"登録", u"確認", u"", true, u" を登録します。よろしいですか", u"登録の確認",
     MsgStyle::ConfirmDefaultYes},
    {u"登録", u"完了", u"データ  ", true, u" を登録しました。", u"登録完了", MsgStyle::Notice},
    {u"登録", u"標準完了", u"", true, u" を登録しました。", u"登録メッセージ", MsgStyle::Notice},
    {u"登録", u"その他", u"", true, u"", u"登録完了", MsgStyle::Notice},
    // A row another desk changed after this one showed it: the write is
    // refused and the screen shows the row as it now is.
    {u"登録", u"他端末変更", u"", true,
     u" は他の端末で変更されています。登録しませんでした。最新の内容を表示します。",
     u"登録できません", MsgStyle::Warning},
    // The database layer's own words for the same refusal.
    {u"データベース", u"他端末変更", u"", true, u" の行は他の端末で変更されています。", u"",
     MsgStyle::Notice},
    {u"入力", u"必須入力なし", u"", true, u"指定されていません。確認してください", u"入力注意",
     MsgStyle::Warning},
    {u"入力", u"区分なし", u"区分が指定されていません。区分を指定してください", false, u"",
     u"入力注意", MsgStyle::Warning},
    {u"行指定", u"指定なし", u"行が指定されていません。行指定してください。", false, u"",
     u"入力注意", MsgStyle::Warning},
    {u"その他", u"メッセージ", u"", true, u"", u"キーチェック", MsgStyle::Notice},
    {u"その他", u"ファイルなし", u"", true, u"がありません。確認してください。", u"キーチェック",
     MsgStyle::Notice},
    {u"その他", u"読込み完了", u"", true, u"読込みしました。", u"読込完了", MsgStyle::Notice},
    {u"その他", u"コピー完了", u"", true, u"コピーしました。", u"コピー完了", MsgStyle::Notice},
    // The maintenance screen's own: why a file is not read as the data file,
    // and what became of a copy or a settings save that failed.
    {u"データ保守", u"旧形式", u"", true,
     u" は Jet 形式のデータベースファイルです。この形式は読み込めません。", u"読込できません",
     MsgStyle::Warning},
    {u"データ保守", u"空ファイル", u"", true,
     u" は空のファイルです。データファイルではないため読み込めません。", u"読込できません",
     MsgStyle::Warning},
    {u"データ保守", u"形式違い", u"", true,
     u" はデータベースファイルではありません。データファイルではないため読み込めません。",
     u"読込できません", MsgStyle::Warning},
    {u"データ保守", u"他システム", u"", true,
     u" は他のプログラムのデータベースです。このシステムのデータファイルではないため読み込めません"
     u"。",
     u"読込できません", MsgStyle::Warning},
    {u"データ保守", u"作業用", u"", true,
     u" は作業用データベース (RbctiWork2K.mdb) "
     u"です。顧客や着信履歴は入っていないため読み込めません。",
     u"読込できません", MsgStyle::Warning},
    {u"データ保守", u"郵便番号辞書", u"", true,
     u" は郵便番号辞書です。顧客や着信履歴は入っていないため読み込めません。", u"読込できません",
     MsgStyle::Warning},
    {u"データ保守", u"データなし", u"", true,
     u" には顧客マスタ・着信履歴などの表がありません。データファイルではないため読み込めません。",
     u"読込できません", MsgStyle::Warning},
    {u"データ保守", u"破損", u"", true,
     u" は壊れているか読めないため読み込めません。現在のデータはそのままです。", u"読込できません",
     MsgStyle::Warning},
    {u"データ保守", u"使用中", u"", true,
     u" は現在使用中のファイルです。別のファイルを指定してください。", u"キーチェック",
     MsgStyle::Warning},
    {u"データ保守", u"上書き確認", u"", true, u" は既にあります。置き換えますか", u"上書きの確認",
     MsgStyle::ConfirmDefaultNo},
    // Reading a data file into the office server replaces every desk's data.
    {u"データ保守", u"サーバー置換確認", u"サーバーのデータを ", true,
     u" の内容で置き換えます。現在のサーバーのデータは、選んだファイルと同じフォルダにデータファイ"
     u"ルとして残します。よろしいですか",
     u"読込の確認", MsgStyle::ConfirmDefaultNo},
    {u"データ保守", u"サーバー読込完了", u"サーバーに読込みしました。\n以前のデータは ", true,
     u" に残してあります。", u"読込完了", MsgStyle::Notice},
    {u"データ保守", u"コピー失敗", u"", true,
     u"\nコピーできませんでした。コピー先のファイルは元のままです。", u"コピーできません",
     MsgStyle::Warning},
    {u"データ保守", u"読込中止", u"", true, u"\n読み込めませんでした。現在のデータはそのままです。",
     u"読込できません", MsgStyle::Warning},
    {u"データ保守", u"読込失敗", u"", true,
     u"\n読み込めませんでした。元のデータファイルに戻しました。", u"読込できません",
     MsgStyle::Warning},
    {u"データ保守", u"復元失敗", u"", true,
     u"\n読み込めず、元のデータファイルにも戻せませんでした。データフォルダの "
     u"RbCtiData2K.mdb.bak が元のデータファイルです。プログラムを終了し、このファイルを "
     u"RbCtiData2K.mdb に戻してください。",
     u"読込できません", MsgStyle::Warning},
    // A Jet data file of the Windows desk, converted as it is read.
    {u"データ保守", u"変換完了", u"Jet 形式のデータファイルを変換して読込みしました。\n", true,
     u"\n元のデータファイルは RbCtiData2K.mdb.bak として残してあります。", u"読込完了",
     MsgStyle::Notice},
    {u"データ保守", u"変換不可", u"", true,
     u"\nこのファイルは読み込めません。現在のデータはそのままです。", u"読込できません",
     MsgStyle::Warning},
    {u"データ保守", u"登録失敗", u"", true, u"\n登録できませんでした。", u"登録できません",
     MsgStyle::Warning},
    {u"データ保守", u"削除失敗", u"", true, u"\n削除できませんでした。データは削除前のままです。",
     u"削除できません", MsgStyle::Warning},
    // Customers and calls moved in and out of the lists.
    {u"取込", u"確認", u"", true, u"\n取り込みます。よろしいですか", u"取込の確認",
     MsgStyle::ConfirmDefaultYes},
    {u"取込", u"完了", u"取り込みました。\n", true, u"", u"取込完了", MsgStyle::Notice},
    {u"取込", u"失敗", u"", true, u"\n取り込めませんでした。データは取込前のままです。",
     u"取込できません", MsgStyle::Warning},
    {u"取込", u"読込不可", u"", true, u"\nこのファイルは読み込めません。", u"取込できません",
     MsgStyle::Warning},
    {u"出力", u"完了", u"", true, u" に出力しました。", u"出力完了", MsgStyle::Notice},
    {u"出力", u"失敗", u"", true, u"\n出力できませんでした。", u"出力できません",
     MsgStyle::Warning},
    // Printed output: a missing or failing printer, a file that cannot be written.
    {u"印刷", u"プリンタなし", u"プリンタがありません。プリンタの設定を確認してください。", false,
     u"", u"印刷エラー", MsgStyle::Warning},
    {u"印刷", u"印刷失敗", u"", true, u" に印刷できませんでした。プリンタを確認してください。",
     u"印刷エラー", MsgStyle::Warning},
    {u"印刷", u"保存失敗", u"", true, u" に保存できませんでした。保存先を確認してください。",
     u"印刷エラー", MsgStyle::Warning},
    // The backup of the data file to numbered disks in drive A and its
    // restore; the caller's text is a count of disks or a disk's number
    // ("2/ 3": the second of three).
    {u"フロッピー", u"準備", u"", true, u" 枚のフロッピーディスクを準備してださい。",
     u"フロッピーディスクへの保存", MsgStyle::OkCancel},
    {u"フロッピー", u"保存セット", u"", true, u"枚目のフロッピーディスクをセットしてください。",
     u"フロッピーディスクへの保存", MsgStyle::OkCancel},
    {u"フロッピー", u"分割不可", u"分割ファイルを作れません。", false, u"",
     u"フロッピーディスクへの保存", MsgStyle::Warning},
    {u"フロッピー", u"保存完了", u"保存が終了しました。", false, u"", u"フロッピーディスクへの保存",
     MsgStyle::Notice},
    {u"フロッピー", u"読込準備",
     u"顧客管理RBCtiをバックアップしたフロッピーディスクの「1」をセットしてださい。", false, u"",
     u"フロッピーディスクの読込", MsgStyle::OkCancel},
    {u"フロッピー", u"読込セット", u"", true, u"枚目のフロッピーディスクをセットしてください。",
     u"フロッピーディスクの読込", MsgStyle::OkCancel},
    {u"フロッピー", u"読込完了", u"読込が終了しました。", false, u"", u"フロッピーディスクの読込",
     MsgStyle::Notice},
    {u"フロッピー", u"ディスクなし",
     u"フロッピーディスクがセットされていません。確認してください。", false, u"",
     u"フロッピーディスクのチェック", MsgStyle::OkCancel},
    {u"フロッピー", u"書込不可",
     u"フロッピーディスクが書き込み可能ではありません。確認してください。", false, u"",
     u"フロッピーディスクのチェック", MsgStyle::OkCancel},
    // A disk that did not take its file must not end in "saving finished".
    {u"フロッピー", u"書込失敗", u"フロッピーディスクに書き込めませんでした。確認してください。",
     false, u"", u"フロッピーディスクのチェック", MsgStyle::OkCancel},
    {u"フロッピー", u"ディスク違い", u"フロッピーディスクが違います。確認してください。", false,
     u"", u"フロッピーディスクのチェック", MsgStyle::OkCancel},
    {u"フロッピー", u"枚数確認", u"フロッピーディスクは ", true, u" 枚です。よろしいですか。",
     u"フロッピーディスクのチェック", MsgStyle::OkCancel},
    {u"フロッピー", u"枚目違い", u"これは ", true,
     u" 枚目のフロッピーディスクではありません。確認してください。",
     u"フロッピーディスクのチェック", MsgStyle::OkCancel},
    // A write the data or work database refused; the unit of work was undone.
    {u"データ", u"書込失敗", u"データを書き込めませんでした。変更は取り消されました。\n", true, u"",
     u"データベースエラー", MsgStyle::Warning},
};

} // namespace

std::optional<Message> catalogueMessage(const QString& category, const QString& kind,
                                        const QString& text) {
    for (const Row& r : kRows) {
        if (category == QStringView(r.category) && kind == QStringView(r.kind)) {
            Message m;
            m.text = QString::fromUtf16(r.before) + (r.withText ? text : QString()) +
                     QString::fromUtf16(r.after);
            m.title = QString::fromUtf16(r.title);
            m.style = r.style;
            return m;
        }
    }
    return std::nullopt;
}

} // namespace core
