// The CTM terrain's drawing on the recording device: the top-view map's scale and its
// round trip between world and screen, what is drawn without a database, and the blocks a
// streamed frame chooses and draws over a small generated database.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "CtmWriter.h"
#include "ImageWriter.h"
#include "Projects/Objects/OBJECTSLAYER/CLDeviceCamera.h"
#include "Projects/Objects/OBJECTSLAYER/TERRAIN/CLTerrainCtm.h"
#include "Projects/Objects/OBJECTSLAYER/TERRAIN/TerrainMesh.h"
#include "RendererTestSupport.h"
#include "TerrainDescription.h"
#include "TerrainStream/StreamApi.h"
#include "tests/support/StreamSettle.h"
#include "platform/fs.h"
#include "platform/video/recording.h"

namespace {

class TerrainDrawTest : public RendererTest {
protected:
    void SetUp() override {
        RendererTest::SetUp();
        CLObjectsLayer::setTerrainFactory(nullptr);  // the program's own terrain
    }
    CLTerrainCtm* terrain() { return dynamic_cast<CLTerrainCtm*>(api->objectsLayer()->terrain()); }
    bool logged(const std::string& text) { return read("error.c").find(text) != std::string::npos; }
};

}  // namespace

TEST_F(TerrainDrawTest, TheMapScaleAndItsRoundTrip) {
    ASSERT_TRUE(startRenderer());
    CLTerrainCtm* t = terrain();
    ASSERT_NE(t, nullptr);
    const int rect[4] = {100, 50, 500, 350}, offset[2] = {7, -3};
    t->updateMapParameters(120000.0f, 90000.0f, rect, offset, 50.0f, 0.0f);
    EXPECT_TRUE(logged("updateMapParameters: Wrong map rangeXMeters: 50.000000"));
    EXPECT_EQ(t->mapState().rangeXMeters, 100.0f);
    EXPECT_FLOAT_EQ(t->mapState().metresPerUnit, 0.25f);
    EXPECT_EQ(t->mapState().screenCentreX, 307);
    EXPECT_EQ(t->mapState().screenCentreY, 197);
    short sx = 0, sy = 0;
    // 10 m east and 10 m north of the centre: 40 units right and 40 up.
    ASSERT_TRUE(t->worldToMap(120010.0f, 90010.0f, &sx, &sy));
    EXPECT_EQ(sx, 347);
    EXPECT_EQ(sy, 157);

    struct Case {
        float range, rotation, x, z;
    } cases[] = {
        {40000.0f, 0.0f, 131234.5f, 84321.25f},
        {40000.0f, 0.7f, 131234.5f, 84321.25f},
        {250000.0f, -2.5f, 20000.0f, 200000.0f},
        {100.0f, 3.1f, 120010.0f, 89970.0f},
    };
    for (const Case& c : cases) {
        t->updateMapParameters(120000.0f, 90000.0f, rect, offset, c.range, c.rotation);
        ASSERT_TRUE(t->worldToMap(c.x, c.z, &sx, &sy));
        float x = 0, z = 0;
        ASSERT_TRUE(t->mapToWorld(sx, sy, &x, &z));
        // The screen point is truncated to whole units: the way back lands within one unit's diagonal.
        const float unit = t->mapState().metresPerUnit * 1.4143f;
        EXPECT_LE(std::hypot(x - c.x, z - c.z), unit) << c.range << " " << c.rotation;
    }
    // Far outside the 16-bit screen the answer stays at its edge.
    t->updateMapParameters(0.0f, 0.0f, rect, offset, 100.0f, 0.0f);
    ASSERT_TRUE(t->worldToMap(1.0e6f, -1.0e6f, &sx, &sy));
    EXPECT_EQ(sx, 32767);
    EXPECT_EQ(sy, 32767);
}

