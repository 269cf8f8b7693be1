/*
 * Base class for debrief tests that run on tables held in memory. SetUp fills the tables, fly()
 * loads the mission from them and starts it, and runTo() moves virtual time and simulation passes
 * on together. A test then posts messages into the mission's log and checks what the debrief made
 * of them, or which notices the recorder kept. A test that needs other tables must replace them
 * before the mission is loaded, because the load reads them.
 */
#pragma once
// A small mission for the debrief: a Blue flight that must survive, a Red flight and a ground
// target to destroy, a reaction event that must occur and one that must not. The shell's
// notifications are kept with the simulation time they arrive at.
#include <utility>
#include <vector>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "SimUnit/ShellNotifier.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimGlobals.h"
#include "app/ShellNotificationReceiver.h"
#include "debrief/MissionDebrief.h"
#include "debrief/MissionMessage.h"
#include "debrief/MissionMessageLog.h"
#include "mission/MissionTestFixture.h"

// Only the result notices: over (0), passed (1), failed (2).
class NoticeRecorder : public ShellNotificationReceiver {
public:
    // Codes outside 0 to 2 are accepted but not kept, so a test can compare the whole list with
    // the result it expects. Without an event handler there is no clock to read, and the time
    // becomes -1.
    bool notify(int code, void*) override {
        if (code < 0 || code > 2) return true;
        notices.emplace_back(code, theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : -1.0);
        return true;
    }
    std::vector<std::pair<int, double>> notices;
};

class DebriefTest : public MissionTest {
public:
    void SetUp() override {
        // Rock has no debrief category while Thing and Jet have one, and the bonuses differ by
        // type, so a score shows which row it came from.
        tree.tables["simulation/BaseObject"] =
            rows({"Name|DisplayName|ObjectType|ObjectSubType|NormalGraphicRepPtr|BoundingCubeLength|Fuel|Collidable|"
                  "Vulnerability|DebriefCategoryPtr|DebriefSubcategoryPtr|KillScoreBonus|LossScoreBonus",
                  "Thing|Shelter|Building|SubBuilding|RepA|0|0|1|7|Stationary|Building|30|10",
                  "Jet|Fighting Falcon|ControlledAircraft|F16|RepB|15|8000|1|3|Aircraft|Fighter|50|100",
                  "Rock|Rock|Building|SubBuilding|RepA|0|0|1|7|none|none|5|5"});
        tree.tables["simulation/WeaponExt"] =
            rows({"Name|SubType|Weight|DebriefCategoryPtr|WeaponDispName", "M61|GunBullet|0.1|AA Gun|M61 Vulcan",
                  "PGU28|GunBullet|0.1|AA Gun|[None]", "GSh30|GunBullet|0.1|AA Gun|",
                  "AIM9M|HeatMissile|86|AA Missile|AIM-9M", "MK82|Bomb|240|Bomb|[None]"});
        tree.tables["admin/MissionList"] = rows({"MissionID|Name|MissionFileName|MissionBonus", "1|M1|M1.pms|200"});
        // Seen and Lost share index 2 so that the order of equal indexes can be tested.
        tree.tables["admin/DebriefEvent"] =
            rows({"Name|Text|Index|IsGoodEvent", "Pass|Well done.\\nHome safe.|0|1", "Fail|Failed.|0|0", "Tie|Even.|0|1",
                  "Seen|Convoy seen.|2|1", "Lost|Convoy lost.|2|0"});
        // Barn has no display name of its own and brings in the event Seen by surviving. W lends
        // its entity to the weapons that the messages name.
        tree.tables["missions/M1/Entity"] =
            rows({"Name|DisplayName|BaseObjectPtr|Side|IsGroundObject|PassFailTerms|Survived",
                  "Blue1|Viper 1|Jet|Blue|0|Must Survive|[None]", "Blue2|Viper 2|Jet|Blue|0|Don't Care|[None]",
                  "Red1|Fulcrum 1|Jet|Red|0|Don't Care|[None]", "Tgt|Bunker|Thing|Red|1|Must Destroy|[None]",
                  "Barn|[none]|Thing|Blue|1|Don't Care|Seen", "Stone|Stone|Rock|Red|1|Don't Care|[None]",
                  "Grey1|Grey 1|Jet|Green|0|Don't Care|[None]", "W|W|Rock|Red|1|Don't Care|[None]"});
        tree.tables["missions/M1/Formation"] = rows({"Name|PathPtr|Controllable", "Austin|P|1", "Buick|P|1"});
        tree.tables["missions/M1/FormationMember"] =
            rows({"FormationNamePtr|Position|EntityNamePtr", "Austin|1|Blue1", "Austin|2|Blue2", "Buick|1|Red1"});
        tree.tables["missions/M1/Path"] = rows({"Name", "P"});
        tree.tables["missions/M1/Waypoint"] =
            rows({"PathPtr|Index|X|Y|Stage|Speed", "P|0|0|0|TakeOff|100", "P|1|1000|0|Landing|100"});
        // A pass needs Boom as well as the loss of Tgt; Oops fails the mission.
        tree.tables["missions/M1/ReactionEvent"] =
            rows({"Name|MaxExecutions|MustOccure|MustNotOccure", "Boom|1|1|0", "Oops|1|0|1"});
    }
    void TearDown() override {
        // The recorder is a member of this fixture, so the notifier must let go of it before the
        // fixture is destroyed.
        SimGlobals::instance().shellNotifier().setReceiver(nullptr);
        MissionTest::TearDown();
    }

    // Loads the mission and lets it run, paused at simulation time 0.
    void fly() {
        start();
        ASSERT_NO_THROW(loader->scenarioManager().selectMission("M1", ""));
        ASSERT_EQ(loadAll(1).back(), 100);
        SimGlobals::instance().shellNotifier().setReceiver(&recorder);
        GameEventPayload start;
        start.word0 = 0, start.word1 = 1;
        theSimGameEventHandler->postGameEvent(126, &start);
        theSimGameEventHandler->postGameEvent(129, nullptr);
        ASSERT_EQ(theSimGameEventHandler->runState(), SimGameEventHandler::Running);
    }
    // Simulation time runs on until t.
    void runTo(double t) {
        // Time moves in steps of 50 ms, so the loop can stop slightly after t; the tests allow
        // 0.11 s for this. The cap ends the loop if the clock stands still.
        for (int i = 0; i < 100000 && theSimGameEventHandler->getSimTime() < t; ++i) {
            plat::time::advanceVirtualMs(50);
            theSimGameEventHandler->simulationPass();
        }
    }
    double now() const { return theSimGameEventHandler->getSimTime(); }
    CEntity* entity(const char* name) const { return EntityRegistry::findByName(name); }
    MissionDebrief& debrief() const { return *loader->debriefManager(); }
    MissionMessageLog& messages() const { return *loader->messageLog(); }
    // Expects a message made with new, which the callers hand over and do not delete.
    void post(MissionMessage* m) { messages().post(m); }
    int count(int type) const {
        int n = 0;
        for (int i = 0; i < messages().size(); ++i) n += messages().at(i)->getType() == type;
        return n;
    }

    NoticeRecorder recorder;
};
