/*
 * Builds tables of customers and of calls from the database and writes them out as an xlsx
 * workbook, CSV text or vCard 3.0 cards. customerTable and callTable fill an ExportTable, which
 * holds columns with a kind and width and rows of QVariant. writeXlsx and writeCsv can turn any
 * such table into a file, using each column's kind to decide how a cell is written; cellText gives
 * the CSV form of a cell. writeVCards reads the customers itself rather than taking a table. The
 * customer query and the phone lookup share one code filter built by inClause, where an empty code
 * list means every customer.
 */
#include "exchange/exporter.h"

#include "core/db/database.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>

#include <xlsxwriter.h>

namespace exchange {
namespace {

// A null value gives an empty QString; anything else goes through toString.
QString text(const QVariant& v) {
    return v.isNull() ? QString() : v.toString();
}

// Joins the codes with commas for an SQL in list, so {3, 17} gives "3,17". The codes are ints, so
// the text holds only digits, signs and commas. An empty list gives an empty string, which is why
// callers test for emptiness and drop the where clause instead.
QString inClause(const QList<int>& codes) {
    QStringList s;
    for (int c : codes) {
        s << QString::number(c);
    }
    return s.join(QLatin1Char(','));
}

// Phone numbers grouped by customer code as (label, number) pairs. most is the largest count any
// one customer has, and it decides how many column pairs the customer table gets.
struct Numbers {
    QHash<int, QVector<QPair<QString, QString>>> byCode;
    int most = 0;
};

// Reads the phone rows for the given codes, or all rows when codes is empty. They are ordered by
// code, then no, so each customer's list keeps the stored order. For example, customer 5 with
// three numbers and customer 9 with one give most = 3.
Numbers numbersOf(core::db::Database& data, const QList<int>& codes) {
    Numbers n;
    const QString where =
        codes.isEmpty() ? QString() : QStringLiteral(" where code in (%1)").arg(inClause(codes));
    auto rs = data.openRecordset(
        QStringLiteral("select code, 電話名称, 電話番号 from 電話番号%1 order by code, no")
            .arg(where));
    for (; !rs.eof(); rs.moveNext()) {
        auto& list = n.byCode[rs.storedValue(0).toInt()];
        list.push_back({text(rs.storedValue(1)), text(rs.storedValue(2))});
        n.most = std::max(n.most, int(list.size()));
    }
    return n;
}

// Quotes a field only when it holds a comma, a quote, CR or LF, and doubles the quotes inside it.
// The text a"b,c comes out as a""b,c wrapped in quotes.
QString csvField(const QString& s) {
    if (s.contains(QLatin1Char(',')) || s.contains(QLatin1Char('"')) ||
        s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'))) {
        QString q = s;
        q.replace(QLatin1Char('"'), QLatin1String("\"\""));
        return QLatin1Char('"') + q + QLatin1Char('"');
    }
    return s;
}

// vCard 3.0 text values escape backslashes, commas, semicolons and breaks.
QString vcardText(const QString& s) {
    QString o;
    o.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == QLatin1Char('\\') || c == QLatin1Char(',') || c == QLatin1Char(';')) {
            o += QLatin1Char('\\');
            o += c;
        } else if (c == QLatin1Char('\r')) {
            if (i + 1 < s.size() && s[i + 1] == QLatin1Char('\n')) {
                ++i;
            }
            o += QLatin1String("\\n");
        } else if (c == QLatin1Char('\n')) {
            o += QLatin1String("\\n");
        } else {
            o += c;
        }
    }
    return o;
}

