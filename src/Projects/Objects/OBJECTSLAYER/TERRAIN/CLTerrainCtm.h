#pragma once
// The default terrain of the objects layer: a streamed CTM terrain database. The ground is a
// grid of square blocks, each with a streamed elevation block and a streamed image block; the
// database's fallback height map of block corners stands in where no elevation block is at
// hand and answers the quick queries. While no database is open (or the streaming library did
// not start) it is the flat terrain: the plane y = 0 under the view, textured with a ground
// picture that repeats every 10 km, height 0 everywhere and an extent of 500 km each way.
#include <cstdint>
#include <string>
#include <vector>

#include "Projects/Objects/OBJECTSLAYER/TERRAIN/CLDemFallback.h"
#include "Projects/Objects/OBJECTSLAYER/TERRAIN/CLTerrain.h"
#include "platform/video/d3d.h"
#include "platform/video/surf.h"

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
    // The current camera in world coordinates (x east, z north, y up).
    void cameraWorld(float& x, float& z, float& y) const;
    // The elevation data of the block under (x, z) at level 0; null without streamed
    // elevations, on a failure or when the block is not at hand.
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
    float _blockSizeInv = 1.0f / 8192.0f;
    int _cameraBlock[2] = {0, 0};
    int16_t _vertexOffsets[81][2] = {};
    int _mapPivot = -1;
    int _lastSegmentSteps = 0;

    // Drawing and map.
};
