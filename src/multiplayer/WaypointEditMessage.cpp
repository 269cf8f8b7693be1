/*
 * Carries the host's edit of one formation waypoint to the other players. The constructor turns
 * the values into their wire form at once, write and read move those same bits, and apply decodes
 * the position and hands the edit to the formations manager. An edit is dropped when its kind is
 * not 64, when it does not come from the host, or while a mission is running.
 */
#include "multiplayer/WaypointEditMessage.h"

#include <string>

#include "MBrain/FormationsManager.h"
#include "kernel/BitPackBuffer.h"
#include "SimUnit/SimGameEventHandler.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "multiplayer/NetFieldCodes.h"

WaypointEditMessage::WaypointEditMessage(int kind, int destination, int formation, int waypoint, float x, float y, float z,
                                         std::string_view name)
    : NetMessage(kTypeId, destination), _editKind(uint32_t(kind) & 0xFFFFu), _formation(uint32_t(formation) & 0xFFFFu),
      _waypoint(uint32_t(waypoint) & 0xFFFFu),
      _position{NetFieldCodes::encodePosition(x), NetFieldCodes::encodePosition(y), NetFieldCodes::encodePosition(z)} {
    _name.set(name, kMaxChars);
}

// Returns the coordinate after its trip through the 22-bit code, so even on the sending machine it
// may differ slightly from the value given to the constructor.
float WaypointEditMessage::x() const { return NetFieldCodes::decodePosition(_position[0]); }
float WaypointEditMessage::y() const { return NetFieldCodes::decodePosition(_position[1]); }
float WaypointEditMessage::z() const { return NetFieldCodes::decodePosition(_position[2]); }

void WaypointEditMessage::write(BitPackBuffer& buffer) const {
    writeHeader(buffer);
    // The order must match read and sizeInBits: a 12-bit header, three 16-bit fields, the 16-bit
    // text count and three 22-bit coordinates make the 142 fixed bits. A four-letter name adds 5
    // bytes, for 182 bits in all.
    buffer.writeInt16(_editKind).writeInt16(_formation).writeInt16(_waypoint);
    _name.write(buffer);
    for (uint32_t v : _position) buffer.writeInt22(v);
}

bool WaypointEditMessage::read(BitPackBuffer& buffer) {
    if (!readHeader(buffer)) return false;
    buffer.readInt16(_editKind).readInt16(_formation).readInt16(_waypoint);
    // The coordinates follow the name, so they cannot be located once the name fails to read.
    if (!_name.read(buffer, kMaxChars)) return false;
    for (uint32_t& v : _position) buffer.readInt22(v);
    return !buffer.isBad();
}

int WaypointEditMessage::apply() {
    // Only the host edits the mission; a recording (sender 0) carries none.
    if (_editKind != kEditKind || sender() != MultiplayerGameManager::kHostPlayer) return 0;
    if (theSimGameEventHandler && theSimGameEventHandler->runState() == SimGameEventHandler::Running) return 0;
    // The message carries no speed: the edit keeps the waypoint's own (a negative speed).
    const std::string name(_name.c_str());
    return theFormationsManager &&
                   theFormationsManager->getEditHandler().applyFormationEdit(int(_formation), int(_waypoint), name.c_str(),
                                                                             -1.0f, x(), y(), z())
               ? 1
               : 0;
}
