/*
 * Turns a CSV sheet or a vCard file into customer candidates, flags those that clash with stored
 * customers or with earlier rows, and writes them in one transaction. readSheet() decodes and
 * parses the CSV and takes the first row as headings when any cell is recognised; guessMapping()
 * then gives each column a Target, and previewSheet() builds one Candidate per row from that
 * mapping. previewVCards() builds candidates straight from the cards. Both previews end in
 * markDuplicates(), whose nameOwner and numberOwner values storePreview() reads to skip, merge or
 * add each row according to the two Choice values.
 */
#include "exchange/customerimport.h"

#include "core/db/database.h"
#include "core/fold.h"
#include "core/lookups.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace exchange {
namespace {

// An ideographic space, used to join a last and a first name or reading.
const QString kSpace = QStringLiteral("\u3000");

// Headings compared without case, width or spacing.
QString headingKey(const QString& h) {
    // NFKC turns full-width letters and digits into ASCII before lowering, then spaces,
    // underscores, colons, middle dots and brackets of both widths are dropped; "Phone 1 - Value"
    // becomes "phone1-value", with the hyphen kept.
    QString k = h.normalized(QString::NormalizationForm_KC).toLower();
    k.remove(QRegularExpression(QStringLiteral("[\\s_:：・()（）\\[\\]]")));
    return k;
}

// What one heading says: a target, the phone slot it came with (-1 when none) and, for a heading
// that names a kind of number, that heading as the label.
struct Guess {
    Target target;
    int phone = -1; // 0-based number slot for phone values and labels
    QString label;  // a number's label taken from its heading
};

// One heading, as far as it alone tells.
Guess guessHeading(const QString& heading) {
    const QString k = headingKey(heading);
    // Export headings with a number and a part: "Phone 2 - Value" gives key "phone2-value", so n =
    // 1 and Phone2; "type" and "label" both map to Label2. A slot outside 0..kPhones-1 is not
    // imported.
    static const QRegularExpression googlePhone(QStringLiteral("^phone(\\d+)-(value|type|label)$"));
    if (auto m = googlePhone.match(k); m.hasMatch()) {
        const int n = m.captured(1).toInt() - 1;
        if (n < 0 || n >= kPhones) {
            return {Target::None};
        }
        if (m.captured(2) == QLatin1String("value")) {
            return {Target(int(Target::Phone1) + n), n};
        }
        return {Target(int(Target::Label1) + n), n};
    }
    // A phone word followed by a digit 1 to 4 picks its slot directly: "TEL3" gives Phone3 with
    // slot 2.
    static const QRegularExpression numbered(QStringLiteral("^(電話番号|電話|tel|phone)([1-4])$"));
    if (auto m = numbered.match(k); m.hasMatch()) {
        const int n = m.captured(2).toInt() - 1;
        return {Target(int(Target::Phone1) + n), n};
    }
    static const QRegularExpression numberedLabel(
        QStringLiteral("^(電話名称|電話種別|電話ラベル)([1-4])$"));
    if (auto m = numberedLabel.match(k); m.hasMatch()) {
        const int n = m.captured(2).toInt() - 1;
        return {Target(int(Target::Label1) + n), n};
    }
    struct Word {
        const char* key;
        Target target;
    };
    static const Word words[] = {
        {"名称", Target::Name},
        {"氏名", Target::Name},
        {"名前", Target::Name},
        {"お名前", Target::Name},
        {"会社名", Target::Name},
        {"顧客名", Target::Name},
        {"取引先名", Target::Name},
        {"宛名", Target::Name},
        {"name", Target::Name},
        {"fullname", Target::Name},
        {"displayname", Target::Name},
        {"姓", Target::LastName},
        {"lastname", Target::LastName},
        {"familyname", Target::LastName},
        {"名", Target::FirstName},
        {"firstname", Target::FirstName},
        {"givenname", Target::FirstName},
        {"ふりがな", Target::Reading},
        {"フリガナ", Target::Reading},
        {"よみがな", Target::Reading},
        {"ヨミガナ", Target::Reading},
        {"よみ", Target::Reading},
        {"ヨミ", Target::Reading},
        {"読み", Target::Reading},
        {"かな", Target::Reading},
        {"カナ", Target::Reading},
        {"氏名フリガナ", Target::Reading},
        {"氏名ふりがな", Target::Reading},
        {"会社名フリガナ", Target::Reading},
        {"yominame", Target::Reading},
        {"phoneticname", Target::Reading},
        {"reading", Target::Reading},
        {"姓フリガナ", Target::LastReading},
        {"せい", Target::LastReading},
        {"セイ", Target::LastReading},
        {"phoneticlastname", Target::LastReading},
        {"familynameyomi", Target::LastReading},
        {"名フリガナ", Target::FirstReading},
        {"めい", Target::FirstReading},
        {"メイ", Target::FirstReading},
        {"phoneticfirstname", Target::FirstReading},
        {"givennameyomi", Target::FirstReading},
        {"郵便番号", Target::Postal},
        {"〒", Target::Postal},
        {"郵便", Target::Postal},
        {"zip", Target::Postal},
        {"zipcode", Target::Postal},
        {"postalcode", Target::Postal},
        {"address1-postalcode", Target::Postal},
        {"住所", Target::Address1},
        {"住所1", Target::Address1},
        {"address", Target::Address1},
        {"address1", Target::Address1},
        {"address1-formatted", Target::Address1},
        {"住所2", Target::Address2},
        {"建物名", Target::Address2},
        {"建物", Target::Address2},
        {"address2", Target::Address2},
        {"敬称", Target::Honorific},
        {"email", Target::Email},
        {"e-mail", Target::Email},
        {"メール", Target::Email},
        {"メールアドレス", Target::Email},
        {"mail", Target::Email},
        {"e-mail1-value", Target::Email},
        {"email1-value", Target::Email},
        {"メモ", Target::Memo},
        {"顧客メモ", Target::Memo},
        {"備考", Target::Memo},
        {"notes", Target::Memo},
        {"note", Target::Memo},
        {"memo", Target::Memo},
    };
    // Built once; each key goes through headingKey() as well, so table entries and headings fold
    // the same way.
    static const QHash<QString, Target> byKey = [] {
        QHash<QString, Target> h;
        for (const Word& w : words) {
            h.insert(headingKey(QString::fromUtf8(w.key)), w.target);
        }
        return h;
    }();
    if (auto it = byKey.constFind(k); it != byKey.constEnd()) {
        return {*it};
    }
    // Numbers named by their kind: the heading is the label.
    static const QRegularExpression phoneWord(
        QStringLiteral("^(電話番号|電話|tel|phone|携帯|携帯電話|携帯番号|fax|ファックス|自宅|"
                       "自宅電話|会社|会社電話|勤務先|勤務先電話|mobile|home|work|"
                       "homephone|mobilephone|businessphone|workphone)$"));
    // A heading that names only a kind of number maps to Phone1, slot 0; guessMapping() moves it
    // to the next free slot. "携帯" keeps "携帯" as its label, while the plain words "電話", "TEL" and
    // "phone" give an empty label.
    if (phoneWord.match(k).hasMatch()) {
        const bool generic = k == QStringLiteral("電話番号") || k == QStringLiteral("電話") ||
                             k == QLatin1String("tel") || k == QLatin1String("phone");
        return {Target::Phone1, 0, generic ? QString() : heading.trimmed()};
    }
    return {Target::None};
}

// An optional plus, a digit, then at least five more digits, dashes, brackets or spaces, and at
// least seven digits in all: "03-1234-5678" passes with ten. guessMapping() checks postal codes
// first, so "123-4567" counts as a postal code even though it also passes here.
bool looksLikeNumber(const QString& s) {
    static const QRegularExpression re(
        QStringLiteral("^[+＋]?[0-9０-９][0-9０-９\\-－ー()（） ]{5,}$"));
    return re.match(s.trimmed()).hasMatch() && digitsOnly(s).size() >= 7;
}
// Three digits, an optional dash (ASCII, full-width or the long vowel mark) and four digits,
// optionally after the postal mark, in either width.
bool looksLikePostal(const QString& s) {
    static const QRegularExpression re(
        QStringLiteral("^〒?\\s*[0-9０-９]{3}[-－ー]?[0-9０-９]{4}$"));
    return re.match(s.trimmed()).hasMatch();
}

} // namespace

