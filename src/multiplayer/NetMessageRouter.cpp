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
