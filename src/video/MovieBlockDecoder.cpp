/*
 * Decodes a whole frame of block-coded video, kind 3 or 4, into 16-bit pels or, doubled, into
 * pairs of them. decode checks the header, brings the dequantiser up to date and hands the payload
 * to kind3 or kind4, which walk the 16x16 macroblocks, fill four luma and two chroma 8x8 blocks
 * (coded ones through inverseBlockTransform) and write them with convert. The colour tables must
 * have been filled by buildMovieColourTables before that. Where a kind 3 payload ends early or a
 * kind 4 stream breaks, the rest is taken from the previous frame if one is given.
 */
#include "video/MovieBlockDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "video/MovieDescriptor.h"

namespace video {

// Scan position to place in the block, row * 8 + column: position 2 is 8, row 1 of column 0. Both
// kinds send their coefficients in this order, low frequencies first.
const uint8_t kMovieZigzag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Weights for kind 4, growing towards the high frequencies. The table is not symmetric (row 0,
// column 4 is 26; row 4, column 0 is 22), so swapping rows and columns changes the result.
const uint8_t kMovieIntraMatrix[64] = {
    8,  16, 19, 22, 26, 27, 29, 34, 16, 16, 22, 24, 27, 29, 34, 37, 19, 22, 26, 27, 29, 34,
    34, 38, 22, 22, 26, 27, 29, 34, 37, 40, 22, 26, 27, 29, 32, 35, 40, 48, 26, 27, 29, 32,
    35, 40, 48, 58, 26, 27, 29, 34, 38, 46, 56, 69, 27, 29, 35, 38, 46, 56, 69, 83};

// Each row is code, length, run of zeros, level. The sign is not part of the code but a bit after
// it. Run 0 with level 0 ends a block, and run 64 is the escape to a spelled-out run and level.
// Codes longer than 8 bits must begin with six zeros, since VlcTables files them by the bits after
// those.
const MovieAcCode kMovieAcCodes[] = {
    {0b10, 2, 0, 0},
    {0b11, 2, 0, 1},
    {0b011, 3, 1, 1},
    {0b0100, 4, 0, 2},
    {0b0101, 4, 2, 1},
    {0b00101, 5, 0, 3},
    {0b00111, 5, 3, 1},
    {0b00110, 5, 4, 1},
    {0b000110, 6, 1, 2},
    {0b000111, 6, 5, 1},
    {0b000101, 6, 6, 1},
    {0b000100, 6, 7, 1},
    {0b0000110, 7, 0, 4},
    {0b0000100, 7, 2, 2},
    {0b0000111, 7, 8, 1},
    {0b0000101, 7, 9, 1},
    {0b000001, 6, 64, 0},
    {0b00100110, 8, 0, 5},
    {0b00100001, 8, 0, 6},
    {0b00100101, 8, 1, 3},
    {0b00100100, 8, 3, 2},
    {0b00100111, 8, 10, 1},
    {0b00100011, 8, 11, 1},
    {0b00100010, 8, 12, 1},
    {0b00100000, 8, 13, 1},
    {0b0000001010, 10, 0, 7},
    {0b0000001100, 10, 1, 4},
    {0b0000001011, 10, 2, 3},
    {0b0000001111, 10, 4, 2},
    {0b0000001001, 10, 5, 2},
    {0b0000001110, 10, 14, 1},
    {0b0000001101, 10, 15, 1},
    {0b0000001000, 10, 16, 1},
    {0b000000011101, 12, 0, 8},
    {0b000000011000, 12, 0, 9},
    {0b000000010011, 12, 0, 10},
    {0b000000010000, 12, 0, 11},
    {0b000000011011, 12, 1, 5},
    {0b000000010100, 12, 2, 4},
    {0b000000011100, 12, 3, 3},
    {0b000000010010, 12, 4, 3},
    {0b000000011110, 12, 6, 2},
    {0b000000010101, 12, 7, 2},
    {0b000000010001, 12, 8, 2},
    {0b000000011111, 12, 17, 1},
    {0b000000011010, 12, 18, 1},
    {0b000000011001, 12, 19, 1},
    {0b000000010111, 12, 20, 1},
    {0b000000010110, 12, 21, 1},
    {0b0000000011010, 13, 0, 12},
    {0b0000000011001, 13, 0, 13},
    {0b0000000011000, 13, 0, 14},
    {0b0000000010111, 13, 0, 15},
    {0b0000000010110, 13, 1, 6},
    {0b0000000010101, 13, 1, 7},
    {0b0000000010100, 13, 2, 5},
    {0b0000000010011, 13, 3, 4},
    {0b0000000010010, 13, 5, 3},
    {0b0000000010001, 13, 9, 2},
    {0b0000000010000, 13, 10, 2},
    {0b0000000011111, 13, 22, 1},
    {0b0000000011110, 13, 23, 1},
    {0b0000000011101, 13, 24, 1},
    {0b0000000011100, 13, 25, 1},
    {0b0000000011011, 13, 26, 1},
    {0b00000000011111, 14, 0, 16},
    {0b00000000011110, 14, 0, 17},
    {0b00000000011101, 14, 0, 18},
    {0b00000000011100, 14, 0, 19},
    {0b00000000011011, 14, 0, 20},
    {0b00000000011010, 14, 0, 21},
    {0b00000000011001, 14, 0, 22},
    {0b00000000011000, 14, 0, 23},
    {0b00000000010111, 14, 0, 24},
    {0b00000000010110, 14, 0, 25},
    {0b00000000010101, 14, 0, 26},
    {0b00000000010100, 14, 0, 27},
    {0b00000000010011, 14, 0, 28},
    {0b00000000010010, 14, 0, 29},
    {0b00000000010001, 14, 0, 30},
    {0b00000000010000, 14, 0, 31},
    {0b000000000011000, 15, 0, 32},
    {0b000000000010111, 15, 0, 33},
    {0b000000000010110, 15, 0, 34},
    {0b000000000010101, 15, 0, 35},
    {0b000000000010100, 15, 0, 36},
    {0b000000000010011, 15, 0, 37},
    {0b000000000010010, 15, 0, 38},
    {0b000000000010001, 15, 0, 39},
    {0b000000000010000, 15, 0, 40},
    {0b000000000011111, 15, 1, 8},
    {0b000000000011110, 15, 1, 9},
    {0b000000000011101, 15, 1, 10},
    {0b000000000011100, 15, 1, 11},
    {0b000000000011011, 15, 1, 12},
    {0b000000000011010, 15, 1, 13},
    {0b000000000011001, 15, 1, 14},
    {0b0000000000010011, 16, 1, 15},
    {0b0000000000010010, 16, 1, 16},
    {0b0000000000010001, 16, 1, 17},
    {0b0000000000010000, 16, 1, 18},
    {0b0000000000010100, 16, 6, 3},
    {0b0000000000011010, 16, 11, 2},
    {0b0000000000011001, 16, 12, 2},
    {0b0000000000011000, 16, 13, 2},
    {0b0000000000010111, 16, 14, 2},
    {0b0000000000010110, 16, 15, 2},
    {0b0000000000010101, 16, 16, 2},
    {0b0000000000011111, 16, 27, 1},
    {0b0000000000011110, 16, 28, 1},
    {0b0000000000011101, 16, 29, 1},
    {0b0000000000011100, 16, 30, 1},
    {0b0000000000011011, 16, 31, 1},
};
const int kMovieAcCodeCount = int(sizeof kMovieAcCodes / sizeof kMovieAcCodes[0]);

const MovieAcCode kMovieDcLumaCodes[9] = {
    {0b100, 3, 0, 0},     {0b00, 2, 0, 1},       {0b01, 2, 0, 2},        {0b101, 3, 0, 3},      {0b110, 3, 0, 4},
    {0b1110, 4, 0, 5},    {0b11110, 5, 0, 6},    {0b111110, 6, 0, 7},    {0b1111110, 7, 0, 8}};
const MovieAcCode kMovieDcChromaCodes[9] = {
    {0b00, 2, 0, 0},       {0b01, 2, 0, 1},        {0b10, 2, 0, 2},         {0b110, 3, 0, 3},
    {0b1110, 4, 0, 4},     {0b11110, 5, 0, 5},     {0b111110, 6, 0, 6},     {0b1111110, 7, 0, 7},
    {0b11111110, 8, 0, 8}};

namespace {

constexpr double kPi = 3.14159265358979323846;

double aanScale(int k) { return k == 0 ? 1.0 : std::sqrt(2.0) * std::cos(k * kPi / 16.0); }

// Look-up tables of the variable-length codes: an entry holds the code's length (0: no code)
// and what it decodes to.
struct VlcEntry {
    uint8_t length = 0;
    uint8_t run = 0;
    uint8_t level = 0;
};
struct VlcTables {
    VlcEntry ac8[256];     // codes of up to 8 bits, by the next 8 bits
    VlcEntry ac16[1024];   // codes beginning with six zeros, by the 10 bits after them
    VlcEntry dcLuma[256], dcChroma[256];
    VlcTables() {
        for (int i = 0; i < kMovieAcCodeCount; ++i) {
            const MovieAcCode& c = kMovieAcCodes[i];
            VlcEntry e{c.length, c.run, c.level};
            if (c.length <= 8) {
                // A code fills each entry that begins with it, so the bits after it do not matter:
                // 011 takes the 32 entries from 96 to 127.
                const int span = 1 << (8 - c.length);
                for (int k = 0; k < span; ++k) ac8[(c.bits << (8 - c.length)) + k] = e;
            } else {
                // The six zeros are left out of the index. The 10-bit code 0000001010 has a tail
                // of 4 bits and takes entries 640 to 703. Entries no code reaches keep length 0,
                // which kind4 treats as broken data.
                const int tail = c.length - 6, span = 1 << (10 - tail);
                for (int k = 0; k < span; ++k) ac16[(c.bits << (10 - tail)) + k] = e;
            }
        }
        for (int s = 0; s < 9; ++s) {
            fill(dcLuma, kMovieDcLumaCodes[s]);
            fill(dcChroma, kMovieDcChromaCodes[s]);
        }
        // The all-ones codes past the largest size count as size 0.
        fill(dcLuma, MovieAcCode{0b1111111, 7, 0, 0});
        fill(dcChroma, MovieAcCode{0b11111111, 8, 0, 0});
    }
    static void fill(VlcEntry* t, const MovieAcCode& c) {
        const int span = 1 << (8 - c.length);
        for (int k = 0; k < span; ++k) t[(c.bits << (8 - c.length)) + k] = VlcEntry{c.length, 0, c.level};
    }
};
const VlcTables& vlc() {
    static const VlcTables t;
    return t;
}

// Bits least significant first from successive bytes; past the end it answers zeros and
// remembers that it ran out.
struct LsbBits {
    const uint8_t* p;
    size_t bits;
    size_t pos = 0;
    bool over = false;
    // The first bit read becomes bit 0 of the answer: from the byte B4, get(3) gives 4 and then
    // get(5) gives 22.
    uint32_t get(int count) {
        uint32_t v = 0;
        for (int i = 0; i < count; ++i, ++pos) {
            if (pos >= bits) {
                over = true;
                continue;
            }
            v |= uint32_t((p[pos >> 3] >> (pos & 7)) & 1) << i;
        }
        return v;
    }
};

// Bits from successive 32-bit little-endian words, each from its most significant bit down;
// past the end it answers zeros and remembers that it ran out.
struct MsbWordBits {
    const uint8_t* p;
    size_t n;
    size_t next = 0;  // byte of the next word to load
    uint64_t acc = 0;
    int have = 0;
    size_t used = 0, total = 0;
    bool over = false;
    MsbWordBits(const uint8_t* data, size_t size) : p(data), n(size), total(size * 8) {}
    // Unread bits sit at the top of acc and the new word goes right below them. The bytes 78 56 34
    // 12 make the word 0x12345678, so get(4) gives 1 and get(8) then 0x23. Requests of up to 32
    // bits call this only with have below 32, which leaves room for the word.
    void load() {
        uint32_t w = 0;
        for (int i = 0; i < 4; ++i, ++next)
            if (next < n) w |= uint32_t(p[next]) << (8 * i);
        acc |= uint64_t(w) << (32 - have);
        have += 32;
    }
    uint32_t peek(int count) {
        while (have < count) load();
        return uint32_t(acc >> (64 - count));
    }
    void skip(int count) {
        while (have < count) load();
        acc <<= count;
        have -= count;
        used += size_t(count);
        // Only bits that are used up count towards running out, so peek may look past the end near
        // the last code.
        if (used > total) over = true;
    }
    uint32_t get(int count) {
        if (count == 0) return 0;
        uint32_t v = peek(count);
        skip(count);
        return v;
    }
};

// Sign-extends the low bits: signedBits(15, 4) is -1 and signedBits(7, 4) is 7. bits must be from
// 1 to 32.
int signedBits(uint32_t v, int bits) { return int(int32_t(v << (32 - bits)) >> (32 - bits)); }

}  // namespace

// Takes the transform's own row and column scale out of a coefficient in advance, in units of
// 1/8192: 8192 for (0, 0), 5906 for (0, 1).
int32_t blockPrescale(int r, int c) { return int32_t(std::lround(8192.0 / (aanScale(r) * aanScale(c)))); }

void blockDequantiser(int kind, int q, int32_t out[64]) {
    q = std::clamp(q, 0, 100);
    if (kind == 3) {
        // The weight climbs with r + c from t at (0, 0) to t + h at (7, 7). q = 50 gives t = 19
        // and h = 16, so 19 to 35; q = 100 gives 8 to 10 and q = 0 gives 30 to 60.
        const int t = 8 + (22 * (100 - q)) / 100;
        const int h = 10 + (50 * (100 - q)) / 100 - t;
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) out[r * 8 + c] = blockPrescale(r, c) * (t + ((r + c) * h) / 14);
        return;
    }
    if (q == 100) {
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) out[r * 8 + c] = blockPrescale(r, c) * 8;
        return;
    }
    // q from 0 to 99 scales the matrix by 6.6875 down to 0.5; at q = 75 the factor is 2, so a
    // weight of 16 becomes 32. m holds it in 16.16, and the product below needs 64 bits.
    const double f = (107 - q) / 16.0;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            const int64_t m = int64_t(kMovieIntraMatrix[r * 8 + c] * f * 65536.0);
            out[r * 8 + c] = int32_t((int64_t(blockPrescale(r, c)) * m + 32768) >> 16);
        }
    // The DC step does not follow q here: it stays 8 * 8192 = 65536.
    out[0] = blockPrescale(0, 0) * 8;
}

