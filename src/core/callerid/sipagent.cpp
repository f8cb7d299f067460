/*
 * Runs a SIP user agent on its own thread with the libre event loop, so the desk rings on incoming
 * INVITEs without ever answering them. SipAgent's constructor starts Loop::run and waits until the
 * command queue is set up; its destructor pushes kStop and joins the thread. Inside the thread,
 * start either opens a listening stack on a fixed address or registers as an extension with the
 * switchboard, retrying with doubling pauses. request filters each incoming message by source
 * address and dispatches INVITE, CANCEL, BYE and OPTIONS. Ringing calls are kept by Call-ID with a
 * reference to their INVITE until a CANCEL or BYE ends them, and every change reaches the Qt side
 * through notify as a SipNote.
 */
#include "core/callerid/sipagent.h"

#include "core/callerid/sipstack.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace {

constexpr int kStop = 1;                // the one command the agent's thread takes
constexpr int kUnregisterWaitMs = 1000; // the switchboard's answer to the unregistration, at most
constexpr const char* kAllow = "INVITE, ACK, CANCEL, BYE, OPTIONS";
constexpr const char* kSoftware = "lhdesk " LHDESK_VERSION;

// libre_init is process-wide and must run only once, even when several agents start threads.
std::once_flag g_libreInit;

QByteArray bytes(const pl& p) {
    // A pointer-length pair with a null pointer or zero length becomes an empty byte array.
    return p.p && p.l ? QByteArray(p.p, qsizetype(p.l)) : QByteArray();
}

QString addressText(const sa& a) {
    char buf[64] = {};
    // A formatting failure shows as "?".
    if (sa_ntop(&a, buf, sizeof buf) != 0) return QStringLiteral("?");
    return QString::fromLatin1(buf);
}

QString errorText(int err) {
    char buf[128] = {};
    return QString::fromLocal8Bit(str_error(err, buf, sizeof buf));
}

// The address of this machine that packets to `dst` leave from (a connected datagram socket sends
// nothing).
bool localAddressToward(const sa& dst, sa* out) {
    // Connecting a datagram socket only makes the kernel pick a route; the local address it chose
    // is then read with getsockname.
    const int fd = socket(sa_af(&dst), SOCK_DGRAM, 0);
    if (fd < 0) return false;
    bool ok = ::connect(fd, &dst.u.sa, dst.len) == 0;
    if (ok) {
        sa local;
        sa_init(&local, sa_af(&dst));
        local.len = sizeof local.u;
        // local.len must hold the buffer size on entry for getsockname.
        ok = getsockname(fd, &local.u.sa, &local.len) == 0;
        if (ok) *out = local;
    }
    ::close(fd);
    return ok;
}

// A name or an address; the first address the resolver gives.
int resolve(const QByteArray& host, quint16 port, sa* out) {
    // A literal address is taken as it stands; only a name goes to the resolver. The result is 0
    // on success, or an errno value, ENOENT when nothing is found.
    if (sa_set_str(out, host.constData(), port) == 0) return 0;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.constData(), nullptr, &hints, &found) != 0 || !found) return ENOENT;
    const int err = sa_set_sa(out, found->ai_addr);
    freeaddrinfo(found);
    // getaddrinfo was asked for no service, so the port is set afterwards.
    if (!err) sa_set_port(out, port);
    return err;
}

} // namespace

struct SipAgent::Loop {
    struct Call {
        sip_msg* invite = nullptr; // held by reference until the call ends
    };

    SipAgentConfig cfg;
    Notify notify;
    std::thread thread;
    std::mutex mutex;
    // Signalled once running is set, so the constructor can stop waiting.
    std::condition_variable started;
    bool running = false;
    mqueue* commands = nullptr; // set by the thread before `running`

    // Owned by the thread.
    sip* stack = nullptr;
    sip_lsnr* listener = nullptr;
    sipreg* reg = nullptr;
    tmr retry{};
    tmr closing{};
    int nextRetryMs = 0;
    sa registrar{};
    // Resolved once when the thread starts; only these addresses, plus the registrar when
    // registering, may send requests.
    std::vector<sa> peers;
    // The calls now ringing, by Call-ID.
    std::map<QByteArray, Call> calls;
    // Source addresses already logged as refused, so each is logged only once.
    std::set<QByteArray> refused;
    bool stopping = false;
    bool closingStack = false; // sip_close without force: the stack calls its exit handler once idle
    // Set by the stack's exit handler once a gently closed stack is idle.
    bool exited = false;

