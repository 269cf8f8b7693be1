/*
 * Carries messages between the simulation and the player channels. Outgoing, a listener passes an
 * event to onEvent, which has the registry encode it, decides whether this machine should send it,
 * and gives it to send; that encodes it for the channels or stores it when there are none.
 * Incoming, receive checks the header and uses the routing table to choose between applying,
 * handing on, holding and dropping. The listeners carry a plain pointer to the router, so they are
 * removed before it goes away, and they are registered anew when the local player changes.
 */
#include "multiplayer/NetMessageRouter.h"

#include <cstring>

#include "CEntity/CEntity.h"
#include "CEntity/EntityCollision.h"
#include "MBrain/EntityNetControl.h"
#include "MBrain/Formation.h"
#include "MBrain/FormationsManager.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/GameEventRecord.h"
#include "SimUnit/SimRegistration.h"
#include "kernel/BitPackBuffer.h"
#include "mission/MissionLoader.h"
#include "multiplayer/MessageInfoTable.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "multiplayer/NetEntityEventMessage.h"
#include "SimUnit/NetMessage.h"
#include "multiplayer/NetMessageRegistry.h"
#include "multiplayer/TextMessages.h"
#include "platform/log.h"
#include "platform/log_limited.h"

NetMessageRouter* theNetMessageRouter = nullptr;

namespace {
// An entity's collision on a machine that does not control it is sent to the one that does.
[[maybe_unused]] const bool collisionSendRegistered =
    (registerCollisionSessionCalls({[](std::uint32_t otherPackedId, std::uint32_t ownPackedId) {
                                        // Returning false tells the caller that nothing was sent.
                                        // Otherwise send takes ownership of the new message.
                                        if (!theNetMessageRouter) return false;
                                        theNetMessageRouter->send(new NetEntityEventMessage(NetEntityEventMessage::kCollision,
                                                                                            otherPackedId, ownPackedId),
                                                                  0, 0);
                                        return true;
                                    },
                                    nullptr}),
     true);
bool routerReady() { return theNetMessageRouter != nullptr; }
// Dereferences the router unchecked, so routerReady must have returned true first.
void routerSend(NetMessage* owned) { theNetMessageRouter->send(owned, 0, 0); }
// The components below the router send through SimUnit/NetMessage.h; linking this library in
// gives them the router.
const NetMessageSending routerSending{&routerReady, &routerSend};
[[maybe_unused]] const bool routerSendingRegistered = (registerNetMessageSending(routerSending), true);
}  // namespace

namespace {
// The event types whose messages leave this machine, in the order they are registered.
constexpr int kSentEventTypes[] = {5, 3, 17, 18, 4, 8, 9, 26, 19, 21, 28};
// Kept out of the list above because resubscribe registers it on the host only.
constexpr int kResourceEventType = 15;
// Without channels at most this many messages wait for the caller to take them.
constexpr size_t kOutgoingLimit = 1500;

// Clones share the same router pointer and do not own it, so a registered action must not outlive
// the router.
class RouterAction : public RegistrationAction {
public:
    explicit RouterAction(NetMessageRouter* router) : _router(router) {}
    void run(const GameEventRecord& event) override { _router->onEvent(event); }
    RegistrationAction* clone() const override { return new RouterAction(*this); }

private:
    NetMessageRouter* _router;
};

// False for a message that is not an entity event, for an entity that cannot be found and for one
// without network control, so such a message is not sent on this ground.
bool drivenHere(const NetMessage& m) {
    const auto* e = dynamic_cast<const NetEntityEventMessage*>(&m);
    CEntity* entity = e ? e->findEntity() : nullptr;
    return entity && entity->netControl() && entity->netControl()->isLocal();
}
}  // namespace

NetMessageRouter::NetMessageRouter() {
    for (auto& p : _players) p = 0;
}

NetMessageRouter::~NetMessageRouter() { removeListeners(); }

// Players count from 1 and slots from 0, so player 16 is in _players[15]. The local player is
// never reported as connected, which keeps a broadcast from coming back to this machine.
bool NetMessageRouter::isConnected(int player) const {
    return player >= 1 && player <= 16 && _players[player - 1] != 0 && player != _localPlayer;
}

void NetMessageRouter::send(NetMessage& message, double) {
    if (!_channels) {
        keep(message);
        return;
    }
    const int destination = message.destination();
    if (destination != NetMessage::kEveryPlayer) {
        if (isConnected(destination)) queue(message);
        return;
    }
    for (int p = 1; p <= 16; ++p) {
        if (!isConnected(p)) continue;
        // The same object is encoded once per recipient, with the destination changed before each
        // queue call.
        message.setDestination(p);
        queue(message);
    }
}

