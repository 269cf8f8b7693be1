// The sample terrain "LasVegas" of the run tree seen from 500 m above Nellis, looking north and
// a little down: the terrain alone, drawn on the OpenGL device (Mesa's software rasteriser, no
// display) once every block it asked for is read, and compared with a golden picture. A
// failure writes the actual picture beside the test; VEXA_UPDATE_GOLDENS=1 writes it afresh.
#include <chrono>
#include <cmath>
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

// A view of the sample terrain: the camera height is above the ground under it.
struct GroundView {
    const char* name;
    float x, z, aboveGround, pitch, heading;
};

class SampleGroundTest : public TerrainGoldenTest {
protected:
    // Opens the run tree's sample terrain; false (with the test skipped) where it cannot be drawn.
    bool open() {
        const std::string run = VEXA_RUN_DIR;
        if (!std::filesystem::is_regular_file(run + "/Resource/Terrain/LasVegas.ctm")) {
            skip_ = "no sample terrain at " + run;
            return false;
        }
        write("CTM_DB.ini", "[CTM0]\r\nName=LasVegas\r\nFile0=" + run + "/Resource/Terrain/LasVegas.ctm\r\nDEMFallback=" +
                                run + "/Resource/Terrain/LasVegas.dem\r\n");
        // The program's detail texture, so that the ground near the camera carries it.
        EXPECT_TRUE(startRenderer("[Render]\r\nWriteLog=1\r\n3DObjectsDir=" + run +
                                  "/Resource/3DObjects\r\n[Cheat]\r\nKatmamamya=1\r\n"));
        plat::surf::Surface* back = api->getBackBuffer();
        if (!back || !back->gpu()) {
            skip_ = "no OpenGL 3.3 context on this machine";
            return false;
        }
        EXPECT_TRUE(api->openTerrain("LasVegas")) << read("error.c");
        scene_ = api->createScene();
        // The whole screen, as a player sees it; the pictures are its half-size reduction.
        api->setSceneViewport(scene_, 0, 0, 2 * kW, 2 * kH);
        api->setSceneFov(scene_, 50.0f);
        api->setTime(12u * 3600u * 1000u);
        api->objectsLayer()->setClearTarget(true);
        terrain_ = dynamic_cast<CLTerrainCtm*>(api->objectsLayer()->terrain());
        return scene_ >= 0 && terrain_;
    }
    // The view once every block it asked for is read, as a kW x kH picture (0x00BBGGRR).
    std::vector<uint32_t> shoot(const GroundView& v) {
        CLObjectsLayer* layer = api->objectsLayer();
        const float ground = api->getTerrainHeight(v.x, v.z);
        auto frame = [&] {
            api->beginFrame();
            api->setSceneCamera(scene_, v.x, v.z, ground + v.aboveGround, v.pitch, v.heading, 0.0f);
            api->selectScene(scene_);
            layer->setDepthRange(1.0f, layer->farDistance());
            layer->beginScene();
            terrain_->render();
            layer->flushScene();
            api->endFrame();
        };
        framesUntilStreamed(frame);
        for (int i = 0; i < 100; ++i) frame();
        int w = 0, h = 0;
        std::vector<uint32_t> screen;
        std::vector<uint32_t> actual(size_t(kW) * kH);
        if (!scenefile::readBackBuffer(*api, w, h, screen) || w < 2 * kW || h < 2 * kH) {
            ADD_FAILURE() << "no back buffer";
            return actual;
        }
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                uint32_t sum[3] = {0, 0, 0};
                for (int k = 0; k < 4; ++k) {
                    const uint32_t p = screen[size_t(2 * y + k / 2) * size_t(w) + size_t(2 * x + k % 2)];
                    for (int c = 0; c < 3; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
                }
                actual[size_t(y) * kW + x] = (sum[0] + 2) / 4 | ((sum[1] + 2) / 4) << 8 | ((sum[2] + 2) / 4) << 16;
            }
        return actual;
    }
    std::string skip_;
    int scene_ = -1;
    CLTerrainCtm* terrain_ = nullptr;
};

// The ground's texture: the mean over 8 x 8 tiles of the picture's lower half (all ground in these
// views) of how far each pixel's brightness lies from its tile's mean. Ground drawn from images of
// one flat colour changes smoothly and stays low (these views gave 0.5 to 1.4 so); the images'
// fields, roads, washes and scrub put it near or above 2.3.
double groundTexture(const std::vector<uint32_t>& p) {
    double total = 0;
    int tiles = 0;
    for (int ty = kH / 2; ty + 8 <= kH; ty += 8)
        for (int tx = 0; tx + 8 <= kW; tx += 8) {
            double mean = 0, dev = 0;
            auto luma = [&](int x, int y) {
                const uint32_t c = p[size_t(y) * kW + size_t(x)];
                return 0.3 * (c & 0xFF) + 0.59 * ((c >> 8) & 0xFF) + 0.11 * ((c >> 16) & 0xFF);
            };
            for (int y = ty; y < ty + 8; ++y)
                for (int x = tx; x < tx + 8; ++x) mean += luma(x, y);
            mean /= 64;
            for (int y = ty; y < ty + 8; ++y)
                for (int x = tx; x < tx + 8; ++x) dev += std::fabs(luma(x, y) - mean);
            total += dev / 64, ++tiles;
        }
    return tiles ? total / tiles : 0.0;
}

