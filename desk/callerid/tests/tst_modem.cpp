// The modem source over a pseudo-terminal: the test plays the modem,
// answering the initialisation and sending rings and reports.

#include <QSignalSpy>
#include <QTest>

#include "callerid/decoder.h"
#include "callerid/intake.h"
#include "callerid/sources/modem.h"
#include "callerid/tests/ptypair.h"
#include "core/settings.h"

using namespace callerid;

namespace {

// The default initialisation. modemInitCommands returns it for an empty or blank setting, and the
// source sends it again after every call.
const QStringList kInit = {"ATZ", "AT+VCID=1", "AT+VCDT=3"};

// The test plays the modem on the pty's master end while ModemSource opens the slave path.
struct Modem {
    PtyPair pty;
    ModemSource source;
    QStringList results;
    // A single read can hold the end of one command and the start of the next, so the bytes are
    // buffered here until a carriage return arrives.
    QByteArray pendingInput; // what the source sent and the modem has not read yet

    Modem() {
        source.line().setDevice(pty.slavePath);
        // Shortened timings: 400 ms of silence before giving up on an answer, then a retry pause
        // that starts at 200 ms and doubles, as traced in silentModemIsRetriedWithBackOff.
        source.setTimings(400, 200);
        // Every report is recorded, including the empty string given for a report without a
        // number.
        QObject::connect(&source, &LineSource::reported,
                         [this](const QString& r) { results << r; });
    }
    // Reads the next command the source sends (up to its carriage return).
    QString nextCommand(int ms = 1000) {
        QElapsedTimer t;
        t.start();
        while (!pendingInput.contains('\r') && t.elapsed() < ms) {
            // Processing events lets the source's timers and writes run while the test polls the
            // pty.
            QCoreApplication::processEvents();
            pendingInput += pty.receive(5);
        }
        const qsizetype end = pendingInput.indexOf('\r');
        if (end < 0) {
            // Gives an empty string on timeout; answer treats that as the end of the exchange.
            return {};
        }
        const QString command = QString::fromLatin1(pendingInput.left(end));
        // Removes the command and its carriage return, keeping any bytes after it for the next
        // call.
        pendingInput.remove(0, end + 1);
        return command;
    }
    // Answers each command of the initialisation; gives the commands seen.
    QStringList answer(const QStringList& answers) {
        QStringList seen;
        for (const QString& a : answers) {
            const QString c = nextCommand();
            if (c.isEmpty()) {
                // Stops at the first command that never came, so the returned list can be shorter
                // than answers.
                break;
            }
            seen << c;
            // A real modem echoes each command before answering, so the source has to skip the
            // echo to find OK or ERROR.
            pty.send(c.toLatin1() + "\r\r\n" + a.toLatin1() + "\r\n"); // echo, then the answer
        }
        return seen;
    }
    bool started(const QStringList& answers = {"OK", "OK", "OK"}) {
        QSignalSpy done(&source, &ModemSource::initialisationDone);
        // Only the first answers.size() commands of kInit are expected; with three answers that is
        // the whole list.
        if (!source.start() || answer(answers) != kInit.mid(0, answers.size())) {
            return false;
        }
        // The signal can fire while answer is processing events, before wait starts; the size
        // check counts that case.
        return done.wait(1000) || done.size() == 1;
    }
};

} // namespace

class TestModem : public QObject {
    Q_OBJECT
private slots:
    void initCommandsFromTheSettings() {
        QCOMPARE(modemInitCommands(QString()), kInit);
        // A setting of only whitespace also falls back to the default list.
        QCOMPARE(modemInitCommands("  "), kInit);
        // Commands are split on runs of spaces or tabs, and leading and trailing blanks are
        // dropped.
        QCOMPARE(modemInitCommands(" ATZ  AT&F\tAT#CID=1 "),
                 (QStringList{"ATZ", "AT&F", "AT#CID=1"}));
    }

