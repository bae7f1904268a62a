// The lists' 取込 and 出力: a CSV sheet written by hand in Shift_JIS taken
// into the customer list with a duplicate merged, and the lists exported
// in each format. Boxes and file dialogs answered by script.

#include <QApplication>
#include <QComboBox>
#include <QTest>

#include "controls/button/vxcmdbtn.h"
#include "core/pagedtablemodel.h"
#include "core/startup.h"
#include "core/tests/testfiles.h"
#include "exchange/customerimport.h"
#include "exchange/textcodec.h"
#include "lists/dlgcustomerimport.h"
#include "lists/dlgexport.h"
#include "lists/frmkokyakulist.h"
#include "lists/frmtyakusinlist.h"
#include "ui/platform.h"
#include "ui/showmsg.h"

namespace {

struct Fixture {
    TestFiles files;
    QTemporaryDir out;
    Fixture() {
        {
            // The data handle lives only in this block, so its scope ends before core::startUp
            // runs over the same files.
            auto data = files.data();
            QVERIFY(data->execute("insert into 顧客マスタ (code, 名称, ふりがな, 郵便番号) values "
                                  "(1, '山田商店', 'やまだ', '0010001')"));
            QVERIFY(data->execute(
                "insert into 顧客マスタ (code, 名称, ふりがな) values (2, '川上', 'かわかみ')"));
            QVERIFY(data->execute("insert into 電話番号 (code, no, 名称, 電話番号) values (1, 1, "
                                  "'山田商店', '0311112222')"));
            QVERIFY(data->execute("insert into 着信履歴 (日付, code, 名称, 電話番号) values "
                                  "(#2026/12/01 10:00:00#, 1, '山田商店', '0311112222')"));
            QVERIFY(data->execute("insert into 着信履歴 (日付, code, 名称, 電話番号) values "
                                  "(#2026/12/02 11:00:00#, 0, '名称未登録', '0120000000')"));
        }
        // Any start-up failure ends the whole test run through qFatal instead of failing a single
        // test.
        QString error;
        if (!core::startUp(files.paths, &error)) {
            qFatal("%s", qPrintable(error));
        }
        // Boxes and dialogs are scripted with no answers from the start. Each test scripts its own
        // answers before the click that needs them.
        ui::MessageBoxes::script();
        ui::FileDialogs::script({});
    }
    // The scripts are removed before the core is shut down, in the reverse of the order the
    // constructor set things up.
    ~Fixture() {
        ui::MessageBoxes::unscript();
        ui::FileDialogs::unscript();
        core::shutDown();
    }
    // QVERIFY2 inside this helper only returns from the helper. A missing button marks the test
    // failed, but the calling test goes on.
    static void click(QWidget* on, const char* name) {
        auto* b = on->findChild<vx::VxCmdBtn*>(QString::fromUtf8(name));
        QVERIFY2(b, name);
        b->DoClick();
    }
    // The file lands in the fixture's temporary directory, and its path is what a scripted file
    // dialog hands out.
    QString write(const QString& name, const QByteArray& bytes) const {
        const QString path = out.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    // A file that cannot be opened reads as empty, which the export test checks for.
    static QByteArray read(const QString& path) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
};

} // namespace

class TstListExchange : public QObject {
    Q_OBJECT
private slots:
    void importWithAMergedDuplicate();
    void exportTickedOrAllCustomers_data();
    void exportTickedOrAllCustomers();
    void exportCallsOfTheSearch();
};

// The customer list already holds codes 1 and 2 from the fixture. The sheet's second row has
// customer 1's stored number, written with hyphens.
void TstListExchange::importWithAMergedDuplicate() {
    Fixture f;
    desk::FrmKokyakuList list;
    // The sheet is encoded through toCp932, and the dialog is expected to pick Shift_JIS for it on
    // its own.
    const QString csv = f.write(
        "手書き.csv",
        exchange::toCp932(QStringLiteral("名称,ふりがな,郵便番号,住所1,電話番号1,電話番号2\r\n"
                                         "㈱丸一～,まるいち,060-0001,札幌市,011-222-3333,\r\n"
                                         "山田 太郎,やまだ,,,03-1111-2222,090-1234-5678\r\n")));
    // The dialog answers the CSV path. Two boxes are answered yes, and the test later expects
    // exactly two to have been asked.
    ui::FileDialogs::script({csv});
    ui::MessageBoxes::script({true, true});
    Fixture::click(&list, "cmd取込");
    auto* dlg = list.findChild<desk::DlgCustomerImport*>();
    QVERIFY(dlg);
    QCOMPARE(dlg->findChild<QComboBox*>("cmb文字コード")->currentText(),
             QStringLiteral("Shift_JIS"));
    // The header line is not a row: the sheet's two data lines give two preview rows.
    QCOMPARE(dlg->preview().rows.size(), 2);
    // Only the second row's number is already stored.
    QCOMPARE(dlg->preview().numberDuplicates(), 1);
    auto* numbers = dlg->findChild<QComboBox*>("cmb番号重複");
    // The choice is found by its item data rather than its position.
    numbers->setCurrentIndex(numbers->findData(int(exchange::Choice::Merge)));
    Fixture::click(dlg, "cmd取込実行");
    const auto asked = ui::MessageBoxes::asked();
    QCOMPARE(asked.size(), 2);
    // The second box reports the counts: the first row added, the second merged.
    QVERIFY2(asked[1].text.contains("追加 1 件、統合 1 件"), qPrintable(asked[1].text));
    // The stored postal code loses its hyphen.
    QCOMPARE(core::dataDb()
                 ->scalar("select 郵便番号 from 顧客マスタ where 名称 = '㈱丸一～'")
                 .toString(),
             QStringLiteral("0600001"));
    // The new customer takes the next code after the fixture's 1 and 2.
    QCOMPARE(core::dataDb()->scalar("select code from 顧客マスタ where 名称 = '㈱丸一～'").toInt(),
             3);
    // Customer 1 now has its own number plus the merged row's second number, which makes 2.
    QCOMPARE(core::dataDb()->scalar("select count(*) from 電話番号 where code = 1").toInt(), 2);
    // The merged row adds no customer, so there are two old customers plus one new one.
    QCOMPARE(core::dataDb()->scalar("select count(*) from 顧客マスタ").toInt(), 3);
    // The list shows the new customer at once.
    QCOMPARE(list.listModel()->rowCount(), 3);
}

// Each format is run once. tickOne ticks only customer 2, 川上, before exporting.
void TstListExchange::exportTickedOrAllCustomers_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("tickOne");
    QTest::addColumn<QString>("file");
    QTest::newRow("workbook, all") << int(desk::DlgExport::Xlsx) << false << "out.xlsx";
    QTest::newRow("CSV UTF-8, ticked") << int(desk::DlgExport::CsvUtf8) << true << "out.csv";
    QTest::newRow("CSV Shift_JIS, all") << int(desk::DlgExport::CsvSjis) << false << "out.csv";
    QTest::newRow("vCard, ticked") << int(desk::DlgExport::VCard) << true << "out.vcf";
}