// Targets outside the switch are phone slots or their labels; each is numbered from 1 by its
// distance from Phone1 or Label1.
QString targetCaption(Target t) {
    switch (t) {
    case Target::None:
        return QStringLiteral("(取り込まない)");
    case Target::Name:
        return QStringLiteral("名称");
    case Target::Reading:
        return QStringLiteral("ふりがな");
    case Target::Postal:
        return QStringLiteral("郵便番号");
    case Target::Address1:
        return QStringLiteral("住所1");
    case Target::Address2:
        return QStringLiteral("住所2");
    case Target::Honorific:
        return QStringLiteral("敬称");
    case Target::Email:
        return QStringLiteral("Email");
    case Target::Memo:
        return QStringLiteral("顧客メモ");
    case Target::LastName:
        return QStringLiteral("名称 (姓)");
    case Target::FirstName:
        return QStringLiteral("名称 (名)");
    case Target::LastReading:
        return QStringLiteral("ふりがな (姓)");
    case Target::FirstReading:
        return QStringLiteral("ふりがな (名)");
    default:
        break;
    }
    const int i = int(t);
    if (i >= int(Target::Phone1) && i <= int(Target::Phone4)) {
        return QStringLiteral("電話番号%1").arg(i - int(Target::Phone1) + 1);
    }
    return QStringLiteral("電話名称%1").arg(i - int(Target::Label1) + 1);
}

// Every enum value from None through FirstReading, in enum order.
QVector<Target> allTargets() {
    QVector<Target> out;
    for (int i = int(Target::None); i <= int(Target::FirstReading); ++i) {
        out << Target(i);
    }
    return out;
}

