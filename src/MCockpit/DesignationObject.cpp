/*
 * Lists the objects around the aircraft, projects them onto the main view and keeps one selected
 * for the television camera to follow. On a full refresh, update gathers from the object index and
 * rebuilds pool A through eligible; in between it only projects the existing entries again. The
 * selection is a pointer into pool A or to the radar lock entry, so a rebuild must drop it and
 * find it again by entity id. onSelectionChanged leads to slaveCamera, which also records the last
 * designated point and entity for the whole program.
 */
#include "MCockpit/DesignationObject.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "CEntity/CEntity.h"
#include "CEntity/EntityVisualSettings.h"
#include "MBrain/CockpitDisplayData.h"
#include "MCockpit/LaserDesignation.h"
#include "MCockpit/MCockpit.h"
#include "MCockpit/MCockpitEvents.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimUnit/RenderViews.h"
#include "SimUnit/SimGlobals.h"
#include "Weapons/MWeapon.h"
#include "CEntity/EntityRegistry.h"
#include "camera/CameraManager.h"
#include "camera/TVCamera.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/Matrix4.h"
#include "kernel/SimObjectIndex.h"

namespace {
// Counts full refreshes from 0 to 4 and round again. It is shared, so each object's full refresh
// advances the same counter.
int s_phase = 0;
Vec3 s_lastPoint;
EntityId s_lastEntity;
constexpr float kPi = 3.14159265f;
constexpr float kBoresightRadius = 4635.0f;  // half of 9270 m

// A null entity or one without a status module counts as not alive.
bool aliveAndControlled(const CEntity* e) {
    const MStatus* s = e ? e->status() : nullptr;
    return s && s->lifeStatus() != MStatus::DESTROYED && s->lifeStatus() != MStatus::KILLED &&
           s->controlStatus() != MStatus::UNCONTROLLED;
}

// The index holds each entity once, so every reported entity is collected once.
using UniqueVisitor = SimObjectListVisitor;

int projectionScene() { return SimGlobals::instance().renderViews().viewport(0).scene; }
}  // namespace

const Vec3& DesignationObject::lastDesignatedPoint() { return s_lastPoint; }
int DesignationObject::refreshPhase() { return s_phase; }

CEntity* DesignationObject::aircraft() const { return _owner ? _owner->entity() : nullptr; }
double DesignationObject::now() const { return cockpitNow(); }

// The weapon is kept by id and looked up at each use, so no entity pointer is held from one update
// to the next.
void DesignationObject::setHeldWeapon(CEntity* w) { _heldWeapon = w && w->descriptor() ? w->descriptor()->id : nullEntityId; }

CEntity* DesignationObject::heldWeapon() const { return _heldWeapon.isNull() ? nullptr : EntityRegistry::findById(_heldWeapon); }

bool DesignationObject::designatableType(int t) {
    switch (t) {
    case 2: case 3: case 5: case 6: case 9: case 10: case 11: case 15: case 16: case 17: case 28: return true;
    default: return false;
    }
}

// Checks depression and bearing separately. There is no limit upwards: a point above the pose has
// a negative u.z and passes the first test. A point 1000 m below and 200 m away horizontally lies
// about 79 degrees down and is refused.
bool DesignationObject::withinSightLimits(const Pose& pose, const Vec3& point) {
    Vec3 u = pose.position - point;
    const float length = u.length();
    // At zero distance there is no direction to test, and the division below would fail.
    if (length <= 0.0f) return true;
    u = u * (1.0f / length);
    // u points from the point up to the position: a point far below has u.z near 1.
    if (std::asin(std::clamp(u.z, -1.0f, 1.0f)) > kSightLimit) return false;
    // Heading minus bearing has to be wrapped to -180..180 degrees before it is compared. Heading
    // 350 and bearing 10 give 340, which wraps to -20 and is within the limit.
    float a = pose.angles.yaw.value() - std::atan2(-u.x, -u.y);
    while (a > kPi) a -= 2.0f * kPi;
    while (a < -kPi) a += 2.0f * kPi;
    return std::fabs(a) <= kSightLimit;
}

