/*
 * Checks the collision engine on its own: cubes go in through the fixture, detect fills the
 * fixture's pair buffer, and the tests read back ids, counts and contact centres. Detection works
 * in stages that the tests pick apart: a candidate list chosen by distance and kept for a while,
 * then the class mask, the bounding spheres and the box trees. Time is passed in by hand, so a
 * test decides whether a call rebuilds the candidates.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "CEntity/CollisionEngine.h"
#include "CollisionTestModels.h"

using namespace collision_test;

namespace {

// 27 is 16 + 8 + 2 + 1, which includes the aircraft class 2 itself, so two active aircraft find
// each other.
constexpr std::uint32_t kAircraftClass = 2, kAircraftMask = 27;

struct EngineFixture : ::testing::Test {
    CollisionEngine engine;
    std::array<CollisionPair, 50> pairs;
    int count = 0;
    // A 10 x 10 x 10 cube centred on the origin: radius = |(10,10,10)| = 17.3.
    std::vector<float> cube = boxModel(Vec3(-5, -5, -5), Vec3(5, 5, 5));

    // The mask comes before the class: a call ending in 0, 1 adds an object with an empty mask
    // that others see as class 1.
    int addCube(const char* name, float x, float y, float z, bool active, std::uint32_t mask = kAircraftMask,
                std::uint32_t cls = kAircraftClass, int detail = 0) {
        return engine.add(cube.data(), vertexCount(cube), name, poseAt(x, y, z), mask, cls, active, detail);
    }
    int detect(float time) { return engine.detect(pairs, count, time); }
};

TEST_F(EngineFixture, TwoActiveObjectsInContactGiveBothOrders) {
    const int a = addCube("cube", 0, 0, 0, true);
    const int b = addCube("cube", 8, 0, 0, true);
    ASSERT_EQ(detect(0.0f), 2);
    EXPECT_EQ(pairs[0].idA, a);
    EXPECT_EQ(pairs[0].idB, b);
    EXPECT_EQ(pairs[1].idA, b);
    EXPECT_EQ(pairs[1].idB, a);
    // Contact centres are the touching leaf centres in each shape's own coordinates.
    EXPECT_FLOAT_EQ(pairs[0].centreA.x, 0.0f);
    EXPECT_FLOAT_EQ(pairs[0].centreB.z, 0.0f);
    EXPECT_EQ(engine.shapeSet()->shapeCount(), 1);

    // Same spheres, boxes apart: the tree test decides.
    engine.update(b, poseAt(12, 0, 0), {});
    // At distance 12 the spheres still reach (34.6), but the second box now spans 7 to 17 and the
    // first ends at 5.
    EXPECT_EQ(detect(0.1f), 0);
}

TEST_F(EngineFixture, ActiveAgainstPassiveGivesOnePairAndMaskFiltersByClass) {
    const int a = addCube("cube", 0, 0, 0, true);
    addCube("cube", 5, 0, 0, false, 0, 1);         // building class 1: in the aircraft mask
    addCube("cube", -5, 0, 0, false, 0, 4);        // weapon class 4: not in mask 27
    // Both passive cubes overlap the active one, so only the mask separates them: 27 & 1 is 1, 27
    // & 4 is 0. Passive objects start no test, hence no reversed pair.
    ASSERT_EQ(detect(0.0f), 1);
    EXPECT_EQ(pairs[0].idA, a);
    EXPECT_EQ(pairs[0].idB, 1);
}

TEST_F(EngineFixture, LiveObjectsCappedAt350AndFreedRecordsAreReused) {
    for (int i = 0; i < CollisionObjectTable::kCapacity; ++i)
        ASSERT_EQ(addCube("cube", static_cast<float>(i) * 100, 0, 0, false, 0, 1), i);
    EXPECT_EQ(addCube("cube", 0, 0, 0, true), CollisionEngine::kTableFull);
    EXPECT_EQ(engine.liveCount(), 350);

    EXPECT_EQ(engine.remove(17), 1);
    EXPECT_EQ(engine.remove(17), 0);  // already gone
    EXPECT_EQ(engine.object(17), nullptr);
    // With one record freed out of 350, number 17 is the only one left, and taking it fills the
    // table again.
    const int reused = addCube("cube", 1700, 0, 0, true);
    EXPECT_EQ(reused, 17);
    ASSERT_NE(engine.object(reused), nullptr);
    EXPECT_TRUE(engine.object(reused)->active);
    EXPECT_EQ(addCube("cube", 0, 0, 0, true), CollisionEngine::kTableFull);

    // The reused record is a fresh active object: moved onto passive object 18 it collides.
    engine.update(reused, poseAt(1800, 0, 0), {});
    ASSERT_EQ(detect(0.0f), 1);
    EXPECT_EQ(pairs[0].idA, 17);
    EXPECT_EQ(pairs[0].idB, 18);

    EXPECT_EQ(engine.reset(), 1);
    EXPECT_EQ(engine.liveCount(), 0);
    EXPECT_EQ(addCube("cube", 0, 0, 0, true), 0);
}

TEST_F(EngineFixture, CandidatesAreRebuiltAtMostEveryTwoSeconds) {
    addCube("cube", 0, 0, 0, true);
    const int far = addCube("cube", 5000, 0, 0, false, 0, 1);
    // The first detect builds the list even at time 0. The far cube lies outside the reach of 2 *
    // 1200 = 2400 that applies at speed 0.
    EXPECT_EQ(detect(0.0f), 0);
    EXPECT_FLOAT_EQ(engine.lastRebuildTime(), 0.0f);
    EXPECT_TRUE(engine.candidates().empty());

    engine.update(far, poseAt(3, 0, 0), {});
    EXPECT_EQ(detect(1.5f), 0);  // old candidates: the newcomer is not tested yet
    EXPECT_FLOAT_EQ(engine.lastRebuildTime(), 0.0f);
    EXPECT_EQ(detect(2.1f), 1);
    EXPECT_FLOAT_EQ(engine.lastRebuildTime(), 2.1f);
}

TEST_F(EngineFixture, CandidateReachGrowsWithSpeed) {
    struct Case { float speed; float distance; bool candidate; };
    // Reach is 2 * (speed + 1200): 2400 at rest and 3000 at speed 300. The distances sit 1 to
    // either side of each limit.
    const Case cases[] = {{0, 2399, true}, {0, 2401, false}, {300, 2999, true}, {300, 3001, false}};
    for (const Case& c : cases) {
        // Every case detects at time 0, so reset must also forget the last rebuild, or the third
        // case would find no candidates.
        engine.reset();
        const int a = addCube("cube", 0, 0, 0, true);
        addCube("cube", c.distance, 0, 0, false, 0, 1);
        engine.update(a, poseAt(0, 0, 0), {Vec3(c.speed, 0, 0), c.speed});
        detect(0.0f);
        EXPECT_EQ(engine.candidates().size(), c.candidate ? 1u : 0u) << c.speed << " " << c.distance;
    }
}

TEST_F(EngineFixture, SpheresThatOnlyTouchDoNotCollide) {
    // Sphere-only objects (negative detail drops the tree); radius of the 10-cube is
    // its diagonal, 10*sqrt(3).
    const float r = std::sqrt(300.0f);
    const int a = addCube("cube", 0, 0, 0, true, kAircraftMask, kAircraftClass, -1);
    const int b = addCube("cube", 2 * r, 0, 0, false, 0, 1, -1);
    EXPECT_EQ(engine.object(a)->shape, nullptr);
    EXPECT_FLOAT_EQ(engine.object(a)->radius, r);
    // Distance and summed radii are both 34.64, and contact needs a strictly smaller distance.
    // Moving 0.01 closer below is enough.
    EXPECT_EQ(detect(0.0f), 0);
    engine.update(b, poseAt(2 * r - 0.01f, 0, 0), {});
    ASSERT_EQ(detect(0.1f), 1);
    EXPECT_FLOAT_EQ(pairs[0].centreA.x, 0.0f);  // decided by spheres: zero centres
    EXPECT_FLOAT_EQ(pairs[0].centreB.x, 0.0f);
}

TEST_F(EngineFixture, PairsBeyondTheBufferAreDropped) {
    // The outermost cubes are 7 apart and each is 10 wide, so every cube overlaps the other seven.
    for (int i = 0; i < 8; ++i) addCube("cube", static_cast<float>(i), 0, 0, true);  // 8*7 = 56 hits
    EXPECT_EQ(detect(0.0f), 50);
    EXPECT_EQ(count, 50);
    std::array<CollisionPair, 60> big;
    int n = 0;
    // The cap belongs to the buffer passed in: a larger one receives all 56 from the same objects.
    EXPECT_EQ(engine.detect(big, n, 0.1f), 56);
}

TEST_F(EngineFixture, InvalidIdsFailWithoutEffect) {
    const int a = addCube("cube", 0, 0, 0, false);
    EXPECT_EQ(engine.update(-1, poseAt(0, 0, 0), {}), 0);
    EXPECT_EQ(engine.update(5, poseAt(0, 0, 0), {}), 0);
    EXPECT_EQ(engine.remove(99), 0);
    EXPECT_EQ(engine.setActiveParams(a, {}), 0);  // passive
    Vec3 w, l;
    EXPECT_FALSE(engine.lowestPoint(3, w, l));
}

TEST_F(EngineFixture, OverLongShapeNameIsRefused) {
    const std::string longName(200, 'x');
    const int id = addCube(longName.c_str(), 0, 0, 0, true);
    ASSERT_GE(id, 0);  // the object stays, without a shape
    EXPECT_EQ(engine.object(id)->shape, nullptr);
    EXPECT_FLOAT_EQ(engine.object(id)->radius, 0.0f);
    EXPECT_EQ(engine.shapeSet()->shapeCount(), 0);
    const std::string fits(127, 'y');
    const int ok = addCube(fits.c_str(), 0, 0, 0, true);
    EXPECT_NE(engine.object(ok)->shape, nullptr);
}

}  // namespace
