// The DEM fallback height map: cells, the two-triangle height, the height range, and files
// that are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "Projects/Objects/OBJECTSLAYER/TERRAIN/CLDemFallback.h"
#include "TerrainDescription.h"
#include "platform/ini.h"
#include "platform/le.h"

namespace {

// Builds a map file in memory: byte count, W and H as 32-bit little-endian values, then the 16-bit
// heights. W and H count blocks, so a valid map has (W + 1) * (H + 1) heights: 2 x 2 blocks need 9
// heights, 18 bytes. A byteCount of 0 or more replaces the true count, to make a damaged header.
std::string mapFile(int w, int h, const std::vector<int16_t>& heights, int byteCount = -1) {
    std::string s;
    plat::le::put32(s, uint32_t(byteCount >= 0 ? byteCount : int(heights.size()) * 2));
    plat::le::put32(s, uint32_t(w));
    plat::le::put32(s, uint32_t(h));
    for (int16_t v : heights) plat::le::put16(s, uint16_t(v));
    return s;
}

// The name "t.dem" is used for messages alone; the data comes from the bytes.
bool loadText(CLDemFallback& m, const std::string& bytes, int blockSize, std::string& error) {
    return m.loadBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "t.dem", blockSize, error);
}

// Heights of a 2 x 2-block map, north row first: 10 20 30 / 40 50 60 / 70 80 90.
const std::vector<int16_t> kThree = {10, 20, 30, 40, 50, 60, 70, 80, 90};

TEST(DemFallbackTest, CellsCountRowsFromTheNorthEdge) {
    CLDemFallback m;
    std::string error;
    ASSERT_TRUE(loadText(m, mapFile(2, 2, kThree), 100, error)) << error;
    EXPECT_EQ(m.width(), 200.0f);
    EXPECT_EQ(m.height(), 200.0f);
    // The southern row of cells is row H.
    CLDemFallback::Cell c = m.cell(150, 99);
    // z = 99 is in the southernmost strip, and rows count from the north, so the row is 2, which
    // is also the height row along the cell's south edge. originZ is the north edge, 100. The
    // corners are columns 1 and 2 of height rows 1 and 2.
    EXPECT_EQ(c.row, 2);
    EXPECT_EQ(c.col, 1);
    EXPECT_EQ(c.originX, 100);
    EXPECT_EQ(c.originZ, 100);
    float k[4];
    m.corners(c, k);
    EXPECT_EQ(k[0], 50.0f);  // north-west
    EXPECT_EQ(k[1], 60.0f);
    EXPECT_EQ(k[2], 80.0f);  // south-west
    EXPECT_EQ(k[3], 90.0f);
    EXPECT_EQ(m.cell(0, 0).row, 2);
    // A point on a shared edge belongs to the cell north of it.
    EXPECT_EQ(m.cell(0, 100).row, 1);
    // x equal to the width, z equal to the height, or negative: no cell, height 0.
    EXPECT_EQ(m.cell(200, 50).row, -1);
    EXPECT_EQ(m.cell(50, 200).row, -1);
    EXPECT_EQ(m.cell(-1, 50).row, -1);
    EXPECT_EQ(m.heightAt(200.0f, 50.0f), 0.0f);
    // The low end of the range is 20 m under the lowest height in the map, 10 - 20 = -10, while
    // the high end is the true maximum.
    EXPECT_EQ(m.lowestHeight(), -10.0f);
    EXPECT_EQ(m.highestHeight(), 90.0f);
}

