/*
 * Packs cockpit events into a bit stream and applies received ones to the cockpits they name. Each
 * message writes its fields after the header, and its read must take them back in the same order
 * and widths. The receiver peeks at the type, lets the matching message read itself, sets the
 * sender from the connection and calls apply. The apply methods here first check that the sending
 * player controls the entity the event comes from, and return 0 when they drop a message.
 */
#include "MCockpit/CockpitMessages.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MBrain/EntityNetControl.h"
#include "MCockpit/MCockpit.h"
#include "SimUnit/GameEventPayload.h"
#include "kernel/BitPackBuffer.h"
#include "kernel/EntityDescriptor.h"
#include "platform/log.h"

namespace {
// The two factors undo each other. A coordinate is sent as a whole number of scaled units, so 22
// signed bits reach about 2,000,000 either way. Dropping the fraction costs less than one unit:
// 1000 goes out as 1048 and comes back as about 999.45.
constexpr float kSpotScale = 1.0485755f;
constexpr float kSpotUnscale = 0.9536748f;

// Bit 21 is the sign: 0x3FFFFF becomes -1, while 0x1FFFFF stays 2097151. Higher bits are masked
// off first.
int32_t signExtend22(uint32_t v) {
    v &= 0x3FFFFFu;
    return (v & 0x200000u) ? int32_t(v | 0xFFC00000u) : int32_t(v);
}

MCockpit* cockpitOfRemote(uint32_t packed, int sender, int type) {
    CEntity* e = remoteCopyOf(packed, sender);
    if (!e) {
        plat::log::warning("cockpit message %d for entity %08x from player %d: not a remote copy of that player; dropped",
                           type, unsigned(packed), sender);
        return nullptr;
    }
    // Not null here, since remoteCopyOf returns only entities that have a cockpit.
    return e->cockpit();
}
}  // namespace

// A player may act only on entities that the same player controls. One driven by this machine is
// refused even when its packed id is right.
CEntity* remoteCopyOf(uint32_t packed, int sender) {
    CEntity* e = EntityRegistry::findByPackedId(packed);
    if (!e || !e->cockpit() || !e->netControl()) return nullptr;
    const EntityNetControl* net = e->netControl();
    if (net->isLocal() || net->controller() != sender) return nullptr;
    return e;
}

// --- 20 ---------------------------------------------------------------------------------------

RemoteCockpitCommandMessage::RemoteCockpitCommandMessage(uint32_t sender, int command, int value, int second, int relayed)
    : NetMessage(kType, 17), _entity(sender), _command(command), _value(value), _second(second), _relayed(relayed ? 1 : 0) {}

void RemoteCockpitCommandMessage::write(BitPackBuffer& b) const {
    writeHeader(b);
    // Negative values travel as their low 16 bits: -50 goes out as 0xFFCE, and read restores it
    // through int16_t. The command is read back unsigned.
    b.writeInt32(_entity).writeInt16(uint32_t(_command)).writeInt16(uint32_t(_value)).writeInt16(uint32_t(_second));
    b.writeBool(uint32_t(_relayed));
}

bool RemoteCockpitCommandMessage::read(BitPackBuffer& b) {
    if (!readHeader(b)) return false;
    uint32_t c = 0, v = 0, s = 0, r = 0;
    b.readInt32(_entity).readInt16(c).readInt16(v).readInt16(s).readBool(r);
    // The 16-bit words carry signed values (stick and slew hundredths).
    _command = int(c), _value = int(int16_t(v)), _second = int(int16_t(s)), _relayed = int(r);
    return !b.isBad();
}

int RemoteCockpitCommandMessage::apply() {
    // _entity is the packed id of the aircraft, whatever the constructor's parameter is called;
    // sender() is the player, and the two are checked against each other.
    MCockpit* cockpit = cockpitOfRemote(_entity, sender(), kType);
    if (!cockpit) return 0;
    GameEventPayload words;
    words.word0 = _value;
    words.word1 = _second;
    // Applied as relayed whatever the bit says: a remote copy is never under the pilot here.
    cockpit->handleCommand(_command, &words, 1);
    return 1;
}

// --- 21 ---------------------------------------------------------------------------------------

void CockpitDamageMessage::write(BitPackBuffer& b) const {
    writeHeader(b);
    b.writeInt32(_entity).writeInt16(uint32_t(_damage));
}

bool CockpitDamageMessage::read(BitPackBuffer& b) {
    if (!readHeader(b)) return false;
    uint32_t d = 0;
    b.readInt32(_entity).readInt16(d);
    // Taken as unsigned, unlike the values of the command message, so a received damage lies
    // between 0 and 65535.
    _damage = int(d);
    return !b.isBad();
}

int CockpitDamageMessage::apply() {
    MCockpit* cockpit = cockpitOfRemote(_entity, sender(), kType);
    if (!cockpit) return 0;
    cockpit->applyDamage(_damage);
    return 1;
}

// --- 11 ---------------------------------------------------------------------------------------

void RadarLockMessage::write(BitPackBuffer& b) const {
    writeHeader(b);
    b.writeInt32(_entity).writeInt32(_locker).writeBool(uint32_t(_lock));
}

