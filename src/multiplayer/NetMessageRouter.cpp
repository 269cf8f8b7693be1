#include "multiplayer/NetMessageRouter.h"

#include "multiplayer/NetMessage.h"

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