TEST(DemFallbackTest, HeightsLieOnTheCellsTwoTriangles) {
    CLDemFallback m;
    std::string error;
    ASSERT_TRUE(loadText(m, mapFile(2, 2, kThree), 100, error)) << error;
    // Cell (0, row 2): NW 40, NE 50, SW 70, SE 80; a plane, so both triangles agree.
    EXPECT_NEAR(m.heightAt(0.0f, 0.0f), 70.0f, 1e-4);
    // From the south-west corner the plane rises 0.1 m per metre east and falls 0.3 m per metre
    // north: 70 + 5 - 15 = 60.
    EXPECT_NEAR(m.heightAt(50.0f, 50.0f), 60.0f, 1e-4);
    EXPECT_NEAR(m.heightAt(99.0f, 99.0f), 40.0f + 99 * 0.1f + 1 * 0.3f, 1e-4);
    // Points are taken as whole metres.
    EXPECT_EQ(m.heightAt(50.9f, 50.9f), m.heightAt(50.0f, 50.0f));
    // A non-planar cell: NW 0, NE 0, SW 0, SE 100. The south-east triangle rises, the other is flat.
    CLDemFallback b;
    ASSERT_TRUE(loadText(b, mapFile(1, 1, {0, 0, 0, 100}), 100, error)) << error;
    EXPECT_EQ(b.heightAt(10.0f, 80.0f), 0.0f);
    // The point is 10 m west and 20 m north of the south-east corner, and the height drops 1 m per
    // metre either way: 100 - 10 - 20 = 70.
    EXPECT_NEAR(b.heightAt(90.0f, 20.0f), 70.0f, 1e-4);
    EXPECT_TRUE(b.above(90.0f, 20.0f, 71.0f));
    EXPECT_FALSE(b.above(90.0f, 20.0f, 69.0f));
    EXPECT_TRUE(b.above(10.0f, 10.0f, 101.0f)) << "above all four corners";
}

TEST(DemFallbackTest, AnAllZeroMapSpansMinusTwentyToZero) {
    CLDemFallback m;
    std::string error;
    // 3 x 1 blocks have 4 x 2 = 8 heights.
    ASSERT_TRUE(loadText(m, mapFile(3, 1, std::vector<int16_t>(8, 0)), 8192, error)) << error;
    EXPECT_EQ(m.lowestHeight(), -20.0f);
    EXPECT_EQ(m.highestHeight(), 0.0f);
}

TEST(DemFallbackTest, DamagedFilesAreRefusedWithOneLine) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* text;
    };
    const std::vector<int16_t> nine(9, 5);
    // The expected texts also fix the order of the checks: a 0 x 2 grid has a wrong byte count as
    // well, yet the grid is what gets reported. The file cut to 20 bytes keeps its 12-byte header
    // and four of the nine heights.
    const Case cases[] = {
        {"byteCount not (W+1)(H+1)x2", mapFile(2, 2, nine, 16), "byteCount 16 is not 18"},
        {"W below 1", mapFile(0, 2, nine), "grid 0 x 2 blocks"},
        {"H below 1", mapFile(2, -3, nine), "grid 2 x -3 blocks"},
        {"shorter than its header says", mapFile(2, 2, nine).substr(0, 20), "heights cut short"},
        {"no header", std::string(7, '\0'), "header cut short"},
    };
    for (const Case& c : cases) {
        CLDemFallback m;
        std::string error;
        // A good map goes in first, so that the refusal below has something to leave in place.
        ASSERT_TRUE(loadText(m, mapFile(1, 1, {1, 2, 3, 4}), 10, error));
        EXPECT_FALSE(loadText(m, c.bytes, 10, error)) << c.what;
        EXPECT_EQ(error, std::string("DEMFallback file t.dem refused: ") + c.text) << c.what;
        EXPECT_TRUE(m.loaded()) << "a refused file leaves the map it replaces";
    }
}

// Gives each test an empty directory of its own as the working directory, because the settings
// file and the map paths in it are relative.
class DemFallbackFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp() writes the generated name into its argument, so this has to be a writable
        // array and not a pointer to a literal.
        char tmpl[] = "/tmp/dem_test_XXXXXX";
        root_ = ::mkdtemp(tmpl);
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(root_);
    }
    void TearDown() override {
        // The working directory moves back before the tree is removed, so the process is not left
        // in a deleted directory.
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(root_);
        plat::ini::clearCache();
    }
    void write(const std::string& name, const std::string& bytes) {
        // A bare file name has an empty parent path, which create_directories() would reject, so
        // "." takes its place.
        std::filesystem::create_directories(std::filesystem::path(name).parent_path().empty()
                                                ? "."
                                                : std::filesystem::path(name).parent_path());
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before the cache is cleared and the test loads it.
        std::ofstream(name, std::ios::binary) << bytes;
        // Parsed settings are cached, so without this a rewritten file could be answered with its
        // old contents.
        plat::ini::clearCache();
    }
    std::string root_;
    std::filesystem::path old_;
};

