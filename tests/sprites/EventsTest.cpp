// The render events on the recording device: requests, refusals, ageing, the display-list
// hand-over and the components' own rules.
#include <cmath>

#include "ModelWriter.h"
#include "Projects/Objects/OBJECTSLAYER/CLClumps.h"
#include "Projects/Objects/OBJECTSLAYER/CLDeviceCamera.h"
#include "Projects/Objects/OBJECTSLAYER/CLDisplayList.h"
#include "Projects/Objects/OBJECTSLAYER/CLEventList.h"
#include "Projects/Objects/OBJECTSLAYER/CLGun.h"
#include "Projects/Objects/OBJECTSLAYER/CLLights.h"
#include "SpriteTestSupport.h"
#include "platform/crt.h"

using ::testing::HasSubstr;

namespace {

int countOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

RenderEventRequest at(uint32_t flags, float x = 0, float y = 500, float z = 10) {
    RenderEventRequest r;
    r.flags = flags;
    r.x = x, r.y = y, r.z = z;
    r.scale = 1.0f;
    r.lifetime = 10.0f;
    return r;
}

}  // namespace

class EventsTest : public SpriteFixture {
protected:
    void SetUp() override {
        SpriteFixture::SetUp();
        plat::crt::srand(7);
        ASSERT_TRUE(start());
        camera = CLObjectsLayer::current()->camera();
        camera->setFarDistance(100000);
        // Level, looking north from the origin at 10 m.
        camera->setCameraPose(0, 0, 10, 0, 0, 0);
        CLDevice::nearPlane = 1.0f;
        CLDevice::farPlane = 100000.0f;
        CLDevice::frameSeconds = 1.0f / 30.0f;
        events = std::make_unique<CLEventList>();
        events->setParts(sprites.get(), camera, offset, nullptr, wind);
        CLEventList::resetDriftCounter();
        CLEventList::failAllocations(0);
        plat::d3d::clearRecorded();
    }
    void TearDown() override {
        events.reset();
        SpriteFixture::TearDown();
    }
    // An animation of `frames` square frames (a vertical strip) bound to a slot.
    SpriteAnimation* bind(int slot, int frames, float time, float size) {
        const std::string name = "slot" + std::to_string(slot) + ".pal";
        strip(name, 16, 16 * frames);
        SpriteAnimation* a = sprites->loadAnimation(nullptr, name.c_str(), 300 + slot, size, 0);
        EXPECT_TRUE(a && sprites->associate(a, slot, time, size));
        return a;
    }
    // One frame: the list ages, hands its visible events over and draws them.
    int frame() {
        events->ageEvents();
        DisplayListEntry entries[64];
        const int n = events->addEventsToDisplayList(entries, 64);
        for (int i = 0; i < n; ++i) events->drawEvent(entries[i]);
        return n;
    }

    CLDeviceCamera* camera = nullptr;
    float offset[2] = {0, 0};
    float wind[2] = {0, 0};
    std::unique_ptr<CLEventList> events;
};

TEST_F(EventsTest, LifetimeDefaultsAndEventsWithNothingToDrawGoAtTheFirstAgeing) {
    bind(0, 4, 1.2f, 10);
    bind(1, 4, 5.4f, 10);
    RenderEventRequest r = at(TG_EV_FIRE_BALL);
    r.lifetime = 0;
    ASSERT_TRUE(events->addEvent(r));
    EXPECT_FLOAT_EQ(events->first()->lifetime, 5.4f);
    EXPECT_EQ(events->first()->displayKind, 3);

    // Modifier bits alone have nothing to draw.
    for (uint32_t f : {0u, 0x40u, 0x80u, 0x100u}) {
        ASSERT_TRUE(events->addEvent(at(f)));
        events->ageEvents();
        EXPECT_EQ(events->count(), 1) << std::hex << f;
    }

    // A fire ball ends once drawn past its slot time; one never on screen lives its lifetime.
    events->removeAllEvents();
    ASSERT_TRUE(events->addEvent(at(TG_EV_FIRE_BALL)));
    ASSERT_TRUE(events->addEvent(at(TG_EV_FIRE_BALL, 0, -500)));
    for (int i = 0; i < 40; ++i) frame();
    EXPECT_EQ(events->count(), 1);
    EXPECT_EQ(events->first()->y, -500);
    EXPECT_EQ(events->first()->drawCount, 0);
}

