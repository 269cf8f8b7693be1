/*
 * Moves an entity in steps away from another one. Each update() carries currentPose forward along
 * the old direction, then aims anew from the point reached, and location() extrapolates from that
 * last step. currentPose, lastUpdateTime and runDirection therefore belong together. The threat is
 * stored as an id and looked up at the start, so setMotionParams has to come first.
 */
#include "MMotion/RunAwayMotion.h"

#include <cmath>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MMotion/MMotion.h"
#include "MMotion/MotionGeometry.h"
#include "MMotion/MotionStepEvent.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/Matrix4.h"

namespace {
void runAwayStep(MotionModel& m, const SimTime& now) { static_cast<RunAwayMotion&>(m).update(now); }
}  // namespace

// The event holds a pointer to this model, so it must not outlive it.
RunAwayMotion::~RunAwayMotion() { MotionStepEvent::cancel(updateEventId); }

// A threat without a descriptor is ignored like a null one. A new id has no effect on a run in
// progress, which keeps the motion found at its start.
void RunAwayMotion::setMotionParams(CEntity* threat) {
    if (threat && threat->descriptor()) threatId = threat->descriptor()->getIdentity();
}

void RunAwayMotion::startModelMotion(const SimTime& t, const Vec3& position, const EulerAngles& attitude,
                                     const Vec3& velocity) {
    startTime = t;
    lastUpdateTime = t;
    // Horizontal speed only; climb or descent in the given velocity is dropped.
    startSpeed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y);
    startPose = currentPose = Pose(position, attitude);
    CEntity* threat = EntityRegistry::findById(threatId);
    threatMotion = threat ? threat->motion() : nullptr;
    // Cancels an earlier run's event, so that a restart does not leave two of them updating the
    // model.
    MotionStepEvent::cancel(updateEventId);
    if (threatMotion)
        updateEventId = MotionStepEvent::schedule(this, runAwayStep, "..\\GlobalSimIncludes\\mmt.RunAwayMotion",
                                                  "runAwayStateUpdateEvent", t.seconds(), kReaimInterval);
    // From a start speed of 30 this is 70 / 9.806, about 7.1 seconds.
    accelerationTime = std::fabs(kTopSpeed - startSpeed) / kAcceleration;
    // Stays in use when there is no threat, or when both stand on the same spot.
    runDirection = Vec3(0.0f, 1.0f, 0.0f);
    if (_category == 2 || _category == 3 || _category == 5) heightOffset = position.z - terrainHeightUnderPoint(position);
    // Comes last, as it reads the fields set above and passes the first pose to the owner.
    update(t);
}

void RunAwayMotion::update(const SimTime& t) {
    // Must run before the new aim: the stretch since the last step was covered in the old
    // direction.
    currentPose = location(t);
    if (threatMotion) {
        Vec3 d = currentPose.position - threatMotion->getLocation(t).position;
        d.z = 0.0f;
        const float l = d.length();
        // Skips a division by zero and keeps the last direction. With the threat at (0, 0) and the
        // entity at (30, 40) the result is (0.6, 0.8).
        if (l != 0.0f) runDirection = d.divide(l);
    }
    lastUpdateTime = t;
    if (_owner) _owner->forwardToShape(t, currentPose);
}

void RunAwayMotion::resumeMotion(const SimTime& time) {
    const double paused = time.seconds() - freezeTime.seconds();
    startTime += paused;
    endTime += paused;
}

void RunAwayMotion::stopModelMotion(const SimTime& t) {
    startTime = t;
    currentPose = location(t);
    startSpeed = 0.0f;
    accelerationTime = 0.0;
    threatMotion = nullptr;
    MotionStepEvent::cancel(updateEventId);
}

float RunAwayMotion::absVelocity(const SimTime& t) {
    const double e = t.seconds() - startTime.seconds();
    if (e < accelerationTime) return static_cast<float>(startSpeed + kAcceleration * e);
    return kTopSpeed;
}

Pose RunAwayMotion::location(const SimTime& t) {
    const double e = t.seconds() - startTime.seconds();
    // At the start instant the given attitude is kept; afterwards the heading follows
    // runDirection.
    if (e == 0.0) return placeOnTerrain(startPose.position, startPose.angles, levelHeadingDirection(startPose.angles),
                                        heightOffset);
    const double f = t.seconds() - lastUpdateTime.seconds();
    const EulerAngles attitude(Angle(0.0f), Angle(0.0f), Angle(safeAtan2(runDirection.x, runDirection.y)));
    const double a = e < accelerationTime ? kAcceleration : 0.0;
    const double v = absVelocity(lastUpdateTime);
    // Distance since the last step, not since the start. A speed of 30 at that step gives 30 + 4.9
    // = 34.9 after one second.
    const double s = v * f + f * (f * a) / 2.0;
    const Vec3 position = currentPose.position + runDirection * static_cast<float>(s);
    return placeOnTerrain(position, attitude, levelHeadingDirection(attitude), heightOffset);
}

Vec3 RunAwayMotion::linVelocity(const SimTime& t) {
    return forwardVector(location(t).angles) * absVelocity(t);
}

Vec3 RunAwayMotion::linAcceleration(const SimTime& t) {
    if (t.seconds() < startTime.seconds() + accelerationTime) return runDirection * kAcceleration;
    return Vec3();
}

// Takes the speed at t as constant, so further acceleration is not counted: 250 at top speed takes
// 2.5 seconds.
SimTime RunAwayMotion::timeToPass(const SimTime& t, float distance) {
    const float v = absVelocity(t);
    if (v == 0.0f) return SimTime(kSimTimeNever);
    return SimTime(distance / v);
}

void RunAwayMotion::setPosition(const SimTime& time, const Vec3& position) {
    currentPose.position = position;
    startTime = time;
}

void RunAwayMotion::setAttitude(const SimTime& time, const EulerAngles& attitude) {
    currentPose.angles = attitude;
    startTime = time;
}

float RunAwayMotion::heightAboveTerrain(const SimTime& time) {
    Vec3 p = position(time);
    return p.z - (theCLTgenAPI ? theCLTgenAPI->getTerrainHeight(p.x, p.y) : 0.0f);
}
