/*
 * Decodes freshly encoded image bytes and compares them pixel by pixel with the recipe they came
 * from, stopping at the first difference and naming it in why. Bitmaps and cursors are compared in
 * their own branches. TARGA and PAL data both end up as 16-bit words and share the final loop.
 */
#include "ImageCheck.h"

#include <cstring>
#include <vector>

#include "Projects/Objects/OBJECTSLAYER/CLTextureLoader.h"
#include "platform/video/cursor.h"
#include "platform/video/gfx2d.h"

namespace imggen {

namespace {
// Keeps the top four bits of each channel in the order alpha, red, green, blue: 0xFF8040C0 becomes
// 0xF84C.
uint16_t to4444(uint32_t p) {
    return uint16_t((p >> 28) << 12 | (p >> 20 & 0xF) << 8 | (p >> 12 & 0xF) << 4 | (p >> 4 & 0xF));
}
}  // namespace

bool checkImage(const Recipe& r, const std::string& bytes, std::string& why) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const ArgbImage& img = r.image;
    // The first path alone decides the format; a recipe without paths gets 0 and ends at "unknown
    // kind".
    const int kind = r.paths.empty() ? 0 : kindOf(r.paths[0]);
    int w = 0, h = 0;
    if (kind == 1) {
        auto bmp = plat::gfx2d::decodeBitmap(data, bytes.size(), &why);
        if (!bmp) return false;
        if (bmp->width() != img.width || bmp->height() != img.height || bmp->bitCount() != 8)
            return why = "bitmap size or depth differs", false;
        // Eight-bit output can lose colours, so the comparison is with the palette version of the
        // image, not with its original pixels.
        const IndexedImage expected = toIndexed(img);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const Rgb& c = expected.palette[expected.pixels[size_t(y) * img.width + x]];
                const uint32_t bgr = uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16;
                if (bmp->colourAt(x, y) != bgr) return why = "bitmap pixel differs", false;
            }
        return true;
    }
    if (kind == 4) {
        auto cur = plat::ui::decodeCursor(data, bytes.size(), &why);
        if (!cur) return false;
        if (cur->width != img.width || cur->height != img.height || cur->hotX != r.hotX || cur->hotY != r.hotY)
            return why = "cursor size or point differs", false;
        for (size_t k = 0; k < img.pixels.size(); ++k) {
            // Uses the same 0x80 threshold as encodeCur32; the two must change together.
            const bool opaque = (img.pixels[k] >> 24) >= 0x80;
            const uint32_t want = opaque ? img.pixels[k] | 0xFF000000u : 0u;
            if ((cur->argb[k] >> 24 ? cur->argb[k] : 0u) != want) return why = "cursor pixel differs", false;
        }
        return true;
    }
    std::vector<uint8_t> words(size_t(img.width) * img.height * 2);
    if (kind == 2) {
        if (!CLTextureLoader::parseTgaHeader(data, bytes.size(), 32, w, h, &why)) return false;
        // The buffer is sized from the recipe, so the size has to match before any pixels are
        // decoded into it.
        if (w != img.width || h != img.height) return why = "TARGA size differs", false;
        CLTextureLoader::decodeTgaPixels(data, bytes.size(), words.data(), img.width * 2, w, h);
    } else if (kind == 3) {
        if (!CLTextureLoader::parsePalHeader(data, bytes.size(), w, h, &why)) return false;
        if (w != img.width || h != img.height) return why = "PAL size differs", false;
        std::memcpy(words.data(), data + 8, words.size());
    } else {
        return why = "unknown kind", false;
    }
    for (size_t k = 0; k < img.pixels.size(); ++k) {
        uint16_t v;
        // Copied because the byte buffer is not typed as 16-bit words.
        std::memcpy(&v, words.data() + k * 2, 2);
        if (v != to4444(img.pixels[k])) return why = "pixel differs", false;
    }
    return true;
}

}  // namespace imggen
