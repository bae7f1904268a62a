// The customer list and its two outputs over temporary copies of the shipped
// files with a few customers; boxes answered by script, labels checked on
// the report layer's placed items.

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "controls/button/vxcmdbtn.h"
#include "core/handover.h"
#include "core/lookups.h"
#include "core/messages.h"
#include "core/pagedtablemodel.h"
#include "core/startup.h"
#include "core/tests/testfiles.h"
#include "kanafinder/clsgojuren.h"
#include "lists/frmkokyakulist.h"
#include "lists/report/layout.h"
#include "lists/report/output.h"
#include "lists/report/preview.h"
#include "lists/rptkokyaku.h"
#include "lists/rpttack2601.h"
#include "lists/tackform2601.h"
#include "masters/hint.h"
#include "ui/showmsg.h"

using desk::FrmKokyakuList;

namespace {

// One customer row as the fixture inserts it into 顧客マスタ; every customer gets the same two address
// lines.
struct Customer {
    int code;
    QString name;
    QString reading;
    QString postal;
    QString honorific;
};

// Readings in hiragana, katakana and half-width kana; two customers share a name.
const QList<Customer> kCustomers = {
    {1, "カ行商店", "かぎょう", "1234567", "御中"}, {2, "川上", "かわかみ", "123-4567", " 様 "},
    {3, "加藤", "カトウ", "12345", "様"},           {4, "金井", "ｶﾅｲ", "", "様"},
    {5, "佐藤", "さとう", "1000001", "様"},         {7, "佐藤", "さとう", "1000002", "殿"},
    {6, "O'Neil [*]", "おにーる", "1500001", "様"}, {12, "十二商事", "じゅうに", "1200012", "御中"},
};

// Each test builds its own fixture: fresh copies of the files holding kCustomers, three numbers
// and one call, followed by startup, scripted message boxes and cleared global state, and only
// then the list itself. The destructor undoes these steps, with the list going first.
struct ListFixture {
    TestFiles files;
    std::unique_ptr<FrmKokyakuList> list;

    ListFixture() {
        {
            auto data = files.data();
            for (const Customer& c : kCustomers) {
                if (!data->execute("insert into 顧客マスタ (code, 名称, ふりがな, 郵便番号, 住所1, "
                                   "住所2, 敬称) "
                                   "values (?, ?, ?, ?, ?, ?, ?)",
                                   {c.code, c.name, c.reading, c.postal, "東京都千代田区", "1-2-3",
                                    c.honorific})) {
                    qFatal("%s", qPrintable(data->lastError()));
                }
            }
            // Customer 5 gets two numbers and customer 7 one. The counter keeps them distinct: the
            // first is "03" + 5000001, the second "03" + 5000002 and the third "03" + 7000003.
            for (int code : {5, 5, 7}) {
                QVERIFY(
                    data->execute("insert into 電話番号 (code, 電話番号) values (?, ?)",
                                  {code, QStringLiteral("03%1").arg(code * 1000000 + qrand())}));
            }
            // The only call belongs to customer 5, which lets deleteTicked check that calls
            // survive their customer's deletion.
            QVERIFY(data->execute("insert into 着信履歴 (日付, code, 名称, 電話番号) values (?, 5, "
                                  "'佐藤', '0300000005')",
                                  {QDateTime(QDate(2026, 12, 1), QTime(10, 0))}));
        }
        QString error;
        if (!core::startUp(files.paths, &error)) {
            qFatal("%s", qPrintable(error));
        }
        ui::MessageBoxes::script();
        // The handover, the screen history and the start position are process-wide, so they are
        // reset here to keep an earlier test's values out.
        core::handOver() = {};
        core::screenHistory().clear();
        desk::tackStartPosition() = 0;
        list = std::make_unique<FrmKokyakuList>();
    }
    ~ListFixture() {
        list.reset();
        // Previews open as top-level windows outside the list, so they are deleted here rather
        // than left to outlive the fixture.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<report::Preview*>(w)) {
                delete w;
            }
        }
        ClsGojuren::dialogScript() = nullptr;
        ui::MessageBoxes::unscript();
        core::shutDown();
    }
    // Despite its name, qrand is a counter shared by every fixture in the run, not random and
    // never reset; the numbers it yields are only distinct.
    static int qrand() {
        static int n = 0;
        return ++n;
    }

    // Aborts with the control's name instead of returning null, so a renamed control fails loudly.
    template <typename T> T* child(const char* name) const {
        T* w = list->findChild<T*>(QString::fromUtf8(name));
        if (!w) {
            qFatal("no control %s", name);
        }
        return w;
    }
    void click(const char* name) const { child<vx::VxCmdBtn>(name)->DoClick(); }
    // Types the reading and presses 読込, as a user would.
    void read(const QString& kana) const {
        child<QLineEdit>("txtふりがな")->setText(kana);
        click("cmd読込");
    }
    QList<int> codes() const {
        QList<int> out;
        core::PagedTableModel* m = list->listModel();
        for (int r = 0; r < m->rowCount(); ++r) {
            out << m->value(r, "code").toInt();
        }
        return out;
    }
    // Ticks every row with that code through the model's check role; a refused setData fails the
    // test.
    void tick(int code) const {
        core::PagedTableModel* m = list->listModel();
        for (int r = 0; r < m->rowCount(); ++r) {
            if (m->value(r, "code").toInt() == code) {
                QVERIFY(m->setData(m->index(r, m->columnOf("チェック")), Qt::Checked,
                                   Qt::CheckStateRole));
            }
        }
    }
    // Counts on the data database, which holds what the list has actually written.
    qint64 count(const QString& sql) const { return core::dataDb()->scalar(sql).toLongLong(); }
};

