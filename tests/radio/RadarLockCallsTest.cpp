// Radar-lock calls through the brain's target choice: who is called, how often, and when not.
#include <gtest/gtest.h>

#include "MBrain/MBrain.h"
#include "RadioWorld.h"

namespace {
struct LockWorld : RadioWorld {
    LockWorld() {
        wingman = aircraft(28, 2, "Austin2", Vec3(100100, 100000, 3000), 1);
        bandit = aircraft(28, 20, "Fulcrum1", Vec3(110000, 110000, 3000), 2);
        landed = aircraft(28, 21, "Fulcrum2", Vec3(110100, 110000, 0), 2);
        landed->model->onGround = 1.0f;
        flight(1, 1, {player, wingman});
        flight(2, 0, {bandit, landed});
        for (RadioAircraft* a : {player, wingman}) a->_brain = new MBrain(a);
    }
    // Locks (or locks again) the target, then runs on to the time; the calls made meanwhile.
    int lock(RadioAircraft* locker, CEntity* target, double until) {
        MissionSoundsManager::instance().clearPhrases();
        locker->brain()->setTarget(nullptr);
        locker->brain()->setTarget(target);
        runTo(until);
        return phraseCount("RADAR_LOCK_MESSAGE");
    }
    RadioAircraft *wingman, *bandit, *landed;
};
}  // namespace

TEST(RadarLockCalls, OwnLocksAreCalledAtMostEveryThirtySecondsAndNeverTwiceRunning) {
    LockWorld w;
    const double t = w.handler->getSimTime();
    // Each lock is made at the previous step's time; its call would come 2 s later.
    struct Step {
        const char* what;
        RadioAircraft* locker;
        CEntity* target;  // null: no new lock
        double until;     // seconds after the start
        int calls;
    };
    const Step steps[] = {
        {"the wingman's first lock, not yet called", w.wingman, w.bandit, 1.9, 0},
        {"... called 2 s after the lock", w.wingman, nullptr, 2.5, 1},
        {"the player's own lock", w.player, w.bandit, 10.0, 1},
        {"the wingman again within 30 s", w.wingman, w.bandit, 20.0, 0},
        {"once more within 30 s", w.wingman, w.bandit, 31.0, 0},
        {"the wingman after 30 s, the player called between", w.wingman, w.bandit, 40.0, 1},
        {"the wingman within 30 s of that", w.wingman, w.bandit, 80.0, 0},
        {"the wingman past 30 s, but twice running", w.wingman, w.bandit, 90.0, 0},
        {"the player on a landed target", w.player, w.landed, 100.0, 0},
        {"the wingman on a landed target", w.wingman, w.landed, 130.0, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.target)
            EXPECT_EQ(w.lock(s.locker, s.target, t + s.until), s.calls);
        else {
            MissionSoundsManager::instance().clearPhrases();
            w.runTo(t + s.until);
            EXPECT_EQ(w.phraseCount("RADAR_LOCK_MESSAGE"), s.calls);
        }
    }
}

// An enemy flight locking three of ours is called once for the flight; a lone enemy at most every
// 60 s. Each lock is made at the time the previous line ran to.
TEST(RadarLockCalls, AnEnemyFlightIsCalledOnceForAllItsLocks) {
    LockWorld w;
    RadioAircraft* third = w.aircraft(28, 3, "Austin3", Vec3(100200, 100000, 3000), 1);
    RadioAircraft* lone = w.aircraft(28, 22, "Flogger1", Vec3(111000, 110000, 3000), 2);
    w.flight(3, 1, {third});
    w.player->descriptor()->formation->formation->setMember(2, third->descriptor()->id);
    third->descriptor()->formation->formation = w.player->descriptor()->formation->formation;
    for (RadioAircraft* a : {w.bandit, lone}) a->_brain = new MBrain(a);
    const double t = w.handler->getSimTime();
    EXPECT_EQ(w.lock(w.bandit, w.player, t + 5.0), 1);
    EXPECT_EQ(w.lock(w.bandit, w.wingman, t + 10.0), 0);
    EXPECT_EQ(w.lock(w.bandit, third, t + 15.0), 0);
    EXPECT_EQ(w.lock(lone, w.wingman, t + 20.0), 1);
    EXPECT_EQ(w.lock(w.bandit, w.player, t + 25.0), 0);
    // The lone locker, reported last, is called again after 60 s once someone else was called.
    EXPECT_EQ(w.lock(w.wingman, w.bandit, t + 30.0), 1);
    EXPECT_EQ(w.lock(lone, w.player, t + 50.0), 0);
    w.runTo(t + 85.0);
    EXPECT_EQ(w.lock(lone, w.player, t + 90.0), 1);
}
