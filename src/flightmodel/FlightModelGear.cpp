// Landing gear contact forces and the response to airframe impacts.
#include <cmath>

#include "flightmodel/AircraftFlightModel.h"

namespace {

using S = FlightModelState;
constexpr float kTurn = 6.2831855f;

// Returns zero for zero, so a wheel at rest gets no friction direction.
float sign(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }

}  // namespace

// Leaves totalForce in wind axes, holding thrust and gear alone; lift, drag and side force are
// added later by the derivative routines.
void AircraftFlightModel::gearAndThrustForces() {
    S& s = *state_;
    const AeroTables& t = *tables_;
    Vec3 sum = thrust * float(t.engineCount);
    // Cleared on every call, so a wheel that has left the ground keeps no old force.
    for (Vec3& f : s.gearForce) f = Vec3();
    if (s.onGround) {
        const float speed = s.x[S::kAirspeed];
        const Vec3 v(s.x[S::kU], s.x[S::kV], s.x[S::kW]);
        // The rates count at every speed: a standing aircraft rocking on its struts is damped
        // by them like a rolling one.
        const Vec3 w(s.x[S::kP], s.x[S::kQ], s.x[S::kR]);
        const float mu0 = t.gearFriction[0], mu1 = t.gearFriction[1];
        const float slope = t.gearFriction[2], base = t.gearFriction[3];
        const float vLow = t.gearFriction[4], vHigh = t.gearFriction[5];
        for (int k = 0; k < 3; ++k) {
            if (!s.gearContact[k] || !(s.act[S::kNoseGear + k] > 0.01f)) continue;
            // The wheel stands where the contact found it: the scaled point, not the table's own.
            const Vec3 r = s.gearPoint[k] * s.gearScale;
            // Velocity of the contact point in world axes, with z down: the aircraft's own motion
            // plus the part due to its rotation.
            const Vec3 contact = Matrix3::transformTransposed(s.attitudeMatrix, v + w.cross(r));
            const float vD = contact.z;
            // The strut is damped more weakly while it sinks than while it rebounds, which takes
            // the energy out on the way back up.
            const float fd = k == 0 ? (vD > 0.0f ? 0.5f : 2.0f) : (vD > 0.0f ? 0.1f : 1.0f);
            float fn = -(s.gearCompression[k] * t.gearSpringRate[k] * 0.5f) - vD * t.gearDamping[k] * fd;
            // Negative is upwards. The ground can push but not pull, so a strong rebound ends at
            // zero force.
            if (fn > 0.0f) fn = 0.0f;

            float heading = s.euler[2];
            // Steering turns only the nose wheel, and only from 1 m/s upwards.
            if (k == 0 && speed >= 1.0f) heading += s.act[S::kNoseWheelSteering];
            const float ch = std::cos(heading), sh = std::sin(heading);
            float rolling = contact.x * ch + contact.y * sh;
            float sideways = contact.y * ch - contact.x * sh;
            if (std::fabs(rolling) < 0.00001f) rolling = 0.0f;
            if (std::fabs(sideways) < 0.00001f) sideways = 0.0f;
            const float ar = std::fabs(rolling), as = std::fabs(sideways);

            const float brake = k == 1 ? s.act[S::kBrakeLeft] : (k == 2 ? s.act[S::kBrakeRight] : 0.0f);
            // The brake blends from mu0 to mu1. This value survives only from vHigh upwards; the
            // branches below replace it at lower speeds.
            float f = k == 0 ? mu0 : mu0 + (mu1 - mu0) * brake;
            // No rolling friction below vLow, then a ramp up to an eighth of slope at vHigh, so
            // the force does not flip back and forth around a standstill.
            if (ar < vLow)
                f = 0.0f;
            else if (ar < vHigh)
                f = vHigh != vLow ? slope * 0.125f / (vHigh - vLow) * (ar - vLow) : 0.0f;

            const int wheel = k == 0 ? S::kWheel0 : (k == 1 ? S::kWheel1 : S::kWheel2);
            // Wheel angle for the next step: at 10 m/s it grows by 20 * 0.025 = 0.5 rad per call.
            float turn = s.act[wheel] + (rolling >= 0.5f ? 2.0f * rolling : 0.0f) * 0.025f;
            // Keeps the angle within one full turn in either direction.
            if (turn > kTurn) turn -= kTurn;
            if (turn < -kTurn) turn += kTurn;
            s.cmd[wheel] = turn;

            const float sideBase = k == 0 ? 3.0f * base : base + (mu1 - base) * brake * 0.31830987f;
            float side;
            if (as < 0.00001f)
                side = 0.0f;
            else if (as < vHigh)
                side = as * 3.0f * slope / vHigh + base;
            else
                side = sideBase;
            // Slowly rolling, the grip follows the slip; the ratio is capped, as a wheel barely
            // rolling but sliding sideways would otherwise get a grip of hundreds of g.
            if (speed < 1.0f && ar > 0.00001f) side = side * std::fmin(as / ar, 1.0f);

            // fn is negative, so multiplying by the sign of the motion gives a force against it.
            const float fr = fn * f * sign(rolling);
            const float fs = fn * side * sign(sideways);
            const Vec3 world(fr * ch - fs * sh, fs * ch + fr * sh, fn);
            s.gearForce[k] = Matrix3::transform(s.attitudeMatrix, world);
            sum += s.gearForce[k];
        }
    }
    totalForce = Matrix3::transformTransposed(s.windToBody, sum);
}