// Lines longer than 75 octets are folded, never inside a UTF-8 sequence.
QByteArray folded(const QString& line) {
    const QByteArray u = line.toUtf8();
    QByteArray out;
    int width = 0;
    // Counts octets per physical line. A sequence's length comes from its lead byte: F0 and above
    // is four, E0 is three, C0 is two, anything else is one. The whole sequence moves to the next
    // line if it would pass 75.
    for (qsizetype i = 0; i < u.size();) {
        int len = 1;
        const auto b = static_cast<unsigned char>(u[i]);
        if (b >= 0xF0) {
            len = 4;
        } else if (b >= 0xE0) {
            len = 3;
        } else if (b >= 0xC0) {
            len = 2;
        }
        if (width + len > 75) {
            out += "\r\n ";
            // The continuation line starts with the space the fold adds, so it already holds one
            // octet.
            width = 1;
        }
        out += u.mid(i, len);
        width += len;
        i += len;
    }
    // Every content line ends with CR LF, including the last one.
    return out + "\r\n";
}

} // namespace

// Null gives an empty cell for every kind, and a false boolean gives an empty cell too. Number and
// Text values fall through to toString.
QString cellText(const ExportColumn& column, const QVariant& value) {
    if (value.isNull()) {
        return {};
    }
    switch (column.kind) {
    case ExportColumn::Date:
        return value.toDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    case ExportColumn::Boolean:
        return value.toBool() ? QStringLiteral("○") : QString();
    case ExportColumn::Number:
    case ExportColumn::Text:
        break;
    }
    return value.toString();
}

ExportTable customerTable(core::db::Database& data, const QList<int>& codes) {
    ExportTable t;
    t.title = QStringLiteral("顧客一覧");
    // Nine fixed columns. The row filling below reads query fields 1 to 8 after the code and
    // counts phone pairs from column 9 onward, so a column added here must be matched in the query
    // and in those offsets.
    t.columns = {{QStringLiteral("コード"), ExportColumn::Text, 8},
                 {QStringLiteral("名称"), ExportColumn::Text, 24},
                 {QStringLiteral("ふりがな"), ExportColumn::Text, 24},
                 {QStringLiteral("郵便番号"), ExportColumn::Text, 10},
                 {QStringLiteral("住所1"), ExportColumn::Text, 36},
                 {QStringLiteral("住所2"), ExportColumn::Text, 28},
                 {QStringLiteral("敬称"), ExportColumn::Text, 6},
                 {QStringLiteral("Email"), ExportColumn::Text, 24},
                 {QStringLiteral("顧客メモ"), ExportColumn::Text, 30}};
    const Numbers numbers = numbersOf(data, codes);
    // At least one pair of phone columns is made, even when no customer has a number. With most =
    // 3, the table gets 9 + 6 = 15 columns.
    for (int i = 1; i <= std::max(1, numbers.most); ++i) {
        t.columns.push_back({QStringLiteral("電話名称%1").arg(i), ExportColumn::Text, 10});
        t.columns.push_back({QStringLiteral("電話番号%1").arg(i), ExportColumn::Text, 14});
    }
    const QString where =
        codes.isEmpty() ? QString() : QStringLiteral(" where code in (%1)").arg(inClause(codes));
    auto rs = data.openRecordset(QStringLiteral("select code, 名称, ふりがな, 郵便番号, 住所1, "
                                                "住所2, 敬称, Email, 顧客メモ from 顧客マスタ%1 "
                                                "order by ふりがな, code")
                                     .arg(where));
    for (; !rs.eof(); rs.moveNext()) {
        QVariantList row;
        row.reserve(t.columns.size());
        // The code is written as text, matching the Text kind of its column.
        const int code = rs.storedValue(0).toInt();
        row << QString::number(code);
        for (int c = 1; c <= 8; ++c) {
            row << rs.storedValue(c);
        }
        // A customer with no numbers gets an empty list, so all of its phone cells are null.
        const auto list = numbers.byCode.value(code);
        // (columns - 9) / 2 is the number of phone pairs, for example (15 - 9) / 2 = 3. Pairs past
        // the customer's own count are filled with nulls, so every row has as many cells as there
        // are columns.
        for (int i = 0; i < (t.columns.size() - 9) / 2; ++i) {
            row << (i < list.size() ? QVariant(list[i].first) : QVariant());
            row << (i < list.size() ? QVariant(list[i].second) : QVariant());
        }
        t.rows << row;
    }
    return t;
}