// The zone is computed for the aircraft's pose and velocity at this moment, and both of its ends
// count as in range.
bool DesignationObject::weaponInRange(CEntity* weapon, float distance) const {
    CEntity* a = aircraft();
    if (!weapon || !a || !a->motion() || !_owner) return false;
    const SimTime t(now());
    const LaunchZone z = _owner->getSms()->launchZone(a->motion()->getLocation(t), a->motion()->getVelocity(t), nullptr);
    return z.minRange <= distance && distance <= z.maxRange;
}

// The module and state tests run first, then distance, camera gimbals and terrain. The camera and
// terrain tests are skipped when there is no camera manager or renderer. The point may already
// have been written when the result is false, so callers must use it only on true.
bool DesignationObject::eligible(CEntity* e, int kind, Vec3& point) const {
    CEntity* a = aircraft();
    if (!e || !e->descriptor() || !a || !a->motion()) return false;
    // The own aircraft can be listed only as a designator, that is for the point its own cockpit
    // designates.
    if (e == a && kind != DesignationEntry::Designator) return false;
    const SimTime t(now());
    if (kind == DesignationEntry::Designator) {
        MCockpit* c = e->cockpit();
        if (!c || !aliveAndControlled(e)) return false;
        CEntity* on = nullptr;
        if (!c->designatedPoint(point, on)) return false;
        // When the designated point lies on an entity, that entity's present position replaces it,
        // so the point moves with the target.
        if (on && on->motion()) point = on->motion()->getPosition(t);
    } else {
        if (kind == DesignationEntry::Flagged && !e->descriptor()->getFlag()) return false;
        if (!aliveAndControlled(e) || !e->motion()) return false;
        point = e->motion()->getPosition(t);
    }
    const Pose own = a->motion()->getLocation(t);
    if ((point - own.position).length() > kRange) return false;
    if (theCameraManager && !theCameraManager->getTVCamera().isInGimbals(own, point)) return false;
    if (theCLTgenAPI &&
        !theCLTgenAPI->intersectTerrain(own.position.x, own.position.y, own.position.z, point.x, point.y, point.z, nullptr,
                                        nullptr, nullptr))
        return false;
    return true;
}

bool DesignationObject::entryPoint(const DesignationEntry& entry, Vec3& point) const {
    CEntity* e = entry.resolve();
    if (!e) return false;
    if (entry.kind == DesignationEntry::Designator) {
        MCockpit* c = e->cockpit();
        CEntity* on = nullptr;
        if (!c || !c->designatedPoint(point, on)) return false;
        if (on && on->motion()) point = on->motion()->getPosition(SimTime(now()));
        return true;
    }
    if (!e->motion()) return false;
    point = e->motion()->getPosition(SimTime(now()));
    return true;
}

