// The tile terrain over the sample's emulated tiles on the recording device: the objects layer
// makes it for "TILE_" names, the nine GBlocks fill the table, blocks are drawn from their tile
// groups and the map in flat colours, with no block request to the streaming library.
#include <algorithm>
#include <cmath>
#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "Projects/Objects/OBJECTSLAYER/CLDevice.h"
#include "Projects/Objects/OBJECTSLAYER/CLDeviceCamera.h"
#include "Projects/Objects/OBJECTSLAYER/CLNavaids.h"
#include "Projects/Objects/OBJECTSLAYER/TERRAIN/CLTerrainWW.h"
#include "Projects/Objects/OBJECTSLAYER/TERRAIN/TerrainMesh.h"
#include "CtmWriter.h"
#include "RendererTestSupport.h"
#include "TerrainDescription.h"
#include "TileSample.h"
#include "platform/fs.h"
#include "platform/le.h"
#include "TerrainStream/StreamApi.h"
#include "platform/video/recording.h"
#include "tests/support/StreamSettle.h"

namespace {

const TileDescription& sample() {
    static const TileDescription t = [] {
        TileDescription d;
        std::string error;
        if (!loadTileDescription(std::string(VEXA_SOURCE_DIR) + "/data/terrain/Tiles.terrain", d, error))
            ADD_FAILURE() << error;
        return d;
    }();
    return t;
}

class TileTerrainTest : public RendererTest {
protected:
    void SetUp() override {
        RendererTest::SetUp();
        CLObjectsLayer::setTerrainFactory(nullptr);
    }
    // The nine files below the test folder, less the one at (skipX, skipZ) around the centre.
    void writeTiles(int skipX = 9, int skipZ = 9) {
        for (int dz = -1; dz <= 1; ++dz)
            for (int dx = -1; dx <= 1; ++dx) {
                if (dx == skipX && dz == skipZ) continue;
                char name[64];
                std::snprintf(name, sizeof name, "tiles_%02d_%02d.wtm", 36 + dx, 18 + dz);
                write(name, buildWtm(sample(), dx, dz));
            }
    }
    bool start() {
        return startRenderer(
            "[Render]\r\nWriteLog=1\r\n[Cheat]\r\nKatmamamya=1\r\n[Terrain]\r\nGBlock=tiles_36_18\r\n");
    }
    CLTerrainWW* terrain() { return dynamic_cast<CLTerrainWW*>(api->objectsLayer()->terrain()); }
    bool logged(const std::string& text) { return read("error.c").find(text) != std::string::npos; }
    int loggedCount(const std::string& text) {
        const std::string log = read("error.c");
        int n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    }
    // The drawing's own complaints: a failed block request and the like (a settings file
    // without a fallback map says so too, which is no failure of the drawing).
    std::string streamErrors() {
        std::string out, log = read("error.c");
        size_t at = 0;
        while (at < log.size()) {
            const size_t end = std::min(log.find('\n', at), log.size());
            const std::string line = log.substr(at, end - at);
            if (line.find("TerrainWWStream") != std::string::npos && line.find("DEMFallback") == std::string::npos)
                out += line + "\n";
            at = end + 1;
        }
        return out;
    }
    int draws() const {
        const auto& r = plat::d3d::recorded();
        return int(std::count_if(r.begin(), r.end(), [](const std::string& l) { return l.rfind("draw", 0) == 0; }));
    }
    // One frame with the camera at (x, z, y) looking along heading with the pitch.
    void frame(float x, float z, float y, float pitch, float heading) {
        if (scene_ < 0) scene_ = api->createScene();
        api->selectScene(scene_);
        api->beginFrame();
        api->setSceneCamera(scene_, x, z, y, pitch, heading, 0.0f);
        plat::d3d::clearRecorded();
        terrain()->render();
        api->endFrame();
    }
    int scene_ = -1;
};

}  // namespace

