// The player's tower dialogue on the shipped Nellis airfield: the repeating towers timer on the
// virtual clock, the player's aircraft and the runway traffic given by a test world.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../life/LifeTestSupport.h"
#include "SoundUnit/PhraseDictionaries.h"
#include "kernel/SimSettings.h"
#include "platform/ini.h"
#include "platform/log.h"
#include "platform/sys.h"
#include "radio/MissionSoundsManager.h"
#include "radio/TowersManager.h"

namespace {

// The player's aircraft as the test sets it; other entities by position and speed.
class TestWorld : public TowerWorld {
public:
    // The result alone tells whether there is a player; out is filled in either case.
    bool player(double, Aircraft& out) const override {
        out = aircraft;
        return present;
    }
    // Tests each entity as a sphere of 5 m radius. The player is part of the result too when
    // present, placed by aircraft.position and not by the entity's own pose, so the test moves it
    // without any motion model.
    std::vector<CEntity*> inside(const BoundingVolume& volume) const override {
        std::vector<CEntity*> in;
        auto test = [&](CEntity* e, const Vec3& p) {
            SphereRecord s;
            s.radius = 5.0f;
            s.worldCentre = p;
            if (volume.intersects(s, true)) in.push_back(e);
        };
        if (present && playerEntity) test(playerEntity, aircraft.position);
        for (const auto& [e, t] : traffic) test(e, t.first);
        return in;
    }
    // Looks only in traffic, so an entity that is not listed there, the player included, reads as
    // standing still.
    float speedOf(CEntity* e, double) const override {
        auto it = traffic.find(e);
        return it == traffic.end() ? 0.0f : it->second.second;
    }
    Aircraft aircraft;
    bool present = true;
    std::map<CEntity*, std::pair<Vec3, float>> traffic;
};

// These match the shipped Nellis section, where hangar 0 lies at y 113700 and the lineup place at
// y 113600.
const Vec3 kHangar0(110300.0f, 113700.0f, 600.0f);
const Vec3 kLineup(110000.0f, 113600.0f, 600.0f);

// Prepares a temporary settings folder, real phrase data and a session, then puts its own
// TestWorld between the towers and the simulation. Tests change world.aircraft or world.traffic,
// call run() and compare the phrases in order.
class TowerDialogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "vexa_tower_XXXXXX").string();
        // mkdtemp replaces the X characters in place, so tmpl holds the real folder name only
        // after this call.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        plat::sys::setProgramPathOverride(dir + "/vexa");
        std::ifstream shipped(VEXA_SOURCE_DIR "/data/settings/sim.ibx", std::ios::binary);
        std::stringstream text;
        // Puts Balad at 500000, 500000, far from Nellis, so that the last test can fly near it and
        // get that tower as the current one.
        text << shipped.rdbuf() << "\r\n[Balad]\r\nTowerLocX=500000\r\nTowerLocY=500000\r\nLineupLocX=500000\r\n"
             << "LineupLocY=500100\r\n";
        std::ofstream(dir + "/sim.ibx", std::ios::binary) << text.str();
        // Both the parsed file and the settings object outlive a test. They are dropped after the
        // new file is written and before the session starts, or the towers could load an earlier
        // test's values.
        plat::ini::clearCache();
        SimSettings::destroy();
        // The dictionaries are global as well, so they are emptied before being parsed again.
        clearPhraseDictionaries();
        parsePhraseTemplates(readData("PhraseTemplates.trx"));
        parsePhraseParticles(readData("PhraseParticalsData.trx"));
        MissionSoundsManager::instance().readPhraseProperties();
        session = std::make_unique<LifeSession>();
        for (int id : {120, 126, 129}) session->event(id, id == 120 ? 1 : 0, id == 126 ? 1 : 0);
        ASSERT_NE(theTowersManager, nullptr);
        player = session->addPlayer();
        player->descriptor()->setName("Austin1", 7);
        playerEntity = player;
        MissionSoundsManager::instance().setActive(true);
        // The manager keeps a pointer to a fixture member, which TearDown takes back before the
        // fixture goes.
        theTowersManager->setWorld(&world);
        world.aircraft.position = kHangar0;
        world.aircraft.heading = 270.0f;
        world.aircraft.onGround = true;
        world.aircraft.gearDown = true;
        MissionSoundsManager::instance().clearPhrases();
    }
    // The world is detached while the manager still exists, then the session ends, and the folder
    // goes last. The null test matters because TearDown also runs when an ASSERT has ended SetUp
    // early.
    void TearDown() override {
        if (theTowersManager) theTowersManager->setWorld(nullptr);
        session.reset();
        plat::sys::setProgramPathOverride("");
        plat::ini::clearCache();
        SimSettings::destroy();
        std::filesystem::remove_all(dir);
    }
    static std::string readData(const char* name) {
        std::ifstream f(std::string(VEXA_SOURCE_DIR "/data/sound/") + name, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // The phrases the towers asked for during some seconds of simulation (1 s frames).
    std::vector<std::string> run(int seconds) {
        // Clearing first makes the result cover this span alone, so successive calls can be
        // compared one by one.
        MissionSoundsManager::instance().clearPhrases();
        for (int i = 0; i < seconds; ++i) session->frame(1000);
        return MissionSoundsManager::instance().phrases();
    }
    using Said = std::vector<std::string>;
    std::string dir;
    std::unique_ptr<LifeSession> session;
    CEntity* player = nullptr;
    TestWorld world;
};

}  // namespace

