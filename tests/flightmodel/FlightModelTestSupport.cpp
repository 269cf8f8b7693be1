/*
 * Turns text descriptions of aircraft into table sets, steps a flight model through time and
 * solves for steady level flight. The global environment encodes what sampleFile() returns to disk
 * before the first test runs, and syntheticFile() overwrites part of the default set with known
 * numbers. trimLevelFlight() searches by writing candidates straight into the model's state, then
 * passes the solution through the normal control inputs, so that a FlightDriver can carry on from
 * there.
 */
#include "tests/flightmodel/FlightModelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "platform/dbg.h"
#include "platform/fs.h"
#include "tools/atkgen/AtkText.h"

namespace fmtest {

namespace {

const std::string kDescriptions = std::string(VEXA_SOURCE_DIR) + "/data/aircraft/";

std::string readText(const std::string& path) {
    std::string text;
    if (!plat::fs::readFile(path, text)) throw std::runtime_error("cannot read " + path);
    return text;
}

// The sample tables in this test's own run folder, where ".\Resource\MD\" points.
class SampleTables : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(plat::fs::makeDirs("Resource/MD"));
        for (const std::string& name : sampleNames())
            ASSERT_TRUE(plat::fs::writeFileAtomic("Resource/MD/" + name + ".atk", encodeAtk(sampleFile(name))));
    }
};
::testing::Environment* const kSampleTables = ::testing::AddGlobalTestEnvironment(new SampleTables);

}  // namespace

// Cutting four characters drops ".air". The list includes "default", which sampleFile() therefore
// has to accept as a name too.
std::vector<std::string> sampleNames() {
    std::vector<std::string> names;
    for (const std::string& f : plat::fs::findFiles(kDescriptions + "*.air")) names.push_back(f.substr(0, f.size() - 4));
    return names;
}

AtkFile sampleFile(const std::string& name) {
    AtkFile file;
    std::string error;
    if (!parseAtkText(readText(kDescriptions + "default.air"), file, error)) throw std::runtime_error(error);
    // The second parse writes into the same AtkFile, so what the named description leaves out
    // keeps its default. "default" itself is parsed once.
    if (name != "default" && !parseAtkText(readText(kDescriptions + name + ".air"), file, error))
        throw std::runtime_error(name + ": " + error);
    return file;
}

// The nine knots are flattened as 3 * i + j, with altitude by row and Mach by column. Table 2 at
// row 1, column 2 is entry 5: altitude 20000, Mach 2.0, value 2 + 10 + 2 = 14.
AtkFile syntheticFile(int engines) {
    AtkFile f = sampleFile("default");
    f.enginePoints.assign(size_t(engines), {0.0f, 0.0f, 0.0f});
    const float altitudes[9] = {0, 0, 0, 20000, 20000, 20000, 40000, 40000, 40000};
    const float machs[9] = {0.2f, 1.0f, 2.0f, 0.2f, 1.0f, 2.0f, 0.2f, 1.0f, 2.0f};
    for (int i = 0; i < 9; ++i) {
        f.altitudeBreakpoints[i] = altitudes[i];
        f.machBreakpoints[i] = machs[i];
    }
    for (int k = 0; k < AtkFile::kTableCount; ++k)
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) f.tables[k][3 * i + j] = float(k + 10 * i + j);
    return f;
}

AeroTables loadedTables(const AtkFile& file) {
    AeroTables t;
    t.assign(file);
    return t;
}

