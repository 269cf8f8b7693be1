#include "multiplayer/EntityMessages.h"

#include <cmath>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MStatus/MStatus.h"
#include "kernel/BitPackBuffer.h"
#include "kernel/EntityDescriptor.h"

namespace entity_message {
namespace {
constexpr double kFractionScale = 51.1;
constexpr double kFractionUnit = 0.019569471;
constexpr double kCoordinateScale = 1.0485755;

uint32_t packSigned(double scaled, int bits) {
    const double limit = std::ldexp(1.0, bits - 1);
    // Out-of-range values saturate rather than wrap into the opposite sign.
    if (!(scaled == scaled)) scaled = 0.0;
    if (scaled > limit - 1) scaled = limit - 1;
    if (scaled < -limit) scaled = -limit;
    const int32_t v = int32_t(std::trunc(scaled));
    return uint32_t(v) & (bits >= 32 ? 0xffffffffu : ((1u << bits) - 1u));
}
}  // namespace

int32_t signExtend(uint32_t field, int bits) {
    if (bits >= 32) return int32_t(field);
    const uint32_t mask = (1u << bits) - 1u;
    field &= mask;
    return (field & (1u << (bits - 1))) ? int32_t(field | ~mask) : int32_t(field);
}

uint32_t packFraction(float value, int bits) { return packSigned(double(value) * kFractionScale, bits); }
float unpackFraction(uint32_t field, int bits) { return float(signExtend(field, bits) * kFractionUnit); }
uint32_t packCoordinate(float value) { return packSigned(double(value) * kCoordinateScale, 22); }
float unpackCoordinate(uint32_t field) { return float(signExtend(field, 22) / kCoordinateScale); }
}  // namespace entity_message

using namespace entity_message;

NetDamageMessage::NetDamageMessage(uint32_t entity, float damage, int level, uint32_t attacker)
    : NetMessage(kKind, kEveryMachine), _entity(entity), _fraction(packFraction(damage, 10)), _level(level),
      _attacker(attacker) {}

void NetDamageMessage::write(BitPackBuffer& buffer) const {
    writeHeader(buffer);
    buffer.writeInt32(_entity).writeInt10(_fraction).writeInt16(uint32_t(_level)).writeInt32(_attacker);
}

bool NetDamageMessage::read(BitPackBuffer& buffer) {
    if (!readHeader(buffer)) return false;
    uint32_t level = 0;
    buffer.readInt32(_entity).readInt10(_fraction).readInt16(level).readInt32(_attacker);
    _level = int(level);
    return !buffer.isBad();
}

int NetDamageMessage::apply() {
    CEntity* e = EntityRegistry::findByPackedId(_entity);
    if (!e || !e->netControl() || !e->status()) return 0;
    CEntity* attacker = _attacker ? EntityRegistry::findByPackedId(_attacker) : nullptr;
    if (_attacker && !attacker) return 0;
    e->status()->applyDamage(damage(), _level, attacker && attacker->descriptor() ? attacker->descriptor()->id : EntityId{});
    return 1;
}

ScenarioScriptMessage::ScenarioScriptMessage(int kind, uint32_t entity, int step, int entry, float x, float y, float z)
    : NetMessage(kind, kEveryMachine), _entity(entity), _step(step), _entry(entry), _x(packCoordinate(x)),
      _y(packCoordinate(y)), _z(packCoordinate(z)) {}

void ScenarioScriptMessage::write(BitPackBuffer& buffer) const {
    writeHeader(buffer);
    buffer.writeInt32(_entity).writeBool(uint32_t(_step)).writeInt16(uint32_t(_entry));
    buffer.writeInt22(_x).writeInt22(_y).writeInt22(_z);
}

bool ScenarioScriptMessage::read(BitPackBuffer& buffer) {
    if (!readHeader(buffer)) return false;
    uint32_t step = 0, entry = 0;
    buffer.readInt32(_entity).readBool(step).readInt16(entry).readInt22(_x).readInt22(_y).readInt22(_z);
    _step = int(step);
    _entry = int(entry);
    return !buffer.isBad();
}

WingmanCommandMessage::WingmanCommandMessage(uint32_t addressee, uint32_t target, int command, int destination)
    : NetMessage(kKind, destination), _addressee(addressee), _target(target), _command(command) {}

void WingmanCommandMessage::write(BitPackBuffer& buffer) const {
    writeHeader(buffer);
    buffer.writeInt32(_addressee).writeInt32(_target).writeInt16(uint32_t(_command));
}

bool WingmanCommandMessage::read(BitPackBuffer& buffer) {
    if (!readHeader(buffer)) return false;
    uint32_t command = 0;
    buffer.readInt32(_addressee).readInt32(_target).readInt16(command);
    _command = int(command);
    return !buffer.isBad();
}
