// The block-transform frames: tables, the decoders against our encoder, presentation on
// surfaces, and the campaign movies through the player.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "WveWriter.h"
#include "tests/renderer/GoldenPicture.h"
#include "platform/audio.h"
#include "platform/time.h"
#include "platform/video/profile.h"
#include "video/MoviePlayer.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace video;
using wvegen::Bytes;

namespace {

// Decodes frames into packed 5-6-5 buffers as memory mode does (current and previous swap).
struct Frames {
    MovieDescriptor d;
    MovieBlockDecoder dec;
    std::vector<uint8_t> cur, prev;
    Frames() {
        buildMovieColourTables(dec.tables, d);
        dec.keepSamples = true;
    }
    bool decode(int kind, const Bytes& p, int w, int h) {
        const size_t bytes = size_t(w) * size_t(h) * 2;
        if (cur.size() != bytes) cur.assign(bytes, 0), prev.assign(bytes, 0);
        std::swap(cur, prev);
        return dec.decode(kind, p.data(), p.size(), cur.data(), prev.data(), w * 2, false);
    }
    uint16_t pel(int x, int y, int w) const {
        uint16_t v;
        std::memcpy(&v, &cur[(size_t(y) * size_t(w) + size_t(x)) * 2], 2);
        return v;
    }
};

Bytes header(int w, int h, int q, uint8_t flags = 0) {
    Bytes b;
    wvegen::put16(b, uint16_t(w));
    wvegen::put16(b, uint16_t(h));
    b.insert(b.end(), {uint8_t(q), 0, 0, flags});
    return b;
}

// A smooth picture with an edge, in 0xRRGGBB.
std::vector<uint32_t> testPicture(int w, int h, int seed) {
    std::mt19937 rng{uint32_t(seed)};
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    const double a = rng() % 100 / 100.0, b = rng() % 100 / 100.0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int r = int(128 + 100 * std::sin(x * 0.11 + a)), g = int(128 + 90 * std::cos(y * 0.13 + b)), bl = (x + 2 * y) % 200 + 20;
            if (x > w / 2 && y > h / 3) r = 40, g = 200, bl = 60;
            px[size_t(y) * size_t(w) + size_t(x)] = uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(bl);
        }
    return px;
}

// Mean and largest difference of decoded samples against the encoder's (2s + 1 stands for s).
std::pair<double, int> sampleError(const MovieBlockDecoder& dec, const wvegen::YccPicture& pic) {
    double sum = 0;
    int worst = 0;
    size_t n = 0;
    auto plane = [&](const std::vector<int16_t>& got, const std::vector<int16_t>& want) {
        for (size_t i = 0; i < want.size(); ++i) {
            const int e = std::abs(2 * got[i] + 1 - want[i]);
            sum += e;
            worst = std::max(worst, e);
            ++n;
        }
    };
    plane(dec.planeY, pic.y);
    plane(dec.planeCb, pic.cb);
    plane(dec.planeCr, pic.cr);
    return {sum / double(n), worst};
}

}  // namespace

TEST(MovieBlockTables, DequantisersAndPrescale) {
    EXPECT_EQ(blockPrescale(0, 0), 8192);
    EXPECT_EQ(blockPrescale(0, 1), 5906);
    EXPECT_EQ(blockPrescale(0, 7), 29692);
    int32_t d[64];
    blockDequantiser(4, 100, d);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(d[i], blockPrescale(i / 8, i % 8) * 8) << i;
    blockDequantiser(4, 75, d);  // f = 2: the matrix doubled, the DC kept at P x 8
    EXPECT_EQ(d[0], 8192 * 8);
    EXPECT_EQ(d[1], int32_t((int64_t(5906) * (16 * 2 * 65536) + 32768) >> 16));
    EXPECT_EQ(d[8], d[1]);  // M's first row and column agree
    EXPECT_EQ(d[2 * 8 + 1], int32_t((int64_t(blockPrescale(2, 1)) * (22 * 2 * 65536) + 32768) >> 16));
    blockDequantiser(3, 100, d);  // t = 8, h = 2
    EXPECT_EQ(d[0], 8192 * 8);
    EXPECT_EQ(d[7], 29692 * (8 + 14 / 14));
    EXPECT_EQ(d[63], blockPrescale(7, 7) * (8 + 28 / 14));
    blockDequantiser(3, 0, d);  // t = 30, h = 30
    EXPECT_EQ(d[63], blockPrescale(7, 7) * (30 + 14 * 30 / 14));
}