void NetMessageRouter::send(NetMessage* message, int, int) {
    if (!message) return;
    if (!_channels) {
        // The object itself is stored, not a copy; past the limit it is deleted, since ownership
        // has already passed to this call.
        if (_outgoing.size() < kOutgoingLimit) _outgoing.emplace_back(message);
        else delete message;
        return;
    }
    // The channels receive encoded bytes, so the object can be freed as soon as the other send
    // returns.
    std::unique_ptr<NetMessage> owned(message);
    send(*owned, 0.0);
}

void NetMessageRouter::queue(NetMessage& message) {
    // The channel stamps the local player as the sender and batches or sends the bytes.
    message.setSender(_localPlayer);
    BitPackBuffer b;
    message.write(b);
    if (b.isBad()) {
        plat::log::warning("game message %d does not fit its buffer: not sent", message.messageId());
        return;
    }
    // A message without a table row goes out with priority class 1.
    const MessageInfo* info = MessageInfoTable::row(message.messageId());
    _channels->sendEncoded(b.data(), b.byteLength(), message.destination(), info ? info->priorityClass : 1);
    message.onHandled();
}

void NetMessageRouter::keep(NetMessage& message) {
    if (_outgoing.size() >= kOutgoingLimit) return;
    // A copy through the message's own bytes: the registry's prototypes are reused at once.
    std::unique_ptr<NetMessage> copy = NetMessageRegistry::create(message.messageId());
    // An id outside the registry has no class to copy into, so such a message is not kept.
    if (!copy) return;
    BitPackBuffer b;
    message.write(b);
    if (!copy->read(b)) return;
    // The destination is set separately from the fields read back from the bytes.
    copy->setDestination(message.destination());
    _outgoing.push_back(std::move(copy));
}

// The swap leaves the queue empty, so the full limit is available again.
std::vector<std::unique_ptr<NetMessage>> NetMessageRouter::takeOutgoing() {
    std::vector<std::unique_ptr<NetMessage>> out;
    out.swap(_outgoing);
    return out;
}

// Runs for each event type registered in resubscribe. The message is the shared prototype, so it
// must be sent before this returns and not be stored.
void NetMessageRouter::onEvent(const GameEventRecord& event) {
    const double t = theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0;
    NetMessage* m = NetMessageRegistry::instance().encode(event);
    if (!m) return;
    const MultiplayerGameManager* mp = theMultiplayerGameManager;
    const bool inSession = mp && mp->isInSession();
    const bool host = mp && mp->isHost();
    bool sendIt = false;
    switch (m->messageId()) {
    case 8: case 9: case 23: case 28: case 29: case 45: case 51: case 52:
        // Only the machine that controls the entity reports it; otherwise several machines would
        // send the same event.
        sendIt = inSession && drivenHere(*m);
        break;
    // No host test is needed here, because only the host listens for the event behind this
    // message.
    case 42: sendIt = true; break;
    case 43: {
        const auto& station = static_cast<const LoadoutStationMessage&>(*m);
        Formation* f = theFormationsManager ? theFormationsManager->getFormation(station.formation()) : nullptr;
        CEntity* leader = f ? f->getMember(0) : nullptr;
        const bool received = theMissionLoader && theMissionLoader->resourcesReceived();
        const bool local = leader && leader->netControl() && leader->netControl()->isLocal();
        // Exactly one side speaks at a time: until the resources have arrived, the machine that
        // controls the formation's first member sends its loadout; afterwards the host does.
        sendIt = (local && !received) || (host && received);
        break;
    }
    case 49: case 50:
        // As for the entity events above, but a message addressed to the local player has no need
        // to travel.
        sendIt = inSession && drivenHere(*m) && m->destination() != _localPlayer;
        break;
    default: break;
    }
    // Sent at once, before another event can reuse the prototype.
    if (sendIt) send(*m, t);
}

