/*
 * Turns palette frame payloads into an 8-bit image and that image into rows of target pels. A key
 * frame sets the size, colours and whole image; a delta frame then rebuilds the image in 4x4
 * blocks from the one before it, so a key frame must have succeeded first and deltas must come in
 * file order. PaletteDecoder carries the colours, the two images and the scratch tables between
 * calls. For a 16-bit target, buildPaletteTable has to run after the colours change and before
 * convertPaletteImage, which looks pels up in its table.
 */
#include "video/MovieFrames.h"

#include <algorithm>
#include <cstring>

#include "video/MovieDescriptor.h"

namespace video {

namespace {
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// A multiple of 4 lets the 4x4 blocks tile the image exactly, and the upper limit bounds what one
// frame can make the decoder allocate.
bool validSide(int v) { return v > 0 && v <= kMaxMovieSide && v % 4 == 0; }

// LSB-first bit reader over a bounded span; past its end every read answers nothing.
struct BitReader {
    const uint8_t* p;
    size_t bits;
    size_t pos = 0;
    // A read that would cross the end returns false and leaves both v and pos alone, so the
    // caller's preset value stands. Bits fill v from the bottom: 10 bits from the bytes 01 02 give
    // 0x201.
    bool read(int count, uint32_t& v) {
        if (count == 0) { v = 0; return true; }
        if (pos + size_t(count) > bits) return false;
        v = 0;
        for (int i = 0; i < count; ++i, ++pos) v |= uint32_t((p[pos >> 3] >> (pos & 7)) & 1) << i;
        return true;
    }
};
}  // namespace

size_t lzDecompress(const uint8_t* src, size_t n, uint8_t* out, size_t cap) {
    size_t i = 0, o = 0;
    if (n < 2) return 0;
    // Bit 0 of the first byte picks the longer header; with the three size bytes below, the
    // commands start at offset 8 or 5.
    i = (src[0] & 1) ? 5 : 2;
    i += 3;  // the decompressed size, not needed
    auto literals = [&](size_t count) {
        // The count is cut to what is left of both input and output, so a truncated stream yields
        // fewer bytes instead of running over.
        count = std::min({count, n - std::min(n, i), cap - o});
        std::memcpy(out + o, src + i, count);
        i += count;
        o += count;
    };
    auto copy = [&](size_t length, size_t distance) {
        if (distance > o) return false;
        length = std::min(length, cap - o);
        // Byte by byte on purpose: source and destination may overlap. Distance 1 with length 6
        // repeats the last byte six times, which memcpy could not be relied on to do.
        for (size_t k = 0; k < length; ++k, ++o) out[o] = out[o - distance];
        return true;
    };
    while (i < n && o < cap) {
        uint8_t b0 = src[i];
        // Short form, two bytes: 25 10 copies 1 literal, then 4 bytes from 273 back ((1 << 8 |
        // 0x10) + 1). The literals go out first, so the distance counts from after them.
        if (b0 < 0x80) {
            if (i + 2 > n) break;
            uint8_t b1 = src[i + 1];
            i += 2;
            literals(b0 & 3);
            if (!copy(((b0 >> 2) & 7) + 3, (size_t(b0 >> 5) << 8 | b1) + 1)) break;
        } else if (b0 < 0xC0) {
            if (i + 3 > n) break;
            uint8_t b1 = src[i + 1], b2 = src[i + 2];
            i += 3;
            literals(b1 >> 6);
            if (!copy((b0 & 0x3F) + 4, (size_t(b1 & 0x3F) << 8 | b2) + 1)) break;
        } else if (b0 < 0xE0) {
            if (i + 4 > n) break;
            uint8_t b1 = src[i + 1], b2 = src[i + 2], b3 = src[i + 3];
            i += 4;
            literals(b0 & 3);
            if (!copy((size_t((b0 >> 2) & 3) << 8 | b3) + 5, (size_t((b0 >> 4) & 1) << 16 | size_t(b1) << 8 | b2) + 1))
                break;
        } else if (b0 < 0xFC) {
            ++i;
            // Literal run in steps of four: 0xE0 gives 4 bytes and 0xFB, the largest, gives 112.
            literals(size_t((b0 & 0x1F) + 1) * 4);
        } else {
            // 0xFC and up close the stream with the last 0 to 3 literals, the remainder that runs
            // of four cannot express.
            ++i;
            literals(b0 & 3);
            break;
        }
    }
    return o;
}

void expandCodedBlock(const uint8_t* c, uint8_t out[16]) {
    uint32_t bits = le32(c + 4);
    // The first pel sits in the top two bits of the little-endian word, so a last byte of 0xC0
    // makes pel 0 the colour c[3].
    for (int j = 0; j < 16; ++j) out[j] = c[(bits >> (2 * (15 - j))) & 3];
}

bool decodeKeyFrame(PaletteDecoder& d, const uint8_t* p, size_t n, int brightness) {
    if (n < 12) return false;
    int w = le16(p), h = le16(p + 2), count = le16(p + 6);
    if (!validSide(w) || !validSide(h) || count > 256 || 12 + size_t(count) * 3 > n) return false;
    // Scaled colours stop at 255: 200 at 150 percent would be 300. Entries from count upwards keep
    // the colours of an earlier key frame.
    for (int c = 0; c < count; ++c)
        for (int k = 0; k < 3; ++k) d.colours[c][k] = uint8_t(std::min(255, p[12 + 3 * c + k] * brightness / 100));
    size_t pels = size_t(w) * size_t(h);
    // Both images change size together, because the next delta frame swaps them and reads the
    // other one as its reference.
    if (w != d.width || h != d.height) {
        d.current.assign(pels, 0);
        d.previous.assign(pels, 0);
        d.indices.resize(pels / 16);
    }
    d.width = w;
    d.height = h;
    size_t got = lzDecompress(p + 12 + 3 * count, n - 12 - 3 * size_t(count), d.current.data(), pels);
    // A short image keeps the rest black rather than last frame's pels.
    std::fill(d.current.begin() + std::ptrdiff_t(got), d.current.end(), 0);
    d.haveKey = true;
    return true;
}

bool decodeDeltaFrame(PaletteDecoder& d, const uint8_t* p, size_t n) {
    if (!d.haveKey || n < 12) return false;
    size_t V = le16(p), R = le16(p + 2), P = le16(p + 4), B = le16(p + 6);
    if (B == 0 || B > 32) return false;
    // Two 10-bit components per vector, rounded up to whole 32-bit words: 3 vectors take 60 bits,
    // hence 8 bytes.
    size_t vecBytes = (2 * V * 10 + 31) / 32 * 4;
    size_t tablesEnd = 12 + vecBytes + 16 * R + 8 * P;
    if (tablesEnd > n) return false;
    // The swap waits until the checks have passed, so a refused frame leaves the image alone. From
    // here the old image is the reference and every block of the new one gets written.
    std::swap(d.current, d.previous);
    const int w = d.width, h = d.height;
    if (d.vectors.size() < 2 * V) d.vectors.resize(2 * V);
    BitReader vr{p + 12, vecBytes * 8};
    for (size_t k = 0; k < 2 * V; ++k) {
        uint32_t v = 0;
        vr.read(10, v);
        // Shifting up and back extends the sign of the 10-bit value: 1023 becomes -1 and 512
        // becomes -512.
        d.vectors[k] = int16_t(int32_t(v << 22) >> 22);
    }
    if (d.blocks.size() < 16 * (R + P)) d.blocks.resize(16 * (R + P));
    if (R) std::memcpy(d.blocks.data(), p + 12 + vecBytes, 16 * R);
    for (size_t k = 0; k < P; ++k) expandCodedBlock(p + 12 + vecBytes + 16 * R + 8 * k, &d.blocks[16 * (R + k)]);
    BitReader ir{p + tablesEnd, (n - tablesEnd) * 8};
    const uint8_t* ref = d.previous.data();
    uint8_t* cur = d.current.data();
    const int bw = w / 4, bh = h / 4;
    for (int by = 0; by < bh; ++by)
        for (int bx = 0; bx < bw; ++bx) {
            int x = bx * 4, y = by * 4;
            // The all-ones value lies beyond both tables, so a block whose index cannot be read
            // falls through to the reference copy.
            uint32_t k = UINT32_MAX;
            if (!ir.read(int(B), k)) k = UINT32_MAX;
            const uint8_t* src = nullptr;
            int srcPitch = w;
            // One index space covers vectors, raw blocks, then coded blocks. With V = 10, R = 4
            // and P = 6, index 7 is a vector, 12 is raw block 2, 15 is coded block 1, and 20 is
            // out of range.
            if (k < V) {
                int sx = x + d.vectors[2 * k], sy = y + d.vectors[2 * k + 1];
                if (sx >= 0 && sy >= 0 && sx + 4 <= w && sy + 4 <= h) src = ref + size_t(sy) * size_t(w) + size_t(sx);
            } else if (k - V < R + P) {
                src = &d.blocks[16 * (k - V)];
                srcPitch = 4;
            }
            // An index or vector out of range keeps the reference image's block.
            if (!src) src = ref + size_t(y) * size_t(w) + size_t(x);
            for (int r = 0; r < 4; ++r) std::memcpy(cur + size_t(y + r) * size_t(w) + size_t(x), src + r * srcPitch, 4);
        }
    return true;
}

void buildPaletteTable(PaletteDecoder& d, const MovieDescriptor& desc) {
    auto part = [](int v, int bits, int shift) {
        // The clamp keeps the shift 8 - bits from going negative. A red of 200 with 5 bits at
        // shift 11 becomes 25 << 11, or 0xC800.
        bits = std::clamp(bits, 0, 8);
        return uint32_t(bits == 0 ? 0 : (v >> (8 - bits))) << shift;
    };
    for (int c = 0; c < 256; ++c) {
        uint32_t pel = part(d.colours[c][0], desc.redBits, desc.redShift) | part(d.colours[c][1], desc.greenBits, desc.greenShift) |
                       part(d.colours[c][2], desc.blueBits, desc.blueShift);
        pel &= 0xFFFF;
        d.table[c] = (desc.flags & kMovieDoubleWidth) ? (pel | pel << 16) : pel;
    }
}

bool convertPaletteImage(const PaletteDecoder& d, const MovieDescriptor& desc, void* dst, size_t cap, int pitch) {
    const bool doubled = desc.flags & kMovieDoubleWidth;
    const bool indexed = desc.bitsPerPel == 8;
    const size_t w = size_t(d.width), h = size_t(d.height);
    const size_t rowBytes = w * (indexed ? 1 : 2) * (doubled ? 2 : 1);
    const size_t stride = pitch > 0 ? size_t(pitch) : rowBytes;
    // The last row needs just its own pels, not a full stride: 4 rows of 640 bytes at stride 700
    // need 2740 bytes.
    if (h == 0 || stride < rowBytes || (h - 1) * stride + rowBytes > cap) return false;
    auto* base = static_cast<uint8_t*>(dst);
    for (size_t y = 0; y < h; ++y) {
        const uint8_t* src = d.current.data() + y * w;
        uint8_t* row = base + y * stride;
        if (indexed && doubled) {
            for (size_t x = 0; x < w; ++x) row[2 * x] = row[2 * x + 1] = src[x];
        } else if (indexed) {
            std::memcpy(row, src, w);
        } else if (doubled) {
            auto* o = reinterpret_cast<uint32_t*>(row);
            // Each table entry already holds the pel twice, so one 32-bit write fills both doubled
            // pels.
            for (size_t x = 0; x < w; ++x) o[x] = d.table[src[x]];
        } else {
            auto* o = reinterpret_cast<uint16_t*>(row);
            for (size_t x = 0; x < w; ++x) o[x] = uint16_t(d.table[src[x]]);
        }
    }
    return true;
}

MoviePlacement placeMovieFrame(const MovieDescriptor& desc, int W, int H) {
    MoviePlacement m;
    m.srcWidth = desc.frameWidth;
    m.srcHeight = desc.frameHeight;
    m.width = (desc.flags & kMovieDestWidth) ? desc.destWidth : desc.frameWidth;
    m.height = (desc.flags & kMovieDestHeight) ? desc.destHeight : desc.frameHeight;
    // Doubling comes after the destination size is chosen, so a size given by the caller is
    // doubled as well, and centring below works on the final size. A doubled 320x240 frame centred
    // on 800x600 lands at 80, 60.
    if (desc.flags & kMovieDoubleWidth) { m.srcWidth *= 2; m.width *= 2; }
    if (desc.flags & (kMovieDoubleLines | kMovieInterlace)) { m.srcHeight *= 2; m.height *= 2; }
    m.x = (desc.flags & kMovieCentreX) ? (W - m.width) / 2 : 0;
    m.y = (desc.flags & kMovieCentreY) ? (H - m.height) / 2 : 0;
    if (desc.flags & kMovieOffsetX) m.x += desc.offsetX;
    if (desc.flags & kMovieOffsetY) m.y += desc.offsetY;
    return m;
}

}  // namespace video