bool RadarLockMessage::read(BitPackBuffer& b) {
    if (!readHeader(b)) return false;
    uint32_t lock = 0;
    b.readInt32(_entity).readInt32(_locker).readBool(lock);
    _lock = int(lock);
    return !b.isBad();
}

int RadarLockMessage::apply() {
    // The lock is the locker's radar's, told by the machine that drives the locker; the locked
    // aircraft is anyone's (mostly the player's own here), so its driver is not the sender.
    CEntity* e = EntityRegistry::findByPackedId(_entity);
    CEntity* locker = EntityRegistry::findByPackedId(_locker);
    const EntityNetControl* net = locker ? locker->netControl() : nullptr;
    if (!e || !e->cockpit() || !net || net->isLocal() || net->controller() != sender()) {
        plat::log::warning("cockpit message %d for entity %08x from player %d: the locker %08x is not that player's; dropped",
                           kType, unsigned(_entity), sender(), unsigned(_locker));
        return 0;
    }
    // The locker is not null from here on: net is taken only from a locker that was found, and a
    // null net was refused above.
    MCockpit* cockpit = e->cockpit();
    if (_lock)
        cockpit->onRadarLock(locker, true);
    else
        cockpit->onRadarLockLost(locker, true);
    return 1;
}

// --- 12 ---------------------------------------------------------------------------------------

LaserSpotMessage::LaserSpotMessage(uint32_t sender, int active, float x, float y, float z)
    : NetMessage(kType, 17), _entity(sender), _active(active != 0 ? 1 : 0) {
    const float p[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) {
        // A coordinate that is not finite becomes 0. Others are held within the floats that fit an
        // int32_t, because converting a larger one would be undefined behaviour.
        const float scaled = p[i] * kSpotScale;
        // Truncated; values beyond the 22 bits wrap on the wire as the format has them.
        const double bounded = std::isfinite(scaled) ? std::fmax(-2147483520.0, std::fmin(2147483520.0, scaled)) : 0.0;
        // Extending the sign already here gives the sending side the same wrapped number a
        // receiver will read: a scaled 2097152 becomes -2097152 on both.
        _raw[i] = signExtend22(uint32_t(int32_t(bounded)));
    }
}

float LaserSpotMessage::coordinate(int i) const { return float(_raw[i]) * kSpotUnscale; }

void LaserSpotMessage::write(BitPackBuffer& b) const {
    writeHeader(b);
    b.writeInt32(_entity).writeBool(uint32_t(_active));
    for (int32_t r : _raw) b.writeInt22(uint32_t(r));
}

bool LaserSpotMessage::read(BitPackBuffer& b) {
    if (!readHeader(b)) return false;
    uint32_t active = 0, r[3] = {0, 0, 0};
    b.readInt32(_entity).readBool(active).readInt22(r[0]).readInt22(r[1]).readInt22(r[2]);
    _active = int(active);
    for (int i = 0; i < 3; ++i) _raw[i] = signExtend22(r[i]);
    return !b.isBad();
}

int LaserSpotMessage::apply() {
    MCockpit* cockpit = cockpitOfRemote(_entity, sender(), kType);
    if (!cockpit) return 0;
    // The result is the cockpit's own answer, not a fixed 1 as in the other apply methods here.
    return cockpit->setLaserSpot(_active, coordinate(0), coordinate(1), coordinate(2));
}

// --- 10 ---------------------------------------------------------------------------------------

void ArmStateMessage::write(BitPackBuffer& b) const {
    writeHeader(b);
    b.writeInt32(_entity).writeBool(uint32_t(_armed)).writeInt16(uint32_t(_value));
}

bool ArmStateMessage::read(BitPackBuffer& b) {
    if (!readHeader(b)) return false;
    uint32_t armed = 0, value = 0;
    b.readInt32(_entity).readBool(armed).readInt16(value);
    _armed = int(armed), _value = int(value);
    return !b.isBad();
}

// --- Receiving --------------------------------------------------------------------------------

int receiveCockpitMessage(BitPackBuffer& buffer, int sender) {
    buffer.rewind();
    uint32_t word = 0, flag = 0, type = 0;
    buffer.readInt5(word).readBool(flag).readInt6(type);
    if (buffer.isBad()) return 0;
    // The header is read twice, here only to learn the type and then by the message's own read,
    // which must find the buffer at its start.
    buffer.rewind();
    // Read into a message of the frame's own: the flight's stream of them allocates nothing.
    const auto run = [&](NetMessage& message) {
        // A read that fails may have filled some fields already, so the message must not reach
        // apply.
        if (!message.read(buffer)) return 0;
        // The connection names the sender; the header's own word is not trusted.
        message.setSender(sender);
        return message.apply();
    };
    switch (type) {
    case RemoteCockpitCommandMessage::kType: {
        RemoteCockpitCommandMessage m;
        return run(m);
    }
    case CockpitDamageMessage::kType: {
        CockpitDamageMessage m;
        return run(m);
    }
    case RadarLockMessage::kType: {
        RadarLockMessage m;
        return run(m);
    }
    case LaserSpotMessage::kType: {
        LaserSpotMessage m;
        return run(m);
    }
    case ArmStateMessage::kType: {
        ArmStateMessage m;
        return run(m);
    }
    // An unknown type gives the same 0 as a message that was dropped or could not be read, so the
    // caller cannot tell them apart.
    default: return 0;
    }
}
