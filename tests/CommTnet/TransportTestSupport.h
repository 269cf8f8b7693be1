#pragma once
// Loopback socket pairs and a socket entry table that short-changes or fails on purpose.
#include <cstring>
#include <vector>

#include "CommTnet/SocketApi.h"
#include "platform/net.h"
#include "platform/time.h"

namespace transport_test {

// Connected TCP pair on 127.0.0.1: ours non-blocking, theirs blocking with a receive time-out.
struct SocketPair {
    plat::net::Handle ours = -1, theirs = -1;
    SocketPair() {
        namespace n = plat::net;
        n::Handle l = n::open(n::Kind::Tcp);
        n::Address a{0, n::parseDotted("127.0.0.1")};
        n::bind(l, a);
        n::listen(l, 1);
        n::localAddress(l, a);
        theirs = n::open(n::Kind::Tcp);
        n::connect(theirs, a);
        ours = n::accept(l, nullptr);
        n::close(l);
        n::setNonBlocking(ours, true);
        n::setReceiveTimeout(theirs, 2000);
    }
    ~SocketPair() {
        plat::net::close(ours);
        plat::net::close(theirs);
    }
    // Reads exactly n bytes on the far side (or fewer on time-out).
    std::vector<uint8_t> read(int n) {
        std::vector<uint8_t> b(static_cast<size_t>(n));
        int got = 0;
        while (got < n) {
            const int r = plat::net::receive(theirs, b.data() + got, n - got);
            if (r <= 0) break;
            got += r;
        }
        b.resize(size_t(got));
        return b;
    }
    void write(const void* d, int n) { plat::net::send(theirs, d, n); }
};

// Faults injected into the process-wide entry table; the real entries come back at the end.
struct Faults {
    static inline int sendLimit = 0;       // at most this many bytes per send (0: no limit)
    static inline bool sendBlocks = false;  // every send answers WOULDBLOCK
    static inline int recvLimit = 0;
    static inline int sends = 0;

    SocketApi saved;
    Faults() : saved(theSocketApi()) {
        sendLimit = 0, sendBlocks = false, recvLimit = 0, sends = 0;
        theSocketApi().send = [](SockHandle h, const void* d, int c, int f) {
            ++sends;
            if (sendBlocks) {
                plat::net::setLastError(plat::net::kWouldBlock);
                return -1;
            }
            return SocketApi::platform().send(h, d, sendLimit && c > sendLimit ? sendLimit : c, f);
        };
        theSocketApi().recv = [](SockHandle h, void* b, int c, int f) {
            return SocketApi::platform().recv(h, b, recvLimit && c > recvLimit ? recvLimit : c, f);
        };
    }
    ~Faults() {
        const bool started = theSocketApi().started;
        theSocketApi() = saved;
        theSocketApi().started = started;
    }
};

struct VirtualClock {
    VirtualClock() { plat::time::useVirtualClock(true); }
    ~VirtualClock() { plat::time::useVirtualClock(false); }
};

}  // namespace transport_test
