/*
 * Turns look codes into motion of an eye on a sphere round its target, and supplies the vector and
 * angle helpers the cameras place that eye with. A camera keeps a SteeringState and calls run once
 * per update: the code changes the rates, the rates move the angles and radius, and the angles
 * decide which way is up. Rates are in degrees or units per nominal update, while the stored
 * angles are radians. The helpers keep no state, but the ground and player queries read global
 * objects.
 */
#include "camera/CameraSteering.h"

#include <algorithm>
#include <cmath>

#include "CEntity/CEntity.h"
#include "CEntity/EntityId.h"
#include "MMotion/MMotion.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "kernel/Matrix3d.h"
#include "kernel/Matrix4.h"

// Rates change by fixed amounts per call, whatever the elapsed time; the factor k enters later, in
// integrate. A code outside 1..6 counts as no key and drops a zoom rate below 3 at once.
void SteeringState::steer(const SteeringLaw& law, int c, float targetSize) {
    switch (c) {
    case 1: {
        // Faster only while the eye can still stop short of the closest approach after this
        // step (z1 now, then one less each update).
        const float z1 = zoomRate + 1.0f;
        // The triangular sum is the distance covered while braking by one per update. With
        // zoomRate 4, z1 is 5 and braking takes 5+4+3+2+1 = 15 units, so for target size 10 and
        // stopFactor 1.2 the radius must be -27 or farther out.
        if (radius <= -law.stopFactor * targetSize - z1 * (z1 + 1.0f) * 0.5f) zoomRate = z1;
        else if (std::fabs(zoomRate) >= 2.0f) zoomRate -= law.deceleration;
        else zoomRate = 0.0f;
        zoomRate = std::min(zoomRate, law.maxZoomRate);
        break;
    }
    case 2:
        zoomRate = std::max(zoomRate - 1.0f, -law.maxZoomRate);
        // Radius is negative behind the target, so farther out means smaller.
        if (law.zoomOutLimit > 0.0f && radius < -law.zoomOutLimit) zoomRate = 0.0f;
        break;
    case 3: azimuthRate = std::min(azimuthRate + law.step, law.maxAzimuthRate); break;
    case 4: azimuthRate = std::max(azimuthRate - law.step, -law.maxAzimuthRate); break;
    case 5: elevationRate = std::max(elevationRate - law.step, -law.maxElevationRate); break;
    case 6: elevationRate = std::min(elevationRate + law.step, law.maxElevationRate); break;
    default:
        if (std::fabs(zoomRate) < 3.0f) zoomRate = 0.0f;
        break;
    }
    // A rate decays unless the key that drives it its way is held.
    if (c != 4 && azimuthRate <= -law.decayFrom) azimuthRate += law.decay;
    // Decay also helps a reversal: code 3 against a negative azimuth rate gains step and decay
    // together, 0.3 per update with the defaults.
    if (c != 3 && azimuthRate >= law.decayFrom) azimuthRate -= law.decay;
    if (c != 5 && elevationRate <= -law.decayFrom) elevationRate += law.decay;
    if (c != 6 && elevationRate >= law.decayFrom) elevationRate -= law.decay;
    if (c != 2 && zoomRate <= -3.0f) zoomRate += 1.0f;
    if (c != 1 && zoomRate >= 3.0f) zoomRate -= 1.0f;
    // deadBand must not exceed step, or the first press from rest would be zeroed here and the
    // rate could not build up.
    if (std::fabs(azimuthRate) < law.deadBand) azimuthRate = 0.0f;
    if (std::fabs(elevationRate) < law.deadBand) elevationRate = 0.0f;
    if (std::fabs(zoomRate) < 1.0f) zoomRate = 0.0f;
}

bool SteeringState::poleSkip(const SteeringLaw& law) {
    if (law.poleEdgeDegrees <= 0.0f) return false;
    const float d = camera_view::kRadiansPerDegree;
    const float edge = law.poleEdgeDegrees * d, half = 90.0f * d, far = (180.0f - law.poleEdgeDegrees) * d;
    const float over = (180.0f - law.poleEdgeDegrees + 1.0f) * d, under = (law.poleEdgeDegrees - 1.0f) * d;
    // With an edge of 87, an elevation of 88 becomes 94 and one of 91 becomes 86. Both landing
    // points lie one degree outside the band, so the next update does not throw the eye back.
    if (elevation >= edge && elevation <= half) elevation = over;
    else if (elevation > half && elevation <= far) elevation = under;
    else if (elevation <= -edge && elevation >= -half) elevation = -over;
    else if (elevation < -half && elevation >= -far) elevation = -under;
    else return false;
    return true;
}

