#pragma once
// The caller card of the simple waiting screen (着信フォーム "簡易画面"):
// a small window in a corner of the screen, over the other windows, that
// does not take the keyboard from what the operator is typing in when it
// comes. It shows who calls, their last calls and the nuisance band; a
// click asks for the desk on that call, and so does Enter once the operator
// has brought the card to the keyboard (the window system's usual ways);
// Esc or a minute closes it. Cards of several calls stack upwards from the
// corner.

#include <QDateTime>
#include <QElapsedTimer>
#include <QFrame>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <optional>

class QLabel;

namespace core::db {
class Database;
}

namespace desk {

struct CardInfo {
    QDateTime moment; // the call, as the list and the log know it
    QString name;     // the customer, or 名称未登録
    QString number;   // as the list shows it
    std::optional<QString> nuisanceNote;
    struct PastCall {
        QDateTime when;
        QString purpose1, purpose2, memo;
    };
    QList<PastCall> lastCalls; // newest first, at most three
};

// What the card of a logged call shows: the caller of the log row at
// moment, and that customer's (or, unregistered, that number's) three
// calls before it.
CardInfo cardInfoFor(core::db::Database& data, const QDateTime& moment, const QString& number,
                     std::optional<QString> nuisanceNote);

class CallerCard : public QFrame {
    Q_OBJECT
public:
    explicit CallerCard(const CardInfo& info, QWidget* parent = nullptr);
    const CardInfo& info() const { return info_; }
    // When it was shown, by the stack's clock.
    QDateTime shownAt;

    bool closed() const { return closed_; }
    // The window that had the keyboard when the card came; should the
    // window system activate the card all the same, it gets it back.
    void setReturnTo(QWidget* w) { returnTo_ = w; }

signals:
    void openRequested(const QDateTime& moment);
    void closing();

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    CardInfo info_;
    bool closed_ = false;
    QPointer<QWidget> returnTo_;
    QElapsedTimer shown_;
    bool gaveBack_ = false;
};

class CardStack : public QObject {
    Q_OBJECT
public:
    explicit CardStack(QObject* parent = nullptr);
    ~CardStack() override;

    // How long a card stays, and the clock it is measured by.
    static constexpr int kLifeSeconds = 60;
    static std::function<QDateTime()>& clock();

    CallerCard* show(const CardInfo& info);
    QList<CallerCard*> cards() const;
    // Closes the cards whose time is up (the stack's timer calls it).
    void expire();
    void closeAll();
    // Over every other window again (after the desk came forward).
    void raiseAll();

signals:
    void openRequested(const QDateTime& moment);

private:
    void place();
    QList<QPointer<CallerCard>> cards_;
    QTimer tick_;
};

} // namespace desk
