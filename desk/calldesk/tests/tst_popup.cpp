// The desk at the pop-up: nuisance flags at a call, the row menus, the
// caller card of the simple waiting screen, and the tray's line state.

#include <QMenu>
#include <QStyleOptionViewItem>

#include "calldesk/callercard.h"
#include "calldesk/nuisanceview.h"
#include "calldesk/tests/deskfixture.h"
#include "calldesk/tray.h"
#include "callerid/intake.h"
#include "callerid/nuisance.h"
#include "callerid/serialline.h"

using core::db::Recordset;

namespace {

// Builds a timestamp on today's date at the given time; the tests shift it back by days for
// earlier log rows, and pin clocks with it, e.g. today(10, 0, 0) and today(10, 0, 5) put two calls
// five seconds apart.
QDateTime today(int h, int m = 0, int s = 0) {
    return QDateTime(QDate::currentDate(), QTime(h, m, s));
}

// One desktop notification as handed to the notifier: its title, its body and the urgent flag;
// aFlaggedCallerAtTheCall expects urgent to be set exactly when the nuisance band shows.
struct Notice {
    QString title, body;
    bool urgent;
};

// The desk with its notifications recorded and the caller card's form chosen.
struct PopUpFixture : DeskFixture {
    // Every notification the desk raised during the test, in order; tests compare its size with
    // the number of calls made, e.g. two calls give two notices.
    QList<Notice> notices;
    explicit PopUpFixture(const std::function<void(core::db::Database&)>& prepare = {})
        : DeskFixture(prepare) {
        // Replaces the desk's notifier with one that only appends to notices, so nothing appears
        // on screen and the test can read title, body and urgency afterwards.
        desk::notifier() = [this](const QString& t, const QString& b, bool u) {
            notices << Notice{t, b, u};
        };
        // The default note prompt answers with an empty note at once, with no dialog; tests that
        // check the note text or the cancel path install their own prompt over this one.
        desk::askNuisanceNote() = [](QWidget*, const QString&) -> std::optional<QString> {
            return QString();
        };
    }
    // Clears the notifier and puts the card stack's clock back on the real time, because both are
    // set through shared desk:: accessors that outlive this fixture and the next test would
    // otherwise inherit them.
    ~PopUpFixture() {
        desk::notifier() = {};
        desk::CardStack::clock() = [] { return QDateTime::currentDateTime(); };
    }
    // Asks the call grid's delegate how it would style column 4 of the row and compares the
    // background with desk::kNuisanceRed, which reads the red marking without painting anything;
    // the cast expects that grid's delegate to be a NuisanceRowDelegate.
    bool rowIsRed(int row) const {
        auto* grid = child<QTableView>("Grid着信表示");
        auto* d = static_cast<desk::NuisanceRowDelegate*>(grid->itemDelegate());
        QStyleOptionViewItem o;
        d->initStyleOption(&o, desk->listModel()->index(row, 4));
        return o.backgroundBrush.color() == desk::kNuisanceRed;
    }
    // Names on the caller cards in the stack's order, the oldest card first, e.g. 山田商店 before
    // 名称未登録 when the customer called first.
    QStringList cardNames() const {
        QStringList out;
        for (desk::CallerCard* c : desk->cardStack()->cards()) {
            out << c->info().name;
        }
        return out;
    }
};

} // namespace

// Each case builds its own PopUpFixture, so the database and the desk's hooks start afresh every
// time.
class TestPopUp : public QObject {
    Q_OBJECT
private slots:
    // ------------------------------------------------------------ flags