void SteeringState::integrate(float k) {
    azimuth += azimuthRate * camera_view::kRadiansPerDegree * k;
    elevation += elevationRate * camera_view::kRadiansPerDegree * k;
    radius += zoomRate * k;
}

void SteeringState::wrapUp(bool wrapAzimuth) {
    const float pi = camera_view::kPi, turn = 2.0f * pi;
    // One turn is enough as long as a single update moves an angle by less than a full turn.
    if (elevation > pi) elevation -= turn;
    else if (elevation < -pi) elevation += turn;
    if (wrapAzimuth) {
        if (azimuth > pi) azimuth -= turn;
        else if (azimuth < -pi) azimuth += turn;
    }
    // Past 90 degrees the eye has gone over the pole, and the camera must flip its up axis to keep
    // the picture continuous.
    upSign = std::fabs(elevation) > pi * 0.5f ? -1.0f : 1.0f;
}

void SteeringState::run(const SteeringLaw& law, int look, float targetSize, float k) {
    steer(law, look, targetSize);
    if (!poleSkip(law)) integrate(k);
    // This also runs after a pole skip, so upSign matches the new elevation in the same update.
    wrapUp();
}

namespace camera_view {

Vec3 sphericalOffset(float elevation, float azimuth, float radius) {
    return Matrix3d::fromEuler(elevation, 0.0, azimuth).rotateVectorInverse(Vec3(0.0f, radius, 0.0f));
}

Vec3 turned(float pitch, float roll, float heading, const Vec3& v) {
    return Matrix3d::fromEuler(pitch, roll, heading).rotateVectorInverse(v);
}

Vec3 polarOffset(float a, float e, float radius) {
    // Two negative signs lift the eye: radius -100 with elevation -20 degrees gives z = +34.2.
    return Vec3(std::sin(a) * std::cos(e), std::cos(a) * std::cos(e), std::sin(e)) * radius;
}

float wrapDegrees(float d) {
    d = std::fmod(d, 360.0f);
    // fmod keeps the sign, leaving a value between -360 and 360, so one correction is enough: 190
    // becomes -170 and -180 becomes 180.
    if (d > 180.0f) d -= 360.0f;
    if (d <= -180.0f) d += 360.0f;
    return d;
}

float groundHeight(float x, float y) { return theCLTgenAPI ? theCLTgenAPI->getTerrainHeight(x, y) : 0.0f; }

void keepAboveGround(Vec3& eye, float clearance) {
    const float h = groundHeight(eye.x, eye.y);
    if (eye.z - h < clearance) eye.z = h + clearance;
}

void sightAngles(const Vec3& from, const Vec3& to, float& pitch, float& heading) {
    const Vec3 d = (to - from).normalized();
    // Rounding can leave z slightly beyond 1, for which asin would give NaN.
    pitch = std::asin(std::clamp(d.z, -1.0f, 1.0f)) / kRadiansPerDegree;
    heading = (d.x == 0.0f && d.y == 0.0f) ? 0.0f : std::atan2(d.x, d.y) / kRadiansPerDegree;
}

bool playerOnGround(double time) {
    if (!playerEntity || !playerEntity->motion()) return false;
    return playerEntity->motion()->getParameter(27, SimTime(time)) != 0.0f;
}

Frame frameAlong(const Vec3& forward, const Vec3& upHint) {
    Frame f;
    f.forward = forward.normalized();
    // upHint must not be parallel to forward, or this cross product vanishes and the frame has no
    // right axis.
    f.right = f.forward.cross(upHint).normalized();
    f.up = f.right.cross(f.forward).normalized();
    return f;
}

Vec3 travelDirection(const Vec3& v, const EulerAngles& attitude, float speed, bool blend) {
    const float v2 = v.lengthSquared(), limit = speed * speed;
    // A speed of zero also returns here, which keeps the division by limit below from dividing by
    // zero.
    if (v2 >= limit) return v.normalized();
    const Vec3 nose = forwardVector(attitude);
    if (!blend) return nose.normalized();
    // The weight goes with the square of the speed: at 15 of 30 units it is 0.25, so the nose
    // still counts for three quarters. It reaches 1 at the limit, where the plain velocity takes
    // over without a jump.
    const float w = v2 / limit;
    return (nose * (1.0f - w) + v.normalized() * w).normalized();
}

}  // namespace camera_view