LogCapture::LogCapture() {
    plat::dbg::setSink([this](const char* text) { lines_.emplace_back(text); });
}
// The sink holds this object's address, so it is replaced before lines_ is destroyed.
LogCapture::~LogCapture() { plat::dbg::setSink({}); }
bool LogCapture::contains(const std::string& text) const {
    for (const std::string& l : lines_)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

void FlightDriver::frame(double dt) {
    const double t = time_ + dt;
    // Runs the events due by the new time before the one integration; the 1e-9 absorbs rounding in
    // the summed times. From 0 with 1/60 s frames, the first frame runs the event at 0 and the
    // third the one at 0.05. A longer frame runs several events in a row.
    while (nextEvent_ <= t + 1e-9) {
        const float at = float(nextEvent_);
        fm_.updateAeroForces(at);
        fm_.updateMoments(at);
        if (fm_.impactPending) fm_.impactResponse();
        fm_.translationalDerivatives();
        fm_.engineRate();
        fm_.rotationalDerivatives();
        nextEvent_ += 0.05;
    }
    fm_.kinematicDerivatives();
    fm_.integrate(float(t));
    fm_.setTerrainHeight(terrain_);
    time_ = t;
}

void FlightDriver::run(double seconds, double dt) {
    const int frames = int(std::lround(seconds / dt));
    for (int i = 0; i < frames; ++i) frame(dt);
}

namespace {

using S = FlightModelState;

// Two straight lines that meet near lever 0.77 and power 50; lever 1 gives 100. leverFor() inverts
// them, splitting at power 50 instead.
float powerTarget(float lever) { return lever <= 0.77f ? 64.94f * lever : 217.38f * lever - 117.38f; }
float leverFor(float power) { return power <= 50.0f ? power / 64.94f : (power + 117.38f) / 217.38f; }

// The stick value whose shaped output is `out`.
float stickFor(float out) {
    // Bisection works because the shaping curve rises steadily from -1 to 1. For out = 0.2 it
    // closes in on 0.5, as 0.5 * (0.8 * 0.25 + 0.2) = 0.2. A value outside that range ends at the
    // nearer stop.
    float lo = -1.0f, hi = 1.0f;
    for (int i = 0; i < 60; ++i) {
        const float mid = 0.5f * (lo + hi);
        if (mid * (0.8f * mid * mid + 0.2f) < out) lo = mid; else hi = mid;
    }
    return 0.5f * (lo + hi);
}

struct Residual {
    float vertical, axial, pitch;
};

}  // namespace

// Newton's method on angle of attack, elevator and throttle, with a Jacobian from forward
// differences. Speed and yaw are read once and held. After a false return the state holds the last
// candidate tried, not the values it had before.
bool trimLevelFlight(AircraftFlightModel& fm, double time) {
    S& s = fm.state();
    const AeroTables& t = *fm.tables();
    const bool propeller = t.engineKind == 2;
    const float speed = s.x[S::kAirspeed];
    const float yaw = s.euler[2];
    // Pounds to newtons: 11000 becomes about 48900.
    const float weight = (s.payloadWeight + s.x[S::kWeight]) * 0.45359f * 9.81f;
    const float* k = s.sasGains;
    const bool augmented = speed > 50.0f;

    auto evaluate = [&](float alpha, float de, float throttle) {
        s.x[S::kAlpha] = alpha;
        s.x[S::kBeta] = 0.0f;
        s.x[S::kU] = speed * std::cos(alpha);
        s.x[S::kV] = 0.0f;
        s.x[S::kW] = speed * std::sin(alpha);
        s.x[S::kP] = s.x[S::kQ] = s.x[S::kR] = 0.0f;
        s.dx0[S::kAlpha] = 0.0f;
        // The quaternion of zero roll, the given yaw and a pitch equal to alpha. With pitch equal
        // to alpha the flight path is level.
        s.x[S::kQ0] = std::cos(0.5f * alpha) * std::cos(0.5f * yaw);
        s.x[S::kQ1] = -std::sin(0.5f * alpha) * std::sin(0.5f * yaw);
        s.x[S::kQ2] = std::sin(0.5f * alpha) * std::cos(0.5f * yaw);
        s.x[S::kQ3] = std::cos(0.5f * alpha) * std::sin(0.5f * yaw);
        s.updateAttitude();
        s.act[S::kElevatorLeft] = s.act[S::kElevatorRight] = de;
        if (propeller) {
            s.act[S::kThrottleLever] = throttle;
            // Engine speed has its own dynamics, so 3000 steps of 0.01 let it settle for this
            // lever before the forces are read.
            for (int i = 0; i < 3000; ++i) {
                fm.propEngine();
                s.x[S::kEngineSpeed] += s.dx0[S::kEngineSpeed] * 0.01f;
            }
        } else {
            s.x[S::kPower] = throttle;
        }
        fm.detectStall();
        fm.updateAeroForces(float(time));
        fm.updateMoments(float(time));
        return Residual{fm.lift - fm.totalForce.z - weight, fm.totalForce.x - fm.drag,
                        (fm.aeroMoment.y + fm.otherMoment.y) / (fm.dynamicPressureArea + 1.0f)};
    };

    float x[3] = {0.05f, 0.0f, propeller ? 0.6f : 30.0f};
    const float step[3] = {1e-3f, 1e-3f, propeller ? 1e-3f : 0.05f};
    for (int iter = 0; iter < 40; ++iter) {
        const Residual r0 = evaluate(x[0], x[1], x[2]);
        float f0[3] = {r0.vertical, r0.axial, r0.pitch};
        if (std::fabs(f0[0]) < 1e-3f * weight && std::fabs(f0[1]) < 1e-3f * weight && std::fabs(f0[2]) < 1e-5f) break;
        float j[3][3];
        for (int c = 0; c < 3; ++c) {
            float xp[3] = {x[0], x[1], x[2]};
            xp[c] += step[c];
            const Residual r = evaluate(xp[0], xp[1], xp[2]);
            const float fp[3] = {r.vertical, r.axial, r.pitch};
            for (int row = 0; row < 3; ++row) j[row][c] = (fp[row] - f0[row]) / step[c];
        }
        // Solve J d = -f by Cramer's rule.
        auto det3 = [](float m[3][3]) {
            return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                   m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
        };
        const float d = det3(j);
        if (d == 0.0f || !std::isfinite(d)) return false;
        float delta[3];
        for (int c = 0; c < 3; ++c) {
            float m[3][3];
            for (int row = 0; row < 3; ++row)
                for (int col = 0; col < 3; ++col) m[row][col] = col == c ? -f0[row] : j[row][col];
            delta[c] = det3(m) / d;
        }
        for (int c = 0; c < 3; ++c) x[c] += delta[c];
        // Only the throttle is clamped. If level flight needs more than full power, the residual
        // stays large and the check after the loop rejects it.
        x[2] = propeller ? std::fmax(0.0f, std::fmin(1.0f, x[2])) : std::fmax(0.0f, std::fmin(100.0f, x[2]));
    }
    // Evaluated again because the loop may end right after a step, with the state still at a
    // perturbed point.
    const Residual r = evaluate(x[0], x[1], x[2]);
    if (std::fabs(r.vertical) > 0.01f * weight || std::fabs(r.axial) > 0.01f * weight || std::fabs(r.pitch) > 1e-3f)
        return false;
    // Written as a negation so that a NaN angle is rejected as well.
    if (!(x[0] > -0.2f && x[0] < s.coefficients.coef[6])) return false;

    // Hold the found controls: the stick that commands the elevator, the lever of the power.
    const float pitchCommand = augmented ? x[1] / (k[0] * k[6]) : x[1];
    fm.handleInput(1, stickFor(pitchCommand), 0.0f, 0, 0, nullptr);
    const float lever = propeller ? x[2] : leverFor(x[2]);
    fm.handleInput(2, lever, 0.0f, 0, 0, nullptr);
    if (!propeller && std::fabs(powerTarget(lever) - x[2]) > 0.01f) return false;
    fm.updateControlSurfaces(time);
    s.resetActuators(time);
    // Clears the derivatives left by the search, so the first integration does not carry them on;
    // the kinematic ones are then computed afresh.
    for (int i = 0; i < S::kStateSize; ++i) s.dx0[i] = s.dx1[i] = s.dx2[i] = 0.0f;
    fm.kinematicDerivatives();
    return true;
}

}  // namespace fmtest
