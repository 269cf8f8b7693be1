// Pilots, campaign progress, supply queries and the campaign stock against a generated tree.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/ShellFacades.h"
#include "debrief/CareerTable.h"
#include "gamedb/CampaignManager.h"
#include "gamedb/CampaignResourceManager.h"
#include "gamedb/PilotManager.h"
#include "gamedb/ScenarioManager.h"
#include "mission/MissionTestFixture.h"
#include "SimUnit/SimListenerRegistry.h"
#include "SimUnit/GameEventRecord.h"
#include "SimUnit/SimRegistration.h"

namespace {

// Fixture for the career tests. The helpers ask the loader anew at each call and hold nothing
// themselves, so a test can stop() and start again without keeping an old manager. They
// dereference the loader, so a test calls start() first.
class CareerDb : public MissionTest {
protected:
    career::Table table(const char* name) { return career::Table(loader->tables(), name); }
    PilotManager& pilots() { return *loader->pilotManager(); }
    CampaignManager& campaigns() { return *loader->campaignManager(); }
    ScenarioManager& scenario() { return loader->scenarioManager(); }
    CampaignResourceManager& stock() { return loader->resourceManager(); }
    // Looks at the disk rather than at the manager, so a test can tell a removed record from a
    // removed file. Ann's file is Pilots/Ann.ini under the run folder.
    bool pilotFileExists(const std::string& name) { return std::filesystem::exists(tree.run + "/Pilots/" + name + ".ini"); }
    // Reads one integer from the first record whose key matches. A missing record gives -100,
    // which differs from the 0 and 1 of a flag, so an absent pilot cannot pass for one whose flag
    // is off.
    int32_t flag(const char* t, const char* key, const char* keyValue, const char* column) {
        career::Table x = table(t);
        const int32_t r = x.find(key, keyValue);
        return r < 0 ? -100 : x.integer(r, column);
    }
};

TEST_F(CareerDb, PilotsAreCreatedListedLoggedInAndDeleted) {
    start();
    ASSERT_TRUE(pilots().createPilot("Ann", "Annie"));
    ASSERT_TRUE(pilots().createPilot("Bob", ""));
    EXPECT_TRUE(pilotFileExists("Ann") && pilotFileExists("Bob")) << "each a copy of the master file";
    ASSERT_TRUE(pilots().setCurrentPilot("Bob"));
    // Logging in moves the default mark: Bob's record gets 1 and Ann's must read 0, or the next
    // start could pick the wrong pilot.
    EXPECT_EQ(flag("PlayerData", "PilotName", "Bob", "DefaultPilotForLogin"), 1);
    EXPECT_EQ(flag("PlayerData", "PilotName", "Ann", "DefaultPilotForLogin"), 0);
    EXPECT_EQ(flag("PlayerData", "PilotName", "Demo", "DefaultPilotForLogin"), -100) << "the tree has no Demo";
    EXPECT_EQ(logCount("pilot: Bob logged in"), 1);
    PilotInfo bob;
    ASSERT_TRUE(pilots().getCurrentPilot(bob));
    // Bob was created with an empty callsign, so the default one appears here; Ann keeps the
    // callsign she was given.
    EXPECT_EQ(bob.callsign, "Default Pilot");
    EXPECT_EQ(bob.rank, "2nd Lt");
    EXPECT_EQ(bob.information, "Enter pilot information here");
    // Logging the same pilot in again reloads only his record.
    ASSERT_TRUE(pilots().setCurrentPilot("Bob"));
    // Still 1: the second login of the same pilot succeeds without writing the login line again.
    EXPECT_EQ(logCount("pilot: Bob logged in"), 1);

    // The next start logs Bob in.
    PilotManager next;
    // A fresh manager knows nothing of the login above, so it has to find Bob through the default
    // mark kept in the player records.
    ASSERT_TRUE(next.loginDefaultPilot());
    EXPECT_EQ(next.lastLoggedPilot(), "Bob");

    // A deleted pilot's record is not listed.
    career::Table players = table("PlayerData");
    // append() gives the index of the new row, which setText() then fills. The row carries the
    // name that marks a deleted pilot.
    players.setText(players.append(), "PilotName", PilotManager::kDeletedPilot);
    int count = 0;
    // A null buffer asks for the number alone. Three records exist now, but the marked one is left
    // out, so Ann and Bob make 2.
    ASSERT_TRUE(pilots().getPilotList(nullptr, count));
    EXPECT_EQ(count, 2);
    PilotInfo one[1];
    // On the way in count is the room in the buffer, on the way out the number of entries written.
    // Room for one of two pilots is no failure here: the call still succeeds and gives the first,
    // Ann.
    count = 1;
    ASSERT_TRUE(pilots().getPilotList(one, count));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(one[0].name, "Ann");
    EXPECT_EQ(one[0].callsign, "Annie");

    // Updating another pilot's record changes nothing.
    PilotInfo other = bob;
    // The copy differs from Bob's record in its name alone, so the refusal rests on the name not
    // being that of the logged-in pilot. The search afterwards shows that no record was added for
    // it either.
    other.name = "Zed";
    EXPECT_FALSE(pilots().updatePilot(other));
    EXPECT_EQ(table("PlayerData").find("PilotName", "Zed"), -1);

    ASSERT_TRUE(pilots().deletePilot("Ann"));
    EXPECT_FALSE(pilotFileExists("Ann"));
    EXPECT_EQ(table("PlayerData").find("PilotName", "Ann"), -1);
    // Deleting a pilot who is not logged in takes his file and his record but leaves the current
    // login alone.
    EXPECT_EQ(pilots().lastLoggedPilot(), "Bob");
    EXPECT_FALSE(pilots().deletePilot("Ann")) << "no record left";
}

TEST_F(CareerDb, NamesThatAreNoPlainFileNameAreRefused) {
    start();
    // This file lies outside the Pilots folder. With .ini appended, a name such as ../../x would
    // climb towards it, so it must survive the creations and deletions below.
    const std::string outside = tree.root + "/x.ini";
    tree.write(outside, "keep");
    for (const char* bad : {"..\\..\\x", "../x", "a/b", "a:b", ".."}) {
        EXPECT_FALSE(pilots().createPilot(bad, "c")) << bad;
        EXPECT_FALSE(pilots().deletePilot(bad)) << bad;
        EXPECT_FALSE(pilots().setCurrentPilot(bad)) << bad;
    }
    EXPECT_TRUE(std::filesystem::exists(outside));
    // Five names times three calls make 15 refusals, each of them logged. More lines are allowed,
    // since one call may check the name more than once.
    EXPECT_GE(logCount("is not a plain file name"), 15);
    // An empty name is the default pilot's.
    ASSERT_TRUE(pilots().createPilot("", ""));
    EXPECT_EQ(pilots().workingRecord().name, "Default Pilot");
    EXPECT_EQ(pilots().workingRecord().callsign, "Default Pilot");
    EXPECT_TRUE(pilotFileExists("Default Pilot"));
}

TEST_F(CareerDb, DeletingTheLoggedInPilotForgetsHim) {
    start();
    ASSERT_TRUE(pilots().createPilot("Ann", "A"));
    ASSERT_TRUE(pilots().setCurrentPilot("Ann"));
    ASSERT_TRUE(pilots().deletePilot("Ann"));
    // Both the remembered name and the player file name must be emptied. If the file name stayed,
    // the next save of the Player tables would write the deleted file again.
    EXPECT_TRUE(pilots().lastLoggedPilot().empty());
    EXPECT_TRUE(loader->tables()->playerFile().empty());
    // Whatever saves the Player tables now, his file does not come back.
    career::Table missions = table("MissionData");
    // The table may be absent once the pilot is gone. Where it exists, a row is added and saved,
    // to provoke the write that could bring the file back.
    if (missions.exists()) {
        missions.setText(missions.append(), "MissionPtr", "M1");
        missions.save();
    }
    EXPECT_FALSE(pilotFileExists("Ann"));
}

TEST_F(CareerDb, TheShellFacadesReachThePilotRecords) {
    start();
    // The leading :: picks the free functions of the shell rather than members of the fixture. A
    // refused name must come back through them as false.
    EXPECT_FALSE(::createPilot("..\\..\\x", "c"));
    ASSERT_TRUE(::createPilot("Ann", "Annie"));
    ::setCurrentPilot("Ann");
    PilotInfo info;
    ASSERT_TRUE(::getCurrentPilot(info));
    EXPECT_EQ(info.callsign, "Annie");
    info.information = "Flies";
    EXPECT_TRUE(::updatePilot(info));
    int count = 0;
    ASSERT_TRUE(::getPilotList(nullptr, count));
    EXPECT_EQ(count, 1);
    PilotInfo listed;
    // The count from the call before is passed on as the capacity, the usual pair of calls: ask
    // for the number, then fetch that many.
    ASSERT_TRUE(::getPilotList(&listed, count));
    EXPECT_EQ(listed.information, "Flies");
    EXPECT_EQ(::getCampaignStatus("Nowhere"), 0);
    CareerSummary summary;
    EXPECT_TRUE(::getCareerSummary(summary));
    // A new pilot has passed no mission, and the best time says so with -1, not with 0.
    EXPECT_EQ(summary.bestPassedTime, -1);
    EXPECT_TRUE(::deletePilot("Ann"));
}

// --- campaigns ---

class CampaignDb : public CareerDb {
protected:
    // Fills the tables before start() builds the tree from them. The missions stand out of order
    // (30, 10, 20) to show sorting, and M1 belongs to no campaign, so a campaign reset must leave
    // it alone. The F16 stock is 2 of 10, below the 4 that missions A, B and C need.
    void SetUp() override {
        tree.tables["admin/Campaign"] = rows({"Name|Type|isResourceManaged|CampaignMedalPtr", "Red Flag|Training|1|[None]"});
        tree.tables["admin/MissionList"] =
            rows({"MissionID|Name|MissionFileName|CampaignPtr", "30|C|C.pms|Red Flag", "10|A|A.pms|Red Flag",
                  "20|B|B.pms|Red Flag", "1|M1|M1.pms|none"});
        tree.tables["admin/PlayerData"] = rows({"PilotName|DefaultPilotForLogin", "Ann|1"});
        tree.tables["pilot/ResourceManagement"] =
            rows({"CampaignPtr|Name|Category|Quantity|InitialQuantity", "Red Flag|F16|Aircraft|2|10", "Red Flag|pilot|Pilot|5|5"});
        tree.tables["pilot/MissionData"] =
            rows({"MissionPtr|MissionPlayed|MissionPassed|TotalScore|AAKills|MedalGranted|MedalPtr", "A|1|1|500|3|1|Star",
                  "M1|1|1|700|2|1|Star"});
        tree.tables["admin/MinimumRequiredResources"] =
            rows({"MissionName|Resource|MinimumQuantity", "A|F16|4", "B|F16|4", "C|F16|4"});
    }
    // A failed ASSERT in a helper leaves the helper but not the test that called it, so a failed
    // login shows up as further failures in the test body.
    void login() {
        start();
        ASSERT_TRUE(pilots().setCurrentPilot("Ann"));
    }
};

TEST_F(CampaignDb, MissionsComeInTheOrderOfTheirIds) {
    login();
    EXPECT_EQ(campaigns().getCampaignMissions("Red Flag"), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_TRUE(campaigns().getCampaignMissions("Nowhere").empty());
    EXPECT_FALSE(campaigns().isCampaignActive("Red Flag")) << "no record";
}

// Walks one campaign through its status values: 0 before it starts, 1 while active, 3 when
// completed, 2 when failed. The steps build on each other, so their order matters.
TEST_F(CampaignDb, StartRestartAndFailure) {
    login();
    EXPECT_EQ(scenario().campaignStatus("Red Flag"), 0);
    EXPECT_EQ(scenario().startCampaign("Red Flag"), 1);
    EXPECT_EQ(flag("CampaignData", "CampaignPtr", "Red Flag", "Active"), 1);
    // The pilot's table says 2 of 10. Starting the campaign sets the quantity back to the initial
    // 10.
    EXPECT_EQ(stock().getQuantity("F16"), 10) << "the stock is reset";
    EXPECT_EQ(scenario().campaignStatus("Red Flag"), 1);

    career::Table data = table("CampaignData");
    // Sets the flag straight in the table, which stands in for flying the campaign to its end.
    data.setFlag(data.find("CampaignPtr", "Red Flag"), "CampaignCompleted", true);
    EXPECT_EQ(scenario().campaignStatus("Red Flag"), 3);
    EXPECT_EQ(scenario().restartCampaign("Red Flag"), 0);
    career::Table missions = table("MissionData");
    // The row is looked up after the restart: the mission's record is still there, with its fields
    // cleared in place. The cleared score is -9999999, not 0, and the medal name becomes empty.
    const int32_t a = missions.find("MissionPtr", "A");
    EXPECT_EQ(missions.integer(a, "MissionPlayed"), 0);
    EXPECT_EQ(missions.integer(a, "MissionPassed"), 0);
    EXPECT_EQ(missions.integer(a, "TotalScore"), -9999999);
    EXPECT_EQ(missions.integer(a, "AAKills"), 0);
    EXPECT_EQ(missions.integer(a, "MedalGranted"), 0);
    EXPECT_EQ(missions.text(a, "MedalPtr"), "");
    const int32_t other = missions.find("MissionPtr", "M1");
    EXPECT_EQ(missions.integer(other, "TotalScore"), 700) << "another campaign's mission";

    // Short of what mission A needs, with no aircraft supply to come: failed.
    stock().setQuantity("F16", 2);
    CampaignInfo info;
    ASSERT_TRUE(campaigns().getCampaignInfo("Red Flag", info));
    // A failed campaign still names its current mission, so an empty name is no sign of failure.
    EXPECT_FALSE(info.currentMission.empty());
    EXPECT_EQ(info.status, 2);
    EXPECT_TRUE(campaigns().isCampaignFailed("Red Flag"));
    // With 2 aircraft against the 4 needed and the completed flag set, both conditions hold.
    // Failure is the stronger one: the status is 2, not 3.
    data.setFlag(data.find("CampaignPtr", "Red Flag"), "CampaignCompleted", true);
    EXPECT_EQ(scenario().campaignStatus("Red Flag"), 2) << "failed and completed";
    EXPECT_FALSE(campaigns().getCampaignInfo("Nowhere", info));
}

// --- supply queries: one table of cases ---

TEST_F(CampaignDb, SupplyQueries) {
    // Replaces the fixture's mission list with one weapon supply mission, one aircraft supply
    // mission and one that is both.
    tree.tables["admin/MissionList"] =
        rows({"MissionID|Name|MissionFileName|CampaignPtr|IsWeaponSupplyMission|IsAircraftSupplyMission",
              "1|W|W.pms|Red Flag|1|0", "2|P|P.pms|Red Flag|0|1", "3|Both|Both.pms|Red Flag|1|1"});
    // A supply mission counts for two flights, and one of both kinds counts as weapon supply. With
    // W flown once and Both twice, 2 - 1 + 0 = 1 weapon flight is left. Two weapons at 45 and 48
    // percent, or a single one at 19, ask for supply; one at 45 beside 60 and 90 does not. Nothing
    // is needed once no flight is left.
    struct Case {
        const char* name;
        int wPlayed, pPlayed, bothPlayed;
        std::vector<std::pair<const char*, int>> weapons;   // AA percent of 100
        std::vector<std::pair<const char*, int>> aircraft;  // quantities
        int weaponLeft, aircraftLeft;
        bool weaponNeeded, aircraftNeeded;
        const char* nextWeapon;
    } const cases[] = {
        {"flown once", 1, 0, 2, {{"AIM9", 45}, {"AIM7", 48}}, {{"F16", 7}, {"F15", 5}}, 1, 2, true, true, "W"},
        {"flown twice", 2, 2, 2, {{"AIM9", 45}, {"AIM7", 48}}, {{"F16", 7}, {"F15", 5}}, 0, 0, false, false, ""},
        {"one low", 0, 0, 2, {{"AIM9", 45}, {"AIM7", 60}, {"AIM120", 90}}, {{"F16", 0}, {"F15", 9}}, 2, 2, false, false, "W"},
        {"one very low", 0, 0, 2, {{"AIM9", 19}}, {}, 2, 2, true, false, "W"},
        {"both kinds counts as weapon", 2, 2, 0, {{"AIM9", 19}}, {}, 2, 0, true, false, "Both"},
    };
    for (const Case& c : cases) {
        // The number of rows varies with the case, so the table is put together as one text with
        // line breaks and handed to rows() as a single string.
        std::string res = "CampaignPtr|Name|Category|Quantity|InitialQuantity\n";
        for (auto [n, p] : c.weapons) res += std::string("Red Flag|") + n + "|AA|" + std::to_string(p) + "|100\n";
        for (auto [n, q] : c.aircraft) res += std::string("Red Flag|") + n + "|Aircraft|" + std::to_string(q) + "|20\n";
        tree.tables["pilot/ResourceManagement"] = rows({res.c_str()});
        // The strings behind these c_str() pointers are temporaries. They live until the end of
        // the full expression, which covers the call to rows().
        tree.tables["pilot/MissionData"] =
            rows({"MissionPtr|MissionPlayed", ("W|" + std::to_string(c.wPlayed)).c_str(),
                  ("P|" + std::to_string(c.pPlayed)).c_str(), ("Both|" + std::to_string(c.bothPlayed)).c_str()});
        // The pilot's file is copied from the master file only when he has none.
        std::filesystem::remove(tree.run + "/Pilots/Ann.ini");
        login();
        // Starting from -1 makes an output that was never written fail the comparison, since 0 is
        // a valid answer.
        int w = -1, a = -1;
        scenario().supplyMissionsLeft("Red Flag", &w, &a);
        EXPECT_EQ(w, c.weaponLeft) << c.name;
        EXPECT_EQ(a, c.aircraftLeft) << c.name;
        EXPECT_EQ(scenario().needsWeaponSupply("Red Flag"), c.weaponNeeded) << c.name;
        EXPECT_EQ(scenario().needsAircraftSupply("Red Flag"), c.aircraftNeeded) << c.name;
        EXPECT_EQ(scenario().nextWeaponSupplyMission("Red Flag"), c.nextWeapon) << c.name;
        stop();
    }
}

// --- the stock ---

TEST(CampaignStock, OperationsAndCodes) {
    CampaignResourceManager s;
    s.addResource("AIM9", "AA", 50, 100);
    s.addResource("AIM120", "AA", 90, 100);
    s.addResource("MK82", "AG", 10, -1);
    // takeQuantity() answers with the amount handed out, or with a negative code: -2 while the
    // stock is not managed, -1 for an unknown name.
    EXPECT_EQ(s.takeQuantity("AIM9", 1), -2) << "not managed";
    EXPECT_TRUE(s.hasEnough("AIM9", 1000)) << "no limit while not managed";
    s.setManaged(true);
    EXPECT_EQ(s.getQuantity("MK82"), 10);
    EXPECT_EQ(s.getPercent("MK82"), 100) << "initial -1 takes the quantity";
    EXPECT_EQ(s.takeQuantity("Nope", 1), -1);
    // An unknown resource counts as unlimited here, although taking it gives the code -1.
    EXPECT_TRUE(s.hasEnough("Nope", 5));
    EXPECT_FALSE(s.hasEnough("MK82", 11));
    // A request beyond the stock is cut down to what is there: 25 asked, 10 given, and the next
    // request gets 0.
    EXPECT_EQ(s.takeQuantity("MK82", 25), 10);
    EXPECT_EQ(s.takeQuantity("MK82", 1), 0);
    // A passed weapon supply brings what is below 80 % up to 80 %.
    EXPECT_EQ(s.raiseCategoryPercent("AA", 80.0f, false), 0);
    EXPECT_EQ(s.getQuantity("AIM9"), 80);
    EXPECT_EQ(s.getQuantity("AIM120"), 90);
    s.addResource("AIM9", "AA", 1, 1);
    EXPECT_EQ(s.getQuantity("AIM9"), 80) << "a name present keeps its entry";
    EXPECT_TRUE(s.removeResource("AIM9"));
    EXPECT_FALSE(s.hasResource("AIM9"));
}

class StockDb : public CareerDb {
protected:
    // Two formations of four need eight F16s, but the stock has six, and A1 and B1 together ask
    // for eight AIM9s where there are three. Both shortages are needed by the manning test. E1
    // belongs to no formation.
    void SetUp() override {
        tree.tables["admin/Campaign"] = rows({"Name|isResourceManaged", "Stocked|1"});
        tree.tables["admin/MissionList"] = rows({"MissionID|Name|MissionFileName|CampaignPtr", "1|M1|M1.pms|Stocked"});
        tree.tables["admin/PlayerData"] = rows({"PilotName|DefaultPilotForLogin", "Ann|1"});
        tree.tables["simulation/BaseObject"] =
            rows({"Name|ObjectType|NormalGraphicRepPtr|StationsQuantity", "Thing|Building|RepA|0", "F16|Building|RepA|3"});
        tree.tables["pilot/ResourceManagement"] =
            rows({"CampaignPtr|Name|Category|Quantity|InitialQuantity", "Stocked|F16|Aircraft|6|10", "Stocked|pilot|Pilot|20|20",
                  "Stocked|AIM9|AA|3|10"});
        tree.tables["missions/M1/Mission"] = rows({"Name|TerrainPtr|SimTime|MissionID|CampaignPtr", "M1|LasVegas|36000|1|Stocked"});
        std::string entities = "Name|BaseObjectPtr\nE1|Thing\n", members = "FormationNamePtr|Position|EntityNamePtr\n";
        for (const char* f : {"A", "B"})
            for (int p = 1; p <= 4; ++p) {
                entities += std::string(f) + std::to_string(p) + "|F16\n";
                members += std::string(f) + "|" + std::to_string(p) + "|" + f + std::to_string(p) + "\n";
            }
        tree.tables["missions/M1/Entity"] = rows({entities.c_str()});
        tree.tables["missions/M1/FormationMember"] = rows({members.c_str()});
        tree.tables["missions/M1/Formation"] = rows({"Name", "A", "B"});
        tree.tables["missions/M1/Loadout"] = rows({"EntityName|S1WeaponPtr|S1Quantity|S3WeaponPtr|S3Quantity", "A1|AIM9|2|AIM9|2",
                                                   "B1|AIM9|2|AIM9|2"});
    }
};

// Listeners of the resource event hear each resource of a managed campaign once, in stock order.
class HeardResources : public RegistrationAction {
public:
    // The vector belongs to the test and is not owned here, so it must outlive the listener.
    // clone() passes the same pointer on, so whichever copy runs, the test sees the event.
    explicit HeardResources(std::vector<std::pair<std::string, int>>* heard) : _heard(heard) {}
    void run(const GameEventRecord& e) override { _heard->push_back({e.name, e.value}); }
    RegistrationAction* clone() const override { return new HeardResources(_heard); }

private:
    std::vector<std::pair<std::string, int>>* _heard;
};

TEST_F(StockDb, AManagedCampaignAnnouncesItsStockToTheListeners) {
    start();
    std::vector<std::pair<std::string, int>> heard;
    SimRegistration listener(CampaignResourceManager::kResourceEventKind);
    listener.setAction(new HeardResources(&heard));
    // The listener has to be in place before the stock is loaded, because loading is what
    // announces the resources.
    const int id = SimListenerRegistry::instance().addListener(listener);
    ASSERT_GE(id, 0);
    ASSERT_TRUE(pilots().setCurrentPilot("Ann"));
    stock().load("Stocked", true);
    ASSERT_TRUE(stock().isManaged());
    EXPECT_EQ(heard, (std::vector<std::pair<std::string, int>>{{"F16", 6}, {"pilot", 20}, {"AIM9", 3}}));
    // A campaign without stock management says nothing.
    heard.clear();
    stock().load("Nowhere", true);
    EXPECT_TRUE(heard.empty());
    // The registry is shared by the whole process, while the vector the listener writes to ends
    // with this test, so the listener has to go.
    SimListenerRegistry::instance().removeListener(id);
}

TEST_F(StockDb, FormationsAreMannedPositionByPositionFromStock) {
    start();
    ASSERT_TRUE(pilots().setCurrentPilot("Ann"));
    ASSERT_NO_THROW(scenario().selectMission("M1", ""));
    loadTo(1, 1);
    ASSERT_TRUE(stock().isManaged());
    // Position by position means A1, B1, A2, B2, A3, B3: six aircraft and six pilots, which leaves
    // 0 and 20 - 6 = 14. A4 and B4 drop out. Filling A first would have cost B3 and B4 instead.
    EXPECT_EQ(stock().getQuantity("F16"), 0);
    EXPECT_EQ(stock().getQuantity("pilot"), 14);
    career::Table members = table("FormationMember");
    EXPECT_EQ(members.count(), 6);
    EXPECT_EQ(members.find("EntityNamePtr", "A4"), -1);
    EXPECT_EQ(members.find("EntityNamePtr", "B4"), -1);
    EXPECT_EQ(table("Entity").find("Name", "B4"), -1) << "never built";
    EXPECT_GE(table("Entity").find("Name", "B3"), 0);
    // Four missiles asked, three in stock: A1 gets 3 (stations 1 then 3), B1 none.
    career::Table loadouts = table("Loadout");
    const int32_t a1 = loadouts.find("EntityName", "A1"), b1 = loadouts.find("EntityName", "B1");
    EXPECT_EQ(loadouts.integer(a1, "S1Quantity") + loadouts.integer(a1, "S3Quantity"), 3);
    EXPECT_EQ(loadouts.integer(b1, "S1Quantity") + loadouts.integer(b1, "S3Quantity"), 0);
    EXPECT_EQ(stock().getQuantity("AIM9"), 0);

    // The list asks for room for the whole stock, whatever the category.
    ResourceListEntry entries[3];
    // Room for 2 is too little for the 3 resources in stock, although just one is an aircraft. The
    // refusal sets count to 3, which serves as the capacity of the next call; that one sets it to
    // the 1 entry written.
    int count = 2;
    EXPECT_FALSE(stock().listResources(entries, count, "Aircraft", "Stocked"));
    EXPECT_EQ(count, 3);
    ASSERT_TRUE(stock().listResources(entries, count, "Aircraft", "Stocked"));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(entries[0].name, "F16");
    EXPECT_EQ(entries[0].category, "Aircraft");
}

}  // namespace
