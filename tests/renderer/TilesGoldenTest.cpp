// The sample tile terrain from its emulated tiles: the village at LBlock (64, 64) of GBlock
// 36_18 with its roads and the woods beyond, seen from 700 m looking north-north-east, drawn on the OpenGL
// device and compared with a golden picture (VEXA_UPDATE_GOLDENS=1 writes it afresh).
#include <filesystem>

#include "GoldenPicture.h"
#include "Projects/Objects/OBJECTSLAYER/CLObjectsLayer.h"
#include "Projects/Objects/OBJECTSLAYER/TERRAIN/CLTerrainWW.h"
#include "RendererTestSupport.h"
#include "SceneFile.h"

namespace {

// The picture is compared at this size, but the scene is drawn at twice it in each direction, 640
// by 480, and averaged down at the end of the test.
constexpr int kW = 320, kH = 240;

class TilesGoldenTest : public GoldenRendererTest {
protected:
    void SetUp() override {
        GoldenRendererTest::SetUp();
        // The factory is set by a static call, so one left from earlier in the process would still
        // apply here; the test needs the layer to make a CLTerrainWW, which its dynamic_cast
        // checks.
        CLObjectsLayer::setTerrainFactory(nullptr);
    }
};

}  // namespace

TEST_F(TilesGoldenTest, TheVillageOfTheCentreGBlock) {
    const std::string run = VEXA_RUN_DIR;
    if (!std::filesystem::is_regular_file(run + "/Resource/Terrain/tiles_36_18.wtm"))
        GTEST_SKIP() << "no sample tiles at " << run;
    // The key's prefix ends at its first underscore: the tiles' folder gets a name without one.
    std::error_code ec;
    std::filesystem::create_directory_symlink(run + "/Resource/Terrain", path("t"), ec);
    ASSERT_FALSE(ec) << ec.message();
    ASSERT_TRUE(startRenderer("[Render]\r\nWriteLog=1\r\n[Cheat]\r\nKatmamamya=1\r\n[Terrain]\r\nGBlock=t\\tiles_36_18\r\n"
                              "TileTexturesPath=" + run + "/Resource/Tiles\r\nTileResolution=17.0\r\n"));
    plat::surf::Surface* back = api->getBackBuffer();
    if (!back || !back->gpu()) GTEST_SKIP() << "no OpenGL 3.3 context on this machine";
    api->openTerrain("TILE_sample");
    CLObjectsLayer* layer = api->objectsLayer();
    CLTerrainWW* terrain = dynamic_cast<CLTerrainWW*>(layer->terrain());
    ASSERT_NE(terrain, nullptr);
    ASSERT_TRUE(terrain->isEmulating()) << read("error.c");
    EXPECT_EQ(read("error.c").find("Failed to load tile texture"), std::string::npos) << read("error.c");

    const int scene = api->createScene();
    api->setSceneViewport(scene, 0, 0, 2 * kW, 2 * kH);
    api->setSceneFov(scene, 50.0f);
    api->setTime(12u * 3600u * 1000u);
    layer->setClearTarget(true);
    api->beginFrame();
    // One LBlock is 4352 units: 64.5 is the middle of column 64, and 62.8 stands 1.2 blocks, about
    // 5222 units, short of where row 64 begins.
    api->setSceneCamera(scene, 64.5f * 4352.0f, 62.8f * 4352.0f, 700.0f, -14.0f, 20.0f, 0.0f);
    api->selectScene(scene);
    layer->setDepthRange(1.0f, layer->farDistance());
    layer->beginScene();
    terrain->render();
    layer->flushScene();
    api->endFrame();
    EXPECT_GT(terrain->tileStats().groups, terrain->tileStats().tileBlocks);

    int w = 0, h = 0;
    std::vector<uint32_t> screen;
    ASSERT_TRUE(scenefile::readBackBuffer(*api, w, h, screen));
    std::vector<uint32_t> actual(size_t(kW) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint32_t sum[3] = {0, 0, 0};
            for (int k = 0; k < 4; ++k) {
                // k walks the 2 by 2 square, k / 2 choosing the row and k % 2 the column: for x =
                // 1, y = 0, k = 3 it reads row 1, column 3. The stride is the w read back, which
                // may be wider than the viewport.
                const uint32_t p = screen[size_t(2 * y + k / 2) * size_t(w) + size_t(2 * x + k % 2)];
                for (int c = 0; c < 3; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
            }
            // Adding 2 before the division rounds to nearest: a sum of 6, an average of 1.5, gives
            // 8 / 4 = 2. The largest sum, 1020, gives 255, so no channel spills into the next. The
            // top byte stays 0.
            actual[size_t(y) * kW + x] = (sum[0] + 2) / 4 | ((sum[1] + 2) / 4) << 8 | ((sum[2] + 2) / 4) << 16;
        }
    expectMatchesGolden(std::string(VEXA_TEST_DATA) + "/renderer/golden/tiles.png", buildDir + "/tiles.actual.png", kW, kH,
                        actual);
}