void NetMessageRouter::receive(const uint8_t* bytes, int length, int sender) {
    // The upper length bound also protects the copy into Deferred::bytes, which holds
    // kMessageBytes.
    if (!bytes || length < 2 || length > kMessageBytes || sender < 1 || sender > 16) return;
    BitPackBuffer buffer;
    buffer.loadBytes(bytes, length);
    buffer.rewind();
    NetMessage header;
    // This plain message reads only the header, enough to learn the id and to turn away messages
    // with the system flag.
    if (!header.read(buffer) || header.systemFlag()) return;
    const int id = header.messageId();
    const MessageInfo* info = MessageInfoTable::row(id);
    if (!info) return;  // 56..63 are not assigned
    ++_received;
    SimGameEventHandler* h = theSimGameEventHandler;
    switch (info->routing) {
    case RouteGame:
        // An id with a registered class is applied here; another id of this route goes to the
        // manager, which gets the buffer from its start.
        if (NetMessageRegistry::instance().prototype(id)) {
            decodeAndApply(buffer, sender);
        } else if (theMultiplayerGameManager) {
            buffer.rewind();
            theMultiplayerGameManager->receive(buffer, id, sender);
        }
        break;
    case RouteEntity:
        // Entity messages need a running simulation. Until then the raw bytes are held with their
        // sender, up to kDeferredLimit, and further ones count as dropped.
        if (h && h->runState() == SimGameEventHandler::Running) {
            buffer.rewind();
            h->handleSimMessage(buffer, sender);
        } else if (_deferred.size() < size_t(kDeferredLimit)) {
            Deferred d;
            std::memcpy(d.bytes, bytes, size_t(length));
            d.length = length;
            d.sender = sender;
            _deferred.push_back(d);
        } else {
            ++_dropped;
        }
        break;
    case RouteScript:
        if (h) {
            buffer.rewind();
            h->handleSimMessage(buffer, sender);
        }
        break;
    case RouteWindow:
        // A peer's window message never reaches a window.
        plat::log::warningLimited("window", "window message from player %d dropped", sender);
        ++_dropped;
        break;
    default: ++_dropped; break;
    }
}

bool NetMessageRouter::decodeAndApply(BitPackBuffer& buffer, int sender) {
    // The registry's private copy: an apply that raises an event cannot re-encode it.
    NetMessage* m = NetMessageRegistry::instance().decodeCopy(buffer);
    if (!m) return false;
    // The player of the connection replaces the sender read from the bytes, so apply judges by who
    // delivered the message.
    m->setSender(sender);
    m->apply();
    return true;
}

void NetMessageRouter::playerAdded(int player) {
    if (player >= 1 && player <= 16) _players[player - 1] = player;
    if (theMultiplayerGameManager) theMultiplayerGameManager->onPlayerJoined(player);
}

void NetMessageRouter::playerRemoved(int player) {
    // The local player is not "connected", so his own slot is left alone here.
    if (isConnected(player)) _players[player - 1] = 0;
    if (_channels) _channels->removePlayer(player);
}

void NetMessageRouter::localPlayerSet(int player) {
    _localPlayer = player;
    if (theMultiplayerGameManager) theMultiplayerGameManager->setLocalPlayer(player);
    // Messages held under the previous player number are not replayed under the new one. The
    // manager is told first, because resubscribe then asks it whether this machine is the host.
    _deferred.clear();
    resubscribe();
}

void NetMessageRouter::removeListeners() {
    if (theSimGameEventHandler)
        for (int id : _listenerIds) theSimGameEventHandler->removeListener(id);
    // The ids are forgotten even without a handler, so they are not used later on another one.
    _listenerIds.clear();
}

// Removing the old listeners first makes repeated calls harmless; without it, one event would be
// sent twice.
void NetMessageRouter::resubscribe() {
    removeListeners();
    SimGameEventHandler* h = theSimGameEventHandler;
    if (!h) return;
    auto listen = [&](int type) {
        SimRegistration registration(type);
        registration.setAction(new RouterAction(this));
        const int id = h->addListener(registration);
        if (id >= 0) _listenerIds.push_back(id);
    };
    for (int type : kSentEventTypes) listen(type);
    if (theMultiplayerGameManager && theMultiplayerGameManager->isHost()) listen(kResourceEventType);
}

void NetMessageRouter::reset() {
    _localPlayer = 0;
    for (auto& p : _players) p = 0;
    removeListeners();
    if (_channels) _channels->reset();
}

void NetMessageRouter::replayDeferred() {
    // Applying may defer again (should the clock stop); take the batch first.
    std::vector<Deferred> batch;
    batch.swap(_deferred);
    // Each message passes through receive again with its original sender, so the same checks and
    // routing apply.
    for (const Deferred& d : batch) receive(d.bytes, d.length, d.sender);
}
