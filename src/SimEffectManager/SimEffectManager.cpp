/*
 * Keeps a fixed pool of long-lived effects tied to entities and turns momentary happenings such as
 * explosions, fires and weather into requests to theCLTgenAPI. Callers hold handles:
 * createEffect() fills a free record, and each update() moves the records on, adding trail points
 * or events as an owner travels, and frees those whose owner has been lost. Wingtip trails are
 * pool effects too, driven from a table that start() builds, so update() does nothing before
 * start() or after clear(). createExplosion() chooses templates by object type and sends the
 * events at once, while ground fires and craters follow through scheduled events.
 */
#include "SimEffectManager/SimEffectManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "CEntity/EntityVisualSettings.h"
#include "CEntity/ObjectType.h"
#include "MBrain/CockpitDisplayData.h"
#include "MMotion/MMotion.h"
#include "MShape/MShape.h"
#include "MStatus/MStatus.h"
#include "Projects/Objects/OBJECTSLAYER/CLEventList.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimUnit/RenderViews.h"
#include "SimUnit/SimEvent.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimGlobals.h"
#include "SoundUnit/SoundId.h"
#include "SoundUnit/SpeechManager.h"
#include "Weapons/CraterManager.h"
#include "camera/CameraManager.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/Matrix4.h"
#include "kernel/SimObjectIndex.h"
#include "kernel/SimHelpers.h"
#include "visuals/GraphicObject.h"

SimEffectManager* theSimEffectManager = nullptr;

namespace {
// An entity's visual settings start and end its dust through these.
[[maybe_unused]] const bool dustEffectCallsRegistered = [] {
    // These assignments run during static initialisation, when the manager need not exist yet, so
    // each lambda reads theSimEffectManager at the moment of the call instead of capturing it.
    dustEffectCalls.present = [] { return theSimEffectManager != nullptr; };
    dustEffectCalls.create = [](CEntity* owner, int type, float parameter, float upperSpeed, float upperHeight,
                                float lowerSpeed, float lowerHeight) -> uint32_t {
        if (!theSimEffectManager) return 0;
        // The null pose postpones the placing of the effect to its first update.
        return theSimEffectManager->createEffect(owner, type, nullptr, nullptr, parameter, upperSpeed, upperHeight,
                                                 lowerSpeed, lowerHeight);
    };
    dustEffectCalls.destroy = [](uint32_t handle) {
        if (theSimEffectManager) theSimEffectManager->destroyEffect(handle);
    };
    dustEffectCalls.record = [](uint32_t handle) -> const EffectRecord* {
        return theSimEffectManager ? std::as_const(*theSimEffectManager).effect(handle) : nullptr;
    };
    return true;
}();
}  // namespace

