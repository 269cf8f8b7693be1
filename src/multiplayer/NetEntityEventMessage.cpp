/*
 * Packs and unpacks messages about one entity, with the message id choosing what follows the
 * entity's packed id. The size, write and read functions each switch on that id and must agree on
 * the layout. Derived messages can use writeEntity and readEntity for the shared first part and
 * add their own fields after it.
 */
#include "multiplayer/NetEntityEventMessage.h"

#include "CEntity/CEntity.h"
#include "CEntity/EntityId.h"
#include "CEntity/EntityRegistry.h"
#include "kernel/BitPackBuffer.h"
#include "kernel/EntityDescriptor.h"

// A null entity, or one without a descriptor, gives 0, which findEntity treats as no entity.
uint32_t packedIdOf(const CEntity* entity) {
    return entity && entity->descriptor() ? entity->descriptor()->id.packed() : 0;
}

NetEntityEventMessage::NetEntityEventMessage(int messageId, int destination, const EntityId& entity)
    : NetMessage(messageId, destination), _entityId(entity.packed()) {}

NetEntityEventMessage::NetEntityEventMessage(int messageId, uint32_t value, uint32_t entity)
    : NetMessage(messageId, 1), _entityId(entity), _value(value) {}

NetEntityEventMessage::NetEntityEventMessage(int messageId, uint32_t value, uint32_t entity, int destination)
    : NetMessage(messageId, destination), _entityId(entity), _value(value) {}

CEntity* NetEntityEventMessage::findEntity() const {
    return _entityId ? EntityRegistry::findByPackedId(_entityId) : nullptr;
}

// Beyond the header, a collision takes 64 bits, a play message 80 and any other id 32.
int NetEntityEventMessage::sizeInBits() const {
    switch (messageId()) {
    case kCollision: return kHeaderBits + 32 + 32;
    case kPlayMessage: return kHeaderBits + 32 + 32 + 16;
    default: return kHeaderBits + 32;
    }
}

void NetEntityEventMessage::writeEntity(BitPackBuffer& buffer) const {
    writeHeader(buffer);
    buffer.writeInt32(_entityId);
}

bool NetEntityEventMessage::readEntity(BitPackBuffer& buffer) {
    if (!readHeader(buffer)) return false;
    buffer.readInt32(_entityId);
    return !buffer.isBad();
}

void NetEntityEventMessage::write(BitPackBuffer& buffer) const {
    writeEntity(buffer);
    switch (messageId()) {
    case kCollision: buffer.writeInt32(_value); break;
    // The value travels in 16 bits here, so it must not exceed 65535.
    case kPlayMessage: buffer.writeInt32(_otherId).writeInt16(_value); break;
    default: break;
    }
}

bool NetEntityEventMessage::read(BitPackBuffer& buffer) {
    if (!readAnyHeader(buffer)) return false;
    buffer.readInt32(_entityId);
    // The switch has to follow the header read, which supplies the id.
    switch (messageId()) {
    case kCollision: buffer.readInt32(_value); break;
    case kPlayMessage: buffer.readInt32(_otherId).readInt16(_value); break;
    default: break;
    }
    return !buffer.isBad();
}
