/*
 * Flies a chasing entity along straight, circular or turn-then-straight segments that are
 * evaluated from their start state, so a query at a given time needs no stepping. Two records hold
 * the state: queries use the read record, while the operations build the next segment in the write
 * record and publish it by swapping the two. A start commits its first state and then runs
 * handleScriptEntryEnd, which picks an entry, applies its speed, altitude and steering and
 * schedules its own next call. Chase entries add a second event that aims at the target again
 * every second. A new segment has to begin with refreshWorkingState, which moves the origin to the
 * present.
 */
#include "MMotion/ChaseBehaviourMotion.h"

#include <cmath>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MMotion/MMotion.h"
#include "MMotion/MotionGeometry.h"
#include "MMotion/MotionStepEvent.h"
#include "kernel/DataStream.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/SimHelpers.h"

namespace {
constexpr float kPi = kmath::kPi;
constexpr float kTwoPi = kmath::kTwoPi;
// Used as an acceleration time, 1e8 s (over three years) keeps dt in the first branch of speedAt
// and distanceAt, where the start speed and a zero acceleration give steady flight.
constexpr float kNever = 1e8f;
constexpr float kNoTurn = 0.01f;
constexpr float kAzimuthTurnSpeedTime = 5.0f;
constexpr float kSlowStart = 0.1f;
constexpr float kStartRadius = 10.0f;
constexpr float kChaseCloseRange = 300.0f;
constexpr float kChaseExtraSpeed = 50.0f;
constexpr float kChaseBelowTarget = 15.0f;
constexpr double kStepPeriod = 1.0;

// Into (-pi, pi] by one turn either way.
float foldOnce(float a) {
    // Enough for the difference of two angles that are each in (-pi, pi]: 3.0 - (-3.0) = 6.0
    // becomes about -0.283. A value several turns away stays out of range.
    if (a > kPi) return a - kTwoPi;
    if (a <= -kPi) return a + kTwoPi;
    return a;
}

// The fired one-shot events' ids are cleared before the step schedules the next.
void chaseStep(MotionModel& m, const SimTime& now) {
    auto& c = static_cast<ChaseBehaviourMotion&>(m);
    c.updateEventId = 0;
    c.chaseMotion(now);
}
void entryEnd(MotionModel& m, const SimTime& now) {
    auto& c = static_cast<ChaseBehaviourMotion&>(m);
    c.entryEventId = 0;
    c.handleScriptEntryEnd(now);
}
}  // namespace

// The sign of the radius carries over to the bank: 750 gives about 0.267 rad and -300 about
// -0.667. Radius 0 stands for straight flight and must not reach the division.
float bankForRadius(float radius) { return radius == 0.0f ? 0.0f : 1.0f / (0.005f * radius); }

ChaseBehaviourMotion::ChaseBehaviourMotion(int category, MMotion* owner, const Policy& policy)
    : MotionModel(kType, category, owner), _policy(policy),
      _records{DogfightState(policy.rollTimeFactor), DogfightState(policy.rollTimeFactor)} {
    // The motion's draws come from the generator reseeded here.
    seedSimRandom();
}

ChaseBehaviourMotion::~ChaseBehaviourMotion() { cancelEvents(); }

void ChaseBehaviourMotion::cancelEvents() {
    MotionStepEvent::cancel(updateEventId);
    MotionStepEvent::cancel(entryEventId);
}

// --- Target --------------------------------------------------------------------------------

void ChaseBehaviourMotion::setTarget(CEntity* target) {
    // A null target or one without a descriptor leaves the earlier target in place.
    if (!target || !target->descriptor()) return;
    DogfightState& w = write();
    // Goes into the write record, so target() finds the new identity only after the next commit.
    w._targetId = target->descriptor()->getIdentity();
    w._hasTarget = 1;
    _targetIsPlayer = !playerEntityId.isNull() && w._targetId.packed() == playerEntityId.packed();
}

void ChaseBehaviourMotion::writePerformance() {
    DogfightState& w = write();
    // Category 2 gets a speed floor of about 50 and a minimum turn radius of 750; other categories
    // get 0 and 300.
    const bool aircraft = _category == 2;
    w._speedFloor = aircraft ? 50.0000458f : 0.0f;
    w._escapeSpeed = 70.0000610f;
    w._minTurnRadius = aircraft ? 750.0f : 300.0f;
    w._gravity = 9.806f;
    w._maxLoad = 49.03f;
}

