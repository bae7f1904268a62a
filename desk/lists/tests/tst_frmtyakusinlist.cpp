// The call list over temporary copies of the shipped files with a few calls,
// its boxes answered by script and its printer replaced by a PDF file.

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QTableView>
#include <QTest>

#include "calldesk/datebox.h"
#include "calldesk/frmcti.h"
#include "controls/button/vxcmdbtn.h"
#include "core/handover.h"
#include "core/lookups.h"
#include "core/pagedtablemodel.h"
#include "core/settings.h"
#include "core/startup.h"
#include "core/tests/testfiles.h"
#include "core/upgrade.h"
#include "kanafinder/clsgojuren.h"
#include "lists/frmtyakusinlist.h"
#include "lists/report/output.h"
#include "lists/report/preview.h"
#include "lists/rpttyakusin.h"
#include "masters/hint.h"
#include "ui/screens.h"
#include "ui/showmsg.h"

using desk::FrmTyakusinList;

namespace {

// Tests the call list screen end to end against temporary copies of the data and work databases,
// seeded with the six calls below. Each case builds a ListFixture. The fixture seeds the tables,
// starts the core, scripts the message boxes, pins today to 2001-03-31 and creates the screen. The
// case then drives named controls by setting text or pressing command buttons, and reads results
// from the list model, the databases, the handover record, the screen history or preview
// documents. The fixture's destructor undoes those global changes, so every case must build its
// own fixture before touching core state. Data-driven cases pair a _data function with a body that
// takes each row through QFETCH.
QDateTime at(int y, int m, int d, int h = 0, int n = 0, int s = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, n, s));
}

// One seeded row of 着信履歴. The QVariant members let a call leave staff, purpose or done empty with
// a null QVariant, as calls 3, 4 and 6 do.
struct Call {
    int code; // stands for the call in the tests
    QDateTime when;
    QString name;
    QVariant staff;
    QVariant purpose1;
    QString memo;
    QVariant done;
};

// Calls 2 and 3 share one moment; 3 and 6 have never been marked done.
const QList<Call> kCalls = {
    {1, at(2001, 3, 31, 23, 59, 59), "A社", "山田", "見積", "50%引きの件", true},
    {2, at(2001, 3, 20, 12), "O'Brien", "鈴木", "苦情", "[至急]折返し", false},
    {3, at(2001, 3, 20, 12), "A社", "鈴木", QVariant(), "お礼", QVariant()},
    {4, at(2001, 3, 1), "A社", QVariant(), QVariant(), "500円", false},
    {5, at(2001, 2, 28, 23, 59, 59), "A社", "山田", QVariant(), "50 percent", true},
    {6, at(2000, 12, 31, 9), "名称未登録", QVariant(), QVariant(), "AB*C", QVariant()},
};

// Owns the temporary files and the screen under test. The destructor body resets list itself, so
// the screen is gone before shutDown runs, and the files outlive the shut-down core because
// members are destroyed after the body.
struct ListFixture {
    TestFiles files;
    std::unique_ptr<FrmTyakusinList> list;

    // nengo is written to 自社情報.年号. 西暦 gives dates like 2001年02月16日, and 和暦 gives the 平成 and H13
    // forms that eraDatesInTheReport checks.
    explicit ListFixture(const QString& nengo = "西暦") {
        {
            auto data = files.data();
            auto work = files.work();
            core::createNewTable(*data, *work);
            QVERIFY(data->execute("update 自社情報 set 年号 = ?", {nengo}));
            // Staff 01 becomes 山田 with cnt 2 and 02 becomes 鈴木 with cnt 1.
            // opensEmptyWithItsControls expects 鈴木 listed before 山田.
            QVERIFY(data->execute(
                "update コードマスタ set sname = '山田', cnt = 2 where kcode = '担当' "
                "and code = '01'"));
            QVERIFY(data->execute(
                "update コードマスタ set sname = '鈴木', cnt = 1 where kcode = '担当' "
                "and code = '02'"));
            // Every call gets the same phone number. A failed insert aborts the whole run with the
            // database's last error, so no case runs on a partial log.
            for (const Call& c : kCalls) {
                if (!data->execute("insert into 着信履歴 (日付, code, 名称, 電話番号, 担当, 用件1, "
                                   "用件メモ, 済) values (?, ?, ?, '0312345678', ?, ?, ?, ?)",
                                   {c.when, c.code, c.name, c.staff, c.purpose1, c.memo, c.done})) {
                    qFatal("%s", qPrintable(data->lastError()));
                }
            }
        }
        QString error;
        // startUp reports its reason through error, and a failed start also aborts the run.
        if (!core::startUp(files.paths, &error)) {
            qFatal("%s", qPrintable(error));
        }
        // Message boxes are scripted from here on. Cases that need a particular answer script
        // again, as with {true} or {false} before a delete.
        ui::MessageBoxes::script();
        // Pins the screen's today to 2001-03-31. A hand-over period then runs from 2001-03-01 to
        // 2001-03-31, and the print date is 2001年03月31日.
        FrmTyakusinList::today() = [] { return QDate(2001, 3, 31); };
        // The handover record and screen history are global. Cases read HandOverCode, HandOverName
        // and entry(0) as outputs, so they start empty.
        core::handOver() = {};
        core::screenHistory().clear();
        // The screen is created last, after the core is up and today is pinned.
        list = std::make_unique<FrmTyakusinList>();
    }
    ~ListFixture() {
        list.reset();
        // Preview windows are top-level and outlive the screen, so they are deleted here.
        // Otherwise a later case's preview() could return one left by this case.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<report::Preview*>(w)) {
                delete w;
            }
        }
        ui::MessageBoxes::unscript();
        // Restores the real clock for anything run after the fixture.
        FrmTyakusinList::today() = [] { return QDate::currentDate(); };
        core::shutDown();
    }

    // Looks a control up by object name. A missing name aborts the run with that name instead of
    // handing a null pointer to the test.
    template <typename T> T* child(const char* name) const {
        T* w = list->findChild<T*>(QString::fromUtf8(name));
        if (!w) {
            qFatal("no control %s", name);
        }
        return w;
    }
    desk::DateBox* box(const char* name) const { return child<desk::DateBox>(name); }
    // Sets a control the way a user would leave it. An editable combo gets the text as typed. A
    // fixed combo selects the item with that text, and findText gives -1 (no selection) when none
    // matches. Any other name must be a line edit.
    void type(const char* name, const QString& value) const {
        if (auto* c = list->findChild<QComboBox*>(QString::fromUtf8(name))) {
            if (c->isEditable()) {
                c->setEditText(value);
            } else {
                c->setCurrentIndex(c->findText(value));
            }
        } else {
            child<QLineEdit>(name)->setText(value);
        }
    }
    void click(const char* name) const { child<vx::VxCmdBtn>(name)->DoClick(); }
    // The codes of the listed calls, in list order.
    QList<int> codes() const {
        QList<int> out;
        // Reads the code field row by row through listModel()->value, which takes a field name
        // rather than a column number.
        for (int i = 0; i < list->listModel()->rowCount(); ++i) {
            out << list->listModel()->value(i, "code").toInt();
        }
        return out;
    }
    QVariant listValue(int row, const char* field) const {
        return list->listModel()->value(row, QString::fromUtf8(field));
    }
    // Counts the rows still stored in 着信履歴, so deletions are checked against the log itself and
    // not only against the list.
    int logged() const { return core::dataDb()->scalar("select count(*) from 着信履歴").toInt(); }
    // Focus checks and real mouse events need the screen shown and active.
    void showActive() const {
        list->show();
        list->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(list.get()));
    }
    // Returns the first top-level Preview, or nullptr when none is open. With several open, the
    // order of topLevelWidgets decides which one is returned.
    report::Preview* preview() const {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* p = qobject_cast<report::Preview*>(w)) {
                return p;
            }
        }
        return nullptr;
    }
};

