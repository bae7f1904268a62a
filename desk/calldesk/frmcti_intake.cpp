// The caller-ID line of the desk and the intake of each call.

#include "calldesk/frmcti.h"
#include "calldesk/frmcti_p.h"

#include "callerid/decoder.h"
#include "callerid/intake.h"
#include "callerid/lineconfig.h"
#include "callerid/serialline.h"
#include "callerid/sources/sources.h"
#include "core/calllog.h"
#include "core/db/database.h"
#include "core/db/listener.h"
#include "core/lookups.h"
#include "core/messages.h"
#include "core/office.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/worktablemodel.h"
#include "ui/platform.h"
#include "ui/showmsg.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QSoundEffect>
#include <QTimer>
#include <algorithm>

using core::db::Recordset;
using Kind = core::db::Recordset::Kind;

namespace desk {

std::function<void(const QString&)>& FrmCti::soundPlayer() {
    // Started without waiting; a missing file or sound device is skipped.
    static std::function<void(const QString&)> player = [](const QString& path) {
        if (!QFileInfo::exists(path)) {
            return;
        }
        static QSoundEffect* effect = nullptr;
        if (!effect) {
            effect = new QSoundEffect(qApp);
        }
        effect->setSource(QUrl::fromLocalFile(path));
        effect->play();
    };
    return player;
}

std::function<QDateTime()>& FrmCti::clock() {
    static std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    return now;
}

callerid::Decoder& FrmCti::decoder() {
    static callerid::Decoder runWide;
    return runWide;
}

// ------------------------------------------------------------------ the line

void FrmCti::restoreForCall() {
    if (cardMode()) {
        return; // the caller card shows the call; the desk stays where it is
    }
    if (windowState() & Qt::WindowMinimized) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
    }
    showNormal();
    raise();
    activateWindow();
    // A question still open stays in front of the desk: the operator
    // answers it with the new caller in view beside it.
    if (QWidget* box = QApplication::activeModalWidget(); box && box != this) {
        box->raise();
        box->activateWindow();
    }
}

void FrmCti::openLine() {
    if (core::office::currentMode().office) {
        // The office's line service has the adapter; this desk hears of
        // each call from the server.
        listenToServer();
        return;
    }
    const core::Settings& s = core::settings();
    intake_ = std::make_unique<callerid::Intake>(s);
    connect(intake_.get(), &callerid::Intake::restoreWindow, this, &FrmCti::restoreForCall);
    connect(intake_.get(), &callerid::Intake::callArrived, this,
            [this](const QString& n) { Proc着信(n); });
    // Said in red under the panels while calls cannot be received.
    auto showProblem = [this](const QString& why) {
        lineStatus_->setText(why.isEmpty() ? QString()
                                           : QStringLiteral("着信を受けられません: ") + why);
        lineStatus_->setVisible(!why.isEmpty());
    };
    callerid::LineSource* source = nullptr;
    if (callerid::isOwnSource(s.NAdapter)) {
        source_ = callerid::makeSource(s, dataDb(), core::paths().dataDir);
        source = source_.get();
    } else {
        line_ = std::make_unique<callerid::SerialLine>();
        line_->setDataDir(core::paths().dataDir);
        lineValues_ = std::make_unique<callerid::LineValues>();
        callerid::LineValues& v = *lineValues_;
        v.ta = s.TA;
        v.nAdapter = s.NAdapter;
        v.parity =
            s.パリティ.size() == 1 ? s.パリティ.toLower() : callerid::parityLetter(s.パリティ);
        v.dataBits = s.データビット;
        v.baud = s.ボーレート;
        v.port = s.ポート番号;
        v.stopBits = s.ストップビット;
        callerid::SetCommInfo(dataDb(), v, *line_);
        callerid::openLine(*line_, v);
        events_ = std::make_unique<callerid::LineEvents>(*line_, s, decoder());
        events_->showNotice = [](const QString& t) { ui::showNotice(QString(), t); };
        source = events_.get();
    }
    if (!source) {
        return;
    }
    intake_->attach(*source);
    connect(source, &callerid::LineSource::problemChanged, this, showProblem);
    source->start();
    showProblem(source->problem());
}

QString FrmCti::lineStatus() const {
    return lineStatus_->isHidden() ? QString() : lineStatus_->text();
}

// ------------------------------------------------------------------ intake

void FrmCti::PlayCallSound() {
    if (core::settings().着信サウンド && soundPlayer()) {
        soundPlayer()(core::settings().着信サウンドパス);
    }
}

