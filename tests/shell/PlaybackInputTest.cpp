// "vexa /p" with a recording that will not play: the program says why on the console and in the
// log, shows the box with the reason under it, and stays on the playback screen with its Load
// button, the file left as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/CMainWindow.h"
#include "app/CSimApp.h"
#include "app/CVexaMsgBoxDlg.h"
#include "app/MessageBoxQueue.h"
#include "platform/log.h"
#include "platform/video/ui.h"
#include "shell/ScreenPlayback.h"
#include "shell/ShellWnd.h"
#include "tests/support/RunTreeCopy.h"
#include "tests/support/ShellWalk.h"

namespace fs = std::filesystem;
namespace ui = plat::ui;

namespace {

// A file that cannot be opened yields an empty string, which the size check at the start of the
// test catches.
std::string fixture() {
    std::ifstream in(VEXA_FIXTURE_REC, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes the low byte first over four existing bytes; the string must already reach at + 4.
void put32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(PlaybackInput, ARecordingThatWillNotPlayIsSaidAndTheShellStays) {
    const std::string good = fixture();
    // The edits below rely on these two checks: put32 writes at offsets 8 and 36, and replace
    // would throw if "Single1" were not found.
    ASSERT_GT(good.size(), 100u);
    ASSERT_NE(good.find("Single1"), std::string::npos);
    std::string noise(300, '\0');
    // Noise from a formula, not a generator, so a failure repeats: byte 0 is 13 >> 3 = 1, byte 1
    // is 7932 >> 3 = 991, cut to 223.
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919u + 13u) >> 3);
    // Each change works on a fresh copy, so the cases do not add up.
    auto changed = [&](std::function<void(std::string&)> change) {
        std::string s = good;
        change(s);
        return s;
    };
    using Make = std::function<void(const std::string& path)>;
    auto file = [](std::string bytes) -> Make {
        return [bytes](const std::string& path) { std::ofstream(path, std::ios::binary) << bytes; };
    };
    // said is a piece of the reason looked for in both the box and the log. Noise and flipped
    // bytes give an arbitrary version number, so those cases match just ", not 5". The 40 bytes of
    // "header only" still include the version at offset 36, so that case gets as far as the
    // section check.
    const struct Case {
        const char* name;
        Make make;  // none: "/p" alone
        const char* said;
    } cases[] = {
        {"cut in half", file(good.substr(0, good.size() / 2)), "its header's sections do not fit the file"},
        {"header only", file(good.substr(0, 40)), "its header's sections do not fit the file"},
        {"random", file(noise), ", not 5"},
        {"empty", file(""), "it is empty"},
        {"version 4", file(changed([](std::string& s) { put32(s, 36, 4); })), "it is of version 4, not 5"},
        {"index offset past the end", file(changed([&](std::string& s) { put32(s, 8, uint32_t(good.size() + 100)); })),
         "its header's sections do not fit the file"},
        {"flipped bytes", file(changed([](std::string& s) {
             for (char& c : s) c = char(~c);
         })),
         ", not 5"},
        {"unknown mission", file(changed([&](std::string& s) { s.replace(s.find("Single1"), 7, "Nowhere"); })),
         "its mission \"Nowhere\" cannot be flown here"},
        {"missing", [](const std::string&) {}, "it does not exist"},
        {"a folder", [](const std::string& path) { fs::create_directory(path); }, "it is not a regular file"},
        {"a pipe", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "it is not a regular file"},
        {"/p alone", nullptr, "/p names no recording to play"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "Resource\\Recorder\\bad.rec";
        const std::string root = prepareRun(c.make ? std::vector<std::string>{"/p", name} : std::vector<std::string>{"/p"});
        // The same file as name, written with forward slashes for the test's own access.
        const std::string path = root + "/Resource/Recorder/bad.rec";
        if (c.make) c.make(path);
        // Read only when it is a regular file, since opening a pipe with no writer would block the
        // test. It stays empty for the folder, the pipe, the missing file and the empty one, and
        // the comparison at the end is then skipped.
        const std::string before = fs::is_regular_file(path) ? readAll(path) : std::string();
        std::vector<std::string> boxes, lines;
        // The script answers the box itself, so the run goes on without a user, and keeps the text
        // for the checks.
        MessageBoxQueue::setModalScript([&](const CVexaMsgBoxDlg& box) {
            boxes.push_back(box.text());
            return kAnswerOk;
        });
        plat::log::setCapture([&](plat::log::Level level, const std::string& text) {
            if (level == plat::log::Level::Error) lines.push_back(text);
        });
        int screen = -1;
        bool loadReady = false;
        {
            // The application lives in an inner block, so it is gone before the log capture and
            // the box script are removed.
            CSimApp app;
            ASSERT_TRUE(app.InitInstance());
            int waits = 0;
            shellwalk::run(app, 60000, [&](ui::Handle main, ShellWnd& shell, bool) {
                // If no box comes, the counter passes 200 and the run ends soon after, so the box
                // count fails instead of the walk running on. After an early box this test stops
                // counting and the next one goes on to 210, which leaves time for an unwanted
                // second box to be recorded.
                if (boxes.empty() && ++waits < 200) return true;
                // A few passes more: nothing else comes, and the screen is still there.
                if (++waits < 210) return true;
                screen = shell.getCurrentScreenId();
                // If another screen is showing, the cast gives null and loadReady stays false, so
                // the check fails without a crash.
                if (auto* p = dynamic_cast<ScreenPlayback*>(shell.currentScreen()))
                    loadReady = p->button(ScreenPlayback::kLoad) && !p->button(ScreenPlayback::kLoad)->isDisabled();
                ui::post(main, 1374, 0, 0);
                return false;
            });
            app.ExitInstance();
        }
        plat::log::setCapture(nullptr);
        MessageBoxQueue::setModalScript(nullptr);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].rfind("The mission could not be loaded.", 0), 0u) << boxes[0];
        EXPECT_NE(boxes[0].find(c.said), std::string::npos) << boxes[0];
        // Exactly one error line may hold the reason; logging it twice fails as well as not at
        // all.
        const bool named = std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
                               return l.find(c.said) != std::string::npos;
                           }) == 1;
        EXPECT_TRUE(named);
        EXPECT_EQ(screen, ScreenPlayback::kPlaybackPage);
        EXPECT_TRUE(loadReady);
        if (!before.empty()) {
            EXPECT_EQ(readAll(path), before);
        }
    }
}

}  // namespace