// Splits CSV text into rows of fields; when lineOf is given, it gets the source line on which each
// kept row starts. A quote opens a quoted field only at the start of a field, and inside one a
// doubled quote is a literal quote; after the closing quote, further characters join the same
// field, so "ab"c reads as abc. Line breaks inside quotes stay in the field but still advance the
// line count, so later rows keep their true line numbers.
QList<QStringList> parseCsv(const QString& text, QVector<int>* lineOf) {
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    bool fieldStarted = false;
    int line = 1;
    int rowLine = 1;
    const qsizetype n = text.size();
    auto endField = [&] {
        row << field;
        field.clear();
        fieldStarted = false;
    };
    auto endRow = [&] {
        endField();
        // A blank line is no row.
        if (!(row.size() == 1 && row.front().isEmpty())) {
            rows << row;
            if (lineOf) {
                lineOf->push_back(rowLine);
            }
        }
        row.clear();
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                    field += QLatin1Char('"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (c == QLatin1Char('\n')) {
                    ++line;
                }
                field += c;
            }
            continue;
        }
        if (c == QLatin1Char('"') && !fieldStarted && field.isEmpty()) {
            quoted = true;
            fieldStarted = true;
        } else if (c == QLatin1Char(',')) {
            endField();
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CR LF counts as one break, so Windows text neither adds blank rows nor counts each
            // line twice.
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n')) {
                ++i;
            }
            endRow();
            ++line;
            rowLine = line;
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    // Text that ends without a line break still yields its last row; text that ends with one has
    // nothing pending and adds no row.
    if (!field.isEmpty() || !row.isEmpty() || fieldStarted) {
        endRow();
    }
    return rows;
}

Sheet readSheet(const QByteArray& bytes, const Encoding* encoding) {
    Sheet sheet;
    sheet.encoding = encoding ? *encoding : guessEncoding(bytes);
    // A NUL byte marks the file as binary and no rows are parsed; the guessed encoding is still
    // filled in.
    if (bytes.contains('\0')) {
        sheet.binary = true;
        return sheet;
    }
    const QString text = decode(bytes, sheet.encoding);
    sheet.rows = parseCsv(text, &sheet.lineOf);
    // Rows that hold an undecodable character are named, not guessed at.
    for (int i = 0; i < sheet.rows.size(); ++i) {
        for (const QString& f : sheet.rows[i]) {
            // U+FFFD is what decoding leaves for bytes it cannot read; the row's source line is
            // recorded so previewSheet() can mark it.
            if (f.contains(QChar(0xFFFD)) || f.contains(QChar(0))) {
                sheet.badLines << sheet.lineOf.value(i);
                break;
            }
        }
    }
    // The first row is taken as headings as soon as one of its cells is recognised; its lineOf
    // entry goes with it so rows and line numbers stay aligned.
    if (!sheet.rows.isEmpty()) {
        int known = 0;
        for (const QString& h : sheet.rows.front()) {
            known += guessHeading(h).target != Target::None ? 1 : 0;
        }
        if (known > 0) {
            sheet.headings = sheet.rows.takeFirst();
            sheet.lineOf.removeFirst();
        }
    }
    return sheet;
}

QVector<Target> guessMapping(const Sheet& sheet) {
    // The widest of the heading row and all data rows, so columns beyond the headings get a slot
    // too, left as None.
    int columns = int(sheet.headings.size());
    for (const QStringList& r : sheet.rows) {
        columns = std::max(columns, int(r.size()));
    }
    QVector<Target> map(columns, Target::None);
    QSet<Target> taken;
    int nextPhone = 0;
    // Each target goes to at most one column, the first to claim it; later claims stay None.
    auto take = [&](int col, Target t) {
        if (t == Target::None || taken.contains(t)) {
            return;
        }
        map[col] = t;
        taken.insert(t);
    };
    if (!sheet.headings.isEmpty()) {
        for (int c = 0; c < sheet.headings.size(); ++c) {
            const Guess g = guessHeading(sheet.headings[c]);
            const int t = int(g.target);
            // A phone heading of slot 0 with no digit in its key names a kind, such as "携帯" or
            // "TEL", and takes the lowest free slot instead: with headings "電話1" and "携帯", the
            // first takes Phone1 directly and the second skips it and takes Phone2.
            if (t >= int(Target::Phone1) && t <= int(Target::Phone4) && g.phone == 0 &&
                !headingKey(sheet.headings[c])
                     .contains(QRegularExpression(QStringLiteral("\\d")))) {
                // A number named by its kind takes the next free slot.
                while (nextPhone < kPhones &&
                       taken.contains(Target(int(Target::Phone1) + nextPhone))) {
                    ++nextPhone;
                }
                if (nextPhone < kPhones) {
                    take(c, Target(int(Target::Phone1) + nextPhone));
                }
                continue;
            }
            take(c, g.target);
        }
        return map;
    }
    // No headings: judge each column by what its first rows hold.
    const int sample = std::min<int>(int(sheet.rows.size()), 20);
    for (int c = 0; c < columns; ++c) {
        int numbers = 0, postals = 0, texts = 0, mails = 0;
        for (int r = 0; r < sample; ++r) {
            const QString v = sheet.rows[r].value(c).trimmed();
            if (v.isEmpty()) {
                continue;
            }
            if (looksLikePostal(v)) {
                ++postals;
            } else if (looksLikeNumber(v)) {
                ++numbers;
            } else if (v.contains(QLatin1Char('@'))) {
                ++mails;
            } else {
                ++texts;
            }
        }
        // Ties go to the earlier kind: values "03-1234-5678", "090 1111 2222" and "不明" give two
        // numbers against one text, so the column becomes the next phone slot.
        if (numbers > 0 && numbers >= texts) {
            if (nextPhone < kPhones) {
                take(c, Target(int(Target::Phone1) + nextPhone++));
            }
        } else if (postals > 0 && postals >= texts) {
            take(c, Target::Postal);
        } else if (mails > 0 && mails >= texts) {
            take(c, Target::Email);
        } else if (texts > 0) {
            // Text columns fill Name, then Address1, then Address2; once those are taken, further
            // text columns stay None.
            if (!taken.contains(Target::Name)) {
                take(c, Target::Name);
            } else if (!taken.contains(Target::Address1)) {
                take(c, Target::Address1);
            } else {
                take(c, Target::Address2);
            }
        }
    }
    return map;
}