ExportTable callTable(core::db::Database& data, const QList<QDateTime>& moments) {
    ExportTable t;
    t.title = QStringLiteral("着信履歴");
    t.columns = {{QStringLiteral("日付時間"), ExportColumn::Date, 20},
                 {QStringLiteral("電話番号"), ExportColumn::Text, 14},
                 {QStringLiteral("コード"), ExportColumn::Text, 8},
                 {QStringLiteral("名称"), ExportColumn::Text, 24},
                 {QStringLiteral("用件1"), ExportColumn::Text, 14},
                 {QStringLiteral("用件2"), ExportColumn::Text, 14},
                 {QStringLiteral("用件メモ"), ExportColumn::Text, 36},
                 {QStringLiteral("担当"), ExportColumn::Text, 10},
                 {QStringLiteral("済"), ExportColumn::Boolean, 4}};
    // With no moments there is no range to query, so only the headings are returned.
    if (moments.isEmpty()) {
        return t;
    }
    // Makes one range query from the earliest to the latest moment, then looks up each moment,
    // instead of querying once per call. Rows in the range that were not asked for are read but
    // never output.
    auto [lo, hi] = std::minmax_element(moments.begin(), moments.end());
    QHash<QDateTime, QVariantList> byMoment;
    auto rs = data.openRecordset(
        QStringLiteral(
            "select 日付, 電話番号, code, 名称, 用件1, 用件2, 用件メモ, 担当, 済 from 着信履歴 "
            "where 日付 >= ? and 日付 <= ?"),
        core::db::Recordset::Kind::Snapshot, {*lo, *hi});
    for (; !rs.eof(); rs.moveNext()) {
        const QDateTime when = rs.field(QStringLiteral("日付")).toDateTime();
        // Only the first row met for a given moment is kept; later rows with the same 日付 are
        // passed over.
        if (byMoment.contains(when)) {
            continue;
        }
        QVariantList row;
        for (const char* f :
             {"日付", "電話番号", "code", "名称", "用件1", "用件2", "用件メモ", "担当", "済"}) {
            row << rs.field(QString::fromUtf8(f));
        }
        // The code is turned into its decimal text, so the Text column gets a string. A null code
        // stays null and gives an empty cell.
        if (!row[2].isNull()) {
            row[2] = QString::number(row[2].toInt());
        }
        byMoment.insert(when, row);
    }
    // Output follows the caller's order of moments. A moment with no matching row is left out, and
    // a moment given twice appears twice.
    for (const QDateTime& m : moments) {
        if (auto it = byMoment.constFind(m); it != byMoment.constEnd()) {
            t.rows << *it;
        }
    }
    return t;
}

