// Watches the caller-ID line as the desk does and prints each decoded
// result; runs until interrupted.
//
//   cidmon --adapter MODEL --device PATH [--mode 1|2|3]
//   cidmon [--mode 1|2|3]          (adapter and port from the settings)
//   cidmon --sip [--server HOST] [--sip-port N] [--user EXT]
//          [--password-file PATH] [--listen PORT] [--bind ADDRESS]
//                                  (the IP phone line; the rest from the settings)
//
// The modem and the IP phone line print each call's number, marker, or "-"
// for a call without one; their state goes to the error output.

#include "callerid/decoder.h"
#include "callerid/intake.h"
#include "callerid/lineconfig.h"
#include "callerid/quitonsignal.h"
#include "callerid/serialline.h"
#include "callerid/sources/modem.h"
#include "callerid/sources/sip.h"
#include "callerid/sources/sippassword.h"
#include "callerid/sources/sources.h"
#include "core/db/database.h"
#include "core/paths.h"
#include "core/settings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <cstdio>

namespace {

// Prints the message on the error output with the "cidmon:" prefix and hands back the status, so a
// caller can write return fail(...); this file uses 2 for wrong arguments or missing settings and
// 1 for a line or source that will not start.
int fail(const QString& message, int status) {
    std::fprintf(stderr, "cidmon: %s\n", message.toLocal8Bit().constData());
    return status;
}

// The modem and the IP phone line: every call is printed, a call without a
// number as "-", and every change of the source's state on the error output.
int watchSource(QCoreApplication& app, core::Settings& settings, const callerid::LineValues& values,
                core::db::Database* data, const core::Paths& paths, const QString& device) {
    // Stays null unless one of the two branches below builds a source, which the check after them
    // turns into status 2.
    std::unique_ptr<callerid::LineSource> source;
    // With a database and no --device, the settings decide the source entirely; a --device given
    // with the modem model skips this and builds the modem by hand.
    if (data && device.isEmpty()) {
        source = callerid::makeSource(settings, *data, paths.dataDir);
    } else if (settings.NAdapter == callerid::models::kModem) {
        auto modem = std::make_unique<callerid::ModemSource>();
        modem->line().setDevice(device);
        // The values still hold main's 9600 even-parity defaults when the adapter table had no row
        // for the model; the modem then runs at 115200,n,8,1. A table row of, say, 38400 baud
        // gives whatever values.settingsText() makes of it.
        modem->line().setSettings(values.baud == 9600 && values.parity == "e"
                                      ? QStringLiteral("115200,n,8,1")
                                      : values.settingsText());
        modem->setInitCommands(callerid::modemInitCommands(settings.モデム初期化));
        source = std::move(modem);
    }
    // Reached when makeSource gave nothing, or when --device was given with an adapter other than
    // the modem.
    if (!source) {
        return fail(QStringLiteral("no settings for %1").arg(settings.NAdapter), 2);
    }
    // An empty result is a call without a number and prints as "-"; stdout is flushed so a pipe
    // sees each call at once.
    QObject::connect(source.get(), &callerid::LineSource::reported, [](const QString& result) {
        std::printf("%s\n", result.isEmpty() ? "-" : result.toLocal8Bit().constData());
        std::fflush(stdout);
    });
    // An empty problem means the source is working again, shown as "ready".
    QObject::connect(source.get(), &callerid::LineSource::problemChanged, [](const QString& p) {
        std::fprintf(stderr, "cidmon: %s\n", p.isEmpty() ? "ready" : p.toLocal8Bit().constData());
    });
    // Set before start() so an interrupt during a slow start still ends the event loop.
    callerid::quitOnSignals(app);
    // A failed start ends the program only for the modem; other sources keep the event loop
    // running and report later problems through problemChanged.
    if (!source->start() && settings.NAdapter == callerid::models::kModem) {
        return fail(source->problem(), 1);
    }
    std::fprintf(stderr, "cidmon: listening (%s)\n", settings.NAdapter.toLocal8Bit().constData());
    return app.exec();
}

int watchSip(QCoreApplication& app, const QCommandLineParser& parser, core::db::Database* data,
             const core::Paths& paths) {
    // A local Settings, filled from the database only when one was opened; without it every SIP
    // value comes from the command line or the defaults below.
    core::Settings settings;
    if (data) {
        core::loadSettings(*data, settings, paths.defaultSoundPath());
    }
    callerid::SipConfig c;
    // Each command-line option wins over the settings value.
    c.server = parser.isSet("server") ? parser.value("server") : settings.SIPサーバー;
    // A settings port of 0 or less, with no --sip-port, gives 5060.
    c.serverPort = parser.isSet("sip-port") ? parser.value("sip-port").toInt()
                                            : (settings.SIPポート > 0 ? settings.SIPポート : 5060);
    c.user = parser.isSet("user") ? parser.value("user") : settings.SIPユーザー;
    if (parser.isSet("password-file")) {
        QFile f(parser.value("password-file"));
        if (!f.open(QIODevice::ReadOnly)) {
            return fail(QStringLiteral("cannot read %1").arg(f.fileName()), 2);
        }
        // Trimmed so a trailing newline in the file is not part of the password.
        c.password = QString::fromUtf8(f.readAll()).trimmed();
    } else {
        c.password = callerid::readSipPassword(paths.dataDir);
    }
    // --listen always turns registration off; otherwise it registers when the settings say so or
    // when --server was given, e.g. --server with the settings flag off still registers.
    c.registering = parser.isSet("listen") ? false : settings.SIP登録 || parser.isSet("server");
    c.localPort = parser.isSet("listen") ? parser.value("listen").toInt() : settings.SIP待受ポート;
    // Empty when --bind is absent.
    c.localAddress = parser.value("bind");
    callerid::SipSource source(c);
    QObject::connect(&source, &callerid::LineSource::reported, [](const QString& result) {
        std::printf("%s\n", result.isEmpty() ? "-" : result.toLocal8Bit().constData());
        std::fflush(stdout);
    });
    QObject::connect(&source, &callerid::LineSource::problemChanged, [](const QString& p) {
        if (!p.isEmpty()) {
            std::fprintf(stderr, "cidmon: %s\n", p.toLocal8Bit().constData());
        }
    });
    // Holds the previous state so "registered" is printed once per change from unregistered to
    // registered, not on every repeated report; the lambda refers to it by reference, and it lives
    // until exec() below has returned.
    bool wasRegistered = false;
    QObject::connect(&source, &callerid::SipSource::stateSeen, &app,
                     [&wasRegistered](const QString&, bool registered) {
                         if (registered && !wasRegistered) {
                             std::fprintf(stderr, "cidmon: registered\n");
                         }
                         wasRegistered = registered;
                     });
    callerid::quitOnSignals(app);
    // A start that fails ends with status 1 and the source's own problem text.
    if (!source.start()) {
        return fail(source.problem(), 1);
    }
    // The " as USER at HOST:PORT" part appears only when registering.
    std::fprintf(
        stderr, "cidmon: listening on SIP port %d%s\n", source.boundPort(),
        c.registering
            ? qPrintable(QStringLiteral(" as %1 at %2:%3").arg(c.user, c.server).arg(c.serverPort))
            : "");
    const int status = app.exec();
    // Stopped after the loop returns and before the source goes out of scope.
    source.stop();
    return status;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Prints the numbers a caller-ID adapter reports."));
    parser.addHelpOption();
    parser.addOption({"adapter", "Adapter model (default: from the settings).", "MODEL"});
    parser.addOption({"device", "Serial device (default: the settings' port).", "PATH"});
    // The default "1" makes --mode optional.
    parser.addOption({"mode", "Reception mode 1, 2 or 3.", "MODE", "1"});
    parser.addOption({"sip", "Watch the IP phone line instead of a serial line."});
    parser.addOption({"server", "SIP: registrar host.", "HOST"});
    parser.addOption({"sip-port", "SIP: registrar port.", "N"});
    parser.addOption({"user", "SIP: the extension's user name.", "EXT"});
    parser.addOption({"password-file", "SIP: file holding the password.", "PATH"});
    parser.addOption({"listen", "SIP: only listen on this local port, do not register.", "PORT"});
    parser.addOption({"bind", "SIP: local address to use.", "ADDRESS"});
    parser.process(app);

    // A value that is not a number reads as 0 and is refused below.
    const int mode = parser.value("mode").toInt();
    if (mode < 1 || mode > 3) {
        return fail(QStringLiteral("--mode takes 1, 2 or 3"), 2);
    }
    const core::Paths paths =
        core::Paths::resolve(QCoreApplication::applicationDirPath(), QDir::homePath());
    std::unique_ptr<core::db::Database> data;
    // A data file that is missing or fails to open leaves data null; the --sip branch then runs
    // without settings and the serial branch needs --adapter and --device.
    if (QFileInfo::exists(paths.dataDb)) {
        QString error;
        data = core::db::Database::open(paths.dataDb, &error);
    }

    // SIP is chosen before any serial setup, so --adapter and --device are ignored with --sip.
    if (parser.isSet("sip")) {
        return watchSip(app, parser, data.get(), paths);
    }

    core::Settings settings;
    settings.着信認識 = true;
    settings.受信モード = static_cast<qint16>(mode);
    callerid::SerialLine line;
    line.setDataDir(paths.dataDir);
    callerid::LineValues values;
    // 9600 baud, 7 data bits, even parity, one stop bit: the line values used when no
    // adapter-table row replaces them.
    values.parity = "e";
    values.dataBits = 7;
    values.baud = 9600;
    values.port = 1;
    values.stopBits = 1;
    if (parser.isSet("adapter") || parser.isSet("device")) {
        // One of the two alone is refused with status 2.
        if (!parser.isSet("adapter") || !parser.isSet("device")) {
            return fail(QStringLiteral("give both --adapter and --device, or neither"), 2);
        }
        values.nAdapter = parser.value("adapter");
        // The line's TA is the model name until the adapter table gives its own.
        values.ta = values.nAdapter;
        settings.NAdapter = values.nAdapter;
        if (data) {
            // The adapter table's serial defaults for this model.
            core::db::Recordset rs =
                data->openRecordset(QStringLiteral("select * from 通信マスタ where NAdapter = ?"),
                                    core::db::Recordset::Kind::Snapshot, {values.nAdapter});
            // Only a matching row replaces the defaults; without one the line keeps 9600 7E1.
            if (!rs.eof()) {
                values.ta = rs.field("TA").toString();
                values.parity = callerid::parityLetter(rs.field("パリティ").toString());
                values.dataBits = rs.field("データビット").toInt();
                values.baud = rs.field("ボーレート").toInt();
                values.stopBits = rs.field("ストップビット").toInt();
            }
        }
        line.setDevice(parser.value("device"));
        line.setSettings(values.settingsText());
    } else {
        if (!data) {
            return fail(
                QStringLiteral("no settings: %1 cannot be read; give --adapter and --device")
                    .arg(paths.dataDb),
                2);
        }
        core::loadSettings(*data, settings, paths.defaultSoundPath());
        // Set again after loading so the stored settings cannot turn recognition off or change the
        // mode given on the command line.
        settings.着信認識 = true;
        settings.受信モード = static_cast<qint16>(mode);
        // Fills both the line values and the line itself from the stored communication settings.
        callerid::SetCommInfo(*data, values, line);
    }
    // These adapters use their own source; --device is empty here when the settings chose the
    // port, which sends watchSource to makeSource.
    if (callerid::isOwnSource(settings.NAdapter)) {
        return watchSource(app, settings, values, data.get(), paths, parser.value("device"));
    }
    // Reports are read with the settings' adapter model, as the desk reads
    // them, even when the line itself is set up from the adapter table's
    // fall-back row.
    if (!callerid::openLine(line, values)) {
        return fail(line.lastError(), 1);
    }

    // The decoder turns raw reports into numbers; LineEvents reads the line with the settings and
    // emits acknowledged for each number.
    callerid::Decoder decoder;
    callerid::LineEvents events(line, settings, decoder);
    events.showNotice = [](const QString& text) {
        std::fprintf(stderr, "cidmon: %s\n", qPrintable(text));
    };
    QObject::connect(&events, &callerid::LineEvents::acknowledged, [](const QString& number) {
        std::printf("%s\n", number.toLocal8Bit().constData());
        std::fflush(stdout);
    });
    // A failing serial line ends the event loop with status 1.
    QObject::connect(&line, &callerid::SerialLine::lineFailed, [&](const QString& message) {
        std::fprintf(stderr, "cidmon: %s\n", message.toLocal8Bit().constData());
        app.exit(1);
    });

    callerid::quitOnSignals(app);
    std::fprintf(stderr, "cidmon: listening on %s (%s, mode %d)\n",
                 line.device().toLocal8Bit().constData(),
                 settings.NAdapter.toLocal8Bit().constData(), mode);
    return app.exec();
}
