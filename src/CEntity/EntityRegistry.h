#pragma once
// The live entities by identity, by packed identity and by name. The registry owns no
// entity: an entity enters when its descriptor is built and leaves when it is destroyed.
#include <cstdint>
#include <unordered_map>

#include "CEntity/EntityId.h"

class CEntity;

class EntityRegistry {
public:
    using IdMap = std::unordered_map<EntityId, CEntity*, EntityIdHash>;
    using PackedMap = std::unordered_map<uint32_t, CEntity*>;

    // Stores the entity under the id and under the id's cached packed value. An id whose
    // fields do not fit the packed form is refused (false, logged): its packed form would
    // name another entity. A taken id is replaced and the replacement logged.
    static bool add(const EntityId& id, CEntity* entity);
    // Removes the registration only where it is still this entity's, so an entity deleted
    // after another one took over its id leaves the other's registration in place.
    static void remove(const EntityId& id, const CEntity* entity);

    static CEntity* findById(const EntityId& id);
    static CEntity* findByPackedId(uint32_t packed);
    // The first entity in the id map's order whose descriptor name equals the text (byte for
    // byte); null when none. Entities without a descriptor or a name never match.
    static CEntity* findByName(const char* name);

    // The two maps, built on first call.
    static IdMap& instance();
    static PackedMap& packedIndex();
    static size_t size() { return instance().size(); }
};
