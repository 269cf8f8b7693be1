/*
 * Defines the player globals and the stream form of an identity, which is checked on reading
 * before it is accepted.
 */
#include "CEntity/EntityId.h"

#include "kernel/DataStream.h"

EntityId playerEntityId;
CEntity* playerEntity = nullptr;
MCockpit* playerCockpit = nullptr;

void EntityId::write(DataStream& s) const { s.writeInt(parentType).writeInt(parentSequence).writeInt(objectType).writeInt(sequence); }

EntityId EntityId::read(DataStream& s) {
    // Each declarator is a full expression, so the four reads run left to right and match the
    // order in write.
    const int32_t pType = s.readInt(), pSeq = s.readInt(), type = s.readInt(), seq = s.readInt();
    const EntityId id(type, seq, pType, pSeq);
    if (s.readFailed() || !id.fitsPacked()) return EntityId();
    return id;
}
