// The toolkit's demo on a real X display: skins made by uigen, the demo started as a program of
// its own, the mouse moved by xdotool, its notification lines and screenshots read back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string run(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    // How many pixels of the rectangle have the colour.
    int count(int x0, int y0, int x1, int y1, int r, int g, int b) const {
        int n = 0;
        for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(width, x1); ++x) {
                const unsigned char* p = rgb.data() + (size_t(y) * size_t(width) + size_t(x)) * 3;
                n += p[0] == r && p[1] == g && p[2] == b;
            }
        return n;
    }
    bool sameArea(const Picture& o, int x0, int y0, int x1, int y1) const {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                for (int c = 0; c < 3; ++c)
                    if (rgb[(size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(c)] !=
                        o.rgb[(size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(c)])
                        return false;
        return true;
    }
};

// A binary PPM as import writes it.
Picture readPpm(const std::string& path) {
    Picture p;
    const std::string s = slurp(path);
    std::istringstream in(s);
    std::string magic;
    int maxv = 0;
    in >> magic >> p.width >> p.height >> maxv;
    in.get();
    if (magic != "P6" || maxv != 255) return Picture{};
    const size_t at = size_t(in.tellg());
    p.rgb.assign(s.begin() + long(at), s.end());
    if (p.rgb.size() < size_t(p.width) * size_t(p.height) * 3) return Picture{};
    return p;
}

class UiDemoXvfbTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v xdotool >/dev/null 2>&1 && command -v import >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "no xdotool or import";
        ASSERT_EQ(std::system(VEXA_UIGEN " " VEXA_SOURCE_DIR "/data/ui/Toolkit.ui Resource/Menu >/dev/null"), 0);
        ASSERT_EQ(std::system(VEXA_UIGEN " " VEXA_SOURCE_DIR "/data/ui/Menu.ui Resource/Menu >/dev/null"), 0);
        pid = run("sh -c '" VEXA_UIDEMO " > demo.out 2>&1 & echo $!'");
        ASSERT_FALSE(pid.empty());
        ASSERT_TRUE(waitFor("ready")) << slurp("demo.out");
        window = run("xdotool search --sync --name 'VEXA toolkit demo' | head -1");
        ASSERT_FALSE(window.empty());
        xdo("windowfocus --sync " + window + " mousemove --window " + window + " 790 590");
        settle(300);
    }
    void TearDown() override {
        if (!pid.empty()) std::system(("kill " + pid + " 2>/dev/null").c_str());
    }
    static void settle(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    void xdo(const std::string& commands) { ASSERT_EQ(std::system(("xdotool " + commands).c_str()), 0); }
    void move(int x, int y) { xdo("mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y)); }
    bool waitFor(const std::string& text, int ms = 10000) {
        for (int t = 0; t < ms; t += 50) {
            if (slurp("demo.out").find(text) != std::string::npos) return true;
            settle(50);
        }
        return false;
    }
    Picture shot(const std::string& name) {
        // The screen, not the window: SDL's window may be one of several X windows of that name.
        // Without a window manager the demo lies at the screen's corner.
        run("import -depth 8 -window root -crop 800x600+0+0 +repage " + name + ".ppm");
        return readPpm(name + ".ppm");
    }
    std::vector<std::string> lines(const std::string& prefix) const {
        std::vector<std::string> out;
        std::istringstream in(slurp("demo.out"));
        for (std::string l; std::getline(in, l);)
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }
    std::string pid, window;
};

TEST_F(UiDemoXvfbTest, TheSkinnedPanelHighlightsTipsClicksAndScrolls) {
    // Resting on button 2 shows its tooltip (the tip colour 255,255,192 under the cursor); the
    // screen is looked at until it shows, as a loaded machine presents late.
    move(180, 35);
    settle(700);
    Picture tip = shot("tip");
    ASSERT_EQ(tip.width, 800);
    for (int i = 0; i < 20 && tip.count(170, 40, 400, 90, 255, 255, 192) <= 100; ++i) {
        settle(250);
        tip = shot("tip");
    }
    EXPECT_GT(tip.count(170, 40, 400, 90, 255, 255, 192), 100);

    // The check button (control 12): pushed, checked, clicked.
    move(430, 115);
    settle(300);
    xdo("click 1");
    ASSERT_TRUE(waitFor("notify 1325 id=12 code=7"));
    std::vector<int> check;
    for (const std::string& l : lines("notify 1325 id=12 "))
        check.push_back(std::atoi(l.c_str() + l.find("code=") + 5));
    const std::vector<int> wanted{3, 4, 8, 7};
    std::vector<int> got;
    for (int c : check)
        if (c != 0 && c != 1 && c != 2) got.push_back(c);
    EXPECT_EQ(got, wanted);

    // The slider dragged to the right end stops at the available 60.
    move(30, 170);
    xdo("mousedown 1");
    move(300, 170);
    move(420, 170);
    xdo("mouseup 1");
    settle(300);
    const auto slider = lines("notify 1335 id=14 ");
    ASSERT_FALSE(slider.empty());
    EXPECT_NE(slider.back().find("value=60"), std::string::npos) << slider.back();

    // Holding the list's second arrow for 1.2 s moves its rows.
    const Picture before = shot("list0");
    move(252, 312);
    xdo("mousedown 1");
    settle(1200);
    xdo("mouseup 1");
    move(790, 590);
    settle(300);
    Picture after = shot("list1");
    for (int i = 0; i < 20 && before.sameArea(after, 30, 210, 230, 310); ++i) {
        settle(250);
        after = shot("list1");
    }
    EXPECT_FALSE(before.sameArea(after, 30, 210, 230, 310));

    // Tab 3 notifies 1334 with 2 << 16.
    move(270, 355);
    xdo("click 1");
    EXPECT_TRUE(waitFor("notify 1334 id=17 code=0 value=2"));

    // The static picture dragged 40 px to the right.
    move(680, 460);
    xdo("mousedown 1");
    move(700, 460);
    move(720, 460);
    xdo("mouseup 1");
    move(790, 590);
    Picture moved = shot("picture");
    for (int i = 0; i < 20 && moved.count(741, 425, 780, 495, 70, 70, 90) <= 100; ++i) {
        settle(250);
        moved = shot("picture");
    }
    EXPECT_GT(moved.count(741, 425, 780, 495, 70, 70, 90), 100);
}

// The border colour of the menu skin's active frame.
constexpr int kBorder[3] = {144, 176, 207};

TEST_F(UiDemoXvfbTest, TheSkinsComboEditFrameAndScrollBars) {
    // The combo's button opens the list under it (the edit part takes clicks on the text); its
    // sixth row (index 5) is picked.
    move(790, 162);
    xdo("click 1");
    settle(400);
    move(650, 174 + 5 * 20 + 10);
    settle(200);
    xdo("click 1");
    ASSERT_TRUE(waitFor("notify 1328 ")) << slurp("demo.out");
    EXPECT_FALSE(lines("notify 1327 id=20 code=1 value=5").empty()) << slurp("demo.out");
    EXPECT_FALSE(lines("notify 1328 id=20 code=1 value=5").empty()) << slurp("demo.out");

    // A name typed and committed with Return.
    move(700, 202);
    xdo("click 1");
    settle(200);
    xdo("type --delay 30 'Viper 1'");
    xdo("key Return");
    EXPECT_TRUE(waitFor("notify 1329 id=21 code=0")) << slurp("demo.out");

    // The framed window's caption dragged 40 px: its left border follows.
    move(150, 415);
    xdo("mousedown 1");
    move(170, 415);
    move(190, 415);
    xdo("mouseup 1");
    move(790, 590);
    Picture moved = shot("framed_moved");
    for (int i = 0; i < 20 && moved.count(60, 480, 64, 520, kBorder[0], kBorder[1], kBorder[2]) < 60; ++i) {
        settle(250);
        moved = shot("framed_moved");
    }
    EXPECT_GE(moved.count(60, 480, 64, 520, kBorder[0], kBorder[1], kBorder[2]), 60);
    EXPECT_LT(moved.count(20, 480, 24, 520, kBorder[0], kBorder[1], kBorder[2]), 10);

    // Its bottom-right corner: 40 wider, then dragged far left it stops at 200 wide.
    move(328, 588);
    xdo("mousedown 1");
    move(348, 588);
    move(368, 588);
    xdo("mouseup 1");
    ASSERT_TRUE(waitFor("framed 302 158")) << slurp("demo.out");
    move(368, 588);
    xdo("mousedown 1");
    move(200, 588);
    move(40, 588);
    xdo("mouseup 1");
    ASSERT_TRUE(waitFor("framed 192 158")) << slurp("demo.out");
    for (const std::string& l : lines("framed ")) EXPECT_GE(std::atoi(l.c_str() + 7), 192) << l;

    // The close box now ends 4 in from x 260.
    move(248, 412);
    xdo("click 1");
    EXPECT_TRUE(waitFor("WM_SYSCOMMAND F060")) << slurp("demo.out");

    // The scrolled window's (380, 420 to 600, 590) down arrow held 1.2 s: one line step at once, a stream from 0.5 s,
    // the end of the scroll on release.
    move(592, 566);
    xdo("mousedown 1");
    settle(300);
    const size_t early = lines("WM_VSCROLL 1 ").size();
    settle(900);
    xdo("mouseup 1");
    ASSERT_TRUE(waitFor("WM_VSCROLL 8 ")) << slurp("demo.out");
    EXPECT_EQ(early, 1u);
    EXPECT_GT(lines("WM_VSCROLL 1 ").size(), 5u);
    const auto all = lines("WM_VSCROLL ");
    EXPECT_EQ(all.back().rfind("WM_VSCROLL 8 ", 0), 0u) << all.back();
    move(790, 590);
    shot("skins_done");
}

}  // namespace
