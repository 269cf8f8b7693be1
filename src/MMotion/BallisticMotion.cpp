/*
 * Flies a falling body on a parabola that is solved once at each start and then evaluated for the
 * requested time. Two records hold the state: queries read the current one, while changes go into
 * the next one and take effect through commit. setFireRequest supplies the aim point and weapon
 * parameters and has to precede the start, which solves the path and runs the first check. Each
 * later check moves the start of the parabola to the checked point, until the aim point or the
 * ground ends the flight.
 */
#include "MMotion/BallisticMotion.h"

#include <cmath>

#include "MMotion/MMotion.h"
#include "MMotion/MotionGeometry.h"
#include "MMotion/MotionStepEvent.h"
#include "MMotion/WeaponFlightMotion.h"
#include "SimEffectManager/SimEffectManager.h"
#include "Weapons/MWeapon.h"
#include "Weapons/WeaponMotionParams.h"
#include "kernel/DataStream.h"
#include "kernel/SimHelpers.h"
#include "SimUnit/MultiplayerSession.h"

namespace {
// Twice BallisticMotion::kGravity (2 * 9.806); the two must change together.
constexpr double kTwiceGravity = 19.612;
// The value is 1 / 9.806, the inverse of gravity itself, as the fall time (sqrt(m) + vz) / g
// needs.
constexpr double kInverseTwiceGravity = 0.10197838312227883;
constexpr float kFeetPerMetre = 3.281f;
constexpr float kMinimumRangeFeet = 328.09998989105225f;

void ballisticStep(MotionModel& m, const SimTime& now) { static_cast<BallisticMotion&>(m).update(now); }

// The roll factor: the second of two draws, each after a reseed from the wall clock, so all
// weapons released within one second of wall-clock time share it.
float rollFactor() {
    seedSimRandom();
    (void)simRandom();
    seedSimRandom();
    return float(simRandom()) / 32767.0f;
}
}  // namespace

void BallisticFlightState::write(DataStream& s) const {
    s.writeDouble(startTime.seconds()).writeVec3(position).writeVec3(velocity);
    s.writeFloat(absAcceleration).writeFloat(absAccelerationBeta).writeFloat(limitDist).writeFloat(velocityJump);
    s.writeVec3(aimPoint).writeFloat(rollRate).writeVec3(acceleration).writeOrientation(attitude);
    s.writeVec3(endPosition).writeDouble(impactTime.seconds()).writeDouble(freezeTime.seconds());
    s.writeDouble(endTime.seconds()).writeInt(ended).writeInt(trailStopped);
}

BallisticMotion::BallisticMotion(int kind, MMotion* owner) : MotionModel(kind, 5, owner) {
    ownerTag = owner ? owner->ownerTag() : nullptr;
}

// The repeating check holds a pointer to this object, so it must not outlive it.
BallisticMotion::~BallisticMotion() { MotionStepEvent::cancel(updateEventId); }

// Since the other record becomes a copy, a writer sets just the fields it changes. A reference
// taken from next() before the call refers to the current record afterwards, so fetch it again
// before writing more.
void BallisticMotion::commit() {
    _index = 1 - _index;
    _records[1 - _index] = _records[_index];
}

void BallisticMotion::reportState() {
    if (_owner) _owner->recordStateQuery();
}

void BallisticMotion::setFireRequest(const FireRequest& request) {
    // Without a weapon the parameters are looked up for subtype 0 and variant 0.
    setFireRequest(request.aim.position, ownerTag ? ownerTag->subtype() : 0,
                   ownerTag ? int(ownerTag->maxRange()) : 0);
}

void BallisticMotion::setFireRequest(const Vec3& aim, int subtype, int variant) {
    const WeaponMotionParams::Record& r = WeaponMotionParams::lookup(subtype, variant);
    BallisticFlightState& n = next();
    n.absAcceleration = r.absAcceleration;
    n.absAccelerationBeta = r.absAccelerationBeta;
    n.limitDist = r.limitDist;
    n.velocityJump = r.velocityJump;
    n.aimPoint = aim;
    n.rollRate = r.rollRate;
    n.ended = 0;
    commit();
}

// --- Start, trajectory, update ---------------------------------------------------------------

void BallisticMotion::startModelMotion(const SimTime& time) {
    BallisticFlightState& n = next();
    n.ended = 0;
    n.startTime = time;
    // A null position makes start keep the position, attitude and velocity already in the record.
    start(time, nullptr, nullptr, n.velocity, false);
}

