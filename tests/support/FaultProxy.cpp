#include "support/FaultProxy.h"

#include <cstring>

#ifdef _WIN32
// Winsock under the same names, so that the Windows test programs (under Wine) have the proxy too.
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <list>
#include <optional>
#include <mutex>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <functional>
#include <vector>

namespace zel::test {

namespace {

using Clock = std::chrono::steady_clock;

// Past this much waiting data a side is not read any more, so a stalled link pushes back.
constexpr size_t kMaxQueued = 4 * 1024 * 1024;

#ifdef _WIN32
using Socket = SOCKET;
constexpr Socket NoSocket = INVALID_SOCKET;
constexpr int SOCK_CLOEXEC = 0, SOCK_NONBLOCK = 0, MSG_NOSIGNAL = 0, SHUT_WR = SD_SEND;
using ssize_t = int;
using socklen_t = int;
int lastError() { return WSAGetLastError(); }
bool wouldBlock(int e) { return e == WSAEWOULDBLOCK || e == WSAEINTR; }
void closeSocket(Socket s) { ::closesocket(s); }
int poll(pollfd *fds, size_t n, int ms) { return ::WSAPoll(fds, ULONG(n), ms); }
void setNonBlocking(Socket s)
{
    u_long on = 1;
    ::ioctlsocket(s, FIONBIO, &on);
}
Socket accept4(Socket s, sockaddr *a, socklen_t *l, int)
{
    const Socket c = ::accept(s, a, l);
    if (c != NoSocket)
        setNonBlocking(c);
    return c;
}
struct WinsockUp {
    WinsockUp()
    {
        WSADATA w;
        WSAStartup(MAKEWORD(2, 2), &w);
    }
};
#else
using Socket = int;
constexpr Socket NoSocket = -1;
int lastError() { return errno; }
bool wouldBlock(int e) { return e == EAGAIN || e == EWOULDBLOCK || e == EINTR; }
void closeSocket(Socket s) { ::close(s); }
using ::accept4;
using ::poll;
void setNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }
#endif

#ifdef _WIN32
[[noreturn]] void fail(const char *what)
{
    throw std::runtime_error(std::string("FaultProxy: ") + what + ": Winsock error " + std::to_string(lastError()));
}
#else
[[noreturn]] void fail(const char *what)
{
    throw std::runtime_error(std::string("FaultProxy: ") + what + ": " + std::strerror(errno));
}
#endif

// Closes with a reset instead of an orderly end, as a dropped link looks to the peer.
void resetClose(Socket fd)
{
    if (fd == NoSocket)
        return;
    linger l{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char *>(&l), sizeof l);
    closeSocket(fd);
}

struct Chunk {
    std::string data;
    size_t sent = 0;
    Clock::time_point due;
    bool late = false;  // ends with the statement delayAt holds
};

// One way of a connection: what was read from `from` and waits to be written to `to`.
struct Direction {
    std::deque<Chunk> queue;
    size_t queued = 0;
    bool eof = false;       // `from` has ended its side
    bool shutDown = false;  // the end has been passed on to `to`
};

// Cuts a byte stream into MySQL protocol packets (3-byte length, sequence number, payload),
// keeping the first bytes of each payload: enough to read a command and its statement.
struct PacketReader {
    static constexpr size_t kKept = 1 << 20;
    unsigned char head[4];
    size_t headHave = 0;
    size_t remaining = 0;
    unsigned seq = 0;
    std::string payload;