    void aFlaggedCallerAtTheCall_data() {
        // flagAs may be a shown name such as 非通知; unflagAgain removes the flag before the call; an
        // empty sound is stored as NULL; caller is what the line reports, 999999 and 888888 being
        // the markers shown as 非通知 and 公衆電話.
        QTest::addColumn<QString>("flagAs"); // as the operator saw the number
        QTest::addColumn<bool>("unflagAgain");
        QTest::addColumn<QString>("sound"); // 迷惑電話サウンド
        QTest::addColumn<QString>("caller");
        QTest::addColumn<bool>("band");
        QTest::addColumn<QString>("played"); // "warning", "chime" or ""
        // With no sound set a flagged number still plays the warning and 無音 silences it; a flag on
        // 公衆電話 catches 888888, a flag on 非通知 does not, and a removed flag falls back to the
        // ordinary chime.
        QTest::newRow("flagged number") << "0312345678" << false << ""
                                        << "0312345678" << true << "warning";
        QTest::newRow("flagged withheld, silence") << "非通知" << false << "無音"
                                                   << "999999" << true << "";
        QTest::newRow("flagged public telephone") << "公衆電話" << false << "警告音"
                                                  << "888888" << true << "warning";
        QTest::newRow("another number flagged") << "0312345678" << false << ""
                                                << "0399990000" << false << "chime";
        QTest::newRow("withheld flagged, public calls") << "非通知" << false << ""
                                                        << "888888" << false << "chime";
        QTest::newRow("flag removed") << "0312345678" << true << ""
                                      << "0312345678" << false << "chime";
    }
    void aFlaggedCallerAtTheCall() {
        QFETCH(QString, flagAs);
        QFETCH(bool, unflagAgain);
        QFETCH(QString, sound);
        QFETCH(QString, caller);
        QFETCH(bool, band);
        QFETCH(QString, played);
        // Runs on the database before the desk opens, so the sound setting and customer 12 are
        // already in place when the call arrives.
        PopUpFixture f([&](core::db::Database& d) {
            QVERIFY(d.execute("update 自社情報 set 迷惑電話サウンド = ?",
                              {sound.isEmpty() ? QVariant() : QVariant(sound)}));
            addCustomer(d, 12, "山田商店", {"0312345678"});
        });
        f.open();
        // The flag goes through the shared flag store, as the row menus do, not as a raw insert;
        // aFlagSetByAnotherDeskActsAtTheNextCall covers the raw insert.
        auto& flags = callerid::NuisanceFlags::shared();
        QVERIFY(flags.flag(f.data(), flagAs, "無言電話が続く"));
        if (unflagAgain) {
            QVERIFY(flags.unflag(f.data(), flagAs));
        }
        // Every check below follows from this one incoming number.
        f.desk->Proc着信(caller);

        QCOMPARE(!f.desk->nuisanceBand()->isHidden(), band);
        if (band) {
            QCOMPARE(f.desk->nuisanceBand()->text(), "迷惑電話  無言電話が続く");
        }
        QCOMPARE(f.rowIsRed(0), band);
        // Exactly one notice per call, marked urgent and worded with 迷惑電話 only when the band
        // shows.
        QCOMPARE(f.notices.size(), 1);
        QCOMPARE(f.notices[0].urgent, band);
        QCOMPARE(f.notices[0].body.contains("迷惑電話"), band);
        // warning expects the data directory's warning.wav, chime the configured 着信サウンドパス, and the
        // silenced row no sound at all.
        const QStringList expected =
            played == "warning" ? QStringList{core::paths().dataDir + "warning.wav"}
            : played == "chime" ? QStringList{core::settings().着信サウンドパス}
                                : QStringList{};
        QCOMPARE(f.sounds, expected);
        // Flagged or not, the call is logged and listed.
        QCOMPARE(f.data().scalar("select count(*) from 着信履歴").toInt(), 1);
        QCOMPARE(f.desk->listModel()->rowCount(), 1);
        // The flag row stays in the table unless it was removed again before the call.
        QCOMPARE(f.data().scalar("select count(*) from 迷惑電話").toInt(), unflagAgain ? 0 : 1);
    }

