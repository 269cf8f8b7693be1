#pragma once
// The block-transform frame kinds: 16x16 macroblocks of YCbCr 4:2:0 coded with an 8x8 inverse
// DCT. Kind 3 frames are byte-framed with flat-colour shortcuts; kind 4 frames are one bit stream
// of variable-length codes that may copy macroblocks from the previous frame. Both write 16-bit
// pels (32-bit pairs with the width doubled) through colour tables built once per movie.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace video {

struct MovieDescriptor;

// Sides of block-transform frames: multiples of 16 up to this.
constexpr int kMaxBlockSide = 2048;

// Zigzag position -> raster index (vertical frequency * 8 + horizontal frequency).
extern const uint8_t kMovieZigzag[64];
// The MPEG-1 default intra quantiser matrix in raster order.
extern const uint8_t kMovieIntraMatrix[64];

// The inverse transform's prescale folded into every dequantiser entry: round(8192 / (s(r) s(c)))
// with s(0) = 1, s(k) = sqrt(2) cos(k pi / 16).
int32_t blockPrescale(int r, int c);
// The dequantiser of a kind 3 or 4 frame for quantiser q (0..100), entry [u * 8 + v] for
// horizontal frequency u and vertical frequency v.
void blockDequantiser(int kind, int q, int32_t out[64]);
// Prescaled coefficients in raster order to samples (row-major, 8 per row): the separable
// transform, then >> 17. A sample s stands for the value 2s + 1.
void inverseBlockTransform(const float in[64], int16_t out[64]);

// One MPEG-1 DCT coefficient code (the table for coefficients after the first), sign not
// included; run 0 level 0 marks the end-of-block code, run 64 the escape.
struct MovieAcCode {
    uint16_t bits;
    uint8_t length;
    uint8_t run;
    uint8_t level;
};
extern const MovieAcCode kMovieAcCodes[];
extern const int kMovieAcCodeCount;
// The DC size codes of MPEG-1, by size 0..8: luminance and chrominance.
extern const MovieAcCode kMovieDcLumaCodes[9];
extern const MovieAcCode kMovieDcChromaCodes[9];

struct MovieColourTables {
    // Fast tables by 7-bit sample: each entry two pels (low half rounded, high half truncated),
    // summed without clamping.
    int32_t fastY[128] = {}, fastCb[128] = {}, fastCr[128] = {};
    // Precise tables: components by index, and the chroma offsets by the sample as a byte.
    uint32_t red[512] = {}, green[512] = {}, blue[512] = {};
    int16_t crToRed[256] = {}, cbToBlue[256] = {}, cbToGreen[256] = {}, crToGreen[256] = {};
};
// The luma sample's base entry in the precise tables: sample s stands for Y = 2s + 129, and entry
// i for 1.164 (2i - 383) = 1.164 (Y - 16).
constexpr int kPreciseLumaBase = 248;
void buildMovieColourTables(MovieColourTables& t, const MovieDescriptor& d);

// A kind 3 or 4 header: size, quantiser and (kind 4) flags. False when the payload is shorter
// than its header or the size is not a positive multiple of 16 up to kMaxBlockSide.
struct BlockFrameHeader {
    int width = 0, height = 0, quantiser = 0, flags = 0;
};
constexpr int kBlockNoCopies = 1, kBlockPrecise = 2;
bool readBlockFrameHeader(int kind, const uint8_t* p, size_t n, BlockFrameHeader& h);

class MovieBlockDecoder {
public:
    MovieColourTables tables;

    // Decodes a kind 3 or 4 payload into dst (rows of pitch bytes, 16-bit pels or 32-bit pairs
    // with doubled), copying from prev (the previous frame, same layout) where the stream says
    // so. Macroblocks after a stream that ends early or goes wrong keep the previous frame's
    // pels. False when the header is refused (nothing written).
    bool decode(int kind, const uint8_t* p, size_t n, uint8_t* dst, const uint8_t* prev, int pitch, bool doubled);

    // Tests: with keepSamples the decoded samples are also kept as planes (luma width x height,
    // chroma half that each way; kind 4 copies take the previous planes).
    bool keepSamples = false;
    std::vector<int16_t> planeY, planeCb, planeCr;
    // Set when the last frame's stream ran out or held a code that cannot be decoded.
    bool lastFrameDamaged = false;

    // Index range of the padded precise tables: -kPaddedLow .. kPaddedEntries - kPaddedLow - 1.
    static constexpr int kPaddedLow = 512, kPaddedEntries = 1536;

private:
    struct Mb { int16_t s[6][64]; };
    void dequant(int kind, int q);
    void padTables();
    void convert(const Mb& mb, uint8_t* dst, int pitch, bool doubled, bool precise) const;
    void keepPlanes(const Mb& mb, int mbx, int mby);
    void copyBlock(uint8_t* dst, const uint8_t* src, int pitch, int pelBytes) const;
    bool kind3(const uint8_t* p, size_t n, uint8_t* dst, const uint8_t* prev, int pitch, bool doubled);
    bool kind4(const uint8_t* p, size_t n, uint8_t* dst, const uint8_t* prev, int pitch, bool doubled);

    // The precise component tables, widened on both sides by their end entries.
    uint32_t _padded[3][kPaddedEntries] = {};
    BlockFrameHeader _h;
    int _deqKind = -1, _deqQ = -1;
    int32_t _deq[64] = {};
    float _deqZ[64] = {};  // by zigzag position
    std::vector<int16_t> _prevY, _prevCb, _prevCr;
};

}  // namespace video