// Reduces a number to ASCII digits; NFKC first turns full-width digits into ASCII.
// "+81-3-1234-5678" becomes "0" plus "312345678", giving "0312345678".
QString digitsOnly(const QString& s) {
    QString t = s.normalized(QString::NormalizationForm_KC).trimmed();
    QString out;
    out.reserve(t.size());
    // The international form of a Japanese number starts with the trunk 0.
    if (t.startsWith(QLatin1String("+81"))) {
        out += QLatin1Char('0');
        t = t.mid(3);
    }
    for (const QChar c : t) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            out += c;
        }
    }
    // "+81 (0)3 1234 5678" first gives "00312345678"; dropping one zero gives "0312345678".
    if (out.startsWith(QLatin1String("00")) && s.trimmed().startsWith(QLatin1String("+81"))) {
        out.remove(0, 1); // "+81 (0)3 ..." keeps one trunk zero
    }
    return out;
}

// Seven digits are stored as digits only, so "〒100-0001" gives "1000001"; anything else is kept as
// written, trimmed.
QString postalCode(const QString& s) {
    const QString d = digitsOnly(s);
    return d.size() == 7 ? d : s.trimmed();
}

int Preview::bad() const {
    return int(std::count_if(rows.begin(), rows.end(),
                             [](const Candidate& c) { return !c.error.isEmpty(); }));
}
// Rows that are also name duplicates are counted under nameDuplicates() only, since storePreview()
// decides on the name first.
int Preview::numberDuplicates() const {
    return int(std::count_if(rows.begin(), rows.end(), [](const Candidate& c) {
        return c.error.isEmpty() && c.numberOwner != 0 && c.nameOwner == 0;
    }));
}
int Preview::nameDuplicates() const {
    return int(std::count_if(rows.begin(), rows.end(), [](const Candidate& c) {
        return c.error.isEmpty() && c.nameOwner != 0;
    }));
}

namespace {

// The label applies to every part of the cell. A part under seven digits sets the error only if
// the row has none yet, so the first problem is the one reported; a part whose digits the customer
// already holds is dropped.
void addNumber(Candidate* c, const QString& label, const QString& value) {
    // Google puts several numbers of one kind into one cell.
    for (const QString& part : value.split(QStringLiteral(":::"), Qt::SkipEmptyParts)) {
        if (part.trimmed().isEmpty()) {
            continue;
        }
        const QString d = digitsOnly(part);
        if (d.size() < 7) {
            if (c->error.isEmpty()) {
                c->error = QStringLiteral("電話番号「%1」は7桁に足りません").arg(part.trimmed());
            }
            continue;
        }
        bool dup = false;
        for (const auto& n : c->customer.numbers) {
            dup = dup || n.second == d;
        }
        if (!dup) {
            c->customer.numbers.push_back({label, d});
        }
    }
}

// An earlier error is kept; only a row without one can get the empty-name or the
// over-50-characters error.
void finishCandidate(Candidate* c) {
    Customer& k = c->customer;
    k.name = k.name.trimmed();
    if (k.name.isEmpty() && c->error.isEmpty()) {
        c->error = QStringLiteral("名称がありません");
    }
    if (k.name.size() > 50 && c->error.isEmpty()) {
        c->error = QStringLiteral("名称が50文字を超えています");
    }
}

} // namespace

