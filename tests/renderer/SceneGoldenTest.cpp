// The sample scenes drawn through the renderer interface on the OpenGL device (Mesa's software
// rasteriser, no display), read back through the back buffer's lock and compared with golden
// pictures. A failure writes the actual picture beside the test; VEXA_UPDATE_GOLDENS=1 writes
// them afresh. The models and textures are those of the generated run tree.
#include <algorithm>
#include <cmath>

#include "Projects/Objects/OBJECTSLAYER/CLAtmosphere.h"
#include "Projects/Objects/OBJECTSLAYER/CloudPuffLayers.h"

#include "Projects/Objects/OBJECTSLAYER/CLObjectsLayer.h"
#include "GoldenPicture.h"
#include "RendererTestSupport.h"
#include "SceneFile.h"
#include "platform/crt.h"
#include "platform/video/png.h"

namespace {

// The pictures are the top-left quarter of the screen.
constexpr int kW = 320, kH = 240;

class SceneGoldenTest : public GoldenRendererTest {
protected:
    void SetUp() override {
        GoldenRendererTest::SetUp();
        CLObjectsLayer::setTerrainFactory(nullptr);
        // The star field comes from the shared generator: the same stars whatever ran before.
        plat::crt::srand(1);
        CloudPuffRenderer::morphPhase() = 0.0f;
    }

    // The picture's pixels, 0x00RRGGBB, row by row.
    std::vector<uint32_t> actual;

    void shoot(const std::string& name, uint32_t timeOfDay) {
        const std::string objects = std::string(VEXA_RUN_DIR) + "/Resource/3DObjects";
        if (!std::filesystem::is_regular_file(objects + "/Terrain.bmp")) GTEST_SKIP() << "no run tree at " << VEXA_RUN_DIR;
        ASSERT_TRUE(startRenderer("[Render]\r\nWriteLog=1\r\n3DObjectsDir=" + objects +
                                  "\r\n[Cheat]\r\nKatmamamya=1\r\n"));
        plat::surf::Surface* back = api->getBackBuffer();
        ASSERT_NE(back, nullptr);
        if (!back->gpu()) GTEST_SKIP() << "no OpenGL 3.3 context on this machine";
        scenefile::Scene scene;
        std::string error;
        ASSERT_TRUE(scenefile::load(std::string(VEXA_SOURCE_DIR) + "/data/scenes/" + name + ".scene", scene, error))
            << error;
        EXPECT_EQ(scene.timeOfDay, timeOfDay);
        scene.width = kW, scene.height = kH;
        api->objectsLayer()->setClearTarget(true);
        scenefile::SceneRunner runner;
        ASSERT_TRUE(runner.prepare(*api, scene, error)) << error << "\n" << read("error.c");
        ASSERT_TRUE(runner.drawFrame(scene.timeOfDay)) << read("error.c");
        int w = 0, h = 0;
        std::vector<uint32_t> screen;
        ASSERT_TRUE(scenefile::readBackBuffer(*api, w, h, screen));
        ASSERT_GE(w, kW);
        ASSERT_GE(h, kH);
        actual.assign(size_t(kW) * kH, 0);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) actual[size_t(y) * kW + x] = screen[size_t(y) * size_t(w) + size_t(x)];
        // The ground fills the lower half whatever the golden says: a frame of one colour is wrong.
        size_t ground = 0;
        for (int y = kH / 2; y < kH; ++y)
            for (int x = 0; x < kW; ++x) ground += actual[size_t(y) * kW + x] != actual[0];
        EXPECT_GT(ground, size_t(kW) * (kH / 2) * 9 / 10);
        expectMatchesGolden(std::string(VEXA_TEST_DATA) + "/renderer/golden/" + name + ".png",
                            buildDir + "/" + name + ".actual.png", kW, kH, actual);
    }
};

}  // namespace

TEST_F(SceneGoldenTest, NoonOverTheAirfield) { shoot("noon", 12u * 3600u * 1000u); }

TEST_F(SceneGoldenTest, NightWithTheMoonAndLamps) { shoot("night", 22u * 3600u * 1000u); }

// The sun stands where it projects: a white disc there, the sky above bright.
TEST_F(SceneGoldenTest, TheMorningSunShinesWhereItProjects) {
    shoot("sun", 8u * 3600u * 1000u);
    if (HasFatalFailure() || IsSkipped()) return;
    const CLAtmosphere* sky = api->objectsLayer()->atmosphere();
    ASSERT_TRUE(sky->sunOnScreen());
    const float sx = kW / 2 + sky->sunOffsetX(), sy = kH / 2 + sky->sunOffsetY();
    EXPECT_LT(sy, kH / 2.0f);
    int white = 0;
    double upper = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint32_t p = actual[size_t(y) * kW + x];
            const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
            if (y < kH / 2) upper += (r + g + b) / 3.0;
            if (std::hypot(x - sx, y - sy) <= 30.0f && std::min({r, g, b}) >= 230) ++white;
        }
    EXPECT_GE(white, 50);
    EXPECT_GE(upper / (kW * kH / 2), 120.0);
}

TEST_F(SceneGoldenTest, AMostlyCloudyMorning) { shoot("clouds", 10u * 3600u * 1000u); }
