// Leaving with credits on a real window: the shell opens on the main theme, message 1366 shows
// the credits, the text scrolls up over a changing slide show, and a key ends them and the
// program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CMainWindow.h"
#include "app/CSimApp.h"
#include "app/CreditsWnd.h"
#include "platform/log.h"
#include "platform/time.h"
#include "platform/video/gfx2d.h"
#include "platform/video/png.h"
#include "platform/video/ui.h"
#include "tests/support/RunTreeCopy.h"

namespace ui = plat::ui;
namespace gfx2d = plat::gfx2d;

namespace {

// The first row of the text rectangle holding the credits' text colour; -1 without.
int firstTextRow(const gfx2d::Bitmap& b) {
    // Scans from the top, so the result is the highest row with text, and a smaller number later
    // means the text has moved up. Only the exact colour counts, not pixels blended with the
    // background. The bitmap's size bounds the scan as well.
    for (int y = CreditsWnd::kTextRect.top; y < CreditsWnd::kTextRect.bottom && y < b.height(); ++y)
        for (int x = CreditsWnd::kTextRect.left; x < CreditsWnd::kTextRect.right && x < b.width(); ++x)
            if (b.colourAt(x, y) == gfx2d::rgb(255, 173, 0)) return y;
    return -1;
}

// One sample point in the slide's area; two pictures count as different slides when this pixel
// differs.
uint32_t slideColour(const gfx2d::Bitmap& b) { return b.colourAt(150, 420); }

void save(const gfx2d::Bitmap& b, const std::string& path) {
    std::vector<uint32_t> rgb;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const uint32_t c = b.colourAt(x, y);
            // Colours here hold red in the low byte and the PNG writer gets it in the high one, so
            // red and blue change places: the text colour (255, 173, 0) goes from 0x00ADFF to
            // 0xFFAD00.
            rgb.push_back((c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF));
        }
    plat::png::write(path, b.width(), b.height(), rgb);
}

}  // namespace