namespace {
// One 8-point pass of the transform: the transpose of the scaled forward flow graph.
inline void idct8(const float* in, int inStride, float* out, int outStride) {
    const float y0 = in[0], y1 = in[inStride], y2 = in[2 * inStride], y3 = in[3 * inStride], y4 = in[4 * inStride],
                y5 = in[5 * inStride], y6 = in[6 * inStride], y7 = in[7 * inStride];
    if (y1 == 0 && y2 == 0 && y3 == 0 && y4 == 0 && y5 == 0 && y6 == 0 && y7 == 0) {
        for (int i = 0; i < 8; ++i) out[i * outStride] = y0;
        return;
    }
    constexpr float c707 = 0.70710678f, c541 = 0.5411961f, c1306 = 1.306563f, c382 = 0.3826834f;
    // Even part.
    float t10 = y0 + y4, t11 = y0 - y4;
    float t13 = y2 + y6;
    const float z1 = (y2 - y6) * c707;
    const float t12 = z1;
    t13 += z1;
    const float tmp0 = t10 + t13, tmp3 = t10 - t13, tmp1 = t11 + t12, tmp2 = t11 - t12;
    // Odd part.
    const float z13 = y5 + y3, z2 = y5 - y3, z11 = y1 + y7, z4 = y1 - y7;
    const float z3 = z11 - z13;
    const float o11 = z3 * c707;
    const float z5 = (z2 + z4) * c382;
    const float o10 = c541 * z2 + z5;
    const float o12 = c1306 * z4 - z5;
    const float tmp4 = o10, tmp5 = o10 + o11, tmp6 = o11 + o12, tmp7 = z11 + z13 + o12;
    out[0] = tmp0 + tmp7;
    out[7 * outStride] = tmp0 - tmp7;
    out[1 * outStride] = tmp1 + tmp6;
    out[6 * outStride] = tmp1 - tmp6;
    out[2 * outStride] = tmp2 + tmp5;
    out[5 * outStride] = tmp2 - tmp5;
    out[3 * outStride] = tmp3 + tmp4;
    out[4 * outStride] = tmp3 - tmp4;
}
}  // namespace

