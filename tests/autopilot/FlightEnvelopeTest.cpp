// The flight envelope of the sample aircraft under the autopilot: each holds a height and a
// speed at 150 m/s, 250 m/s and its top speed, at 1000, 5000 and 10000 m. The nine flights of
// an aircraft fly side by side in one session (no drawing, the frame loop on the virtual clock).
// The F22 and TU22 have no tables of their own and fly the "default" ones.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "autopilot/ChangeAlt.h"
#include "tests/autopilot/AutopilotTestSupport.h"
#include "tests/flightmodel/FlightModelTestSupport.h"

namespace {

using S = FlightModelState;

struct EnvelopeCase {
    int type;
    const char* name;
    float topSpeed;  // m/s: held at every height of the table
};

class FlightEnvelope : public ::testing::TestWithParam<EnvelopeCase> {};

TEST_P(FlightEnvelope, HoldsHeightAndSpeedAcrossTheEnvelope) {
    const EnvelopeCase c = GetParam();
    const float heights[] = {1000.0f, 5000.0f, 10000.0f};
    const float speeds[] = {150.0f, 250.0f, c.topSpeed};
    struct Flight {
        CEntity* entity;
        float height, speed;
        std::unique_ptr<ChangeAlt> hold;
        float lowest, highest, slowest, fastest;
        bool finite = true;
    };
    aptest::Session s;
    std::vector<Flight> flights;
    int sequence = 1;
    for (float h : heights)
        for (float v : speeds) {
            // Twenty kilometres apart: the flights never meet.
            const Vec3 at(100000.0f + 20000.0f * float(sequence), 150000.0f, h);
            CEntity* e = s.fly(c.type, at, 0.0f, 200.0f, sequence++);
            AircraftFlightModel& fm = aptest::modelOf(e);
            fm.state().x[S::kAirspeed] = v;  // starts are capped at 205 m/s
            ASSERT_TRUE(fmtest::trimLevelFlight(fm, s.now())) << c.name << " at " << h << " m, " << v << " m/s";
            auto hold = std::make_unique<ChangeAlt>();
            hold->initWithPose(s.now(), e->motion(), Pose(at, EulerAngles()), nullptr, nullptr);
            hold->start(s.now());
            flights.push_back(Flight{e, h, v, std::move(hold), h, h, v, v});
        }
    // The first 30 s settle the speed law's trim; then each must hold its height and speed.
    const double start = s.now();
    s.run(120.0, [&] {
        const bool settled = s.now() - start >= 30.0;
        for (Flight& f : flights) {
            const AircraftFlightModel& fm = aptest::modelOf(f.entity);
            for (float x : fm.state().x) f.finite = f.finite && std::isfinite(x);
            if (!settled) continue;
            const float h = fm.state().x[S::kHeight], v = fm.state().x[S::kAirspeed];
            f.lowest = std::fmin(f.lowest, h);
            f.highest = std::fmax(f.highest, h);
            f.slowest = std::fmin(f.slowest, v);
            f.fastest = std::fmax(f.fastest, v);
        }
    });
    for (const Flight& f : flights) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(int(f.height)) + " m, " +
                     std::to_string(int(f.speed)) + " m/s");
        EXPECT_TRUE(f.finite);
        EXPECT_GT(f.lowest, f.height - 100.0f);
        EXPECT_LT(f.highest, f.height + 100.0f);
        EXPECT_GT(f.slowest, f.speed - 5.0f);
        EXPECT_LT(f.fastest, f.speed + 5.0f);
    }
    flights.clear();  // the loops' rings go before the session
}

INSTANTIATE_TEST_SUITE_P(SampleAircraft, FlightEnvelope,
                         ::testing::Values(EnvelopeCase{110, "F15", 380.0f}, EnvelopeCase{100, "F16", 420.0f},
                                           EnvelopeCase{216, "F22", 390.0f}, EnvelopeCase{120, "F4", 320.0f},
                                           EnvelopeCase{150, "Mig21", 310.0f}, EnvelopeCase{180, "Mig29", 410.0f},
                                           EnvelopeCase{211, "TU22", 390.0f}, EnvelopeCase{190, "Mirage", 300.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
