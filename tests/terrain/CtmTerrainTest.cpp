// The streamed terrain over the sample database on the recording device: the start of the
// library, the database list's messages, opening, pivots, heights, the segment test and the
// horizon profile.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "CtmWriter.h"
#include "Projects/Objects/OBJECTSLAYER/CLDeviceCamera.h"
#include "Projects/Objects/OBJECTSLAYER/TERRAIN/CLTerrainCtm.h"
#include "Projects/Objects/OBJECTSLAYER/TERRAIN/TerrainMesh.h"
#include "RendererTestSupport.h"
#include "TerrainDescription.h"
#include "TerrainStream/StreamApi.h"
#include "platform/fs.h"

namespace {

// Loaded on first use and then shared by the tests through one read-only object. A load failure is
// reported with ADD_FAILURE because the ASSERT macros need a void function; the caller still gets
// the description, in whatever state the loader left it.
const TerrainDescription& sample() {
    static const TerrainDescription t = [] {
        TerrainDescription d;
        std::string error;
        if (!loadTerrainDescription(std::string(VEXA_SOURCE_DIR) + "/data/terrain/LasVegas.terrain", d, error))
            ADD_FAILURE() << error;
        return d;
    }();
    return t;
}

// The sample's CTM file, built once.
const CtmFile& sampleCtm() {
    // Built from sample() on first use and kept for the run, so the tests write the same contents
    // again and again without repeating the generation.
    static const CtmFile f = [] {
        CtmFile c;
        std::string error;
        if (!buildTerrainCtm(sample(), c, error)) ADD_FAILURE() << error;
        return c;
    }();
    return f;
}

// Fixture for tests that open a terrain database in a running renderer. A test first puts the
// files in place with writeSample(), then calls start(), and then opens the database through
// setCTM() or api->openTerrain().
class CtmTerrainTest : public RendererTest {
protected:
    void SetUp() override {
        RendererTest::SetUp();
        CLObjectsLayer::setTerrainFactory(nullptr);  // the program's own terrain
    }
    // The sample below the test folder, with a fallback map of the given grid (same blocks).
    void writeSample(int fallbackBlocks = 256, const std::string& extraDatabases = "") {
        plat::fs::makeDirs(path("Resource/Terrain"));
        std::string error;
        ASSERT_TRUE(writeCtm(sampleCtm(), path("Resource/Terrain/LasVegas.ctm"), error)) << error;
        TerrainDescription d = sample();
        // The grid shrinks while the block stays at 1024 m, so the map covers less ground than the
        // database: 256 blocks give 262144 m a side, 128 give 131072 m. The open compares the two
        // sizes.
        d.fallbackW = d.fallbackH = fallbackBlocks;
        d.fallbackBlock = 1024;
        write("Resource/Terrain/LasVegas.dem", fallbackHeightMap(d));
        // The list names its files with backslashes although they were written with forward
        // slashes, so opening them also depends on the path conversion. Additional sections follow
        // CTM0 and therefore get the higher indexes.
        write("CTM_DB.ini",
              "[CTM0]\r\nName=LasVegas\r\nFile0=Resource\\Terrain\\LasVegas.ctm\r\n"
              "DEMFallback=Resource\\Terrain\\LasVegas.dem\r\n" +
                  extraDatabases);
    }
    // StreamDEM=1 takes heights from the streamed elevation blocks, 0 from the fallback map alone.
    // The setting is part of the start text, so a test that needs both has to reset api and start
    // again.
    bool start(int streamDem = 1) {
        return startRenderer("[Render]\r\nWriteLog=1\r\n[Cheat]\r\nKatmamamya=1\r\n[Terrain]\r\nStreamDEM=" +
                             std::to_string(streamDem) + "\r\n");
    }
    // Asked from api on each call, so no pointer outlives a restart. The cast gives null when the
    // layer holds another kind of terrain, or none.
    CLTerrainCtm* terrain() { return dynamic_cast<CLTerrainCtm*>(api->objectsLayer()->terrain()); }
    // Searches the whole log, so a line written by an earlier step also matches. A test that needs
    // to see what one call added has to compare the log before and after it.
    bool logged(const std::string& text) { return read("error.c").find(text) != std::string::npos; }
    // Frames around (x, z) until the elevation block there has arrived (at most 5 s).
    void streamTo(float x, float z) {
        // Uses a scene of its own, as loading follows a camera. The ASSERTs here leave this helper
        // alone: after a failure the calling test runs on, already marked as failed.
        const int scene = api->createScene();
        ASSERT_TRUE(api->selectScene(scene));
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            // The camera is set again in each pass, and the request below starts out fresh, so a
            // pointer from an earlier pass cannot end the loop.
            api->setSceneCamera(scene, x, z, 1500, -10, 0, 0);
            BlockRequest r;
            r.x = x, r.z = z;
            // A result of 0 means that the request itself was in order, not that data is there:
            // the block pointer stays null until the elevation has arrived, so the loop tests that
            // pointer.
            ASSERT_EQ(streamGetBlocksData(1, 1, &r, false), 0) << streamGetLastError();
            if (r.block) return;
            ASSERT_TRUE(api->endFrame());
            ASSERT_LT(std::chrono::steady_clock::now(), end) << "no elevation block within 5 s";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

}  // namespace

// Walks one database through its life: listed but not open, an unknown name, the open, a second
// open of the same name, and pivots taken and released.
TEST_F(CtmTerrainTest, TheSampleOpensByNameOnce) {
    writeSample();
    ASSERT_TRUE(start());
    ASSERT_NE(terrain(), nullptr);
    ASSERT_TRUE(terrain()->isStreaming()) << read("error.c");
    EXPECT_FALSE(terrain()->isFlat());
    ASSERT_EQ(terrain()->databaseNames(), std::vector<std::string>{"LasVegas"});
    EXPECT_GE(terrain()->mapPivot(), 0);

    // An unknown name answers -1 and opens nothing, although the list itself was read correctly.
    EXPECT_EQ(terrain()->setCTM("Nowhere"), -1);
    EXPECT_TRUE(logged("setCTM failed: CTM \"Nowhere\" not listed in CTM file"));
    EXPECT_FALSE(terrain()->isLoaded());

    ASSERT_TRUE(api->openTerrain("LasVegas")) << read("error.c");
    EXPECT_TRUE(terrain()->isLoaded());
    EXPECT_EQ(terrain()->getCTMIndex(), 0);
    EXPECT_EQ(terrain()->blockSize(), 1024);
    EXPECT_FLOAT_EQ(terrain()->baseResolution(), 1.0f);
    // Vertices number a 9 x 9 grid row by row from the north-west corner, 1024 / 8 = 128 m apart.
    // Vertex 80 is row 8, column 8, so 1024 east and 1024 south; vertex 10 is row 1, column 1.
    // South is negative z.
    EXPECT_EQ(terrain()->vertexOffset(80)[0], 1024);
    EXPECT_EQ(terrain()->vertexOffset(80)[1], -1024);
    EXPECT_EQ(terrain()->vertexOffset(10)[0], 128);
    EXPECT_EQ(terrain()->vertexOffset(10)[1], -128);
    float w = 0, h = 0;
    EXPECT_TRUE(terrain()->getExtent(&w, &h));
    // 256 blocks of 1024 m make 262144 m on either axis.
    EXPECT_EQ(w, 262144.0f);
    EXPECT_EQ(h, 262144.0f);
    EXPECT_EQ(terrain()->getLowestHeight(), terrain()->fallbackMap().lowestHeight());
    EXPECT_GT(terrain()->highestHeight(), 1000.0f);

    // The open name answers its index without opening again: the stream keeps its pivots and
    // nothing more is logged than the one line.
    const std::string before = read("error.c");
    // The name is compared without regard to case and the answer is the index, 0 here. The log
    // line repeats the name as the caller spelled it.
    EXPECT_EQ(terrain()->setCTM("lasvegas"), 0);
    EXPECT_TRUE(logged("setCTM: CTM lasvegas already loaded. Nothing to do."));
    const std::string added = read("error.c").substr(before.size());
    EXPECT_EQ(std::count(added.begin(), added.end(), '\n'), 1) << added;
    EXPECT_TRUE(terrain()->isLoaded());

    // Pivots come from the library; the camera block is the camera's, in whole blocks.
    const int s = api->createScene();
    ASSERT_GE(api->scene(s).pivot, 0);
    ASSERT_TRUE(api->selectScene(s));
    api->setSceneCamera(s, 110000, 115000, 1200, -10, 0, 0);
    // 110000 / 1024 is 107.4 and 115000 / 1024 is 112.3. Both are cut down to whole blocks and
    // returned in metres, 109568 and 114688.
    EXPECT_EQ(terrain()->cameraBlock()[0], 107 * 1024);
    EXPECT_EQ(terrain()->cameraBlock()[1], 112 * 1024);
    EXPECT_TRUE(api->beginFrame());
    EXPECT_TRUE(api->endFrame());
    float pending = -1;
    EXPECT_TRUE(terrain()->getPendingLoad(&pending));
    EXPECT_GE(pending, 0.0f);
    // A pivot can be released once; the same ID is invalid afterwards, which the second call must
    // report instead of releasing again.
    EXPECT_TRUE(terrain()->releasePivot(api->scene(s).pivot));
    EXPECT_FALSE(terrain()->releasePivot(api->scene(s).pivot));
    EXPECT_TRUE(logged("releasePivot failed - invalid pivot ID"));
}

// A new screen mode rebuilds the device: the library lets its textures go and takes them
// again, and the open database goes on answering.
TEST_F(CtmTerrainTest, TheDeviceIsRebuiltUnderAnOpenDatabase) {
    writeSample();
    ASSERT_TRUE(start());
    ASSERT_TRUE(api->openTerrain("LasVegas")) << read("error.c");
    // An elevation block has arrived and an image has been requested before the mode changes, so
    // the rebuild meets a stream that is in use and not one freshly opened.
    streamTo(110000, 115000);
    BlockRequest image;
    image.x = 110000, image.z = 115000, image.quality = 5;
    ASSERT_EQ(streamGetBlocksData(0, 1, &image, true), 0) << streamGetLastError();
    ASSERT_TRUE(api->switchScreenMode(800, 600, 16, false)) << read("error.c");
    EXPECT_TRUE(terrain()->isLoaded());
    EXPECT_FALSE(logged("TerrainCtmStream")) << read("error.c");
    for (int i = 0; i < 3; ++i) {
        image.x = 110000, image.z = 115000, image.quality = 5;
        ASSERT_EQ(streamGetBlocksData(0, 1, &image, true), 0) << streamGetLastError();
        api->endFrame();
    }
    // The point lies on a 600 m pad, so a height of 0 here would mean that the database no longer
    // answers.
    EXPECT_NEAR(api->getTerrainHeight(110000, 115000), 600.0f, 0.5f);
}

TEST_F(CtmTerrainTest, AFallbackMapThatDoesNotFitFailsTheOpen) {
    writeSample(128);
    ASSERT_TRUE(start());
    EXPECT_EQ(terrain()->setCTM("LasVegas"), -1);
    EXPECT_TRUE(logged("CTM size error: Fallback = 131072x131072, DEM = 262144x262144")) << read("error.c");
    EXPECT_TRUE(logged("setCTM failed: CTM \"LasVegas\" loading error."));
    // Five bytes are less than the map's 12-byte header, so this open fails while reading the map,
    // before there is a size to compare.
    write("Resource/Terrain/LasVegas.dem", "short");
    EXPECT_EQ(terrain()->setCTM("LasVegas"), -1);
    EXPECT_TRUE(logged("initHeightMapFallback failed."));
    EXPECT_FALSE(terrain()->isLoaded());
    EXPECT_EQ(api->getTerrainHeight(110000, 115000), 0.0f) << "a failed open answers flat";
    float w = 0, h = 0;
    EXPECT_FALSE(terrain()->getExtent(&w, &h));
    // The call returns false and still writes a default extent, so a caller that ignores the
    // result gets 500000 m and not its own old value.
    EXPECT_EQ(w, 500000.0f);
    // A good map opens the same database afterwards.
    writeSample();
    // The two failed opens must leave nothing behind that blocks a later one: the same name opens
    // once its map is whole, without a restart.
    EXPECT_EQ(terrain()->setCTM("LasVegas"), 0) << read("error.c");
}

TEST_F(CtmTerrainTest, OnlyTheFirstSixteenDatabasesAreListed) {
    std::string more;
    // With CTM0 from writeSample() this makes twenty sections. Indexes 0 to 15 are kept, so
    // Extra15 is the last name listed and Extra16 the first one dropped.
    for (int i = 1; i < 20; ++i)
        more += "[CTM" + std::to_string(i) + "]\r\nName=Extra" + std::to_string(i) + "\r\nFile0=Resource\\Terrain\\LasVegas.ctm\r\n";
    writeSample(256, more);
    ASSERT_TRUE(start());
    ASSERT_EQ(terrain()->databaseNames().size(), 16u) << read("error.c");
    EXPECT_EQ(terrain()->databaseNames()[15], "Extra15");
    EXPECT_EQ(terrain()->setCTM("Extra16"), -1);
    EXPECT_TRUE(logged("setCTM failed: CTM \"Extra16\" not listed in CTM file"));
}

TEST_F(CtmTerrainTest, ThePadsAreSixHundredMetresStreamedOrNot) {
    for (int streamDem : {1, 0}) {
        writeSample();
        ASSERT_TRUE(start(streamDem));
        ASSERT_EQ(terrain()->setCTM("LasVegas"), 0) << read("error.c");
        EXPECT_EQ(terrain()->streamsElevation(), streamDem == 1);
        // The wait covers the first pad. The second lies about 61 km away and is not waited for;
        // its height must be 600 m whichever grid answers.
        if (streamDem) streamTo(110000, 115000);
        for (auto [x, z] : {std::pair{110000.0f, 115000.0f}, std::pair{160000.0f, 150000.0f}}) {
            // The normal starts with values that no unit vector has, so the check on c shows that
            // the call wrote it.
            float h = 0, a = 9, b = 9, c = 9;
            ASSERT_TRUE(terrain()->getHeight(x, z, &h, &a, &b, &c));
            EXPECT_NEAR(h, 600.0f, 0.5f) << streamDem;
            EXPECT_NEAR(c, 1.0f, 1e-4) << "flat ground points up";
            EXPECT_FLOAT_EQ(api->getTerrainHeight(x, z), h);
        }
        // Outside the terrain and with null normal pointers: height 0 only.
        float h = 5;
        // Ground outside the terrain is a valid answer, true with height 0, and not an error. The
        // next call shows that the far edge is outside too: x = 262144 belongs to no block.
        EXPECT_TRUE(terrain()->getHeight(-1.0f, 5000.0f, &h, nullptr, nullptr, nullptr));
        EXPECT_EQ(h, 0.0f);
        EXPECT_TRUE(terrain()->getHeight(262144.0f, 5000.0f, &h, nullptr, nullptr, nullptr));
        EXPECT_EQ(h, 0.0f);
        api.reset();
    }
}

// Without streamed elevations every height is the fallback map's two-triangle surface; with
// them it is the streamed grid's.
TEST_F(CtmTerrainTest, HeightsFollowTheFallbackGridOrTheStreamedGrid) {
    writeSample();
    ASSERT_TRUE(start(0));
    ASSERT_EQ(terrain()->setCTM("LasVegas"), 0) << read("error.c");
    const CLDemFallback& map = terrain()->fallbackMap();
    // A fixed seed gives the same hundred points on each run of a given C library, so a failure
    // can be repeated.
    srand(7);
    for (int i = 0; i < 100; ++i) {
        const float x = float(rand() % 262144) + 0.5f, z = float(rand() % 262144) + 0.25f;
        // The sample's own grid: corner heights of the generator at whole blocks.
        const int col = int(x) / 1024, row = int(z) / 1024;
        // The map's 257 rows run from the north while row counts from the south: a block's south
        // edge is map row 256 - row, its north edge one less. For row 0 these are 256 and 255. The
        // corners are in the order NW, NE, SW, SE that blockHeight() takes.
        float k[4] = {float(map.sample(256 - row - 1, col)), float(map.sample(256 - row - 1, col + 1)),
                      float(map.sample(256 - row, col)), float(map.sample(256 - row, col + 1))};
        // The map holds whole metres, so it may differ from the generator's height by the
        // rounding.
        EXPECT_NEAR(k[2], sample().height(col * 1024.0, row * 1024.0), 1.0) << col << " " << row;
        float want = 0;
        // Without a sub-block the corners alone decide the height. The z offset counts from the
        // block's north edge and so lies between -1024 and 0.
        blockHeight(nullptr, 0, 1024, k, x - float(col * 1024), z - float((row + 1) * 1024), want, nullptr);
        float h = 0;
        ASSERT_TRUE(terrain()->getHeight(x, z, &h, nullptr, nullptr, nullptr));
        EXPECT_NEAR(h, want, 1e-3) << x << " " << z;
    }
    api.reset();

    writeSample();
    ASSERT_TRUE(start(1));
    ASSERT_EQ(terrain()->setCTM("LasVegas"), 0) << read("error.c");
    // On the north-west hill's flank (its top bends towards the 2000 m ceiling), away from the
    // pads: the streamed 9 x 9 grid of 128 m.
    const float x = 52000 + 300, z = 60000 + 700;
    // Without this wait the height could still come from the fallback map, and the comparison with
    // the streamed grid would fail.
    streamTo(x, z);
    const int col = int(x) / 1024, row = int(z) / 1024;
    const std::string sub = elevationSubBlock(sample(), col * 1024.0, row * 1024.0, 1024.0);
    float corners[4] = {0, 0, 0, 0};
    float want = 0, h = 0, n[3];
    // The point is in column 51, row 59, at 76 m east and -740 m from the north edge. The corners
    // can stay zero because the sub-block supplies the heights.
    blockHeight(sub.data(), 6, 1024, corners, x - float(col * 1024), z - float((row + 1) * 1024), want, n);
    ASSERT_TRUE(terrain()->getHeight(x, z, &h, nullptr, nullptr, nullptr));
    EXPECT_NEAR(h, want, 1e-3);
    EXPECT_GT(std::fabs(h - terrain()->fallbackMap().heightAt(x, z)), 1.0f) << "the hill is finer than its corners";
}

TEST_F(CtmTerrainTest, SegmentsAreSampledInStepsOfTheirLength) {
    writeSample();
    ASSERT_TRUE(start(0));
    ASSERT_EQ(terrain()->setCTM("LasVegas"), 0) << read("error.c");
    float hx = 0, hz = 0, hy = 0;
    const float high = terrain()->highestHeight() + 1.0f;
    // True means clear, and the hit point is then the segment's end. No step is counted because
    // both ends lie above the highest ground.
    EXPECT_TRUE(terrain()->intersectSegment(1000, 1000, high, 200000, 200000, high + 5, &hx, &hz, &hy));
    EXPECT_EQ(terrain()->lastSegmentSteps(), 0) << "above the highest point: clear at once";
    EXPECT_EQ(hx, 200000.0f);
    EXPECT_EQ(hy, high + 5);
    // An end outside the terrain: clear at once as well.
    EXPECT_TRUE(terrain()->intersectSegment(1000, 1000, 0, -5, 1000, 0, &hx, &hz, &hy));
    EXPECT_EQ(terrain()->lastSegmentSteps(), 0);

    // 60 km at 650 m from the pad eastwards into rising ground: 1,000 steps of 60 m, hit on a step.
    EXPECT_FALSE(terrain()->intersectSegment(100000, 115000, 650, 160000, 115000, 650, &hx, &hz, &hy));
    const int hitStep = terrain()->lastSegmentSteps();
    EXPECT_GT(hitStep, 1);
    // The start point counts as step 1, so a hit on step n lies n - 1 steps along: step 201 would
    // be 100000 + 200 * 60 = 112000.
    EXPECT_NEAR(hx, 100000.0f + 60.0f * float(hitStep - 1), 0.5f);
    EXPECT_GT(hx, 110000.0f) << "the pad itself is below the segment";
    // The reported height is the ground's at the hit, not the segment's 650 m.
    EXPECT_FLOAT_EQ(hy, api->getTerrainHeight(hx, hz));
    EXPECT_LT(terrain()->fallbackMap().heightAt(hx - 60.0f, hz), 650.0f) << "the step before was clear";
    // Clear segments below the highest point walk every step: 60 km 1,000, 10 km 200.
    const float below = terrain()->highestHeight() - 0.5f;
    // Half a metre under the highest point is just low enough to miss the early exit, so the walk
    // runs its full length.
    EXPECT_TRUE(terrain()->intersectSegment(100000, 115000, below, 160000, 115000, below, &hx, &hz, &hy));
    EXPECT_EQ(terrain()->lastSegmentSteps(), 1000) << read("error.c");
    EXPECT_EQ(hx, 160000.0f);
    // The step length varies with the segment: 10 km in 200 steps is 50 m, against 60 m above.
    EXPECT_TRUE(terrain()->intersectSegment(105000, 115000, 650, 115000, 115000, 650, &hx, &hz, &hy));
    EXPECT_EQ(terrain()->lastSegmentSteps(), 200);
}

TEST_F(CtmTerrainTest, TheHorizonProfileLiesOnEverySecondVertex) {
    writeSample();
    ASSERT_TRUE(start(0));
    // Zeroed so that entries the call leaves alone can be recognised below. 200 entries hold a
    // profile of up to 100 points.
    plat::d3d::TLVertex strip[200] = {};
    EXPECT_EQ(terrain()->getHorizonProfile(strip), 0) << "no database open";
    ASSERT_EQ(terrain()->setCTM("LasVegas"), 0) << read("error.c");
    const int s = api->createScene();
    api->setSceneViewport(s, 0, 0, 640, 480);
    api->setSceneFov(s, 40.0f);
    ASSERT_TRUE(api->selectScene(s));
    api->setSceneCamera(s, 110000, 115000, 1200, 0, 0, 0);
    const CLDeviceCamera& cam = *api->objectsLayer()->camera();
    // The width of the view at the far distance, from the camera's focal factor. It is cut into
    // whole 1024 m blocks, one profile point for each.
    const float c = 1.6f / cam.focalFactor() * cam.farDistance();
    const int n = int(c / 1024.0f);
    ASSERT_GT(n, 0);
    // The result counts strip vertices, including the odd ones that are not filled in, hence twice
    // the number of points.
    ASSERT_EQ(terrain()->getHorizonProfile(strip), 2 * n);
    // Looking north, level: the points run west to east across the view at the horizon.
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(strip[2 * i + 1].sx, 0.0f) << "odd vertices are the caller's";
        if (i > 0) {
            EXPECT_GT(strip[2 * i].sx, strip[2 * i - 2].sx) << i;
        }
    }
    // 320 is the middle of the 640-pixel viewport, so the profile must reach to both sides of it.
    EXPECT_LT(strip[0].sx, 320.0f);
    EXPECT_GT(strip[2 * (n - 1)].sx, 320.0f);
}
