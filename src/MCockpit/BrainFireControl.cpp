#include "MCockpit/BrainFireControl.h"

#include <cmath>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "CEntity/ObjectType.h"
#include "MBrain/MBrain.h"
#include "MCockpit/MCockpit.h"
#include "MCockpit/Sms.h"
#include "MCockpit/MCockpitEvents.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "kernel/BoundingVolume.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/SimObjectIndex.h"

namespace {
constexpr float kMetresPerNm = 1854.0f;
constexpr float kNmPerMetre = 0.0005393743f;

// Range-step distances of 5 to 160 nautical miles.
float rangeStepDistance(int step) {
    static const float kSteps[] = {9259.372f, 18518.744f, 37037.49f, 74074.98f, 148149.95f, 296299.9f};
    return step >= 1 && step <= 6 ? kSteps[step - 1] : 0.0f;
}

bool isAircraftType(int t) {
    return t == OT_REZAV || t == OT_HELICOPTER || t == OT_AIRCRAFT || t == OT_CONTROLLED_AIRCRAFT;
}

bool isSurfaceType(int t) {
    switch (t) {
    case OT_ARMED_VEHICLE: case OT_VEHICLE: case OT_RADAR_SAM: case OT_IR_SAM: case OT_GUN_DISH:
    case OT_GROUND_RADAR: case OT_TGT_BUILDING: case OT_BOAT: case OT_ARMED_BOAT: case 29: case 30: return true;
    default: return false;
    }
}

bool destroyed(const CEntity* e) {
    return !e || !e->status() || e->status()->lifeStatus() == MStatus::DESTROYED ||
           e->status()->lifeStatus() == MStatus::KILLED;
}

bool isControlledAircraft(const CEntity* e) {
    return e && e->descriptor() && e->descriptor()->id.objectType == OT_CONTROLLED_AIRCRAFT;
}

float terrainAt(float x, float y) { return theCLTgenAPI ? theCLTgenAPI->getTerrainHeight(x, y) : 0.0f; }

bool silent(const CEntity* e) { return e && e->brain() && e->brain()->radarSilent(); }

// Collects each accepted entity once, in visiting order, into a list kept between scans.
class SearchVisitor : public SimObjectVisitor {
public:
    explicit SearchVisitor(bool air) : _air(air) {}
    void start() override { found.clear(); }
    void add(CEntity* e) override {
        if (!e || !e->descriptor()) return;
        const int t = e->descriptor()->id.objectType;
        if (!(_air ? isAircraftType(t) : isSurfaceType(t))) return;
        for (CEntity* f : found)
            if (f == e) return;
        found.push_back(e);
    }
    std::vector<CEntity*> found;

private:
    bool _air;
};
}  // namespace

int BrainFireControl::maxRangeForType(int code) {
    switch (code) {
    case 250: case 260: case 270: case 280: return 3;
    case 290: case 310: case 330: case 340: return 20;
    case 300: case 320: case 370: case 380: case 390: return 10;
    case 350: case 360: return 5;
    default: return 40;
    }
}

int BrainFireControl::maxRange() const {
    return maxRangeForType(_owner && _owner->descriptor() ? _owner->descriptor()->getTypeCode() : 0);
}

float BrainFireControl::detectability(const CEntity* e, float distance, float ownHeight) {
    if (!e || !e->descriptor()) return 100.0f;
    float p = float(e->descriptor()->kind);
    if (p <= 0.0f || p > 100.0f) p = 100.0f;
    const float nm = distance * kNmPerMetre;
    if (nm < 3.0f && isControlledAircraft(e)) return 100.0f;
    if (nm > 10.0f) p -= float(int(nm - 10.0f));
    if (p < 0.0f) return 0.0f;
    const Vec3 at = e->motion() ? e->motion()->getPosition(SimTime(cockpitNow())) : Vec3();
    if (at.z < ownHeight) p *= 0.7f;
    if (at.z - terrainAt(at.x, at.y) < 300.0f) p *= 0.8f;
    // The cockpit radar modes are not built, so an aircraft with a cockpit does not radiate.
    if (e->cockpit()) p *= 0.7f;
    return p;
}

bool BrainFireControl::visible(const Vec3& own, const Vec3& t) const {
    if (_air && t.z - terrainAt(t.x, t.y) < kClutterHeight) return false;
    if (!theCLTgenAPI) return true;
    float hx = 0.0f, hy = 0.0f, hz = 0.0f;
    return theCLTgenAPI->intersectTerrain(own.x, own.y, own.z + 1.5f, t.x, t.y, t.z + 1.5f, &hx, &hy, &hz);
}

CEntity* BrainFireControl::currentContact() const {
    if (_current.isNull()) return nullptr;
    return EntityRegistry::findById(_current);
}

