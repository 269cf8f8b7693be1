// The sample terrain cover: the first field of trees of the ring around Nellis seen from 40 m
// above the ground 450 m south of it, looking north and a little down, drawn on the OpenGL
// device with the terrain under it and compared with a golden picture (VEXA_UPDATE_GOLDENS=1
// writes it afresh).
#include "Projects/Objects/OBJECTSLAYER/CLObjectsLayer.h"
#include "Projects/Objects/OBJECTSLAYER/CLTCoverMgr.h"
#include "Projects/Objects/OBJECTSLAYER/TERRAIN/CLTerrainCtm.h"
#include "GoldenPicture.h"
#include "RendererTestSupport.h"
#include "SceneFile.h"
#include "TerrainStream/StreamApi.h"
#include "tests/support/StreamSettle.h"
#include "platform/crt.h"

namespace {

// Size of the golden picture. The scene is drawn at twice this size, 640 x 480, and averaged down
// at the end of the test.
constexpr int kW = 320, kH = 240;

class CoverGoldenTest : public GoldenRendererTest {
protected:
    void SetUp() override {
        GoldenRendererTest::SetUp();
        // Cleared after the base set-up, so that no factory set before this point stays in force;
        // the test needs openTerrain to make a CLTerrainCtm, which it checks with a dynamic_cast.
        CLObjectsLayer::setTerrainFactory(nullptr);
    }
};

}  // namespace

TEST_F(CoverGoldenTest, TreesOfTheRingAroundNellis) {
    const std::string run = VEXA_RUN_DIR;
    const std::string objects = run + "/Resource/3DObjects";
    if (!std::filesystem::is_regular_file(objects + "/Cover/LasVegas.fld")) GTEST_SKIP() << "no sample cover at " << run;
    write("CTM_DB.ini", "[CTM0]\r\nName=LasVegas\r\nFile0=" + run + "/Resource/Terrain/LasVegas.ctm\r\nDEMFallback=" + run +
                            "/Resource/Terrain/LasVegas.dem\r\nTCoverIniFile=Cover\\LasVegas.ini\r\n");
    ASSERT_TRUE(startRenderer("[Render]\r\nWriteLog=1\r\n3DObjectsDir=" + objects + "\r\n[Cheat]\r\nKatmamamya=1\r\n"));
    plat::surf::Surface* back = api->getBackBuffer();
    if (!back || !back->gpu()) GTEST_SKIP() << "no OpenGL 3.3 context on this machine";
    // The cover's directions and the fields' starts are draws of the one generator.
    plat::crt::srand(1);
    ASSERT_TRUE(api->openTerrain("LasVegas")) << read("error.c");
    CLObjectsLayer* layer = api->objectsLayer();
    CLTCoverMgr* cover = layer->coverManager();
    ASSERT_NE(cover, nullptr) << read("error.c");
    ASSERT_EQ(cover->typeCount(), 3);
    // The first field of group 0 in the order of the list. The camera is placed relative to it, so
    // another sample file moves the view as well.
    const CoverField* field = nullptr;
    for (const CoverField& f : cover->fields())
        if (f.group == 0 && !field) field = &f;
    ASSERT_NE(field, nullptr);
    const float fx = field->x, fz = field->z;

    const int scene = api->createScene();
    api->setSceneViewport(scene, 0, 0, 2 * kW, 2 * kH);
    api->setSceneFov(scene, 50.0f);
    // Noon in milliseconds, a fixed time that keeps the picture independent of the clock.
    api->setTime(12u * 3600u * 1000u);
    layer->setClearTarget(true);
    CLTerrainCtm* terrain = dynamic_cast<CLTerrainCtm*>(layer->terrain());
    ASSERT_NE(terrain, nullptr);
    int drawn = 0;
    auto frame = [&] {
        api->beginFrame();
        // The ground height is asked for again in each frame, since the terrain may still be
        // streaming in and the camera stands 40 m above it.
        const float ground = api->getTerrainHeight(fx, fz - 450.0f);
        api->setSceneCamera(scene, fx, fz - 450.0f, ground + 40.0f, -4.0f, 0.0f, 0.0f);
        api->selectScene(scene);
        layer->setDepthRange(1.0f, layer->farDistance());
        layer->beginScene();
        terrain->render();
        // The cover is updated after the camera is set and before it is drawn, because update
        // builds the fields' instances around the camera and draw sends them.
        cover->update();
        cover->draw();
        drawn = cover->instancesDrawn();
        layer->flushScene();
        api->endFrame();
    };
    framesUntilStreamed(frame);
    // One more frame after streaming has settled; both the instance count and the picture read
    // back below come from this one.
    frame();
    EXPECT_GT(drawn, 20);

    int w = 0, h = 0;
    std::vector<uint32_t> screen;
    ASSERT_TRUE(scenefile::readBackBuffer(*api, w, h, screen));
    std::vector<uint32_t> actual(size_t(kW) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // Averages the 2 x 2 screen pixels behind one golden pixel: k = 0 to 3 visits (0,0),
            // (1,0), (0,1) and (1,1). The row stride is the screen's own width w.
            uint32_t sum[3] = {0, 0, 0};
            for (int k = 0; k < 4; ++k) {
                const uint32_t p = screen[size_t(2 * y + k / 2) * size_t(w) + size_t(2 * x + k % 2)];
                for (int c = 0; c < 3; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
            }
            // Adding 2 before dividing by 4 rounds to nearest, so a sum of 10 gives 3 and not 2.
            // The top byte stays 0.
            actual[size_t(y) * kW + x] = (sum[0] + 2) / 4 | ((sum[1] + 2) / 4) << 8 | ((sum[2] + 2) / 4) << 16;
        }
    expectMatchesGolden(std::string(VEXA_TEST_DATA) + "/renderer/golden/cover.png", buildDir + "/cover.actual.png", kW, kH,
                        actual);
}
