// The block-transform frame encoders: a forward DCT, the decoder's own dequantisers, zigzag
// order and code tables, so what they write decodes to the picture within the quantiser's error.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "WveWriter.h"
#include "video/MovieBlockDecoder.h"
#include "video/MovieDescriptor.h"

namespace wvegen {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Scale factor that the AAN form of the transform leaves in row or column k. It is 1 for k = 0 and
// for k = 4, since sqrt(2) * cos(pi / 4) = 1. quantise divides by it once per axis.
double aan(int k) { return k == 0 ? 1.0 : std::sqrt(2.0) * std::cos(k * kPi / 16.0); }

struct Dct {
    double c[8][8];  // c[k][x] = basis
    Dct() {
        for (int k = 0; k < 8; ++k)
            for (int x = 0; x < 8; ++x) c[k][x] = (k ? std::sqrt(2.0 / 8) : std::sqrt(1.0 / 8)) * std::cos((2 * x + 1) * k * kPi / 16);
    }
    // Orthonormal 2-D DCT: out[v * 8 + u].
    void forward(const double in[64], double out[64]) const {
        // The transform is separable, so rows go into tmp first and columns are taken from tmp
        // afterwards, 1024 multiplications in place of 4096. Being orthonormal, it gives a flat
        // block of value m a first coefficient of 8 * m and zeros elsewhere.
        double tmp[64];
        for (int y = 0; y < 8; ++y)
            for (int u = 0; u < 8; ++u) {
                double s = 0;
                for (int x = 0; x < 8; ++x) s += c[u][x] * in[y * 8 + x];
                tmp[y * 8 + u] = s;
            }
        for (int v = 0; v < 8; ++v)
            for (int u = 0; u < 8; ++u) {
                double s = 0;
                for (int y = 0; y < 8; ++y) s += c[v][y] * tmp[y * 8 + u];
                out[v * 8 + u] = s;
            }
    }
};
// The basis is built on the first call and shared by later ones; nothing writes to it after that.
const Dct& dct() {
    static const Dct d;
    return d;
}

// The six blocks of macroblock (mbx, mby): Y top-left, top-right, bottom-left, bottom-right, Cb, Cr.
void macroblock(const YccPicture& p, int mbx, int mby, double out[6][64]) {
    // Bit 0 of b picks the right half and bit 1 the lower half, so b = 2 starts 0 pels across and
    // 8 down.
    for (int b = 0; b < 4; ++b)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const int px = mbx * 16 + (b & 1) * 8 + x, py = mby * 16 + (b >> 1) * 8 + y;
                out[b][y * 8 + x] = p.y[size_t(py) * size_t(p.width) + size_t(px)];
            }
    // Chroma planes have half the width and height, so one 8x8 block of each covers the same 16x16
    // area. Width must be even for cw to be the real row length.
    const int cw = p.width / 2;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const size_t at = size_t(mby * 8 + y) * size_t(cw) + size_t(mbx * 8 + x);
            out[4][y * 8 + x] = p.cb[at];
            out[5][y * 8 + x] = p.cr[at];
        }
}

// Whether a's macroblock is within tolerance of b's pels at (sx, sy) (sx, sy even).
bool sameMacroblock(const YccPicture& a, int mbx, int mby, const YccPicture& b, int sx, int sy) {
    // The limit holds for each sample on its own, not for an average, so a single luma or chroma
    // value that is 5 off rejects the match.
    constexpr int kTolerance = 4;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (std::abs(a.y[size_t(mby * 16 + y) * size_t(a.width) + size_t(mbx * 16 + x)] -
                         b.y[size_t(sy + y) * size_t(b.width) + size_t(sx + x)]) > kTolerance)
                return false;
    // The row length comes from a but also indexes b, so both pictures need the same width;
    // blockFrame4 checks that before it searches.
    const int cw = a.width / 2;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const size_t at = size_t(mby * 8 + y) * size_t(cw) + size_t(mbx * 8 + x);
            // Halving is exact because sx and sy are even; an odd offset would pair luma and
            // chroma from different places.
            const size_t from = size_t(sy / 2 + y) * size_t(cw) + size_t(sx / 2 + x);
            if (std::abs(a.cb[at] - b.cb[from]) > kTolerance || std::abs(a.cr[at] - b.cr[from]) > kTolerance) return false;
        }
    return true;
}

