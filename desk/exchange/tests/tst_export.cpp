// Customers and calls written out and read back: the workbook through
// xlsx2csv, the CSV in both encodings through the importer's own reader.

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include "exchange/customerimport.h"
#include "exchange/exporter.h"
#include "exchange/newdatafile.h"

using namespace exchange;

namespace {

// A data file with two customers and two calls: leading zeros, a comma and a CRLF with quotes in
// cells, a Null 電話名称, a leap-day call and a call with code 0.
struct Data {
    QTemporaryDir dir;
    std::unique_ptr<core::db::Database> db;
    Data() {
        QString error;
        db = createDataFile(dir.filePath(QStringLiteral("data.mdb")), &error);
        auto& d = *db;
        QVERIFY(d.execute(QStringLiteral(
            "insert into 顧客マスタ (code, 名称, ふりがな, 郵便番号, 住所1, 顧客メモ) values "
            "(7, '00商店', 'ぜろぜろ', '0010001', '札幌市, 北区', '一行目\r\n\"二\"行目')")));
        QVERIFY(d.execute(
            QStringLiteral("insert into 顧客マスタ (code, 名称, ふりがな, 郵便番号) values "
                           "(12, '㈱①～', 'まるいち', '0600001')")));
        QVERIFY(d.execute(QStringLiteral(
            "insert into 電話番号 (code, no, 名称, 電話名称, 電話番号) values "
            "(7, 1, '00商店', '会社', '0112345678'), (7, 2, '00商店', 'FAX', '0012345'), "
            "(12, 1, '㈱①～', null, '09000001111')")));
        QVERIFY(d.execute(QStringLiteral(
            "insert into 着信履歴 (日付, code, 名称, 電話番号, 用件メモ, 済) values "
            "(#2025/12/31 23:59:59#, 7, '00商店', '0112345678', 'メモ, です', true), "
            "(#2000/02/29 08:05:00#, 0, '名称未登録', '999999', null, false)")));
    }
};

// Headings first, then each row's cells through cellText, joined with '|' so whole tables compare
// as string lists.
QStringList rowsOf(const ExportTable& t) {
    QStringList out;
    QStringList h;
    for (const ExportColumn& c : t.columns) {
        h << c.heading;
    }
    out << h.join(QLatin1Char('|'));
    for (const QVariantList& r : t.rows) {
        QStringList l;
        for (int c = 0; c < t.columns.size(); ++c) {
            l << cellText(t.columns[c], r.value(c));
        }
        out << l.join(QLatin1Char('|'));
    }
    return out;
}

// A parsed CSV in the same form, so it compares directly with rowsOf of the table it came from.
QStringList rowsOf(const QList<QStringList>& rows) {
    QStringList out;
    for (const QStringList& r : rows) {
        out << r.join(QLatin1Char('|'));
    }
    return out;
}

// Any name other than "customers" gives the call table for the two seeded call times.
ExportTable table(Data& d, const QString& which) {
    if (which == QLatin1String("customers")) {
        return customerTable(*d.db);
    }
    return callTable(*d.db, {QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)),
                             QDateTime(QDate(2000, 2, 29), QTime(8, 5, 0))});
}

} // namespace

class TstExport : public QObject {
    Q_OBJECT
private slots:
    void tables();
    void workbookReadBack_data();
    void workbookReadBack();
    void csvReadBack_data();
    void csvReadBack();
    void vcard();
};

void TstExport::tables() {
    Data d;
    const QStringList customers = rowsOf(customerTable(*d.db));
    QCOMPARE(customers.value(0),
             QStringLiteral("コード|名称|ふりがな|郵便番号|住所1|住所2|敬称|Email|顧客メモ|"
                            "電話名称1|電話番号1|電話名称2|電話番号2"));
    // In reading order, numbers in their order, leading zeros kept.
    QCOMPARE(customers.value(1),
             QStringLiteral("7|00商店|ぜろぜろ|0010001|札幌市, 北区||||一行目\r\n\"二\"行目|"
                            "会社|0112345678|FAX|0012345"));
    // Worked: customer 12's only number has a Null label, so 電話名称1 is empty, 電話番号1 is 09000001111,
    // and the second pair is empty.
    QCOMPARE(customers.value(2), QStringLiteral("12|㈱①～|まるいち|0600001|||||||09000001111||"));
    // Only the chosen customers.
    QCOMPARE(customerTable(*d.db, {12}).rows.size(), 1);
    const QStringList calls = rowsOf(table(d, QStringLiteral("calls")));
    // A true 済 shows as ○ and false as nothing; times are written yyyy/MM/dd HH:mm:ss.
    QCOMPARE(calls.value(1),
             QStringLiteral("2025/12/31 23:59:59|0112345678|7|00商店|||メモ, です||○"));
    QCOMPARE(calls.value(2), QStringLiteral("2000/02/29 08:05:00|999999|0|名称未登録|||||"));
}

void TstExport::workbookReadBack_data() {
    QTest::addColumn<QString>("which");
    QTest::newRow("customers") << "customers";
    QTest::newRow("calls") << "calls";
}