TEST_F(TerrainDrawTest, WithoutADatabaseTheMapIsFilled) {
    ASSERT_TRUE(startRenderer());
    CLTerrainCtm* t = terrain();
    ASSERT_NE(t, nullptr);
    ASSERT_FALSE(t->isLoaded());
    // The rectangle is held to the screen.
    const int rect[4] = {600, 400, 700, 520}, offset[2] = {0, 0};
    t->updateMapParameters(1000.0f, 1000.0f, rect, offset, 5000.0f, 0.0f);
    EXPECT_TRUE(api->renderMap(0xFFFFFFFFu, 0));
    plat::surf::Surface* back = api->getBackBuffer();
    ASSERT_NE(back, nullptr);
    plat::surf::LockInfo li;
    ASSERT_EQ(back->lock(li, plat::surf::DDLOCK_WAIT | plat::surf::DDLOCK_READONLY), plat::surf::DD_OK);
    const size_t bytes = size_t(back->desc().format.bits / 8);
    auto raw = [&](int x, int y) {
        uint32_t v = 0;
        std::memcpy(&v, li.pixels + size_t(y) * li.pitch + size_t(x) * bytes, bytes);
        return v;
    };
    EXPECT_EQ(raw(600, 400), 500u);
    EXPECT_EQ(raw(639, 479), 500u);
    EXPECT_NE(raw(599, 400), 500u);
    EXPECT_NE(raw(600, 399), 500u);
    back->unlock();
}