TEST(CreditsFlight, LeavingWithCreditsScrollsTheTextOverTheSlidesUntilAKey) {
    const std::string root = prepareRun({});
    std::vector<std::string> lines;
    plat::log::setCapture([&](plat::log::Level, const std::string& text) { lines.push_back(text); });
    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    bool posted = false, gaveUp = false;
    std::vector<gfx2d::BitmapPtr> shots;
    const uint32_t start = plat::time::tickMs();
    // Declared outside the idle function because the timer's callback refers to it later, when it
    // stops itself.
    uintptr_t timer = 0;
    const int code = ui::run([&](int count) {
        const bool more = app.OnIdle(count);
        if (!theMainWindow) return false;
        const ui::Handle main = static_cast<ui::Handle>(theMainWindow->handle());
        // Three seconds for the shell to open and its theme to start; posted makes sure that the
        // credits are asked for once.
        if (!posted && plat::time::tickMs() - start > 3000) {
            posted = true;
            // The credits run their own loop inside the handler: the pictures are taken by a
            // thread timer that loop dispatches, 1 s apart, and then a key ends them.
            timer = ui::setThreadTimer(1000, [&, main](uintptr_t) {
                if (shots.size() < 3) shots.push_back(gfx2d::composeWindow(main));
                // Reached in the same tick that takes the third picture. Stopping the timer there
                // keeps the key from being posted twice.
                if (shots.size() == 3) {
                    ui::killTimer(nullptr, timer);
                    // The key goes to the window with the focus, or to the main window if none has
                    // it.
                    ui::post(ui::getFocus() ? ui::getFocus() : main, ui::WM_KEYDOWN, 0x20, 0);
                }
            });
            ui::post(main, CMainWindow::kExitWithCreditsMessage, 0, 6);
        }
        // If the credits never end, the program is asked to close without them, and gaveUp fails
        // the test.
        if (!gaveUp && plat::time::tickMs() - start > 120000) {
            gaveUp = true;
            ui::post(main, CMainWindow::kDestroyRequestMessage, 0, 0);
        }
        return more;
    });
    app.ExitInstance();
    plat::log::setCapture({});
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(gaveUp);
    auto said = [&](const std::string& text) {
        for (const std::string& l : lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(said("music: theme 0 Gen.wav"));
    // Shows that the key ended the credits, not the end of the text or the time limit.
    EXPECT_TRUE(said("credits: ended by key"));
    // Fatal, because the lines below index all three pictures.
    ASSERT_EQ(shots.size(), 3u);
    for (size_t i = 0; i < shots.size(); ++i) {
        ASSERT_TRUE(shots[i]);
        save(*shots[i], root + "/credits_" + std::to_string(i) + ".png");
    }
    const int first = firstTextRow(*shots[1]), second = firstTextRow(*shots[2]);
    // Rules out -1, the answer for a picture without text, which would make the difference below
    // meaningless.
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    // The pictures are about a second apart and the text climbs a row in some 35 ms, about 28 rows
    // in all; 20 leaves room for a late timer.
    EXPECT_GE(first - second, 20) << "the text did not scroll up";
    EXPECT_NE(slideColour(*shots[0]), slideColour(*shots[2])) << "the slide did not change";
}

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>

#include "gamedb/PreferencesManager.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/net.h"

extern char** environ;

namespace {
// A free loopback port (the listener is closed again before the server takes it).
uint16_t freePort() {
    namespace net = plat::net;
    // The address names no port, so the bind lets the system pick one. localAddress then reads it
    // back, in network byte order, which is why it is converted on return.
    net::Handle h = net::open(net::Kind::Tcp);
    net::Address a;
    a.addr = net::parseDotted("127.0.0.1");
    net::bind(h, a);
    net::localAddress(h, a);
    net::close(h);
    return net::netToHost16(a.port);
}
}  // namespace

TEST(WebFlight, APilotWithWebUpdatingGetsTheNewsPageAndItsImages) {
    namespace fs = std::filesystem;
    const std::string root = prepareRun({});
    const fs::path site = fs::path(root) / "site";
    fs::create_directories(site / "img");
    // One image lies in a subfolder and one beside the page, so the test covers both kinds of
    // relative path.
    std::ofstream(site / "web.html") << "<html><body>\n<IMG SRC=\"img/logo.gif\">\n<IMG SRC=\"news.gif\"></body></html>\n";
    std::ofstream(site / "img" / "logo.gif", std::ios::binary) << "GIF89a-logo";
    std::ofstream(site / "news.gif", std::ios::binary) << "GIF89a-news";
    const uint16_t port = freePort();
    const std::string portText = std::to_string(port), dir = site.string();
    // These pointers lead into portText and dir, which must stay alive until the spawn. The null
    // entry ends the list.
    const char* argv[] = {"python3", "-m", "http.server", portText.c_str(), "--bind", "127.0.0.1", "--directory",
                          dir.c_str(), nullptr};
    pid_t server = 0;
    // Returns 0 once the process is started, which does not yet mean that the server is listening.
    ASSERT_EQ(posix_spawnp(&server, "python3", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    // The address must be in the settings before the program starts, and the cleared cache makes
    // it read them afresh.
    plat::ini::writeString("Web", "URL", ("http://127.0.0.1:" + portText + "/web.html").c_str(), (root + "/sim.ibx").c_str());
    plat::ini::clearCache();

    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    const uint32_t start = plat::time::tickMs();
    bool asked = false, fetched = false;
    const std::string page = root + "/resource/menu/bmp/web/web.html";
    const int code = ui::run([&](int count) {
        const bool more = app.OnIdle(count);
        if (!theMainWindow) return false;
        const uint32_t t = plat::time::tickMs() - start;
        // The server needs a moment to listen; then the pilot's preferences are stored with the
        // switch on and loaded again, as a login loads them.
        if (!asked && t > 2000) {
            asked = true;
            PreferencesManager& prefs = PreferencesManager::instance();
            GameplayPrefs gameplay;
            // Starts from a filled preset, so that only the web switch is changed before the
            // preferences are stored.
            prefs.getGameplayPreset(gameplay, -1);
            gameplay.autoWebUpdating = true;
            prefs.applyGameplayPrefs(gameplay);
            prefs.save();
            prefs.load();
        }
        // Worked out again on each idle call and true only when the page and both images are
        // there, so after the loop it still tells whether they came or the 40 s ran out.
        fetched = asked && plat::fs::exists(page) && plat::fs::exists(root + "/resource/menu/bmp/web/img/logo.gif") &&
                  plat::fs::exists(root + "/resource/menu/bmp/web/news.gif");
        if (fetched || t > 40000)
            ui::post(static_cast<ui::Handle>(theMainWindow->handle()), CMainWindow::kDestroyRequestMessage, 0, 0);
        return more;
    });
    // The program closes while the server still runs; then the server is stopped and waited for,
    // so that no child process is left behind.
    app.ExitInstance();
    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(fetched) << "the page or its images did not arrive";
    std::string logo;
    // The file's existence alone would also pass for an empty or wrong reply, so its bytes are
    // compared with what the site holds.
    plat::fs::readFile(root + "/resource/menu/bmp/web/img/logo.gif", logo);
    EXPECT_EQ(logo, "GIF89a-logo");
}