TEST_F(TileTerrainTest, NineEmulatedGBlocksAreDrawnFromTheirTileGroups) {
    writeTiles();
    ASSERT_TRUE(start());
    // No database opens, and the mission is not told its terrain failed: the tiles are there.
    EXPECT_TRUE(api->openTerrain("TILE_sample"));
    CLTerrainWW* t = terrain();
    ASSERT_NE(t, nullptr) << "a tile name gets the tile terrain";
    ASSERT_TRUE(t->isEmulating()) << read("error.c");
    EXPECT_EQ(t->emulatedTiles()->loadedCount(), 9);
    for (int gz = 17; gz <= 19; ++gz)
        for (int gx = 35; gx <= 37; ++gx) EXPECT_TRUE(t->tiles(gx + 72 * gz)) << gx << "_" << gz;
    EXPECT_FALSE(t->tiles(34 + 72 * 18));
    EXPECT_EQ(t->blockSize(), 4352);
    // No texture files here: every type draws in its own colour, and says so.
    EXPECT_TRUE(logged("Failed to load tile texture Ocean.bmp."));

    // Over the village at LBlock (64, 64), 600 m up, looking north and down.
    const float x = 64.5f * 4352.0f, z = 63.0f * 4352.0f;
    frame(x, z, 600.0f, -20.0f, 0.0f);
    const CLTerrainWW::TileStats& s = t->tileStats();
    EXPECT_GE(s.entries, 9);
    EXPECT_GT(s.tileBlocks, 9);
    EXPECT_GT(s.groups, s.tileBlocks) << "roads and villages lie over the land";
    EXPECT_EQ(s.tileRequests, 0);
    EXPECT_EQ(s.imageRequests, 0);
    // No database is open: a block request would have failed and been logged.
    EXPECT_EQ(streamErrors(), "");
    EXPECT_EQ(draws(), s.groups);
    for (int i = 0; i < t->tileEntryCount(); ++i) EXPECT_TRUE(t->tileEntry(i).fromTiles);

    // The near blocks come first: the camera's own block and its eight neighbours.
    const CLTerrainWW::Place own = t->locate(x, z, false);
    bool found = false;
    for (int i = 0; i < 9 && i < t->tileEntryCount(); ++i) found |= t->tileEntry(i).place.lblock == own.lblock;
    EXPECT_TRUE(found);
}

TEST_F(TileTerrainTest, AMissingNeighbourIsLoggedAndTheOtherEightLoad) {
    writeTiles(1, -1);
    ASSERT_TRUE(start());
    api->openTerrain("TILE_sample");
    CLTerrainWW* t = terrain();
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->isEmulating());
    EXPECT_EQ(t->emulatedTiles()->loadedCount(), 8);
    EXPECT_TRUE(logged("failed to open tiles_37_17.wtm tile file"));
    EXPECT_FALSE(t->tiles(37 + 72 * 17));
    // Looking into the empty GBlock draws what there is and nothing of it.
    frame(127.0f * 4352.0f, 1.0f * 4352.0f, 800.0f, -10.0f, 135.0f);
    EXPECT_GT(t->tileStats().tileBlocks, 0);
}

TEST_F(TileTerrainTest, TheGridHeightsAndTheSegmentTest) {
    writeTiles();
    ASSERT_TRUE(start());
    api->openTerrain("TILE_sample");
    CLTerrainWW* t = terrain();
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->isEmulating());

    // x = -1 m lies in block column -1 and the GBlock west of the origin, in its last LBlock column.
    const CLTerrainWW::Place p = t->locate(-1.0f, 10.0f, false);
    EXPECT_EQ(p.col, -1);
    EXPECT_EQ(p.originX, -4352);
    EXPECT_EQ(p.gblock, 35 + 72 * 18);
    EXPECT_EQ(p.lblock % 128, 127);
    // Outside the world grid: logged, no data.
    EXPECT_EQ(t->locate(-40.0f * 557056.0f, 0.0f, true).gblock, -1);
    EXPECT_TRUE(logged("invalid GBlock index! ("));
    // So does a height asked there, once for as long as it is asked at the same index.
    float off = -1.0f;
    t->getHeight(0.0f, -30.0f * 557056.0f, &off, nullptr, nullptr, nullptr);
    t->getHeight(10.0f, -30.0f * 557056.0f, &off, nullptr, nullptr, nullptr);
    const std::string said = "invalid GBlock index! (" + std::to_string(36 + 72 * (18 - 30)) + ")";
    EXPECT_EQ(loggedCount(said), 1);
    EXPECT_EQ(off, 0.0f);

    struct Case {
        float col, row, height;
    } cases[] = {{70.5f, 60.5f, 20.0f}, {10.5f, 60.5f, 0.0f}, {-60.5f, 20.5f, 0.0f}, {150.5f, 100.5f, 20.0f}};
    for (const Case& c : cases) {
        float h = -1, na = 0, nb = 0, nc = 0;
        EXPECT_TRUE(t->getHeight(c.col * 4352.0f, c.row * 4352.0f, &h, &na, &nb, &nc)) << c.col;
        EXPECT_FLOAT_EQ(h, c.height) << c.col << " " << c.row;
        EXPECT_NEAR(nc, 1.0f, 1e-4f);
    }
    // The coast: the LBlock east of it rises from the ocean's 0 to the land's 20 m.
    float a = 0, b = 0;
    t->getHeight(40.1f * 4352.0f, 60.5f * 4352.0f, &a, nullptr, nullptr, nullptr);
    t->getHeight(40.9f * 4352.0f, 60.5f * 4352.0f, &b, nullptr, nullptr, nullptr);
    EXPECT_LT(a, b);

    // The tile ground never stops a segment, even one through it.
    float hx = 0, hz = 0, hy = 0;
    EXPECT_TRUE(t->intersectSegment(300000, 300000, 500, 310000, 300000, -500, &hx, &hz, &hy));
    EXPECT_EQ(hx, 310000.0f);
    EXPECT_EQ(hy, -500.0f);
}

