#pragma once
// The default terrain of the objects layer: a streamed CTM terrain database. While no database
// is open (or the streaming library did not start) it is the flat terrain: the plane y = 0
// under the view, textured with a ground picture that repeats every 10 km, height 0 everywhere
// and an extent of 500 km each way.
#include <string>
#include <vector>

#include "Projects/Objects/OBJECTSLAYER/TERRAIN/CLTerrain.h"
#include "platform/video/d3d.h"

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

protected:
    // Flat drawing: the ground footprint of the view as a fan, a second noise pass when the
    // terrain is blended. Draws nothing when the view sees no ground.
    void renderFlat();
    void loadFlatTextures();
    std::string settingsFile() const;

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
};