namespace {

constexpr const char* kSource = "SimEffectManager/SimEffectManager";

double simNow() { return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0; }

float terrainHeight(float x, float y) { return theCLTgenAPI ? theCLTgenAPI->getTerrainHeight(x, y) : 0.0f; }

bool terrainClass(float x, float y, int c) { return theCLTgenAPI && theCLTgenAPI->getTerrainType(x, y, c); }

// The result lies in 0 to 1 only while simRandom() stays within 0 to 32767.
float uniform() { return float(simRandom()) / 32767.0f; }

// A body-frame point of the owner at a pose, in the world (the kernel's rotation about z runs
// against the heading, hence the heading negated).
Vec3 bodyToWorld(const Pose& pose, const Vec3& offset) {
    Matrix4 m;
    m.translateLocal(pose.position);
    m.rotateEuler(EulerAngles(pose.angles.pitch, pose.angles.roll, pose.angles.yaw.negated()));
    return transformPoint(offset, m);
}

// The owner's place straight from its current motion: the motion component caches a location
// per time stamp, and the effects step before the frame's motion steps, so a cached answer
// would hold the pre-step place for every later query of that frame (the cameras' too).
Pose locationOf(CEntity* e, double time) {
    // A missing entity or motion component gives a default Pose. Slaves, and components without a
    // current motion, have no motion of their own to ask, so they go through the component's
    // getLocation().
    MMotion* m = e ? e->motion() : nullptr;
    if (!m) return Pose();
    if (m->isSlave() || !m->currentMotion()) return m->getLocation(SimTime(time));
    return m->currentMotion()->location(SimTime(time));
}

ModelFrame* frameOf(const CEntity* e) {
    const EntityVisualSettings* vs = e ? e->visualSettings() : nullptr;
    const GraphicObject* g = vs ? vs->model(EntityVisualSettings::INTACT) : nullptr;
    return g ? g->frame() : nullptr;
}

// The four values that tell one event look from another; size goes to the request's extent and
// intensity to its scale.
struct Template {
    uint32_t flags;
    float size, lifetime, intensity;
};
constexpr Template kAircraftAir{0x4007A, 10, 90, 4}, kAircraftGround{0x510BA, 10, 90, 4},
    kAircraftWater{0x300122, 20, 90, 8}, kGroundVehicle{0x510BA, 10, 90, 4}, kShipSection{0x40510, 10, 90, 2},
    kBuilding{0x40480, 10, 90, 2}, kBuilding420a{0x41010, 10, 90, 1}, kBuilding420b{0x10402, 10, 180, 0.1f},
    kWeaponAir{0x10, 5, 10, 1}, kWeaponGround{0x141080, 5, 10, 10}, kWeaponWater{0x340100, 5, 10, 10},
    kWeaponFlash{0x200080, 5, 10, 3}, kDebris{0x8, 5, 10, 5}, kWeapon510{0x20000, 100, 90, 2},
    kWeapon520{0x2000080, 0.25f, 90, 2}, kGun350{0x4000, 5, 5, 1}, kGun565Air{0x10000000, 5, 10, 1},
    kGun565Ground{0x100080, 5, 5, 1}, kGun565Water{0x300100, 5, 5, 0.5f}, kSmokeEntity{0x1800, 15, 180, 1};

// Only these four fields are overwritten. Position, orientation and object stay, which lets
// createExplosion() send one request several times with different templates.
void apply(RenderEventRequest& d, const Template& t) {
    d.flags = t.flags, d.extent = t.size, d.lifetime = t.lifetime, d.scale = t.intensity;
}

// The event of an explosion at a place: on the ground at least, the entity's frame attached,
// the place's three trailing values carried.
RenderEventRequest makeRenderEvent(const Pose& where, const CEntity* entity, float& terrain) {
    // The terrain height goes back to the caller as well, because d.z is already lifted to it and
    // no longer shows whether the place was below ground.
    RenderEventRequest d;
    terrain = terrainHeight(where.position.x, where.position.y);
    d.x = where.position.x, d.y = where.position.y, d.z = std::max(terrain, where.position.z);
    d.object = frameOf(entity);
    d.lifetime = 95.0f;
    d.orientation[0] = where.angles.pitch.value();
    d.orientation[1] = where.angles.roll.value();
    d.orientation[2] = where.angles.yaw.value();
    return d;
}

// The coordinates are held by value, so the crater can be made after the exploding entity has
// gone.
class CreateCraterEv : public SimEvent {
public:
    CreateCraterEv(float x, float y) : _x(x), _y(y) {}
    int execute() override {
        CraterManager::instance().createCraterOnTerrain(_x, _y);
        return 1;
    }
    SimEvent* clone() const override { return new CreateCraterEv(_x, _y); }
    std::string describe() const override { return std::string("File: ") + kSource + " Class: CreateCraterEv"; }

private:
    float _x, _y;
};

// Works on its own copy of the request. The attached frame is dropped because the entity it
// belongs to may no longer exist when the event runs.
class DelayedGroundFireEvent : public SimEvent {
public:
    DelayedGroundFireEvent(const RenderEventRequest& at, float intensity) : _desc(at) {
        _desc.flags = 0x800000u;
        _desc.extent = 0.0f;
        _desc.object = nullptr;
        _desc.lifetime = 180.0f;
        _desc.scale = intensity;
    }
    int execute() override {
        if (!theCLTgenAPI) return 1;
        theCLTgenAPI->addEvent(_desc);
        RenderEventRequest smoke = _desc;
        smoke.flags = 0x1000u;
        // The second event sits higher the stronger the fire is: a scale of 4 puts it 20 units
        // above the first.
        smoke.z += 5.0f * _desc.scale;
        theCLTgenAPI->addEvent(smoke);
        return 1;
    }
    SimEvent* clone() const override { return new DelayedGroundFireEvent(_desc, 0.0f); }
    std::string describe() const override {
        return std::string("File: ") + kSource + " Class: DelayedGroundFireEvent";
    }

private:
    RenderEventRequest _desc;
};

// Takes ownership of the event. It is deleted here when there is no handler or the handler returns
// 0, so a caller must not touch the pointer after the call.
uint32_t schedule(SimEvent* e, double at) {
    if (!theSimGameEventHandler) {
        delete e;
        return 0;
    }
    const uint32_t h = theSimGameEventHandler->scheduleEvent(e, at, 0.0);
    if (!h) delete e;
    return h;
}

}  // namespace

// --- Effect records ----------------------------------------------------------------------------

