// The search dialog over copies of the shipped data file and dictionary.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include "controls/button/vxcmdbtn.h"
#include "core/tests/testfiles.h"
#include "postalfinder/fmzipora.h"
#include "postalfinder/modzipora.h"

using zipora::FmZipora;
using zipora::ZipRow;

// Each test drives FmZipora itself over fresh file copies, with the local area switched off in
// init so that opening preselects nothing unless a test turns it on.
class TestFmZipora : public QObject {
    Q_OBJECT

    std::unique_ptr<TestFiles> files_;
    std::unique_ptr<FmZipora> dlg_;

    // Any failure here ends the whole run through qFatal; the window must be active because the
    // tests send real key presses.
    FmZipora& open() {
        dlg_ = std::make_unique<FmZipora>();
        QString error;
        if (!dlg_->open(files_->paths.dataDb, files_->paths.postalDb, &error)) {
            qFatal("%s", qPrintable(error));
        }
        dlg_->show();
        dlg_->activateWindow();
        if (!QTest::qWaitForWindowActive(dlg_.get())) {
            qFatal("dialog not active");
        }
        return *dlg_;
    }
    // A missing control ends the run, so a renamed control fails loudly instead of turning into a
    // null pointer.
    template <typename T> T* child(const char* name) const {
        T* w = dlg_->findChild<T*>(QString::fromUtf8(name));
        if (!w) {
            qFatal("no control %s", name);
        }
        return w;
    }
    // For a list box this is the edit text, which may hold a name that is not among its items.
    QString text(const char* name) const {
        if (auto* c = dlg_->findChild<QComboBox*>(QString::fromUtf8(name))) {
            return c->currentText();
        }
        return child<QLineEdit>(name)->text();
    }
    QStringList items(const char* name) const {
        QStringList out;
        auto* c = child<QComboBox>(name);
        for (int i = 0; i < c->count(); ++i) {
            out << c->itemText(i);
        }
        return out;
    }
    // The grid's rows, the blank last row included.
    const std::vector<ZipRow>& rows() const { return dlg_->grid().rows(); }
    // Written to the data file before open(), since the local area is read when the dialog opens.
    void setLocalArea(bool on, const QVariant& area) {
        QVERIFY(files_->data()->execute(
            "update 自社情報 set YubinLocalEriaSw = ?, YubinLocalEria = ?", {on, area}));
    }
    void typeInto(const char* name, const QString& keys) {
        QWidget* w = child<QWidget>(name);
        w->setFocus();
        for (QChar c : keys) {
            // Each key goes to whatever has focus, which is the box's line edit once the box is
            // focused; a character outside Latin-1 is sent as key 0.
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1() ? c.toLatin1() : 0);
        }
    }
    // The blank row must come last after every load, and the busy notice must be hidden again.
    void checkBlankLast() const {
        QVERIFY(!rows().empty());
        for (const QString& cell : rows().back()) {
            QVERIFY(cell.isEmpty());
        }
        QVERIFY(child<QLabel>("Msg検索")->isHidden());
    }