// Reads back the rows fillLabelRows wrote to the work table wタックシール印刷 and aborts if the read
// fails.
report::Rows labelRows() {
    report::Rows rows;
    QString error;
    if (!report::readRows(*core::workDb(), "select * from wタックシール印刷 ", &rows, &error)) {
        qFatal("%s", qPrintable(error));
    }
    return rows;
}

// The A4 sheet's labels in twips: 2 × 6 of 86.4 × 42.3 mm, the sheet centred.
QRectF labelRect(int position) {
    // 1440 twips an inch over 25.4 mm gives about 56.7 twips a millimetre.
    const double mm = 1440 / 25.4;
    // The margins follow from the sheet size: (210 − 172.8) / 2 = 18.6 mm on the left, and (297 −
    // 253.8) / 2 = 21.6 mm at the top.
    const double left = (210 - 2 * 86.4) / 2 * mm;
    const double top = (297 - 6 * 42.3) / 2 * mm;
    // Like the picker, position p lies in column p % 2 and row p / 2; position 3, for example, is
    // in the right column of the second row.
    return QRectF(left + (position % 2) * 86.4 * mm, top + (position / 2) * 42.3 * mm, 86.4 * mm,
                  42.3 * mm);
}

} // namespace

class TestFrmKokyakuList : public QObject {
    Q_OBJECT
private slots:
    // 加藤 (カトウ) and 金井 (ｶﾅｲ) sort between カ行商店 (かぎょう) and 川上 (かわかみ), so the ordering treats the
    // three kana forms alike. In the full list おにーる (code 6) comes first and じゅうに (code 12) last.
    void read_data() {
        QTest::addColumn<QString>("kana");
        QTest::addColumn<QList<int>>("codes");
        // Hiragana, katakana and half-width readings alike, by reading then name.
        QTest::newRow("か") << "か" << QList<int>{1, 3, 4, 2};
        QTest::newRow("ｶ half-width") << "ｶ" << QList<int>{1, 3, 4, 2};
        QTest::newRow("さとう: equal readings by name") << "さとう" << QList<int>{5, 7};
        QTest::newRow("empty lists all") << "" << QList<int>{6, 1, 3, 4, 2, 5, 7, 12};
        // Matching is by prefix with * as a wildcard, so *う reaches じゅうに as well as the readings
        // that end in う.
        QTest::newRow("a wildcard keeps its meaning") << "*う" << QList<int>{1, 3, 5, 7, 12};
        // The quote and the bracket stand in the search text; each must give an empty list instead
        // of a failed read.
        QTest::newRow("a quote is a quote") << "o'" << QList<int>{};
        QTest::newRow("an open bracket breaks nothing") << "[" << QList<int>{};
    }
    void read() {
        QFETCH(QString, kana);
        QFETCH(QList<int>, codes);
        ListFixture f;
        f.read(kana);
        QCOMPARE(f.codes(), codes);
        // Rows freshly read from a search start unticked.
        QCOMPARE(f.list->listModel()->value(0, "チェック").toBool(), false);
    }

