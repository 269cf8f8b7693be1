// Image blocks: pixel conversions, the JPEG codec on blocks the database writer makes, the
// per-frame decoding budget, texture slots and the shared video-memory pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "TerrainDescription.h"
#include "TerrainStream/BlockKey.h"
#include "TerrainStream/BlockRetriever.h"
#include "TerrainStream/CTM.h"
#include "TerrainStream/ImageChannel.h"
#include "TerrainStream/ImageTextureCache.h"
#include "TerrainStream/JpegBlockCodec.h"
#include "TerrainStream/VMemCache.h"
#include "TerrainStreamTestSupport.h"
#include "platform/le.h"
#include "platform/video/d3d.h"
#include "platform/video/png.h"
#include "platform/video/profile.h"
#include "platform/video/surf.h"

namespace {

uint32_t pixel16(const std::vector<uint8_t>& v, size_t i) { return plat::le::get16(v.data() + 2 * i); }

TEST(PixelConversionTest, OneColourInEveryFormat) {
    const uint8_t rgb[3 + 2] = {255, 128, 7};
    std::vector<uint8_t> out(4);
    rgb24To1555(rgb, out.data(), 1);
    EXPECT_EQ(pixel16(out, 0), 0xFE00u);
    rgb24To1555Mmx(rgb, out.data(), 1);
    EXPECT_EQ(pixel16(out, 0), 0xFE00u);
    rgb24To565(rgb, out.data(), 1);
    EXPECT_EQ(pixel16(out, 0), 0xFC00u);
    rgb24To8888(rgb, out.data(), 1);
    EXPECT_EQ(plat::le::get32(out.data()), 0x00FF8007u);
}

TEST(PixelConversionTest, VectorFormsAgreeWithThePlainOnesOnEveryColour) {
    // Every 24-bit value once, in runs that also leave a tail shorter than a vector step,
    // through each format's vector forms; the output's guard bytes must stay as they were.
    using Plain = void (*)(const uint8_t*, uint8_t*, int);
    using Shuffled = bool (*)(const uint8_t*, uint8_t*, int);
    struct Case {
        const char* name;
        int bytes;
        Plain plain;
        std::vector<Plain> forms;
        std::vector<Shuffled> byProcessor;  // false where this processor lacks the instructions
    };
    const Case cases[] = {
        {"1-5-5-5", 2, rgb24To1555, {rgb24To1555Mmx, rgb24To1555Sse2}, {rgb24To1555Ssse3, rgb24To1555Avx2}},
        {"5-6-5", 2, rgb24To565, {rgb24To565Mmx}, {rgb24To565Ssse3, rgb24To565Avx2}},
        {"8-8-8-8", 4, rgb24To8888, {}, {rgb24To8888Ssse3}},
    };
    constexpr int kRun = 65536 + 5;
    constexpr size_t kGuard = 16;
    std::vector<uint8_t> rgb(size_t(kRun) * 3 + 2);
    bool skipped = false;
    for (const Case& c : cases) {
        std::vector<uint8_t> want(size_t(kRun) * 4 + kGuard), got(want.size());
        uint32_t next = 0;
        while (next < (1u << 24)) {
            const int n = int(std::min<uint32_t>(kRun, (1u << 24) - next));
            for (int i = 0; i < n; ++i, ++next) {
                rgb[size_t(i) * 3] = uint8_t(next >> 16);
                rgb[size_t(i) * 3 + 1] = uint8_t(next >> 8);
                rgb[size_t(i) * 3 + 2] = uint8_t(next);
            }
            const size_t used = size_t(n) * size_t(c.bytes);
            std::fill(want.begin(), want.end(), uint8_t(0xA5));
            c.plain(rgb.data(), want.data(), n);
            auto same = [&] { return std::memcmp(want.data(), got.data(), used + kGuard) == 0; };
            for (Plain f : c.forms) {
                std::fill(got.begin(), got.end(), uint8_t(0xA5));
                f(rgb.data(), got.data(), n);
                ASSERT_TRUE(same()) << c.name << ", around " << next;
            }
            for (size_t k = 0; k < c.byProcessor.size(); ++k) {
                std::fill(got.begin(), got.end(), uint8_t(0xA5));
                if (c.byProcessor[k](rgb.data(), got.data(), n)) {
                    ASSERT_TRUE(same()) << c.name << " form " << k << ", around " << next;
                } else {
                    skipped = true;
                }
            }
        }
    }
    if (skipped) GTEST_SKIP() << "this processor lacks SSSE3 or AVX2: those forms were not compared";
}

// Blocks as the database writer makes them: tables once, then abbreviated datastreams.
class Encoder {
public:
    explicit Encoder(int dim = 128) : dim_(dim) {
        std::vector<uint8_t> buf(4096);
        int n = int(buf.size());
        EXPECT_TRUE(codec_.writeTables(dim, buf.data(), n, 75)) << codec_.lastMessage();
        tables.assign(buf.begin(), buf.begin() + n);
    }
    std::string block(const std::vector<uint8_t>& rgb) {
        std::vector<uint8_t> buf(200000);
        int n = int(buf.size());
        EXPECT_TRUE(codec_.encode(rgb.data(), buf.data(), n, dim_)) << codec_.lastMessage();
        return std::string(buf.begin(), buf.begin() + n);
    }
    std::string flat(uint8_t r, uint8_t g, uint8_t b) {
        std::vector<uint8_t> rgb(size_t(dim_) * dim_ * 3);
        for (size_t i = 0; i < rgb.size(); i += 3) rgb[i] = r, rgb[i + 1] = g, rgb[i + 2] = b;
        return block(rgb);
    }
    std::string tables;

private:
    int dim_;
    JpegBlockCodec codec_;
};

const uint8_t* bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

TEST(JpegBlockCodecTest, AFlatBlockDecodesToItsColourAndOtherSizesAreRefused) {
    Encoder enc;
    const std::string block = enc.flat(200, 100, 50);
    ASSERT_LT(block.size(), 2000u) << "an abbreviated datastream holds no tables";
    JpegBlockCodec codec;
    ASSERT_TRUE(codec.init(128, bytes(enc.tables), int(enc.tables.size()), true, true));
    std::vector<uint8_t> out(128 * 128 * 2);
    ASSERT_TRUE(codec.decode565(bytes(block), out.data(), int(block.size()), 128)) << codec.lastMessage();
    for (size_t i = 0; i < 128 * 128; ++i) {
        const uint32_t p = pixel16(out, i);
        const int r = int(p >> 11), g = int((p >> 5) & 63), b = int(p & 31);
        ASSERT_LE(std::abs(r - 200 / 8), 1) << i;
        ASSERT_LE(std::abs(g - 100 / 4), 1) << i;
        ASSERT_LE(std::abs(b - 50 / 8), 1) << i;
    }
    // A block of another size than the database's would not fit the slot.
    Encoder small(64);
    JpegBlockCodec other;
    ASSERT_TRUE(other.init(128, bytes(small.tables), int(small.tables.size()), false, false));
    const std::string b64 = small.flat(1, 2, 3);
    EXPECT_FALSE(other.decode565(bytes(b64), out.data(), int(b64.size()), 128));
    // The codec stays usable after a refused or damaged block.
    const std::string garbage(300, '\x5A');
    EXPECT_FALSE(codec.decode8888(bytes(garbage), out.data(), int(garbage.size()), 128));
    EXPECT_TRUE(codec.decode565(bytes(block), out.data(), int(block.size()), 128)) << codec.lastMessage();
    // Without the database's tables a block cannot decode.
    JpegBlockCodec bare;
    ASSERT_TRUE(bare.init(128, nullptr, 0, false, false));
    EXPECT_FALSE(bare.decode565(bytes(block), out.data(), int(block.size()), 128));
    EXPECT_FALSE(codec.init(128, bytes(garbage), int(garbage.size()), false, false));
}

TEST(JpegBlockCodecTest, EveryFormatIsTheRgbDecodeConverted) {
    // A textured block in every format, with the vector conversions and without, against the
    // block's RGB decode put through the plain conversions.
    for (const int dim : {128, 37}) {
        Encoder enc(dim);
        const size_t pixels = size_t(dim) * size_t(dim);
        std::vector<uint8_t> rgb(pixels * 3);
        for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t((i * 7919) >> 3);
        const std::string block = enc.block(rgb);
        JpegBlockCodec plainCodec;
        ASSERT_TRUE(plainCodec.init(dim, bytes(enc.tables), int(enc.tables.size()), false, false));
        std::vector<uint8_t> decoded(pixels * 3);
        ASSERT_TRUE(plainCodec.decodeRgb24(bytes(block), decoded.data(), int(block.size()), dim));
        decoded.resize(decoded.size() + 2);
        std::vector<uint8_t> w1555(pixels * 2), w565(pixels * 2), w8888(pixels * 4);
        rgb24To1555(decoded.data(), w1555.data(), int(pixels));
        rgb24To565(decoded.data(), w565.data(), int(pixels));
        rgb24To8888(decoded.data(), w8888.data(), int(pixels));
        for (const bool vector : {false, true}) {
            JpegBlockCodec codec;
            ASSERT_TRUE(codec.init(dim, bytes(enc.tables), int(enc.tables.size()), vector, vector));
            std::vector<uint8_t> out(pixels * 4);
            ASSERT_TRUE(codec.decode1555(bytes(block), out.data(), int(block.size()), dim));
            EXPECT_EQ(std::memcmp(out.data(), w1555.data(), w1555.size()), 0) << dim << " 1-5-5-5 " << vector;
            ASSERT_TRUE(codec.decode565(bytes(block), out.data(), int(block.size()), dim));
            EXPECT_EQ(std::memcmp(out.data(), w565.data(), w565.size()), 0) << dim << " 5-6-5 " << vector;
            ASSERT_TRUE(codec.decode8888(bytes(block), out.data(), int(block.size()), dim));
            EXPECT_EQ(std::memcmp(out.data(), w8888.data(), w8888.size()), 0) << dim << " 8-8-8-8 " << vector;
        }
    }
}

TEST(JpegBlockCodecTest, ABlockCutAfterItsFirstRowsStillDecodesWhole) {
    Encoder enc;
    std::vector<uint8_t> rgb(128 * 128 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t((i * 7919) >> 3);
    const std::string whole = enc.block(rgb);
    const std::string cut = whole.substr(0, whole.size() / 5);
    JpegBlockCodec codec;
    ASSERT_TRUE(codec.init(128, bytes(enc.tables), int(enc.tables.size()), false, false));
    std::vector<uint8_t> a(128 * 128 * 3, 0xEE), b(128 * 128 * 3, 0xEE);
    ASSERT_TRUE(codec.decodeRgb24(bytes(whole), a.data(), int(whole.size()), 128));
    ASSERT_TRUE(codec.decodeRgb24(bytes(cut), b.data(), int(cut.size()), 128)) << codec.lastMessage();
    // The first rows are the whole block's; the rest was filled by the library.
    EXPECT_EQ(std::memcmp(a.data(), b.data(), 128 * 3 * 8), 0);
    EXPECT_NE(a, b);
}

TEST(JpegBlockCodecTest, AnOutputBufferTooSmallFailsTheEncoding) {
    JpegBlockCodec codec;
    std::vector<uint8_t> buf(4096), rgb(128 * 128 * 3, 9);
    int n = 20;
    EXPECT_FALSE(codec.writeTables(128, buf.data(), n, 75));
    n = int(buf.size());
    ASSERT_TRUE(codec.writeTables(128, buf.data(), n, 75));
    n = 100;
    EXPECT_FALSE(codec.encode(rgb.data(), buf.data(), n, 128));
    n = int(buf.size());
    EXPECT_TRUE(codec.encode(rgb.data(), buf.data(), n, 128)) << "the failure left the compressor usable";
}

// Image databases written for the tests: one band 0 layer of w x h blocks at the level.
class ImageChannelTest : public StreamTest {
protected:
    static CtmLayer imageLayer(const std::string& id, int level, int w, int h, std::vector<std::string> blocks) {
        CtmLayer l;
        l.id = id;
        l.quality = level;
        l.width = w;
        l.height = h;
        l.blockDimX = l.blockDimY = 128;
        l.right = w * (128 << level);
        l.top = h * (128 << level);
        l.blocks = std::move(blocks);
        return l;
    }
    void open(const CtmFile& f, const std::string& streamIni = "", void* dd = nullptr, const void* desc = nullptr,
              int format = 1, int videoMemory = 64 << 20, bool mipmaps = false) {
        if (!streamIni.empty()) dir_.file("stream.ini", streamIni);
        dir_.file("t.ctm", ctmBytes(f));
        writeDatabaseList("[CTM0]\nName=T\nFile0=t.ctm\n");
        ASSERT_EQ(streamInit(dd, desc, format, 0, videoMemory, mipmaps, true, false, false, ""), 0)
            << streamGetLastError();
        ASSERT_EQ(streamOpenCTM("T"), 0) << streamGetLastError();
    }
    CTM& ctm() { return *theStream().ctm(); }
    ImageChannel& images() { return *static_cast<ImageChannel*>(ctm().channel(0)); }
    // Stores the layer's blocks into the compressed cache, as the reading thread would.
    void fetchAll(int layer, int w, int h) {
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) {
                const uint64_t key = BlockKey::make(c, r, layer);
                int32_t n = 0;
                ctm().retriever().readBlock(0, BlockKey::low(key), BlockKey::high(key), nullptr, n);
            }
    }
    static BlockRequest at(float x, float z, int level) {
        BlockRequest r;
        r.x = x, r.z = z, r.quality = level;
        return r;
    }
};

TEST_F(ImageChannelTest, TheDecompressionLimitSpreadsDecodingOverFrames) {
    Encoder enc;
    std::vector<std::string> blocks;
    for (int i = 0; i < 6; ++i) {
        std::string b = enc.flat(uint8_t(40 * i), 90, 10);
        b.resize(6000, '\0');  // bytes after the end of the image count as the block's size
        blocks.push_back(b);
    }
    CtmFile f;
    f.jpegTables = enc.tables;
    CtmBand band;
    band.index = 0;
    band.resolution = 1.0f;
    band.layers = {imageLayer("I", 0, 6, 1, blocks)};
    f.bands = {band};
    open(f, "[Image Channel]\r\nDecompression Limit=20000\r\n");
    fetchAll(0, 6, 1);
    BlockRequest r[5];
    for (int i = 0; i < 5; ++i) r[i] = at(64.0f + 128 * i, 64.0f, 0);
    ASSERT_EQ(streamGetBlocksData(0, 5, r, false), 0) << streamGetLastError();
    for (int i = 0; i < 4; ++i) EXPECT_NE(r[i].block, nullptr) << i;
    EXPECT_EQ(r[4].block, nullptr) << "the fourth block began at 18,000 bytes; the fifth waits";
    ASSERT_EQ(streamEndFrame(), 0);
    for (int i = 0; i < 5; ++i) r[i] = at(64.0f + 128 * i, 64.0f, 0);
    ASSERT_EQ(streamGetBlocksData(0, 5, r, false), 0) << streamGetLastError();
    ASSERT_NE(r[4].block, nullptr);
    // Block 4 is (160, 90, 10) in 5-6-5.
    const uint32_t p = plat::le::get16(static_cast<const uint8_t*>(r[4].block) + 2 * 500);
    EXPECT_NEAR(double(p >> 11), 160 / 8, 1);
    EXPECT_NEAR(double((p >> 5) & 63), 90 / 4, 1);
}

TEST_F(ImageChannelTest, TextureBytesFollowThePixelFormatAndMipMaps) {
    Encoder enc;
    CtmFile f;
    f.jpegTables = enc.tables;
    CtmBand band;
    band.index = 0;
    band.layers = {imageLayer("I", 0, 1, 1, {enc.flat(1, 2, 3)})};
    f.bands = {band};
    struct Case {
        int format;
        bool mipmaps;
        int bytes;
    } cases[] = {{0, true, 43690}, {1, false, 32768}, {3, false, 65536}, {2, true, 65535}};
    for (const Case& c : cases) {
        theStream().shutdown();
        open(f, "", nullptr, nullptr, c.format, 64 << 20, c.mipmaps);
        EXPECT_EQ(images().textureBytes(), c.bytes) << c.format;
    }
}

TEST_F(ImageChannelTest, StorageModeOneAndOtherBlockSizesAreRefused) {
    Encoder enc;
    CtmFile f;
    f.jpegTables = enc.tables;
    CtmBand band;
    band.index = 0;
    band.imageMode = 1;
    band.layers = {imageLayer("I", 0, 1, 1, {enc.flat(1, 2, 3)})};
    f.bands = {band};
    open(f);
    BlockRequest r = at(10, 10, 0);
    ASSERT_EQ(streamGetBlocksData(0, 1, &r, true), 0) << streamGetLastError();
    EXPECT_EQ(r.block, nullptr) << "storage mode 1 decodes nothing";
    theStream().shutdown();
    band.imageMode = 0;
    band.layers[0].blockDimX = band.layers[0].blockDimY = 64;
    f.bands = {band};
    dir_.file("t.ctm", ctmBytes(f));
    ASSERT_EQ(initLocal(), 0);
    EXPECT_EQ(streamOpenCTM("T"), 1);
    EXPECT_TRUE(hasStreamText(streamGetLastError(), "TerrainStream/ImageChannel", "image blocks of 64 pixels not supported"));
}

// Texture slots and the shared pool, on the recording device's surfaces.
class ImageTextureTest : public ImageChannelTest {
protected:
    void SetUp() override {
        ImageChannelTest::SetUp();
        plat::profile::set(plat::profile::Profile::Test);
        int32_t result = 0;
        dd_ = plat::surf::DirectDraw::create(nullptr, result);
        ASSERT_TRUE(dd_);
        desc_.format = plat::surf::format1555();
        desc_.formatGiven = true;
    }
    void TearDown() override {
        theStream().shutdown();
        dd_.reset();
        ImageChannelTest::TearDown();
    }
    // Four level-0 blocks under one level-1 block, each its own colour, and that parent.
    void openQuad(int videoMemory, bool mipmaps = false) {
        CtmFile f;
        f.jpegTables = enc_.tables;
        CtmBand band;
        band.index = 0;
        band.layers = {imageLayer("P", 1, 1, 1, {enc_.flat(250, 250, 250)}),
                       imageLayer("C", 0, 2, 2,
                                  {enc_.flat(250, 0, 0), enc_.flat(0, 250, 0), enc_.flat(0, 0, 250), enc_.flat(250, 250, 0)})};
        f.bands = {band};
        open(f, "", dd_.get(), &desc_, 0, videoMemory, mipmaps);
    }
    static uint32_t firstPixel(const void* texture) {
        plat::surf::Surface* s = static_cast<const plat::d3d::Texture*>(texture)->surface();
        return plat::le::get16(s->cpu().data());
    }
    Encoder enc_;
    std::shared_ptr<plat::surf::DirectDraw> dd_;
    plat::surf::SurfaceDesc desc_;
};

TEST_F(ImageTextureTest, AFullPoolGivesTheFirstChildrenTheirParentAndKeepsBlocksAcrossFrames) {
    openQuad(3 * 32768);  // below the split budget: one shared pool of 3 textures
    ASSERT_TRUE(images().useSharedPool());
    ASSERT_EQ(ctm().textureCache().entryCount(), 3);
    // Callers in key order: columns first, then rows.
    BlockRequest r[4] = {at(64, 64, 0), at(64, 192, 0), at(192, 64, 0), at(192, 192, 0)};
    ASSERT_EQ(streamGetBlocksData(0, 4, r, true), 0) << streamGetLastError();
    for (const BlockRequest& q : r) ASSERT_NE(q.block, nullptr);
    EXPECT_EQ(r[0].block, r[1].block);
    EXPECT_EQ(r[0].quality, 1);
    EXPECT_EQ(r[1].quality, 1);
    EXPECT_EQ(r[2].quality, 0);
    EXPECT_EQ(r[3].quality, 0);
    EXPECT_NE(r[2].block, r[3].block);
    // Pool textures hold the blocks' pixels: white parent, then blue (0, 1) and yellow-ish (1, 1)... in 1-5-5-5.
    EXPECT_NEAR(double((firstPixel(r[0].block) >> 10) & 31), 31, 1);
    EXPECT_NEAR(double(firstPixel(r[2].block) & 31), 0, 1);
    const int loads = ctm().textureCache().loads();
    EXPECT_EQ(loads, 3);
    ASSERT_EQ(streamEndFrame(), 0);
    BlockRequest again[4] = {at(64, 64, 0), at(64, 192, 0), at(192, 64, 0), at(192, 192, 0)};
    ASSERT_EQ(streamGetBlocksData(0, 4, again, true), 0) << streamGetLastError();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(again[i].block, r[i].block) << i;
    EXPECT_EQ(ctm().textureCache().loads(), loads) << "blocks held last frame keep their textures";
}

TEST_F(ImageTextureTest, BlocksAskedOneAtATimeTakeTheTextureUnusedLongest) {
    openQuad(3 * 32768);  // one shared pool of 3 textures for the 4 finest blocks
    const VMemCache& pool = ctm().textureCache();
    // Past the frame the pool was made in, whose textures count as used then.
    for (int i = 0; i < 2; ++i) ASSERT_EQ(streamEndFrame(), 0);
    // One block a call and a frame each, as the near cells ask for theirs.
    auto ask = [&](float x, float z) {
        BlockRequest q = at(x, z, 0);
        EXPECT_EQ(streamGetBlocksData(0, 1, &q, true), 0) << streamGetLastError();
        EXPECT_EQ(streamEndFrame(), 0);
        EXPECT_NE(q.block, nullptr);
        return q.block;
    };
    const void* first = ask(64, 64);
    ask(64, 192);
    ask(192, 64);
    ASSERT_EQ(pool.loads(), 3);
    EXPECT_EQ(ask(64, 64), first) << "a block held keeps its texture";
    // The fourth block takes the texture of (64, 192), the one unused longest.
    ask(192, 192);
    EXPECT_EQ(pool.loads(), 4);
    ask(192, 64);
    ask(64, 64);
    EXPECT_EQ(pool.loads(), 4) << "the blocks used since keep theirs";
    ask(64, 192);
    EXPECT_EQ(pool.loads(), 5);
}

TEST_F(ImageTextureTest, APoolWithoutRoomHoldsSeventySystemMemoryTextures) {
    openQuad(0);
    const VMemCache& pool = ctm().textureCache();
    ASSERT_EQ(pool.entryCount(), VMemCache::kSystemTextures);
    EXPECT_TRUE(pool.systemMemory());
    for (int i = 0; i < pool.entryCount(); ++i) {
        ASSERT_TRUE(pool.entry(i).texture);
        EXPECT_TRUE(pool.entry(i).surface->desc().caps & plat::surf::DDSCAPS_SYSTEMMEMORY);
    }
    BlockRequest r[4] = {at(64, 64, 0), at(64, 192, 0), at(192, 64, 0), at(192, 192, 0)};
    ASSERT_EQ(streamGetBlocksData(0, 4, r, true), 0) << streamGetLastError();
    for (const BlockRequest& q : r) EXPECT_EQ(q.quality, 0) << "70 textures need no merging";
}

// One pixel of a format as its channels' field values, in the order red, green, blue, alpha.
std::array<int, 4> fields(const plat::surf::PixelFormat& f, uint32_t v) {
    std::array<int, 4> out{};
    const uint32_t masks[4] = {f.rMask, f.gMask, f.bMask, f.aMask};
    for (int c = 0; c < 4; ++c)
        if (masks[c]) out[size_t(c)] = int((v & masks[c]) >> __builtin_ctz(masks[c]));
    return out;
}

uint32_t texel(plat::surf::Surface& s, int x, int y) {
    const uint8_t* p = s.cpu().data() + size_t(y) * size_t(s.width()) * (s.desc().format.bits / 8) + size_t(x) * (s.desc().format.bits / 8);
    return s.desc().format.bits == 16 ? plat::le::get16(p) : plat::le::get32(p);
}

// A 128-texel block's chain of smaller levels built by the mip builder, level 0 filled by fill.
std::vector<std::shared_ptr<plat::surf::Surface>> mipChain(plat::surf::DirectDraw* dd, const plat::surf::PixelFormat& f,
                                                           const std::function<uint32_t(int, int)>& fill) {
    plat::surf::SurfaceDesc desc;
    desc.format = f;
    desc.formatGiven = true;
    std::shared_ptr<plat::surf::Surface> s;
    std::shared_ptr<plat::d3d::Texture> t;
    bool surfaceFailed = false;
    EXPECT_TRUE(createBlockTexture(dd, &desc, 128, plat::surf::DDSCAPS_SYSTEMMEMORY, true, s, t, surfaceFailed));
    if (!s) return {};
    const int bytes = f.bits / 8;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const uint32_t v = fill(x, y);
            std::memcpy(s->cpu().data() + size_t(bytes) * size_t(y * 128 + x), &v, size_t(bytes));
        }
    std::vector<std::shared_ptr<plat::surf::Surface>> levels{s};
    while (auto next = levels.back()->attached(plat::surf::DDSCAPS_MIPMAP)) {
        ImageTextureCache::buildMipLevels(*next, *levels.back());
        levels.push_back(next);
    }
    return levels;
}

