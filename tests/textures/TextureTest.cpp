/*
 * Writes small image files into a temporary models directory, loads them through the texture
 * loader and cache, and checks the pixels, log messages and device calls that result. A load reads
 * the file into system memory surfaces, one per mip level; the copy in video memory is made when
 * the texture is first bound. Loader, cache and device state are global, so start() has to come
 * before nearly everything, and a scripted list of device formats has to be set before start().
 * The loader takes its format indexes from that list, and they decide which pixel values the tests
 * expect.
 */
#include <gmock/gmock.h>

#include <cstring>
#include <utility>

#include "../renderer/RendererTestSupport.h"
#include "ImageWriter.h"
#include "Projects/Objects/OBJECTSLAYER/CLTextureCache.h"
#include "Projects/Objects/OBJECTSLAYER/CLTextureLoader.h"
#include "Projects/Objects/OBJECTSLAYER/LowLevelD3D.h"
#include "platform/video/gfx2d.h"

namespace surf = plat::surf;
namespace d3d = plat::d3d;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Palette entry i is (i, 255 - i, 128). With blue fixed at 128 no entry is cyan or near black, so
// the key and lift rules apply only to the entries a test overwrites.
imggen::IndexedImage indexed(int w, int h, uint8_t fill = 1) {
    imggen::IndexedImage img;
    img.width = w, img.height = h;
    img.pixels.assign(size_t(w) * h, fill);
    for (int i = 0; i < 256; ++i) img.palette[i] = imggen::Rgb{uint8_t(i), uint8_t(255 - i), 128};
    return img;
}

imggen::ArgbImage argb(int w, int h, uint32_t fill) {
    imggen::ArgbImage img;
    img.width = w, img.height = h;
    img.pixels.assign(size_t(w) * h, fill);
    return img;
}

// Rows are found by the pitch, which may be larger than width * 2. A failed lock is an EXPECT
// because the ASSERT macros can't be used in a function that returns a value.
uint16_t pixel16(surf::Surface& s, int x, int y) {
    surf::LockInfo lk;
    EXPECT_EQ(s.lock(lk, surf::DDLOCK_WAIT | surf::DDLOCK_READONLY), surf::DD_OK);
    uint16_t v;
    std::memcpy(&v, lk.pixels + size_t(y) * lk.pitch + x * 2, 2);
    s.unlock();
    return v;
}

// An ASSERT here leaves only this helper: the calling test runs on after a failed lock.
void setPixel16(surf::Surface& s, int x, int y, uint16_t v) {
    surf::LockInfo lk;
    ASSERT_EQ(s.lock(lk, surf::DDLOCK_WAIT), surf::DD_OK);
    std::memcpy(lk.pixels + size_t(y) * lk.pitch + x * 2, &v, 2);
    s.unlock();
}

// The search goes on one character after each match, so overlapping matches count too.
int countOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

class TextureTest : public RendererTest {
protected:
    void SetUp() override {
        RendererTest::SetUp();
        std::filesystem::create_directories(path("models"));
    }
    // `extra` lands behind the [Render] keys and before [Cheat], so bare keys in it belong to
    // [Render].
    bool start(const std::string& extra = "") {
        return startRenderer("[Render]\r\nWriteLog=1\r\n3DObjectsDir=models\r\n" + extra +
                             "[Cheat]\r\nKatmamamya=1\r\n");
    }
    void model(const std::string& name, const std::string& bytes) { write("models/" + name, bytes); }
    std::string log() { return read("error.c"); }
    // Takes a copy of the name because loadTexture may change the extension in place (.tga to .pal
    // and back); the lookup has to use the changed name. Returns null when nothing was cached.
    TextureCacheEntry* load(std::string name) {
        CLTextureLoader::loadTexture(name);
        return CLTextureCache::find(name);
    }
};

TEST_F(TextureTest, TheDeviceFormatsGiveTheFormatIndexes) {
    ASSERT_TRUE(start());
    EXPECT_EQ(CLTextureLoader::users(), 3);  // the frame store, the sprites and the objects layer
    EXPECT_EQ(CLTextureLoader::formatCount, 4);
    // 5-6-5, 5-5-5, 1-5-5-5, 4-4-4-4 without a palettised format: the first is the default.
    EXPECT_EQ(CLTextureLoader::defaultFormat, 0);
    EXPECT_EQ(CLTextureLoader::format565, 0);
    EXPECT_EQ(CLTextureLoader::format555, 1);
    EXPECT_EQ(CLTextureLoader::format1555, 2);
    EXPECT_EQ(CLTextureLoader::alphaFormat, 3);
    EXPECT_TRUE(CLTextureLoader::alphaSupported);
    SystemProfile p;
    ASSERT_TRUE(api->getSystemProfile(p));
    EXPECT_EQ(p.alphaTextureFormat, 1);
    // The directory from the ini file gains a closing backslash, so file names can be appended to
    // it as they are.
    EXPECT_EQ(CLTextureLoader::textureDirectory(), "models\\");
    // Destroying the renderer must give back all three uses, or the count would stay above zero
    // for the next start.
    api.reset();
    EXPECT_EQ(CLTextureLoader::users(), 0);
}

