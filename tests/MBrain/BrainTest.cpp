/*
 * Runs whole brains in a real session on a virtual clock and checks what their rule scans do. The
 * fixture builds entities and rule lists; probe actions write their names to a log, and the order
 * of the names shows which rules fired. Some tests call the brain's update directly, others step
 * the frame handler so that the scheduler runs scans, timers and delayed messages. Lists, entities
 * and formations belong to the fixture, and its destructor takes them down in a fixed order
 * because they point at one another.
 */
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CEntity/ArmedObject.h"
#include "CEntity/ControlledAircraft.h"
#include "MBrain/BAction.h"
#include "MBrain/BrainActionList.h"
#include "MBrain/BrainRuleList.h"
#include "MBrain/FormationsManager.h"
#include "MBrain/MBrain.h"
#include "MBrain/RuleOperator.h"
#include "MCockpit/BrainFireControl.h"
#include "MCockpit/MCockpit.h"
#include "MStatus/MStatus.h"
#include "SimUnit/SimGameEventHandler.h"
#include "app/SimSession.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/GameplayOptions.h"
#include "multiplayer/MissionRecorder.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "platform/fs.h"
#include "platform/time.h"

namespace {

// A condition that holds while its flag is set.
class Flag : public RuleOperator {
public:
    // Keeps a reference, not a copy, so a test can change the answer after the rule is built. The
    // bool must outlive the rule.
    explicit Flag(const bool& on) : _on(on) {}
    bool evaluate(CEntity*) override { return _on; }

private:
    const bool& _on;
};

// An action that records its name and the cycle's class state, and may switch brains.
class Probe : public BAction {
public:
    Probe(std::vector<std::string>& log, std::string name, int cls = kChangeTarget, BrainRuleList* switchTo = nullptr,
          bool back = false)
        : BAction(cls, 0), _log(log), _name(std::move(name)), _switchTo(switchTo), _back(back) {}
    // Logs first and marks its class afterwards, so the "!" tells of an earlier action in the same
    // cycle and not of this one. The probe runs even when its class is used; it reports the state
    // and does not obey it.
    void execute(CEntity* e) override {
        MBrain* b = e->brain();
        _log.push_back(_name + (b->isClassUsed(actionClass()) ? "!" : ""));
        b->markClassUsed(actionClass());
        // A request to switch comes last, after the entry is in the log and the class is marked.
        if (_switchTo || _back) b->setRules(_switchTo, true);
    }

private:
    std::vector<std::string>& _log;
    std::string _name;
    BrainRuleList* _switchTo;
    bool _back;
};

// The clock is made virtual before the session is created, so time moves only when a test advances
// it. Options return to their defaults at both ends, since they are global and a test may change
// the enemy level.
struct Brains : ::testing::Test {
    Brains() {
        plat::time::useVirtualClock(true);
        session = new SimSession;
        handler = theSimGameEventHandler;
        handler->run();
        GameplayOptions::instance().resetToDefaults();
    }
    // The global formation pointer is cleared before its object goes. Entities go before the lists
    // their brains point at, and both go before the session whose handler may still hold their
    // events. The real clock comes back last.
    ~Brains() override {
        theFormationsManager = nullptr;
        formations.reset();
        entities.clear();
        lists.clear();
        playerEntityId = nullEntityId;
        GameplayOptions::instance().resetToDefaults();
        delete session;
        plat::time::useVirtualClock(false);
    }

