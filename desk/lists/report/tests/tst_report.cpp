// The report layer: where items land on which page, and a PDF read back.

#include <QDir>
#include <QFontMetricsF>
#include <QLabel>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include "controls/button/vxcmdbtn.h"
#include "lists/report/layout.h"
#include "lists/report/output.h"
#include "lists/report/preview.h"
#include "ui/platform.h"
#include "ui/showmsg.h"

using namespace report;

namespace {

// A small report: A4 portrait, header 1000 high, detail 500 high, margins
// 600 top, 400 bottom, 900 left, 400 right; the detail shows field "n".
Definition smallReport(int columns) {
    Definition d;
    d.title = QStringLiteral("テスト");
    d.page.orientation = QPageLayout::Portrait;
    d.page.paper = QPageSize::A4;
    d.page.top = 600;
    d.page.bottom = 400;
    d.page.left = 900;
    d.page.right = 400;
    d.pageHeader.height = 1000;
    d.pageHeader.items = {{ItemKind::Label, "title", 0, 0, 1365, 360, "一覧"},
                          {ItemKind::PageNumber, "page", 5000, 90, 360, 270},
                          {ItemKind::PageCount, "pages", 5500, 90, 360, 270}};
    d.detail.height = 500;
    d.detail.columns = columns;
    Item n{ItemKind::TextBox, "n", 30, 0, 1260, 270};
    n.field = "n";
    d.detail.items = {n, {ItemKind::Line, "rule", 45, 485, 3000, 0}};
    return d;
}

// Two fields, n and done; row i holds i, and done is true for i = 0, 3, 6 and so on, so row 3 is
// marked done and row 4 is not.
Rows numbered(int count) {
    Rows r;
    r.fields = {"n", "done"};
    for (int i = 0; i < count; ++i) {
        r.values.append({i, i % 3 == 0});
    }
    return r;
}

// Asks for pages from the first and returns a copy of the first placed item with this name and
// row, storing its page index in pageOut. It returns nullopt on no match and leaves pageOut as it
// was. Each doc.page call places that page and runs the steps for it, and an item hidden by a step
// is not placed, so it is not found.
std::optional<Placed> rowItem(const Document& doc, int row, const QString& name, int* pageOut) {
    for (int p = 0; p < doc.pageCount(); ++p) {
        const Page page = doc.page(p);
        for (const Placed* item : page.named(name)) {
            if (item->row == row) {
                *pageOut = p;
                return *item;
            }
        }
    }
    return std::nullopt;
}

// One text box of the given size holding field "t".
Definition oneBox(int width, int height, double size, Qt::Alignment align = Qt::AlignLeft) {
    Definition d;
    d.page.paper = QPageSize::A4;
    // The band is at least 300 twips high even when the box is lower.
    d.detail.height = std::max(height, 300);
    Item t{ItemKind::TextBox, "t", 100, 0, width, height};
    t.field = "t";
    t.size = size;
    t.align = align;
    d.detail.items = {t};
    return d;
}

// Drops white space, the ideographic space and the line separator, so broken lines can be compared
// with the value whatever blanks the breaking added or removed.
QString withoutBlanks(QString s) {
    s.remove(QRegularExpression(QStringLiteral("[\\s\\x{3000}\\x{2028}]")));
    return s;
}

// Returns only the tool's standard output and waits at most 30 seconds; a tool that is missing or
// fails gives little or nothing, so the callers' contains() checks fail.
QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data adds the rows that the slot of
// the same name reads with QFETCH, one run per row.
class TstReport : public QObject {
    Q_OBJECT
private slots:
    void layout_data();
    void layout();
    void pageNumbersAndCount();
    void longPageCountPrintsWhole();
    void stepsSetTextsAndHideItems();
    void pdfReadBack();
    void pdfUnwritablePathIsNamed();
    void missingPrinterIsReported();
    void previewPagesAndSaves();
    void textFitsItsBox_data();
    void textFitsItsBox();
    void printsOnThePrintersPaper_data();
    void printsOnThePrintersPaper();
};

// A4 portrait is 11906 × 16838 twips: the body runs from 1600 to 16438,
// room for 29 lines of 500.
void TstReport::layout_data() {
    // probe is the row whose n box is looked for (-1: none); page and at are where that box must
    // land, in twips.
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("probe");
    QTest::addColumn<int>("page");
    QTest::addColumn<QPoint>("at");
    // Row 0 starts at the body top, 600 margin + 1000 header = 1600, and at x 900 margin + 30 =
    // 930.
    QTest::newRow("first row under the header") << 3 << 1 << 1 << 0 << 0 << QPoint(930, 1600);
    QTest::newRow("third row") << 3 << 1 << 1 << 2 << 0 << QPoint(930, 2600);
    // Row 28 is 28 × 500 below the body top, 1600 + 14000 = 15600; its band ends at 16100, and a
    // 30th band would end at 16600, past 16438.
    QTest::newRow("last line of a page") << 29 << 1 << 1 << 28 << 0 << QPoint(930, 15600);
    QTest::newRow("one row more opens page 2") << 30 << 1 << 2 << 29 << 1 << QPoint(930, 1600);
    // Two columns of 5303 twips each: across first, then down.
    QTest::newRow("two columns: second row right") << 4 << 2 << 1 << 1 << 0 << QPoint(6233, 1600);
    QTest::newRow("two columns: third row left, down")
        << 4 << 2 << 1 << 2 << 0 << QPoint(930, 2100);
    // Rows 0 to 57 fill page 1 at 29 lines × 2 columns, so row 58 opens page 2 at its top left.
    QTest::newRow("two columns: 58 per page") << 59 << 2 << 2 << 58 << 1 << QPoint(930, 1600);
    // With no rows one page is still made, with its header and no detail.
    QTest::newRow("no rows: one page") << 0 << 1 << 1 << -1 << 0 << QPoint();
}

void TstReport::layout() {
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(int, pages);
    QFETCH(int, probe);
    QFETCH(int, page);
    QFETCH(QPoint, at);
    const Document doc = layOut(smallReport(columns), numbered(rows));
    // The paper is given in twips, width first.
    QCOMPARE(doc.paper, QSize(11906, 16838));
    QCOMPARE(doc.pageCount(), pages);
    // Every page carries its header at the top margin.
    for (int i = 0; i < doc.pageCount(); ++i) {
        const Page p = doc.page(i);
        QCOMPARE(p.named("title").size(), 1);
        QCOMPARE(p.named("title").front()->rect, QRect(900, 600, 1365, 360));
    }
    // For probe -1 the only detail check is that the empty report places no n box.
    if (probe < 0) {
        QVERIFY(doc.page(0).named("n").isEmpty());
        return;
    }
    int onPage = -1;
    const std::optional<Placed> n = rowItem(doc, probe, "n", &onPage);
    QVERIFY(n);
    QCOMPARE(onPage, page);
    QCOMPARE(n->rect.topLeft(), at);
    // The box text is its row's value of field n as a string.
    QCOMPARE(n->text, QString::number(probe));
    // The rule keeps its place within the band.
    const std::optional<Placed> rule = rowItem(doc, probe, "rule", &onPage);
    QVERIFY(rule);
    QCOMPARE(rule->rect.topLeft(), at + QPoint(15, 485));
    // Counting n boxes over every page shows that no row was dropped or placed twice.
    int placedRows = 0;
    for (int i = 0; i < doc.pageCount(); ++i) {
        placedRows += doc.page(i).named("n").size();
    }
    QCOMPARE(placedRows, rows);
}

void TstReport::pageNumbersAndCount() {
    const Document doc = layOut(smallReport(1), numbered(70)); // 29 + 29 + 12
    QCOMPARE(doc.pageCount(), 3);
    for (int p = 0; p < 3; ++p) {
        const Page page = doc.page(p);
        QCOMPARE(page.named("page").front()->text, QString::number(p + 1));
        QCOMPARE(page.named("pages").front()->text, QStringLiteral("3"));
    }
    // Landscape turns the paper: A4 across holds fewer lines.
    Definition wide = smallReport(1);
    wide.page.orientation = QPageLayout::Landscape;
    // Across, the body runs from 1600 to 11906 − 400 = 11506, room for 9906 / 500 = 19 lines, so
    // 70 rows need four pages.
    const Document across = layOut(wide, numbered(70));
    // Landscape swaps width and height.
    QCOMPARE(across.paper, QSize(16838, 11906));
    QCOMPARE(across.pageCount(), 4); // 19 lines a page
}

void TstReport::longPageCountPrintsWhole() {
    // 1,001 pages: four digits in a box made for three.
    const Document doc = layOut(smallReport(1), numbered(29 * 1000 + 1));
    QCOMPARE(doc.pageCount(), 1001);
    const double dpi = 144;
    // Renders the first page to an image at 144 dots per inch; px turns twips into pixels at that
    // resolution.
    const QImage image = renderPage(doc, 0, dpi);
    const Placed* pages = doc.page(0).named("pages").front();
    auto px = [dpi](int twips) { return qRound(twips * dpi / kTwipsPerInch); };
    // Ink to the right of the box: the last digit is there.
    int inked = 0;
    // Scans a strip from just past the box's last column to 399 twips beyond it, over the box's
    // height; a pixel darker than mid-gray counts as ink, so a count clipped at the box would
    // leave none.
    for (int x = px(pages->rect.right() + 1); x < px(pages->rect.right() + 400); ++x) {
        for (int y = px(pages->rect.top()); y < px(pages->rect.bottom()); ++y) {
            inked += qGray(image.pixel(x, y)) < 128;
        }
    }
    QVERIFY2(inked > 0, "the page count lost its last digit");
}

void TstReport::stepsSetTextsAndHideItems() {
    Definition d = smallReport(1);
    d.detail.items.append({ItemKind::TextBox, "done", 5000, 0, 360, 270});
    int headers = 0;
    // The header step counts its calls so the test can see when it runs.
    d.pageHeaderStep = [&](Band& header) {
        ++headers;
        header.item("title")->text = QStringLiteral("見出し");
    };
    d.detailStep = [](Band& band, const Row& row) {
        band.item("done")->text = row.value("done").toBool() ? QStringLiteral("済") : QString();
        // The n text already holds the row's value when the step runs, so the prefix gives No.4.
        band.item("n")->text = QStringLiteral("No.") + band.item("n")->text;
        if (row.value("n").toInt() == 4) {
            band.item("rule")->visible = false;
        }
    };
    // 400 rows at 29 a page: 13 full pages hold 377, and the last 23 rows make page 14.
    const Document doc = layOut(d, numbered(400));
    // Pages are placed when asked for: the steps run for those pages only.
    QCOMPARE(doc.pageCount(), 14);
    QCOMPARE(headers, 0);
    QCOMPARE(doc.page(13).named("title").front()->text, QStringLiteral("見出し"));
    // Only page 14 has been asked for, so the header step has run once.
    QCOMPARE(headers, 1);
    int page = -1;
    // rowItem asks for page 1, where rows 3 to 5 lie, so their detail steps run then; row 3 has
    // done true, row 4 false.
    QCOMPARE(rowItem(doc, 3, "done", &page)->text, QStringLiteral("済"));
    QCOMPARE(rowItem(doc, 4, "done", &page)->text, QString());
    QCOMPARE(rowItem(doc, 4, "n", &page)->text, QStringLiteral("No.4"));
    // Row 4's hidden rule is not placed at all, while row 5 keeps its own.
    QVERIFY(!rowItem(doc, 4, "rule", &page));
    QVERIFY(rowItem(doc, 5, "rule", &page));
}

void TstReport::pdfReadBack() {
    QTemporaryDir dir;
    Definition d = smallReport(1);
    d.page.orientation = QPageLayout::Landscape;
    d.detailStep = [](Band& band, const Row& row) {
        if (row.value("n").toInt() == 25) {
            band.item("n")->text = QStringLiteral("着信二十五");
        }
    };
    // 19 + 19 + 7 rows make three pages; page 2 holds rows 19 to 37.
    const Document doc = layOut(d, numbered(45)); // 19 a page: row 25 on page 2
    QCOMPARE(doc.pageCount(), 3);
    const QString path = dir.filePath("out.pdf");
    QString error;
    QVERIFY2(writePdf(doc, path, &error), qPrintable(error));
    // pdfinfo reports the page count, the page size and the document's metadata, where the report
    // title is expected.
    const QString info = run("pdfinfo", {path});
    QVERIFY2(info.contains(QRegularExpression("Pages:\\s+3\\n")), qPrintable(info));
    // Landscape A4 in points: 842 × 595.
    QVERIFY2(info.contains(QRegularExpression("Page size:\\s+842 x 595 pts")), qPrintable(info));
    QVERIFY(info.contains("テスト"));
    // -f and -l give the first and last page to extract, and - sends the text to standard output.
    const QString page2 = run("pdftotext", {"-f", "2", "-l", "2", path, "-"});
    QVERIFY2(page2.contains("着信二十五"), qPrintable(page2));
    QVERIFY(page2.contains("一覧"));
    const QString page1 = run("pdftotext", {"-f", "1", "-l", "1", path, "-"});
    QVERIFY(!page1.contains("着信二十五"));
    // Page 1 ends with row 18, the 19th row.
    QVERIFY(page1.contains("18"));
}

void TstReport::pdfUnwritablePathIsNamed() {
    QTemporaryDir dir;
    // The folders under the temporary directory do not exist, so the write fails and error holds
    // the path itself.
    const QString path = dir.filePath("no/such/folder/out.pdf");
    QString error;
    QVERIFY(!writePdf(layOut(smallReport(1), numbered(2)), path, &error));
    QCOMPARE(error, path);
    // An existing file that cannot be replaced stays as it was.
    const QString kept = dir.filePath("kept.pdf");
    QFile f(kept);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("old");
    f.close();
    QDir(dir.path()).mkdir("ro");
    // Leaves the folder readable and searchable for its owner only.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    // A superuser still sees the folder as writable, so the check on the kept file runs only when
    // the permission takes effect.
    const bool root = QFileInfo(dir.path()).isWritable();
    if (!root) {
        QVERIFY(!writePdf(layOut(smallReport(1), numbered(2)), kept, &error));
        QCOMPARE(error, kept);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("old"));
    }
    // Write permission is given back so the temporary directory can be removed.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TstReport::missingPrinterIsReported() {
    // Message boxes are scripted so that each one shown can be read back through asked().
    ui::MessageBoxes::script();
    // setUp() returns a reference to the printer set-up hook; the old hook is kept and put back at
    // the end so later tests get it.
    auto saved = Printing::setUp();
    // When set-up returns false, printDocument returns false after exactly one message, the
    // no-printer text.
    Printing::setUp() = [](QPrinter&, QString*) { return false; };
    QVERIFY(!printDocument(layOut(smallReport(1), numbered(2)), nullptr, false));
    QCOMPARE(ui::MessageBoxes::asked().size(), 1);
    QCOMPARE(ui::MessageBoxes::asked().front().text,
             QStringLiteral("プリンタがありません。プリンタの設定を確認してください。"));
    // A printer that fails while printing names itself.
    ui::MessageBoxes::clearAsked();
    // Here set-up succeeds but the printer writes a PDF into a folder that does not exist, so the
    // failure comes while printing.
    Printing::setUp() = [](QPrinter& printer, QString*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName("/no/such/folder/x.pdf");
        return true;
    };
    QVERIFY(!printDocument(layOut(smallReport(1), numbered(2)), nullptr, false));
    QCOMPARE(ui::MessageBoxes::asked().size(), 1);
    QVERIFY(ui::MessageBoxes::asked().front().text.contains(
        QStringLiteral(" に印刷できませんでした。")));
    Printing::setUp() = saved;
    ui::MessageBoxes::unscript();
}

