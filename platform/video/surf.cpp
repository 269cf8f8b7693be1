/*
 * Keeps drawing surfaces as pixel rows in memory, some with a GPU image beside them, and copies,
 * fills, converts and shows them. Two flags tell which copy of such a surface is ahead, and locks,
 * blits and presents bring the needed side up to date before they touch it. Blits to the primary
 * and flips both end in present, which either hands the GPU image to a window or copies pixels
 * into the primary's memory. Conversion goes through 32-bit ARGB, a row at a time where sizes
 * match. DirectDraw creates the surfaces and keeps the video-memory budget, while one shared
 * Script can replace devices, modes, memory sizes and results.
 */
#include "platform/video/surf.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>

#include "platform/video/gpu.h"
#include "platform/video/profile.h"

namespace plat::surf {

namespace {

// The one instance behind script(), blits, flips and device queries. It is read afresh on each
// call, so a change made through script() takes effect from the next call on.
Script& mutableScript() {
    static Script s;
    return s;
}

// B is the pixel size in bytes; anything but 1 and 2 is read as 4. The memcpy avoids an unaligned
// or wrongly typed access and compiles to a plain load.
template <int B>
uint32_t loadRaw(const uint8_t* p) {
    if constexpr (B == 1) {
        return *p;
    } else if constexpr (B == 2) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    } else {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
}

// Writes only the low B bytes and drops the rest, so storeRaw<2> of 0x12345 stores 0x2345. Fills
// rely on this to pass their 32-bit value as it is.
template <int B>
void storeRaw(uint8_t* p, uint32_t v) {
    if constexpr (B == 1) {
        *p = uint8_t(v);
    } else if constexpr (B == 2) {
        const uint16_t s = uint16_t(v);
        std::memcpy(p, &s, 2);
    } else {
        std::memcpy(p, &v, 4);
    }
}

// The zero test matters: countr_zero(0) is 32, and widthOf would then shift a 32-bit value by 32,
// which is undefined.
int shiftOf(uint32_t mask) { return mask ? std::countr_zero(mask) : 0; }
// Assumes the mask's bits are contiguous. For 0xF800 the shift is 11, 0xF800 >> 11 is 0x1F and the
// width is 5; an empty mask gives 0.
int widthOf(uint32_t mask) { return std::countr_one(mask >> shiftOf(mask)); }

// Brings an 8-bit channel into its field by dropping low bits: 200 into 0xF800 is 200 >> 3 = 25,
// stored as 25 << 11 = 0xC800. A field wider than 8 bits gets zeros below instead.
uint32_t down(uint32_t v8, uint32_t mask) {
    if (!mask) return 0;
    const int w = widthOf(mask);
    return ((w <= 8 ? v8 >> (8 - w) : v8 << (w - 8)) << shiftOf(mask)) & mask;
}
// Scales a field to 0..255 with rounding, so the largest field value reads as 255: 25 of 31
// becomes (25 * 255 + 15) / 31 = 206. Packing 206 gives 25 again. A missing channel reads as full,
// which makes formats without alpha opaque.
uint32_t up(uint32_t raw, uint32_t mask) {
    if (!mask) return 0xFF;
    const int w = widthOf(mask);
    const uint32_t v = (raw & mask) >> shiftOf(mask);
    // A wide field keeps only its top 8 bits, so it does not survive a round trip through ARGB
    // unchanged.
    if (w >= 8) return v >> (w - 8);
    const uint32_t max = (1u << w) - 1;
    return (v * 255 + max / 2) / max;
}

// Looks at the colour masks only. Callers test aMask themselves, and when it is set they take the
// top byte as alpha.
bool plain32(const PixelFormat& f) { return f.bits == 32 && f.rMask == 0xFF0000 && f.gMask == 0xFF00 && f.bMask == 0xFF; }

// Cuts the rectangle in place and returns whether anything is left: {-10, 0, 20, 100} on a 64 by
// 64 surface becomes {0, 0, 20, 64}.
bool clipRect(ui::Rect& r, int w, int h) {
    r.left = std::max(0, r.left);
    r.top = std::max(0, r.top);
    r.right = std::min(w, r.right);
    r.bottom = std::min(h, r.bottom);
    return r.left < r.right && r.top < r.bottom;
}

std::vector<DisplayModeDesc> standardModes() {
    const ui::Point desk = ui::screenSize();
    static const int sizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1152, 864}, {1280, 1024}, {1600, 1200}};
    std::vector<DisplayModeDesc> modes;
    for (int bits : {16, 32}) {
        // The desktop's own size is skipped in the list and added after it, so it appears exactly
        // once per depth. A 1920 by 1080 desktop gets five listed sizes plus its own, twelve modes
        // over both depths.
        for (auto& s : sizes)
            if (s[0] <= desk.x && s[1] <= desk.y && !(s[0] == desk.x && s[1] == desk.y)) modes.push_back({s[0], s[1], bits});
        modes.push_back({desk.x, desk.y, bits});
    }
    return modes;
}

}  // namespace

PixelFormat format565() { return PixelFormat{DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0}; }
PixelFormat format555() { return PixelFormat{DDPF_RGB, 16, 0x7C00, 0x03E0, 0x001F, 0}; }
PixelFormat format1555() { return PixelFormat{DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x7C00, 0x03E0, 0x001F, 0x8000}; }
PixelFormat format4444() { return PixelFormat{DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x0F00, 0x00F0, 0x000F, 0xF000}; }
PixelFormat formatX888() { return PixelFormat{DDPF_RGB, 32, 0xFF0000, 0xFF00, 0xFF, 0}; }
PixelFormat formatZ(int bits) { return PixelFormat{DDPF_ZBUFFER, bits, 0, 0, 0, 0}; }
PixelFormat formatPalette8() { return PixelFormat{DDPF_RGB | DDPF_PALETTEINDEXED8, 8, 0, 0, 0, 0}; }

// Each channel is cut down separately and the fields are joined: 0xFFC86432 in 565 is 0xC800 |
// 0x0320 | 0x0006 = 0xCB26. Plain 32-bit formats skip this and at most lose the top byte.
uint32_t packColour(const PixelFormat& f, uint32_t argb) {
    if (plain32(f)) return f.aMask ? argb : (argb & 0xFFFFFF);
    return down((argb >> 16) & 0xFF, f.rMask) | down((argb >> 8) & 0xFF, f.gMask) | down(argb & 0xFF, f.bMask) |
           down(argb >> 24, f.aMask);
}

