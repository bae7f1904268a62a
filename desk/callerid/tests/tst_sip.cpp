// The IP phone line: the caller's number from INVITEs (a table, then
// thousands of mutated messages), and the source against real peers on the
// loopback address: Kamailio as registrar and proxy, sipsak placing calls.

#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "callerid/decoder.h"
#include "callerid/intake.h"
#include "callerid/sources/sip.h"
#include "callerid/sources/sippassword.h"
#include "callerid/tests/sippeers.h"
#include "core/settings.h"

#include <sys/stat.h>

using namespace callerid;

namespace {

// Builds a minimal INVITE with no body. The extra headers go right before Content-Length, and the
// branch takes the first 8 bytes of the Call-ID, so messages with different Call-IDs usually get
// different branches too.
QByteArray invite(const QByteArray& from, const QByteArray& extra = {},
                  const QByteArray& callId = "c1@test") {
    QByteArray m = "INVITE sip:3@127.0.0.1 SIP/2.0\r\n"
                   "Via: SIP/2.0/UDP 127.0.0.1:5099;branch=z9hG4bK-" +
                   callId.left(8) +
                   "\r\n"
                   "From: " +
                   from +
                   ";tag=abc\r\n"
                   "To: <sip:3@127.0.0.1>\r\n"
                   "Call-ID: " +
                   callId +
                   "\r\n"
                   "CSeq: 1 INVITE\r\n"
                   "Contact: <sip:caller@127.0.0.1:5099>\r\n"
                   "Max-Forwards: 70\r\n" +
                   extra + "Content-Length: 0\r\n\r\n";
    return m;
}

// Ports of this test's own: Kamailio on the first, sipsak on the others.
constexpr int kKamailioPort = 55060;
constexpr int kCallerPort = 55067;
using sippeers::kPassword;

// Ties the shared registrar helper to this test's port, so every case that builds one talks to it
// with the same SipConfig.
struct Kamailio : sippeers::Kamailio {
    Kamailio()
        : sippeers::Kamailio(kKamailioPort) {}
};

// The settings for registering as extension 3 with the loopback registrar. Registrations last 60 s
// and answerMs is 2000; wrongPassword passes a bad password in through the parameter.
SipConfig extension(const QString& password = kPassword) {
    SipConfig c;
    c.server = "127.0.0.1";
    c.serverPort = kKamailioPort;
    c.user = "3";
    c.password = password;
    c.expires = 60;
    c.answerMs = 2000;
    return c;
}

// Fixes both ports for the shared helper and returns what the calling side saw, which
// callsThroughARegistrar searches for response lines.
QByteArray placeCall(const QTemporaryDir& dir, const QByteArray& from, const QByteArray& extra,
                     const QByteArray& callId) {
    return sippeers::placeCall(kKamailioPort, kCallerPort, dir, from, extra, callId);
}

} // namespace

