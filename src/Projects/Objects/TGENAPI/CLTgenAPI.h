#pragma once
// The renderer interface: the one object through which the simulation reaches the 3D
// renderer and its terrain. One instance, created by the main window, in theCLTgenAPI.
// It keeps the table of up to eight scenes, guards and clips what it is given and forwards to
// the screen layer, the renderer log and the objects layer.
// Positions are taken in the simulation's order (east, north); heights are up.
#include <memory>
#include <string>

#include "Projects/Objects/OBJECTSLAYER/ModelFrame.h"
#include "Projects/Objects/OBJECTSLAYER/RenderDetailSettings.h"
#include "Projects/Objects/OBJECTSLAYER/SystemProfile.h"
#include "Projects/Objects/TGENAPI/DisplayMode.h"
#include "kernel/Vec3.h"
#include "platform/video/surf.h"
#include "platform/video/ui.h"

class GraphicObject;
class CLDirect2D;
class CLObjectsLayer;
struct DisplayObject;
struct RenderEventRequest;
struct SpriteAnimation;
struct Trail;
struct TextureCacheEntry;
namespace plat::d3d {
class Device;
class Texture;
class Viewport;
}  // namespace plat::d3d

// One view: its terrain pivot, viewport, field of view and camera.
struct SceneSlot {
    int pivot = -1;
    int viewport[4] = {0, 0, 640, 480};
    float fov = 50.0f;
    float position[3] = {0, 0, 0};      // x, z, y
    float displacement[3] = {0, 0, 0};  // between the last two different positions
    float pitch = 0;                    // stored negated
    float heading = 0;
    float roll = 0;
    uint8_t option = 0;  // non-zero: the green monochrome view
    uint8_t inUse = 0;
};

class CLTgenAPI {
public:
    // Fixed day bounds, milliseconds after midnight.
    static constexpr int kSunsetMs = 68400000;
    static constexpr int kSunriseMs = 18000000;
    static constexpr int kMaxScenes = 8;
    // Size of the terrain while none is streamed, metres each way.
    static constexpr float kDefaultTerrainExtent = 500000.0f;

    CLTgenAPI();
    virtual ~CLTgenAPI();
    CLTgenAPI(const CLTgenAPI&) = delete;
    CLTgenAPI& operator=(const CLTgenAPI&) = delete;

    // Terrain elevation under the ground point; 0 while the objects layer is down.
    virtual float getTerrainHeight(float x, float y);
    // Writes sunset and sunrise and answers true; while the objects layer is down it logs
    // and answers false without writing.
    virtual bool getSunsetSunrise(int& sunset, int& sunrise);
    // The extents of a model along its three axes; zero while the objects layer is down or
    // for a model without a renderer frame.
    virtual Vec3 getObjectDimensions(const GraphicObject* object);
    // Vertex count of all primitive groups of the object; with a buffer, every vertex as eight
    // floats (x, y, z first). 0 for an unknown object or with the objects layer down.
    virtual int getObjectVertices(const GraphicObject* object, float* buffer);

    bool objectsLayerUp() const;

    // 3D frames. The node table has room for `nodeCapacity` children (the visuals' 200).
    static constexpr int kModelNodeCapacity = 200;
    ModelFrame* create3DFrame(const char* directory, const char* fileName, int id, int* nodeCount,
                              NodeTableEntry* nodes, float scale, int nodeCapacity = kModelNodeCapacity);
    bool getObjectDimensions(const ModelFrame* frame, float& x, float& y, float& z);
    // A burned copy of the frame; the fraction is the share of it that is damaged.
    ModelFrame* getFramePrimitive(ModelFrame* frame, float fraction);
    // Kind 1: a 3D frame or node, kind 2: a sprite animation; other kinds are refused.
    bool removeObject(int kind, void* object);
    // An image strip cut into frames; the last argument is not used.
    SpriteAnimation* loadAnimation(const char* directory, const char* fileName, int id, float size, int frameCount,
                                   int unused = 0);
    bool addEvent(const RenderEventRequest& event);
    Trail* createTrail(int type, int x, int y, int z);
    bool addTrailPoint(Trail* trail, int x, int y, int z);
    bool releaseTrail(Trail* trail);
    bool getTrailOldestPointPos(Trail* trail, float* x, int* y, int* z, int n);
    // Projections of a world point (east, north, up) of a scene.
    bool worldToScreen(int scene, float x, float z, float y, int& sx, int& sy, float& depth);
    bool projectPoint(int scene, float x, float z, float y, int& sx, int& sy, float& depth);

    // Life cycle and screen: chooseDevice, initDirectDraw, a first switchScreenMode, init; close.
    virtual bool chooseDevice(int index);
    virtual bool initDirectDraw(plat::ui::Handle window, bool manageWindowStyle);
    virtual bool init(const char* settingsFile);
    void close();
    virtual bool isInitialized() const;
    virtual bool isReady() const { return _initialised; }
    int getDisplayModes(DisplayMode* modes) const;  // room for 20
    virtual bool switchScreenMode(int width, int height, int bpp, bool fullScreen);
    virtual bool isFullScreen() const;
    virtual bool isDevice3DFX() const;
    virtual plat::surf::Surface* getPrimarySurface() const;
    virtual plat::surf::Surface* getBackBuffer() const;
    virtual std::shared_ptr<plat::surf::DirectDraw> getDirectDraw() const;
    virtual bool flip(int rows);
    virtual bool setGDIMode(bool on);

    // Settings.
    virtual bool getSystemProfile(SystemProfile& out);
    RenderDetailSettings& getRecommendedDetail(RenderDetailSettings& out);
    bool setDetailSettings(const RenderDetailSettings& settings);
    bool setWeather(float windDirection, float windSpeed, float cloudsHeight, unsigned cloudCoverage, float rainLevel);
    virtual bool setTime(uint32_t timeMs);
    const RenderDetailSettings& detailSettings() const { return _detail; }