void EffectRecord::init(CEntity* o, int t, const Pose* pose, const Vec3* off, float param, float upSpeed,
                        float upHeight, float lowSpeed, float lowHeight) {
    // Every field is set anew because slots are reused. The trail pointers are overwritten without
    // being released, so the slot must have gone through freeSlot() before.
    type = t;
    owner = o;
    trail = secondTrail = nullptr;
    offset = off ? *off : Vec3();
    // An offset of all zeros counts as none and spares the matrix work at each update.
    hasOffset = offset.x != 0.0f || offset.y != 0.0f || offset.z != 0.0f;
    lifetime = 10.0f, size = 10.0f, intensity = 1.0f;
    parameter = param;
    // A limit of -1 switches that test off in shouldEmit().
    upperSpeed = upSpeed, upperHeight = upHeight, lowerSpeed = lowSpeed, lowerHeight = lowHeight;
    emissions = 0;
    // The value of kind is read in two ways by emit(): for trails it is the trail type given to
    // createTrail(), otherwise it becomes the flags of the event. Types 5 and 8 share a kind but
    // differ in shouldEmit(), where only 8 is tested against the terrain.
    switch (type) {
        case 0: kind = 0xA00u; break;
        case 1: kind = 2; break;
        case 2: kind = 3; break;
        case 3: kind = 0x4000000u; break;
        case 4: kind = 0x20000000u; break;
        case 5: case 8: kind = 0x8000000u; break;
        case 6: kind = 1; break;
        case 7: kind = 0; break;
        default: kind = 0x200u; break;
    }
    // Without a pose the owner's place is taken at its first update: an effect made while its
    // owner is being built (dust, smoke) would otherwise fix the owner's motion cache at the
    // time of creation, before the owner is placed.
    placed = pose != nullptr;
    if (placed) start(*pose);
}

// Sets the point from which the spacing of the first emission is measured and, for trails, opens
// the trail there. Trail coordinates are cut to whole units.
void EffectRecord::start(const Pose& at) {
    placed = true;
    lastEmission = hasOffset ? bodyToWorld(at, offset) : at.position;
    if (isTrail() && theCLTgenAPI)
        trail = theCLTgenAPI->createTrail(int(kind), int(lastEmission.x), int(lastEmission.y), int(lastEmission.z));
}

// Without an owner or its motion the effect stays at its last point.
Vec3 EffectRecord::positionAt(double time) const {
    if (!owner || !owner->motion()) return lastEmission;
    const Pose at = locationOf(owner, time);
    return hasOffset ? bodyToWorld(at, offset) : at.position;
}

// Decides whether this update emits. The point is passed by reference because a point below the
// terrain is lifted here, and emit() must receive the lifted one.
bool EffectRecord::shouldEmit(double time, Vec3& p) {
    const bool spaced = type == 3 || type == 4 || type == 5 || type == 8;
    if (spaced) {
        const float dx = p.x - lastEmission.x, dy = p.y - lastEmission.y, dz = p.z - lastEmission.z;
        // Compares squares, so the spacing is 10 units: a step of (6, 8, 0) gives 100 and passes,
        // while (6, 7, 0) gives 85 and is refused.
        if (dx * dx + dy * dy + dz * dz < 100.0f) return false;
    }
    // Recorded before the height, speed and terrain tests, so a point they refuse still starts a
    // new 10-unit stretch.
    lastEmission = p;
    if (upperHeight != -1.0f || lowerHeight != -1.0f) {
        const float ground = terrainHeight(p.x, p.y);
        float h = p.z - ground;
        if (h < 0.0f) {
            p.z = ground + 5.0f;
            h = 5.0f;
        }
        // Both limits are exclusive: a height equal to either one emits nothing. Between them type
        // 4 fades with height: with limits 0 and 50, a height of 10 gives an intensity of 0.8.
        if ((upperHeight != -1.0f && h >= upperHeight) || (lowerHeight != -1.0f && h <= lowerHeight)) return false;
        // Equal limits would divide by zero: full intensity.
        if (type == 4) intensity = upperHeight == lowerHeight ? 1.0f : 1.0f - (h - lowerHeight) / (upperHeight - lowerHeight);
    }
    if (upperSpeed != -1.0f || lowerSpeed != -1.0f) {
        // The velocity comes from the current motion under the same rule as in locationOf(). An
        // owner without motion counts as standing still.
        MMotion* m = owner ? owner->motion() : nullptr;
        const Vec3 v = !m ? Vec3() : (m->isSlave() || !m->currentMotion()) ? m->getVelocity(SimTime(time))
                                                                             : m->currentMotion()->linVelocity(SimTime(time));
        const float s = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        // Also exclusive, so a lower limit of 0 silences an owner at rest.
        if ((upperSpeed != -1.0f && s >= upperSpeed) || (lowerSpeed != -1.0f && s <= lowerSpeed)) return false;
    }
    if (type == 4 || type == 8) {
        // Class 2 overrides the others: a point is refused where class 1 or class 3 holds without
        // class 2, and passes where none of the three holds.
        const bool c1 = terrainClass(p.x, p.y, 1), c2 = terrainClass(p.x, p.y, 2), c3 = terrainClass(p.x, p.y, 3);
        if ((c1 && !c2) || (c3 && !c2)) return false;
    }
    return true;
}

