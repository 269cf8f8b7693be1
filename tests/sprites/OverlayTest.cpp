// Screen overlays on the recording device: rectangles, the G-load tunnel and red veil over
// time, and grey pictures of the back buffer.
#include <cmath>
#include <cstring>

#include "Projects/Objects/OBJECTSLAYER/CLOverlay.h"
#include "SpriteTestSupport.h"
#include "platform/video/recording.h"
#include "platform/video/surf.h"

class OverlayTest : public SpriteFixture {
protected:
    void SetUp() override {
        SpriteFixture::SetUp();
        ASSERT_TRUE(start());
        // Overlay state advances by this step on each call, so 30 calls make one second.
        CLDevice::frameSeconds = 1.0f / 30.0f;
        plat::d3d::keepRecordedVertices(true);
        plat::d3d::clearRecorded();
    }
    void TearDown() override {
        // Keeping vertices is a setting of the recording device, not of the fixture, so it is
        // switched off again for the tests that follow.
        plat::d3d::keepRecordedVertices(false);
        SpriteFixture::TearDown();
    }
    // Blackout and redout build up inside this object from call to call; each test gets a new
    // fixture and so starts from a rested state.
    CLOverlay overlay;
};

TEST_F(OverlayTest, AConstantTenGDarkensIntoATunnelAfterTenSecondsAndBlackAfterFifteen) {
    // −1 means not reached yet. If a stage never comes, the value stays −1 and the time checks
    // below fail.
    float tunnel = -1, black = -1;
    for (int frame = 1; frame <= 30 * 20 && black < 0; ++frame) {
        plat::d3d::clearRecorded();
        const bool drew = overlay.updateGVision(10.0f, true);
        const auto& d = plat::d3d::recordedDraws();
        const float t = frame / 30.0f;
        if (drew && tunnel < 0) {
            tunnel = t;
            // A black rectangle, then rings of 48 vertices closing in from the screen's edge.
            ASSERT_GE(d.size(), 2u);
            EXPECT_EQ(d[0][0].diffuse & 0x00FFFFFFu, 0u);
            EXPECT_EQ(d[1].size(), 48u);
        }
        // Full black is one opaque rectangle with no rings left. This also ends the loop, at about
        // frame 452 of at most 600.
        if (drew && d.size() == 1 && (d[0][0].diffuse >> 24) == 255) black = t;
    }
    EXPECT_NEAR(tunnel, 10.0f, 0.1f);
    EXPECT_NEAR(black, 15.07f, 0.1f);
    // 22.6 after 15.07 s is an average gain of about 1.5 per second at this load.
    EXPECT_NEAR(overlay.blackout(), 22.6f, 0.1f);
    // Without drawing the state still builds up; −9999 clears it at once.
    EXPECT_FALSE(overlay.updateGVision(10.0f, false));
    EXPECT_GT(overlay.blackout(), 22.6f);
    EXPECT_FALSE(overlay.updateGVision(-9999.0f, true));
    EXPECT_EQ(overlay.blackout(), 0.0f);
    EXPECT_EQ(overlay.redout(), 0.0f);
}

TEST_F(OverlayTest, NegativeLoadDrawsARedVeilThatDeepensToOpaque) {
    float veil = 0;
    int last = 0;
    for (int frame = 1; frame <= 60; ++frame) {
        plat::d3d::clearRecorded();
        if (overlay.updateGVision(-10.0f, true)) {
            const uint32_t c = plat::d3d::recordedDraws()[0][0].diffuse;
            EXPECT_EQ(c & 0x00FFFFFFu, 0x7F0000u);
            // Redout runs negative, so zero can mark that no veil has been seen; this keeps the
            // level at which the veil first appears, close to −1.
            if (veil == 0) veil = overlay.redout();
            last = int(c >> 24);
        }
    }
    EXPECT_NEAR(veil, -1.008f, 0.06f);
    // Held at −3, less the recovery of one frame.
    EXPECT_NEAR(overlay.redout(), -3.0f, 0.01f);
    EXPECT_GE(last, 253);
}

