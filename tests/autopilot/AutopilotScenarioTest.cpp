// The autopilot flying the sample F16 through the simulation's frame loop.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/autopilot/AutopilotTestSupport.h"
#include "tests/flightmodel/FlightModelTestSupport.h"

namespace {

using S = FlightModelState;
constexpr float kDeg = 0.017453292f;

// Trimmed at 3000 m and 200 m/s and banked 10 degrees, command 16 must level the wings and
// then hold the height it levelled off at: a sign error in any law rolls or dives away.
TEST(AutopilotScenario, LevelFlightLevelsTheWingsAndHoldsTheHeight) {
    aptest::Session s;
    CEntity* e = s.fly(100, Vec3(150000, 150000, 3000), 0.7f, 200.0f);
    AircraftFlightModel& fm = aptest::modelOf(e);
    ASSERT_TRUE(fmtest::trimLevelFlight(fm, s.now()));
    aptest::setAttitude(fm, 10.0f * kDeg, fm.state().x[S::kAlpha], 0.7f);
    Autopilot& ap = aptest::autopilotOf(e);
    ASSERT_EQ(e->motion()->flightCommand(16, nullptr, nullptr), 0);
    EXPECT_EQ(ap.activeLoop(), &ap.levelFlightLoop);

    double levelAt = -1.0;
    const double start = s.now();
    s.run(30.0, [&] {
        if (levelAt < 0.0 && std::fabs(fm.state().euler[0]) <= 2.0f * kDeg) levelAt = s.now() - start;
    });
    ASSERT_GE(levelAt, 0.0) << "roll after 30 s: " << fm.state().euler[0] / kDeg;
    EXPECT_LE(std::fabs(fm.state().euler[0]), 2.0f * kDeg);
    ASSERT_EQ(ap.levelFlightLoop.currentPhase(), &ap.levelFlightLoop.holdAltitude);
    const float held = ap.levelFlightLoop.holdAltitude.heldAltitude;
    EXPECT_NEAR(held, 3000.0f, 300.0f);

    float lowest = held, highest = held, roll = 0.0f;
    s.run(90.0, [&] {
        const float h = e->motion()->getPosition(s.now()).z;
        lowest = std::fmin(lowest, h);
        highest = std::fmax(highest, h);
        roll = std::fmax(roll, std::fabs(fm.state().euler[0]));
    });
    EXPECT_GT(lowest, held - 100.0f);
    EXPECT_LT(highest, held + 100.0f);
    EXPECT_LT(roll, 2.0f * kDeg);
    // Still flying under the ring, not left with a stale stick.
    EXPECT_NE(ap.activeLoop()->ringEventId(), 0u);
}

}  // namespace
