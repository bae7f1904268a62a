#pragma once
// FrmCti, the call desk: the incoming-call list, the customer panel with its
// telephone numbers, and the call record. It owns the caller-ID line while
// it is loaded and takes each call in.
//
// The operations keep the names the office's procedures use; they are
// public so that the intake, the other screens and the tests reach them.

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QTime>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "calldesk/customerrecord.h"
#include "core/db/dberror.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;
class QFrame;

namespace core {
class WorkTableModel;
struct CurrentCustomer;
namespace db {
class Listener;
class Recordset;
} // namespace db
} // namespace core
namespace callerid {
class SerialLine;
class Decoder;
class LineEvents;
class LineSource;
class Intake;
struct LineValues;
} // namespace callerid
namespace vx {
class VxCmdBtn;
}

namespace desk {

class DateBox;
class TimeBox;
class NuisanceBand;
class CardStack;

class FrmCti : public QWidget {
public:
    explicit FrmCti(QWidget* parent = nullptr);
    ~FrmCti() override;

    // ---- the screen and its list
    void FormInit();
    void Read着信データ();
    void LineDelete着信表示();
    void Dsp着信詳細();
    // The desk became the active window: applies the hand-over values.
    void Activate();

    // ---- customer panel
    void SeekTelNo(const QString& tel, std::optional<QDate> day, std::optional<QTime> time);
    void Clear顧客情報画面();
    void Entry顧客マスタ(const QString& name);
    void Delete顧客();
    void RegisterCustomer(); // "登録" of the panel
    void FindCustomer();     // "顧客" of the panel (F4): the kana customer finder
    void ClearScreen();      // "クリア" of the panel (F9)

    // ---- telephone numbers
    void Clear電話番号();
    void ReadTelName();
    void Read電話番号();
    void Entry電話番号();
    void DeleteLine電話番号();
    void TelMov();

    // ---- call records
    void Clear用件();
    // The code written into the log (0 for an unregistered caller), or null
    // when nothing was written.
    QVariant Entry着信データ(const QString& tel);
    void Entry着信履歴toWork(bool check);
    void Entry着信履歴toMaster();
    void Read着信履歴();
    void Read用件(int dir);
    void Delete用件();
    void ReEntry着信名称();
    void SetComb(const QString& kind);

    // ---- intake
    void Proc着信(const QString& number);
    // An office's desk: a call the line service logged and announced
    // (payload: moment and number) runs the same arrival steps, read from
    // the server and never written to the log again.
    void takeAnnouncedCall(const QString& payload);
    void PlayCallSound();
    // How the call sound is played; tests replace it.
    static std::function<void(const QString& path)>& soundPlayer();
    // The moment a call arrives; tests set their own.
    static std::function<QDateTime()>& clock();

    callerid::SerialLine& line() const { return *line_; }
    callerid::LineEvents& lineEvents() const { return *events_; }
    callerid::Intake& intake() const { return *intake_; }
    // Empty while calls can be received; otherwise why not.
    QString lineStatus() const;

    // The list's current row (-1 when none) and moving it.
    int currentListRow() const;
    void setCurrentListRow(int row);
    core::WorkTableModel* listModel() const { return listModel_; }
    core::WorkTableModel* numbersModel() const { return numbersModel_; }

    // Whether the desk was activated since it was last loaded (run-wide).
    static bool& activatedFlag();
    // Moments of listed calls that have just arrived: neither registered at
    // the desk nor reloaded from the log since. Run-wide, as the list is.
    static QSet<QDateTime>& justArrived();
    // The decoder of the line's reports; its repeat filter remembers the
    // last number for the whole run, across openings of the desk.
    static callerid::Decoder& decoder();