TEST_F(TileTerrainTest, TheMapShowsTheTilesInFlatColours) {
    writeTiles();
    ASSERT_TRUE(start());
    api->openTerrain("TILE_sample");
    CLTerrainWW* t = terrain();
    ASSERT_NE(t, nullptr);
    const int rect[4] = {0, 0, 200, 200}, offset[2] = {0, 0};
    // Over the wood at LBlock (70, 78).
    const float x = 70.5f * 4352.0f, z = 78.5f * 4352.0f;
    frame(x, z, 1000.0f, -10.0f, 0.0f);
    RenderOptions& o = CLDevice::options ? *CLDevice::options : theRenderOptions;
    t->updateMapParameters(x, z, rect, offset, 40000.0f, 0.0f);
    EXPECT_GT(t->viewHeight(), 0.0f);
    o.specular = 0;  // no vegetation on the map
    plat::d3d::clearRecorded();
    ASSERT_TRUE(t->renderMap(0xFFFFFFFF, 0)) << read("error.c");
    EXPECT_GT(t->mapBlocks(), 4);
    const int withoutWoods = draws();
    o.specular = 1;
    plat::d3d::clearRecorded();
    ASSERT_TRUE(t->renderMap(0xFFFFFFFF, 0));
    EXPECT_GT(draws(), withoutWoods) << "the woods come back with the switch";
    // The camera is back where it was.
    float cx, cy, cz;
    api->objectsLayer()->camera()->getPosition(cx, cy, cz);
    EXPECT_NEAR(cz, 1000.0f, 1e-3f);
}

// A tile database: band 3 holds one block per GBlock of the world grid, the nine of the sample
// stored, the rest empty; with images and elevations, the streamed sample terrain's bands too,
// moved onto the origin GBlock.
// finerImages adds image layers of quality 2 and 1 (blocks of a quarter and an eighth of a
// CTM block) over 16 x 8 km north of Nellis.
CtmFile tileDatabase(bool imagesAndElevations, bool finerImages = false) {
    CtmFile f;
    if (imagesAndElevations) {
        TerrainDescription d;
        std::string error, text;
        if (!plat::fs::readFile(std::string(VEXA_SOURCE_DIR) + "/data/terrain/LasVegas.terrain", text))
            ADD_FAILURE() << "no sample terrain description";
        // The sample's ground with bands of 8192 m blocks of its own, as the tile grid expects.
        const size_t bands = text.find("\nband ");
        if (bands == std::string::npos) ADD_FAILURE() << "the sample terrain has no bands";
        text = text.substr(0, bands + 1) +
               "band 1 elevation 1024 1\nlayer Elevation0 0 0 256 256 0 8 4\n"
               "band 0 image 8 0\nlayer Image8 8 0 32768 32768 0 128\nlayer Image7 7 0 32768 32768 0 128\n"
               "layer Image6 6 0 32768 32768 0 128\nlayer Image5 5 0 32768 32768 0 128\n";
        if (finerImages)
            text += "layer Image2 2 12800 13312 14848 12288 128\nlayer Image1 1 12800 13312 14848 12288 128\n";
        if (!parseTerrainDescription(text, d, error) || !buildTerrainCtm(d, f, error)) ADD_FAILURE() << error;
        for (CtmBand& b : f.bands) {
            const int32_t unit = int32_t(557056.0f / b.resolution);
            for (CtmLayer& l : b.layers) {
                l.left += 36 * unit, l.right += 36 * unit;
                l.top += 18 * unit, l.bottom += 18 * unit;
            }
        }
    }
    CtmBand band;
    band.index = 3;
    band.resolution = 4.25f;  // 1,024 of them a block: 4,352 m
    CtmLayer layer;
    layer.id = "Tiles0";
    const int32_t side = 557056 * 4 / 17;  // a GBlock in the band's units
    layer.left = 0, layer.bottom = 0, layer.right = 72 * side, layer.top = 36 * side;
    layer.blockDimX = layer.blockDimY = side;
    layer.width = 72, layer.height = 36;
    layer.blocks.resize(72 * 36);
    for (int dz = -1; dz <= 1; ++dz)
        for (int dx = -1; dx <= 1; ++dx)
            layer.blocks[size_t((18 + dz) * 72 + 36 + dx)] = std::string(4, '\0') + buildWtm(sample(), dx, dz).substr(12);
    band.layers.push_back(std::move(layer));
    f.bands.push_back(std::move(band));
    return f;
}

