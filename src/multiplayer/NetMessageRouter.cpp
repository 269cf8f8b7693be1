#include "multiplayer/NetMessageRouter.h"

#include "kernel/BitPackBuffer.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "multiplayer/NetMessage.h"
#include "multiplayer/NetMessageRegistry.h"

NetMessageRouter* theNetMessageRouter = nullptr;

NetMessageRouter::NetMessageRouter() = default;
NetMessageRouter::~NetMessageRouter() = default;

void NetMessageRouter::defer(NetMessage* message) {
    if (message) _deferred.emplace_back(message);
}

void NetMessageRouter::replayDeferred() {
    // Applying may defer again; take the batch first.
    std::vector<std::unique_ptr<NetMessage>> batch;
    batch.swap(_deferred);
    for (auto& m : batch) m->apply();
}

void NetMessageRouter::send(NetMessage* message, int, int) {
    if (message) _outgoing.emplace_back(message);
}

std::vector<std::unique_ptr<NetMessage>> NetMessageRouter::takeOutgoing() {
    std::vector<std::unique_ptr<NetMessage>> out;
    out.swap(_outgoing);
    return out;
}

void NetMessageRouter::receive(const uint8_t* bytes, int length, int sender) {
    if (!bytes || length <= 0 || sender < 1 || sender > 16) return;
    BitPackBuffer buffer;
    buffer.loadBytes(bytes, length);
    buffer.rewind();
    // the registry's private copy: an apply that raises an event cannot re-encode it
    if (NetMessage* m = NetMessageRegistry::instance().decodeCopy(buffer)) {
        ++_received;
        m->apply();
    }
}

void NetMessageRouter::playerAdded(int) {}

void NetMessageRouter::localPlayerSet(int player) {
    if (theMultiplayerGameManager) theMultiplayerGameManager->setLocalPlayer(player);
}

void NetMessageRouter::playerRemoved(int) {}
