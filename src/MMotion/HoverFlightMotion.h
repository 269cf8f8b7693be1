#pragma once
// What the two stick-driven helicopter-style motions share: two state records used as a double
// buffer (controls change the working record, a commit copies it whole into the committed one
// that every query reads), the collective lever, the once-a-second touchdown check of the
// player's aircraft with its freeze and resume, the thresholds of the touchdown test, and the
// closed-form channels both records hold under the same names (turn track, hover, height, roll,
// pitch, pedal offset): their start from a pose, the stick's dead zones, the entry into hover
// and the queries that read them the same way.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "MMotion/Collective.h"
#include "MMotion/FlightMotionState.h"
#include "MMotion/MotionGeometry.h"
#include "MMotion/MotionModel.h"
#include "MMotion/MotionStepEvent.h"
#include "kernel/Angle.h"

class DataStream;

// True when the motion component moves the player's aircraft: the only one with a touchdown check.
bool movesPlayersAircraft(const MMotion* owner);
// A stick value in -1..1 as a position -5..5 (values outside are taken as their limit).
int stickPosition(float value);

template <class State>
class HoverFlightMotion : public MotionModel {
public:
    // The touchdown check runs step once a second, as an event of that source and name.
    HoverFlightMotion(int type, int category, MMotion* owner, MotionStepEvent::Step cyclicStep,
                      const char* cyclicSource, const char* cyclicName)
        : MotionModel(type, category, owner), _cyclicStep(cyclicStep), _cyclicSource(cyclicSource),
          _cyclicName(cyclicName) {
        _collective.setMotion(this);
    }
    ~HoverFlightMotion() override { MotionStepEvent::cancel(_cyclicUpdateEventId); }

    void initNonStateMemebers() override {
        _cyclicUpdateEventId = 0;
        wasAirborne = 1;
        stateChanged = 0;
    }
    bool isInHover(const SimTime&) override { return committed().hoverMode != 0; }
    SimTime lastTimeToUse() override { return SimTime(kSimTimeNever); }
    SimTime timeLeftToUse(const SimTime&) override { return SimTime(kSimTimeNever); }

    const State& committed() const { return _states[_committedIndex]; }
    State& working() { return _states[1 - _committedIndex]; }
    const State& workingState() const { return _states[1 - _committedIndex]; }
    void commitState() {
        _committedIndex = 1 - _committedIndex;
        working() = committed();
    }
    Collective& collective() { return _collective; }
    uint32_t cyclicUpdateEventId() const { return _cyclicUpdateEventId; }

    int lenientTouchdownTest = 1;
    int wasAirborne = 0;
    int stateChanged = 0;

    // The touchdown thresholds: above the ground, landing speeds and bank, the strict sink.
    static constexpr float kAirborneHeight = 0.3f;
    static constexpr float kLenientLandingSpeed = 10.2888f;
    static constexpr float kStrictLandingSpeed = 1.02888f;
    static constexpr float kLandingBank = 0.261f;
    static constexpr float kStrictSink = -6.08f;
    enum Mode { Airborne = 1, Landed = 2, Crashed = 3, Drowned = 4 };

    // The touchdown test on a height above the ground g, a velocity and a bank; writes the
    // airborne sink and flag.
    int classifyTouchdown(float hat, float ground, const Vec3& v, float roll) {
        const float hs = std::sqrt(v.x * v.x + v.y * v.y);
        if (hat > kAirborneHeight) {
            working().vzCrashTest = v.z;
            wasAirborne = 1;
            return Airborne;
        }
        const bool level = roll >= -kLandingBank && roll <= kLandingBank;
        if (lenientTouchdownTest) {
            if (!wasAirborne) return Landed;
            if (ground == 0.0f) return Drowned;
            return (hs > kLenientLandingSpeed || !level) ? Crashed : Landed;
        }
        if (working().vzCrashTest >= kStrictSink && level && hs <= kStrictLandingSpeed) return Landed;
        if (!wasAirborne) return Landed;
        return ground == 0.0f ? Drowned : Crashed;
    }
    // The turn radius of a roll step b at the lateral acceleration x: by step at walking speeds,
    // else from the target speed, no tighter than the record's smallest radius.
    float turnRadiusFor(float x, int b) const {
        const State& w = workingState();
        if (w.hoverMode != 0 || b == 0) return 0.0f;
        if (w.targetSpeed > 0.0f && w.targetSpeed < 40.0f) return turnRadiusForStep(b, w.targetSpeed);
        if (x == 0.0f) return 0.0f;
        float r = w.targetSpeed * w.targetSpeed / (0.2f * x) * 0.75f;
        if (r > 0.0f && r < w.minTurnRadius) r = w.minTurnRadius;
        if (r < 0.0f && r > -w.minTurnRadius) r = -w.minTurnRadius;
        return r;
    }

