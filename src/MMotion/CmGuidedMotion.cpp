/*
 * Steers a weapon to an aim point that is fixed when its parameters are set. setMotionParams fills
 * the state from the weapon record, startModelMotion launches, and update then re-plans the
 * acceleration from a repeating event until time runs out or the ground is reached. The horizontal
 * distance to the aim point picks the mode, which decides between a held climb and a direct
 * approach. launchEnvelope estimates the reach from the same state without flying, so it needs the
 * parameters but no start. writeState and readState carry the segment and the state through a
 * recording.
 */
#include "MMotion/CmGuidedMotion.h"

#include <cmath>

#include "CEntity/CEntity.h"
#include "MMotion/MMotion.h"
#include "MMotion/MotionGeometry.h"
#include "MMotion/MotionStepEvent.h"
#include "MShape/MShape.h"
#include "SimUnit/SimGameEventHandler.h"
#include "Weapons/MWeapon.h"
#include "Weapons/WeaponMotionParams.h"
#include "kernel/DataStream.h"
#include "kernel/Matrix4.h"
#include "platform/dbg.h"

namespace {
constexpr float kLoft = 0.41887903f;        // 24 degrees
constexpr float kLoftCeiling = 0.6981317f;  // 40 degrees
constexpr float kGravity = 9.806f;
constexpr float kGroundMargin = 2.0f;
constexpr float kPi = 3.141592f;
constexpr float kTwoPi = 6.283184f;
constexpr float kWindowLow = 0.2617994f;   // 15 degrees
constexpr float kWindowHigh = 0.8726646f;  // 50 degrees

void guidedStep(MotionModel& m, const SimTime& now) { static_cast<CmGuidedMotion&>(m).update(now); }

// Adds or removes a single turn, enough for the difference of two angles that are each within half
// a turn. From a yaw of 3.0 to a bearing of -3.0 the raw error is -6.0, which becomes 0.28 the
// short way.
float wrapped(float a) {
    if (a > kPi) return a - kTwoPi;
    // The other side too: an error just past -pi would otherwise turn the long way round.
    if (a < -kPi) return a + kTwoPi;
    return a;
}

// The body's forward and up axes for an attitude.
void bodyAxes(const EulerAngles& a, Vec3& forward, Vec3& up) {
    // With no position in the pose, the matrix is a pure rotation and its rows are the body axes.
    const Matrix4 r = Matrix4::fromPose(Pose(Vec3(), a));
    forward = Vec3(r.m[4], r.m[5], r.m[6]);
    up = Vec3(r.m[8], r.m[9], r.m[10]);
}

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finite(const EulerAngles& a) {
    return std::isfinite(a.pitch.value()) && std::isfinite(a.roll.value()) && std::isfinite(a.yaw.value());
}

double simNow() { return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0; }
}  // namespace

CmGuidedMotion::CmGuidedMotion(MMotion* owner) : ChaseMotion(5, owner) {
    ownerTag = owner ? owner->ownerTag() : nullptr;
}

// The event holds this object's pointer and must not fire after it is gone.
CmGuidedMotion::~CmGuidedMotion() { MotionStepEvent::cancel(updateEventId); }

void CmGuidedMotion::initNonStateMemebers() { MotionStepEvent::cancel(updateEventId); }

void CmGuidedMotion::setTarget(CEntity* target, const Vec3& aim) {
    setMotionParams(target, ownerTag ? ownerTag->subtype() : 0, ownerTag ? int(ownerTag->maxRange()) : 0, aim);
}