// Every second texel taken alone kept a road a texel wide at full darkness far down the chain,
// a hard line across the far ground: a texel of a smaller level is the mean of its four parents
// in every channel of every format the images use.
TEST_F(ImageTextureTest, EveryMipTexelIsTheMeanOfItsFourParents) {
    const plat::surf::PixelFormat formats[] = {plat::surf::format1555(), plat::surf::format565(), plat::surf::format4444(),
                                                plat::surf::formatX888()};
    for (const plat::surf::PixelFormat& f : formats) {
        SCOPED_TRACE(f.bits == 32 ? "X-8-8-8" : f.gMask == 0x07E0 ? "5-6-5" : f.aMask == 0x8000 ? "1-5-5-5" : "4-4-4-4");
        uint32_t seed = 12345;
        const auto levels = mipChain(dd_.get(), f, [&](int, int) {
            seed = seed * 1103515245u + 12345u;
            return f.bits == 16 ? (seed >> 8) & 0xFFFFu : (seed >> 8) & 0xFFFFFFu;
        });
        ASSERT_EQ(levels.size(), 8u);
        for (size_t k = 1; k < levels.size(); ++k) {
            const int n = 128 >> k;
            ASSERT_EQ(levels[k]->width(), n);
            int off = 0;
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) {
                    const auto got = fields(f, texel(*levels[k], x, y));
                    std::array<int, 4> sum{};
                    for (int d = 0; d < 4; ++d) {
                        const auto p = fields(f, texel(*levels[k - 1], 2 * x + (d & 1), 2 * y + (d >> 1)));
                        for (int c = 0; c < 4; ++c) sum[size_t(c)] += p[size_t(c)];
                    }
                    for (int c = 0; c < 4; ++c) off += std::abs(4 * got[size_t(c)] - sum[size_t(c)]) > 2;
                }
            EXPECT_EQ(off, 0) << "level " << k;
        }
    }
}

