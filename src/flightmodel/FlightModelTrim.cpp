// Trimming an aircraft that starts in the air: the pitch trim and the throttle that hold its
// height and speed with the controls at rest, found by flying the model a while under two
// slow integral laws and then putting it back where and when it started.
#include <algorithm>
#include <cmath>

#include "flightmodel/AircraftFlightModel.h"

namespace {
constexpr float kStep = 0.05f;
constexpr int kSettleSteps = 3600;  // 180 s of flight
// Stick from climb rate (per m/s) and height error (per m); trim from stick (per s); lever from
// speed error, integral (per m/s s) and proportional (per m/s).
constexpr float ka = 0.02f, kb = 0.002f, kd = 2.0f, kc = 0.005f, kp = 0.02f;
}  // namespace

bool AircraftFlightModel::trimLevelFlight(double time) {
    using S = FlightModelState;
    S& s = *state_;
    if (!tablesBound() || s.onGround || !(s.x[S::kAirspeed] > 50.0f)) return false;
    const float height = s.x[S::kHeight], speed = s.x[S::kAirspeed];
    const float north = s.x[S::kNorth], east = s.x[S::kEast];
    double geo[3];
    std::copy(s.geo, s.geo + 3, geo);
    const bool logging = debugEnabled;
    debugEnabled = false;
    rollStick = pitchStick = pedals = 0.0f;
    float t = float(time), lastHeight = height, climb = 0.0f;
    float lever = s.cmd[S::kThrottleLever], leverBase = lever;
    double meanTrim = 0.0, meanLever = 0.0;
    int samples = 0;
    for (int i = 0; i < kSettleSteps; ++i) {
        t += kStep;
        updateAeroForces(t);
        updateMoments(t);
        translationalDerivatives();
        engineRate();
        rotationalDerivatives();
        kinematicDerivatives();
        integrate(t);
        climb = (s.x[S::kHeight] - lastHeight) / kStep;
        lastHeight = s.x[S::kHeight];
        // The stick holds the height (the stability augmentation damps the pitch); the trim
        // slowly takes its place, so that at the end the stick is at rest.
        pitchStick = std::clamp(ka * climb + kb * (s.x[S::kHeight] - height), -0.3f, 0.3f);
        s.startTrim += kStep * kd * pitchStick;
        // The engine lags the lever: an integral with a proportional part keeps it from hunting.
        const float error = s.x[S::kAirspeed] - speed;
        leverBase = std::clamp(leverBase - kStep * kc * error, 0.0f, 1.0f);
        lever = std::clamp(leverBase - kp * error, 0.0f, 1.0f);
        // What is kept: the means of the last part of the settle.
        if (i >= kSettleSteps / 2) {
            meanTrim += s.startTrim;
            meanLever += lever;
            ++samples;
        }
        s.cmd[S::kThrottleLever] = lever;
    }
    pitchStick = 0.0f;
    const bool settled = std::fabs(climb) < 0.5f && std::fabs(s.x[S::kAirspeed] - speed) < 2.0f &&
                         std::fabs(s.x[S::kHeight] - height) < 30.0f;
    // Unsettled, the means of the second half are a better guess than the last values.
    if (!settled && samples > 0) {
        s.startTrim = float(meanTrim / samples);
        lever = float(meanLever / samples);
    }
    s.act[S::kThrottleLever] = s.cmd[S::kThrottleLever] = throttle = lever;
    // Back to the start point and time, with the trimmed attitude, rates, speed and power.
    s.x[S::kNorth] = north;
    s.x[S::kEast] = east;
    s.x[S::kHeight] = height;
    std::copy(geo, geo + 3, s.geo);
    aeroTime = ratesTime = positionTime = float(time);
    s.actuatorTime = time;
    std::copy(s.x, s.x + S::kStateSize, lastGoodState_);
    debugEnabled = logging;
    return settled;
}