// The record's fields are reused here under other meanings, so their names do not describe them:
// timeConstVel is a squared distance and rollRate a pitch limit. ejectAccel and steerDelay are not
// taken from the record and keep the defaults of GuidedMotionState.
void CmGuidedMotion::setMotionParams(CEntity* target, int subtype, int variant, const Vec3& aim) {
    const WeaponMotionParams::Record& r = WeaponMotionParams::lookup(subtype, variant);
    segmentTime = 0.0;
    segmentPosition = segmentVelocity = segmentAcceleration = Vec3();
    segmentAttitude = segmentAngularRate = segmentAngularAcceleration = EulerAngles();
    GuidedMotionState s;
    // The target's position is read once, so the weapon flies to where the target was at this
    // moment even if it moves on.
    s.aimPoint = target && target->motion() ? target->motion()->getPosition(SimTime(simNow())) : aim;
    // Held squared to compare without a root: 1000000 means 1000 m.
    s.modeRadius2 = r.timeConstVel;
    s.boostAccel = r.absAcceleration;
    s.turnGain = r.absDeceleration;
    s.boostTime = r.timeAcceleration;
    s.minFlightTime = r.timeConstOrientation;
    s.climbGain = r.timeDecceleration;
    s.pitchGain = r.spiralAccelBeta;
    s.maxPitch = r.rollRate;
    s.maxFlightTime = r.spiralAccel;
    s.speedGain = r.timeRelease;
    s.speedLimit = r.absReleaseAcceleration;
    state = s;
    notifyOwnerState();
}

void CmGuidedMotion::startModelMotion(const SimTime& time, const Vec3& p, const EulerAngles& a, const Vec3& v) {
    ChaseMotion::startModelMotion(time, p, a, v);
    state.startTime = time;
    state.lastUpdate = SimTime(time.seconds() + state.boostTime);
    state.pose = Pose(p, a);
    state.ended = 0;
    state.mode = 0;
    Vec3 forward, up;
    bodyAxes(a, forward, up);
    // Body down at launch, kept for the whole ejection even if the attitude changes.
    state.ejectDirection = up * -1.0f;
    state.forward = forward;
    MotionStepEvent::cancel(updateEventId);
    // Needs the start time, eject direction and cleared ended flag from above. No time has elapsed
    // yet, so this call plans the first segment without testing for the end.
    update(time);
}

void CmGuidedMotion::stopModelMotion(const SimTime& time) {
    MotionStepEvent::cancel(updateEventId);
    if (!state.ended) {
        // Read before ended is set, since attitude() returns the stored pose's angles from then
        // on.
        state.pose = location(time);
        state.ended = 1;
    }
    notifyOwnerState();
}

EulerAngles CmGuidedMotion::attitude(const SimTime& t) {
    if (state.ended) return state.pose.angles;
    const Vec3 v = linVelocity(t);
    const float speed = v.length();
    // Also catches a NaN speed. Without a direction of flight, the segment's attitude is held.
    if (!(speed > 0.0f)) return segmentAttitude;
    float z = v.z / speed;
    z = z > 1.0f ? 1.0f : (z < -1.0f ? -1.0f : z);
    // The nose follows the velocity and the roll stays zero, so turning the velocity is what turns
    // the weapon.
    return EulerAngles(Angle(std::asin(z)), Angle(0.0f), Angle(safeAtan2(v.x, v.y)));
}

SimTime CmGuidedMotion::timeLeftToUse(const SimTime& time) {
    const float speed = linVelocity(time).length();
    // At rest the answer is the cap, not a division by zero.
    if (!(speed > 0.0f)) return SimTime(kTimeLeftCap);
    // Straight distance over present speed: 3000 m at 250 m/s gives 12 s, unless the cap is lower.
    const double left = (position(time) - state.aimPoint).length() / speed;
    return SimTime(std::isfinite(left) && left < kTimeLeftCap ? left : kTimeLeftCap);
}