Preview previewSheet(const Sheet& sheet, const QVector<Target>& mapping, core::db::Database& db) {
    Preview p;
    p.rows.reserve(sheet.rows.size());
    const QSet<int> badLines(sheet.badLines.begin(), sheet.badLines.end());
    // A number named by its kind in the heading keeps that as its label.
    QString headingLabels[kPhones];
    for (int col = 0; col < mapping.size(); ++col) {
        const int t = int(mapping[col]);
        if (t >= int(Target::Phone1) && t <= int(Target::Phone4) && col < sheet.headings.size()) {
            headingLabels[t - int(Target::Phone1)] = guessHeading(sheet.headings[col]).label;
        }
    }
    for (int r = 0; r < sheet.rows.size(); ++r) {
        const QStringList& row = sheet.rows[r];
        Candidate c;
        c.line = sheet.lineOf.value(r);
        Customer& k = c.customer;
        QString last, first, lastR, firstR;
        QString numbers[kPhones], labels[kPhones];
        // Cells past the mapping are ignored, and a short row just leaves the remaining targets
        // empty.
        for (int col = 0; col < mapping.size() && col < row.size(); ++col) {
            const QString v = row[col];
            const int t = int(mapping[col]);
            switch (mapping[col]) {
            case Target::None:
                break;
            case Target::Name:
                // The name is kept as read; finishCandidate() trims it.
                k.name = v;
                break;
            case Target::Reading:
                k.reading = v.trimmed();
                break;
            case Target::Postal:
                k.postal = postalCode(v);
                break;
            case Target::Address1:
                k.address1 = v.trimmed();
                break;
            case Target::Address2:
                k.address2 = v.trimmed();
                break;
            case Target::Honorific:
                k.honorific = v.trimmed();
                break;
            case Target::Email:
                k.email = v.trimmed();
                break;
            case Target::Memo:
                k.memo = v;
                break;
            case Target::LastName:
                last = v.trimmed();
                break;
            case Target::FirstName:
                first = v.trimmed();
                break;
            case Target::LastReading:
                lastR = v.trimmed();
                break;
            case Target::FirstReading:
                firstR = v.trimmed();
                break;
            default:
                if (t >= int(Target::Phone1) && t <= int(Target::Phone4)) {
                    // Numbers stay raw here; addNumber() splits and reduces them to digits.
                    numbers[t - int(Target::Phone1)] = v;
                } else {
                    labels[t - int(Target::Label1)] = v.trimmed();
                }
                break;
            }
        }
        for (int i = 0; i < kPhones; ++i) {
            if (labels[i].isEmpty()) {
                labels[i] = headingLabels[i];
            }
        }
        auto join = [](const QString& a, const QString& b) {
            return a.isEmpty() ? b : b.isEmpty() ? a : a + kSpace + b;
        };
        // The split name is used only when no combined name was mapped or it is blank: "山田" and
        // "太郎" give "山田" plus an ideographic space plus "太郎"; an empty part leaves the other
        // alone.
        if (k.name.trimmed().isEmpty()) {
            k.name = join(last, first);
        }
        if (k.reading.isEmpty()) {
            k.reading = join(lastR, firstR);
        }
        for (int i = 0; i < kPhones; ++i) {
            addNumber(&c, labels[i], numbers[i]);
        }
        // An unreadable character replaces any number error already set, and finishCandidate()
        // then keeps it.
        if (badLines.contains(c.line)) {
            c.error = QStringLiteral("読めない文字があります");
        }
        finishCandidate(&c);
        p.rows << c;
    }
    // Runs once every row is built, since a row can be a duplicate of an earlier row in the same
    // file.
    markDuplicates(&p, db);
    return p;
}

namespace {

// vCard values escape commas, semicolons and line breaks with '\'.
QString unescapeVCard(const QString& v) {
    QString out;
    out.reserve(v.size());
    for (qsizetype i = 0; i < v.size(); ++i) {
        if (v[i] == QLatin1Char('\\') && i + 1 < v.size()) {
            const QChar n = v[++i];
            out += (n == QLatin1Char('n') || n == QLatin1Char('N')) ? QChar(QLatin1Char('\n')) : n;
        } else {
            out += v[i];
        }
    }
    return out;
}

// Splits only on semicolons that are not escaped; the escape travels with the part and is removed
// afterwards, so "山田;太郎;;;" gives five parts, "山田" and "太郎" then three empty ones.
QStringList splitComponents(const QString& v) {
    QStringList parts;
    QString cur;
    for (qsizetype i = 0; i < v.size(); ++i) {
        if (v[i] == QLatin1Char('\\') && i + 1 < v.size()) {
            cur += v[i];
            cur += v[++i];
        } else if (v[i] == QLatin1Char(';')) {
            parts << unescapeVCard(cur);
            cur.clear();
        } else {
            cur += v[i];
        }
    }
    parts << unescapeVCard(cur);
    return parts;
}

// Each "=" followed by two hex digits becomes one byte; an "=" without them stays as text. A
// charset naming Shift_JIS is read through fromCp932(), any other as UTF-8.
QString decodeQuotedPrintable(const QString& v, const QByteArray& charset) {
    QByteArray raw;
    const QByteArray in = v.toLatin1();
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '=' && i + 2 < in.size()) {
            bool ok = false;
            const int b = in.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                raw += char(b);
                i += 2;
                continue;
            }
        }
        raw += in[i];
    }
    return charset.toLower().contains("shift") ? fromCp932(raw) : QString::fromUtf8(raw);
}

} // namespace