void inverseBlockTransform(const float in[64], int16_t out[64]) {
    // Each row of horizontal frequencies first (most rows of a coded block are flat or empty),
    // then the eight columns side by side, which the compiler runs as vector lanes.
    float work[64], res[64];
    for (int v = 0; v < 8; ++v) idct8(in + 8 * v, 1, work + 8 * v, 1);
    constexpr float c707 = 0.70710678f, c541 = 0.5411961f, c1306 = 1.306563f, c382 = 0.3826834f;
    for (int x = 0; x < 8; ++x) {
        const float* col = work + x;
        const float y0 = col[0], y1 = col[8], y2 = col[16], y3 = col[24], y4 = col[32], y5 = col[40], y6 = col[48],
                    y7 = col[56];
        const float t10 = y0 + y4, t11 = y0 - y4;
        const float z1 = (y2 - y6) * c707;
        const float t13 = y2 + y6 + z1;
        const float tmp0 = t10 + t13, tmp3 = t10 - t13, tmp1 = t11 + z1, tmp2 = t11 - z1;
        const float z13 = y5 + y3, z2 = y5 - y3, z11 = y1 + y7, z4 = y1 - y7;
        const float o11 = (z11 - z13) * c707;
        const float z5 = (z2 + z4) * c382;
        const float o10 = c541 * z2 + z5;
        const float o12 = c1306 * z4 - z5;
        const float tmp4 = o10, tmp5 = o10 + o11, tmp6 = o11 + o12, tmp7 = z11 + z13 + o12;
        float* o = res + x;
        o[0] = tmp0 + tmp7;
        o[56] = tmp0 - tmp7;
        o[8] = tmp1 + tmp6;
        o[48] = tmp1 - tmp6;
        o[16] = tmp2 + tmp5;
        o[40] = tmp2 - tmp5;
        o[24] = tmp3 + tmp4;
        o[32] = tmp3 - tmp4;
    }
    // >> 17 into -4096..4095: clamped first in floating point, where the bounds are exact.
    constexpr float lo = -536870912.0f, hi = 536870880.0f;  // -4096 << 17, the float below 4096 << 17
    for (int i = 0; i < 64; ++i) {
        float f = res[i];
        f = f < lo ? lo : f;
        f = f > hi ? hi : f;
        // The shift removes the 16 bits of the DC scale and halves once more, so samples are half
        // size: a kind 4 DC of 5 gives 327680 >> 17 = 2, and -5 gives -3, as the shift rounds
        // down.
        out[i] = int16_t(int32_t(f) >> 17);
    }
}