// The counterpart of packColour, exact only in the bits the format kept: 0xCB26 in 565 reads back
// as 0xFFCE6531, not the original 0xFFC86432.
uint32_t unpackColour(const PixelFormat& f, uint32_t raw) {
    if (plain32(f)) return f.aMask ? raw : (raw | 0xFF000000u);
    return (up(raw, f.aMask) << 24) | (up(raw, f.rMask) << 16) | (up(raw, f.gMask) << 8) | up(raw, f.bMask);
}

// Prepares per channel what pack and unpack would otherwise work out per pixel. The order alpha,
// red, green, blue is fixed, because the row functions index _ch by it.
Converter::Converter(const PixelFormat& f) : _plain32(plain32(f)), _alpha(f.aMask != 0) {
    const uint32_t masks[4] = {f.aMask, f.rMask, f.gMask, f.bMask};
    for (int c = 0; c < 4; ++c) {
        Channel& ch = _ch[c];
        ch.mask = masks[c];
        if (!ch.mask) {
            ch.up.fill(0xFF);  // a format without the channel reads it as full
            continue;
        }
        ch.shift = shiftOf(ch.mask);
        ch.width = widthOf(ch.mask);
        // Negative for fields wider than 8 bits; the pack functions turn that into a left shift.
        ch.down = 8 - ch.width;
        // A 5-bit channel fills entries 0 to 31, with up[25] = 206. Wider fields get no table, so
        // the unpacking functions must send them down the slow path.
        if (ch.width <= 8)
            for (uint32_t v = 0; v < (1u << ch.width); ++v) ch.up[v] = uint8_t(up(v << ch.shift, ch.mask));
    }
}

// Hands out a ready converter for the format, building one only when this thread has not kept it.
// The cache is per thread, so it needs no lock, and the shared pointer keeps a converter alive for
// its user after its slot is reused.
std::shared_ptr<const Converter> Converter::of(const PixelFormat& f) {
    struct Kept {
        PixelFormat format;
        std::shared_ptr<const Converter> c;
    };
    thread_local std::array<Kept, 8> kept;
    thread_local size_t next = 0;
    // The test of k.c skips slots not filled yet; their default format could otherwise equal f and
    // return null.
    for (const Kept& k : kept)
        if (k.c && k.format == f) return k.c;
    // Slots are replaced in turn, so the ninth different format pushes out the first, however
    // recently that one was used.
    Kept& k = kept[next++ % kept.size()];
    k = Kept{f, std::make_shared<const Converter>(f)};
    return k.c;
}

namespace {

// Copies the pixels whose source value is outside the key range and leaves the target as it was
// for the rest. Both ends are inclusive, so one key colour is low == high. The test uses the
// unconverted value, because conversion can merge colours that differ in the source.
template <int IB, int OB>
void keyedRowOf(const uint8_t* raw, const uint8_t* converted, uint8_t* d, int n, uint32_t low, uint32_t high) {
    for (int x = 0; x < n; ++x) {
        const uint32_t k = loadRaw<IB>(raw + size_t(x) * IB);
        if (k >= low && k <= high) continue;
        storeRaw<OB>(d + size_t(x) * OB, loadRaw<OB>(converted + size_t(x) * OB));
    }
}

// Together with keyedRow this picks both pixel sizes once per row, so the inner loop has fixed
// sizes and no switch per pixel.
template <int IB>
void keyedRowTo(const uint8_t* raw, const uint8_t* converted, uint8_t* d, int outBytes, int n, uint32_t low, uint32_t high) {
    switch (outBytes) {
        case 1: keyedRowOf<IB, 1>(raw, converted, d, n, low, high); break;
        case 2: keyedRowOf<IB, 2>(raw, converted, d, n, low, high); break;
        default: keyedRowOf<IB, 4>(raw, converted, d, n, low, high); break;
    }
}

// Each pixel of a row whose raw source value lies outside [low, high], taken from converted
// (the same pixels in the target's format).
void keyedRow(const uint8_t* raw, int inBytes, const uint8_t* converted, uint8_t* d, int outBytes, int n, uint32_t low,
              uint32_t high) {
    switch (inBytes) {
        case 1: keyedRowTo<1>(raw, converted, d, outBytes, n, low, high); break;
        case 2: keyedRowTo<2>(raw, converted, d, outBytes, n, low, high); break;
        default: keyedRowTo<4>(raw, converted, d, outBytes, n, low, high); break;
    }
}

}  // namespace

// There is no packed three-byte layout: a 24-bit format takes 4 bytes per pixel. Pitches and row
// pointers in this code all depend on it.
int bytesPerPixel(const PixelFormat& f) { return f.bits <= 8 ? 1 : (f.bits <= 16 ? 2 : 4); }