void TstReport::previewPagesAndSaves() {
    QTemporaryDir dir;
    ui::MessageBoxes::script();
    // 300 rows at 29 a page: 10 full pages hold 290, and the last 10 rows make page 11.
    auto* p = Preview::open(layOut(smallReport(1), numbered(300))); // 11 pages
    // The preview deletes itself when closed and is not modal.
    QVERIFY(p->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(!p->isModal());
    QCOMPARE(p->currentPage(), 0);
    // Page index 0 is shown as 1 / 11, and 前 is off on the first page.
    QCOMPARE(p->findChild<QLabel*>("lblPage")->text(), QStringLiteral("1 / 11"));
    QVERIFY(!p->findChild<vx::VxCmdBtn*>("cmd前")->isEnabled());
    p->findChild<vx::VxCmdBtn*>("cmd最後")->DoClick();
    QCOMPARE(p->currentPage(), 10);
    // On the last page 次 is off, and 前 steps back one page.
    QVERIFY(!p->findChild<vx::VxCmdBtn*>("cmd次")->isEnabled());
    p->findChild<vx::VxCmdBtn*>("cmd前")->DoClick();
    QCOMPARE(p->currentPage(), 9);
    // Zoom: the page picture follows; fit width fills the viewport.
    p->setZoom(1.0);
    // The width at zoom 1.0 is the base for the doubling check; 2 pixels are allowed for rounding.
    const int actual = p->findChild<QLabel*>("PageImage")->width();
    p->setZoom(2.0);
    QVERIFY(qAbs(p->findChild<QLabel*>("PageImage")->width() - 2 * actual) <= 2);
    // fitWidth turns on width fitting, which the resizes below rely on.
    p->fitWidth();
    QVERIFY(p->fittingWidth());
    auto* area = p->findChild<QScrollArea*>("PageArea");
    QVERIFY(p->findChild<QLabel*>("PageImage")->width() <= area->viewport()->width());
    // It follows the window once it is laid out and when it is resized.
    p->resize(1400, 900);
    // QTRY_VERIFY retries until the new layout is done; a picture within 40 pixels of the
    // viewport's width counts as filling it.
    QTRY_VERIFY(p->findChild<QLabel*>("PageImage")->width() > area->viewport()->width() - 40);
    p->resize(700, 900);
    QTRY_VERIFY(p->findChild<QLabel*>("PageImage")->width() <= area->viewport()->width());
    QVERIFY(p->findChild<QLabel*>("PageImage")->width() > area->viewport()->width() - 40);

    // PDF保存: a cancel writes nothing; a chosen name gets its file; a
    // folder that cannot be written is named in a message.
    const QString path = dir.filePath("一覧");
    // The three dialog answers are used in order: an empty name, a name without .pdf, and a file
    // in a folder that does not exist.
    ui::FileDialogs::script({"", path, dir.filePath("none/x.pdf")});
    auto* save = p->findChild<vx::VxCmdBtn*>("cmdPDF");
    save->DoClick();
    // The empty answer writes nothing.
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    save->DoClick();
    // .pdf is added to a name chosen without it, and the file holds all 11 pages.
    QVERIFY(QFileInfo::exists(path + ".pdf"));
    QVERIFY(run("pdfinfo", {path + ".pdf"}).contains(QRegularExpression("Pages:\\s+11\\n")));
    QVERIFY(ui::MessageBoxes::asked().isEmpty());
    save->DoClick();
    QCOMPARE(ui::MessageBoxes::asked().size(), 1);
    QCOMPARE(ui::MessageBoxes::asked().front().text,
             dir.filePath("none/x.pdf") +
                 QStringLiteral(" に保存できませんでした。保存先を確認してください。"));
    // Each click asked one dialog, and the first was a save dialog.
    QCOMPARE(ui::FileDialogs::asked().size(), 3);
    QVERIFY(ui::FileDialogs::asked().front().save);
    ui::FileDialogs::unscript();
    ui::MessageBoxes::unscript();
    // The QPointer turns null once the preview is deleted; the deferred deletion is delivered here
    // by hand.
    QPointer<Preview> alive(p);
    p->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(alive.isNull());
}

// A text that does not fit its box breaks onto the lines the box is high
// enough for and shrinks, down to 6 pt and then narrower; it is never cut.
void TstReport::textFitsItsBox_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<double>("size");
    QTest::addColumn<int>("lines"); // 0: any
    QTest::addColumn<bool>("shrinks");
    QTest::addColumn<bool>("squeezed");
    const QString company = QStringLiteral("株式会社さくらインターナショナル東日本　御中");
    QTest::newRow("short: one line at its size")
        << QStringLiteral("山田商店") << QSize(3330, 270) << 12.0 << 1 << false << false;
    // 885 twips give room for two lines at 14.5 pt, so the name breaks once and keeps its size.
    QTest::newRow("label name: a second line, same size")
        << company << QSize(4545, 885) << 14.5 << 2 << false << false;
    // The same name in a box one line high must shrink to fit across.
    QTest::newRow("list name box of one line: smaller")
        << company << QSize(3330, 270) << 12.0 << 0 << true << false;
    QTest::newRow("label address: two lines")
        << QStringLiteral("北海道札幌市中央区北一条西二十丁目一番地三十五号　サンライズビル十二階")
        << QSize(4530, 450) << 11.5 << 0 << true << false;
    // The line end forces two lines, and both fit at 12 pt.
    QTest::newRow("memo with a line end keeps it")
        << QStringLiteral("月末締め\n翌月払い") << QSize(10050, 570) << 12.0 << 2 << false << false;
    // With no blank to break at, the address is split inside a word and still has to shrink.
    QTest::newRow("latin without blanks breaks anywhere")
        << QStringLiteral("sales.department.tokyo-branch@example-international-company.co.jp")
        << QSize(2325, 540) << 12.0 << 0 << true << false;
    // Even at the floor size 300 characters do not fit in one 270-twip line, so the text is also
    // narrowed.
    QTest::newRow("far too long: narrower at the floor")
        << QString(300, QChar(0x9577)) << QSize(10050, 270) << 12.0 << 0 << true << true;
}