    // Deleting a ticked customer takes every customer of exactly that name,
    // each with its numbers (none is left without its customer), and no call.
    void deleteTicked() {
        ListFixture f;
        // さ lists customers 5 and 7; only 5 is ticked, yet 7 shares the name 佐藤.
        f.read("さ");
        f.tick(5);
        // Answering No leaves everything in place; the box must be the only one asked and must
        // default to No.
        ui::MessageBoxes::script({false});
        f.click("cmd削除");
        QCOMPARE(ui::MessageBoxes::asked().size(), 1);
        QCOMPARE(ui::MessageBoxes::asked()[0].text,
                 QStringLiteral("指定された顧客 を削除します。よろしいですか"));
        QCOMPARE(ui::MessageBoxes::asked()[0].style, core::MsgStyle::ConfirmDefaultNo);
        QCOMPARE(f.count("select count(*) from 顧客マスタ where 名称 = '佐藤'"), 2);

        ui::MessageBoxes::script({true});
        f.click("cmd削除");
        QCOMPARE(f.count("select count(*) from 顧客マスタ where 名称 = '佐藤'"), 0);
        QCOMPARE(f.count("select count(*) from 電話番号 where code = 5"), 0);
        QCOMPARE(f.count("select count(*) from 電話番号 where code = 7"), 0);
        // The customer's call stays in 着信履歴 even though the customer is gone.
        QCOMPARE(f.count("select count(*) from 着信履歴 where code = 5"), 1);
        // After the deletion the list shows no rows for さ.
        QCOMPARE(f.codes(), QList<int>{});
        QCOMPARE(f.count("select count(*) from 顧客マスタ"), qint64(kCustomers.size() - 2));
    }

    // A ticked customer that another desk changed after the list was read
    // is not deleted with that change unseen: nothing ticked goes, the list
    // says so and shows the customer as stored.
    void deleteRefusedWhenChangedElsewhere() {
        ListFixture f;
        f.read("");
        f.tick(5);
        f.tick(2);
        auto other = f.files.data();
        // A second connection changes customer 5 after the list has read it.
        QVERIFY(other->execute("update 顧客マスタ set 住所2 = '別の端末で変更' where code = 5"));
        const qint64 before = f.count("select count(*) from 顧客マスタ");
        ui::MessageBoxes::script({true});
        f.click("cmd削除");
        // Two boxes appear: the confirmation, answered Yes, and then the refusal naming 佐藤.
        QCOMPARE(ui::MessageBoxes::asked().size(), 2);
        QCOMPARE(ui::MessageBoxes::asked()[1].text,
                 core::catalogueMessage("削除", "他端末変更", "佐藤")->text);
        // The refusal covers the whole deletion, so the ticked customer 2 also stays.
        QCOMPARE(f.count("select count(*) from 顧客マスタ"), before);
        QCOMPARE(f.count("select count(*) from 電話番号 where code = 5"), 2);
        int row = -1;
        for (int r = 0; r < f.list->listModel()->rowCount(); ++r) {
            if (f.list->listModel()->value(r, "code").toInt() == 5) {
                row = r;
            }
        }
        QVERIFY(row >= 0);
        // The list has re-read the table, so it shows the other desk's value.
        QCOMPARE(f.list->listModel()->value(row, "住所2").toString(), "別の端末で変更");
        // Ticked again from the list as it is now, it goes.
        f.tick(5);
        ui::MessageBoxes::script({true});
        f.click("cmd削除");
        QCOMPARE(f.count("select count(*) from 顧客マスタ where code = 5"), 0);
    }