namespace {

// One channel of pack as two shifts and a mask: (v8 >> down) << shift, or v8 << (shift - down)
// for a field wider than 8 bits.
struct PackShift {
    // At most one of the two paths is special: red in 565 has right 3 and left 11, while a 10-bit
    // field at bit 20 has right 0 and left 22.
    uint32_t right, left, mask;
};

template <int B>
void packRowOf(const PackShift (&ch)[4], const uint32_t* argb, uint8_t* raw, int n) {
    // Local copies, because a store through a uint8_t pointer may alias ch and would force the
    // shifts to be read again for each pixel.
    const PackShift a = ch[0], r = ch[1], g = ch[2], b = ch[3];
    for (int x = 0; x < n; ++x) {
        const uint32_t v = argb[x];
        const uint32_t out = ((((v >> 24) & 0xFF) >> a.right << a.left) & a.mask) |
                             ((((v >> 16) & 0xFF) >> r.right << r.left) & r.mask) |
                             ((((v >> 8) & 0xFF) >> g.right << g.left) & g.mask) | (((v & 0xFF) >> b.right << b.left) & b.mask);
        storeRaw<B>(raw + size_t(x) * B, out);
    }
}

// Borrows a channel's table from the Converter, so it must not outlive the call that filled it.
struct UnpackTable {
    uint32_t mask;
    int shift;
    const uint8_t* up;
};

template <int B>
void unpackRowOf(const UnpackTable (&ch)[4], const uint8_t* raw, uint32_t* argb, int n) {
    const UnpackTable a = ch[0], r = ch[1], g = ch[2], b = ch[3];
    for (int x = 0; x < n; ++x) {
        const uint32_t v = loadRaw<B>(raw + size_t(x) * B);
        // A channel the format lacks has mask 0, so its index is always 0 and its table answers
        // 0xFF.
        argb[x] = uint32_t(a.up[(v & a.mask) >> a.shift]) << 24 | uint32_t(r.up[(v & r.mask) >> r.shift]) << 16 |
                  uint32_t(g.up[(v & g.mask) >> g.shift]) << 8 | uint32_t(b.up[(v & b.mask) >> b.shift]);
    }
}

template <int B>
void packRowBgrOf(const PackShift (&ch)[4], const uint8_t* bgr, uint8_t* raw, int n) {
    const PackShift a = ch[0], r = ch[1], g = ch[2], b = ch[3];
    // The input has no alpha, so a target with an alpha field gets it full: for 1555 that is (0xFF
    // >> 7) << 15 = 0x8000. With no alpha mask the result is 0.
    const uint32_t alpha = ((0xFFu >> a.right) << a.left) & a.mask;
    for (int x = 0; x < n; ++x, bgr += 3) {
        const uint32_t out = alpha | ((uint32_t(bgr[2]) >> r.right << r.left) & r.mask) |
                             ((uint32_t(bgr[1]) >> g.right << g.left) & g.mask) | ((uint32_t(bgr[0]) >> b.right << b.left) & b.mask);
        storeRaw<B>(raw + size_t(x) * B, out);
    }
}

template <int B>
void unpackRowBgrOf(const UnpackTable (&ch)[4], const uint8_t* raw, uint8_t* bgr, int n) {
    const UnpackTable r = ch[1], g = ch[2], b = ch[3];
    for (int x = 0; x < n; ++x, bgr += 3) {
        const uint32_t v = loadRaw<B>(raw + size_t(x) * B);
        bgr[0] = b.up[(v & b.mask) >> b.shift], bgr[1] = g.up[(v & g.mask) >> g.shift], bgr[2] = r.up[(v & r.mask) >> r.shift];
    }
}

}  // namespace

// Packs tight three-byte pixels, blue first, with no padding between them. Two common layouts have
// loops of their own, and the rest goes through the shift table; all three give the same bits as
// packColour on an opaque colour.
void Converter::packRowBgr(const uint8_t* bgr, uint8_t* raw, int bytesPerPixel, int n) const {
    if (n <= 0) return;
    if (_plain32 && bytesPerPixel == 4) {
        const uint32_t alpha = _alpha ? 0xFF000000u : 0;
        for (int x = 0; x < n; ++x, bgr += 3)
            storeRaw<4>(raw + size_t(x) * 4, alpha | uint32_t(bgr[2]) << 16 | uint32_t(bgr[1]) << 8 | bgr[0]);
        return;
    }
    if (bytesPerPixel == 2 && !_ch[0].mask && _ch[1].mask == 0xF800 && _ch[2].mask == 0x07E0 && _ch[3].mask == 0x001F) {
        // The usual back buffer's format, its shifts known to the compiler.
        for (int x = 0; x < n; ++x, bgr += 3)
            storeRaw<2>(raw + size_t(x) * 2, (uint32_t(bgr[2]) >> 3) << 11 | (uint32_t(bgr[1]) >> 2) << 5 | uint32_t(bgr[0]) >> 3);
        return;
    }
    PackShift ch[4];
    for (int c = 0; c < 4; ++c) {
        const Channel& k = _ch[c];
        // Splits the signed down into two shifts that are never negative, since shifting by a
        // negative count is undefined: down 3 gives right 3, and down -2 adds 2 to left.
        ch[c] = {uint32_t(std::max(k.down, 0)), uint32_t(k.shift + std::max(-k.down, 0)), k.mask};
    }
    switch (bytesPerPixel) {
        case 1: packRowBgrOf<1>(ch, bgr, raw, n); break;
        case 2: packRowBgrOf<2>(ch, bgr, raw, n); break;
        default: packRowBgrOf<4>(ch, bgr, raw, n); break;
    }
}

void Converter::unpackRowBgr(const uint8_t* raw, int bytesPerPixel, uint8_t* bgr, int n) const {
    if (n <= 0) return;
    bool wide = false;
    for (const Channel& k : _ch) wide = wide || k.width > 8;
    // Fields wider than 8 bits have no lookup table, and plain 32-bit pixels need none; both go
    // through unpack one pixel at a time.
    if (_plain32 || wide) {
        for (int x = 0; x < n; ++x, bgr += 3) {
            uint32_t v;
            switch (bytesPerPixel) {
                case 1: v = loadRaw<1>(raw + x); break;
                case 2: v = loadRaw<2>(raw + size_t(x) * 2); break;
                default: v = loadRaw<4>(raw + size_t(x) * 4); break;
            }
            const uint32_t argb = unpack(v);
            bgr[0] = uint8_t(argb), bgr[1] = uint8_t(argb >> 8), bgr[2] = uint8_t(argb >> 16);
        }
        return;
    }
    // Unlike packRowBgr, this needs no test of the alpha mask, because the output has no place for
    // alpha.
    if (bytesPerPixel == 2 && _ch[1].mask == 0xF800 && _ch[2].mask == 0x07E0 && _ch[3].mask == 0x001F) {
        // The usual back buffer's format: every raw value's three bytes from one table (256 KB,
        // made once), a third of the work of a lookup per channel.
        static const std::vector<uint32_t> bgrOf565 = [] {
            // Each entry holds blue in the low byte, then green, then red: entry 0xCB26 is
            // 0x00CE6531. A function-local static is built once even if several threads arrive
            // together.
            std::vector<uint32_t> t(65536);
            for (uint32_t v = 0; v < 65536; ++v)
                t[v] = up(v, 0x001F) | up(v, 0x07E0) << 8 | up(v, 0xF800) << 16;
            return t;
        }();
        const uint32_t* t = bgrOf565.data();
        for (int x = 0; x < n; ++x, bgr += 3) {
            const uint32_t c = t[loadRaw<2>(raw + size_t(x) * 2)];
            bgr[0] = uint8_t(c), bgr[1] = uint8_t(c >> 8), bgr[2] = uint8_t(c >> 16);
        }
        return;
    }
    UnpackTable ch[4];
    for (int c = 0; c < 4; ++c) ch[c] = {_ch[c].mask, _ch[c].shift, _ch[c].up.data()};
    switch (bytesPerPixel) {
        case 1: unpackRowBgrOf<1>(ch, raw, bgr, n); break;
        case 2: unpackRowBgrOf<2>(ch, raw, bgr, n); break;
        default: unpackRowBgrOf<4>(ch, raw, bgr, n); break;
    }
}

