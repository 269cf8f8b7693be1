/*
 * Drives the hooks that give a plain child window a drawn frame and drawn scroll bars, and checks
 * them from outside through hit tests, recorded messages, rectangles and pixels. The base fixture
 * writes pictures in known colours and a Menu.ini naming them, so a pixel's colour tells which
 * picture was drawn there. A test then makes the window, builds a painter from that folder and
 * hands both to init on a CFrame or CScroll. What the hooks pass on or send themselves lands in
 * the list of seen messages. A second fixture starts with a vertical bar already set up, for
 * dragging, held arrows and paging.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "kernel/CachedProfile.h"
#include "platform/fs.h"
#include "ui/FrameHook.h"
#include "ui/ScrollHook.h"
#include "ui/SkinFrameUser.h"
#include "ui/SkinScrollUser.h"

using namespace uitest;

namespace {

constexpr uint32_t kCaption = 0x203040, kLeft = 0x00A000, kRight = 0x0000A0, kBottom = 0xA0A000, kCorner = 0x808080,
                   kCloseUp = 0x10C0C0, kCloseDown = 0xC010C0, kTitleOn = 0xF0F0F0, kTitleOff = 0x606060;
// The top picture's column x has its own colour, so the part shown tells which columns.
uint32_t topColour(int x) { return g2::rgb(x % 256, 40, x / 256 * 100); }

struct Recorded {
    uint32_t msg;
    uintptr_t wParam;
    // The tick at arrival, which lets a test measure how long after a press the first repeat came.
    uint32_t at;
};

class SkinFrameScrollTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // The layout is rewritten for each test under the same path, and the cached reader would
        // otherwise go on answering from the file it read before.
        CachedProfile::instance().clear();
        plat::fs::makeDirs("skin/DAT");
        auto solid = [](const std::string& name, int w, int h, uint32_t c) {
            writeBmp("skin/" + name, w, h, [c](int, int) { return c; });
        };
        solid("cap.bmp", 800, 24, kCaption);
        solid("left.bmp", 4, 600, kLeft);
        solid("right.bmp", 4, 600, kRight);
        // Red starts again after 256 columns, so blue steps by 100 to tell the rounds apart:
        // column 10 has red 10 and blue 0, column 266 has red 10 and blue 100.
        writeBmp("skin/top.bmp", 800, 4, [](int x, int) { return topColour(x); });
        solid("bottom.bmp", 800, 4, kBottom);
        solid("corner.bmp", 4, 4, kCorner);
        solid("closeup.bmp", 16, 16, kCloseUp);
        solid("closedown.bmp", 16, 16, kCloseDown);
        solid("titleon.bmp", 100, 24, kTitleOn);
        solid("titleoff.bmp", 100, 24, kTitleOff);
        // Bands 16 wide, each with its own red: band n has 10 * n + 5. The grip slice starts at x
        // = 224, which is band 14, so its red is 145.
        writeBmp("skin/bars.bmp", 240, 200, [](int x, int) { return g2::rgb(10 * (x / 16) + 5, 100, 50); });
        // Slices are given as left, top, right, bottom with the last two exclusive. The frame
        // section names a close box but no other caption box, which the double-click test relies
        // on.
        writeText("skin/DAT/Menu.ini",
                  "[Frame]\r\nCaptionActive=/cap.bmp\r\nLeftActive=/left.bmp\r\nRightActive=/right.bmp\r\n"
                  "TopActive=/top.bmp\r\nBottomActive=/bottom.bmp\r\nLeftTopActive=/corner.bmp\r\n"
                  "LeftBottomActive=/corner.bmp\r\nRightTopActive=/corner.bmp\r\nRightBottomActive=/corner.bmp\r\n"
                  "CloseActiveUp=/closeup.bmp\r\nCloseActiveDown=/closedown.bmp\r\n"
                  "[TitleTest]\r\nTitleActive=/titleon.bmp\r\nTitleInactive=/titleoff.bmp\r\n"
                  "[Scroll]\r\nhorzShaft=/bars.bmp,0,0,16,16\r\nhorzThumb=/bars.bmp,16,0,32,16\r\n"
                  "leftUp=/bars.bmp,48,0,64,16\r\nrightUp=/bars.bmp,80,0,96,16\r\nvertShaft=/bars.bmp,112,0,128,200\r\n"
                  "vertThumb=/bars.bmp,128,0,144,50\r\nvertThumb1=/bars.bmp,144,0,160,4\r\n"
                  "upUp=/bars.bmp,160,0,176,16\r\nupDown=/bars.bmp,176,0,192,16\r\n"
                  "downUp=/bars.bmp,192,0,208,16\r\ndownDown=/bars.bmp,208,0,224,16\r\ngrip=/bars.bmp,224,0,240,16\r\n");
    }
    void TearDown() override {
        // A test that made no window leaves this null, and one may have destroyed its window
        // itself.
        if (ui::isWindow(win)) ui::destroyWindow(win);
        // The timer is reached through static calls, so a repeat still running after a failed test
        // would carry on into the next one.
        RepeatTimer::stop();
        UiFixture::TearDown();
    }
    // A child window of the top one at (50, 40), w x h, recording what reaches its own procedure.
    void makeWindow(int w = 300, int h = 200) {
        ui::CreateParams p;
        p.style = ui::WS_CHILD | ui::WS_VISIBLE;
        p.rect = {50, 40, 50 + w, 40 + h};
        p.parent = top;
        // Lets the window receive double-click messages, as a second press would otherwise arrive
        // as a plain one.
        p.classStyle = ui::CS_DBLCLKS;
        p.proc = [this](ui::Handle h, uint32_t msg, uintptr_t wp, intptr_t lp) -> intptr_t {
            // Recorded before the callback and the default procedure run, so messages these cause
            // in turn are listed after the one that caused them.
            seen.push_back({msg, wp, plat::time::tickMs()});
            if (onMessage) onMessage(msg, wp);
            // Kept from the default procedure so that the window outlives a close and the test can
            // go on using it.
            if (msg == ui::WM_CLOSE) return 0;
            return ui::defWindowProc(h, msg, wp, lp);
        };
        win = ui::createWindow(p);
        ASSERT_NE(win, nullptr);
    }
    // Both values must match exactly. A scroll message that carries a position in its high word is
    // therefore not found by its bare code; scrolls() with a look at wParam serves for those.
    int count(uint32_t msg, uintptr_t wParam) const {
        int n = 0;
        for (const Recorded& r : seen) n += r.msg == msg && r.wParam == wParam;
        return n;
    }
    std::vector<Recorded> scrolls(uint32_t msg) const {
        std::vector<Recorded> out;
        for (const Recorded& r : seen)
            if (r.msg == msg) out.push_back(r);
        return out;
    }

    ui::Handle win = nullptr;
    std::vector<Recorded> seen;
    // Runs inside the window's procedure, so a test can answer a scroll message by moving the bar
    // before the sender gets control back.
    std::function<void(uint32_t, uintptr_t)> onMessage;
};

// A painter with the skin's pictures but no sizing borders.
class FixedFrame : public SkinFrameUser {
public:
    using SkinFrameUser::SkinFrameUser;
    // The base call comes first, so a style it writes cannot bring the sizing bit back.
    bool getMetrics(FrameMetrics& m) override {
        SkinFrameUser::getMetrics(m);
        m.style &= ~int32_t(ui::WS_THICKFRAME);
        return true;
    }
};

// Packs a point as mouse messages carry it, y in the high word and x in the low. The narrowing to
// 16 bits keeps a negative x from spilling its sign bits into y.
intptr_t at(int x, int y) { return intptr_t((uint32_t(uint16_t(y)) << 16) | uint16_t(x)); }

TEST_F(SkinFrameScrollTest, AFrameShrinksTheClientAreaAndDrawsItsPictures) {
    makeWindow();
    // Declared before the frame in these tests, so it is destroyed after it: the hook is given the
    // painter's address and is gone before the painter is.
    SkinFrameUser painter("skin", &cache);
    painter.loadTitle("skin/DAT/Menu.ini", "TitleTest");
    CFrame frame;
    EXPECT_EQ(frame.init(win, &painter), 1);
    EXPECT_EQ(frame.isCustomized(), 1);
    // Left and right borders of 4 take 300 to 292. Top border 4, caption 24 and bottom border 4
    // take 200 to 168. The client origin moves by the same left and top parts: 50 + 4 and 40 + 4 +
    // 24.
    EXPECT_EQ(ui::getClientRect(win), (ui::Rect{0, 0, 292, 168}));
    EXPECT_EQ(ui::clientToScreen(win, {0, 0}), (ui::Point{54, 68}));
    // Screen = the top window's client here; the window starts at (50, 40).
    EXPECT_EQ(pixel(51, 100), kLeft);
    EXPECT_EQ(pixel(348, 100), kRight);
    EXPECT_EQ(pixel(200, 238), kBottom);
    EXPECT_EQ(pixel(51, 41), kCorner);
    EXPECT_EQ(pixel(200, 50), kCaption);
    EXPECT_EQ(pixel(60, 50), kTitleOff);  // not active yet
    EXPECT_EQ(pixel(340, 50), kCloseUp);
    // Activation alone must redraw the caption: the pixel is read right after the send, with no
    // paint asked for.
    ui::send(win, ui::WM_NCACTIVATE, 1, 0);
    EXPECT_EQ(pixel(60, 50), kTitleOn);
    // The window's text stays: the frame draws a picture, not the text.
    ui::setWindowText(win, "Before");
    // The window was created without a text, so an empty answer shows that the new one never
    // reached it.
    EXPECT_EQ(ui::getWindowText(win), "");
    EXPECT_EQ(ui::getWindowRect(win), (ui::Rect{50, 40, 350, 240}));
}

TEST_F(SkinFrameScrollTest, ANarrowWindowShowsTheRightEndOfTheTopPicture) {
    makeWindow(120, 100);
    SkinFrameUser painter("skin", &cache);
    CFrame frame;
    frame.init(win, &painter);
    // The 800-wide top strip shows its last 120 columns; the corners lie over its ends.
    for (int x : {10, 60, 110}) EXPECT_EQ(pixel(50 + x, 41), topColour(800 - 120 + x)) << x;
}

// The points sit on both sides of the edges. The close box is 16 square inside the right and top
// borders, 330 to 346 by 44 to 60, so (345, 59) is in it while (329, 50) and (345, 60) are
// caption. A corner reaches further along the edges than its 4 x 4 picture: (60, 41) and (51, 60)
// still size diagonally.
TEST_F(SkinFrameScrollTest, TheHitTestFindsTheCloseBoxCaptionAndBorders) {
    makeWindow();
    SkinFrameUser painter("skin", &cache);
    FixedFrame fixed("skin", &cache);
    CFrame frame;
    frame.init(win, &painter);
    const struct {
        int x, y;
        intptr_t hit;
    } cases[] = {
        {330, 50, ui::HTSYSMENU}, {345, 59, ui::HTSYSMENU}, {329, 50, ui::HTCAPTION}, {345, 60, ui::HTCAPTION},
        {100, 50, ui::HTCAPTION}, {51, 45, ui::HTTOPLEFT},  {51, 60, ui::HTTOPLEFT},  {51, 70, ui::HTLEFT},
        {60, 41, ui::HTTOPLEFT},  {80, 41, ui::HTTOP},      {349, 239, ui::HTBOTTOMRIGHT}, {200, 238, ui::HTBOTTOM},
        {200, 150, ui::HTCLIENT},
    };
    for (const auto& c : cases) EXPECT_EQ(ui::send(win, ui::WM_NCHITTEST, 0, at(c.x, c.y)), c.hit) << c.x << "," << c.y;
    // The property holds an untyped pointer, so this cast is right only while the frame hook is
    // the first one on the window, as it is here.
    FrameHook* hook = static_cast<FrameHook*>(ui::getProp(win, WindowHook::kProperty));
    ASSERT_NE(hook, nullptr);
    // The swap happens on the live hook. Without the sizing style the same border points answer as
    // a plain border, which cannot be dragged to size.
    hook->setPainter(&fixed);
    EXPECT_EQ(ui::send(win, ui::WM_NCHITTEST, 0, at(51, 45)), ui::HTBORDER);
    EXPECT_EQ(ui::send(win, ui::WM_NCHITTEST, 0, at(200, 238)), ui::HTBORDER);
}

TEST_F(SkinFrameScrollTest, TheCloseButtonClosesOnlyWhenReleasedOnIt) {
    makeWindow();
    SkinFrameUser painter("skin", &cache);
    CFrame frame;
    frame.init(win, &painter);
    mouse(ui::WM_LBUTTONDOWN, 338, 50);
    // The capture is what brings the moves outside the button back to this window, so that the
    // button can be drawn up again and a release elsewhere is noticed.
    EXPECT_EQ(ui::getCapture(), win);
    EXPECT_EQ(pixel(340, 50), kCloseDown);
    mouse(ui::WM_MOUSEMOVE, 200, 120);  // off: drawn up
    EXPECT_EQ(pixel(340, 50), kCloseUp);
    mouse(ui::WM_MOUSEMOVE, 338, 52);  // back: drawn down
    EXPECT_EQ(pixel(340, 50), kCloseDown);
    mouse(ui::WM_LBUTTONUP, 338, 52);
    EXPECT_EQ(ui::getCapture(), nullptr);
    EXPECT_EQ(pixel(340, 50), kCloseUp);
    EXPECT_EQ(count(ui::WM_SYSCOMMAND, ui::SC_CLOSE), 1);
    EXPECT_EQ(count(ui::WM_CLOSE, 0), 1);  // the platform's answer to SC_CLOSE
    // Released off the button: nothing.
    mouse(ui::WM_LBUTTONDOWN, 338, 50);
    mouse(ui::WM_MOUSEMOVE, 200, 120);
    mouse(ui::WM_LBUTTONUP, 200, 120);
    // The list was not cleared, so 1 is still the command from the first click.
    EXPECT_EQ(count(ui::WM_SYSCOMMAND, ui::SC_CLOSE), 1);
    EXPECT_EQ(pixel(340, 50), kCloseUp);
}

TEST_F(SkinFrameScrollTest, TheCaptionDragsAndTheCornerSizesWithinTheSmallestWidth) {
    makeWindow();
    SkinFrameUser painter("skin", &cache);
    CFrame frame;
    frame.init(win, &painter);
    // The window follows the mouse's distance from the press: 40 right and 10 down.
    mouse(ui::WM_LBUTTONDOWN, 150, 50);
    mouse(ui::WM_MOUSEMOVE, 190, 60);
    mouse(ui::WM_LBUTTONUP, 190, 60);
    EXPECT_EQ(ui::getWindowRect(win), (ui::Rect{90, 50, 390, 250}));
    // The bottom-right corner: grows, then stops at 200 wide and caption plus borders high.
    mouse(ui::WM_LBUTTONDOWN, 389, 249);
    mouse(ui::WM_MOUSEMOVE, 409, 259);
    EXPECT_EQ(ui::getWindowRect(win), (ui::Rect{90, 50, 410, 260}));
    // The mouse asks for a width near 10 and a height near 10. The width is held at 200, so right
    // is 90 + 200 = 290, and the height at 24 + 4 + 4 = 32, so bottom is 50 + 32 = 82. The client
    // area is then 192 wide and 0 high, never negative.
    mouse(ui::WM_MOUSEMOVE, 100, 60);
    mouse(ui::WM_LBUTTONUP, 100, 60);
    EXPECT_EQ(ui::getWindowRect(win), (ui::Rect{90, 50, 290, 82}));
    EXPECT_EQ(ui::getClientRect(win), (ui::Rect{0, 0, 192, 0}));
}

TEST_F(SkinFrameScrollTest, ACaptionDoubleClickWithoutBoxesIsSwallowed) {
    makeWindow();
    SkinFrameUser painter("skin", &cache);
    CFrame frame;
    frame.init(win, &painter);
    // Drops what init sent, so that the count below speaks for the double click alone.
    seen.clear();
    EXPECT_EQ(ui::send(win, ui::WM_NCLBUTTONDBLCLK, uintptr_t(ui::HTCAPTION), at(100, 50)), 0);
    EXPECT_EQ(count(ui::WM_NCLBUTTONDBLCLK, uintptr_t(ui::HTCAPTION)), 0);  // not passed on
    EXPECT_FALSE(ui::isZoomed(win));
    EXPECT_EQ(ui::getWindowRect(win), (ui::Rect{50, 40, 350, 240}));
}

TEST_F(SkinFrameScrollTest, CopiesShareOneHookAndTheLastUnhooks) {
    makeWindow();
    SkinFrameUser painter("skin", &cache);
    {
        CFrame a;
        a.init(win, &painter);
        {
            CFrame b(a);
            CFrame c;
            // Assignment to an empty CFrame must take a share in the hook as the copy constructor
            // does; otherwise the end of this block would release more shares than were taken.
            c = b;
            EXPECT_EQ(c.isCustomized(), 1);
        }
        // Two copies gone, the hook stays.
        EXPECT_NE(ui::getProp(win, WindowHook::kProperty), nullptr);
        EXPECT_EQ(ui::send(win, ui::WM_NCHITTEST, 0, at(338, 50)), ui::HTSYSMENU);
    }
    EXPECT_EQ(ui::getProp(win, WindowHook::kProperty), nullptr);
    // With the hook gone the question goes straight to the window's own procedure, whose default
    // answer knows no close box.
    EXPECT_EQ(ui::send(win, ui::WM_NCHITTEST, 0, at(338, 50)), ui::HTNOWHERE);
}

TEST_F(SkinFrameScrollTest, FrameAndScrollHooksChainOnOneWindowFrameFirst) {
    makeWindow();
    SkinFrameUser painter("skin", &cache);
    SkinScrollUser bars("skin", &cache);
    CFrame frame;
    CScroll scroll;
    frame.init(win, &painter);
    scroll.init(win, &bars);
    ASSERT_EQ(scroll.isCustomized(), 1);
    auto* head = static_cast<WindowHook*>(ui::getProp(win, WindowHook::kProperty));
    ASSERT_NE(head, nullptr);
    // The cast from the untyped property checks nothing, so the kind of the head is asked for
    // separately.
    EXPECT_NE(dynamic_cast<FrameHook*>(head), nullptr);
    EXPECT_EQ(head->next(), scroll.hook());
    // Both shrink the frame's calculation; the window's own procedure hears the rest.
    scroll.showBar(ui::SB_VERT, 1);
    // The frame takes its 8 and 32 first, then the bar takes 16 of the remaining 292 width; the
    // height keeps the frame's 168.
    EXPECT_EQ(ui::getClientRect(win), (ui::Rect{0, 0, 292 - 16, 168}));
    seen.clear();
    ui::send(win, ui::WM_USER + 7, 1, 2);
    EXPECT_EQ(count(ui::WM_USER + 7, 1), 1);
}

TEST_F(SkinFrameScrollTest, TheScrollInterfaceKeepsStateAndFallsThroughUncustomized) {
    makeWindow();
    SkinScrollUser bars("skin", &cache);
    CScroll plain;
    // Without a painter no hook is made, and the calls on this object go to the window's ordinary
    // scroll state.
    plain.init(win, nullptr);
    EXPECT_EQ(plain.isCustomized(), 0);
    ui::ScrollInfo si{ui::SIF_ALL, 0, 100, 30, 90, 0};
    // The highest position leaves a full page in view: 100 - 30 + 1 = 71, so 90 is cut to 71.
    EXPECT_EQ(plain.setInfo(ui::SB_VERT, &si, 0), 71);  // the plain call's own clamp
    CScroll scroll;
    scroll.init(win, &bars);
    EXPECT_EQ(scroll.setInfo(ui::SB_VERT, &si, 1), 71);
    // The range is left out of the mask, so its zeros are ignored and 0..100 stays. With page 0
    // nothing is held back for a page, and 200 is cut to the maximum itself, 100.
    ui::ScrollInfo far{ui::SIF_PAGE | ui::SIF_POS, 0, 0, 0, 200, 0};
    EXPECT_EQ(scroll.setInfo(ui::SB_VERT, &far, 0), 100);
    EXPECT_EQ(scroll.getInfo(ui::SB_VERT, nullptr), 0);
    // Filled with values the bar does not hold, so a field that getInfo failed to write would
    // show.
    ui::ScrollInfo got{ui::SIF_ALL, -1, -1, 9, -1, -1};
    EXPECT_EQ(scroll.getInfo(ui::SB_VERT, &got), 1);
    EXPECT_EQ(got.min, 0);
    EXPECT_EQ(got.max, 100);
    EXPECT_EQ(got.page, 0u);
    EXPECT_EQ(got.pos, 100);
    EXPECT_EQ(scroll.showBar(2, 1), 0);
    // Showing the vertical bar while the horizontal one shows gives both, and recomputes once.
    scroll.showBar(ui::SB_HORZ, 1);
    seen.clear();
    scroll.showBar(ui::SB_VERT, 1);
    // The state reads 3 for both bars, 1 for the vertical alone and -1 for none, so a test against
    // zero would not find the hidden state.
    EXPECT_EQ(scroll.hook()->visible(), 3);
    EXPECT_EQ(count(ui::WM_NCCALCSIZE, 0), 1);
    // Showing a bar that already shows must not recompute the window again.
    scroll.showBar(ui::SB_VERT, 1);
    EXPECT_EQ(count(ui::WM_NCCALCSIZE, 0), 1);
    // Both bars: smaller by each bar's thickness, and the grip fills the corner.
    EXPECT_EQ(ui::getClientRect(win), (ui::Rect{0, 0, 284, 184}));
    // The client area ends at 284 by 184, so (290, 190) lies in the square where the two bars
    // would cross.
    EXPECT_EQ(pixel(50 + 290, 40 + 190), g2::rgb(10 * 14 + 5, 100, 50));
    scroll.showBar(ui::SB_HORZ, 0);
    EXPECT_EQ(scroll.hook()->visible(), 1);
    scroll.showBar(ui::SB_BOTH, 0);
    EXPECT_EQ(scroll.hook()->visible(), -1);
}

class ScrolledWindowTest : public SkinFrameScrollTest {
protected:
    void SetUp() override {
        SkinFrameScrollTest::SetUp();
        makeWindow(216, 200);  // with the vertical bar: client 200 x 200
        painter = std::make_unique<SkinScrollUser>("skin", &cache);
        // The painter must exist before this call and is declared before the scroll member, so it
        // is also destroyed after it.
        scroll.init(win, painter.get());
        scroll.showBar(ui::SB_VERT, 1);
        ui::ScrollInfo si{ui::SIF_ALL, 0, 100, 10, 50, 0};
        scroll.setInfo(ui::SB_VERT, &si, 1);
        // Setting up the bar sent messages of its own, which the tests must not count.
        seen.clear();
    }
    // Screen x of the vertical bar, and y along it.
    static constexpr int kBarX = 50 + 200 + 8;
    static int along(int y) { return 40 + y; }

    std::unique_ptr<SkinScrollUser> painter;
    CScroll scroll;
};

TEST_F(ScrolledWindowTest, TheThumbLiesWhereTheLayoutSaysAndDragsToThePosition) {
    EXPECT_EQ(scroll.hook()->track(1).thumbSize, 16);
    // Two arrows of 16 leave 168 of the 200, and the thumb of 16 leaves 152 to move in. The
    // highest position is 100 - 10 + 1 = 91, so position 50 lies at 152 * 50 / 91 = 83.5, cut to
    // 83.
    EXPECT_EQ(scroll.hook()->track(1).thumbPos, 83);
    // Pressed 5 into the thumb (at 16 + 83), dragged so its start is at 76: 45.
    mouse(ui::WM_LBUTTONDOWN, kBarX, along(16 + 83 + 5));
    mouse(ui::WM_MOUSEMOVE, kBarX, along(16 + 76 + 5));
    auto v = scrolls(ui::WM_VSCROLL);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].wParam, (uintptr_t(50) << 16) | uintptr_t(ui::SB_THUMBTRACK));
    // The way back from pixels to a position: 76 * 91 / 152 = 45.5, cut to 45. The position
    // travels in the high word and the code in the low.
    EXPECT_EQ(v[1].wParam, (uintptr_t(45) << 16) | uintptr_t(ui::SB_THUMBTRACK));
    // More than 30 off the bar: the start position again, the thumb drawn unpressed.
    mouse(ui::WM_MOUSEMOVE, kBarX + 8 + 31, along(16 + 76 + 5));
    v = scrolls(ui::WM_VSCROLL);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[2].wParam, (uintptr_t(50) << 16) | uintptr_t(ui::SB_THUMBTRACK));
    EXPECT_EQ(scroll.hook()->track(1).partState, ScrollHook::NoPart);
    mouse(ui::WM_MOUSEMOVE, kBarX + 8 + 29, along(16 + 76 + 5));
    EXPECT_EQ(scroll.hook()->track(1).partState, ScrollHook::Thumb);
    mouse(ui::WM_LBUTTONUP, kBarX, along(16 + 76 + 5));
    v = scrolls(ui::WM_VSCROLL);
    // Coming back and letting go add just two messages: the dragged position once more, then the
    // end of scrolling.
    ASSERT_EQ(v.size(), 5u);
    EXPECT_EQ(v[3].wParam, (uintptr_t(45) << 16) | uintptr_t(ui::SB_THUMBTRACK));
    EXPECT_EQ(v[4].wParam, uintptr_t(ui::SB_ENDSCROLL));
    EXPECT_EQ(ui::getCapture(), nullptr);
}

TEST_F(ScrolledWindowTest, AHeldArrowRepeatsAfterHalfASecondPausesOffItAndResumes) {
    // Taken before the press, so the measured delay can come out a little long but not too short.
    const uint32_t t0 = plat::time::tickMs();
    mouse(ui::WM_LBUTTONDOWN, kBarX, along(195));
    ASSERT_EQ(scrolls(ui::WM_VSCROLL).size(), 1u);
    EXPECT_EQ(scrolls(ui::WM_VSCROLL)[0].wParam, uintptr_t(ui::SB_LINEDOWN));
    while (plat::time::tickMs() - t0 < 480) pump(10);
    EXPECT_EQ(scrolls(ui::WM_VSCROLL).size(), 1u);
    pump(100);
    const size_t streamed = scrolls(ui::WM_VSCROLL).size();
    EXPECT_GT(streamed, 3u);
    for (const Recorded& r : scrolls(ui::WM_VSCROLL)) EXPECT_EQ(r.wParam, uintptr_t(ui::SB_LINEDOWN));
    // Entry 0 is the step sent by the press itself; entry 1 is the first repeat, due half a second
    // later.
    EXPECT_GE(scrolls(ui::WM_VSCROLL)[1].at - t0, 500u);
    // Off the arrow: no more, the arrow drawn up.
    mouse(ui::WM_MOUSEMOVE, kBarX, along(100));
    const size_t paused = scrolls(ui::WM_VSCROLL).size();
    pump(100);
    EXPECT_EQ(scrolls(ui::WM_VSCROLL).size(), paused);
    EXPECT_EQ(scroll.hook()->track(1).partState, ScrollHook::NoPart);
    // Back: at once.
    mouse(ui::WM_MOUSEMOVE, kBarX, along(195));
    // Far shorter than the first delay, so a message within it shows that the repeats resume
    // without waiting half a second again.
    pump(20);
    EXPECT_GT(scrolls(ui::WM_VSCROLL).size(), paused);
    mouse(ui::WM_LBUTTONUP, kBarX, along(195));
    EXPECT_EQ(scrolls(ui::WM_VSCROLL).back().wParam, uintptr_t(ui::SB_ENDSCROLL));
    EXPECT_FALSE(RepeatTimer::isRunning());
}

TEST_F(ScrolledWindowTest, PagingStopsWhenTheThumbReachesTheCursor) {
    // The window pages as a window with standard bars does: ten a step.
    onMessage = [this](uint32_t msg, uintptr_t wp) {
        // The position may fill the high word, so the code is compared by the low word alone.
        if (msg != ui::WM_VSCROLL || (wp & 0xFFFF) != uintptr_t(ui::SB_PAGEDOWN)) return;
        ui::ScrollInfo si{ui::SIF_POS, 0, 0, 0, 0, 0};
        scroll.getInfo(ui::SB_VERT, &si);
        // Changing the position from inside the message is what moves the thumb towards the
        // cursor. Without it the thumb would stay at 83 and the paging would have no reason to
        // stop.
        si.pos += 10;
        scroll.setInfo(ui::SB_VERT, &si, 1);
    };
    mouse(ui::WM_LBUTTONDOWN, kBarX, along(170));
    // Long enough for the first delay and many repeats, so a count of four means that paging
    // stopped and not that time ran out.
    pump(1000);
    // 60, 70 and 80 leave the thumb above the cursor; at 90 it lies under it (166..182).
    EXPECT_EQ(count(ui::WM_VSCROLL, uintptr_t(ui::SB_PAGEDOWN)), 4);
    ui::ScrollInfo si{ui::SIF_POS, 0, 0, 0, 0, 0};
    scroll.getInfo(ui::SB_VERT, &si);
    EXPECT_EQ(si.pos, 90);
    mouse(ui::WM_LBUTTONUP, kBarX, along(170));
    // The end is reported on release even though the repeats had already stopped.
    EXPECT_EQ(count(ui::WM_VSCROLL, uintptr_t(ui::SB_ENDSCROLL)), 1);
}

}  // namespace