    // --- Queries that read both records the same way ----------------------------------------
    float absVelocity(const SimTime& t) override {
        const State& c = committed();
        return c.hoverMode != 0 ? c.hover.speedAt(t) : c.track.speedAt(t);
    }
    EulerAngles angVelocity(const SimTime& t) override {
        const State& c = committed();
        const float heading = c.hoverMode != 0 ? c.hover.turnRateAt(t) : c.track.turnRateAt(t);
        return EulerAngles(Angle(heading), Angle(c.roll.rateAt(t)), Angle(c.pitch.rateAt(t)));
    }
    Vec3 linAcceleration(const SimTime& t) override {
        const State& c = committed();
        if (c.hoverMode != 0) return c.hover.localAcceleration(t);
        if (c.freezeTime != 0.0) return Vec3();
        const float h = c.track.headingAt(t), a = c.acceleration, v = c.track.speedAt(t), r = c.track.turnRadiusAt(t);
        const float centripetal = std::fabs(r) > kRadiusThreshold ? v * v / r : 0.0f;
        return Vec3(std::cos(h) * a + centripetal * std::sin(h), std::sin(h) * a + centripetal * std::cos(h), a);
    }
    EulerAngles angAcceleration(const SimTime& t) override {
        const State& c = committed();
        const float r = c.track.turnRadiusAt(t);
        if (c.hoverMode != 0 || c.freezeTime != 0.0 || !(t.seconds() - c.time > c.timeToTargetSpeed) ||
            !(std::fabs(r) > kRadiusThreshold))
            return EulerAngles();
        return EulerAngles(Angle(0.0f), Angle(0.0f), Angle(c.acceleration / r));
    }
    SimTime timeToPass(const SimTime& t, float d) override {
        if (!inMotion(t)) return SimTime(kSimTimeNever);
        return timeToCoverDistance(absVelocity(t), 0.0f, d);
    }

    // --- Pause ------------------------------------------------------------------------------
    // A freeze remembers whether the check ran, so that the resume brings it back; the resume
    // moves the record's time past the pause.
    void freezeMotion(const SimTime& t) override {
        working().freezeTime = t.seconds();
        const bool checked = _cyclicUpdateEventId != 0;
        stopModelMotion(t);
        _checkedBeforeFreeze = checked;
    }
    void resumeMotion(const SimTime& t) override {
        State& w = working();
        if (w.freezeTime != 0.0) {
            w.time = t.seconds() - w.freezeTime + w.time;
            w.freezeTime = 0.0;
        }
        const bool checked = _checkedBeforeFreeze;
        startModelMotion(t);
        if (checked) scheduleCyclic(t);
        _checkedBeforeFreeze = false;
    }

    // --- Collective -------------------------------------------------------------------------
    // A level of -1 or less applies the lever's level to the record; others move the lever.
    virtual void setCollective(const SimTime& time, float level) = 0;
    void increaseCollective(const SimTime& t) {
        if (_collective.level() <= 98.0f) setCollective(t, _collective.level() + 2.0f);
    }
    void decreaseCollective(const SimTime& t) {
        if (_collective.level() >= 12.0f) setCollective(t, _collective.level() - 2.0f);
    }

    void writeState(DataStream& s) const { committed().write(s); }
    // Into both records; a refused read keeps the state.
    bool readState(DataStream& s) {
        State r = committed();
        if (!r.read(s)) return false;
        _states[_committedIndex] = r;
        working() = committed();
        return true;
    }

protected:
    static constexpr float kNever = 1e8f;
    static constexpr float kGroundLift = 5.0f;
    static constexpr float kNeutralCollective = 70.0f;
    static constexpr float kRaisedCollective = 70.00001f;
    static constexpr float kPitchPerSpeed = 0.1309f;
    static constexpr float kPitchPerAcceleration = 1.04718f;
    static constexpr float kHoverEntrySpeed = 0.2f;
    static constexpr double kEarlyStartHover = 5.0;
    static constexpr float kBelowGround = 0.1f;
    static constexpr float kRadiusThreshold = 0.01f;