// Takes the list by value and returns it sorted, for comparisons where the list order is not under
// test.
QList<int> sorted(QList<int> l) {
    std::sort(l.begin(), l.end());
    return l;
}

// All texts of the placed items of one name on a page.
QStringList texts(const report::Page& page, const QString& name) {
    QStringList out;
    // Items come in the order page.named gives them. The 日付 and 済 checks read that order as row
    // order.
    for (const report::Placed* p : page.named(name)) {
        out << p->text;
    }
    return out;
}

} // namespace

// QTest runs each private slot as one case. A slot with a _data twin runs once per row added
// there, with a fresh fixture each time.
class TstFrmTyakusinList : public QObject {
    Q_OBJECT
private slots:
    void opensEmptyWithItsControls();
    void handOverFromTheDeskReadsAMonthBackPlusADay();
    void mainReadConditions_data();
    void mainReadConditions();
    void repeatedMomentLeavesTheDateEmpty();
    void search_data();
    void search();
    void monthStepping_data();
    void monthStepping();
    void deletesExactlyTheTickedCalls();
    void deleteWithoutTickOrDeclined();
    void printsTheSearchedRowsWithTheMainViewsHeader();
    void eraDatesInTheReport();
    void printerMissingOrFailing();
    void doubleClickHandsTheCallToTheDesk();
    void menuWithoutACurrentRowHandsNoCode();
    void theDeskOpensTheListForItsCustomer();
    void customerPickThroughTheKanaFinder_data();
    void customerPickThroughTheKanaFinder();
    void hintButtonOpensTheListsNote();
};

// Checks the fresh screen: empty list and date boxes, hidden search and print panels, then the
// staff combos before and after the search panel refills them.
void TstFrmTyakusinList::opensEmptyWithItsControls() {
    ListFixture f;
    QCOMPARE(f.list->windowTitle(), QStringLiteral("着信一覧"));
    QCOMPARE(f.list->listModel()->rowCount(), 0);
    QVERIFY(f.box("dt開始")->isEmpty() && f.box("dt終了")->isEmpty());
    QVERIFY(f.child<QWidget>("Cn検索条件")->isHidden());
    QVERIFY(f.child<QWidget>("SelEnt")->isHidden());
    // Staff at load: なし first, then the staff in display order.
    auto* staff = f.child<QComboBox>("cmb担当");
    // Three items: なし plus the two seeded staff.
    QCOMPARE(staff->count(), 3);
    QCOMPARE(staff->itemText(0), QStringLiteral("なし"));
    QCOMPARE(staff->itemText(1), QStringLiteral("鈴木"));
    // No staff is chosen at load, even though items exist.
    QCOMPARE(staff->currentText(), QString());
    // The search panel's refill replaces them without なし; the list-only
    // boxes take no typing.
    f.click("cmd集計条件");
    QVERIFY(!f.child<QWidget>("Cn検索条件")->isHidden());
    // After the refill, the main staff combo holds only the two staff, and the search staff combo
    // matches it.
    QCOMPARE(staff->count(), 2);
    QCOMPARE(f.child<QComboBox>("cmb担当検索")->count(), 2);
    QVERIFY(!f.child<QComboBox>("cmb担当検索")->isEditable());
    QVERIFY(!f.child<QComboBox>("cmbチェック検索")->isEditable());
    QCOMPARE(f.child<QComboBox>("cmbチェック検索")->count(), 2);
    QCOMPARE(f.child<QComboBox>("cmb顧客名検索")->currentText(), QString());
    // The previously read work table is emptied by a fresh load.
    QVERIFY(core::workDb()->execute("insert into w着信履歴 (code) values (9)"));
    // A second screen, built after the row was put into w着信履歴. Its empty list shows that loading
    // empties the work table. It is destroyed before the fixture because it was declared after it.
    FrmTyakusinList again;
    QCOMPARE(again.listModel()->rowCount(), 0);
}

