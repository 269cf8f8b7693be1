// The device camera without a device: projection, culling bounds, clamping, screen to ground,
// the ground footprint and object matrices.
#include <gtest/gtest.h>

#include <cmath>

#include "Projects/Objects/OBJECTSLAYER/CLDeviceCamera.h"

namespace {

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        cam.setViewportRect(0, 0, 640, 480);
        cam.setFieldOfView(std::tan(45.0f * 3.14159265f / 360.0f));
        cam.updateViewportValues();
    }
    CLDeviceCamera cam;
};

}  // namespace

TEST_F(CameraTest, HeadingNinetyLooksEast) {
    cam.setCameraPose(0, 0, 50, 0, 90, 0);
    const ProjectedPoint p = cam.projectPoint(100, 0, 50);
    EXPECT_NEAR(p.depth, 100.0f, 1e-3f);
    EXPECT_NEAR(p.x, 320.0f, 1e-3f);
    EXPECT_NEAR(p.y, 240.0f, 1e-3f);
    EXPECT_TRUE(p.visible);
    // North is to the left, up is up on the screen.
    EXPECT_LT(cam.projectPoint(100, 10, 50).x, 320.0f);
    EXPECT_LT(cam.projectPoint(100, 0, 60).y, 240.0f);
    EXPECT_NEAR(cam.forward()[0], 1.0f, 1e-6f);
    cam.setCameraPose(0, 0, 0, 30, 0, 0);
    EXPECT_NEAR(cam.forward()[1], 0.866f, 1e-3f);
    EXPECT_NEAR(cam.forward()[2], -0.5f, 1e-3f);
}

TEST_F(CameraTest, VisibilityBoundsAreInclusiveAndStrictLeavesOutTheMargin) {
    cam.setNearDistance(4.0f);
    cam.setFarDistance(30000.0f);
    cam.setCameraPose(0, 0, 0, 0, 0, 0);
    EXPECT_TRUE(cam.projectPoint(0, 4, 0).visible);
    EXPECT_TRUE(cam.projectPoint(0, 30000, 0).visible);
    EXPECT_FALSE(cam.projectPoint(0, 30001, 0).visible);
    EXPECT_FALSE(cam.projectPoint(0, -10, 0).visible);
    // 150 pixels left of the viewport: x = -150 at depth 100.
    const float x = -(320.0f + 150.0f) * 100.0f / cam.focalLength();
    const ProjectedPoint p = cam.projectPoint(x, 100, 0);
    EXPECT_NEAR(p.x, -150.0f, 1e-2f);
    EXPECT_TRUE(p.visible);
    EXPECT_FALSE(cam.projectPointStrict(x, 100, 0).visible);
    EXPECT_TRUE(cam.projectPointWithMargin(10, 0, x * 1.02f, 100, 0).visible);
    EXPECT_TRUE(cam.projectSphere(2.0f, 0, 30001, 0).visible);
}

TEST_F(CameraTest, PointsBehindAndLowerClampToTheBottomEdge) {
    cam.setCameraPose(0, 0, 100, 0, 0, 0);
    int sx, sy;
    float d;
    EXPECT_FALSE(cam.projectPointClamped(10, -50, 0, sx, sy, d));
    EXPECT_EQ(sy, 480);
    EXPECT_LT(d, 0.0f);
    EXPECT_FALSE(cam.projectPointClamped(10, -50, 200, sx, sy, d));
    EXPECT_EQ(sy, 0);
    // In front but off the screen: held within the viewport and the depth range.
    EXPECT_FALSE(cam.projectPointClamped(5000, 10, 100, sx, sy, d));
    EXPECT_EQ(sx, 640);
    EXPECT_FLOAT_EQ(d, 10.0f);
}

