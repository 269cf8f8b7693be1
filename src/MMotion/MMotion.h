#pragma once
// The motion component of an entity: its motion models (the current one, the one it
// replaced and the one about to start), the queries of location and velocity at a time,
// the kinematic state of a network-slaved entity, and the inputs that drive it.
#include <cstdint>

#include "MMotion/MotionInput.h"
#include "MMotion/StaticMotion.h"
#include "kernel/Pose.h"
#include "kernel/SimTime.h"
#include "kernel/Vec3.h"

class CEntity;
class KinematicState;
class MotionModel;

class MMotion {
public:
    // The entity kinds pass category 3, weapons 5; the entity's initialisation then sets it
    // from the object type (setCategoryFromObjectType).
    MMotion(CEntity* owner, int category);
    virtual ~MMotion();
    MMotion(const MMotion&) = delete;
    MMotion& operator=(const MMotion&) = delete;

    // Stamps the input with the current simulation time and hands it to the current motion.
    virtual void handleMotionInput(MotionInput& input);

    // Builds the motion of a kind as the pending motion; null for kinds outside 1..31 and 29.
    MotionModel* createMotion(int kind);
    // Ends the current motion and starts the pending one from the current location and
    // velocity at the time; the replaced motion is frozen or stopped.
    void switchMotion(const SimTime& time, bool freezeOld = false);
    void switchMotionAt(const SimTime& time, const Pose& pose, const Vec3& velocity);
    // Sets the state at a time to a pose: the default motion and, when slaved, the
    // kinematic state (with zero velocity).
    void applyRemoteState(const SimTime& time, const Pose& pose);
    // Network-slave mode: the kinematic state answers the queries while it is on.
    void setSlaveMode(bool on);
    // Sets the category (and terrain alignment) from the owner's object type; returns it.
    int setCategoryFromObjectType();
    // Moves the cached query times back 1 s so that the next queries recompute.
    void invalidateLocationCache();

    // Kind 20 (the falling motion) started at the time; nothing while slaved.
    virtual void startDestructionMotion(double time);
    // Ends the motion at the time: the owner stays where it is, with a static motion.
    virtual void freezeInPlace(double time);
    // Places the owner at a pose now (the state of the default motion).
    void setPose(const Pose& pose);

    // Cached per time; a ground object's height follows the terrain.
    virtual Pose getLocation(double time);
    virtual Vec3 getPosition(double time);
    virtual Vec3 getVelocity(double time);
    // Speed at a time.
    float speed(double time) const;
    // A flight parameter at a time from the current motion (27: on the ground when non-zero).
    float getParameter(int id, double time);
    // The current motion model's type (1 static, 20 destruction motion, 30 flight model).
    virtual int currentMotionType() const;

    CEntity* owner() const { return _owner; }
    int kind() const { return _category; }
    int category() const { return _category; }
    bool isSlave() const { return _slave; }
    bool terrainAligned() const { return _terrainAligned; }
    KinematicState* kinematicState() const { return _kinematicState; }
    MotionModel* currentMotion() const { return _currentMotion; }
    MotionModel* pendingMotion() const { return _pendingMotion; }
    MotionModel* previousMotion() const { return _previousMotion; }
    StaticMotion& defaultMotion() { return _defaultMotion; }
    // Selects the period of the periodic update (0.3, 0.4, 0.5, 5.0 s, or none for index 4).
    void setUpdateRateIndex(int index);
    float updatePeriod() const { return _updatePeriod; }
    int rateIndex() const { return _rateIndex; }

private:
    void promote();
    void clearPending();
    void updateShape(const SimTime& time);
    bool followsTerrain() const;

    CEntity* _owner;
    KinematicState* _kinematicState = nullptr;
    bool _slave = false;
    float _updatePeriod = -1.0f;
    int _rateIndex = 4;
    MotionModel* _previousMotion = nullptr;
    MotionModel* _currentMotion;
    MotionModel* _pendingMotion = nullptr;
    bool _ownsPrevious = false, _ownsCurrent = false, _ownsPending = false;
    StaticMotion _defaultMotion;
    int _category;
    Pose _locationCache;
    SimTime _locationTime = kSimTimeUnset;
    SimTime _positionTime = kSimTimeUnset;
    Vec3 _positionCache;
    bool _terrainAligned = false;
};
