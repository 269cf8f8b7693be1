/*
 * Moves an entity by handing it from one motion object to the next. createMotion() fills a pending
 * slot from a table; a switch starts that motion, shifts current to previous and pending to
 * current, and stops or freezes the one replaced. Location queries go to the kinematic state in
 * slave mode and otherwise to the current motion, then through a terrain step into a cache keyed
 * by time, so a change of motion has to drop that cache. The switches do nothing without a pending
 * motion, which keeps _currentMotion non-null; it is dereferenced unchecked.
 */
#include "MMotion/MMotion.h"

#include <iterator>
#include <memory>
#include <new>
#include <utility>

#include "CEntity/CEntity.h"
#include "CEntity/EntityComponents.h"
#include "CEntity/EntityVisualSettings.h"
#include "CEntity/KinematicState.h"
#include "MMotion/AccelerateMotion.h"
#include "MMotion/BallisticMotion.h"
#include "MMotion/CMParachuteMotion.h"
#include "MMotion/CloneLocationEvent.h"
#include "MMotion/CmChaseMotion.h"
#include "MMotion/CmGuidedMotion.h"
#include "MMotion/ControlledMotion.h"
#include "MMotion/FixedWeaponMotion.h"
#include "MMotion/HeightChangeMotion.h"
#include "MMotion/PathMotion.h"
#include "MMotion/RealFlightMotion.h"
#include "MMotion/RunAwayMotion.h"
#include "MMotion/SmartChaseEntity.h"
#include "MMotion/SteerMotion.h"
#include "MMotion/TurnMotion.h"
#include "MMotion/TurnToHeadingMotion.h"
#include "MMotion/TvMissileMotion.h"
#include "MMotion/DestructionMotion.h"
#include "MMotion/DogFightMotion.h"
#include "MMotion/MotionGeometry.h"
#include "MMotion/MotionModel.h"
#include "MMotion/YawMotion.h"
#include "MShape/MShape.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimUnit/SimGameEventHandler.h"
#include "autopilot/Autopilot.h"
#include "flightmodel/AircraftFlightModel.h"
#include "kernel/EntityDescriptor.h"

