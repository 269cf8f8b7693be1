/*
 * Writes small tab-separated missions, loads them, and checks the motion and trigger tables that
 * result for each entity's scenario sensor. A test fills tree.tables first, then calls start(),
 * which generates the run tree and opens the session, then loadAll(1). Tables changed after
 * start() would not reach the generated files. After loading, entities are looked up by name and
 * their numbered entries cast to the expected command type. One test goes on to step frames on the
 * virtual clock, and the last one checks the cockpit's contact list.
 */
#include <gtest/gtest.h>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MBrain/MotionScriptCommands.h"
#include "MBrain/ScenarioSensor.h"
#include "MBrain/TriggerScriptCommands.h"
#include "MMotion/Path.h"
#include "kernel/EntityDescriptor.h"
#include "MMotion/AccelerateMotion.h"
#include "MMotion/MMotion.h"
#include "MMotion/PathMotion.h"
#include "MMotion/TurnMotion.h"
#include "SimUnit/SimGameEventHandler.h"
#include "MBrain/CockpitDisplayData.h"
#include "mission/MissionTestFixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

class ScriptsTest : public MissionTest {
protected:
    // Replaces only some of the tree's default tables; the mission list and graphic tables stay as
    // MissionTree made them. A test has to supply its own Entity table, because the default row
    // names the base object Thing, which the BaseObject table set here no longer holds.
    void SetUp() override {
        tree.tables["simulation/BaseObject"] =
            rows({"Name|ObjectType|NormalGraphicRepPtr", "Truck|ArmedVehicle|RepA", "Jet|ControlledAircraft|RepB"});
        tree.tables["missions/M1/Msg"] = rows({"Name|Text", "Hello|Hi", "Bye|Gone"});
        tree.tables["missions/M1/Path"] = rows({"Name", "Road"});
        tree.tables["missions/M1/Waypoint"] =
            rows({"PathPtr|Index|X|Y|Z|Speed", "Road|0|0|0|0|10", "Road|1|1000|0|0|10"});
    }
    ScenarioSensor* sensor(const char* name) const {
        CEntity* e = EntityRegistry::findByName(name);
        return e ? e->scenarioSensor() : nullptr;
    }
    template <class T>
    static T* as(ScriptCommand* c) {
        // The result is null both for an empty entry and for a command of another type, so one
        // null check covers both.
        return dynamic_cast<T*>(c);
    }
};

TEST_F(ScriptsTest, MotionEntriesNumberedByFirstNameWithTheirParameters) {
    tree.tables["missions/M1/Entity"] =
        rows({"Name|BaseObjectPtr", "T1|Truck", "T2|Truck", "Idle|Truck", "Leader|Jet"});
    // T1's rows count from 1 without T2's row: Turn 1, Road 2, the second Turn 3, Chase 4, Lost 5,
    // Still 6. An entry takes the number of the first row with its name, so the second Turn is
    // stored under 1 and number 3 stays unused.
    tree.tables["missions/M1/MotionScript"] = rows(
        {"OwnerEntityPtr|Name|Type|TimeToNextEntry|NextEntry|Param1|Param2|Param3|Param4|Param5",
         "T1|Turn|TurnToHeading|10|road|30|5|0|0|0", "T2|Other|TURN|0|none|1|0|0|0|0",
         "T1|Road|PATH|-1|none|Road|-1|0|0|0", "T1|Turn|TURN|3|Chase|45|0|0|0|0",
         "T1|Chase|CHASE|0|Nowhere|Leader|0|0|0|0", "T1|Lost|PATH|0|none|NoPath|1|5|0|0",
         "T1|Still|NullMotion|0|none|0|0|0|0|0"});
    start();
    loadAll(1);
    ScenarioScriptTable& motion = sensor("T1")->motionScript();
    // Six rows, but the second "Turn" shares the first's number and replaces it.
    EXPECT_EQ(motion.size(), 5u);
    auto* turn = as<TurnCommand>(motion.entry(1));
    ASSERT_NE(turn, nullptr);
    // 45, 3 and the jump to 4 all come from the second Turn row; nothing of the first row's 30, 10
    // and "road" is left. The jump also shows that NextEntry may name a row further down the
    // table.
    EXPECT_FLOAT_EQ(turn->value1(), 45.0f);
    EXPECT_DOUBLE_EQ(turn->duration(), 3.0);
    EXPECT_EQ(turn->entryNumber(), 1);
    EXPECT_EQ(turn->nextEntry(), 4);
    auto* road = as<PathCommand>(motion.entry(2));
    ASSERT_NE(road, nullptr);
    EXPECT_EQ(road->pathName(), "Road");
    EXPECT_NE(road->path(), nullptr);
    EXPECT_EQ(road->direction(), -1);
    EXPECT_DOUBLE_EQ(road->duration(), -1.0);
    EXPECT_EQ(road->nextEntry(), 0);
    auto* chase = as<ChaseCommand>(motion.entry(4));
    ASSERT_NE(chase, nullptr);
    EXPECT_EQ(chase->target(), EntityRegistry::findByName("Leader")->descriptor()->id);
    // "Nowhere" names no row of T1, and the jump becomes 0, the same as for "none".
    EXPECT_EQ(chase->nextEntry(), 0);
    auto* lost = as<PathCommand>(motion.entry(5));
    ASSERT_NE(lost, nullptr);
    // An unknown path name still makes a command, only without a path. The end point is filled
    // regardless, its x from Param3.
    EXPECT_EQ(lost->path(), nullptr);
    EXPECT_FLOAT_EQ(lost->endPoint().x, 5.0f);
    // A row of no command keeps its number with an empty entry.
    EXPECT_TRUE(motion.hasEntry(6));
    EXPECT_EQ(motion.entry(6), nullptr);
    // Rows go only to their owner's sensor. An entity without rows still has a sensor, with both
    // tables empty.
    EXPECT_EQ(sensor("T2")->motionScript().size(), 1u);
    EXPECT_EQ(sensor("Idle")->motionScript().size(), 0u);
    EXPECT_EQ(sensor("Idle")->triggerScript().size(), 0u);
}