// With today at 2001-03-31, a month back is 2001-02-28 and one day later is 2001-03-01. A社's calls
// in that period are 1, 3 and 4. Call 5 at 2001-02-28 23:59:59 falls outside.
void TstFrmTyakusinList::handOverFromTheDeskReadsAMonthBackPlusADay() {
    ListFixture f;
    core::handOver().HandOverName = "A社";
    // Activate takes the handed-over name, reads the list and clears HandOverName, so a second
    // Activate has nothing to read.
    f.list->Activate();
    QCOMPARE(*f.box("dt開始")->date(), QDate(2001, 3, 1));
    QCOMPARE(*f.box("dt終了")->date(), QDate(2001, 3, 31));
    QCOMPARE(f.child<QComboBox>("cmb顧客名")->currentText(), QStringLiteral("A社"));
    QCOMPARE(f.codes(), (QList<int>{1, 3, 4}));
    QVERIFY(core::handOver().HandOverName.isEmpty());
    // Without a name handed over, activation reads nothing.
    f.list->Clear着信履歴();
    f.list->Activate();
    QCOMPARE(f.list->listModel()->rowCount(), 0);
}

// Each row gives the main view's customer, period and staff, with the codes expected in list
// order. An invalid QDate leaves a box empty.
void TstFrmTyakusinList::mainReadConditions_data() {
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("staff");
    QTest::addColumn<QList<int>>("expected");
    const QDate none;
    QTest::newRow("whole log") << "" << QDate(2000, 1, 1) << QDate(2001, 12, 31) << ""
                               << QList<int>{1, 2, 3, 4, 5, 6};
    // The end date covers its whole day, so call 1 at 23:59:59 on 03-31 is in. Call 5 late on
    // 02-28 is before the start.
    QTest::newRow("period ends inclusive")
        << "" << QDate(2001, 3, 1) << QDate(2001, 3, 31) << "" << QList<int>{1, 2, 3, 4};
    // A start alone of 2001-03-20 keeps calls 1, 2 and 3, which fall on or after that day.
    QTest::newRow("only a start") << "" << QDate(2001, 3, 20) << none << "" << QList<int>{1, 2, 3};
    // An end alone of 2001-02-28 keeps call 5, late on that day, and call 6.
    QTest::newRow("only an end") << "" << none << QDate(2001, 2, 28) << "" << QList<int>{5, 6};
    QTest::newRow("staff なし is no condition")
        << "" << QDate(2001, 3, 1) << QDate(2001, 3, 31) << "なし" << QList<int>{1, 2, 3, 4};
    QTest::newRow("staff") << "" << QDate(2001, 3, 1) << QDate(2001, 3, 31) << "鈴木"
                           << QList<int>{2, 3};
    // A quote in the name is matched as text, so only call 2 is found.
    QTest::newRow("customer with a quote")
        << "O'Brien" << QDate(2000, 1, 1) << QDate(2001, 12, 31) << "" << QList<int>{2};
    // A* finds nothing: no name is literally A*, and the star does not widen the match.
    QTest::newRow("customer is no pattern")
        << "A*" << QDate(2000, 1, 1) << QDate(2001, 12, 31) << "" << QList<int>{};
}

void TstFrmTyakusinList::mainReadConditions() {
    QFETCH(QString, customer);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, staff);
    QFETCH(QList<int>, expected);
    ListFixture f;
    // The screen is shown and active so the focus can be checked after the read.
    f.showActive();
    f.type("cmb顧客名", customer);
    // An invalid date from the data row becomes nullopt, which leaves the box empty.
    f.box("dt開始")->setDate(from.isValid() ? std::optional(from) : std::nullopt);
    f.box("dt終了")->setDate(to.isValid() ? std::optional(to) : std::nullopt);
    f.type("cmb担当", staff);
    f.click("cmd読込");
    QList<int> got = f.codes();
    // Calls 2 and 3 share a moment: either may come first.
    if (got.indexOf(3) >= 0 && got.indexOf(2) == got.indexOf(3) + 1) {
        // The expected rows put 2 before 3. When 3 is read directly before 2, the two are swapped
        // back, and any other order is left to fail.
        got.swapItemsAt(got.indexOf(3), got.indexOf(2));
    }
    QCOMPARE(got, expected);
    // A successful read leaves the message label hidden, even when it finds no rows.
    QVERIFY(f.child<QLabel>("lblMsg")->isHidden());
    // Focus goes to the list when it has rows, else back to the name.
    QWidget* focus = QApplication::focusWidget();
    if (expected.isEmpty()) {
        // An editable combo may give focus to its line edit, so either widget counts.
        QVERIFY(focus == f.child<QComboBox>("cmb顧客名") ||
                focus == f.child<QComboBox>("cmb顧客名")->lineEdit());
    } else {
        QCOMPARE(focus, f.child<QTableView>("Grid明細"));
    }
}

