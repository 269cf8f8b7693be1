// The sample terrain streams: one pivot over the first base, frames until the elevation
// channel answers at level 0, and the sub-block's heights are the generator's.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>

#include "TerrainDescription.h"
#include "TerrainStream/CTM.h"
#include "TerrainStream/DEMChannel.h"
#include "TerrainStreamTestSupport.h"

namespace {

// The sample's ground as a player sees it: a hill top under the ceiling is rounded, not cut flat
// at it, and the ground leaves a base's flat pad without a crease, the first 100 m beyond its
// edge nearly level (a straight 3 km ramp rose 10 to 25 m there and showed as a ring).
TEST(SampleTerrain, HillTopsAreRoundAndPadsMeetTheHillsSmoothly) {
    TerrainDescription t;
    std::string error;
    ASSERT_TRUE(loadTerrainDescription(std::string(VEXA_SOURCE_DIR) + "/data/terrain/LasVegas.terrain", t, error))
        << error;
    ASSERT_GT(t.maxHeight, 0.0);
    ASSERT_FALSE(t.pads.empty());
    // Round the highest hills: every sample under the ceiling, and they differ.
    int atCeiling = 0;
    double lo = 1e9, hi = -1e9;
    for (const TerrainHill& hill : t.hills)
        for (int i = -4; i <= 4; ++i)
            for (int j = -4; j <= 4; ++j) {
                const double h = t.height(hill.x + 250.0 * i, hill.z + 250.0 * j);
                atCeiling += h >= t.maxHeight;
                if (hill.height >= 1000.0) lo = std::min(lo, h), hi = std::max(hi, h);
            }
    EXPECT_EQ(atCeiling, 0) << "hill tops cut flat at " << t.maxHeight << " m";
    EXPECT_GT(hi - lo, 50.0);
    // Out from each pad's edge in eight directions.
    for (const TerrainPad& pad : t.pads)
        for (int k = 0; k < 8; ++k) {
            const double a = k * 3.14159265358979 / 4, c = std::cos(a), s = std::sin(a);
            const double edge = t.height(pad.x + pad.radius * c, pad.z + pad.radius * s);
            const double out = t.height(pad.x + (pad.radius + 100.0) * c, pad.z + (pad.radius + 100.0) * s);
            EXPECT_DOUBLE_EQ(edge, pad.height);
            EXPECT_LT(std::fabs(out - edge), 2.0) << "pad at " << pad.x << "," << pad.z << " towards " << k * 45;
        }
}

TEST_F(StreamTest, TheSampleStreamsItsElevationBlocksAroundAPivot) {
    TerrainDescription t;
    std::string error;
    ASSERT_TRUE(loadTerrainDescription(std::string(VEXA_SOURCE_DIR) + "/data/terrain/LasVegas.terrain", t, error))
        << error;
    // The elevations alone, quick to build.
    std::erase_if(t.bands, [](const TerrainBandDesc& b) { return b.kind == "image"; });
    CtmFile f;
    ASSERT_TRUE(buildTerrainCtm(t, f, error)) << error;
    ASSERT_TRUE(writeCtm(f, dir_.path(t.file), error)) << error;
    writeDatabaseList("[CTM0]\nName=LasVegas\nFile0=" + t.file + "\n");
    ASSERT_EQ(initLocal(), 0) << streamGetLastError();
    ASSERT_EQ(streamOpenCTM("LasVegas"), 0) << streamGetLastError();
    int id = -1;
    ASSERT_EQ(streamCreatePivot(id, 0), 0);

    PivotRecord pivot;
    pivot.pivotID = id;
    pivot.x = 110000, pivot.z = 115000;
    BlockRequest r;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        r.x = pivot.x, r.z = pivot.z, r.quality = 0;
        ASSERT_EQ(streamGetBlocksData(1, 1, &r, false), 0) << streamGetLastError();
        if (r.block) break;
        ASSERT_EQ(streamUpdatePivots(&pivot, 1), 0) << streamGetLastError();
        ASSERT_EQ(streamEndFrame(), 0);
        ASSERT_LT(std::chrono::steady_clock::now(), end) << "no elevation block within 5 s";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(r.quality, 0);
    // Sub-blocks of 1024 m: column 107, row 112 of the sample.
    const std::string want = elevationSubBlock(t, 107 * 1024.0, 112 * 1024.0, 1024.0);
    ASSERT_EQ(want.size(), 163u);
    EXPECT_EQ(std::memcmp(r.block, want.data(), want.size()), 0);
    // The prediction (range 6) covers the blocks round the pivot's block (26, 28); they arrive.
    Cache& cache = static_cast<DEMChannel*>(theStream().ctm()->channel(1))->cache();
    bool all = false;
    while (!all && std::chrono::steady_clock::now() < end + std::chrono::seconds(5)) {
        all = true;
        for (int c = 24; c <= 28 && all; ++c)
            for (int row = 26; row <= 30 && all; ++row) all = cache.slotOf(BlockKey::make(c, row, 0)) >= 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(all);
}

}  // namespace
