// Guns and afterburners on the recording device: the afterburner's disc and cones by throttle,
// its still flame when paused; bullet streaks and tracers; the muzzle flash.
#include <cmath>

#include "Projects/Objects/OBJECTSLAYER/CLAfterBurner.h"
#include "Projects/Objects/OBJECTSLAYER/CLDeviceCamera.h"
#include "Projects/Objects/OBJECTSLAYER/CLGun.h"
#include "SpriteTestSupport.h"
#include "platform/crt.h"
#include "platform/video/recording.h"

using ::testing::HasSubstr;

class GunTest : public SpriteFixture {
protected:
    void SetUp() override {
        SpriteFixture::SetUp();
        plat::crt::srand(5);
        ASSERT_TRUE(start());
        camera = CLObjectsLayer::current()->camera();
        camera->setFarDistance(100000);
        camera->setCameraPose(0, 0, 10, 0, 0, 0);
        CLDevice::nearPlane = 1.0f;
        CLDevice::farPlane = 100000.0f;
        CLDevice::frameSeconds = 1.0f / 30.0f;
        for (const char* name : {"afterburn.pal", "engine.pal", "gunFire.pal", "gunBullet.pal", "gunHaze.pal"})
            strip(name, 16, 16);
        burner = std::make_unique<CLAfterBurner>(sprites.get());
        burner->setAfterBurnAnimation(sprites->loadAnimation(nullptr, "afterburn.pal", 253, 1, 0));
        burner->setEngineAnimation(sprites->loadAnimation(nullptr, "engine.pal", 254, 1, 0));
        gun = std::make_unique<CLGun>(sprites.get());
        gun->setCamera(camera, offset);
        gun->setFireAnimation(sprites->loadAnimation(nullptr, "gunFire.pal", 255, 1, 0));
        gun->setBulletAnimation(sprites->loadAnimation(nullptr, "gunBullet.pal", 256, 1, 0));
        gun->setHazeAnimation(sprites->loadAnimation(nullptr, "gunHaze.pal", 257, 1, 0));
        plat::d3d::keepRecordedVertices(true);
        plat::d3d::clearRecorded();
    }
    void TearDown() override {
        plat::d3d::keepRecordedVertices(false);
        gun.reset();
        burner.reset();
        SpriteFixture::TearDown();
    }
    static DisplayObject nozzle(int throttle, float radius = 0.5f) {
        DisplayObject c;
        c.kind = 9;
        c.active = 1;
        c.unused8 = uint8_t(throttle);
        c.unusedFloat = radius;
        return c;
    }
    CLDeviceCamera* camera = nullptr;
    float offset[2] = {0, 0};
    std::unique_ptr<CLAfterBurner> burner;
    std::unique_ptr<CLGun> gun;
};

TEST_F(GunTest, TheAfterburnerShowsItsConesOnlyPastFullMilitaryPower) {
    struct Case {
        int throttle;
        size_t draws;
        float farX;  // of the first cone; 0 without cones
    } cases[] = {{0, 0, 0}, {100, 1, 0}, {101, 3, 3.0f + 3.8f * 2.0f * 0.05f}, {120, 3, 3.0f + 3.8f * 2.0f * 1.0f},
                 {255, 3, 3.0f + 3.8f * 2.0f * 1.0f}};
    CLDevice::frameSeconds = 0.0f;  // paused: no jitter in the cone length
    for (const Case& c : cases) {
        plat::d3d::clearRecorded();
        ASSERT_TRUE(burner->renderAfterBurn(nozzle(c.throttle), 2.0f)) << c.throttle;
        const auto& d = plat::d3d::recordedDraws();
        ASSERT_EQ(d.size(), c.draws) << c.throttle;
        if (c.draws == 0) continue;
        EXPECT_EQ(d[0].size(), 14u);
        if (c.draws == 3) {
            EXPECT_EQ(d[1].size(), 26u);
            EXPECT_NEAR(d[1][1].x, c.farX, 1e-4) << c.throttle;
            EXPECT_EQ(d[1][0].diffuse >> 24, 150u);  // by day
            EXPECT_EQ(d[2][0].diffuse >> 24, 130u);
        }
    }
}

TEST_F(GunTest, TheDiscFadesInAtLowThrottleAndThePausedFlameStandsStill) {
    theRenderOptions.night = 0;
    ASSERT_TRUE(burner->renderAfterBurn(nozzle(30)));
    EXPECT_EQ(plat::d3d::recordedDraws()[0][1].diffuse >> 24, 100u);  // 200 × 30 / 60
    theRenderOptions.night = 1;
    plat::d3d::clearRecorded();
    ASSERT_TRUE(burner->renderAfterBurn(nozzle(30)));
    EXPECT_EQ(plat::d3d::recordedDraws()[0][1].diffuse >> 24, 127u);

    auto twoFrames = [&](float dt) {
        CLDevice::frameSeconds = dt;
        plat::d3d::clearRecorded();
        burner->renderAfterBurn(nozzle(120));
        burner->renderAfterBurn(nozzle(120));
        const auto& d = plat::d3d::recordedDraws();
        EXPECT_EQ(d.size(), 6u);
        bool same = true;
        for (size_t i = 0; i < 3; ++i)
            for (size_t k = 0; k < d[i].size(); ++k)
                same = same && d[i][k].x == d[i + 3][k].x && d[i][k].y == d[i + 3][k].y &&
                       d[i][k].diffuse == d[i + 3][k].diffuse;
        return same;
    };
    EXPECT_TRUE(twoFrames(0.0f));
    EXPECT_FALSE(twoFrames(1.0f / 30.0f));

    // Without the afterburn strip the cones cannot be drawn, and say so.
    CLAfterBurner bare(sprites.get());
    bare.setEngineAnimation(sprites->findAnimation(254));
    EXPECT_FALSE(bare.renderAfterBurn(nozzle(120)));
    EXPECT_THAT(log(), HasSubstr("renderAfterBurn AfterBurn not valid"));
}

