#pragma once
// The network session and its thread; owns the player channels.
#include <memory>

#include "CommTnet/PlayerChannelSet.h"

class NetSessionThread {
public:
    NetSessionThread();
    explicit NetSessionThread(std::unique_ptr<PlayerChannelSet> channels);
    ~NetSessionThread();
    NetSessionThread(const NetSessionThread&) = delete;
    NetSessionThread& operator=(const NetSessionThread&) = delete;

    // The simulation clock's set and get operations, handed to the player channels.
    void setTimeCallbacks(PlayerChannelSet::ClockSetFn set, PlayerChannelSet::ClockGetFn get);
    PlayerChannelSet& channels() { return *_channels; }
    void stop();
    // A session is open on the thread; its keep-alive runs once per main-loop pass.
    bool isSessionActive() const { return _sessionActive; }
    void setSessionActive(bool on) { _sessionActive = on; }
    void keepAlive() { ++_keepAlives; }
    int keepAliveCount() const { return _keepAlives; }

private:
    std::unique_ptr<PlayerChannelSet> _channels;
    bool _sessionActive = false;
    int _keepAlives = 0;
};

extern NetSessionThread* theNetSessionThread;
