#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/video/gfx2d.h"
#include "platform/video/surf.h"

namespace gfx2d = plat::gfx2d;
namespace ui = plat::ui;

namespace {

constexpr gfx2d::Colour kPen = 0x0000FF, kFill = 0x00FF00, kBack = 0;

struct Canvas {
    std::shared_ptr<gfx2d::Bitmap> bmp = std::make_shared<gfx2d::Bitmap>(24, 24, 24);
    std::unique_ptr<gfx2d::DC> dc = gfx2d::DC::forBitmap(bmp);
    gfx2d::Pen pen{kPen, 1};
    gfx2d::Brush brush{kFill};
    explicit Canvas(int penWidth = 1, bool filled = false) {
        pen.width = penWidth;
        dc->selectPen(&pen);
        dc->selectBrush(filled ? &brush : nullptr);
    }
    gfx2d::Colour at(int x, int y) const { return bmp->colourAt(x, y); }
};

// A 16-bit surface in memory, its pixels read back through a lock.
struct Surface565 {
    std::shared_ptr<plat::surf::DirectDraw> dd;
    std::shared_ptr<plat::surf::Surface> s;
    Surface565(int width, int height) {
        int32_t r = 0;
        dd = plat::surf::DirectDraw::create(nullptr, r);
        if (!dd) return;
        plat::surf::SurfaceDesc d;
        d.width = width, d.height = height, d.format = plat::surf::format565(), d.formatGiven = true;
        d.caps = plat::surf::DDSCAPS_OFFSCREENPLAIN | plat::surf::DDSCAPS_SYSTEMMEMORY;
        if (dd->createSurface(d, s) != plat::surf::DD_OK) s.reset();
    }
    uint16_t at(int x, int y) {
        plat::surf::LockInfo li;
        s->lock(li, plat::surf::DDLOCK_READONLY);
        uint16_t v = 0;
        std::memcpy(&v, li.pixels + y * li.pitch + x * 2, 2);
        s->unlock();
        return v;
    }
};

TEST(Gfx2dDraw, LinesSkipTheirLastPoint) {
    Canvas c;
    c.dc->moveTo(2, 3);
    c.dc->lineTo(8, 3);
    for (int x = 2; x < 8; ++x) EXPECT_EQ(c.at(x, 3), kPen) << x;
    EXPECT_EQ(c.at(8, 3), kBack);
    EXPECT_EQ(c.dc->currentPosition().x, 8);
    // A diagonal covers one pixel per step.
    c.dc->moveTo(0, 10);
    c.dc->lineTo(4, 14);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(c.at(i, 10 + i), kPen) << i;
    EXPECT_EQ(c.at(4, 14), kBack);
    // A polyline joins its points, the last one left out, and keeps the current position.
    const ui::Point pts[] = {{10, 20}, {14, 20}, {14, 16}};
    c.dc->polyline(pts, 3);
    EXPECT_EQ(c.at(10, 20), kPen);
    EXPECT_EQ(c.at(14, 20), kPen);
    EXPECT_EQ(c.at(14, 17), kPen);
    EXPECT_EQ(c.at(14, 16), kBack);
    EXPECT_EQ(c.dc->currentPosition().x, 4);
}

TEST(Gfx2dDraw, TwoPixelPenCoversTheRowAbove) {
    Canvas c(2);
    c.dc->moveTo(2, 5);
    c.dc->lineTo(6, 5);
    EXPECT_EQ(c.at(3, 4), kPen);
    EXPECT_EQ(c.at(3, 5), kPen);
    EXPECT_EQ(c.at(3, 6), kBack);
}

TEST(Gfx2dDraw, EllipseExcludesRightAndBottomEdges) {
    Canvas c(1, true);
    c.dc->ellipse(ui::Rect{2, 2, 12, 12});
    EXPECT_EQ(c.at(7, 7), kFill);
    EXPECT_EQ(c.at(2, 7), kPen);
    EXPECT_EQ(c.at(11, 7), kPen);
    EXPECT_EQ(c.at(12, 7), kBack);
    EXPECT_EQ(c.at(7, 11), kPen);
    EXPECT_EQ(c.at(7, 12), kBack);
    EXPECT_EQ(c.at(2, 2), kBack);  // the corner lies outside the ellipse
}

TEST(Gfx2dDraw, PolygonFillsAndClosesItsOutline) {
    Canvas c(1, true);
    const ui::Point square[] = {{2, 2}, {10, 2}, {10, 10}, {2, 10}};
    c.dc->polygon(square, 4);
    EXPECT_EQ(c.at(6, 6), kFill);
    EXPECT_EQ(c.at(2, 6), kPen);  // the closing edge
    EXPECT_EQ(c.at(10, 6), kPen);
    EXPECT_EQ(c.at(11, 6), kBack);
}

TEST(Gfx2dDraw, ArcRunsCounterClockwise) {
    Canvas c;
    // From the right-hand point to the top point: the upper right quarter only.
    c.dc->arc(ui::Rect{0, 0, 21, 21}, 20, 10, 10, 0);
    EXPECT_EQ(c.at(20, 10), kPen);
    EXPECT_EQ(c.at(10, 0), kPen);
    EXPECT_EQ(c.at(18, 3), kPen);
    EXPECT_EQ(c.at(17, 17), kBack);
    EXPECT_EQ(c.at(3, 3), kBack);
    // The other way round draws the three other quarters.
    Canvas d;
    d.dc->arc(ui::Rect{0, 0, 21, 21}, 10, 0, 20, 10);
    EXPECT_EQ(d.at(18, 3), kBack);
    EXPECT_EQ(d.at(2, 3), kPen);
    EXPECT_EQ(d.at(18, 17), kPen);
}

TEST(Gfx2dDraw, DrawnBitmapsCopyOnlyWhereSourceAndTargetBothHavePixels) {
    // Each pixel of the 24x24 target must be the source's pixel (sx + i, sy + j) where that lies
    // in the source and the rectangle, else what was there. Placements over every edge, an
    // origin, and numbers near the int range (as a file may hold).
    struct Case {
        int x, y, w, h, sx, sy, ox, oy;
    };
    const Case cases[] = {
        {2, 3, 5, 4, 1, 2, 0, 0},          {-3, -2, 10, 10, 0, 0, 0, 0},  {20, 21, 10, 10, 0, 0, 0, 0},
        {0, 0, 30, 30, -4, -5, 0, 0},      {0, 0, 24, 24, 6, 7, 0, 0},    {1, 1, 8, 8, 0, 0, 5, -3},
        {0, 0, 0, 5, 0, 0, 0, 0},          {0, 0, -4, 5, 0, 0, 0, 0},     {2147483600, 0, 100, 5, 0, 0, 100, 0},
        {0, 0, 2147483647, 3, -2147483647, 0, 0, 0},
    };
    for (const int bits : {24, 8}) {
        gfx2d::Bitmap src(13, 11, bits);
        for (int i = 0; i < 256; ++i) src.colours()[size_t(i)] = gfx2d::RgbQuad{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 0};
        for (int y = 0; y < src.height(); ++y)
            for (int k = 0; k < src.stride(); ++k) src.row(y)[k] = uint8_t(y * 31 + k * 5 + 1);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << bits << " bits, case at " << c.x << "," << c.y << " size " << c.w << "x" << c.h);
            Canvas canvas;
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 24; ++x) canvas.bmp->setColourAt(x, y, 0x123456);
            canvas.dc->setOrigin(c.ox, c.oy);
            canvas.dc->drawBitmap(c.x, c.y, c.w, c.h, src, c.sx, c.sy);
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 24; ++x) {
                    const int64_t i = int64_t(x) - c.x - c.ox, j = int64_t(y) - c.y - c.oy;
                    const int64_t u = c.sx + i, v = c.sy + j;
                    const bool inside = i >= 0 && i < c.w && j >= 0 && j < c.h && u >= 0 && u < src.width() && v >= 0 &&
                                        v < src.height();
                    const gfx2d::Colour want = inside ? src.colourAt(int(u), int(v)) : 0x123456;
                    ASSERT_EQ(canvas.at(x, y), want) << x << "," << y;
                }
        }
    }
}

