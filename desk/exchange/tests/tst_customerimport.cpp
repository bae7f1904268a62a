// Customers read from CSV sheets and vCard files, as a table of files with
// what each must store; the duplicate choices; the round trip through the
// export.

#include <QTest>

#include "core/tests/testfiles.h"
#include "exchange/customerimport.h"
#include "exchange/exporter.h"
#include "exchange/newdatafile.h"
#include "exchange/textcodec.h"

using namespace exchange;

namespace {

// Cp932 bytes made by the module's own encoder, so the Shift_JIS sheets below can be written as
// readable literals.
QByteArray sjis(const QString& s) {
    return toCp932(s);
}
QByteArray utf8(const QString& s) {
    return s.toUtf8();
}

// A customer as one line: 名称|ふりがな|郵便番号|住所1|住所2|Email|label:number;...
QStringList storedCustomers(core::db::Database& db) {
    QStringList out;
    // Ordered by code, so the list follows the order in which the importer gave out codes; each
    // customer then costs one more query for its numbers.
    auto rs = db.openRecordset(QStringLiteral("select * from 顧客マスタ order by code"));
    for (; !rs.eof(); rs.moveNext()) {
        QStringList nums;
        // Numbers in order of no; one with a Null 電話名称 shows as ":0312345678", which is how
        // unlabelled numbers appear in the expected lists below.
        auto n = db.openRecordset(
            QStringLiteral("select 電話名称, 電話番号 from 電話番号 where code = ? order by no"),
            core::db::Recordset::Kind::Snapshot, {rs.field("code")});
        for (; !n.eof(); n.moveNext()) {
            nums << n.field("電話名称").toString() + QLatin1Char(':') +
                        n.field("電話番号").toString();
        }
        out << QStringList{rs.field("名称").toString(),     rs.field("ふりがな").toString(),
                           rs.field("郵便番号").toString(), rs.field("住所1").toString(),
                           rs.field("住所2").toString(),    rs.field("Email").toString(),
                           nums.join(QLatin1Char(';'))}
                   .join(QLatin1Char('|'));
    }
    return out;
}

// A fresh empty data file in its own temporary directory for each test row; the database and the
// directory live and die together, and a file that cannot be made stops the whole run.
struct EmptyData {
    QTemporaryDir dir;
    std::unique_ptr<core::db::Database> db;
    EmptyData() {
        QString error;
        db = createDataFile(dir.filePath(QStringLiteral("data.mdb")), &error);
        if (!db) {
            qFatal("%s", qPrintable(error));
        }
    }
};

// Seeds one customer with one number; 電話番号.名称 repeats the customer's name and 電話名称 stays Null, so
// storedCustomers shows the number as ":0311112222".
void addCustomer(core::db::Database& db, int code, const QString& name, const QString& number) {
    QVERIFY(db.execute(QStringLiteral("insert into 顧客マスタ (code, 名称) values (?, ?)"),
                       {code, name}));
    QVERIFY(db.execute(
        QStringLiteral("insert into 電話番号 (code, no, 名称, 電話番号) values (?, 1, ?, ?)"),
        {code, name, number}));
}

} // namespace

class TstCustomerImport : public QObject {
    Q_OBJECT
private slots:
    void codePage932_data();
    void codePage932();
    void sheets_data();
    void sheets();
    void duplicateChoices_data();
    void duplicateChoices();
    void vcards_data();
    void vcards();
    void roundTrip_data();
    void roundTrip();
    void fiftyThousandRows();
};

void TstCustomerImport::codePage932_data() {
    // bad is how many replacement characters the decoder reports; only rows with bad 0 are also
    // encoded back, since a U+FFFD cannot return to the bytes it replaced.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bad");
    // The Windows code page, not plain Shift_JIS: NEC and IBM extensions
    // and the wave dash as Windows maps it.
    QTest::newRow("① ㈱ ～") << QByteArray("\x87\x40\x87\x8A\x81\x60") << QStringLiteral("①㈱～")
                             << 0;
    QTest::newRow("髙 﨑 (IBM extensions)")
        << QByteArray("\xFB\xFC\xFA\xB1") << QStringLiteral("髙﨑") << 0;
    QTest::newRow("half-width kana") << QByteArray("\xB1\xB2") << QStringLiteral("ｱｲ") << 0;
    QTest::newRow("a lead byte without its trail")
        << QByteArray("A\x82") << QStringLiteral("A\uFFFD") << 1;
    QTest::newRow("undefined code") << QByteArray("\x85\x40x") << QStringLiteral("\uFFFDx") << 1;
}