namespace {

// 16 x 16 blocks of 1024 m: ground images of one block each (quality 3) everywhere, of half a
// block (quality 2) over the 2 x 2 blocks south-west of (4096, 4096), and elevations of 128 m.
// A scale of 8 makes it the sample terrain's 8192 m blocks, the hill and the pad scaled alike.
std::string gridDescription(int scale) {
    const auto m = [scale](int metres) { return std::to_string(metres * scale); };
    return "name Grid\nfile Resource\\Terrain\\Grid.ctm\nversion 02.00\nbase 300\nmax 2000\nblend " + m(500) +
           "\nhill " + m(9000) + " " + m(9000) + " " + m(5000) + " 900\npad " + m(3000) + " " + m(3000) + " " + m(1500) +
           " 300\nband 1 elevation " + m(128) +
           " 1\nlayer Elevation0 0 0 128 128 0 8 4\nband 0 image " + std::to_string(scale) +
           " 0\nlayer Image6 6 0 16384 16384 0 128\nlayer Image3 3 0 16384 16384 0 128\n"
           "layer Image2 2 2048 4096 4096 2048 128\nfallback Resource\\Terrain\\Grid.dem 16 16 " + m(1024) + "\n";
}

// Each database is written once for the whole binary, its folder removed at exit.
const std::string& gridFolder(int scale = 1) {
    struct Folders : std::map<int, std::string> {
        ~Folders() {
            std::error_code ec;
            for (const auto& f : *this) std::filesystem::remove_all(f.second, ec);
        }
    };
    static Folders folders;
    auto it = folders.find(scale);
    if (it != folders.end()) return it->second;
    char tmpl[] = "/tmp/terrain_grid_XXXXXX";
    if (!::mkdtemp(tmpl)) {
        ADD_FAILURE() << "no folder for the grid database";
        static const std::string none = "/nonexistent";
        return none;
    }
    const std::string dir = tmpl;
    TerrainDescription t;
    std::string error;
    CtmFile f;
    if (!parseTerrainDescription(gridDescription(scale), t, error) || !buildTerrainCtm(t, f, error) ||
        !writeCtm(f, dir + "/Grid.ctm", error))
        ADD_FAILURE() << "grid database: " << error;
    std::ofstream(dir + "/Grid.dem", std::ios::binary) << fallbackHeightMap(t);
    return folders[scale] = dir;
}

class StreamedDrawTest : public TerrainDrawTest {
protected:
    bool open(int streamDem = 1, const std::string& render = "", int scale = 1) {
        const std::string& dir = gridFolder(scale);
        write("CTM_DB.ini", "[CTM0]\r\nName=Grid\r\nFile0=" + dir + "/Grid.ctm\r\nDEMFallback=" + dir + "/Grid.dem\r\n");
        if (!startRenderer("[Render]\r\nWriteLog=1\r\n" + render + "[Cheat]\r\nKatmamamya=1\r\n[Terrain]\r\nStreamDEM=" +
                           std::to_string(streamDem) + "\r\n"))
            return false;
        if (!api->openTerrain("Grid")) return false;
        scene_ = api->createScene();
        api->setSceneViewport(scene_, 0, 0, 640, 480);
        api->setSceneFov(scene_, 40.0f);
        return scene_ >= 0 && terrain() && terrain()->isLoaded();
    }
    // Pitch as the renderer interface takes it: negative looks down.
    void look(float x, float z, float y, float pitch, float heading, float far = 30000.0f) {
        api->setSceneCamera(scene_, x, z, y, pitch, heading, 0.0f);
        api->selectScene(scene_);
        api->objectsLayer()->setDepthRange(1.0f, far);
        x_ = x, z_ = z, y_ = y, pitch_ = pitch, heading_ = heading;
    }
    void frame() {
        api->beginFrame();
        api->setSceneCamera(scene_, x_, z_, y_, pitch_, heading_, 0.0f);
        plat::d3d::clearRecorded();
        terrain()->render();
        api->endFrame();
    }
    // Frames until the library has read what the view asked for.
    void settle() {
        framesUntilStreamed([this] { frame(); });
        frame();
    }
    int count(const std::string& prefix) const {
        const auto& r = plat::d3d::recorded();
        return int(std::count_if(r.begin(), r.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }
    int scene_ = -1;
    float x_ = 0, z_ = 0, y_ = 0, pitch_ = 0, heading_ = 0;
};

}  // namespace

TEST_F(StreamedDrawTest, TheRowWalkAndTheNearBlocks) {
    ASSERT_TRUE(open()) << read("error.c");
    CLTerrainCtm* t = terrain();
    look(6000.0f, 2500.0f, 800.0f, -10.0f, 0.0f);
    settle();
    const CLTerrainCtm::FrameStats& st = t->frameStats();
    ASSERT_EQ(st.nearBlocks, 9) << read("error.c");
    ASSERT_GT(t->drawCount(), 30);
    // The near blocks are the 3 x 3 round the camera's block, x slowest.
    for (int i = 0; i < 9; ++i) {
        const CLTerrainCtm::TerrainDrawEntry& e = t->drawEntry(i);
        EXPECT_EQ(e.originX, 5120 + (i / 3 - 1) * 1024) << i;
        EXPECT_EQ(e.originZ, 3072 + (i % 3 - 1) * 1024) << i;
        EXPECT_EQ(e.distance, 0.0f);
    }
    // Farther rows get coarser images and meshes; a level change marks its first row.
    int firstMesh = t->drawEntry(9).meshLevel, lastMesh = firstMesh, changes = 0;
    float lastDistance = 0.0f;
    for (int i = 9; i < t->drawCount(); ++i) {
        const CLTerrainCtm::TerrainDrawEntry& e = t->drawEntry(i);
        EXPECT_GE(e.distance, lastDistance - 2048.0f) << i;
        lastDistance = std::max(lastDistance, e.distance);
        lastMesh = e.meshLevel;
        changes += e.levelChanged;
    }
    EXPECT_LT(lastMesh, firstMesh);
    EXPECT_GT(changes, 0);
    // The first row of a new level is drawn a second time, one level finer.
    EXPECT_GT(st.secondDraws, 0);
    EXPECT_EQ(count("draw "), st.blockDraws + st.secondDraws + st.cellDraws);

    // 2,500 m above the ground there are no near blocks.
    look(6000.0f, 2500.0f, api->getTerrainHeight(6000.0f, 2500.0f) + 2500.0f, -10.0f, 0.0f);
    frame();
    EXPECT_EQ(t->frameStats().nearBlocks, 0);
    EXPECT_GT(t->drawCount(), 0);
}

TEST_F(StreamedDrawTest, ABlockDrawnAgainOneLevelFinerLiesBehindAndKeepsItsNoise) {
    imggen::ArgbImage grain;
    grain.width = grain.height = 8;
    grain.pixels.assign(64, 0x80808080u);
    plat::fs::makeDirs(path("objects"));
    write("objects/Noise.tga", imggen::encodeTga32(grain));
    ASSERT_TRUE(open(1, "3DObjectsDir=objects\r\n", 8)) << read("error.c");
    const auto alphaModulation = CLDevice::profile.alphaModulation;
    CLDevice::profile.alphaModulation = 1;
    RenderDetailSettings detail = api->detailSettings();
    detail.terrainBlend = 1;
    ASSERT_TRUE(api->setDetailSettings(detail));
    CLTerrainCtm* t = terrain();
    ASSERT_NE(t->noiseTexture(), nullptr);
    ASSERT_EQ(CLDevice::profile.dualTexture, 0);
    // High enough for no near blocks: the walk's first rows, 8 km blocks, reach under the camera.
    look(48000.0f, 20000.0f, 2500.0f, -15.0f, 45.0f, 60000.0f);
    settle();
    detail.terrainBlend = 0;
    api->setDetailSettings(detail);
    CLDevice::profile.alphaModulation = alphaModulation;
    ASSERT_EQ(t->frameStats().cellDraws, 0);
    ASSERT_GT(t->frameStats().secondDraws, 0);

    // The recorded block draws in order, each with whether a noise pass followed it and whether
    // it was pushed behind what is already drawn.
    // The noise passes repeat their texture (coordinates 0..4 a block); the image blocks clamp.
    std::vector<bool> noisy, behind;
    bool biased = false, wrap = true;
    int clampedNoise = 0, wrappedImages = 0;
    for (const std::string& l : plat::d3d::recorded()) {
        if (l.rfind("rs ZBIAS ", 0) == 0) biased = l != "rs ZBIAS 0x00000000";
        if (l.rfind("rs TEXTUREADDRESS ", 0) == 0) wrap = l == "rs TEXTUREADDRESS 0x00000001";
        if (l.rfind("draw ", 0) != 0) continue;
        if (l.find("fvf=0x1C4") == std::string::npos) noisy.push_back(false), behind.push_back(biased), wrappedImages += wrap;
        else if (!noisy.empty()) noisy.back() = true, clampedNoise += !wrap;
    }
    EXPECT_EQ(clampedNoise, 0);
    EXPECT_EQ(wrappedImages, 0);
    // Every block once, then the copies that close the cracks in the same order. No crack can
    // open where a block and its four neighbours are all regular grids fitted to each other or
    // blocks of the fallback map's four corners: there the copy is left out; beside a block
    // not drawn (the walk's sides, the terrain's edge) it is kept.
    std::set<std::pair<int, int>> grids;
    for (int i = 0; i < t->drawCount(); ++i) {
        const CLTerrainCtm::TerrainDrawEntry& e = t->drawEntry(i);
        const ElevationSubBlock sub(e.data);
        if (e.row >= 0 && !(e.meshLevel > 0 && sub.present() && !sub.regular() && sub.irregular()))
            grids.insert({e.row, e.col});
    }
    const auto fitted = [&](int row, int col) {
        for (const auto& [r, c] : {std::pair{row, col}, {row - 1, col}, {row + 1, col}, {row, col - 1}, {row, col + 1}})
            if (!grids.count({r, c})) return false;
        return true;
    };
    size_t next = 0;
    int checked = 0, left = 0;
    std::vector<std::pair<int, bool>> copies;
    for (int i = 0; i < t->drawCount(); ++i) {
        const CLTerrainCtm::TerrainDrawEntry& e = t->drawEntry(i);
        if (e.row < 0) continue;
        ASSERT_LT(next, noisy.size());
        EXPECT_FALSE(behind[next]) << "entry " << i;
        const bool first = noisy[next++];
        if (!(e.levelChanged && e.data && e.meshLevel < 6)) continue;
        if (fitted(e.row, e.col)) ++left;
        else copies.push_back({i, first});
    }
    EXPECT_GT(left, 0) << "no copy between fitted grids was left out";
    EXPECT_EQ(t->frameStats().secondDraws, int(copies.size()));
    for (const auto& [i, first] : copies) {
        ASSERT_LT(next, noisy.size());
        // The copy that closes the cracks must lose the depth test to the first copy, or the
        // two fight in bands and their noise darkens the ground twice.
        EXPECT_TRUE(behind[next]) << "entry " << i;
        EXPECT_EQ(noisy[next++], first) << "entry " << i;
        checked += first;
    }
    EXPECT_EQ(next, noisy.size());
    EXPECT_GT(checked, 0) << "no re-drawn block lies within the noise's reach";
}

// Low over the ground, the triangles under the camera reach behind it: the detail's screen-space
// copies of them are cut at the near plane, so the detail reaches the screen's foot. Left out
// whole, they left the ground nearest the eye without it.
TEST_F(StreamedDrawTest, TheDetailReachesTheGroundUnderALowCamera) {
    imggen::ArgbImage grain;
    grain.width = grain.height = 8;
    grain.pixels.assign(64, 0x80808080u);
    plat::fs::makeDirs(path("objects"));
    write("objects/Noise.tga", imggen::encodeTga32(grain));
    ASSERT_TRUE(open(1, "3DObjectsDir=objects\r\n")) << read("error.c");
    const auto alphaModulation = CLDevice::profile.alphaModulation;
    CLDevice::profile.alphaModulation = 1;
    RenderDetailSettings detail = api->detailSettings();
    detail.terrainBlend = 1;
    ASSERT_TRUE(api->setDetailSettings(detail));
    ASSERT_NE(terrain()->noiseTexture(), nullptr);
    ASSERT_EQ(CLDevice::profile.dualTexture, 0);
    // In the middle of a 128 m cell of the block's grid, so the screen's foot, 27 m ahead, lies
    // on the triangles under the camera.
    const float x = 6000.0f, z = 2496.0f;
    look(x, z, api->getTerrainHeight(x, z) + 15.0f, -10.0f, 0.0f);
    plat::d3d::keepRecordedVertices(true);
    settle();
    plat::d3d::keepRecordedVertices(false);
    detail.terrainBlend = 0;
    api->setDetailSettings(detail);
    CLDevice::profile.alphaModulation = alphaModulation;
    ASSERT_GT(terrain()->frameStats().nearBlocks, 0);
    // The screen-space (detail) draws' lowest point on the 640 x 480 screen, and their depths.
    float lowest = 0;
    int details = 0;
    size_t k = 0;
    const auto& draws = plat::d3d::recordedDraws();
    for (const std::string& l : plat::d3d::recorded()) {
        if (l.rfind("draw ", 0) != 0) continue;
        if (k >= draws.size()) break;
        const auto& d = draws[k++];
        if (l.find("fvf=0x1C4") == std::string::npos) continue;
        ++details;
        for (const auto& v : d) {
            lowest = std::max(lowest, v.y);
            EXPECT_GE(v.z, 0.0f);
            EXPECT_LT(v.z, 1.0f);
        }
    }
    ASSERT_GT(details, 0);
    EXPECT_GE(lowest, 480.0f);
}

TEST_F(StreamedDrawTest, WithoutStreamedElevationsEveryBlockIsItsFourCorners) {
    ASSERT_TRUE(open(0)) << read("error.c");
    look(6000.0f, 2500.0f, 800.0f, -10.0f, 0.0f);
    settle();
    const CLTerrainCtm::FrameStats& st = terrain()->frameStats();
    ASSERT_GT(st.blockDraws, 30);
    EXPECT_EQ(st.secondDraws, 0);
    EXPECT_EQ(count("draw TRIANGLESTRIP fvf=0x1E2 vertices=4 indices=0"), st.blockDraws);
    EXPECT_EQ(count("draw "), st.blockDraws);
}

TEST_F(StreamedDrawTest, AFrameAsksForAtMost200ImageBlocks) {
    ASSERT_TRUE(open()) << read("error.c");
    CLTerrainCtm* t = terrain();
    // High above the middle with a far clip beyond the terrain: every block wants its own image.
    look(8192.0f, 7000.0f, 30000.0f, -80.0f, 0.0f, 1.0e6f);
    settle();
    const CLTerrainCtm::FrameStats& st = t->frameStats();
    ASSERT_GT(t->drawCount(), 200) << read("error.c");
    EXPECT_EQ(st.nearBlocks, 0);
    EXPECT_LE(st.imageRequests, 200);
    EXPECT_GT(st.imageRequests, 150);
    EXPECT_GT(st.coarserImages, 0);
    EXPECT_EQ(st.untextured, 0);
    // The nearest blocks keep their own images; the later ones share coarser ones.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(t->drawEntry(i).imageRequest, i);
    std::set<int> shared;
    for (int i = 0; i < t->drawCount(); ++i) shared.insert(t->drawEntry(i).imageRequest);
    EXPECT_EQ(int(shared.size()), st.imageRequests);
}

TEST_F(StreamedDrawTest, NearBlocksOverFinerImagesAreDrawnCellByCell) {
    ASSERT_TRUE(open()) << read("error.c");
    CLTerrainCtm* t = terrain();
    theRenderOptions.terrainRangeLevel = 6;
    api->setSceneViewport(scene_, 0, 0, 640, 480);
    ASSERT_EQ(t->maxImageLevel(), 6);
    look(3000.0f, 2900.0f, 360.0f, -20.0f, 0.0f);
    settle();
    const CLTerrainCtm::FrameStats& st = t->frameStats();
    ASSERT_EQ(st.nearBlocks, 9) << read("error.c");
    // The four blocks under the half-block images go cell by cell and are not drawn again.
    int cellBlocks = 0;
    for (int i = 0; i < 9; ++i) cellBlocks += t->drawEntry(i).row < 0;
    EXPECT_EQ(cellBlocks, 4);
    EXPECT_GT(st.cellDraws, 16);
    EXPECT_EQ(count("draw TRIANGLESTRIP fvf=0x1E2 vertices=4 indices=0"), st.cellDraws);
    EXPECT_EQ(count("draw "), st.blockDraws + st.secondDraws + st.cellDraws);
}

TEST_F(StreamedDrawTest, LookingStraightDownDrawsTheMap) {
    ASSERT_TRUE(open()) << read("error.c");
    CLTerrainCtm* t = terrain();
    look(8000.0f, 8000.0f, 6000.0f, -89.9f, 0.0f);
    settle();
    EXPECT_EQ(count("draw TRIANGLEFAN fvf=0x1C4 vertices=4 indices=4"), t->mapBlocks());
    EXPECT_GT(t->mapBlocks(), 0);
    EXPECT_EQ(count("draw TRIANGLELIST"), 0);
    EXPECT_FLOAT_EQ(t->mapState().rangeXMeters, 6000.0f);
    EXPECT_FLOAT_EQ(t->mapState().centreX, 8000.0f);

    // The map channel is missing: channel 2 draws the ground images.
    const int rect[4] = {0, 0, 320, 240}, offset[2] = {0, 0};
    t->updateMapParameters(8000.0f, 8000.0f, rect, offset, 12000.0f, 0.3f);
    plat::d3d::clearRecorded();
    ASSERT_TRUE(api->renderMap(0xFFFFFFFFu, 2)) << read("error.c");
    const int blocks = t->mapBlocks();
    EXPECT_GT(blocks, 0);
    EXPECT_EQ(count("draw TRIANGLEFAN fvf=0x1C4"), blocks);
    plat::d3d::clearRecorded();
    ASSERT_TRUE(api->renderMap(0xFFFFFFFFu, 0));
    EXPECT_EQ(t->mapBlocks(), blocks);
    EXPECT_EQ(count("viewport 0,0 320x240"), 1);
    EXPECT_EQ(count("viewport 0,0 640x480"), 1) << "the saved viewport is restored";

    // A map of more blocks than the request array holds draws the first 200.
    t->updateMapParameters(8000.0f, 8000.0f, rect, offset, 5.0e6f, 0.0f);
    ASSERT_TRUE(api->renderMap(0xFFFFFFFFu, 0));
    EXPECT_EQ(t->mapBlocks(), 200);
}

TEST_F(StreamedDrawTest, PointLightsBrightenTheVerticesNearThem) {
    theRenderOptions.groundColour = 0xFF404040u;
    plat::d3d::keepRecordedVertices(true);
    struct Off {
        ~Off() { plat::d3d::keepRecordedVertices(false); }
    } off_;
    ASSERT_TRUE(open()) << read("error.c");
    CLTerrainCtm* t = terrain();
    t->applyTerrainColor();
    look(6000.0f, 2500.0f, 800.0f, -10.0f, 0.0f);
    settle();
    ASSERT_EQ(t->frameStats().nearBlocks, 9) << read("error.c");
    const float* off = api->objectsLayer()->worldOffset;
    const float ground = api->getTerrainHeight(5500.0f, 2700.0f);
    // An event root puts a white point light of range 80 where it is.
    auto litFrame = [&](float x, float z, float height, int count = 1) {
        api->beginFrame();
        api->setSceneCamera(scene_, x_, z_, y_, pitch_, heading_, 0.0f);
        DisplayObject burst;
        burst.kind = 5, burst.active = 1, burst.x = x, burst.y = z, burst.z = height;
        ASSERT_TRUE(api->buildDisplayList(scene_, count, &burst, 0, nullptr)) << read("error.c");
        plat::d3d::clearRecorded();
        t->render();
        api->endFrame();
    };
    struct Light {
        float x, z, height;
    };
    // What the vertex's colour should be: the terrain's 0x40 plus range x 80 / squared distance.
    auto expected = [&](const plat::d3d::RecordedVertex& v, const std::vector<Light>& lights) {
        float c = float(0x40) / 255.0f;
        for (const Light& l : lights) {
            const float dx = v.x - off[0] - l.x, dy = v.y - l.height, dz = v.z - off[1] - l.z;
            c += 80.0f * 80.0f / std::max(dx * dx + dy * dy + dz * dz, 1.0f);
        }
        return std::min(c, 1.0f) * 255.0f;
    };
    auto check = [&](const std::vector<Light>& lights, int& brightened, int& saturated) {
        brightened = saturated = 0;
        ASSERT_GT(plat::d3d::recordedDraws().size(), 30u);
        for (const auto& draw : plat::d3d::recordedDraws())
            for (const plat::d3d::RecordedVertex& v : draw) {
                const uint32_t r = (v.diffuse >> 16) & 0xFF;
                ASSERT_EQ(r, v.diffuse & 0xFF) << "white light on grey stays grey";
                ASSERT_NEAR(float(r), expected(v, lights), 1.0f) << v.x << " " << v.z;
                brightened += r > 0x40;
                saturated += r == 0xFF;
            }
    };
    int brightened = 0, saturated = 0;
    // Five metres above the ground of a near block.
    litFrame(5500.0f, 2700.0f, ground + 5.0f);
    ASSERT_EQ(t->lightCount(), 1);
    EXPECT_FLOAT_EQ(t->light(0).range, 80.0f);
    check({{5500.0f, 2700.0f, ground + 5.0f}}, brightened, saturated);
    EXPECT_GT(brightened, 0);
    EXPECT_GT(saturated, 0) << "the vertices under the light are limited to white";
    int lit = 0;
    for (int i = 0; i < t->drawCount(); ++i) lit += t->drawEntry(i).lit;
    EXPECT_GT(lit, 0);
    EXPECT_LT(lit, t->drawCount()) << "blocks beyond the light's reach are not lit";

    // Far from every block drawn: no entry is lit and every vertex keeps the terrain colour.
    litFrame(6000.0f, -40000.0f, ground + 5.0f);
    ASSERT_EQ(t->lightCount(), 1);
    check({}, brightened, saturated);
    EXPECT_EQ(brightened, 0);
    for (int i = 0; i < t->drawCount(); ++i) EXPECT_FALSE(t->drawEntry(i).lit) << i;

    // Without lights.
    litFrame(0, 0, 0, 0);
    EXPECT_EQ(t->lightCount(), 0);
    check({}, brightened, saturated);
    EXPECT_EQ(brightened, 0);
}