void EffectRecord::emit(const Vec3& point) {
    Vec3 p = point;
    // The spaced types are drawn 3 units above the terrain whatever the owner's height is; the
    // height limits were already tested on the real point.
    if (type == 3 || type == 4 || type == 5 || type == 8) p.z = terrainHeight(p.x, p.y) + 3.0f;
    ++emissions;
    if (!theCLTgenAPI) return;
    if (isTrail()) {
        // When the trail does not take the point, it is released and a new one begins here, so the
        // effect goes on with a fresh trail instead of stopping.
        if (!trail || !theCLTgenAPI->addTrailPoint(trail, int(p.x), int(p.y), int(p.z))) {
            if (trail) theCLTgenAPI->releaseTrail(trail);
            trail = theCLTgenAPI->createTrail(int(kind), int(p.x), int(p.y), int(p.z));
        }
        // Type 2 draws a second trail behind the first: the oldest point of the first is appended
        // to it at each emission, so it grows along the path that the first one has left. It is
        // opened only once such a point can be read.
        if (kind == 3 && trail) {
            float x = 0;
            int y = 0, z = 0;
            if (theCLTgenAPI->getTrailOldestPointPos(trail, &x, &y, &z, 0)) {
                if (!secondTrail) secondTrail = theCLTgenAPI->createTrail(4, int(x), y, z);
                else theCLTgenAPI->addTrailPoint(secondTrail, int(x), y, z);
            }
        }
        return;
    }
    RenderEventRequest d;
    d.flags = kind;
    d.x = p.x, d.y = p.y, d.z = p.z;
    d.extent = size;
    d.lifetime = lifetime;
    d.scale = intensity;
    theCLTgenAPI->addEvent(d);
}

void EffectRecord::update(double time) {
    // The first update only places the effect. Emission starts with the next one, when there is an
    // earlier point to compare with.
    if (!placed) {
        start(locationOf(owner, time));
        return;
    }
    Vec3 p = positionAt(time);
    if (shouldEmit(time, p)) emit(p);
}

// The pointers are cleared even when theCLTgenAPI is gone, so a repeated call releases nothing
// twice.
void EffectRecord::releaseTrails() {
    if (theCLTgenAPI) {
        if (trail) theCLTgenAPI->releaseTrail(trail);
        if (secondTrail) theCLTgenAPI->releaseTrail(secondTrail);
    }
    trail = secondTrail = nullptr;
}

// --- The manager -------------------------------------------------------------------------------

SimEffectManager::SimEffectManager() {
    // Unused records are poisoned so that a read of a free slot stands out.
    std::memset(static_cast<void*>(_records.data()), 0xAF, sizeof(EffectRecord) * _records.size());
    for (EffectRecord& r : _records) new (&r) EffectRecord();
}

SimEffectManager::~SimEffectManager() { clear(); }

// Turns a handle into a pool index, or -1. The low byte is the slot plus one, so a low byte of 5
// means slot 4 and a handle of 0 never names a record. The whole handle must also equal the slot's
// present one, which turns away handles kept from an earlier use of the slot.
int SimEffectManager::slotOf(EffectHandle handle) const {
    const int slot = int(handle & 0xFFu) - 1;
    if (slot < 0 || slot >= kPoolSize || !_used[size_t(slot)]) return -1;
    return handleOf(slot) == handle ? slot : -1;
}

EffectRecord* SimEffectManager::effect(EffectHandle handle) {
    const int slot = slotOf(handle);
    return slot < 0 ? nullptr : &_records[size_t(slot)];
}

const EffectRecord* SimEffectManager::effect(EffectHandle handle) const {
    const int slot = slotOf(handle);
    return slot < 0 ? nullptr : &_records[size_t(slot)];
}

EffectHandle SimEffectManager::createEffect(CEntity* owner, int type, const Pose* pose, const Vec3* offset,
                                            float parameter, float upperSpeed, float upperHeight, float lowerSpeed,
                                            float lowerHeight) {
    // The lowest free slot is taken. A full pool gives 0, which the other calls accept as a handle
    // that matches nothing.
    for (int i = 0; i < kPoolSize; ++i) {
        if (_used[size_t(i)]) continue;
        _used[size_t(i)] = 1;
        ++_count;
        _records[size_t(i)].init(owner, type, pose, offset, parameter, upperSpeed, upperHeight, lowerSpeed, lowerHeight);
        return handleOf(i);
    }
    return 0;
}

// Returns the owner's effect in the lowest slot; an owner may have several. The scan ends once as
// many used slots have been seen as _count says, so _count must stay exact.
EffectHandle SimEffectManager::findEffect(const CEntity* owner) const {
    int seen = 0;
    for (int i = 0; i < kPoolSize && seen < _count; ++i) {
        if (!_used[size_t(i)]) continue;
        ++seen;
        if (_records[size_t(i)].owner == owner) return handleOf(i);
    }
    return 0;
}