TEST_F(EventsTest, RequestsThatWouldShareABufferOrAreNotFiniteAreRefused) {
    const float inf = INFINITY, nan = NAN;
    struct Case {
        uint32_t flags;
        float x, scale, extent, lifetime;
        bool taken;
    } cases[] = {
        {0x1 | 0x200, 0, 1, 0, 1, false},  {0x2 | 0x4, 0, 1, 0, 1, false},   {0x4 | 0x8, 0, 1, 0, 1, false},
        {0x1000 | 0x20000, 0, 1, 0, 1, false}, {0x2 | 0x8 | 0x20, 0, 1, 0, 1, true}, {0x10 | 0x200 | 0x800, 0, 1, 0, 1, true},
        {0x10, nan, 1, 0, 1, false},       {0x10, 0, inf, 0, 1, false},      {0x10, 0, 1, -inf, 1, false},
        {0x10, 0, 1, 0, nan, false},
    };
    int refused = 0;
    for (const Case& c : cases) {
        RenderEventRequest r = at(c.flags, c.x);
        r.scale = c.scale, r.extent = c.extent, r.lifetime = c.lifetime;
        const int before = events->count();
        EXPECT_EQ(events->addEvent(r), c.taken) << std::hex << c.flags;
        EXPECT_EQ(events->count(), before + (c.taken ? 1 : 0));
        refused += !c.taken;
    }
    EXPECT_EQ(countOf(log(), "EventList ("), refused) << log();

    // Through the renderer interface the refusal is the caller's false.
    EXPECT_FALSE(api->addEvent(at(0x1 | 0x200)));
    EXPECT_TRUE(api->addEvent(at(0x10)));
}

