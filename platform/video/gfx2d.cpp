#include "platform/video/gfx2d.h"

#include <algorithm>
#include <cstring>

#include "platform/fs.h"

namespace plat::gfx2d {

namespace {

constexpr int64_t kMaxFileBytes = 64ll << 20;

uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t u32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
void store(uint8_t* p, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) p[i] = uint8_t(v >> (8 * i));
}

std::shared_ptr<Bitmap> refuse(std::string* why, const char* text) {
    if (why) *why = text;
    return nullptr;
}

}  // namespace

Bitmap::Bitmap(int width, int height, int bitCount)
    : _width(width), _height(height), _bitCount(bitCount), _stride(((width * bitCount + 31) / 32) * 4),
      _bits(size_t(_stride) * size_t(height), 0) {}

uint32_t Bitmap::colourAt(int x, int y) const {
    const uint8_t* r = row(y);
    if (_bitCount == 8) {
        const RgbQuad& q = _colours[r[x]];
        return uint32_t(q.red) | uint32_t(q.green) << 8 | uint32_t(q.blue) << 16;
    }
    const uint8_t* p = r + size_t(x) * 3;
    return uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16;
}

std::shared_ptr<Bitmap> decodeBitmap(const uint8_t* data, size_t size, std::string* why) {
    if (!data || size < 14 + 40) return refuse(why, "file too short for a bitmap header");
    if (data[0] != 'B' || data[1] != 'M') return refuse(why, "not a bitmap file");
    const uint32_t offBits = u32(data + 10);
    const uint32_t headerSize = u32(data + 14);
    if (headerSize < 40 || headerSize > size - 14) return refuse(why, "unsupported bitmap header");
    const int32_t width = int32_t(u32(data + 18));
    const int32_t rawHeight = int32_t(u32(data + 22));
    const uint16_t planes = u16(data + 26);
    const uint16_t bitCount = u16(data + 28);
    const uint32_t compression = u32(data + 30);
    const uint32_t clrUsed = u32(data + 46);
    if (planes != 1) return refuse(why, "bitmap has more than one plane");
    if (bitCount != 8 && bitCount != 24) return refuse(why, "bitmap is neither 8-bit palettised nor 24-bit");
    if (compression != 0) return refuse(why, "compressed bitmaps are not supported");
    if (width <= 0 || width > kMaxBitmapSide || rawHeight == 0 || rawHeight < -kMaxBitmapSide ||
        rawHeight > kMaxBitmapSide)
        return refuse(why, "bitmap size out of range");
    const bool topDown = rawHeight < 0;
    const int height = topDown ? -rawHeight : rawHeight;
    auto bmp = std::make_shared<Bitmap>(width, height, bitCount);
    if (bitCount == 8) {
        const uint32_t colours = clrUsed ? clrUsed : 256;
        if (colours > 256) return refuse(why, "bitmap colour table too large");
        const size_t at = 14 + size_t(headerSize);
        if (at + size_t(colours) * 4 > size) return refuse(why, "bitmap colour table cut short");
        for (uint32_t i = 0; i < colours; ++i) {
            const uint8_t* q = data + at + i * 4;
            bmp->colours()[i] = RgbQuad{q[0], q[1], q[2], q[3]};
        }
    }
    const size_t stride = size_t(bmp->stride());
    const size_t rowBytes = (size_t(width) * bitCount + 7) / 8;
    // The last row may lack its padding.
    if (offBits > size || size - offBits < stride * size_t(height - 1) + rowBytes)
        return refuse(why, "bitmap pixels cut short");
    for (int y = 0; y < height; ++y) {
        const int fileRow = topDown ? y : height - 1 - y;
        std::copy_n(data + offBits + stride * size_t(fileRow), rowBytes, bmp->row(y));
    }
    return bmp;
}

std::shared_ptr<Bitmap> loadBitmapFile(const std::string& path, std::string* why) {
    const int64_t length = plat::fs::fileLength(path);
    if (length < 0) return refuse(why, "cannot open the file");
    if (length > kMaxFileBytes) return refuse(why, "file larger than 64 MB");
    std::string bytes;
    if (!plat::fs::readFile(path, bytes)) return refuse(why, "cannot read the file");
    return decodeBitmap(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), why);
}