TEST_F(TextureTest, TheLastPalettisedFormatIsTheDefaultAndNoAlphaFormatMeansBitmaps) {
    // The palettised formats stand at 1 and 3, and the later one wins. None of the four has an
    // alpha channel, which is what switches alpha textures off.
    d3d::script().textureFormats = {surf::format565(), surf::formatPalette8(), surf::format555(),
                                    surf::formatPalette8()};
    ASSERT_TRUE(start());
    EXPECT_EQ(CLTextureLoader::defaultFormat, 3);
    EXPECT_FALSE(CLTextureLoader::alphaSupported);
    EXPECT_THAT(log(), HasSubstr("No alpha channel support for this device."));
    // An alpha texture falls back to the bitmap of the same name.
    model("smoke.bmp", imggen::encodeBmp8(indexed(8, 8)));
    int w = 0, h = 0;
    // Starts true so that the false below proves the loader wrote it. Only smoke.bmp exists, so
    // the surface can only come from the changed extension.
    bool alpha = true;
    auto s = CLTextureLoader::loadTextureSurface("models\\smoke.tga", w, h, alpha, false);
    ASSERT_TRUE(s);
    EXPECT_FALSE(alpha);
    EXPECT_EQ(s->desc().format, surf::formatPalette8());
    EXPECT_THAT(log(), HasSubstr("Can't use alpha channel - file \"models\\smoke.tga\" changing to BMP extension"));
}

TEST_F(TextureTest, ExtensionsAreClassifiedByTheirFirstFourCharacters) {
    // Kind 1 is a bitmap, 2 a Targa, 3 a .pal and 0 anything else. ".tgax" passes because the
    // fifth character is not looked at, while ".tg" is too short to match.
    const struct {
        const char* ext;
        int kind;
    } cases[] = {{".bmp", 1}, {".BMP", 1}, {".TGA", 2}, {".tgax", 2}, {".Pal", 3}, {".tg", 0}, {".jpg", 0}, {"", 0}};
    for (const auto& c : cases) EXPECT_EQ(CLTextureLoader::classifyTextureExtension(c.ext), c.kind) << c.ext;
}

TEST_F(TextureTest, BitmapKeyColoursOnFiveSixFive) {
    ASSERT_TRUE(start());
    imggen::IndexedImage img = indexed(4, 2, 3);
    img.palette[1] = {0, 255, 255};    // cyan: the transparent key
    img.palette[2] = {0, 0, 0};        // black: lifted above the key
    img.palette[3] = {255, 255, 255};  // white: truncated, unchanged
    img.palette[4] = {200, 100, 50};
    // One pixel for each palette entry above, in the top row. Black becomes 0x1863, the value 3 in
    // each of the three channels, so it differs from the key 0x0000. Entry 4 is cut to 25, 25 and
    // 6, which packs to 0xCB26.
    img.pixels = {1, 2, 3, 4, 3, 3, 3, 3};
    model("keys.bmp", imggen::encodeBmp8(img));
    TextureCacheEntry* e = load("keys.bmp");
    ASSERT_TRUE(e);
    EXPECT_FALSE(e->alpha);
    surf::Surface& s = *e->surface();
    EXPECT_EQ(s.desc().format, surf::format565());
    EXPECT_EQ(pixel16(s, 0, 0), 0x0000);
    EXPECT_EQ(pixel16(s, 1, 0), 0x1863);
    EXPECT_EQ(pixel16(s, 2, 0), 0xFFFF);
    EXPECT_EQ(pixel16(s, 3, 0), uint16_t((200 >> 3) << 11 | (100 >> 2) << 5 | (50 >> 3)));
    // Started at 1 so that the zeros below show the key was really read from the surface.
    uint32_t lo = 1, hi = 1;
    ASSERT_TRUE(s.colorKey(lo, hi));
    EXPECT_EQ(lo, 0u);
    EXPECT_EQ(hi, 0u);
}