TEST(MovieBlockTables, TheCoefficientCodesArePrefixFree) {
    for (int i = 0; i < kMovieAcCodeCount; ++i)
        for (int j = 0; j < kMovieAcCodeCount; ++j) {
            const MovieAcCode &a = kMovieAcCodes[i], &b = kMovieAcCodes[j];
            if (i == j || a.length > b.length) continue;
            ASSERT_NE(uint32_t(b.bits) >> (b.length - a.length), a.bits) << i << " is a prefix of " << j;
        }
    EXPECT_EQ(kMovieAcCodeCount, 113);  // 111 run/level pairs, end of block and escape
}

TEST(MovieBlockDecoders, Kind3FlatAndZeroBlocks) {
    // L = 3 with 0, 0, 0: a uniform mid-grey square (value 1 over 128 in each channel).
    Bytes p = header(16, 16, 100);
    p.insert(p.end(), {3, 0, 0, 0});
    Frames f;
    ASSERT_TRUE(f.decode(3, p, 16, 16));
    const uint16_t grey = f.pel(0, 0, 16);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(f.pel(i % 16, i / 16, 16), grey);
    EXPECT_NEAR((grey >> 11) & 31, 129 >> 3, 1);
    EXPECT_NEAR((grey >> 5) & 63, 129 >> 2, 1);
    EXPECT_NEAR(grey & 31, 129 >> 3, 1);
    // L = 6 and 12 give each luma quarter its own value (12: at every other byte).
    for (int L : {6, 12}) {
        Bytes q = header(16, 16, 100);
        q.push_back(uint8_t(L));
        const int8_t v[6] = {-100, -20, 20, 100, 0, 0};
        for (int k = 0; k < 6; ++k) {
            q.push_back(uint8_t(v[k]));
            if (L == 12) q.push_back(0x55);
        }
        ASSERT_TRUE(f.decode(3, q, 16, 16));
        EXPECT_LT(f.dec.planeY[0], f.dec.planeY[8]) << L;
        EXPECT_LT(f.dec.planeY[8], f.dec.planeY[8 * 16]) << L;
        EXPECT_LT(f.dec.planeY[8 * 16], f.dec.planeY[8 * 16 + 8]) << L;
        EXPECT_EQ(f.dec.planeY[8 * 16 + 8], (100 * 8 + 4) / 8 >> 1) << L;
    }
    // A coded macroblock whose bits after each DC are all zero: 63 zero coefficients, so every
    // block is flat at its DC.
    Bytes c = header(16, 16, 100);
    const size_t bits = 6 * (8 + 63 * 3);
    Bytes data((bits + 7) / 8, 0);
    const uint8_t dcs[6] = {40, 0x100 - 40, 10, 0, 0, 0};
    for (int b = 0; b < 6; ++b)
        for (int i = 0; i < 8; ++i) {
            const size_t at = size_t(b) * (8 + 63 * 3) + size_t(i);
            if ((dcs[b] >> i) & 1) data[at >> 3] |= uint8_t(1 << (at & 7));
        }
    c.push_back(uint8_t(data.size()));
    c.insert(c.end(), data.begin(), data.end());
    ASSERT_TRUE(f.decode(3, c, 16, 16));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            ASSERT_EQ(f.dec.planeY[size_t(y) * 16 + size_t(x)], 40 * 8 / 16);
            ASSERT_EQ(f.dec.planeY[size_t(y) * 16 + size_t(x) + 8], -40 * 8 / 16);
        }
}

TEST(MovieBlockDecoders, Kind4FlagsAndPredictors) {
    // Six blocks of DC size 0 and an immediate end: the size-0 codes are 100 (luma) and 00
    // (chroma), the end of block 10.
    auto words = [](const std::string& bitsText) {
        Bytes b;
        uint32_t w = 0;
        int used = 0;
        for (char ch : bitsText) {
            w |= uint32_t(ch == '1') << (31 - used);
            if (++used == 32) wvegen::put32(b, w), w = 0, used = 0;
        }
        if (used) wvegen::put32(b, w);
        return b;
    };
    const std::string grey = "10010" "10010" "10010" "10010" "0010" "0010";
    Frames f;
    Bytes noCopies = header(16, 16, 100, kBlockNoCopies);
    Bytes stream = words(grey);
    noCopies.insert(noCopies.end(), stream.begin(), stream.end());
    ASSERT_TRUE(f.decode(4, noCopies, 16, 16));
    EXPECT_FALSE(f.dec.lastFrameDamaged);
    for (int16_t s : f.dec.planeY) ASSERT_EQ(s, 0);
    // Without the flag the leading 1 is read as a copy from the previous frame at (-2, -1)...:
    // outside the frame, so the macroblock keeps the previous frame's pels.
    std::fill(f.cur.begin(), f.cur.end(), 0xAB);
    Bytes copies = header(16, 16, 100, 0);
    copies.insert(copies.end(), stream.begin(), stream.end());
    ASSERT_TRUE(f.decode(4, copies, 16, 16));
    EXPECT_EQ(f.cur, Bytes(512, 0xAB));
    // A DC of size 2, value 11 (+3) then size 0 leaves the predictor at 3 in the next block; a new
    // frame starts from 0 again.
    const std::string dc = "0111" "10" "10010" "10010" "10010" "0010" "0010";
    Bytes p = header(16, 16, 100, kBlockNoCopies);
    Bytes s2 = words(dc);
    p.insert(p.end(), s2.begin(), s2.end());
    for (int twice = 0; twice < 2; ++twice) {
        ASSERT_TRUE(f.decode(4, p, 16, 16));
        EXPECT_EQ(f.dec.planeY[0], 3 * 8 / 16);
        EXPECT_EQ(f.dec.planeY[15 * 16 + 15], 3 * 8 / 16);
    }
}

