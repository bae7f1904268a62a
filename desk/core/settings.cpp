/*
 * Loads the single 自社情報 row into the process-wide Settings, one column at a time. The helpers
 * text, flag and number go through read, so a missing column leaves its field as it was. A Null
 * value either leaves the field, sets a given fallback, or applies a fixed default, depending on
 * the field. When the table has no row at all, a fixed set of defaults is written instead.
 */
#include "core/settings.h"

#include "core/db/database.h"

namespace core {

// A function-local static, so there is exactly one Settings per process, built on first call and
// shared by every caller.
Settings& settings() {
    static Settings s;
    return s;
}

namespace {

// Reads one field: false when the field cannot be read (missing column).
bool read(db::Recordset& rs, const char* name, QVariant* out) {
    const QString n = QString::fromUtf8(name);
    // A missing column is not an error: the caller skips the field, so an older file without newer
    // columns keeps the in-memory values.
    if (!rs.hasField(n)) {
        return false;
    }
    *out = rs.field(n);
    return true;
}

void text(db::Recordset& rs, const char* name, QString& target, const QString* ifNull) {
    QVariant v;
    if (!read(rs, name, &v)) {
        return;
    }
    // With a null ifNull, Null leaves target alone; with a pointer, Null overwrites target with
    // that value.
    if (v.isNull()) {
        if (ifNull) {
            target = *ifNull;
        }
        return;
    }
    target = v.toString();
}

void flag(db::Recordset& rs, const char* name, bool& target, bool ifNull) {
    QVariant v;
    if (!read(rs, name, &v)) {
        return;
    }
    if (v.isNull()) {
        target = ifNull;
        return;
    }
    // Text-stored flags accept "true"/"-1" and "false"/"0" in any case. Any other string, such as
    // "yes", leaves target unchanged.
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
            s == QLatin1String("-1")) {
            target = true;
        } else if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 ||
                   s == QLatin1String("0")) {
            target = false;
        }
        return;
    }
    target = v.toBool();
}

// Numbers may be stored as digits in a text field: the settings screen writes
// them so. A value that is not a number, or does not fit, is a failed read.
template <typename Int> void number(db::Recordset& rs, const char* name, Int& target) {
    QVariant v;
    if (!read(rs, name, &v) || v.isNull()) {
        return;
    }
    bool ok = false;
    // Every value is read through its string form, so a number stored as digits in a text column
    // works too. The range check rejects values that do not fit, e.g. "40000" for a qint16 field
    // (max 32767), leaving the old value.
    const qlonglong n = v.toString().trimmed().toLongLong(&ok);
    if (ok && n >= std::numeric_limits<Int>::min() && n <= std::numeric_limits<Int>::max()) {
        target = static_cast<Int>(n);
    }
}

} // namespace

void loadSettings(db::Database& data, Settings& s, const QString& defaultSoundPath) {
    db::Recordset rs = data.openRecordset(QStringLiteral("select * from 自社情報"));
    // If the table cannot be opened, nothing in s is touched.
    if (!rs.isOpen()) {
        return;
    }
    // No row: these defaults apply, while TA, モデム初期化 and the SIP fields keep whatever s already
    // held.
    if (rs.eof()) {
        s.年号 = QStringLiteral("西暦");
        s.着信認識 = s.担当登録 = s.敬称登録 = s.用件1登録 = s.用件2登録 = s.電話名称登録 = true;
        s.履歴自動削除.clear();
        s.着信読込.clear();
        s.着信フォーム.clear();
        s.着信サウンド = true;
        s.着信サウンドパス = defaultSoundPath;
        s.NAdapter = QStringLiteral("アロハPC1");
        s.ボーレート = 9600;
        s.データビット = 7;
        s.パリティ = QStringLiteral("e");
        s.ポート番号 = 1;
        s.ストップビット = 1;
        s.受信モード = 1;
        s.迷惑電話サウンド.clear();
        return;
    }
    // Passed as ifNull so that Null clears these fields; fields given nullptr keep their previous
    // value on Null.
    const QString empty;
    text(rs, "年号", s.年号, nullptr);
    flag(rs, "着信認識", s.着信認識, true);
    flag(rs, "敬称登録", s.敬称登録, true);
    flag(rs, "担当登録", s.担当登録, true);
    flag(rs, "用件1登録", s.用件1登録, true);
    flag(rs, "用件2登録", s.用件2登録, true);
    flag(rs, "電話名称登録", s.電話名称登録, true);
    text(rs, "履歴自動削除", s.履歴自動削除, &empty);
    text(rs, "着信読込", s.着信読込, &empty);
    flag(rs, "着信サウンド", s.着信サウンド, true);
    {
        QVariant v;
        if (read(rs, "着信サウンドパス", &v)) {
            const QString path = v.isNull() ? QString() : v.toString();
            // Null, an empty path, or the default sound's display name all resolve to the caller's
            // real default path.
            s.着信サウンドパス =
                (path.isEmpty() || path == kDefaultSoundName) ? defaultSoundPath : path;
        }
    }
    text(rs, "着信フォーム", s.着信フォーム, &empty);
    text(rs, "TA", s.TA, nullptr);
    text(rs, "NAdapter", s.NAdapter, nullptr);
    number(rs, "ボーレート", s.ボーレート);
    number(rs, "データビット", s.データビット);
    text(rs, "パリティ", s.パリティ, nullptr);
    number(rs, "ポート番号", s.ポート番号);
    number(rs, "ストップビット", s.ストップビット);
    {
        QVariant v;
        if (read(rs, "受信モード", &v)) {
            // Only 2 and 3 are kept; Null, text that is not a number (toInt gives 0) or any other
            // number such as 5 becomes 1.
            const int mode = v.isNull() ? 1 : v.toString().trimmed().toInt();
            s.受信モード = static_cast<qint16>(mode == 3 ? 3 : mode == 2 ? 2 : 1);
        }
    }
    text(rs, "迷惑電話サウンド", s.迷惑電話サウンド, &empty); // 2.19
    text(rs, "モデム初期化", s.モデム初期化, &empty);
    text(rs, "SIPサーバー", s.SIPサーバー, &empty);
    number(rs, "SIPポート", s.SIPポート);
    text(rs, "SIPユーザー", s.SIPユーザー, &empty);
    flag(rs, "SIP登録", s.SIP登録, true);
    number(rs, "SIP待受ポート", s.SIP待受ポート);
}

} // namespace core