TEST_F(DemFallbackFileTest, TheDatabaseListNamesTheFile) {
    CLDemFallback m;
    std::string error;
    write("CTM_DB.ini", "[CTM0]\r\nName=A\r\n[CTM1]\r\nName=B\r\nDEMFallback=Terrain\\b.dem\r\n");
    // CTM0 has no DEMFallback key. The path of CTM1 must not be used in its place.
    EXPECT_FALSE(m.loadFromSettings("CTM_DB.ini", "CTM0", 10, error));
    EXPECT_EQ(error, "Can't get DEMFallback path from section \"CTM0\" at \"CTM_DB.ini\"");
    EXPECT_FALSE(m.loadFromSettings("CTM_DB.ini", "CTM1", 10, error));
    // The message shows the path as the settings spell it, backslash included, while the load
    // further down finds the same file written with a forward slash.
    EXPECT_EQ(error, "Can't open DEMFallback file Terrain\\b.dem");
    write("Terrain/b.dem", mapFile(1, 1, {1, 2, 3, 4}));
    ASSERT_TRUE(m.loadFromSettings("CTM_DB.ini", "CTM1", 10, error)) << error;
    EXPECT_EQ(m.highestHeight(), 4.0f);
    // 17 of the 20 bytes remain: the header and two and a half heights.
    write("Terrain/b.dem", mapFile(1, 1, {1, 2, 3, 4}).substr(0, 17));
    EXPECT_FALSE(m.loadFromSettings("CTM_DB.ini", "CTM1", 10, error));
    EXPECT_EQ(error, "DEMFallback file Terrain\\b.dem refused: heights cut short");
}

// The sample's map as ctmgen writes it: the pads are 600 m, and heights between the corners
// follow the two-triangle rule on the generator's grid.
TEST(DemFallbackTest, TheSampleMapFollowsTheGeneratorsGrid) {
    TerrainDescription t;
    std::string error;
    ASSERT_TRUE(loadTerrainDescription(std::string(VEXA_SOURCE_DIR) + "/data/terrain/LasVegas.terrain", t, error))
        << error;
    ASSERT_EQ(t.fallbackW, 256);
    const std::string bytes = fallbackHeightMap(t);
    // The 12-byte header and 257 x 257 heights of two bytes, 132110 bytes in all.
    ASSERT_EQ(bytes.size(), 12u + 257 * 257 * 2);
    CLDemFallback m;
    ASSERT_TRUE(loadText(m, bytes, 1024, error)) << error;
    EXPECT_EQ(m.width(), 262144.0f);
    EXPECT_NEAR(m.heightAt(110000, 115000), 600.0f, 0.5);
    EXPECT_NEAR(m.heightAt(160000, 150000), 600.0f, 0.5);
    EXPECT_LE(m.highestHeight(), 2000.0f);
    // Rounded to whole metres as in the map; unrounded generator heights would miss the 1e-3
    // tolerance below.
    auto grid = [&](int col, int rowFromSouth) {
        return double(std::lround(t.height(col * 1024.0, rowFromSouth * 1024.0)));
    };
    std::srand(7);
    for (int i = 0; i < 100; ++i) {
        // Whole metres, because heightAt() drops fractions.
        const int x = std::rand() % 262144, z = std::rand() % 262144;
        const int c = x / 1024, r = z / 1024;
        const double u = (x - c * 1024) / 1024.0, v = (z - r * 1024) / 1024.0;  // east, north within the cell
        // North-west triangle when u + (1 - v) <= 1, i.e. u <= v.
        const double sw = grid(c, r), se = grid(c + 1, r), nw = grid(c, r + 1), ne = grid(c + 1, r + 1);
        // The cell is split along the diagonal from south-west to north-east. Each triangle is
        // worked out from its own outer corner, NW or SE, plus the slopes along the two edges that
        // meet there. On the diagonal both formulas give the same height, so it does not matter
        // which side u = v falls on.
        const double want = u <= v ? nw + (ne - nw) * u + (sw - nw) * (1 - v) : se + (sw - se) * (1 - u) + (ne - se) * v;
        EXPECT_NEAR(m.heightAt(float(x), float(z)), want, 1e-3) << x << " " << z;
    }
}

}  // namespace