TEST(MovieBlockDecoders, DecodeOfEncodeStaysWithinTheQuantiser) {
    const int w = 64, h = 48;
    struct Case { int kind, q; bool precise; double meanLimit; int worstLimit; };
    const Case cases[] = {
        {3, 100, false, 1.2, 14}, {3, 50, false, 2.5, 36}, {4, 100, false, 1.2, 14},
        {4, 100, true, 1.2, 14},  {4, 60, true, 4.0, 70},
    };
    for (const Case& c : cases) {
        for (int seed = 0; seed < 3; ++seed) {
            wvegen::YccPicture pic = wvegen::toYcc(testPicture(w, h, seed), w, h, c.precise);
            Bytes p = c.kind == 3 ? wvegen::blockFrame3(pic, c.q) : wvegen::blockFrame4(pic, nullptr, c.q, c.precise);
            Frames f;
            ASSERT_TRUE(f.decode(c.kind, p, w, h));
            EXPECT_FALSE(f.dec.lastFrameDamaged);
            auto [mean, worst] = sampleError(f.dec, pic);
            EXPECT_LT(mean, c.meanLimit) << "kind " << c.kind << " q " << c.q << " seed " << seed;
            EXPECT_LT(worst, c.worstLimit) << "kind " << c.kind << " q " << c.q << " seed " << seed;
        }
    }
    // A lower quantiser costs more error and fewer bytes.
    wvegen::YccPicture pic = wvegen::toYcc(testPicture(w, h, 7), w, h, true);
    EXPECT_GT(wvegen::blockFrame4(pic, nullptr, 100, true).size(), wvegen::blockFrame4(pic, nullptr, 20, true).size());
}

TEST(MovieBlockDecoders, PelsMatchTheirColours) {
    // The precise tables bring a flat colour back within a few steps of each field.
    const int w = 32, h = 32;
    for (uint32_t rgb : {0x202020u, 0xC04020u, 0x2080E0u, 0xF0F0F0u}) {
        wvegen::YccPicture pic = wvegen::toYcc(std::vector<uint32_t>(size_t(w) * h, rgb), w, h, true);
        Frames f;
        ASSERT_TRUE(f.decode(4, wvegen::blockFrame4(pic, nullptr, 90, true), w, h));
        const uint16_t p = f.pel(5, 9, w);
        EXPECT_NEAR(int((p >> 11) & 31), int((rgb >> 16 & 255) >> 3), 2) << std::hex << rgb;
        EXPECT_NEAR(int((p >> 5) & 63), int((rgb >> 8 & 255) >> 2), 3) << std::hex << rgb;
        EXPECT_NEAR(int(p & 31), int((rgb & 255) >> 3), 2) << std::hex << rgb;
    }
}

