/*
 * Turns SIP requests into caller reports. The parser reads the number from the Privacy header,
 * then P-Asserted-Identity or Remote-Party-ID, then From, and gives kWithheld for hidden callers.
 * SipSource runs a libre loop in its own thread. setUp opens the UDP transport and listeners and,
 * when configured, registers, with growing pauses after failures; each INVITE is held ringing and
 * its caller is emitted. Results reach the Qt thread only through queued callerSeen and stateSeen
 * connections. stop ends the loop with a message on mq, and tearDown then frees everything in the
 * SIP thread.
 */
#include "callerid/sources/sip.h"

#include "callerid/decoder.h"

#include <future>
#include <mutex>
#include <set>
#include <string>

#include <re.h>
// These name the module and set its debug level for re_dbg.h, so they must come before it.
#define DEBUG_MODULE "sipline"
#define DEBUG_LEVEL 3
#include <re_dbg.h>

namespace callerid {

namespace {

QString qs(const pl& p) {
    // An unset pl gives a null QString, so callers can test isEmpty.
    return pl_isset(&p) ? QString::fromUtf8(p.p, qsizetype(p.l)) : QString();
}

// The user part of a URI, unescaped; a tel: URI carries its number where a
// sip: URI has the host.
QString userOf(const uri& u) {
    const pl& part = pl_strcasecmp(&u.scheme, "tel") == 0 ? u.host : u.user;
    if (!pl_isset(&part)) {
        return {};
    }
    char* text = nullptr;
    // Percent escapes are undone through libre's printer; if that fails, the raw part is used as
    // it stands.
    if (re_sdprintf(&text, "%H", uri_user_unescape, &part) != 0 || !text) {
        return qs(part);
    }
    const QString user = QString::fromUtf8(text);
    // The printed text is released with mem_deref once it has been copied into the QString.
    mem_deref(text);
    return user;
}

QString callerOfUri(const uri& u) {
    // Parameters written into the user part ("0312345678;npdi") are not part
    // of the number.
    const QString user = userOf(u).section(QLatin1Char(';'), 0, 0).trimmed();
    // An empty user, or "anonymous" in any letter case, is a withheld caller.
    if (user.isEmpty() || user.compare(QLatin1String("anonymous"), Qt::CaseInsensitive) == 0) {
        return kWithheld;
    }
    return sipNumberOfUser(user);
}

QString callerOf(const sip_msg* msg) {
    // Any Privacy value other than "none" hides the caller before any header is read for a number.
    if (const sip_hdr* privacy = sip_msg_xhdr(msg, "Privacy")) {
        if (pl_strcasecmp(&privacy->val, "none") != 0) {
            return kWithheld;
        }
    }
    // The first of these headers that is present and readable decides, P-Asserted-Identity first.
    // From counts only when neither is usable.
    for (const char* name : {"P-Asserted-Identity", "Remote-Party-ID"}) {
        const sip_hdr* h = sip_msg_xhdr(msg, name);
        if (!h) {
            continue;
        }
        sip_addr addr{};
        if (sip_addr_decode(&addr, &h->val) != 0) {
            continue; // unreadable: the next source of the number
        }
        pl privacy{};
        // A privacy parameter on the address other than "off" withholds the number; an address
        // with no such parameter lets it through.
        if (msg_param_decode(&addr.params, "privacy", &privacy) == 0 &&
            pl_strcasecmp(&privacy, "off") != 0) {
            return kWithheld;
        }
        return callerOfUri(addr.uri);
    }
    return callerOfUri(msg->from.uri);
}

// Both sipCallerOf and SipSource::start may come first; call_once runs the initialisation just
// once.
std::once_flag libreOnce;

void initLibre() {
    std::call_once(libreOnce, [] {
        libre_init();
        // Malformed input is the callers' business; the stack's own
        // complaints about it would only fill the error output.
        dbg_init(DBG_ERR, DBG_NONE);
    });
}

} // namespace

QString sipNumberOfUser(const QString& user) {
    QString u = user.trimmed();
    // For example, "+81312345678" loses +81. If CutStr then leaves 312345678, a 0 is put in front
    // to give 0312345678. Digits that already start with 0 stay as they are.
    if (u.startsWith(QLatin1String("+81"))) {
        u = u.mid(3);
        // "+81 3..." is "03..."; a stray national 0 is not doubled.
        const QString digits = CutStr(u, QString(), 3);
        return digits.isEmpty() || digits.startsWith(QLatin1Char('0')) ? digits
                                                                       : QLatin1Char('0') + digits;
    }
    return CutStr(u, QString(), 3);
}

QString sipCallerOf(const QByteArray& message, bool* decoded) {
    if (decoded) {
        *decoded = false;
    }
    initLibre();
    // One byte of slack over the message. The position is set back to 0 so that decoding reads
    // from the start.
    mbuf* mb = mbuf_alloc(size_t(message.size()) + 1);
    if (!mb) {
        return {};
    }
    mbuf_write_mem(mb, reinterpret_cast<const uint8_t*>(message.constData()),
                   size_t(message.size()));
    mbuf_set_pos(mb, 0);
    sip_msg* msg = nullptr;
    QString result;
    // decoded turns true only when libre parsed the message. An unparsed message, like a failed
    // allocation, gives the empty text.
    if (sip_msg_decode(&msg, mb) == 0 && msg) {
        if (decoded) {
            *decoded = true;
        }
        result = callerOf(msg);
    }
    // Both are released whatever the outcome.
    mem_deref(msg);
    mem_deref(mb);
    return result;
}

// ------------------------------------------------------------------ the loop

// Everything here runs in the SIP thread, apart from the constructor and
// quit(), which the Qt side calls.
struct SipSource::Loop {
    SipSource* owner;
    SipConfig cfg;
    // Kept as std::string because their c_str() goes to sipreg_register on every registration.
    std::string user, password, registrar, aor;
    sip* stack = nullptr;
    dnsc* dns = nullptr;
    sipsess_sock* sessions = nullptr;
    sip_lsnr* others = nullptr;
    sipreg* reg = nullptr;
    mqueue* mq = nullptr;
    // retryTimer starts the next registration, answerTimer bounds the wait for a registrar's
    // answer, and dropTimer releases a failed registration outside libre's handler.
    tmr retryTimer{};
    tmr answerTimer{};
    tmr dropTimer{};
    int nextRetryMs = 0;
    bool waitingAnswer = false;
    bool retrying = false; // a failure was said; the next try is timed
    // Credentials asked for by this registration since it last succeeded:
    // a second challenge means the password was refused.
    int authAsked = 0;
    bool authRefused = false;
    // Carries setUp's result to start(), which waits on it; empty means success.
    std::promise<QString> ready;

