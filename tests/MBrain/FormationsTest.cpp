/*
 * Tests flights and their manager: how a flight is set up from a descriptor, who leads it after
 * losses, its waypoints, and which flights the player may switch to. A fixture builds aircraft,
 * adds flights through the manager and binds each aircraft's membership to its slot. The tests
 * then change life status, control status or waypoints and read the flight or the manager again.
 * The manager works through global state, namely its own pointer, the player's id and the listener
 * registry, so the fixture has to restore these after each test.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CEntity/ArmedObject.h"
#include "CEntity/ControlledAircraft.h"
#include "MBrain/FormationsManager.h"
#include "MCockpit/MCockpit.h"
#include "MStatus/MStatus.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimListenerRegistry.h"
#include "app/SimSession.h"
#include "kernel/EntityDescriptor.h"
#include "platform/time.h"

namespace {

// The manager is built after the session and its event handler are running, because it registers
// for events such as the loss of an aircraft.
struct Flights : ::testing::Test {
    Flights() {
        plat::time::useVirtualClock(true);
        session = new SimSession;
        theSimGameEventHandler->run();
        manager = std::make_unique<FormationsManager>();
        theFormationsManager = manager.get();
    }
    ~Flights() override {
        // The global pointer is cleared before the manager it points to is destroyed. The manager
        // goes before the entities and the session last, so nothing is torn down while something
        // built on it still exists. The player's id is a global too and would otherwise carry over
        // into the next test.
        theFormationsManager = nullptr;
        manager.reset();
        entities.clear();
        playerEntityId = nullEntityId;
        delete session;
        plat::time::useVirtualClock(false);
    }

    // The fixture owns the aircraft. The sequence must differ for each one in a test, since it
    // makes up the id by which a flight finds its members. Type code 100 is one the player can
    // fly, unlike 250 used further down.
    CEntity* aircraft(int sequence, int side = 1, int typeCode = 100) {
        entities.push_back(std::make_unique<ControlledAircraft>(EntityId(28, sequence)));
        CEntity* e = entities.back().get();
        e->descriptor()->side = side;
        e->descriptor()->typeCode = typeCode;
        e->status()->setControlStatus(MStatus::BRAIN_CONTROLLED);
        return e;
    }
    static EntityId idOf(const CEntity* e) { return e->descriptor()->id; }
    // A flight of the given members in slot order, bound the way the loader binds it.
    Formation* flight(int number, const std::string& name, int callsign, const std::vector<CEntity*>& members,
                      uint8_t controllable = 1) {
        FormationDescriptor d;
        d.number = number;
        d.name = name;
        d.callsign = callsign;
        d.controllable = controllable;
        // This colour is the one a flight keeps when its name has no colour of its own.
        d.pathColour = 0x123456;
        for (CEntity* m : members) {
            // The three lists run in parallel by slot, so an empty slot needs a null id in each of
            // them to keep later members in place.
            d.members.push_back(m ? idOf(m) : nullEntityId);
            d.firstTargets.push_back(nullEntityId);
            d.secondTargets.push_back(nullEntityId);
        }
        Formation* f = manager->addFormation(d);
        for (size_t i = 0; i < members.size(); ++i) {
            if (!members[i]) continue;
            // The membership belongs to the aircraft, and the flight is tied to it in both
            // directions: the descriptor gave the flight its members, and here each member learns
            // its slot and its flight.
            FormationMembership* m = members[i]->descriptor()->formation;
            m->originalSlot = m->position = m->reportedSlot = int(i);
            m->formation = f;
        }
        return f;
    }
    static int position(const CEntity* e) { return e->descriptor()->formation->position; }

    SimSession* session = nullptr;
    std::unique_ptr<FormationsManager> manager;
    std::vector<std::unique_ptr<CEntity>> entities;
};

// A name that is not one of the known flight names loses its callsign, which becomes 8, and its
// control. If it came with callsign 8 already, control is kept. The comparison minds the case:
// "Austin" passes and "austin" does not.
TEST_F(Flights, OnlyTheFlightNamesKeepCallsignAndControl) {
    struct Case {
        const char* name;
        int callsign;
        int expectCallsign;
        bool expectControllable;
    };
    const Case cases[] = {
        {"Vipers", 3, 8, false},  {"HOTEL", 3, 3, true},  {"austin", 1, 8, false},
        {"Austin", 1, 1, true},   {"Vipers", 8, 8, true}, {"NoneControllable", 2, 2, true},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++number;
        Formation* f = flight(number, c.name, c.callsign, {aircraft(number)});
        EXPECT_EQ(f->getCallsign(), c.expectCallsign);
        EXPECT_EQ(f->isControllable(), c.expectControllable);
        EXPECT_TRUE(f->isActive());
        // "Vipers" is added twice, as flights 1 and 5, so the fifth case holds only if a lookup by
        // name finds the later flight.
        EXPECT_EQ(manager->findFormationNumber(c.name), f->getNumber());
    }
}

TEST_F(Flights, CallsignsNamesAndPathColours) {
    Formation f;
    EXPECT_EQ(f.getCallsign(), 8);
    EXPECT_STREQ(f.getCallsignName(), "Other");
    // 0 and 11 are out of range and leave callsign 3 in place, so the name stays Corvette. -1 is
    // not ignored in the same way: it turns the name into Other.
    f.setCallsign(3);
    f.setCallsign(0);
    f.setCallsign(11);
    EXPECT_STREQ(f.getCallsignName(), "Corvette");
    f.setCallsign(-1);
    EXPECT_STREQ(f.getCallsignName(), "Other");
    EXPECT_STREQ(Formation::callsignName(9), "T-Bird");
    EXPECT_STREQ(Formation::callsignName(10), "Stingray");
    EXPECT_STREQ(Formation::callsignName(11), "Unknown");

    // Colours go by the whole name in any case: "AUSTIN" matches, while "Dodger" is not taken for
    // "Dodge" and keeps the descriptor's colour. The flight names that keep control are, by
    // contrast, compared with their case.
    const std::pair<const char*, int32_t> colours[] = {
        {"dodge", 0xB2}, {"Dodge", 0xB2}, {"AUSTIN", 0x7A5C0A}, {"Buick", 0x51DE}, {"corvette", 0xDE005B},
        {"Dodger", 0x123456}, {"Ford", 0x123456}};
    int number = 10;
    for (const auto& [name, colour] : colours) {
        ++number;
        // Each flight gets callsign 4, so the differing colours can come only from the names.
        EXPECT_EQ(flight(number, name, 4, {aircraft(number)})->getPathColour(), colour) << name;
    }
}

TEST_F(Flights, LossOfTheLeaderRenumbersTheFlight) {
    CEntity* m[4] = {aircraft(1), aircraft(2), aircraft(3), aircraft(4)};
    Formation* f = flight(1, "Austin", 1, {m[0], m[1], m[2], m[3]});
    ASSERT_EQ(f->getLeader(), m[0]);
    // A destroyed aircraft raises the loss event that the manager listens to.
    m[0]->status()->applyDamage(1.0f, 5, nullEntityId);
    ASSERT_NE(m[0]->status()->lifeStatus(), MStatus::ALIVE);
    EXPECT_EQ(position(m[1]), 0);
    EXPECT_EQ(position(m[2]), 1);
    EXPECT_EQ(position(m[3]), 2);
    // Leadership follows the positions: the member that moved up from 1 to 0 now leads.
    EXPECT_EQ(f->getLeader(), m[1]);
    EXPECT_EQ(f->countAlive(), 3);
    EXPECT_TRUE(f->isActive());
}

TEST_F(Flights, OnlyTheFirstFourSlotsLead) {
    std::vector<CEntity*> members;
    for (int i = 0; i < 6; ++i) members.push_back(aircraft(i + 1));
    Formation* f = flight(1, "Buick", 2, members);
    // With members 0 to 3 uncontrolled and member 4 destroyed, only member 5 is left alive under
    // its brain.
    for (int i = 0; i < 4; ++i) members[size_t(i)]->status()->setControlStatus(MStatus::UNCONTROLLED);
    members[4]->status()->setLifeStatus(MStatus::DESTROYED);
    // One member is left, so the flight stays active, but slot 5 lies outside the first four:
    // nobody leads and the member is not moved up.
    EXPECT_EQ(f->onMemberLost(members[0]), 1);
    EXPECT_EQ(f->getLeader(), nullptr);
    EXPECT_EQ(position(members[5]), 5);
    EXPECT_TRUE(f->isActive());
    members[5]->status()->setLifeStatus(MStatus::KILLED);
    EXPECT_EQ(f->onMemberLost(members[5]), 0);
    EXPECT_FALSE(f->isActive());
    // Lost members keep their slots, so the first free one is still the seventh, index 6.
    EXPECT_EQ(f->firstFreeSlot(), 6);
}

TEST_F(Flights, UnknownMembersLeaveEmptySlots) {
    FormationDescriptor d;
    d.number = 4;
    d.name = "Ford";
    d.callsign = 5;
    // No entity with sequence 900 exists, so slot 0 stays empty and the known aircraft still lands
    // in slot 1, with the target given at the same index.
    d.members = {EntityId(28, 900), idOf(aircraft(1))};
    d.firstTargets = {nullEntityId, EntityId(8, 3)};
    Formation* f = manager->addFormation(d);
    EXPECT_EQ(f->getMember(0), nullptr);
    EXPECT_NE(f->getMember(1), nullptr);
    EXPECT_EQ(f->getMember(1)->descriptor()->formation->firstTarget, EntityId(8, 3));
    EXPECT_EQ(f->getMember(15), nullptr);
    EXPECT_EQ(manager->getMemberOf(f->getMember(1), -1), nullptr);
    // Only slot 0 is looked at: the member in slot 1 is not offered in its place.
    EXPECT_EQ(manager->getFirstMember(4), nullptr);
    EXPECT_EQ(manager->getFormation(5), nullptr);
    EXPECT_EQ(manager->findNumberByCallsign(5), 4);
    EXPECT_EQ(manager->findNumberByCallsign(6), -1);
    EXPECT_EQ(manager->findFormationNumber("ford"), -1);
    EXPECT_FALSE(manager->isSwitchable(4));
    // An unknown flight number gives false, as does the known flight 4 without a first member.
    EXPECT_FALSE(manager->isSwitchable(99));
}

TEST_F(Flights, WaypointNamesTimesAndEdits) {
    Formation* f = flight(1, "Austin", 1, {aircraft(1)});
    manager->addWaypoint(1, 0, 0, 0, 10.0, 0, "TENCHARSXX", -1);
    manager->addWaypoint(1, 3000, 4000, 0, 0.0, 2, "ELEVENCHARS", -1);
    manager->addWaypoint(1, 3000, 10000, 0, 0.0, 7, "Land", -1);
    // Ten characters are kept whole, but a name of eleven comes back with only nine.
    EXPECT_STREQ(f->getWaypoint(0).name, "TENCHARSXX");
    EXPECT_STREQ(f->getWaypoint(1).name, "ELEVENCHA");
    // An index past the end returns waypoint 0, not an empty one, so callers cannot use the result
    // to tell whether the waypoint exists.
    EXPECT_STREQ(manager->getWaypoint(1, 9).name, "TENCHARSXX");
    EXPECT_EQ(manager->getWaypointCount(1), 3);
    // No leg has a speed yet: no time is made up.
    EXPECT_FALSE(f->recomputeTimes());
    FormationEditHandler& edit = manager->getEditHandler();
    // Gives waypoint 0 the speed of 100 that the leg to waypoint 1 is later timed with.
    EXPECT_TRUE(edit.applyFormationEdit(1, 0, "Start", 100.0f, 0, 0, 500));
    // Stays and landings are left alone.
    EXPECT_FALSE(edit.applyFormationEdit(1, 1, "Moved", 50.0f, 1, 1, 1));
    EXPECT_FALSE(edit.applyFormationEdit(1, 2, "Moved", 50.0f, 1, 1, 1));
    EXPECT_STREQ(f->getWaypoint(1).name, "ELEVENCHA");
    // Waypoint 1 has no speed of its own, so its time stays as loaded.
    EXPECT_DOUBLE_EQ(f->getWaypoint(1).time, 0.0);
    // The waypoint is changed in a local copy, so it must be written back with setWaypoint to
    // count.
    FormationWaypoint w1 = f->getWaypoint(1);
    // Any speed above zero allows the time to be worked out, but the leg is flown at the speed of
    // the waypoint it starts from. With 200 the result would be 10 + 25 = 35, not 60.
    w1.speed = 200.0f;
    f->setWaypoint(1, w1);
    EXPECT_TRUE(f->recomputeTimes());
    // 5000 m at 100 m/s after 10 s; the last waypoint keeps its time.
    EXPECT_DOUBLE_EQ(f->getWaypoint(1).time, 60.0);
    EXPECT_DOUBLE_EQ(f->getWaypoint(2).time, 0.0);
    // This setter moves the landing waypoint, which the edit handler refused to change above.
    manager->setWaypointPosition(1, 2, 7.0f, 8.0f);
    EXPECT_EQ(f->getWaypoint(2).x, 7.0f);
    EXPECT_EQ(f->getWaypoint(2).y, 8.0f);
}

TEST_F(Flights, SwitchableFlightsOfThePlayersSide) {
    CEntity* player = aircraft(1, 1);
    // The player's side is found through this id, which makes side 1 the one whose flights
    // qualify.
    playerEntityId = idOf(player);
    flight(1, "Austin", 1, {player});
    flight(2, "Buick", 2, {aircraft(2, 1)});
    flight(3, "ENEMY", 7, {aircraft(3, 2)});
    flight(4, "Corvette", 3, {aircraft(4, 1, 250)});
    flight(5, "Dodge", 4, {aircraft(5, 1)}, 0);
    Formation* refuelling = flight(6, "Ford", 5, {aircraft(6, 1)});
    refuelling->getMember(0)->cockpit()->setRefuelingActive(true);

    std::vector<int> switchable;
    for (int n = 1; n <= 6; ++n)
        if (manager->isSwitchable(n)) switchable.push_back(n);
    // Flight 4 is led by a type that cannot be flown, flight 6 is refuelling; flight 5 is not
    // controllable, which only the switchable listing looks at.
    EXPECT_EQ(switchable, (std::vector<int>{1, 2, 5}));

    std::string names[2];
    // Capacity on the way in, number of matches on the way out. Flights 1, 2, 4 and 6 match, so
    // count becomes 4 while only two names are written: a caller must not use count as the number
    // of names to read.
    int count = 2;
    manager->collectSwitchableNames(names, count);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(names[0], "Austin");
    EXPECT_EQ(names[1], "Buick");

    int all = 0;
    for (auto it = manager->getIterator(); it->next();) ++all;
    EXPECT_EQ(all, 6);
    // Before the first next the current flight is already the first match; once next has run out
    // it is null.
    auto it = manager->getSwitchableIterator();
    EXPECT_EQ(it->current()->getNumber(), 1);
    std::vector<int> listed;
    while (Formation* f = it->next()) listed.push_back(f->getNumber());
    // This listing looks at side and control only, so it includes flights 4 and 6, which
    // isSwitchable refuses, and leaves out flight 5, which isSwitchable accepts.
    EXPECT_EQ(listed, (std::vector<int>{1, 2, 4, 6}));
    EXPECT_EQ(it->current(), nullptr);
}

TEST_F(Flights, ListenersGoWithTheManager) {
    // The fixture's own manager is registered already, so the counts are compared with these
    // starting values and not with zero.
    const size_t before[3] = {SimListenerRegistry::instance().listenerCount(0),
                              SimListenerRegistry::instance().listenerCount(21),
                              SimListenerRegistry::instance().listenerCount(29)};
    for (int mission = 0; mission < 3; ++mission) {
        FormationsManager another;
        // The count must be one higher on each pass. A listener left behind by the previous
        // manager would show up here as two on the second pass.
        EXPECT_EQ(SimListenerRegistry::instance().listenerCount(21), before[1] + 1);
    }
    EXPECT_EQ(SimListenerRegistry::instance().listenerCount(0), before[0]);
    EXPECT_EQ(SimListenerRegistry::instance().listenerCount(21), before[1]);
    EXPECT_EQ(SimListenerRegistry::instance().listenerCount(29), before[2]);
}

}  // namespace
