/*
 * Checks how an entity's motion and trigger scripts run over time and what single commands do. The
 * fixture switches to a virtual clock, builds a session and starts the handler; tests then fill a
 * script table with numbered entries, start one and step frames while the table moves along the
 * chain. Motion entries are judged by the entity's current motion, trigger entries by the state
 * they leave behind. The explode, chase distance and record tests use commands directly, without a
 * table.
 */
#include <cstdio>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "CEntity/ArmedObject.h"
#include "CEntity/ControlledAircraft.h"
#include "CEntity/DamageScaling.h"
#include "MBrain/MotionScriptCommands.h"
#include "MBrain/ScenarioSensor.h"
#include "MBrain/TriggerScriptCommands.h"
#include "MMotion/AccelerateMotion.h"
#include "MMotion/MMotion.h"
#include "MMotion/MotionModel.h"
#include "MMotion/ProfileMotion.h"
#include "MStatus/MStatus.h"
#include "SimUnit/SimGameEventHandler.h"
#include "app/SimSession.h"
#include "kernel/EntityDescriptor.h"
#include "mission/MissionLoader.h"
#include "platform/time.h"

namespace {

// The virtual clock is on before the session is built and goes off after it is deleted. The
// handler comes from a global that is read only once the session exists, and the fixture never
// deletes it.
struct Scripts : ::testing::Test {
    Scripts() {
        plat::time::useVirtualClock(true);
        session = new SimSession;
        handler = theSimGameEventHandler;
        handler->run();
    }
    ~Scripts() override {
        // Entities go while the session still exists. The shield test points playerEntity at one
        // of them, so the global is cleared too or it would dangle into the next test.
        entities.clear();
        playerEntity = nullptr;
        playerEntityId = nullEntityId;
        delete session;
        plat::time::useVirtualClock(false);
    }
    CEntity* vehicle(int sequence) {
        entities.push_back(std::make_unique<ArmedObject>(EntityId(5, sequence)));
        CEntity* e = entities.back().get();
        e->motion()->setCategoryFromObjectType();
        e->status()->setControlStatus(MStatus::MISSION_CONTROLLED);
        e->status()->setLifeStatus(MStatus::ALIVE);
        return e;
    }
    // Puts one command into a table. A negative duration means no time limit, and a next entry of
    // 0 marks the end of a chain. The concrete type is returned so that a caller can go on with
    // its own setter.
    template <class C>
    static C* entry(ScenarioScriptTable& table, int number, double duration, int next) {
        auto* c = new C;
        c->setEntryNumber(number);
        c->setDuration(duration);
        c->setNextEntry(next);
        table.addEntry(number, c);
        return c;
    }
    void seconds(double s) {
        // Adding 0.5 rounds the number of 0.1 s frames to the nearest whole: 1.2 s gives
        // int(12.5), so 12 frames. The clock moves first, so each frame sees the new time.
        for (int i = 0; i < int(s * 10 + 0.5); ++i) {
            plat::time::advanceVirtualMs(100);
            handler->stepFrame();
        }
    }
    double now() const { return handler->getSimTime(); }
    static int motionType(CEntity* e) { return e->motion()->currentMotionType(); }

