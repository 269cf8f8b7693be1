#pragma once
// Display surfaces in the manner the renderer's screen layer expects: one display device,
// display modes, a primary surface, back buffers, off-screen and texture surfaces with
// lock, blit, colour fill and flip. Every surface has CPU pixels; a surface the 3D device
// renders into is also a GPU image, read back on a read lock and uploaded after a write.
// Caps, flag and format numbers keep the platform's published values.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/video/results.h"
#include "platform/video/ui.h"

namespace plat::surf {

// Surface caps.
constexpr uint32_t DDSCAPS_BACKBUFFER = 0x4, DDSCAPS_COMPLEX = 0x8, DDSCAPS_FLIP = 0x10,
                   DDSCAPS_FRONTBUFFER = 0x20, DDSCAPS_OFFSCREENPLAIN = 0x40, DDSCAPS_PRIMARYSURFACE = 0x200,
                   DDSCAPS_SYSTEMMEMORY = 0x800, DDSCAPS_TEXTURE = 0x1000, DDSCAPS_3DDEVICE = 0x2000,
                   DDSCAPS_VIDEOMEMORY = 0x4000, DDSCAPS_ZBUFFER = 0x20000, DDSCAPS_MIPMAP = 0x400000,
                   DDSCAPS_ALLOCONLOAD = 0x4000000, DDSCAPS_LOCALVIDMEM = 0x10000000,
                   DDSCAPS_NONLOCALVIDMEM = 0x20000000;
// Pixel format flags.
constexpr uint32_t DDPF_ALPHAPIXELS = 0x1, DDPF_PALETTEINDEXED4 = 0x8, DDPF_PALETTEINDEXED8 = 0x20, DDPF_RGB = 0x40, DDPF_ZBUFFER = 0x400;
// Device caps.
constexpr uint32_t DDCAPS_GDI = 0x80000;
// Cooperative levels.
constexpr uint32_t DDSCL_FULLSCREEN = 0x1, DDSCL_ALLOWREBOOT = 0x2, DDSCL_NORMAL = 0x8, DDSCL_EXCLUSIVE = 0x10,
                   DDSCL_ALLOWMODEX = 0x40;
// Lock, blit and flip flags.
constexpr uint32_t DDLOCK_WAIT = 0x1, DDLOCK_READONLY = 0x10, DDLOCK_WRITEONLY = 0x20;
constexpr uint32_t DDBLT_COLORFILL = 0x400, DDBLT_KEYSRC = 0x8000, DDBLT_WAIT = 0x1000000;
constexpr uint32_t DDBLTFAST_NOCOLORKEY = 0x0, DDBLTFAST_SRCCOLORKEY = 0x1, DDBLTFAST_WAIT = 0x10;
constexpr uint32_t DDFLIP_WAIT = 0x1;
// Render-depth flags.
constexpr uint32_t DDBD_1 = 0x4000, DDBD_2 = 0x2000, DDBD_4 = 0x1000, DDBD_8 = 0x800, DDBD_16 = 0x400,
                   DDBD_24 = 0x200, DDBD_32 = 0x100;
// Enumeration flags (accepted, all devices are listed anyway).
constexpr uint32_t DDENUM_ATTACHEDSECONDARYDEVICES = 0x1, DDENUM_DETACHEDSECONDARYDEVICES = 0x2,
                   DDENUM_NONDISPLAYDEVICES = 0x4;

struct PixelFormat {
    uint32_t flags = DDPF_RGB;
    int bits = 32;
    uint32_t rMask = 0xFF0000, gMask = 0xFF00, bMask = 0xFF, aMask = 0;
    bool operator==(const PixelFormat&) const = default;
};
PixelFormat format565();
PixelFormat format555();
PixelFormat format1555();
PixelFormat format4444();
PixelFormat formatX888();
PixelFormat formatZ(int bits);
PixelFormat formatPalette8();

// Converts between a format's raw value and 8-bit ARGB (truncating on the way down).
uint32_t packColour(const PixelFormat& f, uint32_t argb);
uint32_t unpackColour(const PixelFormat& f, uint32_t raw);
// Bytes a pixel of the format takes in a surface's rows: 1, 2 or 4.
int bytesPerPixel(const PixelFormat& f);

// The same conversions with a format's shifts and scales worked out once, for the loops over a
// whole picture (a frame's read-back, upload and drawing contexts convert every pixel).
class Converter {
public:
    explicit Converter(const PixelFormat& f);
    // The same as Converter(f), from a few kept per thread: making one fills a table of 256
    // values for each channel, more than a small blit takes.
    static std::shared_ptr<const Converter> of(const PixelFormat& f);
    uint32_t pack(uint32_t argb) const {
        if (_plain32) return _alpha ? argb : (argb & 0xFFFFFFu);
        uint32_t raw = 0;
        for (int c = 0; c < 4; ++c) {
            const Channel& ch = _ch[c];
            const uint32_t v8 = (argb >> (24 - 8 * c)) & 0xFF;
            raw |= ((ch.down >= 0 ? v8 >> ch.down : v8 << -ch.down) << ch.shift) & ch.mask;
        }
        return raw;
    }
    uint32_t unpack(uint32_t raw) const {
        if (_plain32) return _alpha ? raw : (raw | 0xFF000000u);
        uint32_t argb = 0;
        for (int c = 0; c < 4; ++c) {
            const Channel& ch = _ch[c];
            const uint32_t v = (raw & ch.mask) >> ch.shift;
            argb |= uint32_t(ch.width > 8 ? v >> (ch.width - 8) : ch.up[v]) << (24 - 8 * c);
        }
        return argb;
    }
    // A row at a time, the same values as pack and unpack pixel by pixel; raw pixels of
    // bytesPerPixel (1, 2 or 4) bytes each.
    void packRow(const uint32_t* argb, uint8_t* raw, int bytesPerPixel, int n) const;
    void unpackRow(const uint8_t* raw, int bytesPerPixel, uint32_t* argb, int n) const;
    // The same to and from 24-bit rows (blue, green, red bytes) as drawing contexts keep them,
    // without the ARGB row between; packing takes the alpha as full.
    void packRowBgr(const uint8_t* bgr, uint8_t* raw, int bytesPerPixel, int n) const;
    void unpackRowBgr(const uint8_t* raw, int bytesPerPixel, uint8_t* bgr, int n) const;

private:
    struct Channel {
        uint32_t mask = 0;
        int shift = 0, width = 0;
        int down = 8;                  // right shift of an 8-bit value to the field (negative: left)
        std::array<uint8_t, 256> up{};  // a field of up to 8 bits to 8 bits
    };
    bool _plain32 = false, _alpha = false;
    Channel _ch[4];  // alpha, red, green, blue: ARGB's bytes from the top
};

struct SurfaceDesc {
    int width = 0, height = 0;
    int pitch = 0;
    uint32_t caps = 0;
    PixelFormat format;
    bool formatGiven = false;  // false: the display's format
    int backBufferCount = 0;
    int mipCount = 0;  // with DDSCAPS_MIPMAP: levels including the top, at most 10
};

struct LockInfo {
    uint8_t* pixels = nullptr;
    int pitch = 0;
};

class DirectDraw;
class Clipper;
class GpuImage;

// A 256-entry colour table attached to a palettised surface.
struct PaletteEntry {
    uint8_t red = 0, green = 0, blue = 0, flags = 0;
    bool operator==(const PaletteEntry&) const = default;
};
class Palette {
public:
    std::array<PaletteEntry, 256> entries{};
};

class Surface {
public:
    Surface(DirectDraw* owner, const SurfaceDesc& desc);
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    const SurfaceDesc& desc() const { return _desc; }
    int width() const { return _desc.width; }
    int height() const { return _desc.height; }