void TstCustomerImport::codePage932() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(int, bad);
    // Starts at -1 so a decoder that never writes the count fails the comparison even for the
    // clean rows.
    int errors = -1;
    QCOMPARE(fromCp932(bytes, &errors), text);
    QCOMPARE(errors, bad);
    if (bad == 0) {
        QCOMPARE(toCp932(text), bytes);
    }
}

void TstCustomerImport::sheets_data() {
    // Each row: the file's bytes, the encoding name readSheet must report, the customers in
    // storedCustomers form, and how many rows are listed as bad and not stored.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<int>("bad");

    const QString japanese = QStringLiteral(
        "氏名,フリガナ,〒,住所,電話,携帯,FAX\n"
        "山田　太郎,ヤマダ　タロウ,123-4567,東京都千代田区1-1,03-1234-5678,090-1111-2222,03-1234-"
        "5679\n"
        "㈱①商事～,かぶしきがいしゃ,〒０６０－０００１,北海道札幌市,０１１－２３４－５６７８,,\n");
    // Worked: "〒０６０－０００１" becomes 0600001 and "０１１－２３４－５６７８" 0112345678; the 電話 column gives an
    // unlabelled number while the 携帯 and FAX headings become labels, and 住所 lands in 住所1.
    const QStringList japaneseStored = {
        "山田　太郎|ヤマダ　タロウ|1234567|東京都千代田区1-1|||:0312345678;携帯:09011112222;FAX:"
        "0312345679",
        "㈱①商事～|かぶしきがいしゃ|0600001|北海道札幌市|||:0112345678"};
    QTest::newRow("UTF-8, LF, Japanese headings")
        << utf8(japanese) << "UTF-8" << japaneseStored << 0;
    // The same text with CRLF line ends, which must give exactly the same customers as LF.
    QString crlf = japanese;
    crlf.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    QTest::newRow("UTF-8 with BOM, CRLF")
        << QByteArray("\xEF\xBB\xBF") + utf8(crlf) << "UTF-8 (BOM付き)" << japaneseStored << 0;
    QTest::newRow("Shift_JIS, CRLF") << sjis(crlf) << "Shift_JIS" << japaneseStored << 0;

    // Doubled quotes in a quoted cell give one quote, so "ビル ""A""" is stored as ビル "A"; the
    // quoted CRLF stays inside 住所1, and 電話番号2 without a 電話名称2 gets an empty label.
    QTest::newRow("Excel headings, quoted commas and line breaks")
        << utf8(QStringLiteral(
               "名称,ふりがな,郵便番号,住所1,住所2,Email,顧客メモ,電話番号1,電話名称1,電話番号2\r\n"
               "\"佐藤, 花子\",さとう,1000001,\"東京都\r\n千代田区\",\"ビル "
               "\"\"A\"\"\",h@example.jp,"
               "\"一行目\r\n二行目, 続き\",0312340000,自宅,0312340001\r\n"))
        << "UTF-8"
        << QStringList{"佐藤, 花子|さとう|1000001|東京都\r\n千代田区|ビル \"A\"|h@example.jp|"
                       "自宅:0312340000;:0312340001"}
        << 0;

    // Last and first names are joined with a full-width space, the phonetic ones too; the " ::: "
    // value splits into two numbers that both keep the label Mobile, and +81 90 becomes 090.
    QTest::newRow("Google Contacts")
        << utf8(QStringLiteral(
               "First Name,Middle Name,Last Name,Phonetic First Name,Phonetic Middle Name,"
               "Phonetic Last Name,E-mail 1 - Label,E-mail 1 - Value,Phone 1 - Label,Phone 1 - "
               "Value,"
               "Phone 2 - Label,Phone 2 - Value,Address 1 - Postal Code\n"
               "一郎,,鈴木,いちろう,,すずき,* Home,s@example.jp,Mobile,+81 90-1234-5678 ::: "
               "090-8765-4321,"
               "Work,03-5555-6666,150-0001\n"))
        << "UTF-8"
        << QStringList{"鈴木　一郎|すずき　いちろう|1500001|||s@example.jp|"
                       "Mobile:09012345678;Mobile:09087654321;Work:0355556666"}
        << 0;

    // Without headings the mapping must still find the name column and the number column from the
    // values alone.
    QTest::newRow("no headings: names and numbers")
        << utf8(QStringLiteral("山田商店,03-1111-2222\n田中医院,06-3333-4444\n")) << "UTF-8"
        << QStringList{"山田商店||||||:0311112222", "田中医院||||||:0633334444"} << 0;
    // Every row lacks a name, so both are bad and nothing is stored.
    QTest::newRow("numbers only: no names, nothing stored")
        << utf8(QStringLiteral("03-1111-2222\n06-3333-4444\n")) << "UTF-8" << QStringList{} << 2;
    // The empty name and the four-digit 1234 are the 2 bad rows; only 正しい is stored.
    QTest::newRow("a name missing and a short number are listed, the rest stored")
        << utf8(QStringLiteral("名称,電話\n,0311112222\n短い番号,1234\n正しい,0322223333\n"))
        << "UTF-8" << QStringList{"正しい||||||:0322223333"} << 2;
    // Only the line holding the cut UTF-8 sequence is bad; the file is still reported as UTF-8 and
    // the lines around it are stored.
    QTest::newRow("UTF-8 with one undecodable line: listed, the rest stored")
        << utf8(QStringLiteral("名称,電話\n山田商店,0311112222\n")) +
               QByteArray("\xE5\x90,0322223333\n") + utf8(QStringLiteral("田中医院,0633334444\n"))
        << "UTF-8" << QStringList{"山田商店||||||:0311112222", "田中医院||||||:0633334444"} << 1;
    QTest::newRow("empty file") << QByteArray() << "UTF-8" << QStringList{} << 0;
    QByteArray binary;
    // Bytes follow (i * 31 + 7) % 256: 7, 38, 69, and so on; such noise is reported as Shift_JIS
    // and yields no customers and no bad rows.
    for (int i = 0; i < 4096; ++i) {
        binary += char((i * 31 + 7) % 256);
    }
    QTest::newRow("binary file") << binary << "Shift_JIS" << QStringList{} << 0;
}

