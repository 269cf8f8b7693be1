// The sample terrain "LasVegas" of the run tree seen from 500 m above Nellis, looking north and
// a little down: the terrain alone, drawn on the OpenGL device (Mesa's software rasteriser, no
// display) once every block it asked for is read, and compared with a golden picture. A
// failure writes the actual picture beside the test; VEXA_UPDATE_GOLDENS=1 writes it afresh.
#include <chrono>
#include <thread>

#include "Projects/Objects/OBJECTSLAYER/CLObjectsLayer.h"
#include "Projects/Objects/OBJECTSLAYER/TERRAIN/CLTerrainCtm.h"
#include "GoldenPicture.h"
#include "RendererTestSupport.h"
#include "SceneFile.h"  // the back buffer read back
#include "TerrainStream/StreamApi.h"
#include "tests/support/StreamSettle.h"
#include "platform/video/png.h"

namespace {

constexpr int kW = 320, kH = 240;

class TerrainGoldenTest : public GoldenRendererTest {
protected:
    void SetUp() override {
        GoldenRendererTest::SetUp();
        CLObjectsLayer::setTerrainFactory(nullptr);
    }
};

}  // namespace

TEST_F(TerrainGoldenTest, NellisFromFiveHundredMetres) {
    const std::string run = VEXA_RUN_DIR;
    const std::string objects = run + "/Resource/3DObjects";
    if (!std::filesystem::is_regular_file(run + "/Resource/Terrain/LasVegas.ctm"))
        GTEST_SKIP() << "no sample terrain at " << run;
    write("CTM_DB.ini", "[CTM0]\r\nName=LasVegas\r\nFile0=" + run + "/Resource/Terrain/LasVegas.ctm\r\nDEMFallback=" + run +
                            "/Resource/Terrain/LasVegas.dem\r\n");
    ASSERT_TRUE(startRenderer("[Render]\r\nWriteLog=1\r\n3DObjectsDir=" + objects + "\r\n[Cheat]\r\nKatmamamya=1\r\n"));
    plat::surf::Surface* back = api->getBackBuffer();
    ASSERT_NE(back, nullptr);
    if (!back->gpu()) GTEST_SKIP() << "no OpenGL 3.3 context on this machine";
    ASSERT_TRUE(api->openTerrain("LasVegas")) << read("error.c");

    const int scene = api->createScene();
    ASSERT_GE(scene, 0);
    // The whole screen, as a player sees it; the picture is its half-size reduction.
    api->setSceneViewport(scene, 0, 0, 2 * kW, 2 * kH);
    api->setSceneFov(scene, 50.0f);
    // 500 m above the pad at Nellis, north, 10 degrees down.
    const float ground = api->getTerrainHeight(110000.0f, 115000.0f);
    EXPECT_NEAR(ground, 600.0f, 0.5f);
    api->setTime(12u * 3600u * 1000u);
    CLObjectsLayer* layer = api->objectsLayer();
    layer->setClearTarget(true);
    CLTerrainCtm* terrain = dynamic_cast<CLTerrainCtm*>(layer->terrain());
    ASSERT_NE(terrain, nullptr);
    auto frame = [&] {
        api->beginFrame();
        api->setSceneCamera(scene, 110000.0f, 115000.0f, ground + 500.0f, -10.0f, 0.0f, 0.0f);
        api->selectScene(scene);
        layer->setDepthRange(1.0f, layer->farDistance());
        layer->beginScene();
        terrain->render();
        layer->flushScene();
        api->endFrame();
    };
    framesUntilStreamed(frame);
    frame();
    EXPECT_EQ(terrain->frameStats().nearBlocks, 9);
    EXPECT_EQ(terrain->frameStats().untextured, 0);
    EXPECT_GT(terrain->frameStats().blockDraws, 15);

    int w = 0, h = 0;
    std::vector<uint32_t> screen;
    ASSERT_TRUE(scenefile::readBackBuffer(*api, w, h, screen));
    ASSERT_GE(w, 2 * kW);
    ASSERT_GE(h, 2 * kH);
    std::vector<uint32_t> actual(size_t(kW) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint32_t sum[3] = {0, 0, 0};
            for (int k = 0; k < 4; ++k) {
                const uint32_t p = screen[size_t(2 * y + k / 2) * size_t(w) + size_t(2 * x + k % 2)];
                for (int c = 0; c < 3; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
            }
            actual[size_t(y) * kW + x] = (sum[0] + 2) / 4 | ((sum[1] + 2) / 4) << 8 | ((sum[2] + 2) / 4) << 16;
        }
    expectMatchesGolden(std::string(VEXA_TEST_DATA) + "/renderer/golden/nellis.png", buildDir + "/nellis.actual.png",
                        kW, kH, actual);
}

// Looking along the grid's diagonal from 3,000 m, far blocks of several mesh levels meet; the
// ground of a heightfield seen from above is whole from the screen's foot to its skyline, so no
// column may show the background below its topmost ground pixel. A finer block's edge off its
// coarser neighbour's straight edge let the sky through there, in lines along the block edges.
TEST_F(TerrainGoldenTest, NoBackgroundShowsBetweenFarBlocksOfDifferentDetail) {
    const std::string run = VEXA_RUN_DIR;
    if (!std::filesystem::is_regular_file(run + "/Resource/Terrain/LasVegas.ctm"))
        GTEST_SKIP() << "no sample terrain at " << run;
    write("CTM_DB.ini", "[CTM0]\r\nName=LasVegas\r\nFile0=" + run + "/Resource/Terrain/LasVegas.ctm\r\nDEMFallback=" + run +
                            "/Resource/Terrain/LasVegas.dem\r\n");
    ASSERT_TRUE(startRenderer("[Render]\r\nWriteLog=1\r\n3DObjectsDir=" + run + "/Resource/3DObjects\r\n[Cheat]\r\nKatmamamya=1\r\n"));
    plat::surf::Surface* back = api->getBackBuffer();
    ASSERT_NE(back, nullptr);
    if (!back->gpu()) GTEST_SKIP() << "no OpenGL 3.3 context on this machine";
    ASSERT_TRUE(api->openTerrain("LasVegas")) << read("error.c");
    const int scene = api->createScene();
    api->setSceneViewport(scene, 0, 0, 2 * kW, 2 * kH);
    api->setSceneFov(scene, 50.0f);
    api->setTime(12u * 3600u * 1000u);
    CLObjectsLayer* layer = api->objectsLayer();
    layer->setClearTarget(true);
    CLTerrainCtm* terrain = dynamic_cast<CLTerrainCtm*>(layer->terrain());
    ASSERT_NE(terrain, nullptr);
    for (const float heading : {20.0f, 45.0f, 135.0f}) {
        auto frame = [&] {
            api->beginFrame();
            api->setSceneCamera(scene, 110000.0f, 100000.0f, 3000.0f, -4.0f, heading, 0.0f);
            api->selectScene(scene);
            layer->setDepthRange(1.0f, layer->farDistance());
            layer->beginScene();
            terrain->render();
            layer->flushScene();
            api->endFrame();
        };
        framesUntilStreamed(frame);
        frame();
        int w = 0, h = 0;
        std::vector<uint32_t> screen;
        ASSERT_TRUE(scenefile::readBackBuffer(*api, w, h, screen));
        const uint32_t background = screen[0];
        int holes = 0, ground = 0;
        for (int x = 0; x < 2 * kW; ++x) {
            int top = -1;
            for (int y = 0; y < 2 * kH && top < 0; ++y)
                if (screen[size_t(y) * size_t(w) + size_t(x)] != background) top = y;
            for (int y = std::max(top, 0); top >= 0 && y < 2 * kH; ++y) {
                const bool hole = screen[size_t(y) * size_t(w) + size_t(x)] == background;
                holes += hole, ground += !hole;
            }
        }
        EXPECT_GT(ground, 2 * kW * kH / 4) << "heading " << heading << ": too little ground to test";
        EXPECT_EQ(holes, 0) << "heading " << heading;
    }
}
