#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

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

TEST(Gfx2dDraw, APenCoversItsWidthAcrossTheLine) {
    // Rows 3 to 7 across a line along row 5: a 2 px pen takes the row above, a 3 px pen (the
    // player's route on the map) one row on each side.
    struct Case {
        int width;
        bool rows[5];
    };
    for (const Case& k : {Case{1, {false, false, true, false, false}}, Case{2, {false, true, true, false, false}},
                          Case{3, {false, true, true, true, false}}}) {
        Canvas c(k.width);
        c.dc->moveTo(2, 5);
        c.dc->lineTo(9, 5);
        for (int row = 0; row < 5; ++row) EXPECT_EQ(c.at(5, 3 + row) == kPen, k.rows[row]) << k.width << " px, row " << 3 + row;
    }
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

// An offscreen surface in memory of the format, and a raw pixel of bytes bytes read from one.
std::shared_ptr<plat::surf::Surface> memorySurface(plat::surf::DirectDraw& dd, const plat::surf::PixelFormat& f, int w, int h) {
    std::shared_ptr<plat::surf::Surface> s;
    plat::surf::SurfaceDesc d;
    d.caps = plat::surf::DDSCAPS_OFFSCREENPLAIN | plat::surf::DDSCAPS_SYSTEMMEMORY;
    d.width = w, d.height = h, d.format = f, d.formatGiven = true;
    EXPECT_EQ(dd.createSurface(d, s), plat::surf::DD_OK);
    return s;
}

uint32_t rawAt(plat::surf::Surface& s, int bytes, int x, int y) {
    plat::surf::LockInfo li;
    s.lock(li, plat::surf::DDLOCK_READONLY);
    uint32_t v = 0;
    std::memcpy(&v, li.pixels + y * li.pitch + x * bytes, size_t(bytes));
    s.unlock();
    return v;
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

// Copies and fills work a run of pixels at a time between the holes: every pixel must still be
// what a pixel-by-pixel model gives, for holes apart, overlapping, touching, covering all and
// more than a context keeps without allocating, each raster operation and both source depths.
TEST(Gfx2dDraw, CopiesAndFillsSkipEveryHoleAndCombineEachPixel) {
    const std::vector<std::vector<ui::Rect>> holeSets = {
        {},
        {{3, 3, 9, 9}},
        {{2, 1, 6, 20}, {4, 5, 12, 8}, {11, 0, 13, 24}},    // overlapping, one across every row
        {{0, 4, 5, 6}, {5, 4, 9, 6}, {20, 0, 30, 30}},      // touching, one past the right edge
        {{-5, -5, 40, 40}},                                  // everything
        {{2, 3, 4, 5}, {5, 3, 7, 5}, {8, 3, 10, 5}, {11, 3, 13, 5}, {14, 3, 16, 5}, {12, 16, 20, 18}},  // more than four
    };
    const uint32_t rops[] = {gfx2d::SRCCOPY, gfx2d::SRCAND, gfx2d::SRCPAINT};
    auto base = [](int x, int y) { return gfx2d::Colour((x * 37 + y * 11) & 0xFFFFFF) | 0x203040; };
    for (const int bits : {24, 8}) {
        gfx2d::Bitmap src(16, 14, bits);
        for (int i = 0; i < 256; ++i) src.colours()[size_t(i)] = gfx2d::RgbQuad{uint8_t(i * 3), uint8_t(255 - i), uint8_t(i * 7), 0};
        for (int y = 0; y < src.height(); ++y)
            for (int k = 0; k < src.stride(); ++k) src.row(y)[k] = uint8_t(y * 29 + k * 13 + 3);
        for (size_t hs = 0; hs < holeSets.size(); ++hs)
            for (const uint32_t rop : rops) {
                SCOPED_TRACE(testing::Message() << bits << " bits, holes " << hs << ", rop " << rop);
                Canvas c;
                for (int y = 0; y < 24; ++y)
                    for (int x = 0; x < 24; ++x) c.bmp->setColourAt(x, y, base(x, y));
                c.dc->setOrigin(1, 2);
                for (const ui::Rect& h : holeSets[hs])
                    c.dc->excludeClipRect(ui::Rect{h.left - 1, h.top - 2, h.right - 1, h.bottom - 2});
                // Saved, forgotten and restored: the holes come back whole.
                c.dc->saveClip();
                c.dc->selectClipRect(nullptr);
                ASSERT_TRUE(c.dc->restoreClip());
                c.dc->blit(1, 0, 15, 13, src, 2, 1, rop);  // device (2, 2) to (17, 15)
                c.dc->fillRect(ui::Rect{10, 14, 30, 17}, gfx2d::Brush{kFill});  // device rows 16..18
                for (int y = 0; y < 24; ++y)
                    for (int x = 0; x < 24; ++x) {
                        bool hole = false;
                        for (const ui::Rect& h : holeSets[hs])
                            hole = hole || (x >= h.left && x < h.right && y >= h.top && y < h.bottom);
                        gfx2d::Colour want = base(x, y);
                        if (!hole && x >= 2 && x < 16 && y >= 2 && y < 15) {
                            const gfx2d::Colour s = src.colourAt(x, y - 1);
                            want = rop == gfx2d::SRCAND ? (want & s) : rop == gfx2d::SRCPAINT ? (want | s) : s;
                        }
                        if (!hole && x >= 11 && y >= 16 && y < 19) want = kFill;
                        ASSERT_EQ(c.at(x, y), want) << x << "," << y;
                    }
            }
    }
}

// A copy within one bitmap is a copy of what was there before, whichever way it moves.
TEST(Gfx2dDraw, ACopyWithinOneBitmapReadsNoPixelItHasWritten) {
    struct Move {
        int dx, dy;
    };
    for (const Move m : {Move{3, 2}, Move{-3, -2}, Move{2, -3}, Move{-2, 3}, Move{5, 0}, Move{-5, 0}, Move{0, 4}, Move{0, -4}}) {
        SCOPED_TRACE(testing::Message() << "by " << m.dx << "," << m.dy);
        Canvas c;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x) c.bmp->setColourAt(x, y, gfx2d::Colour(x * 10 + y * 2560 + 1));
        const gfx2d::Bitmap before = *c.bmp;
        c.dc->blit(6 + m.dx, 6 + m.dy, 12, 12, *c.bmp, 6, 6, gfx2d::SRCCOPY);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x) {
                const int u = x - m.dx, v = y - m.dy;
                const bool moved = x >= 6 + m.dx && x < 18 + m.dx && y >= 6 + m.dy && y < 18 + m.dy;
                ASSERT_EQ(c.at(x, y), moved ? before.colourAt(u, v) : before.colourAt(x, y)) << x << "," << y;
            }
    }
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
    const surf::PixelFormat rgb24{surf::DDPF_RGB, 24, 0xFF0000, 0xFF00, 0xFF, 0};  // X888's masks in 24 bits
    const surf::PixelFormat formats[] = {surf::format565(), surf::format555(), surf::format1555(), surf::format4444(),
                                         surf::formatX888(), surf::formatZ(16), surf::formatPalette8(), bgr32, argb32, wide,
                                         rgb24};
    // Twice round, through the converters kept per thread: more formats than it keeps.
    for (int round = 0; round < 2; ++round) {
        for (const surf::PixelFormat& f : formats) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", " << f.bits << " bits, red mask " << std::hex << f.rMask);
            const auto kept = surf::Converter::of(f);
            const surf::Converter& c = *kept;
            for (uint32_t raw = 0; raw < 0x10000; ++raw) ASSERT_EQ(c.unpack(raw), surf::unpackColour(f, raw)) << raw;
            for (uint32_t v = 0; v < 0x10000; ++v) {
                const uint32_t argb = v * 0x9E3779B1u;  // every byte of the colour varies
                ASSERT_EQ(c.pack(argb), surf::packColour(f, argb)) << std::hex << argb;
                ASSERT_EQ(c.unpack(argb), surf::unpackColour(f, argb)) << std::hex << argb;
            }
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

// A row at a time, every format gives what pixel by pixel gives: every 16-bit raw value, a
// spread of colours, rows of odd lengths at odd places in memory.
TEST(SurfaceFormats, RowConversionsAreThePixelOnesInARow) {
    namespace surf = plat::surf;
    const surf::PixelFormat bgr32{surf::DDPF_RGB, 32, 0xFF, 0xFF00, 0xFF0000, 0};
    const surf::PixelFormat argb32{surf::DDPF_RGB | surf::DDPF_ALPHAPIXELS, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u};
    const surf::PixelFormat wide{surf::DDPF_RGB | surf::DDPF_ALPHAPIXELS, 32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000u};
    const surf::PixelFormat rgb332{surf::DDPF_RGB, 8, 0xE0, 0x1C, 0x03, 0};
    const surf::PixelFormat formats[] = {surf::format565(), surf::format555(), surf::format1555(), surf::format4444(),
                                         surf::formatX888(), surf::formatPalette8(), bgr32, argb32, wide, rgb332};
    constexpr int kN = 0x10000;
    std::vector<uint32_t> colours(kN), back(kN + 1);
    std::vector<uint8_t> raw(size_t(kN) * 4 + 8);
    for (int v = 0; v < kN; ++v) colours[v] = uint32_t(v) * 0x9E3779B1u;
    for (const surf::PixelFormat& f : formats) {
        SCOPED_TRACE(testing::Message() << f.bits << " bits, red mask " << std::hex << f.rMask);
        const surf::Converter c(f);
        const int bytes = surf::bytesPerPixel(f);
        for (int n : {kN, 37, 1}) {
            // One byte in: a row of a surface need not be aligned to its pixel size.
            uint8_t* row = raw.data() + 1;
            std::fill(raw.begin(), raw.end(), uint8_t(0xA5));
            c.packRow(colours.data(), row, bytes, n);
            for (int x = 0; x < n; ++x) {
                uint32_t got = 0;
                std::memcpy(&got, row + size_t(x) * bytes, size_t(bytes));
                const uint32_t want = c.pack(colours[x]) & (bytes == 4 ? ~0u : (1u << (8 * bytes)) - 1);
                ASSERT_EQ(got, want) << "pack of " << std::hex << colours[x] << " at " << std::dec << x << " of " << n;
            }
            EXPECT_EQ(row[size_t(n) * bytes], 0xA5) << "written past the row";
            // Every raw value of the row's pixel size (all 65536 for 16 bits) back to colours.
            for (int x = 0; x < n; ++x) {
                const uint32_t v = bytes == 4 ? colours[x] : uint32_t(x) & ((1u << (8 * bytes)) - 1);
                std::memcpy(row + size_t(x) * bytes, &v, size_t(bytes));
            }
            back[n] = 0x5A5A5A5Au;
            c.unpackRow(row, bytes, back.data(), n);
            for (int x = 0; x < n; ++x) {
                uint32_t v = 0;
                std::memcpy(&v, row + size_t(x) * bytes, size_t(bytes));
                ASSERT_EQ(back[x], c.unpack(v)) << "unpack of " << std::hex << v;
            }
            EXPECT_EQ(back[n], 0x5A5A5A5Au) << "written past the row";
            // The 24-bit rows of a drawing context: the same bytes as the ARGB row's.
            std::vector<uint8_t> bgr(size_t(n) * 3 + 1, 0x5A);
            c.unpackRowBgr(row, bytes, bgr.data(), n);
            for (int x = 0; x < n; ++x) {
                const uint32_t want = back[x] & 0xFFFFFFu;
                const uint32_t got = uint32_t(bgr[size_t(x) * 3]) | uint32_t(bgr[size_t(x) * 3 + 1]) << 8 |
                                     uint32_t(bgr[size_t(x) * 3 + 2]) << 16;
                ASSERT_EQ(got, want) << "24-bit unpack at " << x << " of " << n;
            }
            EXPECT_EQ(bgr[size_t(n) * 3], 0x5A) << "written past the 24-bit row";
            for (int x = 0; x < n; ++x)
                for (int k = 0; k < 3; ++k) bgr[size_t(x) * 3 + size_t(k)] = uint8_t(colours[x] >> (8 * k));
            std::fill(raw.begin(), raw.end(), uint8_t(0xA5));
            c.packRowBgr(bgr.data(), row, bytes, n);
            for (int x = 0; x < n; ++x) {
                uint32_t got = 0;
                std::memcpy(&got, row + size_t(x) * bytes, size_t(bytes));
                const uint32_t want =
                    c.pack(0xFF000000u | (colours[x] & 0xFFFFFFu)) & (bytes == 4 ? ~0u : (1u << (8 * bytes)) - 1);
                ASSERT_EQ(got, want) << "24-bit pack of " << std::hex << colours[x] << " at " << std::dec << x;
            }
            EXPECT_EQ(row[size_t(n) * bytes], 0xA5) << "24-bit pack written past the row";
        }
    }
}

// A blit of one size and format copies the source pixels that land on the target, nothing
// else, whatever edge either rectangle crosses; a colour fill writes its raw value.
TEST(SurfaceFormats, BlitsCopyTheSourcePixelsThatLandOnTheTarget) {
    namespace surf = plat::surf;
    int32_t r = 0;
    auto dd = surf::DirectDraw::create(nullptr, r);
    ASSERT_TRUE(dd);
    for (const surf::PixelFormat& f : {surf::format565(), surf::formatX888(), surf::formatPalette8()}) {
        SCOPED_TRACE(f.bits);
        const int bytes = surf::bytesPerPixel(f);
        auto make = [&](int w, int h) { return memorySurface(*dd, f, w, h); };
        auto at = [&](plat::surf::Surface& s, int x, int y) { return rawAt(s, bytes, x, y); };
        auto src = make(12, 9);
        surf::LockInfo li;
        ASSERT_EQ(src->lock(li, 0), surf::DD_OK);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 12; ++x) {
                const uint32_t v = uint32_t(y * 12 + x + 1) * 0x9E3779B1u;
                std::memcpy(li.pixels + y * li.pitch + x * bytes, &v, size_t(bytes));
            }
        src->unlock();
        const uint32_t mask = bytes == 4 ? ~0u : (1u << (8 * bytes)) - 1;
        struct Placement {
            ui::Rect from;
            int x, y;
        } placements[] = {{{0, 0, 12, 9}, 2, 1},   {{3, 2, 9, 7}, -2, -3}, {{0, 0, 12, 9}, 10, 12},
                          {{-4, -2, 6, 5}, 1, 1},  {{8, 6, 15, 12}, 0, 0}, {{2, 2, 5, 5}, 40, 3},
                          // Far outside both surfaces, as a layout may place it.
                          {{-2000000000, -5, 12, 9}, -1999999998, -3}};
        for (const Placement& p : placements) {
            SCOPED_TRACE(testing::Message() << "from " << p.from.left << "," << p.from.top << " to " << p.x << "," << p.y);
            auto dst = make(16, 14);
            ASSERT_EQ(dst->blt(nullptr, nullptr, nullptr, surf::DDBLT_COLORFILL, 0x5A5A5A5Au), surf::DD_OK);
            const ui::Rect to{p.x, p.y, p.x + p.from.width(), p.y + p.from.height()};
            ASSERT_EQ(dst->blt(&to, src.get(), &p.from, 0), surf::DD_OK);
            for (int y = 0; y < 14; ++y)
                for (int x = 0; x < 16; ++x) {
                    const int sx = p.from.left + x - p.x, sy = p.from.top + y - p.y;
                    const bool lands = x >= to.left && x < to.right && y >= to.top && y < to.bottom && sx >= 0 &&
                                       sx < 12 && sy >= 0 && sy < 9;
                    const uint32_t want = lands ? uint32_t(sy * 12 + sx + 1) * 0x9E3779B1u & mask : 0x5A5A5A5Au & mask;
                    ASSERT_EQ(at(*dst, x, y), want) << "at " << x << ", " << y;
                }
        }
        // A fill of part of a surface, cut by its edge.
        auto dst = make(16, 14);
        const ui::Rect part{-3, 10, 5, 20};
        ASSERT_EQ(dst->blt(&part, nullptr, nullptr, surf::DDBLT_COLORFILL, 0x12345678u), surf::DD_OK);
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 16; ++x) ASSERT_EQ(at(*dst, x, y), (x < 5 && y >= 10 ? 0x12345678u : 0u) & mask) << x << "," << y;
    }
}