void TstCustomerImport::sheets() {
    QFETCH(QByteArray, file);
    QFETCH(QString, encoding);
    QFETCH(QStringList, stored);
    QFETCH(int, bad);
    // Each row gets its own empty data file, so codes start again at 1.
    EmptyData data;
    const Sheet sheet = readSheet(file);
    QCOMPARE(encodingName(sheet.encoding), encoding);
    const Preview p = previewSheet(sheet, guessMapping(sheet), *data.db);
    QCOMPARE(p.bad(), bad);
    const StoreResult r = storePreview(p, Choice::Skip, Choice::Skip, *data.db);
    QVERIFY2(r.ok, qPrintable(r.error));
    // The store must list the same bad rows the preview counted, and add exactly the expected
    // customers.
    QCOMPARE(r.bad.size(), bad);
    QCOMPARE(r.added, stored.size());
    QCOMPARE(storedCustomers(*data.db), stored);
    // Codes by the usual rule: 1, 2, ...
    if (!stored.isEmpty()) {
        // Worked: two customers stored give max(code) 2, so codes are 1 and 2 with no gap.
        QCOMPARE(data.db->scalar(QStringLiteral("select max(code) from 顧客マスタ")).toInt(),
                 stored.size());
    }
}

void TstCustomerImport::duplicateChoices_data() {
    // The choices travel as int and are cast back to Choice in the test.
    QTest::addColumn<int>("numberChoice");
    QTest::addColumn<int>("nameChoice");
    QTest::addColumn<QStringList>("stored");
    // The data file: 山田商店 with 0311112222. The sheet: 山田商店 again with
    // a new number; 田中一郎 with 山田商店's number; 新規 with its own; and
    // 新規 a second time with another number.
    QTest::newRow("skip both") << int(Choice::Skip) << int(Choice::Skip)
                               << QStringList{"山田商店||||||:0311112222", "新規||||||:0344445555"};
    // Add stores 田中一郎 with both its numbers even though 0311112222 already belongs to 山田商店; name
    // duplicates are still skipped.
    QTest::newRow("add number duplicates, skip names")
        << int(Choice::Add) << int(Choice::Skip)
        << QStringList{"山田商店||||||:0311112222", "田中一郎||||||:0311112222;:0366667777",
                       "新規||||||:0344445555"};
    // Merge gives 山田商店 its row's 0399990000 and, from 田中一郎, only 0366667777 since 0311112222 is
    // already its own; the second 新規's number joins the first.
    QTest::newRow("merge both") << int(Choice::Merge) << int(Choice::Merge)
                                << QStringList{"山田商店||||||:0311112222;:0399990000;:0366667777",
                                               "新規||||||:0344445555;:0388889999"};
}

