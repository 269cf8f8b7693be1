/*
 * Turns a line-by-line text description into the bytes of sample terrain files.
 * loadTileDescription fills one TileDescription, and three builders then read it: one for a ground
 * tile, one for the navaid table and one for the fallback height map. The builders keep no state
 * between calls and return their bytes, so writing files is left to the caller. Within a tile,
 * Writer gathers the shapes of one LBlock and then appends them behind their count.
 */
#include "TileSample.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/fs.h"
#include "platform/le.h"

namespace {

constexpr int kSide = 128;
// Side of an LBlock in the units of the group vertices, which are stored as 16-bit values.
constexpr int kLBlock = 4352;

struct Writer {
    std::string out;
    std::vector<std::string> groups;
    // xz alternates x and z, so the stored vertex count is half its size: a rectangle passes 12
    // numbers and stores 6.
    void group(uint8_t type, const std::vector<int>& xz) {
        std::string g;
        g += char(type);
        plat::le::put16(g, uint16_t(xz.size() / 2));
        for (int v : xz) plat::le::put16(g, uint16_t(int16_t(v)));
        groups.push_back(g);
    }
    // A rectangle as two triangles, clockwise seen from above like the rest of the ground.
    void rect(uint8_t type, int x0, int z0, int x1, int z1) {
        group(type, {x0, z1, x1, z1, x0, z0, x1, z1, x1, z0, x0, z0});
    }
    void flush() {
        // The count goes ahead of the groups it covers, which is why they are held back until the
        // LBlock is complete. It is a single byte, so an LBlock must stay below 256 groups.
        out += char(uint8_t(groups.size()));
        for (const std::string& g : groups) out += g;
        groups.clear();
    }
};

// Compares squared distances to stay in integers, and hands the square back in d so that the
// caller can recognise the centre as 0. With radius 2 an offset of (1, 1) gives 2 <= 4 and is
// inside, while (2, 1) gives 5 and is outside.
bool near(const TileDescription::Spot& s, int col, int row, int& d) {
    const int dx = col - s.col, dz = row - s.row;
    d = dx * dx + dz * dz;
    return d <= s.radius * s.radius;
}

}  // namespace

// Keys may come in any order. A repeated single-value key overwrites the earlier one, while
// village, wood and navaid lines add up. Keys left out keep the defaults of the struct, and after
// a failure t may be partly filled.
bool loadTileDescription(const std::string& path, TileDescription& t, std::string& error) {
    std::ifstream in(plat::fs::resolve(path));
    if (!in) return error = "cannot open " + path, false;
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream s(line);
        std::string key;
        if (!(s >> key)) continue;
        bool ok = true;
        if (key == "prefix") ok = bool(s >> t.prefix);
        else if (key == "navaids") ok = bool(s >> t.navaidsFile);
        else if (key == "gblock") ok = bool(s >> t.gx >> t.gz);
        else if (key == "coast") ok = bool(s >> t.coast);
        else if (key == "land") ok = bool(s >> t.landHeight) && t.landHeight >= 0 && t.landHeight < 256;
        else if (key == "roads") ok = bool(s >> t.roadEvery) && t.roadEvery > 0;
        else if (key == "rail") ok = bool(s >> t.railRow);
        else if (key == "fallback")
            ok = bool(s >> t.fallbackFile >> t.fallbackW >> t.fallbackH >> t.fallbackBase >> t.fallbackTop) &&
                 t.fallbackW > 0 && t.fallbackH > 0 && t.fallbackW <= 4096 && t.fallbackH <= 4096 &&
                 t.fallbackBase >= -32768 && t.fallbackTop <= 32767;
        else if (key == "village" || key == "wood") {
            TileDescription::Spot p;
            ok = bool(s >> p.col >> p.row >> p.radius) && p.radius >= 0;
            (key == "village" ? t.villages : t.woods).push_back(p);
        } else if (key == "navaid") {
            TileDescription::Navaid v;
            // Read as int first, because extracting into a uint8_t would take one character
            // instead of a number.
            int height = 0, kind = 0;
            // A record has 37 bytes and 15 go to the numbers, so 21 characters leave at least one
            // zero after the name.
            ok = bool(s >> v.x >> v.z >> height >> kind >> v.frequency >> v.name) && v.name.size() <= 21;
            v.height = int16_t(height), v.kind = uint8_t(kind);
            t.navaids.push_back(v);
        } else {
            return error = path + ":" + std::to_string(n) + ": unknown key " + key, false;
        }
        if (!ok) return error = path + ":" + std::to_string(n) + ": bad " + key + " line", false;
    }
    if (t.prefix.empty()) return error = path + ": no prefix", false;
    return true;
}

