/*
 * Keeps the transport's sockets in a fixed slot table and runs their events and their closing.
 * pollOnce passes what the reactor reports to dispatch, which finds the slot, calls the owner and
 * then carries out the closes deferred meanwhile. Closing goes in stages: deferClose notes a
 * handle, closeSocket tells the owner and frees the slot, and a connection's handle then lingers
 * so that its last bytes have time to leave. Lingering handles are closed from pollOnce, so
 * polling has to go on for that. The remaining functions turn socket error numbers into text.
 */
#include "CommTnet/SocketTable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/time.h"

// Takes the first free slot below _highWater and raises that mark only when there is none.
// Register a handle once: findSlot answers the first match.
bool SocketTable::registerSocket(SockHandle s, int handler, int eventSet) {
    if (s < 0) return false;
    int i = 0;
    while (i < _highWater && _slots[i].inUse) ++i;
    if (i == _highWater) {
        if (_highWater >= kSlots) return false;
        ++_highWater;
    }
    SocketSlot& slot = _slots[i];
    slot = SocketSlot{};
    slot.socket = s;
    slot.handler = handler;
    slot.eventSet = eventSet;
    slot.inUse = true;
    ++_inUse;
    return true;
}

SocketSlot* SocketTable::findSlot(SockHandle s) {
    if (s < 0) return nullptr;
    for (int i = 0; i < _highWater; ++i)
        if (_slots[i].inUse && _slots[i].socket == s) return &_slots[i];
    return nullptr;
}

// Holding clears the lowest bit of the mask, 35 to 34 and 51 to 50. Set 3 has the same mask either
// way, and an unknown set asks for no events.
int SocketTable::maskFor(int eventSet, bool hold) {
    switch (eventSet) {
    case 1: return hold ? 34 : 35;
    case 2: return hold ? 50 : 51;
    case 3: return 40;
    default: return 0;
    }
}

static bool askEvents(plat::net::Reactor& r, SockHandle s, int mask) {
    SocketApi& api = theSocketApi();
    if (!api.asyncSelect || api.asyncSelect(r, s, mask) != 0) {
        formatLastSocketError("set_wsaselect", 1, "CommTnet/my_sock", __LINE__);
        return false;
    }
    return true;
}

bool SocketTable::selectEvents(SockHandle s) {
    SocketSlot* slot = findSlot(s);
    return slot && askEvents(_reactor, s, maskFor(slot->eventSet, false));
}

bool SocketTable::holdReads(SockHandle s) {
    SocketSlot* slot = findSlot(s);
    return slot && askEvents(_reactor, s, maskFor(slot->eventSet, true));
}

void SocketTable::setEventSet(SockHandle s, int eventSet) {
    if (SocketSlot* slot = findSlot(s)) {
        slot->eventSet = eventSet;
        selectEvents(s);
    }
}

// With wait set this blocks the calling thread for 200 ms; closeLingering passes false because its
// handles have had their time.
void SocketTable::closeHandle(SockHandle s, bool wait) {
    if (s < 0) return;
    SocketApi& api = theSocketApi();
    // The wait lets what was last sent leave before the hard close resets the connection.
    if (wait) plat::time::sleepMs(200);
    const uint16_t hard[2] = {1, 0};
    if (api.setOption) api.setOption(s, sockc::kSolSocket, sockc::kSoLinger, hard, int(sizeof hard));
    if (api.close) api.close(s);
}

// Lingering handles have no slot any more, so this is the last chance to close them. Sockets still
// registered are not touched; closeAllSockets is for those.
SocketTable::~SocketTable() { finishLingering(); }