    // Every channel of the working record restarts from a pose and a velocity, in forward
    // flight at the speed of the velocity (up to the target speed), the ground lifted under a
    // pose at or below it. The pose-and-velocity start (not fromSplitPose) sets the pitch from
    // the speed the record held before.
    void restartChannels(const SimTime& t, const Pose& pose, const Vec3& v, bool fromSplitPose) {
        State& w = working();
        w.pose = pose;
        const float g = terrainHeightUnderPoint(w.pose.position);
        if (w.pose.position.z - g <= 0.0f) w.pose.position.z = g + kGroundLift;
        w.lastStickA = w.lastStickB = w.yawDirection = 0;
        w.acceleration = 0.0f;
        w.timeToTargetSpeed = kNever;
        if (fromSplitPose) w.freezeTime = 0.0;
        w.altitude.set(t, w.pose.position.z, kNeutralCollective);
        w.roll.setSpeeds(t, -pose.angles.roll.value(), 0.0f);
        w.hoverMode = 0;
        w.motionMode = Airborne;
        w.time = t.seconds();
        const float pitchScale = kPitchPerSpeed / committed().maxSpeed;
        if (!fromSplitPose) w.pitch.set(t, pose.angles.pitch.value(), 0.0f, -pitchScale * w.speed, w.timeToTargetSpeed);
        w.speed = std::min(v.length(), w.targetSpeed);
        w.flightPathAngle = safeAtan2(v.z, std::sqrt(v.x * v.x + v.y * v.y));
        w.course = kmath::kHalfPi - pose.angles.yaw.value();
        w.hover.rebase(t);
        w.hover.stopInputs(t);
        if (fromSplitPose) w.pitch.set(t, pose.angles.pitch.value(), 0.0f, -pitchScale * w.speed, w.timeToTargetSpeed);
        w.track.planFromPose(t, w.pose, 0.0f, 0.0f, w.speed, 0.0f, w.targetSpeed, 0.0f, w.timeToTargetSpeed);
    }
    // The stick as the channels take it into a1, b1 (b with the pedals' direction): a fore-aft
    // move under 2 is none, and a pull-back with the roll under 3 centres the roll. False when
    // that is the stick the record holds, or the aircraft is not airborne: nothing to plan.
    bool takeStick(int a, int b, int& a1, int& b1) const {
        const State& w = workingState();
        a1 = a;
        b1 = b + w.yawDirection;
        if (std::abs(a) < 2)
            a1 = 0;
        else if (a < -1 && std::abs(b) < 3)
            b1 = 0;
        if (a1 == w.lastStickA && b1 == w.lastStickB) return false;
        return w.motionMode == Airborne;
    }
    // Forward flight that has slowed to a walk with the stick not forward becomes a hover at
    // the pose reached.
    void hoverWhenSlow(const SimTime& t, int a) {
        State& w = working();
        if (a < 1 && w.speed < kHoverEntrySpeed) {
            w.hoverMode = 1;
            w.acceleration = w.targetSpeed = w.speed = 0.0f;
            w.timeToTargetSpeed = kNever;
            w.hover.takeOverPose(t, w.pose);
        }
    }
    // The committed record's pose at t at the height z, held no lower than just under the ground.
    Pose channelPose(const SimTime& t, float z) const {
        const State& c = committed();
        Pose l = c.pose;
        if (c.hoverMode != 0)
            l = c.hover.poseAt(t, l);
        else
            c.track.poseAt(t, l);
        l.angles.roll = Angle(-c.roll.currentSpeed(t));
        l.angles.pitch = Angle(c.pitch.getCurrentPoint(t));
        l.angles.yaw = Angle(l.angles.yaw.value() + c.yawOffset.valueAt(float(t.seconds())));
        l.position.z = z;
        const float g = terrainHeightUnderPoint(l.position);
        if (l.position.z < g - kBelowGround) l.position.z = g - kBelowGround;
        return l;
    }
    // The committed record's velocity at t, climbing as the height channel does.
    Vec3 channelVelocity(const SimTime& t) const {
        const State& c = committed();
        Vec3 v = c.hoverMode != 0 ? c.hover.velocityAt(t) : c.track.velocityAt(t);
        v.z = c.altitude.speedAt(t);
        return v;
    }

    void scheduleCyclic(const SimTime& time) {
        MotionStepEvent::cancel(_cyclicUpdateEventId);
        _cyclicUpdateEventId =
            MotionStepEvent::schedule(this, _cyclicStep, _cyclicSource, _cyclicName, time.seconds() + 1.0, 1.0);
    }
    // A freeze remembers whether the check ran, so that the resume brings it back.
    void cancelCyclic() {
        _checkedBeforeFreeze = _cyclicUpdateEventId != 0;
        MotionStepEvent::cancel(_cyclicUpdateEventId);
    }

    MotionStepEvent::Step _cyclicStep;
    const char* _cyclicSource;
    const char* _cyclicName;
    State _states[2];
    int _committedIndex = 0;
    uint32_t _cyclicUpdateEventId = 0;
    bool _checkedBeforeFreeze = false;
    Collective _collective;
};