private slots:
    void init() {
        files_ = std::make_unique<TestFiles>();
        setLocalArea(false, QVariant());
    }
    // The dialog goes first: destroying it closes both databases before the file copies are
    // removed.
    void cleanup() {
        dlg_.reset();
        files_.reset();
    }

    // Ends of the key rows, a capital letter, a kana typed as itself and three characters that
    // have no kana.
    void keyMap_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kana");
        QTest::newRow("first of the digit row") << "1"
                                                << "ﾇ";
        QTest::newRow("digit") << "3"
                               << "ｱ";
        QTest::newRow("last of the digit row") << "^"
                                               << "ﾍ";
        QTest::newRow("letter") << "q"
                                << "ﾀ";
        QTest::newRow("upper-case twin") << "Q"
                                         << "ﾀ";
        QTest::newRow("home row end") << "]"
                                      << "ﾑ";
        QTest::newRow("last key") << "\\"
                                  << "ﾛ";
        QTest::newRow("kana itself") << "ﾝ"
                                     << "ﾝ";
        QTest::newRow("no kana: at sign") << "@"
                                          << "";
        QTest::newRow("no kana: hiragana") << "あ"
                                           << "";
        QTest::newRow("no kana: blank") << " "
                                        << "";
    }
    void keyMap() {
        QFETCH(QString, typed);
        QFETCH(QString, kana);
        const QChar got = zipora::Getカナ(typed.at(0));
        // A null QChar means no kana and compares as the empty string.
        QCOMPARE(got.isNull() ? QString() : QString(got), kana);
    }

    // The boxes are filled only by an exact seven-character match; every other code is a prefix
    // search. A quote and an unclosed bracket go in as parameter values.
    void codeSearch_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("prefecture");
        QTest::addColumn<QString>("city");
        QTest::addColumn<QString>("town");
        QTest::newRow("seven digits: exact, boxes filled") << "2310001"
                                                           << "神奈川県"
                                                           << "横浜市中区"
                                                           << "新港";
        QTest::newRow("three digits: prefix, boxes untouched") << "231"
                                                               << ""
                                                               << ""
                                                               << "";
        QTest::newRow("hyphen: eight characters, a prefix of nothing") << "231-0001"
                                                                       << ""
                                                                       << ""
                                                                       << "";
        QTest::newRow("quote is a value") << "23'1"
                                          << ""
                                          << ""
                                          << "";
        QTest::newRow("unclosed bracket") << "[231"
                                          << ""
                                          << ""
                                          << "";
    }
    void codeSearch() {
        QFETCH(QString, code);
        QFETCH(QString, prefecture);
        QFETCH(QString, city);
        QFETCH(QString, town);
        open();
        child<QLineEdit>("TXT郵便番号")->setFocus();
        QTest::keyClicks(child<QLineEdit>("TXT郵便番号"), code);
        // Return with text in the box runs Seek郵便番号.
        QTest::keyClick(child<QLineEdit>("TXT郵便番号"), Qt::Key_Return);
        checkBlankLast();
        QCOMPARE(text("cmb都道府県"), prefecture);
        QCOMPARE(text("cmb市町村"), city);
        QCOMPARE(text("cmb町名"), town);
        QCOMPARE(text("TXT郵便番号"), code); // the typed code stays

        // The expected count uses the same rule the dialog does: the code as it is for seven
        // characters, the code with '*' after it otherwise.
        const int expected = files_->open(files_->paths.postalDb)
                                 ->scalar("select count(*) from 郵便番号 where 番号 like ?",
                                          {code.size() == 7 ? code : code + "*"})
                                 .toInt();
        // One more for the blank row; for 231-0001 nothing matches and the grid holds the blank
        // row alone.
        QCOMPARE(int(rows().size()), expected + 1);
        for (size_t i = 0; i + 1 < rows().size(); ++i) {
            QVERIFY(rows()[i][zipora::Col番号].startsWith(code));
        }
        if (code == "231") {
            QVERIFY(rows().size() > 50);
        }
    }

    // When both readings or neither are given, search() only empties the grid, so not even the
    // blank row is there.
    void kanaSearch_data() {
        QTest::addColumn<QString>("cityKana");
        QTest::addColumn<QString>("townKana");
        QTest::addColumn<QString>("mustFind"); // a code among the rows; "" = no rows at all
        QTest::newRow("both filled") << "ﾖｺﾊﾏ"
                                     << "ｼﾝｺｳ"
                                     << "";
        QTest::newRow("neither") << ""
                                 << ""
                                 << "";
        QTest::newRow("city reading, inside the name") << "ﾊﾏｼﾅｶ"
                                                       << ""
                                                       << "2310001";
        QTest::newRow("town reading") << ""
                                      << "ｼﾝｺｳ"
                                      << "2310001";
        // Expects the dictionary's like to find the half-width katakana reading from hiragana.
        QTest::newRow("town reading in hiragana") << ""
                                                  << "しんこう"
                                                  << "2310001";
    }
    void kanaSearch() {
        QFETCH(QString, cityKana);
        QFETCH(QString, townKana);
        QFETCH(QString, mustFind);
        open();
        // Rows left from an earlier load must not survive the search.
        child<QLineEdit>("TXT郵便番号")->setText("100");
        // Fills the grid first, so the test shows that search() drops these rows.
        dlg_->Seek郵便番号();
        QVERIFY(rows().size() > 1);
        child<QLineEdit>("TXT市町村かな")->setText(cityKana);
        child<QLineEdit>("TXT町名かな")->setText(townKana);
        // F5 reaches cmd検索 through the function key row.
        QTest::keyClick(dlg_.get(), Qt::Key_F5);
        if (mustFind.isEmpty()) {
            QCOMPARE(int(rows().size()), 0);
            return;
        }
        checkBlankLast();
        bool found = false;
        for (const ZipRow& r : rows()) {
            found = found || r[zipora::Col番号] == mustFind;
        }
        QVERIFY(found);
        // After a kana search the focus is in the grid.
        QVERIFY(child<QTableView>("Grid")->hasFocus());
    }

    // A single kana inside city readings matches more rows than fit, so the grid is cut to
    // kMaxGridRows: 30000 found rows and the blank one.
    void kanaSearchLimitsTheGrid() {
        open();
        child<QLineEdit>("TXT市町村かな")->setText("ｼ");
        dlg_->search();
        QCOMPARE(int(rows().size()), FmZipora::kMaxGridRows);
        checkBlankLast();
    }

    // The local area is cut after the first marker found in the order 県, 道, 府, 都. In 京都府京都市
    // neither 県 nor 道 occurs and 府 is at index 2, so the parts are 京都府 and 京都市; in 東京都府中市 府 is
    // tried before 都, giving 東京都府 and 中市.
    void localArea_data() {
        QTest::addColumn<bool>("on");
        QTest::addColumn<QVariant>("area");
        QTest::addColumn<QString>("prefecture");
        QTest::addColumn<QString>("city");
        QTest::newRow("prefecture and city") << true << QVariant("神奈川県横浜市") << "神奈川県"
                                             << "横浜市";
        QTest::newRow("府 before the 都 in 京都") << true << QVariant("京都府京都市") << "京都府"
                                                  << "京都市";
        QTest::newRow("府 before 都: 東京都府中市")
            << true << QVariant("東京都府中市") << "東京都府"
            << "中市";
        QTest::newRow("no marker") << true << QVariant("横浜") << ""
                                   << "";
        QTest::newRow("switched off") << false << QVariant("神奈川県横浜市") << ""
                                      << "";
        QTest::newRow("Null area") << true << QVariant() << ""
                                   << "";
    }
    void localArea() {
        QFETCH(bool, on);
        QFETCH(QVariant, area);
        QFETCH(QString, prefecture);
        QFETCH(QString, city);
        setLocalArea(on, area);
        open();
        QCOMPARE(text("cmb都道府県"), prefecture);
        QCOMPARE(text("cmb市町村"), city);
        // The prefecture list is full whatever the local area.
        QCOMPARE(items("cmb都道府県").size(), 47);
        if (prefecture == "神奈川県") {
            QVERIFY(items("cmb市町村").contains("横浜市中区"));
        }
        // With no prefecture, or a name the dictionary lacks, the city load reads no rows and the
        // list stays empty.
        if (prefecture.isEmpty() || prefecture == "東京都府") {
            QVERIFY(items("cmb市町村").isEmpty());
        }
        // 横浜市 is not a city of the dictionary: its town load finds nothing.
        QCOMPARE(int(rows().size()), 1);
        checkBlankLast();
    }

    // Sets the prefecture text and calls read市町村 directly, as leaving the box would.
    void cityListHasEveryCityOnce() {
        open();
        child<QComboBox>("cmb都道府県")->setEditText("東京都");
        dlg_->read市町村();
        const QStringList cities = items("cmb市町村");
        QCOMPARE(QSet<QString>(cities.begin(), cities.end()).size(), cities.size());
        QVERIFY(cities.contains("千代田区"));
        QVERIFY(cities.contains("八丈島八丈町"));
        auto dict = files_->open(files_->paths.postalDb);
        // The scratch table holds one row per listed city.
        QCOMPARE(dict->scalar("select count(*) from 市町村名").toInt(), cities.size());
        // The grid shows the prefecture's dictionary rows plus the blank one.
        QCOMPARE(dict->scalar("select count(*) from 郵便番号 where 県漢字 = '東京都'").toInt() + 1,
                 int(rows().size()));
        // A city load empties the town list.
        QVERIFY(items("cmb町名").isEmpty());

        child<QComboBox>("cmb都道府県")->setEditText("どこにもない県");
        dlg_->read市町村();
        QCOMPARE(int(rows().size()), 1);      // the blank row
        QCOMPARE(items("cmb市町村"), cities); // a load without rows keeps the list
        // but its scratch table is emptied all the same, for good.
        QCOMPARE(dict->scalar("select count(*) from 市町村名").toInt(), 0);
    }

    // The walk a user makes with the kana keyboard: prefecture, city and town
    // found by their readings.
    void walkByKanaKeys() {
        // Each key adds its kana to the box's buffer and shows the first name whose reading starts
        // with the buffer, reloading the next list down.
        open();
        typeInto("cmb都道府県", "tu"); // ｶﾅ
        QCOMPARE(text("cmb都道府県"), "神奈川県");
        QCOMPARE(dlg_->prefectureBuffer(), "ｶﾅ");
        QVERIFY(items("cmb市町村").contains("横浜市中区"));

        // Return moves on to the city box and clears the prefecture buffer; leaving the prefecture
        // box also reloads the city list.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(child<QComboBox>("cmb市町村")->hasFocus());
        QVERIFY(dlg_->prefectureBuffer().isEmpty());
        typeInto("cmb市町村", "9bfjdut"); // ﾖｺﾊﾏｼﾅｶ
        QCOMPARE(text("cmb市町村"), "横浜市中区");
        QVERIFY(items("cmb町名").contains("新港"));
        auto dict = files_->open(files_->paths.postalDb);
        // The town load mirrors each town and its reading into the scratch table that the town
        // type-ahead searches.
        QCOMPARE(dict->scalar("select count(*) from 町名 where 町名カナ = 'ｼﾝｺｳ'").toInt(), 1);

        // Down moves forward just as Return does.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QVERIFY(child<QComboBox>("cmb町名")->hasFocus());
        typeInto("cmb町名", "dyb4"); // ｼﾝｺｳ
        QCOMPARE(text("cmb町名"), "新港");
        // A town choice loads its grid rows, one match plus the blank row, and the first code goes
        // to TXT郵便番号.
        QCOMPARE(int(rows().size()), 2);
        QCOMPARE(rows()[0][zipora::Col番号], "2310001");
        QCOMPARE(text("TXT郵便番号"), "2310001");

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QVERIFY(child<QComboBox>("cmb市町村")->hasFocus());
        // Tab is not taken by the key filter, so it leaves the box; leaving the city box clears
        // only its buffer and keeps the text.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(!child<QComboBox>("cmb市町村")->hasFocus());
        QCOMPARE(text("cmb市町村"), "横浜市中区");
    }

    // A key with no kana adds nothing, the buffer stays empty and the box text is emptied.
    void keyWithoutKanaEmptiesTheBox() {
        open();
        child<QComboBox>("cmb都道府県")->setEditText("北海道");
        typeInto("cmb都道府県", "@");
        QCOMPARE(text("cmb都道府県"), "");
        QVERIFY(dlg_->prefectureBuffer().isEmpty());
        // Kana that no name starts with: the box and the buffer are emptied.
        typeInto("cmb都道府県", "11");
        // Each 1 types ﾇ and no prefecture reading starts with it, so the name found is empty and
        // the buffer is cleared each time.
        QCOMPARE(text("cmb都道府県"), "");
        QVERIFY(dlg_->prefectureBuffer().isEmpty());
    }

    // The first ESC is held back while prefecture kana wait and only clears them; the second
    // reaches the dialog's ESC key and closes it as rejected.
    void escapeTakesBackPrefectureKanaFirst() {
        open();
        typeInto("cmb都道府県", "t");
        QVERIFY(!dlg_->prefectureBuffer().isEmpty());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(dlg_->isVisible());
        QVERIFY(dlg_->prefectureBuffer().isEmpty());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!dlg_->isVisible());
        QCOMPARE(dlg_->result(), int(QDialog::Rejected));
        QVERIFY(dlg_->resultCode().isEmpty());
    }

    // With no current grid row the three name cells add nothing, so the address is the block alone
    // and the code is whatever was typed.
    void choose_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("block");
        QTest::addColumn<QString>("resultCode");
        QTest::addColumn<QString>("address");
        QTest::newRow("a found row and the block") << "2310001"
                                                   << "1-1"
                                                   << "2310001"
                                                   << "神奈川県横浜市中区新港1-1";
        QTest::newRow("no grid rows: the block only") << "123"
                                                      << "3-2-1"
                                                      << "123"
                                                      << "3-2-1";
    }
    void choose() {
        QFETCH(QString, code);
        QFETCH(QString, block);
        QFETCH(QString, resultCode);
        QFETCH(QString, address);
        open();
        child<QLineEdit>("TXT郵便番号")->setText(code);
        if (code.size() == 7) {
            dlg_->Seek郵便番号();
            auto* grid = child<QTableView>("Grid");
            // Clicking the first row makes it current and copies its code to TXT郵便番号.
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                              grid->visualRect(grid->model()->index(0, 0)).center());
        } else {
            dlg_->search(); // empties the grid
            QCOMPARE(int(rows().size()), 0);
        }
        child<QLineEdit>("TXT番地")->setText(block);
        // F10 is 選択.
        QTest::keyClick(dlg_.get(), Qt::Key_F10);
        QVERIFY(!dlg_->isVisible());
        QCOMPARE(dlg_->resultCode(), resultCode);
        QCOMPARE(dlg_->resultAddress(), address);
    }

    // Down in the grid changes the current row, whose handler copies that row's code and
    // prefecture name into the boxes.
    void movingInTheGridShowsTheRow() {
        open();
        child<QLineEdit>("TXT郵便番号")->setText("0600");
        dlg_->Seek郵便番号();
        QVERIFY(rows().size() > 3);
        auto* grid = child<QTableView>("Grid");
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(text("TXT郵便番号"), rows()[1][zipora::Col番号]);
        QCOMPARE(text("cmb都道府県"), "北海道");
        QVERIFY(items("cmb市町村").isEmpty()); // shown, nothing reloaded
    }

    // The local area preselects a city, so the town list is filled before the clear.
    void clearEmptiesEverything() {
        setLocalArea(true, "神奈川県横浜市中区");
        open();
        QVERIFY(!items("cmb町名").isEmpty());
        child<QLineEdit>("TXT番地")->setText("1");
        child<QLineEdit>("TXT町名かな")->setText("ｼ");
        QTest::keyClick(dlg_.get(), Qt::Key_F9);
        for (const char* name :
             {"cmb都道府県", "cmb市町村", "cmb町名", "TXT番地", "TXT町名かな", "TXT郵便番号"}) {
            QCOMPARE(text(name), "");
        }
        QVERIFY(items("cmb市町村").isEmpty());
        QCOMPARE(int(rows().size()), 0);
        QVERIFY(child<QComboBox>("cmb都道府県")->hasFocus());
        // Clearing sets only the prefecture text; its items stay.
        QCOMPARE(items("cmb都道府県").size(), 47);
    }
};

QTEST_MAIN(TestFmZipora)
#include "tst_fmzipora.moc"