TEST_F(TileTerrainTest, StreamedTilesFillTheTableAroundTheOrigin) {
    const CtmFile f = tileDatabase(false);
    std::string error;
    ASSERT_TRUE(writeCtm(f, path("tiles.ctm"), error)) << error;
    write("CTM_DB.ini", "[CTM0]\r\nName=TILE_sample\r\nFile0=tiles.ctm\r\n");
    ASSERT_TRUE(startRenderer("[Render]\r\nWriteLog=1\r\n[Cheat]\r\nKatmamamya=1\r\n"));
    ASSERT_TRUE(api->openTerrain("TILE_sample")) << read("error.c");
    CLTerrainWW* t = terrain();
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->isEmulating());
    EXPECT_FALSE(t->hasImageAndDem());
    EXPECT_EQ(t->blockSize(), 4352);
    const float x = 64.5f * 4352.0f, z = 63.0f * 4352.0f;
    // Frames until the reading thread has stored the origin GBlock (at most 30 s).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    do {
        frame(x, z, 600.0f, -20.0f, 0.0f);
        if (!t->tiles(36 + 72 * 18)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (!t->tiles(36 + 72 * 18) && std::chrono::steady_clock::now() < deadline);
    frame(x, z, 600.0f, -20.0f, 0.0f);
    // The library reads tile blocks within about 212 km of the pivot: from the middle of the
    // origin GBlock that is the origin GBlock alone.
    EXPECT_TRUE(t->tiles(36 + 72 * 18).streamed) << read("error.c");
    EXPECT_FALSE(t->tiles(36 + 72 * 18).emulated);
    EXPECT_GT(t->tileStats().tileBlocks, 9);
    EXPECT_GT(t->tileStats().groups, t->tileStats().tileBlocks);
    float h = 0;
    EXPECT_TRUE(t->getHeight(70.5f * 4352.0f, 60.5f * 4352.0f, &h, nullptr, nullptr, nullptr));
    EXPECT_FLOAT_EQ(h, 20.0f);
}

// The blocks are found as the CTM terrain's are: the 3 x 3 round the camera first, then rows
// walked away from the screen's corner, each row as far as its blocks are in view, meshes
// coarser row by row, until the rows pass the far distance.
TEST_F(TileTerrainTest, TheNearBlocksThenTheRowWalk) {
    writeTiles();
    ASSERT_TRUE(start());
    api->openTerrain("TILE_sample");
    CLTerrainWW* t = terrain();
    ASSERT_NE(t, nullptr);
    RenderOptions& o = CLDevice::options ? *CLDevice::options : theRenderOptions;
    o.terrainDetailLevel = 6;
    for (const float heading : {0.0f, 45.0f, 200.0f}) {
        const float x = 64.5f * 4352.0f, z = 63.2f * 4352.0f;
        frame(x, z, 600.0f, -8.0f, heading);
        const CLTerrainWW::TileStats& s = t->tileStats();
        ASSERT_EQ(s.nearBlocks, 9) << heading;
        const CLTerrainWW::Place own = t->locate(x, z, false);
        // x slowest, as the CTM terrain's.
        for (int i = 0; i < 9; ++i) {
            EXPECT_EQ(t->tileEntry(i).place.col, own.col + i / 3 - 1) << i;
            EXPECT_EQ(t->tileEntry(i).place.row, own.row + i % 3 - 1) << i;
        }
        ASSERT_GT(s.rows, 4) << heading;
        ASSERT_GT(t->tileEntryCount(), 30) << heading;
        const float far = api->objectsLayer()->camera()->farDistance();
        float lastDistance = 0.0f;
        int changes = 0, skipped = 0;
        for (int i = 9; i < t->tileEntryCount(); ++i) {
            const CLTerrainWW::TileEntry& e = t->tileEntry(i);
            // Rows lie ever farther, and stop once past 0.8 of the far distance.
            EXPECT_GE(e.distance, lastDistance) << heading << " " << i;
            lastDistance = e.distance;
            changes += e.levelChanged;
            bool nearBlock = false;
            for (int n = 0; n < 9; ++n)
                nearBlock |= t->tileEntry(n).place.col == e.place.col && t->tileEntry(n).place.row == e.place.row;
            // A near block the walk adds again is drawn once: among the first 50 it is skipped.
            if (i < 50) {
                EXPECT_EQ(e.skip, nearBlock) << heading << " " << i;
            }
            skipped += e.skip;
        }
        EXPECT_LT(lastDistance, 0.8f * far + 3.0f * 4352.0f) << heading;
        EXPECT_GT(lastDistance, 0.5f * far) << heading;
        EXPECT_LT(t->tileEntry(t->tileEntryCount() - 1).meshLevel, t->tileEntry(9).meshLevel) << heading;
        EXPECT_GT(changes, 0) << heading;
        EXPECT_EQ(skipped, s.skipped);
    }
    // More than 4,000 m above the ground: no near blocks, the walk alone.
    frame(64.5f * 4352.0f, 63.2f * 4352.0f, 4100.0f, -20.0f, 0.0f);
    EXPECT_EQ(t->tileStats().nearBlocks, 0);
    EXPECT_GT(t->tileEntryCount(), 0);
}