    int32_t lock(LockInfo& out, uint32_t flags);
    // A lock for a caller that reads and writes only rows [top, bottom): only those rows come
    // from the GPU image and go back to it (the message band over the 3D picture).
    int32_t lockRows(LockInfo& out, uint32_t flags, int top, int bottom);
    int32_t unlock();
    // Copy (stretching), copy with the source key, or a colour fill with a raw value.
    // A null rectangle is the whole surface; rectangles outside the surfaces are clipped.
    int32_t blt(const ui::Rect* dst, Surface* src, const ui::Rect* srcRect, uint32_t flags, uint32_t fill = 0);
    int32_t bltFast(int x, int y, Surface* src, const ui::Rect* srcRect, uint32_t flags);
    // On a primary with a back buffer: presents the back buffer.
    int32_t flip(Surface* target, uint32_t flags);
    std::shared_ptr<Surface> attached(uint32_t caps) const;
    int32_t addAttached(std::shared_ptr<Surface> s);
    int32_t deleteAttached(Surface* s);
    bool isLost() const { return false; }
    int32_t restore() { return DD_OK; }
    int32_t setClipper(std::shared_ptr<Clipper> c);
    // The clipper set, null when none is.
    std::shared_ptr<Clipper> clipper() const { return _clipper; }
    void setColorKey(uint32_t low, uint32_t high);
    bool colorKey(uint32_t& low, uint32_t& high) const;
    int32_t setPalette(std::shared_ptr<Palette> p);
    std::shared_ptr<Palette> palette() const { return _palette; }

    // Raw access for the layer's own modules (the 3D device and screenshots).
    std::vector<uint8_t>& cpu() { return _pixels; }
    GpuImage* gpu() const { return _gpu.get(); }
    // The GPU image holds newer pixels than the CPU copy (after drawing), or the reverse.
    void markGpuNewer() {
        _gpuNewer = true;
        _validTop = _validBottom = 0;
    }
    void syncToCpu();
    void syncToGpu();
    DirectDraw* owner() const { return _owner; }

private:
    friend class DirectDraw;
    uint32_t pixel(int x, int y) const;
    void setPixel(int x, int y, uint32_t v);
    bool present(Surface& from, const ui::Rect& src, ui::Point dstOrigin);
    void markCpuNewer() { markCpuNewer(0, _desc.height); }
    void markCpuNewer(int top, int bottom);