// Reads March. Rows are newest first: call 1, then calls 2 and 3 at the same moment, then call 4.
// The second of the pair has a null 日付.
void TstFrmTyakusinList::repeatedMomentLeavesTheDateEmpty() {
    ListFixture f;
    f.box("dt開始")->setDate(QDate(2001, 3, 1));
    f.box("dt終了")->setDate(QDate(2001, 3, 31));
    f.click("cmd読込");
    QCOMPARE(f.list->listModel()->rowCount(), 4);
    // 日付 holds the day only, so call 1 at 23:59:59 shows midnight of 2001-03-31.
    QCOMPARE(f.listValue(0, "日付").toDateTime(), at(2001, 3, 31));
    QCOMPARE(f.listValue(1, "日付").toDateTime(), at(2001, 3, 20));
    QVERIFY(f.listValue(2, "日付").isNull());
    QCOMPARE(f.listValue(3, "日付").toDateTime(), at(2001, 3, 1));
    // Both calls keep their moment and time.
    QCOMPARE(f.listValue(2, "日付時間").toDateTime(), at(2001, 3, 20, 12));
    QCOMPARE(f.listValue(2, "時間").toString(), QStringLiteral("12:00:00"));
    QCOMPARE(f.listValue(0, "時間").toString(), QStringLiteral("23:59:59"));
    // Rows start unticked.
    QVERIFY(!f.listValue(0, "チェック").toBool());
    // Column 3 shows the day as yyyy/MM/dd under the 西暦 setting.
    const QModelIndex day = f.list->listModel()->index(0, 3);
    QCOMPARE(day.data().toString(), QStringLiteral("2001/03/31"));
}

// Each row fills the search panel's customer, staff, purpose, memo and check state, with the codes
// expected after sorting.
void TstFrmTyakusinList::search_data() {
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QString>("staff");
    QTest::addColumn<QString>("purpose1");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("check");
    QTest::addColumn<QList<int>>("expected");
    // These are the check combo's two choices. An empty check text leaves done and not-done calls
    // alike.
    const QString un = desk::kUncheckedCalls, done = desk::kCheckedCalls;
    QTest::newRow("no condition: every call") << ""
                                              << ""
                                              << ""
                                              << ""
                                              << "" << QList<int>{1, 2, 3, 4, 5, 6};
    QTest::newRow("customer") << "A社"
                              << ""
                              << ""
                              << ""
                              << "" << QList<int>{1, 3, 4, 5};
    QTest::newRow("customer with a quote") << "O'Brien"
                                           << ""
                                           << ""
                                           << ""
                                           << "" << QList<int>{2};
    QTest::newRow("staff") << ""
                           << "山田"
                           << ""
                           << ""
                           << "" << QList<int>{1, 5};
    QTest::newRow("purpose") << ""
                             << ""
                             << "苦情"
                             << ""
                             << "" << QList<int>{2};
    // The memo matches anywhere in the text: 礼 is inside お礼.
    QTest::newRow("memo anywhere") << ""
                                   << ""
                                   << ""
                                   << "礼"
                                   << "" << QList<int>{3};
    // % is taken literally. 50% finds call 1's 50%引きの件 and not call 5's 50 percent.
    QTest::newRow("memo 50% is literal") << ""
                                         << ""
                                         << ""
                                         << "50%"
                                         << "" << QList<int>{1};
    // Whether the brackets are read literally or as a set of characters, only call 2's memo holds
    // 至 or 急.
    QTest::newRow("memo [至急] is a class") << ""
                                            << ""
                                            << ""
                                            << "[至急]"
                                            << "" << QList<int>{2};
    // Only call 6's AB*C holds B followed by a star and C.
    QTest::newRow("memo with a star") << ""
                                      << ""
                                      << ""
                                      << "B*C"
                                      << "" << QList<int>{6};
    // A lone quote matches no memo, and the query still runs and yields an empty list.
    QTest::newRow("memo with a quote") << ""
                                       << ""
                                       << ""
                                       << "'"
                                       << "" << QList<int>{};
    // Not done takes calls whose 済 is null (3 and 6) as well as false (2 and 4).
    QTest::newRow("not done, never marked included") << ""
                                                     << ""
                                                     << ""
                                                     << "" << un << QList<int>{2, 3, 4, 6};
    QTest::newRow("done") << ""
                          << ""
                          << ""
                          << "" << done << QList<int>{1, 5};
    // Conditions combine. A社's calls 1, 3, 4 and 5 are cut down to the not-done 3 and 4.
    QTest::newRow("customer and not done") << "A社"
                                           << ""
                                           << ""
                                           << "" << un << QList<int>{3, 4};
}

void TstFrmTyakusinList::search() {
    QFETCH(QString, customer);
    QFETCH(QString, staff);
    QFETCH(QString, purpose1);
    QFETCH(QString, memo);
    QFETCH(QString, check);
    QFETCH(QList<int>, expected);
    ListFixture f;
    f.type("cmb顧客名", "O'Brien"); // the main view is neither read nor changed
    f.click("cmd集計条件");
    f.type("cmb顧客名検索", customer);
    f.type("cmb担当検索", staff);
    f.type("cmb用件1検索", purpose1);
    f.type("txt用件メモ検索", memo);
    // On the fixed check combo, an empty text selects index -1.
    f.type("cmbチェック検索", check);
    f.click("cmd読込検索");
    // Sorted here, because the newest-first order is checked separately below.
    QCOMPARE(sorted(f.codes()), expected);
    QCOMPARE(f.child<QComboBox>("cmb顧客名")->currentText(), QStringLiteral("O'Brien"));
    QVERIFY(f.box("dt開始")->isEmpty());
    // Newest first.
    for (int i = 1; i < f.codes().size(); ++i) {
        QVERIFY(f.listValue(i - 1, "日付時間").toDateTime() >=
                f.listValue(i, "日付時間").toDateTime());
    }
    // クリア of the panel empties its conditions.
    f.click("cmdクリア検索");
    QVERIFY(f.child<QLineEdit>("txt用件メモ検索")->text().isEmpty());
    QVERIFY(f.child<QComboBox>("cmbチェック検索")->currentText().isEmpty());
    QVERIFY(f.child<QComboBox>("cmb担当検索")->currentText().isEmpty());
}

