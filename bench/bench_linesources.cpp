// Latency of the line sources beside the adapters: from the last byte of a
// modem's report to the number handed on, and from an INVITE sent to the
// desk's SIP port to the number handed on. Prints median and worst.
//
//   bench_linesources [calls]

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "callerid/sources/modem.h"
#include "callerid/sources/sip.h"

namespace {

// The copy is sorted, and the median is the element at size/2. For 200 calls that is index 100,
// the upper of the two middle values.
void figure(const char* what, std::vector<double> v) {
    std::sort(v.begin(), v.end());
    std::printf("%-40s median %8.3f ms   worst %8.3f ms   (%zu calls)\n", what, v[v.size() / 2],
                v.back(), v.size());
}

// Reads what the source sent; answers each command with OK.
void playModem(int master) {
    // The zero timeout only drains bytes already waiting; the loop ends as soon as none are left.
    pollfd p{master, POLLIN, 0};
    while (::poll(&p, 1, 0) > 0) {
        char buf[256];
        const auto n = ::read(master, buf, sizeof buf);
        if (n <= 0) {
            return;
        }
        for (ssize_t i = 0; i < n; ++i) {
            // Every carriage return ends one command, so two commands arriving in one read get two
            // OK replies.
            if (buf[i] == '\r') {
                [[maybe_unused]] auto w = ::write(master, "\r\nOK\r\n", 6);
            }
        }
    }
}

int benchModem(int calls) {
    // The pseudo-terminal is put in raw mode, so bytes pass through without line editing. name
    // receives the slave device path that the source opens.
    int master = -1, slave = -1;
    char name[256] = {};
    termios raw{};
    cfmakeraw(&raw);
    if (openpty(&master, &slave, name, &raw, nullptr) != 0) {
        std::perror("openpty");
        return 1;
    }
    callerid::ModemSource modem;
    modem.line().setDevice(QString::fromLocal8Bit(name));
    QElapsedTimer clock;
    qint64 handedAt = 0;
    QString last;
    // The handler stamps the time at which a number is handed on and keeps that number.
    QObject::connect(&modem, &callerid::LineSource::reported, [&](const QString& r) {
        handedAt = clock.nsecsElapsed();
        last = r;
    });
    if (!modem.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(modem.problem()));
        return 1;
    }
    std::vector<double> toNumber;
    for (int i = 0; i < calls; ++i) {
        // Initialised (again) before the next call.
        QElapsedTimer t;
        t.start();
        // The loop waits up to 2000 ms for the source to become initialised, answering its
        // commands and running its events meanwhile.
        while (!modem.initialised() && t.elapsed() < 2000) {
            playModem(master);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        // The report is written without its final CR, and 5 ms of event processing lets the source
        // take in this head first. The timing then starts at the last byte.
        const QByteArray head = "\r\nRING\r\n\r\nDATE = 1213\r\nTIME = 1435\r\nNMBR = 03" +
                                QByteArray::number(10000000 + i);
        [[maybe_unused]] auto w = ::write(master, head.constData(), size_t(head.size()));
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // handedAt is cleared before the last byte, so only a report that follows it is counted.
        handedAt = 0;
        w = ::write(master, "\r", 1);
        clock.start();
        // If nothing comes within 2000 ms, handedAt stays 0 and the call is recorded as 0 ms.
        while (handedAt == 0 && clock.elapsed() < 2000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        if (last.isEmpty()) {
            std::fprintf(stderr, "call %d: nothing handed on\n", i);
        }
        // Nanoseconds become milliseconds; for example, 1500000 becomes 1.5.
        toNumber.push_back(handedAt / 1e6);
    }
    figure("modem: last byte -> number handed on", toNumber);
    ::close(master);
    ::close(slave);
    return 0;
}

int benchSip(int calls) {
    callerid::SipConfig c;
    // With registering off and a loopback address, the source only listens; start() binds the port
    // that boundPort() reports.
    c.registering = false;
    c.localAddress = "127.0.0.1";
    callerid::SipSource sip(c);
    QElapsedTimer clock;
    qint64 handedAt = 0;
    QObject::connect(&sip, &callerid::LineSource::reported,
                     [&](const QString&) { handedAt = clock.nsecsElapsed(); });
    if (!sip.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(sip.problem()));
        return 1;
    }
    // The client socket binds loopback with port 0, and getsockname reads back the port the system
    // chose. That port goes into Via and Contact, so replies come back to this socket.
    const int sock = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in me{};
    me.sin_family = AF_INET;
    me.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(sock, reinterpret_cast<sockaddr*>(&me), sizeof me);
    socklen_t len = sizeof me;
    ::getsockname(sock, reinterpret_cast<sockaddr*>(&me), &len);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(uint16_t(sip.boundPort()));
    const QByteArray via = "127.0.0.1:" + QByteArray::number(ntohs(me.sin_port));
    std::vector<double> toNumber;
    for (int i = 0; i < calls; ++i) {
        // The per-call id makes the branch, tag and Call-ID differ on each call, so each INVITE is
        // a new request rather than a retransmission.
        const QByteArray id = QByteArray::number(i);
        const QByteArray invite = "INVITE sip:3@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP " + via +
                                  ";branch=z9hG4bK-bench" + id + "\r\nFrom: <sip:+8131000" + id +
                                  "@127.0.0.1>;tag=b" + id +
                                  "\r\nTo: <sip:3@127.0.0.1>\r\nCall-ID: bench-" + id +
                                  "\r\nCSeq: 1 INVITE\r\nContact: <sip:bench@" + via +
                                  ">\r\nMax-Forwards: 70\r\nContent-Length: 0\r\n\r\n";
        handedAt = 0;
        clock.start();
        ::sendto(sock, invite.constData(), size_t(invite.size()), 0,
                 reinterpret_cast<sockaddr*>(&to), sizeof to);
        while (handedAt == 0 && clock.elapsed() < 2000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        toNumber.push_back(handedAt / 1e6);
        // The 180s.
        pollfd p{sock, POLLIN, 0};
        // The replies are drained without blocking, so they do not pile up in the socket across
        // calls.
        while (::poll(&p, 1, 0) > 0) {
            char buf[2048];
            ::recv(sock, buf, sizeof buf, 0);
        }
    }
    figure("SIP: INVITE sent -> number handed on", toNumber);
    ::close(sock);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int calls = argc > 1 ? std::atoi(argv[1]) : 200;
    // The default is 200 calls. Because || short-circuits, the SIP test runs only if the modem
    // test returned 0.
    return benchModem(calls) || benchSip(calls);
}
