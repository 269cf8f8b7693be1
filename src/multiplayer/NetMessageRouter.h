#pragma once
// The game's end of the network. Its listener turns the events of the entities this machine
// drives into messages and queues them on the player channels; every game message the
// channels deliver is applied through the registry, handed to the entity's network control,
// the multiplayer manager or the mission script, as the routing table says. Entity messages
// that arrive while the mission does not run wait for its start.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "CommTnet/PlayerChannelSet.h"

class BitPackBuffer;
class GameEventRecord;
class NetMessage;

class NetMessageRouter : public ChannelListener {
public:
    static constexpr int kDeferredLimit = 1500;
    static constexpr int kMessageBytes = 128;

    NetMessageRouter();
    ~NetMessageRouter() override;
    NetMessageRouter(const NetMessageRouter&) = delete;
    NetMessageRouter& operator=(const NetMessageRouter&) = delete;

    // Where queued messages go (the session thread's channels). Without channels the router
    // keeps what it is given, as it was given, for the caller to take (takeOutgoing).
    void setChannels(PlayerChannelSet* channels) { _channels = channels; }
    PlayerChannelSet* channels() const { return _channels; }

    // Queues the message for its destination, or for every connected player in turn when it is
    // 17 (its destination then holds the last one). A message for a player that is not
    // connected is dropped. Never applied here. The time has no effect on delivery.
    void send(NetMessage& message, double time = 0.0);
    // As above, taking ownership (direct messages built with new).
    void send(NetMessage* message, int flags, int unused);
    bool isConnected(int player) const;

    // The channels' entry: one game message the sender's connection carried.
    void receive(const uint8_t* bytes, int length, int sender) override;
    void playerAdded(int player) override;
    void localPlayerSet(int player) override;
    void playerRemoved(int player);
    // The local player left the game: players, listeners and channels cleared.
    void reset();
    // Registers the listener for the event types that leave this machine (the host also sends
    // the campaign resources).
    void resubscribe();
    // At the mission start, with the clock running: the held messages in arrival order.
    void replayDeferred();

    int localPlayer() const { return _localPlayer; }
    size_t deferredCount() const { return _deferred.size(); }
    size_t listenerCount() const { return _listenerIds.size(); }
    int receivedCount() const { return _received; }
    int droppedCount() const { return _dropped; }

    // Without channels: what send was given, oldest first; the caller owns it.
    std::vector<std::unique_ptr<NetMessage>> takeOutgoing();
    size_t outgoingCount() const { return _outgoing.size(); }

    // The listener action: the event's message, sent when this machine is the one to send it.
    void onEvent(const GameEventRecord& event);

private:
    void queue(NetMessage& message);
    void keep(NetMessage& message);
    bool decodeAndApply(BitPackBuffer& buffer, int sender);
    void removeListeners();

    struct Deferred {
        uint8_t bytes[kMessageBytes];
        int length;
        int sender;
    };

    PlayerChannelSet* _channels = nullptr;
    // Written by the comm layer's notices, read by the main thread's sends.
    std::atomic<int> _players[16];
    std::atomic<int> _localPlayer{0};
    std::vector<int> _listenerIds;
    std::vector<Deferred> _deferred;
    std::vector<std::unique_ptr<NetMessage>> _outgoing;
    int _received = 0;
    int _dropped = 0;
};

extern NetMessageRouter* theNetMessageRouter;
