#pragma once
// Writers of the renderer's texture files: 8-bit palettised and 24-bit .bmp, 32-bit .tga and
// the raw 4-4-4-4 .pal. Images are rows top-down; the encoders lay them out as each format
// stores them.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace imggen {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// An 8-bit palettised image.
struct IndexedImage {
    int width = 0, height = 0;
    std::array<Rgb, 256> palette{};
    std::vector<uint8_t> pixels;  // width * height indices
};

// A 32-bit image, 0xAARRGGBB per pixel.
struct ArgbImage {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

std::string encodeBmp8(const IndexedImage& image);
std::string encodeBmp24(const ArgbImage& image);
std::string encodeTga32(const ArgbImage& image);
// 4-4-4-4 words from the top four bits of each channel, first row first.
std::string encodePal(const ArgbImage& image);
// A cursor file of one 32-bit image with its AND mask: pixels under half alpha are transparent.
std::string encodeCur32(const ArgbImage& image, int hotX, int hotY);

}  // namespace imggen
