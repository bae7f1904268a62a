/*
 * Exposes the command button to Qt accessibility. installAccessibility registers a factory that
 * builds a VxCmdBtnAccessible for each button, and that object reads role, state, name,
 * description, access key and actions from the button on request. The button calls
 * notifyAccessibleName when its caption changes and notifyAccessibleState when its value changes,
 * so that assistive tools read them again. Both notifications do nothing while no accessibility
 * client is active.
 */
#include "controls/button/vxcmdaccessible.h"

#include "controls/button/vxcmdbtn.h"

#include "controls/common/vxcontrol.h"

#include <QAccessible>

namespace vx {
namespace {

// Matches on the exact class name and on being a widget, so the static_cast below is only reached
// for a VxCmdBtn. Any other object gets nullptr, which leaves it to other factories or to Qt's own
// interfaces.
QAccessibleInterface* factory(const QString& className, QObject* object) {
    if (className == QLatin1String("vx::VxCmdBtn") && object && object->isWidgetType()) {
        return new VxCmdBtnAccessible(static_cast<VxCmdBtn*>(object));
    }
    return nullptr;
}

// The key that presses the button with Alt: the letter after a single '&'.
QString mnemonicOf(const QString& caption) {
    // The loop stops one short of the end, so a trailing '&' has no key. For "Save &&&As", the
    // "&&" pair is skipped and the '&' before 'A' gives "Alt+A".
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption.at(i) == QLatin1Char('&')) {
            if (caption.at(i + 1) == QLatin1Char('&')) {
                ++i;
                continue;
            }
            return QStringLiteral("Alt+") + caption.at(i + 1).toUpper();
        }
    }
    return {};
}

} // namespace

void installAccessibility() {
    vx::common::installAccessibleFactory(factory);
}

void notifyAccessibleName(VxCmdBtn* button) {
    if (QAccessible::isActive()) {
        QAccessibleEvent e(button, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&e);
    }
}

void notifyAccessibleState(VxCmdBtn* button) {
    if (QAccessible::isActive()) {
        // Both flags are reported as changed because state() shows the value as checked for a
        // toggle and as pressed otherwise.
        QAccessible::State changed;
        changed.checked = true;
        changed.pressed = true;
        QAccessibleStateChangeEvent e(button, changed);
        QAccessible::updateAccessibility(&e);
    }
}

VxCmdBtnAccessible::VxCmdBtnAccessible(VxCmdBtn* button)
    : QAccessibleWidget(button, QAccessible::PushButton) {}

VxCmdBtn* VxCmdBtnAccessible::button() const {
    return static_cast<VxCmdBtn*>(widget());
}

QAccessible::State VxCmdBtnAccessible::state() const {
    QAccessible::State s = QAccessibleWidget::state();
    VxCmdBtn* b = button();
    // A toggle button reports its value as checked and a plain button as pressed, never both. For
    // example, a toggle that is down reports checkable and checked, but not pressed.
    const bool toggle = b->toggle().toBool();
    s.checkable = toggle;
    s.checked = toggle && b->value();
    s.pressed = !toggle && b->value();
    s.focusable = b->isEnabled() && b->focusPolicy() != Qt::NoFocus;
    s.defaultButton = b->isDefaultButton();
    return s;
}

QString VxCmdBtnAccessible::text(QAccessible::Text t) const {
    VxCmdBtn* b = button();
    switch (t) {
    case QAccessible::Name:
        // A name a screen gave the button wins over the caption.
        return b->accessibleName().isEmpty() ? b->spokenName() : b->accessibleName();
    case QAccessible::Description:
        return b->accessibleDescription().isEmpty() ? b->toolTipText() : b->accessibleDescription();
    case QAccessible::Accelerator:
        return mnemonicOf(b->caption());
    default:
        return QAccessibleWidget::text(t);
    }
}

QStringList VxCmdBtnAccessible::actionNames() const {
    QStringList names;
    // A disabled button offers no actions of its own, only the base class's.
    if (button()->isEnabled()) {
        names << pressAction();
        if (button()->toggle().toBool()) {
            names << toggleAction();
        }
    }
    return names + QAccessibleWidget::actionNames();
}

void VxCmdBtnAccessible::doAction(const QString& action) {
    if (action == pressAction() || action == toggleAction()) {
        // Both actions run a full press and release. For a toggle, that flips the value and fires
        // Click.
        button()->pressAndRelease();
    } else {
        QAccessibleWidget::doAction(action);
    }
}

QStringList VxCmdBtnAccessible::keyBindingsForAction(const QString& action) const {
    // Only the press action has a key binding, and it is empty when the caption has no single '&'.
    if (action == pressAction()) {
        const QString key = mnemonicOf(button()->caption());
        return key.isEmpty() ? QStringList() : QStringList{key};
    }
    return QAccessibleWidget::keyBindingsForAction(action);
}

} // namespace vx
