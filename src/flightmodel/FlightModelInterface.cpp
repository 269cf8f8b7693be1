// The flight model's answers to the motion component and its aircraft controls: location and
// velocities, the numbered parameters, the conversions between sim and model axes.
#include <cmath>

#include "flightmodel/AircraftFlightModel.h"
#include "platform/dbg.h"

namespace {

using S = FlightModelState;
// Degrees in one radian; the state keeps its angles in radians.
constexpr float kDegrees = 57.29578f;
constexpr float kKnots = 1.9438444f;
constexpr float kFeet = 3.28084f;
// A watt is a newton metre per second: the factors turn newtons into pounds-force and metres into
// feet, and 550 foot-pounds per second make one horsepower. The product is about 0.001341, so
// 745.7 W gives 1.
constexpr float kWattsToHorsepower = 1.0f / 550.0f * 0.22480902f * 3.28084f;

// Sim axes (x East, y North, z Up; body x right, y forward, z up) and model axes (North, East,
// Down; forward, right, down) differ by a swap of x and y and the sign of z.
Vec3 swapAxes(const Vec3& v) { return Vec3(v.y, v.x, -v.z); }

}  // namespace

// The time argument is ignored: the pose is the state as it stands. The state keeps roll, pitch,
// yaw in euler[0..2], but EulerAngles is filled with pitch first, so the indices run 1, 0, 2, as
// in attitude.
Pose AircraftFlightModel::location(const SimTime&) {
    const S& s = *state_;
    return Pose(Vec3(s.x[S::kEast], s.x[S::kNorth], s.x[S::kHeight]),
                EulerAngles(Angle(s.euler[1]), Angle(s.euler[0]), Angle(s.euler[2])));
}

Vec3 AircraftFlightModel::position(const SimTime&) {
    const S& s = *state_;
    return Vec3(s.x[S::kEast], s.x[S::kNorth], s.x[S::kHeight]);
}

EulerAngles AircraftFlightModel::attitude(const SimTime&) {
    const S& s = *state_;
    return EulerAngles(Angle(s.euler[1]), Angle(s.euler[0]), Angle(s.euler[2]));
}

Vec3 AircraftFlightModel::linVelocity(const SimTime&) {
    const S& s = *state_;
    return Vec3(s.dx0[S::kEast], s.dx0[S::kNorth], s.dx0[S::kHeight]);
}

float AircraftFlightModel::absVelocity(const SimTime&) { return state_->x[S::kAirspeed]; }

EulerAngles AircraftFlightModel::angVelocity(const SimTime&) {
    const S& s = *state_;
    return EulerAngles(Angle(s.x[S::kQ]), Angle(s.x[S::kP]), Angle(s.x[S::kR]));
}

Vec3 AircraftFlightModel::linAcceleration(const SimTime&) {
    const S& s = *state_;
    // attitudeMatrix turns world into body axes, so its transpose brings the acceleration back to
    // North, East, Down.
    const Vec3 ned = Matrix3::transformTransposed(s.attitudeMatrix, Vec3(s.bodyAccel[0], s.bodyAccel[1], s.bodyAccel[2]));
    return Vec3(ned.y, ned.x, -ned.z);
}

EulerAngles AircraftFlightModel::angAcceleration(const SimTime&) {
    const S& s = *state_;
    return EulerAngles(Angle(s.dx0[S::kQ]), Angle(s.dx0[S::kP]), Angle(s.dx0[S::kR]));
}

bool AircraftFlightModel::inMotion(const SimTime&) { return state_->x[S::kAirspeed] > 1.0f; }

SimTime AircraftFlightModel::timeToPass(const SimTime&, float distance) {
    const float speed = state_->x[S::kAirspeed];
    // The negated comparison also catches a NaN speed, which like zero or a negative one answers
    // never. Otherwise 1000 m at 200 m/s gives 5 s, with the speed taken as constant.
    if (!(speed > 0.0f)) return SimTime(kSimTimeNever);
    return SimTime(double(distance / speed));
}

void AircraftFlightModel::handleInput(const MotionInput& in) {
    if (!std::isfinite(in.value) || !std::isfinite(in.value2)) {
        plat::dbg::debugOut("flight model: motion input with a value that is not a number dropped\n");
        return;
    }
    handleInput(in.type, in.value, in.value2, in.state, in.index, in.target);
}

