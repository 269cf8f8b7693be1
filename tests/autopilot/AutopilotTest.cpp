// Flight commands, their gate and record, the member each starts, sub-commands and the
// hold-position orbit.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "MStatus/StatusComponents.h"
#include "tests/autopilot/AutopilotTestSupport.h"

namespace {

class AutopilotCommands : public ::testing::Test {
protected:
    void SetUp() override {
        e = s.fly(100, Vec3(150000, 150000, 3000), 0.7f, 200.0f);
        ap = &aptest::autopilotOf(e);
    }
    int command(int n, const Pose* pose = nullptr) { return e->motion()->flightCommand(n, nullptr, pose); }

    aptest::Session s;
    CEntity* e = nullptr;
    Autopilot* ap = nullptr;
};

TEST_F(AutopilotCommands, FormationCommandsFollowTheActiveFormation) {
    struct Step {
        int command;
        const char* expected;
    };
    const Step steps[] = {
        {1, "CloseEchelonFormationCL"},     // nothing active: close echelon
        {5, "CloseTrailFormationCL"},       // not tactical: close trail
        {3, "TacticalTrailFormationCL"},    // open from close trail
        {1, "CloseTrailFormationCL"},       // close from tactical trail
        {7, "CloseWedgeFormationCL"},
        {6, "CloseLineFormationCL"},        // close wedge is not tactical
        {7, "CloseWedgeFormationCL"},
        {3, "TacticalWedgeFormationCL"},
        {6, "TacticalLineFormationCL"},     // tactical stays tactical
        {4, "TacticalEchelonFormationCL"},
        {16, "LevelFlightCL"},
        {1, "CloseEchelonFormationCL"},     // a non-formation loop: close echelon
    };
    for (const Step& st : steps) {
        ASSERT_EQ(command(st.command), 0) << st.command;
        ASSERT_NE(ap->activeLoop(), nullptr);
        EXPECT_STREQ(ap->activeLoop()->name(), st.expected) << "command " << st.command;
        EXPECT_EQ(ap->currentCommand(), st.command);
        EXPECT_NE(ap->activeLoop()->ringEventId(), 0u) << "command " << st.command;
    }
}

TEST_F(AutopilotCommands, NumbersWithoutAnOperationReleaseAndClearTheRecord) {
    for (int n : {25, 40, 2, 8, 10, -3}) {
        ASSERT_EQ(command(16), 0);
        EXPECT_LT(ap->commandStartTime(), 1e7);
        ControlLoop* running = ap->activeLoop();
        EXPECT_EQ(command(n), 0) << n;
        EXPECT_EQ(ap->currentCommand(), 0) << n;
        EXPECT_EQ(double(ap->commandStartTime()), 1e7) << n;
        EXPECT_EQ(running->ringEventId(), 0u) << n;
        EXPECT_EQ(ap->activeLoop(), running) << "the last loop stays known";
        EXPECT_EQ(ap->groundWatchEnabled(), 1);
    }
    // Command 0 again with no target and the zero pose repeats the record: refused.
    EXPECT_EQ(command(0), 1);
}

TEST_F(AutopilotCommands, TheGateRefusesARepeatAndKeepsTheRing) {
    const Pose p(Vec3(1, 2, 3), EulerAngles(Angle(0.1f), Angle(0.2f), Angle(0.3f)));
    ASSERT_EQ(command(15, &p), 0);
    const uint32_t ring = ap->activeLoop()->ringEventId();
    const double started = ap->commandStartTime();
    s.run(0.3);
    EXPECT_EQ(command(15, &p), 1);
    EXPECT_EQ(ap->activeLoop()->ringEventId(), ring);
    EXPECT_EQ(double(ap->commandStartTime()), started);
    // One float differing starts it again from the beginning.
    Pose q = p;
    q.position.z = 3.0001f;
    EXPECT_EQ(command(15, &q), 0);
    EXPECT_NE(ap->activeLoop()->ringEventId(), ring);
}

TEST_F(AutopilotCommands, APoseThatIsNotFiniteIsRefused) {
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        const Pose p(Vec3(0, bad, 0), EulerAngles());
        EXPECT_NE(command(16, &p), 0);
        EXPECT_EQ(ap->currentCommand(), 0);
        EXPECT_EQ(ap->activeLoop(), nullptr);
    }
}