Preview previewVCards(const QString& text, core::db::Database& db) {
    Preview p;
    // Unfold: a line starting with a blank continues the previous one; a
    // quoted-printable value ending in '=' continues on the next line.
    QStringList lines;
    QVector<int> lineNos;
    // lineNos holds the source line of each unfolded line, so a candidate can name the line of its
    // BEGIN.
    const QStringList raw = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (int i = 0; i < raw.size(); ++i) {
        const QString& l = raw[i];
        // A folded line loses its one leading blank and joins the line before; a quoted-printable
        // line ending in "=" loses the "=" and takes the next line whole. The blank check comes
        // first.
        if ((l.startsWith(QLatin1Char(' ')) || l.startsWith(QLatin1Char('\t'))) &&
            !lines.isEmpty()) {
            lines.back() += l.mid(1);
        } else if (!lines.isEmpty() && lines.back().endsWith(QLatin1Char('=')) &&
                   lines.back().contains(QLatin1String("QUOTED-PRINTABLE"), Qt::CaseInsensitive)) {
            lines.back().chop(1);
            lines.back() += l;
        } else {
            lines << l;
            lineNos << i + 1;
        }
    }
    Candidate c;
    bool inCard = false;
    QString formatted, phoneticLast, phoneticFirst, sortString;
    QString nLast, nFirst;
    for (int i = 0; i < lines.size(); ++i) {
        const QString& l = lines[i];
        const int colon = int(l.indexOf(QLatin1Char(':')));
        // Lines without a colon carry no property and are skipped.
        if (colon < 0) {
            continue;
        }
        QString head = l.left(colon);
        QString value = l.mid(colon + 1);
        // "item1.TEL" groups: the group name is not part of the property.
        const qsizetype semicolon = head.indexOf(QLatin1Char(';'));
        const qsizetype dot = head.indexOf(QLatin1Char('.'));
        // The group is dropped only when its dot comes before any parameter: "item1.TEL;TYPE=CELL"
        // becomes "TEL;TYPE=CELL".
        if (dot >= 0 && (semicolon < 0 || dot < semicolon)) {
            head = head.mid(dot + 1);
        }
        QStringList params = head.split(QLatin1Char(';'));
        // Names and parameters are upper-cased so the comparisons below ignore case.
        const QString name = params.takeFirst().toUpper();
        const QString paramText = params.join(QLatin1Char(';')).toUpper();
        if (paramText.contains(QLatin1String("QUOTED-PRINTABLE"))) {
            // Without a CHARSET parameter the decoded bytes are read as UTF-8.
            QByteArray charset = "utf-8";
            for (const QString& prm : params) {
                if (prm.startsWith(QLatin1String("CHARSET="), Qt::CaseInsensitive)) {
                    charset = prm.mid(8).toLatin1();
                }
            }
            value = decodeQuotedPrintable(value, charset);
        }
        // Every per-card part is cleared at BEGIN, so nothing from the card before carries over;
        // the card's line is that of its BEGIN.
        if (name == QLatin1String("BEGIN") && value.trimmed().toUpper() == QLatin1String("VCARD")) {
            c = Candidate();
            c.line = lineNos.value(i);
            inCard = true;
            formatted.clear();
            phoneticLast.clear();
            phoneticFirst.clear();
            sortString.clear();
            nLast.clear();
            nFirst.clear();
            continue;
        }
        // Lines outside a card are ignored, and a card with no END line never becomes a candidate.
        if (!inCard) {
            continue;
        }
        Customer& k = c.customer;
        if (name == QLatin1String("END")) {
            inCard = false;
            auto join = [](const QString& a, const QString& b) {
                return a.isEmpty() ? b : b.isEmpty() ? a : a + kSpace + b;
            };
            // FN wins over N when it has text; otherwise the family and given parts of N are
            // joined with an ideographic space.
            k.name = formatted.trimmed().isEmpty() ? join(nLast, nFirst) : formatted;
            // The phonetic name parts come first; SORT-STRING is used only when both are empty.
            k.reading = join(phoneticLast, phoneticFirst);
            if (k.reading.isEmpty()) {
                k.reading = sortString;
            }
            finishCandidate(&c);
            p.rows << c;
        } else if (name == QLatin1String("FN")) {
            formatted = unescapeVCard(value);
        } else if (name == QLatin1String("N")) {
            const QStringList parts = splitComponents(value);
            nLast = parts.value(0).trimmed();
            nFirst = parts.value(1).trimmed();
        } else if (name == QLatin1String("X-PHONETIC-LAST-NAME")) {
            phoneticLast = unescapeVCard(value).trimmed();
        } else if (name == QLatin1String("X-PHONETIC-FIRST-NAME")) {
            phoneticFirst = unescapeVCard(value).trimmed();
        } else if (name == QLatin1String("SORT-STRING")) {
            sortString = unescapeVCard(value).trimmed();
        } else if (name == QLatin1String("TEL")) {
            QString label;
            // The first of CELL, FAX, HOME and WORK found in the parameters sets the label, so
            // "TYPE=HOME,FAX" gives "FAX"; none found leaves it empty.
            if (paramText.contains(QLatin1String("CELL"))) {
                label = QStringLiteral("携帯");
            } else if (paramText.contains(QLatin1String("FAX"))) {
                label = QStringLiteral("FAX");
            } else if (paramText.contains(QLatin1String("HOME"))) {
                label = QStringLiteral("自宅");
            } else if (paramText.contains(QLatin1String("WORK"))) {
                label = QStringLiteral("会社");
            }
            QString v = value;
            if (v.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive)) {
                v = v.mid(4);
            }
            // Once the customer holds kPhones numbers, further TEL lines are dropped.
            if (k.numbers.size() < kPhones) {
                addNumber(&c, label, v);
            }
        } else if (name == QLatin1String("ADR")) {
            // Only the first ADR that gives an address or postal code is used. Region, locality
            // and street are joined without a separator in that order, the extended part goes to
            // Address2, and the postal code goes through postalCode().
            if (k.address1.isEmpty() && k.postal.isEmpty()) {
                // PO box; extended; street; locality; region; postal code; country
                const QStringList a = splitComponents(value);
                k.postal = postalCode(a.value(5));
                k.address1 = (a.value(4) + a.value(3) + a.value(2)).trimmed();
                k.address2 = a.value(1).trimmed();
            }
        } else if (name == QLatin1String("EMAIL")) {
            // Only the first EMAIL is kept, while a later NOTE replaces an earlier one.
            if (k.email.isEmpty()) {
                k.email = value.trimmed();
            }
        } else if (name == QLatin1String("NOTE")) {
            k.memo = unescapeVCard(value);
        }
    }
    markDuplicates(&p, db);
    return p;
}