    // Gives an aircraft under brain control whose scan is not scheduled until a test calls
    // initBrain. Until then rules run only through a direct update. Sequence numbers must differ
    // within a test, as entities are told apart by their id.
    CEntity* aircraft(int sequence, int side = 1, const char* name = nullptr) {
        entities.push_back(std::make_unique<ControlledAircraft>(EntityId(28, sequence)));
        CEntity* e = entities.back().get();
        e->descriptor()->side = side;
        if (name) e->descriptor()->setName(name, int(std::char_traits<char>::length(name)));
        e->status()->setControlStatus(MStatus::BRAIN_CONTROLLED);
        return e;
    }
    // The side defaults to 2 here but to 1 for aircraft, so a friendly unit has to name its side.
    CEntity* armed(int type, int sequence, int side = 2) {
        entities.push_back(std::make_unique<ArmedObject>(EntityId(type, sequence)));
        CEntity* e = entities.back().get();
        e->descriptor()->side = side;
        return e;
    }
    // The fixture keeps the list alive, so a brain may switch away from it and back without anyone
    // tracking who owns it.
    BrainRuleList* list() {
        lists.push_back(std::make_unique<BrainRuleList>());
        return lists.back().get();
    }
    // A rule of one action whose condition is the flag.
    static BrainRule* rule(BrainRuleList* into, int number, const bool& when, BAction* action, bool goOn = true) {
        auto* r = new BrainRule;
        // The flag is held by reference through to the end of the list. Pass a bool that lives
        // that long, as yes and no do; a literal would be gone once this call returns.
        r->condition = new Flag(when);
        r->continueFlag = goOn ? 1 : 0;
        r->actions = new BrainActionList;
        auto* link = new BrainActionLink;
        link->action = action;
        r->actions->append(link);
        into->insert(r, number);
        return r;
    }
    // Advances in frames of 100 ms, so an event can run up to one frame after it is due. Adding
    // 0.5 rounds to the nearest frame: 3.9 gives 39 frames even if the product falls just below
    // 39.
    void seconds(double s) {
        for (int i = 0; i < int(s * 10 + 0.5); ++i) {
            plat::time::advanceVirtualMs(100);
            handler->stepFrame();
        }
    }