    Loop(SipAgentConfig c, Notify n) : cfg(std::move(c)), notify(std::move(n)) {}

    void run();
    void start();
    bool openStack(const sa& local);
    void scheduleRetry(const QString& why);
    void status(const QString& text, bool up);
    void log(const QString& text);
    void stop();
    void closeNow();

    bool allowed(const sa& from) const;
    bool request(const sip_msg* msg);
    void invite(const sip_msg* msg);
    void cancel(const sip_msg* msg);
    void bye(const sip_msg* msg);
    void reply(const sip_msg* msg, uint16_t code, const char* reason, const char* extra = nullptr);
    void ringing(const sip_msg* msg);
    void registered(int err, const sip_msg* msg);

    QString registrarText() const {
        return QStringLiteral("%1:%2").arg(QString::fromUtf8(cfg.domain)).arg(cfg.registrarPort);
    }
};

// ---------------------------------------------------------------- the thread

void SipAgent::Loop::run() {
    // The thread's whole life: set up libre for this thread, create the command queue, release the
    // constructor, run the loop until re_cancel, then let go of everything the thread owns.
    std::call_once(g_libreInit, [] { libre_init(); });
    re_thread_init();
    tmr_init(&retry);
    tmr_init(&closing);
    nextRetryMs = cfg.firstRetryMs;
    // The queue's handler runs on this thread, so stop executes inside the loop like every other
    // callback.
    const int err = mqueue_alloc(
        &commands,
        [](int id, void*, void* arg) {
            if (id == kStop) static_cast<Loop*>(arg)->stop();
        },
        this);
    {
        // running is set even when the queue could not be made, because the constructor waits for
        // it; commands is then null and the destructor pushes nothing.
        std::lock_guard<std::mutex> lock(mutex);
        running = true;
    }
    started.notify_all();
    if (err) {
        status(QStringLiteral("SIP 无法启动 (%1)").arg(errorText(err)), false);
    } else {
        // Entries that cannot be resolved are logged and skipped; the agent still starts with the
        // rest.
        for (const QByteArray& p : cfg.peers) {
            sa a;
            // Port 0, because allowed compares addresses only.
            if (resolve(p, 0, &a) == 0)
                peers.push_back(a);
            else
                log(QStringLiteral("peers= 中的 %1 不是地址，也找不到").arg(QString::fromUtf8(p)));
        }
        start();
        re_main(nullptr);
    }
    tmr_cancel(&retry);
    tmr_cancel(&closing);
    reg = static_cast<sipreg*>(mem_deref(reg));
    listener = static_cast<sip_lsnr*>(mem_deref(listener));
    for (auto& [id, call] : calls)
        mem_deref(call.invite);
    calls.clear();
    // A stack that never went through stop's gentle close is closed at once and let go here.
    if (stack && !closingStack) {
        sip_close(stack, true);
        mem_deref(stack);
    } else if (stack && exited) {
        mem_deref(stack); // the exit handler's revived reference: the stack goes now
    }
    stack = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Freed under the mutex the destructor holds while pushing kStop, so a push never reaches
        // a freed queue.
        commands = static_cast<mqueue*>(mem_deref(commands));
    }
    re_thread_close();
}

void SipAgent::Loop::status(const QString& text, bool up) {
    SipNote n;
    n.kind = SipNote::Status;
    n.text = text;
    n.up = up;
    // Ports are reported only while up with a stack.
    if (up && stack) {
        sa a;
        if (sip_transp_laddr(stack, &a, SIP_TRANSP_UDP, nullptr) == 0) n.udpPort = sa_port(&a);
        if (sip_transp_laddr(stack, &a, SIP_TRANSP_TCP, nullptr) == 0) n.tcpPort = sa_port(&a);
    }
    notify(n);
}

