/*
 * Drives a number-display modem over a SerialLine. initialise sends the commands one at a time,
 * each waiting for OK, ERROR or answerTimer_. A modem that does not answer is tried again after a
 * pause that doubles up to a minute. Received bytes are cut into lines. DATE or TIME lines open a
 * report, and NMBR, or a RING after them, closes it: the report is emitted and the initialisation
 * starts again.
 */
#include "callerid/sources/modem.h"

#include "callerid/decoder.h"

#include <QRegularExpression>

namespace callerid {

namespace {
// Caps the doubling pause: from the default 2000 ms it runs 2, 4, 8, 16 and 32 seconds, then stays
// at 60.
constexpr int kLongestRetryMs = 60000;
// A line no modem sends: a stream without line ends must not grow forever.
constexpr qsizetype kLongestLine = 256;
} // namespace

QStringList modemInitCommands(const QString& text) {
    // Commands are separated by blanks, with runs of white space collapsed. An empty or blank text
    // gives the default commands.
    const QStringList commands = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return commands.isEmpty() ? kDefaultModemInit.split(QLatin1Char(' ')) : commands;
}

QString modemNumber(const QString& value) {
    const QString v = value.trimmed();
    if (v == QLatin1String("P")) {
        return kWithheld;
    }
    if (v == QLatin1String("C")) {
        return kPublicPhone;
    }
    // O and S (out of area), E (receive error) and anything without digits.
    return CutStr(v, QString(), 3);
}

ModemSource::ModemSource(QObject* parent)
    : LineSource(parent)
    , commands_(modemInitCommands(QString())) {
    line_.setSettings(QStringLiteral("115200,n,8,1"));
    connect(&line_, &SerialLine::commEventRaised, this, &ModemSource::onLineEvent);
    connect(&line_, &SerialLine::lineFailed, this, &ModemSource::setProblem);
    answerTimer_.setSingleShot(true);
    connect(&answerTimer_, &QTimer::timeout, this, &ModemSource::noAnswer);
    retryTimer_.setSingleShot(true);
    connect(&retryTimer_, &QTimer::timeout, this, &ModemSource::initialise);
}

bool ModemSource::start() {
    if (!line_.setPortOpen(true)) {
        setProblem(line_.lastError());
        return false;
    }
    initialise();
    return true;
}

void ModemSource::initialise() {
    retryTimer_.stop();
    queue_ = commands_;
    refused_.clear();
    initDone_ = false;
    pending_.reset();
    sendNext();
}

void ModemSource::sendNext() {
    if (queue_.isEmpty()) {
        // An empty queue ends the initialisation. The retry pause returns to its first value, and
        // the problem either lists the refused commands or is cleared when there are none.
        pending_.reset();
        answerTimer_.stop();
        initDone_ = true;
        nextRetryMs_ = retryMs_;
        setProblem(refused_.isEmpty() ? QString()
                                      : QStringLiteral("モデムが「%1」を受け付けません (ERROR)")
                                            .arg(refused_.join(QStringLiteral("」「"))));
        emit initialisationDone();
        return;
    }
    pending_ = queue_.takeFirst();
    // Each command goes out with a carriage return, and answerTimer_ bounds the wait for its
    // answer.
    line_.output(pending_->toLatin1() + '\r');
    answerTimer_.start(answerMs_);
}

void ModemSource::answered(bool ok) {
    // An answer with no command awaiting, such as one arriving after noAnswer cleared it, is
    // ignored.
    if (!pending_) {
        return;
    }
    if (!ok) {
        // The modem lacks this setting; the rest may still work.
        refused_ << *pending_;
    }
    sendNext();
}

void ModemSource::noAnswer() {
    setProblem(QStringLiteral("モデムが「%1」に応答しません。%2 秒後にもう一度初期化します")
                   .arg(pending_.value_or(QString()))
                   .arg(nextRetryMs_ / 1000.0));
    // Clearing the command and the queue makes a late OK or ERROR count for nothing until
    // retryTimer_ starts the initialisation again.
    pending_.reset();
    queue_.clear();
    retryTimer_.start(nextRetryMs_);
    nextRetryMs_ = std::min(nextRetryMs_ * 2, kLongestRetryMs);
}

void ModemSource::onLineEvent() {
    if (line_.commEvent() != events::kReceive) {
        return;
    }
    buffer_ += line_.input();
    for (;;) {
        qsizetype end = -1;
        for (qsizetype i = 0; i < buffer_.size(); ++i) {
            // A line ends at the first CR or LF; a CRLF pair leaves an empty line, which onLine
            // drops.
            if (buffer_[i] == '\r' || buffer_[i] == '\n') {
                end = i;
                break;
            }
        }
        if (end < 0) {
            if (buffer_.size() > kLongestLine) {
                buffer_.clear();
            }
            return;
        }
        const QByteArray raw = buffer_.left(end);
        buffer_.remove(0, end + 1);
        onLine(raw);
    }
}

void ModemSource::onLine(const QByteArray& raw) {
    const QString text = QString::fromLatin1(raw).trimmed();
    if (text.isEmpty()) {
        return;
    }
    // OK and ERROR count only while a command awaits its answer.
    if (pending_ && text == QLatin1String("OK")) {
        answered(true);
        return;
    }
    if (pending_ &&
        (text == QLatin1String("ERROR") || text.startsWith(QLatin1String("+CME ERROR")))) {
        answered(false);
        return;
    }
    static const QRegularExpression field(QStringLiteral("^([A-Z]+)\\s*=\\s*(.*)$"));
    const auto m = field.match(text);
    if (m.hasMatch()) {
        const QString key = m.captured(1);
        if (key == QLatin1String("DATE") || key == QLatin1String("TIME")) {
            inReport_ = true;
        } else if (key == QLatin1String("NMBR")) {
            // NMBR ends a report even without a DATE or TIME line before it.
            endReport(modemNumber(m.captured(2)));
        }
        return;
    }
    if (text == QLatin1String("RING") && inReport_) {
        // The report ended without a number line.
        endReport(QString());
    }
    // Echoed commands, other rings and anything else carry nothing.
}

void ModemSource::endReport(const QString& result) {
    inReport_ = false;
    emit arriving();
    emit reported(result);
    // The modem is initialised again after each call, and the OK answers that follow are taken as
    // command answers.
    initialise();
}

} // namespace callerid