TEST_F(TextureTest, BitmapKeyColoursOnFiveFiveFiveAndOneFiveFiveFive) {
    d3d::script().textureFormats = {surf::format555(), surf::format1555(), surf::format4444()};
    ASSERT_TRUE(start());
    imggen::IndexedImage img = indexed(2, 1);
    img.palette[1] = {0, 255, 255};
    img.palette[2] = {0, 0, 0};
    img.pixels = {1, 2};
    model("k.bmp", imggen::encodeBmp8(img));
    int w, h;
    bool alpha;
    // The last argument chooses between the two treatments of the same file. Without it black is
    // lifted to 3 in each channel with the top bit set, 0x8C63. With it the surface is 1-5-5-5 and
    // the top bit alone tells opaque black, 0x8000, from the transparent key, 0x0000.
    auto plain = CLTextureLoader::loadTextureSurface("models\\k.bmp", w, h, alpha, false);
    ASSERT_TRUE(plain);
    EXPECT_EQ(pixel16(*plain, 0, 0), 0x0000);
    EXPECT_EQ(pixel16(*plain, 1, 0), 0x8C63);
    auto keyed = CLTextureLoader::loadTextureSurface("models\\k.bmp", w, h, alpha, true);
    ASSERT_TRUE(keyed);
    EXPECT_EQ(keyed->desc().format, surf::format1555());
    EXPECT_EQ(pixel16(*keyed, 0, 0), 0x0000);
    EXPECT_EQ(pixel16(*keyed, 1, 0), 0x8000);
    uint32_t lo, hi;
    EXPECT_FALSE(keyed->colorKey(lo, hi));  // formats with alpha pixels carry no key
}

TEST_F(TextureTest, PalettisedSurfacesTakeTheKeyIndexAndLiftNearBlack) {
    d3d::script().textureFormats = {surf::formatPalette8(), surf::format4444()};
    ASSERT_TRUE(start());
    imggen::IndexedImage img = indexed(2, 2);
    // No pixel uses entry 7 or 9, since the image is filled with index 1: the key is found by
    // searching the palette, not the pixels. Here the colour key is the index 7 rather than a
    // colour. Near black (5, 5, 5) is lifted to (10, 10, 10), while the key's entry itself turns
    // black.
    img.palette[7] = {0, 255, 255};
    img.palette[9] = {5, 5, 5};
    model("p.bmp", imggen::encodeBmp8(img));
    int w, h;
    bool alpha;
    auto s = CLTextureLoader::loadTextureSurface("models\\p.bmp", w, h, alpha, false);
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->palette());
    EXPECT_EQ(s->palette()->entries[7], (surf::PaletteEntry{0, 0, 0, 1}));
    EXPECT_EQ(s->palette()->entries[9], (surf::PaletteEntry{10, 10, 10, 1}));
    uint32_t lo, hi;
    ASSERT_TRUE(s->colorKey(lo, hi));
    EXPECT_EQ(lo, 7u);
    EXPECT_EQ(hi, 7u);
}

TEST_F(TextureTest, RefusedFilesGiveTheirMessagesAndNoSurface) {
    ASSERT_TRUE(start());
    model("deep.bmp", imggen::encodeBmp24(argb(8, 8, 0xFF102030)));
    model("deep.tga", imggen::encodeTga32(argb(8, 8, 0xFF102030)));
    std::string tga24 = imggen::encodeTga32(argb(8, 8, 0));
    // Byte 16 of a Targa header is the pixel depth. The pixels behind it are still 32-bit, so the
    // refusal comes from the header alone.
    tga24[16] = 24;
    model("rgb.tga", tga24);
    std::string cut = imggen::encodeTga32(argb(8, 8, 0));
    cut.resize(cut.size() - 1);
    model("cut.tga", cut);
    std::string palCut = imggen::encodePal(argb(8, 8, 0));
    // A .pal file is 8 bytes of header and two bytes a pixel, 136 bytes for 8 x 8, so 100 bytes
    // keep a whole header but not all the pixels.
    palCut.resize(100);
    model("cut.pal", palCut);
    model("odd.tga", imggen::encodeTga32(argb(100, 64, 0)));
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"models\\deep.bmp", "BMP file is not 8-bit palettized."},
        {"models\\rgb.tga", "TARGA PixelDepth must be 32-bit."},
        {"models\\cut.tga", "TARGA pixels cut short."},
        {"models\\cut.pal", "PAL pixels cut short."},
        {"models\\missing.tga", "Failed to read texture header \"models\\missing.tga\""},
        {"models\\noext", "FileName \"models\\noext\" has no extension."},
        {"models\\x.jpg", "Can't deal with extension \".jpg\" at file \"models\\x.jpg\""},
    };
    // The log grows over the whole test, so a message counts as found wherever it stands. This
    // works because each case has a text of its own.
    for (const auto& c : cases) {
        int w = 0, h = 0;
        bool alpha = false;
        EXPECT_FALSE(CLTextureLoader::loadTextureSurface(c.file, w, h, alpha, false)) << c.file;
        EXPECT_THAT(log(), HasSubstr(c.message)) << c.file;
    }
    // Wrong depths are found while the header is read, so those files get the general header
    // message as well as the specific one.
    EXPECT_THAT(log(), HasSubstr("Failed to read texture header \"models\\deep.bmp\""));
    EXPECT_THAT(log(), HasSubstr("Failed to read texture header \"models\\rgb.tga\""));
    // A side that is not a power of two is refused by the cache, which stays as it was.
    const int before = CLTextureCache::count();
    std::string odd = "odd.tga";
    CLTextureLoader::loadTexture(odd);
    EXPECT_EQ(CLTextureCache::count(), before);
    EXPECT_THAT(log(), HasSubstr("Wrong width or weight for texture \"odd.tga\": 100x64"));
    EXPECT_THAT(log(), HasSubstr("Failed to load 3D texture \"odd.tga\"."));
    std::string none = "plain";
    CLTextureLoader::loadTexture(none);
    EXPECT_THAT(log(), HasSubstr("Can't deal with extension \"(no extension)\" at file \"plain\""));
}

