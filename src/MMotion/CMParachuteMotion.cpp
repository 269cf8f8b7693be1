/*
 * Moves a falling seat, canopy piece or parachuting pilot by starting a new constant-acceleration
 * segment at every periodic step. The mode is set first, then setParams stores the pose and
 * vector, and start turns them into the first segment and schedules the update event. Each update
 * samples the running segment, makes that state the origin of the next one and picks the
 * accelerations for the mode. When a fall ends, finished is set, the event is cancelled and the
 * segment is zeroed.
 */
#include "MMotion/CMParachuteMotion.h"

#include <cmath>

#include "CEntity/CEntity.h"
#include "MMotion/MMotion.h"
#include "MMotion/MotionGeometry.h"
#include "MMotion/MotionStepEvent.h"
#include "SimEffectManager/SimEffectManager.h"
#include "kernel/Matrix3d.h"

namespace {
constexpr float kDegree = 0.017453292f;
constexpr float kParachuteYawPitch = 10.0f * kDegree;
constexpr float kSeatPush = 18.0f, kSeatForwardScale = 0.14f;
constexpr float kCanopyPush = 8.0f, kCanopyForwardScale = 0.5f;
constexpr float kSeatOffset = 23.0f;
const Vec3 kSeatAcceleration(0.0f, -0.9806f, -7.3545f);
const Vec3 kCanopyAcceleration(0.0f, -0.4903f, -7.3545f);
constexpr float kYawSwing = -20.0f, kPitchSwing = -40.0f;

void parachuteStep(MotionModel& m, const SimTime& now) { static_cast<CMParachuteMotion&>(m).update(now); }

Matrix3d rotationOf(const EulerAngles& a) { return Matrix3d::fromEuler(a.pitch.value(), a.roll.value(), a.yaw.value()); }

// Degrees wrapped to (-180, 180].
float wrappedDegrees(float d) {
    while (d > 180.0f) d -= 360.0f;
    while (d <= -180.0f) d += 360.0f;
    return d;
}

float wrappedRadians(float r) {
    while (r > 3.1415927f) r -= 6.2831853f;
    while (r <= -3.1415927f) r += 6.2831853f;
    return r;
}
}  // namespace

// The scheduled event holds a pointer to this object, so it must not outlive it.
CMParachuteMotion::~CMParachuteMotion() { MotionStepEvent::cancel(updateEventId); }

void CMParachuteMotion::setParams(const float pose[6], const float vector[3]) {
    for (int i = 0; i < 6; ++i) paramPose[i] = pose[i];
    for (int i = 0; i < 3; ++i) paramVector[i] = vector[i];
    finished = 0;
    lastUpdate = 0.0f;
    // Only Parachute mode fills descent, which is why the mode comes first; a descent still at 0
    // gives a zero fall time, and start then finishes at once.
    if (mode == Parachute) descent = kParachuteDescent;
}