    // One ringing call per accepted INVITE, held in calls until its session closes or tearDown
    // runs.
    struct Call {
        Loop* loop;
        sipsess* sess = nullptr;
        tmr end{};
    };
    std::set<Call*> calls;

    Loop(SipSource* o, const SipConfig& c)
        : owner(o)
        , cfg(c)
        , user(c.user.toStdString())
        , password(c.password.toStdString())
        , nextRetryMs(c.firstRetryMs) {
        tmr_init(&retryTimer);
        tmr_init(&answerTimer);
        tmr_init(&dropTimer);
        // A literal IPv6 address needs its brackets in a URI.
        const QString host = c.server.contains(QLatin1Char(':')) && !c.server.startsWith('[')
                                 ? QLatin1Char('[') + c.server + QLatin1Char(']')
                                 : c.server;
        // Server fd00::1 on port 5060 with user 201 gives the registrar sip:[fd00::1]:5060 and the
        // aor sip:201@[fd00::1].
        registrar = QStringLiteral("sip:%1:%2").arg(host).arg(c.serverPort).toStdString();
        aor = QStringLiteral("sip:%1@%2").arg(c.user, host).toStdString();
    }

    // Called in the SIP thread; stateSeen reaches setProblem on the Qt side through a queued
    // connection.
    void say(const QString& problem) { emit owner->stateSeen(problem, owner->registered_); }

    QString where() const { return QStringLiteral("%1:%2").arg(cfg.server).arg(cfg.serverPort); }

    // ---- set-up and tear-down

