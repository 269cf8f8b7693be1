// The airbase towers from their sim.ibx sections, the hangar bookkeeping and the flight
// controller's reports.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "CEntity/ControlledAircraft.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/SimSettings.h"
#include "platform/ini.h"
#include "platform/sys.h"
#include "radio/FlightController.h"
#include "radio/TowersManager.h"

namespace {

constexpr float kPi = 3.14159265f;

// Gives each test its own folder for sim.ibx. A test writes the file through settings() or
// shippedSettings() first and builds its TowersManager afterwards, since the towers take their
// values when they are constructed.
class TowersTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "vexa_towers_XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        plat::sys::setProgramPathOverride(dir + "/vexa");
    }
    void TearDown() override {
        plat::sys::setProgramPathOverride("");
        // Drops what was read from this folder, so the next test does not see it.
        reset();
        std::filesystem::remove_all(dir);
    }
    // Both layers have to go: the cached file text and the settings object built from it.
    static void reset() {
        plat::ini::clearCache();
        SimSettings::destroy();
    }
    void settings(const std::string& text) {
        std::ofstream(dir + "/sim.ibx", std::ios::binary) << text;
        reset();
    }
    void shippedSettings() {
        std::filesystem::copy_file(VEXA_SOURCE_DIR "/data/settings/sim.ibx", dir + "/sim.ibx",
                                   std::filesystem::copy_options::overwrite_existing);
        reset();
    }
    std::string dir;
};

TEST_F(TowersTest, TheShippedNellisSectionGivesTheSampleAirfield) {
    shippedSettings();
    TowersManager towers;
    ASSERT_EQ(towers.towerCount(), 14);
    // The index of a tower is its place in kTowerNames, which other tests rely on when they use 0
    // for Nellis.
    for (int i = 0; i < 14; ++i) EXPECT_EQ(towers.tower(i)->getName(), TowersManager::kTowerNames[i]);
    EXPECT_EQ(towers.tower(13)->getName(), "Zalzburg");
    const AirbaseTower& n = *towers.tower(0);
    EXPECT_EQ(n.terrainName(), "LasVegas");
    EXPECT_EQ(n.runwayHeading(), 0);
    EXPECT_FLOAT_EQ(n.lineupLocation().y, 113600.0f);
    EXPECT_FLOAT_EQ(n.position().y, 113588.0f);
    EXPECT_FLOAT_EQ(n.towerHeight(), 606.0f);
    ASSERT_EQ(n.toTaxiCount(), 2);
    ASSERT_EQ(n.fromTaxiCount(), 2);
    ASSERT_EQ(n.hangarCount(), 4);
    // Headings in degrees become radians in (-pi, pi]; the points lie at z 0.
    EXPECT_NEAR(n.toTaxiPoint(0).angles.yaw.value(), -kPi / 2, 1e-5f);
    // A heading of half a turn reads as plus pi, since the range leaves out minus pi.
    EXPECT_NEAR(n.fromTaxiPoint(1).angles.yaw.value(), kPi, 1e-5f);
    EXPECT_EQ(n.toTaxiPoint(0).position.z, 0.0f);
    for (int i = 0; i < 4; ++i) {
        // The hangars stand 60 m apart, at y 113700, 113760, 113820 and 113880; the hangar
        // searches further down count on these places.
        EXPECT_FLOAT_EQ(n.hangarPoint(i).position.y, 113700.0f + 60.0f * float(i));
        EXPECT_FLOAT_EQ(n.toHangarTurnPoint(i).position.x, 110150.0f);
        EXPECT_NEAR(n.fromHangarTurnPoint(i).angles.yaw.value(), kPi, 1e-5f);
    }
    // The sections left out keep the defaults.
    const AirbaseTower& erding = *towers.tower(2);
    EXPECT_EQ(erding.runwayHeading(), 5);
    EXPECT_EQ(erding.terrainName(), "lasvegas");
    EXPECT_FLOAT_EQ(erding.lineupLocation().x, 314800.0f);
    EXPECT_EQ(erding.hangarCount(), 0);
}