void CmGuidedMotion::update(const SimTime& time) {
    const double elapsed = time.seconds() - state.startTime.seconds();
    // Velocity and pose must come from the old segment, before its start time is moved to now.
    const Vec3 v = linVelocity(time);
    state.pose = location(time);
    segmentTime = time;
    segmentPosition = state.pose.position;
    segmentAttitude = state.pose.angles;
    segmentVelocity = v;
    // No angular rate is planned, because the attitude is derived from the velocity.
    segmentAngularRate = EulerAngles();
    segmentAcceleration = Vec3();
    segmentAngularAcceleration = EulerAngles();

    const float h = terrainHeightUnder(segmentPosition);
    // Within 2 m of the terrain counts as ground: at 101.5 m over terrain of 100 m the height
    // becomes 100, and no new acceleration is planned.
    const bool grounded = h + kGroundMargin >= segmentPosition.z;
    if (grounded) segmentPosition.z = state.pose.position.z = h;

    Vec3 forward, up;
    bodyAxes(state.pose.angles, forward, up);
    state.forward = forward;

    const float dx = state.aimPoint.x - segmentPosition.x, dy = state.aimPoint.y - segmentPosition.y;
    // Squared horizontal distance; height plays no part in choosing the mode.
    const float k = dx * dx + dy * dy;
    const float r = WeaponMotionParams::value(14);
    // Mode 0 is outside the outer radius, 1 between the radii, 2 inside the inner one. With an
    // outer value of 1000000 and an inner radius of 50, a distance of 500 m gives 250000 and mode
    // 1. Exactly on a boundary the last mode stays. The steering below tells only mode 0 from the
    // rest.
    if (k > state.modeRadius2)
        state.mode = 0;
    else if (k < state.modeRadius2 && r * r < k)
        state.mode = 1;
    else if (r * r > k)
        state.mode = 2;

    if (!grounded) {
        Vec3 a;
        // Until steerDelay has passed, the weapon is only pushed off along the ejection direction.
        if (elapsed < state.steerDelay) {
            a = state.ejectDirection * state.ejectAccel;
        } else {
            const Vec3 u = (state.aimPoint - segmentPosition).normalized();
            const float headingError = wrapped(safeAtan2(u.x, u.y) - state.pose.angles.yaw.value());
            const float sz = u.z > 1.0f ? 1.0f : (u.z < -1.0f ? -1.0f : u.z);
            // Far out the weapon aims for its maximum pitch; nearer, for the line to the aim
            // point. The limit caps climbs only, so a steep dive is allowed.
            float pitch = state.mode == 0 ? state.maxPitch : std::asin(sz);
            if (pitch > state.maxPitch) pitch = state.maxPitch;
            const float pitchError = wrapped(pitch - state.pose.angles.pitch.value());
            // Forward cross up points to the right, and a positive error means the aim point lies
            // to the right, so the push turns toward it.
            const Vec3 headingTerm = forward.cross(up) * (state.turnGain * headingError);
            Vec3 pitchTerm, gravity;
            if (state.mode == 0) {
                // The added 24 degrees keep a lift even with no pitch error, to work against the
                // gravity term. At zero error p is 0.419, so a climb gain of about 23.4 would just
                // balance 9.806. The ceiling stops a large error from lifting ever harder.
                float p = pitchError + kLoft;
                if (p > kLoftCeiling) p = kLoftCeiling;
                pitchTerm = Vec3(0.0f, 0.0f, p * float(p > 0.0f ? state.climbGain : state.pitchGain));
                gravity = Vec3(0.0f, 0.0f, -kGravity);
            } else {
                // Outside mode 0 no gravity is applied, so the vertical push depends on the pitch
                // error alone, at twice the gain.
                pitchTerm = Vec3(0.0f, 0.0f, float(2.0 * state.pitchGain) * pitchError);
            }
            Vec3 thrust;
            if (elapsed < state.boostTime)
                thrust = forward * state.boostAccel;
            else if ((state.speedLimit - v.length()) * state.speedGain < 0.0f)
                thrust = forward.normalized();
            a = headingTerm + pitchTerm + thrust + gravity;
        }
        // A NaN or infinite result leaves the acceleration at zero, and the weapon coasts until
        // the next update.
        if (finite(a)) segmentAcceleration = a;
    }

    if (elapsed >= 0.001) {
        if (ownerTag && WeaponMotionParams::value(10) > k) ownerTag->notifyNearTarget(time.seconds());
        // Neither the ground nor the time limit ends the flight before minFlightTime; a weapon
        // grounded earlier goes on being updated and is set back to the terrain height.
        if ((elapsed > state.maxFlightTime || grounded) && elapsed >= state.minFlightTime)
            state.ended = 1;
        else
            state.lastUpdate = time;
    }

    if (!state.ended) {
        if (_owner && _owner->owner() && _owner->owner()->shape()) _owner->owner()->shape()->update(time.seconds(), 0);
        // The event repeats by itself, so it is scheduled only when none is pending.
        if (updateEventId == 0)
            updateEventId = MotionStepEvent::schedule(this, guidedStep, "..\\GlobalSimIncludes\\mmt.CmGuidedMotion.h",
                                                      "cmGuideStateUpdateEvent", time.seconds() + kUpdatePeriod,
                                                      kUpdatePeriod);
    } else {
        MotionStepEvent::cancel(updateEventId);
        // A close end is moved onto the aim point, and this must precede explode, which takes the
        // pose.
        if ((state.pose.position - state.aimPoint).length() < WeaponMotionParams::value(13))
            state.pose.position = state.aimPoint;
        if (ownerTag) ownerTag->explode(time.seconds(), state.pose, 0, 0);
    }
    notifyOwnerState();
}