// A point light brightens the tile groups of the blocks within two block sizes of it, their
// vertices by range x 80 / squared distance over their own colour; farther blocks keep theirs.
TEST_F(TileTerrainTest, APointLightBrightensTheTilesNearIt) {
    writeTiles();
    ASSERT_TRUE(start());
    api->openTerrain("TILE_sample");
    CLTerrainWW* t = terrain();
    ASSERT_NE(t, nullptr);
    plat::d3d::keepRecordedVertices(true);
    struct Off {
        ~Off() { plat::d3d::keepRecordedVertices(false); }
    } off_;
    const float x = 70.5f * 4352.0f, z = 60.2f * 4352.0f;
    auto litFrame = [&](float lx, float lz, int count) {
        if (scene_ < 0) scene_ = api->createScene();
        api->selectScene(scene_);
        api->beginFrame();
        api->setSceneCamera(scene_, x, z, 600.0f, -20.0f, 0.0f, 0.0f);
        DisplayObject burst;
        burst.kind = 5, burst.active = 1, burst.x = lx, burst.y = lz, burst.z = 25.0f;
        ASSERT_TRUE(api->buildDisplayList(scene_, count, &burst, 0, nullptr)) << read("error.c");
        plat::d3d::clearRecorded();
        terrain()->render();
        api->endFrame();
    };
    auto isTypeColour = [](uint32_t c) {
        for (const CLTerrainWW::TileType& k : CLTerrainWW::kTypes)
            if (k.colour == c) return true;
        return false;
    };
    auto brightened = [&] {
        int n = 0;
        for (const auto& draw : plat::d3d::recordedDraws())
            for (const plat::d3d::RecordedVertex& v : draw) n += !isTypeColour(v.diffuse);
        return n;
    };
    // Five metres over the land at the north-west corner of the camera's LBlock, where tile
    // vertices lie (the groups' vertices are few and far apart).
    const float lx = 70.0f * 4352.0f, lz = 61.0f * 4352.0f;
    litFrame(lx, lz, 1);
    ASSERT_EQ(t->lightCount(), 1);
    EXPECT_GT(t->tileStats().litBlocks, 0);
    EXPECT_LT(t->tileStats().litBlocks, t->tileEntryCount());
    const float* off = api->objectsLayer()->worldOffset;
    // A white light adds the same to each channel of the vertex's own colour, up to white.
    auto litFrom = [](uint32_t base, float add, uint32_t v) {
        for (int shift : {0, 8, 16}) {
            const float want = std::min(float((base >> shift) & 0xFF) + add, 255.0f);
            if (std::fabs(float((v >> shift) & 0xFF) - want) > 1.5f) return false;
        }
        return true;
    };
    int checked = 0;
    for (const auto& draw : plat::d3d::recordedDraws())
        for (const plat::d3d::RecordedVertex& v : draw) {
            if (isTypeColour(v.diffuse)) continue;
            const float dx = v.x - off[0] - lx, dy = v.y - 25.0f, dz = v.z - off[1] - lz;
            const float add = 80.0f * 80.0f / std::max(dx * dx + dy * dy + dz * dz, 1.0f) * 255.0f;
            bool some = false;
            for (const CLTerrainWW::TileType& k : CLTerrainWW::kTypes) some |= litFrom(k.colour, add, v.diffuse);
            EXPECT_TRUE(some) << std::hex << v.diffuse;
            ++checked;
        }
    EXPECT_GT(checked, 0) << "no vertex brightened";
    // Far from every block drawn, and without lights, the tiles keep their colours.
    litFrame(x, z - 60000.0f, 1);
    EXPECT_EQ(t->tileStats().litBlocks, 0);
    EXPECT_EQ(brightened(), 0);
    litFrame(0, 0, 0);
    EXPECT_EQ(t->lightCount(), 0);
    EXPECT_EQ(brightened(), 0);
}