void TstCustomerImport::duplicateChoices() {
    QFETCH(int, numberChoice);
    QFETCH(int, nameChoice);
    QFETCH(QStringList, stored);
    EmptyData data;
    addCustomer(*data.db, 1, QStringLiteral("山田商店"), QStringLiteral("0311112222"));
    const Sheet sheet = readSheet(utf8(QStringLiteral("名称,電話1,電話2\n"
                                                      "山田商店,03-9999-0000,\n"
                                                      "田中一郎,03-1111-2222,03-6666-7777\n"
                                                      "新規,03-4444-5555,\n"
                                                      "新規,03-8888-9999,\n")));
    const Preview p = previewSheet(sheet, guessMapping(sheet), *data.db);
    // Name duplicates are 山田商店 against the file and the second 新規 against the first; the one
    // number duplicate is row 1, 田中一郎, whose 03-1111-2222 belongs to 山田商店.
    QCOMPARE(p.nameDuplicates(), 2);
    QCOMPARE(p.numberDuplicates(), 1);
    QCOMPARE(p.rows[1].numberOwnerName, QStringLiteral("山田商店"));
    const StoreResult r = storePreview(p, Choice(numberChoice), Choice(nameChoice), *data.db);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(storedCustomers(*data.db), stored);
    // Merged numbers carry their customer's name, as the desk's joins need.
    QCOMPARE(
        data.db->scalar(QStringLiteral("select count(*) from 電話番号 where 名称 is null")).toInt(),
        0);
}

void TstCustomerImport::vcards_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("stored");
    // ADR parts are joined region, locality, street into 東京都千代田区千代田1-1; FN is stored as written,
    // TYPE=CELL becomes 携帯, and item1's number is stored with no label.
    QTest::newRow("Google Contacts export")
        << utf8(QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:鈴木 一郎\r\nN:鈴木;一郎;;;\r\n"
                               "X-PHONETIC-FIRST-NAME:いちろう\r\nX-PHONETIC-LAST-NAME:すずき\r\n"
                               "EMAIL;TYPE=INTERNET:s@example.jp\r\nTEL;TYPE=CELL:090-1234-5678\r\n"
                               "item1.TEL:03-5555-6666\r\nitem1.X-ABLabel:会社\r\n"
                               "ADR;TYPE=HOME:;;千代田1-1;千代田区;東京都;100-0001;JP\r\n"
                               "END:VCARD\r\n"))
        << QStringList{"鈴木 一郎|すずき　いちろう|1000001|東京都千代田区千代田1-1||s@example.jp|"
                       "携帯:09012345678;:0355556666"};
    // The folded TEL continues on the line starting with a space, giving 0312345678 labelled 自宅;
    // the second card has a number but no name, so only one customer is stored.
    QTest::newRow("iPhone style, phonetic names, folded lines")
        << utf8(QStringLiteral("BEGIN:VCARD\nVERSION:3.0\nN:髙橋;﨑子;;;\nFN:髙橋 﨑子\n"
                               "X-PHONETIC-LAST-NAME:タカハシ\nX-PHONETIC-FIRST-NAME:サキコ\n"
                               "TEL;type=HOME;type=VOICE;type=pref:0312\n 345678\n"
                               "NOTE:一行目\\n二行目\\, 続き\nEND:VCARD\n"
                               "BEGIN:VCARD\nVERSION:3.0\nTEL:0311112222\nEND:VCARD\n"))
        << QStringList{"髙橋 﨑子|タカハシ　サキコ|||||自宅:0312345678"};
}

void TstCustomerImport::vcards() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, stored);
    EmptyData data;
    // vCards are decoded with the guessed encoding and previewed directly, without readSheet.
    const Preview p = previewVCards(decode(file, guessEncoding(file)), *data.db);
    const StoreResult r = storePreview(p, Choice::Skip, Choice::Skip, *data.db);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(storedCustomers(*data.db), stored);
}

void TstCustomerImport::roundTrip_data() {
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QString>("suffix");
    // vCard is only written as UTF-8; the two CSV rows cover both encodings the reader must
    // recognise.
    QTest::newRow("CSV, UTF-8 with BOM") << int(Encoding::Utf8Bom) << "csv";
    QTest::newRow("CSV, Shift_JIS") << int(Encoding::Cp932) << "csv";
    QTest::newRow("vCard") << int(Encoding::Utf8) << "vcf";
}

