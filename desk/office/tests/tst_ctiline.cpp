// The line service over a pseudo-terminal pair and the test server: cidsim
// rings, ctiline takes the calls in, logs them and tells the listening
// desks; with the server out of reach it keeps acknowledging and spools.

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "core/calllog.h"
#include "core/db/database.h"
#include "core/db/listener.h"
#include "core/office.h"
#include "core/tests/pgtestdb.h"
#include "core/tests/testfiles.h"
#include "office/tests/tcpproxy.h"

#include <sqlite3.h>

using core::db::Database;

namespace {

struct SocatPair {
    QTemporaryDir dir;
    QProcess socat;
    QString line, adapter;
    bool start() {
        if (QStandardPaths::findExecutable("socat").isEmpty()) {
            return false;
        }
        line = dir.filePath("line");
        adapter = dir.filePath("adapter");
        socat.start("socat", {"pty,raw,echo=0,link=" + line, "pty,raw,echo=0,link=" + adapter});
        for (int i = 0; i < 100 && !(QFileInfo::exists(line) && QFileInfo::exists(adapter)); ++i) {
            QTest::qWait(20);
        }
        return QFileInfo::exists(adapter);
    }
    ~SocatPair() {
        socat.kill();
        socat.waitForFinished();
    }
};

// Rings once (several callers: their reports sent together); true when
// cidsim saw every acknowledgement.
bool ring(const QString& device, const QStringList& callers) {
    QProcess sim;
    sim.start(BIN_DIR "/cidsim",
              QStringList{"--adapter", "アロハPC1", "--device", device} + callers);
    sim.waitForStarted();
    while (sim.state() != QProcess::NotRunning) {
        sim.waitForFinished(20);
        QCoreApplication::processEvents(); // the relay and the listeners run meanwhile
    }
    return sim.exitStatus() == QProcess::NormalExit && sim.exitCode() == 0;
}
bool ring(const QString& device, const QString& caller) {
    return ring(device, QStringList{caller});
}

void writeFile(const QString& path, const QString& text) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

// ctiline on a data directory, its standard error gathered.
struct Service {
    QProcess proc;
    QString err;
    bool start(const QString& dataDir, const QStringList& more = {}) {
        proc.setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(&proc, &QProcess::readyReadStandardError,
                         [this] { err += QString::fromLocal8Bit(proc.readAllStandardError()); });
        proc.start(BIN_DIR "/ctiline", QStringList{"--data", dataDir, "--heartbeat", "1",
                                                   "--max-pause", "2", "--host", "受付PC"} +
                                           more);
        (void)QTest::qWaitFor(
            [this] { return err.contains("listening on") || proc.state() == QProcess::NotRunning; },
            15000);
        return err.contains("listening on");
    }
    ~Service() {
        if (proc.state() != QProcess::NotRunning) {
            proc.terminate();
            if (!proc.waitForFinished(5000)) {
                proc.kill();
                proc.waitForFinished();
            }
        }
    }
};

// A desk's ear: a listener of its own and what it heard.
struct Ear {
    std::unique_ptr<Database> db;
    std::unique_ptr<core::db::Listener> listener;
    QStringList heard;
    bool listening = false;
    explicit Ear(std::unique_ptr<Database> data)
        : db(std::move(data)) {
        listener = db->listener();
        QObject::connect(listener.get(), &core::db::Listener::notified,
                         [this](const QString& p) { heard << p; });
        QObject::connect(listener.get(), &core::db::Listener::listening,
                         [this] { listening = true; });
        listener->start(core::calllog::kChannel);
    }
};

// The server itself, past any relay.
std::unique_ptr<Database> direct(const TestFiles& files) {
    core::db::PgBackend::Place place;
    place.conninfo = files.server->uri();
    place.schema = QStringLiteral("public");
    QString error;
    auto b = core::db::PgBackend::connect(place, &error);
    if (!b) {
        qFatal("%s", qPrintable(error));
    }
    return Database::onBackend(std::move(b));
}

} // namespace