namespace {
// Without an event handler the time reads 0, so callers need no check of their own.
double simNow() { return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0; }

bool recordingPlaysBack() {
    return theSimGameEventHandler && theSimGameEventHandler->playingBack();
}

// Every motion kind: how it is built and the rate index of its periodic update.
using MotionFactory = std::unique_ptr<MotionModel> (*)(int kind, int category, MMotion* owner);

// These four builders adapt different constructor signatures to the single MotionFactory pointer
// type. The nothrow new gives null when memory runs out, and createMotion() then falls back on the
// default motion.
template <class T>
std::unique_ptr<MotionModel> byCategory(int, int category, MMotion* owner) {
    return std::unique_ptr<MotionModel>(new (std::nothrow) T(category, owner));
}
template <class T>
std::unique_ptr<MotionModel> byKindAndCategory(int kind, int category, MMotion* owner) {
    return std::unique_ptr<MotionModel>(new (std::nothrow) T(kind, category, owner));
}
template <class T>
std::unique_ptr<MotionModel> byKind(int kind, int, MMotion* owner) {
    return std::unique_ptr<MotionModel>(new (std::nothrow) T(kind, owner));
}
template <class T>
std::unique_ptr<MotionModel> byOwner(int, int, MMotion* owner) {
    return std::unique_ptr<MotionModel>(new (std::nothrow) T(owner));
}

// A row is found by kind - 1, not by searching. Kind 14 reads row 13, builds a PathMotion and
// takes rate index 3, a period of 5.0 s.
struct MotionKind {
    int kind;
    MotionFactory make;  // null: the default motion stands in
    int rateIndex;       // into MMotion::kMotionUpdatePeriods
};

constexpr int kNone = MMotion::kNoUpdateRate;
constexpr MotionKind kMotionKinds[] = {
    {1, byCategory<StaticMotion>, kNone},
    {2, byCategory<StaticMotion>, kNone},
    {3, byCategory<HeightChangeMotion>, kNone},
    {4, byCategory<TurnToHeadingMotion>, kNone},
    {5, byCategory<TurnMotion>, kNone},
    {6, byCategory<StaticMotion>, kNone},
    {7, byCategory<YawToAzimuthMotion>, kNone},
    {8, byCategory<StaticMotion>, kNone},
    {9, byKindAndCategory<YawToTargetMotion>, kNone},
    {10, byCategory<RunAwayMotion>, kNone},
    {11, byCategory<SmartChaseEntity>, kNone},
    {12, byCategory<SteerMotion>, kNone},
    {13, byCategory<AccelerateMotion>, kNone},
    {14, byCategory<PathMotion>, 3},
    {15, byCategory<StaticMotion>, kNone},
    {16, byCategory<ControlledMotion>, kNone},
    {17, byCategory<RealFlightMotion>, kNone},
    {18, byCategory<DogFightMotion>, kNone},
    {19, byCategory<DogFightMotion>, kNone},
    {MMotion::kDestructionType, byCategory<DestructionMotion>, 2},
    {21, byCategory<StaticMotion>, kNone},
    {22, byKindAndCategory<YawToTargetMotion>, kNone},
    {23, byOwner<CmChaseMotion>, 0},
    {24, byKind<FixedWeaponMotion>, 0},
    {25, byKind<BallisticMotion>, 0},
    {26, byOwner<CmGuidedMotion>, 0},
    {27, byCategory<TvMissileMotion>, kNone},
    {28, byKind<BallisticMotion>, 0},
    {29, nullptr, kNone},
    {MMotion::kFlightModelType, byCategory<AircraftFlightModel>, 2},
    {31, byCategory<CMParachuteMotion>, kNone},
};
constexpr int kKindCount = int(std::size(kMotionKinds));

// Evaluated at compile time because createMotion() indexes the table directly: a row inserted or
// dropped in the middle would make the later kinds build the wrong class.
constexpr bool kindsInOrder() {
    for (int i = 0; i < kKindCount; ++i)
        if (kMotionKinds[i].kind != i + 1) return false;
    return true;
}
static_assert(kindsInOrder(), "the motion kinds are listed 1, 2, 3 ... in order");

// The entity's floor builds, asks and deletes its motion component through this row.
[[maybe_unused]] const bool motionRowFilled = [] {
    // The lambda runs during static initialisation, and the bool exists only to trigger it. Static
    // initialisers in other translation units cannot count on the row being filled yet.
    MotionComponentRow& row = entityComponents.motion;
    // The caller owns the component and gives it back through destroy; null means that memory ran
    // out.
    row.make = [](CEntity* owner, int category) -> MMotion* { return new (std::nothrow) MMotion(owner, category); };
    row.destroy = [](MMotion* motion) { delete motion; };
    row.location = [](MMotion& motion, const SimTime& time) { return motion.getLocation(time); };
    row.velocity = [](MMotion& motion, const SimTime& time) { return motion.getVelocity(time); };
    row.speed = [](MMotion& motion, const SimTime& time) { return motion.speed(time); };
    row.parameter = [](MMotion& motion, int id, const SimTime& time) { return motion.getParameter(id, time); };
    row.isMoving = [](MMotion& motion, const SimTime& time) { return motion.isMoving(time); };
    row.flies = [](const MMotion& motion) { return motion.aircraftControls() != nullptr; };
    row.request = [](MMotion& motion, const SimTime& time, int requestId, int* answer, void* argA, void* argB) {
        motion.callCurrentMotionRequest(time, requestId, answer, argA, argB);
    };
    row.applyRemoteState = [](MMotion& motion, const SimTime& time, const Pose& pose) {
        motion.applyRemoteState(time, pose);
    };
    row.setCategoryFromObjectType = [](MMotion& motion) { return motion.setCategoryFromObjectType(); };
    row.startMotion = [](MMotion& motion, int kind, const SimTime& time) {
        // A null answer leaves the current motion running. For kind 29 or a failed allocation the
        // default motion is nevertheless pending, and a later switch would start it.
        if (motion.createMotion(kind)) motion.switchMotion(time);
    };
    // seconds is written only when the answer is true; otherwise the caller's value stays. A
    // slaved component without a kinematic state falls through to its motion model.
    row.timeToTravel = [](MMotion& motion, double time, float distance, double& seconds) {
        KinematicState* ks = motion.isSlave() ? motion.kinematicState() : nullptr;
        if (ks) {
            const bool moving = !ks->linVelocity(time).equals(Vec3());
            if (moving) seconds = ks->timeToTravel(time, distance);
            return moving;
        }
        MotionModel* model = motion.currentMotion();
        const bool moving = model && model->inMotion(SimTime(time));
        if (moving) seconds = model->timeToPass(SimTime(time), distance).seconds();
        return moving;
    };
    return true;
}();
}  // namespace