// When the entry has no point or cannot be projected, its previous screen position stays. Only
// candidates get a box; other kinds keep the one they had.
void DesignationObject::reproject(DesignationEntry& entry) const {
    Vec3 p;
    if (!entryPoint(entry, p) || !theCLTgenAPI) return;
    const int scene = projectionScene();
    float depth = 0.0f;
    int sx = 0, sy = 0;
    if (!theCLTgenAPI->projectPoint(scene, p.x, p.y, p.z, sx, sy, depth)) return;
    entry.x = sx, entry.y = sy;
    if (entry.kind != DesignationEntry::Candidate) return;
    CEntity* e = entry.resolve();
    const EntityVisualSettings* vs = e ? e->visualSettings() : nullptr;
    const GraphicObject* model = vs ? vs->model(EntityVisualSettings::INTACT) : nullptr;
    const Vec3 dims = model ? theCLTgenAPI->getObjectDimensions(model) : Vec3();
    if (dims.x <= 0.0f && dims.y <= 0.0f && dims.z <= 0.0f) return;
    const float heading = e->motion()->getLocation(SimTime(now())).angles.yaw.value();
    const float c = std::cos(heading), s = std::sin(heading);
    // The limits start inverted, so that the first corner projected sets all four and l > r
    // afterwards means that no corner was projected.
    int l = std::numeric_limits<int>::max(), t = l, r = std::numeric_limits<int>::min(), b = r;
    // The bits of i choose the sign on each axis: i = 5 takes +x, -y and +z.
    for (int i = 0; i < 8; ++i) {
        const float bx = (i & 1 ? 0.5f : -0.5f) * dims.x, by = (i & 2 ? 0.5f : -0.5f) * dims.y;
        const float bz = (i & 4 ? 0.5f : -0.5f) * dims.z;
        // The model is turned by heading only; pitch and roll are left out of the box. At heading
        // 90 degrees a corner 5 m right and 10 m forward lands at x + 10, y - 5.
        const Vec3 corner(p.x + bx * c + by * s, p.y - bx * s + by * c, p.z + bz);
        int cx = 0, cy = 0;
        // A corner that cannot be projected is left out, and the box is formed from the rest.
        if (!theCLTgenAPI->projectPoint(scene, corner.x, corner.y, corner.z, cx, cy, depth)) continue;
        l = std::min(l, cx), r = std::max(r, cx), t = std::min(t, cy), b = std::max(b, cy);
    }
    if (l > r) return;
    // The box is stored relative to the entry's own screen point. With the point at 400 and
    // corners from 380 to 430, left is -20 and right is 30.
    entry.left = l - sx, entry.right = r - sx, entry.top = t - sy, entry.bottom = b - sy;
}

void DesignationObject::reprojectPool(DesignationPool& pool) const {
    for (int i = 0; i < DesignationPool::kCapacity; ++i)
        if (pool.used(i)) reproject(pool.at(i));
}

void DesignationObject::gather(SimObjectListVisitor& visitor) const {
    CEntity* a = aircraft();
    if (!theSimObjectIndex || !a || !a->motion()) return;
    SphereRecord query;
    query.radius = kRange;
    query.worldCentre = a->motion()->getPosition(SimTime(now()));
    theSimObjectIndex->forEachMatching(query, visitor);
}

// The short path leaves the pool's membership and slots alone, so the selection pointer stays
// valid; only the full path searches the index and may change who is listed.
bool DesignationObject::refreshTargetList(bool full) {
    if (!full) {
        reprojectPool(_poolA);
        exportTargetList();
        return true;
    }
    gather(_gathered);
    return buildCandidates(_gathered.entities);
}

// Clearing the pool would leave the selection pointing at an emptied slot. Its entity id is
// therefore saved first, and the selection is set again if that entity gets a new entry. If the
// entity is no longer eligible the selection stays null, and update picks another.
bool DesignationObject::buildCandidates(const std::vector<CEntity*>& found) {
    const bool keep = _selection && _poolA.owns(_selection) && _selection->kind == DesignationEntry::Candidate;
    const EntityId kept = keep ? _selection->entity : nullEntityId;
    if (_poolA.owns(_selection)) _selection = nullptr;
    _poolA.clear();
    bool ok = true;
    for (CEntity* e : found) {
        const EntityDescriptor* d = e ? e->descriptor() : nullptr;
        Vec3 point;
        if (!d || !designatableType(d->id.objectType) || !eligible(e, DesignationEntry::Candidate, point)) continue;
        DesignationEntry* entry = _poolA.take();
        if (!entry) {
            ok = false;  // more than the pool holds: this cycle fails
            break;
        }
        entry->set(DesignationEntry::Candidate, e);
        if (keep && d->id == kept) _selection = entry;
    }
    // This also runs after an overflow, so the entries that did fit are still projected and
    // exported although the result is false.
    reprojectPool(_poolA);
    exportTargetList();
    return ok;
}

// Stops at the first record the display data refuses, which leaves the later slots off the
// display.
void DesignationObject::exportPool(DesignationPool& pool) {
    if (!cockpitSharedData) return;
    for (int i = 0; i < DesignationPool::kCapacity; ++i) {
        if (!pool.used(i)) continue;
        const DesignationEntry& e = pool.at(i);
        CockpitDisplayData::DesignationRecord r;
        r.highlight = e.kind == DesignationEntry::Designator || e.kind == DesignationEntry::Flagged ? 1 : 0;
        r.x = e.x, r.y = e.y, r.left = e.left, r.top = e.top, r.right = e.right, r.bottom = e.bottom;
        if (!cockpitSharedData->addDesignationTarget(r)) return;
    }
}