// A keyed blit, or one between two formats, of one size takes each source pixel that lands on
// the target and lies outside the key (tested on its raw value), in the target's format.
TEST(SurfaceFormats, KeyedBlitsAndBlitsBetweenFormatsTakeEachPixelThatLands) {
    namespace surf = plat::surf;
    int32_t r = 0;
    auto dd = surf::DirectDraw::create(nullptr, r);
    ASSERT_TRUE(dd);
    auto make = [&](const surf::PixelFormat& f, int w, int h) { return memorySurface(*dd, f, w, h); };
    struct Pair {
        surf::PixelFormat from, to;
        bool keyed;
    } pairs[] = {{surf::format565(), surf::format565(), true},       {surf::format565(), surf::formatX888(), false},
                 {surf::format565(), surf::formatX888(), true},      {surf::formatX888(), surf::format565(), true},
                 {surf::formatPalette8(), surf::formatPalette8(), true}, {surf::format1555(), surf::format4444(), true}};
    for (const Pair& pr : pairs) {
        SCOPED_TRACE(testing::Message() << pr.from.bits << " to " << pr.to.bits << (pr.keyed ? " keyed" : ""));
        const int inBytes = surf::bytesPerPixel(pr.from), outBytes = surf::bytesPerPixel(pr.to);
        const uint32_t inMask = inBytes == 4 ? ~0u : (1u << (8 * inBytes)) - 1;
        const uint32_t outMask = outBytes == 4 ? ~0u : (1u << (8 * outBytes)) - 1;
        auto src = make(pr.from, 12, 9);
        const uint32_t low = inMask / 3, high = inMask / 2;
        // The key's ends and their neighbours in the second row, elsewhere values all over.
        auto raw = [&](int x, int y) {
            const uint32_t ends[] = {low - 1, low, high, high + 1};
            return y == 1 && x < 4 ? ends[x] : uint32_t(y * 12 + x + 1) * 0x9E3779B1u & inMask;
        };
        surf::LockInfo li;
        ASSERT_EQ(src->lock(li, 0), surf::DD_OK);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 12; ++x) {
                const uint32_t v = raw(x, y);
                std::memcpy(li.pixels + y * li.pitch + x * inBytes, &v, size_t(inBytes));
            }
        src->unlock();
        if (pr.keyed) src->setColorKey(low, high);
        const struct {
            ui::Rect from;
            int x, y;
        } placements[] = {{{0, 0, 12, 9}, 2, 1}, {{3, 2, 9, 7}, -2, -3}, {{-4, -2, 6, 5}, 1, 1}, {{8, 6, 15, 12}, 0, 0}};
        for (const auto& p : placements) {
            SCOPED_TRACE(testing::Message() << "from " << p.from.left << "," << p.from.top << " to " << p.x << "," << p.y);
            auto dst = make(pr.to, 16, 14);
            ASSERT_EQ(dst->blt(nullptr, nullptr, nullptr, surf::DDBLT_COLORFILL, 0x5A5A5A5Au), surf::DD_OK);
            const ui::Rect to{p.x, p.y, p.x + p.from.width(), p.y + p.from.height()};
            ASSERT_EQ(dst->blt(&to, src.get(), &p.from, pr.keyed ? surf::DDBLT_KEYSRC : 0), surf::DD_OK);
            for (int y = 0; y < 14; ++y)
                for (int x = 0; x < 16; ++x) {
                    const int sx = p.from.left + x - p.x, sy = p.from.top + y - p.y;
                    const bool lands = x >= to.left && x < to.right && y >= to.top && y < to.bottom && sx >= 0 &&
                                       sx < 12 && sy >= 0 && sy < 9;
                    const uint32_t v = lands ? raw(sx, sy) : 0;
                    uint32_t want = 0x5A5A5A5Au & outMask;
                    if (lands && !(pr.keyed && v >= low && v <= high))
                        want = pr.from == pr.to ? v : surf::packColour(pr.to, surf::unpackColour(pr.from, v)) & outMask;
                    ASSERT_EQ(rawAt(*dst, outBytes, x, y), want) << "at " << x << ", " << y;
                }
        }
    }
}

