#pragma once
// The tile terrain of "TILE_" databases. Its blocks sit in a world grid of GBlocks (557,056 m,
// 72 x 36 of them) of 128 x 128 LBlocks (4,352 m). A block is drawn from its LBlock's tile
// groups: polygons of typed ground cover (ocean, land, roads, villages, vegetation, rail), each
// type with a repeating texture, or in flat colours on the map. The tile data of the 3 x 3
// GBlocks around the origin come from the streaming library's tile channel, or from local
// .wtm files when [Terrain] "GBlock" names one (the emulated tiles). Terrain coordinates count
// from the south-west corner of the origin GBlock.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Projects/Objects/OBJECTSLAYER/TERRAIN/CLTerrainCtm.h"
#include "Projects/Objects/OBJECTSLAYER/TERRAIN/CLTerrainWWEmu.h"

struct TileIndex;

class CLTerrainWW : public CLTerrainCtm {
public:
    static constexpr int kGBlockSize = 557056;
    static constexpr int kLBlockSize = 4352;
    static constexpr int kLBlocksPerSide = 128;
    static constexpr int kTileTypes = 18;
    static constexpr int kMaxTileDatabases = 8;
    static constexpr int kMaxTileVertices = 2048;
    // The frame's requests: the image channel's and the elevation channel's.
    static constexpr int kMaxTileImageRequests = 2000;
    static constexpr int kMaxTileRequests = 3000;
    static constexpr int kEmptyImageSlot = kMaxTileImageRequests - 1;

    struct TileType {
        const char* texture;
        uint32_t colour;
    };
    static const TileType kTypes[kTileTypes];

    // The tile data of one GBlock, emulated or streamed.
    struct TileSource {
        const GBlock* emulated = nullptr;
        const TileIndex* streamed = nullptr;
        explicit operator bool() const { return emulated || streamed; }
        const uint8_t* heights() const;
        int groupCount(int lblock) const;
        // Group g of the LBlock: its type and vertex count; false past the groups.
        bool group(int lblock, int g, int& type, int& count) const;
        // Vertex v of group g as (x, z) metres local to the LBlock.
        void vertex(int lblock, int g, int v, int& x, int& z) const;
    };

    // Where a point lies: its block, GBlock, LBlock and fallback sample (-1: none).
    struct Place {
        int col = 0, row = 0;
        int originX = 0, originZ = 0;  // the block's south-west corner
        int gblock = -1, lblock = -1, fallback = -1;
    };

    struct TileEntry {
        Place place;
        float distance = 0.0f;  // view depth of its row, 0 for the near blocks
        bool skip = false;
        const void* elevation = nullptr;  // a streamed elevation block
        int imageRequest = kEmptyImageSlot;
        int imageIndex = 9;  // image detail: 9 - the level asked for
        int meshLevel = 0;
        bool levelChanged = false;  // its row's mesh level differs from the row before
        bool lit = false;
        bool fromTiles = false;  // drawn from the LBlock record
    };

    struct TileStats {
        int entries = 0, tileBlocks = 0, groups = 0, skippedGroups = 0, imageRequests = 0, tileRequests = 0;
        int deferredImages = 0;  // entries whose image waits a frame: the requests were full
        int nearBlocks = 0, rows = 0, skipped = 0, streamedDraws = 0, secondDraws = 0, cellDraws = 0, litBlocks = 0;
    };
    // The world grid of the fallback map: its first GBlock and its first LBlock in that GBlock.
    static constexpr int kFallbackGX = 12, kFallbackGZ = 25;
    static constexpr int kFallbackLX = 112, kFallbackLZ = 16;

    explicit CLTerrainWW(const std::string& objectsDir);
    ~CLTerrainWW() override;

    bool initTerrain() override;
    bool InitStreamEngine() override;
    bool openCTM(int index) override;
    int setCTM(const char* name) override;
    void applyDetailSettings() override;
    int createPivot() override;
    bool releasePivot(int pivot) override;
    bool updatePivot(int pivot) override;
    void render() override;
    bool getHeight(float x, float z, float* height, float* na, float* nb, float* nc) override;
    bool intersectSegment(float x0, float z0, float y0, float x1, float z1, float y1, float* hx, float* hz,
                          float* hy) override;
    int getHorizonProfile(void* strip) override;
    void updateMapParameters(float centreX, float centreZ, const int rect[4], const int offset[2], float rangeXMeters,
                             float rotation) override;
    bool renderMap(unsigned colour, int channel) override;
    bool getExtent(float* width, float* height) override;