// Streamed elevations and images: a block with elevation data is drawn as its mesh level (the
// grid coarser with distance), the first row of a new level once more one level finer.
TEST_F(TileTerrainTest, StreamedBlocksAreDrawnAtTheirRowsMeshLevels) {
    std::string error;
    ASSERT_TRUE(writeCtm(tileDatabase(true), path("tiles.ctm"), error)) << error;
    write("CTM_DB.ini", "[CTM0]\r\nName=TILE_sample\r\nFile0=tiles.ctm\r\n");
    ASSERT_TRUE(startRenderer("[Render]\r\nWriteLog=1\r\n[Cheat]\r\nKatmamamya=1\r\n"));
    ASSERT_TRUE(api->openTerrain("TILE_sample")) << read("error.c");
    CLTerrainWW* t = terrain();
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->hasImageAndDem());
    RenderOptions& o = CLDevice::options ? *CLDevice::options : theRenderOptions;
    o.terrainDetailLevel = 6;
    // Over the moved sample terrain, north of Nellis.
    framesUntilStreamed([&] { frame(110000.0f, 100000.0f, 1500.0f, -8.0f, 0.0f); });
    frame(110000.0f, 100000.0f, 1500.0f, -8.0f, 0.0f);
    const CLTerrainWW::TileStats& s = t->tileStats();
    ASSERT_GT(s.streamedDraws, 9) << streamErrors();
    EXPECT_GT(s.secondDraws, 0);
    // A row's finer copy is left out only where the block and its four neighbours are regular
    // grids fitted to each other or corner blocks; beside a block drawn from its tiles or not
    // at all it stays.
    std::set<std::pair<int, int>> grids;
    for (int i = 0; i < t->tileEntryCount(); ++i) {
        const CLTerrainWW::TileEntry& e = t->tileEntry(i);
        const ElevationSubBlock sub(e.elevation);
        if (!e.skip && !e.fromTiles && !(e.meshLevel > 0 && !sub.regular() && sub.irregular()))
            grids.insert({e.place.row, e.place.col});
    }
    int copies = 0, left = 0;
    for (int i = 0; i < t->tileEntryCount(); ++i) {
        const CLTerrainWW::TileEntry& e = t->tileEntry(i);
        if (e.skip || e.fromTiles || !(e.levelChanged && e.elevation && e.meshLevel < 6)) continue;
        const int r = e.place.row, c = e.place.col;
        bool fitted = true;
        for (const auto& n : {std::pair{r, c}, {r - 1, c}, {r + 1, c}, {r, c - 1}, {r, c + 1}}) fitted = fitted && grids.count(n);
        fitted ? ++left : ++copies;
    }
    EXPECT_GT(left, 0);
    EXPECT_EQ(s.secondDraws, copies);
    std::set<int> levels, sizes;
    for (int i = 0; i < t->tileEntryCount(); ++i)
        if (t->tileEntry(i).elevation && !t->tileEntry(i).skip) levels.insert(t->tileEntry(i).meshLevel);
    EXPECT_GT(levels.size(), 1u) << "the rows' mesh levels fall with distance";
    const auto& r = plat::d3d::recorded();
    for (const std::string& l : r) {
        const size_t at = l.find("vertices=");
        if (l.rfind("draw ", 0) == 0 && at != std::string::npos) sizes.insert(std::atoi(l.c_str() + at + 9));
    }
    // Full grids and coarser ones: 81, 25 or 9 vertices, and corners.
    EXPECT_TRUE(sizes.count(81) || sizes.count(25)) << *sizes.begin();
    EXPECT_GT(sizes.size(), 1u);
    EXPECT_EQ(streamErrors(), "");
}

