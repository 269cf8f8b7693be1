#pragma once
// The benchmarks' jet: generic tables written once into the working folder's Resource\MD\ (so
// no run tree is needed; plausible numbers exercise every routine) and a pilot that flies it.
#include <algorithm>
#include <cmath>

#include "flightmodel/AircraftFlightModel.h"
#include "platform/fs.h"

namespace benchjet {

using S = FlightModelState;
// The stick signs under which the pilot below raises the nose and rolls into its bank.
constexpr float kPitchSign = -1.0f;
constexpr float kRollSign = 1.0f;

inline void writeTables() {
    static bool done = false;
    if (done) return;
    done = true;
    AtkFile f;
    f.wingSpan = 32;
    f.meanChord = 11;
    f.wingArea = 300;
    f.loadFactorMax = 9;
    f.loadFactorMin = -3;
    f.massData[3] = 26000;
    f.massData[8] = 10000;
    f.massData[9] = 56000;
    f.massData[10] = 64000;
    f.massData[11] = 1000;
    f.fuelWeight = 16000;
    f.engineKind = 1;
    f.enginePoints = {{-4.0f, 0.0f, 0.0f}};
    f.fuelFlowFactor = 4;
    f.elevatorUpLimit = f.elevatorDownLimit = 0.436f;
    f.aileronUpLimit = f.aileronDownLimit = f.channel6Limit = 0.375f;
    f.rudderLimit = 0.524f;
    f.flapsMax = 0.349f;
    f.mainGearDown = f.noseGearDown = 1.5708f;
    f.actuatorTimeConstant = 0.05f;
    const float gains[10] = {1, 1, 1, 0.25f, 0.05f, 0.5f, 0.45f, 0.375f, 0.524f, 0};
    for (int i = 0; i < 10; ++i) f.sasGains[i] = gains[i];
    const float gear[3][3] = {{1.75f, 0, 1.2f}, {-0.35f, -0.6f, 1.2f}, {-0.35f, 0.6f, 1.2f}};
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 3; ++c) f.gearPoints[k][c] = gear[k][c];
    for (int i = 0; i < 9; ++i) {
        f.altitudeBreakpoints[i] = float(i / 3) * 30000.0f;
        f.machBreakpoints[i] = 0.6f + 0.5f * float(i % 3);
    }
    const struct { int k; float v; } values[] = {
        {0, 0.05f}, {1, 4.3f}, {2, 0.008f}, {6, 0.38f}, {7, 0.02f}, {8, 0.35f}, {10, -0.9f}, {12, 0.5f},
        {13, 0.0025f}, {17, -0.08f}, {18, -0.35f}, {19, 0.1f}, {21, -0.0012f}, {22, -0.0004f}, {25, -1.1f},
        {26, -3}, {27, -10}, {28, -0.015f}, {30, 0.12f}, {31, -0.03f}, {32, -0.3f}, {33, -0.0012f},
        {37, 0.35f}, {38, 29000}, {39, 17000}, {40, 1000}};
    for (const auto& v : values)
        for (int i = 0; i < 9; ++i) f.tables[v.k][i] = v.v * (v.k >= 38 ? 1.0f - 0.3f * float(i / 3) : 1.0f);
    plat::fs::makeDirs("Resource/MD");
    plat::fs::writeFileAtomic("Resource/MD/BenchJet.atk", encodeAtk(f));
}

// A pilot's hands through the stick and throttle: cruise, a climb of 1,000 m, turns either
// way at 30 degrees of bank and a descent back, repeated every 240 s; each aircraft starts
// the programme at another point.
inline void fly(AircraftFlightModel& fm, int index, double t) {
    const FlightModelState& s = fm.state();
    const double phase = std::fmod(t + 40.0 * index, 240.0);
    const float targetHeight = 3000.0f + (phase >= 60.0 && phase < 180.0 ? 1000.0f : 0.0f);
    const float bank = phase >= 90.0 && phase < 130.0 ? 0.52f : phase >= 130.0 && phase < 170.0 ? -0.52f : 0.0f;
    const float climbRate = std::clamp((targetHeight - s.x[S::kHeight]) * 0.05f, -20.0f, 20.0f);
    const float verticalSpeed = s.x[S::kAirspeed] * std::sin(s.euler[1]);
    const float pitch = std::clamp(kPitchSign * (0.02f * (climbRate - verticalSpeed) - 0.3f * s.x[S::kQ]), -1.0f, 1.0f);
    const float roll = std::clamp(kRollSign * (1.5f * (bank - s.euler[0]) - 0.3f * s.x[S::kP]), -1.0f, 1.0f);
    fm.handleInput(1, pitch, roll, 0, 0, nullptr);
    const float throttle = std::clamp(0.7f + 0.01f * (220.0f - s.x[S::kAirspeed]), 0.2f, 1.0f);
    fm.handleInput(2, throttle, 0, 0, 0, nullptr);
}


// Still flying: above 100 m and below 600 m/s.
inline bool airborne(const AircraftFlightModel& fm) {
    return fm.state().x[S::kHeight] > 100.0f && fm.state().x[S::kAirspeed] < 600.0f;
}

}  // namespace benchjet
