// Jet and propeller engines.
#include <algorithm>
#include <cmath>

#include "flightmodel/AircraftFlightModel.h"

namespace {

using S = FlightModelState;
constexpr float kLbfToNewton = 4.44822f;
// In metres, since jetThrust compares it with the state height before the conversion to feet; it
// is about 55,000 ft.
constexpr float kFlameOutHeight = 16764.000207f;
// Counts calls of jetThrust, not seconds: each call that takes the flame-out branch uses up one.
constexpr int kFlameOutUpdates = 150;

// Lever position -> power setting; 0.77 reaches military power (50), 1.0 full afterburner.
float powerTarget(float lever) { return lever <= 0.77f ? 64.94f * lever : 217.38f * lever - 117.38f; }

// How fast the power setting closes a gap E.
float spoolRate(float e) {
    // A negative gap also ends here, so a falling power setting closes at a rate equal to the gap.
    if (e <= 25.0f) return e;
    if (e >= 50.0f) return 0.1f * e;
    // Meets both neighbours without a step: a gap of 25 gives 1.0 * 25 = 25, and a gap of 50 gives
    // 0.1 * 50 = 5.
    return (1.9f - 0.036f * e) * e;
}

}  // namespace

// Sets the thrust of a single engine; gearAndThrustForces multiplies it by the engine count, and
// otherMoments applies it once at each engine point. Body z points down, so a positive angle tilts
// the force upwards.
void AircraftFlightModel::thrustAlongLine(float magnitude) {
    const float a = tables_->thrustAngle;
    thrust = Vec3(magnitude * std::cos(a), 0.0f, -magnitude * std::sin(a));
}

void AircraftFlightModel::jetThrust() {
    S& s = *state_;
    const AeroTables& t = *tables_;
    const float height = s.x[S::kHeight];
    // The tables are entered with Mach number and height in feet. The grid point is located once
    // and shared by the three lookups.
    const AeroTables::GridPoint at = AeroTables::locate(s.mach, height * 3.28084f);
    const float idle = t.lookup(40, at);
    const float military = t.lookup(39, at);
    const float maximum = t.lookup(38, at);
    const float weight = s.x[S::kWeight];

    // While one of these conditions holds, the counter is wound back to its full value, so the
    // flame-out outlasts its cause.
    if (s.controlFactor < -0.3f || weight <= 0.0f || height > kFlameOutHeight) s.flameOutCounter = kFlameOutUpdates;
    // Simplified flight ignores a running counter unless the aircraft is too high; a weight of
    // zero or less stops the engine in either mode.
    if ((s.flameOutCounter >= 1 && (!s.simplifiedAero || height > kFlameOutHeight)) || weight <= 0.0f) {
        --s.flameOutCounter;
        // A negative idle value still acts as drag on a dead engine, but a positive one must not
        // push.
        thrustAlongLine((idle < 0.0f ? idle : 0.0f) * kLbfToNewton);
        s.x[S::kPower] = S::kStoppedPower;
        return;
    }
    const float p = s.x[S::kPower];
    if (s.engineRunning && p >= 0.0f) {
        // Power 0 to 50 blends idle to military and 50 to 100 blends military to maximum: at 75
        // the factor is 25 * 0.02 = 0.5, halfway between the last two.
        const float lbf = p >= 50.0f ? military + (maximum - military) * (p - 50.0f) * 0.02f
                                     : idle + (military - idle) * p * 0.02f;
        thrustAlongLine(lbf * kLbfToNewton);
        const float sigma = s.densityRatio;
        // The rate is negative because burning fuel lowers the weight. At sea-level density and
        // power 50 the first two factors give 60, so the rate is -0.6 times the fuel flow factor
        // and engine count.
        s.dx0[S::kWeight] = (sigma - (1.0f - sigma) * 0.13245033f) * (p + 10.0f) * t.fuelFlowFactor *
                            float(t.engineCount) * -0.01f;
    } else {
        thrust = Vec3();
    }
}

void AircraftFlightModel::jetPowerRate() {
    S& s = *state_;
    const float target = powerTarget(s.act[S::kThrottleLever]);
    const float c = s.x[S::kPower];
    float rate;
    // When the target lies across 50 from the current power, the rate aims past the boundary, at
    // 60 going up or 40 coming down, so the power does not creep up to 50 and stall there.
    // Climbing from 30 gives spoolRate(30) = 24.6; dropping from 80 gives 5 * (40 - 80) = -200.
    if (target >= 50.0f)
        rate = c >= 50.0f ? 5.0f * (target - c) : spoolRate(60.0f - c);
    else
        rate = c >= 50.0f ? 5.0f * (40.0f - c) : spoolRate(target - c);
    s.dx0[S::kPower] = rate;
}

