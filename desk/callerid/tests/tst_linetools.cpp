// cidsim and cidmon, the installed line tools, talking over a pty pair made
// by socat, as an installer would try them.

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "callerid/decoder.h"
#include "core/db/database.h"
#include "core/paths.h"

using namespace callerid;

// Runs the built cidsim and cidmon as separate processes joined by one socat pty pair: each
// monitor opens a_ and each simulator opens b_, so whatever cidsim writes reaches cidmon, and the
// reverse.
class TestLineTools : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    // One socat process serves every test function; each test terminates its own monitor before
    // returning, so the next test finds a_ free.
    QProcess socat_;
    QString a_, b_;

private slots:
    void initTestCase() {
        // Calling QSKIP in initTestCase skips every test function in the case, not just this one.
        if (QStandardPaths::findExecutable("socat").isEmpty()) {
            QSKIP("socat is not installed");
        }
        a_ = dir_.filePath("a");
        b_ = dir_.filePath("b");
        // raw,echo=0 stops either pty from translating or echoing bytes, and link= gives each end
        // a fixed path inside the temporary directory.
        socat_.start("socat", {"pty,raw,echo=0,link=" + a_, "pty,raw,echo=0,link=" + b_});
        QVERIFY(socat_.waitForStarted());
        // socat creates the links after the process has started, so this waits up to 50 × 50 ms =
        // 2.5 s for both paths to appear.
        for (int i = 0; i < 50 && !(QFileInfo::exists(a_) && QFileInfo::exists(b_)); ++i) {
            QTest::qWait(50);
        }
        QVERIFY(QFileInfo::exists(b_));
    }
    void cleanupTestCase() {
        // Waiting after kill reaps the process before the QProcess is destroyed.
        socat_.kill();
        socat_.waitForFinished();
    }

    void simulatorAndMonitorAgree_data() {
        QTest::addColumn<QString>("model");
        for (const QString& m :
             {models::kInsV8, models::kInsV30, models::kNd30, models::kAlohaPc1}) {
            QTest::newRow(m.toUtf8().constData()) << m;
        }
    }
    void simulatorAndMonitorAgree() {
        QFETCH(QString, model);
        QProcess mon;
        // BIN_DIR is given by the build and points at the freshly built tools.
        mon.start(BIN_DIR "/cidmon", {"--adapter", model, "--device", a_});
        QVERIFY(mon.waitForStarted());
        // The monitor writes to standard error once the port is open, so waiting for any output
        // there keeps the first report from being sent before anyone is listening.
        mon.setReadChannel(QProcess::StandardError);
        QVERIFY(mon.waitForReadyRead(3000)); // listening
        // Switching back means standard output holds only the printed numbers, one line per call.
        mon.setReadChannel(QProcess::StandardOutput);
        // Each inner list is appended to cidsim's arguments: either a number, or a flag for a
        // withheld or public-phone caller.
        const QList<QStringList> calls = {{"0312345678"}, {"--withheld"}, {"--public"}};
        for (const QStringList& call : calls) {
            QProcess sim;
            sim.start(BIN_DIR "/cidsim", QStringList{"--adapter", model, "--device", b_} + call);
            QVERIFY(sim.waitForFinished(5000));
            const QByteArray out = sim.readAllStandardOutput() + sim.readAllStandardError();
            QVERIFY2(sim.exitCode() == 0, out.constData());
            // cidsim prints "ACK" first only when the monitor acknowledged the report.
            QVERIFY2(out.startsWith("ACK"), out.constData());
        }
        QTest::qWait(200);
        mon.terminate();
        QVERIFY(mon.waitForFinished(3000));
        QCOMPARE(mon.exitCode(), 0);
        // Withheld callers are printed as 999999 and public phones as 888888, the same markers the
        // desk takes in.
        QCOMPARE(
            QString::fromLocal8Bit(mon.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
            (QStringList{"0312345678", "999999", "888888"}));
    }

    // The modem: cidsim answers the monitor's initialisation, rings and
    // reports; the monitor prints each call and initialises again after it.
    void modemSimulatorAndMonitorAgree() {
        QProcess mon;
        mon.start(BIN_DIR "/cidmon", {"--adapter", models::kModem, "--device", a_});
        QVERIFY(mon.waitForStarted());
        mon.setReadChannel(QProcess::StandardError);
        QVERIFY(mon.waitForReadyRead(3000)); // listening
        // The fourth call sends reason O, which the monitor prints as "-". The fifth makes the
        // simulated modem answer AT+VCDT=3 with an error while still sending its number.
        const QList<QStringList> calls = {{"0312345678"},
                                          {"--withheld"},
                                          {"--public"},
                                          {"--reason", "O"},
                                          {"0698765432", "--error-on", "AT+VCDT=3"}};
        for (const QStringList& call : calls) {
            QProcess sim;
            sim.start(BIN_DIR "/cidsim",
                      QStringList{"--adapter", models::kModem, "--device", b_} + call);
            // This timeout is longer than the adapter test's because each modem call includes the
            // whole initialisation exchange before and after the call.
            QVERIFY(sim.waitForFinished(8000));
            const QByteArray out = sim.readAllStandardOutput() + sim.readAllStandardError();
            QVERIFY2(sim.exitCode() == 0, out.constData());
            QVERIFY2(out.contains("initialised after the call: ATZ AT+VCID=1 AT+VCDT=3"),
                     out.constData());
        }
        QTest::qWait(200);
        mon.terminate();
        QVERIFY(mon.waitForFinished(3000));
        QCOMPARE(mon.exitCode(), 0);
        QCOMPARE(
            QString::fromLocal8Bit(mon.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
            (QStringList{"0312345678", "999999", "888888", "-", "0698765432"}));
        const QString said = QString::fromLocal8Bit(mon.readAllStandardError());
        // The refused initialisation command is named on standard error, while the call itself
        // still appears on standard output.
        QVERIFY2(said.contains("「AT+VCDT=3」を受け付けません"), qPrintable(said));
    }

    // Installed beside a data directory whose settings name an adapter but
    // no terminal adapter: the line comes from the adapter table's fall-back
    // row, the reports are read as the settings' model says, as at the desk.
    void monitorReadsWithTheSettingsModel() {
        // A fake install: cidmon is copied into install at the step that copies the binary, and
        // finds data/ beside itself.
        QTemporaryDir install;
        QVERIFY(QDir(install.path()).mkpath("data"));
        const QString data = install.filePath("data/" + core::kDataDbName);
        // Copying the shipped database gives the real schema and adapter table.
        QVERIFY(QFile::copy(SHIPPED_DATA_DIR "/" + core::kDataDbName, data));
        // Owner read and write are set so that the update below can open the copy for writing.
        QFile(data).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        {
            QString error;
            auto db = core::db::Database::open(data, &error);
            QVERIFY2(db, qPrintable(error));
            // Blanking TA while keeping NAdapter makes the line come from the adapter table's
            // fall-back row, while the report framing still follows INS-V8.
            QVERIFY(db->execute("update 自社情報 set TA = '', NAdapter = ?", {models::kInsV8}));
        }
        QFile conf(install.filePath("data/ports.conf"));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        // ports.conf maps port 1 to the monitor's end of the pair.
        conf.write(("1=" + a_ + "\n").toLocal8Bit());
        conf.close();
        QVERIFY(QFile::copy(BIN_DIR "/cidmon", install.filePath("cidmon")));

        QProcess mon;
        // No arguments are given, so the adapter and device can only come from the data directory.
        mon.start(install.filePath("cidmon"), {});
        QVERIFY(mon.waitForStarted());
        mon.setReadChannel(QProcess::StandardError);
        QVERIFY(mon.waitForReadyRead(3000));
        QVERIFY2(mon.readAll().contains(models::kInsV8.toLocal8Bit()), "listens for its model");
        QProcess sim;
        sim.start(BIN_DIR "/cidsim", {"--adapter", models::kInsV8, "--device", b_, "0312345678"});
        QVERIFY(sim.waitForFinished(5000));
        QVERIFY2(sim.exitCode() == 0, sim.readAllStandardOutput().constData());
        QTest::qWait(200);
        mon.terminate();
        QVERIFY(mon.waitForFinished(3000));
        QCOMPARE(QString::fromLocal8Bit(mon.readAllStandardOutput()).trimmed(), "0312345678");
    }

    void noMonitorMeansNoAcknowledgement() {
        QProcess sim;
        sim.start(BIN_DIR "/cidsim",
                  {"--adapter", models::kAlohaPc1, "--device", b_, "0312345678"});
        QVERIFY(sim.waitForFinished(5000));
        // With nothing on a_ to acknowledge, cidsim exits with code 3 and says so on standard
        // output.
        QCOMPARE(sim.exitCode(), 3);
        QVERIFY(sim.readAllStandardOutput().contains("no acknowledgement"));
    }

    // Each row gives the tool, its arguments, and text that must appear on standard error together
    // with a non-zero exit.
    void badDevicesAndArguments_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("says");
        QTest::newRow("sim, no device")
            << "cidsim"
            << QStringList{"--adapter", models::kAlohaPc1, "--device", "/dev/ttyNOTHING9", "0312"}
            << "/dev/ttyNOTHING9";
        QTest::newRow("mon, no device")
            << "cidmon"
            << QStringList{"--adapter", models::kAlohaPc1, "--device", "/dev/ttyNOTHING9"}
            << "/dev/ttyNOTHING9";
        QTest::newRow("sim, unknown model")
            << "cidsim" << QStringList{"--adapter", "PC2", "--device", "/x", "1"}
            << "unknown adapter model";
        // The expected text concerns the caller flags rather than the device /x.
        QTest::newRow("sim, two callers")
            << "cidsim" << QStringList{"--adapter", "x", "--device", "/x", "--withheld", "--public"}
            << "one of";
        QTest::newRow("sim, modem reason")
            << "cidsim"
            << QStringList{"--adapter", models::kModem, "--device", "/x", "--reason", "X"}
            << "--reason takes";
        QTest::newRow("mon, bad mode") << "cidmon" << QStringList{"--mode", "4"} << "--mode";
    }
    void badDevicesAndArguments() {
        QFETCH(QString, tool);
        QFETCH(QStringList, args);
        QFETCH(QString, says);
        QProcess p;
        p.start(BIN_DIR "/" + tool, args);
        QVERIFY(p.waitForFinished(5000));
        QVERIFY(p.exitCode() != 0);
        QVERIFY2(QString::fromLocal8Bit(p.readAllStandardError()).contains(says), qPrintable(says));
    }
};

QTEST_GUILESS_MAIN(TestLineTools)
#include "tst_linetools.moc"
