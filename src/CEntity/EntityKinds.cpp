// The three entity kinds that the mission loader builds: their components in construction
// order, their placement from the initial record and their destruction.
#include <new>

#include "CEntity/ArmedObject.h"
#include "CEntity/ControlledAircraft.h"
#include "CEntity/DamageScaling.h"
#include "CEntity/EntityCollision.h"
#include "CEntity/UnarmedObject.h"
#include "MBrain/EntityNetControl.h"
#include "MBrain/MBrain.h"
#include "MBrain/ScenarioSensor.h"
#include "MCockpit/MCockpit.h"
#include "MMotion/MMotion.h"
#include "MShape/MShape.h"
#include "MStatus/MStatus.h"
#include "SoundUnit/AircraftEngineSound.h"
#include "Weapons/MWeaponHandler.h"
#include "kernel/DataStream.h"
#include "kernel/DebugLogStream.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/SimSettings.h"
#include "kernel/SphereVolume.h"
#include "platform/dbg.h"
#include "multiplayer/AircraftNetControl.h"
#include "visuals/AircraftArticulation.h"
#include "visuals/EntityArticulation.h"

namespace {
constexpr int kKindMotionCategory = 3;
constexpr float kInitialCapacity = 1.0f;
constexpr float kCapacity = 10.0f;
// The mission loader gives an armed object at most its first two weapons.
constexpr int kWeaponHandlerStations = 2;
// The aircraft's period is the single-precision 0.4 widened.
constexpr double kAircraftShapePeriod = static_cast<double>(0.4f);

void finish(CEntity& e) {
    if (e.motion()) e.motion()->applyRemoteState(SimTime(currentSimTime()), Pose());
    if (e.damageScaling()) e.damageScaling()->setCapacity(kCapacity);
}

constexpr int kRefusedRecord = -1;

struct InitialRecord {
    Pose pose;
    int side;
    float size;
};

// False (logged) when the record runs out or holds the wrong kinds of value: zeros must not
// stand in for a pose from another machine or a recording.
bool readInitialRecord(DataStream& record, InitialRecord& r) {
    r.pose.position = record.readVec3();
    r.pose.angles = record.readOrientation();
    r.side = record.readInt();
    r.size = record.readFloat();
    if (record.readFailed()) {
        plat::dbg::debugOut("entity: initial record incomplete or malformed; the entity is not placed\n");
        return false;
    }
    if (!(r.size > 0.0f)) r.size = 1.0f;
    return true;
}

// Steps 8 to 11 of the placement, shared by the kinds.
int place(CEntity& e, const InitialRecord& r, double t) {
    if (e.descriptor()) e.descriptor()->side = r.side;
    if (e.shape()) {
        e.shape()->moveTo(t);
        Pose at = e.motion() ? e.motion()->getLocation(SimTime(t)) : r.pose;
        e.shape()->setBoundingVolume(SphereVolume(r.size / 2.0f, at));
    }
    return e.motion() ? e.motion()->setCategoryFromObjectType() : 0;
}

// The ground kinds start where the record puts them, under their motion component's pose.
int initStationary(CEntity& e, DataStream& record) {
    MMotion* motion = e.motion();
    InitialRecord r;
    if (!readInitialRecord(record, r)) return kRefusedRecord;
    double t = currentSimTime();
    if (motion) {
        motion->applyRemoteState(SimTime(t), r.pose);
        motion->getLocation(SimTime(t));
    }
    return place(e, r, t);
}

}  // namespace

std::string tableListIniPath() {
    return std::string(readSimSettingString("Scenario", "TableIniFile", "Resource\\Simulation\\TableLIST.ibx", 0));
}

// --- UnarmedObject --------------------------------------------------------------------------