    // ---- at the pop-up (frmcti_nuisance.cpp): nuisance flags, the caller
    // card of the simple waiting screen, the tray and the notification.
    void SetUpPopUp();
    // The call sound, or for a flagged caller the warning sound or silence.
    void PlayArrivalSound(const QString& number);
    // After the call is shown and logged: the band, the card, the notification.
    void ShowArrival(const QString& number, const QDateTime& moment);
    // 着信フォーム "簡易画面": a call shows a card and leaves the desk where it is.
    static bool cardMode();
    // The desk brought forward on a listed call (a card's click or Enter).
    void OpenCall(const QDateTime& moment);
    NuisanceBand* nuisanceBand() const { return nuisanceBand_; }
    CardStack* cardStack() const { return cards_; }
    // ---- end of the pop-up

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    // The customers' names in the order of their folded readings, then codes.
    static QStringList namesByReading();
    // The versions of the rows the panel shows, as they were read.
    using ShownRows = CustomerRecord::Shown;
    // A stored number's identity on the panel: its phone name folded, or
    // for a number without one the number itself.
    static QString numberKey(const QString& label, const QString& number);
    // The versions of the stored numbers of a customer name, by numberKey().
    static QHash<QString, QVariant> numberVersions(const QString& name);
    // What the operator saw when an operation asked its question. A call
    // taken in while the box is open fills the screen with its own caller;
    // the operation then still acts on exactly this.
    struct Seen {
        QString name, code, ふりがな, 郵便番号, 住所1, 住所2, 敬称, Email, 顧客メモ;
        std::vector<std::pair<QString, QString>> numbers; // phone name, number
        QString gridNumber;                               // the numbers grid's current row
        std::optional<QDateTime> moment;                  // the call fields' call
        int calls = 0;                                    // calls taken in so far
        ShownRows rows;                                   // versions of the panel's rows
    };
    Seen seen() const;
    // Whether a call was taken in since s was seen.
    bool callCameSince(const Seen& s) const { return callsTaken_ != s.calls; }
    // Shows the caller of the latest call again, as its arrival did.
    void showLatestCaller();
    // What storing a customer did: nothing (No), the panel stored, or the
    // numbers attached to a stored customer the panel did not show.
    // Refused: another desk changed the customer since the panel showed it;
    // nothing was stored and the panel shows the customer as it now is.
    // Failed: the registration could not take its turn (said so); nothing
    // was stored and the panel stays as it is.
    enum class Stored { Nothing, Customer, NumbersAttached, Refused, Failed };
    Stored storeCustomer(const QString& name);
    // Refused with the changed kind when a number row changed since it was
    // shown (shown: the versions the panel read; null when the panel showed
    // no such rows).
    core::db::Status entryNumbers(qint32 code, const QString& name,
                                  const std::vector<std::pair<QString, QString>>& rows, int firstNo,
                                  const ShownRows* shown = nullptr);
    // After a refused write: the customer, or the call, as stored now.
    void showStoredCustomer(qint32 code);
    void showStoredCall(const QDateTime& moment);
    // The call's own fields as logged; the panel now shows that call at
    // the row's version.
    void showCallFields(const core::db::Recordset& rs, const QDateTime& moment);
    // The version of the call's log row now (Null without one).
    QVariant logVersion(const QDateTime& moment) const;
    // Whether the incoming-call list carries the calls' versions.
    bool listHasVersions() const;
    void showCustomer(const core::CurrentCustomer& c);
    // The customer's own fields beside the code and the name.
    void showCustomerFields(const core::CurrentCustomer& c);

    // A field of the chains: where Enter or Right and Left move the focus.
    struct ChainStep {
        QWidget* field;
        QWidget* next; // Enter (when enterMovesOn) and Right
        QWidget* back; // Left; null: the key stays in the field
        bool enterMovesOn;
    };
    // The check run when a field is left: a length limit, then either the
    // name lookup (empty kind) or the learning of a code-list value.
    struct LeaveCheck {
        QWidget* field;
        int limit;
        QString kind;
    };