TEST(MovieBlockDecoders, PreciseConversionFollowsItsTables) {
    // Every pel against the tables' own formula, from the samples the decoder kept: encoded
    // pictures, and DC predictors climbing (or falling) by 255 a block until the samples lie far
    // past the tables' ends.
    auto words = [](const std::string& bitsText) {
        Bytes b;
        uint32_t w = 0;
        int used = 0;
        for (char ch : bitsText) {
            w |= uint32_t(ch == '1') << (31 - used);
            if (++used == 32) wvegen::put32(b, w), w = 0, used = 0;
        }
        if (used) wvegen::put32(b, w);
        return b;
    };
    auto climbing = [&](bool up) {
        const std::string v = up ? "11111111" : "00000000";
        std::string mb;
        for (int b = 0; b < 4; ++b) mb += "1111110" + v + "10";
        for (int b = 0; b < 2; ++b) mb += "11111110" + v + "10";
        Bytes p = header(64, 32, 100, kBlockNoCopies | kBlockPrecise);
        const Bytes stream = words(mb + mb + mb + mb + mb + mb + mb + mb);
        p.insert(p.end(), stream.begin(), stream.end());
        return p;
    };
    const auto pic = wvegen::toYcc(testPicture(64, 32, 4), 64, 32, true);
    const Bytes frames[] = {wvegen::blockFrame4(pic, nullptr, 90, true), wvegen::blockFrame4(pic, nullptr, 5, true),
                            climbing(true), climbing(false)};
    // At a low brightness the tables climb all the way to their ends.
    for (auto [doubled, brightness] : {std::pair{false, 100}, {true, 100}, {false, 30}}) {
        MovieDescriptor d;
        if (doubled) d.flags = kMovieDoubleWidth;
        d.brightness = brightness;
        MovieBlockDecoder dec;
        buildMovieColourTables(dec.tables, d);
        dec.keepSamples = true;
        const int pelBytes = doubled ? 4 : 2;
        std::vector<uint8_t> out(64 * 32 * size_t(pelBytes)), prev(out.size());
        int far = 0;
        for (const Bytes& p : frames) {
            ASSERT_TRUE(dec.decode(4, p.data(), p.size(), out.data(), prev.data(), 64 * pelBytes, doubled));
            ASSERT_FALSE(dec.lastFrameDamaged);
            const MovieColourTables& t = dec.tables;
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 64; ++x) {
                    const int Y = dec.planeY[size_t(y) * 64 + size_t(x)];
                    const size_t c = size_t(y / 2) * 32 + size_t(x / 2);
                    const int ub = uint8_t(dec.planeCb[c]), ur = uint8_t(dec.planeCr[c]);
                    const int base = kPreciseLumaBase + Y;
                    const uint32_t want = t.red[std::clamp(base + t.crToRed[ur], 0, 511)] +
                                          t.green[std::clamp(base - t.cbToGreen[ub] + t.crToGreen[ur], 0, 511)] +
                                          t.blue[std::clamp(base + t.cbToBlue[ub], 0, 511)];
                    uint32_t got = 0;
                    std::memcpy(&got, &out[(size_t(y) * 64 + size_t(x)) * size_t(pelBytes)], size_t(pelBytes));
                    ASSERT_EQ(got, doubled ? want : want & 0xFFFF) << x << "," << y << " doubled " << doubled << " brightness " << brightness;
                    far += std::abs(Y) > 600;
                }
        }
        EXPECT_GT(far, 64 * 32);  // the climbing frames did reach past the tables
    }
}

TEST(MovieBlockDecoders, CopiedMacroblocksAndGolden) {
    // A movie of copies: every frame decodes to the encoder's picture and the frames' CRCs stay
    // those this decoder gave when they were looked at.
    wvegen::BlockMovie m;
    m.width = 96;
    m.height = 64;
    m.fps = 5;
    m.seconds = 1;
    m.codec = -1;
    wvegen::GeneratedBlocks g = wvegen::makeBlockMovie(m);
    Frames f;
    size_t copied = 0;
    for (size_t i = 0; i < g.framePayloads.size(); ++i) {
        ASSERT_TRUE(f.decode(4, g.framePayloads[i], m.width, m.height));
        auto [mean, worst] = sampleError(f.dec, wvegen::toYcc(wvegen::blockMovieFrame(m, int(i)), m.width, m.height, true));
        EXPECT_LT(mean, 2.0) << i;
        EXPECT_LT(worst, 40) << i;
        if (i) copied += g.framePayloads[i].size() < g.framePayloads[0].size() * 4 / 5;
    }
    EXPECT_EQ(copied, g.framePayloads.size() - 1);  // the still background is copied
    const std::vector<uint32_t> crcs = wvegen::blockFrameCrcs(g);
    uint32_t all = wvegen::crc32(reinterpret_cast<const uint8_t*>(crcs.data()), crcs.size() * 4);
    EXPECT_EQ(all, 0xe22753d6u) << std::hex << all;
}

