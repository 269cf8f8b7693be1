/*
 * Builds whole terrain type files in memory with the ttf helpers, loads them and asks which points
 * belong to a type. A query walks the tree of its type, going to one side of a split line at each
 * inner node, until a leaf answers by its valid flag and type mask. The loaded set is shared by
 * the whole process, so the fixture clears it after each test. Trees 3 and 5 carry the case under
 * test, and the other trees are plain leaves that keep the file complete.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "Projects/Objects/OBJECTSLAYER/TERRAIN/TerrainTypes.h"
#include "TerrainTypesFile.h"

namespace {

// Every tree a valid leaf of another type, except those given.
std::string file(const std::string& tree3, const std::string& tree5 = "", const char* version = "2.00") {
    std::string s = ttf::header(version);
    for (int t = 0; t < kTerrainTypeTrees; ++t) {
        if (t == 3) s += tree3;
        else if (t == 5 && !tree5.empty()) s += tree5;
        else s += ttf::leaf(1, 1 << 20);
    }
    return s;
}

bool load(const std::string& bytes) {
    return loadTerrainTypesFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

bool is(int type, double x, double z) {
    int out = -1;
    return queryTerrainType(type, &out, x, z);
}

// Type 3 west of x = 10 (the line x = 10 itself is the above side, type 3 not).
const std::string kWest = ttf::split(1, 0, 10, 0, ttf::leaf(1, 1 << 20), ttf::leaf(1, 1 << 3));

}  // namespace

class TerrainTypesTest : public ::testing::Test {
protected:
    void TearDown() override { clearTerrainTypes(); }
};

TEST_F(TerrainTypesTest, APointIsFoundByItsSideOfEachSplitLine) {
    // Tree 5 splits at 2 z < 6 - (-4), that is z < 5. At z = 5 the test 10 < 10 fails, so the
    // point goes to the above leaf, which is valid.
    ASSERT_TRUE(load(file(kWest, ttf::split(0, 2, 6, -4, ttf::leaf(1, 1 << 5), ttf::leaf(0, 1 << 5)))));
    EXPECT_TRUE(terrainTypesLoaded());
    const struct {
        int type;
        double x, z;
        bool answer;
    } cases[] = {
        {3, 9.999, 0, true},   {3, 10, 0, false},     {3, 10.001, 0, false}, {3, -1e9, 5, true},
        {5, 0, 5, true},       {5, 0, 4.999, false},  // 2 z < 6 - (-4): below, whose leaf is not valid
        {4, 0, 0, false},      {0, 123, 456, true},   {30, 0, 0, false},     {-1, 0, 0, false},
    };
    for (const auto& c : cases) EXPECT_EQ(is(c.type, c.x, c.z), c.answer) << c.type << " at " << c.x << ", " << c.z;
    // The 7 shows whether a query writes its result: with a set loaded, a refused query writes 0.
    // Type 0 answers true with 0 although its leaf has only bit 20 in the mask, so the return
    // value and `out` can differ.
    int out = 7;
    EXPECT_TRUE(queryTerrainType(0, &out, 0, 0));
    EXPECT_EQ(out, 0);
    EXPECT_TRUE(queryTerrainType(3, &out, 0, 0));
    EXPECT_EQ(out, 1);
    EXPECT_FALSE(queryTerrainType(3, &out, 20, 0));
    EXPECT_EQ(out, 0);
    clearTerrainTypes();
    out = 7;
    EXPECT_FALSE(queryTerrainType(3, &out, 0, 0));
    EXPECT_EQ(out, 7);  // untouched without a set
}

TEST_F(TerrainTypesTest, AnythingButTheRightKeyAndVersionIsRejected) {
    EXPECT_FALSE(load(file(kWest, "", "2.01")));
    EXPECT_FALSE(terrainTypesLoaded());
    std::string wrongKey = file(kWest);
    wrongKey[0] = 't';
    EXPECT_FALSE(load(wrongKey));
    // The header is 18 bytes of key and 5 of version, so 20 bytes end inside the version.
    EXPECT_FALSE(load(ttf::header().substr(0, 20)));
    EXPECT_FALSE(load(""));
    EXPECT_FALSE(terrainTypesLoaded());
    EXPECT_FALSE(is(3, 0, 0));
    EXPECT_FALSE(loadTerrainTypes(nullptr));
    EXPECT_FALSE(loadTerrainTypes("/nonexistent/types.ttt"));
}

TEST_F(TerrainTypesTest, AShortFileFailsButKeepsTheTreesReadBeforeIt) {
    // With 23 bytes of header, three leaves of 16 and the 80 bytes of kWest, the cut falls at 159,
    // halfway through the leaf of tree 4. The last load below stops 40 bytes into the root of tree
    // 3: its four integers and three of the four line values.
    const std::string whole = file(kWest);
    // Cut inside tree 4: trees 0 to 3 are in.
    const size_t cut = ttf::header().size() + 3 * 16 + kWest.size() + 8;
    EXPECT_FALSE(load(whole.substr(0, cut)));
    EXPECT_TRUE(terrainTypesLoaded());
    EXPECT_TRUE(is(3, 0, 0));
    EXPECT_EQ(terrainTypeNodeCount(3), 3u);
    EXPECT_EQ(terrainTypeNodeCount(4), 0u);
    EXPECT_FALSE(is(4, 0, 0));
    // A line cut short is a short file too.
    EXPECT_FALSE(load(whole.substr(0, ttf::header().size() + 3 * 16 + 40)));
}

TEST_F(TerrainTypesTest, ANodeWithABelowChildButNoLineIsALeafAndTheFileStaysInStep) {
    std::string odd;
    // Valid, mask, no line, but a below child. As kWest answers false at x = 100, the true answer
    // there comes from this node's own mask, and tree 5 loads correctly only if all of kWest was
    // read past.
    ttf::i32(odd, 1), ttf::i32(odd, 1 << 3), ttf::i32(odd, 0), ttf::i32(odd, 1);
    odd += kWest;  // its below subtree, read past and dropped
    ASSERT_TRUE(load(file(odd, ttf::leaf(1, 1 << 5))));
    EXPECT_EQ(terrainTypeNodeCount(3), 1u);
    EXPECT_TRUE(is(3, 100, 0));
    EXPECT_TRUE(is(5, 0, 0));
}

TEST_F(TerrainTypesTest, TreesDeeperThan1024LevelsAreRefusedWithoutRecursion) {
    auto chain = [](int depth) {
        // Each node's above child is the next; the deepest is a leaf.
        std::string s;
        // A chain of depth n is n - 1 split nodes and a leaf. The line x < -1e300 sends any
        // ordinary point to the above side, so a query has to walk the full depth.
        for (int i = 1; i < depth; ++i) {
            ttf::i32(s, 0), ttf::i32(s, 0), ttf::i32(s, 1), ttf::i32(s, 0);
            ttf::f64(s, 1), ttf::f64(s, 0), ttf::f64(s, -1e300), ttf::f64(s, 0);
        }
        return s + ttf::leaf(1, 1 << 3);
    };
    ASSERT_TRUE(load(file(chain(kTerrainTypeMaxDepth))));
    EXPECT_TRUE(is(3, 0, 0));
    EXPECT_FALSE(load(file(chain(kTerrainTypeMaxDepth + 1))));
    EXPECT_FALSE(load(file(chain(200000))));
}

TEST_F(TerrainTypesTest, ClearingAndReloadingReplaceTheSet) {
    const std::string path = std::filesystem::temp_directory_path() / "terraintypes_test.ttt";
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is loaded.
    std::ofstream(path, std::ios::binary) << file(kWest);
    ASSERT_TRUE(loadTerrainTypes(path.c_str()));
    EXPECT_TRUE(is(3, 0, 0));
    clearTerrainTypes();
    EXPECT_FALSE(terrainTypesLoaded());
    EXPECT_FALSE(is(3, 0, 0));
    EXPECT_EQ(terrainTypeNodeCount(3), 0u);
    // A leaf that is not valid answers false for every type, also the one in its mask.
    ASSERT_TRUE(load(file(ttf::leaf(0, 1 << 3))));
    EXPECT_FALSE(is(3, 0, 0));
    std::remove(path.c_str());
}
