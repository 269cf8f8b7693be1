#pragma once
// The common first part of every message about one entity: the header, then the entity's
// packed id in 32 bits. A receiver reads any such message as this class first to find the
// entity. It also carries the direct messages that have no class of their own: the
// collision notice (34) and the action request to the entity's owner (36).
#include <cstdint>

#include "SimUnit/NetMessage.h"

struct EntityId;
class CEntity;

class NetEntityEventMessage : public NetMessage {
public:
    static constexpr int kHit = 32;
    static constexpr int kCollision = 34;
    // Plays the mission message of the value on the addressee's machine.
    static constexpr int kPlayMessage = 36;

    // Id 0, every player, no entity.
    NetEntityEventMessage() : NetMessage(0, kEveryPlayer) {}
    NetEntityEventMessage(int messageId, int destination, const EntityId& entity);
    // messageId: 34 or 36; value: a collision's other entity (packed), or 36's value;
    // entity: the packed id of the entity the event happened to (36's other entity is 0).
    NetEntityEventMessage(int messageId, uint32_t value, uint32_t entity);
    NetEntityEventMessage(int messageId, uint32_t value, uint32_t entity, int destination);
    // The body by id: 34 entity, other entity; 36 entity, 0 (32 bits), value (16); any other id
    // the entity alone. Reads a header of any id.
    void write(BitPackBuffer& buffer) const override;
    bool read(BitPackBuffer& buffer) override;
    int sizeInBits() const override;

    uint32_t entityId() const { return _entityId; }
    uint32_t entity() const { return _entityId; }
    uint32_t value() const { return _value; }
    void setEntityId(uint32_t packed) { _entityId = packed; }
    // The entity named, when it exists here.
    CEntity* findEntity() const;

protected:
    // The header and the entity; read fails on a header of another id.
    void writeEntity(BitPackBuffer& buffer) const;
    bool readEntity(BitPackBuffer& buffer);

    uint32_t _entityId = 0;
    uint32_t _value = 0;
    uint32_t _otherId = 0;  // 36: the other entity, or 0
};

// The packed id of an entity, 0 for none.
uint32_t packedIdOf(const CEntity* entity);