// Converts n ARGB pixels to the format's raw values, matching packColour pixel by pixel. A plain
// 32-bit format with alpha is the same layout and is copied whole; without alpha the top byte is
// cleared.
void Converter::packRow(const uint32_t* argb, uint8_t* raw, int bytesPerPixel, int n) const {
    if (n <= 0) return;
    if (_plain32 && bytesPerPixel == 4) {
        if (_alpha) {
            std::memcpy(raw, argb, size_t(n) * 4);
        } else {
            for (int x = 0; x < n; ++x) storeRaw<4>(raw + size_t(x) * 4, argb[x] & 0xFFFFFFu);
        }
        return;
    }
    PackShift ch[4];
    for (int c = 0; c < 4; ++c) {
        const Channel& k = _ch[c];
        ch[c] = {uint32_t(std::max(k.down, 0)), uint32_t(k.shift + std::max(-k.down, 0)), k.mask};
    }
    switch (bytesPerPixel) {
        case 1: packRowOf<1>(ch, argb, raw, n); break;
        case 2: packRowOf<2>(ch, argb, raw, n); break;
        default: packRowOf<4>(ch, argb, raw, n); break;
    }
}

// The reverse of packRow, matching unpackColour. raw may have any alignment, and argb must have
// room for n pixels.
void Converter::unpackRow(const uint8_t* raw, int bytesPerPixel, uint32_t* argb, int n) const {
    if (n <= 0) return;
    bool wide = false;
    for (const Channel& k : _ch) wide = wide || k.width > 8;
    if (_plain32 || wide) {
        for (int x = 0; x < n; ++x) {
            uint32_t v;
            switch (bytesPerPixel) {
                case 1: v = loadRaw<1>(raw + x); break;
                case 2: v = loadRaw<2>(raw + size_t(x) * 2); break;
                default: v = loadRaw<4>(raw + size_t(x) * 4); break;
            }
            argb[x] = unpack(v);
        }
        return;
    }
    UnpackTable ch[4];
    for (int c = 0; c < 4; ++c) ch[c] = {_ch[c].mask, _ch[c].shift, _ch[c].up.data()};
    switch (bytesPerPixel) {
        case 1: unpackRowOf<1>(ch, raw, argb, n); break;
        case 2: unpackRowOf<2>(ch, raw, argb, n); break;
        default: unpackRowOf<4>(ch, raw, argb, n); break;
    }
}

Script& script() { return mutableScript(); }
// Assigns into the same object, so references obtained from script() earlier stay valid and see
// the defaults.
void resetScript() { mutableScript() = Script{}; }

// ---------------------------------------------------------------------------------------------

Surface::Surface(DirectDraw* owner, const SurfaceDesc& desc) : _owner(owner), _desc(desc) {
    // Rows carry no padding, and a pitch given by the caller is overwritten: 640 by 480 in 565 has
    // pitch 1280 and 614400 bytes, all zero at first.
    _desc.pitch = _desc.width * bytesPerPixel(_desc.format);
    _pixels.assign(size_t(_desc.pitch) * size_t(_desc.height), 0);
    // Only a 3D target gets a GPU image, and never in the Test profile. If no context can be made,
    // _gpu stays null and the surface works in memory alone.
    if ((desc.caps & DDSCAPS_3DDEVICE) && plat::profile::current() != plat::profile::Profile::Test) {
        if (plat::gl::ensureContext(owner ? ui::nativeWindow(owner->window()) : nullptr))
            _gpu = plat::gl::createImage(_desc.width, _desc.height);
    }
}

Surface::~Surface() {
    // Returns what createSurface charged for this surface. _owner is a raw pointer, so the
    // DirectDraw has to outlive surfaces that hold video memory.
    if (_owner && _videoBytes) _owner->releaseVideo(_videoBytes);
}

// Makes memory complete before it is read. It costs nothing when there is no GPU image or memory
// is already current.
void Surface::syncToCpu() {
    if (_gpu && _gpuNewer) {
        // Rows written since a lock of a few rows go up first, or the download would lose them.
        syncToGpu();
        _gpu->download(*this, 0, _desc.height);
        _gpuNewer = false;
    }
}

// Sends only the rows written since the last upload. _gpuNewer stays as it is, because the other
// rows in memory may still be behind the image.
void Surface::syncToGpu() {
    if (_gpu && _cpuNewer) {
        _gpu->upload(*this, _dirtyTop, _dirtyBottom);
        _cpuNewer = false;
    }
}

void Surface::markCpuNewer(int top, int bottom) {
    if (!_gpu) return;
    // Two writes merge into one range that spans both: rows 10 to 20 and then 50 to 60 upload as
    // 10 to 60. The rows between are sent as well, so memory must be current there; lockRows sees
    // to that.
    if (_cpuNewer) top = std::min(top, _dirtyTop), bottom = std::max(bottom, _dirtyBottom);
    _dirtyTop = top, _dirtyBottom = bottom;
    _cpuNewer = true;
}

int32_t Surface::lock(LockInfo& out, uint32_t flags) { return lockRows(out, flags, 0, _desc.height); }

