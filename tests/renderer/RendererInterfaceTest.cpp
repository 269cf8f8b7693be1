/*
 * Exercises the renderer interface from start to terrain change, through the fixture's `api`.
 * Except for the test of a layer that is down, each test that uses `api` calls startRenderer
 * first. Results are checked in three places: return values, state such as scenes and
 * theRenderOptions, and the lines in error.c. That log accumulates within a test, so finding a
 * line shows that it was written at some point, not by which call.
 */
#include <cmath>

#include "RendererTestSupport.h"

using RendererInterfaceTest = RendererTest;

TEST_F(RendererInterfaceTest, TheStartSequenceBringsTheRendererUp) {
    ASSERT_TRUE(startRenderer());
    EXPECT_TRUE(api->isReady());
    EXPECT_TRUE(api->isInitialized());
    EXPECT_FALSE(api->isFullScreen());
    EXPECT_EQ(api->deviceName(), "Direct3D HAL");
    SystemProfile p;
    EXPECT_TRUE(api->getSystemProfile(p));
    EXPECT_EQ(p.hardwareAccelerated, 1);
    // 64 << 20 is 64 MiB counted in bytes, 67108864.
    EXPECT_EQ(p.totalVideoMemory, 64 << 20);
}

TEST_F(RendererInterfaceTest, ScenesRunOutAfterEight) {
    ASSERT_TRUE(startRenderer());
    // Slots are handed out in order from 0 to 7, and the ninth request gets -1. That makes 8 the
    // first index out of range, which selectScene is given below.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(api->createScene(), i);
    EXPECT_EQ(api->createScene(), -1);
    EXPECT_NE(read("error.c").find("createScene failed: Too many open scenes  \n"), std::string::npos);
    EXPECT_FALSE(api->selectScene(8));
    EXPECT_FALSE(api->setSceneFov(-1, 40));
}

TEST_F(RendererInterfaceTest, APivotRefusedLeavesTheSlotFree) {
    // The factory is set before startRenderer so that it is in place when the terrain is made.
    // With a plain CLTerrain the pivot cannot be created.
    CLObjectsLayer::setTerrainFactory([](bool, const std::string&) { return std::make_unique<CLTerrain>(); });
    ASSERT_TRUE(startRenderer());
    EXPECT_EQ(api->createScene(), -1);
    EXPECT_NE(read("error.c").find("createScene failed: Cannot createPivot."), std::string::npos);
    // A slot left marked in use would cost one of the eight scenes at each failed attempt.
    EXPECT_FALSE(api->scene(0).inUse);
}

TEST_F(RendererInterfaceTest, ANarrowOrNaNFieldOfViewBecomesEightDegrees) {
    ASSERT_TRUE(startRenderer());
    const int s = api->createScene();
    // NaN compares false with everything, so a bare "less than 8" test would let it through; it
    // has to end at 8 like the 5.
    for (float fov : {5.0f, std::nanf("")}) {
        EXPECT_TRUE(api->setSceneFov(s, fov));
        EXPECT_EQ(api->scene(s).fov, 8.0f);
    }
    EXPECT_TRUE(api->setSceneFov(s, 60.0f));
    EXPECT_EQ(api->scene(s).fov, 60.0f);
    const std::string log = read("error.c");
    const auto first = log.find("fovAngle limited to 8 degrees\n");
    ASSERT_NE(first, std::string::npos);
    // Searching on from just past the first hit proves there are two lines, one for each refused
    // value.
    EXPECT_NE(log.find("fovAngle limited to 8 degrees\n", first + 1), std::string::npos);
}