TEST(Gfx2dDraw, ClipRectangleBoundsEveryPrimitive) {
    Canvas c(1, true);
    const ui::Rect clip{4, 4, 8, 8};
    c.dc->selectClipRect(&clip);
    c.dc->fillRect(ui::Rect{0, 0, 20, 20}, gfx2d::Brush{kFill});
    c.dc->moveTo(0, 5);
    c.dc->lineTo(20, 5);
    EXPECT_EQ(c.at(3, 3), kBack);
    EXPECT_EQ(c.at(4, 4), kFill);
    EXPECT_EQ(c.at(7, 7), kFill);
    EXPECT_EQ(c.at(8, 7), kBack);
    EXPECT_EQ(c.at(3, 5), kBack);
    EXPECT_EQ(c.at(5, 5), kPen);
    // Narrowing takes logical units; the box answers in them too.
    c.dc->setOrigin(2, 0);
    c.dc->intersectClipRect(ui::Rect{0, 0, 4, 20});
    ui::Rect box;
    ASSERT_TRUE(c.dc->clipBox(box));
    EXPECT_EQ(box, (ui::Rect{2, 4, 4, 8}));
    c.dc->selectClipRect(nullptr);
    EXPECT_FALSE(c.dc->clipBox(box));
    c.dc->setPixel(0, 0, kPen);
    EXPECT_EQ(c.at(2, 0), kPen);
}

