/*
 * Sets up and drives a Direct3D device on a DirectDraw back buffer, and measures what the machine
 * can do. chooseDevice picks a driver, then createDevice builds the depth buffer, device,
 * viewports and light, and ends with a scene open for drawing. buildSystemProfile runs drawing and
 * timing tests, or accepts timings kept in the settings file. Several setters skip device calls by
 * comparing with cached depth, wrap and texture states, so code that changes such a state directly
 * must update its cache too. releaseAll takes the device down but keeps what recreateDevice needs.
 */
#include "Projects/Objects/OBJECTSLAYER/CLDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Projects/Objects/TGENAPI/ErrorLog.h"
#include "platform/crt.h"
#include "platform/ini.h"
#include "platform/sys.h"
#include "platform/time.h"

namespace d3d = plat::d3d;
namespace surf = plat::surf;

// Stands in wherever a CLDevice holds no options pointer of its own.
RenderOptions theRenderOptions;

namespace {

constexpr const char* kSource = "Projects/Objects/OBJECTSLAYER/InitDevice";
constexpr const char* kTestSource = "Projects/Objects/OBJECTSLAYER/InitDeviceTest";
constexpr float kPi = 3.14159265358979f;

uint32_t floatBits(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

// Each channel is cut to its low eight bits rather than clamped, so 256 would become 0.
uint32_t argb(int a, int r, int g, int b) {
    return (uint32_t(a & 0xFF) << 24) | (uint32_t(r & 0xFF) << 16) | (uint32_t(g & 0xFF) << 8) | uint32_t(b & 0xFF);
}

// An unlisted depth gives 0. chooseDevice keeps the result as renderDepthMask, and a zero mask
// there matches no driver.
uint32_t depthFlag(int bits) {
    switch (bits) {
        case 1: return surf::DDBD_1;
        case 2: return surf::DDBD_2;
        case 4: return surf::DDBD_4;
        case 8: return surf::DDBD_8;
        case 16: return surf::DDBD_16;
        case 24: return surf::DDBD_24;
        case 32: return surf::DDBD_32;
        default: return 0;
    }
}

// Elapsed milliseconds of a speed test, at least 1 so that a fast machine or a clock that
// stands still never divides by zero.
uint32_t elapsedSince(uint32_t start) { return std::max<uint32_t>(1, plat::time::tickMs() - start); }

}  // namespace

// Only a construction that finds the count at zero takes opts and resets the counters. Later ones
// just raise the count, and their opts is ignored.
CLDevice::CLDevice(RenderOptions* opts) {
    if (referenceCount == 0) {
        deviceLoaded = false;
        deviceFound = false;
        options = opts;
        framesDrawn = primitivesDrawn = primitiveCount = 0;
    }
    ++referenceCount;
}

CLDevice::CLDevice() : CLDevice(nullptr) {}

// The device goes only when the count returns to zero, so earlier destructions leave it working
// for the remaining holders.
CLDevice::~CLDevice() {
    if (--referenceCount == 0) releaseAll();
}

// Returns true on failure, after logging it, so a caller can test the call and leave in one
// statement. The line number is the caller's, which makes the log point at the call that failed.
bool CLDevice::d3dFailed(int32_t r, int line) {
    if (r == surf::D3D_OK) return false;
    logDirect3DError(r, kSource, line);
    return true;
}

bool CLDevice::ddFailed(int32_t r, int line) {
    if (r == surf::DD_OK) return false;
    logDirectDrawError(r, kSource, line);
    return true;
}

// enableEmulation 2 asks for the software rasteriser at once, and 1 allows it as a second try when
// no hardware driver fits. addInCard overrides the forced choice. Success only records the driver
// in chosenDevice; createDevice must follow.
bool CLDevice::chooseDevice(std::shared_ptr<surf::DirectDraw> dd, std::shared_ptr<surf::Surface> backBuffer,
                            int enableEmulation, bool addInCard) {
    profile.addInCard = addInCard ? 1 : 0;
    if (deviceLoaded) {
        logInfo(theErrorLog(), kSource, __LINE__, "Device already loaded.");
        return false;
    }
    if (!dd || !backBuffer) {
        logDirectDrawError(surf::DDERR_INVALIDOBJECT, kSource, __LINE__);
        return false;
    }
    // The masks tell 5-6-5 from 5-5-5 pixels. readBackValue later uses greenBits to decide whether
    // a pixel takes two bytes or four.
    const surf::PixelFormat& f = backBuffer->desc().format;
    if (f.bits == 16 && f.rMask == 0xF800 && f.gMask == 0x07E0 && f.bMask == 0x001F) redBits = 5, greenBits = 6, blueBits = 5;
    else if (f.bits == 16 && f.rMask == 0x7C00 && f.gMask == 0x03E0 && f.bMask == 0x001F) redBits = greenBits = blueBits = 5;
    else redBits = greenBits = blueBits = 8;
    int32_t r = surf::DD_OK;
    d3d = d3d::Direct3D::fromDirectDraw(dd, r);
    if (!d3d) {
        logDirectDrawError(r, kSource, __LINE__);
        return false;
    }
    directDraw = dd;
    uint32_t total = 0, free = 0;
    // Non-local video memory is AGP memory, so a non-zero total is taken as proof of AGP. The next
    // query reuses the same two variables.
    dd->availableVidMem(surf::DDSCAPS_NONLOCALVIDMEM, total, free);
    profile.deviceHasAGP = total != 0 ? 1 : 0;
    dd->availableVidMem(surf::DDSCAPS_VIDEOMEMORY, total, free);
    // The profile field is signed, so a total of 2 GB or more is capped instead of turning
    // negative.
    profile.totalVideoMemory = int32_t(std::min<uint32_t>(total, 0x7FFFFFFF));
    emulation = (total < 2200000 || (backBuffer->desc().caps & surf::DDSCAPS_SYSTEMMEMORY) || enableEmulation == 2) ? 1 : 0;
    if (addInCard) emulation = 0;
    renderDepthMask = int(depthFlag(f.bits));

    auto find = [&]() {
        bool found = false;
        // The callback returns true to go on and false to stop, so the first driver that passes
        // the tests is the one kept.
        const int32_t er = d3d->enumDevices([&](const surf::Guid& g, const std::string& desc, const std::string& name,
                                                const d3d::DeviceDesc& hw, const d3d::DeviceDesc& sw) {
            const bool hardware = hw.colorModel != 0;
            const d3d::DeviceDesc& use = hardware ? hw : sw;
            // The driver must be able to render at the back buffer's depth. The zero mask needs
            // its own test, because masking with 0 would otherwise let every driver through.
            if ((use.renderBitDepth & uint32_t(renderDepthMask)) != uint32_t(renderDepthMask) || !renderDepthMask) return true;
            if (!emulation && !hardware) return true;
            // Under emulation only a software driver with the RGB colour model is accepted.
            if (emulation && (hardware || sw.colorModel != d3d::D3DCOLOR_RGB)) return true;
            chosenDevice.guid = g, chosenDevice.description = desc, chosenDevice.name = name;
            chosenDevice.hw = hw, chosenDevice.sw = sw;
            found = true;
            return false;
        });
        return std::make_pair(er, found);
    };
    auto [er, found] = find();
    if (d3dFailed(er, __LINE__)) return false;
    // The lambda reads emulation by reference, so setting it to 1 makes the same search look for
    // software drivers.
    if (!found && enableEmulation == 1 && !emulation) {
        emulation = 1;
        std::tie(er, found) = find();
        if (d3dFailed(er, __LINE__)) return false;
    }
    if (!found) {
        logInfo(theErrorLog(), kSource, __LINE__, "No suitable device was found.");
        return false;
    }
    deviceFound = true;
    return true;
}

// Needs a successful chooseDevice first, since it works from directDraw, d3d and chosenDevice. The
// order inside matters: depth buffer, then device, then capabilities, then setupDevice, which uses
// the viewport rectangle filled in here.
bool CLDevice::createDevice(std::shared_ptr<surf::Surface> backBuffer) {
    if (!directDraw || !backBuffer || !deviceFound) return false;
    surfaceWidth = backBuffer->width();
    surfaceHeight = backBuffer->height();
    viewportRect[0] = 0, viewportRect[1] = 0, viewportRect[2] = surfaceWidth, viewportRect[3] = surfaceHeight;
    // Scale relative to a 640 pixel wide screen: a width of 1280 gives 2.
    screenScale = float(surfaceWidth) / 640.0f;
    const bool hardware = chosenDevice.hw.colorModel != 0;
    profile.hardwareAccelerated = hardware ? 1 : 0;
    if (!hardware) logInfo(theErrorLog(), kSource, __LINE__, "Device not accelerated !");
    const d3d::DeviceDesc& desc = hardware ? chosenDevice.hw : chosenDevice.sw;
    if (desc.zBufferBitDepth) {
        surf::PixelFormat zf;
        bool haveZ = false;
        d3d->enumZBufferFormats(chosenDevice.guid, [&](const surf::PixelFormat& f) {
            // The comparison is exact, so a format with a further flag, such as a stencil part, is
            // passed over. The first plain depth format wins; if there is none, the device is made
            // without a depth buffer.
            if (f.flags != surf::DDPF_ZBUFFER) return true;
            zf = f;
            haveZ = true;
            return false;
        });
        // This loop only reports the lowest depth the driver claims, and is silent for 16. The
        // format really used is the one enumerated above.
        for (int bits : {1, 2, 4, 8, 16, 24, 32}) {
            if (desc.zBufferBitDepth & depthFlag(bits)) {
                if (bits != 16) logInfo(theErrorLog(), kSource, __LINE__, "ZBufferBitDepth is %d.", bits);
                break;
            }
        }
        if (haveZ) {
            surf::SurfaceDesc zd;
            zd.width = surfaceWidth, zd.height = surfaceHeight;
            // The depth buffer has to lie where the rasteriser can reach it: video memory for
            // hardware, system memory for software.
            zd.caps = surf::DDSCAPS_ZBUFFER | (hardware ? surf::DDSCAPS_VIDEOMEMORY : surf::DDSCAPS_SYSTEMMEMORY);
            zd.format = zf;
            zd.formatGiven = true;
            if (ddFailed(directDraw->createSurface(zd, zBuffer), __LINE__)) return false;
            // Attached before the device is created, because Direct3D takes up the depth buffer it
            // finds on the render target at that moment.
            if (ddFailed(backBuffer->addAttached(zBuffer), __LINE__)) return false;
        }
    }
    if (d3dFailed(d3d->createDevice(chosenDevice.guid, backBuffer, d3dDevice), __LINE__)) return false;
    target = backBuffer;
    uint32_t total = 0, free = 0;
    // Asked again now that the depth buffer and device exist, so the free figure already leaves
    // out what they occupy.
    directDraw->availableVidMem(surf::DDSCAPS_VIDEOMEMORY, total, free);
    profile.freeVideoMemory = int32_t(std::min<uint32_t>(free, 0x7FFFFFFF));
    d3d::DeviceDesc hw, sw;
    if (d3dFailed(d3dDevice->getCaps(hw, sw), __LINE__)) return false;
    const d3d::PrimCaps& tri = hw.triCaps;
    profile.mipmaps = (tri.textureFilterCaps & (d3d::D3DPTFILTERCAPS_MIPNEAREST | d3d::D3DPTFILTERCAPS_MIPLINEAR)) ? 1 : 0;
    profile.trilinear = (tri.textureFilterCaps & d3d::D3DPTFILTERCAPS_LINEARMIPLINEAR) ? 1 : 0;
    profile.alphaModulation = (tri.textureBlendCaps & d3d::D3DPTBLENDCAPS_MODULATEALPHA) ? 1 : 0;
    // A mask of just ALWAYS or just NEVER means the device cannot really compare alpha values. The
    // result is only logged.
    const bool alphaCompare = tri.alphaCmpCaps != d3d::D3DPCMPCAPS_ALWAYS && tri.alphaCmpCaps != d3d::D3DPCMPCAPS_NEVER;
    // A re-created device reads its capabilities afresh, so the earlier finding of
    // testAlphaGouraud has to be applied again here.
    if (alphaNotInterpolated) profile.trilinear = profile.alphaModulation = 0;
    if (!profile.mipmaps) logInfo(theErrorLog(), kSource, __LINE__, "Device does not SupportsMipmaps.");
    if (!profile.alphaModulation) logInfo(theErrorLog(), kSource, __LINE__, "Device does not SupportsAlphaModulate.");
    if (!profile.trilinear) logInfo(theErrorLog(), kSource, __LINE__, "Device does not SupportTrilinear.");
    if (!alphaCompare) logInfo(theErrorLog(), kSource, __LINE__, "Device does not SupportAlphaCompare.");
    // Both switches come from the settings file alone and are on only for the value 1; a missing
    // entry leaves them off.
    profile.dualTexture = plat::ini::getInt("SystemProfile", "DualTexture", 0, settingsFile.c_str()) == 1 ? 1 : 0;
    profile.vertexBuffer = plat::ini::getInt("SystemProfile", "VertexBuffer", 0, settingsFile.c_str()) == 1 ? 1 : 0;
    if (!setupDevice()) {
        logError(theErrorLog(), kSource, __LINE__, "Global fail detection.");
        return false;
    }
    // Set last, because chooseDevice refuses to run and getSystemProfile starts to answer once it
    // is true.
    deviceLoaded = true;
    return true;
}

// Builds a new Direct3D object on the DirectDraw object already held and reuses chosenDevice, so
// no drivers are enumerated again. It works after releaseAll, which leaves directDraw, deviceFound
// and chosenDevice alone.
bool CLDevice::recreateDevice(std::shared_ptr<surf::Surface> backBuffer) {
    if (!directDraw) return false;
    int32_t r = surf::DD_OK;
    d3d = d3d::Direct3D::fromDirectDraw(directDraw, r);
    if (!d3d) {
        logDirectDrawError(r, kSource, __LINE__);
        return false;
    }
    return createDevice(std::move(backBuffer));
}

// Takes things down from the inside out: the scene is ended, the light leaves its viewport, and
// the viewports leave the device before the device itself goes. Missing objects are skipped, so it
// can run after a partial set-up or twice in a row.
void CLDevice::releaseAll() {
    if (d3dDevice && d3dDevice->inScene()) d3dDevice->endScene();
    if (view1 && light) view1->deleteLight(light.get());
    light.reset();
    if (d3dDevice) {
        if (view1) d3dDevice->deleteViewport(view1.get());
        if (view2) d3dDevice->deleteViewport(view2.get());
    }
    view1.reset();
    view2.reset();
    background.reset();
    // Detached while both surfaces are still held, because attaching tied the depth buffer to the
    // back buffer.
    if (target && zBuffer) target->deleteAttached(zBuffer.get());
    zBuffer.reset();
    d3dDevice.reset();
    d3d.reset();
    target.reset();
    // bindTexture compares against this pointer; a stale value would make it skip the first bind
    // on a new device.
    currentTexture = nullptr;
    deviceLoaded = false;
}

// Creates the light, both viewports and the background material, then sets the starting states.
// view1 is the current viewport and carries the light and background; view2 only gets the same
// rectangle.
bool CLDevice::setupDevice() {
    const d3d::Matrix id = d3d::identity();
    for (auto t : {d3d::D3DTRANSFORMSTATE_WORLD, d3d::D3DTRANSFORMSTATE_VIEW, d3d::D3DTRANSFORMSTATE_PROJECTION})
        if (d3dFailed(d3dDevice->setTransform(t, id), __LINE__)) return false;
    if (d3dFailed(d3d->createLight(light), __LINE__)) return false;
    d3d::LightDesc ld;
    ld.type = d3d::D3DLIGHT_DIRECTIONAL;
    ld.colour = d3d::Colour{0.9f, 0.9f, 0.9f, 0};
    ld.direction = d3d::Vec3f{1, -1, 0};
    ld.attenuation0 = 1.0f;
    ld.attenuation1 = 0.1f;
    if (d3dFailed(light->setLight(ld), __LINE__)) return false;
    if (d3dFailed(d3d->createViewport(view1), __LINE__)) return false;
    // A viewport must belong to the device before it can be made current, so this comes ahead of
    // the next call.
    if (d3dFailed(d3dDevice->addViewport(view1), __LINE__)) return false;
    if (d3dFailed(d3dDevice->setCurrentViewport(view1.get()), __LINE__)) return false;
    if (d3dFailed(view1->addLight(light), __LINE__)) return false;
    if (d3dFailed(d3d->createViewport(view2), __LINE__)) return false;
    if (d3dFailed(d3dDevice->addViewport(view2), __LINE__)) return false;
    if (d3dFailed(d3d->createMaterial(background), __LINE__)) return false;
    d3d::MaterialDesc md;
    md.rampSize = 1;
    if (d3dFailed(background->setMaterial(md), __LINE__)) return false;
    uint32_t handle = 0;
    // The handle is issued for one particular device, so it has to be fetched again whenever the
    // device is re-created.
    if (d3dFailed(background->getHandle(*d3dDevice, handle), __LINE__)) return false;
    if (d3dFailed(view1->setBackground(handle), __LINE__)) return false;
    d3d::ViewportDesc vd;
    vd.x = viewportRect[0], vd.y = viewportRect[1];
    // The right and bottom edges serve as width and height because createDevice has just set left
    // and top to 0.
    vd.width = viewportRect[2], vd.height = viewportRect[3];
    // Half the width is used for both axes, which keeps the scale equal across and down: 640 wide
    // gives 320 for each.
    vd.scaleX = vd.scaleY = float(vd.width) / 2.0f;
    vd.maxX = vd.maxY = 1.0f;
    for (auto* v : {view1.get(), view2.get()}) {
        if (d3dFailed(v->setViewport(vd), __LINE__)) return false;
        if (d3dFailed(v->clear(nullptr, d3d::D3DCLEAR_TARGET | d3d::D3DCLEAR_ZBUFFER), __LINE__)) return false;
    }
    return setInitialRenderStates();
}

// Brings the device to a known state and sets the caches to match it, so that later setters can
// trust their comparisons. It stops at the first call that fails.
bool CLDevice::setInitialRenderStates() {
    d3d::Device& d = *d3dDevice;
    using namespace plat::d3d;
    const Matrix id = identity();
    for (auto t : {D3DTRANSFORMSTATE_WORLD, D3DTRANSFORMSTATE_VIEW, D3DTRANSFORMSTATE_PROJECTION})
        if (d3dFailed(d.setTransform(t, id), __LINE__)) return false;
    const std::pair<RenderState, uint32_t> states[] = {
        {D3DRENDERSTATE_MIPMAPLODBIAS, floatBits(0.0f)},
    };
    for (auto [s, v] : states)
        if (d3dFailed(d.setRenderState(s, v), __LINE__)) return false;
    if (d3dFailed(d.setLightState(D3DLIGHTSTATE_AMBIENT, 0xB4B4B4B4), __LINE__)) return false;
    // Alpha blending and alpha testing are both on: a pixel whose alpha is below ALPHAREF fails
    // the test and writes neither colour nor depth. The CLAMP address mode here is replaced by the
    // setTextureWrap calls below.
    const std::pair<RenderState, uint32_t> more[] = {
        {D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID},
        {D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD},
        {D3DRENDERSTATE_TEXTUREPERSPECTIVE, 1},
        {D3DRENDERSTATE_DITHERENABLE, 1},
        {D3DRENDERSTATE_SPECULARENABLE, 1},
        {D3DRENDERSTATE_ZFUNC, D3DCMP_LESS},
        {D3DRENDERSTATE_ZWRITEENABLE, 1},
        {D3DRENDERSTATE_ZENABLE, 1},
        {D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA},
        {D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA},
        {D3DRENDERSTATE_ALPHABLENDENABLE, 1},
        {D3DRENDERSTATE_COLORKEYENABLE, 1},
        {D3DRENDERSTATE_ALPHATESTENABLE, 1},
        {D3DRENDERSTATE_ALPHAREF, 8},
        {D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATEREQUAL},
        {D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATEALPHA},
        {D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_LINEAR},
        {D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_LINEAR},
        {D3DRENDERSTATE_TEXTUREADDRESS, D3DTADDRESS_CLAMP},
    };
    for (auto [s, v] : more)
        if (d3dFailed(d.setRenderState(s, v), __LINE__)) return false;
    // Matches the ZENABLE and ZWRITEENABLE values just sent, so setZStates starts from the truth.
    zWriteState = zEnableState = true;
    // Flipping the cache first makes the second call really reach the device.
    setTextureWrap(!textureWrapState);
    setTextureWrap(true);
    // With two texture stages, filters and address modes are set per stage. Stage 1 is prepared
    // but its colour and alpha operations are disabled, so only stage 0 shows at first.
    if (profile.dualTexture) {
        const std::tuple<uint32_t, TextureStageState, uint32_t> tss[] = {
            {1, D3DTSS_ADDRESS, D3DTADDRESS_WRAP},
            {0, D3DTSS_TEXCOORDINDEX, 0},
            {1, D3DTSS_TEXCOORDINDEX, 1},
            {0, D3DTSS_MIPFILTER, D3DTFP_POINT},
            {1, D3DTSS_MIPFILTER, D3DTFP_POINT},
            {1, D3DTSS_MIPMAPLODBIAS, 1},
            {0, D3DTSS_MAGFILTER, D3DTFG_LINEAR},
            {0, D3DTSS_MINFILTER, D3DTFN_LINEAR},
            {1, D3DTSS_MAGFILTER, D3DTFG_LINEAR},
            {1, D3DTSS_MINFILTER, D3DTFN_LINEAR},
            {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
            {0, D3DTSS_COLORARG2, D3DTA_DIFFUSE},
            {0, D3DTSS_COLOROP, D3DTOP_MODULATE},
            {1, D3DTSS_COLOROP, D3DTOP_DISABLE},
            {1, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
        };
        for (auto [stage, s, v] : tss)
            if (d3dFailed(d.setTextureStageState(stage, s, v), __LINE__)) return false;
    }
    if (d3dFailed(d.setTexture(0, nullptr), __LINE__) || d3dFailed(d.setTexture(1, nullptr), __LINE__)) return false;
    currentTexture = nullptr;
    if (d3dFailed(d.setLightState(D3DLIGHTSTATE_MATERIAL, 0), __LINE__)) return false;
    if (d3dFailed(d.setRenderState(D3DRENDERSTATE_FOGENABLE, 0), __LINE__)) return false;
    if (d3dFailed(d.setLightState(D3DLIGHTSTATE_FOGSTART, floatBits(100.0f)), __LINE__)) return false;
    // Leaves a scene open for drawing. The check avoids a second beginScene, which Direct3D
    // rejects inside a scene.
    if (!d.inScene() && d3dFailed(d.beginScene(), __LINE__)) return false;
    return true;
}

// Takes edges, not a size, and refuses a rectangle that leaves the surface. Only view1 is changed.
// The stored rectangle and scales are updated after the device has accepted the new values, so a
// failure leaves the old ones in force.
bool CLDevice::setViewport(int left, int top, int right, int bottom) {
    if (left < 0 || top < 0 || right > surfaceWidth || bottom > surfaceHeight) {
        logError(theErrorLog(), kSource, __LINE__, "Invalid viewport rectangle.");
        return false;
    }
    if (!view1) return false;
    d3d::ViewportDesc vd;
    vd.x = left, vd.y = top, vd.width = right - left, vd.height = bottom - top;
    vd.scaleX = vd.scaleY = float(vd.width) / 2.0f;
    vd.maxX = vd.maxY = 1.0f;
    if (d3dFailed(view1->setViewport(vd), __LINE__)) return false;
    viewportRect[0] = left, viewportRect[1] = top, viewportRect[2] = right, viewportRect[3] = bottom;
    // Multiplying by pi / 360 turns the full angle in degrees into half the angle in radians. For
    // 640 pixels and 90 degrees this is 640 / tan(45) = 640.
    projectionScale = float(vd.width) / std::tan(fieldOfView * kPi / 360.0f);
    screenScale = float(vd.width) / 640.0f;
    return true;
}

// Gives left, top, right and bottom as last accepted, not a width and height.
bool CLDevice::getViewport(int rect[4]) const {
    for (int i = 0; i < 4; ++i) rect[i] = viewportRect[i];
    return true;
}

// Recomputes both scales from the current viewport width, with the same formula as setViewport.
// The angle must lie between 0 and 180, both excluded, since the tangent of half of it is a
// divisor.
void CLDevice::setFov(float degrees) {
    fieldOfView = degrees;
    const float w = float(viewportRect[2] - viewportRect[0]);
    projectionScale = w / std::tan(degrees * kPi / 360.0f);
    screenScale = w / 640.0f;
}

// The far distance comes first. The two must differ, as their difference is a divisor; far 100 and
// near 20 give a depthScale of 1.25.
void CLDevice::setNearFar(float far, float near) {
    farPlane = far;
    nearPlane = near;
    depthScale = far / (far - near);
}

// Records the fog settings even without a device, so they are there for whoever reads the options
// later. Results of the device calls are not checked.
void CLDevice::setFog(bool enable, int mode, uint32_t colour, float divisor, float start, float far) {
    RenderOptions& o = options ? *options : theRenderOptions;
    o.fogStart = start;
    // The divisor brings the end of the fog closer than far: 1000 with a divisor of 4 ends it at
    // 250. It must not be zero.
    o.fogEnd = far / divisor;
    o.fogEndDivisor = divisor;
    o.fogColour = colour;
    if (!d3dDevice) return;
    d3dDevice->setRenderState(d3d::D3DRENDERSTATE_FOGENABLE, enable ? 1 : 0);
    d3dDevice->setLightState(d3d::D3DLIGHTSTATE_FOGMODE, uint32_t(mode));
    d3dDevice->setRenderState(d3d::D3DRENDERSTATE_FOGCOLOR, colour & 0xFFFFFF);
    // While fog is off the range is not sent, so turning it on elsewhere uses whatever range the
    // device last received.
    if (enable) {
        d3dDevice->setLightState(d3d::D3DLIGHTSTATE_FOGSTART, floatBits(start));
        d3dDevice->setLightState(d3d::D3DLIGHTSTATE_FOGEND, floatBits(o.fogEnd));
    }
}

// Stores the colour before looking for a device, so a false return without one still leaves the
// new colour in the options.
bool CLDevice::setFogColour(uint32_t colour) {
    RenderOptions& o = options ? *options : theRenderOptions;
    o.fogColour = colour;
    if (o.monochrome) {
        const int r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
        // In monochrome the average of the channels goes into the green byte alone: 0xFF306090
        // averages 96 and becomes 0xFF006000.
        const int grey = int(float(r + g + b) * 0.33333334f);
        o.fogColour = (colour & 0xFF000000u) | (uint32_t(grey & 0xFF) << 8);
    }
    if (!d3dDevice) return false;
    return !d3dFailed(d3dDevice->setRenderState(d3d::D3DRENDERSTATE_FOGCOLOR, o.fogColour & 0xFFFFFF), __LINE__);
}

// Mind the order of the arguments: z comes before y, while the direction is built as x, y, z.
bool CLDevice::setLight(float x, float z, float y, int red, int green, int blue) {
    if (!light || !d3dDevice) return false;
    // Starts from the current description so that the attenuation values from setupDevice survive.
    d3d::LightDesc ld = light->desc();
    ld.type = d3d::D3DLIGHT_DIRECTIONAL;
    ld.colour = d3d::Colour{float(red) / 255.0f, float(green) / 255.0f, float(blue) / 255.0f, 0};
    ld.direction = d3d::Vec3f{x, y, z};
    if (d3dFailed(light->setLight(ld), __LINE__)) return false;
    sunVector[0] = -x, sunVector[1] = y, sunVector[2] = -z;
    lightColour = argb(0xFF, red, green, blue);
    // Ambient light follows the directional light at 45 percent, cut to whole numbers: a channel
    // of 255 gives 114.
    const uint32_t ambient = argb(0xFF, int(0.45f * float(red)), int(0.45f * float(green)), int(0.45f * float(blue)));
    return !d3dFailed(d3dDevice->setLightState(d3d::D3DLIGHTSTATE_AMBIENT, ambient), __LINE__);
}

// Reduces the requested options to what the device can do, stores them, then sends them. Without a
// device the stored options are the whole result and it returns true. testFogAlpha has to have run
// before, because fog is dropped while profile.fogAlpha is 0.
bool CLDevice::applyRenderOptions(const RenderOptions& in) {
    RenderOptions o = in;
    if (!profile.fogAlpha) o.fog = 0;
    if (!profile.trilinear) o.trilinearFilter = 0;
    if (!profile.alphaModulation) o.terrainBlend = 0;
    // Object lights are off on a processor with the streaming SIMD extensions unless the
    // cheat switch is set (kept as the settings have always behaved).
    if (profile.katmaiCPU == 1 && !cheatKatmai) o.objectLights = 0;
    o.objectDetailLevel = std::clamp(o.objectDetailLevel, 0, 3);
    o.effectsDetailLevel = std::clamp(o.effectsDetailLevel, 0, 3);
    o.coverDetailLevel = std::clamp(o.coverDetailLevel, 0, 3);
    // This local name hides the member target, the render surface, for the rest of the method.
    RenderOptions& target = options ? *options : theRenderOptions;
    // Must come before applyObjectDetail and setTextureFiltering, which read the stored options
    // and not the local copy.
    target = o;
    applyObjectDetail();
    if (!d3dDevice) return true;
    using namespace plat::d3d;
    if (d3dFailed(d3dDevice->setRenderState(D3DRENDERSTATE_SHADEMODE, o.gouraudShading ? D3DSHADE_GOURAUD : D3DSHADE_FLAT), __LINE__)) return false;
    if (d3dFailed(d3dDevice->setRenderState(D3DRENDERSTATE_SPECULARENABLE, o.specular), __LINE__)) return false;
    if (d3dFailed(d3dDevice->setRenderState(D3DRENDERSTATE_DITHERENABLE, o.dithering), __LINE__)) return false;
    if (d3dFailed(d3dDevice->setRenderState(D3DRENDERSTATE_FILLMODE, o.wireframe ? D3DFILL_WIREFRAME : D3DFILL_SOLID), __LINE__)) return false;
    if (!setTextureFiltering(0)) return false;
    if (d3dFailed(d3dDevice->setRenderState(D3DRENDERSTATE_ZWRITEENABLE, o.zBuffer), __LINE__)) return false;
    if (d3dFailed(d3dDevice->setRenderState(D3DRENDERSTATE_ZENABLE, o.zBuffer), __LINE__)) return false;
    // These two states were sent directly, so the cache behind setZStates has to follow or it
    // would skip changes that are needed.
    zWriteState = zEnableState = o.zBuffer != 0;
    if (d3dFailed(d3dDevice->setRenderState(D3DRENDERSTATE_FOGENABLE, o.fog), __LINE__)) return false;
    if (d3dFailed(d3dDevice->setLightState(D3DLIGHTSTATE_FOGMODE, o.fog ? D3DFOG_LINEAR : D3DFOG_NONE), __LINE__)) return false;
    return true;
}

// Maps the detail level to two size thresholds, which shrink as the level rises: level 2 gives 45
// and 70. The clamp protects the table index if the options were changed without
// applyRenderOptions.
void CLDevice::applyObjectDetail() {
    const RenderOptions& o = options ? *options : theRenderOptions;
    static const int sizes[4][2] = {{15000, 15000}, {65, 110}, {45, 70}, {25, 40}};
    const int level = std::clamp(o.objectDetailLevel, 0, 3);
    lodNearSize = sizes[level][0];
    lodFarSize = sizes[level][1];
}

// Mode 0 uses mipmaps whenever the device has them, mode 1 only if farMipmaps is also set, and
// other modes never do. The choice goes to both stages in dual texture mode, otherwise to the
// single pair of render states.
bool CLDevice::setTextureFiltering(int mode) {
    if (!d3dDevice) return false;
    using namespace plat::d3d;
    const RenderOptions& o = options ? *options : theRenderOptions;
    // Mode 1 shifts the choice of mipmap one level towards the more detailed image.
    if (d3dFailed(d3dDevice->setRenderState(D3DRENDERSTATE_MIPMAPLODBIAS, floatBits(mode == 1 ? -1.0f : 0.0f)), __LINE__))
        return false;
    const bool used = profile.mipmaps && (mode == 0 || (mode == 1 && o.farMipmaps));
    if (profile.dualTexture) {
        for (uint32_t stage = 0; stage < 2; ++stage) {
            const uint32_t mip = used ? (o.trilinearFilter ? D3DTFP_LINEAR : D3DTFP_POINT) : D3DTFP_NONE;
            if (d3dFailed(d3dDevice->setTextureStageState(stage, D3DTSS_MIPFILTER, mip), __LINE__)) return false;
            if (d3dFailed(d3dDevice->setTextureStageState(stage, D3DTSS_MAGFILTER, o.bilinearFilter ? D3DTFG_LINEAR : D3DTFG_POINT), __LINE__)) return false;
            if (d3dFailed(d3dDevice->setTextureStageState(stage, D3DTSS_MINFILTER, o.bilinearFilter ? D3DTFN_LINEAR : D3DTFN_POINT), __LINE__)) return false;
        }
        return true;
    }
    uint32_t filter;
    // Trilinear needs bilinear as well; without it the choice falls back to MIPNEAREST, the same
    // as with trilinear off.
    if (o.trilinearFilter && used) filter = o.bilinearFilter ? D3DFILTER_LINEARMIPLINEAR : D3DFILTER_MIPNEAREST;
    else if (used) filter = o.bilinearFilter ? D3DFILTER_MIPLINEAR : D3DFILTER_MIPNEAREST;
    else filter = o.bilinearFilter ? D3DFILTER_LINEAR : D3DFILTER_NEAREST;
    if (d3dFailed(d3dDevice->setRenderState(D3DRENDERSTATE_TEXTUREMAG, filter), __LINE__)) return false;
    return !d3dFailed(d3dDevice->setRenderState(D3DRENDERSTATE_TEXTUREMIN, filter), __LINE__);
}

// A false return means that nothing had to change, not that something failed. The cache changes
// even without a device, which is why setInitialRenderStates forces the state through again on a
// new one.
bool CLDevice::setTextureWrap(bool on) {
    if (on == textureWrapState) return false;
    textureWrapState = on;
    if (!d3dDevice) return true;
    const uint32_t v = on ? d3d::D3DTADDRESS_WRAP : d3d::D3DTADDRESS_CLAMP;
    if (profile.dualTexture) d3dDevice->setTextureStageState(0, d3d::D3DTSS_ADDRESS, v);
    else d3dDevice->setRenderState(d3d::D3DRENDERSTATE_TEXTUREADDRESS, v);
    return true;
}

// Returns the raw Direct3D result, so success is D3D_OK, which is zero, unlike the bool setters
// around it. The state is not cached and each call reaches the device.
int32_t CLDevice::setAlphaBlend(bool on) {
    if (!d3dDevice) return surf::D3DERR_INVALID_DEVICE;
    return d3dDevice->setRenderState(d3d::D3DRENDERSTATE_ALPHABLENDENABLE, on ? 1 : 0);
}

// Returns false when a surface was lost, even if restoring it works, because restoring brings back
// the memory but not the picture. At most one surface is handled per call, so a lost depth buffer
// may need a second one.
bool CLDevice::checkSurfaces() {
    if (target && target->isLost()) {
        logError(theErrorLog(), kSource, __LINE__, "Device surface lost");
        target->restore();
        return false;
    }
    if (zBuffer && zBuffer->isLost()) {
        logError(theErrorLog(), kSource, __LINE__, "Zbuffer lost");
        zBuffer->restore();
        return false;
    }
    return true;
}

// Limits the clear to the current viewport rectangle, so the rest of the surface stays as it is.
bool CLDevice::clearViewportWith(uint32_t flags) {
    if (!view1) return false;
    const std::vector<plat::ui::Rect> rect{{viewportRect[0], viewportRect[1], viewportRect[2], viewportRect[3]}};
    return !d3dFailed(view1->clear(&rect, flags), __LINE__);
}

// Depth is cleared every time, colour only when clearTarget is set.
bool CLDevice::clearViewport() { return clearViewportWith(d3d::D3DCLEAR_ZBUFFER | (clearTarget ? d3d::D3DCLEAR_TARGET : 0)); }

// Between the slices of a frame: what the far slice drew stays, whatever clearTarget says.
bool CLDevice::clearDepth() { return clearViewportWith(d3d::D3DCLEAR_ZBUFFER); }

// Ending the scene submits what has been drawn so far, which must happen before a surface is read
// back or flipped. A new scene is opened at once so that callers can go on drawing; failures are
// only logged.
void CLDevice::flushScene() {
    if (!d3dDevice) return;
    if (d3dDevice->inScene()) d3dFailed(d3dDevice->endScene(), __LINE__);
    d3dFailed(d3dDevice->beginScene(), __LINE__);
}

void CLDevice::setTime(uint32_t time) {
    // Unsigned subtraction survives a wrap of the millisecond counter: from 0xFFFFFFF0 to 0x10 is
    // 32 ms, or 0.032 seconds.
    frameSeconds = float(time - lastFrameTime) * 0.001f;
    // A clock that steps back wraps to a huge difference; that, like a pause over 200 seconds, is
    // replaced by one millisecond.
    if (frameSeconds > 200.0f) frameSeconds = 0.001f;
    lastFrameTime = time;
}

bool CLDevice::getSystemProfile(SystemProfile& out) const {
    // Until createDevice has succeeded, out is left untouched.
    if (!deviceLoaded) return false;
    out = profile;
    return true;
}

// Sends only the states that differ from the cache. That holds as long as other code that sends
// ZENABLE or ZWRITEENABLE updates the two flags as well.
void CLDevice::setZStates(bool enable, bool write) {
    if (!d3dDevice) return;
    if (enable != zEnableState) {
        d3dDevice->setRenderState(d3d::D3DRENDERSTATE_ZENABLE, enable ? 1 : 0);
        zEnableState = enable;
    }
    if (write != zWriteState) {
        d3dDevice->setRenderState(d3d::D3DRENDERSTATE_ZWRITEENABLE, write ? 1 : 0);
        zWriteState = write;
    }
}

// Covers stage 0 only and compares by address. Passing null unbinds the texture, which the tests
// use to draw plain colours.
void CLDevice::bindTexture(d3d::Texture* t) {
    if (!d3dDevice || t == currentTexture) return;
    d3dDevice->setTexture(0, t);
    currentTexture = t;
}

// --- Device test and system profile ----------------------------------------------------------

bool CLDevice::drawTL(d3d::PrimitiveType type, const d3d::TLVertex* v, int count) {
    // Draws vertices already in screen coordinates. The callers check d3dDevice beforehand, as it
    // is not tested here.
    const int32_t r = d3dDevice->drawPrimitive(type, d3d::D3DFVF_TLVERTEX, v, uint32_t(count), 0);
    if (r == surf::D3D_OK) return true;
    logDirect3DError(r, kTestSource, __LINE__);
    return false;
}

namespace {
// Corners run top left, top right, bottom right, bottom left, so the four can be drawn as a
// triangle fan; c0 to c3 follow the same order. The alpha byte of the specular colour is the fog
// factor, and 0xFF means no fog.
void square(d3d::TLVertex* v, float x0, float y0, float x1, float y1, float z, float rhw, uint32_t c0, uint32_t c1,
            uint32_t c2, uint32_t c3) {
    const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1}, us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
    const uint32_t cs[4] = {c0, c1, c2, c3};
    for (int i = 0; i < 4; ++i) v[i] = d3d::TLVertex{xs[i], ys[i], z, rhw, cs[i], 0xFF000000u, us[i], vs[i]};
}
}  // namespace

bool CLDevice::testFogAlpha() {
    if (!d3dDevice || !view1) return false;
    if (view1->clear(nullptr, d3d::D3DCLEAR_TARGET | d3d::D3DCLEAR_ZBUFFER) != surf::D3D_OK) return false;
    d3d::TLVertex v[4];
    // The depth fits a point at twice the near distance: depthScale * (1 - near / (2 * near)) is
    // half of depthScale, and rhw is one over that distance.
    square(v, 0, 0, 200, 200, depthScale * 0.5f, 1.0f / (2.0f * nearPlane), 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF);
    for (auto& p : v) p.specular = 0xFF000000;
    setZStates(false, false);
    bindTexture(nullptr);
    if (!drawTL(d3d::D3DPT_TRIANGLEFAN, v, 4)) return false;
    flushScene();
    // The value is read so that drawing has finished; it is not judged.
    readBackValue(target.get(), 0, 0);
    view1->clear(nullptr, d3d::D3DCLEAR_TARGET | d3d::D3DCLEAR_ZBUFFER);
    // Reaching this line means the first clear and the draw succeeded, which is all that the fog
    // support flag records.
    profile.fogAlpha = 1;
    return true;
}

// Finds out whether the device interpolates vertex alpha, by drawing a white square that fades in
// from left to right over a cleared background. It relies on the blending and shading states from
// setInitialRenderStates.
bool CLDevice::testAlphaGouraud() {
    if (!d3dDevice || !view1) return false;
    view1->clear(nullptr, d3d::D3DCLEAR_TARGET | d3d::D3DCLEAR_ZBUFFER);
    d3d::TLVertex v[4];
    square(v, 0, 0, 200, 200, 0.5f, 1.0f / (2.0f * nearPlane), 0x00FFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0x00FFFFFF);
    setZStates(false, false);
    bindTexture(nullptr);
    if (!drawTL(d3d::D3DPT_TRIANGLEFAN, v, 4)) return false;
    flushScene();
    // Along the top row alpha should be about 6 at x = 5 and about 249 at x = 195, so the left and
    // right pixels must differ. If the surface cannot be read, all three values are 0 and the test
    // fails.
    const uint32_t a = readBackValue(target.get(), 5, 0), b = readBackValue(target.get(), 195, 0),
                   c = readBackValue(target.get(), 194, 0);
    view1->clear(nullptr, d3d::D3DCLEAR_TARGET | d3d::D3DCLEAR_ZBUFFER);
    return a != b && a != c;
}

// Returns the raw pixel in the surface's own format. Errors also give 0, so a caller cannot tell
// them from black.
uint32_t CLDevice::readBackValue(surf::Surface* s, int x, int y) {
    if (!s || x < 0 || y < 0 || x >= s->width() || y >= s->height()) return 0;
    surf::LockInfo li;
    if (s->lock(li, surf::DDLOCK_WAIT | surf::DDLOCK_READONLY) != surf::DD_OK) return 0;
    uint32_t v = 0;
    const uint8_t* row = li.pixels + size_t(y) * li.pitch;
    if (greenBits == 5 || greenBits == 6) {
        uint16_t s16;
        // Copied bytewise because the pixel address is not typed or known to be aligned.
        std::memcpy(&s16, row + size_t(x) * 2, 2);
        v = s16;
    } else {
        std::memcpy(&v, row + size_t(x) * 4, 4);
    }
    if (s->unlock() != surf::DD_OK) return 0;
    return v;
}

// Times a chain of table lookups and returns a figure that grows with speed: on a processor
// outside family 5, 600 ms gives 306600 / 600 = 511.
int CLDevice::measureCpuSpeed() {
    const int constant = plat::sys::cpuInfo().family == 5 ? 204400 : 306600;
    uint8_t table[256];
    for (auto& t : table) t = uint8_t(plat::crt::rand() & 0xFF);
    // Timed in this thread's processor time: a machine measured while something else ran would
    // otherwise keep a low rank, and its lower detail, in tgen.ini for good.
    // A virtual clock does not move while the probe runs, so its length changes nothing there.
    const int steps = plat::time::virtualClock() ? 1000 : 100000000;
    const uint32_t start = plat::time::threadCpuMs();
    volatile uint32_t sink = 0;
    uint32_t index = 0;
    // Each lookup depends on the one before, so the processor cannot overlap them. The entries are
    // bytes, which keeps the index inside the 256 entries.
    for (int i = 0; i < steps; ++i) index = table[index];
    sink = index;
    // A byte can never exceed 300. The volatile value and this test make the result count as used,
    // so the loop cannot be optimised away.
    if (sink > 300) return 0;
    // The divisor is at least 1, since a short run may measure 0 ms.
    return constant / int(std::max<uint32_t>(1, plat::time::threadCpuMs() - start));
}

bool CLDevice::hasKatmaiCpu() { return plat::sys::cpuInfo().sse; }

// Times the drawing of 3000 textured squares: 20 batches of 150, each square two triangles of six
// vertices in total. Returns 0 for a software device or when a draw fails; a higher figure is
// faster.
int CLDevice::measureRasterSpeed(d3d::Texture* texture) {
    if (!profile.hardwareAccelerated || !d3dDevice) return 0;
    setZStates(false, false);
    bindTexture(texture);
    std::vector<d3d::TLVertex> v;
    v.reserve(900);
    const float rhw = 1.0f / (2.0f * nearPlane);
    for (int i = 0; i < 150; ++i) {
        // Each square sits a tenth of a pixel further along, so the last is 14.9 pixels away from
        // the first and nearly all of them overlap.
        const float o = 0.1f * float(i);
        const d3d::TLVertex a{o, o, 0.5f, rhw, 0xFFC8C8C8, 0xFF000000, 0, 0};
        const d3d::TLVertex b{200 + o, o, 0.5f, rhw, 0xFFC8C8C8, 0xFF000000, 1, 0};
        const d3d::TLVertex c{200 + o, 200 + o, 0.5f, rhw, 0xFFC8C8C8, 0xFF000000, 1, 1};
        const d3d::TLVertex d{o, 200 + o, 0.5f, rhw, 0xFFC8C8C8, 0xFF000000, 0, 1};
        v.insert(v.end(), {a, b, c, a, c, d});
    }
    const uint32_t start = plat::time::tickMs();
    for (int i = 0; i < 20; ++i)
        if (!drawTL(d3d::D3DPT_TRIANGLELIST, v.data(), int(v.size()))) return 0;
    flushScene();
    // Locking the surface waits for the drawing to finish; without it the clock would measure
    // little more than queueing the calls.
    readBackValue(target.get(), 0, 0);
    // A run of 500 ms gives 1526.
    return 763000 / int(elapsedSince(start));
}

// Checks that drawing still reaches the back buffer after flips. The result goes into
// profile.doNotFlip: 1 if the square read back as black, 0 if it was there or the test could not
// be drawn, and -1 if the surface cannot be flipped.
int CLDevice::testFlip(surf::Surface* primary) {
    if (!d3dDevice || !primary || !target) return 0;
    setZStates(true, true);
    bindTexture(nullptr);
    d3d::TLVertex v[4];
    // Nearly black, yet still non-zero in a five-bit blue channel, where 15 >> 3 is 1, so it can
    // be told from the black fill.
    const uint32_t blue = argb(0xFF, 0, 0, 15);
    square(v, 0, 0, 400, 400, 0.5f, 1.0f / (2.0f * nearPlane), blue, blue, blue, blue);
    const plat::ui::Rect screen{0, 0, 640, 480};
    uint32_t value = 0;
    int result = 0;
    for (int round = 0; round < 5; ++round) {
        target->blt(&screen, nullptr, nullptr, surf::DDBLT_COLORFILL | surf::DDBLT_WAIT, 0);
        // Depth testing is on here, so the old depth must go or the square at the same depth would
        // fail the LESS comparison in the next round.
        view1->clear(nullptr, d3d::D3DCLEAR_ZBUFFER);
        if (!drawTL(d3d::D3DPT_TRIANGLEFAN, v, 4)) return 0;
        flushScene();
        value = readBackValue(target.get(), 180, 0);
        // The black fill is still there, so the square did not arrive; no further flips are
        // needed.
        if (value == 0) break;
        int32_t r;
        do r = primary->flip(target.get(), surf::DDFLIP_WAIT);
        while (r == surf::DDERR_WASSTILLDRAWING);
        if (r == surf::DDERR_NOTFLIPPABLE) {
            result = -1;
            break;
        }
        if (r != surf::DD_OK) logDirectDrawError(r, kTestSource, __LINE__);
    }
    target->blt(&screen, nullptr, nullptr, surf::DDBLT_COLORFILL | surf::DDBLT_WAIT, 0);
    primary->blt(&screen, nullptr, nullptr, surf::DDBLT_COLORFILL | surf::DDBLT_WAIT, 0);
    // The test's flips put its square on the window: give the window back to its own drawing,
    // or a first start shows the square instead of the shell.
    if (primary->owner()) primary->owner()->flipToGDISurface();
    if (result == -1) return -1;
    return value == 0 ? 1 : 0;
}

// Adds up capability words of the chosen driver, wrapping at 32 bits. A driver that reports other
// capabilities normally changes the sum, which makes buildSystemProfile measure again.
uint32_t CLDevice::deviceChecksum() const {
    const d3d::DeviceDesc& d = chosenDevice.hw.colorModel ? chosenDevice.hw : chosenDevice.sw;
    uint32_t sum = 0;
    for (uint32_t w : {d.flags, d.devCaps, d.triCaps.miscCaps, d.triCaps.rasterCaps, d.triCaps.alphaCmpCaps,
                       d.triCaps.textureCaps, d.stencilCaps, d.textureOpCaps})
        sum += w;
    return sum;
}

// Fills in the profile after createDevice. Stored timings are used when they still belong to this
// device; otherwise everything is measured and written back. measuredThisRun tells which of the
// two happened.
bool CLDevice::buildSystemProfile(surf::Surface* primary, d3d::Texture* testTexture) {
    const char* file = settingsFile.c_str();
    // The defaults -1 and 999999 mark entries that are missing from the settings file.
    const int storedAgp = int(plat::ini::getInt("SystemProfile", "DeviceHasAGP", -1, file));
    const uint32_t storedFlags = plat::ini::getInt("SystemProfile", "DeviceFlags", 999999, file);
    const int storedFlip = int(plat::ini::getInt("SystemProfile", "DoNotFlip", -1, file));
    const int storedCpu = int(plat::ini::getInt("SystemProfile", "CPUSpeed", -1, file));
    const int storedRaster = int(plat::ini::getInt("SystemProfile", "RasterSpeed", -1, file));
    cheatKatmai = plat::ini::getInt("Cheat", "Katmamamya", 0, file) == 1;
    profile.katmaiCPU = (hasKatmaiCpu() || cheatKatmai) ? 1 : 0;
    profile.systemMemoryMB = int32_t(std::min<int64_t>(plat::sys::physicalMemoryMB(), 0x7FFFFFFF));
    // Runs on every start, even when the stored timings are valid, because its outcome is not kept
    // in the file. alphaNotInterpolated carries it over to later device creations.
    if (!testAlphaGouraud()) {
        alphaNotInterpolated = true;
        logInfo(theErrorLog(), kSource, __LINE__, "Device does not SupportAlphaGouraudBlend.");
        if (profile.trilinear) {
            logInfo(theErrorLog(), kSource, __LINE__, "Assume device does not SupportTrilinear.");
            profile.trilinear = 0;
        }
        profile.alphaModulation = 0;
    }
    const uint32_t checksum = deviceChecksum();
    // One missing value, a change in AGP or another checksum rejects the whole stored set, so old
    // and new measurements are never mixed.
    const bool valid = storedAgp != -1 && storedAgp == profile.deviceHasAGP && storedFlags != 999999 &&
                       storedFlags == checksum && storedFlip != -1 && storedCpu != -1 && storedRaster != -1;
    if (valid) {
        profile.rasterSpeed = storedRaster;
        profile.cpuSpeed = storedCpu;
        // The processor counts twice as much as drawing: raster 1500 and processor 1000 give (1500
        // + 2000) / 2 = 1750.
        profile.generalRank = (profile.rasterSpeed + 2 * profile.cpuSpeed) / 2;
        profile.doNotFlip = storedFlip == 1 ? 1 : 0;
        measuredThisRun = false;
        return true;
    }
    profile.rasterSpeed = measureRasterSpeed(testTexture);
    // The better of two runs is kept, since disturbance can only make a run slower.
    profile.cpuSpeed = std::max(measureCpuSpeed(), measureCpuSpeed());
    profile.doNotFlip = testFlip(primary);
    profile.generalRank = (profile.rasterSpeed + 2 * profile.cpuSpeed) / 2;
    writeSystemProfile(checksum);
    measuredThisRun = true;
    return true;
}

// Stores the measurements under the keys that buildSystemProfile reads. KatmaiCPU, SystemMemoryMB
// and GeneralRank are written as well, but are worked out anew on each start.
void CLDevice::writeSystemProfile(uint32_t checksum) {
    const char* file = settingsFile.c_str();
    auto put = [file](const char* key, long long value) {
        const std::string text = std::to_string(value);
        plat::ini::writeString("SystemProfile", key, text.c_str(), file);
    };
    put("DeviceHasAGP", profile.deviceHasAGP);
    // Written as a signed number, so a sum of 0xFFFFFFFF appears in the file as -1.
    put("DeviceFlags", int32_t(checksum));
    put("CPUSpeed", profile.cpuSpeed);
    put("KatmaiCPU", profile.katmaiCPU);
    put("SystemMemoryMB", profile.systemMemoryMB);
    put("RasterSpeed", profile.rasterSpeed);
    put("GeneralRank", profile.generalRank);
    // An undecided flip test is not recorded; a file without this key counts as incomplete, so the
    // next start measures again.
    if (profile.doNotFlip != -1) put("DoNotFlip", profile.doNotFlip);
}