// Levels by zigzag position for one block under the dequantiser.
void quantise(const double samples[64], const int32_t deq[64], int limit, int range, int levels[64]) {
    double coef[64];
    dct().forward(samples, coef);
    for (int z = 0; z < 64; ++z) {
        // The loop runs in zigzag order, while coef is in raster order and deq is transposed:
        // coefficient (u, v) is at v * 8 + u in one and at u * 8 + v in the other. Mixing them up
        // would swap horizontal and vertical detail.
        const int raster = video::kMovieZigzag[z], u = raster & 7, v = raster >> 3;
        // Undoes the scaling held in the dequantiser. For a flat block of 10 the first coefficient
        // is 80 and pre is 8192, so the level is 655360 / deq[0], rounded.
        const double pre = 8192.0 / (aan(u) * aan(v));
        const int l = int(std::lround(coef[raster] * pre / deq[u * 8 + v]));
        // Positions from limit on are dropped to save bits, but position 0 survives whatever the
        // limit, since it carries the block's mean.
        levels[z] = z >= limit && z > 0 ? 0 : std::clamp(l, -range, range);
    }
}

// Fills each byte from bit 0 upwards and sends a value's lowest bit first: put(5, 3) on an empty
// writer gives the byte 0x05. Unused bits of the last byte stay zero.
struct LsbWriter {
    Bytes bytes;
    size_t bit = 0;
    void put(uint32_t v, int count) {
        for (int i = 0; i < count; ++i, ++bit) {
            if ((bit >> 3) >= bytes.size()) bytes.push_back(0);
            if ((v >> i) & 1) bytes[bit >> 3] |= uint8_t(1 << (bit & 7));
        }
    }
};

// Sends a value's highest bit first into a 32-bit word, which put32 then stores low byte first. A
// single 1 bit followed by finish gives the bytes 00 00 00 80, so the stream has to be read by
// words, not by bytes.
struct MsbWordWriter {
    Bytes bytes;
    uint32_t word = 0;
    int used = 0;
    void put(uint32_t v, int count) {
        for (int i = count - 1; i >= 0; --i) {
            word |= ((v >> i) & 1) << (31 - used);
            if (++used == 32) flush();
        }
    }
    void flush() {
        put32(bytes, word);
        word = 0;
        used = 0;
    }
    // Must be called once after the last put, or the bits of a partly filled word are lost. The
    // padding is zeros and the result is a whole number of 4-byte words.
    Bytes finish() {
        if (used) flush();
        return bytes;
    }
};

// Writes one block as 8 bits for level 0 and then codes that account for all 63 remaining
// positions, with no end marker. The lowest two bits tell the forms apart: 11 starts an 8-bit
// level code, anything else is a 3-bit code, which values 1 and 5 follow with a 5-bit count. The
// levels must fit a signed byte.
void kind3Block(LsbWriter& w, const int levels[64]) {
    w.put(uint32_t(levels[0]) & 0xFF, 8);
    int z = 1;
    while (z < 64) {
        int zeros = 0;
        while (z + zeros < 64 && levels[z + zeros] == 0) ++zeros;
        while (zeros > 0) {
            // An odd run codes as 1 + 2 * n and an even one as 2 * n. Seven zeros give n = 3; an
            // empty block's 63 zeros give n = 31 and take just 8 bits. Three zeros go out as a 4
            // and then a 0.
            if (zeros >= 6 && (zeros & 1)) {
                const int n = std::min(31, (zeros - 1) / 2);
                w.put(5, 3), w.put(uint32_t(n), 5), zeros -= 1 + 2 * n, z += 1 + 2 * n;
            } else if (zeros >= 6) {
                const int n = std::min(31, zeros / 2);
                w.put(1, 3), w.put(uint32_t(n), 5), zeros -= 2 * n, z += 2 * n;
            } else if (zeros >= 2) {
                w.put(4, 3), zeros -= 2, z += 2;
            } else {
                w.put(0, 3), zeros -= 1, z += 1;
            }
        }
        // A trailing run of zeros ends at 64, and reading a level there would go past the array.
        if (z >= 64) break;
        const int l = levels[z++];
        // The 8-bit form holds a 6-bit signed level above its two marker bits. All ones would mean
        // -1, which has its own 3-bit code, so 0xFF is free to announce a full byte: level 40 goes
        // out as 0xFF, 0x28.
        if (l == 1) w.put(2, 3);
        else if (l == -1) w.put(6, 3);
        else if (l >= -32 && l <= 30) w.put(3u | (uint32_t(l) & 63) << 2, 8);
        else w.put(0xFF, 8), w.put(uint32_t(l) & 0xFF, 8);
    }
}