void TstExport::workbookReadBack() {
    QFETCH(QString, which);
    // Without xlsx2csv on the path the test is skipped, not failed.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xlsx2csv"));
    if (tool.isEmpty()) {
        QSKIP("xlsx2csv is not installed (Debian package xlsx2csv): the workbook cannot be read "
              "back");
    }
    Data d;
    const ExportTable t = table(d, which);
    const QString xlsx = d.dir.filePath(QStringLiteral("out.xlsx"));
    QString error;
    QVERIFY2(writeXlsx(t, xlsx, &error), qPrintable(error));
    QProcess p;
    // xlsx2csv is asked for the same date layout cellText writes, so dates can be parsed back and
    // compared as times.
    p.start(tool, {QStringLiteral("-f"), QStringLiteral("%Y/%m/%d %H:%M:%S"), xlsx});
    // Waits at most 60 seconds for the conversion.
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    const QList<QStringList> got = parseCsv(QString::fromUtf8(p.readAllStandardOutput()));
    // One heading line plus one line per row.
    QCOMPARE(got.size(), t.rows.size() + 1);
    for (int c = 0; c < t.columns.size(); ++c) {
        QCOMPARE(got[0].value(c), t.columns[c].heading);
    }
    for (int r = 0; r < t.rows.size(); ++r) {
        for (int c = 0; c < t.columns.size(); ++c) {
            const QString cell = got[r + 1].value(c);
            QString want = cellText(t.columns[c], t.rows[r].value(c));
            if (t.columns[c].kind == ExportColumn::Date) {
                // A real date cell; xlsx2csv truncates its fraction of a day,
                // so it may read a second early.
                const QDateTime g =
                    QDateTime::fromString(cell, QStringLiteral("yyyy/MM/dd HH:mm:ss"));
                const QDateTime w = t.rows[r].value(c).toDateTime();
                // Worked: 23:59:59 read back as 23:59:58 is 1 second off and passes; anything
                // further fails.
                QVERIFY2(g.isValid() && std::abs(g.secsTo(w)) <= 1, qPrintable(cell));
                continue;
            }
            // Line breaks inside a cell are LF, as Excel keeps them.
            want.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            QCOMPARE(cell, want);
        }
    }
}

void TstExport::csvReadBack_data() {
    QTest::addColumn<QString>("which");
    QTest::addColumn<int>("encoding");
    QTest::newRow("customers, UTF-8 with BOM") << "customers" << int(Encoding::Utf8Bom);
    QTest::newRow("customers, Shift_JIS") << "customers" << int(Encoding::Cp932);
    QTest::newRow("calls, UTF-8 with BOM") << "calls" << int(Encoding::Utf8Bom);
    QTest::newRow("calls, Shift_JIS") << "calls" << int(Encoding::Cp932);
}

void TstExport::csvReadBack() {
    QFETCH(QString, which);
    QFETCH(int, encoding);
    Data d;
    const ExportTable t = table(d, which);
    const QString path = d.dir.filePath(QStringLiteral("out.csv"));
    QString error;
    int lost = -1;
    // lost starts at -1 so writeCsv must set it; 0 means every character fitted the chosen
    // encoding.
    QVERIFY2(writeCsv(t, path, Encoding(encoding), &error, &lost), qPrintable(error));
    QCOMPARE(lost, 0);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Excel takes UTF-8 only with its mark.
    QCOMPARE(bytes.startsWith("\xEF\xBB\xBF"), encoding == int(Encoding::Utf8Bom));
    // guessEncoding must tell the two written files apart, and decoding with it must give back the
    // table cell for cell.
    QCOMPARE(int(guessEncoding(bytes)), encoding);
    QCOMPARE(rowsOf(parseCsv(decode(bytes, Encoding(encoding)))), rowsOf(t));
}

void TstExport::vcard() {
    Data d;
    const QString path = d.dir.filePath(QStringLiteral("out.vcf"));
    QString error;
    // Only customer 7 is chosen, so exactly one card is written.
    QVERIFY2(writeVCards(*d.db, {7}, path, &error), qPrintable(error));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    QCOMPARE(text.count(QStringLiteral("BEGIN:VCARD")), 1);
    // Each line ends in CRLF; ふりがな appears as both X-PHONETIC-LAST-NAME and SORT-STRING, the comma
    // in 住所1 is escaped, and the memo's CRLF becomes \n while its quotes stay.
    for (const char* line :
         {"VERSION:3.0\r\n", "FN:00商店\r\n", "X-PHONETIC-LAST-NAME:ぜろぜろ\r\n",
          "SORT-STRING:ぜろぜろ\r\n", "TEL;TYPE=WORK:0112345678\r\n", "TEL;TYPE=FAX:0012345\r\n",
          "ADR;TYPE=WORK:;;札幌市\\, 北区;;;0010001;JP\r\n", "NOTE:一行目\\n\"二\"行目\r\n"}) {
        QVERIFY2(text.contains(QString::fromUtf8(line)), line);
    }
}

QTEST_GUILESS_MAIN(TstExport)
#include "tst_export.moc"