CEntity* ChaseBehaviourMotion::target() const {
    const DogfightState& r = read();
    if (!r._hasTarget) return nullptr;
    CEntity* e = EntityRegistry::findById(r._targetId);
    // An entity without a motion counts as gone, so callers can use motion() on a non-null result
    // without another check.
    return e && e->motion() ? e : nullptr;
}

Pose ChaseBehaviourMotion::targetLocation(const SimTime& time) {
    CEntity* e = target();
    return e ? e->motion()->getLocation(time) : Pose();
}

float ChaseBehaviourMotion::enemyAbsVelocity(const SimTime& time) {
    CEntity* e = target();
    return e ? e->motion()->speed(time) : 0.0f;
}

float ChaseBehaviourMotion::distanceToTarget(const SimTime& time) {
    return horizontalDistance(targetLocation(time).position, location(time).position);
}

// --- Segment law ---------------------------------------------------------------------------

float ChaseBehaviourMotion::speedAt(const DogfightState& s, float dt) {
    // From 100 with acceleration 10 over 5 s, the speed is 130 at 3 s and stays at the final 150
    // after 5 s.
    return dt <= s._accelerationTime ? s._startSpeed + s._acceleration * dt : s._finalSpeed;
}

float ChaseBehaviourMotion::distanceAt(const DogfightState& s, float dt) {
    if (dt <= s._accelerationTime) return s._startSpeed * dt + s._acceleration * dt * dt / 2.0f;
    // The mean speed covers the acceleration and the final speed the rest: from 100 to 150 in 5 s,
    // then 2 s more, gives 300 + 125 * 5 = 925.
    return (dt - s._accelerationTime) * s._finalSpeed + (s._startSpeed + s._finalSpeed) / 2.0f * s._accelerationTime;
}

Vec3 ChaseBehaviourMotion::turnPosition(const DogfightState& s, float theta) {
    const Vec3& p = s._startPose.position;
    const Vec3& c = s._turnCenter;
    const float cs = std::cos(theta), sn = std::sin(theta);
    // Turns the start point about the centre, clockwise for a positive theta, since headings run
    // from +y towards +x. From (0, 0) with the centre at (750, 0), a quarter turn ends at (750,
    // 750). Height is left to the altitude control.
    return Vec3(cs * (p.x - c.x) + sn * (p.y - c.y) + c.x, -sn * (p.x - c.x) + cs * (p.y - c.y) + c.y, p.z);
}

float ChaseBehaviourMotion::trackHeading(const DogfightState& s, float dt) {
    const float theta = s._turnRadius == 0.0f ? 0.0f : distanceAt(s, dt) / s._turnRadius;
    switch (s._motionStatus) {
        case DogfightState::Circle: return s._azimuth + theta;
        // Once the turn time is over the heading is the exact leg azimuth, not the summed angle.
        case DogfightState::TurnThenStraight: return dt <= s._turnTime ? s._azimuth + theta : s._legAzimuth;
        default: return s._azimuth;
    }
}

Pose ChaseBehaviourMotion::location(const SimTime& time) {
    const DogfightState& s = read();
    const float dt = elapsed(time);
    const float d = distanceAt(s, dt);
    // The distance is not negative for forward speeds, so the sign of the radius decides which way
    // theta turns. Radius 0 has no arc and is kept out of the division.
    const float theta = s._turnRadius == 0.0f ? 0.0f : d / s._turnRadius;
    const float yaw0 = s._startPose.angles.yaw.value();
    Pose p = s._startPose;
    switch (s._motionStatus) {
        case DogfightState::Straight:
            p.position = s._startPose.position + Vec3(std::sin(s._azimuth), std::cos(s._azimuth), 0.0f) * d;
            break;
        case DogfightState::Circle:
            p.position = turnPosition(s, theta);
            p.angles.yaw = Angle(yaw0 + theta);
            break;
        case DogfightState::TurnThenStraight:
            if (dt <= s._turnTime) {
                p.position = turnPosition(s, theta);
                p.angles.yaw = Angle(yaw0 + theta);
            } else {
                // The full angle of the finished turn, folded the same way as the delta in
                // turnToAzimuth, so the arc ends where the straight leg begins.
                const float end = foldOnce(s._legAzimuth - yaw0);
                // The final speed is enough here, because turnToAzimuth ends its speed change
                // together with the turn.
                const float leg = (dt - s._turnTime) * s._finalSpeed;
                p.position = turnPosition(s, end) +
                             Vec3(std::sin(s._legAzimuth), std::cos(s._legAzimuth), 0.0f) * leg;
                p.angles.yaw = Angle(yaw0 + end);
            }
            break;
        default:
            break;
    }
    float z = s._altitudeControl.currentSpeed(time);
    const float ground = terrainHeightUnderPoint(p.position);
    // With _withTerrain 0 the control holds an absolute height and the floor only lifts it: z 100
    // over ground 80 with a floor of 50 becomes 130. Otherwise the control holds a height above
    // the ground, and the ground is added.
    if (s._withTerrain == 0) {
        if (z - ground < _policy.heightFloor) z = ground + _policy.heightFloor;
    } else {
        z += ground;
    }
    p.position.z = z;
    float roll = s._rollControl.currentSpeed(time);
    if (s._motionStatus == DogfightState::TurnThenStraight && dt > s._turnTime) {
        const float e = dt - s._turnTime;
        // With a fade of 2 s, half a second after the turn leaves 0.75 of the bank. A fade of 0
        // goes straight to level, as e is above 0 here, and so never divides.
        roll = e <= _policy.rollFade ? roll * (1.0f - e / _policy.rollFade) : 0.0f;
    }
    p.angles.roll = Angle(roll);
    p.angles.pitch = Angle(s._pitchControl.currentSpeed(time));
    return p;
}