// One row of the table: the data columns are fetched first.
void TstListExchange::exportTickedOrAllCustomers() {
    QFETCH(int, format);
    QFETCH(bool, tickOne);
    QFETCH(QString, file);
    Fixture f;
    desk::FrmKokyakuList list;
    // Loading fills the work list with both fixture customers.
    Fixture::click(&list, "cmd読込");
    QCOMPARE(list.listModel()->rowCount(), 2);
    // The tick is written straight into the work table, so the export is expected to take only the
    // ticked customer.
    if (tickOne) {
        QVERIFY(core::workDb()->execute("update w顧客マスタ set チェック = True where code = 2"));
    }
    Fixture::click(&list, "cmd出力");
    auto* dlg = list.findChild<desk::DlgExport*>();
    QVERIFY(dlg);
    dlg->setFormat(desk::DlgExport::Format(format));
    const QString path = f.out.filePath(file);
    // The save dialog answers a path in the temporary directory.
    ui::FileDialogs::script({path});
    Fixture::click(dlg, "cmd出力実行");
    // value(0) gives an empty box when none was asked, so the check fails instead of going out of
    // range.
    QVERIFY2(ui::MessageBoxes::asked().value(0).text.contains("出力しました"),
             qPrintable(ui::MessageBoxes::asked().value(0).text));
    const QByteArray bytes = Fixture::read(path);
    QVERIFY(!bytes.isEmpty());
    // An xlsx workbook is a zip archive, so the check stops at its signature.
    if (format == desk::DlgExport::Xlsx) {
        QVERIFY(bytes.startsWith("PK")); // read back in the exchange tests
        return;
    }
    // Shift_JIS is decoded explicitly, while UTF-8 CSV and vCard go through the encoding guess.
    const QString text = format == desk::DlgExport::CsvSjis
                             ? exchange::fromCp932(bytes)
                             : exchange::decode(bytes, exchange::guessEncoding(bytes));
    QCOMPARE(text.contains(QStringLiteral("川上")), true);
    // Customer 1 appears only when nothing was ticked.
    QCOMPARE(text.contains(QStringLiteral("山田商店")), !tickOne);
    if (format != desk::DlgExport::VCard) {
        // Customer 1's postal code 0010001 must keep its leading zeros.
        QCOMPARE(text.contains(QStringLiteral("0010001")), !tickOne); // leading zeros kept
    }
}

// The call list exports what its work table holds, which is one of the two stored calls.
void TstListExchange::exportCallsOfTheSearch() {
    Fixture f;
    desk::FrmTyakusinList list;
    // The current search: one of the two calls.
    QVERIFY(core::workDb()->execute("delete * from w着信履歴"));
    // The work row carries no number; the test expects the exported number of the matching stored
    // call.
    QVERIFY(core::workDb()->execute("insert into w着信履歴 (チェック, code, 日付時間, 名称) values "
                                    "(False, 0, #2026/12/02 11:00:00#, '名称未登録')"));
    Fixture::click(&list, "cmd出力");
    auto* dlg = list.findChild<desk::DlgExport*>();
    QVERIFY(dlg);
    dlg->setFormat(desk::DlgExport::CsvUtf8);
    const QString path = f.out.filePath("calls.csv");
    ui::FileDialogs::script({path});
    Fixture::click(dlg, "cmd出力実行");
    // The file is read as UTF-8 with a byte-order mark.
    const QList<QStringList> rows =
        exchange::parseCsv(exchange::decode(Fixture::read(path), exchange::Encoding::Utf8Bom));
    // The header plus the one call of the search.
    QCOMPARE(rows.size(), 2);
    // The first column is the call's moment as text, and the second is its number.
    QCOMPARE(rows[1].value(0), QStringLiteral("2026/12/02 11:00:00"));
    QCOMPARE(rows[1].value(1), QStringLiteral("0120000000"));
}

QTEST_MAIN(TstListExchange)
#include "tst_listexchange.moc"