// Gives access to some rows while transferring as little as possible. One lock may be open at a
// time, and a second returns DDERR_SURFACEBUSY.
int32_t Surface::lockRows(LockInfo& out, uint32_t flags, int top, int bottom) {
    if (_locked) return DDERR_SURFACEBUSY;
    // Limits the range to the surface; a bottom above top becomes an empty range at top.
    top = std::clamp(top, 0, _desc.height), bottom = std::clamp(bottom, top, _desc.height);
    if (top == 0 && bottom == _desc.height) {
        // A write-only lock of the whole surface drops the GPU's picture without fetching it. The
        // caller must then write every pixel, because unlock marks all rows for upload, stale ones
        // included.
        if (!(flags & DDLOCK_WRITEONLY)) syncToCpu();
        else _gpuNewer = false;
    } else if (_gpu && _gpuNewer && (top < _validTop || bottom > _validBottom)) {
        // Even a write-only lock of a few rows reads them: a pixel it leaves is sent back.
        syncToGpu();
        // Pending rows went up just before, so the dirty range starts afresh and cannot grow
        // across rows that were never fetched.
        _gpu->download(*this, top, bottom);
        // Replaces the earlier range instead of joining it: the rows between the two were not
        // downloaded.
        _validTop = top, _validBottom = bottom;
    }
    _locked = true;
    _lockWrites = !(flags & DDLOCK_READONLY);
    _lockTop = top, _lockBottom = bottom;
    // Points at row 0 even when only some rows were locked, so the caller adds top * pitch itself.
    out.pixels = _pixels.data();
    out.pitch = _desc.pitch;
    return DD_OK;
}

int32_t Surface::unlock() {
    if (!_locked) return DDERR_NOTLOCKED;
    _locked = false;
    // Marks all locked rows, written or not; a read-only lock spares that upload.
    if (_lockWrites) markCpuNewer(_lockTop, _lockBottom);
    return DD_OK;
}

// Returns the raw value in the surface's own format. It neither checks bounds nor fetches from the
// GPU: callers clip x and y and call syncToCpu first.
uint32_t Surface::pixel(int x, int y) const {
    const uint8_t* p = _pixels.data() + size_t(y) * _desc.pitch;
    switch (bytesPerPixel(_desc.format)) {
        case 1: return p[x];
        case 2: { uint16_t v; std::memcpy(&v, p + x * 2, 2); return v; }
        default: { uint32_t v; std::memcpy(&v, p + x * 4, 4); return v; }
    }
}

// Writes memory only. The caller has to call markCpuNewer afterwards, once for a whole batch, or
// the GPU image never learns of the change.
void Surface::setPixel(int x, int y, uint32_t v) {
    uint8_t* p = _pixels.data() + size_t(y) * _desc.pitch;
    switch (bytesPerPixel(_desc.format)) {
        case 1: p[x] = uint8_t(v); break;
        case 2: { uint16_t s = uint16_t(v); std::memcpy(p + x * 2, &s, 2); break; }
        default: std::memcpy(p + x * 4, &v, 4); break;
    }
}

bool Surface::present(Surface& from, const ui::Rect& src, ui::Point dstOrigin) {
    using plat::profile::Profile;
    const Profile prof = plat::profile::current();
    // Tested before the text is built, so a run without recording does no string work here.
    if (plat::rec::logging()) {
        plat::rec::record("present " + std::to_string(src.width()) + "x" + std::to_string(src.height()) + " at " +
                          std::to_string(dstOrigin.x) + "," + std::to_string(dstOrigin.y));
    }
    // Rows written through a lock must be in the image before the window shows it.
    from.syncToGpu();
    if (prof == Profile::Desktop && from._gpu && _owner) {
        // A clipper's window takes precedence over the one from setCooperativeLevel. When there is
        // no native window, the code goes on to the copy in memory.
        ui::Handle w = _clipper ? _clipper->window() : _owner->window();
        if (void* native = ui::nativeWindow(w)) {
            // The 3D picture covers the window's GDI drawing until the device flips to GDI.
            ui::setGdiShown(w, false);
            return from._gpu->present(src, native);
        }
    }
    // Without a window the primary is memory: it gets the pixels.
    from.syncToCpu();
    const int tx0 = std::max(0, dstOrigin.x), ty0 = std::max(0, dstOrigin.y);
    ui::Rect sr = src;
    // A source that starts outside its surface draws nothing and still counts as success; an
    // overhang on the right or bottom is just cut off.
    if (!clipRect(sr, from._desc.width, from._desc.height) || sr.left != src.left || sr.top != src.top) return true;
    // Limited by the room right of the target column: 640 pixels at x = 600 on a 1024-wide primary
    // leave 424.
    const int n = std::min(sr.right - sr.left, _desc.width - tx0);
    if (n <= 0) return true;
    const int inBytes = bytesPerPixel(from._desc.format), outBytes = bytesPerPixel(_desc.format);
    // Unpacking and packing again gives back every bit of a channel of up to 8 bits and clears
    // the bits no channel covers: between two such formats that are one, a masked copy.
    const PixelFormat& f = _desc.format;
    const uint32_t covered = f.rMask | f.gMask | f.bMask | f.aMask;
    // Worked out in 64 bits because a four-byte pixel needs 1 << 32. In 565 the channels cover all
    // of 0xFFFF and rows are copied whole; in 555 they cover 0x7FFF and the top bit has to be
    // masked off.
    const uint64_t all = (uint64_t(1) << (8 * outBytes)) - 1;
    // A wider channel would lose bits on the way through 8-bit ARGB, so a straight copy would not
    // give what a conversion gives.
    const bool narrow = widthOf(f.rMask) <= 8 && widthOf(f.gMask) <= 8 && widthOf(f.bMask) <= 8 && widthOf(f.aMask) <= 8;
    const bool same = from._desc.format == f && narrow;
    std::shared_ptr<const Converter> in, out;
    if (!same) in = Converter::of(from._desc.format), out = Converter::of(_desc.format);
    for (int y = sr.top; y < sr.bottom; ++y) {
        const int ty = y - sr.top + ty0;
        if (ty >= _desc.height) break;
        const uint8_t* s = from._pixels.data() + size_t(y) * from._desc.pitch + size_t(sr.left) * inBytes;
        uint8_t* d = _pixels.data() + size_t(ty) * _desc.pitch + size_t(tx0) * outBytes;
        if (same && covered == all) {
            std::memmove(d, s, size_t(n) * outBytes);
            continue;
        }
        if (same) {
            switch (outBytes) {
                case 1: for (int x = 0; x < n; ++x) d[x] = uint8_t(s[x] & covered); break;
                case 2: for (int x = 0; x < n; ++x) storeRaw<2>(d + size_t(x) * 2, loadRaw<2>(s + size_t(x) * 2) & covered); break;
                default: for (int x = 0; x < n; ++x) storeRaw<4>(d + size_t(x) * 4, loadRaw<4>(s + size_t(x) * 4) & covered); break;
            }
            continue;
        }
        // A member kept between rows and calls, so the buffer is allocated again only when a wider
        // row comes along.
        _row.resize(size_t(n));
        in->unpackRow(s, inBytes, _row.data(), n);
        out->packRow(_row.data(), d, outBytes, n);
    }
    return true;
}