void buildMovieColourTables(MovieColourTables& t, const MovieDescriptor& d) {
    const int bits[3] = {std::clamp(d.redBits, 1, 8), std::clamp(d.greenBits, 1, 8), std::clamp(d.blueBits, 1, 8)};
    const int shifts[3] = {std::clamp(d.redShift, 0, 15), std::clamp(d.greenShift, 0, 15), std::clamp(d.blueShift, 0, 15)};
    const int bright = std::max(0, d.brightness);
    const bool fifteen = bits[0] + bits[1] + bits[2] == 15;
    // Components in 16.16, reduced to the field: the low pel rounded (and kept in the field), the
    // high one truncated.
    auto entry = [&](const int64_t comp16[3], bool luma) {
        int32_t low = 0, high = 0;
        for (int c = 0; c < 3; ++c) {
            // An 8-bit component in 16.16 has 24 bits, of which the top bits[c] stay. In a 5-bit
            // field 198 is 24.75: the low pel gets 25, the high one 24. Chroma parts may be
            // negative because they are added to luma later.
            const int drop = 24 - bits[c];
            const int32_t maxv = (1 << bits[c]) - 1;
            int32_t lo = int32_t((comp16[c] + (int64_t(1) << (drop - 1))) >> drop);
            lo = std::clamp(lo, luma ? 0 : -maxv, maxv);
            int32_t hi = std::clamp(int32_t(comp16[c] >> drop), luma ? 0 : -maxv, maxv);
            low += lo * (1 << shifts[c]);
            high += hi * (1 << shifts[c]);
        }
        if (luma && fifteen) {
            low |= 0x8000;
            high |= 0x8000;
        }
        // Added rather than joined with or: a negative low half borrows one from the high half,
        // and the borrow cancels when convertMacroblock sums the Y, Cb and Cr entries to a low
        // half that is not negative.
        return int32_t(uint32_t(high) << 16) + low;
    };
    for (int k = 0; k < 128; ++k) {
        // k is the low seven bits of a half-size sample, so 64..127 stand for -64..-1. 2 * kk + 1
        // is the middle of the step at full size: k = 10 gives luma 128 + 21 = 149 at brightness
        // 100.
        const int kk = k < 64 ? k : k - 128;
        const int dv = (2 * kk + 1) * bright / 100;
        const int64_t y = std::clamp((128 + 2 * kk + 1) * bright / 100, 0, 255);
        const int64_t ly[3] = {y << 16, y << 16, y << 16};
        const int64_t cb[3] = {0, -22550LL * dv, 116129LL * dv};
        const int64_t cr[3] = {91881LL * dv, -46799LL * dv, 0};
        t.fastY[k] = entry(ly, true);
        t.fastCb[k] = entry(cb, false);
        t.fastCr[k] = entry(cr, false);
    }
    const bool doubled = d.flags & kMovieDoubleWidth;
    uint32_t* comp[3] = {t.red, t.green, t.blue};
    for (int i = 0; i < 512; ++i) {
        // At brightness 100 entry 243 gives (486 - 383) * 1.164 = 119.9, cut to 119. In a 5-bit
        // field that is 14, and the high pel of a doubled pair, with half a step added, gets 15.
        const int v = std::clamp(int(std::trunc((2 * i - 383) * 1.164)) * bright / 100, 0, 255);
        for (int c = 0; c < 3; ++c) {
            const int drop = 8 - bits[c];
            uint32_t e = uint32_t(v >> drop) << shifts[c];
            if (doubled) e |= (uint32_t(std::min(255, v + ((1 << drop) >> 1)) >> drop) << shifts[c]) << 16;
            comp[c][i] = e;
        }
    }
    for (int i = 0; i < 256; ++i) {
        // The index is the low byte of a signed sample. 0.859107 is 1 / 1.164, so the table's own
        // factor of 1.164 brings the offset back to full strength: a Cr sample of 50 moves the red
        // index by 69. cbToGreen is kept positive and subtracted when used; crToGreen carries its
        // minus and is added.
        const int c = int8_t(uint8_t(i));
        t.crToRed[i] = int16_t(std::lround(c * 1.596 * 0.859107));
        t.cbToBlue[i] = int16_t(std::lround(c * 2.018 * 0.859107));
        t.cbToGreen[i] = int16_t(std::lround(c * 0.391 * 0.859107));
        t.crToGreen[i] = int16_t(std::lround(c * -0.813 * 0.859107));
    }
}

