// Sends one caller-ID report as an adapter would, and shows the desk's
// acknowledgement:
//
//   cidsim --adapter MODEL --device PATH (NUMBER... | --withheld | --public)
//   cidsim --adapter モデム(ナンバー・ディスプレイ) --device PATH
//          (NUMBER | --withheld | --public | --reason O|S|E) [--error-on COMMAND]
//
// As the modem it answers the desk's commands with OK (ERROR for the one
// given), rings, sends its formatted report between rings, and waits for
// the initialisation the desk sends again after the call. Several numbers
// go out back to back in one write, as an adapter reporting calls that came
// close together, and each wants its own acknowledgement.

#include "callerid/decoder.h"
#include "callerid/framing.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSerialPort>
#include <algorithm>
#include <cstdio>

namespace {
// Prints the message with the "cidsim:" prefix and hands back the status for return fail(...); 2
// means bad arguments or a port that will not open.
int fail(const QString& message, int status) {
    std::fprintf(stderr, "cidsim: %s\n", message.toLocal8Bit().constData());
    return status;
}
// Answers every complete command line in what arrived; gives the commands.
QStringList answerCommands(QSerialPort& port, QByteArray& pending, const QString& errorOn) {
    // Commands are the text before each carriage return; a partial line stays in pending for the
    // next read, e.g. "ATZ\rAT+V" answers ATZ and keeps "AT+V".
    QStringList seen;
    pending += port.readAll();
    for (qsizetype end; (end = pending.indexOf('\r')) >= 0;) {
        const QString command = QString::fromLatin1(pending.left(end)).trimmed();
        pending.remove(0, end + 1);
        // A bare carriage return, or the line feed left over from "\r\n", is skipped and gets no
        // answer.
        if (command.isEmpty()) {
            continue;
        }
        seen << command;
        // Compared without case, so --error-on atz refuses "ATZ"; without --error-on errorOn is
        // empty and no real command matches it.
        const bool refuse = command.compare(errorOn, Qt::CaseInsensitive) == 0;
        port.write(refuse ? "\r\nERROR\r\n" : "\r\nOK\r\n");
        port.waitForBytesWritten(1000);
    }
    return seen;
}

// Runs the modem's side of one call for up to a few seconds.
int actAsModem(const QString& device, const QString& nmbr, const QString& errorOn) {
    QSerialPort port(device);
    if (!port.open(QIODevice::ReadWrite)) {
        return fail(QStringLiteral("cannot open %1: %2").arg(device, port.errorString()), 2);
    }
    // 115200 baud, 8 data bits, no parity: the line the desk opens for the modem when the adapter
    // table gives no other settings.
    port.setBaudRate(115200);
    port.setParity(QSerialPort::NoParity);
    port.setDataBits(QSerialPort::Data8);
    port.setStopBits(QSerialPort::OneStop);
    port.clearError();
    QByteArray pending;
    // Keeps answering for ms milliseconds and gives every command seen; each wait lasts at least 1
    // ms so the loop never waits with a zero or negative timeout.
    auto serve = [&](int ms) {
        QStringList seen;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            port.waitForReadyRead(int(std::max<qint64>(1, ms - t.elapsed())));
            seen += answerCommands(port, pending, errorOn);
        }
        return seen;
    };
    auto send = [&](const QByteArray& bytes) {
        port.write(bytes);
        port.waitForBytesWritten(1000);
    };
    // Whatever initialisation the desk left waiting is answered first.
    const QStringList before = serve(300);
    if (!before.isEmpty()) {
        std::printf("initialised before the call: %s\n", qPrintable(before.join(' ')));
    }
    const QDateTime now = QDateTime::currentDateTime();
    // First ring, then a 200 ms pause in which commands are still answered, before the report goes
    // out.
    send("\r\nRING\r\n");
    serve(200);
    // Formatted as DATE = MMdd, TIME = HHmm and NMBR = the number or marker, ending in a blank
    // line; e.g. --withheld sends "NMBR = P".
    send("\r\nDATE = " + now.toString("MMdd").toLatin1() + "\r\nTIME = " +
         now.toString("HHmm").toLatin1() + "\r\nNMBR = " + nmbr.toLatin1() + "\r\n\r\n");
    // The desk initialises the modem again after the call.
    QStringList after = serve(200);
    // The second ring after the report, as the line goes on ringing.
    send("\r\nRING\r\n");
    // t limits the wait to 3 seconds; quiet restarts on each new command, and once any command has
    // arrived 300 ms without another ends the wait.
    QElapsedTimer t, quiet;
    t.start();
    quiet.start();
    while (t.elapsed() < 3000) {
        const QStringList got = serve(50);
        if (!got.isEmpty()) {
            after += got;
            quiet.restart();
        } else if (!after.isEmpty() && quiet.elapsed() >= 300) {
            break;
        }
    }
    // Status 3 means the desk sent nothing after the call, so it did not initialise the modem
    // again.
    if (after.isEmpty()) {
        std::printf("no initialisation after the call within 3 seconds\n");
        return 3;
    }
    std::printf("initialised after the call: %s\n", qPrintable(after.join(' ')));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Sends one caller-ID report to a serial device."));
    parser.addHelpOption();
    parser.addOption({"adapter", "Adapter model, as in the settings.", "MODEL"});
    parser.addOption({"device", "Serial device to write to.", "PATH"});
    parser.addOption({"withheld", "Report a withheld number."});
    parser.addOption({"public", "Report a call from a public telephone."});
    parser.addOption({"reason", "Modem: report a reason instead of a number (O, S, E).", "CODE"});
    parser.addOption({"error-on", "Modem: answer ERROR to this command.", "COMMAND"});
    parser.addPositionalArgument("number",
                                 "The caller's number (digits); several: one report each, "
                                 "sent together.",
                                 "[NUMBER...]");
    parser.process(app);