void TstReport::textFitsItsBox() {
    QFETCH(QString, text);
    QFETCH(QSize, box);
    QFETCH(double, size);
    QFETCH(int, lines);
    QFETCH(bool, shrinks);
    QFETCH(bool, squeezed);
    Rows rows;
    rows.fields = {"t"};
    rows.values.append({text});
    const Document doc = layOut(oneBox(box.width(), box.height(), size), rows);
    const Page page = doc.page(0);
    const Placed* p = page.named("t").front();
    // Fitting changes the lines, the size and the squeeze, never the box.
    QCOMPARE(p->rect.size(), box);
    QCOMPARE(p->text, text); // the value itself is untouched
    // Every character is there, in order.
    QCOMPARE(withoutBlanks(p->lines.join(QString())), withoutBlanks(text));
    if (lines > 0) {
        QCOMPARE(p->lines.size(), lines);
    }
    // shrinks is true exactly when the chosen size is below the item's own.
    QCOMPARE(p->size < size, shrinks);
    QVERIFY(p->size >= kFloorPoints);
    // A squeeze below 1.0 narrows the text; only the floor row expects it.
    QCOMPARE(p->squeeze < 1.0, squeezed);
    // Each line fits across, and the lines fit down (one line at least).
    const QFontMetricsF metrics(reportFont(p->font, p->size, p->bold));
    for (const QString& line : p->lines) {
        QVERIFY2(metrics.horizontalAdvance(line) * p->squeeze <= box.width(), qPrintable(line));
    }
    // A single line may be taller than its box; two or more must fit its height together.
    QVERIFY(p->lines.size() == 1 ||
            p->lines.size() * lineHeight(p->font, p->size, p->bold) <= box.height());
}

