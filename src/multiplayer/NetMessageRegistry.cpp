/*
 * Keeps two reusable objects per registered message id and fills them from game events or from
 * received bytes. An event type is mapped to a message id, and that id picks the prototype that
 * fills itself from the event. For bytes, the id is peeked from the buffer and picks the object
 * that reads them, either a prototype or its private copy. The results stay owned by the registry,
 * so a caller must finish with one before the same id is filled again.
 */
#include "multiplayer/NetMessageRegistry.h"

#include "MCockpit/CockpitMessages.h"
#include "SimUnit/GameEventRecord.h"
#include "kernel/BitPackBuffer.h"
#include "multiplayer/CameraVisualMessages.h"
#include "multiplayer/ControlSwitchMessage.h"
#include "multiplayer/EntityStateMessages.h"
#include "multiplayer/PlayerAircraftMessage.h"
#include "multiplayer/RecorderMarkerMessage.h"
#include "multiplayer/StatusMessages.h"
#include "multiplayer/TextMessages.h"
#include "multiplayer/WeaponMessages.h"
#include "platform/log.h"
#include "platform/log_limited.h"

namespace {
// Returning the pointer by reference lets instance() build the registry on demand and destroy()
// empty the same holder, after which it can be built again.
std::unique_ptr<NetMessageRegistry>& single() {
    static std::unique_ptr<NetMessageRegistry> registry;
    return registry;
}

// Registration order; each prototype is stored under its own id.
constexpr int kRegistered[] = {32, 8, 23, 9, 38, 39, 41, 40, 42, 43, 44, 45, 28, 6, 47, 48, 49, 50, 21, 51, 52, 46, 53, 54, 29, 55};

// Pairs of event type and message id. The constructor uses the first number as an unchecked index,
// so it must stay below kEventTypes; the highest here is 30 of 31. A type without a pair, such as
// 2, keeps id 0, which no class has.
constexpr std::pair<int, int> kEventMap[] = {{1, 32},  {3, 8},   {4, 9},   {5, 23},  {8, 49},  {9, 50},  {10, 38},
                                             {11, 39}, {12, 41}, {13, 40}, {14, 44}, {15, 42}, {17, 43}, {18, 45},
                                             {19, 28}, {20, 46}, {21, 51}, {22, 6},  {23, 47}, {24, 48}, {25, 21},
                                             {26, 52}, {27, 54}, {28, 29}, {30, 55}};

// The cockpit's damage notice fills from its event as the other prototypes do.
class RegisteredCockpitDamage : public CockpitDamageMessage {
public:
    // Assigning through the base replaces the field values but not the dynamic type, so the next
    // event reaches this override again.
    void fillFromEvent(const GameEventRecord& event) override {
        *static_cast<CockpitDamageMessage*>(this) = CockpitDamageMessage(packedIdOf(event.subject), event.value);
    }
};
}  // namespace

// An id in kRegistered needs a case here, because the constructor dereferences the result without
// a null test.
std::unique_ptr<NetMessage> NetMessageRegistry::create(int id) {
    switch (id) {
    case 6: return std::make_unique<PlayerAircraftMessage>();
    case 8: return std::make_unique<WeaponFireMessage>();
    case 9: return std::make_unique<WeaponLaunchMessage>();
    case 21: return std::make_unique<RegisteredCockpitDamage>();
    case 23: return std::make_unique<EntityStateMessage>();
    case 28: return std::make_unique<DamageMessage>();
    case 29: return std::make_unique<UncontrolledEndMessage>();
    case 32: return std::make_unique<HitMessage>();
    case 38: return std::make_unique<CockpitCommandMessage>();
    case 39: return std::make_unique<ControlSwitchMessage>();
    case 40: return std::make_unique<LookDirectionMessage>();
    case 41: return std::make_unique<CameraSwitchMessage>();
    case 42: return std::make_unique<ResourceMessage>();
    case 43: return std::make_unique<LoadoutStationMessage>();
    case 44: return std::make_unique<RadioPhraseMessage>();
    case 45: return std::make_unique<WeaponReleaseMessage>();
    case 46: return std::make_unique<SkippedEntityMessage>();
    case 47: return std::make_unique<LightMessage>();
    case 48: return std::make_unique<LightBlinkMessage>();
    case 49: return std::make_unique<RefuelEventMessage>();
    case 50: return std::make_unique<RefuelStageMessage>();
    case 51: return std::make_unique<EjectionMessage>();
    case 52: return std::make_unique<EngineSettingMessage>();
    case 53: return std::make_unique<RecorderMarkerMessage>();
    case 54: return std::make_unique<VisualEffectMessage>();
    case 55: return std::make_unique<ThreatMessage>();
    default: return nullptr;
    }
}