    void build();
    void buildChains();
    void leaveField(QWidget* field);
    void setUpNumbersGrid();
    void connectCommands();
    void openLine();
    // In office mode the desk listens to the server instead of a line.
    void listenToServer();
    // After a loss: the calls logged meanwhile join the list, marked new.
    void catchUp();
    // Reconnects the desk's own connections after the listener's; retried with back-off.
    void rejoinServer(int attempt);
    // The arrival steps; `logged` is the moment of a call already in the
    // log. Returns whether the list gained a row.
    bool arrive(const QString& number, std::optional<QDateTime> logged, bool fanfare);
    void restoreForCall();
    void refreshList();
    void refreshNumbers();
    void nameFocusIn();
    void nameLookup();
    void learnCode(QComboBox* combo, const QString& kind);
    bool lengthCheck(QWidget* control, int limit);
    void postalFill();
    // The postal finder: fills the postal code and the first address line.
    void FindPostalCode();
    void numberCheck(int row);
    // Whether the code field names no customer: empty, or the 0 of an
    // unregistered caller.
    bool noCustomerCode() const;
    // The call's number in txtTEL: shown as the list shows it (the markers by
    // their names), read back as the log keeps it.
    void showTel(const QString& number);
    QString storedTel() const;
    void openScreen(const QString& form);
    void showPanel(QFrame* panel, bool on);
    void applyDateDisplay();
    std::optional<QDateTime> callMoment() const;
    qint32 nextCustomerCode() const;

    // customer panel
    QComboBox* cmb顧客名_;
    QComboBox* cmb敬称_;
    QLineEdit* txtふりがな_;
    QLineEdit* txt郵便番号_;
    QLineEdit* txt住所1_;
    QLineEdit* txt住所2_;
    QLineEdit* txtEmail_;
    QLineEdit* txt顧客メモ_;
    QLineEdit* txt顧客コード_;
    QTableView* grid電話番号_;
    // call data
    QLabel* lbl顧客名_;
    DateBox* dt日付_;
    TimeBox* dt時間_;
    QLineEdit* txtTEL_;
    QComboBox* cmb用件1_;
    QComboBox* cmb用件2_;
    QLineEdit* txt用件メモ_;
    QCheckBox* chk用件済_;
    QComboBox* cmb担当_;
    QFrame* frame日付_;
    // list
    QTableView* grid着信表示_;
    // panels
    QFrame* cn着信Msg_;
    QFrame* cnMsg_;
    QLabel* lineStatus_;

    core::WorkTableModel* listModel_ = nullptr;
    core::WorkTableModel* numbersModel_ = nullptr;
    std::unique_ptr<callerid::Intake> intake_;
    std::unique_ptr<callerid::SerialLine> line_;
    std::unique_ptr<callerid::LineEvents> events_;
    // The modem or the IP phone line, when the settings name one.
    std::unique_ptr<callerid::LineSource> source_;
    std::unique_ptr<callerid::LineValues> lineValues_;
    // Office mode: the server's notifications, whether they were lost, and
    // the newest logged moment the desk has heard of.
    std::unique_ptr<core::db::Listener> listener_;
    bool serverLost_ = false;
    QDateTime lastHeard_;
    std::vector<ChainStep> chains_;
    std::vector<LeaveCheck> leaveChecks_;
    // Calls taken in so far; tells a step that paused whether a call came.
    int callsTaken_ = 0;
    // The latest call taken in: its number as received and its moment.
    QString lastCallNumber_;
    QDateTime lastCallMoment_;
    bool nameWasUnregistered_ = false;
    // The customer name a call put into the name field while it had the focus.
    QString nameShownByCall_;
    ShownRows shown_;
    // The call the call fields show, and the version of its log row then.
    QDateTime shownCall_;
    QVariant shownCallVersion_;
    bool closing_ = false;
    // the pop-up
    NuisanceBand* nuisanceBand_ = nullptr;
    CardStack* cards_ = nullptr;
};

} // namespace desk