Vec3 ChaseBehaviourMotion::linVelocity(const SimTime& time) {
    const DogfightState& s = read();
    const float dt = elapsed(time), h = trackHeading(s, dt);
    // The velocity is horizontal; climbing and sinking through the altitude control do not show in
    // it.
    return Vec3(std::sin(h), std::cos(h), 0.0f) * speedAt(s, dt);
}

Vec3 ChaseBehaviourMotion::linAcceleration(const SimTime& time) {
    const DogfightState& s = read();
    const float dt = elapsed(time);
    if (dt > s._accelerationTime) return Vec3();
    const float h = trackHeading(s, dt);
    return Vec3(std::sin(h), std::cos(h), 0.0f) * s._acceleration;
}

EulerAngles ChaseBehaviourMotion::angVelocity(const SimTime& time) {
    const DogfightState& s = read();
    const float dt = elapsed(time);
    float yawRate = s._turnRadius == 0.0f ? 0.0f : speedAt(s, dt) / s._turnRadius;
    // The radius is still set on the straight leg, so the yaw rate has to be cleared by time.
    if (s._motionStatus == DogfightState::TurnThenStraight && dt > s._turnTime) yawRate = 0.0f;
    return EulerAngles(Angle(s._pitchControl.rateAt(time)), Angle(s._rollControl.rateAt(time)), Angle(yawRate));
}

bool ChaseBehaviourMotion::inMotion(const SimTime& time) {
    const DogfightState& s = read();
    return absVelocity(time) != 0.0f && s._rollControl.isSettled(time) && s._altitudeControl.isSettled(time);
}

SimTime ChaseBehaviourMotion::timeToPass(const SimTime& time, float distance) {
    const DogfightState& s = read();
    const float dt = elapsed(time);
    return timeToCoverDistance(absVelocity(time), dt <= s._accelerationTime ? s._acceleration : 0.0f, distance);
}

// --- Operations ----------------------------------------------------------------------------

void ChaseBehaviourMotion::commitState() {
    // After the swap the new write record is made a copy, so later changes build on the published
    // state. A reference taken from write() before this call now points at the read record.
    _readIndex = 1 - _readIndex;
    write() = read();
}

void ChaseBehaviourMotion::refreshWorkingState(const SimTime& time) {
    const DogfightState& r = read();
    DogfightState& w = write();
    const float dt = elapsed(time);
    // What remains of a running speed change; a change already over leaves 0, and the final speed
    // then applies.
    const float leftOfChange = dt <= r._accelerationTime ? r._accelerationTime - dt : 0.0f;
    w._startPose = location(time);
    // Must run before _startTime is moved. A second refresh at the same time then subtracts 0,
    // which happens when a script entry starts a chase step.
    w._turnTime -= float(time.seconds() - w._startTime.seconds());
    w._startSpeed = absVelocity(time);
    w._azimuth = w._startPose.angles.yaw.value();
    w._accelerationTime = leftOfChange;
    w._startTime = time;
}