class TestSip : public QObject {
    Q_OBJECT
private slots:
    // A leading +81 becomes a single 0, even when a 0 already follows it: "+810312345678" gives
    // "0312345678". Hyphens are dropped, other country codes keep their digits without the plus,
    // and a user with no digits after that gives an empty string.
    void numberOfUser_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("number");
        QTest::newRow("national") << "0312345678"
                                  << "0312345678";
        QTest::newRow("+81") << "+81312345678"
                             << "0312345678";
        QTest::newRow("+81 with hyphens") << "+81-3-1234-5678"
                                          << "0312345678";
        QTest::newRow("+81 and a stray 0") << "+810312345678"
                                           << "0312345678";
        QTest::newRow("another country keeps its digits") << "+14155550100"
                                                          << "14155550100";
        QTest::newRow("hyphens") << "03-1234-5678"
                                 << "0312345678";
        QTest::newRow("no digits") << "alice"
                                   << "";
        QTest::newRow("+81 alone") << "+81"
                                   << "";
    }
    void numberOfUser() {
        QFETCH(QString, user);
        QFETCH(QString, number);
        QCOMPARE(sipNumberOfUser(user), number);
    }

    // P-Asserted-Identity wins over Remote-Party-ID, which wins over From. Privacy on
    // Remote-Party-ID, a Privacy: id header, an anonymous user in any case, or an empty user part
    // all give kWithheld. An unreadable P-Asserted-Identity falls back to From, and ";..."
    // parameters are cut from the user part.
    void callerOfInvite_data() {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("caller");
        QTest::newRow("From") << invite("<sip:0312345678@127.0.0.1>") << "0312345678";
        QTest::newRow("From with a display name")
            << invite("\"Yamada\" <sip:0312345678@example.jp;user=phone>") << "0312345678";
        QTest::newRow("P-Asserted-Identity before From")
            << invite("<sip:100@127.0.0.1>", "P-Asserted-Identity: <sip:0698765432@ntt.jp>\r\n")
            << "0698765432";
        QTest::newRow("P-Asserted-Identity as tel: URI")
            << invite("<sip:100@127.0.0.1>", "P-Asserted-Identity: <tel:+81-3-1234-5678>\r\n")
            << "0312345678";
        QTest::newRow("Remote-Party-ID before From")
            << invite("<sip:100@127.0.0.1>",
                      "Remote-Party-ID: <sip:0455556666@gw>;party=calling;screen=yes\r\n")
            << "0455556666";
        QTest::newRow("P-Asserted-Identity before Remote-Party-ID")
            << invite("<sip:100@127.0.0.1>", "Remote-Party-ID: <sip:0455556666@gw>\r\n"
                                             "P-Asserted-Identity: <sip:0698765432@gw>\r\n")
            << "0698765432";
        QTest::newRow("Remote-Party-ID with privacy")
            << invite("<sip:100@127.0.0.1>",
                      "Remote-Party-ID: <sip:0455556666@gw>;privacy=full\r\n")
            << kWithheld;
        QTest::newRow("+81 in From") << invite("<sip:+81312345678@127.0.0.1>") << "0312345678";
        QTest::newRow("escaped +81 in From")
            << invite("<sip:%2B81312345678@127.0.0.1>") << "0312345678";
        QTest::newRow("anonymous")
            << invite("\"Anonymous\" <sip:anonymous@anonymous.invalid>") << kWithheld;
        QTest::newRow("Anonymous in capitals") << invite("<sip:ANONYMOUS@127.0.0.1>") << kWithheld;
        QTest::newRow("empty user part") << invite("<sip:127.0.0.1>") << kWithheld;
        QTest::newRow("Privacy: id")
            << invite("<sip:0312345678@127.0.0.1>", "Privacy: id\r\n") << kWithheld;
        QTest::newRow("Privacy: none")
            << invite("<sip:0312345678@127.0.0.1>", "Privacy: none\r\n") << "0312345678";
        QTest::newRow("unreadable P-Asserted-Identity falls back to From")
            << invite("<sip:0312345678@127.0.0.1>", "P-Asserted-Identity: <<<\r\n") << "0312345678";
        QTest::newRow("user part without digits") << invite("<sip:alice@127.0.0.1>") << "";
        QTest::newRow("parameters in the user part")
            << invite("<sip:0312345678;npdi;rn=99@127.0.0.1>") << "0312345678";
    }
    void callerOfInvite() {
        QFETCH(QByteArray, message);
        QFETCH(QString, caller);
        bool decoded = false;
        QCOMPARE(sipCallerOf(message, &decoded), caller);
        // Every row, including those giving kWithheld or an empty string, must report that the
        // message was decoded.
        QVERIFY(decoded);
    }

    // Thousands of mutated INVITEs: every result is a number, the marker or
    // nothing, and nothing crashes.
    void mutatedInvites() {
        // The seeds cover the From, P-Asserted-Identity, Remote-Party-ID and withheld paths, so
        // the mutants reach each branch of the decoder.
        const QList<QByteArray> seeds = {
            invite("<sip:0312345678@127.0.0.1>"),
            invite("<sip:100@x>", "P-Asserted-Identity: \"A\" <sip:+81312345678@gw>\r\n"),
            invite("<sip:100@x>", "Remote-Party-ID: <sip:0455556666@gw>;privacy=off\r\n"),
            invite("\"Anonymous\" <sip:anonymous@anonymous.invalid>", "Privacy: id\r\n"),
        };
        // A fixed seed gives the same 4000 mutants on every run, so a failure can be reproduced.
        QRandomGenerator rng(23);
        // The pattern also matches the empty string, so "no number" counts as a valid result.
        static const QRegularExpression digits("^[0-9]*$");
        int decoded = 0;
        for (int i = 0; i < 4000; ++i) {
            QByteArray m = seeds[i % seeds.size()];
            const int edits = 1 + int(rng.bounded(8));
            // The loop stops once the message is empty, so bounded() is never asked for a range of
            // size zero.
            for (int e = 0; e < edits && !m.isEmpty(); ++e) {
                const int at = int(rng.bounded(m.size()));
                switch (rng.bounded(5)) {
                case 0:
                    m[at] = char(rng.bounded(256));
                    break;
                case 1:
                    m.remove(at, int(rng.bounded(20)));
                    break;
                case 2:
                    // Inserts up to five copies of one SIP punctuation character, which stresses
                    // the parsing of brackets, quotes, escapes and line ends.
                    m.insert(at, QByteArray(int(rng.bounded(6)), "<>@:;%\"+\r\n"[rng.bounded(10)]));
                    break;
                case 3:
                    // Copies a slice of up to 40 bytes from elsewhere in the message, which can
                    // duplicate headers.
                    m.insert(at, m.mid(int(rng.bounded(m.size())), int(rng.bounded(40))));
                    break;
                default:
                    m.truncate(at);
                    break;
                }
            }
            bool ok = false;
            const QString r = sipCallerOf(m, &ok);
            decoded += ok ? 1 : 0;
            // The failure message prints both the result and the mutant, so the failing input can
            // be read from the log.
            QVERIFY2(r == kWithheld || digits.match(r).hasMatch(),
                     qPrintable(QString("%1 from\n%2").arg(r, QString::fromLatin1(m))));
        }
        // At least 500 of the 4000 mutants must still decode, so a decoder that gives up on
        // everything cannot pass.
        QVERIFY2(decoded > 500, qPrintable(QString("only %1 mutants decoded").arg(decoded)));
    }

    void passwordFileIsTheUsersOnly() {
        QTemporaryDir dir;
        QVERIFY(!hasSipPassword(dir.path()));
        QFile stale(sipPasswordPath(dir.path()));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("an old and longer password");
        stale.close();
        // The stale file is longer than the new password and readable by others, so the write must
        // both replace its content completely and tighten its mode.
        QVERIFY(stale.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        QString error;
        QVERIFY2(writeSipPassword(dir.path(), "geheim", &error), qPrintable(error));
        // Reading back exactly "geheim" shows that no tail of the longer old content is left.
        QCOMPARE(readSipPassword(dir.path()), "geheim");
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(sipPasswordPath(dir.path())).constData(), &st), 0);
        // Only the owner's read and write bits may remain: 0600.
        QCOMPARE(st.st_mode & 0777, 0600u);
        // When the directory does not exist, the write fails and the error names the path.
        QVERIFY(!writeSipPassword(dir.filePath("missing/dir"), "x", &error));
        QVERIFY(error.contains("missing/dir"));
    }

    // Only listening: an INVITE sent straight to the desk's port is
    // answered 180 and handed on.
    void listeningOnly() {
        SipConfig c;
        // With registering off, the source only binds its local address and port and never
        // contacts a registrar.
        c.registering = false;
        c.localAddress = "127.0.0.1";
        c.localPort = 55068;
        SipSource source(c);
        QSignalSpy reported(&source, &LineSource::reported);
        QVERIFY2(source.start(), qPrintable(source.problem()));
        QCOMPARE(source.boundPort(), 55068);
        // The same port a second time is refused, and said.
        SipSource second(c);
        // The port is already bound by the first source, so the second start fails and its problem
        // text names the port.
        QVERIFY(!second.start());
        QVERIFY2(second.problem().contains("55068"), qPrintable(second.problem()));
        // The check that the port is refused runs before this skip, so it is covered even without
        // sipsak.
        if (QStandardPaths::findExecutable("sipsak").isEmpty()) {
            QSKIP("sipsak is not installed");
        }
        QProcess sipsak;
        QTemporaryDir dir;
        QFile f(dir.filePath("invite"));
        f.open(QIODevice::WriteOnly);
        f.write(invite("<sip:0312345678@127.0.0.1>", {}, "listen-1@test"));
        f.close();
        sipsak.setProcessChannelMode(QProcess::MergedChannels);
        // sipsak sends the INVITE file from kCallerPort straight to the source's bound port.
        sipsak.start("sipsak", {"-vv", "-f", f.fileName(), "-l", QString::number(kCallerPort), "-s",
                                "sip:3@127.0.0.1:55068"});
        QTRY_COMPARE_WITH_TIMEOUT(reported.size(), 1, 3000);
        // The first argument of the reported signal is the caller's number taken from the From
        // header.
        QCOMPARE(reported.at(0).at(0).toString(), "0312345678");
        sipsak.kill();
        sipsak.waitForFinished(1000);
    }

    void callsThroughARegistrar_data() {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<QString>("taken");
        QTest::newRow("number in From")
            << QByteArray("<sip:0312345678@127.0.0.1>") << QByteArray() << "0312345678";
        QTest::newRow("number in P-Asserted-Identity")
            << QByteArray("<sip:100@127.0.0.1>")
            << QByteArray("P-Asserted-Identity: <sip:0698765432@127.0.0.1>\r\n") << "0698765432";
        QTest::newRow("+81 form") << QByteArray("<sip:+81455556666@127.0.0.1>") << QByteArray()
                                  << "0455556666";
        QTest::newRow("anonymous") << QByteArray("\"Anonymous\" <sip:anonymous@anonymous.invalid>")
                                   << QByteArray() << kWithheld;
    }
    // Registered as extension 3 with its password; sipsak calls through the
    // proxy. Each call reaches the intake; the caller sees 180, never 200,
    // and the proxy, giving up on the unanswered call, cancels it.
    void callsThroughARegistrar() {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, extra);
        QFETCH(QString, taken);
        if (!Kamailio::available() || QStandardPaths::findExecutable("sipsak").isEmpty()) {
            QSKIP("kamailio or sipsak is not installed");
        }
        Kamailio kamailio;
        QVERIFY2(kamailio.start(), kamailio.log.constData());
        SipSource source(extension());
        core::Settings settings;
        // The settings flag 着信認識 is set before the Intake is built from the settings; callArrived
        // is spied on the intake, not on the source.
        settings.着信認識 = true;
        Intake intake(settings);
        intake.attach(source);
        QSignalSpy calls(&intake, &Intake::callArrived);
        QVERIFY2(source.start(), qPrintable(source.problem()));
        // The registrar's log is the failure message, so a failed registration shows what the
        // registrar received.
        QTRY_VERIFY2_WITH_TIMEOUT(source.registered(), kamailio.log.constData(), 5000);
        QCOMPARE(source.problem(), QString());

        // The hex of the data tag, cut to 12 characters, gives each row its own Call-ID.
        const QByteArray callId = QByteArray(QTest::currentDataTag()).toHex().left(12) + "@t";
        QTemporaryDir dir;
        const QByteArray seen = placeCall(dir, from, extra, callId);
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.at(0).at(0).toString(), taken);
        // The calling side must see 180 Ringing and never a 200, so the extension rings but never
        // answers.
        QVERIFY2(seen.contains("180 Ringing"), seen.constData());
        QVERIFY2(!seen.contains("SIP/2.0 200"), seen.constData());
        // Either the registrar logged the CANCEL or the 487 reply to it, and it never passed on a
        // 200 OK for the INVITE.
        QVERIFY2(kamailio.log.contains("REQUEST CANCEL") || kamailio.log.contains("REPLY 487"),
                 kamailio.log.constData());
        QVERIFY(!kamailio.log.contains("REPLY 200 OK to INVITE"));
    }

    // Registered again before the registration runs out, quietly.
    void registersAgainBeforeExpiry() {
        if (!Kamailio::available()) {
            QSKIP("kamailio is not installed");
        }
        Kamailio kamailio;
        QVERIFY2(kamailio.start(), kamailio.log.constData());
        SipConfig c = extension();
        // A 2-second registration forces the source to register again several times within the
        // wait below.
        c.expires = 2;
        SipSource source(c);
        QStringList said;
        connect(&source, &LineSource::problemChanged, this,
                [&said](const QString& p) { said << p; });
        QVERIFY(source.start());
        QTRY_VERIFY_WITH_TIMEOUT(source.registered(), 5000);
        const int first = kamailio.count("REQUEST REGISTER");
        QTest::qWait(4500);
        // Across 4.5 s, at least two more REGISTERs must reach the registrar than had arrived when
        // the source first became registered.
        QVERIFY2(
            kamailio.count("REQUEST REGISTER") >= first + 2,
            qPrintable(QString("%1 then %2").arg(first).arg(kamailio.count("REQUEST REGISTER"))));
        QVERIFY(source.registered());
        // No problem text may be emitted while re-registering.
        QVERIFY2(said.isEmpty(), qPrintable(said.join('\n')));
    }

    // baresip calls and hangs up at once: the proxy cancels the call to the
    // extension, which ends it with 487 and never answers 200.
    void callCancelledAtOnce() {
        if (!Kamailio::available() || QStandardPaths::findExecutable("baresip").isEmpty()) {
            QSKIP("kamailio or baresip is not installed");
        }
        Kamailio kamailio;
        QVERIFY2(kamailio.start(), kamailio.log.constData());
        SipSource source(extension());
        QSignalSpy reported(&source, &LineSource::reported);
        QVERIFY(source.start());
        QTRY_VERIFY_WITH_TIMEOUT(source.registered(), 5000);
        QTemporaryDir dir;
        QFile config(dir.filePath("config"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        // A minimal baresip setup on its own port: a sine-wave source, audio sent to /dev/null,
        // and the account and menu modules so that -e commands can dial and hang up.
        config.write("sip_listen 127.0.0.1:55063\n"
                     "module_path /usr/lib/baresip/modules\n"
                     "module g711.so\nmodule ausine.so\nmodule aufile.so\n"
                     "module account.so\nmodule menu.so\n"
                     "audio_source ausine,440\naudio_player aufile,/dev/null\n"
                     "audio_alert aufile,/dev/null\n");
        config.close();
        QFile accounts(dir.filePath("accounts"));
        QVERIFY(accounts.open(QIODevice::WriteOnly));
        accounts.write("<sip:0455556666@127.0.0.1>;regint=0\n");
        accounts.close();
        QProcess baresip;
        baresip.setProcessChannelMode(QProcess::MergedChannels);
        // Two -e commands dial extension 3 through the registrar and then hang up at once; -t 3 is
        // passed along with them.
        baresip.start("baresip", {"-f", dir.path(), "-e",
                                  QStringLiteral("/dial sip:3@127.0.0.1:%1").arg(kKamailioPort),
                                  "-e", "/hangup", "-t", "3"});
        QVERIFY(baresip.waitForStarted());
        // baresip hangs up straight after dialling: on a loaded machine its
        // CANCEL can reach the proxy before the INVITE was passed on, and then
        // the extension never sees the call this case is about.
        QTRY_VERIFY_WITH_TIMEOUT(kamailio.log.contains("REPLY 487") ||
                                     (baresip.state() == QProcess::NotRunning &&
                                      !kamailio.log.contains("REPLY 180 Ringing to INVITE")),
                                 20000);
        // The skip applies only when no 487 was logged, that is, when the race described above
        // kept the INVITE from reaching the extension.
        if (!kamailio.log.contains("REPLY 487")) {
            QSKIP(
                "baresip's CANCEL overtook its INVITE at the proxy; nothing reached the extension");
        }
        // The cancelled call is still reported, exactly once, with the caller's number.
        QCOMPARE(reported.size(), 1);
        QCOMPARE(reported.at(0).at(0).toString(), "0455556666");
        QVERIFY(kamailio.log.contains("REQUEST CANCEL"));
        QVERIFY(kamailio.log.contains("REPLY 180 Ringing to INVITE"));
        QVERIFY2(!kamailio.log.contains("REPLY 200 OK to INVITE"), kamailio.log.constData());
        QVERIFY(baresip.waitForFinished(8000));
        // The extension stays registered and takes the next call.
        QVERIFY(source.registered());
        QCOMPARE(source.problem(), QString());
    }

    // cidmon --sip registers as the extension and prints what it sees.
    void monitorPrintsTheCalls() {
        if (!Kamailio::available() || QStandardPaths::findExecutable("sipsak").isEmpty()) {
            QSKIP("kamailio or sipsak is not installed");
        }
        Kamailio kamailio;
        QVERIFY2(kamailio.start(), kamailio.log.constData());
        QTemporaryDir dir;
        QFile pw(dir.filePath("pw"));
        QVERIFY(pw.open(QIODevice::WriteOnly));
        pw.write(kPassword.toUtf8());
        pw.close();
        QProcess mon;
        // BIN_DIR is the build's binary directory. The password goes in through a file, so it does
        // not appear on the command line.
        mon.start(BIN_DIR "/cidmon",
                  {"--sip", "--server", "127.0.0.1", "--sip-port", QString::number(kKamailioPort),
                   "--user", "3", "--password-file", pw.fileName()});
        QVERIFY(mon.waitForStarted());
        QByteArray said;
        QElapsedTimer t;
        t.start();
        // The standard error of cidmon is read in 100 ms steps for up to 5 s until it says
        // "registered", and only then are calls placed.
        while (!said.contains("registered") && t.elapsed() < 5000) {
            mon.waitForReadyRead(100);
            said += mon.readAllStandardError();
        }
        QVERIFY2(said.contains("registered"), said.constData());
        placeCall(dir, "<sip:+81312345678@127.0.0.1>", {}, "monitor-1@t");
        placeCall(dir, "<sip:anonymous@anonymous.invalid>", {}, "monitor-2@t");
        mon.terminate();
        QVERIFY(mon.waitForFinished(3000));
        // Standard output holds one line per call: the +81 number in national form, then the
        // withheld marker for the anonymous caller.
        QCOMPARE(
            QString::fromLocal8Bit(mon.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
            (QStringList{"0312345678", kWithheld}));
        // What cidmon wrote to standard error must never contain the password.
        QVERIFY(!said.contains(kPassword.toUtf8()));
    }

    // A wrong password is said, and not tried again in a tight loop.
    void wrongPassword() {
        if (!Kamailio::available()) {
            QSKIP("kamailio is not installed");
        }
        Kamailio kamailio;
        QVERIFY2(kamailio.start(), kamailio.log.constData());
        SipConfig c = extension("wrong");
        c.firstRetryMs = 100; // even with a short pause for other failures
        SipSource source(c);
        QStringList said;
        connect(&source, &LineSource::problemChanged, this,
                [&said](const QString& p) { said << p; });
        QVERIFY(source.start());
        QTRY_VERIFY_WITH_TIMEOUT(source.problem().contains("パスワード"), 5000);
        QVERIFY(!source.registered());
        // Over 3 s, only two or three REGISTERs may arrive, even though firstRetryMs is 100 ms; a
        // retry at that pace would send far more.
        QTest::qWait(3000);
        const int registers = kamailio.count("REQUEST REGISTER");
        QVERIFY2(
            registers >= 2 && registers <= 3,
            qPrintable(QString("%1 REGISTERs in 3 s: %2").arg(registers).arg(said.join(" | "))));
    }

    // Nobody at the registrar's port: said, and tried again after growing
    // pauses.
    void unreachableRegistrar() {
        SipConfig c = extension();
        // Nothing listens on 55069. The 300 ms answer timeout makes each failure quick, so three
        // reports arrive within the 5 s wait.
        c.serverPort = 55069;
        c.answerMs = 300;
        c.firstRetryMs = 200;
        SipSource source(c);
        QStringList said;
        connect(&source, &LineSource::problemChanged, this,
                [&said](const QString& p) { said << p; });
        QVERIFY(source.start());
        QTRY_VERIFY_WITH_TIMEOUT(said.size() >= 3, 5000);
        // Each problem text names the registrar's address and the pause before the next try.
        QVERIFY2(said.at(0).contains("127.0.0.1:55069"), qPrintable(said.at(0)));
        // The pause starts at firstRetryMs and doubles after each failure: 200 ms, then 400 ms,
        // then 800 ms, shown as 0.2, 0.4 and 0.8 seconds.
        QVERIFY2(said.at(0).contains("0.2 秒後"), qPrintable(said.join('\n')));
        QVERIFY2(said.at(1).contains("0.4 秒後"), qPrintable(said.join('\n')));
        QVERIFY2(said.at(2).contains("0.8 秒後"), qPrintable(said.join('\n')));
        QVERIFY(!source.registered());
    }

    void missingSettingsAreSaid() {
        // A default SipConfig has no server, so start fails before any network use, and the
        // problem text names the missing SIP server.
        SipSource source(SipConfig{});
        QVERIFY(!source.start());
        QVERIFY(source.problem().contains("SIP サーバー"));
    }
};

QTEST_GUILESS_MAIN(TestSip)
#include "tst_sip.moc"
