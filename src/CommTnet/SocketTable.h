#pragma once
// Every socket the transport has open, with the handler of its events; asks for the events,
// dispatches reports and timer ticks, closes sockets in a deferred and orderly way, and turns
// socket error numbers into texts.
#include <cstdint>
#include <string>

#include "CommTnet/NetAddress.h"
#include "CommTnet/SocketApi.h"

// Partial frame of a handshake connection, kept between reads.
struct PendingFrame {
    uint8_t bytes[1028];
    int have = 0;
    uint32_t since = 0;
};

struct SocketSlot {
    int32_t player = -1;
    int retries = 0;
    uint32_t deadline = 0;  // tick ms, 0 none
    SockHandle socket = -1;
    int role = 0;           // 1 the host's connection, 2 another player's
    int kind = 0;           // 1 player connection, 2 session information
    int eventSet = 0;       // 1 datagram, 2 stream, 3 listening, 4 quiet
    bool inUse = false;
    int handler = 0;        // the owner's handler number
    bool retrying = false;
    bool ownClose = false;  // the owner closes it itself
    NetAddress far;
    PendingFrame pending;
};

// What the table calls back: the handler of a socket's events, the timer's work, and the
// player-related steps of a full close.
class SocketOwner {
public:
    virtual ~SocketOwner() = default;
    virtual void onSocketEvent(int handler, SockHandle socket, int event, int error, SocketSlot& slot) = 0;
    virtual void onTimerTick() = 0;
    virtual void onClosingSocket(SocketSlot& slot) = 0;
    virtual void onOwnClose(SocketSlot&) {}
};

class SocketTable {
public:
    static constexpr int kSlots = 64;
    static constexpr int kTasks = 3;
    static constexpr int kMessageSocket = 1225;
    static constexpr int kMessageTimer = 275;

    explicit SocketTable(SocketOwner* owner = nullptr) : _owner(owner) {}
    void setOwner(SocketOwner* o) { _owner = o; }
    plat::net::Reactor& reactor() { return _reactor; }

    bool registerSocket(SockHandle s, int handler, int eventSet);
    SocketSlot* findSlot(SockHandle s);
    SocketSlot& slot(int i) { return _slots[i]; }
    int highWater() const { return _highWater; }
    int inUse() const { return _inUse; }

    // Full mask, or the mask without reads (listening and quiet sockets keep theirs).
    static int maskFor(int eventSet, bool holdReads);
    bool selectEvents(SockHandle s);
    bool holdReads(SockHandle s);
    void setEventSet(SockHandle s, int eventSet);

    // The standard close: 200 ms, a hard close, closesocket.
    static void closeHandle(SockHandle s, bool wait = true);
    // A table's connections take their 200 ms after they leave the table, without holding up the
    // thread that pumps it (one stalled pass per closed connection stalled the whole session):
    // the hard close comes at the first poll once the time is up, or with the table's end.
    static constexpr uint32_t kLingerMs = 200;
    void closeLingering(uint32_t now, bool all = false);
    int lingeringCount() const { return _lingeringCount; }
    // Waits out what is left of the latest linger, then closes them all.
    void finishLingering();
    ~SocketTable();
    void closeSocket(SockHandle s);
    void closeAllSockets();
    void deferClose(SockHandle s);
    void runDeferredCloses();
    int deferredCount() const { return _deferredCount; }

    static bool setNonBlocking(SockHandle s, std::string* error = nullptr);
    static bool ensureBuffers(SockHandle s, std::string* error = nullptr);

    // Period asked of the timer for p: p when p mod 54 > 26, else p - p mod 54 - 1.
    static int timerPeriod(int periodMs);
    void startTimer(int periodMs, uint32_t now);
    void stopTimer() { _timerOn = false; }
    bool timerRunning() const { return _timerOn; }
    int period() const { return _period; }
    // The next tick is due.
    bool timerDue(uint32_t now) const { return _timerOn && int32_t(now - _nextTick) >= 0; }
    void timerFired(uint32_t now) { _nextTick = now + uint32_t(_period); }

    void activateTask(int n) { if (n >= 0 && n < kTasks) _tasks[n] = true; }
    void deactivateTask(int n) { if (n >= 0 && n < kTasks) _tasks[n] = false; }
    void deactivateAllTasks() { for (bool& t : _tasks) t = false; }
    bool taskActive(int n) const { return n >= 0 && n < kTasks && _tasks[n]; }

    // Socket reports (1225: wparam socket, lparam event | error << 16) and timer ticks (275).
    int dispatch(int message, uintptr_t wparam, intptr_t lparam);

    // Polls the sockets and dispatches each report; answers the number of reports.
    int pollOnce(int timeoutMs);

private:
    SocketOwner* _owner;
    plat::net::Reactor _reactor;
    SocketSlot _slots[kSlots];
    int _highWater = 0;
    int _inUse = 0;
    SockHandle _deferred[kSlots];
    int _deferredCount = 0;
    struct Lingering {
        SockHandle socket;
        uint32_t due;
    };
    Lingering _lingering[kSlots];
    int _lingeringCount = 0;
    void linger(SockHandle s);
    bool _tasks[kTasks] = {};
    bool _timerOn = false;
    int _period = 100;
    uint32_t _nextTick = 0;
};

// Error texts: the WinSock constant name, a sentence, the number itself, or "Unknown socket
// error number %d".
std::string socketErrorText(int number);
// "%s: %s: %s" (severity, caller's text, error text), with the source and line for
// severities 3 and 4. The result lives in one shared buffer of 256 characters.
const char* formatSocketError(int number, const char* text, int severity, const char* source, int line);
const char* formatLastSocketError(const char* text, int severity, const char* source, int line);