NetMessageRegistry::NetMessageRegistry() {
    for (int id : kRegistered) {
        std::unique_ptr<NetMessage> m = create(id);
        std::unique_ptr<NetMessage> copy = create(id);
        // Header fields zeroed; the slot is the one the object names itself.
        m->setSender(0);
        m->setDestination(0);
        copy->setSender(0);
        copy->setDestination(0);
        // The slot comes from the object, so a class must report the id under which create() makes
        // it, or prototype(id) would not find it.
        const int slot = m->messageId();
        _prototypes[size_t(slot)] = std::move(m);
        _copies[size_t(slot)] = std::move(copy);
    }
    for (const auto& [type, id] : kEventMap) _eventToMessage[size_t(type)] = id;
}

NetMessageRegistry& NetMessageRegistry::instance() {
    auto& r = single();
    if (!r) r.reset(new NetMessageRegistry());
    return *r;
}

// Pointers obtained from encode, decode or prototype dangle after this call.
void NetMessageRegistry::destroy() { single().reset(); }

// Searches the table directly, so it works without building the registry.
int NetMessageRegistry::messageIdOfEvent(int eventType) {
    for (const auto& [type, id] : kEventMap)
        if (type == eventType) return id;
    return 0;
}

NetMessage* NetMessageRegistry::prototype(int id) const {
    return id >= 0 && id < kIds ? _prototypes[size_t(id)].get() : nullptr;
}

// Event 5, for example, maps to 23, so the EntityStateMessage prototype is filled and returned. An
// unmapped type leads to slot 0, which is empty, and gives null.
NetMessage* NetMessageRegistry::encode(const GameEventRecord& event) {
    if (event.eventId < 0 || event.eventId >= kEventTypes) return nullptr;
    NetMessage* m = prototype(_eventToMessage[size_t(event.eventId)]);
    if (m) m->fillFromEvent(event);
    return m;
}

NetMessage* NetMessageRegistry::readInto(NetMessage* target, BitPackBuffer& buffer) {
    if (!target) return nullptr;
    if (!target->read(buffer)) {
        plat::log::warningLimited("short " + std::to_string(target->messageId()),
                                  "game message %d dropped: its %d bytes do not hold the message", target->messageId(),
                                  buffer.capacityBytes());
        // A failed read may already have changed fields of the target, so the caller gets null
        // instead of the object, and the buffer goes back to its start.
        buffer.rewind();
        return nullptr;
    }
    return target;
}

NetMessage* NetMessageRegistry::decode(BitPackBuffer& buffer) {
    const int id = NetMessage::peekMessageId(buffer);
    // The id field is 6 bits wide and can hold up to 63, while the array ends at 55, hence the
    // range test before indexing.
    return id >= 0 && id < kIds ? readInto(_prototypes[size_t(id)].get(), buffer) : nullptr;
}

NetMessage* NetMessageRegistry::decodeCopy(BitPackBuffer& buffer) {
    const int id = NetMessage::peekMessageId(buffer);
    return id >= 0 && id < kIds ? readInto(_copies[size_t(id)].get(), buffer) : nullptr;
}
