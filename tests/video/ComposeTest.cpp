// The GDI picture of a window tree and its presentation by the message loop.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/time.h"
#include "platform/video/gfx2d.h"
#include "platform/video/profile.h"
#include "platform/video/ui.h"

namespace ui = plat::ui;
namespace g2 = plat::gfx2d;

namespace {

// A host that shows pictures by keeping them.
class PictureHost : public ui::Host {
public:
    // One presented picture. The pixels are a copy, so tests can look at them after the call that
    // delivered them has returned.
    struct Shown {
        ui::Handle window;
        int width, height;
        std::vector<uint32_t> pixels;
    };
    bool createNative(ui::Handle, const std::string&, const ui::Rect&, uint32_t, bool) override { return true; }
    void destroyNative(ui::Handle) override {}
    void updateNative(ui::Handle, const ui::Rect&, uint32_t, bool) override {}
    void poll() override {}
    ui::Point screenSize() override { return {1024, 768}; }
    int desktopDepth() override { return 32; }
    bool showMessageBox(const std::string&, const std::string&, uint32_t, int&) override { return false; }
    void* nativeWindow(ui::Handle) override { return nullptr; }
    const char* name() const override { return "pictures"; }
    bool showsImages() const override { return true; }
    // Rows are packed without padding, so width * height values are the whole picture and pixel
    // (x, y) is at y * width + x.
    bool presentImage(ui::Handle w, const uint32_t* xrgb, int width, int height) override {
        shown->push_back({w, width, height, std::vector<uint32_t>(xrgb, xrgb + size_t(width) * height)});
        return true;
    }
    // Points to the fixture's vector, because the toolkit owns the host once it is set. It must be
    // filled in before the first picture is presented.
    std::vector<Shown>* shown = nullptr;
};

// Keeps the handles that make creates and the pictures the host receives. Tests draw straight into
// the windows and then either compose the tree themselves or let the message loop present it.
class ComposeTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::profile::set(plat::profile::Profile::Test);
        plat::time::useVirtualClock(true);
        auto h = std::make_unique<PictureHost>();
        h->shown = &shown;
        ui::setHost(std::move(h));
    }
    void TearDown() override {
        // Newest first, so children go before their parents. The host is replaced only afterwards
        // and so is still there while the windows are destroyed.
        for (auto it = windows.rbegin(); it != windows.rend(); ++it) ui::destroyWindow(*it);
        ui::setHost(nullptr);
        plat::time::useVirtualClock(false);
    }
    ui::Handle make(uint32_t style, ui::Rect rect, ui::Handle parent = nullptr) {
        ui::CreateParams p;
        p.style = style | ui::WS_VISIBLE;
        p.rect = rect;
        p.parent = parent;
        windows.push_back(ui::createWindow(p));
        return windows.back();
    }
    // Draws at once, without a WM_PAINT, so a window has content exactly when a test has painted
    // it.
    static void paint(ui::Handle w, g2::Colour c) {
        auto dc = g2::getWindowDC(w);
        const ui::Rect r = ui::getClientRect(w);
        dc->fillRect(r, g2::Brush{c});
    }
    std::vector<ui::Handle> windows;
    std::vector<PictureHost::Shown> shown;
};

constexpr g2::Colour kRed = g2::rgb(200, 0, 0), kBlue = g2::rgb(0, 0, 200), kGreen = g2::rgb(0, 200, 0),
                     kYellow = g2::rgb(200, 200, 0);

}  // namespace