    QString setUp() {
        struct sa laddr {};
        const QByteArray bindTo = cfg.localAddress.toUtf8();
        // The local address is the configured one, else loopback for a local server, else the
        // default IPv4 source address, else any address. Each uses cfg.localPort.
        if (!cfg.localAddress.isEmpty()) {
            if (sa_set_str(&laddr, bindTo.constData(), uint16_t(cfg.localPort)) != 0) {
                return QStringLiteral("ローカルアドレス %1 を使えません").arg(cfg.localAddress);
            }
        } else if (cfg.server.startsWith(QLatin1String("127.")) ||
                   cfg.server == QLatin1String("localhost")) {
            sa_set_str(&laddr, "127.0.0.1", uint16_t(cfg.localPort));
        } else if (net_default_source_addr_get(AF_INET, &laddr) == 0) {
            sa_set_port(&laddr, uint16_t(cfg.localPort));
        } else {
            sa_set_str(&laddr, "0.0.0.0", uint16_t(cfg.localPort));
        }
        struct sa servers[8];
        uint32_t n = 8;
        char domain[64] = {};
        // DNS servers come from the system. When none are found, dns stays null and sip_alloc gets
        // no client.
        if (dns_srv_get(domain, sizeof domain, servers, &n) == 0 && n > 0) {
            dnsc_alloc(&dns, nullptr, servers, n);
        }
        int err = sip_alloc(&stack, dns, 32, 32, 32, "rbcti-desk", nullptr, nullptr);
        if (!err) {
            err = sip_transp_add(stack, SIP_TRANSP_UDP, &laddr);
        }
        if (err) {
            return QStringLiteral("SIP のポート %1 を開けません: %2")
                .arg(cfg.localPort)
                .arg(QString::fromLocal8Bit(std::strerror(err)));
        }
        struct sa bound {};
        // The port actually bound is recorded for the owner.
        if (sip_transp_laddr(stack, &bound, SIP_TRANSP_UDP, nullptr) == 0) {
            owner->boundPort_ = sa_port(&bound);
        }
        // INVITEs go to the session socket and other requests to onRequest. The mqueue is how
        // stop() reaches this thread.
        err = sipsess_listen(&sessions, stack, 32, &Loop::onInvite, this);
        if (!err) {
            err = sip_listen(&others, stack, true, &Loop::onRequest, this);
        }
        if (!err) {
            err = mqueue_alloc(&mq, &Loop::onQueue, this);
        }
        if (err) {
            return QStringLiteral("SIP を始められません: %1")
                .arg(QString::fromLocal8Bit(std::strerror(err)));
        }
        if (cfg.registering) {
            registerNow();
        }
        // Empty means ready: the thread then runs re_main.
        return {};
    }

    void tearDown() {
        // Timers are cancelled first, so that none fires into structures freed below.
        tmr_cancel(&retryTimer);
        tmr_cancel(&answerTimer);
        tmr_cancel(&dropTimer);
        for (Call* c : calls) {
            tmr_cancel(&c->end);
            mem_deref(c->sess);
            delete c;
        }
        calls.clear();
        // mem_deref returns null, so each pointer is left cleared. The order is: registration,
        // sessions, listener, stack, DNS, then the queue.
        reg = static_cast<sipreg*>(mem_deref(reg));
        if (sessions) {
            sipsess_close_all(sessions);
        }
        sessions = static_cast<sipsess_sock*>(mem_deref(sessions));
        others = static_cast<sip_lsnr*>(mem_deref(others));
        if (stack) {
            sip_close(stack, true);
        }
        stack = static_cast<sip*>(mem_deref(stack));
        dns = static_cast<dnsc*>(mem_deref(dns));
        mq = static_cast<mqueue*>(mem_deref(mq));
    }

    // Any message on mq ends re_main, and the thread then tears down.
    static void onQueue(int, void*, void*) { re_cancel(); }

    // ---- registration

    void registerNow() {
        // Any previous registration is released first, and the challenge count starts again for
        // this one.
        reg = static_cast<sipreg*>(mem_deref(reg));
        authAsked = 0;
        authRefused = false;
        const int err =
            sipreg_register(&reg, stack, registrar.c_str(), aor.c_str(), nullptr, aor.c_str(),
                            uint32_t(cfg.expires), user.c_str(), nullptr, 0, 0, &Loop::onAuth, this,
                            false, &Loop::onRegistered, this, nullptr, nullptr);
        if (err) {
            failed(QStringLiteral("%1 に登録できません: %2")
                       .arg(where(), QString::fromLocal8Bit(std::strerror(err))),
                   false);
            return;
        }
        // answerTimer gives up when no answer arrives within cfg.answerMs.
        waitingAnswer = true;
        tmr_start(&answerTimer, uint64_t(cfg.answerMs), &Loop::onNoAnswer, this);
    }

