// The start-up movies on a real window: "vexa" alone shows the logo movie, a key skips to the
// intro movie, a second key skips that too, and the shell opens.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "WveWriter.h"
#include "app/CMainWindow.h"
#include "app/CSimApp.h"
#include "platform/log.h"
#include "platform/time.h"
#include "platform/video/gfx2d.h"
#include "platform/video/png.h"
#include "platform/video/ui.h"
#include "tests/support/RunTreeCopy.h"

namespace ui = plat::ui;
namespace gfx2d = plat::gfx2d;
namespace fs = std::filesystem;

namespace {

void save(const gfx2d::Bitmap& b, const std::string& path) {
    std::vector<uint32_t> rgb;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const uint32_t c = b.colourAt(x, y);
            rgb.push_back((c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF));
        }
    plat::png::write(path, b.width(), b.height(), rgb);
}

// Mean red, green and blue of a picture.
std::array<double, 3> mean(const gfx2d::Bitmap& b) {
    std::array<double, 3> m{};
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const uint32_t c = b.colourAt(x, y);
            m[0] += c & 0xFF, m[1] += c >> 8 & 0xFF, m[2] += c >> 16 & 0xFF;
        }
    for (double& v : m) v /= double(b.width()) * b.height();
    return m;
}

// The generated movie's frame in colours, averaged the same way.
std::array<double, 3> frameMean(int frame) {
    wvegen::SampleMovie sm;
    const wvegen::PaletteImage img = wvegen::sampleFrame(sm, frame);
    const std::vector<uint8_t> pal = wvegen::samplePalette();
    std::array<double, 3> m{};
    for (uint8_t p : img.pels)
        for (int c = 0; c < 3; ++c) m[size_t(c)] += pal[3 * p + size_t(c)];
    for (double& v : m) v /= double(img.pels.size());
    return m;
}

}  // namespace

TEST(MovieFlight, TheStartUpMoviesPlayAndAKeySkipsEach) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
    const std::string root = prepareRun({}, IntroMovies::Keep);
    std::vector<std::string> lines;
    std::atomic<int> playing{0};
    uint32_t startedAt = 0;
    plat::log::setCapture([&](plat::log::Level, const std::string& text) {
        lines.push_back(text);
        if (text.find("movie: playing") != std::string::npos) {
            ++playing;
            startedAt = plat::time::tickMs();
        }
    });
    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    gfx2d::BitmapPtr shot;
    int keysSent = 0;
    bool gaveUp = false, closing = false;
    const uint32_t start = plat::time::tickMs();
    // The movies play inside the window's creation; a thread timer their frame loop dispatches
    // takes the picture 1 s into the logo movie and sends the keys.
    uintptr_t timer = ui::setThreadTimer(50, [&](uintptr_t) {
        if (!theMainWindow) return;
        const ui::Handle main = static_cast<ui::Handle>(theMainWindow->handle());
        const uint32_t now = plat::time::tickMs();
        if (playing == 1 && keysSent == 0 && now - startedAt >= 1000) {
            shot = gfx2d::composeWindow(main);
            const std::string cmd = "xdotool search --sync --name \"" + std::string(CMainWindow::kTitle) +
                                    "\" windowfocus --sync key space >/dev/null 2>&1 &";
            if (std::system(cmd.c_str()) == 0) ++keysSent;
        } else if (playing == 2 && keysSent == 1 && now - startedAt >= 500) {
            const std::string cmd = "xdotool search --sync --name \"" + std::string(CMainWindow::kTitle) +
                                    "\" windowfocus --sync key space >/dev/null 2>&1 &";
            if (std::system(cmd.c_str()) == 0) ++keysSent;
        }
    });
    const int code = ui::run([&](int count) {
        const bool more = app.OnIdle(count);
        if (!theMainWindow) return false;
        const ui::Handle main = static_cast<ui::Handle>(theMainWindow->handle());
        // Back in the program's own loop after the movies: the shell is open.
        if (!closing && keysSent == 2 && plat::time::tickMs() - startedAt > 1500) {
            closing = true;
            ui::post(main, CMainWindow::kDestroyRequestMessage, 0, 0);
        }
        if (!gaveUp && plat::time::tickMs() - start > 60000) {
            gaveUp = true;
            ui::post(main, CMainWindow::kDestroyRequestMessage, 0, 0);
        }
        return more;
    });
    ui::killTimer(nullptr, timer);
    app.ExitInstance();
    plat::log::setCapture({});
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(gaveUp);
    auto said = [&](const std::string& text) {
        for (const std::string& l : lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    };
    for (const std::string& l : lines)
        if (l.find("ovie") != std::string::npos) std::printf("log: %s\n", l.c_str());
    EXPECT_TRUE(said("movie: playing Tolan.wve"));
    EXPECT_TRUE(said("movie: Tolan.wve stopped by key"));
    EXPECT_TRUE(said("movie: playing intro.wve"));
    EXPECT_TRUE(said("movie: intro.wve stopped by key"));
    EXPECT_TRUE(said("music: theme 0 Gen.wav"));  // the shell's music after the movies
    ASSERT_TRUE(shot);
    save(*shot, root + "/movie_1s.png");
    std::printf("the picture 1 s into the logo movie: %s/movie_1s.png\n", root.c_str());
    // About frame 15 of the square over the gradient; the mean colour is that of the frames
    // around it.
    const std::array<double, 3> got = mean(*shot), want = frameMean(15);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[size_t(c)], want[size_t(c)], 8.0) << "channel " << c;
}