bool readBlockFrameHeader(int kind, const uint8_t* p, size_t n, BlockFrameHeader& h) {
    if (n < 8 || (kind != 3 && kind != 4)) return false;
    const int w = int16_t(uint16_t(p[0] | p[1] << 8)), ht = int16_t(uint16_t(p[2] | p[3] << 8));
    // Sizes must be whole macroblocks, since the decoder divides them by 16 and by 2 and drops any
    // remainder. h is written only once the header has passed.
    if (w <= 0 || ht <= 0 || w > kMaxBlockSide || ht > kMaxBlockSide || w % 16 || ht % 16) return false;
    h.width = w;
    h.height = ht;
    h.quantiser = p[4];
    h.flags = kind == 4 ? p[7] & 3 : 0;
    return true;
}

void MovieBlockDecoder::dequant(int kind, int q) {
    if (kind == _deqKind && q == _deqQ) return;
    blockDequantiser(kind, q, _deq);
    for (int z = 0; z < 64; ++z) {
        const int raster = kMovieZigzag[z];  // v * 8 + u
        const int u = raster & 7, v = raster >> 3;
        // Row and column change places in this look-up. Scan position 10 is row 4, column 0, but
        // takes its step from row 0, column 4, whose kind 4 matrix weight is 26 and not 22.
        _deqZ[z] = float(_deq[u * 8 + v]);
    }
    _deqKind = kind;
    _deqQ = q;
}