    void theRowMenusFlagAndUnflagWithANote() {
        PopUpFixture f(
            [](core::db::Database& d) { addCustomer(d, 12, "山田商店", {"0312345678"}); });
        f.open();
        // The withheld call comes first and the customer's second; the newest call is row 0, so
        // the withheld call sits at row 1.
        f.desk->Proc着信("999999");
        f.desk->Proc着信("0312345678");
        // The list keeps the withheld call's marker (shown as 非通知); its flag is the marker's.
        QCOMPARE(f.listValue(1, "電話番号").toString(), "999999");
        // A number with no flag yet is offered the flag entry alone.
        QCOMPARE(desk::nuisanceMenuEntries("非通知"), QStringList{desk::kFlagEntry});
        QStringList asked;
        // Records which number it was asked about and answers a note with spaces around it; the
        // checks below find the note stored trimmed and the flag stored under the marker 999999,
        // not under 非通知.
        desk::askNuisanceNote() = [&](QWidget*, const QString& n) -> std::optional<QString> {
            asked << n;
            return QString("  深夜の無言電話 ");
        };
        desk::runNuisanceEntry(f.desk.get(), "非通知", desk::kFlagEntry);
        QCOMPARE(asked, QStringList{"非通知"});
        QCOMPARE(f.data().scalar("select 電話番号 from 迷惑電話").toString(), "999999");
        QCOMPARE(f.data().scalar("select メモ from 迷惑電話").toString(), "深夜の無言電話");
        QVERIFY(f.rowIsRed(1));
        QVERIFY(!f.rowIsRed(0));
        // Once flagged, the marker is offered edit and unflag in place of flag.
        QCOMPARE(desk::nuisanceMenuEntries("999999"),
                 (QStringList{desk::kEditFlagEntry, desk::kUnflagEntry}));

        // The numbers area's menu flags the shown customer's number.
        QCOMPARE(f.numbers().first(), "0312345678");
        // No value from the prompt is a cancel and writes nothing; an empty string, tried next, is
        // an accepted empty note and does add the flag.
        desk::askNuisanceNote() = [](QWidget*, const QString&) { return std::optional<QString>(); };
        desk::runNuisanceEntry(f.desk.get(), "0312345678", desk::kFlagEntry); // cancelled
        QCOMPARE(f.data().scalar("select count(*) from 迷惑電話").toInt(), 1);
        desk::askNuisanceNote() = [](QWidget*, const QString&) {
            return std::optional<QString>("");
        };
        desk::runNuisanceEntry(f.desk.get(), "0312345678", desk::kFlagEntry);
        QCOMPARE(f.data().scalar("select count(*) from 迷惑電話").toInt(), 2);
        // Row 0 is the customer's call, red now that its number is flagged.
        QVERIFY(f.rowIsRed(0));

        // Unflagged, the withheld row is plain again and the other flag stays.
        desk::runNuisanceEntry(f.desk.get(), "非通知", desk::kUnflagEntry);
        QCOMPARE(f.data().scalar("select 電話番号 from 迷惑電話").toString(), "0312345678");
        QVERIFY(!f.rowIsRed(1));
        QVERIFY(f.rowIsRed(0));
        // Empty rows offer nothing.
        QVERIFY(desk::nuisanceMenuEntries("").isEmpty());
        // The grids have the menu.
        QCOMPARE(f.child<QTableView>("Grid着信表示")->contextMenuPolicy(), Qt::CustomContextMenu);
        QCOMPARE(f.child<QTableView>("Grid電話番号")->contextMenuPolicy(), Qt::CustomContextMenu);
    }

    void theBandFollowsTheCallShown() {
        PopUpFixture f;
        f.open();
        // Flagged before it rings; the second call then takes the desk over, so the band is hidden
        // again.
        callerid::NuisanceFlags::shared().flag(f.data(), "0355556666", "x");
        f.desk->Proc着信("0355556666");
        f.desk->Proc着信("0311112222");
        QVERIFY(f.desk->nuisanceBand()->isHidden());
        // The flagged call opened from the list.
        f.desk->setCurrentListRow(1);
        f.click("cmd着信詳細");
        QCOMPARE(f.text("txtTEL"), "0355556666");
        QVERIFY(!f.desk->nuisanceBand()->isHidden());
        f.click("cmd着信クリア");
        QVERIFY(f.desk->nuisanceBand()->isHidden());
    }

    void aFlagSetByAnotherDeskActsAtTheNextCall() {
        PopUpFixture f;
        f.open();
        // Written straight into the shared file, as another desk would.
        QVERIFY(
            f.data().execute("insert into 迷惑電話 (電話番号, メモ) values ('0355556666', 'x')"));
        f.desk->Proc着信("0355556666");
        QVERIFY(!f.desk->nuisanceBand()->isHidden());
    }