    void reports_data() {
        QTest::addColumn<QByteArray>("modemSends");
        QTest::addColumn<bool>("byteByByte");
        QTest::addColumn<QStringList>("expected");
        const QByteArray report = "DATE = 1213\r\nTIME = 1435\r\nNMBR = 0312345678\r\n";
        QTest::newRow("whole") << report << false << QStringList{"0312345678"};
        QTest::newRow("without blanks around =")
            << QByteArray("DATE=1213\r\nTIME=1435\r\nNMBR=0312345678\r\n") << false
            << QStringList{"0312345678"};
        QTest::newRow("byte by byte") << report << true << QStringList{"0312345678"};
        QTest::newRow("RING before")
            << "\r\nRING\r\n\r\n" + report << false << QStringList{"0312345678"};
        QTest::newRow("RING before and after, split by bytes")
            << "RING\r\n\r\n" + report + "\r\nRING\r\n\r\nRING\r\n"
            << true << QStringList{"0312345678"};
        QTest::newRow("report between rings, line ends \\n only")
            << QByteArray("RING\nDATE = 1213\nTIME = 1435\nNMBR = 0612345678\nRING\n") << false
            << QStringList{"0612345678"};
        // Reason codes in place of a number: P gives the withheld marker 999999, C gives the
        // public-phone marker 888888, and O, S and E give an empty result.
        for (auto [code, result] :
             {std::pair{"P", "999999"}, {"C", "888888"}, {"O", ""}, {"S", ""}, {"E", ""}}) {
            QTest::newRow(qPrintable(QString("reason %1").arg(code)))
                << QByteArray("RING\r\nDATE = 1213\r\nTIME = 1435\r\nNMBR = ") + code + "\r\n"
                << false << QStringList{QString(result)};
        }
        QTest::newRow("garbage lines around a report")
            << QByteArray("\x01\xff\xfe junk\r\nNMBR GARBAGE\r\nFOO = BAR\r\n=\r\n") + report +
                   "NAME = YAMADA\r\n\x7f\x80\r\n"
            << false << QStringList{"0312345678"};
        QTest::newRow("garbage only")
            << QByteArray("\x01\x02\x03\r\n====\r\nDAT\r\nRINGRING\r\n\x00\x00\r\n", 30) << false
            << QStringList{};
        QTest::newRow("a long line without an end, then a report")
            << QByteArray(5000, 'X') + "\r\n" + report << false << QStringList{"0312345678"};
        QTest::newRow("no NMBR line: the next ring ends the report without a number")
            << QByteArray("RING\r\nDATE = 1213\r\nTIME = 1435\r\n\r\nRING\r\n") << false
            << QStringList{""};
        QTest::newRow("no NMBR line and nothing after it")
            << QByteArray("DATE = 1213\r\nTIME = 1435\r\n") << false << QStringList{};
        QTest::newRow("a number with a hyphen")
            << QByteArray("NMBR = 03-1234-5678\r\n") << false << QStringList{"0312345678"};
    }
    void reports() {
        QFETCH(QByteArray, modemSends);
        QFETCH(bool, byteByByte);
        QFETCH(QStringList, expected);
        Modem m;
        QVERIFY(m.pty.ok());
        QVERIFY(m.started());
        if (byteByByte) {
            // Sending one byte every millisecond exercises reassembly of lines that arrive in
            // pieces.
            for (char c : modemSends) {
                m.pty.send(QByteArray(1, c));
                QTest::qWait(1);
            }
        } else {
            m.pty.send(modemSends);
        }
        if (expected.isEmpty()) {
            // For rows expecting nothing, the test waits 300 ms and then checks that no report
            // came.
            QTest::qWait(300);
            QCOMPARE(m.results, QStringList());
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(m.results, expected, 2000);
        // The modem gets its initialisation again after the call, in order.
        QCOMPARE(m.answer({"OK", "OK", "OK"}), kInit);
    }

    // Reports reach the intake, which takes in numbers and markers only.
    void reportsReachTheIntake() {
        Modem m;
        core::Settings settings;
        settings.着信認識 = true;
        Intake intake(settings);
        intake.attach(m.source);
        QSignalSpy calls(&intake, &Intake::callArrived);
        QSignalSpy restore(&intake, &Intake::restoreWindow);
        QVERIFY(m.started());
        // Reason O is reported as an empty string: it is not taken in as a call, yet the window is
        // still restored once.
        m.pty.send("RING\r\nDATE = 1213\r\nTIME = 1435\r\nNMBR = O\r\n");
        QTRY_COMPARE(m.results.size(), 1);
        QCOMPARE(calls.size(), 0);
        QCOMPARE(restore.size(), 1);
        // Each call is followed by a fresh initialisation, which must be answered before the next
        // report is read.
        m.answer({"OK", "OK", "OK"});
        m.pty.send("RING\r\nDATE = 1213\r\nTIME = 1436\r\nNMBR = P\r\n");
        QTRY_COMPARE(calls.size(), 1);
        QCOMPARE(calls.at(0).at(0).toString(), kWithheld);
        m.answer({"OK", "OK", "OK"});
        // With recognition off, the source still reads and reports the call, but the intake takes
        // nothing in.
        settings.着信認識 = false;
        m.pty.send("DATE = 1213\r\nTIME = 1437\r\nNMBR = 0312345678\r\n");
        QTRY_COMPARE(m.results.size(), 3);
        QCOMPARE(calls.size(), 1);
    }

    // A modem without the Japanese setting: said, the rest of the
    // initialisation still sent, and reports still read.
    void errorToTheJapaneseSetting() {
        Modem m;
        // An ERROR to the last command still ends the initialisation; the problem text names both
        // the command and the ERROR.
        QVERIFY(m.started({"OK", "OK", "ERROR"}));
        QVERIFY2(m.source.problem().contains("AT+VCDT=3"), qPrintable(m.source.problem()));
        QVERIFY(m.source.problem().contains("ERROR"));
        m.pty.send("NMBR = 0312345678\r\n");
        QTRY_COMPARE(m.results, QStringList{"0312345678"});
        // Answered in full after the call, the problem goes away.
        QSignalSpy changed(&m.source, &LineSource::problemChanged);
        QCOMPARE(m.answer({"OK", "OK", "OK"}), kInit);
        QTRY_COMPARE(m.source.problem(), QString());
    }

    // A modem that does not answer: said, and the initialisation tried again
    // after growing pauses, never in a tight loop.
    void silentModemIsRetriedWithBackOff() {
        Modem m;
        QVERIFY(m.source.start());
        QCOMPARE(m.nextCommand(), "ATZ");
        QElapsedTimer t;
        t.start();
        QTRY_VERIFY_WITH_TIMEOUT(m.source.problem().contains("応答しません"), 2000);
        // The first retry comes after 400 ms of silence plus a 200 ms pause, about 600 ms, checked
        // here as at least 550.
        QCOMPARE(m.nextCommand(3000), "ATZ"); // after 400 ms silence + 200 ms pause
        const qint64 first = t.elapsed();
        t.restart();
        // The second retry waits 400 ms plus a doubled 400 ms pause, about 800 ms, checked as at
        // least 750.
        QCOMPARE(m.nextCommand(3000), "ATZ"); // 400 ms silence + 400 ms pause
        const qint64 second = t.elapsed();
        QVERIFY2(first >= 550 && second >= 750 && second > first,
                 qPrintable(QString("retries after %1 and %2 ms").arg(first).arg(second)));
        // Answered at last: the problem is gone.
        m.pty.send("OK\r\n");
        QCOMPARE(m.answer({"OK", "OK"}), (QStringList{"AT+VCID=1", "AT+VCDT=3"}));
        QTRY_COMPARE(m.source.problem(), QString());
    }

    void missingDeviceIsSaid() {
        ModemSource source;
        source.line().setDevice("/dev/ttyNOTHING7");
        // start fails when the device cannot be opened, and the problem text names the missing
        // path.
        QVERIFY(!source.start());
        QVERIFY2(source.problem().contains("/dev/ttyNOTHING7"), qPrintable(source.problem()));
    }
};

QTEST_GUILESS_MAIN(TestModem)
#include "tst_modem.moc"