void SocketTable::finishLingering() {
    if (!_lingeringCount) return;
    const uint32_t now = plat::time::tickMs();
    int32_t wait = 0;
    // One sleep covers the whole list: with handles due in 80 and 150 ms it waits 150, capped at
    // kLingerMs. The signed difference makes an overdue handle negative instead of a huge wait.
    for (int i = 0; i < _lingeringCount; ++i) wait = std::max(wait, int32_t(_lingering[i].due - now));
    if (wait > 0) plat::time::sleepMs(uint32_t(std::min<int32_t>(wait, int32_t(kLingerMs))));
    closeLingering(0, true);
}

void SocketTable::linger(SockHandle s) {
    // A full list closes the handle here rather than losing it.
    if (_lingeringCount == kSlots) {
        closeHandle(s);
        return;
    }
    _lingering[_lingeringCount++] = Lingering{s, plat::time::tickMs() + kLingerMs};
}

void SocketTable::closeLingering(uint32_t now, bool all) {
    int kept = 0;
    for (int i = 0; i < _lingeringCount; ++i) {
        const Lingering l = _lingering[i];
        // The signed difference survives a wrap of the tick counter: now 5 and due 0xFFFFFFF0 give
        // 21, so the handle is closed. Those not yet due move down over the gaps.
        if (all || int32_t(now - l.due) >= 0) closeHandle(l.socket, false);
        else _lingering[kept++] = l;
    }
    _lingeringCount = kept;
}

void SocketTable::closeSocket(SockHandle s) {
    SocketSlot* slot = findSlot(s);
    if (!slot) return;
    if (_owner) _owner->onClosingSocket(*slot);
    // the owner's steps may have closed everything already
    if (!slot->inUse || slot->socket != s) return;
    // The reactor lets go before the handle closes, since a new socket may get the same number.
    _reactor.forget(s);
    if (slot->ownClose && _owner) {
        _owner->onOwnClose(*slot);
    } else if (!slot->ownClose) {
        // Only connections have bytes in flight; a listening or discovery socket keeps its
        // address until it is closed, so it goes as before.
        if (slot->kind != 0) linger(s);
        else closeHandle(s);
    }
    *slot = SocketSlot{};
    // _highWater stays; registerSocket finds the freed slot again. Deferred entries become -1,
    // which runDeferredCloses skips; left as they were, they could close a new socket with the
    // same number.
    --_inUse;
    // a socket that was waiting for its deferred close is gone now
    for (int i = 0; i < _deferredCount; ++i)
        if (_deferred[i] == s) _deferred[i] = -1;
}

// Unlike closeSocket this does not call onClosingSocket and puts nothing on the lingering list.
// Handles already there are waited for at the end, so the call can block.
void SocketTable::closeAllSockets() {
    for (int i = 0; i < _highWater; ++i) {
        SocketSlot& slot = _slots[i];
        if (!slot.inUse) continue;
        _reactor.forget(slot.socket);
        if (slot.ownClose) {
            if (_owner) _owner->onOwnClose(slot);
        } else {
            closeHandle(slot.socket);
        }
        slot = SocketSlot{};
    }
    _highWater = 0;
    _inUse = 0;
    _deferredCount = 0;
    finishLingering();
}

// Lets code that is still working with a connection ask for its close; dispatch carries it out
// after the owner's handler has returned. A handle is listed once.
void SocketTable::deferClose(SockHandle s) {
    if (s < 0) return;
    for (int i = 0; i < _deferredCount; ++i)
        if (_deferred[i] == s) return;
    if (_deferredCount < kSlots) _deferred[_deferredCount++] = s;
}

void SocketTable::runDeferredCloses() {
    // closeSocket's handlers may defer more; take the list as it stands first
    while (_deferredCount > 0) {
        SockHandle list[kSlots];
        const int n = _deferredCount;
        std::memcpy(list, _deferred, sizeof(SockHandle) * size_t(n));
        // Emptied before the closes, so new requests start a fresh list for the outer loop. A
        // handle that another one's handler closed meanwhile has no slot, and closeSocket returns
        // at once.
        _deferredCount = 0;
        for (int i = 0; i < n; ++i)
            if (list[i] >= 0) closeSocket(list[i]);
    }
}