void ChaseBehaviourMotion::setSpeedChange(float duration, float speed) {
    DogfightState& w = write();
    w._accelerationTime = duration;
    // A duration of 0 means hold the present speed: the speed argument is ignored and nothing is
    // divided by zero.
    if (duration == 0.0f) {
        w._acceleration = 0.0f;
        w._accelerationTime = kNever;
        w._finalSpeed = w._startSpeed;
    } else {
        // Going from 100 to 150 in 5 s gives an acceleration of 10.
        w._acceleration = (speed - w._startSpeed) / duration;
        w._finalSpeed = speed;
    }
}

Vec3 ChaseBehaviourMotion::turnCentreFor(const DogfightState& s) const {
    if (s._turnRadius == 0.0f) return Vec3();
    const Vec3& p = s._startPose.position;
    // The centre lies at right angles to the track, on the right for a positive radius and on the
    // left for a negative one. Heading 0 at the origin with radius 750 gives (750, 0). The radius
    // and azimuth must be set before this is called.
    return Vec3(p.x + s._turnRadius * std::cos(s._azimuth), p.y - s._turnRadius * std::sin(s._azimuth), p.z);
}

void ChaseBehaviourMotion::turnToAzimuth(float azimuth, float speed) {
    DogfightState& w = write();
    const float vs = w._startSpeed, radius = w._minTurnRadius;
    w._turnRadius = radius;
    w._legAzimuth = azimuth;
    float delta = azimuth - w._startPose.angles.yaw.value();
    if (delta > kPi)
        delta -= kTwoPi;
    else if (delta <= -kPi)
        delta += kTwoPi;
    // Within 0.01 rad either way no arc is flown: the yaw takes the azimuth directly and the speed
    // changes over a fixed 5 s.
    if (delta > -kNoTurn && delta < kNoTurn) {
        w._turnTime = 0.0f;
        w._turnRadius = 0.0f;
        w._startPose.angles.yaw = Angle(azimuth);
        setSpeedChange(kAzimuthTurnSpeedTime, speed);
        w._motionStatus = DogfightState::Straight;
    } else if (speed + vs == 0.0f) {
        w._turnTime = kNever;
        w._acceleration = 0.0f;
        w._accelerationTime = kNever;
        w._finalSpeed = vs;
        w._turnRadius = 0.0f;
        w._turnCenter = Vec3();
        w._motionStatus = DogfightState::Straight;
    } else {
        // Arc length over mean speed: a delta of 1.571 at radius 750, going from 100 to 150, takes
        // about 1178 / 125 = 9.4 s.
        w._turnTime = std::fabs(delta * radius / ((speed + vs) / 2.0f));
        if (speed == vs) {
            w._acceleration = 0.0f;
            w._accelerationTime = kNever;
            w._finalSpeed = vs;
        } else {
            // Ending the speed change with the turn makes the distance flown equal to the arc, so
            // theta reaches delta just as the turn time runs out.
            w._accelerationTime = w._turnTime;
            w._acceleration = (speed - vs) / w._turnTime;
            w._finalSpeed = speed;
        }
        // The sign has to be set before the centre is computed, or a left turn would circle a
        // point on the right.
        if (delta < 0.0f) w._turnRadius = -radius;
        w._turnCenter = turnCentreFor(w);
        w._motionStatus = DogfightState::TurnThenStraight;
    }
}

void ChaseBehaviourMotion::constantTurn(float radius) {
    DogfightState& w = write();
    w._turnRadius = radius;
    w._turnCenter = turnCentreFor(w);
    w._motionStatus = DogfightState::Circle;
}

float ChaseBehaviourMotion::getTargateAngleFromYaw(const Vec3& point) {
    const Vec3& from = write()._startPose.position;
    return foldOnce(safeAtan2(point.x - from.x, point.y - from.y) - read()._startPose.angles.yaw.value());
}

float ChaseBehaviourMotion::setNewRadiusMotionTowardPoint(const Vec3& point) {
    const DogfightState& r = read();
    const float dist = horizontalDistance(r._startPose.position, point);
    const float angle = getTargateAngleFromYaw(point);
    const float s = std::fabs(std::sin(angle));
    // The radius of the circle that is tangent to the heading and passes through the point. A
    // point 1000 away at 30 degrees gives 500 / 0.5 = 1000.
    float radius = s == 0.0f ? 0.0f : (dist / 2.0f) / s;
    // A point too close for the minimum turn is not met by the circle: 1000 away at 90 degrees
    // asks for 500, which becomes 750 in category 2.
    if (radius < r._minTurnRadius) radius = r._minTurnRadius;
    return angle < 0.0f ? -radius : radius;
}

