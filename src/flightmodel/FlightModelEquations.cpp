// Equations of motion: the derivative routines that feed the integration.
#include <cmath>

#include "flightmodel/AircraftFlightModel.h"

namespace {

using S = FlightModelState;
constexpr float kGravity = 9.81f;
// The mass tables and the store inertias are in slug square feet, while the equations work in SI
// units.
constexpr float kSlugFt2ToKgM2 = 0.3048f * 0.3048f * 14.5939f;

// The limit must not be negative. NaN fails both comparisons and passes through unchanged.
float clampTo(float v, float limit) { return v < -limit ? -limit : (v > limit ? limit : v); }

}  // namespace

// Weights are kept in pounds and the result is in kilograms. It can be zero, so callers check it
// before dividing.
float AircraftFlightModel::mass() const {
    const S& s = *state_;
    return (s.payloadWeight + s.x[S::kWeight]) * 0.45359f;
}

void AircraftFlightModel::inertia(float& ixx, float& iyy, float& izz, float& ixz) const {
    const S& s = *state_;
    const float* md = tables_->massData;
    ixx = (md[8] + s.storeInertia[0]) * kSlugFt2ToKgM2;
    iyy = (md[9] + s.storeInertia[1]) * kSlugFt2ToKgM2;
    izz = (md[10] + s.storeInertia[2]) * kSlugFt2ToKgM2;
    ixz = (md[11] + s.storeInertia[3]) * kSlugFt2ToKgM2;
}

// Needs the forces of a completed updateAeroForces, and fills the rates of the body velocities as
// well as of airspeed, alpha and beta. Unlike windAxisDerivatives it does not clamp them.
void AircraftFlightModel::translationalDerivatives() {
    S& s = *state_;
    const AeroTables& t = *tables_;
    const float m = mass();
    // A massless aircraft feels no force, only gravity.
    const float inverseMass = m > 0.0f ? 1.0f / m : 0.0f;
    const Vec3 g = Matrix3::transform(s.attitudeMatrix, Vec3(0.0f, 0.0f, kGravity));
    // totalForce holds only thrust, gear and impact forces, so the aerodynamic forces are added
    // here. Drag points along negative x and lift along negative z of the wind axes.
    const Vec3 fw(totalForce.x - drag, totalForce.y + sideForce, totalForce.z - lift);
    const Vec3 fb = Matrix3::transform(s.windToBody, fw);
    const float u = s.x[S::kU], v = s.x[S::kV], w = s.x[S::kW];
    const float p = s.x[S::kP], r = s.x[S::kR];
    float q = s.x[S::kQ];
    float du = r * v - q * w + fb.x * inverseMass + g.x;
    const float dv = p * w - r * u + fb.y * inverseMass + g.y;
    float dw = q * u - p * v + fb.z * inverseMass + g.z;
    // Takes the rotation terms back out of the rates, which leaves force over mass plus gravity.
    s.bodyAccel[0] = q * w - r * v + du;
    s.bodyAccel[1] = r * u - p * w + dv;
    s.bodyAccel[2] = p * v - q * u + dw;

    // The limiter solves for a pitch rate by dividing by u, so it stays off when there is hardly
    // any forward speed.
    if (s.flyByWire && std::fabs(u) > 1.0f) {
        // Load factor from the downward acceleration: 0 gives 1 g, and -39.24 m/s2 gives 5 g.
        const float n = 1.0f - s.bodyAccel[2] * 0.1019368f;
        bool limited = false;
        float az = 0.0f;
        if (n > t.loadFactorMax) {
            // The same relation turned round: a maximum of 9 gives -(9 - 1) * 9.81 = -78.48 m/s2.
            az = -(t.loadFactorMax - 1.0f) * kGravity;
            limited = true;
        } else if (n < t.loadFactorMin) {
            az = -(t.loadFactorMin - 1.0f) * kGravity;
            limited = true;
        }
        if (limited) {
            s.bodyAccel[2] = az;
            // Solves the bodyAccel[2] equation above for q, with the limited acceleration in place
            // of the computed one. The result goes into the state itself, so rotationalDerivatives
            // carries on from it.
            q = (p * v + dw - az) / u;
            s.x[S::kQ] = q;
            // du and dw contain q and must be worked out again; dv does not.
            du = r * v - q * w + fb.x * inverseMass + g.x;
            dw = q * u - p * v + fb.z * inverseMass + g.z;
        }
    }

    const float speed = s.x[S::kAirspeed];
    // Below 0.3048 m/s the airspeed is too small a divisor, so its rate and that of beta are held
    // at zero.
    const float dSpeed = speed < 0.3048f ? 0.0f : (u * du + v * dv + w * dw) / speed;
    const float cb = std::cos(s.x[S::kBeta]);
    // The derivative of asin(v / speed). It is dropped when the sideslip comes within about 6
    // degrees of a right angle, where the cosine in the divisor vanishes.
    const float dBeta = (std::fabs(cb) < 0.1f || speed < 0.3048f) ? 0.0f : (speed * dv - v * dSpeed) / (cb * speed * speed);
    const float uw = u * u + w * w;
    // The derivative of atan2(w, u), which has no meaning when both are zero.
    const float dAlpha = uw == 0.0f ? 0.0f : (u * dw - w * du) / uw;
    s.dx0[S::kAirspeed] = dSpeed;
    s.dx0[S::kAlpha] = dAlpha;
    s.dx0[S::kBeta] = dBeta;
    s.dx0[S::kU] = du;
    s.dx0[S::kV] = dv;
    s.dx0[S::kW] = dw;
}