// Stores a mean in steps of t / 8, rounded and held to a signed byte. With t = 19 a mean of 38
// becomes 16.
int8_t flatByte(double value, int t) { return int8_t(std::clamp<long>(std::lround(value * 8.0 / t), -128, 127)); }

// Reverse of the decoder's code table: it maps a zero run and a level magnitude to the table row,
// or to -1 where there is no short code. The sign is not part of the key, as kind4Block sends it
// as a separate bit.
struct AcIndex {
    int16_t at[32][41];
    AcIndex() {
        for (auto& r : at) std::fill(std::begin(r), std::end(r), int16_t(-1));
        for (int i = 0; i < video::kMovieAcCodeCount; ++i) {
            const video::MovieAcCode& c = video::kMovieAcCodes[i];
            if (c.run < 32 && c.level > 0 && c.level <= 40) at[c.run][c.level] = int16_t(i);
        }
    }
};
const AcIndex& acIndex() {
    static const AcIndex a;
    return a;
}

// Writes one block: the first level as a difference from predictor, then run and level pairs, then
// an end marker. The caller keeps predictor between blocks, so blocks must be written in the order
// they are decoded.
void kind4Block(MsbWordWriter& w, const int levels[64], bool chroma, int& predictor) {
    const int dc = std::clamp(levels[0], -255, 255);
    const int diff = dc - predictor;
    // The clamped value is kept, because that is what a reader can rebuild; keeping the raw one
    // would let the two sides drift apart.
    predictor = dc;
    // Counts the bits the magnitude needs. Differences of 5 and -5 both have size 3: 5 is sent as
    // 101, and -5 as -5 + 7 = 2, or 010, so a leading 0 marks a negative. A difference of 0 has
    // size 0 and sends no extra bits.
    int size = 0;
    while ((1 << size) <= std::abs(diff)) ++size;
    const video::MovieAcCode& sc = (chroma ? video::kMovieDcChromaCodes : video::kMovieDcLumaCodes)[size];
    w.put(sc.bits, sc.length);
    if (size) w.put(uint32_t(diff < 0 ? diff + (1 << size) - 1 : diff), size);
    int run = 0;
    for (int z = 1; z < 64; ++z) {
        const int l = std::clamp(levels[z], -255, 255);
        if (l == 0) {
            ++run;
            continue;
        }
        const int a = std::abs(l);
        const int idx = a <= 40 ? acIndex().at[run][a] : -1;
        if (idx >= 0) {
            const video::MovieAcCode& c = video::kMovieAcCodes[idx];
            w.put(c.bits, c.length);
            w.put(l < 0 ? 1 : 0, 1);
        } else {
            // Escape for pairs without a short code: marker, 6-bit run, then the level in 8 or 16
            // bits. A first byte of 0 or 0x80 announces the long form, and no short level produces
            // either: 200 goes out as 0, 200 and -200 as 0x80, 56.
            w.put(0b000001, 6);
            w.put(uint32_t(run), 6);
            if (l > 127) w.put(0, 8), w.put(uint32_t(l), 8);
            else if (l < -127) w.put(0x80, 8), w.put(uint32_t(l + 256), 8);
            else w.put(uint32_t(l) & 0xFF, 8);
        }
        run = 0;
    }
    // The end marker follows each block, even one whose last level is at position 63.
    w.put(0b10, 2);
}

