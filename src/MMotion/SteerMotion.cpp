/*
 * Steers an entity to a point by a circular arc followed by a straight leg that leaves the circle
 * along its tangent. setMotionParams stores the rate and the point, and must come before
 * startModelMotion, which plans the whole path: turn, roll-out, climb and arrival. The queries
 * then only evaluate that plan for a time, choosing the arc up to turnDuration and the leg after
 * it. Heights are kept relative to the terrain and turned into a pose at the end of location.
 */
#include "MMotion/SteerMotion.h"

#include <algorithm>
#include <cmath>

#include "MMotion/MotionGeometry.h"
#include "platform/dbg.h"

namespace {
const float kPi = Angle::pi().value();
const float kHalfPi = kPi / 2.0f;
const float kTwoPi = 2.0f * kPi;
constexpr float kRadiusCap = 20.0f;
constexpr float kNearTarget = 40.0f;
constexpr float kRollRate = 0.2f;
constexpr float kAtTarget = 0.1f;

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

void SteerMotion::setMotionParams(float rate, const Vec3& point) {
    if (!std::isfinite(rate) || !finite(point)) {
        plat::dbg::debugOut("SteerMotion: a rate or point that is not a number was given; the entity stays.\n");
        rate = 0.0f;
        // The old targetPoint is left alone here; the start replaces it with the start position,
        // so distance and rate are 0 and the motion ends as it begins.
        _refused = true;
    } else {
        _refused = false;
        targetPoint = point;
        targetPoint.z = point.z - terrainHeightUnder(point);
    }
    _rate = rate;
    endTime = kSimTimeNever;
}

void SteerMotion::startModelMotion(const SimTime& time, const Vec3& position, const EulerAngles& attitude,
                                   const Vec3& velocity) {
    startTime = time;
    startPosition = position;
    // Both ends of the path are stored as heights above their own terrain, so their difference is
    // the change in ground clearance, not in absolute height.
    startPosition.z = position.z - terrainHeightUnder(position);
    startAttitude = attitude;
    startAttitude.pitch = Angle(0.0f);
    startVelocity = velocity;
    // The plan below asks the motion's own queries; they must not answer an old end.
    endTime = kSimTimeNever;
    climbRate = 0.0f;
    turnDuration = 0.0;
    rollOutTime = 0.0;
    circle = BankedCircle();
    straightVelocity = Vec3();
    if (_refused) targetPoint = startPosition;

    Vec3 d = targetPoint - startPosition;
    const float climb = flies() ? d.z : 0.0f;
    d.z = 0.0f;
    const float dist = d.length();
    float rate = _rate;
    if (dist < kAtTarget) rate = 0.0f;

    const float yaw = startAttitude.yaw.value();
    // Reduces the bearing difference to the shorter turn, with the rate's sign giving the side. A
    // difference of -20 degrees becomes 20 with the rate reversed; -340 becomes 20 with the rate
    // kept, because the short way is to the right.
    float delta = std::fmod(Angle(safeAtan2(d.x, d.y)).value() - yaw, kTwoPi);
    if (delta >= 0.0f && delta > kPi) {
        delta = kTwoPi - delta;
        rate = -rate;
    } else if (delta < 0.0f) {
        if (std::fabs(delta) > kPi) {
            delta = kTwoPi - std::fabs(delta);
        } else {
            delta = std::fabs(delta);
            rate = -rate;
        }
    }
    const Vec3 forward(std::sin(yaw), std::cos(yaw), 0.0f);
    if (delta != 0.0f) {
        float r = 100000.0f;
        // A near target needs a tighter circle than the cap allows for. Ahead, the radius is that
        // of the circle through both points, chord / (2 sin delta): 20 away at 30 degrees gives 10
        // / 0.5 = 20. Abeam or behind, removing the part along the heading leaves the sideways
        // offset, and half of it is the radius: 12 to the side gives 6.
        if (dist < kNearTarget) {
            if (delta < kHalfPi) {
                r = (dist / 2.0f) / std::fabs(std::sin(delta));
            } else {
                const float along = std::fabs(d.dot(forward));
                r = (d + forward * along).length() / 2.0f;
            }
        }
        circle.radius = std::min(r, kRadiusCap);
        // The speed on the path follows from rate and radius; the velocity passed in sets the
        // speed only when there is no turn.
        circle.speed = std::fabs(rate) * circle.radius;
    } else {
        // A target dead ahead needs no arc, and a rate of 0 selects the straight plan below.
        rate = 0.0f;
    }
    circle.turnRate = rate;

    if (rate != 0.0f && circle.speed > 0.0f) {
        const Vec3 right = rightOf(forward * circle.speed, circle.speed);
        // The circle is planned on the ground plane; heights come from the climb.
        circle.plan(Vec3(position.x, position.y, 0.0f), right, startAttitude.roll.value(), false);
        // The plan sets the radius anew from speed and rate, so the cap is applied again before
        // the tangent is worked out.
        circle.radius = std::min(circle.radius, kRadiusCap);
        Vec3 e = targetPoint - circle.centre;
        e.z = 0.0f;
        // Finds where the tangent to the target leaves the circle. beta is the bearing from centre
        // to target, and gamma the angle at the centre between the target and the tangent point.
        // With radius 20, a target 40 from the centre and beta 90 degrees, gamma is 60; a right
        // turn leaves at bearing 30, heading 120. The cap of 1 keeps acos defined when the target
        // lies inside the circle.
        const float beta = safeAtan2(e.x, e.y);
        const float c = std::min(circle.radius / e.length(), 1.0f);
        const float gamma = std::acos(c);
        const float exitHeading = rate > 0.0f ? beta - gamma + kHalfPi : beta + gamma - kHalfPi;
        turnDuration = std::fabs(std::fabs(std::fmod(exitHeading - yaw, kTwoPi)) / rate);
        const SimTime exitTime(startTime.seconds() + turnDuration);
        // The motion's own queries supply the exit state, so turnDuration must already be set.
        // climbRate is still 0 here, which leaves straightVelocity level; linVelocity adds the
        // climb later.
        endPose = location(exitTime);
        endPose.position.z = 0.0f;
        straightVelocity = linVelocity(exitTime);
        // Levelling runs at 0.2 per second: a bank of 0.5 takes 2.5 seconds.
        rollOutTime = std::fabs(circle.bankAngle) / kRollRate;
        Vec3 leg = targetPoint - endPose.position;
        leg.z = 0.0f;
        const double run = turnDuration + leg.length() / circle.speed;
        const SimTime arrival(startTime.seconds() + run);
        // The climb is spread evenly over arc and leg together.
        climbRate = run > 0.0 ? static_cast<float>(climb / run) : 0.0f;
        // Must precede the new endTime: at or after the end the speeds read 0, and a flying
        // entity's final pose would lose its climb pitch.
        finalPose = location(arrival);
        endTime = arrival;
    } else if (rate != 0.0f) {
        // Turning on the spot: nothing else is planned, the heading turns on from where it is.
        circle.planOnTheSpot(yaw, startAttitude.roll.value());
    } else {
        Vec3 d3 = targetPoint - startPosition;
        const float dist3 = d3.length();
        const float speed = velocity.length();
        straightVelocity = dist3 > kAtTarget ? d3 * (speed / dist3) : Vec3();
        if (heldOnGround()) straightVelocity.z = 0.0f;
        // Without a horizontal part there is no course to derive, so the old heading is kept.
        // Otherwise the entity faces its course from the first moment.
        if (straightVelocity.x != 0.0f || straightVelocity.y != 0.0f)
            startAttitude.yaw = Angle(safeAtan2(straightVelocity.x, straightVelocity.y));
        if (speed > 0.0f) {
            const double run = dist3 / speed;
            endTime = startTime.seconds() + run;
            climbRate = run > 0.1 ? static_cast<float>(climb / run) : 0.0f;
            finalPose = Pose(targetPoint, startAttitude);
            fitPoseToTerrain(finalPose, flies() ? targetPoint.z : 0.0f);
        } else {
            // Without speed the point is never reached: the entity ends where it stands.
            endTime = startTime;
            Pose here(startPosition, startAttitude);
            fitPoseToTerrain(here, flies() ? startPosition.z : 0.0f);
            finalPose = here;
            straightVelocity = Vec3();
        }
    }
    onStarted();
}

void SteerMotion::stopModelMotion(const SimTime& time) {
    // Taken before endTime moves, because speeds at the end read 0 and the pitch of a flying
    // entity depends on them.
    finalPose = location(time);
    endTime = time;
    onStopped();
}

Pose SteerMotion::location(const SimTime& time) {
    if (time.seconds() > endTime.seconds()) return finalPose;
    const double t = time.seconds() - startTime.seconds();
    Pose raw;
    if (circle.turnRate == 0.0f) {
        raw = Pose(startPosition + straightVelocity * static_cast<float>(t), startAttitude);
    } else if (t > turnDuration) {
        const double s = t - turnDuration;
        raw = endPose;
        const float endRoll = endPose.angles.roll.value();
        // The bank fades linearly to level. The comparison also covers a roll-out time of 0, so
        // the division is never reached with it.
        raw.angles.roll = Angle(s >= rollOutTime ? 0.0f : static_cast<float>(endRoll - s * endRoll / rollOutTime));
        raw.position = endPose.position + straightVelocity * static_cast<float>(s);
    } else {
        raw = Pose(circle.positionAt(t, startPosition), circle.attitudeAt(t));
    }
    float height = 0.0f;
    raw.angles.pitch = Angle(0.0f);
    if (flies()) {
        const float v = absVelocity(time);
        // The sine of the climb ratio, as the flight path pitch has always been drawn.
        if (v != 0.0f) raw.angles.pitch = Angle(std::sin(linVelocity(time).z / v));
        // One linear climb runs through both phases, counted from the start and not from the end
        // of the turn.
        height = static_cast<float>(startPosition.z + climbRate * t);
    }
    fitPoseToTerrain(raw, height);
    return raw;
}

Vec3 SteerMotion::linVelocity(const SimTime& time) {
    if (time.seconds() >= endTime.seconds()) return Vec3();
    // On a straight run the velocity already carries its own vertical part, so climbRate is not
    // put in.
    if (circle.turnRate == 0.0f) return straightVelocity;
    const double t = time.seconds() - startTime.seconds();
    Vec3 v = t > turnDuration ? straightVelocity : circle.velocityAt(t);
    v.z = climbRate;
    return v;
}

float SteerMotion::absVelocity(const SimTime& time) {
    if (time.seconds() >= endTime.seconds()) return 0.0f;
    if (circle.turnRate == 0.0f) return straightVelocity.length();
    // The arc is flown at the same constant speed as the leg, so the leg's velocity gives the
    // magnitude for both phases.
    Vec3 v = straightVelocity;
    v.z = climbRate;
    return v.length();
}

EulerAngles SteerMotion::angVelocity(const SimTime& time) {
    const double t = time.seconds() - startTime.seconds();
    // Only the heading rate is reported; rolling in and out does not show here.
    const float rate = (t <= turnDuration && circle.turnRate != 0.0f) ? circle.turnRate : 0.0f;
    return EulerAngles(Angle(0.0f), Angle(0.0f), Angle(rate));
}

Vec3 SteerMotion::linAcceleration(const SimTime& time) {
    const double t = time.seconds() - startTime.seconds();
    if (t > turnDuration || circle.turnRate == 0.0f || circle.speed <= 0.0f) return Vec3();
    return circle.accelerationAt(t);
}