namespace {

std::vector<uint32_t> sidecar(const std::string& path) {
    std::vector<uint32_t> v;
    if (std::FILE* f = std::fopen((path + ".crc").c_str(), "r")) {
        unsigned c = 0;
        while (std::fscanf(f, "%x", &c) == 1) v.push_back(c);
        std::fclose(f);
    }
    return v;
}

// Plays a movie from memory onto a target surface, on the calling thread.
struct SurfacePlay {
    std::shared_ptr<plat::surf::DirectDraw> dd;
    std::shared_ptr<plat::surf::Surface> target;
    MovieDescriptor d;
    MovieFile f;
    Bytes bytes;
    int frames = 0;
    std::function<void()> onFrame;
    SurfacePlay(int w, int h, const plat::surf::PixelFormat& fmt, uint32_t fill = 0) {
        plat::profile::set(plat::profile::Profile::Test);
        int32_t rc = 0;
        dd = plat::surf::DirectDraw::create(nullptr, rc);
        plat::surf::SurfaceDesc sd;
        sd.width = w, sd.height = h, sd.caps = plat::surf::DDSCAPS_OFFSCREENPLAIN | plat::surf::DDSCAPS_SYSTEMMEMORY;
        sd.format = fmt, sd.formatGiven = true;
        dd->createSurface(sd, target);
        if (fill) target->blt(nullptr, nullptr, nullptr, plat::surf::DDBLT_COLORFILL, fill);
    }
    bool play(const Bytes& movie, uint32_t flags) {
        bytes = movie;
        f.openMemory(bytes.data(), bytes.size());
        d.flags = flags | kMovieCallerFile | kMovieCallback;
        d.file = &f;
        d.directDraw = dd.get();
        d.targetSurface = target.get();
        d.frameCallback = [this] {
            ++frames;
            if (onFrame) onFrame();
            return 0;
        };
        if (!openMovie("", nullptr, &d)) return false;
        return playMovie(&d) == 1;
    }
    uint32_t at(int x, int y) {
        plat::surf::LockInfo l;
        target->lock(l, plat::surf::DDLOCK_WAIT | plat::surf::DDLOCK_READONLY);
        const int bpp = target->desc().format.bits / 8;
        uint32_t v = 0;
        std::memcpy(&v, l.pixels + size_t(y) * size_t(l.pitch) + size_t(x * bpp), size_t(bpp));
        target->unlock();
        return v;
    }
};

Bytes oneBlockFrame(int w, int h, int kind) {
    wvegen::BlockMovie m;
    m.width = w, m.height = h, m.fps = 1, m.seconds = 1, m.codec = -1, m.kind = kind;
    return wvegen::makeBlockMovie(m).file;
}

}  // namespace

TEST(MoviePresentation, CentredOnADeeperTarget) {
    // A 48x32 frame centred on 96x64 lands at (24, 16); the 5-6-5 frame becomes 8-8-8 pels.
    SurfacePlay sp(96, 64, plat::surf::formatX888());
    const Bytes movie = oneBlockFrame(48, 32, 4);
    ASSERT_TRUE(sp.play(movie, kMovieCentreX | kMovieCentreY));
    EXPECT_EQ(sp.frames, 1);
    EXPECT_EQ(sp.d.frameWidth, 48);
    Frames f;
    wvegen::BlockMovie m;
    m.width = 48, m.height = 32, m.fps = 1, m.seconds = 1, m.codec = -1;
    ASSERT_TRUE(f.decode(4, wvegen::makeBlockMovie(m).framePayloads[0], 48, 32));
    for (auto [x, y] : {std::pair{0, 0}, {47, 31}, {20, 10}}) {
        const uint32_t want = plat::surf::unpackColour(plat::surf::format565(), f.pel(x, y, 48)) & 0xFFFFFF;
        EXPECT_EQ(sp.at(24 + x, 16 + y) & 0xFFFFFF, want) << x << "," << y;
    }
    EXPECT_EQ(sp.at(23, 16), 0u);
    EXPECT_EQ(sp.at(24, 15), 0u);
    EXPECT_EQ(sp.at(72, 48), 0u);
    EXPECT_EQ(sp.d.frameSurfaces[0], nullptr);  // released with the player
}

TEST(MoviePresentation, LineDoublingAndInterlace) {
    const Bytes movie = oneBlockFrame(32, 16, 3);
    SurfacePlay inter(32, 32, plat::surf::format565(), 0x1234);
    ASSERT_TRUE(inter.play(movie, kMovieInterlace));
    int changedEven = 0, changedOdd = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) (y % 2 ? changedOdd : changedEven) += inter.at(x, y) != 0x1234;
    EXPECT_GT(changedEven, 32 * 16 * 9 / 10);
    EXPECT_EQ(changedOdd, 0);
    SurfacePlay twice(32, 32, plat::surf::format565(), 0x1234);
    ASSERT_TRUE(twice.play(movie, kMovieDoubleLines));
    for (int y = 0; y < 32; y += 2)
        for (int x = 0; x < 32; ++x) {
            ASSERT_EQ(twice.at(x, y), twice.at(x, y + 1)) << x << "," << y;
            ASSERT_EQ(twice.at(x, y), inter.at(x, y)) << x << "," << y;
        }
    // Width doubling writes every pel twice (the second truncated where the first is rounded).
    SurfacePlay wide(64, 16, plat::surf::format565());
    ASSERT_TRUE(wide.play(movie, kMovieDoubleWidth));
    for (int x = 0; x < 64; x += 2) EXPECT_NEAR(int(wide.at(x, 5) & 31), int(wide.at(x + 1, 5) & 31), 3) << x;
    EXPECT_EQ(wide.at(10, 5) >> 11, inter.at(5, 10) >> 11);
}

