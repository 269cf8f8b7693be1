#include "platform/net.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plat::net {
namespace {

thread_local int t_lastError = 0;

int winsockNumber(int e) {
    switch (e) {
    case 0: return 0;
    case EINTR: return 10004;
    case EACCES: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE: return 10024;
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

int fail() {
    t_lastError = winsockNumber(errno);
    return kError;
}

sockaddr_in toSystem(const Address& a) {
    sockaddr_in s{};
    s.sin_family = AF_INET;
    s.sin_port = a.port;
    s.sin_addr.s_addr = a.addr;
    return s;
}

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

Handle open(Kind kind) {
    const Handle h = kind == Kind::Tcp ? ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP)
                                       : ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (h < 0) fail();
    return h < 0 ? kInvalid : h;
}

int close(Handle& h) {
    if (h == kInvalid) return 0;
    const Handle old = h;
    h = kInvalid;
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
    return r == 0 ? 0 : fail();
}

int listen(Handle h, int backlog) { return ::listen(h, backlog) == 0 ? 0 : fail(); }

Handle accept(Handle h, Address* peer) {
    sockaddr_in s{};
    socklen_t n = sizeof s;
    const Handle c = ::accept4(h, reinterpret_cast<sockaddr*>(&s), &n, SOCK_CLOEXEC);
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

int send(Handle h, const void* data, int count) {
    const ssize_t r = ::send(h, data, size_t(count < 0 ? 0 : count), MSG_NOSIGNAL);
    return r < 0 ? fail() : int(r);
}

int receive(Handle h, void* buffer, int capacity) {
    const ssize_t r = ::recv(h, buffer, size_t(capacity < 0 ? 0 : capacity), 0);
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

int setNoLinger(Handle h) {
    const linger l{0, 0};
    return option(h, SOL_SOCKET, SO_LINGER, &l, sizeof l);
}

int setNoDelay(Handle h) {
    const int one = 1;
    return option(h, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

int setReuseAddress(Handle h) {
    const int one = 1;
    return option(h, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
}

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
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const int r = ::getaddrinfo(name, nullptr, &hints, &list);
    if (r != 0) {
        setLastError(r == EAI_AGAIN ? 11002 : r == EAI_FAIL ? 11003 : r == EAI_NODATA ? 11004 : 11001);
        return out;
    }
    for (const addrinfo* a = list; a; a = a->ai_next)
        if (a->ai_family == AF_INET) out.push_back(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr);
    ::freeaddrinfo(list);
    if (out.empty()) setLastError(11004);
    return out;
}

int connectWithin(Handle h, const Address& a, int seconds) {
    const int flags = ::fcntl(h, F_GETFL);
    if (flags < 0 || ::fcntl(h, F_SETFL, flags | O_NONBLOCK) < 0) return fail();
    const sockaddr_in s = toSystem(a);
    int r = ::connect(h, reinterpret_cast<const sockaddr*>(&s), sizeof s);
    int error = r == 0 ? 0 : errno;
    if (r != 0 && errno == EINPROGRESS) {
        pollfd p{h, POLLOUT, 0};
        do {
            r = ::poll(&p, 1, seconds * 1000);
        } while (r < 0 && errno == EINTR);
        if (r == 0) error = ETIMEDOUT;
        else if (r < 0) error = errno;
        else {
            socklen_t n = sizeof error;
            if (::getsockopt(h, SOL_SOCKET, SO_ERROR, &error, &n) != 0) error = errno;
        }
    }
    ::fcntl(h, F_SETFL, flags);
    if (error == 0) return 0;
    errno = error;
    return fail();
}

int setSendTimeout(Handle h, int milliseconds) {
    const timeval tv{milliseconds / 1000, (milliseconds % 1000) * 1000};
    return option(h, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

}  // namespace plat::net
