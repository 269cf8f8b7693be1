#pragma once
// 2D bitmaps in the manner the renderer's texture loader expects: .bmp files loaded as
// device-independent bitmap sections with their colour table, memory device contexts that
// hold a bitmap, device contexts over a surface, and a plain source copy between them that
// converts palette colours to the surface's format by truncation (so cyan stays exactly
// 0x07FF on 5-6-5 and 0x03FF on 5-5-5). Colours are 0x00BBGGRR.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/video/surf.h"

namespace plat::gfx2d {

constexpr uint32_t SRCCOPY = 0x00CC0020;

struct RgbQuad {
    uint8_t blue = 0, green = 0, red = 0, reserved = 0;
    bool operator==(const RgbQuad&) const = default;
};

// A device-independent bitmap section: 8-bit palettised or 24-bit, rows kept top-down,
// each row padded to 4 bytes.
class Bitmap {
public:
    Bitmap(int width, int height, int bitCount);
    int width() const { return _width; }
    int height() const { return _height; }
    int bitCount() const { return _bitCount; }
    int stride() const { return _stride; }
    uint8_t* row(int y) { return _bits.data() + size_t(y) * size_t(_stride); }
    const uint8_t* row(int y) const { return _bits.data() + size_t(y) * size_t(_stride); }
    std::array<RgbQuad, 256>& colours() { return _colours; }
    const std::array<RgbQuad, 256>& colours() const { return _colours; }
    // 0x00BBGGRR of the pixel.
    uint32_t colourAt(int x, int y) const;

private:
    int _width, _height, _bitCount, _stride;
    std::vector<uint8_t> _bits;
    std::array<RgbQuad, 256> _colours{};
};

// Largest side accepted from a file.
constexpr int kMaxBitmapSide = 16384;

// Decodes a .bmp image (bottom-up or top-down, uncompressed, 8 or 24 bits per pixel). Other
// depths, compressed images and malformed or short files give null and the reason in why.
std::shared_ptr<Bitmap> decodeBitmap(const uint8_t* data, size_t size, std::string* why = nullptr);
// The same from a file (through the path resolver); files over 64 MB are refused.
std::shared_ptr<Bitmap> loadBitmapFile(const std::string& path, std::string* why = nullptr);

// A device context: a memory context that holds a selected bitmap, or one over a surface.
class DC {
public:
    static std::unique_ptr<DC> createMemoryDC();
    // A context drawing into the surface; drawing locks the surface for the time of the call.
    static std::unique_ptr<DC> forSurface(surf::Surface& surface);

    // Selects the bitmap; answers the one selected before (null at first).
    std::shared_ptr<Bitmap> selectBitmap(std::shared_ptr<Bitmap> b);
    Bitmap* bitmap() const { return _bitmap.get(); }
    surf::Surface* surface() const { return _surface; }
    // The colour table of the selected 8-bit bitmap; the number of entries copied.
    int getDIBColorTable(int start, int count, RgbQuad* out) const;
    int setDIBColorTable(int start, int count, const RgbQuad* in);

private:
    DC() = default;
    std::shared_ptr<Bitmap> _bitmap;
    surf::Surface* _surface = nullptr;
};

// Copies a w x h block from (sx, sy) of the source to (x, y) of the target, clipped to both.
// Only SRCCOPY. Into an 8-bit palettised surface an 8-bit bitmap's indices are copied as they
// are; into other surfaces every colour is packed to the surface's format, alpha bits clear.
bool bitBlt(DC& dst, int x, int y, int w, int h, DC& src, int sx, int sy, uint32_t rop);

}  // namespace plat::gfx2d