void BallisticMotion::start(const SimTime& time, const Vec3* position, const EulerAngles* attitude,
                            const Vec3& velocity, bool clearTrail) {
    BallisticFlightState& n = next();
    n.startTime = time;
    // The attitude is read whenever a position is given, so both pointers must be valid together.
    if (position) {
        n.position = *position;
        n.attitude = *attitude;
        n.velocity = velocity;
    }
    n.rollRate *= rollFactor();
    n.ended = 0;
    if (clearTrail) n.trailStopped = 0;
    // The path is solved and committed before update runs, because update reads the current
    // record. That first check can already end the flight when the body starts near its aim point
    // or at the ground.
    solveTrajectory(n);
    commit();
    MotionStepEvent::cancel(updateEventId);
    update(time);
    if (position && _owner) _owner->forwardToShape(time, Pose(current().aimPoint, EulerAngles()));
    reportState();
}

// Finds the fall time to the aim height, then the constant horizontal acceleration that covers the
// distance in that time. From 490.3 above the aim height with no vertical speed the fall takes 10
// s; at horizontal speed 100 and distance 900 the acceleration is (900 - 1000) * 2 / 100 = -2.
void BallisticMotion::solveTrajectory(BallisticFlightState& s) const {
    const Vec3 toAim(s.aimPoint.x - s.position.x, s.aimPoint.y - s.position.y, 0.0f);
    const double d = toAim.length();
    // Straight above or below the aim point there is no direction to steer in, so u stays zero and
    // the horizontal velocity is kept.
    const Vec3 u = d > 0.0 ? toAim * float(1.0 / d) : Vec3();
    const double h = std::sqrt(double(s.velocity.x) * s.velocity.x + double(s.velocity.y) * s.velocity.y);
    // The horizontal velocity turns towards the aim point, keeping its size.
    if (d > 0.0) {
        s.velocity.x = float(u.x * h);
        s.velocity.y = float(u.y * h);
    }
    const double vz = s.velocity.z;
    // Negative when the aim height lies above the highest point the body can reach. The impact
    // time then stays equal to the start time, which the other methods read as no solution.
    const double m = vz * vz + kTwiceGravity * (double(s.position.z) - s.aimPoint.z);
    double a = 0.0;
    s.impactTime = s.startTime;
    if (m >= 0.0) {
        const double fall = (std::sqrt(m) + vz) * kInverseTwiceGravity;
        // A fall time of 0 means the body is at the aim height now: no correction.
        if (fall > 0.0) {
            s.impactTime = SimTime(s.startTime.seconds() + fall);
            a = (d - h * fall) * 2.0 / (fall * fall);
        }
    }
    const MWeapon* w = ownerTag;
    // For these launches the correction is held within +-p, so a body that needs more comes down
    // short of or past the aim point. The impact time is not changed by this.
    if (w && w->netControl() && !isMultiplayerSession() && w->launchedByPlayer()) {
        const double p = WeaponMotionParams::value(16);
        a = a < -p ? -p : (a > p ? p : a);
    }
    if (!std::isfinite(a)) a = 0.0;
    s.acceleration = Vec3(float(u.x * a), float(u.y * a), -kGravity);
}

void BallisticMotion::update(const SimTime& now) {
    // A check after the impact time judges the fall where it met the aim height, so a bomb
    // detonates over its aim point rather than up to half a second beyond it.
    SimTime time = now;
    const double impact = current().impactTime.seconds();
    // Once such a check is committed, the start time equals the impact time, so a body that flies
    // on is checked at the event's own time from then on.
    if (impact > current().startTime.seconds() && impact < now.seconds()) time = current().impactTime;
    const Pose at = location(time);
    const Vec3 v = linVelocity(time);
    BallisticFlightState& n = next();
    if (n.ended) return;
    // The checked point becomes the new start of the same parabola: acceleration and impact time
    // stay, and the roll goes on from the attitude reached here.
    n.position = at.position;
    n.velocity = v;
    n.attitude = at.angles;
    n.startTime = time;
    const float g = terrainHeightUnder(at.position);
    // The flag makes this happen once per flight, even if there is no effect manager to ask.
    if (g + n.velocityJump >= at.position.z && !n.trailStopped) {
        if (ownerTag && theSimEffectManager) theSimEffectManager->destroyEffectOf(ownerTag);
        n.trailStopped = 1;
    }
    const float distance = (at.position - n.aimPoint).length();
    if (ownerTag && WeaponMotionParams::value(10) > distance) ownerTag->notifyNearTarget(time.seconds());
    // The flight ends within 2 m of the aim point or no more than 1 m above the terrain, whichever
    // a check finds first.
    if (distance < kAimDistance || at.position.z <= g + kGroundDistance) {
        n.ended = 1;
        n.endTime = time;
        n.endPosition = at.position;
        n.attitude = at.angles;
        // The state is complete before the weapon's explosion stops the motion.
        commit();
        MotionStepEvent::cancel(updateEventId);
        if (ownerTag) ownerTag->explode(time.seconds(), at, 0, 0);
        return;
    }
    // One repeating check every 0.5 s from the start (no allocation per check).
    if (updateEventId == 0)
        updateEventId = MotionStepEvent::schedule(this, ballisticStep, "..\\GlobalSimIncludes\\mmt.BallisticMotion.h",
                                                  "BallisticStateUpdateEvent", time.seconds() + kUpdatePeriod, kUpdatePeriod);
    commit();
}

