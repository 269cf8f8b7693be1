// The demo screen on the null host, compared pixel for pixel with its golden pictures: at
// rest, button 2 hot with its tooltip, the list at top 5 with item 9 selected, tab 2.
// VEXA_UPDATE_GOLDENS=1 writes the goldens afresh (then look at them).
#include <gtest/gtest.h>
#include "tests/support/GoldenPicture.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "ToolkitScreen.h"
#include "platform/time.h"
#include "platform/video/png.h"
#include "platform/video/profile.h"
#include "ui/SkinListBox.h"
#include "ui/SkinPropertyTab.h"

namespace ui = plat::ui;
namespace g2 = plat::gfx2d;

namespace {

// Each test brings a freshly built demo screen into one state, by messages or by calls on its
// controls, and compares the composed window with a named golden. The clock is virtual and moves
// only in pump, so timed effects such as the tooltip come out the same on each run.
class UiGoldenTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::profile::set(plat::profile::Profile::Test);
        plat::time::useVirtualClock(true);
        ui::forgetCursorPos();
        // Both layouts must be generated before screen.build, which is given the folder they are
        // written to.
        ASSERT_EQ(std::system(VEXA_UIGEN " " VEXA_SOURCE_DIR "/data/ui/Toolkit.ui Resource/Menu >/dev/null"), 0);
        ASSERT_EQ(std::system(VEXA_UIGEN " " VEXA_SOURCE_DIR "/data/ui/Menu.ui Resource/Menu >/dev/null"), 0);
        ASSERT_TRUE(screen.build("Resource/Menu", nullptr));
        drain();
    }
    void TearDown() override { plat::time::useVirtualClock(false); }
    static void drain() {
        ui::Message m;
        while (ui::peek(m)) ui::dispatch(m);
    }
    // Steps of 10 ms with a drain after each let work that falls due midway run at its own time.
    // The span rounds up: 650 takes 65 steps, 655 would take 66.
    static void pump(uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += 10) {
            plat::time::advanceVirtualMs(10);
            drain();
        }
    }
    void mouseMove(int x, int y) {
        // y goes in the high word and x in the low: (180, 35) gives 0x002300B4. Neither is masked,
        // so both must lie in 0 to 65535.
        ui::dispatch(ui::Message{screen.top(), ui::WM_MOUSEMOVE, 0, intptr_t((uint32_t(y) << 16) | uint32_t(x)), 0, {}});
        drain();
    }
    void compare(const std::string& name) {
        expectGoldenPicture(g2::composeWindow(screen.top()), VEXA_TEST_DATA "/ui/golden", name);
    }
    ToolkitScreen screen;
};

TEST_F(UiGoldenTest, TheDemoAtRest) { compare("demo_rest"); }

TEST_F(UiGoldenTest, ButtonTwoHotWithItsTooltip) {
    mouseMove(180, 35);
    pump(650);
    compare("button2_tip");
}

TEST_F(UiGoldenTest, TheListAtTopFiveWithItemNineSelected) {
    SkinListBox* list = screen.control<SkinListBox>(15);
    ASSERT_NE(list, nullptr);
    list->setCurSel(9);
    // The selection alone scrolls the list: with top 5, item 9 is the fifth row shown.
    EXPECT_EQ(list->getTopIndex(), 5);
    drain();
    compare("list_top5");
}

TEST_F(UiGoldenTest, TabTwo) {
    SkinPropertyTab* tabs = screen.control<SkinPropertyTab>(17);
    ASSERT_NE(tabs, nullptr);
    // Tabs count from 0, so index 1 is the second tab.
    ASSERT_TRUE(tabs->setCurTab(1, false));
    compare("tab2");
}

}  // namespace
