/*
 * Checks the cockpit's shared helpers in CRUtils against small hand-made inputs with known
 * answers. Tests that need surfaces run on a fixture that puts a DirectDraw object, a full video
 * budget and a surface registry into CRUtils' static state before each test, and takes the
 * surfaces and the device away afterwards. The other tests need no device: they cover clipping,
 * time of day, error names and rotations on plain values. Pixels go in and come out through lock
 * and unlock, so the results are read from the surface memory itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "CockpitRender/CRSurfaceRegistry.h"
#include "CockpitRender/CRUtils.h"
#include "CockpitTestFiles.h"
#include "platform/video/gfx2d.h"
#include "platform/video/surf.h"

namespace surf = plat::surf;

namespace {

struct Surfaces : ::testing::Test {
    void SetUp() override {
        surf::resetScript();
        int32_t r;
        CRUtils::directDraw = surf::DirectDraw::create(nullptr, r);
        ASSERT_TRUE(CRUtils::directDraw);
        // The budget is static and keeps what an earlier test charged, so it goes back to the full
        // amount here. The budget test compares with kVideoBudget exactly and would fail on a
        // leftover charge.
        CRUtils::videoBudget = CRUtils::kVideoBudget;
        CRUtils::createSurfaceRegistry();
    }
    void TearDown() override {
        // Surfaces are released while the device that made them still exists, then the device
        // goes.
        CRUtils::releaseAllSurfaces();
        CRUtils::directDraw.reset();
    }
    // Creates the surface directly on the device, not through CRUtils' own creation function, and
    // the returned pointer keeps it alive. The check is an EXPECT because gtest's ASSERT macros
    // cannot be used in a function that returns a value.
    std::shared_ptr<surf::Surface> make(const surf::PixelFormat& f, int w = 4, int h = 4) {
        surf::SurfaceDesc d;
        d.width = w, d.height = h;
        d.caps = surf::DDSCAPS_OFFSCREENPLAIN | surf::DDSCAPS_SYSTEMMEMORY;
        d.format = f;
        d.formatGiven = true;
        std::shared_ptr<surf::Surface> s;
        EXPECT_EQ(CRUtils::directDraw->createSurface(d, s), surf::DD_OK);
        return s;
    }
};

// Source and target have the same size here, so each pixel cut from one is cut from the other. In
// the second row the target spans -3..7 by 95..105: three columns are lost on the left and five
// rows at the bottom, leaving source 3..10 by 0..5.
TEST(CRUtilsClip, BlitRectangles) {
    struct Row {
        CRRect src, dst, clip;
        bool visible;
        CRRect srcOut, dstOut;
    };
    const Row rows[] = {
        // Inside: unchanged.
        {{0, 0, 10, 10}, {5, 5, 15, 15}, {0, 0, 100, 100}, true, {0, 0, 10, 10}, {5, 5, 15, 15}},
        // Cut on the left and the bottom: the source moves by the same amounts.
        {{0, 0, 10, 10}, {-3, 95, 7, 105}, {0, 0, 100, 100}, true, {3, 0, 10, 5}, {0, 95, 7, 100}},
        // The right edge on the clip's left edge touches it: outside.
        {{0, 0, 10, 10}, {-10, 0, 0, 10}, {0, 0, 100, 100}, false, {}, {}},
        {{0, 0, 10, 10}, {0, 100, 10, 110}, {0, 0, 100, 100}, false, {}, {}},
        // Empty rectangles.
        {{0, 0, 10, 10}, {5, 5, 5, 15}, {0, 0, 100, 100}, false, {}, {}},
        {{0, 0, 10, 0}, {5, 5, 15, 15}, {0, 0, 100, 100}, false, {}, {}},
    };
    for (const Row& r : rows) {
        CRRect s = r.src, d = r.dst;
        ASSERT_EQ(CRUtils::clipBlit(s, d, r.clip), r.visible) << r.dst.left << "," << r.dst.top;
        // The rectangles left behind by a refused blit are not compared, so callers should not
        // rely on them.
        if (!r.visible) continue;
        EXPECT_EQ(s, r.srcOut);
        EXPECT_EQ(d, r.dstOut);
    }
    // The float version keeps fractions: a left edge at -2.5 moves the source to 2.5, not to a
    // whole pixel.
    CRRectF sf{0, 0, 8, 8}, df{-2.5f, 0, 5.5f, 8};
    ASSERT_TRUE(CRUtils::clipBlitF(sf, df, CRRectF{0, 0, 640, 480}));
    EXPECT_FLOAT_EQ(sf.left, 2.5f);
    EXPECT_FLOAT_EQ(df.left, 0.0f);
}

// The point slides along the line to the reference. From (300,50) toward (100,50) that line meets
// the right border at (200,50). From (-100,-100) toward (100,100) it meets the corner (0,0), where
// only y is checked exactly. A point already inside stays where it is.
TEST(CRUtilsClip, ClampPinsThePointToTheBorderTowardTheReference) {
    CRPoint p{300, 50};
    CRUtils::clampToRect(p, CRRect{0, 0, 200, 100}, CRPoint{100, 50});
    EXPECT_EQ(p.x, 200);
    EXPECT_EQ(p.y, 50);
    CRPoint corner{-100, -100};
    CRUtils::clampToRect(corner, CRRect{0, 0, 200, 100}, CRPoint{100, 100});
    EXPECT_EQ(corner.y, 0);
    EXPECT_GE(corner.x, 0);
    CRPoint inside{10, 10};
    CRUtils::clampToRect(inside, CRRect{0, 0, 200, 100}, CRPoint{100, 50});
    EXPECT_EQ(inside.x, 10);
    EXPECT_EQ(inside.y, 10);
}

TEST_F(Surfaces, ColourToSurfaceValueByFormat) {
    const uint32_t colour = plat::gfx2d::rgb(0xFF, 0x80, 0x10);
    // A 3-3-2 layout in 8 bits without a palette, a format the conversion has no case for. It
    // answers 0.
    surf::PixelFormat odd = surf::format565();
    odd.rMask = 0xE0, odd.gMask = 0x1C, odd.bMask = 0x03, odd.bits = 8;
    surf::PixelFormat rgb888 = surf::formatX888();
    rgb888.bits = 24;
    struct Row {
        surf::PixelFormat format;
        uint32_t value;
    };
    // Each channel keeps its top bits. For 565, 0xFF >> 3 is 0x1F, 0x80 >> 2 is 0x20 and 0x10 >> 3
    // is 0x02; 555 has one green bit less, so 0x80 >> 3 is 0x10. The 4444 value leaves the alpha
    // bits at zero.
    const Row rows[] = {
        {surf::format565(), 0x1F << 11 | 0x20 << 5 | 0x02},
        {surf::format555(), 0x1F << 10 | 0x10 << 5 | 0x02},
        {surf::format4444(), 0xF << 8 | 0x8 << 4 | 0x1},
        {rgb888, 0xFF8010},
        {odd, 0},
    };
    for (const Row& r : rows) EXPECT_EQ(CRUtils::colorToSurfaceValue(make(r.format).get(), colour), r.value) << r.format.rMask;

    // On a palette surface the value is the index of the matching entry, here 7. A colour that was
    // not put in the table answers 255.
    auto pal = make(surf::formatPalette8());
    auto table = std::make_shared<surf::Palette>();
    table->entries[7] = surf::PaletteEntry{0xFF, 0x80, 0x10, 0};
    pal->setPalette(table);
    EXPECT_EQ(CRUtils::colorToSurfaceValue(pal.get(), colour), 7u);
    EXPECT_EQ(CRUtils::paletteIndexOf(pal.get(), plat::gfx2d::rgb(1, 2, 3)), 255);
}

// The first pixel equals the key and must stay 0; the other becomes pure green, 0x07E0, whatever
// it held before. A single row of two 16-bit pixels is 4 bytes, so the pitch plays no part in the
// copies.
TEST_F(Surfaces, RecolourKeepsTheKeyedPixels) {
    auto s = make(surf::format565(), 2, 1);
    CRUtils::setSourceColorKey(s.get(), 0);
    surf::LockInfo li;
    ASSERT_EQ(s->lock(li, surf::DDLOCK_WAIT), surf::DD_OK);
    const uint16_t px[2] = {0, 0x1234};
    std::memcpy(li.pixels, px, 4);
    s->unlock();
    ASSERT_TRUE(CRUtils::recolorSurface(s.get(), plat::gfx2d::rgb(0, 255, 0)));
    ASSERT_EQ(s->lock(li, surf::DDLOCK_WAIT), surf::DD_OK);
    uint16_t out[2];
    std::memcpy(out, li.pixels, 4);
    s->unlock();
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0x07E0);
}

TEST(CRUtilsTime, NightAroundSunsetAndSunrise) {
    struct Row {
        int h, m;
        bool night;
    };
    // Times are milliseconds since midnight. Day begins between 5:29 and 5:31, and 19:00 itself is
    // already night. Hours are not wrapped at 24: 25:00 counts as day, although 0:00 and 5:29 are
    // night.
    const Row rows[] = {{5, 29, true}, {5, 31, false}, {12, 0, false}, {18, 59, false},
                        {19, 0, true}, {0, 0, true},   {25, 0, false}};
    for (const Row& r : rows)
        EXPECT_EQ(CRUtils::isNightTime(uint32_t((r.h * 60 + r.m) * 60000)), r.night) << r.h << ":" << r.m;
}

TEST(CRUtilsErrors, Names) {
    EXPECT_EQ(CRUtils::ddErrorName(int32_t(0x80004005u)), "DDERR_GENERIC");
    EXPECT_EQ(CRUtils::ddErrorName(surf::DDERR_SURFACELOST), "DDERR_SURFACELOST");
    EXPECT_EQ(CRUtils::ddErrorName(1234), "Unknown Error: 1234");
    EXPECT_EQ(CRUtils::ddErrorName(-5), "Unknown Error: -5");
    // The failure count runs on across calls, so only the difference is checked: the successful
    // result adds nothing and the failed one adds one.
    const int before = CRUtils::failureCount();
    EXPECT_TRUE(CRUtils::checkResult(0, __FILE__, __LINE__));
    EXPECT_FALSE(CRUtils::checkResult(surf::DDERR_GENERIC, __FILE__, __LINE__));
    EXPECT_EQ(CRUtils::failureCount(), before + 1);
}

TEST_F(Surfaces, OffscreenSurfacesChargeTheBudgetAndReleaseOnce) {
    auto a = CRUtils::createOffscreenSurface(64, 32, 0, false);
    ASSERT_TRUE(a);
    EXPECT_EQ(CRUtils::registry().size(), 1u);
    // The charge is two bytes a pixel, 64 * 32 * 2 = 4096. The system memory surface below is
    // registered too but costs nothing.
    EXPECT_EQ(CRUtils::videoBudget, CRUtils::kVideoBudget - 64 * 32 * 2);
    auto sys = CRUtils::createOffscreenSurface(8, 8, 0, true);
    EXPECT_EQ(CRUtils::videoBudget, CRUtils::kVideoBudget - 64 * 32 * 2);
    EXPECT_FALSE(CRUtils::isInVideoMemory(sys.get()));

    // The weak pointer shows who still owns the surface. It expires once the last copy is reset,
    // so the registry holds no reference after the first release. The one entry left at that point
    // is the system memory surface.
    std::weak_ptr<surf::Surface> watch = a;
    auto copy = a;
    CRUtils::releaseSurface(a);
    EXPECT_FALSE(a);
    EXPECT_EQ(CRUtils::registry().size(), 1u);
    // The second release finds nothing registered and leaves the other holder alone.
    CRUtils::releaseSurface(copy);
    EXPECT_TRUE(copy);
    copy.reset();
    EXPECT_TRUE(watch.expired());
    CRUtils::releaseAllSurfaces();
    EXPECT_EQ(CRUtils::registry().size(), 0u);
}

TEST_F(Surfaces, BitmapFilesLoadIntoKeyedSurfaces) {
    CockpitFiles files;
    auto bmp = std::make_shared<plat::gfx2d::Bitmap>(3, 2, 24);
    bmp->setColourAt(1, 0, plat::gfx2d::rgb(255, 255, 255));
    const std::vector<uint8_t> dib = plat::gfx2d::getDIBits24(*bmp);
    std::string file = "BM";
    // Builds the 14-byte file header by hand: the two letters, then three little-endian 32-bit
    // values. Pixels start at 54, after those 14 bytes and the 40-byte info header.
    const uint32_t size = uint32_t(14 + dib.size()), off = 54;
    for (uint32_t v : {size, 0u, off})
        for (int i = 0; i < 4; ++i) file.push_back(char(v >> (8 * i)));
    file.append(reinterpret_cast<const char*>(dib.data()), dib.size());
    files.write("p.bmp", file);
    int w = 0, h = 0;
    auto s = CRUtils::loadBitmapSurface(files.root() + "/p.bmp", w, h, plat::gfx2d::rgb(255, 255, 0), false);
    ASSERT_TRUE(s);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    // The key is stored in the surface's own pixel format, so it is compared with the converted
    // colour and not with the RGB value.
    EXPECT_EQ(CRUtils::getSourceColorKey(s.get()), CRUtils::colorToSurfaceValue(s.get(), plat::gfx2d::rgb(255, 255, 0)));
    // A missing file leaves nothing registered.
    const size_t before = CRUtils::registry().size();
    EXPECT_FALSE(CRUtils::loadBitmapSurface(files.root() + "/none.bmp", w, h, 0, false));
    EXPECT_EQ(CRUtils::registry().size(), before);
    // The kind follows the extension, in upper, lower or mixed case.
    EXPECT_EQ(CRUtils::imageFileKind("A.TGA"), 1);
    EXPECT_EQ(CRUtils::imageFileKind("a.Bmp"), 0);
    EXPECT_EQ(CRUtils::imageFileKind("a.png"), 2);
}

TEST(CRUtilsMatrix, RotationsAndAngles) {
    const CRVec3 p = CRUtils::transformPoint(CRVec3{1, 0, 0}, CRUtils::setRotationY(float(M_PI / 2)));
    EXPECT_NEAR(p.x, 0, 1e-6);
    // A quarter turn about Y takes the X axis onto the Z axis. The sign is left open here, but
    // rotateY on a fresh matrix must agree with setRotationY, sign included.
    EXPECT_NEAR(std::fabs(p.z), 1, 1e-6);
    CRMatrix m;
    CRUtils::rotateY(m, float(M_PI / 2));
    const CRVec3 q = CRUtils::transformPoint(CRVec3{1, 0, 0}, m);
    EXPECT_NEAR(q.z, p.z, 1e-6);
    float pitch, heading, roll;
    // Heading is zero along +Z and grows toward +X, where it reaches a quarter turn.
    CRUtils::directionToAngles(CRVec3{0, 0, 1}, CRVec3{0, 1, 0}, pitch, heading, roll);
    EXPECT_NEAR(pitch, 0, 1e-6);
    EXPECT_NEAR(heading, 0, 1e-6);
    EXPECT_NEAR(std::fabs(roll), 0, 1e-3);
    CRUtils::directionToAngles(CRVec3{1, 0, 0}, CRVec3{0, 1, 0}, pitch, heading, roll);
    EXPECT_NEAR(heading, M_PI / 2, 1e-6);
}

}  // namespace
