/*
 * Runs IPv4 sockets over the system's calls while giving its callers WinSock habits: fail() turns
 * errno into a WinSock number kept per thread, and readiness arrives as reports rather than as a
 * state to ask for. The table g_arm links the two halves: receive, accept and a blocked send set a
 * descriptor's bits, and Reactor::poll asks the system about armed directions and clears a bit as
 * it reports it. A pending connect and an ended socket are marked in the same table, so poll knows
 * to fetch a connect's outcome or to leave the socket alone. A watched socket therefore goes quiet
 * after a read report until somebody receives from it.
 */
#include "platform/net.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <atomic>
#include <cstddef>
#include <ifaddrs.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plat::net {
namespace {

// A call that succeeds leaves the previous number in place, so it means something only right after
// a failure on the same thread.
thread_local int t_lastError = 0;
std::atomic<uint32_t> g_localAddress{0};

// Per descriptor: which reports are armed and whether a connect is pending. A descriptor
// beyond the table is always armed (level reports), which is safe, only busier.
constexpr int kArmSlots = 4096;
// The three kArm bits say which reports may still come. kConnecting makes poll wait for a
// connect's outcome alone, and kClosed silences the descriptor. The slots are atomic because
// sockets are used on other threads while one thread polls.
constexpr uint8_t kArmRead = 1, kArmWrite = 2, kArmAccept = 4, kConnecting = 8, kClosed = 16;
std::atomic<uint8_t> g_arm[kArmSlots];

void arm(Handle h, uint8_t bits) {
    if (h >= 0 && h < kArmSlots) g_arm[h].fetch_or(bits);
}
void disarm(Handle h, uint8_t bits) {
    if (h >= 0 && h < kArmSlots) g_arm[h].fetch_and(uint8_t(~bits));
}
// Beyond the table this answers 0xE7: the arm bits set, kConnecting and kClosed clear, since poll
// would otherwise take the socket for one still connecting or already ended.
uint8_t armed(Handle h) { return h >= 0 && h < kArmSlots ? g_arm[h].load() : uint8_t(0xFF & ~kConnecting & ~kClosed); }

// Numbers that have no case are moved up by 10000 so that they stay non-zero and distinct from
// success: errno 2 becomes 10002.
int winsockNumber(int e) {
    switch (e) {
    case 0: return 0;
    case EINTR: return 10004;
    case EACCES: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE: return 10024;
    // Linux gives EWOULDBLOCK the same value as EAGAIN, and a repeated case label would not
    // compile, hence the guard around the next case.
    case EAGAIN: return 10035;
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK: return 10035;
#endif
    case EINPROGRESS: return 10036;
    case EALREADY: return 10037;
    case ENOTSOCK:
    case EBADF: return 10038;
    case EDESTADDRREQ: return 10039;
    case EMSGSIZE: return 10040;
    case EPROTOTYPE: return 10041;
    case ENOPROTOOPT: return 10042;
    case EPROTONOSUPPORT: return 10043;
    case ESOCKTNOSUPPORT: return 10044;
    case EOPNOTSUPP: return 10045;
    case EPFNOSUPPORT: return 10046;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ENETRESET: return 10052;
    case ECONNABORTED: return 10053;
    case ECONNRESET:
    case EPIPE: return 10054;
    case ENOBUFS: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    case ESHUTDOWN: return 10058;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case EHOSTDOWN: return 10064;
    case EHOSTUNREACH: return 10065;
    default: return 10000 + e;
    }
}

// Reads errno, so it has to run before any other system call can overwrite it. Returning kError
// lets callers write "return fail()".
int fail() {
    t_lastError = winsockNumber(errno);
    return kError;
}

// Port and address are in network order on both sides, so they are copied without a swap.
sockaddr_in toSystem(const Address& a) {
    sockaddr_in s{};
    s.sin_family = AF_INET;
    s.sin_port = a.port;
    s.sin_addr.s_addr = a.addr;
    return s;
}

// Negative seconds test the socket once without waiting. An error or hang-up also counts as ready
// and gives 1: the caller learns the cause from its next call, or from SO_ERROR as connectWithin
// does.
int waitFor(Handle h, int seconds, bool write) {
    pollfd p{h, short(write ? POLLOUT : POLLIN), 0};
    int r;
    do {
        r = ::poll(&p, 1, seconds < 0 ? 0 : seconds * 1000);
    } while (r < 0 && errno == EINTR);
    if (r < 0) return fail();
    if (r == 0) {
        t_lastError = kTimedOut;
        return kError;
    }
    // poll counts a descriptor that is not open as a result, not as a failure, so it needs its own
    // test; 10038 is kNotSocket.
    if (p.revents & POLLNVAL) {
        t_lastError = 10038;
        return kError;
    }
    return 1;
}

int option(Handle h, int level, int name, const void* value, socklen_t size) {
    return ::setsockopt(h, level, name, value, size) == 0 ? 0 : fail();
}

}  // namespace

