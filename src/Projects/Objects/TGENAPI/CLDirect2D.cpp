/*
 * Opens a DirectDraw device, lists the full-screen modes it can hold, creates the primary surface
 * and back buffer, and presents frames from one to the other. The calls build on each other:
 * chooseDevice creates the DirectDraw object, init needs it and fills the mode table, and
 * setDisplayMode needs init and creates the surfaces that flip presents. The recorded size, depth
 * and full-screen state let isSwitchNeeded tell whether a request changes anything. After release
 * a device has to be chosen again before init. Setup failures are logged and returned as false,
 * while a failed flip or blit is only logged.
 */
#include "Projects/Objects/TGENAPI/CLDirect2D.h"

#include <algorithm>

#include "Projects/Objects/TGENAPI/ErrorLog.h"
#include "platform/video/d3d.h"

namespace surf = plat::surf;
namespace ui = plat::ui;

namespace {
constexpr const char* kSource = "Projects/Objects/TGENAPI/Direct2D";
constexpr uint32_t kKeptFree = 2097152;  // video memory a mode must leave free
}  // namespace

CLDirect2D::CLDirect2D() = default;
// When init never succeeded, release returns at once, and the shared pointers drop whatever
// chooseDevice opened.
CLDirect2D::~CLDirect2D() { release(); }

// Rebuilds the device list on each call, then opens one entry. _chosen is set only after the last
// check passed, because init relies on it.
bool CLDirect2D::chooseDevice(int index) {
    _devices.clear();
    // Copying stops at the first entry the list refuses; the devices added before it can still be
    // chosen.
    for (const surf::DeviceInfo& d : surf::DirectDraw::enumerate(surf::DDENUM_ATTACHEDSECONDARYDEVICES |
                                                                 surf::DDENUM_DETACHEDSECONDARYDEVICES |
                                                                 surf::DDENUM_NONDISPLAYDEVICES))
        if (!_devices.add(d)) break;
    if (_devices.count == 0) {
        logError(theErrorLog(), kSource, __LINE__, "Cannot chooseDevice: DirectDrawEnumerate failed.");
        return false;
    }
    if (index < 0 || index >= _devices.count) {
        // A bad index is logged but not fatal: index 3 with two devices listed opens device 0.
        logError(theErrorLog(), kSource, __LINE__, "DeviceDetect is wrong. chooseDevice loading default device.");
        index = 0;
    }
    const DisplayDeviceEntry& e = _devices.devices[index];
    int32_t r = surf::DD_OK;
    // A null GUID asks DirectDraw for the primary display driver.
    _dd = surf::DirectDraw::create(e.hasGuid ? &e.guid : nullptr, r);
    if (!_dd) {
        logError(theErrorLog(), kSource, __LINE__, "Cannot chooseDevice: DirectDrawCreate failed.");
        return false;
    }
    if (_dd->queryNewerInterface() != surf::DD_OK) {
        logError(theErrorLog(), kSource, __LINE__, "Cannot chooseDevice: DirectX 6 not installed.");
        // Dropping the object here keeps init from going on with a device that lacks the newer
        // interface.
        _dd.reset();
        return false;
    }
    // Hardware that is not shared with GDI carries no desktop. The GUID test keeps the default
    // device, which is opened with a null GUID, from being taken for such a card.
    _addInCard = !(_dd->caps() & surf::DDCAPS_GDI) && e.hasGuid;
    _chosen = true;
    return true;
}