float AircraftFlightModel::getParameter(int id, const SimTime&) {
    const S& s = *state_;
    const AeroTables& t = *tables_;
    const float power = s.x[S::kPower];
    auto flag = [](bool b) { return b ? 1.0f : 0.0f; };
    switch (id) {
    // bodyAccel already contains gravity and z points down: unaccelerated flight has 0 there and
    // reads 1 g, and -9.81 m/s^2 reads 2 g.
    case 0: return 1.0f - s.bodyAccel[2] * 0.1019368f;
    case 1: return s.euler[1] * kDegrees;
    case 2: return s.euler[2] * kDegrees;
    case 3: return s.euler[0] * kDegrees;
    case 4:
    case 19: return s.x[S::kAlpha];
    case 5: return s.x[S::kAirspeed];
    case 6: return std::sqrt(s.dx0[S::kNorth] * s.dx0[S::kNorth] + s.dx0[S::kEast] * s.dx0[S::kEast]);
    case 7: return s.geodeticMode ? float(s.dgeo0[2]) : s.dx0[S::kHeight];
    case 8: return s.x[S::kBeta];
    case 10: return s.act[S::kThrottleLever];
    case 11: return t.massData[3];
    case 12:
    case 28: return t.loadFactorMax;
    case 13: return t.loadFactorMin;
    case 14: return s.mach;
    case 16: {
        if (s.onGround) return s.x[S::kAirspeed];
        // The formula works in knots and feet and goes back to m/s at the end. At height 0 and 200
        // m/s, v is 388.8, i is 386.3 and the answer 198.7 m/s. Below 50 knots it drops to 0,
        // above 999 it is held.
        const float v = s.x[S::kAirspeed] * kKnots;
        const float h = s.x[S::kHeight] * kFeet;
        const float i = (h * (v * 3.1825e-9f - 0.00001305f) + 1.0017f) * v - 3.122f;
        if (i < 50.0f) return 0.0f;
        return (i > 999.0f ? 999.0f : i) * 0.5144445f;
    }
    case 17: return 60.182f + power * (0.9564f - 0.0036f * power);
    case 20: return flag(s.x[S::kAirspeed] > 100.0f && getParameter(0, SimTime()) > 2.5f);
    case 21: return flag(power > 50.5f && power <= 75.0f);
    case 22: return flag(power > 75.0f && power <= 100.0f);
    case 23: return flag(s.act[S::kSpeedBrake] > 0.01f);
    case 24: return flag(s.act[S::kBrakeLeft] > 0.01f);
    case 25: return flag(s.act[S::kFlaps] > 0.01f);
    case 26: return flag(s.act[S::kNoseGear] > 0.01f);
    case 27: return flag(s.onGround);
    case 29:
    case 38: return s.dx0[S::kWeight];
    case 30: return flag(s.liftFactor < 0.7f);
    case 31: return float(t.engineKind);
    case 32: return s.x[S::kEngineSpeed];
    case 33:
    case 35: return 10.0f;
    case 34: return power * kWattsToHorsepower;
    case 36: return s.payloadWeight + s.x[S::kWeight];
    case 37: return s.x[S::kWeight];
    // 9.549296 is 60 / (2 pi), which turns radians per second into revolutions per minute.
    case 39: return t.engineRpm * 9.549296f;
    case 40: return t.enginePower * kWattsToHorsepower;
    case 41: return t.elevatorUpLimit;
    case 42: return t.elevatorDownLimit;
    case 43: return t.aileronUpLimit;
    case 44: return t.aileronDownLimit;
    case 45: return t.rudderLimit;
    case 46: return t.channel6Limit;
    case 47: return t.flapsMax;
    case 48: return t.mainGearDown;
    case 49: return s.trim;
    default: return 0.0f;
    }
}

float AircraftFlightModel::trueAirspeed(intptr_t) { return state_->x[S::kAirspeed]; }

void AircraftFlightModel::setThrottle(float lever) {
    S& s = *state_;
    if (!std::isfinite(lever)) return;
    s.act[S::kThrottleLever] = s.cmd[S::kThrottleLever] = throttle = lever;
    // Two straight lines that meet at lever 0.77, where both give about 50.0; lever 0 gives 0 and
    // lever 1 gives 100. Change one slope alone and the power jumps at the joint.
    s.x[S::kPower] = lever <= 0.77f ? 64.94f * lever : 217.38f * lever - 117.38f;
}

void AircraftFlightModel::setCommandedVelocity(intptr_t, const Vec3& v) { commandedVelocity = Vec3(v.y, v.x, v.z); }