    bool isEmulating() const { return _emulating; }
    bool hasImageAndDem() const { return _imageAndDem; }
    const CLTerrainWWEmu* emulatedTiles() const { return _emu.get(); }
    float tileTextureScale() const { return _tileScale; }
    TextureCacheEntry* tileTexture(int type) const { return type >= 0 && type < kTileTypes ? _tileTextures[type] : nullptr; }
    int originGX() const { return _originGX; }
    int originGZ() const { return _originGZ; }
    float viewHeight() const { return _viewHeight; }
    // The block under (x, z); an index outside the grid is logged when log is set.
    Place locate(float x, float z, bool log) const;
    const TileSource& tiles(int gblock) const;
    int tileEntryCount() const { return _entryCount; }
    const TileEntry& tileEntry(int i) const { return _entries[size_t(i)]; }
    const TileStats& tileStats() const { return _tileStats; }
    // The GBlocks the fallback map reaches from its first one, along x and z.
    int fallbackGBlocksX() const { return _fallbackGX; }
    int fallbackGBlocksZ() const { return _fallbackGZ; }

private:
    mutable int _lastBadIndex[2] = {-1, -1};  // the GBlock and LBlock indices last said to be invalid
    void loadTileTextures();
    bool rebuildGBlockTable();
    void setEmulationGeometry();
    void renderTiles(bool mapMode);
    TileEntry* addTileEntry(const Place& p, float distance);
    void addNearTileBlocks(bool cellByCell);
    // The row walk's add: false when the block is not in view; a block the row or the row
    // before holds counts as in view and is not added again.
    bool addWalkBlock(float x, float z, int meshLevel, int imageIndex, int rowStart, int previousStart);
    void walkRows(bool mapMode);
    void requestTileData();
    void drawTileBlock(const TileEntry& e, bool mapMode);
    void drawStreamedBlock(const TileEntry& e, int meshLevel);
    // A near block over finer image blocks, one cell at a time; false when a request failed.
    bool drawTileCells(const TileEntry& e);
    // The quick ground height of the walk: the LBlock's or the fallback map's corners, no request.
    float quickHeight(float x, float z) const;
    void loadTileFallback();
    // The frame's streamed blocks on a grid over the 3 x 3 GBlocks of their edge detail, and a
    // block's cell in it (-1 outside).
    bool markTileEdges();
    int tileEdgeCell(const Place& p) const;
    // Whether a block of a row that changes level needs its finer copy: not where it and every
    // neighbour are regular grids whose edges were fitted to each other, as no crack opens there.
    bool needsTileCrackCopy(const TileEntry& e) const;
    // The block's corners from the fallback map, else from its GBlock's height grid.
    bool blockCorners(const Place& p, float corners[4]) const;
    float lblockHeight(const Place& p) const;
    // The LBlock's four corner heights: north-west, north-east, south-west, south-east.
    bool lblockCorners(const Place& p, float corners[4]) const;

    std::unique_ptr<CLTerrainWWEmu> _emu;
    bool _emulating = false;
    bool _imageAndDem = false;
    int _originGX = 36, _originGZ = 18;
    float _tileScale = 1.0f / (17.0f * 256.0f);
    float _viewHeight = 0.0f;
    int _ownPivots = 0;
    std::array<TextureCacheEntry*, kTileTypes> _tileTextures{};
    std::array<TileSource, CLTerrainWWEmu::kTable> _table{};
    std::vector<int> _tableUsed;
    std::vector<TileEntry> _entries = std::vector<TileEntry>(kMaxDrawEntries);
    int _entryCount = 0;
    int _nearCount = 0;
    int _fallbackGX = 0, _fallbackGZ = 0;
    std::vector<BlockRequest> _tileImageRequests = std::vector<BlockRequest>(kMaxTileImageRequests);
    std::vector<BlockRequest> _tileElevationRequests = std::vector<BlockRequest>(kMaxTileRequests);
    std::vector<plat::d3d::LVertex> _tileVertices = std::vector<plat::d3d::LVertex>(kMaxTileVertices);
    uint16_t _tileIndices[3 * 256] = {};
    static constexpr uint8_t kNoTileBlock = 0xFF;
    // Added to the detail of a regular grid fitted to its neighbours, or of a block of four
    // corners, where the block has corners of its own.
    static constexpr uint8_t kFittedTileGrid = 0x40;
    std::vector<uint8_t> _tileEdges;
    int _tileEdgeSide = 0;
    bool _tileEdgesMarked = false;
    TileStats _tileStats;
};