void SipAgent::Loop::log(const QString& text) {
    SipNote n;
    n.kind = SipNote::Log;
    n.text = text;
    notify(n);
}

void SipAgent::Loop::scheduleRetry(const QString& why) {
    // e.g. with a first pause of 1000 ms the text says 1 second and the following pause becomes
    // 2000 ms.
    status(why + QStringLiteral("，%1 秒后重试").arg(nextRetryMs / 1000.0), false);
    tmr_start(
        &retry, uint64_t(nextRetryMs), [](void* arg) { static_cast<Loop*>(arg)->start(); }, this);
    // Doubling with a cap at longestRetryMs.
    nextRetryMs = qMin(nextRetryMs * 2, cfg.longestRetryMs);
}

bool SipAgent::Loop::openStack(const sa& local) {
    // A stack left from an earlier attempt is closed at once with its listener before a new one is
    // made, so the port can be bound again.
    if (stack) {
        sip_close(stack, true);
        listener = static_cast<sip_lsnr*>(mem_deref(listener));
        stack = static_cast<sip*>(mem_deref(stack));
    }
    // The exit handler runs once a closed stack is idle; it marks exited and ends re_main, which
    // is how stop's unregistration finishes.
    int err = sip_alloc(
        &stack, nullptr, 32, 32, 32, kSoftware,
        [](void* arg) {
            static_cast<Loop*>(arg)->exited = true;
            re_cancel();
        },
        this);
    // UDP and TCP share the same local address and port.
    if (!err) err = sip_transp_add(stack, SIP_TRANSP_UDP, &local);
    if (!err) err = sip_transp_add(stack, SIP_TRANSP_TCP, &local);
    if (!err)
        err = sip_listen(
            &listener, stack, true, [](const sip_msg* msg, void* arg) { return static_cast<Loop*>(arg)->request(msg); },
            this);
    if (err) {
        listener = static_cast<sip_lsnr*>(mem_deref(listener));
        stack = static_cast<sip*>(mem_deref(stack));
        // The error text shows only the port for the any-address, e.g. "5060", and address:port
        // otherwise.
        const QString where = sa_is_any(&local) ? QString::number(sa_port(&local))
                                                : QStringLiteral("%1:%2").arg(addressText(local)).arg(sa_port(&local));
        scheduleRetry(QStringLiteral("SIP 端口 %1 打不开 (%2)").arg(where, errorText(err)));
        return false;
    }
    return true;
}