// Only the address of _defaultMotion is taken for _currentMotion, since that member is declared
// later and is not yet constructed at that point. Starting it at time 0 in the body means queries
// have a started motion before the first switch.
MMotion::MMotion(CEntity* owner, int category)
    : _owner(owner),
      _currentMotion(&_defaultMotion),
      _defaultMotion(category, nullptr),
      _category(category),
      _stateRecorder(this) {
    _defaultMotion.startModelMotion(SimTime(0.0));
    _updatePeriod = kMotionUpdatePeriods[kNoUpdateRate];
}

MMotion::~MMotion() {
    // The motions go first: the timers stopped below must not reach them.
    _previousOwned.reset();
    _currentOwned.reset();
    _pendingOwned.reset();
    // The raw slots may point at the objects just deleted and would dangle while the steps below
    // run. The default motion is a member, so it outlives this body.
    _previousMotion = _pendingMotion = nullptr;
    _currentMotion = &_defaultMotion;
    _autopilot.reset();
    _kinematicState.reset();
    stopTimers();
    stopUpdateTimer();
}

// --- Inputs ----------------------------------------------------------------------------------

void MMotion::handleMotionInput(MotionInput& input) {
    const SimTime now(simNow());
    updateShape(now);
    input.setTime(now);
    // Autopilot commands end in this branch even when nobody carries them out: for a slaved entity
    // or another kind of motion they are dropped and do not reach handleInput().
    if (input.type == MotionInput::AutopilotCommand) {
        if (!_slave && _currentMotion->motionType() == kFlightModelType) autopilotCommand(input);
        return;
    }
    _currentMotion->handleInput(input);
}

// --- Factory ---------------------------------------------------------------------------------

MotionModel* MMotion::createMotion(int kind) {
    if (kind < 1 || kind > kKindCount) return nullptr;
    // A motion created earlier but not yet switched to is deleted here, so a pointer kept from
    // that createMotion() call becomes invalid.
    _pendingOwned.reset();
    _pendingMotion = nullptr;
    _rateIndex = kNoUpdateRate;

    const MotionKind& k = kMotionKinds[kind - 1];
    if (k.make) _pendingOwned = k.make(kind, _category, this);
    _pendingMotion = _pendingOwned.get();
    _rateIndex = k.rateIndex;

    // The flight-model cycle ends as soon as the destruction motion is created, before the switch
    // that starts it.
    if (kind == kDestructionType && _currentMotion->motionType() == kFlightModelType) stopTimers();
    if (kind == kFlightModelType && _pendingMotion) setUpFlightModelKind();
    // Kind 31 runs locally. Leaving slave mode also deletes the kinematic state, so the time
    // constant below is then skipped.
    if (kind == 31) setSlaveMode(false);

    // Only the period is stored; an update event already running keeps its old one until
    // restartUpdateTimer(). With rate index 2 the period is 0.5 s and the time constant 0.75 s.
    _updatePeriod = kMotionUpdatePeriods[_rateIndex];
    if (_kinematicState) _kinematicState->setTimeConstant(1.5 * _updatePeriod);
    // The caller gets null and so has no parameters to set, yet switchMotion() still works and
    // moves the entity to the default motion.
    if (!_pendingMotion) {
        _pendingMotion = &_defaultMotion;
        return nullptr;
    }
    return _pendingMotion;
}

// Without the release, reset() would delete the very motion being installed. A motion that is not
// owned leaves _pendingOwned empty, so its lender must keep it alive while a slot points at it; a
// null motion empties the slot. The rate index is left as it was.
void MMotion::installPending(MotionModel* motion, bool owned) {
    // The motion held already, handed over again, takes the new ownership.
    if (_pendingOwned.get() == motion) (void)_pendingOwned.release();
    _pendingOwned.reset(motion && owned ? motion : nullptr);
    _pendingMotion = motion;
}

// --- Switches --------------------------------------------------------------------------------

void MMotion::promote() {
    // The order matters: moving the pending owner first would delete the motion being replaced.
    // This first assignment deletes the older previous motion, so the history is one step deep.
    _previousOwned = std::move(_currentOwned);
    _previousMotion = _currentMotion;
    _currentOwned = std::move(_pendingOwned);
    _currentMotion = _pendingMotion;
}