// A block's edge rows and columns reach every smaller level of that block and nothing else: a
// white block with a black last row and column has a grey last row and column at level 1, a
// pure white first row (the last row does not wrap round), and at 1 x 1 the mean of it all.
TEST_F(ImageTextureTest, AMipLevelsEdgeRowsAreItsBlocksOwnEdgeRows) {
    const plat::surf::PixelFormat f = plat::surf::format1555();
    const auto levels = mipChain(dd_.get(), f, [](int x, int y) { return x == 127 || y == 127 ? 0x8000u : 0xFFFFu; });
    ASSERT_EQ(levels.size(), 8u);
    const auto grey = [&](plat::surf::Surface& s, int x, int y) { return fields(f, texel(s, x, y))[0]; };
    EXPECT_EQ(grey(*levels[1], 0, 0), 31);
    EXPECT_EQ(grey(*levels[1], 62, 62), 31);
    EXPECT_NEAR(grey(*levels[1], 10, 63), 15.5, 0.5);
    EXPECT_NEAR(grey(*levels[1], 63, 10), 15.5, 0.5);
    EXPECT_NEAR(grey(*levels[1], 63, 63), 31 / 4.0, 0.5);
    EXPECT_EQ(grey(*levels[1], 10, 62), 31);
    EXPECT_NEAR(grey(*levels[7], 0, 0), 31 * (127.0 * 127.0) / (128.0 * 128.0), 1.0);
    for (size_t k = 1; k < levels.size(); ++k)
        for (int y = 0; y < (128 >> k); ++y) EXPECT_EQ(fields(f, texel(*levels[k], 0, y))[3], 1) << "alpha kept at level " << k;
}