void FrmCti::Proc着信(const QString& number) {
    arrive(number, std::nullopt, true);
}

bool FrmCti::arrive(const QString& number, std::optional<QDateTime> logged, bool fanfare) {
    ++callsTaken_;
    if (fanfare) {
        ui::NudgeMouse();
        PlayArrivalSound(number);
        Clear顧客情報画面();
    }
    QVariant code;
    QString name;
    if (logged) {
        // The call as the line service logged it.
        Recordset rs = dataDb().openRecordset(
            QStringLiteral("select code, 名称 from 着信履歴 where 日付 = ? and 電話番号 = ?"),
            Kind::Snapshot, {*logged, number});
        if (rs.isOpen() && !rs.eof()) {
            code = rs.field(QStringLiteral("code"));
            name = rs.field(QStringLiteral("名称")).toString();
        } else {
            core::GetTelOwner(dataDb(), number, code, name);
        }
    } else {
        core::GetTelOwner(dataDb(), number, code, name);
    }
    // The row carries the code the log will: the caller's, or 0.
    const QVariant listedCode = name == kUnregistered || code.isNull() ? QVariant(0) : code;
    QDateTime moment;
    if (logged) {
        moment = *logged;
    } else {
        const QDateTime now = clock()();
        moment = QDateTime(now.date(),
                           QTime(now.time().hour(), now.time().minute(), now.time().second()));
    }
    // The list's rebuild is one unit of work on the work database: it
    // completes or the old list stays, rows not yet written back included.
    bool rebuilt = false, added = false;
    {
        core::db::Transaction listTx(workDb());
        rebuilt = workDb().execute(QStringLiteral("delete * from w着信表示ソート")) &&
                  workDb().execute(QStringLiteral("insert into w着信表示ソート select * from "
                                                  "w着信表示 order by 日付時間 DESC;"));
        if (rebuilt) {
            // A second that already holds another caller's call (one taken in
            // while this one was still being taken in) would merge the two and
            // lose one from the log: this call takes the next free second. The
            // same caller again within its second stays one call. A logged
            // call keeps the moment the log gave it.
            for (int tries = 0; !logged && tries < 60; ++tries) {
                Recordset rs = workDb().openRecordset(
                    QStringLiteral("select 電話番号 from w着信表示ソート where 日付時間 = ?"),
                    Kind::Snapshot, {moment});
                if (!rs.isOpen() || rs.eof() ||
                    rs.field(QStringLiteral("電話番号")).toString() == number) {
                    break;
                }
                moment = moment.addSecs(1);
            }
            Recordset rs = workDb().openRecordset(
                QStringLiteral(
                    "select * from w着信表示ソート where 日付時間 = ? order by 日付時間 DESC;"),
                Kind::Dynaset, {moment});
            if (rs.isOpen() && rs.eof()) {
                rs.addNew();
                rs.setField(QStringLiteral("日付時間"), moment);
                rs.setField(QStringLiteral("日付"), moment.date());
                rs.setField(QStringLiteral("時間"), moment.time());
                // The marker itself, as the log keeps it; the list shows its name.
                rs.setField(QStringLiteral("電話番号"), number);
                rs.setField(QStringLiteral("名称"), name);
                rs.setField(QStringLiteral("code"), listedCode);
                rs.setField(QStringLiteral("新規"), true);
                // No box in the middle of a call: the log below takes the
                // call whether or not its list row was written.
                added = rs.update().ok();
            }
        }
        rebuilt = rebuilt && workDb().execute(QStringLiteral("delete * from w着信表示")) &&
                  workDb().execute(QStringLiteral("insert into w着信表示 select * from "
                                                  "w着信表示ソート order by 日付時間 DESC;"));
        if (rebuilt) {
            rebuilt = listTx.commit().ok();
        }
    }
    if (added && rebuilt) {
        justArrived().insert(moment);
    }
    if (!fanfare) {
        return added && rebuilt;
    }
    lastCallNumber_ = number;
    lastCallMoment_ = moment;
    const QDate day = moment.date();
    const QTime time = moment.time();
    refreshList();
    setCurrentListRow(0);
    SeekTelNo(number, day, time);
    // A call the line service logged is shown, never written a second time.
    const QVariant written = logged ? QVariant() : Entry着信データ(number);
    if (logged || written.isValid()) {
        // The call fields and the list's row show the call as logged now.
        shownCall_ = moment;
        shownCallVersion_ = logVersion(moment);
        if (rebuilt && added && listHasVersions()) {
            // No box in the middle of a call: a row left without its version
            // is refused at write-back and then shows the call as stored.
            (void)workDb().execute(
                QStringLiteral("update w着信表示 set rowversion = ? where 日付時間 = ? "
                               "and 新規 = True"),
                {shownCallVersion_, moment});
        }
    }
    // The log decided otherwise (a number whose customer is gone reads as
    // unregistered): the row follows it, so that closing writes back the same.
    if (!logged && rebuilt && added && written.isValid() &&
        written.toLongLong() != listedCode.toLongLong()) {
        // No box in the middle of a call: a row left with the old code is
        // written back as the log already holds it, so nothing is lost.
        (void)workDb().execute(
            QStringLiteral("update w着信表示 set code = ? where 日付時間 = ? and 新規 = True"),
            {written, moment});
        refreshList();
    }
    ShowArrival(number, moment);
    return added && rebuilt;
}