// Each box moves by step months on its own, with the day clamped to the end of a shorter month.
void TstFrmTyakusinList::monthStepping_data() {
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<int>("step");
    QTest::addColumn<QDate>("newFrom");
    QTest::addColumn<QDate>("newTo");
    // February 2001 has no 31st, so 2001-03-31 back one month becomes 2001-02-28.
    QTest::newRow("back from the 31st") << QDate(2001, 3, 31) << QDate(2001, 3, 31) << -1
                                        << QDate(2001, 2, 28) << QDate(2001, 2, 28);
    // Each box moves by itself. 01-31 back goes to 2000-12-31, while 02-28 back goes to 01-28, not
    // to that month's end.
    QTest::newRow("back, each on its own") << QDate(2001, 1, 31) << QDate(2001, 2, 28) << -1
                                           << QDate(2000, 12, 31) << QDate(2001, 1, 28);
    QTest::newRow("forward clamps") << QDate(2001, 1, 31) << QDate(2001, 1, 31) << 1
                                    << QDate(2001, 2, 28) << QDate(2001, 2, 28);
    // 2000 is a leap year: 01-30 forward gives 02-29, and 03-31 forward gives 04-30.
    QTest::newRow("into a leap February") << QDate(2000, 1, 30) << QDate(2000, 3, 31) << 1
                                          << QDate(2000, 2, 29) << QDate(2000, 4, 30);
    // With the end box empty, neither box moves.
    QTest::newRow("one box empty: nothing")
        << QDate(2001, 3, 31) << QDate() << -1 << QDate(2001, 3, 31) << QDate();
}

void TstFrmTyakusinList::monthStepping() {
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(int, step);
    QFETCH(QDate, newFrom);
    QFETCH(QDate, newTo);
    ListFixture f;
    f.box("dt開始")->setDate(from);
    f.box("dt終了")->setDate(to.isValid() ? std::optional(to) : std::nullopt);
    // A negative step presses cmdMonBef, any other step cmdMonNext.
    f.click(step < 0 ? "cmdMonBef" : "cmdMonNext");
    QCOMPARE(f.box("dt開始")->date().value_or(QDate()), newFrom);
    QCOMPARE(f.box("dt終了")->date().value_or(QDate()), newTo);
    // With a box empty, stepping reads nothing. When the new period is 2001-02-28 alone, stepping
    // also read the list, and only call 5 falls on that day.
    if (!to.isValid()) {
        QCOMPARE(f.list->listModel()->rowCount(), 0); // not read either
    } else if (newFrom == QDate(2001, 2, 28)) {
        QCOMPARE(f.codes(), QList<int>{5});
    }
}

void TstFrmTyakusinList::deletesExactlyTheTickedCalls() {
    ListFixture f;
    // The main view gets March before the search, so the rebuild after the delete can be told
    // apart from the search result.
    f.box("dt開始")->setDate(QDate(2001, 3, 1));
    f.box("dt終了")->setDate(QDate(2001, 3, 31));
    // The list came from the search panel: every call.
    f.click("cmd集計条件");
    f.click("cmd読込検索");
    QCOMPARE(f.codes().size(), 6);
    auto* model = f.list->listModel();
    // columnOf turns the field name into the column that holds the tick.
    const int tick = model->columnOf("チェック");
    // The quoted name, and one of the two calls that share a moment.
    for (int row : {f.codes().indexOf(2), f.codes().indexOf(5)}) {
        // Ticks the rows through the model's check-state role.
        QVERIFY(model->setData(model->index(row, tick), Qt::Checked, Qt::CheckStateRole));
    }
    // The one confirmation is answered yes.
    ui::MessageBoxes::script({true});
    f.click("cmd削除");
    QCOMPARE(ui::MessageBoxes::asked().size(), 1);
    QCOMPARE(ui::MessageBoxes::asked().front().text,
             QStringLiteral("指定された着信履歴 を削除します。よろしいですか"));
    // Six seeded calls minus the two ticked ones leaves four.
    QCOMPARE(f.logged(), 4);
    QCOMPARE(core::dataDb()->scalar("select count(*) from 着信履歴 where code in (2, 5)").toInt(),
             0);
    // Call 3 at the same moment as call 2, but another name, stays.
    QCOMPARE(core::dataDb()->scalar("select count(*) from 着信履歴 where code = 3").toInt(), 1);
    // Rebuilt from the main view's period, not the search.
    QCOMPARE(sorted(f.codes()), (QList<int>{1, 3, 4}));
}

void TstFrmTyakusinList::deleteWithoutTickOrDeclined() {
    ListFixture f;
    f.click("cmd削除"); // empty list: nothing at all
    QVERIFY(ui::MessageBoxes::asked().isEmpty());
    f.box("dt開始")->setDate(QDate(2000, 1, 1));
    f.box("dt終了")->setDate(QDate(2001, 12, 31));
    f.click("cmd読込");
    // With rows but no tick, the screen asks for a row and deletes nothing.
    f.click("cmd削除");
    QCOMPARE(ui::MessageBoxes::asked().size(), 1);
    QCOMPARE(ui::MessageBoxes::asked().front().text,
             QStringLiteral("行が指定されていません。行指定してください。"));
    // cmd全選択 ticks all six rows in w着信履歴.
    f.click("cmd全選択");
    QCOMPARE(core::workDb()->scalar("select count(*) from w着信履歴 where チェック = True").toInt(),
             6);
    // This time the confirmation is answered no, so the log keeps all six calls.
    ui::MessageBoxes::script({false});
    f.click("cmd削除");
    QCOMPARE(f.logged(), 6);
    f.click("cmd全解除");
    QCOMPARE(core::workDb()->scalar("select count(*) from w着信履歴 where チェック = True").toInt(),
             0);
}

