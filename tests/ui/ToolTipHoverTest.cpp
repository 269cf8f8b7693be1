/*
 * Checks tooltips and hover tracking on two buttons that share an edge. Mouse messages and cursor
 * moves go in, pumping lets time pass, and the tests look at button states, at tip visibility, at
 * pixels and at the messages the parent recorded. The hover tracker has to be installed for the
 * duration of a test, because it starts the tips, tells windows that the mouse has left and
 * notices when it leaves the program altogether.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "ui/SkinButton.h"
#include "ui/ToolTipWnd.h"

using namespace uitest;

namespace {

class ToolTipHoverTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        writeBmp("face.bmp", 20, 10, [](int, int) { return g2::rgb(200, 0, 0); });
        // A covers x 10 to 30 and B 30 to 50, and A alone names a tip. TipA gives no face colour,
        // so the default can be checked.
        writeText("tips.ini",
                  "[A]\r\nrect=10,10,30,20\r\nbmpUp=face.bmp\r\nbmpHiLiUp=face.bmp\r\ntip=TipA\r\n"
                  "[B]\r\nrect=30,10,50,20\r\nbmpUp=face.bmp\r\nbmpHiLiUp=face.bmp\r\n"
                  "[TipA]\r\nfont=Courier,40\r\ntext=Fly now\r\ntextColor=0,0,128\r\n"
                  "[Long]\r\ntext=A rather long text that cannot stay on one line of two hundred pixels at all\r\n"
                  "color=10,20,30\r\n");
        HoverTracker::instance().install();
    }
    void TearDown() override {
        // The tracker is one shared object, so it is taken out again, and before the windows it
        // may refer to are torn down.
        HoverTracker::instance().remove();
        UiFixture::TearDown();
    }
    // Picks the recorded notes of one message, in the order they came.
    std::vector<Note> to(uint32_t msg) const {
        std::vector<Note> out;
        for (const Note& n : notes)
            if (n.msg == msg) out.push_back(n);
        return out;
    }
};

TEST_F(ToolTipHoverTest, TheStyleSetsTextAndColoursAndIgnoresTheFont) {
    ToolTipWnd t;
    t.loadStyle("tips.ini", "TipA");
    ASSERT_TRUE(t.text());
    EXPECT_EQ(*t.text(), "Fly now");
    EXPECT_EQ(t.textColor(), g2::rgb(0, 0, 128));
    EXPECT_EQ(t.color(), ToolTipWnd::kDefaultColor);
    ToolTipWnd none;
    // A tip that has no text refuses to show.
    EXPECT_FALSE(none.show(top, nullptr));
}

TEST_F(ToolTipHoverTest, ALongTextWrapsAt200AndTheTipStaysOnTheScreen) {
    ToolTipWnd t;
    t.loadStyle("tips.ini", "Long");
    ui::setCursorPos({100, 100});
    ASSERT_TRUE(t.show(top, nullptr));
    // Showing a tip that is already open returns false.
    EXPECT_FALSE(t.show(top, nullptr));
    const ui::Rect r = ui::getWindowRect(t.window());
    EXPECT_GT(r.width(), 150);
    EXPECT_LE(r.width(), ToolTipWnd::kWrapWidth + 10);
    // Two or more lines of the fallback font, 4 higher than the text.
    const auto font = g2::Font::create(-11, 400, false, "MS Sans Serif");
    // The remainder 0 means the height is a whole number of text lines plus 4.
    EXPECT_EQ((r.height() - 4) % font->height(), 0);
    EXPECT_GE((r.height() - 4) / font->height(), 2);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 100 + ui::cursorHeight() / 2);
    // Its border is black and its face the style's colour, over the parent's picture.
    EXPECT_EQ(pixel(r.left, r.top + 1), 0u);
    EXPECT_EQ(pixel(r.left + 2, r.bottom - 2), g2::rgb(10, 20, 30));
    t.hide();
    // Near the right edge it moves left; near the bottom it opens above the cursor.
    const ui::Point screen = ui::screenSize();
    ui::setCursorPos({screen.x - 5, screen.y - 5});
    ASSERT_TRUE(t.show(top, nullptr));
    const ui::Rect e = ui::getWindowRect(t.window());
    EXPECT_EQ(e.right, screen.x);
    // Opening upwards puts the tip's bottom at the cursor's row, while the right edge is held at
    // the screen's.
    EXPECT_EQ(e.bottom, screen.y - 5);
    // Taking the text away also closes an open tip.
    t.setText(nullptr);
    EXPECT_FALSE(t.shown());
}

TEST_F(ToolTipHoverTest, TheTipShowsAfterRestingAndAClickHidesItUntilTheNextRest) {
    SkinButton a;
    ASSERT_TRUE(a.create(top, 1, &cache, "", "tips.ini", "A"));
    mouse(ui::WM_MOUSEMOVE, 15, 15);
    // 590 ms is still too short and 610 ms is enough, which brackets the delay.
    pump(590);
    EXPECT_FALSE(a.toolTip().shown());
    pump(20);
    EXPECT_TRUE(a.toolTip().shown());
    mouse(ui::WM_LBUTTONDOWN, 15, 15);
    EXPECT_FALSE(a.toolTip().shown());
    mouse(ui::WM_LBUTTONUP, 15, 15);
    // Resting on after the click does not bring the tip back; the one-pixel move below starts a
    // new rest.
    pump(1000);
    EXPECT_FALSE(a.toolTip().shown());
    mouse(ui::WM_MOUSEMOVE, 16, 15);
    pump(610);
    EXPECT_TRUE(a.toolTip().shown());
    // Without a feedback service no tooltip shows.
    a.showToolTip(false);
    // The setter is static, so it applies to all controls, not just to this button.
    SkinControl::setFeedback(nullptr);
    a.showToolTip(true);
    EXPECT_FALSE(a.toolTip().shown());
}

TEST_F(ToolTipHoverTest, MovingToTheNeighbourTellsTheFirstAndItsParents) {
    SkinButton a, b;
    ASSERT_TRUE(a.create(top, 1, &cache, "", "tips.ini", "A"));
    ASSERT_TRUE(b.create(top, 2, &cache, "", "tips.ini", "B"));
    mouse(ui::WM_MOUSEMOVE, 15, 15);
    // Drops what entering a produced, so the crossing to b is judged alone.
    notes.clear();
    mouse(ui::WM_MOUSEMOVE, 35, 15);
    // a left its highlight (1375 → code 2 from a), the parent heard 1376 naming a.
    ASSERT_EQ(to(skin::kMouseLeftDescendant).size(), 1u);
    EXPECT_EQ(ui::Handle(to(skin::kMouseLeftDescendant)[0].wParam), a.window());
    bool aEnded = false;
    // The message may come from either button; lParam names the sender, so a's note has to be
    // searched for.
    for (const Note& n : to(skin::kButtonNotify))
        if (ui::Handle(n.lParam) == a.window() && n.wParam == skin::kHighlightEnded) aEnded = true;
    EXPECT_TRUE(aEnded);
    EXPECT_EQ(b.state(), SkinButton::Hot);
}

TEST_F(ToolTipHoverTest, LeavingTheProgramsWindowIsNoticedWithin50ms) {
    SkinButton a;
    ASSERT_TRUE(a.create(top, 1, &cache, "", "tips.ini", "A"));
    mouse(ui::WM_MOUSEMOVE, 15, 15);
    EXPECT_EQ(a.state(), SkinButton::Hot);
    ui::setCursorPos({900, 700});  // another program's window: no message comes
    // With no message to react to, the tracker must look at the cursor itself; 60 ms covers one 50
    // ms interval.
    pump(60);
    EXPECT_EQ(a.state(), SkinButton::Normal);
    EXPECT_EQ(HoverTracker::instance().lastWindow(), nullptr);
}

TEST_F(ToolTipHoverTest, HidingATipOverASiblingRepaintsTheSibling) {
    SkinButton a, b;
    ASSERT_TRUE(a.create(top, 1, &cache, "", "tips.ini", "A"));
    ASSERT_TRUE(b.create(top, 2, &cache, "", "tips.ini", "B"));
    ui::setCursorPos({32, 2});  // the tip opens over b
    // Shows the tip at once, without a hover wait.
    a.showToolTip(true);
    ASSERT_TRUE(a.toolTip().shown());
    // The point lies inside b, whose face is plain red, so another colour proves that the tip
    // covers it.
    EXPECT_NE(pixel(40, 18), g2::rgb(200, 0, 0));
    // Something drew over b meanwhile; the hide repaints it.
    g2::getWindowDC(b.window())->fillRect({0, 0, 20, 10}, g2::Brush{g2::rgb(0, 0, 255)});
    a.showToolTip(false);
    // Red instead of blue means b painted itself anew.
    EXPECT_EQ(pixel(40, 18), g2::rgb(200, 0, 0));
}

}  // namespace