    // ------------------------------------------------------------ caller card

    void theCardShowsWithoutTakingTheKeyboard() {
        SKIP_ON_OFFICE_DESK();
        PopUpFixture f([](core::db::Database& d) {
            // 簡易画面 chooses the caller card in place of bringing the desk forward.
            QVERIFY(d.execute("update 自社情報 set 着信フォーム = '簡易画面'"));
            addCustomer(d, 12, "山田商店", {"0312345678"});
            // Four earlier calls from the customer, one to four days back; the card must list only
            // the latest three, 用件1 to 用件3, and leave out 用件4.
            for (int i = 1; i <= 4; ++i) {
                QVERIFY(d.execute(
                    "insert into 着信履歴 (日付, code, 名称, 電話番号, 用件1, 用件メモ) "
                    "values (?, 12, '山田商店', '0312345678', ?, ?)",
                    {today(0).addDays(-i), QString("用件%1").arg(i), QString("メモ%1").arg(i)}));
            }
            QVERIFY(
                d.execute("insert into 迷惑電話 (電話番号, メモ) values ('0312345678', '要注意')"));
        });
        f.open();
        // The operator types in another program's window.
        QWidget other;
        auto* edit = new QLineEdit(&other);
        other.show();
        QApplication::setActiveWindow(&other);
        QVERIFY(QTest::qWaitForWindowActive(&other));
        edit->setFocus();
        QTest::keyClicks(edit, "abc");

        // In the normal form restoreWindow followed by a call brings the desk up (see
        // theNormalScreenBringsTheDeskAndNoCard); here the desk must stay hidden.
        emit f.desk->intake().restoreWindow();
        f.desk->Proc着信("0312345678");
        // A short wait lets the window system settle activation before focus is checked.
        QTest::qWait(50);

        QCOMPARE(f.desk->cardStack()->cards().size(), 1);
        desk::CallerCard* card = f.desk->cardStack()->cards().first();
        QVERIFY(card->isVisible());
        // The card must not refuse focus, or Enter could never reach it later, yet it shows
        // without activating so the typing elsewhere is not broken off.
        QVERIFY(!(card->windowFlags() & Qt::WindowDoesNotAcceptFocus)); // Enter must reach it
        QVERIFY(card->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(card->testAttribute(Qt::WA_ShowWithoutActivating));
        // The desk did not come forward and the keyboard stayed where it was.
        QVERIFY(!f.desk->isVisible());
        QTRY_COMPARE(QApplication::activeWindow(), &other);
        QCOMPARE(QApplication::focusWidget(), edit);
        QTest::keyClicks(edit, "d");
        // The d typed after the card appeared lands in the edit, so no keystroke was taken.
        QCOMPARE(edit->text(), "abcd");
        // What the card says: name, number, the last three calls, the band.
        QCOMPARE(card->findChild<QLabel*>("lbl名称")->text(), "山田商店");
        QCOMPARE(card->findChild<QLabel*>("lbl電話番号")->text(), "0312345678");
        const QString calls = card->findChild<QLabel*>("lbl前回の着信")->text();
        QVERIFY2(calls.contains("用件1 / メモ1") && calls.contains("用件3 / メモ3") &&
                     !calls.contains("用件4"),
                 qPrintable(calls));
        QCOMPARE(card->info().lastCalls.size(), 3);
        QCOMPARE(card->findChild<QLabel*>("lbl迷惑電話")->text(), "迷惑電話  要注意");
        // In the corner of the screen.
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // Within the available area and within 40 pixels of its right and bottom edges, i.e. in
        // the bottom-right corner.
        QVERIFY(area.contains(card->frameGeometry()));
        QVERIFY(card->frameGeometry().right() > area.right() - 40);
        QVERIFY(card->frameGeometry().bottom() > area.bottom() - 40);
        // The operator turns to the card: it keeps the keyboard now, and
        // Enter brings up the desk on its call.
        card->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), card);
        QTest::qWait(50);
        QCOMPARE(QApplication::activeWindow(), card);
        // The key goes to whichever window has focus, as the window system would deliver it, not
        // straight to the card widget.
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Return);
        QTRY_VERIFY(f.desk->isVisible());
        QCOMPARE(f.text("txtTEL"), "0312345678");
        // Opening the desk from the card closes that card.
        QVERIFY(f.cardNames().isEmpty());
    }

    // The card and the desktop notice name the markers as the lists do,
    // while the desk's list keeps the marker the log holds.
    void theCardAndNoticeNameAMarker_data() {
        QTest::addColumn<QString>("caller");
        QTest::addColumn<QString>("shown");
        QTest::newRow("withheld") << "999999"
                                  << "非通知";
        QTest::newRow("public telephone") << "888888"
                                          << "公衆電話";
        QTest::newRow("a number") << "0312345678"
                                  << "0312345678";
    }
    void theCardAndNoticeNameAMarker() {
        QFETCH(QString, caller);
        QFETCH(QString, shown);
        PopUpFixture f([](core::db::Database& d) {
            QVERIFY(d.execute("update 自社情報 set 着信フォーム = '簡易画面'"));
        });
        f.open();
        // With the second call there are two cards and two notices, and the last of each belongs
        // to caller.
        f.desk->Proc着信("0311112222"); // a list to rebuild
        f.desk->Proc着信(caller);
        QCOMPARE(f.listValue(0, "電話番号").toString(), caller);
        QCOMPARE(f.desk->cardStack()->cards().size(), 2);
        desk::CallerCard* card = f.desk->cardStack()->cards().last();
        QCOMPARE(card->findChild<QLabel*>("lbl電話番号")->text(), shown);
        QCOMPARE(f.notices.size(), 2);
        // For a plain number the notice body is the number; for a marker it is the shown name,
        // 999999 becoming 非通知.
        QCOMPARE(f.notices.last().body, shown);
    }

    // A withheld or public-telephone call: the card and the notification
    // name the marker as the lists do, and the earlier calls under the same
    // marker, being other people's, are not shown as this caller's.
    void aMarkerCallsCardNamesItAndShowsNoOneElsesCalls_data() {
        QTest::addColumn<QString>("marker");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("flagged");
        QTest::newRow("withheld") << "999999"
                                  << "非通知" << false;
        QTest::newRow("withheld, flagged") << "999999"
                                           << "非通知" << true;
        QTest::newRow("public telephone") << "888888"
                                          << "公衆電話" << false;
    }
    void aMarkerCallsCardNamesItAndShowsNoOneElsesCalls() {
        QFETCH(QString, marker);
        QFETCH(QString, shown);
        QFETCH(bool, flagged);
        PopUpFixture f([&](core::db::Database& d) {
            QVERIFY(d.execute("update 自社情報 set 着信フォーム = '簡易画面'"));
            // Earlier calls logged under the marker and under its shown name.
            for (const QString& n : {marker, shown}) {
                QVERIFY(
                    d.execute("insert into 着信履歴 (日付, code, 名称, 電話番号, 用件1, 用件メモ) "
                              "values (?, 0, '名称未登録', ?, '苦情', '別の人')",
                              {today(0).addDays(n == marker ? -1 : -2), n}));
            }
            if (flagged) {
                QVERIFY(d.execute("insert into 迷惑電話 (電話番号, メモ) values (?, '無言')",
                                  {marker}));
            }
        });
        f.open();
        f.desk->Proc着信(marker);
        QCOMPARE(f.desk->cardStack()->cards().size(), 1);
        desk::CallerCard* card = f.desk->cardStack()->cards().first();
        QCOMPARE(card->findChild<QLabel*>("lbl名称")->text(), "名称未登録");
        QCOMPARE(card->findChild<QLabel*>("lbl電話番号")->text(), shown);
        QVERIFY(card->info().lastCalls.isEmpty());
        QVERIFY(!card->findChild<QLabel*>("lbl前回の着信")->text().contains("別の人"));
        // The nuisance label exists only for a flagged marker, not merely hidden otherwise.
        QCOMPARE(card->findChild<QLabel*>("lbl迷惑電話") != nullptr, flagged);
        QCOMPARE(f.notices.size(), 1);
        QVERIFY2(f.notices[0].body.startsWith(shown), qPrintable(f.notices[0].body));
        // The marker digits themselves never appear in the notice.
        QVERIFY(!f.notices[0].body.contains(marker));
        QCOMPARE(f.notices[0].urgent, flagged);
        // The list keeps the marker, in red when flagged.
        QCOMPARE(f.listValue(0, "電話番号").toString(), marker);
        QCOMPARE(f.rowIsRed(0), flagged);
    }

    void cardsStackAndAClickOpensTheDeskOnItsCall() {
        PopUpFixture f([](core::db::Database& d) {
            QVERIFY(d.execute("update 自社情報 set 着信フォーム = '簡易画面'"));
            addCustomer(d, 12, "山田商店", {"0312345678"});
        });
        f.open();
        // FrmCti's clock stamps the two calls five seconds apart, so the first call can be found
        // again in the list by its time.
        desk::FrmCti::clock() = [] { return today(10, 0, 0); };
        f.desk->Proc着信("0312345678");
        desk::FrmCti::clock() = [] { return today(10, 0, 5); };
        f.desk->Proc着信("0399990000");
        QCOMPARE(f.cardNames(), (QStringList{"山田商店", "名称未登録"}));
        const auto cards = f.desk->cardStack()->cards();
        // The second card sits above the first, the older one staying in the corner.
        QVERIFY(cards[1]->frameGeometry().bottom() < cards[0]->frameGeometry().top());
        // The desk shows the latest call; a click on the first card brings
        // the desk with that call.
        QCOMPARE(f.text("txtTEL"), "0399990000");
        QTest::mouseClick(cards[0], Qt::LeftButton);
        QVERIFY(f.desk->isVisible());
        // currentListRow is the row brought up by the click; its time, 10:00:00, identifies the
        // first call.
        QCOMPARE(f.listValue(f.desk->currentListRow(), "日付時間").toDateTime(), today(10, 0, 0));
        QCOMPARE(f.text("cmb顧客名"), "山田商店");
        QCOMPARE(f.text("txtTEL"), "0312345678");
        // That card is gone, the other one moved into the corner.
        QCOMPARE(f.cardNames(), QStringList{"名称未登録"});
        // With the first card closed, the second takes its place, its bottom edge where the first
        // one's was.
        QCOMPARE(cards[1]->frameGeometry().bottom(), cards[0]->frameGeometry().bottom());
        // Enter on a card does the same, once the operator has given it the
        // keyboard; the key goes where the window system sends it.
        cards[1]->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), cards[1]);
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Return);
        QTRY_COMPARE(f.text("txtTEL"), "0399990000");
        QVERIFY(f.cardNames().isEmpty());
    }

    // A busy minute: every card stays on the screen, none over another; a
    // full screen gives up its oldest cards, the newest always shows.
    void manyCardsStayOnTheScreen() {
        PopUpFixture f([](core::db::Database& d) {
            QVERIFY(d.execute("update 自社情報 set 着信フォーム = '簡易画面'"));
        });
        f.open();
        // Twelve calls three seconds apart, the zero-padded arg giving 0310000000 up to
        // 0310000011.
        for (int i = 0; i < 12; ++i) {
            desk::FrmCti::clock() = [i] { return today(11, 0, i * 3); };
            f.desk->Proc着信(QString("03100000%1").arg(i, 2, 10, QChar('0')));
        }
        const auto cards = f.desk->cardStack()->cards();
        // How many cards fit depends on the screen, so only a floor of four and the newest card's
        // number are fixed.
        QVERIFY(cards.size() >= 4);
        QCOMPARE(cards.last()->info().number, "0310000011");
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // Each remaining card lies inside the available area and overlaps none before it.
        for (int i = 0; i < cards.size(); ++i) {
            QVERIFY2(area.contains(cards[i]->frameGeometry()), qPrintable(QString::number(i)));
            for (int j = 0; j < i; ++j) {
                QVERIFY(!cards[i]->frameGeometry().intersects(cards[j]->frameGeometry()));
            }
        }
    }

    void aCardClosesAfterItsTimeOrWithEsc() {
        PopUpFixture f([](core::db::Database& d) {
            QVERIFY(d.execute("update 自社情報 set 着信フォーム = '簡易画面'"));
        });
        f.open();
        QDateTime now = today(9);
        // The lambda reads now by reference, so moving now moves the stack's time without waiting;
        // expire() is then called by hand.
        desk::CardStack::clock() = [&now] { return now; };
        f.desk->Proc着信("0311112222");
        now = now.addSecs(30);
        f.desk->Proc着信("0322223333");
        // Calls at 9:00:00 and 9:00:30; at 9:00:59 both cards stay, at 9:01:00 the first has
        // lasted sixty seconds and goes while the thirty-second-old one stays.
        now = now.addSecs(29);
        f.desk->cardStack()->expire();
        QCOMPARE(f.desk->cardStack()->cards().size(), 2);
        now = now.addSecs(1); // the first card's minute is up
        f.desk->cardStack()->expire();
        QCOMPARE(f.desk->cardStack()->cards().size(), 1);
        QCOMPARE(f.desk->cardStack()->cards().first()->info().number, "0322223333");
        QTest::keyClick(f.desk->cardStack()->cards().first(), Qt::Key_Escape);
        QVERIFY(f.desk->cardStack()->cards().isEmpty());
        // Esc removes the card without bringing up the desk.
        QVERIFY(!f.desk->isVisible()); // Esc only closes the card
    }

    void theNormalScreenBringsTheDeskAndNoCard_data() {
        QTest::addColumn<QString>("form");
        QTest::newRow("通常画面") << "通常画面";
        // An empty form is stored as NULL and must behave like 通常画面.
        QTest::newRow("empty") << "";
    }
    void theNormalScreenBringsTheDeskAndNoCard() {
        SKIP_ON_OFFICE_DESK();
        QFETCH(QString, form);
        PopUpFixture f([&](core::db::Database& d) {
            QVERIFY(d.execute("update 自社情報 set 着信フォーム = ?",
                              {form.isEmpty() ? QVariant() : QVariant(form)}));
        });
        f.open();
        emit f.desk->intake().restoreWindow();
        f.desk->Proc着信("0311112222");
        QVERIFY(f.desk->isVisible());
        QVERIFY(f.desk->cardStack()->cards().isEmpty());
        QCOMPARE(f.notices.size(), 1); // the notification comes in either form
        // The title is 着信 followed by the caller's name, 名称未登録 for an unknown number.
        QCOMPARE(f.notices[0].title, "着信 名称未登録");
    }

    // ------------------------------------------------------------ tray

    void theTrayFollowsTheDeskAndItsLine() {
        SKIP_ON_OFFICE_DESK();
        // The tray exists before any desk: instance() points at it, it starts in DeskClosed and
        // its menu has just the two entries.
        desk::DeskTray tray;
        QCOMPARE(desk::DeskTray::instance(), &tray);
        QCOMPARE(tray.state(), desk::LineState::DeskClosed);
        QStringList entries;
        for (QAction* a : tray.menu()->actions()) {
            entries << a->text();
        }
        QCOMPARE(entries, (QStringList{desk::kTrayOpenDesk, desk::kTrayOpenMenu}));
        {
            // The fixture lives in this block, so its end puts the tray back in DeskClosed,
            // checked just after.
            PopUpFixture f;
            f.open();
            QCOMPARE(tray.state(), desk::LineState::Waiting);
            QVERIFY(tray.toolTip().contains("着信待ち"));
            // The line's lineFailed signal moves the tray to Failed and puts the message into its
            // tooltip.
            emit f.desk->line().lineFailed("切断されました");
            QCOMPARE(tray.state(), desk::LineState::Failed);
            QVERIFY(tray.toolTip().contains("切断されました"));
        }
        QCOMPARE(tray.state(), desk::LineState::DeskClosed);
    }
};

// QTEST_MAIN creates the application object the window tests need and runs each private slot;
// tst_popup.moc holds the meta-object code for Q_OBJECT.
QTEST_MAIN(TestPopUp)
#include "tst_popup.moc"