// Fills, copies or stretches into this surface. The checks run in a fixed order: scripted result,
// own lock, fill, missing source, rectangles, primary.
int32_t Surface::blt(const ui::Rect* dstIn, Surface* src, const ui::Rect* srcIn, uint32_t flags, uint32_t fill) {
    Script& sc = mutableScript();
    // Each blit takes one queued result, even one that would have failed by itself. A queued DD_OK
    // uses up its turn and the blit goes on, so DD_OK followed by DDERR_SURFACELOST fails only the
    // second call.
    if (!sc.bltResults.empty()) {
        const int32_t r = sc.bltResults.front();
        sc.bltResults.pop_front();
        if (r != DD_OK) return r;
    }
    if (_locked) return DDERR_SURFACEBUSY;
    ui::Rect dst = dstIn ? *dstIn : ui::Rect{0, 0, _desc.width, _desc.height};
    if (flags & DDBLT_COLORFILL) {
        // fill is a raw value in this surface's format, not ARGB. A rectangle wholly outside the
        // surface is a success with nothing drawn.
        if (!clipRect(dst, _desc.width, _desc.height)) return DD_OK;
        const bool whole = dst == ui::Rect{0, 0, _desc.width, _desc.height};
        // A full fill replaces every pixel, so the GPU's version need not be fetched. A partial
        // one keeps the pixels around it and needs them in memory first.
        if (whole) _gpuNewer = false;
        else syncToCpu();
        const int bytes = bytesPerPixel(_desc.format);
        for (int y = dst.top; y < dst.bottom; ++y) {
            uint8_t* row = _pixels.data() + size_t(y) * _desc.pitch;
            switch (bytes) {
                case 1: std::memset(row + dst.left, int(fill & 0xFF), size_t(dst.right - dst.left)); break;
                case 2: for (int x = dst.left; x < dst.right; ++x) storeRaw<2>(row + size_t(x) * 2, fill); break;
                default: for (int x = dst.left; x < dst.right; ++x) storeRaw<4>(row + size_t(x) * 4, fill); break;
            }
        }
        markCpuNewer();
        return DD_OK;
    }
    if (!src) return DDERR_INVALIDPARAMS;
    ui::Rect sr = srcIn ? *srcIn : ui::Rect{0, 0, src->_desc.width, src->_desc.height};
    // Empty and reversed rectangles are refused here, which also keeps the stretch below from
    // dividing by zero.
    if (sr.width() <= 0 || sr.height() <= 0 || dst.width() <= 0 || dst.height() <= 0) return DDERR_INVALIDRECT;
    // Only the top left corner of dst is used for the primary: present gets no target size, and
    // the colour key plays no part.
    if (_desc.caps & DDSCAPS_PRIMARYSURFACE) {
        ui::Rect clipped = sr;
        if (!clipRect(clipped, src->_desc.width, src->_desc.height)) return DDERR_INVALIDRECT;
        present(*src, clipped, ui::Point{dst.left, dst.top});
        return DD_OK;
    }
    src->syncToCpu();
    // The target is fetched too, since pixels that are clipped or keyed out must keep their
    // current values when the surface is uploaded again.
    syncToCpu();
    // Asking for a key on a source that has none gives an ordinary copy.
    const bool keyed = (flags & DDBLT_KEYSRC) && src->_hasKey;
    const bool same = src->_desc.format == _desc.format;
    const std::shared_ptr<const Converter> in = same ? nullptr : Converter::of(src->_desc.format),
                                           out = same ? nullptr : Converter::of(_desc.format);
    // One size, another surface: a row at a time, copied as it is in one format without a key.
    if (src != this && sr.width() == dst.width() && sr.height() == dst.height()) {
        const int inBytes = bytesPerPixel(src->_desc.format), outBytes = bytesPerPixel(_desc.format);
        // In 64 bits: rectangles from a layout may be far outside either surface.
        const int64_t x0 = std::max({int64_t(dst.left), int64_t(0), int64_t(dst.left) - sr.left});
        // The span ends at the first of three limits: dst's edge, this surface's edge, or the
        // source running out. With dst.left -10, a 100-wide source and a 64-wide target, x0 is 0,
        // x1 is 64 and reading starts at source column 10.
        const int64_t x1 = std::min({int64_t(dst.right), int64_t(_desc.width), int64_t(dst.left) + src->_desc.width - sr.left});
        const int n = int(std::max<int64_t>(0, x1 - x0));
        for (int64_t y = std::max(int64_t(dst.top), int64_t(0)); n > 0 && y < std::min(int64_t(dst.bottom), int64_t(_desc.height)); ++y) {
            const int64_t sy = int64_t(sr.top) + (y - dst.top);
            if (sy < 0 || sy >= src->_desc.height) continue;
            const uint8_t* s = src->_pixels.data() + size_t(sy) * src->_desc.pitch + size_t(sr.left + (x0 - dst.left)) * inBytes;
            uint8_t* d = _pixels.data() + size_t(y) * _desc.pitch + size_t(x0) * outBytes;
            if (same && !keyed) {
                // The two surfaces differ on this path, so the rows cannot overlap and memcpy is
                // allowed.
                std::memcpy(d, s, size_t(n) * outBytes);
                continue;
            }
            const uint8_t* converted = s;  // the source's pixels in this surface's format
            if (!same) {
                _row.resize(size_t(n));
                in->unpackRow(s, inBytes, _row.data(), n);
                if (!keyed) {
                    out->packRow(_row.data(), d, outBytes, n);
                    continue;
                }
                // A keyed copy needs the raw source for the test and the converted pixels for the
                // result at the same time, hence a second row buffer.
                _rowRaw.resize(size_t(n) * outBytes);
                out->packRow(_row.data(), _rowRaw.data(), outBytes, n);
                converted = _rowRaw.data();
            }
            keyedRow(s, inBytes, converted, d, outBytes, n, src->_keyLow, src->_keyHigh);
        }
        markCpuNewer();
        return DD_OK;
    }
    for (int y = dst.top; y < dst.bottom; ++y) {
        if (y < 0 || y >= _desc.height) continue;
        // Nearest source row, rounded down: two rows stretched to four give 0, 0, 1, 1. The
        // product is taken in 64 bits so large rectangles do not overflow.
        const int sy = sr.top + int((int64_t(y - dst.top) * sr.height()) / dst.height());
        if (sy < 0 || sy >= src->_desc.height) continue;
        for (int x = dst.left; x < dst.right; ++x) {
            if (x < 0 || x >= _desc.width) continue;
            const int sx = sr.left + int((int64_t(x - dst.left) * sr.width()) / dst.width());
            if (sx < 0 || sx >= src->_desc.width) continue;
            const uint32_t v = src->pixel(sx, sy);
            // Tested on the raw source value before any conversion, the same rule as in keyedRow.
            if (keyed && v >= src->_keyLow && v <= src->_keyHigh) continue;
            setPixel(x, y, same ? v : out->pack(in->unpack(v)));
        }
    }
    markCpuNewer();
    return DD_OK;
}