void TstCustomerImport::roundTrip() {
    QFETCH(int, encoding);
    QFETCH(QString, suffix);
    EmptyData from;
    auto& db = *from.db;
    // The first customer carries a comma, quotes, a CRLF memo, an honorific and Cp932 extension
    // characters, so each must survive the writer and the reader.
    QVERIFY(
        db.execute(QStringLiteral("insert into 顧客マスタ (code, 名称, ふりがな, 郵便番号, 住所1, "
                                  "住所2, 敬称, Email, 顧客メモ) "
                                  "values (1, '㈱①商事', 'まるいち', '0600001', '札幌市, 中央区', "
                                  "'ビル \"A\"', '様', 'a@example.jp', '一行目\r\n二行目')")));
    QVERIFY(db.execute(QStringLiteral(
        "insert into 顧客マスタ (code, 名称, ふりがな) values (2, '髙﨑 ～', 'たかさき')")));
    QVERIFY(db.execute(
        QStringLiteral("insert into 電話番号 (code, no, 名称, 電話名称, 電話番号) values "
                       "(1, 1, '㈱①商事', '会社', '0112345678')")));
    QVERIFY(db.execute(
        QStringLiteral("insert into 電話番号 (code, no, 名称, 電話名称, 電話番号) values "
                       "(1, 2, '㈱①商事', 'FAX', '0112345679')")));
    QVERIFY(db.execute(
        QStringLiteral("insert into 電話番号 (code, no, 名称, 電話名称, 電話番号) values "
                       "(2, 1, '髙﨑 ～', '携帯', '09000001111')")));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.") + suffix);
    QString error;
    if (suffix == QLatin1String("vcf")) {
        QVERIFY2(writeVCards(db, {}, path, &error), qPrintable(error));
    } else {
        // Starts at -1 so writeCsv must report it; 0 means no character was lost, even for ㈱, ①
        // and 髙 in Shift_JIS.
        int lost = -1;
        QVERIFY2(writeCsv(customerTable(db), path, Encoding(encoding), &error, &lost),
                 qPrintable(error));
        QCOMPARE(lost, 0);
    }
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EmptyData to;
    Preview p;
    if (suffix == QLatin1String("vcf")) {
        p = previewVCards(QString::fromUtf8(bytes), *to.db);
    } else {
        const Sheet sheet = readSheet(bytes);
        // The reader must recognise the encoding writeCsv chose, with or without the BOM.
        QCOMPARE(int(sheet.encoding), encoding);
        p = previewSheet(sheet, guessMapping(sheet), *to.db);
    }
    QVERIFY(storePreview(p, Choice::Skip, Choice::Skip, *to.db).ok);
    QStringList want = storedCustomers(db);
    QStringList got = storedCustomers(*to.db);
    // Both lists are sorted so the comparison does not depend on the order the file was read in.
    want.sort();
    got.sort();
    QCOMPARE(got, want);
    if (suffix == QLatin1String("vcf")) {
        return; // vCard has no honorific, and its breaks are bare LF
    }
    // 顧客メモ and 敬称 are not in storedCustomers, so they are checked apart; the CSV must keep the
    // CRLF inside the cell.
    QCOMPARE(
        to.db->scalar(QStringLiteral("select 顧客メモ from 顧客マスタ where ふりがな = 'まるいち'"))
            .toString(),
        QStringLiteral("一行目\r\n二行目"));
    QCOMPARE(
        to.db->scalar(QStringLiteral("select 敬称 from 顧客マスタ where ふりがな = 'まるいち'"))
            .toString(),
        QStringLiteral("様"));
}

void TstCustomerImport::fiftyThousandRows() {
    // Worked: row i holds 03-(10000000 + i); the last, i = 49999, gets code 50000 and is stored as
    // 0310049999 once its dash is dropped.
    QString csv = QStringLiteral("名称,ふりがな,郵便番号,電話番号\r\n");
    for (int i = 0; i < 50000; ++i) {
        csv += QStringLiteral("顧客%1,こきゃく%1,%2,03-%3\r\n")
                   .arg(i)
                   .arg(1000000 + i)
                   .arg(10000000 + i);
    }
    EmptyData data;
    const Sheet sheet = readSheet(toCp932(csv));
    // The heading line is not a row: exactly 50000.
    QCOMPARE(sheet.rows.size(), 50000);
    const Preview p = previewSheet(sheet, guessMapping(sheet), *data.db);
    QCOMPARE(p.bad(), 0);
    const StoreResult r = storePreview(p, Choice::Skip, Choice::Skip, *data.db);
    QVERIFY(r.ok);
    QCOMPARE(r.added, 50000);
    // One number per customer, so 電話番号 also holds 50000 rows.
    QCOMPARE(data.db->scalar(QStringLiteral("select count(*) from 電話番号")).toInt(), 50000);
    QCOMPARE(data.db->scalar(QStringLiteral("select 電話番号 from 電話番号 where code = 50000"))
                 .toString(),
             QStringLiteral("0310049999"));
}

QTEST_GUILESS_MAIN(TstCustomerImport)
#include "tst_customerimport.moc"
