#pragma once
// Customers and calls out of the desk: an Excel workbook, CSV that Excel
// opens by a double-click, and vCard 3.0 for phones and address books.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>

#include "exchange/textcodec.h"

namespace core::db {
class Database;
}

namespace exchange {

struct ExportColumn {
    enum Kind {
        Text,    // kept as text: numbers, codes and postal codes keep their zeros
        Number,  // a plain count
        Date,    // a date and time, a date in the workbook
        Boolean, // shown as ○ or blank
    };
    QString heading;
    Kind kind = Text;
    int width = 12; // characters, for the workbook
};

struct ExportTable {
    QString title;
    QVector<ExportColumn> columns;
    QList<QVariantList> rows;
};

// Customers by code (empty: all of them), with their numbers as pairs of
// columns 電話名称n / 電話番号n, as many pairs as the customer with most has.
ExportTable customerTable(core::db::Database& data, const QList<int>& codes = {});
// Calls by their moment, in the given order, as the call history shows them
// plus each call's number from the call log.
ExportTable callTable(core::db::Database& data, const QList<QDateTime>& moments);

bool writeXlsx(const ExportTable& table, const QString& path, QString* error);
// UTF-8 with its mark (Excel reads it so) or code page 932. Characters code
// page 932 lacks are counted in *lost.
bool writeCsv(const ExportTable& table, const QString& path, Encoding encoding, QString* error,
              int* lost = nullptr);
bool writeVCards(core::db::Database& data, const QList<int>& codes, const QString& path,
                 QString* error);

// The text a table cell holds in CSV (dates as yyyy/MM/dd HH:mm:ss).
QString cellText(const ExportColumn& column, const QVariant& value);

} // namespace exchange
