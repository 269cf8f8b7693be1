#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "CEntity/CollisionEngine.h"
#include "CEntity/CollisionShapeSet.h"
#include "CollisionTestModels.h"

using namespace collision_test;

namespace {

constexpr float kHalfPi = 1.57079632679f;

TEST(CollisionShape, FlatModelGetsUnitRootAndFiveHighChildren) {
    std::vector<float> v;
    for (int i = 0; i < 4; ++i) pushVertex(v, static_cast<float>(i) * 10, 3.0f, static_cast<float>(i % 2) * 4);
    auto shape = CollisionShape::build(v.data(), vertexCount(v), "flat", 1);
    ASSERT_TRUE(shape);
    EXPECT_FLOAT_EQ(shape->root().size.z, 1.0f);
    ASSERT_TRUE(shape->root().low && shape->root().high);
    EXPECT_FLOAT_EQ(shape->root().low->size.z, 5.0f);
    EXPECT_FLOAT_EQ(shape->root().high->size.z, 5.0f);
    EXPECT_EQ(shape->leafCount(), 2);
}

TEST(CollisionShape, DetailBoundsLeavesAndQueryVertices) {
    const std::vector<float> cloud = cloudModel(1000, 12, 15, 4);
    struct Case { int detail; int maxLeaves; };
    for (const Case c : {Case{4, 16}, Case{0, 1}, Case{7, 16}}) {
        CollisionShapeSet set;
        CollisionShapeInstance* inst =
            set.instanceFor(cloud.data(), vertexCount(cloud), "cloud", 1, c.detail);
        ASSERT_TRUE(inst);
        EXPECT_LE(inst->shape->leafCount(), c.maxLeaves);
        if (c.detail == 0) {
            EXPECT_EQ(inst->shape->leafCount(), 1);
        }
        std::vector<ShapeVertex> below;
        set.verticesBelow(1, below, 1e9f, true);
        EXPECT_EQ(static_cast<int>(below.size()), 8 * inst->shape->leafCount());
    }
}

TEST(CollisionShape, NamesMatchIgnoringCaseAndFirstTreeIsKept) {
    CollisionShapeSet set;
    const auto small = boxModel(Vec3(0, 0, 0), Vec3(2, 2, 2));
    const auto big = boxModel(Vec3(0, 0, 0), Vec3(50, 50, 50));
    CollisionShapeInstance* a = set.instanceFor(small.data(), 8, "F-16", 1, 0);
    CollisionShapeInstance* b = set.instanceFor(big.data(), 8, "f-16", 2, 4);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->shape, b->shape);
    EXPECT_FLOAT_EQ(b->shape->size().x, 2.0f);
    EXPECT_EQ(set.shapeCount(), 1);
    EXPECT_EQ(set.instanceFor(nullptr, 0, "other", 3, 0), nullptr);  // nothing to build from
}

TEST(CollisionShape, VertexQueriesUseThePlacedLeafCorners) {
    CollisionShapeSet set;
    const auto box = boxModel(Vec3(-5, -10, 0), Vec3(5, 10, 4));
    CollisionShapeInstance* inst = set.instanceFor(box.data(), 8, "box", 7, 0);
    ASSERT_TRUE(inst);
    inst->setPose(poseAt(100, 200, 50));
    Vec3 world, local;
    ASSERT_TRUE(set.lowestPoint(7, world, local));
    EXPECT_FLOAT_EQ(world.z, 50.0f);
    EXPECT_FLOAT_EQ(local.z, 0.0f);

    std::vector<ShapeVertex> out;
    EXPECT_TRUE(set.verticesBelow(7, out, 52.0f, true));
    EXPECT_EQ(out.size(), 4u);  // the bottom face
    EXPECT_FALSE(set.verticesBelow(7, out, 50.0f, true));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(set.verticesBelow(7, out, 0.0f, false));
    EXPECT_EQ(out.size(), 4u);  // all vertices sharing the lowest height

    std::array<ShapeVertex, CollisionShapeSet::kScratchVertices> buf;
    int n = -1;
    EXPECT_TRUE(set.contactVertices(7, buf.data(), n, 60.0f));
    EXPECT_EQ(n, 8);
    EXPECT_FALSE(set.contactVertices(8, buf.data(), n, 60.0f));
    EXPECT_FALSE(set.lowestPoint(8, world, local));

    // Rolled a quarter turn, the box's x extent becomes its height.
    inst->orientation = CollisionMatrix::fromAttitude(0, kHalfPi, 0);
    ASSERT_TRUE(set.lowestPoint(7, world, local));
    EXPECT_NEAR(world.z, 45.0f, 1e-4f);
}

