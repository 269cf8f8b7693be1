#pragma once
// Base of every manoeuvre the autopilot flies. A loop is bound to the entity's motion
// component, stepped by its control ring (or by its parent when it is a phase), and turns the
// aircraft's state into stick, throttle and pedal inputs and gear, flaps and brake commands.
// A loop may run a sequence of phase loops (members of the derived loop); it ends through its
// listener or its own goal test. Loops and their phases are built once with the autopilot:
// nothing is allocated while flying but the ring event when the ring period changes.
#include <cstdint>

#include "CEntity/EntityId.h"
#include "kernel/Pose.h"
#include "kernel/SimTime.h"
#include "kernel/Vec3.h"

class AircraftControls;

// Angular rates of the aircraft, rad/s, unwrapped.
struct LoopRates {
    float pitch = 0.0f, roll = 0.0f, yaw = 0.0f;
};

class Autopilot;
class CEntity;
class ListenerCondition;
class MMotion;

class ControlLoop {
public:
    static constexpr int kMaxPhases = 20;
    static constexpr double kRingPeriod = 0.5;

    ControlLoop();
    virtual ~ControlLoop();
    ControlLoop(const ControlLoop&) = delete;
    ControlLoop& operator=(const ControlLoop&) = delete;

    // One step: the first one runs onStart, then the return-point watch and the current phase.
    virtual void step(const SimTime& time);
    virtual void initWithPose(const SimTime& time, MMotion* motion, const Pose& pose, ControlLoop* parent,
                              ListenerCondition* listener);
    virtual int initWithTarget(const SimTime& time, MMotion* motion, CEntity* target, ControlLoop* parent,
                               ListenerCondition* listener);
    virtual void onStart(const SimTime& time);
    // The class name ("KeepAltitude", ...); empty in the base.
    virtual const char* name() const;
    // Makes the next phase current (descending into its first phase); past the last one the
    // loop finishes with phase-done 1.
    virtual void nextPhase(const SimTime& time);
    // The target pose becomes (point, zero attitude) and the loop steps at once; only the point
    // steering loops answer it.
    virtual void setTargetPoint(const SimTime& time, const Vec3& point);

    // --- Running ---------------------------------------------------------------------------
    // The first phase, then the ring every 0.5 s.
    void start(const SimTime& time);
    // Only the top-level loop owns a ring; a phase asks its parent. The same period keeps the
    // ring and its phase.
    void scheduleRing(const SimTime& time, double period);
    void cancelRing();
    // Centres the stick and hands over to the parent.
    void finish(const SimTime& time, int phaseDone);
    bool notifyListener(const SimTime& time, const Pose& own);
    // Bound to a motion component whose current motion flies the flight model.
    bool canFly() const;

    // --- Outputs ---------------------------------------------------------------------------
    void setJoystick(float longitudinal, float lateral);
    void setThrottle(float value);
    void setPedals(float value);
    bool isSpeedBrakeOn(const SimTime& time);
    bool areWheelBrakesOn(const SimTime& time);
    bool areFlapsExtended(const SimTime& time);
    bool isGearDown(const SimTime& time);
    // Each sends its cockpit command only when the wanted state differs.
    void setSpeedBrake(const SimTime& time, bool on);
    void setWheelBrakes(const SimTime& time, bool on);
    void setFlaps(const SimTime& time, bool on);
    void setGear(const SimTime& time, bool down);

    // --- Steering laws ---------------------------------------------------------------------
    // Rates are (pitch rate, roll rate, yaw rate). Sticks come out in [-1, 1], throttles in
    // [0, 1]; a value that is not a number comes out as the neutral value.
    float rollStick(const SimTime& time, float wantedRoll, const Pose& own, const LoopRates& rates);
    // Positive values push. Like the speed law it trims out the error it holds.
    float pitchStick(const SimTime& time, float wantedPitch, const Pose& own, const LoopRates& rates);
    float pitchStickAtBank(const SimTime& time, float wantedPitch, const Pose& own, const LoopRates& rates);
    float loadFactorStick(float loadFactor, float speed);
    // The speed law, with a trim the loop builds up from the speed error it has held: the
    // lever a speed needs differs by aircraft, height and speed, so a law about a fixed
    // centre would hold each speed off by as much as that difference.
    float speedThrottle(const SimTime& time, float wantedSpeed, float speed, const EulerAngles& attitude);
    // The landing law: the speed law with base 0.4, at most 0.75.
    float landingThrottle(const SimTime& time, float wantedSpeed, float speed, const EulerAngles& attitude);
    // The taxi law: wheel brakes off, or on when more than 1 m/s too fast; the taxi gains
    // with base 0.1.
    float taxiThrottle(const SimTime& time, float wantedSpeed, float speed, const EulerAngles& attitude);
    // The terrain watch: may overwrite the three outputs; true when it did.
    bool watchGround(const SimTime& time, float& roll, float& pitch, float& throttle, const Pose& own,
                     const LoopRates& rates, float speed);
    // Points the nose at a point; modes 1 to 4 (others: no bank). Leaves the outputs as they
    // are when the point is the own position.
    void chaseSteering(const SimTime& time, const Pose& own, const LoopRates& rates, const Vec3& targetPoint,
                       const EulerAngles& targetAttitude, int mode, float& pitch, float& roll);
    void chaseStickLaw(const Pose& own, const LoopRates& rates, float bankError, float pullError, float& pitch,
                       float& roll);
    // The horizontal collision course on a moving target: heading (from +y toward +x), the
    // speed to fly it at and the horizontal distance. On top of the target it keeps the own
    // flight-path heading and speed.
    void interceptCourse(const SimTime& time, const Vec3& own, MMotion* target, float ownSpeed, float& heading,
                         float& wantedSpeed, float& distance) const;
    // The angle in [0, pi] between the pose's nose and the horizontal direction to the point.
    static float noseAngleToPoint(const Pose& pose, const Vec3& point);

