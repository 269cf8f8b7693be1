/*
 * Puts plat::net behind a table of function pointers shaped like Windows Sockets calls. The
 * adapters map option names and commands to plat::net calls and set a Winsock error number for
 * those they do not support. theSocketApi hands out the one table, filled on first use;
 * startSocketApi checks the version and sets the flags, and stopSocketApi clears them.
 */
#include "CommTnet/SocketApi.h"

#include <cstdio>
#include <cstring>

namespace {
namespace n = plat::net;

int pStartup(uint16_t, uint16_t* found) {
    if (found) *found = 0x0101;
    return 0;
}
int pCleanup() { return 0; }
int pLastError() { return n::lastError(); }
uint32_t pInetAddr(const char* t) { return n::parseDotted(t); }
SockHandle pSocket(int family, int kind, int) {
    if (family != sockc::kAfInet) {
        n::setLastError(10047);
        return n::kInvalid;
    }
    // A kind other than kDgram opens a TCP socket; the protocol argument is not looked at.
    return n::open(kind == sockc::kDgram ? n::Kind::Udp : n::Kind::Tcp);
}
int pBind(SockHandle h, const SockAddr& a) { return n::bind(h, a); }
int pConnect(SockHandle h, const SockAddr& a) { return n::connect(h, a); }
int pIoctl(SockHandle h, long command, uint32_t* argument) {
    if (command == sockc::kFionbio && argument) return n::setNonBlocking(h, *argument != 0);
    n::setLastError(10022);
    return n::kError;
}
int pSetOption(SockHandle h, int level, int name, const void* value, int size) {
    if (level != sockc::kSolSocket || !value) {
        n::setLastError(10042);
        return n::kError;
    }
    switch (name) {
    case sockc::kSoReuseAddr: return n::setReuseAddress(h);
    case sockc::kSoBroadcast: return n::setBroadcast(h, *static_cast<const int*>(value) != 0);
    case sockc::kSoRcvBuf: return n::setBufferSize(h, false, *static_cast<const int*>(value));
    case sockc::kSoSndBuf: return n::setBufferSize(h, true, *static_cast<const int*>(value));
    case sockc::kSoLinger: {
        if (size < int(2 * sizeof(uint16_t))) break;
        const uint16_t* l = static_cast<const uint16_t*>(value);
        // The pair is on/off, then the time. {1, 0}, which closeHandle passes, selects the hard
        // close; other pairs such as {0, 0} go to setNoLinger.
        return l[0] && !l[1] ? n::setHardClose(h) : n::setNoLinger(h);
    }
    default: break;
    }
    n::setLastError(10042);
    return n::kError;
}
int pGetOption(SockHandle h, int level, int name, void* value, int* size) {
    if (level != sockc::kSolSocket || !value || !size || *size < int(sizeof(int)) ||
        (name != sockc::kSoRcvBuf && name != sockc::kSoSndBuf)) {
        n::setLastError(10042);
        return n::kError;
    }
    int bytes = 0;
    if (n::bufferSize(h, name == sockc::kSoSndBuf, bytes) != 0) return n::kError;
    std::memcpy(value, &bytes, sizeof bytes);
    *size = int(sizeof bytes);
    return 0;
}
int pClose(SockHandle h) { return n::close(h); }
// The flags argument is dropped in this call and in the three after it.
int pRecv(SockHandle h, void* b, int c, int) { return n::receive(h, b, c); }
int pRecvFrom(SockHandle h, void* b, int c, int, SockAddr* from) { return n::receiveFrom(h, b, c, from); }
int pSend(SockHandle h, const void* d, int c, int) { return n::send(h, d, c); }
int pSendTo(SockHandle h, const void* d, int c, int, const SockAddr& to) { return n::sendTo(h, d, c, to); }
int pListen(SockHandle h, int backlog) { return n::listen(h, backlog); }
SockHandle pAccept(SockHandle h, SockAddr* peer) { return n::accept(h, peer); }
int pHostName(char* out, int capacity) { return n::hostName(out, capacity); }
int pHostAddresses(const char*, uint32_t* out, int max) { return n::ownAddresses(out, max); }
uint32_t pNtohl(uint32_t v) { return __builtin_bswap32(v); }
uint16_t pHtons(uint16_t v) { return n::hostToNet16(v); }
int pSockName(SockHandle h, SockAddr* a) { return a ? n::localAddress(h, *a) : n::kError; }
int pSelect(SockHandle h, int seconds, bool write) { return write ? n::waitWritable(h, seconds) : n::waitReadable(h, seconds); }
int pAsyncSelect(n::Reactor& r, SockHandle h, int mask) {
    // The answer is fixed at 0, so askEvents can fail only with a swapped or empty entry.
    r.watch(h, mask);
    return 0;
}
}  // namespace

SocketApi SocketApi::platform() {
    // Filled by position, so the order must match the members of SocketApi. Swapping two entries
    // of one type, such as pBind and pConnect, would still compile and call the wrong function.
    SocketApi a{pStartup, pCleanup, pLastError, pInetAddr, pSocket, pBind, pConnect, pIoctl, pSetOption,
                pGetOption, pClose, pRecv, pRecvFrom, pSend, pSendTo, pListen, pAccept, pHostName,
                pHostAddresses, pNtohl, pHtons, pSockName, pSelect, pAsyncSelect};
    return a;
}

SocketApi& theSocketApi() {
    // Handed out by reference, so a swapped entry takes effect for later calls through the table.
    static SocketApi api = SocketApi::platform();
    return api;
}

bool startSocketApi(std::string& errorText) {
    SocketApi& api = theSocketApi();
    // Starts are not counted: a second start does nothing, and one stop ends the table for all its
    // users.
    if (api.started) return true;
    api.bound = true;
    uint16_t found = 0;
    const int r = api.startup ? api.startup(0x0101, &found) : -1;
    // The low byte is the major version: 0x0101 reads as 1.1, 0x0002 as 2.0. The test below
    // refuses 0.x and 1.0 and lets both of these pass.
    const int major = r == 0 ? (found & 0xFF) : 0, minor = r == 0 ? (found >> 8) : 0;
    if (r != 0 || major == 0 || (major == 1 && minor == 0)) {
        char text[500];
        std::snprintf(text, sizeof text, "Needed Windows Sockets version 1.1 \nFound %s with version %d.%d \n",
                      "wsock32.dll", major, minor);
        errorText = text;
        api.bound = false;
        return false;
    }
    api.started = true;
    return true;
}

void stopSocketApi() {
    SocketApi& api = theSocketApi();
    // Cleanup needs a successful start before it, so a repeated stop does not run it twice.
    if (api.started && api.cleanup) api.cleanup();
    api.started = false;
    api.bound = false;
}
