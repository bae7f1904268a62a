// An office's desk: no line of its own; the line service logs each call and
// announces it on the server, and the desk takes it in from there. A desk
// that loses the server says so, connects again by itself and lists what
// it missed.

#include "calldesk/tests/deskfixture.h"
#include "core/calllog.h"
#include "core/office.h"

using core::db::Database;

namespace {

// What the line service does for one call: log it once and announce it.
QDateTime announce(Database& data, const QString& number, QDateTime moment = {}) {
    if (!moment.isValid()) {
        const QDateTime now = QDateTime::currentDateTime();
        moment = QDateTime(now.date(),
                           QTime(now.time().hour(), now.time().minute(), now.time().second()));
    }
    const auto outcome = core::calllog::writeOnce(data, &moment, number, [&](const QDateTime& at) {
        return data.notify(core::calllog::kChannel, core::calllog::payload(at, number));
    });
    if (outcome != core::calllog::Outcome::Written) {
        qFatal("announce: %s", qPrintable(data.lastError()));
    }
    return moment;
}

int rowOf(const DeskFixture& f, const QDateTime& moment) {
    for (int r = 0; r < f.desk->listModel()->rowCount(); ++r) {
        if (f.listValue(r, "日付時間").toDateTime() == moment) {
            return r;
        }
    }
    return -1;
}

} // namespace

class TestDeskOffice : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        REQUIRE_PG();
        qputenv("RBCTI_TEST_ENGINE", "pg"); // every fixture's files on the server
    }

    void announcedCallsPopUp() {
        DeskFixture f([](Database& d) { addCustomer(d, 12, "回線の客", {"0312345678"}); });
        auto service = f.files.data();
        const QDateTime before =
            announce(*service, "0399990000", QDateTime::currentDateTime().addSecs(-60));
        f.open();
        QVERIFY(core::office::currentMode().office);
        // A call logged before the desk opened is listed.
        QVERIFY(rowOf(f, before) >= 0);
        // Each heading stands over its own field, with the server's row
        // identity nowhere among the columns (the headings go by position).
        auto* grid = f.desk->findChild<QTableView*>("Grid着信表示");
        QVERIFY(grid);
        const core::WorkTableModel* list = f.desk->listModel();
        for (int c = 0; c < list->columnCount(); ++c) {
            QCOMPARE(list->headerData(c, Qt::Horizontal).toString().remove(' '),
                     list->fieldName(c));
            QCOMPARE(grid->isColumnHidden(c), c < 2 || list->fieldName(c) == "rowversion");
        }
        QVERIFY2(f.desk->lineStatus().isEmpty(), qPrintable(f.desk->lineStatus()));
        QTest::qWait(300); // listening

        const QDateTime at = announce(*service, "0312345678");
        QTRY_COMPARE_WITH_TIMEOUT(f.text("cmb顧客名"), QString("回線の客"), 5000);
        QCOMPARE(f.text("txt顧客コード"), QString("12"));
        QCOMPARE(f.text("txtTEL"), QString("0312345678"));
        QCOMPARE(f.listValue(0, "日付時間").toDateTime(), at);
        QVERIFY(f.listValue(0, "新規").toBool());
        QCOMPARE(f.sounds.size(), 1);
        // Logged once, by the service; the desk wrote nothing.
        QCOMPARE(service->scalar("select count(*) from 着信履歴 where 日付 = ?", {at}).toInt(), 1);

        // The same announcement again (a retry) adds no second row.
        QVERIFY(service->notify(core::calllog::kChannel, core::calllog::payload(at, "0312345678")));
        QTest::qWait(300);
        int rows = 0;
        for (int r = 0; r < f.desk->listModel()->rowCount(); ++r) {
            rows += f.listValue(r, "日付時間").toDateTime() == at;
        }
        QCOMPARE(rows, 1);
    }

    // The server drops the desk's connections: the notice is shown in red,
    // the desk connects again by itself, and the call logged while it was
    // away joins the list, marked new, with its caller. A call taken in
    // before the cut leaves statements planned on the old connection, which
    // the new one must not ask for.
    void lostConnectionRecovers() {
        DeskFixture f([](Database& d) { addCustomer(d, 7, "留守の客", {"0455556666"}); });
        f.open();
        QTest::qWait(300);
        auto service = f.files.data();
        const QDateTime earlier =
            announce(*service, "0399998888", QDateTime::currentDateTime().addSecs(-30));
        QTRY_COMPARE_WITH_TIMEOUT(f.text("txtTEL"), QString("0399998888"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(f, earlier) >= 0, 5000);
        ui::MessageBoxes::clearAsked();
        QVERIFY(f.files.server->run(
            "select pg_terminate_backend(pid) from pg_stat_activity where datname = "
            "current_database() and pid <> pg_backend_pid()"));
        service = f.files.data(); // the service's own connection went too
        const QDateTime missed = announce(*service, "0455556666");
        QTRY_VERIFY_WITH_TIMEOUT(f.desk->lineStatus().contains("サーバーとの接続が切れました"),
                                 5000);
        QTRY_VERIFY_WITH_TIMEOUT(f.desk->lineStatus().isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(f, missed) >= 0, 5000);
        QVERIFY(f.listValue(rowOf(f, missed), "新規").toBool());
        QCOMPARE(f.listValue(rowOf(f, missed), "名称").toString(), QString("留守の客"));
        QCOMPARE(f.text("cmb顧客名"), QString("留守の客"));
        QVERIFY2(ui::MessageBoxes::asked().isEmpty(),
                 qPrintable(ui::MessageBoxes::asked().value(0).text));

        // Listening again: the next call pops up as before.
        const QDateTime next = announce(*service, "0311112222", missed.addSecs(1));
        QTRY_COMPARE_WITH_TIMEOUT(f.listValue(0, "日付時間").toDateTime(), next, 5000);
        QCOMPARE(f.text("txtTEL"), QString("0311112222"));
    }
};

QTEST_MAIN(TestDeskOffice)
#include "tst_deskoffice.moc"