// Uses the value left by the last propEngine call, so a change of lever reaches the force only
// after engineRate has run.
void AircraftFlightModel::propThrust() { thrustAlongLine(state_->propThrust); }

void AircraftFlightModel::propEngine() {
    S& s = *state_;
    const AeroTables& t = *tables_;
    // Converts revolutions per minute to radians per second.
    const float n = s.x[S::kEngineSpeed] * 0.10471976f;
    const float d = t.engineRpm != 0.0f ? std::min(n / t.engineRpm, 1.0f) : 0.0f;
    const float sigma = s.densityRatio;
    const float altitudeFactor = sigma - (1.0f - sigma) * 0.13245033f;
    const float lever = s.act[S::kThrottleLever];

    // A stopped engine takes power from the shaft instead of giving it, at most about 1% of
    // enginePower; that cap is reached at 10 rpm.
    float power;
    if (s.engineRunning)
        power = lever * t.enginePower * altitudeFactor * d;
    else
        power = -t.enginePower * std::min(std::fabs(0.01f * n), 0.010471976f) * d;
    s.x[S::kPower] = power;
    // Power was just set outright, so integrating a rate as well would move it away from that
    // value.
    s.dx0[S::kPower] = 0.0f;

    float speed = n;
    // A nearly still propeller gets a tiny positive speed, as the shaft speed is a divisor below.
    if (std::fabs(s.x[S::kEngineSpeed]) < 0.01f && s.x[S::kEngineSpeed] < 25.0f) speed = 0.0010471976f;

    const float u = s.x[S::kU];
    const float k = t.propCoefficient;
    const float c = u - t.propRatio * k * n;
    const float root = 5.16f * k * n * n + c * c;
    // The larger root of g * g - c * g - 1.29 * k * n * n = 0. The clamp keeps a negative value
    // out of the square root, which would return NaN. Thrust is positive while g exceeds the
    // forward speed u.
    const float g = (std::sqrt(root > 0.0f ? root : 0.0f) + c) * 0.5f;
    s.propThrust = 2.0f * s.density * t.propDiskArea * g * (g - u);

    const float advance = speed != 0.0f ? g * t.propRatio / speed : 0.0f;
    // The two curves meet at 0.9 when the advance is 1; beyond that the efficiency drops quickly,
    // to 0.8 at 1.1 and to 0 at 1.3.
    float eta = advance < 1.0f ? ((2.75f * advance + 0.125f) * advance - 1.875f * advance * advance * advance) * 0.9f
                               : (200.0f * advance - 91.0f - 100.0f * advance * advance) * 0.1f;
    // Written as a negated test so that NaN is replaced too; the floor keeps the division below
    // finite.
    if (!(eta >= 0.01f)) eta = 0.01f;
    // Pulling costs the shaft more than the useful power. With negative thrust the airflow drives
    // the propeller, and only the share eta reaches the shaft.
    const float absorbed = s.propThrust > 0.0f ? s.propThrust * g / eta : s.propThrust * g * eta;

    const float inertia = t.propInertia * 0.3048f * 0.3048f * 14.5939f;
    // Power over speed is torque, and torque over inertia is angular acceleration; the last factor
    // turns rad/s into rpm.
    if (inertia != 0.0f && speed != 0.0f)
        s.dx0[S::kEngineSpeed] = ((power - absorbed) / (inertia * speed) + t.propTorqueOffset / inertia) * 9.549296f;
    else
        s.dx0[S::kEngineSpeed] = 0.0f;

    if (!s.simplifiedAero)
        s.propYawMoment = std::cos(s.x[S::kBeta]) * std::sin(s.x[S::kAlpha]) * (u * u + 0.069f * n * n) * t.propRadius *
                          s.density;
    // The floor of 25, the square of 5 m/s, keeps the ratio finite at a standstill. The result
    // scales the flap, elevator and rudder terms in forceCoefficients and updateMoments.
    float factor = 0.9f * g * g / std::max(u * u, 25.0f);
    if (u < 0.0f) factor = -factor;
    s.propControlFactor = factor;
}

void AircraftFlightModel::engineRate() {
    const int kind = tables_->engineKind;
    if (kind == 1)
        jetPowerRate();
    else if (kind == 2)
        propEngine();
    else
        state_->dx0[FlightModelState::kPower] = 0.0f;
}
