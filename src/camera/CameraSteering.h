#pragma once
// The look-key steering of the outside views: the look codes 1..6 change the zoom, azimuth
// and elevation rates with inertia, the rates decay when the key is let go, and the rates are
// integrated into the spherical offset of the eye (radians; radius negative = behind).
#include "kernel/EulerAngles.h"
#include "kernel/Vec3.h"

class CEntity;

struct SteeringLaw {
    float step = 0.2f;           // rate change per update of codes 3..6
    float decay = 0.1f;          // rate decay per update once let go
    float decayFrom = 0.1f;      // smallest rate magnitude that decays
    float deadBand = 0.2f;       // angle rates below this stop
    float stopFactor = 1.2f;     // the closest approach in target sizes
    float deceleration = 1.0f;   // zoom-rate loss per update when too close
    float zoomOutLimit = 3000.0f; // 0: none
    float maxAzimuthRate = 2.0f, maxElevationRate = 2.0f, maxZoomRate = 20.0f;
    // Pole skip: elevations within [edge, 90] degrees jump to 180 - edge + 4 (87 -> 94); 0: none.
    float poleEdgeDegrees = 0.0f;
};

struct SteeringState {
    float azimuth = 0.0f, elevation = 0.0f, radius = 0.0f;
    float azimuthRate = 0.0f, elevationRate = 0.0f, zoomRate = 0.0f;
    float upSign = 1.0f;

    void stop() { azimuthRate = elevationRate = zoomRate = 0.0f; }
    // The rates from the look code, then their decay and dead bands.
    void steer(const SteeringLaw& law, int look, float targetSize);
    // Jumps an elevation inside the pole band across the pole; true when it did (that update
    // does not integrate).
    bool poleSkip(const SteeringLaw& law);
    // Rates times k into the angles and radius, then wrapUp.
    void integrate(float k);
    // Both angles into [-pi, pi] by one turn; upSign from the elevation.
    void wrapUp(bool wrapAzimuth = true);
    // steer, poleSkip, integrate.
    void run(const SteeringLaw& law, int look, float targetSize, float k);
};

namespace camera_view {
constexpr float kRadiansPerDegree = 0.017453292f;
constexpr float kPi = 3.14159265f;
// R(elevation, azimuth) applied to (0, radius, 0): the eye's offset from the target in the
// frame (world axes unless turned on).
Vec3 sphericalOffset(float elevation, float azimuth, float radius);
// v given in the axes of the attitude (x right, y forward, z up), in world axes.
Vec3 turned(float pitch, float roll, float heading, const Vec3& v);
// radius * (sin a cos e, cos a cos e, sin e).
Vec3 polarOffset(float azimuth, float elevation, float radius);
// Degrees wrapped into (-180, 180].
float wrapDegrees(float d);
// The ground height under the point; 0 without terrain.
float groundHeight(float x, float y);
// Raises the eye to at least clearance above the ground.
void keepAboveGround(Vec3& eye, float clearance);
// Pitch and heading (degrees) of the unit direction from..to; (0, 0) for a zero vector.
void sightAngles(const Vec3& from, const Vec3& to, float& pitchDegrees, float& headingDegrees);
// The player's aircraft stands on the ground (its motion's parameter 27 is set).
bool playerOnGround(double time);
// The orthonormal frame with the forward axis and the up axis nearest upHint.
struct Frame {
    Vec3 right, forward, up;
    Vec3 toWorld(const Vec3& v) const { return right * v.x + forward * v.y + up * v.z; }
};
Frame frameAlong(const Vec3& forward, const Vec3& upHint);
// The travel direction: the velocity, blended with the nose below the speed (units/s).
Vec3 travelDirection(const Vec3& velocity, const EulerAngles& attitude, float blendSpeed, bool blend);
}  // namespace camera_view