void ChaseBehaviourMotion::turnToPoint(const Vec3& point) {
    const float radius = setNewRadiusMotionTowardPoint(point);
    DogfightState& w = write();
    w._turnRadius = radius;
    w._motionStatus = radius != 0.0f ? DogfightState::Circle : DogfightState::Straight;
    w._turnCenter = turnCentreFor(w);
}

void ChaseBehaviourMotion::scheduleUpdate(const SimTime& time, void (*step)(MotionModel&, const SimTime&),
                                          const char* name) {
    // One step pending at a time, whichever path asked for it.
    MotionStepEvent::cancel(updateEventId);
    // The period 0 makes this a one-shot event; a chase goes on because each step schedules the
    // next.
    updateEventId = MotionStepEvent::schedule(this, step, _policy.source, name, time.seconds() + kStepPeriod, 0.0);
}

void ChaseBehaviourMotion::publish(const SimTime& time) {
    // The commit comes first, so that the owner's shape update sees the new segment.
    commitState();
    if (_owner) {
        _owner->recordStateQuery();
        _owner->updateShapeLocation(time);
    }
}

void ChaseBehaviourMotion::chaseMotion(const SimTime& time) {
    refreshWorkingState(time);
    const Vec3 p = targetLocation(time).position;
    const Vec3& from = write()._startPose.position;
    const float aim = safeAtan2(p.x - from.x, p.y - from.y);
    // Beyond 300 of horizontal distance the chaser flies 50 faster than its target, so a target at
    // 100 is followed at 150; closer in it matches the speed.
    const float extra = distanceToTarget(time) > kChaseCloseRange ? kChaseExtraSpeed : 0.0f;
    turnToAzimuth(aim, enemyAbsVelocity(time) + extra);
    DogfightState& w = write();
    // The bank follows from the radius that turnToAzimuth has just chosen, so this order matters;
    // a straight result levels the wings.
    w._rollControl.setTargetSpeed(time, bankForRadius(w._turnRadius));
    w._altitudeControl.setTargetSpeed(time, p.z - kChaseBelowTarget);
    scheduleUpdate(time, chaseStep, _policy.updateName);
    publish(time);
}

void ChaseBehaviourMotion::startScriptEntry(const SimTime& time, const DogfightScriptEntry& entry) {
    refreshWorkingState(time);
    bool keepsSpeed = false;
    switch (entry._velMode) {
        case DVM_CONSTVEL:
            // The 0 duration holds the speed, and keepsSpeed lets the azimuth turn below hold it
            // as well.
            setSpeedChange(0.0f, write()._startSpeed);
            keepsSpeed = true;
            break;
        case DVM_REACHVEL: setSpeedChange(entry.speedChangeTime, entry.speed); break;
        case DVM_REACHTGTVEL: setSpeedChange(entry.speedChangeTime, enemyAbsVelocity(time)); break;
        default: break;
    }
    {
        DogfightState& w = write();
        const float height = w._startPose.position.z;
        if (entry._altHatMode == DAHM_ALTMODE || entry._altHatMode == DAHM_HATMODE) {
            w._altitudeControl.setTargetSpeed(time, height);
            w._withTerrain = entry._altHatMode == DAHM_HATMODE ? 1 : 0;
        }
        // Runs after the hold above, so an altitude mode that sets a target replaces the held
        // height.
        switch (entry._altMode) {
            case DAM_CONSTALT: w._altitudeControl.setTargetSpeed(time, height); break;
            case DAM_REACHALT: w._altitudeControl.setTargetSpeed(time, entry.altitude); break;
            case DAM_REACHTGTALT:
                w._altitudeControl.setTargetSpeed(time, targetLocation(time).position.z - kChaseBelowTarget);
                break;
            default: break;
        }
    }
    switch (entry._steerMode) {
        case DSM_CONSTAZIM:
            write()._motionStatus = DogfightState::Straight;
            write()._turnRadius = 0.0f;
            break;
        // turnToAzimuth sets its own speed change and overrides the one chosen above. Giving it
        // the start speed keeps a constant-speed entry constant.
        case DSM_REACHAZIM: turnToAzimuth(entry.azimuth, keepsSpeed ? write()._startSpeed : entry.speed); break;
        case DSM_TURNTOPOINT: turnToPoint(entry.point.position); break;
        case DSM_CIRCLE: constantTurn(write()._minTurnRadius * entry.circleFactor); break;
        case DSM_DOGCHASE: chaseMotion(time); break;
        default: steerOwnMode(time, entry._steerMode); break;
    }
    // Fetched again here because a chase step has committed and swapped the records; an earlier
    // reference would change the published state. Bank and pitch come last, as they depend on the
    // radius and final speed chosen above.
    DogfightState& w = write();
    w._rollControl.setTargetSpeed(time, bankForRadius(w._turnRadius));
    w._pitchControl.setTargetSpeed(time, pitchFor(w._finalSpeed));
}

