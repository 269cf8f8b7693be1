#pragma once
// The motion component of an entity: it owns the entity's motion models (the current one, the
// one it replaced and the one about to start), creates them by kind, switches, freezes, resumes
// and stops them, answers the location and velocity queries (cached per time, kept on the
// terrain for ground objects), holds the kinematic state of a network-slaved entity, runs the
// periodic location update and routes the motion inputs.
#include <cstdint>
#include <memory>
#include <vector>

#include "CEntity/CollisionTypes.h"
#include "MMotion/MotionInput.h"
#include "MMotion/MotionStateRecorder.h"
#include "MMotion/StaticMotion.h"
#include "kernel/Pose.h"
#include "kernel/SimTime.h"
#include "kernel/Vec3.h"

class AircraftControls;
class AircraftFlightModel;
class Autopilot;
class GameEventRecord;
class CEntity;
class KinematicState;
class MotionModel;
class MWeapon;

class MMotion {
public:
    static constexpr int kDestructionType = 20;
    static constexpr int kFlightModelType = 30;
    static constexpr int kGunBulletTypeCode = 565;
    static constexpr int kNoUpdateRate = 4;
    // Update periods by rate index, seconds; -1 means no update event.
    static constexpr float kMotionUpdatePeriods[5] = {0.3f, 0.4f, 0.5f, 5.0f, -1.0f};

    // The entity kinds pass category 3, weapons 5; the entity's initialisation then sets it
    // from the object type (setCategoryFromObjectType).
    MMotion(CEntity* owner, int category);
    virtual ~MMotion();
    MMotion(const MMotion&) = delete;
    MMotion& operator=(const MMotion&) = delete;

    // Stamps the input with the current simulation time and routes it: autopilot commands
    // (type 17) to the autopilot of a local flight model, everything else to the current motion.
    virtual void handleMotionInput(MotionInput& input);

    // --- Motion management -------------------------------------------------------------------
    // Builds the motion of a kind (1..31) as the pending motion and answers it; its parameter
    // interface is the motion's params<...>(). Null for kind 29 (the default motion becomes
    // pending) and for kinds outside 1..31 (nothing changes).
    MotionModel* createMotion(int kind);
    // Starts the pending motion from the current motion's location and velocity at the time;
    // the replaced motion is frozen (freezeOld) or stopped.
    void switchMotion(const SimTime& time, bool freezeOld = false);
    // Starts the pending motion at a given pose and velocity; the replaced motion is stopped.
    void switchMotionAt(const SimTime& time, const Pose& pose, const Vec3& velocity);
    void switchMotionAtPosition(const SimTime& time, const Vec3& position, const EulerAngles& attitude,
                                const Vec3& velocity);
    // Makes the pending motion current without starting anything (weapons start it themselves).
    void promotePending();
    // Restarts the flight model at a pose; answers the current motion's type (and does nothing)
    // when it is not the flight model.
    int relocateFlightModel(const SimTime& time, const Pose& pose, const Vec3& velocity);
    // Starts the current motion again at a pose and velocity.
    void restartCurrentMotion(const SimTime& time, const Pose& pose, const Vec3& velocity);
    // The falling motion; null (and nothing done) while slaved.
    virtual MotionModel* startDestructionMotion(const SimTime& time);
    // Combat against a target: dogfight for aircraft and helicopters, yaw for ground units and
    // humans, static otherwise; the replaced motion is frozen.
    MotionModel* startCombatMotion(const SimTime& time, CEntity* target);
    // Ends the motion: timers stopped, the autopilot released, the motion stopped (unless slaved).
    void stopMotion(const SimTime& time);
    // Ends the motion and leaves the entity where it is, with a static motion.
    virtual void freezeInPlace(const SimTime& time);
    // Returns to the motion that the last switch froze; the one that replaced it is stopped.
    void resumePreviousMotion(const SimTime& time);
    void reinitNonStateMembers();

