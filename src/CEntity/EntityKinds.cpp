// The three entity kinds that the mission loader builds: their components in construction
// order, their placement from the initial record and their destruction.
#include <new>
#include <type_traits>

#include "CEntity/ArmedObject.h"
#include "CEntity/ControlledAircraft.h"
#include "CEntity/DamageScaling.h"
#include "CEntity/EntityCollision.h"
#include "CEntity/EntityComponents.h"
#include "CEntity/UnarmedObject.h"
#include "MShape/MShape.h"
#include "kernel/DataStream.h"
#include "kernel/DebugLogStream.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/SimSettings.h"
#include "kernel/SphereVolume.h"
#include "platform/dbg.h"

namespace {
constexpr int kKindMotionCategory = 3;
// DamageScaling is built with this value; finish then raises it to kCapacity.
constexpr float kInitialCapacity = 1.0f;
constexpr float kCapacity = 10.0f;
// The mission loader gives an armed object at most its first two weapons.
constexpr int kWeaponHandlerStations = 2;
// The aircraft's period is the single-precision 0.4 widened.
constexpr double kAircraftShapePeriod = static_cast<double>(0.4f);

// A component from its row, or null (reported once) when its library is not linked.
template <class T, class... Args>
T* build(T* (*make)(CEntity*, Args...), const char* component, CEntity* owner, std::type_identity_t<Args>... args) {
    // A null result leaves the owner's field null, so finish, place and the init methods test a
    // component before they use it. The arguments take no part in template deduction: they convert
    // to whatever types the factory declares.
    if (!make) {
        reportMissingComponentRow(component);
        return nullptr;
    }
    return make(owner, args...);
}

// A reference and not a copy, so functions entered in the table later are seen here too.
const MotionComponentRow& motions = entityComponents.motion;

// Called last in each constructor, once the fields are assigned. The motion gets a default pose at
// the current time; the real one arrives when init reads the record.
void finish(CEntity& e) {
    if (e.motion()) motions.applyRemoteState(*e.motion(), SimTime(currentSimTime()), Pose());
    if (e.damageScaling()) e.damageScaling()->setCapacity(kCapacity);
}

// Returned by init before any component has been touched, when the record cannot be read.
constexpr int kRefusedRecord = -1;

struct InitialRecord {
    Pose pose;
    int side;
    float size;
};

// False (logged) when the record runs out or holds the wrong kinds of value: zeros must not
// stand in for a pose from another machine or a recording.
bool readInitialRecord(DataStream& record, InitialRecord& r) {
    // The reads must keep this order, which is the record's layout: position, angles, side, size.
    // The failure test comes after the last of them, so r may hold partial values when the result
    // is false.
    r.pose.position = record.readVec3();
    r.pose.angles = record.readOrientation();
    r.side = record.readInt();
    r.size = record.readFloat();
    if (record.readFailed()) {
        plat::dbg::debugOut("entity: initial record incomplete or malformed; the entity is not placed\n");
        return false;
    }
    // Written as a negated comparison so that NaN is caught along with zero and negative sizes.
    if (!(r.size > 0.0f)) r.size = 1.0f;
    return true;
}

// Steps 8 to 11 of the placement, shared by the kinds.
int place(CEntity& e, const InitialRecord& r, double t) {
    // The side is stored even when the entity has no shape or motion.
    if (e.descriptor()) e.descriptor()->side = r.side;
    if (e.shape()) {
        e.shape()->moveTo(t);
        // The motion component's answer for time t wins over the record's pose, which serves only
        // when there is no motion. The size is a diameter: a size of 12 gives a bounding sphere of
        // radius 6.
        Pose at = e.motion() ? motions.location(*e.motion(), SimTime(t)) : r.pose;
        e.shape()->setBoundingVolume(SphereVolume(r.size / 2.0f, at));
    }
    // This becomes the result of init; an entity without motion reports 0.
    return e.motion() ? motions.setCategoryFromObjectType(*e.motion()) : 0;
}

// The ground kinds start where the record puts them, under their motion component's pose.
int initStationary(CEntity& e, DataStream& record) {
    MMotion* motion = e.motion();
    InitialRecord r;
    if (!readInitialRecord(record, r)) return kRefusedRecord;
    // Read once and passed on to place, so the motion state and the shape refer to the same
    // moment.
    double t = currentSimTime();
    if (motion) {
        motions.applyRemoteState(*motion, SimTime(t), r.pose);
        motions.location(*motion, SimTime(t));
    }
    return place(e, r, t);
}

}  // namespace

std::string tableListIniPath() {
    return std::string(readSimSettingString("Scenario", "TableIniFile", "Resource\\Simulation\\TableLIST.ibx", 0));
}

// --- UnarmedObject --------------------------------------------------------------------------

