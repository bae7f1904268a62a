#pragma once
// Waiting for what other processes announce on an office's server: a
// connection of its own that listens on one channel without blocking the
// thread it lives on (a socket notifier, no polling), says when it loses the
// server, and connects and listens again by itself after growing pauses.

#include <QObject>
#include <QString>

namespace core::db {

class Listener : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Listener() override = default;

    // Starts connecting in the background; listening() follows.
    virtual void start(const QString& channel) = 0;
    virtual bool isListening() const = 0;

    // The pauses between attempts after a loss: the first, doubled up to
    // the last.
    void setBackoff(int firstMs, int lastMs) {
        firstPauseMs_ = firstMs;
        lastPauseMs_ = lastMs;
    }

signals:
    // Listening on the channel: at first and again after each loss.
    void listening();
    // The server went away or cannot be reached; the listener tries again.
    void lost(const QString& why);
    void notified(const QString& payload);

protected:
    int firstPauseMs_ = 1000;
    int lastPauseMs_ = 30000;
};

} // namespace core::db