std::unique_ptr<DC> DC::createMemoryDC() { return std::unique_ptr<DC>(new DC); }

std::unique_ptr<DC> DC::forSurface(surf::Surface& surface) {
    std::unique_ptr<DC> dc(new DC);
    dc->_surface = &surface;
    return dc;
}

std::shared_ptr<Bitmap> DC::selectBitmap(std::shared_ptr<Bitmap> b) {
    std::swap(_bitmap, b);
    return b;
}

int DC::getDIBColorTable(int start, int count, RgbQuad* out) const {
    if (!_bitmap || _bitmap->bitCount() != 8 || !out || start < 0 || start >= 256 || count <= 0) return 0;
    const int n = std::min(count, 256 - start);
    std::copy_n(_bitmap->colours().begin() + start, n, out);
    return n;
}

int DC::setDIBColorTable(int start, int count, const RgbQuad* in) {
    if (!_bitmap || _bitmap->bitCount() != 8 || !in || start < 0 || start >= 256 || count <= 0) return 0;
    const int n = std::min(count, 256 - start);
    std::copy_n(in, n, _bitmap->colours().begin() + start);
    return n;
}

bool bitBlt(DC& dst, int x, int y, int w, int h, DC& src, int sx, int sy, uint32_t rop) {
    if (rop != SRCCOPY || !src.bitmap() || w <= 0 || h <= 0) return false;
    const Bitmap& from = *src.bitmap();
    // Clip to the source.
    if (sx < 0) x -= sx, w += sx, sx = 0;
    if (sy < 0) y -= sy, h += sy, sy = 0;
    w = std::min(w, from.width() - sx);
    h = std::min(h, from.height() - sy);
    if (surf::Surface* s = dst.surface()) {
        if (x < 0) sx -= x, w += x, x = 0;
        if (y < 0) sy -= y, h += y, y = 0;
        w = std::min(w, s->width() - x);
        h = std::min(h, s->height() - y);
        if (w <= 0 || h <= 0) return true;
        const surf::PixelFormat& f = s->desc().format;
        const bool indexed = (f.flags & surf::DDPF_PALETTEINDEXED8) != 0;
        if (indexed && from.bitCount() != 8) return false;
        surf::LockInfo lk;
        if (s->lock(lk, surf::DDLOCK_WAIT) != surf::DD_OK) return false;
        const int bytes = f.bits <= 8 ? 1 : (f.bits <= 16 ? 2 : 4);
        for (int j = 0; j < h; ++j) {
            uint8_t* out = lk.pixels + size_t(y + j) * size_t(lk.pitch) + size_t(x) * bytes;
            const uint8_t* in = from.row(sy + j);
            for (int i = 0; i < w; ++i, out += bytes) {
                if (indexed) {
                    *out = in[sx + i];
                    continue;
                }
                const uint32_t bgr = from.colourAt(sx + i, sy + j);
                const uint32_t rgb = (bgr & 0xFF) << 16 | (bgr & 0xFF00) | (bgr >> 16 & 0xFF);
                const uint32_t raw = surf::packColour(f, rgb & 0x00FFFFFFu);
                store(out, raw, bytes);
            }
        }
        s->unlock();
        return true;
    }
    Bitmap* to = dst.bitmap();
    if (!to) return false;
    if (x < 0) sx -= x, w += x, x = 0;
    if (y < 0) sy -= y, h += y, y = 0;
    w = std::min(w, to->width() - x);
    h = std::min(h, to->height() - y);
    if (w <= 0 || h <= 0) return true;
    if (to->bitCount() == 8 && from.bitCount() != 8) return false;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            if (to->bitCount() == 8) {
                to->row(y + j)[x + i] = from.row(sy + j)[sx + i];
            } else {
                const uint32_t bgr = from.colourAt(sx + i, sy + j);
                uint8_t* p = to->row(y + j) + size_t(x + i) * 3;
                p[0] = uint8_t(bgr >> 16), p[1] = uint8_t(bgr >> 8), p[2] = uint8_t(bgr);
            }
        }
    return true;
}

}  // namespace plat::gfx2d
