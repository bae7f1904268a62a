#pragma once
// Turns what a caller-ID adapter sent into the caller's number, a marker
// ("999999" withheld, "888888" public telephone) or nothing. Each adapter
// model frames its report its own way; the decoder takes any bytes.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace callerid {

inline const QString kWithheld = QStringLiteral("999999");
inline const QString kPublicPhone = QStringLiteral("888888");
// How the two markers are shown wherever a call is listed; the log keeps
// the markers themselves.
inline const QString kWithheldText = QStringLiteral("非通知");
inline const QString kPublicPhoneText = QStringLiteral("公衆電話");

// A call's number as a list shows it: the markers by their names.
inline QString shownNumber(const QString& number) {
    return number == kWithheld ? kWithheldText : number == kPublicPhone ? kPublicPhoneText : number;
}
// The other way: a marker's shown name, as a field holds it, back to the
// marker the log keeps; any other text as it stands.
inline QString storedNumber(const QString& shown) {
    return shown == kWithheldText ? kWithheld : shown == kPublicPhoneText ? kPublicPhone : shown;
}
// Whether a number stands for no line a customer could own: a marker, or
// its shown name (rows listed before a rebuild hold that).
inline bool isMarker(const QString& number) {
    return number == kWithheld || number == kPublicPhone || number == kWithheldText ||
           number == kPublicPhoneText;
}

namespace models {
inline const QString kInsV8 = QStringLiteral("ＩＮＳメイト Ｖ－８ＤＳＵ");
inline const QString kInsV30 = QStringLiteral("ＩＮＳメイト Ｖ－３０ＤＳＵ");
inline const QString kNd30 = QStringLiteral("ナンバーディスプレイアダプタ３０");
inline const QString kAlohaPc1 = QStringLiteral("アロハPC1");
// Line sources beside the adapters: a modem that reports Japanese number
// display, and an IP phone line on which the desk is an extension.
inline const QString kModem = QStringLiteral("モデム(ナンバー・ディスプレイ)");
inline const QString kSip = QStringLiteral("IP電話(SIP内線)");
} // namespace models

// mode 0: after the first marker; 2: before it (both: the whole text when
// the marker is missing); 3: the digits of the text.
QString CutStr(const QString& text, const QString& marker, int mode);

// Splits what was read from the line into the model's reports, each to be
// decoded on its own: two reports read together are two calls. A report
// still being received (begun, its end not yet read) is left in buffer for
// the next read; everything else is taken out.
QStringList takeReports(const QString& model, QString& buffer);

class Decoder {
public:
    // The repeat filter's clock in milliseconds: monotonic, so that a clock
    // set back or forward never lets a repeat through or holds a call back.
    // Tests set their own.
    std::function<qint64()> now = [] { return monotonicMs(); };
    static qint64 monotonicMs();

    // Decodes one read from the line. report is shortened as the rules cut
    // it, and left so for the caller.
    QString GetTelNo(const QString& model, QString& report);

    // The repeat filter's memory: the last accepted number and its moment.
    const QString& lastNumber() const { return lastNumber_; }

private:
    QString ruleA(QString& report);
    QString ruleB(QString& report);
    QString ruleC(QString& report);

    QString lastNumber_;
    std::optional<qint64> lastMoment_;
};

} // namespace callerid
