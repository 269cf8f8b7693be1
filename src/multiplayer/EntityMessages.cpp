/*
 * Turns motion values, scenario script steps and wingman commands into bit fields and back.
 * Constructors code the coordinates at once, so the objects hold what is sent and the accessors
 * decode on each call. The fraction and coordinate helpers hand the work to NetFieldCodes, which
 * keeps these messages on the same number format as the others.
 */
#include "multiplayer/EntityMessages.h"

#include <cmath>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MStatus/MStatus.h"
#include "SimUnit/NetFieldCodes.h"
#include "kernel/BitPackBuffer.h"
#include "kernel/EntityDescriptor.h"

namespace entity_message {
// One codec for every message: the field codes' products and wrap.
int32_t signExtend(uint32_t field, int bits) { return NetFieldCodes::signExtend(field, bits); }
// With 10 bits, 1.0 gives 51.1 and is cut to 51, which reads back as about 0.998; -1.0 gives -51,
// stored as 973.
uint32_t packFraction(float value, int bits) { return NetFieldCodes::truncateInto((long double)value * 51.1f, bits); }
// The sign must be restored before scaling, or the 973 above would read as about 19 instead of
// -0.998. The factor is 1 / 51.1.
float unpackFraction(uint32_t field, int bits) { return float((long double)signExtend(field, bits) * 0.019569471f); }
// The 22-bit signed code spans about 2,000,000 either way; 1000 becomes 1048.
uint32_t packCoordinate(float value) { return NetFieldCodes::encodePosition(value); }
float unpackCoordinate(uint32_t field) { return NetFieldCodes::decodePosition(field); }
}  // namespace entity_message

using namespace entity_message;

MotionValueMessage::MotionValueMessage(uint32_t entity, float value)
    : NetMessage(kKind, kEveryMachine), _entity(entity), _value(packCoordinate(value)) {}

void MotionValueMessage::write(BitPackBuffer& buffer) const {
    writeHeader(buffer);
    buffer.writeInt32(_entity).writeInt22(_value);
}

bool MotionValueMessage::read(BitPackBuffer& buffer) {
    if (!readHeader(buffer)) return false;
    buffer.readInt32(_entity).readInt22(_value);
    return !buffer.isBad();
}

ScenarioScriptMessage::ScenarioScriptMessage(int kind, uint32_t entity, int step, int entry, float x, float y, float z)
    : NetMessage(kind, kEveryMachine), _entity(entity), _step(step), _entry(entry), _x(packCoordinate(x)),
      _y(packCoordinate(y)), _z(packCoordinate(z)) {}

void ScenarioScriptMessage::write(BitPackBuffer& buffer) const {
    writeHeader(buffer);
    // The step has a single bit, enough for kStart and kAdvance.
    buffer.writeInt32(_entity).writeBool(uint32_t(_step)).writeInt16(uint32_t(_entry));
    buffer.writeInt22(_x).writeInt22(_y).writeInt22(_z);
}

bool ScenarioScriptMessage::read(BitPackBuffer& buffer) {
    if (!readHeader(buffer)) return false;
    // The members are signed while the buffer fills unsigned fields, so both values pass through
    // locals that start at 0.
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