// Reports without a paper of their own print on the printer's paper, and
// again on the one picked in the print dialog; labels keep their A4 sheet.
void TstReport::printsOnThePrintersPaper_data() {
    QTest::addColumn<bool>("fixedA4");
    QTest::addColumn<int>("printerPaper"); // QPageSize::PageSizeId
    QTest::addColumn<int>("picked");       // -1: no dialog
    QTest::addColumn<QSize>("points");
    QTest::addColumn<int>("pages");
    // 45 rows: A4 holds 29 a page, Letter 27, A5 19.
    QTest::newRow("printer's Letter")
        << false << int(QPageSize::Letter) << -1 << QSize(612, 792) << 2;
    // A5 is as high as A4 is wide, 595 pt, so 19 lines a page and three pages.
    QTest::newRow("printer's A5") << false << int(QPageSize::A5) << -1 << QSize(420, 595) << 3;
    QTest::newRow("A5 picked in the dialog")
        << false << int(QPageSize::A4) << int(QPageSize::A5) << QSize(420, 595) << 3;
    QTest::newRow("A4 picked over Letter")
        << false << int(QPageSize::Letter) << int(QPageSize::A4) << QSize(595, 842) << 2;
    // A report with a fixed A4 sheet ignores both the printer's Letter and the A5 picked.
    QTest::newRow("labels stay on A4")
        << true << int(QPageSize::Letter) << int(QPageSize::A5) << QSize(595, 842) << 2;
}

