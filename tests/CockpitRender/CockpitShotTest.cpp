// The cockpit tool over the noon scene under Mesa's software rasteriser: the panel straight
// ahead and looking 0.2 rad right (the panel shifted left), against goldens. Only what the
// cockpit covers is compared, so the sky and terrain above may change without touching these.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "../renderer/GoldenPicture.h"
#include "platform/video/png.h"

namespace {

std::string run(const std::string& args, const std::string& picture) {
    const std::string log = picture + ".log";
    const std::string cmd = std::string(VEXA_COCKPITSHOT) + " " + VEXA_RUN_DIR + " " + VEXA_SOURCE_DIR +
                            "/data/scenes/noon.scene " + args + " " + picture + " > " + log + " 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream in(log);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void compareCockpit(const std::string& name, const std::string& args, int visibleRight) {
    const std::string picture = "/tmp/vexa_cockpitshot_" + std::to_string(::getpid()) + "_" + name + ".png";
    const std::string out = run(args, picture);
    EXPECT_NE(out.find("cockpit panel: 2 pages, top 300"), std::string::npos) << out;
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    ASSERT_TRUE(plat::png::read(picture, w, h, px)) << out;
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 480);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (y < 300 || x >= visibleRight) px[size_t(y) * w + x] = 0;
    expectMatchesGolden(std::string(VEXA_SOURCE_DIR) + "/tests/data/CockpitRender/" + name + ".png",
                        picture + ".actual.png", w, h, px);
    std::remove(picture.c_str());
    std::remove((picture + ".log").c_str());
}

TEST(CockpitShot, PanelStraightAhead) { compareCockpit("panel_ahead", "", 640); }

TEST(CockpitShot, PanelShiftsLeftLookingRight) { compareCockpit("panel_right", "--azimuth 0.2", 640 - 82); }

// The whole cockpit from a display-data fixture in each layout. Above the panel only the HUD's
// green counts (the scene there may change); the panel, the pages and the full-screen view are
// compared whole.
std::string compareHud(const std::string& name, int mode, int panelTop, const std::string& extra = "", int width = 640,
                       int height = 480) {
    const std::string picture = "/tmp/vexa_cockpitshot_" + std::to_string(::getpid()) + "_" + name + ".png";
    const std::string out = run("--data " + std::string(VEXA_SOURCE_DIR) + "/tests/data/CockpitRender/nav.cdd --mode " +
                                    std::to_string(mode) + extra +
                                    (width != 640 || height != 480 ? " --size " + std::to_string(width) + "x" + std::to_string(height) : ""),
                                picture);
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    EXPECT_TRUE(plat::png::read(picture, w, h, px)) << out;
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    if (w != width || h != height) return out;
    int green = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t& p = px[size_t(y) * w + x];
            const bool hud = std::abs(int(p >> 16 & 0xFF)) <= 3 && std::abs(int(p >> 8 & 0xFF) - 0x88) <= 3 &&
                             std::abs(int(p & 0xFF)) <= 3;
            green += hud;
            if (y < panelTop) p = hud ? 0x008800u : 0u;
        }
    if (mode != 13) {
        EXPECT_GT(green, 150) << name;
    }
    expectMatchesGolden(std::string(VEXA_SOURCE_DIR) + "/tests/data/CockpitRender/" + name + ".png",
                        picture + ".actual.png", w, h, px);
    std::remove(picture.c_str());
    std::remove((picture + ".log").c_str());
    return out;
}

TEST(CockpitShot, HudInThePanelView) { compareHud("hud_mode1", 1, 300); }
TEST(CockpitShot, HudWithCornerPages) { compareHud("hud_mode5", 5, 480); }
TEST(CockpitShot, WideHudWithCornerPages) { compareHud("hud_mode7", 7, 480); }
TEST(CockpitShot, FullScreenPage) { compareHud("hud_mode13", 13, 0); }
TEST(CockpitShot, OutsideViewStatusTexts) { compareHud("hud_outside", 0, 480); }

// On a larger screen each display's texts are drawn once, at the display's size (the textures'
// own texts, fitted to 128 pixels and stretched, stood beside them).
TEST(CockpitShot, PanelViewAt800By600DrawsEachTextOnce) { compareHud("hud_mode1_800", 1, 375, "", 800, 600); }

// The 3D cockpit asked for in the panel view: the model round the eye fills the lower third
// with its panel, screens and counters, and the HUD stands on its glass, not at the centre.
TEST(CockpitShot, Cockpit3DView) {
    const std::string out = compareHud("cockpit3d_mode1", 1, 330, " --cockpit3d");
    EXPECT_NE(out.find("3d cockpit drawn"), std::string::npos) << out;
}

}  // namespace