    const QString model = parser.value("adapter");
    const QString device = parser.value("device");
    const QStringList rest = parser.positionalArguments();
    // Exactly one of a number list, --withheld, --public or --reason must be given.
    const int choices = int(parser.isSet("withheld")) + int(parser.isSet("public")) +
                        int(parser.isSet("reason")) + int(!rest.isEmpty());
    if (model.isEmpty() || device.isEmpty() || choices != 1) {
        return fail(
            QStringLiteral("give --adapter, --device and one of NUMBER, --withheld, --public"), 2);
    }
    if (model == callerid::models::kModem) {
        // Several numbers in one write are framed only for the other adapters.
        if (rest.size() > 1) {
            return fail(QStringLiteral("the modem reports one number at a time"), 2);
        }
        const QString reason = parser.value("reason");
        if (parser.isSet("reason") && reason != "O" && reason != "S" && reason != "E") {
            return fail(QStringLiteral("--reason takes O, S or E"), 2);
        }
        // The modem's markers: P for withheld, C for a public telephone, or the reason letter
        // itself.
        const QString nmbr = parser.isSet("withheld") ? QStringLiteral("P")
                             : parser.isSet("public") ? QStringLiteral("C")
                             : parser.isSet("reason") ? reason
                                                      : rest.value(0);
        return actAsModem(device, nmbr, parser.value("error-on"));
    }
    // These options belong to the modem branch above, so any other model refuses them.
    if (parser.isSet("reason") || parser.isSet("error-on")) {
        return fail(QStringLiteral("--reason and --error-on are for the modem"), 2);
    }
    const callerid::Caller caller = parser.isSet("withheld") ? callerid::Caller::Withheld
                                    : parser.isSet("public") ? callerid::Caller::PublicPhone
                                                             : callerid::Caller::Number;
    QByteArray report;
    // With --withheld or --public the list is empty, and one empty number is framed so exactly one
    // report is made.
    for (const QString& number : rest.isEmpty() ? QStringList{QString()} : rest) {
        report += callerid::frameReport(model, caller, number);
    }
    // One acknowledgement per framed report: three numbers want three.
    const qsizetype wanted = std::max<qsizetype>(1, rest.size());
    // An empty frame is taken as a model frameReport does not know.
    if (report.isEmpty()) {
        return fail(
            QStringLiteral("unknown adapter model \"%1\"; known: %2")
                .arg(model, QStringList{callerid::models::kInsV8, callerid::models::kInsV30,
                                        callerid::models::kNd30, callerid::models::kAlohaPc1,
                                        callerid::models::kModem}
                                .join(", ")),
            2);
    }

    QSerialPort port(device);
    if (!port.open(QIODevice::ReadWrite)) {
        return fail(QStringLiteral("cannot open %1: %2").arg(device, port.errorString()), 2);
    }
    // 9600 baud, 7 data bits, even parity, one stop bit: the same defaults cidmon uses for these
    // adapters.
    port.setBaudRate(9600);
    port.setParity(QSerialPort::EvenParity);
    port.setDataBits(QSerialPort::Data7);
    port.setStopBits(QSerialPort::OneStop);
    port.clearError();
    port.readAll(); // whatever the desk sent before this report
    port.write(report);
    if (!port.waitForBytesWritten(1000)) {
        return fail(QStringLiteral("cannot write to %1: %2").arg(device, port.errorString()), 2);
    }
    QElapsedTimer t;
    t.start();
    QByteArray answer;
    // Counts every ACK byte that arrives within 1 second of the write; e.g. three numbers with two
    // ACKs print "2 of 3" and end with status 3.
    while (t.elapsed() < 1000) {
        if (port.waitForReadyRead(int(1000 - t.elapsed()))) {
            answer += port.readAll();
            if (answer.count('\x06') >= wanted) {
                std::printf("ACK after %lld ms\n", static_cast<long long>(t.elapsed()));
                return 0;
            }
        }
    }
    if (wanted > 1) {
        std::printf("%lld of %lld reports acknowledged within 1 second\n",
                    static_cast<long long>(answer.count('\x06')), static_cast<long long>(wanted));
        return 3;
    }
    std::printf("no acknowledgement within 1 second\n");
    return 3;
}
