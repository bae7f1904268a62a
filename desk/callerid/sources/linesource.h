#pragma once
// Where calls come from. A source says that a call is arriving and then what
// it reports: the caller's number, the withheld marker "999999", the public
// telephone marker "888888", or the empty text when the call carries no
// number. The intake does the rest the same way for every source.

#include <QObject>
#include <QString>

namespace callerid {

class LineSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Opens the line; false when it cannot, problem() then says why. A
    // source that can retry keeps trying by itself.
    virtual bool start() = 0;
    // Why calls cannot be received now; empty while all is well.
    QString problem() const { return problem_; }

signals:
    // A call is being reported: the desk comes up.
    void arriving();
    // What the call reported (number, marker or empty).
    void reported(const QString& result);
    // The source's problem changed; empty once it is well again.
    void problemChanged(const QString& problem);

protected:
    void setProblem(const QString& problem) {
        if (problem != problem_) {
            problem_ = problem;
            emit problemChanged(problem_);
        }
    }

private:
    QString problem_;
};

} // namespace callerid