// Without a window a primary surface is memory: a blit onto it presents the source, each pixel
// converted to the primary's format as one colour conversion after the other would, or copied
// where both formats are one (bits no channel covers read as zero either way).
TEST(SurfaceFormats, APrimaryWithoutAWindowGetsThePresentedPixels) {
    namespace surf = plat::surf;
    int32_t r = 0;
    auto dd = surf::DirectDraw::create(nullptr, r);
    ASSERT_TRUE(dd);
    surf::SurfaceDesc pd;
    pd.caps = surf::DDSCAPS_PRIMARYSURFACE;
    std::shared_ptr<surf::Surface> primary;
    ASSERT_EQ(dd->createSurface(pd, primary), surf::DD_OK);
    const surf::PixelFormat to = primary->desc().format;
    const int w = primary->desc().width, h = primary->desc().height, outBytes = surf::bytesPerPixel(to);
    ASSERT_GE(w, 40);
    ASSERT_GE(h, 20);
    const surf::PixelFormat argb32{surf::DDPF_RGB | surf::DDPF_ALPHAPIXELS, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u};
    const surf::PixelFormat froms[] = {surf::format565(), surf::formatX888(), surf::format555(), surf::format1555(),
                                       surf::format4444(), argb32};
    for (const surf::PixelFormat& from : froms) {
        SCOPED_TRACE(testing::Message() << from.bits << " to " << to.bits << " bits, red masks " << std::hex
                                        << from.rMask << " " << to.rMask);
        std::shared_ptr<surf::Surface> src;
        surf::SurfaceDesc sd;
        sd.caps = surf::DDSCAPS_OFFSCREENPLAIN | surf::DDSCAPS_SYSTEMMEMORY;
        sd.width = 30, sd.height = 20, sd.format = from, sd.formatGiven = true;
        ASSERT_EQ(dd->createSurface(sd, src), surf::DD_OK);
        const int inBytes = surf::bytesPerPixel(from);
        surf::LockInfo li;
        ASSERT_EQ(src->lock(li, 0), surf::DD_OK);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x) {
                const uint32_t v = uint32_t(y * 30 + x + 1) * 0x9E3779B1u;  // every bit varies, unused ones too
                std::memcpy(li.pixels + y * li.pitch + x * inBytes, &v, size_t(inBytes));
            }
        src->unlock();
        // Clear the primary, then source (3, 2)-(27, 18) onto it 10 from its right, 5 from its
        // bottom edge: the rest is cut off.
        ASSERT_EQ(primary->blt(nullptr, nullptr, nullptr, surf::DDBLT_COLORFILL, 0), surf::DD_OK);
        const ui::Rect cut{3, 2, 27, 18}, onto{w - 10, h - 5, w + 14, h + 11};
        ASSERT_EQ(primary->blt(&onto, src.get(), &cut, 0), surf::DD_OK);
        surf::LockInfo pi;
        ASSERT_EQ(primary->lock(pi, surf::DDLOCK_READONLY), surf::DD_OK);
        ASSERT_EQ(src->lock(li, surf::DDLOCK_READONLY), surf::DD_OK);
        for (int ty = h - 8; ty < h; ++ty)
            for (int tx = w - 14; tx < w; ++tx) {
                uint32_t got = 0, want = 0;
                std::memcpy(&got, pi.pixels + ty * pi.pitch + tx * outBytes, size_t(outBytes));
                if (tx >= w - 10 && ty >= h - 5) {
                    uint32_t raw = 0;
                    std::memcpy(&raw, li.pixels + (ty - (h - 5) + 2) * li.pitch + (tx - (w - 10) + 3) * inBytes,
                                size_t(inBytes));
                    want = surf::packColour(to, surf::unpackColour(from, raw));
                    if (outBytes < 4) want &= (1u << (8 * outBytes)) - 1;
                }
                ASSERT_EQ(got, want) << "at " << tx << ", " << ty;
            }
        primary->unlock();
        src->unlock();
    }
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
