#pragma once
// The toolbox every cockpit display draws through: surfaces, bitmaps, colour keys, blits,
// screen-space quads on the 3D device, clipping, the night test, a few matrix helpers and
// fitted fonts. Every surface it makes is registered in the one surface registry, so that a
// cockpit unload releases everything. Each failing surface or device call is reported once
// with its source name and line; the caller sees false or null and carries on.
// Layouts are in a 640 x 480 reference frame; colours are 0x00BBGGRR unless said ARGB.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/video/d3d.h"
#include "platform/video/gfx2d.h"
#include "platform/video/surf.h"

class CLTgenAPI;
class CRSurfaceRegistry;
struct TextureCacheEntry;

struct CRRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    bool operator==(const CRRect&) const = default;
};
struct CRRectF {
    float left = 0, top = 0, right = 0, bottom = 0;
};
struct CRPoint {
    int32_t x = 0, y = 0;
};

// Row-vector matrices: a point is a row, translation in elements 12 to 14.
struct CRMatrix {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};
struct CRVec3 {
    float x = 0, y = 0, z = 0;
};

class CRUtils {
public:
    using SurfacePtr = std::shared_ptr<plat::surf::Surface>;

    // The drawing context, set by the cockpit renderer before anything draws.
    static constexpr int64_t kVideoBudget = 3145728;
    static inline std::shared_ptr<plat::surf::DirectDraw> directDraw;
    static inline plat::d3d::Device* device = nullptr;
    static inline int screenWidth = 640, screenHeight = 480;
    static inline int mouseX = 0, mouseY = 0;
    static inline uint32_t frameTimeMs = 0;
    // The mission's time of day, for the night lighting of the instruments (noon until set).
    static inline uint32_t timeOfDayMs = 43200000;
    static inline int64_t videoBudget = kVideoBudget;
    static inline bool allInSystemMemory = false;
    static inline TextureCacheEntry* currentTexture = nullptr;
    static inline bool profileAlphaTexture = false;
    static inline bool profileMemory64 = false;
    // Stores the renderer and copies its two profile flags.
    static void setRenderer(CLTgenAPI* renderer);
    static CLTgenAPI* renderer() { return _renderer; }

    // Result checking.
    static bool checkResult(int32_t result, const char* sourceName, int line);
    // At most 255 characters.
    static std::string ddErrorName(int32_t result);
    // How many failures were reported since the start (tests).
    static int failureCount() { return _failures; }

    // The registry: made afresh at every cockpit load, released at unload.
    static CRSurfaceRegistry& registry();
    static void createSurfaceRegistry();
    static void releaseAllSurfaces();
    static void releaseSurface(SurfacePtr& surface);

    // Surfaces.
    static SurfacePtr createOffscreenSurface(int width, int height, uint32_t colorKey, bool forceSystemMemory);
    static bool isPalettized(const plat::surf::Surface* surface);
    static bool isInVideoMemory(const plat::surf::Surface* surface);
    static uint32_t getSourceColorKey(const plat::surf::Surface* surface);

    // Colours and keys.
    static uint32_t packRgb(uint32_t color, int r, int g, int b);
    static uint32_t colorToSurfaceValue(const plat::surf::Surface* surface, uint32_t color);
    static int paletteIndexOf(const plat::surf::Surface* surface, uint32_t color);
    static void setSourceColorKey(plat::surf::Surface* surface, uint32_t color);
    static bool recolorSurface(plat::surf::Surface* surface, uint32_t color);

    // Bitmap and image files.
    static int imageFileKind(const std::string& path);
    static SurfacePtr loadBitmapSurface(const std::string& path, int& width, int& height, uint32_t colorKey,
                                        bool forceSystemMemory);
    static int copyBitmapFileToSurface(plat::surf::Surface* surface, const std::string& path);
    static bool copyBitmapToSurface(plat::surf::Surface* surface, const std::shared_ptr<plat::gfx2d::Bitmap>& bitmap);
    static SurfacePtr loadImageSurface(const std::string& path, int& width, int& height, bool& hasAlpha,
                                       bool alternativeFormat);

    // Textures.
    // A renderer texture of the surface (sides powers of two) under the name; the registry
    // entry then hands it back at unload. Null when the renderer refuses.
    static TextureCacheEntry* createRendererTexture(SurfacePtr& surface, int flag, const std::string& name);
    static plat::surf::Surface* rendererTextureSurface(TextureCacheEntry* texture);

    // Screen-space drawing on the 3D device, between beginOverlay and endOverlay.
    static bool beginOverlay();
    static void endOverlay();
    static void setCurrentTexture(TextureCacheEntry* texture);
    static void drawTexturedQuad(TextureCacheEntry* texture, float u0, float v0, float u1, float v1, const CRRect& rect,
                                 uint32_t argb);
    static void drawColoredQuad(const CRRect& rect, uint32_t argb);
    static void postCockpitEvent(int eventId, intptr_t value, intptr_t userData);
    // Sees every event posted above before it goes out (tests and the cockpit log).
    static inline void (*eventObserver)(int eventId, intptr_t value, intptr_t userData) = nullptr;

    static bool blitKeyed(plat::surf::Surface* dst, const CRRect& dstRect, plat::surf::Surface* src,
                          const CRRect& srcRect);
    static bool blitPlain(plat::surf::Surface* dst, const CRRect& dstRect, plat::surf::Surface* src,
                          const CRRect& srcRect);

    // Clipping: false when nothing is left to draw (touching the clip counts as outside).
    static bool clipBlit(CRRect& src, CRRect& dst, const CRRect& clip);
    static bool clipBlit(CRRect& src, CRRect& dst, int width, int height);
    static bool clipBlit(CRRect& src, CRRect& dst);
    static bool clipBlitF(CRRectF& src, CRRectF& dst, const CRRectF& clip);
    static void clampToRect(CRPoint& point, const CRRect& rect, CRPoint reference);

    // Time and geometry.
    static bool isNightTime(uint32_t timeOfDayMs);
    static CRMatrix identity() { return CRMatrix{}; }
    static CRMatrix setRotationX(float angle);
    static CRMatrix setRotationY(float angle);
    static void rotateX(CRMatrix& m, float angle);
    static void rotateY(CRMatrix& m, float angle);
    static void rotateZ(CRMatrix& m, float angle);
    static CRVec3 transformPoint(const CRVec3& p, const CRMatrix& m);
    static CRMatrix multiply(const CRMatrix& a, const CRMatrix& b);
    static CRMatrix makeRotation(float pitch, float heading, float roll);
    static void directionToAngles(const CRVec3& direction, const CRVec3& up, float& pitch, float& heading,
                                  float& roll);
    static CRPoint projectToScreen(const CRVec3& point, int scene, bool onGround, bool* visible);

    // Fonts.
    static plat::gfx2d::FontPtr createFittedFont(int maxWidth, int height, int digits, int weight,
                                                 const std::string& face);

private:
    static inline CLTgenAPI* _renderer = nullptr;
    static inline int _failures = 0;
};
