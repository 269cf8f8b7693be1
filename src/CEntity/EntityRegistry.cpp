/*
 * Keeps two hash maps in step, one keyed by the full identity and one by its cached packed value,
 * both pointing at entities owned elsewhere. Adding writes both and removing checks each
 * separately. Name lookup has no index of its own and walks the identity map.
 */
#include "CEntity/EntityRegistry.h"

#include <cstring>
#include <string>

#include "CEntity/CEntity.h"
#include "kernel/EntityDescriptor.h"
#include "platform/dbg.h"

namespace {
void logLine(const std::string& text) { plat::dbg::debugOut("EntityRegistry: " + text + "\n"); }

std::string describe(const EntityId& id) {
    return std::to_string(id.objectType) + "/" + std::to_string(id.sequence) + "/" + std::to_string(id.parentType) +
           "/" + std::to_string(id.parentSequence);
}
}  // namespace

EntityRegistry::IdMap& EntityRegistry::instance() {
    // Allocated once and never deleted, so entities destroyed during program exit still find a map
    // to leave.
    static IdMap* map = new IdMap(1024);
    return *map;
}

EntityRegistry::PackedMap& EntityRegistry::packedIndex() {
    static PackedMap* map = new PackedMap(1024);
    return *map;
}

bool EntityRegistry::add(const EntityId& id, CEntity* entity) {
    if (!id.fitsPacked()) {
        logLine("refused entity " + describe(id) + ": a field is outside its packed width");
        return false;
    }
    auto& ids = instance();
    auto found = ids.find(id);
    // Adding the same entity again under its id is not logged.
    if (found != ids.end() && found->second != entity) logLine("entity " + describe(id) + " replaced by another entity");
    ids[id] = entity;
    packedIndex()[id.cachedPacked] = entity;
    return true;
}

void EntityRegistry::remove(const EntityId& id, const CEntity* entity) {
    auto& ids = instance();
    auto found = ids.find(id);
    if (found != ids.end() && found->second == entity) ids.erase(found);
    auto& packed = packedIndex();
    // Tested apart from the first map, since another entity may have taken over one key and not
    // the other.
    auto p = packed.find(id.cachedPacked);
    if (p != packed.end() && p->second == entity) packed.erase(p);
}

CEntity* EntityRegistry::findById(const EntityId& id) {
    auto& ids = instance();
    auto found = ids.find(id);
    return found == ids.end() ? nullptr : found->second;
}

CEntity* EntityRegistry::findByPackedId(uint32_t packed) {
    auto& map = packedIndex();
    auto found = map.find(packed);
    return found == map.end() ? nullptr : found->second;
}

CEntity* EntityRegistry::findByName(const char* name) {
    if (!name) return nullptr;
    // A linear scan, so its cost grows with the number of entities; with duplicate names the
    // result depends on hash order.
    for (const auto& [id, entity] : instance()) {
        const EntityDescriptor* d = entity ? entity->descriptor() : nullptr;
        if (!d || !d->name()) continue;
        if (std::strcmp(d->name(), name) == 0) return entity;
    }
    return nullptr;
}