    // Calls done(seq, payload) for each packet completed by these bytes; keeps no payload
    // unless asked (a proxy that watches for nothing only follows the packets' bounds).
    template <typename F>
    void feed(const char *data, size_t n, bool keep, F &&done)
    {
        while (n > 0) {
            if (headHave < 4) {
                head[headHave++] = static_cast<unsigned char>(*data++);
                --n;
                if (headHave == 4) {
                    remaining = size_t(head[0]) | size_t(head[1]) << 8 | size_t(head[2]) << 16;
                    seq = head[3];
                    payload.clear();
                    if (remaining == 0) {
                        headHave = 0;
                        done(seq, payload);
                    }
                }
                continue;
            }
            const size_t take = std::min(n, remaining);
            if (keep && payload.size() < kKept)
                payload.append(data, std::min(take, kKept - payload.size()));
            data += take;
            n -= take;
            remaining -= take;
            if (remaining == 0) {
                headHave = 0;
                done(seq, payload);
            }
        }
    }
};

uint32_t le32(const std::string &s, size_t at)
{
    uint32_t v = 0;
    for (size_t i = 0; i < 4 && at + i < s.size(); ++i)
        v |= uint32_t(static_cast<unsigned char>(s[at + i])) << (8 * i);
    return v;
}

constexpr unsigned char ComQuery = 0x03, ComStmtPrepare = 0x16, ComStmtExecute = 0x17;

struct Link {
    Socket client = NoSocket;
    Socket server = NoSocket;
    Direction up;        // client -> server
    Direction down;      // server -> client
    qint64 budget = -1;  // bytes still to forward before the cut, -1 = no cut
    bool dead = false;
    // Watching for a statement (loseAt).
    PacketReader upPackets, downPackets;
    bool preparing = false;      // a matching prepare was sent: its answer names the statement
    std::set<uint32_t> watched;  // ids of prepared statements that match
    bool dropAnswer = false;     // the matching statement went: reset at its answer
    bool clientSpokeLast = false;
    bool greeted = false;  // the server's greeting has passed
    // delayAt: what the client sends from the held statement on waits until then; the
    // client's end does not cut the server's side while it waits.
    std::optional<Clock::time_point> lateUntil;
    bool markLate = false;  // the next chunk read from the client ends the held statement
};

}  // namespace

struct FaultProxy::State {
    std::string targetHost;
    quint16 targetPort = 0;
    Socket listenFd = NoSocket;
    // Wakes the relay's poll: a pipe, on Windows a UDP socket that sends to itself.
    Socket wakeRead = NoSocket;
    Socket wakeWrite = NoSocket;
    quint16 port = 0;

    std::atomic<int> delayMs{0};
    std::atomic<qint64> turns{0};
    std::atomic<bool> stalled{false};
    std::atomic<bool> stop{false};
    // The cut requests: a caller waits until the relay thread has carried its request out.
    std::mutex mutex;
    std::condition_variable applied;
    quint64 requestNo = 0;
    quint64 appliedNo = 0;
    bool cutAllPending = false;
    bool cutChanged = false;
    qint64 cutAfter = -1;
    // loseAt: the pattern while armed (relay thread only, copied in by applyRequests).
    bool loseChanged = false;
    std::string losePattern;
    FaultProxy::Lost loseWhat = FaultProxy::Lost::Answer;
    std::function<void()> loseMeanwhile;
    int loseLateMs = 0;
    std::optional<std::regex> lose;
    FaultProxy::Lost losing = FaultProxy::Lost::Answer;
    std::function<void()> meanwhile;
    int lateMs = 0;
    std::atomic<bool> loseMet{false};
    std::atomic<bool> lateDone{false};
    std::atomic<bool> refusing{false};
    std::atomic<bool> hidingTls{false};

    std::list<Link> links;
    std::thread thread;

    void wake()
    {
        const char c = 1;
#ifdef _WIN32
        ::send(wakeWrite, &c, 1, 0);
#else
        [[maybe_unused]] auto n = ::write(wakeWrite, &c, 1);
#endif
    }

