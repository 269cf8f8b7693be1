/*
 * Answers where the ground lies, how it tilts, and how far or how long a straight run is, keeping
 * no state of its own. Terrain questions go to the global renderer interface and fall back to a
 * fixed height or a false result when that pointer is null. The attitude helper turns a heading
 * into a forward vector, combines it with the surface normal into pitch and roll, and keeps the
 * heading as given.
 */
#include "MMotion/MotionGeometry.h"

#include <cmath>

#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "kernel/Matrix4.h"

float terrainHeightUnder(const Vec3& p) { return theCLTgenAPI ? theCLTgenAPI->getTerrainHeight(p.x, p.y) : 0.1f; }

float terrainHeightUnderPoint(const Vec3& p) { return terrainHeightUnder(p); }

float horizontalDistance(const Vec3& a, const Vec3& b) {
    float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

Vec3 levelHeadingDirection(const EulerAngles& attitude) {
    Vec3 f = forwardVector(attitude);
    if (f.length() == 0.0f) return Vec3(0.0f, 1.0f, 0.0f);
    return f.normalized();
}

float vectorElevation(const Vec3& w) {
    float l = w.length();
    if (l == 0.0f) return 0.0f;
    float s = w.z / l;
    // Rounding can push the ratio just past 1, where asin yields NaN, hence the clamp. (0, 1, 1)
    // gives about -0.785.
    return -std::asin(s > 1.0f ? 1.0f : (s < -1.0f ? -1.0f : s));
}

bool terrainSlope(const Vec3& position, const Vec3& forward, float& height, EulerAngles& slope) {
    if (!theCLTgenAPI) return false;
    // The query writes to locals so that a failure leaves the caller's height as it was.
    float h = height, nx = 0.0f, ny = 0.0f, nz = 1.0f;
    if (!theCLTgenAPI->getTerrainInfo(position.x, position.y, 1, h, nx, ny, nz)) return false;
    height = h;
    Vec3 n(nx, ny, nz);
    // On flat ground with forward (0, 1, 0), e is (-1, 0, 0) and g is (0, 1, 0): the sideways and
    // forward directions within the surface.
    Vec3 e = n.cross(forward);
    Vec3 g = e.cross(n);
    slope.pitch = Angle(vectorElevation(g));
    slope.roll = Angle(vectorElevation(e));
    return true;
}

EulerAngles terrainAlignedAttitude(const Vec3& position, Angle heading, float& height) {
    EulerAngles a(Angle(0.0f), Angle(0.0f), heading);
    EulerAngles s;
    if (terrainSlope(position, levelHeadingDirection(a), height, s)) {
        a.pitch = s.pitch;
        a.roll = s.roll;
    }
    return a;
}

SimTime timeToCoverDistance(float v, float a, float d) {
    if (d <= 0.0f) return SimTime(0.0);
    v = std::fabs(v);
    if (v == 0.0f && a == 0.0f) return SimTime(kSimTimeNever);
    if (a == 0.0f) return SimTime(d / v);
    float disc = v * v + 2.0f * a * d;
    if (disc <= 0.0f) return SimTime(10.0);
    float root = std::sqrt(disc);
    // Roots of a/2 t² + v t = d. Braking with v 10, a -2, d 16 gives a root of 6 and times 2 and
    // 8; the earlier one is taken.
    float t1 = (-v + root) / a, t2 = (-v - root) / a;
    if (t1 >= 0.0f && t2 >= 0.0f) return SimTime(t1 < t2 ? t1 : t2);
    if (t1 >= 0.0f) return SimTime(t1);
    if (t2 >= 0.0f) return SimTime(t2);
    return SimTime(10.0);
}

Vec3 projectOntoSegment(const Vec3& a, const Vec3& b, const Vec3& c) {
    Vec3 bc = c - b, ba = a - b;
    float l = bc.length();
    float distance = l == 0.0f ? ba.length() : bc.cross(ba).length() / l;
    if (distance <= 0.1f) return a;
    if (l <= 0.1f) return b;
    float lab = ba.length();
    float cosine = bc.dot(ba) / l / lab;
    if (cosine <= 0.0f) return a;
    // With b (0, 0, 0), c (10, 0, 0) and a (4, 3, 0), lab is 5 and the cosine 0.8, so s is 4 and
    // the result (4, 0, 0).
    float s = lab * cosine;
    if (s > l) s = l;
    return b + s * bc.normalized();
}