bool CLDirect2D::init(ui::Handle window, bool manageWindowStyle) {
    if (_initialised) {
        logError(theErrorLog(), kSource, __LINE__, "CLDirect2D class already initialized");
        return false;
    }
    // Both are tested because a second chooseDevice that fails leaves _chosen set from the first
    // one while _dd is empty.
    if (!_chosen || !_dd) {
        logError(theErrorLog(), kSource, __LINE__, "CLDirect2D cannot init - choose device first");
        return false;
    }
    const surf::DeviceIdentifier id = _dd->deviceIdentifier();
    logInfo(theErrorLog(), kSource, __LINE__, "Driver \"%s\", version %d.%d.%d.%04d", id.description.c_str(),
            id.version[0], id.version[1], id.version[2], id.version[3]);
    _window = window;
    _manageStyle = manageWindowStyle;
    const ui::Rect wr = ui::getWindowRect(window), cr = ui::getClientRect(window);
    _frameWidth = wr.width() - cr.width();
    _frameHeight = wr.height() - cr.height();
    if (!enumerateModes()) return false;
    // The card shows its own picture, so the normal display is held by a second DirectDraw object
    // on the default driver, in exclusive mode at 800x600x16. release gives that display back
    // through the same object.
    if (_addInCard) {
        int32_t r = surf::DD_OK;
        _desktopDd = surf::DirectDraw::create(nullptr, r);
        if (!_desktopDd) {
            logDirectDrawError(r, kSource, __LINE__);
            return false;
        }
        r = _desktopDd->setCooperativeLevel(window, surf::DDSCL_FULLSCREEN | surf::DDSCL_EXCLUSIVE);
        if (r != surf::DD_OK) {
            logDirectDrawError(r, kSource, __LINE__);
            return false;
        }
        ui::setStyle(window, (ui::getStyle(window) | ui::WS_POPUP) & ~(ui::WS_CAPTION | ui::WS_THICKFRAME | ui::WS_MINIMIZEBOX));
        r = _desktopDd->setDisplayMode(800, 600, 16);
        if (r != surf::DD_OK) {
            logDirectDrawError(r, kSource, __LINE__);
            return false;
        }
    }
    // Zero matches no real mode, so the first isSwitchNeeded call after init asks for a switch.
    _width = _height = _bpp = 0;
    _fullScreen = false;
    _initialised = true;
    return true;
}

// Works in three steps: the first hardware 3D device gives the bit depths it can render to, the
// video memory is totalled, and then each display mode is tested against both.
bool CLDirect2D::enumerateModes() {
    int32_t r = surf::D3D_OK;
    auto d3d = plat::d3d::Direct3D::fromDirectDraw(_dd, r);
    if (!d3d) {
        logDirect3DError(r, kSource, __LINE__);
        return false;
    }
    _hardwareDepthMask = 0;
    bool hardware = false;
    d3d->enumDevices([&](const surf::Guid&, const std::string&, const std::string&, const plat::d3d::DeviceDesc& hw,
                         const plat::d3d::DeviceDesc&) {
        // A nonzero colour model marks a hardware device. The enumeration runs on, but the flag
        // makes the first match keep its depth mask.
        if (hw.colorModel != 0 && !hardware) {
            hardware = true;
            _hardwareDepthMask = hw.renderBitDepth;
        }
        return true;
    });
    // Not fatal: the mask stays 0, the 16, 24 and 32 bit modes are then skipped below, and the
    // table ends up with the 640x480x16 fallback.
    if (!hardware) logError(theErrorLog(), kSource, __LINE__, "Device has no hardware support.");

    uint32_t total = 0, free = 0;
    _dd->availableVidMem(surf::DDSCAPS_LOCALVIDMEM | surf::DDSCAPS_VIDEOMEMORY, total, free);
    uint64_t sum = total;
    // DirectDraw's total leaves out the memory of the visible desktop, so it is added back:
    // 1024x768 at 32 bits adds 3145728 bytes. An add-in card has no desktop to add.
    if (!_addInCard) {
        const ui::Point screen = ui::screenSize();
        sum += uint64_t(screen.x) * uint64_t(screen.y) * uint64_t(ui::desktopDepth() / 8);
    }
    // Capped at the largest int32_t, because the total is logged as an int and freeMemory is
    // stored in 32 signed bits.
    _totalVideoMemory = uint32_t(std::min<uint64_t>(sum, 0x7FFFFFFF));
    logError(theErrorLog(), kSource, __LINE__, "TotalVideoMemory = %d", int(_totalVideoMemory));

    _modeCount = 0;
    _dd->enumDisplayModes([&](const surf::SurfaceDesc& d) {
        // Returning true skips this mode and continues; only a full table ends the enumeration.
        if (!(d.format.flags & surf::DDPF_RGB)) return true;
        const int depth = d.format.bits;
        const uint32_t flag = depth == 16 ? surf::DDBD_16 : depth == 24 ? surf::DDBD_24 : depth == 32 ? surf::DDBD_32 : 0;
        // Other depths have flag 0 and pass here, but 8 and 15 bits both give one whole byte and
        // fall to the next test.
        if (flag && !(_hardwareDepthMask & flag)) return true;
        const int bytes = depth / 8;
        if (bytes < 2 || d.width < 640 || d.height < 480) return true;
        // Two pictures at one byte per pixel more than the mode uses. 640x480x16 needs 2 * 640 *
        // 480 * 3 = 1843200 bytes; with 8388608 in total the limit is 6291456, so it is listed,
        // while 1024x768x32 needs 7864320 and is not.
        const int64_t needed = 2LL * d.width * d.height * (bytes + 1);
        // The subtraction is signed and 64 bits wide, so a total below kKeptFree gives a negative
        // limit and lists nothing instead of wrapping.
        if (needed >= int64_t(_totalVideoMemory) - kKeptFree) return true;
        DisplayMode& m = _modes[_modeCount++];
        m.width = int16_t(d.width);
        m.height = int16_t(d.height);
        m.bpp = int16_t(bytes * 8);
        m.freeMemory = int32_t(int64_t(_totalVideoMemory) - needed);
        return _modeCount < kMaxModes;
    });
    // An add-in card gives up the last mode that passed. If that was its only one, the fallback
    // below replaces it.
    if (_addInCard && _modeCount > 0) --_modeCount;
    if (_modeCount == 0) {
        _modes[0] = DisplayMode{640, 480, 16, 0};
        _modeCount = 1;
    }
    return true;
}

