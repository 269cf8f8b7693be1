#pragma once
// The default terrain of the objects layer: a streamed CTM terrain database. The ground is a
// grid of square blocks, each with a streamed elevation block and a streamed image block; the
// database's fallback height map of block corners stands in where no elevation block is at
// hand and answers the quick queries. While no database is open (or the streaming library did
// not start) it is the flat terrain: the plane y = 0 under the view, textured with a ground
// picture that repeats every 10 km, height 0 everywhere and an extent of 500 km each way.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Projects/Objects/OBJECTSLAYER/TERRAIN/CLDemFallback.h"
#include "Projects/Objects/OBJECTSLAYER/TERRAIN/CLTerrain.h"
#include "TerrainStream/BlockRequest.h"
#include "platform/video/d3d.h"
#include "platform/video/surf.h"

class CLDeviceCamera;

struct TextureCacheEntry;

class CLTerrainCtm : public CLTerrain {
public:
    static constexpr int kMaxDatabases = 16;
    static constexpr float kFlatExtent = 500000.0f;
    // The flat texture repeats every this many metres.
    static constexpr float kFlatTextureSpan = 10000.0f;

    explicit CLTerrainCtm(const std::string& objectsDir);
    ~CLTerrainCtm() override;

    bool initTerrain() override;
    bool InitStreamEngine() override;
    bool openCTM(int index) override;
    int setCTM(const char* name) override;
    bool releaseDeviceObjects() override;
    bool restoreDeviceObjects() override;
    void applyDetailSettings() override;
    void applyTerrainColor() override;
    int createPivot() override;
    bool releasePivot(int pivot) override;
    bool beginFrame() override;
    bool endFrame() override;
    bool updatePivot(int pivot) override;
    void render() override;
    bool getExtent(float* width, float* height) override;
    int getCTMIndex() override { return _ctmIndex; }
    float getLowestHeight() override { return _lowestHeight; }
    bool getHeight(float x, float z, float* height, float* na, float* nb, float* nc) override;
    bool intersectSegment(float x0, float z0, float y0, float x1, float z1, float y1, float* hx, float* hz,
                          float* hy) override;
    int getHorizonProfile(void* strip) override;
    bool getPendingLoad(float* figure) override;
    void createMapPivot() override;

    bool isFlat() const { return _flat; }
    bool isLoaded() const { return _loaded; }
    uint32_t terrainColour() const { return _colour; }
    const int* screenRect() const { return _screenRect; }
    float fadeDistance() const { return _fadeDistance; }
    int maxImageLevel() const { return _maxImageLevel; }
    float lodFactor() const { return _lodFactor; }
    int maxMeshLevel() const { return _maxMeshLevel; }
    TextureCacheEntry* flatTexture() const { return _flatTexture; }
    TextureCacheEntry* noiseTexture() const { return _noiseTexture; }
    // The streamed database.
    bool isStreaming() const { return _streaming; }
    bool isRemote() const { return _remote; }
    bool streamsElevation() const { return _streamDem; }
    const std::vector<std::string>& databaseNames() const { return _names; }
    const CLDemFallback& fallbackMap() const { return _fallback; }
    float baseResolution() const { return _baseResolution; }
    int blockSize() const { return _blockSize; }
    float highestHeight() const { return _highestHeight; }
    // The camera position of the last pivot update, rounded down to whole blocks.
    const int* cameraBlock() const { return _cameraBlock; }
    int mapPivot() const { return _mapPivot; }
    // Offsets of grid vertex v (row-major from the north-west corner) from the block's corner.
    const int16_t* vertexOffset(int v) const { return _vertexOffsets[v]; }
    // Steps the last segment test took (0 when it was clear at once).
    int lastSegmentSteps() const { return _lastSegmentSteps; }

protected:
    // Flat drawing: the ground footprint of the view as a fan, a second noise pass when the
    // terrain is blended. Draws nothing when the view sees no ground.
    void renderFlat();
    void loadFlatTextures();
    std::string settingsFile() const;
    std::string settingsDirectory() const;
    // The library's last error under this unit; the line is the caller's.
    static void logStreamError(int line);
    int videoCacheSize() const;
    void shutdownStreaming();
    bool initHeightMapFallback(int index);
    void rebuildVertexTable();
    // The block size of the base resolution just read, with the vertex table for it; false
    // (logged under the caller's source and line) when blocks of that size cannot be drawn.
    bool adoptBlockSize(const char* source, int line);
    // The current camera in world coordinates (x east, z north, y up).
    void cameraWorld(float& x, float& z, float& y) const;
    // The row walk's start: the ground under the screen corner the roll picks, a block back along
    // the heading, and the direction (degrees) towards the ground under the opposite corner.
    void walkAnchor(CLDeviceCamera& cam, float heading, float roll, float camX, float camZ, float camY, float& ax,
                    float& az, float& dir);
    // The walk's steps along the direction: its sine and cosine, the row step and the side step.
    struct WalkSteps {
        float sd, cd, rowStep, lateral;
    };
    WalkSteps walkSteps(float dir) const;
    // The elevation data of the block under (x, z) at level 0; null without streamed
    // elevations, on a failure, when the block is not at hand or its data is unusable.
    const void* elevationBlock(float x, float z);
    // Data the preparation marked unusable is no data (logged once).
    const void* usableData(const void* data);

