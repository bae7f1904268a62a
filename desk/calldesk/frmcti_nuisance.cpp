// The desk at the pop-up: nuisance flags (the red band, the warning sound,
// the red list rows and the row menus), the caller card of the simple
// waiting screen, the tray's line state and the desktop notification.

#include "calldesk/frmcti.h"
#include "calldesk/frmcti_p.h"
#include "callerid/intake.h"
#include "core/db/listener.h"

#include "calldesk/callercard.h"
#include "calldesk/nuisanceview.h"
#include "calldesk/tray.h"
#include "callerid/decoder.h"
#include "callerid/nuisance.h"
#include "callerid/serialline.h"
#include "controls/button/vxcmdbtn.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/worktablemodel.h"

#include <QLineEdit>
#include <QTableView>

namespace desk {
namespace {

const QString kCardForm = QStringLiteral("簡易画面");

QString warningSoundPath() {
    return core::paths().dataDir + core::kWarningSoundFileName;
}

} // namespace

bool FrmCti::cardMode() {
    return core::settings().着信フォーム == kCardForm;
}

void FrmCti::SetUpPopUp() {
    callerid::NuisanceFlags& flags = callerid::NuisanceFlags::shared();
    flags.reload(dataDb());

    nuisanceBand_ = new NuisanceBand(this);
    cards_ = new CardStack(this);
    connect(cards_, &CardStack::openRequested, this,
            [this](const QDateTime& moment) { OpenCall(moment); });

    // The list's rows of flagged callers in red.
    grid着信表示_->setItemDelegate(new NuisanceRowDelegate(
        [this](int row) {
            return callerid::NuisanceFlags::shared().flagged(
                text(listModel_->value(row, QStringLiteral("電話番号"))));
        },
        grid着信表示_));
    // After a flag changes, the band follows for the call shown.
    auto changed = [this] {
        nuisanceBand_->showNote(callerid::NuisanceFlags::shared().noteFor(storedTel()));
        grid着信表示_->viewport()->update();
    };
    addNuisanceMenu(
        grid着信表示_,
        [this](int row) { return text(listModel_->value(row, QStringLiteral("電話番号"))); },
        changed);
    addNuisanceMenu(
        grid電話番号_,
        [this](int row) { return text(numbersModel_->value(row, QStringLiteral("電話番号"))); },
        changed);
    // A call opened from the list shows its band too; a cleared call area none.
    connect(grid着信表示_, &QTableView::doubleClicked, this, changed);
    for (const char* name : {"cmd着信詳細", "cmdクリア", "cmd着信クリア"}) {
        connect(findChild<vx::VxCmdBtn*>(QString::fromUtf8(name)), &vx::VxCmdBtn::Click, this,
                changed);
    }

    // The tray tells whether calls are being received.
    // Whichever source takes the calls (an adapter, the modem, the IP line)
    // says through its problem whether it can.
    callerid::LineSource* source =
        source_ ? source_.get() : static_cast<callerid::LineSource*>(events_.get());
    auto report = [](const QString& why) {
        reportLineState(why.isEmpty() ? LineState::Waiting : LineState::Failed, why);
    };
    if (source) {
        report(source->problem());
        connect(source, &callerid::LineSource::problemChanged, this, report);
    } else if (listener_) {
        // An office's desk receives while it hears the server.
        reportLineState(LineState::Waiting, QString());
        connect(listener_.get(), &core::db::Listener::lost, this,
                [](const QString& why) { reportLineState(LineState::Failed, why); });
        connect(listener_.get(), &core::db::Listener::listening, this,
                [] { reportLineState(LineState::Waiting, QString()); });
    } else {
        reportLineState(LineState::Failed, QString());
    }
    connect(this, &QObject::destroyed, [] { reportLineState(LineState::DeskClosed); });
}

void FrmCti::PlayArrivalSound(const QString& number) {
    // Another desk on the same file may have flagged the number meanwhile.
    callerid::NuisanceFlags& flags = callerid::NuisanceFlags::shared();
    flags.reload(dataDb());
    if (!flags.flagged(number)) {
        PlayCallSound();
        return;
    }
    if (!core::settings().着信サウンド ||
        core::settings().迷惑電話サウンド == core::kNuisanceSilent) {
        return;
    }
    if (soundPlayer()) {
        soundPlayer()(warningSoundPath());
    }
}

void FrmCti::ShowArrival(const QString& number, const QDateTime& moment) {
    const auto note = callerid::NuisanceFlags::shared().noteFor(number);
    nuisanceBand_->showNote(note);
    grid着信表示_->viewport()->update();
    // The number as the list shows it: the markers by their names (the
    // list's rows keep the markers themselves).
    const QString shown = callerid::shownNumber(number);
    const CardInfo info = cardInfoFor(dataDb(), moment, shown, note);
    if (cardMode()) {
        cards_->show(info);
    }
    if (notifier()) {
        QString body = shown;
        if (note) {
            body += QStringLiteral("\n") + callerid::nuisanceBandText(*note);
        }
        notifier()(QStringLiteral("着信 ") + info.name, body, note.has_value());
    }
}

void FrmCti::OpenCall(const QDateTime& moment) {
    if (windowState() & Qt::WindowMinimized) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
    }
    showNormal();
    raise();
    activateWindow();
    cards_->raiseAll(); // the other calls' cards stay in sight
    for (int row = 0; row < listModel_->rowCount(); ++row) {
        if (listModel_->value(row, QStringLiteral("日付時間")).toDateTime() == moment) {
            setCurrentListRow(row);
            Dsp着信詳細();
            nuisanceBand_->showNote(callerid::NuisanceFlags::shared().noteFor(
                text(listModel_->value(row, QStringLiteral("電話番号")))));
            return;
        }
    }
}

} // namespace desk