    Socket connectTarget() const
    {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo *res = nullptr;
        if (::getaddrinfo(targetHost.c_str(), std::to_string(targetPort).c_str(), &hints, &res) != 0)
            return -1;
        Socket fd = NoSocket;
        for (addrinfo *a = res; a; a = a->ai_next) {
            fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
            if (fd == NoSocket)
                continue;
            if (::connect(fd, a->ai_addr, socklen_t(a->ai_addrlen)) == 0)
                break;
            closeSocket(fd);
            fd = NoSocket;
        }
        ::freeaddrinfo(res);
        if (fd != NoSocket) {
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char *>(&one), sizeof one);
            setNonBlocking(fd);
        }
        return fd;
    }

    void accept()
    {
        for (;;) {
            const Socket c = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (c == NoSocket)
                return;
            if (refusing.load()) {
                resetClose(c);
                continue;
            }
            const Socket s = connectTarget();
            if (s == NoSocket) {
                resetClose(c);
                continue;
            }
            const int one = 1;
            ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char *>(&one), sizeof one);
            Link &l = links.emplace_back();
            l.client = c;
            l.server = s;
            std::lock_guard lock(mutex);
            l.budget = cutAfter;
        }
    }

    void cut(Link &l)
    {
        for (const Chunk &c : l.up.queue)
            if (c.late)
                lateDone = true;  // dropped with its link
        resetClose(l.client);
        resetClose(l.server);
        l.client = l.server = NoSocket;
        l.dead = true;
    }

    // The armed statement has gone by: disarmed, one shot.
    void met()
    {
        lose.reset();
        loseMet = true;
    }

    // Client to server: a command packet that runs the armed statement. True: cut now.
    bool watchUp(Link &l, const char *data, size_t n)
    {
        bool cutNow = false;
        l.upPackets.feed(data, n, lose.has_value(), [&](unsigned seq, const std::string &p) {
            if (!lose || seq != 0 || p.empty())
                return;
            const auto command = static_cast<unsigned char>(p[0]);
            bool runs = false;
            if (command == ComQuery || command == ComStmtPrepare) {
                if (!std::regex_search(p.begin() + 1, p.end(), *lose))
                    return;
                if (command == ComStmtPrepare) {
                    // The client waits for each answer, so the server's next packet starts the prepare's.
                    l.preparing = true;
                    l.downPackets = {};
                    return;
                }
                runs = true;
            } else if (command == ComStmtExecute && p.size() >= 5) {
                runs = l.watched.count(le32(p, 1)) > 0;
            }
            if (!runs)
                return;
            if (losing == FaultProxy::Lost::Statement) {
                cutNow = true;
            } else if (losing == FaultProxy::Lost::Late) {
                l.lateUntil = Clock::now() + std::chrono::milliseconds(lateMs);
                l.markLate = true;
            } else {
                l.dropAnswer = true;
            }
            met();
        });
        return cutNow;
    }

    // Server to client: the answer to a matching prepare names the statement's id
    // (COM_STMT_PREPARE_OK: 0x00, then the id).
    void watchDown(Link &l, const char *data, size_t n)
    {
        if (!l.preparing)
            return;
        l.downPackets.feed(data, n, true, [&](unsigned, const std::string &p) {
            if (!l.preparing)
                return;
            l.preparing = false;
            if (p.size() >= 5 && p[0] == 0)
                l.watched.insert(le32(p, 1));
        });
    }

    // The greeting's capabilities without CLIENT_SSL: a server that offers no TLS. The greeting
    // comes whole in the first chunk on loopback: packet header, protocol version, the version
    // text, thread id, 8 bytes of scramble, a filler, then the capabilities' low half.
    static void hideTlsOffer(char *buf, size_t n)
    {
        const char *end = static_cast<const char *>(memchr(buf + 5, 0, n > 5 ? n - 5 : 0));
        if (!end)
            return;
        const size_t at = size_t(end - buf) + 1 + 4 + 8 + 1;
        if (at + 1 < n)
            buf[at + 1] = char(static_cast<unsigned char>(buf[at + 1]) & ~0x08);  // 0x0800
    }

    // The client has gone while its link holds a late statement: the server's side goes on
    // until that statement has been passed on; nothing more reaches the client.
    static void clientGone(Link &l)
    {
        resetClose(l.client);
        l.client = NoSocket;
        l.up.eof = true;
        l.down.queue.clear();
        l.down.queued = 0;
        l.down.eof = l.down.shutDown = true;
    }

    void read(Link &l, Socket from, Direction &d)
    {
        char buf[65536];
        for (;;) {
            const ssize_t n = ::recv(from, buf, sizeof buf, 0);
            if (n > 0 && from == l.server && l.dropAnswer) {
                // The server has answered: it ran the statement; the client never learns so.
                if (losing == FaultProxy::Lost::AnswerThenUnreachable)
                    refusing = true;
                if (auto then = std::move(meanwhile)) {
                    meanwhile = {};
                    then();
                }
                cut(l);
                return;
            }
            if (n > 0 && from == l.client && watchUp(l, buf, size_t(n))) {
                cut(l);
                return;
            }
            if (n > 0 && from == l.server && !l.greeted) {
                l.greeted = true;
                if (hidingTls.load())
                    hideTlsOffer(buf, size_t(n));
            }
            if (n > 0 && from == l.server)
                watchDown(l, buf, size_t(n));
            if (n > 0) {
                // The client speaking after the server (or first) starts a round trip.
                const bool up = &d == &l.up;
                if (up && !l.clientSpokeLast)
                    turns.fetch_add(1);
                l.clientSpokeLast = up;
                Chunk c{std::string(buf, size_t(n)), 0, Clock::now() + std::chrono::milliseconds(delayMs.load())};
                if (up && l.lateUntil) {
                    c.due = std::max(c.due, *l.lateUntil);
                    c.late = std::exchange(l.markLate, false);
                }
                d.queue.push_back(std::move(c));
                d.queued += size_t(n);
                if (d.queued >= kMaxQueued)
                    return;
                continue;
            }
            if (n == 0)
                d.eof = true;
            else if (!wouldBlock(lastError()) && from == l.client && l.lateUntil)
                clientGone(l);
            else if (!wouldBlock(lastError()))
                cut(l);
            return;
        }
    }

    void write(Link &l, Socket to, Direction &d, Clock::time_point now)
    {
        while (!l.dead && !d.queue.empty() && d.queue.front().due <= now) {
            Chunk &c = d.queue.front();
            size_t len = c.data.size() - c.sent;
            if (l.budget >= 0)
                len = std::min(len, size_t(l.budget));
            if (len == 0) {
                cut(l);
                return;
            }
            const ssize_t n = ::send(to, c.data.data() + c.sent, int(len), MSG_NOSIGNAL);
            if (n < 0) {
                if (!wouldBlock(lastError()))
                    cut(l);
                return;
            }
            c.sent += size_t(n);
            d.queued -= size_t(n);
            if (c.late && c.sent == c.data.size())
                lateDone = true;
            if (l.budget >= 0) {
                l.budget -= n;
                if (l.budget == 0) {
                    cut(l);
                    return;
                }
            }
            if (c.sent == c.data.size())
                d.queue.pop_front();
        }
        if (!l.dead && d.eof && d.queue.empty() && !d.shutDown) {
            ::shutdown(to, SHUT_WR);
            d.shutDown = true;
        }
    }

    template <typename F>
    void request(F &&change)
    {
        std::unique_lock lock(mutex);
        change();
        const quint64 no = ++requestNo;
        wake();
        applied.wait(lock, [&] { return appliedNo >= no || stop.load(); });
    }

    void applyRequests()
    {
        std::lock_guard lock(mutex);
        if (appliedNo == requestNo)
            return;
        if (cutAllPending) {
            for (Link &l : links)
                cut(l);
            cutAllPending = false;
        }
        if (loseChanged) {
            if (losePattern.empty())
                lose.reset();
            else
                lose.emplace(losePattern, std::regex::ECMAScript | std::regex::icase);
            losing = loseWhat;
            meanwhile = std::move(loseMeanwhile);
            loseMeanwhile = {};
            lateMs = loseLateMs;
            loseMet = false;
            lateDone = false;
            // Links follow their packets from their start; only the watch begins now.
            for (Link &l : links) {
                l.preparing = false;
                l.watched.clear();
                l.dropAnswer = false;
            }
            loseChanged = false;
        }
        if (cutChanged) {
            // Current links count from now; a link that already forwarded more is not cut at once.
            for (Link &l : links)
                l.budget = cutAfter;
            cutChanged = false;
        }
        appliedNo = requestNo;
        applied.notify_all();
    }

    void run()
    {
        std::vector<pollfd> fds;
        std::vector<Link *> owners;  // per entry of fds after the first two
        while (!stop.load()) {
            applyRequests();
            links.remove_if([](const Link &l) { return l.dead; });

            const bool hold = stalled.load();
            const Clock::time_point now = Clock::now();
            int timeoutMs = -1;
            auto wantWrite = [&](const Direction &d) {
                if (hold)  // a stalled link passes on nothing, not even the end of a side
                    return false;
                if (d.queue.empty())
                    return d.eof && !d.shutDown;
                const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(d.queue.front().due - now).count();
                if (wait <= 0)
                    return true;
                const int w = int(wait) + 1;
                timeoutMs = timeoutMs < 0 ? w : std::min(timeoutMs, w);
                return false;
            };

            fds.clear();
            owners.clear();
            fds.push_back({listenFd, POLLIN, 0});
            fds.push_back({wakeRead, POLLIN, 0});
            for (Link &l : links) {
                short ce = 0, se = 0;
                if (!l.up.eof && l.up.queued < kMaxQueued)
                    ce |= POLLIN;
                if (!l.down.eof && l.down.queued < kMaxQueued)
                    se |= POLLIN;
                if (wantWrite(l.up))
                    se |= POLLOUT;
                if (wantWrite(l.down))
                    ce |= POLLOUT;
                // A client gone: its place is taken by the server's socket, asked for nothing.
                fds.push_back(l.client == NoSocket ? pollfd{l.server, 0, 0} : pollfd{l.client, ce, 0});
                fds.push_back({l.server, se, 0});
                owners.push_back(&l);
            }

            if (poll(fds.data(), fds.size(), timeoutMs) < 0 && lastError() != EINTR)
                break;
            if (fds[1].revents & POLLIN) {
                char buf[64];
#ifdef _WIN32
                while (::recv(wakeRead, buf, sizeof buf, 0) > 0) {
                }
#else
                while (::read(wakeRead, buf, sizeof buf) > 0) {
                }
#endif
            }
            if (stop.load())
                break;
            if (fds[0].revents & POLLIN)
                accept();

            for (size_t i = 0; i < owners.size(); ++i) {
                Link &l = *owners[i];
                const short cr = l.client == NoSocket ? short(0) : fds[2 + 2 * i].revents;
                const short sr = fds[3 + 2 * i].revents;
                if ((cr & (POLLERR | POLLNVAL)) && l.lateUntil && !(sr & (POLLERR | POLLNVAL))) {
                    clientGone(l);
                } else if ((cr | sr) & (POLLERR | POLLNVAL)) {
                    cut(l);
                    continue;
                }
                if (l.client != NoSocket && (cr & (POLLIN | POLLHUP)))
                    read(l, l.client, l.up);
                if (!l.dead && (sr & (POLLIN | POLLHUP)))
                    read(l, l.server, l.down);
                const Clock::time_point t = Clock::now();
                if (!l.dead && !stalled.load()) {
                    write(l, l.server, l.up, t);
                    if (l.client != NoSocket)
                        write(l, l.client, l.down, t);
                }
                if (!l.dead && l.up.shutDown && l.down.shutDown) {
                    if (l.client != NoSocket)
                        closeSocket(l.client);
                    closeSocket(l.server);
                    l.client = l.server = NoSocket;
                    l.dead = true;
                }
            }
        }
        for (Link &l : links)
            cut(l);
        links.clear();
    }
};

