#pragma once
// Routes game messages between the simulation and the network. Messages that arrive before the
// mission starts are kept and applied at the start.
#include <memory>
#include <vector>

#include "CommTnet/PlayerChannelSet.h"

class NetMessage;

class NetMessageRouter : public ChannelListener {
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

    // Hands a message to the other players (destination 17: everyone); takes ownership. The
    // session thread takes the queued messages; without a session they wait in the queue.
    void send(NetMessage* message, int flags, int unused);
    // The queued outgoing messages, oldest first; the caller owns them.
    std::vector<std::unique_ptr<NetMessage>> takeOutgoing();
    size_t outgoingCount() const { return _outgoing.size(); }

    // From the player channels: a message the sender's connection carried (its sender field
    // is that player's), decoded and applied; players joining and leaving, the local player.
    void receive(const uint8_t* bytes, int length, int sender) override;
    void playerAdded(int player) override;
    void localPlayerSet(int player) override;
    void playerRemoved(int player);
    int receivedCount() const { return _received; }

private:
    std::vector<std::unique_ptr<NetMessage>> _deferred;
    std::vector<std::unique_ptr<NetMessage>> _outgoing;
    int _received = 0;
};

extern NetMessageRouter* theNetMessageRouter;