// The target rectangle takes the source's size, so blt never stretches for it. Of the flags only
// the source colour key is passed on; scripted results and lock checks come from blt.
int32_t Surface::bltFast(int x, int y, Surface* src, const ui::Rect* srcRect, uint32_t flags) {
    if (!src) return DDERR_INVALIDPARAMS;
    ui::Rect sr = srcRect ? *srcRect : ui::Rect{0, 0, src->width(), src->height()};
    ui::Rect dst{x, y, x + sr.width(), y + sr.height()};
    return blt(&dst, src, &sr, (flags & DDBLTFAST_SRCCOLORKEY) ? DDBLT_KEYSRC : 0);
}

int32_t Surface::flip(Surface* target, uint32_t) {
    Script& sc = mutableScript();
    if (!sc.flipResults.empty()) {
        const int32_t r = sc.flipResults.front();
        sc.flipResults.pop_front();
        if (r != DD_OK) return r;
    }
    // Flipping to a named surface shows it, also from a windowed primary.
    if (!target && !(_desc.caps & DDSCAPS_FLIP)) return DDERR_NOTFLIPPABLE;
    Surface* back = target;
    if (!back) {
        // back stays valid after b is gone, because _attached still holds the surface.
        auto b = attached(DDSCAPS_BACKBUFFER);
        back = b.get();
    }
    if (!back) return DDERR_NOTFLIPPABLE;
    // Shows the back buffer without exchanging anything: both surfaces keep their memory, and the
    // back buffer still holds its picture after the flip.
    present(*back, ui::Rect{0, 0, back->width(), back->height()}, ui::Point{0, 0});
    return DD_OK;
}

std::shared_ptr<Surface> Surface::attached(uint32_t caps) const {
    for (const auto& s : _attached)
        if ((s->_desc.caps & caps) == caps) return s;
    return nullptr;
}

int32_t Surface::addAttached(std::shared_ptr<Surface> s) {
    if (!s) return DDERR_INVALIDPARAMS;
    _attached.push_back(std::move(s));
    return DD_OK;
}

int32_t Surface::deleteAttached(Surface* s) {
    auto it = std::find_if(_attached.begin(), _attached.end(), [s](const auto& p) { return p.get() == s; });
    if (it == _attached.end()) return DDERR_SURFACENOTATTACHED;
    _attached.erase(it);
    return DD_OK;
}

int32_t Surface::setClipper(std::shared_ptr<Clipper> c) {
    _clipper = std::move(c);
    return DD_OK;
}

void Surface::setColorKey(uint32_t low, uint32_t high) {
    _hasKey = true;
    _keyLow = low;
    _keyHigh = high;
}

int32_t Surface::setPalette(std::shared_ptr<Palette> p) {
    if (p && !(_desc.format.flags & (DDPF_PALETTEINDEXED8 | DDPF_PALETTEINDEXED4))) return DDERR_INVALIDPIXELFORMAT;
    _palette = std::move(p);
    return DD_OK;
}

bool Surface::colorKey(uint32_t& low, uint32_t& high) const {
    if (!_hasKey) return false;
    low = _keyLow, high = _keyHigh;
    return true;
}

// ---------------------------------------------------------------------------------------------

std::vector<DeviceInfo> DirectDraw::enumerate(uint32_t) {
    const Script& sc = mutableScript();
    if (!sc.devices.empty()) return sc.devices;
    DeviceInfo primary;
    primary.description = "Primary Display Driver";
    primary.driverName = "display";
    return {primary};
}

std::shared_ptr<DirectDraw> DirectDraw::create(const Guid*, int32_t& result) {
    if (mutableScript().createFails) {
        result = ddResult(563);  // DDERR_NODIRECTDRAWHW
        return nullptr;
    }
    result = DD_OK;
    return std::shared_ptr<DirectDraw>(new DirectDraw);
}

DirectDraw::~DirectDraw() = default;

int32_t DirectDraw::queryNewerInterface() const { return mutableScript().directX6Missing ? E_NOINTERFACE_ : DD_OK; }

uint32_t DirectDraw::caps() const { return mutableScript().addInCard ? 0u : DDCAPS_GDI; }

DeviceIdentifier DirectDraw::deviceIdentifier() const { return mutableScript().identifier; }

int32_t DirectDraw::availableVidMem(uint32_t caps, uint32_t& total, uint32_t& free) const {
    const Script& sc = mutableScript();
    if (caps & DDSCAPS_NONLOCALVIDMEM) {
        total = free = sc.nonLocalVideoMemory;
        return DD_OK;
    }
    total = sc.localVideoMemory;
    free = total - std::min(total, _usedVideo);
    return DD_OK;
}

