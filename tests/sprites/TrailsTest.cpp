// Trails on the recording device: the ring of points, refusals, ageing and release, the events
// and lights of active trails, and the ribbon drawn from the head back.
#include <cmath>

#include "Projects/Objects/OBJECTSLAYER/CLDeviceCamera.h"
#include "Projects/Objects/OBJECTSLAYER/CLEventList.h"
#include "Projects/Objects/OBJECTSLAYER/CLLights.h"
#include "Projects/Objects/OBJECTSLAYER/CLTrails.h"
#include "SpriteTestSupport.h"
#include "platform/crt.h"
#include "platform/video/recording.h"

using ::testing::HasSubstr;

namespace {
int countOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}
}  // namespace

class TrailsTest : public SpriteFixture {
protected:
    void SetUp() override {
        SpriteFixture::SetUp();
        plat::crt::srand(3);
        ASSERT_TRUE(start());
        camera = CLObjectsLayer::current()->camera();
        camera->setFarDistance(100000);
        camera->setCameraPose(0, 0, 10, 0, 0, 0);
        CLDevice::nearPlane = 1.0f;
        CLDevice::farPlane = 100000.0f;
        CLDevice::frameSeconds = 1.0f / 30.0f;
        // Type 0 from slot 4 (width 2, points live 1 s), type 1 from slot 8; the head flare in slot 11.
        strip("trail.pal", 16, 64);
        SpriteAnimation* a = sprites->loadAnimation(nullptr, "trail.pal", 310, 2.0f, 0);
        ASSERT_TRUE(a);
        for (int s : {4, 8, 11}) ASSERT_TRUE(sprites->associate(a, s, 1.0f, 2.0f));
        events = std::make_unique<CLEventList>();
        events->setParts(sprites.get(), camera, offset, nullptr, wind);
        trails = std::make_unique<CLTrails>(path("tgen.ini"));
        trails->setParts(sprites.get(), camera, offset, events.get());
        trails->setUpTrailTypes();
        plat::d3d::clearRecorded();
    }
    void TearDown() override {
        trails.reset();
        events.reset();
        plat::d3d::keepRecordedVertices(false);
        SpriteFixture::TearDown();
    }
    CLDeviceCamera* camera = nullptr;
    float offset[2] = {0, 0};
    float wind[2] = {0, 0};
    std::unique_ptr<CLEventList> events;
    std::unique_ptr<CLTrails> trails;
};

TEST_F(TrailsTest, TheRingRefusesTheHundredthTrailAndThePointPastItsRoom) {
    ASSERT_EQ(trails->maxPoints(), 256);
    for (int i = 0; i < 99; ++i) ASSERT_NE(trails->createTrail(1, 0, float(i), 0), nullptr);
    EXPECT_EQ(trails->createTrail(1, 0, 0, 0), nullptr);
    EXPECT_EQ(countOf(log(), "createTrail overflow"), 1);
    EXPECT_EQ(trails->releaseTrail(nullptr), 0);
    EXPECT_EQ(trails->createTrail(25, 0, 0, 0), nullptr);
    EXPECT_THAT(log(), HasSubstr("createTrail invalid TrailType"));

    Trail* t = trails->createTrail(1, 0, 0, 0);  // the first point
    for (int i = 1; i < 300; ++i) trails->addPoint(t, float(i), 0, 0);
    EXPECT_EQ(t->count, 256);
    EXPECT_EQ(countOf(log(), "addPoint overflow 256"), 300 - 256);
    // The same point twice in a row is kept once.
    Trail* u = trails->createTrail(1, 5, 5, 5);
    EXPECT_TRUE(trails->addPoint(u, 5, 5, 5));
    EXPECT_EQ(u->count, 1);
    // A handle that is not a trail is refused, not followed.
    Trail bogus;
    EXPECT_FALSE(trails->addPoint(&bogus, 1, 2, 3));
    EXPECT_THAT(log(), HasSubstr("addPoint trail not valid"));
}

TEST_F(TrailsTest, PointsAgeOutAndAnEmptyTrailGoesThreeSecondsAfterItsLastPoint) {
    Trail* t = trails->createTrail(1, 0, 0, 0);
    for (int i = 1; i < 10; ++i) {
        trails->addPoint(t, float(i), 0, 0);
        trails->update();
    }
    float x = 0, y = 0, z = 0;
    ASSERT_TRUE(trails->getTrailOldestPointPos(t, &x, &y, &z, 0));
    EXPECT_EQ(x, 0);
    ASSERT_TRUE(trails->getTrailOldestPointPos(t, &x, &y, &z, 1000));
    EXPECT_EQ(x, 9);  // capped at the newest
    // About one second of points (the type's point lifetime), then none.
    int frames = 0;
    while (t->count > 0 && frames < 100) trails->update(), ++frames;
    EXPECT_NEAR(frames, 30, 2);
    EXPECT_FALSE(trails->getTrailOldestPointPos(t, &x, &y, &z, 0));
    // Idle since its last point: released once more than 3 s have passed.
    while (trails->isTrail(t) && frames < 200) trails->update(), ++frames;
    EXPECT_NEAR(frames * CLDevice::frameSeconds, 3.0f, 0.05f);
    EXPECT_EQ(trails->count(), 0);
}