TEST_F(TowersTest, NearestTowerMatchesTheTerrainIgnoringCaseAndFallsBackToNellis) {
    shippedSettings();
    TowersManager towers;
    // Near the default tower place, but on another terrain: Nellis.
    EXPECT_EQ(towers.findNearestTower(314800, 408890, 585, "Canyon")->getName(), "Nellis");
    // On "lasvegas" the defaults of the other sections take part (any letter case).
    EXPECT_EQ(towers.findNearestTower(314800, 408890, 585, "LASVEGAS")->getName(), "Landsberg");
    EXPECT_EQ(towers.findNearestTower(158000, 150000, 600, "lasvegas")->getName(), "NellisRedBase");
    EXPECT_EQ(towers.findNearestTower(110000, 120000, 600, "LasVegas")->getName(), "Nellis");
}

TEST_F(TowersTest, BadValuesTakeTheirDefaultsAndCountsAreLimited) {
    // Each value tries one way of being wrong: text, nan, beyond a float, beyond an integer, over
    // the limit and below zero. A float ends near 3.4e38, so 1e39 falls back to the default while
    // 1e30 is kept.
    settings("[Nellis]\r\nTowerLocX=abc\r\nTowerLocY=1e39\r\nTowerLocZ=1e30\r\nLineupLocX=-1e40\r\n"
             "LineupLocY=nan\r\nRunwayNumber=1e39\r\nTaxiWayPtsTo=15\r\nTaxiWayPtsFrom=-3\r\nHangarsNum=1e30\r\n"
             "ToTaxiPtHdg0=540\r\nToTaxiPtHdg1=-90\r\nToTaxiPtX2=nan\r\nHangarPtHdg9=1e30\r\n"
             "[Landsberg]\r\nRunwayNumber=3e9\r\nHangarsNum=2.9\r\n");
    TowersManager towers;
    const AirbaseTower& n = *towers.tower(0);
    EXPECT_EQ(n.position().x, 0.0f);  // not a number: 0, as the reader gives it
    EXPECT_EQ(n.lineupLocation().y, 0.0f);
    EXPECT_EQ(n.position().y, 397900.0f);  // beyond a float: the default
    EXPECT_EQ(n.position().z, 1e30f);      // finite: kept
    EXPECT_EQ(n.lineupLocation().x, 314800.0f);
    EXPECT_EQ(n.runwayHeading(), 5);
    // The file asks for 15, -3 and 1e30 points; these become 10, 0 and 10, so a bad count is moved
    // to the nearest limit and not replaced by a default.
    EXPECT_EQ(n.toTaxiCount(), 10);
    EXPECT_EQ(n.fromTaxiCount(), 0);
    EXPECT_EQ(n.hangarCount(), 10);
    // 540 less a full turn is 180 degrees, which is pi.
    EXPECT_NEAR(n.toTaxiPoint(0).angles.yaw.value(), kPi, 1e-5f);
    EXPECT_NEAR(n.toTaxiPoint(1).angles.yaw.value(), -kPi / 2, 1e-5f);
    EXPECT_EQ(n.toTaxiPoint(2).position.x, 0.0f);
    // A heading of 1e30 degrees is finite, so it is accepted and must still wrap to a finite
    // angle.
    EXPECT_TRUE(std::isfinite(n.hangarPoint(9).angles.yaw.value()));
    // 3e9 fits a float but not a 32-bit int, whose largest value is 2147483647, so the default 5
    // stands.
    EXPECT_EQ(towers.tower(1)->runwayHeading(), 5);
    // The fraction is cut off, not rounded: 2.9 gives 2.
    EXPECT_EQ(towers.tower(1)->hangarCount(), 2);
}

