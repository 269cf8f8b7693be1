#pragma once
// The network session and its thread; owns the player channels and the communication object.
// The thread sends and receives game units; the main loop keeps the connection alive.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "CommTnet/CommTnet.h"
#include "CommTnet/PlayerChannelSet.h"
#include "platform/thread.h"

class NetSessionThread {
public:
    NetSessionThread();
    explicit NetSessionThread(std::unique_ptr<PlayerChannelSet> channels, std::unique_ptr<CommTnet> comm = nullptr);
    ~NetSessionThread();
    NetSessionThread(const NetSessionThread&) = delete;
    NetSessionThread& operator=(const NetSessionThread&) = delete;

    // The simulation clock's set and get operations, handed to the player channels.
    void setTimeCallbacks(PlayerChannelSet::ClockSetFn set, PlayerChannelSet::ClockGetFn get);
    PlayerChannelSet& channels() { return *_channels; }
    CommTnet& comm() { return *_comm; }
    // Every call into the communication object from outside the session thread holds it.
    std::recursive_mutex& commLock() { return _commLock; }

    void start();
    void stop();
    bool running() const { return _thread.running(); }
    // A session is open: the communication object was started for a protocol.
    bool isSessionActive() const { return _sessionActive; }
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
    int protocolCode() const { return _comm->protocol() == MP_NET_SPX_PLAY ? 2 : 3; }

    bool queueSend(const uint8_t* data, int length, int player, int flag);
    int localPlayerCount();
    int localPlayerNumber();
    std::string localAddressText();
    void routeSocketMessage(int message, uintptr_t wparam, intptr_t lparam);
    bool joinFailed();
    int joinRemoteIpTimeout() const { return _comm->settings().joinRemoteIpTimeout; }
    void removePlayer(int player);
    void storeSessionRow(int row, const SessionRow& r);
    uint32_t flushPeriodMs() const { return _flushPeriod; }
    bool autoJoin() const { return _autoJoin; }
    bool ipxProbe() const { return _ipxProbe; }

    // Posts a message to the session thread; false when it does not run or its queue is full.
    bool post(const ThreadMessage& m);
    // How long the last stop waited for its thread, and whether it had to be left behind.
    uint32_t lastStopMs() const { return _lastStopMs; }
    bool lastStopDetached() const { return _lastStopDetached; }

private:
    void run();
    void pumpTransport(int timeoutMs);

    std::unique_ptr<PlayerChannelSet> _channels;
    std::unique_ptr<CommTnet> _comm;
    std::recursive_mutex _commLock;
    plat::thread::Thread _thread;
    std::mutex _queueMutex;
    std::condition_variable _queueReady;
    std::deque<ThreadMessage> _queue;
    std::atomic<bool> _stopFlag{false};
    bool _ipxProbe = false;
    bool _autoJoin = false;
    std::string _directText;
    uint32_t _flushPeriod = 200;
    bool _sessionActive = false;
    uint32_t _lastKeepAlive = 0;
    int _keepAlives = 0;
    std::function<bool()> _gameLaunched;
    uint32_t _lastStopMs = 0;
    bool _lastStopDetached = false;
};

extern NetSessionThread* theNetSessionThread;