TEST_F(EventsTest, AFullDisplayListTakesTheNewestAndLogsTheOverflow) {
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(events->addEvent(at(TG_EV_FIRE_BALL, float(i))));
    DisplayListEntry entries[3];
    ASSERT_EQ(events->addEventsToDisplayList(entries, 3), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(static_cast<RenderEvent*>(entries[i].object)->x, float(4 - i));
    EXPECT_EQ(countOf(log(), "addEventsToDisplayList overflow"), 1);
    // The entry is keyed by its depth and read by the display list as kind 3.
    EXPECT_NEAR(entries[0].key, 500.0f, 0.5f);
    EXPECT_EQ(CLDisplayList::kindOf(entries[0]), 3);
}

TEST_F(EventsTest, RemovingAFrameRemovesTheEventsThatExplodeIt) {
    ModelFrame a, b;
    RenderEventRequest r = at(TG_EV_FIRE_BALL);
    r.object = &a;
    ASSERT_TRUE(events->addEvent(r));
    ASSERT_TRUE(events->addEvent(r));
    r.object = &b;
    ASSERT_TRUE(events->addEvent(r));
    events->removeEventsOf(&a);
    ASSERT_EQ(events->count(), 1);
    EXPECT_EQ(events->first()->object, &b);
}

TEST_F(EventsTest, DriftingSmokeAtLowDetailMakesOnlyEverySecondOrThirdPuff) {
    bind(1, 4, 2, 10);
    struct Case {
        int detail;
        std::vector<int> made;
    } cases[] = {{0, {3, 6}}, {1, {2, 4, 6}}, {2, {1, 2, 3, 4, 5, 6}}, {3, {1, 2, 3, 4, 5, 6}}};
    for (const Case& c : cases) {
        theRenderOptions.effectsDetailLevel = c.detail;
        CLEventList::resetDriftCounter();
        std::vector<int> made;
        for (int i = 1; i <= 6; ++i) {
            events->removeAllEvents();
            ASSERT_TRUE(events->addEvent(at(TG_EV_DRIFTING_SMOKE)));
            if (events->first()->flags & TG_EV_DRIFTING_SMOKE) made.push_back(i);
        }
        EXPECT_EQ(made, c.made) << "detail " << c.detail;
    }
}

TEST_F(EventsTest, ClusterRingsShrinkFromAHundredAndBombletsBurstAsFire) {
    bind(0, 4, 5.0f, 10);
    RenderEventRequest r = at(TG_EV_CLUSTER_EXPLOSION);
    r.extent = 0;
    ASSERT_TRUE(events->addEvent(r));
    const RenderEvent& e = *events->first();
    ASSERT_EQ(e.buffer.size(), 48u);
    const float rings[3] = {100.0f, 65.0f, 42.25f};
    for (int ring = 0; ring < 3; ++ring) {
        double mean = 0;
        for (int i = 0; i < 16; ++i) {
            const EventParticle& b = e.buffer[ring * 16 + i];
            const double d = std::hypot(b.position[0] - r.x, b.position[1] - r.y);
            EXPECT_NEAR(d, rings[ring], rings[ring] * 0.15 * 1.5);
            EXPECT_FLOAT_EQ(b.position[2], r.z + 7);
            mean += d / 16;
        }
        EXPECT_NEAR(mean, rings[ring], rings[ring] * 0.06) << "ring " << ring;
    }
    // Within a second every bomblet has burst as a fire event, then the cluster bit goes.
    for (int i = 0; i < 40; ++i) frame();
    int fires = 0;
    for (RenderEvent* v = events->first(); v; v = v->next) fires += (v->flags & TG_EV_FIRE) != 0;
    EXPECT_EQ(fires, 48);
    for (RenderEvent* v = events->first(); v; v = v->next)
        if (v->buffer.size() == 48u) {
            EXPECT_FALSE(v->flags & TG_EV_CLUSTER_EXPLOSION);
        }
}

TEST_F(EventsTest, SmokeColumnsDoNotStackAndTrailsCountByDetail) {
    bind(1, 4, 2, 10);
    bind(2, 4, 2, 10);
    ASSERT_TRUE(events->addEvent(at(TG_EV_SMOKE_COLUMN)));
    EXPECT_EQ(events->first()->buffer.size(), 27u);
    ASSERT_TRUE(events->addEvent(at(TG_EV_SMOKE_COLUMN)));
    EXPECT_FALSE(events->first()->flags & TG_EV_SMOKE_COLUMN);
    ASSERT_TRUE(events->addEvent(at(TG_EV_SMOKE_COLUMN, 0.01f)));
    EXPECT_TRUE(events->first()->flags & TG_EV_SMOKE_COLUMN);
    theRenderOptions.effectsDetailLevel = 1;
    ASSERT_TRUE(events->addEvent(at(TG_EV_SMOKE_COLUMN, 5.0f)));
    EXPECT_EQ(events->first()->buffer.size(), 13u);

    // An explosion smoke trail of scale 1 at detail 3: 16 trails of 8 puffs.
    theRenderOptions.effectsDetailLevel = 3;
    ASSERT_TRUE(events->addEvent(at(TG_EV_EXPLOSION_SMOKE_TRAIL)));
    EXPECT_EQ(events->first()->pieces.size(), 128u);
    EXPECT_EQ(events->first()->pieceColumns, 16);
}

TEST_F(EventsTest, FireBallSizeFollowsTheScaleAndAShortFlickerStripDrawsNothing) {
    bind(0, 4, 1.0f, 40);
    auto width = [&](uint32_t flags, float scale) {
        events->removeAllEvents();
        RenderEventRequest r = at(flags);
        r.scale = scale;
        EXPECT_TRUE(events->addEvent(r));
        plat::d3d::clearRecorded();
        frame();
        EXPECT_EQ(draws(), 1);
        return sprites->quad()[2].sx - sprites->quad()[0].sx;
    };
    const float one = width(TG_EV_FIRE_BALL, 1);
    EXPECT_NEAR(width(TG_EV_FIRE_BALL, -3) / one, 3.0f, 1e-3);
    EXPECT_NEAR(width(TG_EV_FIRE, 0) / one, 0.15f, 1e-3);

    // A flicker picks among all frames but the last seven.
    bind(23, 7, 1.0f, 10);
    events->removeAllEvents();
    ASSERT_TRUE(events->addEvent(at(TG_EV_FLAME_FLICKER)));
    plat::d3d::clearRecorded();
    frame();
    EXPECT_EQ(draws(), 0);
    EXPECT_EQ(events->first()->flags, 0u);  // nothing left: it goes at the next ageing
}

TEST_F(EventsTest, AComponentWhoseBufferFailedIsNeverDrawn) {
    bind(0, 4, 1.0f, 10);
    CLEventList::failAllocations(1);
    ASSERT_TRUE(events->addEvent(at(TG_EV_CLUSTER_EXPLOSION | TG_EV_FLASH)));
    EXPECT_THAT(log(), HasSubstr("prepareClusterExplosion malloc fail"));
    EXPECT_EQ(events->first()->flags & TG_EV_CLUSTER_EXPLOSION, 0u);
    for (int i = 0; i < 3; ++i) frame();
    for (RenderEvent* v = events->first(); v; v = v->next) EXPECT_FALSE(v->flags & TG_EV_FIRE);

    // The record itself: the caller is told.
    CLEventList::failAllocations(0);
    CLEventList::failRecords(1);
    EXPECT_FALSE(events->addEvent(at(TG_EV_FIRE_BALL)));
}

TEST_F(EventsTest, FireAndFlameLightsFollowAgeAndRemainingTime) {
    bind(0, 4, 1.25f, 10);
    bind(27, 4, 1.0f, 10);
    ASSERT_TRUE(events->addEvent(at(TG_EV_FIRE_BALL)));
    RenderEventRequest flame = at(TG_EV_GROUND_FLAME, 50);
    flame.lifetime = 3.0f;
    ASSERT_TRUE(events->addEvent(flame));
    LightEntry lights[4];
    struct Case {
        float age;
        int flame, fire;  // -1: none
    } cases[] = {{0.25f, 200, 125}, {0.75f, 200, 125}, {1.5f, 150, -1}};
    for (const Case& c : cases) {
        for (RenderEvent* v = events->first(); v; v = v->next) v->age = c.age;
        const int n = events->addEventLights(lights, 4);
        ASSERT_EQ(n, c.fire < 0 ? 1 : 2) << c.age;
        EXPECT_EQ(lights[0].intensity, c.flame);
        EXPECT_EQ(lights[0].colour, 0xFFE6DC0Au);
        EXPECT_EQ(lights[0].eventLight, 1);
        EXPECT_EQ(lights[0].halo, 0);
        if (c.fire >= 0) {
            EXPECT_EQ(lights[1].intensity, c.fire) << c.age;
        }
    }
    // Room for one: only the newest.
    EXPECT_EQ(events->addEventLights(lights, 1), 1);
}

// A frame thrown apart: one piece per polygon. Cylinders give quads for their sides and two
// caps of as many vertices as segments.
class ExplosionTest : public EventsTest {
protected:
    void SetUp() override {
        EventsTest::SetUp();
        if (HasFatalFailure()) return;
        clumps = CLObjectsLayer::current()->clumps();
        events = std::make_unique<CLEventList>(clumps);
        events->setParts(sprites.get(), camera, offset, nullptr, wind);
        std::vector<p3dgen::Model> list;
        std::string error;
        ASSERT_TRUE(p3dgen::parseDescription("model seven.p3d\nobject S\ncylinder 0 0 0 1 2 7\n"
                                             "model six.p3d\nobject X\ncylinder 0 0 0 1 2 6\n"
                                             "model UL_dome.P3D\nobject D\nbox 0 0.5 0 2 1 2\n",
                                             list, error))
            << error;
        for (const p3dgen::Model& m : list)
            for (const std::string& p : m.paths) write("models/" + p, p3dgen::writeText(m));
        seven = load("seven.p3d");
        six = load("six.p3d");
        dome = load("UL_dome.P3D");
        ASSERT_NE(seven, nullptr);
        ASSERT_NE(six, nullptr);
    }
    ModelFrame* load(const char* name) {
        int count = 0;
        return clumps->create3DFrame(nullptr, name, &count, nodes, 16, nullptr, nullptr, 0, 1.0f, true);
    }
    int eventsWith(uint32_t bit) const {
        int n = 0;
        for (RenderEvent* v = events->first(); v; v = v->next) n += (v->flags & bit) != 0;
        return n;
    }

    CLClumps* clumps = nullptr;
    NodeTableEntry nodes[16];
    ModelFrame* seven = nullptr;
    ModelFrame* six = nullptr;
    ModelFrame* dome = nullptr;
};

TEST_F(ExplosionTest, PiecesOfPolygonsWithMoreThanSixVerticesBurnAndLeaveSmokeEveryFourthDrawing) {
    bind(2, 4, 2.0f, 5);
    for (ModelFrame* f : {seven, six}) {
        events->removeAllEvents();
        RenderEventRequest r = at(TG_EV_POLYGONAL_EXPLOSION | TG_EV_EXPLOSION_SMOKE_TRAIL | TG_EV_PIECES_AT_ONCE);
        r.object = f;
        ASSERT_TRUE(events->addEvent(r));
        const RenderEvent& e = *events->first();
        const bool heptagons = f == seven;
        ASSERT_EQ(e.pieces.size(), heptagons ? 9u : 8u);
        int burning = 0;
        for (const EventPiece& p : e.pieces) {
            EXPECT_EQ(p.delay, 0.0f);
            burning += p.burning;
        }
        EXPECT_EQ(burning, heptagons ? 2 : 0);
        // Eight drawings: the fourth and the eighth leave a puff behind each burning piece.
        for (int i = 0; i < 8; ++i) frame();
        EXPECT_EQ(eventsWith(TG_EV_SMOKE_PUFF), heptagons ? 4 : 0);
    }
    // A frame the store does not know is refused and its bit goes.
    ModelFrame stranger;
    RenderEventRequest r = at(TG_EV_POLYGONAL_EXPLOSION | TG_EV_FIRE_BALL);
    r.object = &stranger;
    ASSERT_TRUE(events->addEvent(r));
    EXPECT_EQ(events->first()->flags, uint32_t(TG_EV_FIRE_BALL));
    EXPECT_THAT(log(), HasSubstr("Object to preparePolygonalExplosion corrupt."));
}

TEST_F(ExplosionTest, LandingPiecesRestHalfAUnitBelowTheEventWithTheTurnTheyLandedIn) {
    RenderEventRequest r = at(TG_EV_POLYGONAL_EXPLOSION | TG_EV_PIECES_AT_ONCE | TG_EV_PIECES_LAND | TG_EV_GROUND);
    r.object = seven;
    ASSERT_TRUE(events->addEvent(r));
    RenderEvent& e = *events->first();
    // On the ground the pieces are kicked upward.
    for (const EventPiece& p : e.pieces) EXPECT_GT(p.velocity[1], 0.0f);
    const std::vector<EventPiece> start = e.pieces;
    for (int i = 0; i < 90; ++i) frame();
    const std::vector<EventPiece> landed = e.pieces;
    int risen = 0;
    for (size_t i = 0; i < landed.size(); ++i) {
        const EventPiece& p = landed[i];
        ASSERT_TRUE(p.landed);
        EXPECT_LT(p.position[1], r.z - 0.5f);
        EXPECT_GT(p.position[1], std::min(start[i].position[1], r.z - 0.5f) - 1.0f);
        // A piece that starts above the rest height rises first and lands later.
        if (start[i].position[1] >= r.z - 0.5f) {
            EXPECT_GT(p.landingTime, 0.2f);
            ++risen;
        }
    }
    EXPECT_GT(risen, 0);
    for (int i = 0; i < 30; ++i) frame();
    for (size_t i = 0; i < landed.size(); ++i) {
        EXPECT_EQ(e.pieces[i].position[1], landed[i].position[1]);
        EXPECT_EQ(e.pieces[i].landingTime, landed[i].landingTime);
    }
}

TEST_F(EventsTest, AWaterSplashWithoutItsStripStillSprays) {
    bind(1, 4, 0.5f, 4);
    theRenderOptions.effectsDetailLevel = 2;
    ASSERT_TRUE(events->addEvent(at(TG_EV_SPLASH | TG_EV_WATER)));
    ASSERT_EQ(events->count(), 2);
    // The spray ring came first; the splash itself kept nothing to draw and goes.
    const RenderEvent& splash = *events->first();
    const RenderEvent& spray = *splash.next;
    EXPECT_EQ(splash.flags, 0u);
    EXPECT_EQ(spray.flags, uint32_t(TG_EV_SPRAY_RING));
    EXPECT_EQ(spray.buffer.size(), 15u);
    EXPECT_FLOAT_EQ(spray.lifetime, 0.5f * 13);
    frame();
    EXPECT_EQ(events->count(), 1);
}

TEST_F(EventsTest, AShockRingStopsAfterItsStripTimeAndTheEventEnds) {
    bind(16, 4, 0.5f, 4);
    ASSERT_TRUE(events->addEvent(at(TG_EV_SHOCK_RING | TG_EV_GROUND)));
    int drawn = 0;
    for (int i = 0; i < 30 && events->count(); ++i) {
        plat::d3d::clearRecorded();
        frame();
        drawn += draws();
    }
    // Drawn while its age is below half a second, then only the ground bit is left.
    EXPECT_EQ(drawn, 14);
    EXPECT_EQ(events->count(), 0);
}

TEST_F(EventsTest, FlakShellsClimbAsTracersBurstInFlashesAndLeaveDriftingSmoke) {
    bind(1, 4, 2.0f, 10);
    for (const char* name : {"gunBullet.pal", "gunHaze.pal"}) strip(name, 16, 16);
    CLGun gun(sprites.get());
    gun.setCamera(camera, offset);
    gun.setBulletAnimation(sprites->loadAnimation(nullptr, "gunBullet.pal", 256, 1, 0));
    gun.setHazeAnimation(sprites->loadAnimation(nullptr, "gunHaze.pal", 257, 1, 0));
    events->setParts(sprites.get(), camera, offset, &gun, wind);
    theRenderOptions.effectsDetailLevel = 2;
    RenderEventRequest r = at(TG_EV_FLAK);
    r.scale = 0.1f, r.extent = 200.0f, r.lifetime = 20.0f;
    ASSERT_TRUE(events->addEvent(r));
    RenderEvent* flak = events->first();
    ASSERT_EQ(flak->buffer.size(), 4u);
    // Another at the same point within 1.2 s fires nothing; at detail 0 none fires at all.
    ASSERT_TRUE(events->addEvent(r));
    EXPECT_EQ(events->first()->flags, 0u);
    theRenderOptions.effectsDetailLevel = 0;
    ASSERT_TRUE(events->addEvent(at(TG_EV_FLAK, 40)));
    EXPECT_EQ(events->first()->flags, 0u);
    theRenderOptions.effectsDetailLevel = 2;
    const int before = events->requests();
    int tracers = 0, frames = 0;
    for (; frames < 450 && (flak->flags & TG_EV_FLAK); ++frames) {
        plat::d3d::clearRecorded();
        frame();
        tracers += draws();
    }
    ASSERT_FALSE(flak->flags & TG_EV_FLAK) << "after " << frames << " frames";
    EXPECT_GT(tracers, 0);
    // Each shell burst in a flash; the last one leaves a puff of drifting smoke.
    EXPECT_EQ(events->requests() - before, 4 + 1);
    EXPECT_TRUE(events->first()->flags & TG_EV_DRIFTING_SMOKE);
}

// The sprite components one at a time: how many sprites a frame of each shows early in its life,
// and when it is over (its bit gone, or the event with its lifetime).
TEST_F(EventsTest, SpriteComponentsShowTheirParticlesAndEndOnTime) {
    theRenderOptions.effectsDetailLevel = 3;
    bind(1, 4, 0.5f, 4);
    bind(2, 4, 1.0f, 4);
    bind(13, 4, 1.0f, 4);
    bind(21, 4, 0.5f, 4);  // a rate: the segment lasts two seconds
    struct Case {
        uint32_t flags;
        float extent;
        int frame;    // the frame counted (1 = the first)
        int sprites;  // drawn in that frame
        int endsBy;   // the event is gone by this frame
    } cases[] = {
        {TG_EV_SMOKE_PUFF, 0, 2, 1, 32},
        {TG_EV_SMOKE_SEGMENT_1, 0, 2, 1, 62},
        {TG_EV_RISING_SMOKE, 0, 15, 4, 46},     // four puffs a tenth of a second apart; 1.5 s
        {TG_EV_DUST_RING, 10, 60, 15, 302},      // the request's 10 s
        {TG_EV_SPRAY_RING, 0, 60, 15, 197},     // after half the splash time; 13 spray times
    };
    for (const Case& c : cases) {
        events->removeAllEvents();
        RenderEventRequest r = at(c.flags, 0, 40);  // near enough for the rings' small puffs
        r.extent = c.extent;
        ASSERT_TRUE(events->addEvent(r));
        ASSERT_EQ(events->first()->flags, c.flags) << std::hex << c.flags;
        int shown = -1, gone = 0;
        for (int f = 1; f <= 400 && !gone; ++f) {
            plat::d3d::clearRecorded();
            frame();
            if (f == c.frame) shown = draws();
            if (events->count() == 0) gone = f;
        }
        EXPECT_EQ(shown, c.sprites) << std::hex << c.flags;
        EXPECT_GT(gone, 0) << std::hex << c.flags;
        EXPECT_LE(gone, c.endsBy) << std::hex << c.flags;
        EXPECT_GE(gone, c.endsBy - 3) << std::hex << c.flags;
    }
}

TEST_F(ExplosionTest, NapalmDomesGrowAcrossAndRiseByTheExtent) {
    ASSERT_NE(dome, nullptr);
    bind(28, 4, 1.4f, 1);
    // Without the dome the component cannot be drawn: its bit goes.
    ASSERT_TRUE(events->addEvent(at(TG_EV_NAPALM)));
    EXPECT_EQ(events->first()->flags, 0u);
    events->setDome(dome);
    for (float extent : {0.0f, 2.0f}) {
        events->removeAllEvents();
        RenderEventRequest r = at(TG_EV_NAPALM);
        r.extent = extent;
        ASSERT_TRUE(events->addEvent(r));
        plat::d3d::clearRecorded();
        for (int i = 0; i < 15; ++i) frame();  // half a second
        EXPECT_EQ(draws(), 2 * 15);
        // The second dome's placement: 10.5 × scale × age across, times the extent upward.
        plat::d3d::Matrix m;
        ASSERT_EQ(CLDevice::device()->getTransform(plat::d3d::D3DTRANSFORMSTATE_WORLD, m), plat::surf::D3D_OK);
        const float age = events->first()->age, across = 10.5f * age;
        EXPECT_NEAR(std::hypot(m[0], m[1], m[2]), across, 1e-3f);
        EXPECT_NEAR(std::hypot(m[4], m[5], m[6]), across * extent, 1e-3f) << "extent " << extent;
    }
    events->setDome(nullptr);
}