    SimSession* session = nullptr;
    SimGameEventHandler* handler = nullptr;
    std::vector<std::unique_ptr<CEntity>> entities;
    std::vector<std::unique_ptr<BrainRuleList>> lists;
    std::unique_ptr<FormationsManager> formations;
    std::vector<std::string> log;
    bool yes = true, no = false;
};

TEST_F(Brains, RulesRunInNumberOrderAndContinueFlagEndsTheScan) {
    CEntity* e = aircraft(1);
    BrainRuleList* rules = list();
    rule(rules, 5, yes, new Probe(log, "5a"));
    rule(rules, 1, yes, new Probe(log, "1"));
    // This rule goes in behind the head, now rule 1, and so lands ahead of 5a, which has the same
    // number.
    rule(rules, 5, yes, new Probe(log, "5b"));
    e->brain()->setRules(rules, false);
    e->brain()->update();
    EXPECT_EQ(log, (std::vector<std::string>{"1", "5b", "5a"}));

    // A rule that does not hold never ends the scan; one that fires with flag 0 does.
    BrainRuleList* ending = list();
    rule(ending, 1, no, new Probe(log, "never"), false);
    rule(ending, 2, yes, new Probe(log, "ends"), false);
    rule(ending, 3, yes, new Probe(log, "skipped"));
    // A list set with false replaces the main rules for good, unlike a switch to a sub-brain.
    e->brain()->setRules(ending, false);
    log.clear();
    e->brain()->update();
    EXPECT_EQ(log, (std::vector<std::string>{"ends"}));
}

TEST_F(Brains, ClassesAreSharedWithinACycleExceptTargetsAndRadar) {
    CEntity* e = aircraft(1);
    BrainRuleList* rules = list();
    rule(rules, 1, yes, new Probe(log, "m1", BAction::kChangeManeuver));
    rule(rules, 2, yes, new Probe(log, "m2", BAction::kChangeManeuver));
    rule(rules, 3, yes, new Probe(log, "t1", BAction::kChangeTarget));
    rule(rules, 4, yes, new Probe(log, "t2", BAction::kChangeTarget));
    rule(rules, 5, yes, new Probe(log, "r1", BAction::kRadarMode));
    rule(rules, 6, yes, new Probe(log, "r2", BAction::kRadarMode));
    e->brain()->setRules(rules, false);
    e->brain()->update();
    // The second cycle shows that the used classes do not carry over: m1 is logged without a mark
    // again.
    e->brain()->update();
    // "!" marks an action that found its class used: only the second manoeuvre, in each cycle.
    EXPECT_EQ(log, (std::vector<std::string>{"m1", "m2!", "t1", "t2", "r1", "r2", "m1", "m2!", "t1", "t2", "r1", "r2"}));
    // The flags are already clear when update returns, not just when the next cycle begins.
    for (int c = 0; c < MBrain::kActionClassCount; ++c) EXPECT_FALSE(e->brain()->isClassUsed(c)) << c;
    // Marking such a number must leave no trace, and reading 9 back gives false.
    e->brain()->markClassUsed(-1);
    e->brain()->markClassUsed(9);
    EXPECT_FALSE(e->brain()->isClassUsed(9));
}

TEST_F(Brains, ASwitchRunsTheWholeListThenRestartsInTheNewBrain) {
    CEntity* e = aircraft(1);
    BrainRuleList* main = list();
    BrainRuleList* sub = list();
    // This probe and the one in the sub-brain use the same class, so "sub" without a mark proves
    // that the switch cleared the flags.
    auto* r = rule(main, 1, yes, new Probe(log, "switch", BAction::kChangeManeuver, sub));
    auto* after = new BrainActionLink;
    after->action = new Probe(log, "after", BAction::kLaunchWeapon);
    r->actions->append(after);
    // Never reached: the switch takes effect once the actions of rule 1 are done, and the scan
    // then starts over in the sub-brain.
    rule(main, 2, yes, new Probe(log, "main2"));
    rule(sub, 1, yes, new Probe(log, "sub", BAction::kChangeManeuver), false);
    e->brain()->setRules(main, false);
    e->brain()->update();
    // The sub-brain starts at once, with the class flags cleared.
    EXPECT_EQ(log, (std::vector<std::string>{"switch", "after", "sub"}));
    EXPECT_TRUE(e->brain()->subBrainActive());
    EXPECT_EQ(e->brain()->rules(), sub);
    EXPECT_EQ(e->brain()->mainRules(), main);
    e->brain()->setLastWingmanCommand(3);
    // A null list with the sub-brain flag set means going back to the main rules. The wingman
    // command survives the return, but entering a sub-brain sets it to 0.
    e->brain()->setRules(nullptr, true);
    EXPECT_EQ(e->brain()->rules(), main);
    EXPECT_FALSE(e->brain()->subBrainActive());
    EXPECT_EQ(e->brain()->lastWingmanCommand(), 3);
    e->brain()->setRules(sub, true);
    EXPECT_EQ(e->brain()->lastWingmanCommand(), 0);
}

TEST_F(Brains, EndlessSwitchingIsStoppedAfterTenRestartsAndLogged) {
    // The log goes to the working folder, which the brain fuzz target shares while both run.
    struct PrivateFolder {
        // Initialised before the constructor body runs, so it holds the folder from before the
        // change.
        std::filesystem::path before = std::filesystem::current_path(), dir;
        PrivateFolder() {
            std::string t = (std::filesystem::temp_directory_path() / "vexa_brnloop_XXXXXX").string();
            // Fills in the X characters in place, so the string has to be writable, and creates
            // the folder under that name.
            if (mkdtemp(t.data())) dir = t;
            if (!dir.empty()) std::filesystem::current_path(dir);
        }
        ~PrivateFolder() {
            // The error code versions do not throw, which matters in a destructor. The old folder
            // is restored first so that the process is not inside the one being removed.
            std::error_code ec;
            std::filesystem::current_path(before, ec);
            if (!dir.empty()) std::filesystem::remove_all(dir, ec);
        }
    } folder;
    // Without a private folder the test would delete and write the log in the shared one, so it
    // stops here.
    ASSERT_FALSE(folder.dir.empty());
    CEntity* e = aircraft(1, 1, "Viper11");
    BrainRuleList* a = list();
    BrainRuleList* b = list();
    rule(a, 1, yes, new Probe(log, "a", BAction::kScenario, b));
    rule(b, 1, yes, new Probe(log, "b", BAction::kScenario, a));
    e->brain()->setRules(a, false);
    plat::fs::deleteFile(MBrain::kLoopLogName);
    e->brain()->update();
    // Each scan fires one probe, which switches to the other list, so ten entries stand for ten
    // scans within one update.
    EXPECT_EQ(log.size(), 10u);
    std::ifstream in(MBrain::kLoopLogName);
    ASSERT_TRUE(in.good());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "******************************************** ");
    EXPECT_EQ(lines[3], "Brain is in loop forever - stop the brain!!! ");
    EXPECT_EQ(lines[4], "Entity name is : Viper11!!! ");
    EXPECT_EQ(lines[7], lines[0]);
    // The rule brain goes on: the next cycle starts from where the switching left it.
    e->brain()->update();
    // The limit counts afresh in each update, so another ten entries follow.
    EXPECT_EQ(log.size(), 20u);
}