// A rectangle taken out of the clip is a region: fills, pixels and copies skip it, a saved
// clip comes back with its holes, and selecting a clip forgets them.
TEST(Gfx2dDraw, AnExcludedRectangleLeavesAHoleInTheClipUntilAClipIsSelected) {
    Canvas c;
    c.dc->setOrigin(1, 1);
    c.dc->excludeClipRect(ui::Rect{3, 3, 9, 9});  // device 4..10
    c.dc->saveClip();
    c.dc->fillRect(ui::Rect{-1, -1, 20, 20}, gfx2d::Brush{kFill});
    EXPECT_EQ(c.at(3, 3), kFill);
    EXPECT_EQ(c.at(4, 4), kBack);
    EXPECT_EQ(c.at(9, 9), kBack);
    EXPECT_EQ(c.at(10, 9), kFill);
    EXPECT_EQ(c.at(9, 10), kFill);
    c.dc->setPixel(5, 5, kPen);
    EXPECT_EQ(c.at(6, 6), kBack);
    gfx2d::Bitmap red(24, 24, 24);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) red.setColourAt(x, y, kPen);
    c.dc->blit(0, 0, 12, 12, red, 0, 0, gfx2d::SRCCOPY);
    EXPECT_EQ(c.at(2, 2), kPen);
    EXPECT_EQ(c.at(6, 6), kBack);
    c.dc->selectClipRect(nullptr);
    c.dc->setPixel(5, 5, kPen);
    EXPECT_EQ(c.at(6, 6), kPen);
    ASSERT_TRUE(c.dc->restoreClip());
    c.dc->setPixel(6, 6, kFill);
    EXPECT_EQ(c.at(7, 7), kBack);
}

// A context kept over a surface serves one redraw after another: each take reads the surface
// anew with the drawing state at its defaults, and a band context reads and writes only its
// rows while drawing in the surface's coordinates.
TEST(Gfx2dDraw, KeptSurfaceContextsReadAnewAndBandsTouchOnlyTheirRows) {
    Surface565 surface(16, 16);
    ASSERT_TRUE(surface.s);
    auto& s = surface.s;
    auto pixel = [&](int x, int y) { return surface.at(x, y); };
    auto dc = gfx2d::getSurfaceDC(*s);
    ASSERT_TRUE(dc);
    dc->setPixel(1, 1, 0xFFFFFF);
    dc->setOrigin(5, 5);
    ASSERT_TRUE(dc->release());
    EXPECT_EQ(pixel(1, 1), 0xFFFF);
    // Changed behind the context's back: the next take sees it, and the origin is back at 0.
    s->blt(nullptr, nullptr, nullptr, plat::surf::DDBLT_COLORFILL, 0);
    ASSERT_TRUE(dc->acquire());
    EXPECT_EQ(dc->getPixel(1, 1), 0u);
    dc->setPixel(2, 2, 0xFFFFFF);
    ASSERT_TRUE(dc->release());
    EXPECT_EQ(pixel(2, 2), 0xFFFF);
    EXPECT_EQ(pixel(7, 7), 0);

    auto band = gfx2d::getSurfaceDC(*s, 4, 8);
    ASSERT_TRUE(band);
    EXPECT_EQ(band->bitmap()->height(), 4);
    band->setPixel(3, 5, 0xFFFFFF);  // inside the band
    band->setPixel(3, 9, 0xFFFFFF);  // below it: not kept
    s->blt(nullptr, nullptr, nullptr, plat::surf::DDBLT_COLORFILL, 0x1234);
    ASSERT_TRUE(band->release());
    EXPECT_EQ(pixel(3, 5), 0xFFFF);
    EXPECT_EQ(pixel(3, 9), 0x1234);  // rows outside the band keep what the surface holds
    EXPECT_EQ(pixel(0, 3), 0x1234);
    ASSERT_TRUE(band->acquire(10, 14));
    EXPECT_EQ(band->rowTop(), 10);
    band->setPixel(0, 11, 0xFFFFFF);
    ASSERT_TRUE(band->release());
    EXPECT_EQ(pixel(0, 11), 0xFFFF);
    EXPECT_EQ(gfx2d::getSurfaceDC(*s, 16, 20), nullptr);
}

}  // namespace