TEST(MoviePresentation, PaletteTargetsTakeIndicesAndDropBlockFrames) {
    wvegen::SampleMovie sm;
    sm.width = 32, sm.height = 16, sm.fps = 2, sm.seconds = 1, sm.sound = false;
    wvegen::Generated g = wvegen::makeSampleMovie(sm);
    SurfacePlay sp(32, 16, plat::surf::formatPalette8());
    wvegen::PaletteImage last = wvegen::sampleFrame(sm, 1);
    plat::surf::PaletteEntry white{};
    sp.onFrame = [&] {
        if (auto pal = sp.target->palette()) white = pal->entries[240];
    };
    ASSERT_TRUE(sp.play(g.file, 0));
    EXPECT_EQ(white, (plat::surf::PaletteEntry{250, 250, 250, 0}));
    EXPECT_EQ(sp.frames, 2);
    for (int i : {0, 100, 16 * 32 - 1}) EXPECT_EQ(sp.at(i % 32, i / 32), last.pels[size_t(i)]) << i;
    EXPECT_EQ(sp.target->palette(), nullptr);  // the player's palette leaves with it
    SurfacePlay blocks(32, 16, plat::surf::formatPalette8(), 7);
    ASSERT_TRUE(blocks.play(oneBlockFrame(32, 16, 4), 0));
    EXPECT_EQ(blocks.frames, 1);
    EXPECT_EQ(blocks.at(3, 3), 7u);
}

namespace {
// Plays a movie without sound in memory mode and answers frame `want` in 0xRRGGBB.
std::vector<uint32_t> playedFrame(const Bytes& movie, int want, int w, int h) {
    MovieDescriptor d;
    MovieFile f;
    f.openMemory(movie.data(), movie.size());
    std::vector<uint8_t> a(size_t(w) * size_t(h) * 2), b(a.size());
    d.flags = kMovieMemory | kMovieCallerFile | kMovieCallback;
    d.file = &f;
    d.frameBuffers[0] = a.data(), d.frameBuffers[1] = b.data();
    d.frameBufferBytes = uint32_t(a.size());
    std::vector<uint32_t> rgb;
    int frame = 0;
    d.frameCallback = [&] {
        if (frame++ != want) return 0;
        const auto* pels = static_cast<const uint8_t*>(d.frameBuffers[0]);
        for (size_t i = 0; i < a.size(); i += 2)
            rgb.push_back(plat::surf::unpackColour(plat::surf::format565(), uint32_t(pels[i] | pels[i + 1] << 8)) & 0xFFFFFF);
        return 1;
    };
    if (!openMovie("", nullptr, &d) || playMovie(&d) != 1) return {};
    return rgb;
}
}  // namespace

TEST(MoviePresentation, EveryFrameKindLooksAsItsGolden) {
    // Key and delta frames of the square over the gradient; block frames of the sky, sun and
    // aircraft (kind 4 with copied macroblocks, so the delta path of each decoder is pictured).
    const int w = 160, h = 112;
    wvegen::SampleMovie sm;
    sm.width = w, sm.height = h, sm.fps = 10, sm.seconds = 1, sm.sound = false, sm.keyEvery = 10;
    const Bytes palette = wvegen::makeSampleMovie(sm).file;
    auto blocks = [&](int kind) {
        wvegen::BlockMovie m;
        m.width = w, m.height = h, m.fps = 10, m.seconds = 1, m.codec = -1, m.kind = kind;
        return wvegen::makeBlockMovie(m).file;
    };
    struct Case { const char* name; Bytes movie; int frame; };
    const Case cases[] = {{"kind1", palette, 0}, {"kind2", palette, 6}, {"kind3", blocks(3), 3}, {"kind4", blocks(4), 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint32_t> rgb = playedFrame(c.movie, c.frame, w, h);
        ASSERT_EQ(rgb.size(), size_t(w) * size_t(h));
        expectMatchesGolden(std::string(VEXA_TEST_DATA) + "/movie/golden/" + c.name + ".png",
                            std::string(c.name) + ".actual.png", w, h, rgb);
    }
}

// Played against the sound's clock, a loaded machine drops late frames: what the test sees
// then is a picture shown before (the surface's last, or a buffer's of some frames back; a
// run of late frames reaches further back). Every other frame is the sidecar's; under a CI
// machine's load up to two in three are late. A frame that is no earlier picture is a fault.
void expectFramesOrDrops(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want, const std::string& name) {
    ASSERT_EQ(got.size(), want.size()) << name;
    int exact = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        exact += got[i] == want[i];
        const auto before = [&](const std::vector<uint32_t>& v) {
            return std::find(v.begin(), v.begin() + std::ptrdiff_t(i), got[i]) != v.begin() + std::ptrdiff_t(i);
        };
        const bool repeated = before(got) || before(want);
        EXPECT_TRUE(got[i] == want[i] || repeated) << name << " frame " << i;
    }
    EXPECT_GE(exact, int(want.size()) / 3) << name;
}