// With a null pointer it only counts. A caller that passes an array needs room for the returned
// count, at most kMaxModes entries.
int CLDirect2D::getDisplayModes(DisplayMode* out) const {
    if (out)
        for (int i = 0; i < _modeCount; ++i) out[i] = _modes[i];
    return _modeCount;
}

// Full screen builds a flip chain whose size comes from the display mode, so width and height
// matter only for a window. A window cannot flip the desktop, so it gets a separate back buffer
// and a clipper that keeps blits inside its visible part.
bool CLDirect2D::createSurfaces(int width, int height, bool fullScreen) {
    _primary.reset();
    _backBuffer.reset();
    _clipper.reset();
    int32_t r;
    if (fullScreen) {
        surf::SurfaceDesc d;
        d.caps = surf::DDSCAPS_PRIMARYSURFACE | surf::DDSCAPS_FLIP | surf::DDSCAPS_COMPLEX | surf::DDSCAPS_3DDEVICE;
        d.backBufferCount = 1;
        if ((r = _dd->createSurface(d, _primary)) != surf::DD_OK) {
            logDirectDrawError(r, kSource, __LINE__);
            return false;
        }
        // The back buffer was created together with the primary as one complex surface, so it is
        // fetched rather than created.
        _backBuffer = _primary->attached(surf::DDSCAPS_BACKBUFFER);
        if (!_backBuffer) {
            logDirectDrawError(surf::DDERR_NOTFOUND, kSource, __LINE__);
            return false;
        }
        // The driver may have placed the buffer in system memory; flip reads this flag to choose
        // between flipping and copying.
        _backInVideo = (_backBuffer->desc().caps & surf::DDSCAPS_VIDEOMEMORY) != 0;
        return true;
    }
    surf::SurfaceDesc p;
    p.caps = surf::DDSCAPS_PRIMARYSURFACE;
    if ((r = _dd->createSurface(p, _primary)) != surf::DD_OK) {
        logDirectDrawError(r, kSource, __LINE__);
        return false;
    }
    surf::SurfaceDesc b;
    b.caps = surf::DDSCAPS_OFFSCREENPLAIN | surf::DDSCAPS_3DDEVICE;
    b.width = width;
    b.height = height;
    if ((r = _dd->createSurface(b, _backBuffer)) != surf::DD_OK) {
        logDirectDrawError(r, kSource, __LINE__);
        return false;
    }
    // The chain stops at the first failure, so r holds that step's code for the log.
    if ((r = _dd->createClipper(_clipper)) != surf::DD_OK || (r = _clipper->setWindow(_window)) != surf::DD_OK ||
        (r = _primary->setClipper(_clipper)) != surf::DD_OK) {
        logDirectDrawError(r, kSource, __LINE__);
        return false;
    }
    _backInVideo = false;
    return true;
}

