#pragma once
// Routes game messages between the simulation and the network. Messages that arrive before the
// mission starts are kept and applied at the start.
#include <memory>
#include <vector>

class NetMessage;

class NetMessageRouter {
public:
    NetMessageRouter();
    ~NetMessageRouter();
    NetMessageRouter(const NetMessageRouter&) = delete;
    NetMessageRouter& operator=(const NetMessageRouter&) = delete;

    // Keeps a message for the mission start; takes ownership.
    void defer(NetMessage* message);
    // Applies the kept messages in arrival order and drops them.
    void replayDeferred();
    size_t deferredCount() const { return _deferred.size(); }

private:
    std::vector<std::unique_ptr<NetMessage>> _deferred;
};

extern NetMessageRouter* theNetMessageRouter;