TEST(MoviePlayback, CampaignMoviesMatchTheirSidecars) {
    for (const char* name : {"viet_su.wve", "gulf_su.wve", "ger_su.wve", "grand_su.wve"}) {
        const std::string path = std::string(VEXA_MOVIES) + "/" + name;
        const std::vector<uint32_t> want = sidecar(path);
        ASSERT_EQ(want.size(), 30u) << name;
        MovieDescriptor d;
        std::vector<uint8_t> a(320 * 240 * 2), b(320 * 240 * 2);
        std::vector<uint32_t> got;
        d.flags = kMovieMemory | kMovieCallback;
        d.frameBuffers[0] = a.data(), d.frameBuffers[1] = b.data();
        d.frameBufferBytes = uint32_t(a.size());
        d.frameCallback = [&] {
            got.push_back(wvegen::crc32(static_cast<const uint8_t*>(d.frameBuffers[0]), a.size()));
            return 0;
        };
        ASSERT_TRUE(openMovie(path, nullptr, &d)) << name;
        EXPECT_TRUE(d.hasAudio);
        ASSERT_EQ(playMovie(&d), 1);
        expectFramesOrDrops(got, want, name);
        EXPECT_NEAR(d.playTime, 2000, 300) << name;
    }
    // The same frames through the frame surfaces onto a 5-6-5 target of the frame's size.
    const std::string grand = std::string(VEXA_MOVIES) + "/grand_su.wve";
    SurfacePlay sp(320, 240, plat::surf::format565());
    std::vector<uint32_t> got;
    sp.onFrame = [&] {
        plat::surf::LockInfo l;
        sp.target->lock(l, plat::surf::DDLOCK_WAIT | plat::surf::DDLOCK_READONLY);
        got.push_back(wvegen::crc32(l.pixels, size_t(l.pitch) * 240));
        sp.target->unlock();
    };
    std::FILE* fp = std::fopen(grand.c_str(), "rb");
    ASSERT_NE(fp, nullptr);
    Bytes movie(1 << 20);
    movie.resize(std::fread(movie.data(), 1, movie.size(), fp));
    std::fclose(fp);
    ASSERT_TRUE(sp.play(movie, 0));
    expectFramesOrDrops(got, sidecar(grand), "grand_su.wve on a surface");
}

TEST(MoviePlayback, LateBlockFramesAreDroppedAndTheWorkerTakesItsPriority) {
    // Held at pause for 500 ms, the silent clock runs on; after resuming the video is behind
    // and drops kind 3/4 frames until it has caught up.
    wvegen::BlockMovie m;
    m.width = 32, m.height = 16, m.fps = 30, m.seconds = 2, m.codec = 0, m.channels = 1, m.kind = 4;
    wvegen::GeneratedBlocks g = wvegen::makeBlockMovie(m);
    MovieDescriptor d;
    MovieFile f;
    f.openMemory(g.file.data(), g.file.size());
    std::vector<uint8_t> a(32 * 16 * 2), b(a.size());
    d.flags = kMovieMemory | kMovieCallerFile | kMovieCallback | kMoviePriority;
    d.priority = -2;
    d.file = &f;
    d.frameBuffers[0] = a.data(), d.frameBuffers[1] = b.data();
    d.frameBufferBytes = uint32_t(a.size());
    std::atomic<int> frames{0}, dropped{0}, nice{-100};
    d.frameCallback = [&] {
        ++frames;
        dropped = d.player->blockFramesDropped;
        nice = getpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)));
        return 0;
    };
    ASSERT_TRUE(openMovie("", nullptr, &d));
    ASSERT_EQ(playMovie(&d), 0);
    plat::time::sleepMs(300);
    d.state.store(kMoviePauseRequest);
    plat::time::sleepMs(500);
    d.state.store(kMovieRunning);
    for (int i = 0; i < 500 && d.state.load() != kMovieReleased; ++i) plat::time::sleepMs(10);
    ASSERT_EQ(d.state.load(), kMovieReleased);
    EXPECT_EQ(frames, 60);
    EXPECT_GT(dropped, 5);
    // It catches up: some frame after the pause is shown (frame 9 on, 51 of them). Bounded no
    // tighter, since the worker runs at the lowest priority and a loaded machine starves it.
    EXPECT_LT(dropped, 51);
    EXPECT_EQ(nice, 10);  // the lowest priority
    EXPECT_EQ(moviePriority(15), plat::thread::Priority::TimeCritical);
    EXPECT_EQ(moviePriority(1), plat::thread::Priority::AboveNormal);
}