// --- Freeze, resume, stop ---------------------------------------------------------------------

void BallisticMotion::freezeMotion(const SimTime& time) {
    // The roll is counted from the start time, which a freeze keeps: so is its base attitude.
    next().attitude = current().attitude;
    // The base attitude is restored above because location leaves its computed attitude in this
    // record.
    next().freezeTime = time;
    commit();
    reportState();
}

void BallisticMotion::resumeMotion(const SimTime& time) {
    BallisticFlightState& n = next();
    n.attitude = current().attitude;
    // Shifting both times by the pause keeps the elapsed and remaining flight time. Frozen at 20
    // and resumed at 25, a start of 10 becomes 15 and an impact of 30 becomes 35, so 10 s have
    // still elapsed.
    const double paused = time.seconds() - n.freezeTime.seconds();
    n.startTime += paused;
    n.impactTime += paused;
    commit();
    reportState();
}

void BallisticMotion::stopModelMotion(const SimTime& time) {
    // Must be taken first, while the record still describes the flight.
    const Vec3 at = location(time).position;
    BallisticFlightState& n = next();
    n.position = n.aimPoint = at;
    n.startTime = n.freezeTime = time;
    n.absAcceleration = n.absAccelerationBeta = 0.0f;
    n.velocity = Vec3();
    // The body stands where it stopped: gravity no longer pulls it on.
    n.acceleration = Vec3();
    n.rollRate = 0.0f;
    commit();
    // The aim point now equals the position, so another check would find a distance of 0 and
    // detonate the standing body.
    MotionStepEvent::cancel(updateEventId);
    reportState();
}

// --- Queries ----------------------------------------------------------------------------------

Pose BallisticMotion::location(const SimTime& t) {
    const BallisticFlightState& c = current();
    if (c.ended) return Pose(c.endPosition, c.attitude);
    double e = t.seconds() - c.startTime.seconds();
    // Times before the start give the starting place.
    if (e < 0.0) e = 0.0;
    const float dt = float(e);
    Vec3 p = c.position + c.velocity * dt + c.acceleration * (dt * dt / 2.0f);
    const Vec3 w = c.velocity + c.acceleration * dt;
    const float speed = w.length();
    // At rest the body keeps its attitude.
    EulerAngles a = c.attitude;
    if (speed > 0.0f) {
        // Rounding can push the ratio slightly past 1, where asin has no result.
        float s = w.z / speed;
        s = s > 1.0f ? 1.0f : (s < -1.0f ? -1.0f : s);
        a = EulerAngles(Angle(std::asin(s)), Angle(c.attitude.roll.value() + c.rollRate * dt), Angle(safeAtan2(w.x, w.y)));
    }
    keepAboveGround(p, WeaponFlightMotion::kTerrainClearance);
    // The last computed place is kept in the record being written: a stop or an update that
    // commits it rests the body there.
    BallisticFlightState& n = next();
    // A writer that needs the base attitude must put it back before its commit, as freezeMotion
    // and resumeMotion do.
    n.endPosition = p;
    n.attitude = a;
    return Pose(p, a);
}

Vec3 BallisticMotion::linVelocity(const SimTime& t) {
    const BallisticFlightState& c = current();
    if (c.ended) return Vec3();
    double e = t.seconds() - c.startTime.seconds();
    if (e < 0.0) e = 0.0;
    return c.velocity + c.acceleration * float(e);
}

bool BallisticMotion::inMotion(const SimTime& t) {
    const BallisticFlightState& c = current();
    if (c.ended || pastFlightEnd(t)) return false;
    // The acceleration counts too, so a body released at rest, or momentarily still at the top of
    // its path, is in motion. After a stop both are zero.
    return !linVelocity(t).equals(Vec3()) || !c.acceleration.equals(Vec3());
}

MotionLimits BallisticMotion::launchEnvelope(const Pose&, const Vec3&, CEntity*) {
    MotionLimits l;
    // The range limit comes from the weapon parameters, so it is 0 until setFireRequest has filled
    // them in. Both limits are converted from metres to feet, as the minimum is 100 m in feet.
    l.maximum = l.second = current().limitDist * kFeetPerMetre;
    l.minimum = kMinimumRangeFeet;
    return l;
}

SimTime BallisticMotion::timeToPass(const SimTime& time, float distance) {
    // A body that is standing or past its solved flight end covers no more distance.
    if (!inMotion(time)) return SimTime(kSimTimeNever);
    return timeToCoverDistance(absVelocity(time), 0.0f, distance);
}