// After promote() the owner is already empty, so only the raw pointer is cleared and the motion
// now current survives.
void MMotion::clearPending() {
    _pendingOwned.reset();
    _pendingMotion = nullptr;
}

void MMotion::promotePending() {
    // Unlike the switches, this neither stops the replaced motion nor restarts the update timer;
    // the caller has to see to whatever it needs of these.
    if (!_pendingMotion) return;
    // The flight-model cycle belongs to the motion being replaced.
    stopTimers();
    promote();
    clearPending();
    invalidateLocationCache();
}

void MMotion::updateShape(const SimTime& time) {
    if (_owner && _owner->shape()) _owner->shape()->update(time, 0);
}

void MMotion::switchMotion(const SimTime& time, bool freezeOld) {
    if (!_pendingMotion) return;
    stopTimers();
    // Taken straight from the current motion, not through getLocation(), so the pose carries no
    // terrain adjustment and does not come from the kinematic state. It has to be read before that
    // motion is stopped or frozen.
    Pose location = _currentMotion->location(time);
    Vec3 velocity = _currentMotion->linVelocity(time);
    if (_pendingMotion->motionType() == kFlightModelType) prepareFlightModelStart(time, location, true);
    _pendingMotion->startModelMotion(time, location, velocity);
    if (_kinematicState) _kinematicState->reset(time, location, velocity);
    promote();
    // promote() has already moved the old motion to the previous slot. Freezing it prepares for
    // resumePreviousMotion().
    if (freezeOld)
        _previousMotion->freezeMotion(time);
    else
        _previousMotion->stopModelMotion(time);
    if (_currentMotion->motionType() == kFlightModelType) flightModelFollowUp(time, true);
    // Uses the rate index chosen by createMotion(), so the new motion's period takes effect here.
    restartUpdateTimer();
    clearPending();
    // Dropped before the shape update, because a location cached for this same time still belongs
    // to the replaced motion.
    invalidateLocationCache();
    updateShape(time);
}

void MMotion::switchMotionAt(const SimTime& time, const Pose& pose, const Vec3& velocity) {
    if (!_pendingMotion) return;
    stopTimers();
    if (_pendingMotion->motionType() == kFlightModelType) prepareFlightModelStart(time, pose, false);
    _pendingMotion->startModelMotion(time, pose, velocity);
    // The velocity is asked back from the motion just started, which may report another than the
    // one passed in, so that the kinematic state agrees with the motion. switchMotion() passes on
    // the sampled velocity instead.
    if (_kinematicState) _kinematicState->reset(time, pose, _pendingMotion->linVelocity(time));
    promote();
    if (_currentMotion->motionType() == kFlightModelType) flightModelFollowUp(time, false);
    restartUpdateTimer();
    clearPending();
    invalidateLocationCache();
    updateShape(time);
    _previousMotion->stopModelMotion(time);
}

void MMotion::switchMotionAtPosition(const SimTime& time, const Vec3& position, const EulerAngles& attitude,
                                     const Vec3& velocity) {
    switchMotionAt(time, Pose(position, attitude), velocity);
}

int MMotion::relocateFlightModel(const SimTime& time, const Pose& pose, const Vec3& velocity) {
    const int type = _currentMotion->motionType();
    if (type != kFlightModelType) return type;
    return relocateFlightModelMotion(time, pose, velocity);
}

// No slot moves here, so the previous motion remains available to resumePreviousMotion(). The
// location cache is dropped because the given time may already have been answered with the old
// pose.
void MMotion::restartCurrentMotion(const SimTime& time, const Pose& pose, const Vec3& velocity) {
    _currentMotion->startModelMotion(time, pose, velocity);
    if (_kinematicState) _kinematicState->reset(time, pose, _currentMotion->linVelocity(time));
    if (_currentMotion->motionType() == kFlightModelType) flightModelRestart(time);
    invalidateLocationCache();
    restartUpdateTimer();
}