// The header shows the main view's conditions while the rows come from the search panel. The
// period and 山田 appear in the header, yet the rows are 鈴木's calls 2 and 3 from the whole log.
void TstFrmTyakusinList::printsTheSearchedRowsWithTheMainViewsHeader() {
    ListFixture f;
    f.type("cmb顧客名", "A社");
    f.type("cmb担当", "山田");
    f.box("dt開始")->setDate(QDate(2001, 2, 16));
    f.box("dt終了")->setDate(QDate(2001, 3, 15));
    f.click("cmd集計条件");
    f.type("cmb担当検索", "鈴木");
    f.click("cmd読込検索"); // calls 2 and 3
    // cmd印刷 only opens the SelEnt panel with three sub-buttons. The first one opens a preview and
    // hides the panel again.
    f.click("cmd印刷");
    QVERIFY(!f.child<QWidget>("SelEnt")->isHidden());
    auto subs = f.list->findChildren<vx::VxCmdBtn*>("cmd印刷サブ");
    QCOMPARE(subs.size(), 3);
    subs[0]->DoClick(); // ﾌﾟﾚﾋﾞｭｰ
    QVERIFY(f.child<QWidget>("SelEnt")->isHidden());
    report::Preview* p = f.preview();
    QVERIFY(p);
    const report::Document& doc = p->document();
    QCOMPARE(doc.orientation, QPageLayout::Landscape);
    QCOMPARE(doc.pageCount(), 1);
    const report::Page page = doc.page(0);
    // Header dates print as yyyy年MM月dd日 under 西暦, and the print date is the pinned today.
    QCOMPARE(texts(page, "txt期間開始"), QStringList{"2001年02月16日"});
    QCOMPARE(texts(page, "txt期間終了"), QStringList{"2001年03月15日"});
    QCOMPARE(texts(page, "txt顧客名"), QStringList{"A社"});
    QCOMPARE(texts(page, "txt担当"), QStringList{"山田"});
    QCOMPARE(texts(page, "txt印刷日"), QStringList{"2001年03月31日"});
    QCOMPARE(texts(page, "txtPage"), QStringList{"1"});
    QCOMPARE(texts(page, "txtPageCount"), QStringList{"1"});
    const QStringList names = texts(page, "名称");
    // Maps each name found to its call's code, so the check does not depend on which of the two
    // rows came first.
    QCOMPARE(sorted({names.indexOf("O'Brien") >= 0 ? 2 : 0, names.indexOf("A社") >= 0 ? 3 : 0}),
             (QList<int>{2, 3}));
    // The repeated moment prints no date; 済 only for done calls (none here).
    QCOMPARE(texts(page, "日付"), (QStringList{"01/03/20", ""}));
    QCOMPARE(texts(page, "済"), (QStringList{"", ""}));
    // Rows of 615 below a header of 1185 at the top margin of 600; left margin 900.
    const auto rows = page.named("名称");
    // 名称 sits at x 900 + 2415 = 3315 and y 600 + 1185 = 1785, and is 3060 wide and 270 high. The
    // second row starts 615 lower, at 2400.
    QCOMPARE(rows[0]->rect, QRect(900 + 2415, 600 + 1185, 3060, 270));
    QCOMPARE(rows[1]->rect.top(), 600 + 1185 + 615);
    // The rule under the first row lies at 600 + 1185 + 585 = 2370, 30 above the next row. It
    // starts at x 945, runs 15615 long and has zero height.
    QCOMPARE(page.named("lin罫線")[0]->rect, QRect(945, 600 + 1185 + 585, 15615, 0));

    // A done call prints 済.
    f.click("cmdクリア検索");
    f.type("cmbチェック検索", desk::kCheckedCalls);
    f.click("cmd読込検索");
    // SetPrnData(false) opens another preview directly, without the panel. The loop takes the
    // preview that is not p, whose page holds the done calls 1 and 5.
    f.list->SetPrnData(false);
    QStringList done;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* q = qobject_cast<report::Preview*>(w); q && q != p) {
            done = texts(q->document().page(0), "済");
        }
    }
    QCOMPARE(done, (QStringList{"済", "済"}));
}

// Under 和暦 the box shows 平成 13年02月16日. The header and rows use H13, the print date spells 平成13年,
// and the list shows H 13/03/01 with a space.
void TstFrmTyakusinList::eraDatesInTheReport() {
    ListFixture f("和暦");
    f.box("dt開始")->setDate(QDate(2001, 2, 16));
    f.box("dt終了")->setDate(QDate(2001, 3, 15));
    QCOMPARE(f.box("dt開始")->text(), QStringLiteral("平成 13年02月16日"));
    f.click("cmd読込");
    f.list->SetPrnData(false);
    const report::Page page = f.preview()->document().page(0);
    QCOMPARE(texts(page, "txt期間開始"), QStringList{"H13年02月16日"});
    QCOMPARE(texts(page, "txt期間終了"), QStringList{"H13年03月15日"});
    QCOMPARE(texts(page, "txt印刷日"), QStringList{"平成13年03月31日"});
    // The period 2001-02-16 to 2001-03-15 holds call 4 on 03-01 and call 5 on 02-28, newest first.
    QCOMPARE(texts(page, "日付"), (QStringList{"H13/03/01", "H13/02/28"}));
    QCOMPARE(f.list->listModel()->index(0, 3).data().toString(), QStringLiteral("H 13/03/01"));
}

