#pragma once
// The network session and its thread; owns the player channels and the communication object.
// The thread sends and receives game units; the main loop keeps the connection alive.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CommTnet/CommTnet.h"
#include "CommTnet/PlayerChannelSet.h"
#include "platform/thread.h"

// The session thread's queue: a ring whose room is made once, so that the frame's posts
// allocate nothing.
class ThreadMessageRing {
public:
    explicit ThreadMessageRing(size_t room) : _slots(room) {}
    bool empty() const { return _count == 0; }
    size_t size() const { return _count; }
    // False when the ring is full.
    bool push_back(const ThreadMessage& m);
    const ThreadMessage& front() const { return _slots[_head]; }
    void pop_front();
    void clear() { _head = _count = 0; }
    // Moves the messages of one number to out, in order; the others keep theirs.
    void takeOut(int message, std::vector<ThreadMessage>& out);

private:
    std::vector<ThreadMessage> _slots;
    size_t _head = 0, _count = 0;
};

class NetSessionThread {
public:
    NetSessionThread();
    explicit NetSessionThread(std::unique_ptr<PlayerChannelSet> channels, std::unique_ptr<CommTnet> comm = nullptr);
    ~NetSessionThread();
    NetSessionThread(const NetSessionThread&) = delete;
    NetSessionThread& operator=(const NetSessionThread&) = delete;

    // The simulation clock's set and get operations, handed to the player channels.
    void setTimeCallbacks(PlayerChannelSet::ClockSetFn set, PlayerChannelSet::ClockGetFn get);
    PlayerChannelSet& channels() { return *_core->channels; }
    CommTnet& comm() { return *_core->comm; }
    // Every call into the communication object from outside the session thread holds it.
    std::recursive_mutex& commLock() { return _core->commLock; }

    void start();
    void stop();
    bool running() const { return _thread.running(); }
    // A session is open: the communication object was started for a protocol.
    bool isSessionActive() const { return _core->sessionActive; }
    void keepAlive();
    int keepAliveCount() const { return _keepAlives; }
    // The game manager's launched flag, read by the keep-alive.
    void setGameLaunchedQuery(std::function<bool()> q) { _gameLaunched = std::move(q); }

    void endSession();
    bool initComm(int code);
    bool createSession(const char* name);
    bool startHosting();
    bool joinSession(int row);
    bool joinByAddress(const char* text);
    bool joinDirect(const char* text);
    int listSessions(SessionRow* out, int capacity);
    bool isProtocolAvailable(int code);
    void setSessionClosed(bool closed);
    int protocolCode() const { return _core->comm->protocol() == MP_NET_SPX_PLAY ? 2 : 3; }

    bool queueSend(const uint8_t* data, int length, int player, int flag);
    int localPlayerCount();
    int localPlayerNumber();
    std::string localAddressText();
    void routeSocketMessage(int message, uintptr_t wparam, intptr_t lparam);
    bool joinFailed();
    int joinRemoteIpTimeout() const { return _core->comm->settings().joinRemoteIpTimeout; }
    void removePlayer(int player);
    void storeSessionRow(int row, const SessionRow& r);
    uint32_t flushPeriodMs() const { return _flushPeriod; }
    bool autoJoin() const { return _core->autoJoin; }
    bool ipxProbe() const { return _ipxProbe; }

    // Posts a message to the session thread; false when it does not run or its queue is full.
    bool post(const ThreadMessage& m);
    // How long the last stop waited for its thread, and whether it had to be left behind.
    uint32_t lastStopMs() const { return _lastStopMs; }
    bool lastStopDetached() const { return _lastStopDetached; }

private:
    // Everything the session thread touches, owned with it: a thread left running by a stop
    // keeps all of it alive until it ends, so its late exit touches nothing freed. The
    // callbacks the channels and the communication object were given reach the core alone.
    struct Core {
        std::unique_ptr<PlayerChannelSet> channels;
        std::unique_ptr<CommTnet> comm;
        std::recursive_mutex commLock;
        std::mutex queueMutex;
        std::condition_variable queueReady;
        // Posts beyond the limit are refused; the room above it is the stop's.
        static constexpr size_t kQueueLimit = 4096;
        ThreadMessageRing queue{kQueueLimit + 8};
        std::atomic<bool> stopFlag{false};
        std::atomic<bool> live{false};  // the thread runs: from start until its loop ends
        std::atomic<bool> sessionActive{false};
        std::atomic<bool> autoJoin{false};
        // Which of a thread left behind and its stop comes last: that one ends the session
        // (0 neither yet, 1 the thread has ended, 2 the stop has left it).
        std::atomic<int> handOver{0};
        bool post(const ThreadMessage& m);
        // Sends what the game queued for the thread at once: the last words of a session
        // (a leave's command) are queued just before the connections close.
        void deliverQueuedSends();
        void endSession();
        void shutDown();
        void run();
        void pump(int timeoutMs);
    };

    std::shared_ptr<Core> _core;
    plat::thread::Thread _thread;
    bool _ipxProbe = false;
    std::string _directText;
    uint32_t _flushPeriod = 200;
    uint32_t _lastKeepAlive = 0;
    int _keepAlives = 0;
    std::function<bool()> _gameLaunched;
    uint32_t _lastStopMs = 0;
    bool _lastStopDetached = false;
    static std::atomic<int> s_lateThreads;

public:
    // Session threads left running by a stop that have not ended yet.
    static int lateThreads() { return s_lateThreads.load(); }
};

extern NetSessionThread* theNetSessionThread;
