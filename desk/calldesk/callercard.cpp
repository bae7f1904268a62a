#include "calldesk/callercard.h"

#include "callerid/decoder.h"
#include "callerid/nuisance.h"
#include "core/db/database.h"
#include "core/lookups.h"
#include "ui/accessible.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

namespace desk {

CardInfo cardInfoFor(core::db::Database& data, const QDateTime& moment, const QString& number,
                     std::optional<QString> nuisanceNote) {
    CardInfo info;
    info.moment = moment;
    info.number = number;
    info.nuisanceNote = std::move(nuisanceNote);
    info.name = core::kUnregisteredName;
    qint64 code = 0;
    QString logged = number;
    {
        core::db::Recordset rs =
            data.openRecordset(QStringLiteral("select * from 着信履歴 where 日付 = ?"),
                               core::db::Recordset::Kind::Snapshot, {moment});
        if (rs.isOpen() && !rs.eof()) {
            code = rs.field(QStringLiteral("code")).toLongLong();
            const QString n = rs.field(QStringLiteral("名称")).toString();
            if (!n.isEmpty()) {
                info.name = n;
            }
            logged = rs.field(QStringLiteral("電話番号")).toString();
        }
    }
    // A withheld or public-telephone caller is anyone: the calls logged
    // under the marker are other people's, not this caller's.
    if (code == 0 && (callerid::isMarker(logged) || callerid::isMarker(number))) {
        return info;
    }
    core::db::Recordset past =
        code != 0 ? data.openRecordset(QStringLiteral("select TOP 3 * from 着信履歴 where code = ? "
                                                      "and 日付 < ? order by 日付 DESC"),
                                       core::db::Recordset::Kind::Snapshot, {code, moment})
                  : data.openRecordset(
                        QStringLiteral("select TOP 3 * from 着信履歴 where 電話番号 = ? and 日付 "
                                       "< ? order by 日付 DESC"),
                        core::db::Recordset::Kind::Snapshot, {logged, moment});
    auto text = [&past](const char* f) {
        const QVariant v = past.field(QString::fromUtf8(f));
        return v.isNull() ? QString() : v.toString();
    };
    for (; past.isOpen() && !past.eof() && info.lastCalls.size() < 3; past.moveNext()) {
        info.lastCalls.push_back({past.field(QStringLiteral("日付")).toDateTime(), text("用件1"),
                                  text("用件2"), text("用件メモ")});
    }
    return info;
}

// ------------------------------------------------------------------ the card

CallerCard::CallerCard(const CardInfo& info, QWidget* parent)
    // Not a window that refuses the keyboard: the operator may give it the
    // keyboard to answer it with Enter. It only never takes it by itself.
    : QFrame(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint)
    , info_(info) {
    setObjectName(QStringLiteral("CallerCard"));
    setWindowTitle(QStringLiteral("着信 ") + info.name);
    ui::nameWindow(this);
    // Shown without taking the keyboard from the window the operator types in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::Box);
    setLineWidth(2);
    setAutoFillBackground(true);
    setCursor(Qt::PointingHandCursor);
    setFixedWidth(340);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(8, 6, 8, 6);
    v->setSpacing(3);
    if (info.nuisanceNote) {
        auto* band = new QLabel(callerid::nuisanceBandText(*info.nuisanceNote), this);
        band->setObjectName(QStringLiteral("lbl迷惑電話"));
        band->setStyleSheet(QStringLiteral(
            "QLabel { background: #c00000; color: white; font-weight: bold; padding: 4px; }"));
        band->setWordWrap(true);
        v->addWidget(band);
    }
    auto* name = new QLabel(info.name, this);
    name->setObjectName(QStringLiteral("lbl名称"));
    QFont big = name->font();
    big.setPointSize(big.pointSize() + 3);
    big.setBold(true);
    name->setFont(big);
    v->addWidget(name);
    auto* number = new QLabel(info.number, this);
    number->setObjectName(QStringLiteral("lbl電話番号"));
    v->addWidget(number);
    auto* calls = new QLabel(this);
    calls->setObjectName(QStringLiteral("lbl前回の着信"));
    calls->setTextFormat(Qt::PlainText);
    calls->setWordWrap(true);
    QStringList lines;
    for (const CardInfo::PastCall& c : info.lastCalls) {
        QStringList what;
        for (const QString& s : {c.purpose1, c.purpose2, c.memo}) {
            if (!s.isEmpty()) {
                what << s;
            }
        }
        lines << c.when.toString(QStringLiteral("yyyy/MM/dd HH:mm")) + QStringLiteral("  ") +
                     what.join(QStringLiteral(" / "));
    }
    calls->setText(lines.isEmpty() ? QStringLiteral("以前の着信はありません") : lines.join('\n'));
    v->addWidget(calls);
    auto* hint =
        new QLabel(QStringLiteral("クリックか Enter で顧客管理を開く  Esc で閉じる"), this);
    hint->setObjectName(QStringLiteral("lbl操作"));
    hint->setStyleSheet(QStringLiteral("QLabel { color: #606060; }"));
    v->addWidget(hint);
    adjustSize();
}

void CallerCard::closeEvent(QCloseEvent* e) {
    closed_ = true;
    emit closing();
    QFrame::closeEvent(e);
}

void CallerCard::showEvent(QShowEvent* e) {
    shown_.start();
    QFrame::showEvent(e);
}

void CallerCard::changeEvent(QEvent* e) {
    if (e->type() == QEvent::ActivationChange) {
        // Some window systems (and the offscreen one) activate every window
        // they show, whatever it asks for: that one activation, as it shows,
        // goes back. Any later one is the operator's choice and stays, so
        // that Enter reaches the card.
        const bool onShowing = !gaveBack_ && shown_.isValid() && shown_.elapsed() < 1000;
        if (isActiveWindow() && onShowing && returnTo_ && returnTo_ != this &&
            returnTo_->isVisible()) {
            gaveBack_ = true;
            returnTo_->activateWindow();
        }
        // A card with the keyboard looks it, so the operator knows Enter acts.
        setLineWidth(isActiveWindow() ? 4 : 2);
    }
    QFrame::changeEvent(e);
}

void CallerCard::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        emit openRequested(info_.moment);
        close();
        return;
    }
    QFrame::mouseReleaseEvent(e);
}

