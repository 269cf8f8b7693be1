#pragma once
// Emulated tiles of the tile terrain: the tile data of the 3 x 3 GBlocks around one, read from
// local .wtm files into a table of owned records instead of streamed. Each GBlock holds its
// height grid, its block allocation table (kept as stored), and 128 x 128 LBlocks of tile
// groups, each a tile type and its polygon of int16 (x, z) vertices local to the LBlock.
#include <array>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

struct BlockRequest;

struct TileGroup {
    uint8_t type = 0;  // 0..17
    std::vector<int16_t> vertices;  // x, z pairs
    int vertexCount() const { return int(vertices.size() / 2); }
};

struct LBlock {
    uint8_t flag = 0;  // bit 7 of the stored byte, unchanged
    std::vector<TileGroup> groups;
};

struct GBlock {
    static constexpr int kSide = 128;
    static constexpr int kHeights = 16641;
    static constexpr int kBatEntries = 16385;
    std::vector<uint8_t> heights;
    std::vector<int32_t> bat;
    std::vector<LBlock> lblocks;  // row by row
    int refusedGroups = 0;  // groups a bound refused while reading
};

class CLTerrainWWEmu {
public:
    static constexpr int kColumns = 72, kRows = 36;
    static constexpr int kTable = kColumns * kRows;
    static constexpr float kGBlockSize = 557056.0f;
    static constexpr int kMaxVertices = 2048;
    static constexpr int kMaxTileType = 17;

    CLTerrainWWEmu();
    ~CLTerrainWWEmu();

    // Key "<prefix>_<gx>_<gz>": the nine files "<prefix>_%02d_%02d.wtm" around it. False only when
    // a GBlock could not be held; a missing file is logged and leaves its GBlock empty.
    bool loadEmulatedTiles(const std::string& key);
    // One GBlock from a .wtm stream (header included); null when the file is short.
    static std::unique_ptr<GBlock> readGBlock(std::istream& in, int& refused);
    // Each request's data: the GBlock under its (x, z); false without a table.
    bool getEmulatedTiles(int count, BlockRequest* requests) const;

    const GBlock* gblock(int index) const { return index >= 0 && index < kTable ? _table[size_t(index)].get() : nullptr; }
    int loadedCount() const;

private:
    std::array<std::unique_ptr<GBlock>, kTable> _table;
    bool _loaded = false;
};