UnarmedObject::UnarmedObject(const EntityId& description) {
    // The descriptor is built first because the entity enters the registry with it. A nothrow new
    // that finds no memory yields null, the same state that build leaves for a missing factory.
    _descriptor = new (std::nothrow) EntityDescriptor(this, description);
    _motion = build(entityComponents.motion.make, "motion", this, kKindMotionCategory);
    _netControl = build(entityComponents.makeNetControl, "network control", this);
    _shape = new (std::nothrow) MShape(this, 2.0, 100.0f);
    _damageScaling = new (std::nothrow) DamageScaling(this, kInitialCapacity);
    _status = build(entityComponents.status.make, "status", this, false);
    _scenarioSensor = build(entityComponents.scenarioSensor.make, "scenario sensor", this);
    _collision = new (std::nothrow) EntityCollision(this);
    _engineSound = build(entityComponents.engineSound.make, "engine sound", this);
    _articulation = build(entityComponents.articulation.make, "articulation", this);
    finish(*this);
}

UnarmedObject::~UnarmedObject() {
    // Components are deleted here and not left to the base destructor, so virtual calls made
    // meanwhile still reach this class.
    debugLog() << "Destroing UnarmedObject object" << debugEndl;
    deleteComponents();
}

int UnarmedObject::init(DataStream& record) {
    return initStationary(*this, record);
}

// --- ArmedObject ----------------------------------------------------------------------------

ArmedObject::ArmedObject(const EntityId& description) {
    _descriptor = new (std::nothrow) EntityDescriptor(this, description);
    _motion = build(entityComponents.motion.make, "motion", this, kKindMotionCategory);
    _status = build(entityComponents.status.make, "status", this, false);
    _scenarioSensor = build(entityComponents.scenarioSensor.make, "scenario sensor", this);
    // Compared with the unarmed kind, this one adds a weapon handler, which also receives the
    // identity and its station limit, and a brain.
    _weaponHandler = build(entityComponents.weaponHandler.make, "weapon handler", this, description, kWeaponHandlerStations);
    _collision = new (std::nothrow) EntityCollision(this);
    _engineSound = build(entityComponents.engineSound.make, "engine sound", this);
    _netControl = build(entityComponents.makeNetControl, "network control", this);
    _shape = new (std::nothrow) MShape(this, 0.5, 100.0f);
    _damageScaling = new (std::nothrow) DamageScaling(this, kInitialCapacity);
    _brain = build(entityComponents.brain.make, "brain", this);
    _articulation = build(entityComponents.articulation.make, "articulation", this);
    finish(*this);
}

ArmedObject::~ArmedObject() {
    debugLog() << "Destroing ArmedObject object" << debugEndl;
    deleteComponents();
}

int ArmedObject::init(DataStream& record) {
    return initStationary(*this, record);
}

// --- ControlledAircraft ---------------------------------------------------------------------

ControlledAircraft::ControlledAircraft(const EntityId& description) {
    _descriptor = new (std::nothrow) EntityDescriptor(this, description);
    _motion = build(entityComponents.motion.make, "motion", this, kKindMotionCategory);
    _cockpit = build(entityComponents.cockpit.make, "cockpit", this);
    _status = build(entityComponents.status.make, "status", this, true);
    _scenarioSensor = build(entityComponents.scenarioSensor.make, "scenario sensor", this);
    // The aircraft takes its own factories for network control and articulation, where the ground
    // kinds share the general ones.
    _netControl = build(entityComponents.makeAircraftNetControl, "aircraft network control", this);
    _shape = new (std::nothrow) MShape(this, kAircraftShapePeriod, 200.0f);
    _damageScaling = new (std::nothrow) DamageScaling(this, kInitialCapacity);
    _collision = new (std::nothrow) EntityCollision(this);
    _engineSound = build(entityComponents.engineSound.make, "engine sound", this);
    _brain = build(entityComponents.brain.make, "brain", this);
    _articulation = build(entityComponents.makeAircraftArticulation, "aircraft articulation", this);
    finish(*this);
}

ControlledAircraft::~ControlledAircraft() {
    debugLog() << "Destroing CONTROLLEDAIRCRAFT object" << debugEndl;
    deleteComponents();
}

// Asks the motion component without storing the answer; with no motion the last stored pose is
// returned.
Pose ControlledAircraft::computePose(double time) {
    return _motion ? motions.location(*_motion, SimTime(time)) : _pose;
}

// Time and pose are replaced together, because getPose judges the pose's age by _poseTime.
void ControlledAircraft::setPose(double time, const Pose& pose) {
    _poseTime = time;
    _pose = pose;
}

void ControlledAircraft::updatePose(double time) { setPose(time, computePose(time)); }

Pose ControlledAircraft::getPose(double time) {
    // Only a time later than the stored one by more than the cache life is recomputed; an earlier
    // time gives a negative difference and gets the stored pose. The recomputed pose is not kept,
    // so later calls compute again until updatePose or setPose runs.
    if (time - _poseTime > kPoseCacheLife) return computePose(time);
    return _pose;
}

int ControlledAircraft::init(DataStream& record) {
    InitialRecord r;
    if (!readInitialRecord(record, r)) return kRefusedRecord;
    double t = currentSimTime();
    if (_motion) {
        // The order matters: the record's pose goes in first, updatePose then caches what the
        // motion makes of it, and flight starts from that state. All three steps use the same t.
        motions.applyRemoteState(*_motion, SimTime(t), r.pose);
        updatePose(t);
        motions.startMotion(*_motion, kFlightMotionKind, SimTime(t));
    }
    return place(*this, r, t);
}