    // Scenes 0..7.
    virtual int createScene();
    virtual bool setSceneViewport(int scene, int left, int top, int right, int bottom);
    virtual bool setSceneFov(int scene, float degrees);
    virtual bool setSceneCamera(int scene, float x, float z, float y, float pitch, float heading, float roll);
    virtual bool setSceneOption(int scene, uint8_t option);
    bool selectScene(int scene);
    bool prepareScene(int scene);
    // The frame's objects of the scene: roots, and their children sorted by parent id.
    virtual bool buildDisplayList(int scene, int count, DisplayObject* objects, int childCount, DisplayObject* children);
    bool pickTerrain(int scene, int screenX, int screenY, float* x, float* z, float* y);
    bool intersectTerrainFromCamera(int scene, float x, float z, float y, float* hx, float* hz, float* hy);
    virtual bool render(int scene);
    bool renderReferenceObjects(int scene);
    virtual bool flushScene();
    const SceneSlot& scene(int index) const { return _scenes[index]; }
    int currentScene() const { return _current; }

    // Frame.
    virtual bool beginFrame();
    virtual bool endFrame();
    // Drops render events, trails and per-mission render state (a mission finished loading).
    virtual bool clearEvents();
    virtual bool addOverlay(const int* rect, int red, int green, int blue, int alpha);
    virtual bool removeOverlay(float gLoad, bool draw);

    // Terrain.
    // Opens the terrain database of that name (the mission's "TerrainPtr").
    virtual bool openTerrain(const std::string& name);
    const std::string& terrainName() const { return _terrainName; }
    // The terrain's size in metres (x and y run from 0 to these); false (outputs untouched)
    // while the objects layer is down, so callers start from 500,000 x 500,000.
    virtual bool getTerrainExtent(float& width, float& height);
    // The File2 entry of the open terrain database (260 characters).
    bool getTerrainFile2(char* out);
    // Terrain height and surface normal under the point; false (outputs untouched) while the
    // objects layer is down. A terrain that knows no height there answers flat ground at 0.
    virtual bool getTerrainInfo(float x, float y, int mode, float& height, float& nx, float& ny, float& nz);
    // Whether the terrain under the point is of the class; without a type file class 1 is
    // everywhere and no other class anywhere.
    virtual bool getTerrainType(float x, float y, int terrainClass);
    // Whether the straight segment between two world points (x East, then North, then height)
    // stays above the terrain: true when clear or when it leaves the terrain map (the end point
    // is written to the outputs given), false at the first sample that is not above the terrain
    // (written). The streamed terrain answers while the objects layer is up; otherwise the
    // segment is sampled over getTerrainHeight, 1000 samples (200 below 50 km).
    virtual bool intersectTerrain(float x0, float z0, float y0, float x1, float z1, float y1, float* hx, float* hz,
                                  float* hy);
    bool updateMapParameters(float centreX, float centreZ, const int rect[4], const int offset[2], float range,
                             float rotation);
    bool renderMap(unsigned colour, int channel);
    bool mapToWorld(int sx, int sy, float* x, float* z);
    bool worldToMap(float x, float z, short* sx, short* sy);

    // Texture hooks of the cockpit display, over the texture loader and cache. Each reports
    // "ObjectsLayer not initialized." and fails while the objects layer is down, except the
    // surface-only ones (loadImageFile needs the loader's formats, not the layer).
    plat::d3d::Device* objectsLayerDevice();
    // An 8-bit palettised .bmp or a .tga (with alpha) as a new texture-format surface; the
    // alternative format asks for the device's 1-5-5-5 format where it has one. Null (logged)
    // on failure.
    std::shared_ptr<plat::surf::Surface> loadImageFile(const std::string& path, int& width, int& height, bool& hasAlpha,
                                                       bool alternativeFormat);
    bool copySurfacePaletteAndKey(plat::surf::Surface* from, plat::surf::Surface* to);
    // The scene viewport and the full-screen overlay viewport of the device.
    bool getOverlayViewports(plat::d3d::Viewport*& scene, plat::d3d::Viewport*& overlay);
    bool setTextureStage0(TextureCacheEntry* texture);
    bool reloadTexture(TextureCacheEntry* texture);
    void releaseCachedTexture(TextureCacheEntry* texture);
    bool disableMipmaps(TextureCacheEntry* texture);
    plat::surf::Surface* textureSurface(TextureCacheEntry* texture);
    // A cache entry for the surface (sides powers of two), taking over the texture interface.
    TextureCacheEntry* cacheTexture(std::shared_ptr<plat::surf::Surface> surface,
                                    std::shared_ptr<plat::d3d::Texture> textureInterface, int flag,
                                    const std::string& name);

    // For the program's start report.
    std::string deviceName() const;
    bool profileMeasured() const;
    CLObjectsLayer* objectsLayer() const { return _layer.get(); }
    CLDirect2D* screen() const { return _screen.get(); }

protected:
    // Logs the guard line and answers whether the objects layer is up.
    bool checkObjectsLayer() const;

    // Stand-ins for the objects layer set this to answer as if it were up.
    bool _objectsLayerUp = false;
    std::string _terrainName;

private:
    bool validScene(int scene) const;
    void readDoNotFlip();

    std::unique_ptr<CLDirect2D> _screen;
    std::unique_ptr<CLObjectsLayer> _layer;
    bool _initialised = false;
    bool _preventCrash = true;
    SceneSlot _scenes[kMaxScenes];
    int _current = -1;
    uint32_t _referenceCounter = 0;
    RenderDetailSettings _detail;
};

extern CLTgenAPI* theCLTgenAPI;
