// DEM block preparation.
#include <cstring>

#include "TerrainStream/DEMprepAction.h"
#include "TerrainStream/LzoDecoder.h"
#include "TerrainStream/StreamException.h"
#include "platform/le.h"

namespace {
constexpr const char* kStreamSource = "TerrainStream/inlines/DEMprepAction";
}

// Unpacks or copies a block into dst, then checks or indexes it by channel, and returns the bytes
// written. Channel 1 blocks are checked and altered in place; in channel 3 blocks the first four
// bytes give way to a tile number.
int32_t DEMprepAction::prepare(uint8_t* dst, uint32_t capacity, const uint8_t* src, int32_t size) {
    if (size < 0) STREAM_RAISE("DEM block preparation error");
    uint32_t prepared = 0;
    if (compression_ == 1) {
        // The slot size bounds the output: a block that would not fit is a damaged block.
        const int64_t n = size > 0 ? LzoDecoder::decompress(src, size_t(size), dst, capacity) : 0;
        if (size > 0 && n <= 0) STREAM_RAISE("LZO decompression error");
        prepared = uint32_t(n);
    } else {
        if (uint32_t(size) > capacity) STREAM_RAISE("DEM block preparation error");
        if (size) std::memcpy(dst, src, size_t(size));
        prepared = uint32_t(size);
    }
    if (channel_ == 1 && prepared != 0) checkElevation(dst, prepared);
    if (channel_ == 3) {
        if (prepared == 0) {
            // Tile number 0 stands for no index, and tileIndex answers it with null.
            if (capacity >= 4) std::memset(dst, 0, 4);
            return 0;
        }
        auto t = std::make_unique<TileIndex>();
        if (!t->build(dst, prepared)) STREAM_RAISE("DEM block preparation error");
        // The index keeps the address of dst, so it holds only while the block stays in that slot.
        t->base = dst;
        const uint32_t word = addTile(std::move(t));
        // Written after build, which has to see the block's own first bytes.
        for (int i = 0; i < 4; ++i) dst[i] = uint8_t(word >> (8 * i));
    }
    return int32_t(prepared);
}

// A block opens with factor_ * factor_ 16-bit offsets, counted from the end of that table. With
// factor 2 the table takes 8 bytes, and offsets 0, 100, 100, 250 in a block of 308 bytes give
// sub-blocks of 100, 0, 150 and 50 bytes.
void DEMprepAction::checkElevation(uint8_t* block, uint32_t size) {
    const uint32_t k = uint32_t(factor_ * factor_);
    const uint32_t head = 2 * k;
    if (size < head) STREAM_RAISE("DEM block preparation error");
    uint32_t prev = 0;
    for (uint32_t i = 0; i < k; ++i) {
        const uint32_t off = plat::le::get16(block + 2 * i);
        // Offsets that never fall and stay inside the block make every length below non-negative.
        if (off < prev || head + off > size) STREAM_RAISE("DEM block preparation error");
        prev = off;
    }
    for (uint32_t i = 0; i < k; ++i) {
        const uint32_t start = head + plat::le::get16(block + 2 * i);
        const uint32_t end = i + 1 < k ? head + plat::le::get16(block + 2 * (i + 1)) : size;
        const uint32_t len = end - start;
        uint8_t* sub = block + start;
        if (len == 0) continue;
        if (sub[0] != 4) {
            // The result is ignored on purpose: a bad sub-block is marked in its first byte and
            // the rest of the block stays usable, while a bad offset table raises.
            checkElevationSubBlock(sub, len);
            continue;
        }
        if (len < 22) STREAM_RAISE("DEM block preparation error");
        const uint32_t n = sub[6];
        // 22 header bytes are followed by n vertices of 3 bytes, then the triangles. For n = 10
        // the offsets written below are 22 and 52, and the check that follows reads them back.
        if (22 + 3 * n > len) STREAM_RAISE("DEM block preparation error");
        // Offsets from the sub-block's start in place of addresses: the table, then its end.
        const uint32_t a = 22, b = 22 + 3 * n;
        for (int j = 0; j < 4; ++j) {
            sub[14 + j] = uint8_t(a >> (8 * j));
            sub[18 + j] = uint8_t(b >> (8 * j));
        }
        checkElevationSubBlock(sub, len);
    }
}

