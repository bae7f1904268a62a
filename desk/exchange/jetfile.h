#pragma once
// A Jet database file (Access 97 or 2000 format) read through libmdb, with
// every value decoded here from its stored bytes: libmdb's own conversions
// lose characters outside the BMP, cannot tell Null from an empty text, cut
// long memos at their bind size and print dates with two-digit years.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

namespace exchange {

struct JetColumn {
    QString name;
    int type = 10; // the engine's type code (1 Boolean ... 12 Memo)
    int size = 0;
};

// A value the file holds but cannot give as text: bytes that are not
// characters in the file's encoding.
struct JetProblem {
    QString table;
    int row = 0; // 1-based, in the table's stored order
    QString field;
    QString what;
};

class JetFile {
public:
    enum Version { Jet3, Jet4 };
    enum Refusal { None, NotJet, NewerFormat, Damaged, Unreadable };

    static std::unique_ptr<JetFile> open(const QString& path, Refusal* why, QString* error);
    ~JetFile();
    JetFile(const JetFile&) = delete;
    JetFile& operator=(const JetFile&) = delete;

    Version version() const { return version_; }
    // The user tables, in the file's catalogue order.
    QStringList tableNames() const { return tables_; }
    // Live rows as the table's definition counts them (-1 when unreadable).
    int rowCount(const QString& table);

    // Every live row of a table in stored order: Null as a null QVariant,
    // Text and Memo as QString, Date/Time as QDateTime, Yes/No as bool,
    // numbers as int or double. The row callback returns false to stop.
    // False with *error when the table's pages do not hold together.
    bool readTable(const QString& table, QVector<JetColumn>* columns,
                   const std::function<bool(const QVariantList&)>& row,
                   QVector<JetProblem>* problems, QString* error);

private:
    JetFile() = default;
    struct Handle;
    std::unique_ptr<Handle> h_;
    Version version_ = Jet4;
    QStringList tables_;
};

// Days since 1899-12-30 with the time as the fraction, the engine's date
// form, to the nearest second; the digits as stored (a UTC QDateTime).
QDateTime jetDateTime(double value);

} // namespace exchange