// Box tree tests under rotation: a 2 x 20 x 2 bar and a 2-cube.
struct RotatedPair : ::testing::Test {
    CollisionShapeSet set;
    CollisionShapeInstance* bar = nullptr;
    CollisionShapeInstance* cube = nullptr;
    void SetUp() override {
        const auto barModel = boxModel(Vec3(-1, -10, -1), Vec3(1, 10, 1));
        const auto cubeModel = boxModel(Vec3(-1, -1, -1), Vec3(1, 1, 1));
        bar = set.instanceFor(barModel.data(), 8, "bar", 1, 0);
        cube = set.instanceFor(cubeModel.data(), 8, "cube", 2, 0);
    }
    bool overlapAt(float barYaw, Vec3 cubeAt, float cubeYaw = 0) {
        bar->setPose(poseAt(0, 0, 0, 0, 0, barYaw));
        bar->rebuildOrientation();
        cube->setPose(poseAt(cubeAt.x, cubeAt.y, cubeAt.z, 0, 0, cubeYaw));
        cube->rebuildOrientation();
        CollisionPair c;
        return CollisionShapeSet::overlap(*bar, *cube, c);
    }
};

TEST_F(RotatedPair, OverlapFollowsThePlacementOfEachShape) {
    // Yawed 45 degrees the bar's long axis points along (s, s): the cube at 9.9 along it
    // touches, the cube at 9.9 across it does not.
    EXPECT_TRUE(overlapAt(kHalfPi / 2, Vec3(7, 7, 0)));
    EXPECT_FALSE(overlapAt(kHalfPi / 2, Vec3(7, -7, 0)));
    EXPECT_FALSE(overlapAt(0, Vec3(7, 7, 0)));
    // Each box seen from the other's side gives the same answer.
    CollisionPair c;
    bar->setPose(poseAt(0, 0, 0, 0, 0, kHalfPi / 2));
    bar->rebuildOrientation();
    cube->setPose(poseAt(7, 7, 0));
    cube->rebuildOrientation();
    EXPECT_TRUE(CollisionShapeSet::overlap(*cube, *bar, c));
}

TEST_F(RotatedPair, BoxesTurnedOntoOneAxisOverlapAlongItsWholeLength) {
    // A rod long in x and the bar (long in y) yawed onto x: they touch end to end with
    // centres 19 apart, farther than half their summed size vectors (|(22, 22, 4)| / 2).
    const auto rodModel = boxModel(Vec3(-10, -1, -1), Vec3(10, 1, 1));
    CollisionShapeInstance* rod = set.instanceFor(rodModel.data(), 8, "rod", 3, 0);
    rod->setPose(poseAt(0, 0, 0));
    rod->rebuildOrientation();
    bar->setPose(poseAt(19, 0, 0, 0, 0, kHalfPi));
    bar->rebuildOrientation();
    CollisionPair c;
    EXPECT_TRUE(CollisionShapeSet::overlap(*rod, *bar, c));
    bar->setPose(poseAt(21, 0, 0, 0, 0, kHalfPi));
    bar->rebuildOrientation();
    EXPECT_FALSE(CollisionShapeSet::overlap(*rod, *bar, c));
}

TEST(CollisionShape, AxisAlignedBoxesFartherThanHalfTheSummedSizesAreApart) {
    CollisionShapeSet set;
    const auto m = boxModel(Vec3(0, 0, 0), Vec3(4, 4, 4));
    auto* a = set.instanceFor(m.data(), 8, "m", 1, 0);
    auto* b = set.instanceFor(m.data(), 8, "m", 2, 0);
    CollisionPair c;
    b->setPose(poseAt(3.9f, 3.9f, 0));
    EXPECT_TRUE(CollisionShapeSet::overlap(*a, *b, c));
    b->setPose(poseAt(4.1f, 4.1f, 0));
    EXPECT_FALSE(CollisionShapeSet::overlap(*a, *b, c));
}

TEST(CollisionShape, DetailedTreesReportTheTouchingLeaves) {
    // An L of two 10-cubes at detail 4 touching a 2-cube only at the far end of one arm.
    std::vector<float> l = boxModel(Vec3(0, 0, 0), Vec3(10, 10, 10));
    const auto arm = boxModel(Vec3(10, 0, 0), Vec3(40, 10, 10));
    l.insert(l.end(), arm.begin(), arm.end());
    CollisionEngine engine;
    const auto small = boxModel(Vec3(-1, -1, -1), Vec3(1, 1, 1));
    const int a = engine.add(l.data(), vertexCount(l), "L", poseAt(0, 0, 0), 27, 2, true, 4);
    engine.add(small.data(), 8, "small", poseAt(39.5f, 5, 5), 0, 1, false, 0);
    std::array<CollisionPair, 50> pairs;
    int n = 0;
    ASSERT_EQ(engine.detect(pairs, n, 0.0f), 1);
    EXPECT_EQ(pairs[0].idA, a);
    EXPECT_GT(pairs[0].centreA.x, 30.0f);  // a leaf at the arm's end, not the root's centre 20
    EXPECT_FLOAT_EQ(pairs[0].centreB.x, 0.0f);
    // Inside the root box but away from every leaf: the spheres touch, the trees do not.
    engine.update(1, poseAt(25, 5, 25), {});
    EXPECT_EQ(engine.detect(pairs, n, 0.1f), 0);
}

}  // namespace