// Returns whether the sub-block can be used. The mark left on a damaged one makes any later call
// fail at once.
bool checkElevationSubBlock(uint8_t* sub, uint32_t len) {
    if (len == 0) return false;
    auto damaged = [&] {
        sub[0] = kDamagedSubBlock;
        return false;
    };
    if (sub[0] == kDamagedSubBlock) return false;
    if (sub[0] != 4) return len >= kRegularSubBlockSize ? true : damaged();
    if (len < 22) return damaged();
    const uint32_t n = sub[6];
    // A level never has more vertices than the grid, so a drawing scratch of 81 always holds one.
    if (n > 81) return damaged();
    const uint32_t vertices = plat::le::get32(sub + 14), triangles = plat::le::get32(sub + 18);
    if (vertices > len || triangles > len || uint64_t(vertices) + 3 * uint64_t(n) > len) return damaged();
    for (uint32_t i = 0; i < n; ++i)
        if (sub[vertices + 3 * i] > 80) return damaged();
    // Vertex counts stand in bytes 1 to 6 and triangle counts in bytes 8 to 13; byte 6 is also n,
    // so the last level uses the whole vertex table.
    for (int m = 1; m <= 6; ++m) {
        const uint32_t count = sub[m], tris = sub[m + 7];
        if (count > n) return damaged();
        if (count == 4 || count == 5) continue;
        // Level m's triangles follow those of the levels before it; levels of equal counts share.
        uint32_t first = 0;
        for (int k = 1; k < m; ++k) {
            if (sub[k + 7] == sub[k + 8]) break;
            first += sub[k + 7];
        }
        // A triangle is three one-byte vertex indexes. With counts 8, 20 and 40, level 3 starts
        // after 28 triangles, 84 bytes into the list.
        if (uint64_t(triangles) + 3 * (uint64_t(first) + tris) > len) return damaged();
        // A level may use only the first count vertices of the table.
        for (uint32_t t = 0; t < 3 * tris; ++t)
            if (sub[triangles + 3 * first + t] >= count) return damaged();
    }
    return true;
}

// The number given out is the index plus one, which keeps 0 free to mean none; released places are
// used again first.
uint32_t DEMprepAction::addTile(std::unique_ptr<TileIndex> t) {
    if (!freeTiles_.empty()) {
        const uint32_t i = freeTiles_.back();
        freeTiles_.pop_back();
        tiles_[i] = std::move(t);
        return i + 1;
    }
    tiles_.push_back(std::move(t));
    return uint32_t(tiles_.size());
}

const TileIndex* DEMprepAction::tileIndex(uint32_t firstWord) const {
    if (firstWord == 0 || firstWord > tiles_.size()) return nullptr;
    return tiles_[firstWord - 1].get();
}

void DEMprepAction::releaseTile(uint32_t firstWord) {
    // Ignoring a second release keeps an index from entering freeTiles_ twice, which would give
    // two tiles one number and upset liveTileIndexes.
    if (firstWord == 0 || firstWord > tiles_.size() || !tiles_[firstWord - 1]) return;
    tiles_[firstWord - 1].reset();
    freeTiles_.push_back(firstWord - 1);
}

int DEMprepAction::liveTileIndexes() const { return int(tiles_.size() - freeTiles_.size()); }

const uint8_t* selectElevationSubBlock(const uint8_t* block, int32_t size, int factor, float x, float z, int side) {
    // Written as !(x >= 0) so that NaN is refused as well.
    if (!block || size <= 0 || side <= 0 || factor <= 0 || !(x >= 0) || !(z >= 0)) return nullptr;
    if (x / float(side) >= 2e9f || z / float(side) >= 2e9f) return nullptr;
    // Row times factor plus column, each wrapped by factor. With factor 4 and side 100, x = 650
    // and z = 230 give column 2, row 2 and k = 10.
    const int k = factor * (int(z / float(side)) % factor) + (int(x / float(side)) % factor);
    const uint32_t head = uint32_t(2 * factor * factor);
    if (uint32_t(size) < head) return nullptr;
    const uint32_t start = head + plat::le::get16(block + 2 * k);
    const uint32_t end = k + 1 < factor * factor ? head + plat::le::get16(block + 2 * (k + 1)) : uint32_t(size);
    // An empty sub-block gives null. The damage mark is not looked at here.
    return end > start && end <= uint32_t(size) ? block + start : nullptr;
}