    // Network-slave mode: the kinematic state answers the queries while it is on.
    void setSlaveMode(bool on);
    // The state at a time set to a pose: the default motion and, when slaved, the kinematic
    // state (with zero velocity).
    void applyRemoteState(const SimTime& time, const Pose& pose);
    // Places the owner at a pose now (the state of the default motion).
    void setPose(const Pose& pose);
    // Sets the category (and terrain alignment) from the owner's object type; returns it.
    int setCategoryFromObjectType();
    // Forgets the cached location and position, so that the next queries recompute whatever
    // time they ask (a time moved back by a fixed step would still answer a query at that time).
    void invalidateLocationCache();

    // --- Queries ----------------------------------------------------------------------------
    // Cached per time (the time 1e8 answers the cache); ground-following entities stay on the
    // terrain.
    virtual Pose getLocation(const SimTime& time);
    // Asks for what getLocation reads at its cached time (a scan walking many motions asks ahead).
    void prefetchLocation() const {
        __builtin_prefetch(this);
        __builtin_prefetch(&_locationCache);
        __builtin_prefetch(&_locationTime);
    }
    virtual Vec3 getPosition(const SimTime& time);
    virtual Vec3 getVelocity(const SimTime& time);
    float speed(const SimTime& time) const;
    // A flight parameter: the kinematic state's answer when slaved, else the current motion's.
    float getParameter(int id, const SimTime& time);
    virtual int currentMotionType() const;
    // True while the entity moves: the current motion's answer, or for a slaved entity any
    // component of its extrapolated velocity not 0.
    bool isMoving(const SimTime& time);
    // Null unless the current motion is the flight model.
    AircraftControls* aircraftControls() const;
    Autopilot* autopilot() const { return _autopilot.get(); }
    void callCurrentMotionRequest(const SimTime& time, int requestId, int* answer, void* argA, void* argB);
    bool goodFireConditions(const SimTime& time);
    // The current motion's launch envelope.
    MotionLimits launchEnvelope(const Pose& location, const Vec3& velocity, CEntity* target);
    // Moves the entity's shape to the pose; updateShapeLocation uses getLocation (time).
    void forwardToShape(const SimTime& time, const Pose& pose);
    void updateShapeLocation(const SimTime& time);
    void updateShapeAt(const SimTime& time);
    // The motions call it after committing a state change; true when the state is the remote
    // owner's (the network control is not local).
    bool recordStateQuery() const { return _stateRecorder.isRecordable(); }
    static bool ofEntityRecordStateQuery(const CEntity* entity);
    MotionStateRecorder& stateRecorder() { return _stateRecorder; }
    // The owning entity as a weapon (null for plain entities): the weapon motions keep it.
    MWeapon* ownerTag() const;

    // --- Timers -----------------------------------------------------------------------------
    // Selects the period of the periodic update (0.3, 0.4, 0.5, 5.0 s, or none for index 4);
    // the same index keeps the running event and its phase.
    void setUpdateRateIndex(int index);
    void restartUpdateTimer();
    void stopUpdateTimer();
    // Ends the flight-model events and the per-frame integration (not the update event).
    void stopTimers();
    bool isUpdateTimerRunning() const { return _updateEventId != 0; }
    // The flight-model cycle: the two 0.05 s events and the per-frame integration.
    void startFlightModelCycle();
    // Type 17 inputs of a local flight model: the cockpit's autopilot sub-commands.
    void autopilotCommand(MotionInput& input);
    // A numbered flight command for the autopilot (a null pose is the zero pose): 0 when run,
    // non-zero when it repeats the command in force, has a pose that is not finite or there
    // is no autopilot.
    int flightCommand(int number, CEntity* target, const Pose* pose);
    // The autopilot's nose-on-target answer for the brain's weapon-zone test; false without one.
    bool noseOnTarget(int a = 0, int b = 0) const;
    // The frame listener of the flight-model cycle: integrates the flight model to the frame
    // time, gives it the terrain height and runs the ground check.
    void integrationCycle(const GameEventRecord& frame);
    // Touchdowns, gear damage, crashes, the bounce of aircraft that cannot crash and the
    // turn-back at the terrain's edge, for the flight model at a pose over a terrain height.
    void groundContactCheck(const Pose& pose, double terrainHeight);