// Near blocks over images finer than a block's own are drawn at once, cell by cell, each cell
// from the image block its distance asks for; the walk does not draw them again.
TEST_F(TileTerrainTest, NearBlocksOverFinerImagesAreDrawnCellByCell) {
    std::string error;
    ASSERT_TRUE(writeCtm(tileDatabase(true, true), path("tiles.ctm"), error)) << error;
    write("CTM_DB.ini", "[CTM0]\r\nName=TILE_sample\r\nFile0=tiles.ctm\r\n");
    ASSERT_TRUE(startRenderer("[Render]\r\nWriteLog=1\r\n[Cheat]\r\nKatmamamya=1\r\n"));
    ASSERT_TRUE(api->openTerrain("TILE_sample")) << read("error.c");
    CLTerrainWW* t = terrain();
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->hasImageAndDem());
    RenderOptions& o = CLDevice::options ? *CLDevice::options : theRenderOptions;
    o.terrainRangeLevel = 6;
    // 300 m over the finer images, looking north and down.
    auto look = [&] { frame(110000.0f, 100300.0f, 900.0f, -30.0f, 0.0f); };
    framesUntilStreamed(look);
    look();
    const CLTerrainWW::TileStats& s = t->tileStats();
    ASSERT_EQ(s.nearBlocks, 9) << streamErrors();
    EXPECT_GT(s.cellDraws, 9);
    int skipped = 0;
    for (int i = 0; i < 9; ++i) skipped += t->tileEntry(i).skip;
    EXPECT_GT(skipped, 0) << "a near block drawn cell by cell is not drawn again";
    EXPECT_EQ(streamErrors(), "");
    // Over the coarser images only, every block is drawn whole.
    auto away = [&] { frame(60000.0f, 40000.0f, 900.0f, -30.0f, 0.0f); };
    framesUntilStreamed(away);
    away();
    EXPECT_EQ(t->tileStats().cellDraws, 0);
}

// The sample's fallback map as ctmgen writes it, read by a streamed tile terrain: it sits from
// LBlock (112, 16) of GBlock (12, 25), 24 GBlocks west and 7 north of the origin, and gives the
// blocks inside it their corners; emulated tiles do without it.
TEST_F(TileTerrainTest, TheFallbackMapGivesTheBlocksInsideItTheirCorners) {
    ASSERT_FALSE(sample().fallbackFile.empty());
    const std::string bytes = buildTileFallback(sample());
    write("tiles.dem", bytes);
    std::string error;
    ASSERT_TRUE(writeCtm(tileDatabase(false), path("tiles.ctm"), error)) << error;
    write("CTM_DB.ini", "[CTM0]\r\nName=TILE_sample\r\nFile0=tiles.ctm\r\n");
    ASSERT_TRUE(startRenderer("[Render]\r\nWriteLog=1\r\n[Cheat]\r\nKatmamamya=1\r\n[Terrain]\r\nDEMFallback=" +
                              path("tiles.dem") + "\r\n"));
    ASSERT_TRUE(api->openTerrain("TILE_sample")) << read("error.c");
    CLTerrainWW* t = terrain();
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->fallbackMap().loaded()) << read("error.c");
    const int w = sample().fallbackW, h = sample().fallbackH;
    EXPECT_EQ(t->fallbackMap().W(), w);
    // 33 samples from LBlock 112 reach into a second GBlock eastward, not northward from 16.
    EXPECT_EQ(t->fallbackGBlocksX(), 2);
    EXPECT_EQ(t->fallbackGBlocksZ(), 1);
    auto sampleAt = [&](int rowFromNorth, int col) {
        return float(int16_t(plat::le::get16(reinterpret_cast<const uint8_t*>(bytes.data()) + 12 +
                                             2 * (size_t(rowFromNorth) * size_t(w + 1) + size_t(col)))));
    };
    float lowest = 1e9f;
    for (int r = 0; r <= h; ++r)
        for (int c = 0; c <= w; ++c) lowest = std::min(lowest, sampleAt(r, c));
    EXPECT_FLOAT_EQ(t->getLowestHeight(), lowest - 20.0f);

    // Block (c, r) of the map, r from the south, lies in LBlock (112 + c, 16 + r) of GBlock 12_25;
    // in the terrain's coordinates the grid's corner is 24 GBlocks west, 7 north.
    const float x0 = (12.0f - 36.0f) * 557056.0f + 112.0f * 4352.0f, z0 = (25.0f - 18.0f) * 557056.0f + 16.0f * 4352.0f;
    struct Case {
        int c, r;
        bool inside;
    } cases[] = {{0, 0, true}, {15, 16, true}, {w - 1, h - 1, true}, {w, 3, false}, {3, h, false}, {-1, 3, false}};
    for (const Case& k : cases) {
        const float x = x0 + float(k.c) * 4352.0f, z = z0 + float(k.r) * 4352.0f;
        const CLTerrainWW::Place p = t->locate(x + 100.0f, z + 100.0f, false);
        EXPECT_EQ(p.fallback >= 0, k.inside) << k.c << " " << k.r;
        if (!k.inside) continue;
        // At the block's south-west corner the ground is that sample of the map.
        float height = -1;
        EXPECT_TRUE(t->getHeight(x, z, &height, nullptr, nullptr, nullptr));
        EXPECT_FLOAT_EQ(height, sampleAt(h - k.r, k.c)) << k.c << " " << k.r;
    }
}