std::string buildWtm(const TileDescription& t, int dx, int dz) {
    Writer w;
    w.out = "Terra-TMB1.0";
    auto land = [&](int col, int row) { return col >= t.coast && row > -kSide / 2 && row < kSide + kSide / 2; };
    // Heights of the LBlocks' south-west corners, 128 to a row as the terrain reads them (the
    // last 129 bytes of the 129 x 129 grid stay 0).
    std::string heights(16641, '\0');
    for (int m = 0; m <= kSide; ++m)
        for (int o = 0; o < kSide; ++o) {
            const int col = dx * kSide + o, row = dz * kSide + m;
            // A corner is shared by four LBlocks and is raised only if all of them are land, so
            // the shore stays at 0. With coast 40 the corner of column 40 is 0 and that of column
            // 41 can be raised.
            const bool all = land(col, row) && land(col - 1, row) && land(col, row - 1) && land(col - 1, row - 1);
            heights[size_t(kSide * m + o)] = char(all ? t.landHeight : 0);
        }
    w.out += heights;
    for (int i = 0; i < 16385; ++i) plat::le::put32(w.out, uint32_t(i));
    for (int m = 0; m < kSide; ++m)
        for (int o = 0; o < kSide; ++o) {
            // Counted from the centre GBlock, so patches, roads and the railway run on across tile
            // borders: dx -1 with o 127 is column -1.
            const int col = dx * kSide + o, row = dz * kSide + m;
            if (!land(col, row)) {
                w.rect(0, 0, 0, kLBlock, kLBlock);
                w.flush();
                continue;
            }
            w.rect(1, 0, 0, kLBlock, kLBlock);
            int d = 0;
            for (const auto& s : t.woods)
                if (near(s, col, row, d)) w.rect(uint8_t(8 + (col * 7 + row * 3) % 7), 300, 400, 3900, 3800);
            for (const auto& s : t.villages)
                if (near(s, col, row, d)) w.rect(d == 0 ? 2 : 3, 700, 700, 3600, 3600);
            // The loader rejects a spacing of 0 or less, which keeps this remainder defined.
            if (col % t.roadEvery == 0) w.rect(5, 2150, 0, 2190, kLBlock);
            if (row % t.roadEvery == 0) w.rect(6, 0, 2150, kLBlock, 2190);
            if (row == t.railRow) w.rect(15, 0, 3000, kLBlock, 3020);
            w.flush();
        }
    return w.out;
}

std::string buildNavaids(const TileDescription& t) {
    std::string out;
    plat::le::put32(out, uint32_t(t.navaids.size()));
    for (const auto& v : t.navaids) {
        const size_t start = out.size();
        plat::le::put32(out, uint32_t(v.x));
        plat::le::put32(out, uint32_t(v.z));
        plat::le::put16(out, uint16_t(v.height));
        out += char(v.kind);
        plat::le::put32(out, v.frequency);
        out += v.name;
        // Pads with zeros up to the fixed record length, whatever the length of the name.
        out.resize(start + 37, '\0');
    }
    return out;
}

std::string buildTileFallback(const TileDescription& t) {
    std::string out;
    const int w = t.fallbackW, h = t.fallbackH;
    plat::le::put32(out, uint32_t((w + 1) * (h + 1) * 2));
    plat::le::put32(out, uint32_t(w));
    plat::le::put32(out, uint32_t(h));
    for (int row = 0; row <= h; ++row)
        for (int col = 0; col <= w; ++col) {
            // East rising, with a ridge along the middle row.
            const int ridge = (h / 2 - std::abs(row - h / 2)) * (t.fallbackTop - t.fallbackBase) / (2 * std::max(h / 2, 1));
            const int v = t.fallbackBase + (t.fallbackTop - t.fallbackBase) * col / (2 * w) + ridge;
            plat::le::put16(out, uint16_t(int16_t(v)));
        }
    return out;
}