TEST_F(Brains, IntervalsByTypeSideAndEnemyLevel) {
    CEntity* player = aircraft(1, 1);
    // With a player set, hostile means being on another side than the player's; here side 2 is
    // hostile and side 1 is not.
    playerEntityId = player->descriptor()->id;
    CEntity* friendly = aircraft(2, 1);
    CEntity* hostile = aircraft(3, 2);
    CEntity* sam = armed(8, 1, 1);
    CEntity* truck = armed(6, 1, 1);
    struct Case {
        CEntity* e;
        int level;
        double interval;
    };
    // The aircraft interval is 2 s, and for a hostile it grows as the level drops: 2 s at level 2,
    // 3 s at level 1 and 4 s at level 0. The sam and the truck are on the player's side, so their
    // 6 s and 4 s are unscaled.
    const Case cases[] = {{friendly, 1, 2.0}, {hostile, 1, 3.0}, {hostile, 0, 4.0},
                          {hostile, 2, 2.0},  {sam, 0, 6.0},     {truck, 1, 4.0}};
    for (const Case& c : cases) {
        GameplayOptions::instance().setEnemyLevel(c.level);
        // The interval is worked out here from the options in force, so the level must be set
        // first. Calling it again on the same brain picks up the new level.
        c.e->brain()->initBrain(false);
        EXPECT_DOUBLE_EQ(c.e->brain()->updateInterval(), c.interval) << c.e->descriptor()->id.sequence;
    }
    EXPECT_NE(sam->brain()->fireControl(), nullptr);
    // The type decides whether a brain gets a fire control: the truck has none, so code that uses
    // it must expect null.
    EXPECT_EQ(truck->brain()->fireControl(), nullptr);
    EXPECT_EQ(friendly->brain()->fireControl()->slotCount(), 10);
    // Without a player sides 2 and 3 are the hostile ones; a session scales nothing.
    playerEntityId = nullEntityId;
    GameplayOptions::instance().setEnemyLevel(0);
    EXPECT_DOUBLE_EQ(hostile->brain()->intervalForCode(460), 4.0);
    EXPECT_DOUBLE_EQ(friendly->brain()->intervalForCode(460), 2.0);
    EXPECT_DOUBLE_EQ(friendly->brain()->intervalForCode(455), 0.0);
    theMultiplayerGameManager->setInSession(true);
    // At the same level 0 the hostile drops from 4 s to 2 s once a session is on.
    EXPECT_DOUBLE_EQ(hostile->brain()->intervalForCode(460), 2.0);
    theMultiplayerGameManager->setInSession(false);
}

