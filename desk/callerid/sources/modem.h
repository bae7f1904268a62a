#pragma once
// A modem whose chip reports Japanese number display. On opening it gets its
// initialisation, one command at a time, each answered "OK" before the next;
// it gets it again after every call, for modems that forget. Its formatted
// reports are lines such as "DATE = 1213", "TIME = 1435" and
// "NMBR = 0312345678" (the spaces around "=" optional); in place of a number
// "NMBR" may carry a reason: P withheld, C public telephone, O and S out of
// area, E receive error. The "NMBR" line ends a report, so no pause is
// needed; "RING" and any other line are passed over.

#include "callerid/serialline.h"
#include "callerid/sources/linesource.h"

#include <QStringList>
#include <QTimer>
#include <optional>

namespace callerid {

// The initialisation of the settings: commands separated by blanks.
inline const QString kDefaultModemInit = QStringLiteral("ATZ AT+VCID=1 AT+VCDT=3");
QStringList modemInitCommands(const QString& text);

// What one "NMBR" value stands for: the number's digits, a marker, or empty.
QString modemNumber(const QString& value);

class ModemSource : public LineSource {
    Q_OBJECT
public:
    explicit ModemSource(QObject* parent = nullptr);

    // Port, device and line settings are set here before start().
    SerialLine& line() { return line_; }
    void setInitCommands(const QStringList& commands) { commands_ = commands; }
    // How long a command may wait for its answer, and the first pause before
    // the initialisation is tried again after a modem that did not answer.
    void setTimings(int answerMs, int firstRetryMs) {
        answerMs_ = answerMs;
        retryMs_ = firstRetryMs;
        nextRetryMs_ = firstRetryMs;
    }

    bool start() override;
    bool initialised() const { return !pending_.has_value() && initDone_; }

signals:
    // Every command of the initialisation was answered (OK or ERROR).
    void initialisationDone();

private:
    void onLineEvent();
    void onLine(const QByteArray& raw);
    void initialise();
    void sendNext();
    void answered(bool ok);
    void noAnswer();
    void endReport(const QString& result);

    SerialLine line_;
    QStringList commands_;
    QStringList queue_;
    std::optional<QString> pending_; // the command awaiting its answer
    QStringList refused_;
    bool initDone_ = false;
    QByteArray buffer_;
    bool inReport_ = false;
    QTimer answerTimer_;
    QTimer retryTimer_;
    int answerMs_ = 3000;
    int retryMs_ = 2000;
    int nextRetryMs_ = 2000;
};

} // namespace callerid
