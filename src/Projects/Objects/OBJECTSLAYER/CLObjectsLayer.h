#pragma once
// The owner of everything the renderer draws with: the 3D device and the drawing parts, and the
// one terrain. It creates them from the settings file, answers the renderer interface's device,
// scene and terrain requests and deletes everything at close. Every operation first checks that
// the layer is initialised.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Projects/Objects/OBJECTSLAYER/CLDevice.h"
#include "Projects/Objects/OBJECTSLAYER/CLTextureLoader.h"
#include "Projects/Objects/OBJECTSLAYER/RenderOptions.h"
#include "Projects/Objects/OBJECTSLAYER/SystemProfile.h"
#include "Projects/Objects/OBJECTSLAYER/ModelFrame.h"
#include "Projects/Objects/OBJECTSLAYER/TERRAIN/CLTerrain.h"

class CLAfterBurner;
class CLAtmosphere;
class CLAirports;
class CLCCover;
class CLClumps;
class CLColorSet;
class CLDeviceCamera;
class CLDisplayList;
class CLEventList;
class CLGun;
class CLLights;
class CLNavaids;
class CLOverlay;
class CLSprite;
class CLTCoverMgr;
class CLTrails;
struct DisplayObject;
struct RenderEventRequest;
struct SpriteAnimation;
struct Trail;

class CLObjectsLayer {
public:
    // The layer that is up, for the direct device access of the in-flight display; null before
    // init and after close.
    static CLObjectsLayer* current();

    // Makes the terrain of a kind (tile or streamed) with the objects directory.
    using TerrainFactory = std::function<std::unique_ptr<CLTerrain>(bool tile, const std::string& objectsDir)>;
    static void setTerrainFactory(TerrainFactory f);

    CLObjectsLayer();
    ~CLObjectsLayer();
    CLObjectsLayer(const CLObjectsLayer&) = delete;
    CLObjectsLayer& operator=(const CLObjectsLayer&) = delete;

    bool init(std::shared_ptr<plat::surf::DirectDraw> dd, std::shared_ptr<plat::surf::Surface> backBuffer,
              const std::string& settingsFile, bool addInCard);
    void loadResources(const std::string& settingsFile);
    bool finishDeviceSetup(plat::surf::Surface* primary);
    bool initTerrain();
    bool setClearTarget(bool on);
    void close();
    bool releaseDeviceObjects();
    bool restoreDeviceObjects(std::shared_ptr<plat::surf::Surface> backBuffer);
    bool getSystemProfile(SystemProfile& out);
    bool checkInitialised() const;
    bool isInitialised() const { return _initialised; }

    // Terrain forwarders.
    int createPivot();
    bool getTerrainExtent(float& width, float& depth);
    float getTerrainHeight(float x, float z);
    bool getTerrainInfo(float x, float z, float* height, float* na, float* nb, float* nc);
    bool intersectTerrain(float x0, float z0, float y0, float x1, float z1, float y1, float* hx, float* hz, float* hy);
    bool beginFrame();
    bool endFrame();
    bool openTerrain(const char* name);
    void refreshTerrainCover();
    bool getTerrainFile2(char* out, size_t size);
    // Whether the ground at (x, z) is of the type; without terrain types type 1 is everywhere.
    bool getTerrainType(float x, float z, int type);
    bool intersectTerrainFromCamera(float x, float z, float y, float* hx, float* hz, float* hy);
    bool pickTerrain(int screenX, int screenY, float* hx, float* hz, float* hy);
    bool terrainTypesLoaded() const { return _terrainTypes; }

    // Per frame.
    bool setCamera(int pivot, float x, float z, float y, float pitch, float heading, float roll, float dx, float dz,
                   float dy);
    bool setViewport(const int rect[4]);
    bool setFov(float degrees);
    bool setDepthRange(float near, float far);
    bool buildDisplayList(int rootCount, DisplayObject* roots, int childCount, DisplayObject* children);
    bool beginScene();
    bool render();
    bool renderReferenceObjects();
    bool flushScene();
    bool setTime(uint32_t time);
    bool computeTimeOfDay(uint32_t timeOfDay);
    bool setLightVector(float x, float z, float y, const uint8_t light[3], const uint8_t sun[3]);
    bool applyRenderOptions(const RenderOptions& options);
    bool getSunsetSunrise(int& sunset, int& sunrise);
    bool updateLightAndColours(bool applyTerrainDetail);
    bool applyWeather(const RenderOptions& options);
    bool clearEvents();
    bool startTrails();
    // The slice depth of the display list and the depth slices: the height above the ground
    // when it lies strictly between 0.2 and 40 m, else 40.
    float sliceDepth() const;
    // The far distance of the frame: 25 km plus 3.5 times the camera height, at most 100 km.
    float farDistance() const;

