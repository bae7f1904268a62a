#pragma once
// Customers read from a CSV sheet or a vCard file, shown before they are
// stored: each column mapped to a field (guessed from its heading), numbers
// cleaned to digits, duplicates marked, then stored in one transaction.

#include <QString>
#include <QStringList>
#include <QVector>

#include "exchange/textcodec.h"

namespace core::db {
class Database;
}

namespace exchange {

enum class Target {
    None,
    Name,
    Reading,
    Postal,
    Address1,
    Address2,
    Honorific,
    Email,
    Memo,
    Phone1,
    Phone2,
    Phone3,
    Phone4,
    Label1,
    Label2,
    Label3,
    Label4,
    LastName, // 姓, Last Name: joined with the first name into 名称
    FirstName,
    LastReading,
    FirstReading,
};
constexpr int kPhones = 4;

// The caption of a field in the mapping list (名称, ふりがな, 電話1, ...).
QString targetCaption(Target t);
QVector<Target> allTargets();

struct Sheet {
    Encoding encoding = Encoding::Utf8;
    QStringList headings; // empty when the first row holds data
    QList<QStringList> rows;
    QVector<int> lineOf;   // the file's line where each row starts
    QVector<int> badLines; // lines that could not be decoded
    bool binary = false;   // not text at all (holds zero bytes): no rows
};

// Splits CSV text: quoted fields may hold commas, quotes and line breaks;
// CR LF and LF both end a row.
QList<QStringList> parseCsv(const QString& text, QVector<int>* lineOf = nullptr);
// Reads a CSV file's bytes in the given encoding (guessed when none).
Sheet readSheet(const QByteArray& bytes, const Encoding* encoding = nullptr);
// The field each column goes to, from the headings of Excel sheets, Google
// Contacts and the usual Japanese ones. A sheet without headings maps by
// what its first rows hold.
QVector<Target> guessMapping(const Sheet& sheet);

// Digits only: "03-1234-5678" gives "0312345678", full-width digits too.
QString digitsOnly(const QString& s);
// Seven digits, or the text as written when it has not seven.
QString postalCode(const QString& s);

struct Customer {
    QString name, reading, postal, address1, address2, honorific, email, memo;
    QVector<QPair<QString, QString>> numbers; // label, digits
};

struct Candidate {
    int line = 0; // where it starts in the file
    Customer customer;
    QString error;       // why the row cannot be stored (empty: fine)
    int numberOwner = 0; // an existing customer already has one of its numbers
    QString numberOwnerName;
    int nameOwner = 0;       // an existing customer (or an earlier row) has its name
    bool nameInFile = false; // the name came earlier in the same file
};

struct Preview {
    QVector<Candidate> rows;
    int bad() const;
    int numberDuplicates() const;
    int nameDuplicates() const;
};

Preview previewSheet(const Sheet& sheet, const QVector<Target>& mapping, core::db::Database& db);
// vCard 2.1/3.0/4.0: FN or N, the phonetic names, TEL, ADR, EMAIL, NOTE.
Preview previewVCards(const QString& text, core::db::Database& db);
// Marks duplicates against the data file and the earlier rows.
void markDuplicates(Preview* preview, core::db::Database& db);

enum class Choice { Skip, Add, Merge };

struct StoreResult {
    bool ok = true;
    QString error;
    int added = 0;
    int merged = 0;
    int skipped = 0;
    QStringList bad; // "行 n: why"
    QString summary() const;
};

// Stores in one transaction: new customers with codes by the usual rule
// (largest plus one), numbers merged or rows skipped per kind of duplicate.
// A name already present is never added twice: the desk joins by name.
StoreResult storePreview(const Preview& preview, Choice numberDuplicate, Choice nameDuplicate,
                         core::db::Database& db);

} // namespace exchange