bool SocketTable::setNonBlocking(SockHandle s, std::string* error) {
    uint32_t on = 1;
    SocketApi& api = theSocketApi();
    if (api.ioctl && api.ioctl(s, sockc::kFionbio, &on) == 0) return true;
    const char* t = formatLastSocketError("ioctl", 1, "CommTnet/my_sock", __LINE__);
    if (error) *error = t;
    return false;
}

bool SocketTable::ensureBuffers(SockHandle s, std::string* error) {
    SocketApi& api = theSocketApi();
    for (int name : {sockc::kSoRcvBuf, sockc::kSoSndBuf}) {
        int bytes = 0, size = int(sizeof bytes);
        if (!api.getOption || api.getOption(s, sockc::kSolSocket, name, &bytes, &size) != 0) {
            const char* t = formatLastSocketError("getsocketopt()", 1, "CommTnet/my_sock", __LINE__);
            if (error) *error = t;
            return false;
        }
        // Raises small buffers without shrinking large ones: 4096 becomes 8192, 65536 stays.
        if (bytes < 8192) {
            bytes = 8192;
            if (!api.setOption || api.setOption(s, sockc::kSolSocket, name, &bytes, int(sizeof bytes)) != 0) {
                const char* t = formatLastSocketError("setsocketopt()", 1, "CommTnet/my_sock", __LINE__);
                if (error) *error = t;
                return false;
            }
        }
    }
    return true;
}

// Remainders of 27 to 53 keep the period; smaller ones drop to one below the multiple of 54. So
// 100 (remainder 46) stays, 120 (remainder 12) becomes 107, and 10 becomes -1, which startTimer
// raises to 1.
int SocketTable::timerPeriod(int p) {
    const int r = p % 54;
    return r > 26 ? p : p - r - 1;
}

void SocketTable::startTimer(int periodMs, uint32_t now) {
    _period = timerPeriod(periodMs);
    if (_period < 1) _period = 1;
    _nextTick = now + uint32_t(_period);
    _timerOn = true;
}

int SocketTable::dispatch(int message, uintptr_t wparam, intptr_t lparam) {
    if (message == kMessageSocket) {
        const SockHandle s = SockHandle(wparam);
        // The low 16 bits carry the event, the next 16 the error, as pollOnce packs them: event 1
        // with error 10054 is 0x27460001.
        const int event = int(lparam & 0xFFFF), error = int((lparam >> 16) & 0xFFFF);
        if (SocketSlot* slot = findSlot(s); slot && _owner) _owner->onSocketEvent(slot->handler, s, event, error, *slot);
        runDeferredCloses();
    } else if (message == kMessageTimer && wparam == 1) {
        if (_owner) _owner->onTimerTick();
        runDeferredCloses();
    }
    return 0;
}

int SocketTable::pollOnce(int timeoutMs) {
    if (_lingeringCount) closeLingering(plat::time::tickMs());
    return _reactor.poll(timeoutMs, [this](SockHandle s, int event, int error) {
        dispatch(kMessageSocket, uintptr_t(s), intptr_t(event | (error << 16)));
    });
}