TEST_F(TextureTest, TargaPixelsBecomeFourFourFourFourBottomRowLast) {
    ASSERT_TRUE(start());
    imggen::ArgbImage img = argb(2, 2, 0);
    // Each byte keeps its upper four bits and nothing is rounded: 0x12345678 becomes 0x1357, and
    // 0x0F0F0F0F becomes 0. The four pixels differ, so a flipped image or swapped channels would
    // show.
    img.pixels = {0xF0E0D0C0, 0x12345678, 0x80FF0010, 0x0F0F0F0F};
    model("a.tga", imggen::encodeTga32(img));
    TextureCacheEntry* e = load("a.tga");
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->alpha);
    EXPECT_STREQ(e->name, "a.tga");
    surf::Surface& s = *e->surface();
    EXPECT_EQ(s.desc().format, surf::format4444());
    EXPECT_EQ(pixel16(s, 0, 0), 0xFEDC);
    EXPECT_EQ(pixel16(s, 1, 0), 0x1357);
    EXPECT_EQ(pixel16(s, 0, 1), 0x8F01);
    EXPECT_EQ(pixel16(s, 1, 1), 0x0000);
}

TEST_F(TextureTest, AnAlphaTextureComesFromAValidPalFile) {
    ASSERT_TRUE(start());
    // The two files hold different colours so that the pixel tells which was read: 0x80402010 from
    // the .pal gives 0x8421, the white .tga would give 0xFFFF.
    model("roof.tga", imggen::encodeTga32(argb(4, 4, 0xFFFFFFFF)));
    model("roof.pal", imggen::encodePal(argb(4, 4, 0x80402010)));
    std::string name = "roof.tga";
    CLTextureLoader::loadTexture(name);
    EXPECT_EQ(name, "roof.pal");
    TextureCacheEntry* e = CLTextureCache::find("roof.pal");
    ASSERT_TRUE(e);
    EXPECT_EQ(pixel16(*e->surface(), 0, 0), 0x8421);
    // Asked for again as .tga, the cached .pal serves it.
    std::string again = "ROOF.TGA";
    CLTextureLoader::loadTexture(again);
    EXPECT_EQ(e->users, 2);
    EXPECT_EQ(CLTextureCache::count(), 1);

    std::string badPal = imggen::encodePal(argb(4, 4, 0));
    // Byte 1 belongs to the version field. The refused .pal sends the loader to the .tga of the
    // same name, and the caller's string is changed to match, so later lookups find the entry.
    badPal[1] = 3;
    model("wall.pal", badPal);
    model("wall.tga", imggen::encodeTga32(argb(4, 4, 0xFFFFFFFF)));
    std::string wall = "wall.pal";
    CLTextureLoader::loadTexture(wall);
    EXPECT_EQ(wall, "wall.tga");
    EXPECT_THAT(log(), HasSubstr("PAL version must be 2."));
    ASSERT_TRUE(CLTextureCache::find("wall.tga"));
    EXPECT_EQ(pixel16(*CLTextureCache::find("wall.tga")->surface(), 3, 3), 0xFFFF);
}

TEST_F(TextureTest, LevelsFollowTheSmallerSide) {
    ASSERT_TRUE(start());
    model("strip.bmp", imggen::encodeBmp8(indexed(128, 32)));
    TextureCacheEntry* e = load("strip.bmp");
    ASSERT_TRUE(e);
    // The smaller side sets the count: 32, 16, 8, 4, 2, 1 are six levels. The last is 128 >> 5 = 4
    // wide and 1 high. A level's mipCount counts from itself to the end, so level 2 has 6 - 2 = 4.
    EXPECT_EQ(e->levelCount, 6);
    EXPECT_EQ(e->levelsInUse, 6);
    EXPECT_EQ(e->levelSurfaces[5]->width(), 4);
    EXPECT_EQ(e->levelSurfaces[5]->height(), 1);
    EXPECT_FALSE(e->levelSurfaces[6]);
    EXPECT_EQ(e->levelDescs[2].mipCount, 4);
    // Loading alone makes no copy in video memory; binding does that.
    EXPECT_FALSE(e->resident());
    // A device that cannot mip-map still keeps every level.
    CLDevice::profile.mipmaps = 0;
    model("strip2.bmp", imggen::encodeBmp8(indexed(128, 32)));
    TextureCacheEntry* flat = load("strip2.bmp");
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->levelCount, 6);
    EXPECT_EQ(flat->levelsInUse, 1);
    EXPECT_TRUE(flat->levelSurfaces[5]);
    EXPECT_TRUE(CLTextureCache::doNotMipmapTexture(e));
    EXPECT_EQ(e->levelCount, 1);
    EXPECT_FALSE(e->levelSurfaces[1]);
    // The address lies inside a real entry but is not the start of one, so the cache has to refuse
    // it instead of changing memory through it.
    EXPECT_FALSE(CLTextureCache::doNotMipmapTexture(reinterpret_cast<TextureCacheEntry*>(&flat->users)));
    EXPECT_THAT(log(), HasSubstr("doNotMipmapTexture: texture corrupted !"));
}

