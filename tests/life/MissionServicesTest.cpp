/*
 * Checks the services that give access to mission data: reading and writing waypoints, finding a
 * tanker, the snapshot of the situation and the posting of game events. Most tests use a session
 * extended with a formations manager and a sloping terrain, whose known ground height makes the
 * waypoint heights predictable. Formations, waypoints and entities are added first, then the
 * service is called and its answer compared with values worked out by hand.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "LifeTestSupport.h"
#include "MBrain/FormationsManager.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimUnit/GameEvent.h"
#include "SimUnit/SituationSnapshot.h"
#include "SimUnit/WaypointAccess.h"

namespace {

// Terrain that rises by 1 per 100 units east.
class SlopedTerrain : public CLTgenAPI {
public:
    // The second coordinate has no influence: x = 5000 gives 300 + 50 = 350, and x = 6000 gives
    // 360.
    float getTerrainHeight(float x, float) override { return 300.0f + x * 0.01f; }
};

struct Formations : LifeSession {
    Formations() {
        theCLTgenAPI = &terrain;
        theFormationsManager = new FormationsManager;
    }
    // Runs before the destructor of LifeSession, so the manager is already gone when the entities
    // are deleted. The terrain pointer is cleared while the member it points to still exists.
    ~Formations() {
        delete theFormationsManager;
        theFormationsManager = nullptr;
        theCLTgenAPI = nullptr;
    }
    SlopedTerrain terrain;
};

TEST(WaypointAccess, ReadThenWriteKeepsTheHeight) {
    Formations f;
    theFormationsManager->addFormation(3, 3, "Corvette");
    theFormationsManager->addWaypoint(3, 1000.0f, 0.0f, 2000.0f, 0.0, 0, "Start", -1);
    theFormationsManager->addWaypoint(3, 5000.0f, 0.0f, 2500.0f, 0.0, 0, "Turn", -1);
    theFormationsManager->addWaypoint(3, 9000.0f, 0.0f, 2500.0f, 0.0, 7, "Target", -1);

    int count = 1;
    WaypointView small[1];
    // The count goes in as the room in the array and comes back as the number of waypoints, so a
    // call with too little room fails but tells the caller to provide 3.
    EXPECT_FALSE(getFormationWaypoints(small, count, 3));
    EXPECT_EQ(count, 3);
    int unknown = 3;
    EXPECT_FALSE(getFormationWaypoints(small, unknown, 12));

    WaypointView views[3];
    count = 3;
    ASSERT_TRUE(getFormationWaypoints(views, count, 3));
    EXPECT_FLOAT_EQ(views[1].heightAboveTerrain, 2500.0f - 350.0f);
    EXPECT_STREQ(views[1].name, "Turn");
    // Read and written back unchanged: the stored height stays.
    ASSERT_TRUE(setFormationWaypoint(views[1]));
    EXPECT_FLOAT_EQ(theFormationsManager->getFormation(3)->getWaypoint(1).z, 2500.0f);
    // Moved east: the same height above the new ground.
    views[1].x = 6000.0f;
    ASSERT_TRUE(setFormationWaypoint(views[1]));
    // The view holds 2500 - 350 = 2150 above the ground; at x = 6000 the ground is at 360, so 2510
    // is stored.
    EXPECT_FLOAT_EQ(theFormationsManager->getFormation(3)->getWaypoint(1).z, 2150.0f + 360.0f);
    // Kind 7 is fixed.
    EXPECT_FALSE(setFormationWaypoint(views[2]));
}

TEST(TankerRegistry, NearestAvailableTanker) {
    Formations f;
    CEntity* receiver = f.add(28, 1);
    CEntity* far = f.add(3, 2);
    CEntity* near = f.add(3, 3);
    receiver->motion()->setPose(Pose(Vec3(0, 0, 1000), EulerAngles()));
    far->motion()->setPose(Pose(Vec3(9000, 0, 1000), EulerAngles()));
    near->motion()->setPose(Pose(Vec3(100, 0, 1000), EulerAngles()));
    TankerRegistry& tankers = theFormationsManager->getTankers();
    EXPECT_EQ(tankers.nearest(receiver), nullptr);
    tankers.add(far);
    tankers.add(near);
    EXPECT_EQ(tankers.nearest(receiver), near);
    // Entry 1 is the near tanker, since it was added second; once excluded, it is passed over
    // though it is closer.
    tankers.entries()[1].excluded = 1;
    EXPECT_EQ(tankers.nearest(receiver), far);
    EXPECT_TRUE(removeMatchingFromList(tankers, far));
    EXPECT_FALSE(tankers.remove(far));
    EXPECT_EQ(findNearestInList(tankers, receiver), nullptr);
}

TEST(SituationSnapshot, RangesAndFlightSlots) {
    EXPECT_FLOAT_EQ(SituationSnapshot::engagementRange(8, 300), 16686.0f);
    EXPECT_FLOAT_EQ(SituationSnapshot::engagementRange(8, 290), 37080.0f);
    EXPECT_FLOAT_EQ(SituationSnapshot::engagementRange(8, 305), 0.0f);
    EXPECT_FLOAT_EQ(SituationSnapshot::engagementRange(9, 300), 0.0f);

    Formations f;
    const int numbers[] = {3, 9, 12, 20};
    int seq = 1;
    for (int n : numbers) {
        Formation* flight = theFormationsManager->addFormation(n, 8, "Flight" + std::to_string(n));
        CEntity* lead = f.add(28, seq++);
        lead->status()->switchControlStatus(MStatus::BRAIN_CONTROLLED);
        lead->descriptor()->formation->formation = flight;
        // Flight 20 gets an aircraft that refers to it, but no member 0, so it has nobody to lead
        // it.
        if (n != 20) flight->setMember(0, idOf(lead));
    }
    SituationSnapshot& snap = SituationSnapshot::instance();
    snap.refresh();
    EXPECT_EQ(snap.flights[3].valid, 1);
    EXPECT_STREQ(snap.flights[3].name, "Flight3");
    EXPECT_EQ(snap.flights[7].valid, 1);
    EXPECT_EQ(snap.flights[8].valid, 1);
    EXPECT_STREQ(snap.flights[7].name, "");
    // Flight 20 has no living leader and no member 1.
    EXPECT_EQ(snap.flights[9].valid, 0);
}

TEST(GameEventPosting, IdZeroIsNotPosted) {
    LifeSession s;
    const size_t pending = s.handler->pendingCount();
    GameEventPayload p;
    EXPECT_EQ(postGameEventCallback(0, &p), 0);
    EXPECT_EQ(s.handler->pendingCount(), pending);
    // The result is 0 here as well, so the return value does not tell the two calls apart; the run
    // state shows that this one took effect.
    EXPECT_EQ(postGameEventCallback(GameEvent::MissionStart, &p), 0);
    EXPECT_EQ(s.handler->runState(), SimGameEventHandler::Running);
}

}  // namespace
