#include "callerid/quitonsignal.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <unistd.h>

namespace callerid {
namespace {

int signalPipe[2] = {-1, -1};

// Only a write is safe in a handler; the event loop reads it.
void onSignal(int) {
    const char c = 1;
    [[maybe_unused]] auto n = ::write(signalPipe[1], &c, 1);
}

} // namespace

void quitOnSignals(QCoreApplication& app) {
    if (signalPipe[0] >= 0 || ::pipe(signalPipe) != 0) {
        return;
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] { app.quit(); });
}

} // namespace callerid
