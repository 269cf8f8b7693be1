/*
 * Flies a homing weapon by re-planning its acceleration in short steps. The parameter operations
 * fill the values and the target, startModelMotion launches, and cyclicStateUpdate then runs from
 * a repeating event until an end rule fires. Each update moves the segment start to the current
 * time, picks a course and an acceleration, and tests for the end. Position and attitude queries
 * extrapolate that segment until the flight has ended, after which they answer from the final pose
 * or the target. Parameters must be set before the start, because the start derives the end time
 * from them.
 */
#include "MMotion/CmChaseMotion.h"

#include <cmath>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MMotion/MMotion.h"
#include "MMotion/MotionGeometry.h"
#include "MMotion/MotionStepEvent.h"
#include "MStatus/MStatus.h"
#include "SimUnit/SimGameEventHandler.h"
#include "Weapons/MWeapon.h"
#include "Weapons/WeaponMotionParams.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/Matrix4.h"
#include "kernel/SimHelpers.h"

namespace {
constexpr double kTwiceGravity = 19.612;
// Equals 1/9.806, one over gravity itself, which is the factor the fall-time formula in
// cyclicStateUpdate needs.
constexpr double kInverseTwiceGravity = 0.10197838312227883;
constexpr float kGravity = 9.806f;
constexpr float kCruiseAcceleration = 30.0f;
// Compared with a squared horizontal distance, so 60 stands for a radius of about 7.7 m.
constexpr float kGroundTargetRadius2 = 60.0f;
constexpr float kGroundTargetHeight = 15.0f;
constexpr float kRecedingRate = -0.01f;
constexpr float kRightAngle = 1.57079633f;

void chaseStep(MotionModel& m, const SimTime& now) { static_cast<CmChaseMotion&>(m).cyclicStateUpdate(now); }

float rollFactor() {
    seedSimRandom();
    (void)simRandom();
    // Seeding again makes the returned number the first draw after a seeding, whatever the
    // discarded draw did.
    seedSimRandom();
    return float(simRandom()) / 32767.0f;
}

Vec3 unitOr(const Vec3& v, const Vec3& fallback) {
    const float l = v.length();
    // A zero or NaN length fails the test and yields the fallback, so no division by zero reaches
    // the guidance.
    return l > 0.0f ? v * (1.0f / l) : fallback;
}

double simNow() { return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0; }
}  // namespace

CmChaseMotion::CmChaseMotion(MMotion* owner) : ChaseMotion(5, owner) {
    ownerTag = owner ? owner->ownerTag() : nullptr;
}

// The event was scheduled with this object's pointer, so it must be cancelled before the object
// goes.
CmChaseMotion::~CmChaseMotion() { MotionStepEvent::cancel(updateEventId); }

// --- Parameter operations ---------------------------------------------------------------------

void CmChaseMotion::setTargetEntity(CEntity* target) {
    // Cleared first, so a null target or one without a descriptor leaves the weapon chasing the
    // aim point. The target is kept by id, not by pointer, so an entity that has gone is noticed
    // at the next lookup.
    hasTarget = 0;
    targetId = EntityId();
    if (target && target->descriptor()) {
        targetId = target->descriptor()->id;
        hasTarget = 1;
    }
}

void CmChaseMotion::setParamsFor(CEntity* target, int subtype, int variant, const Vec3& aim, float quality,
                                 bool scaled) {
    const WeaponMotionParams::Record& r = WeaponMotionParams::lookup(subtype, variant);
    CmChaseValues v;
    v.chaseType = r.chaseType;
    // A poor lock cannot hold a collision course.
    if (scaled && v.chaseType == 2 && quality < 0.7f) v.chaseType = 1;
    v.endType = r.endType;
    v.highAngleTurn = r.highAngleTurn;
    v.absAcceleration = r.absAcceleration;
    v.absDeceleration = r.absDeceleration;
    v.timeAcceleration = r.timeAcceleration;
    v.timeConstVel = r.timeConstVel;
    v.timeConstOrientation = r.timeConstOrientation;
    v.timeDecceleration = r.timeDecceleration;
    v.aimPoint = aim;
    v.rollRate = r.rollRate;
    // The gain that cancels sideways drift shrinks with the lock: a quality of 0.5 halves it and
    // makes the turns softer.
    v.spiralAccel = scaled ? r.spiralAccel * quality : r.spiralAccel;
    v.spiralAccelBeta = r.spiralAccelBeta;
    v.absReleaseAcceleration = r.absReleaseAcceleration;
    v.timeRelease = r.timeRelease;
    setMotionParams(target, v);
}

