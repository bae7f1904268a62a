// The finder as a caller sees it: only the delivered library's interface,
// the dialog driven through its script seam.

#include <QAbstractItemView>
#include <QLineEdit>
#include <QTest>

#include "core/tests/testfiles.h"
#include "postalfinder/clszipora.h"

// Each test gets fresh copies of the data file and dictionary in init; use() points a ClsZipora at
// them and lets a script act as the user while the dialog is shown.
class TestClsZipora : public QObject {
    Q_OBJECT

    std::unique_ptr<TestFiles> files_;

    // One use as the desk makes it; the script plays the user.
    bool use(ClsZipora& z, const std::function<void(QDialog&)>& script, bool* shown = nullptr) {
        z.setProperty("pcData", files_->paths.dataDb);
        z.setProperty("pcYubin", files_->paths.postalDb);
        // The script captures locals by reference, so it is cleared again before use() returns.
        ClsZipora::dialogScript() = [&](QDialog& d) {
            if (shown) {
                *shown = true;
            }
            QCOMPARE(d.windowTitle(), "郵便番号検索");
            QVERIFY(d.isVisible());
            // The dialog must be a top-level window with no parent widget.
            QCOMPARE(d.parentWidget(), nullptr);
            script(d);
        };
        // FormShow's result is passed back as is; when a file cannot be opened it is false and the
        // script never runs.
        const bool ok = z.FormShow();
        ClsZipora::dialogScript() = nullptr;
        return ok;
    }
    static void pickCode(QDialog& d, const QString& code) {
        auto* box = d.findChild<QLineEdit*>("TXT郵便番号");
        box->setFocus();
        QTest::keyClicks(box, code);
        QTest::keyClick(box, Qt::Key_Return);
        auto* grid = d.findChild<QAbstractItemView*>("Grid");
        // Clicking the first row puts its code in TXT郵便番号 before 選択 reads it.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(0, 0)).center());
        QTest::mouseClick(d.findChild<QWidget*>("cmd選択"), Qt::LeftButton);
    }

private slots:
    void init() { files_ = std::make_unique<TestFiles>(); }
    void cleanup() { files_.reset(); }

    void interfaceProperties() {
        ClsZipora z;
        QStringList names;
        for (const QByteArray& n : z.dynamicPropertyNames()) {
            names << QString::fromUtf8(n);
        }
        // The names must come in exactly this order, and each must take and give back a string.
        QCOMPARE(names, QStringList({"pc郵便番号", "pc住所", "pcDtDir", "pcYubinDir", "pcData",
                                     "pcYubin"}));
        for (const QString& n : names) {
            z.setProperty(n.toUtf8(), "x");
            QCOMPARE(z.property(n.toUtf8()).toString(), "x");
        }
        z.setPc住所("y");
        QCOMPARE(z.property("pc住所").toString(), "y");
        // SetRetVal gives back no value; its effect shows in pc郵便番号 and pc住所, as the later tests
        // read them.
        QVERIFY(!z.SetRetVal().isValid());
    }

    void chooseFillsTheResult() {
        ClsZipora z;
        QVERIFY(use(z, [](QDialog& d) {
            d.findChild<QLineEdit*>("TXT番地")->setText("2-1");
            pickCode(d, "2310001");
            QVERIFY(!d.isVisible());
        }));
        z.SetRetVal();
        QCOMPARE(z.pc郵便番号(), "2310001");
        // The address is the prefecture, city and town names followed by the block typed in TXT番地.
        QCOMPARE(z.pc住所(), "神奈川県横浜市中区新港2-1");
    }

    // The result pair belongs to the library: a new instance sees the last
    // choice until the dialog closes again, and closing clears it.
    void resultOutlivesTheInstance() {
        {
            // The first instance is destroyed at the end of this block, before the second reads
            // the result.
            ClsZipora first;
            QVERIFY(use(first, [](QDialog& d) { pickCode(d, "1000001"); }));
        }
        ClsZipora second;
        second.SetRetVal();
        QCOMPARE(second.pc郵便番号(), "1000001");
        QCOMPARE(second.pc住所(), "東京都千代田区千代田");

        QVERIFY(use(second, [](QDialog& d) {
            d.findChild<QLineEdit*>("TXT郵便番号")->setText("1000001");
            // A code in the box does not count: 閉じる leaves both results empty.
            QTest::mouseClick(d.findChild<QWidget*>("cmd閉じる"), Qt::LeftButton);
        }));
        second.SetRetVal();
        QCOMPARE(second.pc郵便番号(), "");
        QCOMPARE(second.pc住所(), "");

        // A script that leaves the dialog open: closed as 閉じる.
        QVERIFY(use(second, [](QDialog& d) { pickCode(d, "1000001"); }));
        // This also clears the choice made in the previous use.
        QVERIFY(use(second, [](QDialog&) {}));
        second.SetRetVal();
        QCOMPARE(second.pc郵便番号(), "");
    }

    void unopenableFileShowsNoDialog_data() {
        QTest::addColumn<QString>("which");
        QTest::newRow("data database missing") << "data";
        QTest::newRow("dictionary missing") << "yubin";
        QTest::newRow("dictionary not a database") << "garbage";
    }
    void unopenableFileShowsNoDialog() {
        QFETCH(QString, which);
        const QString victim = which == "data" ? files_->paths.dataDb : files_->paths.postalDb;
        QVERIFY(QFileInfo::exists(victim));
        // The dictionary stays a local file in office mode; the data goes
        // with the server.
        const QString named = which == "data" ? files_->cutOff(victim) : victim;
        QFile::remove(victim);
        // The dictionary is recreated with bytes that are not a database, so the file exists but
        // cannot be opened.
        if (which == "garbage") {
            QFile f(victim);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a database at all, just some bytes that fill a page");
        }
        ClsZipora z;
        bool shown = false;
        QVERIFY(!use(
            z, [](QDialog&) {}, &shown));
        QVERIFY(!shown);
        // The error must name the file: for the data file on a server, the name from cutOff,
        // otherwise the bare file name.
        QVERIFY2(z.lastError().contains(
                     files_->server && which == "data" ? named : QFileInfo(victim).fileName()),
                 qPrintable(z.lastError()));
    }
};

QTEST_MAIN(TestClsZipora)
#include "tst_clszipora.moc"
