// The metafile player against files made by the writer: where the frame and each mapping put
// a shape, what the object and state records change, wide text narrowed, the DC handed back,
// malformed files refused, short records skipped, and shapes far beyond the bitmap cut.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/video/emf.h"
#include "platform/video/gfx2d.h"

namespace g2 = plat::gfx2d;
namespace emr = plat::gfx2d::emr;
namespace ui = plat::ui;

namespace {

constexpr g2::Colour kPen = 0x0000FF, kRed = 0x0000C0, kGreen = 0x00C000, kBlack = 0;

struct Canvas {
    std::shared_ptr<g2::Bitmap> bmp = std::make_shared<g2::Bitmap>(64, 48, 24);
    std::unique_ptr<g2::DC> dc = g2::DC::forBitmap(bmp);
    g2::Pen pen{kPen, 1};
    Canvas() {
        dc->selectPen(&pen);
        dc->selectBrush(nullptr);
        dc->setBkMode(g2::TRANSPARENT);
    }
    g2::Colour at(int x, int y) const { return bmp->colourAt(x, y); }
    // Plays the file with its 100 x 100 frame onto the rectangle.
    int play(const std::string& bytes, ui::Rect dest = {0, 0, 50, 50}) {
        g2::EmfPlayer p;
        std::string why;
        EXPECT_TRUE(p.load(bytes, &why)) << why;
        return p.play(*dc, dest);
    }
};

// The outline of the rectangle [l, r) x [t, b) in the pen's colour, nothing around or inside.
void expectOutline(const Canvas& c, ui::Rect r, const std::string& name) {
    EXPECT_EQ(c.at(r.left, r.top), kPen) << name;
    EXPECT_EQ(c.at(r.right - 1, r.bottom - 1), kPen) << name;
    EXPECT_EQ(c.at(r.right, r.bottom), kBlack) << name;
    EXPECT_EQ(c.at(r.left - 1, r.top - 1), kBlack) << name;
    EXPECT_EQ(c.at((r.left + r.right) / 2, (r.top + r.bottom) / 2), kBlack) << name;
}

TEST(EmfPlayer, EachMappingPutsTheShapeWhereTheFrameSays) {
    // The frame (100 reference pixels) onto 50 pixels: every case draws device (10,10)-(30,20).
    const float scale2[6] = {2, 0, 0, 2, 0, 0}, shift10[6] = {1, 0, 0, 1, 10, 10};
    struct Case {
        const char* name;
        std::function<void(g2::EmfWriter&)> setup;
        ui::Rect logical;
    } cases[] = {
        {"text", [](g2::EmfWriter&) {}, {20, 20, 60, 40}},
        {"window origin", [](g2::EmfWriter& w) { w.setWindowOrg(10, 10); }, {30, 30, 70, 50}},
        {"viewport origin", [](g2::EmfWriter& w) { w.setViewportOrg(20, 20); }, {0, 0, 40, 20}},
        {"extents ignored by the text mode", [](g2::EmfWriter& w) { w.setWindowExt(1000, 1000); }, {20, 20, 60, 40}},
        {"anisotropic, north up",
         [](g2::EmfWriter& w) {
             w.setMapMode(emr::MM_ANISOTROPIC);
             w.setWindowOrg(0, 1000);
             w.setWindowExt(1000, -1000);
             w.setViewportExt(100, 100);
         },
         {200, 800, 600, 600}},
        {"isotropic keeps the smaller scale",
         [](g2::EmfWriter& w) {
             w.setMapMode(emr::MM_ISOTROPIC);
             w.setWindowExt(1000, 1000);
             w.setViewportExt(100, 200);
         },
         {200, 200, 600, 400}},
        {"hundredths of a millimetre", [](g2::EmfWriter& w) { w.setMapMode(emr::MM_HIMETRIC); }, {2000, -2000, 6000, -4000}},
        {"world scale", [&](g2::EmfWriter& w) { w.setWorldTransform(scale2); }, {10, 10, 30, 20}},
        // Scaling first, then the shift already set; and the shift first, then the scale.
        {"left multiply",
         [&](g2::EmfWriter& w) {
             w.setWorldTransform(shift10);
             w.modifyWorldTransform(scale2, emr::MWT_LEFTMULTIPLY);
         },
         {5, 5, 25, 15}},
        {"right multiply",
         [&](g2::EmfWriter& w) {
             w.setWorldTransform(shift10);
             w.modifyWorldTransform(scale2, emr::MWT_RIGHTMULTIPLY);
         },
         {0, 0, 20, 10}},
    };
    for (const Case& k : cases) {
        Canvas c;
        g2::EmfWriter w({0, 0, 100, 100});
        w.selectStock(emr::NULL_BRUSH);
        w.select(w.createPen(emr::PS_SOLID, 0, kPen));
        k.setup(w);
        w.rectangle(k.logical.left, k.logical.top, k.logical.right, k.logical.bottom);
        c.play(w.finish());
        expectOutline(c, {10, 10, 30, 20}, k.name);
    }
    // The destination's own offset and scale.
    Canvas c;
    g2::EmfWriter w({0, 0, 100, 100});
    w.rectangle(10, 10, 30, 20);
    c.play(w.finish(), {4, 2, 104, 102});
    expectOutline(c, {14, 12, 34, 22}, "destination");
}

TEST(EmfPlayer, ObjectAndStateRecords) {
    Canvas c;
    g2::EmfWriter w({0, 0, 64, 48});
    const uint32_t red = w.createBrush(emr::BS_SOLID, kRed), green = w.createPen(emr::PS_SOLID, 0, kGreen);
    const uint32_t none = w.createPen(emr::PS_NULL, 0, 0);
    w.select(red);
    w.rectangle(2, 2, 10, 10);  // filled, outlined with the DC's pen
    w.selectStock(emr::NULL_BRUSH);
    w.rectangle(12, 2, 20, 10);  // hollow
    w.select(red);
    w.select(none);
    w.rectangle(22, 2, 30, 10);  // filled to its edge, no outline
    w.select(green);
    w.saveDC();
    w.selectStock(emr::WHITE_PEN);
    w.restoreDC(-1);
    w.moveTo(2, 20);
    w.lineTo(30, 20);  // the pen before the save
    w.deleteObject(red);
    w.select(red);  // a deleted object selects nothing: the red brush stays
    w.selectStock(emr::BLACK_PEN);
    w.rectangle(32, 2, 40, 10);
    w.select(w.createBrush(emr::BS_NULL, kGreen));
    w.rectangle(42, 2, 50, 10);  // a hollow brush made by hand
    c.play(w.finish(), {0, 0, 64, 48});
    EXPECT_EQ(c.at(2, 2), kPen);
    EXPECT_EQ(c.at(5, 5), kRed);
    EXPECT_EQ(c.at(12, 2), kPen);
    EXPECT_EQ(c.at(15, 5), kBlack);
    EXPECT_EQ(c.at(22, 2), kRed);
    EXPECT_EQ(c.at(29, 9), kRed);
    EXPECT_EQ(c.at(10, 20), kGreen);
    EXPECT_EQ(c.at(35, 5), kRed);
    EXPECT_EQ(c.at(32, 2), kBlack);  // the black stock pen, not the green one
    EXPECT_EQ(c.at(45, 5), kBlack);
}

TEST(EmfPlayer, WideTextIsDrawnWithTheLowByteOfEachCharacter) {
    Canvas c;
    g2::EmfWriter w({0, 0, 64, 48});
    w.select(w.createFont(-16, 700, false, false, "Arial"));
    w.setTextColour(kGreen);
    w.textOutW(4, 6, u"\u0141\u0142x");  // low bytes: "ABx"
    c.play(w.finish(), {0, 0, 64, 48});

    Canvas want;
    want.dc->selectFont(g2::Font::create(-16, 700, false, "Arial"));
    want.dc->setTextColour(kGreen);
    want.dc->textOut(4, 6, "ABx");
    int lit = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            ASSERT_EQ(c.at(x, y), want.at(x, y)) << x << "," << y;
            lit += c.at(x, y) == kGreen;
        }
    EXPECT_GT(lit, 20);
}