void CmChaseMotion::setTarget(CEntity* target, float quality) {
    quality = quality < 0.1f ? 0.1f : (quality > 1.0f ? 1.0f : quality);
    // NaN fails both comparisons and comes through the clamp unchanged, so it is replaced here by
    // full quality. Infinities have already been clamped.
    if (!std::isfinite(quality)) quality = 1.0f;
    setParamsFor(target, ownerTag ? ownerTag->subtype() : 0, ownerTag ? int(ownerTag->maxRange()) : 0, Vec3(),
                 quality, true);
}

void CmChaseMotion::setTargetAt(CEntity* target, float x, float y, float z) {
    setParamsFor(target, ownerTag ? ownerTag->subtype() : 0, ownerTag ? int(ownerTag->maxRange()) : 0,
                 Vec3(x, y, z), 1.0f, false);
}

void CmChaseMotion::setMotionParams(CEntity* target, const CmChaseValues& v) {
    startTime = 0.0;
    hasTarget = 0;
    pose = Pose();
    // With no end known before launch, inMotion answers true until the start sets a real end time.
    endTime = kSimTimeNever;
    ended = 0;
    endedAt = kSimTimeNever;
    targetLost = 0;
    setTargetEntity(target);
    values = v;
    // Phases of 3, 2 and 5 s give a burn time of 5 and a total of 10, which the start adds to the
    // launch time.
    burnTime = v.timeAcceleration + v.timeConstVel;
    totalTime = burnTime + v.timeDecceleration;
    notifyOwnerState();
}

MMotion* CmChaseMotion::targetMotion() const {
    if (!hasTarget) return nullptr;
    CEntity* t = EntityRegistry::findById(targetId);
    return t ? t->motion() : nullptr;
}

// --- Start, stop, queries ---------------------------------------------------------------------

void CmChaseMotion::startModelMotion(const SimTime& time, const Vec3& p, const EulerAngles& a, const Vec3& v) {
    Vec3 launch = v;
    // A missile dropped slowly leaves along its nose at the start speed.
    if (v.length() < 5.0f) launch = levelHeadingDirection(a) * WeaponMotionParams::value(0);
    ChaseMotion::startModelMotion(time, p, a, launch);
    // The start time, end time and ended flag must be set before the update at the bottom, which
    // measures elapsed time from them and schedules its event only while the flight has not ended.
    startTime = time;
    endTime = SimTime(time.seconds() + totalTime);
    pose = Pose(p, a);
    ended = 0;
    endedAt = kSimTimeNever;
    // The factor goes into the stored rate, so attitude() can roll steadily from the start time
    // without drawing again.
    values.rollRate *= rollFactor();
    if (values.timeRelease > 0.0) {
        const Matrix4 r = Matrix4::fromPose(Pose(Vec3(), a));
        // The negated up axis of the launch attitude: during the release phase the weapon is
        // pushed away from its own belly side, not straight down in the world.
        releaseDirection = Vec3(-r.m[8], -r.m[9], -r.m[10]);
    }
    MotionStepEvent::cancel(updateEventId);
    cyclicStateUpdate(time);
}

void CmChaseMotion::initNonStateMemebers() { MotionStepEvent::cancel(updateEventId); }

void CmChaseMotion::freezeMotion(const SimTime& time) {
    freezeTime = time;
    notifyOwnerState();
}

void CmChaseMotion::resumeMotion(const SimTime& time) {
    // Needs a freezeMotion before it, since the pause is counted from freezeTime. Frozen at 10 s
    // and resumed at 14 s, a start of 2 becomes 6 and an end of 20 becomes 24. Moving the segment
    // start too keeps the weapon from jumping ahead by the pause. An end of "never" stays as it
    // is.
    const double paused = time.seconds() - freezeTime.seconds();
    startTime += paused;
    segmentTime += paused;
    if (endTime.seconds() < kSimTimeNever) endTime += paused;
    notifyOwnerState();
}

void CmChaseMotion::stopModelMotion(const SimTime& time) {
    MotionStepEvent::cancel(updateEventId);
    if (!ended) {
        // Taken before ended is set, because position() and attitude() answer from the final pose
        // once it is.
        pose = location(time);
        ended = 1;
        endedAt = time;
        endTime = time;
        hasTarget = 0;
    }
    notifyOwnerState();
}

