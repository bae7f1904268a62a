// The desk on a real line: reports written by cidsim into a pseudo-terminal
// pair made by socat reach the open desk.

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <csignal>

#include "calldesk/tests/deskfixture.h"
#include "callerid/decoder.h"
#include "callerid/framing.h"
#include "callerid/sources/sippassword.h"
#include "callerid/tests/sippeers.h"

using core::db::Recordset;

namespace {

struct SocatPair {
    QTemporaryDir dir;
    QProcess socat;
    QString desk, adapter;
    bool start() {
        if (QStandardPaths::findExecutable("socat").isEmpty()) {
            return false;
        }
        desk = dir.filePath("desk-line");
        adapter = dir.filePath("adapter");
        socat.start("socat", {"pty,raw,echo=0,link=" + desk, "pty,raw,echo=0,link=" + adapter});
        for (int i = 0; i < 100 && !(QFileInfo::exists(desk) && QFileInfo::exists(adapter)); ++i) {
            QTest::qWait(20);
        }
        return QFileInfo::exists(adapter);
    }
    ~SocatPair() {
        socat.kill();
        socat.waitForFinished();
    }
};

void pointPortAt(const core::Paths& paths, const QString& device) {
    QFile conf(paths.dataDir + "ports.conf");
    conf.open(QIODevice::WriteOnly);
    conf.write(("1=" + device + "\n").toLocal8Bit());
}

bool simulate(const QString& device, const QStringList& caller,
              const QString& model = QStringLiteral("アロハPC1")) {
    QProcess sim;
    sim.start(BIN_DIR "/cidsim", QStringList{"--adapter", model, "--device", device} + caller);
    sim.waitForStarted();
    while (sim.state() != QProcess::NotRunning) {
        sim.waitForFinished(20);
        QCoreApplication::processEvents(); // the desk answers meanwhile
    }
    return sim.exitCode() == 0;
}

// A desk listening on one end of a socat pair; cidsim rings it from the
// other, as the adapter would.
struct RingingDesk {
    SocatPair pair;
    std::unique_ptr<DeskFixture> f;
    qint64 lastSecond = 0;

    bool start(const std::function<void(core::db::Database&)>& prepare = {}) {
        if (!pair.start()) {
            return false;
        }
        f = std::make_unique<DeskFixture>(prepare);
        pointPortAt(f->files.paths, pair.desk);
        f->open();
        return f->desk->lineStatus().isEmpty();
    }
    // Rings and waits until the desk has taken the call in: acknowledged
    // on the line (cidsim's answer), listed at the top and logged. Each call
    // rings in a second of its own.
    bool ring(const QStringList& caller, const QString& number) {
        while (QDateTime::currentSecsSinceEpoch() == lastSecond) {
            QTest::qWait(20);
        }
        const auto logged = [&] {
            return f->data()
                .scalar("select count(*) from 着信履歴 where 電話番号 = ?", {number})
                .toInt();
        };
        const int before = logged();
        const bool acknowledged = simulate(pair.adapter, caller);
        const bool taken = QTest::qWaitFor(
            [&] {
                return logged() > before &&
                       f->listShown(0, "電話番号") == callerid::shownNumber(number) &&
                       f->text("txtTEL") == callerid::shownNumber(number);
            },
            3000);
        lastSecond = QDateTime::currentSecsSinceEpoch();
        return acknowledged && taken;
    }
    // The box of the operation about to run is answered Yes only once the
    // caller has rung and been taken in; while it is open the panel must
    // show that caller already.
    void answerYesAfter(const QStringList& caller, const QString& number, const QString& shown,
                        bool& taken) {
        ui::MessageBoxes::script({true});
        ui::MessageBoxes::whileNextOpen([this, caller, number, shown, &taken] {
            taken = ring(caller, number) && f->text("cmb顧客名") == shown;
        });
    }
    int count(const QString& sql, const QVariantList& args = {}) const {
        return f->data().scalar(sql, args).toInt();
    }
};

} // namespace