TEST_F(ComposeTest, ChildrenLieOverTheirParentsClippedAndInOrder) {
    ui::Handle top = make(ui::WS_POPUP, {100, 100, 200, 180});
    ui::Handle a = make(ui::WS_CHILD, {10, 10, 40, 30}, top);
    ui::Handle hidden = make(ui::WS_CHILD, {0, 0, 100, 80}, top);
    // Relative to a, so in top it covers (25, 15) to (45, 35). Since a ends at (40, 30), only the
    // part up to there may show: (39, 16) is yellow and (41, 16) is red.
    ui::Handle inner = make(ui::WS_CHILD, {15, 5, 35, 25}, a);  // reaches out of a
    ui::Handle blank = make(ui::WS_CHILD, {60, 10, 90, 30}, top);  // never drawn into
    ui::Handle over = make(ui::WS_CHILD, {35, 25, 70, 60}, top);   // a later sibling, over a
    paint(top, kRed);
    paint(a, kBlue);
    paint(hidden, kGreen);
    // Hidden only after it was painted, so it has green content that covers all of top and lies
    // over a. Composing it by mistake would turn (0, 0) and (10, 10) green.
    ui::show(hidden, ui::SW_HIDE);
    paint(inner, kYellow);
    paint(over, kGreen);
    (void)blank;
    g2::BitmapPtr b = g2::composeWindow(top);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->width(), 100);
    ASSERT_EQ(b->height(), 80);
    const struct {
        int x, y;
        g2::Colour c;
    } cases[] = {
        {0, 0, kRed},      {10, 10, kBlue},   {24, 14, kBlue},
        {26, 16, kYellow}, {39, 16, kYellow}, {41, 16, kRed},  // inner, clipped to a
        {36, 26, kGreen},                                      // over, a later sibling of a
        {60, 10, kRed},    {89, 29, kRed},    {99, 79, kRed},  // the blank child shows top
    };
    for (const auto& c : cases) EXPECT_EQ(b->colourAt(c.x, c.y), c.c) << c.x << "," << c.y;
    EXPECT_EQ(g2::composeWindow(nullptr), nullptr);
}

TEST_F(ComposeTest, TheLoopPresentsChangesWhileNoDeviceCoversTheWindow) {
    ui::Handle top = make(ui::WS_POPUP, {0, 0, 40, 30});
    ui::Handle box = make(ui::WS_CHILD, {10, 10, 20, 20}, top);
    paint(top, kRed);
    paint(box, kBlue);
    ui::Message m;
    plat::time::sleepMs(20);
    // Called for the presentation pass it makes, not for a message, so its result is ignored. The
    // 20 ms before it exceed the 15 ms spacing between presentations.
    ui::peek(m);
    // Two painted windows make one picture, that of the top-level window with its child composed
    // in.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].window, top);
    EXPECT_EQ(shown[0].width, 40);
    // Presented pixels are 0x00RRGGBB, while g2 colours are 0x00BBGGRR: red 200 is 0xC80000 here
    // but 0x0000C8 as kRed.
    EXPECT_EQ(shown[0].pixels[0], 0xC80000u);
    // Row 15, column 15, which lies inside box (10 to 20 both ways).
    EXPECT_EQ(shown[0].pixels[size_t(15) * 40 + 15], 0x0000C8u);
    // Nothing changed: nothing shown again.
    plat::time::sleepMs(20);
    ui::peek(m);
    EXPECT_EQ(shown.size(), 1u);
    // A device presenting into the window covers it; the flip to GDI shows the drawing again.
    ui::setGdiShown(box, false);
    // Switched off through the child and read through top: the state belongs to the whole window
    // tree.
    EXPECT_FALSE(ui::gdiShown(top));
    // A real change while covered. It must not be presented now, yet must be in the picture shown
    // after the flip.
    ui::show(box, ui::SW_HIDE);
    plat::time::sleepMs(20);
    ui::peek(m);
    EXPECT_EQ(shown.size(), 1u);
    ui::setGdiShown(top, true);
    plat::time::sleepMs(20);
    ui::peek(m);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].pixels[size_t(15) * 40 + 15], 0xC80000u);  // the hidden box is gone
    // Changes closer together than 15 ms show once, at the next pass after that.
    paint(top, kGreen);
    // No time has passed since the last presentation, so this pass and the next hold the changes
    // back.
    ui::peek(m);
    paint(top, kBlue);
    ui::peek(m);
    EXPECT_EQ(shown.size(), 2u);
    plat::time::sleepMs(20);
    ui::peek(m);
    ASSERT_EQ(shown.size(), 3u);
    // Only the last colour arrives; the green between was never presented.
    EXPECT_EQ(shown[2].pixels[0], 0x0000C8u);
}