    CEntity* owner() const { return _owner; }
    int kind() const { return _category; }
    int category() const { return _category; }
    bool isSlave() const { return _slave; }
    bool terrainAligned() const { return _terrainAligned; }
    KinematicState* kinematicState() const { return _kinematicState.get(); }
    MotionModel* currentMotion() const { return _currentMotion; }
    MotionModel* pendingMotion() const { return _pendingMotion; }
    MotionModel* previousMotion() const { return _previousMotion; }
    bool ownsPrevious() const { return _previousOwned != nullptr; }
    bool ownsCurrent() const { return _currentOwned != nullptr; }
    bool ownsPending() const { return _pendingOwned != nullptr; }
    StaticMotion& defaultMotion() { return _defaultMotion; }
    float updatePeriod() const { return _updatePeriod; }
    int rateIndex() const { return _rateIndex; }
    uint32_t updateEventId() const { return _updateEventId; }

protected:
    // Puts a motion in the pending slot (an owned one already there is deleted), as the factory
    // does; owned motions are deleted by the component.
    void installPending(MotionModel* motion, bool owned);

private:
    void promote();
    void clearPending();
    void updateShape(const SimTime& time);
    bool followsTerrain() const;
    float terrainHeightAt(float x, float y) const;

    // Steps that apply only when the motion involved is the flight model.
    void setUpFlightModelKind();
    void prepareFlightModelStart(const SimTime& time, const Pose& location, bool recomputeStores);
    void flightModelFollowUp(const SimTime& time, bool sendInputs);
    void flightModelSlaveMode(bool on, double now, const Pose& location);
    void flightModelRestart(const SimTime& time);
    void flightModelSurfaces(const SimTime& time);
    int relocateFlightModelMotion(const SimTime& time, const Pose& pose, const Vec3& velocity);
    void placeOnAirfield(const SimTime& time);
    bool locallyControlled() const;
    bool isPlayerAircraft() const;
    void destroyInCrash();
    void restartLevel(AircraftFlightModel& fm, double now, const Pose& pose, float speed, int gear, int flaps, int brakes);
    void terrainEdgeCheck(AircraftFlightModel& fm, const Pose& pose, const Vec3& velocity, float speed, bool player);
    void collectContacts(float height);

    CEntity* _owner;
    std::unique_ptr<KinematicState> _kinematicState;
    bool _slave = false;
    float _updatePeriod = -1.0f;
    int _rateIndex = kNoUpdateRate;
    std::unique_ptr<Autopilot> _autopilot;
    // The three slots; a slot's owner is set when the component made (or was given) its motion,
    // and is empty for the default motion and for motions lent to it.
    MotionModel* _previousMotion = nullptr;
    MotionModel* _currentMotion;
    MotionModel* _pendingMotion = nullptr;
    std::unique_ptr<MotionModel> _previousOwned, _currentOwned, _pendingOwned;
    StaticMotion _defaultMotion;
    int _category;
    MotionStateRecorder _stateRecorder;
    uint32_t _aeroEventId = 0, _ratesEventId = 0;
    uint32_t _updateEventId = 0;
    int _cycleListenerId = 0;
    Pose _locationCache;
    SimTime _locationTime = kSimTimeUnset;
    SimTime _positionTime = kSimTimeUnset;
    Vec3 _positionCache;
    bool _terrainAligned = false;
    // The ground check's contact points (flight-model body axes), kept to spare allocations.
    std::vector<ShapeVertex> _contactVertices;
    Vec3 _contacts[64];
    int _contactCount = 0;
};