TEST(EmfPlayer, TheDcIsHandedBackAsItWas) {
    Canvas c;
    const g2::FontPtr font = g2::Font::create(-12, 400, false, "Arial");
    c.dc->selectFont(font);
    c.dc->setTextColour(0x123456);
    c.dc->setTextAlign(g2::TA_RIGHT);
    c.dc->moveTo(7, 9);
    g2::EmfWriter w({0, 0, 64, 48});
    w.select(w.createBrush(emr::BS_SOLID, kRed));
    w.select(w.createExtPen(emr::PS_SOLID, 3, kGreen));
    w.select(w.createFont(-20, 400, false, false, "Arial"));
    w.setTextColour(kRed);
    w.setBkMode(g2::OPAQUE);
    w.setTextAlign(g2::TA_CENTER);
    w.moveTo(1, 1);
    w.lineTo(20, 20);
    w.textOutW(30, 30, u"x");
    c.play(w.finish(), {0, 0, 64, 48});
    ASSERT_NE(c.dc->pen(), nullptr);
    EXPECT_EQ(c.dc->pen()->colour, kPen);
    EXPECT_EQ(c.dc->pen()->width, 1);
    EXPECT_EQ(c.dc->brush(), nullptr);
    EXPECT_EQ(c.dc->font(), font);
    EXPECT_EQ(c.dc->textColour(), 0x123456u);
    EXPECT_EQ(c.dc->bkMode(), g2::TRANSPARENT);
    EXPECT_EQ(c.dc->textAlign(), g2::TA_RIGHT);
    EXPECT_EQ(c.dc->currentPosition().x, 7);
    EXPECT_EQ(c.dc->currentPosition().y, 9);
}

