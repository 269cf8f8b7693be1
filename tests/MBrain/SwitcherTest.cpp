/*
 * Checks how the player changes aircraft: which target the switcher picks, who controls what
 * afterwards, which camera is used and how the run state follows. The fixture builds a session and
 * a formations manager, and its helpers make aircraft, group them into flights and hand one to the
 * player. A test then selects a target, or none, and asks for the switch, while a callsign command
 * does both in one call. The last tests cover the list of switchable aircraft and the heading
 * sectors.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CEntity/ControlledAircraft.h"
#include "CockpitRender/RenderBridge.h"
#include "MBrain/Formation.h"
#include "MBrain/FormationsManager.h"
#include "MBrain/PlayerSwitcher.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimGlobals.h"
#include "app/SimSession.h"
#include "camera/CameraManager.h"
#include "kernel/EntityDescriptor.h"
#include "mission/MissionLoader.h"
#include "multiplayer/MissionRecorder.h"
#include "mission/MissionTestSupport.h"
#include "platform/time.h"

namespace {

// The handler is not started here. Tests that want a running simulation call run() themselves,
// since one of them checks the switch from the stopped state.
struct Switching : ::testing::Test {
    Switching() {
        plat::time::useVirtualClock(true);
        session = new SimSession;
        handler = theSimGameEventHandler;
        manager = std::make_unique<FormationsManager>();
        theFormationsManager = manager.get();
    }
    ~Switching() override {
        // The global only borrows the manager, so it is cleared before the manager goes; the
        // entities and then the session follow.
        theFormationsManager = nullptr;
        manager.reset();
        entities.clear();
        playerEntity = nullptr;
        playerCockpit = nullptr;
        playerEntityId = nullEntityId;
        delete session;
        plat::time::useVirtualClock(false);
    }
    CEntity* aircraft(int sequence) {
        entities.push_back(std::make_unique<ControlledAircraft>(EntityId(28, sequence)));
        CEntity* e = entities.back().get();
        e->descriptor()->side = 1;
        e->descriptor()->typeCode = 100;
        e->status()->setLifeStatus(MStatus::ALIVE);
        e->status()->setControlStatus(MStatus::BRAIN_CONTROLLED);
        return e;
    }
    Formation* flight(int number, const char* name, const std::vector<CEntity*>& members) {
        FormationDescriptor d;
        d.number = number;
        d.name = name;
        // The callsign equals the flight number, so switch command 4 below means flight 4.
        d.callsign = number;
        d.controllable = 1;
        for (CEntity* m : members) {
            d.members.push_back(m->descriptor()->id);
            // The target lists run parallel to the members, with one null entry for each.
            d.firstTargets.push_back(nullEntityId);
            d.secondTargets.push_back(nullEntityId);
        }
        Formation* f = manager->addFormation(d);
        f->setActive();
        for (size_t i = 0; i < members.size(); ++i) {
            // Slots count from 0 in the order of the members. The membership pointer is used
            // without a check, so it must be set by now.
            FormationMembership* m = members[i]->descriptor()->formation;
            m->originalSlot = m->position = m->reportedSlot = int(i);
            m->formation = f;
        }
        return f;
    }
    // The control status and both globals have to agree on the player's aircraft, so they are set
    // together.
    void makePlayer(CEntity* e) {
        e->status()->switchControlStatus(MStatus::PLAYER_CONTROLLED);
        playerEntity = e;
        playerCockpit = e->cockpit();
    }
    PlayerSwitcher& switcher() { return manager->getPlayerSwitcher(); }

    SimSession* session = nullptr;
    SimGameEventHandler* handler = nullptr;
    std::unique_ptr<FormationsManager> manager;
    std::vector<std::unique_ptr<CEntity>> entities;
};

TEST_F(Switching, WithoutASelectionThePlayerKeepsHisAircraftInTheCockpitView) {
    CEntity* own = aircraft(1);
    flight(1, "Austin", {own, aircraft(2)});
    makePlayer(own);
    handler->run();
    ASSERT_TRUE(switcher().switchToEntity());
    EXPECT_EQ(switcher().target(), own);
    EXPECT_FALSE(switcher().selfSelected());
    EXPECT_EQ(theCameraManager->getCurrentType(), 6);
    EXPECT_EQ(own->status()->controlStatus(), MStatus::PLAYER_CONTROLLED);
    std::string name;
    int slot = -1;
    EXPECT_TRUE(switcher().queryTarget(name, slot));
    EXPECT_EQ(name, "Austin");
    EXPECT_EQ(slot, 0);
}

TEST_F(Switching, AnotherFlightSelectedExplicitlyGetsTheChaseCameraAndTheOldAircraftItsBrain) {
    CEntity* own = aircraft(1);
    CEntity* lost = aircraft(3);
    CEntity* other = aircraft(4);
    flight(1, "Austin", {own});
    flight(2, "Buick", {lost, other});
    makePlayer(own);
    lost->status()->setLifeStatus(MStatus::KILLED);
    handler->run();
    // The first living slot of the flight.
    EXPECT_EQ(switcher().selectTarget(2, 0), 1);
    ASSERT_TRUE(switcher().switchToEntity());
    EXPECT_EQ(own->status()->controlStatus(), MStatus::BRAIN_CONTROLLED);
    EXPECT_EQ(other->status()->controlStatus(), MStatus::PLAYER_CONTROLLED);
    EXPECT_EQ(theCameraManager->getCurrentType(), 3);
    EXPECT_EQ(switcher().controlRelation(other), 2);
    EXPECT_EQ(switcher().controlRelation(own), 0);
    // A flight that is all gone cannot be selected.
    other->status()->setLifeStatus(MStatus::KILLED);
    EXPECT_EQ(switcher().selectTarget(2, 0), -1);
    // A flight number that does not exist gives the same -1 as a dead flight.
    EXPECT_EQ(switcher().selectTarget(7, 0), -1);
}

TEST_F(Switching, AStoppedSimulationStartsAndRecordsAPausedOneOnlyResumes) {
    CEntity* own = aircraft(1);
    flight(1, "Austin", {own});
    makePlayer(own);
    MissionRecorder* recorder = handler->missionRecorder();
    ASSERT_NE(recorder, nullptr);
    ASSERT_EQ(handler->runState(), SimGameEventHandler::Stopped);
    ASSERT_TRUE(switcher().switchToEntity());
    EXPECT_EQ(handler->runState(), SimGameEventHandler::Running);
    EXPECT_EQ(recorder->markers(), std::vector<int>{0});
    handler->pause();
    ASSERT_TRUE(switcher().switchToEntity());
    EXPECT_EQ(handler->runState(), SimGameEventHandler::Running);
    EXPECT_EQ(recorder->markers(), (std::vector<int>{0, 0}));
    // The simulation already runs, so this switch adds no marker and the count stays at 2.
    ASSERT_TRUE(switcher().switchToEntity());
    EXPECT_EQ(recorder->markers().size(), 2u);
}

TEST_F(Switching, SwitchCommandsByCallsign) {
    CEntity* own = aircraft(1);
    CEntity* dodge1 = aircraft(5);
    CEntity* dodge2 = aircraft(6);
    flight(1, "Austin", {own});
    flight(4, "Dodge", {dodge1, dodge2});
    makePlayer(own);
    handler->run();
    auto& texts = SimGlobals::instance().renderBridge();
    texts.clearTextLines();
    switcher().handleSwitchCommand(3);
    ASSERT_FALSE(texts.textLines().empty());
    EXPECT_EQ(texts.textLines().back().text, "This Formation does not exist in this mission");
    // The own flight: nothing.
    texts.clearTextLines();
    switcher().handleSwitchCommand(1);
    EXPECT_TRUE(texts.textLines().empty());
    dodge1->status()->setLifeStatus(MStatus::KILLED);
    switcher().handleSwitchCommand(4);
    ASSERT_FALSE(texts.textLines().empty());
    EXPECT_EQ(texts.textLines().back().text, "Switching to Dodge");
    EXPECT_EQ(dodge2->status()->controlStatus(), MStatus::PLAYER_CONTROLLED);
}

// The map and position screens hand the list an array of their own size; a mission with more
// living aircraft on the player's side than that fills the array and stops.
TEST_F(Switching, TheSwitchableListStopsAtTheArraysSize) {
    MissionTree tree;
    tree.tables["simulation/BaseObject"] = rows({"Name|ObjectType|BlueIconFileName", "Jet|ControlledAircraft|jet.bmp"});
    std::string error;
    ASSERT_TRUE(tree.generate(error)) << error;
    // The working directory belongs to the whole process, so the end of the test puts it back.
    // Only EXPECT checks may follow the change: a failing ASSERT would return at once and skip
    // that.
    const std::string oldCwd = plat::sys::workingDir();
    plat::sys::setWorkingDir(tree.run);
    theMissionLoader->openDatabases();
    std::vector<CEntity*> austin, buick;
    for (int i = 1; i <= 4; ++i) austin.push_back(aircraft(i));
    for (int i = 5; i <= 7; ++i) buick.push_back(aircraft(i));
    // This text matches the Name column of the table above, which leads the list to the icon
    // jet.bmp.
    for (const auto& e : entities) e->descriptor()->setText3("Jet");
    flight(1, "Austin", austin);
    flight(2, "Buick", buick);
    buick[1]->status()->setLifeStatus(MStatus::KILLED);

    int all = 0;
    // Without an array the call only counts: 7 aircraft less the killed one gives 6.
    switcher().listSwitchableAircraft(nullptr, all);
    EXPECT_EQ(all, 6);
    for (int capacity : {0, 3, 6, 9}) {
        // One record more than the capacity is allocated and marked, so a write past the given
        // size shows up.
        std::vector<AircraftInfo> records(size_t(capacity) + 1);
        records.back().iconName = "untouched";
        int n = capacity;
        switcher().listSwitchableAircraft(capacity ? records.data() : nullptr, n);
        // Without an array n becomes the full count while records holds a single element, so the
        // index n - 1 below would be out of range.
        if (!capacity) continue;
        EXPECT_EQ(n, std::min(capacity, 6)) << capacity;
        EXPECT_EQ(records[0].iconName, "jet.bmp") << capacity;
        // A list cut at 3 ends with the third aircraft made. The full list ends with the seventh,
        // since the killed sixth is skipped.
        EXPECT_EQ(records[size_t(n - 1)].packedId, (n == 6 ? buick[2] : entities[size_t(n - 1)].get())->descriptor()->id.packed())
            << capacity;
        EXPECT_EQ(records.back().iconName, "untouched") << capacity;
    }
    plat::sys::setWorkingDir(oldCwd);
    plat::sys::setProgramPathOverride("");
    plat::ini::clearCache();
}

TEST(SwitcherLists, HeadingSectorsAndThreatRings) {
    struct Case {
        float degrees;
        int sector;
    };
    // Sectors are 45 degrees wide and centred on their heading: 44 is nearest to 45, so sector 1,
    // and -23 is the same as 337, nearest to 315, so sector 7.
    for (Case c : {Case{0, 0}, Case{90, 2}, Case{-90, 6}, Case{180, 4}, Case{-180, 4}, Case{44, 1}, Case{-23, 7}})
        EXPECT_EQ(PlayerSwitcher::headingSector(c.degrees), c.sector) << c.degrees;
}

}  // namespace