    // Exactly the ticked customers go, by code (a nameless one too), with
    // every customer of exactly the same stored name, each with its
    // numbers; a name that differs in width or case is another customer.
    void deleteTickedByCodeAndExactName_data() {
        QTest::addColumn<int>("ticked");
        QTest::addColumn<QList<int>>("gone");
        QTest::newRow("nameless") << 20 << QList<int>{20};
        QTest::newRow("full-width name and its exact twin") << 21 << QList<int>{21, 23};
        QTest::newRow("half-width name alone") << 22 << QList<int>{22};
        QTest::newRow("case differs") << 24 << QList<int>{24};
    }
    void deleteTickedByCodeAndExactName() {
        QFETCH(int, ticked);
        QFETCH(QList<int>, gone);
        ListFixture f;
        // All five extra customers share the reading えーびーしー, so reading えー lists exactly them.
        // They are inserted after startup, through the running database.
        const QList<std::pair<int, QVariant>> extra = {{20, QVariant()},
                                                       {21, "ＡＢＣ商事"},
                                                       {22, "abc商事"},
                                                       {23, "ＡＢＣ商事"},
                                                       {24, "Abc商事"}};
        for (const auto& [code, name] : extra) {
            QVERIFY(core::dataDb()->execute(
                "insert into 顧客マスタ (code, 名称, ふりがな) values (?, ?, 'えーびーしー')",
                {code, name}));
            QVERIFY(core::dataDb()->execute("insert into 電話番号 (code, 電話番号) values (?, ?)",
                                            {code, QStringLiteral("06%1").arg(code * 1000000)}));
        }
        f.read("えー");
        QCOMPARE(f.codes().size(), extra.size());
        f.tick(ticked);
        ui::MessageBoxes::script({true});
        f.click("cmd削除");
        for (const auto& [code, name] : extra) {
            // Each extra customer either loses both its row and its number or keeps both.
            const qint64 expected = gone.contains(code) ? 0 : 1;
            QCOMPARE(
                f.count(
                    QStringLiteral("select count(*) from 顧客マスタ where code = %1").arg(code)),
                expected);
            QCOMPARE(
                f.count(QStringLiteral("select count(*) from 電話番号 where code = %1").arg(code)),
                expected);
        }
        QCOMPARE(f.codes().size(), extra.size() - gone.size());
        // None of the original customers is touched.
        QCOMPARE(f.count("select count(*) from 顧客マスタ where code < 20"),
                 qint64(kCustomers.size()));
    }

    void deleteNothingTicked() {
        ListFixture f;
        f.read("");
        f.click("cmd削除");
        // With nothing ticked, no box appears at all and nothing is deleted.
        QVERIFY(ui::MessageBoxes::asked().isEmpty());
        QCOMPARE(f.count("select count(*) from 顧客マスタ"), qint64(kCustomers.size()));
    }

    void ticksAllAndNone() {
        ListFixture f;
        f.read("か");
        f.click("cmd全選択");
        // The ticks are checked in the work table w顧客マスタ: か lists four customers.
        QCOMPARE(core::workDb()
                     ->scalar("select count(*) from w顧客マスタ where チェック = True")
                     .toInt(),
                 4);
        f.click("cmd全解除");
        QCOMPARE(core::workDb()
                     ->scalar("select count(*) from w顧客マスタ where チェック = True")
                     .toInt(),
                 0);
    }

