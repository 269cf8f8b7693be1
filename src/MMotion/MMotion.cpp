#include "MMotion/MMotion.h"

#include "CEntity/CEntity.h"
#include "CEntity/EntityVisualSettings.h"
#include "CEntity/KinematicState.h"
#include "MMotion/MotionModel.h"
#include "MShape/MShape.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimUnit/SimGameEventHandler.h"
#include "kernel/EntityDescriptor.h"

namespace {
constexpr int kDestructionMotionType = 20;

double simNow() { return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0; }

float terrainHeight(float x, float y) { return theCLTgenAPI ? theCLTgenAPI->getTerrainHeight(x, y) : 0.0f; }
}  // namespace

MMotion::MMotion(CEntity* owner, int category)
    : _owner(owner), _currentMotion(&_defaultMotion), _defaultMotion(category, nullptr), _category(category) {
    _defaultMotion.startModelMotion(SimTime(0.0));
}

MMotion::~MMotion() {
    if (_ownsPrevious) delete _previousMotion;
    if (_ownsCurrent) delete _currentMotion;
    if (_ownsPending) delete _pendingMotion;
    _previousMotion = _pendingMotion = nullptr;
    _currentMotion = &_defaultMotion;
    delete _kinematicState;
    _kinematicState = nullptr;
}

void MMotion::setUpdateRateIndex(int index) {
    // Indexed by the rate index; -1 means no update event.
    static constexpr float kMotionUpdatePeriods[5] = {0.3f, 0.4f, 0.5f, 5.0f, -1.0f};
    if (index < 0 || index > 4 || index == _rateIndex) return;
    _rateIndex = index;
    _updatePeriod = kMotionUpdatePeriods[index];
}

void MMotion::handleMotionInput(MotionInput& input) {
    input.setTime(simNow());
    if (_currentMotion) _currentMotion->handleInput(input);
}

MotionModel* MMotion::createMotion(int kind) {
    if (kind < 1 || kind > 31 || kind == 29) return nullptr;
    if (_ownsPending) delete _pendingMotion;
    // Kinds without a class of their own keep the entity where it is, answering their kind
    // as their type.
    _pendingMotion = new StaticMotion(_category, this, kind);
    _ownsPending = true;
    return _pendingMotion;
}

void MMotion::promote() {
    if (_ownsPrevious) delete _previousMotion;
    _previousMotion = _currentMotion;
    _ownsPrevious = _ownsCurrent;
    _currentMotion = _pendingMotion;
    _ownsCurrent = _ownsPending;
}

void MMotion::clearPending() {
    _pendingMotion = nullptr;
    _ownsPending = false;
}

void MMotion::updateShape(const SimTime& time) {
    if (_owner && _owner->shape()) _owner->shape()->update(time, 0);
}

void MMotion::switchMotion(const SimTime& time, bool freezeOld) {
    if (!_pendingMotion) return;
    Pose location = _currentMotion->location(time);
    Vec3 velocity = _currentMotion->linVelocity(time);
    _pendingMotion->startModelMotion(time, location, velocity);
    if (_kinematicState) _kinematicState->reset(time, location, velocity);
    promote();
    if (freezeOld)
        _previousMotion->freezeMotion(time);
    else
        _previousMotion->stopModelMotion(time);
    clearPending();
    invalidateLocationCache();
    updateShape(time);
}

void MMotion::switchMotionAt(const SimTime& time, const Pose& pose, const Vec3& velocity) {
    if (!_pendingMotion) return;
    _pendingMotion->startModelMotion(time, pose, velocity);
    if (_kinematicState) _kinematicState->reset(time, pose, _pendingMotion->linVelocity(time));
    promote();
    clearPending();
    invalidateLocationCache();
    updateShape(time);
    _previousMotion->stopModelMotion(time);
}

void MMotion::applyRemoteState(const SimTime& time, const Pose& pose) {
    _defaultMotion.setMotionParams(time, pose.position);
    _defaultMotion.setAttitude(time, pose.angles);
    if (_kinematicState) _kinematicState->reset(time, pose, Vec3());
    // A state applied at a time already cached must be seen by the next query.
    _locationTime = _positionTime = kSimTimeUnset;
}

void MMotion::setSlaveMode(bool on) {
    double now = simNow();
    if (on) {
        if (!_kinematicState) _kinematicState = new KinematicState(4);
        Pose location = getLocation(now);
        Vec3 velocity = getVelocity(now);
        _locationTime = kSimTimeUnset;
        _kinematicState->setTimeConstant(1.5 * _updatePeriod);
        _kinematicState->reset(now, location, velocity);
        if (_owner && _owner->visualSettings()) _kinematicState->setGroundOffset(_owner->visualSettings()->modelScale());
    } else {
        delete _kinematicState;
        _kinematicState = nullptr;
        _locationTime = _positionTime = kSimTimeUnset;
    }
    _slave = on;
}

int MMotion::setCategoryFromObjectType() {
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

void MMotion::invalidateLocationCache() {
    _locationTime -= 1.0;
    _positionTime -= 1.0;
}

bool MMotion::followsTerrain() const {
    if (!_owner || !_owner->descriptor() || !_owner->descriptor()->groundObject) return false;
    return !(_currentMotion->motionType() == kDestructionMotionType && _category == 4);
}

Pose MMotion::getLocation(double t) {
    SimTime time(t);
    if (time.seconds() == _locationTime.seconds() || time.seconds() == kSimTimeNever) return _locationCache;
    _locationTime = time;
    _positionTime = time;
    Pose pose;
    if (_slave && _kinematicState)
        pose = Pose(_kinematicState->location(time), _kinematicState->angles(time));
    else
        pose = _currentMotion->location(time);
    if (followsTerrain()) pose.position.z = terrainHeight(pose.position.x, pose.position.y);
    _locationCache = pose;
    _positionCache = pose.position;
    return pose;
}

Vec3 MMotion::getPosition(double t) {
    SimTime time(t);
    if (time.seconds() == _positionTime.seconds() || time.seconds() == kSimTimeNever) return _positionCache;
    _positionTime = time;
    Vec3 p = (_slave && _kinematicState) ? _kinematicState->location(time) : _currentMotion->position(time);
    if (followsTerrain()) p.z = terrainHeight(p.x, p.y);
    _positionCache = p;
    return p;
}

Vec3 MMotion::getVelocity(double time) {
    if (_slave && _kinematicState) return _kinematicState->linVelocity(time);
    return _currentMotion->linVelocity(time);
}

float MMotion::speed(double time) const {
    if (_slave && _kinematicState) return _kinematicState->absVelocity(time);
    return _currentMotion ? _currentMotion->absVelocity(SimTime(time)) : 0.0f;
}

float MMotion::getParameter(int id, double time) { return _currentMotion->getParameter(id, SimTime(time)); }

int MMotion::currentMotionType() const { return _currentMotion->motionType(); }

void MMotion::startDestructionMotion(double time) {
    if (_slave) return;
    if (createMotion(kDestructionMotionType)) switchMotion(SimTime(time), false);
}

void MMotion::freezeInPlace(double time) {
    Pose location = getLocation(time);
    _currentMotion->stopModelMotion(SimTime(time));
    updateShape(SimTime(time));
    if (createMotion(StaticMotion::kType)) switchMotionAt(SimTime(time), location, Vec3());
}

void MMotion::setPose(const Pose& pose) { applyRemoteState(SimTime(simNow()), pose); }