bool writeXlsx(const ExportTable& table, const QString& path, QString* error) {
    // The workbook is built under path.part and renamed over path only after it has closed without
    // error. A failure while writing removes only the .part file.
    const QString tmp = path + QStringLiteral(".part");
    // A leftover .part file from an earlier run is removed first.
    QFile::remove(tmp);
    lxw_workbook_options options{};
    // Rows go out in order, so the writer need not hold the sheet in memory.
    options.constant_memory = LXW_TRUE;
    const QByteArray name = QFile::encodeName(tmp);
    lxw_workbook* wb = workbook_new_opt(name.constData(), &options);
    if (!wb) {
        *error = QStringLiteral("%1 を作れません").arg(path);
        return false;
    }
    // Excel sheet names hold at most 31 characters. An empty title passes null, which lets the
    // library name the sheet.
    const QByteArray sheetName = table.title.left(31).toUtf8();
    lxw_worksheet* ws =
        workbook_add_worksheet(wb, sheetName.isEmpty() ? nullptr : sheetName.constData());
    lxw_format* heading = workbook_add_format(wb);
    format_set_bold(heading);
    format_set_bg_color(heading, 0xDDEBF7);
    format_set_border(heading, LXW_BORDER_THIN);
    lxw_format* textFmt = workbook_add_format(wb);
    format_set_num_format(textFmt, "@");
    lxw_format* dateFmt = workbook_add_format(wb);
    format_set_num_format(dateFmt, "yyyy/mm/dd hh:mm:ss");
    // Text columns get the "@" text format as the column default, so Excel keeps leading zeros in
    // codes and postal codes. The heading row, row 0, uses its own bold, shaded format.
    for (int c = 0; c < table.columns.size(); ++c) {
        const ExportColumn& col = table.columns[c];
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), col.width,
                             col.kind == ExportColumn::Text ? textFmt : nullptr);
        worksheet_write_string(ws, 0, lxw_col_t(c), col.heading.toUtf8().constData(), heading);
    }
    // Row 0 stays in view while scrolling.
    worksheet_freeze_panes(ws, 1, 0);
    lxw_row_t r = 1;
    for (const QVariantList& row : table.rows) {
        // A row shorter than the column list leaves its last cells blank. Null values are skipped,
        // which leaves those cells empty.
        for (int c = 0; c < table.columns.size() && c < row.size(); ++c) {
            const QVariant& v = row[c];
            if (v.isNull()) {
                continue;
            }
            const ExportColumn& col = table.columns[c];
            switch (col.kind) {
            case ExportColumn::Date: {
                const QDateTime d = v.toDateTime();
                // Seconds are written whole, so milliseconds are dropped.
                lxw_datetime dt{d.date().year(), d.date().month(),  d.date().day(),
                                d.time().hour(), d.time().minute(), double(d.time().second())};
                worksheet_write_datetime(ws, r, lxw_col_t(c), &dt, dateFmt);
                break;
            }
            case ExportColumn::Number:
                worksheet_write_number(ws, r, lxw_col_t(c), v.toDouble(), nullptr);
                break;
            case ExportColumn::Boolean:
                // False writes nothing, so the cell stays blank, as it does in CSV.
                if (v.toBool()) {
                    worksheet_write_string(ws, r, lxw_col_t(c), "○", nullptr);
                }
                break;
            case ExportColumn::Text: {
                QString s = v.toString();
                // A line break inside a cell is a bare LF in the workbook, as
                // Excel writes it; a CR would show as a stray mark.
                s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
                // A cell holds at most 32,767 characters.
                if (s.size() > 32767) {
                    s.truncate(32767);
                }
                worksheet_write_string(ws, r, lxw_col_t(c), s.toUtf8().constData(), textFmt);
                break;
            }
            }
        }
        ++r;
    }
    // Errors in writing the workbook show up only when it is closed.
    const lxw_error e = workbook_close(wb);
    if (e != LXW_NO_ERROR) {
        QFile::remove(tmp);
        *error =
            QStringLiteral("%1 に書けません (%2)").arg(path, QString::fromUtf8(lxw_strerror(e)));
        return false;
    }
    // The old file is removed before the rename because QFile::rename does not overwrite an
    // existing file.
    QFile::remove(path);
    if (!QFile::rename(tmp, path)) {
        QFile::remove(tmp);
        *error = QStringLiteral("%1 に書けません").arg(path);
        return false;
    }
    return true;
}

