/*
 * Keeps screen factories keyed by form name and builds each screen once, when it is first shown,
 * caching it in loaded_ and noting its place in order_. open pushes the opener's name on the
 * screen history and then calls show, which restores and raises the window. openWindows lists
 * visible screens in opening order, then other visible top-level windows; closeAllBut walks that
 * list backwards. loaded_ and order_ hold QPointer, so a screen deleted on close leaves a null
 * entry and ensure builds it again next time.
 */
#include "ui/screens.h"

#include "core/lookups.h"

#include <QApplication>

namespace ui {

// Searches the top-level widgets by object name instead of loaded_, so a menu that no factory
// built is still found; does nothing when none matches.
void Screens::showMainMenu() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QStringLiteral("FrmMainMenu")) {
            w->showNormal();
            w->raise();
            w->activateWindow();
            return;
        }
    }
}

Screens& screens() {
    static Screens s;
    return s;
}

void Screens::registerScreen(const QString& formName, Factory factory) {
    // QHash::insert replaces any factory already registered under this name; a screen already
    // built from the old one stays in loaded_.
    factories_.insert(formName, factory);
}

bool Screens::available(const QString& formName) const {
    return factories_.contains(formName);
}

QWidget* Screens::loaded(const QString& formName) const {
    // Null for a screen never built and also for one deleted after closing, because the stored
    // QPointer clears itself.
    return loaded_.value(formName);
}

QWidget* Screens::ensure(const QString& formName) {
    if (QWidget* w = loaded_.value(formName)) {
        return w;
    }
    if (!factories_.contains(formName)) {
        return nullptr;
    }
    // A factory may return null, and then nothing is recorded.
    QWidget* w = factories_.value(formName)();
    if (!w) {
        return nullptr;
    }
    // The form name becomes the object name, which open pushes on the history when this screen is
    // itself an opener.
    w->setObjectName(formName);
    w->setAttribute(Qt::WA_DeleteOnClose); // closing unloads the screen
    loaded_.insert(formName, w);
    // Appended only when the screen is created, so showing an already loaded screen keeps its
    // first place in the closing order.
    order_ << w;
    return w;
}

QWidget* Screens::open(const QString& formName, QWidget* opener) {
    if (!available(formName)) {
        return nullptr;
    }
    // The push happens before ensure, so a factory that returns null still leaves a history entry;
    // a null opener pushes an empty name.
    core::screenHistory().push(opener ? opener->objectName() : QString());
    return show(formName);
}

QWidget* Screens::show(const QString& formName) {
    QWidget* w = ensure(formName);
    if (!w) {
        return nullptr;
    }
    // Clears only the minimized bit, so a minimized screen comes back.
    w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    w->showNormal();
    w->raise();
    w->activateWindow();
    return w;
}

QList<QWidget*> Screens::openWindows() const {
    QList<QWidget*> out;
    for (const QPointer<QWidget>& w : order_) {
        if (w && w->isVisible()) {
            out << w;
        }
    }
    // Windows made elsewhere (dialogs) are counted after the screens.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && !out.contains(w) && w->isWindow()) {
            out << w;
        }
    }
    return out;
}

void Screens::closeAllBut(QWidget* keep) {
    QList<QWidget*> windows = openWindows();
    // Reverse order: the screen opened last closes first.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        QPointer<QWidget> w(*it);
        if (!w || w == keep) {
            continue;
        }
        w->close();
        // Lets each close, and any deletion it queues, finish before the next window closes.
        QCoreApplication::processEvents();
    }
}

void Screens::connectHistory() {
    core::screenHistory().showForm = [this](const QString& form) { show(form); };
    core::screenHistory().showCallDesk = [this] { show(QStringLiteral("FrmCti")); };
}

void Screens::clear() {
    // Deleting a null QPointer's data is a no-op, so screens already gone are skipped; factories
    // go too, so callers must register again.
    for (const QPointer<QWidget>& w : std::as_const(loaded_)) {
        delete w.data();
    }
    factories_.clear();
    loaded_.clear();
    order_.clear();
}

} // namespace ui
