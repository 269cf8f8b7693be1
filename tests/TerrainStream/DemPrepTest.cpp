// DEM block preparation: LZO with the slot as bound, elevation sub-blocks, tile indexes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TerrainStream/DEMprepAction.h"
#include "TerrainStream/LzoDecoder.h"
#include "TerrainStream/StreamException.h"
#include "TerrainStreamTestSupport.h"
#include "platform/le.h"

namespace {

// Feeds hand-made blocks to the DEM preparation and checks the slot, the returned length or the
// error text. Elevation blocks here start with a table of 16 little-endian offsets, 32 bytes in
// all, counted from the end of that table; the helper fills the rest with 0x11. Tests of damaged
// input run the call inside raised, which returns the text of a StreamException, or an empty
// string when nothing was thrown.
std::string raised(const std::function<void()>& f) {
    try {
        f();
        return "";
    } catch (const StreamException& e) {
        return e.text();
    }
}

// Factor 4: offsets 0, 10, 10, ..., 10, 20 ... in a 100-byte block.
std::vector<uint8_t> elevationBlock(const std::vector<uint16_t>& offsets, size_t size) {
    std::vector<uint8_t> b(size, 0x11);
    for (size_t i = 0; i < offsets.size(); ++i) {
        b[2 * i] = uint8_t(offsets[i]);
        b[2 * i + 1] = uint8_t(offsets[i] >> 8);
    }
    return b;
}

TEST(DemPrepTest, SubBlocksAreFoundByPosition) {
    std::vector<uint16_t> off(16, 10);
    off[0] = 0;
    off[15] = 40;
    const std::vector<uint8_t> b = elevationBlock(off, 100);
    const int side = 1000;
    // Sub-block 0 runs from offset 0 to 10. Sub-block 1 starts and ends at 10, so it is empty and
    // gives null. The last one has no next offset and ends with the block: 32 + 40 = 72 up to 100.
    EXPECT_EQ(selectElevationSubBlock(b.data(), 100, 4, 10, 10, side), b.data() + 32);  // bytes 32..41
    EXPECT_EQ(selectElevationSubBlock(b.data(), 100, 4, 1010, 10, side), nullptr);     // length 0
    EXPECT_EQ(selectElevationSubBlock(b.data(), 100, 4, 3500, 3500, side), b.data() + 72);  // last: 72..99
    // (1.5 s, 2.5 s) is sub-block 4 * 2 + 1 = 9.
    off.assign(16, 0);
    for (int k = 0; k < 16; ++k) off[size_t(k)] = uint16_t(4 * k);
    const std::vector<uint8_t> c = elevationBlock(off, 32 + 64);
    // Sub-block 9 has offset 4 * 9 = 36, behind the 32-byte table.
    EXPECT_EQ(selectElevationSubBlock(c.data(), 96, 4, 1500, 2500, side), c.data() + 32 + 36);
    // With a size of 0 the answer is null, although the memory behind the pointer holds a valid
    // table.
    EXPECT_EQ(selectElevationSubBlock(c.data(), 0, 4, 1500, 2500, side), nullptr);
}

TEST(DemPrepTest, LzoBlocksDecompressWithinTheirSlot) {
    std::string plain(2640, '\0');
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = char(i % 7);
    std::vector<uint8_t> packed(LzoDecoder::compressBound(plain.size()));
    size_t n = 0;
    ASSERT_TRUE(LzoDecoder::compress(reinterpret_cast<const uint8_t*>(plain.data()), plain.size(), packed.data(), n));
    DEMprepAction a(4, 30000, 1);
    a.setCompression(1);
    std::vector<uint8_t> slot(2640);
    // The result is the decompressed length, not the packed one.
    EXPECT_EQ(a.prepare(slot.data(), 2640, packed.data(), int32_t(n)), 2640);
    EXPECT_EQ(std::string(slot.begin(), slot.end()), plain);
    const char* src = "TerrainStream/inlines/DEMprepAction";
    // A slot one byte too small must end in an error, not in a short or overrunning write. The
    // next check cuts the packed data in half instead.
    EXPECT_TRUE(hasStreamText(raised([&] { a.prepare(slot.data(), 2639, packed.data(), int32_t(n)); }), src,
                              "LZO decompression error"));
    EXPECT_TRUE(hasStreamText(raised([&] { a.prepare(slot.data(), 2640, packed.data(), int32_t(n / 2)); }), src,
                              "LZO decompression error"));
}

TEST(DemPrepTest, ElevationType4FieldsHoldOffsetsAndBadTablesAreRefused) {
    // One sub-block of type 4 with n = 3 entries at offset 0, the rest empty.
    std::vector<uint16_t> off(16, 40);
    off[0] = 0;
    std::vector<uint8_t> b = elevationBlock(off, 72);
    b[32] = 4;
    // Byte 6 of the sub-block holds n. The entries start at byte 22 and take 3 bytes each, so n =
    // 3 ends at 31, inside the 40 bytes of this sub-block.
    b[32 + 6] = 3;
    DEMprepAction a(1, 30000, 4);
    std::vector<uint8_t> slot(100);
    ASSERT_EQ(a.prepare(slot.data(), 100, b.data(), 72), 72);
    // The offsets are counted from the start of the sub-block: 22 for the entries, 22 + 3 * 3 = 31
    // for what follows them.
    EXPECT_EQ(plat::le::get32(slot.data() + 32 + 14), 22u);
    EXPECT_EQ(plat::le::get32(slot.data() + 32 + 18), 31u);
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // Each damage breaks one rule: entry 5 falls to 2 after 40; entry 15 points to 200 where 40
    // bytes follow the table; n = 7 needs 22 + 21 = 43 bytes of 40.
    const Case cases[] = {
        {"decreasing offsets", [](std::vector<uint8_t>& v) { v[2 * 5] = 2; }},
        {"offset past the block", [](std::vector<uint8_t>& v) { v[2 * 15] = 200; }},
        {"type-4 table past the sub-block", [](std::vector<uint8_t>& v) { v[32 + 6] = 7; }},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so one damage cannot hide the next.
        std::vector<uint8_t> d = b;
        c.damage(d);
        EXPECT_TRUE(hasStreamText(raised([&] { a.prepare(slot.data(), 100, d.data(), 72); }),
                                  "TerrainStream/inlines/DEMprepAction", "DEM block preparation error"))
            << c.what;
    }
}

TEST(DemPrepTest, TileBlocksGetAnIndexNamedByTheirFirstWord) {
    // Cell 0: flag bit and 2 items, {kind 7, 1 word} and {kind 9, 0 words}; the rest empty.
    const std::vector<uint8_t> cell0 = {0x82, 7, 1, 0, 1, 2, 3, 4, 9, 0, 0};
    std::vector<uint8_t> b(TileIndex::kCellsStart, 0);
    b.insert(b.end(), cell0.begin(), cell0.end());
    // An empty cell is a single zero byte, so the other cells add kCells - 1 bytes.
    b.resize(b.size() + TileIndex::kCells - 1, 0);
    DEMprepAction a(3, 30000, 1);
    std::vector<uint8_t> slot(b.size());
    ASSERT_EQ(a.prepare(slot.data(), uint32_t(slot.size()), b.data(), int32_t(b.size())), int32_t(b.size()));
    // Preparation replaces the first word of the slot with the index's name. The same word finds
    // the index and later releases it.
    const uint32_t word = plat::le::get32(slot.data());
    const TileIndex* t = a.tileIndex(word);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->cells[0].flags, 0x82);
    ASSERT_EQ(t->cells[0].itemCount, 2u);
    EXPECT_EQ(t->items[0].kind, 7);
    EXPECT_EQ(t->items[0].count, 1);
    // The offset leads to the item's data, past its 3-byte head, and counts from the start of the
    // slot.
    EXPECT_EQ(slot[t->items[0].offset], 1);
    EXPECT_EQ(t->items[1].kind, 9);
    EXPECT_EQ(t->cells[1].itemCount, 0u);
    a.releaseTile(word);
    EXPECT_EQ(a.liveTileIndexes(), 0);
    // An item count that runs past the block is refused; an empty block gets no index.
    std::vector<uint8_t> cut(b.begin(), b.begin() + TileIndex::kCellsStart + 5);
    // The cut leaves the flag byte, the head of item 0 and one byte of its 4-byte word.
    EXPECT_TRUE(hasStreamText(raised([&] { a.prepare(slot.data(), uint32_t(slot.size()), cut.data(), int32_t(cut.size())); }),
                              "TerrainStream/inlines/DEMprepAction", "DEM block preparation error"));
    EXPECT_EQ(a.prepare(slot.data(), uint32_t(slot.size()), b.data(), 0), 0);
    EXPECT_EQ(plat::le::get32(slot.data()), 0u);
}

}  // namespace