class TestDeskLine : public QObject {
    Q_OBJECT
private slots:
    void reportsFromTheLineReachTheDesk() {
        SocatPair pair;
        if (!pair.start()) {
            QSKIP("socat is not installed");
        }
        DeskFixture f(
            [](core::db::Database& d) { addCustomer(d, 12, "回線の客", {"0312345678"}); });
        pointPortAt(f.files.paths, pair.desk);
        f.open();
        QVERIFY2(f.desk->lineStatus().isEmpty(), qPrintable(f.desk->lineStatus()));

        QVERIFY(simulate(pair.adapter, {"0312345678"}));
        QTRY_COMPARE_WITH_TIMEOUT(f.text("cmb顧客名"), QString("回線の客"), 3000);
        QCOMPARE(f.text("txt顧客コード"), "12");
        QTRY_COMPARE(f.data().scalar("select count(*) from 着信履歴 where code = 12").toInt(), 1);

        QTest::qWait(1100); // the next call in another second
        QVERIFY(simulate(pair.adapter, {"--withheld"}));
        QTRY_COMPARE_WITH_TIMEOUT(f.listShown(0, "電話番号"), QString("非通知"), 3000);
        QTest::qWait(1100);
        QVERIFY(simulate(pair.adapter, {"--public"}));
        QTRY_COMPARE_WITH_TIMEOUT(f.listShown(0, "電話番号"), QString("公衆電話"), 3000);
        QCOMPARE(f.text("cmb顧客名"), "名称未登録");
        QTRY_COMPARE(f.data().scalar("select count(*) from 着信履歴").toInt(), 3);
    }