MotionModel* MMotion::startDestructionMotion(const SimTime& time) {
    if (_slave) return nullptr;
    MotionModel* motion = createMotion(kDestructionType);
    // The parameters go in before the switch starts the motion. If it could not be built this
    // block is skipped, and the switch below brings in the default motion.
    if (auto* params = motion ? motion->params<DestructionMotionParams>() : nullptr) {
        const int objectType = (_owner && _owner->descriptor()) ? _owner->descriptor()->id.objectType : 0;
        // Object type 1 belongs to category 3 and gets 5.0 and 8.0; type 3 belongs to category 2
        // and gets 2.0 and 6.0; type 5, in category 1, gets 0.5 and 1.0.
        if (_category == 2 || _category == 3) {
            if (objectType == 1)
                params->setMotionParams(5.0, 8.0);
            else
                params->setMotionParams(2.0, 6.0);
        } else {
            params->setMotionParams(0.5, 1.0);
        }
    }
    switchMotion(time, false);
    return motion;
}

MotionModel* MMotion::startCombatMotion(const SimTime& time, CEntity* target) {
    MotionModel* motion;
    // The category picks the kind: object type 5, for instance, has category 1 and gets kind 9.
    // The target is handed over before the switch, and through a different parameter interface for
    // each kind.
    if (_category == 2 || _category == 3) {
        motion = createMotion(18);
        if (auto* params = motion ? motion->params<DogFightMotionParams>() : nullptr) params->setMotionParams(target);
    } else if (_category == 1 || _category == 6) {
        motion = createMotion(9);
        if (auto* command = motion ? motion->auxParams<YawToTargetParams>() : nullptr) command->setTarget(target);
    } else {
        motion = createMotion(1);
    }
    switchMotion(time, true);
    return motion;
}

void MMotion::stopMotion(const SimTime& time) {
    if (_autopilot) _autopilot->releaseControl();
    stopTimers();
    stopUpdateTimer();
    // The stopped motion stays in the current slot and goes on answering queries. In slave mode
    // the model is left alone.
    if (!_slave) _currentMotion->stopModelMotion(time);
}

void MMotion::freezeInPlace(const SimTime& time) {
    // Read before anything stops, and through getLocation(), so the resting pose includes the
    // terrain step and, in slave mode, the kinematic state.
    Pose location = getLocation(time);
    stopTimers();
    stopUpdateTimer();
    if (_autopilot) _autopilot->releaseControl();
    // switchMotionAt() below stops the same motion again once it is in the previous slot, so
    // stopModelMotion() has to tolerate a second call.
    _currentMotion->stopModelMotion(time);
    updateShape(time);
    createMotion(StaticMotion::kType);
    switchMotionAt(time, location, Vec3());
}

void MMotion::resumePreviousMotion(const SimTime& time) {
    if (!_previousMotion) return;
    stopTimers();
    // Resumed before the swap, while it is still in the previous slot.
    _previousMotion->resumeMotion(time);
    std::swap(_previousMotion, _currentMotion);
    // The owners are swapped along with the raw pointers; otherwise a later promote() would delete
    // the wrong motion.
    std::swap(_previousOwned, _currentOwned);
    _previousMotion->stopModelMotion(time);
    // stopTimers() ended the cycle above, so a resumed flight model needs it started again, but
    // only under local control.
    if (_currentMotion->motionType() == kFlightModelType && locallyControlled()) startFlightModelCycle();
    restartUpdateTimer();
    invalidateLocationCache();
    updateShape(time);
}

void MMotion::reinitNonStateMembers() {
    const int type = _currentMotion->motionType();
    if (type == 9 || type == 18 || type == 23) _currentMotion->initNonStateMemebers();
}

// --- Slave mode and state --------------------------------------------------------------------

void MMotion::setSlaveMode(bool on) {
    const double now = simNow();
    const bool flightModel = _currentMotion->motionType() == kFlightModelType;
    if (on) {
        if (!_kinematicState) _kinematicState = std::make_unique<KinematicState>(4);
        // Forces getLocation() below to compute a fresh pose even if this time has been answered
        // already.
        _locationTime = kSimTimeUnset;
        _kinematicState->setTimeConstant(1.5 * _updatePeriod);
        // Read before the mode changes, so from the local motion.
        Pose location = getLocation(now);
        Vec3 velocity = getVelocity(now);
        _kinematicState->reset(now, location, velocity);
        if (_owner && _owner->visualSettings()) _kinematicState->setGroundOffset(_owner->visualSettings()->modelScale());
        if (flightModel) flightModelSlaveMode(true, now, location);
    } else {
        // _slave still has its old value, so when slave mode is being left this is the pose of the
        // kinematic state. It must be read before that state is deleted, and only a flight model
        // is told of it.
        Pose location = getLocation(now);
        if (flightModel) flightModelSlaveMode(false, now, location);
        _kinematicState.reset();
        _locationTime = _positionTime = kSimTimeUnset;
    }
    // Set last because both branches rely on queries still answering from the old source.
    _slave = on;
}