std::string socketErrorText(int n) {
    struct Named { int n; const char* t; };
    static const Named names[] = {
        {10004, "WSAEINTR"}, {10009, "Bad SOCKET"}, {10013, "WSAEACCES"}, {10014, "WSAEFAULT"},
        {10022, "WSAEINVAL"}, {10024, "No more file descriptors are available"}, {10035, "WSAEWOULDBLOCK"},
        {10036, "A blocking Windows Sockets operation is in progress"}, {10037, "WSAEALREADY"},
        {10038, "WSAENOTSOCK"}, {10039, "A destination address is required. (WSAEDESTADDRREQ)"},
        {10040, "WSAEMSGSIZE"}, {10041, "The specified protocol is the wrong type for this socket."},
        {10042, "WSAENOPROTOOPT"}, {10043, "Protocol not supported"},
        {10044, "The specified socket type is not supported in this address family."},
        {10045, "WSAEOPNOTSUPP"}, {10046, "WSAEPFNOSUPPORT"},
        {10047, "The specified address family is not supported"},
        {10048, "Requested IPX socket or TCP port is already in use"},
        {10049, "The specified address is not available from the local machine. (WSAEADDRNOTAVAIL)"},
        {10050, "Network subsystem has failed"},
        {10051, "The network can't be reached from this host at this time. (WSAENETUNREACH)"},
        {10052, "WSAENETRESET"}, {10053, "WSAECONNABORTED"}, {10054, "WSAECONNRESET"},
        {10055, "No buffer space is available.  The socket cannot be created"},
        {10056, "The socket is already connected. (WSAEISCONN)"}, {10057, "WSAENOTCONN"}, {10058, "WSAESHUTDOWN"},
        {10059, "WSAETOOMANYREFS"},
        {10060, "Attempt to connect timed out without establishing a connection. (WSAETIMEDOUT)"},
        {10061, "The attempt to connect was forcefully rejected. (WSAECONNREFUSED)"}, {10062, "WSAELOOP"},
        {10063, "WSAENAMETOOLONG"}, {10064, "WSAEHOSTDOWN"},
        {10065, "The host can't be reached from this network at this time. (WSAEHOSTUNREACH)"},
        {10066, "WSAENOTEMPTY"}, {10067, "WSAEPROCLIM"}, {10068, "WSAEUSERS"}, {10069, "WSAEDQUOT"},
        {10070, "WSAESTALE"}, {10071, "WSAEREMOTE"}, {10091, "WSASYSNOTREADY"}, {10092, "WSAVERNOTSUPPORTED"},
        {10093, "WSANOTINITIALISED"}, {10101, "WSAEDISCON"}, {11001, "WSAHOST_NOT_FOUND"},
        {11002, "WSATRY_AGAIN"}, {11003, "WSANO_RECOVERY"}, {11004, "WSANO_DATA"},
    };
    for (const Named& e : names)
        if (e.n == n) return e.t;
    char t[64];
    // Numbers inside the two ranges without a table entry come out bare, 10005 as "10005"; outside
    // them, 9999 gives "Unknown socket error number 9999".
    if ((n >= 10000 && n <= 10101) || (n >= 11001 && n <= 11004)) std::snprintf(t, sizeof t, "%d", n);
    else std::snprintf(t, sizeof t, "Unknown socket error number %d", n);
    return t;
}

const char* formatSocketError(int number, const char* text, int severity, const char* source, int line) {
    static const char* const severities[] = {"Warning", "Error", "Fatal Error", "Internal Error",
                                             "Fatal Internal Error", "Bad Error Severity level"};
    // The answer points into this buffer, so it holds until the next call on the same thread;
    // ensureBuffers copies it at once. Longer text is cut to 255 characters.
    thread_local char buffer[256];
    if (severity < 0 || severity > 4) severity = 5;
    const std::string e = socketErrorText(number);
    if (!text) text = "";
    // Source, line and number appear at the two internal severities only; severity 1 with "ioctl"
    // and 10022 reads "Error: ioctl: WSAEINVAL".
    if (severity == 3 || severity == 4)
        std::snprintf(buffer, sizeof buffer, "%s: %s:%d : %s: (%d)%s", severities[severity], source ? source : "", line,
                      text, number, e.c_str());
    else
        std::snprintf(buffer, sizeof buffer, "%s: %s: %s", severities[severity], text, e.c_str());
    return buffer;
}

const char* formatLastSocketError(const char* text, int severity, const char* source, int line) {
    SocketApi& api = theSocketApi();
    // Call this before another socket call can replace the error number. Without a getLastError
    // entry the number is 0.
    return formatSocketError(api.getLastError ? api.getLastError() : 0, text, severity, source, line);
}