// The caller must know that the slot is in use, since nothing is checked here and a second call
// would lower _count again. Trails go first, while the record still holds their pointers.
void SimEffectManager::freeSlot(int slot) {
    _records[size_t(slot)].releaseTrails();
    _records[size_t(slot)].owner = nullptr;
    _used[size_t(slot)] = 0;
    // A new generation marks the next use of the slot as a different effect from the one that old
    // handles refer to.
    ++_generation[size_t(slot)];
    --_count;
}

bool SimEffectManager::destroyEffect(EffectHandle handle) {
    const int slot = slotOf(handle);
    if (slot < 0) return false;
    freeSlot(slot);
    return true;
}

// Removes one effect per call, the one findEffect() meets first.
bool SimEffectManager::destroyEffectOf(const CEntity* owner) { return destroyEffect(findEffect(owner)); }

// Only entities that are in the index now and whose intact model has wingtips enter the table;
// further ones are left out when it is full. Trails are not made here but in updateWingtips(),
// when they are first wanted.
void SimEffectManager::start() {
    _wingtipCount = 0;
    if (theSimObjectIndex) {
        SimObjectListVisitor all;
        theSimObjectIndex->forAll(all);
        for (CEntity* e : all.entities) {
            if (_wingtipCount >= kWingtipTableSize) break;
            const EntityVisualSettings* vs = e ? e->visualSettings() : nullptr;
            const GraphicObject* g = vs ? vs->model(EntityVisualSettings::INTACT) : nullptr;
            if (g && g->hasWingTips()) _wingtips[size_t(_wingtipCount++)] = WingtipTrailEntry{e, 0, 0};
        }
    }
    _active = 1;
}

// Frees through freeSlot() so that the trails are given back and handles still held elsewhere stop
// matching. update() then stays idle until the next start().
void SimEffectManager::clear() {
    for (int i = 0; i < kPoolSize; ++i)
        if (_used[size_t(i)]) freeSlot(i);
    _count = 0;
    _wingtipCount = 0;
    _active = 0;
}

// Brings each pair of wingtip trails in line with motion parameter 20: nonzero wants trails, zero
// removes them. The player's pair is also rebuilt when the cockpit view changes.
void SimEffectManager::updateWingtips(double time) {
    for (int i = 0; i < _wingtipCount; ++i) {
        WingtipTrailEntry& w = _wingtips[size_t(i)];
        CEntity* e = w.entity;
        if (!e || !e->motion()) continue;
        const float v = e->motion()->getParameter(20, SimTime(time));
        const EntityVisualSettings* vs = e->visualSettings();
        const GraphicObject* g = vs ? vs->model(EntityVisualSettings::INTACT) : nullptr;
        const bool player = e->descriptor() && e->descriptor()->id == playerEntityId;
        // Asks the pool instead of testing the handles against 0, because update() can free a
        // record while the table still holds its handle.
        const bool has = effect(w.right) || effect(w.left);
        if (v != 0.0f && has) {
            if (!player || !g) continue;
            const bool view = theCameraManager && theCameraManager->isCockpitView(0) && cockpitSharedData &&
                              cockpitSharedData->cockpitViewFlag();
            // Offsets are fixed when an effect is made, so a changed view needs new trails; an
            // unchanged one keeps the existing ones.
            if (view == _lastCockpitView) continue;
            destroyEffect(w.right);
            destroyEffect(w.left);
            Vec3 tips[2] = {g->rightWingTip(), g->leftWingTip()};
            float o[3] = {0, 0, 0};
            if (view && SimGlobals::instance().renderViews().get3DCockpitView(o)) {
                // Into the 3D cockpit's frame: turned about -x by the camera's cross tilt.
                Angle a(-(theCameraManager ? theCameraManager->crossTilt() : 0.0f));
                const float c = std::cos(a.value()), s = std::sin(a.value());
                for (Vec3& p : tips) {
                    // The tip is taken relative to the view origin, turned, and moved back below.
                    // With a quarter turn (c = 0, s = 1) a relative point (2, 3, 4) becomes (2, 4,
                    // -3).
                    const Vec3 q(p.x - o[0], p.y - o[1], p.z - o[2]);
                    // Rodrigues about k = (-1, 0, 0): the x part stays, y and z turn.
                    const Vec3 r(q.x, c * q.y + s * q.z, c * q.z - s * q.y);
                    p = Vec3(r.x + o[0], r.y + o[1], r.z + o[2]);
                }
            }
            // With all limits at -1 these trails get a point at each update. They are placed at
            // the end of this same update(), which goes through the pool after the wingtips.
            w.right = createEffect(e, 6, nullptr, &tips[0], 0, -1, -1, -1, -1);
            w.left = createEffect(e, 6, nullptr, &tips[1], 0, -1, -1, -1, -1);
            _lastCockpitView = view;
        } else if (v != 0.0f && !has && g) {
            const Vec3 right = g->rightWingTip(), left = g->leftWingTip();
            w.right = createEffect(e, 6, nullptr, &right, 0, -1, -1, -1, -1);
            w.left = createEffect(e, 6, nullptr, &left, 0, -1, -1, -1, -1);
            // These trails use the plain tips, so the recorded view is the outside one. If the
            // cockpit view is in fact on, the next update sees the difference and rebuilds them.
            if (player) _lastCockpitView = false;
        } else if (v == 0.0f && has) {
            destroyEffect(w.right);
            destroyEffect(w.left);
            w.right = w.left = 0;
        }
    }
}