    std::string _objectsDir;
    std::vector<std::string> _names;
    int _ctmIndex = -1;
    bool _loaded = false;
    bool _flat = false;
    bool _streamDem = false;
    bool _remote = false;
    float _lowestHeight = 0.0f;
    float _highestHeight = 0.0f;
    int _screenRect[4] = {0, 0, 640, 480};
    float _fadeDistance = 0.0f;
    int _maxImageLevel = 5;
    float _lodFactor = 0.5f;
    int _maxMeshLevel = 2;
    uint32_t _colour = 0xFFFFFFFF;
    float _colourR = 1, _colourG = 1, _colourB = 1;
    TextureCacheEntry* _flatTexture = nullptr;
    TextureCacheEntry* _noiseTexture = nullptr;
    // The lit-vertex scratch of the drawing: the footprint fan has at most nine points.
    plat::d3d::LVertex _vertices[81] = {};
    uint16_t _fan[12] = {};

    // The streamed database.
    bool _streaming = false;
    bool _damageLogged = false;
    plat::surf::SurfaceDesc _textureDesc;
    CLDemFallback _fallback;
    float _baseResolution = 0.0f;
    int _blockSize = 8192;
    int _cameraBlock[2] = {0, 0};
    int16_t _vertexOffsets[81][2] = {};
    int _mapPivot = -1;
    int _lastSegmentSteps = 0;

    // Drawing and map.
public:
    // One block to draw this frame.
    struct TerrainDrawEntry {
        const void* data = nullptr;  // elevation data; null: the fallback corners
        int pointX = 0, pointZ = 0;  // the point the walk added it at
        int originX = 0, originZ = 0;  // west and north edges
        float distance = 0.0f;  // view depth of its row, 0 for the near blocks
        int16_t row = -1, col = 0;  // row -1: skipped
        int imageRequest = -1;  // -1: drawn untextured
        int16_t imageLevel = 3, meshLevel = 0;
        bool levelChanged = false, lit = false;
    };
    struct TerrainLight {
        float x = 0, z = 0, height = 0, r = 0, g = 0, b = 0, range = 0;
    };
    // The top-view map: what updateMapParameters stored.
    struct MapState {
        int rect[4] = {0, 0, 0, 0};
        float centreX = 0, centreZ = 0, rangeXMeters = 100, rotation = 0, sinRotation = 0, cosRotation = 1;
        int screenCentreX = 0, screenCentreY = 0;
        float metresPerUnit = 1;
    };
    // What the last streamed frame did.
    struct FrameStats {
        int nearBlocks = 0, rows = 0, imageRequests = 0, untextured = 0, skipped = 0;
        int coarserImages = 0;  // steps blocks went coarser to keep within the frame's image requests
        int blockDraws = 0, secondDraws = 0, cellDraws = 0;
    };
    static constexpr int kMaxDrawEntries = 3000;
    static constexpr int kMaxImageRequests = 200;
    static constexpr int kMaxLights = 32;

    void updateMapParameters(float centreX, float centreZ, const int rect[4], const int offset[2], float rangeXMeters,
                             float rotation) override;
    bool renderMap(unsigned colour, int channel) override;
    bool mapToWorld(int screenX, int screenY, float* x, float* z) override;
    bool worldToMap(float x, float z, short* screenX, short* screenY) override;

