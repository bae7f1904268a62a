/*
 * Keeps one hint window at a time, holding a note stored in the work table RbHint for one screen
 * and button. OpenHint records the screen's name, the button's name and the screen's title in
 * hintKeys() before creating the window, because the constructor copies those keys and reads the
 * note by them. A second OpenHint while a window is open only brings that window forward. The note
 * is read-only until 編集 is pressed; 登録 replaces the row for the keys inside a transaction, and 削除
 * deletes it. Each database step does nothing when a key is empty or the work database is not
 * open.
 */
#include "masters/hint.h"

#include "controls/button/vxcmdbtn.h"
#include "core/db/database.h"
#include "core/startup.h"
#include "ui/accessible.h"
#include "ui/fkeyrow.h"
#include "ui/screenkit.h"
#include "ui/showmsg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace masters {
namespace {

// A QPointer goes null when its window is deleted, which WA_DeleteOnClose does on close, so this
// tells whether a hint window is open.
QPointer<Hint>& theWindow() {
    static QPointer<Hint> w;
    return w;
}

const QString kHint = QStringLiteral("ヒント");

// Selectable for copying, but not editable.
QLabel* keyLabel(const QString& name, const QString& text, QWidget* parent) {
    auto* l = ui::named(new QLabel(text, parent), name);
    l->setFrameShape(QFrame::StyledPanel);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

} // namespace

HintKeys& hintKeys() {
    static HintKeys keys;
    return keys;
}

void OpenHint(QWidget* screen, const QString& buttonName) {
    // An open window is brought forward and keeps its keys, even when it is asked for from another
    // screen or button.
    if (Hint* open = theWindow()) {
        open->showNormal();
        open->raise();
        open->activateWindow();
        return;
    }
    // The keys must be set before the window is made, since its constructor copies them. A null
    // screen gives empty keys, and a window with them reads and stores nothing.
    hintKeys() = HintKeys{screen ? screen->objectName() : QString(), buttonName,
                          screen ? screen->windowTitle() : QString()};
    auto* w = new Hint;
    w->setAttribute(Qt::WA_DeleteOnClose);
    theWindow() = w;
    w->show();
    w->raise();
    w->activateWindow();
}

QWidget* hintWindow() {
    return theWindow();
}

const QColor& Hint::normalColor() {
    static const QColor c(209, 209, 205);
    return c;
}

const QColor& Hint::editColor() {
    static const QColor c(255, 128, 128);
    return c;
}

Hint::Hint(QWidget* parent)
    : QWidget(parent, Qt::Window)
    , keys_(hintKeys()) {
    setObjectName(QStringLiteral("Hint"));
    setWindowTitle(QStringLiteral("ヒント        "));
    auto* root = new QVBoxLayout(this);
    auto* keysBox = new QGridLayout;
    lblFormName_ = keyLabel(QStringLiteral("lblFormName"), keys_.formName, this);
    lblCtlName_ = keyLabel(QStringLiteral("lblCtlName"), keys_.ctlName, this);
    lblFormTitle_ = keyLabel(QStringLiteral("lblFormTitle"), keys_.formTitle, this);
    keysBox->addWidget(new QLabel(QStringLiteral("画面"), this), 0, 0);
    keysBox->addWidget(lblFormName_, 0, 1);
    keysBox->addWidget(lblFormTitle_, 0, 2);
    keysBox->addWidget(new QLabel(QStringLiteral("ボタン"), this), 1, 0);
    keysBox->addWidget(lblCtlName_, 1, 1, 1, 2);
    keysBox->setColumnStretch(1, 1);
    keysBox->setColumnStretch(2, 1);
    root->addLayout(keysBox);

    txtContents_ = ui::named(new QPlainTextEdit(this), QStringLiteral("txtContents"));
    // Read-only until 編集 is pressed, so a stray key press never changes a note.
    txtContents_->setReadOnly(true);
    ui::nameByLabel(txtContents_, kHint);
    root->addWidget(txtContents_, 1);

    auto* buttons = new QHBoxLayout;
    cmd編集_ = ui::commandButton(QStringLiteral("cmd編集"), QStringLiteral("編集"), this);
    cmd編集_->setBackColor(normalColor());
    buttons->addWidget(cmd編集_);
    ui::addCommands(buttons,
                    {{"cmd登録", "登録"},
                     {"cmdクリア", "クリア"},
                     {"cmd削除", "削除"},
                     {"cmd閉じる", "閉じる"}},
                    this);
    root->addLayout(buttons);
    root->addWidget(new ui::FunctionKeyRow(
        {{Qt::Key_Escape, QStringLiteral("閉じる"), QStringLiteral("cmd閉じる")}}, this));

    auto on = [this](const char* name, std::function<void()> f) {
        ui::onClick(this, QString::fromUtf8(name), std::move(f));
    };
    on("cmd編集", [this] { toggleEdit(); });
    on("cmd登録", [this] { save(); });
    on("cmdクリア", [this] { txtContents_->clear(); });
    on("cmd削除", [this] { remove(); });
    on("cmd閉じる", [this] { close(); });

    ui::nameWindow(this);
    resize(460, 300);
    // Read once, by the copied keys; when no row matches, the note stays empty.
    ReadHint();
    txtContents_->setFocus();
}

bool Hint::editing() const {
    return !txtContents_->isReadOnly();
}

bool Hint::hasKeys() const {
    // Both keys and an open work database are needed by every read and write below.
    return !keys_.formName.isEmpty() && !keys_.ctlName.isEmpty() && core::workDb();
}

void Hint::toggleEdit() {
    // The button's colour is the state the user sees.
    const bool toEdit = cmd編集_->backColor() == normalColor();
    txtContents_->setReadOnly(!toEdit);
    cmd編集_->setBackColor(toEdit ? editColor() : normalColor());
    txtContents_->setFocus();
}

void Hint::ReadHint() {
    if (!hasKeys()) {
        return;
    }
    core::db::Recordset rs = core::workDb()->openRecordset(
        QStringLiteral("select * from RbHint where FormName = ? and CtlName = ?"),
        core::db::Recordset::Kind::Snapshot, {keys_.formName, keys_.ctlName});
    // Only the first matching row is shown, and a null Contents shows as empty.
    if (rs.isOpen() && !rs.eof()) {
        const QVariant v = rs.field(QStringLiteral("Contents"));
        txtContents_->setPlainText(v.isNull() ? QString() : v.toString());
    }
}

bool Hint::EntryHint() {
    if (!hasKeys()) {
        return false;
    }
    core::db::Database& work = *core::workDb();
    // One row per button: the old row goes only if the new one is stored.
    core::db::Transaction tx(work);
    if (!work.execute(QStringLiteral("delete * from RbHint where FormName = ? and CtlName = ?"),
                      {keys_.formName, keys_.ctlName})) {
        return false;
    }
    if (!work.execute(
            QStringLiteral("insert into RbHint (FormName, CtlName, FormTitle, Contents) "
                           "values (?, ?, ?, ?)"),
            {keys_.formName, keys_.ctlName, keys_.formTitle, txtContents_->toPlainText()})) {
        return false;
    }
    // The result is the commit's, so a failed commit reports the note as not stored.
    return tx.commit().ok();
}

bool Hint::Deleteヒント() {
    if (!hasKeys()) {
        return false;
    }
    // One statement with no transaction; the text is cleared only after it succeeded.
    if (!core::workDb()->execute(
            QStringLiteral("delete * from RbHint where FormName = ? and CtlName = ?"),
            {keys_.formName, keys_.ctlName})) {
        return false;
    }
    txtContents_->clear();
    return true;
}

void Hint::save() {
    if (!hasKeys()) {
        return;
    }
    // Declining stores nothing and shows nothing more.
    if (!ui::ShowMsg(QStringLiteral("登録"), QStringLiteral("確認"), kHint)) {
        return;
    }
    if (EntryHint()) {
        ui::ShowMsg(QStringLiteral("登録"), QStringLiteral("完了"), kHint);
    } else {
        // Never the completion notice for a note that was not stored.
        ui::ShowMsg(QStringLiteral("その他"), QStringLiteral("メッセージ"),
                    QStringLiteral("ヒントを登録できませんでした。") + core::workDb()->lastError());
    }
}

void Hint::remove() {
    if (!hasKeys()) {
        return;
    }
    // The question names no note, unlike the completion notice.
    if (!ui::ShowMsg(QStringLiteral("削除"), QStringLiteral("確認"))) {
        return;
    }
    if (Deleteヒント()) {
        ui::ShowMsg(QStringLiteral("削除"), QStringLiteral("完了"), kHint);
    } else {
        ui::ShowMsg(QStringLiteral("その他"), QStringLiteral("メッセージ"),
                    QStringLiteral("ヒントを削除できませんでした。") + core::workDb()->lastError());
    }
}

} // namespace masters