void SimEffectManager::update(double time) {
    if (!_active) return;
    // Comes before the pool loop so that trails made now are placed in the same pass.
    updateWingtips(time);
    int seen = 0;
    for (int i = 0; i < kPoolSize && seen < _count; ++i) {
        if (!_used[size_t(i)]) continue;
        ++seen;
        EffectRecord& r = _records[size_t(i)];
        const MStatus* st = r.owner ? r.owner->status() : nullptr;
        // A destroyed or killed owner that is UNCONTROLLED keeps its effects, and so does an owner
        // without a status component.
        if (st && (st->lifeStatus() == MStatus::DESTROYED || st->lifeStatus() == MStatus::KILLED) &&
            st->controlStatus() != MStatus::UNCONTROLLED) {
            freeSlot(i);
            continue;
        }
        r.update(time);
    }
    _lastUpdate = time;
}

void SimEffectManager::addEvent(const RenderEventRequest& desc) {
    if (theCLTgenAPI) theCLTgenAPI->addEvent(desc);
}

// The radius sets the scale when there is a shape: 50 gives 20. Otherwise it is drawn between 10
// and 20, anew at each call.
float SimEffectManager::groundFireScale(const CEntity* entity) {
    if (entity && entity->shape()) return 0.4f * entity->shape()->radius();
    return uniform() * 10.0f + 10.0f;
}

// The result is negative: a radius of 50 gives -2, and without a shape it lies between -0.8 and
// -1.6. Callers that derive a height from it must mind the sign.
float SimEffectManager::buildingScale(const CEntity* entity) {
    if (entity && entity->shape()) return -0.04f * entity->shape()->radius();
    return -0.04f * (uniform() * 20.0f + 20.0f);
}

// With an entity the size argument is ignored; without one the intensity is 0.4 times size. The
// request is copied, so the caller may go on changing it.
void SimEffectManager::scheduleGroundFire(const RenderEventRequest& desc, CEntity* entity, float size) {
    const float intensity = entity ? groundFireScale(entity) : size * 0.4f;
    schedule(new DelayedGroundFireEvent(desc, intensity), simNow() + 2.0);
}