TEST_F(TowerDialogueTest, StandingAtTheHangarAsksOnceAndAgainAfterThirtySecondsStill) {
    std::vector<std::string> lines;
    // The filter keeps only radio lines, so other log output during these seconds does not disturb
    // the count below.
    plat::log::setCapture([&](plat::log::Level, const std::string& line) {
        if (line.find("radio: ") != std::string::npos) lines.push_back(line);
    });
    // The first tick learns that the aircraft is on the ground; then the request, the
    // clearance in the tower's voice, and silence.
    EXPECT_EQ(run(4), (Said{"TAXI_REQUEST_MESSAGE", "CLEAR_TO_TAXI_MESSAGE"}));
    // The capture refers to the local vector, so it must be removed before the test returns.
    plat::log::setCapture({});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("radio: Austin1 TAXI_REQUEST_MESSAGE"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("radio: Austin1 CLEAR_TO_TAXI_MESSAGE in \"Stitched\\Tower_Nellis\\tn_\""), std::string::npos)
        << lines[1];
    EXPECT_EQ(theTowersManager->currentTowerIndex(), 0);
    EXPECT_EQ(theTowersManager->currentTower()->voicePrefix(), "Stitched\\Tower_Nellis\\tn_");
    EXPECT_EQ(run(20), Said{});
    // The 4 and 20 seconds before this make 24, still short of the repeat. These 12 carry the
    // clock to 36 and so past the thirty second mark.
    const Said again = run(12);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0], "TAXI_REQUEST_MESSAGE");
}

TEST_F(TowerDialogueTest, TrafficOnTheRunwayHoldsTheTakeOff) {
    // Lets the taxi request and its answer pass at the hangar, so that they do not mix with the
    // phrases checked below.
    run(3);
    CEntity* other = session->add(28, 5);
    // Another aircraft 100 m up the runway from the lineup place, moving at 10.
    world.traffic[other] = {Vec3(110000.0f, 113700.0f, 600.0f), 10.0f};
    world.aircraft.position = kLineup;
    world.aircraft.heading = 0.0f;
    world.aircraft.speed = 5.0f;
    EXPECT_EQ(run(3), Said{"HOLD_POSITION_MESSAGE"});
    EXPECT_FALSE(theTowersManager->runwayClear());
    // Nothing about the player changes here; the empty runway alone turns the hold into a
    // clearance.
    world.traffic.clear();
    EXPECT_EQ(run(3), Said{"CLEAR_TO_TAKEOF_MESSAGE"});
    // Lifting off: the airborne report, once.
    world.aircraft.onGround = false;
    world.aircraft.speed = 90.0f;
    // Ten seconds with a single phrase show that the report is not repeated on later ticks.
    EXPECT_EQ(run(10), Said{"AIRBORNE_MESSAGE"});
    EXPECT_EQ(theTowersManager->mode(), 2);
}

