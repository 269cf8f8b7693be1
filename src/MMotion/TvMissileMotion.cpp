/*
 * Flies a steered weapon through a speed programme of boost, cruise and slow-down. Speed and
 * distance follow in closed form from the time since startTime, while the repeating updateState
 * moves the stored position forward, turns the direction to the steering angles, refreshes the aim
 * point and estimates the impact. Between updates, location runs straight on from the last stored
 * position. The parameters have to be set before the start, which derives times and distances from
 * them. An update that finds a hit, a passed or reached aim point or the end of the programme
 * explodes the weapon and stops the motion.
 */
#include "MMotion/TvMissileMotion.h"

#include <cmath>
#include <cstdlib>

#include "MMotion/MMotion.h"
#include "MMotion/MotionGeometry.h"
#include "MMotion/MotionStepEvent.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "Weapons/MWeapon.h"
#include "camera/CameraManager.h"
#include "camera/TVCamera.h"
#include "kernel/DataStream.h"
#include "kernel/Matrix4.h"
#include "kernel/SimHelpers.h"
#include "platform/dbg.h"

namespace {
constexpr float kTwoPi = 6.2831853f;
constexpr float kLowestPitch = -1.5707964f;   // -90 degrees
constexpr float kHighestPitch = 0.34906585f;  // 20 degrees
constexpr float kTurnScale = 0.6981317f;      // 40 degrees in radians
// Indexed by the size of the stick step: the larger the step, the smaller the divisor and the
// faster the turn. Entry 0 is not read, since steer tests for a zero step first.
constexpr int kStepDivisor[6] = {100, 20, 12, 6, 3, 2};
constexpr float kNearestAim = 1.0f;
constexpr float kFarthestAim = 100000.0f;
constexpr float kFarAhead = 10000.0f;
constexpr float kArrival = 5.0f;
// A cosine: the aim point counts as passed once it lies about 90.6 degrees or more off the
// direction of flight.
constexpr float kPassing = -0.01f;
// The square of 8, compared with a squared horizontal distance.
constexpr float kOnTarget2 = 64.0f;
constexpr float kSightHeight = 1.5f;
constexpr float kFeetPerMetre = 3.281f;
constexpr float kGravity = 9.806f;

void tvStep(MotionModel& m, const SimTime& now) { static_cast<TvMissileMotion&>(m).updateState(now); }

// The length is measured from the origin of the coordinates, so a zero point is refused; so is one
// that is not a number, because the comparisons then fail.
bool usableAim(const Vec3& p) {
    const float l = p.length();
    return l > kNearestAim && l < kFarthestAim;
}

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

// --- Record -----------------------------------------------------------------------------------

void TvMissileState::write(DataStream& s) const {
    // The order and the types have to match read field by field. distanceAtUpdate is not part of
    // the record.
    s.writeDouble(startTime.seconds()).writeFloat(launchSpeed).writeVec3(position).writeOrientation(attitude);
    s.writeVec3(aimPoint).writeFloat(boostAcceleration).writeFloat(slowDownRate);
    s.writeDouble(boostTime.seconds()).writeDouble(cruiseTime.seconds()).writeDouble(slowDownTime.seconds());
    s.writeFloat(spinRate).writeFloat(spare).writeDouble(cruiseEnd.seconds()).writeDouble(flightTime.seconds());
    s.writeFloat(distanceAtBoostEnd).writeFloat(distanceAtCruiseEnd).writeFloat(distanceAtFlightEnd);
    s.writeFloat(cruiseSpeed).writeVec3(direction).writeDouble(endTime.seconds()).writeDouble(impactTime.seconds());
    s.writeVec3(impactVelocity).writeVec3(spareVector).writeDouble(fallLimit.seconds()).writeFloat(spareValue);
    s.writeInt(finished).writeDouble(freezeTime.seconds());
}

bool TvMissileState::read(DataStream& s) {
    // Everything is read into a local state first, so a bad record leaves the current one
    // untouched.
    TvMissileState r;
    r.startTime = s.readDouble();
    r.launchSpeed = s.readFloat();
    r.position = s.readVec3();
    r.attitude = s.readOrientation();
    r.aimPoint = s.readVec3();
    r.boostAcceleration = s.readFloat();
    r.slowDownRate = s.readFloat();
    r.boostTime = s.readDouble();
    r.cruiseTime = s.readDouble();
    r.slowDownTime = s.readDouble();
    r.spinRate = s.readFloat();
    r.spare = s.readFloat();
    r.cruiseEnd = s.readDouble();
    r.flightTime = s.readDouble();
    r.distanceAtBoostEnd = s.readFloat();
    r.distanceAtCruiseEnd = s.readFloat();
    r.distanceAtFlightEnd = s.readFloat();
    r.cruiseSpeed = s.readFloat();
    r.direction = s.readVec3();
    r.endTime = s.readDouble();
    r.impactTime = s.readDouble();
    r.impactVelocity = s.readVec3();
    r.spareVector = s.readVec3();
    r.fallLimit = s.readDouble();
    r.spareValue = s.readFloat();
    r.finished = s.readInt();
    r.freezeTime = s.readDouble();
    bool ok = !s.readFailed() && (r.finished == 0 || r.finished == 1);
    for (double d : {r.startTime.seconds(), r.boostTime.seconds(), r.cruiseTime.seconds(), r.slowDownTime.seconds(),
                     r.cruiseEnd.seconds(), r.flightTime.seconds(), r.endTime.seconds(), r.impactTime.seconds(),
                     r.fallLimit.seconds(), r.freezeTime.seconds()})
        ok = ok && std::isfinite(d);
    for (float f : {r.launchSpeed, r.boostAcceleration, r.slowDownRate, r.spinRate, r.spare, r.distanceAtBoostEnd,
                    r.distanceAtCruiseEnd, r.distanceAtFlightEnd, r.cruiseSpeed, r.spareValue, r.attitude.pitch.value(),
                    r.attitude.roll.value(), r.attitude.yaw.value()})
        ok = ok && std::isfinite(f);
    for (const Vec3& v : {r.position, r.aimPoint, r.direction, r.impactVelocity, r.spareVector}) ok = ok && finite(v);
    if (!ok) {
        plat::dbg::debugOut("TvMissileMotion: a recorded state was short, mistagged or not finite; kept.\n");
        return false;
    }
    // Carried over by hand, because the assignment below would otherwise reset it.
    r.distanceAtUpdate = distanceAtUpdate;
    *this = r;
    return true;
}

// --- Set-up, start, stop ----------------------------------------------------------------------

TvMissileMotion::TvMissileMotion(int category, MMotion* owner) : MotionModel(kType, category, owner) {
    weapon = owner ? owner->ownerTag() : nullptr;
    // A zero point is not a usable aim, so the motion begins with the default programme and no
    // aim.
    setMotionParams(Vec3());
}

// The repeating event was scheduled with a pointer to this motion and must not outlive it.
TvMissileMotion::~TvMissileMotion() { MotionStepEvent::cancel(updateEventId); }

void TvMissileMotion::reportState() {
    if (_owner) _owner->recordStateQuery();
}

void TvMissileMotion::setMotionParams(const Vec3& aim) {
    // The default programme gains 20 m/s each second for 5 s, cruises for 80 s and loses 5 m/s
    // each second for 6 s. That puts cruiseEnd at 85 s and flightTime at 91 s after the start.
    setMotionParams(aim, 20.0f, 5.0f, 5.0, 80.0, 6.0, 2.0943951f, 3.0f);
}

void TvMissileMotion::setMotionParams(const Vec3& aim, float boost, float slowDown, double tb, double tc, double td,
                                      float spin, float spare) {
    // An unusable aim is stored as zero, which updateState takes as no aim.
    state.aimPoint = usableAim(aim) ? aim : Vec3();
    state.boostAcceleration = boost;
    state.slowDownRate = slowDown;
    state.boostTime = tb;
    state.cruiseTime = tc;
    state.slowDownTime = td;
    state.spinRate = spin;
    state.spare = spare;
    state.cruiseEnd = tb + tc;
    state.flightTime = state.cruiseEnd.seconds() + td;
}

void TvMissileMotion::startModelMotion(const SimTime& time, const Vec3& position, const EulerAngles& attitude,
                                       const Vec3& velocity) {
    TvMissileState& s = state;
    s.startTime = time;
    s.endTime = SimTime(time.seconds() + s.flightTime.seconds());
    s.finished = 0;
    s.launchSpeed = velocity.length();
    s.position = position;
    seedSimRandom();
    // The random share is multiplied into the parameter itself, which from here on holds the roll
    // rate of this flight.
    s.spinRate *= float(simRandom()) / 32767.0f;
    s.direction = levelHeadingDirection(attitude);
    steeringTime = time;
    steeringYaw = attitude.yaw.value();
    steeringPitch = attitude.pitch.value();
    yawRate = pitchRate = 0.0f;
    s.distanceAtBoostEnd = distanceAt(s.boostTime.seconds());
    s.cruiseSpeed = s.launchSpeed + s.boostAcceleration * float(s.boostTime.seconds());
    s.distanceAtCruiseEnd = distanceAt(s.cruiseEnd.seconds());
    s.distanceAtFlightEnd = distanceAt(s.flightTime.seconds());
    // updateState schedules its event only when updateEventId is 0, so an event of an earlier
    // start is dropped before the first update.
    MotionStepEvent::cancel(updateEventId);
    updateState(time);
}

// Notes only the time; resumeMotion measures the pause from it.
void TvMissileMotion::freezeMotion(const SimTime& time) {
    state.freezeTime = time;
    reportState();
}

void TvMissileMotion::resumeMotion(const SimTime& time) {
    const double paused = time.seconds() - state.freezeTime.seconds();
    // Moving both times by the pause keeps the time in flight as it was. Started at 100, frozen at
    // 110 and resumed at 130, the start moves to 120 and the flight goes on at 10 s.
    state.startTime += paused;
    state.endTime += paused;
    reportState();
}

void TvMissileMotion::stopModelMotion(const SimTime& time) {
    // The position has to be read before startTime and the speeds change, because location depends
    // on them.
    state.position = location(time).position;
    state.startTime = time;
    state.launchSpeed = 0.0f;
    state.boostAcceleration = 0.0f;
    MotionStepEvent::cancel(updateEventId);
    reportState();
}

// --- Laws -------------------------------------------------------------------------------------

float TvMissileMotion::speedAt(double e) const {
    // A launch at 50 m/s with the default programme cruises at 150, is down to 120 at 91 s and has
    // no speed after that.
    const TvMissileState& s = state;
    if (e <= s.boostTime.seconds()) return s.launchSpeed + s.boostAcceleration * float(e);
    const float cruise = s.launchSpeed + s.boostAcceleration * float(s.boostTime.seconds());
    if (e <= s.cruiseEnd.seconds()) return cruise;
    if (e <= s.flightTime.seconds()) return cruise - s.slowDownRate * float(e - s.cruiseEnd.seconds());
    return 0.0f;
}

// The integral of speedAt for a given launch speed, which lets launchEnvelope ask about a launch
// that has not happened. The time is cut off at flightTime, so the distance stops growing there. A
// launch at 50 m/s with the default programme covers 500 m by 5 s, 12500 m by 85 s and 13310 m by
// 91 s.
float TvMissileMotion::distanceFor(float v, double e) const {
    const TvMissileState& s = state;
    const double a = s.boostAcceleration, d = s.slowDownRate, tb = s.boostTime.seconds(), t2 = s.cruiseEnd.seconds();
    if (e > s.flightTime.seconds()) e = s.flightTime.seconds();
    if (e < tb) return float(v * e + a * e * e / 2.0);
    // Over the whole boost, the speed gained counts as if it had been there from the middle of the
    // boost on.
    if (e < t2) return float(v * e + a * tb * (e - tb / 2.0));
    return float(v * e + a * tb * (e - tb / 2.0) - d * (e - t2) * (e - t2) / 2.0);
}

float TvMissileMotion::absVelocity(const SimTime& time) {
    const double e = elapsed(time);
    // Past the estimated impact the speed stays at the one worked out for that moment.
    if (e > state.impactTime.seconds()) return state.impactVelocity.length();
    return speedAt(e);
}

Vec3 TvMissileMotion::linVelocity(const SimTime& time) {
    if (elapsed(time) > state.impactTime.seconds()) return state.impactVelocity;
    return state.direction * absVelocity(time);
}

Vec3 TvMissileMotion::linAcceleration(const SimTime& time) {
    const double e = elapsed(time);
    if (e > state.impactTime.seconds()) return Vec3(0.0f, 0.0f, -kGravity);
    if (e <= state.boostTime.seconds()) return state.direction * state.boostAcceleration;
    if (e > state.cruiseEnd.seconds() && e <= state.flightTime.seconds()) return state.direction * -state.slowDownRate;
    return Vec3();
}

SimTime TvMissileMotion::timeToPass(const SimTime& time, float distance) {
    if (!inMotion(time)) return SimTime(kSimTimeNever);
    const double e = elapsed(time);
    float a = 0.0f;
    if (e > state.impactTime.seconds())
        a = kGravity;
    else if (e <= state.boostTime.seconds())
        a = state.boostAcceleration;
    else if (e <= state.cruiseEnd.seconds())
        a = 0.0f;
    else if (e <= state.flightTime.seconds())
        a = -state.slowDownRate;
    // The acceleration of the present phase is taken to last over the whole distance, so the
    // answer is an estimate that the next update renews.
    return timeToCoverDistance(absVelocity(time), a, distance);
}

MotionLimits TvMissileMotion::launchEnvelope(const Pose&, const Vec3& velocity, CEntity*) {
    const float v = velocity.length();
    MotionLimits l;
    // Given in feet: the 13310 m of the example launch at 50 m/s become about 43670.
    l.maximum = l.second = kFeetPerMetre * distanceFor(v, state.flightTime.seconds());
    // The speed plus half the boost is the way covered in the first second of a boost that lasts
    // at least that long: 60 m for a launch at 50 m/s.
    l.minimum = kFeetPerMetre * (v + state.boostAcceleration / 2.0f);
    return l;
}

Pose TvMissileMotion::location(const SimTime& time) {
    const double e = elapsed(time);
    Pose p(state.position, state.attitude);
    // Before the start, after the finish and past endTime, the stored position is answered as it
    // is.
    if (!(e <= 0.0 || state.finished || time.seconds() > state.endTime.seconds())) {
        const double at = e < state.impactTime.seconds() ? e : state.impactTime.seconds();
        // The stored position already contains the way up to the last update, so that part is
        // taken off; otherwise it would be counted twice.
        p.position = state.position + state.direction * (distanceAt(at) - state.distanceAtUpdate);
    }
    p.angles.roll = Angle(float(e) * state.spinRate);
    return p;
}

// --- Steering ---------------------------------------------------------------------------------

void TvMissileMotion::steeringAt(const SimTime& time, float& yaw, float& pitch) const {
    double dt = time.seconds() - steeringTime.seconds();
    // Close to the end the angles are taken as of endTime instead of the time asked for.
    if (state.endTime.seconds() - time.seconds() < kLastInputMargin) dt = state.endTime.seconds() - steeringTime.seconds();
    yaw = std::fmod(float(dt) * yawRate + steeringYaw, kTwoPi);
    pitch = float(dt) * pitchRate + steeringPitch;
    // Pitch is held between 90 degrees down and 20 up, while yaw may go round and is only folded.
    pitch = pitch < kLowestPitch ? kLowestPitch : (pitch > kHighestPitch ? kHighestPitch : pitch);
}

void TvMissileMotion::handleInput(const MotionInput& input) {
    if (input.type != MotionInput::Joystick) return;
    // The first value steers pitch and the second yaw. Truncation goes towards zero, so 0.5 gives
    // 2.5 and then step 2.
    steer(input.time, int(std::trunc(input.value * 5.0f)), int(std::trunc(input.value2 * 5.0f)));
}

void TvMissileMotion::steer(const SimTime& time, int yStep, int xStep) {
    if (state.endTime.seconds() - time.seconds() < kLastInputMargin) return;
    // The limits also keep the steps inside kStepDivisor.
    yStep = yStep < -5 ? -5 : (yStep > 5 ? 5 : yStep);
    xStep = xStep < -5 ? -5 : (xStep > 5 ? 5 : xStep);
    float newYaw = 0.0f, newPitch = 0.0f;
    // One step or less on both axes is a dead zone that sets both rates to zero. Once either axis
    // goes beyond it, a single step on the other counts too.
    if (std::abs(xStep) > 1 || std::abs(yStep) > 1) {
        // Without a camera, or with a zoom that gives no turn scale, the stick steers nothing.
        const float zoom = theCameraManager ? theCameraManager->getTVCamera().getZoomAngle() : 0.0f;
        if (!(zoom > 0.0f)) return;
        // A smaller zoom angle turns faster. With a zoom equal to kTurnScale, step 5 gives 0.5
        // rad/s in yaw but only 0.25 in pitch, with the opposite sign.
        const float k = kTurnScale / zoom;
        if (xStep != 0) newYaw = k / float((xStep > 0 ? 1 : -1) * kStepDivisor[std::abs(xStep)]);
        if (yStep != 0) newPitch = -k / float((yStep > 0 ? 1 : -1) * 2 * kStepDivisor[std::abs(yStep)]);
    }
    // The angles reached under the old rates become the new base, so this has to come before the
    // time and the rates are replaced. The members serve as input and output at once; each is read
    // before it is written.
    steeringAt(time, steeringYaw, steeringPitch);
    steeringTime = time;
    yawRate = newYaw;
    pitchRate = newPitch;
}

// --- State update -----------------------------------------------------------------------------

void TvMissileMotion::updateState(const SimTime& time) {
    TvMissileState& s = state;
    if (s.finished) {
        // A finished flight needs no more updates, so the repeating event ends here.
        MotionStepEvent::cancel(updateEventId);
        return;
    }
    const double e = elapsed(time);
    // Kept because the impact is looked for on the stretch flown since the last update.
    const Vec3 oldPosition = s.position;
    // The order matters: location still needs the old distanceAtUpdate and the old direction, so
    // the distance and then the direction are renewed after it.
    s.position = location(time).position;
    s.distanceAtUpdate = distanceAt(e);
    float yaw = 0.0f, pitch = 0.0f;
    steeringAt(time, yaw, pitch);
    const EulerAngles commanded(Angle(pitch), Angle(0.0f), Angle(yaw));
    s.direction = levelHeadingDirection(commanded);

    bool taken = false;
    const bool cockpit = theCameraManager && theCameraManager->isCockpitCameraCurrent();
    // A new aim is accepted only in the cockpit view, and then at launch or while enough flight
    // time is left.
    if (cockpit && (e <= 0.01 || timeLeftToUse(time).seconds() >= kLastInputMargin)) {
        const Vec3 candidate = weapon ? weapon->designatedPoint() : s.aimPoint;
        if (usableAim(candidate)) {
            bool visible = true;
            if (weapon && theCLTgenAPI) {
                float hx = 0, hy = 0, hz = 0;
                // Both ends of the sight line are raised, so that the ground right at the aim
                // point does not cut it. Without a weapon or the terrain interface the candidate
                // counts as visible.
                visible = theCLTgenAPI->intersectTerrain(s.position.x, s.position.y, s.position.z + kSightHeight,
                                                         candidate.x, candidate.y, candidate.z + kSightHeight, &hx,
                                                         &hy, &hz);
            }
            if (visible) {
                s.aimPoint = candidate;
                taken = true;
            }
        }
    }
    // With the nose up and no aim taken, the aim moves far ahead on the flight line, where this
    // update finds it neither passed nor reached.
    if (!taken && pitch > 0.0f) s.aimPoint = s.position + s.direction * kFarAhead;

    // A zero aim point is no aim: it is neither passed nor reached.
    const bool aimed = !s.aimPoint.equals(Vec3());
    const Vec3 m = s.aimPoint - s.position;
    const float dist = m.length();
    const bool groundHit = s.position.z <= terrainHeightUnderPoint(s.position);
    // Testing the distance first keeps the normalising from dividing by zero.
    const bool passed = aimed && dist > 0.0f && (m * (1.0f / dist)).dot(s.direction) < kPassing;
    bool endsNow = false;
    if (passed || groundHit) {
        s.endTime = time;
        // One step may carry the weapon beyond the aim point or into the ground, so the impact is
        // put on the stretch just flown, next to the aim.
        Vec3 impact = aimed ? projectOntoSegment(s.aimPoint, oldPosition, s.position) : s.position;
        const float dx = impact.x - s.aimPoint.x, dy = impact.y - s.aimPoint.y;
        if (!aimed || dx * dx + dy * dy > kOnTarget2) {
            // More than 8 m beside the aim, or without one, the impact may lie at most 1 m below
            // the terrain; nearer than that it takes the height of the aim point.
            const float floor = terrainHeightUnder(impact) - 1.0f;
            if (impact.z < floor) impact.z = floor;
        } else {
            impact.z = s.aimPoint.z;
        }
        s.position = impact;
        s.finished = 1;
        endsNow = true;
    } else if (e >= s.flightTime.seconds() || (aimed && dist <= kArrival)) {
        // Out of time or there: not in motion from now on either.
        s.endTime = time;
        s.finished = 1;
        endsNow = true;
    }
    if (!s.finished && inMotion(time)) {
        // Without an aim the estimate is the end of the programme.
        const double t = aimed ? timeToPass(time, dist).seconds() : s.flightTime.seconds() - e;
        // impactTime counts from the start: 10 s into the flight with 30 s to go gives 40. An
        // estimate that is not finite leaves the earlier one in place.
        if (std::isfinite(t)) s.impactTime = e + t;
    }
    // Follows the new estimate and direction, as the queries answer this velocity once impactTime
    // is past.
    s.impactVelocity = s.direction * speedAt(s.impactTime.seconds());
    s.attitude = commanded;
    if (!s.finished) {
        // The end moves with each estimate and lies 2 s behind it, which leaves updates time to
        // find the hit when the estimate is a little short.
        s.endTime = SimTime(s.startTime.seconds() + s.impactTime.seconds() + 2.0);
        if (updateEventId == 0)
            updateEventId = MotionStepEvent::schedule(this, tvStep, "GlobalSimIncludes/mmt.TvMissileMotion",
                                                      "TvStateUpdateEvent", time.seconds() + kUpdatePeriod, kUpdatePeriod);
    }
    if (endsNow) {
        // finished is already set, so the location call inside stopModelMotion answers this same
        // position, and the weapon, the shape and the stopped motion agree on it.
        const Pose at(s.position, s.attitude);
        if (weapon) weapon->explode(time.seconds(), at, 0, 0);
        if (_owner) _owner->forwardToShape(time, at);
        stopModelMotion(time);
    }
    reportState();
}