void CMParachuteMotion::start(const SimTime& t) {
    const Vec3 position(paramPose[0], paramPose[1], paramPose[2]);
    // The array holds yaw, pitch, roll from index 3, but EulerAngles takes pitch, roll, yaw, hence
    // 4, 5, 3.
    EulerAngles attitude{Angle(paramPose[4]), Angle(paramPose[5]), Angle(paramPose[3])};
    const Vec3 vector(paramVector[0], paramVector[1], paramVector[2]);
    segmentTime = t;
    startTime = t;
    segmentAngularRate = segmentAngularAcceleration = EulerAngles();
    if (mode == Parachute) {
        attitude.yaw = Angle(kParachuteYawPitch);
        attitude.pitch = Angle(kParachuteYawPitch);
        swing = EulerAngles();
        const Matrix3d r = rotationOf(attitude);
        // The offset lies along z of the rotated frame, so the position is rotated in, shifted by
        // 23 and rotated back.
        Vec3 w = r.rotateVector(position);
        w.z += kSeatOffset;
        segmentPosition = r.rotateVectorInverse(w);
        segmentAttitude = attitude;
        segmentVelocity = vector;
        const float h0 = segmentPosition.z - terrainHeightUnder(segmentPosition);
        const float vz = vector.z, g = descent;
        const float radicand = 4.0f * vz * vz - 8.0f * g * h0;
        // No real landing time (a start below the ground): the fall is over at once.
        double fall = 0.0;
        if (radicand >= 0.0f && g != 0.0f) {
            const float d = std::sqrt(radicand);
            // With vz = 0, g = -3 and h0 = 600 the radicand is 14400 and d is 120. This root is
            // then -20, so the other one, 20 s, is taken.
            fall = (4.0f * vz + d) / (2.0f * g);
            if (fall < 0.0) fall = (4.0f * vz - d) / (2.0f * g);
        }
        if (!std::isfinite(fall) || fall < 0.0) fall = 0.0;
        endTime = SimTime(t.seconds() + fall);
        segmentAcceleration = Vec3(0.0f, 0.0f, kParachuteDescent);
        height = h0;
    } else {
        const bool seat = mode == Seat;
        const Matrix3d r = rotationOf(attitude);
        Vec3 u = r.rotateVector(vector);
        u.z += seat ? kSeatPush : kCanopyPush;
        // Scaled in the rotated frame: a seat with a y speed of 200 keeps 28 of it.
        u.y *= seat ? kSeatForwardScale : kCanopyForwardScale;
        segmentVelocity = r.rotateVectorInverse(u);
        if (seat) {
            Vec3 w = r.rotateVector(position);
            w.z += kSeatOffset;
            segmentPosition = r.rotateVectorInverse(w);
        } else {
            segmentPosition = position;
        }
        segmentAttitude = attitude;
        height = segmentPosition.z - terrainHeightUnder(segmentPosition);
        segmentAcceleration = r.rotateVectorInverse(seat ? kSeatAcceleration : kCanopyAcceleration);
        // This limit feeds only the usable-time queries; update compares endTime in Parachute mode
        // alone.
        endTime = SimTime(t.seconds() + kFallLimit);
    }
    MotionStepEvent::cancel(updateEventId);
    updateEventId = MotionStepEvent::schedule(this, parachuteStep, "GlobalSimIncludes\\sfx.CMParachuteMotion",
                                              "CMParachuteUpdateEvent", t.seconds() + kUpdatePeriod, kUpdatePeriod);
    // Comes after the scheduling, so that stopModelMotion cancels the new event too.
    if (mode == Parachute && endTime.seconds() <= t.seconds()) {
        finished = 1;
        stopModelMotion(t);
    }
}

void CMParachuteMotion::update(const SimTime& t) {
    if (finished) return;
    // The whole state is read before a segment field changes, because these queries evaluate the
    // segment being replaced.
    const EulerAngles at = attitude(t);
    const Vec3 p = position(t), v = linVelocity(t);
    const EulerAngles w = angVelocity(t);
    segmentTime = t;
    segmentPosition = p;
    segmentAttitude = at;
    segmentVelocity = v;
    segmentAngularRate = w;
    if (mode == Parachute) {
        // The swing pulls the angle back towards zero: a yaw of 30 degrees gives -20 * 0.5 = -10
        // degrees, about -0.175 rad.
        swing.yaw = Angle(wrappedRadians(wrappedDegrees(kYawSwing * std::sin(at.yaw.value())) * kDegree));
        swing.pitch = Angle(wrappedDegrees(kPitchSwing * std::sin(at.pitch.value())) * kDegree);
        // After a pause the swing starts again from rest.
        segmentAngularAcceleration = t.seconds() - lastUpdate > kSwingGap ? EulerAngles() : swing;
    } else {
        // The acceleration is fixed in the rotated frame, so it is turned back again with each new
        // attitude.
        segmentAcceleration = rotationOf(at).rotateVectorInverse(mode == Seat ? kSeatAcceleration : kCanopyAcceleration);
    }
    lastUpdate = float(t.seconds());
    CEntity* self = _owner ? _owner->owner() : nullptr;
    if (mode == Seat && t.seconds() - startTime.seconds() > kSmokeTime && self && theSimEffectManager)
        theSimEffectManager->destroyEffectOf(self);
    height = p.z - terrainHeightUnder(p);
    // A landing computed for 20 s after the start ends the motion at the first update past 10 s.
    // The observer is not told of that last update.
    if (height <= kLowestHeight || (mode == Parachute && t.seconds() + kEndMargin > endTime.seconds())) {
        finished = 1;
        stopModelMotion(t);
        return;
    }
    if (mode != Canopy && self && s_flightObserver) s_flightObserver(self, t.seconds());
}

void CMParachuteMotion::freezeMotion(const SimTime& time) {
    freezeTime = time;
    notifyOwnerState();
}

void CMParachuteMotion::stopModelMotion(const SimTime&) {
    MotionStepEvent::cancel(updateEventId);
    segmentTime = 0.0;
    segmentPosition = segmentVelocity = segmentAcceleration = Vec3();
    segmentAttitude = segmentAngularRate = segmentAngularAcceleration = EulerAngles();
    notifyOwnerState();
}

SimTime CMParachuteMotion::timeToPass(const SimTime& t, float distance) {
    const float speed = absVelocity(t);
    // A motion at rest answers 0.1 s instead of dividing by zero.
    return SimTime(speed > 0.0f ? distance / speed : 0.1);
}