TEST_F(TileTerrainTest, EmulatedTilesDoWithoutTheFallbackMap) {
    writeTiles();
    write("tiles.dem", buildTileFallback(sample()));
    ASSERT_TRUE(startRenderer("[Render]\r\nWriteLog=1\r\n[Cheat]\r\nKatmamamya=1\r\n[Terrain]\r\nGBlock=tiles_36_18\r\n"
                              "DEMFallback=" + path("tiles.dem") + "\r\n"));
    api->openTerrain("TILE_sample");
    CLTerrainWW* t = terrain();
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->isEmulating());
    EXPECT_FALSE(t->fallbackMap().loaded());
    EXPECT_FALSE(logged("can't find DEMFallback path"));
}

// Looking down from far up the frame has more blocks than image requests: the first 1,999 ask
// for images (the 2,000th slot is the empty one), the rest wait a frame drawn from their tiles.
TEST_F(TileTerrainTest, ImageRequestsBeyondTheFramesRoomWaitAFrame) {
    std::string error;
    ASSERT_TRUE(writeCtm(tileDatabase(true), path("tiles.ctm"), error)) << error;
    write("CTM_DB.ini", "[CTM0]\r\nName=TILE_sample\r\nFile0=tiles.ctm\r\n");
    ASSERT_TRUE(startRenderer("[Render]\r\nWriteLog=1\r\n[Cheat]\r\nKatmamamya=1\r\n"));
    ASSERT_TRUE(api->openTerrain("TILE_sample")) << read("error.c");
    CLTerrainWW* t = terrain();
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->hasImageAndDem());
    if (scene_ < 0) scene_ = api->createScene();
    api->selectScene(scene_);
    api->beginFrame();
    api->setSceneCamera(scene_, 64.0f * 4352.0f, 64.0f * 4352.0f, 320000.0f, -89.0f, 0.0f, 0.0f);
    api->objectsLayer()->setDepthRange(1.0f, 500000.0f);
    plat::d3d::clearRecorded();
    t->render();
    api->endFrame();
    const CLTerrainWW::TileStats& s = t->tileStats();
    ASSERT_GT(s.entries, CLTerrainWW::kMaxTileImageRequests) << "the view is not wide enough to test the room";
    EXPECT_EQ(s.imageRequests, CLTerrainWW::kMaxTileImageRequests - 1);
    EXPECT_EQ(s.deferredImages, s.entries - (CLTerrainWW::kMaxTileImageRequests - 1));
    EXPECT_EQ(s.tileRequests, s.entries);
    int deferred = 0;
    for (int i = 0; i < t->tileEntryCount(); ++i) {
        const CLTerrainWW::TileEntry& e = t->tileEntry(i);
        if (e.imageRequest != CLTerrainWW::kEmptyImageSlot) continue;
        ++deferred;
        EXPECT_TRUE(e.fromTiles || e.elevation) << i;
    }
    EXPECT_EQ(deferred, s.deferredImages);
    EXPECT_EQ(streamErrors(), "");
}

// The sample's navaid table as ctmgen writes it and the tile terrain's objects layer reads it.
TEST_F(TileTerrainTest, TheSampleNavaidsLoadBesideTheTiles) {
    writeTiles();
    write("Navaids.nav", buildNavaids(sample()));
    ASSERT_TRUE(startRenderer("[Render]\r\nWriteLog=1\r\n[Cheat]\r\nKatmamamya=1\r\n[Terrain]\r\nGBlock=tiles_36_18\r\n"
                              "[Stream]\r\nNavaids=1\r\nAirports=1\r\nEmulationNavaidsFile=Navaids.nav\r\n"));
    ASSERT_TRUE(api->openTerrain("TILE_sample"));
    const CLNavaids* n = api->objectsLayer()->navaids();
    ASSERT_NE(n, nullptr);
    EXPECT_TRUE(n->emulation());
    ASSERT_EQ(n->count(), 3);
    EXPECT_EQ(n->recordsRead(), 3);
    EXPECT_EQ(plat::le::get32(n->record(0).data()), 278528u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(n->record(2).data()) + 15), "NORTH");
    EXPECT_NE(api->objectsLayer()->airports(), nullptr);
    EXPECT_EQ(read("error.c").find("NavaidsCountData"), std::string::npos);
}
