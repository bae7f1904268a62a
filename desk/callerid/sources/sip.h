#pragma once
// The IP phone line: the desk as an extension of the office's IP-PBX or of
// the home gateway of a fibre phone service. It registers (and registers
// again before the registration runs out), or only listens on a local port.
// Every INVITE is answered "180 Ringing" and nothing more, so the call keeps
// ringing on the office's real phones; the caller's number goes to the
// intake. The SIP stack (libre) runs its loop in a thread of its own;
// numbers reach the Qt side through a queued signal.

#include "callerid/sources/linesource.h"

#include <QByteArray>
#include <atomic>
#include <memory>
#include <thread>

namespace callerid {

struct SipConfig {
    QString server; // registrar host (name or address)
    int serverPort = 5060;
    QString user; // the extension
    QString password;
    bool registering = true;
    int localPort = 0;    // 0: any free port
    QString localAddress; // empty: the address towards the registrar
    int expires = 600;    // seconds asked of the registrar
    // A REGISTER without a final answer after this long counts as failed.
    int answerMs = 8000;
    // Pauses before the next try: doubled from the first to the longest,
    // and a long one after a refused password, which no retry mends.
    int firstRetryMs = 2000;
    int longestRetryMs = 300000;
    int refusedRetryMs = 600000;
};

// The caller of a SIP request, from P-Asserted-Identity, else
// Remote-Party-ID, else From: the digits of the user part, a leading +81
// turned into 0; the withheld marker for "anonymous", an empty user part or
// a Privacy header; empty when there is no number. decoded tells whether
// the message could be read at all.
QString sipCallerOf(const QByteArray& message, bool* decoded = nullptr);
// The number of a user part: "+81312345678" → "0312345678".
QString sipNumberOfUser(const QString& user);

class SipSource : public LineSource {
    Q_OBJECT
public:
    explicit SipSource(const SipConfig& config, QObject* parent = nullptr);
    ~SipSource() override;

    // Binds and starts the loop (and the registration); false when the
    // local port cannot be had.
    bool start() override;
    void stop();

    bool registered() const { return registered_; }
    // The port bound, once started.
    int boundPort() const { return boundPort_; }

signals:
    // From the SIP thread; delivered queued.
    void callerSeen(const QString& result);
    void stateSeen(const QString& problem, bool registered);

private:
    struct Loop;
    friend struct Loop;

    SipConfig config_;
    std::unique_ptr<Loop> loop_;
    std::thread thread_;
    std::atomic<bool> registered_{false};
    std::atomic<int> boundPort_{0};
};

} // namespace callerid