TEST_F(AutopilotCommands, SubCommandsOfTheCockpit) {
    MotionInput level;
    level.type = MotionInput::AutopilotCommand;
    level.state = 1;
    e->motion()->handleMotionInput(level);
    EXPECT_EQ(ap->activeLoop(), &ap->levelFlightLoop);
    EXPECT_NE(ap->levelFlightLoop.ringEventId(), 0u);
    // No formation: sub-command 2 starts nothing and the level flight is released.
    MotionInput waypoint = level;
    waypoint.state = 2;
    waypoint.index = 1;
    e->motion()->handleMotionInput(waypoint);
    EXPECT_EQ(ap->activeLoop(), &ap->levelFlightLoop);
    // Flying to a waypoint that does not exist never binds the waypoint loop.
    ap->flyToWaypoint(s.now(), 5);
    EXPECT_EQ(ap->flyToWaypointLoop.motion(), nullptr);
    EXPECT_EQ(ap->activeLoop(), &ap->levelFlightLoop);
    EXPECT_EQ(ap->levelFlightLoop.ringEventId(), 0u);
    // Sub-command 0: the pilot takes the aircraft back.
    e->motion()->handleMotionInput(level);
    MotionInput release = level;
    release.state = 0;
    e->motion()->handleMotionInput(release);
    EXPECT_EQ(ap->levelFlightLoop.ringEventId(), 0u);
}

TEST_F(AutopilotCommands, HoldPositionCirclesAPointAbeamAtTheDefaultRadius) {
    s.terrain.height = 150.0f;
    EXPECT_NEAR(Autopilot::orbitRadius(150.0f, 0.52f), 2002.9f, 0.5f);
    ASSERT_EQ(command(14), 0);  // no HoldPosition.ini in the test folder
    ASSERT_EQ(ap->activeLoop(), &ap->orbitLoop);
    const Vec3 here = e->motion()->getPosition(s.now());
    const Vec3 point = ap->orbitLoop.targetPose().position;
    EXPECT_NEAR(std::hypot(point.x - here.x, point.y - here.y), 2002.9f, 1.0f);
    EXPECT_FLOAT_EQ(point.z, 2150.0f);
    // To the right of heading 0.7: along (cos 0.7, -sin 0.7).
    EXPECT_NEAR(std::atan2(point.y - here.y, point.x - here.x), -0.7f, 0.01f);
    EXPECT_FLOAT_EQ(ap->orbitLoop.targetSpeed, 150.0f);
    EXPECT_FLOAT_EQ(ap->orbitLoop.maxBank, 0.52f);
    EXPECT_FLOAT_EQ(ap->orbitLoop.fullBankError, 0.52f);
    // Flown, it turns right within the bank limit and circles the point.
    float farthest = 0.0f;
    s.run(120.0, [&] {
        const Vec3 p = e->motion()->getPosition(s.now());
        farthest = std::fmax(farthest, std::hypot(point.x - p.x, point.y - p.y));
    });
    Pose own;
    e->motion()->aircraftControls()->flightPathPose(own);
    EXPECT_GT(own.angles.roll.value(), 0.2f);
    EXPECT_LT(own.angles.roll.value(), 0.55f);
    EXPECT_LT(farthest, 15000.0f);
    EXPECT_EQ(ap->activeLoop(), &ap->orbitLoop);
}

TEST_F(AutopilotCommands, TheNoseOnTargetReportNeedsTheDogChase) {
    CEntity* enemy = s.fly(100, Vec3(150000 + 3000 * std::sin(0.7f), 150000 + 3000 * std::cos(0.7f), 3000), 0.7f, 200.0f, 2);
    EXPECT_FALSE(e->motion()->noseOnTarget());
    ASSERT_EQ(e->motion()->flightCommand(21, enemy, nullptr), 0);
    EXPECT_EQ(e->motion()->flightCommand(21, enemy, nullptr), 1);
    ControlLoop& chase = ap->dogChaseLoop;
    Pose own;
    e->motion()->aircraftControls()->flightPathPose(own);
    float pitch = 0, roll = 0;
    chase.chaseSteering(s.now(), own, LoopRates{}, enemy->motion()->getPosition(s.now()), EulerAngles(), 2, pitch, roll);
    EXPECT_TRUE(e->motion()->noseOnTarget());
    EXPECT_EQ(ap->activeLoopReport(s.now()), 1);
    EXPECT_EQ(ap->modeWord(), 21);
    // The brain takes the aircraft over: command 0 ends the chase's report.
    status_components::autopilotTakeOver(e);
    EXPECT_EQ(ap->currentCommand(), 0);
    EXPECT_FALSE(e->motion()->noseOnTarget());
    EXPECT_EQ(ap->activeLoopReport(s.now()), 0);
}

}  // namespace