    static int onAuth(char** username, char** pass, const char*, void* arg) {
        auto* self = static_cast<Loop*>(arg);
        if (++self->authAsked > 1) {
            // Answered again with a fresh challenge: the stack would go on
            // trying the same password against it.
            self->authRefused = true;
            return EACCES;
        }
        // On the first challenge, the user and password are handed over as copies made by str_dup.
        const int err = str_dup(username, self->user.c_str());
        return err ? err : str_dup(pass, self->password.c_str());
    }

    static void onRegistered(int err, const sip_msg* msg, void* arg) {
        auto* self = static_cast<Loop*>(arg);
        if (self->retrying) {
            return; // a late answer to a registration already given up
        }
        self->waitingAnswer = false;
        tmr_cancel(&self->answerTimer);
        // A 401, 403 or 407, or a second challenge, counts as a refused login. The fixed
        // refusedRetryMs pause applies and the doubling does not advance.
        if (self->authRefused ||
            (msg && (msg->scode == 401 || msg->scode == 403 || msg->scode == 407))) {
            self->failed(QStringLiteral("%1 がユーザー名「%2」かパスワードを受け付けません (%3)")
                             .arg(self->where(), self->cfg.user)
                             .arg(msg ? QStringLiteral("%1 %2").arg(msg->scode).arg(qs(msg->reason))
                                      : QStringLiteral("認証")),
                         true);
        } else if (err) {
            self->failed(QStringLiteral("%1 に登録できません: %2")
                             .arg(self->where(), QString::fromLocal8Bit(std::strerror(err))),
                         false);
        } else if (msg && msg->scode < 300) {
            // libre registers again before the registration runs out.
            self->authAsked = 0;
            // Success resets the pause to cfg.firstRetryMs and clears the problem.
            self->owner->registered_ = true;
            self->nextRetryMs = self->cfg.firstRetryMs;
            self->say(QString());
        } else if (msg) {
            self->failed(QStringLiteral("%1 が登録を断りました (%2 %3)")
                             .arg(self->where())
                             .arg(msg->scode)
                             .arg(qs(msg->reason)),
                         false);
        }
    }

    static void onNoAnswer(void* arg) {
        auto* self = static_cast<Loop*>(arg);
        // Acts only when no answer has come. A late answer after this is ignored, because failed
        // sets retrying.
        if (self->waitingAnswer) {
            self->waitingAnswer = false;
            self->reg = static_cast<sipreg*>(mem_deref(self->reg));
            self->failed(QStringLiteral("%1 から応答がありません").arg(self->where()), false);
        }
    }

    // Says why, and tries again after a pause that grows with each failure;
    // never at once.
    void failed(const QString& why, bool refused) {
        owner->registered_ = false;
        // retrying makes onRegistered ignore answers until onRetry starts the next registration.
        retrying = true;
        // With firstRetryMs 2000 and longestRetryMs 60000, the pauses are 2, 4, 8, 16, 32, 60 and
        // then 60 seconds. Refusals wait refusedRetryMs and leave that sequence where it is.
        const int wait = refused ? cfg.refusedRetryMs : nextRetryMs;
        if (!refused) {
            nextRetryMs = std::min(nextRetryMs * 2, cfg.longestRetryMs);
        }
        say(QStringLiteral("%1。%2 秒後にもう一度登録します").arg(why).arg(wait / 1000.0));
        // The failed registration is dropped at once, so that the stack does
        // not try it again by itself (it would, in a tight loop, against a
        // registrar that challenges a wrong password with a fresh nonce);
        // but not inside its own handler.
        tmr_start(&dropTimer, 0, &Loop::onDrop, this);
        tmr_start(&retryTimer, uint64_t(wait), &Loop::onRetry, this);
    }

    static void onDrop(void* arg) {
        auto* self = static_cast<Loop*>(arg);
        self->reg = static_cast<sipreg*>(mem_deref(self->reg));
    }

    static void onRetry(void* arg) {
        auto* self = static_cast<Loop*>(arg);
        // registerNow also releases the earlier registration if onDrop has not yet done so.
        self->retrying = false;
        self->registerNow();
    }

    // ---- calls