TEST_F(TowerDialogueTest, ApproachFromJoinToParking) {
    // Airborne 13600 m short of the lineup place, heading along the runway, with the gear still
    // up.
    world.aircraft = {Vec3(110000.0f, 100000.0f, 1500.0f), 0.0f, 120.0f, false, false};
    run(2);
    ASSERT_EQ(theTowersManager->mode(), 2);
    MissionSoundsManager::instance().clearPhrases();
    // Called by hand, this gives the join report at once, with no frame run. The replies after it
    // come from the timer as the aircraft's state changes.
    theTowersManager->currentTower()->handleLandingRequest();
    EXPECT_EQ(MissionSoundsManager::instance().phrases(), Said{"JOIN_REPORT_MESSAGE"});
    EXPECT_EQ(run(2), Said{"CLEARANCE_TO_JOIN_MESSAGE"});
    // Lowering the gear is the only change here, and it brings the landing request.
    world.aircraft.gearDown = true;
    EXPECT_EQ(run(2), (Said{"LANDING_REQUEST_MESSAGE", "CLEARANCE_TO_LAND_MESSAGE"}));
    world.aircraft.onGround = true;
    world.aircraft.position = kLineup;
    world.aircraft.speed = 60.0f;
    EXPECT_EQ(run(2), Said{"LANDING_REPORT_MESSAGE"});
    // Slowing from 60 to 15 on the ground is what moves the dialogue from the landing report to
    // the parking instruction.
    world.aircraft.speed = 15.0f;
    EXPECT_EQ(run(1), Said{"TAXI_TO_PARKING_MESSAGE"});
    // Mode is 1 once the aircraft is down and 2 while it flies, as the check before the approach
    // shows.
    EXPECT_EQ(theTowersManager->mode(), 1);
}

TEST_F(TowerDialogueTest, RequestsElsewhereAndHeadingsAcrossTheHalfTurn) {
    // Balad is not one of the first three airbases: silence, and the dialogue stays airborne.
    world.aircraft = {Vec3(500000.0f, 499000.0f, 1500.0f), 0.0f, 120.0f, false, true};
    run(2);
    ASSERT_EQ(theTowersManager->currentTowerIndex(), 7);
    MissionSoundsManager::instance().clearPhrases();
    theTowersManager->handleLandingRequest();
    EXPECT_EQ(MissionSoundsManager::instance().phrases(), Said{});
    EXPECT_EQ(theTowersManager->mode(), 2);
    EXPECT_EQ(theTowersManager->dialogueState(), 15);
    // A runway heading of 178 and an aircraft heading of -179 lie 3 degrees apart.
    theTowersManager->tower(0)->setRunwayHeading(178);
    world.aircraft = {kLineup, -179.0f, 120.0f, false, true};
    EXPECT_TRUE(theTowersManager->checkCorridor(0));
    // 120 is 58 degrees away from 178, too far for the corridor.
    world.aircraft.heading = 120.0f;
    EXPECT_FALSE(theTowersManager->checkCorridor(0));
    // A wind that would read 31 knots keeps the old speed; the direction still follows.
    theTowersManager->setWind(10.0f, 1.0f);
    const int speed = theTowersManager->tower(0)->windSpeed();
    // 10 times 1.9427955 is 19.43, cut to 19.
    EXPECT_EQ(speed, 19);
    // The added 0.01 keeps rounding from dropping the product below 31: it comes to about 31.02.
    // The speed stays 19, while 2 radians, 114.59 degrees, still arrive as direction 114.
    theTowersManager->setWind(31.0f / 1.9427955f + 0.01f, 2.0f);
    EXPECT_EQ(theTowersManager->tower(0)->windSpeed(), speed);
    EXPECT_EQ(theTowersManager->tower(0)->windDirection(), 114);
}