TEST_F(TrailsTest, MaximumPointsAreAPowerOfTwo) {
    const std::pair<long, int> cases[] = {{-5, 256}, {0, 256}, {1, 256}, {2, 2},      {3, 2},
                                          {300, 256}, {1000, 512}, {4096, 4096}, {5000, 4096}};
    for (const auto& [asked, taken] : cases) EXPECT_EQ(CLTrails::boundMaxPoints(asked), taken) << asked;
    write("trails.ini", "[Trails]\r\nMaxPoints=300\r\n");
    CLTrails odd(path("trails.ini"));
    EXPECT_EQ(odd.maxPoints(), 256);
    EXPECT_THAT(log(), HasSubstr("MaxPoints 300 not usable, 256 taken"));
}

TEST_F(TrailsTest, ActiveSmokeTrailsAddEventsAndLightsAtTheirHead) {
    Trail* t = trails->createTrail(0, 1, 2, 3);
    trails->emitTrailEvents();
    ASSERT_EQ(events->count(), 1);
    EXPECT_EQ(events->first()->flags & (TG_EV_SPREADING_SMOKE_PUFF | TG_EV_LIT_SMOKE),
              uint32_t(TG_EV_SPREADING_SMOKE_PUFF | TG_EV_LIT_SMOKE));
    EXPECT_EQ(events->first()->lifetime, 30.0f);
    EXPECT_EQ(events->first()->x, 1);
    LightEntry lights[2];
    ASSERT_EQ(trails->addTrailLights(lights, 2), 1);
    EXPECT_EQ(lights[0].intensity, 50);
    EXPECT_EQ(lights[0].world[2], 3);
    // After the update the trail is idle: no event, no light; at detail 0 never an event.
    trails->update();
    trails->emitTrailEvents();
    EXPECT_EQ(events->count(), 1);
    EXPECT_EQ(trails->addTrailLights(lights, 2), 0);
    theRenderOptions.effectsDetailLevel = 0;
    trails->addPoint(t, 4, 5, 6);
    trails->emitTrailEvents();
    EXPECT_EQ(events->count(), 1);
}

TEST_F(TrailsTest, TheRibbonRunsFromTheHeadBackWideningAndFading) {
    // Type 1: start width 2, end width 1, fading. Three points going north at 10 m.
    Trail* t = trails->createTrail(1, 0, 100, 10);
    trails->addPoint(t, 0, 110, 10);
    trails->addPoint(t, 0, 120, 10);
    t->active = 0;
    plat::d3d::keepRecordedVertices(true);
    plat::d3d::clearRecorded();
    ASSERT_TRUE(trails->drawTrails());
    const auto& d = plat::d3d::recordedDraws();
    // Both segments show the animation's first frame: one draw of two quad pairs.
    ASSERT_EQ(d.size(), 1u);
    ASSERT_EQ(d[0].size(), 16u);
    // The first quad pair spans the newest segment: its flat band starts at the head, 2 wide.
    EXPECT_NEAR(d[0][0].z, 120, 1e-3);
    EXPECT_NEAR(std::fabs(d[0][0].x - d[0][1].x), 4.0f, 1e-3);
    EXPECT_NEAR(d[0][2].z, 110, 1e-3);
    // The upright band rises and falls by the width at the same point.
    EXPECT_NEAR(d[0][4].y - d[0][5].y, 4.0f, 1e-3);
    // The second pair reaches the oldest point, narrower, its alpha lower.
    EXPECT_NEAR(d[0][10].z, 100, 1e-3);
    EXPECT_NEAR(std::fabs(d[0][10].x - d[0][11].x), 3.0f, 1e-3);
    EXPECT_EQ(d[0][0].diffuse >> 24, 255u);
    EXPECT_EQ(d[0][8].diffuse >> 24, 130u);
    // Older points show later frames: a segment of another frame is a draw of its own.
    t->points[size_t(t->oldest + 1)].age = 0.9f;
    plat::d3d::clearRecorded();
    ASSERT_TRUE(trails->drawTrails());
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].size(), 8u);
    EXPECT_NEAR(d[1][2].z, 100, 1e-3);
    // Without trails nothing is drawn.
    trails->releaseTrail(nullptr);
    EXPECT_FALSE(trails->drawTrails());
}
