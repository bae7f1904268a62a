/*
 * Wraps process ending, pointer movement, file dialogs, file size and input-method switching for
 * widgets. The process ender is a replaceable function object. Both file dialogs go through one
 * helper that either shows the Qt dialog or, while scripted, records the request and returns the
 * next scripted path. The script state is one process-wide static, so script and unscript bracket
 * its use.
 */
#include "ui/platform.h"

#include "core/lookups.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputMethod>
#include <QWidget>
#include <cstdio>
#include <unistd.h>

namespace ui {

std::function<void(int)>& processEnder() {
    // Flushes all C streams, then calls _exit, which skips static destructors, atexit handlers and
    // Qt's teardown.
    static std::function<void(int)> ender = [](int status) {
        std::fflush(nullptr);
        ::_exit(status);
    };
    return ender;
}

void EndWindowProcess(QWidget* window) {
    if (!window) {
        return;
    }
    processEnder()(0);
}

void NudgeMouse() {
    const QPoint back = QCursor::pos();
    QCursor::setPos(0, 0);
    core::WaitTime(500);
    QCursor::setPos(back);
}

QStringList nameFilters(const QString& filterText) {
    // Pairs of description and pattern, separated by "|"; a missing final
    // "|" ends the list all the same.
    const QStringList parts = filterText.split(QLatin1Char('|'));
    QStringList out;
    // Stops when fewer than two parts remain, and an empty pair ends the list early.
    // "WAV(*.wav)|*.wav|" splits into three parts and gives one filter; "Text|*.txt;*.log" gives
    // "Text (*.txt *.log)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty() && parts[i + 1].isEmpty()) {
            break;
        }
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
    }
    return out;
}

namespace {

struct DialogScript {
    bool on = false;
    QStringList next;
    QList<FileDialogs::Asked> asked;
};
DialogScript& dialogScript() {
    static DialogScript s;
    return s;
}

bool runDialog(bool save, QWidget* owner, DialogRecord& r) {
    const QStringList filters = nameFilters(r.filter);
    // filterIndex counts from 1, and 0 or a negative value picks the first filter. An index past
    // the end gives an empty selection.
    const QString selected = filters.value(std::max(0, r.filterIndex - 1));
    QString start = r.initialDir;
    if (!r.defaultName.isEmpty()) {
        start = start.isEmpty() ? r.defaultName : QDir(start).filePath(r.defaultName);
    }
    QString chosen;
    DialogScript& s = dialogScript();
    if (s.on) {
        s.asked << FileDialogs::Asked{save, r.title, start, filters, selected};
        // Once the scripted paths run out, every further dialog answers as a cancel.
        chosen = s.next.isEmpty() ? QString() : s.next.takeFirst();
    } else {
        QString sel = selected;
        const QString joined = filters.join(QStringLiteral(";;"));
        const QFileDialog::Options options =
            r.confirmOverwrite ? QFileDialog::Options() : QFileDialog::DontConfirmOverwrite;
        chosen = save ? QFileDialog::getSaveFileName(owner, r.title, start, joined, &sel, options)
                      : QFileDialog::getOpenFileName(owner, r.title, start, joined, &sel);
    }
    if (chosen.isEmpty()) {
        return false;
    }
    // path gets native separators; fileName is only the last component.
    r.path = QDir::toNativeSeparators(chosen);
    r.fileName = QFileInfo(chosen).fileName();
    return true;
}

} // namespace

bool ShowSaveDialog(QWidget* owner, DialogRecord& record) {
    return runDialog(true, owner, record);
}
bool ShowOpenDialog(QWidget* owner, DialogRecord& record) {
    return runDialog(false, owner, record);
}

void FileDialogs::script(const QStringList& nextFileNames) {
    dialogScript().on = true;
    dialogScript().next = nextFileNames;
}
void FileDialogs::unscript() {
    // Resets everything, the record of asked dialogs included.
    dialogScript() = DialogScript{};
}
QList<FileDialogs::Asked> FileDialogs::asked() {
    return dialogScript().asked;
}

qint64 GetFileLen(const QString& path) {
    QFileInfo info(path);
    // A directory counts as missing and gives -1, like an absent path.
    if (!info.exists() || !info.isFile()) {
        return -1;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return -1;
    }
    return f.size();
}

void SetIme(QWidget* widget, bool on) {
    if (!widget) {
        return;
    }
    widget->setAttribute(Qt::WA_InputMethodEnabled, on);
    Qt::InputMethodHints hints = widget->inputMethodHints();
    hints.setFlag(Qt::ImhLatinOnly, !on);
    hints.setFlag(Qt::ImhPreferLatin, !on);
    widget->setInputMethodHints(hints);
    if (widget->hasFocus()) {
        QGuiApplication::inputMethod()->update(Qt::ImEnabled | Qt::ImHints);
    }
}

} // namespace ui