void DesignationObject::exportTargetList() {
    if (!cockpitSharedData) return;
    // The export appends, so the old records have to go first or they would pile up with every
    // update.
    cockpitSharedData->clearDesignationTargets();
    exportPool(_poolA);
    // The sensor pages box the same objects, the designated ones marked.
    const CockpitDisplayData::Pages& pages = cockpitSharedData->pages();
    std::array<MfdFeed::TargetBox, MfdFeed::kTargetBoxes> boxes{};
    // The boxes have their own capacity; targets beyond it are not passed to the sensor pages.
    const int n = std::min(pages.targetCount, MfdFeed::kTargetBoxes);
    for (int i = 0; i < n; ++i) {
        const CockpitDisplayData::DesignationRecord& r = pages.targets[size_t(i)];
        boxes[size_t(i)] = MfdFeed::TargetBox{r.highlight, r.x, r.y, r.left, r.top, r.right, r.bottom};
    }
    cockpitSharedData->mfd().setBoxes(boxes.data(), n);
}

namespace {
// The object whose non-zero status was written last. It is compared by address only and never
// dereferenced.
const DesignationObject* s_podWriter = nullptr;
}  // namespace

void DesignationObject::publishPod(float azimuth, float elevation, int status, float slantRange, int laser) const {
    // Only the present writer may report status 0. If the laser object has written status 2, a 0
    // from the television object is dropped, while a 0 from the laser object is written and leaves
    // the record without a writer. A non-zero status from either takes the record over.
    if (!cockpitSharedData || (status == 0 && s_podWriter != this)) return;
    MfdFeed::Pod& p = cockpitSharedData->mfd().pod;
    p.azimuth = std::clamp(azimuth, -1.0f, 1.0f), p.elevation = std::clamp(elevation, -1.0f, 1.0f);
    p.status = status, p.slantRange = slantRange, p.laser = laser;
    p.zoom = theCameraManager ? theCameraManager->getTVCamera().getZoomLevel() : 1.0f;
    p.time = float(cockpitSharedData->pages().timeToGo);
    p.available = cockpitSharedData->targetingPod();
    s_podWriter = status != 0 ? this : nullptr;
}

// Considers only entries strictly inside the cockpit window. On false the selection is unchanged.
// The camera is not moved here; in update that follows from the onSelectionChanged call at its
// end.
bool DesignationObject::pickFrom(DesignationPool& pool) {
    int l = 0, t = 0, r = 0, b = 0;
    if (!SimGlobals::instance().renderViews().getCockpitWindow(l, t, r, b)) return false;
    // The reference point as the cockpit has always taken it (not the box's centre).
    const int rx = r - l / 2, ry = b - t / 2;
    DesignationEntry* best = nullptr;
    long bestD = 0;
    for (int i = 0; i < DesignationPool::kCapacity; ++i) {
        if (!pool.used(i)) continue;
        DesignationEntry& e = pool.at(i);
        if (!(e.x > l && e.x < r && e.y > t && e.y < b)) continue;
        const long dx = e.x - rx, dy = e.y - ry;
        const long d = dx * dx + dy * dy;
        // Squared distances are enough to rank the entries, and the strict comparison lets the
        // lower slot win a tie.
        if (!best || d < bestD) best = &e, bestD = d;
    }
    if (!best) return false;
    _selection = best;
    return true;
}

bool DesignationObject::pickNearestToCentre() { return pickFrom(_poolA); }