    // --- Relations -------------------------------------------------------------------------
    Autopilot* autopilot() const;
    ControlLoop* returnPointLoop() const;
    int noseOnTargetInDogChase() const;

    int phaseIndex() const { return _phaseIndex; }
    int lastPhase() const { return _lastPhase; }
    ControlLoop* phase(int i) const { return i >= 0 && i <= _lastPhase ? _phases[i] : nullptr; }
    ControlLoop* currentPhase() const { return phase(_phaseIndex); }
    int noseOnTarget() const { return _noseOnTarget; }
    double ringPeriod() const { return _ringPeriod; }
    uint32_t ringEventId() const { return _ringEventId; }
    bool targetIsPose() const { return _targetIsPose != 0; }
    MMotion* motion() const { return _motion; }
    // The aircraft interface of the motion's current motion (null once it is no flight model).
    AircraftControls* aircraft() const;
    CEntity* targetEntity() const;
    const Pose& targetPose() const { return _targetPose; }
    ListenerCondition* listener() const { return _listener; }
    ControlLoop* parent() const { return _parent; }
    float nMin() const { return _nMin; }
    float nMax() const { return _nMax; }
    bool started() const { return _started != 0; }
    double lowEffectivenessTime() const { return _lowEffectivenessTime; }
    void setReturnWatch(const Vec3& point) {
        _returnWatch = 1;
        _returnPoint = point;
    }
    void clearReturnWatch() { _returnWatch = 0; }
    bool returnWatch() const { return _returnWatch != 0; }

    // Phase bookkeeping (also for tests).
    void appendPhase(ControlLoop* phase);

protected:
    // The own flight-path pose, rates, velocity and speed at the time.
    Pose ownPose() const;
    LoopRates ratesAt(const SimTime& time) const;
    Vec3 velocityAt(const SimTime& time) const;
    float speedAt(const SimTime& time) const;
    float parameter(int id, const SimTime& time) const;
    int aircraftType() const;
    float terrainHeight(float x, float y) const;
    // Not simulated here: a multiplayer entity another machine flies.
    bool isRemote() const;
    // The forward acceleration in own axes, m/s^2.
    float forwardAcceleration(const SimTime& time, const EulerAngles& attitude) const;

    int16_t _phaseIndex = -1;
    int16_t _lastPhase = -1;
    int _noseOnTarget = 0;
    double _ringPeriod = 0.0;
    int _targetIsPose = 0;
    MMotion* _motion = nullptr;
    EntityId _targetId = nullEntityId;
    Pose _targetPose;
    ListenerCondition* _listener = nullptr;
    float _nMin = 0.0f;
    float _nMax = 0.0f;
    ControlLoop* _parent = nullptr;
    ControlLoop* _phases[kMaxPhases] = {};
    uint32_t _ringEventId = 0;
    int _started = 0;
    double _lowEffectivenessTime = -20.0;
    int _returnWatch = 0;
    Vec3 _returnPoint;
    float _throttleTrim = 0.0f;
    double _throttleTrimTime = -1.0;
    float _pitchTrim = 0.0f;
    double _pitchTrimTime = -1.0;

private:
    void bind(const SimTime& time, MMotion* motion, ControlLoop* parent, ListenerCondition* listener);
    void sendCommand(int command, bool on);
};

// The clamps every law ends with: a value that is not a number gives the neutral value.
float clampStick(float v);
float clampThrottle(float v);
