// The sample F16 drawn by the renderer on the OpenGL device (Mesa's software rasteriser, no
// display) through the scene, camera and frame drawing, compared with a golden picture. A
// failure writes the actual picture beside the test; VEXA_UPDATE_GOLDENS=1 writes it afresh.
#include <cmath>
#include <cstring>

#include "ImageWriter.h"
#include "ModelWriter.h"
#include "Projects/Objects/OBJECTSLAYER/CLClumps.h"
#include "Projects/Objects/OBJECTSLAYER/CLDeviceCamera.h"
#include "GoldenPicture.h"
#include "RendererTestSupport.h"
#include "platform/fs.h"
#include "platform/video/png.h"

namespace {

constexpr int kW = 256, kH = 192;

using FrameGoldenTest = GoldenRendererTest;

std::vector<uint32_t> readBack(plat::surf::Surface& s) {
    std::vector<uint32_t> px(size_t(kW) * kH);
    plat::surf::LockInfo li;
    EXPECT_EQ(s.lock(li, plat::surf::DDLOCK_WAIT | plat::surf::DDLOCK_READONLY), plat::surf::DD_OK);
    const plat::surf::PixelFormat& f = s.desc().format;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint32_t raw = 0;
            std::memcpy(&raw, li.pixels + size_t(y) * li.pitch + size_t(x) * size_t(f.bits / 8), size_t(f.bits / 8));
            px[size_t(y) * kW + x] = plat::surf::unpackColour(f, raw) & 0xFFFFFF;
        }
    s.unlock();
    return px;
}

}  // namespace

TEST_F(FrameGoldenTest, TheF16SampleFrame) {
    std::string mdl, error;
    ASSERT_TRUE(plat::fs::readFile(std::string(VEXA_SOURCE_DIR) + "/data/models/jet.mdl", mdl));
    std::vector<p3dgen::Model> models;
    ASSERT_TRUE(p3dgen::parseDescription(mdl, models, error)) << error;
    plat::fs::makeDirs(path("models/Aircraft/F16"));
    write("models/Aircraft/F16/F16.p3d", p3dgen::writeText(models.at(0)));
    // Grey panels with dark seams and a blue band: enough to see where the texture lies.
    imggen::IndexedImage skin;
    skin.width = skin.height = 64;
    skin.palette[1] = {200, 205, 210};
    skin.palette[2] = {90, 95, 100};
    skin.palette[3] = {60, 90, 170};
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            skin.pixels.push_back(uint8_t(x % 16 == 0 || y % 16 == 0 ? 2 : (y >= 40 && y < 48 ? 3 : 1)));
    write("models/Aircraft/F16/jet.bmp", imggen::encodeBmp8(skin));
    ASSERT_TRUE(startRenderer("[Render]\r\nWriteLog=1\r\n3DObjectsDir=models\r\n[Cheat]\r\nKatmamamya=1\r\n"));
    plat::surf::Surface* back = api->getBackBuffer();
    ASSERT_NE(back, nullptr);
    if (!back->gpu()) GTEST_SKIP() << "no OpenGL 3.3 context on this machine";

    int nodes = 0;
    NodeTableEntry table[200];
    ModelFrame* f16 = api->create3DFrame("Aircraft\\F16\\", "F16.p3d", 0, &nodes, table, 1.0f);
    ASSERT_NE(f16, nullptr);
    EXPECT_EQ(nodes, 73);  // the jet's named parts, its seat marker and refuelling point among them
    int textured = 0;  // the skin loaded from beside the model
    for (const FrameGroup& g : f16->groups) textured += g.texture != nullptr;
    EXPECT_EQ(textured, 5) << read("error.c");

    const int scene = api->createScene();
    ASSERT_GE(scene, 0);
    api->setSceneViewport(scene, 0, 0, kW, kH);
    api->setSceneFov(scene, 40.0f);
    // Ahead and to the left of the aircraft, looking south-east and a little down.
    api->setSceneCamera(scene, -16.0f, 14.0f, 108.0f, -18.0f, 130.0f, 0.0f);
    api->setTime(12u * 3600u * 1000u);
    CLObjectsLayer* layer = api->objectsLayer();
    layer->setClearTarget(true);
    ASSERT_TRUE(api->selectScene(scene));
    layer->setDepthRange(1.0f, 5000.0f);
    ASSERT_TRUE(layer->beginScene());

    DisplayObject o;
    o.kind = 1;
    o.object = f16;
    o.x = 0, o.y = 0, o.z = 100;
    o.heading = 0.3f;
    o.depth = 20.0f;
    ASSERT_TRUE(layer->camera()->setObjectWorldTransform(o, true, layer->worldOffset));
    ASSERT_TRUE(layer->clumps()->drawFrame(o));
    layer->flushScene();

    const std::vector<uint32_t> actual = readBack(*back);
    expectMatchesGolden(std::string(VEXA_TEST_DATA) + "/renderer/golden/f16.png", buildDir + "/f16.actual.png", kW, kH,
                        actual);
    size_t lit = 0;
    for (uint32_t px : actual) lit += px != actual[0];
    // The aircraft covers a good part of the picture.
    EXPECT_GT(lit, actual.size() / 10);
    if (HasFailure()) plat::png::write(buildDir + "/f16.actual.png", kW, kH, actual);
}
