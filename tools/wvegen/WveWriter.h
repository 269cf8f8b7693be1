#pragma once
// Writes .wve movies: chunks, audio headers, the three sound codecs and the palette frame
// kinds. The generator makes the run tree's movies with it and the movie tests their fixtures.
#include <cstdint>
#include <string>
#include <vector>

namespace wvegen {

using Bytes = std::vector<uint8_t>;

void put16(Bytes& b, uint16_t v);
void put32(Bytes& b, uint32_t v);
// One chunk: the 4-character tag, its size with the header, the payload.
void chunk(Bytes& out, const char* tag, const Bytes& payload);

// An audio header payload (the tagged record list).
Bytes audioHeader(int channels, int rate, int codec);
// Audio data payloads from interleaved s16 samples (frames x channels).
Bytes pcmPacket(const std::vector<int16_t>& samples, int channels);
struct ImaEncoder { int32_t predictor[2] = {0, 0}, index[2] = {0, 0}; };
Bytes imaPacket(ImaEncoder& enc, const std::vector<int16_t>& stereo);  // stereo frames
// Codec-7 blocks without prediction (coefficient index 0), a shift per block and channel.
Bytes blockAdpcmPacket(const std::vector<int16_t>& samples, int channels);

// The LZ image format (literal runs and back-references).
Bytes lzCompress(const uint8_t* data, size_t n);

struct PaletteImage {
    int width = 0, height = 0;
    std::vector<uint8_t> pels;
};
// A key frame payload: palette of count colours (rgb triples), then the image.
Bytes keyFrame(const PaletteImage& img, const std::vector<uint8_t>& palette);
// A delta frame payload over prev: for each block the first listed vector that reproduces it,
// else a coded block when it has at most four colours, else a raw block.
Bytes deltaFrame(const PaletteImage& prev, const PaletteImage& cur, const std::vector<std::pair<int, int>>& vectors);

uint32_t crc32(const uint8_t* data, size_t n);

// A sample movie: a square moving over a gradient and a rising tone, kinds 1 and 2 at fps.
struct SampleMovie {
    int width = 320, height = 240, fps = 15, seconds = 3, rate = 22050, codec = 10, channels = 2;
    bool sound = true;
    int keyEvery = 15;
};
struct Generated {
    Bytes file;
    std::vector<uint32_t> frameCrcs;  // of each frame's 8-bit image
    std::vector<uint8_t> palette;
};
PaletteImage sampleFrame(const SampleMovie& m, int frame);
std::vector<uint8_t> samplePalette();
Generated makeSampleMovie(const SampleMovie& m);

}  // namespace wvegen