UnarmedObject::UnarmedObject(const EntityId& description) {
    _descriptor = new (std::nothrow) EntityDescriptor(this, description);
    _motion = new (std::nothrow) MMotion(this, kKindMotionCategory);
    _netControl = new (std::nothrow) EntityNetControl(this);
    _shape = new (std::nothrow) MShape(this, 2.0, 100.0f);
    _damageScaling = new (std::nothrow) DamageScaling(this, kInitialCapacity);
    _status = new (std::nothrow) MStatus(this, MStatus::NOT_ACTIVE);
    _scenarioSensor = new (std::nothrow) ScenarioSensor(this);
    _collision = new (std::nothrow) EntityCollision(this);
    _engineSound = new (std::nothrow) AircraftEngineSound(this);
    _articulation = new (std::nothrow) EntityArticulation(this);
    finish(*this);
}

UnarmedObject::~UnarmedObject() {
    debugLog() << "Destroing UnarmedObject object" << debugEndl;
    deleteComponents();
}

int UnarmedObject::init(DataStream& record) {
    return initStationary(*this, record);
}

// --- ArmedObject ----------------------------------------------------------------------------

ArmedObject::ArmedObject(const EntityId& description) {
    _descriptor = new (std::nothrow) EntityDescriptor(this, description);
    _motion = new (std::nothrow) MMotion(this, kKindMotionCategory);
    _status = new (std::nothrow) MStatus(this, MStatus::NOT_ACTIVE);
    _scenarioSensor = new (std::nothrow) ScenarioSensor(this);
    _weaponHandler = new (std::nothrow) MWeaponHandler(this, description, kWeaponHandlerStations);
    _collision = new (std::nothrow) EntityCollision(this);
    _engineSound = new (std::nothrow) AircraftEngineSound(this);
    _netControl = new (std::nothrow) EntityNetControl(this);
    _shape = new (std::nothrow) MShape(this, 0.5, 100.0f);
    _damageScaling = new (std::nothrow) DamageScaling(this, kInitialCapacity);
    _brain = new (std::nothrow) MBrain(this);
    _articulation = new (std::nothrow) EntityArticulation(this);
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
    _motion = new (std::nothrow) MMotion(this, kKindMotionCategory);
    _cockpit = new (std::nothrow) MCockpit(this);
    _status = new (std::nothrow) MStatus(this, MStatus::ALIVE);
    _scenarioSensor = new (std::nothrow) ScenarioSensor(this);
    _netControl = new (std::nothrow) AircraftNetControl(this);
    _shape = new (std::nothrow) MShape(this, kAircraftShapePeriod, 200.0f);
    _damageScaling = new (std::nothrow) DamageScaling(this, kInitialCapacity);
    _collision = new (std::nothrow) EntityCollision(this);
    _engineSound = new (std::nothrow) AircraftEngineSound(this);
    _brain = new (std::nothrow) MBrain(this);
    _articulation = new (std::nothrow) AircraftArticulation(this);
    finish(*this);
}

ControlledAircraft::~ControlledAircraft() {
    debugLog() << "Destroing CONTROLLEDAIRCRAFT object" << debugEndl;
    deleteComponents();
}

Pose ControlledAircraft::computePose(double time) {
    return _motion ? _motion->getLocation(SimTime(time)) : _pose;
}

void ControlledAircraft::setPose(double time, const Pose& pose) {
    _poseTime = time;
    _pose = pose;
}

void ControlledAircraft::updatePose(double time) { setPose(time, computePose(time)); }

Pose ControlledAircraft::getPose(double time) {
    if (time - _poseTime > kPoseCacheLife) return computePose(time);
    return _pose;
}

int ControlledAircraft::init(DataStream& record) {
    InitialRecord r;
    if (!readInitialRecord(record, r)) return kRefusedRecord;
    double t = currentSimTime();
    if (_motion) {
        _motion->applyRemoteState(SimTime(t), r.pose);
        updatePose(t);
        if (_motion->createMotion(kFlightMotionKind)) _motion->switchMotion(SimTime(t));
    }
    return place(*this, r, t);
}
