/*
 * Builds a screen's function-key caption row and binds each key that names a button to a
 * window-wide shortcut that presses that button. The constructor makes one label per key. For each
 * key with a button name it also makes a QShortcut on the screen, whose handler looks the button
 * up by object name at press time. An application-wide event filter, installed once, keeps Esc
 * from reaching shortcuts while a popup is open.
 */
#include "ui/fkeyrow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QShortcut>

#include "controls/button/vxcmdbtn.h"

namespace ui {

namespace {

// A drop-down list closes itself on Esc without taking the key, so the
// window's Esc shortcut would fire as well and close the whole screen. Esc
// pressed while a popup is open is claimed before any shortcut is tried; the
// popup still sees it and closes.
class PopupKeepsEsc : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::ShortcutOverride &&
            static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape &&
            QApplication::activePopupWidget()) {
            e->accept();
        }
        // The event is never swallowed: accepting ShortcutOverride only sends the key to the focus
        // widget instead of to a shortcut.
        return false;
    }
};

void keepEscForPopups() {
    // Built once per process on first use and parented to the application, so every later row
    // reuses the same filter.
    static PopupKeepsEsc* filter = [] {
        auto* f = new PopupKeepsEsc(qApp);
        qApp->installEventFilter(f);
        return f;
    }();
    Q_UNUSED(filter);
}

} // namespace

QString FunctionKeyRow::keyName(Qt::Key key) {
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35) {
        // Relies on F1 to F35 having consecutive key codes: Key_F5 minus Key_F1 plus 1 gives "F5".
        return QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    }
    switch (key) {
    case Qt::Key_Escape:
        return QStringLiteral("ESC");
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("Enter");
    case Qt::Key_Delete:
        return QStringLiteral("Del");
    default:
        return QKeySequence(key).toString(QKeySequence::NativeText);
    }
}

FunctionKeyRow::FunctionKeyRow(const QList<FunctionKey>& keys, QWidget* screen)
    : QFrame(screen)
    , keys_(keys) {
    setObjectName(QStringLiteral("FunctionKeyRow"));
    setFrameShape(QFrame::StyledPanel);
    setAccessibleName(QStringLiteral("ファンクションキー"));
    keepEscForPopups();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    for (const FunctionKey& k : keys_) {
        auto* label = new QLabel(keyName(k.key) + QLatin1Char(' ') + k.caption, this);
        label->setObjectName(QStringLiteral("FunctionKey_") + keyName(k.key));
        layout->addWidget(label);
        if (k.button.isEmpty()) {
            continue;
        }
        auto* shortcut = new QShortcut(QKeySequence(k.key), screen);
        shortcut->setContext(Qt::WindowShortcut);
        const QString button = k.button;
        connect(shortcut, &QShortcut::activated, screen, [screen, button] {
            // The button is looked up on every press by object name, so a button made after the
            // row still resolves; the first match among the screen's descendants is used.
            QWidget* b = screen->findChild<QWidget*>(button);
            if (!b || !b->isEnabled() || !b->isVisibleTo(screen)) {
                return;
            }
            // A VxCmdBtn is pressed through DoClick and other buttons through click(); a widget of
            // any other type with that name is ignored.
            if (auto* cmd = qobject_cast<vx::VxCmdBtn*>(b)) {
                cmd->DoClick();
            } else if (auto* pb = qobject_cast<QAbstractButton*>(b)) {
                pb->click();
            }
        });
    }
    layout->addStretch(1);
}

QString FunctionKeyRow::text() const {
    QStringList parts;
    for (const FunctionKey& k : keys_) {
        parts << keyName(k.key) + QLatin1Char(' ') + k.caption;
    }
    return parts.join(QStringLiteral("  "));
}

} // namespace ui
