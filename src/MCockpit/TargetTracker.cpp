#include "MCockpit/TargetTracker.h"

#include <algorithm>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "kernel/EntityDescriptor.h"

namespace {
Vec3 positionOf(CEntity* e, double time) { return e->motion() ? e->motion()->getPosition(SimTime(time)) : Vec3(); }

bool ofKind(const CEntity* e, int kind) {
    const EntityDescriptor* d = e->descriptor();
    switch (kind) {
    case TargetTracker::Air: return d->groundObject == 0;
    case TargetTracker::GroundBound: return d->groundObject != 0;
    case TargetTracker::PlayerControlled:
        return e->status() && e->status()->controlStatus() == MStatus::PLAYER_CONTROLLED;
    default: return true;
    }
}
}  // namespace

void TargetTracker::addContact(const EntityId& id) {
    if (!id.isNull() && std::find(_contacts.begin(), _contacts.end(), id) == _contacts.end()) _contacts.push_back(id);
}

void TargetTracker::removeContact(const EntityId& id) {
    _contacts.erase(std::remove(_contacts.begin(), _contacts.end(), id), _contacts.end());
}

CEntity* TargetTracker::lockOn(int kind) {
    if (!_owner || !_owner->descriptor()) return nullptr;
    const double now = currentSimTime();
    const Vec3 own = positionOf(_owner, now);
    CEntity* best = nullptr;
    float bestDistance = kLockRange;
    for (const EntityId& id : _contacts) {
        CEntity* e = EntityRegistry::findById(id);
        if (!e || e == _owner || !e->descriptor()) continue;
        if (isSameIdAndNotSuspended(e->descriptor()->side, _owner->descriptor()->side)) continue;
        if (!ofKind(e, kind)) continue;
        const float d = (positionOf(e, now) - own).length();
        if (d <= bestDistance) {
            bestDistance = d;
            best = e;
        }
    }
    return best;
}
