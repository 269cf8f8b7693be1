/*
 * Reads a grid of 16-bit corner heights, checks it and answers height queries from it. The path
 * comes from a settings section or straight from the caller, and both ways end in loadBytes, which
 * alone fills the map. A query turns a point into a cell, fetches that cell's four corners and
 * interpolates between them. Rows count from the north while z grows northwards, so cell has to
 * flip the row.
 */
#include "Projects/Objects/OBJECTSLAYER/TERRAIN/CLDemFallback.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "Projects/Objects/OBJECTSLAYER/TERRAIN/TerrainMesh.h"
#include "Projects/Objects/OBJECTSLAYER/TERRAIN/TerrainSupport.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/le.h"

namespace {
using terrain::truncated;
// Three 32-bit numbers: the byte count of the heights, then the grid's width and height in blocks.
constexpr size_t kHeader = 12;
// One dimension of the grid; 65,536 blocks a side is far beyond any database.
constexpr int32_t kMaxBlocks = 65536;
}  // namespace

// Swapping with an empty vector gives the memory back, which a plain clear() need not do. The
// empty vector is also what makes loaded() false.
void CLDemFallback::clear() {
    std::vector<int16_t>().swap(heights_);
    w_ = h_ = 0;
    lowest_ = highest_ = 0.0f;
}

bool CLDemFallback::loadFromSettings(const std::string& ctmDbPath, const std::string& section, int blockSize,
                                     std::string& error) {
    std::vector<char> buf(4096);
    plat::ini::getString(section.c_str(), "DEMFallback", "NULL", buf.data(), uint32_t(buf.size()), ctmDbPath.c_str());
    const std::string path(buf.data());
    if (path == "NULL") {
        error = "Can't get DEMFallback path from section \"" + section + "\" at \"" + ctmDbPath + "\"";
        return false;
    }
    return load(path, blockSize, error);
}

bool CLDemFallback::load(const std::string& path, int blockSize, std::string& error) {
    std::ifstream in(plat::fs::resolve(path), std::ios::binary);
    if (!in) {
        error = "Can't open DEMFallback file " + path;
        return false;
    }
    uint8_t head[kHeader];
    if (!in.read(reinterpret_cast<char*>(head), kHeader)) {
        error = "DEMFallback file " + path + " refused: header cut short";
        return false;
    }
    const int32_t bytes = int32_t(plat::le::get32(head));
    // The header stays in front of the heights because loadBytes expects the layout of the whole
    // file.
    std::vector<uint8_t> data(head, head + kHeader);
    if (bytes > 0 && uint64_t(bytes) <= uint64_t(kMaxBlocks + 1) * uint64_t(kMaxBlocks + 1) * 2) {
        // Read what the header claims, no more: a short file is refused below.
        std::vector<uint8_t> body(static_cast<size_t>(bytes));
        in.read(reinterpret_cast<char*>(body.data()), std::streamsize(bytes));
        body.resize(size_t(in.gcount()));
        data.insert(data.end(), body.begin(), body.end());
    }
    return loadBytes(data.data(), data.size(), path, blockSize, error);
}

bool CLDemFallback::loadBytes(const uint8_t* data, size_t size, const std::string& name, int blockSize,
                              std::string& error) {
    const std::string refused = "DEMFallback file " + name + " refused: ";
    if (size < kHeader) {
        error = refused + "header cut short";
        return false;
    }
    const int32_t bytes = int32_t(plat::le::get32(data));
    const int32_t w = int32_t(plat::le::get32(data + 4)), h = int32_t(plat::le::get32(data + 8));
    if (w < 1 || h < 1 || w > kMaxBlocks || h > kMaxBlocks) {
        error = refused + "grid " + std::to_string(w) + " x " + std::to_string(h) + " blocks";
        return false;
    }
    // Corners outnumber blocks by one each way: 2 x 3 blocks have 3 x 4 = 12 samples, or 24 bytes.
    // The product is taken in 64 bits because 65,537 squared does not fit in 32.
    const uint64_t samples = uint64_t(w + 1) * uint64_t(h + 1);
    if (bytes < 0 || uint64_t(bytes) != samples * 2) {
        error = refused + "byteCount " + std::to_string(bytes) + " is not " + std::to_string(samples * 2);
        return false;
    }
    if (size - kHeader < uint64_t(bytes)) {
        error = refused + "heights cut short";
        return false;
    }
    if (blockSize < 1) {
        error = refused + "block size " + std::to_string(blockSize);
        return false;
    }
    std::vector<int16_t> heights(static_cast<size_t>(samples));
    int lo = 100000, hi = -10000;
    for (size_t i = 0; i < heights.size(); ++i) {
        heights[i] = int16_t(plat::le::get16(data + kHeader + 2 * i));
        lo = std::min(lo, int(heights[i]));
        hi = std::max(hi, int(heights[i]));
    }
    // Members change only from here on, after the last check, so a refused file leaves an earlier
    // map as it was.
    heights_ = std::move(heights);
    w_ = w;
    h_ = h;
    blockSize_ = blockSize;
    // The reported minimum lies 20 below the lowest sample: 150 gives 130.
    lowest_ = float(lo) - 20.0f;
    highest_ = float(hi);
    return true;
}

// With h_ = 10 and blocks of 1000, the point (2500, 2500) gives column 2, row 8 and origin (2000,
// 3000). Inside the map rows run from 1 to h_, so corners can read row - 1.
CLDemFallback::Cell CLDemFallback::cell(int x, int z) const {
    Cell c;
    if (!loaded() || x < 0 || z < 0 || int64_t(x) >= int64_t(w_) * blockSize_ || int64_t(z) >= int64_t(h_) * blockSize_)
        return c;
    c.col = x / blockSize_;
    c.row = h_ - z / blockSize_;
    c.originX = c.col * blockSize_;
    c.originZ = (h_ - c.row + 1) * blockSize_;
    return c;
}

void CLDemFallback::corners(const Cell& c, float out[4]) const {
    out[0] = sample(c.row - 1, c.col);
    out[1] = sample(c.row - 1, c.col + 1);
    out[2] = sample(c.row, c.col);
    out[3] = sample(c.row, c.col + 1);
}

// The origin is the north-west corner, so the x offset is zero or more and the z offset negative:
// (500, -500) for the point (2500, 2500) with blocks of 1000.
float CLDemFallback::heightAt(float x, float z) const {
    const int ix = truncated(x), iz = truncated(z);
    const Cell c = cell(ix, iz);
    if (c.row < 0) return 0.0f;
    float k[4];
    corners(c, k);
    float height = 0.0f;
    blockHeight(nullptr, 0, blockSize_, k, float(ix - c.originX), float(iz - c.originZ), height, nullptr);
    return height;
}

// A point higher than all four corners is above the ground between them, which spares the
// interpolation. Outside the map heightAt gives 0, so y is compared with 0.
bool CLDemFallback::above(float x, float z, float y) const {
    const Cell c = cell(truncated(x), truncated(z));
    if (c.row >= 0) {
        float k[4];
        corners(c, k);
        if (y > k[0] && y > k[1] && y > k[2] && y > k[3]) return true;
    }
    return y > heightAt(x, z);
}