// Estimates how long the weapon would fall and how far it would travel in that time. All-zero
// limits mean no shot.
MotionLimits CmGuidedMotion::launchEnvelope(const Pose& launcher, const Vec3& velocity, CEntity* target) {
    MotionLimits none;
    none.maximum = none.second = none.minimum = 0.0f;
    float s = launcher.position.z - terrainHeightUnder(launcher.position);
    if (s < 0.0f) s = 0.0f;
    // Downward speed, positive when sinking. Only 40 percent of a sinking speed is counted, while
    // a climb counts in full and lengthens the fall.
    float r = -velocity.z;
    if (r > 0.0f) r *= 0.4f;
    const float d = WeaponMotionParams::value(11);
    // Part of solving s = r t + d t²/2 for the time to the ground. From 2000 m in level flight
    // with d at 10, f is 40000, its root 200 and the fall 20 s.
    const float f = r * r + 2.0f * d * s;
    double g = 0.0;
    // Without the drop acceleration there is no fall time to estimate.
    if (f >= 0.0f && d != 0.0f) {
        const double a = -(std::sqrt(f) + r) / d, b = (std::sqrt(f) - r) / d;
        g = a > b ? a : b;
    }
    // A fall shorter than the boost cuts the boosted part short.
    const double m = g < state.boostTime ? g : state.boostTime;
    const float o = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y);
    // With 5 s of boost at 10 m/s² from 200 m/s, this is 125 + 1000 = 1125 m.
    double range = m * (m * state.boostAccel) / 2.0 + o * m;
    if (g > state.boostTime) {
        float faster = o * (state.boostAccel + 1.0f);
        if (faster > state.speedLimit) faster = state.speedLimit;
        const double glide = g - state.boostTime, most = state.maxFlightTime - state.boostTime;
        // Continuing that example with the speed limited to 300 m/s, the remaining 15 s add 4500
        // m, if the maximum flight time allows them.
        range += (glide < most ? glide : most) * faster;
    }
    if (!std::isfinite(range)) return none;
    MotionLimits l;
    l.minimum = 0.0f;
    if (!target || !target->motion()) {
        l.maximum = l.second = float(range);
        return l;
    }
    const Vec3 p = target->motion()->getPosition(SimTime(simNow()));
    const Vec3 line = p - launcher.position;
    Vec3 flat(line.x, line.y, 0.0f), course(velocity.x, velocity.y, 0.0f);
    const float fl = flat.length(), cl = course.length();
    // A zero length is divided by 1 instead, which leaves a zero vector and a cosine of 0, and
    // that still passes the course test.
    flat = flat * (1.0f / (fl > 0.0f ? fl : 1.0f));
    course = course * (1.0f / (cl > 0.0f ? cl : 1.0f));
    const float c = flat.dot(course);
    const float depression = std::atan2(launcher.position.z - p.z, fl);
    // The target must not lie behind the course, and must be 15 to 50 degrees below the launcher.
    // From 3000 m above, a target 5000 m away is at about 31 degrees and passes; at 15000 m it is
    // at 11 and is refused.
    if (c >= -0.01f && depression >= kWindowLow && depression <= kWindowHigh) {
        l.maximum = l.second = float(2.0 * range);
        return l;
    }
    return none;
}