TEST_F(Brains, TheScanRunsAtItsIntervalThroughTheScheduler) {
    CEntity* friendly = aircraft(1, 1);
    CEntity* hostile = aircraft(2, 2);
    std::vector<std::string> hostileLog;
    BrainRuleList* a = list();
    rule(a, 1, yes, new Probe(log, "f"));
    BrainRuleList* b = list();
    rule(b, 1, yes, new Probe(hostileLog, "h"));
    friendly->brain()->setRules(a, false);
    hostile->brain()->setRules(b, false);
    GameplayOptions::instance().setEnemyLevel(0);
    friendly->brain()->initBrain(false);
    hostile->brain()->initBrain(false);
    const uint32_t id = friendly->brain()->updateEventId();
    ASSERT_NE(id, 0u);
    friendly->brain()->initBrain(false);
    // Starting a running brain keeps its event. A second one would double the scans counted below.
    EXPECT_EQ(friendly->brain()->updateEventId(), id);
    // Due at the next frame, then every 2 s (friendly) and 4 s (hostile, level 0).
    seconds(11.0);
    // The scans at about 0, 2, 4, 6, 8 and 10 s make six, and those at 0, 4 and 8 s make three.
    // Ending at 11 s stays clear of the due times, so a frame of delay changes nothing.
    EXPECT_EQ(log.size(), 6u);
    EXPECT_EQ(hostileLog.size(), 3u);
    // Stopping leaves the rule scan running; only the brain's end cancels it.
    friendly->brain()->stopBrain();
    seconds(2.0);
    // By now 13 s have passed, and the scan due at 12 s still came after the stop.
    EXPECT_EQ(log.size(), 7u);
}

TEST_F(Brains, NoStartOnAClientNorDuringPlayback) {
    CEntity* e = aircraft(1);
    BrainRuleList* rules = list();
    rule(rules, 1, yes, new Probe(log, "x"));
    e->brain()->setRules(rules, false);
    theMultiplayerGameManager->setInSession(true);
    // A client is in a session without being its host. The host flag stays false for the rest of
    // the test, and the last start still works, so it counts only during a session.
    theMultiplayerGameManager->setHost(false);
    e->brain()->initBrain(false);
    EXPECT_EQ(e->brain()->updateEventId(), 0u);
    theMultiplayerGameManager->setInSession(false);
    handler->missionRecorder()->setState(MissionRecorder::Playing);
    e->brain()->initBrain(false);
    EXPECT_EQ(e->brain()->updateEventId(), 0u);
    handler->missionRecorder()->setState(MissionRecorder::Idle);
    e->brain()->initBrain(false);
    EXPECT_NE(e->brain()->updateEventId(), 0u);
}

TEST_F(Brains, AttackerIsForgottenFiveSecondsAfterItChanged) {
    CEntity* e = aircraft(1);
    CEntity* a = aircraft(2, 2);
    CEntity* b = aircraft(3, 2);
    MBrain* brain = e->brain();
    // The session has events of its own, so timers are counted against this baseline.
    const size_t idle = handler->pendingCount();
    brain->setLastAttacker(a);
    brain->setLastAttacker(a);
    // Naming the same attacker twice leaves one timer, not two.
    EXPECT_EQ(handler->pendingCount(), idle + 1);
    seconds(3.0);
    brain->setLastAttacker(b);
    // A new attacker replaces the timer of the old one, so the count stays the same and the five
    // seconds start over.
    EXPECT_EQ(handler->pendingCount(), idle + 1);
    seconds(4.0);
    // It is now 7 s. The first timer would have ended at 5 s; the one for b, set at 3 s, ends at 8
    // s, before the check at 8.5 s.
    EXPECT_EQ(brain->lastAttackerEntity(), b);
    seconds(1.5);
    EXPECT_TRUE(brain->lastAttacker().isNull());
    brain->setLastAttacker(nullptr);
    // Clearing the attacker starts no timer.
    EXPECT_EQ(handler->pendingCount(), idle);
}

TEST_F(Brains, TargetsAreKeptByIdentity) {
    CEntity* e = aircraft(1);
    MBrain* brain = e->brain();
    {
        ArmedObject target(EntityId(8, 7));
        brain->setTarget(&target);
        brain->setRadarTarget(&target);
        EXPECT_EQ(brain->target(), &target);
        // Starts the five second timer, which is still pending when the brain itself is deleted
        // below.
        brain->setLastAttacker(&target);
    }
    // The brain stores the id and looks the entity up on each call, so a destroyed target gives
    // null while its id remains.
    EXPECT_EQ(brain->target(), nullptr);
    EXPECT_EQ(brain->radarTarget(), nullptr);
    EXPECT_FALSE(brain->targetId().isNull());
    // A deleted brain's pending timers find nobody.
    entities.clear();
    seconds(10.0);
}

