// Bounding volumes, the spatial index and the shape component that keeps it current.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "CEntity/ControlledAircraft.h"
#include "CEntity/KinematicState.h"
#include "CEntity/UnarmedObject.h"
#include "EntityTestSupport.h"
#include "MMotion/MMotion.h"
#include "MShape/MShape.h"
#include "MShape/MShapeUpdateEvent.h"
#include "kernel/BoundingVolume.h"
#include "kernel/SimObjectIndex.h"
#include "kernel/SphereConeVolume.h"
#include "kernel/SphereGridVolume.h"
#include "kernel/SphereVolume.h"

namespace {
Pose at(float x, float y = 0, float z = 0) { return Pose(Vec3(x, y, z), EulerAngles()); }

// Sets the world centre directly, with no pose applied, as the index queries below need it.
SphereRecord sphere(float r, float x) {
    SphereRecord s;
    s.radius = r;
    s.worldCentre = Vec3(x, 0, 0);
    return s;
}
}  // namespace

TEST(BoundingVolume, SpheresReachRootThreeTimesTheirRadius) {
    // The reach is sqrt(3) * (1 + 1) = 3.464, so 3.4 touches and 3.5 does not.
    EXPECT_TRUE(SphereVolume(1, at(0)).intersects(SphereVolume(1, at(3.4f)), true));
    EXPECT_FALSE(SphereVolume(1, at(0)).intersects(SphereVolume(1, at(3.5f)), true));
}

TEST(BoundingVolume, DeepTestLooksAtTheComponentSpheres) {
    // Enclosing spheres of radius 10 overlap; the unit spheres at the far ends do not.
    std::vector<SphereRecord> a(2), b(2);
    a[0].radius = a[1].radius = b[0].radius = b[1].radius = 1.0f;
    a[0].localCentre = Vec3(-9, 0, 0);
    a[1].localCentre = Vec3(0, 9, 0);
    b[0].localCentre = Vec3(9, 0, 0);
    b[1].localCentre = Vec3(0, -9, 0);
    // The enclosing radius is 9 + 1 = 10 on both sides, and 15 apart is well within reach. The
    // nearest component pair is (0, 9) and (15, -9), about 23.4 apart against a reach of 3.46, so
    // only the deep test can tell the volumes apart.
    BoundingVolume va(a, at(0)), vb(b, at(15));
    EXPECT_TRUE(va.intersects(vb, false));
    EXPECT_FALSE(va.intersects(vb, true));
}

TEST(BoundingVolume, GridConeAndEnclosingSphere) {
    // Two spheres of radius 1 stand side by side about the pose, at -1 and +1, which makes the
    // enclosing radius 1 + 1 = 2.
    SphereGridVolume grid(1.0f, 2, 1, 1, zeroPose());
    ASSERT_EQ(grid.count(), 2);
    EXPECT_FLOAT_EQ(grid.sphere(0).localCentre.x, -1.0f);
    EXPECT_FLOAT_EQ(grid.sphere(1).localCentre.x, 1.0f);
    EXPECT_FLOAT_EQ(grid.enclosing().radius, 2.0f);

    std::vector<SphereRecord> one(1);
    one[0].radius = 5.0f;
    one[0].localCentre = Vec3(0, 10, 0);
    // The enclosing sphere is centred on the pose, not on the spheres it holds: one sphere of
    // radius 5 at distance 10 needs 10 + 5 = 15.
    EXPECT_FLOAT_EQ(BoundingVolume(one, at(7)).enclosing().radius, 15.0f);

    SphereConeVolume cone(50.0f, 100.0f, 25000.0f, 1.25f, zeroPose());
    ASSERT_EQ(cone.count(), 2);
    EXPECT_FLOAT_EQ(cone.sphere(0).radius, 100.0f);
    EXPECT_NEAR(cone.sphere(1).radius, 1783.5f, 1.0f);
    EXPECT_NEAR(cone.sphere(1).localCentre.y, 1758.1f, 1.0f);
    EXPECT_EQ(SphereConeVolume(0.0f, 100.0f, 25000.0f, 1.25f, zeroPose()).count(), 1);  // degenerate
}