// The pose becomes visible to queries only if the default motion is current or the kinematic state
// is answering; under another local motion it is merely stored.
void MMotion::applyRemoteState(const SimTime& time, const Pose& pose) {
    _defaultMotion.setMotionParams(time, pose.position);
    _defaultMotion.setAttitude(time, pose.angles);
    if (_kinematicState) _kinematicState->reset(time, pose, Vec3());
    // A state applied at a time already cached must be seen by the next query.
    _locationTime = _positionTime = kSimTimeUnset;
}

void MMotion::setPose(const Pose& pose) { applyRemoteState(SimTime(simNow()), pose); }

int MMotion::setCategoryFromObjectType() {
    // A missing owner or descriptor counts as type 0 and ends in category 7 through the default
    // case. There type 30 leaves the alignment flag alone, while type 31 sets it.
    int type = (_owner && _owner->descriptor()) ? _owner->descriptor()->id.objectType : 0;
    switch (type) {
        case 1: case 2: _category = 3; break;
        case 3: case 28: _category = 2; break;
        case 5: case 6: case 8: case 9: case 10: case 11: _category = 1; _terrainAligned = true; break;
        case 7: _category = 6; break;
        case 14: _category = 7; _terrainAligned = true; break;
        case 15: case 16: _category = 4; break;
        case 22: case 23: case 24: case 25: case 26: _category = 5; break;
        default:
            _category = 7;
            if (type > 30) _terrainAligned = true;
            break;
    }
    return _category;
}

void MMotion::invalidateLocationCache() { _locationTime = _positionTime = kSimTimeUnset; }

// --- Queries ---------------------------------------------------------------------------------

bool MMotion::followsTerrain() const {
    if (!_owner || !_owner->descriptor() || !_owner->descriptor()->groundObject) return false;
    // In category 4, which holds object types 15 and 16, an object is no longer held to the
    // terrain during the destruction motion, so it can fall; other ground objects stay on the
    // surface.
    return !(_currentMotion->motionType() == kDestructionType && _category == 4);
}

float MMotion::terrainHeightAt(float x, float y) const { return theCLTgenAPI ? theCLTgenAPI->getTerrainHeight(x, y) : 0.0f; }

Pose MMotion::getLocation(const SimTime& time) {
    // Times are compared exactly, so even a slightly different one is computed anew.
    if (time.seconds() == _locationTime.seconds() || time.seconds() == kSimTimeNever) return _locationCache;
    // Both stamps are set before the computation, so a nested query for the same time gets the
    // earlier cached value instead of recursing.
    _locationTime = time;
    _positionTime = time;
    Pose pose;
    if (_slave && _kinematicState) {
        pose = Pose(_kinematicState->location(time), _kinematicState->angles(time));
        if (_currentMotion->motionType() == kFlightModelType) flightModelSurfaces(time);
    } else {
        pose = _currentMotion->location(time);
    }
    if (followsTerrain()) {
        // An aligned object takes its attitude from the ground and keeps only its yaw as input,
        // with height carried through the call. Otherwise z alone is replaced and the angles stay
        // as the motion gave them.
        if (_terrainAligned) {
            float height = pose.position.z;
            pose.angles = terrainAlignedAttitude(pose.position, pose.angles.yaw, height);
            pose.position.z = height;
        } else {
            pose.position.z = terrainHeightAt(pose.position.x, pose.position.y);
        }
    }
    _locationCache = pose;
    _positionCache = pose.position;
    return pose;
}

// Works out no attitude. It stamps only the position, so a later getLocation() for this time still
// computes, whereas a getLocation() made first also serves this query.
Vec3 MMotion::getPosition(const SimTime& time) {
    if (time.seconds() == _positionTime.seconds() || time.seconds() == kSimTimeNever) return _positionCache;
    _positionTime = time;
    Vec3 p = (_slave && _kinematicState) ? _kinematicState->location(time) : _currentMotion->position(time);
    if (followsTerrain()) p.z = terrainHeightAt(p.x, p.y);
    _positionCache = p;
    return p;
}

Vec3 MMotion::getVelocity(const SimTime& time) {
    if (_slave && _kinematicState) return _kinematicState->linVelocity(time);
    return _currentMotion->linVelocity(time);
}

