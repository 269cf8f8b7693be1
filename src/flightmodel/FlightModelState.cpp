/*
 * Keeps the derived parts of the flight state in step with the state vector. The quaternion in x
 * is the source of the attitude: it is normalised first, and the angles and the world-to-body
 * matrix follow from it. The ground test turns the gear points through that matrix, so the
 * attitude must be current before it runs. Air data come from height and airspeed and in turn
 * refresh the coefficients.
 */
#include "flightmodel/FlightModelState.h"

#include <cmath>

#include "flightmodel/StandardAtmosphere.h"

FlightModelState::FlightModelState() {
    attitudeMatrix = Matrix3::fromEuler(0.0f, 0.0f, 0.0f);
    windToBody = Matrix3::fromEuler(0.0f, 0.0f, 0.0f);
    // Zero means a frozen channel, so the zeroed array would leave the actuators stuck at a reset.
    for (float& e : effectiveness) e = 1.0f;
    x[kQ0] = 1.0f;
}

namespace {

// Scales the quaternion to unit length; a zero or broken quaternion becomes level, north.
void normaliseQuaternion(float* q) {
    const float s = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    if (!(s > 0.0f) || !std::isfinite(s)) {
        q[0] = 1.0f;
        q[1] = q[2] = q[3] = 0.0f;
        return;
    }
    const float k = 1.0f / std::sqrt(s);
    for (int i = 0; i < 4; ++i) q[i] *= k;
}

// Rounding can push the sine just past 1 with the nose straight up or down, and asin would then
// answer NaN.
float clampedAsin(float v) { return std::asin(v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v)); }

}  // namespace

void FlightModelState::updateAttitude() {
    float* q = &x[kQ0];
    normaliseQuaternion(q);
    const float q0 = q[0], q1 = q[1], q2 = q[2], q3 = q[3];
    const float theta = clampedAsin(-2.0f * (q1 * q3 - q0 * q2));
    const float psi = std::atan2(2.0f * (q1 * q2 + q0 * q3), q0 * q0 + q1 * q1 - q2 * q2 - q3 * q3);
    const float phi = std::atan2(2.0f * (q2 * q3 + q0 * q1), q0 * q0 - q1 * q1 - q2 * q2 + q3 * q3);
    euler[0] = phi;
    euler[1] = theta;
    euler[2] = psi;
    float* m = attitudeMatrix.m;
    m[0] = q0 * q0 + q1 * q1 - q2 * q2 - q3 * q3;
    m[1] = 2.0f * (q1 * q2 + q0 * q3);
    m[2] = 2.0f * (q1 * q3 - q0 * q2);
    m[3] = 2.0f * (q1 * q2 - q0 * q3);
    m[4] = q0 * q0 - q1 * q1 + q2 * q2 - q3 * q3;
    m[5] = 2.0f * (q0 * q1 + q2 * q3);
    m[6] = 2.0f * (q0 * q2 + q1 * q3);
    m[7] = 2.0f * (q2 * q3 - q0 * q1);
    m[8] = q0 * q0 - q1 * q1 - q2 * q2 + q3 * q3;
    windToBody = Matrix3::fromEuler(0.0f, x[kAlpha], -x[kBeta]);
}

void FlightModelState::levelWings() {
    float* q = &x[kQ0];
    normaliseQuaternion(q);
    const float q0 = q[0], q1 = q[1], q2 = q[2], q3 = q[3];
    const float theta = clampedAsin(-2.0f * (q1 * q3 - q0 * q2));
    // The heading is the one updateAttitude derives; a form that mixes in the pitch would turn
    // an aircraft standing nose-up a little further on every sub-step.
    const float psi = std::atan2(2.0f * (q1 * q2 + q0 * q3), q0 * q0 + q1 * q1 - q2 * q2 - q3 * q3);
    const float cp = std::cos(0.5f * psi), sp = std::sin(0.5f * psi);
    const float ct = std::cos(0.5f * theta), st = std::sin(0.5f * theta);
    // With zero roll only products of half heading and half pitch remain: heading 90 degrees at
    // pitch 0 gives 0.707, 0, 0, 0.707.
    q[0] = cp * ct;
    q[1] = -sp * st;
    q[2] = cp * st;
    q[3] = ct * sp;
    updateAttitude();
}

void FlightModelState::updateAtmosphere() {
    float h = x[kHeight];
    // NaN also fails this test and becomes -500. The height is held here as well because refresh
    // must get the same one as the air sample.
    if (!(h >= -500.0f)) h = -500.0f;
    if (h > 20000.0f) h = 20000.0f;
    const AtmosphereSample air = standardAtmosphere(h, x[kAirspeed], 0.0f);
    mach = air.mach;
    density = air.density;
    densityRatio = air.densityRatio;
    coefficients.refresh(mach, h);
}

void FlightModelState::detectGroundContact() {
    for (bool& g : gearContact) g = false;
    contactCount = 0;
    const float d = terrainHeight - x[kHeight];
    // d is minus the height above the terrain. More than 20 m up the legs are skipped, and
    // gearOffset and gearCompression keep their old values.
    if (d < -20.0f) {
        onGround = false;
        groundEffect = 1.0f;
        return;
    }
    groundEffect = 1.1953f + d * (0.0206f + 0.0005f * d);
    for (int k = 0; k < 3; ++k) {
        gearOffset[k] = Matrix3::transformTransposed(attitudeMatrix, gearPoint[k] * gearScale);
        // Terrain at 100, aircraft at 101.5 and a leg reaching 2 m down give -1.5 + 2 = 0.5:
        // contact, provided the leg is extended.
        gearCompression[k] = d + gearOffset[k].z;
        if (gearCompression[k] >= 0.0f && act[kNoseGear + k] > 0.2617801f) {
            gearContact[k] = true;
            ++contactCount;
        }
    }
    onGround = contactCount > 0;
}

void FlightModelState::resetActuators(double time) {
    for (int j = 0; j < kChannelCount; ++j) {
        // A frozen (damaged or collapsed) channel stays where it froze.
        if (effectiveness[j] != 0.0f) act[j] = cmd[j];
        dact1[j] = 0.0f;
        dact2[j] = 0.0f;
    }
    actuatorTime = time;
    startTime = time;
}