TEST(BoundingVolume, PoseMovesTheSpheres) {
    std::vector<SphereRecord> one(1);
    one[0].radius = 1.0f;
    one[0].localCentre = Vec3(0, 10, 0);
    // The rotation comes before the translation: (0, 10, 0) turns into (10, 0, 0) and is then
    // moved by 100 to x = 110. In the other order the offset of 100 would be turned as well.
    BoundingVolume v(one, Pose(Vec3(100, 0, 0), EulerAngles(Angle(0), Angle(0), Angle(kmath::kHalfPi))));
    // Yaw +90 degrees turns +y towards +x.
    EXPECT_NEAR(v.sphere(0).worldCentre.x, 110.0f, 1e-4);
    EXPECT_NEAR(v.sphere(0).worldCentre.y, 0.0f, 1e-4);
}

TEST(SimObjectIndex, KeepsEntriesKeyedByTheWholeAddress) {
    SimObjectIndex index;
    // Two addresses equal in their low 32 bits are two entities.
    auto* low = reinterpret_cast<CEntity*>(uintptr_t{0x10});
    // Neither address belongs to a real object, so the index may use them only as keys and must
    // not read through them. The shift needs 64-bit pointers.
    auto* high = reinterpret_cast<CEntity*>((uintptr_t{1} << 40) | 0x10);
    index.update(low, sphere(1, 0));
    index.update(high, sphere(1, 100));
    EXPECT_EQ(index.size(), 2);
    // The result is the number of entries removed, 1 and then 0 for an absent key; the entry with
    // the same low bits has to survive.
    EXPECT_EQ(index.remove(high), 1);
    EXPECT_TRUE(index.contains(low));
    EXPECT_EQ(index.remove(high), 0);
}

TEST(SimObjectIndex, MatchingAddAndClear) {
    // Declared before the entities so that it is destroyed after them: their components work with
    // the session's index.
    Sim sim;
    SimObjectIndex& index = *theSimObjectIndex;
    UnarmedObject a(EntityId(6, 1)), b(EntityId(6, 2));
    a.shape()->setBoundingVolume(SphereVolume(1, at(0)));
    b.shape()->setBoundingVolume(SphereVolume(1, at(0)));
    b.motion()->applyRemoteState(SimTime(0.0), at(3.5f));
    index.add(&a, 0.0);
    index.add(&b, 0.0);
    // Copied by value, because a pointer into the index would show a later change on both sides of
    // the comparison.
    SphereRecord first = *index.recordOf(&a);
    a.motion()->applyRemoteState(SimTime(0.0), at(50));
    // Adding an entity twice does not move its record, although the entity is now at 50; a new
    // position has to come through an update.
    index.add(&a, 0.0);  // present: keeps its first record
    EXPECT_FLOAT_EQ(index.recordOf(&a)->worldCentre.x, first.worldCentre.x);

    SimObjectListVisitor v;
    index.forEachMatching(sphere(1, 0), v);
    EXPECT_EQ(v.entities, std::vector<CEntity*>{&a});  // 3.5 away is out of reach
    // The query at 3.4 is 3.4 from the first entity and 0.1 from the second, so both match. The
    // visitor is reused without clearing, which works because each pass starts its list afresh.
    index.forEachMatching(sphere(1, 3.4f), v);
    EXPECT_EQ(v.entities.size(), 2u);
    index.forEach(SphereVolume(1, at(3.5f)), v);
    EXPECT_EQ(v.entities, std::vector<CEntity*>{&b});

    index.clear();
    // A stale entry is planted so that an empty result proves the visitor was reset, even with no
    // entries to offer.
    v.entities.push_back(&a);
    index.forEachMatching(sphere(1, 0), v);
    EXPECT_TRUE(v.entities.empty());  // told to start, offered nothing
    index.forAll(v);
    EXPECT_TRUE(v.entities.empty());
}

