// The default terrain without a streamed database: flat ground at height 0, plain pivots, the
// ground footprint drawn as one fan, and the kind choice of a terrain name.
#include <algorithm>

#include "ImageWriter.h"
#include "Projects/Objects/OBJECTSLAYER/CLDeviceCamera.h"
#include "Projects/Objects/OBJECTSLAYER/TERRAIN/CLTerrainCtm.h"
#include "Projects/Objects/OBJECTSLAYER/TERRAIN/CLTerrainWW.h"
#include "RendererTestSupport.h"
#include "platform/fs.h"

namespace {

// Starts the renderer with no database list and checks the terrain it then makes, both through the
// renderer's own calls and on the terrain object itself. Each test first calls start(), which
// writes the ground bitmap and only then brings the renderer up. Drawing is judged from the
// recorded text of the device's calls: a test clears the record, renders once and counts the fans.
// Settings reach the terrain through the global theRenderOptions, so a test sets an option there
// before the call that takes it up.
class FlatTerrainTest : public RendererTest {
protected:
    void SetUp() override {
        RendererTest::SetUp();
        CLObjectsLayer::setTerrainFactory(nullptr);  // the program's own terrain
    }
    // The directory and bitmap must exist before startRenderer, whose ini text names that
    // directory for 3D objects. The 64 pixels all hold palette index 1, so the ground is one plain
    // colour.
    bool start() {
        plat::fs::makeDirs(path("objects"));
        imggen::IndexedImage ground;
        ground.width = ground.height = 8;
        ground.palette[1] = {120, 110, 70};
        ground.pixels.assign(64, 1);
        write("objects/Terrain.bmp", imggen::encodeBmp8(ground));
        return startRenderer("[Render]\r\nWriteLog=1\r\n3DObjectsDir=objects\r\n[Cheat]\r\nKatmamamya=1\r\n");
    }
    // Gives null when the layer's terrain is of another class, so a test asserts on it once before
    // relying on it. It is looked up afresh on each call because openTerrain can replace the
    // object.
    CLTerrainCtm* terrain() { return dynamic_cast<CLTerrainCtm*>(api->objectsLayer()->terrain()); }
    // Matches the start of each recorded line only, so the vertices or counts that follow do not
    // matter. Fans of another vertex format are left out.
    int fans() {
        const auto& r = plat::d3d::recorded();
        return int(std::count_if(r.begin(), r.end(), [](const std::string& l) {
            return l.rfind("draw TRIANGLEFAN fvf=0x1E2", 0) == 0;
        }));
    }
};

}  // namespace

TEST_F(FlatTerrainTest, WithoutStreamingTheGroundIsFlat) {
    ASSERT_TRUE(start());
    ASSERT_NE(terrain(), nullptr);
    EXPECT_TRUE(terrain()->isFlat());
    EXPECT_NE(terrain()->flatTexture(), nullptr);
    // No database list here: the library does not start and the terrain stays flat.
    EXPECT_NE(read("error.c").find("init streaming failed:\n"), std::string::npos);
    EXPECT_EQ(terrain()->noiseTexture(), nullptr);

    // Pivots are counted.
    const int a = api->createScene(), b = api->createScene();
    ASSERT_GE(b, 0);
    EXPECT_EQ(api->scene(b).pivot, api->scene(a).pivot + 1);

    EXPECT_EQ(api->getTerrainHeight(12345.0f, 678.0f), 0.0f);
    // The outputs start at 5, a value no expectation has, so a call that returned true without
    // writing them would fail here.
    float h = 5, nx = 5, ny = 5, nz = 5;
    EXPECT_TRUE(api->getTerrainInfo(1000.0f, 2000.0f, 1, h, nx, ny, nz));
    EXPECT_EQ(h, 0.0f);
    EXPECT_EQ(nx, 0.0f);
    EXPECT_EQ(ny, 0.0f);
    EXPECT_EQ(nz, 1.0f);
    float w = 0, d = 0;
    // The two calls differ in their result though not in the size: the layer answers false but
    // still fills in the width, while the renderer's call answers true.
    EXPECT_FALSE(api->objectsLayer()->getTerrainExtent(w, d));
    EXPECT_EQ(w, 500000.0f);
    EXPECT_TRUE(api->getTerrainExtent(w, d));
    EXPECT_EQ(d, 500000.0f);
    float hx = 0, hz = 0, hy = 0;
    // The height expected back is that of the line's second end, -50, and not the ground's 0.
    EXPECT_TRUE(api->intersectTerrain(0, 0, 100, 3000, 4000, -50, &hx, &hz, &hy));
    EXPECT_EQ(hy, -50.0f);
    EXPECT_EQ(terrain()->getCTMIndex(), -1);
    EXPECT_EQ(terrain()->setCTM("LasVegas"), -1);
}