void SipAgent::Loop::start() {
    // A retry timer firing after stop is ignored.
    if (stopping) return;
    if (!cfg.registering) {
        sa local;
        // With no listen address set, the stack listens on every IPv4 address.
        const QByteArray address = cfg.listenAddress.isEmpty() ? QByteArray("0.0.0.0") : cfg.listenAddress;
        // An unusable listen address is a setting error and is not retried.
        if (sa_set_str(&local, address.constData(), cfg.listenPort) != 0) {
            status(QStringLiteral("SIP 监听地址 %1 不是本机地址").arg(QString::fromUtf8(address)), false);
            return;
        }
        if (!openStack(local)) return;
        // Opening succeeded, so the backoff starts again from the first pause.
        nextRetryMs = cfg.firstRetryMs;
        sa bound;
        // Reads back the UDP port actually bound, which differs from the setting when the setting
        // is 0.
        sip_transp_laddr(stack, &bound, SIP_TRANSP_UDP, nullptr);
        status(peers.empty()
                   ? QStringLiteral("SIP 端口 %1 已打开，但没有设置允许的交换机地址 ([device] peers=)：来电一律拒绝")
                         .arg(sa_port(&bound))
                   : QStringLiteral("SIP 端口 %1 (UDP/TCP) 已打开，等待交换机来电").arg(sa_port(&bound)),
               true);
        return;
    }

    // The registrar is resolved again on every attempt, so a name whose address changes is
    // followed.
    if (resolve(cfg.domain, cfg.registrarPort, &registrar) != 0) {
        scheduleRetry(QStringLiteral("找不到交换机 %1").arg(QString::fromUtf8(cfg.domain)));
        return;
    }
    sa local;
    // The stack is bound to the local address used toward the registrar, with the configured port.
    if (!localAddressToward(registrar, &local)) {
        scheduleRetry(QStringLiteral("交换机 %1 连接不上 (没有到它的路由)").arg(registrarText()));
        return;
    }
    sa_set_port(&local, cfg.listenPort);
    if (!openStack(local)) return;

    const char* transport = cfg.tcp ? ";transport=tcp" : "";
    char regUri[512], aor[512], route[256];
    re_snprintf(regUri, sizeof regUri, "sip:%s:%u%s", cfg.domain.constData(), unsigned(cfg.registrarPort), transport);
    re_snprintf(aor, sizeof aor, "sip:%s@%s", cfg.user.constData(), cfg.domain.constData());
    // The request goes to the address found above, so the stack needs no resolver of its own.
    re_snprintf(route, sizeof route, "sip:%J;lr%s", &registrar, transport);
    const char* routes[] = {route};
    const int err = sipreg_register(
        &reg, stack, regUri, aor, nullptr, aor, uint32_t(cfg.expires), cfg.user.constData(), routes, 1, 0,
        [](char** user, char** password, const char*, void* arg) -> int {
            const Loop* self = static_cast<Loop*>(arg);
            if (self->cfg.secret.isEmpty()) return EAUTH;
            return str_dup(user, self->cfg.user.constData()) | str_dup(password, self->cfg.secret.constData());
        },
        this, false, [](int e, const sip_msg* msg, void* arg) { static_cast<Loop*>(arg)->registered(e, msg); }, this,
        nullptr, nullptr);
    // When the registration cannot even be set up, it is released and the whole start is tried
    // again later.
    if (err) {
        reg = static_cast<sipreg*>(mem_deref(reg));
        scheduleRetry(QStringLiteral("无法向交换机 %1 注册 (%2)").arg(registrarText(), errorText(err)));
    }
}

void SipAgent::Loop::registered(int err, const sip_msg* msg) {
    const QString extension = QString::fromUtf8(cfg.user);
    // The stack tries again by itself, with a growing pause.
    if (err) {
        status(QStringLiteral("交换机 %1 连接不上 (%2)，分机 %3 稍后重新注册")
                   .arg(registrarText(), errorText(err), extension),
               false);
        return;
    }
    // A success without a message changes nothing.
    if (!msg) return;
    // Any 2xx counts as registered; another code, e.g. 403, is reported with its reason and left
    // to the stack's own retry.
    if (msg->scode >= 200 && msg->scode < 300) {
        status(QStringLiteral("已在交换机 %1 注册为分机 %2").arg(registrarText(), extension), true);
        return;
    }
    status(QStringLiteral("交换机 %1 拒绝了分机 %2 的注册 (%3 %4)，稍后重试")
               .arg(registrarText(), extension)
               .arg(msg->scode)
               .arg(QString::fromUtf8(bytes(msg->reason))),
           false);
}

void SipAgent::Loop::stop() {
    if (stopping) return;
    stopping = true;
    tmr_cancel(&retry);
    // Without a stack (a retry pending or a failed start) the loop ends at once.
    if (!stack) {
        re_cancel();
        return;
    }
    // Letting go of the registration unregisters; the stack's exit handler ends the loop once that
    // is answered, or the pause below does.
    reg = static_cast<sipreg*>(mem_deref(reg));
    listener = static_cast<sip_lsnr*>(mem_deref(listener));
    closingStack = true;
    // false lets the stack finish its open transactions before its exit handler runs; the closing
    // timer caps that wait at kUnregisterWaitMs.
    sip_close(stack, false);
    tmr_start(
        &closing, kUnregisterWaitMs, [](void* arg) { static_cast<Loop*>(arg)->closeNow(); }, this);
}

void SipAgent::Loop::closeNow() {
    // A forced close, then the loop ends even if the switchboard never answered.
    if (stack) sip_close(stack, true);
    re_cancel();
}

// ---------------------------------------------------------------- requests