    static void onInvite(const sip_msg* msg, void* arg) {
        auto* self = static_cast<Loop*>(arg);
        // The caller is read before the session is accepted, so it is reported even when accepting
        // fails.
        const QString caller = callerOf(msg);
        auto* call = new Call{self};
        tmr_init(&call->end);
        // The call gets only 180 Ringing; no handler here answers it further, so it rings until
        // the caller gives up.
        const int err =
            sipsess_accept(&call->sess, self->sessions, msg, 180, "Ringing",
                           self->user.empty() ? "desk" : self->user.c_str(), "application/sdp",
                           nullptr, nullptr, nullptr, false, &Loop::onOffer, &Loop::onAnswer,
                           &Loop::onEstablished, nullptr, nullptr, &Loop::onClosed, call, nullptr);
        if (err) {
            delete call;
            // A failed accept frees the call and replies 500.
            sip_treply(nullptr, self->stack, msg, 500, "Server Internal Error");
        } else {
            self->calls.insert(call);
        }
        // Handed on whatever became of the answer: the phone is ringing.
        emit self->owner->callerSeen(caller);
    }

    static int onOffer(mbuf** desc, const sip_msg*, void*) {
        *desc = nullptr;
        return 0;
    }
    static int onAnswer(const sip_msg*, void*) { return 0; }
    static void onEstablished(const sip_msg*, void*) {}

    // CANCEL (or the caller giving up): the session ends; freed outside the
    // handler that reports it.
    static void onClosed(int, const sip_msg*, void* arg) {
        auto* call = static_cast<Call*>(arg);
        // A zero-delay timer frees the call after libre's close handler has returned.
        tmr_start(&call->end, 0, &Loop::onEnded, call);
    }
    static void onEnded(void* arg) {
        auto* call = static_cast<Call*>(arg);
        // Removed from calls before it is freed, so tearDown never sees it again.
        call->loop->calls.erase(call);
        mem_deref(call->sess);
        delete call;
    }

    // Requests outside a call: OPTIONS (a registrar's keep-alive) is
    // answered; BYE and everything else go to the session handling.
    static bool onRequest(const sip_msg* msg, void* arg) {
        auto* self = static_cast<Loop*>(arg);
        // Returning true ends the request here; false leaves it to the other listeners, such as
        // the session socket.
        if (pl_strcmp(&msg->met, "OPTIONS") == 0) {
            sip_treply(nullptr, self->stack, msg, 200, "OK");
            return true;
        }
        return false;
    }
};

SipSource::SipSource(const SipConfig& config, QObject* parent)
    : LineSource(parent)
    , config_(config) {
    // Both signals are emitted in the SIP thread; the queued connections run these handlers in
    // this object's thread.
    connect(
        this, &SipSource::callerSeen, this,
        [this](const QString& result) {
            emit arriving();
            emit reported(result);
        },
        Qt::QueuedConnection);
    connect(
        this, &SipSource::stateSeen, this,
        [this](const QString& problem, bool) { setProblem(problem); }, Qt::QueuedConnection);
}

SipSource::~SipSource() {
    stop();
}

bool SipSource::start() {
    // A running thread means the source has already started.
    if (thread_.joinable()) {
        return true;
    }
    initLibre();
    // Registering needs a server and a user; without registering, only the listening starts.
    if (config_.registering && (config_.server.isEmpty() || config_.user.isEmpty())) {
        setProblem(QStringLiteral("IP電話の SIP サーバーと内線のユーザー名が設定されていません"));
        return false;
    }
    loop_ = std::make_unique<Loop>(this, config_);
    std::future<QString> ready = loop_->ready.get_future();
    Loop* loop = loop_.get();
    // The thread runs setUp and reports its result, runs re_main until stop cancels it, then tears
    // down in the same thread.
    thread_ = std::thread([loop] {
        re_thread_init();
        const QString problem = loop->setUp();
        loop->ready.set_value(problem);
        if (problem.isEmpty()) {
            re_main(nullptr);
        }
        loop->tearDown();
        re_thread_close();
    });
    // start blocks for up to ten seconds waiting for setUp's result.
    if (ready.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        setProblem(QStringLiteral("SIP の準備が終わりません"));
        return false;
    }
    const QString problem = ready.get();
    // After a failed setUp the thread skips re_main and tears down at once, so the join returns
    // promptly.
    if (!problem.isEmpty()) {
        thread_.join();
        loop_.reset();
        setProblem(problem);
        return false;
    }
    return true;
}

void SipSource::stop() {
    if (!thread_.joinable()) {
        return;
    }
    // The message on mq cancels re_main; the join then waits for tearDown to finish.
    if (loop_ && loop_->mq) {
        mqueue_push(loop_->mq, 0, nullptr);
    }
    thread_.join();
    loop_.reset();
    // Cleared after the thread is gone, so no late callback can set it again.
    registered_ = false;
}

} // namespace callerid
