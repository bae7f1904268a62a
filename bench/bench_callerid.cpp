// Caller-ID latency over a pseudo-terminal: from the last byte of a report
// to the number handed on, and to the acknowledgement seen on the line.
// Prints median and worst over many reports (the 200 ms pause included).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "callerid/decoder.h"
#include "callerid/framing.h"
#include "callerid/intake.h"
#include "callerid/serialline.h"
#include "core/settings.h"

// Measures, over a pseudo-terminal, how long after a framed caller-ID report is written the Intake
// emits callArrived, and how long until an ASCII ACK byte comes back on the master end. SerialLine
// opens the slave end by its name, LineEvents joins that line with the settings and the decoder,
// and Intake is attached to those events; its signal stamps handedAt on the same clock the loop
// restarts after each write. Each report is written, then the loop runs Qt events and polls the
// master until both times are seen or 2 s pass. Median and worst of each series are printed at the
// end.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int reports = argc > 1 ? std::atoi(argv[1]) : 60;
    int master = -1, slave = -1;
    char name[256] = {};
    termios raw{};
    // Raw mode turns off echo and line processing, so the report bytes pass through unchanged and
    // the master reads back only what the line writes.
    cfmakeraw(&raw);
    if (openpty(&master, &slave, name, &raw, nullptr) != 0) {
        std::perror("openpty");
        return 1;
    }
    core::Settings settings;
    settings.着信認識 = true;
    settings.受信モード = 1;
    // The adapter model is the one frameReport uses below, so the line is set for the format the
    // reports are framed in.
    settings.NAdapter = callerid::models::kAlohaPc1;
    callerid::SerialLine line;
    line.setDevice(QString::fromLocal8Bit(name));
    if (!line.setPortOpen(true)) {
        std::fprintf(stderr, "%s\n", qPrintable(line.lastError()));
        return 1;
    }
    callerid::Decoder decoder;
    callerid::LineEvents events(line, settings, decoder);
    callerid::Intake intake(settings);
    intake.attach(events);

    std::vector<double> toNumber, toAck;
    QElapsedTimer clock;
    qint64 handedAt = 0;
    QObject::connect(&intake, &callerid::Intake::callArrived,
                     [&](const QString&) { handedAt = clock.nsecsElapsed(); });
    for (int i = 0; i < reports; ++i) {
        const QByteArray report =
            callerid::frameReport(callerid::models::kAlohaPc1, callerid::Caller::Number,
                                  QString("03%1").arg(10000000 + i));
        // Reset so a report that is never handed on is recorded as 0 rather than the previous
        // report's time.
        handedAt = 0;
        [[maybe_unused]] auto n = ::write(master, report.constData(), size_t(report.size()));
        clock.start();
        qint64 ackAt = 0;
        // A time that is not seen within 2000 ms stays 0 and is pushed as 0 ms.
        while (clock.elapsed() < 2000 && (ackAt == 0 || handedAt == 0)) {
            // The line, the decoder and the intake all run in this thread, so they only make
            // progress while events are processed here.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 0) > 0) {
                char buf[64];
                const auto got = ::read(master, buf, sizeof buf);
                if (got > 0 && std::find(buf, buf + got, '\x06') != buf + got) {
                    ackAt = clock.nsecsElapsed();
                }
            }
        }
        toNumber.push_back(handedAt / 1e6);
        toAck.push_back(ackAt / 1e6);
    }
    // The vector is taken by value and sorted; for an even count the median is the upper middle,
    // e.g. index 30 of 60.
    auto report = [](const char* what, std::vector<double> v) {
        std::sort(v.begin(), v.end());
        std::printf("%-34s median %7.1f ms   worst %7.1f ms   (%zu reports)\n", what,
                    v[v.size() / 2], v.back(), v.size());
    };
    report("last byte -> number handed on", toNumber);
    report("last byte -> acknowledgement", toAck);
    ::close(master);
    ::close(slave);
    return 0;
}
