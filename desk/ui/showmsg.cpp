/*
 * Turns a core::Message into a configured QMessageBox and returns whether the user agreed; every
 * public function here goes through present. A process-wide Script lets tests replace the modal
 * exec. While it is on, each box is still fully set up, then recorded with its captions, default
 * caption and icon. An optional one-shot callback runs next, and the scripted answer is clicked on
 * the box's own button. The same clickedButton check then decides the result as for a real press.
 */
#include "ui/showmsg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <utility>

namespace ui {
namespace {

// answers are consumed from the front; asked accumulates across boxes until cleared; meanwhile
// runs once, for the next box only.
struct Script {
    bool on = false;
    QList<bool> answers;
    QList<MessageBoxes::Asked> asked;
    std::function<void()> meanwhile;
};
Script& boxScript() {
    static Script s;
    return s;
}

bool present(const core::Message& m) {
    // Parented to the active window, which can be null when none is active.
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(m.title);
    box.setText(m.text);
    switch (m.style) {
    case core::MsgStyle::ConfirmDefaultNo:
    case core::MsgStyle::ConfirmDefaultYes:
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(m.style == core::MsgStyle::ConfirmDefaultYes ? QMessageBox::Yes
                                                                          : QMessageBox::No);
        // Esc presses No, so dismissing a question is a disagreement.
        box.setEscapeButton(QMessageBox::No);
        box.button(QMessageBox::Yes)->setText(QStringLiteral("はい(&Y)"));
        box.button(QMessageBox::No)->setText(QStringLiteral("いいえ(&N)"));
        break;
    case core::MsgStyle::OkCancel:
        box.setIcon(QMessageBox::Warning);
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Cancel);
        box.button(QMessageBox::Cancel)->setText(QStringLiteral("キャンセル"));
        break;
    case core::MsgStyle::Notice:
    case core::MsgStyle::Warning:
        box.setIcon(m.style == core::MsgStyle::Notice ? QMessageBox::Information
                                                      : QMessageBox::Warning);
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
        break;
    }
    Script& s = boxScript();
    if (s.on) {
        MessageBoxes::Asked asked{m.text, m.title, m.style, {}, {}, box.icon()};
        for (QAbstractButton* b : box.buttons()) {
            asked.buttons << b->text();
        }
        if (box.defaultButton()) {
            asked.defaultButton = box.defaultButton()->text();
        }
        s.asked << asked;
        // std::exchange empties meanwhile before calling it, so a box opened from inside the
        // callback does not run it again.
        if (auto meanwhile = std::exchange(s.meanwhile, {})) {
            meanwhile();
        }
        // The answer is given on the box, as the user's press would be.
        const bool yes = m.asks() && !s.answers.isEmpty() && s.answers.takeFirst();
        const bool okCancel = m.style == core::MsgStyle::OkCancel;
        QAbstractButton* pressed = okCancel
                                       ? box.button(yes ? QMessageBox::Ok : QMessageBox::Cancel)
                                       : box.button(yes ? QMessageBox::Yes : QMessageBox::No);
        // Notice and Warning boxes have no Yes/No, so button() is null and their Ok is pressed
        // instead.
        if (!pressed) {
            pressed = box.button(QMessageBox::Ok);
        }
        pressed->click();
    } else {
        box.exec();
    }
    // Closing an OK/Cancel box counts as Cancel; only OK agrees.
    const QAbstractButton* agree =
        box.button(m.style == core::MsgStyle::OkCancel ? QMessageBox::Ok : QMessageBox::Yes);
    // agree is null when the box lacks the agreeing button, and the result also requires that
    // exact button to be the one clicked.
    return m.asks() && agree && box.clickedButton() == agree;
}

} // namespace

bool ShowMsg(const QString& category, const QString& kind, const QString& text) {
    const auto m = core::catalogueMessage(category, kind, text);
    // An unknown category or kind shows nothing and counts as not agreed.
    if (!m) {
        return false;
    }
    return present(*m);
}

void showNotice(const QString& title, const QString& text, core::MsgStyle style) {
    present(core::Message{text, title, style});
}

bool reportFailure(const core::db::Status& status) {
    // The status tests true on success, and then nothing is shown.
    if (status) {
        return false;
    }
    ShowMsg(QStringLiteral("データ"), QStringLiteral("書込失敗"), status.message());
    return true;
}

bool askOkCancel(const QString& title, const QString& text) {
    return present(core::Message{text, title, core::MsgStyle::OkCancel});
}

void MessageBoxes::script(const QList<bool>& answers) {
    boxScript().on = true;
    boxScript().answers = answers;
    boxScript().asked.clear();
    boxScript().meanwhile = {};
}
void MessageBoxes::whileNextOpen(std::function<void()> meanwhile) {
    boxScript().meanwhile = std::move(meanwhile);
}
void MessageBoxes::unscript() {
    // Assigning a default Script turns scripting off and drops answers, records and any pending
    // callback.
    boxScript() = Script{};
}
bool MessageBoxes::scripted() {
    return boxScript().on;
}
// Returns a copy; later boxes do not change a list already taken.
QList<MessageBoxes::Asked> MessageBoxes::asked() {
    return boxScript().asked;
}
void MessageBoxes::clearAsked() {
    boxScript().asked.clear();
}

} // namespace ui