// The new size, depth and screen state are stored only after the surfaces exist.
bool CLDirect2D::setDisplayMode(int width, int height, int bpp, bool fullScreen) {
    if (!_initialised) {
        logError(theErrorLog(), kSource, __LINE__, "CLDirect2D class not initialized");
        return false;
    }
    if (_addInCard && !fullScreen) {
        logError(theErrorLog(), kSource, __LINE__, "DeviceIs3DFX: force FullScreen");
        fullScreen = true;
    }
    int32_t r;
    if (!fullScreen) {
        if (_dd->setCooperativeLevel(_window, surf::DDSCL_NORMAL) != surf::DD_OK) {
            logError(theErrorLog(), kSource, __LINE__, "Global fail detection.");
            return false;
        }
        // Only a switch out of full screen has a display mode to give back; resizing a window
        // skips this.
        if (_fullScreen && (r = _dd->restoreDisplayMode()) != surf::DD_OK) {
            logDirectDrawError(r, kSource, __LINE__);
            return false;
        }
        if (_manageStyle) {
            ui::setStyle(_window, (ui::getStyle(_window) & ~ui::WS_POPUP) | ui::WS_CAPTION | ui::WS_MINIMIZEBOX);
            // The frame of the style just set: a window that started as a popup had none.
            const ui::Rect wr = ui::getWindowRect(_window), cr = ui::getClientRect(_window);
            // The frame is what the window has beyond its client area. If an 806 wide window has
            // an 800 wide client area, the frame is 6, and a request for 640 makes the window 646
            // wide.
            _frameWidth = wr.width() - cr.width();
            _frameHeight = wr.height() - cr.height();
            ui::setPos(_window, nullptr, 0, 0, width + _frameWidth, height + _frameHeight,
                       ui::SWP_NOMOVE | ui::SWP_NOZORDER | ui::SWP_NOACTIVATE | ui::SWP_FRAMECHANGED);
        }
        const ui::Rect client = ui::getClientRect(_window);
        logError(theErrorLog(), kSource, __LINE__, "SetDisplayMode: %dx%dx%d (Windowed)", width, height, bpp);
        if (!createSurfaces(client.width(), client.height(), false)) {
            logError(theErrorLog(), kSource, __LINE__, "Global fail detection.");
            return false;
        }
        // In a window the depth is only recorded for isSwitchNeeded; the desktop keeps its own.
        _width = width, _height = height, _bpp = bpp;
        _fullScreen = false;
        return true;
    }
    bool listed = false;
    for (int i = 0; i < _modeCount; ++i)
        if (_modes[i].width == width && _modes[i].height == height && _modes[i].bpp == bpp) listed = true;
    if (!listed) {
        logError(theErrorLog(), kSource, __LINE__, "WARNING: Full screen resolution (%dx%dx%d) not listed !!!", width,
                 height, bpp);
        // An ordinary device still tries an unlisted mode after the warning. An add-in card takes
        // its first listed mode instead, and that mode is what gets recorded.
        if (_addInCard && _modeCount > 0) width = _modes[0].width, height = _modes[0].height, bpp = _modes[0].bpp;
    }
    // Style and exclusive access are set on entering full screen and kept between full-screen
    // modes. Exclusive access has to come before setDisplayMode, which DirectDraw ties to it.
    if (!_fullScreen) {
        if (_manageStyle && !_addInCard)
            ui::setStyle(_window, (ui::getStyle(_window) | ui::WS_POPUP) & ~(ui::WS_CAPTION | ui::WS_MINIMIZEBOX | ui::WS_THICKFRAME));
        if (_dd->setCooperativeLevel(_window, surf::DDSCL_FULLSCREEN | surf::DDSCL_ALLOWREBOOT | surf::DDSCL_EXCLUSIVE |
                                                  surf::DDSCL_ALLOWMODEX) != surf::DD_OK) {
            logError(theErrorLog(), kSource, __LINE__, "Global fail detection.");
            return false;
        }
    }
    // Testing _fullScreen too makes a window of the same size and depth go through the whole
    // switch. A request for the mode already running leaves the surfaces alone.
    if (width != _width || height != _height || bpp != _bpp || !_fullScreen) {
        logError(theErrorLog(), kSource, __LINE__, "SetDisplayMode: %dx%dx%d (FullScreen)", width, height, bpp);
        if ((r = _dd->setDisplayMode(width, height, bpp)) != surf::DD_OK) {
            logDirectDrawError(r, kSource, __LINE__);
            return false;
        }
        // The window covers the screen in the new mode. The desktop keeps its own mode here, so
        // on a larger desktop the picture stands in the middle of it rather than in a corner.
        const ui::Point desk = ui::screenSize();
        // An 800x600 picture on a 1920x1080 desktop goes to 560, 240; a desktop smaller than the
        // mode gives 0 instead of a negative corner.
        const int x = std::max(0, (desk.x - width) / 2), y = std::max(0, (desk.y - height) / 2);
        ui::setPos(_window, nullptr, x, y, width, height, ui::SWP_NOZORDER | ui::SWP_NOACTIVATE | ui::SWP_FRAMECHANGED);
        if (!createSurfaces(width, height, true)) {
            logError(theErrorLog(), kSource, __LINE__, "Global fail detection.");
            return false;
        }
    }
    _width = width, _height = height, _bpp = bpp;
    _fullScreen = true;
    return true;
}