TEST_F(CameraTest, ScreenPointsMapBackOntoTheGround) {
    cam.setCameraPose(0, 0, 500, 30, 40, 0);
    const ProjectedPoint p = cam.projectPoint(300, 400, 0);
    ASSERT_TRUE(p.visible);
    float x, y, z;
    ASSERT_TRUE(cam.screenToGround(0, p.x, p.y, x, y, z));
    EXPECT_NEAR(x, 300.0f, 0.05f);
    EXPECT_NEAR(y, 400.0f, 0.05f);
    // Above the horizon the plane lies behind.
    EXPECT_FALSE(cam.screenToGround(0, 320, -400, x, y, z));
}

TEST_F(CameraTest, TheFootprintNeedsHeightAndLooksDownWithoutEdgePoints) {
    cam.setCameraPose(0, 0, 0.005f, 10, 0, 0);
    EXPECT_EQ(cam.getGroundFootprint(), nullptr);
    cam.setCameraPose(0, 0, 1000, 90, 0, 0);
    const GroundFootprint* f = cam.getGroundFootprint();
    ASSERT_NE(f, nullptr);
    for (const auto& c : f->corners) {
        EXPECT_TRUE(c.groundValid);
        EXPECT_FALSE(c.edgeValid);
    }
    EXPECT_NEAR(f->centroidX, 0.0, 1e-3);
    EXPECT_NEAR(f->centroidY, 0.0, 1e-3);
    // Looking level: the top corners run above the horizon, the side edges give edge points
    // near 0.72 of the far distance.
    cam.setFarDistance(10000);
    cam.setCameraPose(0, 0, 100, 10, 0, 0);
    f = cam.getGroundFootprint();
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->corners[0].groundValid);
    EXPECT_TRUE(f->corners[2].groundValid);
    EXPECT_TRUE(f->corners[1].edgeValid);  // the right edge
    EXPECT_TRUE(f->corners[3].edgeValid);  // the left edge
    const float depth = cam.getViewDepth(float(f->corners[1].edgeX), float(f->corners[1].edgeY), 0);
    EXPECT_NEAR(depth, 7200.0f, 60.0f);
    EXPECT_FLOAT_EQ(cam.lookAheadPoint()[2], -800.0f);
}

TEST_F(CameraTest, ObjectMatricesTakeAnglesOrDirectionVectors) {
    DisplayObject o;
    o.x = 10, o.y = 20, o.z = 30;
    const float offset[2] = {-10, -20};
    plat::d3d::Matrix m = CLDeviceCamera::buildObjectMatrix(o, true, offset);
    EXPECT_FLOAT_EQ(m[12], 0.0f);
    EXPECT_FLOAT_EQ(m[13], 30.0f);
    EXPECT_FLOAT_EQ(m[14], 0.0f);
    EXPECT_FLOAT_EQ(m[0], 1.0f);
    // A small up vector: the fields are angles (heading a quarter turn: nose east).
    o.heading = 1.5707964f;
    o.upZ = 0.004f;
    m = CLDeviceCamera::buildObjectMatrix(o, false, nullptr);
    EXPECT_NEAR(m[8], 1.0f, 1e-6f);  // the model's forward row points east
    // From 0.005 the fields are direction vectors: forward (0, 1, 0) in the heading field.
    o.pitch = 0, o.heading = 1, o.roll = 0;
    o.upZ = 0.005f;
    m = CLDeviceCamera::buildObjectMatrix(o, false, nullptr);
    EXPECT_FLOAT_EQ(m[10], 1.0f);
    EXPECT_FLOAT_EQ(m[5], 0.005f);
}

TEST_F(CameraTest, ScreenSizeClassFollowsTheWidth) {
    const struct {
        int width, cls;
    } cases[] = {{200, 0}, {201, 1}, {320, 1}, {640, 2}, {641, 3}, {800, 3}, {1024, 4}, {1280, 5}};
    for (const auto& c : cases) {
        cam.setViewportRect(0, 0, c.width, 480);
        EXPECT_EQ(cam.screenSizeClass(), c.cls) << c.width;
    }
    EXPECT_FLOAT_EQ(cam.widthScale(), 2.0f);
}
