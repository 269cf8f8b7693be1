// The file manager's sector window and the block index cache.
#include <gtest/gtest.h>

#include "TerrainStream/BlockIndexCache.h"
#include "TerrainStream/FileManager.h"
#include "TerrainStream/Reader.h"
#include "TerrainStream/StreamException.h"
#include "TerrainStreamTestSupport.h"
#include "platform/fs.h"
#include "platform/le.h"
#include "platform/time.h"

namespace {

// Reads a patterned file through the file manager and compares both the bytes and the number of
// system reads, then checks which index tables the reader keeps. The pattern adds 1 for every 256
// bytes, so data taken from a neighbouring sector does not match. Sector size, read faults, direct
// reads and the clock are set through global switches of the platform layer, and a test that
// changes one has to put it back for those after it.
std::string patterned(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = char((i * 131 + i / 256) & 0xFF);
    return s;
}

class FileManagerTest : public ::testing::Test {
protected:
    // The fixed 512-byte sectors make the window positions below independent of the disk the tests
    // run on.
    void SetUp() override {
        plat::fs::VolumeGeometry g;
        g.bytesPerSector = 512;
        g.sectorsPerCluster = 8;
        plat::fs::setVolumeGeometryOverride(&g);
        data_ = patterned(400 * 1024);
        dir_.file("f.bin", data_);
    }
    void TearDown() override { plat::fs::setVolumeGeometryOverride(nullptr); }

    std::string read(FileManager& fm, uint64_t pos, uint32_t n) {
        std::string out(n, '\0');
        fm.read(pos, n, out.data());
        return out;
    }