// Each case shapes the request d, sends any extra events itself and leaves the last one in d for
// the common end. Clearing add drops that last event and the sound with it.
void SimEffectManager::createExplosion(CEntity* entity, const Pose& where, float parameter) {
    ++_explosions;
    if (!entity || !entity->descriptor()) return;
    const int t = entity->descriptor()->id.objectType;
    const int sub = entity->descriptor()->typeCode;
    float terrain = 0.0f;
    RenderEventRequest d = makeRenderEvent(where, entity, terrain);
    // Water is class 3 without class 2, and it counts only near the surface, so a burst high above
    // water is treated as an air burst.
    bool onWater = terrainClass(d.x, d.y, 3) && !terrainClass(d.x, d.y, 2);
    // Since d.z is never below the terrain, this means less than 10.5 units above it: over terrain
    // at 100, a burst at 110 is near and one at 111 is not.
    const bool nearGround = terrain + 10.5f > d.z;
    if (!nearGround) onWater = false;
    int category = 19, group = 0;
    bool sound = true, add = true, crater = false;
    // Tests the height as given, because d.z has already been lifted to the terrain. Such a boat
    // is still counted in _explosions.
    if (where.position.z < terrain && (t == OT_BOAT || t == OT_ARMED_BOAT)) return;
    switch (t) {
        case OT_REZAV: case OT_HELICOPTER: case OT_AIRCRAFT: case OT_CONTROLLED_AIRCRAFT:
            if (!nearGround) {
                apply(d, kAircraftAir);
                // The template 0x4007A has bit 0x20 set, so an odd random number clears it and
                // gives 0x4005A.
                if (simRandom() & 1) d.flags ^= 0x20u;
            } else if (onWater) {
                apply(d, kAircraftWater);
            } else {
                apply(d, kAircraftGround);
                scheduleGroundFire(d, entity, 0);
                crater = true;
            }
            break;
        case OT_ARMED_VEHICLE: case OT_VEHICLE: case OT_RADAR_SAM: case OT_IR_SAM: case OT_GUN_DISH:
        case OT_GROUND_RADAR:
            apply(d, kGroundVehicle);
            scheduleGroundFire(d, entity, 0);
            break;
        case OT_BUILDING: case OT_TGT_BUILDING: {
            category = 14;
            const float k = buildingScale(entity);
            if (sub == 410) {
                apply(d, kDebris);
                addEvent(d);
                d.flags = 0x10, d.scale = 2 * k;
                const float z = d.z;
                // As k is negative, this raises the event: k = -2 lifts it by 100 units. The
                // height is put back afterwards for the events that follow.
                d.z -= 2 * k * 25.0f;
                addEvent(d);
                d.z = z;
                apply(d, kBuilding);
                addEvent(d);
                scheduleGroundFire(d, entity, 0);
                // Zero to four more fires, each moved 50 to 150 units along both axes.
                const int extra = simRandom() % 5;
                for (int i = 0; i < extra; ++i) {
                    RenderEventRequest f = d;
                    f.x += (simRandom() & 1 ? 1.0f : -1.0f) * (50.0f + uniform() * 100.0f);
                    f.y += (simRandom() & 1 ? 1.0f : -1.0f) * (50.0f + uniform() * 100.0f);
                    // The factor 2.5 cancels the 0.4 in scheduleGroundFire(), so each extra fire
                    // has 0.25 to 0.75 of the strength groundFireScale() returns.
                    scheduleGroundFire(f, nullptr, (uniform() * 0.5f + 0.25f) * groundFireScale(entity) * 2.5f);
                }
                d.flags = 2, d.scale = 1.0f, d.lifetime = 5.0f;
            } else if (sub == 420) {
                apply(d, kBuilding420a);
                d.scale = k;
                addEvent(d);
                apply(d, kBuilding420b);
            } else {
                apply(d, kDebris);
                addEvent(d);
                apply(d, kBuilding);
            }
            break;
        }
        case OT_BOAT: case OT_ARMED_BOAT: {
            // The sections are laid out along the ship's own present place and heading, not around
            // the explosion point. Its local y axis is the forward direction.
            const Pose ship = locationOf(entity, simNow());
            Matrix4 m;
            m.rotateEuler(EulerAngles(ship.angles.pitch, ship.angles.roll, ship.angles.yaw.negated()));
            const Vec3 dir = transformPoint(Vec3(0, 1, 0), m);
            const float h = entity->shape() ? entity->shape()->radius() : 0.0f;
            // One section for each full 100 units of twice the radius: a radius of 260 gives 520
            // and so 5 sections, starting one radius behind the centre.
            const int n = int(2.0f * h) / 100;
            const Vec3 start(ship.position.x - h * dir.x, ship.position.y - h * dir.y, ship.position.z - h * dir.z);
            const MStatus* st = entity->status();
            for (int i = 0; i < n; ++i) {
                // Each section falls at random within its own stretch, so i = 2 lands 200 to 300
                // units from the start.
                const float r = uniform() * 100.0f;
                const float along = float(i) * 100.0f + r;
                d.x = start.x + along * dir.x, d.y = start.y + along * dir.y;
                d.z = start.z + along * dir.z + uniform() * 20.0f;
                apply(d, kShipSection);
                addEvent(d);
                apply(d, kDebris);
                addEvent(d);
                const bool last = i == n - 1;
                // On water each section but the last gets a further event at once. The last gets
                // it only for a KILLED ship, and d is then left with a small closing event for the
                // common end.
                if (onWater && (!last || (st && st->lifeStatus() == MStatus::KILLED))) {
                    d.flags = 0x200100, d.scale = 2, d.lifetime = 5.0f;
                    addEvent(d);
                    if (last) d.flags = 2, d.scale = 0.1f;
                }
            }
            break;
        }
        case OT_SMOKE: apply(d, kSmokeEntity); break;
        case OT_BALLISTIC_WEAPON: case OT_FIXED_WEAPON: case OT_HOMING_WEAPON: case OT_GUIDED_WEAPON: {
            // The launcher may be gone by now; its type code then counts as 0 and only the
            // weapon's own code decides.
            CEntity* launcher = EntityRegistry::findById(entity->descriptor()->id.parentId());
            const int launcherSub = launcher && launcher->descriptor() ? launcher->descriptor()->typeCode : 0;
            if (sub == 350 || launcherSub == 350) {
                apply(d, kGun350);
            } else if (sub == 540 || sub == 550) {
                add = sound = false;
            } else if (sub == 565) {
                sound = false;
                apply(d, onWater ? kGun565Water : nearGround ? kGun565Ground : kGun565Air);
            } else {
                crater = true;
                if (onWater) {
                    apply(d, kWeaponWater);
                    category = 15;
                    crater = false;
                } else if (!nearGround) {
                    apply(d, kWeaponAir);
                    category = 12, group = sub;
                } else {
                    category = 12, group = sub;
                    // Sends two events, the second 25 units higher, and leaves a third in d. The
                    // drop of 24.5 puts that one 0.5 above the starting height.
                    auto asRocket = [&] {
                        apply(d, kWeaponGround);
                        addEvent(d);
                        d.z += 25.0f;
                        d.flags = 0x10;
                        addEvent(d);
                        d.z -= 24.5f;
                        apply(d, kDebris);
                    };
                    if (sub == 510) {
                        crater = false;
                        apply(d, kWeapon510);
                    } else if (sub == 520) {
                        crater = false;
                        apply(d, kWeapon520);
                        // The factor is one seventh, so a parameter of 14 or -14 gives a scale of
                        // 2.
                        d.extent = 0.25f, d.scale = std::fabs(parameter) * 0.14285715f, d.lifetime = 3.0f;
                        addEvent(d);
                        d.flags = 0x410, d.lifetime = 30.0f;
                        group = 500;
                        RenderEventRequest f = d;
                        f.x += uniform() * 20.0f - 10.0f, f.y += uniform() * 20.0f - 10.0f;
                        // Dividing by 0.4 cancels the factor in scheduleGroundFire(), which makes
                        // the intensity equal to parameter. The copy is taken before d.z is
                        // raised, so the fire stays at the original height.
                        scheduleGroundFire(f, nullptr, parameter / 0.4f);
                        d.z += parameter;
                    } else if (sub == 560) {
                        asRocket();
                    } else {
                        apply(d, kWeaponFlash);
                        addEvent(d);
                        // The flash stays at the original height and the rest is lifted, so the
                        // closing event ends 1 unit above it.
                        d.z += 0.5f;
                        asRocket();
                    }
                }
            }
            break;
        }
        default: add = false; break;
    }
    // Decided before the add test, so a crater does not depend on the closing event. It follows
    // one second later.
    if (nearGround && !onWater && crater) schedule(new CreateCraterEv(d.x, d.y), simNow() + 1.0);
    if (!add) return;
    addEvent(d);
    if (sound && theSpeechManager) {
        SoundPlayParams request;
        const float p[3] = {d.x, d.y, d.z}, v[3] = {0, 0, 0};
        request.setPositionVelocity(p, v);
        theSpeechManager->playVoice(SoundId(uint32_t(category), uint32_t(group), 0).value, &request);
    }
}

