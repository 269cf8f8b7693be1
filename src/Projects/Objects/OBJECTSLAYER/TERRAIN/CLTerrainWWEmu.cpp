/*
 * Turns local .wtm files into a table of owned GBlock records and answers block requests from it.
 * loadEmulatedTiles empties the table, takes a prefix and a centre from the key, and passes each
 * file it can open to readGBlock. That parser consumes the stream strictly in order, so one short
 * read discards the record it was building. Finished records are stored row by row in the 72 x 36
 * table, where getEmulatedTiles finds them by world position. It refuses requests until a load has
 * been started.
 */
#include "Projects/Objects/OBJECTSLAYER/TERRAIN/CLTerrainWWEmu.h"

#include <cstdio>
#include <fstream>
#include <new>

#include "Projects/Objects/TGENAPI/ErrorLog.h"
#include "TerrainStream/BlockRequest.h"
#include "platform/crt.h"
#include "platform/fs.h"
#include "platform/le.h"

namespace {
constexpr const char* kSource = "Projects/Objects/OBJECTSLAYER/TERRAIN/TerrainWWEmu";
// Skipped unread; the heights start right behind these bytes.
constexpr int kHeaderBytes = 12;

// gcount is compared with n because a read cut off by the end of the file still delivers the bytes
// that were there.
bool readBytes(std::istream& in, void* out, size_t n) {
    in.read(static_cast<char*>(out), std::streamsize(n));
    return size_t(in.gcount()) == n;
}

bool skipBytes(std::istream& in, size_t n) {
    in.ignore(std::streamsize(n));
    return size_t(in.gcount()) == n;
}
}  // namespace

CLTerrainWWEmu::CLTerrainWWEmu() = default;
CLTerrainWWEmu::~CLTerrainWWEmu() = default;

// The parts follow each other without offsets: header, 16,641 height bytes, 16,385 table entries
// of 4 bytes, then 16,384 LBlocks of varying length. A wrong length anywhere shifts everything
// behind it.
std::unique_ptr<GBlock> CLTerrainWWEmu::readGBlock(std::istream& in, int& refused) {
    refused = 0;
    if (!skipBytes(in, kHeaderBytes)) return nullptr;
    auto g = std::make_unique<GBlock>();
    g->heights.resize(GBlock::kHeights);
    if (!readBytes(in, g->heights.data(), g->heights.size())) return nullptr;
    std::vector<uint8_t> bat(size_t(GBlock::kBatEntries) * 4);
    if (!readBytes(in, bat.data(), bat.size())) return nullptr;
    g->bat.resize(GBlock::kBatEntries);
    for (int i = 0; i < GBlock::kBatEntries; ++i) g->bat[size_t(i)] = int32_t(plat::le::get32(&bat[size_t(i) * 4]));
    g->lblocks.resize(size_t(GBlock::kSide) * GBlock::kSide);
    std::vector<uint8_t> raw;
    for (LBlock& l : g->lblocks) {
        uint8_t head = 0;
        if (!readBytes(in, &head, 1)) return nullptr;  // a short file: the GBlock goes whole
        l.flag = head & 0x80;
        // Bit 7 is the flag and the low seven bits the group count, so 0x83 gives flag 0x80 and 3
        // groups; 127 is the highest count.
        const int groups = head & 0x7F;
        l.groups.reserve(size_t(groups));
        for (int k = 0; k < groups; ++k) {
            uint8_t gh[3];
            if (!readBytes(in, gh, 3)) return nullptr;
            const int n = plat::le::get16(gh + 1);
            // A group past the bounds is skipped over, not stored.
            if (gh[0] > kMaxTileType || n > kMaxVertices) {
                // The 4 bytes a vertex must still be consumed, or the next group header would be
                // read from the middle of this polygon.
                if (!skipBytes(in, size_t(n) * 4)) return nullptr;
                ++refused;
                continue;
            }
            raw.resize(size_t(n) * 4);
            // An empty group reads nothing but is still stored, so the group numbers stay those of
            // the file.
            if (n > 0 && !readBytes(in, raw.data(), raw.size())) return nullptr;
            TileGroup t;
            t.type = gh[0];
            t.vertices.resize(size_t(n) * 2);
            for (int v = 0; v < 2 * n; ++v) t.vertices[size_t(v)] = int16_t(plat::le::get16(&raw[size_t(v) * 2]));
            l.groups.push_back(std::move(t));
        }
    }
    g->refusedGroups = refused;
    return g;
}

bool CLTerrainWWEmu::loadEmulatedTiles(const std::string& key) {
    for (auto& e : _table) e.reset();
    _loaded = true;
    // "ab_36_18" gives prefix "ab", gx 36 and gz 18. The prefix ends at the first underscore, so
    // it can't contain one itself; a missing number counts as 0.
    const size_t first = key.find('_');
    const size_t second = first == std::string::npos ? std::string::npos : key.find('_', first + 1);
    const std::string prefix = key.substr(0, first);
    const int gx = first == std::string::npos ? 0 : plat::crt::atoi(key.c_str() + first + 1);
    const int gz = second == std::string::npos ? 0 : plat::crt::atoi(key.c_str() + second + 1);
    for (int dz = -1; dz <= 1; ++dz)
        for (int dx = -1; dx <= 1; ++dx) {
            const int x = gx + dx, z = gz + dz;
            char name[300];
            std::snprintf(name, sizeof name, "%s_%02d_%02d.wtm", prefix.c_str(), x, z);
            std::ifstream in(plat::fs::resolve(name), std::ios::binary);
            if (!in) {
                logError(theErrorLog(), kSource, __LINE__, "failed to open %s tile file", name);
                continue;
            }
            if (x < 0 || x >= kColumns || z < 0 || z >= kRows) continue;  // no table entry for it
            int refused = 0;
            std::unique_ptr<GBlock> g;
            try {
                g = readGBlock(in, refused);
            } catch (const std::bad_alloc&) {
                // The GBlocks stored before this one stay in the table although the load reports
                // failure.
                logError(theErrorLog(), kSource, __LINE__, "failed to allocate tile GBlock");
                return false;
            }
            if (!g) {
                logError(theErrorLog(), kSource, __LINE__, "%s is short: its GBlock is left out", name);
                continue;
            }
            if (refused > 0)
                logError(theErrorLog(), kSource, __LINE__, "%s: %d tile groups out of bounds left out", name, refused);
            // Column 36 of row 18 goes to entry 36 + 72 * 18 = 1332, the same formula
            // getEmulatedTiles uses.
            _table[size_t(x + kColumns * z)] = std::move(g);
        }
    return true;
}

// The pointers handed out belong to the table, so the next loadEmulatedTiles invalidates them. A
// point off the grid, or over a GBlock that was not loaded, gets null while the call still
// succeeds.
bool CLTerrainWWEmu::getEmulatedTiles(int count, BlockRequest* requests) const {
    if (!_loaded || !requests) return false;
    for (int i = 0; i < count; ++i) {
        BlockRequest& r = requests[i];
        const float cx = r.x / kGBlockSize, cz = r.z / kGBlockSize;
        const bool inside = cx > -1.0f && cz > -1.0f && cx < float(kColumns) && cz < float(kRows);
        // x = 20,332,544 divided by 557,056 is 36.5, which the cast cuts to column 36.
        r.block = inside ? gblock(int(cx) + kColumns * int(cz)) : nullptr;
    }
    return true;
}

int CLTerrainWWEmu::loadedCount() const {
    int n = 0;
    for (const auto& e : _table) n += e != nullptr;
    return n;
}