TEST_F(TowersTest, HangarsAreTakenFreedAndFoundNearby) {
    shippedSettings();
    TowersManager towers;
    AirbaseTower& n = *towers.tower(0);
    EXPECT_EQ(n.findFreeHangar(), 0);
    n.occupyHangar(0);
    n.occupyHangar(1);
    EXPECT_EQ(n.findFreeHangar(), 2);
    n.occupyHangar(2);
    n.occupyHangar(3);
    // A caller cannot tell this 0 from a hangar 0 that is really free; isHangarOccupied() can.
    EXPECT_EQ(n.findFreeHangar(), 0);  // none free reads as hangar 0
    // Four hangars make 0 to 3 the valid numbers, so 4 and -1 leave the bookkeeping as it was.
    n.occupyHangar(4);                 // outside the count: ignored
    n.freeHangar(-1);
    EXPECT_FALSE(n.isHangarOccupied(4));
    n.freeHangar(1);
    EXPECT_EQ(n.firstFreeHangar(), 1);
    // Frees the hangars but keeps the tower objects, so the reference n stays usable.
    towers.reset();
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(n.isHangarOccupied(i)) << i;

    // y 113765 is 5 m past hangar 1 and 65 m past hangar 0.
    EXPECT_EQ(n.findNearestHangar(110290, 113765), 1);
    // 113730 lies 30 m from both hangar 0 and hangar 1.
    EXPECT_EQ(n.findNearestHangar(110300, 113730), 0);  // tie: the earlier
    // 114879.9 is 999.9 m from the last hangar at 113880, just inside the reach; at exactly 1000 m
    // the next check finds none.
    EXPECT_EQ(n.nearestHangar(110300, 114879.9f, 600), 3);
    EXPECT_EQ(n.findNearestHangar(110300, 114880), -1);  // 1000 m from the last one
    EXPECT_EQ(n.findNearestHangar(120000, 113700), -1);
}

TEST(FlightControllerReports, ReportsAreKeptAndWaypointsOfOtherSidesAreNot) {
    FlightController fc;
    ControlledAircraft blue(EntityId(28, 1)), red(EntityId(28, 2)), player(EntityId(28, 3));
    blue.descriptor()->side = 1;
    red.descriptor()->side = 2;
    player.descriptor()->side = 1;
    fc.onReport(&blue, FlightController::Airborne);
    // A report without an entity is dropped, which leaves the list at one.
    fc.onReport(nullptr, FlightController::Landed);
    ASSERT_EQ(fc.reports().size(), 1u);
    EXPECT_EQ(fc.reports()[0].entity, blue.descriptor()->id);
    // Without a player every aircraft reports its waypoints.
    EXPECT_EQ(fc.reportWaypoint(&red, 2, 0), 1);
    EXPECT_EQ(fc.currentWaypoint(), 2);
    // The player's id is a global, so it is saved here and put back before the next ASSERT, which
    // could end the test early.
    const EntityId saved = playerEntityId;
    playerEntityId = player.descriptor()->id;
    // Red is on side 2 and the player on side 1, so the result is 0, nothing is stored and the
    // current waypoint stays 2.
    EXPECT_EQ(fc.reportWaypoint(&red, 3, 0), 0);
    EXPECT_EQ(fc.currentWaypoint(), 2);
    EXPECT_EQ(fc.reportWaypoint(&blue, 3, 7), 1);
    playerEntityId = saved;
    // The three are blue's airborne report, red's waypoint 2 from before there was a player, and
    // blue's waypoint 3.
    ASSERT_EQ(fc.reports().size(), 3u);
    EXPECT_EQ(fc.reports()[2].waypointKind, 7);
    // With the three already kept, this goes eight past the limit, and the list must stay at
    // kKeptReports.
    for (size_t i = 0; i < FlightController::kKeptReports + 5; ++i) fc.onReport(&blue, FlightController::Landed);
    EXPECT_EQ(fc.reports().size(), FlightController::kKeptReports);
}

}  // namespace