    SimSession* session = nullptr;
    SimGameEventHandler* handler = nullptr;
    std::vector<std::unique_ptr<CEntity>> entities;
};

// Turn at 0.1 rad/s for 5 s, then steer to (1000, 0, 0) for good.
void turnThenSteer(ScenarioScriptTable& t) {
    Scripts::entry<TurnCommand>(t, 1, 5.0, 2)->setValues(0.1f);
    Scripts::entry<SteerCommand>(t, 2, -1.0, 0)->setPoint(Vec3(1000.0f, 0.0f, 0.0f));
}

TEST_F(Scripts, MotionEntriesChainAndAPausedEntryEndsLaterWithAFreshMotion) {
    CEntity* plain = vehicle(1);
    CEntity* paused = vehicle(2);
    ScenarioScriptTable& a = plain->scenarioSensor()->motionScript();
    ScenarioScriptTable& b = paused->scenarioSensor()->motionScript();
    turnThenSteer(a);
    turnThenSteer(b);
    const double t0 = now();
    ASSERT_EQ(a.startEntry(1), 1);
    ASSERT_EQ(b.startEntry(1), 1);
    // There is no entry 3, so 0 comes back and the turn already started goes on, as the motion
    // type below shows.
    EXPECT_EQ(a.startEntry(3), 0);
    EXPECT_EQ(motionType(plain), 5);

    seconds(2.0);
    // The turn has used 2 of its 5 s here. The paused time does not count, so the other 3 s run
    // from 4 s to 7 s.
    b.pause();
    MotionModel* before = paused->motion()->currentMotion();
    seconds(2.0);
    b.resume();
    // The resumed entry starts its turn again from where the entity is.
    MotionModel* after = paused->motion()->currentMotion();
    EXPECT_NE(after, before);
    EXPECT_EQ(motionType(paused), 5);
    ASSERT_NE(dynamic_cast<ProfileMotion*>(after), nullptr);
    EXPECT_NEAR(double(dynamic_cast<ProfileMotion*>(after)->startTime), t0 + 4.0, 0.11);

    seconds(1.2);  // 5.2 s: the plain script has moved on, the paused one has 1.8 s to go
    EXPECT_EQ(a.current(), 2);
    EXPECT_EQ(motionType(plain), 12);
    EXPECT_EQ(b.current(), 1);
    EXPECT_EQ(motionType(paused), 5);
    seconds(2.0);  // 7.2 s
    EXPECT_EQ(b.current(), 2);
    EXPECT_EQ(motionType(paused), 12);
    // The last entry has no limit: the script stays there.
    seconds(10.0);
    EXPECT_EQ(a.current(), 2);
}

TEST_F(Scripts, AccelerationWithoutLimitRunsForeverAndTheScriptStays) {
    CEntity* e = vehicle(1);
    ScenarioScriptTable& t = e->scenarioSensor()->motionScript();
    entry<AccelerateCommand>(t, 1, -1.0, 2)->setValues(20.0f);
    // With a successor present, staying at entry 1 must come from the negative duration and not
    // from the end of the chain.
    entry<DontMoveCommand>(t, 2, -1.0, 0);
    t.startEntry(1);
    auto* motion = dynamic_cast<AccelerateMotion*>(e->motion()->currentMotion());
    ASSERT_NE(motion, nullptr);
    EXPECT_DOUBLE_EQ(motion->duration, 10000000.0);
    EXPECT_FLOAT_EQ(motion->finalSpeed, 20.0f);
    seconds(30.0);
    EXPECT_EQ(t.current(), 1);
    EXPECT_EQ(motionType(e), 13);
}

TEST_F(Scripts, ChaseDistanceByMotionCategory) {
    EXPECT_FLOAT_EQ(MotionScriptCommand::chaseRadius(2), 200.0f);
    EXPECT_FLOAT_EQ(MotionScriptCommand::chaseRadius(3), 100.0f);
    EXPECT_FLOAT_EQ(MotionScriptCommand::chaseRadius(1), 30.0f);
}

TEST_F(Scripts, ExplodeSparesTheShieldedPlayerOnly) {
    entities.push_back(std::make_unique<ControlledAircraft>(EntityId(28, 1)));
    CEntity* player = entities.back().get();
    player->status()->setControlStatus(MStatus::PLAYER_CONTROLLED);
    playerEntity = player;
    CEntity* truck = vehicle(2);
    // Shield and player together spare the entity, either one alone does not. The spared case has
    // to come first, because the same player is killed at the end.
    ExplodeCommand explode;
    player->damageScaling()->setShield(1);
    explode.start(player);
    EXPECT_NE(player->status()->lifeStatus(), MStatus::KILLED);
    // A shield protects only the player's aircraft from its own script.
    truck->damageScaling()->setShield(1);
    explode.start(truck);
    EXPECT_EQ(truck->status()->lifeStatus(), MStatus::KILLED);
    player->damageScaling()->setShield(0);
    explode.start(player);
    EXPECT_EQ(player->status()->lifeStatus(), MStatus::KILLED);
}

TEST_F(Scripts, TriggerEntriesActInChainOrderAndAResumeDoesNotRunThemAgain) {
    CEntity* e = vehicle(1);
    ScenarioScriptTable& t = e->scenarioSensor()->triggerScript();
    entry<ShieldOnCommand>(t, 1, 0.0, 2);
    entry<WaitCommand>(t, 2, 5.0, 3);
    entry<MissionPassedCommand>(t, 3, 0.0, 4);
    entry<MissionFailedCommand>(t, 4, 0.0, 5);
    entry<SensorOffCommand>(t, 5, 10.0, 6);
    entry<SensorOnCommand>(t, 6, -1.0, 0);
    t.startEntry(1);
    EXPECT_TRUE(e->damageScaling()->shield());
    seconds(0.2);
    EXPECT_EQ(t.current(), 2);
    seconds(4.5);
    EXPECT_EQ(t.current(), 2);
    seconds(0.5);
    // Passed, then failed: the last one counts; the sensor is off for its 10 s.
    EXPECT_EQ(t.current(), 5);
    EXPECT_EQ(e->status()->passFailTerms(), 1);
    EXPECT_FALSE(e->scenarioSensor()->isEnabled());
    // Switched back on by hand: if the resume started this entry again, as it does for a motion
    // entry, the sensor would be off afterwards.
    e->scenarioSensor()->setEnabled(true);
    seconds(2.0);
    t.pause();
    seconds(3.0);
    t.resume();
    EXPECT_TRUE(e->scenarioSensor()->isEnabled());
    // About 2 of the 10 s were used before the pause, so about 8 s remain: after 7 s the entry
    // still runs, after 8.2 s it has given way.
    seconds(7.0);
    EXPECT_EQ(t.current(), 5);
    seconds(1.2);
    EXPECT_EQ(t.current(), 6);
}

TEST_F(Scripts, RecordsHoldTheFieldsAndNoAddresses) {
    TurnCommand turn;
    turn.setEntryNumber(3);
    turn.setDuration(-1.0);
    turn.setNextEntry(7);
    turn.setValues(0.25f);
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(turn.writeRecord(f));
    const int32_t entryNumber = 3, next = 7;
    const double duration = -1.0;
    const float a = 0.25f, b = 0.0f;
    std::vector<uint8_t> expected;
    auto add = [&](const void* p, size_t n) { expected.insert(expected.end(), (const uint8_t*)p, (const uint8_t*)p + n); };
    // Adding the fields one by one gives 4 + 8 + 4 + 4 + 4 = 24 bytes without padding.
    add(&entryNumber, 4);
    add(&duration, 8);
    add(&next, 4);
    add(&a, 4);
    add(&b, 4);
    // There is room for 8 bytes more than expected, so surplus data in the record would be read
    // and make the comparison fail.
    std::vector<uint8_t> got(expected.size() + 8);
    std::rewind(f);
    got.resize(std::fread(got.data(), 1, got.size(), f));
    EXPECT_EQ(got, expected);
    // The trigger commands past ENDMISSION keep no record.
    std::FILE* g = std::tmpfile();
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(WaitCommand().writeRecord(g));
    EXPECT_FALSE(MissionPassedCommand().writeRecord(g));
    EXPECT_FALSE(turn.writeRecord(nullptr));
    std::fclose(f);
    std::fclose(g);
}

}  // namespace
