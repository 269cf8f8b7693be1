/*
 * Checks how a flight leader's orders reach the wingmen through MBrain: who is addressed, when an
 * order is spoken, when a protect order is refused and which target a wingman gets. The fixture
 * builds the session, the formations manager and the aircraft by hand; the tests call the brains
 * directly and read back the last command, the target and the recorded radio phrases. The tests
 * move virtual time through seconds(), which also steps the event handler, so delayed replies
 * appear only after such a call. The manager, the player entity and the phrase list are global
 * state, which setup and teardown must keep from leaking between tests.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CEntity/ArmedObject.h"
#include "CEntity/ControlledAircraft.h"
#include "MBrain/Formation.h"
#include "MBrain/FormationsManager.h"
#include "MBrain/MBrain.h"
#include "MCockpit/MCockpit.h"
#include "MCockpit/TargetTracker.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "SimUnit/SimGameEventHandler.h"
#include "app/SimSession.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/Pose.h"
#include "kernel/SimObjectIndex.h"
#include "mission/MissionLoader.h"
#include "platform/time.h"
#include "radio/MissionSoundsManager.h"

namespace {

// A tracker whose kind-1 lock is the given entity.
class FixedTracker : public TargetTracker {
public:
    explicit FixedTracker(CEntity* owner) : TargetTracker(owner) {}
    // The kind is ignored, so every lock query gets the same answer, null until a test sets
    // threat.
    CEntity* lockOn(int) override { return threat; }
    CEntity* threat = nullptr;
};

// Teardown undoes the setup in reverse: manager, then entities, then session. Members added here
// that point into the session must be released before it is deleted.
struct Wingmen : ::testing::Test {
    Wingmen() {
        plat::time::useVirtualClock(true);
        session = new SimSession;
        // Read only after the session has been constructed, because the global is taken as the
        // session leaves it.
        handler = theSimGameEventHandler;
        handler->run();
        manager = std::make_unique<FormationsManager>();
        // The global only borrows the manager; the unique_ptr owns it, so the destructor nulls the
        // global before the reset.
        theFormationsManager = manager.get();
        // The phrase list belongs to a singleton that outlives a test, and leftovers would upset
        // the exact counts below.
        MissionSoundsManager::instance().clearPhrases();
    }
    ~Wingmen() override {
        // A test may lend the cockpit a tracker that its own body owns. The pointer is taken back
        // while the commander still exists, that is before entities.clear().
        if (commander && commander->cockpit()) commander->cockpit()->replaceTargetTracker(nullptr);
        theFormationsManager = nullptr;
        manager.reset();
        entities.clear();
        // The aircraft are destroyed by now, so the global player pointer and id must not go on
        // naming one of them.
        playerEntity = nullptr;
        playerEntityId = nullEntityId;
        delete session;
        plat::time::useVirtualClock(false);
    }
    // Makes a living, brain-controlled aircraft owned by entities; the returned pointer stays
    // valid as the vector grows, since only the unique_ptrs move. The sequence number must be
    // unique within a test because it makes the id. All aircraft share y = 0 and z = 3000, so the
    // distance between two of them is simply their difference in x.
    CEntity* aircraft(int sequence, int side, float x = 0.0f) {
        entities.push_back(std::make_unique<ControlledAircraft>(EntityId(28, sequence)));
        CEntity* e = entities.back().get();
        e->descriptor()->side = side;
        e->status()->setLifeStatus(MStatus::ALIVE);
        e->status()->setControlStatus(MStatus::BRAIN_CONTROLLED);
        e->motion()->setPose(Pose(Vec3(x, 0.0f, 3000.0f), EulerAngles()));
        return e;
    }
    // Builds a formation whose slot numbers are the indexes into members. A null member leaves its
    // slot empty, with a null id in the descriptor.
    Formation* flight(int number, const std::vector<CEntity*>& members) {
        FormationDescriptor d;
        d.number = number;
        d.name = number == 1 ? "Austin" : "Buick";
        d.callsign = number;
        for (CEntity* m : members) {
            d.members.push_back(m ? m->descriptor()->id : nullEntityId);
            // The target lists run parallel to the members, so each slot gets an entry even when
            // it has no target.
            d.firstTargets.push_back(nullEntityId);
            d.secondTargets.push_back(nullEntityId);
        }
        Formation* f = manager->addFormation(d);
        for (size_t i = 0; i < members.size(); ++i) {
            if (!members[i]) continue;
            // The descriptor carries only ids, so each aircraft's own membership is filled in
            // here. All three slot fields start out equal to the index, as in a flight that has
            // not been rearranged.
            FormationMembership* m = members[i]->descriptor()->formation;
            m->originalSlot = m->position = m->reportedSlot = int(i);
            m->formation = f;
        }
        return f;
    }
    // The player's four-ship: the commander in slot 0.
    void fourShip() {
        commander = aircraft(1, 1);
        // wing[i] flies in slot i + 1: wing[0] is slot 1 at x = 200 and wing[2] is slot 3 at x =
        // 400.
        for (int i = 2; i <= 4; ++i) wing.push_back(aircraft(i, 1, float(i) * 100.0f));
        flight(1, {commander, wing[0], wing[1], wing[2]});
        commander->status()->setControlStatus(MStatus::PLAYER_CONTROLLED);
    }
    // Returns the wingman and formation phrases in the order recorded and skips other sounds.
    // Despite its name, the argument must equal the whole phrase.
    std::vector<std::string> radio(const char* prefix = nullptr) const {
        std::vector<std::string> out;
        for (const std::string& p : MissionSoundsManager::instance().phrases())
            if (p.rfind("WINGMAN_", 0) == 0 || p.rfind("FORMATION_", 0) == 0)
                if (!prefix || p == prefix) out.push_back(p);
        return out;
    }
    // Steps in tenths of a second so that events fall due in order, frame by frame. Adding 0.5
    // rounds the step count: 2.8 s gives 28 steps even if the product comes out just under 28.
    void seconds(double s) {
        for (int i = 0; i < int(s * 10 + 0.5); ++i) {
            plat::time::advanceVirtualMs(100);
            handler->stepFrame();
        }
    }
    static std::vector<int> slotsOf(const std::vector<CEntity*>& list) {
        std::vector<int> out;
        for (CEntity* e : list) out.push_back(e->descriptor()->formation->originalSlot);
        return out;
    }

    SimSession* session = nullptr;
    SimGameEventHandler* handler = nullptr;
    std::unique_ptr<FormationsManager> manager;
    std::vector<std::unique_ptr<CEntity>> entities;
    CEntity* commander = nullptr;
    std::vector<CEntity*> wing;
};

TEST_F(Wingmen, AddresseesByKindAndTheCommandersSlot) {
    fourShip();
    std::vector<CEntity*> list;
    struct Case {
        int kind;
        std::vector<int> slots;
    };
    // Kind 2 is the first wingman, 3 the second pair and 5 the whole flight; 4 and 7 address
    // nobody and return false. The list is not cleared between cases, so the call itself has to
    // empty it: case 4 follows a list of three.
    for (const Case& c : {Case{2, {1}}, Case{3, {2, 3}}, Case{5, {1, 2, 3}}, Case{4, {}}, Case{7, {}}}) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(commander->brain()->collectAddressees(list, c.kind), !c.slots.empty());
        EXPECT_EQ(slotsOf(list), c.slots);
    }
    // The second pair of a flight with one living wingman is that wingman.
    wing[1]->status()->setLifeStatus(MStatus::KILLED);
    // A living but uncontrolled wingman is passed over just like a killed one, which leaves slot 1
    // alone.
    wing[2]->status()->setControlStatus(MStatus::UNCONTROLLED);
    commander->brain()->collectAddressees(list, 3);
    EXPECT_EQ(slotsOf(list), std::vector<int>{1});
    // A commander in slot 2 commands only slot 3, whatever the kind.
    wing[1]->status()->setLifeStatus(MStatus::ALIVE);
    wing[2]->status()->setControlStatus(MStatus::BRAIN_CONTROLLED);
    wing[1]->brain()->collectAddressees(list, 5);
    EXPECT_EQ(slotsOf(list), std::vector<int>{3});
    wing[1]->brain()->collectAddressees(list, 2);
    EXPECT_EQ(slotsOf(list), std::vector<int>{3});
}

TEST_F(Wingmen, ACommandIsSpokenOncePerRadioIntervalButAlwaysDelivered) {
    fourShip();
    // The first argument is the command, the second the kind of addressee.
    commander->brain()->issueWingmanCommand(2, 5);
    for (CEntity* w : wing) EXPECT_EQ(w->brain()->lastWingmanCommand(), 2);
    EXPECT_EQ(radio(), std::vector<std::string>{"FORMATION_BUGOUT"});
    seconds(0.5);
    // Only half a second after the first phrase, so the order reaches slot 1 but the radio still
    // holds one phrase. Slot 2 is not addressed by kind 2 and keeps command 2.
    commander->brain()->issueWingmanCommand(6, 2);
    EXPECT_EQ(wing[0]->brain()->lastWingmanCommand(), 6);
    EXPECT_EQ(wing[1]->brain()->lastWingmanCommand(), 2);
    EXPECT_EQ(radio().size(), 1u);
    seconds(2.0);
    commander->brain()->issueWingmanCommand(6, 2);
    EXPECT_EQ(radio().back(), "WINGMAN_CLOSE");
    // Tactical formation has no phrase: remembered, not spoken.
    seconds(2.0);
    commander->brain()->issueWingmanCommand(5, 3);
    EXPECT_EQ(wing[1]->brain()->lastWingmanCommand(), 5);
    EXPECT_EQ(wing[2]->brain()->lastWingmanCommand(), 5);
    EXPECT_EQ(radio().size(), 2u);
    // A commander out of control commands nobody.
    commander->status()->setLifeStatus(MStatus::KILLED);
    // The wingmen still hold command 5 from the order before, so a delivered 2 would show.
    commander->brain()->issueWingmanCommand(2, 5);
    EXPECT_EQ(wing[2]->brain()->lastWingmanCommand(), 5);
}

TEST_F(Wingmen, ProtectMeNeedsAHostileAircraftWithinRangeElseEveryAddresseeSaysNo) {
    fourShip();
    auto* tracker = new FixedTracker(commander);
    // Owns the tracker for the length of the test body; the fixture's destructor then clears the
    // cockpit's pointer to it.
    std::unique_ptr<FixedTracker> owned(tracker);
    commander->cockpit()->replaceTargetTracker(tracker);
    // The commander is at x = 0, so the bandit is 27811 away, one unit beyond the distance
    // accepted further down.
    CEntity* bandit = aircraft(9, 2, 27811.0f);
    tracker->threat = bandit;
    commander->brain()->issueWingmanCommand(1, 3);
    // 0 means that no command has been taken yet: a refused order is not remembered by its
    // addressees.
    EXPECT_EQ(wing[1]->brain()->lastWingmanCommand(), 0);
    // The refusal is delayed: nothing is heard after 2.8 s, and both replies, one each from slots
    // 2 and 3, are there after 3.2 s.
    seconds(2.8);
    EXPECT_TRUE(radio("WINGMAN_REPLY_NEGATIVE").empty());
    seconds(0.4);
    EXPECT_EQ(radio("WINGMAN_REPLY_NEGATIVE").size(), 2u);

    bandit->motion()->setPose(Pose(Vec3(27810.0f, 0.0f, 3000.0f), EulerAngles()));
    // Locations are cached, so both ends of the distance are refreshed after the move; otherwise
    // the check could still see the old 27811.
    bandit->motion()->invalidateLocationCache();
    commander->motion()->invalidateLocationCache();
    seconds(2.0);
    commander->brain()->issueWingmanCommand(1, 3);
    EXPECT_EQ(wing[1]->brain()->lastWingmanCommand(), 1);
    EXPECT_EQ(wing[1]->brain()->target(), bandit);
    EXPECT_EQ(wing[0]->brain()->lastWingmanCommand(), 0);
    // A friend is no threat.
    bandit->descriptor()->side = 1;
    seconds(2.0);
    // Kind 2 addresses slot 1, which has taken no command so far, so its 0 shows a refusal and not
    // merely an order meant for others.
    commander->brain()->issueWingmanCommand(1, 2);
    EXPECT_EQ(wing[0]->brain()->lastWingmanCommand(), 0);
}

TEST_F(Wingmen, AnyTargetIsTheNearestEnemyInTheSearchRadius) {
    fourShip();
    ASSERT_NE(theSimObjectIndex, nullptr);
    // Moves the aircraft and enters it in the spatial index at the same point. Pose and record
    // must agree, because the search may read either one.
    auto index = [&](CEntity* e, float x) {
        e->motion()->setPose(Pose(Vec3(x, 0.0f, 3000.0f), EulerAngles()));
        e->motion()->invalidateLocationCache();
        SphereRecord r;
        r.radius = 10.0f;
        r.worldCentre = Vec3(x, 0.0f, 3000.0f);
        theSimObjectIndex->update(e, r);
    };
    CEntity* far = aircraft(10, 2);
    CEntity* near = aircraft(11, 2);
    CEntity* friendly = aircraft(12, 1);
    CEntity* beyond = aircraft(13, 2);
    index(far, 12000.0f);
    index(near, 8000.0f);
    // The friend is the closest of all, so picking by distance alone would return it.
    index(friendly, 1000.0f);
    index(beyond, 18541.0f);
    EXPECT_EQ(MBrain::findTargetForWingmen(commander), near);
    near->status()->setLifeStatus(MStatus::KILLED);
    EXPECT_EQ(MBrain::findTargetForWingmen(commander), far);
    far->status()->setControlStatus(MStatus::UNCONTROLLED);
    // The enemy at 18541 is still alive and controlled, so the null result shows that it lies
    // outside the search radius, while 12000 was inside.
    EXPECT_EQ(MBrain::findTargetForWingmen(commander), nullptr);
    // The index was given raw pointers, so the entries go before the fixture destroys the
    // aircraft.
    for (CEntity* e : {far, near, friendly, beyond}) theSimObjectIndex->remove(e);
}

TEST_F(Wingmen, SortAirTargetsSendsTheWingmanToItsSlotOfTheLeadersTargetFlight) {
    fourShip();
    CEntity* lead = aircraft(20, 2, 5000.0f);
    CEntity* second = aircraft(21, 2, 5100.0f);
    // The order of the list sets the slots: lead is 0 and second is 1. The commander's target
    // below therefore sits in slot 1.
    flight(2, {lead, second});
    commander->status()->setControlStatus(MStatus::BRAIN_CONTROLLED);
    commander->brain()->setTarget(second);
    // Row t = 1 (the target's slot), column w = 2: slot 2, cut to the two-ship's last slot.
    wing[1]->brain()->sortAirTargets();
    EXPECT_EQ(wing[1]->brain()->target(), second);
    // w = 1 on row 1 gives slot 0.
    wing[0]->brain()->sortAirTargets();
    EXPECT_EQ(wing[0]->brain()->target(), lead);
    // The leader itself sorts nothing.
    commander->brain()->sortAirTargets();
    EXPECT_EQ(commander->brain()->target(), second);
}

}  // namespace