std::string patched(std::string bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = char(uint8_t(v >> (8 * i)));
    return bytes;
}

TEST(EmfPlayer, MalformedFilesAreRefused) {
    g2::EmfWriter w({0, 0, 64, 48});
    w.rectangle(1, 1, 5, 5);
    const std::string good = w.finish();
    const size_t second = 88;  // the rectangle record after the header
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"cut inside the header", good.substr(0, 60)},
        {"not a header first", patched(good, 0, emr::RECTANGLE)},
        {"no signature", patched(good, 40, 0x20202020)},
        {"a record of no size", patched(good, second + 4, 0)},
        {"a size not in words", patched(good, second + 4, 22)},
        {"a record past the end", patched(good, second + 4, 4096)},
        {"a header past the end", patched(good, 4, uint32_t(good.size() + 4))},
        {"cut inside a record", good.substr(0, second + 12)},
        {"no frame and no bounds", patched(patched(good, 16, 0), 32, 0)},
    };
    for (const Case& k : cases) {
        g2::EmfPlayer p;
        std::string why;
        EXPECT_FALSE(p.load(k.bytes, &why)) << k.name;
        EXPECT_FALSE(why.empty()) << k.name;
        EXPECT_FALSE(p.loaded()) << k.name;
    }
    g2::EmfPlayer p;
    EXPECT_TRUE(p.load(good));
    EXPECT_EQ(p.recordCount(), 3u);
}

TEST(EmfPlayer, RecordsShortOfWhatTheyClaimAreSkipped) {
    Canvas c;
    g2::EmfWriter w({0, 0, 64, 48});
    w.record(emr::POLYGON, {0, 0, 0, 0, 1000, 1, 1, 30, 1, 30, 30});  // 1000 points claimed, 3 held
    w.record(emr::POLYPOLYGON16, {0, 0, 0, 0, 1, 2, 5});              // a shape longer than the points
    w.record(emr::EXTTEXTOUTW, {0, 0, 0, 0, 1, 0, 0, 4, 4, 50, 9000, 0, 0, 0, 0, 0, 0});  // text past the record
    w.record(emr::SELECTOBJECT, {});                                   // no handle
    w.record(emr::CREATEBRUSHINDIRECT, {40000, 0, int32_t(kRed), 0});  // beyond the handle table
    w.restoreDC(-1);                                                   // nothing saved
    w.record(0x7777, {1, 2, 3});                                       // unknown
    w.rectangle(40, 10, 50, 20);
    EXPECT_EQ(c.play(w.finish(), {0, 0, 64, 48}), 1);
    EXPECT_EQ(c.at(40, 10), kPen);
    EXPECT_EQ(c.at(15, 2), kBlack);  // no part of the short polygon
}

