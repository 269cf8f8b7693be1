// The player's files written by the real writers (the pilot's record, his preferences and key
// mappings, his career tables, the settings write-back) while the writer is killed at random
// moments: each kill leaves the old file or the new one, never a torn one, and no temporary
// stays once the next save has run.
#include <string>

#include <gtest/gtest.h>

#include "debrief/CareerTable.h"
#include "gamedb/PilotManager.h"
#include "gamedb/PreferencesManager.h"
#include "kernel/FileStamp.h"
#include "mission/MissionTestFixture.h"
#include "platform/ini.h"
#include "support/KillWhileWriting.h"
#include "tables/TablesManager.h"

namespace {

constexpr int kRounds = 1000;
// Beside the kills, stops of a writing copy at random moments make up the rounds; the budget
// bounds the stops on a slow machine.
constexpr double kBudgetSeconds = 3.0;

class SaveCrash : public MissionTest {
protected:
    void SetUp() override {
        tree.tables["pilot/Preferences"] = rows({"Name|Value|DefaultValue"});
        tree.tables["pilot/Keyboard&JoystickMappings"] =
            rows({"SimulationAction|KeyBoardEvent|JoystickEvent", "52|28|0", "57|57|1"});
        tree.tables["admin/DefaultKeyboard&JoystickMappings"] =
            rows({"SimulationActionDescription|SimulationAction|KeyBoardEvent|JoystickEvent|KeyBoardEvent2|JoystickEvent2|KeyBoardEvent3",
                  "Fire Gun|52|28|7|44|9|45", "Fire Selected Weapon|57|57|7|46|9|47"});
        start();
        ASSERT_TRUE(loader->pilotManager()->createPilot("P1", "One"));
        ASSERT_TRUE(loader->pilotManager()->setCurrentPilot("P1"));
        pilotFile = loader->pilotIniPath();
        ASSERT_FALSE(pilotFile.empty());
    }
    void TearDown() override {
        PreferencesManager::instance().resetTables();
        MissionTest::TearDown();
    }
    // Every round ends in the old or the new file; both were seen, so kills fell between
    // saves as well as inside them.
    void expectWhole(const std::string& path, const KillOutcome& o) {
        ASSERT_GE(o.torn, 0) << o.firstTorn;
        EXPECT_EQ(o.torn, 0) << "first torn file: " << o.firstTorn;
        EXPECT_GT(o.seen[0], 0);
        EXPECT_GT(o.seen[1], 0);
        std::printf("%s: %d moments (%d kills, the others stops), %d/%d old/new, %d torn; a write takes %ld us\n",
                    path.c_str(), o.rounds, o.kills, o.seen[0], o.seen[1], o.torn, o.writeUs);
    }
    std::string pilotFile;
};

TEST_F(SaveCrash, ThePilotFileIsOldOrNewWhicheverSaveKillsIt) {
    PreferencesManager& pm = PreferencesManager::instance();
    pm.resetTables();
    pm.load();
    ASSERT_TRUE(pm.loaded());
    struct Case {
        const char* what;
        std::function<bool(int)> write;
    } cases[] = {
        {"preferences and key mappings",
         [&](int v) {
             SoundPrefs s;
             pm.getSoundPrefs(s, -1);
             s.backgroundMusic = v ? 0.25f : 0.75f;
             pm.applySoundPrefs(s);
             KeyMapping list[PreferencesManager::kMappingCapacity];
             int count = PreferencesManager::kMappingCapacity;
             pm.getKeyMappings(list, count, -1);
             if (count < 1) return false;
             list[0].keyboardEvent = v ? 30 : 31;
             pm.applyKeyMappings(list, count);
             return pm.save();
         }},
        {"career table",
         [&](int v) {
             career::Table data(loader->tables(), "MissionData");
             int32_t r = data.find("MissionPtr", "M1");
             if (r < 0) r = data.append();
             data.setText(r, "MissionPtr", "M1");
             data.setInteger(r, "MissionPlayed", v ? 7 : 1234567);
             return data.save();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const KillOutcome o = killWhileWriting(pilotFile, c.write, kRounds, kBudgetSeconds);
        expectWhole(pilotFile, o);
        // What the kills left still passes the check the program makes when it loads the file.
        EXPECT_TRUE(verifyStamp(pilotFile));
        EXPECT_EQ(temporariesAfterTheNextSave(pilotFile, c.write), 0);
    }
}

TEST_F(SaveCrash, ThePilotRecordAndTheSettingsWriteBackAreOldOrNew) {
    PilotManager& pilots = *loader->pilotManager();
    const std::string settings = tree.run + "/sim.ibx";
    struct Case {
        const char* what;
        std::string path;
        std::function<bool(int)> write;
    } cases[] = {
        {"pilot record", tree.run + "/Resource/Missions/admin.ini",
         [&](int v) {
             PilotInfo p;
             if (!pilots.getCurrentPilot(p)) return false;
             p.information = v ? "A short story" : std::string(600, 'x');
             return pilots.updatePilot(p);
         }},
        {"settings write-back", settings,
         [&](int v) {
             return plat::ini::writeString("Menu", "PlayerMode", v ? "1" : "3", settings.c_str());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const KillOutcome o = killWhileWriting(c.path, c.write, kRounds, kBudgetSeconds, 7);
        expectWhole(c.path, o);
        EXPECT_EQ(temporariesAfterTheNextSave(c.path, c.write), 0);
    }
}

}  // namespace
