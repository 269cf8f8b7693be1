// The shell's pictures on the null host, compared pixel for pixel with their goldens: the
// banner of the single missions, the menu popup, the fly-now dialog at 50 %, the chat window
// with three lines and the pilot panel. VEXA_UPDATE_GOLDENS=1 writes them afresh (then look).
#include <cstdlib>

#include "ShellTestSupport.h"
#include "platform/fs.h"
#include "platform/video/png.h"

using namespace shelltest;

namespace {

// The background: a 24-bit 800 x 600 picture in bands, so that what lies over it shows.
void writeBackground(const std::string& path) {
    const int w = 800, h = 600, stride = w * 3;
    std::string f(size_t(54 + stride * h), '\0');
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) f[at + size_t(i)] = char(uint8_t(v >> (8 * i)));
    };
    f[0] = 'B', f[1] = 'M';
    put32(2, uint32_t(f.size())), put32(10, 54), put32(14, 40), put32(18, w), put32(22, h);
    f[26] = 1, f[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            char* p = f.data() + 54 + size_t(h - 1 - y) * size_t(stride) + size_t(x) * 3;
            p[0] = char(80 + y / 8), p[1] = char(40 + (y / 40) * 6), p[2] = char(20);
        }
    ASSERT_TRUE(plat::fs::writeFileAtomic(path, f));
}

class ShellGoldenTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        plat::fs::makeDirs("Menu/Bmp");
        plat::fs::makeDirs("Menu/Txt");
        writeBackground("Menu/Bmp/Back0.bmp");
        writeText("Menu/Txt/tips.trx", "1\r\nKeep your speed up in the turn: an aircraft that slows below its corner speed "
                                       "turns worse, not better.\r\n");
    }
    void compare(const std::string& name) {
        drain();
        const g2::BitmapPtr b = g2::composeWindow(main);
        ASSERT_NE(b, nullptr);
        std::vector<uint32_t> actual(size_t(b->width()) * size_t(b->height()));
        for (int y = 0; y < b->height(); ++y)
            for (int x = 0; x < b->width(); ++x) {
                const uint32_t c = b->colourAt(x, y);
                actual[size_t(y) * size_t(b->width()) + size_t(x)] = (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
            }
        const std::string golden = std::string(VEXA_TEST_DATA) + "/shell/golden/" + name + ".png";
        if (std::getenv("VEXA_UPDATE_GOLDENS")) {
            plat::fs::makeDirs(std::string(VEXA_TEST_DATA) + "/shell/golden");
            ASSERT_TRUE(plat::png::write(golden, b->width(), b->height(), actual));
            return;
        }
        int w = 0, h = 0;
        std::vector<uint32_t> want;
        ASSERT_TRUE(plat::png::read(golden, w, h, want)) << golden;
        ASSERT_EQ(w, b->width());
        ASSERT_EQ(h, b->height());
        size_t off = 0;
        for (size_t i = 0; i < actual.size(); ++i) off += (actual[i] & 0xFFFFFF) != (want[i] & 0xFFFFFF);
        if (off) {
            plat::png::write(name + ".actual.png", w, h, actual);
            ADD_FAILURE() << name << ": " << off << " pixels differ; see " << name << ".actual.png";
        }
    }
};

TEST_F(ShellGoldenTest, TheBannerOfTheSingleMissions) {
    open(8);
    compare("banner_single");
}

TEST_F(ShellGoldenTest, TheMenuPopup) {
    open(8);
    shell->navigation().opener().setCheck(1, true);
    drain();
    // Resting on the missions entry opens its group.
    ui::send(shell->navigation().window(), 1325, 0, intptr_t(shell->navigation().startButton(1).window()));
    compare("menu_popup");
}

TEST_F(ShellGoldenTest, TheFlyNowDialogAtHalf) {
    open(8);
    shell->onLoadProgress(50);
    compare("flynow_half");
}

TEST_F(ShellGoldenTest, TheChatWithThreeLines) {
    services.multiplayer = true;
    services.lines = {"Austin: on my way", "Buick: two bandits north", "Corvette: copy"};
    services.chatText = "roger";
    open(26);
    ASSERT_TRUE(shell->showChatWnd());
    compare("chat_three_lines");
}

TEST_F(ShellGoldenTest, ThePilotPanel) {
    services.pilot = ShellPilot{"Demo", "Capt", 1250, "", ""};
    open(8);
    shell->pilotWnd().show();
    compare("pilot_panel");
}

}  // namespace