bool DirectDraw::takeVideo(uint32_t bytes) {
    const uint32_t total = mutableScript().localVideoMemory;
    if (_usedVideo > total || total - _usedVideo < bytes) return false;
    _usedVideo += bytes;
    return true;
}

int32_t DirectDraw::enumDisplayModes(const std::function<bool(const SurfaceDesc&)>& each) const {
    const Script& sc = mutableScript();
    const std::vector<DisplayModeDesc> modes = sc.modes.empty() ? standardModes() : sc.modes;
    for (const DisplayModeDesc& m : modes) {
        SurfaceDesc d;
        d.width = m.width, d.height = m.height;
        d.format = m.bits == 16 ? format565() : (m.bits == 8 ? formatPalette8() : formatX888());
        d.format.bits = m.bits;
        d.pitch = m.width * ((m.bits + 7) / 8);
        if (!each(d)) break;
    }
    return DD_OK;
}

int32_t DirectDraw::setCooperativeLevel(ui::Handle w, uint32_t flags) {
    if ((flags & DDSCL_FULLSCREEN) && !(flags & DDSCL_EXCLUSIVE)) return DDERR_INVALIDPARAMS;
    _window = w;
    _fullScreen = (flags & DDSCL_FULLSCREEN) != 0;
    return DD_OK;
}

int32_t DirectDraw::setDisplayMode(int width, int height, int bits) {
    if (!_fullScreen) return DDERR_NOEXCLUSIVEMODE;
    if (width <= 0 || height <= 0 || (bits != 8 && bits != 16 && bits != 24 && bits != 32)) return DDERR_INVALIDMODE;
    _mode = DisplayModeDesc{width, height, bits};
    return DD_OK;
}

int32_t DirectDraw::restoreDisplayMode() {
    _mode = DisplayModeDesc{0, 0, 0};
    return DD_OK;
}

int32_t DirectDraw::createSurface(const SurfaceDesc& in, std::shared_ptr<Surface>& out) {
    SurfaceDesc d = in;
    if (d.caps & DDSCAPS_PRIMARYSURFACE) {
        const ui::Point desk = ui::screenSize();
        if (_fullScreen && _mode.width > 0) {
            d.width = _mode.width, d.height = _mode.height;
            d.format = _mode.bits == 16 ? format565() : formatX888();
        } else {
            d.width = desk.x, d.height = desk.y;
            d.format = ui::desktopDepth() == 16 ? format565() : formatX888();
        }
        if ((d.caps & DDSCAPS_FLIP) && !_fullScreen) return DDERR_NOEXCLUSIVEMODE;
    } else if (d.width <= 0 || d.height <= 0 || d.width > 8192 || d.height > 8192) {
        return DDERR_INVALIDPARAMS;
    }
    if (d.caps & DDSCAPS_ZBUFFER) {
        d.format = formatZ(d.format.bits == 24 || d.format.bits == 32 ? d.format.bits : 16);
    } else if (!(d.caps & DDSCAPS_PRIMARYSURFACE) && !d.formatGiven) {
        // Surfaces without a format of their own take the display's.
        const int bits = _fullScreen && _mode.width > 0 ? _mode.bits : ui::desktopDepth();
        d.format = bits == 16 ? format565() : formatX888();
    }
    const bool wantsVideo = !(d.caps & DDSCAPS_SYSTEMMEMORY);
    auto s = std::make_shared<Surface>(this, d);
    uint32_t bytes = uint32_t(s->_pixels.size());
    const bool mipChain = (d.caps & DDSCAPS_MIPMAP) && d.mipCount > 1;
    if (mipChain) bytes += bytes / 3;  // the smaller levels
    const bool videoTexture = (d.caps & DDSCAPS_TEXTURE) && (d.caps & DDSCAPS_VIDEOMEMORY);
    if (videoTexture && !takeVideo(bytes)) return DDERR_OUTOFVIDEOMEMORY;
    if (videoTexture || (wantsVideo && takeVideo(bytes))) {
        s->_desc.caps |= DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
        s->_videoBytes = bytes;
    } else {
        // A failed video-memory creation falls back to system memory.
        s->_desc.caps &= ~(DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM);
        s->_desc.caps |= DDSCAPS_SYSTEMMEMORY;
    }
    if ((d.caps & DDSCAPS_PRIMARYSURFACE) && (d.caps & DDSCAPS_FLIP) && d.backBufferCount > 0) {
        SurfaceDesc bd = s->_desc;
        bd.caps = (d.caps & DDSCAPS_3DDEVICE) | DDSCAPS_BACKBUFFER | DDSCAPS_FLIP;
        bd.backBufferCount = 0;
        auto back = std::make_shared<Surface>(this, bd);
        const uint32_t bb = uint32_t(back->_pixels.size());
        if (takeVideo(bb)) {
            back->_desc.caps |= DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
            back->_videoBytes = bb;
        } else {
            back->_desc.caps |= DDSCAPS_SYSTEMMEMORY;
        }
        s->_attached.push_back(back);
    }
    if (mipChain) {
        Surface* level = s.get();
        int w = d.width, h = d.height;
        for (int i = 1; i < std::min(d.mipCount, 10) && (w > 1 || h > 1); ++i) {
            w = std::max(1, w / 2), h = std::max(1, h / 2);
            SurfaceDesc md = s->_desc;
            md.width = w, md.height = h, md.mipCount = 0;
            auto next = std::make_shared<Surface>(this, md);
            level->_attached.push_back(next);
            level = next.get();
        }
    }
    out = s;
    return DD_OK;
}

int32_t DirectDraw::createClipper(std::shared_ptr<Clipper>& out) {
    out = std::make_shared<Clipper>();
    return DD_OK;
}

int32_t DirectDraw::createPalette(const PaletteEntry* entries, int count, std::shared_ptr<Palette>& out) {
    if (count < 0 || count > 256 || (count > 0 && !entries)) return DDERR_INVALIDPARAMS;
    out = std::make_shared<Palette>();
    for (int i = 0; i < count; ++i) out->entries[size_t(i)] = entries[i];
    return DD_OK;
}

int32_t DirectDraw::flipToGDISurface() {
    if (_window) ui::setGdiShown(_window, true);
    return DD_OK;
}

}  // namespace plat::surf