TEST_F(TextureTest, NamesMatchWithoutRegardToCaseAndUsersCountPast127) {
    ASSERT_TRUE(start());
    model("sky.bmp", imggen::encodeBmp8(indexed(16, 16)));
    TextureCacheEntry* e = load("sky.bmp");
    ASSERT_TRUE(e);
    EXPECT_EQ(CLTextureCache::find("Sky.BMP"), e);
    EXPECT_EQ(CLTextureCache::find("sky.bm"), nullptr);
    // Loading gave the first user, so 199 more make 200, a count that a signed 8-bit field could
    // not hold. The 199 releases that follow bring it back to one, with the entry still cached.
    for (int i = 1; i < 200; ++i) CLTextureCache::addTextureUser("SKY.bmp");
    EXPECT_EQ(e->users, 200);
    for (int i = 0; i < 199; ++i) CLTextureCache::releaseTexture(e);
    ASSERT_EQ(CLTextureCache::find("sky.bmp"), e);
    EXPECT_EQ(e->users, 1);
    // The last release happens while the texture is bound. The binding has to be cleared in
    // CLDevice and in the device, or both would go on pointing at a texture that is gone.
    CLTextureCache::setCurrentTexture(e);
    CLTextureCache::releaseTexture(e);
    EXPECT_EQ(CLTextureCache::find("sky.bmp"), nullptr);
    EXPECT_EQ(CLDevice::boundTexture(), nullptr);
    EXPECT_EQ(CLDevice::device()->state().texture[0], nullptr);
    CLTextureCache::releaseTexture(e);  // no longer cached: ignored
}

TEST_F(TextureTest, PointSampledShrink) {
    ASSERT_TRUE(start());
    auto big = CLTextureLoader::createTextureSurface(256, 256, CLTextureLoader::format565);
    auto small = CLTextureLoader::createTextureSurface(64, 64, CLTextureLoader::format565);
    auto wide = CLTextureLoader::createTextureSurface(64, 64, CLTextureLoader::format565);
    auto narrow = CLTextureLoader::createTextureSurface(32, 32, CLTextureLoader::format565);
    ASSERT_TRUE(big && small && wide && narrow);
    // 256 x 256 pixels numbered y * 256 + x use each 16-bit value once, so a value names its
    // source pixel. Shrinking by four takes pixel (12, 8) for (3, 2), which is 8 * 256 + 12.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) setPixel16(*big, x, y, uint16_t(y * 256 + x));
    ASSERT_TRUE(CLTextureLoader::sysBlt(big.get(), small.get()));
    EXPECT_EQ(pixel16(*small, 0, 0), 0);
    EXPECT_EQ(pixel16(*small, 1, 0), 4);
    EXPECT_EQ(pixel16(*small, 3, 2), 8 * 256 + 12);
    EXPECT_EQ(pixel16(*small, 63, 63), 252 * 256 + 252);
    // Halving, the mip levels' case, four pixels at a time and the rest one by one (a row of 14
    // leaves two): every other pixel of every other row, the pixels past the rows kept.
    for (const auto& [width, height] : {std::pair{256, 256}, std::pair{28, 6}}) {
        SCOPED_TRACE(width);
        auto source = CLTextureLoader::createTextureSurface(width, height, CLTextureLoader::format565);
        // One row more than half the height. The extra row holds a marker that must survive, and
        // it also makes the ratio of the heights differ from two, so the step has to come from the
        // widths.
        auto half = CLTextureLoader::createTextureSurface(width / 2, height / 2 + 1, CLTextureLoader::format565);
        ASSERT_TRUE(source && half);
        // For the 256-row source the numbers wrap past 0xFFFF from row 128 on; the expected values
        // are cut to 16 bits in the same way.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) setPixel16(*source, x, y, uint16_t(0x8000 + y * 256 + x));
        setPixel16(*half, 0, height / 2, 0x1234);
        ASSERT_TRUE(CLTextureLoader::sysBlt(source.get(), half.get()));
        for (int y = 0; y < height / 2; ++y)
            for (int x = 0; x < width / 2; ++x) ASSERT_EQ(pixel16(*half, x, y), uint16_t(0x8000 + 2 * y * 256 + 2 * x)) << x << "," << y;
        EXPECT_EQ(pixel16(*half, 0, height / 2), 0x1234);
    }
    // A wider target copies one to one.
    setPixel16(*wide, 32, 0, 0xABCD);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) setPixel16(*narrow, x, y, uint16_t(1000 + y * 32 + x));
    // 32 pixels into 64 are not stretched: the source fills the upper left quarter, and its last
    // pixel, 1000 + 31 * 32 + 31 = 2023, stays at (31, 31).
    ASSERT_TRUE(CLTextureLoader::sysBlt(narrow.get(), wide.get()));
    EXPECT_EQ(pixel16(*wide, 31, 31), 1000 + 31 * 32 + 31);
    EXPECT_EQ(pixel16(*wide, 32, 0), 0xABCD);  // left as it was
    // Different depths and a target too small are refused.
    auto deep = CLTextureLoader::createTextureSurface(64, 64, CLTextureLoader::format565);
    surf::SurfaceDesc d;
    d.width = d.height = 64;
    d.caps = surf::DDSCAPS_SYSTEMMEMORY;
    d.format = surf::formatX888();
    d.formatGiven = true;
    std::shared_ptr<surf::Surface> x888;
    ASSERT_EQ(CLDevice::directDrawObject()->createSurface(d, x888), surf::DD_OK);
    // The first argument is the source. The same pair gives a different message each way round: a
    // 32-bit target is refused for its depth, a 32-bit source for not matching its 16-bit target.
    EXPECT_FALSE(CLTextureLoader::sysBlt(small.get(), x888.get()));
    EXPECT_THAT(log(), HasSubstr("Depth must be 8 or 16 for sysBlt"));
    EXPECT_FALSE(CLTextureLoader::sysBlt(x888.get(), small.get()));
    EXPECT_THAT(log(), HasSubstr("Depth must be the same for sysBlt"));
    auto tall = CLTextureLoader::createTextureSurface(64, 256, CLTextureLoader::format565);
    // Equal widths mean a step of one, so 256 source rows would have to fit into 64.
    EXPECT_FALSE(CLTextureLoader::sysBlt(tall.get(), small.get()));
    EXPECT_THAT(log(), HasSubstr("Out Of Surface Limits for sysBlt"));
    // Source and target are the same surface, which can't be locked a second time while the first
    // lock is held.
    EXPECT_FALSE(CLTextureLoader::sysBlt(small.get(), small.get()));
    EXPECT_THAT(log(), HasSubstr("Lock error for sysBlt"));
}