FaultProxy::FaultProxy(const QString &targetHost, quint16 targetPort) : d(std::make_unique<State>())
{
    d->targetHost = targetHost.toStdString();
    d->targetPort = targetPort;

#ifdef _WIN32
    static WinsockUp winsock;
    d->wakeRead = d->wakeWrite = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (d->wakeRead == NoSocket)
        fail("socket");
    sockaddr_in self{};
    self.sin_family = AF_INET;
    self.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t selfLen = sizeof self;
    if (::bind(d->wakeRead, reinterpret_cast<sockaddr *>(&self), sizeof self) != 0
        || ::getsockname(d->wakeRead, reinterpret_cast<sockaddr *>(&self), &selfLen) != 0
        || ::connect(d->wakeRead, reinterpret_cast<sockaddr *>(&self), sizeof self) != 0)
        fail("wake socket");
    setNonBlocking(d->wakeRead);
#else
    int pipeFds[2];
    if (::pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) != 0)
        fail("pipe");
    d->wakeRead = pipeFds[0];
    d->wakeWrite = pipeFds[1];
#endif

    d->listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (d->listenFd == NoSocket)
        fail("socket");
#ifdef _WIN32
    setNonBlocking(d->listenFd);
#endif
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (::bind(d->listenFd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
        fail("bind");
    if (::listen(d->listenFd, 64) != 0)
        fail("listen");
    socklen_t len = sizeof addr;
    if (::getsockname(d->listenFd, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
        fail("getsockname");
    d->port = ntohs(addr.sin_port);

    d->thread = std::thread([s = d.get()] { s->run(); });
}

FaultProxy::~FaultProxy()
{
    d->stop = true;
    d->wake();
    d->thread.join();
    closeSocket(d->listenFd);
    closeSocket(d->wakeRead);
#ifndef _WIN32
    closeSocket(d->wakeWrite);
#endif
}

quint16 FaultProxy::port() const { return d->port; }

void FaultProxy::setDelay(int msEachWay)
{
    d->delayMs = std::max(0, msEachWay);
    d->wake();
}

void FaultProxy::setStalled(bool stalled)
{
    d->stalled = stalled;
    d->wake();
}

void FaultProxy::cutAfter(qint64 bytes)
{
    d->request([&] {
        d->cutAfter = bytes < 0 ? -1 : bytes;
        d->cutChanged = true;
    });
}

void FaultProxy::cutAll()
{
    d->request([&] { d->cutAllPending = true; });
}

void FaultProxy::loseAt(const QString &pattern, Lost what, std::function<void()> meanwhile)
{
    // A bad pattern throws here, on the caller's thread.
    (void)std::regex(pattern.toStdString(), std::regex::ECMAScript | std::regex::icase);
    d->request([&] {
        d->losePattern = pattern.toStdString();
        d->loseWhat = what;
        d->loseMeanwhile = std::move(meanwhile);
        d->loseChanged = true;
    });
}

void FaultProxy::delayAt(const QString &pattern, int ms)
{
    d->request([&] { d->loseLateMs = std::max(0, ms); });
    loseAt(pattern, Lost::Late);
}

bool FaultProxy::lostDone() const { return d->loseMet.load(); }

bool FaultProxy::delayDone() const { return d->lateDone.load(); }

void FaultProxy::setHidingTls(bool hiding) { d->hidingTls = hiding; }

void FaultProxy::setRefusing(bool refusing)
{
    d->refusing = refusing;
    d->wake();
}
qint64 FaultProxy::turns() const { return d->turns.load(); }

}  // namespace zel::test