bool DesignationObject::nextTarget() {
    DesignationEntry* next = nullptr;
    if (_selection && _poolA.owns(_selection) && _selection->kind == DesignationEntry::Candidate) {
        const int from = int(_selection - &_poolA.at(0));
        // Searches on from the selected slot and wraps round: with slots 1 and 3 in use and 3
        // selected, it passes the last slot and finds 1. The last step reaches the selected slot
        // itself, so a lone candidate is found again and rejected below.
        for (int k = 1; k <= DesignationPool::kCapacity && !next; ++k) {
            const int i = (from + k) % DesignationPool::kCapacity;
            if (_poolA.used(i) && _poolA.at(i).kind == DesignationEntry::Candidate) next = &_poolA.at(i);
        }
    } else {
        for (int i = 0; i < DesignationPool::kCapacity && !next; ++i)
            if (_poolA.used(i)) next = &_poolA.at(i);
    }
    if (!next || next == _selection) return false;
    _selection = next;
    onSelectionChanged();
    return true;
}

// The radar lock entry lies outside pool A, so a rebuild of the list does not disturb this
// selection.
bool DesignationObject::designateEntity(CEntity* e) {
    if (!e) return false;
    _radarLock.set(DesignationEntry::RadarLock, e);
    _selection = &_radarLock;
    reproject(_radarLock);
    onSelectionChanged();
    return true;
}

// Switching on takes over the radar's locked target in radar modes 8 and 9 only. In every other
// case a radar lock selection is cleared, while a selected candidate is left alone.
void DesignationObject::setDesignating(bool on) {
    _designating = on ? 1 : 0;
    CEntity* locked = _owner ? _owner->lockedTargetEntity() : nullptr;
    const int mode = _owner ? _owner->radarMode() : 0;
    if (locked && on && (mode == 8 || mode == 9))
        designateEntity(locked);
    else if (_selection == &_radarLock)
        clearDesignation();
}

bool DesignationObject::clearDesignation() {
    if (_selection == &_radarLock) {
        _radarLock = DesignationEntry{};
    } else if (_selection && _selection->kind == DesignationEntry::Candidate) {
        _selection = nullptr;
    }
    // The hold is asked for only after the radar entry or candidate has been dropped. With
    // guidance index 2 a held designation ends here with false, and the camera keeps its point
    // lock.
    if (_owner && _owner->guidanceIndex() == 2 && designationHeld()) return false;
    if (theCameraManager) theCameraManager->getTVCamera().setPointLock(false);
    _selection = nullptr;
    return true;
}

CEntity* DesignationObject::cameraCarrier() const {
    CEntity* w = heldWeapon();
    return w ? w : aircraft();
}

void DesignationObject::slaveCamera() {
    if (!_selection || !_owner) return;
    Vec3 point;
    if (!entryPoint(*_selection, point)) return;
    // Recorded before the carrier and gimbal tests, so the last designated point is updated even
    // when the camera cannot follow.
    s_lastPoint = point;
    // A designator entry holds the designating aircraft, not what stands at its point, so no
    // entity is recorded for it.
    s_lastEntity = _selection->kind == DesignationEntry::Designator ? nullEntityId : _selection->entity;
    CEntity* carrier = cameraCarrier();
    if (!carrier) return;
    // With guidance index 1, a held weapon already in flight is not steered from here unless its
    // subtype is 635.
    if (_owner->guidanceIndex() == 1 && carrier == heldWeapon()) {
        MWeapon* w = carrier->asWeapon();
        if (w && w->inFlight() && w->subtype() != 635) return;
    }
    const MMotion* m = carrier->motion();
    // A carrier without a motion module is taken to be at the cockpit's own position.
    const Pose from = m ? const_cast<MMotion*>(m)->getLocation(SimTime(now())) : _owner->ownPosition(0.0);
    if (theCameraManager && !theCameraManager->getTVCamera().isInGimbals(from, point)) return;
    // The camera is handed the designated point with its object, so that it follows a moving
    // target instead of staring at where it stood.
    CEntity* on = s_lastEntity.isNull() ? nullptr : _selection->resolve();
    _owner->assignCameraTarget(nullptr, &point, on, false);
    if (theCameraManager) theCameraManager->getTVCamera().setPointLock(true);
}

