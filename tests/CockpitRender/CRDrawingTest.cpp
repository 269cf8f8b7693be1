/*
 * Tests the cockpit's drawing helpers and mouse areas for exact results: rotated texture corners,
 * sprites that put the background back, click areas, and a canvas that uploads what changed. The
 * sprite and canvas tests put a DirectDraw device into the static CRUtils::directDraw, draw
 * through the classes under test, then lock a surface and compare raw pixels. Because that device
 * is shared state, surfaces have to go first and the device last when a test ends. The mouse tests
 * create no device; they move the pointer and look at the current area, the cursor kind and a
 * callback's counter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "CockpitRender/CR2DBackRotate.h"
#include "CockpitRender/CRAnimation.h"
#include "CockpitRender/CRCanvas.h"
#include "CockpitRender/CRMouse.h"
#include "CockpitRender/CRSurfaceRegistry.h"
#include "CockpitRender/CRUtils.h"
#include "platform/video/surf.h"

namespace surf = plat::surf;

namespace {

TEST(CRRotate, TextureCornersTurnWithTheAngle) {
    struct Row {
        float angle;
        float uv[8];
    };
    // Each row holds four (u, v) pairs in corner order. A quarter turn gives every corner the pair
    // its successor had at angle zero: the first goes from (0, 0) to (1, 0), and the last wraps
    // round to (0, 0). The comparison needs a tolerance because the sine and cosine of a float pi
    // / 2 are not exactly 1 and 0.
    const Row rows[] = {{0.0f, {0, 0, 1, 0, 1, 1, 0, 1}}, {float(M_PI / 2), {1, 0, 1, 1, 0, 1, 0, 0}}};
    for (const Row& r : rows) {
        float out[8];
        CR2DBackRotate::textureCorners(64, 64, 1, 1, r.angle, 128, 128, CRRectF{-64, -64, 64, 64}, out);
        for (int i = 0; i < 8; ++i) EXPECT_NEAR(out[i], r.uv[i], 1e-5) << r.angle << " " << i;
    }
    // A failed load must leave the object in a state where draw() reports false, so a caller that
    // ignores load() still gets an answer.
    CR2DBackRotate picture;
    EXPECT_FALSE(picture.load("/nonexistent/adi.bmp"));
    EXPECT_FALSE(picture.draw(CRRect{0, 0, 10, 10}, 5, 5, 0, 0, 1, 1, 0, 0xFFFFFFFF));
}

struct Sprites : ::testing::Test {
    std::shared_ptr<surf::Surface> target;
    void SetUp() override {
        int32_t r;
        CRUtils::directDraw = surf::DirectDraw::create(nullptr, r);
        ASSERT_TRUE(CRUtils::directDraw);
        CRUtils::createSurfaceRegistry();
        CRUtils::screenWidth = 64, CRUtils::screenHeight = 64;
        // Comes last because make() needs the device and the surface registry set up above.
        target = make(64, 64, 0x1111);
    }
    void TearDown() override {
        // The reverse of SetUp: the fixture's own reference, then the registered surfaces, then
        // the device they were created from.
        target.reset();
        CRUtils::releaseAllSurfaces();
        CRUtils::directDraw.reset();
        // The screen size is static and outlives the fixture, so the tests that follow find 640 x
        // 480 and not 64 x 64.
        CRUtils::screenWidth = 640, CRUtils::screenHeight = 480;
    }
    std::shared_ptr<surf::Surface> make(int w, int h, uint32_t fill) {
        auto s = CRUtils::createOffscreenSurface(w, h, 0xFFFF00u, true);
        // Null rectangles fill the whole surface, and the fill is a raw pixel value, which is why
        // at() can compare it without converting colours.
        s->blt(nullptr, nullptr, nullptr, surf::DDBLT_COLORFILL, fill);
        return s;
    }
    // The raw value, whatever the display's depth.
    static uint32_t at(surf::Surface& s, int x, int y) {
        surf::LockInfo li;
        s.lock(li, surf::DDLOCK_WAIT | surf::DDLOCK_READONLY);
        const int bytes = s.desc().format.bits / 8;
        uint32_t v = 0;
        // Copies only as many bytes as one pixel has; v starts at zero, so a 16-bit pixel leaves
        // the upper half clear. At 32 bits the top byte is masked off below. A fill such as 0x2222
        // therefore reads back the same at either depth.
        std::memcpy(&v, li.pixels + y * li.pitch + x * bytes, size_t(bytes));
        s.unlock();
        return bytes == 4 ? v & 0xFFFFFF : v;
    }
};

TEST_F(Sprites, SetupRefusesTooManyFramesAndASecondSetup) {
    CRAnimation::SurfacePtr frames[5] = {make(4, 4, 1), make(4, 4, 2), make(4, 4, 3), make(4, 4, 4), make(4, 4, 5)};
    CRAnimation a;
    EXPECT_FALSE(a.setup(4, 4, 5, frames, make(4, 4, 0), make(4, 4, 0), false));
    EXPECT_FALSE(a.setup(4, 4, 2, frames, nullptr, make(4, 4, 0), false));
    // With both setups refused the sprite holds no frames, and update() must return 0 without
    // drawing.
    EXPECT_EQ(a.update(0, 0, target.get(), 0, false), 0);
    EXPECT_TRUE(a.setup(4, 4, 2, frames, make(4, 4, 0), make(4, 4, 0), false));
    // A sprite that is already set up refuses new surfaces until release() has been called; after
    // that even a different frame count is accepted.
    EXPECT_FALSE(a.setup(4, 4, 2, frames, make(4, 4, 0), make(4, 4, 0), false));
    a.release();
    EXPECT_TRUE(a.setup(4, 4, 1, frames, make(4, 4, 0), make(4, 4, 0), false));
}

TEST_F(Sprites, MovingRestoresTheBackgroundAndAboveTheClipRowNothingIsSaved) {
    CRAnimation::SurfacePtr frames[1] = {make(4, 4, 0x2222)};
    // 0x7777 differs from both the target's fill and the frame's, so anything saved into these
    // buffers can be told apart from their first content.
    auto a = make(4, 4, 0x7777), b = make(4, 4, 0x7777);
    CRAnimation sprite;
    ASSERT_TRUE(sprite.setup(4, 4, 1, frames, a, b, false));
    sprite.placeAt(10, 10, target.get());
    sprite.update(20, 20, target.get(), 0, false);
    // The 4 x 4 sprite at (20, 20) covers 20 to 23 on both axes, so (21, 21) lies inside it now
    // and outside it once it has moved to x = 30.
    EXPECT_EQ(at(*target, 21, 21), 0x2222);
    sprite.update(30, 20, target.get(), 0, false);
    EXPECT_EQ(at(*target, 21, 21), 0x1111);  // the background is back
    EXPECT_EQ(at(*target, 31, 21), 0x2222);

    // Above the clip row the 3D view repaints: drawn, nothing saved.
    CRAnimation high;
    auto ha = make(4, 4, 0x7777), hb = make(4, 4, 0x7777);
    ASSERT_TRUE(high.setup(4, 4, 1, frames, ha, hb, true));
    target->blt(nullptr, nullptr, nullptr, surf::DDBLT_COLORFILL, 0x3333);
    high.placeAt(2, 2, target.get());
    // Refilled after placeAt(), so the final check on the buffers covers just what the updates
    // write.
    ha->blt(nullptr, nullptr, nullptr, surf::DDBLT_COLORFILL, 0x7777);
    hb->blt(nullptr, nullptr, nullptr, surf::DDBLT_COLORFILL, 0x7777);
    // Both buffers are checked after several updates, so a save into either of them would show.
    // The sprite's rows 2 to 5 all lie above the clip row 40.
    for (int frame = 0; frame < 3; ++frame) {
        high.update(2, 2, target.get(), 40, false);
        EXPECT_EQ(at(*target, 3, 3), 0x2222);
    }
    EXPECT_EQ(at(*ha, 1, 1), 0x7777);
    EXPECT_EQ(at(*hb, 1, 1), 0x7777);
}

// The areas take a plain function pointer, so the callback has no object to write to and keeps its
// record in statics. These persist between tests; reset count before relying on it.
struct Clicks {
    static inline int count = 0;
    static inline int32_t lastValue = 0;
    static void hit(int, intptr_t, int32_t value) { ++count, lastValue = value; }
};

TEST(CRMouseAreas, HitTestingCurrentAreaAndLocking) {
    CRMouse mouse;
    // Before load() a move is refused.
    EXPECT_FALSE(mouse.mouseMove(1, 1));
    mouse.load(std::string(), false);
    EXPECT_EQ(mouse.cursorKind(), CRMouse::kNormal);
    // Of the last two numbers the first is the value handed to the callback and the second the
    // cursor kind: a click in the second area reports 2, and hovering over the first gives cursor
    // 2.
    ClickArea first{10, 10, 50, 50, &Clicks::hit, 0, 1, 2, {}};
    ClickArea second{30, 30, 80, 80, &Clicks::hit, 0, 2, 8, {}};
    first.setHelpId("IDHelpMFD");
    ASSERT_TRUE(mouse.addArea(&first));
    ASSERT_TRUE(mouse.addArea(&second));
    // The same area cannot be registered twice.
    EXPECT_FALSE(mouse.addArea(&first));

    mouse.mouseMove(40, 40);  // both contain it: the first registered wins
    EXPECT_EQ(mouse.currentArea(), &first);
    EXPECT_EQ(mouse.cursorKind(), 2);
    EXPECT_STREQ(mouse.helpId(), "IDHelpMFD");
    // Areas are half open: the first one takes x from 10 to 49. At (50, 20) the second does not
    // help either, since it starts at y = 30.
    mouse.mouseMove(50, 20);  // the right edge is outside
    EXPECT_EQ(mouse.currentArea(), nullptr);
    EXPECT_EQ(mouse.cursorKind(), CRMouse::kNormal);
    mouse.mouseMove(60, 80);  // the bottom edge too
    EXPECT_EQ(mouse.currentArea(), nullptr);
    mouse.mouseMove(60, 79);
    EXPECT_EQ(mouse.currentArea(), &second);
    Clicks::count = 0;
    mouse.click();
    EXPECT_EQ(Clicks::count, 1);
    EXPECT_EQ(Clicks::lastValue, 2);

    // The area under the cursor goes: no current area, the click does nothing.
    EXPECT_TRUE(mouse.removeArea(&second));
    EXPECT_EQ(mouse.currentArea(), nullptr);
    mouse.click();
    EXPECT_EQ(Clicks::count, 1);
    EXPECT_STREQ(mouse.helpId(), "");

    // Locked, the cursor stays as it is wherever the mouse goes.
    mouse.mouseMove(20, 20);
    EXPECT_EQ(mouse.cursorKind(), 2);
    // Locking puts the normal cursor back at once, without waiting for a move, although the
    // pointer is still over the first area. After unlocking, the test moves the mouse before it
    // expects the area's cursor again.
    mouse.setLocked(true);
    EXPECT_EQ(mouse.cursorKind(), CRMouse::kNormal);
    mouse.mouseMove(21, 21);
    EXPECT_EQ(mouse.cursorKind(), CRMouse::kNormal);
    mouse.setLocked(false);
    mouse.mouseMove(22, 22);
    EXPECT_EQ(mouse.cursorKind(), 2);

    mouse.unload();
    EXPECT_EQ(mouse.areaCount(), 0u);
}

TEST(CRMouseAreas, AreasBeyondTheLimitAreDropped) {
    CRMouse mouse;
    mouse.load(std::string(), false);
    // Areas are registered by address, so the vector gets its full size up front; growing it later
    // would move the elements and leave the mouse with dangling pointers.
    std::vector<ClickArea> areas(CRMouse::kMaxAreas + 1);
    for (size_t i = 0; i < CRMouse::kMaxAreas; ++i) ASSERT_TRUE(mouse.addArea(&areas[i]));
    EXPECT_FALSE(mouse.addArea(&areas.back()));
    EXPECT_EQ(mouse.areaCount(), CRMouse::kMaxAreas);
}

// The drawing sheet works only where rows hold drawing, now or last frame: after every frame
// each sheet pixel is the bitmap's, whatever moved, shrank or went, a blit of the surface pass
// is gone the frame after, and a band goes to the device again only when its rows changed.
TEST(CRCanvasFrames, TheSheetIsTheBitmapAfterEveryFrameAndOnlyChangedBandsUpload) {
    int32_t r;
    CRUtils::directDraw = surf::DirectDraw::create(nullptr, r);
    ASSERT_TRUE(CRUtils::directDraw);
    {
        // The inner block destroys the canvas, and with it its surface, before the device is reset
        // at the end of the test.
        CRCanvas canvas;
        ASSERT_TRUE(canvas.create(48, 40));  // bands of rows 0-31 and 32-39
        // Compares each 32-bit sheet pixel with the bitmap's three bytes, the first byte lowest.
        // The whole value counts, so the sheet's top byte must be zero as well. Every way out
        // after a successful lock unlocks first, or the next frame could not use the surface.
        auto sheetIsBitmap = [&] {
            surf::LockInfo li;
            if (canvas.surface()->lock(li, surf::DDLOCK_READONLY) != surf::DD_OK) return testing::AssertionFailure() << "lock";
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 48; ++x) {
                    const uint8_t* b = canvas.bitmap()->row(y) + x * 3;
                    uint32_t v;
                    std::memcpy(&v, li.pixels + y * li.pitch + x * 4, 4);
                    const uint32_t want = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16;
                    if (v != want) {
                        canvas.surface()->unlock();
                        return testing::AssertionFailure() << "at " << x << "," << y << ": " << v << " not " << want;
                    }
                }
            canvas.surface()->unlock();
            return testing::AssertionSuccess();
        };
        const plat::gfx2d::Brush red{0x0000FF}, blue{0xFF0000};
        // Uploads count the bands whose rows differ from the frame before. In the third frame the
        // fill in rows 3 to 5 gives way to one in row 3, and rows 35 and 36 are new, so both bands
        // go up: 2. In the next the first band shrinks and the second is emptied: 2 again.
        struct Frame {
            std::vector<std::pair<plat::ui::Rect, plat::gfx2d::Brush>> fills;
            bool blit;  // the surface pass fills rows 10-12 of the sheet
            int uploads;
        } frames[] = {
            {{{{5, 3, 11, 6}, red}}, false, 1},
            {{{{5, 3, 11, 6}, red}}, false, 0},                          // the same again
            {{{{40, 3, 46, 4}, blue}, {{2, 35, 9, 37}, red}}, false, 2},  // moved, and a second band
            {{{{41, 3, 44, 4}, blue}}, false, 2},                         // shrank, the second band emptied
            {{}, false, 1},
            {{}, true, 1},
            {{}, false, 1},  // the blit is gone
            {{}, false, 0},
        };
        for (size_t i = 0; i < std::size(frames); ++i) {
            SCOPED_TRACE(testing::Message() << "frame " << i);
            // Frames without fills still run begin() and toSurface(), since that is how the
            // previous frame's drawing gets erased.
            plat::gfx2d::DC* dc = canvas.begin();
            ASSERT_TRUE(dc);
            for (const auto& [rect, brush] : frames[i].fills) dc->fillRect(rect, brush);
            ASSERT_TRUE(canvas.toSurface());
            EXPECT_TRUE(sheetIsBitmap());
            if (frames[i].blit) {
                const plat::ui::Rect rows{0, 10, 48, 13};
                ASSERT_EQ(canvas.surface()->blt(&rows, nullptr, nullptr, surf::DDBLT_COLORFILL, 0x00FF00), surf::DD_OK);
                // The blit went straight to the surface, past the bitmap, so the canvas is told
                // which rows to upload now and to restore next frame. The range is half open: 10,
                // 11 and 12.
                canvas.touchRows(10, 13);
            }
            canvas.draw(nullptr);
            EXPECT_EQ(canvas.uploads(), frames[i].uploads);
        }
    }
    CRUtils::directDraw.reset();
}


}  // namespace
