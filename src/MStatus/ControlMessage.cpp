/*
 * Packs a command and three parameters as four 16-bit fields after the common header, reads them
 * back, and hands a received message to the multiplayer manager.
 */
#include "MStatus/ControlMessage.h"

#include "SimUnit/MultiplayerPlayers.h"
#include "kernel/BitPackBuffer.h"

ControlMessage::ControlMessage(int command, int p1, int p2, int p3, int destination)
    : NetMessage(kTypeId, destination), _command(command), _param{p1, p2, p3} {}

void ControlMessage::write(BitPackBuffer& buffer) const {
    writeHeader(buffer);
    // The mask keeps the low 16 bits, so 65537 would go out as 1.
    buffer.writeInt16(static_cast<uint32_t>(_command) & 0xFFFFu);
    for (int p : _param) buffer.writeInt16(static_cast<uint32_t>(p) & 0xFFFFu);
}

bool ControlMessage::read(BitPackBuffer& buffer) {
    if (!readHeader(buffer)) return false;
    uint32_t v[4] = {};
    for (uint32_t& x : v) buffer.readInt16(x);
    // Tested after all four reads and before the members change, so a short buffer leaves them as
    // they were.
    if (buffer.isBad()) return false;
    _command = static_cast<int>(v[0]);
    for (int i = 0; i < 3; ++i) _param[i] = static_cast<int>(v[i + 1]);
    return true;
}

int ControlMessage::apply() { return receive(sender()) ? 1 : 0; }

bool ControlMessage::receive(int sender) {
    // The manager checks who may send each command.
    MultiplayerPlayers* mp = multiplayerPlayers();
    return mp && mp->dispatchCommand(*this, sender);
}