TEST_F(RendererInterfaceTest, WeatherIsClippedAndLogged) {
    ASSERT_TRUE(startRenderer());
    struct Case {
        float wind;
        unsigned coverage;
        float storedWind;
        int code;
        float factor;
        const char* line;
    } cases[] = {
        {12.0f, 4, 10.0f, 5, 0.65f, "Wind speed (12.0m/sec) clipped to 10m/sec."},
        {-1.0f, 9, 0.0f, 0, 1.0f, "Clouds Coverage (9) Changed to 0."},
        {4.0f, 3, 4.0f, 3, 0.9f, nullptr},
        {4.0f, 2, 4.0f, 2, 1.0f, nullptr},
    };
    // Values out of range are corrected, not refused, so each call returns true. Coverage is not
    // always stored as given: 4 becomes code 5 with light factor 0.65, 3 stays 3 with 0.9, and 9
    // falls back to 0 with 1.0. Rows without a line make no claim about the log.
    for (const Case& c : cases) {
        EXPECT_TRUE(api->setWeather(45.0f, c.wind, 8000.0f, c.coverage, 0.5f));
        EXPECT_EQ(theRenderOptions.windSpeed, c.storedWind);
        EXPECT_EQ(theRenderOptions.cloudCoverage, c.code);
        EXPECT_FLOAT_EQ(theRenderOptions.cloudLightFactor, c.factor);
        if (c.line) {
            EXPECT_NE(read("error.c").find(c.line), std::string::npos) << c.line;
        }
    }
    // Here the other two arguments are out of range: a cloud height of 100 is raised to 5000 and a
    // rain level of 3 is lowered to 1.
    EXPECT_TRUE(api->setWeather(0, 5, 100.0f, 0, 3.0f));
    EXPECT_EQ(theRenderOptions.cloudsHeight, 5000.0f);
    EXPECT_EQ(theRenderOptions.rainLevel, 1.0);
    EXPECT_NE(read("error.c").find("Rain Level (3.0) clipped to 1."), std::string::npos);
}

TEST_F(RendererInterfaceTest, RecommendedDetailFollowsTheProfile) {
    ASSERT_TRUE(startRenderer());
    // The profile is static and is overwritten after the start. The recommendation reads it at
    // each call, so the device need not be rebuilt between cases.
    CLDevice::profile.cpuSpeed = 496;
    CLDevice::profile.rasterSpeed = 1300;
    CLDevice::profile.generalRank = 700;
    struct Case {
        int katmai;
        int levels[6];
    } cases[] = {{0, {4, 4, 2, 2, 2, 1}}, {1, {4, 6, 3, 3, 3, 3}}};
    // With the other figures unchanged, the flag lifts terrain detail from 4 to 6 and the object,
    // cover, effects and cloud levels to 3, while the terrain range stays at 4.
    for (const Case& c : cases) {
        CLDevice::profile.katmaiCPU = c.katmai;
        RenderDetailSettings r;
        api->getRecommendedDetail(r);
        const int got[6] = {r.terrainRangeLevel, r.terrainDetailLevel, r.objectDetailLevel, r.coverDetailLevel,
                            r.effectsDetailLevel, r.cloudDetailLevel};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(got[i], c.levels[i]) << "katmai " << c.katmai << " field " << i;
        EXPECT_EQ(r.shadows, 1);
        EXPECT_EQ(r.bilinearFilter, 1);
    }
    // katmaiCPU is still 1 from the last row, so the drop in range from 4 to 3 comes from the rank
    // alone.
    CLDevice::profile.generalRank = 250;
    RenderDetailSettings r;
    EXPECT_EQ(api->getRecommendedDetail(r).terrainRangeLevel, 3);
}

TEST_F(RendererInterfaceTest, TheDetailDefaultsAreTheRecordsOwn) {
    const RenderDetailSettings d;
    const int ints[] = {d.terrainRangeLevel, d.terrainDetailLevel, d.terrainBlend, d.objectDetailLevel,
                        d.coverDetailLevel, d.effectsDetailLevel, d.cloudDetailLevel};
    // The order must match `ints` above, as the two arrays are compared by position.
    const int want[] = {5, 3, 0, 3, 1, 3, 3};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(ints[i], want[i]);
    EXPECT_EQ(d.trilinearFilter, 0);
}

