// The preferences store on a generated tables database: a new pilot's first run, loads and
// saves, the built-in levels, score adjustments, key mappings and the default pilot's login.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/CDirectInput.h"
#include "app/GameOptionsRecord.h"
#include "gamedb/PilotManager.h"
#include "gamedb/PreferencesManager.h"
#include "kernel/GameplayOptions.h"
#include "mission/MissionTestFixture.h"
#include "tables/TablesManager.h"

namespace {

// Runs the process-wide preferences manager on small tables placed in a generated tree. A test
// changes tree first; loginPilot() then starts the program and points the player tables at the
// pilot's file, but leaves load() to the test, so the state before loading can be checked too.
// Presets, score adjustments and key mappings are read into records of the test and compared with
// fixed numbers. The manager and the option objects outlive a test, so TearDown resets them before
// the base fixture is taken down.
class Prefs : public MissionTest {
protected:
    void SetUp() override {
        tree.tables["pilot/Preferences"] = rows({"Name|Value|DefaultValue"});
        tree.tables["pilot/Keyboard&JoystickMappings"] =
            rows({"SimulationAction|KeyBoardEvent|JoystickEvent", "52|28|0", "57|57|1", "2|1114137|-1"});
        tree.tables["admin/DefaultKeyboard&JoystickMappings"] =
            rows({"SimulationActionDescription|SimulationAction|KeyBoardEvent|JoystickEvent|KeyBoardEvent2|JoystickEvent2|KeyBoardEvent3",
                  "Fire Gun|52|28|7|44|9|45", "Fire Selected Weapon|57|57|7|46|9|47", "Pause|2|1114137|7|48|9|49",
                  "Eject|17|1114130|7|50|9|51"});
    }
    void TearDown() override {
        pm().resetTables();
        // GraphicsLevels passes the addresses of its own locals here, so the override has to be
        // cleared before another test runs.
        pm().setMachineOverride(nullptr, nullptr);
        theGameOptions().resetToDefaults();
        GameplayOptions::instance().resetToDefaults();
        MissionTest::TearDown();
    }
    static PreferencesManager& pm() { return PreferencesManager::instance(); }
    // The pilot's file loaded, his preferences not yet.
    void loginPilot() {
        start();
        ASSERT_TRUE(loader->loadPilot("P1"));
        loader->openDatabases();
        // The path comes from the loader, so the pilot must have been loaded by this point.
        loader->tables()->setPlayerFile(loader->pilotIniPath());
        pm().resetTables();
    }
    int preferenceRecords() {
        TablesManager* t = loader->tables();
        return t->recordCount(t->findTable("Preferences"));
    }
};

TEST_F(Prefs, ANewPilotsFirstRunCreatesEveryOptionAndSavesIt) {
    loginPilot();
    pm().load();
    EXPECT_TRUE(pm().loaded());
    // The generated table holds a header and no rows, so all 62 records come from load().
    EXPECT_EQ(preferenceRecords(), 62);
    // The fallback is true, so a false result can only come from a stored value; a missing option
    // would fail the check.
    EXPECT_FALSE(pm().readBoolOption(PreferencesManager::Value, "First Run", true));
    // The defaults are level 0: the gameplay of [Menu] "PlayerLevel" (3 when unset).
    GameplayPrefs g;
    pm().getGameplayPreset(g, -1);
    EXPECT_EQ(g.gameplayLevel, 3);
    EXPECT_FALSE(GameplayOptions::instance().noWind());
    EXPECT_TRUE(GameplayOptions::instance().easyLanding());
    // The fallback 0 differs from the expected 3, which shows that the level was written to the
    // DefaultValue column as well.
    EXPECT_EQ(pm().readIntOption(PreferencesManager::DefaultValue, "Gameplay Level", 0), 3);
    // The saved file: logging him in again reads his values, not a first run.
    PilotManager pilots;
    ASSERT_TRUE(pilots.setCurrentPilot("P1"));
    EXPECT_FALSE(pm().firstRun());
    // Still 62: the second login finds the saved records and appends none.
    EXPECT_EQ(preferenceRecords(), 62);
}

TEST_F(Prefs, PlayerLevelOneMakesTheDefaultGameplayLevelOne) {
    // The setting goes in before loginPilot(), because that call starts the program.
    tree.settings += "[Menu]\r\nPlayerLevel=1\r\n";
    loginPilot();
    pm().load();
    EXPECT_EQ(pm().readIntOption(PreferencesManager::DefaultValue, "Gameplay Level", 0), 1);
    EXPECT_TRUE(GameplayOptions::instance().invulnerable());
    EXPECT_EQ(GameplayOptions::instance().getEnemyLevel(), 0);
}

TEST_F(Prefs, SaveBeforeLoadWritesNothing) {
    loginPilot();
    // Without a load there are no values to store, so save() reports false and the record count
    // stays 0.
    EXPECT_FALSE(pm().save());
    EXPECT_EQ(preferenceRecords(), 0);
}

TEST_F(Prefs, GraphicsLevels) {
    loginPilot();
    std::vector<DisplayMode> modes = {{640, 480, 16, 0}, {800, 600, 16, 0}, {1024, 768, 32, 0}};
    SystemProfile p;
    // Level 0 follows the raster speed: 299 gives 640 x 480 and 300 gives 800 x 600. Level 1 gives
    // 640 x 480 even at speed 900. Level 3 keeps the caller's 1024 x 768 x 32, which is in the
    // mode list, and level 4 falls back to 640 x 480 x 16 because 800 x 600 x 24 is not.
    struct Case {
        int raster, level;
        int32_t width, height, depth;  // the caller's block
        int32_t expectWidth, expectHeight, expectDepth, expectCockpitWidth;
    } cases[] = {
        {299, 0, 1024, 768, 32, 640, 480, 16, 640},
        {300, 0, 1024, 768, 32, 800, 600, 16, 640},
        {900, 3, 1024, 768, 32, 1024, 768, 32, 800},  // capable: the cockpit rises
        {900, 1, 1024, 768, 32, 640, 480, 16, 640},
        {900, 4, 800, 600, 24, 640, 480, 16, 640},    // no 24-bit mode listed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.raster) + " level " + std::to_string(c.level));
        p.rasterSpeed = c.raster;
        p.totalVideoMemory = 16000000;
        // Set again on each pass after p has changed, so the result does not depend on whether the
        // manager copies the profile or keeps the pointer.
        pm().setMachineOverride(&p, &modes);
        GraphicsPrefs b;
        b.width = c.width, b.height = c.height, b.depth = c.depth;
        pm().getGraphicsPreset(b, c.level);
        EXPECT_EQ(b.width, c.expectWidth);
        EXPECT_EQ(b.height, c.expectHeight);
        EXPECT_EQ(b.depth, c.expectDepth);
        EXPECT_EQ(b.cockpitWidth, c.expectCockpitWidth);
    }
    // Exactly 8,000,000 bytes of video memory is not enough for the larger cockpit.
    p.rasterSpeed = 900;
    p.totalVideoMemory = 8000000;
    pm().setMachineOverride(&p, &modes);
    GraphicsPrefs b;
    // The cockpit starts at 800 and must come back as 640, so the preset has to lower a width that
    // is already there, not just decline to raise it.
    b.width = 800, b.height = 600, b.depth = 16, b.cockpitWidth = 800, b.cockpitHeight = 600;
    pm().getGraphicsPreset(b, 4);
    EXPECT_EQ(b.cockpitWidth, 640);
}

TEST_F(Prefs, GameplayLevelFourScores140) {
    loginPilot();
    GameplayPrefs g;
    pm().getGameplayPreset(g, 4);
    ScoreAdjustments a;
    ASSERT_TRUE(pm().getScoreAdjustments(a));
    // 100 plus every entry whose switch state holds.
    float score = 100;
    // Position i belongs to a.entries[i], so both orders must change together. A negated member
    // counts when that help is off, and a plain false keeps its entry out of the sum. If kCount
    // grows, the new tail is false and adds nothing; if it shrinks, the list no longer compiles.
    const bool on[ScoreAdjustments::kCount] = {false,
                                               g.noWind, g.noWeather, g.noBlackouts, g.noSpins, g.noStalls, false,
                                               !g.easyLanding, false, !g.easyAiming, g.easyTargeting, g.invulnerable,
                                               g.noCrashes, g.noMalfunctions, g.unlimitedWeapon, g.unlimitedFuel,
                                               g.fullWaypointName, g.missionRecording, g.basicFlightModel,
                                               g.enemyLevel[0], g.enemyLevel[1], g.enemyLevel[2], false,
                                               !g.displayObjectName, false, !g.realisticHeadMovement,
                                               g.waypointCompass, g.menuTooltips, g.cheatRadar};
    for (int i = 0; i < ScoreAdjustments::kCount; ++i)
        if (on[i]) score += a.entries[i];
    EXPECT_FLOAT_EQ(score, 140.0f);
}

TEST_F(Prefs, KeyMappingsFromTheSetsAndIntoTheActionTable) {
    loginPilot();
    KeyMapping list[PreferencesManager::kMappingCapacity];
    // The count is the capacity on the way in and the number of mappings on the way out, so it is
    // set again before each call that fills the list.
    int count = PreferencesManager::kMappingCapacity;
    pm().getKeyMappings(list, count, 3);
    // Action 17 is not in the player's table: no entry.
    ASSERT_EQ(count, 3);
    EXPECT_EQ(list[0].actionId, 52);
    // In the Fire Gun row 44 stands under KeyBoardEvent2 and 45 under KeyBoardEvent3, so 45 here
    // and 44 below show that the set number picks the column.
    EXPECT_EQ(list[0].keyboardEvent, 45);
    EXPECT_EQ(list[0].description, "Fire Gun");
    count = PreferencesManager::kMappingCapacity;
    pm().getKeyMappings(list, count, 2);
    // Set 2's joystick buttons are the built-in defaults, not the table's.
    EXPECT_EQ(list[0].keyboardEvent, 44);
    EXPECT_EQ(list[0].joystickEvent, 0);
    EXPECT_EQ(list[1].joystickEvent, 1);
    int untouched = 99;
    // For set 6 the count is left as it was, not zeroed, so a caller cannot take it as a result.
    pm().getKeyMappings(list, untouched, 6);
    EXPECT_EQ(untouched, 99);
    // Action 57 on button 4.
    count = PreferencesManager::kMappingCapacity;
    pm().getKeyMappings(list, count, -1);
    ASSERT_EQ(count, 3);
    // The list keeps the order of the player's table (52, 57, 2), so index 1 is action 57.
    list[1].joystickEvent = 4;
    pm().applyKeyMappings(list, count);
    EXPECT_EQ(theGameOptions().actions[57].joystick, 4);
    // The program reads its options file after the pilot's log-in: that resets the table, and
    // the pilot's bindings go back in.
    theGameOptions().loadFile("no-such-prefs.dat");
    // The named file need not exist: the load call alone is enough to drop the binding.
    EXPECT_NE(theGameOptions().actions[57].joystick, 4);
    pm().reapplyKeyMappings();
    EXPECT_EQ(theGameOptions().actions[57].joystick, 4);
}

TEST_F(Prefs, BadMappingRecordsAreSkipped) {
    tree.tables["pilot/Keyboard&JoystickMappings"] = rows({"SimulationAction|KeyBoardEvent|JoystickEvent", "500|1|-1",
                                                          "-3|1|-1", "52|28|0"});
    loginPilot();
    KeyMapping list[PreferencesManager::kMappingCapacity];
    int count = PreferencesManager::kMappingCapacity;
    pm().getKeyMappings(list, count, -1);
    // Ids 500 and -3 are rejected, so one of three rows is left, and it takes index 0: skipped
    // rows leave no gaps.
    ASSERT_EQ(count, 1);
    EXPECT_EQ(list[0].actionId, 52);
    // A list smaller than the table takes what fits.
    count = 0;
    pm().getKeyMappings(list, count, -1);
    EXPECT_EQ(count, 0);
}

TEST_F(Prefs, TheDefaultPilotLogsIn) {
    // Demo stands second, so a login that simply took the first row would fail the test.
    tree.tables["admin/PlayerData"] = rows({"PilotName|DefaultPilotForLogin", "Other|0", "Demo|1"});
    start();
    PilotManager pilots;
    ASSERT_TRUE(pilots.loginDefaultPilot());
    EXPECT_EQ(pilots.currentPilot(), "Demo");
    EXPECT_EQ(loader->pilotName(), "Demo");
    // Logging in also loads the preferences, with no separate load() call, and leaves a file for
    // the pilot on disk.
    EXPECT_TRUE(pm().loaded());
    EXPECT_TRUE(std::filesystem::exists(tree.run + "/Pilots/Demo.ini"));
}

}  // namespace
