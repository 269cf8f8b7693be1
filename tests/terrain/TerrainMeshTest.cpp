// Block meshes: the triangle-exact height on the fallback corners, a regular grid and an
// irregular mesh, and elevation sub-blocks the preparation marks as unusable.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Projects/Objects/OBJECTSLAYER/TERRAIN/TerrainMesh.h"
#include "TerrainStream/DEMprepAction.h"
#include "platform/le.h"

namespace {

TEST(TerrainMeshTest, APointOnTheSharedEdgeTakesTheFirstListedTriangle) {
    // NW, NE, SW flat at 0; SE raised: the north-west triangle is level, the other is not.
    const float corners[4] = {0, 0, 0, 100};
    float h = -1, n[3] = {};
    ASSERT_TRUE(blockHeight(nullptr, 3, 100, corners, 50, -50, h, n));
    EXPECT_EQ(h, 0.0f);
    EXPECT_EQ(n[0], 0.0f);
    EXPECT_EQ(n[1], 0.0f);
    EXPECT_EQ(n[2], 1.0f);
    ASSERT_TRUE(blockHeight(nullptr, 3, 100, corners, 90, -80, h, n));
    EXPECT_NEAR(h, 100 - 100 * 0.1 - 100 * 0.2, 1e-3);  // the south-east plane
    EXPECT_GT(n[2], 0.0f) << "normals point up";
}

std::string regularGrid(const std::function<int(int, int)>& height) {
    std::string s(1, '\0');
    for (int row = 0; row < 9; ++row)
        for (int col = 0; col < 9; ++col) plat::le::put16(s, uint16_t(int16_t(height(col, row))));
    return s;
}

TEST(TerrainMeshTest, ARegularGridIsExactOnItsTriangles) {
    // Heights 10 per cell east and 20 per cell south: one plane, h = 0.1 x - 0.2 z.
    const std::string grid = regularGrid([](int c, int r) { return 10 * c + 20 * r; });
    const float corners[4] = {0, 0, 0, 0};
    for (float x : {0.0f, 37.0f, 412.5f, 800.0f})
        for (float z : {0.0f, -5.0f, -399.0f, -800.0f}) {
            float h = 0, n[3];
            ASSERT_TRUE(blockHeight(grid.data(), 6, 800, corners, x, z, h, n)) << x << " " << z;
            EXPECT_NEAR(h, 0.1 * x - 0.2 * z, 1e-3);
            const double len = std::sqrt(0.01 + 1 + 0.04);
            EXPECT_NEAR(n[0], 0.1 / len, 1e-5);
            EXPECT_NEAR(n[1], -0.2 / len, 1e-5);
            EXPECT_NEAR(n[2], 1 / len, 1e-5);
        }
    float h = 0, n[3];
    EXPECT_FALSE(blockHeight(grid.data(), 6, 800, corners, 900, -10, h, n)) << "outside the block";
}

TEST(TerrainMeshTest, OnAGridLineTheWesternCellsTriangleIsTheFirstListed) {
    // Only vertex 10 (column 1, row 1) raised: the cells either side of x = 100 slope differently.
    const std::string grid = regularGrid([](int c, int r) { return c == 1 && r == 1 ? 100 : 0; });
    const float corners[4] = {0, 0, 0, 0};
    float h = 0, n[3];
    ASSERT_TRUE(blockHeight(grid.data(), 6, 800, corners, 100, -150, h, n));
    EXPECT_NEAR(h, 50.0f, 1e-4);
    EXPECT_NEAR(n[0], 0.0f, 1e-6) << "triangle (10, 19, 18) of the western cell: level along x";
    ASSERT_TRUE(blockHeight(grid.data(), 6, 800, corners, 100.5f, -150, h, n));
    EXPECT_GT(std::fabs(n[0]), 0.1f) << "just east, the eastern cell slopes along x";
}

// An irregular mesh of 9 vertices: the four corners, the centre and the edge midpoints; extra
// records (copies of the north-west corner) enlarge the finest level.
std::string irregularMesh(uint8_t badNumber = 0, uint8_t badIndex = 0, int extraRecords = 0) {
    std::string m(22, '\0');
    m[0] = 4;
    const uint8_t counts[6] = {4, 5, 9, 9, 9, uint8_t(9 + extraRecords)}, tris[6] = {0, 0, 8, 8, 8, 8};
    for (int i = 0; i < 6; ++i) m[size_t(1 + i)] = char(counts[i]), m[size_t(8 + i)] = char(tris[i]);
    const uint8_t numbers[9] = {0, 8, 72, 80, 40, 4, 36, 44, 76};
    const int16_t heights[9] = {100, 200, 300, 400, 1000, 150, 200, 300, 350};
    for (int i = 0; i < 9; ++i) {
        m += char(i == 8 && badNumber ? badNumber : numbers[i]);
        plat::le::put16(m, uint16_t(heights[i]));
    }
    for (int i = 0; i < extraRecords; ++i) m += std::string("\0\x64\0", 3);
    const uint8_t list[8][3] = {{4, 0, 5}, {4, 5, 1}, {4, 1, 7}, {4, 7, 3}, {4, 3, 8}, {4, 8, 2}, {4, 2, 6}, {4, 6, 0}};
    for (const auto& t : list)
        for (uint8_t v : t) m += char(v);
    if (badIndex) m[m.size() - 1] = char(badIndex);
    return m;
}

// The sub-block as the elevation channel prepares it: block of factor 1, offsets set.
std::vector<uint8_t> prepared(const std::string& sub) {
    std::string block(2, '\0');
    block += sub;
    std::vector<uint8_t> slot(block.size());
    DEMprepAction a(1, 30000, 1);
    a.prepare(slot.data(), uint32_t(slot.size()), reinterpret_cast<const uint8_t*>(block.data()), int32_t(block.size()));
    return std::vector<uint8_t>(slot.begin() + 2, slot.end());
}

TEST(TerrainMeshTest, AnIrregularMeshAnswersOnTheLevelsTriangles) {
    const std::vector<uint8_t> sub = prepared(irregularMesh());
    ASSERT_EQ(sub[0], 4);
    const float corners[4] = {-7, -7, -7, -7};
    float h = 0, n[3];
    // Level 1: the four corner records as two triangles; level 2: a fan round the centre.
    ASSERT_TRUE(blockHeight(sub.data(), 1, 800, corners, 400, -400, h, n));
    EXPECT_NEAR(h, (200 + 300) / 2.0, 1e-3);
    ASSERT_TRUE(blockHeight(sub.data(), 2, 800, corners, 400, -400, h, n));
    EXPECT_NEAR(h, 1000, 1e-3);
    // Level 3: the list; the north edge midpoint (4) at 150 m.
    ASSERT_TRUE(blockHeight(sub.data(), 3, 800, corners, 400, 0, h, n));
    EXPECT_NEAR(h, 150, 1e-3);
    ASSERT_TRUE(blockHeight(sub.data(), 6, 800, corners, 200, -100, h, n));
    EXPECT_GT(h, 100.0f);
    // Level 0 is drawn from the fallback corners, and so answered.
    ASSERT_TRUE(blockHeight(sub.data(), 0, 800, corners, 400, -400, h, n));
    EXPECT_EQ(h, -7.0f);
}

TEST(TerrainMeshTest, SubBlocksThatPassTheirGridAreUsedAsNoData) {
    struct Case {
        const char* what;
        std::string sub;
        bool usable;
    };
    const Case cases[] = {
        {"a sound mesh", irregularMesh(), true},
        {"vertex number 81", irregularMesh(81), false},
        {"triangle index past the vertex count", irregularMesh(0, 9), false},
        {"81 vertex records", irregularMesh(0, 0, 72), true},
        {"82 vertex records: more than the grid has", irregularMesh(0, 0, 73), false},
        {"a regular grid", regularGrid([](int, int) { return 5; }), true},
        {"a regular grid cut short", regularGrid([](int, int) { return 5; }).substr(0, 100), false},
    };
    const float corners[4] = {11, 11, 11, 11};
    for (const Case& c : cases) {
        const std::vector<uint8_t> sub = prepared(c.sub);
        const ElevationSubBlock view(sub.data());
        EXPECT_EQ(!view.damaged(), c.usable) << c.what;
        if (c.usable) continue;
        EXPECT_EQ(sub[0], kDamagedSubBlock) << c.what;
        float h = 0, n[3];
        ASSERT_TRUE(blockHeight(sub.data(), 6, 800, corners, 123, -456, h, n)) << c.what;
        EXPECT_EQ(h, 11.0f) << c.what;
    }
}

// An edge next to a coarser neighbour keeps only the neighbour's vertices: the ones between
// take the place of the first of each pair; no neighbour, or one as fine, leaves the edge be.
TEST(TerrainMeshTest, AGridEdgeFitsOntoItsCoarserNeighbour) {
    struct Case {
        int cells, side, detail;
        std::vector<int> edge;  // the sources of the side's vertices, west or north first
    } cases[] = {
        {8, 0, 2, {0, 0, 0, 0, 4, 4, 4, 4, 8}},                   // north, the neighbour has 2 cells
        {8, 1, 0, {72, 72, 72, 72, 72, 72, 72, 72, 80}},          // south, straight corners
        {4, 2, 1, {0, 0, 0, 0, 20}},                              // west, one cell
        {4, 3, 2, {4, 4, 14, 14, 24}},                            // east
        {4, 0, 4, {0, 1, 2, 3, 4}},                               // as fine
        {4, 0, 8, {0, 1, 2, 3, 4}},                               // finer
        {4, 0, -1, {0, 1, 2, 3, 4}},                              // no neighbour
    };
    for (const Case& c : cases) {
        const int row = c.cells + 1;
        std::vector<int> source(size_t(row * row));
        for (size_t k = 0; k < source.size(); ++k) source[k] = int(k);
        int detail[4] = {-1, -1, -1, -1};
        detail[c.side] = c.detail;
        fitGridEdges(c.cells, detail, source.data());
        for (int k = 0; k <= c.cells; ++k) {
            const int at = c.side == 0 ? k : c.side == 1 ? c.cells * row + k : c.side == 2 ? k * row : k * row + c.cells;
            EXPECT_EQ(source[size_t(at)], c.edge[size_t(k)]) << c.cells << " side " << c.side << " detail " << c.detail << " k " << k;
        }
        // The inner vertices stay.
        for (int i = 1; i < c.cells; ++i)
            for (int j = 1; j < c.cells; ++j) EXPECT_EQ(source[size_t(i * row + j)], i * row + j);
    }
}

}  // namespace