TEST(EmfPlayer, ShapesFarBeyondTheBitmapAreCutBeforeTheyAreDrawn) {
    // The frame spread over two million pixels: the bitmap sees a tiny part near the middle.
    const ui::Rect huge{-1000000, -1000000, 1000000, 1000000};
    auto one = [&](const std::function<void(g2::EmfWriter&)>& draw) {
        auto c = std::make_unique<Canvas>();
        g2::EmfWriter w({0, 0, 100, 100});
        w.select(w.createBrush(emr::BS_SOLID, kRed));
        draw(w);
        c->play(w.finish(), huge);
        return c;
    };
    auto ellipse = one([](g2::EmfWriter& w) { w.ellipse(0, 0, 100, 100); });
    EXPECT_EQ(ellipse->at(0, 0), kRed);
    EXPECT_EQ(ellipse->at(63, 47), kRed);
    auto area = one([](g2::EmfWriter& w) { w.poly(emr::POLYGON, {{0, 0}, {100, 0}, {50, 100}}); });
    EXPECT_EQ(area->at(0, 0), kRed);
    EXPECT_EQ(area->at(63, 47), kRed);
    auto box = one([](g2::EmfWriter& w) { w.rectangle(-1000000, -1000000, 1000000, 1000000); });
    EXPECT_EQ(box->at(32, 24), kRed);
    auto line = one([](g2::EmfWriter& w) {
        w.moveTo(-2000000000, 50);
        w.lineTo(2000000000, 50);
    });
    for (int x = 0; x < 64; ++x) EXPECT_EQ(line->at(x, 0), kPen) << x;
    EXPECT_EQ(line->at(10, 1), kBlack);
    // A rim that crosses the bitmap: an outline drawn as a polygon.
    auto rim = one([](g2::EmfWriter& w) {
        w.selectStock(emr::NULL_BRUSH);
        w.ellipse(50, 0, 150, 100);  // its left edge on x = 0
    });
    int lit = 0;
    for (int y = 0; y < 48; ++y) lit += rim->at(0, y) == kPen || rim->at(1, y) == kPen;
    EXPECT_EQ(lit, 48);
}

TEST(EmfPlayer, PolyRecordsAndArcs) {
    Canvas c;
    g2::EmfWriter w({0, 0, 64, 48});
    w.selectStock(emr::NULL_BRUSH);
    w.poly(emr::POLYLINE16, {{2, 2}, {12, 2}, {12, 8}});
    w.select(w.createBrush(emr::BS_SOLID, kRed));
    w.polyPoly(emr::POLYPOLYGON16, {{{20, 2}, {26, 2}, {26, 8}, {20, 8}}, {{30, 2}, {36, 2}, {36, 8}, {30, 8}}});
    // A Bezier curve whose control points lie on one line is that line.
    w.poly(emr::POLYBEZIER, {{2, 20}, {8, 20}, {14, 20}, {20, 20}});
    w.moveTo(40, 2);
    w.poly(emr::POLYLINETO16, {{50, 2}});
    w.lineTo(50, 10);  // on from where the poly record ended
    c.play(w.finish(), {0, 0, 64, 48});
    EXPECT_EQ(c.at(7, 2), kPen);
    EXPECT_EQ(c.at(12, 5), kPen);
    EXPECT_EQ(c.at(23, 5), kRed);
    EXPECT_EQ(c.at(33, 5), kRed);
    EXPECT_EQ(c.at(28, 5), kBlack);
    EXPECT_EQ(c.at(10, 20), kPen);
    EXPECT_EQ(c.at(45, 2), kPen);
    EXPECT_EQ(c.at(50, 6), kPen);

    // An arc runs counter-clockwise on the device from the start ray to the end ray, whether
    // the mapping keeps or mirrors the axes: from the right to the top is the upper right quarter.
    for (bool mirrored : {false, true}) {
        Canvas a;
        g2::EmfWriter m({0, 0, 64, 48});
        if (mirrored) {
            m.setMapMode(emr::MM_ANISOTROPIC);
            m.setWindowOrg(0, 48);
            m.setWindowExt(64, -48);
            m.setViewportExt(64, 48);
            m.arc(10, 38, 42, 6, 42, 22, 26, 38);
        } else {
            m.arc(10, 10, 42, 42, 42, 26, 26, 10);
        }
        a.play(m.finish(), {0, 0, 64, 48});
        int upperRight = 0, lowerRight = 0, upperLeft = 0;
        for (int y = 8; y < 44; ++y)
            for (int x = 8; x < 44; ++x) {
                if (a.at(x, y) != kPen) continue;
                upperRight += x > 28 && y < 24, lowerRight += x > 28 && y > 28, upperLeft += x < 24 && y < 24;
            }
        EXPECT_GT(upperRight, 10) << mirrored;
        EXPECT_EQ(lowerRight, 0) << mirrored;
        EXPECT_EQ(upperLeft, 0) << mirrored;
    }
}

}  // namespace
