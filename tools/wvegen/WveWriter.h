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

namespace wvegen {

// Pictures for the block-transform kinds: samples centred on 0 (luma - 128; chroma at half
// size each way), as the decoder's tables read them.
struct YccPicture {
    int width = 0, height = 0;
    std::vector<int16_t> y, cb, cr;
};
// From 0xRRGGBB pels: full-range colours for the fast tables, studio range for the precise ones.
YccPicture toYcc(const std::vector<uint32_t>& rgb, int width, int height, bool precise);
// A kind 3 frame: flat macroblocks by their shortcut, the others coded (detail dropped from the
// highest frequencies until a macroblock fits its length byte).
Bytes blockFrame3(const YccPicture& pic, int quantiser);
// A kind 4 frame; with prev (the decoded previous frame), macroblocks within a few steps of
// prev's at an even shift of -8..7 are copied.
Bytes blockFrame4(const YccPicture& pic, const YccPicture* prev, int quantiser, bool precise);

// The campaign movies: a sky over ground with a sun and a passing aircraft, in the theatre's
// colours, by block-transform frames with PCM or codec-7 sound.
struct BlockMovie {
    int width = 320, height = 240, fps = 15, seconds = 2, rate = 22050, codec = 7, channels = 2;
    int kind = 4;         // 3, 4, or 34 for both in turn
    int quantiser = 80;
    bool precise = true;  // kind 4 colour conversion
    bool copies = true;   // kind 4 copied macroblocks
    uint32_t sky = 0x3060C0, horizon = 0xE0A060, ground = 0x405020;
};
std::vector<uint32_t> blockMovieFrame(const BlockMovie& m, int frame);
struct GeneratedBlocks {
    Bytes file;
    std::vector<Bytes> framePayloads;  // each frame's payload, in order, with its kind
    std::vector<int> kinds;
};
GeneratedBlocks makeBlockMovie(const BlockMovie& m);
// CRC32 of each frame as the decoder draws it in 5-6-5 pels (rows back to back), the previous
// frame kept for copies as a player keeps it.
std::vector<uint32_t> blockFrameCrcs(const GeneratedBlocks& g);

}  // namespace wvegen