void TstFrmTyakusinList::printerMissingOrFailing() {
    ListFixture f;
    QTemporaryDir dir;
    f.box("dt開始")->setDate(QDate(2000, 1, 1));
    f.box("dt終了")->setDate(QDate(2001, 12, 31));
    f.click("cmd読込");
    // Printing::setUp is a replaceable hook. The saved hook is put back after the second print.
    auto saved = report::Printing::setUp();
    // A setup that returns false yields one 印刷エラー box and leaves the list as it was.
    report::Printing::setUp() = [](QPrinter&, QString*) { return false; };
    f.list->SetPrnData(true);
    QCOMPARE(ui::MessageBoxes::asked().size(), 1);
    QCOMPARE(ui::MessageBoxes::asked().front().title, QStringLiteral("印刷エラー"));
    QCOMPARE(f.codes().size(), 6); // nothing else changes
    // A working printer gets every listed row, ticked or not.
    ui::MessageBoxes::clearAsked();
    const QString out = dir.filePath("printed.pdf");
    // This setup sends the printer's output to a PDF in the temporary directory.
    report::Printing::setUp() = [out](QPrinter& printer, QString*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out);
        return true;
    };
    f.list->SetPrnData(true);
    report::Printing::setUp() = saved;
    QVERIFY(ui::MessageBoxes::asked().isEmpty());
    QProcess text;
    // Extracts the PDF's text with an external tool. Names and memos from calls 1, 2 and 6 show
    // that rows from across the list were printed.
    text.start("pdftotext", {out, "-"});
    QVERIFY(text.waitForFinished(30000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(printed.contains("O'Brien") && printed.contains("50%引きの件") &&
                 printed.contains("名称未登録"),
             qPrintable(printed));
}

void TstFrmTyakusinList::doubleClickHandsTheCallToTheDesk() {
    ListFixture f;
    f.showActive();
    f.box("dt開始")->setDate(QDate(2001, 3, 1));
    f.box("dt終了")->setDate(QDate(2001, 3, 31));
    f.click("cmd読込");
    const int row = f.codes().indexOf(2);
    auto* grid = f.child<QTableView>("Grid明細");
    // Column 5 of the row is scrolled into view, and its center must lie inside the viewport, or
    // the clicks below would miss the cell.
    grid->scrollTo(f.list->listModel()->index(row, 5));
    const QRect cell = grid->visualRect(f.list->listModel()->index(row, 5));
    QVERIFY2(grid->viewport()->rect().contains(cell.center()),
             qPrintable(QString::number(cell.y())));
    // A double-click is a press, a release and the double-click itself.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    // The clicks also make that row current.
    QCOMPARE(f.list->currentRow(), row);
    const core::HandOver& h = core::handOver();
    // A double-click hands the row's code, name and call time to the desk and records this screen
    // in the history.
    QCOMPARE(h.HandOverCode, 2);
    QCOMPARE(h.HandOverName, QStringLiteral("O'Brien"));
    QCOMPARE(h.HandOverCallTime, at(2001, 3, 20, 12));
    QCOMPARE(core::screenHistory().entry(0), QStringLiteral("FrmTyakusinList"));
    // An unregistered caller's code 0 is handed as 0.
    f.list->setCurrentRow(f.codes().indexOf(4));
    // 77 is preset, so reading 4 afterwards shows that the menu wrote the current row's code.
    core::handOver().HandOverCode = 77;
    f.click("cmdメニュー");
    QCOMPARE(core::handOver().HandOverCode, 4);
}

// With no current row, cmdメニュー still writes a code, 0, over the preset 77, and still records this
// screen.
void TstFrmTyakusinList::menuWithoutACurrentRowHandsNoCode() {
    // A code left from an earlier hand-over that the desk has not applied.
    ListFixture f;
    f.showActive();
    core::handOver().HandOverCode = 77;
    QCOMPARE(f.list->currentRow(), -1);
    f.click("cmdメニュー");
    QCOMPARE(core::handOver().HandOverCode, 0);
    QCOMPARE(core::screenHistory().entry(0), QStringLiteral("FrmTyakusinList"));
}

// Drives the hand-over from the desk side. The fixture's own screen is dropped, the screen
// registry builds a new one when cmd着信一覧 is pressed, and Activate then reads A社's last month.
void TstFrmTyakusinList::theDeskOpensTheListForItsCustomer() {
    ListFixture f;
    f.list.reset();
    // The registry builds FrmTyakusinList on demand, so the desk's button gets a fresh screen.
    ui::screens().registerScreen("FrmTyakusinList", [] { return new FrmTyakusinList; });
    desk::FrmCti::activatedFlag() = false;
    auto desk = std::make_unique<desk::FrmCti>();
    auto* button = desk->findChild<vx::VxCmdBtn*>("cmd着信一覧");
    QVERIFY(button->isEnabled());
    desk->findChild<QComboBox*>("cmb顧客名")->setEditText("A社");
    button->DoClick();
    // Opening the list records the desk in the history.
    QCOMPARE(core::screenHistory().entry(0), QStringLiteral("FrmCti"));
    auto* list = static_cast<FrmTyakusinList*>(ui::screens().loaded("FrmTyakusinList"));
    QVERIFY(list && list->isVisible());
    list->Activate(); // what becoming the active window does
    QCOMPARE(list->findChild<QComboBox*>("cmb顧客名")->currentText(), QStringLiteral("A社"));
    QCOMPARE(list->listModel()->rowCount(), 3); // calls 1, 3 and 4 of the last month
    QCOMPARE(list->listModel()->value(0, "code").toInt(), 1);
    QVERIFY(core::handOver().HandOverName.isEmpty());
    // Windows are closed and the registry cleared before the fixture's destructor shuts the core
    // down.
    list->close();
    desk->close();
    desk.reset();
    ui::screens().clear();
}

void TstFrmTyakusinList::customerPickThroughTheKanaFinder_data() {
    QTest::addColumn<QString>("button"); // the finder's button pressed, empty: no data file
    QTest::addColumn<QString>("name");   // cmb顧客名 afterwards
    QTest::newRow("picked") << "cmd選択"
                            << "O'Brien";
    QTest::newRow("closed without a pick") << "cmd閉じる"
                                           << "A社";
    QTest::newRow("finder cannot open the data file") << ""
                                                      << "A社";
}

void TstFrmTyakusinList::customerPickThroughTheKanaFinder() {
    QFETCH(QString, button);
    QFETCH(QString, name);
    ListFixture f;
    // Two customers are added to 顧客マスタ with readings, and only O'Brien's reading starts with お.
    for (const auto& [code, customer, reading] :
         {std::tuple{8, "O'Brien", "おぶらいえん"}, {9, "A社", "えーしゃ"}}) {
        QVERIFY(core::dataDb()->execute(
            "insert into 顧客マスタ (code, 名称, ふりがな) values (?, ?, ?)",
            {code, QString::fromUtf8(customer), QString::fromUtf8(reading)}));
    }
    f.showActive();
    f.type("cmb顧客名", "A社");
    f.box("dt開始")->setDate(QDate(2001, 3, 1));
    f.box("dt終了")->setDate(QDate(2001, 3, 31));
    f.click("cmd読込");
    const QList<int> before = f.codes();
    QString named;
    // For the no-file row the data file is cut off before F3. cutOff returns a name that the error
    // box must contain.
    if (button.isEmpty()) {
        named = f.files.cutOff(f.files.paths.dataDb);
    }
    QStringList listed;
    bool shown = false;
    // The dialog script runs while the finder is open. It presses the お button, records column 1
    // of each row in Grid参照, then presses the button from the data row.
    ClsGojuren::dialogScript() = [&](QDialog& d) {
        shown = true;
        for (auto* b : d.findChildren<vx::VxCmdBtn*>("cmd50")) {
            if (b->caption() == "お") {
                b->DoClick();
            }
        }
        QAbstractItemModel* m = d.findChild<QTableView*>("Grid参照")->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            listed << m->index(r, 1).data().toString();
        }
        d.findChild<vx::VxCmdBtn*>(button)->DoClick();
    };
    // F3 presses 顧客 wherever the focus is.
    QTest::keyClick(f.child<QComboBox>("cmb担当"), Qt::Key_F3);
    // The script is cleared so that no later finder uses it.
    ClsGojuren::dialogScript() = nullptr;
    QCOMPARE(f.child<QComboBox>("cmb顧客名")->currentText(), name);
    // Picking a name fills the box without reading the list again.
    QCOMPARE(f.codes(), before); // the list is not read again
    if (button.isEmpty()) {
        // With the data file gone, the finder never shows, and exactly one box names the file.
        QVERIFY(!shown);
        QCOMPARE(ui::MessageBoxes::asked().size(), 1);
        QVERIFY2(ui::MessageBoxes::asked().front().text.contains(named),
                 qPrintable(ui::MessageBoxes::asked().front().text));
    } else {
        QCOMPARE(listed, QStringList{"O'Brien"});
        QVERIFY(ui::MessageBoxes::asked().isEmpty());
    }
}