namespace {
// The padded precise tables: an index of base + offset + luma, with the offset kept within
// +-kPaddedChroma (the chroma factors reach about 222) and the luma sample within the bounds
// below, looks up what the clamped index into the 512 entries gives.
constexpr int kPaddedChroma = 256;
// Beyond these bounds the luma sample no longer matters. At the low one, even the largest offset,
// 255, gives index -1, which is entry 0; at the high one, even -256 gives 511, the last entry.
// Index sums therefore run from -512 to 1022, and the assertions check that the padding covers
// them.
constexpr int kPaddedLumaLow = -(kPreciseLumaBase + kPaddedChroma), kPaddedLumaHigh = 511 - kPreciseLumaBase + kPaddedChroma;
static_assert(kPreciseLumaBase - kPaddedChroma + kPaddedLumaLow >= -MovieBlockDecoder::kPaddedLow);
static_assert(kPreciseLumaBase + kPaddedChroma - 1 + kPaddedLumaHigh < MovieBlockDecoder::kPaddedEntries - MovieBlockDecoder::kPaddedLow);
// One macroblock's pels, a 2x2 group of luma samples per chroma sample: the chroma part of the
// look-ups is made once for the four. The precise tables come padded (see padTables), so a pel
// takes one clamp of its luma sample instead of one per component.
template <bool Precise, bool Doubled>
void convertMacroblock(const MovieColourTables& t, const uint32_t* const padded[3], const int16_t (&s)[6][64],
                       uint8_t* dst, int pitch) {
    auto put = [](uint8_t* at, uint32_t pel) {
        if constexpr (Doubled) std::memcpy(at, &pel, 4);
        else {
            const uint16_t p16 = uint16_t(pel);
            std::memcpy(at, &p16, 2);
        }
    };
    constexpr int kPel = Doubled ? 4 : 2;
    const uint32_t *red = padded[0], *green = padded[1], *blue = padded[2];
    for (int cy = 0; cy < 8; ++cy) {
        const int16_t* cbRow = s[4] + cy * 8;
        const int16_t* crRow = s[5] + cy * 8;
        // Chroma row cy covers luma rows 2 * cy and 2 * cy + 1. For cy = 5 and cx = 6 the group
        // starts at row 2, column 4 of block 3, the lower right one.
        const int block = (cy >> 2) * 2, lumaRow = (2 * cy & 7) * 8;
        uint8_t* row0 = dst + size_t(2 * cy) * size_t(pitch);
        uint8_t* row1 = row0 + pitch;
        for (int cx = 0; cx < 8; ++cx) {
            const int16_t* l = s[block + (cx >> 2)] + lumaRow + (2 * cx & 7);
            const int y[4] = {l[0], l[1], l[8], l[9]};
            uint32_t pel[4];
            if constexpr (Precise) {
                const int ub = uint8_t(cbRow[cx]), ur = uint8_t(crRow[cx]);
                constexpr int lo = kPreciseLumaBase - kPaddedChroma, hi = kPreciseLumaBase + kPaddedChroma - 1;
                const int r = std::clamp(kPreciseLumaBase + t.crToRed[ur], lo, hi);
                const int g = std::clamp(kPreciseLumaBase - t.cbToGreen[ub] + t.crToGreen[ur], lo, hi);
                const int b = std::clamp(kPreciseLumaBase + t.cbToBlue[ub], lo, hi);
                for (int k = 0; k < 4; ++k) {
                    const int v = std::clamp(y[k], kPaddedLumaLow, kPaddedLumaHigh);
                    pel[k] = red[r + v] + green[g + v] + blue[b + v];
                }
            } else {
                const uint32_t c = uint32_t(t.fastCb[cbRow[cx] & 127]) + uint32_t(t.fastCr[crRow[cx] & 127]);
                for (int k = 0; k < 4; ++k) pel[k] = uint32_t(t.fastY[y[k] & 127]) + c;
            }
            put(row0 + 2 * cx * kPel, pel[0]);
            put(row0 + (2 * cx + 1) * kPel, pel[1]);
            put(row1 + 2 * cx * kPel, pel[2]);
            put(row1 + (2 * cx + 1) * kPel, pel[3]);
        }
    }
}
}  // namespace

// Repeats the first entry below index 0 and the last above 511. It must run after the colour
// tables change and before convert is called with precise set.
void MovieBlockDecoder::padTables() {
    const uint32_t* from[3] = {tables.red, tables.green, tables.blue};
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < kPaddedEntries; ++i) _padded[c][i] = from[c][std::clamp(i - kPaddedLow, 0, 511)];
}

void MovieBlockDecoder::convert(const Mb& mb, uint8_t* dst, int pitch, bool doubled, bool precise) const {
    const uint32_t* const padded[3] = {_padded[0] + kPaddedLow, _padded[1] + kPaddedLow, _padded[2] + kPaddedLow};
    if (precise) {
        if (doubled) convertMacroblock<true, true>(tables, padded, mb.s, dst, pitch);
        else convertMacroblock<true, false>(tables, padded, mb.s, dst, pitch);
    } else {
        if (doubled) convertMacroblock<false, true>(tables, padded, mb.s, dst, pitch);
        else convertMacroblock<false, false>(tables, padded, mb.s, dst, pitch);
    }
}

// Planes are not cleared between frames of one size, so a macroblock that is not passed here keeps
// its older samples. The chroma planes are half as wide and half as high.
void MovieBlockDecoder::keepPlanes(const Mb& mb, int mbx, int mby) {
    const int w = _h.width;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            planeY[size_t(mby * 16 + y) * size_t(w) + size_t(mbx * 16 + x)] = mb.s[(y >> 3) * 2 + (x >> 3)][(y & 7) * 8 + (x & 7)];
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const size_t at = size_t(mby * 8 + y) * size_t(w / 2) + size_t(mbx * 8 + x);
            planeCb[at] = mb.s[4][y * 8 + x];
            planeCr[at] = mb.s[5][y * 8 + x];
        }
}

// dst and src share one pitch, and memcpy needs their rows apart, so the previous frame must be a
// buffer of its own.
void MovieBlockDecoder::copyBlock(uint8_t* dst, const uint8_t* src, int pitch, int pelBytes) const {
    for (int y = 0; y < 16; ++y) std::memcpy(dst + size_t(y) * size_t(pitch), src + size_t(y) * size_t(pitch), size_t(16 * pelBytes));
}