// Copies the points, so the caller's array need not outlive the call. A null array or negative
// count leaves no points, and points beyond kMaxImpactPoints are dropped. The z of the normal is
// flipped to match the z-down world axes used by impactResponse.
void AircraftFlightModel::setImpact(const Vec3* points, int count, const Vec3& normal) {
    impactPending = true;
    if (count < 0 || points == nullptr) count = 0;
    if (count > kMaxImpactPoints) count = kMaxImpactPoints;
    for (int i = 0; i < count; ++i) impactPoints[i] = points[i];
    impactCount = count;
    impactNormal = Vec3(normal.x, normal.y, -normal.z);
}

// Takes the points one after another, each starting from the velocities the previous one left. It
// adds to totalForce and otherMoment, which the regular updates overwrite, so it has to run after
// them to have an effect.
void AircraftFlightModel::impactResponse() {
    S& s = *state_;
    const AeroTables& t = *tables_;
    impactPending = false;
    const float m = mass();
    float ixx, iyy, izz, ixz;
    inertia(ixx, iyy, izz, ixz);
    const float det = ixx * izz - ixz * ixz;
    // The pending flag is already cleared, so an impact that cannot be solved is dropped and not
    // tried again.
    if (!(m > 0.0f) || iyy == 0.0f || det == 0.0f || impactCount == 0) return;

    // Inverse of the body inertia (one product of inertia), applied in world axes.
    auto inverseInertiaWorld = [&](const Vec3& worldVector) {
        const Vec3 b = Matrix3::transform(s.attitudeMatrix, worldVector);
        const Vec3 r((izz * b.x + ixz * b.z) / det, b.y / iyy, (ixz * b.x + ixx * b.z) / det);
        return Matrix3::transformTransposed(s.attitudeMatrix, r);
    };

    Vec3 v(s.x[S::kU], s.x[S::kV], s.x[S::kW]);
    Vec3 w(s.x[S::kP], s.x[S::kQ], s.x[S::kR]);
    const Vec3& n = impactNormal;
    const Vec3 up = Matrix3::transformTransposed(s.attitudeMatrix, Vec3(0.0f, 0.0f, -1.0f));
    for (int i = 0; i < impactCount; ++i) {
        const Vec3& r = impactPoints[i];
        Vec3 cgVelocity = Matrix3::transformTransposed(s.attitudeMatrix, v);
        const Vec3 rw = Matrix3::transformTransposed(s.attitudeMatrix, r);
        // An aircraft nearly at rest, hit within 30 degrees of its own vertical axis, is simply
        // stopped, which lets it settle instead of bouncing on.
        if (s.x[S::kAirspeed] < 0.3048f && std::fabs(n.dot(up)) > 0.8660254f) {
            v = Vec3();
            w = Vec3();
            cgVelocity = Vec3();
        }
        const Vec3 pointVelocity = Matrix3::transformTransposed(s.attitudeMatrix, v + w.cross(r));
        const float vn = n.dot(pointVelocity);
        // Only points closing faster than 0.3048 m/s need an impulse; separating or resting ones,
        // and NaN, are skipped.
        if (!(vn < -0.3048f)) continue;

        // The inverse of the effective mass at the point: a long lever arm makes the aircraft
        // easier to turn and so lowers the impulse.
        const float denominator = n.dot(n) / m + n.dot(inverseInertiaWorld(rw.cross(n)).cross(rw));
        if (denominator == 0.0f || !std::isfinite(denominator)) continue;
        // The factor is one plus a rebound of 0.05: with no lever arm, a point closing at 4 m/s
        // leaves at 0.2 m/s.
        const Vec3 impulse = n * (-1.05f * vn / denominator);
        cgVelocity += impulse * (1.0f / m);
        v = Matrix3::transform(s.attitudeMatrix, cgVelocity);

        // Depth of the point below the terrain. World z points down, so rw.z is subtracted from
        // the height.
        const float depth = s.terrainHeight - (s.x[S::kHeight] - rw.z);
        // Negative is upwards. A tenth of the nose strut's spring and damping is shared among the
        // points, so more points do not mean a harder push.
        const float push = (-depth * t.gearSpringRate[0] - pointVelocity.z * t.gearDamping[0]) * 0.1f / float(impactCount);
        const float horizontal = std::sqrt(pointVelocity.x * pointVelocity.x + pointVelocity.y * pointVelocity.y);
        Vec3 world(0.0f, 0.0f, push);
        if (horizontal > 0.0f) {
            // With no horizontal motion there is nothing for friction to oppose.
            const float friction = 20.0f * std::fabs(push) / horizontal;
            // Dividing by the horizontal speed leaves only a direction, so friction is 20 times
            // the push at any speed.
            world.x = -pointVelocity.x * friction;
            world.y = -pointVelocity.y * friction;
        }
        const Vec3 bodyForce = Matrix3::transform(s.attitudeMatrix, world);
        totalForce += Matrix3::transformTransposed(s.windToBody, bodyForce);
        otherMoment += r.cross(bodyForce) * 0.25f;

        w = Matrix3::transform(s.attitudeMatrix, inverseInertiaWorld(rw.cross(impulse)));
    }
    // Written back only after the loop, so the standstill test above used the airspeed from before
    // the impact for every point.
    s.x[S::kU] = v.x;
    s.x[S::kV] = v.y;
    s.x[S::kW] = v.z;
    airDataFromBodyVelocity();
    // With no airspeed there is no sideslip to speak of, so beta is reset.
    if (s.x[S::kAirspeed] == 0.0f) s.x[S::kBeta] = 0.0f;
    s.x[S::kP] = w.x;
    s.x[S::kQ] = w.y;
    s.x[S::kR] = w.z;
}
