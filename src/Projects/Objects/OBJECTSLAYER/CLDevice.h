#pragma once
// The 3D device shared by every drawing part. It picks a device that renders into the screen
// layer's back buffer (hardware, or the software device when the hardware is weak or the
// settings ask for it), gives it a depth buffer, reads its abilities into the system profile,
// sets it up and serves viewport, depth range, fog, light, filtering, addressing, clears and
// scene flushes. All state is class-wide: the parts that derive from it share one device, and
// the last reference to go releases it.
#include <memory>
#include <string>

#include "Projects/Objects/OBJECTSLAYER/RenderOptions.h"
#include "Projects/Objects/OBJECTSLAYER/SystemProfile.h"
#include "platform/video/d3d.h"

class CLDevice {
public:
    // The first construction takes the render options; later ones only add a reference.
    explicit CLDevice(RenderOptions* options);
    CLDevice();
    virtual ~CLDevice();
    CLDevice(const CLDevice&) = delete;
    CLDevice& operator=(const CLDevice&) = delete;

    static int references() { return referenceCount; }

    bool chooseDevice(std::shared_ptr<plat::surf::DirectDraw> dd, std::shared_ptr<plat::surf::Surface> backBuffer,
                      int enableEmulation, bool addInCard);
    bool createDevice(std::shared_ptr<plat::surf::Surface> backBuffer);
    bool recreateDevice(std::shared_ptr<plat::surf::Surface> backBuffer);
    static void releaseAll();
    void setSettingsFile(const std::string& path) { settingsFile = path; }

    bool setViewport(int left, int top, int right, int bottom);
    bool getViewport(int rect[4]) const;
    void setFov(float degrees);
    void setNearFar(float far, float near);
    void setFog(bool enable, int mode, uint32_t colour, float divisor, float start, float far);
    bool setFogColour(uint32_t colour);
    bool setLight(float x, float z, float y, int red, int green, int blue);
    bool applyRenderOptions(const RenderOptions& options);
    void applyObjectDetail();
    bool setTextureFiltering(int mode);
    bool setTextureWrap(bool on);
    int32_t setAlphaBlend(bool on);
    bool checkSurfaces();
    bool clearViewport();
    bool clearDepth();
    void flushScene();
    void setTime(uint32_t time);
    bool getSystemProfile(SystemProfile& out) const;

    // Device test and profile.
    bool buildSystemProfile(plat::surf::Surface* primary, plat::d3d::Texture* testTexture);
    void writeSystemProfile(uint32_t checksum);
    bool testFogAlpha();
    bool testAlphaGouraud();
    uint32_t readBackValue(plat::surf::Surface* surface, int x, int y);
    int measureCpuSpeed();
    bool hasKatmaiCpu();
    int measureRasterSpeed(plat::d3d::Texture* texture);
    int testFlip(plat::surf::Surface* primary);
    uint32_t deviceChecksum() const;
    bool profileMeasured() const { return measuredThisRun; }

    // Switches the depth states through the cache.
    static void setZStates(bool enable, bool write);
    // Binds the stage-0 texture through the current-texture record.
    static void bindTexture(plat::d3d::Texture* t);

    static plat::d3d::Device* device() { return d3dDevice.get(); }
    static plat::surf::DirectDraw* directDrawObject() { return directDraw.get(); }
    // The stage-0 texture last bound through bindTexture.
    static plat::d3d::Texture* boundTexture() { return currentTexture; }
    // The chosen device draws in hardware (textures go to video memory).
    static bool accelerated() { return chosenDevice.hw.colorModel != 0; }
    static plat::d3d::Viewport* viewport1() { return view1.get(); }
    static plat::d3d::Viewport* viewport2() { return view2.get(); }
    static std::shared_ptr<plat::surf::Surface> renderTarget() { return target; }
    static const plat::d3d::DeviceEntry& chosen() { return chosenDevice; }
    static plat::d3d::Direct3D* direct3D() { return d3d.get(); }

    // Shared device state.
    static inline bool deviceLoaded = false;
    static inline int emulation = 0;
    static inline int renderDepthMask = 0;
    static inline int redBits = 0, greenBits = 0, blueBits = 0;
    static inline int surfaceWidth = 0, surfaceHeight = 0;
    static inline int viewportRect[4] = {0, 0, 0, 0};
    static inline float nearPlane = 1.0f, farPlane = 50000.0f;
    static inline float depthScale = 1.0f;
    static inline float projectionScale = 1.0f;
    static inline float screenScale = 1.0f;
    static inline float fieldOfView = 40.0f;  // degrees, the last set
    static inline bool zEnableState = true, zWriteState = true;
    static inline int lodNearSize = 25, lodFarSize = 40;
    static inline float frameSeconds = 0.0f;
    static inline uint32_t lastFrameTime = 0;
    static inline int framesDrawn = 0, primitivesDrawn = 0, primitiveCount = 0;
    static inline bool clearTarget = false;
    static inline float sunVector[3] = {0, 0, 0};
    static inline uint32_t lightColour = 0xFFFFFFFF;
    static inline SystemProfile profile;
    static inline bool alphaNotInterpolated = false;
    static inline bool cheatKatmai = false;
    static inline bool textureWrapState = false;
    static inline RenderOptions* options = nullptr;

private:
    bool clearViewportWith(uint32_t flags);
    bool setupDevice();
    bool setInitialRenderStates();
    bool drawTL(plat::d3d::PrimitiveType type, const plat::d3d::TLVertex* v, int count);
    bool d3dFailed(int32_t r, int line);
    bool ddFailed(int32_t r, int line);

    static inline int referenceCount = 0;
    static inline std::string settingsFile = ".\\Tgen.ini";
    static inline bool deviceFound = false;
    static inline bool measuredThisRun = false;
    static inline std::shared_ptr<plat::surf::DirectDraw> directDraw;
    static inline std::shared_ptr<plat::d3d::Direct3D> d3d;
    static inline std::shared_ptr<plat::d3d::Device> d3dDevice;
    static inline std::shared_ptr<plat::d3d::Light> light;
    static inline std::shared_ptr<plat::d3d::Viewport> view1, view2;
    static inline std::shared_ptr<plat::d3d::Material> background;
    static inline std::shared_ptr<plat::surf::Surface> zBuffer, target;
    static inline plat::d3d::DeviceEntry chosenDevice;
    static inline plat::d3d::Texture* currentTexture = nullptr;
};