bool SipAgent::Loop::allowed(const sa& from) const {
    // Addresses are compared without their ports, so a permitted switchboard is accepted whatever
    // port it sends from.
    if (cfg.registering && sa_cmp(&from, &registrar, SA_ADDR)) return true;
    for (const sa& p : peers)
        if (sa_cmp(&from, &p, SA_ADDR)) return true;
    return false;
}

void SipAgent::Loop::reply(const sip_msg* msg, uint16_t code, const char* reason, const char* extra) {
    // A final answer through a server transaction: the stack repeats it until it is acknowledged
    // and answers a repeated request with it.
    if (extra)
        sip_treplyf(nullptr, nullptr, stack, msg, false, code, reason, "%sContent-Length: 0\r\n\r\n", extra);
    else
        sip_treply(nullptr, stack, msg, code, reason);
}

bool SipAgent::Loop::request(const sip_msg* msg) {
    if (stopping) return true;
    // An ACK gets no answer of its own, so it is taken without a reply.
    if (!pl_strcmp(&msg->met, "ACK")) return true; // of a final answer not kept any more: nothing to do
    if (!allowed(msg->src)) {
        const QByteArray who = addressText(msg->src).toUtf8();
        // Only the first request from each refused address is logged; every one of them is still
        // answered 403.
        if (refused.insert(who).second)
            log(QStringLiteral("拒绝了 %1 的 SIP 请求 (不是允许的交换机地址)：以后不再记录此地址")
                    .arg(QString::fromUtf8(who)));
        reply(msg, 403, "Forbidden");
        return true;
    }
    // Without a Call-ID or a Via branch a request cannot be matched to a call; it is refused with
    // a plain reply outside any transaction.
    if (!pl_isset(&msg->callid) || !pl_isset(&msg->via.branch)) {
        sip_reply(stack, msg, 400, "Bad Request");
        return true;
    }
    if (!pl_strcmp(&msg->met, "INVITE"))
        invite(msg);
    else if (!pl_strcmp(&msg->met, "CANCEL"))
        cancel(msg);
    else if (!pl_strcmp(&msg->met, "BYE"))
        bye(msg);
    else if (!pl_strcmp(&msg->met, "OPTIONS"))
        reply(msg, 200, "OK", "Allow: INVITE, ACK, CANCEL, BYE, OPTIONS\r\nAccept: application/sdp\r\n");
    else
        reply(msg, 405, "Method Not Allowed", "Allow: INVITE, ACK, CANCEL, BYE, OPTIONS\r\n");
    return true;
}

void SipAgent::Loop::ringing(const sip_msg* msg) {
    // The Contact of the early dialog: the address the request reached, made concrete when the
    // desk listens on every address.
    sa local = msg->dst;
    if (sa_is_any(&local)) {
        sa toward;
        if (localAddressToward(msg->src, &toward)) {
            sa_set_port(&toward, sa_port(&msg->dst));
            local = toward;
        }
    }
    // Without a configured user, a default name goes into the Contact.
    const QByteArray user = cfg.user.isEmpty() ? QByteArray("lhdesk") : cfg.user;
    sip_replyf(stack, msg, 180, "Ringing", "Contact: <sip:%s@%J%s>\r\nAllow: %s\r\nContent-Length: 0\r\n\r\n",
               user.constData(), &local, sip_transp_param(msg->tp), kAllow);
}