    int drawCount() const { return _drawCount; }
    const TerrainDrawEntry& drawEntry(int i) const { return _draw[size_t(i)]; }
    const BlockRequest& imageRequest(int i) const { return _imageRequests[size_t(i)]; }
    int lightCount() const { return _lightCount; }
    const TerrainLight& light(int i) const { return _lights[i]; }
    const MapState& mapState() const { return _map; }
    const FrameStats& frameStats() const { return _stats; }
    // Blocks drawn by the last renderMap.
    int mapBlocks() const { return _mapBlocks; }

private:
    // Two-texture vertex of the dual-texture detail path.
    struct DualVertex {
        float x, y, z;
        uint32_t diffuse, specular;
        float u0, v0, u1, v1;
    };
    void renderStreamed();
    void renderTopDown();
    void addNearBlocks(int meshLevel, bool cellByCell);
    // False when the block is not visible; a duplicate counts as visible and is not added again.
    bool addBlock(float x, float z, int meshLevel, int imageLevel, bool test, int rowStart, int previousStart);
    bool requestImages();
    void drawEntry(const TerrainDrawEntry& e, int meshLevel, bool dual, bool noise);
    int buildMesh(const TerrainDrawEntry& e, int meshLevel, float u0, float v0, float S, plat::d3d::PrimitiveType& type,
                  uint32_t& indexCount);
    void lightVertices(const TerrainDrawEntry& e, int n);
    void drawNoiseOverlay(int n, plat::d3d::PrimitiveType type, uint32_t indexCount);
    // The detail overlay's alpha at a view depth: full at the eye, none from the fade distance on.
    uint8_t fadeAlpha(float depth) const;
    // A near block over finer image blocks, one cell at a time; false when a request failed.
    bool drawCells(const TerrainDrawEntry& e);
    // The frame's blocks on a grid of their edge detail; false when the terrain is too large.
    bool markEdges();
    size_t edgeCell(const TerrainDrawEntry& e) const;
    // A regular grid of cells x cells (vertices row-major from the north-west) fitted to the
    // neighbours drawn coarser: source[k] becomes the vertex whose place vertex k takes.
    void snapEdges(const TerrainDrawEntry& e, int cells, float* heights, int* source) const;
    // Whether a block of a row that changes level needs its finer copy: not where it and every
    // neighbour are regular grids whose edges were fitted to each other, as no crack opens there.
    bool needsCrackCopy(const TerrainDrawEntry& e) const;
    static constexpr uint8_t kNoBlock = 0xFF;
    // Added to the detail of a regular grid fitted to its neighbours, or of a block of four corners.
    static constexpr uint8_t kFittedGrid = 0x40;
    // Per block of the frame: its edge detail; kNoBlock where none is drawn.
    std::vector<uint8_t> _edgeLevels;
    bool _edgesMarked = false;

protected:
    // The frame's point lights: display-list objects of kind 7, when terrain lights are on.
    void gatherLights();
    // The ground colour base lit by the frame's lights at terrain point (x, z) of height y.
    uint32_t litColour(float x, float z, float y, uint32_t base) const;
    TerrainLight _lights[kMaxLights];
    int _lightCount = 0;
    // Corners north-west, north-east, south-west, south-east of a square of side s.
    bool squareVisible(float west, float north, float s, const float heights[4]) const;
    // The frame's ground: the flat terrain until ready, else draw() under the states the blocks
    // are drawn in (their images clamped first when clampImages is set).
    template <class Draw>
    void renderGround(bool ready, bool clampImages, Draw draw);
    // Whether a point lies within reach of one of the frame's lights.
    bool nearLight(float x, float z, float reach) const;
    // The cells of a block's regular grid (data) that are in view, the block's west and north
    // edges given: draw(first grid vertex, west, north, corner heights, view depth of the middle)
    // for each, north row first; false when a draw was.
    template <class Draw>
    bool forEachVisibleCell(const void* data, int west, int north, Draw draw) const;
    // What both maps store of their parameters.
    void storeMapState(float centreX, float centreZ, const int rect[4], const int offset[2], float rangeXMeters,
                       float rotation);
    // The horizon strip: ground points a block apart across the view at 3/4 of the far distance,
    // spread times the view's width there, projected 100 m under the ground (the fallback map's,
    // or the full height answer when groundHeights is set); returns the vertex count.
    int horizonStrip(void* strip, float spread, bool groundHeights);
    void mapPoint(float x, float z, float& sx, float& sy) const;
    MapState _map;
    int _mapBlocks = 0;

private:
    std::vector<TerrainDrawEntry> _draw = std::vector<TerrainDrawEntry>(kMaxDrawEntries);
    // The frame's entries that also take a finer copy, with their textures; room for every entry.
    std::vector<std::pair<int, plat::d3d::Texture*>> _crackCopies = [] {
        std::vector<std::pair<int, plat::d3d::Texture*>> v;
        v.reserve(kMaxDrawEntries);
        return v;
    }();
    int _drawCount = 0;
    int _nearCount = 0;
    std::vector<BlockRequest> _imageRequests = std::vector<BlockRequest>(kMaxImageRequests);
    std::vector<uint32_t> _imageKeys = std::vector<uint32_t>(kMaxImageRequests);
    int _imageCount = 0;
    int _coarsestImage = 9;
    std::vector<BlockRequest> _elevationRequests = std::vector<BlockRequest>(kMaxDrawEntries);
    DualVertex _dualVertices[81] = {};
    plat::d3d::TLVertex _noiseVertices[4] = {};
    float _vertexDepth[81] = {};
    uint16_t _meshIndices[3 * 256] = {};
    FrameStats _stats;
};