// Eight bytes lead each frame of both kinds: width and height low byte first, the quantiser, two
// zero bytes and the flags.
Bytes blockHeader(const YccPicture& p, int q, uint8_t flags) {
    Bytes b;
    put16(b, uint16_t(p.width));
    put16(b, uint16_t(p.height));
    b.push_back(uint8_t(q));
    b.push_back(0);
    b.push_back(0);
    b.push_back(flags);
    return b;
}

}  // namespace

// Turns 0xRRGGBB pels into a signed full-size luma plane and two quarter-size chroma planes. Width
// and height should be even, as chroma is made from 2x2 groups.
YccPicture toYcc(const std::vector<uint32_t>& rgb, int w, int h, bool precise) {
    YccPicture p{w, h, std::vector<int16_t>(size_t(w) * size_t(h)), std::vector<int16_t>(size_t(w) * size_t(h) / 4),
                 std::vector<int16_t>(size_t(w) * size_t(h) / 4)};
    std::vector<double> cb(size_t(w) * size_t(h)), cr(cb.size());
    for (size_t i = 0; i < rgb.size() && i < p.y.size(); ++i) {
        double r = (rgb[i] >> 16) & 255, g = (rgb[i] >> 8) & 255, b = rgb[i] & 255;
        if (!precise) {
            // The fast tables add their entries without clamping, so a colour near either end
            // would wrap into its neighbour: keep a margin for the fields' rounding and ringing.
            r = 24 + r * 200 / 255, g = 24 + g * 200 / 255, b = 24 + b * 200 / 255;
        }
        double y, u, v;
        if (precise) {
            // These weights use the narrow luma range: black is 16 and white 235, stored as -112
            // and 107 once 128 is taken off. The other branch uses full-range weights.
            y = 16 + 0.257 * r + 0.504 * g + 0.098 * b;
            u = -0.148 * r - 0.291 * g + 0.439 * b;
            v = 0.439 * r - 0.368 * g - 0.071 * b;
        } else {
            y = 0.299 * r + 0.587 * g + 0.114 * b;
            u = -0.168736 * r - 0.331264 * g + 0.5 * b;
            v = 0.5 * r - 0.418688 * g - 0.081312 * b;
        }
        p.y[i] = int16_t(std::clamp<long>(std::lround(y) - 128, -128, 127));
        cb[i] = u;
        cr[i] = v;
    }
    for (int y = 0; y < h / 2; ++y)
        for (int x = 0; x < w / 2; ++x) {
            // Averages the unrounded chroma of four pels, so rounding happens once.
            double su = 0, sv = 0;
            for (int k = 0; k < 4; ++k) {
                const size_t at = size_t(2 * y + (k >> 1)) * size_t(w) + size_t(2 * x + (k & 1));
                su += cb[at];
                sv += cr[at];
            }
            p.cb[size_t(y) * size_t(w / 2) + size_t(x)] = int16_t(std::clamp<long>(std::lround(su / 4), -128, 127));
            p.cr[size_t(y) * size_t(w / 2) + size_t(x)] = int16_t(std::clamp<long>(std::lround(sv / 4), -128, 127));
        }
    return p;
}