// Also repairs: lost surfaces get their memory back here, but not their contents, so the answer is
// true whatever mode was asked for.
bool CLDirect2D::isSwitchNeeded(int width, int height, int bpp, bool fullScreen) {
    if (_backBuffer && _backBuffer->isLost()) {
        _primary->restore();
        _backBuffer->restore();
        logInfo(theErrorLog(), kSource, __LINE__, "isSwitchNeeded: _BackBufferSurf lost");
        return true;
    }
    // Missing surfaces count as a needed switch, which makes the same mode be set again after a
    // failed createSurfaces.
    return width != _width || height != _height || bpp != _bpp || fullScreen != _fullScreen || !_primary || !_backBuffer;
}

// Zero or negative rows mean the full height. The row count limits only the copies, since a real
// flip exchanges whole surfaces.
bool CLDirect2D::flip(int rows) {
    if (!_initialised) {
        logError(theErrorLog(), kSource, __LINE__, "CLDirect2D class not initialized");
        return false;
    }
    // Presenting now would cover what GDI has drawn, so the frame is dropped and counted as
    // success.
    if (_gdiMode) return true;
    if (!_primary || !_backBuffer) return true;
    if (rows <= 0) rows = _height;
    const ui::Rect src{0, 0, _width, rows};
    int32_t r;
    if (_fullScreen) {
        // Flipping needs a back buffer in video memory and can be turned off by setDoNotFlip. An
        // add-in card flips in either case.
        if ((_backInVideo && !_doNotFlip) || _addInCard) {
            do r = _primary->flip(nullptr, surf::DDFLIP_WAIT);
            while (r == surf::DDERR_WASSTILLDRAWING);
            if (r != surf::DD_OK) logDirectDrawError(r, kSource, __LINE__);
        } else {
            r = _primary->bltFast(0, 0, _backBuffer.get(), &src, surf::DDBLTFAST_WAIT);
            if (r != surf::DD_OK) logDirectDrawError(r, kSource, __LINE__);
        }
        return true;
    }
    // The primary surface is the whole desktop, so the client corner is looked up again each frame
    // in case the window moved. With the corner at 100, 80, a 640x480 picture fills 100, 80 to
    // 740, 560.
    const ui::Point origin = ui::clientToScreen(_window, ui::Point{0, 0});
    const ui::Rect dst{origin.x, origin.y, origin.x + _width, origin.y + rows};
    r = _primary->blt(&dst, _backBuffer.get(), &src, surf::DDBLT_WAIT);
    if (r != surf::DD_OK) logDirectDrawError(r, kSource, __LINE__);
    return true;
}

void CLDirect2D::setGDIMode(bool on) {
    _gdiMode = on;
    // After flips the visible surface may not be the one GDI draws on; this brings GDI's surface
    // to the front.
    if (on && _dd) _dd->flipToGDISurface();
}

// Restores the display mode while DirectDraw still has exclusive access, then returns to the
// normal level, and drops the DirectDraw objects last because those calls need them. A second call
// does nothing.
void CLDirect2D::release() {
    if (!_initialised) return;
    _primary.reset();
    if (_fullScreen && _dd) {
        _dd->restoreDisplayMode();
        _dd->setCooperativeLevel(_window, surf::DDSCL_NORMAL);
        if (_addInCard && _desktopDd) {
            _desktopDd->restoreDisplayMode();
            _desktopDd->setCooperativeLevel(_window, surf::DDSCL_NORMAL);
        }
    }
    _backBuffer.reset();
    _clipper.reset();
    _desktopDd.reset();
    _dd.reset();
    _chosen = false;
    _initialised = false;
    _width = _height = _bpp = 0;
    _fullScreen = false;
}