// The ground as a player sees it from 3 km and from 300 m over the airfield at Nellis and the
// farmland beside it, from 80 m over the farmland, and from 500 m along the runway; each picture
// against its golden, and its ground textured rather than flat. Low down the screen's lower half
// is the near blocks' cells, drawn from the finest images: without the detail they were a flat
// brown (0.8 by the measure below).
TEST_F(SampleGroundTest, LooksLikeGroundFromEachHeight) {
    if (!open()) GTEST_SKIP() << skip_;
    const GroundView views[] = {
        {"nellis", 110000.0f, 115000.0f, 500.0f, -10.0f, 0.0f},
        {"ground3km", 106000.0f, 108000.0f, 3000.0f, -25.0f, 40.0f},
        {"ground300m", 112500.0f, 111500.0f, 300.0f, -12.0f, 120.0f},
        {"ground80m", 112500.0f, 111500.0f, 80.0f, -8.0f, 120.0f},
    };
    for (const GroundView& v : views) {
        SCOPED_TRACE(v.name);
        const std::vector<uint32_t> picture = shoot(v);
        EXPECT_EQ(terrain_->frameStats().untextured, 0);
        EXPECT_GT(groundTexture(picture), 1.8);
        expectMatchesGolden(std::string(VEXA_TEST_DATA) + "/renderer/golden/" + v.name + ".png",
                            buildDir + "/" + v.name + ".actual.png", kW, kH, picture);
    }
}

// The chase view at the start of the first single mission, 3 km up looking north, has the
// east-west road 9 km ahead at the middle of the picture: 14 m wide, a texel or two of the
// images there. Smaller image levels that kept every second texel kept it at full darkness down
// the chain (or dropped it), so that far off it drew as a hard line two pixels high across the
// whole view, 5 to 20 % darker than the ground about it, and read as a seam. Averaged, it fades
// as it narrows below a pixel (under 2.5 % now); no row of the ground may stand out so.
TEST_F(SampleGroundTest, AFarThinRoadFadesInsteadOfDrawingAHardLine) {
    if (!open()) GTEST_SKIP() << skip_;
    for (const float z : {116600.0f, 116700.0f, 116800.0f}) {
        SCOPED_TRACE(z);
        const float ground = api->getTerrainHeight(110000.0f, z);
        const std::vector<uint32_t> p = shoot({"seam", 110000.0f, z, 3078.0f - ground, -15.0f, 0.0f});
        std::vector<double> rows(kH);
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const uint32_t c = p[size_t(y) * kW + size_t(x)];
                rows[size_t(y)] += (c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF);
            }
            rows[size_t(y)] /= kW;
        }
        int groundRows = 0;
        for (int y = 3; y < kH - 3; ++y) {
            if (rows[size_t(y - 3)] < 60.0) continue;  // the sky, or the haze at the skyline
            ++groundRows;
            const double around = (rows[size_t(y - 3)] + rows[size_t(y + 3)]) / 2;
            EXPECT_GT(rows[size_t(y)], 0.96 * around) << "row " << y << " of " << kH;
        }
        EXPECT_GT(groundRows, kH / 2);
    }
}

// The blocks round the camera at 500 m over Nellis: nine near blocks, drawn cell by cell from
// the finer images there.
TEST_F(SampleGroundTest, NearBlocksTakeTheFinerImages) {
    if (!open()) GTEST_SKIP() << skip_;
    shoot({"near", 110000.0f, 115000.0f, 500.0f, -10.0f, 0.0f});
    EXPECT_EQ(terrain_->frameStats().nearBlocks, 9);
    EXPECT_GT(terrain_->frameStats().blockDraws, 15);
    EXPECT_GT(terrain_->frameStats().cellDraws, 0);
}

// Looking along the grid's diagonal from 3,000 m, far blocks of several mesh levels meet; the
// ground of a heightfield seen from above is whole from the screen's foot to its skyline, so no
// column may show the background below its topmost ground pixel. A finer block's edge off its
// coarser neighbour's straight edge let the sky through there, in lines along the block edges.
// The view looks down far enough that the walk's far end (0.8 of the far distance, where the
// haze covers the ragged edge of the last row) lies above the picture's top.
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
    // The background: what the screen shows looking up, away from the ground.
    uint32_t background = 0;
    {
        api->beginFrame();
        api->setSceneCamera(scene, 110000.0f, 100000.0f, 3000.0f, 60.0f, 0.0f, 0.0f);
        api->selectScene(scene);
        layer->setDepthRange(1.0f, layer->farDistance());
        layer->beginScene();
        terrain->render();
        layer->flushScene();
        api->endFrame();
        int w = 0, h = 0;
        std::vector<uint32_t> screen;
        ASSERT_TRUE(scenefile::readBackBuffer(*api, w, h, screen));
        background = screen[size_t(w) * size_t(h) / 2];
    }
    for (const float heading : {20.0f, 45.0f, 135.0f}) {
        auto frame = [&] {
            api->beginFrame();
            api->setSceneCamera(scene, 110000.0f, 100000.0f, 3000.0f, -27.0f, heading, 0.0f);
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
        if (holes) plat::png::write(buildDir + "/holes.png", w, h, screen);
    }
}