TEST(MoviePlayback, AnUndrivenNullSinkStillEnds) {
    plat::profile::set(plat::profile::Profile::Test);
    plat::audio::Device* dev = plat::audio::Device::open();
    ASSERT_NE(dev, nullptr);
    wvegen::SampleMovie sm;
    sm.width = 32, sm.height = 16, sm.seconds = 2, sm.codec = 0, sm.channels = 1;
    Bytes movie = wvegen::makeSampleMovie(sm).file;
    MovieDescriptor d;
    MovieFile f;
    f.openMemory(movie.data(), movie.size());
    std::vector<uint8_t> a(32 * 16 * 2), b(a.size());
    d.flags = kMovieMemory | kMovieCallerFile | kMovieSound;
    d.file = &f;
    d.frameBuffers[0] = a.data(), d.frameBuffers[1] = b.data();
    d.frameBufferBytes = uint32_t(a.size());
    ASSERT_TRUE(openMovie("", nullptr, &d));
    EXPECT_EQ(d.directSound, dev);
    ASSERT_EQ(playMovie(&d), 1);
    EXPECT_GT(d.playTime, 1800);
    EXPECT_LT(d.playTime, 3300);  // the 2 s and the half second the cursor stood still
    plat::audio::Device::close();
}

TEST(MovieFaults, BadBlockFramesAreRefusedOrKeepThePreviousFrame) {
    Frames f;
    const Bytes good = wvegen::blockFrame4(wvegen::toYcc(testPicture(32, 32, 1), 32, 32, true), nullptr, 80, true);
    ASSERT_TRUE(f.decode(4, good, 32, 32));
    // Sizes off the 16-pel grid, past 2048 or negative, and a header cut short are refused.
    for (auto [w, h] : {std::pair{24, 32}, {32, 2064}, {-16, 32}, {0, 16}}) {
        Bytes p = good;
        p[0] = uint8_t(w), p[1] = uint8_t(w >> 8), p[2] = uint8_t(h), p[3] = uint8_t(h >> 8);
        EXPECT_FALSE(f.dec.decode(4, p.data(), p.size(), f.cur.data(), f.prev.data(), 64, false)) << w << "x" << h;
    }
    EXPECT_FALSE(f.dec.decode(3, good.data(), 7, f.cur.data(), f.prev.data(), 64, false));
    // A stream cut short keeps the previous frame's pels from there on.
    for (int kind : {3, 4}) {
        Bytes full = kind == 3 ? wvegen::blockFrame3(wvegen::toYcc(testPicture(32, 32, 2), 32, 32, false), 80) : good;
        Frames g;
        ASSERT_TRUE(g.decode(kind, full, 32, 32));
        const Bytes whole = g.cur;
        std::fill(g.cur.begin(), g.cur.end(), 0x5A);  // becomes the previous frame
        Bytes cut(full.begin(), full.begin() + 8 + std::ptrdiff_t(full.size() - 8) / 3);
        ASSERT_TRUE(g.decode(kind, cut, 32, 32));
        EXPECT_TRUE(g.dec.lastFrameDamaged) << kind;
        EXPECT_EQ(g.pel(31, 31, 32), 0x5A5A) << kind;          // the last macroblock: the previous frame's
        EXPECT_EQ(Bytes(g.cur.begin(), g.cur.begin() + 16), Bytes(whole.begin(), whole.begin() + 16)) << kind;
    }
    // Garbage after the header never writes outside the frame (ASan watches) and never crashes.
    std::mt19937 rng(3);
    for (int i = 0; i < 200; ++i) {
        Bytes p = header(32, 32, int(rng() % 101), uint8_t(rng() & 3));
        for (int k = 0; k < int(rng() % 400); ++k) p.push_back(uint8_t(rng()));
        f.dec.decode(3 + int(i & 1), p.data(), p.size(), f.cur.data(), f.prev.data(), 64, false);
    }
    // Memory mode: a frame larger than the caller's buffers is dropped, the movie plays on.
    MovieDescriptor d;
    MovieFile mf;
    const Bytes movie = oneBlockFrame(64, 32, 4);
    mf.openMemory(movie.data(), movie.size());
    std::vector<uint8_t> a(1024, 0), b(1024, 0);
    d.flags = kMovieMemory | kMovieCallerFile | kMovieCallback;
    d.file = &mf;
    d.frameBuffers[0] = a.data(), d.frameBuffers[1] = b.data();
    d.frameBufferBytes = 1024;
    int frames = 0;
    d.frameCallback = [&] { return ++frames, 0; };
    ASSERT_TRUE(openMovie("", nullptr, &d));
    ASSERT_EQ(playMovie(&d), 1);
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(a, std::vector<uint8_t>(1024, 0));
}