float MMotion::speed(const SimTime& time) const {
    if (_slave && _kinematicState) return _kinematicState->absVelocity(time);
    return _currentMotion->absVelocity(time);
}

float MMotion::getParameter(int id, const SimTime& time) {
    float answer;
    // answer is uninitialised and is used only when the kinematic state reports success; an id it
    // does not handle goes to the current motion even in slave mode.
    if (_slave && _kinematicState && _kinematicState->getParameter(id, time, answer)) return answer;
    return _currentMotion->getParameter(id, time);
}

bool MMotion::isMoving(const SimTime& time) {
    if (_slave) {
        const Vec3 v = getVelocity(time);
        // Any component away from 0: a velocity toward the south or west moves too.
        return v.x != 0.0f || v.y != 0.0f || v.z != 0.0f;
    }
    return _currentMotion->inMotion(time);
}

int MMotion::currentMotionType() const { return _currentMotion->motionType(); }

AircraftControls* MMotion::aircraftControls() const { return _currentMotion->aircraftInterface(); }

void MMotion::callCurrentMotionRequest(const SimTime& time, int requestId, int* answer, void* argA, void* argB) {
    _currentMotion->motionRequest(time, requestId, answer, argA, argB);
}

bool MMotion::goodFireConditions(const SimTime& time) { return _currentMotion->goodFireConditions(time); }

MotionLimits MMotion::launchEnvelope(const Pose& location, const Vec3& velocity, CEntity* target) {
    return _currentMotion->launchEnvelope(location, velocity, target);
}

void MMotion::forwardToShape(const SimTime& time, const Pose& pose) {
    if (_owner && _owner->shape()) _owner->shape()->moveToPose(time, pose);
}

void MMotion::updateShapeLocation(const SimTime& time) {
    if (_owner && _owner->shape()) forwardToShape(time, getLocation(time));
}

void MMotion::updateShapeAt(const SimTime& time) { updateShape(time); }

bool MMotion::ofEntityRecordStateQuery(const CEntity* entity) {
    return entity && entity->motion() ? entity->motion()->recordStateQuery() : false;
}

MWeapon* MMotion::ownerTag() const { return _owner ? _owner->asWeapon() : nullptr; }

// --- Timers ----------------------------------------------------------------------------------

void MMotion::setUpdateRateIndex(int index) {
    // The bounds match the five entries of the period table. Going from index 3 to 0 changes 5.0 s
    // to 0.3 s with a new event; index 4 only cancels the running one.
    if (index < 0 || index > 4 || index == _rateIndex) return;
    _rateIndex = index;
    _updatePeriod = kMotionUpdatePeriods[index];
    restartUpdateTimer();
}

void MMotion::restartUpdateTimer() {
    // Cancelling first keeps at most one update event per component. The early returns below, for
    // no rate, playback and gun bullets, therefore leave none running.
    stopUpdateTimer();
    if (_rateIndex == kNoUpdateRate || !theSimGameEventHandler) return;
    if (recordingPlaysBack()) return;
    if (_owner && _owner->descriptor() && _owner->descriptor()->getTypeCode() == kGunBulletTypeCode) return;
    auto* event = new CloneLocationEvent(_owner);
    _updateEventId = theSimGameEventHandler->scheduleEvent(event, theSimGameEventHandler->getSimTime(),
                                                           static_cast<double>(_updatePeriod));
    // An id of 0 means that the event was not accepted, so it is still ours to delete. The same 0
    // marks a stopped timer in stopUpdateTimer().
    if (_updateEventId == 0) delete event;
}

void MMotion::stopUpdateTimer() {
    if (_updateEventId == 0) return;
    if (theSimGameEventHandler) theSimGameEventHandler->cancelEvent(_updateEventId);
    _updateEventId = 0;
}

// The ids are zeroed even when the handler is gone, which makes repeated calls harmless. Switches
// call this first, so that the flight-model cycle does not run on into a motion it was not started
// for.
void MMotion::stopTimers() {
    if (theSimGameEventHandler) {
        if (_aeroEventId) theSimGameEventHandler->cancelEvent(_aeroEventId);
        if (_ratesEventId) theSimGameEventHandler->cancelEvent(_ratesEventId);
        if (_cycleListenerId) theSimGameEventHandler->removeListener(_cycleListenerId);
    }
    _aeroEventId = _ratesEventId = 0;
    _cycleListenerId = 0;
}