TEST_F(ScriptsTest, TriggerEntriesAndJumps) {
    tree.tables["missions/M1/Entity"] = rows({"Name|BaseObjectPtr", "Lead|Jet", "Wing|Jet"});
    tree.tables["missions/M1/TriggerScript"] = rows(
        {"OwnerEntityPtr|Name|Type|TimeToNextEntry|NextEntry|Param1|Param2",
         "Lead|Start|WAIT|5|Say|0|0", "Lead|Say|DisplayText|0|none|Cleared to land|0",
         "Lead|Hurt|DAMAGENTITY|0|none|Wing|ECM_MALFUNCTION", "Lead|Talk|PlayMessage|0|none|bye|0",
         "Lead|Mute|PlayMessage|0|none|Nobody|0", "Lead|Fire|LaunchAtTarget|0|none|Wing|1",
         "Lead|Weapon|DEFAULTWEAPON|0|none|HeatMissile|0", "Lead|React|ReactionEvent|0|none|2|0",
         "Lead|Void|NullTrigger|0|none|0|0"});
    start();
    loadAll(1);
    ScenarioScriptTable& trigger = sensor("Lead")->triggerScript();
    ASSERT_EQ(trigger.size(), 9u);
    EXPECT_NE(as<WaitCommand>(trigger.entry(1)), nullptr);
    EXPECT_EQ(trigger.entry(1)->nextEntry(), 2);
    EXPECT_DOUBLE_EQ(trigger.entry(1)->duration(), 5.0);
    auto* say = as<DisplayTextCommand>(trigger.entry(2));
    ASSERT_NE(say, nullptr);
    EXPECT_EQ(say->text(), "Cleared to land");
    // The table gives the target as the name Wing, while the command holds the entity's id, so the
    // expected value has to be looked up after the load.
    const EntityId wing = EntityRegistry::findByName("Wing")->descriptor()->id;
    auto* hurt = as<DamageEntityCommand>(trigger.entry(3));
    ASSERT_NE(hurt, nullptr);
    EXPECT_EQ(hurt->target(), wing);
    EXPECT_EQ(hurt->integer(), 1);
    // The integer is the zero-based row in the Msg table: Hello is 0 and Bye is 1. "bye" finds Bye
    // despite its case, and "Nobody", which has no row, gives -1.
    EXPECT_EQ(as<PlayMessageCommand>(trigger.entry(4))->integer(), 1);
    EXPECT_EQ(as<PlayMessageCommand>(trigger.entry(5))->integer(), -1);
    auto* fire = as<LaunchAtTargetCommand>(trigger.entry(6));
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->target(), wing);
    EXPECT_EQ(fire->integer(), 1);
    EXPECT_EQ(as<DefaultWeaponCommand>(trigger.entry(7))->integer(), 570);
    EXPECT_EQ(as<ReactionEventCommand>(trigger.entry(8))->integer(), 2);
    // The NullTrigger row makes no command but still counts among the nine entries.
    EXPECT_EQ(trigger.entry(9), nullptr);

    // A reaction event's jump starts the entry while the sensor is on.
    ScenarioSensor* s = sensor("Lead");
    EXPECT_EQ(s->firstTriggerEntry(), 1);
    EXPECT_EQ(s->skipTriggerScript(3), 1);
    EXPECT_EQ(trigger.current(), 3);
    // A jump returns 1 when taken and 0 when refused. Entry 42 does not exist, and Lead has no
    // motion rows, so even entry 1 is refused there.
    EXPECT_EQ(s->skipTriggerScript(42), 0);
    EXPECT_EQ(s->skipMotionScript(1), 0);
    // Entry 2 exists, so the refusal below comes from the disabled sensor alone. The current entry
    // must still be 3, as a refused jump leaves it untouched.
    s->setEnabled(false);
    EXPECT_EQ(s->skipTriggerScript(2), 0);
    EXPECT_EQ(trigger.current(), 3);
}