// Uses the selected entity's present pose. Without one it falls back to the boresight laser spot,
// with a default attitude and no entity set.
DesignationObject::Record DesignationObject::designationRecord() {
    Record r;
    CEntity* e = _selection ? _selection->resolve() : nullptr;
    if (e && e->motion()) {
        r.pose = e->motion()->getLocation(SimTime(now()));
        r.entity = _selection->entity;
    } else if (_owner) {
        r.pose = Pose(_owner->boresightLaserSpot(), EulerAngles());
    }
    r.weight = 1.0f;
    return r;
}

// Returns the first match in the order the index reports them, which need not be the nearest.
// Without a renderer nothing can match and the result is null.
CEntity* DesignationObject::designateUnderBoresight() const {
    CEntity* a = aircraft();
    if (!theCameraManager || !theSimObjectIndex || !a) return nullptr;
    if (!theCameraManager->isCockpitView(0) && theCameraManager->getCameraType(0) != 11) return nullptr;
    Pose eye;
    theCameraManager->getCameraPlacement(eye, 0);
    SphereRecord query;
    query.radius = kBoresightRadius;
    // The sphere is centred one radius ahead, so it touches the eye and reaches 9270 m along the
    // line of sight. An object 1000 m straight ahead is 3635 m from the centre and inside; one at
    // 9300 m is 4665 m away and outside.
    query.worldCentre = eye.position + forwardVector(eye.angles) * kBoresightRadius;
    UniqueVisitor found;
    theSimObjectIndex->forEachMatching(query, found);
    for (CEntity* e : found.entities) {
        const EntityDescriptor* d = e ? e->descriptor() : nullptr;
        if (!d || e == a || !e->motion()) continue;
        const int t = d->id.objectType;
        if (!((t >= 1 && t <= 3) || t == 5 || t == 6 || (t >= 8 && t <= 13) || t == 15 || t == 16 || (t >= 28 && t <= 30)))
            continue;
        float depth = 0.0f;
        const Vec3 p = e->motion()->getPosition(SimTime(now()));
        int sx = 0, sy = 0;
        if (theCLTgenAPI && theCLTgenAPI->worldToScreen(projectionScene(), p.x, p.y, p.z, sx, sy, depth)) return e;
    }
    return nullptr;
}

// The radar lock is checked before anything uses the selection, and the list is refreshed before a
// pick, so that picking works on current screen positions.
bool DesignationObject::update() {
    if (_selection == &_radarLock) {
        CEntity* locked = _owner ? _owner->lockedTargetEntity() : nullptr;
        // A lock that has moved to another entity also ends the selection; the new target is not
        // taken over here.
        if (!locked || _radarLock.resolve() != locked) {
            _radarLock = DesignationEntry{};
            _selection = nullptr;
        }
    }
    const double t = now();
    // After a refresh at 10.0 s, 11.9 s only reprojects and 12.1 s rebuilds. The very low initial
    // time makes the first update a full one.
    _fullRefresh = t - _lastRefresh > kRefreshSeconds;
    if (_fullRefresh) {
        _lastRefresh = t;
        s_phase = (s_phase + 1) % 5;
    }
    // On overflow the update ends here without picking, moving the camera or setting the status.
    // The refresh time is already stored, so the next updates only reproject until the interval
    // has passed again.
    if (!refreshTargetList(_fullRefresh)) return false;
    if (_fullRefresh) {
        if (!_selection) {
            pickNearestToCentre();
        } else {
            Vec3 p;
            CEntity* a = aircraft();
            // A selection that has left the camera's gimbals is cleared now, and a replacement is
            // picked no sooner than the next full refresh.
            if (entryPoint(*_selection, p) && a && a->motion() && theCameraManager &&
                !theCameraManager->getTVCamera().isInGimbals(a->motion()->getLocation(SimTime(t)), p))
                clearDesignation();
        }
    }
    // reprojectPool covers pool A only, so the radar lock entry needs its own projection.
    if (_selection == &_radarLock) reproject(_radarLock);
    // Repeated at every update so that the camera keeps up with a moving target. The aircraft's
    // own designator entry is excepted.
    if (_selection && !(_selection->kind == DesignationEntry::Designator && _selection->resolve() == aircraft()))
        onSelectionChanged();
    _status = Updated;
    return true;
}
