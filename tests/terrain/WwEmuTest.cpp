// Emulated tiles: the nine .wtm files around a GBlock key, the table entries they fill, missing
// and short files, and tile groups past the bounds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Projects/Objects/OBJECTSLAYER/TERRAIN/CLTerrainWWEmu.h"
#include "Projects/Objects/TGENAPI/ErrorLog.h"
#include "TerrainStream/BlockRequest.h"
#include "platform/le.h"
#include "platform/sys.h"

namespace {

struct Group {
    uint8_t type;
    uint16_t vertices;
};

// A .wtm file: heights all `h`, and LBlock 0 with the given groups (every other LBlock empty).
std::string wtm(uint8_t h, const std::vector<Group>& lblock0, uint8_t flag = 0) {
    // The key is 12 bytes, the heights 16641 (129 x 129) and the table 16385 entries of four
    // bytes, 65540 in all. The cut offset in the bounds test is summed from these sizes, so both
    // must change together.
    std::string f = "Terra-TMB1.0";
    f += std::string(16641, char(h));
    // Each entry holds its own index, so the last one reading back as 16384 shows that the reader
    // kept its place up to there.
    for (int i = 0; i < 16385; ++i) plat::le::put32(f, uint32_t(i));
    // Flag and group count share one byte: with flag 0x80, a list of 128 groups or more would run
    // into the flag's bit.
    f += char(flag | uint8_t(lblock0.size()));
    for (const Group& g : lblock0) {
        f += char(g.type);
        plat::le::put16(f, g.vertices);
        for (int v = 0; v < g.vertices; ++v) {
            plat::le::put16(f, uint16_t(v));
            // Vertex v is the pair v, -v, so vertices[7], the second value of vertex 3, reads back
            // as -3.
            plat::le::put16(f, uint16_t(-v));
        }
    }
    // One zero byte for each of the other 16383 LBlocks: no flag, no groups.
    f += std::string(16383, '\0');
    return f;
}

class WwEmuTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so the template has to be a writable array.
        char tmpl[] = "/tmp/wwemu_test_XXXXXX";
        root_ = ::mkdtemp(tmpl);
        old_ = std::filesystem::current_path();
        // Tests write tiles under bare names and the loader is given a bare key, so the process
        // and plat::sys must both point at root_ first.
        std::filesystem::current_path(root_);
        plat::sys::setWorkingDir(root_);
        theErrorLog().open((root_ + "/error.c").c_str(), true);
    }
    void TearDown() override {
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(root_);
    }
    void write(const std::string& name, const std::string& bytes) { std::ofstream(name, std::ios::binary) << bytes; }
    std::string log() const {
        std::ifstream in(root_ + "/error.c", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string root_;
    std::filesystem::path old_;
};

TEST_F(WwEmuTest, AKeyLoadsItsNineNeighboursAndAMissingOneIsLogged) {
    for (int z = 17; z <= 19; ++z)
        for (int x = 35; x <= 37; ++x)
            if (!(x == 37 && z == 19)) write("tiles_" + std::to_string(x) + "_" + std::to_string(z) + ".wtm", wtm(uint8_t(x + z), {{3, 4}}, 0x80));
    CLTerrainWWEmu emu;
    ASSERT_TRUE(emu.loadEmulatedTiles("tiles_36_18"));
    EXPECT_EQ(emu.loadedCount(), 8);
    EXPECT_NE(log().find("failed to open tiles_37_19.wtm tile file"), std::string::npos) << log();
    for (int z = 17; z <= 19; ++z)
        for (int x = 35; x <= 37; ++x) {
            // GBlocks are indexed x + 72 * z: tile 36, 18 is 36 + 1296 = 1332.
            const GBlock* g = emu.gblock(x + 72 * z);
            if (x == 37 && z == 19) {
                EXPECT_EQ(g, nullptr);
                continue;
            }
            ASSERT_NE(g, nullptr) << x << "," << z;
            EXPECT_EQ(g->heights[16640], uint8_t(x + z));
            EXPECT_EQ(g->bat[16384], 16384);
            ASSERT_EQ(g->lblocks[0].groups.size(), 1u);
            EXPECT_EQ(g->lblocks[0].flag, 0x80);
            EXPECT_EQ(g->lblocks[0].groups[0].type, 3);
            EXPECT_EQ(g->lblocks[0].groups[0].vertexCount(), 4);
            EXPECT_EQ(g->lblocks[0].groups[0].vertices[7], -3);
            EXPECT_TRUE(g->lblocks[1].groups.empty());
        }
    // Requests take the GBlock under their position.
    BlockRequest r[2];
    // 557056 is the side of a GBlock in world units, so this is the middle of tile 36, 18, well
    // away from rounding at an edge. The second request falls in tile 0, 0, which is not loaded:
    // its block is null, yet the call as a whole succeeds.
    r[0].x = 36.5f * 557056.0f, r[0].z = 18.5f * 557056.0f;
    r[1].x = 1.0f, r[1].z = 1.0f;
    ASSERT_TRUE(emu.getEmulatedTiles(2, r));
    EXPECT_EQ(r[0].block, emu.gblock(36 + 72 * 18));
    EXPECT_EQ(r[1].block, nullptr);
    EXPECT_FALSE(CLTerrainWWEmu().getEmulatedTiles(2, r));
}

TEST_F(WwEmuTest, BoundsRefuseGroupsAndAShortFileLosesItsGBlock) {
    const struct {
        const char* what;
        std::string file;
        bool loaded;
        size_t groups;
        int refused;
    } table[] = {
        {"2048 vertices", wtm(1, {{0, 2048}}), true, 1, 0},
        {"2049 vertices", wtm(1, {{0, 2049}, {2, 3}}), true, 1, 1},
        {"tile type 17", wtm(1, {{17, 3}}), true, 1, 0},
        {"tile type 18", wtm(1, {{18, 3}}), true, 0, 1},
        {"cut in the LBlocks", wtm(1, {{0, 3}}).substr(0, 12 + 16641 + 65540 + 100), false, 0, 0},
        {"cut in the heights", std::string("Terra-TMB1.0") + std::string(100, '\1'), false, 0, 0},
    };
    for (const auto& c : table) {
        std::istringstream in(c.file);
        // Starts at -1 so that an expected 0 proves readGBlock sets the count itself. For files
        // that give no GBlock the count is not compared.
        int refused = -1;
        const std::unique_ptr<GBlock> g = CLTerrainWWEmu::readGBlock(in, refused);
        ASSERT_EQ(g != nullptr, c.loaded) << c.what;
        if (!g) continue;
        EXPECT_EQ(g->lblocks[0].groups.size(), c.groups) << c.what;
        EXPECT_EQ(refused, c.refused) << c.what;
    }
}

}  // namespace