TEST_F(ScriptsTest, OwnersMatchTheDescriptorsCutName) {
    // The name has 20 characters and the descriptor keeps the first 19. Owners are compared with
    // the kept form, so the row with the full name must not match; if it did, Full would add a
    // second entry beside Cut.
    tree.tables["missions/M1/Entity"] = rows({"Name|BaseObjectPtr", "ATruckWithALongName1|Truck"});
    tree.tables["missions/M1/TriggerScript"] =
        rows({"OwnerEntityPtr|Name|Type", "ATruckWithALongName1|Full|WAIT", "ATruckWithALongNam|Cut|WAIT",
              "ATruckWithALongName|Cut|WAIT"});
    start();
    loadAll(1);
    // Taken from the loader's own list, so the test does not depend on which form of the name a
    // lookup would accept.
    CEntity* truck = loader->missionEntities().begin()->second;
    ASSERT_STREQ(truck->descriptor()->name(), "ATruckWithALongName");
    EXPECT_EQ(truck->scenarioSensor()->triggerScript().size(), 1u);
}

TEST_F(ScriptsTest, MissionLibraryModeBuildsNoScripts) {
    // Replaces the whole settings text, so the directories have to be repeated. What matters is
    // IsValidWithoutDll=1, where the default tree has 0. start() writes this text to sim.ibx, so
    // it must be set before that call.
    tree.settings = "[Scenario]\r\nMissionsDirectory=Resource\\Missions\r\nTableIniFile=Resource\\Simulation\\TableLIST.ibx\r\n"
                    "[Debug]\r\nIsValidWithoutDll=1\r\n";
    tree.tables["missions/M1/Entity"] = rows({"Name|BaseObjectPtr", "T1|Truck"});
    tree.tables["missions/M1/MotionScript"] = rows({"OwnerEntityPtr|Name|Type", "T1|Turn|TURN"});
    start();
    // Leaving the scripts out is not a load error: progress still reaches 100, and T1's table is
    // empty although the mission has a row for it.
    EXPECT_EQ(loadAll(1).back(), 100);
    EXPECT_EQ(sensor("T1")->motionScript().size(), 0u);
}