void BrainFireControl::scan() {
    if (!_owner || !_owner->motion() || !_owner->descriptor()) return;
    const SimTime now(cockpitNow());
    const Vec3 own = _owner->motion()->getPosition(now);
    static thread_local SearchVisitor airVisitor(true), surfaceVisitor(false);
    SearchVisitor& visitor = _air ? airVisitor : surfaceVisitor;
    visitor.start();
    if (theSimObjectIndex) {
        SphereRecord query;
        query.radius = rangeStepDistance(_rangeStep) * 0.5f;
        query.worldCentre = own;
        theSimObjectIndex->forEachMatching(query, visitor);
    }
    const float range = float(maxRange()) * kMetresPerNm;
    const int32_t ownSide = _owner->descriptor()->side;
    MCockpit* ownCockpit = _owner->cockpit();
    _list.beginScan();
    const int currentAt = _list.indexOf(_current.packed());
    const RadarContact* previous = currentAt >= 0 ? &_list.at(currentAt) : nullptr;
    bool trackCollected = false;
    for (CEntity* e : visitor.found) {
        if (e == _owner || destroyed(e) || !e->motion()) continue;
        if (e->descriptor()->id == _current) trackCollected = true;
        RadarContact c;
        c.entity = e->descriptor()->id;
        c.packedId = c.entity.packed();
        if (previous && previous->packedId == c.packedId) c.locked = previous->locked, c.selected = previous->selected;
        c.hostile = isOtherIdOrSuspended(ownSide, e->descriptor()->side) ? 1 : 0;
        const Pose at = e->motion()->getLocation(now);
        c.position = at.position;
        c.heading = at.angles.yaw.value();
        c.distance = (at.position - own).length();
        const float p = _air ? detectability(e, c.distance, own.z) : 100.0f;
        if (range * p / 100.0f < c.distance) continue;
        if (!visible(own, c.position)) continue;
        c.aspect = ownCockpit ? ownCockpit->relativeGeometryTo(e) : 0.0f;
        c.sortKey = c.distance > 0.0f ? 100.0f / c.distance : 1e8f;
        _list.insert(c);
    }
    // The track stays in the picture past the detection range and the capacity cut.
    CEntity* tracked = currentContact();
    if (tracked && trackCollected && !destroyed(tracked) && !_list.inBack(_current.packed()) && tracked->motion()) {
        const Pose at = tracked->motion()->getLocation(now);
        if (visible(own, at.position)) {
            RadarContact c = previous ? *previous : RadarContact{};
            c.entity = _current;
            c.packedId = _current.packed();
            c.position = at.position;
            c.heading = at.angles.yaw.value();
            c.distance = (at.position - own).length();
            c.sortKey = c.distance > 0.0f ? 100.0f / c.distance : 1e8f;
            _list.insert(c);
        }
    }
    _list.publish();
    const int listed = _list.indexOf(_current.packed());
    _cursor = listed >= 0 ? listed : (_list.count() > 0 ? 0 : -1);
    if (_cursor < 0) {
        if (!_current.isNull()) withdrawTrack(currentContact());
        _current = nullEntityId;
        return;
    }
    RadarContact& n = _list.at(_cursor);
    if (!_current.isNull() && n.entity != _current) {
        withdrawTrack(currentContact());
        _current = n.entity;
        n.selected = 1;
        announceTrack(currentContact());
    } else {
        _current = n.entity;
        if (!n.selected) {
            n.selected = 1;
            announceTrack(currentContact());
        }
    }
}

void BrainFireControl::select(int index) {
    RadarContact& n = _list.at(index);
    if (n.entity != _current) {
        if (!_current.isNull()) withdrawTrack(currentContact());
        n.selected = 1;
        _current = n.entity;
        announceTrack(currentContact());
    }
    _cursor = index;
}

void BrainFireControl::stepTarget(bool forward) {
    const int n = _list.count();
    if (n < 2) return;
    if (_cursor < 0 || _cursor >= n) {
        _cursor = 0;
        _current = _list.at(0).entity;
        return;
    }
    const int next = forward ? (_cursor + 1) % n : (_cursor + n - 1) % n;
    select(next);
}

CEntity* BrainFireControl::pick(bool air) {
    if (silent(_owner)) return nullptr;
    const int32_t flag = air ? 1 : 0;
    const double now = cockpitNow();
    if (flag != _air) {
        _air = flag;
        scan();
    } else if (_timer.isDue(now)) {
        scan();
    }
    stepTarget(true);
    CEntity* current = currentContact();
    if (current && destroyed(current)) {
        const EntityId was = _current;
        scan();
        if (_current == was) stepTarget(true);
        current = currentContact();
    }
    return current && !destroyed(current) ? current : nullptr;
}

CEntity* BrainFireControl::nextAirTarget() { return pick(true); }
CEntity* BrainFireControl::nextGroundTarget() { return pick(false); }

CEntity* BrainFireControl::findBestTarget() {
    if (silent(_owner)) return nullptr;
    MBrain* brain = _owner ? _owner->brain() : nullptr;
    CEntity* target = brain ? brain->target() : nullptr;
    if (_air && target && target->motion()) {
        const Vec3 t = target->motion()->getPosition(SimTime(cockpitNow()));
        if (t.z - terrainAt(t.x, t.y) < kClutterHeight) return nullptr;
    }
    if (target) withdrawTrack(target);
    CEntity* chosen = brain ? brain->chosenTarget() : nullptr;
    if (!chosen) {
        // No choice made by the mission: the nearest live hostile contact of the last scan.
        if (_list.count() == 0) scan();
        for (int i = 0; i < _list.count() && !chosen; ++i) {
            const RadarContact& c = _list.at(i);
            CEntity* e = c.hostile ? EntityRegistry::findById(c.entity) : nullptr;
            if (e && !destroyed(e)) chosen = e;
        }
    }
    if (!chosen || (_owner && chosen == _owner)) return nullptr;
    announceTrack(chosen);
    return chosen;
}

void BrainFireControl::announceTrack(CEntity* target) {
    if (!isControlledAircraft(target) || !target->cockpit() || !_owner || !_owner->descriptor()) return;
    target->cockpit()->onRadarLock(_owner, false);
}

void BrainFireControl::withdrawTrack(CEntity* target) {
    if (!isControlledAircraft(target) || !target->cockpit() || !_owner || !_owner->descriptor()) return;
    target->cockpit()->onRadarLockLost(_owner, false);
}