// Sets nameOwner to a stored customer's code, or to -1 minus the index of an earlier row in the
// file (row 3 gives -4), and numberOwner to the code of a stored customer holding one of the row's
// numbers.
void markDuplicates(Preview* preview, core::db::Database& db) {
    // Names compare as the database compares them: folded.
    QHash<QString, QPair<int, QString>> names;
    QHash<QString, QPair<int, QString>> numbers;
    {
        auto rs = db.openRecordset(QStringLiteral("select code, 名称 from 顧客マスタ"));
        for (; !rs.eof(); rs.moveNext()) {
            const QString n = rs.storedValue(1).toString();
            // When stored names fold alike, the last one read replaces the others in the map.
            names.insert(core::fold::key(n), {rs.storedValue(0).toInt(), n});
        }
    }
    {
        auto rs = db.openRecordset(
            QStringLiteral("select code, 名称, 電話番号 from 電話番号 where 電話番号 is not null"));
        for (; !rs.eof(); rs.moveNext()) {
            const QString num = rs.storedValue(2).toString();
            // A number held by several customers maps to the first one read.
            if (!numbers.contains(num)) {
                numbers.insert(num, {rs.storedValue(0).toInt(), rs.storedValue(1).toString()});
            }
        }
    }
    QHash<QString, int> earlier; // folded name -> index of its first row
    for (int i = 0; i < preview->rows.size(); ++i) {
        Candidate& c = preview->rows[i];
        // Owners are cleared first, so running this again on the same preview gives the same
        // result.
        c.nameOwner = 0;
        c.numberOwner = 0;
        c.nameInFile = false;
        // Rows with an error are neither checked nor remembered, so a later row with the same name
        // counts as the first.
        if (!c.error.isEmpty()) {
            continue;
        }
        const QString key = core::fold::key(c.customer.name);
        // A stored customer takes precedence over an earlier row in the file; a name found in
        // neither is remembered as the first of its kind.
        if (auto it = names.constFind(key); it != names.constEnd()) {
            c.nameOwner = it->first;
        } else if (auto e = earlier.constFind(key); e != earlier.constEnd()) {
            c.nameOwner = -1 - *e;
            c.nameInFile = true;
        } else {
            earlier.insert(key, i);
        }
        // The numbers are compared by digits as stored in the table, and the first match sets the
        // owner; this happens even for a row that is already a name duplicate.
        for (const auto& n : c.customer.numbers) {
            if (auto it = numbers.constFind(n.second); it != numbers.constEnd()) {
                c.numberOwner = it->first;
                c.numberOwnerName = it->second;
                break;
            }
        }
    }
}

// The first line holds the four counts, followed by one line for each row with an error.
QString StoreResult::summary() const {
    QStringList l;
    l << QStringLiteral("追加 %1 件、統合 %2 件、スキップ %3 件、エラー %4 件")
             .arg(added)
             .arg(merged)
             .arg(skipped)
             .arg(bad.size());
    for (const QString& b : bad) {
        l << b;
    }
    return l.join(QLatin1Char('\n'));
}

