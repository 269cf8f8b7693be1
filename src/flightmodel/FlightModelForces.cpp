// Aerodynamic forces and moments, stall and spin factors.
#include <cmath>

#include "flightmodel/AircraftFlightModel.h"

namespace {

using S = FlightModelState;
constexpr float kDegrees = 57.295776f;
constexpr float kFeet = 3.28084f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.14159274f;

// Control positions as the coefficient tables expect them: angles in degrees, flaps as a fraction
// of full travel.
struct Deflections {
    float de, da, dr, d6, dsb, flaps;
};

Deflections deflections(const S& s, const AeroTables& t) {
    Deflections d;
    d.de = 0.5f * (s.act[S::kElevatorLeft] + s.act[S::kElevatorRight]) * kDegrees;
    // Half the difference, so only opposed ailerons count: 10 degrees left and -10 right give 10,
    // while equal deflections give 0.
    d.da = 0.5f * (s.act[S::kAileronLeft] - s.act[S::kAileronRight]) * kDegrees;
    d.dr = (t.singleRudder ? s.act[S::kRudderA] : 0.5f * (s.act[S::kRudderA] + s.act[S::kRudderB])) * kDegrees;
    d.d6 = s.act[S::kRollSurface] * kDegrees;
    d.dsb = s.act[S::kSpeedBrake] * kDegrees;
    d.flaps = s.act[S::kFlaps] * t.flapsMaxInverse;
    return d;
}

}  // namespace

void AircraftFlightModel::forceCoefficients(float& cl, float& cd, float& cy) const {
    const S& s = *state_;
    const AeroTables& t = *tables_;
    const float* C = s.coefficients.coef;
    const float speed = s.x[S::kAirspeed];
    // Almost at rest there is no useful airflow, and the rate terms below divide by speed.
    if (speed < 0.15f) {
        cl = cd = cy = 0.0f;
        return;
    }
    const Deflections d = deflections(s, t);
    const float alpha = s.x[S::kAlpha], beta = s.x[S::kBeta];
    const float kL = s.liftFactor, kC = s.controlFactor, kP = s.propControlFactor;
    // Makes the roll and yaw rates dimensionless. The span is in feet, so the speed is converted
    // to match.
    const float halfSpanOverV = t.wingSpan / (2.0f * speed * kFeet);
    // The stall factor cuts the lift from wing and flaps, while elevator and speed brake follow
    // the control factor, which turns negative in tail-first flight.
    cl = (d.flaps * t.flapLift * kP + C[1] * alpha + C[0]) * kL + (C[2] * kP * d.de + C[5] * d.dsb) * kC;
    cd = C[8] * std::fabs(alpha) +
         (s.act[S::kNoseGear] + s.act[S::kMainGearA] + s.act[S::kMainGearB]) * t.mainGearDownInverse * t.gearDrag +
         C[9] * d.dsb + d.flaps * t.flapDrag + C[7];
    // Simplified flight leaves out the side force from roll rate, ailerons and roll surface.
    if (!s.simplifiedAero)
        cy = (std::fabs(C[11]) * s.x[S::kP] + C[12] * s.x[S::kR]) * halfSpanOverV + (C[16] + C[14]) * d.da +
             C[10] * beta + C[13] * kP * d.dr + C[15] * d.d6;
    else
        cy = C[12] * s.x[S::kR] * halfSpanOverV + C[10] * beta + C[13] * kP * d.dr;
}

// Works in a fixed order: thrust, then coefficients, then forces, then the sum with the gear.
// updateMoments relies on the thrust, gear forces and dynamicPressureArea left here, so it has to
// run afterwards.
void AircraftFlightModel::updateAeroForces(float) {
    S& s = *state_;
    forcesTime = aeroTime;  // the forces are those of the state, whatever the timer's time
    const AeroTables& t = *tables_;
    if (t.engineKind == 1)
        jetThrust();
    else if (t.engineKind == 2)
        propThrust();
    else
        thrust = Vec3();

    float cl, cd, cy;
    forceCoefficients(cl, cd, cy);
    const float speed = s.x[S::kAirspeed];
    // Dynamic pressure times wing area, in newtons; the table area is in square feet.
    dynamicPressureArea = 0.5f * speed * speed * s.density * (t.wingArea * 0.3048f * 0.3048f);
    // With this flag the coefficients are read as body-axis values and turned into wind axes,
    // because lift, drag and sideForce are wind-axis forces. The signs change since lift and drag
    // point along negative z and x.
    if (t.windAxisForces) {
        const float body[3] = {-cd, cy, -cl};
        float wind[3];
        Matrix3::transformTransposed(s.windToBody, body, wind);
        cl = -wind[2];
        cd = -wind[0];
        cy = wind[1];
    }
    const float q = dynamicPressureArea;
    lift = q * cl * s.groundEffect;
    // Only the airframe's own coefficient is floored at zero; the open chute and the stores add
    // their drag on top.
    drag = q * ((cd > 0.0f ? cd : 0.0f) + (s.chuteState == 2 ? 0.3f : 0.0f) + storeDragLeft + storeDragRight +
                storeDragCentre);
    sideForce = q * cy;
    // Stored without ground effect, the floor on drag, or the chute and store drag.
    s.forceCoefficients[0] = cl;
    s.forceCoefficients[1] = cd;
    s.forceCoefficients[2] = cy;
    gearAndThrustForces();
}

