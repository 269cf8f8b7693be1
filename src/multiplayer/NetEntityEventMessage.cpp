#include "multiplayer/NetEntityEventMessage.h"

#include "kernel/BitPackBuffer.h"
#include "multiplayer/EntityMessages.h"

NetEntityEventMessage::NetEntityEventMessage(int kind, uint32_t value, uint32_t entity)
    : NetMessage(kind, 1), _value(value), _entity(entity) {}

NetEntityEventMessage::NetEntityEventMessage(int kind, uint32_t value, uint32_t entity, int destination)
    : NetMessage(kind, destination), _value(value), _entity(entity) {}

int NetEntityEventMessage::sizeInBits() const {
    switch (kind()) {
    case kHit: return kHeaderBits + 32 + 32 + 1 + 10;
    case kCollision: return kHeaderBits + 32 + 32;
    case kPlayMessage: return kHeaderBits + 32 + 32 + 16;
    default: return kHeaderBits;
    }
}

void NetEntityEventMessage::write(BitPackBuffer& buffer) const {
    writeHeader(buffer);
    switch (kind()) {
    case kHit:
        buffer.writeInt32(_entity).writeInt32(_value).writeBool(_destroyed).writeInt10(uint32_t(_amount));
        break;
    case kCollision: buffer.writeInt32(_entity).writeInt32(_value); break;
    case kPlayMessage: buffer.writeInt32(_entity).writeInt32(0).writeInt16(_value); break;
    default: break;
    }
}

bool NetEntityEventMessage::read(BitPackBuffer& buffer) {
    if (!readHeader(buffer)) return false;
    uint32_t zero = 0, flag = 0, amount = 0;
    switch (kind()) {
    case kHit:
        buffer.readInt32(_entity).readInt32(_value).readBool(flag).readInt10(amount);
        _destroyed = uint8_t(flag);
        _amount = entity_message::signExtend(amount, 10);
        break;
    case kCollision: buffer.readInt32(_entity).readInt32(_value); break;
    case kPlayMessage: buffer.readInt32(_entity).readInt32(zero).readInt16(_value); break;
    default: return false;
    }
    return !buffer.isBad();
}