// Each macroblock starts with one byte: 3 for flat with a single luma value, 6 for flat with six
// values, otherwise the length of its coded bits. A length can't be mistaken for 3 or 6, because
// six blocks take at least 16 bits each, or 12 bytes.
Bytes blockFrame3(const YccPicture& pic, int q) {
    int32_t deq[64];
    video::blockDequantiser(3, q, deq);
    // Step for the flat values: 8 at q = 100, 19 at q = 50 and 30 at q = 0.
    const int t = 8 + (22 * (100 - q)) / 100;
    Bytes out = blockHeader(pic, q, 0);
    double blocks[6][64];
    // Only whole macroblocks are coded; a picture 100 pels wide has 96 of them covered.
    for (int mby = 0; mby < pic.height / 16; ++mby)
        for (int mbx = 0; mbx < pic.width / 16; ++mbx) {
            macroblock(pic, mbx, mby, blocks);
            bool flat = true;
            double mean[6];
            for (int b = 0; b < 6; ++b) {
                const auto [lo, hi] = std::minmax_element(blocks[b], blocks[b] + 64);
                // All six blocks must vary by at most 1 for the macroblock to count as flat.
                flat = flat && *hi - *lo <= 1;
                double s = 0;
                for (double v : blocks[b]) s += v;
                mean[b] = s / 64;
            }
            if (flat) {
                const int8_t y0 = flatByte(mean[0], t);
                const bool one = flatByte(mean[1], t) == y0 && flatByte(mean[2], t) == y0 && flatByte(mean[3], t) == y0;
                if (one) {
                    out.insert(out.end(), {3, uint8_t(y0), uint8_t(flatByte(mean[4], t)), uint8_t(flatByte(mean[5], t))});
                } else {
                    out.push_back(6);
                    for (int b = 0; b < 6; ++b) out.push_back(uint8_t(flatByte(mean[b], t)));
                }
                continue;
            }
            // The length has to fit one byte, so the macroblock is coded again with four fewer
            // positions until it does. At limit 4 a block takes at most 8 + 3 * 16 + 8 = 64 bits,
            // so six take 48 bytes and the loop ends.
            for (int limit = 64;; limit -= 4) {
                LsbWriter w;
                for (int b = 0; b < 6; ++b) {
                    int levels[64];
                    quantise(blocks[b], deq, limit, 127, levels);
                    levels[0] = std::clamp(levels[0], -128, 127);
                    kind3Block(w, levels);
                }
                if (w.bytes.size() <= 255 || limit <= 4) {
                    w.bytes.resize(std::min<size_t>(w.bytes.size(), 255));
                    out.push_back(uint8_t(w.bytes.size()));
                    out.insert(out.end(), w.bytes.begin(), w.bytes.end());
                    break;
                }
            }
        }
    return out;
}

Bytes blockFrame4(const YccPicture& pic, const YccPicture* prev, int q, bool precise) {
    int32_t deq[64];
    video::blockDequantiser(4, q, deq);
    // A reference of another size is ignored. The header flag then says there are no copies, and
    // macroblocks carry no leading copy bit; flag and bit have to change together.
    const bool copies = prev && prev->width == pic.width && prev->height == pic.height;
    Bytes out = blockHeader(pic, q, uint8_t((copies ? 0 : video::kBlockNoCopies) | (precise ? video::kBlockPrecise : 0)));
    MsbWordWriter w;
    // The four luma blocks share the first predictor, while Cb and Cr have their own. They run on
    // through the whole frame, and a copied macroblock leaves them as they were.
    int predictor[3] = {0, 0, 0};
    double blocks[6][64];
    for (int mby = 0; mby < pic.height / 16; ++mby)
        for (int mbx = 0; mbx < pic.width / 16; ++mbx) {
            if (copies) {
                bool found = false;
                // Searches square rings outwards, so the smallest offset that matches wins.
                // Offsets go into 4 signed bits, -8 to 7, hence the cap of 7 on the positive side.
                for (int r = 0; r <= 8 && !found; ++r)
                    for (int dy = -r; dy <= std::min(r, 7) && !found; ++dy)
                        for (int dx = -r; dx <= std::min(r, 7) && !found; ++dx) {
                            // Skips the ring's inside, which smaller r has covered, and odd
                            // offsets, which chroma at half size can't follow.
                            if (std::max(std::abs(dx), std::abs(dy)) != r || (dx & 1) || (dy & 1)) continue;
                            // The offset is subtracted: dx = -4 copies from 4 pels further right
                            // and is sent as 12.
                            const int sx = mbx * 16 - dx, sy = mby * 16 - dy;
                            if (sx < 0 || sy < 0 || sx + 16 > pic.width || sy + 16 > pic.height) continue;
                            if (!sameMacroblock(pic, mbx, mby, *prev, sx, sy)) continue;
                            w.put(1, 1);
                            w.put(uint32_t(dx) & 15, 4);
                            w.put(uint32_t(dy) & 15, 4);
                            found = true;
                        }
                if (found) continue;
                w.put(0, 1);
            }
            macroblock(pic, mbx, mby, blocks);
            for (int b = 0; b < 6; ++b) {
                int levels[64];
                quantise(blocks[b], deq, 64, 255, levels);
                kind4Block(w, levels, b >= 4, predictor[b < 4 ? 0 : b - 3]);
            }
        }
    Bytes bits = w.finish();
    out.insert(out.end(), bits.begin(), bits.end());
    return out;
}