void TstReport::printsOnThePrintersPaper() {
    QFETCH(bool, fixedA4);
    QFETCH(int, printerPaper);
    QFETCH(int, picked);
    QFETCH(QSize, points);
    QFETCH(int, pages);
    QTemporaryDir dir;
    const QString path = dir.filePath("printed.pdf");
    Definition d = smallReport(1);
    // Without a paper of its own the report takes the printer's; smallReport's A4 stays only for
    // the labels row.
    if (!fixedA4) {
        d.page.paper.reset();
    }
    // Laid out for the screen on A4, as a preview with no printer is.
    const Document shown = layOut(d, numbered(45));
    // On A4, 29 + 16 rows make two pages.
    QCOMPARE(shown.pageCount(), 2);
    auto savedSetUp = Printing::setUp();
    auto savedDialog = Printing::chooseInDialog();
    // The set-up hook sends output to a PDF on the row's printer paper, so page size and count can
    // be read back.
    Printing::setUp() = [&](QPrinter& printer, QString*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setPageSize(QPageSize(QPageSize::PageSizeId(printerPaper)));
        return true;
    };
    QPageSize offered;
    // The dialog hook records the paper it was opened with and answers with the row's pick.
    Printing::chooseInDialog() = [&](QPrinter& printer, QWidget*) {
        offered = printer.pageLayout().pageSize();
        printer.setPageSize(QPageSize(QPageSize::PageSizeId(picked)));
        return true;
    };
    ui::MessageBoxes::script();
    // The dialog is used only when a paper is picked; the A5 rows print three pages from this
    // two-page document, so printing lays the report out again for the printer's paper.
    const bool printed = printDocument(shown, nullptr, picked >= 0);
    // The hooks are put back before any check that could end the test early.
    Printing::setUp() = savedSetUp;
    Printing::chooseInDialog() = savedDialog;
    QVERIFY(ui::MessageBoxes::asked().isEmpty());
    ui::MessageBoxes::unscript();
    QVERIFY(printed);
    if (picked >= 0) {
        // The dialog opens on the printer's paper, or on the labels' A4.
        QCOMPARE(offered.id(), fixedA4 ? QPageSize::A4 : QPageSize::PageSizeId(printerPaper));
    }
    const QString info = run("pdfinfo", {path});
    const QRegularExpressionMatch m =
        QRegularExpression("Page size:\\s+([\\d.]+) x ([\\d.]+) pts").match(info);
    QVERIFY2(m.hasMatch(), qPrintable(info));
    // pdfinfo may print fractions of a point, so both sides are rounded.
    QCOMPARE(QSize(qRound(m.captured(1).toDouble()), qRound(m.captured(2).toDouble())), points);
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages))),
             qPrintable(info));
    // The last row prints, on the last page.
    const QString last =
        run("pdftotext", {"-f", QString::number(pages), "-l", QString::number(pages), path, "-"});
    // Row 44 is the 45th and last row.
    QVERIFY2(last.contains("44"), qPrintable(last));
    // Without a printer the preview's paper is A4, and so is a PDF.
    if (QPrinterInfo::defaultPrinter().isNull()) {
        QCOMPARE(defaultPrinterPaper().id(), QPageSize::A4);
    }
    // layOut's third argument gives the paper; a fixed A4 report keeps A4 instead.
    const Document onLetter = layOut(d, numbered(45), QPageSize(QPageSize::Letter));
    QCOMPARE(onLetter.pageSize.id(), fixedA4 ? QPageSize::A4 : QPageSize::Letter);
    QString error;
    // writePdf puts even the Letter layout on an A4 sheet of 595 × 842 points.
    QVERIFY(writePdf(onLetter, dir.filePath("saved.pdf"), &error));
    const QString saved = run("pdfinfo", {dir.filePath("saved.pdf")});
    QVERIFY2(saved.contains(QRegularExpression("Page size:\\s+595 x 842 pts")), qPrintable(saved));
}

QTEST_MAIN(TstReport)
#include "tst_report.moc"