    // 3D frames.
    ModelFrame* create3DFrame(const char* directory, const char* fileName, int* nodeCount, NodeTableEntry* nodes,
                              int nodeCapacity, float scale);
    ModelFrame* create3DFrameWithParts(const char* directory, const char* fileName, int* nodeCount,
                                       NodeTableEntry* nodes, int nodeCapacity, int* textureCount,
                                       TextureListItem* textures, int textureCapacity, float scale);
    ModelFrame* getFramePrimitive(ModelFrame* frame, float fraction);
    bool getObjectDimensions(const ModelFrame* frame, float& x, float& y, float& z);
    bool removeObject(int kind, void* object);
    SpriteAnimation* loadAnimation(const char* directory, const char* fileName, int id, float size, int frameCount);
    bool associateAnimation(SpriteAnimation* animation, int slot, float time, float size);
    bool addEvent(const RenderEventRequest& event);
    Trail* createTrail(int type, float x, float y, float z);
    bool addTrailPoint(Trail* trail, float x, float y, float z);
    bool releaseTrail(Trail* trail);
    bool getTrailOldestPointPos(Trail* trail, float* x, float* y, float* z, int n);
    bool addOverlay(const int* rect, int red, int green, int blue, int alpha);
    bool removeOverlay(float gLoad, bool draw);
    // The device camera's projections of a world point (x, z horizontal, y up).
    bool project(float x, float z, float y, float& sx, float& sy, float& depth);
    bool worldToScreen(float x, float z, float y, int& sx, int& sy, float& depth);
    ModelFrame* domeFrame() const { return _dome; }

    CLTerrain* terrain() const { return _terrain.get(); }
    CLDevice* device() const { return _device.get(); }
    CLTextureLoader* textureLoader() const { return _textureLoader.get(); }
    const std::string& settingsFile() const { return _settingsFile; }
    // CTM_DB.ini in the folder of the settings file.
    std::string ctmDatabaseFile() const;
    const std::string& objectsDir() const { return _objectsDir; }
    // The kind of the terrain object held: tile or streamed.
    bool tileTerrain() const { return _tileTerrain; }
    int ctmIndex() const { return _ctmIndex; }
    CLClumps* clumps() const { return _clumps.get(); }
    CLColorSet* colorSet() const { return _colorSet.get(); }
    CLDeviceCamera* camera() const { return _camera.get(); }
    CLSprite* sprites() const { return _sprites.get(); }
    CLOverlay* overlay() const { return _overlay.get(); }
    CLTrails* trails() const { return _trails.get(); }
    CLEventList* events() const { return _events.get(); }
    CLLights* lights() const { return _lights.get(); }
    CLGun* gun() const { return _gun.get(); }
    CLAfterBurner* afterBurner() const { return _afterBurner.get(); }
    CLAtmosphere* atmosphere() const { return _atmosphere.get(); }
    CLDisplayList* displayList() const { return _displayList.get(); }
    CLTCoverMgr* coverManager() const { return _coverMgr.get(); }
    CLCCover* cityCover() const { return _cityCover.get(); }
    CLNavaids* navaids() const { return _navaids.get(); }
    CLAirports* airports() const { return _airports.get(); }

    // Tests follow a frame through the steps it takes: each step appends a line while a trace
    // is given.
    void setFrameTrace(std::vector<std::string>* trace) { _trace = trace; }

    // Camera state shared with the drawing parts.
    float worldOffset[3] = {0, 0, 0};
    float heightAboveGround = 0;
    float cameraDisplacement[3] = {0, 0, 0};
    // Time-of-day state.
    float lightVector[3] = {0, 0, -1};
    uint32_t lastTimeOfDay = 0;
    bool recompute = true;
    uint8_t colours[6][3] = {};

private:
    void trace(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void loadTerrainTypesFor(int ctmIndex, bool keepOnNull);
    int systemMemoryMB() const;

    bool _initialised = false;
    std::string _settingsFile = ".\\Tgen.ini";
    std::string _objectsDir;
    std::unique_ptr<CLDevice> _device;
    std::unique_ptr<CLTextureLoader> _textureLoader;
    std::unique_ptr<CLTerrain> _terrain;
    bool _tileTerrain = false;
    int _ctmIndex = 0;
    std::unique_ptr<CLColorSet> _colorSet;
    std::unique_ptr<CLClumps> _clumps;
    std::unique_ptr<CLDeviceCamera> _camera;
    std::unique_ptr<CLSprite> _sprites;
    std::unique_ptr<CLOverlay> _overlay;
    std::unique_ptr<CLTrails> _trails;
    std::unique_ptr<CLEventList> _events;
    std::unique_ptr<CLLights> _lights;
    std::unique_ptr<CLGun> _gun;
    std::unique_ptr<CLAfterBurner> _afterBurner;
    std::unique_ptr<CLAtmosphere> _atmosphere;
    std::unique_ptr<CLDisplayList> _displayList;
    std::unique_ptr<CLTCoverMgr> _coverMgr;
    std::unique_ptr<CLCCover> _cityCover;
    std::unique_ptr<CLNavaids> _navaids;
    std::unique_ptr<CLAirports> _airports;
    ModelFrame* _dome = nullptr;
    bool _terrainTypes = false;
    int _coverCtmIndex = -2;
    std::vector<std::string>* _trace = nullptr;
};
