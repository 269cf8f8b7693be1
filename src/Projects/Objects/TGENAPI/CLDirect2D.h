#pragma once
// The screen layer: opens the display device, lists the modes the 3D device can render in,
// switches between windowed and full-screen operation, owns the primary surface and the back
// buffer the 3D device renders into, and presents each finished frame by a flip or a blit.
// A 3D add-in card (a device without a desktop of its own) always runs full screen.
#include <memory>

#include "Projects/Objects/TGENAPI/DisplayDeviceList.h"
#include "Projects/Objects/TGENAPI/DisplayMode.h"
#include "platform/video/surf.h"
#include "platform/video/ui.h"

class CLDirect2D {
public:
    static constexpr int kMaxModes = 20;

    CLDirect2D();
    ~CLDirect2D();
    CLDirect2D(const CLDirect2D&) = delete;
    CLDirect2D& operator=(const CLDirect2D&) = delete;

    bool chooseDevice(int index);
    bool init(plat::ui::Handle window, bool manageWindowStyle);
    bool setDisplayMode(int width, int height, int bpp, bool fullScreen);
    bool isSwitchNeeded(int width, int height, int bpp, bool fullScreen);
    bool flip(int rows);
    void setGDIMode(bool on);
    int getDisplayModes(DisplayMode* out) const;
    void release();

    plat::surf::Surface* primarySurface() const { return _primary.get(); }
    plat::surf::Surface* backBuffer() const { return _backBuffer.get(); }
    std::shared_ptr<plat::surf::Surface> backBufferRef() const { return _backBuffer; }
    std::shared_ptr<plat::surf::DirectDraw> directDraw() const { return _dd; }
    bool isFullScreen() const { return _fullScreen; }
    bool isAddInCard() const { return _addInCard; }
    bool isInitialized() const { return _initialised; }
    void setDoNotFlip(bool on) { _doNotFlip = on; }
    bool doNotFlip() const { return _doNotFlip; }
    bool gdiMode() const { return _gdiMode; }
    uint32_t totalVideoMemory() const { return _totalVideoMemory; }
    const DisplayDeviceList& devices() const { return _devices; }
    int width() const { return _width; }
    int height() const { return _height; }
    int bpp() const { return _bpp; }
    plat::ui::Handle window() const { return _window; }

private:
    bool enumerateModes();
    bool createSurfaces(int width, int height, bool fullScreen);

    DisplayMode _modes[kMaxModes];
    int _modeCount = 0;
    uint32_t _totalVideoMemory = 0;
    uint32_t _hardwareDepthMask = 0;
    DisplayDeviceList _devices;
    bool _chosen = false;
    bool _initialised = false;
    plat::ui::Handle _window = nullptr;
    bool _manageStyle = false;
    std::shared_ptr<plat::surf::Surface> _primary, _backBuffer;
    std::shared_ptr<plat::surf::Clipper> _clipper;
    std::shared_ptr<plat::surf::DirectDraw> _dd, _desktopDd;
    int _width = 0, _height = 0, _bpp = 0;
    bool _fullScreen = false;
    int _frameWidth = 0, _frameHeight = 0;
    bool _backInVideo = false;
    bool _doNotFlip = false;
    bool _addInCard = false;
    bool _gdiMode = false;
};
