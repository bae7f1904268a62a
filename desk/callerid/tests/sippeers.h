/*
 * Starts a real registrar and proxy and a real caller for tests on 127.0.0.1. Kamailio is run from
 * a configuration generated into its temporary directory, and all of its output is gathered in
 * log. Tests judge what reached it by counting the REQUEST and REPLY lines that its xlog calls
 * print. placeCall writes one INVITE to a file, has sipsak send it through the proxy, and returns
 * everything sipsak printed. A Kamailio must have been started and be ready before placeCall.
 */
#pragma once
// Real SIP peers for the tests, on the loopback address: Kamailio as
// registrar and proxy with one password for every extension (a temporary
// configuration, run in the foreground, stopped with the test), and sipsak
// placing one call through it.

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace sippeers {

inline const QString kPassword = QStringLiteral("geheim-3");

// Kamailio as registrar and proxy on 127.0.0.1, with one password for every
// extension; run in the foreground and stopped with the test.
struct Kamailio {
    // UDP port the proxy listens on, put in place of %1 in the configuration.
    int port;
    QTemporaryDir dir;
    QProcess process;
    // Everything Kamailio has printed so far, appended on each readyRead; start and count search
    // it.
    QByteArray log;

    explicit Kamailio(int udpPort)
        : port(udpPort) {}
    static bool available() {
        return !QStandardPaths::findExecutable("kamailio", {"/usr/sbin", "/usr/bin", "/sbin"})
                    .isEmpty();
    }
    bool start() {
        const QString cfg = dir.filePath("kamailio.cfg");
        QFile f(cfg);
        if (!f.open(QIODevice::WriteOnly)) {
            return false;
        }
        // REGISTER is challenged until pv_auth_check accepts kPassword for the From domain, and is
        // then saved to location. Any other new request goes to the registered contact, or gets
        // 404. min_expires 2 allows very short registrations, and fr_inv_timer caps the wait on a
        // relayed INVITE at 3000 ms.
        f.write(QStringLiteral(R"(#!KAMAILIO
debug=2
log_stderror=yes
children=1
disable_tcp=yes
auto_aliases=no
listen=udp:127.0.0.1:%1
alias="127.0.0.1:%1"
mpath="/usr/lib/x86_64-linux-gnu/kamailio/modules/"
loadmodule "tm.so"
loadmodule "sl.so"
loadmodule "rr.so"
loadmodule "pv.so"
loadmodule "maxfwd.so"
loadmodule "textops.so"
loadmodule "siputils.so"
loadmodule "xlog.so"
loadmodule "usrloc.so"
loadmodule "registrar.so"
loadmodule "auth.so"
modparam("tm", "fr_inv_timer", 3000)
modparam("registrar", "min_expires", 2)
request_route {
    xlog("L_NOTICE", "REQUEST $rm $fu\n");
    if (!mf_process_maxfwd_header("10")) { sl_send_reply("483", "Too Many Hops"); exit; }
    if (is_method("CANCEL")) { if (t_check_trans()) { t_relay(); } exit; }
    if (has_totag()) {
        if (loose_route()) { t_relay(); exit; }
        if (is_method("ACK")) { if (t_check_trans()) { t_relay(); } exit; }
        sl_send_reply("404", "Not here"); exit;
    }
    if (is_method("REGISTER")) {
        if (!pv_auth_check("$fd", "%2", "0", "1")) { auth_challenge("$fd", "0"); exit; }
        save("location"); exit;
    }
    if (!lookup("location")) { sl_send_reply("404", "Not Found"); exit; }
    t_relay(); exit;
}
onreply_route {
    xlog("L_NOTICE", "REPLY $rs $rr to $rm\n");
}
)")
                    .arg(port)
                    .arg(kPassword)
                    .toUtf8());
        f.close();
        process.setProcessChannelMode(QProcess::MergedChannels);
        // Merged channels put stderr, where log_stderror sends the log, into the same stream that
        // is drained here.
        QObject::connect(&process, &QProcess::readyRead, [this] { log += process.readAll(); });
        process.start(QStandardPaths::findExecutable("kamailio", {"/usr/sbin", "/usr/bin"}),
                      {"-f", cfg, "-DD", "-E", "-m", "32", "-M", "4"});
        if (!process.waitForStarted(3000)) {
            return false;
        }
        QElapsedTimer t;
        t.start();
        // start treats the first line containing "SO_RCVBUF is finally" as the sign that Kamailio
        // is ready. It waits up to 5 s for it, then 100 ms more, and returns false if the line
        // never appeared.
        while (t.elapsed() < 5000 && !log.contains("SO_RCVBUF is finally")) {
            QTest::qWait(20);
        }
        QTest::qWait(100);
        return log.contains("SO_RCVBUF is finally");
    }
    // Counts occurrences in the whole log so far, so a caller can compare counts taken before and
    // after a step.
    int count(const QByteArray& what) const { return int(log.count(what)); }
    // Kamailio is asked to terminate first and is killed if it has not ended within 3 s, so it
    // does not outlive the test.
    ~Kamailio() {
        process.terminate();
        if (!process.waitForFinished(3000)) {
            process.kill();
            process.waitForFinished(1000);
        }
    }
};

// sipsak sends one INVITE through the proxy to extension 3 and reports
// every answer it sees.
inline QByteArray placeCall(int kamailioPort, int callerPort, const QTemporaryDir& dir,
                            const QByteArray& from, const QByteArray& extra,
                            const QByteArray& callId) {
    // The first six characters of callId name the file and the From tag, so calls with distinct
    // ids in one directory do not overwrite each other.
    const QString file = dir.filePath("invite-" + QString::fromLatin1(callId.left(6)));
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    // extra is spliced in just before Content-Length, so each header line it carries must end in
    // CRLF.
    QByteArray m = "INVITE sip:3@127.0.0.1:" + QByteArray::number(kamailioPort) +
                   " SIP/2.0\r\n"
                   "From: " +
                   from + ";tag=t" + callId.left(6) +
                   "\r\n"
                   "To: <sip:3@127.0.0.1:" +
                   QByteArray::number(kamailioPort) +
                   ">\r\n"
                   "Call-ID: " +
                   callId +
                   "\r\n"
                   "CSeq: 1 INVITE\r\n"
                   "Contact: <sip:caller@127.0.0.1:" +
                   QByteArray::number(callerPort) +
                   ">\r\n"
                   "Max-Forwards: 70\r\n" +
                   extra + "Content-Length: 0\r\n\r\n";
    f.write(m);
    f.close();
    QProcess sipsak;
    sipsak.setProcessChannelMode(QProcess::MergedChannels);
    // -f sends the prepared file, -l binds sipsak to callerPort, the same port as the Contact, and
    // -s gives the target. -vv makes sipsak print the answers it receives.
    sipsak.start("sipsak", {"-vv", "-f", file, "-l", QString::number(callerPort), "-s",
                            QStringLiteral("sip:3@127.0.0.1:%1").arg(kamailioPort)});
    QByteArray out;
    QElapsedTimer t;
    t.start();
    // Output is polled every 20 ms for up to 15 s. A sipsak still running after that is killed,
    // and its last output is appended.
    while (sipsak.state() != QProcess::NotRunning && t.elapsed() < 15000) {
        QTest::qWait(20);
        out += sipsak.readAll();
    }
    if (sipsak.state() != QProcess::NotRunning) {
        sipsak.kill();
        sipsak.waitForFinished(1000);
    }
    return out + sipsak.readAll();
}

} // namespace sippeers