Vec3 CmChaseMotion::position(const SimTime& t) { return ended ? pose.position : ChaseMotion::position(t); }

EulerAngles CmChaseMotion::attitude(const SimTime& t) {
    if (ended) {
        // After a pass that kept its target, the attitude follows the target's; otherwise the
        // final angles stay.
        MMotion* tm = hasTarget ? targetMotion() : nullptr;
        return tm ? tm->getLocation(t).angles : pose.angles;
    }
    const Vec3 w = linVelocity(t).normalized();
    // Rounding can push a unit vector's component just past 1, where asin would give NaN.
    const float z = w.z > 1.0f ? 1.0f : (w.z < -1.0f ? -1.0f : w.z);
    const float roll = values.rollRate * float(t.seconds() - startTime.seconds());
    return EulerAngles(Angle(std::asin(z)), Angle(roll), Angle(safeAtan2(w.x, w.y)));
}

SimTime CmChaseMotion::timeLeftToUse(const SimTime& t) {
    const double byEnd = endTime.seconds() - t.seconds();
    const double byMotor = totalTime - (t.seconds() - startTime.seconds());
    // The smaller limit wins: with 5 s to the expected arrival and 2 s of total time left, the
    // answer is 2. It turns negative once either limit has passed.
    return SimTime(byEnd < byMotor ? byEnd : byMotor);
}

SimTime CmChaseMotion::timeToPass(const SimTime& time, float distance) {
    if (!inMotion(time)) return SimTime(kSimTimeNever);
    // While flying, a fixed 30 m/s² stands in for the real thrust in the estimate. After the end,
    // the end type chooses the target's acceleration, gravity or none.
    float a = kCruiseAcceleration;
    if (ended) {
        MMotion* tm = hasTarget ? targetMotion() : nullptr;
        switch (values.endType) {
            case 1:
            case 2: a = tm && tm->currentMotion() ? tm->currentMotion()->linAcceleration(time).length() : 0.0f; break;
            case 3: a = kGravity; break;
            default: a = 0.0f; break;
        }
    }
    return timeToCoverDistance(absVelocity(time), a, distance);
}

float CmChaseMotion::distanceIn(float speed, double t) const {
    // The drag share is taken as a fixed fraction of the thrust: 100 m/s² with a beta of 0.05
    // leaves 80. From 200 m/s, 10 s then cover 10 * (200 + 400) = 6000 m.
    const double a = values.absAcceleration - 4.0 * values.absAcceleration * values.spiralAccelBeta;
    return float(t * (speed + t * a / 2.0));
}

// All-zero limits mean no shot. The record lookup below goes through setMotionParams, which resets
// the flight state and the target, so it is made only while there is no total time yet.
MotionLimits CmChaseMotion::launchEnvelope(const Pose& launcher, const Vec3& velocity, CEntity* target) {
    // A missile still on its station has had no shot to give it its record's flight times (its
    // ring may even be built before the records are read): the zone is asked of its record.
    if (!(totalTime > 0.0) && ownerTag)
        setParamsFor(nullptr, ownerTag->subtype(), int(ownerTag->maxRange()), Vec3(), 1.0f, false);
    MotionLimits none;
    none.maximum = none.second = none.minimum = 0.0f;
    const float s = velocity.length();
    if (!target || !target->motion()) {
        MotionLimits l;
        // Without a target the zone is pure reach: the distance over the whole flight time, and
        // the distance of the first second as the minimum.
        l.maximum = l.second = distanceIn(s, totalTime);
        l.minimum = distanceIn(s, 1.0);
        return l;
    }
    const SimTime now(simNow());
    const Vec3 p = target->motion()->getPosition(now);
    const Vec3 line = p - launcher.position;
    const float d = line.length();
    if (d == 0.0f) return none;
    const Vec3 vt = target->motion()->getVelocity(now);
    // The target's speed away from the launcher is taken off the starting speed, so a fleeing
    // target shortens the zone and an approaching one lengthens it. At 250 m/s against a target
    // opening at 50, the start is 200; two seconds of flight and 30 percent of the distance are
    // held back.
    const float maximum = 0.7f * distanceIn(s - vt.dot(line) / d, totalTime - 2.0);
    const Vec3 forward = levelHeadingDirection(launcher.angles);
    float c = line.dot(forward) / (d * forward.length());
    c = c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : c);
    // Abeam or behind the launcher.
    if (std::acos(c) >= kRightAngle) return none;
    // The weapon flies unguided for timeConstOrientation, so a target nearer than that stretch
    // plus two seconds is refused.
    const float minimum = distanceIn(s, values.timeConstOrientation + 2.0);
    if (minimum > maximum) return none;
    MotionLimits l;
    l.maximum = l.second = maximum;
    l.minimum = minimum;
    return l;
}