TEST_F(TextureTest, BindingTouchesTheDeviceOnlyWhenSomethingChanges) {
    ASSERT_TRUE(start());
    model("a.bmp", imggen::encodeBmp8(indexed(32, 32)));
    model("b.bmp", imggen::encodeBmp8(indexed(32, 32)));
    TextureCacheEntry* a = load("a.bmp");
    TextureCacheEntry* b = load("b.bmp");
    ASSERT_TRUE(a && b);
    // Puts the binding into a known state before the record is cleared, so that the repeated null
    // bind is the one being counted.
    CLTextureCache::setCurrentTexture(nullptr);
    d3d::clearRecorded();
    CLTextureCache::setCurrentTexture(nullptr);
    EXPECT_EQ(countOf(d3d::recordedText(), "texture 0"), 0);
    // A bind stamps the entry with the time of the last frame. The cache uses that stamp to tell
    // textures of the current frame from older ones when video memory runs out.
    CLDevice::lastFrameTime = 5000;
    CLTextureCache::setCurrentTexture(a);
    CLTextureCache::setCurrentTexture(a);
    EXPECT_EQ(countOf(d3d::recordedText(), "texture 0"), 1);
    ASSERT_TRUE(a->resident());
    EXPECT_EQ(a->lastUse, 5000u);
    EXPECT_EQ(CLDevice::device()->state().texture[0], a->residentTexture.get());
    // The device copy of the 32 x 32 texture has its 16-wide mip level attached, so the chain was
    // made along with the top level.
    EXPECT_EQ(a->residentSurface->attached(surf::DDSCAPS_MIPMAP)->width(), 16);
    CLTextureCache::setCurrentTexture(b);
    CLTextureCache::setCurrentTexture(nullptr);
    CLTextureCache::setCurrentTexture(nullptr);
    // Three device calls for five binds since the record was cleared: a, b and null reach the
    // device, the repeated a and the repeated null do not.
    EXPECT_EQ(countOf(d3d::recordedText(), "texture 0"), 3);
    EXPECT_EQ(CLTextureCache::current(), nullptr);
    // Releasing every resident copy forgets the binding; the next bind makes it again.
    CLTextureCache::releaseAllResident();
    EXPECT_FALSE(a->resident());
    CLTextureCache::setCurrentTexture(a);
    EXPECT_TRUE(a->resident());
}