// The delivered texture's chain is built by the same builder from the red block.
TEST_F(ImageTextureTest, ADeliveredBlockCarriesItsWholeMipChain) {
    openQuad(64 << 20, true);
    ASSERT_FALSE(images().useSharedPool());
    BlockRequest r = at(64, 64, 0);
    ASSERT_EQ(streamGetBlocksData(0, 1, &r, true), 0) << streamGetLastError();
    ASSERT_NE(r.block, nullptr);
    const plat::surf::Surface* top = static_cast<const plat::d3d::Texture*>(r.block)->surface();
    auto last = top->attached(plat::surf::DDSCAPS_MIPMAP);
    int count = 1;
    while (last) {
        ++count;
        EXPECT_NEAR(double((plat::le::get16(last->cpu().data()) >> 10) & 31), 31, 1);
        EXPECT_EQ(plat::le::get16(last->cpu().data()) >> 15, 1u);
        auto next = last->attached(plat::surf::DDSCAPS_MIPMAP);
        if (!next) break;
        last = next;
    }
    EXPECT_EQ(count, 8);
}

// The sample's ground images: every block of the layers over the whole terrain and of the
// finest layer at Nellis decodes, each point gets the finest level that covers it, the coarse
// ones make one picture, and the runway at Nellis shows in the finest images.
TEST_F(ImageChannelTest, TheSampleImagesDecodeIntoOnePicture) {
    TerrainDescription t;
    std::string error;
    ASSERT_TRUE(loadTerrainDescription(std::string(VEXA_SOURCE_DIR) + "/data/terrain/LasVegas.terrain", t, error))
        << error;
    TerrainBandDesc* images = nullptr;
    for (TerrainBandDesc& b : t.bands)
        if (b.kind == "image") images = &b;
    ASSERT_NE(images, nullptr);
    ASSERT_FLOAT_EQ(images->resolution, 1.0f);
    // Quick to build: the whole-terrain layers and the finest one.
    std::erase_if(images->layers, [](const TerrainElevationLayer& l) { return l.quality < 7 && l.id != "Image2Nellis"; });
    ASSERT_EQ(images->layers.size(), 6u);
    CtmFile f;
    ASSERT_TRUE(buildTerrainCtm(t, f, error)) << error;
    ASSERT_LE(f.jpegTables.size(), 4096u);
    open(f, "", nullptr, nullptr, 3);
    int count = 0;
    for (const TerrainElevationLayer& l : images->layers) {
        const float side = float(128 << l.quality);
        for (float z = float(l.bottom) + side / 2; z < float(l.top); z += side)
            for (float x = float(l.left) + side / 2; x < float(l.right); x += side) {
                BlockRequest q = at(x, z, l.quality);
                ASSERT_EQ(streamGetBlocksData(0, 1, &q, true), 0) << streamGetLastError();
                ASSERT_NE(q.block, nullptr) << l.id << " " << x << " " << z;
                EXPECT_EQ(q.quality, l.quality);
                ++count;
            }
    }
    EXPECT_EQ(count, 1 + 4 + 16 + 64 + 256 + 256);
    // The finest level asked for anywhere: the finest layer there.
    BlockRequest nellis = at(110000, 115000, 0), elsewhere = at(60000, 60000, 0);
    ASSERT_EQ(streamGetBlocksData(0, 1, &nellis, true), 0);
    ASSERT_EQ(streamGetBlocksData(0, 1, &elsewhere, true), 0);
    EXPECT_EQ(nellis.quality, 2);
    EXPECT_EQ(elsewhere.quality, 7);

    std::vector<uint32_t> picture(1024 * 1024);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            BlockRequest q = at((c + 0.5f) * 32768, (r + 0.5f) * 32768, 8);
            ASSERT_EQ(streamGetBlocksData(0, 1, &q, true), 0);
            const uint8_t* p = static_cast<const uint8_t*>(q.block);
            for (int y = 0; y < 128; ++y)
                for (int x = 0; x < 128; ++x)
                    picture[size_t((7 - r) * 128 + y) * 1024 + size_t(c * 128 + x)] =
                        plat::le::get32(p + 4 * (y * 128 + x)) & 0xFFFFFF;
        }
    // VEXA_PICTURES names a folder to keep the picture in for a look.
    if (const char* keep = std::getenv("VEXA_PICTURES")) {
        EXPECT_TRUE(plat::png::write(std::string(keep) + "/sample_ground.png", 1024, 1024, picture));
    }
    // Ground, not one colour: the picture's brightness spreads widely.
    int lo = 255, hi = 0;
    for (uint32_t p : picture) {
        const int luma = int(((p >> 16) & 0xFF) * 30 + ((p >> 8) & 0xFF) * 59 + (p & 0xFF) * 11) / 100;
        lo = std::min(lo, luma), hi = std::max(hi, luma);
    }
    EXPECT_GT(hi - lo, 100);
    // The runway at Nellis runs north along x 110000, 45 m wide: its asphalt is far darker than
    // the desert 100 m beside it in the 4 m pixels of the block there.
    // Asked again: a block's pixels stay only until the channel's next request.
    nellis = at(110000, 115000, 0);
    ASSERT_EQ(streamGetBlocksData(0, 1, &nellis, true), 0);
    const uint8_t* p = static_cast<const uint8_t*>(nellis.block);
    auto luma = [&](float x, float z) {
        // The block from (109568, 114688), 512 m a side; its row 0 is the northern edge.
        const int col = int((x - 109568.0f) / 4.0f), row = 127 - int((z - 114688.0f) / 4.0f);
        const uint32_t c = plat::le::get32(p + 4 * (row * 128 + col));
        return int(((c >> 16) & 0xFF) * 30 + ((c >> 8) & 0xFF) * 59 + (c & 0xFF) * 11) / 100;
    };
    EXPECT_LT(luma(110000, 115000) + 50, luma(109900, 115000));
}

}  // namespace
