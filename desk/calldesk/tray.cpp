/*
 * Keeps one process-wide DeskTray reachable through a static pointer that the constructor sets and
 * the destructor clears, so free functions can report line state and send call notifications
 * without holding the object. setState stores the state and detail, then refresh redraws the icon
 * and tooltip, but only when a tray icon was created. The notifier first sends an asynchronous
 * call to the session bus notification service. When the bus is not connected, it shows the
 * message through the tray icon at once; when the call fails or times out, the reply handler does
 * so.
 */
#include "calldesk/tray.h"

#include "ui/screens.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace desk {
namespace {

// A function-local static, returned by reference so the constructor and destructor can assign it.
DeskTray*& current() {
    static DeskTray* tray = nullptr;
    return tray;
}

// A receiver drawn in the state's colour: no icon files to ship.
QIcon stateIcon(LineState s) {
    // Waiting is green, Failed is red, and any other state, DeskClosed included, is grey.
    const QColor c = s == LineState::Waiting  ? QColor(0x20, 0x90, 0x30)
                     : s == LineState::Failed ? QColor(0xc0, 0x00, 0x00)
                                              : QColor(0x80, 0x80, 0x80);
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(c);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(2, 2, 28, 28), 7, 7);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(7, 9, 18, 6), 3, 3); // the handset
    p.drawRect(QRectF(12, 15, 8, 10));            // the body
    return QIcon(pm);
}

// org.freedesktop.Notifications.Notify, without waiting for the answer: a
// slow or missing service never holds up the intake. No answer within two
// seconds, or an error, and the tray icon shows the message instead.
bool notifyOverBus(const QString& title, const QString& body, bool urgent,
                   std::function<void()> fallback) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // False tells the caller nothing was sent, so the caller shows the message through the
        // tray itself.
        return false;
    }
    QDBusMessage m = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    QVariantMap hints;
    // Urgency 2 is the spec's critical level and 1 its normal level.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(urgent ? 2 : 1));
    hints.insert(QStringLiteral("category"), QStringLiteral("im.received"));
    // Notify's argument order: app name, replace id 0 for a new notification, no icon, summary,
    // body, no actions, hints, then a 60000 ms expiry.
    m << QCoreApplication::applicationName() << uint(0) << QString() << title << body
      << QStringList() << hints << int(60000);
    // Parented to qApp so the watcher outlives this function; the 2000 ms timeout turns a silent
    // service into an error reply.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(m, 2000), qApp);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, qApp,
                     [watcher, fallback](QDBusPendingCallWatcher*) {
                         if (watcher->isError() && fallback) {
                             fallback();
                         }
                         // deleteLater, because the watcher is still inside its finished signal.
                         watcher->deleteLater();
                     });
    return true;
}

} // namespace

DeskTray::DeskTray() {
    // A second DeskTray replaces the first in current().
    current() = this;
    menu_ = std::make_unique<QMenu>();
    menu_->setObjectName(QStringLiteral("TrayMenu"));
    connect(menu_->addAction(kTrayOpenDesk), &QAction::triggered, this,
            [] { ui::screens().show(QStringLiteral("FrmCti")); });
    connect(menu_->addAction(kTrayOpenMenu), &QAction::triggered, this,
            [] { ui::Screens::showMainMenu(); });
    // Without a system tray, icon_ stays null, refresh and showMessage do nothing, and only bus
    // notifications remain.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        icon_ = new QSystemTrayIcon(this);
        icon_->setContextMenu(menu_.get());
        connect(icon_, &QSystemTrayIcon::activated, this, [](QSystemTrayIcon::ActivationReason r) {
            if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick) {
                ui::screens().show(QStringLiteral("FrmCti"));
            }
        });
    }
    // Runs before show, so the icon first appears with the DeskClosed picture and tooltip.
    refresh();
    if (icon_) {
        icon_->show();
    }
}

DeskTray::~DeskTray() {
    // Clears only when it still points here, so destroying an older tray does not unregister a
    // newer one.
    if (current() == this) {
        current() = nullptr;
    }
}

DeskTray* DeskTray::instance() {
    return current();
}

void DeskTray::setState(LineState state, const QString& detail) {
    state_ = state;
    detail_ = detail;
    refresh();
}

QString DeskTray::toolTip() const {
    QString t = QCoreApplication::applicationName() + QStringLiteral(": ");
    switch (state_) {
    case LineState::Waiting:
        return t + QStringLiteral("着信待ち (回線は開いています)");
    case LineState::Failed:
        return t + QStringLiteral("回線が開いていません") +
               (detail_.isEmpty() ? QString() : QStringLiteral(" - ") + detail_);
    case LineState::DeskClosed:
    default:
        return t + QStringLiteral("顧客管理が開いていないため着信を受けられません");
    }
}

bool DeskTray::iconShown() const {
    return icon_ && icon_->isVisible();
}

void DeskTray::refresh() {
    if (icon_) {
        icon_->setIcon(stateIcon(state_));
        icon_->setToolTip(toolTip());
    }
}

void DeskTray::showMessage(const QString& title, const QString& body) {
    // The message is dropped when the icon is hidden or the platform lacks tray messages.
    if (icon_ && icon_->isVisible() && QSystemTrayIcon::supportsMessages()) {
        icon_->showMessage(title, body, QSystemTrayIcon::Information, 15000);
    }
}

void reportLineState(LineState state, const QString& detail) {
    if (DeskTray* t = DeskTray::instance()) {
        t->setState(state, detail);
    }
}

std::function<void(const QString&, const QString&, bool)>& notifier() {
    // A static std::function returned by reference, so tests can assign a replacement.
    static std::function<void(const QString&, const QString&, bool)> notify =
        [](const QString& title, const QString& body, bool urgent) {
            // Only the program, which sets up its place on the desktop,
            // notifies; a desk made by a test or a tool stays quiet.
            if (!DeskTray::instance()) {
                return;
            }
            // Looks the instance up again when it runs, since the bus reply can arrive after the
            // tray is gone.
            auto viaTray = [title, body] {
                if (DeskTray* t = DeskTray::instance()) {
                    t->showMessage(title, body);
                }
            };
            if (!notifyOverBus(title, body, urgent, viaTray)) {
                viaTray();
            }
        };
    return notify;
}

} // namespace desk
