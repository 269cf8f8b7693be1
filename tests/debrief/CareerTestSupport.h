#pragma once
// The debrief's small mission flown by pilot Ann of the campaign "Red Flag" (two required
// missions, a campaign medal, a mission medal at 50 points, ranks at 0, 100, 200 and 100000), with
// her career read back from her file after the flight.
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "debrief/CareerTable.h"
#include "debrief/DebriefFixture.h"
#include "debrief/StatusMessages.h"
#include "debrief/WeaponFiredMessage.h"
#include "gamedb/PilotManager.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/FileStamp.h"
#include "kernel/GameplayOptions.h"
#include "tables/TablesManager.h"

class CareerTest : public DebriefTest {
public:
    void SetUp() override {
        DebriefTest::SetUp();
        tree.tables["admin/MissionList"] =
            rows({"MissionID|Name|MissionFileName|MissionBonus|CampaignPtr|RequiredForCampaignMedal",
                  "1|M1|M1.pms|200|Red Flag|1", "2|M2|M2.pms|0|Red Flag|1"});
        tree.tables["admin/Campaign"] =
            rows({"Name|Type|CampaignMedalPtr|CampaignMedalMsg|EndMovie", "Red Flag|Training|Flag Star|Flown, <callsign>.|flag.wve"});
        tree.tables["admin/Medal"] = rows({"Name|IconFileName", "Flag Star|flag.bmp", "M1 Cross|cross.bmp", "Game Cup|cup.bmp"});
        tree.tables["admin/Game"] = rows({"GameMedalPtr|GameMedalMsg", "Game Cup|All done, <callsign>."});
        tree.tables["admin/RankEnum"] = rows({"Name|IconFileName|Score|Index|RankMsg", "2nd Lt|r0.bmp|0|0|none",
                                              "Lt|r1.bmp|100|1|Well done <callsign>", "Captain|r2.bmp|200|2|none", "Major|r3.bmp|100000|3|none"});
        tree.tables["admin/PlayerData"] =
            rows({"PilotName|PilotCallsign|DefaultPilotForLogin|MedalGranted", "Bob|Bobby|0|1", "Ann|Annie|1|0"});
        tree.tables["missions/M1/Mission"] = rows({"Name|TerrainPtr|SimTime|MissionID|CampaignPtr", "M1|LasVegas|36000|1|Red Flag"});
        tree.tables["missions/M1/MissionSide"] = rows({"Side|MedalPtr|MinMedalScore|MedalMsg", "Blue|M1 Cross|50|For <callsign>"});
    }
    void TearDown() override {
        playerEntityId = nullEntityId;
        GameplayOptions::instance().resetToDefaults();
        DebriefTest::TearDown();
    }

    // Ann logged in, M1 loaded and running at time 0, the score factor 140.
    void flyAsAnn(bool again = false) {
        _weapon = nullptr;
        if (!again) {
            start();
            ASSERT_TRUE(loader->pilotManager()->setCurrentPilot("Ann"));
            // The pilot's preferences (none in this tree) would ask for the full flight model's files.
            GameplayOptions::instance().resetToDefaults();
        }
        ASSERT_NO_THROW(loader->scenarioManager().selectMission("M1", ""));
        ASSERT_EQ(loadAll(1).back(), 100);
        SimGlobals::instance().shellNotifier().setReceiver(&recorder);
        GameEventPayload go;
        go.word0 = 0, go.word1 = 1;
        theSimGameEventHandler->postGameEvent(126, &go);
        theSimGameEventHandler->postGameEvent(129, nullptr);
        GameplayOptions& g = GameplayOptions::instance();
        for (int i = 0; i < 32; ++i) g.setFlag(i, 0);
        g.setRealisticHeadMovement(true);
        g.setEnemyLevel(2);
    }
    CEntity* weapon(const char* name) {
        // Renamed on every use, so found by its first name once.
        if (!_weapon) _weapon = entity("W");
        CEntity* w = _weapon;
        w->descriptor()->setName(name, int(std::strlen(name)));
        return w;
    }
    void takeControl(const char* name) {
        playerEntityId = entity(name)->descriptor()->id;
        post(new PlayerControlMessage(entity(name), 0));
    }
    void fired(const char* gun, int n) {
        for (int i = 0; i < n; ++i) post(new WeaponFiredMessage(weapon(gun), 1));
    }
    // A passed flight: Ann flies Blue1, fires 100 gun messages, downs Red1, the target goes.
    void passedFlight() {
        runTo(1);
        takeControl("Blue1");
        fired("PGU28", 100);
        post(new SplashMessage(entity("Blue1"), entity("Red1"), weapon("AIM9M")));
        post(new WingmanDownMessage(entity("Tgt")));
        post(new ReactionOccurredMessage("Boom"));
        runTo(11.5);
    }
    void endAndUnload() {
        runTo(now() + 1.0);
        theSimGameEventHandler->postGameEvent(127, nullptr);
    }
    // Ann's file as the next start reads it.
    TablesManager& annFile() {
        file = std::make_unique<TablesManager>(tree.run + "/Resource/Missions/TablesStruct.ini");
        file->loadData(tree.run + "/Pilots/Ann.ini");
        for (const char* t : {"MissionData", "CampaignData", "ObjectData", "WeaponData", "FlightLevelData", "RankData"}) {
            const int32_t h = file->openTable(t, false);
            const plat::ini::View list(tree.run + "/Resource/Simulation/TableLIST.ibx");
            for (int i = 0;; ++i) {
                char buf[256] = {};
                list.getString(t, ("field" + std::to_string(i)).c_str(), "", buf, sizeof buf);
                if (!*buf) break;
                file->addColumn(h, buf);
            }
            file->loadRecords(h);
        }
        return *file;
    }
    career::Table fileTable(const char* name) { return career::Table(file.get(), name); }
    career::Table table(const char* name) { return career::Table(loader->tables(), name); }
    bool annFileVerifies() const { return verifyStamp(tree.run + "/Pilots/Ann.ini"); }

    std::unique_ptr<TablesManager> file;
    CEntity* _weapon = nullptr;
};