    // 顧客: the finder's customer becomes the current row when listed,
    // else the first row.
    void locate_data() {
        QTest::addColumn<QString>("kana");
        QTest::addColumn<int>("row");
        // か lists 1, 3, 4, 2, so 加藤 (code 3) is row 1. さ lists only 5 and 7, so the list falls
        // back to row 0.
        QTest::newRow("listed") << "か" << 1;
        QTest::newRow("not listed") << "さ" << 0;
    }
    void locate() {
        QFETCH(QString, kana);
        QFETCH(int, row);
        ListFixture f;
        f.read(kana);
        // Starting on the last row means an expected row 0 proves that the current row moved.
        f.list->setCurrentRow(f.list->listModel()->rowCount() - 1);
        // The script drives the finder dialog: it types the name, searches, then selects.
        ClsGojuren::dialogScript() = [](QDialog& d) {
            d.findChild<QLineEdit*>("txt顧客名")->setText("加藤");
            d.findChild<vx::VxCmdBtn*>("cmd顧客参照")->DoClick();
            d.findChild<vx::VxCmdBtn*>("cmd選択")->DoClick();
        };
        f.click("cmd顧客参照");
        QCOMPARE(f.list->currentRow(), row);
    }

    void hintButton() {
        ListFixture f;
        f.click("cmdHint");
        QWidget* hint = masters::hintWindow();
        QVERIFY(hint && !hint->isHidden());
        QCOMPARE(masters::hintKeys().formName, QStringLiteral("FrmKokyakuList"));
        QCOMPARE(masters::hintKeys().ctlName, QStringLiteral("cmdHint"));
        QCOMPARE(masters::hintKeys().formTitle, QStringLiteral("顧客一覧"));
        hint->close();
    }

    // メイン hands the current row's customer; with no row it hands no code,
    // whatever an earlier screen left behind.
    void handOverToTheDesk_data() {
        QTest::addColumn<QString>("kana");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("customer 12") << "" << 12 << "十二商事";
        // ん lists no one. The expected code 0 with the name still "earlier" shows that only the
        // code is reset.
        QTest::newRow("empty list") << "ん" << 0 << "earlier";
    }
    void handOverToTheDesk() {
        QFETCH(QString, kana);
        QFETCH(int, code);
        QFETCH(QString, name);
        ListFixture f;
        core::handOver().HandOverCode = 99;
        core::handOver().HandOverName = "earlier";
        f.read(kana);
        // In an empty list indexOf returns -1, so no row is current.
        f.list->setCurrentRow(f.codes().indexOf(12));
        f.click("cmdメニュー");
        QCOMPARE(core::handOver().HandOverCode, code);
        QCOMPARE(core::handOver().HandOverName, name);
    }

