// The effect manager: its pool and handles, the emission rules, explosions with their delayed
// fires and craters, ships, and the weather.
#include <gtest/gtest.h>

#include "../MCockpit/CockpitTestSupport.h"
#include "MShape/MShape.h"
#include "Projects/Objects/OBJECTSLAYER/CLEventList.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimEffectManager/SimEffectManager.h"
#include "Weapons/CraterManager.h"
#include "kernel/SphereGridVolume.h"

namespace {

// A renderer interface that records the events and answers terrain queries from the test.
class RecordingApi : public CLTgenAPI {
public:
    float getTerrainHeight(float, float) override { return ground; }
    bool getTerrainType(float, float, int c) override { return c == 1 ? class1 : c == 2 ? class2 : c == 3 ? class3 : false; }
    float ground = 100.0f;
    bool class1 = false, class2 = true, class3 = false;
};

struct EffectsSession : CockpitSession {
    EffectsSession() {
        previousApi = theCLTgenAPI;
        theCLTgenAPI = &api;
        theSimEffectManager->start();
    }
    ~EffectsSession() {
        theSimEffectManager->clear();
        CraterManager::instance().clear();
        theCLTgenAPI = previousApi;
    }
    RecordingApi api;
    CLTgenAPI* previousApi = nullptr;
};

Pose at(float x, float y, float z) { return Pose(Vec3(x, y, z), EulerAngles()); }

}  // namespace

TEST(Effects, PoolOfOneHundredAndStaleHandles) {
    EffectsSession s;
    CockpitAircraft* a = s.add(100, false);
    SimEffectManager& m = *theSimEffectManager;
    const int before = m.activeEffects();
    std::vector<EffectHandle> handles;
    for (int i = before; i < SimEffectManager::kPoolSize; ++i) {
        handles.push_back(m.createEffect(a, 0, nullptr, nullptr, 0, -1, -1, -1, -1));
        ASSERT_NE(handles.back(), 0u);
    }
    EXPECT_EQ(m.createEffect(a, 0, nullptr, nullptr, 0, -1, -1, -1, -1), 0u);  // the 101st
    const EffectHandle first = handles.front();
    EXPECT_TRUE(m.destroyEffect(first));
    const EffectHandle reused = m.createEffect(a, 3, nullptr, nullptr, 0, -1, -1, -1, -1);
    ASSERT_NE(reused, 0u);
    EXPECT_EQ(reused & 0xFFu, first & 0xFFu);  // the freed slot, the first free one
    // The old handle names nothing now: destroying it leaves the new effect alone.
    EXPECT_FALSE(m.destroyEffect(first));
    ASSERT_NE(m.effect(reused), nullptr);
    EXPECT_EQ(m.effect(reused)->type, 3);
    EXPECT_FALSE(m.destroyEffect(0));
    m.clear();
    EXPECT_EQ(m.activeEffects(), 0);
    EXPECT_EQ(m.effect(reused), nullptr);
}

TEST(Effects, EmissionRulesOfTheFormationAndDustTypes) {
    EffectsSession s;
    CockpitAircraft* a = s.add(100, false);
    SimEffectManager& m = *theSimEffectManager;
    // The formation effect: speed 50..600 m/s, height 0..100 m above the ground.
    s.api.class2 = true;
    const struct {
        float height, speed;
        bool emits;
    } cases[] = {{50, 200, true}, {100, 200, false}, {150, 200, false}, {50, 50, false}, {50, 40, false}, {50, 600, false}};
    float x = 0;
    for (const auto& c : cases) {
        a->place(Vec3(x, 0, s.api.ground + c.height), Vec3(0, c.speed, 0));
        s.frame(10);
        const EffectHandle h = m.createEffect(a, 8, nullptr, nullptr, 0.05f, 600, 100, 50, 0);
        m.update(s.now());  // the first update takes the owner's place
        x += 50;  // 10 m spacing passed
        a->place(Vec3(x, 0, s.api.ground + c.height), Vec3(0, c.speed, 0));
        s.frame(10);
        m.update(s.now());
        SCOPED_TRACE(testing::Message() << c.height << " m, " << c.speed << " m/s");
        EXPECT_EQ(m.effect(h)->emissions, c.emits ? 1 : 0);
        m.destroyEffect(h);
        x += 50;
    }
    // Without a terrain type file (only class 1 answers) it never emits.
    s.api.class1 = true, s.api.class2 = false;
    a->place(Vec3(x, 0, s.api.ground + 50), Vec3(0, 200, 0));
    s.frame(10);
    EffectHandle h = m.createEffect(a, 8, nullptr, nullptr, 0.05f, 600, 100, 50, 0);
    m.update(s.now());
    a->place(Vec3(x + 50, 0, s.api.ground + 50), Vec3(0, 200, 0));
    s.frame(10);
    m.update(s.now());
    EXPECT_EQ(m.effect(h)->emissions, 0);

    // Type 4 fades with height; equal limits give full intensity.
    s.api.class1 = false, s.api.class2 = true;
    a->place(Vec3(0, 1000, s.api.ground + 10), Vec3(0, 200, 0));
    s.frame(10);
    h = m.createEffect(a, 4, nullptr, nullptr, 0, 100, 100, 1, 10);
    m.update(s.now());
    a->place(Vec3(0, 1100, s.api.ground + 55), Vec3(0, 200, 0));
    s.frame(10);
    m.update(s.now());
    EXPECT_NEAR(m.effect(h)->intensity, 0.5f, 1e-5f);
}

TEST(Effects, AircraftExplosionsNearLandAndWater) {
    EffectsSession s;
    CockpitAircraft* a = s.add(100, false);
    auto& craters = CraterManager::instance().placed();
    // 10 m above land: a ground fire 2 s later, a crater 1 s later.
    theSimEffectManager->createExplosion(a, at(500, 500, s.api.ground + 10), 0);
    const size_t pending = s.handler->pendingCount();
    s.advance(0.95);
    EXPECT_TRUE(craters.empty());
    s.advance(0.1);
    ASSERT_EQ(craters.size(), 1u);
    EXPECT_FLOAT_EQ(craters[0].z, s.api.ground + 0.1f);
    EXPECT_EQ(s.handler->pendingCount(), pending - 1);  // the fire still waits
    s.advance(1.0);
    EXPECT_EQ(s.handler->pendingCount(), pending - 2);
    // The same over water: neither.
    s.api.class3 = true, s.api.class2 = false;
    const size_t before = s.handler->pendingCount();
    theSimEffectManager->createExplosion(a, at(500, 500, s.api.ground + 10), 0);
    EXPECT_EQ(s.handler->pendingCount(), before);
    s.advance(3.0);
    EXPECT_EQ(craters.size(), 1u);
}

TEST(Effects, WeatherIsPassedOnUnclipped) {
    EffectsSession s;
    theSimEffectManager->setRainLevel(1.5f);
    EXPECT_FLOAT_EQ(theSimEffectManager->rainLevel(), 1.5f);
    EXPECT_FLOAT_EQ(theSimEffectManager->cloudsHeight(), 1000.0f);
}