class TestCtiLine : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        REQUIRE_PG();
        if (QStandardPaths::findExecutable("socat").isEmpty()) {
            QSKIP("socat is not installed");
        }
    }

    void refusesWithoutAnOfficeServer() {
        TestFiles files;
        Service s;
        QVERIFY(!s.start(files.paths.dataDir));
        QTRY_COMPARE(s.proc.state(), QProcess::NotRunning);
        QCOMPARE(s.proc.exitCode(), 2);
        QVERIFY2(s.err.contains("office mode only"), qPrintable(s.err));
    }

    // The help names the data directory the service really takes without
    // --data: the one it then reports it cannot serve from.
    void helpNamesTheDefaultDataDirectory() {
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.remove("XDG_DATA_HOME");
        env.remove("XDG_CONFIG_HOME");
        QProcess help;
        help.setProcessEnvironment(env);
        help.start(BIN_DIR "/ctiline", {"--help"});
        QVERIFY(help.waitForFinished(10000));
        const QString text = QString::fromLocal8Bit(help.readAllStandardOutput()).simplified();
        QVERIFY2(!text.contains("beside the program"), qPrintable(text));
        const QRegularExpression said("default: the desk's, here (\\S+)\\)");
        const QRegularExpressionMatch m = said.match(text);
        QVERIFY2(m.hasMatch(), qPrintable(text));
        const QString named = m.captured(1);
        QVERIFY2(named.endsWith("/"), qPrintable(named));

        QProcess run;
        run.setProcessEnvironment(env);
        run.start(BIN_DIR "/ctiline", QStringList{});
        QVERIFY(run.waitForFinished(10000));
        QCOMPARE(run.exitCode(), 2);
        const QString err = QString::fromLocal8Bit(run.readAllStandardError());
        QVERIFY2(err.contains(named + " has no"), qPrintable(err + " / " + named));
    }

    // Every listening desk hears every call, and reads the right caller
    // from the log; the service says where it runs.
    void everyDeskHearsEveryCall() {
        TestFiles files;
        files.onServer();
        {
            auto data = files.data();
            QVERIFY(data->execute("insert into 顧客マスタ (code, 名称) values (12, '回線の客')"));
            QVERIFY(data->execute("insert into 電話番号 (code, no, 名称, 電話番号) values (12, 1, "
                                  "'回線の客', '0312345678')"));
        }
        SocatPair pair;
        QVERIFY(pair.start());
        writeFile(files.paths.dataDir + "ports.conf", "1=" + pair.line + "\n");
        std::vector<std::unique_ptr<Ear>> ears;
        for (int i = 0; i < 3; ++i) {
            ears.push_back(std::make_unique<Ear>(files.data()));
        }
        QTRY_VERIFY(std::all_of(ears.begin(), ears.end(), [](auto& e) { return e->listening; }));
        Service s;
        QVERIFY2(s.start(files.paths.dataDir), qPrintable(s.err));

        const QStringList callers = {"0312345678", "0459998888", "--withheld"};
        const QStringList numbers = {"0312345678", "0459998888", "999999"};
        const QStringList names = {"回線の客", "名称未登録", "名称未登録"};
        for (const QString& c : callers) {
            QVERIFY2(ring(pair.adapter, c), qPrintable(s.err));
        }
        auto data = files.data();
        for (auto& ear : ears) {
            QTRY_COMPARE_WITH_TIMEOUT(ear->heard.size(), 3, 5000);
            for (int i = 0; i < 3; ++i) {
                QDateTime moment;
                QString number;
                QVERIFY(core::calllog::parsePayload(ear->heard[i], &moment, &number));
                QCOMPARE(number, numbers[i]);
                QCOMPARE(data->scalar("select 名称 from 着信履歴 where 日付 = ? and 電話番号 = ?",
                                      {moment, number})
                             .toString(),
                         names[i]);
            }
        }
        QCOMPARE(data->scalar("select count(*) from 着信履歴").toInt(), 3);
        QCOMPARE(data->scalar("select code from 着信履歴 where 電話番号 = '0312345678'").toInt(),
                 12);
        QTRY_VERIFY(data->scalar("select 最終確認 from 回線サービス where ホスト名 = '受付PC'")
                        .toDateTime()
                        .secsTo(QDateTime::currentDateTime()) < 5);
        // The settings screen's word on the line names that PC.
        QVERIFY2(core::office::lineServiceNote(*data).contains("最後の応答: 受付PC"),
                 qPrintable(core::office::lineServiceNote(*data)));
    }

    // The server out of reach for ten seconds while 20 calls ring: each is
    // acknowledged at once, and once the server is back the log holds each
    // exactly once, in the order they rang. A service restarted meanwhile
    // picks up its spool and its line settings.
    void serverAwayWhileCallsRing() {
        TestFiles files;
        files.onServer();
        SocatPair pair;
        QVERIFY(pair.start());
        writeFile(files.paths.dataDir + "ports.conf", "1=" + pair.line + "\n");
        TcpProxy proxy(quint16(QUrl(files.server->uri()).port()));
        QVERIFY(proxy.listen());
        QUrl viaProxy(files.server->uri());
        viaProxy.setPort(proxy.port());
        writeFile(files.paths.dataDir + core::office::kConfName,
                  "server=" + viaProxy.toString() + "\n");

        auto service = std::make_unique<Service>();
        QVERIFY2(service->start(files.paths.dataDir), qPrintable(service->err));
        Ear ear(direct(files)); // straight to the server, not through the relay
        QTRY_VERIFY(ear.listening);

        proxy.cut();
        QElapsedTimer away;
        away.start();
        QStringList rung;
        for (int i = 0; i < 20; ++i) {
            const QString number = QStringLiteral("03%1").arg(10000000 + i * 1111);
            QVERIFY2(ring(pair.adapter, number), qPrintable(QString::number(i) + service->err));
            rung << number;
            if (i == 9) {
                // Killed with ten calls spooled, started again still cut off.
                service.reset();
                service = std::make_unique<Service>();
                QVERIFY2(service->start(files.paths.dataDir), qPrintable(service->err));
                QVERIFY(service->err.contains("line settings of the last run"));
            }
            QTest::qWait(250);
        }
        auto data = direct(files);
        QCOMPARE(data->scalar("select count(*) from 着信履歴").toInt(), 0);
        QTest::qWait(std::max<qint64>(0, 10000 - away.elapsed()));
        QVERIFY(proxy.restore());

        QTRY_COMPARE_WITH_TIMEOUT(data->scalar("select count(*) from 着信履歴").toInt(), 20, 20000);
        QStringList logged;
        for (auto rs = data->openRecordset("select 電話番号 from 着信履歴 order by 日付");
             !rs.eof(); rs.moveNext()) {
            logged << rs.field("電話番号").toString();
        }
        QCOMPARE(logged, rung);
        QTRY_COMPARE_WITH_TIMEOUT(ear.heard.size(), 20, 5000);
        // Nothing comes twice, later either.
        QTest::qWait(1500);
        QCOMPARE(data->scalar("select count(*) from 着信履歴").toInt(), 20);
        QCOMPARE(ear.heard.size(), 20);
    }

    // Calls the adapter reports close together, read by the service in one
    // go, are each acknowledged and logged.
    void callsReportedTogetherAreEachLogged() {
        TestFiles files;
        files.onServer();
        SocatPair pair;
        QVERIFY(pair.start());
        writeFile(files.paths.dataDir + "ports.conf", "1=" + pair.line + "\n");
        Ear ear(files.data());
        QTRY_VERIFY(ear.listening);
        Service s;
        QVERIFY2(s.start(files.paths.dataDir), qPrintable(s.err));
        const QStringList callers = {"0311112222", "0633334444", "0455556666"};
        QVERIFY2(ring(pair.adapter, callers), qPrintable(s.err));
        auto data = files.data();
        QTRY_COMPARE_WITH_TIMEOUT(data->scalar("select count(*) from 着信履歴").toInt(), 3, 5000);
        QStringList logged;
        for (auto rs = data->openRecordset("select 電話番号 from 着信履歴 order by 日付");
             !rs.eof(); rs.moveNext()) {
            logged << rs.field("電話番号").toString();
        }
        QCOMPARE(logged, callers);
        QTRY_COMPARE_WITH_TIMEOUT(ear.heard.size(), 3, 5000);
    }

    // The adapter hears a call was taken only once it is on disk: with the
    // spool held by another writer, the call is not acknowledged; it is
    // logged once the spool is free again, and the next call is taken as
    // usual.
    void noAcknowledgementBeforeTheSpoolHoldsTheCall() {
        TestFiles files;
        files.onServer();
        SocatPair pair;
        QVERIFY(pair.start());
        writeFile(files.paths.dataDir + "ports.conf", "1=" + pair.line + "\n");
        Service s;
        QVERIFY2(s.start(files.paths.dataDir), qPrintable(s.err));
        sqlite3* spool = nullptr;
        QCOMPARE(sqlite3_open(qPrintable(files.paths.dataDir + "ctiline-spool.db"), &spool),
                 SQLITE_OK);
        QCOMPARE(sqlite3_exec(spool, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        const bool acknowledged = ring(pair.adapter, "0312345678");
        QTest::qWait(1500);
        sqlite3_exec(spool, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(spool);
        QVERIFY2(!acknowledged, "acknowledged before it was spooled");
        auto data = files.data();
        QTRY_COMPARE_WITH_TIMEOUT(data->scalar("select count(*) from 着信履歴").toInt(), 1, 15000);
        QVERIFY2(ring(pair.adapter, "0698765432"), qPrintable(s.err));
        QTRY_COMPARE_WITH_TIMEOUT(data->scalar("select count(*) from 着信履歴").toInt(), 2, 5000);
    }

    // A write the server refuses while the connection stands is tried again
    // after a short pause, not at the next call or heartbeat; when it keeps
    // failing the service says so, and the call is logged once the server
    // takes it.
    void refusedWriteIsTriedAgainSoon() {
        TestFiles files;
        files.onServer();
        SocatPair pair;
        QVERIFY(pair.start());
        writeFile(files.paths.dataDir + "ports.conf", "1=" + pair.line + "\n");
        auto data = direct(files);
        QVERIFY2(
            data->executeNative("CREATE FUNCTION refuse_call() RETURNS trigger LANGUAGE plpgsql AS "
                                "'BEGIN RAISE EXCEPTION ''no calls now''; END'"),
            qPrintable(data->lastError()));
        QVERIFY2(data->executeNative("CREATE TRIGGER refuse_call BEFORE INSERT ON 着信履歴 "
                                     "FOR EACH ROW EXECUTE FUNCTION refuse_call()"),
                 qPrintable(data->lastError()));
        Service s;
        QVERIFY2(s.start(files.paths.dataDir, {"--heartbeat", "600"}), qPrintable(s.err));
        QVERIFY2(ring(pair.adapter, "0312345678"), qPrintable(s.err));
        QTRY_VERIFY2_WITH_TIMEOUT(s.err.contains("cannot log the call"), qPrintable(s.err), 5000);
        QTRY_VERIFY2_WITH_TIMEOUT(s.err.contains("still cannot log the call"), qPrintable(s.err),
                                  20000);
        QVERIFY2(s.err.contains("no calls now"), qPrintable(s.err));
        QCOMPARE(data->scalar("select count(*) from 着信履歴").toInt(), 0);
        QVERIFY(data->executeNative("DROP TRIGGER refuse_call ON 着信履歴"));
        QTRY_COMPARE_WITH_TIMEOUT(data->scalar("select count(*) from 着信履歴").toInt(), 1, 5000);
        QCOMPARE(data->scalar("select 電話番号 from 着信履歴").toString(), "0312345678");
        QTRY_VERIFY2(s.err.contains("logged"), qPrintable(s.err));
    }
};

QTEST_GUILESS_MAIN(TestCtiLine)
#include "tst_ctiline.moc"