// Reads the alpha rate left in dx0 by an earlier derivative pass, so the pitch damping lags
// slightly behind the state.
void AircraftFlightModel::updateMoments(float) {
    S& s = *state_;
    const AeroTables& t = *tables_;
    const float* C = s.coefficients.coef;
    const float speed = s.x[S::kAirspeed];
    float cl = 0.0f, cm = 0.0f, cn = 0.0f;
    // Below this speed the coefficients stay zero, but otherMoments still runs, so thrust and gear
    // moments act on a standing aircraft.
    if (speed >= 0.15f) {
        const Deflections d = deflections(s, t);
        const float alpha = s.x[S::kAlpha], beta = s.x[S::kBeta];
        const float p = s.x[S::kP], q = s.x[S::kQ], r = s.x[S::kR];
        const float alphaDot = s.dx0[S::kAlpha];
        const float kL = s.liftFactor, kC = s.controlFactor, kP = s.propControlFactor;
        const float vft = speed * kFeet;
        const float bv = t.wingSpan / (2.0f * vft), cv = t.meanChord / (2.0f * vft);
        // Elevator effect per degree: the table's value above 100 knots and a fixed small one
        // below. The magnitude is subtracted, so a positive deflection pitches the nose down
        // whatever the sign in the table.
        const float cmde = std::fabs(speed * 1.9438444f > 100.0f ? C[28] : -0.001f);
        if (!s.simplifiedAero) {
            cl = kC * (d.da * (C[23] + C[21]) + kP * d.dr * C[20] + d.d6 * C[22]) + (C[19] * r + C[18] * p) * bv +
                 C[17] * beta;
            cm = (C[29] * d.dsb - cmde * kP * d.de) * kC + (C[26] * alphaDot + C[27] * q) * cv + (C[25] * alpha + C[24]) * kL;
            cn = (kL * C[32] * r + C[31] * p) * bv + kP * kC * C[33] * d.dr + C[30] * beta;
        } else {
            // The simplified forms uncouple the axes: sideslip, rudder and yaw rate no longer roll
            // the aircraft, and roll rate no longer yaws it.
            cl = kC * (d.da * (C[23] + C[21]) + d.d6 * C[22]) + C[18] * p * bv;
            // Here the lift factor also weakens the pitch damping, while the constant C[24] stays
            // at full strength in a stall.
            cm = (C[29] * d.dsb - cmde * kP * d.de) * kC + ((C[26] * alphaDot + C[27] * q) * cv + C[25] * alpha) * kL + C[24];
            cn = C[30] * beta + kP * kC * C[33] * d.dr + kL * C[32] * r * bv;
        }
    }
    s.momentCoefficients[0] = cl;
    s.momentCoefficients[1] = cm;
    s.momentCoefficients[2] = cn;
    const float qs = dynamicPressureArea;
    aeroMoment.x = qs * (t.wingSpan * 0.3048f) * cl;
    // An open speed brake takes a tenth off the pitching moment.
    aeroMoment.y = qs * (t.meanChord * 0.3048f) * cm * (s.act[S::kSpeedBrake] > 0.01f ? 0.9f : 1.0f);
    aeroMoment.z = qs * (t.wingSpan * 0.3048f) * cn;
    otherMoments();
}