TEST_F(Brains, LockoutsEndAtTheFirstCycleAtOrAfterTheirEnd) {
    MBrain* brain = aircraft(1)->brain();
    // An empty list lets update do its housekeeping without firing any rule.
    brain->setRules(list(), false);
    brain->setFlareLockout(handler->getSimTime() + 4.0);
    brain->setChaffLockout(handler->getSimTime() + 1.0);
    seconds(3.9);
    brain->update();
    EXPECT_TRUE(brain->flareLockout());
    EXPECT_FALSE(brain->chaffLockout());
    seconds(0.2);
    // The time is past the end at 4.1 s, but the flag is dropped by update and not by the clock,
    // and no scan is scheduled here.
    EXPECT_TRUE(brain->flareLockout());
    brain->update();
    EXPECT_FALSE(brain->flareLockout());
    // Ending a lockout also resets its time, so 0 stands for none.
    EXPECT_EQ(brain->flareLockoutEnd(), 0.0);
}

TEST_F(Brains, WaypointsGoToTheLivingWingmen) {
    formations = std::make_unique<FormationsManager>();
    // The global is set by hand; the fixture clears it before the manager is destroyed.
    theFormationsManager = formations.get();
    std::vector<CEntity*> m;
    for (int i = 0; i < 5; ++i) m.push_back(aircraft(i + 1));
    FormationDescriptor d;
    d.number = 1;
    d.name = "Austin";
    d.callsign = 1;
    for (CEntity* x : m) d.members.push_back(x->descriptor()->id);
    Formation* f = formations->addFormation(d);
    for (size_t i = 0; i < m.size(); ++i) m[i]->descriptor()->formation->formation = f;
    // Six waypoints have the indices 0 to 5, so the last one is 5.
    for (int i = 0; i < 6; ++i) f->addWaypoint(float(i), 0, 0, 0, 0, "W", -1);
    m[2]->status()->setLifeStatus(MStatus::DESTROYED);
    m[0]->brain()->setCurrentWaypoint(3);
    m[0]->brain()->propagateWaypointToWingmen();
    EXPECT_EQ(m[0]->cockpit()->navigationWaypoint(), 3);
    EXPECT_EQ(m[1]->brain()->currentWaypoint(), 3);
    EXPECT_EQ(m[1]->cockpit()->navigationWaypoint(), 3);
    // The destroyed wingman is passed over without stopping the loop, as the next member still
    // gets the waypoint.
    EXPECT_EQ(m[2]->brain()->currentWaypoint(), 0);
    EXPECT_EQ(m[3]->brain()->currentWaypoint(), 3);
    // The fifth member is alive but gets nothing: the waypoint goes no further than the three
    // places behind the leader.
    EXPECT_EQ(m[4]->brain()->currentWaypoint(), 0);
    m[0]->brain()->sendWingmenToLastWaypoint();
    EXPECT_EQ(m[1]->brain()->currentWaypoint(), 5);
    // Sending the wingmen on leaves the leader's own waypoint alone.
    EXPECT_EQ(m[0]->brain()->currentWaypoint(), 3);
}

TEST_F(Brains, DelayedMessagesWaitTheirTimeEvenWithoutAnAction) {
    CEntity* e = aircraft(1);
    BrainActionList actions;
    // Zero, a negative delay and a value that is not a number must all count as no delay.
    const double delays[] = {2.0, 0.0, -1.0, std::nan("")};
    for (double delay : delays) {
        auto* link = new BrainActionLink;
        link->messageId = 7;
        link->delay = delay;
        actions.append(link);
    }
    auto* silent = new BrainActionLink;
    silent->delay = 5.0;
    actions.append(silent);
    const size_t idle = handler->pendingCount();
    actions.run(e);
    // Only the 2 s delay waits; the others are delivered at once, the last has no message.
    EXPECT_EQ(handler->pendingCount(), idle + 1);
    // Runs one frame past the 2 s so that the message has surely been delivered.
    seconds(2.1);
    EXPECT_EQ(handler->pendingCount(), idle);
}

}  // namespace
