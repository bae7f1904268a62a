#pragma once
// Operations several screens share: the caller behind a number, the current
// customer, the address of a postal code, code lists that grow on demand,
// the length rule for typed text, ticked rows, the screen history and the
// pause that keeps events running.

#include <QList>
#include <QString>
#include <QVariant>
#include <array>
#include <functional>
#include <optional>

namespace core {
namespace db {
class Database;
class Recordset;
} // namespace db
struct Settings;

// The customer the screens are working on.
struct CurrentCustomer {
    qint32 code = 0; // 0: no customer
    QString 名称;
    QString ふりがな;
    QString 郵便番号;
    QString 住所1;
    QString 住所2;
    QString 顧客メモ;
    QString Email;
    QString 敬称;
    // The row's version as read: a write of what was shown expects it.
    QVariant version;
};
CurrentCustomer& currentCustomer();

inline const QString kUnregisteredName = QStringLiteral("名称未登録");

// The lock (db::Database::lockUntilCommit) under which a new customer's
// code and a customer's next number `no` are taken as "largest plus 1", so
// that desks registering at the same moment never take the same.
inline const QString kCustomerCodeLock = QStringLiteral("顧客マスタ.code");

// The next customer code (the largest plus 1, or 1 for the first) and the
// next `no` of a customer's numbers. Inside a transaction the lock above is
// taken first and held until it ends, so the row stored under the value
// before then is the only one to get it; outside one the value is only a
// preview. 0 when the lock cannot be had (another desk holds it too long).
qint32 nextCustomerCode(db::Database& data);
int nextNumberNo(db::Database& data, qint32 code);

// Finds the customer of a telephone number. Not found: code becomes Null
// and name "名称未登録". A failed query leaves both as they were.
void GetTelOwner(db::Database& data, const QString& number, QVariant& code, QString& name);

// Fills the record from 顧客マスタ by its code (key "code") or its name
// (key "名称"). Not found: code 0, the rest unchanged.
void Read顧客(db::Database& data, const QString& key, CurrentCustomer& record = currentCustomer());

// The customers a deletion of these codes takes: each code that exists and
// every customer whose stored name is exactly that of one of them, in code
// order. A name that differs in width, case or kana kind is another
// customer and stays; a nameless customer takes only itself.
QList<qint32> sameNamedCustomers(db::Database& data, const QList<qint32>& codes);

// Prefecture, city and town of a postal code, joined; empty when the
// dictionary or the code is missing.
QString GetAddress(const QString& postalDbPath, const QString& postalCode);

// Puts a typed value into the first free slot of a code list when the
// matching setting allows it. True when the value was added.
bool EntryAutoCode(db::Database& data, const Settings& s, const QString& kind,
                   const QString& value);

// The length rule for typed text: measured at two bytes a character.
struct TextLenResult {
    bool ok = true;
    QString text; // the text to keep: cut when it was too long
};
int measuredTextLen(const QString& text);
TextLenResult CheckTextLen(const QString& text, int limit);

// 1 when a row of the record set has the field True, else 0.
int FindChecked(db::Recordset& rs, const QString& fieldName);

// The five-entry history of screens behind "PUSH" and "POP".
class ScreenHistory {
public:
    static constexpr int kSize = 5;
    // The program shell supplies how forms are shown.
    std::function<void(const QString& form)> showForm;
    std::function<void()> showCallDesk;

    // Records the form a screen is opened from; an empty name changes nothing.
    void push(const QString& form);
    // Takes the newest entry. True when there was one: form is shown again
    // and a screen going back closes itself. False when the history was
    // empty (the call desk is shown instead) or form is empty (nothing done).
    bool pop(const QString& form);
    // The same by operation text: "PUSH": true; "POP": as pop(); any other
    // operation: true; an empty form name: nothing.
    std::optional<bool> FormHistory(const QString& op, const QString& form);
    QString entry(int i) const { return entries_.at(static_cast<size_t>(i)); }
    void clear() { entries_ = {}; }

private:
    std::array<QString, kSize> entries_;
};
ScreenHistory& screenHistory();

// Pauses for ms milliseconds while window and serial events keep running.
// Measured on a monotonic clock, so midnight and clock changes do not matter.
void WaitTime(int ms);

} // namespace core