void SipAgent::Loop::invite(const sip_msg* msg) {
    if (pl_isset(&msg->to.tag)) {
        // A request within a dialog: the desk never takes part in one.
        reply(msg, 481, "Call/Transaction Does Not Exist");
        return;
    }
    const QByteArray id = bytes(msg->callid);
    auto known = calls.find(id);
    if (known != calls.end()) {
        // Same Call-ID and same branch is a repeat, answered with 180 again from the stored
        // INVITE; the same Call-ID with another branch is a second INVITE for a call already
        // ringing.
        if (!pl_cmp(&known->second.invite->via.branch, &msg->via.branch)) {
            ringing(known->second.invite); // the INVITE again: our answer was lost
            return;
        }
        reply(msg, 482, "Loop Detected");
        return;
    }
    // Any Require header is refused, its value echoed back in Unsupported.
    if (sip_msg_hdr(msg, SIP_HDR_REQUIRE)) {
        // No extension is supported: the desk only rings.
        const sip_hdr* require = sip_msg_hdr(msg, SIP_HDR_REQUIRE);
        const QByteArray what = "Unsupported: " + bytes(require->val) + "\r\n";
        reply(msg, 420, "Bad Extension", what.constData());
        return;
    }
    // e.g. maxCalls 4 with 4 calls ringing: the fifth is answered 486 and logged.
    if (int(calls.size()) >= cfg.maxCalls) {
        reply(msg, 486, "Busy Here");
        log(QStringLiteral("来电 %1 被拒绝：已有 %2 个来电在响铃").arg(QString::fromUtf8(id)).arg(calls.size()));
        return;
    }
    // The INVITE is referenced so it stays valid after this handler returns; cancel and bye
    // release it.
    calls[id].invite = static_cast<sip_msg*>(mem_ref(const_cast<sip_msg*>(msg)));
    // 100 first stops the caller from repeating the INVITE, then 180 makes it ring.
    sip_reply(stack, msg, 100, "Trying");
    ringing(msg);
    SipNote n;
    n.kind = SipNote::Ringing;
    n.call = id;
    n.caller = SipCallerOf(msg);
    notify(n);
}

void SipAgent::Loop::cancel(const sip_msg* msg) {
    const QByteArray id = bytes(msg->callid);
    auto it = calls.find(id);
    // A CANCEL matches a ringing call only with the same Call-ID and the INVITE's Via branch;
    // anything else gets 481.
    if (it == calls.end() || pl_cmp(&it->second.invite->via.branch, &msg->via.branch)) {
        sip_reply(stack, msg, 481, "Call/Transaction Does Not Exist");
        return;
    }
    sip_msg* invite = it->second.invite;
    calls.erase(it);
    // The answer to the CANCEL carries the To tag the INVITE's answers carried.
    const_cast<sip_msg*>(msg)->tag = invite->tag;
    reply(msg, 200, "OK");
    // The INVITE's transaction gets its final 487 after the CANCEL's 200.
    reply(invite, 487, "Request Terminated");
    SipNote n;
    n.kind = SipNote::Ended;
    n.call = id;
    n.answeredElsewhere = SipAnsweredElsewhere(msg);
    // The note is filled in before the INVITE is released and sent last.
    mem_deref(invite);
    notify(n);
}

void SipAgent::Loop::bye(const sip_msg* msg) {
    const QByteArray id = bytes(msg->callid);
    auto it = calls.find(id);
    // A BYE is matched by the Call-ID and the From tag of the stored INVITE.
    if (it == calls.end() || pl_cmp(&it->second.invite->from.tag, &msg->from.tag)) {
        reply(msg, 481, "Call/Transaction Does Not Exist");
        return;
    }
    sip_msg* invite = it->second.invite;
    calls.erase(it);
    reply(msg, 200, "OK");
    // The INVITE's own transaction ends unanswered.
    reply(invite, 487, "Request Terminated");
    SipNote n;
    n.kind = SipNote::Ended;
    n.call = id;
    n.answeredElsewhere = SipAnsweredElsewhere(msg);
    mem_deref(invite);
    notify(n);
}

// ---------------------------------------------------------------- the Qt side's handle

SipAgent::SipAgent(SipAgentConfig config, Notify notify)
    : d(std::make_unique<Loop>(std::move(config), std::move(notify))) {
    // The thread gets a plain pointer to the Loop; the unique_ptr keeps it alive until the
    // destructor has joined.
    d->thread = std::thread([loop = d.get()] { loop->run(); });
    std::unique_lock<std::mutex> lock(d->mutex);
    // Blocks until run has set running, so commands is either set up or known to be null before
    // the constructor returns.
    d->started.wait(lock, [this] { return d->running; });
}

SipAgent::~SipAgent() {
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        // If the queue could not be made, nothing is pushed and run returns on its own.
        if (d->commands) mqueue_push(d->commands, kStop, nullptr);
    }
    // join waits for run's whole cleanup, so the Loop is destroyed only after the thread is done
    // with it.
    d->thread.join();
}