TEST_F(FlatTerrainTest, ATileNameBringsTheTileTerrainAndFourLettersDoNot) {
    ASSERT_TRUE(start());
    const int s = api->createScene();
    // The number is kept, not read again later, so that the failed open can be shown to leave the
    // scene on the same pivot.
    const int pivot = api->scene(s).pivot;
    // Four letters are not a tile name: the streamed terrain is asked, and answers flat.
    CLTerrain* before = api->objectsLayer()->terrain();
    EXPECT_FALSE(api->openTerrain("TILE"));
    EXPECT_EQ(api->objectsLayer()->terrain(), before);
    EXPECT_EQ(api->scene(s).pivot, pivot);
    // A tile database the library does not list: the tile terrain is made all the same and
    // stays, drawing flat, with the scenes on pivots of its own.
    EXPECT_FALSE(api->openTerrain("tile_desert"));
    EXPECT_NE(dynamic_cast<CLTerrainWW*>(api->objectsLayer()->terrain()), nullptr);
    EXPECT_TRUE(api->objectsLayer()->tileTerrain());
    EXPECT_EQ(read("error.c").find("openTerrain: no terrain of the kind"), std::string::npos);
}

// Covers a view tilted down, one almost straight down and one tilted up. With the camera at 150
// above flat ground, the upward view at 30 degrees has no ground in it and must draw nothing.
TEST_F(FlatTerrainTest, TheFootprintOfTheViewIsOneFan) {
    ASSERT_TRUE(start());
    const int s = api->createScene();
    api->setSceneViewport(s, 0, 0, 640, 480);
    api->setSceneFov(s, 40.0f);
    struct Case {
        float pitch;
        int fans;
    } cases[] = {{-30.0f, 1}, {-89.0f, 1}, {30.0f, 0}};
    for (const Case& c : cases) {
        api->setSceneCamera(s, 25000.0f, 31000.0f, 150.0f, c.pitch, 40.0f, 0.0f);
        ASSERT_TRUE(api->selectScene(s));
        // Cleared after the scene is selected, so that only what render() itself draws is counted.
        plat::d3d::clearRecorded();
        api->objectsLayer()->terrain()->render();
        EXPECT_EQ(fans(), c.fans) << "pitch " << c.pitch << "\n" << plat::d3d::recordedText();
    }
    // A blended terrain lays the noise over the ground in a second pass.
    std::string noise = "Noise.tga";
    imggen::ArgbImage grain;
    grain.width = grain.height = 8;
    grain.pixels.assign(64, 0x80808080u);
    write("objects/Noise.tga", imggen::encodeTga32(grain));
    // The noise file was written after the renderer started, so the terrain has to be initialised
    // again to pick it up.
    ASSERT_TRUE(terrain()->initTerrain());
    ASSERT_NE(terrain()->noiseTexture(), nullptr);
    theRenderOptions.terrainBlend = 1;
    // The loop ended with the camera looking up, which draws no fan; it is turned down again so
    // that both passes have ground to cover.
    api->setSceneCamera(s, 25000.0f, 31000.0f, 150.0f, -30.0f, 40.0f, 0.0f);
    plat::d3d::clearRecorded();
    terrain()->render();
    EXPECT_EQ(fans(), 2);
    // The option is global and would otherwise stay set for whatever runs next in this process.
    theRenderOptions.terrainBlend = 0;
}

TEST_F(FlatTerrainTest, DetailSettingsFollowTheViewport) {
    ASSERT_TRUE(start());
    const int s = api->createScene();
    ASSERT_TRUE(api->selectScene(s));
    // Above the top level on purpose: setting the viewport is expected to bring the option itself
    // down to 6, not just the terrain's copy of it.
    theRenderOptions.terrainRangeLevel = 9;
    struct Case {
        int width;
        float fade, lod;
        int mesh;
        int rect[4];
    } cases[] = {
        {640, 5400.0f, 0.9f, 5, {-40, -80, 680, 620}},
        {160, 500.0f, 0.5f, 2, {-10, -20, 170, 515}},
        {300, 500.0f, 0.5f, 3, {-18, -37, 318, 545}},
    };
    // The rectangles overhang the viewport by shares of its width, cut to whole pixels: a
    // sixteenth at the left and right, an eighth at the top and 7/32 at the bottom. Width 300
    // gives 18, 37 and 65, hence -18, -37, 318 and 480 + 65 = 545.
    for (const Case& c : cases) {
        api->setSceneViewport(s, 0, 0, c.width, 480);
        CLTerrainCtm* t = terrain();
        EXPECT_EQ(theRenderOptions.terrainRangeLevel, 6);
        EXPECT_EQ(t->maxImageLevel(), 6);
        EXPECT_FLOAT_EQ(t->fadeDistance(), c.fade) << c.width;
        EXPECT_FLOAT_EQ(t->lodFactor(), c.lod) << c.width;
        EXPECT_EQ(t->maxMeshLevel(), c.mesh) << c.width;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(t->screenRect()[i], c.rect[i]) << c.width << " " << i;
    }
    // The terrain's colour is read only after applyTerrainColor, which carries the options over.
    // Monochrome gives a fixed green; with it off again, the ground colour comes through
    // unchanged.
    theRenderOptions.monochrome = 1;
    terrain()->applyTerrainColor();
    EXPECT_EQ(terrain()->terrainColour(), 0xFF00B400u);
    theRenderOptions.monochrome = 0;
    theRenderOptions.groundColour = 0xFF806040u;
    terrain()->applyTerrainColor();
    EXPECT_EQ(terrain()->terrainColour(), 0xFF806040u);
}