TEST_F(RendererInterfaceTest, TheSameModeAgainChangesNothing) {
    ASSERT_TRUE(startRenderer());
    // Clears the calls recorded during the start, so the empty text below means that the repeated
    // mode reached the device with nothing.
    plat::d3d::clearRecorded();
    EXPECT_TRUE(api->switchScreenMode(640, 480, 16, false));
    EXPECT_NE(read("error.c").find("switchScreenMode: Nothing to do. resolution stay 640x480x16(Windowed)"),
              std::string::npos);
    EXPECT_EQ(plat::d3d::recordedText(), "");
    // A new mode rebuilds the device on the new back buffer.
    EXPECT_TRUE(api->switchScreenMode(800, 600, 16, false));
    EXPECT_TRUE(api->objectsLayerUp());
    EXPECT_EQ(CLDevice::surfaceWidth, 800);
}

TEST_F(RendererInterfaceTest, CamerasKeepTheirLastDisplacementAndTheStoredPitchIsNegated) {
    ASSERT_TRUE(startRenderer());
    const int s = api->createScene();
    api->setSceneCamera(s, 10, 20, 30, 5, 90, 0);
    api->setSceneCamera(s, 12, 20, 31, 5, 90, 0);
    // Only the angles change in this third call. The displacement stays that of the second, 12 -
    // 10 = 2 and 31 - 30 = 1, instead of falling to 0, while the pitch of 6 is stored as -6.
    api->setSceneCamera(s, 12, 20, 31, 6, 91, 0);
    EXPECT_EQ(api->scene(s).displacement[0], 2.0f);
    EXPECT_EQ(api->scene(s).displacement[2], 1.0f);
    EXPECT_EQ(api->scene(s).pitch, -6.0f);
}

TEST_F(RendererInterfaceTest, EverythingGuardedFailsWhileTheLayerIsDown) {
    // A new object that has not been started replaces the fixture's, so the layer is down for
    // every call below.
    api = std::make_unique<CLTgenAPI>();
    theErrorLog().open("error.c", true);
    int a = 0, b = 0;
    SystemProfile p;
    EXPECT_FALSE(api->getSunsetSunrise(a, b));
    EXPECT_FALSE(api->getSystemProfile(p));
    EXPECT_FALSE(api->beginFrame());
    // This call has no separate sign of failure: 0 is also a possible height.
    EXPECT_EQ(api->getTerrainHeight(1, 2), 0.0f);
    EXPECT_FALSE(api->init("tgen.ini"));
    const std::string log = read("error.c");
    EXPECT_NE(log.find("ObjectsLayer not initialized.  \n"), std::string::npos);
    EXPECT_NE(log.find("DirectDraw layer not initialized."), std::string::npos);
}

TEST_F(RendererInterfaceTest, OpeningATileTerrainRenewsEveryPivot) {
    ASSERT_TRUE(startRenderer());
    const int s = api->createScene();
    const int before = api->scene(s).pivot;
    api->openTerrain("tile_desert");
    // Going from streamed to tile terrain gives the open scene another pivot, so a pivot number
    // kept from before the change is out of date.
    EXPECT_NE(api->scene(s).pivot, before);
    EXPECT_TRUE(api->objectsLayer()->tileTerrain());
    const int tilePivot = api->scene(s).pivot;
    // The prefix counts in any case, and staying with tile terrain leaves the pivots alone.
    api->openTerrain("TILE_desert");
    EXPECT_EQ(api->scene(s).pivot, tilePivot);
}

// The layer decides the kind of terrain and remembers it, whoever asks: a second tile name keeps
// the tile terrain it has; a streamed name brings a streamed one back.
TEST_F(RendererInterfaceTest, TheLayerKeepsTheTerrainKindItChose) {
    ASSERT_TRUE(startRenderer());
    CLObjectsLayer* layer = api->objectsLayer();
    ASSERT_FALSE(layer->tileTerrain());
    layer->openTerrain("tile_desert");
    ASSERT_TRUE(layer->tileTerrain());
    // Kept only to compare addresses; it is not dereferenced after the terrain changes.
    CLTerrain* tile = layer->terrain();
    layer->openTerrain("TILE_desert");
    EXPECT_TRUE(layer->tileTerrain());
    EXPECT_EQ(layer->terrain(), tile) << "the tile terrain was made again";
    layer->openTerrain("LasVegas");
    EXPECT_FALSE(layer->tileTerrain());
    EXPECT_NE(layer->terrain(), tile);
}