bool writeCsv(const ExportTable& table, const QString& path, Encoding encoding, QString* error,
              int* lost) {
    // The whole file is built in memory as text first, headings then rows, with each line ended by
    // CR LF. Only then is it encoded.
    QString text;
    QStringList line;
    for (const ExportColumn& c : table.columns) {
        line << csvField(c.heading);
    }
    text += line.join(QLatin1Char(',')) + QLatin1String("\r\n");
    for (const QVariantList& row : table.rows) {
        line.clear();
        for (int c = 0; c < table.columns.size(); ++c) {
            // row.value(c) gives a null QVariant past the end of a short row, and cellText turns
            // that into an empty field.
            line << csvField(cellText(table.columns[c], row.value(c)));
        }
        text += line.join(QLatin1Char(',')) + QLatin1String("\r\n");
    }
    QByteArray bytes;
    // *lost is reset even for UTF-8, so it reads 0 unless toCp932 sets it.
    if (lost) {
        *lost = 0;
    }
    if (encoding == Encoding::Cp932) {
        bytes = toCp932(text, lost);
    } else {
        // EF BB BF is the UTF-8 byte order mark.
        bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    }
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed write
    // leaves the old file untouched.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        *error = QStringLiteral("%1 に書けません: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

bool writeVCards(core::db::Database& data, const QList<int>& codes, const QString& path,
                 QString* error) {
    // Numbers are read first, for the same codes, and matched to each card by code.
    const Numbers numbers = numbersOf(data, codes);
    const QString where =
        codes.isEmpty() ? QString() : QStringLiteral(" where code in (%1)").arg(inClause(codes));
    auto rs = data.openRecordset(QStringLiteral("select code, 名称, ふりがな, 郵便番号, 住所1, "
                                                "住所2, Email, 顧客メモ from 顧客マスタ%1 "
                                                "order by ふりがな, code")
                                     .arg(where));
    QByteArray out;
    for (; !rs.eof(); rs.moveNext()) {
        const int code = rs.storedValue(0).toInt();
        const QString name = text(rs.storedValue(1));
        const QString reading = text(rs.storedValue(2));
        out += "BEGIN:VCARD\r\nVERSION:3.0\r\n";
        out += folded(QStringLiteral("FN:") + vcardText(name));
        // The whole name goes in the family-name part of N, with the four other parts empty.
        out += folded(QStringLiteral("N:") + vcardText(name) + QStringLiteral(";;;;"));
        if (!reading.isEmpty()) {
            // The reading goes into both X-PHONETIC-LAST-NAME and SORT-STRING, and both lines are
            // left out when the reading is empty.
            out += folded(QStringLiteral("X-PHONETIC-LAST-NAME:") + vcardText(reading));
            out += folded(QStringLiteral("SORT-STRING:") + vcardText(reading));
        }
        for (const auto& [label, number] : numbers.byCode.value(code)) {
            // The first matching word wins, in the order below. A label holding both 携帯 and FAX
            // gives CELL, and a label with none of the words gives VOICE.
            QString type = QStringLiteral("VOICE");
            if (label.contains(QStringLiteral("携帯"))) {
                type = QStringLiteral("CELL");
            } else if (label.contains(QLatin1String("FAX"), Qt::CaseInsensitive)) {
                type = QStringLiteral("FAX");
            } else if (label.contains(QStringLiteral("自宅"))) {
                type = QStringLiteral("HOME");
            } else if (label.contains(QStringLiteral("会社")) ||
                       label.contains(QStringLiteral("勤務"))) {
                type = QStringLiteral("WORK");
            }
            out += folded(QStringLiteral("TEL;TYPE=%1:%2").arg(type, number));
        }
        const QString postal = text(rs.storedValue(3));
        const QString a1 = text(rs.storedValue(4));
        const QString a2 = text(rs.storedValue(5));
        if (!postal.isEmpty() || !a1.isEmpty() || !a2.isEmpty()) {
            // ADR parts in order are post box, extended (住所2), street (住所1), locality, region,
            // postal code and country. The line is written when any of the three stored fields is
            // set.
            out += folded(QStringLiteral("ADR;TYPE=WORK:;%1;%2;;;%3;JP")
                              .arg(vcardText(a2), vcardText(a1), vcardText(postal)));
        }
        if (const QString mail = text(rs.storedValue(6)); !mail.isEmpty()) {
            out += folded(QStringLiteral("EMAIL;TYPE=INTERNET:") + vcardText(mail));
        }
        if (const QString memo = text(rs.storedValue(7)); !memo.isEmpty()) {
            out += folded(QStringLiteral("NOTE:") + vcardText(memo));
        }
        out += "END:VCARD\r\n";
    }
    // With no customers, an empty file is still written.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size() || !f.commit()) {
        *error = QStringLiteral("%1 に書けません: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

} // namespace exchange