// ------------------------------------------------------------------ office

void FrmCti::listenToServer() {
    listener_ = dataDb().listener();
    if (!listener_) {
        return;
    }
    const QVariant newest = dataDb().scalar(QStringLiteral("select max(日付) from 着信履歴"));
    lastHeard_ = newest.isNull() ? QDateTime(QDate(1900, 1, 1), QTime(0, 0)) : newest.toDateTime();
    connect(listener_.get(), &core::db::Listener::notified, this, &FrmCti::takeAnnouncedCall);
    connect(listener_.get(), &core::db::Listener::lost, this, [this](const QString& why) {
        serverLost_ = true;
        const auto m =
            core::catalogueMessage(QStringLiteral("回線"), QStringLiteral("サーバー切断"), why);
        lineStatus_->setText(m ? m->text : why);
        lineStatus_->setVisible(true);
    });
    connect(listener_.get(), &core::db::Listener::listening, this, [this] {
        if (!serverLost_) {
            return;
        }
        rejoinServer(0);
    });
    listener_->start(core::calllog::kChannel);
}

void FrmCti::rejoinServer(int attempt) {
    // The server is back: the desk's own connections follow, then the calls
    // it missed. Listening came first, so none falls in between. A server
    // that takes the listener but not yet the desk is asked again, less
    // often each time; the notice stays until the desk is back.
    if (!dataDb().reconnect() || !workDb().reconnect()) {
        const int delay = std::min(1000 << std::min(attempt, 5), 30000);
        QTimer::singleShot(delay, this, [this, attempt] { rejoinServer(attempt + 1); });
        return;
    }
    serverLost_ = false;
    lineStatus_->clear();
    lineStatus_->hide();
    catchUp();
}

void FrmCti::takeAnnouncedCall(const QString& payload) {
    QDateTime moment;
    QString number;
    if (!core::calllog::parsePayload(payload, &moment, &number) ||
        !callerid::Intake::acceptable(number)) {
        return;
    }
    if (moment > lastHeard_) {
        lastHeard_ = moment;
    }
    if (!core::settings().着信認識) {
        return;
    }
    restoreForCall();
    arrive(number, moment, true);
}

void FrmCti::catchUp() {
    std::vector<std::pair<QDateTime, QString>> missed;
    {
        Recordset rs = dataDb().openRecordset(
            QStringLiteral("select 日付, 電話番号 from 着信履歴 where 日付 > ? order by 日付"),
            Kind::Snapshot, {lastHeard_});
        for (; rs.isOpen() && !rs.eof(); rs.moveNext()) {
            missed.emplace_back(rs.field(QStringLiteral("日付")).toDateTime(),
                                rs.field(QStringLiteral("電話番号")).toString());
        }
    }
    if (missed.empty()) {
        return;
    }
    // Every missed call joins the list quietly; the newest then arrives as
    // a call does, so the operator sees that calls came.
    for (std::size_t i = 0; i + 1 < missed.size(); ++i) {
        arrive(missed[i].second, missed[i].first, false);
    }
    lastHeard_ = missed.back().first;
    if (core::settings().着信認識) {
        restoreForCall();
        arrive(missed.back().second, missed.back().first, true);
    }
    refreshList();
}

void FrmCti::showLatestCaller() {
    if (lastCallNumber_.isEmpty()) {
        return;
    }
    Clear顧客情報画面();
    SeekTelNo(lastCallNumber_, lastCallMoment_.date(), lastCallMoment_.time());
    for (int row = 0; row < listModel_->rowCount(); ++row) {
        if (listModel_->value(row, QStringLiteral("日付時間")).toDateTime() == lastCallMoment_) {
            setCurrentListRow(row);
            break;
        }
    }
}

} // namespace desk