void CmChaseMotion::setAimPoint(const SimTime& time, const Vec3& point) {
    hasTarget = 0;
    values.aimPoint = point;
    MotionStepEvent::cancel(updateEventId);
    // Run at once, so the path bends toward the new point now and not at the next step.
    cyclicStateUpdate(time);
}

// --- The cyclic update ------------------------------------------------------------------------

Pose CmChaseMotion::chasePose(const SimTime& time) const {
    if (!hasTarget) return Pose(values.aimPoint, EulerAngles());
    MMotion* tm = targetMotion();
    return tm ? tm->getLocation(time) : Pose();
}

Vec3 CmChaseMotion::chasePosition(const Pose& chase) const {
    if (!hasTarget) return values.aimPoint;
    // A zero aim point means the entity's own position; any other is an offset that turns with the
    // target.
    if (values.aimPoint.equals(Vec3())) return chase.position;
    return transformPoint(values.aimPoint, Matrix4::fromPose(chase));
}

Vec3 CmChaseMotion::nearestOnPath(const Vec3& from, const Vec3& to, const Vec3& chase) {
    Vec3 p = projectOntoSegment(chase, from, to);
    const float dx = p.x - chase.x, dy = p.y - chase.y;
    // A path point 6 m and 4 m off gives 52, within 60, and is put at the target's height if it is
    // not more than 15 m above it. Farther points are only lifted to the terrain floor.
    if (dx * dx + dy * dy <= kGroundTargetRadius2 && p.z - chase.z <= kGroundTargetHeight) {
        p.z = chase.z;
    } else {
        const float floor = terrainHeightUnder(p) - 1.0f;
        if (p.z < floor) p.z = floor;
    }
    return p;
}

