/*
 * Helpers the desk's forms call on the data database: finding who owns a phone number, reading a
 * customer, giving out the next customer code and phone number slot, finding customers with the
 * same name, and filling the fixed rows of コードマスタ lists. The next-number reads take
 * kCustomerCodeLock when a transaction is open, so the number they read holds until commit.
 * GetAddress reads from a separate postal file that it opens on each call. ScreenHistory keeps a
 * short stack of form names, and its pop calls back through showForm or showCallDesk. WaitTime
 * waits while still handling events.
 */
#include "core/lookups.h"

#include "core/db/database.h"
#include "core/fold.h"
#include "core/schema.h"
#include "core/settings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <algorithm>

namespace core {

// One record shared by all callers, made on first use.
CurrentCustomer& currentCustomer() {
    static CurrentCustomer c;
    return c;
}

// When the query fails to open, code and name keep their values; a number with no row gets a null
// code and kUnregisteredName.
void GetTelOwner(db::Database& data, const QString& number, QVariant& code, QString& name) {
    db::Recordset rs =
        data.openRecordset(QStringLiteral("select * from 電話番号 where 電話番号 = ?"),
                           db::Recordset::Kind::Snapshot, {number});
    if (!rs.isOpen()) {
        return;
    }
    if (rs.eof()) {
        code = QVariant();
        name = kUnregisteredName;
        return;
    }
    code = rs.field(QStringLiteral("code"));
    name = rs.field(QStringLiteral("名称")).toString();
}

// key picks the search field, "code" or "名称", and the search value comes from record itself; any
// other key reads nothing. With no match only record.code is changed, to 0, and the other fields
// keep their old values.
void Read顧客(db::Database& data, const QString& key, CurrentCustomer& record) {
    db::Recordset rs;
    if (key == QLatin1String("code")) {
        rs = data.openRecordset(QStringLiteral("select * from 顧客マスタ where code = ?"),
                                db::Recordset::Kind::Snapshot, {record.code});
    } else if (key == QStringLiteral("名称")) {
        rs = data.openRecordset(QStringLiteral("select * from 顧客マスタ where 名称 = ?"),
                                db::Recordset::Kind::Snapshot, {record.名称});
    } else {
        return;
    }
    if (!rs.isOpen()) {
        return;
    }
    if (rs.eof()) {
        record.code = 0;
        return;
    }
    auto text = [&](const char* f) { return rs.field(QString::fromUtf8(f)).toString(); };
    record.code = rs.field(QStringLiteral("code")).toInt();
    record.名称 = text("名称");
    record.住所1 = text("住所1");
    record.ふりがな = text("ふりがな");
    record.郵便番号 = text("郵便番号");
    record.住所2 = text("住所2");
    record.敬称 = text("敬称");
    record.顧客メモ = text("顧客メモ");
    record.Email = text("Email");
    // The row version is read only when the table has that field, and is null otherwise.
    record.version = rs.hasField(schema::kRowVersion) ? rs.field(schema::kRowVersion) : QVariant();
}

namespace {
// Outside a transaction no lock is taken; inside one, a failed lock makes both callers return 0.
bool lockForNext(db::Database& data) {
    return data.transactionDepth() == 0 || data.lockUntilCommit(kCustomerCodeLock);
}
} // namespace

qint32 nextCustomerCode(db::Database& data) {
    if (!lockForNext(data)) {
        return 0;
    }
    const QVariant top =
        data.scalar(QStringLiteral("select TOP 1 code from 顧客マスタ order by code DESC;"));
    // An empty table gives a null top, so the first code handed out is 1.
    return top.isNull() ? 1 : top.toInt() + 1;
}

int nextNumberNo(db::Database& data, qint32 code) {
    if (!lockForNext(data)) {
        return 0;
    }
    // max(no) of a code with no phone rows is null, toInt of null is 0, and so the first no is 1.
    return data.scalar(QStringLiteral("select max(no) from 電話番号 where code = ?"), {code})
               .toInt() +
           1;
}

// Each code that exists is kept, together with every customer whose stored name equals its name
// exactly; codes with no row are dropped, and the result is sorted with duplicates removed.
QList<qint32> sameNamedCustomers(db::Database& data, const QList<qint32>& codes) {
    QList<qint32> out;
    for (qint32 code : codes) {
        db::Recordset own =
            data.openRecordset(QStringLiteral("select code, 名称 from 顧客マスタ where code = ?"),
                               db::Recordset::Kind::Snapshot, {code});
        if (!own.isOpen() || own.eof()) {
            continue;
        }
        out << code;
        const QVariant name = own.field(QStringLiteral("名称"));
        if (name.isNull()) {
            continue;
        }
        // The database compares names folded; the stored text decides here.
        const QString exact = name.toString();
        for (db::Recordset rs = data.openRecordset(
                 QStringLiteral("select code, 名称 from 顧客マスタ where 名称 = ?"),
                 db::Recordset::Kind::Snapshot, {exact});
             rs.isOpen() && !rs.eof(); rs.moveNext()) {
            if (rs.field(QStringLiteral("名称")).toString() == exact) {
                out << rs.field(QStringLiteral("code")).toInt();
            }
        }
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Returns an empty string for a missing file, a failed open or an unknown code; otherwise the
// three text fields are joined without separators.
QString GetAddress(const QString& postalDbPath, const QString& postalCode) {
    if (!QFileInfo::exists(postalDbPath)) {
        return {};
    }
    QString error;
    auto postal = db::Database::open(postalDbPath, &error);
    if (!postal) {
        return {};
    }
    db::Recordset rs =
        postal->openRecordset(QStringLiteral("select * from 郵便番号 where  番号 = ?"),
                              db::Recordset::Kind::Snapshot, {postalCode});
    if (!rs.isOpen() || rs.eof()) {
        return {};
    }
    return rs.field(QStringLiteral("県漢字")).toString() +
           rs.field(QStringLiteral("市町村漢字")).toString() +
           rs.field(QStringLiteral("町名漢字")).toString();
}

// Writes value into the first row of list kind whose sname is null, and returns true only when
// that write succeeds. It returns false when the setting for a known kind is off, when the list
// has no rows, when value is already listed, or when no row is free.
bool EntryAutoCode(db::Database& data, const Settings& s, const QString& kind,
                   const QString& value) {
    // Kinds are matched as the database matches them: "用件１" is "用件1".
    const QString k = fold::key(kind);
    const bool* allowed = nullptr;
    if (k == fold::key(u"担当")) {
        allowed = &s.担当登録;
    } else if (k == fold::key(u"電話名称")) {
        allowed = &s.電話名称登録;
    } else if (k == fold::key(u"敬称")) {
        allowed = &s.敬称登録;
    } else if (k == fold::key(u"用件1")) {
        allowed = &s.用件1登録;
    } else if (k == fold::key(u"用件2")) {
        allowed = &s.用件2登録;
    }
    if (allowed && !*allowed) {
        return false;
    }
    // A slot another desk filled since it was read is refused by the
    // database; the list is then read again for the next free slot.
    for (int attempt = 0; attempt < 3; ++attempt) {
        db::Recordset rs = data.openRecordset(
            QStringLiteral("select * from コードマスタ where kcode = ? order by code"),
            db::Recordset::Kind::Dynaset, {kind});
        if (!rs.isOpen() || rs.eof()) {
            return false;
        }
        for (; !rs.eof(); rs.moveNext()) {
            const QVariant v = rs.field(QStringLiteral("sname"));
            if (!v.isNull() && v.toString() == value) {
                return false; // already in the list
            }
        }
        bool free = false;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            if (rs.field(QStringLiteral("sname")).isNull()) {
                free = true;
                if (rs.edit() && rs.setField(QStringLiteral("sname"), value) && rs.update()) {
                    return true;
                }
                break;
            }
        }
        // Only a failed write of kind Changed, a row another desk filled first, leads to another
        // read, up to 3 in all; anything else ends here.
        if (!free || data.errorKind() != db::ErrorKind::Changed) {
            return false;
        }
    }
    return false; // no free slot: lists never grow by rows
}

// Counts 2 for each code point, so "abc" measures 6 and a surrogate pair counts 2 like any other
// character.
int measuredTextLen(const QString& text) {
    return 2 * static_cast<int>(text.toUcs4().size());
}

TextLenResult CheckTextLen(const QString& text, int limit) {
    if (measuredTextLen(text) <= limit) {
        return {true, text};
    }
    // Cut to what the measure allows, so that the kept text passes the next
    // check instead of being refused again and again.
    const QList<uint> ucs = text.toUcs4();
    // limit 7 keeps 3 code points, which measure 6; a negative limit keeps none.
    const int keep = std::max(0, limit / 2);
    return {false, QString::fromUcs4(reinterpret_cast<const char32_t*>(ucs.constData()), keep)};
}

int FindChecked(db::Recordset& rs, const QString& fieldName) {
    // Returns 1 when a row with that field true is found and 0 otherwise; the recordset's position
    // is wherever findFirst left it.
    return rs.findFirst(fieldName + QStringLiteral(" = True ")) ? 1 : 0;
}

// Moves every entry down one place and puts form on top, so the oldest of the kSize entries drops
// off.
void ScreenHistory::push(const QString& form) {
    if (form.isEmpty()) {
        return;
    }
    for (int i = kSize - 1; i > 0; --i) {
        entries_[i] = entries_[i - 1];
    }
    entries_[0] = form;
}

// Removes the top entry whatever form is passed. An empty top means the history was empty: the
// call desk is shown and false returned. Otherwise the form shown is the one passed in.
bool ScreenHistory::pop(const QString& form) {
    if (form.isEmpty()) {
        return false;
    }
    const QString taken = entries_[0];
    for (int i = 0; i < kSize - 1; ++i) {
        entries_[i] = entries_[i + 1];
    }
    entries_[kSize - 1].clear();
    if (taken.isEmpty()) {
        if (showCallDesk) {
            showCallDesk();
        }
        return false;
    }
    if (showForm) {
        showForm(form);
    }
    return true;
}

// An empty form gives nullopt, and any op other than PUSH or POP does nothing and returns true.
std::optional<bool> ScreenHistory::FormHistory(const QString& op, const QString& form) {
    if (form.isEmpty()) {
        return std::nullopt;
    }
    if (op == QLatin1String("PUSH")) {
        push(form);
        return true;
    }
    if (op == QLatin1String("POP")) {
        return pop(form);
    }
    return true;
}

ScreenHistory& screenHistory() {
    static ScreenHistory h;
    return h;
}

// Waits ms milliseconds while handling events, sleeping at most 5 ms between rounds so the window
// keeps painting; without an application object it only sleeps, and an ms of 0 or less returns at
// once.
void WaitTime(int ms) {
    QElapsedTimer timer; // monotonic
    timer.start();
    while (timer.elapsed() < ms) {
        const int left = static_cast<int>(ms - timer.elapsed());
        if (QCoreApplication::instance()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, std::max(1, left));
        }
        if (timer.elapsed() < ms) {
            QThread::msleep(static_cast<unsigned long>(std::min(left, 5)));
        }
    }
}

} // namespace core
