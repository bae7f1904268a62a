#pragma once
// The intake of calls, the same for every line source, and the serial
// adapters' source: the communication event of the line waits briefly, reads
// what arrived, decodes it and acknowledges it. Owned by the call desk while
// it is loaded.

#include <QObject>
#include <QString>
#include <functional>

#include "callerid/decoder.h"
#include "callerid/sources/linesource.h"

namespace core {
struct Settings;
}

namespace callerid {

class SerialLine;

// Takes in what any source reports: with caller-ID recognition on, the desk
// comes up, and a number that passes the acceptance test is taken in.
class Intake : public QObject {
    Q_OBJECT
public:
    explicit Intake(const core::Settings& settings, QObject* parent = nullptr);

    void attach(LineSource& source);
    // What a source reported: number, marker, or empty for no number.
    void take(const QString& result);

    // The acceptance test of a reported number: "0" <= number <= "9" as
    // text, or one of the two markers.
    static bool acceptable(const QString& number);

signals:
    // The desk window is to be restored (a call is being reported).
    void restoreWindow();
    // A number to take in (Proc着信).
    void callArrived(const QString& number);

private:
    const core::Settings& settings_;
};

// The serial adapters: reads on the line's communication events, by the
// settings' reception mode and adapter model, and acknowledges each decoded
// report with the byte 6.
class LineEvents : public LineSource {
    Q_OBJECT
public:
    LineEvents(SerialLine& line, const core::Settings& settings, Decoder& decoder,
               QObject* parent = nullptr);

    // The line is opened by its owner (openLine); this reports whether it is.
    bool start() override;

    // Shows "Oter Error " for an event code it does not know; the desk puts
    // a message box here, the tools print it.
    std::function<void(const QString& text)> showNotice;

    // Where a decoded report is kept before the adapter hears it was taken:
    // the acknowledgement goes out only when this returns true, so nothing
    // acknowledged can be lost to a crash. Unset: acknowledged at once and
    // handed on.
    std::function<bool(const QString& number)> keep;

    // Runs the handling of one communication event (connected to the line).
    void onCommEvent();

signals:
    // A decoded number was acknowledged on the line.
    void acknowledged(const QString& number);

private:
    SerialLine& line_;
    const core::Settings& settings_;
    Decoder& decoder_;
    QString pending_; // a report begun but not yet complete
};

inline const QString kOtherError = QStringLiteral("Oter Error ");

} // namespace callerid