void ChaseBehaviourMotion::handleScriptEntryEnd(const SimTime& time) {
    // The choice comes first, because currentEntry looks up the script position it leaves in the
    // write record.
    selectScriptAndEntry(time);
    const DogfightScriptEntry entry = currentEntry();
    startScriptEntry(time, entry);
    // Drops an entry end that is still pending, so a restart in the middle of an entry leaves one
    // timer running.
    MotionStepEvent::cancel(entryEventId);
    entryEventId = MotionStepEvent::schedule(this, entryEnd, _policy.source, _policy.entryName,
                                             time.seconds() + entry.duration, 0.0);
    publish(time);
}

void ChaseBehaviourMotion::prepareStart(const SimTime& time, const Pose& pose, const Vec3& velocity, int dgftState) {
    const float speed = velocity.length();
    DogfightState& w = write();
    w._startPose = pose;
    w._startTime = time;
    w._startSpeed = w._finalSpeed = speed;
    // Below a speed of 0.1 the velocity gives no dependable direction, so the track starts along
    // the yaw of the pose.
    w._azimuth = speed >= kSlowStart ? safeAtan2(velocity.x, velocity.y) : pose.angles.yaw.value();
    w._acceleration = w._accelerationTime = w._turnTime = w._legAzimuth = 0.0f;
    const float z = pose.position.z;
    // Current value and target are equal, so the height holds until an entry changes it, while the
    // pitch below starts at 0 and moves to its target.
    w._altitudeControl.setSpeeds(time, z, z);
    w._rollControl.setSpeeds(time, 0.0f, 0.0f);
    w._pitchControl.setSpeeds(time, 0.0f, pitchFor(speed));
    w._motionStatus = DogfightState::Straight;
    w._withTerrain = 0;
    w._turnRadius = kStartRadius;
    w._turnCenter = Vec3();
    w._auxPose = Pose();
    w._spare1 = w._spare2 = 0.0f;
    w._dgftState = dgftState;
    w._script = 0;
    w._entry = 0;
}

void ChaseBehaviourMotion::startModelMotion(const SimTime& time) {
    // Restarts from where the running segment is now; both values are taken before prepareStart
    // writes anything.
    startModelMotion(time, location(time), linVelocity(time));
}

void ChaseBehaviourMotion::startModelMotion(const SimTime& time, const Pose& pose, const Vec3& velocity) {
    prepareStart(time, pose, velocity, 1);
    // Needed before the first entry, since refreshWorkingState evaluates the read record and would
    // otherwise continue from the state before the start.
    commitState();
    handleScriptEntryEnd(time);
}

void ChaseBehaviourMotion::stopModelMotion(const SimTime& time) {
    refreshWorkingState(time);
    DogfightState& w = write();
    w._startSpeed = 0.0f;
    w._acceleration = 0.0f;
    w._rollControl.setTargetSpeed(time, w._startPose.angles.roll.value());
    w._pitchControl.setTargetSpeed(time, w._startPose.angles.pitch.value());
    // Keeps the zero start speed in force: with a shorter time, speedAt would move on to
    // _finalSpeed, which is not cleared here.
    w._accelerationTime = kNever;
    w._motionStatus = DogfightState::Straight;
    publish(time);
}

void ChaseBehaviourMotion::initNonStateMemebers() {
    const DogfightState& r = read();
    // The state stream carries only the record, so this flag is worked out again from the target
    // identity.
    _targetIsPlayer = r._hasTarget && !playerEntityId.isNull() && r._targetId.packed() == playerEntityId.packed();
    cancelEvents();
}

bool ChaseBehaviourMotion::readState(DataStream& stream) {
    // Reads into a copy, so a read that fails halfway leaves the record in use as it was.
    DogfightState r = read();
    if (!r.read(stream)) return false;
    _records[_readIndex] = r;
    write() = read();
    return true;
}
