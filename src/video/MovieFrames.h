#pragma once
// The palette frame kinds (key and delta frames over an 8-bit image), their byte-oriented LZ,
// the conversion into the target's pels, and where a frame lands on the target.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace video {

struct MovieDescriptor;

// Largest frame side; kinds 1 and 2 work in 4x4 blocks, so sides are multiples of 4.
constexpr int kMaxMovieSide = 2048;

// Decompresses an LZ image (its 5- or 8-byte header first) into out; never reads past n nor
// writes past cap, and a back-reference reaches only bytes already written. Answers the bytes
// written.
size_t lzDecompress(const uint8_t* src, size_t n, uint8_t* out, size_t cap);

// The 16 pels of a coded 4x4 block (colours c0..c3, then 16 two-bit indices).
void expandCodedBlock(const uint8_t* coded8, uint8_t out16[16]);

struct PaletteDecoder {
    int width = 0, height = 0;
    bool haveKey = false;
    uint8_t colours[256][3] = {};
    uint32_t table[256] = {};  // colours in the target's pels (pel twice under 0x40)
    std::vector<uint8_t> current, previous;
    std::vector<int32_t> vectorOffsets;
    std::vector<int16_t> vectors;  // x, y pairs
    std::vector<uint8_t> blocks;   // 16 bytes each
    std::vector<uint32_t> indices;
};

// A key frame's payload: size, palette (brightness in percent) and image. False when refused
// (a size that is not a positive multiple of 4 up to kMaxMovieSide, or a payload too short for
// its palette).
bool decodeKeyFrame(PaletteDecoder& d, const uint8_t* p, size_t n, int brightness);
// A delta frame's payload over the last image. False, leaving the image as it was, before any
// key frame, with an index width of 0 or above 32, or a payload too short for its tables.
bool decodeDeltaFrame(PaletteDecoder& d, const uint8_t* p, size_t n);

// Rebuilds the pel table for the target's format in desc.
void buildPaletteTable(PaletteDecoder& d, const MovieDescriptor& desc);
// Writes the current image into rows of pitch bytes (0: back to back): target pels (32-bit
// pairs under 0x40) or, for an 8-bit target (bitsPerPel 8), the indices (each twice under 0x40).
// False when the rows do not fit in cap bytes or a row not in pitch.
bool convertPaletteImage(const PaletteDecoder& d, const MovieDescriptor& desc, void* dst, size_t cap, int pitch = 0);

// Where a frame of the descriptor's size lands on a target of W x H: the destination
// rectangle, and the source size (widths and line count doubled by the flags).
struct MoviePlacement {
    int srcWidth = 0, srcHeight = 0;
    int x = 0, y = 0, width = 0, height = 0;
};
MoviePlacement placeMovieFrame(const MovieDescriptor& desc, int targetWidth, int targetHeight);

}  // namespace video