TEST_F(OverlayTest, RectanglesAreDrawnEvenWhenClearAndTheBackBufferTurnsGrey) {
    const int r[4] = {10, 20, 30, 40};
    ASSERT_TRUE(overlay.drawRectangle(r, 1, 2, 3, 0, true));
    ASSERT_EQ(plat::d3d::recordedDraws().size(), 1u);
    // The rectangle is given as left, top, right, bottom, and vertex 2 is its bottom right corner.
    EXPECT_EQ(plat::d3d::recordedDraws()[0][2].x, 30.0f);
    EXPECT_EQ(plat::d3d::recordedDraws()[0][2].y, 40.0f);
    EXPECT_EQ(plat::d3d::recordedDraws()[0][0].diffuse, 0x00010203u);

    std::shared_ptr<plat::surf::Surface> back = CLDevice::renderTarget();
    ASSERT_TRUE(back);
    const plat::surf::PixelFormat f = back->desc().format;
    plat::surf::LockInfo li;
    // Writes the raw pixel at (5, 5), inside the area converted below. Only the format's own byte
    // count is copied, the low bytes of v. The surface is unlocked again before the overlay works
    // on it. A failed assertion leaves just this lambda, not the test.
    auto put = [&](uint32_t v) {
        ASSERT_EQ(back->lock(li, plat::surf::DDLOCK_WAIT), plat::surf::DD_OK);
        std::memcpy(li.pixels + 5 * li.pitch + 5 * (f.bits / 8), &v, size_t(f.bits / 8));
        back->unlock();
    };
    auto get = [&] {
        uint32_t v = 0;
        back->lock(li, plat::surf::DDLOCK_WAIT | plat::surf::DDLOCK_READONLY);
        std::memcpy(&v, li.pixels + 5 * li.pitch + 5 * (f.bits / 8), size_t(f.bits / 8));
        back->unlock();
        return v;
    };
    const int all[4] = {0, 0, 16, 16};
    struct Case {
        uint32_t in;
        bool invert;
        uint32_t out;
    };
    // Grey is the average of the channels, cut to a whole number. In 16 bits, red 31, green 31 of
    // 31 and blue 0 give 62 / 3 = 20, and inverted 31 − 20 = 11. In 32 bits, 30, 60 and 90 give
    // 59, just under the plain average of 60, and inverted 255 − 59 = 196, or 0xC4; the top byte
    // stays 0xFF.
    std::vector<Case> cases;
    // Six green bits mean 62 stands for 31 on the five-bit scale, and a grey of 20 is written back
    // to green as 40, hence 20 × 64.
    if (f.bits == 16 && f.gMask == 0x7E0)
        cases = {{31u << 11 | 62u << 5, false, 20u * 2048 + 20 * 64 + 20}, {31u << 11 | 62u << 5, true, 11u * 2048 + 11 * 64 + 11},
                 {0u, false, 0u}, {1u, false, 0u}};  // black stays black
    else if (f.bits == 16)
        cases = {{31u << 10 | 31u << 5, false, 20u * 1024 + 20 * 32 + 20}, {31u << 10 | 31u << 5, true, 11u * 1024 + 11 * 32 + 11},
                 {0u, false, 0u}, {1u, false, 0u}};
    else
        cases = {{0xFF1E3C5Au, false, 0xFF3B3B3Bu}, {0xFF1E3C5Au, true, 0xFFC4C4C4u}};
    for (const Case& c : cases) {
        // The conversion overwrites the back buffer in place, so each case has to write its pixel
        // afresh.
        put(c.in);
        ASSERT_TRUE(overlay.makeMonochrome(all, c.invert));
        EXPECT_EQ(get(), c.out) << f.bits << " bits, invert " << c.invert;
    }
}