// The kind and pose are stored even when there is no theCLTgenAPI to draw the event.
void SimEffectManager::placeEffect(int kind, CEntity* entity, const Pose& where) {
    ++_placed;
    _lastPlacedKind = kind;
    _lastPlacedPose = where;
    RenderEventRequest d;
    d.flags = kind == 0 ? 0x40000u : kind == 2 ? 0x1000000u : 4u;
    d.x = where.position.x, d.y = where.position.y;
    d.z = std::max(where.position.z, terrainHeight(d.x, d.y));
    d.extent = 100.0f, d.lifetime = 1.0f, d.scale = 10.0f;
    d.object = frameOf(entity);
    addEvent(d);
}

void SimEffectManager::createAAAEffect(CEntity* entity, float size) {
    const Pose p = locationOf(entity, simNow());
    RenderEventRequest d;
    d.flags = 0x400000u;
    d.x = p.position.x, d.y = p.position.y, d.z = p.position.z;
    d.extent = size, d.scale = 1.8f, d.lifetime = 95.0f;
    addEvent(d);
}

// A lifetime of zero or less becomes 10. With the scale fixed at 10 the second event sits 50 units
// above the first.
void SimEffectManager::createEntityFire(CEntity* entity, float lifetime) {
    const Pose p = locationOf(entity, simNow());
    RenderEventRequest d;
    d.flags = 0x800000u;
    d.x = p.position.x, d.y = p.position.y, d.z = p.position.z;
    d.extent = 0.0f, d.scale = 10.0f, d.lifetime = lifetime > 0.0f ? lifetime : 10.0f;
    addEvent(d);
    d.flags = 0x1000u;
    d.z += 5.0f * d.scale;
    addEvent(d);
}

void SimEffectManager::setClouds(int type, float height) {
    _cloudsType = type;
    _cloudsHeight = height;
    _weatherSet = true;
    applyWeather();
}

void SimEffectManager::setRain(float level) {
    _rainLevel = level;
    applyWeather();
}

void SimEffectManager::setWind(float direction, float speed) {
    _windDirection = direction;
    _windSpeed = speed;
    applyWeather();
}

// Sends all weather values together, so each setter passes on what the others stored. Values set
// while theCLTgenAPI is missing are kept and go out with the next setter call that finds it.
void SimEffectManager::applyWeather() {
    if (!theCLTgenAPI) return;
    const float degrees = _windDirection * 180.0f / 3.14159265358979f;
    // The wind direction is kept in radians and sent in degrees. A negative cloud type is raised
    // to 0 first, since the unsigned conversion would turn it into a huge number.
    theCLTgenAPI->setWeather(degrees, _windSpeed, _cloudsHeight, unsigned(std::max(_cloudsType, 0)), _rainLevel);
}