void TstFrmTyakusinList::hintButtonOpensTheListsNote() {
    ListFixture f;
    auto* hintButton = f.child<vx::VxCmdBtn>("cmdHint");
    QVERIFY(hintButton->isEnabled());
    // Opens the hint window for this screen and button, whose labels show the form name, control
    // name and title.
    hintButton->DoClick();
    QWidget* hint = masters::hintWindow();
    QVERIFY(hint);
    QCOMPARE(hint->findChild<QLabel*>("lblFormName")->text(), QStringLiteral("FrmTyakusinList"));
    QCOMPARE(hint->findChild<QLabel*>("lblCtlName")->text(), QStringLiteral("cmdHint"));
    QCOMPARE(hint->findChild<QLabel*>("lblFormTitle")->text(), QStringLiteral("着信一覧"));
    // cmd編集 makes the contents editable, cmd登録 saves them after the scripted yes, and cmd閉じる
    // closes the window.
    hint->findChild<vx::VxCmdBtn*>("cmd編集")->DoClick();
    hint->findChild<QPlainTextEdit*>("txtContents")->setPlainText("削除の前に印刷する");
    ui::MessageBoxes::script({true});
    hint->findChild<vx::VxCmdBtn*>("cmd登録")->DoClick();
    hint->findChild<vx::VxCmdBtn*>("cmd閉じる")->DoClick();
    // Polls while processing events until hintWindow returns null.
    QTRY_VERIFY(!masters::hintWindow());
    // The note is stored in RbHint in the work database, keyed by form and control name.
    QCOMPARE(core::workDb()
                 ->scalar("select Contents from RbHint where FormName = 'FrmTyakusinList' and "
                          "CtlName = 'cmdHint'")
                 .toString(),
             QStringLiteral("削除の前に印刷する"));
}

// QTEST_MAIN creates the QApplication the widgets need and runs every private slot in turn.
QTEST_MAIN(TstFrmTyakusinList)
#include "tst_frmtyakusinlist.moc"