TEST_F(TextureTest, ShrinkingStartsFromTheHalfSizeLevel) {
    ASSERT_TRUE(start());
    model("big.bmp", imggen::encodeBmp8(indexed(256, 256)));
    // A side of one pixel allows a single level, so this texture has no half-size level to start
    // from.
    model("one.bmp", imggen::encodeBmp8(indexed(1, 8)));
    const struct {
        int freeMemory;
        bool accelerated, shrink;
    } cases[] = {{3000000, true, false}, {2999999, true, true}};
    // The limit itself, 3000000, still counts as enough memory. The order of the cases matters:
    // the last one leaves shrinking on, and the binds below depend on it.
    for (const auto& c : cases) {
        CLDevice::profile.freeVideoMemory = c.freeMemory;
        CLTextureLoader::chooseTextureShrink();
        EXPECT_EQ(CLTextureLoader::shrinkTextures, c.shrink) << c.freeMemory;
    }
    EXPECT_THAT(log(), HasSubstr("Video Memory:2999999 < Min.3000000 -> using shrink textures"));
    TextureCacheEntry* big = load("big.bmp");
    TextureCacheEntry* one = load("one.bmp");
    ASSERT_TRUE(big && one);
    CLTextureCache::setCurrentTexture(big);
    ASSERT_TRUE(big->resident());
    // Level 1 of 256 x 256 is 128 wide. The 1 x 8 texture stays at level 0 with its full height,
    // since shrinking must not ask for a level that does not exist.
    EXPECT_EQ(big->residentLevel, 1);
    EXPECT_EQ(big->residentSurface->width(), 128);
    CLTextureCache::setCurrentTexture(one);
    ASSERT_TRUE(one->resident());
    EXPECT_EQ(one->residentLevel, 0);
    EXPECT_EQ(one->residentSurface->height(), 8);
}

TEST_F(TextureTest, OutOfVideoMemoryShrinksThisFramesTexturesAndDropsOlderOnes) {
    ASSERT_TRUE(start());
    model("old.bmp", imggen::encodeBmp8(indexed(8, 8)));
    for (const char* n : {"now.bmp", "new.bmp"}) model(n, imggen::encodeBmp8(indexed(256, 256)));
    TextureCacheEntry* old = load("old.bmp");
    TextureCacheEntry* current = load("now.bmp");
    TextureCacheEntry* fresh = load("new.bmp");
    ASSERT_TRUE(old && current && fresh);
    // The two binds get different frame times: at 200, `old` was last used in an earlier frame and
    // may be dropped, while `current` belongs to the frame being drawn and has to stay resident.
    CLDevice::lastFrameTime = 100;
    CLTextureCache::setCurrentTexture(old);
    CLDevice::lastFrameTime = 200;
    CLTextureCache::setCurrentTexture(current);
    ASSERT_TRUE(old->resident() && current->resident());
    // Room for nothing more: the next texture must make its own.
    uint32_t total, freeBytes;
    CLDevice::directDrawObject()->availableVidMem(surf::DDSCAPS_VIDEOMEMORY, total, freeBytes);
    // Takes all the free video memory, so the new texture only fits into room given up by the
    // others. Halving `current` is enough: its top level goes from 131072 bytes to 32768, which
    // leaves space for a half-size copy of the new texture as well.
    ASSERT_TRUE(CLDevice::directDrawObject()->takeVideo(freeBytes));
    CLTextureCache::setCurrentTexture(fresh);
    EXPECT_TRUE(fresh->resident());
    EXPECT_EQ(fresh->residentLevel, 1);
    EXPECT_FALSE(old->resident());
    EXPECT_TRUE(current->resident());
    EXPECT_EQ(current->residentLevel, 1);
    EXPECT_EQ(CLDevice::device()->state().texture[0], fresh->residentTexture.get());
    // Gives back exactly the amount taken above, so that the count of free video memory is right
    // again.
    CLDevice::directDrawObject()->releaseVideo(freeBytes);
}

TEST_F(TextureTest, ModelTextureListsShareEntries) {
    ASSERT_TRUE(start());
    model("hull.bmp", imggen::encodeBmp8(indexed(16, 16)));
    model("glass.tga", imggen::encodeTga32(argb(8, 8, 0x80FFFFFF)));
    TextureListItem items[2];
    // Empty, with room for two items.
    TextureList list{0, 2, items};
    // The second "hull.bmp" adds a user but no item, and glass.tga fills the list. "HULL.BMP"
    // finds the cached entry without regard to case and adds the third user, but the list compares
    // names exactly and has no room for it.
    for (const char* n : {"hull.bmp", "hull.bmp", "glass.tga", "HULL.BMP", "missing.bmp"}) {
        std::string name = n;
        CLTextureLoader::loadModelTexture(name, list);
    }
    EXPECT_EQ(list.count, 2);
    EXPECT_STREQ(items[0].name, "hull.bmp");
    EXPECT_STREQ(items[1].name, "glass.tga");
    ASSERT_TRUE(items[0].entry && items[1].entry);
    EXPECT_EQ(items[0].description.width, 16);
    // "HULL.BMP" is cached but not listed under that spelling: a full list leaves it unlisted.
    EXPECT_EQ(items[0].entry->users, 3);
    EXPECT_EQ(items[1].entry->users, 1);
    EXPECT_THAT(log(), HasSubstr("Texture list full"));
    EXPECT_THAT(log(), HasSubstr("Failed to load 3D texture \"missing.bmp\"."));
}