// The whole-picture converter against the per-colour conversions, over every 16-bit value and a
// spread of 32-bit ones, with a few values worked by hand.
TEST(SurfaceFormats, TheConverterAgreesWithTheColourConversions) {
    namespace surf = plat::surf;
    const surf::PixelFormat bgr32{surf::DDPF_RGB, 32, 0xFF, 0xFF00, 0xFF0000, 0};
    const surf::PixelFormat argb32{surf::DDPF_RGB | surf::DDPF_ALPHAPIXELS, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u};
    const surf::PixelFormat wide{surf::DDPF_RGB | surf::DDPF_ALPHAPIXELS, 32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000u};
    const surf::PixelFormat formats[] = {surf::format565(), surf::format555(), surf::format1555(), surf::format4444(),
                                         surf::formatX888(), surf::formatZ(16), surf::formatPalette8(), bgr32, argb32, wide};
    for (const surf::PixelFormat& f : formats) {
        SCOPED_TRACE(testing::Message() << f.bits << " bits, red mask " << std::hex << f.rMask);
        const surf::Converter c(f);
        for (uint32_t raw = 0; raw < 0x10000; ++raw) ASSERT_EQ(c.unpack(raw), surf::unpackColour(f, raw)) << raw;
        for (uint32_t v = 0; v < 0x10000; ++v) {
            const uint32_t argb = v * 0x9E3779B1u;  // every byte of the colour varies
            ASSERT_EQ(c.pack(argb), surf::packColour(f, argb)) << std::hex << argb;
            ASSERT_EQ(c.unpack(argb), surf::unpackColour(f, argb)) << std::hex << argb;
        }
    }
    const surf::Converter c565(surf::format565());
    EXPECT_EQ(c565.pack(0xFFFF0000u), 0xF800u);
    EXPECT_EQ(c565.pack(0xFF0000FFu), 0x001Fu);
    EXPECT_EQ(c565.unpack(0x07E0), 0xFF00FF00u);
    EXPECT_EQ(c565.unpack(0x0010), 0xFF000084u);  // 16 of 31 rounds to 132 of 255
    const surf::Converter c4444(surf::format4444());
    EXPECT_EQ(c4444.pack(0x80FF8000u), 0x8F80u);
    EXPECT_EQ(c4444.unpack(0x8F80), 0x88FF8800u);
    // A 10-bit channel takes an 8-bit value to its top bits.
    EXPECT_EQ(surf::Converter(wide).pack(0xFFFF0000u), 0xC0000000u | (0xFFu << 22));
}

// A drawing context reads a 16-bit surface's colours into its picture and writes them back
// channel for channel.
TEST(Gfx2dDraw, SurfaceContextsKeepEachColourChannel) {
    Surface565 surface(8, 4);
    ASSERT_TRUE(surface.s);
    auto& s = surface.s;
    s->blt(nullptr, nullptr, nullptr, plat::surf::DDBLT_COLORFILL, 0xF800);  // red
    auto dc = gfx2d::getSurfaceDC(*s);
    ASSERT_TRUE(dc);
    EXPECT_EQ(dc->getPixel(7, 3), 0x0000FFu);  // a colour's red is its low byte
    dc->setPixel(1, 2, 0xFF0000);              // blue
    dc->setPixel(2, 2, 0x00FF00);              // green
    ASSERT_TRUE(dc->release());
    EXPECT_EQ(surface.at(1, 2), 0x001F);
    EXPECT_EQ(surface.at(2, 2), 0x07E0);
    EXPECT_EQ(surface.at(0, 0), 0xF800);
}