// False means the frame was refused before a pel was written: a bad header or a pitch shorter than
// a row. A damaged payload still gives true. dst and prev must each hold the frame's height in
// rows of pitch bytes.
bool MovieBlockDecoder::decode(int kind, const uint8_t* p, size_t n, uint8_t* dst, const uint8_t* prev, int pitch,
                               bool doubled) {
    BlockFrameHeader h;
    if (!readBlockFrameHeader(kind, p, n, h)) return false;
    const int pelBytes = doubled ? 4 : 2;
    if (pitch < h.width * pelBytes) return false;
    const bool resized = h.width != _h.width || h.height != _h.height;
    _h = h;
    dequant(kind, h.quantiser);
    if (keepSamples) {
        const size_t luma = size_t(h.width) * size_t(h.height);
        if (resized || planeY.size() != luma) {
            planeY.assign(luma, 0);
            planeCb.assign(luma / 4, 0);
            planeCr.assign(luma / 4, 0);
        }
        // kind4 overwrites the planes while its copies still need the samples of the frame before,
        // so those are set aside first.
        _prevY = planeY;
        _prevCb = planeCb;
        _prevCr = planeCr;
    }
    lastFrameDamaged = false;
    if (kind == 4 && (h.flags & kBlockPrecise)) padTables();  // the tables may have been rebuilt since
    return kind == 3 ? kind3(p + 8, n - 8, dst, prev, pitch, doubled) : kind4(p + 8, n - 8, dst, prev, pitch, doubled);
}

bool MovieBlockDecoder::kind3(const uint8_t* p, size_t n, uint8_t* dst, const uint8_t* prev, int pitch, bool doubled) {
    const int pelBytes = doubled ? 4 : 2;
    const int mbw = _h.width / 16, mbh = _h.height / 16;
    const float dcDeq = float(_deq[0]);
    size_t at = 0;
    Mb mb;
    for (int mby = 0; mby < mbh; ++mby)
        for (int mbx = 0; mbx < mbw; ++mbx) {
            uint8_t* out = dst + size_t(mby * 16) * size_t(pitch) + size_t(mbx * 16 * pelBytes);
            // Each macroblock is a length byte and that many bytes. at is not moved past a record
            // that is cut off, so the macroblocks after it all take the same branch.
            const size_t L = at < n ? p[at] : 0;
            if (at >= n || at + 1 + L > n) {
                // The payload ended: what is left keeps the previous frame.
                lastFrameDamaged = true;
                if (prev) copyBlock(out, prev + (out - dst), pitch, pelBytes);
                continue;
            }
            const uint8_t* data = p + at + 1;
            at += 1 + L;
            auto flat = [&](int block, int8_t v) {
                // Brings the value to the half-size scale of the transform's output: with q = 50
                // the DC step is 19 * 8192, so a value of 100 gives lround(237.5) = 238 and then
                // 119.
                const int s = int(std::lround(v * double(_deq[0]) / 65536.0)) >> 1;
                std::fill(std::begin(mb.s[block]), std::end(mb.s[block]), int16_t(s));
            };
            // 3 bytes: one luma value for all four blocks, then Cb and Cr. 6 bytes: one value for
            // each block. 12 bytes: the same six in the even bytes, with the odd ones ignored.
            if (L == 3 || L == 6 || L == 12) {
                const int step = L == 12 ? 2 : 1;
                for (int b = 0; b < 4; ++b) flat(b, int8_t(data[L == 3 ? 0 : b * step]));
                flat(4, int8_t(data[L == 3 ? 1 : 4 * step]));
                flat(5, int8_t(data[L == 3 ? 2 : 5 * step]));
            } else if (L >= 13) {
                LsbBits bits{data, L * 8};
                for (int b = 0; b < 6; ++b) {
                    float coef[64] = {};
                    coef[0] = float(signedBits(bits.get(8), 8)) * dcDeq;
                    int z = 1;
                    // There is no end mark; a block ends when z reaches 64. A skip may be 0, but
                    // each code uses up bits, so the loop still ends when they run out. A skip
                    // beyond 64 writes nothing, as z is tested before the next code.
                    while (z < 64 && !bits.over) {
                        const uint32_t c = bits.get(3);
                        switch (c) {
                            case 0: z += 1; break;
                            case 4: z += 2; break;
                            case 1: z += 2 * int(bits.get(5)); break;
                            case 5: z += 1 + 2 * int(bits.get(5)); break;
                            case 2: coef[kMovieZigzag[z]] = _deqZ[z], ++z; break;
                            case 6: coef[kMovieZigzag[z]] = -_deqZ[z], ++z; break;
                            default: {
                                // The top bit of the 3-bit code is the lowest bit of the level:
                                // code 7 followed by 5 gives 11, code 3 followed by 5 gives 10. 63
                                // would be -1, which code 6 already covers, so it announces an
                                // 8-bit level instead.
                                const uint32_t six = (c >> 2) | bits.get(5) << 1;
                                const int level = six == 63 ? signedBits(bits.get(8), 8) : signedBits(six, 6);
                                coef[kMovieZigzag[z]] = float(level) * _deqZ[z];
                                ++z;
                            }
                        }
                    }
                    inverseBlockTransform(coef, mb.s[b]);
                }
                if (bits.over) lastFrameDamaged = true;
            } else {
                continue;  // any other length draws nothing there
            }
            convert(mb, out, pitch, doubled, false);
            if (keepSamples) keepPlanes(mb, mbx, mby);
        }
    return true;
}

