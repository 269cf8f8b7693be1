/*
 * Packs a 16-bit kind and, for kinds that have them, four 31-bit values; the kind must be read
 * first because it decides whether values follow.
 */
#include "multiplayer/ChannelControlMessage.h"

#include "kernel/BitPackBuffer.h"

ChannelControlMessage::ChannelControlMessage(int kind, uint32_t v1, uint32_t v2, uint32_t v3, uint32_t v4, int destination)
    : NetMessage(kTypeId, destination), _kind(uint32_t(kind) & 0xFFFFu),
      _value{v1 & 0x7FFFFFFFu, v2 & 0x7FFFFFFFu, v3 & 0x7FFFFFFFu, v4 & 0x7FFFFFFFu} {
    markSystem();
}

void ChannelControlMessage::write(BitPackBuffer& buffer) const {
    writeHeader(buffer);
    buffer.writeInt16(_kind);
    if (hasValues())
        for (uint32_t v : _value) buffer.writeInt31(v);
}

bool ChannelControlMessage::read(BitPackBuffer& buffer) {
    if (!readHeader(buffer)) return false;
    buffer.readInt16(_kind);
    // Cleared first, so an object that is read into again keeps no old values when the new kind
    // carries none.
    for (uint32_t& v : _value) v = 0;
    if (hasValues())
        for (uint32_t& v : _value) buffer.readInt31(v);
    return !buffer.isBad();
}