// Rebuilds otherMoment from nothing, so whatever impactResponse added lasts only until the next
// call.
void AircraftFlightModel::otherMoments() {
    S& s = *state_;
    const AeroTables& t = *tables_;
    Vec3 m;
    // thrust is the force of one engine, so each engine point takes it whole; equal engines placed
    // symmetrically cancel in yaw.
    for (int i = 0; i < t.engineCount; ++i)
        m += Vec3(t.enginePoints[i][0], t.enginePoints[i][1], t.enginePoints[i][2]).cross(thrust);
    if (!s.simplifiedAero) {
        const float q = dynamicPressureArea;
        // Store drag acts against the airflow, along negative wind x, and is turned into body axes
        // before the lever arm is applied.
        const Vec3 dragLeft = Matrix3::transform(s.windToBody, Vec3(-q * storeDragLeft, 0.0f, 0.0f));
        const Vec3 dragRight = Matrix3::transform(s.windToBody, Vec3(-q * storeDragRight, 0.0f, 0.0f));
        // Store weights are in pounds and become newtons pulling straight down in the world, so
        // the moment changes with attitude.
        const Vec3 weightLeft = Matrix3::transform(s.attitudeMatrix, Vec3(0.0f, 0.0f, storeWeightA * 9.81f * 0.45359f));
        const Vec3 weightRight = Matrix3::transform(s.attitudeMatrix, Vec3(0.0f, 0.0f, storeWeightB * 9.81f * 0.45359f));
        m += storePointLeft.cross(dragLeft) * 0.1f;
        m += storePointRight.cross(dragRight) * 0.1f;
        m += storePointLeft.cross(weightLeft) * 0.1f;
        m += storePointRight.cross(weightRight) * 0.1f;
    }
    if (s.onGround)
        for (int k = 0; k < 3; ++k)
            if (s.gearContact[k] && s.act[S::kNoseGear + k] > 0.01f) {
                // The quarter softens the pitch and roll of the stiff struts, which the 0.05 s
                // force updates could not follow; in yaw there is no strut, and a quartered
                // wheel grip let a nose-wheel turn run on long after the wheel was straight.
                s.gearMoment[k] = (s.gearPoint[k] * s.gearScale).cross(s.gearForce[k]) * 0.25f;
                s.gearMoment[k].z *= 4.0f;
                m += s.gearMoment[k];
            }
    otherMoment = m;
}

namespace {

// The lift-type factor: 1 up to the limit, falling to 0 at twice it; tail-first from 0.5.
float liftTypeFactor(float a, float limit) {
    float f = a, e0 = 1.0f;
    if (a > kHalfPi) {
        // Past 90 degrees the angle is measured from the tail-first direction instead.
        f = kPi - a;
        e0 = 0.5f;
    }
    // Tests the unmirrored angle, so tail-first flight cannot return the full factor.
    if (a <= limit) return 1.0f;
    if (f > 2.0f * limit) return 0.0f;
    // With a limit of 0.3, an angle of 0.45 gives 2 - 1.5 = 0.5. A zero limit does not reach this
    // division, as the test above has already returned.
    if (f > limit) return (2.0f - f / limit) * e0;
    return e0;
}

// The control-type factor: its limit is 1.3 times the table's and it turns negative tail-first.
float controlTypeFactor(float a, float limit) {
    const float ac = 1.3f * limit;
    if (a <= ac) return 1.0f;
    float b = a, g0 = 1.0f;
    if (a > kHalfPi) {
        b = kPi - a;
        g0 = -1.0f;
    }
    if (b > 2.0f * ac) return 0.0f;
    // With a table limit of 0.3, ac is 0.39, and an angle of 0.585 gives 2 - 1.5 = 0.5, or -0.5
    // when tail-first.
    if (b > ac) return g0 * (2.0f - b / ac);
    return g0;
}

}  // namespace

// Sets the factors that the force and moment routines multiply by, from alpha and the limit in
// coef[6]. They take effect at the next force update.
void AircraftFlightModel::detectStall() {
    S& s = *state_;
    const float a = std::fabs(s.x[S::kAlpha]);
    const float am = s.coefficients.coef[6];
    s.liftFactor = liftTypeFactor(a, am);
    // At 5 m/s or less the angle of attack says little, so the controls keep their full factor.
    // jetThrust reads this value as well: below -0.3 it flames the engine out.
    s.controlFactor = s.x[S::kAirspeed] > 5.0f ? controlTypeFactor(a, am) : 1.0f;
    // True once the nose-first angle passes 1.5 times the limit. Settled tail-first flight gives
    // exactly 0.5 and does not count.
    s.inStall = s.liftFactor < 0.5f;
}

// The same test as detectStall, made on sideslip with the limit in coef[37] and without the
// low-speed exception.
void AircraftFlightModel::detectSpin() {
    S& s = *state_;
    const float b = std::fabs(s.x[S::kBeta]);
    const float bm = s.coefficients.coef[37];
    s.sideFactor = liftTypeFactor(b, bm);
    s.sideControlFactor = controlTypeFactor(b, bm);
    s.inSpin = s.sideFactor < 0.5f;
}