// One bit stream runs through the whole frame without lengths, so after an error there is no place
// to start again: broken stays set and the rest is copied from prev.
bool MovieBlockDecoder::kind4(const uint8_t* p, size_t n, uint8_t* dst, const uint8_t* prev, int pitch, bool doubled) {
    const int pelBytes = doubled ? 4 : 2;
    const int mbw = _h.width / 16, mbh = _h.height / 16;
    const bool copies = !(_h.flags & kBlockNoCopies), precise = _h.flags & kBlockPrecise;
    const VlcTables& t = vlc();
    MsbWordBits bits(p, n);
    // The running DC values for luma, Cb and Cr; they carry on across rows, and copied macroblocks
    // leave them alone.
    int predictor[3] = {0, 0, 0};
    const float dcDeq = float(_deq[0]);
    bool broken = false;
    Mb mb;
    for (int mby = 0; mby < mbh; ++mby)
        for (int mbx = 0; mbx < mbw; ++mbx) {
            uint8_t* out = dst + size_t(mby * 16) * size_t(pitch) + size_t(mbx * 16 * pelBytes);
            const uint8_t* same = prev ? prev + (out - dst) : nullptr;
            if (broken) {
                if (same) copyBlock(out, same, pitch, pelBytes);
                continue;
            }
            // The copy bit is in the stream only when copies are allowed; reading it otherwise
            // would shift all that follows.
            if (copies && bits.get(1)) {
                // The offset runs from -8 to 7 and is subtracted: dx = 3 at mbx = 2 copies from
                // column 29.
                const int dx = signedBits(bits.get(4), 4), dy = signedBits(bits.get(4), 4);
                const int sx = mbx * 16 - dx, sy = mby * 16 - dy;
                // A source outside the previous frame leaves the macroblock as it was there.
                const bool inside = sx >= 0 && sy >= 0 && sx + 16 <= _h.width && sy + 16 <= _h.height;
                if (prev) {
                    const uint8_t* src = inside ? prev + size_t(sy) * size_t(pitch) + size_t(sx * pelBytes) : same;
                    copyBlock(out, src, pitch, pelBytes);
                }
                if (keepSamples) {
                    const int w = _h.width;
                    for (int y = 0; y < 16; ++y)
                        for (int x = 0; x < 16; ++x) {
                            const int fx = inside ? sx + x : mbx * 16 + x, fy = inside ? sy + y : mby * 16 + y;
                            planeY[size_t(mby * 16 + y) * size_t(w) + size_t(mbx * 16 + x)] = _prevY[size_t(fy) * size_t(w) + size_t(fx)];
                        }
                    for (int y = 0; y < 8; ++y)
                        for (int x = 0; x < 8; ++x) {
                            const int fx = inside ? sx / 2 + x : mbx * 8 + x, fy = inside ? sy / 2 + y : mby * 8 + y;
                            const size_t to = size_t(mby * 8 + y) * size_t(w / 2) + size_t(mbx * 8 + x);
                            const size_t from = size_t(fy) * size_t(w / 2) + size_t(fx);
                            planeCb[to] = _prevCb[from];
                            planeCr[to] = _prevCr[from];
                        }
                }
                if (bits.over) broken = true;
                continue;
            }
            for (int b = 0; b < 6 && !broken; ++b) {
                float coef[64] = {};
                const int comp = b < 4 ? 0 : b - 3;
                const VlcEntry& dc = (comp == 0 ? t.dcLuma : t.dcChroma)[bits.peek(8)];
                bits.skip(dc.length);
                const int size = dc.level;
                if (size > 0) {
                    const uint32_t v = bits.get(size);
                    // A leading 1 means a positive difference, a leading 0 a negative one: with
                    // size 3, 101 is 5 and 010 is 2 - 7 = -5.
                    predictor[comp] += (v >> (size - 1)) ? int(v) : int(v) - ((1 << size) - 1);
                }
                coef[0] = float(predictor[comp]) * dcDeq;
                int pos = 0;
                for (;;) {
                    const uint32_t head = bits.peek(16);
                    // Six leading zeros mean a long code, found by the ten bits after them; other
                    // codes are found by the first eight.
                    const VlcEntry& e = (head >> 10) == 0 ? t.ac16[head & 1023] : t.ac8[head >> 8];
                    if (e.length == 0 || bits.over) {
                        broken = true;
                        break;
                    }
                    bits.skip(e.length);
                    if (e.run == 0 && e.level == 0) break;  // end of block
                    int run, level;
                    if (e.run == 64) {
                        run = int(bits.get(6));
                        // Levels beyond one signed byte take a second one: 0 then 200 is 200, 0x80
                        // then 56 is -200, while a single 0xFB is -5.
                        const uint32_t lb = bits.get(8);
                        if (lb == 0) level = int(bits.get(8));
                        else if (lb == 0x80) level = int(bits.get(8)) - 256;
                        else level = lb > 0x80 ? int(lb) - 256 : int(lb);
                    } else {
                        run = e.run;
                        level = bits.get(1) ? -int(e.level) : int(e.level);
                    }
                    // pos starts at the DC coefficient, so run 0 lands on 1. The check comes
                    // before the write, which keeps pos within the 64 coefficients.
                    pos += run + 1;
                    if (pos > 63) {
                        broken = true;
                        break;
                    }
                    coef[kMovieZigzag[pos]] = float(level) * _deqZ[pos];
                }
                if (bits.over) broken = true;
                if (!broken) inverseBlockTransform(coef, mb.s[b]);
            }
            if (broken) {
                lastFrameDamaged = true;
                if (same) copyBlock(out, same, pitch, pelBytes);
                continue;
            }
            convert(mb, out, pitch, doubled, precise);
            if (keepSamples) keepPlanes(mb, mbx, mby);
        }
    return true;
}

}  // namespace video
