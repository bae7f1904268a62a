// ctiline: the office's line service, run on the PC that has the caller-ID
// adapter. It takes each call in as the desk does, writes it into the
// server's call log and tells every desk; it needs no display and logs to
// standard error (journald under systemd).
//
//   ctiline [--data DIR] [--spool FILE] [--heartbeat SECONDS] [--max-pause SECONDS]
//           [--host NAME]
//
// The data directory (default: the one the desk would use when started by
// the same user from the same place) holds office.conf naming the server
// and ports.conf mapping the settings' port to a device. Exit 1 when the line cannot be opened, 2
// on wrong use.

#include "callerid/quitonsignal.h"
#include "core/office.h"
#include "core/paths.h"
#include "office/linesvc.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <cstdio>

namespace {

int fail(const QString& message, int status) {
    std::fprintf(stderr, "ctiline: %s\n", message.toLocal8Bit().constData());
    return status;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Takes the caller-ID line's calls into the office server's call log."));
    parser.addHelpOption();
    // The default is named as it resolves for this user and this program's
    // place: installed, it is the user's data directory, not the program's.
    const core::Paths desks =
        core::Paths::resolve(QCoreApplication::applicationDirPath(), QDir::homePath());
    parser.addOption({"data",
                      QStringLiteral("Data directory (default: the desk's, here %1).")
                          .arg(QDir::toNativeSeparators(desks.dataDir)),
                      "DIR"});
    parser.addOption(
        {"spool", "Spool file (default: ctiline-spool.db in the data directory).", "FILE"});
    parser.addOption({"heartbeat", "Seconds between heartbeats (default 30).", "SECONDS", "30"});
    parser.addOption({"max-pause",
                      "Longest pause in seconds between attempts to reach the server (default 30).",
                      "SECONDS", "30"});
    parser.addOption({"host", "Name this PC is shown by (default: its host name).", "NAME"});
    parser.process(app);

    const core::Paths paths =
        parser.isSet("data") ? core::Paths::forDataDir(QDir(parser.value("data")).absolutePath())
                             : desks;
    core::setPaths(paths);
    QString error;
    const QString server = core::office::serverOf(paths.dataDir, &error);
    if (!error.isEmpty()) {
        return fail(error, 2);
    }
    if (server.isEmpty()) {
        return fail(QStringLiteral("%1 has no %2: the line service runs in office mode only")
                        .arg(paths.dataDir, core::office::kConfName),
                    2);
    }
    office::LineService::Options options;
    options.spoolPath = parser.value("spool");
    options.host = parser.value("host");
    options.heartbeatMs = std::max(1, parser.value("heartbeat").toInt()) * 1000;
    options.lastPauseMs = std::max(1, parser.value("max-pause").toInt()) * 1000;
    office::LineService service(paths, server, options);
    if (!service.start(&error)) {
        return fail(error, 1);
    }
    callerid::quitOnSignals(app);
    return app.exec();
}