    DirectDraw* _owner;
    SurfaceDesc _desc;
    std::vector<uint8_t> _pixels;
    std::vector<std::shared_ptr<Surface>> _attached;
    std::shared_ptr<Clipper> _clipper;
    std::shared_ptr<Palette> _palette;
    std::unique_ptr<GpuImage> _gpu;
    bool _gpuNewer = false, _cpuNewer = false;
    // While the GPU is newer, the CPU copy's rows [_validTop, _validBottom) are still its
    // pixels; while the CPU is newer, rows [_dirtyTop, _dirtyBottom) are the ones it changed.
    int _validTop = 0, _validBottom = 0, _dirtyTop = 0, _dirtyBottom = 0;
    bool _locked = false, _lockWrites = false;
    int _lockTop = 0, _lockBottom = 0;
    bool _hasKey = false;
    uint32_t _keyLow = 0, _keyHigh = 0;
    uint32_t _videoBytes = 0;
    std::vector<uint32_t> _row;  // a presented or blitted row in ARGB, between two formats
    std::vector<uint8_t> _rowRaw;  // a keyed blit's row in this surface's format
};

class Clipper {
public:
    int32_t setWindow(ui::Handle w) {
        _window = w;
        return DD_OK;
    }
    ui::Handle window() const { return _window; }

private:
    ui::Handle _window = nullptr;
};

struct Guid {
    uint8_t bytes[16] = {};
    bool operator==(const Guid&) const = default;
};

struct DeviceInfo {
    bool hasGuid = false;
    Guid guid;
    std::string description;
    std::string driverName;
    void* monitor = nullptr;
};

struct DeviceIdentifier {
    std::string description;
    uint16_t version[4] = {};
};

struct DisplayModeDesc {
    int width, height, bits;
};

// What the layer answers about the machine. Defaults describe our display; tests change them
// to imitate other cards (memory, modes, add-in cards, failing flips and blits).
struct Script {
    std::vector<DeviceInfo> devices;        // empty: the one primary device
    bool createFails = false;               // the device cannot be created
    bool directX6Missing = false;           // the newer interface cannot be had
    bool addInCard = false;                 // a full-screen-only card: no GDI cap
    uint32_t localVideoMemory = 64u << 20;  // total and, before any surface, free
    uint32_t nonLocalVideoMemory = 0;
    std::vector<DisplayModeDesc> modes;     // empty: the desktop size and smaller standard sizes at 16 and 32
    std::deque<int32_t> flipResults;        // consumed one per flip; empty: success
    std::deque<int32_t> bltResults;         // consumed one per blit; empty: success
    DeviceIdentifier identifier{"VEXA OpenGL display driver", {1, 0, 0, 1}};
};
Script& script();
void resetScript();

// One display device opened.
class DirectDraw {
public:
    static std::vector<DeviceInfo> enumerate(uint32_t flags);
    // Null with the result on failure.
    static std::shared_ptr<DirectDraw> create(const Guid* guid, int32_t& result);
    ~DirectDraw();

    int32_t queryNewerInterface() const;  // DD_OK or E_NOINTERFACE_
    uint32_t caps() const;
    DeviceIdentifier deviceIdentifier() const;
    int32_t availableVidMem(uint32_t caps, uint32_t& total, uint32_t& free) const;
    // Calls back with each mode until it answers false.
    int32_t enumDisplayModes(const std::function<bool(const SurfaceDesc&)>& each) const;
    int32_t setCooperativeLevel(ui::Handle w, uint32_t flags);
    int32_t setDisplayMode(int width, int height, int bits);
    int32_t restoreDisplayMode();
    // A texture asked for in video memory fails with DDERR_OUTOFVIDEOMEMORY when it does not
    // fit (the texture cache evicts and retries); other surfaces fall back to system memory.
    int32_t createSurface(const SurfaceDesc& desc, std::shared_ptr<Surface>& out);
    int32_t createClipper(std::shared_ptr<Clipper>& out);
    int32_t createPalette(const PaletteEntry* entries, int count, std::shared_ptr<Palette>& out);
    int32_t flipToGDISurface();

    bool fullScreen() const { return _fullScreen; }
    ui::Handle window() const { return _window; }
    void releaseVideo(uint32_t bytes) { _usedVideo -= std::min(_usedVideo, bytes); }
    bool takeVideo(uint32_t bytes);

private:
    DirectDraw() = default;
    ui::Handle _window = nullptr;
    bool _fullScreen = false;
    DisplayModeDesc _mode{0, 0, 0};
    uint32_t _usedVideo = 0;
};

}  // namespace plat::surf