namespace {
// The decoder keeps samples at half this scale. Doubling and adding 1 takes the middle of each
// step, so 10 becomes 21 and -64 to 63 becomes -127 to 127. Valid only after a decode with
// keepSamples set.
YccPicture decodedPicture(const video::MovieBlockDecoder& dec, int w, int h) {
    YccPicture p{w, h, dec.planeY, dec.planeCb, dec.planeCr};
    for (auto* plane : {&p.y, &p.cb, &p.cr})
        for (int16_t& s : *plane) s = int16_t(2 * s + 1);
    return p;
}
}  // namespace

// Draws one frame from its number alone, so frames can be made in any order. Later shapes cover
// earlier ones: sky and ground, sun, then aircraft.
std::vector<uint32_t> blockMovieFrame(const BlockMovie& m, int frame) {
    const int w = m.width, h = m.height, horizonY = h * 5 / 8;
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    auto mix = [](uint32_t a, uint32_t b, double t) {
        uint32_t o = 0;
        for (int s = 0; s < 24; s += 8) {
            const double v = ((a >> s) & 255) * (1 - t) + ((b >> s) & 255) * t;
            o |= uint32_t(std::lround(v)) << s;
        }
        return o;
    };
    const int sunX = w * 3 / 4, sunY = horizonY - h / 6, sunR = h / 12;
    // At least 1, so a movie with no frames doesn't divide by zero.
    const int frames = std::max(1, m.fps * m.seconds);
    const double pass = double(frame) / frames;
    // Runs from -w / 8 towards w * 9 / 8. At w = 320 that is -40 to 360 with an aircraft 32 pels
    // long, so it starts and ends out of view.
    const int jetX = int(-w / 8 + pass * (w * 5 / 4)), jetY = h / 4 + int(h / 16 * std::sin(pass * 6.0));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t c;
            if (y < horizonY) c = mix(m.sky, m.horizon, double(y) / horizonY);
            else c = mix(m.ground, 0x101008, double(y - horizonY) / (h - horizonY));
            const int dx = x - sunX, dy = y - sunY;
            if (dx * dx + dy * dy <= sunR * sunR) c = 0xF8F0C0;
            // The aircraft: a dark arrow pointing right.
            const int ax = x - jetX, ay = std::abs(y - jetY);
            if (ax >= 0 && ax < w / 10 && ay <= (w / 10 - ax) / 4) c = 0x202020;
            px[size_t(y) * size_t(w) + size_t(x)] = c;
        }
    return px;
}

