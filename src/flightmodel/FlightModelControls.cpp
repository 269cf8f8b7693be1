// Control inputs, stability augmentation and the actuator channels.
#include <cmath>
#include <cstring>

#include "flightmodel/AircraftFlightModel.h"
#include "platform/crt.h"

namespace {

using S = FlightModelState;
constexpr float kMaxActuatorRate = 1.57f;
constexpr float kBrakesOn = 1.5707964f;
constexpr float kDegreesToRadians = 0.017453292f;

float clampTo(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
// Softens the stick around the centre and keeps the sign: 0.5 gives 0.5 * (0.2 + 0.2) = 0.2, while
// 1 stays 1. The argument is not clamped after the sensitivity factor, so a sensitivity above 1
// can give results above 1.
float shaped(float g) { return g * (0.8f * g * g + 0.2f); }
float uniformRandom() { return float(plat::crt::rand()) / float(plat::crt::kRandMax); }

}  // namespace

// Steering is full up to a speed of 20, fades linearly and is zero above 40; at 30 half remains.
// The factor 0.05 makes the pieces meet at 20, since (40 - 20) * 0.05 = 1. Roll stick and pedals
// both write this one command, so the latest input wins.
void AircraftFlightModel::nosewheelCommand(float input) {
    S& s = *state_;
    const float speed = s.x[S::kAirspeed];
    const float gain = tables_->noseWheelSteering;
    float c;
    if (speed > 40.0f)
        c = 0.0f;
    else if (speed > 20.0f)
        c = input * gain * (40.0f - speed) * -0.05f;
    else
        c = -(input * gain);
    s.cmd[S::kNoseWheelSteering] = c;
}

// Most inputs only set commands, which stepActuators later turns into positions. Stick and pedal
// values wait in rollStick, pitchStick and pedals until surfaceCommands reads them. Without tables
// there are no limits or gains to scale by, so every input is ignored.
void AircraftFlightModel::handleInput(int type, float value, float value2, int32_t stateValue, int32_t index,
                                      const void* target) {
    if (tables_ == nullptr) return;
    S& s = *state_;
    const AeroTables& t = *tables_;
    const bool on = stateValue != 0;
    // The lever is clamped first and then scaled by the damage limit, so a full lever under a
    // limit of 0.77 commands 0.77. A positive lever also starts a stopped engine, but a zero lever
    // does not stop a running one; input 27 does that.
    auto applyThrottle = [&](float o) {
        o = clampTo(o, 0.0f, 1.0f);
        throttle = o * throttleLimit;
        if (!s.engineRunning && o > 0.0f) s.engineRunning = true;
        s.cmd[S::kThrottleLever] = throttle;
    };
    switch (type) {
    case 1: {
        const float x = clampTo(value, -1.0f, 1.0f), y = clampTo(value2, -1.0f, 1.0f);
        pitchStick = shaped(x * stickSensitivity);
        rollStick = shaped(-y * stickSensitivity);
        nosewheelCommand(rollStick);
        break;
    }
    case 2: applyThrottle(value); break;
    case 3: applyThrottle(std::fmin(s.act[S::kThrottleLever] + 0.0925f, 1.0f)); break;
    case 4: applyThrottle(std::fmax(s.act[S::kThrottleLever] - 0.0925f, 0.0f)); break;
    case 5:
        pedals = shaped(-clampTo(value, -1.0f, 1.0f) * stickSensitivity);
        nosewheelCommand(pedals);
        break;
    case 6:
        s.cmd[S::kFlaps] = on ? t.flapsMax : 0.0f;
        reloadTables();
        break;
    case 7:
        if (!t.fixedGear) {
            s.cmd[S::kMainGearA] = s.cmd[S::kMainGearB] = on ? t.mainGearDown : 0.0f;
            s.cmd[S::kNoseGear] = on ? t.noseGearDown : 0.0f;
        }
        break;
    case 8: s.cmd[S::kSpeedBrake] = on ? t.speedBrakeMax : 0.0f; break;
    case 9: s.cmd[S::kBrakeLeft] = s.cmd[S::kBrakeRight] = on ? kBrakesOn : 0.0f; break;
    case 12:
        if (!heavyAircraft()) loadStores(static_cast<const StoreStationRecord*>(target));
        break;
    case 14: damage(stateValue); break;
    case 20:
        s.storesWeight = value * 2.2046342f;
        s.x[S::kWeight] = s.storesWeight + s.baseWeight;
        break;
    case 21: {
        // The float field carries an integer's bit pattern here, not a numeric value. Copying the
        // bytes recovers it without breaking the aliasing rules; a plain cast would convert the
        // number instead.
        int32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        s.storesTotal = float(bits);
        break;
    }
    case 25:
        if (aircraftType_ == 120 || aircraftType_ == 130 || aircraftType_ == 160 || aircraftType_ == 180 ||
            aircraftType_ == 190 || aircraftType_ == 200 || aircraftType_ == 215) {
            // The first input goes to state 2 on the ground or 1 in the air. A second moves 2 on
            // to 3; states 1 and 3 ignore further inputs here.
            if (s.chuteState == 0)
                s.chuteState = s.onGround ? 2 : 1;
            else if (s.chuteState == 2)
                s.chuteState = 3;
        }
        break;
    case 26:
        // Overwrites the weight state without storesWeight, which input 20 adds on top of
        // baseWeight. Input 26 therefore belongs before input 20.
        s.baseWeight = s.x[S::kWeight] = heavyAircraft() ? 7000.0f : value;
        break;
    case 27: s.engineRunning = on; break;
    case 28: s.cmd[S::kChannel16] = on ? 0.87266463f : 0.0f; break;
    case 29:
        if (on) {
            s.cmd[S::kChannel17] = 0.0f;
            // Amplitude of the random shake stepActuators adds to this channel: an index of 10
            // gives about 0.175 rad either way.
            s.hookShake = float(index) * kDegreesToRadians;
        } else {
            s.cmd[S::kChannel17] = -0.34906584f;
            s.hookShake = 0.0f;
        }
        break;
    case 30:
        s.cmd[S::kDoorA1] = on ? t.doorOpenA : 0.0f;
        s.cmd[S::kDoorB1] = on ? t.doorOpenB : 0.0f;
        break;
    case 31:
        s.cmd[S::kDoorA2] = on ? t.doorOpenA : 0.0f;
        s.cmd[S::kDoorB2] = on ? t.doorOpenB : 0.0f;
        break;
    case 32: s.cmd[S::kChannel15] = on ? t.channel15Open : 0.0f; break;
    case 35:
        // A trim beyond a quarter of the elevator travel is ignored, not clamped, and the previous
        // trim stays. With both limits at 0.4 the accepted range is -0.1 to 0.1.
        if (-0.25f * t.elevatorDownLimit <= value && value <= 0.25f * t.elevatorUpLimit) s.trim = value;
        break;
    default: break;
    }
}

// Rebuilds store weights, drags, balance points and inertia from nothing, so repeated loadings do
// not add up. A null pointer leaves the aircraft without stores, with the payload equal to the
// fuel weight. Otherwise the caller must supply all eleven records.
void AircraftFlightModel::loadStores(const StoreStationRecord* stations) {
    S& s = *state_;
    storeWeightA = storeWeightB = 0.0f;
    storeDragLeft = storeDragRight = storeDragCentre = 0.0f;
    storePointLeft = storePointRight = Vec3();
    s.payloadWeight = tables_->fuelWeight;
    s.storesTotal = 0.0f;
    // A new loading replaces the old one, its inertia included.
    for (float& i : s.storeInertia) i = 0.0f;
    if (stations == nullptr) return;
    // Turns pounds times square metres into slug square feet: pounds to kilograms, metres to feet
    // twice, then kilograms to slugs, about 0.3346 in all.
    constexpr float kInertiaFactor = 0.45359f * 3.28084f * 3.28084f * 0.06852178f;
    for (int i = 0; i < kStoreStations; ++i) {
        const StoreStationRecord& st = stations[i];
        const float w = float(st.itemCount) * st.itemWeight;
        // This kind is left out of the two totals but still counts in the side weights and the
        // inertia below.
        if (st.storeKind != 670) {
            s.storesTotal += w;
            s.payloadWeight += w;
        }
        // Reorders the sim axes to forward, right, down and halves them: x 4, y 2, z -1 becomes
        // forward 1, right 2, down 0.5.
        const float fwd = st.y * 0.5f, lat = st.x * 0.5f, down = -st.z * 0.5f;
        if (lat < -0.0005f) {
            storeWeightA += w;
            storeDragLeft += st.itemDrag * 0.00005f;
            // Sums position times weight; the division after the loop turns it into a weighted
            // mean. 100 lb at -1 and 300 lb at -2 give -700 / 400 = -1.75. Stations within 0.0005
            // of the centreline belong to neither side.
            storePointLeft += Vec3(fwd, lat, down) * w;
        } else if (lat > 0.0005f) {
            storeWeightB += w;
            storeDragRight += st.itemDrag * 0.00005f;
            storePointRight += Vec3(fwd, lat, down) * w;
        } else {
            storeDragCentre += float(st.itemCount) * st.itemDrag * 0.00005f;
        }
        const float wi = w * kInertiaFactor;
        s.storeInertia[0] += wi * (down * down + lat * lat);
        s.storeInertia[1] += wi * (down * down + fwd * fwd);
        s.storeInertia[2] += wi * (fwd * fwd + lat * lat);
        s.storeInertia[3] += wi * fwd * down;
    }
    if (storeWeightA > 0.0f) storePointLeft = storePointLeft * (1.0f / storeWeightA);
    if (storeWeightB > 0.0f) storePointRight = storePointRight * (1.0f / storeWeightB);
    const float total = storeWeightA + storeWeightB + s.payloadWeight + s.x[S::kWeight];
    if (total != 0.0f) {
        // Moves both side points by the forward shift their own weight causes. With 500 lb per
        // side at 1.0 forward and a total of 10000, the offset is 0.1 and both points end at 0.9.
        const float offset = (storePointLeft.x * storeWeightA + storePointRight.x * storeWeightB) / total;
        storePointLeft.x -= offset;
        storePointRight.x -= offset;
    }
}

// Works by zeroing a channel's effectiveness, which nothing in this function restores. Integrated
// channels then get a zero rate and stop where they are once the rate history has run out, whereas
// throttle and brakes, being command times effectiveness, drop to zero at the next actuator step.
void AircraftFlightModel::damage(int kind) {
    S& s = *state_;
    auto freeze = [&](int channel) { s.effectiveness[channel] = 0.0f; };
    switch (kind) {
    case 1: freeze(S::kAileronLeft + (plat::crt::rand() & 1)); break;
    case 2: freeze(S::kElevatorLeft + (plat::crt::rand() & 1)); break;
    case 3: freeze(tables_->singleRudder ? int(S::kRudderA) : S::kRudderA + (plat::crt::rand() & 1)); break;
    case 4: freeze(S::kBrakeLeft + (plat::crt::rand() & 1)); break;
    // Picks one of three consecutive channels, so the gear channels must stay adjacent in the
    // enumeration, starting at kNoseGear. The two-way picks above likewise need their pairs
    // adjacent.
    case 5: freeze(S::kNoseGear + plat::crt::rand() % 3); break;
    case 6: freeze(S::kChannel15); break;
    case 7: freeze(S::kChannel17); break;
    case 8: freeze(S::kChannel16); break;
    case 11:
    case 12:
        throttleLimit = throttleLimitB = 0.77f;
        s.x[S::kPower] = 49.5f;
        break;
    case 14: s.stabilityAugmentation = false; break;
    case 15:
        for (int j = 0; j <= S::kThrottleLever; ++j) freeze(j);
        break;
    default: break;
    }
}

void AircraftFlightModel::surfaceCommands() {
    S& s = *state_;
    const float* k = s.sasGains;
    if (s.x[S::kAirspeed] > 50.0f && s.stabilityAugmentation && s.engineRunning) {
        const float roll = (k[4] * s.x[S::kP] + k[1] * rollStick) * k[7];
        const float pitch = (k[3] * s.x[S::kQ] + k[0] * pitchStick) * k[6];
        const float yaw = (k[5] * s.x[S::kR] + k[2] * pedals) * k[8];
        s.cmd[S::kAileronLeft] = s.cmd[S::kRollSurface] = roll;
        s.cmd[S::kAileronRight] = -roll;
        s.cmd[S::kElevatorLeft] = s.cmd[S::kElevatorRight] = pitch;
        s.cmd[S::kCanardA] = s.cmd[S::kCanardB] = k[9] * pitchStick;
        s.cmd[S::kRudderA] = s.cmd[S::kRudderB] = yaw;
        s.sasOutputs[0] = roll;
        s.sasOutputs[1] = pitch;
        s.sasOutputs[2] = yaw;
    } else {
        s.cmd[S::kAileronLeft] = s.cmd[S::kRollSurface] = rollStick;
        s.cmd[S::kAileronRight] = -rollStick;
        s.cmd[S::kElevatorLeft] = s.cmd[S::kElevatorRight] = pitchStick;
        s.cmd[S::kRudderA] = s.cmd[S::kRudderB] = pedals;
    }
}

// Moves each channel towards its command with a first-order lag, a rate limit and a three-point
// integration. Ailerons, elevators and rudders are integrated and then clamped, one group after
// another; the remaining lagged channels get all their rates first and are integrated together
// further down.
void AircraftFlightModel::stepActuators(double time) {
    S& s = *state_;
    const float k = s.actuatorRate;
    double span = time - s.actuatorTime;
    // Written as a negated test so that a NaN span also becomes zero. A time that runs backwards
    // moves nothing, and a gap above 0.5 s is cut, not caught up.
    if (!(span >= 0.0)) span = 0.0;
    if (span > 0.5) span = 0.5;
    const float h = float(span);
    auto integrateChannel = [&](int j) {
        // The weights 5, 8 and -1 over 12 add up to one, so a steady rate of 1 over 0.025 s moves
        // exactly 0.025. The history must shift oldest first, or dact2 would receive the newest
        // rate.
        s.act[j] += h / 12.0f * (5.0f * s.dact0[j] + 8.0f * s.dact1[j] - s.dact2[j]);
        s.dact2[j] = s.dact1[j];
        s.dact1[j] = s.dact0[j];
    };
    auto limitedRate = [&](int j, float rate) {
        s.dact0[j] = clampTo(rate, -kMaxActuatorRate, kMaxActuatorRate) * s.effectiveness[j];
    };

    for (int j = S::kAileronLeft; j <= S::kRudderB; ++j) {
        limitedRate(j, k * (s.cmd[j] - s.act[j]));
        integrateChannel(j);
    }
    const float* lim = s.limits;
    for (int j : {int(S::kAileronLeft), int(S::kAileronRight)}) s.act[j] = clampTo(s.act[j], -lim[3], lim[2]);
    // The trim acts per nominal sub-step of time, not per call: called once a frame, at
    // whatever rate the frames come, the same trim holds the same attitude.
    const float trimOffset = (s.trim + s.startTrim) * s.sasGains[6] * s.sasGains[0] * 0.1f * (h / AircraftFlightModel::kSubStep);
    for (int j : {int(S::kElevatorLeft), int(S::kElevatorRight)})
        s.act[j] = clampTo(s.act[j] + trimOffset, -lim[1], lim[0]);
    for (int j : {int(S::kRudderA), int(S::kRudderB)}) s.act[j] = clampTo(s.act[j], -lim[4], lim[4]);

    for (int j = S::kRollSurface; j <= S::kChannel21; ++j) {
        float rate = k * (s.cmd[j] - s.act[j]);
        // The noise is uniform with zero mean, between minus and plus hookShake, and the gain
        // drops to a quarter while it is active.
        if (j == S::kChannel17 && s.hookShake != 0.0f)
            rate = k * ((uniformRandom() - 0.5f) * s.hookShake * 2.0f + s.cmd[j] - s.act[j]) * 0.25f;
        limitedRate(j, rate);
    }
    // Uses its own fixed gain of 4 in place of the table's actuator rate.
    limitedRate(S::kNoseWheelSteering, 4.0f * (s.cmd[S::kNoseWheelSteering] - s.act[S::kNoseWheelSteering]));
    s.act[S::kRollSurface] = clampTo(s.act[S::kRollSurface], -lim[5], lim[5]);
    for (int j : {int(S::kCanardA), int(S::kCanardB)}) s.act[j] = clampTo(s.act[j], -lim[6], lim[6]);
    for (int j = S::kRollSurface; j <= S::kNoseWheelSteering; ++j) integrateChannel(j);
    // Throttle and brakes have no lag or rate limit: they take their command at once.
    for (int j = S::kThrottleLever; j <= S::kBrakeRight; ++j) s.act[j] = s.cmd[j] * s.effectiveness[j];
    s.actuatorTime = time;
}

void AircraftFlightModel::updateControlSurfaces(double time) {
    if (tables_ == nullptr) return;
    // Must come before the actuator step, so that the channels chase commands built from the
    // present stick and body rates.
    surfaceCommands();
    stepActuators(time);
}

void AircraftFlightModel::reloadTables() {
    // The tables are shared by every aircraft of the name and stay as loaded: a flaps input
    // refreshes this aircraft's copies of the per-aircraft constants only.
    S& s = *state_;
    const AeroTables& t = *tables_;
    // A zero time constant gives rate 0, which avoids the division and leaves channels driven by
    // this gain without any pull towards their command. A constant of 0.05 gives 20.
    s.actuatorRate = t.actuatorTimeConstant != 0.0f ? 1.0f / t.actuatorTimeConstant : 0.0f;
    std::memcpy(s.sasGains, t.sasGains, sizeof s.sasGains);
    s.stateConstant = t.stateConstant;
    // Aircraft types 211 to 213 keep the gear points already in their state.
    if (!heavyAircraft())
        for (int k = 0; k < 3; ++k) s.gearPoint[k] = Vec3(t.gearPoints[k][0], t.gearPoints[k][1], t.gearPoints[k][2]);
    s.coefficients.refresh(s.mach, s.x[S::kHeight]);
}
