/*
 * Encodes images as BMP, cursor, TARGA and PAL bytes, each built up in a string that the caller
 * receives whole. Numbers wider than a byte go through the little-endian helpers. The BMP, cursor
 * and TARGA encoders write the last image row first, because those files are stored bottom-up,
 * while PAL keeps the order of the image.
 */
#include "ImageWriter.h"

#include "platform/le.h"

namespace imggen {

namespace {

using plat::le::put16;
using plat::le::put32;

// Writes the 14-byte file header and the 40-byte info header. pixelBytes must include the row
// padding, and the caller must append exactly colours palette entries next, since offBits counts
// them: 256 colours put the pixels at 14 + 40 + 1024 = 1078.
void bmpHeaders(std::string& out, int width, int height, int bits, int colours, size_t pixelBytes) {
    const uint32_t offBits = 14 + 40 + uint32_t(colours) * 4;
    out += "BM";
    put32(out, uint32_t(offBits + pixelBytes));
    put32(out, 0);
    put32(out, offBits);
    put32(out, 40);
    put32(out, uint32_t(width));
    put32(out, uint32_t(height));  // bottom-up
    put16(out, 1);
    put16(out, uint16_t(bits));
    put32(out, 0);
    put32(out, uint32_t(pixelBytes));
    put32(out, 2835);
    put32(out, 2835);
    put32(out, uint32_t(colours));
    put32(out, 0);
}

}  // namespace

std::string encodeBmp8(const IndexedImage& image) {
    // Rows are padded to a multiple of four bytes: a width of 5 gives 8.
    const size_t stride = (size_t(image.width) + 3) & ~size_t(3);
    std::string out;
    bmpHeaders(out, image.width, image.height, 8, 256, stride * size_t(image.height));
    for (const Rgb& c : image.palette) {
        out.push_back(char(c.b));
        out.push_back(char(c.g));
        out.push_back(char(c.r));
        out.push_back(0);
    }
    for (int y = image.height - 1; y >= 0; --y) {
        for (int x = 0; x < image.width; ++x) out.push_back(char(image.pixels[size_t(y) * image.width + x]));
        out.append(stride - size_t(image.width), '\0');
    }
    return out;
}

std::string encodeBmp24(const ArgbImage& image) {
    // Three bytes a pixel, then the same rounding: a width of 5 gives 15, padded to 16. Alpha is
    // dropped.
    const size_t stride = (size_t(image.width) * 3 + 3) & ~size_t(3);
    std::string out;
    bmpHeaders(out, image.width, image.height, 24, 0, stride * size_t(image.height));
    for (int y = image.height - 1; y >= 0; --y) {
        for (int x = 0; x < image.width; ++x) {
            const uint32_t p = image.pixels[size_t(y) * image.width + x];
            out.push_back(char(p & 0xFF));
            out.push_back(char(p >> 8 & 0xFF));
            out.push_back(char(p >> 16 & 0xFF));
        }
        out.append(stride - size_t(image.width) * 3, '\0');
    }
    return out;
}

std::string encodeCur32(const ArgbImage& image, int hotX, int hotY) {
    const int w = image.width, h = image.height;
    // The mask has one bit a pixel, in rows padded to 32 bits: 32 pixels take 4 bytes and 33 take
    // 8.
    const size_t andStride = ((size_t(w) + 31) / 32) * 4;
    // Size of the header, colour rows and mask together; a 32 x 32 cursor gives 40 + 4096 + 128 =
    // 4264.
    const size_t bytes = 40 + size_t(w) * h * 4 + andStride * h;
    std::string out;
    put16(out, 0);
    put16(out, 2);  // a cursor
    put16(out, 1);
    // The directory has one byte for each side, and 0 stands for 256.
    out.push_back(char(w >= 256 ? 0 : w));
    out.push_back(char(h >= 256 ? 0 : h));
    out.push_back(0);
    out.push_back(0);
    put16(out, uint16_t(hotX));
    put16(out, uint16_t(hotY));
    put32(out, uint32_t(bytes));
    put32(out, 6 + 16);
    put32(out, 40);
    put32(out, uint32_t(w));
    put32(out, uint32_t(h * 2));  // the colour rows and the mask rows
    put16(out, 1);
    put16(out, 32);
    put32(out, 0);
    put32(out, uint32_t(bytes - 40));
    // The four unused fields that complete the 40-byte header.
    out.append(16, '\0');
    auto opaque = [&](int x, int y) { return (image.pixels[size_t(y) * w + x] >> 24) >= 0x80; };
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) put32(out, opaque(x, y) ? image.pixels[size_t(y) * w + x] | 0xFF000000u : 0u);
    for (int y = h - 1; y >= 0; --y) {
        std::string row(andStride, '\0');
        for (int x = 0; x < w; ++x)
            if (!opaque(x, y)) row[size_t(x) / 8] = char(row[size_t(x) / 8] | (0x80 >> (x % 8)));
        out += row;
    }
    return out;
}

std::string encodeTga32(const ArgbImage& image) {
    std::string out;
    out.push_back(0);  // no id
    out.push_back(0);  // no colour map
    out.push_back(2);  // uncompressed true colour
    out.append(5, '\0');
    put16(out, 0);
    put16(out, 0);
    put16(out, uint16_t(image.width));
    put16(out, uint16_t(image.height));
    out.push_back(32);
    out.push_back(8);  // eight alpha bits, origin bottom left
    // Alpha keeps its eight bits here, and the little-endian write stores each pixel as blue,
    // green, red, alpha.
    for (int y = image.height - 1; y >= 0; --y)
        for (int x = 0; x < image.width; ++x) put32(out, image.pixels[size_t(y) * image.width + x]);
    return out;
}

std::string encodePal(const ArgbImage& image) {
    std::string out;
    out.push_back(8);
    out.push_back(2);
    put16(out, 0);
    put16(out, uint16_t(image.width));
    put16(out, uint16_t(image.height));
    for (uint32_t p : image.pixels) {
        // The same packing as to4444 in the image check, which compares against these words, so a
        // change here needs the same change there.
        const uint16_t v = uint16_t((p >> 28) << 12 | (p >> 20 & 0xF) << 8 | (p >> 12 & 0xF) << 4 | (p >> 4 & 0xF));
        put16(out, v);
    }
    return out;
}

}  // namespace imggen