    StreamTempDir dir_;
    std::string data_;
};

TEST_F(FileManagerTest, TheWindowServesReadsInsideItWithoutASystemRead) {
    FileManager fm("f.bin");
    EXPECT_EQ(fm.bytesPerSector(), 512u);
    EXPECT_EQ(uintptr_t(fm.sectorBuffer()) % 512, 0u);
    EXPECT_EQ(fm.bufferSize() % 512, 0u);
    // Aligning the buffer may cost at most one sector of the raw size.
    EXPECT_GE(fm.bufferSize(), FileManager::kRawBufferSize - 512);

    EXPECT_EQ(read(fm, 1000, 300), data_.substr(1000, 300));
    // Position 1000 is rounded down to its sector at 512. The request ends at 1300, so the window
    // reaches at least 1536 and holds both reads below.
    EXPECT_EQ(fm.windowStart(), 512u);
    const uint64_t before = plat::fs::unbufferedReadCount();
    EXPECT_EQ(read(fm, 1100, 50), data_.substr(1100, 50));
    EXPECT_EQ(read(fm, 512, 10), data_.substr(512, 10));
    EXPECT_EQ(plat::fs::unbufferedReadCount(), before);
}

TEST_F(FileManagerTest, ARequestAroundTheWindowReadsBothSidesAndKeepsItsEnd) {
    FileManager fm("f.bin");
    read(fm, 2048, 100);  // window 2048..2560
    ASSERT_EQ(fm.windowStart(), 2048u);
    ASSERT_EQ(fm.windowLength(), 512u);
    const uint64_t before = plat::fs::unbufferedReadCount();
    EXPECT_EQ(read(fm, 1000, 3000), data_.substr(1000, 3000));
    // The request covers 1000 to 4000. The window already holds 2048 to 2560, so one read fetches
    // the part before it and one the part after it.
    EXPECT_EQ(plat::fs::unbufferedReadCount() - before, 2u);
    EXPECT_LE(fm.windowStart(), 2560u);
    EXPECT_GE(fm.windowStart() + fm.windowLength(), 4000u);
}

TEST_F(FileManagerTest, ALargeRequestArrivesInOrderOverSeveralPasses) {
    FileManager fm("f.bin");
    const uint64_t before = plat::fs::unbufferedReadCount();
    EXPECT_EQ(read(fm, 777, 300 * 1024), data_.substr(777, 300 * 1024));
    // At least three reads, as the request is larger than the buffer and has to pass through it in
    // pieces.
    EXPECT_GE(plat::fs::unbufferedReadCount() - before, 3u);
    EXPECT_GE(fm.windowStart() + fm.windowLength(), 777u + 300 * 1024);
}

TEST_F(FileManagerTest, BytesPastTheEndOfTheFileAreAnError) {
    FileManager fm("f.bin");
    EXPECT_EQ(read(fm, data_.size() - 10, 10), data_.substr(data_.size() - 10));
    try {
        // One byte more than the read above, which ended exactly at the end of the file.
        read(fm, data_.size() - 10, 11);
        FAIL();
    } catch (const StreamException& e) {
        EXPECT_TRUE(hasStreamText(e.text(), "TerrainStream/inlines/FileManager", "FileManager error - ReadFile() error #38"));
    }
    // The failure leaves the window empty, so no later read can be served from a buffer that was
    // only partly filled.
    EXPECT_EQ(fm.windowLength(), 0u);
    plat::fs::setUnbufferedReadFault(5);
    try {
        read(fm, 0, 10);
        FAIL();
    } catch (const StreamException& e) {
        // The injected fault number appears in the text, so the message carries the system's error
        // and not a fixed one.
        EXPECT_TRUE(hasStreamText(e.text(), "TerrainStream/inlines/FileManager", "FileManager error - ReadFile() error #5"));
    }
    plat::fs::setUnbufferedReadFault(0);
}

TEST_F(FileManagerTest, OpenFailuresNameTheirCause) {
    plat::fs::VolumeGeometry g;
    // 520 is 512 + 8 and so no power of 2. The constructor must refuse it before any read.
    g.bytesPerSector = 520;
    plat::fs::setVolumeGeometryOverride(&g);
    try {
        FileManager fm("f.bin");
        FAIL();
    } catch (const StreamException& e) {
        EXPECT_TRUE(hasStreamText(e.text(), "TerrainStream/FileManager",
                                  "FileManager error - illegal bytes per sector (isn't power of 2)\n"));
    }
    plat::fs::setVolumeGeometryOverride(nullptr);
    FileManager real("f.bin");  // the real volume query
    // This holds only where the temporary folder lies on a volume with 512-byte sectors.
    EXPECT_EQ(real.bytesPerSector(), 512u);
    EXPECT_EQ(read(real, 5, 5), data_.substr(5, 5));
}

TEST_F(FileManagerTest, BuffersReadsWhereDirectReadsAreRefused) {
    plat::fs::setUnbufferedDirectAllowed(false);
    FileManager fm("f.bin");
    // With direct reads refused, the same unaligned request must still return the right bytes.
    EXPECT_EQ(read(fm, 100000, 5000), data_.substr(100000, 5000));
    plat::fs::setUnbufferedDirectAllowed(true);
}

// 21 layers of one 02.00 file; each layer's table is read once until it is dropped.
TEST_F(FileManagerTest, TheTwentyFirstLayerDropsTheTableUsedLongestAgo) {
    // The table to drop is chosen by time of last use. Under the virtual clock each touch is 5 ms
    // after the one before, so no two layers tie.
    plat::time::useVirtualClock(true);
    CtmFile f;
    CtmBand b;
    b.index = 4;
    // One layer more than the cache has slots: layers 0 to 19 fill slots 0 to 19, and layer 20
    // forces the first drop.
    for (int l = 0; l < 21; ++l) b.layers.push_back(makeLayer("l" + std::to_string(l), l, 2, 1, 4, 4, 10));
    f.bands = {b};
    dir_.file("t.ctm", ctmBytes(f));
    dir_.file("CTM_DB.ini", "[CTM0]\nName=T\nFile0=t.ctm\n");
    streamSetIniPath("");
    Reader r;
    r.openCTM("T");
    auto touchLayer = [&](int l) {
        int32_t len;
        r.readBlock(4, l, 1, 0, len);
        plat::time::advanceVirtualMs(5);
    };
    for (int l = 0; l < 20; ++l) touchLayer(l);
    touchLayer(0);  // layer 1 is now the one used longest ago
    EXPECT_EQ(r.getLayerID(4, 1).indexSlot, 1);
    touchLayer(20);
    EXPECT_EQ(r.getLayerID(4, 1).indexSlot, -1);
    // Layer 20 takes over slot 1 from layer 1, whose own slot becomes -1. Layer 0 keeps its slot
    // because it was touched again.
    EXPECT_EQ(r.getLayerID(4, 20).indexSlot, 1);
    EXPECT_EQ(r.getLayerID(4, 0).indexSlot, 0);
    // Its next block loads the table again, into the slot of the then oldest layer.
    touchLayer(1);
    // Slot 2 belonged to layer 2, the oldest once layers 0, 20 and 1 had been used.
    EXPECT_EQ(r.getLayerID(4, 1).indexSlot, 2);
    EXPECT_EQ(r.getLayerID(4, 2).indexSlot, -1) << "layer 2 was then the oldest";
    plat::time::useVirtualClock(false);
}

}  // namespace
