/*
 * Keeps tankers as identities and turns them back into entities only during a search. The asker
 * and the tankers are placed at one and the same time, so their distances compare; an entity
 * without motion has no place and drops out.
 */
#include "MBrain/TankerRegistry.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MMotion/MMotion.h"
#include "kernel/EntityDescriptor.h"

namespace {
bool positionOf(CEntity* e, double t, Vec3& out) {
    if (!e || !e->motion()) return false;
    out = e->motion()->getPosition(t);
    return true;
}
}  // namespace

bool TankerRegistry::add(CEntity* entity) {
    if (entity && entity->descriptor()) {
        TankerEntry entry;
        entry.id = entity->descriptor()->id;
        _entries.push_back(entry);
    }
    return true;
}

bool TankerRegistry::remove(const CEntity* entity) {
    if (!entity || !entity->descriptor()) return false;
    const EntityId id = entity->descriptor()->id;
    // The kept entries move forward in their old order, which nearest relies on for ties;
    // duplicates of the identity all go in the same pass.
    auto end = std::remove_if(_entries.begin(), _entries.end(), [&](const TankerEntry& e) { return e.id == id; });
    bool found = end != _entries.end();
    _entries.erase(end, _entries.end());
    return found;
}

CEntity* TankerRegistry::nearest(CEntity* entity) const {
    const double t = currentSimTime();
    Vec3 from;
    if (!positionOf(entity, t, from)) return nullptr;
    float best = FLT_MAX;
    CEntity* result = nullptr;
    for (const TankerEntry& entry : _entries) {
        // The flags are tested first, so an entry ruled out by them costs no registry lookup.
        if (!entry.available || entry.excluded) continue;
        CEntity* tanker = EntityRegistry::findById(entry.id);
        Vec3 at;
        if (!positionOf(tanker, t, at)) continue;
        float dx = at.x - from.x, dy = at.y - from.y, dz = at.z - from.z;
        float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (d < best) {
            best = d;
            result = tanker;
        }
    }
    return result;
}