// Uses the moments left by updateMoments, including anything impactResponse has added since, so
// those must be current.
void AircraftFlightModel::rotationalDerivatives() {
    S& s = *state_;
    ratesUpdated = true;
    gearHeightOffset = 0.0f;
    float ixx, iyy, izz, ixz;
    inertia(ixx, iyy, izz, ixz);
    // Determinant of the coupled roll and yaw inertia; both axes are solved together because ixz
    // links them.
    const float gamma = ixx * izz - ixz * ixz;
    // A table without inertia gives no angular response rather than an infinite one.
    const float ig = gamma != 0.0f ? 1.0f / gamma : 0.0f;
    const float iy = iyy != 0.0f ? 1.0f / iyy : 0.0f;
    // These constants fold the inertia into the three moment equations. With ixz = 0, c2, c4 and
    // c6 vanish, c3 becomes 1 / ixx and c9 becomes 1 / izz, which leaves three uncoupled axes.
    const float c1 = ((iyy - izz) * izz - ixz * ixz) * ig;
    const float c2 = (ixx - iyy + izz) * ixz * ig;
    const float c3 = izz * ig;
    const float c4 = ixz * ig;
    const float c5 = (izz - ixx) * iy;
    const float c6 = ixz * iy;
    const float c7 = iy;
    const float c8 = ((ixx - iyy) * ixx + ixz * ixz) * ig;
    const float c9 = ixx * ig;
    const float l = aeroMoment.x + otherMoment.x;
    const float mm = aeroMoment.y + otherMoment.y;
    const float n = aeroMoment.z + otherMoment.z;
    const float p = s.x[S::kP], q = s.x[S::kQ], r = s.x[S::kR];
    s.dx0[S::kP] = (c1 * r + c2 * p) * q + c3 * l + c4 * n;
    s.dx0[S::kQ] = c5 * p * r - c6 * (p * p - r * r) + c7 * mm;
    s.dx0[S::kR] = (c8 * p - c2 * r) * q + c4 * l + c9 * n;
}