StoreResult storePreview(const Preview& preview, Choice numberDuplicate, Choice nameDuplicate,
                         core::db::Database& db) {
    StoreResult result;
    // Every write below happens inside this transaction; a failed write returns before commit().
    core::db::Transaction tx(db);
    if (!tx.active()) {
        result.ok = false;
        result.error = db.lastError();
        return result;
    }
    // Codes and numbers are taken as "largest plus 1" while no desk takes
    // the same at this moment.
    if (!db.lockUntilCommit(core::kCustomerCodeLock)) {
        result.ok = false;
        result.error = db.lastError();
        return result;
    }
    int nextCode = core::nextCustomerCode(db);
    // Codes and names of the customers this import made, by row.
    QHash<int, QPair<int, QString>> madeByRow;
    // Names of stored customers that rows merge into, read once per code.
    QHash<int, QString> existingNames;
    QHash<int, int> nextNo;
    QHash<int, QSet<QString>> owned;
    // On a code's first use it loads the numbers the code already has and the highest no: nos 1, 2
    // and 5 give next no 6. Later calls reuse the set, which also gains the numbers this import
    // adds.
    auto numbersOf = [&](int code) -> QSet<QString>& {
        auto it = owned.find(code);
        if (it == owned.end()) {
            QSet<QString> s;
            auto rs =
                db.openRecordset(QStringLiteral("select 電話番号, no from 電話番号 where code = ?"),
                                 core::db::Recordset::Kind::Snapshot, {code});
            int no = 0;
            for (; !rs.eof(); rs.moveNext()) {
                s.insert(rs.storedValue(0).toString());
                no = std::max(no, rs.storedValue(1).toInt());
            }
            nextNo[code] = no + 1;
            it = owned.insert(code, s);
        }
        return *it;
    };
    const QString insertCustomer = QStringLiteral("insert into 顧客マスタ (code, 名称, ふりがな, "
                                                  "郵便番号, 住所1, 住所2, 敬称, Email, 顧客メモ) "
                                                  "values (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const QString insertNumber = QStringLiteral(
        "insert into 電話番号 (code, no, 名称, 電話名称, 電話番号) values (?, ?, ?, ?, ?)");
    // Empty strings are stored as NULL.
    auto orNull = [](const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); };
    // A number the customer already has, stored or added earlier in this run, is skipped; each new
    // one takes the next no and carries the customer's name and its label.
    auto addNumbers = [&](int code, const QString& name, const Customer& k) -> bool {
        QSet<QString>& have = numbersOf(code);
        for (const auto& n : k.numbers) {
            if (have.contains(n.second)) {
                continue;
            }
            if (!db.execute(insertNumber,
                            {code, nextNo[code]++, name, orNull(n.first), n.second})) {
                return false;
            }
            have.insert(n.second);
        }
        return true;
    };
    for (int i = 0; i < preview.rows.size(); ++i) {
        const Candidate& c = preview.rows[i];
        if (!c.error.isEmpty()) {
            // Rows with an error are reported by line, as "12 行目: " followed by the error, and
            // nothing is written for them.
            result.bad << QStringLiteral("%1 行目: %2").arg(c.line).arg(c.error);
            continue;
        }
        const Customer& k = c.customer;
        int mergeInto = 0;
        QString mergeName;
        if (c.nameOwner != 0) {
            // For a name duplicate, any choice but Merge skips the row.
            if (nameDuplicate != Choice::Merge) {
                ++result.skipped;
                continue;
            }
            if (c.nameOwner > 0) {
                mergeInto = c.nameOwner;
            } else {
                // A negative owner decodes back to the row index of the earlier row; madeByRow
                // holds only rows that created a customer, so if that row was skipped or merged
                // the lookup yields code 0 and this row is skipped too.
                const auto made = madeByRow.value(-1 - c.nameOwner);
                mergeInto = made.first;
                mergeName = made.second;
                if (mergeInto == 0) { // its first row was skipped
                    ++result.skipped;
                    continue;
                }
            }
        } else if (c.numberOwner != 0) {
            // For a number duplicate, Skip skips the row, Merge merges it into the number's owner,
            // and any other choice adds it as a new customer.
            if (numberDuplicate == Choice::Skip) {
                ++result.skipped;
                continue;
            }
            if (numberDuplicate == Choice::Merge) {
                mergeInto = c.numberOwner;
                mergeName = c.numberOwnerName;
            }
        }
        // A merge adds only the row's numbers; the stored customer's other fields are left as they
        // are.
        if (mergeInto != 0) {
            if (mergeName.isEmpty()) {
                if (!existingNames.contains(mergeInto)) {
                    existingNames.insert(
                        mergeInto,
                        db.scalar(QStringLiteral("select 名称 from 顧客マスタ where code = ?"),
                                  {mergeInto})
                            .toString());
                }
                mergeName = existingNames.value(mergeInto);
            }
            if (!addNumbers(mergeInto, mergeName, k)) {
                result.ok = false;
                result.error = db.lastError();
                return result;
            }
            ++result.merged;
            continue;
        }
        // New codes run on from nextCustomerCode(), one per added row, while the lock taken above
        // is held.
        const int code = nextCode++;
        if (!db.execute(insertCustomer, {code, k.name, orNull(k.reading), orNull(k.postal),
                                         orNull(k.address1), orNull(k.address2),
                                         orNull(k.honorific), orNull(k.email), orNull(k.memo)})) {
            result.ok = false;
            result.error = db.lastError();
            return result;
        }
        // A new customer has no numbers yet, so its set starts empty at no 1 without a select.
        owned.insert(code, {});
        nextNo[code] = 1;
        if (!addNumbers(code, k.name, k)) {
            result.ok = false;
            result.error = db.lastError();
            return result;
        }
        // Recorded so that later rows with the same folded name can merge into this customer.
        madeByRow.insert(i, {code, k.name});
        ++result.added;
    }
    // A failed commit reports the database error and ok false instead of the counts of this run.
    if (!tx.commit()) {
        result.ok = false;
        result.error = db.lastError();
        return StoreResult{false, result.error};
    }
    return result;
}

} // namespace exchange