void CmChaseMotion::cyclicStateUpdate(const SimTime& time) {
    bool grounded = false, terminal = false;
    const double elapsed = time.seconds() - startTime.seconds();
    // Velocity and pose are read from the old segment before its start moves to now; read later,
    // the elapsed time would be zero and this step's acceleration would be lost.
    const Vec3 v = linVelocity(time);
    const Pose chase = chasePose(time);
    MMotion* tm = targetMotion();
    const Vec3 vt = tm ? tm->getVelocity(time) : Vec3();

    const Vec3 previous = pose.position;
    pose = location(time);
    segmentTime = time;
    segmentPosition = pose.position;
    segmentAttitude = pose.angles;
    segmentVelocity = v;
    segmentAngularRate = angVelocity(time);
    segmentAcceleration = Vec3();
    segmentAngularAcceleration = EulerAngles();

    const Vec3 target = chasePosition(chase);
    // On ground contact the position is drawn back along the last step to the point nearest the
    // target, since the step may have carried it far below the surface.
    if (terrainHeightUnder(pose.position) >= pose.position.z) {
        grounded = terminal = true;
        pose.position = segmentPosition = nearestOnPath(previous, pose.position, target);
    }

    const Vec3 line = target - pose.position;
    const float d = line.length();
    if (ownerTag && WeaponMotionParams::value(10) > d) ownerTag->notifyNearTarget(time.seconds());

    const float speed = v.length();
    const Vec3 w = speed > 0.0f ? v * (1.0f / speed) : v;
    Vec3 u(0.0f, 1.0f, 0.0f);
    // A killed target counts as lost: steering and the near-miss rule stop, and the flight ends on
    // the ground, at arrival or when its time is up.
    if (tm && tm->owner() && tm->owner()->status() && tm->owner()->status()->lifeStatus() == MStatus::KILLED)
        targetLost = 1;

    if (d > kArrivalDistance && !terminal) {
        u = line * (1.0f / d);
        expectedArrival = timeToPass(time, d).seconds();
        if (expectedArrival < 0.0) expectedArrival = 0.0;
        // Without steering, the thrust stays along the velocity.
        Vec3 n = w;
        if (values.timeConstOrientation < elapsed && elapsed < totalTime + kEndMargin && !ended && !targetLost) {
            Vec3 e = u;
            // Collision course: match the target's speed across the line of sight and spend the
            // rest along it. At 500 m/s against 300 m/s across, 400 m/s are left for closing. A
            // target crossing faster than the weapon flies takes the whole course sideways.
            if (values.chaseType == 2) {
                const Vec3 lateral = vt - u * vt.dot(u);
                const float l = lateral.length();
                if (l >= speed)
                    e = unitOr(lateral, u);
                else
                    e = unitOr(lateral + u * std::sqrt(speed * speed - l * l), u);
            }
            // The velocity off the wanted course is steered against, more strongly as the distance
            // shrinks. With 50 m/s of drift and a gain of 10, the correction is 500 against a
            // distance of 1000, about 27 degrees.
            const Vec3 across = v - e * v.dot(e);
            n = unitOr(e * d - across * values.spiralAccel, e);
        }
        // After the release phase, thrust less a drag that grows with speed: 100 m/s² at 500 m/s
        // with a beta of 0.1 leaves 50, and 1000 m/s would be the balance.
        Vec3 a;
        if (elapsed >= values.timeRelease)
            a = n * (values.absAcceleration - speed * n.dot(w) * values.spiralAccelBeta);
        else
            a = releaseDirection * values.absReleaseAcceleration;
        // A bad value is dropped and the segment coasts, because one NaN here would spread into
        // every later position.
        if (std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z)) segmentAcceleration = segmentAcceleration + a;
    } else {
        expectedArrival = 0.0;
        terminal = true;
    }

    const float previousClosingRate = closingRate;
    // The cosine between the line of sight and the velocity: 1 flies straight at the target, below
    // zero moves away.
    closingRate = u.dot(w);

    bool end = false;
    // Skips the end rules in the update that the start itself runs, when no time has passed.
    if (elapsed >= 0.001) {
        const float limit = WeaponMotionParams::value(values.highAngleTurn ? 15 : 1);
        const bool nearMiss = closingRate < kRecedingRate && d <= limit && !targetLost;
        const bool late = elapsed > totalTime + kEndMargin;
        // With a live target, no end rule counts before timeConstOrientation, so the weapon gets
        // clear of its launch first.
        if (hasTarget && !targetLost)
            end = (terminal || late || nearMiss) && elapsed >= values.timeConstOrientation;
        else
            end = terminal || nearMiss || late;
        if (WeaponMotionParams::value(5) == 1.0f) end = false;
    }

    if (end) {
        ended = 1;
        if (previousClosingRate > 0.0f && closingRate < 0.0f && hasTarget && elapsed <= totalTime + kEndMargin &&
            !grounded && !targetLost) {
            // Just passed the target: the detonation is at the path's nearest point to it.
            pose.position = nearestOnPath(previous, pose.position, chasePosition(chasePose(time)));
        } else {
            // Letting go of the target keeps the final attitude from following it.
            hasTarget = 0;
        }
        endedAt = time;
        switch (values.endType) {
            case 1: endTime = time; break;
            case 2: endTime = kSimTimeNever; break;
            case 3: {
                // Time to fall to height zero: from 490.3 m with no vertical speed, the root is
                // 98.06 and the fall takes 10 s.
                const double vz = v.z, z = pose.position.z, m = vz * vz + kTwiceGravity * z;
                endTime = z <= 0.0 || m <= 0.0 ? time : SimTime(time.seconds() + (vz + std::sqrt(m)) * kInverseTwiceGravity);
                break;
            }
            // Other end types keep the arrival time stored earlier.
            default: break;
        }
    } else {
        endTime = SimTime(time.seconds() + expectedArrival);
    }

    if (!ended) {
        // One repeating event drives the updates (no allocation per update).
        if (updateEventId == 0)
            updateEventId = MotionStepEvent::schedule(this, chaseStep, "..\\GlobalSimIncludes\\mmt.CmChaseMotion.h",
                                                      "cmChaseStateUpdateEvent", time.seconds() + kUpdatePeriod,
                                                      kUpdatePeriod);
    } else if (end) {
        MotionStepEvent::cancel(updateEventId);
        // Comes after the end rules, because the pose may have been moved to the nearest point of
        // the path.
        if (ownerTag) ownerTag->explode(time.seconds(), pose, 0, 0);
        if (_owner) _owner->forwardToShape(time, chase);
    }
    notifyOwnerState();
}