// The sample mission Scripts1: an endless acceleration, a loop of two zero-length entries, a
// backward path to its own end, two rows of one name, and cockpit damage of kind NO_DAMAGE.
TEST_F(ScriptsTest, Scripts1RunsItsEntriesAndAZeroLengthLoopDoesNotHoldTheFrame) {
    const std::filesystem::path dir = std::filesystem::path(VEXA_SOURCE_DIR) / "tests/data/missions/Scripts1";
    for (const auto& file : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(file.path(), std::ios::binary);
        // Each file's stem becomes a table name under M1, so the sample loads as mission 1 through
        // the default mission list, and a file replaces any default table of the same name.
        tree.tables["missions/M1/" + file.path().stem().string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    start();
    loadAll(1);
    CEntity* runner = EntityRegistry::findByName("Runner");
    CEntity* looper = EntityRegistry::findByName("Looper");
    CEntity* follower = EntityRegistry::findByName("Follower");
    CEntity* twice = EntityRegistry::findByName("Twice");
    ASSERT_TRUE(runner && looper && follower && twice);
    auto* hurt = as<DamageEntityCommand>(runner->scenarioSensor()->triggerScript().entry(1));
    ASSERT_NE(hurt, nullptr);
    EXPECT_EQ(hurt->integer(), 0);
    EXPECT_EQ(twice->scenarioSensor()->motionScript().size(), 1u);

    SimGameEventHandler* h = theSimGameEventHandler;
    h->run();
    for (CEntity* e : {runner, looper, follower, twice}) e->scenarioSensor()->start();
    // Twenty frames of 100 ms make two seconds of virtual time. If a frame followed zero-length
    // entries until one took time, stepFrame() would not return for Looper.
    for (int i = 0; i < 20; ++i) {
        plat::time::advanceVirtualMs(100);
        h->stepFrame();
    }
    // The loop is still going round, a bounded number of times per frame.
    const int entry = looper->scenarioSensor()->motionScript().current();
    // Both numbers are accepted because the limit per frame can stop the loop on either of its two
    // entries.
    EXPECT_TRUE(entry == 1 || entry == 3) << entry;
    auto* run = dynamic_cast<AccelerateMotion*>(runner->motion()->currentMotion());
    ASSERT_NE(run, nullptr);
    // The endless entry reaches the motion as a very large finite duration, so after two seconds
    // the script is still on entry 1.
    EXPECT_DOUBLE_EQ(run->duration, 10000000.0);
    EXPECT_EQ(runner->scenarioSensor()->motionScript().current(), 1);
    auto* drive = dynamic_cast<PathMotion*>(follower->motion()->currentMotion());
    ASSERT_NE(drive, nullptr);
    EXPECT_EQ(drive->directionType, 2);
    EXPECT_EQ(drive->endType, 2);
    EXPECT_EQ(drive->velocityType, 1);
    auto* turn = dynamic_cast<TurnMotion*>(twice->motion()->currentMotion());
    ASSERT_NE(turn, nullptr);
    EXPECT_FLOAT_EQ(turn->circle.turnRate, 0.2f);
}

// The tactical display lists what lies strictly within the range scale's radius round the player.
TEST_F(ScriptsTest, TacticalContactsWithinTheRangeRadiusOnly) {
    // Inside and Edge lie one unit apart on X, at 25955 and 25956, which pins the limit to that
    // step. Far lies on negative Y, so the other axis and the sign are covered too.
    tree.tables["missions/M1/Entity"] = rows({"Name|BaseObjectPtr|BrainControlled|X|Y|IsGroundObject", "Own|Truck|0|0|0|1",
                                              "Inside|Truck|0|25955|0|1", "Edge|Truck|0|25956|0|1",
                                              "Far|Truck|0|0|-40000|1"});
    start();
    loadAll(1);
    playerEntity = EntityRegistry::findByName("Own");
    ASSERT_NE(playerEntity, nullptr);
    CockpitDisplayData data;
    data.nextRange();
    data.nextRange();
    data.nextRange();
    // The distances in the table fit scale 20 only, so the test stops here if three steps no
    // longer lead to it.
    ASSERT_EQ(data.rangeScale(), 20);
    ASSERT_TRUE(data.buildTsdContacts());
    std::vector<std::string> listed;
    for (int i = 0; i < data.tsdCount(); ++i) {
        // A contact carries the packed entity id, which must lead back to a live entity.
        CEntity* e = EntityRegistry::findByPackedId(uint32_t(data.tsdContact(i).id));
        ASSERT_NE(e, nullptr);
        listed.push_back(e->descriptor()->name());
        EXPECT_EQ(data.tsdContact(i).symbolClass, 1);
        EXPECT_EQ(data.tsdContact(i).linkKind, 0);
    }
    // Sorting keeps the check independent of the listing order. The player's own entity is
    // expected in the list.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"Inside", "Own"}));
    EXPECT_EQ(data.tsdPlayer(), playerEntity->descriptor()->id.packed());
    // Without a player there is no centre to measure from, and building the list reports false.
    playerEntity = nullptr;
    EXPECT_FALSE(data.buildTsdContacts());
}

}  // namespace