    // A second call reported while the first is still being taken in (the
    // pointer nudge, the database work) is taken in as well: both listed and
    // logged, each with its own number and customer, soon after the second.
    void twoReportsThreeHundredMillisecondsApart() {
        DeskFixture f([](core::db::Database& d) { addCustomer(d, 12, "先の客", {"0312345678"}); });
        f.open();
        QVERIFY2(f.desk->lineStatus().isEmpty(), qPrintable(f.desk->lineStatus()));
        auto report = [](const QString& number) {
            return callerid::frameReport(callerid::models::kAlohaPc1, callerid::Caller::Number,
                                         number);
        };
        QElapsedTimer sinceSecond;
        QTimer::singleShot(300, [&] {
            f.pty.send(report("0698765432"));
            sinceSecond.start();
        });
        f.pty.send(report("0312345678"));
        QByteArray acks;
        auto logged = [&] {
            return f.data()
                .scalar("select count(*) from 着信履歴 where (電話番号 = '0312345678' and code = "
                        "12) or (電話番号 = '0698765432' and code = 0)")
                .toInt();
        };
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 5000 && (logged() < 2 || acks.count('\x06') < 2)) {
            QTest::qWait(10);
            acks += f.pty.receive(1);
        }
        QVERIFY(sinceSecond.isValid());
        const qint64 after = sinceSecond.elapsed();
        QCOMPARE(logged(), 2);
        QCOMPARE(acks, QByteArray(2, '\x06'));
        QVERIFY2(after < 2000,
                 qPrintable(QString("both logged %1 ms after the second").arg(after)));
        QCOMPARE(f.data().scalar("select count(*) from 着信履歴").toInt(), 2);
        QStringList listed;
        for (int row = 0; row < f.desk->listModel()->rowCount(); ++row) {
            listed << f.listValue(row, "電話番号").toString();
        }
        listed.sort();
        QCOMPARE(listed, (QStringList{"0312345678", "0698765432"}));
    }

    void callsOfUnregisteredCallersAskNothingAndKeepTheirCodes() {
        SocatPair pair;
        if (!pair.start()) {
            QSKIP("socat is not installed");
        }
        DeskFixture f(
            [](core::db::Database& d) { addCustomer(d, 12, "回線の客", {"0312345678"}); });
        pointPortAt(f.files.paths, pair.desk);
        f.open();
        QVERIFY2(f.desk->lineStatus().isEmpty(), qPrintable(f.desk->lineStatus()));
        const QList<QPair<QStringList, QString>> calls = {
            {{"0355556666"}, "0355556666"},
            {{"--withheld"}, "非通知"},
            {{"--public"}, "公衆電話"},
            {{"0312345678"}, "0312345678"},
        };
        for (const auto& [caller, shown] : calls) {
            QVERIFY(simulate(pair.adapter, caller));
            QTRY_COMPARE_WITH_TIMEOUT(f.listShown(0, "電話番号"), shown, 3000);
            QTest::qWait(1100); // the next call in another second
        }
        // Nothing stood in the way while the phone rang.
        QVERIFY2(ui::MessageBoxes::asked().isEmpty(),
                 qPrintable(ui::MessageBoxes::asked().value(0).text));
        QTRY_COMPARE(f.data().scalar("select count(*) from 着信履歴").toInt(), 4);

        f.desk->close();
        f.desk.reset();
        QCOMPARE(f.data().scalar("select count(*) from 着信履歴 where code is null").toInt(), 0);
        QCOMPARE(f.data().scalar("select count(*) from 着信履歴 where code = 0").toInt(), 3);
        QCOMPARE(f.data().scalar("select code from 着信履歴 where 電話番号 = '0312345678'").toInt(),
                 12);
        // Opened again in the same run: the list shows every call with its code.
        f.open();
        QCOMPARE(f.desk->listModel()->rowCount(), 4);
        for (int row = 0; row < 4; ++row) {
            QVERIFY(!f.listValue(row, "code").isNull());
            QCOMPARE(f.listValue(row, "code").toInt(), row == 0 ? 12 : 0);
        }
    }

    // ------------------------------------------------------------ a call while a box is open
    //
    // Each operation that asks acts on what the operator saw when it asked;
    // the call that rang meanwhile is taken in at once and shown afterwards.

    void aCallWhileATypedCustomerIsRegistered() {
        RingingDesk d;
        QVERIFY(d.start(
            [](core::db::Database& db) { addCustomer(db, 12, "回線の客", {"0312345678"}); }));
        DeskFixture& f = *d.f;
        QVERIFY(d.ring({"0355556666"}, "0355556666"));
        QCOMPARE(f.text("cmb顧客名"), "名称未登録");
        f.type("cmb顧客名", "新しい客");
        f.type("txt住所1", "大阪府");
        bool taken = false;
        d.answerYesAfter({"0312345678"}, "0312345678", "回線の客", taken);
        f.click("cmd登録");
        QVERIFY(taken);
        QCOMPARE(ui::MessageBoxes::asked().first().text, "新しい客 を登録します。よろしいですか");
        // The typed customer is stored with the first caller's number...
        QCOMPARE(d.count("select code from 顧客マスタ where 名称 = '新しい客'"), 13);
        QCOMPARE(f.data().scalar("select 住所1 from 顧客マスタ where code = 13").toString(),
                 "大阪府");
        QCOMPARE(d.count("select code from 電話番号 where 電話番号 = '0355556666'"), 13);
        QCOMPARE(d.count("select count(*) from 電話番号 where code = 13"), 1);
        QCOMPARE(d.count("select code from 着信履歴 where 電話番号 = '0355556666'"), 13);
        // ...and the caller who rang meanwhile is untouched, once.
        QCOMPARE(d.count("select count(*) from 顧客マスタ where 名称 = '回線の客'"), 1);
        QCOMPARE(d.count("select count(*) from 電話番号 where 電話番号 = '0312345678'"), 1);
        QCOMPARE(d.count("select count(*) from 電話番号 where code = 12"), 1);
        QCOMPARE(d.count("select code from 着信履歴 where 電話番号 = '0312345678'"), 12);
        // The screen shows the caller who rang last.
        QCOMPARE(f.text("cmb顧客名"), "回線の客");
        QCOMPARE(f.text("txt顧客コード"), "12");
        QCOMPARE(f.text("txtTEL"), "0312345678");
        QCOMPARE(f.text("lbl顧客名"), "回線の客");
        QCOMPARE(f.numbers().mid(0, 2), (QStringList{"0312345678", ""}));
        QCOMPARE(f.listValue(0, "電話番号").toString(), "0312345678");
    }

    void aCallWhileACallIsRegistered() {
        RingingDesk d;
        QVERIFY(d.start([](core::db::Database& db) {
            addCustomer(db, 12, "先の客", {"0312345678"});
            addCustomer(db, 20, "後の客", {"0698765432"});
        }));
        DeskFixture& f = *d.f;
        QVERIFY(d.ring({"0312345678"}, "0312345678"));
        const QDateTime first = f.data().scalar("select max(日付) from 着信履歴").toDateTime();
        f.type("cmb用件1", "見積");
        bool taken = false;
        d.answerYesAfter({"0698765432"}, "0698765432", "後の客", taken);
        f.click("cmd着信登録");
        QVERIFY(taken);
        QCOMPARE(ui::MessageBoxes::asked().first().text, "先の客 を登録します。よろしいですか");
        // Each customer keeps its name and its own number.
        QCOMPARE(f.data().scalar("select 名称 from 顧客マスタ where code = 12").toString(),
                 "先の客");
        QCOMPARE(f.data().scalar("select 名称 from 顧客マスタ where code = 20").toString(),
                 "後の客");
        QCOMPARE(d.count("select count(*) from 顧客マスタ"), 2);
        QCOMPARE(d.count("select code from 電話番号 where 電話番号 = '0698765432'"), 20);
        QCOMPARE(d.count("select count(*) from 電話番号 where code = 12"), 1);
        // The first call is registered, the second logged under its caller.
        QCOMPARE(f.data().scalar("select 用件1 from 着信履歴 where 日付 = ?", {first}).toString(),
                 "見積");
        QCOMPARE(d.count("select code from 着信履歴 where 日付 = ?", {first}), 12);
        QCOMPARE(d.count("select code from 着信履歴 where 電話番号 = '0698765432'"), 20);
        QCOMPARE(d.count("select count(*) from 着信履歴"), 2);
        QCOMPARE(f.text("cmb顧客名"), "後の客");
        QCOMPARE(f.text("txt顧客コード"), "20");
        // The first customer's next call still shows the first customer.
        QVERIFY(d.ring({"0312345678"}, "0312345678"));
        QCOMPARE(f.text("cmb顧客名"), "先の客");
    }

    void aCallWhileAListedCallIsDeleted() {
        const QDateTime now = QDateTime::currentDateTime();
        const QDateTime older(now.date(), QTime(now.time().hour(), now.time().minute()));
        RingingDesk d;
        QVERIFY(d.start([&](core::db::Database& db) {
            logCall(db, older.addSecs(-120), 3, "古い客", "0333330000");
            logCall(db, older.addSecs(-60), 4, "消す客", "0344440000");
        }));
        DeskFixture& f = *d.f;
        QVERIFY(d.ring({"0355556666"}, "0355556666"));
        f.desk->setCurrentListRow(1); // the call of 消す客
        QCOMPARE(f.listValue(1, "名称").toString(), "消す客");
        bool taken = false;
        d.answerYesAfter({"0366667777"}, "0366667777", "名称未登録", taken);
        f.click("cmd着信行削除");
        QVERIFY(taken);
        QCOMPARE(ui::MessageBoxes::asked().size(), 1);
        QCOMPARE(d.count("select count(*) from 着信履歴 where 名称 = '消す客'"), 0);
        QCOMPARE(d.count("select count(*) from 着信履歴"), 3);
        QStringList listed;
        for (int row = 0; row < f.desk->listModel()->rowCount(); ++row) {
            listed << f.listValue(row, "電話番号").toString();
        }
        QCOMPARE(listed, (QStringList{"0366667777", "0355556666", "0333330000"}));
        QCOMPARE(f.text("txtTEL"), "0366667777");
        QCOMPARE(f.numbers().first(), "0366667777");
    }

    void aCallWhileANumberIsDeleted() {
        RingingDesk d;
        QVERIFY(d.start([](core::db::Database& db) {
            addCustomer(db, 12, "番号の客", {"0312345678", "0312340000"});
            addCustomer(db, 20, "別の客", {"0698765432"});
        }));
        DeskFixture& f = *d.f;
        QVERIFY(d.ring({"0312345678"}, "0312345678"));
        QCOMPARE(f.numbers().mid(0, 2), (QStringList{"0312345678", "0312340000"}));
        f.child<QTableView>("Grid電話番号")->setCurrentIndex(f.desk->numbersModel()->index(1, 1));
        bool taken = false;
        d.answerYesAfter({"0698765432"}, "0698765432", "別の客", taken);
        f.click("cmd電話番号行削除");
        QVERIFY(taken);
        QCOMPARE(d.count("select count(*) from 電話番号 where 電話番号 = '0312340000'"), 0);
        QCOMPARE(d.count("select code from 電話番号 where 電話番号 = '0312345678'"), 12);
        QCOMPARE(d.count("select code from 電話番号 where 電話番号 = '0698765432'"), 20);
        QCOMPARE(f.text("cmb顧客名"), "別の客");
        QCOMPARE(f.numbers().mid(0, 2), (QStringList{"0698765432", ""}));
    }

    // ------------------------------------------------------------ callers as they ring

    // An existing customer's name typed over "名称未登録": the number joins
    // that customer, whose record stays as stored and is shown.
    void anExistingNameTypedOverAnUnregisteredCaller() {
        RingingDesk d;
        QVERIFY(d.start([](core::db::Database& db) {
            addCustomer(db, 7, "既存の客", {"0300000007"}, "きそんのきゃく");
            QVERIFY(db.execute(
                "update 顧客マスタ set 住所2 = '二丁目', Email = 'k@example.jp', 顧客メモ "
                "= '大口', 郵便番号 = '1000001', 敬称 = '様' where code = 7"));
        }));
        DeskFixture& f = *d.f;
        QVERIFY(d.ring({"0366667777"}, "0366667777"));
        f.type("cmb顧客名", "既存の客");
        ui::MessageBoxes::script({true});
        f.click("cmd登録");
        Recordset c = f.data().openRecordset("select * from 顧客マスタ where code = 7");
        QCOMPARE(c.field("名称").toString(), "既存の客");
        QCOMPARE(c.field("ふりがな").toString(), "きそんのきゃく");
        QCOMPARE(c.field("住所1").toString(), "東京都");
        QCOMPARE(c.field("住所2").toString(), "二丁目");
        QCOMPARE(c.field("郵便番号").toString(), "1000001");
        QCOMPARE(c.field("敬称").toString(), "様");
        QCOMPARE(c.field("Email").toString(), "k@example.jp");
        QCOMPARE(c.field("顧客メモ").toString(), "大口");
        QCOMPARE(d.count("select count(*) from 顧客マスタ"), 1);
        QCOMPARE(d.count("select code from 電話番号 where 電話番号 = '0366667777'"), 7);
        QCOMPARE(d.count("select no from 電話番号 where 電話番号 = '0366667777'"), 2);
        QCOMPARE(d.count("select code from 着信履歴"), 7);
        // The stored customer is shown, with the number among its own.
        QCOMPARE(f.text("txt顧客コード"), "7");
        QCOMPARE(f.text("txt住所2"), "二丁目");
        QCOMPARE(f.text("txt顧客メモ"), "大口");
        QCOMPARE(f.numbers().mid(0, 3), (QStringList{"0300000007", "0366667777", ""}));
    }

    // A withheld or public call leaves no marker in the numbers grid, so
    // registering its caller stores none.
    void markersNeverBecomeNumbers_data() {
        QTest::addColumn<QStringList>("caller");
        QTest::addColumn<QString>("marker");
        QTest::newRow("withheld") << QStringList{"--withheld"} << "999999";
        QTest::newRow("public") << QStringList{"--public"} << "888888";
    }
    void markersNeverBecomeNumbers() {
        QFETCH(QStringList, caller);
        QFETCH(QString, marker);
        RingingDesk d;
        QVERIFY(d.start());
        DeskFixture& f = *d.f;
        QVERIFY(d.ring(caller, marker));
        QCOMPARE(f.numbers().first(), "");
        f.desk->setCurrentListRow(0);
        f.click("cmd着信詳細");
        QTest::qWait(20);
        f.click("cmdTelMov");
        QCOMPARE(f.numbers().first(), "");
        f.type("cmb顧客名", "匿名の客");
        ui::MessageBoxes::script({true});
        f.click("cmd登録");
        QCOMPARE(d.count("select count(*) from 顧客マスタ where 名称 = '匿名の客'"), 1);
        QCOMPARE(d.count("select count(*) from 電話番号"), 0);
        // The next such call is nobody's.
        QVERIFY(d.ring(caller, marker));
        QCOMPARE(f.text("cmb顧客名"), "名称未登録");
        QCOMPARE(d.count("select count(*) from 着信履歴 where 名称 = '名称未登録'"), 2);
    }

    // The call area names no earlier caller over an unregistered or withheld call.
    void theCallAreaNamesOnlyAKnownCaller_data() {
        QTest::addColumn<QStringList>("caller");
        QTest::addColumn<QString>("number");
        QTest::newRow("unregistered") << QStringList{"0355556666"} << "0355556666";
        QTest::newRow("withheld") << QStringList{"--withheld"} << "999999";
    }
    void theCallAreaNamesOnlyAKnownCaller() {
        QFETCH(QStringList, caller);
        QFETCH(QString, number);
        RingingDesk d;
        QVERIFY(d.start(
            [](core::db::Database& db) { addCustomer(db, 12, "回線の客", {"0312345678"}); }));
        DeskFixture& f = *d.f;
        QVERIFY(d.ring({"0312345678"}, "0312345678"));
        QCOMPARE(f.text("lbl顧客名"), "回線の客");
        QVERIFY(d.ring(caller, number));
        QCOMPARE(f.text("cmb顧客名"), "名称未登録");
        QCOMPARE(f.text("lbl顧客名"), "");
    }

    // A call that has just arrived is not deleted from the list; once
    // registered it is.
    void aJustArrivedCallIsNotDeletedFromTheList() {
        RingingDesk d;
        QVERIFY(d.start(
            [](core::db::Database& db) { addCustomer(db, 12, "回線の客", {"0312345678"}); }));
        DeskFixture& f = *d.f;
        QVERIFY(d.ring({"0355556666"}, "0355556666"));
        QVERIFY(d.ring({"0312345678"}, "0312345678"));
        for (int row : {0, 1}) {
            f.desk->setCurrentListRow(row);
            ui::MessageBoxes::script({true});
            f.click("cmd着信行削除");
            QVERIFY(ui::MessageBoxes::asked().isEmpty());
        }
        QCOMPARE(d.count("select count(*) from 着信履歴"), 2);
        QCOMPARE(f.desk->listModel()->rowCount(), 2);
        // Registered, the known caller's call can be deleted.
        f.type("cmb用件1", "見積");
        ui::MessageBoxes::script({true});
        f.click("cmd着信登録");
        f.desk->setCurrentListRow(0);
        QCOMPARE(f.listValue(0, "電話番号").toString(), "0312345678");
        ui::MessageBoxes::script({true});
        f.click("cmd着信行削除");
        QCOMPARE(ui::MessageBoxes::asked().size(), 1);
        QCOMPARE(d.count("select count(*) from 着信履歴 where 電話番号 = '0312345678'"), 0);
    }

    // Withheld and public calls are named alike on arrival and after a
    // rebuild of the list; the log keeps the markers.
    void markersAreShownByTheirNames() {
        RingingDesk d;
        QVERIFY(d.start());
        DeskFixture& f = *d.f;
        QVERIFY(d.ring({"--withheld"}, "999999"));
        QVERIFY(d.ring({"--public"}, "888888"));
        const QStringList shown{"公衆電話", "非通知"};
        QCOMPARE((QStringList{f.listShown(0, "電話番号"), f.listShown(1, "電話番号")}), shown);
        // Closing writes the new rows back; the log keeps the markers.
        f.desk->close();
        QCOMPARE(d.count("select count(*) from 着信履歴 where 電話番号 in ('999999', '888888')"),
                 2);
        desk::FrmCti::activatedFlag() = false; // the next run rebuilds the list from the log
        f.open();
        QCOMPARE(f.listValue(0, "新規").toBool(), false);
        QCOMPARE((QStringList{f.listShown(0, "電話番号"), f.listShown(1, "電話番号")}), shown);
    }

    // A caller-ID modem instead of an adapter: cidsim plays it over a socat
    // pair; the desk initialises it, takes each call and initialises it again.
    void modemCallsReachTheDesk() {
        SocatPair pair;
        if (!pair.start()) {
            QSKIP("socat is not installed");
        }
        DeskFixture f([](core::db::Database& d) {
            addCustomer(d, 12, "モデムの客", {"0312345678"});
            QVERIFY(d.execute(
                "update 自社情報 set TA = ?, NAdapter = ?, ボーレート = 115200, パリティ = "
                "'なし', データビット = 8, ストップビット = 1",
                {callerid::models::kModem, callerid::models::kModem}));
        });
        pointPortAt(f.files.paths, pair.desk);
        f.open();
        QVERIFY(simulate(pair.adapter, {"0312345678"}, callerid::models::kModem));
        QTRY_COMPARE_WITH_TIMEOUT(f.text("cmb顧客名"), QString("モデムの客"), 3000);
        QCOMPARE(f.text("txt顧客コード"), "12");
        // Answered in full, the modem is well: nothing in red.
        QTRY_VERIFY2(f.desk->lineStatus().isEmpty(), qPrintable(f.desk->lineStatus()));
        QTest::qWait(1100);
        QVERIFY(simulate(pair.adapter, {"--withheld"}, callerid::models::kModem));
        QTRY_COMPARE_WITH_TIMEOUT(f.listShown(0, "電話番号"), QString("非通知"), 3000);
        QTest::qWait(1100);
        // A call without a number raises the desk but is not taken in.
        QVERIFY(simulate(pair.adapter, {"--reason", "O"}, callerid::models::kModem));
        QTest::qWait(300);
        QCOMPARE(f.data().scalar("select count(*) from 着信履歴").toInt(), 2);
    }

    // The desk registered as extension 3 at a local Kamailio; a call placed
    // by sipsak brings up its caller.
    void ipPhoneCallsReachTheDesk() {
        if (!sippeers::Kamailio::available() ||
            QStandardPaths::findExecutable("sipsak").isEmpty()) {
            QSKIP("kamailio or sipsak is not installed");
        }
        constexpr int kamailioPort = 55061;
        sippeers::Kamailio kamailio(kamailioPort);
        QVERIFY2(kamailio.start(), kamailio.log.constData());
        DeskFixture f([](core::db::Database& d) {
            addCustomer(d, 12, "内線の客", {"0312345678"});
            QVERIFY(
                d.execute("update 自社情報 set TA = ?, NAdapter = ?, SIPサーバー = '127.0.0.1', "
                          "SIPポート = ?, SIPユーザー = '3', SIP登録 = True",
                          {callerid::models::kSip, callerid::models::kSip, kamailioPort}));
        });
        QString error;
        QVERIFY2(callerid::writeSipPassword(f.files.paths.dataDir, sippeers::kPassword, &error),
                 qPrintable(error));
        f.open();
        QTRY_VERIFY_WITH_TIMEOUT(kamailio.log.contains("REQUEST REGISTER"), 3000);
        QTest::qWait(300);
        QVERIFY2(f.desk->lineStatus().isEmpty(), qPrintable(f.desk->lineStatus()));
        QTemporaryDir dir;
        const QByteArray seen = sippeers::placeCall(kamailioPort, 55066, dir,
                                                    "<sip:+81312345678@127.0.0.1>", {}, "desk-1@t");
        QTRY_COMPARE_WITH_TIMEOUT(f.text("cmb顧客名"), QString("内線の客"), 3000);
        QCOMPARE(f.text("txt顧客コード"), "12");
        QVERIFY2(seen.contains("180 Ringing") && !seen.contains("SIP/2.0 200"), seen.constData());
        QTRY_COMPARE(f.data().scalar("select count(*) from 着信履歴 where code = 12").toInt(), 1);
    }

    // Nobody at the registrar: the desk says so in red under its panels.
    void unreachableRegistrarIsSaid() {
        DeskFixture f([](core::db::Database& d) {
            QVERIFY(
                d.execute("update 自社情報 set TA = ?, NAdapter = ?, SIPサーバー = '127.0.0.1', "
                          "SIPポート = 55065, SIPユーザー = '3', SIP登録 = True",
                          {callerid::models::kSip, callerid::models::kSip}));
        });
        f.open();
        QTRY_VERIFY_WITH_TIMEOUT(!f.desk->lineStatus().isEmpty(), 12000);
        const QString said = f.desk->lineStatus();
        QVERIFY2(said.startsWith("着信を受けられません: ") && said.contains("127.0.0.1:55065") &&
                     said.contains("秒後にもう一度登録します"),
                 qPrintable(said));
        auto* label = f.child<QLabel>("lblLineStatus");
        QVERIFY(label->styleSheet().contains("#b00000"));
    }

    void aLoggedCallSurvivesAKilledProgram() {
        SocatPair pair;
        if (!pair.start()) {
            QSKIP("socat is not installed");
        }
        TestFiles files;
        {
            auto data = files.data();
            auto work = files.work();
            core::createNewTable(*data, *work);
            QVERIFY(data->execute("update 自社情報 set NAdapter = 'アロハPC1'"));
        }
        pointPortAt(files.paths, pair.desk);
        QProcess desk;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        desk.setProcessEnvironment(env);
        desk.start(TEST_BIN_DIR "/deskcallee", {files.paths.dataDir});
        QVERIFY(desk.waitForReadyRead(10000));
        QVERIFY(desk.readAllStandardOutput().startsWith("ready"));

        QProcess sim;
        sim.start(BIN_DIR "/cidsim",
                  {"--adapter", "アロハPC1", "--device", pair.adapter, "0355554444"});
        auto watcher = files.data();
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 5000 &&
               watcher->scalar("select count(*) from 着信履歴 where 電話番号 = '0355554444'")
                       .toInt() == 0) {
            QThread::msleep(2);
        }
        ::kill(pid_t(desk.processId()), SIGKILL); // right after the row appeared
        desk.waitForFinished();
        sim.waitForFinished();
        watcher.reset();

        auto data = files.data();
        QString detail;
        QVERIFY2(data->integrityCheck(&detail), qPrintable(detail));
        QCOMPARE(
            data->scalar("select count(*) from 着信履歴 where 電話番号 = '0355554444'").toInt(), 1);
        QCOMPARE(data->scalar("select 名称 from 着信履歴").toString(), "名称未登録");
    }
};

QTEST_MAIN(TestDeskLine)
#include "tst_deskline.moc"
