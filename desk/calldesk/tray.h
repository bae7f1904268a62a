#pragma once
// The program in the desktop's tray: an icon that says whether calls are
// being received (the desk loaded and its line open), with a menu that
// opens the desk and the main menu; and a desktop notification per call,
// so that a call is seen from another virtual desktop too.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QSystemTrayIcon;
class QMenu;

namespace desk {

enum class LineState {
    DeskClosed, // no desk loaded: calls are not taken in
    Waiting,    // the line is open
    Failed,     // the desk is loaded but its line is not open
};

class DeskTray : public QObject {
public:
    // Shows the icon when the desktop has a tray; otherwise only the
    // notifications work.
    DeskTray();
    ~DeskTray() override;
    // The tray of this run, or null (tests and a program without one).
    static DeskTray* instance();

    void setState(LineState state, const QString& detail = {});
    LineState state() const { return state_; }
    QString toolTip() const;
    bool iconShown() const;
    QMenu* menu() const { return menu_.get(); }

    // Shows a message through the tray icon (the fallback of notify()).
    void showMessage(const QString& title, const QString& body);

private:
    void refresh();
    std::unique_ptr<QMenu> menu_;
    QSystemTrayIcon* icon_ = nullptr;
    LineState state_ = LineState::DeskClosed;
    QString detail_;
};

// Reports the line's state to the tray, when there is one.
void reportLineState(LineState state, const QString& detail = {});

// A desktop notification for a call, while the program's tray object
// exists: through the session's notification service when the session bus
// has one, else through the tray icon. Tests replace it.
std::function<void(const QString& title, const QString& body, bool urgent)>& notifier();

inline const QString kTrayOpenDesk = QStringLiteral("顧客管理を開く");
inline const QString kTrayOpenMenu = QStringLiteral("メインメニューを開く");

} // namespace desk