bool startup() { return true; }
void cleanup() {}

// SOCK_CLOEXEC keeps the socket from being inherited by a program this process starts, which would
// otherwise hold the connection open.
Handle open(Kind kind) {
    const Handle h = kind == Kind::Tcp ? ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP)
                                       : ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (h < 0) fail();
    return h < 0 ? kInvalid : h;
}

// The slot is cleared before the system close, because the number may be handed to another
// thread's new socket at once and a later clear would wipe that socket's bits. A failed close
// returns the WinSock number itself, not kError, and the handle is invalidated either way.
int close(Handle& h) {
    if (h == kInvalid) return 0;
    const Handle old = h;
    h = kInvalid;
    if (old >= 0 && old < kArmSlots) g_arm[old].store(0);
    return ::close(old) == 0 ? 0 : (fail(), t_lastError);
}

int shutdown(Handle h) { return ::shutdown(h, SHUT_RDWR) == 0 ? 0 : fail(); }

uint32_t parseDotted(const char* text) {
    if (!text) return kNoAddress;
    in_addr a{};
    // inet_aton takes the classic forms (a, a.b, a.b.c, a.b.c.d) and never looks a name up.
    return ::inet_aton(text, &a) ? a.s_addr : kNoAddress;
}

uint16_t hostToNet16(uint16_t v) { return htons(v); }
uint16_t netToHost16(uint16_t v) { return ntohs(v); }

int bind(Handle h, const Address& a) {
    const sockaddr_in s = toSystem(a);
    return ::bind(h, reinterpret_cast<const sockaddr*>(&s), sizeof s) == 0 ? 0 : fail();
}

// On failure the caller's address is left as it was.
static int readName(Handle h, Address& a, bool peer) {
    sockaddr_in s{};
    socklen_t n = sizeof s;
    const int r = peer ? ::getpeername(h, reinterpret_cast<sockaddr*>(&s), &n)
                       : ::getsockname(h, reinterpret_cast<sockaddr*>(&s), &n);
    if (r != 0) return fail();
    a.port = s.sin_port;
    a.addr = s.sin_addr.s_addr;
    return 0;
}

int localAddress(Handle h, Address& a) { return readName(h, a, false); }
int peerAddress(Handle h, Address& a) { return readName(h, a, true); }

int connect(Handle h, const Address& a) {
    const sockaddr_in s = toSystem(a);
    int r;
    do {
        r = ::connect(h, reinterpret_cast<const sockaddr*>(&s), sizeof s);
    } while (r != 0 && errno == EINTR);
    if (r == 0) return 0;
    if (errno == EINPROGRESS) {
        // Non-blocking: the outcome comes as a connect report.
        disarm(h, kClosed);
        // While kConnecting is set, poll waits for writability alone, which is how the system
        // signals that a connect has finished, well or badly.
        arm(h, kConnecting | kArmWrite);
        // The table would turn EINPROGRESS into 10036, but WinSock answers a pending connect with
        // 10035, so it is set by hand.
        t_lastError = kWouldBlock;
        return kError;
    }
    return fail();
}

int listen(Handle h, int backlog) { return ::listen(h, backlog) == 0 ? 0 : fail(); }

Handle accept(Handle h, Address* peer) {
    sockaddr_in s{};
    socklen_t n = sizeof s;
    const Handle c = ::accept4(h, reinterpret_cast<sockaddr*>(&s), &n, SOCK_CLOEXEC);
    // Re-armed even when the accept failed; a connection still queued is then reported by the next
    // poll.
    arm(h, kArmAccept);
    // A store, not an arm(): the number may have belonged to an earlier socket, whose leftover
    // bits must not pass to the new one.
    if (c >= 0 && c < kArmSlots) g_arm[c].store(kArmRead | kArmWrite);
    if (c < 0) {
        fail();
        return kInvalid;
    }
    if (peer) {
        peer->port = s.sin_port;
        peer->addr = s.sin_addr.s_addr;
    }
    return c;
}

// MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE, given as 10054, instead of raising
// SIGPIPE, which would end the process. The write report is armed just when the system's buffer is
// full, so it comes when there is room again. A negative count is sent as 0.
int send(Handle h, const void* data, int count) {
    const ssize_t r = ::send(h, data, size_t(count < 0 ? 0 : count), MSG_NOSIGNAL);
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) arm(h, kArmWrite);
    return r < 0 ? fail() : int(r);
}

