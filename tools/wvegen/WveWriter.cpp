/*
 * Builds complete sample movies in memory: palette pictures coded without loss, sound packets, and
 * the chunks that wrap them. makeSampleMovie drives the rest, drawing each frame, coding it as a
 * key frame or as a difference from the one before, and recording a checksum of the drawn pels.
 * Differences need the previous frame, and one sound coder carries state between packets, so
 * frames must be produced in order. The byte, chunk, sound and checksum helpers also serve the
 * block-transform movies.
 */
#include "WveWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

namespace wvegen {

// Low byte first whatever the host's order: 0x1234 is stored as 34 12. put32 builds on it, low
// half first.
void put16(Bytes& b, uint16_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); }
void put32(Bytes& b, uint32_t v) { put16(b, uint16_t(v)); put16(b, uint16_t(v >> 16)); }

// The stored size counts the 8 bytes of tag and size too, so an empty payload gives 8. The tag
// must have at least four characters.
void chunk(Bytes& out, const char* tag, const Bytes& payload) {
    out.insert(out.end(), tag, tag + 4);
    put32(out, uint32_t(payload.size() + 8));
    out.insert(out.end(), payload.begin(), payload.end());
}

Bytes audioHeader(int channels, int rate, int codec) {
    Bytes b = {'P', 'T', 0, 0, 0xFD};
    // A record is a tag, a length and the value high byte first, the reverse of put16 and put32. A
    // rate of 22050 in four bytes is 00 00 56 22.
    auto rec = [&](uint8_t tag, uint32_t v, int len) {
        b.push_back(tag);
        b.push_back(uint8_t(len));
        for (int i = len - 1; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
    };
    rec(0x81, 16, 1);
    rec(0x82, uint32_t(channels), 1);
    rec(0x83, uint32_t(codec), 1);
    rec(0x84, uint32_t(rate), 4);
    // Closes the record list; this tag has no length or value.
    b.push_back(0x8A);
    return b;
}

Bytes pcmPacket(const std::vector<int16_t>& s, int channels) {
    Bytes b;
    // The count is per channel, while s holds the channels interleaved, so 100 stereo values give
    // 50. channels must not be 0.
    put32(b, uint32_t(s.size() / size_t(channels)));
    for (int16_t v : s) put16(b, uint16_t(v));
    return b;
}

namespace {
constexpr int32_t kSteps[89] = {
    7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45, 50, 55, 60, 66, 73, 80, 88, 97,
    107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337, 371, 408, 449, 494, 544, 598, 658, 724,
    796, 876, 963, 1060, 1166, 1282, 1411, 1552, 1707, 1878, 2066, 2272, 2499, 2749, 3024, 3327, 3660, 4026,
    4428, 4871, 5358, 5894, 6484, 7132, 7845, 8630, 9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500,
    20350, 22385, 24623, 27086, 29794, 32767};
// Moves the step index by the code's size without its sign: the four small codes shrink the step
// slowly, the large ones grow it fast.
constexpr int32_t kAdjust[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

// Codes one sample as a sign bit and three bits of magnitude, and updates the state as a decoder
// would. From predictor 0 and index 0, x = 10 has step 7: 10 - 7 leaves 3, which takes the half
// step 3 and leaves 0, so n = 6. The predictor becomes 10 and the index 6.
int imaEncode(int32_t& pred, int32_t& index, int32_t x) {
    int32_t t = kSteps[index];
    int32_t diff = x - pred;
    int n = 0;
    if (diff < 0) { n = 8; diff = -diff; }
    if (diff >= t) { n |= 4; diff -= t; }
    if (diff >= t >> 1) { n |= 2; diff -= t >> 1; }
    if (diff >= t >> 2) n |= 1;
    // The change is rebuilt from the code alone, not from the true difference, so coding errors
    // are corrected by later samples and don't add up.
    int32_t d = (t >> 3) + ((n & 4) ? t : 0) + ((n & 2) ? t >> 1 : 0) + ((n & 1) ? t >> 2 : 0);
    pred = std::clamp(pred + ((n & 8) ? -d : d), -32768, 32767);
    // Keeps the index within the 89 steps.
    index = std::clamp(index + kAdjust[n & 7], 0, 88);
    return n;
}
}  // namespace

// Takes left and right in pairs, left in the high four bits, so mono must be doubled by the
// caller. The coder state lives in e and goes on into the next packet. A last unpaired value is
// left out.
Bytes imaPacket(ImaEncoder& e, const std::vector<int16_t>& s) {
    Bytes b;
    for (size_t i = 0; i + 1 < s.size(); i += 2) {
        int hi = imaEncode(e.predictor[0], e.index[0], s[i]);
        int lo = imaEncode(e.predictor[1], e.index[1], s[i + 1]);
        b.push_back(uint8_t(hi << 4 | lo));
    }
    return b;
}

// Codes groups of 28 samples per channel after a 12-byte zero header. Only whole groups are
// written. Coefficient index 0 means no prediction, so groups don't depend on each other.
Bytes blockAdpcmPacket(const std::vector<int16_t>& s, int channels) {
    Bytes b;
    put32(b, 0);
    for (int i = 0; i < 4; ++i) put16(b, 0);
    size_t frames = s.size() / size_t(channels);
    // With coefficient index 0 a code n decodes to about n << (12 - shift).
    auto code = [](int32_t x, int shift) { return std::clamp(int((x + (1 << (11 - shift))) >> (12 - shift)), -8, 7) & 15; };
    // Finds the largest shift, and so the finest step, at which code 7 still reaches the group's
    // peak. A peak of 1000 gives shift 4: 7 << 7 is 896, too small, while 7 << 8 is 1792. Above
    // 28672 the shift stays 0 and the codes are clamped.
    auto shiftFor = [&](size_t f0, int ch) {
        int32_t peak = 0;
        for (size_t f = f0; f < f0 + 28; ++f) peak = std::max<int32_t>(peak, std::abs(int32_t(s[f * size_t(channels) + size_t(ch)])));
        int shift = 12;
        while (shift > 0 && (7 << (12 - shift)) < peak) --shift;
        return shift;
    };
    for (size_t f0 = 0; f0 + 28 <= frames; f0 += 28) {
        if (channels == 2) {
            int sl = shiftFor(f0, 0), sr = shiftFor(f0, 1);
            // A stereo group is 30 bytes: coefficient indices, both shifts, then one byte per
            // frame with left in the high half.
            b.push_back(0);
            b.push_back(uint8_t(sl << 4 | sr));
            for (size_t f = f0; f < f0 + 28; ++f)
                b.push_back(uint8_t(code(s[2 * f], sl) << 4 | code(s[2 * f + 1], sr)));
        } else {
            int sc = shiftFor(f0, 0);
            // A mono group is 15 bytes: index 0 and the shift share the first byte, then each byte
            // holds two successive samples.
            b.push_back(uint8_t(sc));
            for (size_t f = f0; f < f0 + 28; f += 2) b.push_back(uint8_t(code(s[f], sc) << 4 | code(s[f + 1], sc)));
        }
    }
    return b;
}

// Compresses with back references found through hash chains. The output is a two-byte mark, the
// size in 24 bits high byte first, commands, and a closing command. n must be below 16777216;
// empty input gives just the header and the byte 0xFC.
Bytes lzCompress(const uint8_t* d, size_t n) {
    Bytes out = {0x10, 0xFB, uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
    size_t lit = 0;  // start of pending literals
    auto flushRuns = [&](size_t end) {
        // Literal runs of whole fours (4..112); up to three stay for the next command.
        while (end - lit >= 4) {
            size_t run = std::min<size_t>((end - lit) / 4 * 4, 112);
            // Runs of 4 to 112 give 0xE0 to 0xFB, which leaves 0xFC and up for the closing
            // command.
            out.push_back(uint8_t(0xE0 + run / 4 - 1));
            out.insert(out.end(), d + lit, d + lit + run);
            lit += run;
        }
    };
    // head holds the latest position for a hash and chain the one before it, with -1 at the end.
    std::vector<int32_t> head(1 << 14, -1), chain(n, -1);
    auto hash = [&](size_t i) { return ((d[i] * 2654435761u) ^ (d[i + 1] << 7) ^ (d[i + 2] << 13)) & ((1 << 14) - 1); };
    auto insert = [&](size_t i) {
        // The hash reads three bytes, so the last two positions are never entered.
        if (i + 2 < n) {
            uint32_t h = hash(i);
            chain[i] = head[h];
            head[h] = int32_t(i);
        }
    };
    size_t i = 0;
    while (i < n) {
        size_t bestLen = 0, bestDist = 0;
        if (i + 2 < n) {
            int tries = 32;
            // Walks from the nearest candidate back, so distances only grow and the first one too
            // far ends the search. The cap of 32 tries bounds the time on repetitive data.
            for (int32_t c = head[hash(i)]; c >= 0 && tries-- > 0; c = chain[size_t(c)]) {
                size_t dist = i - size_t(c);
                if (dist > 131072) break;
                size_t len = 0;
                while (i + len < n && len < 1028 && d[size_t(c) + len] == d[i + len]) ++len;
                // Caps the length by distance, so that a match in the middle range fits the
                // three-byte command.
                size_t maxLen = dist <= 1024 ? 1028 : dist <= 16384 ? 67 : 1028;
                len = std::min(len, maxLen);
                // A far match must be longer to pay for its command: 5 beyond 16384 and 4 beyond
                // 1024. Shorter finds nearby can get through here, but the test for 3 below drops
                // them. On equal lengths the nearer match stays.
                if (len > bestLen && (len >= 5 || (len >= 4 && dist <= 16384) || dist <= 1024)) {
                    bestLen = len;
                    bestDist = dist;
                }
            }
        }
        if (bestLen < 3) {
            insert(i);
            ++i;
            continue;
        }
        // Leaves at most three literals, which is what the two bits of nl can hold.
        flushRuns(i);
        size_t nl = i - lit;
        size_t len = bestLen, dist = bestDist - 1;
        // Two-byte command. Length 5 at distance 300 with 2 literals: dist is 299, or 0x12B,
        // giving 0x2A and 0x2B.
        if (len <= 10 && bestDist <= 1024) {
            out.push_back(uint8_t((dist >> 8) << 5 | (len - 3) << 2 | nl));
            out.push_back(uint8_t(dist));
        } else if (len >= 4 && len <= 67 && bestDist <= 16384) {
            out.push_back(uint8_t(0x80 | (len - 4)));
            out.push_back(uint8_t(nl << 6 | dist >> 8));
            out.push_back(uint8_t(dist));
        } else if (len >= 5) {
            out.push_back(uint8_t(0xC0 | ((dist >> 16) & 1) << 4 | ((len - 5) >> 8) << 2 | nl));
            out.push_back(uint8_t(dist >> 8));
            out.push_back(uint8_t(dist));
            out.push_back(uint8_t(len - 5));
        } else {
            insert(i);
            ++i;
            continue;
        }
        // The pending literals follow the command bytes, and a reader copies them before the
        // match.
        out.insert(out.end(), d + lit, d + i);
        // Positions inside the match are entered as well, so later matches can start there.
        for (size_t k = 0; k < len; ++k) insert(i + k);
        i += len;
        lit = i;
    }
    flushRuns(n);
    out.push_back(uint8_t(0xFC | (n - lit)));
    out.insert(out.end(), d + lit, d + n);
    return out;
}

// A 12-byte header, the palette as three bytes per colour, then the compressed pels. The colour
// count comes from the palette's length.
Bytes keyFrame(const PaletteImage& img, const std::vector<uint8_t>& palette) {
    Bytes b;
    put16(b, uint16_t(img.width));
    put16(b, uint16_t(img.height));
    put16(b, 0);
    put16(b, uint16_t(palette.size() / 3));
    put32(b, 0);
    b.insert(b.end(), palette.begin(), palette.end());
    Bytes lz = lzCompress(img.pels.data(), img.pels.size());
    b.insert(b.end(), lz.begin(), lz.end());
    return b;
}

namespace {
struct BitWriter {
    Bytes bytes;
    size_t bit = 0;
    void put(uint32_t v, int count) {
        for (int i = 0; i < count; ++i, ++bit) {
            if ((bit >> 3) >= bytes.size()) bytes.push_back(0);
            if ((v >> i) & 1) bytes[bit >> 3] |= uint8_t(1 << (bit & 7));
        }
    }
};
}  // namespace

// Codes each 4x4 block as an exact copy from prev, as up to four colours with 2-bit indices (8
// bytes), or as 16 raw pels. Width and height must be multiples of 4 and prev the same size.
// Copies must match exactly, so the result is lossless.
Bytes deltaFrame(const PaletteImage& prev, const PaletteImage& cur, const std::vector<std::pair<int, int>>& vectors) {
    const int w = cur.width, h = cur.height;
    std::vector<uint32_t> kinds;  // per block: vector index, or 0x10000 + raw index, or 0x20000 + coded index
    Bytes raw, coded;
    size_t nRaw = 0, nCoded = 0;
    for (int by = 0; by < h; by += 4)
        for (int bx = 0; bx < w; bx += 4) {
            uint8_t blk[16];
            for (int r = 0; r < 4; ++r) std::memcpy(blk + 4 * r, &cur.pels[size_t(by + r) * size_t(w) + size_t(bx)], 4);
            bool done = false;
            // The first vector that matches wins, so the order of vectors matters when several
            // would do.
            for (size_t v = 0; v < vectors.size() && !done; ++v) {
                int sx = bx + vectors[v].first, sy = by + vectors[v].second;
                if (sx < 0 || sy < 0 || sx + 4 > w || sy + 4 > h) continue;
                bool same = true;
                for (int r = 0; r < 4 && same; ++r)
                    same = std::memcmp(blk + 4 * r, &prev.pels[size_t(sy + r) * size_t(w) + size_t(sx)], 4) == 0;
                if (same) { kinds.push_back(uint32_t(v)); done = true; }
            }
            if (done) continue;
            std::vector<uint8_t> cols;
            for (uint8_t p : blk)
                if (std::find(cols.begin(), cols.end(), p) == cols.end()) cols.push_back(p);
            if (cols.size() <= 4) {
                while (cols.size() < 4) cols.push_back(cols[0]);
                uint32_t bits = 0;
                for (int j = 0; j < 16; ++j) {
                    uint32_t k = uint32_t(std::find(cols.begin(), cols.end(), blk[j]) - cols.begin());
                    // The first pel goes into the top two bits and the last into the lowest.
                    bits |= k << (2 * (15 - j));
                }
                coded.insert(coded.end(), cols.begin(), cols.end());
                put32(coded, bits);
                kinds.push_back(0x20000 + uint32_t(nCoded++));
            } else {
                raw.insert(raw.end(), blk, blk + 16);
                kinds.push_back(0x10000 + uint32_t(nRaw++));
            }
        }
    size_t V = vectors.size(), total = V + nRaw + nCoded;
    // Smallest index width that covers all entries, at least 1 bit: 3 vectors and 2 coded blocks
    // make 5 entries and need 3 bits.
    int B = 1;
    while ((size_t(1) << B) < total) ++B;
    Bytes b;
    put16(b, uint16_t(V));
    put16(b, uint16_t(nRaw));
    put16(b, uint16_t(nCoded));
    put16(b, uint16_t(B));
    put32(b, 0);
    BitWriter vw;
    // Each part is a 10-bit two's complement number, so it must be within -512 to 511; -4 is
    // stored as 1020.
    for (auto& v : vectors) { vw.put(uint32_t(v.first) & 0x3FF, 10); vw.put(uint32_t(v.second) & 0x3FF, 10); }
    // Pads the vectors to whole 32-bit words: one vector is 20 bits and takes 4 bytes, three are
    // 60 bits and take 8.
    vw.bytes.resize((2 * V * 10 + 31) / 32 * 4, 0);
    b.insert(b.end(), vw.bytes.begin(), vw.bytes.end());
    b.insert(b.end(), raw.begin(), raw.end());
    b.insert(b.end(), coded.begin(), coded.end());
    BitWriter iw;
    for (uint32_t k : kinds) {
        // Final numbers can be given only now that the counts are known: vectors first, then raw
        // blocks, then coded ones, the same order as the data above.
        uint32_t idx = k < 0x10000 ? k : k < 0x20000 ? uint32_t(V) + (k - 0x10000) : uint32_t(V + nRaw) + (k - 0x20000);
        iw.put(idx, B);
    }
    b.insert(b.end(), iw.bytes.begin(), iw.bytes.end());
    return b;
}

uint32_t crc32(const uint8_t* d, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= d[i];
        // The subtraction gives all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied without a branch. Empty input gives 0.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

std::vector<uint8_t> samplePalette() {
    std::vector<uint8_t> p;
    for (int i = 0; i < 240; ++i) {  // a dusk gradient, deep blue to orange
        p.push_back(uint8_t(20 + i * 215 / 239));
        p.push_back(uint8_t(30 + i * 110 / 239));
        p.push_back(uint8_t(140 - i * 120 / 239));
    }
    for (int i = 240; i < 256; ++i) {  // the square: white with a grey rim
        uint8_t v = i == 240 ? 250 : 180;
        p.insert(p.end(), {v, v, v});
    }
    return p;
}

// Draws palette indices, not colours: rows spread over 0 to 239, and the square uses 240 inside
// and 241 for its rim.
PaletteImage sampleFrame(const SampleMovie& m, int frame) {
    PaletteImage img{m.width, m.height, std::vector<uint8_t>(size_t(m.width) * size_t(m.height))};
    for (int y = 0; y < m.height; ++y)
        std::memset(&img.pels[size_t(y) * size_t(m.width)], y * 239 / std::max(1, m.height - 1), size_t(m.width));
    int side = m.height / 4;
    int span = m.width - side;
    // Makes the square bounce between the edges, 4 pels a frame. At 320x240 side is 60 and span
    // 260: frame 65 is at 260, and frame 66 gives 264, folded back to 256. span must not be 0.
    int x0 = (frame * 4) % (2 * span);
    if (x0 > span) x0 = 2 * span - x0;
    int y0 = (m.height - side) / 2;
    for (int y = y0; y < y0 + side; ++y)
        for (int x = x0; x < x0 + side; ++x) {
            bool rim = y < y0 + 2 || y >= y0 + side - 2 || x < x0 + 2 || x >= x0 + side - 2;
            img.pels[size_t(y) * size_t(m.width) + size_t(x)] = rim ? 241 : 240;
        }
    return img;
}

Generated makeSampleMovie(const SampleMovie& m) {
    Generated g;
    g.palette = samplePalette();
    if (m.sound) chunk(g.file, "SCHl", audioHeader(m.channels, m.rate, m.codec));
    const int frames = m.fps * m.seconds;
    // Lives for the whole movie, because each packet goes on from the state the last one left.
    ImaEncoder ima;
    double phase = 0;
    PaletteImage prev;
    for (int f = 0; f < frames; ++f) {
        if (m.sound) {
            // A tone rising from 300 to 900 Hz over the movie.
            int begin = int(int64_t(f) * m.rate / m.fps), end = int(int64_t(f + 1) * m.rate / m.fps);
            std::vector<int16_t> s;
            for (int k = begin; k < end; ++k) {
                double t = double(k) / m.rate;
                double hz = 300.0 + 600.0 * t / m.seconds;
                // Summing the phase keeps the wave continuous as its pitch rises, also from one
                // frame's packet to the next.
                phase += 2 * M_PI * hz / m.rate;
                int16_t v = int16_t(std::lround(8000 * std::sin(phase)));
                for (int c = 0; c < m.channels; ++c) s.push_back(v);
            }
            if (m.codec == 10) {
                // imaPacket codes pairs, so a mono sample is sent as both left and right.
                if (m.channels == 1) {
                    std::vector<int16_t> st;
                    for (int16_t v : s) st.insert(st.end(), {v, v});
                    s = st;
                }
                chunk(g.file, "SCDl", imaPacket(ima, s));
            } else if (m.codec == 7) {
                chunk(g.file, "SCDl", blockAdpcmPacket(s, m.channels));
            } else {
                chunk(g.file, "SCDl", pcmPacket(s, m.channels));
            }
        }
        PaletteImage img = sampleFrame(m, f);
        // Frame 0 is a key frame for any nonzero keyEvery, so prev is filled before the first
        // difference is made.
        if (f % m.keyEvery == 0) {
            chunk(g.file, "TGVk", keyFrame(img, g.palette));
        } else {
            // The square moves 4 pels or stays, so one step each way and no move at all cover the
            // usual cases; blocks that match none of these are stored as pels.
            int dx = (sampleFrame(m, f - 1).pels == img.pels) ? 0 : 4;
            chunk(g.file, "TGVf", deltaFrame(prev, img, {{0, 0}, {-dx, 0}, {dx, 0}}));
        }
        // The coding is lossless, so the drawn pels can be checksummed without decoding.
        g.frameCrcs.push_back(crc32(img.pels.data(), img.pels.size()));
        prev = std::move(img);
    }
    chunk(g.file, "SCEl", {});
    return g;
}

}  // namespace wvegen