// A negative result asks for more than 1 g, a positive one for less. Asking for 0 g with
// loadFactorMin -3 at 150 m/s gives -1 / -4 * 150 / 300 = 0.125.
float AircraftFlightModel::stickForLoadFactor(float speed, float n) {
    const S& s = *state_;
    const AeroTables& t = *tables_;
    // A table limit of exactly 1 g leaves no range to scale into: neutral stick.
    if (n < 1.0f) {
        const float range = t.loadFactorMin - 1.0f;
        return range != 0.0f ? (n - 1.0f) / range * speed * 0.003333333f : 0.0f;
    }
    const float range = t.loadFactorMax - 1.0f;
    if (range == 0.0f) return 0.0f;
    // Above 128.6 m/s the answer is the plain share of the range: 5 g of a 9 g limit gives -4 / 8
    // = -0.5. Below it the share shrinks with the angle of attack left before the table's limit:
    // at half that limit the same request gives -0.25, at the limit 0.
    if (speed > 128.6f) return -(n - 1.0f) / range;
    const float alphaMax = tables_->lookup(6, s.mach, s.x[S::kHeight] * kFeet);
    const float margin = alphaMax != 0.0f ? 1.0f - s.x[S::kAlpha] / alphaMax : 1.0f;
    return -margin * (n - 1.0f) / range;
}

// swapAxes is its own inverse, so it serves on both sides of the rotation. The result is complete
// before world is written, so both arguments may be the same vector.
void AircraftFlightModel::bodyToWorld(const Vec3& body, Vec3& world) {
    world = swapAxes(Matrix3::transformTransposed(state_->attitudeMatrix, swapAxes(body)));
}

void AircraftFlightModel::worldToBody(const Vec3& world, Vec3& body) {
    body = swapAxes(Matrix3::transform(state_->attitudeMatrix, swapAxes(world)));
}

void AircraftFlightModel::flightPathPose(Pose& out, intptr_t) {
    const S& s = *state_;
    out = Pose(Vec3(s.x[S::kEast], s.x[S::kNorth], s.x[S::kHeight]),
               EulerAngles(Angle(s.euler[1] - s.x[S::kAlpha]), Angle(s.euler[0]), Angle(s.euler[2] - s.x[S::kBeta])));
}

float AircraftFlightModel::powerSetting(intptr_t) { return state_->x[S::kPower]; }

void AircraftFlightModel::eulerAngles(intptr_t, Vec3& out) {
    out = Vec3(state_->euler[0], state_->euler[1], state_->euler[2]);
}

void AircraftFlightModel::bodyRates(intptr_t, Vec3& out) {
    const S& s = *state_;
    out = Vec3(s.x[S::kP], s.x[S::kQ], s.x[S::kR]);
}

void AircraftFlightModel::setGeodeticPosition(double latitude, double longitude, float height) {
    S& s = *state_;
    s.geo[0] = latitude;
    s.geo[1] = longitude;
    // Stored as the distance from the Earth's centre, in double: at 6.4 million metres a float
    // steps by half a metre. geodeticPosition subtracts the radius before narrowing for the same
    // reason.
    s.geo[2] = double(height) + FlightModelState::kEarthRadius;
}

void AircraftFlightModel::geodeticPosition(double& latitude, double& longitude, float& height) {
    const S& s = *state_;
    latitude = s.geo[0];
    longitude = s.geo[1];
    height = float(s.geo[2] - FlightModelState::kEarthRadius);
}

void AircraftFlightModel::setGearContactHeight(float height) {
    if (!heavyAircraft()) return;
    for (int k = 0; k < 3; ++k) state_->gearPoint[k] = Vec3(tables_->gearPoints[k][0], tables_->gearPoints[k][1], height);
}

// Reports the change from no contact to contact once: the call stores the flag it has just
// compared, so asking again for the same leg during that contact answers false.
bool AircraftFlightModel::touchdown(int leg) {
    const bool now = state_->gearContact[leg];
    const bool fresh = now && !lastGearContact[leg];
    lastGearContact[leg] = now;
    return fresh;
}

Vec3 AircraftFlightModel::contactPosition(int leg) const {
    const S& s = *state_;
    // gearOffset is North, East, Down, hence o.y on East and the minus on o.z. detectGroundContact
    // refreshes it only within 20 m of the terrain; higher up the last offsets are still there.
    const Vec3& o = s.gearOffset[leg];
    return Vec3(s.x[S::kEast] + o.y, s.x[S::kNorth] + o.x, s.x[S::kHeight] - o.z);
}

void AircraftFlightModel::collapseGear(int leg) {
    if (leg < 0 || leg > 2) return;
    S& s = *state_;
    // Legs 0 to 2 are channels 18 to 20. With effectiveness 0, resetActuators leaves the channel
    // at the 0 written here, which is below the extension detectGroundContact asks for, so the leg
    // reports no contact while it stays there.
    const int channel = S::kNoseGear + leg;
    s.act[channel] = s.cmd[channel] = 0.0f;
    s.dact0[channel] = s.dact1[channel] = s.dact2[channel] = 0.0f;
    s.effectiveness[channel] = 0.0f;
    s.gearContact[leg] = false;
}