// Writes an optional sound header, then sound and picture for each frame, then an end chunk. Each
// payload is also decoded here, so that the next frame can search the decoder's result for copies.
// A negative codec means no sound.
GeneratedBlocks makeBlockMovie(const BlockMovie& m) {
    GeneratedBlocks g;
    const bool sound = m.codec >= 0;
    if (sound) chunk(g.file, "SCHl", audioHeader(m.channels, m.rate, m.codec));
    const int frames = m.fps * m.seconds;
    double phase = 0;
    YccPicture prev;
    video::MovieDescriptor d;
    video::MovieBlockDecoder decoder;
    video::buildMovieColourTables(decoder.tables, d);
    decoder.keepSamples = true;
    std::vector<uint8_t> decodedCur, decodedPrev;
    for (int f = 0; f < frames; ++f) {
        if (sound) {
            // A low engine drone that swells as the aircraft passes.
            const int begin = int(int64_t(f) * m.rate / m.fps), end = int(int64_t(f + 1) * m.rate / m.fps);
            std::vector<int16_t> s;
            // The bounds come from the frame number, not a running sum, so rounding never builds
            // up: 22050 Hz at 12 frames a second alternates 1837 and 1838 samples.
            for (int k = begin; k < end; ++k) {
                const double t = double(k) / m.rate;
                // Phase is summed over the whole movie; computing it from t would make the
                // changing pitch jump.
                phase += 2 * kPi * (110 + 40 * std::sin(t)) / m.rate;
                const double amp = 3000 + 5000 * std::sin(kPi * std::min(1.0, t / m.seconds));
                const int16_t v = int16_t(std::lround(amp * (std::sin(phase) + 0.3 * std::sin(3 * phase)) / 1.3));
                for (int c = 0; c < m.channels; ++c) s.push_back(v);
            }
            chunk(g.file, "SCDl", m.codec == 7 ? blockAdpcmPacket(s, m.channels) : pcmPacket(s, m.channels));
        }
        // Kind 34 is a mixed movie, with even frames of kind 3 and odd ones of kind 4.
        const int kind = m.kind == 34 ? (f % 2 ? 4 : 3) : m.kind;
        const bool precise = kind == 4 && m.precise;
        YccPicture pic = toYcc(blockMovieFrame(m, f), m.width, m.height, precise);
        // Copies are offered only in a pure kind 4 movie and after its first frame, which has
        // nothing to copy from.
        Bytes payload = kind == 3 ? blockFrame3(pic, m.quantiser)
                                  : blockFrame4(pic, m.copies && f > 0 && m.kind == 4 ? &prev : nullptr, m.quantiser, precise);
        chunk(g.file, kind == 3 ? "MQZf" : "QZ2f", payload);
        // Copies must match what the player holds, so the reference is the decoded frame.
        std::swap(decodedCur, decodedPrev);
        // Two bytes per pel. The first frame allocates both buffers; after that the swap just
        // exchanges them.
        if (decodedCur.size() != size_t(m.width) * size_t(m.height) * 2)
            decodedCur.assign(size_t(m.width) * size_t(m.height) * 2, 0), decodedPrev = decodedCur;
        decoder.decode(kind, payload.data(), payload.size(), decodedCur.data(), decodedPrev.data(), m.width * 2, false);
        prev = decodedPicture(decoder, m.width, m.height);
        g.framePayloads.push_back(std::move(payload));
        g.kinds.push_back(kind);
    }
    chunk(g.file, "SCEl", {});
    return g;
}

// Checksums the decoded output, not the drawn frames, because this coding is lossy. It replays the
// payloads in order, since copies depend on the frame before. A payload whose header can't be read
// adds no checksum, so the result can be shorter than the payload list.
std::vector<uint32_t> blockFrameCrcs(const GeneratedBlocks& g) {
    video::MovieDescriptor d;
    video::MovieBlockDecoder dec;
    video::buildMovieColourTables(dec.tables, d);
    std::vector<uint32_t> crcs;
    std::vector<uint8_t> cur, prev;
    for (size_t i = 0; i < g.framePayloads.size(); ++i) {
        const Bytes& p = g.framePayloads[i];
        video::BlockFrameHeader h;
        if (!video::readBlockFrameHeader(g.kinds[i], p.data(), p.size(), h)) continue;
        const size_t bytes = size_t(h.width) * size_t(h.height) * 2;
        // A change of size clears both buffers, so no pels of the old size are left as reference.
        if (cur.size() != bytes) cur.assign(bytes, 0), prev.assign(bytes, 0);
        dec.decode(g.kinds[i], p.data(), p.size(), cur.data(), prev.data(), h.width * 2, false);
        crcs.push_back(crc32(cur.data(), cur.size()));
        std::swap(cur, prev);
    }
    return crcs;
}

}  // namespace wvegen