TEST_F(GunTest, ATracerIsOneLongWideStreakAndABulletThreeShortOnes) {
    DisplayObject b;
    b.kind = 4;
    b.x = 0, b.y = 300, b.z = 10;
    b.heading = 1.5707963f;  // east, across the view
    ASSERT_TRUE(gun->drawBullet(b, false));
    // Across the view a streak's start edge is upright; the bullet sprites at the ends are not.
    auto streaks = [] {
        std::vector<std::vector<plat::d3d::RecordedVertex>> out;
        for (const auto& d : plat::d3d::recordedDraws())
            if (d.size() == 4 && d[0].x == d[1].x) out.push_back(d);
        return out;
    };
    auto normal = streaks();
    ASSERT_EQ(normal.size(), 3u);
    const float shortLength = std::fabs(normal[0][2].x - normal[0][1].x);
    plat::d3d::clearRecorded();
    ASSERT_TRUE(gun->drawBullet(b, true));
    auto tracer = streaks();
    ASSERT_EQ(tracer.size(), 1u);
    EXPECT_NEAR(std::fabs(tracer[0][2].x - tracer[0][1].x) / shortLength, 4.0f, 0.05f);
    // At least 2 screen units wide at its start, however far.
    b.y = 90000;
    plat::d3d::clearRecorded();
    ASSERT_TRUE(gun->drawBullet(b, true));
    const auto& far = plat::d3d::recordedDraws()[0];
    EXPECT_GE(std::hypot(far[0].x - far[1].x, far[0].y - far[1].y), 4.0f - 1e-3f);

    CLGun empty(sprites.get());
    EXPECT_FALSE(empty.drawBullet(b, false));
    EXPECT_THAT(log(), HasSubstr("drawBullet - sprite is NULL"));
}

// A round just out of the muzzle: its streak starts nearer than the near plane (the eye's, or
// the far slice's) and reaches beyond it. It is drawn from the plane on, not dropped.
TEST_F(GunTest, AStreakAcrossTheNearPlaneIsDrawnFromThePlane) {
    DisplayObject b;
    b.kind = 4;
    b.x = 0.3f, b.y = 0.5f, b.z = 9.7f;  // half a metre ahead of the eye, flying away from it
    for (const float near : {1.0f, 20.0f}) {
        SCOPED_TRACE(near);
        CLDevice::nearPlane = near;
        camera->setNearDistance(near);
        plat::d3d::clearRecorded();
        ASSERT_TRUE(gun->drawBullet(b, true));
        ASSERT_FALSE(plat::d3d::recordedDraws().empty()) << "the streak was dropped";
        const plat::d3d::TLVertex* v = gun->streak();
        EXPECT_NEAR(1.0f / v[0].rhw, near, near * 0.01f);
        EXPECT_GT(1.0f / v[2].rhw, near);
        EXPECT_GE(v[0].sz, 0.0f);
    }
    // Wholly nearer than the plane: nothing.
    b.y = 0.2f;
    CLDevice::nearPlane = 200.0f;
    camera->setNearDistance(200.0f);
    plat::d3d::clearRecorded();
    ASSERT_TRUE(gun->drawBullet(b, true));
    EXPECT_TRUE(plat::d3d::recordedDraws().empty());
}

TEST_F(GunTest, TheMuzzleFlashCrossesAtTheMuzzleAlongTheFrame) {
    ASSERT_TRUE(gun->drawMuzzleFlash(1.0f, 2.0f, 3.0f, 2.0f));
    const plat::d3d::LVertex* v = gun->flash();
    // Two quads crossing along the frame's forward axis, 0.3 × size to each side.
    EXPECT_FLOAT_EQ(v[0].x, 0.4f);
    EXPECT_FLOAT_EQ(v[3].x, 1.6f);
    EXPECT_FLOAT_EQ(v[4].y, 2.6f);
    EXPECT_FLOAT_EQ(v[0].z, 3.0f);
    EXPECT_GE(v[1].z - 3.0f, 2.0f * 0.85f - 1e-4f);
    EXPECT_LE(v[1].z - 3.0f, 2.0f * 1.15f + 1e-4f);
    EXPECT_EQ(v[0].diffuse, 0xFFDCDCDCu);
}