void CallerCard::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit openRequested(info_.moment);
        close();
        return;
    case Qt::Key_Escape:
        close();
        return;
    default:
        QFrame::keyPressEvent(e);
    }
}

// ------------------------------------------------------------------ the stack

std::function<QDateTime()>& CardStack::clock() {
    static std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    return now;
}

CardStack::CardStack(QObject* parent)
    : QObject(parent) {
    tick_.setInterval(1000);
    connect(&tick_, &QTimer::timeout, this, [this] { expire(); });
}

CardStack::~CardStack() {
    closeAll();
}

CallerCard* CardStack::show(const CardInfo& info) {
    auto* card = new CallerCard(info);
    card->shownAt = clock()();
    card->setReturnTo(QApplication::activeWindow());
    connect(card, &CallerCard::openRequested, this, &CardStack::openRequested);
    connect(card, &CallerCard::closing, this, [this] {
        place();
        if (cards().isEmpty()) {
            tick_.stop();
        }
    });
    cards_.push_back(card);
    place();
    card->show();
    card->raise(); // over the others, still without the keyboard
    tick_.start();
    return card;
}

QList<CallerCard*> CardStack::cards() const {
    QList<CallerCard*> out;
    for (const QPointer<CallerCard>& c : cards_) {
        if (c && !c->closed()) {
            out.push_back(c);
        }
    }
    return out;
}

void CardStack::expire() {
    const QDateTime now = clock()();
    const QList<QPointer<CallerCard>> all = cards_; // closing restacks cards_
    for (const QPointer<CallerCard>& c : all) {
        if (c && c->shownAt.secsTo(now) >= kLifeSeconds) {
            c->close();
        }
    }
}

void CardStack::closeAll() {
    const QList<QPointer<CallerCard>> all = cards_;
    for (const QPointer<CallerCard>& c : all) {
        if (c) {
            c->disconnect(this);
            c->close();
        }
    }
    cards_.clear();
}

void CardStack::raiseAll() {
    for (CallerCard* c : cards()) {
        c->raise();
    }
}

namespace {

// Where the cards go: the first in the corner, later ones above it, and a
// card that would leave the screen at the top starts a column to the left.
// Fewer places than cards when the screen holds no more.
QList<QPoint> cardPlaces(const QList<QPointer<CallerCard>>& cards) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    QList<QPoint> out;
    int bottom = area.bottom() - 8;
    int right = area.right() - 8;
    int columnWidth = 0;
    for (const QPointer<CallerCard>& c : cards) {
        c->adjustSize();
        if (bottom - c->height() < area.top() + 8 && columnWidth > 0) {
            right -= columnWidth + 6;
            bottom = area.bottom() - 8;
            columnWidth = 0;
        }
        if (right - c->width() < area.left()) {
            break;
        }
        out.push_back(QPoint(right - c->width(), bottom - c->height()));
        bottom = out.back().y() - 6;
        columnWidth = std::max(columnWidth, c->width());
    }
    return out;
}

} // namespace

void CardStack::place() {
    cards_.removeIf([](const QPointer<CallerCard>& c) { return !c || c->closed(); });
    // A full screen makes room by closing the oldest cards: their calls
    // are in the desk's list.
    QList<QPoint> at = cardPlaces(cards_);
    while (at.size() < cards_.size() && cards_.size() > 1) {
        QPointer<CallerCard> oldest = cards_.takeFirst();
        oldest->disconnect(this);
        oldest->close();
        at = cardPlaces(cards_);
    }
    for (int i = 0; i < cards_.size() && i < at.size(); ++i) {
        cards_[i]->move(at[i]);
    }
}

} // namespace desk