    // The panel toggles; printing needs a tick; the list preview shows the
    // ticked customers only.
    void printPanel() {
        ListFixture f;
        f.read("か");
        auto* panel = f.child<QFrame>("frm印刷選択");
        f.click("cmd印刷");
        QVERIFY(!panel->isHidden());
        f.click("cmd印刷");
        QVERIFY(panel->isHidden());

        f.click("cmd印刷");
        // Selects the second Opt印刷 option, whose preview is checked below.
        f.list->findChildren<QRadioButton*>("Opt印刷")[1]->setChecked(true);
        f.click("cmd印刷開始");
        QCOMPARE(ui::MessageBoxes::asked().size(), 1);
        QCOMPARE(ui::MessageBoxes::asked()[0].text,
                 QStringLiteral("行が指定されていません。行指定してください。"));
        QCOMPARE(ui::MessageBoxes::asked()[0].title, QStringLiteral("入力注意"));
        // After the warning the panel stays open for another try.
        QVERIFY(!panel->isHidden());

        f.tick(3);
        f.tick(2);
        f.click("cmd印刷開始");
        QVERIFY(panel->isHidden());
        report::Preview* preview = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* p = qobject_cast<report::Preview*>(w)) {
                preview = p;
            }
        }
        QVERIFY(preview);
        const report::Page page = preview->document().page(0);
        QStringList names;
        for (const report::Placed* p : page.named("名称")) {
            names << p->text;
        }
        // 加藤 comes before 川上 because the reading order (カトウ before かわかみ) decides, not the order of
        // ticking.
        QCOMPARE(names, (QStringList{"加藤", "川上"}));
    }

    // The list report's page: portrait, the header's print date and page
    // count, three lines a customer.
    void listReportLayout() {
        report::Rows rows;
        rows.fields = {"名称", "ふりがな", "住所1", "顧客メモ"};
        for (int i = 0; i < 40; ++i) {
            rows.values.push_back({QStringLiteral("顧客%1").arg(i), "かな", "住所", "メモ"});
        }
        const report::Document doc =
            report::layOut(desk::Rpt顧客一覧("西暦", QDate(2026, 12, 11)), rows);
        QCOMPARE(doc.orientation, QPageLayout::Portrait);
        // Each page's height, less the 600 top offset and the 1050 header, divides into blocks of
        // 885, one per customer; the page count is then a ceiling division.
        const int perPage = (doc.paper.height() - 600 - 1050) / 885;
        QCOMPARE(doc.pageCount(), (40 + perPage - 1) / perPage);
        const report::Page first = doc.page(0);
        QCOMPARE(first.named("txt印刷日")[0]->text, QStringLiteral("2026年12月11日"));
        QCOMPARE(first.named("txtPageCount")[0]->text, QString::number(doc.pageCount()));
        const report::Placed* name = first.named("名称")[1];
        const report::Placed* memo = first.named("顧客メモ")[1];
        // The second customer sits one 885 block below the header, 213 in from the 600 margin.
        QCOMPARE(name->rect.topLeft(), QPoint(600 + 213, 600 + 1050 + 885));
        // The memo is the block's third line, 570 below its name.
        QCOMPARE(memo->rect.top() - name->rect.top(), 570);
    }

    void postalCodes_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("printed");
        // Only a seven-digit code gains a hyphen; every other value prints as stored.
        QTest::newRow("seven digits") << "1234567"
                                      << "123-4567";
        QTest::newRow("with hyphen") << "123-4567"
                                     << "123-4567";
        QTest::newRow("five digits") << "12345"
                                     << "12345";
        QTest::newRow("eight characters") << "12345678"
                                          << "12345678";
        QTest::newRow("empty") << ""
                               << "";
    }
    void postalCodes() {
        QFETCH(QString, stored);
        QFETCH(QString, printed);
        QCOMPARE(desk::labelPostalCode(stored), printed);
    }

    // Start position 3 with two customers: positions 3 and 4; a label
    // without a postal code has no mark; names take one full-width space.
    void labelsFromAStartPosition() {
        ListFixture f;
        f.read("か");
        f.tick(2); // honorific stored with blanks
        f.tick(4); // no postal code
        desk::tackStartPosition() = 3;
        // fillLabelRows builds the label rows from the ticked customers, placing blank rows ahead
        // of them for positions before the start.
        QVERIFY(desk::fillLabelRows(*core::workDb(),
                                    "select * from w顧客マスタ where チェック = True"));
        const report::Document doc = report::layOut(desk::RptTack2601(), labelRows());
        QCOMPARE(doc.pageCount(), 1);
        const report::Page page = doc.page(0);
        QVector<const report::Placed*> names = page.named("名称");
        // There are five names: three blanks for positions 0 to 2 and then the two customers.
        QCOMPARE(names.size(), 5);
        for (int i = 0; i < 3; ++i) {
            QVERIFY(names[i]->text.isEmpty());
        }
        // Reading order: 金井 (ｶﾅｲ) before 川上 (かわかみ).
        QCOMPARE(names[3]->text, QStringLiteral("金井　様"));
        // The stored " 様 " arrives trimmed and joined with one full-width space.
        QCOMPARE(names[4]->text, QStringLiteral("川上　様"));
        // Position 3 is column 1, row 1: 1059 + one 4895 column pitch + 270 inside the label, and
        // 1207 + one 2408 row pitch + 1260.
        QCOMPARE(names[3]->rect.topLeft(), QPoint(1059 + 4895 + 270, 1207 + 2408 + 1260));
        QCOMPARE(names[4]->rect.topLeft(), QPoint(1059 + 270, 1207 + 2 * 2408 + 1260));
        QVector<const report::Placed*> marks = page.named("lbl郵便マーク");
        QCOMPARE(marks.size(), 1);
        // Only row 4 (川上) carries the mark, since 金井 at row 3 has no postal code.
        QCOMPARE(marks[0]->row, 4);
        QCOMPARE(page.named("郵便番号")[4]->text, QStringLiteral("123-4567"));
    }

    void labelsOntoTheNextSheet() {
        ListFixture f;
        f.read("か");
        f.tick(1);
        f.tick(2);
        f.tick(3);
        // Position 11 is the last label on a sheet; the first customer takes it and the other two
        // start the next sheet at positions 0 and 1.
        desk::tackStartPosition() = 11;
        QVERIFY(desk::fillLabelRows(*core::workDb(),
                                    "select * from w顧客マスタ where チェック = True"));
        const report::Document doc = report::layOut(desk::RptTack2601(), labelRows());
        QCOMPARE(doc.pageCount(), 2);
        QCOMPARE(doc.pageSize.id(), QPageSize::A4);
        const report::Page sheet1 = doc.page(0);
        const report::Page sheet2 = doc.page(1);
        const report::Placed* last = sheet1.named("名称").last();
        // The first in reading order, カ行商店, lands at column 1, row 5, with 御中 as its honorific.
        QCOMPARE(last->text, QStringLiteral("カ行商店　御中"));
        QCOMPARE(last->rect.topLeft(), QPoint(1059 + 4895 + 270, 1207 + 5 * 2408 + 1260));
        QCOMPARE(sheet2.named("名称").size(), 2);
        QCOMPARE(sheet2.named("名称")[0]->rect.topLeft(), QPoint(1059 + 270, 1207 + 1260));
        QCOMPARE(sheet2.named("名称")[1]->rect.topLeft(), QPoint(1059 + 4895 + 270, 1207 + 1260));
    }

    // On a real 2 × 6 sheet every label's items fall inside its label.
    void labelsInsideTheirLabels() {
        report::Rows rows;
        rows.fields = {"code", "郵便番号", "名称", "住所1", "住所2"};
        // Twelve rows fill one sheet with no blanks, so each item's row is also its position.
        for (int i = 0; i < 12; ++i) {
            rows.values.push_back({i, "123-4567", "名称", "住所1", "住所2"});
        }
        const report::Document doc = report::layOut(desk::RptTack2601(), rows);
        QCOMPARE(doc.pageCount(), 1);
        const report::Page sheet = doc.page(0);
        for (const report::Placed& p : sheet.items) {
            // labelRect works from the physical sheet rather than the layout's constants, so this
            // checks the layout against the sheet.
            QVERIFY2(labelRect(p.row).contains(QRectF(p.rect)),
                     qPrintable(QStringLiteral("%1 of label %2").arg(p.name).arg(p.row)));
        }
    }

    // A long company name with its honorific prints whole on its label:
    // a second line in the name's box at the name's size.
    void aLongNamePrintsWholeOnItsLabel() {
        const QString name = QStringLiteral("株式会社さくらインターナショナル東日本　御中");
        const QString address = QStringLiteral("神奈川県横浜市港北区新横浜三丁目十九番地十一号");
        report::Rows rows;
        rows.fields = {"code", "郵便番号", "名称", "住所1", "住所2"};
        rows.values.push_back({1, "222-0033", name, address, QStringLiteral("新横浜第二ビル十階")});
        const report::Document doc = report::layOut(desk::RptTack2601(), rows);
        const report::Page sheet = doc.page(0);
        const report::Placed* placed = sheet.named("名称").front();
        QCOMPARE(placed->lines.size(), 2);
        // The second line keeps the name's 14.5 size instead of shrinking.
        QCOMPARE(placed->size, 14.5);
        // Full-width spaces are removed on both sides, because the line break may fall at the
        // space before 御中.
        QVERIFY(placed->lines.join(QString()).remove(QChar(0x3000)) ==
                QString(name).remove(QChar(0x3000)));
        QVERIFY(placed->lines.last().endsWith(QStringLiteral("御中")));
        QVERIFY(placed->lines.first().startsWith(QStringLiteral("株式会社")));
        for (const report::Placed& p : sheet.items) {
            QVERIFY2(labelRect(p.row).contains(QRectF(p.rect)), qPrintable(p.name));
        }
        // Read back from the PDF: every character of the name and address.
        QTemporaryDir dir;
        const QString pdf = dir.filePath("labels.pdf");
        QString error;
        QVERIFY2(report::writePdf(doc, pdf, &error), qPrintable(error));
        QProcess text;
        // Needs pdftotext on the path and waits up to 30 seconds for it.
        text.start("pdftotext", {pdf, "-"});
        QVERIFY(text.waitForFinished(30000));
        QString printed = QString::fromUtf8(text.readAllStandardOutput());
        // pdftotext breaks the text into lines and spaces, so all whitespace and full-width spaces
        // are stripped before searching.
        printed.remove(QRegularExpression(QStringLiteral("[\\s\\x{3000}]")));
        QVERIFY2(printed.contains(QString(name).remove(QChar(0x3000))), qPrintable(printed));
        QVERIFY2(printed.contains(address), qPrintable(printed));
    }

    // A name far too long for its label shrinks and stays on it: the
    // label beside it stays white.
    void longTextStaysOnItsLabel() {
        report::Rows rows;
        rows.fields = {"code", "郵便番号", "名称", "住所1", "住所2"};
        // The name repeats one character 60 times and the address another 80 times, with no postal
        // code.
        rows.values.push_back({1, "", QString(60, QChar(0x9577)), QString(80, QChar(0x4F4F)), ""});
        const report::Document doc = report::layOut(desk::RptTack2601(), rows);
        // At 72 dpi one pixel spans 20 twips, which gives s = 1/20.
        const double dpi = 72;
        const QImage page = report::renderPage(doc, 0, dpi);
        const QRectF beside = labelRect(1);
        const double s = dpi / 1440;
        // The area checked is one pixel narrower than the neighbouring label on each side.
        const QRect area(int(beside.left() * s) + 1, int(beside.top() * s),
                         int(beside.width() * s) - 2, int(beside.height() * s));
        int dark = 0;
        for (int y = area.top(); y < area.bottom(); ++y) {
            for (int x = area.left(); x < area.right(); ++x) {
                // Counts the pixels darker than grey 200.
                dark += qGray(page.pixel(x, y)) < 200;
            }
        }
        QCOMPARE(dark, 0);
        // The long name did print on its own label.
        const QRectF own = labelRect(0);
        int ownDark = 0;
        for (int y = int(own.top() * s); y < int(own.bottom() * s); ++y) {
            for (int x = int(own.left() * s); x < int(own.right() * s); ++x) {
                ownDark += qGray(page.pixel(x, y)) < 200;
            }
        }
        QVERIFY(ownDark > 100);
    }

    // Reopening the picker shows tile 0; the start position stays.
    void picker() {
        // The start position is global, so it is zeroed first and again at the end for the tests
        // that follow.
        desk::tackStartPosition() = 0;
        desk::TackForm2601* p = desk::TackForm2601::open();
        QCOMPARE(p->findChildren<QLabel*>("tacks").size(), 12);
        QCOMPARE(p->windowTitle(), QStringLiteral("タックシール印字位置指定"));
        QCOMPARE(p->highlighted(), 0);
        // The click ends in a left release, which eventFilter turns into choose(5).
        QTest::mouseClick(p->tile(5), Qt::LeftButton);
        QCOMPARE(desk::tackStartPosition(), 5);
        QCOMPARE(p->tile(5)->palette().color(QPalette::Window), desk::kTileHighlight);
        QCOMPARE(p->tile(0)->palette().color(QPalette::Window), QColor(Qt::white));
        p->close();
        // Whether open reuses the closed window or builds a new one, it puts the highlight back on
        // 0 while the start position stays 5.
        p = desk::TackForm2601::open();
        QCOMPARE(p->highlighted(), 0);
        QCOMPARE(p->tile(0)->palette().color(QPalette::Window), desk::kTileHighlight);
        QCOMPARE(desk::tackStartPosition(), 5);
        p->close();
        desk::tackStartPosition() = 0;
    }
};

QTEST_MAIN(TestFrmKokyakuList)
#include "tst_frmkokyakulist.moc"