// --- Recorded state ---------------------------------------------------------------------------

void CmGuidedMotion::writeState(DataStream& s) const {
    // The segment goes first, then the state. The stream is read back in sequence, so a field
    // added or moved here needs the same change in readState.
    ChaseMotion::writeState(s);
    const GuidedMotionState& g = state;
    s.writeDouble(g.startTime.seconds()).writeInt(g.mode).writeFloat(g.modeRadius2).writeFloat(g.boostAccel);
    s.writeFloat(g.turnGain).writeFloat(g.ejectAccel).writeDouble(g.boostTime).writeDouble(g.steerDelay);
    s.writeDouble(g.minFlightTime).writeDouble(g.climbGain).writeDouble(g.pitchGain).writeVec3(g.aimPoint);
    s.writeVec3(g.ejectDirection).writeFloat(g.maxPitch).writeVec3(g.forward).writePose(g.pose);
    s.writeDouble(g.lastUpdate.seconds()).writeInt(g.ended).writeFloat(g.maxFlightTime).writeFloat(g.speedGain);
    s.writeFloat(g.speedLimit);
}

bool CmGuidedMotion::readState(DataStream& s) {
    // Everything is read into locals and checked before the object is touched, so a rejected
    // record leaves the current motion as it was.
    const double segTime = s.readDouble();
    const Pose segPose = s.readPose();
    // Poses serve as pairs here: the position slot holds the velocity and the angles slot the
    // angular rate; the next one holds the accelerations.
    const Pose segRates = s.readPose();
    const Pose segAccel = s.readPose();
    GuidedMotionState g;
    g.startTime = s.readDouble();
    g.mode = s.readInt();
    g.modeRadius2 = s.readFloat();
    g.boostAccel = s.readFloat();
    g.turnGain = s.readFloat();
    g.ejectAccel = s.readFloat();
    g.boostTime = s.readDouble();
    g.steerDelay = s.readDouble();
    g.minFlightTime = s.readDouble();
    g.climbGain = s.readDouble();
    g.pitchGain = s.readDouble();
    g.aimPoint = s.readVec3();
    g.ejectDirection = s.readVec3();
    g.maxPitch = s.readFloat();
    g.forward = s.readVec3();
    g.pose = s.readPose();
    g.lastUpdate = s.readDouble();
    g.ended = s.readInt();
    g.maxFlightTime = s.readFloat();
    g.speedGain = s.readFloat();
    g.speedLimit = s.readFloat();
    // Values are checked for being finite, and only mode and ended for their range, since one NaN
    // would spread through every later update.
    bool ok = !s.readFailed() && std::isfinite(segTime) && g.mode >= 0 && g.mode <= 2 && (g.ended == 0 || g.ended == 1);
    for (const Pose* p : {&segPose, &segRates, &segAccel, const_cast<const Pose*>(&g.pose)}) ok = ok && finite(p->position) && finite(p->angles);
    for (const Vec3& v : {g.aimPoint, g.ejectDirection, g.forward}) ok = ok && finite(v);
    for (double d : {g.startTime.seconds(), g.boostTime, g.steerDelay, g.minFlightTime, g.climbGain, g.pitchGain,
                     g.lastUpdate.seconds()})
        ok = ok && std::isfinite(d);
    for (float f : {g.modeRadius2, g.boostAccel, g.turnGain, g.ejectAccel, g.maxPitch, g.maxFlightTime, g.speedGain,
                    g.speedLimit})
        ok = ok && std::isfinite(f);
    if (!ok) {
        plat::dbg::debugOut("CmGuidedMotion: a recorded state was short, mistagged or not finite; kept.\n");
        return false;
    }
    segmentTime = segTime;
    segmentPosition = segPose.position;
    segmentAttitude = segPose.angles;
    segmentVelocity = segRates.position;
    segmentAngularRate = segRates.angles;
    segmentAcceleration = segAccel.position;
    segmentAngularAcceleration = segAccel.angles;
    // The update event is not part of the record, and none is scheduled here.
    state = g;
    return true;
}
