/*
 * Checks which scenario events a sensor raises and when. The fixture puts a recording loader in
 * place of the session's mission loader and captures the log, so a test sees the raised ids in
 * order together with the messages. Hit, destroy and combat are called directly, while reach and
 * leave come from a distance check that start() sets going and the stepped frames carry out. The
 * last test covers the entity text found in those messages.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CEntity/ArmedObject.h"
#include "MBrain/ScenarioSensor.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "SimUnit/SimGameEventHandler.h"
#include "app/SimSession.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/Pose.h"
#include "mission/MissionLoader.h"
#include "platform/log.h"
#include "platform/time.h"

namespace {

class RecordingLoader : public MissionLoader {
public:
    void raiseScenarioEvent(int id, bool) override { raised.push_back(id); }
    std::vector<int> raised;
};

struct Sensors : ::testing::Test {
    Sensors() {
        plat::time::useVirtualClock(true);
        session = new SimSession;
        handler = theSimGameEventHandler;
        handler->run();
        // The session's own loader is set aside and put back before the session is deleted. The
        // recording one is a fixture member and must not stay reachable through the global.
        kept = theMissionLoader;
        theMissionLoader = &loader;
        plat::log::setFileLevel(plat::log::Level::Debug);
        plat::log::setCapture([this](plat::log::Level, const std::string& line) { log += line + "\n"; });
    }
    ~Sensors() override {
        // The capture refers to this fixture, so it is removed before the log string goes away.
        plat::log::setCapture({});
        plat::log::setFileLevel(plat::log::Level::Info);
        theMissionLoader = kept;
        entities.clear();
        delete session;
        plat::time::useVirtualClock(false);
    }
    CEntity* vehicle(int sequence, float x) {
        entities.push_back(std::make_unique<ArmedObject>(EntityId(6, sequence)));
        CEntity* e = entities.back().get();
        e->status()->setControlStatus(MStatus::MISSION_CONTROLLED);
        e->status()->setLifeStatus(MStatus::ALIVE);
        place(e, x);
        return e;
    }
    void place(CEntity* e, float x) {
        e->motion()->setPose(Pose(Vec3(x, 0.0f, 0.0f), EulerAngles()));
        e->motion()->invalidateLocationCache();
    }
    void seconds(double s) {
        for (int i = 0; i < int(s * 10 + 0.5); ++i) {
            plat::time::advanceVirtualMs(100);
            handler->stepFrame();
        }
    }

    SimSession* session = nullptr;
    SimGameEventHandler* handler = nullptr;
    MissionLoader* kept = nullptr;
    RecordingLoader loader;
    std::vector<std::unique_ptr<CEntity>> entities;
    std::string log;
};

TEST_F(Sensors, SensorOffSilencesHitAndDestroyButNotCombatAndAKillLeavesOnlyDestroy) {
    ScenarioSensor* s = vehicle(1, 0.0f)->scenarioSensor();
    // The ids stand for hit, destroy, reach, leave and combat, in that order, followed by the
    // watched entity and the distance; 0 is passed where a test uses no event.
    s->init(11, 12, 0, 0, 13, nullEntityId, 1000.0f);
    s->setEnabled(false);
    s->evHit();
    s->evDestroy();
    s->evCombat();
    EXPECT_EQ(loader.raised, std::vector<int>{13});
    EXPECT_NE(log.find("evHit() : entity  Obj:Vehicle, Seq:1, will not react to hit due to sensor off! "), std::string::npos)
        << log;
    EXPECT_NE(log.find("evDestroy() : entity  Obj:Vehicle, Seq:1, will not send scenario event due to sensor off! "),
              std::string::npos);

    loader.raised.clear();
    s->setEnabled(true);
    // The sensor is on again here, so the silence of hit and combat comes from the kill alone.
    s->killScenario();
    s->evHit();
    s->evCombat();
    s->evDestroy();
    EXPECT_EQ(loader.raised, std::vector<int>{12});
    EXPECT_NE(log.find("killScenario(): Scenario of  Obj:Vehicle, Seq:1,  is dead ! "), std::string::npos);
}

TEST_F(Sensors, ReachCountsOnlyStrictlyWithinAndLeaveAtTheDistance) {
    CEntity* convoy = vehicle(1, 0.0f);
    CEntity* site = vehicle(2, 1000.0f);
    ScenarioSensor* s = convoy->scenarioSensor();
    s->init(0, 0, 21, 22, 0, site->descriptor()->id, 1000.0f);
    s->start();
    // The site is exactly 1000 away and the set distance is 1000, which does not count as reached;
    // 999 does. Leaving is the mirror case, where exactly 1000 is enough.
    seconds(8.5);
    EXPECT_TRUE(loader.raised.empty());
    EXPECT_NE(log.find("Entity  Obj:Vehicle, Seq:1,  submitting evReached check for entity  Obj:Vehicle, Seq:2, "),
              std::string::npos);

    place(site, 999.0f);
    seconds(4.0);
    EXPECT_EQ(loader.raised, std::vector<int>{21});
    EXPECT_NE(log.find("evReached() : Entity  Obj:Vehicle, Seq:2, within reach of entity  Obj:Vehicle, Seq:1,  Evoking "
                       "scenario event 21"),
              std::string::npos);
    // Still within: the leave check waits; no second reach.
    seconds(8.0);
    EXPECT_EQ(loader.raised, std::vector<int>{21});
    place(site, 1000.0f);
    seconds(4.0);
    EXPECT_EQ(loader.raised, (std::vector<int>{21, 22}));
    // The check has ended.
    EXPECT_EQ(s->pendingCheck(), 0u);
    // Coming close again raises nothing, since the leave event ended the check.
    place(site, 10.0f);
    seconds(8.0);
    EXPECT_EQ(loader.raised.size(), 2u);
}

TEST_F(Sensors, AStartAfterAKillChecksAgainAndASecondStartKeepsOneCheck) {
    CEntity* convoy = vehicle(1, 0.0f);
    CEntity* site = vehicle(2, 5000.0f);
    ScenarioSensor* s = convoy->scenarioSensor();
    s->init(0, 0, 21, 0, 0, site->descriptor()->id, 1000.0f);
    s->start();
    const uint32_t first = s->pendingCheck();
    EXPECT_NE(first, 0u);
    // A second start replaces the waiting check, hence the new id. A kill drops it, which leaves
    // 0, and the next start clears the killed state as well.
    s->start();
    EXPECT_NE(s->pendingCheck(), first);
    s->killScenario();
    EXPECT_EQ(s->pendingCheck(), 0u);
    s->start();
    EXPECT_FALSE(s->isKilled());
    place(site, 100.0f);
    seconds(4.5);
    EXPECT_EQ(loader.raised, std::vector<int>{21});
    // A missing target means no check at all.
    ScenarioSensor* lone = vehicle(3, 0.0f)->scenarioSensor();
    lone->init(0, 0, 21, 0, 0, EntityId(6, 99), 1000.0f);
    lone->start();
    EXPECT_EQ(lone->pendingCheck(), 0u);
}

TEST(EntityTypeText, NamesTheObjectTypeAndSequence) {
    // The first number selects the name, and 28 and 29 share one. The leading space and the
    // trailing comma and space belong to the text, which is why the log messages above contain
    // doubled spaces.
    EXPECT_EQ(printEntityType(EntityId(28, 4)), " Obj:Controlled Aircraft, Seq:4, ");
    EXPECT_EQ(printEntityType(EntityId(29, 1)), " Obj:Controlled Aircraft, Seq:1, ");
    EXPECT_EQ(printEntityType(EntityId(22, 2)), " Obj:Balistic weapon, Seq:2, ");
    EXPECT_EQ(printEntityType(EntityId(31, 3)), " Obj:UnDefined !!!, Seq:3, ");
    EXPECT_EQ(printEntityType(nullEntityId), " Obj:NONE, Seq:0, ");
}

}  // namespace