namespace {
// The times at which the shape of a slaved entity moving at a speed is updated.
std::vector<double> updateTimes(float speed, const Vec3& direction) {
    // Each call gets its own simulation, so one run's clock and events cannot leak into the next.
    Sim sim;
    sim.run();
    ControlledAircraft a(EntityId(28, 1));
    a.motion()->setSlaveMode(true);
    a.motion()->kinematicState()->reset(sim.now(), Pose(), direction * speed);
    a.shape()->activate();
    // The first update is made by hand to set the base time and start the chain of events. It is
    // read as the baseline below and so is not listed among the times.
    a.shape()->update(sim.now(), 0);
    std::vector<double> times;
    double last = a.shape()->lastUpdateTime();
    for (int i = 0; i < 3000; ++i) {
        sim.frames(1, 1);
        // Any change of the stored time counts as an update, so the exact comparison is intended.
        // Frames of 1 ms are far shorter than the expected gaps, so two updates do not fall into
        // one frame.
        if (a.shape()->lastUpdateTime() != last) times.push_back(last = a.shape()->lastUpdateTime());
    }
    return times;
}
}  // namespace

TEST(MShape, UpdatesOncePerUpdateDistanceButNotFasterThanItsPeriod) {
    std::vector<double> slow = updateTimes(200.0f, Vec3(1, 0, 0));
    ASSERT_GE(slow.size(), 2u);
    // An event runs at the first frame at or after its time: 1 ms frames here.
    EXPECT_NEAR(slow[0], 1.0, 0.003);
    EXPECT_NEAR(slow[1] - slow[0], 1.0, 0.003);

    std::vector<double> fast = updateTimes(1000.0f, Vec3(1, 0, 0));
    ASSERT_GE(fast.size(), 3u);
    // At speed 1000 the same 200 units take only 0.2 s.
    EXPECT_NEAR(fast[0], 0.4, 0.003);  // 0.2 s raised to the minimum period
    EXPECT_NEAR(fast[1] - fast[0], 0.4, 0.003);
    EXPECT_NEAR(fast[2] - fast[1], 0.4, 0.003);

    // The interval must come from the magnitude of the velocity; a signed x component would make
    // this entity look as if it were at rest.
    EXPECT_FALSE(updateTimes(200.0f, Vec3(-1, 0, 0)).empty());  // due west is moving too
}

TEST(MShape, AtRestSchedulesNothing) {
    Sim sim;
    sim.run();
    UnarmedObject e(EntityId(6, 7));
    e.shape()->activate();
    e.shape()->update(sim.now(), 0);
    // 0 means no event is pending: without velocity there is no time at which the update distance
    // would be reached.
    EXPECT_EQ(e.shape()->pendingUpdate(), 0u);
}

TEST(MShape, MovesToAPoseOnlyFiftyAwayAndDeactivatesOnce) {
    Sim sim;
    UnarmedObject e(EntityId(6, 8));
    e.shape()->setBoundingVolume(SphereVolume(5, at(0)));
    e.shape()->activate();
    // A move shorter than 50 is ignored, while exactly 50 counts. The distance is measured from
    // the last accepted centre, 0, and not from the refused pose at 49.9, otherwise the next call
    // would be a move of only 0.1.
    e.shape()->moveToPose(1.0, at(49.9f));
    EXPECT_FLOAT_EQ(e.shape()->centre().x, 0.0f);
    e.shape()->moveToPose(1.0, at(50.0f));
    EXPECT_FLOAT_EQ(e.shape()->centre().x, 50.0f);
    // An accepted move must reach the index record and the update time together, or queries would
    // find the entity at its old place.
    EXPECT_FLOAT_EQ(theSimObjectIndex->recordOf(&e)->worldCentre.x, 50.0f);
    EXPECT_EQ(e.shape()->lastUpdateTime(), 1.0);

    e.shape()->deactivate();
    EXPECT_FALSE(theSimObjectIndex->contains(&e));
    // A second call must be harmless, as the index entry is already gone.
    e.shape()->deactivate();
    EXPECT_FALSE(e.shape()->isActive());
}

TEST(MShape, AnUpdateEventOfAGoneEntityDoesNothing) {
    Sim sim;
    auto e = std::make_unique<UnarmedObject>(EntityId(6, 9));
    // The event holds both an entity reference and a plain shape pointer. Once the entity is
    // destroyed the reference has to be checked before the pointer is used.
    MShapeUpdateEvent event(EntityRef(e.get()), e->shape());
    e.reset();
    EXPECT_EQ(event.execute(), 0);
}
