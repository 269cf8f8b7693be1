#include "MCockpit/BrainFireControl.h"

#include <algorithm>
#include <limits>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "CEntity/ObjectType.h"
#include "MCockpit/MCockpit.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "kernel/EntityDescriptor.h"

namespace {
bool isLiveHostile(const CEntity* owner, const CEntity* e) {
    if (!e || e == owner || !e->descriptor()) return false;
    if (e->status() && (e->status()->lifeStatus() == MStatus::DESTROYED || e->status()->lifeStatus() == MStatus::KILLED))
        return false;
    return !owner || !owner->descriptor() || isOtherIdOrSuspended(owner->descriptor()->side, e->descriptor()->side);
}

bool isControlledAircraft(const CEntity* e) {
    return e && e->descriptor() && e->descriptor()->id.objectType == OT_CONTROLLED_AIRCRAFT;
}
}  // namespace

void BrainFireControl::addTrack(const EntityId& id) {
    if (!id.isNull() && std::find(_tracks.begin(), _tracks.end(), id) == _tracks.end()) _tracks.push_back(id);
}

CEntity* BrainFireControl::nextOf(bool air) {
    size_t& cursor = air ? _nextAir : _nextGround;
    const size_t n = _tracks.size();
    for (size_t i = 0; i < n; ++i) {
        const size_t at = (cursor + i) % n;
        CEntity* e = EntityRegistry::findById(_tracks[at]);
        if (!isLiveHostile(_owner, e) || (e->descriptor()->groundObject == 0) != air) continue;
        cursor = at + 1;
        return e;
    }
    return nullptr;
}

CEntity* BrainFireControl::nextAirTarget() { return nextOf(true); }
CEntity* BrainFireControl::nextGroundTarget() { return nextOf(false); }

CEntity* BrainFireControl::bestTarget() {
    if (!_owner || !_owner->motion()) return nullptr;
    const SimTime now(currentSimTime());
    const Vec3 own = _owner->motion()->getPosition(now);
    CEntity* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (const EntityId& id : _tracks) {
        CEntity* e = EntityRegistry::findById(id);
        if (!isLiveHostile(_owner, e) || !e->motion()) continue;
        const float d = (e->motion()->getPosition(now) - own).length();
        if (d < bestDistance) {
            bestDistance = d;
            best = e;
        }
    }
    return best;
}

void BrainFireControl::announceTrack(CEntity* target) {
    if (!isControlledAircraft(target) || !target->cockpit() || !_owner || !_owner->descriptor()) return;
    target->cockpit()->onRadarLock(_owner, false);
}

void BrainFireControl::withdrawTrack(CEntity* target) {
    if (!isControlledAircraft(target) || !target->cockpit() || !_owner || !_owner->descriptor()) return;
    target->cockpit()->onRadarLockLost(_owner, false);
}