void AircraftFlightModel::kinematicDerivatives() {
    S& s = *state_;
    float world[3];
    Matrix3::transformTransposed(s.attitudeMatrix, &s.x[S::kU], world);
    float north = world[0], east = world[1], down = world[2];
    if (s.geodeticMode) {
        // Under autopilot control the velocities already in dx0 steer the geodetic position, so
        // they must be set before this call. They are written back unchanged below.
        if (s.autopilotControl) {
            north = s.dx0[S::kNorth];
            east = s.dx0[S::kEast];
            down = -s.dx0[S::kHeight];
        }
        const double radius = s.geo[2];
        const double cosLatitude = std::cos(s.geo[0]);
        s.dgeo0[0] = radius != 0.0 ? double(north) / radius : 0.0;
        // Circles of latitude shrink towards the poles: 100 m/s east at a radius of 6,371 km gives
        // 1.57e-5 rad/s at the equator and twice that at 60 degrees. At the pole itself the rate
        // is set to zero.
        s.dgeo0[1] = (radius != 0.0 && cosLatitude != 0.0) ? double(east) / (radius * cosLatitude) : 0.0;
        s.dgeo0[2] = -double(down);
    }
    s.dx0[S::kNorth] = north;
    s.dx0[S::kEast] = east;
    s.dx0[S::kHeight] = -down;
    const float p = s.x[S::kP], q = s.x[S::kQ], r = s.x[S::kR];
    const float q0 = s.x[S::kQ0], q1 = s.x[S::kQ1], q2 = s.x[S::kQ2], q3 = s.x[S::kQ3];
    // The four rates stand at right angles to the quaternion, so exact integration would keep its
    // length. Nothing here renormalises it, so steps of finite size let it drift.
    s.dx0[S::kQ0] = -0.5f * (p * q1 + q * q2 + r * q3);
    s.dx0[S::kQ1] = 0.5f * (p * q0 + r * q2 - q * q3);
    s.dx0[S::kQ2] = 0.5f * (q * q0 + p * q3 - r * q1);
    s.dx0[S::kQ3] = 0.5f * (r * q0 + q * q1 - p * q2);
}

// Finds the rates of airspeed, alpha and beta directly in wind axes, without going through the
// body velocities, and leaves the rates of u, v and w alone.
void AircraftFlightModel::windAxisDerivatives() {
    S& s = *state_;
    const float m = mass();
    const float inverseMass = m > 0.0f ? 1.0f / m : 0.0f;
    const Vec3 gb = Matrix3::transform(s.attitudeMatrix, Vec3(0.0f, 0.0f, kGravity));
    const Vec3 gw = Matrix3::transformTransposed(s.windToBody, gb);
    const Vec3 ww = Matrix3::transformTransposed(s.windToBody, Vec3(s.x[S::kP], s.x[S::kQ], s.x[S::kR]));
    const Vec3 fw(totalForce.x - drag, totalForce.y + sideForce, totalForce.z - lift);
    const Vec3 accel = Matrix3::transform(s.windToBody, fw) * inverseMass + gb;
    s.bodyAccel[0] = accel.x;
    s.bodyAccel[1] = accel.y;
    s.bodyAccel[2] = accel.z;
    const float speed = s.x[S::kAirspeed];
    const float cb = std::cos(s.x[S::kBeta]);
    // Clamped to 20 m/s2; the angles below are held to 45 degrees per second for beta and 90 for
    // alpha, so that one extreme force cannot throw the integration.
    s.dx0[S::kAirspeed] = clampTo((totalForce.x - drag) * inverseMass + gw.x, 20.0f);
    s.dx0[S::kBeta] =
        speed >= 0.3048f ? clampTo(((totalForce.y + sideForce) * inverseMass - ww.z * speed + gw.y) / speed, 0.7853982f) : 0.0f;
    s.dx0[S::kAlpha] = (std::fabs(cb) >= 0.1f && speed >= 0.3048f)
                           ? clampTo((ww.y * speed + gw.z + (totalForce.z - lift) * inverseMass) / (cb * speed), 1.5707964f)
                           : 0.0f;
}

// The arguments are ignored: the routines read the state and write dx0 directly. derivativeMode
// must therefore be set before the integrator calls this.
void AircraftFlightModel::computeDerivatives(double, const float*, float*) {
    switch (derivativeMode) {
    case 0: windAxisDerivatives(); break;
    case 1: rotationalDerivatives(); break;
    // Geodetic mode is switched off for this call so that the velocities come from the attitude
    // and not from the autopilot, and dgeo0 stays untouched. The caller's setting is then
    // restored.
    case 2: {
        const bool geodetic = state_->geodeticMode;
        state_->geodeticMode = false;
        kinematicDerivatives();
        state_->geodeticMode = geodetic;
        break;
    }
    case 3: engineRate(); break;
    default: break;
    }
}