// Re-arms whatever the result. If the buffer was too small for all that waits, the next poll
// reports the rest, so a caller need not drain the socket. On TCP, 0 for a non-zero capacity means
// the peer has ended its side.
int receive(Handle h, void* buffer, int capacity) {
    const ssize_t r = ::recv(h, buffer, size_t(capacity < 0 ? 0 : capacity), 0);
    arm(h, kArmRead);
    return r < 0 ? fail() : int(r);
}

int sendTo(Handle h, const void* data, int count, const Address& to) {
    const sockaddr_in s = toSystem(to);
    const ssize_t r = ::sendto(h, data, size_t(count < 0 ? 0 : count), MSG_NOSIGNAL,
                               reinterpret_cast<const sockaddr*>(&s), sizeof s);
    return r < 0 ? fail() : int(r);
}

int waitReadable(Handle h, int seconds) { return waitFor(h, seconds, false); }
int waitWritable(Handle h, int seconds) { return waitFor(h, seconds, true); }

// With linger off, close returns at once and the system goes on sending what is queued, in
// contrast to setHardClose.
int setNoLinger(Handle h) {
    const linger l{0, 0};
    return option(h, SOL_SOCKET, SO_LINGER, &l, sizeof l);
}

int setNoDelay(Handle h) {
    const int one = 1;
    return option(h, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// Lets a restarted listener bind its port while connections of the previous run are still in
// TIME_WAIT.
int setReuseAddress(Handle h) {
    const int one = 1;
    return option(h, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
}

// The time is split into seconds and microseconds: 1500 gives 1 and 500000. To the system, 0 means
// no time-out at all.
int setReceiveTimeout(Handle h, int milliseconds) {
    const timeval tv{milliseconds / 1000, (milliseconds % 1000) * 1000};
    return option(h, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

int lastError() { return t_lastError; }
void setLastError(int code) { t_lastError = code; }

std::vector<uint32_t> resolveHost(const char* name) {
    std::vector<uint32_t> out;
    if (!name || !*name) return setLastError(11001), out;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps the resolver from listing each address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const int r = ::getaddrinfo(name, nullptr, &hints, &list);
    if (r != 0) {
        // The resolver has its own error numbers, separate from errno, so they are mapped here and
        // not by fail(): a temporary failure gives 11002, and whatever is not listed counts as an
        // unknown host, 11001.
        setLastError(r == EAI_AGAIN ? 11002 : r == EAI_FAIL ? 11003 : r == EAI_NODATA ? 11004 : 11001);
        return out;
    }
    for (const addrinfo* a = list; a; a = a->ai_next)
        if (a->ai_family == AF_INET) out.push_back(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr);
    ::freeaddrinfo(list);
    if (out.empty()) setLastError(11004);
    return out;
}

// Bounds the connect by making the socket non-blocking, waiting until it is writable and then
// asking for the outcome. The saved flags are put back on success and failure alike, so a socket
// that came in non-blocking leaves so.
int connectWithin(Handle h, const Address& a, int seconds) {
    const int flags = ::fcntl(h, F_GETFL);
    if (flags < 0) return fail();
    if (setNonBlocking(h, true) != 0) return kError;
    const sockaddr_in s = toSystem(a);
    int result = 0;
    if (::connect(h, reinterpret_cast<const sockaddr*>(&s), sizeof s) != 0) {
        if (errno != EINPROGRESS) {
            result = fail();
        } else if (waitFor(h, seconds, true) < 0) {
            result = kError;  // the wait named it: time-out or a bad socket
        } else {
            // Writable means only that the attempt is over. A refused connect also ends here, with
            // ECONNREFUSED in SO_ERROR, and comes out as 10061.
            int error = 0;
            socklen_t n = sizeof error;
            if (::getsockopt(h, SOL_SOCKET, SO_ERROR, &error, &n) != 0) {
                result = fail();
            } else if (error != 0) {
                // SO_ERROR hands the cause back as a value; fail() looks in errno.
                errno = error;
                result = fail();
            }
        }
    }
    ::fcntl(h, F_SETFL, flags);
    // The last error was stored before the flags were restored, so that call cannot disturb it.
    return result;
}

int setSendTimeout(Handle h, int milliseconds) {
    const timeval tv{milliseconds / 1000, (milliseconds % 1000) * 1000};
    return option(h, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// The present flags are read first, so that changing one bit keeps the others.
int setNonBlocking(Handle h, bool on) {
    const int flags = ::fcntl(h, F_GETFL, 0);
    if (flags < 0) return fail();
    return ::fcntl(h, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) == 0 ? 0 : fail();
}

int setBroadcast(Handle h, bool on) {
    const int v = on ? 1 : 0;
    return option(h, SOL_SOCKET, SO_BROADCAST, &v, sizeof v);
}

// Linux doubles the size it is asked for to cover its own bookkeeping, so after setting 8192 this
// normally reads 16384. bytes is left alone on failure.
int bufferSize(Handle h, bool sendSide, int& bytes) {
    int v = 0;
    socklen_t n = sizeof v;
    if (::getsockopt(h, SOL_SOCKET, sendSide ? SO_SNDBUF : SO_RCVBUF, &v, &n) != 0) return fail();
    bytes = v;
    return 0;
}

int setBufferSize(Handle h, bool sendSide, int bytes) {
    return option(h, SOL_SOCKET, sendSide ? SO_SNDBUF : SO_RCVBUF, &bytes, sizeof bytes);
}

int setHardClose(Handle h) {
    const linger l{1, 0};
    return option(h, SOL_SOCKET, SO_LINGER, &l, sizeof l);
}

// A datagram longer than capacity is cut to fit and its remainder is lost, so the buffer must hold
// the largest one expected. As in receive, the read report is re-armed even after a failure.
int receiveFrom(Handle h, void* buffer, int capacity, Address* from) {
    sockaddr_in s{};
    socklen_t n = sizeof s;
    const ssize_t r = ::recvfrom(h, buffer, size_t(capacity < 0 ? 0 : capacity), 0, reinterpret_cast<sockaddr*>(&s), &n);
    arm(h, kArmRead);
    if (r < 0) return fail();
    if (from) {
        from->port = s.sin_port;
        from->addr = s.sin_addr.s_addr;
    }
    return int(r);
}

// Besides serving callers, this is how poll tells an ended stream with data left to read (above 0)
// from a drained one (0).
int readableBytes(Handle h) {
    int n = 0;
    return ::ioctl(h, FIONREAD, &n) == 0 ? n : fail();
}

void setLocalAddress(uint32_t address) { g_localAddress.store(address); }
uint32_t localAddressSetting() { return g_localAddress.load(); }

int ownAddresses(uint32_t* out, int max) {
    if (max <= 0) return 0;
    if (const uint32_t local = g_localAddress.load()) {
        out[0] = local;
        return 1;
    }
    int n = 0;
    uint32_t loop = 0;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) == 0) {
        for (ifaddrs* i = list; i && n < max; i = i->ifa_next) {
            if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
            const uint32_t a = reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr;
            // The top byte is tested in host order; in network order it would sit at the other end
            // on a little-endian machine.
            if ((ntohl(a) >> 24) == 127) {
                if (!loop) loop = a;
                continue;
            }
            out[n++] = a;
        }
        ::freeifaddrs(list);
    }
    if (n < max && (loop || n == 0)) out[n++] = loop ? loop : htonl(0x7F000001u);
    return n;
}

int hostName(char* out, int capacity) {
    if (!out || capacity <= 0) return kError;
    if (::gethostname(out, size_t(capacity)) != 0) return fail();
    // The system may leave a name that was cut to fit without its ending zero.
    out[capacity - 1] = 0;
    return 0;
}

// A second watch replaces the mask in place, so a socket has one entry. arm() only adds bits: a
// socket whose end was reported keeps kClosed and stays silent.
void Reactor::watch(Handle h, int mask) {
    if (h < 0) return;
    std::lock_guard<std::mutex> lock(m_);
    arm(h, kArmRead | kArmAccept | ((mask & kEvWrite) ? kArmWrite : 0));
    for (Entry& e : entries_)
        if (e.h == h) {
            e.mask = mask;
            return;
        }
    entries_.push_back({h, mask});
}

// A pass of poll already under way works on its own copy and may still report this socket once.
void Reactor::forget(Handle h) {
    std::lock_guard<std::mutex> lock(m_);
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].h == h) {
            entries_.erase(entries_.begin() + long(i));
            return;
        }
}

bool Reactor::watching(Handle h) const {
    std::lock_guard<std::mutex> lock(m_);
    for (const Entry& e : entries_)
        if (e.h == h) return true;
    return false;
}

// Makes one pass in three steps: copy the watch list, ask the system for the armed directions,
// then turn the answers into reports, clearing bits on the way. The assertion guards the cast
// below, since PollSlot stands in for pollfd in the header.
int Reactor::poll(int timeoutMs, const Report& report) {
    static_assert(sizeof(PollSlot) == sizeof(pollfd) && offsetof(pollfd, revents) == offsetof(PollSlot, revents));
    // Held for the whole pass, because list_ and fds_ are reused. A report must therefore not call
    // poll on the same reactor, or it would wait for itself.
    std::lock_guard<std::mutex> pollLock(pollMutex_);
    std::vector<Entry>& list = list_;
    {
        // m_ covers just the copy, so watch and forget can be called during the wait and from
        // inside a report.
        std::lock_guard<std::mutex> lock(m_);
        list.assign(entries_.begin(), entries_.end());
    }
    fds_.resize(list.size());
    pollfd* fds = reinterpret_cast<pollfd*>(fds_.data());
    for (size_t i = 0; i < list.size(); ++i) {
        const Entry& e = list[i];
        const uint8_t a = armed(e.h);
        short ev = 0;
        if (a & kClosed) {
            // reported already: nothing more from this socket
        } else if (a & kConnecting) {
            ev = POLLOUT;
        } else {
            if ((e.mask & kEvRead) && (a & kArmRead)) ev |= POLLIN | POLLRDHUP;
            if ((e.mask & kEvAccept) && (a & kArmAccept)) ev |= POLLIN;
            if ((e.mask & kEvWrite) && (a & kArmWrite)) ev |= POLLOUT;
            // A socket watched for its close but not for reads is asked about the peer's end only
            // when no unread bytes remain, so the close does not overtake the data.
            if ((e.mask & kEvClose) && !(e.mask & kEvRead) && !(e.mask & kEvAccept) && readableBytes(e.h) == 0) ev |= POLLRDHUP;
        }
        // a socket whose end was reported is left out: poll would report its hang-up forever
        fds[i] = pollfd{(a & kClosed) ? -1 : e.h, ev, 0};
    }
    int r;
    do {
        // A negative timeout means no wait here, whereas the system would take it as for ever.
        r = ::poll(fds, nfds_t(list.size()), timeoutMs < 0 ? 0 : timeoutMs);
    } while (r < 0 && errno == EINTR);
    if (r <= 0) return 0;
    int reports = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const short re = fds[i].revents;
        if (!re || fds[i].fd < 0) continue;
        const Handle h = fds[i].fd;
        const int mask = list[i].mask;
        // Read again after the wait, since another thread or an earlier report of this pass may
        // have changed the bits.
        const uint8_t a = armed(h);
        if (re & POLLNVAL) continue;
        if (a & kConnecting) {
            int err = 0;
            socklen_t n = sizeof err;
            ::getsockopt(h, SOL_SOCKET, SO_ERROR, &err, &n);
            disarm(h, kConnecting);
            const int code = err ? winsockNumber(err) : 0;
            // A failed connect counts as ended: no close report follows it.
            if (err) arm(h, kClosed);
            if (mask & kEvConnect) { report(h, kEvConnect, code); ++reports; }
            // A socket just connected can be written to, so the write report comes along at once;
            // the next one needs a blocked send first.
            if (!err && (mask & kEvWrite)) { disarm(h, kArmWrite); report(h, kEvWrite, 0); ++reports; }
            continue;
        }
        if ((mask & kEvAccept) && (re & POLLIN) && (a & kArmAccept)) {
            disarm(h, kArmAccept);
            report(h, kEvAccept, 0);
            ++reports;
            continue;
        }
        const bool hup = (re & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
        if ((re & POLLIN) && (mask & kEvRead) && (a & kArmRead)) {
            // If the peer sends 100 bytes and closes, the first pass finds 100 readable and
            // reports a read. The receive takes them and re-arms, and the next pass finds 0 and
            // reports the close. An error state gives code 10054, an orderly end 0.
            if (hup && readableBytes(h) <= 0) {
                arm(h, kClosed);
                if (mask & kEvClose) { report(h, kEvClose, (re & POLLERR) ? 10054 : 0); ++reports; }
                continue;
            }
            // Cleared before the report, because a receive inside the callback sets the bit again;
            // the other order would wipe that out and the socket would fall silent.
            disarm(h, kArmRead);
            report(h, kEvRead, 0);
            ++reports;
        } else if (hup && (mask & kEvClose) && !(re & POLLIN)) {
            // Reached when the hang-up came without readable input, as for a socket that is
            // watched for its close alone.
            arm(h, kClosed);
            report(h, kEvClose, (re & POLLERR) ? 10054 : 0);
            ++reports;
            continue;
        }
        if ((re & POLLOUT) && (mask & kEvWrite) && (a & kArmWrite)) {
            disarm(h, kArmWrite);
            report(h, kEvWrite, 0);
            ++reports;
        }
    }
    return reports;
}

}  // namespace plat::net
