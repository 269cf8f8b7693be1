// The formation slots, the speed schedule toward a slot and slot keeping, flown by sample
// aircraft of one flight over flat terrain on the virtual clock.
#include <gtest/gtest.h>

#include <cmath>

#include "CEntity/EntityVisualSettings.h"
#include "MCockpit/MCockpit.h"
#include "MCockpit/RefuelingComponent.h"
#include "autopilot/AirRefuelingCL.h"
#include "autopilot/CloseEchelonFormationCL.h"
#include "autopilot/CloseWedgeFormationCL.h"
#include "autopilot/TacticalLineFormationCL.h"
#include "tests/autopilot/AutopilotTestSupport.h"
#include "tests/flightmodel/FlightModelTestSupport.h"
#include "visuals/ModelRegistry.h"

namespace {

TEST(FormationSlots, SplitKindsPutNumberOneOnTheLeft) {
    CloseWedgeFormationCL wedge;
    CloseEchelonFormationCL echelon;
    TacticalLineFormationCL line;
    struct Case { const FormationCL* loop; int n; float x, y; } cases[] = {
        {&wedge, 1, -100, -50}, {&wedge, 2, 100, -50}, {&wedge, 3, 200, -100},
        {&echelon, 1, 100, -50}, {&echelon, 2, 200, -100}, {&echelon, 3, 300, -150},
        {&line, 1, -500, 0}, {&line, 3, 1000, 0},
    };
    for (const Case& c : cases) {
        const Vec3 o = c.loop->slotOffset(c.n);
        EXPECT_EQ(o.x, c.x) << c.loop->name() << " #" << c.n;
        EXPECT_EQ(o.y, c.y) << c.loop->name() << " #" << c.n;
    }
}

// The expected values fit a fall of 8.5 m per metre of height difference, whatever its sign: 2000
// - 8.5 * 150 = 725. At 250 m the same line would give -125, but the result stops at 300.
TEST(FormationSlots, AimDistanceShrinksWithTheHeightDifference) {
    EXPECT_EQ(formationAimDistance(0.0f), 2000.0f);
    EXPECT_NEAR(formationAimDistance(150.0f), 725.0f, 0.01f);
    EXPECT_NEAR(formationAimDistance(-250.0f), 300.0f, 0.01f);
}

// On the slot or abeam of it the target is 30 m/s under the lead's 200. The speed does not rise
// steadily with distance: 90 km behind counts as 5562 m and gives 443.8, less than the 461.8 at
// 4500 m.
TEST(FormationSpeed, FasterBehindTheSlotSlowerAhead) {
    const Vec3 lead(0, 200, 0);  // northbound at 200 m/s
    struct Case { const char* what; Vec3 p; float v; } cases[] = {
        {"4500 m behind", Vec3(0, -4500, 0), 461.8f},
        {"abeam, near", Vec3(300, 0, 0), 170.0f},
        {"abeam, far", Vec3(-9000, 0, 0), 170.0f},
        {"4500 m ahead", Vec3(0, 4500, 0), 103.0f},
        {"far behind: as at 5562 m", Vec3(0, -90000, 0), 443.8f},
        {"on the slot", Vec3(), 170.0f},
    };
    for (const Case& c : cases) EXPECT_NEAR(formationSpeedTarget(c.p, lead, Vec3()), c.v, 0.1f) << c.what;
    EXPECT_NEAR(formationSpeedTarget(Vec3(0, -4500, 0), Vec3(), Vec3()), 103.0f, 0.01f) << "a standing lead";
}

// A lead flying north at 3000 m and a wingman of its flight.
class Formation4 : public ::testing::Test {
protected:
    void SetUp() override {
        lead = s.fly(100, Vec3(150000, 150000, 3000), 0.0f, 200.0f, 1);
        ASSERT_TRUE(fmtest::trimLevelFlight(aptest::modelOf(lead), s.now()));
        // The lead takes place 0 and wingman() joins at 1, so the loops fly slot 1. With the lead
        // heading north, its right and ahead are world x and y, so slot offsets can be added to
        // positions as they are.
        flight.join(lead, 0);
    }
    CEntity* wingman(const Vec3& offset, int type = 100) {
        CEntity* e = s.fly(type, lead->motion()->getPosition(s.now()) + offset, 0.0f, 200.0f, 2);
        // gtest's ASSERT macros return without a value and cannot be used in a function that
        // returns a pointer, so a failed trim is reported and the test goes on.
        EXPECT_TRUE(fmtest::trimLevelFlight(aptest::modelOf(e), s.now()));
        flight.join(e, 1);
        return e;
    }
    aptest::Session s;
    aptest::Flight flight;
    CEntity* lead = nullptr;
};

TEST_F(Formation4, KeepsTheSlotBehindAndApproachesFromAhead) {
    struct Case { const char* what; float dy; bool keeps; } cases[] = {
        {"20 m behind the slot", -20.0f, true},
        {"50 m ahead of it", 50.0f, false},
    };
    for (const Case& c : cases) {
        // (100, -50) is the echelon's slot 1, so dy is the error along the track: -20 starts 70 m
        // behind the lead, 50 starts abeam it.
        CEntity* w = wingman(Vec3(100, -50 + c.dy, 0));
        CloseEchelonFormationCL loop;
        loop.initWithTarget(s.now(), w->motion(), nullptr, nullptr, nullptr);
        loop.start(s.now());
        loop.step(s.now());
        EXPECT_EQ(aptest::modelOf(w).state().autopilotControl, c.keeps) << c.what;
        EXPECT_EQ(loop.ringPeriod(), c.keeps ? 0.5 : 0.2) << c.what;
        // The ring goes before the wingman whose motion the loop steers. pop_back then drops that
        // wingman, the last one added, before the next case joins another at the same place.
        loop.cancelRing();
        s.aircraft.pop_back();
    }
}

TEST_F(Formation4, ADestroyedLeadGetsNoInput) {
    CEntity* w = wingman(Vec3(2000, -3000, 0));
    CloseEchelonFormationCL loop;
    loop.initWithTarget(s.now(), w->motion(), nullptr, nullptr, nullptr);
    lead->status()->setLifeStatus(MStatus::DESTROYED);
    // If 0.321 survives the step, nothing was written. The second step, with the lead alive again,
    // must overwrite it, so the silence came from the lead's status and not from the geometry.
    aptest::modelOf(w).rollStick = 0.321f;
    loop.step(s.now());
    EXPECT_EQ(aptest::modelOf(w).rollStick, 0.321f);
    lead->status()->setLifeStatus(MStatus::ALIVE);
    loop.step(s.now());
    EXPECT_NE(aptest::modelOf(w).rollStick, 0.321f);
}

TEST_F(Formation4, HeavyAircraftWidenTheStepsOnceFromTheBase) {
    CEntity* w = wingman(Vec3(2000, -3000, 0), 212);
    ASSERT_EQ(w->motion()->aircraftControls()->aircraftType(), 212);
    CloseEchelonFormationCL loop;
    // Type 212 gets 3 times the base 100 and 2 times the base -50. Widening the already widened
    // steps on the second pass would give 900 and -200.
    for (int i = 0; i < 2; ++i) {
        loop.initWithTarget(s.now(), w->motion(), nullptr, nullptr, nullptr);
        EXPECT_EQ(loop.slotOffset(1).x, 300.0f);
        EXPECT_EQ(loop.slotOffset(1).y, -100.0f);
    }
}

// --- Refuelling -----------------------------------------------------------------------------------

class StagedRefueling : public AirRefuelingCL {
public:
    int tankerStage(CEntity*) const override { return stage; }
    int stage = 0;
};

TEST_F(Formation4, AReceiverBelowAimsAboveTheRefuellingHeight) {
    AirRefuelingCL refuel;
    const Pose t(Vec3(150000, 150000, 3000), EulerAngles());  // level, northbound
    // The receiver is 3000 m behind and 300 m below. The aim point lies 300 m ahead of the tanker
    // and as far above it as the receiver is below, at 3300 m.
    const Vec3 a = refuel.aimPoint(t, t.position - Vec3(0, 3000, 300));
    EXPECT_NEAR(a.y, t.position.y + 300.0f, 1.0f);
    EXPECT_NEAR(a.z, t.position.z + 300.0f, 1.0f);
    // From 300 m above, the mirrored height would be 2700 m, under this ground, so the aim point
    // is raised to 3081.44 m.
    s.terrain.height = 2990.0f;
    EXPECT_NEAR(refuel.aimPoint(t, t.position + Vec3(0, -3000, 300)).z, 2990.0f + 91.44f, 0.5f) << "over the terrain";
}

TEST_F(Formation4, ContactNeedsWingsWithin30DegreesAndDropsBackFromStage9) {
    CEntity* r = s.fly(100, lead->motion()->getPosition(s.now()) + Vec3(0, -40, 0), 0.0f, 200.0f, 2);
    ASSERT_TRUE(fmtest::trimLevelFlight(aptest::modelOf(r), s.now()));
    AircraftFlightModel& fm = aptest::modelOf(r);
    StagedRefueling refuel;
    refuel.initWithTarget(s.now(), r->motion(), lead, nullptr, nullptr);
    aptest::setAttitude(fm, 35.0f * 0.017453292f, 0.0f, 0.0f);
    refuel.step(s.now());
    EXPECT_FALSE(fm.state().autopilotControl) << "banked 35 degrees";
    aptest::setAttitude(fm, 0.0f, 0.0f, 0.0f);
    refuel.stage = 9;
    refuel.step(s.now());
    EXPECT_TRUE(fm.state().autopilotControl);
    // getVelocity has north in y, while commandedVelocity keeps it in x. For a level tanker at 200
    // m/s the command is about 190 north and -5 up.
    const Vec3 vt = lead->motion()->getVelocity(s.now());
    // Stored north, east, up: 10 m/s slower and sinking 5 m/s against the northbound tanker.
    EXPECT_NEAR(fm.commandedVelocity.x, vt.y - 10.0f, 1.0f);
    EXPECT_NEAR(fm.commandedVelocity.z, vt.z - 5.0f, 1.0f);
    refuel.cancelRing();
}

// Ahead of the boom and still moving ahead of it the brake goes out (until it drops back at
// 5 m/s); behind it only a fast closure from far brings it out.
TEST_F(Formation4, AReceiverAheadOfTheBoomBrakesUntilItDropsBack) {
    const struct {
        // Speed counts against the tanker's 200 m/s: 210 opens the gap by 10 m/s, while 190
        // already drops back faster than the 5 m/s that ends the braking.
        float ahead, speed;
        bool brake;
    } cases[] = {{300.0f, 210.0f, true}, {20.0f, 205.0f, true}, {300.0f, 190.0f, false}, {-40.0f, 210.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.ahead << " m at " << c.speed << " m/s");
        CEntity* r = s.fly(100, lead->motion()->getPosition(s.now()) + Vec3(0, c.ahead, -100), 0.0f, c.speed, 2);
        AirRefuelingCL refuel;
        refuel.initWithTarget(s.now(), r->motion(), lead, nullptr, nullptr);
        refuel.step(s.now());
        EXPECT_EQ(refuel.speedBrakeOut, c.brake);
        EXPECT_EQ(refuel.droppingBack, c.brake);
        refuel.cancelRing();
    }
}

// A model of one node at a position, registered under the id and drawn for the entity.
void giveNode(CEntity* e, int id, const char* node, const Vec3& at) {
    ModelNodeRecord r;
    std::snprintf(r.name, sizeof r.name, "%s", node);
    r.frame = reinterpret_cast<ModelFrame*>(uintptr_t(0x1010));
    r.position[0] = at.x, r.position[1] = at.y, r.position[2] = at.z;
    r.forward[1] = 1.0f;
    r.up[2] = 1.0f;
    theModelRegistry->addModel(id, new GraphicObject(reinterpret_cast<ModelFrame*>(uintptr_t(0x1000)), 1, id, 1,
                                                     1.0f, 5000.0f, &theModelRegistry->dictionary(), &r, 1));
    e->visualSettings()->setModel(0, id, EntityVisualSettings::INTACT);
}

TEST_F(Formation4, TheRefuellingPointsAreTheModelsNodesAndTheStageIsTheTankersCockpits) {
    CEntity* r = s.fly(100, lead->motion()->getPosition(s.now()) + Vec3(0, -40, 0), 0.0f, 200.0f, 2);
    ASSERT_TRUE(fmtest::trimLevelFlight(aptest::modelOf(r), s.now()));
    // Both models must be in place before initWithTarget, which stores the node positions in
    // tankerPoint and receiverPoint.
    giveNode(lead, 7001, "x3ds_BoomTip", Vec3(0.0f, -28.5f, -3.6f));
    giveNode(r, 7002, "x3ds_refuel_point", Vec3(0.0f, 0.6f, 0.8f));
    // Set before the cockpit's init, after which refueling() must exist; it holds the stage that
    // tankerStage reads.
    lead->descriptor()->tanker = 1;
    lead->cockpit()->init();
    ASSERT_NE(lead->cockpit()->refueling(), nullptr);
    AirRefuelingCL refuel;
    refuel.initWithTarget(s.now(), r->motion(), lead, nullptr, nullptr);
    EXPECT_EQ(refuel.tankerPoint.y, -28.5f);
    EXPECT_EQ(refuel.tankerPoint.z, -3.6f);
    EXPECT_EQ(refuel.receiverPoint.z, 0.8f);
    AirRefuelingCL bare;
    // The roles are swapped: r is now the tanker, and its model has a refuel_point but no BoomTip,
    // so tankerPoint is zero.
    bare.initWithTarget(s.now(), lead->motion(), r, nullptr, nullptr);
    EXPECT_EQ(bare.tankerPoint.length(), 0.0f) << "a model without the node";
    EXPECT_EQ(refuel.tankerStage(lead), 0);
    lead->cockpit()->refueling()->setStageValue(9);
    EXPECT_EQ(refuel.tankerStage(lead), 9);
    EXPECT_EQ(refuel.tankerStage(nullptr), 0);
    lead->cockpit()->stop();
}

}  // namespace