TEST_F(TextureTest, LowLevelTextureFunctionsNeedTheDevice) {
    TextureCacheEntry* none = nullptr;
    EXPECT_FALSE(LowLevelD3D::setTexture(none));
    uint16_t w = 0, h = 0;
    bool alpha = false;
    // Before the renderer starts the call fails without trying the file, which is why no header
    // message may appear in the log.
    EXPECT_FALSE(LowLevelD3D::loadTextureSurface("a.bmp", w, h, alpha, false));
    EXPECT_THAT(read("error.c"), Not(HasSubstr("Failed to read texture header")));
    ASSERT_TRUE(start());
    model("mfd.bmp", imggen::encodeBmp8(indexed(64, 32)));
    auto s = LowLevelD3D::loadTextureSurface("models\\mfd.bmp", w, h, alpha, true);
    ASSERT_TRUE(s);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 32);
    // The entry keeps the caller's surface itself and not a copy, as getTextureSurface shows. A
    // later write through `s` is therefore a write into the cached texture.
    TextureCacheEntry* e = LowLevelD3D::createTexture(s, nullptr, false, "mfd", true);
    ASSERT_TRUE(e);
    EXPECT_EQ(LowLevelD3D::getTextureSurface(e), s.get());
    EXPECT_EQ(e->levelsInUse, 1);
    // Drawing into the surface reaches the device texture on reload.
    EXPECT_TRUE(LowLevelD3D::setTexture(e));
    // This changes the system memory surface only. The copy in video memory was made by setTexture
    // and keeps the old pixel until reloadTexture brings it up to date.
    setPixel16(*s, 0, 0, 0x1234);
    EXPECT_TRUE(LowLevelD3D::reloadTexture(e));
    EXPECT_EQ(pixel16(*e->residentSurface, 0, 0), 0x1234);
    EXPECT_TRUE(LowLevelD3D::releaseTexture(e));
    EXPECT_EQ(CLTextureCache::find("mfd"), nullptr);
}

TEST_F(TextureTest, FourBitChannelsAverageIntoTheMipChain) {
    ASSERT_TRUE(start());
    auto top = CLTextureLoader::createTextureSurface(2, 2, CLTextureLoader::alphaFormat);
    auto below = CLTextureLoader::createTextureSurface(1, 1, CLTextureLoader::alphaFormat);
    ASSERT_TRUE(top && below);
    setPixel16(*top, 0, 0, 0xF000);
    setPixel16(*top, 1, 0, 0xF0F0);
    setPixel16(*top, 0, 1, 0x0F0F);
    setPixel16(*top, 1, 1, 0x3333);
    // Each channel is averaged by itself and rounded down: 33 / 4 gives 8 for alpha and 18 / 4
    // gives 4 for the colours. Averaging the 16-bit values as whole numbers would carry remainders
    // from one channel into the next.
    ASSERT_TRUE(CLTextureCache::shrinkSurfaceLinear(top.get(), below.get()));
    // (15+15+0+3)/4, (0+0+15+3)/4, (0+15+0+3)/4, (0+0+15+3)/4
    EXPECT_EQ(pixel16(*below, 0, 0), 0x8444);
}

TEST_F(TextureTest, TheCacheOverlayDrawsEveryResidentTextureOnlyWhenAsked) {
    ASSERT_TRUE(start());
    for (const char* n : {"a.bmp", "b.bmp", "c.bmp"}) model(n, imggen::encodeBmp8(indexed(16, 16)));
    TextureCacheEntry* a = load("a.bmp");
    TextureCacheEntry* b = load("b.bmp");
    ASSERT_TRUE(load("c.bmp"));
    // Binding makes a and b resident. c.bmp is only loaded, so the overlay draws two quads of four
    // vertices and not three.
    CLTextureCache::setCurrentTexture(a);
    CLTextureCache::setCurrentTexture(b);
    d3d::clearRecorded();
    CLTextureCache::drawTextureCacheOverlay();
    EXPECT_EQ(countOf(d3d::recordedText(), "fvf=0x1C4"), 0);
    theRenderOptions.statisticsMode = 1;
    CLTextureCache::drawTextureCacheOverlay();
    EXPECT_EQ(countOf(d3d::recordedText(), "fvf=0x1C4 vertices=4"), 2);
    // The next bind after the overlay reaches the device again.
    d3d::clearRecorded();
    // b was the current texture before the overlay bound textures of its own. If the cache still
    // took b for bound, it would skip this call and leave the device with another texture.
    CLTextureCache::setCurrentTexture(b);
    EXPECT_EQ(CLDevice::device()->state().texture[0], b->residentTexture.get());
}
